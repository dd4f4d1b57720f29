// The support archive: members relative to the output folder, written whole or not at all.
#include "vx/collector/archive.h"
#include "vx/collector/helpers.h"
#include "vx/storage/zip.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace vx::collector;

// Checks that CreateArchive names members by their path inside the output folder, and that a
// failed write leaves an earlier archive as it was. The fixture builds a small output folder with
// three files and one empty directory inside a temporary directory. The tests pack it to a path
// beside it, then read the archive back or look at what is left on disk.
class CollectorArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        out = dir / "QVXC_20240305-abc";
        std::filesystem::create_directories(out + "/System");
        std::filesystem::create_directories(out + "/PrintVolume/VX-T12");
        std::filesystem::create_directories(out + "/Driver"); // empty: no member
        vx::test::WriteAll(out + "/nodeID.txt", "WIN0000001234\r\n");
        vx::test::WriteAll(out + "/System/SystemInfo.csv", "\"a\"\r\n");
        vx::test::WriteAll(out + "/PrintVolume/VX-T12/Quillon VX-T12 Sample.ini", "hello");
    }
    // Sorted, so the tests do not depend on the order in which members were written.
    std::vector<std::string> Names(const std::string& zip)
    {
        vx::ZipReader reader;
        EXPECT_TRUE(reader.Open(zip).Ok());
        std::vector<std::string> names;
        for (const auto& m : reader.Members())
            names.push_back(m.name);
        std::sort(names.begin(), names.end());
        return names;
    }
    vx::test::TempDir dir;
    std::string out;
};

TEST_F(CollectorArchive, HoldsEveryFileByItsPathInsideTheOutputFolder)
{
    const std::string zip = dir / "o.vxc";
    vx::test::WriteAll(dir / "stray.txt", "not ours");
    auto files = ListFilesRecursive(out);
    files.push_back(dir / "stray.txt"); // outside the folder: left out
    // The folder is passed with a trailing slash here and without one below; member names must
    // come out the same.
    ASSERT_TRUE(CreateArchive(zip, out + "/", files));
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"PrintVolume/VX-T12/Quillon VX-T12 Sample.ini",
                                                    "System/SystemInfo.csv", "nodeID.txt"}));
    vx::ZipReader reader;
    ASSERT_TRUE(reader.Open(zip).Ok());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(reader.ReadMember("PrintVolume/VX-T12/Quillon VX-T12 Sample.ini", 100, bytes).Ok());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
    // A second archive at the same path replaces the first.
    ASSERT_TRUE(CreateArchive(zip, out, {out + "/nodeID.txt"}));
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"nodeID.txt"}));
}

TEST_F(CollectorArchive, AFailedWriteKeepsTheOldArchiveAndLeavesNoTemporaryFile)
{
    const std::string zip = dir / "o.vxc";
    ASSERT_TRUE(CreateArchive(zip, out, ListFilesRecursive(out)));
    const std::string old = vx::test::ReadAll(zip);
    // Two files that do not compress, larger together than the file size the writer may reach.
    std::mt19937 random(7);
    // Each file has 40000 random bytes, below the 60000 limit alone but 80000 together, so the
    // limit is hit partway through the archive. The fixed seed repeats the same bytes on each run.
    for (const char* name : {"/a.bin", "/b.bin"}) {
        std::string noise(40000, '\0');
        for (auto& c : noise)
            c = char(random());
        vx::test::WriteAll(out + name, noise);
    }
    // The size limit applies to a whole process and a lowered hard limit cannot normally be raised
    // again, so it is set in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills the process. Ignored, it lets the write fail with an error
        // that CreateArchive can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{60000, 60000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips destructors and exit handlers, so the child does not run the test's cleanup
        // on files the parent still needs.
        _exit(CreateArchive(zip, out, ListFilesRecursive(out)) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the write did not fail";
    EXPECT_EQ(vx::test::ReadAll(zip), old);
    std::vector<std::string> left;
    // The listing does not descend, so the noise files inside the output folder do not show up; a
    // leftover temporary file beside the archive would.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"QVXC_20240305-abc", "o.vxc"}));
}

// Covers three targets that cannot be written: a missing parent folder, an existing directory,
// which must survive, and an empty path.
TEST_F(CollectorArchive, NoArchiveWhereTheFolderCannotTakeOne)
{
    EXPECT_FALSE(CreateArchive(dir / "missing/o.vxc", out, ListFilesRecursive(out)));
    EXPECT_FALSE(CreateArchive(out, out, ListFilesRecursive(out))); // a folder stands there
    EXPECT_TRUE(std::filesystem::is_directory(out));
    EXPECT_FALSE(CreateArchive("", out, ListFilesRecursive(out)));
}

} // namespace
