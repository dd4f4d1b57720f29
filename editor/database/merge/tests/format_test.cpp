// Field values as text, plainly and with the display formats, in the en_US locale.
#include "fixture.h"

#include "vx/data/variant.h"

#include <cmath>

using namespace mergetest;
using vx::data::Variant;

namespace {

class FormatTest : public MergeTest {};

// DBFormat: byte 0 date format index, 1 time format index, 2 boolean pair, 3 number mode.
DWORD DBFormat(int date, int time, int boolean, int number)
{
    return DWORD(date) | DWORD(time) << 8 | DWORD(boolean) << 16 | DWORD(number) << 24;
}

double OleDate(int y, int m, int d, int hh = 0, int mm = 0)
{
    // Days from 1899-12-30.
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = 12;
    const double days = std::floor(double(timegm(&t)) / 86400.0) + 25569.0;
    return days + (hh * 60 + mm) / 1440.0;
}

TEST_F(FormatTest, ValuesByType)
{
    TestDoc doc;
    // Dates offered: the two system formats, then 18717 (index 2) and 18725; times: the
    // system's, then 18903 (index 1) and 18904.
    ASSERT_GE(doc.ctl.m_dateFormatIds.GetSize(), 3);
    EXPECT_EQ(doc.ctl.m_dateFormatIds[2], 18717u);
    EXPECT_EQ(doc.ctl.m_timeFormatIds[1], 18903u);
    const double when = OleDate(2024, 3, 5, 14, 30);
    struct Case {
        Variant value;
        int mode;
        DWORD format;
        std::string text;
    } cases[] = {
        {Variant::Bool(true), 1, 0, "TRUE"},
        {Variant::Bool(false), 1, 0, "FALSE"},
        {Variant::Bool(true), 0, DBFormat(0, 0, 1, 0), "on"},
        {Variant::Bool(false), 0, DBFormat(0, 0, 1, 0), "off"},
        {Variant::Bool(true), 0, DBFormat(0, 0, 7, 0), "yes"}, // beyond the pairs: the first
        {Variant::I4(1234567), 0, DBFormat(0, 0, 0, 1), "1,234,567"},
        {Variant::I4(1234567), 1, DBFormat(0, 0, 0, 1), "1234567"},
        {Variant::I4(-42), 0, 0, "-42"},
        {Variant::I2(-7), 0, DBFormat(0, 0, 0, 2), "-7"},
        {Variant::R8(12.5), 0, DBFormat(0, 0, 0, 1), "12.5"},
        {Variant::R8(1234.5), 0, DBFormat(0, 0, 0, 1), "1,234.5"},
        {Variant::R8(3.0), 0, DBFormat(0, 0, 0, 1), "3"},
        {Variant::R8(3.0), 0, DBFormat(0, 0, 0, 2), "3.00"},
        {Variant::R8(12.5), 0, 0, "12.5"},
        {Variant::R4(1.5f), 1, 0, "1.5"},
        {Variant::UI1(7), 1, 0, "07"},
        {Variant::I1(-5), 1, 0, "-5"},
        {Variant::UI4(4000000000u), 1, 0, "4000000000"},
        {Variant::I8(-9000000000LL), 1, 0, "-9000000000"},
        {Variant::Currency({12345000}), 1, 0, "$1,234.50"},
        {Variant::Bytes({1, 2, 3}), 1, 0, ""},
        {Variant::TypedArray(VT_I4, {Variant::I4(1)}), 1, 0, "VT_I4"},
        {Variant::Error(E_FAIL), 1, 0, "VT_ERROR"},
        {Variant::Null(), 0, 0, ""},
        {Variant(u"text"), 0, 0, "text"},
        {Variant::Date(when), 0, DBFormat(2, 1, 0, 0), "2024/03/05 02:30 PM"},
        {Variant::Date(std::floor(when)), 0, DBFormat(2, 1, 0, 0), "2024/03/05"},
        // Day numbers 0 and 2 hold a time of day alone.
        {Variant::Date(14.5 / 24), 0, DBFormat(2, 2, 0, 0), "14:30"},
        {Variant::Date(2 + 14.5 / 24), 0, DBFormat(2, 1, 0, 0), "02:30 PM"},
        // An index beyond the formats takes the first date format (the system's short date).
        {Variant::Date(std::floor(when)), 0, DBFormat(40, 1, 0, 0),
         N(CString(vx::data::TextFromDate(std::floor(when))))},
        {Variant::Date(when), 1, 0, N(CString(vx::data::TextFromDate(when)))},
        {Variant::Date(1e9), 1, 0, "Invalid DateTime"},
    };
    for (const Case& c : cases) {
        vx::AppUserProfile().m_settings[23] = c.format;
        EXPECT_EQ(N(doc.ctl.FormatFieldValue(c.value, c.mode)), c.text)
            << "vt " << c.value.vt() << " mode " << c.mode << " format " << std::hex << c.format;
    }
}

} // namespace
