// Property sheets and wizards: a window with a tab strip (or, as a wizard, Back/Next/Finish)
// that shows one property page at a time. Pages are dialogs made from child templates; a page
// gets its window the first time it becomes active. The sheet talks to its pages with
// WM_NOTIFY (PSN_ codes, PSHNOTIFY); CPropertyPage turns them into OnSetActive, OnKillActive,
// OnApply, OnReset, OnQueryCancel and the wizard calls, as the classic framework does.
//
// PSM_PRESSBUTTON posts the button's click, so a page may press a button from OnSetActive:
// the press runs once the page change in progress is over.
#pragma once
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

#include <vector>

class CPropertySheet;
class QEventLoop;

// Page and sheet notifications.
constexpr UINT PSN_FIRST = 0u - 200u;
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr UINT PSN_APPLY = PSN_FIRST - 2;
constexpr UINT PSN_RESET = PSN_FIRST - 3;
constexpr UINT PSN_HELP = PSN_FIRST - 5;
constexpr UINT PSN_WIZBACK = PSN_FIRST - 6;
constexpr UINT PSN_WIZNEXT = PSN_FIRST - 7;
constexpr UINT PSN_WIZFINISH = PSN_FIRST - 8;
constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;
constexpr LRESULT PSNRET_NOERROR = 0;
constexpr LRESULT PSNRET_INVALID = 1;
constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam; // PSN_APPLY: TRUE when OK was pressed
};
using LPPSHNOTIFY = PSHNOTIFY*;

// Sheet messages.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_REMOVEPAGE = WM_USER + 102;
constexpr UINT PSM_ADDPAGE = WM_USER + 103;
constexpr UINT PSM_CHANGED = WM_USER + 104;
constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT PSM_APPLY = WM_USER + 110;
constexpr UINT PSM_SETTITLEW = WM_USER + 120;
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
constexpr UINT PSM_SETFINISHTEXTW = WM_USER + 121;
constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr UINT PSM_SETTITLE = PSM_SETTITLEW;
constexpr UINT PSM_SETFINISHTEXT = PSM_SETFINISHTEXTW;

constexpr DWORD PSWIZB_BACK = 0x1;
constexpr DWORD PSWIZB_NEXT = 0x2;
constexpr DWORD PSWIZB_FINISH = 0x4;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;
constexpr int PSBTN_BACK = 0;
constexpr int PSBTN_NEXT = 1;
constexpr int PSBTN_FINISH = 2;
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;
constexpr int PSBTN_HELP = 6;

// The sheet's own controls.
constexpr int IDHELP = 9;
constexpr int AFX_IDC_TAB_CONTROL = 0x3020;
constexpr int ID_APPLY_NOW = 0x3021;
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
constexpr int ID_WIZFINISH = 0x3025;

// Header flags.
constexpr DWORD PSH_PROPTITLE = 0x00000001;
constexpr DWORD PSH_WIZARD = 0x00000020;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr DWORD PSH_USECALLBACK = 0x00000100;
constexpr DWORD PSH_HASHELP = 0x00000200;
constexpr DWORD PSH_MODELESS = 0x00000400;
constexpr DWORD PSP_USETITLE = 0x00000008;
constexpr DWORD PSP_HASHELP = 0x00000020;
// Sheet callback messages; PSCB_PRECREATE passes the sheet's vx::DialogTemplate*, whose
// styles the callback may change.
constexpr UINT PSCB_INITIALIZED = 1;
constexpr UINT PSCB_PRECREATE = 2;
using PFNPROPSHEETCALLBACK = int (*)(HWND hwnd, UINT uMsg, LPARAM lParam);

struct PROPSHEETHEADER {
    DWORD dwFlags = 0;
    CWnd* pParent = nullptr;
    LPCWSTR pszCaption = nullptr; // points into the sheet's caption
    UINT nStartPage = 0;
    PFNPROPSHEETCALLBACK pfnCallback = nullptr;
};
struct PROPSHEETPAGE {
    DWORD dwFlags = 0;
    LPCWSTR pszTitle = nullptr; // with PSP_USETITLE: the tab text
};

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage();
    // nIDCaption: a string id for the tab text (0: the template's caption).
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    explicit CPropertyPage(const vx::DialogTemplate& dialogTemplate, LPCTSTR lpszCaption = nullptr);
    ~CPropertyPage() override;

    PROPSHEETPAGE m_psp;

    // Tells the sheet the page has (or no longer has) changes to apply: the Apply button.
    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bModified; }
    // The sheet the page is in (null outside a sheet).
    CPropertySheet* GetSheet() const { return m_pSheet; }
    // The tab text.
    CString GetCaption() const;

    // Default: the data goes into the controls on the first activation; TRUE.
    virtual BOOL OnSetActive();
    // Default: UpdateData(TRUE); FALSE keeps the page.
    virtual BOOL OnKillActive();
    // Default: OnOK, then the page is unchanged; FALSE keeps the sheet open on this page.
    virtual BOOL OnApply();
    // Default: OnCancel.
    virtual void OnReset();
    void OnOK() override {}
    void OnCancel() override {}
    // FALSE keeps the sheet open.
    virtual BOOL OnQueryCancel() { return TRUE; }
    // 0 goes to the neighbouring page, -1 stays, anything else is the template id of the page
    // to go to.
    virtual LRESULT OnWizardBack() { return 0; }
    virtual LRESULT OnWizardNext() { return 0; }
    // FALSE keeps the wizard open.
    virtual BOOL OnWizardFinish() { return TRUE; }

    // The PSN_ notifications of the sheet come here first.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // Dialog keys belong to the sheet.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

    // Makes the page's window inside the sheet (the sheet calls it).
    BOOL CreatePage(CPropertySheet* pSheet);
    UINT GetTemplateId() const { return m_nIDTemplate; }

