/*
 * Arranges the label window as two nested splitters: an outer one-column splitter whose optional
 * second row holds the DB pane, and an inner splitter of up to two by two label views. The inner
 * splitter owns a pair of rulers for each label view, while the view holds plain pointers to them,
 * so rulers are detached from their view before they are destroyed. Its layout pass lets the base
 * class size the cells, then carves out room for rulers and for the page tabs below the first
 * column. Page, add-sheet and zoom actions are passed on as commands to the frame or main window,
 * and the tabs are rebuilt from the document's page list. The outer splitter keeps the DB pane's
 * height in the profile and reads it back when the pane opens again.
 */
#include "vx/frame/sidebardock.h"
#include "vx/frame/splitters.h"

#include "vx/dbwindow/dbpane.h"
#include "vx/document/layoutpage.h"
#include "vx/document/userprofile.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/ruler.h"
#include "vx/frame/zoom.h"
#include "vx/base/profile.h"
#include "vx/gdi/dc.h"
#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {
// RefreshPageTabs enables the add-sheet button only below this count: with 15 pages it is enabled,
// with 16 it is not.
constexpr int kMaxPages = 16;
constexpr UINT kMkControl = 0x0008;
constexpr int kWheelDelta = 120;
constexpr int kMinRuler = 17;
constexpr int kFirstColumnMin = 150;
constexpr int kHorzRulerIdBase = 2650;
constexpr int kVertRulerIdBase = 42600;
constexpr const char16_t* kLayoutSettings = u"Layout Settings";
constexpr const char16_t* kDBViewHeight = u"DBViewHeight";

// The rulers are as thick as the system's scroll bars, at least 17 pixels.
int RulerThickness()
{
    // Without an application style the metric counts as 0, so the minimum decides.
    const QStyle* style = QApplication::style();
    return std::max(style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 0, kMinRuler);
}

// The add-page button's picture: a plus on the button face.
QImage AddSheetPicture()
{
    QImage image(9, 9, QImage::Format_RGB32);
    // CreateBottomControls passes this same magenta to SetIconImage along with the picture, so the
    // two colours must be changed together.
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    p.setPen(QColor(0, 0, 0));
    p.drawLine(4, 0, 4, 8);
    p.drawLine(0, 4, 8, 4);
    p.end();
    return image;
}

// Gives each ruler its own child id from its kind and cell. Row 0, column 1 gives 2650 * 16 + 1 =
// 42401 for the horizontal ruler and 42600 + 1 = 42601 for the vertical one; row 1 adds 16 to
// both. Columns must stay below 16, or a row's ids run into those of the next row.
UINT RulerId(int kind, int row, int col)
{
    return UINT(kind == 1 ? (row + kHorzRulerIdBase) * 16 + col : row * 16 + kVertRulerIdBase + col);
}

// The tooltip of a control: the part of its id's string after the line break.
QString TipText(UINT id)
{
    const CString s = VxShortResourceText(id);
    return QString::fromUtf16(s.GetString(), s.GetLength());
}

// The ruler's corner box colour.
const QColor kFace(240, 240, 240);
} // namespace

IMPLEMENT_DYNAMIC(CLayoutSplitWnd, CSplitterWnd)

BEGIN_MESSAGE_MAP(CLayoutSplitWnd, CSplitterWnd)
    ON_WM_MOUSEWHEEL()
    ON_WM_DESTROY()
    ON_WM_CONTEXTMENU()
    ON_COMMAND(VX_ID_ADD_SHEET_BUTTON, OnAddSheet)
    ON_COMMAND(VX_ID_RENAME_SHEET, OnRenameSheet)
    ON_NOTIFY(TCN_SELCHANGE, CSheetTab::kId, OnTabSelChange)
    ON_MESSAGE(VXM_SHEETTAB_RENAMED, OnTabRenamed)
    ON_MESSAGE(VXM_SHEETTAB_TYPING, OnTabTyping)
END_MESSAGE_MAP()

CLayoutSplitWnd::CLayoutSplitWnd()
{
    // Both flags start from one profile value. They are stored apart, but the layout shows rulers
    // only when both are set.
    const BOOL rulers = vx::ProfileShowsRulers();
    m_bHorzRuler = m_bVertRuler = rulers;
    vx::InstallViewRulers();
}

