/*
 * Checks a compound file reader and writer by saving trees of streams and storages, loading them
 * back and comparing the two trees. BuildSample makes the tree that several tests share, and
 * SameTree decides whether two trees hold the same content. The written bytes are also opened
 * directly with libgsf, so a mistake shared by Save and Load would not pass unseen. For damage,
 * Layout finds exact fields in a good image, each case patches a fresh copy, and Load has to
 * refuse it with the expected code while leaving the target tree as it was.
 */
#include "vx/base/fsutil.h"
#include "vx/storage/compound.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <stdlib.h>

using vx::CompoundErrc;
using vx::CompoundError;
using vx::CompoundFile;
using vx::CompoundStorage;

namespace {

const std::u16string kSummary = u"\005SummaryInformation";
const std::u16string kSubName = u"Tároló ő Ж"; // non-ASCII storage name
const CompoundStorage::ClassId kRootId = {0x00, 0x02, 0x09, 0x06, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
const CompoundStorage::ClassId kSubId = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The i >> 8 term matters because i * 7 repeats modulo 256. With seed 2, byte 0 is 2 and byte 256
// would be 2 again, but the added 1 makes it 3. Sectors read in the wrong order or twice therefore
// change the data.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed + i * 7 + (i >> 8));
    return v;
}

// Root: a small summary stream, a large contents stream (big blocks) and a sub-storage
// holding a stream and an empty storage.
void BuildSample(CompoundStorage& root)
{
    // The sizes are chosen around the format's limit of 4096 bytes, below which a stream lives in
    // 64-byte small sectors. 200 and 4095 bytes fall under it, while 4096 and 10000 use ordinary
    // 512-byte sectors. The corruption cases depend on these sizes, so changing them can make a
    // patch hit the wrong table.
    root.SetClassId(kRootId);
    *root.CreateStream(kSummary) = Pattern(200, 1);
    *root.CreateStream(u"Contents") = Pattern(10000, 2);
    *root.CreateStream(u"Empty") = {};
    CompoundStorage* sub = root.CreateStorage(kSubName);
    sub->SetClassId(kSubId);
    *sub->CreateStream(u"Ole10Native") = Pattern(4096, 3);
    *sub->CreateStream(u"Small") = Pattern(4095, 4);
    // An element with no children and no data, so the empty child link of a storage is covered
    // too.
    sub->CreateStorage(u"Nested");
}

// Deep comparison by name (the order after loading is the file's directory order).
::testing::AssertionResult SameTree(const CompoundStorage& a, const CompoundStorage& b, const std::string& where = "/")
{
    if (a.GetClassId() != b.GetClassId())
        return ::testing::AssertionFailure() << "class id differs at " << where;
    // Equal counts are what make the one-way walk below sufficient: once every name of a is found
    // in b, b has no room for an extra element.
    if (a.Count() != b.Count())
        return ::testing::AssertionFailure() << "element count differs at " << where;
    for (const auto& e : a.Enumerate()) {
        const std::string here = where + vx::NativePath(e.name) + "/";
        if (e.kind == CompoundStorage::Kind::Stream) {
            // The name comes from a's own enumeration, so only the lookup in b needs a null check.
            // An element of the other kind also counts as missing, because OpenStream does not
            // return a storage.
            const auto* sa = a.OpenStream(e.name);
            const auto* sb = b.OpenStream(e.name);
            if (!sb)
                return ::testing::AssertionFailure() << "missing stream " << here;
            if (*sa != *sb)
                return ::testing::AssertionFailure() << "stream differs " << here;
        } else {
            const auto* sb = b.OpenStorage(e.name);
            if (!sb)
                return ::testing::AssertionFailure() << "missing storage " << here;
            // The path is passed down so that a failure deep in the tree names the element that
            // differs.
            auto r = SameTree(*a.OpenStorage(e.name), *sb, here);
            if (!r)
                return r;
        }
    }
    return ::testing::AssertionSuccess();
}

class CompoundFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the string has to be writable and is
        // copied to dir_ only after the call has succeeded.
        std::string pattern = vx::UserTempFolder() + "/compound-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // A file that cannot be opened gives an empty vector, not a failure, so callers check the size
    // or compare with known content.
    static std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& b)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file can be read straight afterwards.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    std::string dir_;
};

