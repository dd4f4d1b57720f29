/*
 * Builds the world the setup program's tests run in, in two layers. Once per test program, a
 * global environment makes a temporary root, zips the fixtures into it, loads the string
 * resources, gives up root rights and points HOME into the root. Then each test gets its own
 * add-ins folder, registry roots and office user installation below dir_, while the mail profile
 * lies in the shared home and is made anew. The remaining helpers read back what a test caused:
 * files, registry values, the output of unopkg and the recorded message boxes. The per-test part
 * relies on g_root, g_resources and HOME, so the environment has to be set up first.
 */
#include "linkertest.h"

#include "vx/base/cstring.h"
#include "vx/base/error.h"
#include "vx/officelinker/tool.h"
#include "vx/storage/zip.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace vx::officelinker::test {

namespace {

constexpr uid_t kTestUser = 65534;
constexpr gid_t kTestGroup = 65534;

std::string g_root;
std::shared_ptr<vx::ResourceLibrary> g_resources;

// Zips a fixture folder of tests/fixture into an add-in file.
void ZipFixture(const std::string& folder, const std::string& out)
{
    vx::ZipWriter zip;
    const fs::path base = fs::path(VxTestPath("VX_TEST_SOURCE_DIR")) / "fixture" / folder;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
        if (entry.is_regular_file()) {
            ASSERT_TRUE(zip.AddFile(entry.path().string(), fs::relative(entry.path(), base).generic_string()));
        }
    }
    ASSERT_TRUE(zip.Write(out));
}

// Below the top folder lchown is used, which changes a link itself and not the file it points to.
// Giving files away needs root, so this has to run before the user is changed.
void Chown(const fs::path& top)
{
    ASSERT_EQ(::chown(top.c_str(), kTestUser, kTestGroup), 0);
    for (const auto& entry : fs::recursive_directory_iterator(top))
        ASSERT_EQ(::lchown(entry.path().c_str(), kTestUser, kTestGroup), 0);
}

class LinkerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vxlinker-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        g_root = pattern;
        fs::create_directories(g_root + "/fixtures");
        ZipFixture("word", g_root + "/fixtures/word.oxt");
        ZipFixture("calc", g_root + "/fixtures/calc.oxt");
        ZipFixture("mail", g_root + "/fixtures/mail.xpi");
        // Copied while the build's folders are surely readable.
        fs::copy_file(std::string(VxTestPath("VX_ADDINS_FOLDER")) + "/libOfficeLinkerRes.so",
                      g_root + "/fixtures/libOfficeLinkerRes.so");
        g_resources = vx::ResourceLibrary::Load(g_root + "/fixtures/libOfficeLinkerRes.so");
        ASSERT_NE(g_resources, nullptr);
        vx::SetResourceLibrary(g_resources);
        if (::geteuid() == 0) {
            Chown(g_root);
            // The order matters: after setuid the process may no longer change its groups, so the
            // extra groups and the group id go first.
            ASSERT_EQ(::setgroups(0, nullptr), 0);
            ASSERT_EQ(::setgid(kTestGroup), 0);
            ASSERT_EQ(::setuid(kTestUser), 0);
        }
        // Made only after the change of user, so that the home and the configuration folder belong
        // to the user the tests run as.
        fs::create_directories(g_root + "/home");
        fs::create_directories(g_root + "/config");
        ::setenv("HOME", (g_root + "/home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override
    {
        // The global pointer is cleared before the library is let go. The folder is removed with
        // an error code, so a failure there throws nothing.
        vx::SetResourceLibrary(nullptr);
        g_resources.reset();
        std::error_code ec;
        fs::remove_all(g_root, ec);
    }
};

// Registered during static initialization. GoogleTest takes ownership of the object and deletes
// it, so nothing here may do so.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new LinkerEnvironment);

// NativePath serves as the general conversion to a narrow string here, also for message texts that
// are no paths.
std::string Narrow(const CString& s)
{
    return vx::NativePath(std::u16string_view(s.GetString(), std::size_t(s.GetLength())));
}

} // namespace

std::string FixtureFile(const std::string& name)
{
    return g_root + "/fixtures/" + name;
}

