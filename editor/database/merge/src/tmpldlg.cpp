/*
 * Edits the text of one joined field, converting the stored form to an editable one on opening and
 * back again in OnOK. m_strText mirrors the edit control through UpdateData, so handlers pull the
 * text before using it and push it after changing it. Typing, adding fields and clearing all end
 * in OnTextChanged, which decides whether OK is enabled. The caller supplies the template, field
 * names, mode and document beforehand, and finds the accepted text in m_strTemplate.
 */
#include "vx/merge/tmpldlg.h"

#include "vx/document/vxdoc.h"
#include "vx/ui/dlg.h"
#include "vx/ui/msg.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include "jointtext.h"

#include <string>

using namespace vx::merge::joint;

CJointDlg::CJointDlg(CWnd* pParent) : CDialogHelp(IDD_DB_ADD_JOINT, pParent) {}

CJointDlg::~CJointDlg() { m_pCodePalette.reset(); }

void CJointDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Control(pDX, int(IDC_ADDJOINT_TEXT), m_edit);
    DDX_Text(pDX, int(IDC_ADDJOINT_TEXT), m_strText);
}

BOOL CJointDlg::OnInitDialog()
{
    // Filling the edit control below can raise EN_CHANGE. Without this flag OnTextChanged would
    // enable OK before the user had changed anything.
    m_bOpening = true;
    CDialogHelp::OnInitDialog();
    if (CWnd* fill = Item(IDC_ADDJOINT_FILL)) {
        fill->ShowWindow(SW_HIDE);
        fill->EnableWindow(FALSE);
    }
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    if (!m_bAddMode) {
        ShowEditTitle(*this);
    }
    if (auto* list = dynamic_cast<CListBox*>(Item(IDC_ADDJOINT_FIELDS)))
        for (int i = 0; i < m_fieldNames.GetSize(); ++i)
            list->AddString(m_fieldNames[i]);
    m_strText = ToEditText(m_strTemplate.View());
    m_pCodePalette = std::make_unique<CDBJointCtlDlg>(this);
    UpdateData(FALSE);
    m_bOpening = false;
    return TRUE;
}

void CJointDlg::OnTextChanged()
{
    if (m_bOpening)
        return;
    UpdateData(TRUE);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!m_strText.IsEmpty());
}

void CJointDlg::OnFieldSelChange()
{
    auto* list = dynamic_cast<CListBox*>(Item(IDC_ADDJOINT_FIELDS));
    // The button needs at least one selected row; a missing list also disables it.
    if (CWnd* add = Item(IDC_ADDJOINT_ADD))
        add->EnableWindow(list && list->GetSelCount() > 0);
}

void CJointDlg::OnAddFields()
{
    // Fetches what the user typed, so the field references are appended to the current text and
    // not to an older copy.
    UpdateData(TRUE);
    const auto* list = dynamic_cast<const CListBox*>(Item(IDC_ADDJOINT_FIELDS));
    std::u16string text(m_strText.View());
    // When nothing was appended, the control is not rewritten.
    if (!AppendSelectedFields(list, text))
        return;
    m_strText = CString(text);
    UpdateData(FALSE);
    OnTextChanged();
}

void CJointDlg::OnClearText()
{
    // The range 0 to -1 selects the whole text, which the empty replacement then deletes.
    m_edit.SetSel(0, -1);
    m_edit.ReplaceSel(u"");
    UpdateData(TRUE);
    UpdateData(FALSE);
    OnTextChanged();
}

void CJointDlg::OnOK()
{
    UpdateData(TRUE);
    // Converted before the search because the document's entries are compared in their stored
    // form.
    const CString text = ToStoredText(m_strText.View());
    // No two entries of the list share a text, the edited one's own text included.
    if (m_pDoc) {
        for (POSITION pos = m_pDoc->m_userFields.GetHeadPosition(); pos;) {
            if (m_pDoc->m_userFields.GetNext(pos) == text) {
                AfxMessageBox(IDS_JOINT_ALREADY_DEFINED);
                // Returning without EndDialog keeps the dialog open for another try, and
                // m_strTemplate still has its earlier text.
                return;
            }
        }
    }
    m_strTemplate = text;
    EndDialog(IDOK);
}

BOOL CJointDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_ADDJOINT_TEXT && code == EN_CHANGE) {
        OnTextChanged();
        return TRUE;
    }
    if (id == IDC_ADDJOINT_FIELDS) {
        if (code == LBN_SELCHANGE) {
            OnFieldSelChange();
            return TRUE;
        }
        if (code == LBN_DBLCLK) {
            OnAddFields();
            return TRUE;
        }
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_ADDJOINT_ADD: OnAddFields(); return TRUE;
        case IDC_ADDJOINT_CLEAR: OnClearText(); return TRUE;
        case IDC_ADDJOINT_CODES:
            // The palette is created in OnInitDialog and merely shown here, so repeated clicks
            // reuse the one window.
            if (m_pCodePalette)
                m_pCodePalette->ShowWindow(SW_SHOW);
            return TRUE;
        default: break;
        }
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

LRESULT CJointDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_VX_ACCEPT_KEY) {
        // This message does not come through the OK button, so the button's state is checked here;
        // otherwise an empty or unchanged text could be accepted. The message counts as handled
        // either way.
        if (OkEnabled(*this))
            OnOK();
        return TRUE;
    }
    return CDialogHelp::WindowProc(message, wParam, lParam);
}
