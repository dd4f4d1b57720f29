/*
 * Lets the user choose an object kind and the merge fields to go with it. The chosen object's
 * field-type mask decides which fields m_fields builds and the list box shows, and each row
 * carries its descriptor as item data. Selection changes arrive through OnCommand, which trims the
 * selection in single-object mode and then refreshes the OK button. On OK the unselected fields
 * are removed from m_fields, so the caller reads its result there and in m_chosen. The objects,
 * fields, document and mode must be set before the dialog opens, since OnInitDialog already uses
 * them.
 */
#include "vx/merge/selectfielddlg.h"

#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/ctl.h"
#include "vx/document/fieldtypes.h"

#include <algorithm>
#include <cstring>

namespace {
// Fields an object takes when it names no mask of its own: text of every kind.
constexpr DWORD kAnyTextMask = VX_FIELDS_ALL;

// Compares the exact runtime class name, so an object of a class derived from CTextObj does not
// count. Null gives false.
bool IsTextPrototype(CVxObj* obj)
{
    return obj && std::strcmp(obj->GetRuntimeClass()->m_lpszClassName, "CTextObj") == 0;
}
} // namespace

CSelectFieldDlg::CSelectFieldDlg(CWnd* parent) : CDialogHelp(IDD_SELECT_FIELD, parent) {}

// The static keeps the check box setting for the life of the process, shared by all instances of
// the dialog. Returning a reference lets OnOK store through the same call that OnInitDialog reads.
BOOL& CSelectFieldDlg::AddFieldNameAsText()
{
    static BOOL add = FALSE;
    return add;
}

BOOL CSelectFieldDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    auto* caption = dynamic_cast<CButton*>(GetDlgItem(int(IDC_SELECT_FIELD_CAPTION)));
    if (caption) {
        caption->SetCheck(AddFieldNameAsText() ? BST_CHECKED : BST_UNCHECKED);
        if (m_singleObject)
            caption->EnableWindow(FALSE);
    }
    FillObjectCombo();
    // Selecting a combo entry from code sends no CBN_SELCHANGE, so the first field list has to be
    // requested by hand.
    OnObjectChanged();
    // Preselection works on the row texts and therefore has to wait until the list is filled.
    if (auto* list = dynamic_cast<CListBox*>(GetDlgItem(int(IDC_SELECT_FIELD_LIST)))) {
        for (int i = 0; i < list->GetCount(); ++i) {
            CString text;
            list->GetText(i, text);
            if (std::find(m_preselected.begin(), m_preselected.end(), text) != m_preselected.end())
                list->SetSel(i, TRUE);
        }
        // Several preselected names may match, and SetSel sends no notification, so both the
        // trimming and the button update are repeated here.
        if (m_singleObject)
            KeepOneSelected();
        UpdateOkButton();
    }
    return TRUE;
}

void CSelectFieldDlg::FillObjectCombo()
{
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(int(IDC_SELECT_FIELD_OBJECT)));
    if (!combo)
        return;
    combo->ResetContent();
    for (CVxObj* obj : m_objects) {
        if (!obj)
            continue;
        CString name;
        obj->GetTypeName(name);
        const int at = combo->AddString(name.GetString());
        if (at < 0)
            continue;
        // Several fields as texts: each becomes a text or a picture by its field's type.
        CVxObj* data = IsTextPrototype(obj) && !m_singleObject ? nullptr : obj;
        // The object travels as item data because skipped entries make combo indexes differ from
        // those of m_objects. A null stored here becomes a null m_chosen, for which
        // OnObjectChanged offers kAnyTextMask.
        combo->SetItemData(at, DWORD_PTR(data));
    }
    combo->SetCurSel(0);
}

void CSelectFieldDlg::OnObjectChanged()
{
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(int(IDC_SELECT_FIELD_OBJECT)));
    const int sel = combo ? combo->GetCurSel() : -1;
    m_chosen = sel >= 0 ? reinterpret_cast<CVxObj*>(combo->GetItemData(sel)) : nullptr;
    DWORD mask = kAnyTextMask;
    // An object that answers 0 states no field types and keeps the default mask.
    if (m_chosen)
        if (const DWORD own = DWORD(m_chosen->QueryState(VxQuery::FieldTypes)))
            mask = own;
    FillFieldList(mask);
}

