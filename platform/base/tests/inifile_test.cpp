/*
 * Checks the profile functions and vx::IniDocument against real files, mostly by planting exact
 * bytes, making calls and comparing the bytes left behind. The fixture gives each test its own
 * folder, one file path in narrow and wide form, and code page 1250. Its Write and Read go through
 * the wide functions, while ReadAll and WriteAll reach the file directly. The code page is shared
 * state, so tests that switch to 932 rely on TearDown to set 1250 again. The last two tests work
 * on documents in memory, without a file.
 */
#include "vx/base/inifile.h"

#include "vx/base/codepage.h"
#include "vx/base/error.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

namespace {

using vx::test::ReadAll;
using vx::test::WriteAll;

// UTF-16LE bytes, with the FF FE mark.
std::string Utf16File(std::u16string_view text)
{
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        // Low byte first: ő, U+0151, is written as 51 01. Surrogates need no special care, as each
        // unit is written by itself.
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

// Widens byte by byte, which is right only for ASCII. The paths, keys and numbers passed to it
// here are ASCII.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// Accepts null because the refused cases include a null section name, which still has to appear in
// the trace text.
std::string Narrow(const char16_t* s) { return s ? vx::ToUtf8(s) : "(null)"; }

// Gives 0 when the file cannot be examined. Comparing inodes shows whether a save has put a new
// file in the place of the old one.
ino_t InodeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

void SetMtime(const std::string& path, time_t seconds)
{
    // Sets access and modification time to a whole second. A failed ASSERT here leaves only this
    // helper, and the calling test goes on.
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class IniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vxini-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Expected bytes are spelled in 1250, so the page must not depend on the machine's
        // settings.
        vx::SetAnsiCodePage(1250);
        path = dir + "/test.ini";
        // The same file as path, in the form the wide functions take. A test that changes one of
        // them must remember that ReadAll and WriteAll are given the other.
        file = Wide(path);
    }
    void TearDown() override
    {
        // Also runs after a failed ASSERT, so a test that stopped while on page 932 does not
        // affect the next one.
        vx::SetAnsiCodePage(1250);
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // A null value deletes the key, and a null key deletes the whole section. The last error is
    // left for the test to look at.
    BOOL Write(LPCWSTR section, LPCWSTR key, LPCWSTR value)
    {
        return WritePrivateProfileStringW(section, key, value, file.c_str());
    }
    std::u16string Read(LPCWSTR section, LPCWSTR key, LPCWSTR def = u"<default>", DWORD size = 4096)
    {
        // Filled with '#', so that a returned count larger than the text actually written shows up
        // in the result.
        std::vector<char16_t> buf(size, u'#');
        const DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file.c_str());
        return std::u16string(buf.data(), n);
    }
    // The whole buffer, to see the NULs of a list.
    std::u16string ReadList(LPCWSTR section, DWORD size, DWORD* result)
    {
        // Returns the full buffer rather than the counted part, so a test sees where the NULs
        // stand and which units were left alone. A null section lists section names, any other
        // lists that section's keys.
        std::vector<char16_t> buf(size, u'#');
        *result = GetPrivateProfileStringW(section, nullptr, u"unused", buf.data(), size, file.c_str());
        return std::u16string(buf.data(), size);
    }

    std::string dir;
    std::string path;
    std::u16string file;
};

} // namespace

// ---- Writing ----

TEST_F(IniTest, WriteFromNothingIsByteExact)
{
    EXPECT_TRUE(Write(u"A", u"x", u"1"));
    // Success also clears the last error; a write that loses characters is told apart by that
    // value alone.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(Write(u"A", u"y", u"2"));
    EXPECT_TRUE(Write(u"B", u"z", u"3"));
    // A new key goes to the end of its section and a new section to the end of the file, with CR
    // LF line ends.
    EXPECT_EQ(ReadAll(path), "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
}

TEST_F(IniTest, WriteUtf16FileKeepsMarkAndOtherKeys)
{
    WriteAll(path, Utf16File(u"; head\r\n[A]\r\nold=1\r\nkeep=k\r\n"));
    EXPECT_TRUE(Write(u"A", u"x", u"2"));
    // The name matches without regard to case, and the line keeps the file's spelling: old=9, not
    // OLD=9.
    EXPECT_TRUE(Write(u"A", u"OLD", u"9"));
    EXPECT_TRUE(Write(u"B", u"z", u"日本"));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS); // UTF-16 holds every character
    EXPECT_EQ(ReadAll(path), Utf16File(u"; head\r\n[A]\r\nold=9\r\nkeep=k\r\nx=2\r\n[B]\r\nz=日本\r\n"));
    EXPECT_EQ(Read(u"b", u"Z"), u"日本");
}

