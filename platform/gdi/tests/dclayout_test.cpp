// Right-to-left layout of a DC: every kind of drawing lands mirrored about the DC's width,
// pictures turn over unless their orientation is kept, text is placed mirrored but reads.
#include "vx/gdi/dc.h"
#include "vx/testing/testapp.h"

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr int kW = 23, kH = 13;

QImage White(int w = kW, int h = kH)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// The image is local, so the DC is deleted before the image is returned. The layout is set before
// fn runs, which lets the same fn serve for both directions.
QImage Draw(DWORD layout, const std::function<void(CDC&)>& fn)
{
    QImage img = White();
    CDC dc;
    dc.AttachImage(&img);
    dc.SetLayout(layout);
    fn(dc);
    dc.DeleteDC();
    return img;
}

// Each draw runs twice, on a fresh image each time, so it must not carry state from one run to the
// next.
struct MirrorCase {
    const char* name;
    std::function<void(CDC&)> draw;
};

TEST(DcLayout, RightToLeftDrawsTheMirrorImageOfLeftToRight)
{
    const std::vector<MirrorCase> cases = {
        {"fill", [](CDC& dc) { dc.FillSolidRect(1, 2, 5, 4, RGB(200, 0, 0)); }},
        {"rectangle", [](CDC& dc) {
             CBrush b(RGB(0, 0, 200));
             dc.SelectObject(&b);
             dc.Rectangle(2, 1, 9, 11);
         }},
        {"lines", [](CDC& dc) {
             CPen pen(PS_SOLID, 1, RGB(0, 120, 0));
             dc.SelectObject(&pen);
             // Along the axes: where a slanted edge passes a pixel centre exactly, the far side may
             // pick the neighbouring pixel.
             dc.MoveTo(0, 0);
             dc.LineTo(7, 0);
             dc.LineTo(7, 12);
         }},
        {"wide pen", [](CDC& dc) {
             CPen pen(PS_SOLID, 3, RGB(10, 10, 10));
             dc.SelectObject(&pen);
             dc.MoveTo(2, 2);
             dc.LineTo(12, 2);
         }},
        {"polygon", [](CDC& dc) {
             // An L shape, lopsided on purpose: a symmetric figure would look the same in the
             // right place whether or not it was turned.
             const POINT pts[] = {{1, 1}, {10, 1}, {10, 4}, {4, 4}, {4, 11}, {1, 11}};
             dc.Polygon(pts, 6);
         }},
        {"pixels", [](CDC& dc) {
             dc.SetPixel(0, 0, RGB(1, 2, 3));
             dc.SetPixel(4, 7, RGB(9, 8, 7));
         }},
        {"pattern blit", [](CDC& dc) { dc.PatBlt(3, 4, 6, 2, BLACKNESS); }},
        {"invert", [](CDC& dc) {
             // The inversion overlaps the black square in columns 2 and 3, which go back to white,
             // while the white around them turns black. The result is right only if the operation
             // reads the destination at the mirrored place too.
             dc.FillSolidRect(0, 0, 4, 4, RGB(0, 0, 0));
             dc.PatBlt(2, 0, 5, 6, DSTINVERT);
         }},
        {"mapping", [](CDC& dc) {
             // The viewport origin is mirrored along with the shape: the square covers columns 3
             // and 4 left to right, and columns 18 and 19 right to left.
             dc.SetViewportOrg(3, 2);
             dc.FillSolidRect(0, 0, 2, 2, RGB(50, 60, 70));
         }},
        {"clip rectangle", [](CDC& dc) {
             // The fill covers the whole image, so only the clip decides what turns black: columns
             // 0 to 5 left to right, 17 to 22 right to left.
             dc.IntersectClipRect(0, 0, 6, kH);
             dc.FillSolidRect(0, 0, kW, kH, RGB(0, 0, 0));
         }},
        {"region", [](CDC& dc) {
             CRgn rgn;
             rgn.CreateRectRgn(2, 3, 7, 5);
             CBrush b(RGB(0, 90, 0));
             dc.FillRgn(&rgn, &b);
         }},
        {"path", [](CDC& dc) {
             dc.BeginPath();
             dc.MoveTo(1, 1);
             dc.LineTo(8, 1);
             dc.LineTo(1, 9);
             dc.CloseFigure();
             dc.EndPath();
             CBrush b(RGB(0, 0, 0));
             dc.SelectObject(&b);
             dc.FillPath();
         }},
        {"painting", [](CDC& dc) {
             QPainter p;
             ASSERT_TRUE(dc.BeginPainting(p));
             p.fillRect(QRect(1, 1, 4, 9), QColor(20, 30, 40));
             // The painter is ended before the DC takes its target back with EndPainting.
             p.end();
             dc.EndPainting();
         }},
    };
    for (const MirrorCase& c : cases) {
        const QImage ltr = Draw(0, c.draw);
        const QImage rtl = Draw(LAYOUT_RTL, c.draw);
        // A case that drew nothing would pass the mirror comparison below, since a white image
        // equals its own reflection.
        EXPECT_NE(ltr, White()) << c.name;
        EXPECT_EQ(rtl, ltr.mirrored(true, false)) << c.name;
    }
}

