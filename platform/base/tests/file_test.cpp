/*
 * Checks the Win32 and MFC style file calls against real files on Linux: share modes, CFile,
 * CStdioFile, file search, folder operations, temporary files and the program path. FileFixture
 * gives each test a private folder. Tests prepare and inspect files with plain POSIX or standard
 * calls on native paths, and hand the UTF-16 form of the same paths to the calls under test.
 * Errors are usually checked twice, through the return value or CFileException and through
 * GetLastError. The current folder, the ANSI page and TMPDIR belong to the whole process, so tests
 * that change them restore them through a guard or TearDown.
 */
#include "vx/base/file.h"

#include "vx/base/codepage.h"
#include "vx/base/error.h"
#include "vx/base/fsutil.h"
#include "vx/base/pathnames.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vx::test::ReadAll;
using vx::test::WriteAll;

// Joins the two sides of a test: setup works with native byte paths, the calls under test mostly
// take UTF-16.
std::u16string W(const std::string& native) { return vx::WidePath(native); }

// Asks lstat directly rather than the code under test. A link counts as existing even when its
// target does not.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Sets access and write time alike. The call reports failure through an ASSERT, which is possible
// because the function returns nothing.
void SetWriteTime(const std::string& path, time_t sec, long nsec)
{
    const struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::int64_t Ticks(const FILETIME& ft) { return vx::FileTimeTicks(ft); }

// A private folder per test, removed afterwards.
class FileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vxfile-XXXXXX";
        // Fills in the X characters in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        char real[PATH_MAX];
        // The full path is resolved because later tests compare it with paths that CFile and
        // CFileFind report. If /tmp were a link, the unresolved form would not match.
        ASSERT_NE(realpath(pattern, real), nullptr);
        dir = real;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code form does not throw, so a failed removal cannot break off the teardown.
        std::filesystem::remove_all(dir, ec);
    }
    std::string P(const std::string& name) const { return dir + "/" + name; }
    std::u16string WP(const std::string& name) const { return W(P(name)); }
    // Lists the names directly inside the folder, hidden ones too, so a leftover temporary file
    // would show up.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }
    std::string dir;
};

// Changes the current folder for one test and restores it.
struct CwdGuard {
    // Create it before the first chdir. It is destroyed when the test body ends, so the process
    // has left the private folder by the time TearDown removes it.
    std::string saved = std::filesystem::current_path().string();
    ~CwdGuard() { EXPECT_EQ(chdir(saved.c_str()), 0); }
};

// The ANSI page decides how CStdioFile converts text, and it stays set after a test unless it is
// put back.
struct AnsiPageGuard {
    UINT saved = vx::GetAnsiCodePage();
    ~AnsiPageGuard() { vx::SetAnsiCodePage(saved); }
};

// 0 opened, 1 sharing violation, 2 another failure.
int TryOpen(const std::u16string& path, UINT flags)
{
    // The file is local, so a successful try closes it on return and leaves no share claim behind
    // for the next check.
    CFile f;
    CFileException e;
    if (f.Open(path.c_str(), flags, &e))
        return 0;
    // Counts as a sharing violation only if the MFC cause and the system error agree; a mismatch
    // gives 2.
    return e.m_cause == CFileException::sharingViolation && e.m_lOsError == LONG(ERROR_SHARING_VIOLATION) ? 1 : 2;
}

// Runs fn in a child process; its result is the exit code.
int InChild(const std::function<int()>& fn)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // Stays 99 when fn throws, so an exception in the child is not mistaken for one of the
        // results of TryOpen.
        int r = 99;
        try {
            r = fn();
        } catch (...) {
        }
        // Ends the child at once, without running the exit handlers or flushing the output buffers
        // it inherited from the test program.
        _exit(r);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that was killed by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Share modes

using FileShare = FileFixture;

