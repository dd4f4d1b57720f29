// Product checks over a private registry store and the driver's file list.
#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/registry.h"
#include "vx/collector/datamanage.h"
#include "vx/collector/fileinfo.h"
#include "vx/collector/log.h"
#include "vx/collector/softcheck.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace vx::collector::test {
namespace {

// The tests write keys and values into a registry that lives in a temporary folder, then ask the
// product checks what they find there. A check first decides from the registry whether its product
// is installed, then lists the registry rows and files it needs, and its collected rows end up as
// CSV text. The driver tests take the model prefix from the same registry but look for files in
// the CUPS folders named by environment variables. Registry roots, the log, the environment and
// the clock are shared by the whole process, so what a test redirects has to be put back.
const std::u16string kQ = u"SOFTWARE\\Quillon Industries, Ltd.\\";

// GoogleTest builds a new fixture object for each test, so each one starts with its own temporary
// folder and an empty registry.
class CollectorProducts : public ::testing::Test {
protected:
    void SetUp() override
    {
        CollectorLog::Instance().Clear();
        vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
    }
    void TearDown() override
    {
        vx::ResetRegistryRoots();
        CollectorLog::Instance().Clear();
    }
    // Leaves a key without values, for checks that look only at whether a key exists. A failed
    // ASSERT here returns from the helper alone; the calling test goes on.
    static void Key(const std::u16string& key)
    {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
        RegCloseKey(h);
    }
    static void Value(const std::u16string& key, const std::u16string& name, DWORD type, const void* data, DWORD size)
    {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
        ASSERT_EQ(RegSetValueExW(h, name.c_str(), 0, type, static_cast<const BYTE*>(data), size), 0);
        RegCloseKey(h);
    }
    // The size is in bytes and counts the terminating null: "5.0.1" is stored as (5 + 1) * 2 = 12
    // bytes.
    static void Text(const std::u16string& key, const std::u16string& name, const std::u16string& text)
    {
        Value(key, name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * 2));
    }
    // Binary mode keeps CR LF as written, which the expected texts rely on. A file that cannot be
    // opened reads as an empty string.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Translates the filled list back into ids by comparing product names, keeping the order of
    // the list. It relies on ids 0 to 19 each giving an instance and on no two of them sharing a
    // name.
    static std::vector<unsigned> Installed()
    {
        std::vector<std::unique_ptr<CSoftCheckBase>> list;
        FillSoftCheckList(list);
        std::vector<unsigned> ids;
        for (const auto& c : list)
            for (unsigned id = 0; id < 20; ++id)
                if (MallocSoftCheckInstance(id)->ProductName() == c->ProductName())
                    ids.push_back(id);
        return ids;
    }

    vx::test::TempDir tmp;
};

TEST(CollectorPackedGuids, TheInstallersPackedForm)
{
    // The first three groups are reversed whole (12345678 to 87654321, 9ABC to CBA9, DEF0 to
    // 0FED); after them the digits swap within each pair, so 1234 becomes 2143.
    EXPECT_EQ(PackGuid(u"{12345678-9ABC-DEF0-1234-56789ABCDEF0}"), u"87654321CBA90FED21436587A9CBED0F");
    // Lower-case input must come out in upper case: abcdef01 gives 10FEDCBA.
    EXPECT_EQ(PackGuid(u"{abcdef01-2345-6789-abcd-ef0123456789}"), u"10FEDCBA54329876BADCFE1032547698");
}

