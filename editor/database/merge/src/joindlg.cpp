/*
 * Runs the dialog that adds or edits one joined field definition, together with a modeless palette
 * of escape codes. RunAddJointDialog must set the document, mode, list and entry number before
 * DoModal, because OnInitDialog cancels at once without a document or with a negative number. Text
 * comes from typing, from the field list or from the palette, and each route ends in
 * UpdateOkButton, which reads the controls back into m_strDefinition. OnOK turns that text into
 * its stored form, validates it and writes it into the caller's list.
 */
#include "vx/merge/joindlg.h"

#include "vx/document/vxdoc.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbdocument.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/dlg.h"
#include "vx/ui/msg.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include "jointtext.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace vx::merge::joint;

// The type rule of the field list: long binary and boolean fields cannot be shown as text.
bool OfferedType(long type) { return type > 0 && type != 205 && type != 11; }

// Adds a name unless the very same spelling is listed. With "Name" in the list, "NAME" is found by
// the first search, but the scan sees no exact match and so it is added as well.
void AddUnique(CListBox* list, const CString& name)
{
    if (list->FindStringExact(-1, name) >= 0) {
        // FindStringExact ignores case; only the exact text counts as already there.
        for (int i = 0, n = list->GetCount(); i < n; ++i) {
            CString t;
            list->GetText(i, t);
            if (t == name)
                return;
        }
    }
    list->AddString(name);
}

} // namespace

LRESULT CEditJointEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // This answer keeps keys such as Enter and Tab in the edit box instead of letting the dialog
    // act on them.
    if (message == kGetDlgCode)
        return kWantAllKeys;
    return CEdit::WindowProc(message, wParam, lParam);
}

CDBAddJointDlg::CDBAddJointDlg(CWnd* pParent) : CDialogHelp(IDD_DB_ADD_JOINT, pParent) {}

CDBAddJointDlg::~CDBAddJointDlg()
{
    // The palette is a child window: it goes before the dialog's own window.
    m_pCodePalette.reset();
}

void CDBAddJointDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    // Showing the text notifies EN_CHANGE, whose handler would read the check box back before
    // it is shown.
    const bool outer = !m_bExchanging;
    // While the flag is set, UpdateOkButton and UpdateAddButton return at once. Only the outermost
    // exchange clears it, so a nested call cannot lift the guard too early.
    m_bExchanging = true;
    DDX_Control(pDX, int(IDC_ADDJOINT_TEXT), m_edit);
    DDX_Text(pDX, int(IDC_ADDJOINT_TEXT), m_strDefinition);
    int fill = m_bFillEmptyLines;
    DDX_Check(pDX, int(IDC_ADDJOINT_FILL), fill);
    m_bFillEmptyLines = fill;
    if (outer)
        m_bExchanging = false;
}

BOOL CDBAddJointDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    // Both values must be set before DoModal; otherwise the dialog closes as cancelled before
    // anything is filled.
    if (!m_pDoc || m_nEntryIndex < 0) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    FillFieldList();
    UpdateAddButton();
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    if (m_nMode == 0) {
        ShowEditTitle(*this);
        const int item = EditedItem();
        // Without a list, or with an index outside it, the definition stays as it was and the box
        // shows that.
        if (m_pJoinedList && item >= 0 && item < m_pJoinedList->GetCount()) {
            CString text;
            m_pJoinedList->GetText(item, text);
            m_strDefinition = ToEditText(text.View());
        }
        SetDlgItemText(int(IDC_ADDJOINT_TEXT), m_strDefinition);
    }
    m_edit.SetSel(0, -1);
    GotoDlgCtrl(&m_edit);
    // The palette's constructor creates its window with this dialog as parent, so it has to wait
    // until this window exists.
    m_pCodePalette = std::make_unique<CDBJointCtlDlg>(this);
    // FALSE tells the framework that the focus has already been placed.
    return FALSE;
}

