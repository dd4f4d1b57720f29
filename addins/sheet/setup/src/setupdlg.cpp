/*
 * Fills the setup dialog from the grid and the stored settings, keeps its controls in step and
 * stores the choices on OK. Whatever changes the layout text or the blank line box ends in
 * OnChangeLayout, which reads the controls into the members, expands the layout for the preview
 * and enables the buttons. Handlers that change m_layout themselves must therefore write it to the
 * edit control before calling OnChangeLayout. Settings are written in OnOK alone, so cancel leaves
 * them as they were.
 */
#include "vx/sheetsetup/setupdlg.h"

#include "vx/addin/strings.h"
#include "vx/ui/msg.h"

#include <algorithm>
#include <vector>

namespace vx::sheetsetup {

using vx::addin::SheetSettings;

BEGIN_MESSAGE_MAP(CSetupDlg, CDialog)
    ON_EN_CHANGE(IDC_DESIGN, CSetupDlg::OnChangeLayout)
    ON_LBN_SELCHANGE(IDC_COLUMNS, CSetupDlg::OnSelChangeColumns)
    ON_BN_CLICKED(IDC_INSERT, CSetupDlg::OnInsertColumns)
    ON_BN_CLICKED(IDC_CLEAR, CSetupDlg::OnClearLayout)
    ON_BN_CLICKED(IDC_TRIM, CSetupDlg::OnRemoveBlankLines)
END_MESSAGE_MAP()

namespace {

// The preview static: no ampersand prefixes, left-aligned without word wrap.
constexpr DWORD kPreviewStyle = 0x8C;

CListBox* List(const CWnd* dlg) { return static_cast<CListBox*>(dlg->GetDlgItem(IDC_COLUMNS)); }
CComboBox* Combo(const CWnd* dlg) { return static_cast<CComboBox*>(dlg->GetDlgItem(IDC_CODECOLUMN)); }
CEdit* Edit(const CWnd* dlg) { return static_cast<CEdit*>(dlg->GetDlgItem(IDC_DESIGN)); }

// "C:Zip" gives "C". An item without a colon gives an empty string, which is stored as no code
// column.
CString UpToColon(const CString& s)
{
    const int colon = s.Find(u':');
    return colon < 0 ? CString() : s.Left(colon);
}

} // namespace

// The grid is held by reference, so the caller's cells must outlive the dialog.
CSetupDlg::CSetupDlg(vx::addin::CSheetCells& cells, CWnd* pParent) : CDialog(IDD_SHEET_SETUP, pParent), m_cells(cells)
{
}

void CSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DESIGN, m_layout);
    DDX_Check(pDX, IDC_REUSE, m_lastSetup);
    DDX_Check(pDX, IDC_TRIM, m_removeBlank);
}

BOOL CSetupDlg::OnInitDialog()
{
    CListBox* list = List(this);
    CComboBox* combo = Combo(this);
    if (!list || !combo || !Edit(this))
        return FALSE;
    CDialog::OnInitDialog();
    Edit(this)->LimitText(0);
    list->ResetContent();
    combo->ResetContent();
    if (CWnd* preview = GetDlgItem(IDC_PREVIEW))
        preview->ModifyStyle(0, kPreviewStyle);
    combo->AddString(vx::addin::IconLibrary().Load(vx::addin::kCodeColumnNone));
    // List index c is grid column c, which OnInsertColumns relies on; in the combo the same column
    // is at c + 1, behind the "none" entry.
    for (unsigned c = 0; c < m_cells.ColumnCount(); ++c) {
        const CString item = m_cells.ColumnItem(c);
        combo->AddString(item);
        list->AddString(item);
    }
    int chosen = 0;
    const CString code = SheetSettings::CodeColumn();
    if (!code.IsEmpty()) {
        for (int i = 1; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            const int colon = text.Find(u':');
            // Only the letters before the colon are compared, so a stored "C" still finds its
            // column when the heading has changed.
            if ((colon < 0 ? text : text.Left(colon)) == code) {
                chosen = i;
                break;
            }
        }
    }
    combo->SetCurSel(chosen);
    m_lastSetup = SheetSettings::UseLastSetup() ? TRUE : FALSE;
    m_removeBlank = SheetSettings::RemoveSpaceRow() ? TRUE : FALSE;
    m_layout = m_cells.GetLayoutText();
    UpdateData(FALSE);
    const int end = m_layout.GetLength();
    Edit(this)->SetSel(end, end);
    // Sets the first preview and button states, once the edit control and check boxes hold their
    // start values.
    OnChangeLayout();
    return TRUE;
}

