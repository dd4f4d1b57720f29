// Library state: model data files and the paper table, the tq3 header, package intermediates.
#include "lcx/library.h"
#include "lcx/qpk.h"
#include "lcx/tq3.h"
#include "vx/testing/testpaths.h"

#include "vx/base/fsutil.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// The values a test wants in one data file record. The slot is the byte in front of the entry; the
// others go to fixed places inside it.
struct Paper {
    int slot, width, length, offset, printWidth, printable, id;
};

// Builds a zero-filled entry and sets only the fields the tests look at. The size must be at least
// 22, since the id takes bytes 20 and 21; both the 126-byte and the 105-byte form hold every
// field.
std::string Entry(const Paper& p, size_t size = 126)
{
    std::string e(size, '\0');
    // Stores 16 bits, low byte first: an id of 600, or 0x0258, becomes 58 02. The fields start at
    // odd offsets too, so they are written byte by byte.
    auto put = [&](size_t at, int v) {
        e[at] = char(v);
        e[at + 1] = char(v >> 8);
    };
    // The width has a single byte, so values above 255 would lose their upper part.
    e[1] = char(p.width);
    put(2, p.length);
    put(5, p.offset);
    put(7, p.printWidth);
    put(9, p.printable);
    put(20, p.id);
    return e;
}

// Layout: the optional marker, four signature bytes, a one-byte count, then for each record its
// slot byte and entry. With the default size a record takes 127 bytes, so a file with one record
// and no marker has 132.
std::string DataFile(const std::vector<Paper>& records, const std::string& marker = "", size_t entry = 126)
{
    std::string f = marker + "\x1B\x69\x55\x77" + char(records.size());
    for (const Paper& p : records)
        f += char(p.slot) + Entry(p, entry);
    return f;
}

// Each test gets its own empty folder, but files written earlier in the same test stay there and
// are seen by libraries made later.
class LcxModelData : public ::testing::Test {
protected:
    // The folder is set before the test calls Initialize, because Initialize is what reads the
    // data files. The build name must be known, as the result of FindModel is dereferenced
    // unchecked.
    lcx::Library Make(const char* build)
    {
        lcx::Library lib(*lcx::FindModel(build));
        lib.SetModelDataFolder(dir.path());
        return lib;
    }
    vx::test::TempDir dir;
};

TEST_F(LcxModelData, KeyedTableMarkersAndReplacement)
{
    for (const std::string marker : {"", "JJJJ", "EEEE"}) {
        SCOPED_TRACE(marker);
        // Both files describe id 7 with different values, so 552, 24 and 880 below can only come
        // from the second one. The replacement keeps its place at index 0, which leaves id 8 at
        // index 1.
        vx::test::WriteAll(dir / "Mvd3135a.bin", DataFile({{0, 50, 80, 20, 560, 900, 7}, {0, 50, 0, 20, 560, 0, 8}}, marker));
        vx::test::WriteAll(dir / "Mvd3135.bin", DataFile({{0, 50, 80, 24, 552, 880, 7}}));
        lcx::Library lib = Make("LcxZN70");
        lib.Initialize("3135");
        ASSERT_EQ(lib.PaperTable().size(), 2u) << "the plain file replaces the entry with the same id";
        const lcx::PaperValues v = lib.PaperLookup(7);
        EXPECT_EQ(v.index, 0);
        EXPECT_EQ(v.printWidth, 552);
        EXPECT_EQ(v.imageOffset, 24);
        EXPECT_EQ(v.printableLength, 880);
        EXPECT_EQ(v.margin, 32);  // (MulDiv(80, 3000, 254) = 945 - 880) / 2, truncated
        const lcx::PaperValues c = lib.PaperLookup(8);
        EXPECT_EQ(c.index, 1);
        EXPECT_EQ(c.margin, 35) << "a continuous tape";
    }
}

