/*
 * Draws drag feedback by inverting pixels in the view's feedback layer, so drawing the same shape
 * twice at one place removes it. Callers turn document rectangles into client pixels with ToClient
 * before FocusRect or DragRect, while object outlines use SelectShapePen and the R2_NOT mode. The
 * destructor puts back the old pen and then asks the view to refresh the feedback.
 */
#include "vx/view/toolfeedback.h"

#include "vx/view/vxview.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdint>

CFeedbackDC::CFeedbackDC(CVxView* view, BOOL docMapping) : m_view(view)
{
    QImage* layer = view->GetFeedbackLayer();
    int dx = 96, dy = 96;
    if (QWidget* w = view->GetWidget()) {
        dx = w->logicalDpiX() > 0 ? w->logicalDpiX() : 96;
        dy = w->logicalDpiY() > 0 ? w->logicalDpiY() : 96;
    }
    AttachImage(layer, dx, dy);
    if (docMapping)
        view->OnPrepareDC(this);
    SetROP2(R2_NOT);
}

CFeedbackDC::~CFeedbackDC()
{
    if (m_bShapePen && m_oldPen)
        SelectObject(m_oldPen);
    m_view->InvalidateFeedback();
}

CRect CFeedbackDC::ToClient(const RECT& doc)
{
    CRect r(doc);
    LPtoDP(&r);
    r.NormalizeRect();
    return r;
}

void CFeedbackDC::SelectShapePen()
{
    if (m_bShapePen)
        return;
    SetROP2(R2_NOT);
    SetBkMode(TRANSPARENT);
    m_pen.CreatePen(PS_DOT, 0, 0);
    m_oldPen = SelectObject(&m_pen);
    m_oldBrush = SelectStockObject(NULL_BRUSH);
    m_bShapePen = TRUE;
}

void CFeedbackDC::InvertPixel(int x, int y)
{
    QImage* layer = GetImage();
    if (!layer || x < 0 || y < 0 || x >= layer->width() || y >= layer->height())
        return;
    auto* row = reinterpret_cast<uint32_t*>(layer->scanLine(y));
    // The XOR flips the three colour bytes and leaves the top byte alone, so a second call
    // restores the pixel.
    row[x] ^= 0xFFFFFFu;
}

void CFeedbackDC::FocusRect(const RECT& client)
{
    CRect r(client);
    r.NormalizeRect();
    if (r.IsRectEmpty())
        return;
    // Every other pixel along the outline, as the system's focus rectangle.
    int n = 0;
    for (LONG x = r.left; x < r.right; ++x, ++n)
        if (!(n & 1))
            InvertPixel(int(x), int(r.top));
    // n runs on across corners: on a 4 by 3 rectangle the top uses 0 to 3 and this side starts at
    // 4.
    for (LONG y = r.top + 1; y < r.bottom; ++y, ++n)
        if (!(n & 1))
            InvertPixel(int(r.right - 1), int(y));
    // A one-row rectangle has no separate bottom edge; inverting its row again would erase dots.
    if (r.bottom - 1 > r.top)
        for (LONG x = r.right - 2; x >= r.left; --x, ++n)
            if (!(n & 1))
                InvertPixel(int(x), int(r.bottom - 1));
    if (r.right - 1 > r.left)
        for (LONG y = r.bottom - 2; y > r.top; --y, ++n)
            if (!(n & 1))
                InvertPixel(int(r.left), int(y));
}

void CFeedbackDC::DragRect(const RECT& client, SIZE border)
{
    CRect r(client);
    r.NormalizeRect();
    CRect inner(r);
    inner.DeflateRect(border.cx, border.cy);
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            if (inner.IsRectEmpty() || !inner.PtInRect(CPoint(x, y)))
                InvertPixel(int(x), int(y));
}