TEST_F(CollectorProducts, EveryPackedCodeOfTheChecksFollowsFromItsGuid)
{
    // The checks keep each code with its packed form as text: both must agree.
    Key(kQ + u"Vellix Editor\\5.0");
    Key(kQ + u"Inkmold Express\\Settings");
    Key(kQ + u"Quillon Lobrin");
    for (unsigned id : {5u, 14u, 17u, 18u}) {
        auto check = MallocSoftCheckInstance(id);
        ASSERT_TRUE(check);
        std::vector<std::u16string> braced, packed;
        for (const auto& r : check->NecessaryRegs()) {
            const auto& k = r.keyPath;
            if (auto p = k.find(u"Uninstall\\{"); p != std::u16string::npos)
                braced.push_back(k.substr(p + 10));
            // The offsets differ on purpose: 10 skips "Uninstall\" and keeps the opening brace
            // that PackGuid is given, while 19 skips the whole of "Installer\Products\". Both take
            // the rest of the path, so the code has to be its last part.
            if (auto p = k.find(u"Installer\\Products\\"); p != std::u16string::npos)
                packed.push_back(k.substr(p + 19));
        }
        // Codes are paired by position, so a check must list its braced and packed keys in the
        // same order. The equal count also keeps packed[i] within bounds.
        ASSERT_EQ(braced.size(), packed.size()) << id;
        for (size_t i = 0; i < braced.size(); ++i)
            EXPECT_EQ(PackGuid(braced[i]), packed[i]) << id;
    }
}

TEST_F(CollectorProducts, RegistryRowsByKind)
{
    const std::u16string key = kQ + u"Kinds";
    const DWORD all = 4294967295u;
    Value(key, u"Minus", REG_DWORD, &all, 4);
    // 7 would fit in a DWORD, so the row is refused for its stored size and not for its amount.
    const uint64_t wide = 7;
    Value(key, u"Wide", REG_QWORD, &wide, 8);
    Text(key, u"Long", std::u16string(300, u'x'));
    // Kind 0 asks only about the key, 1 wants text and 4 a number, the latter two matching REG_SZ
    // and REG_DWORD. A value of the wrong type counts as missing, with empty text.
    const struct {
        std::u16string key, value;
        int kind;
        int exists;
        std::u16string text;
    } cases[] = {
        {key, u"Minus", 4, 1, u"-1"},                 // 4294967295 reads as -1
        {key, u"Wide", 4, 0, u""},                    // a value of more than 4 bytes is no DWORD
        {key, u"Long", 1, 1, std::u16string(300, u'x')},  // read whole through the second query
        {key, u"", 0, 1, u""},                        // a key that opens exists, values or not
        {key + u"\\Missing", u"", 0, 0, u""},
        {key, u"Missing", 1, 0, u""},
        {key, u"Minus", 1, 0, u""},                   // a number is no text
    };
    for (const auto& c : cases) {
        const CRegistryInfo row = ReadRegistryInfo({HKEY_LOCAL_MACHINE, c.key, c.value, c.kind});
        EXPECT_EQ(row.exists, c.exists) << vx::ToUtf8(c.value);
        EXPECT_EQ(row.value, c.text) << vx::ToUtf8(c.value);
    }
}

TEST_F(CollectorProducts, OnlyTheInstalledOnesInIdOrderAndExpressVersionsExcludeEachOther)
{
    // 20 is the first id past the range that Installed() walks.
    EXPECT_EQ(MallocSoftCheckInstance(20), nullptr);
    EXPECT_TRUE(Installed().empty());
    // The test does not create /opt/ie: a non-empty value is enough for id 17.
    Text(kQ + u"Inkmold Express\\Settings", u"Editor Path", u"/opt/ie");
    EXPECT_EQ(Installed(), (std::vector<unsigned>{17}));
    // With the 4.0 key present, id 16 takes the place of 17, although the Settings value has not
    // changed.
    Key(kQ + u"Inkmold Express\\4.0");
    Key(kQ + u"Vellix Editor\\5.0");
    EXPECT_EQ(Installed(), (std::vector<unsigned>{5, 16}));
    // An empty folder value is no installation.
    Text(kQ + u"Inkmold Express\\Settings", u"Editor Path", u"");
    // Id 16 goes too, though its 4.0 key is still there: it needs both the key and a folder value.
    // Id 5 does not depend on that value and stays.
    EXPECT_EQ(Installed(), (std::vector<unsigned>{5}));
}