void CSetupDlg::OnChangeLayout()
{
    UpdateData(TRUE);
    // The preview shows the grid's first row only.
    SetDlgItemText(IDC_PREVIEW, m_cells.ExpandLayout(m_layout, 0, m_removeBlank != FALSE));
    OnSelChangeColumns();
    const BOOL any = m_layout.IsEmpty() ? FALSE : TRUE;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(any);
    if (CWnd* clear = GetDlgItem(IDC_CLEAR))
        clear->EnableWindow(any);
}

void CSetupDlg::OnSelChangeColumns()
{
    if (CWnd* insert = GetDlgItem(IDC_INSERT))
        insert->EnableWindow(List(this)->GetSelCount() > 0 ? TRUE : FALSE);
}

void CSetupDlg::OnInsertColumns()
{
    UpdateData(TRUE);
    CListBox* list = List(this);
    // At most 100 columns go in at once; a negative count from the list box becomes zero.
    const int count = std::min(list->GetSelCount(), 100);
    std::vector<int> items(std::size_t(std::max(count, 0)));
    if (count > 0)
        list->GetSelItems(count, items.data());
    CString tags;
    for (int i : items) {
        if (i < 0 || unsigned(i) >= m_cells.ColumnCount())
            continue;
        if (!tags.IsEmpty())
            tags += u" ";
        tags += m_cells.ColumnTag(unsigned(i));
    }
    int start = 0, stop = 0;
    Edit(this)->GetSel(start, stop);
    start = std::clamp(start, 0, m_layout.GetLength());
    if (start > 0 && !tags.IsEmpty()) {
        // A space parts the tags from text before them: "To:" with the caret at 3 becomes "To:
        // [A:Name] [C:Zip]", and the caret ends at 3 + 17 = 20.
        const char16_t before = m_layout[start - 1];
        if (before != u'\n' && before != u' ')
            tags = u" " + tags;
    }
    // The text goes in at the start of the selection; a selected range stays.
    m_layout = m_layout.Left(start) + tags + m_layout.Mid(start);
    UpdateData(FALSE);
    // Deselected before OnChangeLayout, which then finds no selection and disables the insert
    // button.
    for (int i = 0; i < list->GetCount(); ++i)
        list->SetSel(i, FALSE);
    OnChangeLayout();
    const int caret = start + tags.GetLength();
    Edit(this)->SetSel(caret, caret);
    Edit(this)->SetFocus();
}

void CSetupDlg::OnClearLayout()
{
    m_layout.Empty();
    // Must precede OnChangeLayout, which would otherwise read the old text back into m_layout.
    SetDlgItemText(IDC_DESIGN, m_layout);
    OnChangeLayout();
    List(this)->SetFocus();
}

void CSetupDlg::OnRemoveBlankLines()
{
    OnChangeLayout();
}

void CSetupDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    CString item;
    const int chosen = Combo(this)->GetCurSel();
    if (chosen >= 0)
        Combo(this)->GetLBText(chosen, item);
    // The layout is passed every time, but Store writes it only when the reuse box is checked.
    SheetSettings::Store(UpToColon(item), m_lastSetup != FALSE, m_layout, m_removeBlank != FALSE);
    EndDialog(IDOK);
}

} // namespace vx::sheetsetup