// Reads the few structures of a version 3 file the corruption tests patch.
struct Layout {
    std::vector<uint8_t>& b;
    static uint32_t Get32(const std::vector<uint8_t>& v, size_t at)
    {
        // Each byte is widened before the shift, since shifting an int by 24 could reach the sign
        // bit. The bytes 01 02 00 00 give 0x0201.
        return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
    }
    static void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
    {
        for (int i = 0; i < 4; ++i)
            v[at + i] = uint8_t(x >> (8 * i));
    }
    // The header takes the first 512 bytes, so sector 0 starts at 512 and sector 3 at 2048.
    size_t SectorAt(uint32_t s) const { return (size_t(s) + 1) * 512; }
    // One table sector holds 128 four-byte entries, and the header lists the table sectors from
    // offset 76. For s = 130 the list slot is at 80 and the entry lies 8 bytes into that sector.
    size_t FatAt(uint32_t s) const { return SectorAt(Get32(b, 76 + 4 * (s / 128))) + (s % 128) * 4; }
    uint32_t Next(uint32_t s) const { return Get32(b, FatAt(s)); }
    // The small-sector table is itself a chain of ordinary sectors, so reaching entry s means
    // following s / 128 links through the main table first.
    size_t MiniFatAt(uint32_t s) const
    {
        uint32_t sec = Get32(b, 60);
        for (uint32_t k = 0; k < s / 128; ++k)
            sec = Next(sec);
        return SectorAt(sec) + (s % 128) * 4;
    }
    // Directory entries are 128 bytes, four to a sector. Entry 5 is in the second sector of the
    // directory chain, 128 bytes in.
    size_t EntryAt(uint32_t id) const
    {
        uint32_t sec = Get32(b, 48);
        for (uint32_t k = 0; k < id / 4; ++k)
            sec = Next(sec);
        return SectorAt(sec) + (id % 4) * 128;
    }
    // Compares the exact spelling, unlike the lookups of CompoundStorage. The stored length is in
    // bytes and includes the terminating null, so "Contents" is looked for with (8 + 1) * 2 = 18.
    // Callers pass names that BuildSample wrote.
    uint32_t Find(const std::u16string& name) const
    {
        for (uint32_t id = 0; id < 64; ++id) {
            const size_t e = EntryAt(id);
            const size_t len = size_t(b[e + 64] | b[e + 65] << 8);
            if (len == (name.size() + 1) * 2 && std::memcmp(&b[e], name.data(), name.size() * 2) == 0)
                return id;
        }
        // A non-fatal failure is used because the fatal macros cannot return from a function that
        // has a result.
        ADD_FAILURE() << "entry not found";
        return 0;
    }
    uint32_t Start(const std::u16string& name) const { return Get32(b, EntryAt(Find(name)) + 116); }
};

} // namespace

