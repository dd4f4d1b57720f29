/*
 * Lays out a row of collapsible panes in a dockable bar and keeps their state in the profile. Each
 * pane has a shown flag, an expanded flag and a place in m_order, most recently used first.
 * InitPages loads the settings and builds the page objects; commands and clicks then change the
 * flags or the order and end in LayoutPanes, which creates missing page windows, may collapse
 * panes for want of room and places the rest. PaneRow turns a pane into a table row each time,
 * because the print and paper rows depend on the active media.
 */
#include "vx/frame/propdock.h"

#include "vx/base/profile.h"
#include "vx/document/vxhelpers.h"
#include "vx/document/propsheetobj.h"
#include "vx/frame/iconbtn.h"
#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/ui/imagelist.h"

#include "vx/gdi/gdiobj.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"

#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

constexpr const char16_t* kSection = u"PropertyDock";
// Page rows of the panes; panes 0 and 1 are resolved by media.
constexpr int kPaneRows[VX_PANE_COUNT] = {VX_ROW_PRINT,     VX_ROW_PAPER_TAPE, VX_ROW_TEXT,      VX_ROW_LAYOUT,
                                          VX_ROW_PROP_IMAGE, VX_ROW_PROP_DRAW, VX_ROW_PROP_TABLE, VX_ROW_COLOR};

int ButtonWidth(CPropBarBtn* button)
{
    CRect rc;
    button->GetWindowRect(&rc);
    return rc.Width();
}

// Draws the dock's background under its panes whenever the bar's surface paints.
class BackgroundPainter : public QObject {
public:
    explicit BackgroundPainter(QWidget* surface) : QObject(surface) {}

protected:
    // Runs before the widget's own painting; returning false lets that go on over the background.
    // The temporary painter is gone by then.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                const QImage image = CPropertyDock::RenderBackground(w->width(), w->height(), w->isRightToLeft());
                if (!image.isNull())
                    QPainter(w).drawImage(0, 0, image);
            }
        return false;
    }
};

} // namespace

IMPLEMENT_DYNAMIC(CPropertyDock, CPropertyBar)

BEGIN_MESSAGE_MAP(CPropertyDock, CPropertyBar)
    ON_WM_CONTEXTMENU()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_COMMAND(VX_ID_PROPDOCK_TOGGLEDOCK, OnToggleDocking)
    ON_COMMAND(VX_ID_PROPDOCK_HIDE, OnHideDock)
END_MESSAGE_MAP()

CPropertyDock::CPropertyDock() = default;

CPropertyDock::~CPropertyDock() = default;

BOOL CPropertyDock::Create(CWnd* parent)
{
    if (!CDialogBar::Create(parent, VX_IDD_PROPDOCK, CBRS_ALIGN_TOP, VX_ID_PROPDOCK))
        return FALSE;
    if (QWidget* surface = GetClientWidget()) {
        // The surface owns the filter (its Qt child).
        surface->installEventFilter(new BackgroundPainter(surface));
        surface->update();
    }
    return TRUE;
}

QImage CPropertyDock::RenderBackground(int width, int height, bool rightToLeft)
{
    CBitmap bitmap;
    if (width <= 0 || height <= 0 || !vx::LoadBitmapResource(bitmap, VX_IDB_PROPDOCK_BACKGROUND))
        return QImage();
    const QImage picture = bitmap.ToImage().convertToFormat(QImage::Format_RGB32);
    const int bw = picture.width();
    const int bh = picture.height();
    // Row 1 of the picture is read below, so it needs at least two rows.
    if (bw < 1 || bh < 2)
        return QImage();
    QImage out(width, height, QImage::Format_RGB32);
    // The picture's first column at the bottom, its pixel (0, 1) above, across the whole bar.
    for (int y = 0; y < height; ++y) {
        // The picture sits at the bottom: with height 60 and bh 40, y = 20 is its row 0 and the
        // lines above take pixel (0, 1). A bar only 30 high starts at picture row 10.
        const int row = y - (height - bh);
        const QRgb c = row >= 0 ? picture.pixel(0, row) : picture.pixel(0, 1);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        std::fill(line, line + width, c);
    }
    // Negative when the bar is narrower than the picture; the painter clips, and the loop that
    // sets pixels checks the bounds itself.
    const int left = width - bw - 2;
    {
        QPainter p(&out);
        p.drawImage(left, height - bh, picture);
    }
    // Row 1 continued up to the top above the picture.
    for (int y = 0; y <= height - bh && y < height; ++y)
        for (int i = 0; i < bw; ++i)
            if (left + i >= 0 && left + i < width)
                out.setPixel(left + i, y, picture.pixel(i, 1));
    if (height > 1)
        for (int x = 0; x < width; ++x)
            out.setPixel(x, 1, picture.pixel(0, 0));
    return rightToLeft ? out.mirrored(true, false) : out;
}

