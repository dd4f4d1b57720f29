// The tree view's label editing, key notification, hit tests, item rectangles, drop highlight,
// and the drags and right clicks it reports to its parent.
#include "vx/ui/commctl.h"
#include "vx/ui/cursor.h"

#include <QtCore/QEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace {

constexpr UINT kEditId = 1;

QTreeWidgetItem* Q(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM H(QTreeWidgetItem* i) { return reinterpret_cast<HTREEITEM>(i); }

CString FromQ(const QString& s) { return CString(s.toStdU16String()); }

// Raises a flag for one scope and puts back the value it found, not plain false, so a nested scope
// does not lower the flag while an outer one still needs it.
struct Updating {
    explicit Updating(bool& f) : flag(f), old(f) { flag = true; }
    ~Updating() { flag = old; }
    bool& flag;
    bool old;
};

// Climbs the parent chain from item, so an item counts as below itself and a null item gives
// false.
bool IsAtOrBelow(QTreeWidgetItem* item, QTreeWidgetItem* top)
{
    for (QTreeWidgetItem* p = item; p; p = p->parent())
        if (p == top)
            return true;
    return false;
}

} // namespace

namespace vx {

// The edit: Enter and losing the focus end it with its text, Escape cancels it. The viewport:
// a left-button move past the drag distance begins a drag, a right-button press is a right
// click.
class TreeInputFilter : public QObject {
public:
    // The watched widget is the QObject parent, so a filter goes away with its widget. The tree is
    // a plain pointer and has to outlive the filter or remove it first.
    TreeInputFilter(CTreeCtrl* tree, QObject* parent, bool edit) : QObject(parent), m_tree(tree), m_edit(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return m_edit ? EditEvent(event) : ViewportEvent(static_cast<QWidget*>(watched), event);
    }

private:
    bool EditEvent(QEvent* event)
    {
        // EndLabelEdit clears m_hEditItem before it hides the edit, so the focus loss caused by
        // hiding stops here instead of ending the edit twice.
        if (!m_tree->m_hEditItem)
            return false;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                m_tree->EndLabelEdit(key == Qt::Key_Escape);
                // The key is consumed, so neither the edit nor a widget above it acts on it as
                // well. A focus loss is passed on, since the edit must still handle it.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            m_tree->EndLabelEdit(false);
        }
        return false;
    }