CLayoutSplitWnd::~CLayoutSplitWnd()
{
    // The rulers go while the panes that point at them still exist.
    if (m_hWnd)
        DestroyWindow();
}

// Adds two rulers to a pane that is a CVxView; another kind of pane is left as the base class made
// it. If a ruler can't be created, the whole pane is deleted again, which also removes a first
// ruler already attached, so no pane is left with only one.
BOOL CLayoutSplitWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext)
{
    if (!CSplitterWnd::CreateView(row, col, pViewClass, sizeInit, pContext))
        return FALSE;
    auto* view = vx::DynamicDowncast<CVxView>(GetPane(row, col));
    if (!view)
        return TRUE;
    m_cxVertRuler = m_cyHorzRuler = RulerThickness();
    for (int kind = 1; kind <= 2; ++kind) {
        auto ruler = std::make_unique<CRulerWnd>();
        ruler->m_nOrientation = kind;
        ruler->m_pView = view;
        ruler->SetCornerSize(m_cxVertRuler, m_cyHorzRuler);
        // The ruler starts with an empty rectangle; the RecalcLayout at the end gives it its
        // place.
        const DWORD style = WS_CHILD | (m_bHorzRuler && m_bVertRuler ? WS_VISIBLE : 0);
        if (!ruler->Create(nullptr, nullptr, style, CRect(0, 0, 0, 0), this, RulerId(kind, row, col))) {
            DeleteView(row, col);
            RecalcLayout();
            return FALSE;
        }
        // The view gets a plain pointer and m_rulers takes ownership. Both steps are needed,
        // because DestroyRulers starts from the view's pointer and looks for its owner in the
        // list.
        view->SetRuler(kind, ruler.get());
        m_rulers.push_back(std::move(ruler));
    }
    // A pane made by a split shows the zoom of the others.
    view->SetZoom(m_nZoom);
    RecalcLayout();
    return TRUE;
}

// Setting a null ruler hands back the previous one, so the view has already let go of the pointer
// when the ruler's window is destroyed. A view without rulers passes through unchanged, which
// makes a second call harmless.
void CLayoutSplitWnd::DestroyRulers(CVxView* view)
{
    for (int kind = 1; kind <= 2; ++kind) {
        CWnd* ruler = view->SetRuler(kind, nullptr);
        if (!ruler)
            continue;
        auto it = std::find_if(m_rulers.begin(), m_rulers.end(), [ruler](const auto& r) { return r.get() == ruler; });
        if (it != m_rulers.end())
            m_rulers.erase(it); // destroys the window with it
    }
}

void CLayoutSplitWnd::DeleteView(int row, int col)
{
    // The rulers are found through the view, so they have to go before the base class deletes the
    // pane.
    if (auto* view = vx::DynamicDowncast<CVxView>(GetPane(row, col)))
        DestroyRulers(view);
    CSplitterWnd::DeleteView(row, col);
}

void CLayoutSplitWnd::OnDestroy()
{
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            if (auto* view = vx::DynamicDowncast<CVxView>(GetPane(r, c)))
                DestroyRulers(view);
    // Drops rulers that no remaining view led to; those reached through a pane are already gone
    // from the list.
    m_rulers.clear();
    Default();
}

// Divides the bottom row's width between the tabs and the remaining bar. The strip wants its tabs
// plus the button, or half the width if that is more, but must leave the bar a quarter of the
// width or two arrows. With w 800, tabs 700 and button, arrow and ruler 17 each, the strip wants
// 717; only 49 would remain where 200 are due, so it gets 800 - 200 - 34 = 566. In a very narrow
// window the result would fall below zero and becomes 0.
int vx::SheetTabStripWidth(int w, int tabsWidth, int buttonWidth, int arrowWidth, int rulerWidth, int splitBoxWidth)
{
    int strip = std::max(tabsWidth + buttonWidth, w / 2);
    const int reserve = rulerWidth + arrowWidth + splitBoxWidth;
    const int barMin = std::max(w / 4, 2 * arrowWidth);
    if (w - reserve - strip < barMin)
        strip = w - barMin - reserve;
    return std::max(strip, 0);
}

