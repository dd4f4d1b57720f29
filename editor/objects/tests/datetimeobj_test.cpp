// The date/time field: lbx elements and their defaults, the lbl record and its format codes,
// the oldest record, the tdx section, state answers, the printer conversion, ownership of a
// calendar it replaces, the panel's first defaults and a drawing.
#include "datetime_testenv.h"
#include "lblobjects.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxfile.h"
#include "vx/document/legacyimport.h"
#include "vx/document/vxdoc.h"
#include "vx/document/tdxexport.h"
#include "vx/gdi/dc.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/objects/calendarobj.h"
#include "vx/objects/datetimeobj.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <string>
#include <vector>

namespace {

using dttest::Narrow;
using dttest::Utc;

// Checks date/time objects against stored forms by position and text as well as by round trip.
// Word32 picks single fields out of lbl bytes, LegacyRecord builds the oldest records by hand for
// ReadLegacy, and ExportSection returns the tdx text just written. The conversion tests pass the
// address of an object pointer through QueryState, and whoever holds the pointer afterwards has to
// delete what it names. The drawing test counts pixels in an image, with the environment of the
// shared fixture fixing locale, zone and clock.
class DateTimeObjTest : public dttest::DateTimeTest {};

using objtest::LoadWith;
using objtest::StoreWith;

// Reads a little-endian number: the bytes 21 01 00 00 give 0x121, which is 289. Each byte is
// widened to DWORD before its shift, so a high top byte cannot overflow an int. The index is not
// checked; the caller must make sure that four bytes follow.
int Word32(const std::vector<BYTE>& b, size_t at)
{
    return int(DWORD(b[at]) | (DWORD(b[at + 1]) << 8) | (DWORD(b[at + 2]) << 16) | (DWORD(b[at + 3]) << 24));
}

TEST_F(DateTimeObjTest, LbxElementsWriteOffsetsFromTheFirstIdsAndReadTheirDefaults)
{
    CDateTimeObj time(RECT{0, 0, 400, 100});
    time.m_settings.mode = 1;
    time.m_settings.format = 18904;
    vx::XmlElement e = NewElement(u"text:datetime");
    ASSERT_TRUE(time.XmlExchange(&m_file, e, TRUE));
    vx::XmlElement style = XmlGetChildElement(e, u"text:dateTimeStyle", 0);
    EXPECT_EQ(Narrow(XmlGetAttrString(u"mode", style, u"")), "TIME");
    // The file holds the distance from the first id of the mode: 18904 - 18899 = 5. For the date
    // below it is 18717 - 18710 = 7, so the number means nothing without the mode beside it.
    EXPECT_EQ(XmlGetAttrInt(u"format", style, -1), 5);

    CDateTimeObj date(RECT{0, 0, 400, 100});
    date.m_settings.mode = 0;
    date.m_settings.format = 18717;
    date.m_settings.year = 2024;
    date.m_settings.month = 2;
    date.m_settings.day = 29;
    date.m_settings.addtion = 1;
    date.m_settings.units = VX_DT_WEEKS;
    date.m_settings.addPeriod = -3;
    e = NewElement(u"text:datetime");
    ASSERT_TRUE(date.XmlExchange(&m_file, e, TRUE));
    style = XmlGetChildElement(e, u"text:dateTimeStyle", 0);
    EXPECT_EQ(XmlGetAttrInt(u"format", style, -1), 7);
    EXPECT_EQ(Narrow(XmlGetAttrString(u"units", style, u"")), "WEEKS");
    EXPECT_EQ(Narrow(XmlGetAttrString(u"date", XmlGetChildElement(e, u"text:dateAndTime", 0), u"")), "2024-02-29");
    // A new object with its own defaults, so the values compared below must have come from the
    // element.
    CDateTimeObj back(RECT{0, 0, 1, 1});
    ASSERT_TRUE(back.XmlExchange(&m_file, e, FALSE));
    EXPECT_EQ(back.m_settings.format, 18717);
    EXPECT_EQ(back.m_settings.year, 2024);
    EXPECT_EQ(back.m_settings.month, 2);
    EXPECT_EQ(back.m_settings.day, 29);
    EXPECT_EQ(back.m_settings.units, VX_DT_WEEKS);
    EXPECT_EQ(back.m_settings.addPeriod, -3);

    // No style element: a print-time long date, left and centre, fixed frame, 11 points.
    vx::XmlElement bare = NewElement(u"text:datetime");
    vx::XmlElement value = m_file.CreateChildElement(u"text:dateAndTime", bare);
    // A year alone is enough for the reader; the missing month and day both become 1.
    XmlSetAttrString(u"date", u"2024", value);
    CDateTimeObj read(RECT{0, 0, 1, 1});
    // Set to 2 beforehand so that the 0 expected below shows a reset: fields missing from the
    // element take their defaults and do not keep what the object held.
    read.m_settings.horizontalAlignment = 2;
    ASSERT_TRUE(read.XmlExchange(&m_file, bare, FALSE));
    EXPECT_EQ(read.m_settings.mode, 0);
    EXPECT_EQ(read.m_settings.format, 18736);
    EXPECT_EQ(read.m_settings.atPrint, 1);
    EXPECT_EQ(read.m_settings.fixedFrame, 1);
    EXPECT_EQ(read.m_settings.aspectNormal, 1);
    EXPECT_EQ(read.m_settings.horizontalAlignment, 0);
    EXPECT_EQ(read.m_settings.verticalAlignment, 1);
    // The size counts tenths of a point, so 110 is 11 points.
    EXPECT_EQ(read.m_font.m_orgSize, 110);
    EXPECT_EQ(read.m_settings.year, 2024);
    EXPECT_EQ(read.m_settings.month, 1);
    EXPECT_EQ(read.m_settings.day, 1);

    // Unknown keywords and a format without a string take the defaults.
    vx::XmlElement odd = NewElement(u"text:datetime");
    vx::XmlElement oddStyle = m_file.CreateChildElement(u"text:dateTimeStyle", odd);
    XmlSetAttrString(u"mode", u"TIME", oddStyle);
    // Would lead to 18899 + 9 = 18908; with no string there, the reader falls back to the first
    // time format, 18899.
    XmlSetAttrInt(u"format", 9, oddStyle);
    XmlSetAttrString(u"units", u"FORTNIGHTS", oddStyle);
    // A known keyword among bad ones. It is still read as 2, so an unusable value affects its own
    // field and leaves its neighbours alone.
    XmlSetAttrString(u"horizontalAlignment", u"RIGHT", oddStyle);
    ASSERT_TRUE(read.XmlExchange(&m_file, odd, FALSE));
    EXPECT_EQ(read.m_settings.format, 18899);
    EXPECT_EQ(read.m_settings.units, VX_DT_MINUTES);
    EXPECT_EQ(read.m_settings.horizontalAlignment, 2);
}

TEST_F(DateTimeObjTest, LblFormatCodesAndTheOlderLabelVersion)
{
    // The codes have gaps, so one subtraction cannot convert them: 18716 lies 5710 above its code
    // 13006, but 18717 lies 5697 above 13020 and 18735 lies 5664 above 13071. Time formats have
    // distances of their own, and the calendar id in mode 2 is its own code. Both directions are
    // checked for each row.
    struct {
        int mode, id, code;
    } codes[] = {{0, 18710, 13000}, {0, 18716, 13006}, {0, 18717, 13020}, {0, 18733, 13036}, {0, 18735, 13071},
                 {0, 18736, 13072}, {1, 18899, 13119}, {1, 18901, 13121}, {1, 18903, 13130}, {1, 18905, 13132},
                 {2, 18304, 18304}};
    for (const auto& c : codes) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(DateTimeFormatToLblCode(c.mode, c.id), c.code);
        EXPECT_EQ(DateTimeFormatFromLblCode(c.mode, c.code), c.id);
    }

