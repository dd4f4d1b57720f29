// Paste with a chosen format: the entries for what is offered, the dialog and the import of the chosen one.
#include "vx/view/pasteformat.h"

#include "vx/document/vxobj.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"
#include "vx/view/clipformats.h"
#include "vx/view/vxview.h"

#include <algorithm>
#include <utility>

namespace {

// When set, it answers in place of the modal dialog: it gets the filled dialog and has to return
// IDOK and leave m_format set for a paste to follow.
std::function<INT_PTR(CPasteFormatDlg&)> g_runner;

// String ids, not clipboard formats. kNameText serves two formats, which the dialog folds into one
// line.
constexpr UINT kNameHtml = 2500, kNameLayout = 2501, kNameCsv = 2502, kNameNativeText = 2503,
               kNameBitmap = 2504, kNameFile = 2506, kNameAttributes = 2507, kNameMetafile = 61582,
               kNameDib = 61583, kNameText = 61591;

// Query 23 tells placeholders apart, not text objects.
bool IsTextObject(CVxObj* obj) { return DYNAMIC_DOWNCAST(CTextObj, obj) != nullptr; }

} // namespace

namespace vx::clip {

// The order here becomes the order of the dialog's list, whose first line is selected at the
// start.
std::vector<PasteFormatEntry> PasteFormatEntries(bool editingText, bool textSelected)
{
    std::vector<PasteFormatEntry> out;
    if (editingText) {
        out = {{UINT(CF_DIB), kNameDib}, {UINT(CF_HDROP), kNameFile}};
    } else {
        // The standard picture entries follow the editor's own; no embedded items here.
        out = {{Layout40(), kNameLayout},      {Csv(), kNameCsv},
               {Html(), kNameHtml},            {UINT(CF_HDROP), kNameFile},
               {kCfMetafilePict, kNameMetafile}, {UINT(CF_DIB), kNameDib},
               {UINT(CF_BITMAP), kNameBitmap}};
    }
    out.push_back({NativeText(), kNameNativeText});
    out.push_back({UINT(CF_UNICODETEXT), kNameText});
    out.push_back({UINT(CF_TEXT), kNameText});
    if (textSelected)
        out.push_back({TextAttributes(), kNameAttributes});
    return out;
}

} // namespace vx::clip

BEGIN_MESSAGE_MAP(CPasteFormatDlg, CDialog)
    ON_LBN_SELCHANGE(VX_IDC_PASTEFORMAT_LIST, OnSelChange)
    ON_LBN_DBLCLK(VX_IDC_PASTEFORMAT_LIST, OnDblClk)
END_MESSAGE_MAP()

CPasteFormatDlg::CPasteFormatDlg(std::vector<vx::clip::PasteFormatEntry> entries, CWnd* parent)
    : CDialog(VX_IDD_PASTEFORMAT, parent)
{
    // One line per name: Unicode and ANSI text share theirs, and the first offered stands for both.
    for (const auto& e : entries) {
        // The string is split at its first line feed: "Text\nInserts plain text" gives the name
        // "Text" and the result "Inserts plain text". Without a line feed the whole string is the
        // name and the result stays empty.
        const CString whole = vx::LoadStringOrEmpty(e.nameId);
        const std::u16string s(whole.GetString());
        const size_t lf = s.find(u'\n');
        CString name(s.substr(0, lf).c_str());
        CString result(lf == std::u16string::npos ? u"" : s.substr(lf + 1).c_str());
        if (name.IsEmpty())
            continue;
        if (std::find(m_names.begin(), m_names.end(), name) != m_names.end())
            continue;
        // The three vectors grow together, so one index means the same entry in all of them.
        m_listed.push_back(e);
        m_names.push_back(name);
        m_results.push_back(result);
    }
}

