// The text frame's outline and background as drawn: thick pens kept inside the object, dashes
// laid out for the device, pattern and texture fills, monochrome textures in the mask pass.
#include "docenv.h"
#include "docfixture.h"
#include "vx/base/file.h"
#include "vx/document/fontobj.h"
#include "vx/document/objdraw.h"
#include "vx/document/objstyle.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/testing/testapp.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

namespace {

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kWhite = 0xFFFFFF;

class X11FontObjDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        saved_ = CVxPanel::AdjustDrawSetting();
        Fresh();
    }
    void TearDown() override
    {
        CVxPanel::AdjustDrawSetting() = saved_;
        vx::SetTextureLibraryForTests(nullptr);
        dc.SelectStockObject(BLACK_PEN);
    }
    void Fresh()
    {
        dc.SelectStockObject(BLACK_PEN);
        image = QImage(40, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(dc.AttachImage(&image));
    }
    QRgb At(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }
    // The last column (row) of row (column) `at` that is not white; -1 for none.
    int LastInRow(int y) const
    {
        for (int x = image.width() - 1; x >= 0; --x)
            if (At(x, y) != kWhite)
                return x;
        return -1;
    }
    int LastInColumn(int x) const
    {
        for (int y = image.height() - 1; y >= 0; --y)
            if (At(x, y) != kWhite)
                return y;
        return -1;
    }
    int FirstInRow(int y) const
    {
        for (int x = 0; x < image.width(); ++x)
            if (At(x, y) != kWhite)
                return x;
        return -1;
    }
    QImage image;
    CDC dc;
    int saved_ = 0;
};

TEST_F(X11FontObjDraw, ThickPensStayInsideTheFrame)
{
    struct Edges {
        int left, right, bottom;
    };
    auto outline = [&](int adjust, int width) {
        Fresh();
        // Made first: the first text object loads the style defaults, AdjustDraw with them.
        CFontObj obj(RECT{5, 5, 30, 30});
        CVxPanel::AdjustDrawSetting() = adjust;
        CPen pen(PS_SOLID, width, RGB(0, 0, 0));
        CPen* old = dc.SelectObject(&pen);
        obj.DrawOutline(&dc, obj.m_rect, 0);
        dc.SelectObject(old);
        return Edges{FirstInRow(17), LastInRow(17), LastInColumn(17)};
    };
    const Edges thick = outline(0, 3);
    const Edges thickAdjusted = outline(2, 3);
    // One device pixel in from the right and the bottom; the left edge stays.
    EXPECT_EQ(thickAdjusted.left, thick.left);
    EXPECT_EQ(thickAdjusted.right, thick.right - 1);
    EXPECT_EQ(thickAdjusted.bottom, thick.bottom - 1);
    // A pen of one pixel is left alone.
    const Edges thin = outline(0, 1);
    const Edges thinAdjusted = outline(2, 1);
    EXPECT_EQ(thinAdjusted.right, thin.right);
    EXPECT_EQ(thinAdjusted.bottom, thin.bottom);
    EXPECT_GT(thin.right, 0);
}

