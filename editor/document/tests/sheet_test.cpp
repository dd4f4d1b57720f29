/*
 * Checks the paper model CLayoutSheet with no printer bound: starting values, margin limits,
 * screen sides, settings, theme reset, print bands and stored defaults. The tests set a sheet's
 * public fields directly, call one method, then read the fields back. ApplySetting returns a bit
 * mask of what changed, with 0 for no change. What the sheets share is SheetProfile(), so the
 * tests that change it by hand put the value back at the end.
 */
#include "docenv.h"
#include "vx/document/layoutsheet.h"

#include <gtest/gtest.h>

namespace {

class DocSheet : public ::testing::Test {
protected:
    void SetUp() override { doctest::Prepare(); }
};

TEST_F(DocSheet, ANewSheetWithoutAPrinter)
{
    CLayoutSheet s;
    ASSERT_EQ(s.GetPrinter(), nullptr); // the tests run without a spooler
    EXPECT_EQ(s.m_width, 680);
    EXPECT_EQ(s.m_height, 1984);
    EXPECT_EQ(s.m_orientation, 0);
    EXPECT_EQ(s.m_mediaKind, 2);
    EXPECT_EQ(s.m_margins, (RECT{}));
    EXPECT_EQ(s.m_split, 1);
    EXPECT_TRUE(s.m_autoLength);
    // With orientation 0 the length of 1984 runs across the screen and the width of 680 runs down
    // it.
    EXPECT_EQ(s.GetPaperRect(), CRect(0, 0, 1984, 680));
    EXPECT_EQ(s.GetPrinterResolution(), CSize(720, 720));
    EXPECT_EQ(s.GetPrinterId(), 0u);
    EXPECT_TRUE(s.GetPrinterName().IsEmpty());
    EXPECT_EQ(s.UpdateFromPrinter(0x21E), 0);
    EXPECT_EQ(s.GetDirectPrintState(), -1);
    EXPECT_EQ(s.GetPrinterClass(), 3);
}

TEST_F(DocSheet, MarginsAreClampedToWhatThePaperLeaves)
{
    // Width limits apply to one split part: 680 / 3 is 226, and half of that is 113. Along the
    // length, half of 7200 gives 3600 even though the paper is 20000 long. The lower bound is the
    // printer's minimum, so zeros become 5, 6, 7, 8.
    struct Case {
        const char* what;
        int width, height, split;
        RECT minimum;
        RECT wanted;
        RECT expected;
    } cases[] = {
        // 30 mm asked on 24 mm tape: at most (680 - 20) / 2.
        {"wide margins on narrow tape", 680, 1984, 1, {20, 0, 10, 0}, {850, 0, 850, 0}, {330, 0, 330, 0}},
        {"a third of the width", 680, 1984, 3, {0, 0, 0, 0}, {500, 0, 500, 0}, {113, 0, 113, 0}},
        {"never more than ten inches of length", 680, 20000, 1, {0, 0, 0, 0}, {0, 9000, 0, 9000}, {0, 3600, 0, 3600}},
        {"minimums raise small margins", 680, 1984, 1, {5, 6, 7, 8}, {0, 0, 0, 0}, {5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        CLayoutSheet s;
        s.m_width = c.width;
        s.m_height = c.height;
        s.m_split = c.split;
        s.m_minMargins = c.minimum;
        s.SetMarginsClamped(c.wanted);
        EXPECT_EQ(s.m_margins, c.expected) << c.what;
        // The return value reports a change, so asking again for margins that clamp to the same
        // result must give false.
        EXPECT_FALSE(s.SetMarginsClamped(c.wanted)) << c.what;
    }

    // Orientation 1 makes side 0 the left margin, so the range starts at the left minimum of 20
    // and ends at the same 330 as in the table.
    CLayoutSheet s;
    s.m_minMargins = RECT{20, 0, 10, 0};
    int lo = 0, hi = 0;
    s.m_orientation = 1;
    s.GetMarginRange(0, lo, hi);
    EXPECT_EQ(lo, 20);
    EXPECT_EQ(hi, 330);
}

TEST_F(DocSheet, ScreenSidesInLandscape)
{
    CLayoutSheet s;
    // Four different values show which stored side answers: in orientation 0, screen sides 0 to 3
    // read top, right, bottom and left. An index outside 0 to 3 gives -1 from both the getter and
    // the setter.
    s.m_margins = RECT{1, 2, 3, 4};
    s.m_orientation = 0;
    EXPECT_EQ(s.GetMargin(0), 2);
    EXPECT_EQ(s.GetMargin(1), 3);
    EXPECT_EQ(s.GetMargin(2), 4);
    EXPECT_EQ(s.GetMargin(3), 1);
    EXPECT_EQ(s.GetMargin(4), -1);
    EXPECT_EQ(s.SetMargin(-1, 5), -1);
    EXPECT_EQ(s.SetMargin(0, 50), 50);
    EXPECT_EQ(s.m_margins.top, 50);
    s.m_orientation = 1;
    EXPECT_EQ(s.GetMargin(0), 1);
    RECT r{0, 0, 100, 100};
    EXPECT_TRUE(s.DeflateByMargins(r, RECT{1, 2, 3, 4}));
    EXPECT_EQ(r, (RECT{1, 2, 97, 96}));
    // The margins turn with the paper here: left moves by the top margin of 2, top by the right
    // margin of 3, right by 4 to 96 and bottom by 1 to 99.
    s.m_orientation = 0;
    r = RECT{0, 0, 100, 100};
    s.DeflateByMargins(r, RECT{1, 2, 3, 4});
    EXPECT_EQ(r, (RECT{2, 3, 96, 99}));
    EXPECT_FALSE(s.DeflateByMargins(r, RECT{}));
}

TEST_F(DocSheet, ShiftingMarginsIntoRange)
{
    // The sum of two opposite margins is kept while the short side borrows from the other: 5 and 1
    // with minimums of 3 become 3 and 3. A sum of 2 cannot cover both minimums, so that pair is
    // stored as given and the result is false.
    struct Case {
        RECT in, minimum, expected;
        bool shifted;
    } cases[] = {
        {{5, 0, 1, 0}, {3, 0, 3, 0}, {3, 0, 3, 0}, true},
        {{1, 0, 1, 0}, {3, 0, 3, 0}, {1, 0, 1, 0}, false},
        {{1, 0, 9, 0}, {3, 0, 3, 0}, {3, 0, 7, 0}, true},
        {{0, 2, 0, 8}, {0, 4, 0, 1}, {0, 4, 0, 6}, true},
    };
    for (const auto& c : cases) {
        CLayoutSheet s;
        s.m_minMargins = c.minimum;
        EXPECT_EQ(s.ShiftMarginsIntoRange(c.in) != FALSE, c.shifted);
        EXPECT_EQ(s.m_margins, c.expected);
    }
}

TEST_F(DocSheet, ApplyingSettings)
{
    CLayoutSheet s;
    EXPECT_EQ(s.ApplySetting(1, 3000, FALSE), 0x21Eu);
    EXPECT_EQ(s.m_height, 3000);
    EXPECT_EQ(s.ApplySetting(4, 100, FALSE), 8u);
    EXPECT_EQ(s.m_margins.top, 100);
    EXPECT_EQ(s.ApplySetting(4, 100, FALSE), 0u); // nothing changed
    EXPECT_EQ(s.ApplySetting(0x200, -5, FALSE), 0u); // negative is 0, as it was
    EXPECT_EQ(s.ApplySetting(12345, 1, FALSE), 0u);

    EXPECT_EQ(s.ApplySetting(16, 7, FALSE), 0x11Cu);
    EXPECT_FALSE(s.m_autoLength);
    EXPECT_EQ(s.m_format, 7u);

    RECT extent{0, 0, 1500, 300};
    s.m_autoLength = TRUE;
    s.ApplySetting(8, 0, FALSE, &extent);
    EXPECT_FALSE(s.m_autoLength);
    EXPECT_EQ(s.m_height, 1500); // the extent along the length in landscape

    // Mode 3 goes by shape: 100 by 62 turns to 0 and 62 by 100 to 1, while 100 by 80 is too near
    // square and keeps the starting orientation. Modes 0 and 1 set that orientation whatever the
    // shape.
    struct Case {
        RECT rect;
        int mode;
        int start;
        int expected;
    } media[] = {
        {{0, 0, 100, 62}, 3, 1, 0},
        {{0, 0, 100, 80}, 3, 1, 1},
        {{0, 0, 100, 80}, 3, 0, 0},
        {{0, 0, 62, 100}, 3, 0, 1},
        {{0, 0, 100, 62}, 1, 0, 1},
        {{0, 0, 100, 62}, 0, 1, 0},
    };
    for (const auto& c : media) {
        CLayoutSheet m;
        m.m_orientation = c.start;
        VxSheetMedium medium;
        medium.rect = c.rect;
        medium.orientationMode = c.mode;
        m.ApplySetting(0x800, reinterpret_cast<INT_PTR>(&medium), FALSE);
        EXPECT_EQ(m.m_orientation, c.expected) << c.rect.right << "x" << c.rect.bottom << " mode " << c.mode;
        EXPECT_EQ(m.m_format, 0u);
    }

    CLayoutSheet paper;
    paper.m_orientation = 0;
    // In orientation 0 the rectangle's horizontal extent is the length, so 2000 goes to m_height
    // and 500 to m_width.
    RECT r{0, 0, 2000, 500};
    EXPECT_EQ(paper.ApplySetting(0x400, reinterpret_cast<INT_PTR>(&r), FALSE) & 0x0E, 0x0Eu);
    EXPECT_EQ(paper.m_width, 500);
    EXPECT_EQ(paper.m_height, 2000);
    EXPECT_FALSE(paper.m_autoLength); // the length changed by hand

    CLayoutSheet copy;
    EXPECT_EQ(copy.ApplySetting(-1, reinterpret_cast<INT_PTR>(&paper), FALSE), 0x41Fu);
    EXPECT_EQ(copy.m_width, 500);
}

TEST_F(DocSheet, ThemeIsResetWhenThemesAreHidden)
{
    SheetProfile().showTheme = FALSE;
    CLayoutSheet s;
    EXPECT_EQ(s.m_theme, 0);
    s.m_theme = 5;
    s.ApplySetting(1, 2000, FALSE);
    EXPECT_EQ(s.m_theme, 0);
    s.m_theme = 5;
    s.ApplySetting(4, 10, FALSE); // margins keep the theme
    EXPECT_EQ(s.m_theme, 5);
    // The checks above are EXPECTs, so a failing one still reaches this line and themes are shown
    // again.
    SheetProfile().showTheme = TRUE;
}

TEST_F(DocSheet, PrintBands)
{
    CLayoutSheet s;
    SIZE size;
    s.m_mediaKind = 10;
    s.m_orientation = 0;
    s.GetPrintBandSize(size, TRUE);
    EXPECT_EQ(size.cx, 2048);
    EXPECT_EQ(size.cy, 1024);
    s.m_mediaKind = 0;
    s.GetPrintBandSize(size, TRUE);
    EXPECT_EQ(size.cx, 4096);
    EXPECT_EQ(size.cy, 512);
    s.m_orientation = 1;
    s.GetPrintBandSize(size, FALSE);
    EXPECT_EQ(size.cx, 512);
    EXPECT_EQ(size.cy, 1024);
}

TEST_F(DocSheet, SheetDefaultsRoundTripThroughTheProfile)
{
    // The values differ from a new sheet's defaults, so a load that did nothing would fail the
    // checks.
    CLayoutSheet s;
    s.m_width = 700;
    s.m_height = 2000;
    s.m_orientation = 1;
    s.m_autoLength = FALSE;
    s.m_margins = RECT{1, 2, 3, 4};
    s.m_split = 2;
    s.SaveSheetDefaults();
    CLayoutSheet t;
    t.LoadSheetDefaults();
    EXPECT_EQ(t.m_width, 700);
    EXPECT_EQ(t.m_height, 2000);
    EXPECT_EQ(t.m_orientation, 1);
    EXPECT_FALSE(t.m_autoLength);
    EXPECT_EQ(t.m_margins, (RECT{1, 2, 3, 4}));
    EXPECT_EQ(t.m_split, 2);
    // Saving put FALSE into the shared profile.
    SheetProfile().autoLength = TRUE;
}

} // namespace
