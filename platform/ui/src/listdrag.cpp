// The list view's drag start: a press on an item that moves past the drag distance.
#include "vx/ui/commctl.h"
#include "vx/ui/dragimage.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

namespace {

// Watches the tree's viewport and sends the parent LVN_BEGINDRAG once per press. The tree owns the
// filter, which is deleted with it.
class ListDragStartFilter : public QObject {
public:
    ListDragStartFilter(CListCtrl* list, QTreeWidget* tree) : QObject(tree), m_list(list), m_tree(tree) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Nothing once the window object left its widget.
        if (CWnd::FromWidget(m_tree) != m_list)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Each press sets this anew, so another button or a press on empty space disarms an
            // earlier one.
            m_armed = e->button() == Qt::LeftButton && m_tree->itemAt(e->position().toPoint());
            m_start = e->position().toPoint();
            break;
        }
        case QEvent::MouseButtonRelease: m_armed = false; break;
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!m_armed || !(e->buttons() & Qt::LeftButton))
                break;
            // Adds the horizontal and vertical distance: with a start distance of 10, a move of 6
            // across and 4 down begins the drag.
            if ((e->position().toPoint() - m_start).manhattanLength() < QApplication::startDragDistance())
                break;
            // Disarmed before the notification, as mouse moves during the drag must not start a
            // second one.
            m_armed = false;
            // The dragged item is the one under the press, not the one the pointer has reached
            // since.
            QTreeWidgetItem* item = m_tree->itemAt(m_start);
            CWnd* parent = m_list->GetParent();
            if (!item || !parent)
                break;
            NMLISTVIEW nm{};
            nm.hdr.hwndFrom = m_list->GetSafeHwnd();
            nm.hdr.idFrom = UINT_PTR(m_list->GetDlgCtrlID());
            nm.hdr.code = LVN_BEGINDRAG;
            nm.iItem = m_tree->indexOfTopLevelItem(item);
            // Mouse positions are relative to the viewport; the notification gives the point
            // relative to the whole widget.
            const QPoint client = m_tree->viewport()->mapTo(m_tree, m_start);
            nm.ptAction = POINT{client.x(), client.y()};
            parent->SendMessage(WM_NOTIFY, WPARAM(m_list->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm));
            // The drag ran modally; the press it began with is over.
            return true;
        }
        default: break;
        }
        return false;
    }

private:
    CListCtrl* m_list;
    QTreeWidget* m_tree;
    QPoint m_start;
    bool m_armed = false;
};

} // namespace

void vx::InstallListDragStart(CListCtrl* list, QWidget* widget)
{
    auto* tree = qobject_cast<QTreeWidget*>(widget);
    if (!list || !tree)
        return;
    tree->viewport()->installEventFilter(new ListDragStartFilter(list, tree));
}