TEST_F(IniTest, WriteKeepsEachFileEncoding)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // The mark at the start of the file decides the encoding, and a file without one is ANSI. So ő
    // and ű are added as F5 FB in 1250, as C5 91 C5 B1 in UTF-8 and as two units in UTF-16.
    const Case cases[] = {
        {"ansi", "[S]\r\na=1\r\n", "[S]\r\na=1\r\nb=\xF5\xFB\r\n"},
        {"utf8", "\xEF\xBB\xBF[S]\r\na=1\r\n", "\xEF\xBB\xBF[S]\r\na=1\r\nb=\xC5\x91\xC5\xB1\r\n"},
        {"utf16", Utf16File(u"[S]\r\na=1\r\n"), Utf16File(u"[S]\r\na=1\r\nb=őű\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path, c.before);
        EXPECT_TRUE(Write(u"S", u"b", u"őű"));
        EXPECT_EQ(ReadAll(path), c.after);
        EXPECT_EQ(Read(u"S", u"b"), u"őű");
    }
}

TEST_F(IniTest, ReplacedValueKeepsNeighbourLinesByteForByte)
{
    // Mixes LF, CR LF and a lone CR on purpose, and ends without a line break: lines that are not
    // touched must keep whichever they have.
    WriteAll(path, "; top comment\n[Main]\r\n  Name = old value \n;note\rOther=1\r\n\r\n[Next]\nq=2");
    // The changed line loses its indentation and the blanks around the equals sign and at the end,
    // but keeps its own LF.
    EXPECT_TRUE(Write(u"main", u"name", u"new"));
    EXPECT_EQ(ReadAll(path), "; top comment\n[Main]\r\nName=new\n;note\rOther=1\r\n\r\n[Next]\nq=2");
    // The new line goes after Other=1, the last line with content, so the blank line still
    // separates the sections.
    EXPECT_TRUE(Write(u"Main", u"added", u"3"));
    EXPECT_EQ(ReadAll(path), "; top comment\n[Main]\r\nName=new\n;note\rOther=1\r\nadded=3\r\n\r\n[Next]\nq=2");
    // The last line has no line break, so it gets one before the new key. Otherwise the two would
    // run together as q=2r=4.
    EXPECT_TRUE(Write(u"Next", u"r", u"4"));
    EXPECT_EQ(ReadAll(path),
              "; top comment\n[Main]\r\nName=new\n;note\rOther=1\r\nadded=3\r\n\r\n[Next]\nq=2\r\nr=4\r\n");
}

TEST_F(IniTest, WritePlacesAndRemovesLines)
{
    // A row with a null value removes a key, and one with a null key as well removes a section
    // together with its comments and blank lines.
    struct Case {
        std::string before;
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
        std::string after;
    };
    const Case cases[] = {
        // new section after a file without a final line break
        {"[A]\r\nx=1", u"B", u"y", u"2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"[A]\r\nx=1", u"A", u"y", u"2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"[A]", u"A", u"y", u"2", "[A]\r\ny=2\r\n"},
        {"", u"A", u"y", u"2", "[A]\r\ny=2\r\n"},
        // keys before the first section belong to none
        {"y=1\n", u"A", u"y", u"2", "y=1\n[A]\r\ny=2\r\n"},
        // after the last non-blank line, a comment counting as one
        {"[A]\r\n\r\n;c\r\n\r\n[B]\r\n", u"A", u"k", u"v", "[A]\r\n\r\n;c\r\nk=v\r\n\r\n[B]\r\n"},
        // the first matching section and key, with the file's spelling
        {"[a]\nK = 1\nk=0\n[A]\nk=2\n", u" A ", u"k", u"3", "[a]\nK=3\nk=0\n[A]\nk=2\n"},
        // a key without '=' gets one
        {"[A]\nflag\n", u"A", u"FLAG", u"1", "[A]\nflag=1\n"},
        // removing a key line with its terminator
        {"[A]\r\nx=1\r\ny=2\r\n", u"A", u"x", nullptr, "[A]\r\ny=2\r\n"},
        {"[A]\r\nx=1\r\ny=2", u"A", u"y", nullptr, "[A]\r\nx=1\r\n"},
        // removing the first matching section up to the next header
        {"[A]\r\nx=1\r\n;c\r\n\r\n[B]\r\nz=1\r\n[a]\r\nw=2\r\n", u"a", nullptr, nullptr,
         "[B]\r\nz=1\r\n[a]\r\nw=2\r\n"},
        {"top\n[B]\nz=1\n[A]\nx=1", u"A", nullptr, nullptr, "top\n[B]\nz=1\n"},
    };
    // Each row starts from freshly planted bytes, so the rows do not depend on their order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        WriteAll(path, c.before);
        EXPECT_TRUE(Write(c.section, c.key, c.value));
        EXPECT_EQ(ReadAll(path), c.after);
    }
}