BOOL CLayoutSplitWnd::CreateBottomControls()
{
    // The tab window's handle marks the bottom controls as present for the rest of the class, so a
    // second call is refused here.
    if (!m_hWnd || m_wndTabs.GetSafeHwnd())
        return FALSE;
    if (!m_btnAddSheet.CreateEx(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 0, 0), this,
                                VX_ID_ADD_SHEET_BUTTON))
        return FALSE;
    m_btnAddSheet.SetIconImage(AddSheetPicture(), RGB(255, 0, 255));
    if (!m_wndTabs.CreateEx(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                            CSheetTab::kId) ||
        !m_wndTabs.CreateEdit())
        return FALSE;
    if (QWidget* w = m_btnAddSheet.GetWidget())
        w->setToolTip(TipText(VX_ID_ADD_SHEET));
    if (QWidget* w = m_wndTabs.GetWidget())
        w->setToolTip(TipText(CSheetTab::kId));
    // The tabs are filled first, because the layout measures them to find the strip's width.
    RefreshPageTabs(nullptr);
    RecalcLayout();
    return TRUE;
}

int CLayoutSplitWnd::GetBottomRowHeight() const
{
    // Zero until the tabs exist, so that no layout before then takes height away from the first
    // column.
    return m_wndTabs.GetSafeHwnd() ? RulerThickness() : 0;
}

void CLayoutSplitWnd::PlaceBottomControls()
{
    if (!m_wndTabs.GetSafeHwnd())
        return;
    // Only the first column's width counts, since the tabs lie under that column alone.
    const int w = m_nCols > 0 ? m_cols[0].nCurSize : 0;
    int bottom = 0;
    // Rows of no height are passed over, so the controls sit at the bottom of the last row that
    // can be seen.
    for (int r = 0; r < m_nRows; ++r)
        if (m_rows[size_t(r)].nCurSize > 0)
            bottom = RowTop(r) + m_rows[size_t(r)].nCurSize;
    const int hh = GetBottomRowHeight();
    const int arrow = hh;
    const int ruler = m_bHorzRuler && m_bVertRuler ? m_cxVertRuler : 0;
    // The platform's splitter has no split boxes: none is reserved.
    const int strip = vx::SheetTabStripWidth(w, m_wndTabs.GetTabsWidth(), arrow, arrow, ruler, 0);
    // With a bottom edge at 300 and a height of 17 the controls start at 283. If the rows are only
    // 10 high, they start at 0 and are cut to 10.
    const int y = std::max(bottom - hh, 0);
    m_btnAddSheet.MoveWindow(0, y, std::min(arrow, w), std::min(hh, bottom));
    m_wndTabs.MoveWindow(std::min(arrow, w), y, strip, std::min(hh, bottom));
    m_btnAddSheet.EnableWindow(m_bAddSheetEnabled);
}

void CLayoutSplitWnd::OnTabSelChange(NMHDR*, LRESULT* result)
{
    if (result)
        *result = 0;
    CVxView* view = GetActiveLabelView();
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    const int index = m_wndTabs.GetCurSel();
    if (!doc || !doc->GetActivePage() || index < 0)
        return;
    // The tab index is added to the first page command, so tab 2 sends VX_ID_PAGE_FIRST + 2. This
    // relies on the tabs standing in page list order, as RefreshPageTabs inserts them.
    if (CFrameWnd* frame = GetParentFrame())
        frame->SendMessage(WM_COMMAND, WPARAM(VX_ID_PAGE_FIRST + UINT(index)), 0);
}

LRESULT CLayoutSplitWnd::OnTabRenamed(WPARAM, LPARAM)
{
    auto* view = vx::DynamicDowncast<CVxView>(GetPane(0, 0));
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    const int cur = m_wndTabs.GetCurSel();
    CLayoutPage* page = doc ? doc->GetPageList()->GetCurrentPage() : nullptr;
    if (!page || cur < 0)
        return 0;
    // Zero means the page took the new name. On any other result the tab gets the page's own name
    // back, and the document isn't marked as modified.
    if (doc->GetPageList()->RenameCurrentPage(m_wndTabs.GetTabText(cur)) == 0)
        doc->SetModifiedFlag(TRUE);
    else
        m_wndTabs.SetTabText(cur, page->m_name);
    doc->RefreshSplitWindows(nullptr);
    RecalcLayout();
    return 0;
}

