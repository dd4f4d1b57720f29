// The generic converter library, loaded by its file name as the library program loads it.
#include "lcx/lcx.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

typedef int (*BinFn)(const char*, const char*);

struct Lcx {
    void* handle = nullptr;
    LcxInitializeFn Initialize = nullptr;
    LcxGetLastErrorFn TcGetLastError = nullptr;
    LcxGetKeyInfoFn GetKeyInfo = nullptr;
    LcxQueryInfoFn QueryInfo = nullptr;
    LcxConvertFn CnvTdxToTq3 = nullptr, CnvCsvToTq3 = nullptr, CnvBmpToTq3 = nullptr, CnvMsqToTq3 = nullptr,
                 CnvTq3ToMsq = nullptr, CnvTdxToQpk = nullptr, CnvTq3ToQpk = nullptr, CnvBinToTq3 = nullptr;
    LcxSetAnsiCodePageFn LcxSetAnsiCodePage = nullptr;
    LcxSetClockFn LcxSetClock = nullptr;
    LcxSetTimeZoneFn LcxSetTimeZone = nullptr;
    LcxSetModelDataFolderFn LcxSetModelDataFolder = nullptr;
    LcxSetConverterFn LcxSetConverter = nullptr;
};

template <typename T>
void Bind(void* h, T& fn, const char* name)
{
    fn = reinterpret_cast<T>(dlsym(h, name));
}