int CPropertyDock::PaneRow(int pane)
{
    if (pane < 0 || pane >= VX_PANE_COUNT)
        return -1;
    // Asked anew on each call, since the row can change with the active sheet. The -1 for an
    // unknown pane makes GetPage return null.
    return ResolvePageIndex(kPaneRows[pane]);
}

// The reverse of PaneRow; both variants of a row lead to the same pane, and rows the dock has no
// pane for give -1.
int CPropertyDock::RowPane(int row)
{
    switch (row) {
    case VX_ROW_PRINT:
    case VX_ROW_PRINT_KIND10: return VX_PANE_PRINT;
    case VX_ROW_PAPER_TAPE:
    case VX_ROW_PAPER_OTHER: return VX_PANE_PAPER;
    case VX_ROW_TEXT: return VX_PANE_TEXT;
    case VX_ROW_LAYOUT: return VX_PANE_LAYOUT;
    case VX_ROW_PROP_IMAGE: return VX_PANE_PICTURE;
    case VX_ROW_PROP_DRAW: return VX_PANE_DRAWING;
    case VX_ROW_PROP_TABLE: return VX_PANE_TABLE;
    case VX_ROW_COLOR: return VX_PANE_COLOR;
    default: return -1;
    }
}

BOOL CPropertyDock::InitPages()
{
    LoadSettings();
    m_pImageList = std::make_unique<CImageList>();
    if (!LoadImageListFromBitmap(*m_pImageList, VX_IDB_PROPDOCK_BUTTONS, (GetExStyle() & WS_EX_LAYOUTRTL) != 0, 8))
        m_pImageList.reset();
    if (!m_pTable) {
        // The dock table starts with null classes and CreatePages skips such rows, so registration
        // has to come first.
        vx::EnsurePropertyPagesRegistered();
        m_pTable = vx::DockPageTable();
    }
    if (!CreatePages(m_pTable, VX_PROPBAR_ROWS))
        return FALSE;
    // Set only once the page objects exist; OnDestroy saves nothing before that, so a failed start
    // leaves the stored settings alone.
    m_bInitialised = TRUE;
    if (CFrameWnd* frame = GetDockingFrame())
        frame->RecalcLayout();
    return TRUE;
}

void CPropertyDock::LoadSettings()
{
    const auto& p = vx::CurrentProfile();
    // One bit for each pane: the default 15 turns on panes 0 to 3, and a stored 5 would mean panes
    // 0 and 2.
    const UINT shown = p.GetProfileIntW(kSection, u"ShowProperty", 15);
    const UINT open = p.GetProfileIntW(kSection, u"OpenProperty", 15);
    for (int n = 0; n < VX_PANE_COUNT; ++n) {
        m_shown[std::size_t(n)] = BYTE((shown >> n) & 1);
        m_expanded[std::size_t(n)] = BYTE((open >> n) & 1);
    }
    // The lowest-numbered expanded pane ends current and first.
    for (int pane = VX_PANE_COUNT - 1; pane >= 0; --pane)
        if (m_expanded[std::size_t(pane)]) {
            // With panes 0 to 3 open the touches run 3, 2, 1, 0, which leaves the order starting
            // 0, 1, 2, 3.
            m_nCurrentPaneRow = PaneRow(pane);
            TouchPane(pane);
        }
    m_bAutoArrange = p.GetProfileIntW(kSection, u"AutoArrange", m_bAutoArrange ? 1 : 0) != 0;
    m_bTextExtended = p.GetProfileIntW(kSection, u"TextPropExtend", 0) != 0;
}

