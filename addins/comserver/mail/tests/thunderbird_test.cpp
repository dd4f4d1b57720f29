// The mail extension in the real mail client: a headless Thunderbird with a fresh profile
// under a private home, the test build of the extension sideloaded into it and the native
// host's manifest in the user's folder. The test build puts one contact into an address book
// through the contacts API and takes the contacts path, then the message list's with that
// contact and a stranger as senders; the stub editor receives the contact's record each time.
#include "vx/addin/contacts.h"
#include "vx/addintest/stubenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using vx::addintest::StubEnv;
using vx::addintest::Utf16Hex;

namespace {

constexpr char kExtensionId[] = "VellixAddin50.ComAddin@quillon.example";

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin";
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = std::min(all.find(':', start), all.size());
        const fs::path candidate = fs::path(all.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

} // namespace

TEST(MailHostInThunderbird, AContactOfAnAddressBookReachesTheEditor)
{
    const std::string thunderbird = FindProgram("thunderbird");
    ASSERT_FALSE(thunderbird.empty()) << "thunderbird is not installed (tools/packages.txt)";
    StubEnv env;
    vx::addin::WriteRegistryDword(HKEY_CURRENT_USER, vx::addin::HostKey(vx::addin::Host::Outlook),
                                  u"AddinDispOutlookDlg", 0);
    const fs::path home = fs::path(env.Root()) / "home";
    const fs::path profile = home / "profile";
    fs::create_directories(profile / "extensions");
    fs::copy_file(VxTestPath("VX_MAIL_TEST_XPI"), profile / "extensions" / (std::string(kExtensionId) + ".xpi"));
    // The sideloaded extension starts enabled, and nothing else asks the mail client anything.
    WriteText(profile / "user.js", "user_pref(\"extensions.autoDisableScopes\", 0);\n"
                                   "user_pref(\"extensions.enabledScopes\", 15);\n"
                                   "user_pref(\"extensions.startupScanScopes\", 15);\n"
                                   "user_pref(\"xpinstall.signatures.required\", false);\n"
                                   "user_pref(\"mail.shell.checkDefaultClient\", false);\n"
                                   "user_pref(\"mailnews.start_page.enabled\", false);\n"
                                   "user_pref(\"app.update.disabledForTesting\", true);\n"
                                   "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                                   "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                                   "user_pref(\"browser.dom.window.dump.enabled\", true);\n"
                                   "user_pref(\"devtools.console.stdout.chrome\", true);\n"
                                   "user_pref(\"extensions.logging.enabled\", true);\n");
    // The manifest as the add-in setup program writes it.
    WriteText(home / ".mozilla" / "native-messaging-hosts" / "quillon.vellix.mailhost.json",
              "{\n  \"name\": \"quillon.vellix.mailhost\",\n  \"description\": \"Quillon Vellix mail add-in\",\n"
              "  \"path\": \"" + std::string(VxTestPath("VX_MAIL_HOST")) + "\",\n  \"type\": \"stdio\",\n"
              "  \"allowed_extensions\": [\"" + kExtensionId + "\"]\n}\n");

    const fs::path log = fs::path(env.Root()) / "thunderbird.log";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    setenv("MOZ_HEADLESS", "1", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const std::string profileArg = profile.string();
    char* argv[] = {const_cast<char*>(thunderbird.c_str()), const_cast<char*>("--headless"),
                    const_cast<char*>("--no-remote"), const_cast<char*>("--profile"),
                    const_cast<char*>(profileArg.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, thunderbird.c_str(), &fa, &attr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);

    std::vector<vx::addintest::StubLine> lines;
    for (int i = 0; i < 1200 && lines.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lines = env.Lines();
    }
    // The mail client, and the native host it started, end with the test.
    ::kill(-pid, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("MOZ_HEADLESS");

    // The picked contact, then the message list's senders: the same contact, the other one
    // no contact; both to the editor the first click started.
    ASSERT_EQ(lines.size(), 2u) << vx::test::ReadAll(log);
    // The default design: full name, company, street, postal code and city; no code field.
    const std::u16string expected = vx::addin::BlockHead() + u"\x0002" u"Tess Driver" u"\x0001" +
                                    u"Tess Driver\r\nQuillon Test\r\n7 Test Road\r\n6720 Szeged" + u"\x0001";
    for (const auto& line : lines) {
        EXPECT_EQ(line.hex, Utf16Hex(expected));
        EXPECT_EQ(line.editorSwitch, "/ad0");
        EXPECT_EQ(line.pid, lines[0].pid);
    }
}