TEST_F(LcxModelData, SubfolderFirstLimitAndDamagedFiles)
{
    mkdir((dir / "3").c_str(), 0700);
    std::vector<Paper> many;
    // Ids run from 100 to 219. The table stops at 99 entries, so id 198 is the last one kept, at
    // index 98, and id 199 is the first one dropped.
    for (int i = 0; i < 120; ++i)
        many.push_back({0, 20, 10, 1, 2, 3, 100 + i});
    vx::test::WriteAll(dir / "3/Mvd3135a.bin", DataFile(many));
    vx::test::WriteAll(dir / "Mvd3135a.bin", DataFile({{0, 1, 1, 1, 1, 1, 1}}));
    lcx::Library lib = Make("LcxZN70");
    lib.Initialize("3135");
    EXPECT_EQ(lib.PaperTable().size(), 99u);
    EXPECT_EQ(lib.PaperLookup(1).printWidth, 0) << "the folder 3 file was there, the other is not read";
    EXPECT_EQ(lib.PaperLookup(198).index, 98);
    // A dropped id is answered like an unknown one, with the default margin of 35.
    EXPECT_EQ(lib.PaperLookup(199).margin, 35);

    // In turn: an empty file, half a signature, a marker alone, a wrong fourth signature byte, a
    // signature without a count, and 100 of the 132 bytes of a one-record file.
    const std::vector<std::string> damaged = {
        "", "\x1B\x69", "JJJJ", "\x1B\x69\x55\x78\x01", "\x1B\x69\x55\x77",
        DataFile({{0, 1, 1, 1, 1, 1, 5}}).substr(0, 100),  // one record announced, only its start there
    };
    for (const std::string& bytes : damaged) {
        vx::test::WriteAll(dir / "Mvd3235.bin", bytes);
        lcx::Library other = Make("LcxZN75N");
        // True only means that the file was there. Damaged content still counts as loaded and
        // leaves the table empty; the missing file further down is what gives false.
        EXPECT_TRUE(other.LoadModelData(dir / "Mvd3235.bin"));
        EXPECT_TRUE(other.PaperTable().empty()) << bytes.size();
    }
    lcx::Library none = Make("LcxZN75N");
    EXPECT_FALSE(none.LoadModelData(dir / "nothing.bin"));
    none.Initialize("3235");
    // With nothing in the table the lookup still answers, with margin 35 and zero widths, so
    // callers get values rather than an error.
    const lcx::PaperValues v = none.PaperLookup(7);
    EXPECT_EQ(v.margin, 35);
    EXPECT_EQ(v.printWidth, 0);
}

TEST_F(LcxModelData, MarginRules)
{
    // For length 29 the product is 342.5, rounded to 343; less 271 that is 72, and half is 36. A
    // printable length of 1200 against 945 would give a negative margin and is held at 0. Length
    // 0, a continuous tape, gives 35 whatever the printable length.
    struct Case {
        int length, printable, margin;
    };
    // MulDiv(length, 3000, 254) less the printable length, halved toward zero, never negative.
    for (const Case& c : std::vector<Case>{{80, 880, 32}, {80, 945, 0}, {80, 1200, 0}, {29, 271, 36}, {0, 500, 35}, {62, 700, 16}}) {
        vx::test::WriteAll(dir / "Mvd3135.bin", DataFile({{0, 62, c.length, 0, 0, c.printable, 9}}));
        lcx::Library lib = Make("LcxZN70");
        lib.Initialize("3135");
        EXPECT_EQ(lib.PaperLookup(9).margin, c.margin) << c.length << " " << c.printable;
    }
}

