// GDI+ text: alignment, clipping, anchoring and measuring.
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiplus.h"
#include "vx/testing/testapp.h"

#include <gtest/gtest.h>

using namespace Gdiplus;

namespace {

const WCHAR kFace[] = u"DejaVu Sans";

// Columns that hold ink (any pixel darker than mid grey).
struct Ink {
    // The starting values are reversed extremes, so the first dark pixel sets all four edges, and
    // a right edge still at -1 means no ink.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    bool any() const { return right >= 0; }
};
Ink InkOf(const Bitmap& b)
{
    Ink k;
    for (int y = 0; y < int(b.GetHeight()); ++y)
        for (int x = 0; x < int(b.GetWidth()); ++x)
            if (qGray(b.Image().pixel(x, y)) < 128) {
                k.left = std::min(k.left, x);
                k.right = std::max(k.right, x);
                k.top = std::min(k.top, y);
                k.bottom = std::max(k.bottom, y);
            }
    return k;
}

Ink Draw(const WCHAR* text, const RectF& layout, const StringFormat* format, int w = 60, int h = 30)
{
    // Fonts need a running Qt application, so this comes before any text is drawn or measured.
    vx::EnsureTestApplication();
    Bitmap bmp(w, h);
    Graphics g(&bmp);
    g.Clear(Color(255, 255, 255));
    Font font(kFace, 12, FontStyleRegular, UnitPixel);
    SolidBrush black(Color(0, 0, 0));
    // A length of -1 means the text runs to its terminating zero.
    EXPECT_EQ(g.DrawString(text, -1, &font, layout, format, &black), Ok);
    return InkOf(bmp);
}

TEST(GdiPlusText, AlignmentInTheLayoutBox)
{
    // The first format keeps its defaults, so the near case checks what a plain StringFormat does.
    StringFormat near, centre, far;
    centre.SetAlignment(StringAlignmentCenter);
    centre.SetLineAlignment(StringAlignmentCenter);
    far.SetAlignment(StringAlignmentFar);
    far.SetLineAlignment(StringAlignmentFar);
    const RectF box(0, 0, 60, 30);
    const Ink a = Draw(u"Hi", box, &near), b = Draw(u"Hi", box, &centre), c = Draw(u"Hi", box, &far);
    ASSERT_TRUE(a.any() && b.any() && c.any());
    EXPECT_LT(a.left, 5);
    // The box is 60 x 30, so the ink should centre on (30, 15); the tolerance covers side bearings
    // and the space above and below the letters.
    EXPECT_NEAR((b.left + b.right) / 2.0, 30, 4);
    EXPECT_NEAR((b.top + b.bottom) / 2.0, 15, 4);
    EXPECT_GT(c.right, 54);
    EXPECT_GT(c.bottom, b.bottom);
    // Right to left swaps near and far.
    StringFormat rtl(StringFormatFlagsDirectionRightToLeft);
    // The alignment is still the default near, yet the text must now end at the right edge.
    EXPECT_GT(Draw(u"Hi", box, &rtl).right, 54);
}

TEST(GdiPlusText, ClippingWrappingAndAnchors)
{
    StringFormat noWrap(StringFormatFlagsNoWrap);
    const Ink clipped = Draw(u"WWWWWWWW", RectF(0, 0, 12, 30), &noWrap);
    // The box covers columns 0 to 11, and the eight letters are far wider, so ink at column 12 or
    // beyond would mean the clip failed.
    EXPECT_LE(clipped.right, 11);
    StringFormat noClip(StringFormatFlagsNoWrap | StringFormatFlagsNoClip);
    EXPECT_GT(Draw(u"WWWWWWWW", RectF(0, 0, 12, 30), &noClip).right, 20);
    // Words wrap onto further lines inside the box.
    const Ink wrapped = Draw(u"ab cd ef", RectF(0, 0, 22, 60), nullptr, 60, 60);
    // A single line of this 12 pixel font ends above row 20, so ink further down proves a second
    // line.
    EXPECT_GT(wrapped.bottom, 20);
    EXPECT_LE(wrapped.right, 21);
    // At a point: the far edge of the text ends at the anchor.
    StringFormat far;
    far.SetAlignment(StringAlignmentFar);
    // A layout of zero size acts as an anchor point, so far alignment puts the text to the left of
    // x 40.
    const Ink anchored = Draw(u"Hi", RectF(40, 5, 0, 0), &far);
    EXPECT_LE(anchored.right, 41);
    EXPECT_GT(anchored.left, 20);
}

TEST(GdiPlusText, MeasureAndFonts)
{
    vx::EnsureTestApplication();
    Bitmap bmp(10, 10);
    Graphics g(&bmp);
    Font font(kFace, 12, FontStyleRegular, UnitPixel);
    RectF one, two, lines, single;
    ASSERT_EQ(g.MeasureString(u"ab", -1, &font, RectF(0, 0, 0, 0), nullptr, &one), Ok);
    g.MeasureString(u"abab", -1, &font, RectF(0, 0, 0, 0), nullptr, &two);
    // The factor is 1.5 and not 2, which leaves room for a fixed margin in the measured width.
    EXPECT_GT(two.Width, one.Width * 1.5f);
    g.MeasureString(u"a", -1, &font, RectF(0, 0, 0, 0), nullptr, &single);
    g.MeasureString(u"a\r\nb", -1, &font, RectF(0, 0, 0, 0), nullptr, &lines);
    // The carriage return and line feed count as one break; counted separately they would give
    // three lines.
    EXPECT_NEAR(lines.Height, 2 * single.Height, 2);
    // Points follow the resolution: 9 points at 96 dpi are 12 pixels.
    Font points(kFace, 9, FontStyleRegular, UnitPoint);
    // A point is 1/72 inch, so 9 x 96 / 72 = 12.
    EXPECT_EQ(points.ToQFont(96).pixelSize(), 12);
    EXPECT_EQ(g.MeasureString(u"a", -1, nullptr, RectF(), nullptr, &one), InvalidParameter);
    Font bad(kFace, 0);
    EXPECT_EQ(bad.GetLastStatus(), InvalidParameter);

    LOGFONTW lf;
    // A negative height gives the character height itself, so the converted font has size 14 in
    // pixels.
    lf.lfHeight = -14;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfFaceName[0] = u'X';
    CFont gdi;
    gdi.CreateFontIndirect(&lf);
    Font fromGdi(nullptr, &gdi);
    ASSERT_EQ(fromGdi.GetLastStatus(), Ok);
    EXPECT_EQ(fromGdi.GetSize(), 14);
    EXPECT_EQ(fromGdi.GetUnit(), UnitPixel);
    // The bold weight and the italic flag are separate LOGFONT fields but merge into one style
    // value.
    EXPECT_EQ(fromGdi.GetStyle(), FontStyleBoldItalic);
    EXPECT_EQ(fromGdi.GetFamily(), QStringLiteral("X"));

    // On a DC the logical inch sets the point size.
    QImage img(4, 4, QImage::Format_RGB32);
    CDC dc;
    dc.AttachImage(&img, 300, 300);
    Graphics onDc(&dc);
    // The Graphics must take the 300 dpi given to AttachImage; at that resolution 9 points would
    // be 37.5 pixels instead of 12.
    EXPECT_EQ(onDc.GetDpiY(), 300);
}

}  // namespace
