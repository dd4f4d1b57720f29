// The system facts and their two files.
#include "vx/base/codepage.h"
#include "vx/collector/log.h"
#include "vx/collector/sysinfo.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace vx::collector;

// The system facts are tested in two steps: first the plain functions that turn raw machine,
// release, locale and os-release text into display values, then collection and export. For the
// second step the fixture replaces the entries of Sources(), so the results do not depend on the
// machine, and the log is read back to check messages and their order. Sources, log, resource
// library and environment outlive a test and are reset after it.
TEST(CollectorSystemFacts, ArchitectureVersionLanguageAndNameFromTheirSources)
{
    const std::pair<const char*, const char16_t*> machines[] = {
        {"x86_64", u"x64"}, {"i686", u"x86"}, {"i386", u"x86"}, {"ia64", u"IA64"},
        {"aarch64", u"Unknown(12)"}, {"armv7l", u"Unknown(5)"}, {"riscv64", u"Unknown(65535)"},
        {"", u"Unknown(65535)"}, {"i786", u"Unknown(65535)"},
    };
    for (const auto& [machine, name] : machines)
        EXPECT_EQ(ArchitectureName(machine), name) << machine;

    // The version ends at the first character that is neither digit nor dot, and missing parts are
    // filled with zeros: "6.8" gives 6.8.0.
    const std::pair<const char*, const char16_t*> releases[] = {
        {"6.1.0-18-amd64", u"6.1.0"}, {"5.15.133+", u"5.15.133"}, {"6.8", u"6.8.0"}, {"", u"0.0.0"},
        {"garbage", u"0.0.0"},
    };
    for (const auto& [release, version] : releases)
        EXPECT_EQ(KernelVersion(release), version) << release;

    // The language is what stands before "_", "." or "@". C and POSIX name no language and count
    // as unknown.
    const std::pair<const char*, const char16_t*> locales[] = {
        {"hu_HU.UTF-8", u"hu"}, {"de_DE@euro", u"de"}, {"fil_PH", u"fil"}, {"ja", u"ja"},
        {"C", u"Unknown"}, {"C.UTF-8", u"Unknown"}, {"POSIX", u"Unknown"}, {"", u"Unknown"},
    };
    for (const auto& [locale, language] : locales)
        EXPECT_EQ(LanguageOfLocale(locale), language) << locale;

    EXPECT_EQ(PrettyName("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n"),
              u"Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(PrettyName("PRETTY_NAME='Plain'\r\n"), u"Plain");
    EXPECT_EQ(PrettyName("PRETTY_NAME=\"A \\\"B\\\" \\\\ C\"\n"), u"A \"B\" \\ C");
    EXPECT_EQ(PrettyName("NAME=x\n"), u"");
}

class CollectorSystemInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libvxcltres.so");
        ASSERT_TRUE(lib);
        vx::SetResourceLibrary(lib);
        CollectorLog::Instance().Clear();
        ResetSources();
        vx::test::WriteAll(dir / "os-release", "PRETTY_NAME=\"Debian \\\"Test\\\", 12\"\n");
        vx::test::WriteAll(dir / "locale", "# set by the installer\nLANG=hu_HU.UTF-8\n");
        auto& s = Sources();
        s.osReleasePath = dir / "os-release";
        s.systemLocalePath = dir / "locale";
        s.machine = "x86_64";
        s.release = "6.1.0-18-amd64";
        s.volumeSerial = [] { return 1234u; };
        // Reads the member at the time of the call, so a test can change admin between two
        // collections. Because it holds the fixture's address, TearDown must reset the sources
        // before the object goes.
        s.isAdministrator = [this] { return admin; };
        const char* lang = std::getenv("LANG");
        hadLang = lang != nullptr;
        // Copied because setenv may invalidate the pointer from getenv; hadLang tells an unset
        // variable from an empty one.
        savedLang = lang ? lang : "";
        // Both variables outrank LANG in the usual locale lookup and would hide the value set
        // below.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "de_DE.UTF-8", 1);
    }
    void TearDown() override
    {
        if (hadLang)
            setenv("LANG", savedLang.c_str(), 1);
        else
            unsetenv("LANG");
        ResetSources();
        vx::SetResourceLibrary(nullptr);
        CollectorLog::Instance().Clear();
    }
    // Drops the first 25 and the last 2 characters of each log line, so a 50-character line leaves
    // 23, the length of "[INFO] Authority: admin". A line must have at least 27 characters.
    std::vector<std::u16string> Messages() const
    {
        std::vector<std::u16string> out;
        for (const auto& line : CollectorLog::Instance().Lines())
            out.push_back(line.substr(25, line.size() - 27));
        return out;
    }
    std::shared_ptr<vx::ResourceLibrary> lib;
    vx::test::TempDir dir;
    bool admin = false;
    std::string savedLang;
    bool hadLang = false;
};

