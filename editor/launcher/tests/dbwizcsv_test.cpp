// The text conversion of the database wizard: records rewritten for the driver, the converted
// file's bytes, its name, the driver's format and the probe of the source.
#include "fixture.h"

#include "vx/base/fsutil.h"
#include "vx/launcher/dbwizcsv.h"

#include <filesystem>

using namespace vx::launcher;
using launchertest::N;
using launchertest::W;

namespace {

// Checks a path that loads a text source, gathers its lines into records, requotes every field
// with the driver's delimiter and writes the result as a new file. The first tests feed strings
// straight to the record functions. The later ones go through real files: LoadTextSource has to
// fill a TextSource before PreviewRecords or WriteConvertedFile can use it, and
// CreateConvertedFile covers naming and writing in one call. Expected files are compared byte for
// byte, so a change to quoting, line ends or encoding shows up here.
struct RecordCase {
    const char* source;
    char d;
    char t;
    const char* converted;
};

TEST(TextConversion, RecordsAreQuotedAndTakeTheDriversDelimiter)
{
    // Each row gives the source, the delimiter it uses, the one to write and the result. In the
    // second row the comma inside the quotes stays as data while the next one becomes a semicolon.
    // An empty record still yields one empty quoted field, and a,,b keeps its middle field as an
    // empty pair of quotes, so the column count survives.
    const RecordCase cases[] = {
        {"a,b", ',', '\t', "\"a\"\t\"b\""},
        {"\"x,y\",z", ',', ';', "\"x,y\";\"z\""},
        {"a;b;c", ';', ',', "\"a\",\"b\",\"c\""},
        {"", ',', '\t', "\"\""},
        {"a", ',', '\t', "\"a\""},
        {"a,,b", ',', '\t', "\"a\"\t\"\"\t\"b\""},
        {"\"a\nb\",c", ',', '\t', "\"a\nb\"\t\"c\""},
        // A quote inside a field that is not before a delimiter is dropped.
        {"ab\"c,d", ',', '\t', "\"abc\"\t\"d\""},
    };
    for (const RecordCase& c : cases) {
        EXPECT_EQ(ConvertRecord(std::string(c.source), c.d, c.t), c.converted) << c.source;
        // The same table runs through the UTF-16 overload, so the byte and wide conversions cannot
        // drift apart.
        EXPECT_EQ(vx::ToUtf8(ConvertRecord(vx::FromUtf8(c.source), char16_t(c.d), char16_t(c.t))), c.converted)
            << c.source;
    }
}

// Mended: a doubled quote inside a quoted field is one quote of the value; it used to vanish
// with its partner, so "a""b" became "ab".
TEST(TextConversion, ADoubledQuoteInsideQuotesStaysDoubled)
{
    EXPECT_EQ(ConvertRecord(std::string("\"a\"\"b\""), ',', '\t'), "\"a\"\"b\"");
    EXPECT_EQ(ConvertRecord(std::string("\"a\"\"b\",c"), ',', '\t'), "\"a\"\"b\"\t\"c\"");
    // Three quotes in a row: the first two are one quote of the value and the third closes the
    // field, so the comma after them still separates.
    EXPECT_EQ(ConvertRecord(std::string("\"a\"\"\",c"), ',', '\t'), "\"a\"\"\"\t\"c\"");
    // The preview shows the one quote of the value.
    const auto cells = SplitPreviewRecord(u"\"a\"\"b\",c", u',');
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], u"a\"b");
    EXPECT_EQ(cells[1], u"c");
}

TEST(TextConversion, PreviewCellsSplitOutsideQuotes)
{
    // The comma inside the quotes does not split, a tab within a cell is shown as a space, and the
    // trailing comma opens a third, empty cell.
    const auto cells = SplitPreviewRecord(u"\"x,y\",z\tw,", u',');
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0], u"x,y");
    EXPECT_EQ(cells[1], u"z w");
    EXPECT_EQ(cells[2], u"");
}

TEST(TextConversion, RecordsGatherLinesUntilTheirQuotesClose)
{
    // The first record spans two lines because its quote is still open at the first line end, and
    // that CR LF is kept as a bare LF. The blank line counts as an empty record, and the last line
    // needs no line end.
    const auto records = GatherRecords(std::string_view("a,\"b\r\nc\"\r\nd\r\n\r\ne"));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], "a,\"b\nc\"");
    EXPECT_EQ(records[1], "d");
    EXPECT_EQ(records[2], "");
    EXPECT_EQ(records[3], "e");
    // The second argument caps the count: three lines are there, two come back.
    EXPECT_EQ(GatherRecords(std::string_view("1\n2\n3\n"), 2).size(), 2u);
    // A quote left open runs to the end of the text.
    EXPECT_EQ(GatherRecords(std::string_view("\"a\nb\nc")).size(), 1u);
}

