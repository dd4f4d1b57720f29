// The native messaging host as the mail extension drives it: the framing byte for byte, and
// vxmailhost with libVellixCOM.so and libVxMailHook.so handing records to the stub editor.
#include "vx/addin/contacts.h"
#include "vx/addintest/stubenv.h"
#include "vx/mailhost/channel.h"
#include "vx/mailhost/mailapp.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <bit>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to the started programs, so changes made with setenv, such as PrivateDisplay's, reach the
// host.
extern char** environ;

using namespace vx::mailhost;
using vx::addin::BlockHead;
using vx::addin::HostKey;
using vx::addin::MailResources;
using vx::addintest::StubEnv;
using vx::addintest::Utf16Hex;

namespace {

// Four bytes, lowest first: 10 becomes 0A 00 00 00. It writes lengths that EncodeFrame would
// refuse or that do not fit the body after them.
std::string Le32(std::uint32_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

// A pipe whose ends close with the object; -1 marks an end that is closed already. Close-on-exec
// keeps the ends out of a started program, except for those that posix_spawn duplicates onto its
// standard descriptors, since a duplicate loses the flag.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe2(fd, O_CLOEXEC), 0); }
    ~Pipe()
    {
        for (int f : fd)
            if (f >= 0)
                ::close(f);
    }
    void CloseWrite()
    {
        ::close(fd[1]);
        // Without the -1 the destructor would close the number again, which by then may belong to
        // another descriptor.
        fd[1] = -1;
    }
};

// Writes bytes into the pipe on a thread of its own (more than a pipe holds), then closes it.
std::thread Feed(Pipe& p, const std::string& bytes)
{
    // The thread holds both arguments by reference, so they must live until the caller has joined
    // it. Closing the end after the last byte is what lets the reader see the end of input.
    return std::thread([&p, &bytes] {
        std::size_t put = 0;
        while (put < bytes.size()) {
            const ssize_t w = ::write(p.fd[1], bytes.data() + put, bytes.size() - put);
            if (w <= 0)
                break;
            put += std::size_t(w);
        }
        p.CloseWrite();
    });
}

// Reads what bytes give.
FrameStatus ReadFrom(const std::string& bytes, std::string& body)
{
    Pipe p;
    std::thread writer = Feed(p, bytes);
    const FrameStatus s = ReadFrame(p.fd[0], body);
    // The reader may stop early (a refused length): the rest is drained.
    char sink[4096];
    // Runs until the writer has closed its end. Without it, input larger than the pipe holds would
    // leave the writer blocked, and the join below would not return.
    while (::read(p.fd[0], sink, sizeof(sink)) > 0) {
    }
    writer.join();
    return s;
}

} // namespace

TEST(MailChannel, MessagesAreALengthInTheMachinesOrderThenUtf8)
{
    static_assert(std::endian::native == std::endian::little, "the expectations are written for x86");
    const std::string body = "{\"type\":\"hello\",\"name\":\"Thunderbird\",\"é\":1}";
    EXPECT_EQ(EncodeFrame(body), Le32(std::uint32_t(body.size())) + body);
    EXPECT_EQ(EncodeFrame(""), std::string(4, '\0'));
    // Ours stay under 1 MiB.
    EXPECT_EQ(EncodeFrame(std::string(kMaxOutgoing - 1, 'x')).size(), kMaxOutgoing + 3);
    // The limit itself is already too long: kMaxOutgoing - 1 bytes of body pass and make
    // kMaxOutgoing + 3 with the four length bytes, while kMaxOutgoing bytes give nothing.
    EXPECT_TRUE(EncodeFrame(std::string(kMaxOutgoing, 'x')).empty());

    struct Case {
        const char* what;
        std::string bytes;
        FrameStatus status;
        std::string body;
    };
    // The first row has bytes after its message, which must not end up in the body. The last two
    // stand at the limit: 16,777,217 announced is refused by the length alone, 16,777,216 is read
    // whole.
    const Case cases[] = {
        {"one message", Le32(2) + "{}" + "rest", FrameStatus::Ok, "{}"},
        {"nothing", "", FrameStatus::End, ""},
        {"a cut length", std::string("\x02\x00", 2), FrameStatus::Refused, ""},
        {"a cut body", Le32(10) + "{\"a\":", FrameStatus::Refused, ""},
        {"2 GiB announced", Le32(0x80000000u) + "{}", FrameStatus::TooLong, ""},
        {"one byte over 16 MiB", Le32(std::uint32_t(kMaxIncoming + 1)) + "{}", FrameStatus::TooLong, ""},
        {"16 MiB", Le32(std::uint32_t(kMaxIncoming)) + std::string(kMaxIncoming, ' '), FrameStatus::Ok,
         std::string(kMaxIncoming, ' ')},
    };
    for (const Case& c : cases) {
        std::string body = "stale";
        EXPECT_EQ(ReadFrom(c.bytes, body), c.status) << c.what;
        // Compared as a truth value, so a failure does not print 16 MiB of text.
        EXPECT_EQ(body == c.body, true) << c.what;
    }
}

