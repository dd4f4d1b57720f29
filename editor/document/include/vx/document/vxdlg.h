// The bases of the editor's dialogs, property pages and property sheets: one behaviour for
// help and tooltips (no caption help button, F1 swallowed, prompts from the string resource
// whose id is the control's id), and small helpers for combo boxes and the focus.
#pragma once
#include "vx/base/collections.h"
#include "vx/ui/cmdids.h"
#include "vx/ui/dlg.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/res.h"

#include <initializer_list>
#include <utility>

class CComboBox;

// Tooltip requests. The window layer has no tooltip control: a dialog or page whose tooltips
// are on sends itself TTN_NEEDTEXTW when a control's tooltip is wanted, and TTN_POP when it
// goes away.
constexpr UINT TTN_FIRST = 0u - 520u;
constexpr UINT TTN_NEEDTEXTA = TTN_FIRST - 0;
constexpr UINT TTN_POP = TTN_FIRST - 2;
constexpr UINT TTN_NEEDTEXTW = TTN_FIRST - 10;
// hdr.idFrom holds the control's window handle.
constexpr UINT TTF_IDISHWND = 0x0001;

struct TOOLTIPTEXTW {
    NMHDR hdr;
    LPWSTR lpszText;
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
struct TOOLTIPTEXTA {
    NMHDR hdr;
    char* lpszText;
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};

class CDialogHelp : public CDialog {
    DECLARE_DYNCREATE(CDialogHelp)
public:
    CDialogHelp();
    CDialogHelp(UINT nIDTemplate, CWnd* pParentWnd);
    ~CDialogHelp() override;

    BOOL OnInitDialog() override;
    // After a control's tooltip has been filled in; the base does nothing.
    virtual int OnControlToolTip(UINT nID, NMHDR* pRequest);

    // (control id, help id) pairs ended by (0, 0); built at the first initialisation.
    CDWordArray m_helpIds;
    BOOL m_bToolTips = FALSE;
    BOOL m_bNoHelp = FALSE;

    BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    void OnContextMenu(CWnd*, CPoint) {}
    BOOL OnToolTipText(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnToolTipPop();

protected:
    DECLARE_MESSAGE_MAP()
};

class CPropertyPageHelp : public CPropertyPage {
    DECLARE_DYNCREATE(CPropertyPageHelp)
public:
    CPropertyPageHelp();
    CPropertyPageHelp(UINT nIDTemplate, UINT nIDCaption = 0);
    ~CPropertyPageHelp() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

    CDWordArray m_helpIds;
    BOOL m_bToolTips = FALSE;
    BOOL m_bNoHelp = FALSE;

    BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    void OnContextMenu(CWnd*, CPoint) {}
    BOOL OnToolTipText(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnToolTipPop();

protected:
    DECLARE_MESSAGE_MAP()
};

class CVxPropertySheet : public CPropertySheet {
    DECLARE_DYNAMIC(CVxPropertySheet)
public:
    CVxPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    CVxPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CVxPropertySheet() override;

    // No Apply and no Help button, whatever the pages ask for.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    static int SheetPreCreateCallback(HWND hwnd, UINT message, LPARAM lParam);

    BOOL OnHelpInfo(HELPINFO* pHelpInfo);

    // The page last made active; the owner may reopen the sheet there.
    int m_nLastActivePage = 0;

protected:
    DECLARE_MESSAGE_MAP()
};

// The dialog's (control id, help id) table; templateId names the dialog for computed ids.
void BuildHelpIdArray(CWnd* dialog, CDWordArray& table, UINT templateId);
// The control's prompt to the status bar and its tooltip into the request (TTN_NEEDTEXTW or
// TTN_NEEDTEXTA); FALSE when there is no string of that id.
BOOL LoadResourceStringParts(UINT nID, NMHDR* pRequest, LRESULT* pResult);
// The tooltip handler the editor's bars share: a request of either width that names its control
// by window is answered from the string of the control's id; FALSE when no text was given.
BOOL OnToolTipNeedText(NMHDR* pRequest, LRESULT* pResult);
// The window's controls ask it for their tooltips (WM_NOTIFY, TTN_NEEDTEXTW) while on.
void EnableControlToolTips(CWnd* owner, BOOL on);
// The help file path with 'Q' before the file name.
CString GetQHelpFilePath();
void FillComboFromResource(CComboBox* combo, UINT nIDString, TCHAR separator = u'|');
void FillComboFromStringIds(CComboBox* combo, const UINT* ids, int count);
void FitComboDropWidth(CComboBox* combo);
void EnableDlgItemSafe(CWnd* dialog, int nID, BOOL bEnable, int nFallbackID = 0);

// Exchanges a run of controls of one kind, each (control id, member) pair through ddx:
// DDX_Each<CString>(pDX, DDX_Text, {{1331, &m_title}, {1332, &m_subject}}).
template <class T>
void DDX_Each(CDataExchange* pDX, void (*ddx)(CDataExchange*, int, T&), std::initializer_list<std::pair<int, T*>> items)
{
    for (const auto& [id, value] : items)
        ddx(pDX, id, *value);
}

namespace vx {
// The application's help file (the application sets it at start; empty until then).
void SetHelpFilePath(LPCTSTR path);
// The text shown in the main frame's status bar (the first pane), when there is one.
void SetMainFrameStatusText(LPCTSTR text);
CString GetMainFrameStatusText();
} // namespace vx
