// tdx templates to template transfer files in the main code line, run in-process against
// hand-made templates, a sample paper table and an injected face table.
#include "lcx_dll.h"
#include "tdxfixture.h"

#include "lcx/bitmap.h"
#include "lcx/convert.h"
#include "lcx/library.h"
#include "lcx/qpk.h"
#include "lcx/tdx.h"

#include "vx/base/datetime.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace lcxfixture;

// A 24-bit bitmap file of one row.
std::string Bmp24(const std::vector<std::array<int, 3>>& rgb)
{
    // A bitmap row is padded to a multiple of four bytes. One pixel takes 3 bytes and gives a
    // stride of 4, while the four pixels of the loading test take 12 and need no padding.
    const size_t stride = (rgb.size() * 3 + 3) / 4 * 4;
    Bytes n = "BM";
    // The sizes depend on each other: 54 is the 14-byte file header plus the 40-byte info header.
    // It counts towards the file size here and is also the offset of the pixel data written two
    // fields later.
    W32(n, std::uint32_t(54 + stride));
    W32(n, 0);
    W32(n, 54);
    W32(n, 40);
    W32(n, std::uint32_t(rgb.size()));
    W32(n, 1);
    W16(n, 1);
    W16(n, 24);
    // Six zero fields complete the 40-byte info header: no compression, then image size, two
    // resolutions and two colour counts left at zero. Dropping one would shift the pixels away
    // from offset 54.
    for (int k = 0; k < 6; ++k)
        W32(n, 0);
    std::string row;
    for (const auto& c : rgb) {
        // The caller lists red, green, blue, but a 24-bit bitmap stores blue first, so the triple
        // is written backwards.
        row += char(c[2]);
        row += char(c[1]);
        row += char(c[0]);
    }
    row.resize(stride, '\0');
    return n + row;
}

// Shared ground for the template tests. Make gives a library with known papers and faces, Write
// puts a template into the test folder, and Convert returns the bytes of the output while result
// keeps the return value. Tests that need a single stage build a TdxReader, TdxJob and Tq3File
// themselves instead.
class LcxTdx : public TemplateTest {
protected:
    lcx::Library Make(const char* build, const std::vector<std::string>& entries = {})
    {
        // The build name has to be one that FindModel knows, because its result is dereferenced at
        // once.
        lcx::Library lib(*lcx::FindModel(build));
        // Without entries no paper table is loaded, and the tests then count on the default margin
        // of 35 dots at 300 dots per inch.
        if (!entries.empty())
            LoadPaper(lib, entries);
        lcx::FontFace sans{0x20, "Sans Face"}, mono{0x30, "Mono Face"}, serif{0x10, "Serif Face"},
            monoAgain{0x10, "Mono Face"};
        // The order matters. Mono Face is listed twice, as 0x30 and later as 0x10, and the
        // expected flags take class 1 from the first entry. Swapping the two would turn that into
        // the serif class 2.
        lib.SetFonts({sans, mono, serif, monoAgain});
        return lib;
    }

    // The header of a template file with that body.
    static Bytes Header(const Bytes& body, const std::string& title, const std::string& database)
    {
        return TemplateHeader(body, "510", title, database);
    }
};

