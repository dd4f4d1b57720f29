// The print volume, read from a fake printer behind a pseudo-terminal through the real port
// library, or from its stored copy.
#include "collectorfixture.h"

#include "vx/base/codepage.h"
#include "vx/collector/datamanage.h"
#include "vx/collector/portaccess.h"
#include "vx/collector/printvolume.h"

#include <filesystem>

namespace {

using namespace vx::collector;
using namespace vx::collector::test;
using vx::test::PrintVolumeAnswer;

// Follows the print volume text from a printer to its exported .ini file. Collect checks the probe
// switch, asks the printer through the port library for status and text, and turns to the stored
// copy in the PrinterInfo folder when that fails; ExportAll then writes what the store holds.
// SetUp frees the port library before it loads it, so a test does not inherit an earlier load. The
// CDataManage store is shared by the process, and TearDown destroys it so that the next test reads
// its own printers.
class CollectorPrintVolume : public PortPrinterFixture {
protected:
    void SetUp() override
    {
        PortPrinterFixture::SetUp();
        SetPrinterInfoFolder(tmp / "PrinterInfo");
        std::filesystem::create_directories(tmp / "PrinterInfo");
        FreePortLibrary();
        ASSERT_EQ(LoadPortLibrary(VxTestPath("VX_PROGRAM_FOLDER")), 1);
        printer.SetStatus(vx::test::SettingsStatusRecord(3)); // answers within 300 ms
    }
    void TearDown() override
    {
        CDataManage::DestroyInstance();
        FreePortLibrary();
        SetPrinterInfoFolder("");
        PortPrinterFixture::TearDown();
    }
    std::string Volumes() const { return tmp / "out/PrintVolume"; }
    std::string OutputFile() const { return Volumes() + "/VX-T12/" + kDriverUtf8 + ".ini"; }
    void Export()
    {
        std::filesystem::create_directories(tmp / "out");
        ASSERT_EQ(CDataManage::GetInstance().ExportAll(tmp / "out"), 1);
    }
};

TEST_F(CollectorPrintVolume, DirectReadSwitchesModeAsksStatusThenTheTextAndWritesItsBytes)
{
    printer.AddHandler(vx::test::PrintVolumeHandler({"hello"}));
    CDataManage& store = CDataManage::GetInstance();
    ASSERT_EQ(store.Printers().size(), 1u);
    EXPECT_EQ(std::u16string(store.Printers()[0].driver.View()), kDriver);
    EXPECT_EQ(store.CollectPVInfo(), 1);
    ASSERT_EQ(store.PrintVolumes().size(), 1u);
    EXPECT_EQ(store.PrintVolumes()[0]->Text(), u"hello");
    EXPECT_EQ(store.PrintVolumes()[0]->Status().AnswerTimeUnit(), 3);
    // The test fixes both order and number: mode switch, status request, text request, with
    // nothing sent between or after.
    const auto commands = printer.Commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0], std::string("\x1B\x69\x61\x01", 4));
    EXPECT_EQ(commands[1], "\x1B\x69\x58\x53");
    EXPECT_EQ(commands[2], "\x1B\x69\x58\x47");
    EXPECT_TRUE(Logged(u"[INFO] End Collect - <Direct> (PrintVolume Info) > VX-T12"));
    Export();
    EXPECT_EQ(vx::test::ReadAll(OutputFile()), "hello");
    EXPECT_TRUE(Logged(u"[INFO] End Export (PrintVolume Info) > VX-T12"));
}

TEST_F(CollectorPrintVolume, AShortStatusKeepsItsBytesAndZerosTheRest)
{
    const std::string status = vx::test::SettingsStatusRecord(3);
    // 12 of the record's 32 bytes arrive: the read still succeeds, and bytes 12 to 31 must be 0
    // instead of leftovers.
    printer.SetStatus(status.substr(0, 12));
    printer.AddHandler(vx::test::PrintVolumeHandler({"hello"}));
    CPrintVolume pv(u"VX-T12", kDriver);
    ASSERT_TRUE(pv.Collect());
    EXPECT_EQ(pv.Text(), u"hello");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pv.Status().bytes), 12), status.substr(0, 12));
    for (int i = 12; i < 32; ++i)
        EXPECT_EQ(pv.Status().bytes[i], 0) << i;
}