void CSelectFieldDlg::FillFieldList(DWORD mask)
{
    // An unchanged mask keeps the rows and the user's selection as they are.
    if (mask == m_mask)
        return;
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(int(IDC_SELECT_FIELD_LIST)));
    if (!list)
        return;
    // ResetContent discards the selection, so the names are saved first and matched again after
    // the refill. A field offered under both masks thus stays selected.
    std::vector<CString> selected;
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetSel(i) > 0) {
            CString text;
            list->GetText(i, text);
            selected.push_back(text);
        }
    list->ResetContent();
    CDBMerge* merge = m_document ? m_document->GetMergeBinding() : nullptr;
    if (m_fields && merge && m_fields->BuildFields(mask, merge)) {
        for (CDBMergeField* field : m_fields->m_fields) {
            const int at = list->AddString(GetMergeFieldName(field).GetString());
            // Ties the row to its descriptor whatever order the list box shows, for OnOK to remove
            // by pointer.
            if (at >= 0)
                list->SetItemData(at, DWORD_PTR(field));
        }
        m_mask = mask;
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        CString text;
        list->GetText(i, text);
        if (std::find(selected.begin(), selected.end(), text) != selected.end())
            list->SetSel(i, TRUE);
    }
    if (m_singleObject)
        KeepOneSelected();
    UpdateOkButton();
}

// Prefers the row with the caret, normally the one just clicked, then the first selected row. With
// rows 1 and 4 selected, a caret on 4 keeps 4, while a caret on 2 keeps 1.
void CSelectFieldDlg::KeepOneSelected()
{
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(int(IDC_SELECT_FIELD_LIST)));
    if (!list || list->GetSelCount() <= 1)
        return;
    int keep = list->GetCaretIndex();
    if (keep < 0 || list->GetSel(keep) <= 0)
        for (keep = 0; keep < list->GetCount() && list->GetSel(keep) <= 0; ++keep) {
        }
    for (int i = 0; i < list->GetCount(); ++i)
        if (i != keep && list->GetSel(i) > 0)
            list->SetSel(i, FALSE);
}

void CSelectFieldDlg::UpdateOkButton()
{
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(int(IDC_SELECT_FIELD_LIST)));
    // A list box error gives -1, which disables OK in both modes.
    const int count = list ? list->GetSelCount() : 0;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_singleObject ? count == 1 : count >= 1);
}

BOOL CSelectFieldDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_SELECT_FIELD_OBJECT && code == CBN_SELCHANGE) {
        OnObjectChanged();
        return TRUE;
    }
    if (id == IDC_SELECT_FIELD_LIST && code == LBN_SELCHANGE) {
        // Trimming comes first so that the button sees the final count.
        if (m_singleObject)
            KeepOneSelected();
        UpdateOkButton();
        return TRUE;
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

void CSelectFieldDlg::OnOK()
{
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(int(IDC_SELECT_FIELD_OBJECT)));
    const int sel = combo ? combo->GetCurSel() : -1;
    m_chosen = sel >= 0 ? reinterpret_cast<CVxObj*>(combo->GetItemData(sel)) : nullptr;
    // In single-object mode the box is disabled, so the remembered setting is left untouched.
    if (auto* caption = dynamic_cast<CButton*>(GetDlgItem(int(IDC_SELECT_FIELD_CAPTION))); caption && !m_singleObject)
        AddFieldNameAsText() = caption->GetCheck() == BST_CHECKED;
    // The list keeps exactly the chosen fields, in list order.
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(int(IDC_SELECT_FIELD_LIST)));
    // The loop walks the list box rather than m_fields, so removing a field does not shift the
    // indexes still to be visited.
    if (list && m_fields)
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetSel(i) <= 0)
                m_fields->RemoveField(reinterpret_cast<CDBMergeField*>(list->GetItemData(i)));
    CDialogHelp::OnOK();
}
