// The settings commands on the wire, against the real port library and a fake printer behind
// a pseudo-terminal.
#include "tunerfixture.h"

#include "vx/transfer/portclient.h"
#include "vx/transfer/portinternal.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

namespace {

using namespace vx::test;
using vx::port::kPortDone;
using vx::port::kPortLockFailed;
using vx::port::kPortNoAnswer;
using vx::port::kPortNotOpen;
using vx::port::kPortNotWritten;

// The port to a single fake printer is opened once in SetUp, and the tests then call the commands
// directly. They compare the return code with the exact bytes that reached the fake.
class SettingsCommands : public TunerTest {
protected:
    void SetUp() override
    {
        TunerTest::SetUp();
        StartPrinters(1);
        ASSERT_TRUE(LoadPortLibrary());
        // 0 means the port is open; the failing case, tried at the end of these tests, returns 1
        // and fills the id with zeros.
        ASSERT_EQ(OpenPrinterPort(QueueName(0), id), 0);
        // The log starts empty, so the tests can count their own commands from index 0.
        printer().ClearCommands();
    }
    FakePortPrinter& printer() { return *printers[0]; }
    char id[10] = {};
};

TEST_F(SettingsCommands, TheStatusGivesTheItemTimeOutAndAShortOneIsNoAnswer)
{
    // The time unit is a count of 100 ms steps: 0x19 is 25, which makes 2500 ms, and 5 makes 500
    // ms.
    const std::string full = SettingsStatusRecord(0x19);
    // The time unit lies within the first twelve bytes and is not complete in ten, so the
    // twelve-byte answer is accepted and the ten-byte one counts as none. Length alone is not
    // enough either: 32 bytes that are no status are refused. The largest unit, 65535 steps, ends
    // at the cap of 10000 ms.
    struct Case {
        const char* what;
        std::string answer;
        int result;
        uint32_t itemTimeout;
    } cases[] = {
        {"the whole status", full, kPortDone, 2500},
        {"twelve bytes carry the time unit", SettingsStatusRecord(5).substr(0, 12), kPortDone, 500},
        {"ten bytes carry none", full.substr(0, 10), kPortNoAnswer, 0},
        {"no answer at all", "", kPortNoAnswer, 0},
        // An announced FFFF (6,553 s a command) is capped.
        {"the longest answer time", SettingsStatusRecord(0xFFFF), kPortDone, 10000},
        {"a reply that is no status", std::string(32, '\x5A'), kPortNoAnswer, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        printer().SetStatus(c.answer);
        printer().ClearCommands();
        SettingsStatus status;
        EXPECT_EQ(ReadSettingsStatus(status, 300), c.result);
        EXPECT_EQ(Sent(printer()), Bytes({0x1B, 0x69, 0x58, 0x53}));
        // The expected timeout has a meaning only for an accepted status; the zeros in the other
        // rows are not compared.
        if (c.result == kPortDone) {
            EXPECT_EQ(status.ItemTimeout(), c.itemTimeout);
            // The string is built with the received length, so zero bytes inside the record count
            // and a short answer must be kept at its true length.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(status.bytes), status.received), c.answer);
        }
        usleep(20 * 1000);
    }
}

TEST_F(SettingsCommands, WritesGoOutLowByteFirstAndAreVerifiedByAReadBack)
{
    const uint8_t language[2] = {0x01, 0x02}; // 0x0102, high byte first
    const uint8_t clock[6] = {0x01, 0x18, 0x03, 0x05, 0x0E, 0x07}; // 2024-03-05 14:07
    // A command is 1B 69 58, the item's letter, an operation digit, a two-byte length with the low
    // byte first, and the data. Operation 0x32 writes, so the language goes out as 6C 32 02 00 02
    // 01.
    struct Case {
        const char* what;
        std::function<int()> write;
        char item;
        std::string sent;     // the write
        // The read-back decides the result. A language with swapped bytes or another key lock
        // counts as not written, while the clock ignores a seventh byte. The cut option is
        // compared more loosely: for 0x09 an answer of 0x01 passes and 0x0B fails, and for 0x02
        // even 0x7F passes.
        std::string readBack; // what the printer answers to the read-back (empty: what it holds)
        int result;
    } cases[] = {
        {"language as written", [&] { return WriteLanguage(language, 500); }, 'l',
         Bytes({0x1B, 0x69, 0x58, 0x6C, 0x32, 0x02, 0x00, 0x02, 0x01}), "", kPortDone},
        {"language read back swapped", [&] { return WriteLanguage(language, 500); }, 'l',
         Bytes({0x1B, 0x69, 0x58, 0x6C, 0x32, 0x02, 0x00, 0x02, 0x01}), Bytes({0x01, 0x02}), kPortNotWritten},
        {"the clock", [&] { return WriteClock(clock, 500); }, 't',
         Bytes({0x1B, 0x69, 0x58, 0x74, 0x32, 0x06, 0x00, 0x01, 0x18, 0x03, 0x05, 0x0E, 0x07}), "", kPortDone},
        {"the clock read back with a seventh byte", [&] { return WriteClock(clock, 500); }, 't',
         Bytes({0x1B, 0x69, 0x58, 0x74, 0x32, 0x06, 0x00, 0x01, 0x18, 0x03, 0x05, 0x0E, 0x07}),
         Bytes({0x01, 0x18, 0x03, 0x05, 0x0E, 0x07, 0x33}), kPortDone},
        {"cut option 0x09 read as 0x01", [] { return WriteCutOption(0x09, 500); }, 'c',
         Bytes({0x1B, 0x69, 0x58, 0x63, 0x32, 0x01, 0x00, 0x09}), Bytes({0x01}), kPortDone},
        {"cut option 0x09 read as 0x0B", [] { return WriteCutOption(0x09, 500); }, 'c',
         Bytes({0x1B, 0x69, 0x58, 0x63, 0x32, 0x01, 0x00, 0x09}), Bytes({0x0B}), kPortNotWritten},
        {"cut option 0x02 whatever is read", [] { return WriteCutOption(0x02, 500); }, 'c',
         Bytes({0x1B, 0x69, 0x58, 0x63, 0x32, 0x01, 0x00, 0x02}), Bytes({0x7F}), kPortDone},
        {"a signed display contrast", [] { return WriteLcd(0xFE, 500); }, 'd',
         Bytes({0x1B, 0x69, 0x58, 0x64, 0x32, 0x01, 0x00, 0xFE}), "", kPortDone},
        {"baud rate 31250", [] { const uint8_t b[2] = {0x01, 0x38}; return WriteBaudRate(b, 500); }, 'b',
         Bytes({0x1B, 0x69, 0x58, 0x62, 0x32, 0x02, 0x00, 0x38, 0x01}), "", kPortDone},
        {"a key lock read back different", [] { return WriteKeyLock(1, 500); }, 'k',
         Bytes({0x1B, 0x69, 0x58, 0x6B, 0x32, 0x01, 0x00, 0x01}), Bytes({0x00}), kPortNotWritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty string lets the fake answer with what it holds, so rows without a read-back
        // test the plain round trip.
        printer().SetReadBack(c.item, c.readBack);
        printer().ClearCommands();
        EXPECT_EQ(c.write(), c.result);
        const auto commands = printer().Commands();
        // Exactly one write and one read-back are expected; the assertion also guards the two
        // indexes below.
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0], c.sent);
        // The read-back is operation "1".
        EXPECT_EQ(commands[1], Bytes({0x1B, 0x69, 0x58, c.item, 0x31, 0x00, 0x00}));
        // The override would otherwise stay in force for the next row that uses the same item.
        printer().SetReadBack(c.item, "");
    }
}

TEST_F(SettingsCommands, ReadsTakeTheValueAfterTheTwoLeadingBytesAndRefuseShortAnswers)
{
    // The fake holds the value as it goes over the wire, low byte first; ReadLanguage hands it
    // back with the high byte first.
    printer().SetItem('l', Bytes({0x02, 0x01}));
    printer().SetItem('d', Bytes({0xFE}));
    uint8_t language[2] = {0xAA, 0xAA};
    EXPECT_EQ(ReadLanguage(language, 500, 0), kPortDone);
    EXPECT_EQ(language[0], 0x01); // 0x0102, high byte first
    EXPECT_EQ(language[1], 0x02);
    uint8_t lcd = 0;
    EXPECT_EQ(ReadLcd(&lcd, 500, 0), kPortDone);
    // The contrast arrives as a raw byte, and the caller has to read it as signed: 0xFE is -2.
    EXPECT_EQ(int8_t(lcd), -2);
    const auto commands = printer().Commands();
    ASSERT_EQ(commands.size(), 2u);
    // Operation 0x30 reads the current value and carries no data, hence the length 00 00.
    EXPECT_EQ(commands[0], Bytes({0x1B, 0x69, 0x58, 0x6C, 0x30, 0x00, 0x00}));

    // An answer that stops inside the value carries none, and nothing is copied.
    for (size_t limit : {1u, 2u, 3u}) {
        SCOPED_TRACE(limit);
        printer().SetAnswerLimit('l', limit);
        // The 0xAA filling shows whether the buffer was touched; a half answer must not leave one
        // new byte beside an old one.
        uint8_t value[2] = {0xAA, 0xAA};
        EXPECT_EQ(ReadLanguage(value, 300, 0), kPortNoAnswer);
        EXPECT_EQ(value[0], 0xAA);
        EXPECT_EQ(value[1], 0xAA);
        usleep(20 * 1000);
    }
    printer().ClearCommands();
    uint8_t attribute = 0;
    // The attribute query is operation 0x33; what is checked is the code and the bytes sent, not
    // the attribute itself.
    EXPECT_EQ(QueryItemAttribute('p', attribute, 500), kPortDone);
    EXPECT_EQ(Sent(printer()), Bytes({0x1B, 0x69, 0x58, 0x70, 0x33, 0x00, 0x00}));
}

TEST_F(SettingsCommands, AHeldLockFailsTheCommandAndSendsNothing)
{
    // The path is derived from the printer's device address, so the test takes the same lock file
    // as the command does.
    const int held = open(vx::port::LockFilePath(printer().DeviceUri()).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file description, so a second open conflicts even within
    // one process, and the test can play the other holder.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(EnterSettingsMode(500), kPortLockFailed);
    // Closing the only descriptor releases the lock.
    close(held);
    // Bytes sent by mistake would need a moment to reach the fake, so the empty log is checked
    // after a pause.
    usleep(50 * 1000);
    EXPECT_TRUE(printer().Commands().empty());
    // The same call now succeeds, so the held lock was the only thing that stopped it.
    EXPECT_EQ(EnterSettingsMode(500), kPortDone);
    ASSERT_TRUE(printer().WaitForCommands(1));
    EXPECT_EQ(Sent(printer()), Bytes({0x1B, 0x69, 0x58, 0x30}));
}

TEST_F(SettingsCommands, TheReadOfAllSettingsEntersQueriesAndAlwaysLeaves)
{
    // Entering, leaving and the status request are bare four-byte commands, with neither an
    // operation nor a length.
    const std::string enter = Bytes({0x1B, 0x69, 0x58, 0x30}), leave = Bytes({0x1B, 0x69, 0x58, 0x31});
    std::string attributes;
    // Ten attribute queries of seven bytes each; their order counts, because the whole byte stream
    // is compared.
    for (char item : {'p', 'c', 't', 'k', 'l', 'u', 'd', 'b', 'x', 'i'})
        attributes += Bytes({0x1B, 0x69, 0x58, item, 0x33, 0x00, 0x00});
    const std::string status = Bytes({0x1B, 0x69, 0x58, 0x53});

    // The third row answers five commands: the status request, the entry and three attributes. The
    // fourth attribute is still sent and stays unanswered, so four queries of seven bytes are
    // expected, then the leave command. Without a status the mode was not entered, so no leave
    // command follows.
    struct Case {
        const char* what;
        size_t silentAfter;
        int mainResult;
        SettingsOutcome outcome;
        std::string sent;
        bool done;
    } cases[] = {
        {"all goes well", SIZE_MAX, kPortDone, SettingsOutcome::ReadDone, status + enter + attributes + leave, true},
        {"an item read fails", SIZE_MAX, kPortNoAnswer, SettingsOutcome::ReadFailed,
         status + enter + attributes + leave, false},
        {"the printer goes silent from the fourth attribute on", 5, kPortDone, SettingsOutcome::NoAnswer,
         status + enter + attributes.substr(0, 4 * 7) + leave, false},
        {"no status", 0, kPortDone, SettingsOutcome::NoAnswer, status, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        printer().SetSilentAfter(c.silentAfter);
        printer().SetStatus(SettingsStatusRecord(2)); // 200 ms per item
        printer().ClearCommands();
        bool done = false;
        SettingsSteps steps;
        // The step sends nothing itself, so the log holds only what ReadAllSettings sends around
        // it. Its return code plays a failed item read, which must still end with the leave
        // command.
        steps.mainItems = [&](uint32_t t) {
            EXPECT_EQ(t, 200u);
            return c.mainResult;
        };
        steps.commItems = [&](uint32_t, const SettingsStatus& s) {
            EXPECT_EQ(s.ItemTimeout(), 200u);
            return kPortDone;
        };
        // The flag shows that this step runs only after a complete read, not after a failed or
        // broken-off one.
        steps.done = [&] { done = true; };
        SettingsStatus st;
        EXPECT_EQ(ReadAllSettings(QueueName(0), st, steps), c.outcome);
        EXPECT_EQ(done, c.done);
        // Only the status request is four bytes long, and in that case there is no leave command
        // to look for. The pause gives an unwanted command time to show up.
        if (c.sent.size() > 4)
            EXPECT_TRUE(LastCommandIs(printer(), Leave()));
        else
            usleep(50 * 1000);
        EXPECT_EQ(Sent(printer()), c.sent);
        printer().SetSilentAfter(SIZE_MAX);
    }
}

TEST_F(SettingsCommands, TheWriteGoesToEveryPrinterAndReportsEachOneReached)
{
    // The two new printers join the one from SetUp, so the indexes 0, 1 and 2 stand for A, B and
    // C.
    StartPrinters(2); // queues B and C beside A
    printers[1]->SetStatus(""); // B does not answer
    // A queue whose port has gone (a stopped fake's terminal would go to the next test).
    ASSERT_TRUE(cups.Lpadmin("-p VX-Q10-GONE -v 'file://" + (dir / "gone") + "' -P '" + cups.RepoData() +
                             "/models/ppd/vx-q10.ppd' -E"));
    std::vector<std::string> reports;
    // Each report is noted as name and outcome number. In this test 5 is a finished write, 4 a
    // failed one, 1 no answer and 0 not reachable.
    auto report = [&](const std::string& name, SettingsOutcome outcome, int) {
        reports.push_back(name + ":" + std::to_string(int(outcome)));
    };
    SettingsSteps steps;
    steps.mainItems = [](uint32_t t) { return WritePresetTemplate(3, t); };
    SettingsStatus st;
    // The names mix an unknown queue and one whose port is gone with the real ones, and neither
    // may end the round for those after it.
    const std::vector<std::string> names = {"Not installed", QueueName(0), QueueName(1), "VX-Q10-GONE", QueueName(2)};
    // The result counts the printers reached, not those written: B was opened but gave no answer
    // and still counts, which makes 3. The two unreachable names get no report, because others
    // were reached.
    EXPECT_EQ(WriteAllSettings(names, st, steps, false, report), 3);
    EXPECT_EQ(reports, (std::vector<std::string>{QueueName(0) + ":5", QueueName(1) + ":1", QueueName(2) + ":5"}));
    EXPECT_EQ(printers[0]->Item('p'), Bytes({3}));
    EXPECT_EQ(printers[2]->Item('p'), Bytes({3}));
    EXPECT_EQ(printers[1]->Item('p'), Bytes({1}));
    // B got the status request and nothing after it.
    EXPECT_EQ(Sent(*printers[1]), Bytes({0x1B, 0x69, 0x58, 0x53}));

    // None reached: one report without a name.
    reports.clear();
    EXPECT_EQ(WriteAllSettings({"Not installed", "Neither"}, st, steps, false, report), 0);
    EXPECT_EQ(reports, (std::vector<std::string>{":0"}));

    // The communication write: a failed read-back is write failed, another failing code not
    // reachable; a failed step still leaves settings mode.
    reports.clear();
    // The read-back is all zero while the write sends 0x0060, which is 96 for 9600 baud.
    printers[0]->SetReadBack('b', Bytes({0x00, 0x00}));
    printers[0]->ClearCommands();
    SettingsSteps comm;
    comm.commItems = [](uint32_t t, const SettingsStatus&) {
        const uint8_t b[2] = {0x00, 0x60};
        return WriteBaudRate(b, t);
    };
    // With true the communication step is the one carried out. The count is 1 although the write
    // failed, since the printer was reached.
    EXPECT_EQ(WriteAllSettings({QueueName(0)}, st, comm, true, report), 1);
    EXPECT_EQ(reports, (std::vector<std::string>{QueueName(0) + ":4"}));
    EXPECT_TRUE(LastCommandIs(*printers[0], Leave()));
    reports.clear();
    printers[0]->SetReadBack('b', "");
    // The read-back now ends after its two leading bytes and carries no value. That gives a code
    // other than kPortNotWritten, so the report changes from 4 to 0.
    printers[0]->SetAnswerLimit('b', 2);
    EXPECT_EQ(WriteAllSettings({QueueName(0)}, st, comm, true, report), 1);
    EXPECT_EQ(reports, (std::vector<std::string>{QueueName(0) + ":0"}));
}

TEST_F(SettingsCommands, WithoutAWholePortLibraryEveryCommandReportsThePortNotOpen)
{
    // A library that lacks names: none of it is called, not even the open function it has.
    vx::SetProgramPathForTests(std::string(VxTestPath("VX_PARTIAL_PORT_DIR")) + "/VxTuner");
    EXPECT_FALSE(LoadPortLibrary());
    EXPECT_EQ(OpenPrinterPort(QueueName(0), id), 1);
    // A failed open leaves nine zero digits in the id, not what SetUp had put there.
    EXPECT_EQ(std::string(id, 9), "000000000");
    // RTLD_NOLOAD loads nothing new and gives a handle to the copy already in the process, so the
    // counter read is the one that a call into the library would have raised.
    auto calls = reinterpret_cast<int (*)()>(
        dlsym(dlopen((std::string(VxTestPath("VX_PARTIAL_PORT_DIR")) + "/libvxport.so").c_str(), RTLD_NOW | RTLD_NOLOAD),
              "PartialPortCalls"));
    ASSERT_NE(calls, nullptr);
    SettingsStatus partial;
    EXPECT_EQ(ReadAllSettings(QueueName(0), partial, {}), SettingsOutcome::NotReachable);
    EXPECT_EQ(calls(), 0);

    // No library at all.
    TempDir empty;
    // An empty folder stands for an installation without the library.
    vx::SetProgramPathForTests(empty / "VxTuner");
    EXPECT_FALSE(LoadPortLibrary());
    EXPECT_EQ(OpenPrinterPort(QueueName(0), id), 1);
    SettingsStatus st;
    // Status, mode, read and write commands all report the same code, so a caller can tell this
    // case from a silent printer.
    EXPECT_EQ(ReadSettingsStatus(st, 300), kPortNotOpen);
    EXPECT_EQ(EnterSettingsMode(300), kPortNotOpen);
    uint8_t v = 0;
    EXPECT_EQ(ReadUnit(&v, 300, 0), kPortNotOpen);
    EXPECT_EQ(WriteUnit(1, 300), kPortNotOpen);
    EXPECT_EQ(ReadAllSettings(QueueName(0), st, {}), SettingsOutcome::NotReachable);
    usleep(50 * 1000);
    // The port opened in SetUp belonged to the earlier library; the empty log shows that nothing
    // went out through it afterwards.
    EXPECT_TRUE(printer().Commands().empty());
}

} // namespace