protected:
    void PrepareTemplate(vx::DialogTemplate& t) override;

private:
    friend class CPropertySheet;
    CPropertySheet* m_pSheet = nullptr;
    CString m_strCaption;
    BOOL m_bModified = FALSE;
    bool m_bFirstSetActive = true;
};

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet();
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    PROPSHEETHEADER m_psh;

    // Pages are not owned. Adding to a sheet that has its window adds the tab too.
    void AddPage(CPropertyPage* pPage);
    // Destroys the page's window (the page object stays); the active page gives way first.
    void RemovePage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage* pPage) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // Before the window exists, the page to start on; later, a page change (which the pages
    // may refuse: FALSE).
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);
    CTabCtrl* GetTabControl() const;
    // The caption (m_psh.pszCaption) becomes the text. PSH_PROPTITLE in nStyle, kept in
    // m_psh.dwFlags as when set there directly, shows it in the title bar as "<text> tulajdonságai"
    // (vx::PropertySheetMessages().propertiesFor); without it the title is the caption.
    void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);
    void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
    BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
    void SetWizardButtons(DWORD dwFlags) { SendMessage(PSM_SETWIZBUTTONS, 0, LPARAM(dwFlags)); }
    void SetFinishText(LPCTSTR lpszText) { SendMessage(PSM_SETFINISHTEXT, 0, reinterpret_cast<LPARAM>(lpszText)); }
    // Posts the click of the button (PSBTN_*); see the note at the top.
    BOOL PressButton(int nButton) { return SendMessage(PSM_PRESSBUTTON, WPARAM(nButton)) != 0; }
    // After a change that cannot be undone: Cancel becomes Close.
    void CancelToClose() { SendMessage(PSM_CANCELTOCLOSE); }

    // IDOK, IDCANCEL or ID_WIZFINISH; -1 when there are no pages or a page cannot be made.
    virtual INT_PTR DoModal();
    // Modeless; the sheet ends by destroying its window.
    virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = DWORD(-1), DWORD dwExStyle = 0);
    // Called once the window and the start page exist; TRUE.
    virtual BOOL OnInitDialog();
    void EndDialog(int nEndID);
    // The value DoModal gives (also kept for a modeless sheet).
    int GetResult() const { return m_nResult; }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // For the pages.
    void PageChanged(CPropertyPage* pPage, BOOL bChanged);

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    BOOL CreateSheet(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle, bool modal);
    void Layout();
    void AddTab(CPropertyPage* page, int at);
    // Leaves the active page and shows the new one; dir +1/-1 moves on past pages that refuse
    // activation; FALSE when nothing changed.
    BOOL ChangePage(int nPage, int dir);
    BOOL ShowPage(int nPage);
    LRESULT NotifyPage(CPropertyPage* page, UINT code, LPARAM lParam = 0);
    int FindPageById(UINT id) const;
    void DoButton(int id);
    BOOL Apply(BOOL bOK);
    void DoCancel();
    void UpdateButtons();
    CButton* Button(int id) const;

    std::vector<CPropertyPage*> m_pages;
    CString m_strCaption;
    int m_nCurPage = -1;
    int m_nResult = -1;
    DWORD m_dwWizButtons = PSWIZB_BACK | PSWIZB_NEXT;
    bool m_bFinishShown = false;
    bool m_bModal = false;
    bool m_bEnded = false;
    bool m_bChanging = false;
    bool m_bCancelToClose = false;
    CTabCtrl* m_pTab = nullptr;
    std::vector<CWnd*> m_ownControls;
    QEventLoop* m_pLoop = nullptr;
    SIZE m_pageSize{0, 0};
    SIZE m_baseUnits{6, 13};
};

namespace vx {
// The sheet's own texts, in the programs' language (Hungarian) by default.
struct PropertySheetTexts {
    CString ok = u"OK";
    CString cancel = u"Mégse";
    CString close = u"Bezárás";
    CString apply = u"&Alkalmaz";
    CString help = u"Súgó";
    CString back = u"< &Vissza";
    CString next = u"&Tovább >";
    CString finish = u"Befejezés";
    CString propertiesFor = u"%1 tulajdonságai";
};
PropertySheetTexts& PropertySheetMessages();
} // namespace vx