// Here an entry's place is its slot number, not its order in the file, and the table has 64 rows
// before any file is read. A keyed table, as in LcxZN70, grows with its records and matches them
// by id.
TEST_F(LcxModelData, SlotTables)
{
    // The built-in rows of the slot table, then a data file that replaces slots.
    lcx::Library plain = Make("LcxWB28N");
    plain.Initialize("3334");
    ASSERT_EQ(plain.PaperTable().size(), 64u);
    lcx::PaperValues v = plain.PaperLookup(271);
    EXPECT_EQ(v.index, 1);
    EXPECT_EQ(v.printWidth, 306);
    EXPECT_EQ(v.imageOffset, 408);
    EXPECT_EQ(v.margin, 36);
    EXPECT_EQ(plain.PaperLookup(259).index, 21);

    // Slot 1 replaces a built-in row, slot 70 lies outside 0 to 63 and is skipped without stopping
    // the load, and slot 5 is still taken after it, with length 0 for a continuous tape.
    vx::test::WriteAll(dir / "Mvd3334.bin", DataFile({{1, 40, 60, 10, 450, 680, 500}, {70, 1, 1, 1, 1, 1, 501}, {5, 1, 0, 1, 2, 0, 502}}));
    lcx::Library lib = Make("LcxWB28N");
    lib.Initialize("3334");
    // Id 271 had margin 36 in the built-in row. With that row overwritten the id is unknown, and
    // the default 35 comes back.
    EXPECT_EQ(lib.PaperLookup(271).margin, 35) << "slot 1 was replaced";
    EXPECT_EQ(lib.PaperLookup(500).index, 1);
    EXPECT_EQ(lib.PaperLookup(501).printWidth, 0) << "slot 70 does not exist";
    EXPECT_EQ(lib.PaperLookup(502).index, 5);
    // Slots the file does not name keep their built-in rows.
    EXPECT_EQ(lib.PaperLookup(274).index, 3);

    // Counts outside 1 to 64 load nothing; 105-byte entries in the build with short entries.
    std::vector<Paper> tooMany(65, Paper{2, 1, 1, 1, 1, 1, 600});
    vx::test::WriteAll(dir / "Mvd5030.bin", DataFile(tooMany));
    lcx::Library wb62 = Make("LcxWB62");
    wb62.Initialize("5030");
    // Had the 65 records been loaded, id 600 would sit in slot 2, the slot they all name.
    EXPECT_NE(wb62.PaperLookup(600).index, 2);
    // This file has 5 + 1 + 105 = 111 bytes, too few for a 126-byte entry, so finding id 700 shows
    // that this build reads the short form.
    vx::test::WriteAll(dir / "Mvd5130.bin", DataFile({{6, 24, 0, 8, 260, 0, 700}}, "", 105));
    lcx::Library wb33t = Make("LcxWB33T");
    wb33t.Initialize("5130");
    v = wb33t.PaperLookup(700);
    EXPECT_EQ(v.index, 6);
    EXPECT_EQ(v.printWidth, 260);
}

TEST_F(LcxModelData, ShippedSamplesLoad)
{
    // Made without the fixture's helper, because the data comes from the sample folder and not
    // from the test's own.
    lcx::Library lib(*lcx::FindModel("LcxZN70"));
    lib.SetModelDataFolder(VxTestPath("LCX_SAMPLE_DIR"));
    lib.Initialize("3135");
    EXPECT_EQ(lib.PaperTable().size(), 3u);
    EXPECT_EQ(lib.PaperLookup(0x0102).printWidth, 552);
    const auto& e = lib.PaperTable()[std::size_t(lib.PaperLookup(0x0102).index)];
    // The table keeps the raw entry, including bytes that PaperLookup does not return; the text is
    // read from offset 30 of it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data()) + 30, 11), "SAMPLE DATA");
}

TEST(LcxLibrary, ModelCodesIgnoreLetterCase)
{
    lcx::Library vx205(*lcx::FindModel("LcxVX205"));
    EXPECT_TRUE(vx205.IsModelCode("4d30"));
    EXPECT_TRUE(vx205.IsModelCode("3430"));
    EXPECT_FALSE(vx205.IsModelCode("4930"));
    EXPECT_FALSE(vx205.IsModelCode(""));
    lcx::Library vx440(*lcx::FindModel("LcxVX440"));
    // This build has no list to check against and takes any string as its code.
    EXPECT_TRUE(vx440.IsModelCode("anything"));
}

TEST(LcxLibrary, FontTableIsRebuilt)
{
    lcx::Library lib(*lcx::FindModel("LcxZN70"));
    lib.Initialize("3135");
    const size_t first = lib.Fonts().size();
    // A second Initialize must replace the list. If it appended, the size would double here.
    lib.Initialize("3135");
    EXPECT_EQ(lib.Fonts().size(), first);
    EXPECT_LE(first, 200u);
    for (const lcx::FontFace& f : lib.Fonts()) {
        EXPECT_EQ(f.family & 0x0F, 0);
        // A zero in this last place guarantees that reading the face as a C string, as the next
        // check does, ends inside the array.
        EXPECT_EQ(f.face[31], 0);
        if (std::string(f.face) == "DejaVu Sans Mono") {
            EXPECT_EQ(f.family, 0x30);
        }
    }
}

TEST(LcxLibrary, JapaneseBuildsListJapaneseFonts)
{
    auto has = [](const lcx::Library& lib, const std::string& face) {
        for (const lcx::FontFace& f : lib.Fonts())
            if (face == f.face)
                return true;
        return false;
    };
    lcx::Library western(*lcx::FindModel("LcxZN70"));
    western.Initialize("3135");
    // The checks below expect this face to be absent from the Japanese builds. Where it is not
    // installed they would pass without proving anything.
    if (!has(western, "DejaVu Sans"))
        GTEST_SKIP() << "a Western-only face is needed";
    for (const char* build : {"LcxFV9", "LcxVX440"}) {
        lcx::Library lib(*lcx::FindModel(build));
        lib.Initialize("");
        EXPECT_FALSE(has(lib, "DejaVu Sans")) << build;
        // Where a Japanese face is installed, these builds list it.
        if (has(western, "IPAGothic")) {
            EXPECT_TRUE(has(lib, "IPAGothic")) << build;
        }
    }
    // The counterexample: this build does list the Western face, so the restriction belongs to
    // single builds and not to all with similar names.
    lcx::Library fv8(*lcx::FindModel("LcxFV8"));
    fv8.Initialize("4C30");
    EXPECT_TRUE(has(fv8, "DejaVu Sans"));
}

