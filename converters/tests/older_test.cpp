// Character codes and database bodies of the older code line.
#include "lcx/bitmap.h"
#include "lcx/convert.h"
#include "lcx/csv.h"
#include "lcx/oldcodes.h"
#include "lcx/tq3.h"

#include "lcx_dll.h"
#include "tdxfixture.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace lcxtest;
using lcx::OlderForm;
using lcx::OlderText;

// Builds the text state the tests hand to the library. Nearly all the older rules branch on form;
// the two code pages stay separate fields because a byte table may follow recordedPage while the
// splitting into pairs follows ansiPage.
OlderText Form(OlderForm f, unsigned ansi = 1250, unsigned recorded = 0, bool chinese = false)
{
    OlderText st;
    st.form = f;
    st.ansiPage = ansi;
    st.recordedPage = recorded;
    st.chinese = chinese;
    return st;
}

// Passes s through c_str, so a zero byte can be read after the last character. A lone lead byte
// depends on this: the code for "\x82" reports two bytes used, the second being that terminator.
lcx::PrintCode Code(const OlderText& st, const std::string& s, bool pairs = true)
{
    return lcx::OlderCode(st, reinterpret_cast<const unsigned char*>(s.c_str()), pairs);
}

TEST(LcxOlderCodes, Vx730ByteTable)
{
    // The three loops together cover the 256 byte values, so a change to one entry of this table
    // shows up here.
    const OlderText st = Form(OlderForm::VX730);
    // Rows 0x00 and 0x10.
    for (unsigned b = 0; b < 0x20; ++b)
        EXPECT_EQ(lcx::OlderByteCode(st, std::uint8_t(b)), b == 0 ? 0u : b == 0x0D ? 0x0Du : 0x20u) << b;
    // 0x20-0x7F: themselves but five.
    for (unsigned b = 0x20; b < 0x80; ++b) {
        unsigned want = b;
        if (b == 0x5E || b == 0x60 || b == 0x7C || b == 0x7F)
            want = 0x20;
        if (b == 0x7E)
            want = 0x9F;
        EXPECT_EQ(lcx::OlderByteCode(st, std::uint8_t(b)), want) << b;
    }
    // Row is the high nibble less 8, column the low nibble. Byte 0xE9 is row 6, column 9 and gives
    // 0xC3, the word that Vx730DatabaseWords expects for the same byte in a database cell.
    const std::uint16_t high[8][16] = {
        {0xF208, 0x20, 0x20, 0xF205, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xDC, 0x20, 0x92, 0x20, 0xDE, 0x20},
        {0x20, 0x20, 0x20, 0x20, 0x20, 0x9E, 0x20, 0x20, 0x20, 0x9D, 0xE3, 0x20, 0x93, 0x20, 0xE4, 0x20},
        {0x20, 0x7C, 0xF209, 0xF206, 0x20, 0xF204, 0x20, 0xF200, 0x20, 0x9C, 0xF240, 0x99, 0x20, 0x20, 0x9B, 0x20},
        {0xF202, 0x96, 0xF272, 0xF273, 0x20, 0xF248, 0xF201, 0x9E, 0x20, 0xF271, 0xF241, 0x9A, 0xF262, 0xF260, 0x20, 0x5E},
        {0xB0, 0xB8, 0xA0, 0xA8, 0xCC, 0x1C, 0x90, 0x94, 0xB1, 0xB9, 0xA1, 0xCD, 0x14, 0x16, 0x10, 0x12},
        {0x1F, 0xAB, 0xB2, 0xBA, 0xA2, 0xAA, 0xCE, 0x97, 0x83, 0xB3, 0xBB, 0xA3, 0xCF, 0xC0, 0x81, 0xF242},
        {0xB4, 0xC2, 0xA4, 0xAC, 0xD0, 0xE5, 0x91, 0x95, 0xB5, 0xC3, 0xA5, 0xD1, 0x15, 0x17, 0x11, 0x13},
        {0x80, 0xAF, 0xB6, 0xC4, 0xA6, 0xAE, 0xD2, 0x98, 0x84, 0xB7, 0xC5, 0xA7, 0xD3, 0xCA, 0x82, 0xD4},
    };
    for (unsigned b = 0x80; b < 0x100; ++b)
        EXPECT_EQ(lcx::OlderByteCode(st, std::uint8_t(b)), high[(b - 0x80) / 16][b % 16]) << b;
    // No double-byte handling: a Shift-JIS lead is one byte.
    EXPECT_EQ(Code(Form(OlderForm::VX730, 932), "\x82\xA0").used, 1);
}

TEST(LcxOlderCodes, ByteTablesOfTheOtherModels)
{
    // The byte is looked up with ansiPage fixed at 1250, so a difference between rows of one form
    // comes from the recorded page: in VX620 byte 0xE9 gives 0x1B43 for page 1252 but 0x1920 for
    // 1250.
    struct Row {
        OlderForm form;
        unsigned recorded;
        std::uint8_t byte;
        std::uint16_t code;
    };
    const Row rows[] = {
        {OlderForm::VX620, 0, 0x00, 0},         {OlderForm::VX620, 0, 0x09, 0x1920},
        {OlderForm::VX620, 0, 0x0D, 0x1820},    {OlderForm::VX620, 0, 'A', 0x1941},
        {OlderForm::VX620, 0, '|', 0x197C},     {OlderForm::VX620, 0, 0x7F, 0x1920},
        {OlderForm::VX620, 1252, 0x80, 0x1255}, {OlderForm::VX620, 1252, 0xE9, 0x1B43},
        {OlderForm::VX620, 1250, 0xE9, 0x1920}, {OlderForm::VX440, 0, '|', 0x1E7C},
        {OlderForm::VX440, 0, '~', 0x197E},     {OlderForm::VX205, 0, 0xE9, 0x1920},
    };
    for (const Row& r : rows)
        EXPECT_EQ(lcx::OlderByteCode(Form(r.form, 1250, r.recorded), r.byte), r.code) << int(r.form) << " " << int(r.byte);
}

TEST(LcxOlderCodes, GlyphFilter)
{
    struct Row {
        std::uint16_t in, out;
    };
    // Inputs are JIS row and column codes. Three results are possible: the code stays as it is,
    // moves to another code (0x2169 to 0x1290, 0x2D5F to 0x2D70), or becomes 0x1849. The pairs
    // 0x2239 and 0x223A, and 0x4F53 and 0x4F54, sit on either side of a limit, so an off-by-one in
    // a range fails here.
    const Row rows[] = {
        {0x2422, 0x2422}, {0x2330, 0x2330}, {0x2121, 0x1849}, {0x2322, 0x1849}, {0x212C, 0x1849},
        {0x222E, 0x1849}, {0x2239, 0x1849}, {0x223A, 0x223A}, {0x2721, 0x1849}, {0x2169, 0x1290},
        {0x216A, 0x1291}, {0x2D5F, 0x2D70}, {0x2080, 0x1849}, {0x2100, 0x1849}, {0x4F53, 0x4F53},
        {0x4F54, 0x1849}, {0x2D46, 0x1849}, {0x3021, 0x3021},
    };
    for (const Row& r : rows)
        EXPECT_EQ(lcx::GlyphFilter(r.in), r.out) << std::hex << r.in;
}

