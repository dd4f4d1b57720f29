// The list view's label editing, key notification and check boxes.
#include "vx/ui/commctl.h"

#include <QtCore/QEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

namespace {

constexpr UINT kEditId = 1;

// The index sits in bits 12 to 15, so 0x2000 gives 2. The check boxes use 1 for unchecked, 2 for
// checked and 0 for no box.
UINT StateImage(UINT state) { return (state & LVIS_STATEIMAGEMASK) >> 12; }

} // namespace

namespace vx {

// Enter and losing the focus end the edit with its text, Escape cancels it.
class ListLabelEditFilter : public QObject {
public:
    ListLabelEditFilter(CListCtrl* list, QObject* parent) : QObject(parent), m_list(list) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // No edit is open, or EndLabelEdit is already hiding it, so the focus loss that follows is
        // ignored.
        if (m_list->m_nEditItem < 0)
            return false;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                m_list->EndLabelEdit(key == Qt::Key_Escape);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            m_list->EndLabelEdit(false);
        }
        return false;
    }

private:
    CListCtrl* m_list;
};

} // namespace vx

// Returns null when the edit was refused. The list keeps ownership of the control and uses it
// again for later edits.
CEdit* CListCtrl::EditLabel(int nItem)
{
    SendMessage(LVM_EDITLABELW, WPARAM(nItem));
    return GetEditControl();
}

CEdit* CListCtrl::GetEditControl() const
{
    return m_nEditItem >= 0 ? m_pLabelEdit.get() : nullptr;
}

LRESULT CListCtrl::LabelEditProc(UINT message, WPARAM wParam, LPARAM)
{
    auto* tree = qobject_cast<QTreeWidget*>(m_pWidget);
    switch (message) {
    case LVM_GETEDITCONTROL: return GetEditControl() ? LRESULT(GetEditControl()->GetSafeHwnd()) : 0;
    case LVM_CANCELEDITLABEL:
        if (m_nEditItem >= 0)
            EndLabelEdit(true);
        return TRUE;
    case LVM_EDITLABELW: {
        const int item = int(wParam);
        // A running edit is accepted first, even if the new request is then refused.
        if (m_nEditItem >= 0)
            EndLabelEdit(false);
        if (!tree || !(GetStyle() & LVS_EDITLABELS) || item < 0 || item >= int(m_items.size()))
            return 0;
        NMLVDISPINFOW info{};
        info.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
        info.item.iItem = item;
        // Points straight into the stored text, so it is good only while the notification runs.
        // The handler may remove items, which is why the index is tested again afterwards.
        info.item.pszText = const_cast<LPWSTR>(m_items[size_t(item)].texts[0].GetString());
        info.item.lParam = m_items[size_t(item)].data;
        info.item.state = m_items[size_t(item)].state;
        // A non-zero answer keeps the label as it is.
        if (SendNotify(info.hdr, LVN_BEGINLABELEDITW) != 0 || item >= int(m_items.size()))
            return 0;
        // Created at the first edit and only hidden between edits.
        if (!m_pLabelEdit) {
            m_pLabelEdit = std::make_unique<CEdit>();
            if (!m_pLabelEdit->CreateEx(0, u"Edit", u"", WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, CRect(0, 0, 10, 10), this,
                                        kEditId)) {
                m_pLabelEdit.reset();
                return 0;
            }
            // The filter is a child of the edit's widget and is deleted with it.
            m_pLabelEdit->GetWidget()->installEventFilter(new vx::ListLabelEditFilter(this, m_pLabelEdit->GetWidget()));
        }
        QWidget* edit = m_pLabelEdit->GetWidget();
        // Scrolling comes first, because the rectangle read next depends on the scroll position.
        tree->scrollToItem(tree->topLevelItem(item));
        const QRect cell = tree->visualItemRect(tree->topLevelItem(item));
        const QPoint at = tree->viewport()->mapTo(tree, cell.topLeft());
        const int height = std::max(cell.height(), edit->sizeHint().height());
        // A narrow cell still gets a usable edit: 25 wide becomes 40.
        edit->setGeometry(at.x(), at.y(), std::max(cell.width(), 40), height);
        m_nEditItem = item;
        m_pLabelEdit->SetWindowText(m_items[size_t(item)].texts[0]);
        m_pLabelEdit->ShowWindow(SW_SHOW);
        m_pLabelEdit->SetFocus();
        m_pLabelEdit->SetSel(0, -1);
        return LRESULT(m_pLabelEdit->GetSafeHwnd());
    }
    default: return 0;
    }
}