class LcxTq3Header : public ::testing::Test {
protected:
    // The header takes its title from the source's name and its time from the source's write time,
    // so the file must really exist; its content does not matter here.
    std::string Source(const std::string& name)
    {
        const std::string path = dir / name;
        vx::test::WriteAll(path, "x");
        timespec t[2] = {{1600000000, 0}, {1600000000, 0}};
        utimensat(AT_FDCWD, path.c_str(), t, 0);
        return path;
    }
    vx::test::TempDir dir;
};

TEST_F(LcxTq3Header, TitlesAreCutAtTheFirstDot)
{
    lcx::Library lib(*lcx::FindModel("LcxZN70"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Sales.2010.tdx", "Sales"}, {"abcdefghijklmnopq.bmp", "abcdefghijklmn"}, {"noext", "noext"}, {".hidden", ""}};
    for (const auto& [name, title] : cases) {
        // The order matters: placeholder first, then the body, then the real header, which holds
        // the body's length and byte sum and so cannot be written earlier.
        lcx::Tq3File f(lib.Model());
        f.WriteHeaderPlaceholder();
        f.Put16(1);
        ASSERT_EQ(lcx::WriteTq3Header(lib, f, 0x800, Source(name), false), 1);
        const std::string& d = f.Data();
        // The title field has 16 bytes but takes at most 14 of text, so two zeros always remain. A
        // name that starts with a dot leaves the field empty.
        EXPECT_EQ(d.substr(32, 16), title + std::string(16 - title.size(), '\0')) << name;
        // The length is given because the text starts with a zero byte and would otherwise be
        // empty.
        EXPECT_EQ(d.substr(6, 2), std::string("\x00\x08", 2));
    }
    // Only the file name counts, with either separator.
    EXPECT_EQ(lcx::TitleOf("C:\\data.old\\list.csv", 1250), "list");
    EXPECT_EQ(lcx::TitleOf("/a.b/c", 1250), "c");
    // A double-byte character is never split at the 14th byte.
    EXPECT_EQ(lcx::CutBytes("abcdefghijklm\x82\xA0", 14, 932), "abcdefghijklm");
}

TEST_F(LcxTq3Header, LongHeaderBuildAndOddBody)
{
    lcx::Library lib(*lcx::FindModel("LcxVX440"));
    lcx::Tq3File f(lib.Model());
    f.WriteHeaderPlaceholder();
    for (int i = 0; i < 1641; ++i)
        f.Put8(std::uint8_t(i));
    // Brings the 1641 bytes to 1642, the length the header then records.
    f.PadEven();
    ASSERT_EQ(lcx::WriteTq3Header(lib, f, 0x100, Source("t.tdx"), false), 1);
    const std::string& d = f.Data();
    // This build's header takes 128 bytes where LcxZN70 uses 64.
    ASSERT_EQ(d.size(), 128u + 1642u);
    EXPECT_EQ(std::uint8_t(d[0]), 0x90);
    EXPECT_EQ(std::uint8_t(d[1]), 0x80);
    EXPECT_EQ(d.substr(2, 3), std::string("\x30\x63\x00", 3));
    EXPECT_EQ(d.substr(16, 4), std::string("\x6A\x06\x00\x00", 4));
    unsigned sum = 0;
    // The sum is 201300, of which the header keeps the low 16 bits, 4692. The pad byte adds
    // nothing to it.
    for (int i = 0; i < 1641; ++i)
        sum += std::uint8_t(i);
    EXPECT_EQ(std::uint8_t(d[14]) | std::uint8_t(d[15]) << 8, int(sum & 0xFFFF));
    EXPECT_EQ(d.substr(64, 64), std::string(64, '\0'));
    // 1600000000 as a FILETIME.
    const std::uint64_t t = (1600000000ULL + 11644473600ULL) * 10000000ULL;
    std::string ft;
    for (int i = 0; i < 8; ++i)
        ft += char(t >> (8 * i));
    EXPECT_EQ(d.substr(20, 8), ft);
}

// The last argument asks for the database name, read from the source's DatabaseFile key. Unlike
// the title, the value is cut at its first dot even when that dot is in a folder name, and up to
// 15 bytes are kept.
TEST_F(LcxTq3Header, DatabaseNameAndFailures)
{
    lcx::Library lib(*lcx::FindModel("LcxZN70"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"customers.csv", "customers"}, {"C:\\data.old\\list.csv", "C:\\data"},
        {"abcdefghijklmnopqrst", "abcdefghijklmno"}, {"", ""}};
    int n = 0;
    for (const auto& [value, stored] : cases) {
        const std::string src = dir / ("t" + std::to_string(++n) + ".tdx");
        vx::test::WriteAll(src, "[Template]\r\nDatabaseFile=" + value + "\r\n");
        lcx::Tq3File f(lib.Model());
        f.WriteHeaderPlaceholder();
        f.Put16(0);
        ASSERT_EQ(lcx::WriteTq3Header(lib, f, 0x100, src, true), 1);
        EXPECT_EQ(f.Data().substr(48, 16), stored + std::string(16 - stored.size(), '\0')) << value;
    }
    // No body was written after the placeholder, which is an error of its own, 4; a source that
    // cannot be found gives 3.
    lcx::Tq3File empty(lib.Model());
    empty.WriteHeaderPlaceholder();
    EXPECT_EQ(lcx::WriteTq3Header(lib, empty, 0x100, Source("a.tdx"), false), 0);
    EXPECT_EQ(lib.lastError, 4);
    lcx::Tq3File f(lib.Model());
    f.WriteHeaderPlaceholder();
    f.Put16(0);
    EXPECT_EQ(lcx::WriteTq3Header(lib, f, 0x100, dir / "gone.tdx", false), 0);
    EXPECT_EQ(lib.lastError, 3);
    EXPECT_EQ(f.Data().substr(14, 2), std::string(2, '\0')) << "the header stays the placeholder";
}

TEST(LcxPackage, IntermediatesAreUniqueAndNamedByTheFileOnly)
{
    const std::string a = lcx::MakeIntermediate("/x/out.old/label");
    const std::string b = lcx::MakeIntermediate("/x/out.old/label");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The dot in the folder out.old must not shorten the name.
    EXPECT_EQ(a.rfind(vx::UserTempFolder() + "/label-", 0), 0u) << a;
    EXPECT_EQ(a.substr(a.size() - 4), ".TQ3");
    EXPECT_EQ(lcx::MakeIntermediate("/x/y/label.qpk").find("label.qpk"), std::string::npos);
    std::remove(a.c_str());
    std::remove(b.c_str());
}

TEST(LcxPackage, TemplateRouteWithAWorkingConversion)
{
    vx::test::TempDir dir;
    lcx::Library lib(*lcx::FindModel("LcxZN70"));
    std::string seen;
    const std::string tq3(66, 'q');
    // Takes the place of the real template conversion, so t.tdx need not exist. It also records
    // the intermediate's path, the only way for the test to learn it.
    auto convert = [&](const char*, const char* out) {
        seen = out;
        vx::test::WriteAll(out, tq3);
        return 1;
    };
    ASSERT_EQ(lcx::ConvertTdxToQpk(lib, "t.tdx", (dir / "l.qpk").c_str(), convert), 1);
    EXPECT_EQ(vx::test::ReadAll(dir / "l.qpk"), lcx::BuildPackage(lib.Model(), tq3));
    struct stat st;
    EXPECT_NE(::stat(seen.c_str(), &st), 0) << "the intermediate is removed";
    // Leaves a partial file behind, as an interrupted conversion would. The intermediate must go,
    // no package may appear, and the error set here must reach the caller unchanged.
    auto failing = [&](const char*, const char* out) {
        seen = out;
        vx::test::WriteAll(out, "partial");
        lib.lastError = 8;
        return 0;
    };
    EXPECT_EQ(lcx::ConvertTdxToQpk(lib, "t.tdx", (dir / "m.qpk").c_str(), failing), 0);
    EXPECT_EQ(lib.lastError, 8);
    EXPECT_NE(::stat(seen.c_str(), &st), 0);
    EXPECT_NE(::stat((dir / "m.qpk").c_str(), &st), 0);
}

} // namespace