TEST(TextConversion, DriverFormatsByKind)
{
    // Kind 0 with a comma is the answer for whatever is not matched exactly: a missing closing
    // parenthesis, lower-case spelling, an empty string or a fixed-length format.
    const struct {
        const char16_t* format;
        int kind;
        char16_t delimiter;
    } cases[] = {
        {u"CSVDelimited", 1, u','},   {u"TabDelimited", 2, u'\t'}, {u"Delimited(;)", 3, u';'},
        {u"Delimited(;", 0, u','},    {u"csvdelimited", 0, u','},  {u"", 0, u','},
        {u"FixedLength", 0, u','},
    };
    for (const auto& c : cases) {
        const TextDriverFormat f = ClassifyTextDriverFormat(c.format);
        EXPECT_EQ(f.kind, c.kind) << vx::ToUtf8(c.format);
        EXPECT_EQ(f.delimiter, c.delimiter) << vx::ToUtf8(c.format);
    }
    EXPECT_EQ(DelimiterOfListPosition(0), u',');
    EXPECT_EQ(DelimiterOfListPosition(1), u'\t');
    EXPECT_EQ(DelimiterOfListPosition(2), u' ');
    EXPECT_EQ(DelimiterOfListPosition(3), u';');
    // A position of -1 gives the comma, the same as position 0.
    EXPECT_EQ(DelimiterOfListPosition(-1), u',');
}

// Only tests that touch the disk use this fixture. Each test gets its own object and so its own
// dir_, which lets several of them use names such as data1.csv and expect counting to start at 1.
class TextConversionFiles : public launchertest::LauncherTest {};

TEST_F(TextConversionFiles, ConvertedNamesCountOn)
{
    const std::string folder = Path("conv");
    std::filesystem::create_directories(folder);
    const CString data = W(folder + "/data.txt");
    EXPECT_EQ(N(MakeConvertedFileName(data)), folder + "/data1.csv");
    vx::test::WriteAll(folder + "/data1.csv", "x");
    // The name moves on only because data1.csv now exists; the function looks at the disk and
    // keeps no count of its own.
    EXPECT_EQ(N(MakeConvertedFileName(data)), folder + "/data2.csv");
    const CString rev = W(folder + "/rev2.txt");
    // The counter is appended to the whole base name, not added to the digits already there: rev2
    // gives rev21, then rev22, and never rev3.
    EXPECT_EQ(N(MakeConvertedFileName(rev)), folder + "/rev21.csv");
    vx::test::WriteAll(folder + "/rev21.csv", "x");
    EXPECT_EQ(N(MakeConvertedFileName(rev)), folder + "/rev22.csv");
    // Only the last extension is cut off; the remaining dot, the exclamation mark, the apostrophe
    // and the brackets are dropped from the base.
    EXPECT_EQ(N(MakeConvertedFileName(W(folder + "/a!b'c.d[e]f.csv"))), folder + "/abcdef1.csv");
    // A base of 70 characters is cut to 50, and the counter follows after the cut.
    const std::string longBase(70, 'x');
    EXPECT_EQ(N(MakeConvertedFileName(W(folder + "/" + longBase + ".txt"))), folder + "/" + std::string(50, 'x') + "1.csv");
}

TEST_F(TextConversionFiles, AnAnsiSourceIsWrittenWithTheDriversDelimiterAndCrLf)
{
    const std::string src = Path("data.csv");
    vx::test::WriteAll(src, "a,b\n\"x,y\",\"q\"\"r\"\n\"1\n2\",3\n");
    TextSource source;
    ASSERT_EQ(LoadTextSource(W(src), source), 0u);
    EXPECT_FALSE(source.utf16);
    const std::string out = Path("data1.csv");
    ASSERT_TRUE(WriteConvertedFile(source, u',', u'\t', W(out)));
    // Bare LF becomes CR LF everywhere, even inside the quoted field of the third record. The
    // source's final line end adds no empty record.
    EXPECT_EQ(vx::test::ReadAll(out), "\"a\"\t\"b\"\r\n\"x,y\"\t\"q\"\"r\"\r\n\"1\r\n2\"\t\"3\"\r\n");
}

// A semicolon file as a spreadsheet exports it, in the encodings of the machines it comes from:
// the preview shows its accents and the copy keeps its bytes (and a UTF-8 mark).
TEST_F(TextConversionFiles, AByteSourcePreviewsInItsEncodingAndKeepsItInTheCopy)
{
    struct Case {
        const char* what;
        std::string in, out; // "Név;Gép" and "Árvíztűrő;tükör"
    } cases[] = {
        {"UTF-8 without a mark", "N\xC3\xA9v;G\xC3\xA9p\n\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91;t\xC3\xBCk\xC3\xB6r\n",
         "\"N\xC3\xA9v\",\"G\xC3\xA9p\"\r\n\"\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91\",\"t\xC3\xBCk\xC3\xB6r\"\r\n"},
        {"UTF-8 with a mark", "\xEF\xBB\xBFN\xC3\xA9v;G\xC3\xA9p\n\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91;t\xC3\xBCk\xC3\xB6r\n",
         "\xEF\xBB\xBF\"N\xC3\xA9v\",\"G\xC3\xA9p\"\r\n\"\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91\",\"t\xC3\xBCk\xC3\xB6r\"\r\n"},
        {"code page 1250", "N\xE9v;G\xE9p\n\xC1rv\xEDzt\xFBr\xF5;t\xFCk\xF6r\n",
         "\"N\xE9v\",\"G\xE9p\"\r\n\"\xC1rv\xEDzt\xFBr\xF5\",\"t\xFCk\xF6r\"\r\n"},
    };
    // Each pass reuses both file names, so the copy must replace the earlier one rather than
    // append to it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string src = Path("semi.csv");
        vx::test::WriteAll(src, c.in);
        TextSource source;
        ASSERT_EQ(LoadTextSource(W(src), source), 0u);
        // Preview records are whole lines still holding the source's semicolon, and the UTF-8 mark
        // is not part of the first one. In the last case the bytes F5 and FB must be read as code
        // page 1250; code page 1252 would show other accents.
        EXPECT_EQ(PreviewRecords(source), (std::vector<std::u16string>{
                                              u"N\u00e9v;G\u00e9p", u"\u00c1rv\u00edzt\u0171r\u0151;t\u00fck\u00f6r"}));
        const std::string out = Path("semi1.csv");
        ASSERT_TRUE(WriteConvertedFile(source, u';', u',', W(out)));
        EXPECT_EQ(vx::test::ReadAll(out), c.out);
    }
}