void CPropertyDock::SaveSettings()
{
    int shown = 0, open = 0;
    for (int n = 0; n < VX_PANE_COUNT; ++n) {
        shown |= m_shown[std::size_t(n)] ? 1 << n : 0;
        open |= m_expanded[std::size_t(n)] ? 1 << n : 0;
    }
    const auto& p = vx::CurrentProfile();
    p.WriteProfileInt(kSection, u"ShowProperty", shown);
    p.WriteProfileInt(kSection, u"OpenProperty", open);
    p.WriteProfileInt(kSection, u"AutoArrange", m_bAutoArrange ? 1 : 0);
    p.WriteProfileInt(kSection, u"TextPropExtend", m_bTextExtended ? 1 : 0);
}

void CPropertyDock::TouchPane(int pane)
{
    auto at = std::find(m_order.begin(), m_order.end(), pane);
    if (at == m_order.end())
        return;
    // Moves the pane to the front and keeps the others in order: touching 2 in 0, 1, 2, 3 gives 2,
    // 0, 1, 3.
    std::rotate(m_order.begin(), at, at + 1);
}

BOOL CPropertyDock::IsPaneShown(UINT commandId) const
{
    if (commandId < VX_ID_PANE_FIRST || commandId > VX_ID_PANE_LAST)
        return FALSE;
    return m_shown[commandId - VX_ID_PANE_FIRST] != 0;
}

// Toggles the pane with this command id. FALSE comes back only when the pane is the last one
// shown; ids outside the range do nothing and give TRUE.
BOOL CPropertyDock::HandleBarCommand(UINT commandId)
{
    if (commandId < VX_ID_PANE_FIRST || commandId > VX_ID_PANE_LAST)
        return TRUE;
    const int pane = int(commandId - VX_ID_PANE_FIRST);
    if (m_shown[std::size_t(pane)]) {
        const int count = int(std::count_if(m_shown.begin(), m_shown.end(), [](BYTE b) { return b != 0; }));
        // The last shown pane stays.
        if (count < 2)
            return FALSE;
        m_shown[std::size_t(pane)] = 0;
    } else {
        m_shown[std::size_t(pane)] = 1;
        // Made current and most recent before the layout, so that automatic arranging turns to
        // other panes first.
        m_nCurrentPaneRow = PaneRow(pane);
        TouchPane(pane);
    }
    ShowShownPanes();
    return TRUE;
}

// Each ShowPage call lays out the whole dock, and the highest-numbered shown pane that has a page
// ends as m_pCurrentPage. The row the layout spares, m_nCurrentPaneRow, is separate and not
// changed here.
void CPropertyDock::ShowShownPanes()
{
    for (int pane = 0; pane < VX_PANE_COUNT; ++pane)
        if (m_shown[std::size_t(pane)])
            ShowPage(PaneRow(pane));
}

void CPropertyDock::ShowPage(int row)
{
    if (CNaviDlg* page = GetPage(row))
        m_pCurrentPage = page;
    LayoutPanes();
}

void CPropertyDock::ActivatePane(int pane)
{
    const int row = PaneRow(pane);
    if (row < 0)
        return;
    // LayoutPanes reads both the current row and the order, so they are set before ShowPage.
    m_nCurrentPaneRow = row;
    TouchPane(pane);
    ShowPage(row);
}

void CPropertyDock::ShowDefaultPage()
{
    HideUnusedVariants();
    for (int pane = VX_PANE_COUNT - 1; pane >= 0; --pane)
        if (m_expanded[std::size_t(pane)]) {
            // Worked out again because the active sheet may now pick another print or paper row
            // than at load time.
            m_nCurrentPaneRow = PaneRow(pane);
            TouchPane(pane);
        }
    ShowShownPanes();
}