    bool ViewportEvent(QWidget* viewport, QEvent* event)
    {
        auto* t = qobject_cast<QTreeWidget*>(m_tree->GetWidget());
        if (!t)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            // Kept in viewport coordinates for the later moves; a press on empty space leaves
            // m_pressItem null, and no drag can start from it.
            m_pressAt = me->position().toPoint();
            m_pressItem = t->itemAt(m_pressAt);
            m_dragging = false;
            if (me->button() == Qt::RightButton) {
                // The parent asks GetCursorPos where the click was; moves over the rows reach no window.
                const QPoint g = me->globalPosition().toPoint();
                vx::NoteCursorWidget(t, POINT{g.x(), g.y()});
                NMHDR hdr{};
                m_tree->SendNotify(hdr, NM_RCLICK);
                // Consuming the press keeps it from QTreeWidget, so the right click does not
                // change the selection by itself.
                return true;
            }
        } else if (event->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(event);
            // The distance is the sum of both axes: with a drag distance of 10, a move by (4, 5)
            // is still a click and one by (6, 4) starts the drag.
            if (!(me->buttons() & Qt::LeftButton) || m_dragging || !m_pressItem ||
                (me->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
                return false;
            // The item may have been deleted since the press. The pointer is just looked up as a
            // key here, not followed.
            if (!m_tree->m_live.count(H(m_pressItem)))
                return false;
            // Set before the parent is told, so one press reports at most one drag, however far
            // the mouse goes on.
            m_dragging = true;
            NMTREEVIEWW nm{};
            nm.action = 0;
            m_tree->FillItem(H(m_pressItem), nm.itemNew, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
            // The parent gets the point where the button went down, not where the drag was
            // noticed, moved from viewport to tree widget coordinates.
            const QPoint at = viewport->mapTo(t, m_pressAt);
            nm.ptDrag = POINT{at.x(), at.y()};
            m_tree->SendNotify(nm.hdr, TVN_BEGINDRAGW);
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressItem = nullptr;
            m_dragging = false;
        }
        return false;
    }

    CTreeCtrl* m_tree;
    bool m_edit;
    QPoint m_pressAt;
    QTreeWidgetItem* m_pressItem = nullptr;
    bool m_dragging = false;
};

} // namespace vx

void CTreeCtrl::InstallInput(QTreeWidget* t)
{
    m_pLabelEdit.reset();
    m_hEditItem = nullptr;
    m_hDropHilite = nullptr;
    t->viewport()->installEventFilter(new vx::TreeInputFilter(this, t->viewport(), false));
}

// The filters call into this object through a plain pointer, so they have to go before it does,
// while the widget is still there to be searched.
CTreeCtrl::~CTreeCtrl()
{
    if (m_hWnd)
        if (auto* t = qobject_cast<QTreeWidget*>(m_pWidget))
            RemoveInput(t);
}

void CTreeCtrl::RemoveInput(QTreeWidget* t)
{
    auto drop = [](QObject* owner) {
        if (!owner)
            return;
        for (QObject* child : owner->children())
            if (auto* filter = dynamic_cast<vx::TreeInputFilter*>(child)) {
                owner->removeEventFilter(filter);
                delete filter;
            }
    };
    drop(t->viewport());
    if (m_pLabelEdit)
        drop(m_pLabelEdit->GetWidget());
    m_hEditItem = nullptr;
    m_hDropHilite = nullptr;
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem)
{
    SendMessage(TVM_EDITLABELW, 0, LPARAM(hItem));
    return GetEditControl();
}

// The edit is kept hidden between edits, so its existence says nothing; m_hEditItem tells whether
// one is running.
CEdit* CTreeCtrl::GetEditControl() const { return m_hEditItem ? m_pLabelEdit.get() : nullptr; }

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    TVHITTESTINFO info{};
    info.pt = pt;
    HTREEITEM h = HitTest(&info);
    if (pFlags)
        *pFlags = info.flags;
    return h;
}

// On FALSE the rectangle must not be read: it may still hold the bytes of the handle written
// below.
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const
{
    if (!lpRect)
        return FALSE;
    // The classic message carries the item in the rectangle it fills.
    *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
    return Send(TVM_GETITEMRECT, WPARAM(bTextOnly), LPARAM(lpRect)) != 0;
}

BOOL CTreeCtrl::PreTranslateMessage(MSG* pMsg)
{
    // Keys typed into the label edit are not reported. The notification's answer is not used, and
    // the key goes on to the base class either way.
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd && !m_hEditItem) {
        NMTVKEYDOWN nm{};
        nm.wVKey = WORD(pMsg->wParam);
        SendNotify(nm.hdr, TVN_KEYDOWN);
    }
    return vx::CommonControlWnd::PreTranslateMessage(pMsg);
}

void CTreeCtrl::ShowDropHilite(HTREEITEM h, bool on)
{
    auto* t = qobject_cast<QTreeWidget*>(m_pWidget);
    QTreeWidgetItem* i = t ? Live(t, h) : nullptr;
    if (!i)
        return;
    // Setting a brush makes QTreeWidget emit itemChanged, so the updating flag covers both calls.
    // An empty brush returns the item to its normal colours.
    Updating u(m_bUpdating);
    const QPalette pal = t->palette();
    i->setBackground(0, on ? pal.brush(QPalette::Highlight) : QBrush());
    i->setForeground(0, on ? pal.brush(QPalette::HighlightedText) : QBrush());
}

