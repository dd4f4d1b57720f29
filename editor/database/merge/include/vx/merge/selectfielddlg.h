// The field-choice dialog: the kind of object and the fields of the open table it shows, for
// the database-field command and the grid's insert (several fields, an object each) and for a
// text being edited (one field for one object).
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/document/vxdlg.h"

#include <vector>

class CDBMergeList;
class CVxDoc;
class CVxObj;

constexpr UINT IDD_SELECT_FIELD = 11101;
constexpr UINT IDC_SELECT_FIELD_OBJECT = 11160;
constexpr UINT IDC_SELECT_FIELD_LIST = 11161;
constexpr UINT IDC_SELECT_FIELD_CAPTION = 11162;

class CSelectFieldDlg : public CDialogHelp {
public:
    explicit CSelectFieldDlg(CWnd* parent = nullptr);

    // The prototypes offered, in order (not owned); the field list set from the label's
    // binding (CDBMergeList::InitFromMerge), left holding the chosen fields after OK.
    std::vector<CVxObj*> m_objects;
    CDBMergeList* m_fields = nullptr;
    CVxDoc* m_document = nullptr;
    BOOL m_singleObject = FALSE;
    // Fields selected when the dialog opens (by name): those dropped from the grid.
    std::vector<CString> m_preselected;
    // After OK: the chosen prototype, or null for a text in multi-field use (a text or a
    // picture per field by its type).
    CVxObj* m_chosen = nullptr;
    // "Add the field's name as text": one setting for every use of the dialog, not stored.
    static BOOL& AddFieldNameAsText();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnObjectChanged();
    void FillFieldList(DWORD mask);
    void UpdateOkButton();
    DWORD CurrentMask() const { return m_mask; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FillObjectCombo();
    // Single-object use: only the item last clicked stays selected.
    void KeepOneSelected();
    DWORD m_mask = 0;
};