// Offers the plain fields recorded for the current table and path in the joint store. Only when
// the store has no such entry are the columns read from the open table itself, and then
// m_nPlainCount stays 0.
BOOL CDBAddJointDlg::FillFieldList()
{
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(int(IDC_ADDJOINT_FIELDS)));
    m_nPlainCount = 0;
    if (!list)
        return TRUE;
    list->ResetContent();
    CDBMerge* binding = m_pDoc ? m_pDoc->GetMergeBinding() : nullptr;
    IVxDatabaseDocument* doc = binding ? binding->GetDatabaseDocument() : nullptr;
    if (!doc)
        return TRUE;
    CDBCtl* ctl = doc->GetDBCtl();
    const CString table = doc->GetTableName();
    CString path;
    binding->GetDatabasePath(path);
    for (const CDBJointCtl& joint : binding->m_store.m_joint.m_tables) {
        if (joint.m_strTable != table || joint.m_strPath != path)
            continue;
        for (const CDBJointFld& f : joint.m_fields) {
            if (f.m_nJoined)
                continue;
            // Counted before the type test, so the number includes fields that are not shown in
            // the list.
            ++m_nPlainCount;
            if (OfferedType(ctl->GetFieldTypeByName(f.m_strFieldName)))
                AddUnique(list, f.m_strFieldName);
        }
        return TRUE;
    }
    long count = ctl->GetFieldCount();
    // The label list's two working columns are not offered.
    if (const auto* ex = dynamic_cast<const CDBMergeEx*>(binding); ex && ex->GetSourceKind() > 0)
        count -= 2;
    for (long i = 0; i < count; ++i) {
        const CString name = ctl->GetFieldName(i);
        if (OfferedType(ctl->GetFieldTypeByName(name)))
            AddUnique(list, name);
    }
    return TRUE;
}

void CDBAddJointDlg::AddSelectedFields()
{
    // Reads the box first so that typed text is kept; the selected names are then appended at its
    // end, not at the caret.
    UpdateData(TRUE);
    const auto* list = dynamic_cast<const CListBox*>(GetDlgItem(int(IDC_ADDJOINT_FIELDS)));
    std::u16string text(m_strDefinition.View());
    if (!AppendSelectedFields(list, text))
        return;
    m_strDefinition = CString(text);
    SetDlgItemText(int(IDC_ADDJOINT_TEXT), m_strDefinition);
    UpdateOkButton();
}

void CDBAddJointDlg::ClearDefinition()
{
    m_edit.SetSel(0, -1);
    m_edit.ReplaceSel(u"");
    UpdateOkButton();
}

void CDBAddJointDlg::ShowCodePalette()
{
    if (m_pCodePalette)
        m_pCodePalette->ShowWindow(SW_SHOW);
}

void CDBAddJointDlg::UpdateOkButton()
{
    if (m_bExchanging)
        return;
    UpdateData(TRUE);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!m_strDefinition.IsEmpty());
}

void CDBAddJointDlg::UpdateAddButton()
{
    if (m_bExchanging)
        return;
    UpdateData(TRUE);
    // GetSelCount is negative for a list without multiple selection, hence the test for more than
    // zero.
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(int(IDC_ADDJOINT_FIELDS)));
    if (CWnd* add = GetDlgItem(int(IDC_ADDJOINT_ADD)))
        add->EnableWindow(list && list->GetSelCount() > 0);
}

BOOL CDBAddJointDlg::OnAcceptKey()
{
    if (OkEnabled(*this))
        OnOK();
    // The key counts as handled even when OK is disabled.
    return TRUE;
}