TEST(MailChannel, OnlyWellFormedMessagesOfTheExtensionAreTaken)
{
    // Besides input that is no JSON object at all, these are objects with one thing wrong: a
    // missing or mistyped field, an unknown type or entry, or an item that is neither string nor
    // null.
    const char* refused[] = {
        "", "{", "[]", "\"hello\"", "{\"type\":\"hello\"}", "{\"type\":\"hello\",\"name\":3}",
        "{\"type\":\"bye\"}", "{\"type\":\"click\",\"entry\":\"selection\"}",
        "{\"type\":\"click\",\"entry\":\"tools\",\"contacts\":\"x\"}",
        "{\"type\":\"click\",\"entry\":\"tools\",\"contacts\":[1]}",
        "{\"type\":\"click\",\"entry\":\"elsewhere\",\"contacts\":[]}",
        "{\"type\":\"click\",\"entry\":\"selection\",\"text\":\"a\",\"complete\":\"no\"}",
        "{\"type\":\"hello\",\"name\":\"\xff\xfe\"}",
    };
    for (const char* json : refused)
        EXPECT_FALSE(ParseExtensionMessage(json)) << json;
    const std::string huge = "{\"type\":\"click\",\"entry\":\"tools\",\"contacts\":[\"" +
                             std::string(std::size_t(kMaxCardUnits) + 1, 'x') + "\"]}";
    EXPECT_FALSE(ParseExtensionMessage(huge));

    const auto click = ParseExtensionMessage(
        "{\"type\":\"click\",\"entry\":\"message_list\",\"contacts\":[\"BEGIN:VCARD\",null],\"extra\":1}");
    ASSERT_TRUE(click);
    EXPECT_TRUE(click->selection.contacts);
    ASSERT_EQ(click->selection.items.size(), 2u);
    EXPECT_EQ(*click->selection.items[0], CString(u"BEGIN:VCARD"));
    EXPECT_FALSE(click->selection.items[1]);
    // Without a "complete" field the text counts as complete, and the JSON escape arrives as one
    // letter.
    const auto text = ParseExtensionMessage("{\"type\":\"click\",\"entry\":\"selection\",\"text\":\"K\\u00f6ln\"}");
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->selection.contacts);
    EXPECT_TRUE(text->selection.complete);
    EXPECT_EQ(text->selection.text, CString(u"Köln"));
}