TEST(DcLayout, PixelsAndClipReadBackInTheMirroredPlace)
{
    QImage img = White();
    CDC dc;
    dc.AttachImage(&img);
    // SetLayout returns the layout that was in force before, here the 0 of a new DC.
    EXPECT_EQ(dc.SetLayout(LAYOUT_RTL), 0u);
    EXPECT_EQ(dc.GetLayout(), LAYOUT_RTL);
    dc.SetPixel(0, 0, RGB(10, 20, 30));
    // Logical column 0 is device column 22. The image holds red in the high byte, so RGB(10, 20,
    // 30) reads as 0x0A141E once the alpha byte is masked off.
    EXPECT_EQ(img.pixel(kW - 1, 0) & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(10, 20, 30));
    dc.IntersectClipRect(0, 0, 5, kH);
    CRect box;
    dc.GetClipBox(&box);
    // The box comes back in logical coordinates, so it matches what was passed in although the
    // clip sits at the right edge of the image. Its right edge is exclusive: column 4 is visible,
    // column 5 is not.
    EXPECT_EQ(box, CRect(0, 0, 5, kH));
    EXPECT_TRUE(dc.PtVisible(4, 3));
    EXPECT_FALSE(dc.PtVisible(5, 3));
    // The clip stays on the device's pixels when the layout changes.
    dc.SetLayout(0);
    dc.GetClipBox(&box);
    // Logical columns 0 to 4 were device columns 22 down to 18, which read left to right are the
    // box from 18 to 23.
    EXPECT_EQ(box, CRect(kW - 5, 0, kW, kH));
}

TEST(DcLayout, SavedWithTheStateAndOnlyKnownBits)
{
    QImage img = White();
    CDC dc;
    dc.AttachImage(&img);
    EXPECT_EQ(dc.GetLayout(), 0u);
    const int saved = dc.SaveDC();
    EXPECT_EQ(dc.SetLayout(LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED), 0u);
    // A value with an unknown bit is refused as a whole, and the next line checks that the earlier
    // layout is still in force.
    EXPECT_EQ(dc.SetLayout(0x40), VX_LAYOUT_ERROR);
    EXPECT_EQ(dc.GetLayout(), LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED);
    dc.RestoreDC(saved);
    EXPECT_EQ(dc.GetLayout(), 0u);
    // A memory DC starts left to right whatever the DC it is made for.
    dc.SetLayout(LAYOUT_RTL);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    EXPECT_EQ(mem.GetLayout(), 0u);
}

// Four source pixels of distinct colours.
const QRgb kSrc[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 0, 0)};

// The bitmap is declared before the DC, so it is destroyed after the DC it is selected into.
struct Source {
    CBitmap bmp;
    CDC dc;
    Source()
    {
        QImage img(4, 1, QImage::Format_RGB32);
        for (int i = 0; i < 4; ++i)
            img.setPixel(i, 0, kSrc[i]);
        bmp.FromImage(img);
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bmp);
    }
};

// With the destination at logical 1 and four pixels wide, a mirrored copy covers device columns 18
// to 21, hence first is kW - 5. Keeping the orientation changes the order of the pixels within
// that span, not the span itself.
struct BlitCase {
    const char* name;
    DWORD layout;
    std::function<void(CDC&, CDC&)> blit;
    int first;      // leftmost device pixel written
    bool turned;    // source order reversed on the device
};

