// VxSheetSetup: the spreadsheet add-in's setup dialog for the office extension, which starts it
// with "--grid FILE --out FILE" and waits. The grid file holds the selected cells
// (vx::addin::GridToText); OK writes the layout text (UTF-8) to the out file, stores the
// settings and ends with 0; cancel ends with 1, a bad start with 2.
#include "vx/addin/sheetcells.h"
#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/sheetsetup/setupdlg.h"
#include "vx/ui/language.h"
#include "vx/ui/res.h"

#include <QtWidgets/QApplication>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    std::string grid, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--grid")
            grid = argv[i + 1];
        else if (a == "--out")
            out = argv[i + 1];
    }
    if (grid.empty() || out.empty())
        return 2;
    QApplication qapp(argc, argv);
    vx::InstallToolkitLanguage();
    auto lib = vx::ResourceLibrary::Load(vx::ProgramFolder() + "/libVxSheetHookRes.so");
    if (!lib)
        return 2;
    vx::SetResourceLibrary(lib);
    std::ifstream in(grid, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    vx::addin::CSheetCells cells;
    if (!in || !vx::addin::GridFromText(text.str(), cells))
        return 2;
    vx::sheetsetup::CSetupDlg dlg(cells);
    if (dlg.DoModal() != IDOK)
        return 1;
    // Written whole or not at all: the add-in reads it after the dialog has ended.
    const std::string tmp = out + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o << vx::ToUtf8(dlg.GetLayoutText().View());
        if (!o)
            return 2;
    }
    return std::rename(tmp.c_str(), out.c_str()) == 0 ? 0 : 2;
}
