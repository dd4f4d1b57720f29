// The base of the Express property bar and the property dock: a dialog bar that holds the
// pages of a 16-row page table (vx/frame/proppage.h), shows them, passes the property-bar
// messages of the main frame on to them and keeps Enter and Esc inside the bar.
#pragma once
#include "vx/frame/proppage.h"
#include "vx/ui/bars.h"

#include <vector>

class CPropertyBar : public CDialogBar {
    DECLARE_DYNAMIC(CPropertyBar)
public:
    CPropertyBar();
    ~CPropertyBar() override;

    // The bar's window text from a string resource.
    virtual void SetCaption(UINT stringId);
    virtual BOOL InitPages() = 0;
    virtual BOOL CanShowPages() { return TRUE; }
    virtual void ShowPage(int index) = 0;
    virtual void ShowDefaultPage() = 0;
    virtual UINT GetTemplateId() const = 0;
    // The property-bar menu commands: WM_COMMAND (id, the bar's control id) posted to the
    // current page when it has a window. TRUE.
    virtual BOOL HandleBarCommand(UINT commandId);

    // A page object per non-empty row by run-time class creation; FALSE as soon as one fails.
    BOOL CreatePages(const PropPageRow* table, int rows);
    // Makes the page's window (a template that does not load shows nothing, TRUE), shows the
    // current page and gives it the focus. FALSE for an index outside the array or template 0.
    BOOL CreateAndShowPage(int index, int x, int y, UINT templateId);
    // The page object of that row when it has a window, else null.
    CNaviDlg* GetPageWnd(int index) const;
    // The page object of that row (null for an empty row or one outside the array).
    CNaviDlg* GetPage(int index) const;
    int GetPageCount() const { return int(m_pages.size()); }
    CNaviDlg* GetCurrentPage() const { return m_pCurrentPage; }
    // The row of a page object, -1 when it is none of the bar's.
    int IndexOfPage(const CNaviDlg* page) const;

    // Sends the message to the page of that row when it has a window; 0 otherwise.
    LRESULT ForwardToPage(int row, UINT message, WPARAM wParam, LPARAM lParam);

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL DestroyWindow() override;

protected:
    // Handlers of the messages both bars forward the same way (Express and dock override the
    // ones they treat otherwise).
    virtual LRESULT OnPaperMsg(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnFontMsg(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnRefreshMsg(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnTextLayoutMsg(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnColorMsg(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnSelChangeMsg(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnDatabaseMsg(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnOptionsMsg(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnArrangeTextMsg(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnPrintQueryMsg(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnPrintSetMsg(WPARAM wParam, LPARAM lParam);
    void DestroyPages();

    std::vector<CNaviDlg*> m_pages;
    CNaviDlg* m_pCurrentPage = nullptr;
    DECLARE_MESSAGE_MAP()

private:
    LRESULT PaperMsg(WPARAM w, LPARAM l) { return OnPaperMsg(w, l); }
    LRESULT FontMsg(WPARAM w, LPARAM l) { return OnFontMsg(w, l); }
    LRESULT RefreshMsg(WPARAM w, LPARAM l) { return OnRefreshMsg(w, l); }
    LRESULT TextLayoutMsg(WPARAM w, LPARAM l) { return OnTextLayoutMsg(w, l); }
    LRESULT ColorMsg(WPARAM w, LPARAM l) { return OnColorMsg(w, l); }
    LRESULT SelChangeMsg(WPARAM w, LPARAM l) { return OnSelChangeMsg(w, l); }
    LRESULT DatabaseMsg(WPARAM w, LPARAM l) { return OnDatabaseMsg(w, l); }
    LRESULT OptionsMsg(WPARAM w, LPARAM l) { return OnOptionsMsg(w, l); }
    LRESULT ArrangeTextMsg(WPARAM w, LPARAM l) { return OnArrangeTextMsg(w, l); }
    LRESULT PrintQueryMsg(WPARAM w, LPARAM l) { return OnPrintQueryMsg(w, l); }
    LRESULT PrintSetMsg(WPARAM w, LPARAM l) { return OnPrintSetMsg(w, l); }
    // Context help: a page under the point answers for itself, the rest of the bar with the
    // bar's template topic.
    LRESULT HelpHitTestMsg(WPARAM w, LPARAM l);
};