TEST(LcxOlderCodes, FullWidthBuilds)
{
    const OlderText fv8 = Form(OlderForm::FV8, 932);
    const OlderText fv9 = Form(OlderForm::FV9, 932);
    struct Row {
        const OlderText* st;
        std::string text;
        std::uint16_t code;
        int used;
    };
    // Both forms widen half-width letters to the JIS full-width code, "A" to 0x2341, but differ on
    // blanks: a space is 0x2121 in FV8 and 0x184A in FV9, and a tab is 0x2121 against 0x1849. FV9
    // pairs go through the filter too: "\x81\x89" is JIS 0x2169 and so comes out as 0x1290, and
    // "\x81\x40" is 0x2121 and comes out as 0x1849.
    const Row rows[] = {
        {&fv8, "A", 0x2341, 1},   {&fv8, "0", 0x2330, 1},         {&fv8, " ", 0x2121, 1},
        {&fv8, "\xB1", 0x2522, 1}, {&fv8, "\x82\xA0", 0x2422, 2},   {&fv8, "\x09", 0x2121, 1},
        {&fv8, "\x82", 0x2121, 2}, {&fv9, " ", 0x184A, 1},          {&fv9, "A", 0x2341, 1},
        {&fv9, "\x09", 0x1849, 1}, {&fv9, "\x81\x89", 0x1290, 2},   {&fv9, "\x81\x40", 0x1849, 2},
        {&fv9, "\x82\xA0", 0x2422, 2},
    };
    for (const Row& r : rows) {
        const lcx::PrintCode c = Code(*r.st, r.text);
        EXPECT_EQ(c.code, r.code) << int(r.st->form) << " " << r.text;
        EXPECT_EQ(c.used, r.used) << r.text;
    }
    // LcxVX440: single bytes through its table, pairs through the filter.
    const OlderText vx440 = Form(OlderForm::VX440, 932);
    EXPECT_EQ(Code(vx440, "A").code, 0x1941);
    EXPECT_EQ(Code(vx440, "\x81\x40").code, 0x1849);
}

TEST(LcxOlderCodes, ChineseRowsOfVx620)
{
    // The last argument switches on the Chinese reading. Without it the code page 1252 given here
    // would make these bytes single characters.
    const OlderText st = Form(OlderForm::VX620, 1252, 1252, true);
    // The JIS-style code is the pair with the high bit of both bytes cleared: 0xB0 0xA1 becomes
    // 0x3021.
    EXPECT_EQ(Code(st, "\xB0\xA1").code, 0x3021);
    EXPECT_EQ(Code(st, "\xB0\xA1").used, 2);
    // A second byte of 0xA0 is below the first column and 0xAA is a row without symbols. Both give
    // the blank 0x2121 instead of a code computed from the bytes.
    EXPECT_EQ(Code(st, "\xA1\xA0").code, 0x2121);
    EXPECT_EQ(Code(st, "\xAA\xA1").code, 0x2121);
    EXPECT_EQ(Code(st, "A").code, 0x1941);
    EXPECT_EQ(Code(st, "A").used, 1);
    // Rows 1-9 land on the JIS position of the same symbol; one JIS lacks is blank.
    struct Row {
        const char* pair;
        std::uint16_t code;
    };
    const Row rows[] = {
        {"\xA4\xA2", 0x2422}, {"\xA4\xF3", 0x2473}, {"\xA5\xA2", 0x2522}, {"\xA5\xF6", 0x2576},
        {"\xA3\xB0", 0x2330}, {"\xA3\xB9", 0x2339}, {"\xA3\xC1", 0x2341}, {"\xA1\xA2", 0x2122},
        {"\xA6\xA1", 0x2621}, {"\xA7\xA1", 0x2721}, {"\xA8\xA1", 0x2121}, {"\xA9\xA0", 0x2121},
        {"\xA2\xA1", 0x2121},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Code(st, r.pair).code, r.code) << std::hex << unsigned(std::uint8_t(r.pair[0])) << " "
                                                 << unsigned(std::uint8_t(r.pair[1]));
        // A pair that turns blank still counts as two bytes. If it counted as one, the walk would
        // read its second byte as a new character.
        EXPECT_EQ(Code(st, r.pair).used, 2);
    }
}

// Database files of the older builds, through the libraries.
class LcxOlderCsv : public ::testing::Test {
protected:
    // Callers use c_str on the returned temporary inside the converter call; the string lives
    // until that full expression ends, which is long enough.
    std::string Source(const std::string& name, const std::string& text)
    {
        const std::string path = dir / name;
        vx::test::WriteAll(path, text);
        return path;
    }
    // The file as far as its body goes: header fields that do not depend on the clock.
    static void CheckHeader(const std::string& file, unsigned id, unsigned kind = 0x200)
    {
        // An ASSERT needs a void function and leaves this helper alone, not the calling test. It
        // guards the indexed reads below.
        ASSERT_GE(file.size(), 64u);
        EXPECT_EQ(std::uint8_t(file[0]), 0x90);
        // Byte 1 holds the header length, so this helper suits builds with a 64-byte header.
        // LcxVX440 has 0x80 there.
        EXPECT_EQ(std::uint8_t(file[1]), 64);
        // The id and kind are little-endian in the header even for LcxVX620, whose body is
        // big-endian. Kind is 0x200 for a database, and the image tests pass 0x800.
        EXPECT_EQ(std::uint8_t(file[2]) | std::uint8_t(file[3]) << 8, int(id));
        EXPECT_EQ(std::uint8_t(file[6]) | std::uint8_t(file[7]) << 8, int(kind));
        EXPECT_EQ(file.size() % 2, 0u);
    }
    static Bytes Body(const std::string& file) { return ToBytes(file.substr(64)); }
    vx::test::TempDir dir;
};

// Appends the high byte first. Bits above the low 16 are dropped, which lets Be32 pass the two
// halves of a double word.
void Be16(Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}

TEST_F(LcxOlderCsv, CodedBodyIsBigEndianInVx620)
{
    Dll* d = Load("LcxVX620");
    ASSERT_NE(d, nullptr);
    d->Initialize("5830");
    const std::string dst = dir / "db.tq3";
    ASSERT_EQ(d->CnvCsvToTq3(Source("t.csv", "A,B,C\r\na,\"b,c\"\r\n").c_str(), dst.c_str()), 1);
    EXPECT_EQ(d->TcGetLastError(), 0);
    const std::string out = vx::test::ReadAll(dst);
    CheckHeader(out, 0x4930);
    Bytes body;
    // After the field count 3 and the row count 2, 0x1820 ends a cell and 0x1821 ends a row. The
    // quoted comma stays inside its cell as 0x192C. The missing third cell of row 2 is written as
    // empty, which is why 0x1820 and 0x1821 stand side by side at the end.
    for (unsigned w : {3u, 2u, 0x1941u, 0x1820u, 0x1942u, 0x1820u, 0x1943u, 0x1821u,  // row 1
                       0x1961u, 0x1820u, 0x1962u, 0x192Cu, 0x1963u, 0x1820u, 0x1821u})  // short row 2
        Be16(body, w);
    EXPECT_EQ(Body(out), body);
    EXPECT_EQ(std::uint8_t(out[64]), 0x00);  // field count 3 as 00 03
    EXPECT_EQ(std::uint8_t(out[65]), 0x03);
}