void LinkerTest::SetUp()
{
    vx::EnsureTestApplication();
    vx::SetResourceLibrary(g_resources);
    // Both registry roots lie in the test's own folder, so no value passes from one test to the
    // next. TearDown() sets them back.
    vx::SetRegistryRoots(dir_ / "hkcu", dir_ / "hklm");
    home_ = ::getenv("HOME");
    addins_ = dir_ / "Addins";
    fs::create_directories(addins_);
    fs::copy_file(FixtureFile("word.oxt"), addins_ + "/VellixDocCOM.oxt");
    fs::copy_file(FixtureFile("calc.oxt"), addins_ + "/VellixSheetCOM.oxt");
    fs::copy_file(FixtureFile("mail.xpi"), addins_ + "/" + kMailExtensionId + ".xpi");
    // The native host is only named in the manifest, never run here.
    vx::test::WriteAll(addins_ + "/" + kMailHostProgram, "#!/bin/sh\nexit 0\n");
    ::chmod((addins_ + "/" + kMailHostProgram).c_str(), 0755);
    fs::create_directories(dir_ / "bin");
    vx::test::WriteAll(dir_ / "bin/thunderbird", "#!/bin/sh\nexit 0\n");
    ::chmod((dir_ / "bin/thunderbird").c_str(), 0755);
    // One mail profile of the user; the home is the test program's, so each test starts clean.
    std::error_code ec;
    fs::remove_all(home_ + "/.thunderbird", ec);
    // The native host's manifest lies below .mozilla, so one left by an earlier test would be
    // found by the next.
    fs::remove_all(home_ + "/.mozilla", ec);
    profile_ = home_ + "/.thunderbird/ab12cd34.default";
    fs::create_directories(profile_);
    WriteProfilesIni("[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default\nIsRelative=1\n"
                     "Path=ab12cd34.default\nDefault=1\n");
    userInstallation_ = "file://" + (dir_ / "office-user");
    RestartMessageRecord();
}

void LinkerTest::TearDown()
{
    vx::ScriptMessageBoxes({}, false);
    vx::ResetRegistryRoots();
}

// A host is made absent by pointing at something that cannot serve: an empty folder for the
// office, a program path that is never created for the mail client. The system-wide folder also
// lies in the test's folder, so a test that sets systemWide stays inside it.
HostSetup LinkerTest::MakeSetup(bool office, bool mail) const
{
    HostSetup setup;
    setup.officeFolder = office ? std::string() : dir_ / "no-office";
    if (!office)
        fs::create_directories(setup.officeFolder);
    setup.officeOptions = {"-env:UserInstallation=" + userInstallation_};
    setup.mailProgram = mail ? dir_ / "bin/thunderbird" : dir_ / "bin/no-thunderbird";
    setup.addinsFolder = addins_;
    setup.programFolder = dir_.path();
    setup.home = home_;
    setup.systemWide = false;
    setup.systemMozillaFolder = dir_ / "system-mozilla";
    return setup;
}

void LinkerTest::WriteProfilesIni(const std::string& text) const
{
    fs::create_directories(home_ + "/.thunderbird");
    vx::test::WriteAll(home_ + "/.thunderbird/profiles.ini", text);
}

std::string LinkerTest::ProfileExtension() const
{
    return profile_ + "/extensions/" + kMailExtensionId + ".xpi";
}

std::string LinkerTest::MailManifest() const
{
    return home_ + "/.mozilla/native-messaging-hosts/" + kMailHostName + ".json";
}

std::string LinkerTest::UnopkgList() const
{
    // The option has to match the one in MakeSetup(), or unopkg would list another installation
    // than the one the hosts work on. A failed run is marked in the text, so that it shows up in a
    // test's message.
    const ToolResult r = RunTool("/usr/lib/libreoffice/program/unopkg",
                                 {"list", "-env:UserInstallation=" + userInstallation_}, 120000);
    return r.Succeeded() ? r.output : "<failed>\n" + r.output;
}

// A key that does not exist gives an empty list, just as a key without values does; tests use this
// to check that nothing was written.
std::vector<std::string> LinkerTest::ValuesOf(const std::u16string& key) const
{
    std::vector<std::string> out;
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return out;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        // Set again on each turn, because RegEnumValueW overwrites both lengths with those of the
        // value it found.
        DWORD nameLength = 256;
        DWORD type = 0;
        BYTE data[64];
        DWORD size = sizeof data;
        if (RegEnumValueW(h, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        std::string entry = vx::NativePath(std::u16string_view(name, nameLength)) + "=" + std::to_string(type) + "/" +
                            std::to_string(size);
        // The bytes are put together with the lowest first: 10 27 00 00 in hex is 16 + 39 * 256,
        // so the entry ends in "=4/4:10000". The top byte is made unsigned before the shift so
        // that it cannot run into a sign bit.
        if (type == REG_DWORD && size == 4)
            entry += ":" + std::to_string(data[0] | data[1] << 8 | data[2] << 16 | unsigned(data[3]) << 24);
        out.push_back(entry);
    }
    RegCloseKey(h);
    return out;
}

void RestartMessageRecord()
{
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({});
}

std::vector<std::string> ShownMessages()
{
    std::vector<std::string> out;
    for (const vx::MessageBoxCall& call : vx::MessageBoxRecord())
        out.push_back(Narrow(call.text) + "|" + Narrow(call.caption));
    return out;
}

std::vector<std::string> ShownMessageIds()
{
    const auto idOf = [](const CString& text) {
        // Looks the text up backwards by trying the ids from 100 to 699. If two strings have the
        // same text, the lower id is given.
        for (unsigned id = 100; id < 700; ++id)
            if (const CString* s = g_resources->FindString(id); s && *s == text)
                return std::to_string(id);
        return std::string("?");
    };
    std::vector<std::string> out;
    for (const vx::MessageBoxCall& call : vx::MessageBoxRecord())
        out.push_back(idOf(call.text) + "/" + idOf(call.caption));
    return out;
}

} // namespace vx::officelinker::test
