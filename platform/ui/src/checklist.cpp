// The check-list box: the list box's items made checkable.
#include "vx/ui/checklist.h"

#include <QtWidgets/QListWidget>

IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)

QWidget* CCheckListBox::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    QWidget* w = CListBox::CreateWidget(cs, parentWidget);
    if (auto* l = qobject_cast<QListWidget*>(w)) {
        // Qt sends itemChanged for changes made by code as well as by the user, so m_bUpdating
        // holds back the ones that MakeCheckable, SetCheck and Enable cause. With the list as
        // context object, the connection ends together with the widget.
        QObject::connect(l, &QListWidget::itemChanged, l, [this](QListWidgetItem*) {
            if (!m_bUpdating)
                Notify(CLBN_CHKCHANGE);
        });
    }
    return w;
}

void CCheckListBox::MakeCheckable(int index)
{
    auto* l = qobject_cast<QListWidget*>(m_pWidget);
    if (!l || index < 0 || index >= l->count())
        return;
    m_bUpdating = true;
    QListWidgetItem* item = l->item(index);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The flag lets the user toggle the item, but Qt draws a check box only once a state is
    // stored, so an explicit unchecked state is needed too.
    item->setCheckState(Qt::Unchecked);
    m_bUpdating = false;
}

void CCheckListBox::SetCheck(int nIndex, int nCheck)
{
    auto* l = qobject_cast<QListWidget*>(m_pWidget);
    if (!l || nIndex < 0 || nIndex >= l->count())
        return;
    m_bUpdating = true;
    // Any value but BST_UNCHECKED is stored as checked: after SetCheck with BST_INDETERMINATE,
    // GetCheck gives BST_CHECKED.
    l->item(nIndex)->setCheckState(nCheck == BST_UNCHECKED ? Qt::Unchecked : Qt::Checked);
    m_bUpdating = false;
}

int CCheckListBox::GetCheck(int nIndex) const
{
    auto* l = qobject_cast<QListWidget*>(m_pWidget);
    // -1 stands for a missing list or a bad index, apart from both check states.
    if (!l || nIndex < 0 || nIndex >= l->count())
        return -1;
    return l->item(nIndex)->checkState() == Qt::Unchecked ? BST_UNCHECKED : BST_CHECKED;
}

void CCheckListBox::Enable(int nIndex, BOOL bEnabled)
{
    auto* l = qobject_cast<QListWidget*>(m_pWidget);
    if (!l || nIndex < 0 || nIndex >= l->count())
        return;
    m_bUpdating = true;
    QListWidgetItem* item = l->item(nIndex);
    item->setFlags(bEnabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    m_bUpdating = false;
}

BOOL CCheckListBox::IsEnabled(int nIndex) const
{
    auto* l = qobject_cast<QListWidget*>(m_pWidget);
    if (!l || nIndex < 0 || nIndex >= l->count())
        return FALSE;
    return (l->item(nIndex)->flags() & Qt::ItemIsEnabled) ? TRUE : FALSE;
}

LRESULT CCheckListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = CListBox::DefWindowProc(message, wParam, lParam);
    // The result is the index where the item landed, which in a sorted list the caller cannot know
    // beforehand; a negative one is an error, with no item to change.
    if ((message == LB_ADDSTRING || message == LB_INSERTSTRING) && r >= 0)
        MakeCheckable(int(r));
    return r;
}