TEST(DcLayout, BlitsTurnOverUnlessTheOrientationIsKept)
{
    const auto bit = [](CDC& dc, CDC& src) { dc.BitBlt(1, 0, 4, 1, &src, 0, 0, SRCCOPY); };
    const auto stretch = [](CDC& dc, CDC& src) { dc.StretchBlt(1, 0, 4, 1, &src, 0, 0, 4, 1, SRCCOPY); };
    // The key colour matches none of the source pixels, black included, so all four are copied and
    // the expected row is the same as for a plain copy.
    const auto keyed = [](CDC& dc, CDC& src) { dc.TransparentBlt(1, 0, 4, 1, &src, 0, 0, 4, 1, RGB(1, 1, 1)); };
    const std::vector<BlitCase> cases = {
        {"bitblt ltr", 0, bit, 1, false},
        {"bitblt rtl", LAYOUT_RTL, bit, kW - 5, true},
        {"bitblt kept", LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED, bit, kW - 5, false},
        {"stretch rtl", LAYOUT_RTL, stretch, kW - 5, true},
        {"stretch kept", LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED, stretch, kW - 5, false},
        {"transparent rtl", LAYOUT_RTL, keyed, kW - 5, true},
        // The flag alone is a left-to-right layout.
        {"flag alone", LAYOUT_BITMAPORIENTATIONPRESERVED, bit, 1, false},
    };
    for (const BlitCase& c : cases) {
        Source src;
        const QImage out = Draw(c.layout, [&](CDC& dc) { c.blit(dc, src.dc); });
        for (int x = 0; x < kW; ++x) {
            const int i = x - c.first;
            // For a turned copy at 18, column 18 gives i = 0 and expects source pixel 3, and
            // column 21 expects source pixel 0. Columns outside the span must still be white,
            // which catches a copy that is one pixel off.
            const QRgb want = i >= 0 && i < 4 ? kSrc[c.turned ? 3 - i : i] : qRgb(255, 255, 255);
            EXPECT_EQ(out.pixel(x, 0), want) << c.name << " x " << x;
        }
    }
}

TEST(DcLayout, MaskTurnsOverWithThePicture)
{
    // The mask's left two pixels take the source, the right two keep the destination.
    const BYTE bits[2] = {0xC0, 0};
    CBitmap mask;
    mask.CreateBitmap(4, 1, 1, 1, bits);
    Source src;
    const QImage out = Draw(LAYOUT_RTL, [&](CDC& dc) {
        dc.MaskBlt(0, 0, 4, 1, &src.dc, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029));
    });
    // Source pixels 0 and 1 land in columns 22 and 21. Were the picture turned without its mask,
    // the colours would show in columns 19 and 20 instead.
    EXPECT_EQ(out.pixel(kW - 1, 0), kSrc[0]);
    EXPECT_EQ(out.pixel(kW - 2, 0), kSrc[1]);
    EXPECT_EQ(out.pixel(kW - 3, 0), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(kW - 4, 0), qRgb(255, 255, 255));
}

// A text layer of fixed cells: every character is 3 pixels wide, its first column black and the
// others grey, so a run drawn turned over is told from one that reads.
class CellText : public vx::TextBackend {
public:
    BOOL ExtTextOut(CDC& dc, int x, int y, UINT, const RECT*, LPCWSTR text, int count, const INT*) override
    {
        const int n = count < 0 ? int(std::u16string(text).size()) : count;
        POINT at{x, y};
        dc.LPtoDP(&at);
        // TA_CENTER contains the TA_RIGHT bit, so the alignment is masked out and compared as a
        // whole rather than tested bit by bit.
        const UINT h = dc.GetTextAlign() & TA_CENTER;
        int left = at.x;
        if (h == TA_RIGHT) left -= 3 * n;
        if (h == TA_CENTER) left -= 3 * n / 2;
        Paint(dc, left, at.y, n);
        return TRUE;
    }
    CSize GetTextExtent(CDC&, LPCWSTR, int count) override { return CSize(3 * count, 2); }
    BOOL GetTextMetrics(CDC&, TEXTMETRICW* tm) override
    {
        tm->tmHeight = 2;
        return TRUE;
    }
    int DrawText(CDC& dc, LPCWSTR text, int count, RECT* rc, UINT format) override
    {
        const int n = count < 0 ? int(std::u16string(text).size()) : count;
        POINT a{rc->left, rc->top}, b{rc->right, rc->bottom};
        dc.LPtoDP(&a);
        dc.LPtoDP(&b);
        int left = a.x;
        if (format & 0x0001) left = (a.x + b.x - 3 * n) / 2;
        else if (format & 0x0002) left = b.x - 3 * n;
        Paint(dc, left, a.y, n);
        return 2;
    }

private:
    // Takes device pixels, as both callers have already converted their points. The grey cell goes
    // down first because the black column covers part of it; a readable cell shows as Kgg, a
    // reversed one as ggK.
    static void Paint(CDC& dc, int left, int top, int n)
    {
        QPainter* p = dc.GetPainter();
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < n; ++i) {
            p->fillRect(QRect(left + 3 * i, top, 3, 1), QColor(128, 128, 128));
            p->fillRect(QRect(left + 3 * i, top, 1, 1), QColor(0, 0, 0));
        }
    }
};

// Row 0 of the image as text: '.' white, 'g' grey, 'K' black.
std::string Row(const QImage& img)
{
    std::string s;
    for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, 0) & 0xFFFFFF;
        s += c == 0xFFFFFF ? '.' : c == 0 ? 'K' : c == 0x808080 ? 'g' : '?';
    }
    return s;
}