TEST_F(LcxOlderCsv, CodedBodyOfFv9KeepsDoubleByteCells)
{
    Dll* d = Load("LcxFV9");
    ASSERT_NE(d, nullptr);
    // The page must be 932 before the conversion, or "\x82\xA0" would not be read as one
    // double-byte character.
    ASSERT_EQ(d->LcxSetAnsiCodePage(932), 1);
    d->Initialize("5530");
    const std::string dst = dir / "j.tq3";
    // The end mark ends the table in this build; a lone lead byte ends its cell.
    ASSERT_EQ(d->CnvCsvToTq3(Source("j.csv", "\x82\xA0 1,\x82\n[Template]\nx=1\n").c_str(), dst.c_str()), 1);
    const std::string out = vx::test::ReadAll(dst);
    CheckHeader(out, 0x5530);
    Bytes body;
    // Two fields and one row, since the line with [Template] and what follows are not counted. The
    // cell holds the pair, the space as 0x184A and "1" as 0x2331. The lone lead byte becomes
    // 0x1849 and does not swallow the line end, so the row still closes with 0x1821.
    for (unsigned w : {2u, 1u, 0x2422u, 0x184Au, 0x2331u, 0x1820u, 0x1849u, 0x1821u})
        Le16(body, w);
    EXPECT_EQ(Body(out), body);
    // Leaves the library on 1250 rather than 932, in case a later test works with the same loaded
    // library.
    d->LcxSetAnsiCodePage(1250);
}

TEST_F(LcxOlderCsv, Vx730DatabaseWords)
{
    Dll* d = Load("LcxVX730");
    ASSERT_NE(d, nullptr);
    d->Initialize("4930");
    const std::string dst = dir / "v.tq3";
    ASSERT_EQ(d->CnvCsvToTq3(Source("v.csv", "a,b,c\n~,\xE9,x\n").c_str(), dst.c_str()), 1);
    const std::string out = vx::test::ReadAll(dst);
    CheckHeader(out, 0x4930);
    Bytes body;
    auto words = [&](std::initializer_list<unsigned> ws) {
        for (unsigned w : ws)
            Le16(body, w);
    };
    words({3, 2});
    // A row opens with 1, 0, 0, 0, 2, and a cell is 3, 0, 0, 4 followed by its characters. 0x0D
    // separates cells and 0x0E separates rows, so the last cell of the last row ends with neither.
    words({1, 0, 0, 0, 2, 3, 0, 0, 4, 'a', 0x0D, 3, 0, 0, 4, 'b', 0x0D, 3, 0, 0, 4, 'c', 0x0E});
    // "~" and 0xE9 go through the byte table checked in Vx730ByteTable and become 0x9F and 0xC3,
    // while "x" stays itself.
    words({1, 0, 0, 0, 2, 3, 0, 0, 4, 0x9F, 0x0D, 3, 0, 0, 4, 0xC3, 0x0D, 3, 0, 0, 4, 'x'});
    EXPECT_EQ(Body(out), body);
}

} // namespace

