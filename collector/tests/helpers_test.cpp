// Paths, names and the output folder.
#include "vx/base/codepage.h"
#include "vx/base/registry.h"
#include "vx/collector/helpers.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace vx::collector;

// Tests the collector's path rules: joining a folder and a name, telling names fit for a file,
// making the output folder, and listing and deleting a tree. The tests share no fixture and make a
// temporary directory where they need real folders. Two of them change state of the whole process,
// the ANSI code page and TMPDIR, and set it again before they end.
TEST(CollectorPaths, CombinePathJoinsWithOneSeparator)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"/tmp/out", "nodeID.txt", "/tmp/out/nodeID.txt"},
        {"/tmp/out/", "nodeID.txt", "/tmp/out/nodeID.txt"},
        {"", "QVXC_20240305", "QVXC_20240305"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CombinePath(c.folder, c.name), c.joined);
}

TEST(CollectorPaths, OnlyPlainNamesNameFilesOfTheTree)
{
    // The length 5 given for the NUL case keeps that character inside the string; without it the
    // literal would end as the plain name "nul".
    struct Case {
        std::u16string name;
        bool plain;
    } cases[] = {
        {u"VX-T12 Sample", true},
        {u"Quillon VX-T12 Sample.ini", true},
        {u"a..b", true},
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"../../etc/passwd", false},
        {u"sub/name", false},
        {u"back\\slash", false},
        {std::u16string(u"nul\0x", 5), false},
        {std::u16string(259, u'n'), true},
        {std::u16string(260, u'n'), false},
        // 130 characters of two bytes each in a double-byte page: 260 bytes.
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainName(c.name), c.plain) << vx::ToUtf8(c.name);
    // The limit of 259 counts bytes in the ANSI code page, not characters: in page 932 this letter
    // takes 2, so 129 make 258 and fit, while 130 make 260.
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    EXPECT_TRUE(IsPlainName(std::u16string(129, u'\u3042')));
    EXPECT_FALSE(IsPlainName(std::u16string(130, u'\u3042')));
    vx::SetAnsiCodePage(1250);
}

TEST(CollectorPaths, EachRunGetsAFreshPrivateFolderInTheUsersTemporaryFolder)
{
    vx::test::TempDir tmp;
    // setenv may invalidate the pointer from getenv, so the value is copied first and the pointer
    // then tells just whether the variable was set. The variable is put back before the
    // assertions, because a fatal one returns at once.
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    const std::string a = MakeOutputFolder();
    const std::string b = MakeOutputFolder();
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(tmp.path() + "/", 0), 0u) << a;
    const std::string base = std::filesystem::path(a).filename().string();
    EXPECT_EQ(base.rfind(vx::ToUtf8(MakeOutputFolderName()) + "-", 0), 0u) << base;
    struct stat st{};
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(CollectorPaths, FileListAndRemovalStayInsideTheFolder)
{
    vx::test::TempDir tmp;
    const std::string out = tmp / "out";
    const std::string outside = tmp / "outside";
    std::filesystem::create_directories(out + "/Log");
    std::filesystem::create_directories(out + "/PrintVolume/q");
    std::filesystem::create_directories(outside);
    vx::test::WriteAll(out + "/nodeID.txt", "x");
    vx::test::WriteAll(out + "/Log/vxgather.log", "x");
    vx::test::WriteAll(out + "/PrintVolume/q/d.ini", "x");
    vx::test::WriteAll(outside + "/keep.txt", "keep");
    ASSERT_EQ(symlink(outside.c_str(), (out + "/link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (out + "/filelink").c_str()), 0);
    // Neither link is listed or followed, and the expected order is by bytes, capitals before the
    // "n" of nodeID.txt.
    EXPECT_EQ(ListFilesRecursive(out),
              (std::vector<std::string>{out + "/Log/vxgather.log", out + "/PrintVolume/q/d.ini", out + "/nodeID.txt"}));
    // Trailing slashes are accepted, and the links go while what they point to stays.
    EXPECT_TRUE(RemoveFolderTree(out + "//"));
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(vx::test::ReadAll(outside + "/keep.txt"), "keep");
}

} // namespace