TEST_F(TextConversionFiles, AUtf16SourceStaysUtf16)
{
    const std::string src = Path("wide.txt");
    // The length is given because the zero bytes would otherwise end the string: 2 bytes of mark
    // and 4 characters of 2 bytes make 10. The literal is split after the mark since the letter a
    // would be read as a further hex digit.
    vx::test::WriteAll(src, std::string("\xFF\xFE" "a\0;\0b\0\n\0", 10));
    TextSource source;
    ASSERT_EQ(LoadTextSource(W(src), source), 0u);
    EXPECT_TRUE(source.utf16);
    ASSERT_EQ(PreviewRecords(source).size(), 1u);
    EXPECT_EQ(PreviewRecords(source)[0], u"a;b");
    const std::string out = Path("wide1.csv");
    ASSERT_TRUE(WriteConvertedFile(source, u';', u',', W(out)));
    // Mark, delimiter, quotes and CR LF are all written as 16-bit units: 2 bytes and 9 units make
    // 20.
    EXPECT_EQ(vx::test::ReadAll(out), std::string("\xFF\xFE\"\0a\0\"\0,\0\"\0b\0\"\0\r\0\n\0", 20));
}

TEST_F(TextConversionFiles, AMissingOrEmptySourceIsMessage602)
{
    TextSource source;
    EXPECT_EQ(LoadTextSource(W(Path("none.txt")), source), 602u);
    vx::test::WriteAll(Path("empty.txt"), "");
    EXPECT_EQ(LoadTextSource(W(Path("empty.txt")), source), 602u);
    // After a failed load the source can still be previewed and gives no records.
    EXPECT_TRUE(PreviewRecords(source).empty());
}

TEST_F(TextConversionFiles, ThePreviewStopsAfter21Records)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += std::to_string(i) + ",x\n";
    vx::test::WriteAll(Path("many.csv"), text);
    TextSource source;
    ASSERT_EQ(LoadTextSource(W(Path("many.csv")), source), 0u);
    EXPECT_EQ(PreviewRecords(source).size(), 21u);
    ASSERT_TRUE(WriteConvertedFile(source, u',', u';', W(Path("many1.csv"))));
    // The limit of 21 holds for the preview alone; the copy carries all 30 records.
    EXPECT_EQ(GatherRecords(std::string_view(vx::test::ReadAll(Path("many1.csv")))).size(), 30u);
}

} // namespace

TEST_F(TextConversionFiles, ASourceFolderThatTakesNoFileFallsBackToTheGivenFolder)
{
    // The source's "folder" is a plain file, so nothing can be made beside the source.
    vx::test::WriteAll(Path("blocked"), "x");
    const std::string fallback = Path("layouts");
    std::filesystem::create_directories(fallback);
    // Nothing can exist at this path, so the source is never readable here; the new file's name
    // comes from the path text alone.
    const CString source = W(Path("blocked") + "/data.txt");
    const CString made = CreateConvertedFile(source, W(fallback), u',', u'\t');
    EXPECT_EQ(N(made), fallback + "/data1.csv");
    EXPECT_TRUE(std::filesystem::exists(fallback + "/data1.csv"));
    // A second conversion counts on in the fallback folder.
    EXPECT_EQ(N(CreateConvertedFile(source, W(fallback + "/"), u',', u'\t')), fallback + "/data2.csv");
    // Neither folder takes it: no path.
    EXPECT_TRUE(CreateConvertedFile(source, W(Path("blocked") + "/sub"), u',', u'\t').IsEmpty());
    // A writable source folder is used first.
    std::filesystem::create_directories(Path("src"));
    // The number starts at 1 again although the fallback folder already holds data1.csv and
    // data2.csv, because counting looks only at the folder being tried.
    EXPECT_EQ(N(CreateConvertedFile(W(Path("src") + "/data.txt"), W(fallback), u',', u'\t')), Path("src") + "/data1.csv");
}
