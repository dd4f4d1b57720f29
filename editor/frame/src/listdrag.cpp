/*
 * Drags an item of a list to another place in that list or onto a label view, with helpers for the
 * list's status texts and popup menu. The event filter notes the press, begins the drag once the
 * pointer has moved far enough, passes each further move to CListDrag and calls the EndDrag hook
 * on release. CListDrag moves the picture, tells what lies under the pointer and returns from End
 * where the item was dropped. Begin comes first: without a drag under way Move and End change
 * nothing.
 */
#include "vx/frame/listdrag.h"

#include "listdragfilter.h"

#include "vx/document/frameservices.h"
#include "vx/document/vxdlg.h"
#include "vx/frame/sidebardock.h"
#include "vx/ui/cursor.h"
#include "vx/ui/dragimage.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"

#include <QtCore/QEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

namespace {
// The cursor of an item dragged over a label view.
constexpr UINT kDropCursor = 53;
} // namespace

// Climbs from the widget under the point through its parents to the first label view. If there is
// none, the active view is tried by its rectangle alone, so it is also found when a widget that is
// not its child covers it. The result need not be the active view.
CVxView* vx::LabelViewAt(CPoint screen)
{
    for (QWidget* w = QApplication::widgetAt(QPoint(screen.x, screen.y)); w; w = w->parentWidget())
        if (auto* view = vx::DynamicDowncast<CVxView>(CWnd::FromWidget(w)))
            return view;
    CVxView* active = GetActiveVxView();
    CRect rc;
    if (active && active->GetSafeHwnd()) {
        active->GetWindowRect(&rc);
        if (rc.PtInRect(screen))
            return active;
    }
    return nullptr;
}

int vx::ListItemAtScreen(const CListCtrl& list, CPoint screen)
{
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    if (!tree)
        return -1;
    // indexAt expects coordinates of the viewport, not of the screen. Beside the items the index
    // is invalid and the result is -1.
    const QModelIndex index = tree->indexAt(tree->viewport()->mapFromGlobal(QPoint(screen.x, screen.y)));
    return index.isValid() ? index.row() : -1;
}

// Keeps what stands before the first line break: "Open a file\nOpen" gives "Open a file".
CString vx::ResourceStatusText(UINT id)
{
    CString s;
    if (!vx::LoadString(s, id))
        return CString();
    const int nl = s.Find(u'\n');
    return nl >= 0 ? s.Left(nl) : s;
}

CString vx::ListSpaceStatusText() { return ResourceStatusText(VX_IDC_SIDEBAR_LIST); }

CString vx::ListInsertStatusText(const CString& name)
{
    CString text;
    vx::LoadString(text, VX_IDS_SBLIST_INSERT_PROMPT);
    text.Replace(u"%1", name);
    return text;
}

// One resource string holds both names, split at the bar: "Text|Picture" gives "Text" for kind 0
// and "Picture" for any other kind. Without a bar, kind 0 gets the whole string and the others an
// empty one.
CString vx::ListFileKindName(int kind)
{
    CString kinds;
    vx::LoadString(kinds, VX_IDS_SBLIST_ITEM_KINDS);
    const int bar = kinds.Find(u'|');
    if (bar < 0)
        return kind == 0 ? kinds : CString();
    return kind == 0 ? kinds.Left(bar) : kinds.Mid(bar + 1);
}

void vx::LeaveListStatus(BOOL& shown)
{
    if (!shown)
        return;
    // Clearing the caller's flag makes a second call do nothing, so it cannot overwrite a status
    // text set since by someone else.
    shown = FALSE;
    vx::SetMainFrameStatusText(vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE));
}

// The commands are in the first submenu, which prepare may change before it is shown. TRUE says
// that the menu was shown, not that something was chosen.
BOOL vx::TrackPreparedMenu(UINT menuId, CPoint screen, CWnd* owner, const std::function<void(CMenu&)>& prepare)
{
    CMenu menu;
    if (!menu.LoadMenu(menuId))
        return FALSE;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return FALSE;
    prepare(*popup);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, owner);
    return TRUE;
}

// ---- the drag ----------------------------------------------------------------------------

CListDrag::~CListDrag()
{
    if (m_bDragging && m_image.GetSafeHandle())
        ImageList_EndDrag();
}

void CListDrag::Begin(CListCtrl& list, int item, CPoint press, CPoint pointer)
{
    // The drag flag stays unset here, which is how the filter learns that no drag began.
    if (item < 0 || item >= list.GetItemCount())
        return;
    m_nItem = item;
    m_bDragging = TRUE;
    m_nOver = kOverList;
    // Item -1 stands for all items: the selection is cleared and then holds the dragged item
    // alone.
    list.SetItemState(-1, 0, LVIS_SELECTED);
    list.SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
    // The item's picture follows the pointer over the whole screen, held where it was pressed.
    m_image.DeleteImageList();
    POINT corner{};
    // Without a picture the drag still goes on, since Move and EndImage test the handle before
    // they touch the picture.
    if (!m_image.Attach(vx::CreateListDragImage(list, item, &corner)))
        return;
    CPoint at(press);
    list.ScreenToClient(&at);
    // The hot spot is the pressed point measured from the picture's corner: a press at 30 with the
    // corner at 10 gives 20.
    POINT hot{at.x - corner.x, at.y - corner.y};
    // A right-to-left list lays the item out from its right edge, and so is the picture:
    // held from that edge it lies over the item where the list shows it.
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    int width = 0, height = 0;
    // With a picture 100 wide, corner 10, item width 120 and a press at 40, the press lies 10 +
    // 120 - 40 = 90 from the right edge, so the hot spot is 100 - 90 = 10.
    if ((list.GetExStyle() & WS_EX_LAYOUTRTL) && tree && ImageList_GetIconSize(m_image, &width, &height))
        hot.x = width - (corner.x + tree->visualItemRect(tree->topLevelItem(item)).width() - at.x);
    if (ImageList_BeginDrag(m_image, 0, hot.x, hot.y))
        ImageList_DragEnter(nullptr, pointer.x, pointer.y);
    else
        m_image.DeleteImageList();
}

