// The exported interface of every build, loaded as the library program loads it.
#include "lcx_dll.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using lcxtest::Dll;
using lcxtest::FreshDll;

// Loads the builds and checks their exported functions from outside: which ones exist, and what
// QueryInfo and GetKeyInfo answer. The expectations sit in tables, and loops call the loaded
// functions and compare. The last tests look at failing conversions, where the error code depends
// on what a build checks first and no output may remain, and at the calls by which a host sets
// code page, time zone, data folder and clock. A build added to kBuilds is covered by the export
// and failure tests, but needs rows of its own for the queries and key names.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

struct Build {
    const char* name;
    // The seven are Initialize, TcGetLastError, GetKeyInfo, QueryInfo and the Tdx, Csv and Bmp
    // conversions; the two Msq ones make nine and the two Qpk ones eleven. The four Lcx setters
    // are not in these numbers.
    int exportSet;  // 0 all eleven, 1 without packages, 2 the basic seven
};

const std::vector<Build> kBuilds = {
    {"LcxZN70", 0}, {"LcxZN75N", 0}, {"LcxWB28N", 0}, {"LcxWB64N", 0}, {"LcxVX740C", 0}, {"LcxVX750CN", 0},
    {"LcxWB62", 1}, {"LcxHX48", 1},  {"LcxHX43B", 1}, {"LcxWB33T", 1}, {"LcxHX41", 2},   {"LcxFV9", 2},
    {"LcxVX440", 2}, {"LcxVX620", 2}, {"LcxVX205", 2}, {"LcxFV8", 2},  {"LcxVX730", 2},
};

TEST(LcxExports, EachBuildExportsItsSet)
{
    for (const Build& b : kBuilds) {
        SCOPED_TRACE(b.name);
        Dll* d = lcxtest::Load(b.name);
        ASSERT_NE(d, nullptr) << dlerror();
        for (void* fn : {(void*)d->Initialize, (void*)d->TcGetLastError, (void*)d->GetKeyInfo, (void*)d->QueryInfo,
                         (void*)d->CnvTdxToTq3, (void*)d->CnvCsvToTq3, (void*)d->CnvBmpToTq3,
                         (void*)d->LcxSetAnsiCodePage, (void*)d->LcxSetClock, (void*)d->LcxSetTimeZone,
                         (void*)d->LcxSetModelDataFolder})
            EXPECT_NE(fn, nullptr);
        EXPECT_EQ(d->CnvMsqToTq3 != nullptr, b.exportSet < 2);
        EXPECT_EQ(d->CnvTq3ToMsq != nullptr, b.exportSet < 2);
        EXPECT_EQ(d->CnvTdxToQpk != nullptr, b.exportSet < 1);
        EXPECT_EQ(d->CnvTq3ToQpk != nullptr, b.exportSet < 1);
        // Nothing of the code inside leaks out.
        EXPECT_EQ(dlsym(d->handle, "GetPrivateProfileStringW"), nullptr);
        // dlsym with a handle also searches the libraries that one depends on, so a null answer
        // covers those too.
        EXPECT_EQ(dlsym(d->handle, "MulDiv"), nullptr);
        EXPECT_EQ(d->Initialize("3135"), 1);
    }
}

// Expected answers of one build, a column per query type. The arrays are matched by position with
// the loops in the test, so kinds has to keep the order of the local array of the same name.
struct QueryRow {
    const char* name;
    std::array<int, 5> kinds;   // answers of type 1 for 0x100, 0x200, 0x800, 0x900, 0xA00
    int slots;                  // type 2
    std::array<int, 4> limits;  // type 3 for 0, 1, 2, 3
    std::array<int, 4> yesNo;   // type 4 for 0, 1, 2, 3
    int type5;
    int type6;
};

