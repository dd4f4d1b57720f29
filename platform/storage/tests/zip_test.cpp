/*
 * Exercises zip writing and reading end to end, checking status codes, bytes on disk and leftover
 * files. Each test gets its own temporary folder from the fixture, so counting directory entries
 * shows whether a refused or failed operation left anything behind. Archives come from ZipWriter
 * or, where that refuses the names or attributes needed, from BuildRaw, which drives libzip
 * directly. Patch can then overwrite bytes in place to get names, sizes or data that neither route
 * would give. The result goes to ZipReader as a path or as bytes, and extraction is judged by both
 * the returned code and the tree it leaves.
 */
#include "vx/base/fsutil.h"
#include "vx/storage/zip.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using vx::ZipErrc;
using vx::ZipExtractOptions;
using vx::ZipReader;
using vx::ZipStatus;
using vx::ZipWriter;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A file that can't be opened gives an empty vector, not a failure, so it is the comparison with
// expected content that shows the file exists.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary destroyed at the end of the statement, so the file is flushed and
// closed before the caller goes on. The parent folder must already exist.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& b)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Folders and hidden files count too, at every depth. A missing directory throws, so expecting 0
// also requires that the directory was created.
size_t CountEntries(const std::string& dir)
{
    size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        ++n;
    return n;
}

// A member for archives built with libzip directly, to get names and attributes our writer
// refuses to make.
struct Raw {
    // Tests fill this struct by position, as in {"zeros", "", false, big}, so reordering the
    // fields would change their meaning.
    std::string name;
    std::string data;
    bool symlink = false;
    uint64_t zeros = 0; // when set, the data is this many zero bytes made on the fly
};

// A libzip source that yields zeros without holding them.
struct ZeroSource {
    uint64_t size;
    // Bytes handed out since the last open; it must not pass size, or the subtraction in the read
    // step would wrap round.
    uint64_t pos = 0;
    // Returns what libzip expects for each command: a byte count for reads, stat and error, 0 for
    // plain success, -1 for a command it doesn't handle.
    static zip_int64_t Callback(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto* z = static_cast<ZeroSource*>(ud);
        switch (cmd) {
        // Rewinding here lets libzip open the source again and get the full length each time.
        case ZIP_SOURCE_OPEN:
            z->pos = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Once pos reaches size this is 0, which libzip takes as the end of the data.
            const uint64_t n = std::min<uint64_t>(len, z->size - z->pos);
            std::memset(data, 0, size_t(n));
            z->pos += n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = z->size;
            st->mtime = 1600000000;
            // The valid bits tell libzip which fields to believe; without ZIP_STAT_SIZE the size
            // set above would be ignored.
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(*st);
        }
        // libzip asks for two ints, its own error code and the system one; zeros mean no error.
        case ZIP_SOURCE_ERROR:
            std::memset(data, 0, 2 * sizeof(int));
            return 2 * sizeof(int);
        // Nothing is released here because BuildRaw owns the object through a unique_ptr.
        case ZIP_SOURCE_FREE:
            return 0;
        // The list is variadic and must end in -1. Seeking is not offered, so libzip has to read
        // the data front to back.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
        }
    }
};

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and dir_
        // takes the value only after the call.
        std::string pattern = vx::UserTempFolder() + "/zip-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Builds an archive holding the members in the given order and returns its bytes. The file is
    // deleted again, so a test finds only its own files in the folder.
    std::vector<uint8_t> BuildRaw(const std::vector<Raw>& members)
    {
        const std::string path = Path("raw.zip");
        int err = 0;
        zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        EXPECT_NE(za, nullptr);
        // libzip pulls the data during zip_close, so these must live until then. Holding them by
        // pointer keeps each address fixed while the vector grows.
        std::vector<std::unique_ptr<ZeroSource>> zeros;
        for (const Raw& m : members) {
            zip_source_t* src;
            if (m.zeros) {
                zeros.push_back(std::make_unique<ZeroSource>(ZeroSource{m.zeros}));
                src = zip_source_function(za, &ZeroSource::Callback, zeros.back().get());
            } else {
                // The final 0 leaves ownership of the buffer with the caller: libzip reads m.data
                // at zip_close, so the members must stay unchanged until then.
                src = zip_source_buffer(za, m.data.data(), m.data.size(), 0);
            }
            // Without an overwrite flag a name already present is refused, so archives with two
            // equal names have to be made by patching afterwards.
            const zip_int64_t i = zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_UTF_8);
            EXPECT_GE(i, 0) << m.name;
            // The Unix mode sits in the upper 16 bits of the external attributes: S_IFLNK | 0777
            // is 0xA1FF, stored as 0xA1FF0000. The member's data serves as the link's target.
            if (m.symlink)
                zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, uint32_t(S_IFLNK | 0777) << 16);
        }
        // The archive is written here, not by the add calls, so an error in a source shows up at
        // this point.
        EXPECT_EQ(zip_close(za), 0);
        auto bytes = ReadBytes(path);
        fs::remove(path);
        return bytes;
    }

    std::string dir_;
};

