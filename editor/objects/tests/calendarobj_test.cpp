// The calendar: the month grid and its order, sizes by format, the panel's first defaults,
// both label file forms, the rows of a month, and a rendering checked against a reference.
#include "datetime_testenv.h"
#include "refimage.h"
#include "vx/document/lblfile.h"
#include "vx/gdi/dc.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/objects/calendarobj.h"
#include "vx/objects/holiday.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <string>
#include <vector>

namespace {

using dttest::Narrow;

// An empty fixture: it adds nothing to the shared date and time set-up, but groups these tests
// under a suite name of their own.
class CalendarTest : public dttest::DateTimeTest {};

// Asks the object for its grid shape and month cells without drawing, setting the fields by hand
// before each call.
TEST_F(CalendarTest, GridShapesAndTheOrderOfMonths)
{
    CCalendarObj c(RECT{0, 0, 1200, 1200});
    // The grid cases need this format, because 18304 shows a single month whatever the row and
    // period say, as the end of the test checks.
    c.m_settings.format = 18305;
    struct {
        // In these cases calendarRow 1 to 3 fixes the number of columns and 4 to 6 fixes 1 to 3
        // rows; the other dimension is the period divided by that, rounded up. Row 2 with 5 months
        // gives 3 rows of 2, while row 5 with 5 months gives 2 rows of 3.
        int row, period, rows, columns;
    } grids[] = {{2, 5, 3, 2}, {1, 4, 4, 1}, {3, 12, 4, 3}, {4, 5, 1, 5}, {5, 5, 2, 3}, {6, 7, 3, 3}};
    for (const auto& g : grids) {
        c.m_settings.calendarRow = g.row;
        c.m_settings.calendarPeriod = g.period;
        int rows = 0, columns = 0;
        c.GetGrid(rows, columns);
        EXPECT_EQ(rows, g.rows) << g.row << "/" << g.period;
        EXPECT_EQ(columns, g.columns) << g.row << "/" << g.period;
    }
    c.m_settings.calendarRow = 2;
    c.m_settings.calendarPeriod = 5;
    RECT cell{};
    EXPECT_FALSE(c.GetMonthCell(RECT{0, 0, 1200, 1200}, 5, cell)); // the sixth cell stays empty

    // A 2 x 2 grid: down each column first (0), or along each row (1); turned by the angle.
    c.m_settings.calendarPeriod = 4;
    struct {
        // The index k counts months from 0. In the 1200-unit square each cell is 600 wide, so with
        // align 0 month 1 lies at the lower left and with align 1 at the upper right. The angle
        // turns the cells clockwise: at 90 degrees month 0 moves from the upper left to the upper
        // right, and month 1 from there to the lower right.
        int align, angle, k;
        RECT cell;
    } cells[] = {{0, 0, 1, {0, 600, 600, 1200}},  {0, 0, 2, {600, 0, 1200, 600}},   {1, 0, 1, {600, 0, 1200, 600}},
                 {1, 0, 2, {0, 600, 600, 1200}},  {1, 90, 0, {600, 0, 1200, 600}},  {1, 180, 0, {600, 600, 1200, 1200}},
                 {1, 270, 0, {0, 600, 600, 1200}}, {1, 90, 1, {600, 600, 1200, 1200}}};
    for (const auto& k : cells) {
        c.m_settings.calendarAlign = k.align;
        c.m_angle = k.angle;
        ASSERT_TRUE(c.GetMonthCell(RECT{0, 0, 1200, 1200}, k.k, cell));
        EXPECT_EQ(cell, k.cell) << k.align << " " << k.angle << " " << k.k;
    }
    // Format 1 shows one month only.
    c.m_settings.format = 18304;
    c.m_angle = 0;
    EXPECT_TRUE(c.GetMonthCell(RECT{0, 0, 1200, 1200}, 0, cell));
    EXPECT_FALSE(c.GetMonthCell(RECT{0, 0, 1200, 1200}, 1, cell));
}

// ApplyFormatSize keeps the left and top edges and the height and derives the width from the
// height. The rectangle is set again before each call because the call overwrites it.
TEST_F(CalendarTest, FormatsSetTheFramesProportions)
{
    CCalendarObj c(RECT{100, 100, 500, 400});
    c.m_settings.format = 18304;
    c.ApplyFormatSize();
    // The height is 300, and format 18304 is ten times as wide as high: 100 + 3000 = 3100.
    EXPECT_EQ(c.m_rect, (RECT{100, 100, 3100, 400}));
    c.m_rect = RECT{100, 100, 500, 400};
    c.m_settings.format = 18305;
    c.ApplyFormatSize();
    // Format 18305 is twice as wide as high: 100 + 2 * 300 = 700.
    EXPECT_EQ(c.m_rect, (RECT{100, 100, 700, 400}));
    c.m_rect = RECT{100, 100, 400, 500};
    // Turned by 90 degrees the two sides change roles: the width of 300 is kept and the height
    // becomes 3000.
    c.m_angle = 90;
    c.m_settings.format = 18304;
    c.ApplyFormatSize();
    EXPECT_EQ(c.m_rect, (RECT{100, 100, 400, 3100}));
    // With an outline the inner area keeps the proportions.
    c.m_angle = 0;
    c.m_rect = RECT{0, 0, 100, 340};
    c.m_logPen.lopnStyle = PS_SOLID;
    c.m_logPen.lopnWidth = POINT{10, 10};
    c.ApplyFormatSize();
    // The pen of width 10 takes 40 off the height, so the inner height is 340 - 40 = 300. The
    // inner width is then 3000, and the same 40 is added back outside it.
    EXPECT_EQ(c.m_rect, (RECT{0, 0, 3000 + 40, 340}));
}

// The first weekday follows the user's locale, while the marked days and colours are the same for
// both locales. The second half saves changed values and reads them with a new panel.
TEST_F(CalendarTest, PanelDefaultsComeFromTheProfileAndTheLocale)
{
    struct {
        const char* locale;
        int topWeek;
    } locales[] = {{"hu_HU", 1}, {"en_US", 0}};
    for (const auto& l : locales) {
        vx::SetUserLocale(l.locale);
        CCalendarPanel panel;
        panel.LoadDefaults();
        EXPECT_EQ(panel.m_settings.firstDayOfWeek, l.topWeek) << l.locale;
        // HoliFlag 0x41: Sunday and Saturday.
        EXPECT_EQ(std::vector<int>(panel.m_settings.weekHolyday, panel.m_settings.weekHolyday + 7),
                  (std::vector<int>{1, 0, 0, 0, 0, 0, 1}));
        EXPECT_EQ(panel.m_settings.festColor, RGB(0, 255, 0));
        EXPECT_EQ(panel.m_settings.holiColor, RGB(255, 0, 0));
    }
    CCalendarPanel panel;
    panel.LoadDefaults();
    panel.m_settings.holyCircle = 1;
    panel.m_settings.weekHolyday[0] = 0;
    panel.m_settings.weekHolyday[1] = 1;
    panel.SaveDefaults();
    // Day i is stored in bit 6 - i: day 1 gives 0x20 and day 6 gives 0x01, together 0x21. The
    // default 0x41 reads the same from both ends, so it could not reveal a swapped bit order; this
    // uneven pattern can.
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Objects\\DateTime", u"HoliFlag", 0), 0x21u);
    EXPECT_EQ(Narrow(CString(vx::CurrentProfile().GetProfileStringW(u"Objects\\DateTime", u"HoliCircle").c_str())),
              "1,0,0");
    CCalendarPanel back;
    back.LoadDefaults();
    EXPECT_EQ(back.m_settings.holyCircle, 1);
    EXPECT_EQ(back.m_settings.weekHolyday[1], 1);
}

// Writes one object in the XML form and in the binary form and reads each back into another
// object. Single marks at uneven places, weekday 3 and day index 30, would show a shifted or
// reversed array.
TEST_F(CalendarTest, BothFileFormsKeepTheSettings)
{
    CCalendarObj c(RECT{0, 0, 3000, 300});
    c.m_settings.format = 18305;
    c.m_settings.year = 2025;
    c.m_settings.month = 11;
    c.m_settings.calendarPeriod = 5;
    c.m_settings.calendarRow = 2;
    c.m_settings.calendarAlign = 1;
    c.m_settings.holyCircle = 1;
    c.m_settings.festColor = RGB(1, 2, 3);
    for (int i = 0; i < 7; ++i)
        c.m_settings.weekHolyday[i] = i == 3;
    c.m_settings.monthHolyday[30] = 1;
    vx::XmlElement e = NewElement(u"text:calendar");
    ASSERT_TRUE(c.XmlExchange(&m_file, e, TRUE));
    vx::XmlElement holy = XmlGetChildElement(e, u"text:holyday", 0);
    EXPECT_EQ(Narrow(XmlGetAttrString(u"weekHolyday", holy, u"")), "0 0 0 1 0 0 0");
    // The XML holds a number of its own for the format: 18305 is written as 4 and must come back
    // as 18305.
    EXPECT_EQ(XmlGetAttrInt(u"format", XmlGetChildElement(e, u"text:calendarStyle", 0), -1), 4);
    CCalendarObj x(RECT{0, 0, 1, 1});
    ASSERT_TRUE(x.XmlExchange(&m_file, e, FALSE));
    EXPECT_EQ(x.m_settings.format, 18305);
    EXPECT_EQ(x.m_settings.month, 11);
    EXPECT_EQ(x.m_settings.calendarRow, 2);
    EXPECT_EQ(x.m_settings.festColor, RGB(1, 2, 3));
    EXPECT_EQ(x.m_settings.monthHolyday[30], 1);

    // A holyday element without attributes: nothing marked, no circle, both colours red.
    vx::XmlElement bare = NewElement(u"text:calendar");
    m_file.CreateChildElement(u"text:holyday", bare);
    // The object x still holds the values of the first reading, so this also checks that absent
    // elements and attributes reset the fields instead of leaving the old ones in place.
    ASSERT_TRUE(x.XmlExchange(&m_file, bare, FALSE));
    EXPECT_EQ(x.m_settings.format, 18304);
    EXPECT_EQ(x.m_settings.year, 2007);
    EXPECT_EQ(x.m_settings.holyCircle, 0);
    EXPECT_EQ(x.m_settings.festColor, RGB(255, 0, 0));
    EXPECT_EQ(x.m_settings.holiColor, RGB(255, 0, 0));
    EXPECT_EQ(x.m_settings.weekHolyday[3], 0);
    EXPECT_EQ(x.m_settings.monthHolyday[30], 0);

    // lbl: the version is a 32-bit word, as written.
    CArchiveVersionScope scope;
    SetArchiveVersion(80);
    // The base class is written alone first, to learn where the calendar's own part begins in the
    // full output. Both writes use the same archive version, so the base part has the same length
    // in each.
    CMemFile base;
    {
        CArchive ar(&base, CArchive::store, 4096);
        c.CFontObj::Serialize(ar);
        ar.Close();
    }
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 4096);
        c.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(size_t(file.GetLength()));
    // Writing left the file position at the end, so it has to go back before the bytes can be
    // read.
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(bytes.size()));
    const size_t at = size_t(base.GetLength());
    // The calendar's own part is 51 words of 4 bytes, 204 in all. The first of them is 0x0122, low
    // byte first.
    ASSERT_EQ(bytes.size(), at + 4 * 51);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 4)),
              (std::vector<BYTE>{0x22, 0x01, 0, 0}));
    CMemFile in(bytes.data(), UINT(bytes.size()));
    CArchive ar(&in, CArchive::load, 4096);
    CCalendarObj y(RECT{0, 0, 1, 1});
    y.Serialize(ar);
    ar.Close();
    EXPECT_EQ(y.m_settings.calendarPeriod, 5);
    EXPECT_EQ(y.m_settings.calendarAlign, 1);
    EXPECT_EQ(y.m_settings.year, 2025);
    EXPECT_EQ(y.m_settings.weekHolyday[3], 1);
}

