/*
 * Paints the whole collapse button into an image: a tab outline filled with a gradient, a lighter
 * wash while hot, then the icon.
 */
#include "vx/frame/proppage.h"

#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace {
const QColor kBackground(128, 128, 128);
const QColor kFace(240, 240, 240);
const QColor kShadow(160, 160, 160);
} // namespace

void CPropBarBtn::Render(QImage& image, UINT state)
{
    CRect client;
    GetClientRect(&client);
    const int w = std::max(1, int(client.right));
    const int h = std::max(1, int(client.bottom));
    image = QImage(w, h, QImage::Format_RGB32);
    image.fill(kBackground);
    const bool rtl = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
    // One open path: the straight edge lies on the side away from the pane's inside.
    QPainterPath tab;
    // Angles run counter-clockwise from three o'clock. With h = 70 the left edge goes down to
    // about (1.8, 40.2), slants to (17, 54) and ends vertical at x = 18.8.
    if (!rtl) {
        tab.moveTo(w, 0);
        tab.arcTo(QRectF(0, 0, 3, 3), 90, 90);
        tab.arcTo(QRectF(0, 3.0 * h / 7, 12, 12), 180, 45);
        const QPointF step = tab.currentPosition();
        tab.arcTo(QRectF(step.x() + 5, step.y() + 12, 12, 12), 45, -45);
        tab.lineTo(tab.currentPosition().x(), h);
        tab.lineTo(w, h);
    } else {
        const double right = w - 1;
        tab.moveTo(-1, 0);
        tab.arcTo(QRectF(right - 3, 0, 3, 3), 90, -90);
        tab.arcTo(QRectF(right - 12, 3.0 * h / 7, 12, 12), 0, -45);
        const QPointF step = tab.currentPosition();
        tab.arcTo(QRectF(step.x() - 17, step.y() + 12, 12, 12), 135, 45);
        tab.lineTo(tab.currentPosition().x(), h);
        tab.lineTo(-1, h);
    }
    {
        // The painter ends with this block, before DrawImage works on the same image.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Right to left swaps the ends, so the dark side stays at the stepped edge.
        QLinearGradient fill(QPointF(rtl ? w : 0, 0), QPointF(rtl ? 0 : w, 0));
        fill.setColorAt(0, kShadow);
        fill.setColorAt(1, kFace);
        p.fillPath(tab, fill);
        p.strokePath(tab, QPen(Qt::black, 1.5));
        if (IsHot())
            p.fillPath(tab, QColor(255, 255, 255, 128));
    }
    if (m_hasImage && m_nImageWidth > 0) {
        // The side margin serves as the top margin too: w = 20 and an icon 16 wide give d = 2.
        const int d = (w - m_nImageWidth) / 2;
        DrawImage(image, QRect(d, d, m_nImageWidth, m_nImageHeight), state);
    }
}