TEST_F(CollectorSystemInfo, CollectsTheSevenFactsAndLogsTheAuthority)
{
    SystemInfo info;
    // A value left from an earlier collection must be cleared, not kept.
    info.browserVersion = u"stale";
    admin = true;
    CollectSystemInfo(info);
    EXPECT_EQ(info.osName, u"Debian \"Test\", 12");
    EXPECT_EQ(info.servicePack, u"NONE");
    EXPECT_EQ(info.architecture, u"x64");
    EXPECT_EQ(info.version, u"6.1.0");
    // The user's language comes from LANG, the system's from the locale file; they differ here so
    // that a mix-up shows.
    EXPECT_EQ(info.userLanguage, u"de");
    EXPECT_EQ(info.systemLanguage, u"hu");
    EXPECT_EQ(info.browserVersion, u"");
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"[INFO] Authority: admin", u"[INFO] Start Collect (System Info)",
                                                       u"[INFO] End Collect (System Info)"}));
    CollectorLog::Instance().Clear();
    admin = false;
    Sources().systemLocalePath = dir / "missing";
    CollectSystemInfo(info);
    EXPECT_EQ(Messages().front(), u"[INFO] Authority: Non-admin");
    EXPECT_EQ(info.systemLanguage, u"Unknown");
}

TEST_F(CollectorSystemInfo, CsvFileIsQuotedAnsiWithCrLfAndDoubledQuotes)
{
    SystemInfo info;
    info.osName = u"Debian \"Test\", 12";
    info.servicePack = u"NONE";
    info.architecture = u"x64";
    info.version = u"6.1.0";
    info.userLanguage = u"hu";
    info.systemLanguage = u"Unknown";
    const std::string path = dir / "SystemInfo.csv";
    ASSERT_EQ(info.ExportFile(path), 1);
    std::u16string header;
    // The seven headings are strings 113 to 119, with a comma before each but the first.
    for (unsigned id = 113; id <= 119; ++id)
        header += (id > 113 ? u",\"" : u"\"") + std::u16string(vx::LoadStringOrEmpty(id).View()) + u"\"";
    // Inner quotes are doubled, and the empty browser version still gets its pair of quotes, so
    // the row keeps seven fields.
    const std::string expected = vx::ToAnsi(header) + "\r\n" +
                                 "\"Debian \"\"Test\"\", 12\",\"NONE\",\"x64\",\"6.1.0\",\"hu\",\"Unknown\",\"\"\r\n";
    EXPECT_EQ(vx::test::ReadAll(path), expected);
    // The labels are Hungarian: in code page 1250 they are single bytes, no mark before them.
    EXPECT_EQ(vx::test::ReadAll(path).substr(0, 1), "\"");
    EXPECT_NE(vx::test::ReadAll(path).find("B\xF6ng\xE9sz\xF5"), std::string::npos); // string 119
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"[INFO] Start Export (System Info)",
                                                       u"[INFO] End Export (System Info)"}));
}

TEST_F(CollectorSystemInfo, NodeIdIsWinAndTenDigitsOfTheSerial)
{
    ASSERT_EQ(ExportSystemVolumeFile(dir / "nodeID.txt"), 1);
    EXPECT_EQ(vx::test::ReadAll(dir / "nodeID.txt"), "WIN0000001234\r\n");
    // The largest 32-bit serial fills the ten digits exactly; smaller ones are padded with zeros,
    // as 1234 above.
    Sources().volumeSerial = [] { return 4294967295u; };
    ASSERT_EQ(ExportSystemVolumeFile(dir / "nodeID.txt"), 1);
    EXPECT_EQ(vx::test::ReadAll(dir / "nodeID.txt"), "WIN4294967295\r\n");
    Sources().volumeSerial = nullptr; // the root file system's own id
    ASSERT_EQ(ExportSystemVolumeFile(dir / "nodeID.txt"), 1);
    const std::string real = vx::test::ReadAll(dir / "nodeID.txt");
    // The real id differs between machines, so only the form is checked: 3 letters, 10 digits and
    // CR LF make 15.
    EXPECT_EQ(real.size(), 15u);
    EXPECT_EQ(real.substr(0, 3), "WIN");
}

TEST_F(CollectorSystemInfo, FilesThatCannotBeOpenedAreLoggedWithTheirPath)
{
    const std::string missing = dir / "no-such-folder";
    SystemInfo info;
    EXPECT_EQ(info.ExportFile(missing + "/SystemInfo.csv"), 0);
    EXPECT_EQ(ExportSystemVolumeFile(missing + "/nodeID.txt"), 0);
    // An empty path also returns 0 but logs nothing, not even the start message, which is why
    // three messages are expected from four calls.
    EXPECT_EQ(info.ExportFile(""), 0);
    EXPECT_EQ(ExportSystemVolumeFile(""), 0);
    const auto m = Messages();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0], u"[INFO] Start Export (System Info)");
    // The start message is written before the file is opened, and a failed export has no end
    // message. The node id export logs its error alone.
    EXPECT_EQ(m[1], u"[ERROR] SystemInfo:ExportFile - File open error. err=0x2, path=" + vx::FromUtf8(missing) +
                        u"/SystemInfo.csv");
    EXPECT_EQ(m[2], u"[ERROR] SystemInfo:ExportSystemVolumeFile - File open error. err=0x2, path=" +
                        vx::FromUtf8(missing) + u"/nodeID.txt");
}

} // namespace