TEST_F(CollectorProducts, TheEditorCheckWithTwoLibraryVersionsAndItsFileOnTheFixedClock)
{
    const std::string program = tmp / "prog";
    std::filesystem::create_directories(program + "/Addins");
    // These two get the execute bit and are listed as programs; notes.txt has neither that bit nor
    // a library name and must not appear.
    for (const char* f : {"vxdesigner", "vxgather"}) {
        std::ofstream(program + "/" + f) << "x";
        chmod((program + "/" + f).c_str(), 0755);
    }
    std::ofstream(program + "/libvxdata.so") << "x";
    std::ofstream(program + "/notes.txt") << "x";
    const std::u16string settings = kQ + u"Vellix Editor\\5.0\\Settings";
    Text(settings, u"ApplicationPath", vx::FromUtf8(program));
    Text(settings, u"ProductVersion", u"5.0.1");
    Key(kQ + u"Vellix\\Driver\\3.0");
    Key(kQ + u"Vellix Library\\1.0\\Settings");
    Key(kQ + u"Vellix Library\\2.0\\Settings");
    auto check = MallocSoftCheckInstance(5);
    ASSERT_TRUE(check && check->IsInstalled());
    const auto& regs = check->NecessaryRegs();
    // The count guards the fixed indexes below. Rows 4 and 5 belong to library 1.0, one for each
    // value name, and row 6 already starts library 2.0.
    ASSERT_EQ(regs.size(), 14u);
    EXPECT_EQ(regs[4].keyPath, kQ + u"Vellix Library\\1.0\\Settings");
    EXPECT_EQ(regs[4].valueName, u"ProductVersion_Lib");
    EXPECT_EQ(regs[5].valueName, u"ProductVersion_Trn");
    EXPECT_EQ(regs[6].keyPath, kQ + u"Vellix Library\\2.0\\Settings");
    // Programs before libraries; six fixed shared files follow.
    std::vector<std::u16string> names;
    for (const auto& f : check->NecessaryFiles())
        names.push_back(f.fileName);
    // 9 is the three files found in the folder plus the six fixed ones, which leaves no room for
    // notes.txt or the Addins folder.
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(std::vector<std::u16string>(names.begin(), names.begin() + 3),
              (std::vector<std::u16string>{u"vxdesigner", u"vxgather", u"libvxdata.so"}));

    // Noon UTC is still 5 March in zones from UTC-12 to just short of UTC+12, so the date in the
    // file name does not hang on the machine's zone.
    SYSTEMTIME noon{};
    noon.wYear = 2024;
    noon.wMonth = 3;
    noon.wDay = 5;
    noon.wHour = 12;
    vx::ScopedFixedClock clock(noon);
    const std::string out = tmp / "out";
    std::filesystem::create_directories(out);
    // A local store, not the shared instance, so nothing collected here reaches other tests.
    CDataManage store;
    store.CollectApplicationInfo();
    ASSERT_EQ(store.Products().size(), 1u);
    store.ExportAll(out);
    const std::string csv = Read(out + "/Application/VX(50)240305.csv");
    // 34 characters: the quoted title (21), CR LF, the quoted version (7), CR LF and an empty
    // line.
    EXPECT_EQ(csv.substr(0, 34), "\"Application Version\"\r\n\"5.0.1\"\r\n\r\n");
    // The first registry row asks about the key alone, hence "exist" with an empty name and value.
    EXPECT_NE(csv.find("\"Registry Key\",\"Exist\",\"Value Name\",\"Value\"\r\n\"" +
                       vx::ToAnsi(settings) + "\",\"exist\",\"\",\"\"\r\n"),
              std::string::npos);
    EXPECT_EQ(csv.substr(csv.size() - 4), "\r\n\r\n");
}