    CArchiveVersionScope scope;
    CDateTimeObj date(RECT{10, 20, 500, 120});
    date.m_settings.format = 24001;
    date.m_settings.addtion = 1;
    date.m_settings.units = VX_DT_MONTHS;
    date.m_settings.addPeriod = 4;
    date.m_settings.day = 31;
    date.m_settings.fixedFrame = 1;
    date.m_settings.horizontalAlignment = 2;
    for (DWORD version : {DWORD(80), DWORD(66)}) {
        SCOPED_TRACE(version);
        SetArchiveVersion(version);
        // Storing the CFontObj part alone gives the length of what precedes the date/time fields,
        // measured under the same archive version. The qualified call is needed because a plain
        // one would run the override and store the whole object.
        const size_t base = StoreWith([&](CArchive& ar) { date.CFontObj::Serialize(ar); }).size();
        const std::vector<BYTE> bytes = StoreWith([&](CArchive& ar) { date.Serialize(ar); });
        // Version 80 writes 64 fields of four bytes, 256 in total; version 66 writes 58, or 232,
        // and so ends six fields earlier.
        ASSERT_EQ(bytes.size(), base + 4 * (version >= 80 ? 64 : 58));
        EXPECT_EQ(Word32(bytes, base), 289);
        // Version 80 stores 24001 as 18337. The older version has no code for it and stores 13072,
        // which reads back as 18736, the long date, so this format is lost on the way.
        EXPECT_EQ(Word32(bytes, base + 8), version >= 80 ? 24001 - 5664 : 13072);
        // The unit is the field at index 55. The older version stores it 5592 lower, and reading
        // adds that back, since the unit below matches in both versions.
        EXPECT_EQ(Word32(bytes, base + 4 * 55), version >= 80 ? VX_DT_MONTHS : VX_DT_MONTHS - 5592);
        CDateTimeObj back(RECT{0, 0, 1, 1});
        LoadWith(bytes, [&](CArchive& ar) { back.Serialize(ar); });
        EXPECT_EQ(back.m_settings.format, version >= 80 ? 24001 : 18736);
        EXPECT_EQ(back.m_settings.units, VX_DT_MONTHS);
        EXPECT_EQ(back.m_settings.addPeriod, 4);
        EXPECT_EQ(back.m_settings.day, 31);
        // Two values do not survive version 66: alignment 2 comes back as 1, and the fixed frame
        // as 0.
        EXPECT_EQ(back.m_settings.horizontalAlignment, version >= 80 ? 2 : 1);
        EXPECT_EQ(back.m_settings.fixedFrame, version >= 80 ? 1 : 0);

        // A record of version 16 has no offset fields: the constructor's unit stays.
        std::vector<BYTE> old(bytes.begin(), bytes.begin() + std::ptrdiff_t(base + 4 * 51));
        // The record's own version was 289, bytes 0x21 and 0x01. The low byte becomes 16 and the
        // next 0, as 1 >> 8 is 0, while the archive version stays at 80 or 66.
        old[base] = 16;
        old[base + 1] = 1 >> 8;
        for (int i = 0; i < 4; ++i)
            old.push_back(0); // reserved length
        // The archive version, not the record's, decides whether the last six fields are expected:
        // under version 80 these 24 bytes must follow even in a record marked 16.
        if (version >= 80)
            old.insert(old.end(), bytes.end() - 24, bytes.end());
        CDateTimeObj older(RECT{0, 0, 1, 1});
        // Preset to days while the bytes were made from an object set to months, so a unit that is
        // still days shows that none was read.
        older.m_settings.units = VX_DT_DAYS;
        LoadWith(old, [&](CArchive& ar) { older.Serialize(ar); });
        EXPECT_EQ(older.m_settings.units, VX_DT_DAYS);
        EXPECT_EQ(older.m_settings.format, version >= 80 ? 24001 : 18736);
    }
}

