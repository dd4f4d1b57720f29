// The driver settings of printers of a private spooler, as "vxdriver.csv" holds them.
#include "vx/collector/datamanage.h"
#include "vx/collector/driversettings.h"
#include "vx/collector/log.h"
#include "vx/print/devmode.h"
#include "vx/print/models.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/res.h"
#include "vx/base/fsutil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vx::collector::test {
namespace {

// 32 characters: the whole width of a DEVMODE's device name.
constexpr const char* kLongQueue = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

// Sets up a private cupsd with two contrasting queues: "VX-File" prints into a file and accepts
// work, the long-named one has a network address and is stopped. The registry roots, data folder
// and resource library are settings of the whole process, so TearDown takes them back.
class CollectorDriverSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cups.Ok());
        CollectorLog::Instance().Clear();
        vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
        vx::print::SetDataFolder(cups.RepoData());
        vx::print::ForgetDeviceInfo();
        resources = vx::ResourceLibrary::Load(vx::ProgramFolder() + "/libvxcltres.so");
        ASSERT_TRUE(resources);
        vx::SetResourceLibrary(resources);
        ASSERT_TRUE(cups.AddQueue("VX-File", "vx-t12.ppd"));
        ASSERT_TRUE(cups.Lpadmin(std::string("-p ") + kLongQueue + " -v ipp://127.0.0.1:9/printers/x -P '" + cups.RepoData() +
                                 "/models/ppd/vx-t12.ppd' -E"));
        // CUPS_SERVER sends the command to the private spooler; without it cupsdisable would turn
        // to the machine's own.
        ASSERT_EQ(std::system(("CUPS_SERVER='" + cups.Socket() + "' /usr/sbin/cupsdisable " + kLongQueue).c_str()), 0);
    }
    void TearDown() override
    {
        vx::SetResourceLibrary(nullptr);
        vx::print::ForgetDeviceInfo();
        vx::print::SetDataFolder("");
        vx::ResetRegistryRoots();
        CollectorLog::Instance().Clear();
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    vx::test::TempDir tmp;
    vx::test::PrivateCups cups;
    std::shared_ptr<vx::ResourceLibrary> resources;
};

// The expected heading has 6 columns about the printer and 13 DEVMODE fields twice, 32 in all. The
// result is in the ANSI code page, as the export's bytes are.
std::string Headings()
{
    std::string h = "\"Nyomtató\",\"Illesztőprogram\",\"Alapértelmezett\",\"Elérhető\",\"Kétirányú\",\"Port\"";
    const char* fields[] = {"Eszköznév", "Specifikáció verziója", "Illesztőprogram verziója", "Méret", "Többletadat",
                            "Mezők", "Tájolás", "Papírméret", "Papírhossz", "Papírszélesség", "Méretezés",
                            "Példányszám", "Leválogatás"};
    for (const char* suffix : {"(USER)", "(SYSTEM)"})
        for (const char* f : fields)
            h += std::string(",\"") + f + suffix + "\"";
    return vx::ToAnsi(vx::FromUtf8(h)) + "\r\n";
}

TEST_F(CollectorDriverSettings, TwoQueuesWriteTheHeadingOnceAndOneRowEach)
{
    ASSERT_TRUE(cups.SetDefault("VX-File"));
    // The user's own settings for the file queue: two copies, landscape, collated, 24 mm tape.
    ASSERT_EQ(std::system(("CUPS_SERVER='" + cups.Socket() + "' lpoptions -p VX-File -o copies=2 -o landscape "
                           "-o Collate=True -o PageSize=24mm >/dev/null")
                              .c_str()),
              0);
    const std::string csv = tmp / "vxdriver.csv";
    {
        // Two objects write to one path: the first export finds no file and writes the heading,
        // the second finds it and adds its row alone.
        CDriverSettings file(u"VX-File");
        CDriverSettings stopped(vx::FromUtf8(kLongQueue));
        ASSERT_TRUE(file.Collect());
        ASSERT_TRUE(stopped.Collect());
        ASSERT_TRUE(file.ExportFile(csv));
        ASSERT_TRUE(stopped.ExportFile(csv));
    }
    const std::string common = "\"Quillon VX-T12 Sample\",";
    // Specification and driver version 0, size 220, no extra data, then the field mask: 33055 is
    // 0x811F, the bits for orientation, paper size, length, width, scale, copies and collation,
    // which are the seven columns after it.
    const std::string fields = ",0,0,220,0,33055,";
    // Widths count tenths of a millimetre: the user's 24 mm tape shows as 240 beside landscape 2,
    // two copies and collation 1, while the system half keeps 120, portrait 1, one copy and 0.
    const std::string expected =
        Headings() +
        // default, online 1, file: not bidirectional
        "\"VX-File\"," + common + "1,1,0,\"file://" + cups.Output("VX-File") + "\"," +
        "\"VX-File\"" + fields + "2,256,998,240,100,2,1," + "\"VX-File\"" + fields + "1,256,998,120,100,1,0\r\n" +
        // stopped: offline; a network port answers back; the 32-character name whole
        "\"" + kLongQueue + "\"," + common + "0,0,1,\"ipp://127.0.0.1:9/printers/x\"," + "\"" + kLongQueue + "\"" + fields +
        "1,256,998,120,100,1,0," + "\"" + kLongQueue + "\"" + fields + "1,256,998,120,100,1,0\r\n";
    EXPECT_EQ(Read(csv), expected);
    // lpoptions keeps such options in a file of the account, not in the private spooler, so they
    // would outlast the test. The comparison above is an EXPECT, so a mismatch does not stop this
    // step.
    ASSERT_EQ(std::system(("CUPS_SERVER='" + cups.Socket() + "' lpoptions -x VX-File >/dev/null").c_str()), 0);
}