void CPropertyDock::ShowTextPane()
{
    m_nCurrentPaneRow = VX_ROW_TEXT;
    TouchPane(VX_PANE_TEXT);
    LayoutPanes();
}

void CPropertyDock::HideUnusedVariants()
{
    // Only the variant that doesn't match the media is hidden; one whose window was never created
    // is skipped.
    for (int pane : {VX_PANE_PRINT, VX_PANE_PAPER})
        if (CNaviDlg* other = GetPageWnd(ResolveOtherPageIndex(kPaneRows[pane])))
            other->ShowWindow(SW_HIDE);
}

int CPropertyDock::AvailableWidth()
{
    if (m_nAvailableWidth > 0)
        return m_nAvailableWidth;
    CRect rc;
    if (CFrameWnd* frame = GetDockingFrame())
        frame->GetClientRect(&rc);
    else
        GetClientRect(&rc);
    return rc.Width();
}

void CPropertyDock::LayoutPanes()
{
    const int available = AvailableWidth();
    // Each pass collapses at most one pane; every pass has one checked button fewer.
    for (int pass = 0; pass <= VX_PANE_COUNT; ++pass) {
        int sum = 0;
        int expandedCount = 0;
        int last = VX_PANE_COUNT;
        for (int pane = 0; pane < VX_PANE_COUNT; ++pane) {
            const int row = PaneRow(pane);
            CNaviDlg* page = GetPage(row);
            if (!page) {
                // The first pane without a page object ends the scan, and last keeps the
                // collapsing and placing below within the panes before it.
                last = pane;
                break;
            }
            int width = 0;
            if (m_shown[std::size_t(pane)]) {
                // Page windows are made on first show. The position is temporary, and the button
                // gets the saved expanded state just this once; later its own check mark decides.
                if (!page->GetSafeHwnd() && page->CreatePage(this, 0, 500, m_pTable[row].templateId))
                    if (CPropBarBtn* button = page->GetCollapseButton())
                        button->SendMessage(BM_SETCHECK, m_expanded[std::size_t(pane)] ? BST_CHECKED : BST_UNCHECKED, 0);
                if (CPropBarBtn* button = page->GetSafeHwnd() ? page->GetCollapseButton() : nullptr) {
                    if (button->SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED) {
                        // Copied back from the button, so that a click also reaches SaveSettings.
                        m_expanded[std::size_t(pane)] = 1;
                        width = page->GetFullWidth();
                        ++expandedCount;
                    } else {
                        m_expanded[std::size_t(pane)] = 0;
                        // The same 2 extra pixels are added when the collapsed page is sized
                        // below, which keeps the sum true to what gets placed.
                        width = ButtonWidth(button) + 2;
                    }
                }
            } else if (page->GetSafeHwnd()) {
                page->ShowWindow(SW_HIDE);
            }
            m_widths[std::size_t(pane)] = width;
            sum += width;
        }
        bool collapsed = false;
        if (m_bAutoArrange) {
            // Least recently used first; the pane at each position must itself be shown.
            for (int pos = VX_PANE_COUNT - 1; pos >= 0 && !collapsed; --pos) {
                const int pane = m_order[std::size_t(pos)];
                if (pane >= last || !m_shown[std::size_t(pane)])
                    continue;
                const int row = PaneRow(pane);
                CNaviDlg* page = GetPageWnd(row);
                CPropBarBtn* button = page ? page->GetCollapseButton() : nullptr;
                if (!button || button->SendMessage(BM_GETCHECK, 0, 0) != BST_CHECKED)
                    continue;
                // The current pane is spared while another is expanded, and can collapse only when
                // it is the sole one left. With 1000 available the limit is 993: panes of 400, 350
                // and 260 sum to 1010, the least recent one shrinks from 260 to, say, 30, and the
                // next pass at 780 collapses nothing.
                if ((row != m_nCurrentPaneRow || expandedCount < 2) && sum >= available - 7) {
                    button->SendMessage(BM_SETCHECK, BST_UNCHECKED, 0);
                    m_expanded[std::size_t(pane)] = 0;
                    collapsed = true;
                }
            }
        }
        // Placing.
        int x = 2;
        const int y = 1;
        for (int pane = 0; pane < last; ++pane) {
            CNaviDlg* page = GetPageWnd(PaneRow(pane));
            if (!page || !m_shown[std::size_t(pane)])
                continue;
            CPropBarBtn* button = page->GetCollapseButton();
            if (!button || button->SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED) {
                // The page has a fixed size, so it is resized through its widget first and then
                // only moved.
                vx::SizePageWindow(page, page->GetFullWidth(), page->GetFullHeight());
                page->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
                page->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
            } else {
                CRect rc;
                button->GetWindowRect(&rc);
                vx::SizePageWindow(page, rc.Width() + 2, rc.Height());
                page->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
            }
            // Measured after sizing, so that the next pane starts exactly where this one ends.
            CRect placed;
            page->GetWindowRect(&placed);
            x += placed.Width();
        }
        HideUnusedVariants();
        // A collapse makes the widths of this pass stale, so measuring and placing start over.
        if (!collapsed)
            break;
    }
    if (CFrameWnd* frame = GetDockingFrame())
        frame->RecalcLayout();
    CVxView* view = GetActiveVxView();
    if (view && view->GetSafeHwnd() && IsWindowVisible())
        view->SetFocus();
}