// Closes the edit, then asks the parent about the text through LVN_ENDLABELEDITW. The label
// changes only on a non-zero answer to an edit that was not cancelled.
void CListCtrl::EndLabelEdit(bool cancel)
{
    const int item = m_nEditItem;
    if (item < 0 || !m_pLabelEdit)
        return;
    // Cleared first: hiding the edit takes its focus, which would end the edit again.
    m_nEditItem = -1;
    CString text;
    m_pLabelEdit->GetWindowText(text);
    // Focus returns to the list only if the edit still had it; when the user clicked elsewhere, it
    // stays there.
    const bool hadFocus = m_pLabelEdit->GetWidget() && m_pLabelEdit->GetWidget()->hasFocus();
    m_pLabelEdit->ShowWindow(SW_HIDE);
    if (hadFocus && m_pWidget)
        m_pWidget->setFocus();
    if (item >= int(m_items.size()))
        return;
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = item;
    // A null text tells the parent that the edit was cancelled.
    info.item.pszText = cancel ? nullptr : const_cast<LPWSTR>(text.GetString());
    info.item.cchTextMax = text.GetLength() + 1;
    info.item.lParam = m_items[size_t(item)].data;
    // Copied because the handler may destroy the list; IsWindow is tested before any member is
    // read again.
    const HWND self = m_hWnd;
    const LRESULT accept = SendNotify(info.hdr, LVN_ENDLABELEDITW);
    if (!cancel && accept && IsWindow(self) && item < int(m_items.size()))
        SetItemText(item, 0, text);
}

BOOL CListCtrl::PreTranslateMessage(MSG* pMsg)
{
    // Keys meant for the label edit carry its own handle and send no notification. The answer is
    // not used, so the key goes on to normal handling either way.
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd) {
        NMLVKEYDOWN nm{};
        nm.wVKey = WORD(pMsg->wParam);
        SendNotify(nm.hdr, LVN_KEYDOWN);
    }
    return vx::CommonControlWnd::PreTranslateMessage(pMsg);
}

// ---- check boxes ----------------------------------------------------------------------------

BOOL CListCtrl::GetCheck(int nItem) const { return StateImage(GetItemState(nItem, LVIS_STATEIMAGEMASK)) == 2; }

BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck)
{
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}

// Copies the stored state to the widget's check box; WidgetCheckChanged goes the other way.
void CListCtrl::ShowCheck(int i)
{
    auto* tree = qobject_cast<QTreeWidget*>(m_pWidget);
    if (!tree || i < 0 || i >= tree->topLevelItemCount() || i >= int(m_items.size()))
        return;
    const bool old = m_bUpdating;
    // Makes WidgetCheckChanged ignore the changes made here. The old value is put back at the end,
    // so an outer update stays in force.
    m_bUpdating = true;
    QTreeWidgetItem* w = tree->topLevelItem(i);
    if (m_dwExStyle & LVS_EX_CHECKBOXES) {
        w->setFlags(w->flags() | Qt::ItemIsUserCheckable);
        w->setCheckState(0, StateImage(m_items[size_t(i)].state) == 2 ? Qt::Checked : Qt::Unchecked);
    } else if (w->flags() & Qt::ItemIsUserCheckable) {
        w->setFlags(w->flags() & ~Qt::ItemIsUserCheckable);
        // Clearing the flag alone would leave the box drawn; an empty value for the role removes
        // it.
        w->setData(0, Qt::CheckStateRole, QVariant());
    }
    m_bUpdating = old;
}

void CListCtrl::WidgetCheckChanged(int i)
{
    auto* tree = qobject_cast<QTreeWidget*>(m_pWidget);
    if (m_bUpdating || !tree || !(m_dwExStyle & LVS_EX_CHECKBOXES) || i < 0 || i >= int(m_items.size()))
        return;
    // Text changes come this way too: only a check the user changed counts.
    const bool checked = tree->topLevelItem(i)->checkState(0) == Qt::Checked;
    if (checked == (StateImage(m_items[size_t(i)].state) == 2))
        return;
    ChangeState(i, INDEXTOSTATEIMAGEMASK(checked ? 2 : 1), LVIS_STATEIMAGEMASK);
    // A refused change shows the old check again.
    ShowCheck(i);
}

void CListCtrl::ApplyCheckBoxes()
{
    for (int i = 0; i < int(m_items.size()); ++i) {
        Item& it = m_items[size_t(i)];
        // Only items without a state image start unchecked. Turning the style off leaves the
        // states alone, so turning it on again brings the earlier checks back.
        if ((m_dwExStyle & LVS_EX_CHECKBOXES) && StateImage(it.state) == 0)
            it.state |= INDEXTOSTATEIMAGEMASK(1);
        ShowCheck(i);
    }
}