TEST_F(CollectorDriverSettings, AnExistingFileGetsRowsOnlyAndAnUnknownPrinterZeros)
{
    const std::string csv = tmp / "vxdriver.csv";
    {
        std::ofstream(csv, std::ios::binary) << "old\r\n";
    }
    CDriverSettings gone(u"Not \"there\"");
    // An unknown printer is no failure of Collect: its fields stay empty or zero and the row is
    // still written.
    ASSERT_TRUE(gone.Collect());
    ASSERT_TRUE(gone.ExportFile(csv));
    // One empty device name and 12 zeros fill the 13 columns of one DEVMODE.
    const std::string zeros = ",\"\",0,0,0,0,0,0,0,0,0,0,0,0";
    // No default printer: the flag stays 0; a quote inside a name is doubled.
    EXPECT_EQ(Read(csv), "old\r\n\"Not \"\"there\"\"\",\"\",0,0,0,\"\"" + zeros + zeros + "\r\n");
    // Each of the four queries logs its own failure to open the printer; 0x709 is the Windows code
    // for an invalid printer name. The quotes are doubled in the CSV row but not in the log.
    for (const char16_t* who : {u"IsEnableBidi", u"IsPrinterOnline", u"GetPrinter_INFO2", u"GetSystemDEVMODE"}) {
        bool found = false;
        for (const auto& line : CollectorLog::Instance().Lines())
            found |= line.find(std::u16string(u"[ERROR] ") + who + u" - OpenPrinter err=0x709, printer=Not \"there\"") !=
                     std::u16string::npos;
        EXPECT_TRUE(found) << vx::ToUtf8(who);
    }
}

TEST_F(CollectorDriverSettings, AQueueWithoutPpdReadsWhatTheSpoolerKnows)
{
    ASSERT_TRUE(cups.Lpadmin("-p Raw -v file:/dev/null -E"));
    CDriverSettings raw(u"Raw");
    ASSERT_TRUE(raw.Collect());
    const DriverSettingsData& d = raw.Data();
    EXPECT_EQ(d.portName, u"file:/dev/null");
    EXPECT_EQ(d.online, 1);
    EXPECT_EQ(d.bidi, 0);
    for (const DEVMODEW* dm : {&d.userDevMode, &d.systemDevMode}) {
        EXPECT_EQ(dm->dmSize, 220);
        EXPECT_EQ(dm->dmPaperSize, 256);
        EXPECT_EQ(dm->dmCopies, 1);
        EXPECT_GE(dm->dmPaperWidth, 0);
    }
    const std::string csv = tmp / "raw.csv";
    ASSERT_TRUE(raw.ExportFile(csv));
    EXPECT_EQ(Read(csv).rfind(Headings() + "\"Raw\",", 0), 0u);
}

TEST(CollectorBidiPorts, NetworkUsbAndSerialAnswerBackFileAndParallelDoNot)
{
    // In these cases the scheme before the colon decides; an empty port name counts as one that
    // does not answer.
    const struct {
        const char16_t* uri;
        bool bidi;
    } cases[] = {{u"socket://10.0.0.5:9100", true}, {u"ipp://host/printers/x", true}, {u"lpd://host/q", true},
                 {u"usb://Quillon/VX-T12?serial=1", true}, {u"serial:/dev/ttyS0?baud=9600", true},
                 {u"file:/dev/null", false}, {u"parallel:/dev/lp0", false}, {u"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsBidiPort(c.uri), c.bidi) << vx::ToUtf8(c.uri);
}

} // namespace
} // namespace vx::collector::test