namespace {

std::string Json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

std::string Hello(const char* name = "Thunderbird")
{
    return EncodeFrame(Json({{"type", "hello"}, {"name", name}, {"version", "153.9.0"}}));
}

std::string ContactsClick(const std::vector<const char*>& cards, const char* entry = "tools")
{
    // A null pointer in cards becomes a JSON null, the form of an item without a contact.
    // EncodeFrame's default limit applies, so the message must stay below 1 MiB.
    QJsonArray items;
    for (const char* c : cards)
        items.append(c ? QJsonValue(QString::fromUtf8(c)) : QJsonValue(QJsonValue::Null));
    return EncodeFrame(Json({{"type", "click"}, {"entry", entry}, {"contacts", items}}));
}

std::string TextClick(const QString& text)
{
    return EncodeFrame(Json({{"type", "click"}, {"entry", "selection"}, {"text", text}}));
}

struct HostRun {
    int exitCode = -1;
    // The channel's two pipes, as /proc names them ("pipe:[inode]").
    std::vector<std::string> pipes;
    std::vector<QJsonObject> messages;
    // The texts of the messages shown, by their string ids.
    std::vector<UINT> shown;
    // What the host wrote to standard error, and its peak memory.
    std::string errors;
    // In kilobytes, as Linux reports ru_maxrss.
    long maxRssKb = 0;
};

// Starts vxmailhost as the mail client does, writes input, closes the pipe and reads what the
// host wrote until it ended.
HostRun RunHost(const std::string& input)
{
    // A host that refuses a message ends before it has read all of it.
    std::signal(SIGPIPE, SIG_IGN);
    // Three pipes carry the host's standard input, output and error. The parent closes its copies
    // of the child's ends right after the start: while it held a write end, reading the output
    // would not end, and while it held the input's read end, the writer could block after the host
    // is gone.
    Pipe toHost, fromHost;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toHost.fd[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromHost.fd[1], 1);
    Pipe errors;
    posix_spawn_file_actions_adddup2(&fa, errors.fd[1], 2);
    const std::string program = VxTestPath("VX_MAIL_HOST");
    std::string manifest = "manifest.json", id = "VellixAddin50.ComAddin@quillon.example";
    char* argv[] = {const_cast<char*>(program.c_str()), manifest.data(), id.data(), nullptr};
    pid_t pid = 0;
    HostRun run;
    EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(toHost.fd[0]);
    toHost.fd[0] = -1;
    fromHost.CloseWrite();
    errors.CloseWrite();
    // Error output is read on a thread of its own, so the host cannot block on a full error pipe
    // while its messages are read here.
    std::thread errorReader([&] {
        char buf[4096];
        for (ssize_t n; (n = ::read(errors.fd[0], buf, sizeof(buf))) > 0;)
            run.errors.append(buf, std::size_t(n));
    });
    // Must come before Feed, which closes the input's write end when it is done; the inode can be
    // asked for only while the descriptor is open.
    for (int fd : {toHost.fd[1], fromHost.fd[0]}) {
        struct stat st {};
        if (::fstat(fd, &st) == 0)
            run.pipes.push_back("pipe:[" + std::to_string(st.st_ino) + "]");
    }
    std::thread writer = Feed(toHost, input);
    // A pipe that never closes (another process holding it) fails the test instead of hanging.
    auto readable = [&] {
        // Waits up to 60 seconds for each frame. A closed pipe also counts as ready, and ReadFrame
        // then answers End, which stops the loop.
        pollfd p{fromHost.fd[0], POLLIN, 0};
        const bool ready = ::poll(&p, 1, 60000) == 1;
        EXPECT_TRUE(ready) << "the host's output never ended";
        return ready;
    };
    for (std::string body; readable() && ReadFrame(fromHost.fd[0], body) == FrameStatus::Ok;) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
        run.messages.push_back(o);
        // A shown text is turned back into its id by comparing it with the resource strings. A
        // text outside this list is missing from shown but stays in messages.
        if (o.value("type") == QLatin1String("message"))
            for (UINT id : {3000u, 3001u, 3003u, 3004u, 3005u, 3006u, 3007u})
                if (o.value("text").toString() == QString::fromUtf16(MailResources().Load(id).View().data(),
                                                                      qsizetype(MailResources().Load(id).GetLength())))
                    run.shown.push_back(id);
    }
    writer.join();
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // The error text is complete only after this join; the thread ends when the last write end of
    // that pipe is closed.
    errorReader.join();
    // A host ended by a signal has no exit code and gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

std::u16string Rec(std::initializer_list<std::u16string> fields)
{
    // A record opens with U+0002 and has U+0001 between its fields, none after the last: {A, B}
    // gives 02 A 01 B. An empty last field still leaves its separator.
    std::u16string r = u"\x0002";
    bool first = true;
    for (const auto& f : fields) {
        if (!first)
            r += u'\x0001';
        r += f;
        first = false;
    }
    return r;
}

CString Tag(int field)
{
    const vx::addin::ContactFieldTable table(MailResources());
    return u"[" + table.Names().at(std::size_t(table.PositionOf(field))) + u"]";
}

// Settings of the click: no dialog, the stored design and Trim.
void StoreDesign(const CString& design, bool trim)
{
    const CString key = HostKey(vx::addin::Host::Outlook);
    vx::addin::WriteRegistryDword(HKEY_CURRENT_USER, key, u"AddinDispOutlookDlg", 0);
    vx::addin::WriteRegistryDword(HKEY_CURRENT_USER, key, u"SaveDesign", 1);
    vx::addin::WriteRegistryDword(HKEY_CURRENT_USER, key, u"Trim", trim ? 1 : 0);
    vx::addin::WriteRegistryString(HKEY_CURRENT_USER, key, u"ImportDesign", design);
}

// A has a name and a full address but no company; B has an empty name, a company and a city. In
// the semicolon list of ADR the third part is the street, the fourth the city and the sixth the
// postal code.
const char* const kCardA = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Smith\r\nADR:;;1 Main St;Rome;;00100;Italy\r\nEND:VCARD\r\n";
const char* const kCardB = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\r\nORG:Acme\r\nADR;TYPE=work:;;;Oslo;;;\r\nEND:VCARD\r\n";

} // namespace

