// qpk packages from tq3 files and the template route into them.
#include "lcx_dll.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using namespace lcxtest;

// Hex escapes swallow every hex digit that follows, so each one here must end at a character such
// as %, a backslash, ! or i. The prologue is 42 bytes long and the commands are 8.
const std::string kPrologue = "\x1B%-12345X@PJL ENTER LANGUAGE=PCL\x0A\x1B\x0D!12355F";
const std::string kCommands = "\x1BiFI\x1BiFD";

// A tq3-like file of n bytes: 0, 1, 2, ... wrapping.
std::string Source(size_t n)
{
    std::string s(n, '\0');
    // Byte i is i * 7 + 3 cut to a char: 3, 10, 17 and so on. As 7 is odd, values repeat only
    // after 256 bytes, so a shifted or misplaced slice shows up in a comparison.
    for (size_t i = 0; i < n; ++i)
        s[i] = char(i * 7 + 3);
    return s;
}

class LcxQpk : public ::testing::Test {
protected:
    std::string Package(Dll& d, const std::string& tq3, int expect = 1)
    {
        vx::test::WriteAll(dir / "in.tq3", tq3);
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_EQ(d.CnvTq3ToQpk((dir / "in.tq3").c_str(), (dir / "out.qpk").c_str()), expect);
        return vx::test::ReadAll(dir / "out.qpk");
    }
    vx::test::TempDir dir;
};

TEST_F(LcxQpk, PackageOfAMessageFile)
{
    Dll* d = Load("LcxZN70");
    ASSERT_NE(d, nullptr);
    vx::test::WriteAll(dir / "m.msq", "[Message]\nPrinterID=3135\n[MsgData1]\nPrintMsg=A\n");
    ASSERT_EQ(d->CnvMsqToTq3((dir / "m.msq").c_str(), (dir / "m.tq3").c_str()), 1);
    const std::string tq3 = vx::test::ReadAll(dir / "m.tq3");
    ASSERT_EQ(tq3.size(), 1706u);
    ASSERT_EQ(d->CnvTq3ToQpk((dir / "m.tq3").c_str(), (dir / "m.qpk").c_str()), 1);
    EXPECT_EQ(d->TcGetLastError(), 0);
    // The explicit count 6 keeps the zero byte in the name. After the first 64 bytes comes a
    // four-byte little-endian length, 0x066A = 1642, which is 1706 - 64.
    const std::string expected = kPrologue + std::string("ZN-70\0", 6) + kCommands + tq3.substr(0, 64) +
                                 std::string("\x6A\x06\0\0", 4) + tq3.substr(64);
    // Checks the expected string itself: 42 + 6 + 8 + 64 + 4 + 1642 = 1766.
    ASSERT_EQ(expected.size(), 1766u);
    EXPECT_EQ(vx::test::ReadAll(dir / "m.qpk"), expected);
}

TEST_F(LcxQpk, ShortOddAndPaddedSources)
{
    Dll* zn70 = Load("LcxZN70");
    Dll* zn75 = Load("LcxZN75N");
    ASSERT_TRUE(zn70 && zn75);
    const std::string head70 = kPrologue + std::string("ZN-70\0", 6) + kCommands;
    const std::string s65 = Source(65), s40 = Source(40), s64 = Source(64);
    // The four bytes put in after byte 64 repeat source bytes 16 to 19 and are not computed: a
    // computed length would be 1 here. The total, 56 + 64 + 4 + 1 = 125, is odd, so a zero byte is
    // added.
    EXPECT_EQ(Package(*zn70, s65), head70 + s65.substr(0, 64) + s65.substr(16, 4) + s65.substr(64) + std::string(1, '\0'));
    EXPECT_EQ(Package(*zn70, s40), head70 + s40);
    // Exactly 64 bytes leave nothing after the header, so no length field is put in.
    EXPECT_EQ(Package(*zn70, s64), head70 + s64);
    EXPECT_EQ(Package(*zn70, Source(39)), head70 + Source(39) + std::string(1, '\0'));
    // "ZN-75N" and its zero byte make the count odd: one padding byte.
    EXPECT_EQ(Package(*zn75, s40), kPrologue + std::string("ZN-75N\0\0", 8) + kCommands + s40);
    struct Row {
        const char* build;
        std::string name;
    };
    // VX-740C has seven letters, so its zero byte already makes the count even and no padding
    // follows.
    for (const Row& r : {Row{"LcxWB28N", std::string("WB-28N\0\0", 8)}, Row{"LcxWB64N", std::string("WB-64N\0\0", 8)},
                         Row{"LcxVX740C", std::string("VX-740C\0", 8)}, Row{"LcxVX750CN", std::string("VX-750CN\0\0", 10)}}) {
        Dll* d = Load(r.build);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Package(*d, s40), kPrologue + r.name + kCommands + s40) << r.build;
    }
}