TEST_F(IniTest, NothingToChangeWritesNothing)
{
    // Deleting what does not exist counts as success, even when there is no file at all.
    EXPECT_TRUE(Write(u"A", u"x", nullptr));
    EXPECT_TRUE(Write(u"A", nullptr, nullptr));
    EXPECT_EQ(access(path.c_str(), F_OK), -1); // no file made for nothing

    WriteAll(path, "[A]\nx=\"1\"\n");
    const ino_t before = InodeOf(path);
    EXPECT_TRUE(Write(u"A", u"missing", nullptr));
    EXPECT_TRUE(Write(u"Missing", nullptr, nullptr));
    // The value given here equals the text in the file, quotes included, so there is nothing to
    // save.
    EXPECT_TRUE(Write(u"A", u"x", u"\"1\""));
    EXPECT_EQ(InodeOf(path), before); // every save renames a new file in: none happened
    EXPECT_EQ(ReadAll(path), "[A]\nx=\"1\"\n");
}

TEST_F(IniTest, InjectionIsRefused)
{
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    };
    // Each row would break the line structure or could not be read back: a bracket or line break
    // in a section name, an equals sign or line break in a key, a key that reads as a header or,
    // once trimmed, as a comment, a blank or missing name, or a line break in a value that would
    // start a line of its own.
    const Case cases[] = {
        {u"a]b", u"k", u"v"},   {u"a\nb", u"k", u"v"}, {u"a\rb", u"k", u"v"},     {u"S", u"k=v", u"x"},
        {u"S", u"[T]", u"x"},   {u"S", u" ;c", u"x"},  {u"S", u"k\r\nj", u"x"},   {u"S", u"k", u"v\r\nevil=1"},
        {u"S", u"k", u"v\nx"},  {u"S", u"  ", u"v"},   {u"", u"k", u"v"},         {nullptr, u"k", u"v"},
    };
    WriteAll(path, "[S]\r\nk=old\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.section) + " / " + Narrow(c.key) + " / " + Narrow(c.value));
        // Cleared first, so the error checked below must come from this very call.
        SetLastError(0);
        EXPECT_FALSE(Write(c.section, c.key, c.value));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(ReadAll(path), "[S]\r\nk=old\r\n");

    auto doc = vx::IniDocument::Parse("[S]\r\n");
    ASSERT_TRUE(doc);
    // The explicit length carries the NUL into the string. The profile functions take terminated
    // text and could not pass one, so the document is tested directly.
    EXPECT_FALSE(doc->Set(u"S", u"k", std::u16string(u"a\0b", 3)));
    EXPECT_FALSE(doc->Modified());
}

TEST_F(IniTest, LossyWriteUsesQuestionMarksAndSaysSo)
{
    // Neither character exists in 1250, so each becomes one question mark. The write still
    // succeeds, and only the last error reports the loss.
    EXPECT_TRUE(Write(u"S", u"k", u"日本"));
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(ReadAll(path), "[S]\r\nk=??\r\n");
    EXPECT_EQ(Read(u"S", u"k"), u"??");
    // A write that loses nothing resets the error, so a caller does not see the loss of an earlier
    // one.
    EXPECT_TRUE(Write(u"S", u"k", u"ok"));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    vx::IniDocument doc;
    bool lossy = false;
    // Both characters exist in 1250, as 80 and F5, so the flag stays false. The next call adds one
    // that does not.
    EXPECT_TRUE(doc.Set(u"S", u"k", u"€ő", &lossy));
    EXPECT_FALSE(lossy);
    EXPECT_TRUE(doc.Set(u"S", u"k", u"€ő日", &lossy));
    EXPECT_TRUE(lossy);
    EXPECT_EQ(doc.Serialize(), "[S]\r\nk=\x80\xF5?\r\n");
}