TEST(MailHost, TheHostPutsInItsEntriesWithTheFaceWhenTheMailClientStarts)
{
    StubEnv env;
    const HostRun run = RunHost(Hello());
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.messages.size(), 1u);
    const QJsonObject entries = run.messages[0];
    EXPECT_EQ(entries.value("type").toString(), "entries");
    const CString caption = MailResources().Load(vx::addin::kMailMenuCaption);
    EXPECT_EQ(entries.value("menuCaption").toString(),
              QString::fromUtf16(caption.View().data(), qsizetype(caption.GetLength())));
    EXPECT_EQ(entries.value("buttonCaption").toString(), "Quillon Vellix");
    const QJsonObject face = entries.value("face").toObject();
    ASSERT_EQ(face.value("width").toInt(), 16);
    ASSERT_EQ(face.value("height").toInt(), 16);
    const QByteArray rgba = QByteArray::fromBase64(face.value("rgba").toString().toLatin1());
    ASSERT_EQ(rgba.size(), 16 * 16 * 4);
    // The corner is the face's light grey, shown through; the label's edge is black.
    EXPECT_EQ(rgba.at(3), 0);
    // Row 3, column 2 of a picture 16 pixels wide: (3 x 16 + 2) x 4 = byte 200.
    const int edge = (3 * 16 + 2) * 4;
    EXPECT_EQ(QByteArray(rgba.constData() + edge, 4), QByteArray("\x00\x00\x00\xff", 4));

    // Another program's extension gets nothing: the hook library is not loaded for it.
    const HostRun other = RunHost(Hello("Firefox") + TextClick("text"));
    // The click after the hello finds no sink and is dropped, which is no error: the pipe still
    // closes cleanly.
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_TRUE(other.messages.empty());
    EXPECT_TRUE(env.Lines().empty());
}

TEST(MailHost, ContactsBecomeRecordsByTheStoredDesign)
{
    // Both settings must give the same records here: A has no company, so its first design line
    // comes out empty and is gone with Trim on and off.
    for (bool trim : {true, false}) {
        StubEnv env;
        StoreDesign(Tag(vx::addin::kFieldCompanyName) + u"\r\n" + Tag(15), trim);
        const HostRun run = RunHost(Hello() + ContactsClick({kCardA, kCardB}));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.shown.empty());
        const auto lines = env.Lines();
        ASSERT_EQ(lines.size(), 1u) << trim;
        EXPECT_EQ(lines[0].editorSwitch, "/ad0");
        // A's field 2 is the city alone; B's field 1 its company.
        const std::u16string expected =
            BlockHead() + Rec({u"Ann Smith", u"Rome", u""}) + Rec({u"Acme", u"Acme\r\nOslo", u""});
        EXPECT_EQ(lines[0].hex, Utf16Hex(expected)) << trim;
        EXPECT_EQ(lines[0].hex.substr(0, 16), "7530303030303031");
        EXPECT_EQ(lines[0].length, 4 + 2 * expected.size());
    }
}