// Builds a record in order: a 24-byte header with the rectangle, a body, a length-prefixed block,
// eight bytes of time if the value is fixed, an extension block and a closing number. The newer
// body has 210 bytes against 204, and its mode, index and fixed flag sit six bytes later, at 18
// instead of 12. The vertical argument is written in the newer layout alone.
std::vector<BYTE> LegacyRecord(bool newer, int mode, int index, bool fixed, int vertical)
{
    std::vector<BYTE> b(24, 0);
    // Coordinates are two bytes each, low byte first; these are below 256, so the high bytes can
    // stay 0.
    b[8] = 10;  // rectangle 10,20,110,60 at 720 per inch
    b[10] = 20;
    b[12] = 110;
    b[14] = 60;
    std::vector<BYTE> r(newer ? 210 : 204, 0);
    auto put = [&](size_t at, int v) {
        r[at] = BYTE(v & 0xFF);
        r[at + 1] = BYTE((v >> 8) & 0xFF);
    };
    const size_t off = newer ? 18 : 12;
    if (newer)
        put(12, vertical);
    put(off, mode);
    put(off + 2, index);
    put(off + 4, fixed ? 1 : 0);
    b.insert(b.end(), r.begin(), r.end());
    auto put32 = [&](DWORD v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(BYTE((v >> (8 * i)) & 0xFF));
    };
    put32(0);
    put32(3); // a block of 3 bytes, skipped
    b.insert(b.end(), {1, 2, 3});
    // A print-time record leaves the time out altogether, which makes it eight bytes shorter. The
    // 64-bit value is written as two halves, low half first.
    if (fixed) {
        const long long t = 1700000000; // 2023-11-14 22:13 UTC
        put32(DWORD(t & 0xFFFFFFFF));
        put32(DWORD(t >> 32));
    }
    put32(7); // an extension block
    put32(2);
    b.insert(b.end(), {9, 9});
    put32(0x80000002u);
    return b;
}

