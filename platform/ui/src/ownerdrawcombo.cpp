// Owner-drawn combo boxes: the rows of the list and the selection field of the closed box are
// painted by the owner through WM_DRAWITEM, each into a picture of the item that the widget
// then shows; row heights come from WM_MEASUREITEM.
#include "vx/ui/ctl.h"

#include "vx/gdi/dc.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QStylePainter>
#include <QtWidgets/QStyledItemDelegate>

#include <algorithm>

namespace {

// Where a variable list keeps each row's measured height.
constexpr int kHeightRole = Qt::UserRole + 1;

// The control of a widget, null once the window is gone (the widget may outlive it).
CComboBox* OwnerOf(const QWidget* widget)
{
    return dynamic_cast<CComboBox*>(CWnd::FromWidget(widget));
}

// The item painted by its owner into a picture of the item's rectangle.
QImage RenderItem(CComboBox* owner, int index, const QRect& rect, UINT state, const QColor& ground)
{
    QImage image(std::max(1, rect.width()), std::max(1, rect.height()), QImage::Format_RGB32);
    image.fill(ground);
    CDC dc;
    if (!owner || !dc.AttachImage(&image))
        return image;
    // The item keeps the control's coordinates; the picture holds just its rectangle.
    dc.SetViewportOrg(-rect.x(), -rect.y());
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    owner->SendDrawItem(&dc, index, CRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()),
                        state);
    dc.DeleteDC();
    return image;
}

class OwnerDrawCombo : public QComboBox {
public:
    explicit OwnerDrawCombo(QWidget* parent) : QComboBox(parent) {}
    // Fixed lists measure once; -1 until then.
    int m_fixedHeight = -1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        if (isEditable())
            return;
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        if (field.isEmpty())
            return;
        UINT state = VX_ODS_COMBOBOXEDIT;
        if (hasFocus() && !view()->isVisible())
            state |= VX_ODS_SELECTED | VX_ODS_FOCUS;
        if (!isEnabled())
            state |= VX_ODS_DISABLED;
        painter.drawImage(field.topLeft(),
                          RenderItem(OwnerOf(this), currentIndex(), field, state, palette().base().color()));
    }
};

class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(OwnerDrawCombo* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        UINT state = 0;
        if (option.state & QStyle::State_Selected)
            state |= VX_ODS_SELECTED;
        if (option.state & QStyle::State_HasFocus)
            state |= VX_ODS_FOCUS;
        if (!(option.state & QStyle::State_Enabled))
            state |= VX_ODS_DISABLED;
        painter->drawImage(option.rect.topLeft(),
                           RenderItem(OwnerOf(m_combo), index.row(), option.rect, state, option.palette.base().color()));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        int height = 0;
        if (CComboBox* owner = OwnerOf(m_combo); owner && (owner->GetStyle() & CBS_OWNERDRAWVARIABLE)) {
            height = index.data(kHeightRole).toInt();
        } else {
            if (m_combo->m_fixedHeight < 0 && owner)
                m_combo->m_fixedHeight = owner->SendMeasureItem(0);
            height = m_combo->m_fixedHeight;
        }
        if (height > 0)
            size.setHeight(height);
        return size;
    }

private:
    OwnerDrawCombo* m_combo;
};

} // namespace

QWidget* CComboBox::CreateOwnerDrawWidget(QWidget* parentWidget)
{
    auto* combo = new OwnerDrawCombo(parentWidget);
    combo->setItemDelegate(new OwnerDrawDelegate(combo));
    return combo;
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}

void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

void CComboBox::SendDrawItem(CDC* dc, int index, const RECT& rect, UINT state, UINT action)
{
    if (!dc)
        return;
    VXDRAWITEM item;
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = UINT(GetDlgCtrlID());
    item.itemID = UINT(index);
    item.itemAction = action;
    item.itemState = state;
    item.pWnd = this;
    item.pDC = dc;
    item.rcItem = rect;
    item.itemData = index >= 0 && index < GetCount() ? std::uintptr_t(GetItemData(index)) : 0;
    const int saved = dc->SaveDC();
    CWnd* parent = GetParent();
    // The parent draws first; one that does not answers 0 and the control draws the item.
    if (!parent || !parent->SendMessage(WM_DRAWITEM, WPARAM(item.CtlID), reinterpret_cast<LPARAM>(&item)))
        DrawItem(&item);
    dc->RestoreDC(saved);
}

int CComboBox::SendMeasureItem(int index)
{
    MEASUREITEMSTRUCT item;
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = UINT(GetDlgCtrlID());
    item.itemID = UINT(index);
    item.itemData = index >= 0 && index < GetCount() ? std::uintptr_t(GetItemData(index)) : 0;
    CWnd* parent = GetParent();
    if (!parent || !parent->SendMessage(WM_MEASUREITEM, WPARAM(item.CtlID), reinterpret_cast<LPARAM>(&item)))
        MeasureItem(&item);
    return int(std::min<UINT>(item.itemHeight, 0x7FFF));
}

void CComboBox::MeasureNewItem(int index)
{
    auto* combo = dynamic_cast<OwnerDrawCombo*>(m_pWidget);
    if (!combo || !(m_dwStyle & CBS_OWNERDRAWVARIABLE) || index < 0 || index >= combo->count())
        return;
    combo->setItemData(index, SendMeasureItem(index), kHeightRole);
}