LRESULT CLayoutSplitWnd::OnTabTyping(WPARAM, LPARAM)
{
    // The layout ends by measuring the tabs again, so the strip can follow the text as it is
    // typed.
    RecalcLayout();
    return 0;
}

void CLayoutSplitWnd::RecalcLayout()
{
    m_cxVertRuler = m_cyHorzRuler = RulerThickness();
    // A ruler's thickness is the least a pane can have; the first column keeps room for the tabs.
    for (size_t c = 0; c < m_cols.size(); ++c)
        m_cols[c].nMinSize = c == 0 ? std::max(kFirstColumnMin, m_cxVertRuler) : m_cxVertRuler;
    for (auto& row : m_rows)
        row.nMinSize = m_cyHorzRuler;
    // The minimum sizes above must be set before this call, and the cell sizes read below are
    // valid only after it.
    CSplitterWnd::RecalcLayout();
    if (!m_pWidget)
        return;
    const bool shown = m_bHorzRuler && m_bVertRuler;
    // Stays -1 when no row has any height; then no cell counts as the tab row.
    int lastRow = -1;
    for (int r = 0; r < m_nRows; ++r)
        if (m_rows[size_t(r)].nCurSize > 0)
            lastRow = r;
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nCols; ++c) {
            CWnd* pane = GetPane(r, c);
            if (!pane)
                continue;
            const int x = ColumnLeft(c), y = RowTop(r);
            const int w = m_cols[size_t(c)].nCurSize;
            int h = m_rows[size_t(r)].nCurSize;
            // The first column's last row gives its bottom to the page tabs.
            const bool tabRow = c == 0 && r == lastRow && GetBottomRowHeight() > 0;
            if (tabRow)
                h = std::max(h - GetBottomRowHeight(), 0);
            auto* view = vx::DynamicDowncast<CVxView>(pane);
            auto* horz = view ? dynamic_cast<CRulerWnd*>(view->GetRuler(1)) : nullptr;
            auto* vert = view ? dynamic_cast<CRulerWnd*>(view->GetRuler(2)) : nullptr;
            // A pane without both rulers keeps the place the base class gave it, unless the tabs
            // take part of its height.
            if (!horz || !vert) {
                if (tabRow && w > 0 && h > 0)
                    pane->MoveWindow(x, y, w, h);
                continue;
            }
            // Panes are renumbered after a row or column goes; their rulers follow.
            horz->SetDlgCtrlID(int(RulerId(1, r, c)));
            vert->SetDlgCtrlID(int(RulerId(2, r, c)));
            // The row's full size is tested, not h, which the tabs may already have reduced to 0.
            // With hidden rulers the view fills its cell, so only the tab row's pane needs moving.
            if (!shown || w <= 0 || m_rows[size_t(r)].nCurSize <= 0) {
                horz->ShowWindow(SW_HIDE);
                vert->ShowWindow(SW_HIDE);
                if (tabRow && w > 0)
                    pane->MoveWindow(x, y, w, h);
                continue;
            }
            const int cx = m_cxVertRuler, cy = m_cyHorzRuler;
            horz->SetCornerSize(cx, cy);
            vert->SetCornerSize(cx, cy);
            // The horizontal ruler spans the full width including the corner, and the vertical one
            // starts below it. A 400 by 300 cell at 0,0 with thickness 17 and the tabs below has h
            // = 283: the view gets 383 by 266 at 17,17, the horizontal ruler 400 by 17 and the
            // vertical one 17 by 266.
            view->MoveWindow(x + cx, y + cy, std::max(w - cx, 0), std::max(h - cy, 0));
            horz->MoveWindow(x, y, w, std::min(cy, h));
            vert->MoveWindow(x, y + cy, std::min(cx, w), std::max(h - cy, 0));
            // SW_SHOWNA shows the rulers without activating them, so a layout pass doesn't take
            // activation from the pane in use.
            horz->ShowWindow(SW_SHOWNA);
            vert->ShowWindow(SW_SHOWNA);
            // The zeros follow the pane's scroll position.
            view->SyncRulers(TRUE, TRUE);
        }
    }
    PlaceBottomControls();
}