namespace {

using Words = std::vector<std::uint16_t>;

// The 16-bit words of a body after the header, little- or big-endian.
Words WordsOf(const lcx::Tq3File& file, bool big)
{
    const std::string& d = file.Data();
    Words w;
    // Starts at the model's own header length, which is not the same in the builds. The bound i +
    // 1 leaves out an odd last byte, so no read goes past the end.
    for (size_t i = file.HeaderLength(); i + 1 < d.size(); i += 2) {
        const auto a = std::uint8_t(d[i]), b = std::uint8_t(d[i + 1]);
        w.push_back(big ? std::uint16_t(a << 8 | b) : std::uint16_t(b << 8 | a));
    }
    return w;
}

// Runs WriteOlderText in memory and returns just the words it wrote. The build name must be one
// FindModel knows, because the result is used without a check, and prefill must be even, because
// it is taken off again in whole words.
Words Text(const char* build, OlderForm form, const std::string& text, unsigned ansi = 1250, size_t prefill = 0)
{
    const lcx::ModelInfo* m = lcx::FindModel(build);
    lcx::Tq3File file(*m);
    file.WriteHeaderPlaceholder();
    file.AppendZeros(prefill);
    // The text has to start behind the filler, so the write position is moved to the end of the
    // file first.
    file.Seek(file.Length());
    // The last argument is where the section starts. Being the end of the header, it makes the
    // filler count as bytes already used, and this is how RoomLimit comes close to the limit with
    // a short text.
    lcx::WriteOlderText(Form(form, ansi), text, file, file.HeaderLength());
    Words w = WordsOf(file, m->bigEndianBody);
    w.erase(w.begin(), w.begin() + long(prefill / 2));
    return w;
}

// The record that stands for a date or time field: 28 words in all, framed by 8 and 9. The
// format's code is the one part that varies here; the 19 blanks and the six 0x1000 words are
// fixed.
Words DateRecord(std::uint16_t code)
{
    Words w = {0x0008, code};
    w.insert(w.end(), 19, 0x0020);
    w.insert(w.end(), 6, 0x1000);
    w.push_back(0x0009);
    return w;
}

Words Join(Words a, const Words& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LcxOlderText, WalkRules)
{
    struct Row {
        const char* build;
        OlderForm form;
        std::string text;
        Words words;
    };
    // How the walk reads escapes: a doubled backslash gives one, a backslash and comma give the
    // comma, and a backslash with "n" ends the text, so "b" is lost. Quoted braces are literal and
    // lose their quotes. The number field prints its third value with the leading zeros kept, 007
    // as three digits, and the walk then goes on with "X".
    const std::vector<Row> rows = {
        // A backslash before another byte is a character of its own.
        {"LcxVX620", OlderForm::VX620, "A\\xB", {0x1941, 0x195C, 0x1978, 0x1942}},
        {"LcxVX620", OlderForm::VX620, "a\\\\b", {0x1961, 0x195C, 0x1962}},
        {"LcxVX620", OlderForm::VX620, "a\\nb", {0x1961}},
        {"LcxVX620", OlderForm::VX620, "x\\,y", {0x1978, 0x192C, 0x1979}},
        {"LcxVX620", OlderForm::VX620, "'{{'", {0x197B, 0x197B}},
        {"LcxVX620", OlderForm::VX620, "{{Num,1,1,007,1}}X", {0x1930, 0x1930, 0x1937, 0x1958}},
        // Date fields give nothing but in LcxVX730.
        {"LcxFV8", OlderForm::FV8, "{{Date,%Y/%m/%d}}AB", {0x2341, 0x2342}},
        {"LcxVX730", OlderForm::VX730, "{{Date,%Y/%m/%d,D1}}AB", Join(DateRecord(16), {'A', 'B'})},
        {"LcxVX730", OlderForm::VX730, "{{Time,%I:%M %p}}", DateRecord(26)},
        {"LcxVX730", OlderForm::VX730, "{{Date,%Y-%m-%d}}", DateRecord(16)},
        {"LcxVX730", OlderForm::VX730, "{{Date,%d%m%Y}}", DateRecord(18)},
        // An unclosed field is plain text.
        {"LcxVX730", OlderForm::VX730, "{{Date,", {'{', '{', 'D', 'a', 't', 'e', ','}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Text(r.build, r.form, r.text), r.words) << r.build << " " << r.text;
    // Little-endian in LcxFV9: a pair, a space, a lead byte at the end with the zero byte.
    EXPECT_EQ(Text("LcxFV9", OlderForm::FV9, "\x82\xA0 \x82", 932), (Words{0x2422, 0x184A, 0x1849}));
}

TEST(LcxOlderText, RoomLimit)
{
    // In LcxFV9 words stop once the section holds 371 bytes: 368 + 2 leaves room for one word.
    EXPECT_EQ(Text("LcxFV9", OlderForm::FV9, "ABC", 1250, 368), (Words{0x2341, 0x2342}));
    // The limit is compared with the bytes held before a word is written, so the last word may
    // cross it. At 370 one word is still written and brings the section to 372; at 372 nothing is.
    EXPECT_EQ(Text("LcxFV9", OlderForm::FV9, "ABC", 1250, 370), (Words{0x2341}));
    EXPECT_EQ(Text("LcxFV9", OlderForm::FV9, "ABC", 1250, 372), Words{});
    // One word fits at 268 and none at 270.
    EXPECT_EQ(Text("LcxVX440", OlderForm::VX440, "AB", 1250, 268), (Words{0x1941}));
    // One word fits at 1098 and none at 1100, the same bound that Vx620RoomAndListLimit meets in a
    // whole template.
    EXPECT_EQ(Text("LcxVX620", OlderForm::VX620, "AB", 1250, 1098), (Words{0x1941}));
    // LcxVX730 has no limit.
    EXPECT_EQ(Text("LcxVX730", OlderForm::VX730, "AB", 1250, 4000), (Words{'A', 'B'}));
}

TEST(LcxOlderText, ObjectNames)
{
    // Writes one name into an empty file. In the cases below a name takes 20 words whatever its
    // length: the characters, a 0 word, then 0x1920 up to the end.
    auto name = [](const char* build, OlderForm form, const std::string& n, unsigned ansi) {
        const lcx::ModelInfo* m = lcx::FindModel(build);
        lcx::Tq3File file(*m);
        file.WriteHeaderPlaceholder();
        lcx::WriteOlderName(Form(form, ansi), n, file);
        return WordsOf(file, m->bigEndianBody);
    };
    Words want = {0x2422, 0x2424, 0x2426, 0};
    // The filler is 0x1920 in the double-byte builds as well, although their blank characters in
    // text have other codes. Three characters, the 0 and 16 fillers make 20.
    want.insert(want.end(), 16, 0x1920);
    EXPECT_EQ(name("LcxFV9", OlderForm::FV9, "\x82\xA0\x82\xA2\x82\xA4", 932), want);
    Words empty = {0};
    empty.insert(empty.end(), 19, 0x1920);
    EXPECT_EQ(name("LcxFV8", OlderForm::FV8, "", 932), empty);
    // Cut at 19 bytes: nine pairs and the lead byte of the tenth, which gives 0.
    std::string kana;
    for (int i = 0; i < 10; ++i)
        kana += "\x82\xA0";
    // Nine pairs use 18 bytes and the 19th is a bare lead byte, so two 0 words follow: one for
    // that byte and one as the end mark. With nine fillers this is again 20 words.
    Words cut(9, 0x2422);
    cut.insert(cut.end(), {0, 0});
    cut.insert(cut.end(), 9, 0x1920);
    EXPECT_EQ(name("LcxFV8", OlderForm::FV8, kana, 932), cut);
    // Twenty letters keep nineteen and the 0 word.
    Words letters(19, 0x1941);
    letters.push_back(0);
    EXPECT_EQ(name("LcxVX440", OlderForm::VX440, std::string(20, 'A'), 1250), letters);
    // LcxVX620 counts characters: twenty double-byte ones in the Chinese mode keep nineteen.
    std::string han;
    for (int i = 0; i < 20; ++i)
        han += "\xB0\xA1";
    // Built by hand because the lambda does not pass a recorded page or the Chinese flag. The 20
    // characters are 40 bytes; a cut by bytes as in LcxFV8 would keep nine of them.
    const lcx::ModelInfo* vx620 = lcx::FindModel("LcxVX620");
    lcx::Tq3File file(*vx620);
    file.WriteHeaderPlaceholder();
    lcx::WriteOlderName(Form(OlderForm::VX620, 1252, 1252, true), han, file);
    Words chinese(19, 0x3021);
    chinese.push_back(0);
    EXPECT_EQ(WordsOf(file, true), chinese);
    Words short620 = {0x1941, 0x1942, 0};
    short620.insert(short620.end(), 17, 0x1920);
    EXPECT_EQ(name("LcxVX205", OlderForm::VX205, "AB", 1250), short620);
}

} // namespace

namespace {

using lcxfixture::Bmp1;

lcx::MonoBitmap Picture(int width, const std::vector<std::string>& rows)
{
    lcx::MonoBitmap p;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(p.LoadBytes(Bmp1(width, rows)));
    return p;
}

TEST(LcxOlderImage, ScalingRules)
{
    // A 200 x 50 white picture, ratio 4 to 1. Its rows are 28 bytes: 200 bits are 25 bytes, padded
    // to a multiple of four.
    const lcx::MonoBitmap wide = Picture(200, std::vector<std::string>(50, std::string(28, '\xFF')));
    struct Row {
        bool fit;
        int w, h, rw, rh;
    };
    // With ScaleTo a size of 0 means that it follows from the other: height 15 gives 15 x 200 / 50
    // = 60. FitToBox takes the tighter side: 320 x 16 is bound by height and gives 64 x 16, 320 x
    // 128 by width and gives 320 x 80. The 128 x 24 box is the exception: it is filled completely,
    // where keeping the ratio would give 96 x 24.
    const Row rows[] = {
        {false, 0, 15, 60, 15}, {false, 86, 0, 86, 22},  // rounded up: 21.5
        {true, 128, 24, 128, 24}, {true, 128, 32, 128, 32}, {true, 320, 16, 64, 16},
        {true, 320, 128, 320, 80}, {true, 100, 100, 100, 25},
    };
    for (const Row& r : rows) {
        lcx::MonoBitmap out;
        ASSERT_TRUE(r.fit ? wide.FitToBox(r.w, r.h, out) : wide.ScaleTo(r.w, r.h, out));
        EXPECT_EQ(out.Width(), r.rw) << r.w << "x" << r.h;
        EXPECT_EQ(out.Height(), r.rh) << r.w << "x" << r.h;
    }
    lcx::MonoBitmap out;
    // With both sizes 0 there is nothing to derive a scale from, so the calls report failure.
    EXPECT_FALSE(wide.ScaleTo(0, 0, out));
    EXPECT_FALSE(wide.FitToBox(0, 0, out));
    // Shrinking keeps a lone black dot; growing repeats it.
    const lcx::MonoBitmap dot = Picture(4, {"\xEF"});  // black at x = 3
    // Each target column stands for two source columns. Column 1 covers x = 2 and 3 and turns
    // black because one of them is; taking a single sample could lose the dot.
    const lcx::MonoBitmap half = dot.Stretched(2, 1);
    EXPECT_FALSE(half.Black(0, 0));
    EXPECT_TRUE(half.Black(1, 0));
    const lcx::MonoBitmap twice = dot.Stretched(8, 2);
    // Target column x comes from source column x / 2, so the dot at 3 fills 6 and 7. Row 1 is a
    // repeat of the one source row.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(twice.Black(x, 1), x >= 6) << x;
}

TEST(LcxOlderImage, RawFormOfLongCodedLines)
{
    auto code = [](const std::string& line) {
        std::string out;
        lcx::CodeOlderImageLine(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), out);
        return out;
    };
    // Bytes copied as they are follow their count less one. Coding the two Cs as a run would take
    // 3 + 2 + 2 = 7 bytes against 6 for the plain form, so the plain form is written. The literal
    // is split because "\x04A" would be read as one longer hex escape.
    EXPECT_EQ(code("ABCCD"), std::string("\x04" "ABCCD"));
    // A run is 1 minus its length, then the byte: 1 - 4 = -3, or 0xFD. The explicit length 2 keeps
    // the zero byte in the expected string.
    EXPECT_EQ(code(std::string(4, '\0')), std::string("\xFD\x00", 2));
    EXPECT_EQ(code("AB"), std::string("\x01" "AB"));
}

} // namespace

