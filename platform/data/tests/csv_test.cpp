// The delimited-text reader: encodings, splitting, names, type guessing and the caps.
#include "fixture.h"

#include "vx/data/csvreader.h"

namespace vx::data::test {
namespace {

using CsvTest = DataTest;

// Joins the type numbers in column order, so one string comparison checks both the count of
// columns and their types. "202,3,5,7,202" reads as adVarWChar, adInteger, adDouble, adDate,
// adVarWChar.
std::string Types(const CsvTable& t)
{
    std::string s;
    for (auto& c : t.columns)
        s += (s.empty() ? "" : ",") + std::to_string(int(c.type));
    return s;
}

std::string Names(const CsvTable& t)
{
    std::string s;
    for (auto& c : t.columns)
        s += (s.empty() ? "" : ",") + vx::ToUtf8(c.name);
    return s;
}

// Writes the mark and then the low byte before the high one by hand, so the bytes do not depend on
// the host's byte order: U+00C1 becomes C1 00.
std::string Utf16Le(std::u16string_view s)
{
    std::string out = "\xFF\xFE";
    for (char16_t c : s) {
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
    return out;
}

TEST_F(CsvTest, TypesAreGuessedOverTheScannedRowsWithAndWithoutBom)
{
    // In code page 1250 the first name starts with the single byte C1 followed by 'r', which is
    // not valid UTF-8. The two inputs without a mark therefore differ in their bytes, not only in
    // the expected label.
    const std::u16string body = u"Name,Qty,Price,When,Mixed\r\n"
                                u"\u00c1rv\u00edz,1,2.5,2024-03-05,1\r\n"
                                u"B,20,3,2024-03-06 10:00,x\r\n"
                                u"C,,,,\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        TextEncoding encoding;
    } cases[] = {
        {"UTF-16 with FF FE", Utf16Le(body), TextEncoding::Utf16},
        {"UTF-8 with EF BB BF", "\xEF\xBB\xBF" + vx::ToUtf8(body), TextEncoding::Utf8},
        {"UTF-8 without a mark", vx::ToUtf8(body), TextEncoding::Utf8},
        {"ANSI 1250", vx::WideToMultiByte(1250, body), TextEncoding::Ansi},
    };
    for (const auto& c : cases) {
        CsvTable t;
        CsvOptions o;
        // Zero scans all rows, so the "x" in the second row counts and turns the whole Mixed
        // column into text.
        o.maxScanRows = 0;
        ASSERT_TRUE(ReadCsv(c.bytes, o, &t)) << c.what;
        EXPECT_EQ(t.encoding, c.encoding) << c.what;
        EXPECT_EQ(Names(t), "Name,Qty,Price,When,Mixed") << c.what;
        EXPECT_EQ(Types(t), "202,3,5,7,202") << c.what;
        ASSERT_EQ(t.rows.size(), 3u) << c.what;
        EXPECT_EQ(t.rows[0][0].AsString(), u"\u00c1rv\u00edz") << c.what;
        EXPECT_EQ(t.rows[1][1], Variant::I4(20)) << c.what;
        EXPECT_EQ(t.rows[0][2], Variant::R8(2.5)) << c.what;
        // 45357 is the day number of 2024-03-06 and 10.0 / 24 is ten o'clock. The first row holds
        // a date alone, and the column is still one date type.
        EXPECT_EQ(t.rows[1][3], Variant::Date(45357.0 + 10.0 / 24)) << c.what;
        // The column's type decides, not the cell's look: this 1 stays a string because its column
        // is text.
        EXPECT_EQ(t.rows[0][4], Variant::Bstr(u"1")) << c.what;
        // Starts at 1 because the name "C" is filled in. The blank cells are null even in the text
        // column, not empty strings.
        for (std::size_t i = 1; i < t.rows[2].size(); ++i)
            EXPECT_TRUE(t.rows[2][i].IsNull()) << c.what;
    }
}

TEST_F(CsvTest, MaxScanRowsDecidesWhichRowsCountAndLaterMisfitsReadAsNull)
{
    // The first line is the header, so "three" is data row 2 counted from zero. A scan of two rows
    // sees only 1 and 2 and settles on integer, which "three" cannot be read as.
    const std::string bytes = "n\n1\n2\nthree\n4\n";
    struct Case {
        int scan;
        DataTypeEnum type;
        const char* third;
    } cases[] = {
        {0, adVarWChar, "three"}, // every row
        {2, adInteger, nullptr},  // the text comes after the scan
        {3, adVarWChar, "three"},
    };
    for (const auto& c : cases) {
        CsvOptions o;
        o.maxScanRows = c.scan;
        CsvTable t;
        ASSERT_TRUE(ReadCsv(bytes, o, &t));
        EXPECT_EQ(t.columns[0].type, c.type) << c.scan;
        if (c.third)
            EXPECT_EQ(t.rows[2][0].AsString(), U(c.third));
        else
            EXPECT_TRUE(t.rows[2][0].IsNull());
    }
    // A whole number beyond 32 bits makes the column a double; over 255 characters a memo.
    CsvTable t;
    CsvOptions o;
    // The first value of each column tests the widening: 1 fits an integer until 9999999999
    // follows it, while the 300 characters come first and the short "y" does not narrow the column
    // again.
    ASSERT_TRUE(ReadCsv("a,b\n1," + std::string(300, 'x') + "\n9999999999,y\n", o, &t));
    EXPECT_EQ(t.columns[0].type, adDouble);
    EXPECT_EQ(t.columns[1].type, adLongVarWChar);
}

// A made-up name carries the column's position, not a running count of made-up names: in "a,,a"
// the blank second column is F2 and the repeated third one F3.
TEST_F(CsvTest, NamesFollowTheDriversRules)
{
    struct Case {
        std::string bytes;
        bool header;
        const char* names;
    } cases[] = {
        {"a,b,c\n1,2,3\n", false, "F1,F2,F3"},
        {"a,,a\n1,2,3\n", true, "a,F2,F3"},   // blank and repeated names
        {"x.y, z \n1,2\n", true, "x#y,z"},     // dots become '#', blanks trimmed
        {"a\n1,2,3\n", true, "a,F2,F3"},       // a longer row adds columns
    };
    for (const auto& c : cases) {
        CsvOptions o;
        o.header = c.header;
        CsvTable t;
        ASSERT_TRUE(ReadCsv(c.bytes, o, &t));
        EXPECT_EQ(Names(t), c.names) << c.bytes;
    }
}

TEST_F(CsvTest, QuotesRaggedLinesAndTruncatedFiles)
{
    CsvOptions o;
    o.header = false;
    CsvTable t;
    // Quoted delimiter, doubled quote, a line break inside quotes, a short line, a blank line,
    // a long line and an open quote that runs to the end.
    ASSERT_TRUE(ReadCsv("\"x,y\",\"a\"\"b\",\"l1\nl2\"\r\nshort\n\n1,2,3,4\n\"open,end", o, &t));
    // The width comes from the longest line, "1,2,3,4", and shorter lines are filled with nulls.
    // The blank line gives no row, which leaves four.
    ASSERT_EQ(t.columns.size(), 4u);
    ASSERT_EQ(t.rows.size(), 4u);
    EXPECT_EQ(t.rows[0][0].AsString(), u"x,y");
    EXPECT_EQ(t.rows[0][1].AsString(), u"a\"b");
    EXPECT_EQ(t.rows[0][2].AsString(), u"l1\nl2");
    EXPECT_TRUE(t.rows[0][3].IsNull());
    EXPECT_EQ(t.rows[1][0].AsString(), u"short");
    EXPECT_TRUE(t.rows[1][1].IsNull());
    // Only one line reaches the fourth column. The nulls of the others have no say in its type, so
    // it is an integer.
    EXPECT_EQ(t.rows[2][3], Variant::I4(4));
    EXPECT_EQ(t.rows[3][0].AsString(), u"open,end");

    // The delimiter of the driver's Format value.
    o.delimiter = DelimiterOfFormat(u"Delimited(;)");
    ASSERT_TRUE(ReadCsv("a;b,c\n", o, &t));
    EXPECT_EQ(t.rows[0][1].AsString(), u"b,c");
    EXPECT_EQ(DelimiterOfFormat(u"TabDelimited"), u'\t');
    EXPECT_EQ(DelimiterOfFormat(u"CSVDelimited"), u',');
    // Zero means the format names no delimiter, here because nothing follows the bracket.
    EXPECT_EQ(DelimiterOfFormat(u"Delimited("), 0);
    EXPECT_EQ(DelimiterOfFormat(u"FixedLength"), 0);
}

TEST_F(CsvTest, InputOverTheCapsIsRefused)
{
    CsvOptions o;
    o.maxCells = 10;
    CsvTable t;
    std::u16string error;
    // Four data rows of three cells make 12, over the cap of 10. The same text passes with a cap
    // of 12, so the header line is not counted.
    EXPECT_FALSE(ReadCsv("a,b,c\n1,2,3\n4,5,6\n7,8,9\n10,11,12\n", o, &t, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(t.rows.empty());
    o.maxCells = 12;
    EXPECT_TRUE(ReadCsv("a,b,c\n1,2,3\n4,5,6\n7,8,9\n10,11,12\n", o, &t, &error));
    o.maxBytes = 4;
    EXPECT_FALSE(ReadCsv("a,b,c\n", o, &t, &error));
    // An odd UTF-16 byte count loses only the last byte.
    EXPECT_EQ(DecodeText(std::string_view("\xFF\xFE" "a\0b", 5)), u"a");
}

} // namespace
} // namespace vx::data::test