const Lcx* Load()
{
    static Lcx lcx = [] {
        Lcx l;
        l.handle = dlopen((std::string(VxTestPath("LCX_BIN_DIR")) + "/libLcx.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!l.handle)
            return l;
        Bind(l.handle, l.Initialize, "Initialize");
        Bind(l.handle, l.TcGetLastError, "TcGetLastError");
        Bind(l.handle, l.GetKeyInfo, "GetKeyInfo");
        Bind(l.handle, l.QueryInfo, "QueryInfo");
        Bind(l.handle, l.CnvTdxToTq3, "CnvTdxToTq3");
        Bind(l.handle, l.CnvCsvToTq3, "CnvCsvToTq3");
        Bind(l.handle, l.CnvBmpToTq3, "CnvBmpToTq3");
        Bind(l.handle, l.CnvMsqToTq3, "CnvMsqToTq3");
        Bind(l.handle, l.CnvTq3ToMsq, "CnvTq3ToMsq");
        Bind(l.handle, l.CnvTdxToQpk, "CnvTdxToQpk");
        Bind(l.handle, l.CnvTq3ToQpk, "CnvTq3ToQpk");
        Bind(l.handle, l.CnvBinToTq3, "CnvBinToTq3");
        Bind(l.handle, l.LcxSetAnsiCodePage, "LcxSetAnsiCodePage");
        Bind(l.handle, l.LcxSetClock, "LcxSetClock");
        Bind(l.handle, l.LcxSetTimeZone, "LcxSetTimeZone");
        Bind(l.handle, l.LcxSetModelDataFolder, "LcxSetModelDataFolder");
        Bind(l.handle, l.LcxSetConverter, "LcxSetConverter");
        return l;
    }();
    return lcx.handle ? &lcx : nullptr;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

constexpr std::int64_t Ticks(std::int64_t unixSeconds) { return (unixSeconds + 11644473600LL) * 10000000LL; }

void SetMtime(const std::string& path, std::int64_t unixSeconds)
{
    const timespec times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string KeyName(const Lcx& l, unsigned index, unsigned kind, int* result, unsigned* count)
{
    char name[260] = "unset";
    *count = 12345;
    *result = l.GetKeyInfo(index, kind, name, count);
    return name;
}

TEST(LcxGenericLibrary, ExportsTheWholeInterfaceAndTheRawConversion)
{
    const Lcx* l = Load();
    ASSERT_NE(l, nullptr) << dlerror();
    for (void* fn : {(void*)l->Initialize, (void*)l->TcGetLastError, (void*)l->GetKeyInfo, (void*)l->QueryInfo,
                     (void*)l->CnvTdxToTq3, (void*)l->CnvCsvToTq3, (void*)l->CnvBmpToTq3, (void*)l->CnvMsqToTq3,
                     (void*)l->CnvTq3ToMsq, (void*)l->CnvTdxToQpk, (void*)l->CnvTq3ToQpk, (void*)l->CnvBinToTq3,
                     (void*)l->LcxSetAnsiCodePage, (void*)l->LcxSetClock, (void*)l->LcxSetTimeZone,
                     (void*)l->LcxSetModelDataFolder})
        EXPECT_NE(fn, nullptr);
    // The converter code inside stays private.
    EXPECT_EQ(dlsym(l->handle, "GetPrivateProfileStringW"), nullptr);
    EXPECT_EQ(dlsym(l->handle, "MulDiv"), nullptr);
}

TEST(LcxGenericLibrary, EachPrinterIdIsServedByItsOwnBuild)
{
    const Lcx* l = Load();
    ASSERT_NE(l, nullptr);
    int r = 0;
    unsigned count = 0;

    // "3135": the build with 99 keys that converts databases but not messages.
    ASSERT_EQ(l->Initialize("3135"), 1);
    EXPECT_EQ(l->QueryInfo(1, 0x200, 0), 1);
    EXPECT_EQ(l->QueryInfo(1, 0x900, 0), 0);
    EXPECT_EQ(KeyName(*l, 37, 0x100, &r, &count), "37");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(count, 99u);

    // "5130": 36 keys, messages but no databases.
    ASSERT_EQ(l->Initialize("5130"), 1);
    EXPECT_EQ(l->QueryInfo(1, 0x200, 0), 0);
    EXPECT_EQ(l->QueryInfo(1, 0x900, 0), 1);
    EXPECT_EQ(KeyName(*l, 37, 0x100, &r, &count), "-");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(count, 36u);

    // Back to the first build, which answers as before.
    ASSERT_EQ(l->Initialize("3135"), 1);
    EXPECT_EQ(l->QueryInfo(1, 0x200, 0), 1);
    EXPECT_EQ(KeyName(*l, 37, 0x100, &r, &count), "37");

    // Letter case of the id does not matter; the first of two builds sharing a code serves it.
    ASSERT_EQ(l->Initialize("4d30"), 1);
    EXPECT_EQ(l->QueryInfo(3, 2, 0), 15);
    EXPECT_EQ(KeyName(*l, 0, 0x100, &r, &count), "-");
    EXPECT_EQ(KeyName(*l, 1, 0x100, &r, &count), "PF0");
    EXPECT_EQ(KeyName(*l, 10, 0x100, &r, &count), "PF9");
    EXPECT_EQ(count, 10u);

    // A conversion goes to the build: this one takes a database and writes nothing.
    vx::test::TempDir dir;
    vx::test::WriteAll(dir / "list.csv", "a,b\r\n");
    ASSERT_EQ(l->Initialize("3334"), 1);
    EXPECT_EQ(l->CnvCsvToTq3((dir / "list.csv").c_str(), (dir / "list.tq3").c_str()), 1);
    EXPECT_FALSE(Exists(dir / "list.tq3"));
    EXPECT_EQ(l->TcGetLastError(), 0);
}

// Builds that share their ids with another are reached when the host names them.
TEST(LcxGenericLibrary, NamedBuildServesTheIdsItTakes)
{
    const Lcx* l = Load();
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->LcxSetConverter, nullptr);
    int r = 0;
    unsigned count = 0;
    // Which build answers shows in its key names and counts, its kinds and its text limit.
    const struct {
        const char* build;
        const char* id;
        const char* key1;  // null: names in a code page of their own (not compared)
        unsigned keys;
        int tdx;           // QueryInfo type 1 of 0x100
        int limit;         // QueryInfo type 3 of 2
    } cases[] = {
        {"LcxFV8", "4D30", nullptr, 10, 1, 0},
        {"LcxHX41", "4830", "1", 8, 0, 0},
        {"LcxHX41", "4930", "1", 8, 0, 0},
        // A named build that does not take the id leaves the choice to the id.
        {"LcxZN70", "4d30", "PF0", 10, 1, 15},
        {"NoSuchBuild", "4d30", "PF0", 10, 1, 15},
        {"", "4930", "PF1", 8, 1, 0},
        {nullptr, "4D30", "PF0", 10, 1, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.build ? c.build : "(null)") + " " + c.id);
        l->LcxSetConverter(c.build);
        ASSERT_EQ(l->Initialize(c.id), 1);
        const std::string name = KeyName(*l, 1, 0x100, &r, &count);
        if (c.key1) {
            EXPECT_EQ(name, c.key1);
        }
        EXPECT_EQ(count, c.keys);
        EXPECT_EQ(l->QueryInfo(1, 0x100, 0), c.tdx);
        EXPECT_EQ(l->QueryInfo(3, 2, 0), c.limit);
        EXPECT_EQ(l->QueryInfo(1, 0x800, 0), 1);
    }
    l->LcxSetConverter(nullptr);
}

TEST(LcxGenericLibrary, UnknownPrinterIdLeavesNoBuildChosen)
{
    const Lcx* l = Load();
    ASSERT_NE(l, nullptr);
    vx::test::TempDir dir;
    vx::test::WriteAll(dir / "a.tdx", "[Template]\r\nPrinterID=3135\r\n");
    vx::test::WriteAll(dir / "a.bin", "xy");
    for (const char* id : {"ffff", "", "31350", "3g35", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(id ? id : "(null)");
        ASSERT_EQ(l->Initialize("3135"), 1);
        EXPECT_EQ(l->Initialize(id), 0);
        // The build chosen before no longer answers.
        EXPECT_EQ(l->QueryInfo(1, 0x100, 0), 0);
        unsigned count = 7;
        char name[260] = "unset";
        EXPECT_EQ(l->GetKeyInfo(1, 0x100, name, &count), 0);
        EXPECT_STREQ(name, "-");
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(l->CnvTdxToTq3((dir / "a.tdx").c_str(), (dir / "a.tq3").c_str()), 0);
        EXPECT_EQ(l->TcGetLastError(), 6);
        EXPECT_EQ(l->CnvBinToTq3((dir / "a.bin").c_str(), (dir / "b.tq3").c_str()), 0);
        EXPECT_EQ(l->TcGetLastError(), 6);
        EXPECT_FALSE(Exists(dir / "a.tq3"));
        EXPECT_FALSE(Exists(dir / "b.tq3"));
    }
}

TEST(LcxGenericLibrary, AnEntryTheBuildLacksFailsWithCode14)
{
    const Lcx* l = Load();
    ASSERT_NE(l, nullptr);
    vx::test::TempDir dir;
    vx::test::WriteAll(dir / "a.tq3", std::string(70, '\x01'));
    vx::test::WriteAll(dir / "a.msq", "[Message]\r\nPrinterID=5530\r\n");
    const std::string src = dir / "a.tq3", qpk = dir / "a.qpk", msq = dir / "a.msq", out = dir / "m.tq3";

    // "3432": messages, no packages.
    ASSERT_EQ(l->Initialize("3432"), 1);
    EXPECT_EQ(l->CnvTq3ToQpk(src.c_str(), qpk.c_str()), 0);
    EXPECT_EQ(l->TcGetLastError(), 14);
    EXPECT_EQ(l->CnvTdxToQpk(src.c_str(), qpk.c_str()), 0);
    EXPECT_EQ(l->TcGetLastError(), 14);
    EXPECT_FALSE(Exists(qpk));
    // An entry it has runs there and clears the error again.
    EXPECT_EQ(l->CnvTq3ToMsq(src.c_str(), msq.c_str()), 1);
    EXPECT_EQ(l->TcGetLastError(), 0);

    // "5530": the basic seven, no message entries either.
    ASSERT_EQ(l->Initialize("5530"), 1);
    EXPECT_EQ(l->CnvMsqToTq3(msq.c_str(), out.c_str()), 0);
    EXPECT_EQ(l->TcGetLastError(), 14);
    EXPECT_EQ(l->CnvTq3ToMsq(src.c_str(), msq.c_str()), 0);
    EXPECT_EQ(l->TcGetLastError(), 14);
    EXPECT_FALSE(Exists(out));
}

// The builds are looked for beside the generic library, not anywhere else.
TEST(LcxGenericLibrary, LoadsBuildsFromItsOwnFolder)
{
    vx::test::TempDir dir;
    namespace fs = std::filesystem;
    for (const char* name : {"libLcx.so", "libLcxZN70.so"})
        fs::copy_file(fs::path(VxTestPath("LCX_BIN_DIR")) / name, fs::path(dir.path()) / name);
    void* h = dlopen((dir / "libLcx.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    LcxInitializeFn init = nullptr;
    LcxQueryInfoFn query = nullptr;
    Bind(h, init, "Initialize");
    Bind(h, query, "QueryInfo");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init("3135"), 1);
    EXPECT_EQ(query(1, 0x200, 0), 1);
    // Known id, but its build is not there.
    EXPECT_EQ(init("5130"), 0);
    EXPECT_EQ(query(1, 0x100, 0), 0);
    dlclose(h);
}

// The raw conversion of a hand-made ".bin" file, byte by byte.
TEST(LcxGenericRaw, WrapsTheBytesInATransferFile)
{
    const Lcx* l = Load();
    ASSERT_NE(l, nullptr);
    vx::test::TempDir dir;
    const std::string src = dir / "Sales.2010.bin", dst = dir / "out.tq3";
    vx::test::WriteAll(src, std::string("\x01\x02\xFF\x10\x00", 5));
    SetMtime(src, 1700000000);
    vx::test::WriteAll(dst, "old contents");
    // "Now" is not what the header carries: it takes the source's time.
    l->LcxSetClock(Ticks(1600000000));
    ASSERT_EQ(l->Initialize("3135"), 1);
    ASSERT_EQ(l->CnvBinToTq3(src.c_str(), dst.c_str()), 1);
    EXPECT_EQ(l->TcGetLastError(), 0);

    const std::uint64_t t = Ticks(1700000000);
    std::vector<std::uint8_t> want = {0x90, 0x40, 0x35, 0x31, 0x30, 0, 0x00, 0x0B, 0, 0, 0, 0, 0, 0,
                                      0x12, 0x01,  // 1 + 2 + 255 + 16
                                      6, 0, 0, 0}; // five bytes and the padding
    for (int i = 0; i < 8; ++i)
        want.push_back(std::uint8_t(t >> (8 * i)));
    want.resize(32, 0);
    for (char c : std::string("Sales"))
        want.push_back(std::uint8_t(c));
    want.resize(64, 0);
    for (std::uint8_t b : {0x01, 0x02, 0xFF, 0x10, 0x00, 0x00})
        want.push_back(b);
    const std::string got = vx::test::ReadAll(dst);
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), want);
    l->LcxSetClock(0);
}

TEST(LcxGenericRaw, HeaderFollowsTheChosenBuild)
{
    const Lcx* l = Load();
    ASSERT_NE(l, nullptr);
    vx::test::TempDir dir;
    const std::string src = dir / "raw.bin", dst = dir / "raw.tq3";
    vx::test::WriteAll(src, "abcd");
    struct Row {
        const char* id;
        std::uint8_t id0, id1, byte4;
        size_t headerLength;
    };
    for (const Row& r : {Row{"5130", 0x30, 0x51, 0x00, 64}, Row{"3432", 0x32, 0x34, 0x31, 64},
                         Row{"6330", 0x30, 0x63, 0x00, 128}}) {
        SCOPED_TRACE(r.id);
        ASSERT_EQ(l->Initialize(r.id), 1);
        ASSERT_EQ(l->CnvBinToTq3(src.c_str(), dst.c_str()), 1);
        const std::string got = vx::test::ReadAll(dst);
        ASSERT_EQ(got.size(), r.headerLength + 4);
        EXPECT_EQ(std::uint8_t(got[1]), r.headerLength);
        EXPECT_EQ(std::uint8_t(got[2]), r.id0);
        EXPECT_EQ(std::uint8_t(got[3]), r.id1);
        EXPECT_EQ(std::uint8_t(got[4]), r.byte4);
        EXPECT_EQ(got.substr(6, 2), std::string("\x00\x0B", 2));
        EXPECT_EQ(got.substr(r.headerLength), "abcd");
    }
}

TEST(LcxGenericRaw, FailureKeepsTheOldDestination)
{
    const Lcx* l = Load();
    ASSERT_NE(l, nullptr);
    vx::test::TempDir dir;
    const std::string dst = dir / "keep.tq3";
    vx::test::WriteAll(dir / "empty.bin", "");
    vx::test::WriteAll(dst, "old contents");
    ASSERT_EQ(l->Initialize("3135"), 1);
    struct Row {
        std::string source;
        int error;
    };
    for (const Row& r : {Row{dir / "missing.bin", 3}, Row{dir / "empty.bin", 4}, Row{"", 3}}) {
        SCOPED_TRACE(r.source);
        EXPECT_EQ(l->CnvBinToTq3(r.source.c_str(), dst.c_str()), 0);
        EXPECT_EQ(l->TcGetLastError(), r.error);
        EXPECT_EQ(vx::test::ReadAll(dst), "old contents");
    }
    EXPECT_EQ(l->CnvBinToTq3(nullptr, dst.c_str()), 0);
    EXPECT_EQ(l->TcGetLastError(), 3);
    // A destination that cannot be written is an unexpected failure.
    vx::test::WriteAll(dir / "one.bin", "1");
    EXPECT_EQ(l->CnvBinToTq3((dir / "one.bin").c_str(), (dir / "no/such/folder.tq3").c_str()), 0);
    EXPECT_EQ(l->TcGetLastError(), 6);
}

// A FIFO or a link to a device stays what it was: renaming over it would make it a plain file.
TEST(LcxGenericRaw, RefusesWhatIsNotARegularFile)
{
    const Lcx* l = Load();
    ASSERT_NE(l, nullptr);
    vx::test::TempDir dir;
    const std::string src = dir / "one.bin", fifo = dir / "fifo.tq3", toNull = dir / "null.tq3";
    vx::test::WriteAll(src, "1");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/null", toNull.c_str()), 0);
    ASSERT_EQ(l->Initialize("3135"), 1);
    for (const std::string& dst : {fifo, toNull}) {
        SCOPED_TRACE(dst);
        EXPECT_EQ(l->CnvBinToTq3(src.c_str(), dst.c_str()), 0);
        EXPECT_EQ(l->TcGetLastError(), 6);
    }
    struct stat st;
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    std::error_code notALink;
    EXPECT_EQ(std::filesystem::read_symlink(toNull, notALink), "/dev/null");
    // Nothing was left beside them.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 3u);
}

// The host's clock and time zone reach the build: a database carries its local conversion time.
TEST(LcxGenericSettings, ClockAndTimeZoneArePassedOn)
{
    const Lcx* l = Load();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->LcxSetTimeZone("Nowhere/Atlantis"), 0);
    EXPECT_EQ(l->LcxSetAnsiCodePage(12345), 0);
    EXPECT_EQ(l->LcxSetAnsiCodePage(1250), 1);

    vx::test::TempDir dir;
    const std::string csv = dir / "list.csv";
    vx::test::WriteAll(csv, "a,b\r\nc,d\r\n");
    auto convert = [&](const char* zone, const std::string& out) {
        EXPECT_EQ(l->LcxSetTimeZone(zone), 1);
        EXPECT_EQ(l->CnvCsvToTq3(csv.c_str(), out.c_str()), 1);
        return vx::test::ReadAll(out);
    };
    // Set before the build is chosen, and changed while it serves.
    l->LcxSetClock(Ticks(1700000000));
    EXPECT_EQ(l->LcxSetTimeZone("UTC"), 1);
    ASSERT_EQ(l->Initialize("3135"), 1);
    const std::string utc = convert("UTC", dir / "1.tq3");
    const std::string tokyo = convert("Asia/Tokyo", dir / "2.tq3");
    EXPECT_NE(utc, tokyo);
    EXPECT_EQ(convert("UTC", dir / "3.tq3"), utc);
    l->LcxSetClock(Ticks(1700003600));
    EXPECT_NE(convert("UTC", dir / "4.tq3"), utc);
    l->LcxSetClock(0);
    EXPECT_EQ(l->LcxSetTimeZone(""), 1);
}

// The model data folder reaches the build before it reads its data: the paper entry of the
// template comes from the folder the host named.
TEST(LcxGenericSettings, ModelDataFolderIsSetBeforeTheBuildStarts)
{
    const Lcx* l = Load();
    ASSERT_NE(l, nullptr);
    vx::test::TempDir dir;
    const std::string none = dir / "none", data = dir / "data";
    std::filesystem::create_directory(none);
    std::filesystem::create_directory(data);
    std::string entry(126, '\0');
    entry[1] = 50;                    // tape width
    entry[7] = char(0x30);            // print width 560
    entry[8] = 0x02;
    entry[20] = 0x02;                 // paper id 0x0102
    entry[21] = 0x01;
    entry.replace(30, 7, "FIXTURE");  // carried along unread
    vx::test::WriteAll(data + "/Mvd3135.bin", std::string("\x1B\x69\x55\x77\x01\x00", 6) + entry);
    const std::string tdx = dir / "t.tdx";
    vx::test::WriteAll(tdx, "[Template]\r\nUnit=300\r\nPrinterID=3135\r\nPaperID=258\r\nSize=560,300\r\n"
                            "TextNum=1\r\n[Text1]\r\nRect=10,10,200,60\r\nText=A\r\n");
    auto convert = [&](const std::string& folder) {
        // No build serves while the folder is set: only the start of the next one passes it on.
        EXPECT_EQ(l->Initialize("ffff"), 0);
        l->LcxSetModelDataFolder(folder.c_str());
        EXPECT_EQ(l->Initialize("3135"), 1);
        const std::string out = dir / "t.tq3";
        EXPECT_EQ(l->CnvTdxToTq3(tdx.c_str(), out.c_str()), 1) << l->TcGetLastError();
        return vx::test::ReadAll(out);
    };
    EXPECT_EQ(convert(none).find("FIXTURE"), std::string::npos);
    EXPECT_NE(convert(data).find("FIXTURE"), std::string::npos);
    l->LcxSetModelDataFolder(nullptr);
}

} // namespace
