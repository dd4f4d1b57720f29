// The join dialogs: the add-joined-field dialog the database pane's joined-field editor opens
// to add or edit a definition, and the control-code palette that puts escapes for control
// characters and barcode function codes into the definition being edited.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/document/vxdlg.h"
#include "vx/ui/ctl.h"

#include <memory>

class CListBox;
class CVxDoc;
class CDBJointCtlDlg;

constexpr UINT IDD_DB_ADD_JOINT = 11106;
constexpr UINT IDC_ADDJOINT_HINT = 11250;
constexpr UINT IDC_ADDJOINT_TEXT_LABEL = 11251;
constexpr UINT IDC_ADDJOINT_TEXT = 11252;
constexpr UINT IDC_ADDJOINT_FIELDS_LABEL = 11253;
constexpr UINT IDC_ADDJOINT_FIELDS = 11254;
constexpr UINT IDC_ADDJOINT_ADD = 11255;
constexpr UINT IDC_ADDJOINT_CLEAR = 11256;
constexpr UINT IDC_ADDJOINT_CODES = 11257;
constexpr UINT IDC_ADDJOINT_FILL = 11258;
constexpr UINT IDS_ADDJOINT_EDIT_TITLE = 11714;
constexpr UINT IDS_JOINT_ALREADY_DEFINED = 11747;
constexpr UINT IDS_JOINT_BAD_FIELD = 11748;

constexpr UINT IDD_DB_JOINT_CODES = 15105;
// Code buttons: position i of the escape characters is button IDC_JOINT_CODE_FIRST + i.
constexpr UINT IDC_JOINT_CODE_FIRST = 15330;
constexpr UINT IDC_JOINT_CODE_LAST = 15366;

// Posted by the record form's edits on Enter or Tab; the dialog takes it as OK.
constexpr UINT WM_VX_ACCEPT_KEY = 0x0C35;

// The 37 characters that follow the backslash of an escape: 0-9 and A-V the control characters
// 0 to 31, W DEL, a-d FNC1 to FNC4.
constexpr char16_t kJointEscapeChars[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWabcd";

// The definition's edit: the dialog manager leaves every key to it.
class CEditJointEx : public CEdit {
public:
    static constexpr UINT kGetDlgCode = 0x0087;
    static constexpr LRESULT kWantAllKeys = 0x0004;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CDBAddJointDlg : public CDialogHelp {
public:
    explicit CDBAddJointDlg(CWnd* pParent = nullptr);
    ~CDBAddJointDlg() override;

    // mode 0 edits the opener's entry m_nEntryIndex, any other value adds one.
    void SetJoint(CVxDoc* doc, int mode)
    {
        m_pDoc = doc;
        m_nMode = mode;
    }
    BOOL OnInitDialog() override;
    void OnOK() override;

    BOOL FillFieldList();
    void AddSelectedFields();
    void ClearDefinition();
    void ShowCodePalette();
    void UpdateOkButton();
    void UpdateAddButton();
    BOOL OnAcceptKey();
    // 0 invalid, 1 valid, 2 equal to another entry of the opener's list.
    int ValidateDefinition(const CString& definition);

    CDBJointCtlDlg* GetCodePalette() const { return m_pCodePalette.get(); }

    CString m_strDefinition;
    BOOL m_bFillEmptyLines = FALSE;
    CVxDoc* m_pDoc = nullptr;
    int m_nMode = 0;
    // The opener's list of joined definitions (not owned).
    CListBox* m_pJoinedList = nullptr;
    // The edited entry's index in the opener's full list: plain entries first.
    int m_nEntryIndex = 0;
    int m_nPlainCount = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int EditedItem() const { return m_nMode == 0 ? m_nEntryIndex - m_nPlainCount : -1; }

    CEditJointEx m_edit;
    bool m_bExchanging = false;
    std::unique_ptr<CDBJointCtlDlg> m_pCodePalette;
};

// The control-code palette: modeless, hidden until asked for, a child of the dialog whose
// definition edit (IDC_ADDJOINT_TEXT) it writes into.
class CDBJointCtlDlg : public CDialogHelp {
public:
    explicit CDBJointCtlDlg(CDialog* pParent);
    ~CDBJointCtlDlg() override;

    // Puts the escape of position code (0 to 36) into the parent's edit in place of its
    // selection, the caret behind it, and tells the parent.
    void InsertCode(int code);
    void OnOK() override;
    void OnCancel() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CDialog* m_pOwner = nullptr;
};

namespace vx::merge {
// Runs the add-joined-field dialog for the joined-field editor: adding appends to list, editing
// replaces the entry number - (plain entries); option is the check box in and out. The result
// of DoModal.
INT_PTR RunAddJointDialog(CWnd* parent, CVxDoc* doc, BOOL adding, int number, CListBox* list, int& option);
} // namespace vx::merge
