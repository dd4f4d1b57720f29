// Fitting modes and resizing of text objects on the text layer's own fonts (Liberation Mono:
// 60 units a character at 10 pt).
#include "font_test_env.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kChar = 60;

class TextFitTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(UseUiPack());
    }
    static CVxFontInfo Font(int size = 100, const char16_t* face = u"Liberation Mono")
    {
        CVxFontInfo f;
        f.SetFace(face, 0);
        f.SetPoint(size, size);
        return f;
    }
    // A text of a fixed frame in a mode, starting from orgPoint = size.
    static std::unique_ptr<CTextObj> Fixed(const char16_t* text, const RECT& frame, int control, BOOL shrink,
                                           BOOL autoLF, BOOL aspect, int size = 200)
    {
        auto t = std::make_unique<CTextObj>(frame);
        t->m_font = Font(size);
        t->m_orgPoint = size;
        t->m_control = control;
        t->m_shrink = shrink;
        t->m_autoLF = autoLF;
        t->m_aspectNormal = aspect;
        t->m_clipFrame = FALSE;
        t->m_frameFollowsText = FALSE;
        t->m_verticalAlignment = VX_VALIGN_TOP;
        t->SetText(text);
        return t;
    }
    static int LargestSize(const CTextObj& t)
    {
        int m = 0;
        for (CVxString* r : DisplayRuns(t))
            m = std::max(m, r->m_font.m_size);
        return m;
    }
    static bool Fits(const CTextObj& t)
    {
        const RECT inner = t.GetInnerFrame();
        const CRect text(t.m_textRect);
        return text.Width() <= inner.right - inner.left && text.Height() <= inner.bottom - inner.top;
    }
};

TEST_F(TextFitTest, UniformShrinkFindsHalfTheSizeAndGrowsBackToOrgPointOnly)
{
    // Twenty characters of 20 points need 2400 units; the frame has 1200.
    auto t = Fixed(u"abcdefghijklmnopqrst", RECT{0, 0, 1200, 400}, VX_FIXEDFRAME, TRUE, FALSE, TRUE);
    EXPECT_TRUE(Fits(*t));
    EXPECT_NEAR(LargestSize(*t), 100, 3);
    EXPECT_EQ(CRect(t->m_rect), CRect(0, 0, 1200, 400));
    // A larger frame brings the size back, but never beyond where the fit started.
    t->SetRect(RECT{0, 0, 2500, 400});
    EXPECT_EQ(LargestSize(*t), 200);
    t->SetRect(RECT{0, 0, 9000, 2000});
    EXPECT_EQ(LargestSize(*t), 200);
    EXPECT_EQ(t->m_widthScale, 10000);
}

TEST_F(TextFitTest, CondensedShrinkOnlyCondensesTextThatIsTooLong)
{
    auto longText = Fixed(u"abcdefghijklmnopqrst", RECT{0, 0, 1200, 400}, VX_FIXEDFRAME, TRUE, FALSE, FALSE);
    EXPECT_LT(longText->m_widthScale, 10000);
    EXPECT_GT(longText->m_widthScale, 4000);
    EXPECT_LE(CRect(longText->m_textRect).Width(), 1200 + 8);
    auto shortText = Fixed(u"abc", RECT{0, 0, 1200, 400}, VX_FIXEDFRAME, TRUE, FALSE, FALSE);
    EXPECT_EQ(shortText->m_widthScale, 10000);
}

TEST_F(TextFitTest, WrappedFitStaysBetweenOnePointAndOrgPoint)
{
    struct Case {
        RECT frame;
        int low, high;
    } cases[] = {
        {RECT{0, 0, 600, 300}, 11, 199},    // shrinks to fit
        {RECT{0, 0, 6000, 3000}, 200, 200}, // room enough: the starting size
        {RECT{0, 0, 2, 2}, 10, 11},         // nothing fits: not below one point
    };
    for (const Case& c : cases) {
        for (int control : {VX_LONGTEXTFIXED, VX_FIXEDFRAME}) {
            auto t = Fixed(u"one two three four five six seven", c.frame, control, TRUE, TRUE, TRUE);
            const int size = LargestSize(*t);
            EXPECT_GE(size, c.low) << c.frame.right << " " << control;
            EXPECT_LE(size, c.high) << c.frame.right << " " << control;
            if (c.low > 10)
                EXPECT_TRUE(Fits(*t)) << c.frame.right;
            EXPECT_EQ(CRect(t->m_rect), CRect(c.frame)) << c.frame.right;
            EXPECT_EQ(t->m_control, control);
        }
    }
    // From a small frame to a large one the size comes back to orgPoint, one tenth at a time.
    auto t = Fixed(u"one two three four five six seven", RECT{0, 0, 600, 300}, VX_LONGTEXTFIXED, TRUE, TRUE, TRUE);
    const int small = LargestSize(*t);
    t->SetRect(RECT{0, 0, 900, 500});
    EXPECT_GT(LargestSize(*t), small);
    EXPECT_LE(LargestSize(*t), 200);
    EXPECT_TRUE(Fits(*t));
}