TEST_F(CollectorPrintVolume, BrokenOrMissingAnswersFallBackToTheStoredCopy)
{
    struct Case {
        const char* what;
        // As the labels show, the values after the text are the count of length bytes sent, the
        // count of text bytes sent and the length announced; SIZE_MAX leaves the text uncut.
        PrintVolumeAnswer answer;
        bool silent;
        const char16_t* warning;
        // Cases that give no status get a valid record, so that the first three fail on the text
        // answer alone; the last one replaces it.
        std::string status = vx::test::SettingsStatusRecord(3);
    } cases[] = {
        {"one length byte", {"hello", 1}, false, u"[WARNING] PVinfo - GetPrt err=0x4, printer=VX-T12"},
        {"fewer text bytes than announced", {"hello", 2, 3}, false, u"[WARNING] PVinfo - GetPrt err=0x4, printer=VX-T12"},
        {"length 0", {"hello", 2, SIZE_MAX, 0}, false, u"[WARNING] PVinfo - GetPrt err=0x4, printer=VX-T12"},
        {"dead printer", {"hello"}, true, u"[WARNING] PVinfo - GetStatus err=0x4, printer=VX-T12"},
        {"a reply that is no status", {"hello"}, false, u"[WARNING] PVinfo - GetStatus err=0x4, printer=VX-T12",
         std::string(32, '\x5A')},
    };
    // The stored copy in the ANSI code page: "ő" is one byte in 1250.
    vx::test::WriteAll(tmp / "PrinterInfo/VX-T12.log", "stored \xF5\r\nline 2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollectorLog::Instance().Clear();
        vx::test::FakePortPrinter port;
        ASSERT_TRUE(port.Start());
        port.SetStatus(c.status);
        port.AddHandler(vx::test::PrintVolumeHandler(c.answer));
        // Silent from the first command on, so the status request already fails and the warning
        // names GetStatus, not GetPrt.
        if (c.silent)
            port.SetSilentAfter(0);
        // Each case has a new port with its own device address, so the queue is made anew under
        // the old name, which the stored copy and the log messages go by.
        ASSERT_TRUE(cups.RemoveQueue("VX-T12"));
        ASSERT_TRUE(AddPortQueue("VX-T12", port));
        CPrintVolume pv(u"VX-T12", kDriver);
        EXPECT_TRUE(pv.Collect());
        EXPECT_EQ(pv.Text(), u"stored \u0151\r\nline 2");
        EXPECT_TRUE(Logged(c.warning));
        EXPECT_TRUE(Logged(u"[INFO] End Collect - <Storage> (PrintVolume Info) > VX-T12"));
    }
}

TEST_F(CollectorPrintVolume, WithoutAStoredCopyAFailedReadLeavesNoFolder)
{
    printer.AddHandler(vx::test::PrintVolumeHandler({"hello", 1}));
    CDataManage& store = CDataManage::GetInstance();
    // The call reports 1 although the printer gave no text; the failure shows in the empty list
    // and in the log.
    EXPECT_EQ(store.CollectPVInfo(), 1);
    EXPECT_TRUE(store.PrintVolumes().empty());
    EXPECT_TRUE(Logged(u"[WARNING] End Collect - Failed to read file. (PrintVolume Info) > VX-T12"));
    vx::test::WriteAll(tmp / "PrinterInfo/VX-T12.log", ""); // an empty copy counts as none
    CPrintVolume pv(u"VX-T12", kDriver);
    EXPECT_FALSE(pv.Collect());
    Export();
    EXPECT_TRUE(std::filesystem::is_directory(Volumes()));
    EXPECT_TRUE(std::filesystem::is_empty(Volumes()));
}

