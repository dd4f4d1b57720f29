/*
 * Runs short texts through CCsvFile and checks the grid it builds, its bounds checks, the bytes it
 * writes and its reading from a data object. Most inputs go through one parameterised test, whose
 * table pairs each text with the expected row count, column count and cells. The separate tests
 * load a small text first and then look up cells, write a file and read it back, or offer the text
 * as a clipboard format.
 */
#include "vx/document/csvreader.h"
#include <QString>

#include "vx/base/fsutil.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct CsvCase {
    const char* name;
    std::string text;
    int rows;
    int columns;
    // All cells in one flat list, row after row, so its size is rows times columns. In
    // ShortRowPadded the row "1" is filled up to three cells, which puts the empty ones at indexes
    // 4 and 5.
    std::vector<std::u16string> cells;
};

class L10Csv : public ::testing::TestWithParam<CsvCase> {};

TEST_P(L10Csv, ReadsGrid)
{
    const CsvCase& c = GetParam();
    CCsvFile csv;
    csv.ReadFromText(c.text.data(), c.text.size());
    EXPECT_EQ(csv.GetRowCount(), c.rows);
    EXPECT_EQ(csv.GetColumnCount(), c.columns);
    // Stops here on a size mismatch, since the loop indexes both lists by the expected size.
    ASSERT_EQ(csv.GetCells().size(), c.cells.size());
    for (size_t i = 0; i < c.cells.size(); ++i)
        EXPECT_EQ(std::u16string(csv.GetCells()[i].GetString()), c.cells[i]) << "cell " << i;
}

// The first row fixes the grid's width, so "1,2,3,4" under "a,b" keeps only 1 and 2.
// StopsAtZeroByte gives std::string the length 9, because without it the literal would end at the
// zero byte and "c,d" would not reach the reader.
INSTANTIATE_TEST_SUITE_P(
    Cases, L10Csv,
    ::testing::Values(
        CsvCase{"QuotedComma", "a,b,c\r\n1,\"x, y\",3\r\n", 2, 3, {u"a", u"b", u"c", u"1", u"x, y", u"3"}},
        CsvCase{"DoubledQuotes", "\"say \"\"hi\"\"\",\"end\"\"\"\n", 1, 2, {u"say \"hi\"", u"end\""}},
        CsvCase{"QuotedSpansLines", "\"one\r\ntwo\",z\nnext,n\n", 2, 2, {u"one", u"z", u"next", u"n"}},
        CsvCase{"EmptyLineIsOneEmptyField", "a\n\nb\n", 3, 1, {u"a", u"", u"b"}},
        CsvCase{"ShortRowPadded", "a,b,c\n1\nx,y,z\n", 3, 3, {u"a", u"b", u"c", u"1", u"", u"", u"x", u"y", u"z"}},
        CsvCase{"LongRowCut", "a,b\n1,2,3,4\nx,y\n", 3, 2, {u"a", u"b", u"1", u"2", u"x", u"y"}},
        CsvCase{"UnclosedQuoteDropsLastField", "a,b,\"open", 1, 2, {u"a", u"b"}},
        CsvCase{"TextBeforeQuoteLost", "ab\"cd\",e\n", 1, 2, {u"cd", u"e"}},
        CsvCase{"NoTrailingLineFeed", "p,q", 1, 2, {u"p", u"q"}},
        CsvCase{"StopsAtZeroByte", std::string("a,b\n\0c,d\n", 9), 1, 2, {u"a", u"b"}},
        CsvCase{"Utf8AsLinuxProgramsOfferIt", "\xC3\x81rv\xC3\xADz,\"t\xC3\xBCk\xC3\xB6r\"\n", 1, 2, {u"\u00c1rv\u00edz", u"t\u00fck\u00f6r"}},
        CsvCase{"AnsiCodePage1250", "\xC1rv\xEDz,\"t\xFCk\xF6r\"\n", 1, 2, {u"\u00c1rv\u00edz", u"t\u00fck\u00f6r"}},
        CsvCase{"Empty", "", 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(L10CsvFile, GetCellOutsideGridThrows)
{
    CCsvFile csv;
    const std::string text = "a,b\n";
    csv.ReadFromText(text.data(), text.size());
    EXPECT_EQ(std::u16string(csv.GetCell(0, 1).GetString()), u"b");
    // The grid is one row by two columns, so row 1 and column 2 are the first indexes past its
    // end.
    EXPECT_THROW(csv.GetCell(1, 0), CInvalidArgException);
    EXPECT_THROW(csv.GetCell(0, 2), CInvalidArgException);
    EXPECT_THROW(csv.GetCell(-1, 0), CInvalidArgException);
}

TEST(L10CsvFile, WriteQuotesEveryFieldAndReadsBack)
{
    vx::test::TempDir dir;
    CCsvFile csv;
    const std::string text = "a,\"q\"\"uote\"\n1,2\n";
    csv.ReadFromText(text.data(), text.size());
    const std::string path = dir.path() + "/out.csv";
    ASSERT_TRUE(csv.WriteToFile(vx::WidePath(path).c_str()));
    const std::string bytes = vx::test::ReadAll(path);
    EXPECT_EQ(bytes, "\"a\",\"q\"\"uote\"\r\n\"1\",\"2\"\r\n");
    CCsvFile back;
    back.ReadFromText(bytes.data(), bytes.size());
    EXPECT_EQ(back.GetCells(), csv.GetCells());
    EXPECT_FALSE(csv.WriteToFile((vx::WidePath(dir.path()) + u"/missing/x.csv").c_str()));
}

TEST(L10CsvFile, ReadsFromDataObjectOnlyWithCsvFormat)
{
    vx::EnsureTestApplication();
    COleDataSource source;
    const std::string text = "x,y\n";
    // One byte more than the text, so that the copy takes the terminating zero along.
    HGLOBAL block = GlobalAlloc(0, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    COleDataObject empty;
    CCsvFile csv;
    EXPECT_FALSE(csv.ReadFromDataObject(&empty));
    source.CacheGlobalData(RegisterClipboardFormatW(u"Csv"), block);
    COleDataObject data;
    data.Attach(&source);
    ASSERT_TRUE(csv.ReadFromDataObject(&data));
    EXPECT_EQ(csv.GetRowCount(), 1);
    EXPECT_EQ(std::u16string(csv.GetCell(0, 1).GetString()), u"y");
}

} // namespace