// Two handles can be open together only if each one allows the access the other has. A writer that
// shares everything still refuses a reader with shareDenyWrite, because the reader does not
// tolerate the writer. The order of opening does not change the rule, and it applies within one
// process as well.
TEST_F(FileShare, SecondHandleAgainstFirst)
{
    // The flags of both opens and whether the second one succeeds. No share flag at all, as in the
    // compatibility row, counts as exclusive.
    struct Case {
        const char* what;
        UINT first;
        UINT second;
        bool opens;
    } cases[] = {
        {"deny-write holder blocks a writer", CFile::modeRead | CFile::shareDenyWrite, CFile::modeWrite | CFile::shareDenyNone, false},
        {"deny-write holder blocks read-write", CFile::modeRead | CFile::shareDenyWrite, CFile::modeReadWrite | CFile::shareDenyNone, false},
        {"deny-write holder allows a deny-write reader", CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, true},
        {"deny-write holder allows a reader", CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyNone, true},
        {"a writer refuses a reader that denies writing", CFile::modeWrite | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyWrite, false},
        {"a sharing writer allows a sharing reader", CFile::modeWrite | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyNone, true},
        {"exclusive blocks a reader", CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
        {"exclusive blocks a writer", CFile::modeReadWrite | CFile::shareExclusive, CFile::modeWrite | CFile::shareDenyNone, false},
        {"compatibility mode is exclusive", CFile::modeRead, CFile::modeRead | CFile::shareDenyNone, false},
        {"no exclusive open beside a reader", CFile::modeRead | CFile::shareDenyNone, CFile::modeRead | CFile::shareExclusive, false},
        {"deny-read holder blocks a reader", CFile::modeWrite | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone, false},
        {"deny-read holder allows a deny-read writer", CFile::modeWrite | CFile::shareDenyRead, CFile::modeWrite | CFile::shareDenyRead, true},
        {"two handles sharing everything", CFile::modeReadWrite | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
    };
    const std::u16string path = WP("label.lbx");
    WriteAll(P("label.lbx"), "data");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFile first;
        // Both files are local to the round, so they are closed before the next row starts with a
        // free file.
        ASSERT_TRUE(first.Open(path.c_str(), c.first));
        CFile second;
        CFileException e;
        EXPECT_EQ(second.Open(path.c_str(), c.second, &e) != FALSE, c.opens);
        // A refusal must be reported in the same way everywhere: cause, system error, last error
        // and file name, with the object left closed.
        if (!c.opens) {
            EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
            EXPECT_EQ(e.m_lOsError, LONG(ERROR_SHARING_VIOLATION));
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
            EXPECT_EQ(e.m_strFileName, path);
            EXPECT_FALSE(second.IsOpen());
        }
    }
}

TEST_F(FileShare, ClosingReleasesAndRefusedCreateKeepsContents)
{
    const std::u16string path = WP("keep.lbx");
    WriteAll(P("keep.lbx"), "precious");
    // This handle denies writing, so the create below has to be refused before it touches the
    // contents. Truncating first and checking the share mode afterwards would lose them.
    CFile holder(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    // A refused handle must not have truncated the file on its way in.
    EXPECT_EQ(TryOpen(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone), 1);
    EXPECT_EQ(ReadAll(P("keep.lbx")), "precious");
    EXPECT_THROW(CFile(path.c_str(), CFile::modeWrite | CFile::shareDenyNone), CFileException);
    holder.Close();
    // Exclusive access succeeds only when no claim is left, so this shows that Close released the
    // first one.
    EXPECT_EQ(TryOpen(path, CFile::modeReadWrite | CFile::shareExclusive), 0);

    CFile exclusive(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive);
    // Abort must give up the claim just as Close does.
    exclusive.Abort();
    EXPECT_EQ(TryOpen(path, CFile::modeRead | CFile::shareDenyNone), 0);
}

// The share rules must also hold between processes, which a table kept in the memory of one
// process could not provide. First the parent holds the file and children try to open it, then the
// roles are swapped.
TEST_F(FileShare, BetweenProcesses)
{
    const std::u16string path = WP("shared.lbx");
    WriteAll(P("shared.lbx"), "label");
    {
        CFile editor(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
        EXPECT_EQ(InChild([&] { return TryOpen(path, CFile::modeWrite | CFile::shareDenyNone); }), 1);
        EXPECT_EQ(InChild([&] { return TryOpen(path, CFile::modeRead | CFile::shareDenyWrite); }), 0);
    }
    {
        CFile exclusive(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive);
        EXPECT_EQ(InChild([&] { return TryOpen(path, CFile::modeRead | CFile::shareDenyNone); }), 1);
    }
    // Both holders above have gone out of scope, so a writer gets in.
    EXPECT_EQ(InChild([&] { return TryOpen(path, CFile::modeWrite | CFile::shareDenyNone); }), 0);

    // The other way round: a child holds the file until told to end.
    int toParent[2], toChild[2];
    // One pipe for each direction. The child reports whether it opened the file and then waits for
    // one byte, so the order of steps does not depend on timing.
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        CFile f;
        const char ok = f.Open(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive) ? 1 : 0;
        char c;
        if (write(toParent[1], &ok, 1) != 1 || read(toChild[0], &c, 1) != 1)
            _exit(2);
        // The child leaves without closing the file or running its destructor, so the claim has to
        // vanish together with the process.
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child has tried to open the file. Without this wait the check below could
    // run before the claim exists.
    ASSERT_EQ(read(toParent[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(TryOpen(path, CFile::modeRead | CFile::shareDenyNone), 1);
    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    int status = 0;
    // Waits for the child to be gone; the next open could otherwise still meet its claim.
    waitpid(pid, &status, 0);
    EXPECT_EQ(TryOpen(path, CFile::modeRead | CFile::shareDenyNone), 0); // ended with its process
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        close(fd);
}

// ---------------------------------------------------------------------------------------------
// CFile

using FileCFile = FileFixture;

// Follows one file of 11 bytes through the position rules: writing and reading move the position,
// Seek returns the new one counted from the start, and a read at the end returns 0 instead of
// throwing.
TEST_F(FileCFile, ReadWriteSeekLength)
{
    const std::u16string path = WP("data.bin");
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    f.Write("hello world", 11);
    EXPECT_EQ(f.GetLength(), 11u);
    EXPECT_EQ(f.GetPosition(), 11u);
    f.SeekToBegin();
    char buf[100] = {};
    EXPECT_EQ(f.Read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "hello");
    // Five back from the end at 11 is 6, the start of "world".
    EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
    EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
    try {
        f.Seek(-1, CFile::begin);
        ADD_FAILURE() << "a seek before the start must throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
    }
    // The refused seek left the position where it was.
    EXPECT_EQ(f.GetPosition(), 11u);
    f.SetLength(4);
    EXPECT_EQ(f.GetLength(), 4u);
    EXPECT_EQ(f.GetPosition(), 4u); // moves to the new end
    // Growing the file fills the new bytes with zeros, which the comparison at the end shows.
    f.SetLength(6);
    EXPECT_EQ(f.SeekToEnd(), 6u);
    f.Flush();
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    // The length is given because the expected text holds two NUL bytes and would otherwise end at
    // "hell".
    EXPECT_EQ(ReadAll(P("data.bin")), std::string("hell\0\0", 6));
}

// With modeNoTruncate the three bytes replace only the start of the old text. Plain modeCreate
// empties the file even when it is opened just for reading.
TEST_F(FileCFile, CreateTruncatesUnlessNoTruncate)
{
    const std::u16string path = WP("t.txt");
    WriteAll(P("t.txt"), "old contents");
    { CFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite); f.Write("NEW", 3); }
    EXPECT_EQ(ReadAll(P("t.txt")), "NEW contents");
    { CFile f(path.c_str(), CFile::modeCreate | CFile::modeRead); }
    EXPECT_EQ(ReadAll(P("t.txt")), "");
}

// A name not found in an existing folder and a folder that does not exist are told apart, as
// fileNotFound and badPath. Opening a folder is refused for reading too, although a plain open()
// for reading would accept it on Linux.
TEST_F(FileCFile, OpenFailures)
{
    ASSERT_EQ(mkdir(P("folder").c_str(), 0755), 0);
    struct Case {
        std::string path;
        UINT flags;
        int cause;
        DWORD error;
    } cases[] = {
        {P("missing.lbx"), CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
        {P("no/such/folder.lbx"), CFile::modeCreate | CFile::modeWrite, CFileException::badPath, ERROR_PATH_NOT_FOUND},
        {P("folder"), CFile::modeRead, CFileException::accessDenied, ERROR_ACCESS_DENIED},
        {P("folder"), CFile::modeReadWrite, CFileException::accessDenied, ERROR_ACCESS_DENIED},
        {P("x"), CFile::modeCreate | 3u, CFileException::genericException, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CFile f;
        CFileException e;
        EXPECT_FALSE(f.Open(W(c.path).c_str(), c.flags, &e));
        EXPECT_EQ(e.m_cause, c.cause);
        EXPECT_EQ(e.m_lOsError, LONG(c.error));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The access mode 3 is rejected before anything is created, in spite of modeCreate.
    EXPECT_FALSE(Exists(P("x")));

    try {
        CFile f(WP("missing.lbx").c_str(), CFile::modeRead);
        ADD_FAILURE() << "the constructor must throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e.m_strFileName, WP("missing.lbx"));
        WCHAR msg[256];
        EXPECT_TRUE(e.GetErrorMessage(msg, 256));
        EXPECT_NE(std::u16string(msg).find(WP("missing.lbx")), std::u16string::npos);
        // Room for four characters and the NUL: the message is cut to fit and still terminated.
        WCHAR small[5];
        e.GetErrorMessage(small, 5);
        EXPECT_EQ(std::u16string(small).size(), 4u);
        EXPECT_NE(std::string(e.what()).find("missing.lbx"), std::string::npos);
    }
}

// The access check belongs to the handle, not to the file permissions. Both files are opened with
// shareDenyNone so that they can stay open side by side.
TEST_F(FileCFile, AccessFollowsTheMode)
{
    WriteAll(P("a.bin"), "abc");
    char buf[4];
    CFile reader(WP("a.bin").c_str(), CFile::modeRead | CFile::shareDenyNone);
    try {
        reader.Write("x", 1);
        ADD_FAILURE() << "writing a file opened for reading must throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    }
    CFile writer(WP("a.bin").c_str(), CFile::modeWrite | CFile::shareDenyNone);
    EXPECT_THROW(writer.Read(buf, 1), CFileException);
    // A file that was not opened throws as well, instead of returning 0 bytes.
    CFile closed;
    EXPECT_THROW(closed.Read(buf, 1), CFileException);
    EXPECT_EQ(ReadAll(P("a.bin")), "abc");
}

// /dev/full accepts an open but fails each write as if the disk were full. The error must come
// from Write itself, not first from Close.
TEST_F(FileCFile, WriteOnFullDiskThrows)
{
    if (!Exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    CFile f(u"/dev/full", CFile::modeWrite | CFile::shareDenyNone);
    try {
        f.Write("data", 4);
        ADD_FAILURE() << "a write to a full disk must throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
        EXPECT_EQ(e.m_lOsError, LONG(ERROR_DISK_FULL));
    }
}

TEST_F(FileCFile, NamesOfARelativePath)
{
    CwdGuard cwd;
    // The expected full path starts with this folder, and "./" must be gone from it. The title
    // loses just the last extension, so label.v1.lbx becomes label.v1.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    CFile f(u"./label.v1.lbx", CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(f.GetFilePath(), WP("label.v1.lbx"));
    EXPECT_EQ(f.GetFileName(), u"label.v1.lbx");
    EXPECT_EQ(f.GetFileTitle(), u"label.v1");
}

// Finds the descriptor of the open file through the links in /proc/self/fd and reads its flags
// from fdinfo. Without the close-on-exec flag a program started later would inherit the file and
// could keep it in use.
TEST_F(FileCFile, DescriptorIsNotInherited)
{
    CFile f(WP("c.bin").c_str(), CFile::modeCreate | CFile::modeWrite);
    bool found = false;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The error_code form gives an empty path for an entry that cannot be read, and the loop
        // skips it.
        if (std::filesystem::read_symlink(e.path(), ec).string() != P("c.bin"))
            continue;
        found = true;
        std::ifstream info("/proc/self/fdinfo/" + e.path().filename().string());
        std::string key;
        std::string flags;
        // The file holds pairs of key and value; the loop stops at the pair whose key is "flags:".
        // The value is octal, hence base 8 below.
        while (info >> key >> flags && key != "flags:") {
        }
        EXPECT_NE(std::stoul(flags, nullptr, 8) & O_CLOEXEC, 0u);
    }
    // Without this the test would pass when no descriptor had been found.
    EXPECT_TRUE(found);
}

TEST_F(FileCFile, StatusRemoveAndRename)
{
    WriteAll(P("s.lbx"), "12345");
    // Nanoseconds with more digits than a FILETIME can hold: 123456789 ns are 1234567 ticks, and
    // the last 89 ns are cut off.
    SetWriteTime(P("s.lbx"), 1700000000, 123456789);
    ASSERT_EQ(mkdir(P("sub").c_str(), 0755), 0);

    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus(WP("s.lbx").c_str(), st));
    EXPECT_EQ(st.m_size, 5u);
    EXPECT_EQ(Ticks(st.m_mtime), vx::kUnixEpochTicks + 1700000000LL * 10000000 + 1234567);
    EXPECT_EQ(st.m_attribute, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(st.m_szFullName, WP("s.lbx"));
    // The same status object is used again, so the size 5 of the file has to be replaced by 0 for
    // the folder.
    ASSERT_TRUE(CFile::GetStatus(WP("sub").c_str(), st));
    EXPECT_EQ(st.m_attribute & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(st.m_size, 0u);
    EXPECT_FALSE(CFile::GetStatus(WP("gone").c_str(), st));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    WriteAll(P("other.lbx"), "other");
    // Rename does not replace an existing target, unlike rename() on Linux, so both files must
    // survive the call.
    EXPECT_THROW(CFile::Rename(WP("s.lbx").c_str(), WP("other.lbx").c_str()), CFileException);
    EXPECT_EQ(ReadAll(P("other.lbx")), "other");
    CFile::Rename(WP("s.lbx").c_str(), WP("renamed.lbx").c_str());
    EXPECT_EQ(ReadAll(P("renamed.lbx")), "12345");
    CFile::Remove(WP("renamed.lbx").c_str());
    EXPECT_FALSE(Exists(P("renamed.lbx")));
    try {
        CFile::Remove(WP("renamed.lbx").c_str());
        ADD_FAILURE() << "removing a missing file must throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    }
}

// ---------------------------------------------------------------------------------------------
// CStdioFile

using FileStdio = FileFixture;

// A line ends at CR LF or at a lone LF, and the ending is not part of the text. An empty line
// returns true with empty text, so only the return value tells it from the end of the file. A last
// line without an ending is still delivered.
TEST_F(FileStdio, ReadsCrLfAndLfLinesInTheAnsiPage)
{
    AnsiPageGuard page;
    ASSERT_TRUE(vx::SetAnsiCodePage(1250));
    // The literal is split after \x8A because the following a would otherwise be read as a further
    // hex digit.
    WriteAll(P("in.txt"), "\x8A" "a\xF5r\r\nb\xFB\n\r\nlast");
    CStdioFile f(WP("in.txt").c_str(), CFile::modeRead | CFile::typeText);
    std::u16string line;
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, u"\u0160a\u0151r"); // Šaőr
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, u"b\u0171");
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, u"");
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, u"last");
    EXPECT_FALSE(f.ReadString(line));
    EXPECT_EQ(line, u"");
}

// Without a type flag the file is in text mode: each LF is written as CR LF and UTF-16 text is
// converted to the ANSI page. A character the page does not have becomes a question mark.
TEST_F(FileStdio, WritesCrLfInTheAnsiPage)
{
    AnsiPageGuard page;
    ASSERT_TRUE(vx::SetAnsiCodePage(1250));
    {
        CStdioFile f(WP("out.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
        f.WriteString(u"\u0160\u0151\nx\n");
        f.WriteString(u"\u65E5end"); // not in the page
        // Bytes are written unconverted; only the line ending is translated.
        f.WriteString("\xFF\n");
    }
    // Read after the block above has closed the file, so text still held in a buffer has been
    // written.
    EXPECT_EQ(ReadAll(P("out.txt")), "\x8A\xF5\r\nx\r\n?end\xFF\r\n");
}

TEST_F(FileStdio, BinaryModeIsUtf16WithoutTranslation)
{
    {
        CStdioFile f(WP("u.txt").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        f.WriteString(u"A\n\u0151\r\n");
        f.WriteString("z\n");
    }
    EXPECT_EQ(ReadAll(P("u.txt")), std::string("A\0\n\0\x51\x01\r\0\n\0z\n", 12));
    WriteAll(P("u.txt"), std::string("A\0\n\0\x51\x01\r\0\n\0\x42", 11));
    CStdioFile f(WP("u.txt").c_str(), CFile::modeRead | CFile::typeBinary);
    std::u16string line;
    EXPECT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, u"A");
    EXPECT_TRUE(f.ReadString(line));
    // The CR before LF is still removed when reading lines, although binary mode translates
    // nothing.
    EXPECT_EQ(line, u"\u0151");
    EXPECT_FALSE(f.ReadString(line)); // a lone last byte is no character
}

// With 65535 letters the CR is the last byte of the first 64 KiB and the LF the first of the next,
// so a reader that looks at one block at a time would miss the pair. 131071 does the same at the
// second boundary, and the other two lengths put the pair just before or just after one.
TEST_F(FileStdio, LinesAcrossTheReadBuffer)
{
    // The CR LF of the first line falls on either side of a 64 KiB boundary.
    for (size_t len : {65534u, 65535u, 65536u, 131071u}) {
        SCOPED_TRACE(len);
        WriteAll(P("long.txt"), std::string(len, 'a') + "\r\nb\r\n");
        CStdioFile f(WP("long.txt").c_str(), CFile::modeRead);
        std::string line;
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, std::string(len, 'a'));
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, "b");
        EXPECT_FALSE(f.ReadString(line));

        f.SeekToBegin();
        std::string all(len + 10, '\0');
        // The buffer has more room than the text needs. The count returned is len + 3, because
        // each CR LF arrives as a single LF.
        all.resize(f.Read(all.data(), UINT(all.size())));
        EXPECT_EQ(all, std::string(len, 'a') + "\nb\n");
    }
}

// ReadString may have fetched more of the file than the one line it returned. GetPosition and a
// following write must go by the line read, not by how far the buffer has been filled.
TEST_F(FileStdio, WritingAfterReadingGoesToTheReadPosition)
{
    WriteAll(P("mix.txt"), "one\r\ntwo\r\nthree\r\n");
    {
        CStdioFile f(WP("mix.txt").c_str(), CFile::modeReadWrite);
        std::u16string line;
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, u"one");
        // "one" and its CR LF take five bytes, so the write starts at the t of "two" and ends at
        // 8.
        EXPECT_EQ(f.GetPosition(), 5u);
        f.WriteString(u"TWO");
        EXPECT_EQ(f.GetPosition(), 8u);
        ASSERT_TRUE(f.ReadString(line));
        // What is left of the second line is its CR LF, which reads as an empty line.
        EXPECT_EQ(line, u"");
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, u"three");
        f.Seek(0, CFile::begin);
        char buf[32];
        // The file has 17 bytes; three CR LF pairs each lose one in text mode.
        EXPECT_EQ(f.Read(buf, sizeof buf), 14u);
        EXPECT_EQ(std::string(buf, 14), "one\nTWO\nthree\n");
    }
    EXPECT_EQ(ReadAll(P("mix.txt")), "one\r\nTWO\r\nthree\r\n");
}

// ---------------------------------------------------------------------------------------------
// File search

namespace {

// Prepares one set of names for the search tests, with mixed case, no extension, two dots, a
// leading dot and a folder. Flat and Classes list the same pattern through the two interfaces, so
// their results can be held against one expected list.
class FileFind : public FileFixture {
protected:
    void SetUp() override
    {
        // Has to come first, as it creates the folder the files go into.
        FileFixture::SetUp();
        WriteAll(P("a.txt"), "12345");
        for (const char* n : {"B.TXT", "readme", "ab.dat", ".hidden", "x.txt.bak"})
            WriteAll(P(n), "");
        ASSERT_EQ(mkdir(P("sub").c_str(), 0755), 0);
    }
    std::vector<std::u16string> Flat(const std::string& pattern)
    {
        std::vector<std::u16string> names;
        WIN32_FIND_DATAW data;
        const HANDLE h = FindFirstFileW(W(pattern).c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        // FindFirstFileW already delivers the first entry, so it is stored before the first call
        // of FindNextFileW.
        do
            names.push_back(data.cFileName);
        while (FindNextFileW(h, &data));
        // The loop ends on any failure; this makes sure it was the normal end of the list.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(h));
        return names;
    }
    std::vector<std::u16string> Classes(const std::string& pattern)
    {
        std::vector<std::u16string> names;
        CFileFind ff;
        BOOL more = ff.FindFile(W(pattern).c_str());
        while (more) {
            // FindNextFile loads an entry and returns false already for the last one, so the name
            // is taken after each call whatever it returned. Testing the result first would lose
            // the last entry.
            more = ff.FindNextFile();
            names.push_back(ff.GetFileName());
        }
        return names;
    }
};

} // namespace

TEST_F(FileFind, Patterns)
{
    using V = std::vector<std::u16string>;
    // The order is part of the check: the dot entries come first, and the names are sorted without
    // regard to case, so B.TXT stands between ab.dat and readme.
    const V all = {u".", u"..", u".hidden", u"a.txt", u"ab.dat", u"B.TXT", u"readme", u"sub", u"x.txt.bak"};
    // The rules are those of Windows: case does not matter, "*.*" also takes names without a dot,
    // and "*." takes just names without an extension, folders included. "*.txt" must not take
    // x.txt.bak, whose last part differs.
    struct Case {
        std::string pattern;
        V names;
    } cases[] = {
        {"*.*", all},
        {"*", all},
        {"*.TXT", {u"a.txt", u"B.TXT"}},
        {"*.txt", {u"a.txt", u"B.TXT"}},
        {"a.txt", {u"a.txt"}},
        {"A.TXT", {u"a.txt"}},
        {"sub", {u"sub"}},
        {"*.", {u".", u"..", u"readme", u"sub"}},
        {"?b*", {u"ab.dat"}},
        {"a?.txt", {u"a.txt"}}, // '?' matches nothing before a dot
        {"readme.*", {u"readme"}},
        {".*", {u".", u"..", u".hidden"}},
        {"*.bak", {u"x.txt.bak"}},
        {"*t.b?k", {u"x.txt.bak"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Flat(P(c.pattern)), c.names);
        EXPECT_EQ(Classes(P(c.pattern)), c.names);
    }
}

// A pattern that matches nothing in an existing folder gives ERROR_FILE_NOT_FOUND. If the folder
// part does not exist, or is a plain file, the error is ERROR_PATH_NOT_FOUND.
TEST_F(FileFind, NothingFound)
{
    struct Case {
        std::string pattern;
        DWORD error;
    } cases[] = {
        {P("*.xyz"), ERROR_FILE_NOT_FOUND},
        {P("nosuch"), ERROR_FILE_NOT_FOUND},
        {P("missing/*.*"), ERROR_PATH_NOT_FOUND},
        {P("a.txt/*"), ERROR_PATH_NOT_FOUND},
        {P(""), ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        WIN32_FIND_DATAW data;
        EXPECT_EQ(FindFirstFileW(W(c.pattern).c_str(), &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        CFileFind ff;
        EXPECT_FALSE(ff.FindFile(W(c.pattern).c_str()));
        // After a failed FindFile there is no search to go on with, and asking for the next entry
        // just returns false.
        EXPECT_FALSE(ff.FindNextFile());
    }
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Pins down the order of calls that loops over CFileFind rely on: FindFile opens the search, the
// first FindNextFile makes the first entry readable, and false means that no further entry
// follows.
TEST_F(FileFind, ClassicNextProtocol)
{
    CFileFind ff;
    ASSERT_TRUE(ff.FindFile(WP("*.txt").c_str()));
    EXPECT_EQ(ff.GetFileName(), u""); // nothing read before the first FindNextFile
    EXPECT_TRUE(ff.FindNextFile());
    EXPECT_EQ(ff.GetFileName(), u"a.txt");
    EXPECT_FALSE(ff.FindNextFile()); // the last entry...
    EXPECT_EQ(ff.GetFileName(), u"B.TXT"); // ...is still readable
    // Calling again after the end changes nothing; the last entry stays in place.
    EXPECT_FALSE(ff.FindNextFile());
    EXPECT_EQ(ff.GetFileName(), u"B.TXT");

    // Starts a new search on the same object without a Close in between.
    ASSERT_TRUE(ff.FindFile(WP("readme").c_str()));
    EXPECT_FALSE(ff.FindNextFile());
    EXPECT_EQ(ff.GetFileName(), u"readme");
    ff.Close();
    EXPECT_EQ(ff.GetFileName(), u"");

    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW(WP("readme").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    // The first FindClose ended the handle, so a second one has to fail.
    EXPECT_FALSE(FindClose(h));
}

TEST_F(FileFind, EntryDetails)
{
    SetWriteTime(P("a.txt"), 1700000000, 123456789);
    // 123456789 ns are 1234567 ticks of 100 ns, with the rest cut off.
    const std::int64_t expected = vx::kUnixEpochTicks + 1700000000LL * 10000000 + 1234567;
    CFileFind ff;
    ASSERT_TRUE(ff.FindFile(WP("*").c_str()));
    int seen = 0;
    BOOL more = TRUE;
    while (more) {
        more = ff.FindNextFile();
        const std::u16string name = ff.GetFileName();
        SCOPED_TRACE(vx::ToUtf8(name));
        // The root keeps its final slash, so root and name joined give the full path.
        EXPECT_EQ(ff.GetRoot(), W(dir + "/"));
        EXPECT_EQ(ff.GetFilePath(), W(dir + "/") + name);
        if (name == u"a.txt") {
            ++seen;
            EXPECT_EQ(ff.GetLength(), 5u);
            EXPECT_EQ(ff.GetFileTitle(), u"a");
            EXPECT_FALSE(ff.IsDirectory() || ff.IsDots() || ff.IsHidden());
            FILETIME ft;
            ASSERT_TRUE(ff.GetLastWriteTime(ft));
            EXPECT_EQ(Ticks(ft), expected);
        } else if (name == u"sub") {
            ++seen;
            EXPECT_TRUE(ff.IsDirectory());
            EXPECT_FALSE(ff.IsDots());
            EXPECT_EQ(ff.GetLength(), 0u);
        } else if (name == u"." || name == u"..") {
            ++seen;
            EXPECT_TRUE(ff.IsDots());
            // The two dot entries start with a dot but are not reported as hidden, unlike .hidden
            // below.
            EXPECT_FALSE(ff.IsHidden());
        } else if (name == u".hidden") {
            ++seen;
            EXPECT_TRUE(ff.IsHidden());
        } else if (name == u"x.txt.bak") {
            ++seen;
            EXPECT_EQ(ff.GetFileTitle(), u"x.txt");
        }
    }
    // Counts a.txt, sub, the two dot entries, .hidden and x.txt.bak. Without it the checks in a
    // branch could be skipped unnoticed.
    EXPECT_EQ(seen, 6);

    FILETIME ft;
    ASSERT_TRUE(vx::GetLastWriteTime(P("a.txt"), ft));
    // The native path form is tried here and the UTF-16 form below.
    EXPECT_EQ(Ticks(ft), expected);
    EXPECT_FALSE(vx::GetLastWriteTime(WP("gone"), ft));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A pattern without a folder is searched in the current one, yet root and path must come back
// complete, so that they stay usable after the current folder changes.
TEST_F(FileFind, RelativePatternHasFullRoot)
{
    CwdGuard cwd;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    CFileFind ff;
    ASSERT_TRUE(ff.FindFile(u"*.dat"));
    EXPECT_FALSE(ff.FindNextFile());
    EXPECT_EQ(ff.GetFilePath(), WP("ab.dat"));
    EXPECT_EQ(ff.GetRoot(), W(dir + "/"));
}

TEST_F(FileFind, ReadOnlyMeansWeMayNotWrite)
{
    // Root can write a file whatever its mode says, so the read-only attribute could not be
    // provoked.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write every file";
    ASSERT_EQ(chmod(P("a.txt").c_str(), 0444), 0);
    EXPECT_EQ(GetFileAttributesW(WP("a.txt").c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    CFileFind ff;
    ASSERT_TRUE(ff.FindFile(WP("a.txt").c_str()));
    ff.FindNextFile();
    EXPECT_TRUE(ff.IsReadOnly());
    // On Linux the right to delete depends on the folder, so unlink() would succeed here. The
    // refusal has to come from DeleteFileW looking at the file itself.
    EXPECT_FALSE(DeleteFileW(WP("a.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Exists(P("a.txt")));
}

// ---------------------------------------------------------------------------------------------
// Folders, deleting, moving and copying

using FileOps = FileFixture;

// Goes through the ways a copy can fail, checks after them that the old target is whole, and then
// lets it succeed. A target emptied before the source proved readable would fail here.
TEST_F(FileOps, CopyKeepsTargetUnlessAllowed)
{
    WriteAll(P("src.lbx"), "new");
    // Mode and write time are given unusual values, so finding them on the copy shows that they
    // were carried over.
    ASSERT_EQ(chmod(P("src.lbx").c_str(), 0640), 0);
    SetWriteTime(P("src.lbx"), 1600000000, 500);
    WriteAll(P("dst.lbx"), "old");

    // TRUE as the last argument means that an existing target is an error.
    EXPECT_FALSE(CopyFileW(WP("src.lbx").c_str(), WP("dst.lbx").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), 80u); // ERROR_FILE_EXISTS
    EXPECT_EQ(ReadAll(P("dst.lbx")), "old");

    EXPECT_FALSE(CopyFileW(WP("none.lbx").c_str(), WP("dst.lbx").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadAll(P("dst.lbx")), "old");
    EXPECT_FALSE(CopyFileW(WP("src.lbx").c_str(), WP("no/dst.lbx").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A source that fails midway (nothing is mapped at address 0).
    EXPECT_FALSE(CopyFileW(u"/proc/self/mem", WP("dst.lbx").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
    EXPECT_EQ(ReadAll(P("dst.lbx")), "old");

    // FALSE allows the replacement, and the contents, the permissions and the time of the source
    // all arrive.
    ASSERT_TRUE(CopyFileW(WP("src.lbx").c_str(), WP("dst.lbx").c_str(), FALSE));
    EXPECT_EQ(ReadAll(P("dst.lbx")), "new");
    struct stat st;
    ASSERT_EQ(stat(P("dst.lbx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 500);
    ASSERT_TRUE(CopyFileW(WP("src.lbx").c_str(), WP("fresh.lbx").c_str(), TRUE));
    EXPECT_EQ(ReadAll(P("fresh.lbx")), "new");
    EXPECT_EQ(Entries(), (std::set<std::string>{"src.lbx", "dst.lbx", "fresh.lbx"})); // no temporary left
}

// The copy acts like a reader that denies writing. It gets along with an editor that does the
// same, but not with a writer, even one that shares everything, as the source could change
// halfway.
TEST_F(FileOps, CopyHonoursShareModes)
{
    WriteAll(P("src.lbx"), "label");
    {
        CFile editor(WP("src.lbx").c_str(), CFile::modeRead | CFile::shareDenyWrite);
        EXPECT_TRUE(CopyFileW(WP("src.lbx").c_str(), WP("copy1.lbx").c_str(), TRUE));
    }
    CFile writer(WP("src.lbx").c_str(), CFile::modeReadWrite | CFile::shareDenyNone);
    EXPECT_FALSE(CopyFileW(WP("src.lbx").c_str(), WP("copy2.lbx").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // The refusal comes before a target has been created.
    EXPECT_FALSE(Exists(P("copy2.lbx")));
}

// The plain move refuses an existing target and leaves both files alone; with
// MOVEFILE_REPLACE_EXISTING the target takes the new contents and the source name is gone.
TEST_F(FileOps, MoveReplacesOnlyWhenAsked)
{
    WriteAll(P("a"), "A");
    WriteAll(P("b"), "B");
    EXPECT_FALSE(MoveFileW(WP("a").c_str(), WP("b").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadAll(P("a")), "A");
    EXPECT_EQ(ReadAll(P("b")), "B");
    EXPECT_TRUE(MoveFileExW(WP("a").c_str(), WP("b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadAll(P("b")), "A");
    EXPECT_FALSE(Exists(P("a")));
    EXPECT_TRUE(MoveFileW(WP("b").c_str(), WP("c").c_str()));
    EXPECT_EQ(ReadAll(P("c")), "A");
    EXPECT_FALSE(MoveFileW(WP("b").c_str(), WP("d").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(mkdir(P("folder").c_str(), 0755), 0);
    // The replace flag covers files, not folders.
    EXPECT_FALSE(MoveFileExW(WP("c").c_str(), WP("folder").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// rename() cannot cross file systems, so such a move has to copy and then delete. MoveFileExW
// without flags refuses it, while MoveFileW does it and keeps mode and time.
TEST_F(FileOps, MoveAcrossFileSystems)
{
    char pattern[] = "/dev/shm/vxfile-XXXXXX";
    if (!mkdtemp(pattern))
        GTEST_SKIP() << "no /dev/shm";
    const std::string other = pattern;
    struct stat a, b;
    ASSERT_EQ(stat(dir.c_str(), &a), 0);
    ASSERT_EQ(stat(other.c_str(), &b), 0);
    // Equal device numbers mean there is no border to cross, and the test would prove nothing. The
    // second folder is removed first, because TearDown does not know about it.
    if (a.st_dev == b.st_dev) {
        rmdir(other.c_str());
        GTEST_SKIP() << "/dev/shm is on the same file system";
    }
    WriteAll(other + "/m.lbx", "moved");
    // A mode that a newly created file would hardly get by default, so it must have come from the
    // source.
    chmod((other + "/m.lbx").c_str(), 0604);
    SetWriteTime(other + "/m.lbx", 1500000000, 0);
    const std::u16string from = W(other + "/m.lbx");
    EXPECT_FALSE(MoveFileExW(from.c_str(), WP("m.lbx").c_str(), 0));
    EXPECT_EQ(GetLastError(), 17u); // ERROR_NOT_SAME_DEVICE
    EXPECT_TRUE(MoveFileW(from.c_str(), WP("m.lbx").c_str()));
    EXPECT_EQ(ReadAll(P("m.lbx")), "moved");
    EXPECT_FALSE(Exists(other + "/m.lbx"));
    struct stat st;
    ASSERT_EQ(stat(P("m.lbx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    // A copy made under a temporary name must not be left behind.
    EXPECT_EQ(Entries(), std::set<std::string>{"m.lbx"});
    std::error_code ec;
    std::filesystem::remove_all(other, ec);
}

// Checks which error belongs to which obstacle. DeleteFileW does not remove folders, and
// RemoveDirectoryW removes neither files nor folders that still hold something.
TEST_F(FileOps, DeleteAndFolders)
{
    WriteAll(P("f"), "x");
    ASSERT_EQ(mkdir(P("d").c_str(), 0755), 0);
    struct Case {
        std::string path;
        DWORD error;
    } deletes[] = {
        {P("gone"), ERROR_FILE_NOT_FOUND},
        {P("no/gone"), ERROR_PATH_NOT_FOUND},
        {P("d"), ERROR_ACCESS_DENIED},
    };
    for (const auto& c : deletes) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(DeleteFileW(W(c.path).c_str()));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_TRUE(Exists(P("d")));
    EXPECT_TRUE(DeleteFileW(WP("f").c_str()));
    EXPECT_FALSE(Exists(P("f")));

    EXPECT_TRUE(CreateDirectoryW(WP("new").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(WP("new").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Creates a single level; the parent must exist. CreateFolderTree, tested below, makes the
    // levels in between.
    EXPECT_FALSE(CreateDirectoryW(WP("no/new").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    WriteAll(P("new/inside"), "");
    EXPECT_FALSE(RemoveDirectoryW(WP("new").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(RemoveDirectoryW(WP("new/inside").c_str()));
    EXPECT_EQ(GetLastError(), 267u); // ERROR_DIRECTORY
    ASSERT_TRUE(DeleteFileW(WP("new/inside").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(WP("new").c_str()));
    EXPECT_FALSE(Exists(P("new")));
}

// Returns true only if the last level was created by this call. An existing path therefore gives
// false with ERROR_ALREADY_EXISTS, and a slash at the end makes no difference.
TEST_F(FileOps, CreateFolderTree)
{
    EXPECT_TRUE(vx::CreateFolderTree(P("a/b/c")));
    struct stat st;
    ASSERT_EQ(stat(P("a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(vx::CreateFolderTree(WP("a/b/c")));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(vx::CreateFolderTree(P("a/b/c/")));
    // Levels that exist already, here a and b, are no obstacle as long as the last one is new.
    EXPECT_TRUE(vx::CreateFolderTree(P("a/b/d/")));
    WriteAll(P("file"), "");
    // A plain file cannot serve as a level in the middle, nor be taken for the folder asked for.
    EXPECT_FALSE(vx::CreateFolderTree(P("file/x")));
    EXPECT_FALSE(vx::CreateFolderTree(P("file")));
}

// What is at a path: anything, a regular file or a folder, links followed; never a wildcard match.
TEST_F(FileOps, WhatIsAtAPath)
{
    WriteAll(P("plain.lbx"), "x");
    WriteAll(P("no extension"), "");
    ASSERT_TRUE(vx::CreateFolderTree(P("dotted.folder/inner")));
    WriteAll(P("dotted.folder/inner/Címke ű.lbx"), "");
    // Links to a file, to nothing and to a folder show that the target decides: the dangling link
    // counts as nothing at all. The FIFO exists but is neither a regular file nor a folder.
    ASSERT_EQ(symlink(P("plain.lbx").c_str(), P("link").c_str()), 0);
    ASSERT_EQ(symlink(P("gone").c_str(), P("dangling").c_str()), 0);
    ASSERT_EQ(symlink(P("dotted.folder").c_str(), P("folderlink").c_str()), 0);
    ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
    // A slash at the end asks for a folder, so "plain.lbx/" finds nothing while "dotted.folder/"
    // does. A dot in a folder name or no dot in a file name must not influence the answer.
    struct Case {
        std::string path;
        bool anything, file, folder;
    } cases[] = {
        {"", false, false, false},
        {"plain.lbx", true, true, false},
        {"no extension", true, true, false},
        {"dotted.folder", true, false, true},
        {"dotted.folder/", true, false, true},
        {"dotted.folder/inner/Címke ű.lbx", true, true, false},
        {"plain.lbx/", false, false, false},
        {"link", true, true, false},
        {"dangling", false, false, false},
        {"folderlink", true, false, true},
        {"fifo", true, false, false},
        {"*.lbx", false, false, false},
        {"missing", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The first row is passed on as an empty path. Going through P would turn it into the test
        // folder itself, which exists.
        const std::string path = c.path.empty() ? std::string() : P(c.path);
        EXPECT_EQ(vx::IsExistingPath(path), c.anything);
        EXPECT_EQ(vx::IsExistingFile(path), c.file);
        EXPECT_EQ(vx::IsExistingFolder(path), c.folder);
        // The UTF-16 forms name the same file.
        EXPECT_EQ(vx::IsExistingPath(W(path)), c.anything);
        EXPECT_EQ(vx::IsExistingFile(W(path)), c.file);
        EXPECT_EQ(vx::IsExistingFolder(W(path)), c.folder);
    }
    // The file-search test, by contrast, takes a pattern that matches something.
    EXPECT_TRUE(FileExists(WP("*.lbx").c_str()));
}

// A plain file has the archive attribute and a folder has not. A leading dot adds the hidden one.
TEST_F(FileOps, Attributes)
{
    WriteAll(P("plain"), "");
    WriteAll(P(".dot"), "");
    ASSERT_EQ(mkdir(P("folder").c_str(), 0755), 0);
    struct Case {
        std::string path;
        DWORD attributes;
        DWORD error;
    } cases[] = {
        {P("plain"), FILE_ATTRIBUTE_ARCHIVE, ERROR_SUCCESS},
        {P(".dot"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, ERROR_SUCCESS},
        {P("folder"), FILE_ATTRIBUTE_DIRECTORY, ERROR_SUCCESS},
        {P("folder/"), FILE_ATTRIBUTE_DIRECTORY, ERROR_SUCCESS},
        {P("gone"), INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {P("no/gone"), INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileAttributesW(W(c.path).c_str()), c.attributes);
        // A successful call is expected to leave ERROR_SUCCESS, so callers can tell a real
        // attribute value from a failure by the last error as well.
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// The return value has two meanings: the length without the NUL on success, and the room needed
// with the NUL when the buffer is too small. A caller compares it with the size it passed in.
TEST_F(FileOps, CurrentDirectory)
{
    CwdGuard cwd;
    ASSERT_TRUE(SetCurrentDirectoryW(W(dir).c_str()));
    const std::u16string expected = W(dir);
    const DWORD len = DWORD(expected.size());
    EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), len + 1);
    std::vector<WCHAR> buf(len + 1, u'#');
    // One character short: the name itself would fit, but its NUL would not.
    EXPECT_EQ(GetCurrentDirectoryW(len, buf.data()), len + 1);
    EXPECT_EQ(buf[0], u'#'); // untouched when too small
    EXPECT_EQ(GetCurrentDirectoryW(len + 1, buf.data()), len);
    EXPECT_EQ(std::u16string(buf.data()), expected);

    WriteAll(P("file"), "");
    EXPECT_FALSE(SetCurrentDirectoryW(WP("file").c_str()));
    EXPECT_EQ(GetLastError(), 267u);
    EXPECT_FALSE(SetCurrentDirectoryW(WP("gone").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9. A larger file is
// refused as a whole, not cut.
TEST_F(FileOps, ReadWholeFileRespectsTheLimit)
{
    WriteAll(P("ten"), "0123456789");
    ASSERT_EQ(mkdir(P("folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        size_t limit;
        bool ok;
        DWORD error;
    } cases[] = {
        {P("ten"), 100, true, ERROR_SUCCESS},
        {P("ten"), 10, true, ERROR_SUCCESS},
        {P("ten"), 9, false, 223},
        // No regular file: a device has no size to trust and no end, a FIFO would wait for a writer.
        {"/dev/zero", 4096, false, ERROR_ACCESS_DENIED},
        {P("fifo"), 100, false, ERROR_ACCESS_DENIED},
        {P("gone"), 100, false, ERROR_FILE_NOT_FOUND},
        {P("folder"), 100, false, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Old contents must disappear even when the read fails, so a caller cannot take them for
        // the file.
        std::string bytes = "stale";
        EXPECT_EQ(vx::ReadWholeFile(c.path, bytes, c.limit), c.ok);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(bytes, c.ok ? "0123456789" : "");
    }
}

// ---------------------------------------------------------------------------------------------
// Temporary files

namespace {

// Points TMPDIR at the private folder, so all temporary files of these tests are created there and
// removed with it.
class FileTemp : public FileFixture {
protected:
    void SetUp() override
    {
        FileFixture::SetUp();
        const char* saved = std::getenv("TMPDIR");
        // Remembers whether TMPDIR was set at all. The text alone could not tell an unset variable
        // from an empty one.
        hadTmp = saved != nullptr;
        savedTmp = saved ? saved : "";
        setenv("TMPDIR", dir.c_str(), 1);
        // Asked after the setenv, because the result depends on TMPDIR. The user id in the name
        // gives each user a separate folder.
        temp = vx::UserTempFolder();
        ASSERT_EQ(temp, dir + "/vellix-" + std::to_string(getuid()));
    }
    void TearDown() override
    {
        if (hadTmp)
            setenv("TMPDIR", savedTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        // Comes last, after the environment has stopped pointing at the folder that is removed
        // here.
        FileFixture::TearDown();
    }
    bool hadTmp = false;
    std::string savedTmp;
    std::string temp;
};

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    // Gives 0 if nothing is there, which fails the checks for 0600, 0700 and the file type instead
    // of passing by chance.
    return stat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

// The path ends with a slash. The return value is the length without the NUL on success, and one
// more when the buffer is too small.
TEST_F(FileTemp, TempPath)
{
    const std::u16string expected = W(temp + "/");
    WCHAR buf[MAX_PATH];
    EXPECT_EQ(GetTempPathW(MAX_PATH, buf), expected.size());
    EXPECT_EQ(std::u16string(buf), expected);
    EXPECT_EQ(GetTempPathW(3, buf), expected.size() + 1);
}

// With number 0 a unique number is chosen, the file is created empty and readable by its owner
// alone, and the number is returned. Just the first three characters of the prefix are used, so
// "vxsPrefix" and "vxs" give the same start.
TEST_F(FileTemp, TempFileNames)
{
    WCHAR first[MAX_PATH], second[MAX_PATH];
    const UINT a = GetTempFileNameW(W(dir).c_str(), u"vxsPrefix", 0, first);
    // The slash at the end of the folder must not be doubled in the result.
    const UINT b = GetTempFileNameW(W(dir + "/").c_str(), u"vxs", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    for (const auto& [name, number] : {std::pair{first, a}, std::pair{second, b}}) {
        const std::string path = vx::ToUtf8(name);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", number);
        EXPECT_EQ(path, dir + "/vxs" + hex + ".tmp");
        EXPECT_TRUE(Exists(path));
        EXPECT_EQ(ReadAll(path), "");
        EXPECT_EQ(ModeOf(path) & 0777, 0600u);
    }

    WCHAR named[MAX_PATH];
    // A number given by the caller is put into the name as hex digits and returned. Nothing is
    // created, so the caller answers for the name being free.
    EXPECT_EQ(GetTempFileNameW(W(dir).c_str(), u"ab", 0x1A2B, named), 0x1A2Bu);
    EXPECT_EQ(std::u16string(named), W(dir + "/ab1A2B.tmp"));
    EXPECT_FALSE(Exists(dir + "/ab1A2B.tmp")); // only the name

    // 0 stands for failure, which is why it cannot be a chosen number.
    EXPECT_EQ(GetTempFileNameW(W(dir + "/missing").c_str(), u"vxs", 0, named), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileTemp, PrivateTempFilesAndFolders)
{
    // The extension may be given with or without its dot; both end in a single ".lbx".
    const std::string a = vx::CreateTempFile(u"lbl", u"lbx");
    const std::string b = vx::CreateTempFile(u"lbl", u".lbx");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    for (const std::string& p : {a, b}) {
        // rfind with position 0 looks only at the start, so it tests for the prefix.
        EXPECT_EQ(p.rfind(temp + "/lbl", 0), 0u) << p;
        EXPECT_EQ(p.substr(p.size() - 4), ".lbx");
        EXPECT_EQ(ModeOf(p) & 0777, 0600u);
        EXPECT_TRUE(S_ISREG(ModeOf(p)));
    }
    const std::string folder = vx::CreateTempFolder(u"work");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.rfind(temp + "/work", 0), 0u);
    EXPECT_TRUE(S_ISDIR(ModeOf(folder)));
    // 0700 keeps other users out of the folder, whatever the modes of the files placed in it
    // later.
    EXPECT_EQ(ModeOf(folder) & 0777, 0700u);

    // A slash in the prefix could lead out of the temporary folder, so such names are refused with
    // an empty result.
    EXPECT_EQ(vx::CreateTempFile(u"../x", u""), "");
    EXPECT_EQ(vx::CreateTempFolder(u"a/b"), "");
}

// ---------------------------------------------------------------------------------------------
// The running program

TEST(FileModule, ProgramPathAndTruncation)
{
    // Sets a known path, so the expected lengths do not depend on where the test program was
    // built.
    vx::SetProgramPathForTests("/opt/vellix/bin/VxDesigner");
    const std::u16string full = u"/opt/vellix/bin/VxDesigner";
    const DWORD len = DWORD(full.size());
    WCHAR buf[64];
    EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 64), len);
    EXPECT_EQ(std::u16string(buf), full);
    // The tightest buffer that works: the 26 characters of the path and the NUL.
    EXPECT_EQ(GetModuleFileNameW(nullptr, buf, len + 1), len);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // A buffer that is too small is filled with size - 1 characters and a NUL, and the size is
    // returned. With 10 that leaves the nine characters "/opt/vell". A caller notices the cut by a
    // result equal to the size it gave.
    struct Case {
        DWORD size;
        std::u16string text;
    } cases[] = {{len, full.substr(0, len - 1)}, {10, u"/opt/vell"}, {1, u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Fills the whole buffer with a marker, so that a write past the given size can be seen.
        std::fill(std::begin(buf), std::end(buf), u'#');
        EXPECT_EQ(GetModuleFileNameW(nullptr, buf, c.size), c.size);
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(std::u16string(buf), c.text);
        EXPECT_EQ(buf[c.size], u'#'); // nothing past the size given
    }
    EXPECT_EQ(vx::ProgramFolder(), "/opt/vellix/bin");

    // Ends the use of the made-up path; from here on the results must match the real program.
    vx::SetProgramPathForTests("");
    char real[PATH_MAX];
    // readlink does not add a NUL, so one byte is kept free and the end is set by hand below.
    const ssize_t n = readlink("/proc/self/exe", real, sizeof real - 1);
    ASSERT_GT(n, 0);
    real[n] = '\0';
    EXPECT_EQ(vx::ProgramFolder(), std::filesystem::path(real).parent_path().string());
    WCHAR big[PATH_MAX];
    EXPECT_EQ(GetModuleFileNameW(nullptr, big, PATH_MAX), DWORD(W(real).size()));
    EXPECT_EQ(std::u16string(big), W(real));
    int dummy;
    // Only the program itself, asked for with a null module, has a path here; another module
    // handle gives 0.
    EXPECT_EQ(GetModuleFileNameW(&dummy, big, PATH_MAX), 0u);
}
