#include "vx/frame/ownermenu.h"

#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/ui/app.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/res.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>

namespace {

const QColor kMenu(240, 240, 240);
const QColor kMenuText(0, 0, 0);
const QColor kHighlight(0, 120, 215);
const QColor kHighlightText(255, 255, 255);

QString Q(const CString& s) { return QString::fromUtf16(s.GetString()); }

QSize TextSize(const CString& text)
{
    const QFontMetrics m(QGuiApplication::font());
    return QSize(m.horizontalAdvance(Q(text)), m.height());
}

void Background(QPainter& p, const QRect& rect, bool selected)
{
    p.fillRect(rect, selected ? kHighlight : kMenu);
    p.setPen(selected ? kHighlightText : kMenuText);
}

// The mark: a filled circle in the item height's square, shrunk by a third of the height.
void Mark(QPainter& p, const QRect& rect, int shift)
{
    const int h = rect.height();
    const int inset = h / 3;
    const QRect square(rect.left() + shift, rect.top() + shift, h, h);
    p.setBrush(p.pen().color());
    p.drawEllipse(square.adjusted(inset, inset, -inset, -inset));
    p.setBrush(Qt::NoBrush);
}

void Answer(LPMEASUREITEMSTRUCT item, SIZE size)
{
    if (!item)
        return;
    item->itemWidth = UINT(std::max<LONG>(size.cx, 0));
    item->itemHeight = UINT(std::max<LONG>(size.cy, 0));
}

// The picture the record's DC paints into, and the item's rectangle in it.
QImage* Target(LPDRAWITEMSTRUCT item, QRect* rect)
{
    QImage* image = item && item->pDC ? item->pDC->GetImage() : nullptr;
    if (!image)
        return nullptr;
    const CPoint org = item->pDC->GetViewportOrg();
    const RECT& r = item->rcItem;
    *rect = QRect(r.left + org.x, r.top + org.y, r.right - r.left, r.bottom - r.top);
    return rect->isEmpty() ? nullptr : image;
}

bool MainFrameRightToLeft()
{
    CWnd* main = AfxGetMainWnd();
    CWnd* top = main ? main->GetTopLevelParent() : nullptr;
    if (!top)
        top = main;
    return top && (top->GetExStyle() & WS_EX_LAYOUTRTL) != 0;
}

} // namespace

CEffectMenu::CEffectMenu(int count, UINT bitmapId) : m_pImages(std::make_unique<CImageList>())
{
    if (bitmapId)
        LoadImageListFromBitmap(*m_pImages, bitmapId, false, count);
}

CEffectMenu::~CEffectMenu() = default;

CString CEffectMenu::ItemText(UINT id)
{
    const CString s = vx::LoadStringOrEmpty(id);
    const int brk = s.Find(u'\n');
    return brk >= 0 ? s.Mid(brk + 1) : CString();
}

SIZE CEffectMenu::MeasureItem(UINT id) const
{
    const QSize text = TextSize(ItemText(id));
    int pw = 0, ph = 0;
    if (!m_pImages->GetIconSize(&pw, &ph))
        pw = ph = 0;
    return SIZE{pw + text.width() + 20, std::max(text.height() + 6, ph)};
}

void CEffectMenu::DrawItem(QImage& image, const QRect& rect, UINT id, DWORD data, bool selected, bool rtl) const
{
    int pw = 0, ph = 0;
    if (!m_pImages->GetIconSize(&pw, &ph))
        pw = ph = 0;
    {
        QPainter p(&image);
        Background(p, rect, selected);
        const QFontMetrics m(p.font());
        const int baseline = rect.top() + (rect.height() - m.height()) / 2 + m.ascent();
        p.drawText(rect.left() + rect.height() + pw + 3, baseline, Q(ItemText(id)));
        if (data & VX_MENU_MARK)
            Mark(p, rect, 0);
    }
    if (pw > 0 && m_pImages->GetImageCount() > int(data & 0xFFFF)) {
        // The picture keeps its orientation also in a right-to-left menu.
        QImage cell(pw, rect.height(), QImage::Format_ARGB32);
        cell.fill(selected ? kHighlight : kMenu);
        CDC dc;
        if (dc.AttachImage(&cell)) {
            m_pImages->Draw(&dc, int(data & 0xFFFF), POINT{0, 0}, 0);
            dc.DeleteDC();
        }
        const int x = rtl ? rect.right() + 1 - rect.height() - pw : rect.left() + rect.height();
        QPainter(&image).drawImage(x, rect.top(), cell);
    }
}

void CEffectMenu::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    if (item)
        Answer(item, MeasureItem(item->itemID));
}

void CEffectMenu::DrawItem(LPDRAWITEMSTRUCT item)
{
    QRect rect;
    if (QImage* image = Target(item, &rect))
        DrawItem(*image, rect, item->itemID, DWORD(item->itemData), (item->itemState & VX_ODS_SELECTED) != 0,
                 MainFrameRightToLeft());
}

CString CMenuEx::ItemText(UINT id) { return vx::LoadStringOrEmpty(id); }

void CMenuEx::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    if (item)
        Answer(item, MeasureItem(item->itemID));
}

void CMenuEx::DrawItem(LPDRAWITEMSTRUCT item)
{
    QRect rect;
    if (QImage* image = Target(item, &rect))
        DrawItem(*image, rect, item->itemID, DWORD(item->itemData), (item->itemState & VX_ODS_SELECTED) != 0);
}

SIZE CMenuEx::MeasureItem(UINT id) const
{
    const QSize text = TextSize(ItemText(id));
    return SIZE{text.width() + 3, text.height() + 4};
}

void CMenuEx::DrawItem(QImage& image, const QRect& rect, UINT id, DWORD data, bool selected) const
{
    QPainter p(&image);
    Background(p, rect, selected);
    const QFontMetrics m(p.font());
    const int baseline = rect.top() + (rect.height() - m.height()) / 2 + m.ascent() - 1;
    p.drawText(rect.left() + rect.height() - 1, baseline, Q(ItemText(id)));
    if (data & VX_MENU_MARK)
        Mark(p, rect, -1);
}