CVxView* CLayoutSplitWnd::GetActiveLabelView()
{
    if (!GetSafeHwnd())
        return nullptr;
    // When the active pane isn't a label view, the top left pane stands in; the result is null if
    // that is none either, so callers check it.
    if (auto* view = vx::DynamicDowncast<CVxView>(GetActivePane()))
        return view;
    return vx::DynamicDowncast<CVxView>(GetPane(0, 0));
}

void CLayoutSplitWnd::SetZoom(int zoom)
{
    // Kept as well as applied, because CreateView gives this value to panes made later.
    m_nZoom = zoom;
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            if (auto* view = vx::DynamicDowncast<CVxView>(GetPane(r, c)))
                view->SetZoom(zoom);
}

void CLayoutSplitWnd::SetRulersShown(BOOL horz, BOOL vert)
{
    // One flag alone is not enough: TRUE for one and FALSE for the other hides both rulers.
    m_bHorzRuler = horz;
    m_bVertRuler = vert;
    RecalcLayout();
}

// Rebuilds the tabs from the document of the top left pane. A given name becomes the selected tab;
// with null the active page's name is used, and if there is no document or active page the earlier
// selection's name stays.
void CLayoutSplitWnd::RefreshPageTabs(LPCTSTR pageName)
{
    ++m_refreshCount;
    m_tabs.clear();
    auto* view = vx::DynamicDowncast<CVxView>(GetPane(0, 0));
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    if (doc) {
        CLayoutPageList& pages = *doc->GetPageList();
        for (int i = 0; i < pages.GetCount(); ++i)
            if (CLayoutPage* page = pages.GetAt(i))
                m_tabs.push_back(page->m_name);
        // Only noted here; PlaceBottomControls passes the state on to the button.
        m_bAddSheetEnabled = pages.GetCount() < kMaxPages;
        if (!pageName)
            if (CLayoutPage* active = doc->GetActivePage())
                m_currentTab = active->m_name;
    }
    if (pageName)
        m_currentTab = pageName;
    if (m_wndTabs.GetSafeHwnd()) {
        TakeTabColor();
        m_wndTabs.DeleteAllItems();
        for (size_t i = 0; i < m_tabs.size(); ++i)
            m_wndTabs.InsertTab(int(i), m_tabs[i]);
        m_wndTabs.SelectTabByText(m_currentTab);
        m_wndTabs.Invalidate(FALSE);
        // The strip's width follows its tabs.
        PlaceBottomControls();
    }
    // Set by OnAddSheet, so the full layout waits until the tabs have been rebuilt, and is then
    // done once.
    if (m_bLayoutPending) {
        RecalcLayout();
        m_bLayoutPending = FALSE;
    }
}

void CLayoutSplitWnd::SelectSheetTab(LPCTSTR pageName)
{
    if (pageName) {
        m_currentTab = pageName;
        if (m_wndTabs.GetSafeHwnd())
            m_wndTabs.SelectTabByText(m_currentTab);
    }
}

void CLayoutSplitWnd::RemoveSheetTab(LPCTSTR pageName)
{
    // Removes the first matching name from the list, and the control's tab is deleted separately
    // below, so the two stay in step without a rebuild. A null name changes no tab and only lays
    // out again.
    for (auto it = m_tabs.begin(); pageName && it != m_tabs.end(); ++it) {
        if (*it == pageName) {
            m_tabs.erase(it);
            break;
        }
    }
    if (pageName && m_wndTabs.GetSafeHwnd())
        m_wndTabs.DeleteTabByText(pageName);
    RecalcLayout();
}

void CLayoutSplitWnd::OnAddSheet()
{
    m_bLayoutPending = TRUE;
    // Posted rather than sent, so the button's own click handling is over before the command runs.
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, VX_ID_ADD_SHEET, reinterpret_cast<LPARAM>(m_btnAddSheet.GetSafeHwnd()));
}

void CLayoutSplitWnd::OnRenameSheet()
{
    if (m_wndTabs.GetSafeHwnd())
        m_wndTabs.BeginRename();
}