TEST_F(IniTest, UnreadableFileIsNeitherReadNorReplaced)
{
    // Past the size limit (a sparse file, so nothing large is written).
    WriteAll(path, "[S]\r\nk=v\r\n");
    // Extends the file one byte past the limit; the added part is a hole that reads as zeros.
    ASSERT_EQ(truncate(path.c_str(), off_t(vx::kMaxIniFileSize) + 1), 0);
    EXPECT_EQ(Read(u"S", u"k"), u"<default>");
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 7, file.c_str()), 7u);
    // A write has to refuse a file it could not load, since saving would replace its contents with
    // the new key alone.
    EXPECT_FALSE(Write(u"S", u"k", u"new"));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(size_t(st.st_size), vx::kMaxIniFileSize + 1);
    std::ifstream in(path, std::ios::binary);
    std::string head(10, '\0');
    // The first ten bytes are exactly the text planted above, so the refused write left the start
    // intact as well.
    in.read(head.data(), 10);
    EXPECT_EQ(head, "[S]\r\nk=v\r\n");

    // A folder where the file should be.
    const std::u16string folder = Wide(dir + "/sub");
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", folder.c_str()));
}

TEST_F(IniTest, FailedSaveLeavesOldFile)
{
    WriteAll(path, "[S]\r\nk=v\r\n");
    // A file size limit makes the save fail halfway, whoever runs the test.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again afterwards. Twelve bytes
    // are fewer than the new contents need.
    small.rlim_cur = 12;
    // The default action of SIGXFSZ ends the process. When it is ignored, the write past the limit
    // fails with an error that the save can report.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const BOOL ok = Write(u"S", u"k", u"a value longer than the limit");
    // Restored before any check, because the limit holds for the whole process and would also hit
    // other files it writes.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(ReadAll(path), "[S]\r\nk=v\r\n");
    EXPECT_EQ(Read(u"S", u"k"), u"v");
    // The shell command exits with 0 only if the folder holds exactly one entry, the old file.
    EXPECT_EQ(std::system(("test $(ls -A '" + dir + "' | wc -l) = 1").c_str()), 0); // no temporary left
}

TEST_F(IniTest, BareNameLivesInSettingsFolder)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv. The pointer itself is then
    // used only to tell whether the variable was set.
    const std::string saved = old ? old : "";
    const std::string config = dir + "/config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    // A name without a folder is looked up in the application's folder below XDG_CONFIG_HOME. A
    // missing file gives the default.
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 5, u"favorite.ini"), 5u);
    EXPECT_EQ(access(config.c_str(), F_OK), -1); // reading creates nothing
    // The first write creates the missing folders too, and the one holding the file is open to its
    // owner only, as the mode check below shows.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"12", u"favorite.ini"));
    EXPECT_EQ(ReadAll(config + "/vellix/favorite.ini"), "[S]\r\nk=12\r\n");
    struct stat st;
    ASSERT_EQ(stat((config + "/vellix").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 5, u"favorite.ini"), 12u);
    // Also a bare name by its form, but it would lead out of the settings folder.
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"1", u".."));

    // Unset and empty are different states, so a variable that was not set before is removed
    // rather than set to an empty text.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(IniTest, ConcurrentWritersLoseNothing)
{
    constexpr int kThreads = 6;
    constexpr int kKeys = 15;
    std::vector<std::thread> threads;
    // Every thread changes the same section of the same file. A writer that loaded the file before
    // another's save and saved after it would drop the other's key.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int k = 0; k < kKeys; ++k) {
                const std::u16string key = Wide("t" + std::to_string(t) + "k" + std::to_string(k));
                // The value t * 100 + k is different for each thread and key, so a mixed-up line
                // cannot pass for the right one.
                const std::u16string value = Wide(std::to_string(t * 100 + k));
                EXPECT_TRUE(WritePrivateProfileStringW(u"S", key.c_str(), value.c_str(), file.c_str()));
                // Reads its own key back at once, while the other threads go on writing.
                EXPECT_EQ(GetPrivateProfileIntW(u"S", key.c_str(), -1, file.c_str()), UINT(t * 100 + k));
            }
        });
    for (auto& th : threads)
        th.join();
    // Only after all the threads have ended can all 90 keys be expected together; a key lost to a
    // later save would read as -1.
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k) {
            const std::u16string key = Wide("t" + std::to_string(t) + "k" + std::to_string(k));
            EXPECT_EQ(GetPrivateProfileIntW(u"S", key.c_str(), -1, file.c_str()), UINT(t * 100 + k));
        }
}

// ---- Reading ----