TEST_F(LcxOlderCsv, Vx730ImageIsOneSizeOfColumns)
{
    Dll* d = Load("LcxVX730");
    ASSERT_NE(d, nullptr);
    const std::string src = Source("c.bmp", Bmp1(3, {"\x7F", "\xDF"}));  // (0, row 0) and (2, row 1)
    const std::string dst = dir / "c.tq3";
    ASSERT_EQ(d->CnvBmpToTq3(src.c_str(), dst.c_str()), 1);
    EXPECT_EQ(d->TcGetLastError(), 0);
    const std::string out = vx::test::ReadAll(dst);
    CheckHeader(out, 0x4930, 0x800);
    Bytes body;
    // Width and height, each with a 0 word before it. There is no table of offsets as in the other
    // builds.
    for (unsigned w : {0u, 3u, 0u, 2u})
        Le16(body, w);
    // The picture is stored by column, two bytes for up to 16 dots, first row in the top bit.
    // Column 0 has row 0 black (0x80), column 1 is a run of two zero bytes (0xFF 0x00), and column
    // 2 has row 1 black (0x40).
    Append(body, std::string("\x01\x80\x00\xFF\x00\x01\x40\x00", 8));
    EXPECT_EQ(Body(out), body);
}

TEST_F(LcxOlderCsv, Vx620ImageSizesAreBigEndian)
{
    Dll* d = Load("LcxVX620");
    ASSERT_NE(d, nullptr);
    d->Initialize("5830");
    const std::string dst = dir / "m.tq3";
    ASSERT_EQ(d->CnvBmpToTq3(Source("m.bmp", Bmp1(2, {"\xFF"})).c_str(), dst.c_str()), 1);
    const std::string out = vx::test::ReadAll(dst);
    CheckHeader(out, 0x4930, 0x800);
    // 112 x 2 / 1 is not above 640: seven sizes by height, the width rounded up.
    Bytes blocks;
    std::vector<std::uint32_t> offsets;
    // Offsets count from the start of the file, so the first block lies after the 64-byte header
    // and the eight 4-byte entries, at 96. It takes 8 + 30 x 2 = 68 bytes, which puts the second
    // at 164.
    const size_t start = 64 + 32;
    for (int h : {15, 21, 28, 44, 56, 88, 112}) {
        offsets.push_back(std::uint32_t(start + blocks.size()));
        const int w = 2 * h;
        for (int v : {0, w, 0, h})
            Be16(blocks, unsigned(v));
        // Bytes in a column, rounded up to whole 16-bit words: height 15 gives 2, height 21 gives
        // 4, height 112 gives 14.
        const int line = (h + 15) / 16 * 2;
        for (int i = 0; i < w; ++i) {
            // A white column is a single run of zero bytes, coded as 1 minus its length: 0xFF for
            // 2 bytes, 0xFD for 4.
            blocks.push_back(std::uint8_t(1 - line));
            blocks.push_back(0);
        }
    }
    Bytes body;
    for (int k = 0; k < 8; ++k) {
        // There are seven blocks but eight entries; the unused one must be 0.
        const std::uint32_t o = k < 7 ? offsets[size_t(k)] : 0;
        Be16(body, o >> 16);
        Be16(body, o & 0xFFFF);
    }
    body.insert(body.end(), blocks.begin(), blocks.end());
    EXPECT_EQ(Body(out), body);
}

TEST_F(LcxOlderCsv, ImageSizeListsOfTheOtherBuilds)
{
    struct Row {
        const char* build;
        int width, height;
        std::vector<std::pair<int, int>> sizes;  // width, height of each block
        size_t headerLength;
        bool big;
    };
    // The LcxFV8 heights are width / 20 rounded up: 86 gives 4.3 and so 5, 342 gives 17.1 and so
    // 18. The other two builds fit the 4 to 1 picture into a list of boxes. Sizes can repeat
    // there, and a repeated size has an entry of its own.
    const std::vector<Row> rows = {
        // 96 x 20 / 1 is above 512: sizes by width.
        {"LcxFV8", 20, 1, {{86, 5}, {128, 7}, {171, 9}, {256, 13}, {342, 18}, {512, 26}}, 64, true},
        {"LcxFV9", 200, 50, {{128, 32}, {64, 16}, {96, 24}, {128, 32}, {192, 48}, {256, 64}, {320, 80},
                             {320, 80}}, 64, false},
        {"LcxVX440", 200, 50, {{128, 32}, {64, 16}, {96, 24}, {128, 32}, {192, 48}, {256, 64}, {320, 80},
                               {320, 80}}, 128, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.build);
        Dll* d = Load(r.build);
        ASSERT_NE(d, nullptr);
        // Rows of a bitmap are padded to four bytes: 20 dots need 4 bytes and 200 dots need 28.
        const size_t stride = size_t(r.width + 31) / 32 * 4;
        const std::string src = Source("s.bmp", Bmp1(r.width, std::vector<std::string>(size_t(r.height), std::string(stride, '\xFF'))));
        const std::string dst = dir / "s.tq3";
        ASSERT_EQ(d->CnvBmpToTq3(src.c_str(), dst.c_str()), 1);
        const std::string out = vx::test::ReadAll(dst);
        // Body words are read in the byte order of the build. The next lambda applies the same
        // order to the two halves of an offset.
        auto word = [&](size_t at) {
            const auto a = std::uint8_t(out[at]), b = std::uint8_t(out[at + 1]);
            return r.big ? unsigned(a << 8 | b) : unsigned(b << 8 | a);
        };
        auto dword = [&](size_t at) {
            return r.big ? word(at) << 16 | word(at + 2) : word(at) | word(at + 2) << 16;
        };
        for (size_t k = 0; k < 8; ++k) {
            const size_t at = dword(r.headerLength + 4 * k);
            if (k >= r.sizes.size()) {
                EXPECT_EQ(at, 0u);
                continue;
            }
            // The offset comes from the file under test, so it is checked before the block's four
            // size words are read through it.
            ASSERT_LT(at + 8, out.size());
            // A block starts with 0, width, 0, height, which puts the values at 2 and 6.
            EXPECT_EQ(word(at + 2), unsigned(r.sizes[k].first)) << k;
            EXPECT_EQ(word(at + 6), unsigned(r.sizes[k].second)) << k;
        }
    }
}

