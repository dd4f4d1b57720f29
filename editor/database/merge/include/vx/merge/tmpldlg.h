// The user-defined template dialog: adds or edits one template of the label's user-data list
// (fields in square brackets, "\n" as two characters for a line break) from the field names
// the object's data page offers. It shares the add-joined-field dialog's template without
// that dialog's empty-line option.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/document/vxdlg.h"
#include "vx/merge/joindlg.h"

#include <memory>

class CVxDoc;

class CJointDlg : public CDialogHelp {
public:
    explicit CJointDlg(CWnd* pParent = nullptr);
    ~CJointDlg() override;

    void SetContext(CVxDoc* doc, BOOL addMode)
    {
        m_pDoc = doc;
        m_bAddMode = addMode;
    }
    void SetTemplate(const CString& text) { m_strTemplate = text; }
    CString GetTemplate() const { return m_strTemplate; }
    void SetFieldNames(const CStringArray& names) { m_fieldNames.Copy(names); }

    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnTextChanged();
    void OnFieldSelChange();
    void OnAddFields();
    void OnClearText();

    CDBJointCtlDlg* GetCodePalette() const { return m_pCodePalette.get(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CWnd* Item(UINT id) const { return GetDlgItem(int(id)); }

    std::unique_ptr<CDBJointCtlDlg> m_pCodePalette;
    CVxDoc* m_pDoc = nullptr;
    CEditJointEx m_edit;
    CString m_strText;
    CString m_strTemplate;
    CStringArray m_fieldNames;
    BOOL m_bAddMode = FALSE;
    // The text shown while opening is no change of the user's.
    bool m_bOpening = false;
};