TEST_F(DateTimeObjTest, OldestRecordsGiveModeFormatAndValueAndRefuseShortOnes)
{
    // The resolution is a two-byte number at offset 106, low byte first: 0x02D0 = 2 * 256 + 208 =
    // 720. At this resolution coordinates come through unscaled, so the right edge of 110 in the
    // record is 110 in the object.
    LegacyRecordHeader header;
    header.raw.assign(122, 0);
    header.raw[106] = 0xD0; // 720
    header.raw[107] = 0x02;

    const std::vector<BYTE> fixed = LegacyRecord(true, 0, 2, true, 0);
    CDateTimeObj a;
    // The answer is the number of bytes consumed. It has to equal the whole record, skipped blocks
    // included, or whatever reads on from there would start at the wrong place.
    ASSERT_EQ(a.ReadLegacy(fixed.data(), fixed.size(), header, 2), int(fixed.size()));
    EXPECT_EQ(a.m_settings.mode, 0);
    EXPECT_EQ(a.m_settings.format, 18717);
    EXPECT_EQ(a.m_settings.atPrint, 0);
    EXPECT_EQ(a.m_settings.year, 2023);
    EXPECT_EQ(a.m_settings.month, 11);
    EXPECT_EQ(a.m_settings.day, 14);
    // The hour of the stored moment in UTC, the zone that SetUp puts in force.
    EXPECT_EQ(a.m_settings.hour, 22);
    EXPECT_EQ(a.m_settings.minute, 13);
    EXPECT_EQ(a.m_rect.right, 110);

    // Vertical in the newer layout turns the object by 270 degrees.
    const std::vector<BYTE> vertical = LegacyRecord(true, 1, 3, false, 1);
    CDateTimeObj v;
    ASSERT_GT(v.ReadLegacy(vertical.data(), vertical.size(), header, 2), 0);
    EXPECT_EQ(v.m_settings.vertical, 1);
    EXPECT_EQ(v.m_angle, 270);
    EXPECT_EQ(v.m_settings.format, 18904);
    EXPECT_EQ(v.m_settings.atPrint, 1);

    // The earlier layout's offset 12 is the mode alone: a time object there stays horizontal.
    const std::vector<BYTE> earlier = LegacyRecord(false, 1, 0, false, 0);
    CDateTimeObj e;
    ASSERT_EQ(e.ReadLegacy(earlier.data(), earlier.size(), header, 1), int(earlier.size()));
    EXPECT_EQ(e.m_settings.mode, 1);
    EXPECT_EQ(e.m_settings.vertical, 0);
    EXPECT_EQ(e.m_angle, 0);
    EXPECT_EQ(e.m_settings.format, 18900);

    // The cuts fall in the header, in the body and twice near the end. The extension block and
    // closing number take 4 + 4 + 2 + 4 = 14 bytes, so size - 13 leaves a single byte of them and
    // size - 1 breaks the last number. A record short by one byte is refused like one short by
    // many.
    for (size_t cut : {size_t(20), size_t(24 + 100), fixed.size() - 13, fixed.size() - 1}) {
        SCOPED_TRACE(cut);
        CDateTimeObj s;
        EXPECT_EQ(s.ReadLegacy(fixed.data(), cut, header, 2), 0);
    }
    // The old index does not follow the order of the ids: date index 9 gives 18724 but index 10
    // goes back to 18712, and time index 1 gives 18901 but index 2 skips to 18903. The conversion
    // therefore has to be checked entry by entry.
    struct {
        int mode, index, id;
    } formats[] = {{0, 0, 18710}, {0, 1, 18711}, {0, 9, 18724}, {0, 10, 18712}, {0, 12, 18714}, {1, 1, 18901},
                   {1, 2, 18903}, {2, 0, 13140}, {2, 2, 13150}};
    for (const auto& f : formats)
        EXPECT_EQ(DateTimeFormatFromLegacyIndex(f.mode, f.index), f.id);
}

std::string ExportSection(CDateTimeObj& obj, DWORD flags, const std::string& path)
{
    const CString file(vx::FromUtf8(path).c_str());
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. A failed
    // export is reported and the file is read all the same.
    EXPECT_TRUE(obj.ExportTdxKeys(file, u"Text1", obj.m_angle, flags));
    return vx::test::ReadAll(path);
}