TEST_F(IniTest, ReadMatchesNamesWithoutCaseAndFirstWins)
{
    WriteAll(path, "\xEF\xBB\xBF" "lost=pre\r\n"
                   "[Árvíztűrő]\r\n"
                   "Kulcs = első \r\n"
                   "kulcs=második\r\n"
                   "flag\r\n"
                   "[ÁRVÍZTŰRŐ]\r\n"
                   "más=x\r\n"
                   "[Quotes]\r\n"
                   "d=\"a b\"\r\n"
                   "s=' c '\r\n"
                   "one=\"\r\n"
                   "mixed=\"x'\r\n"
                   "inner=a\"b\"\r\n"
                   "empty=\"\"\r\n"
                   "twice=\"\"x\"\"\r\n");
    // Case is ignored beyond ASCII as well: Á matches á, and Ű matches ű. The first of two equal
    // keys wins.
    EXPECT_EQ(Read(u"árvízTŰRŐ", u"KULCS"), u"első");
    // Blanks and tabs around the names asked for are trimmed before the search.
    EXPECT_EQ(Read(u" árvíztűrő\t", u" kulcs "), u"első");
    EXPECT_EQ(Read(u"árvíztűrő", u"más"), u"<default>"); // the later duplicate section is ignored
    EXPECT_EQ(Read(u"árvíztűrő", u"flag"), u"");          // a line without '=' has an empty value
    // A key before the first header belongs to no section and is not found in the one that
    // follows.
    EXPECT_EQ(Read(u"árvíztűrő", u"lost"), u"<default>");

    // One pair of equal quotes is taken off, and only one: ""x"" becomes "x". A single quote mark
    // or two of different kinds stay, and blanks inside a removed pair survive.
    const std::pair<const char16_t*, const char16_t*> quotes[] = {
        {u"d", u"a b"}, {u"s", u" c "},  {u"one", u"\""}, {u"mixed", u"\"x'"},
        {u"inner", u"a\"b\""}, {u"empty", u""}, {u"twice", u"\"x\""},
    };
    for (const auto& [key, value] : quotes)
        EXPECT_EQ(Read(u"Quotes", key), value) << Narrow(key);
}

TEST_F(IniTest, ReadCutsToBufferAndTrimsDefault)
{
    WriteAll(path, "[S]\nk=abcdef\n");
    // The size includes the terminator, so 4 leaves room for three characters, 7 holds all six,
    // and 1 holds only the terminator.
    EXPECT_EQ(Read(u"S", u"k", nullptr, 4), u"abc");
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(Read(u"S", u"k", nullptr, 7), u"abcdef");
    EXPECT_EQ(Read(u"S", u"k", nullptr, 1), u"");
    // The default loses its trailing blanks, and the next line shows that it is cut to the buffer
    // like a value.
    EXPECT_EQ(Read(u"S", u"none", u"dflt   "), u"dflt");
    EXPECT_EQ(Read(u"none", u"k", u"default value", 4), u"def");
    EXPECT_EQ(Read(u"S", u"none", nullptr), u"");

    file = Wide(dir + "/missing.ini");
    EXPECT_EQ(Read(u"S", u"k", u"x "), u"x");
    // The default is returned either way; the last error tells a missing file from a missing key.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    char16_t sentinel[2] = {u'#', u'#'};
    // With a size of 0 there is no room even for a terminator, so the buffer must stay untouched.
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"d", sentinel, 0, file.c_str()), 0u);
    EXPECT_EQ(sentinel[0], u'#');
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"d", nullptr, 10, file.c_str()), 0u);
}

TEST_F(IniTest, ReadListsEndWithTwoNuls)
{
    WriteAll(path, "[One]\r\na=1\r\nbb = 2\r\nA=dup\r\n;c\r\n[Two]\r\n[one]\r\nc=3\r\n[]\r\n");
    DWORD n = 0;
    // The s suffix keeps the NULs inside the literal. The count takes in the NUL after each name
    // but not the final one: 3 + 1 + 3 + 1 = 8. The repeated [one] and the nameless [] are not
    // listed.
    EXPECT_EQ(ReadList(nullptr, 12, &n), u"One\0Two\0\0###"s);
    EXPECT_EQ(n, 8u);
    // Only the first section of that name is listed, without its comment and without A, which
    // repeats a.
    EXPECT_EQ(ReadList(u"ONE", 7, &n), u"a\0bb\0\0#"s);
    EXPECT_EQ(n, 5u);
    // Too small: as much as fits, two NULs, size - 2.
    EXPECT_EQ(ReadList(u"one", 5, &n), u"a\0b\0\0"s);
    EXPECT_EQ(n, 3u);
    // The cut falls right after the NUL that ends One, so 4 units are counted and two more NULs
    // close the list.
    EXPECT_EQ(ReadList(nullptr, 6, &n), u"One\0\0\0"s);
    EXPECT_EQ(n, 4u);
    // An unknown section still gives a properly ended empty list: two NULs and a count of 0.
    EXPECT_EQ(ReadList(u"none", 4, &n), u"\0\0##"s);
    EXPECT_EQ(n, 0u);

    std::vector<char16_t> buf(20, u'#');
    // Unlike the key list, this gives whole lines: the blanks in "bb = 2" and the repeated A stay,
    // and only the comment is dropped. The count is 4 + 7 + 6 = 17.
    n = GetPrivateProfileSectionW(u"one", buf.data(), 20, file.c_str());
    EXPECT_EQ(std::u16string(buf.data(), 18), u"a=1\0bb = 2\0A=dup\0\0"s);
    EXPECT_EQ(n, 17u);
    n = GetPrivateProfileSectionW(u"one", buf.data(), 8, file.c_str());
    EXPECT_EQ(std::u16string(buf.data(), 8), u"a=1\0bb\0\0"s);
    EXPECT_EQ(n, 6u);
    n = GetPrivateProfileSectionNamesW(buf.data(), 20, file.c_str());
    EXPECT_EQ(std::u16string(buf.data(), 9), u"One\0Two\0\0"s);
    EXPECT_EQ(n, 8u);
}

