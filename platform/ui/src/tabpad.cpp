// The tab strip measures its tabs through a proxy style laid over whatever style the bar
// carries, so that a control that brings its own measure (or its own painting) keeps it until
// a padding or a size is set.
#include "tabpad_internal.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTabBar>

#include <algorithm>

namespace {

// The frame between the strip's edges (and its tab row) and the display rectangle.
constexpr int kBorder = 2;

class TabPadStyle : public QProxyStyle {
public:
    // base: the bar's own style, taken over; nullptr follows the application's style.
    explicit TabPadStyle(QStyle* base) : QProxyStyle(base) {}

    bool m_padded = false;
    QSize m_padding;
    QSize m_item;
    bool m_fixedWidth = false;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (type != CT_TabBarTab || !tab || !widget)
            return result;
        const QFontMetrics fm = widget->fontMetrics();
        if (m_padded) {
            int width = fm.size(Qt::TextShowMnemonic, tab->text).width() + 2 * m_padding.width();
            if (!tab->icon.isNull())
                width += tab->iconSize.width() + m_padding.width();
            result.setWidth(width);
            result.setHeight(std::max(fm.height(), tab->icon.isNull() ? 0 : tab->iconSize.height()) +
                             2 * m_padding.height());
        }
        if (m_fixedWidth && m_item.width() > 0)
            result.setWidth(m_item.width());
        if (m_item.height() > 0)
            result.setHeight(m_item.height());
        return result;
    }
};

TabPadStyle* Find(const QTabBar* bar)
{
    return bar && bar->testAttribute(Qt::WA_SetStyle) ? dynamic_cast<TabPadStyle*>(bar->style()) : nullptr;
}

TabPadStyle* Ensure(QTabBar* bar)
{
    if (TabPadStyle* style = Find(bar))
        return style;
    // A style the bar was given is taken over; the application's is only followed.
    QStyle* own = bar->testAttribute(Qt::WA_SetStyle) ? bar->style() : nullptr;
    auto* style = new TabPadStyle(own);
    style->setParent(bar);
    bar->setStyle(style);
    return style;
}

// The bar measures its tabs again.
void Relayout(QTabBar* bar)
{
    QEvent change(QEvent::StyleChange);
    QApplication::sendEvent(bar, &change);
    bar->updateGeometry();
    bar->update();
}

int RowHeight(const QTabBar* bar)
{
    int height = 0;
    for (int i = 0; i < bar->count(); ++i)
        height = std::max(height, bar->tabRect(i).height());
    if (height > 0)
        return height;
    // No tabs yet: the row they will take.
    const TabPadStyle* style = Find(bar);
    if (style && style->m_item.height() > 0)
        return style->m_item.height();
    const int padding = style && style->m_padded ? style->m_padding.height() : 3;
    return bar->fontMetrics().height() + 2 * padding;
}

QSize CurrentItemSize(const QTabBar* bar)
{
    const TabPadStyle* style = Find(bar);
    QSize size = style ? style->m_item : QSize();
    if (bar->count() > 0) {
        const QRect first = bar->tabRect(0);
        if (size.width() <= 0)
            size.setWidth(first.width());
        if (size.height() <= 0)
            size.setHeight(first.height());
    }
    return size.expandedTo(QSize(0, 0));
}

} // namespace

namespace vx::tabpad {

void SetPadding(QTabBar* bar, int cx, int cy)
{
    if (!bar)
        return;
    TabPadStyle* style = Ensure(bar);
    style->m_padded = true;
    style->m_padding = QSize(std::max(0, cx), std::max(0, cy));
    Relayout(bar);
}

LRESULT SetItemSize(QTabBar* bar, int cx, int cy, bool fixedWidth)
{
    if (!bar)
        return 0;
    const QSize old = CurrentItemSize(bar);
    TabPadStyle* style = Ensure(bar);
    style->m_item = QSize(std::max(0, cx), std::max(0, cy));
    style->m_fixedWidth = fixedWidth;
    Relayout(bar);
    return LRESULT(DWORD(MAKELONG(WORD(std::min(old.width(), 0xFFFF)), WORD(std::min(old.height(), 0xFFFF)))));
}

void AdjustRect(const QTabBar* bar, bool larger, bool tabsAtBottom, RECT& rect)
{
    if (!bar)
        return;
    const int row = RowHeight(bar) + kBorder;
    const int sign = larger ? -1 : 1;
    rect.left += sign * kBorder;
    rect.right -= sign * kBorder;
    rect.top += sign * (tabsAtBottom ? kBorder : row);
    rect.bottom -= sign * (tabsAtBottom ? row : kBorder);
}

} // namespace vx::tabpad
