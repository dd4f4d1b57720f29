/*
 * Measures and paints owner-drawn menu items straight into the image behind the menu's DC, for two
 * menu classes. The entry points taking Win32 structures unpack them, find the image and rectangle
 * through Target, and hand over to overloads working on a plain QImage and QRect. Both classes
 * share the helpers for background, text, mark and mirroring; they differ in their text source,
 * spacing and picture column. Background must run first in a painter, since it sets the pen that
 * text and mark use.
 */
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

// Measuring has no image to ask for a font, so the application font stands in for the painter's.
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

// The mark: a filled circle in the item height's square, shrunk by a third of the height; at the
// right edge of a mirrored item.
void Mark(QPainter& p, const QRect& rect, int shift, bool rtl = false)
{
    const int h = rect.height();
    // For a height of 18 the inset is 6, which leaves a circle 6 wide in the middle of the square.
    const int inset = h / 3;
    // A shift of -1 moves the mark one pixel outwards on either side: with left 0, width 100 and
    // height 18 it starts at -1, or at 83 when mirrored.
    const int left = rtl ? rect.left() + rect.width() - shift - h : rect.left() + shift;
    const QRect square(left, rect.top() + shift, h, h);
    p.setBrush(p.pen().color());
    p.drawEllipse(square.adjusted(inset, inset, -inset, -inset));
    p.setBrush(Qt::NoBrush);
}

// Negative sizes become 0 before the cast; as UINT a -1 would be a huge width.
void Answer(LPMEASUREITEMSTRUCT item, SIZE size)
{
    if (!item)
        return;
    item->itemWidth = UINT(std::max<LONG>(size.cx, 0));
    item->itemHeight = UINT(std::max<LONG>(size.cy, 0));
}

// Text whose logical start is x within the item: at the mirrored place, ending there, in a
// mirrored item.
void ItemText(QPainter& p, const QRect& rect, int x, int baseline, const QString& text, bool rtl)
{
    // With left 10, width 200, x 30 and a text 50 wide, the mirrored x is 140, so the text ends 20
    // before the right edge as it otherwise starts 20 after the left.
    if (rtl)
        x = rect.left() + rect.width() - (x - rect.left()) - p.fontMetrics().horizontalAdvance(text);
    p.drawText(x, baseline, text);
}

// The picture the record's DC paints into, and the item's rectangle in it (where a mirrored DC
// shows it).
QImage* Target(LPDRAWITEMSTRUCT item, QRect* rect)
{
    QImage* image = item && item->pDC ? item->pDC->GetImage() : nullptr;
    if (!image)
        return nullptr;
    // The painter works on the bare image and knows nothing of the DC's origin, so it is added by
    // hand.
    const CPoint org = item->pDC->GetViewportOrg();
    const RECT& r = item->rcItem;
    *rect = QRect(r.left + org.x, r.top + org.y, r.right - r.left, r.bottom - r.top);
    // On a device 300 wide, an item at 10 with width 100 moves to 190. The origin must be in the
    // rectangle already.
    if (item->pDC->GetLayout() & LAYOUT_RTL)
        rect->moveLeft(item->pDC->GetDeviceCaps(HORZRES) - rect->left() - rect->width());
    return rect->isEmpty() ? nullptr : image;
}

bool MirroredItem(LPDRAWITEMSTRUCT item) { return item && item->pDC && (item->pDC->GetLayout() & LAYOUT_RTL); }

bool MainFrameRightToLeft()
{
    CWnd* main = AfxGetMainWnd();
    CWnd* top = main ? main->GetTopLevelParent() : nullptr;
    if (!top)
        top = main;
    return top && (top->GetExStyle() & WS_EX_LAYOUTRTL) != 0;
}

} // namespace

// A bitmap id of 0 loads nothing, but the list object still exists, so the other methods may use
// m_pImages without a null check.
CEffectMenu::CEffectMenu(int count, UINT bitmapId) : m_pImages(std::make_unique<CImageList>())
{
    if (bitmapId)
        LoadImageListFromBitmap(*m_pImages, bitmapId, false, count);
}

CEffectMenu::~CEffectMenu() = default;

// The part after the first line break is the item's text: "Long help\nShort" gives "Short", and a
// string without a break gives an empty text.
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
    // A 16 by 16 picture and a text of 60 by 15 give 96 by 21.
    return SIZE{pw + text.width() + 20, std::max(text.height() + 6, ph)};
}

void CEffectMenu::DrawItem(QImage& image, const QRect& rect, UINT id, DWORD data, bool selected, bool rtl) const
{
    int pw = 0, ph = 0;
    if (!m_pImages->GetIconSize(&pw, &ph))
        pw = ph = 0;
    {
        // The inner block ends this painter before the picture is drawn, because an image takes
        // one active painter at a time.
        QPainter p(&image);
        Background(p, rect, selected);
        const QFontMetrics m(p.font());
        // Centres the line: height 21, font height 15 and ascent 12 put the baseline 15 below the
        // top.
        const int baseline = rect.top() + (rect.height() - m.height()) / 2 + m.ascent();
        ::ItemText(p, rect, rect.left() + rect.height() + pw + 3, baseline, Q(ItemText(id)), rtl);
        if (data & VX_MENU_MARK)
            Mark(p, rect, 0, rtl);
    }
    // The low word of data is the picture's index; an index past the list's end draws no picture.
    if (pw > 0 && m_pImages->GetImageCount() > int(data & 0xFFFF)) {
        // The picture keeps its orientation also in a right-to-left menu.
        QImage cell(pw, rect.height(), QImage::Format_ARGB32);
        // Filled with the row's colour first, so that transparent parts of the picture show the
        // right background.
        cell.fill(selected ? kHighlight : kMenu);
        CDC dc;
        if (dc.AttachImage(&cell)) {
            m_pImages->Draw(&dc, int(data & 0xFFFF), POINT{0, 0}, 0);
            dc.DeleteDC();
        }
        // QRect::right() is the last pixel inside, hence the + 1. With left 0, width 100, height
        // 20 and a picture 16 wide, x is 64 mirrored and 20 otherwise.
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
                 MirroredItem(item) || MainFrameRightToLeft());
}

CString CMenuEx::ItemText(UINT id) { return vx::LoadStringOrEmpty(id); }

void CMenuEx::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    if (item)
        Answer(item, MeasureItem(item->itemID));
}

// Unlike CEffectMenu, this class mirrors by the DC's layout alone and does not ask the main frame.
void CMenuEx::DrawItem(LPDRAWITEMSTRUCT item)
{
    QRect rect;
    if (QImage* image = Target(item, &rect))
        DrawItem(*image, rect, item->itemID, DWORD(item->itemData), (item->itemState & VX_ODS_SELECTED) != 0,
                 MirroredItem(item));
}

SIZE CMenuEx::MeasureItem(UINT id) const
{
    const QSize text = TextSize(ItemText(id));
    return SIZE{text.width() + 3, text.height() + 4};
}

void CMenuEx::DrawItem(QImage& image, const QRect& rect, UINT id, DWORD data, bool selected, bool rtl) const
{
    QPainter p(&image);
    Background(p, rect, selected);
    const QFontMetrics m(p.font());
    const int baseline = rect.top() + (rect.height() - m.height()) / 2 + m.ascent() - 1;
    ::ItemText(p, rect, rect.left() + rect.height() - 1, baseline, Q(ItemText(id)), rtl);
    if (data & VX_MENU_MARK)
        Mark(p, rect, -1, rtl);
}