TEST(CompoundStorageTest, NameRules)
{
    // The limit is 31 UTF-16 units, which with the null fills the 64-byte name field, and units
    // are counted, not characters. The name with an embedded null is built with an explicit
    // length, because the literal alone would end at "a" and be valid.
    struct Case {
        std::u16string name;
        bool valid;
    } cases[] = {
        {u"", false},
        {u"a", true},
        {kSummary, true},
        {std::u16string(31, u'x'), true},
        {std::u16string(32, u'x'), false},
        {u"a/b", false},
        {u"a\\b", false},
        {u"a:b", false},
        {u"a!b", false},
        {std::u16string(u"a\0b", 3), false},
        {u"\U0001F600", true},                  // a surrogate pair
        {std::u16string(1, char16_t(0xD800)), false}, // a lone lead surrogate
        {std::u16string(u"x") + char16_t(0xDC00), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompoundStorage::IsValidName(c.name), c.valid) << vx::NativePath(c.name);
    // A refused name has to give null and leave nothing behind, which the count of zero confirms.
    CompoundStorage s;
    EXPECT_EQ(s.CreateStream(u"a/b"), nullptr);
    EXPECT_EQ(s.CreateStorage(std::u16string(32, u'x')), nullptr);
    EXPECT_EQ(s.Count(), 0u);
}

TEST(CompoundStorageTest, NamesMatchIgnoringCaseAndCreateReplacesInPlace)
{
    CompoundStorage s;
    std::vector<uint8_t>* contents = s.CreateStream(u"Contents");
    ASSERT_NE(contents, nullptr);
    *contents = {1, 2, 3};
    ASSERT_NE(s.CreateStorage(u"Árvíztűrő"), nullptr);
    s.CreateStream(u"Last");

    // The very same pointer is expected, so a caller may keep it across lookups and across a later
    // CreateStream with the same name.
    EXPECT_EQ(s.OpenStream(u"CONTENTS"), contents);
    EXPECT_NE(s.OpenStorage(u"ÁRVÍZTŰRŐ"), nullptr);
    EXPECT_EQ(s.OpenStorage(u"Contents"), nullptr); // a stream is not a storage
    EXPECT_EQ(s.OpenStream(u"Missing"), nullptr);

    // Creating over an element empties it, may change its kind, and keeps its place.
    EXPECT_EQ(s.CreateStream(u"contents"), contents);
    EXPECT_TRUE(contents->empty());
    ASSERT_NE(s.CreateStream(u"árvíztűrő"), nullptr);
    // Entry 0 shows that creating over an element also takes the new spelling, and entry 1 that a
    // storage became a stream without moving behind Last.
    const auto entries = s.Enumerate();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, u"contents");
    EXPECT_EQ(entries[1].name, u"árvíztűrő");
    EXPECT_EQ(entries[1].kind, CompoundStorage::Kind::Stream);
    EXPECT_EQ(entries[2].name, u"Last");

    EXPECT_TRUE(s.Remove(u"LAST"));
    EXPECT_FALSE(s.Remove(u"Last"));
    EXPECT_EQ(s.Count(), 2u);
}

TEST_F(CompoundFileTest, RoundTripKeepsStreamsStoragesAndClassIds)
{
    CompoundStorage root;
    BuildSample(root);
    ASSERT_TRUE(CompoundFile::Save(root, Path("a.lbl")));

    const auto bytes = ReadBytes(Path("a.lbl"));
    ASSERT_GE(bytes.size(), 512u);
    const uint8_t header[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // Raw offsets are checked here, since a loader that shared a wrong constant with the writer
    // would still round trip.
    EXPECT_EQ(std::memcmp(bytes.data(), header, 8), 0);
    EXPECT_EQ(bytes[28], 0xFE); // byte order mark
    EXPECT_EQ(bytes[29], 0xFF);
    // Sector sizes are stored as powers of two: 1 << 9 is 512 and 1 << 6 is 64.
    EXPECT_EQ(bytes[30], 9); // 512-byte sectors
    EXPECT_EQ(bytes[32], 6); // 64-byte small sectors
    EXPECT_TRUE(CompoundFile::HasSignature(Path("a.lbl")));

    CompoundStorage loaded;
    CompoundError err;
    ASSERT_TRUE(CompoundFile::Load(Path("a.lbl"), loaded, &err)) << err.message;
    EXPECT_TRUE(SameTree(root, loaded));
    // The comparison is repeated the other way round so that neither tree is trusted to supply all
    // the names.
    EXPECT_TRUE(SameTree(loaded, root));
    ASSERT_NE(loaded.OpenStorage(kSubName), nullptr);
    EXPECT_EQ(loaded.OpenStorage(kSubName)->GetClassId(), kSubId);
    EXPECT_EQ(loaded.GetClassId(), kRootId);
    EXPECT_EQ(loaded.OpenStream(kSummary)->size(), 200u);

    // Writing carries no time stamps: the same tree gives the same bytes.
    std::vector<uint8_t> again;
    ASSERT_TRUE(CompoundFile::SaveToBytes(root, again));
    EXPECT_EQ(again, bytes);
    // The loaded tree (now in directory order) saves and loads to the same content.
    CompoundStorage twice;
    ASSERT_TRUE(CompoundFile::SaveToBytes(loaded, again));
    ASSERT_TRUE(CompoundFile::Load(again, twice, &err)) << err.message;
    EXPECT_TRUE(SameTree(root, twice));
}

TEST_F(CompoundFileTest, WrittenFileReadsInLibgsfDirectly)
{
    CompoundStorage root;
    BuildSample(root);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(CompoundFile::SaveToBytes(root, bytes));

    gsf_init();
    // FALSE leaves the memory with the vector, so bytes has to outlive input and must not be
    // resized while libgsf reads from it.
    GsfInput* input = gsf_input_memory_new(bytes.data(), gsf_off_t(bytes.size()), FALSE);
    GError* gerr = nullptr;
    GsfInfile* ole = gsf_infile_msole_new(input, &gerr);
    ASSERT_NE(ole, nullptr);
    guint8 id[16];
    ASSERT_TRUE(gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole), id));
    EXPECT_EQ(std::memcmp(id, kRootId.data(), 16), 0);
    // The summary, Contents, Empty and the sub-storage; the elements inside the sub-storage do not
    // count.
    EXPECT_EQ(gsf_infile_num_children(ole), 4);

    GsfInput* summary = gsf_infile_child_by_name(ole, "\005SummaryInformation");
    ASSERT_NE(summary, nullptr);
    ASSERT_EQ(gsf_input_size(summary), 200);
    std::vector<uint8_t> data(200);
    ASSERT_NE(gsf_input_read(summary, 200, data.data()), nullptr);
    EXPECT_EQ(data, Pattern(200, 1));
    g_object_unref(summary);

    // libgsf takes names in UTF-8, hence the conversion of the non-ASCII storage name.
    GsfInput* sub = gsf_infile_child_by_name(ole, vx::NativePath(kSubName).c_str());
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(GSF_IS_INFILE_MSOLE(sub));
    ASSERT_TRUE(gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(sub), id));
    EXPECT_EQ(std::memcmp(id, kSubId.data(), 16), 0);
    EXPECT_EQ(gsf_infile_num_children(GSF_INFILE(sub)), 3);
    g_object_unref(sub);
    g_object_unref(ole);
    g_object_unref(input);
}