TEST(MailHost, ItemsThatAreNoContactsAndRecordsTooLongForTheBlock)
{
    StubEnv env;
    StoreDesign(Tag(vx::addin::kFieldFullName), true);
    vx::addin::WriteRegistryDword(HKEY_CURRENT_USER, HostKey(vx::addin::Host::Outlook), u"AddinActionOutlook", 1);
    // The middle one is no contact (a sender that is in no address book).
    HostRun run = RunHost(Hello() + ContactsClick({kCardA, nullptr, kCardB}, "message_list"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.shown, std::vector<UINT>{3007});
    auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].editorSwitch, "/ad1");
    // B has no full name, so its design field is empty, while its first field falls back to the
    // company.
    EXPECT_EQ(lines[0].hex, Utf16Hex(BlockHead() + Rec({u"Ann Smith", u"Ann Smith", u""}) + Rec({u"Acme", u"", u""})));

    // 4 contacts of 2 x (4094 + 4094) + 6 bytes each reach 0xFFF0: nothing goes.
    const std::string name(4094, 'n');
    const std::string big = "BEGIN:VCARD\r\nFN:" + name + "\r\nEND:VCARD";
    run = RunHost(Hello() + ContactsClick({big.c_str(), big.c_str(), big.c_str(), big.c_str()}));
    // One record is 8,188 letters and 3 control characters, 16,382 bytes; four make 65,528 against
    // the bound of 65,520.
    EXPECT_EQ(run.shown, std::vector<UINT>{3006});
    run = RunHost(Hello() + ContactsClick({"BEGIN:VCARD\r\nFN:cut", nullptr}));
    // Neither item is a contact: the card lacks its END line and the other is null. The message
    // about left-out items comes first, and a second one follows since no contact remains.
    EXPECT_EQ(run.shown, (std::vector<UINT>{3007, 3000}));
    EXPECT_EQ(env.Lines().size(), 1u);
}

TEST(MailHost, TheSelectedTextIsOneRecordOfItsFirstLineAndTheWholeText)
{
    StubEnv env;
    HostRun run = RunHost(Hello() + TextClick("Ann Smith\n1 Main St"));
    EXPECT_EQ(run.exitCode, 0);
    auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The line feed of the input reaches the record as a carriage return and line feed, and a text
    // record has two fields where a contact's has three.
    EXPECT_EQ(lines[0].hex, Utf16Hex(BlockHead() + Rec({u"Ann Smith", u"Ann Smith\r\n1 Main St"})));
    // The editor the click started holds none of the channel's pipes.
    std::error_code ec;
    // Open descriptors are links in /proc whose targets name the pipe, so they can be compared
    // with the names RunHost noted.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(lines[0].pid) + "/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        for (const std::string& pipe : run.pipes)
            EXPECT_NE(target, pipe) << fd.path();
    }
    // Makes sure that there were names to compare with.
    EXPECT_EQ(run.pipes.size(), 2u);

    // One line: 2 x (16,378 + 16,378) + 4 = 65,516 passes; one unit more reaches 65,520.
    run = RunHost(Hello() + TextClick(QString(16378, u'x')) + TextClick(QString(16379, u'y')) + TextClick(""));
    // Three clicks in one run: a message shown for one does not stop the next, so the second and
    // the third give one id each.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.shown, (std::vector<UINT>{3005, 3001}));
    lines = env.Lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::u16string line(16378, u'x');
    EXPECT_EQ(lines[1].hex, Utf16Hex(BlockHead() + Rec({line, line})));
}