// Two texts: numbering, escapes, a line break, a date field, vertical italic writing, an
// installed face, a database column, anchors and ranks.
TEST_F(LcxTdx, TextTemplateIsByteExact)
{
    // The wanted paper is second in the table, so the test also shows that the entry is found by
    // its id 259 and not by position. Its 80 and 900 give the margin of 22 dots worked out below.
    const std::string entry = PaperEntryBytes(62, 80, 12, 696, 900, 259);
    lcx::Library lib = Make("LcxZN70", {PaperEntryBytes(29, 90, 1, 306, 991, 271), entry});
    // FieldName=Price names the second column, which the object list stores as zero-based column
    // 1. A text without a field name gets 0xFFFF there.
    vx::test::WriteAll(dir / "items.csv", "Name,Price,Count\r\nTea,3,10\r\n");
    const std::string tdx = Write("shelf.tdx",
                                  "[Template]\r\nUnit=720\r\nPrinterID=3135\r\nPaperID=259\r\nOrientation=0\r\n"
                                  "Size=576,2880\r\nTextNum=2\r\nBarcodeNum=0\r\n2DBarcodeNum=0\r\nImageNum=0\r\n"
                                  "Title=Shelf\r\nDatabaseFile=items.csv\r\n"
                                  "[Text1]\r\nRect=100,50,1300,290\r\nRotate=0\r\nFont=Brussels,0,1,0,0,0,240,0\r\n"
                                  "LineInterval=100\r\nTextControl2=2\r\nObjectName=Price2\r\nFieldName=Price\r\n"
                                  "Text=No.{{Num,1,5,0012,1}}\\nA\\,B\r\n"
                                  "[Text2]\r\nRect=200,300,1000,500\r\nRotate=90\r\nFont=Mono Face,1,0,1,0,0,120,4\r\n"
                                  "Alignment=2\r\nVerticalAlignment=1\r\nObjectName=Label1\r\n"
                                  "Text=Best {{Date,%Y/%m/%d,d7}}ignored\r\n");
    const Bytes file = Convert(lib, tdx);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(lib.lastError, 0);

    Bytes objects;
    // Text 1: direction 0, spacing dots(240) = 100, control 3; Brussels bold, 100 dots.
    Words(objects, {0xF021, 100 << 3 | 3, 0xF022, 0xF010, 100, 0x000A, 0xF011});
    // Text characters are written as 0x1400 plus the character code, so N is 0x144E. The numbering
    // field leaves just its start value 0012, between the marks 0xFF11 and 0xFF12.
    Words(objects, {0x144E, 0x146F, 0x142E, 0xFF11, 0x1430, 0x1430, 0x1431, 0x1432, 0xFF12});
    // A line break writes 0xF00E and then repeats the whole attribute block before the next line.
    // The escaped comma arrives as 0x142C, and 0xF00F separates this object from the next.
    Words(objects, {0xF00E, 0xF010, 100, 0x000A, 0xF011, 0x1441, 0x142C, 0x1442, 0xF00F});
    // Text 2: vertical at 90 degrees (3), the face's first entry is fixed pitch (1), outline
    // (2), italic, vertical, right-aligned; the date field is one space and ends the text.
    Words(objects, {0xF021, 3 << 11, 0xF022, 0xF010, 50, 1 | 2 << 3 | 0x100 | 0x200 | 0x800, 0xF011});
    // The last two words are the blank after "Best" and the single blank that stands for the date.
    // The word "ignored" leaves no trace, and no separator follows the last object.
    Words(objects, {0x1442, 0x1465, 0x1473, 0x1474, 0x1420, 0x1420});

    // Md = (MulDiv(80, 3000, 254) - 900) / 2 = 22; the area is (0, -547, 1300, 1124).
    Bytes list;
    // The list opens with the paper id, the label length and, in the fourth word, the number of
    // objects. The length is 2880 units, or 1200 dots, less the 22-dot margin at both ends.
    Words(list, {259, 1200 - 44, 0, 2, 0, 0});
    // A name takes 20 words whatever its length, padded with blanks, so that records keep a fixed
    // size of 72 bytes.
    auto name = [&](const std::string& n) {
        for (size_t i = 0; i < 20; ++i)
            W16(list, i < n.size() ? unsigned(std::uint8_t(n[i])) : 0x20);
    };
    // The four words are x less the margin, height, distance from the object's lower edge to the
    // area's lower edge, and width. For Rect=100,50,1300,290 the edges are 42, 21, 542 and 121
    // dots and the area ends at 468, giving 20, 100, 347 and 500.
    Words(list, {42 - 22, 121 - 21, 468 - 121, 542 - 42});
    name("Price2");
    // The fifth word is the rank taken from the number at the end of ObjectName. Price2 ranks 2
    // and Label1 ranks 1, so ranks run against the order of the records here.
    Words(list, {1, 0x0100, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0});
    Words(list, {83 - 22, 208 - 125, 468 - 208, 417 - 83});
    name("Label1");
    Words(list, {0xFFFF, 0x0500, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});

    Bytes title;
    Words(title, {'S', 'h', 'e', 'l', 'f'});

    Bytes body;
    // Four byte lengths and two zero words lead the body, 20 bytes in all. After the 64-byte
    // header the objects therefore start at byte 84, and later tests read the lengths at 64, 68,
    // 72 and 76.
    W32(body, std::uint32_t(objects.size()));
    W32(body, std::uint32_t(list.size()));
    W32(body, 0);
    W32(body, std::uint32_t(title.size()));
    Words(body, {0, 0});
    body += objects + list + title + entry;
    // The body ends with the template's time, low half first. It is expected one hour ahead of
    // kSourceTime in the library's initial time zone; the export test below switches to Tokyo and
    // expects nine hours.
    W32(body, std::uint32_t(Ticks(kSourceTime + 3600)));
    W32(body, std::uint32_t(Ticks(kSourceTime + 3600) >> 32));
    // An odd body would get a padding byte in the output that the expected bytes lack, so the
    // hand-made body has to be even before the two can be compared.
    ASSERT_EQ(body.size() % 2, 0u);

    // The header carries the name of the template file and the database name without its
    // extension. The Title key goes into the body instead, which is why "shelf" and "Shelf" both
    // appear.
    const Bytes expected = Header(body, "shelf", "items") + body;
    // The sizes are asserted first so that the loop cannot read past the shorter string. Comparing
    // byte by byte then names the position of the first difference.
    ASSERT_EQ(file.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(std::uint8_t(file[i]), std::uint8_t(expected[i])) << "at byte " << i;
}

// Sections are found as the reader compares names, whatever else the file names: a section
// name outside ASCII changes nothing for the others.
TEST_F(LcxTdx, SectionNamesOutsideAsciiLeaveTheOthersFound)
{
    lcx::Library lib = Make("LcxZN70", {PaperEntryBytes(62, 80, 12, 696, 900, 259)});
    const std::string head = "[Template]\r\nUnit=720\r\nPrinterID=3135\r\nPaperID=259\r\nOrientation=0\r\n"
                             "Size=576,2880\r\nTextNum=1\r\nBarcodeNum=0\r\n2DBarcodeNum=0\r\nImageNum=0\r\n";
    // The object's keys are shared by both files, so that the section names are all that differs
    // between them.
    const std::string text = "Rect=100,50,1300,290\r\nFont=Brussels,0,1,0,0,0,240,0\r\nText=AB\r\n";
    const Bytes plain = Convert(lib, Write("plain.tdx", head + "[Text1]\r\n" + text));
    ASSERT_EQ(result, 1);
    // "Größe" in code page 1250, and the object's section in other letter case.
    const Bytes other = Convert(lib, Write("other.tdx", head + "[Gr\xF6\xDF" "e]\r\nX=1\r\n[ TEXT1 ]\r\n" + text));
    ASSERT_EQ(result, 1);
    // The first 64 bytes are the header, which holds the file name and so differs between plain
    // and other. Everything after it has to match.
    EXPECT_EQ(other.substr(64), plain.substr(64));
}

TEST_F(LcxTdx, ChecksBeforeAnythingIsWritten)
{
    // The templ text goes between the [Template] line and a valid [Text1] section, so a failure
    // comes from the template's own keys. In the first case the section is there but no count
    // announces it.
    struct Case {
        const char* name;
        const char* templ;
        int error;
    };
    const Case cases[] = {
        {"no objects", "Unit=720\r\nPrinterID=3135\r\n", 6},
        {"other printer", "Unit=720\r\nPrinterID=3136\r\nTextNum=1\r\n", 11},
        // Without a unit every length would be -1 dots.
        {"no unit", "PrinterID=3135\r\nTextNum=1\r\n", 6},
        {"unit does not parse", "Unit=abc\r\nPrinterID=3135\r\nTextNum=1\r\n", 6},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new library for each case keeps an error number of the previous case from passing for
        // this one.
        lcx::Library lib = Make("LcxZN70");
        const Bytes file = Convert(lib, Write("t" + std::to_string(++serial) + ".tdx", std::string("[Template]\r\n") + c.templ + "[Text1]\r\nText=A\r\n"));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(lib.lastError, c.error);
        // Failing is not enough: the checks have to come before the output gets any bytes,
        // otherwise a partial file would be left behind.
        EXPECT_TRUE(file.empty());
    }
    // Letter case of the printer id does not matter.
    lcx::Library lib = Make("LcxVX750CN");
    Convert(lib, Write("case.tdx", "[Template]\r\nUnit=720\r\nPrinterID=6130\r\nTextNum=1\r\n"));
    EXPECT_EQ(result, 1);
}

TEST_F(LcxTdx, ReadingDefaultsAndTheOrientationTransform)
{
    lcx::Library lib = Make("LcxZN70");
    const std::string path = Write("r.tdx",
                                   "[Template]\r\nUnit=abc\r\nOrientation=1\r\nSize=576,2880\r\nTextNum=x\r\n"
                                   "[Text1]\r\nRect=100,50,300,150\r\nRotate=45\r\nAlignment=abc\r\n"
                                   "[ tEXT2 ]\r\nRect=1,2\r\nRotate=90\r\nFont=Helsinki\r\n"
                                   "[Text3]\r\nFont=Face, 1,1,,5\r\n"
                                   "[Text5]\r\nRect=-2147483648,0,2147483647,0\r\n");
    const lcx::TdxReader tdx(lib, path);
    // The three lookups show three fallbacks: a template number that does not parse reads as -1, a
    // missing one as 0, and an object number that does not parse as 0.
    EXPECT_EQ(tdx.TemplateInt("Unit"), -1);
    EXPECT_EQ(tdx.TemplateInt("PaperID"), 0);
    EXPECT_EQ(tdx.ObjectInt("Text1", "Alignment"), 0);
    // The folder keeps its closing slash. Relative names such as items.csv or logo.bmp in the
    // other tests are found beside the template.
    EXPECT_EQ(tdx.Folder(), dir.path() + "/");
    lcx::TdxJob job(lib, tdx);
    EXPECT_TRUE(job.landscape);
    EXPECT_EQ(job.T, 0xFFFF);  // -1 as a loop count
    const RECT r = job.Rect(lcx::ObjectKind::Text, 1);
    // Landscape turns the rectangle onto the tape: left and right come from the old top and
    // bottom, while top is 576 less the old right and bottom is 576 less the old left. So
    // 100,50,300,150 becomes 50, 276, 150, 476.
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 276);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.bottom, 476);
    // In landscape a rotation of 90 becomes 0, and 45, which is no right angle, gives 270. The
    // portrait job at the end of this test keeps its 45 unchanged.
    EXPECT_EQ(job.Angle(lcx::ObjectKind::Text, 1), 270);
    EXPECT_EQ(job.Angle(lcx::ObjectKind::Text, 2), 0);
    // Fields that do not parse stay -1; a missing rectangle is 9999 four times.
    const RECT partial = job.Rect(lcx::ObjectKind::Text, 2);
    // Rect=1,2 reads as 1, 2, -1, -1, and the turn is applied to the -1 values like to others: top
    // is 576 + 1 and bottom is 576 - 1.
    EXPECT_EQ(partial.left, 2);
    EXPECT_EQ(partial.top, 576 + 1);
    EXPECT_EQ(partial.right, -1);
    EXPECT_EQ(partial.bottom, 576 - 1);
    const RECT missing = job.Rect(lcx::ObjectKind::Text, 4);
    EXPECT_EQ(missing.left, 9999);
    EXPECT_EQ(missing.top, 576 - 9999);
    // Numbers far beyond any tape are cut before the turn works with them.
    const RECT huge = job.Rect(lcx::ObjectKind::Text, 5);
    // Both extremes are cut to 1048576 either way first. Without the cut, 576 less the smallest
    // int would overflow when the bottom edge is computed.
    EXPECT_EQ(huge.top, 576 - (1 << 20));
    EXPECT_EQ(huge.bottom, 576 + (1 << 20));
    // The face before the first comma; numbers stop at the first that does not parse.
    const lcx::FontValue f = job.Font(3);
    EXPECT_EQ(f.face, "Face");
    // From " 1,1,,5" the leading blank is accepted and two numbers are read. The empty third field
    // stops the reading, so the 5 behind it is lost and the rest stay 0.
    EXPECT_EQ((std::array<int, 7>{1, 1, 0, 0, 0, 0, 0}), f.n);
    EXPECT_EQ(job.Font(2).face, "Helsinki");  // section names compare without case

    const lcx::TdxReader portrait(lib, Write("p.tdx", "[Template]\r\n[Text1]\r\nRotate=45\r\n"));
    lcx::TdxJob plain(lib, portrait);
    EXPECT_FALSE(plain.landscape);
    // Without a Size key both dimensions fall back to 9999, the same value that a missing
    // rectangle gets.
    EXPECT_EQ(plain.W, 9999);
    EXPECT_EQ(plain.L, 9999);
    EXPECT_EQ(plain.Angle(lcx::ObjectKind::Text, 1), 45);
}

TEST_F(LcxTdx, PrintArea)
{
    // Print width 360 dots at 300 dots per inch, U = 720, W = 576: Pu = 864.
    lcx::Library lib = Make("LcxZN70", {PaperEntryBytes(29, 0, 0, 360, 0, 7)});
    const std::string head = "[Template]\r\nUnit=720\r\nPaperID=7\r\nTextNum=2\r\nImageNum=1\r\n";
    struct Case {
        const char* name;
        std::string size, text2, image;
        int right;
    };
    // The limits are in template units. One metre at 720 per inch is 28346, which cuts the text
    // reaching 30000. On the fixed label the margin of 35 dots is 84 units, so texts stop at 2880
    // - 84 = 2796, whereas the image at 2850 sets the edge itself.
    const Case cases[] = {
        // Continuous tape (margin 35, Mu = 84): never cut at the margin, capped at one metre.
        {"automatic length", "576,0", "0,0,30000,10", "0,0,10,10", 28346},
        // Cut at L - Mu = 2796, but an image reaching further is never cut.
        {"fixed length", "576,2880", "0,0,2900,10", "0,0,2700,10", 2796},
        {"image beyond the margin", "576,2880", "0,0,2900,10", "0,0,2850,10", 2850},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const lcx::TdxReader tdx(lib, Write("a.tdx", head + "Size=" + c.size + "\r\n[Text1]\r\nRect=5,5,100,100\r\n"
                                                         "[Text2]\r\nRect=" + c.text2 + "\r\n[Image1]\r\nRect=" + c.image + "\r\n"));
        lcx::TdxJob job(lib, tdx);
        // The area holds its values after this call, so it has to come before any look at job.area
        // and, in other tests, before the object section is written.
        job.ComputePrintArea();
        EXPECT_EQ(job.area.left, 0);
        EXPECT_EQ(job.area.right, c.right);
        // The print width is centred on the label: (576 - 864) / 2 = -144. The lower edge is one
        // past the end, -144 + 864 + 1 = 721.
        EXPECT_EQ(job.area.top, -144);
        EXPECT_EQ(job.area.bottom, 721);
    }
}

