// vxaddin-send as a user runs it: a text, a vCard file and the primary selection of a real X
// server (Xvfb) handed to the stub editor.
#include "vx/addin/handover.h"
#include "vx/addintest/stubenv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Each test builds a StubEnv, runs the real sender program through the shell, and compares its
// exit status and the lines the stub editor logged with an expected UTF-16 record in hex. Send()
// waits for the sender to finish, so the log is read only afterwards. Child covers the helpers
// that must stay alive meanwhile: the X server and the selection's owner. They inherit this
// process's environment, so variables set with setenv must be in place before a helper or the
// sender starts.
extern char** environ;

using vx::addintest::StubEnv;
using vx::addintest::Utf16Hex;

namespace {

// Single quotes keep newlines and spaces literal for the shell. An inner quote closes the string,
// adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The arguments go to the shell unchanged, so callers must quote values themselves. A sender ended
// by a signal gives -1, which matches no expected status.
int Send(const std::string& args)
{
    const int status = std::system((Quote(VxTestPath("VX_SENDER")) + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::u16string Record(const std::u16string& first, const std::u16string& all, const std::u16string& code)
{
    // Mark 2 opens a record and mark 1 ends each field, even an empty one.
    return vx::addin::BlockHead() + u"\x0002" + first + u"\x0001" + all + u"\x0001" + code + u"\x0001";
}

// A child with its output read through a pipe; ended with the object.
class Child {
public:
    Child(const std::vector<std::string>& args, bool readOutput)
    {
        int fds[2] = {-1, -1};
        // With no pipe nothing is spawned: Running() stays false and Line() returns an empty
        // string.
        if (readOutput && ::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (readOutput) {
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
            posix_spawn_file_actions_addclose(&actions, fds[0]);
        }
        std::vector<char*> argv;
        // argv needs writable strings, and its pointers stay valid only because the copy is
        // complete before they are taken.
        std::vector<std::string> store = args;
        for (auto& a : store)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write end, or Line() would block instead of seeing end of file
        // when the child dies.
        if (readOutput) {
            ::close(fds[1]);
            out_ = ::fdopen(fds[0], "r");
        }
    }
    ~Child()
    {
        // Waiting after the signal reaps the child, so it is really gone when the scope ends.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_)
            std::fclose(out_);
    }
    std::string Line()
    {
        char buf[256];
        if (!out_ || !std::fgets(buf, sizeof(buf), out_))
            return std::string();
        std::string s = buf;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

} // namespace

TEST(VxAddinSend, ATextGoesAsTheWordProcessorsRecord)
{
    StubEnv env;
    // The line feeds reach the sender inside one argument and come out as CR LF in the record's
    // second field.
    ASSERT_EQ(Send("--text " + Quote("Name\nStreet\n1051 Budapest")), 0);
    const auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].editorSwitch, "/ad0");
    // The build's language finds the four-digit code from the start.
    EXPECT_EQ(lines[0].hex, Utf16Hex(Record(u"Name", u"Name\r\nStreet\r\n1051 Budapest", u"1051")));
}

TEST(VxAddinSend, ContactsOfAVCardFileGoAsAddressRecords)
{
    StubEnv env;
    // The stored action 1 shows up as /ad1; the text test stores none and expects /ad0.
    vx::addin::WriteRegistryDword(HKEY_CURRENT_USER, vx::addin::HostKey(vx::addin::Host::Outlook),
                                  u"AddinActionOutlook", 1);
    const std::string file = env.Root() + "/cards.vcf";
    vx::test::WriteAll(file, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kovács Béla\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nVERSION:3.0\r\nORG:Acme\r\nEND:VCARD\r\n");
    ASSERT_EQ(Send("--vcard " + Quote(file)), 0);
    const auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].editorSwitch, "/ad1");
    // The shipped design starts with the full name and the company; the other lines are blank.
    const std::u16string expected = vx::addin::BlockHead() + u"\x0002Kovács Béla\x0001Kovács Béla\x0001" +
                                    u"\x0002" u"Acme\x0001" u"Acme\x0001";
    // Both contacts share one head. The literal is split before Acme because A is a hex digit and
    // would be read into the \x escape.
    EXPECT_EQ(lines[0].hex, Utf16Hex(expected));
}

TEST(VxAddinSend, WrongUseAndNothingToSendAreRefused)
{
    StubEnv env;
    EXPECT_EQ(Send(""), 2);
    EXPECT_EQ(Send("--text"), 2);
    EXPECT_EQ(Send("--bogus x"), 2);
    // An empty argument still counts, so usage is accepted and the empty text gives 1, not 2.
    EXPECT_EQ(Send("--text ''"), 1);
    EXPECT_EQ(Send("--primary extra"), 2);
    // This compares the raw wait status, where exit code 1 is 1 << 8 = 256.
    EXPECT_EQ(std::system((std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + Quote(VxTestPath("VX_SENDER")) +
                           " --primary 2>/dev/null").c_str()),
              1 << 8);
    EXPECT_EQ(Send("--vcard " + Quote(env.Root() + "/missing.vcf")), 1);
    const std::string broken = env.Root() + "/broken.vcf";
    vx::test::WriteAll(broken, "BEGIN:VCARD\r\nFN:never ends\r\n");
    EXPECT_EQ(Send("--vcard " + Quote(broken)), 1);
    EXPECT_TRUE(env.Lines().empty());
}

TEST(VxAddinSend, ThePrimarySelectionOfTheDisplayIsHandedOver)
{
    StubEnv env;
    int fds[2];
    // Xvfb inherits the write end, picks a free display and writes its number there, so the read
    // below also waits for the server.
    ASSERT_EQ(::pipe(fds), 0);
    const std::string fdArg = std::to_string(fds[1]);
    Child xvfb({"Xvfb", "-displayfd", fdArg, "-screen", "0", "640x480x24", "-nolisten", "tcp"}, false);
    ::close(fds[1]);
    ASSERT_TRUE(xvfb.Running());
    FILE* displayOut = ::fdopen(fds[0], "r");
    char buf[32] = {};
    ASSERT_TRUE(std::fgets(buf, sizeof(buf), displayOut)) << "Xvfb did not start";
    std::fclose(displayOut);
    const std::string display = ":" + std::string(buf, std::strcspn(buf, "\n"));
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    {
        // An X selection is served by its owner on request, so the holder must say it is ready
        // before the send and outlive it.
        Child holder({VxTestPath("VX_PRIMARY_HOLDER"), "Selected Name\nSome Street 1"}, true);
        ASSERT_EQ(holder.Line(), "ready");
        EXPECT_EQ(Send("--primary"), 0);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DISPLAY");
    const auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // No four-digit code occurs in this text, so the third field is empty and the record ends in
    // two marks.
    EXPECT_EQ(lines[0].hex, Utf16Hex(Record(u"Selected Name", u"Selected Name\r\nSome Street 1", u"")));
}