// Each case breaks one rule of the format. An undamaged signature decides the code: eight intact
// bytes with nothing after them are Corrupt, while a changed signature or no data at all is
// NotCompound.
TEST_F(CompoundFileTest, CorruptCopiesAreRefusedAndLeaveTheTree)
{
    CompoundStorage root;
    BuildSample(root);
    std::vector<uint8_t> good;
    ASSERT_TRUE(CompoundFile::SaveToBytes(root, good));

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> patch;
        CompoundErrc code;
    };
    const std::vector<Case> cases = {
        {"stream chain loops back", [](std::vector<uint8_t>& b) {
             Layout l{b};
             const uint32_t s0 = l.Start(u"Contents");
             // Contents needs 20 sectors for its 10000 bytes. Sending the third back to the first
             // gives a loader that merely counts sectors enough data to finish, so the repeat
             // itself has to be noticed.
             const uint32_t s2 = l.Next(l.Next(s0));
             Layout::Put32(b, l.FatAt(s2), s0);
         }, CompoundErrc::Corrupt},
        {"stream chain points at itself", [](std::vector<uint8_t>& b) {
             Layout l{b};
             const uint32_t s0 = l.Start(u"Contents");
             Layout::Put32(b, l.FatAt(s0), s0);
         }, CompoundErrc::Corrupt},
        {"directory chain loops", [](std::vector<uint8_t>& b) {
             Layout l{b};
             const uint32_t d = Layout::Get32(b, 48);
             Layout::Put32(b, l.FatAt(d), d);
         }, CompoundErrc::Corrupt},
        {"small-block chain loops", [](std::vector<uint8_t>& b) {
             Layout l{b};
             // 200 bytes take four small sectors, so a second one exists. These numbers index the
             // small-sector table, not the main one.
             const uint32_t m0 = l.Start(kSummary);
             const uint32_t m1 = Layout::Get32(b, l.MiniFatAt(m0));
             Layout::Put32(b, l.MiniFatAt(m1), m0);
         }, CompoundErrc::Corrupt},
        {"two streams share sectors", [](std::vector<uint8_t>& b) {
             Layout l{b};
             Layout l2{b};
             // Both streams are at least 4096 bytes, so their start numbers refer to the same
             // table and the overlap is real.
             const size_t sub = l.EntryAt(l.Find(u"Ole10Native"));
             Layout::Put32(b, sub + 116, l2.Start(u"Contents"));
         }, CompoundErrc::Corrupt},
        {"directory links loop", [](std::vector<uint8_t>& b) {
             Layout l{b};
             const uint32_t id = l.Find(u"Contents");
             // Offset 72 is one of the two sibling links. An entry that is its own sibling would
             // keep a tree walk going without end.
             Layout::Put32(b, l.EntryAt(id) + 72, id);
         }, CompoundErrc::Corrupt},
        {"root has a sibling", [](std::vector<uint8_t>& b) {
             Layout l{b};
             Layout::Put32(b, l.EntryAt(0) + 72, l.Find(u"Contents"));
         }, CompoundErrc::Corrupt},
        {"a stream has children", [](std::vector<uint8_t>& b) {
             Layout l{b};
             Layout::Put32(b, l.EntryAt(l.Find(u"Contents")) + 76, l.Find(u"Empty"));
         }, CompoundErrc::Corrupt},
        {"unused allocation entry holds garbage", [](std::vector<uint8_t>& b) {
             Layout l{b};
             // The sample uses well under 128 sectors, so the last entry of the first table sector
             // describes no sector and has to be marked free.
             Layout::Put32(b, l.FatAt(127), 0x00123456);
         }, CompoundErrc::Corrupt},
        {"last small sector cut short", [](std::vector<uint8_t>& b) {
             Layout l{b};
             // The size in the root entry is the length of the stream that holds all small
             // sectors, so taking 10 off leaves the final one incomplete.
             const size_t root = l.EntryAt(0) + 120;
             Layout::Put32(b, root, Layout::Get32(b, root) - 10);
         }, CompoundErrc::Corrupt},
        {"stream size beyond the file", [](std::vector<uint8_t>& b) {
             Layout l{b};
             Layout::Put32(b, l.EntryAt(l.Find(u"Contents")) + 120, 50'000'000);
         }, CompoundErrc::Corrupt},
        {"stream size beyond the load cap", [](std::vector<uint8_t>& b) {
             Layout l{b};
             // Close to 4 GiB, which has to be reported as TooLarge, unlike the 50,000,000 above
             // that merely exceeds the file and is Corrupt.
             Layout::Put32(b, l.EntryAt(l.Find(u"Contents")) + 120, 0xFFFFFFF0);
         }, CompoundErrc::TooLarge},
        {"allocation table outside the file", [](std::vector<uint8_t>& b) { Layout::Put32(b, 76, 0x00FFFFFF); },
         CompoundErrc::Corrupt},
        {"absurd allocation table count", [](std::vector<uint8_t>& b) { Layout::Put32(b, 44, 0x7FFFFFFF); },
         CompoundErrc::Corrupt},
        {"link to an unused element", [](std::vector<uint8_t>& b) {
             Layout l{b};
             // Byte 66 is the entry's type and 0 means unused, yet the links of the tree still
             // lead to it.
             b[l.EntryAt(l.Find(u"Empty")) + 66] = 0;
         }, CompoundErrc::Corrupt},
        {"signature damaged", [](std::vector<uint8_t>& b) { b[3] ^= 0xFF; }, CompoundErrc::NotCompound},
        {"truncated to the signature", [](std::vector<uint8_t>& b) { b.resize(8); }, CompoundErrc::Corrupt},
        {"truncated to the header", [](std::vector<uint8_t>& b) { b.resize(512); }, CompoundErrc::Corrupt},
        {"truncated to half", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, CompoundErrc::Corrupt},
        {"last sector missing", [](std::vector<uint8_t>& b) { b.resize(b.size() - 512); }, CompoundErrc::Corrupt},
        {"last sector cut", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }, CompoundErrc::Corrupt},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, CompoundErrc::NotCompound},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        c.patch(bad);
        // The target starts with one stream, so a loader that cleared or half filled it before
        // finding the damage would be caught by the last two checks.
        CompoundStorage target;
        *target.CreateStream(u"Keep") = {42};
        CompoundError err;
        EXPECT_FALSE(CompoundFile::Load(bad, target, &err)) << c.what;
        EXPECT_EQ(err.code, c.code) << c.what << ": " << err.message;
        EXPECT_FALSE(err.message.empty()) << c.what;
        ASSERT_NE(target.OpenStream(u"Keep"), nullptr) << c.what;
        EXPECT_EQ(target.Count(), 1u) << c.what;
    }
}

