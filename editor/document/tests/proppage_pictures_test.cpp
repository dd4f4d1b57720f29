// Pictures of the main dialogs, for reading their layouts: each page of the object property
// sheet and of the layout properties dialog, grabbed offscreen into the build folder.
#include "vx/testing/testpaths.h"
#include "vxdlg_testenv.h"

#include "vx/document/propsheetobj.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/summarypage.h"
#include "vx/document/vedoc.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <string>

namespace {

using namespace d12atest;

// Renders the window's widget into a pixmap without needing it on screen, and saves it as a PNG
// under the given name in the pictures folder, which is made first if it is absent. The checks run
// left to right: a null picture, one 100 pixels wide or less, or a failed save gives false before
// the file size is asked for.
bool Grab(CWnd& wnd, const std::string& name)
{
    std::filesystem::create_directories(VxTestPath("VX_DIALOG_PICTURES"));
    const std::string path = std::string(VxTestPath("VX_DIALOG_PICTURES")) + "/" + name + ".png";
    const QPixmap picture = wnd.GetWidget()->grab();
    return !picture.isNull() && picture.width() > 100 && picture.save(QString::fromStdString(path), "PNG") &&
           std::filesystem::file_size(path) > 0;
}

class D12aDialogPictures : public DialogTest {};

TEST_F(D12aDialogPictures, ObjectPropertySheetPages)
{
    doctest::Prepare();
    CVxDoc doc;
    vx::SetResourceLibrary(UiPack());
    auto* obj = new CVxObj(RECT{720, 720, 2160, 1440});
    doc.AddObject(obj, FALSE, 0);
    // A monochrome paper would drop the colour page, and the four names below would no longer
    // match the pages one for one.
    doc.GetActivePage()->m_sheet.m_monochrome = FALSE;
    CVxObjProperty props(u"Objektum");
    // Set up before SetupPages, which does not return until the sheet is closed; the closing
    // IDCANCEL lets it do so.
    WhenModal([&] {
        const char* names[] = {"object-linefill", "object-colour", "object-position", "object-extras"};
        ASSERT_EQ(props.GetPageCount(), 4);
        for (int i = 0; i < 4; ++i) {
            props.SetActivePage(i);
            EXPECT_TRUE(Grab(props, names[i])) << names[i];
        }
        props.SendMessage(WM_COMMAND, IDCANCEL);
    });
    props.SetupPages(obj, 15);
}

TEST_F(D12aDialogPictures, LayoutPropertiesPages)
{
    doctest::Prepare();
    CVeDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetTitle(u"Címke1");
    vx::SetResourceLibrary(UiPack());
    CSummaryInfo* info = doc.GetSummaryInfo();
    info->SetAppName(u"Címkeszerkesztő");
    info->SetAuthor(u"Kovács Éva");
    info->SetComments(u"Raktári polccímkék\r\nA4-es ívre");
    CVxPropertySheet sheet(u"Címke1");
    CSummPage summ;
    CStatPage stat;
    // The summary page is grabbed first because the sheet opens on it; page 1 is then the
    // statistics page.
    WhenModal([&] {
        EXPECT_TRUE(Grab(sheet, "layout-summary"));
        sheet.SetActivePage(1);
        EXPECT_TRUE(Grab(sheet, "layout-statistics"));
        sheet.SendMessage(WM_COMMAND, IDCANCEL);
    });
    RunLayoutProperties(&doc, info, sheet, summ, stat);
}

} // namespace
