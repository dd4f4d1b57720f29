// Renders a label of 200 objects 100 times at 300 dpi (paper with the screen's decorations,
// then the objects) and prints the time per render.
#include "vx/document/render.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// A filled, framed rectangle: the drawing every object kind starts with.
class BoxObj : public CVxObj {
public:
    explicit BoxObj(const RECT& r) : CVxObj(r) {}
    void Draw(CDC* dc, UINT flags) override
    {
        CBrush brush(RGB(40, 90, 200));
        // The brush is local, so the previous one goes back into the DC before the brush is
        // destroyed at the end of the scope.
        CBrush* oldBrush = dc->SelectObject(&brush);
        dc->Rectangle(&m_rect);
        dc->SelectObject(oldBrush);
        CVxObj::Draw(dc, flags);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform name when the application object is constructed, so this comes first;
    // a platform already set in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    CVxDoc doc;
    CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
    sheet.SetPrinter(nullptr);
    sheet.m_width = 2834; // 100 mm
    sheet.m_height = 4252; // 150 mm
    sheet.m_orientation = 1;
    sheet.m_autoLength = FALSE;
    sheet.m_margins = RECT{57, 57, 57, 57};
    sheet.m_split = 2;
    for (int i = 0; i < 200; ++i) {
        // Ten columns by twenty rows: object 199 lands in column 9, row 19, at x 2490 and y 3955,
        // and its far corner (2730, 4135) still lies inside the 57-unit margins.
        const int x = 60 + (i % 10) * 270, y = 60 + (i / 10) * 205;
        doc.AddObject(new BoxObj(RECT{x, y, x + 240, y + 180}), FALSE, 0);
    }
    constexpr int dpi = 300, runs = 100;
    // At 720 units to the inch this gives 1250 by 1875 pixels, slightly more than the sheet's 2834
    // by 4252 units need.
    QImage image(MulDiv(3000, dpi, 720), MulDiv(4500, dpi, 720), QImage::Format_RGB32);
    const auto start = std::chrono::steady_clock::now();
    for (int run = 0; run < runs; ++run) {
        // Clearing the image and setting up the DC count towards the time per render.
        image.fill(Qt::gray);
        CDC dc;
        dc.AttachImage(&image, dpi, dpi);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(dpi, dpi);
        doc.SetPaperColors(&dc);
        doc.DrawPaper(&dc, nullptr, VX_PAPER_SCREEN, TRUE);
        doc.DrawObjects(&dc, nullptr, nullptr, VX_DRAW_DEFAULT, nullptr);
        dc.DeleteDC();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("render of %d objects at %d dpi: %.3f ms per render (%d renders)\n", 200, dpi, ms / runs, runs);
    return 0;
}
