/*
 * Checks the conversion between document lengths and the text shown in millimetres, inches or
 * points. Lengths are whole numbers at 720 to the inch, so 720 is 25.4 mm or 72 points. Formatting
 * and parsing both follow the user locale, which each test sets before converting. The remaining
 * tests cover spin steps, plain conversions and the choice of display unit.
 */
#include "docenv.h"
#include "vx/base/locale.h"
#include "vx/document/unitconv.h"

#include <gtest/gtest.h>

namespace {

class DocUnits : public ::testing::Test {
protected:
    void SetUp() override { doctest::Prepare(); }
    // The locale is shared by the whole process and would carry over into later tests.
    void TearDown() override { vx::ResetUserLocale(); }
    static CUnitConv Unit(int u)
    {
        CUnitConv c;
        // At 720 to the inch, a point is exactly 10 units and a millimetre about 28.35, so
        // millimetre values usually need rounding.
        c.Set(u, 720);
        return c;
    }
};

struct FormatCase {
    const char* locale;
    int unit;
    int length;
    bool symbol;
    bool fine;
    const char16_t* expected;
};

TEST_F(DocUnits, FormatsInTheLocaleWithTrailingZerosRemoved)
{
    // 1080 / 720 gives 1.5, and 720000 / 720 gives 1000, which shows the grouping sign. Without
    // the fine flag 25.4 mm is shown as 25, while inches keep their decimals.
    const FormatCase cases[] = {
        {"en_US", VX_UNIT_MM, 720, true, true, u"25.4 mm"},
        {"en_US", VX_UNIT_MM, 720, true, false, u"25 mm"},
        {"en_US", VX_UNIT_INCH, 720, true, false, u"1 \""},
        {"en_US", VX_UNIT_POINT, 720, true, false, u"72 pt."},
        {"en_US", VX_UNIT_INCH, 1080, false, false, u"1.5"},
        {"en_US", VX_UNIT_INCH, 1800, false, false, u"2.5"},
        {"en_US", VX_UNIT_INCH, -1080, false, false, u"-1.5"},
        {"en_US", VX_UNIT_INCH, 720000, false, false, u"1,000"},
        {"de_DE", VX_UNIT_INCH, 1080, false, false, u"1,5"},
        {"de_DE", VX_UNIT_MM, 720, true, true, u"25,4 mm"},
        {"de_DE", VX_UNIT_INCH, 720000, false, false, u"1.000"},
        {"en_US", 7, 720, true, false, u"72 pt."}, // unknown units count as points
    };
    for (const auto& c : cases) {
        vx::SetUserLocale(c.locale);
        EXPECT_EQ(std::u16string(Unit(c.unit).Format(c.length, c.symbol, c.fine).GetString()), c.expected)
            << c.locale << " unit " << c.unit << " length " << c.length;
    }
}

struct ParseCase {
    const char* locale;
    int unit;
    const char16_t* text;
    int defaultLength;
    int expected;
};

TEST_F(DocUnits, ParsesWithTheLocaleSeparators)
{
    // A grouping sign is skipped, so 1.5 in German reads as 15 inches, or 10800. Blank text and
    // text without a number give the default, while a unit after the number is ignored. The
    // invisible direction mark before 10 is skipped too, and 10 mm is 283.46, stored as 283.
    // Values too large stop at the same magnitude on both sides.
    const ParseCase cases[] = {
        {"de_DE", VX_UNIT_INCH, u"1,5", 0, 1080},
        {"de_DE", VX_UNIT_INCH, u"1.5", 0, 10800}, // the period is grouping there
        {"en_US", VX_UNIT_INCH, u"1.5", 0, 1080},
        {"en_US", VX_UNIT_INCH, u"1,5", 0, 10800},
        {"en_US", VX_UNIT_MM, u"   ", 77, 77},
        {"en_US", VX_UNIT_MM, u"abc", 77, 77},
        {"en_US", VX_UNIT_MM, u"  25.4 mm", 0, 720},
        {"en_US", VX_UNIT_MM, u"\u200E10", 0, 283},
        {"en_US", VX_UNIT_POINT, u"72", 0, 720},
        {"en_US", VX_UNIT_POINT, u"1d1", 0, 100}, // the classic runtime's exponent letter
        {"en_US", VX_UNIT_INCH, u"99999999999", 0, 2147483647},
        {"en_US", VX_UNIT_INCH, u"-99999999999", 0, -2147483647},
    };
    for (const auto& c : cases) {
        vx::SetUserLocale(c.locale);
        const std::u16string text = c.text;
        EXPECT_EQ(Unit(c.unit).Parse(text.c_str(), c.defaultLength), c.expected)
            << c.locale << " " << std::string(text.begin(), text.end());
    }
}

TEST_F(DocUnits, AnUneditedValueKeepsTheDefaultExactly)
{
    vx::SetUserLocale("en_US");
    CUnitConv mm = Unit(VX_UNIT_MM);
    CString exact;
    // 29 units are about 1.0231 mm, and 17 significant digits carry a double through text without
    // loss. The format writes a period, so the locale must be one that reads it as the decimal
    // sign.
    exact.Format(u"%.17g", mm.ToUnitValue(29));
    EXPECT_EQ(mm.Parse(exact, 29), 29);
}

TEST_F(DocUnits, AFormattedValueReadsBackInBothLocales)
{
    for (const char* locale : {"en_US", "hu_HU", "de_DE"}) {
        vx::SetUserLocale(locale);
        for (int unit : {VX_UNIT_MM, VX_UNIT_INCH, VX_UNIT_POINT}) {
            CUnitConv conv = Unit(unit);
            // 123456 is about 4355 mm, long enough to bring in the grouping sign.
            for (int length : {0, 10, 72, 360, 1080, 7200, 123456}) {
                // The default of -1 exposes a failed parse for lengths beyond one step. That
                // tolerance is needed because formatting rounds to the displayed decimals.
                const int back = conv.Parse(conv.Format(length, FALSE, TRUE), -1);
                EXPECT_NEAR(back, length, conv.StepSize()) << locale << " unit " << unit << " " << length;
            }
        }
    }
}

TEST_F(DocUnits, StepsSnapToTheDisplayGridAndStopAtTheRange)
{
    // From 30 the nearest millimetre is 1, so a step up lands on 2 mm, which is 56.7 and rounds to
    // 57. An inch steps by tenths, 72 units, and a point by 10. From 9990 the next grid point is
    // 10006, which stops at 10000; from 10 the step down stops at 5.
    struct Case {
        int unit, position, delta, lo, hi, expected;
    } cases[] = {
        {VX_UNIT_MM, 0, 1, 0, 10000, 28},
        {VX_UNIT_MM, 28, -1, 0, 10000, 0},
        {VX_UNIT_MM, 30, 1, 0, 10000, 57}, // the grid points are MulDiv(k, 7200, 254)
        {VX_UNIT_INCH, 0, 1, 0, 10000, 72},
        {VX_UNIT_POINT, 0, 3, 0, 10000, 30},
        {VX_UNIT_MM, 9990, 1, 0, 10000, 10000},
        {VX_UNIT_MM, 10, -1, 5, 10000, 5},
    };
    for (const auto& c : cases) {
        int delta = c.delta;
        const int got = Unit(c.unit).StepSpinValue(c.position, delta, c.lo, c.hi);
        EXPECT_EQ(got, c.expected) << c.unit << " " << c.position << " " << c.delta;
        // The delta is passed by reference and returns the distance really moved, 27 for the step
        // from 30 to 57.
        EXPECT_EQ(delta, got - c.position);
    }
}

TEST_F(DocUnits, ConversionsByUnit)
{
    // The results count display steps: whole millimetres, tenths of an inch and whole points.
    EXPECT_EQ(Unit(VX_UNIT_MM).ScaleByUnit(720), 25);
    EXPECT_EQ(Unit(VX_UNIT_INCH).ScaleByUnit(720), 10);
    EXPECT_EQ(Unit(VX_UNIT_POINT).ScaleByUnit(720), 72);
    EXPECT_EQ(Unit(VX_UNIT_MM).ScaleSpinToModel(1, 0), 28);
    EXPECT_EQ(Unit(VX_UNIT_MM).FromUnitValue(25.4), 720);
    EXPECT_DOUBLE_EQ(Unit(VX_UNIT_POINT).ToUnitValue(15), 1.5);
}

TEST_F(DocUnits, DisplayUnitWithoutRawFlagNeverAnswersPoints)
{
    vx::SetUserLocale("en_US");
    SetDisplayUnit(VX_UNIT_POINT);
    EXPECT_EQ(GetDisplayUnit(TRUE), VX_UNIT_POINT);
    // With points stored, the locale chooses instead: inches for en_US, millimetres for hu_HU.
    EXPECT_EQ(GetDisplayUnit(FALSE), VX_UNIT_INCH);
    vx::SetUserLocale("hu_HU");
    EXPECT_EQ(GetDisplayUnit(FALSE), VX_UNIT_MM);
    // TearDown resets only the locale, so the display unit is set back here.
    SetDisplayUnit(VX_UNIT_MM);
}

} // namespace
