// The property dock of Professional mode: up to eight panes side by side (print, paper,
// text, layout, picture, drawing, table, colour), each shown or hidden and, when shown,
// expanded or collapsed to its button; automatic arrangement collapses the least recently
// used panes until the expanded ones fit.
#pragma once
#include "vx/frame/propbar.h"

#include <array>
#include <memory>

constexpr UINT VX_IDD_PROPDOCK = 8200;
constexpr UINT VX_ID_PROPDOCK = 59503;
constexpr UINT VX_IDS_PROPDOCK = 8401;
constexpr UINT VX_ID_PANE_FIRST = 790;  // 790 print ... 797 colour
constexpr UINT VX_ID_PANE_LAST = 797;
constexpr UINT VX_ID_PANE_AUTOARRANGE = 798;
constexpr UINT VX_IDM_PROPDOCK = 8050;
constexpr UINT VX_ID_PROPDOCK_TOGGLEDOCK = 8450;
constexpr UINT VX_ID_PROPDOCK_HIDE = 8451;
constexpr UINT VX_IDB_PROPDOCK_BUTTONS = 7000;
constexpr UINT VX_IDB_PROPDOCK_BACKGROUND = 7010;

class CImageList;
class QImage;

class CPropertyDock : public CPropertyBar {
    DECLARE_DYNAMIC(CPropertyDock)
public:
    CPropertyDock();
    ~CPropertyDock() override;

    // Template 8200 as control bar 59503.
    BOOL Create(CWnd* parent);
    BOOL InitPages() override;
    void ShowPage(int row) override;
    void ShowDefaultPage() override;
    UINT GetTemplateId() const override { return VX_IDD_PROPDOCK; }
    // 790 to 797: shows or hides a pane (the last shown pane stays: FALSE).
    BOOL HandleBarCommand(UINT commandId) override;

    // Section "PropertyDock": "ShowProperty", "OpenProperty" (bit n = pane n, default 15),
    // "AutoArrange" and "TextPropExtend".
    void LoadSettings();
    void SaveSettings();
    void TouchPane(int pane);
    BOOL IsPaneShown(UINT commandId) const;
    void ShowShownPanes();
    void ActivatePane(int pane);
    void ShowTextPane();
    void HideUnusedVariants();
    void LayoutPanes();
    // The page row of a pane (paper and print resolved by media).
    static int PaneRow(int pane);
    // The pane of a page row, -1 for none.
    static int RowPane(int row);

    BOOL IsPaneExpanded(int pane) const { return m_expanded[pane] != 0; }
    int GetPaneOrder(int position) const { return m_order[position]; }
    int GetCurrentPaneRow() const { return m_nCurrentPaneRow; }
    int GetPaneWidth(int pane) const { return m_widths[pane]; }
    CImageList* GetImageList() const { return m_pImageList.get(); }
    BOOL IsInitialised() const { return m_bInitialised; }
    // The bar's background at a client size, from bitmap 7010: the picture in the lower right
    // corner (2 pixels from the edge), its first column stretched over the rest, its row 1
    // continued above it, its pixel (0, 0) as a line at y = 1. Null without the bitmap.
    static QImage RenderBackground(int width, int height, bool rightToLeft);

    BOOL m_bAutoArrange = TRUE;
    BOOL m_bTextExtended = FALSE;
    // The width the layout fits the panes into; 0: the docking frame's width.
    int m_nAvailableWidth = 0;
    // The table the dock creates its pages from (tests give their own before InitPages).
    const PropPageRow* m_pTable = nullptr;

protected:
    LRESULT OnRefreshMsg(WPARAM, LPARAM) override { return 1; }
    LRESULT OnColorMsg(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnSelChangeMsg(WPARAM wParam, LPARAM lParam) override;
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnToggleDocking();
    void OnHideDock();
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    int AvailableWidth();

    BOOL m_bInitialised = FALSE;
    std::unique_ptr<CImageList> m_pImageList;
    std::array<BYTE, VX_PANE_COUNT> m_shown{};
    std::array<BYTE, VX_PANE_COUNT> m_expanded{};
    std::array<int, VX_PANE_COUNT> m_order{0, 1, 2, 3, 4, 5, 6, 7};
    int m_nCurrentPaneRow = 100;
    std::array<int, VX_PANE_COUNT> m_widths{};
    DECLARE_MESSAGE_MAP()
};