TEST(LcxExports, QueryInfoAnswersPerBuild)
{
    // 0x900 is answered by LcxWB33T alone, and 0xA00 by LcxZN75N, LcxVX750CN, LcxWB28N and
    // LcxWB64N.
    const std::vector<QueryRow> rows = {
        {"LcxZN70", {1, 1, 1, 0, 0}, 10, {15, 64, 15, 0}, {0, 1, 0, 0}, 1, 1},
        {"LcxVX740C", {1, 1, 1, 0, 0}, 10, {15, 64, 15, 0}, {0, 1, 0, 0}, 1, 1},
        {"LcxZN75N", {1, 1, 1, 0, 1}, 10, {15, 64, 15, 0}, {0, 1, 0, 0}, 1, 1},
        {"LcxVX750CN", {1, 1, 1, 0, 1}, 10, {15, 64, 15, 0}, {0, 1, 0, 0}, 1, 1},
        {"LcxWB28N", {1, 0, 1, 0, 1}, 10, {15, 64, 10, 0}, {0, 1, 0, 0}, 1, 1},
        {"LcxWB64N", {1, 0, 1, 0, 1}, 10, {15, 64, 10, 0}, {0, 1, 0, 0}, 1, 1},
        {"LcxWB62", {1, 0, 1, 0, 0}, 10, {15, 64, 10, 0}, {0, 1, 0, 0}, 1, 1},
        {"LcxHX48", {1, 0, 1, 0, 0}, 10, {15, 64, 10, 0}, {0, 1, 0, 0}, 1, 1},
        {"LcxHX43B", {1, 0, 1, 0, 0}, 10, {15, 64, 10, 0}, {0, 1, 0, 0}, 1, 1},
        {"LcxWB33T", {1, 0, 1, 1, 0}, 10, {15, 64, 10, 0}, {0, 1, 0, 0}, 1, 1},
        {"LcxFV9", {1, 1, 1, 0, 0}, 0, {0, 0, 0, 0}, {0, 0, 1, 0}, 0, 0},
        {"LcxVX440", {1, 0, 0, 0, 0}, 0, {0, 0, 0, 0}, {0, 0, 1, 0}, 0, 0},
        {"LcxVX620", {1, 1, 1, 0, 0}, 0, {0, 0, 15, 0}, {0, 0, 1, 0}, 0, 1},
        {"LcxVX205", {1, 1, 1, 0, 0}, 0, {0, 0, 15, 0}, {0, 0, 1, 0}, 0, 1},
        {"LcxFV8", {1, 1, 1, 0, 0}, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0},
        {"LcxVX730", {1, 1, 1, 0, 0}, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0},
        {"LcxHX41", {0, 0, 1, 0, 0}, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0},
    };
    const int kinds[5] = {0x100, 0x200, 0x800, 0x900, 0xA00};
    for (const QueryRow& r : rows) {
        SCOPED_TRACE(r.name);
        Dll* d = lcxtest::Load(r.name);
        ASSERT_NE(d, nullptr);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(d->QueryInfo(1, kinds[i], 0), r.kinds[i]) << std::hex << kinds[i];
        EXPECT_EQ(d->QueryInfo(1, 0x300, 0), 0);
        EXPECT_EQ(d->QueryInfo(2, 0, 0), r.slots);
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(d->QueryInfo(3, v, 0), r.limits[v]) << v;
            EXPECT_EQ(d->QueryInfo(4, v, 0), r.yesNo[v]) << v;
        }
        EXPECT_EQ(d->QueryInfo(5, 0, 0), r.type5);
        EXPECT_EQ(d->QueryInfo(6, '0', 0), r.type6);
        EXPECT_EQ(d->QueryInfo(6, '5', 0), r.type6);
        // Types 0 and 7 lie just outside the range and get 0, even with kind 0x100, to which all
        // builds but LcxHX41 answer 1 for type 1.
        EXPECT_EQ(d->QueryInfo(7, 0x100, 0), 0);
        EXPECT_EQ(d->QueryInfo(0, 0x100, 0), 0);
    }
}

// With buffer false the call gets a null name pointer and asks for the count alone. The count is
// expected on a failing call as well: index 100 in LcxZN70 gives result 0 and still 99.
struct KeyCase {
    unsigned index;
    unsigned kind;
    bool buffer;
    std::string name;  // expected when buffer
    unsigned count;
    int result;
};

void ExpectKeys(Dll* d, const std::vector<KeyCase>& cases)
{
    for (const KeyCase& c : cases) {
        // Both start with values no case expects, so a call that leaves one of them unwritten
        // fails the comparison.
        char name[260] = "unset";
        unsigned count = 12345;
        const int r = d->GetKeyInfo(c.index, c.kind, c.buffer ? name : nullptr, &count);
        SCOPED_TRACE("index " + std::to_string(c.index) + " kind " + std::to_string(c.kind));
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(count, c.count);
        if (c.buffer) {
            EXPECT_EQ(std::string(name), c.name);
        }
    }
}

TEST(LcxExports, KeyNamesOfTheMainLine)
{
    Dll* d = lcxtest::Load("LcxZN70");
    ASSERT_NE(d, nullptr);
    // Index 0 succeeds with - as its name, while 100, one past the last, gives the same name and
    // result 0, so only the result tells them apart. Kind 0x200 answers the count but has no name
    // for index 1.
    ExpectKeys(d, {
        {0, 0x100, true, "-", 99, 1},
        {99, 0x100, true, "99", 99, 1},
        {100, 0x100, true, "-", 99, 0},
        {7, 0x800, true, "7", 99, 1},
        {7, 0x0, true, "7", 99, 1},
        {7, 0x10800, true, "7", 99, 1},  // only the low 16 bits count
        {3, 0x901, false, "", 10, 0},
        {3, 0x901, true, "-", 10, 0},
        {1, 0x200, true, "-", 99, 0},
        {1, 0x200, false, "", 99, 1},
        {1, 0x700, true, "-", 99, 0},
        {1, 0x05, true, "-", 99, 0},
    });
    Dll* wb33t = lcxtest::Load("LcxWB33T");
    ASSERT_NE(wb33t, nullptr);
    ExpectKeys(wb33t, {{36, 0x100, true, "36", 36, 1}, {37, 0x100, true, "-", 36, 0}, {2, 0x900, true, "-", 10, 0}});
}