TEST_F(X11FontObjDraw, DashesSolidAndNoOutline)
{
    CVxPanel::AdjustDrawSetting() = 0;
    struct Case {
        const char* what;
        int style;
        BYTE arrowBegin, arrowEnd;
        bool drawn, gaps;
    } cases[] = {
        {"solid", PS_SOLID, 0, 0, true, false},
        {"dash", PS_DASH, 0, 0, true, true},
        {"dash with line ends", PS_DASH, 3, 4, true, true},
        {"dot", PS_DOT, 0, 0, true, true},
        {"dash dot dot", PS_DASHDOTDOT, 0, 0, true, true},
        {"none", PS_NULL, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        // Three units: a quarter point and more is dashed by the outline's own patterns.
        CPen pen(c.style, 3, RGB(0, 0, 0));
        CPen* old = dc.SelectObject(&pen);
        CFontObj obj(RECT{4, 4, 36, 36});
        obj.m_arrowBegin = c.arrowBegin;
        obj.m_arrowEnd = c.arrowEnd;
        obj.DrawOutline(&dc, obj.m_rect, 0);
        dc.SelectObject(old);
        int black = 0, white = 0;
        for (int x = 5; x < 35; ++x)
            (At(x, 4) == kBlack ? black : white) += 1;
        EXPECT_EQ(black > 0, c.drawn);
        EXPECT_EQ(white > 0, c.gaps || !c.drawn);
        // The other edges are drawn the same way.
        int left = 0, right = 0;
        for (int y = 6; y < 34; ++y) {
            left += At(4, y) == kBlack ? 1 : 0;
            right += At(35, y) == kBlack ? 1 : 0;
        }
        EXPECT_EQ(left > 0, c.drawn);
        EXPECT_EQ(right > 0, c.drawn);
        EXPECT_EQ(left < 28, c.gaps || !c.drawn);
    }
    // A three-unit dash is laid out in multiples of the width: 18 drawn, 6 left out, the
    // pattern running on round the corners: the outline starts at the bottom left, so the top
    // edge, walked from the right, ends in the dash that goes on down the left edge.
    Fresh();
    CPen dash(PS_DASH, 3, RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&dash);
    CFontObj obj(RECT{4, 4, 36, 36});
    obj.DrawOutline(&dc, obj.m_rect, 0);
    dc.SelectObject(old);
    std::string row;
    for (int x = 4; x <= 35; ++x)
        row += At(x, 4) == kBlack ? '#' : '.';
    EXPECT_EQ(row, "##################......########") << row;
}

// Textures 531 (colour: blue at the tile's corner, else red) and 561 (monochrome: black at
// (1, 1), else white) of a fixture texture library.
std::shared_ptr<vx::ResourceLibrary> Textures()
{
    QImage colour(4, 4, QImage::Format_RGB32);
    colour.fill(qRgb(255, 0, 0));
    colour.setPixel(0, 0, qRgb(0, 0, 255));
    QImage mono(4, 4, QImage::Format_RGB32);
    mono.fill(Qt::white);
    mono.setPixel(1, 1, qRgb(0, 0, 0));
    return doctest::ResourceBuilder()
        .Bitmap(531, vx::Dib::FromImage(colour, 24).ToBmpFile())
        .Bitmap(561, vx::Dib::FromImage(mono, 24).ToBmpFile())
        .Build();
}

TEST_F(X11FontObjDraw, PatternTextureAndMonochromeFills)
{
    CVxPanel::AdjustDrawSetting() = 0;
    auto textures = Textures();
    ASSERT_TRUE(textures);
    struct Case {
        const char* what;
        UINT style;
        int number;
        UINT flags;
        bool library;
        QRgb at00, at10, at11, at40;
    } cases[] = {
        // The strip's pattern 1: one black pixel in each 8 by 8 cell.
        {"pattern", 3, 1, 0, true, kBlack, kWhite, kWhite, kWhite},
        {"texture", 5, 2, 0, true, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF},
        {"texture, other dib style", 6, 2, 0, true, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF},
        // The monochrome pass takes the second set, in the DC's black and white.
        {"monochrome texture", 5, 2, 0x40, true, kWhite, kWhite, kBlack, kWhite},
        {"texture not in the library", 5, 3, 0, true, kWhite, kWhite, kWhite, kWhite},
        {"no library", 5, 2, 0, false, kWhite, kWhite, kWhite, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        vx::SetTextureLibraryForTests(c.library ? textures : nullptr);
        // Without a library of its own the fill looks in a program folder that has none.
        if (!c.library)
            vx::SetProgramPathForTests("/nonexistent/VxDesigner");
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkColor(RGB(255, 255, 255));
        CFontObj obj(RECT{0, 0, 16, 16});
        obj.SetLogBrush(c.style, RGB(0, 255, 0), ULONG_PTR(c.number));
        obj.FillBackground(&dc, obj.m_rect, c.flags);
        vx::SetProgramPathForTests("");
        EXPECT_EQ(At(0, 0), c.at00);
        EXPECT_EQ(At(1, 0), c.at10);
        EXPECT_EQ(At(1, 1), c.at11);
        EXPECT_EQ(At(4, 0), c.at40);
        // Nothing lands outside the frame.
        EXPECT_EQ(At(16, 0), kWhite);
        EXPECT_EQ(At(0, 16), kWhite);
    }
}

TEST_F(X11FontObjDraw, FillFollowsThePenWidthCorrection)
{
    vx::SetTextureLibraryForTests(Textures());
    for (const int width : {1, 3}) {
        SCOPED_TRACE(width);
        Fresh();
        CFontObj obj(RECT{0, 0, 12, 12});
        CVxPanel::AdjustDrawSetting() = 2;
        CPen pen(PS_SOLID, width, RGB(0, 0, 0));
        CPen* old = dc.SelectObject(&pen);
        obj.SetLogBrush(5, 0, 2);
        obj.FillBackground(&dc, obj.m_rect, 0);
        dc.SelectObject(old);
        const int last = width > 1 ? 10 : 11;
        EXPECT_EQ(LastInRow(2), last);
        EXPECT_EQ(LastInColumn(2), last);
    }
}

} // namespace
