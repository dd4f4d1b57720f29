/*
 * Asks the user where to export to, driven by a table that gives each kind its command, start
 * folder and extension. The command number is also the string resource from which the dialog's
 * filter name is taken.
 */
#include "vx/frame/exportdlg.h"

#include "vx/document/doccmd.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/res.h"

namespace {

constexpr vx::ExportKind kKinds[7] = {
    {2701, 2, u"bmp", 257}, {2702, 3, u"lbp", 1}, {2704, 4, u"lbx", 0}, {2703, 5, u"lbx", 0},
    {2705, 0, u"lbi", 0},   {2706, 0, u"tdx", 0}, {2707, 1, u"csv", 0},
};
constexpr UINT kTitle = 2700;
constexpr UINT kCsv = 2707;
constexpr int kLibraryFolder = 13;

} // namespace

// A kind is either a row number below 7 or a command number, so 1 and 2702 give the same row. The
// pointer leads into the constant table; an unknown number gives null.
const vx::ExportKind* vx::LookUpExportKind(UINT kind)
{
    if (kind < 7)
        return &kKinds[kind];
    for (const ExportKind& k : kKinds)
        if (k.command == kind)
            return &k;
    return nullptr;
}

bool vx::AskForExportFile(UINT kind, CString& path, LPCTSTR initialName, bool library)
{
    const ExportKind* k = LookUpExportKind(kind);
    if (!k)
        return false;
    const int folderKind = k->command == kCsv && library ? kLibraryFolder : k->folderKind;
    const CString folder = DocCommandServices().GetKnownFolder(folderKind);
    // The short name follows the prompt's line break.
    CString name = LoadStringOrEmpty(k->command);
    // "Prompt\nBitmap" leaves "Bitmap", and with bmp the filter becomes "Bitmap (*.bmp)|*.bmp||".
    const int brk = name.Find(u'\n');
    name = brk >= 0 ? name.Mid(brk + 1) : CString();
    CString filter;
    filter.Format(u"%s (*.%s)|*.%s||", name.GetString(), k->extension, k->extension);
    const CString title = LoadStringOrEmpty(kTitle);
    CFileDialog dlg(FALSE, k->extension, initialName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.GetString());
    dlg.m_ofn.lpstrInitialDir = folder.GetString();
    dlg.m_ofn.lpstrTitle = title.GetString();
    if (dlg.DoModal() != IDOK)
        return false;
    path = dlg.GetPathName();
    return true;
}