// The words a text writes after its two blocks.
class LcxTdxText : public LcxTdx {
protected:
    // Returns the content words of one text, written by WriteTextContent alone without the
    // placement and first attribute block. With used above zero the text starts as if the section
    // were already filled that far, which brings the room limit within reach of a short text.
    std::vector<unsigned> Content(const std::string& text, size_t used = 0)
    {
        lcx::Library lib = Make("LcxZN70");
        const lcx::TdxReader tdx(lib, Write("c.tdx", "[Template]\r\nUnit=720\r\n[Text1]\r\nFont=Helsinki,0,0,0,0,0,72,0\r\nText=" + text + "\r\n"));
        lcx::TdxJob job(lib, tdx);
        lcx::Tq3File file(lib.Model());
        // Zero bytes stand in for earlier records. The position is then set to their end so that
        // the text is appended and the length test sees the filled section.
        file.AppendZeros(used);
        file.Seek(used);
        lcx::WriteTextContent(job, file, 1, 0);
        std::vector<unsigned> w;
        for (size_t at = used; at + 1 < file.Length(); at += 2)
            w.push_back(At16(file.Data(), at));
        return w;
    }
};

TEST_F(LcxTdxText, EscapesFieldsAndRoom)
{
    const unsigned A = 0x1441, B = 0x1442, C = 0x1443, D = 0x1444;
    const std::vector<unsigned> attr = {0xF010, 30, 3, 0xF011};  // dots(72) = 30, Helsinki
    struct Case {
        const char* name;
        std::string text;
        std::vector<unsigned> words;
        size_t used = 0;
    };
    // A break costs five words, 0xF00E and the four-word attribute block, and the text goes on
    // with C and D on the new line.
    std::vector<unsigned> br = {A, B, 0xF00E};
    br.insert(br.end(), attr.begin(), attr.end());
    br.insert(br.end(), {C, D});
    // An unknown escape disappears together with its letter, and a date or time ends the text
    // while a numbering field does not. In the "room" case a word is written while the length is
    // below 21382: A at 21379, B at 21381, and C at 21383 is refused.
    const Case cases[] = {
        {"line break", "AB\\nCD", br},
        {"escaped comma", "A\\,B", {A, 0x142C, B}},
        {"unknown escape", "A\\xB", {A, B}},
        {"backslash", "A\\\\B", {A, 0x145C, B}},
        {"brace escapes", "A'{{'x'}}'B", {A, 0x147B, 0x147B, 0x1478, 0x147D, 0x147D, B}},
        {"date ends the text", "AB{{Date,%Y/%m/%d}}CD", {A, B, 0x1420}},
        {"time as well", "{{Time,%H:%M,M-30}}CD", {0x1420}},
        {"numbering", "{{Num,1,5,0012,1}}C", {0xFF11, 0x1430, 0x1430, 0x1431, 0x1432, 0xFF12, C}},
        {"break inside numbering ends the text", "{{Num,1,5,0\\n1,1}}C", {0xFF11, 0x1430, 0xFF12}},
        {"unclosed field is text", "{{Date,x", {0x147B, 0x147B, 0x1444, 0x1461, 0x1474, 0x1465, 0x142C, 0x1478}},
        {"short numbering field is text", "{{Num,1}}", {0x147B, 0x147B, 0x144E, 0x1475, 0x146D, 0x142C, 0x1431, 0x147D, 0x147D}},
        // Admitted at 21365, the two blocks take it to 21379: two words still fit.
        {"room", "ABCD", {A, B}, 21379},
        {"no room for a numbering start", "{{Num,1,5,7,1}}", {0x147D}, 21376},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Content(c.text, c.used), c.words);
    }
}

