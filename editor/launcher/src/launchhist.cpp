/*
 * Shows the recent files of the profile in a list dialog with a preview beside it, and opens the
 * chosen one in the application. OnInitDialog fills the list and selects the first row; each new
 * selection comes back through OnNotify, which notes the path and loads that file into the preview
 * document. OnOK drops the preview document and passes the noted path on. The dialog creates the
 * preview document itself, and the view only borrows it, so the view has to be detached before the
 * document is deleted.
 */
#include "vx/launcher/launchhist.h"

#include "launchstrings.h"
#include "vx/base/fsutil.h"
#include "vx/base/file.h"
#include "vx/base/profile.h"
#include "vx/document/userprofile.h"
#include "vx/document/thumbview.h"
#include "vx/document/vedoc.h"
#include "vx/ui/app.h"

#include <filesystem>
#include <system_error>

namespace vx::launcher {

namespace {

constexpr UINT kIdsHistoryColumns = 10900;

CString FileNamePart(const CString& path)
{
    const std::u16string p(path.View());
    const size_t slash = p.find_last_of(u"/\\");
    return CString(slash == std::u16string::npos ? p : p.substr(slash + 1));
}

} // namespace

// Only trailing blanks are trimmed, so index i still stands for entry File(i+1). With a maximum of
// 4 and just File1 and File3 filled, the result has three entries and the middle one is empty.
std::vector<CString> RecentLayoutFiles()
{
    std::vector<CString> files;
    const int count = int(vx::AppUserProfile().m_settings[vx::profile::kMaxMRU]);
    for (int i = 1; i <= count; ++i) {
        CString entry;
        entry.Format(u"File%d", i);
        files.push_back(CString(vx::CurrentProfile().GetProfileStringW(u"Recent File List", entry, u"")));
    }
    while (!files.empty() && files.back().IsEmpty())
        files.pop_back();
    return files;
}

CHistoryDlg::CHistoryDlg(CWnd* pParent) : CDialogHelp(kIddHistory, pParent) {}

CHistoryDlg::~CHistoryDlg()
{
    delete m_preview;
    DestroyPreviewDoc();
}

// The view lets go of the document before it is deleted, so a late repaint can't reach freed
// memory. Clearing the pointers means a second delete has nothing to do.
void CHistoryDlg::DestroyPreviewDoc()
{
    if (m_preview)
        m_preview->m_document = nullptr;
    delete m_previewDoc;
    m_previewDoc = nullptr;
    m_shown = nullptr;
}

BOOL CHistoryDlg::OnInitDialog()
{
    m_previewDoc = vx::DynamicDowncast<CVeDoc>(RUNTIME_CLASS(CVeDoc)->CreateObject());
    m_preview = new CLayoutView;
    // Without the placeholder control the dialog still works, just with no preview; later code
    // tests m_preview for null.
    if (!m_preview->CreateFromDlgItem(this, kIdcHistoryPreview, 0)) {
        delete m_preview;
        m_preview = nullptr;
    }
    m_list.SubclassDlgItem(kIdcHistoryList, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const CString titles = StringOr(kIdsHistoryColumns, u"No.|Fájlnév|Elérési útvonal");
    const int widths[3] = {30, 100, 500};
    std::u16string rest(titles.View());
    for (int column = 0; column < 3; ++column) {
        const size_t bar = rest.find(u'|');
        m_list.InsertColumn(column, CString(rest.substr(0, bar)), LVCFMT_LEFT, widths[column]);
        // Once the bars run out the rest is empty, so a string with too few titles gives blank
        // headers rather than an error.
        rest = bar == std::u16string::npos ? std::u16string() : rest.substr(bar + 1);
    }
    int row = 0;
    for (const CString& path : RecentLayoutFiles()) {
        // Blank entries and vanished files take no row and no number: if File2 is gone, File3 is
        // shown as 2.
        if (path.IsEmpty() || !vx::IsExistingFile(path.View()))
            continue;
        CString number;
        number.Format(u"%d", row + 1);
        m_list.InsertItem(row, number);
        m_list.SetItemText(row, 1, FileNamePart(path));
        m_list.SetItemText(row, 2, path);
        ++row;
    }
    // Nothing to open: OK stays off.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(row > 0);
    if (m_preview)
        m_preview->m_document = m_previewDoc;
    if (row > 0) {
        // Selecting by code raises the same notification as a click, so the path and preview are
        // set before the user touches the list.
        m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.SetFocus();
    }
    CDialogHelp::OnInitDialog();
    // FALSE keeps the focus given to the list; TRUE would let the framework move it to the default
    // control.
    return FALSE;
}

BOOL CHistoryDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* item = reinterpret_cast<const NMLISTVIEW*>(lParam);
    // The header is the first member of every notification structure, so it can be read through
    // this cast; the list fields are touched only after the sender and code match.
    if (item && item->hdr.idFrom == UINT_PTR(kIdcHistoryList) && item->hdr.code == LVN_ITEMCHANGED) {
        // Moving the selection also reports the row that loses it; only the row that gains it
        // counts.
        if ((item->uNewState & LVIS_SELECTED) && item->iItem >= 0) {
            m_path = m_list.GetItemText(item->iItem, 2);
            if (m_previewDoc && m_previewDoc->OpenDocumentEx(m_path, VX_OPEN_NO_DATABASE | VX_OPEN_REMEMBER))
                m_shown = m_previewDoc;
            if (m_preview) {
                m_preview->m_document = m_previewDoc;
                m_preview->Invalidate();
            }
        }
        return TRUE;
    }
    return CDialogHelp::OnNotify(wParam, lParam, pResult);
}

void CHistoryDlg::OnOK()
{
    CDialogHelp::OnOK();
    // The preview document goes first, so it and the application don't hold the same file at once.
    // The path is a member and outlives it.
    DestroyPreviewDoc();
    if (!m_path.IsEmpty())
        if (CWinApp* app = AfxGetApp())
            app->OpenDocumentFile(m_path);
}

} // namespace vx::launcher