// The calendar drawn at 300 dpi onto white, compared with a checked rendering.
TEST_F(CalendarTest, AMonthSheetRenderedAt300DpiMatchesItsReference)
{
    // The holiday file has to exist before the drawing. It names one day without a year and one
    // for 2024 alone, both in the first month drawn.
    vx::test::WriteAll(vx::HolidayFilePath(), "3/15\n3/20/2024\n");
    CCalendarObj c(RECT{0, 0, 2880, 1440});
    c.m_settings.format = 18305;
    c.m_settings.year = 2024;
    c.m_settings.month = 3;
    // Two months from March 2024 with two columns make one row, so each month gets a 1440-unit
    // square.
    c.m_settings.calendarPeriod = 2;
    c.m_settings.calendarRow = 2;
    c.m_settings.firstDayOfWeek = 1;
    c.m_settings.holyCircle = 1;
    for (int i = 0; i < 7; ++i)
        c.m_settings.weekHolyday[i] = i == 0 || i == 6;
    // A fixed font face keeps the glyphs comparable with those of the reference.
    c.m_font.SetFace(u"DejaVu Sans", 0);
    const QImage image = objtest::DrawAt300Dpi(2880, 1440, [&](CDC& dc) { c.Draw(&dc, 0); });

    const QImage ref = objtest::ReferenceImage("calendar_month_300dpi.png", image);
    ASSERT_FALSE(ref.isNull());
    // The loop below takes its bounds from the reference and reads both images, so the sizes must
    // agree first.
    ASSERT_EQ(ref.size(), image.size());
    // Within 1 % of the reference's ink (glyph edges of another rasteriser), holidays in red.
    auto ink = [](QRgb c) { return qGray(c) < 160; };
    long refInk = 0, differ = 0, red = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            const bool a = ink(ref.pixel(x, y)), b = ink(image.pixel(x, y));
            refInk += a;
            differ += a != b;
            const QRgb p = image.pixel(x, y);
            red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    // A blank or nearly blank reference would make the comparison meaningless. This also leaves a
    // tolerance of at least 20 pixels.
    ASSERT_GT(refInk, 2000);
    EXPECT_LE(differ, refInk / 100) << differ << " of " << refInk;
    EXPECT_GT(red, 200);
}

// The column is how far the month's first day lies from the chosen first weekday, with 0 for
// Sunday. The rows are the column plus the month's days, divided by 7 and rounded up. March 2024
// starts on a Friday: from Monday that is column 4 and 35 cells, so 5 rows; from Sunday it is
// column 5 and 36 cells, so 6 rows.
TEST_F(CalendarTest, WeekRowsAndTheFirstColumn)
{
    struct {
        int year, month, firstDay, column, rows;
    } months[] = {{2026, 2, 0, 0, 4}, {2026, 2, 1, 6, 5}, {2024, 3, 1, 4, 5}, {2024, 3, 0, 5, 6},
                  {2023, 10, 0, 0, 5}, {2024, 2, 4, 0, 5}};
    for (const auto& m : months) {
        SCOPED_TRACE(std::to_string(m.year) + "-" + std::to_string(m.month) + " " + std::to_string(m.firstDay));
        EXPECT_EQ(vx::CalendarFirstColumn(m.year, m.month, m.firstDay), m.column);
        EXPECT_EQ(vx::CalendarWeekRows(m.year, m.month, m.firstDay), m.rows);
    }
}

} // namespace