TEST(LcxExports, KeyNamesOfTheBasicSet)
{
    struct Row {
        const char* build;
        std::vector<KeyCase> cases;
    };
    // The name may be the bare index, PF with the index, or PF with the index less one: for
    // LcxVX620 index 1 is PF0 and 10 is PF9.
    const std::vector<Row> rows = {
        {"LcxHX41", {{8, 0x700, true, "8", 8, 1}, {9, 0x100, true, "-", 8, 0}, {1, 0x900, false, "", 8, 1},
                     {1, 0x200, true, "-", 8, 0}, {0, 0x800, true, "-", 8, 1}}},
        {"LcxVX440", {{1, 0x100, true, "PF1", 9, 1}, {9, 0x800, true, "PF9", 9, 1}, {10, 0x100, true, "-", 9, 0}}},
        {"LcxVX620", {{1, 0x100, true, "PF0", 10, 1}, {10, 0x700, true, "PF9", 10, 1}, {11, 0x100, true, "-", 10, 0}}},
        {"LcxVX205", {{5, 0x100, true, "PF4", 10, 1}}},
        {"LcxVX730", {{8, 0x100, true, "PF8", 8, 1}, {9, 0x100, true, "-", 8, 0}, {3, 0x900, true, "-", 8, 0}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.build);
        Dll* d = lcxtest::Load(r.build);
        ASSERT_NE(d, nullptr);
        ExpectKeys(d, r.cases);
    }
    // The word for data and a full-width digit, in the library's code page.
    for (const char* build : {"LcxFV9", "LcxFV8"}) {
        FreshDll d(build);
        ASSERT_NE(d.handle, nullptr);
        // The page is set before the names are asked for, because the expected bytes are in 932.
        // The digit counts from 0, so index 10 ends in 0x4F + 9 = 0x58.
        ASSERT_EQ(d.LcxSetAnsiCodePage(932), 1);
        ExpectKeys(&d, {{1, 0x100, true, "\x83\x66\x81\x5B\x83\x5E\x82\x4F", 10, 1},
                        {10, 0x800, true, "\x83\x66\x81\x5B\x83\x5E\x82\x58", 10, 1},
                        {11, 0x100, true, "-", 10, 0}});
    }
}

TEST(LcxExports, FailedConversionsLeaveNoOutput)
{
    vx::test::TempDir dir;
    const std::string out = dir / "out.tq3";
    vx::test::WriteAll(dir / "t.tdx", "[Template]\nPrinterID=3135\nTextNum=1\n");
    vx::test::WriteAll(dir / "b.bmp", "BM");
    for (const Build& b : kBuilds) {
        SCOPED_TRACE(b.name);
        Dll* d = lcxtest::Load(b.name);
        ASSERT_NE(d, nullptr);
        // A template without "Unit": LcxZN70 refuses it, the other converting builds see a
        // printer id that is not theirs first.
        const std::string name = b.name;
        const bool converts = b.exportSet < 2 || name == "LcxVX620" || name == "LcxVX205" || name == "LcxFV8" ||
                              name == "LcxFV9" || name == "LcxVX730";
        EXPECT_EQ(d->CnvTdxToTq3((dir / "t.tdx").c_str(), out.c_str()), 0);
        // LcxVX440 checks no printer id: the missing unit stops it.
        EXPECT_EQ(d->TcGetLastError(), name == "LcxHX41" ? 14 : converts && name != "LcxZN70" ? 11 : 6);
        // Not a bitmap: error 2 in every build.
        EXPECT_EQ(d->CnvBmpToTq3((dir / "b.bmp").c_str(), out.c_str()), 0);
        EXPECT_EQ(d->TcGetLastError(), 2);
        EXPECT_FALSE(Exists(out));
        // Where it is exported, this call answers 1 even for names the test never created, and it
        // clears the error 2 left by the call before.
        if (d->CnvTq3ToMsq) {
            EXPECT_EQ(d->CnvTq3ToMsq("x", "y"), 1);
            EXPECT_EQ(d->TcGetLastError(), 0);
        }
    }
}

TEST(LcxExports, HostSettings)
{
    FreshDll d("LcxZN70");
    ASSERT_NE(d.handle, nullptr);
    EXPECT_EQ(d.LcxSetAnsiCodePage(437), 0);
    EXPECT_EQ(d.LcxSetAnsiCodePage(1252), 1);
    EXPECT_EQ(d.LcxSetTimeZone("Not/AZone"), 0);
    EXPECT_EQ(d.LcxSetTimeZone("Europe/Budapest"), 1);
    // A null zone is accepted, unlike an unknown name. For the two calls after it the test asks
    // only that they return.
    EXPECT_EQ(d.LcxSetTimeZone(nullptr), 1);
    d.LcxSetModelDataFolder(nullptr);
    d.LcxSetClock(0);
}

} // namespace
