// The Express property bar: the tall docked bar of Express mode that shows one page at a time
// and picks the page that fits the selection by itself.
#pragma once
#include "vx/frame/propbar.h"

constexpr UINT VX_IDD_EXPPROPBAR = 8100;
constexpr UINT VX_ID_EXPPROPBAR = 59509;
constexpr UINT VX_IDC_EXPPROPBAR_TAB = 8150;
constexpr UINT VX_IDS_EXPPROPBAR = 8180;

class CVxObj;

// Page kinds of the selection: 0 text-bearing, 1 picture, 2 drawing, 3 table, 4 frame, 5 other.
int GetObjectPageKind(const CVxObj* obj);

class CExpPropertyBar : public CPropertyBar {
    DECLARE_DYNAMIC(CExpPropertyBar)
public:
    CExpPropertyBar();
    ~CExpPropertyBar() override;

    // Template 8100 as control bar 59509.
    BOOL Create(CWnd* parent);
    BOOL InitPages() override;
    void ShowPage(int index) override;
    void ShowDefaultPage() override;
    UINT GetTemplateId() const override { return VX_IDD_EXPPROPBAR; }

    BOOL IsLayoutPageCurrent() const;
    BOOL IsFavoritesPageCurrent() const;
    BOOL IsFramePageCurrent() const;
    void RefreshFavorites();
    void ShowPageForKind(int kind);
    void ShowPageForSelection();
    int GetLastNavigationPage() const { return m_nLastNavPage; }
    // The main frame sets it back to 0 when Express mode is entered.
    void ResetFrameHeight() { m_nLastFrameHeight = 0; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    // The table the bar creates its pages from (tests give their own before InitPages).
    const PropPageRow* m_pTable = nullptr;

protected:
    LRESULT OnRefreshMsg(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnSelChangeMsg(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnLButtonDblClk(UINT, CPoint) {}
    BOOL IsCurrentOfRow(int row) const;
    void StretchTallPage();

    CNaviDlg* m_pFavoritesPage = nullptr;
    int m_nLastNavPage = 0;
    int m_nLastFrameHeight = 0;
    DECLARE_MESSAGE_MAP()
};