TEST_F(TextFitTest, FreeTextScalesWithItsFrame)
{
    auto t = std::make_unique<CTextObj>(RECT{100, 100, 200, 200});
    t->m_font = Font(100);
    t->m_verticalAlignment = VX_VALIGN_TOP;
    t->SetText(u"abcd");
    ASSERT_EQ(t->m_control, VX_FREE);
    const CRect before(t->m_rect);
    // The bottom-right corner dragged to twice the size doubles the font.
    t->MoveHandleTo(8, CPoint(before.left + 2 * before.Width(), before.top + 2 * before.Height()), 0);
    EXPECT_NEAR(LargestSize(*t), 200, 12);
    EXPECT_NEAR(CRect(t->m_rect).Width(), 2 * before.Width(), 2 * before.Width() / 10);
    // With the aspect kept, the right side alone doubles the height as well.
    auto a = std::make_unique<CTextObj>(RECT{100, 100, 200, 200});
    a->m_font = Font(100);
    a->m_aspectNormal = TRUE;
    a->SetText(u"abcd");
    const CRect start(a->m_rect);
    a->MoveHandleTo(5, CPoint(start.left + 2 * start.Width(), start.bottom), 0);
    EXPECT_NEAR(LargestSize(*a), 200, 12);
    EXPECT_NEAR(CRect(a->m_rect).Height(), 2 * start.Height(), start.Height() / 5);
}

TEST_F(TextFitTest, PastedAutoLengthTextFillsTheFrameHeightRunByRun)
{
    // Runs of two faces, too tall for the frame: every run takes the same ratio, so the text
    // is as high as the frame and the runs stay alike.
    CTextObj t(RECT{0, 0, 3000, 100});
    t.m_font = Font(200);
    t.m_control = VX_AUTOLEN;
    t.m_frameFollowsText = FALSE;
    t.m_verticalAlignment = VX_VALIGN_TOP;
    for (const char16_t* face : {u"Liberation Mono", u"Liberation Sans", u"Liberation Serif"}) {
        auto* r = new CVxString(Font(200, face));
        r->Insert(0, u"abc", 3);
        t.AppendRun(r);
    }
    t.SyncPlainText();
    t.m_fitAlongOnly = TRUE;
    t.RecalcLayout(1, 1, 0);
    t.m_fitAlongOnly = FALSE;
    std::vector<CVxString*> runs = DisplayRuns(t);
    ASSERT_EQ(runs.size(), 3u);
    for (CVxString* r : runs)
        EXPECT_NEAR(r->m_font.m_size, runs[0]->m_font.m_size, 3);
    EXPECT_LT(runs[0]->m_font.m_size, 120);
    EXPECT_NEAR(CRect(t.m_textRect).Height(), 100, 12);
    // The frame's length follows the text.
    EXPECT_NEAR(CRect(t.m_rect).Width(), CRect(t.m_textRect).Width(), 2);
}

TEST_F(TextFitTest, TurningSnappingAndFittingIntoATarget)
{
    // Combined characters written vertically turn a further 270 degrees.
    CTextObj c(RECT{0, 0, 200, 200});
    c.m_font = Font();
    c.SetText(u"ab");
    c.m_combinedChars = TRUE;
    c.m_vertical = TRUE;
    EXPECT_TRUE(c.SetAngle(180));
    EXPECT_EQ(c.m_angle, 90);
    CTextObj plain(RECT{0, 0, 200, 200});
    plain.m_font = Font();
    plain.SetText(u"ab");
    EXPECT_TRUE(plain.SetAngle(90));
    EXPECT_EQ(plain.m_angle, 90);
    for (CVxString* r : DisplayRuns(plain))
        EXPECT_EQ(r->m_nAngle, 900);

    // Below the smallest size class the text becomes FREE at that size.
    auto s = Fixed(u"ab", RECT{0, 0, 1000, 400}, VX_LONGTEXT, FALSE, FALSE, TRUE, 20);
    const int smallest = ::SnapFontSize(0, 4);
    ASSERT_GT(smallest, 20);
    s->SnapFontSize(4);
    EXPECT_EQ(s->m_control, VX_FREE);
    EXPECT_EQ(s->m_font.m_size, smallest);
    EXPECT_EQ(s->m_orgPoint, smallest);

    // Mode 4 shrinks only: a larger target leaves the sizes, a quarter of the area halves them.
    auto w = Fixed(u"ab", RECT{0, 0, 1000, 400}, VX_LONGTEXT, FALSE, FALSE, TRUE, 100);
    w->m_clipFrame = TRUE;
    w->FitToRect(RECT{0, 0, 2000, 800}, 4, 0);
    EXPECT_EQ(LargestSize(*w), 100);
    EXPECT_EQ(w->m_widthScale, 10000);
    w->m_rect = RECT{0, 0, 1000, 400};
    w->FitToRect(RECT{0, 0, 500, 200}, 4, 0);
    EXPECT_EQ(w->m_widthScale, 5000);
    EXPECT_LE(LargestSize(*w), 50);
    EXPECT_GE(LargestSize(*w), 40);

    CTextObj empty(RECT{0, 0, 1000, 400});
    empty.m_font = Font();
    empty.RecalcLayout(1, 1, 0);
    EXPECT_EQ(empty.ComputeFitSize(), empty.m_displayRuns.IsEmpty() ? empty.m_orgPoint : 960);
}

TEST_F(TextFitTest, AFixedFrameThatOverflowsStartsShrinking)
{
    auto t = Fixed(u"abcdefghijklmnopqrst", RECT{0, 0, 1200, 400}, VX_FIXEDFRAME, FALSE, FALSE, TRUE);
    t->m_clipFrame = TRUE;
    t->RecalcLayout(1, 1, 0);
    ASSERT_FALSE(t->TextFitsFrame());
    t->EnableShrinkIfOverflow();
    EXPECT_TRUE(t->m_shrink);
    EXPECT_FALSE(t->m_clipFrame);
    EXPECT_TRUE(t->TextFitsFrame());
    auto fits = Fixed(u"ab", RECT{0, 0, 1200, 400}, VX_FIXEDFRAME, FALSE, FALSE, TRUE);
    fits->EnableShrinkIfOverflow();
    EXPECT_FALSE(fits->m_shrink);
}

} // namespace