namespace {

void Be32(Bytes& b, std::uint32_t v)
{
    Be16(b, v >> 16);
    Be16(b, v & 0xFFFF);
}

class LcxOlderTdx : public ::testing::Test {
protected:
    // Writes the preview beside the template because the templates name it as plain p.bmp, without
    // a folder. A second call in one test overwrites both files.
    std::string Template(const std::string& body)
    {
        // A 48 x 32 preview with its bottom left dot black.
        std::vector<std::string> rows(32, std::string(8, '\xFF'));
        // The first row is the bottom one, as bitmaps are stored, and a cleared bit is black. In
        // the coded preview this dot is the top bit of the first column, 0x80.
        rows[0][0] = '\x7F';
        vx::test::WriteAll(dir / "p.bmp", Bmp1(48, rows));
        const std::string path = dir / "t.tdx";
        vx::test::WriteAll(path, body);
        return path;
    }
    vx::test::TempDir dir;
};

// The base template that several tests edit by searching for exact pieces such as "PrinterID=5830"
// or "Text=AB". Changing the spelling or order of these lines changes what those edits hit, and
// also the byte-exact results.
const char* const kTwoObjects =
    "[Template]\nUnit=180\nPaperID=258\nOrientation=0\nSize=100,400\nTextNum=1\nBarcodeNum=1\n"
    "ImageNum=0\nPrinterID=5830\nPreviewFile=p.bmp\n"
    "[Text1]\nRect=20,30,120,60\nRotate=0\nFont=Arial,0,0,0,0,0,10,0\nFrame=0\nAlignment=2\nLock=1\n"
    "ObjectName=T1\nText=AB\n"
    "[Barcode1]\nRect=150,25,250,75\nRotate=0\nProtocol=0\nWidth=12\nRatio=1\nUnderChar=1\nCheckDigit=1\n"
    "Data=12\nObjectName=\n";

TEST_F(LcxOlderTdx, Vx620TemplateIsByteExact)
{
    Dll* d = Load("LcxVX620");
    ASSERT_NE(d, nullptr);
    d->Initialize("5830");
    const std::string src = Template(kTwoObjects);
    const std::string dst = dir / "t.tq3";
    ASSERT_EQ(d->CnvTdxToTq3(src.c_str(), dst.c_str()), 1);
    EXPECT_EQ(d->TcGetLastError(), 0);
    const std::string out = vx::test::ReadAll(dst);

    Bytes objects;
    auto words = [](Bytes& b, std::initializer_list<unsigned> ws) {
        for (unsigned w : ws)
            Be16(b, w);
    };
    // The header block is 3 + 25 + 1 = 29 words, the 58 bytes that Vx620RoomAndListLimit counts
    // with.
    words(objects, {1, 400, 20});
    for (int k = 0; k < 25; ++k)
        Be16(objects, 0);
    words(objects, {2});
    // 101 is the width of the rectangle with both edges counted, 120 - 20 + 1. The closing 0x1821
    // separates the text from the next object.
    words(objects, {3, 101, 0, 0, 4, 5, 0x0820, 6, 0x1941, 0x1942, 0x1821});
    words(objects, {3, 101, 0, 0, 4, 5, 0x0800, 6, 7, 0x05C4, 9, 0x1931, 0x1932, 8});
    Bytes list;
    words(list, {0x14, 400, 20, 2, 0});
    // An entry is left edge, height, position, a 20-word name and two closing words: 25 words or
    // 50 bytes. The position is counted from the opposite side: 114 - 60 = 54 here and 114 - 75 =
    // 39 for the barcode.
    words(list, {20, 30, 54, 0x1954, 0x1931, 0});
    for (int k = 0; k < 17; ++k)
        Be16(list, 0x1920);
    words(list, {0xFFFF, 1});
    words(list, {150, 50, 39, 0});
    for (int k = 0; k < 19; ++k)
        Be16(list, 0x1920);
    words(list, {0xFFFF, 0});
    Bytes preview = {0x03, 0x80, 0, 0, 0};
    for (int k = 0; k < 47; ++k)
        preview.insert(preview.end(), {0xFD, 0x00});

    Bytes body;
    // Four section lengths come first. The third belongs to the image section and is 0 because the
    // template has no images.
    Be32(body, std::uint32_t(objects.size()));
    Be32(body, std::uint32_t(list.size()));
    Be32(body, 0);
    Be32(body, std::uint32_t(preview.size()));
    for (const Bytes* b : {&objects, &list, &preview})
        body.insert(body.end(), b->begin(), b->end());
    // Here 16 + 108 + 110 + 99 = 333 bytes, so one zero byte is added. It is not part of any of
    // the lengths.
    if (body.size() % 2)
        body.push_back(0);
    ASSERT_GE(out.size(), 64u);
    EXPECT_EQ(ToBytes(out.substr(64)), body);
    EXPECT_EQ(std::uint8_t(out[6]) | std::uint8_t(out[7]) << 8, 0x100);
}

TEST_F(LcxOlderTdx, ChecksAndBarcodeFailures)
{
    struct Row {
        const char* build;
        std::string replace, with;
        int result, error;
    };
    // Failures give result 0 and the error number of the build: a template without objects is 14
    // in LcxVX620 but 15 in LcxFV8. The cases with result 1 matter as much, since they fix where a
    // build does not apply a rule of another.
    const std::vector<Row> rows = {
        {"LcxVX620", "TextNum=1\nBarcodeNum=1\n", "TextNum=0\nBarcodeNum=0\n", 0, 14},
        {"LcxFV8", "TextNum=1\nBarcodeNum=1\n", "TextNum=0\nBarcodeNum=0\n", 0, 15},
        {"LcxVX620", "PrinterID=5830", "PrinterID=4930", 0, 11},
        {"LcxVX205", "PrinterID=5830", "PrinterID=4d30", 1, 0},
        {"LcxVX620", "Protocol=0", "Protocol=9", 0, 14},
        {"LcxFV8", "PrinterID=5830", "PrinterID=3430\n[x]\n", 1, 0},
        // Protocol 7 is unsupported in LcxFV8: the overflow flag with error 14 at the end.
        {"LcxFV8", "Protocol=0", "Protocol=7", 0, 14},
        // LcxVX620: data too long (47 + 2 + 1 words); LcxVX205: below 4 words; LcxFV8 has no rule.
        {"LcxVX620", "Data=12", "Data=" + std::string(47, '1'), 0, 17},
        {"LcxVX205", "Protocol=0", "Protocol=1", 0, 17},  // 2 words and the check digit
        {"LcxFV8", "Data=12", "Data=" + std::string(60, '1'), 1, 0},
        {"LcxVX620", "PreviewFile=p.bmp", "PreviewFile=none.bmp", 0, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.build + (" " + r.with));
        // A fresh copy for each row, so one row's change cannot reach the next.
        std::string text = kTwoObjects;
        if (std::string(r.build) != "LcxVX620")
            text.replace(text.find("PrinterID=5830"), 14, "PrinterID=4C30");
        const size_t at = text.find(r.replace);
        if (at != std::string::npos)
            text.replace(at, r.replace.size(), r.with);
        Dll* d = Load(r.build);
        ASSERT_NE(d, nullptr);
        const std::string dst = dir / "c.tq3";
        EXPECT_EQ(d->CnvTdxToTq3(Template(text).c_str(), dst.c_str()), r.result);
        EXPECT_EQ(d->TcGetLastError(), r.error);
    }
}

} // namespace

