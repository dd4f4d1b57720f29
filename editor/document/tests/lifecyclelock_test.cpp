/*
 * Exercises CVxLabelLock, which marks a label as in use through a lock file whose first line is
 * the holder's process id. The fixture writes a small label into a temporary directory and asks
 * the class for the lock file's path, so the tests can look at that file directly, beside what the
 * lock object reports. The cases run from taking and releasing, through a second lock in the same
 * process and a file left by a dead process, to a holder in a forked child.
 */
#include "docenv.h"
#include "vx/base/fsutil.h"
#include "vx/document/lifecyclelock.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class A10LabelLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::Prepare();
        label = vx::WidePath(dir.path() + "/a.lbx");
        vx::test::WriteAll(dir.path() + "/a.lbx", "PK");
    }
    std::string LockFile() const { return CVxLabelLock::LockFileFor(label.c_str()); }
    vx::test::TempDir dir;
    std::u16string label;
};

TEST_F(A10LabelLock, PrivateFileInTheUserFolderRemovedOnRelease)
{
    const std::string file = LockFile();
    ASSERT_FALSE(file.empty());
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with check; the process id line is tested the same way below.
    EXPECT_EQ(file.rfind(vx::UserTempFolder() + "/", 0), 0u) << file;
    {
        CVxLabelLock lock;
        ASSERT_EQ(lock.Acquire(label.c_str()), CVxLabelLock::Taken);
        EXPECT_TRUE(lock.IsHeld());
        EXPECT_EQ(std::u16string(lock.GetLabelPath().GetString()), label);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(vx::test::ReadAll(file).rfind(std::to_string(::getpid()) + "\n", 0), 0u);
        lock.Release();
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_NE(::access(file.c_str(), F_OK), 0);
        // Taken, not TakenOverStale, shows that Release left no file behind and that the object
        // can be used again. The lock is held at the closing brace so that the destructor has
        // something to remove.
        ASSERT_EQ(lock.Acquire(label.c_str()), CVxLabelLock::Taken);
    }
    // Destruction releases too.
    EXPECT_NE(::access(file.c_str(), F_OK), 0);
}

TEST_F(A10LabelLock, RunningHolderIsNeverReplacedWhateverThePathSpelling)
{
    CVxLabelLock first;
    ASSERT_EQ(first.Acquire(label.c_str()), CVxLabelLock::Taken);
    const std::string before = vx::test::ReadAll(LockFile());
    // The test creates no "sub" directory, so this spelling leads to the same lock only if "./"
    // and "sub/.." are folded in the text of the path.
    const std::u16string other = vx::WidePath(dir.path() + "/./sub/../a.lbx");
    CVxLabelLock second;
    EXPECT_EQ(second.Acquire(other.c_str()), CVxLabelLock::HeldByOther);
    EXPECT_FALSE(second.IsHeld());
    EXPECT_TRUE(second.GetLabelPath().IsEmpty());
    EXPECT_EQ(vx::test::ReadAll(LockFile()), before);
    // The second argument names a lock whose own hold does not count. Passing second still finds
    // first, passing nothing counts a holder in this same process, and passing first leaves
    // nobody.
    EXPECT_TRUE(CVxLabelLock::IsLockedByOther(other.c_str(), &second));
    EXPECT_TRUE(CVxLabelLock::IsLockedByOther(label.c_str()));
    EXPECT_FALSE(CVxLabelLock::IsLockedByOther(label.c_str(), &first));

    first.Release();
    EXPECT_FALSE(CVxLabelLock::IsLockedByOther(label.c_str()));
    EXPECT_EQ(second.Acquire(other.c_str()), CVxLabelLock::Taken);
}

TEST_F(A10LabelLock, LockLeftByAnEditorThatDiedIsTakenOver)
{
    const std::string file = LockFile();
    // The first line names a process that is expected not to be running. The wider mode set next
    // lets the test see that a takeover ends with 0600 again.
    vx::test::WriteAll(file, "999999\n/elsewhere/a.lbx\n");
    ::chmod(file.c_str(), 0644);
    EXPECT_FALSE(CVxLabelLock::IsLockedByOther(label.c_str()));
    CVxLabelLock lock;
    ASSERT_EQ(lock.Acquire(label.c_str()), CVxLabelLock::TakenOverStale);
    const std::string now = vx::test::ReadAll(file);
    EXPECT_EQ(now.rfind(std::to_string(::getpid()) + "\n", 0), 0u) << now;
    EXPECT_EQ(now.find("999999"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(A10LabelLock, ForeignHolderInAnotherProcessBlocksUntilItEnds)
{
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // Both pipes exist before the fork so that parent and child share them: ready carries the
    // child's result back, and release keeps the child alive until the parent has seen its lock.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CVxLabelLock held;
        const char ok = held.Acquire(label.c_str()) == CVxLabelLock::Taken ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        // Ends without releasing: the lock file stays, as after a crash.
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    CVxLabelLock mine;
    EXPECT_EQ(mine.Acquire(label.c_str()), CVxLabelLock::HeldByOther);
    EXPECT_TRUE(CVxLabelLock::IsLockedByOther(label.c_str(), &mine));
    (void)!::write(release[1], "x", 1);
    // An ended child keeps its process id until it is waited for, so the checks below come after
    // waitpid; before it the holder could still look alive.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(CVxLabelLock::IsLockedByOther(label.c_str()));
    EXPECT_EQ(mine.Acquire(label.c_str()), CVxLabelLock::TakenOverStale);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

} // namespace