struct TextCase {
    const char* name;
    DWORD layout;
    std::function<void(CDC&)> draw;
    const char* row;
};

// The run "ab" is 6 pixels wide. Placed at 2 it covers columns 2 to 7, which mirror to 15 to 20;
// right-aligned at 14 it covers 8 to 13, which mirror to 9 to 14. The 10 pixel box becomes columns
// 13 to 22, and centring leaves 2 pixels on either side.
TEST(DcLayout, TextIsPlacedMirroredAndStillReads)
{
    CellText layer;
    vx::SetTextBackend(&layer);
    const std::vector<TextCase> cases = {
        {"left ltr", 0, [](CDC& dc) { dc.TextOut(2, 0, u"ab", 2); }, "..KggKgg..............."},
        {"left rtl", LAYOUT_RTL, [](CDC& dc) { dc.TextOut(2, 0, u"ab", 2); }, "...............KggKgg.."},
        {"right rtl", LAYOUT_RTL, [](CDC& dc) {
             dc.SetTextAlign(TA_RIGHT);
             dc.TextOut(14, 0, u"ab", 2);
         }, ".........KggKgg........"},
        {"box left rtl", LAYOUT_RTL, [](CDC& dc) {
             RECT r{0, 0, 10, 2};
             dc.DrawText(u"ab", 2, &r, 0);
         }, ".................KggKgg"},
        {"box right rtl", LAYOUT_RTL, [](CDC& dc) {
             RECT r{0, 0, 10, 2};
             dc.DrawText(u"ab", 2, &r, 0x0002);
         }, ".............KggKgg...."},
        {"box centre rtl", LAYOUT_RTL, [](CDC& dc) {
             RECT r{0, 0, 10, 2};
             dc.DrawText(u"ab", 2, &r, 0x0001);
         }, "...............KggKgg.."},
    };
    for (const TextCase& c : cases) {
        const QImage out = Draw(c.layout, c.draw);
        EXPECT_EQ(Row(out), c.row) << c.name;
    }
    // The alignment the caller set is what it reads back.
    QImage img = White();
    CDC dc;
    dc.AttachImage(&img);
    dc.SetLayout(LAYOUT_RTL);
    dc.SetTextAlign(TA_LEFT);
    // Drawing between setting and reading the alignment shows up any change made for the call and
    // not put back.
    dc.TextOut(0, 0, u"a", 1);
    EXPECT_EQ(dc.GetTextAlign(), TA_LEFT);
    // The layer is a local object, so it is unregistered before it goes out of scope.
    vx::SetTextBackend(nullptr);
}

TEST(DcLayout, WidgetsMarkedRightToLeftGiveMirroredDcs)
{
    // Qt needs an application object before the first widget is built.
    vx::EnsureTestApplication();
    QWidget plain, marked;
    plain.resize(10, 10);
    marked.resize(10, 10);
    vx::SetWidgetLayoutRtl(&marked, true);
    EXPECT_TRUE(vx::WidgetLayoutRtl(&marked));
    EXPECT_FALSE(vx::WidgetLayoutRtl(&plain));
    EXPECT_EQ(CClientDC(&plain).GetLayout(), 0u);
    EXPECT_EQ(CClientDC(&marked).GetLayout(), LAYOUT_RTL);
    EXPECT_EQ(CPaintDC(&marked).GetLayout(), LAYOUT_RTL);
    EXPECT_EQ(CWindowDC(&marked).GetLayout(), LAYOUT_RTL);
    // The mark can be taken off again, and a DC made afterwards starts left to right.
    vx::SetWidgetLayoutRtl(&marked, false);
    EXPECT_EQ(CClientDC(&marked).GetLayout(), 0u);
}

// Paints in plain logical coordinates with no regard to layout, so any mirroring comes from the
// paint DC.
class CornerWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        CPaintDC dc(this);
        dc.FillSolidRect(0, 0, width(), height(), RGB(255, 255, 255));
        dc.FillSolidRect(0, 0, 4, 3, RGB(255, 0, 0));
    }
};

TEST(DcLayout, AMarkedWidgetPaintsMirrored)
{
    vx::EnsureTestApplication();
    CornerWidget w;
    w.resize(20, 10);
    vx::SetWidgetLayoutRtl(&w, true);
    // Grabbing renders the widget through its paint event without showing it on screen.
    const QImage shot = w.grab().toImage();
    // The red corner, logical columns 0 to 3 of 20, lands in columns 16 to 19. Column 16 in row 2
    // is its innermost pixel and column 15 is the first white one.
    EXPECT_EQ(shot.pixel(19, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(16, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(15, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