TEST_F(CollectorPrintVolume, WithoutTheProbeSwitchNothingIsAskedAndNoFolderMade)
{
    vx::test::WriteAll(tmp / "PrinterInfo/VX-T12.log", "stored");
    // -1 removes the switch, 0 turns it off, and 2 shows that a value other than 1 does not count
    // as on.
    for (int value : {-1, 0, 2}) {
        SCOPED_TRACE(value);
        CollectorLog::Instance().Clear();
        SetProbe(kDriver, value);
        CPrintVolume pv(u"VX-T12", kDriver);
        EXPECT_FALSE(pv.Collect());
        // The whole log is compared: with just these two lines, neither the port nor the stored
        // copy, which does exist here, has reported an attempt.
        EXPECT_EQ(Messages(), (std::vector<std::u16string>{
                                  u"[INFO] Start Collect (PrintVolume Info) > VX-T12",
                                  u"[WARNING] End Collect - Not supported. (PrintVolume Info) > VX-T12"}));
    }
    EXPECT_TRUE(printer.Commands().empty());
    EXPECT_EQ(CDataManage::GetInstance().CollectPVInfo(), 1);
    Export();
    EXPECT_TRUE(std::filesystem::is_empty(Volumes()));
}

TEST_F(CollectorPrintVolume, WithoutThePortLibraryEveryPrinterGets29AndOneLogLine)
{
    FreePortLibrary();
    CollectorLog::Instance().Clear();
    EXPECT_EQ(LoadPortLibrary(tmp.path()), 0);
    for (const char16_t* name : {u"VX-T12", u"Another"}) {
        // 29 is what InitPrinter returns without a library, and the log writes it in hexadecimal
        // as 0x1d.
        EXPECT_EQ(InitPrinter(name), 29);
        CPrintVolume pv(name, kDriver);
        EXPECT_FALSE(pv.Collect());
        EXPECT_TRUE(Logged(u"[WARNING] PVinfo - InitPrinter err=0x1d, printer=" + std::u16string(name)));
    }
    // Two names with two attempts each still leave one load error: the first count fixes its text,
    // the second shows that there is no other.
    EXPECT_EQ(CountStarting(u"[ERROR] LoadLibrary - err=0x2, path="), 1u);
    EXPECT_EQ(CountStarting(u"[ERROR] LoadLibrary"), 1u);
    EXPECT_TRUE(printer.Commands().empty());
}

TEST_F(CollectorPrintVolume, StoredCopiesAreReadWholeAndBadNamesAreRefused)
{
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    // A double-byte character across the 511th byte stays whole.
    const std::string two = vx::ToAnsi(u"\u3042");
    std::string text(510, 'a');
    for (int i = 0; i < 300; ++i)
        text += two;
    vx::test::WriteAll(tmp / "copy.log", text);
    std::u16string read;
    EXPECT_TRUE(ReadPrintVolumeFile(tmp / "copy.log", read));
    // 510 single bytes and 300 pairs make 1110 bytes, read as 810 characters; decoding in pieces
    // of 511 bytes would split the first pair.
    EXPECT_EQ(read, std::u16string(510, u'a') + std::u16string(300, u'\u3042'));
    vx::SetAnsiCodePage(1250);
    EXPECT_FALSE(ReadPrintVolumeFile(tmp / "missing.log", read));
    EXPECT_FALSE(ReadPrintVolumeFile("", read));

    // A printer named like a path never reads a file outside the folder.
    vx::test::WriteAll(tmp / "secret.log", "secret");
    printer.SetSilentAfter(0);
    // Joined to the PrinterInfo folder this name would lead to secret.log, which exists, so the
    // empty text shows that the name was refused.
    CPrintVolume pv(u"../secret", kDriver);
    EXPECT_FALSE(pv.Collect());
    EXPECT_TRUE(pv.Text().empty());
    EXPECT_TRUE(Logged(u"[WARNING] PrintVolume - Name unusable as a file name. printer=../secret"));

    // A name too long for the port library and for a file name is refused, and said so.
    const std::u16string longName(300, u'n');
    // 300 characters exceed the 259 bytes a plain file name may have, so both ways to the text are
    // closed and each logs its own warning.
    CPrintVolume tooLong(longName, kDriver);
    EXPECT_FALSE(tooLong.Collect());
    EXPECT_TRUE(Logged(u"[WARNING] PVinfo - InitPrinter err=0x1, printer=" + longName));
    EXPECT_TRUE(Logged(u"[WARNING] PrintVolume - Name unusable as a file name. printer=" + longName));
}

} // namespace
