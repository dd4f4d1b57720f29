// Dialogs from resource templates and dialog data exchange.
//
// A CDialog is made from a template of the current resource library (by id) or from a
// DialogTemplate. Its controls are the classic standard controls (vx/ctl.h) placed in dialog
// units: x * average character width / 4, y * character height / 8 of the template font.
// DoModal runs a nested event loop until EndDialog; posted messages keep flowing meanwhile.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

#include <memory>
#include <vector>

class QEventLoop;
class CDataExchange;

// Dialog styles.
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CONTROL = 0x400;
constexpr DWORD DS_CENTER = 0x800;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(const vx::DialogTemplate& dialogTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Shows the dialog modally and gives the EndDialog value; -1 when the template is missing
    // or the window cannot be made.
    virtual INT_PTR DoModal();
    // Modeless: makes the window (shown when the template has WS_VISIBLE). FALSE when the
    // template is missing.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(const vx::DialogTemplate& dialogTemplate, CWnd* pParentWnd = nullptr);
    // Ends a modal dialog with the value (DoModal returns it); hides a modeless one.
    void EndDialog(int nResult);

    // Default: exchanges the data into the controls; TRUE puts the focus on the first control.
    virtual BOOL OnInitDialog();
    // Default: UpdateData(TRUE), then EndDialog(IDOK) when the data was good.
    virtual void OnOK();
    virtual void OnCancel();

    // TRUE: controls -> members (with validation); FALSE: members -> controls. FALSE when a
    // value was refused (the user has been told, the focus is on the control).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, CString& rString) const;
    int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    // The control's text as a number; *lpTrans FALSE (and 0 returned) when it is not one or
    // does not fit.
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    // Checks nIDCheckButton and clears the other buttons of the range.
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
    // The focus to a control, or to the next/previous enabled, shown WS_TABSTOP control in the
    // dialog's order (wrapping round).
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    // Dialog units to pixels with the dialog's font.
    void MapDialogRect(LPRECT lpRect) const;
    // The average character width and the height of the template font, in pixels.
    SIZE GetBaseUnits() const { return m_baseUnits; }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The template the dialog was made from (null before Create/DoModal with an id).
    const vx::DialogTemplate* GetTemplate() const { return m_pTemplate.get(); }
    // Loads the template (from the current resource library for an id); FALSE when missing.
    BOOL LoadTemplate();
    // The template's client size in pixels with its font (LoadTemplate first).
    SIZE GetTemplatePixelSize() const;
    // Destroys and deletes a control the dialog made from its template (DDX_Control makes the
    // member in its place); FALSE when the dialog did not make it.
    BOOL ReleaseTemplateControl(CWnd* pControl);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    // Makes the window and its controls from the loaded template and sends WM_INITDIALOG.
    BOOL CreateFromTemplate(BOOL bModal);
    // Lets a derived class change its copy of the template before the window is made.
    virtual void PrepareTemplate(vx::DialogTemplate&) {}

    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;
    UINT m_nIDTemplate = 0;
    std::shared_ptr<vx::DialogTemplate> m_pTemplate;

    DECLARE_MESSAGE_MAP()

private:
    CWnd* StepDlgCtrl(int step) const;
    std::vector<std::unique_ptr<CWnd>> m_controls;
    // Made from a template object: the id (if any) only names the dialog.
    bool m_bIndirect = false;
    SIZE m_baseUnits{4, 8};
    QEventLoop* m_pLoop = nullptr;
    int m_nModalResult = -1;
    bool m_bEnded = false;
};

// The state of one data exchange; DDX_/DDV_ functions take it.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    // The control the next DDV_ checks; a missing control is a programming error (throws
    // CInvalidArgException).
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Puts the focus back on the last control (an edit gets its text selected) and throws
    // CUserException, which UpdateData turns into FALSE.
    [[noreturn]] void Fail();
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;
};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
// Reals are shown and read with the decimal mark of the user's locale (a '.' is read too when
// the locale does not group digits with it); doubles with 15 significant digits, floats with 6.
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
// Binds a member control object to the control of the template: the member is made in its
// place (class, text, style, position, check state; an up-down keeps its buddy and range) and
// the dialog's own object goes. A member bound already is left alone.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// The position of a track bar.
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
// Saving takes the selected item's text (empty for none); loading selects the first item that
// starts with the text.
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
// As DDX_CBString, but loading selects only an item equal to the text (case ignored).
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
// BST_UNCHECKED / BST_CHECKED / BST_INDETERMINATE.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// nIDC is the first radio button of a group (up to the next WS_GROUP); value is the index of
// the checked one, -1 for none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// Saving takes the box's text; loading selects the first item starting with the text (a
// drop-down box that has none shows the text in its edit).
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal);
// Track bars: loading sets the control's range; saving checks the value.
void DDV_MinMaxSlider(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
// Saving refuses longer text; loading limits the last edit to nChars.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

namespace vx {
// The texts of the refusal messages (the classic English ones by default), so a program can
// put its own language in.
struct DataExchangeTexts {
    CString parseInt = u"Please enter an integer.";
    CString parseUInt = u"Please enter a positive integer.";
    CString parseReal = u"Please enter a number.";
    CString rangeInt = u"Please enter an integer between %1 and %2.";
    CString rangeReal = u"Please enter a number between %1 and %2.";
    CString maxChars = u"Please enter no more than %1 characters.";
};
DataExchangeTexts& DataExchangeMessages();
// A real as the dialogs show it: the locale's decimal mark, digits significant digits.
CString FormatDialogReal(double value, int digits);
// Reads a real as the dialogs take it; FALSE for anything that is not one.
bool ParseDialogReal(const CString& text, double& out);
// What DDX_Control does (the classic SubclassDlgItem): makes rControl in the place of the
// parent's control nIDC. FALSE when there is no such control or the member cannot be made (the
// old control is gone then); TRUE at once when rControl is that control already.
BOOL ReplaceDlgItem(CWnd& rControl, int nIDC, CWnd* pParent);
} // namespace vx