TEST_F(IniTest, ReadInt)
{
    WriteAll(path, "[S]\r\nneg=-5\r\nlead= 12abc\r\nword=abc\r\nempty=\r\nplus=+7\r\nbig=4294967295\r\n"
                   "quoted=\" 42\"\r\nsign=-\r\n");
    // Leading blanks are skipped and reading stops at the first character that is not a digit, so
    // " 12abc" gives 12. Quotes come off first, so " 42" in quotes gives 42. A key that exists
    // without a number gives 0; the default is only for a missing one.
    const std::pair<const char16_t*, UINT> cases[] = {
        {u"neg", UINT(-5)}, {u"lead", 12u},   {u"word", 0u},        {u"empty", 0u},   {u"plus", 7u},
        {u"big", 0xFFFFFFFFu}, {u"quoted", 42u}, {u"sign", 0u},        {u"missing", UINT(-1)},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(GetPrivateProfileIntW(u"S", key, -1, file.c_str()), expected) << Narrow(key);
    }
    EXPECT_EQ(GetPrivateProfileIntA("S", "neg", 0, path.c_str()), UINT(-5));
    EXPECT_EQ(GetPrivateProfileIntW(u"Other", u"neg", 3, file.c_str()), 3u);
}

TEST_F(IniTest, BadInputReadsTheGoodKeys)
{
    // The s suffix is needed here and below, as otherwise the text would end at its first NUL.
    std::string bytes = "[Good]\r\nfirst=1\r\nbin\0ary=x\r\n"s;
    bytes += "k" + std::string(1 << 20, 'x') + "=y\r\n";
    bytes += "\x81\x00\xFF\r\x8D\n=\n[\n]]\n"s;
    bytes += "[Good2]\r\nnul=ab\0cd\r\nlast=2\r\n"s;
    bytes += "[Big]\r\nline=" + std::string(1 << 20, 'v') + "\r\n";
    WriteAll(path, bytes);
    EXPECT_EQ(Read(u"Good", u"first"), u"1");
    EXPECT_EQ(Read(u"Good", u"bin"), u""); // the NUL ends the line as the reader sees it
    EXPECT_EQ(Read(u"Good2", u"nul"), u"ab");
    EXPECT_EQ(Read(u"Good2", u"last"), u"2");
    // One unit more than the line has, for the terminator.
    EXPECT_EQ(Read(u"Big", u"line", nullptr, (1 << 20) + 1), std::u16string(1 << 20, u'v'));
    const std::u16string longKey = u"k" + std::u16string(1 << 20, u'x');
    EXPECT_EQ(Read(u"Good", longKey.c_str()), u"y");

    // A broken double-byte character before a line break stays on its own line.
    vx::SetAnsiCodePage(932);
    // 82 is a lead byte in 932. Pairing it with the byte after it would swallow the line break
    // and, with it, the next key or header.
    WriteAll(path, "[S]\r\nbad=\x82\r\ngood=1\r\nbad2=\x82\n[T]\nx=2");
    EXPECT_EQ(Read(u"S", u"good"), u"1");
    EXPECT_EQ(Read(u"T", u"x"), u"2");
    EXPECT_EQ(Read(u"S", u"bad").size(), 1u);

    // A UTF-16 file with a stray last byte, then a section added behind it.
    vx::SetAnsiCodePage(1250);
    // The extra byte makes the length odd, so the last character is only half there and reads as
    // U+FFFD.
    WriteAll(path, Utf16File(u"[S]\r\nk=v") + "A");
    EXPECT_EQ(Read(u"S", u"k"), u"v\xFFFD");
    EXPECT_TRUE(Write(u"T", u"n", u"1"));
    EXPECT_EQ(Read(u"T", u"n"), u"1");
    // The stray byte 41 has been completed with a zero byte and now reads as A. Without that,
    // everything added after it would be shifted by one byte and unreadable.
    EXPECT_EQ(ReadAll(path), Utf16File(u"[S]\r\nk=vA\r\n[T]\r\nn=1\r\n"));
}