TEST_F(CollectorProducts, OneFileRowAndNoRegistryRowsGiveTheseLines)
{
    const std::string program = tmp / "tm";
    std::filesystem::create_directories(program);
    std::ofstream(program + "/xferdesk") << "12345";
    chmod((program + "/xferdesk").c_str(), 0755);
    // No ProductVersion is written, which is why the export below says "Unknown".
    Text(kQ + u"Vellix Transfer Manager\\Settings", u"ApplicationPath", vx::FromUtf8(program));
    auto check = MallocSoftCheckInstance(8);
    ASSERT_TRUE(check && check->IsInstalled());
    check->Collect();
    const auto& f = check->FileInfos().at(0);
    // The expected times come from the status the check itself read, so the comparison does not
    // depend on when the file was made.
    const std::u16string time = FormatTime(L"%Y %m/%d %H:%M", f.status.modified);
    // Size and times stand without quotes. With no registry rows their heading is left out as
    // well, and only the closing empty lines remain.
    EXPECT_EQ(check->ExportText(), u"\"Application Version\"\r\n\"Unknown\"\r\n\r\n"
                                   u"\"File Name\",\"File Size\",\"Created\",\"Modified\",\"File Version\",\"Locale\",\"Folder Name\"\r\n"
                                   u"\"xferdesk\",5," + FormatTime(L"%Y %m/%d %H:%M", f.status.created) + u"," + time +
                                       u",\"----\",\"---\",\"" + vx::FromUtf8(program) + u"\"\r\n\r\n\r\n");
}

TEST_F(CollectorProducts, DriverFilesByModelPrefixInTheSpoolersFolders)
{
    const std::string bin = tmp / "bin", root = tmp / "root";
    for (const char* d : {"/filter", "/backend"})
        std::filesystem::create_directories(bin + d);
    std::filesystem::create_directories(root + "/ppd");
    // This name contains "vx" but does not start with it, so it must give no row.
    std::ofstream(bin + "/filter/rastertovxt") << "abc";
    std::ofstream(bin + "/filter/other") << "abc";
    std::ofstream(root + "/ppd/vxt12.ppd") << "abcd";
    // A backend owned by an installed package, reached through a link as the private server has it.
    std::filesystem::create_symlink("/usr/lib/cups/backend/ipp", bin + "/backend/vxipp");
    setenv("CUPS_SERVERBIN", bin.c_str(), 1);
    setenv("CUPS_SERVERROOT", root.c_str(), 1);
    const std::u16string key = kQ + u"Vellix\\Driver\\3.0\\";
    Text(key + u"With", u"ModelID", u"vx");
    {
        // Without a ModelID there is no prefix to match: no rows, and a file holding a single line
        // end.
        CDriverFile none(u"Without");
        none.CollectFileInfo();
        const std::string path = tmp / "none.csv";
        ASSERT_TRUE(none.ExportFile(path));
        EXPECT_EQ(Read(path), "\r\n");
    }
    CDriverFile with(u"With");
    with.CollectFileInfo();
    const auto& files = with.FileInfos();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].fileName, u"vxipp");
    EXPECT_EQ(files[1].fileName, u"vxt12.ppd");
    EXPECT_EQ(files[1].version, u"----");
    std::string package, version;
    // The version can be compared only where the package database knows this backend; elsewhere
    // the step is skipped. The row keeps the link's name but takes the version of the package
    // owning the target.
    if (OwningPackage("/usr/lib/cups/backend/ipp", package, version))
        EXPECT_EQ(files[0].version, vx::FromUtf8(version));
    const std::string table = vx::ToUtf8(FileInfoTable(files));
    EXPECT_NE(table.find("\"vxt12.ppd\",4,"), std::string::npos) << table;
    EXPECT_NE(table.find(",\"----\",\"---\",\"" + root + "/ppd\"\r\n"), std::string::npos) << table;
    // The folder goes between listing and reading: the row says so and keeps its folder.
    std::filesystem::remove_all(root + "/ppd");
    // The second call reads the listed files again without listing anew, or the vanished row would
    // drop out.
    with.CollectFileInfo();
    // "----" marks a file that was read but has no version; "---" in the version column marks one
    // that could not be read.
    EXPECT_NE(vx::ToUtf8(FileInfoTable(with.FileInfos())).find("\"vxt12.ppd\",---,---,---,\"---\",\"---\",\"" + root + "/ppd\"\r\n"),
              std::string::npos);
    unsetenv("CUPS_SERVERBIN");
    unsetenv("CUPS_SERVERROOT");
}

} // namespace
} // namespace vx::collector::test