LRESULT CPropertyDock::OnColorMsg(WPARAM wParam, LPARAM lParam)
{
    return ForwardToPage(VX_ROW_COLOR, PBM_COLOR, wParam, lParam);
}

LRESULT CPropertyDock::OnSelChangeMsg(WPARAM, LPARAM)
{
    if (!vx::GetActiveVxDoc())
        return 1;
    // The change goes out as a refresh, to collapsed and hidden panes too as long as their window
    // exists.
    for (int pane = VX_PANE_COUNT - 1; pane >= 0; --pane)
        ForwardToPage(PaneRow(pane), PBM_REFRESH, 0, 0);
    return 1;
}

void CPropertyDock::OnContextMenu(CWnd*, CPoint point)
{
    CMenu menu;
    if (!menu.LoadMenu(VX_IDM_PROPDOCK))
        return;
    CMenu* popup = menu.GetSubMenu(1);
    if (!popup)
        return;
    const bool view = GetActiveVxView() != nullptr;
    // Counts through the ids, so the pane ids and the automatic arrange id have to stay in one
    // run.
    for (UINT id = VX_ID_PANE_FIRST; id <= VX_ID_PANE_AUTOARRANGE; ++id) {
        const BOOL checked = id == VX_ID_PANE_AUTOARRANGE ? m_bAutoArrange : IsPaneShown(id);
        popup->CheckMenuItem(id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
        popup->EnableMenuItem(id, MF_BYCOMMAND | (view ? MF_ENABLED : MF_GRAYED));
    }
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, AfxGetMainWnd());
}

void CPropertyDock::OnToggleDocking()
{
    CFrameWnd* frame = GetDockingFrame();
    if (!frame)
        return;
    if (IsFloating())
        frame->DockControlBar(this, AFX_IDW_DOCKBAR_TOP);
    else {
        CRect rc;
        GetWindowRect(&rc);
        frame->FloatControlBar(this, rc.TopLeft());
    }
}

void CPropertyDock::OnHideDock()
{
    if (CFrameWnd* frame = GetDockingFrame())
        frame->ShowControlBar(this, FALSE, FALSE);
}

void CPropertyDock::OnSize(UINT, int, int)
{
    Default();
    // The background hangs on the bottom and one side edge, so a new size shifts the picture, and
    // repainting just the uncovered strip would not do.
    Invalidate();
}

void CPropertyDock::OnDestroy()
{
    // The settings are kept once the panes existed.
    if (m_bInitialised)
        SaveSettings();
    m_bInitialised = FALSE;
    Default();
}