int CListDrag::Move(const CListCtrl& list, CPoint screen, bool viewsTake)
{
    if (!m_bDragging)
        return kElsewhere;
    CRect rc;
    list.GetWindowRect(&rc);
    if (rc.PtInRect(screen))
        m_nOver = kOverList;
    else if (viewsTake && vx::LabelViewAt(screen))
        m_nOver = kOverView;
    else
        m_nOver = kElsewhere;
    if (m_image.GetSafeHandle()) {
        ImageList_DragMove(screen.x, screen.y);
        // Where nothing can be dropped the picture goes.
        ImageList_DragShowNolock(m_nOver != kElsewhere);
    }
    return m_nOver;
}

void CListDrag::EndImage()
{
    if (m_image.GetSafeHandle()) {
        ImageList_DragLeave(nullptr);
        ImageList_EndDrag();
        m_image.DeleteImageList();
    }
}

CListDrag::Drop CListDrag::End(const CListCtrl& list, CPoint screen, bool viewsTake)
{
    Drop drop;
    if (!m_bDragging)
        return drop;
    // The drag is over before the target is looked for, so every return below leaves none under
    // way.
    m_bDragging = FALSE;
    EndImage();
    CRect rc;
    list.GetWindowRect(&rc);
    if (rc.PtInRect(screen)) {
        drop.where = kOverList;
        const int target = vx::ListItemAtScreen(list, screen);
        // An item let go on itself is no move: it gives -1, as the space beside the items does.
        drop.target = target != m_nItem ? target : -1;
        return drop;
    }
    CVxView* view = viewsTake ? vx::LabelViewAt(screen) : nullptr;
    // Only the active label takes the items.
    if (!view || view != GetActiveVxView())
        return drop;
    drop.where = kOverView;
    drop.view = view;
    drop.point = screen;
    view->ScreenToClient(&drop.point);
    return drop;
}

// ---- the list's mouse --------------------------------------------------------------------

CListDragFilter::CListDragFilter(QTreeWidget* tree, CListCtrl& list, CListDrag& drag)
    : QObject(tree), m_tree(tree), m_list(list), m_drag(drag)
{
}

// Positions are used as the viewport's own, so the filter belongs on the viewport. Presses pass on
// to the tree, while moves during a drag and the release that ends it are kept from it.
bool CListDragFilter::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        OnPress(*mouse);
        if (mouse->button() == Qt::LeftButton) {
            m_press = mouse->position().toPoint();
            const QModelIndex index = m_tree->indexAt(m_press);
            m_item = index.isValid() ? index.row() : -1;
        }
        return false;
    }
    case QEvent::Leave:
        if (!m_drag.IsDragging())
            OnLeave();
        return false;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        if (!m_drag.IsDragging() && !(mouse->buttons() & Qt::LeftButton))
            OnHover(CPoint(global.x(), global.y()));
        if (!m_drag.IsDragging()) {
            // The distance is the sum of both directions: with a start distance of 10, 6 across
            // and 3 down is no drag yet, 6 and 4 is.
            if (m_item < 0 || !(mouse->buttons() & Qt::LeftButton) ||
                (mouse->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance())
                return false;
            const QPoint press = m_tree->viewport()->mapToGlobal(m_press);
            m_drag.Begin(m_list, m_item, CPoint(press.x(), press.y()), CPoint(global.x(), global.y()));
            // The item may have gone since the press: no drag, and the mouse is not held.
            if (!m_drag.IsDragging())
                return false;
            // With the mouse held, moves and the release arrive here even when the pointer is
            // outside the list.
            m_tree->viewport()->grabMouse();
        }
        switch (m_drag.Move(m_list, CPoint(global.x(), global.y()), ViewsTake())) {
        case CListDrag::kOverList: m_tree->viewport()->setCursor(Qt::ArrowCursor); break;
        case CListDrag::kOverView:
            if (const QCursor* shape = vx::CursorShape(LoadCursor(nullptr, kDropCursor)))
                m_tree->viewport()->setCursor(*shape);
            else
                m_tree->viewport()->setCursor(Qt::DragCopyCursor);
            break;
        default: m_tree->viewport()->setCursor(Qt::ForbiddenCursor); break;
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (OnRelease(*mouse))
            return true;
        m_item = -1;
        if (!m_drag.IsDragging())
            return false;
        // The mouse and the cursor are given back before EndDrag runs the owner's code, so that a
        // window opened there can use them.
        m_tree->viewport()->releaseMouse();
        m_tree->viewport()->unsetCursor();
        const QPoint global = mouse->globalPosition().toPoint();
        EndDrag(CPoint(global.x(), global.y()));
        return true;
    }
    default: return false;
    }
}