TEST_F(LcxQpk, FailureIsReportedAndKeepsTheDestination)
{
    Dll* d = Load("LcxZN70");
    ASSERT_NE(d, nullptr);
    const std::string dst = dir / "keep.qpk";
    vx::test::WriteAll(dst, "old");
    EXPECT_EQ(d->CnvTq3ToQpk((dir / "missing.tq3").c_str(), dst.c_str()), 0);
    EXPECT_EQ(d->TcGetLastError(), 3);
    // An empty source gives the same error as a missing one.
    vx::test::WriteAll(dir / "empty.tq3", "");
    EXPECT_EQ(d->CnvTq3ToQpk((dir / "empty.tq3").c_str(), dst.c_str()), 0);
    EXPECT_EQ(d->TcGetLastError(), 3);
    EXPECT_EQ(vx::test::ReadAll(dst), "old");
    vx::test::WriteAll(dir / "ok.tq3", Source(10));
    EXPECT_EQ(d->CnvTq3ToQpk((dir / "ok.tq3").c_str(), (dir / "no/dir/x.qpk").c_str()), 0);
    EXPECT_EQ(d->TcGetLastError(), 6);
    // Runs right after a failure, so the zero below shows that success clears the earlier error.
    EXPECT_EQ(d->CnvTq3ToQpk((dir / "ok.tq3").c_str(), dst.c_str()), 1);
    EXPECT_EQ(d->TcGetLastError(), 0);
}

TEST_F(LcxQpk, TemplateRouteLeavesNoIntermediate)
{
    // The intermediate lives in the user's private temporary folder, here under our own TMPDIR.
    const char* saved = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string savedValue = saved ? saved : "";
    setenv("TMPDIR", dir.path().c_str(), 1);
    Dll* d = Load("LcxZN70");
    ASSERT_NE(d, nullptr);
    vx::test::WriteAll(dir / "t.tdx", "[Template]\nPrinterID=3135\nTextNum=1\n");
    // The only dot at the end of this path is in the folder name. Replacing an extension from the
    // last dot would give out.TQ3, the user's file planted below.
    const std::string dst = dir / "out.old/label";
    mkdir((dir / "out.old").c_str(), 0700);
    vx::test::WriteAll(dir / "out.TQ3", "a user's file");
    vx::test::WriteAll(dst, "old");
    // A template without "Unit" fails: the route reports it and writes nothing.
    EXPECT_EQ(d->CnvTdxToQpk((dir / "t.tdx").c_str(), dst.c_str()), 0);
    EXPECT_EQ(d->TcGetLastError(), 6);
    EXPECT_EQ(vx::test::ReadAll(dst), "old");
    EXPECT_EQ(vx::test::ReadAll(dir / "out.TQ3"), "a user's file");
    int left = 0;
    // If the folder was never created, nothing can be left in it and the count stays 0.
    if (DIR* folder = opendir((dir.path() + "/vellix-" + std::to_string(getuid())).c_str())) {
        while (dirent* e = readdir(folder))
            left += std::string(e->d_name).find(".TQ3") != std::string::npos;
        closedir(folder);
    }
    EXPECT_EQ(left, 0);
    // An unset variable differs from an empty one, so it is removed again and not set to "".
    if (saved)
        setenv("TMPDIR", savedValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

} // namespace
