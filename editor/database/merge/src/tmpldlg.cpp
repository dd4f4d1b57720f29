#include "vx/merge/tmpldlg.h"

#include "vx/document/vxdoc.h"
#include "vx/ui/dlg.h"
#include "vx/ui/msg.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <string>
#include <vector>

namespace {

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to)
{
    std::u16string out;
    for (size_t at = 0;;) {
        const size_t hit = text.find(from, at);
        if (hit == std::u16string_view::npos) {
            out += text.substr(at);
            return out;
        }
        out += text.substr(at, hit - at);
        out += to;
        at = hit + from.size();
    }
}

} // namespace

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
    m_bOpening = true;
    CDialogHelp::OnInitDialog();
    if (CWnd* fill = Item(IDC_ADDJOINT_FILL)) {
        fill->ShowWindow(SW_HIDE);
        fill->EnableWindow(FALSE);
    }
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    if (!m_bAddMode) {
        CString title;
        if (vx::LoadString(title, IDS_ADDJOINT_EDIT_TITLE))
            SetWindowText(title);
    }
    if (auto* list = dynamic_cast<CListBox*>(Item(IDC_ADDJOINT_FIELDS)))
        for (int i = 0; i < m_fieldNames.GetSize(); ++i)
            list->AddString(m_fieldNames[i]);
    m_strText = CString(ReplaceAll(m_strTemplate.View(), u"\\n", u"\r\n"));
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
    if (CWnd* add = Item(IDC_ADDJOINT_ADD))
        add->EnableWindow(list && list->GetSelCount() > 0);
}

void CJointDlg::OnAddFields()
{
    UpdateData(TRUE);
    auto* list = dynamic_cast<CListBox*>(Item(IDC_ADDJOINT_FIELDS));
    const int n = list ? list->GetSelCount() : 0;
    if (n <= 0)
        return;
    std::vector<int> items(size_t(n), 0);
    const int got = list->GetSelItems(n, items.data());
    std::u16string text(m_strText.View());
    for (int k = 0; k < got; ++k) {
        CString name;
        list->GetText(items[size_t(k)], name);
        std::u16string ref(name.View());
        if (ref.empty() || ref.front() != u'[')
            ref.insert(ref.begin(), u'[');
        if (ref.size() < 2 || ref.back() != u']')
            ref.push_back(u']');
        text += ref;
    }
    if (got <= 0)
        return;
    m_strText = CString(text);
    UpdateData(FALSE);
    OnTextChanged();
}

void CJointDlg::OnClearText()
{
    m_edit.SetSel(0, -1);
    m_edit.ReplaceSel(u"");
    UpdateData(TRUE);
    UpdateData(FALSE);
    OnTextChanged();
}

void CJointDlg::OnOK()
{
    UpdateData(TRUE);
    const CString text(ReplaceAll(m_strText.View(), u"\r\n", u"\\n"));
    // No two entries of the list share a text, the edited one's own text included.
    if (m_pDoc) {
        for (POSITION pos = m_pDoc->m_userFields.GetHeadPosition(); pos;) {
            if (m_pDoc->m_userFields.GetNext(pos) == text) {
                AfxMessageBox(IDS_JOINT_ALREADY_DEFINED);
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
        CWnd* ok = GetDlgItem(IDOK);
        if (ok && ok->IsWindowEnabled())
            OnOK();
        return TRUE;
    }
    return CDialogHelp::WindowProc(message, wParam, lParam);
}