namespace {

TEST_F(LcxOlderTdx, Fv8ImageOnlyTemplateIsByteExact)
{
    Dll* d = Load("LcxFV8");
    ASSERT_NE(d, nullptr);
    vx::test::WriteAll(dir / "i.bmp", Bmp1(8, std::vector<std::string>(4, "\xF7")));  // column 4 black
    const std::string src = Template(
        "[Template]\nUnit=180\nPaperID=257\nSize=100,0\nTextNum=0\nBarcodeNum=0\nImageNum=1\n"
        "PrinterID=4c30\nPreviewFile=p.bmp\n[Image1]\nRect=10,40,20,60\nImageFile=i.bmp\n");
    const std::string dst = dir / "i.tq3";
    ASSERT_EQ(d->CnvTdxToTq3(src.c_str(), dst.c_str()), 1);
    EXPECT_EQ(d->TcGetLastError(), 0);
    const std::string out = vx::test::ReadAll(dst);
    auto words = [](Bytes& b, std::initializer_list<unsigned> ws) {
        for (unsigned w : ws)
            Be16(b, w);
    };
    // Area 14 ... 21 across, 34 ... 66 down (band 32 at offset 48); start 10, length 10 + 21.
    Bytes objects;
    words(objects, {1, 31, 10});
    for (int k = 0; k < 26; ++k)
        Be16(objects, 0);
    words(objects, {2, 3, 32, 0, 0, 4, 5, 0x0800, 6, 0x1920});
    Bytes list;
    words(list, {0x15, 31, 10, 1, 1, 10, 32, 180, 0});
    for (int k = 0; k < 19; ++k)
        Be16(list, 0x1920);
    words(list, {0xFFFF, 0});
    // Columns 4 ... 8 of the picture; its rows start at dot 66 + 48 - 60 = 54.
    Bytes image;
    // The block starts at 14 because the picture begins at 10 and its first black column is 4.
    // Five columns follow.
    words(image, {14, 5});
    // Black dots 54 to 57 of a 128-dot column: six zero bytes cover dots 0 to 47, then 0x03 sets
    // 54 and 55, 0xC0 sets 56 and 57, and eight zero bytes remain, the first of them inside the
    // three plain bytes. Blank columns are one run of 16 zeros, 0xF1.
    image.insert(image.end(), {0xFB, 0x00, 0x02, 0x03, 0xC0, 0x00, 0xFA, 0x00});
    for (int k = 0; k < 4; ++k)
        image.insert(image.end(), {0xF1, 0x00});
    Bytes preview = {0x03, 0x80, 0, 0, 0};
    for (int k = 0; k < 47; ++k)
        preview.insert(preview.end(), {0xFD, 0x00});

    Bytes body;
    // The lengths stand in the same order as the sections after them, so both loops must list the
    // sections alike.
    for (const Bytes* b : {&objects, &list, &image, &preview})
        Be32(body, std::uint32_t(b->size()));
    for (const Bytes* b : {&objects, &list, &image, &preview})
        body.insert(body.end(), b->begin(), b->end());
    if (body.size() % 2)
        body.push_back(0);
    ASSERT_GE(out.size(), 64u);
    EXPECT_EQ(ToBytes(out.substr(64)), body);
}

} // namespace

namespace {

TEST_F(LcxOlderTdx, Vx620RoomAndListLimit)
{
    Dll* d = Load("LcxVX620");
    ASSERT_NE(d, nullptr);
    d->Initialize("5830");
    // 60 empty texts of 18 bytes each after the 58-byte header block: the 57th ends at 1082
    // without its separator, the rest are left out; the barcode still fits under 1100.
    std::string text = kTwoObjects;
    text.replace(text.find("TextNum=1"), 9, "TextNum=60");
    text.replace(text.find("Text=AB"), 7, "Text=");
    const std::string dst = dir / "r.tq3";
    // Puts known content at the target first, to show below that a failed conversion leaves an
    // existing file as it was.
    vx::test::WriteAll(dst, "older");
    const std::string src = Template(text);
    EXPECT_EQ(d->CnvTdxToTq3(src.c_str(), dst.c_str()), 0);
    EXPECT_EQ(d->TcGetLastError(), 8);
    EXPECT_EQ(vx::test::ReadAll(dst), "older");
    // The failed file is whole in memory: the same conversion in-process, beside the build's
    // own model data.
    lcx::Library lib(*lcx::FindModel("LcxVX620"));
    lib.SetDefaultModelDataFolder(std::string(VxTestPath("LCX_BIN_DIR")) + "/mvd");
    lib.Initialize("5830");
    lcx::Tq3File built(lib.Model());
    // BuildTdx fails with the same error but leaves what it has built in the file object, and that
    // can then be examined.
    EXPECT_EQ(lcx::BuildTdx(lib, src.c_str(), built), 0);
    EXPECT_EQ(lib.lastError, 8);
    const std::string& out = built.Data();
    ASSERT_GT(out.size(), 90u);
    auto be = [&](size_t at) { return unsigned(std::uint8_t(out[at])) << 8 | std::uint8_t(out[at + 1]); };
    // The length of the objects section: 58 + 57 x 18 - 2 = 1082 bytes up to the last text
    // written, then 28 for the barcode's 14 words.
    EXPECT_EQ(be(64) << 16 | be(66), 1082u + 28u);
    // The sections start at 64 + 16 = 80, after the header and the four lengths, and the list
    // follows the objects.
    const size_t list = 80 + 1110;
    EXPECT_EQ(be(list + 6), 58u);  // the count: written objects
    // The list leaves out the texts that found no room: five words at its head, then 50 bytes for
    // each of 57 texts and the barcode.
    EXPECT_EQ(be(68) << 16 | be(70), 10u + 58u * 50u);
    // The last text written has no separator before the barcode's placement block.
    EXPECT_EQ(be(80 + 1080), 6u);
    EXPECT_EQ(be(80 + 1082), 3u);
}

} // namespace