// Returns 0 for an empty or invalid definition, 1 for a usable one and 2 when another entry of the
// list has the same text. The text must be in stored form, since the list entries are compared
// with it directly.
int CDBAddJointDlg::ValidateDefinition(const CString& definition)
{
    if (definition.IsEmpty() || !m_pDoc)
        return 0;
    CDBMerge* binding = m_pDoc->GetMergeBinding();
    IVxDatabaseDocument* doc = binding ? binding->GetDatabaseDocument() : nullptr;
    CDBCtl* ctl = doc ? doc->GetDBCtl() : nullptr;
    // Names must match a column of the open table exactly. Without a table no name matches, so
    // each single-bracket reference fails.
    auto isField = [&](std::u16string_view name) {
        for (long i = 0, n = ctl ? ctl->GetFieldCount() : 0; i < n; ++i)
            if (ctl->GetFieldName(i).View() == name)
                return true;
        return false;
    };
    const std::u16string_view text = definition.View();
    int result = 1;
    for (size_t at = 0;;) {
        const size_t open = text.find(u'[', at);
        if (open == std::u16string_view::npos)
            break;
        // Two opening brackets stand for a literal one and start no reference: in "a[[b]" the
        // search goes on at index 3, finds no further bracket and the result stays 1.
        if (open + 1 < text.size() && text[open + 1] == u'[') {
            at = open + 2;
            continue;
        }
        // Set to 0 in advance so that either break below leaves the text invalid. With a column
        // Name, "[Name] [X" first gives 1 and continues at index 6, then the missing closing
        // bracket leaves 0.
        result = 0;
        const size_t close = text.find(u']', open + 1);
        if (close == std::u16string_view::npos || !isField(text.substr(open + 1, close - open - 1)))
            break;
        result = 1;
        at = close + 1;
    }
    // An equal entry is reported as such even when the text is also invalid.
    const int edited = EditedItem();
    for (int i = 0, n = m_pJoinedList ? m_pJoinedList->GetCount() : 0; i < n; ++i) {
        // The entry being edited is skipped, so that confirming it unchanged is not reported as a
        // duplicate.
        if (i == edited)
            continue;
        CString item;
        m_pJoinedList->GetText(i, item);
        if (item == definition)
            return 2;
    }
    return result;
}

void CDBAddJointDlg::OnOK()
{
    UpdateData(TRUE);
    const CString stored = ToStoredText(m_strDefinition.View());
    switch (ValidateDefinition(stored)) {
    case 0: AfxMessageBox(IDS_JOINT_BAD_FIELD); return;
    case 2: AfxMessageBox(IDS_JOINT_ALREADY_DEFINED); return;
    default: break;
    }
    // EndDialog only marks the modal loop to end. The rest of this method still runs, so the list
    // is up to date before DoModal returns.
    EndDialog(IDOK);
    m_strDefinition = stored;
    if (!m_pJoinedList)
        return;
    if (m_nMode == 0) {
        const int item = EditedItem();
        if (item < 0 || item >= m_pJoinedList->GetCount())
            return;
        // Deleting the string loses its item data and selection, so both are saved here and put
        // back after the insertion.
        const DWORD_PTR data = m_pJoinedList->GetItemData(item);
        const bool selected = m_pJoinedList->GetCurSel() == item;
        m_pJoinedList->DeleteString(UINT(item));
        // InsertString puts the text at the given index even in a sorted list, so the entry keeps
        // its place.
        m_pJoinedList->InsertString(item, m_strDefinition);
        m_pJoinedList->SetItemData(item, data);
        if (selected)
            m_pJoinedList->SetCurSel(item);
    } else {
        const int at = m_pJoinedList->AddString(m_strDefinition);
        // A negative index means that the list refused the string, and there is no item to attach
        // data to.
        if (at >= 0)
            m_pJoinedList->SetItemData(at, 0);
    }
}

