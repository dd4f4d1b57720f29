// Work files: the zip archive of a run's files and the run's temporary folder.
#include "vx/archive/workfiles.h"
#include "vx/base/codepage.h"
#include "vx/storage/zip.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

// Each test works in its own temporary directory. File() creates input there and returns its full
// path, and W() turns such UTF-8 paths into the CString that the functions under test take.
class ArchiveWork : public ::testing::Test {
protected:
    std::string File(const std::string& rel, const std::string& bytes)
    {
        // The parent folders are made first because an ofstream does not create them. The stream
        // is a temporary, so it is flushed and closed before the path is returned.
        const std::filesystem::path p = std::filesystem::path(dir.path()) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    static CString W(const std::string& s) { return CString(vx::FromUtf8(s)); }
    static std::string Read(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, so a caller comparing contents
        // must first check that it got any.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    vx::test::TempDir dir;
};

} // namespace

TEST_F(ArchiveWork, ZipFilesWritesAnArchiveThatReadsBack)
{
    const std::string base = dir.path() + "/work";
    const std::string a = File("work/a.tq3", "first body");
    const std::string b = File("work/sub/b.csv", "x;y\n1;2\n");
    // Seen from the base folder this file is "../elsewhere/c.bmp". A relative path starting with
    // ".." is not used as a stored name, so only "c.bmp" remains.
    const std::string c = File("elsewhere/c.bmp", "BMpicture");
    const std::string zip = dir.path() + "/out/pack.tqz";
    std::filesystem::create_directories(dir.path() + "/out");
    ASSERT_TRUE(ZipFiles(W(zip), W(base), {W(a), W(b), W(c)}));
    vx::ZipReader reader;
    ASSERT_TRUE(reader.Open(zip));
    std::vector<std::string> names;
    for (const auto& m : reader.Members())
        names.push_back(m.name);
    // Below the base folder the names keep their folders; a file elsewhere keeps its name.
    EXPECT_EQ(names, (std::vector<std::string>{"a.tq3", "sub/b.csv", "c.bmp"}));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(reader.ReadMember("sub/b.csv", 1 << 20, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "x;y\n1;2\n");
}

TEST_F(ArchiveWork, AFailedRunLeavesTheExistingArchiveAsItWas)
{
    const std::string zip = dir.path() + "/pack.tqz";
    const std::string a = File("a.tq3", "body");
    ASSERT_TRUE(ZipFiles(W(zip), W(dir.path()), {W(a)}));
    const std::string before = Read(zip);
    ASSERT_FALSE(before.empty());
    struct Case {
        const char* why;
        std::vector<CString> files;
    };
    const Case cases[] = {
        {"a missing file", {W(a), W(dir.path() + "/missing.csv")}},
        {"no files", {}},
        {"two files of one name", {W(a), W(File("other/a.tq3", "other"))}},
    };
    for (const Case& c : cases) {
        // The base "none" holds none of the files, so each is stored under its bare name. That
        // makes a.tq3 and other/a.tq3 collide; with the directory itself as base they would be two
        // different names.
        EXPECT_FALSE(ZipFiles(W(zip), W(dir.path() + "/none"), c.files)) << c.why;
        EXPECT_EQ(Read(zip), before) << c.why;
    }
    // Nothing of the failed runs is left beside the archive.
    int entries = 0;
    // The two files are a.tq3 and pack.tqz. The iterator does not descend, so other/a.tq3 is not
    // counted, while a half-written archive beside the target would make it three.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 2);
}

TEST_F(ArchiveWork, TempWorkFoldersAreNewAndPrivate)
{
    const CString one = MakeTempWorkFolder();
    const CString two = MakeTempWorkFolder();
    ASSERT_FALSE(one.IsEmpty());
    ASSERT_FALSE(two.IsEmpty());
    // The prefix holds the time in days with six decimals, steps of about 0.09 seconds, so two
    // quick calls can share it. The difference then has to come from CreateTempFolder.
    EXPECT_NE(one, two);
    const std::string path = vx::ToUtf8(one.View());
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("VL", 0), 0u);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::filesystem::remove_all(path);
    std::filesystem::remove_all(vx::ToUtf8(two.View()));
}