void CLayoutSplitWnd::OnContextMenu(CWnd* pWnd, CPoint point)
{
    const HWND over = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    // Only clicks on the add-sheet button or the tabs open this menu; its commands go to the main
    // window, which is given as the menu's owner.
    if (!over || (over != m_btnAddSheet.GetSafeHwnd() && over != m_wndTabs.GetSafeHwnd()))
        return;
    CWnd* main = AfxGetMainWnd();
    CMenu menu;
    if (!main || !menu.LoadMenu(VX_IDR_SHEET_TAB_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    // From the keyboard: below the control's top left.
    if (point.x == -1 && point.y == -1) {
        CRect r;
        pWnd->GetWindowRect(&r);
        point = r.TopLeft();
    }
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, main);
}

void CLayoutSplitWnd::OnPaint()
{
    CPaintDC dc(GetWidget());
    QPainter* p = dc.GetPainter();
    if (!p || !(m_bHorzRuler && m_bVertRuler))
        return;
    // Each ruled pane has one horizontal ruler, and its top left is the pane's corner, so the
    // vertical rulers are skipped.
    for (const auto& ruler : m_rulers) {
        // A pane in a row or column of no size keeps its hidden rulers where they were.
        if (ruler->m_nOrientation != 1 || !ruler->GetSafeHwnd() || !ruler->IsWindowVisible())
            continue;
        // A widget's geometry is relative to its parent, here this splitter, so it can be used for
        // painting without conversion.
        const QRect g = ruler->GetWidget() ? ruler->GetWidget()->geometry() : QRect();
        if (g.width() <= 0 || g.height() <= 0)
            continue;
        p->fillRect(g.x(), g.y(), std::min(m_cxVertRuler, g.width()), std::min(m_cyHorzRuler, g.height()), kFace);
    }
}

void CLayoutSplitWnd::TakeTabColor()
{
    const COLORREF color = COLORREF(vx::AppUserProfile().m_settings[vx::profile::kBkgrColor]);
    // Repaints only when the profile's colour differs from the one in use.
    if (m_wndTabs.m_background != color) {
        m_wndTabs.m_background = color;
        if (m_wndTabs.GetSafeHwnd())
            m_wndTabs.Invalidate(FALSE);
    }
}

BOOL CLayoutSplitWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint)
{
    if (nFlags & kMkControl) {
        // Zooming needs a full notch of 120; a smaller delta is reported as not handled. A delta
        // of 240 still posts a single zoom command.
        if (zDelta >= kWheelDelta || zDelta <= -kWheelDelta) {
            if (CWnd* main = AfxGetMainWnd())
                main->PostMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(zDelta > 0 ? VX_ID_ZOOM_IN : VX_ID_ZOOM_OUT), 1)), 0);
            return TRUE;
        }
        return FALSE;
    }
    CVxView* view = GetActiveLabelView();
    if (!view)
        return FALSE;
    // Scrolls one line per wheel message, however large the delta is.
    view->SendMessage(WM_VSCROLL, zDelta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    return TRUE;
}

IMPLEMENT_DYNAMIC(CMainSplitWnd, CSplitterWnd)