// ---- The ANSI forms ----

TEST_F(IniTest, AnsiFormsRoundTripCp1250)
{
    EXPECT_TRUE(Write(u"Szöveg", u"betű", u"őű"));
    EXPECT_EQ(ReadAll(path), "[Sz\xF6veg]\r\nbet\xFB=\xF5\xFB\r\n");
    EXPECT_EQ(Read(u"SZÖVEG", u"BETŰ"), u"őű");

    char buf[260];
    // The names arrive as 1250 bytes with capital Ö and Ű and still match. The count is in bytes.
    EXPECT_EQ(GetPrivateProfileStringA("sz\xD6veg", "bet\xDB", "", buf, sizeof buf, path.c_str()), 2u);
    EXPECT_STREQ(buf, "\xF5\xFB");
    EXPECT_TRUE(WritePrivateProfileStringA("Sz\xF6veg", "m\xE1sik", "\xFB\xF5", path.c_str()));
    EXPECT_EQ(Read(u"Szöveg", u"másik"), u"űő");
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, sizeof buf, path.c_str()), 7u);
    EXPECT_EQ(std::string(buf, 8), "Sz\xF6veg\0\0"s);
    // In bytes, betű=őű and its NUL are 8 and másik=űő and its NUL are 9, which makes 17; the
    // final NUL is not counted.
    EXPECT_EQ(GetPrivateProfileSectionA("Sz\xF6veg", buf, sizeof buf, path.c_str()), 17u);
    EXPECT_EQ(std::string(buf, 18), "bet\xFB=\xF5\xFB\0m\xE1sik=\xFB\xF5\0\0"s);
}

TEST_F(IniTest, AnsiCutNeverSplitsDoubleByteCharacter)
{
    vx::SetAnsiCodePage(932);
    EXPECT_TRUE(Write(u"日本", u"k", u"日本語"));
    EXPECT_EQ(ReadAll(path), "[\x93\xFA\x96\x7B]\r\nk=\x93\xFA\x96\x7B\x8C\xEA\r\n");

    char buf[8];
    std::fill(std::begin(buf), std::end(buf), '#');
    // Three bytes fit before the terminator, but the third is only the lead byte of the second
    // character. It is dropped and the result is 2, with the last byte of the buffer left alone.
    EXPECT_EQ(GetPrivateProfileStringA("\x93\xFA\x96\x7B", "k", "", buf, 4, path.c_str()), 2u);
    EXPECT_EQ(std::string(buf, 4), "\x93\xFA\0#"s);
    // One byte more, and the second character fits whole.
    EXPECT_EQ(GetPrivateProfileStringA("\x93\xFA\x96\x7B", "k", "", buf, 5, path.c_str()), 4u);
    EXPECT_STREQ(buf, "\x93\xFA\x96\x7B");

    // A list cut inside a character: the character goes, the result is still size - 2.
    std::fill(std::begin(buf), std::end(buf), '#');
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, 5, path.c_str()), 3u);
    // The half character is overwritten with a NUL, so three NULs follow the two bytes, and the
    // byte beyond the given size still holds its '#'.
    EXPECT_EQ(std::string(buf, 6), "\x93\xFA\0\0\0#"s);
}

// ---- The cache ----

TEST_F(IniTest, CacheSeesEveryChange)
{
    WriteAll(path, "[S]\r\nk=1\r\n");
    SetMtime(path, 1577836800); // an old file is kept in the cache
    EXPECT_EQ(Read(u"S", u"k"), u"1");

    // Rewritten in place with the same size: the time tells.
    WriteAll(path, "[S]\r\nk=2\r\n");
    // 86400 seconds later than before, while the size stays the same.
    SetMtime(path, 1577923200);
    EXPECT_EQ(Read(u"S", u"k"), u"2");

    // Replaced by another file with the same size and time: the inode tells.
    WriteAll(path + ".new", "[S]\r\nk=3\r\n");
    // Exactly the time of the file it replaces, so neither time nor size gives the change away.
    SetMtime(path + ".new", 1577923200);
    ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
    EXPECT_EQ(Read(u"S", u"k"), u"3");

    // A file whose time is recent (here: ahead of the clock) may change again within the
    // same timestamp tick: it is not trusted to the cache.
    const time_t ahead = time(nullptr) + 3600;
    WriteAll(path, "[S]\r\nk=4\r\n");
    SetMtime(path, ahead);
    EXPECT_EQ(Read(u"S", u"k"), u"4");
    WriteAll(path, "[S]\r\nk=5\r\n");
    // The same size and time as the version just read, so a cached copy would still return 4.
    SetMtime(path, ahead);
    EXPECT_EQ(Read(u"S", u"k"), u"5");

    // The same bytes under another ANSI code page.
    WriteAll(path, "[S]\r\nk=\x93\xFA\r\n");
    SetMtime(path, 1577836800);
    // In 1250 the two bytes are two characters, a quotation mark and ú; in 932 they form the
    // single character below. The file does not change between the two reads, so the cached text
    // has to depend on the code page.
    EXPECT_EQ(Read(u"S", u"k"), u"\u201C\u00FA");
    vx::SetAnsiCodePage(932);
    EXPECT_EQ(Read(u"S", u"k"), u"日");

    // Our own writes update what is cached.
    EXPECT_TRUE(Write(u"S", u"k", u"本"));
    EXPECT_EQ(Read(u"S", u"k"), u"本");
}