TEST_F(LcxTdx, AttributeBlockAndResidentFonts)
{
    lcx::Library lib = Make("LcxZN70");
    struct Case {
        const char* font;
        int alignment;
        unsigned size, flags;
    };
    // The flags hold the face class in the low three bits, the style from bit 3, vertical and
    // italic in 0x300 and the alignment from bit 10. Bold alone is style 1, but with a last font
    // number of 4 the style is 2, so "Serif Face" gives 2 | 2 << 3 | 1 << 10. Alignment 3 sets no
    // alignment bits.
    const Case cases[] = {
        {"Helsinki,0,0,0,0,0,240,0", 0, 100, 3},
        {"helsinki,0,0,0,0,0,240,0", 0, 100, 3},         // not a resident name, not installed
        {"Serif Face,0,1,0,0,0,240,4", 1, 100, 2 | 2 << 3 | 1 << 10},  // bold outline
        {"Mono Face,0,1,0,0,0,240,3", 0, 100, 1 | 1 << 3},              // first entry decides
        {"Sans Face,0,0,0,0,0,240,1", 0, 100, 3 | 3 << 3},
        {"Letter Gothic,1,0,1,0,0,240,2", 2, 100, 1 | 4 << 3 | 0x300 | 2 << 10},
        {"Brussels,0,1,0,0,0,240,0", 3, 100, 0x0A},
        {"", 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const lcx::TdxReader tdx(lib, Write("f.tdx", std::string("[Template]\r\nUnit=720\r\n[Text1]\r\nFont=") + c.font +
                                                         "\r\nAlignment=" + std::to_string(c.alignment) + "\r\n"));
        lcx::TdxJob job(lib, tdx);
        lcx::Tq3File file(lib.Model());
        lcx::WriteTextAttribute(job, file, 1);
        // The block is four words, 8 bytes. With the three words of the placement block this makes
        // the 14 bytes that precede the content of every text and code record in the full form.
        ASSERT_EQ(file.Length(), 8u);
        EXPECT_EQ(At16(file.Data(), 0), 0xF010u);
        EXPECT_EQ(At16(file.Data(), 2), c.size);
        EXPECT_EQ(At16(file.Data(), 4), c.flags);
        EXPECT_EQ(At16(file.Data(), 6), 0xF011u);
    }
    // 360 dots per inch scale the size.
    lcx::Library vx = Make("LcxVX740C");
    const lcx::TdxReader tdx(vx, Write("g.tdx", "[Template]\r\nUnit=720\r\n[Text1]\r\nFont=Brussels,0,0,0,0,0,240,0\r\n"));
    lcx::TdxJob job(vx, tdx);
    lcx::Tq3File file(vx.Model());
    lcx::WriteTextAttribute(job, file, 1);
    // The same 240 units are 240 * 360 / 720 = 120 dots here, against 100 on the build with 300
    // dots per inch.
    EXPECT_EQ(At16(file.Data(), 2), 120u);
}

TEST_F(LcxTdx, RanksFollowTrailingNumbers)
{
    // At most four trailing digits count, so A12345 gives 2345. A name without trailing digits
    // gives 0xFFFF, which sorts it behind the numbered ones.
    EXPECT_EQ(lcx::NameNumber("A12345"), 2345u);
    EXPECT_EQ(lcx::NameNumber("Logo"), 0xFFFFu);
    EXPECT_EQ(lcx::NameNumber(""), 0xFFFFu);
    // The name has 18 letters and two digits. Cut to 19 bytes it ends in a single 1, which is why
    // the result is 1 and not 12.
    EXPECT_EQ(lcx::NameNumber("ABCDEFGHIJKLMNOPQR12"), 1u);  // only the first 19 bytes count
    lcx::Library lib = Make("LcxZN70");
    const lcx::TdxReader tdx(lib, Write("n.tdx",
                                        "[Template]\r\nTextNum=5\r\nImageNum=1\r\n[Text1]\r\nObjectName=Text3\r\n"
                                        "[Text2]\r\nObjectName=Text1\r\n[Text3]\r\nObjectName=Logo\r\n"
                                        "[Text4]\r\nObjectName=Item7\r\n[Text5]\r\nObjectName=Item7\r\n"));
    lcx::TdxJob job(lib, tdx);
    // The numbers are 3, 1, none, 7 and 7 for the texts and none for the image. Sorted, the second
    // text comes first, then the first; the two sevens keep their object order as 3 and 4, and the
    // nameless image follows Logo for the same reason.
    EXPECT_EQ(lcx::RankObjects(job), (std::vector<std::uint8_t>{2, 1, 5, 3, 4, 6}));
}

// A barcode with a numbering field and a QR Code with two adjacent ones.
TEST_F(LcxTdx, CodeTemplateIsByteExact)
{
    const std::string entry = PaperEntryBytes(62, 80, 12, 696, 900, 259);
    lcx::Library lib = Make("LcxZN70", {entry});
    const std::string tdx = Write("codes.tdx",
                                  "[Template]\r\nUnit=720\r\nPrinterID=3135\r\nPaperID=259\r\nSize=576,2880\r\n"
                                  "BarcodeNum=1\r\n2DBarcodeNum=1\r\n"
                                  "[Barcode1]\r\nRect=100,100,1300,400\r\nProtocol=8\r\nRemoveParentheses=1\r\n"
                                  "Width=12\r\nRatio=1\r\nUnderChar=1,0\r\nModel=2\r\nExpColum=30\r\n"
                                  "EqualLengthBar=1\r\nObjectName=Code1\r\nAnchor=4\r\n"
                                  "Data=A\\,{{Num,1,1,07,1}}Z\r\n"
                                  "[2DBarcode1]\r\nRect=1400,100,1700,400\r\nRotate=90\r\nProtocol=11\r\nModel=2\r\n"
                                  "Size=12\r\nECC=3\r\nObjectName=QR9\r\nData=Q{{Num,1,1,5,1}}{{Num,1,1,6,1}}\r\n");
    const Bytes file = Convert(lib, tdx);
    ASSERT_EQ(result, 1);

    Bytes objects;
    // GS1-128 without parentheses (9), width 12 (2), ratio 1, human-readable, model 2, the
    // column count out of range (4), equal-length bars; seven data words; 125 dots high.
    Words(objects, {0xF021, 0x0001, 0xF022, 0xF010, 0x0000, 0x0003, 0xF011});
    // 0x0749 has the data word count 7 in its upper byte, the width code 2 from bit 5 and the code
    // type 9 below. The count includes both numbering marks: A, the comma, start mark, 0, 7, end
    // mark, Z. The comma is 0x192C because it was escaped; plain characters in codes keep their
    // bare value.
    Words(objects, {0xF009, 0x0749, 0x8425, 125, 0xF00B, 0x41, 0x192C, 0xFF11, 0x30, 0x37, 0xFF12, 0x5A, 0xF00A});
    Words(objects, {0xF00F});
    // At 90 degrees (2); both fields start and end at position 2.
    Words(objects, {0xF021, 2 << 11 | 1, 0xF022, 0xF010, 0x0000, 0x0003, 0xF011});
    // The second word counts what follows up to the closing word: eight parameters and eight data
    // words make 16. It therefore changes with the data and with the number of numbering marks.
    Words(objects, {0xF11A, 16, 5, 3, 0, 0, 0, 0, 4, 0});
    // Where two fields touch, the start mark of the second comes before the end mark of the first.
    // The linear barcode record treats the same data differently and writes just the end mark
    // there.
    Words(objects, {0x51, 0xFF11, 0x35, 0xFF11, 0xFF12, 0x36, 0xFF12, 0x005C, 0xF11B});

    Bytes list;
    Words(list, {259, 1156, 0, 2, 0, 0});
    auto name = [&](const std::string& n) {
        for (size_t i = 0; i < 20; ++i)
            W16(list, i < n.size() ? unsigned(std::uint8_t(n[i])) : 0x20);
    };
    // The same arithmetic as for texts: x is 42 - 22, the lower edge 400 is 167 dots and lies 468
    // - 167 = 301 above the area's end. The QR Code below starts at 583 - 22 = 561.
    Words(list, {20, 125, 301, 500});
    name("Code1");
    Words(list, {0xFFFF, 0x0400, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    Words(list, {561, 125, 301, 125});
    name("QR9");
    Words(list, {0xFFFF, 0x0000, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0});

    Bytes body;
    W32(body, std::uint32_t(objects.size()));
    W32(body, std::uint32_t(list.size()));
    W32(body, 0);
    // The template has no Title key, so the title length is zero and the paper entry follows the
    // list directly.
    W32(body, 0);
    Words(body, {0, 0});
    body += objects + list + entry;
    W32(body, std::uint32_t(Ticks(kSourceTime + 3600)));
    W32(body, std::uint32_t(Ticks(kSourceTime + 3600) >> 32));

    const Bytes expected = Header(body, "codes", "") + body;
    ASSERT_EQ(file.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(std::uint8_t(file[i]), std::uint8_t(expected[i])) << "at byte " << i;
}

TEST_F(LcxTdx, CodeDataFields)
{
    const lcx::CodeData a = lcx::SplitCodeData("AB{{Num,1,1,0001,1}}C");
    // The field is replaced by its start value, and the marks are kept apart as positions in the
    // resulting text: 0001 stands at 2 to 5, so the end is 6, one past the last digit.
    EXPECT_EQ(a.text, "AB0001C");
    EXPECT_EQ(a.starts, std::vector<size_t>{2});
    EXPECT_EQ(a.ends, std::vector<size_t>{6});
    const lcx::CodeData b = lcx::SplitCodeData("{{Num,1,1,'{{'1,1}}");
    // Quoted braces inside a field are literal and do not open a second field. The value is
    // therefore three characters long, from 0 to 3.
    EXPECT_EQ(b.text, "{{1");
    EXPECT_EQ(b.starts, std::vector<size_t>{0});
    EXPECT_EQ(b.ends, std::vector<size_t>{3});
    // A field short of its parameters stays data.
    const lcx::CodeData c = lcx::SplitCodeData("X{{Num,1}}'}}'");
    EXPECT_EQ(c.text, "X{{Num,1}}}}");
    EXPECT_TRUE(c.starts.empty());
    // CutNumbering gives the same text as SplitCodeData but drops the positions, for codes that
    // write the value without marks.
    EXPECT_EQ(lcx::CutNumbering("AB{{Num,1,1,0001,1}}C{{Num,2,2,9,1}}"), "AB0001C9");
}

// One code object converted; the object section's words after the two blocks.
class LcxTdxCode : public LcxTdx {
protected:
    // Converts a template with one code and returns the record's words, leaving the library's
    // error number in error. The printer id is the model's own first code, so the printer check
    // passes for each build.
    std::vector<unsigned> Record(const char* build, const char* code, const std::string& keys)
    {
        // W = 5000 across with a print width of 2000 dots: the area runs from 100 to 4901.
        lcx::Library lib = Make(build, {PaperEntryBytes(62, 0, 0, 2000, 0, 5)});
        const bool twoD = std::string(code) == "2D";
        // The default Rect comes after the caller's keys. The first of two equal keys counts, so a
        // case can bring its own Rect, as the bar height case does. The default is 720 units high,
        // or 300 dots at 300 per inch.
        const std::string tdx = Write("k" + std::to_string(++serial) + ".tdx",
                                      std::string("[Template]\r\nUnit=720\r\nPaperID=5\r\nSize=5000,2880\r\nPrinterID=") +
                                          lib.Model().codes[0].data() + (twoD ? "\r\n2DBarcodeNum=1\r\n[2DBarcode1]\r\n" : "\r\nBarcodeNum=1\r\n[Barcode1]\r\n") +
                                          keys + "Rect=0,200,100,920\r\n");
        const Bytes file = Convert(lib, tdx);
        error = lib.lastError;
        std::vector<unsigned> w;
        // Header and body lengths take 84 bytes. A shorter file has no object section, and the
        // empty result is what the cases with error 14 expect.
        if (file.size() < 84)
            return w;
        // The section length is the first field of the body. The loop skips the 14 bytes of
        // placement and attribute blocks, which are the same for these records, and stops at the
        // section's end.
        const size_t length = At16(file, 64);
        for (size_t at = 84 + 14; at < 84 + length; at += 2)
            w.push_back(At16(file, at));
        return w;
    }
    // Some tests convert many templates, so each gets its own file name. The -1 in error is no
    // result of a conversion and shows up if Record was not called.
    int serial = 0;
    int error = -1;
};

TEST_F(LcxTdxCode, BarcodeParametersAndLimits)
{
    const std::string fifty(50, '1');
    struct Case {
        const char* name;
        const char* build;
        std::string keys;
        std::vector<unsigned> words;
        int error;
    };
    // In the usual form 0x0220 means two data words, width code 1 and type 0, Code 39.
    // Out-of-range values fall back: ratio 3 sets no ratio bits and 21 columns give the default 4.
    // A check digit sets bit 3 of the next word, 0x0400 to 0x0408, and shifts the permitted
    // length: one word then passes in table L2, while 50 are too many on the other build.
    const Case cases[] = {
        {"Code 39", "LcxZN70", "Data=12\r\n", {0xF009, 0x0220, 0x0400, 300, 0xF00B, '1', '2', 0xF00A}, 0},
        {"GS1 DataBar, width 10, ratio 3, columns 21", "LcxZN70", "Protocol=12\r\nWidth=10\r\nRatio=3\r\nExpColum=21\r\nData=A\r\n",
         {0xF009, 0x012A, 0x0400, 300, 0xF00B, 'A', 0xF00A}, 0},
        {"GS1-128 with parentheses", "LcxZN70", "Protocol=8\r\nWidth=6\r\nData=A\r\n", {0xF009, 0x0107, 0x0400, 300, 0xF00B, 'A', 0xF00A}, 0},
        {"bar height cap", "LcxZN70", "Rect=0,200,100,3080\r\nData=A\r\n", {0xF009, 0x0120, 0x0400, 1164, 0xF00B, 'A', 0xF00A}, 0},
        {"unsupported", "LcxZN70", "Protocol=9\r\nData=A\r\n", {}, 14},
        {"no DataBar in this build", "LcxWB62", "Protocol=12\r\nData=A\r\n", {}, 14},
        {"Code 39 with check digit, 50 words", "LcxZN70", "CheckDigit=1\r\nData=" + fifty + "\r\n", {}, 17},
        {"Codabar with 2 words", "LcxZN70", "Protocol=6\r\nData=12\r\n", {}, 17},
        {"one Code 39 word in table L2", "LcxWB28N", "Data=1\r\n", {}, 17},
        {"with check digit it passes", "LcxWB28N", "CheckDigit=1\r\nData=1\r\n", {0xF009, 0x0120, 0x0408, 300, 0xF00B, '1', 0xF00A}, 0},
        // Form B: Code 128 at width 6 has width code 4 and never the human-readable bit.
        {"form B", "LcxHX48", "Protocol=7\r\nWidth=6\r\nUnderChar=1\r\nData=AB\r\n", {0xF009, 0x0448, 300, 0xF00B, 'A', 'B', 0xF00A}, 0},
        // Form A: ratio bit 6, human-readable bit 7, count in bits 9-15; fields cut down.
        {"form A", "LcxWB62", "Ratio=1\r\nUnderChar=1\r\nData=X{{Num,1,1,42,1}}\r\n", {0xF009, 0x06D0, 300, 0xF00B, 'X', '4', '2', 0xF00A}, 0},
        // The second field starts where the first ends: only the end mark there.
        {"adjacent numbering fields", "LcxZN70", "Data={{Num,1,1,5,1}}{{Num,1,1,6,1}}\r\n",
         {0xF009, 0x0520, 0x0400, 300, 0xF00B, 0xFF11, '5', 0xFF12, '6', 0xFF12, 0xF00A}, 0},
        {"escapes and control bytes", "LcxZN70", "Data=A\\\\B\tC\\7\\W\r\n",
         {0xF009, 0x0720, 0x0400, 300, 0xF00B, 'A', 0x195C, 'B', 0x20, 'C', 0x07, 0x7F, 0xF00A}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Record has to run before error is looked at, since it sets that member.
        const std::vector<unsigned> w = Record(c.build, "1D", c.keys);
        EXPECT_EQ(error, c.error);
        // Error 17 is found once the data is already being written, so unlike error 14 it leaves
        // words behind. Their exact content is not compared, just that the record was not closed.
        if (c.error == 17) {
            // Left open: no count and no close word.
            ASSERT_FALSE(w.empty());
            EXPECT_NE(w.back(), 0xF00Au);
        } else {
            EXPECT_EQ(w, c.words);
        }
    }
}

TEST_F(LcxTdxCode, TwoDimensionalRecords)
{
    struct Case {
        const char* name;
        const char* build;
        std::string keys;
        std::vector<unsigned> words;
        int error;
    };
    // The word after the opening mark counts the words up to the closing one, for example 8
    // parameters, A, B and 0x5C make 11 for the QR Code. Size is turned into dots without rounding
    // up: 16 units at 300 per inch are 6.67 and give 6, and 8 units at 360 give 4.
    const Case cases[] = {
        {"PDF417", "LcxZN70", "Protocol=10\r\nSize=16\r\nModel=5\r\nECC=4\r\nColumn=3\r\nRow=7\r\nData=A\r\n",
         {0xF11C, 11, 6, 2, 0, 0, 3, 0, 3, 7, 50, 0, 'A', 0xF11D}, 0},
        {"PDF417 at 360 dots per inch", "LcxVX740C", "Protocol=10\r\nSize=8\r\nECC=12\r\nData=A\r\n",
         {0xF11C, 11, 4, 0, 0, 0, 12, 0, 0, 0, 50, 0, 'A', 0xF11D}, 0},
        {"QR Code", "LcxZN70", "Protocol=11\r\nECC=7\r\nData=AB\r\n", {0xF11A, 11, 3, 1, 0, 0, 0, 0, 2, 0, 'A', 'B', 0x5C, 0xF11B}, 0},
        {"Data Matrix", "LcxZN70", "Protocol=12\r\nSize=20\r\nModel=3\r\nData=A\\\\\r\n",
         {0xF11E, 11, 8, 1, 0, 0, 0, 0, 0, 0, 0, 'A', 0x195C, 0xF11F}, 0},
        {"MaxiCode", "LcxZN70", "Protocol=15\r\nModel=3\r\nData=1,2\r\n", {0xF122, 7, 1, 0, 0x5C, '1', 0x5C, 0x2C, '2', 0xF123}, 0},
        {"no MaxiCode in this build", "LcxWB62", "Protocol=15\r\nData=1\r\n", {}, 14},
        {"unsupported", "LcxZN70", "Protocol=13\r\nData=1\r\n", {}, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Record(c.build, "2D", c.keys), c.words);
        EXPECT_EQ(error, c.error);
    }
}

TEST(LcxBitmap, LoadingSettlesWhichBitPrints)
{
    // The byte 0x0F gives index 0 to the pixels 0 to 3 and index 1 to 4 to 7. The same bits
    // therefore print on opposite halves depending on the palette. One object is loaded repeatedly
    // so that a leftover choice from an earlier picture would show.
    lcx::MonoBitmap p;
    // Entry 0 black: index 0 prints.
    ASSERT_TRUE(p.LoadBytes(Bmp1(8, {"\x0F"})));
    EXPECT_EQ(p.BlackIndex(), 0);
    EXPECT_TRUE(p.Black(0, 0));
    EXPECT_FALSE(p.Black(4, 0));
    // Entry 0 white: index 1 prints.
    ASSERT_TRUE(p.LoadBytes(Bmp1(8, {"\x0F"}, std::string("\xFF\xFF\xFF\x00", 4), std::string(4, '\0'))));
    EXPECT_EQ(p.BlackIndex(), 1);
    EXPECT_FALSE(p.Black(0, 0));
    EXPECT_TRUE(p.Black(4, 0));
    EXPECT_FALSE(p.Black(8, 0));  // outside the picture
    // Deeper pictures: the dark pixels print, whatever was loaded before.
    ASSERT_TRUE(p.LoadBytes(Bmp24({{0, 0, 0}, {255, 255, 255}, {100, 100, 100}, {200, 200, 200}})));
    EXPECT_EQ(p.BlackIndex(), 0);
    EXPECT_EQ((std::vector<bool>{p.Black(0, 0), p.Black(1, 0), p.Black(2, 0), p.Black(3, 0)}),
              (std::vector<bool>{true, false, true, false}));
    // Damaged files.
    std::string cut = Bmp1(8, {"\x0F", "\x0F"});
    // One missing byte at the end is enough to refuse the picture, because the last row would
    // otherwise be read past the data.
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(p.LoadBytes(cut));
    EXPECT_FALSE(p.LoadBytes("BM"));
    std::string huge = Bmp1(8, {"\x0F"});
    // Bytes 18 to 20 are the low part of the width, which becomes 16777215 pixels. A row would
    // need 2097152 bytes, far more than the file has, and the load has to fail on the comparison
    // without reading.
    huge[18] = '\xFF';
    huge[19] = '\xFF';
    huge[20] = '\xFF';
    EXPECT_FALSE(p.LoadBytes(huge));
}

TEST(LcxBitmap, RotationAndLineCoding)
{
    lcx::MonoBitmap p;
    // 2 wide, 3 high; only the pixel at the top left (x 0, stored row 2) prints.
    ASSERT_TRUE(p.LoadBytes(Bmp1(2, {"\xC0", "\xC0", "\x40"})));
    // The turn swaps width and height and returns a new picture. Row 0 is the bottom row in both,
    // so the pixel that was at the top left is expected at (0, 0).
    const lcx::MonoBitmap r = p.RotateLeft();
    EXPECT_EQ(r.Width(), 3);
    EXPECT_EQ(r.Height(), 2);
    // The top left goes to the bottom left.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(r.Black(x, y), x == 0 && y == 0) << x << "," << y;

    // Run-length coding of one line. A first byte n up to 0x7F announces n + 1 literal bytes; from
    // 0x80 up it announces 257 - n copies of the next byte.
    auto code = [](const std::string& line) {
        std::string out;
        lcx::CodeLine(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), out);
        return out;
    };
    // Two equal bytes inside a literal are not worth a run, but they end the literal: three bytes
    // ABC, then two bytes CD.
    EXPECT_EQ(code("ABCCD"), std::string("\x02" "ABC" "\x01" "CD"));
    EXPECT_EQ(code("x"), std::string("\x00x", 2));
    // 0x80 is used here as a run of 129, the longest one. The remaining 53 zeros are coded as 257
    // - 53 = 204, or 0xCC.
    EXPECT_EQ(code(std::string(182, '\0')), std::string("\x80\x00\xCC\x00", 4));
    EXPECT_EQ(code(std::string(3, 'z') + "ab"), std::string("\xFEz\x01" "ab"));
    std::string literal;
    for (int i = 0; i < 130; ++i)
        literal += char(i);
    // A literal holds at most 128 bytes, so 130 different bytes split into 128 and 2.
    EXPECT_EQ(code(literal), std::string("\x7F") + literal.substr(0, 128) + "\x01" + literal.substr(128));
}

TEST_F(LcxTdx, ImageTransferIsByteExact)
{
    lcx::Library lib = Make("LcxZN70");
    // 10 x 2: the bottom row black at 0 and 9, the top row all white.
    const std::string src = Write("dot.bmp", Bmp1(10, {std::string("\x7F\xBF", 2), std::string("\xFF\xFF", 2)}));
    const std::string dst = dir / "dot.tq3";
    ASSERT_EQ(lcx::ConvertBmp(lib, src.c_str(), dst.c_str()), 1);
    Bytes body;
    // The body of a picture transfer begins with four words: a zero and the width, then a zero and
    // the height. Coded lines follow from byte 72 of the file.
    Words(body, {0, 10, 0, 2});
    // Line 0 is the top row; lines of 2 bytes (16 dots).
    body += std::string("\xFF\x00", 2);
    // Literal of two bytes: black pixels are set bits from the left, so pixel 0 is 0x80 and pixel
    // 9 is 0x40 in the second byte. The all-white line above is a run of two zeros instead.
    body += std::string("\x01\x80\x40", 3);
    body += '\0';  // even length
    Bytes expected = Header(body, "dot", "");
    // Apart from byte 7 the header of a picture transfer is built like that of a template.
    expected[7] = 0x08;
    EXPECT_EQ(vx::test::ReadAll(dst), expected + body);

    // Larger pictures are cut to 696 x 1456 standing or 1456 x 696 lying.
    struct Size {
        int w, h, ew, eh;
    };
    // Which limit applies depends on the picture's own shape. 700 x 600 is lying and passes whole,
    // although its width is above 696; 700 x 800 is standing and loses four columns; 1500 x 500 is
    // cut to 1456.
    for (const Size& s : {Size{700, 600, 700, 600}, Size{700, 800, 696, 800}, Size{1500, 500, 1456, 500}}) {
        std::vector<std::string> rows(size_t(s.h), std::string(size_t(s.w + 7) / 8, '\xFF'));
        const std::string big = Write("big.bmp", Bmp1(s.w, rows));
        ASSERT_EQ(lcx::ConvertBmp(lib, big.c_str(), dst.c_str()), 1);
        const Bytes out = vx::test::ReadAll(dst);
        EXPECT_EQ(At16(out, 66), unsigned(s.ew));
        EXPECT_EQ(At16(out, 70), unsigned(s.eh));
    }
    EXPECT_EQ(lcx::ConvertBmp(lib, (dir / "none.bmp").c_str(), dst.c_str()), 0);
    EXPECT_EQ(lib.lastError, 2);
}

TEST_F(LcxTdx, ImageTemplateIsByteExact)
{
    const std::string entry = PaperEntryBytes(62, 0, 0, 696, 0, 259);
    lcx::Library lib = Make("LcxZN70", {entry});
    // 16 x 4, palette entry 0 black: the bottom row and the top left pixel print.
    Write("logo.bmp", Bmp1(16, {std::string(2, '\0'), "\xFF\xFF", "\xFF\xFF", "\x7F\xFF"}));
    // U = R: template units are dots.
    const std::string tdx = Write("logo.tdx",
                                  "[Template]\r\nUnit=300\r\nPrinterID=3135\r\nPaperID=259\r\nSize=696,0\r\n"
                                  "ImageNum=1\r\n[Image1]\r\nRect=100,10,116,14\r\nImageFile=logo.bmp\r\n");
    const Bytes file = Convert(lib, tdx);
    ASSERT_EQ(result, 1) << lib.lastError;

    Bytes objects;
    Words(objects, {0xF021, 0x0001, 0xF022, 0xF010, 0, 0, 0xF011, 0xF025});
    Bytes list;
    // Automatic length: dots(117) + leading space 100 - 2 x 35.
    Words(list, {259, 147, 0, 1, 0, 0});
    // The zero at the end is already the first of the 20 name words. An object without a name has
    // a zero there followed by 19 blanks, whereas a given name is padded with blanks alone. The
    // loop below therefore starts at 1.
    Words(list, {65, 4, 697 - 14, 16, 0});
    for (int i = 1; i < 20; ++i)
        W16(list, 0x20);
    Words(list, {0xFFFF, 0});
    // The raster offset counts from the start of the file: header, body lengths, object section, a
    // list of 12 + 72 bytes and the two zero words before the picture. It points at the first
    // coded line, byte 188.
    W32(list, 64 + 20 + 16 + 84 + 4);
    Words(list, {1, 0, 0, 0, 0, 0, 0, 0});
    Bytes images;
    Words(images, {0, 0});
    // One line per column, the lowest row in the last bit.
    images += std::string("\x01\x00\x09", 3);
    // Column 0 has its top and bottom rows black, bits 3 and 0, which makes 9. The other 15
    // columns have the bottom row alone. Four dots still take two bytes, as lines are filled up to
    // 16 dots.
    for (int i = 1; i < 16; ++i)
        images += std::string("\x01\x00\x01", 3);

    Bytes body;
    W32(body, std::uint32_t(objects.size()));
    W32(body, std::uint32_t(list.size()));
    W32(body, std::uint32_t(images.size()));
    W32(body, 0);
    Words(body, {0, 0});
    body += objects + list + images + entry;
    W32(body, std::uint32_t(Ticks(kSourceTime + 3600)));
    W32(body, std::uint32_t(Ticks(kSourceTime + 3600) >> 32));
    const Bytes expected = Header(body, "logo", "") + body;
    ASSERT_EQ(file.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(std::uint8_t(file[i]), std::uint8_t(expected[i])) << "at byte " << i;
}

TEST_F(LcxTdx, ImageFailuresKeepTheFileWhole)
{
    lcx::Library lib = Make("LcxZN70", {PaperEntryBytes(62, 0, 0, 100, 0, 5)});
    Write("a.bmp", Bmp1(8, {"\x00"}));  // eight black dots
    // The second picture is missing: the first is complete, error 2, nothing follows.
    std::string t = "[Template]\r\nUnit=300\r\nPrinterID=3135\r\nPaperID=5\r\nSize=100,0\r\nImageNum=2\r\n"
                    "[Image1]\r\nRect=0,0,8,1\r\nImageFile=a.bmp\r\n[Image2]\r\nRect=0,0,8,1\r\nImageFile=b.bmp\r\n";
    Bytes file = Convert(lib, Write("two.tdx", t));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lib.lastError, 2);
    ASSERT_GT(file.size(), 84u);
    const size_t lo = At16(file, 64), ll = At16(file, 68), li = At16(file, 72);
    // A line of eight equal columns is not merged with its neighbours: each column is coded by
    // itself in three bytes, a length byte and two literals.
    EXPECT_EQ(li, 4u + 8 * 3);  // two zero words and eight coded lines of two bytes
    // Although the conversion returns 0, the lengths match the data and the 126-byte paper entry
    // and 8-byte time still close the file, so that it can be read to its end.
    EXPECT_EQ(file.size(), 84 + lo + ll + li + 126 + 8);

    // 51 images: error 8; the 51st has no raster-offset field and writes nowhere.
    std::string many = "[Template]\r\nUnit=300\r\nPrinterID=3135\r\nPaperID=5\r\nSize=100,0\r\nImageNum=51\r\n";
    for (int k = 1; k <= 51; ++k)
        many += "[Image" + std::to_string(k) + "]\r\nRect=0,0,8,1\r\nImageFile=a.bmp\r\n";
    // The stages run one by one here because a whole conversion would not show which of them
    // touched the header. The order is that of the file: object section, list, then the pictures,
    // which write back into the list.
    const lcx::TdxReader tdx(lib, Write("many.tdx", many));
    lcx::TdxJob job(lib, tdx);
    job.ComputePrintArea();
    lcx::Tq3File out(lib.Model());
    out.WriteHeaderPlaceholder();
    // The copy is taken before any section exists. A raster offset written without a proper field
    // would change these 64 bytes, and the comparison below would show it.
    const Bytes placeholder = out.Data();
    lcx::WriteObjectSection(job, out);
    lcx::WriteObjectList(job, out);
    EXPECT_EQ(lib.lastError, 8);
    lcx::WriteImages(job, out);
    EXPECT_EQ(out.Data().substr(0, 64), placeholder);
    // The 50th record points at the 50th raster.
    const size_t records = 64 + 51 * 16 + 50 * 2 + 12;
    // Each list record is 72 bytes, and its raster offset sits after 8 bytes of position, 40 of
    // name and 4 more. The sections start at 64 here, not 84, since the test writes no body
    // lengths.
    const size_t field50 = records + 49 * 72 + 52;
    const std::uint32_t at = At16(out.Data(), field50) | At16(out.Data(), field50 + 2) << 16;
    // The two zero words in front of the raster confirm that the offset points at the picture's
    // first line and not at its lead.
    EXPECT_EQ(Bytes(out.Data().substr(at - 4, 4)), std::string(4, '\0'));
    EXPECT_EQ(out.Data().size(), at + 24 + 4 + 24);  // its lines, then the 51st image's
}

TEST_F(LcxTdx, BuildsDifferInUnitsMarginsTitleAndTail)
{
    // The expected values follow from Unit=720: one inch is 300 or 360 dots, less a margin of 35
    // or 14. The title has 20 letters and is cut to 15 or 10 words.
    struct Case {
        const char* build;
        unsigned x;        // dots(720) less the margin
        unsigned title;    // words
        bool tail;
    };
    const Case cases[] = {
        {"LcxZN70", 300 - 35, 15, true},
        {"LcxZN75N", 300 - 35, 15, true},
        {"LcxVX740C", 360 - 14, 15, false},
        {"LcxWB28N", 300 - 35, 10, false},
        {"LcxWB62", 300 - 35, 10, false},
        {"LcxHX43B", 300 - 35, 10, false},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build);
        lcx::Library lib = Make(c.build);
        const std::string tdx = Write("b" + std::to_string(++serial) + ".tdx",
                                      std::string("[Template]\r\nUnit=720\r\nSize=576,2880\r\nTextNum=1\r\n"
                                                  "Title=ABCDEFGHIJKLMNOPQRST\r\nPrinterID=") +
                                          lib.Model().codes[0].data() + "\r\n[Text1]\r\nRect=720,0,1440,576\r\nText=A\r\n");
        const Bytes file = Convert(lib, tdx);
        ASSERT_EQ(result, 1);
        const size_t lo = At16(file, 64), ll = At16(file, 68), li = At16(file, 72), lt = At16(file, 76);
        // The list begins at 84 + lo and its first record 12 bytes later, so this is the x
        // position of the text.
        EXPECT_EQ(At16(file, 84 + lo + 12), c.x);
        EXPECT_EQ(lt, 2 * c.title);
        EXPECT_EQ(li, 0u);
        // The tail is the paper entry of 126 bytes and the time of 8. It has its full size even
        // though this library has no paper table. An odd total is then filled up by one byte.
        size_t size = 84 + lo + ll + lt + (c.tail ? 134 : 0);
        size += size % 2;
        EXPECT_EQ(file.size(), size);
    }
}

TEST_F(LcxTdx, OrientationInversionByPaper)
{
    const std::string square = PaperEntryBytes(62, 29, 0, 0, 0, 376);  // shorter than wide
    struct Case {
        const char* build;
        int paper;
        bool landscape;
        int w;
    };
    // The template asks for portrait, so landscape means the build turned it round. LcxWB28N does
    // so for both papers, LcxHX48 for 365 but not for the paper shorter than wide, and LcxZN70
    // leaves 365 as it is.
    const Case cases[] = {
        {"LcxWB28N", 365, true, 2880},
        {"LcxWB28N", 376, true, 2880},
        {"LcxHX48", 376, false, 576},
        {"LcxHX48", 365, true, 2880},
        {"LcxZN70", 365, false, 576},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.build) + " " + std::to_string(c.paper));
        lcx::Library lib = Make(c.build, {square});
        const lcx::TdxReader tdx(lib, Write("o.tdx", "[Template]\r\nOrientation=0\r\nSize=576,2880\r\nPaperID=" +
                                                         std::to_string(c.paper) + "\r\n"));
        const lcx::TdxJob job(lib, tdx);
        EXPECT_EQ(job.landscape, c.landscape);
        EXPECT_EQ(job.W, c.w);
        // A turned template swaps both dimensions, so L has to be the other number of Size;
        // checking W alone would miss a half-made swap.
        EXPECT_EQ(job.L, c.w == 576 ? 2880 : 576);
    }
}

TEST_F(LcxTdx, LandscapeImageIsTurned)
{
    lcx::Library lib = Make("LcxZN70", {PaperEntryBytes(62, 0, 0, 100, 0, 5)});
    // 2 wide and 1 high, only the left pixel black; on a landscape label it stands 1 x 2.
    Write("l.bmp", Bmp1(2, {"\x7F"}));
    const std::string tdx = Write("land.tdx",
                                  "[Template]\r\nUnit=300\r\nPrinterID=3135\r\nPaperID=5\r\nOrientation=1\r\n"
                                  "Size=100,0\r\nImageNum=1\r\n[Image1]\r\nRect=0,0,2,1\r\nImageFile=l.bmp\r\n");
    const Bytes file = Convert(lib, tdx);
    ASSERT_EQ(result, 1) << lib.lastError;
    const size_t lo = At16(file, 64), ll = At16(file, 68), li = At16(file, 72);
    // Tape rectangle (0, 98, 1, 100): one column of two rows; the black pixel is the lower.
    const size_t images = 84 + lo + ll;
    ASSERT_EQ(li, 4u + 3);
    // The first four bytes are the two zero words. The literal 00 01 has the lowest row in its
    // last bit, so the left pixel ended up at the bottom, as the quarter turn to the left
    // requires.
    EXPECT_EQ(file.substr(images + 4, 3), std::string("\x01\x00\x01", 3));
}

// Through the exported interface, as the library program calls it: the body's tail follows
// the library's time zone, and the package route wraps the same transfer file.
TEST_F(LcxTdx, ExportsConvertTemplates)
{
    lcxtest::FreshDll d("LcxZN70");
    ASSERT_NE(d.handle, nullptr);
    // The paper entry expected at the end of the transfer file comes from this model data file, so
    // it has to be on disk and its folder set before Initialize is called for printer 3135.
    vx::test::WriteAll(dir / "Mvd3135.bin", std::string("\x1B\x69\x55\x77\x01", 5) + '\0' +
                                                PaperEntryBytes(62, 80, 12, 696, 900, 259));
    d.LcxSetModelDataFolder(dir.path().c_str());
    ASSERT_EQ(d.LcxSetTimeZone("Asia/Tokyo"), 1);
    d.Initialize("3135");
    const std::string tdx = Write("e.tdx", "[Template]\r\nUnit=720\r\nPrinterID=3135\r\nPaperID=259\r\n"
                                           "Size=576,2880\r\nTextNum=1\r\n[Text1]\r\nRect=0,0,100,100\r\nText=A\r\n");
    const std::string tq3 = dir / "e.tq3", qpk = dir / "e.qpk";
    ASSERT_EQ(d.CnvTdxToTq3(tdx.c_str(), tq3.c_str()), 1);
    EXPECT_EQ(d.TcGetLastError(), 0);
    const Bytes file = vx::test::ReadAll(tq3);
    ASSERT_GT(file.size(), 142u);
    // The last 134 bytes are the paper entry and the time. Checking them from the end avoids
    // depending on the lengths of the sections before them.
    EXPECT_EQ(file.substr(file.size() - 134, 126), PaperEntryBytes(62, 80, 12, 696, 900, 259));
    Bytes local;
    W32(local, std::uint32_t(Ticks(kSourceTime + 9 * 3600)));
    W32(local, std::uint32_t(Ticks(kSourceTime + 9 * 3600) >> 32));
    EXPECT_EQ(file.substr(file.size() - 8), local);
    ASSERT_EQ(d.CnvTdxToQpk(tdx.c_str(), qpk.c_str()), 1);
    // The package has to contain exactly the bytes of the direct conversion, so both routes are
    // run on the same template and compared through BuildPackage.
    EXPECT_EQ(vx::test::ReadAll(qpk), lcx::BuildPackage(*lcx::FindModel("LcxZN70"), file));
    d.LcxSetTimeZone(nullptr);
}

TEST(LcxTdxDate, FormatCodes)
{
    struct Case {
        const char* format;
        int code, extended;
    };
    // 16 is also the answer for a format that is not in the list, such as %A. The extended flag
    // leaves the basic codes alone and adds further ones: %y%#m is 16 without it and 43 with it.
    const Case cases[] = {
        {"%Y/%m/%d", 16, 16},       {"%b. %#d\\, %Y", 22, 22}, {"%d.%m.%Y", 18, 18}, {"%d.%m.%y", 29, 29},
        {"%d %b. '%y", 25, 25},     {"%I:%M %p", 31, 31},       {"%T", 32, 32},       {"%A", 16, 16},
        {"%Y\x94\x4E%#m\x8C\x8E%#d\x93\xFA", 40, 40},
        {"%H\x8E\x9E", 16, 52},     {"%y%#m", 16, 43},           {"%p%I", 16, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(lcx::DateFormatCode(c.format, false), c.code);
        EXPECT_EQ(lcx::DateFormatCode(c.format, true), c.extended);
    }
}

// The build that writes date records and ends a text at a line break.
TEST_F(LcxTdx, DateRecordsOfTheBuildThatKeepsThem)
{
    lcx::Library lib = Make("LcxWB33T");
    auto content = [&](const std::string& text) {
        const lcx::TdxReader tdx(lib, Write("d.tdx", "[Template]\r\nUnit=720\r\n[Text1]\r\nText=" + text + "\r\n"));
        lcx::TdxJob job(lib, tdx);
        lcx::Tq3File file(lib.Model());
        lcx::WriteTextContent(job, file, 1, 0);
        std::vector<unsigned> w;
        for (size_t at = 0; at + 1 < file.Length(); at += 2)
            w.push_back(At16(file.Data(), at));
        return w;
    };
    // Builds the 29 expected words of a date record: mark, format code, sign, 19 blanks, six
    // offset words and the closing mark. The offset size goes into the word of its unit and the
    // others stay 0x1000; a unit of -1 matches none and leaves all six empty.
    auto record = [](unsigned code, unsigned sign, int unit, unsigned size) {
        std::vector<unsigned> w = {0xFF08, code, sign};
        w.insert(w.end(), 19, 0x1420);
        for (int k = 0; k < 6; ++k)
            w.push_back(k == unit ? size : 0x1000);
        w.push_back(0xFF09);
        return w;
    };
    // Unlike the other build, this one goes on after the date, so the B behind the field is
    // expected too. The offset d7 is a size of 7 in the fourth offset word with sign 0.
    std::vector<unsigned> day = {0x1441};
    for (unsigned v : record(16, 0, 3, 7))
        day.push_back(v);
    day.push_back(0x1442);
    EXPECT_EQ(content("A{{Date,%Y/%m/%d,d7}}B"), day);
    // The minus sign sets the sign word to 1 and the size stays positive, 30 in the last offset
    // word for minutes.
    EXPECT_EQ(content("{{Time,%H:%M,M-30}}"), record(32, 1, 5, 30));
    // An offset of 1000 or 0 days, or with an unknown unit letter, is dropped, but the date record
    // itself is still written.
    EXPECT_EQ(content("{{Date,%Y/%m/%d,d1000}}"), record(16, 0, -1, 0));
    EXPECT_EQ(content("{{Date,%Y/%m/%d,d0}}"), record(16, 0, -1, 0));
    EXPECT_EQ(content("{{Date,%Y/%m/%d,x5}}"), record(16, 0, -1, 0));
    EXPECT_EQ(content("{{Date,%d.%m.%y}}"), record(29, 0, -1, 0));
    EXPECT_EQ(content("A\\nB"), (std::vector<unsigned>{0x1441}));
    // The numbering is closed with its end mark before the break ends the text, so the record has
    // no open field.
    EXPECT_EQ(content("{{Num,1,1,5\\n,1}}B"), (std::vector<unsigned>{0xFF11, 0x1435, 0xFF12}));
}

// The compact form: a 105-byte paper entry with the paper id at byte 15.
std::string CompactEntry(int length, int offset, int printWidth, int printable, int id)
{
    std::string e(105, '\0');
    // Stores a two-byte number low byte first. 696 becomes B8 02, and the paper id takes bytes 15
    // and 16.
    auto put = [&](size_t at, int v) {
        e[at] = char(v);
        e[at + 1] = char(v >> 8);
    };
    put(2, length);
    put(4, offset);
    put(6, printWidth);
    put(8, printable);
    put(15, id);
    return e;
}

// Tests of the build with the compact file form, which shares writing, converting and the basic
// header with LcxTdx but has its own paper entries, three other header bytes and no paper entry or
// time at the end.
class LcxTdxCompact : public LcxTdx {
protected:
    lcx::Library MakeCompact()
    {
        lcx::Library lib(*lcx::FindModel("LcxWB33T"));
        // After the five leading bytes each paper is one number byte and its 105-byte entry. The
        // file has to be written before LoadModelData reads it.
        std::string data = std::string("\x1B\x69\x55\x77\x02", 5);
        data += '\x01' + CompactEntry(80, 12, 696, 900, 9);
        data += '\x02' + CompactEntry(0, 5, 100, 0, 10);
        vx::test::WriteAll(dir / "compact.bin", data);
        lib.LoadModelData(dir / "compact.bin");
        lcx::FontFace serif{0x10, "Serif Face"};
        lib.SetFonts({serif});
        return lib;
    }
    static Bytes CompactHeader(const Bytes& body, const std::string& title)
    {
        Bytes h = Header(body, title, "");
        h[2] = 0x30;
        h[3] = 0x51;
        h[4] = 0x00;
        return h;
    }
    // The ASSERT macros need a function that returns void, and a failure here leaves this helper
    // only. The caller goes on, so the comparison is the last step of its tests.
    static void ExpectBytes(const Bytes& file, const Bytes& expected)
    {
        ASSERT_EQ(file.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(std::uint8_t(file[i]), std::uint8_t(expected[i])) << "at byte " << i;
    }
};

TEST_F(LcxTdxCompact, TextTemplateIsByteExact)
{
    lcx::Library lib = MakeCompact();
    const std::string tdx = Write("wb.tdx",
                                  "[Template]\r\nUnit=720\r\nPrinterID=5130\r\nPaperID=9\r\nSize=576,2880\r\n"
                                  "TextNum=2\r\nTitle=Shelf Label X\r\n"
                                  "[Text1]\r\nRect=100,50,1300,290\r\nFont=Brussels,0,1,0,0,0,240,0\r\n"
                                  "Text=A{{Date,%d.%m.%y,d-3}}B\\nC\r\n"
                                  "[Text2]\r\nRect=200,300,1000,500\r\nRotate=90\r\nFont=Serif Face,1,0,0,0,0,120,4\r\n"
                                  "Text=Z\r\n");
    const Bytes file = Convert(lib, tdx);
    ASSERT_EQ(result, 1) << lib.lastError;

    Bytes objects;
    // Width dots(1201) = 500, horizontal; Brussels bold.
    Words(objects, {0x0001, 1 | 500 << 1, 0x0002, 0xF010, 2 | 1 << 6, 0x0004});
    // The date record with a day offset of -3; the line break ends the text.
    Words(objects, {0x1441, 0xFF08, 29, 1});
    for (int k = 0; k < 19; ++k)
        W16(objects, 0x1420);
    Words(objects, {0x1000, 0x1000, 0x1000, 3, 0x1000, 0x1000, 0xFF09, 0x1442, 0xF00F});
    // Vertical at 90 degrees (3), width 334; an installed serif face (2), vertical upright (2).
    Words(objects, {0x0001, 1 | 334 << 1 | 3 << 13, 0x0002, 0xF010, 2 | 2 << 11, 0x0004, 0x145A});
    Bytes list;
    // Five words of header and then four per object, without name, column or rank. The numbers are
    // those of the full form for the same rectangles: 20, 100, 347, 500 and 61, 83, 260, 334.
    Words(list, {9, 1156, 0, 2, 0, 20, 100, 347, 500, 61, 83, 260, 334});
    Bytes title;
    // "Shelf Label X" is cut to ten characters in this form.
    Words(title, {'S', 'h', 'e', 'l', 'f', ' ', 'L', 'a', 'b', 'e'});

    Bytes body;
    W32(body, std::uint32_t(objects.size()));
    W32(body, std::uint32_t(list.size()));
    W32(body, 0);
    W32(body, std::uint32_t(title.size()));
    // One word follows the four lengths here, not two. The objects therefore start at 64 + 18 =
    // 82, the offset used in the limits test.
    W16(body, 0);  // "Orientation"
    body += objects + list + title;
    ExpectBytes(file, CompactHeader(body, "wb") + body);
}

TEST_F(LcxTdxCompact, ImageOnlyTemplateIsByteExact)
{
    lcx::Library lib = MakeCompact();
    Write("logo.bmp", Bmp1(16, {std::string(2, '\0'), "\xFF\xFF", "\xFF\xFF", "\x7F\xFF"}));
    // The second image names a file that does not exist and reaches to 500, yet the conversion
    // succeeds and the length follows the first image. This form takes a single picture.
    const std::string tdx = Write("wbimg.tdx",
                                  "[Template]\r\nUnit=300\r\nPrinterID=5130\r\nPaperID=10\r\nSize=100,0\r\n"
                                  "ImageNum=2\r\n[Image1]\r\nRect=40,10,56,14\r\nImageFile=logo.bmp\r\n"
                                  "[Image2]\r\nRect=0,0,500,14\r\nImageFile=missing.bmp\r\n");
    const Bytes file = Convert(lib, tdx);
    ASSERT_EQ(result, 1) << lib.lastError;

    Bytes objects;
    Words(objects, {0x0001, 0x0000, 0x0002, 0xF010, 0x0000, 0x0004, 0x1420});
    Bytes list;
    // The area starts at the image (40): length dots(57) + 40 - 70; the image-only record.
    Words(list, {10, 27, 0, 1, 1, 40, 32, 180, 30});
    Bytes images;
    Words(images, {40 - 35, 16});
    // Dot offset f = dots(101) + 5 - dots(14) = 92: the four rows sit at bits 92-95 from the end.
    images += std::string("\xB3\x00\x01\x90\x00\xF7\x00", 7);
    // A line decodes to 90 bytes: 0xB3 is 78 zeros, then two literal bytes, and 0xF7 is 10 zeros.
    // Bits 92 to 95 are the upper half of the twelfth byte from the end, so the top and bottom
    // rows give 0x90 and the bottom row alone 0x10.
    for (int i = 1; i < 16; ++i)
        images += std::string("\xB3\x00\x01\x10\x00\xF7\x00", 7);

    Bytes body;
    W32(body, std::uint32_t(objects.size()));
    W32(body, std::uint32_t(list.size()));
    W32(body, std::uint32_t(images.size()));
    W32(body, 0);
    W16(body, 0);
    body += objects + list + images;
    ExpectBytes(file, CompactHeader(body, "wbimg") + body);
}

TEST_F(LcxTdxCompact, LimitsOfTheCompactForm)
{
    lcx::Library lib = MakeCompact();
    // Twelve texts convert as nine; ten listed objects (nine texts and a barcode) are too many.
    std::string t = "[Template]\r\nUnit=720\r\nPrinterID=5130\r\nPaperID=9\r\nSize=576,2880\r\nTextNum=12\r\n";
    for (int k = 1; k <= 12; ++k)
        t += "[Text" + std::to_string(k) + "]\r\nRect=0,0,100,100\r\nText=A\r\n";
    Bytes file = Convert(lib, Write("twelve.tdx", t));
    ASSERT_EQ(result, 1);
    // The object count is the fourth word of the list, 6 bytes after the objects' end. Three of
    // the twelve texts are dropped without an error.
    EXPECT_EQ(At16(file, 82 + At16(file, 64) + 6), 9u);
    file = Convert(lib, Write("ten.tdx", t + "[Template]\r\nBarcodeNum=1\r\n"));
    EXPECT_EQ(result, 1);  // the first "Template" section wins: no barcode
    // Inserting before TextNum puts the key into the section that is read. Nine texts and the
    // barcode then make ten objects, one more than the list takes, and this fails where surplus
    // texts did not.
    t.insert(t.find("TextNum"), "BarcodeNum=1\r\n");
    file = Convert(lib, Write("ten2.tdx", t));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lib.lastError, 8);
    // The text room of the compact form: long texts leave the later ones out.
    std::string longText = "[Template]\r\nUnit=720\r\nPrinterID=5130\r\nTextNum=3\r\n";
    for (int k = 1; k <= 3; ++k)
        longText += "[Text" + std::to_string(k) + "]\r\nText=" + std::string(600, 'x') + "\r\n";
    file = Convert(lib, Write("long.tdx", longText));
    ASSERT_EQ(result, 1);
    const size_t lo = At16(file, 64);
    // The first text and its separator take 1214 bytes; the second is cut at 1924; the third
    // finds no room and the list counts two.
    EXPECT_EQ(lo, 1924u);
    // The count follows the records written, not TextNum, so the list has no entry for the text
    // that was left out.
    EXPECT_EQ(At16(file, 82 + lo + 6), 2u);
}

TEST_F(LcxTdx, RoomOfTheObjectSection)
{
    // Ten texts of 2016 bytes and one of 1210 (no separator fits after it) bring the section
    // to 21370: the twelfth text is left out, the barcode still gets its record.
    lcx::Library lib = Make("LcxZN70");
    std::string t = "[Template]\r\nUnit=720\r\nPrinterID=3135\r\nTextNum=12\r\nBarcodeNum=1\r\n"
                    "[Barcode1]\r\nData=1\r\n";
    for (int k = 1; k <= 12; ++k)
        t += "[Text" + std::to_string(k) + "]\r\nText=" + std::string(k == 11 ? 598 : 1000, 'x') + "\r\n";
    const lcx::TdxReader tdx(lib, Write("room.tdx", t));
    lcx::TdxJob job(lib, tdx);
    job.ComputePrintArea();
    lcx::Tq3File file(lib.Model());
    lcx::WriteObjectSection(job, file);
    // A text of 1000 characters takes 14 + 2000 + 2 = 2016 bytes and the eleventh 14 + 1196 =
    // 1210. To the resulting 21370 the barcode adds 6 for placement, 8 for attributes and 14 for a
    // record with one digit.
    ASSERT_EQ(file.Length(), 21370u + 6 + 8 + 14);
    // The barcode's record starts right where the eleventh text ends, because neither a separator
    // nor anything of the twelfth text was written between them.
    EXPECT_EQ(At16(file.Data(), 21370), 0xF021u);
    EXPECT_EQ(At16(file.Data(), 21370 + 14), 0xF009u);
    EXPECT_EQ(At16(file.Data(), file.Length() - 2), 0xF00Au);
    // Eleven texts and the barcode were written; the text left out is not counted.
    EXPECT_EQ(job.objectCount, 12u);
}

TEST_F(LcxTdx, UnknownPaperCarriesTheFirstEntry)
{
    const std::string first = PaperEntryBytes(29, 90, 1, 306, 991, 271);
    lcx::Library lib = Make("LcxZN70", {first, PaperEntryBytes(62, 80, 12, 696, 900, 259)});
    const Bytes file = Convert(lib, Write("u.tdx", "[Template]\r\nUnit=720\r\nPrinterID=3135\r\nPaperID=999\r\n"
                                                   "Size=576,2880\r\nTextNum=1\r\n[Text1]\r\nText=A\r\n"));
    ASSERT_EQ(result, 1);
    ASSERT_GT(file.size(), 134u);
    // With an id that is in no entry, the first entry is copied to the end of the file. Its values
    // are not used for the layout, as the next check shows.
    EXPECT_EQ(file.substr(file.size() - 134, 126), first);
    // No entry: margin 35, so a fixed length of 2880 units is 1200 - 70 dots.
    EXPECT_EQ(At16(file, 84 + At16(file, 64) + 2), 1130u);
}

} // namespace