TEST(MailHost, BadInputIsRefusedAndNothingIsHandedOver)
{
    StubEnv env;
    StoreDesign(Tag(vx::addin::kFieldFullName), true);
    const std::string click = ContactsClick({kCardA});
    struct Case {
        const char* what;
        std::string input;
        int exitCode;
    };
    // The huge card needs kMaxIncoming as its limit, since EncodeFrame would otherwise return an
    // empty string and the host would see a clean end instead of a bad message.
    const Case cases[] = {
        {"nothing at all", "", 0},
        {"no hello first", click, 1},
        {"2 GiB announced", Hello() + Le32(0x80000000u) + "{}", 1},
        {"beyond 16 MiB", Hello() + Le32(std::uint32_t(kMaxIncoming + 1)), 1},
        {"a cut length", Hello() + std::string("\x10\x00", 2), 1},
        {"a cut message", Hello() + click.substr(0, click.size() - 3), 1},
        {"malformed", Hello() + EncodeFrame("{\"type\":\"click\",\"entry\":"), 1},
        {"unknown", Hello() + EncodeFrame("{\"type\":\"quit\"}"), 1},
        {"a huge card", Hello() + EncodeFrame("{\"type\":\"click\",\"entry\":\"tools\",\"contacts\":[\"" +
                                              std::string(std::size_t(kMaxCardUnits) + 1, 'c') + "\"]}",
                                              kMaxIncoming),
         1},
    };
    for (const Case& c : cases) {
        const HostRun run = RunHost(c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
        EXPECT_TRUE(run.shown.empty()) << c.what;
    }
    EXPECT_TRUE(env.Lines().empty());
    // A click after a refused message is never served.
    const HostRun after = RunHost(Hello() + EncodeFrame("nope") + click);
    // The host's loop ends at the first refused message, so the valid click behind it stays
    // unread.
    EXPECT_EQ(after.exitCode, 1);
    EXPECT_TRUE(env.Lines().empty());
}

// A message of the largest length, of millions of items that are no contacts, once took the
// host to gigabytes (a contact's room per item); a longer one is refused unread, with the reason
// on standard error.
TEST(MailHost, TheLargestMessageKeepsMemoryFlatAndALongerOneIsRefusedAloud)
{
    StubEnv env;
    StoreDesign(Tag(vx::addin::kFieldFullName), true);
    struct Case {
        const char* what;
        const char* item;
    };
    for (const Case& c : {Case{"nulls", "null"}, Case{"empty cards", "\"\""}}) {
        const std::string head = "{\"type\":\"click\",\"entry\":\"tools\",\"contacts\":[";
        std::string body = head;
        const std::string item = std::string(c.item) + ",";
        // Leaves room for the last item and the closing "]}", so the body ends within a few bytes
        // of the limit: with null, between 16,777,212 and 16,777,216 bytes, which makes over three
        // million items.
        while (body.size() + item.size() + 2 + std::strlen(c.item) <= kMaxIncoming)
            body += item;
        body += std::string(c.item) + "]}";
        // The length is written by hand because EncodeFrame's default limit would refuse this
        // body.
        const HostRun run = RunHost(Hello() + Le32(std::uint32_t(body.size())) + body);
        EXPECT_EQ(run.exitCode, 0) << c.what;
        EXPECT_EQ(run.shown, (std::vector<UINT>{3007, 3000})) << c.what;
        EXPECT_LT(run.maxRssKb, 256 * 1024) << c.what;
    }
    // The announced length is refused first, so the body need not be complete.
    const HostRun over = RunHost(Hello() + Le32(std::uint32_t(kMaxIncoming + 1)) + std::string(64 << 10, '\0'));
    EXPECT_EQ(over.exitCode, 1);
    EXPECT_NE(over.errors.find("longer than 16777216 bytes"), std::string::npos) << over.errors;
    EXPECT_TRUE(env.Lines().empty());
}

namespace {

// Output of a shell command, its last line break taken off.
std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof(buf), p))
            out += buf;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// A private X server for the journey, its display set for the programs started meanwhile.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        // This pipe must not be close-on-exec: Xvfb inherits the write end under the same number,
        // picks a free display and writes its number there.
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr};
        if (::posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
        ::close(fds[1]);
        // The read blocks until Xvfb has written its display. With the parent's write end closed,
        // it also ends when Xvfb dies before that.
        FILE* in = ::fdopen(fds[0], "r");
        char buf[32] = {};
        if (pid_ > 0 && std::fgets(buf, sizeof(buf), in))
            display_ = ":" + std::string(buf, std::strcspn(buf, "\n"));
        std::fclose(in);
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    ~PrivateDisplay()
    {
        // Set to a platform without a screen before the server goes, so later runs do not look for
        // a display that has ended.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("DISPLAY");
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Ready() const { return !display_.empty(); }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Waits for the setup dialog's window and clicks its OK button, or presses Escape.
void AnswerDialog(bool ok)
{
    std::string window;
    // Up to 300 tries with 100 ms between them, about 30 seconds of waiting in all; the name is
    // matched against a part of the window's title.
    for (int i = 0; i < 300 && window.empty(); ++i) {
        window = Shell("xdotool search --onlyvisible --name 'elrendez' 2>/dev/null | head -1");
        if (window.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window.empty()) << "the setup dialog did not show";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!ok) {
        Shell("xdotool key --window " + window + " Escape");
        return;
    }
    // OK's centre, from the template's dialog units (219 + 25, 201 + 7 of 330 x 222).
    const std::string size = Shell("xdotool getwindowgeometry --shell " + window + " | grep -E 'WIDTH|HEIGHT'");
    int width = 0, height = 0;
    std::sscanf(size.c_str(), "WIDTH=%d\nHEIGHT=%d", &width, &height);
    // Scaled to the window's size in pixels: a window of 660 x 444 gives 488, 416.
    const int x = width * 244 / 330, y = height * 208 / 222;
    Shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

} // namespace

TEST(MailHostJourney, TheSetupDialogOpensForTheFirstContactUnderX)
{
    // The dialog runs in the started host and is answered from outside by a thread. RunHost
    // returns only when the host has ended, so each thread must start before RunHost is called.
    StubEnv env;
    PrivateDisplay display;
    ASSERT_TRUE(display.Ready());
    // No "AddinDispOutlookDlg": the dialog opens. Escape cancels: nothing is sent or stored.
    std::thread cancel([] { AnswerDialog(false); });
    HostRun run = RunHost(Hello() + ContactsClick({kCardA, kCardB}));
    cancel.join();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.shown.empty());
    EXPECT_TRUE(env.Lines().empty());
    CString stored;
    // The dialog changes the design only in OnOK, so a cancelled one must leave no value behind.
    EXPECT_FALSE(vx::addin::ReadRegistryString(HKEY_CURRENT_USER, HostKey(vx::addin::Host::Outlook), u"ImportDesign",
                                               stored));

    // OK takes the design it showed and the code field it proposed, and stores them.
    std::thread accept([] { AnswerDialog(true); });
    run = RunHost(Hello() + ContactsClick({kCardA, kCardB}));
    accept.join();
    EXPECT_EQ(run.exitCode, 0);
    const auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The dialog opens for A, but its design serves both records. The third field is the postal
    // code, the code field proposed without a stored choice; B's address has none.
    const std::u16string expected = BlockHead() + Rec({u"Ann Smith", u"Ann Smith\r\n1 Main St\r\n00100 Rome", u"00100"}) +
                                    Rec({u"Acme", u"Acme\r\n Oslo", u""}); // the blank before the city stays
    EXPECT_EQ(lines[0].hex, Utf16Hex(expected));
    EXPECT_TRUE(vx::addin::ReadRegistryString(HKEY_CURRENT_USER, HostKey(vx::addin::Host::Outlook), u"ImportDesign",
                                              stored));
    // Nothing was edited before OK, so the stored text is the default design itself.
    EXPECT_EQ(stored, MailResources().Load(vx::addin::kMailDefaultDesign));
}