// ---- The document ----

TEST_F(IniTest, DocumentKeepsBytesItDidNotChange)
{
    // Includes text without sections, mixed line ends, bytes that are invalid in their encoding, a
    // UTF-16 file of odd length and a mark with nothing after it.
    const std::string inputs[] = {
        "",
        "no sections\n\n\r\r\n",
        "[A]\r\nk=v\n;c\r  x = y  \r\n\r\n[B]\n\x81\x00\xFF garbage\n"s,
        "\xEF\xBB\xBF[\xC3\x81]\nk=\xC3\xA1\xFF\n",
        Utf16File(u"[A]\r\nk=v\n") + "Z",
        std::string("\xFF\xFE", 2),
    };
    for (const auto& input : inputs) {
        auto doc = vx::IniDocument::Parse(input);
        ASSERT_TRUE(doc);
        // Lines that were not changed must come back from their original bytes, since decoding and
        // encoding again could not restore the invalid ones.
        EXPECT_EQ(doc->Serialize(), input);
        EXPECT_FALSE(doc->Modified());
    }
    // Untouched anonymous pages cost nothing, so the limit is checked without a big copy.
    const size_t big = vx::kMaxIniFileSize + 1;
    void* pages = mmap(nullptr, big, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    // The length alone must make the parse fail, before the text is decoded.
    EXPECT_FALSE(vx::IniDocument::Parse(std::string_view(static_cast<const char*>(pages), big)));
    munmap(pages, big);
}

TEST_F(IniTest, DocumentNamesAndEdits)
{
    auto doc = vx::IniDocument::Parse("x=0\n[One]\na=1\nA=2\nb\n;c=3\n[two]\n[ONE]\nd=4\n[]\n=5\n");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Encoding(), vx::IniEncoding::Ansi);
    // ONE repeats One and [] has no name, so neither is listed, and x=0 stands before the first
    // header and adds none.
    EXPECT_EQ(doc->SectionNames(), (std::vector<std::u16string>{u"One", u"two"}));
    EXPECT_EQ(doc->KeyNames(u"one"), (std::vector<std::u16string>{u"a", u"b"}));
    // Lines keep the repeated key that KeyNames leaves out; only the comment is missing.
    EXPECT_EQ(doc->SectionLines(u"one"), (std::vector<std::u16string>{u"a=1", u"A=2", u"b"}));
    EXPECT_EQ(doc->Get(u"one", u"A"), u"1");
    // The key d exists only in the later section of the same name, which is hidden as long as the
    // first one is there.
    EXPECT_EQ(doc->Get(u"one", u"d"), std::nullopt);
    EXPECT_EQ(doc->Get(u"", u""), u"5"); // nameless, but readable

    // Removes only the first match, with its comment, and so uncovers the later section.
    EXPECT_TRUE(doc->DeleteSection(u"one"));
    EXPECT_EQ(doc->Get(u"one", u"d"), u"4"); // the duplicate now comes first
    EXPECT_TRUE(doc->DeleteKey(u"ONE", u"D"));
    // Here a missing key gives false, whereas the profile function reports success for the same
    // request.
    EXPECT_FALSE(doc->DeleteKey(u"ONE", u"D"));
    EXPECT_TRUE(doc->Set(u"two", u"e", u"5"));
    EXPECT_TRUE(doc->Modified());
    // The added line ends in CR LF although the others end in LF, and those keep their own.
    EXPECT_EQ(doc->Serialize(), "x=0\n[two]\ne=5\r\n[ONE]\n[]\n=5\n");
}