BEGIN_MESSAGE_MAP(CMainSplitWnd, CSplitterWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CMainSplitWnd::CreateLabelArea(CWnd* pParent, CCreateContext* pContext)
{
    if (!CreateStatic(pParent, 1, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    // The inner splitter takes the id of cell 0,0, by which the outer one finds it as its pane.
    if (!m_wndLayout.Create(this, 2, 2, SIZE{10, 10}, pContext,
                            WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
                            UINT(IdFromRowCol(0, 0))))
        return FALSE;
    // Has to follow Create, since the controls are children of the inner splitter's window.
    if (!m_wndLayout.CreateBottomControls())
        return FALSE;
    SetRowInfo(0, 0x7FFF, 0);
    SetColumnInfo(0, 0x7FFF, 0);
    RecalcLayout();
    return TRUE;
}

CWnd* GetLowerPane(CSplitterWnd* splitter)
{
    // Null for a null splitter as well as for one with a single row, so callers can pass what they
    // have.
    return splitter && splitter->GetRowCount() >= 2 ? splitter->GetPane(1, 0) : nullptr;
}

BOOL CMainSplitWnd::OpenDBPane(CDBDocEx* doc)
{
    if (!GetSafeHwnd() || !doc)
        return FALSE;
    // An open pane is closed first, which also stores its height for the new one to use.
    CloseDBPane();
    CRect client;
    GetClientRect(&client);
    auto* pane = new CDBMainWnd;
    // This rectangle is provisional, at least one pixel high; ShowDBPane's layout sets the real
    // one.
    if (!pane->CreatePane(this, CRect(0, 0, client.Width(), std::max(client.Height() / 2, 1)), doc)) {
        // A pane whose window was made deletes itself as it goes.
        if (pane->GetSafeHwnd())
            pane->DestroyWindow();
        else
            delete pane;
        return FALSE;
    }
    // The id must be set before ShowDBPane, whose layout looks up the pane of row 1 by it.
    pane->SetDlgCtrlID(IdFromRowCol(1, 0));
    ShowDBPane();
    return TRUE;
}

int CMainSplitWnd::StoredDBPaneHeight()
{
    // Gives 0 when nothing is stored, which DBPaneHeightFor answers with the lower half.
    return vx::CurrentProfile().GetProfileIntW(kLayoutSettings, kDBViewHeight, 0);
}

void CMainSplitWnd::ShowDBPane()
{
    // The splitter was created with one row, so both the row list and the row limit have to grow
    // before the second row counts.
    if (m_rows.size() < 2)
        m_rows.resize(2);
    m_nMaxRows = std::max(m_nMaxRows, 2);
    // Only a newly added row starts a pending split; showing a pane that is already there keeps
    // the height the user gave it.
    if (m_nRows < 2) {
        m_nRows = 2;
        m_bSplitPending = TRUE;
    }
    RecalcLayout();
}

void CMainSplitWnd::RecalcLayout()
{
    CRect client;
    if (m_bSplitPending && m_nRows >= 2 && GetSafeHwnd()) {
        GetClientRect(&client);
        // Until the user moves the bar the split follows the window, which a label opened
        // before its window has its final size still changes.
        if (client.Height() > 2 * kMinDBPaneHeight + m_cySplitterGap) {
            const int pane = DBPaneHeightFor(client.Height(), StoredDBPaneHeight(), m_cySplitterGap);
            // The label row gets what the pane and the gap leave, at least one pixel. Both sizes
            // are set before the base class runs, which then lays out with them.
            SetRowInfo(0, std::max(client.Height() - pane - m_cySplitterGap, 1), 1);
            SetRowInfo(1, pane, 1);
        }
    }
    CSplitterWnd::RecalcLayout();
}

void CMainSplitWnd::TrackRowSize(int y, int row)
{
    // From the first drag on, RecalcLayout no longer replaces the row heights with the stored or
    // halved ones.
    m_bSplitPending = FALSE;
    CSplitterWnd::TrackRowSize(y, row);
}

int CMainSplitWnd::DBPaneHeightFor(int inside, int stored, int gap)
{
    // The stored height holds while it leaves the label at least a third of the window and
    // the pane a usable height; else the pane takes the lower half.
    const int usable = std::max(inside - gap, 0);
    // With inside 610 and gap 10, 600 are usable and the pane may have up to 400: a stored 400 is
    // kept if it also exceeds kMinDBPaneHeight, while 401 gives 300.
    if (stored > kMinDBPaneHeight && stored <= usable - usable / 3)
        return stored;
    return usable / 2;
}

void CMainSplitWnd::CloseDBPane()
{
    m_bSplitPending = FALSE;
    if (m_nRows < 2)
        return;
    // The height must be read before DeleteRow removes the row it belongs to.
    StoreDBPaneHeight();
    DeleteRow(1);
    SetRowInfo(0, 0x7FFF, 0);
    RecalcLayout();
}

void CMainSplitWnd::StoreDBPaneHeight()
{
    int cur = 0, min = 0;
    GetRowInfo(1, cur, min);
    // Without a second row of some height nothing is written, so closing a window that has no DB
    // pane leaves the stored height as it was.
    if (m_nRows >= 2 && cur > 0)
        vx::CurrentProfile().WriteProfileInt(kLayoutSettings, kDBViewHeight, cur);
}

void CMainSplitWnd::OnDestroy()
{
    // Stored before the default handling, while the row sizes can still be read.
    StoreDBPaneHeight();
    Default();
}