// Reads the text, hides the edit, then asks the parent, and stores the text only if the answer is
// non-zero. Called with no edit running, it does nothing.
void CTreeCtrl::EndLabelEdit(bool cancel)
{
    const HTREEITEM item = m_hEditItem;
    if (!item || !m_pLabelEdit)
        return;
    // Cleared first: hiding the edit takes its focus, which would end the edit again.
    m_hEditItem = nullptr;
    CString text;
    m_pLabelEdit->GetWindowText(text);
    // Has to be asked before hiding, which takes the focus away. If the user has already moved to
    // another control, the focus is left there.
    const bool hadFocus = m_pLabelEdit->GetWidget() && m_pLabelEdit->GetWidget()->hasFocus();
    m_pLabelEdit->ShowWindow(SW_HIDE);
    if (hadFocus && m_pWidget)
        m_pWidget->setFocus();
    auto* t = qobject_cast<QTreeWidget*>(m_pWidget);
    if (!t || !Live(t, item))
        return;
    NMTVDISPINFOW info{};
    FillItem(item, info.item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    info.item.mask |= TVIF_TEXT;
    // A null text tells the parent that the edit was cancelled. Otherwise the buffer is the local
    // string, valid just during the notification; for "abc" cchTextMax is 4, counting the
    // terminator.
    info.item.pszText = cancel ? nullptr : const_cast<LPWSTR>(text.GetString());
    info.item.cchTextMax = text.GetLength() + 1;
    // The parent may destroy the window or delete the item while it answers, so the handle is
    // copied first and both are checked again before the text is stored.
    const HWND self = m_hWnd;
    const LRESULT accept = SendNotify(info.hdr, TVN_ENDLABELEDITW);
    if (!cancel && accept && IsWindow(self) && Live(t, item))
        SetItemText(item, text);
}

// True means the message is answered and *result holds the reply; false lets it go on to further
// handling, even where some state was updated here.
bool CTreeCtrl::EditProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* t = qobject_cast<QTreeWidget*>(m_pWidget);
    switch (message) {
    case TVM_GETEDITCONTROL:
        *result = GetEditControl() ? LRESULT(GetEditControl()->GetSafeHwnd()) : 0;
        return true;
    case TVM_ENDEDITLABELNOW:
        *result = m_hEditItem ? TRUE : FALSE;
        EndLabelEdit(wParam != 0);
        return true;
    case TVM_EDITLABELW: {
        *result = 0;
        const auto h = reinterpret_cast<HTREEITEM>(lParam);
        // Ending the running edit notifies the parent, which may delete items, so the new item is
        // looked up after this and not before.
        if (m_hEditItem)
            EndLabelEdit(false);
        QTreeWidgetItem* i = Live(t, h);
        if (!i || !(GetStyle() & TVS_EDITLABELS))
            return true;
        NMTVDISPINFOW info{};
        FillItem(h, info.item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
        // Must outlive the notification, which points into it, and it fills the edit further down.
        const CString old = FromQ(i->text(0));
        info.item.mask |= TVIF_TEXT;
        info.item.pszText = const_cast<LPWSTR>(old.GetString());
        // A non-zero answer keeps the label as it is.
        if (SendNotify(info.hdr, TVN_BEGINLABELEDITW) != 0 || !Live(t, h))
            return true;
        if (!m_pLabelEdit) {
            m_pLabelEdit = std::make_unique<CEdit>();
            if (!m_pLabelEdit->CreateEx(0, u"Edit", u"", WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, CRect(0, 0, 10, 10), this,
                                        kEditId)) {
                // Dropping the half-made edit lets the next request try again; this one answers 0.
                m_pLabelEdit.reset();
                return true;
            }
            m_pLabelEdit->GetWidget()->installEventFilter(new vx::TreeInputFilter(this, m_pLabelEdit->GetWidget(), true));
        }
        QWidget* edit = m_pLabelEdit->GetWidget();
        // Scrolling comes first because the item's rectangle depends on the scroll position.
        t->scrollToItem(i);
        const QRect cell = t->visualItemRect(i);
        // The edit is a child of the tree, not of its viewport, so the cell's corner is converted.
        const QPoint at = t->viewport()->mapTo(t, cell.topLeft());
        const int height = std::max(cell.height(), edit->sizeHint().height());
        // A short label still gets room to type: a cell 25 wide gives an edit 40 wide.
        edit->setGeometry(at.x(), at.y(), std::max(cell.width(), 40), height);
        // From here on the filter reacts to the edit's keys and focus, so this is set just before
        // the edit is shown.
        m_hEditItem = h;
        m_pLabelEdit->SetWindowText(old);
        m_pLabelEdit->ShowWindow(SW_SHOW);
        m_pLabelEdit->SetFocus();
        m_pLabelEdit->SetSel(0, -1);
        *result = LRESULT(m_pLabelEdit->GetSafeHwnd());
        return true;
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        *result = 0;
        if (!info)
            return true;
        info->hItem = nullptr;
        info->flags = TVHT_NOWHERE;
        const QPoint at = t->viewport()->mapFrom(t, QPoint(info->pt.x, info->pt.y));
        if (QTreeWidgetItem* i = t->itemAt(at)) {
            info->hItem = H(i);
            const QRect cell = t->visualItemRect(i);
            // With a cell starting at x = 40, a hit at 12 is on the indent and one at 55 on the
            // label.
            info->flags = at.x() < cell.left() ? TVHT_ONITEMINDENT : TVHT_ONITEMLABEL;
        }
        *result = reinterpret_cast<LRESULT>(info->hItem);
        return true;
    }
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        *result = FALSE;
        if (!r)
            return true;
        // The handle is read out of the rectangle before the result overwrites it.
        QTreeWidgetItem* i = Live(t, *reinterpret_cast<HTREEITEM*>(r));
        if (!i)
            return true;
        QRect cell = t->visualItemRect(i);
        // An item with no visible row, such as one under a collapsed parent, has an empty
        // rectangle and answers FALSE.
        if (cell.isEmpty())
            return true;
        if (!wParam)
            cell = QRect(0, cell.top(), t->viewport()->width(), cell.height());
        // Right and bottom lie one past the last pixel: a 100 by 18 cell at (21, 41) gives 21, 41,
        // 121, 59.
        const QPoint at = t->viewport()->mapTo(t, cell.topLeft());
        *r = RECT{at.x(), at.y(), at.x() + cell.width(), at.y() + cell.height()};
        *result = TRUE;
        return true;
    }
    case TVM_GETNEXTITEM:
        if (wParam != TVGN_DROPHILITE)
            return false;
        *result = reinterpret_cast<LRESULT>(Live(t, m_hDropHilite) ? m_hDropHilite : nullptr);
        return true;
    case TVM_SELECTITEM: {
        if (wParam != TVGN_DROPHILITE)
            return false;
        const auto h = reinterpret_cast<HTREEITEM>(lParam);
        // Null is allowed and removes the highlight; an unknown item fails and leaves the current
        // one in place.
        if (h && !Live(t, h)) {
            *result = FALSE;
            return true;
        }
        if (h != m_hDropHilite) {
            ShowDropHilite(m_hDropHilite, false);
            m_hDropHilite = h;
            ShowDropHilite(h, true);
        }
        *result = TRUE;
        return true;
    }
    // Returns false so that the deletion itself still takes place; this runs first, while the
    // parent chain can still be walked. Deleting an item takes its children too, so an edit on a
    // child ends when its parent is deleted.
    case TVM_DELETEITEM: {
        // An edit of an item going away ends unreported; a highlight going away is forgotten.
        const auto h = reinterpret_cast<HTREEITEM>(lParam);
        const bool all = !h || h == TVI_ROOT;
        QTreeWidgetItem* gone = all ? nullptr : Live(t, h);
        if (m_hEditItem && (all || (gone && Live(t, m_hEditItem) && IsAtOrBelow(Q(m_hEditItem), gone)))) {
            // Cleared before hiding, so the focus loss finds no edit and sends no notification
            // about the item.
            m_hEditItem = nullptr;
            if (m_pLabelEdit)
                m_pLabelEdit->ShowWindow(SW_HIDE);
        }
        if (m_hDropHilite && (all || (gone && Live(t, m_hDropHilite) && IsAtOrBelow(Q(m_hDropHilite), gone))))
            m_hDropHilite = nullptr;
        return false;
    }
    default:
        return false;
    }
}