TEST_F(CompoundFileTest, MissingAndForeignFilesAreRefused)
{
    CompoundStorage root;
    CompoundError err;
    EXPECT_FALSE(CompoundFile::Load(Path("missing.lbl"), root, &err));
    EXPECT_EQ(err.code, CompoundErrc::NotFound);

    WriteBytes(Path("a.zip"), {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(CompoundFile::Load(Path("a.zip"), root, &err));
    EXPECT_EQ(err.code, CompoundErrc::NotCompound);
    EXPECT_FALSE(CompoundFile::HasSignature(Path("a.zip")));
    // Only the refusal is checked here, not which code it carries.
    EXPECT_FALSE(CompoundFile::Load(dir_, root, &err)); // a folder
}

// libgsf recurses once per directory link and writes a storage's children as one chain, so
// a storage with thousands of children would overflow its stack when read back.
TEST_F(CompoundFileTest, TooDeepDirectoriesAreRefusedOnBothSides)
{
    CompoundStorage wide;
    // One child beyond the limit, so this checks the exact boundary: the children alone would form
    // a chain of limit + 1 links.
    for (uint32_t i = 0; i < vx::kCompoundMaxTreeDepth + 1; ++i)
        wide.CreateStream(u"s" + std::u16string(vx::WidePath(std::to_string(i))));
    std::vector<uint8_t> bytes;
    CompoundError err;
    EXPECT_FALSE(CompoundFile::SaveToBytes(wide, bytes, &err));
    EXPECT_EQ(err.code, CompoundErrc::TooLarge);

    // The same tree written by libgsf itself is refused when read, without a crash.
    gsf_init();
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    for (uint32_t i = 0; i < 3000; ++i) {
        GsfOutput* child = gsf_outfile_new_child(ole, ("s" + std::to_string(i)).c_str(), FALSE);
        gsf_output_write(child, 1, reinterpret_cast<const guint8*>("x"));
        gsf_output_close(child);
        g_object_unref(child);
    }
    // Closing the outer file is what writes the directory and tables to the sink, so the bytes are
    // complete only after this. The children have to be closed before it.
    gsf_output_close(GSF_OUTPUT(ole));
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    // The data pointer belongs to the sink, so the bytes are copied before the sink is released.
    bytes.assign(data, data + gsf_output_size(sink));
    g_object_unref(ole);
    g_object_unref(sink);
    CompoundStorage loaded;
    EXPECT_FALSE(CompoundFile::Load(bytes, loaded, &err));
    EXPECT_EQ(err.code, CompoundErrc::TooLarge);

    // A thousand children still round trip.
    CompoundStorage many;
    // The byte wraps at 256, so n300 holds 44. Any change of the depth limit has to keep 1000
    // children loadable and 3000 refused.
    for (int i = 0; i < 1000; ++i)
        *many.CreateStream(u"n" + vx::WidePath(std::to_string(i))) = {uint8_t(i)};
    ASSERT_TRUE(CompoundFile::SaveToBytes(many, bytes, &err)) << err.message;
    ASSERT_TRUE(CompoundFile::Load(bytes, loaded, &err)) << err.message;
    EXPECT_TRUE(SameTree(many, loaded));
}

TEST_F(CompoundFileTest, FailedSaveLeavesTheOldFile)
{
    CompoundStorage root;
    BuildSample(root);
    ASSERT_TRUE(CompoundFile::Save(root, Path("a.lbl")));
    const auto before = ReadBytes(Path("a.lbl"));

    CompoundStorage wide;
    for (uint32_t i = 0; i < vx::kCompoundMaxTreeDepth + 1; ++i)
        wide.CreateStream(u"s" + vx::WidePath(std::to_string(i)));
    CompoundError err;
    // The refusal concerns the tree, not the disk, and has to come without the existing file being
    // touched.
    EXPECT_FALSE(CompoundFile::Save(wide, Path("a.lbl"), &err));
    EXPECT_EQ(ReadBytes(Path("a.lbl")), before);

    EXPECT_FALSE(CompoundFile::Save(root, Path("no/such/folder/a.lbl"), &err));
    EXPECT_EQ(err.code, CompoundErrc::NotFound);
    // Counts what is left in the folder after one good and two failed saves. Anything beyond a.lbl
    // would be a leftover of a failed save.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u); // no temporary left behind
}