namespace {

TEST_F(LcxOlderTdx, Fv9TemplateIsByteExact)
{
    Dll* d = Load("LcxFV9");
    ASSERT_NE(d, nullptr);
    d->Initialize("5530");
    std::string text = kTwoObjects;
    // Adds a title, which this build stores. The font name is changed to one that should not
    // exist, and the conversion must still succeed.
    text.replace(text.find("PrinterID=5830"), 14, "PrinterID=5530\nTitle=ABC");
    text.replace(text.find("Font=Arial"), 10, "Font=NoSuchFace");
    const std::string dst = dir / "f.tq3";
    ASSERT_EQ(d->CnvTdxToTq3(Template(text).c_str(), dst.c_str()), 1);
    EXPECT_EQ(d->TcGetLastError(), 0);
    const std::string out = vx::test::ReadAll(dst);
    auto words = [](Bytes& b, std::initializer_list<unsigned> ws) {
        for (unsigned w : ws)
            Le16(b, w);
    };
    Bytes title;
    // The title takes ten words, filled up with 0x1849.
    words(title, {0x2341, 0x2342, 0x2343});
    for (int k = 0; k < 7; ++k)
        Le16(title, 0x1849);
    Bytes objects;
    words(objects, {1, 400, 20, 0, 2});
    // Here the word after 5 is followed by one more, unlike in LcxVX620, so the same text takes 12
    // words instead of 11.
    words(objects, {3, 101, 0, 0, 4, 5, 0x8020, 0, 6, 0x2341, 0x2342, 0x1821});
    words(objects, {3, 101, 0, 0, 4, 5, 32, 0, 6, 7, 0x0B50, 9, 0x2331, 0x2332, 8});
    Bytes list;
    words(list, {0x14, 400, 20, 2, 0, 20, 30, 54, 0x2354, 0x2331, 0});
    for (int k = 0; k < 17; ++k)
        Le16(list, 0x1920);
    words(list, {0xFFFF, 1, 150, 50, 39, 0});
    for (int k = 0; k < 19; ++k)
        Le16(list, 0x1920);
    words(list, {0xFFFF, 0});
    // The preview stretched to 128 x 24: its black dot covers columns 0 to 2 of row 0.
    Bytes preview;
    // 128 / 48 is about 2.7 target columns for one source column, so the dot reaches into three. A
    // column has 24 dots but takes 4 bytes, since it is rounded up to whole 16-bit words.
    for (int k = 0; k < 3; ++k)
        preview.insert(preview.end(), {0x03, 0x80, 0, 0, 0});
    for (int k = 0; k < 125; ++k)
        preview.insert(preview.end(), {0xFD, 0x00});
    Bytes body;
    // The 0 pushed after the list is the length of the missing image section. The title lies
    // between the lengths and the objects and has no length of its own.
    for (const Bytes* b : {&objects, &list, &preview}) {
        Le32(body, std::uint32_t(b->size()));
        if (b == &list)
            Le32(body, 0);
    }
    body.insert(body.end(), title.begin(), title.end());
    for (const Bytes* b : {&objects, &list, &preview})
        body.insert(body.end(), b->begin(), b->end());
    if (body.size() % 2)
        body.push_back(0);
    ASSERT_GE(out.size(), 64u);
    EXPECT_EQ(ToBytes(out.substr(64)), body);

    // Six barcodes: error 16; "Protocol" 7: the overflow flag, error 14 at the end.
    text.replace(text.find("BarcodeNum=1"), 12, "BarcodeNum=6");
    EXPECT_EQ(d->CnvTdxToTq3(Template(text).c_str(), dst.c_str()), 0);
    EXPECT_EQ(d->TcGetLastError(), 16);
    // The object count is put back first, or the conversion would fail on it again before the
    // barcode's protocol mattered.
    text.replace(text.find("BarcodeNum=6"), 12, "BarcodeNum=1");
    text.replace(text.find("Protocol=0"), 10, "Protocol=7");
    EXPECT_EQ(d->CnvTdxToTq3(Template(text).c_str(), dst.c_str()), 0);
    EXPECT_EQ(d->TcGetLastError(), 14);
}

} // namespace

namespace {

TEST_F(LcxOlderTdx, Vx440TextsInTwoPasses)
{
    Dll* d = Load("LcxVX440");
    ASSERT_NE(d, nullptr);
    const std::string src = Template(
        "[Template]\nUnit=180\nPaperID=263\nSize=100,400\nTextNum=2\nBarcodeNum=0\nImageNum=0\n"
        "PrinterID=anything\nPreviewFile=p.bmp\n"
        "[Text1]\nRect=20,30,120,60\nFont=X,0,0,0,0,0,10,0\nAlignment=2\nText=A\n"
        "[Text2]\nRect=30,40,50,50\nFont=X,1,0,0,0,0,10,0\nText=B\n");
    const std::string dst = dir / "v.tq3";
    ASSERT_EQ(d->CnvTdxToTq3(src.c_str(), dst.c_str()), 1);
    EXPECT_EQ(d->TcGetLastError(), 0);
    const std::string out = vx::test::ReadAll(dst);
    ASSERT_GT(out.size(), 300u);
    EXPECT_EQ(std::uint8_t(out[1]), 0x80);
    auto word = [&](size_t at) { return unsigned(std::uint8_t(out[at])) | unsigned(std::uint8_t(out[at + 1])) << 8; };
    auto run = [&](size_t at, size_t n) {
        std::vector<unsigned> w;
        for (size_t i = 0; i < n; ++i)
            w.push_back(word(at + 2 * i));
        return w;
    };
    // Band 18 at 55 (paper code 0x16): the area runs from 41 to 59 across the tape.
    const std::vector<unsigned> objects = {0x1941, 0x1821, 0x1942, 10,                   // contents
                                           0x20, 1, 5, 21, 0, 3, 3,                      // text 2
                                           0x8020, 0, 5, 101, 0, 0, 3,                   // text 1
                                           400, 20, 0, 0, 1};                            // header
    EXPECT_EQ(word(128), objects.size() * 2);
    EXPECT_EQ(run(144, 10), std::vector<unsigned>(10, 0x1849));  // an empty title
    // 128 bytes of header, 16 of lengths and 20 of title put the objects at 164.
    EXPECT_EQ(run(164, objects.size()), objects);
    const size_t list = 164 + objects.size() * 2;
    // Text 1 runs from 30 to 60 and is cut to the area 41 to 59: height 18, position 55.
    EXPECT_EQ(run(list, 8), (std::vector<unsigned>{0x16, 400, 20, 2, 0, 20, 18, 55}));
    // Five head words and one entry of 25 put the second entry at 60. Text 2 runs from 40 to 50,
    // of which 41 to 50 lies in the area: height 9, position 55 + 59 - 50 = 64.
    EXPECT_EQ(run(list + 60, 3), (std::vector<unsigned>{30, 9, 64}));
}

} // namespace
