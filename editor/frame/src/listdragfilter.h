// The list's surface reports no drag: a press on an item and a move past the drag distance
// start the drag, the moves go to it (with the cursor of where the pointer is) and the
// release drops. The owner's own handling of presses, hovering, leaving and releases comes
// through the hooks.
#pragma once
#include "vx/frame/listdrag.h"

#include <QtCore/QObject>
#include <QtCore/QPoint>

class QMouseEvent;
class QTreeWidget;

class CListDragFilter : public QObject {
public:
    // The filter goes with the tree, the list and the drag are the owner's.
    CListDragFilter(QTreeWidget* tree, CListCtrl& list, CListDrag& drag);

protected:
    // A label view takes a drop now.
    virtual bool ViewsTake() const { return true; }
    // The drag let go at a screen point.
    virtual void EndDrag(CPoint screen) = 0;
    // Every press, before it is looked at.
    virtual void OnPress(const QMouseEvent&) {}
    // A move with no button held while no drag is under way.
    virtual void OnHover(CPoint) {}
    // The pointer left the list while no drag is under way.
    virtual void OnLeave() {}
    // Every release, before the drop; true when the hook took it.
    virtual bool OnRelease(const QMouseEvent&) { return false; }

    bool eventFilter(QObject*, QEvent* event) override;

private:
    QTreeWidget* m_tree;
    CListCtrl& m_list;
    CListDrag& m_drag;
    QPoint m_press;
    int m_item = -1;
};