// Replaces every occurrence of a byte pattern (names appear in the local and central headers).
void Patch(std::vector<uint8_t>& b, const std::string& from, const std::string& to)
{
    // Equal lengths keep the offsets and lengths recorded in the zip headers true. A failed
    // assertion returns only from this helper, not from the test calling it.
    ASSERT_EQ(from.size(), to.size());
    int found = 0;
    // The scan moves on one byte after a match, over bytes already replaced. With ten 'p' turned
    // into ten 'q', a run of 3000 'p' matches at 0, 10, 20 and so on, 300 times, and becomes all
    // 'q'.
    for (size_t i = 0; i + from.size() <= b.size(); ++i)
        if (std::memcmp(&b[i], from.data(), from.size()) == 0) {
            std::memcpy(&b[i], to.data(), to.size());
            ++found;
        }
    // A pattern that isn't found would leave the archive intact and the test checking the wrong
    // thing.
    ASSERT_GT(found, 0);
}

} // namespace

TEST_F(ZipTest, RoundTripOfFilesAndBuffersWithNonAsciiNames)
{
    const std::string accented = "Árvíztűrő tükörfúrógép.txt";
    fs::create_directories(Path("src"));
    WriteBytes(Path("src/a.txt"), Bytes("label.xml content"));
    // 5003 bytes, nearly all alike, so that the compressed size must come out smaller than the
    // real one further down.
    WriteBytes(Path("src/" + accented), Bytes(std::string(5000, 'x') + "end"));
    // DOS times keep even seconds in local time.
    struct tm t = {};
    // This is 2 January 2020, 03:04:06. The -1 lets mktime work out daylight saving, and the even
    // second survives the two-second steps of DOS times.
    t.tm_year = 120, t.tm_mon = 0, t.tm_mday = 2, t.tm_hour = 3, t.tm_min = 4, t.tm_sec = 6, t.tm_isdst = -1;
    const time_t when = mktime(&t);
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("src/a.txt").c_str(), times, 0), 0);

    ZipWriter writer;
    ASSERT_TRUE(writer.AddFile(Path("src/a.txt"), "label.xml"));
    ASSERT_TRUE(writer.AddFile(Path("src/" + accented), "mappa/" + accented));
    ASSERT_TRUE(writer.AddBuffer("Object0", Bytes("ole item")));
    ZipStatus s = writer.Write(Path("out.lbx"));
    ASSERT_TRUE(s) << s.message;

    // The first local header: signature, UTF-8 flag clear for an ASCII name, deflate, name.
    const auto raw = ReadBytes(Path("out.lbx"));
    // Guards the fixed offsets read below, the last of which is 38. In a local header the method
    // is at 8, the name length at 26 and the name at 30.
    ASSERT_GT(raw.size(), 40u);
    EXPECT_EQ(std::memcmp(raw.data(), "PK\x03\x04", 4), 0);
    EXPECT_EQ(raw[8], 8); // deflated
    EXPECT_EQ(raw[26], 9);
    EXPECT_EQ(std::memcmp(&raw[30], "label.xml", 9), 0);
    // The accented name is stored as UTF-8 with the UTF-8 flag (bit 11) set.
    const std::string stored = "mappa/" + accented;
    const auto storedBytes = Bytes(stored);
    auto at = std::search(raw.begin(), raw.end(), storedBytes.begin(), storedBytes.end());
    ASSERT_NE(at, raw.end());
    // The local header comes before the central directory, so the first match is the local one,
    // and its fixed part is the 30 bytes before the name.
    const size_t header = size_t(at - raw.begin()) - 30;
    EXPECT_EQ(std::memcmp(&raw[header], "PK\x03\x04", 4), 0);
    // The flags take bytes 6 and 7, low byte first, so bit 11 is bit 3 of byte 7, which is 0x08.
    EXPECT_TRUE(raw[header + 7] & 0x08);

    ZipReader reader;
    ASSERT_TRUE(reader.Open(Path("out.lbx")));
    const auto& m = reader.Members();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].name, "label.xml");
    EXPECT_EQ(m[0].size, 17u);
    EXPECT_EQ(m[0].method, 8);
    EXPECT_EQ(m[0].modified, int64_t(when));
    EXPECT_EQ(m[1].name, stored);
    EXPECT_LT(m[1].compressedSize, m[1].size);
    EXPECT_EQ(m[2].name, "Object0");
    for (const auto& member : m)
        EXPECT_FALSE(member.isDirectory || member.isSymlink || member.isEncrypted);

    std::vector<uint8_t> data;
    ASSERT_TRUE(reader.ReadMember("Object0", 1024, data));
    EXPECT_EQ(data, Bytes("ole item"));
    // Member lookup is case-sensitive: "object0" does not find "Object0".
    EXPECT_EQ(reader.ReadMember("object0", 1024, data).code, ZipErrc::NotFound);

    // Neither "work" nor "new" exists yet, so extraction has to create the whole path.
    ZipStatus x = reader.ExtractAll(Path("work/new"));
    ASSERT_TRUE(x) << x.message;
    EXPECT_EQ(ReadBytes(Path("work/new/label.xml")), Bytes("label.xml content"));
    EXPECT_EQ(ReadBytes(Path("work/new/mappa/" + accented)), ReadBytes(Path("src/" + accented)));
    EXPECT_EQ(ReadBytes(Path("work/new/Object0")), Bytes("ole item"));
    struct stat st;
    ASSERT_EQ(stat(Path("work/new/label.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, when);
    EXPECT_EQ(CountEntries(Path("work/new")), 4u); // three files and one folder, no leftovers
}

TEST_F(ZipTest, StoredMembersAndEmptyArchives)
{
    // With the first option false the data is kept as it is: method 0, and 1000 bytes stay 1000
    // although they would deflate well.
    ZipWriter stored(vx::ZipWriteOptions{false, 6});
    ASSERT_TRUE(stored.AddBuffer("a", Bytes(std::string(1000, 'a'))));
    ASSERT_TRUE(stored.Write(Path("stored.zip")));
    ZipReader reader;
    ASSERT_TRUE(reader.Open(Path("stored.zip")));
    ASSERT_EQ(reader.Members().size(), 1u);
    EXPECT_EQ(reader.Members()[0].method, 0);
    EXPECT_EQ(reader.Members()[0].compressedSize, 1000u);

    // libzip writes no file for an archive without members; ours is the bare end record.
    ZipWriter empty;
    ASSERT_TRUE(empty.Write(Path("empty.zip")));
    // The end record is 22 bytes: a four-byte signature, then counts, sizes, offset and comment
    // length, all zero here.
    std::vector<uint8_t> expected(22, 0);
    expected[0] = 'P', expected[1] = 'K', expected[2] = 5, expected[3] = 6;
    EXPECT_EQ(ReadBytes(Path("empty.zip")), expected);
    // Opening again on the same reader replaces the former member list, so the one member of
    // stored.zip must be gone.
    ASSERT_TRUE(reader.Open(Path("empty.zip")));
    EXPECT_TRUE(reader.Members().empty());

    // The constructor has no status to return, so bad options are reported by Write, even with no
    // members added.
    EXPECT_EQ(ZipWriter(vx::ZipWriteOptions{true, 10}).Write(Path("bad.zip")).code, ZipErrc::InvalidArgument);
}

TEST_F(ZipTest, WriterRefusesBadNamesAndSources)
{
    // The name with a NUL is given an explicit length of 3, else it would end at the NUL and
    // become the valid name "a". In the last case 0xC3 opens a two-byte UTF-8 sequence, but 0x28
    // can't continue one.
    struct Case {
        std::string name;
        ZipErrc code;
    } cases[] = {
        {"", ZipErrc::UnsafeName},
        {"/etc/x", ZipErrc::UnsafeName},
        {"../x", ZipErrc::UnsafeName},
        {"a/../../x", ZipErrc::UnsafeName},
        {"a\\b", ZipErrc::UnsafeName},
        {"C:x", ZipErrc::UnsafeName},
        {"dir/", ZipErrc::UnsafeName},
        {"a//b", ZipErrc::UnsafeName},
        {"./a", ZipErrc::UnsafeName},
        {std::string("a\0b", 3), ZipErrc::UnsafeName},
        {"\xC3\x28", ZipErrc::InvalidArgument}, // not UTF-8
    };
    ZipWriter writer;
    for (const auto& c : cases)
        EXPECT_EQ(writer.AddBuffer(c.name, {}).code, c.code) << c.name;
    // The same writer is used after all those refusals, so a refused name must not stop it from
    // taking a good one.
    ASSERT_TRUE(writer.AddBuffer("same", {}));
    EXPECT_EQ(writer.AddBuffer("same", {}).code, ZipErrc::InvalidArgument);
    EXPECT_EQ(writer.AddFile(Path("missing"), "m").code, ZipErrc::NotFound);
    EXPECT_EQ(writer.AddFile(dir_, "d").code, ZipErrc::InvalidArgument);
}

TEST_F(ZipTest, FailedWriteLeavesTheOldArchive)
{
    ZipWriter first;
    ASSERT_TRUE(first.AddBuffer("old", Bytes("old")));
    ASSERT_TRUE(first.Write(Path("a.zip")));
    const auto before = ReadBytes(Path("a.zip"));

    WriteBytes(Path("gone.txt"), Bytes("soon gone"));
    ZipWriter second;
    ASSERT_TRUE(second.AddBuffer("new", Bytes("new")));
    ASSERT_TRUE(second.AddFile(Path("gone.txt"), "gone.txt"));
    // The file has to exist for AddFile to accept it. Removing it now moves the failure into
    // Write, after the member "new" was already accepted and with an archive in place at the
    // destination.
    fs::remove(Path("gone.txt"));
    ZipStatus s = second.Write(Path("a.zip"));
    EXPECT_EQ(s.code, ZipErrc::NotFound);
    EXPECT_NE(s.message.find("gone.txt"), std::string::npos);
    EXPECT_EQ(ReadBytes(Path("a.zip")), before);
    EXPECT_EQ(CountEntries(dir_), 1u); // no temporary file left

    EXPECT_EQ(second.Write(Path("no/such/folder/a.zip")).code, ZipErrc::NotFound);
}

TEST_F(ZipTest, UnsafeMemberNamesAreRefusedAndNothingIsWritten)
{
    // Backslashes and drive letters are ordinary characters in Linux file names, yet they are
    // refused as well, since they mean folders and drives on Windows.
    const std::string names[] = {"../x", "/etc/vx-zip-test-x", "a/../../x", "..\\x", "a\\..\\..\\x", "C:\\x", "C:x"};
    for (const std::string& bad : names) {
        // The harmless member comes first on purpose: if names were checked one at a time during
        // extraction, good.txt would already be on disk.
        auto bytes = BuildRaw({{"good.txt", "fine"}, {bad, "evil"}});
        ZipReader reader;
        ASSERT_TRUE(reader.OpenBytes(bytes)) << bad;
        // The target is two levels deep so that an escaping name would land inside the fixture's
        // folder: both "../x" and "a/../../x" would resolve to t/x, which is checked below.
        const std::string target = Path("t/target");
        ZipStatus s = reader.ExtractAll(target);
        EXPECT_EQ(s.code, ZipErrc::UnsafeName) << bad;
        EXPECT_FALSE(fs::exists(Path("t/x"))) << bad;
        EXPECT_FALSE(fs::exists(Path("x"))) << bad;
        EXPECT_FALSE(fs::exists("/etc/vx-zip-test-x"));
        EXPECT_FALSE(fs::exists(target + "/good.txt")) << bad; // every name is checked first
        EXPECT_EQ(reader.ExtractMember(bad, target).code, ZipErrc::UnsafeName) << bad;
        fs::remove_all(Path("t"));
    }
}

TEST_F(ZipTest, NulInAStoredNameIsRefused)
{
    auto bytes = BuildRaw({{"evil.txtQ.jpg", "data"}});
    // libzip takes names as C strings, so the NUL can't be passed in; the Q holds its place. The
    // length is given as 13, 8 + 1 + 4, because the literal has a NUL inside.
    Patch(bytes, "evil.txtQ.jpg", std::string("evil.txt\0.jpg", 13));
    ZipReader reader;
    ASSERT_TRUE(reader.OpenBytes(bytes));
    ASSERT_EQ(reader.Members().size(), 1u);
    const std::string shown = reader.Members()[0].name; // libzip shows the NUL as a space
    std::vector<uint8_t> data;
    EXPECT_EQ(reader.ReadMember(shown, 100, data).code, ZipErrc::UnsafeName);
    EXPECT_EQ(reader.ExtractAll(Path("t")).code, ZipErrc::UnsafeName);
    EXPECT_FALSE(fs::exists(Path("t/" + shown)));
}

TEST_F(ZipTest, PlainNamesOnlyRefusesFolders)
{
    // The trailing slash is what makes "dir/" a folder entry.
    auto bytes = BuildRaw({{"sub/a.txt", "a"}, {"dir/", ""}});
    ZipReader reader;
    ASSERT_TRUE(reader.OpenBytes(bytes));
    ZipExtractOptions plain;
    plain.plainNamesOnly = true;
    EXPECT_EQ(reader.ExtractMember("sub/a.txt", Path("flat"), plain).code, ZipErrc::UnsafeName);
    EXPECT_FALSE(fs::exists(Path("flat/sub")));
    // The same archive extracts under the default options, so the refusal above came from
    // plainNamesOnly and not from the names themselves.
    ASSERT_TRUE(reader.ExtractAll(Path("tree")));
    EXPECT_EQ(ReadBytes(Path("tree/sub/a.txt")), Bytes("a"));
    EXPECT_TRUE(fs::is_directory(Path("tree/dir")));
    EXPECT_TRUE(reader.Members()[1].isDirectory);
}

// 200 MB of zeros deflate to a few hundred kilobytes.
TEST_F(ZipTest, ZipBombIsRefusedAtTheCap)
{
    const uint64_t big = 200ull << 20;
    auto bytes = BuildRaw({{"zeros", "", false, big}});
    ASSERT_LT(bytes.size(), 1u << 20);
    ZipExtractOptions caps;
    caps.maxMemberBytes = 10 << 20;

    {
        ZipReader reader;
        ASSERT_TRUE(reader.OpenBytes(bytes));
        EXPECT_EQ(reader.Members()[0].size, big);
        std::vector<uint8_t> data;
        // The declared size of 200 MB is already over the 10 MB limit, and the output vector must
        // stay empty.
        EXPECT_EQ(reader.ReadMember("zeros", 10 << 20, data).code, ZipErrc::TooLarge);
        EXPECT_TRUE(data.empty());
        EXPECT_EQ(reader.ExtractAll(Path("t"), caps).code, ZipErrc::TooLarge);
        EXPECT_EQ(CountEntries(Path("t")), 0u);
    }

    // The same bomb declaring a small size: the inflated bytes are counted, not the claim.
    auto lying = bytes;
    // 200 << 20 is 209715200, or 0x0C800000, which gives these bytes with the lowest first.
    const uint8_t declared[4] = {0x00, 0x00, 0x80, 0x0C}; // 200 MB, little-endian
    const uint8_t small[4] = {0xE8, 0x03, 0x00, 0x00};     // 1000
    // The lengths are explicit because the first pattern starts with zero bytes and would
    // otherwise be an empty string. The compressed data is not touched.
    Patch(lying, std::string(reinterpret_cast<const char*>(declared), 4), std::string(reinterpret_cast<const char*>(small), 4));
    {
        ZipReader reader;
        ASSERT_TRUE(reader.OpenBytes(lying));
        EXPECT_EQ(reader.Members()[0].size, 1000u);
        std::vector<uint8_t> data;
        // Corrupt, not TooLarge: the claimed 1000 bytes fit the limit, but the data inflates to
        // more than it claims.
        EXPECT_EQ(reader.ReadMember("zeros", 10 << 20, data).code, ZipErrc::Corrupt);
        EXPECT_EQ(reader.ExtractAll(Path("t"), caps).code, ZipErrc::Corrupt);
        EXPECT_EQ(CountEntries(Path("t")), 0u);
    }
}

TEST_F(ZipTest, TotalCapStopsExtractionLeavingNoPartialMember)
{
    auto bytes = BuildRaw({{"one", "", false, 6 << 20}, {"two", "", false, 6 << 20}});
    ZipReader reader;
    ASSERT_TRUE(reader.OpenBytes(bytes));
    ZipExtractOptions caps;
    // Each 6 MB member is under the 8 MB member cap, so only the total can stop this: 6 fits in
    // 10, but 6 + 6 = 12 does not. The first member stays complete, and nothing of the second
    // remains.
    caps.maxMemberBytes = 8 << 20;
    caps.maxTotalBytes = 10 << 20;
    EXPECT_EQ(reader.ExtractAll(Path("t"), caps).code, ZipErrc::TooLarge);
    EXPECT_EQ(fs::file_size(Path("t/one")), 6u << 20);
    EXPECT_EQ(CountEntries(Path("t")), 1u);
}

TEST_F(ZipTest, LinksAreNeverCreatedOrFollowed)
{
    auto bytes = BuildRaw({{"link", "/etc/passwd", true}});
    ZipReader reader;
    ASSERT_TRUE(reader.OpenBytes(bytes));
    ASSERT_TRUE(reader.Members()[0].isSymlink);
    EXPECT_EQ(reader.ExtractAll(Path("t")).code, ZipErrc::SymbolicLink);
    struct stat st;
    // lstat looks at the entry itself, so it would notice even a link whose target doesn't exist.
    EXPECT_NE(lstat(Path("t/link").c_str(), &st), 0);

    // A link already in the target is not followed on the way to a member...
    fs::create_directories(Path("outside"));
    fs::create_directories(Path("t2"));
    // Following this link would put sub/x.txt into "outside", which is where the check below looks
    // for it.
    fs::create_symlink(Path("outside"), Path("t2/sub"));
    auto nested = BuildRaw({{"sub/x.txt", "x"}, {"a.txt", "new"}});
    ASSERT_TRUE(reader.OpenBytes(nested));
    EXPECT_EQ(reader.ExtractMember("sub/x.txt", Path("t2")).code, ZipErrc::SymbolicLink);
    EXPECT_FALSE(fs::exists(Path("outside/x.txt")));

    // ...and a link where a member goes is replaced by the file, its target untouched.
    WriteBytes(Path("outside/victim"), Bytes("keep"));
    fs::create_symlink(Path("outside/victim"), Path("t2/a.txt"));
    ASSERT_TRUE(reader.ExtractMember("a.txt", Path("t2")));
    EXPECT_FALSE(fs::is_symlink(Path("t2/a.txt")));
    EXPECT_EQ(ReadBytes(Path("t2/a.txt")), Bytes("new"));
    EXPECT_EQ(ReadBytes(Path("outside/victim")), Bytes("keep"));
}

TEST_F(ZipTest, ExistingFilesAreReplaced)
{
    auto bytes = BuildRaw({{"a.txt", "new"}});
    fs::create_directories(Path("t"));
    // The old content is longer than the new, so the equality check would also catch a leftover
    // tail from overwriting in place.
    WriteBytes(Path("t/a.txt"), Bytes("old content"));
    ZipReader reader;
    ASSERT_TRUE(reader.OpenBytes(bytes));
    ASSERT_TRUE(reader.ExtractAll(Path("t")));
    EXPECT_EQ(ReadBytes(Path("t/a.txt")), Bytes("new"));
}

TEST_F(ZipTest, BrokenArchivesAreRefused)
{
    ZipReader reader;
    EXPECT_EQ(reader.Open(Path("missing.zip")).code, ZipErrc::NotFound);
    WriteBytes(Path("text.zip"), Bytes("this is not an archive at all, just some text"));
    EXPECT_EQ(reader.Open(Path("text.zip")).code, ZipErrc::NotZip);
    EXPECT_FALSE(reader.IsOpen());

    // A damaged stored member fails its CRC and leaves no file behind.
    std::string payload(3000, 'p');
    // Stored without compression so that the payload appears byte for byte in the file and Patch
    // can find it.
    ZipWriter writer(vx::ZipWriteOptions{false, 6});
    ASSERT_TRUE(writer.AddBuffer("data.bin", Bytes(payload)));
    ASSERT_TRUE(writer.Write(Path("crc.zip")));
    auto bytes = ReadBytes(Path("crc.zip"));
    // Only the data changes; the headers and the recorded CRC stay as they were. So Open succeeds
    // and the damage shows when the member is read.
    Patch(bytes, std::string(10, 'p'), "qqqqqqqqqq");
    WriteBytes(Path("crc.zip"), bytes);
    ASSERT_TRUE(reader.Open(Path("crc.zip")));
    std::vector<uint8_t> data;
    EXPECT_EQ(reader.ReadMember("data.bin", 1 << 20, data).code, ZipErrc::Corrupt);
    EXPECT_EQ(reader.ExtractAll(Path("t")).code, ZipErrc::Corrupt);
    EXPECT_EQ(CountEntries(Path("t")), 0u);
}

// Our writer refuses a second copy of a name, so the fixtures rename a member in place.
TEST_F(ZipTest, MembersOfOneNameAreRefusedWhenOpened)
{
    // Each "from" has the length of its "to", as Patch requires. "cafX" is plain ASCII, so it is
    // written without the UTF-8 flag, and after patching its 0x82 is read as code page 437, where
    // it is the same letter as the UTF-8 bytes C3 A9.
    struct {
        const char* what;
        std::vector<Raw> members;
        std::string from, to; // the rename that makes the second name
        bool refused;
    } cases[] = {
        {"the same name", {{"label.xml", "first"}, {"labe2.xml", "second"}}, "labe2.xml", "label.xml", true},
        // An old archive's name is taken as code page 437: 0x82 reads as the UTF-8 name.
        {"the same name in another encoding", {{"cafX", "first"}, {"caf\xc3\xa9", "second"}}, "cafX", "caf\x82", true},
        {"names that differ in case", {{"label.xml", "first"}, {"labe2.xml", "second"}}, "labe2.xml", "Label.xml", false},
    };
    for (const auto& c : cases) {
        auto bytes = BuildRaw(c.members);
        Patch(bytes, c.from, c.to);
        ZipReader reader;
        ZipStatus s = reader.OpenBytes(bytes);
        if (!c.refused) {
            EXPECT_TRUE(s) << c.what << ": " << s.message;
            EXPECT_EQ(reader.Members().size(), 2u) << c.what;
            continue;
        }
        // The clash is found on opening, before any member is asked for, and the reader must end
        // up closed with no members. Opening from a file is held to the same result below.
        EXPECT_EQ(s.code, ZipErrc::Corrupt) << c.what;
        EXPECT_NE(s.message.find("two members"), std::string::npos) << c.what << ": " << s.message;
        EXPECT_FALSE(reader.IsOpen()) << c.what;
        EXPECT_TRUE(reader.Members().empty()) << c.what;
        WriteBytes(Path("dup.zip"), bytes);
        EXPECT_EQ(reader.Open(Path("dup.zip")).code, ZipErrc::Corrupt) << c.what;
        EXPECT_FALSE(reader.IsOpen()) << c.what;
    }
}

TEST_F(ZipTest, ExtractMembersChecksEveryNameFirstAndCapsTheirTotal)
{
    auto bytes = BuildRaw({{"one", "", false, 6 << 20}, {"skip", "", false, 6 << 20}, {"two", "", false, 6 << 20},
                           {"../evil", "x"}});
    ZipReader reader;
    ASSERT_TRUE(reader.OpenBytes(bytes));
    // "one" is valid and listed first, but must not be written when a later name in the request is
    // unsafe or missing.
    EXPECT_EQ(reader.ExtractMembers({"one", "../evil"}, Path("t")).code, ZipErrc::UnsafeName);
    EXPECT_EQ(reader.ExtractMembers({"one", "missing"}, Path("t")).code, ZipErrc::NotFound);
    EXPECT_FALSE(fs::exists(Path("t/one")));

    ZipExtractOptions caps;
    caps.maxMemberBytes = 8 << 20;
    // The two requested members make 12 MB and fit in 14; all three large ones would make 18. So
    // only requested members count, and the unrequested "../evil" doesn't block the call.
    caps.maxTotalBytes = 14 << 20;
    ASSERT_TRUE(reader.ExtractMembers({"one", "two"}, Path("t"), caps));
    EXPECT_EQ(fs::file_size(Path("t/one")), 6u << 20);
    EXPECT_EQ(fs::file_size(Path("t/two")), 6u << 20);
    EXPECT_FALSE(fs::exists(Path("t/skip")));
    fs::remove_all(Path("t"));
    // Now 12 MB is over the 10 MB total: "one" is kept and "two" leaves nothing, hence the single
    // entry.
    caps.maxTotalBytes = 10 << 20;
    EXPECT_EQ(reader.ExtractMembers({"one", "two"}, Path("t"), caps).code, ZipErrc::TooLarge);
    EXPECT_EQ(CountEntries(Path("t")), 1u);
}

// A save killed inside the archive's writing leaves two hidden files: ours and the library's own
// made from it. The next save of the archive removes both and writes it whole.
TEST_F(ZipTest, AKilledWritesTemporariesGoWithTheNextWrite)
{
    ZipWriter first;
    ASSERT_TRUE(first.AddBuffer("old", Bytes("old")));
    ASSERT_TRUE(first.Write(Path("a.lbx")));
    // Leftovers are known by name: a dot, the archive's name and a six-character suffix, with a
    // second suffix for the library's file. The ".b.lbx" one belongs to another archive and has to
    // survive.
    WriteBytes(Path(".a.lbx.Ab12Cd"), Bytes("empty placeholder"));
    WriteBytes(Path(".a.lbx.Ab12Cd.Xy34Zw"), Bytes("half an archive"));
    WriteBytes(Path(".b.lbx.Ab12Cd"), Bytes("another file's"));

    ZipWriter second;
    ASSERT_TRUE(second.AddBuffer("new", Bytes("new")));
    ASSERT_TRUE(second.Write(Path("a.lbx")));
    EXPECT_FALSE(fs::exists(Path(".a.lbx.Ab12Cd")));
    EXPECT_FALSE(fs::exists(Path(".a.lbx.Ab12Cd.Xy34Zw")));
    EXPECT_TRUE(fs::exists(Path(".b.lbx.Ab12Cd")));
    // The two are a.lbx and the other archive's temporary.
    EXPECT_EQ(CountEntries(dir_), 2u);
    ZipReader r;
    ASSERT_TRUE(r.Open(Path("a.lbx")));
    std::vector<uint8_t> got;
    ASSERT_TRUE(r.ReadMember("new", 100, got));
    EXPECT_EQ(got, Bytes("new"));
    EXPECT_EQ(r.Members().size(), 1u);
}

// An archive saved through a symbolic link: the link stays, the file it points to is replaced.
TEST_F(ZipTest, WriteThroughASymbolicLinkReplacesItsTarget)
{
    fs::create_directory(Path("real"));
    ZipWriter first;
    ASSERT_TRUE(first.AddBuffer("old", Bytes("old")));
    ASSERT_TRUE(first.Write(Path("real/a.lbx")));
    // The target is relative, so it resolves against the folder holding the link and not against
    // the working directory.
    fs::create_symlink("real/a.lbx", Path("link.lbx"));
    ZipWriter second;
    ASSERT_TRUE(second.AddBuffer("new", Bytes("new")));
    ASSERT_TRUE(second.Write(Path("link.lbx")));
    EXPECT_TRUE(fs::is_symlink(Path("link.lbx")));
    ZipReader r;
    // Reading by the real path shows that the new content reached the target itself, not a file
    // put in place of the link.
    ASSERT_TRUE(r.Open(Path("real/a.lbx")));
    std::vector<uint8_t> got;
    ASSERT_TRUE(r.ReadMember("new", 100, got));
    EXPECT_EQ(got, Bytes("new"));
    EXPECT_EQ(r.Members().size(), 1u);
}
