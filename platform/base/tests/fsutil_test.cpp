#include "vx/base/fsutil.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using vx::test::ReadAll;
using vx::test::WriteAll;

class FsUtil : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vxfs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    int EntryCount()
    {
        int n = 0;
        std::string cmd = "ls -A '" + dir + "' | wc -l";
        FILE* p = popen(cmd.c_str(), "r");
        if (fscanf(p, "%d", &n) != 1)
            n = -1;
        pclose(p);
        return n;
    }
    std::string dir;
};

} // namespace

TEST_F(FsUtil, AtomicSaveReplacesAndKeepsMode)
{
    const std::string target = dir + "/label.lbx";
    {
        std::ofstream(target) << "old contents, longer than the new";
    }
    chmod(target.c_str(), 0640);
    ASSERT_TRUE(vx::WriteFileAtomically(target, "new"));
    EXPECT_EQ(ReadAll(target), "new");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(EntryCount(), 1); // no temporary file left behind
}

TEST_F(FsUtil, UncommittedSaveLeavesTargetAlone)
{
    const std::string target = dir + "/keep.ini";
    std::ofstream(target) << "precious";
    {
        vx::AtomicFile f;
        ASSERT_TRUE(f.Open(target));
        ASSERT_TRUE(f.Write("half-written"));
    } // dropped without Commit, as when the writer fails midway
    EXPECT_EQ(ReadAll(target), "precious");
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(FsUtil, SaveIntoMissingFolderFails)
{
    EXPECT_FALSE(vx::WriteFileAtomically(dir + "/no/such/folder/x", "data"));
    EXPECT_FALSE(vx::WriteFileAtomically("", "data"));
}

TEST_F(FsUtil, UserTempFolderIsPrivate)
{
    const char* saved = std::getenv("TMPDIR");
    std::string savedValue = saved ? saved : "";
    setenv("TMPDIR", dir.c_str(), 1);
    const std::string folder = vx::UserTempFolder();
    EXPECT_EQ(folder, dir + "/vellix-" + std::to_string(getuid()));
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A planted symbolic link in place of the folder is refused.
    std::system(("rm -rf '" + folder + "'").c_str());
    ASSERT_EQ(symlink("/", folder.c_str()), 0);
    EXPECT_EQ(vx::UserTempFolder(), "");
    if (saved)
        setenv("TMPDIR", savedValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// A killed writer leaves its hidden temporary file beside the target: the next write to that
// target removes it, however young, but never one that a live writer still holds, nor a file of
// another pattern.
TEST_F(FsUtil, StaleTemporariesOfAKilledWriterAreRemovedByTheNextWrite)
{
    const std::string target = dir + "/out.pdf";
    auto make = [&](const std::string& name, bool old) {
        WriteAll(dir + "/" + name, "partial");
        if (old) {
            const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/" + name).c_str(), times, 0), 0);
        }
    };
    make(".out.pdf.Ab12Cd", true);   // stale
    make(".out.pdf.Zz9999", false);  // stale, a moment old
    make(".out.pdf.TooLong1", true); // not of the pattern
    make(".other.pdf.Ab12Cd", true); // another target's
    vx::AtomicFile live;
    ASSERT_TRUE(live.Open(target));
    ASSERT_TRUE(live.Write("live"));
    // The live writer's file is as old as a stale one, but locked.
    std::string liveTemp;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.rfind(".out.pdf.", 0) == 0 && n != ".out.pdf.Ab12Cd" && n != ".out.pdf.Zz9999" && n != ".out.pdf.TooLong1")
            liveTemp = n;
    }
    ASSERT_FALSE(liveTemp.empty());
    const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/" + liveTemp).c_str(), times, 0), 0);

    ASSERT_TRUE(vx::WriteFileAtomically(target, "whole"));
    struct stat st;
    EXPECT_NE(::stat((dir + "/.out.pdf.Ab12Cd").c_str(), &st), 0) << "the stale one stays";
    EXPECT_NE(::stat((dir + "/.out.pdf.Zz9999").c_str(), &st), 0) << "a young stale one stays";
    EXPECT_EQ(::stat((dir + "/.out.pdf.TooLong1").c_str(), &st), 0);
    EXPECT_EQ(::stat((dir + "/.other.pdf.Ab12Cd").c_str(), &st), 0);
    EXPECT_EQ(::stat((dir + "/" + liveTemp).c_str(), &st), 0) << "a live writer's file was taken";
    EXPECT_EQ(ReadAll(target), "whole");
    ASSERT_TRUE(live.Commit());
    EXPECT_EQ(ReadAll(target), "live");
}

// A save killed at the rename point (its bytes written, the rename not done) leaves its
// temporary and the old file whole; the next save of that file removes the temporary at once.
TEST_F(FsUtil, ASaveKilledAtTheRenameLeavesNothingAfterTheNextSave)
{
    const std::string target = dir + "/label.lbx";
    WriteAll(target, "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        vx::AtomicFile file;
        if (file.Open(target) && file.Write("half of the new"))
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(EntryCount(), 2) << "the killed save's temporary";

    ASSERT_TRUE(vx::WriteFileAtomically(target, "new"));
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_EQ(ReadAll(target), "new");
}

// A save through a symbolic link writes the file at the end of the link chain, atomically, and
// leaves every link as it was.
TEST_F(FsUtil, ASaveThroughASymbolicLinkReplacesTheFileItPointsTo)
{
    ASSERT_EQ(::mkdir((dir + "/real").c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name, what it says
        std::string file;                                       // where the bytes go
    };
    const std::vector<Case> cases = {
        {"absolute", {{"abs.lbx", dir + "/real/a.lbx"}}, dir + "/real/a.lbx"},
        {"relative", {{"rel.lbx", "real/b.lbx"}}, dir + "/real/b.lbx"},
        {"chain", {{"one.lbx", "two.lbx"}, {"two.lbx", "real/c.lbx"}}, dir + "/real/c.lbx"},
        {"dangling", {{"new.lbx", "real/d.lbx"}}, dir + "/real/d.lbx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) != "dangling")
            WriteAll(c.file, "old");
        for (const auto& [name, to] : c.links)
            ASSERT_EQ(::symlink(to.c_str(), (dir + "/" + name).c_str()), 0);
        const std::string saved = dir + "/" + c.links.front().first;
        EXPECT_EQ(vx::SaveTargetPath(saved), c.file);
        ASSERT_TRUE(vx::WriteFileAtomically(saved, "new"));
        for (const auto& [name, to] : c.links) {
            struct stat st;
            ASSERT_EQ(::lstat((dir + "/" + name).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
        }
        EXPECT_EQ(ReadAll(c.file), "new");
    }
    // A loop has no end: the path itself is given, and the save fails rather than break a link.
    ASSERT_EQ(::symlink("loop2", (dir + "/loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", (dir + "/loop2").c_str()), 0);
    EXPECT_EQ(vx::SaveTargetPath(dir + "/loop1"), dir + "/loop1");
}