TEST_F(DateTimeObjTest, TdxFieldsCarryTheirOffsetAndANegativeOneIsReported)
{
    CDateTimeObj date(RECT{0, 0, 400, 100});
    date.m_settings.atPrint = 1;
    date.m_settings.format = 18717;
    date.m_settings.addtion = 1;
    date.m_settings.units = VX_DT_DAYS;
    date.m_settings.addPeriod = 7;
    date.m_settings.fixedFrame = 1;
    date.m_objectName = u"Best";
    std::string text = ExportSection(date, 0, m_dir->path() + "/a.tdx");
    EXPECT_NE(text.find("Text={{Date,%Y/%m/%d,d7}}\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TextControl2=0\r\n"), std::string::npos) << text;
    EXPECT_TRUE(vx::MessageBoxRecord().empty());

    // With 0x100 a negative amount is written as it is, d-3; without it the amount becomes 0 and
    // one message is shown. The unit letter is case-sensitive: d for days and w for weeks, but M
    // for minutes and Y for years.
    struct {
        int units, amount;
        DWORD flags;
        const char* text;
        bool reported;
    } cases[] = {{VX_DT_DAYS, -3, 0x100, "{{Date,%Y/%m/%d,d-3}}", false},
                 {VX_DT_DAYS, -3, 0, "{{Date,%Y/%m/%d,d0}}", true},
                 {VX_DT_MINUTES, 5, 0, "{{Date,%Y/%m/%d,M5}}", false},
                 {VX_DT_YEARS, 2, 0, "{{Date,%Y/%m/%d,Y2}}", false},
                 {VX_DT_WEEKS, 1, 0, "{{Date,%Y/%m/%d,w1}}", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The second case leaves a message and the third expects none, so the record has to start
        // empty on each round.
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({});
        date.m_settings.units = c.units;
        date.m_settings.addPeriod = c.amount;
        EXPECT_EQ(Narrow(date.GetTdxFieldText(c.flags)), c.text);
        ExportSection(date, c.flags, m_dir->path() + "/b.tdx");
        // GetTdxFieldText has already run for this case, yet the count is one at most: the message
        // belongs to the export, not to building the text.
        EXPECT_EQ(vx::MessageBoxRecord().size(), c.reported ? 1u : 0u);
    }

    // A fixed value is written formatted; a free frame is TextControl2 4.
    CDateTimeObj fixed(RECT{0, 0, 400, 100});
    fixed.m_settings.atPrint = 0;
    fixed.m_settings.format = 18730;
    fixed.m_settings.year = 2021;
    fixed.m_settings.month = 12;
    fixed.m_settings.day = 25;
    fixed.m_settings.fixedFrame = 0;
    text = ExportSection(fixed, 0, m_dir->path() + "/c.tdx");
    EXPECT_NE(text.find("Text=25-12-2021\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TextControl2=4\r\n"), std::string::npos) << text;

    CDateTimeObj time(RECT{0, 0, 400, 100});
    time.m_settings.mode = 1;
    time.m_settings.atPrint = 1;
    time.m_settings.format = 18903;
    // No unit part follows the pattern, because the offset was not switched on for this object.
    EXPECT_EQ(Narrow(time.GetTdxFieldText(0)), "{{Time,%I:%M %p}}");
}

TEST_F(DateTimeObjTest, StateAnswersAndThePrinterConversion)
{
    CDateTimeObj field(RECT{0, 0, 400, 100});
    field.m_settings.atPrint = 1;
    CDateTimeObj plain(RECT{0, 0, 400, 100});
    plain.m_settings.atPrint = 0;
    CDateTimeObj calendarStyle(RECT{0, 0, 400, 100}, 2);
    // The print-time field answers 1 for flags 0 and 1, the fixed value for 0 alone, and the
    // calendar style for none of them. Flag 2 refuses all three objects, also when combined with
    // 1.
    struct {
        DWORD flags;
        INT_PTR field, plain, calendar;
    } kinds[] = {{0, 1, 1, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
    for (const auto& k : kinds) {
        EXPECT_EQ(field.QueryState(VxQuery::TdxKind, LPARAM(k.flags)), k.field);
        EXPECT_EQ(plain.QueryState(VxQuery::TdxKind, LPARAM(k.flags)), k.plain);
        EXPECT_EQ(calendarStyle.QueryState(VxQuery::TdxKind, LPARAM(k.flags)), k.calendar);
    }
    EXPECT_EQ(field.QueryState(VxQuery::AnchorEditable), 1);

    // Without the language flags print-time fields go; with one they are remapped.
    EXPECT_EQ(field.ConvertForPrinter(0), 0);
    EXPECT_EQ(plain.ConvertForPrinter(0), 1);
    // The format and the alignment are set to values the conversion has to change: 18736 becomes
    // 24001 and alignment 2 becomes 0. The call edits the object in place, so a caller wanting the
    // old look must keep a copy.
    field.m_settings.format = 18736;
    field.m_settings.horizontalAlignment = 2;
    EXPECT_EQ(field.ConvertForPrinter(0x10), 1);
    EXPECT_EQ(field.m_settings.format, 24001);
    EXPECT_EQ(field.m_settings.horizontalAlignment, 0);
    EXPECT_EQ(field.m_settings.aspectNormal, 1);
    // Formats outside the mapping come back as they are, like 18717 and 18903 here.
    struct {
        int mode, id, mapped;
    } remap[] = {{0, 18719, 18729}, {0, 18721, 24000}, {0, 18722, 24013}, {0, 18725, 18728},
                 {0, 18717, 18717}, {1, 18899, 18904}, {1, 18903, 18903}};
    for (const auto& r : remap)
        EXPECT_EQ(RemapDateTimeFormatForPrinter(r.mode, r.id), r.mapped) << r.id;

    // The edit view's offset text: the sign, the amount and the unit's word.
    CDateTimeObj marked(RECT{0, 0, 400, 100});
    EXPECT_TRUE(marked.GetOffsetMarkerText().IsEmpty());
    marked.m_settings.addtion = 1;
    marked.m_settings.units = VX_DT_DAYS;
    // The word goes by the size of the amount without its sign: 1 and -1 take 18862, 5 and -7 take
    // 18863.
    struct {
        int amount;
        UINT word;
    } markers[] = {{5, 18863}, {-1, 18862}, {1, 18862}, {-7, 18863}};
    for (const auto& m : markers) {
        marked.m_settings.addPeriod = m.amount;
        CString expected;
        // The plus flag writes the sign for positive amounts too, so 5 becomes "+5".
        expected.Format(u"%+d", m.amount);
        expected += vx::LoadStringOrEmpty(m.word);
        EXPECT_EQ(Narrow(marked.GetOffsetMarkerText()), Narrow(expected));
    }
    // An amount of 0 gives no marker even though the offset is still switched on.
    marked.m_settings.addPeriod = 0;
    EXPECT_TRUE(marked.GetOffsetMarkerText().IsEmpty());

    // The inner margin follows the outline.
    CDateTimeObj margin(RECT{0, 0, 400, 100});
    EXPECT_EQ(margin.GetInnerMargin(), 0);
    margin.m_logPen.lopnStyle = PS_SOLID;
    margin.m_logPen.lopnWidth = POINT{20, 20};
    EXPECT_EQ(margin.GetInnerMargin(), 30);

    // The first start's panel: a date in the system's long format.
    EXPECT_EQ(GetDateTimePanel()->m_settings.format, 18736);
    // One class answers with two names: the object in mode 2 calls itself a calendar, the other a
    // date and time. The expected words are Hungarian.
    CString name;
    calendarStyle.GetTypeName(name);
    EXPECT_EQ(Narrow(name), "Naptár");
    plain.GetTypeName(name);
    EXPECT_EQ(Narrow(name), "Dátum és idő");
}

TEST_F(DateTimeObjTest, ACalendarTakesAndGivesBackItsPlace)
{
    // A calendar inside a text run's archive becomes a calendar-style date/time object that
    // owns the calendar until it hands it back.
    auto* calendar = new CCalendarObj(RECT{0, 0, 2000, 400});
    calendar->m_settings.format = 18305;
    calendar->m_settings.calendarPeriod = 3;
    // The call below gets the address of this variable, so it can put another object in the
    // caller's place; an answer of 1 goes with a changed pointer.
    CVxObj* slot = calendar;
    EXPECT_EQ(calendar->QueryState(VxQuery::ConvertLegacy, LPARAM(&slot)), 1);
    auto* holder = dynamic_cast<CDateTimeObj*>(slot);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->m_settings.mode, 2);
    EXPECT_EQ(holder->m_settings.format, 13151);
    // The holder keeps the calendar itself and no copy, which is why the same address can come
    // back later.
    EXPECT_EQ(holder->m_replacement, calendar);
    EXPECT_EQ(holder->QueryState(VxQuery::RestoreAfterWrite, LPARAM(&slot)), 1);
    EXPECT_EQ(slot, calendar);
    // The slot names the original calendar again, so this deletes the calendar and not the holder.
    delete slot;

    // Deleted without being asked, the holder deletes its calendar with it, once.
    static int deaths = 0;
    // Counts destructor calls. A local class cannot use the automatic variables of its function,
    // so the counter has to be static.
    struct Counted : CCalendarObj {
        using CCalendarObj::CCalendarObj;
        ~Counted() override { ++deaths; }
    };
    auto* second = new Counted(RECT{0, 0, 2000, 400});
    CVxObj* other = second;
    second->QueryState(VxQuery::ConvertLegacy, LPARAM(&other));
    // Without this check the count below would prove nothing: had the conversion left the pointer
    // alone, Delete would destroy the calendar directly and also give one death.
    ASSERT_NE(other, second);
    other->Delete();
    EXPECT_EQ(deaths, 1);
    // Handed back, it outlives its holder.
    auto* third = new Counted(RECT{0, 0, 2000, 400});
    CVxObj* slot3 = third;
    third->QueryState(VxQuery::ConvertLegacy, LPARAM(&slot3));
    slot3->QueryState(VxQuery::RestoreAfterWrite, LPARAM(&slot3));
    EXPECT_EQ(slot3, third);
    // Still the one death of the second calendar: the third did not go with its holder. It dies
    // with the Delete below, which brings the count to 2.
    EXPECT_EQ(deaths, 1);
    slot3->Delete();
    EXPECT_EQ(deaths, 2);

    // A calendar-style date/time object converts into a new calendar (state 37).
    auto* old = new CDateTimeObj(RECT{0, 0, 3000, 300}, 2);
    old->m_settings.format = 13150;
    old->m_settings.month = 7;
    CVxObj* place = old;
    EXPECT_EQ(old->QueryState(VxQuery::ConvertLegacy, LPARAM(&place)), 1);
    auto* made = dynamic_cast<CCalendarObj*>(place);
    ASSERT_TRUE(made);
    // The calendar code 13150 turns into the format 18304, and the month set on the old object is
    // carried over.
    EXPECT_EQ(made->m_settings.format, 18304);
    EXPECT_EQ(made->m_settings.month, 7);
    delete made;
}

TEST_F(DateTimeObjTest, BothKindsTravelThroughLabelFilesByTheirClassNames)
{
    auto* date = new CDateTimeObj(RECT{100, 100, 1500, 300});
    date->m_settings.atPrint = 1;
    date->m_settings.format = 18717;
    date->m_settings.addtion = 1;
    date->m_settings.addPeriod = 7;
    auto* calendar = new CCalendarObj(RECT{100, 400, 3100, 700});
    calendar->m_settings.format = 18304;
    calendar->m_settings.month = 9;

    // lbl: the object list record.
    {
        CArchiveVersionScope scope;
        SetArchiveVersion(80);
        CVxObjList list;
        // Clones go into this list because DeleteAll destroys its contents, while the originals
        // are needed again for the lbx half.
        list.AddTail(date->Clone());
        list.AddTail(calendar->Clone());
        const std::vector<BYTE> bytes = objtest::Store(list);
        objtest::DeleteAll(list);
        CVxObjList read;
        objtest::Load(bytes, read);
        ASSERT_EQ(read.GetCount(), 2);
        // The objects are taken in the order they were stored, so the first cast expects the date
        // and the second the calendar; a swapped or wrongly created object gives a null pointer.
        POSITION pos = read.GetHeadPosition();
        auto* d = dynamic_cast<CDateTimeObj*>(read.GetNextObj(pos));
        auto* c = dynamic_cast<CCalendarObj*>(read.GetNextObj(pos));
        ASSERT_TRUE(d && c);
        EXPECT_EQ(d->m_settings.format, 18717);
        EXPECT_EQ(d->m_settings.addPeriod, 7);
        EXPECT_EQ(c->m_settings.month, 9);
        objtest::DeleteAll(read);
    }

    // lbx: the document's element table makes them by class name.
    CVxDoc made;
    // The casts give both elements one type; a braced list of two different pointer types could
    // not be used in a range loop.
    for (CVxObj* o : {static_cast<CVxObj*>(date), static_cast<CVxObj*>(calendar)}) {
        o->m_document = &made;
        // The originals themselves go into the list this time, and the test does not delete them.
        made.GetObjectList()->AddTail(o);
    }
    const CString path(vx::FromUtf8(m_dir->path() + "/fields.lbx").c_str());
    UINT id = 0;
    ASSERT_TRUE(LbxSaveDocument(&made, path, nullptr, 0, &id));
    CVxDoc doc;
    ASSERT_TRUE(LbxLoadDocument(&doc, path, nullptr, &id));
    ASSERT_EQ(doc.GetObjectList()->GetCount(), 2);
    POSITION pos = doc.GetObjectList()->GetHeadPosition();
    auto* d = dynamic_cast<CDateTimeObj*>(doc.GetObjectList()->GetNextObj(pos));
    auto* c = dynamic_cast<CCalendarObj*>(doc.GetObjectList()->GetNextObj(pos));
    ASSERT_TRUE(d && c);
    EXPECT_EQ(d->m_settings.atPrint, 1);
    EXPECT_EQ(d->m_settings.addtion, 1);
    EXPECT_EQ(d->m_settings.addPeriod, 7);
    EXPECT_EQ(c->m_settings.format, 18304);
    EXPECT_EQ(c->m_settings.month, 9);
}

TEST_F(DateTimeObjTest, AFixedFrameFitsItsTextUpToTheReferenceSize)
{
    CDateTimeObj date(RECT{0, 0, 4000, 1000});
    date.m_settings.atPrint = 0;
    date.m_settings.format = 24011;
    date.m_settings.fixedFrame = 1;
    date.m_settings.aspectNormal = 1;
    date.m_font.SetPoint(200, 200);
    date.RecalcFrame();
    EXPECT_EQ(date.m_font.m_size, 200); // fits: the reference size stays
    date.SetRect(RECT{0, 0, 8000, 2000});
    EXPECT_EQ(date.m_font.m_size, 200); // never beyond it
    // SetRect refits the font by itself, with no call to RecalcFrame. The assignment to m_rect
    // further down is a plain write and needs that call.
    date.SetRect(RECT{0, 0, 400, 100});
    EXPECT_LT(date.m_font.m_size, 200);
    // Measured with the reduced font, the text must fit the 400 by 100 frame in both directions,
    // and the frame itself must not have moved.
    const CSize m = date.MeasureText();
    EXPECT_LE(m.cx, 400);
    EXPECT_LE(m.cy, 100);
    EXPECT_EQ(date.m_rect, (RECT{0, 0, 400, 100}));

    // A free frame follows its text, its anchor kept.
    date.m_settings.fixedFrame = 0;
    date.m_anchor = 9;
    date.m_rect = RECT{1000, 1000, 3000, 3000};
    date.RecalcFrame();
    const CSize n = date.MeasureText();
    EXPECT_EQ(date.m_rect.right - date.m_rect.left, n.cx);
    EXPECT_EQ(date.m_rect.bottom - date.m_rect.top, n.cy);
    // The frame shrinks about its horizontal centre: (1000 + 3000) / 2 = 2000 before and after.
    EXPECT_EQ((date.m_rect.left + date.m_rect.right) / 2, 2000);
    // A quarter turn exchanges width and height.
    const LONG w = date.m_rect.right - date.m_rect.left, h = date.m_rect.bottom - date.m_rect.top;
    date.m_angle = 90;
    // Neither text nor font has changed since the last measurement, so the new frame must be the
    // old one with its sides swapped.
    date.RecalcFrame();
    EXPECT_EQ(date.m_rect.right - date.m_rect.left, h);
    EXPECT_EQ(date.m_rect.bottom - date.m_rect.top, w);
}

TEST_F(DateTimeObjTest, AFixedDateDrawsItsTextInsideTheFrame)
{
    QImage image(400, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&image));
    CDateTimeObj date(RECT{20, 20, 380, 100});
    date.m_settings.atPrint = 0;
    date.m_settings.format = 24011;
    date.m_settings.year = 2024;
    date.m_settings.month = 3;
    date.m_settings.day = 10;
    date.m_font.SetPoint(400, 400);
    date.Draw(&dc, 0);
    dc.DeleteDC();
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                (x >= 20 && x < 380 && y >= 20 && y < 100 ? inside : outside)++;
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    CString text;
    date.GetText(text);
    EXPECT_EQ(Narrow(text), "2024.03.10");

    // The editing view adds its blue mark and the offset at the bottom-left corner; printing
    // (0x20) does not.
    date.m_settings.addtion = 1;
    date.m_settings.addPeriod = 5;
    // Draws into a new white image on each call, so marks from one flag value cannot be counted
    // under the next. The field is captured by reference and shows the offset just switched on.
    auto blue = [&](UINT flags) {
        QImage view(400, 120, QImage::Format_RGB32);
        view.fill(Qt::white);
        CDC vdc;
        EXPECT_TRUE(vdc.AttachImage(&view));
        date.Draw(&vdc, flags);
        vdc.DeleteDC();
        int n = 0;
        // Looks at rows 80 to 99, the bottom quarter of the 80-high frame, and at its left half.
        for (int y = 80; y < 100; ++y)
            for (int x = 20; x < 200; ++x) {
                const QRgb p = view.pixel(x, y);
                // White fails on red and green, and black text fails on blue, so neither is
                // counted.
                n += qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80;
            }
        return n;
    };
    // 0x22 is the editing flag 0x2 together with 0x20, and the printing flag wins. With no flag
    // set the mark is absent as well.
    EXPECT_GT(blue(0x2), 20);
    EXPECT_EQ(blue(0x22), 0);
    EXPECT_EQ(blue(0), 0);
}

} // namespace