BOOL CPasteFormatDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* list = dynamic_cast<CListBox*>(GetDlgItem(VX_IDC_PASTEFORMAT_LIST))) {
        // The item data carries the index into the vectors, so the lookup holds even if the list
        // box sorts its lines.
        for (size_t i = 0; i < m_names.size(); ++i)
            list->SetItemData(list->AddString(m_names[i].GetString()), DWORD_PTR(i));
        list->SetCurSel(m_names.empty() ? -1 : 0);
    }
    // Plain paste only: there are no links, and items are never shown as icons.
    CheckRadioButton(VX_IDC_PASTEFORMAT_PASTE, VX_IDC_PASTEFORMAT_LINK, VX_IDC_PASTEFORMAT_PASTE);
    if (CWnd* link = GetDlgItem(VX_IDC_PASTEFORMAT_LINK))
        link->EnableWindow(FALSE);
    if (CWnd* icon = GetDlgItem(VX_IDC_PASTEFORMAT_ICON))
        icon->EnableWindow(FALSE);
    // With nothing on offer the dialog still opens, but it can only be cancelled.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!m_names.empty());
    ShowResult();
    return TRUE;
}

void CPasteFormatDlg::ShowResult()
{
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(VX_IDC_PASTEFORMAT_LIST));
    const int sel = list ? list->GetCurSel() : -1;
    // Without a selection the index becomes the size of m_results, which fails the range test
    // below and clears the text.
    const size_t at = sel >= 0 ? size_t(list->GetItemData(sel)) : m_results.size();
    SetDlgItemText(VX_IDC_PASTEFORMAT_RESULT, at < m_results.size() ? m_results[at].GetString() : u"");
}

void CPasteFormatDlg::OnSelChange() { ShowResult(); }

void CPasteFormatDlg::OnDblClk() { OnOK(); }

void CPasteFormatDlg::OnOK()
{
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(VX_IDC_PASTEFORMAT_LIST));
    const int sel = list ? list->GetCurSel() : -1;
    // A double click arrives here as well; without a valid line the dialog stays open.
    if (sel < 0 || size_t(list->GetItemData(sel)) >= m_listed.size())
        return;
    // Stored before the dialog ends, since VxPasteFormat reads it after the dialog returns.
    m_format = m_listed[size_t(list->GetItemData(sel))].format;
    EndDialog(IDOK);
}

std::vector<vx::clip::PasteFormatEntry> VxPasteFormatOffered(CVxView* view, const COleDataObject& data)
{
    // Comes first, as the entries and the availability test below use the ids of the editor's own
    // formats.
    vx::clip::RegisterFormats();
    bool textSelected = false;
    // One text object among the selected ones is enough, so the loop stops at the first.
    for (POSITION pos = view->m_selection.GetHeadPosition(); pos && !textSelected;)
        textSelected = IsTextObject(static_cast<CVxObj*>(view->m_selection.GetNext(pos)));
    std::vector<vx::clip::PasteFormatEntry> out;
    for (const auto& e : vx::clip::PasteFormatEntries(view->m_selectText.m_pTextObj != nullptr, textSelected))
        if (data.IsDataAvailable(e.format))
            out.push_back(e);
    return out;
}

BOOL VxPasteFormat(CVxView* view)
{
    // A paste is itself an import, so it is refused while another one runs.
    if (!view || CVxView::IsImportRunning())
        return FALSE;
    COleDataObject data;
    if (!data.AttachClipboard())
        return FALSE;
    CPasteFormatDlg dlg(VxPasteFormatOffered(view, data), view);
    const INT_PTR answer = g_runner ? g_runner(dlg) : dlg.DoModal();
    // A format of 0 means that nothing was chosen, even if the answer is IDOK.
    if (answer != IDOK || !dlg.m_format)
        return FALSE;
    // Uses the same data object the offer was built from, so the chosen format is read from the
    // source that was tested for it.
    return view->DropDataObjectAt(data, dlg.m_format, nullptr, 0);
}

// An empty function brings the modal dialog back.
void VxSetPasteFormatRunner(std::function<INT_PTR(CPasteFormatDlg&)> runner) { g_runner = std::move(runner); }