BOOL CDBAddJointDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_ADDJOINT_TEXT && code == EN_CHANGE) {
        UpdateOkButton();
        return TRUE;
    }
    if (id == IDC_ADDJOINT_FIELDS) {
        if (code == LBN_SELCHANGE) {
            UpdateAddButton();
            return TRUE;
        }
        if (code == LBN_DBLCLK) {
            AddSelectedFields();
            return TRUE;
        }
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_ADDJOINT_ADD: AddSelectedFields(); return TRUE;
        case IDC_ADDJOINT_CLEAR: ClearDefinition(); return TRUE;
        case IDC_ADDJOINT_CODES: ShowCodePalette(); return TRUE;
        // The text has not changed here, but UpdateOkButton also exchanges the data and so brings
        // the check box into m_bFillEmptyLines.
        case IDC_ADDJOINT_FILL: UpdateOkButton(); return TRUE;
        default: break;
        }
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

LRESULT CDBAddJointDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_VX_ACCEPT_KEY)
        return OnAcceptKey();
    return CDialogHelp::WindowProc(message, wParam, lParam);
}

CDBJointCtlDlg::CDBJointCtlDlg(CDialog* pParent) : CDialogHelp(IDD_DB_JOINT_CODES, pParent), m_pOwner(pParent)
{
    Create(IDD_DB_JOINT_CODES, pParent);
}

// The window may already be gone by now, so it is destroyed only while a handle remains.
CDBJointCtlDlg::~CDBJointCtlDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

// Replaces the selection in the owner's text with a backslash and the chosen character. With "de"
// selected in "abcdef" (3 to 5), the two new characters take its place and the caret lands at 5.
void CDBJointCtlDlg::InsertCode(int code)
{
    // The code indexes kJointEscapeChars, so it must lie within the range of the palette's button
    // ids.
    if (!m_pOwner || code < 0 || code > int(IDC_JOINT_CODE_LAST - IDC_JOINT_CODE_FIRST))
        return;
    auto* edit = dynamic_cast<CEdit*>(m_pOwner->GetDlgItem(int(IDC_ADDJOINT_TEXT)));
    if (!edit)
        return;
    CString current;
    edit->GetWindowText(current);
    std::u16string text(current.View());
    int start = 0;
    int end = 0;
    edit->GetSel(start, end);
    const int length = int(text.size());
    // The start is limited first because it is then the lower bound for the end; clamp needs
    // bounds in rising order.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    const std::u16string escape{u'\\', kJointEscapeChars[code]};
    text.replace(size_t(start), size_t(end - start), escape);
    edit->SetWindowText(CString(text));
    edit->SetSel(start + 2, start + 2);
    // The add dialog is updated directly; another kind of owner gets the change notification that
    // typing would send.
    if (auto* add = dynamic_cast<CDBAddJointDlg*>(m_pOwner))
        add->UpdateOkButton();
    else
        m_pOwner->SendMessage(WM_COMMAND, MAKELONG(IDC_ADDJOINT_TEXT, EN_CHANGE), LPARAM(edit->GetSafeHwnd()));
}

// The palette is modeless, so closing it only hides the window, and ShowCodePalette can show the
// same one again.
void CDBJointCtlDlg::OnOK() { ShowWindow(SW_HIDE); }

void CDBJointCtlDlg::OnCancel() { ShowWindow(SW_HIDE); }

BOOL CDBJointCtlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_JOINT_CODE_FIRST && id <= IDC_JOINT_CODE_LAST) {
        // The distance from the first button's id is the index of the code, so the first button
        // gives 0.
        InsertCode(int(id - IDC_JOINT_CODE_FIRST));
        return TRUE;
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

namespace vx::merge {
INT_PTR RunAddJointDialog(CWnd* parent, CVxDoc* doc, BOOL adding, int number, CListBox* list, int& option)
{
    CDBAddJointDlg dialog(parent);
    dialog.SetJoint(doc, adding ? 1 : 0);
    dialog.m_pJoinedList = list;
    dialog.m_nEntryIndex = number;
    dialog.m_bFillEmptyLines = option;
    const INT_PTR result = dialog.DoModal();
    // The caller's option changes only on OK; a cancelled dialog leaves it as it was.
    if (result == IDOK)
        option = dialog.m_bFillEmptyLines;
    return result;
}
} // namespace vx::merge
