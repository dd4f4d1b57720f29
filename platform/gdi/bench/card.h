// The test card: lines, dashes, shapes, regions and patterns on a 2 x 1.5 inch card, drawn
// in 1/360 inch logical units.
#pragma once

#include "vx/gdi/dc.h"

namespace vx::card {

constexpr int kDpi = 360;
constexpr int kWidth = 2 * kDpi;
constexpr int kHeight = 3 * kDpi / 2;

// Leaves the mapping, colours and polygon fill mode changed on the DC, while the pen and brush end
// as stock objects.
inline void Draw(CDC& dc)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    // Window extent over viewport extent sets the scale: at 96 dpi, 360 units cover 96 pixels; at
    // 360 dpi, a unit is one pixel.
    dc.SetWindowExt(360, 360);
    dc.SetViewportExt(dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY));
    const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    for (int i = 0; i < 5; ++i) {
        CPen pen(styles[i], 0, RGB(0, 0, 0));
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(20, 20 + i * 16);
        dc.LineTo(700, 20 + i * 16);
        // The DC keeps only a pointer, so the pen must be deselected before it dies with this
        // iteration.
        dc.SelectObject(old);
    }
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 160), 0};
    CPen wide;
    wide.ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 10, &lb);
    dc.SelectObject(&wide);
    const POINT zig[] = {{20, 140}, {120, 220}, {220, 140}, {320, 220}};
    dc.Polyline(zig, 4);
    for (int h = HS_HORIZONTAL; h <= HS_DIAGCROSS; ++h) {
        CBrush hatch(h, RGB(0, 120, 0));
        CRgn rgn;
        const int x = 20 + h * 110;
        POINT lt{x, 260}, rb{x + 100, 360};
        dc.LPtoDP(&lt);
        dc.LPtoDP(&rb);
        rgn.CreateEllipticRgn(lt.x, lt.y, rb.x, rb.y);
        dc.FillRgn(&rgn, &hatch);
        CBrush frame(RGB(160, 0, 0));
        dc.FrameRgn(&rgn, &frame, 2, 2);
    }
    // Bitmap rows are padded to 16 bits, so eight rows of 8 pixels take 16 bytes.
    const BYTE bits[16] = {0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0};
    CBitmap checker;
    checker.CreateBitmap(8, 8, 1, 1, bits);
    CBrush pattern;
    pattern.CreatePatternBrush(&checker);
    dc.SetTextColor(RGB(200, 100, 0));
    dc.SetBkColor(RGB(255, 255, 200));
    CPen thin(PS_SOLID, 0, RGB(0, 0, 0));
    dc.SelectObject(&thin);
    dc.SelectObject(&pattern);
    dc.RoundRect(380, 140, 700, 240, 60, 60);
    const POINT star[] = {{540, 380}, {600, 530}, {450, 440}, {630, 440}, {480, 530}};
    CBrush gray(RGB(128, 128, 128));
    dc.SelectObject(&gray);
    // The star's edges cross; WINDING also fills its middle, which ALTERNATE would leave empty.
    dc.SetPolyFillMode(WINDING);
    dc.Polygon(star, 5);
    // Counterclockwise, the default direction, from the right to the top gives the upper right
    // quarter.
    dc.Pie(20, 380, 200, 530, 200, 455, 110, 380);
    dc.PatBlt(250, 400, 120, 100, DSTINVERT);
    // Deselects thin and gray before they are destroyed on return, since the DC outlives them.
    dc.SelectStockObject(BLACK_PEN);
    dc.SelectStockObject(WHITE_BRUSH);
}

}  // namespace vx::card
