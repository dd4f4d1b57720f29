// The data store without a spooler, and the names the run takes from the clock.
#include "vx/base/datetime.h"
#include "vx/collector/datamanage.h"
#include "vx/collector/helpers.h"
#include "vx/collector/log.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace vx::collector;

// Checks that the default archive name follows the local date, and that a run without a print
// spooler still produces its output. The store is asked to collect while CUPS points at a dead
// socket, must report failure and log it, and then has to write the fixed folder tree. Clock, time
// zone, CUPS server, log and store instance are shared by the process, so the tests scope them or
// put them back.
TEST(CollectorNames, TheDefaultArchiveNameIsTheLocalDate)
{
    SYSTEMTIME utc;
    utc.wYear = 2024, utc.wMonth = 3, utc.wDay = 5, utc.wHour = 23, utc.wMinute = 30, utc.wSecond = 0;
    const vx::ScopedFixedClock clock(utc);
    {
        const vx::ScopedTimeZone zone("UTC");
        EXPECT_EQ(MakeOutputFolderName(), u"QVXC_20240305");
    }
    // Budapest is at UTC+1 in early March, so 23:30 becomes 00:30 on the 6th.
    const vx::ScopedTimeZone zone("Europe/Budapest"); // already the next day there
    EXPECT_EQ(MakeOutputFolderName(), u"QVXC_20240306");
}

TEST(CollectorStore, WithTheSpoolerDownTheRunIsLoggedAndWritesTheTreeWithoutPrinters)
{
    vx::test::TempDir tmp;
    CollectorLog::Instance().Clear();
    // CUPS takes a name starting with a slash as a socket path; nothing listens there.
    cupsSetServer((tmp / "no-cupsd.sock").c_str());
    CDataManage& store = CDataManage::GetInstance();
    EXPECT_TRUE(store.Printers().empty());
    EXPECT_EQ(store.CollectPVInfo(), 0);
    EXPECT_EQ(store.CollectDriverSettings(), 0);
    EXPECT_EQ(store.CollectDriverFiles(), 0);
    bool logged = false;
    for (const auto& line : CollectorLog::Instance().Lines())
        logged = logged || line.find(u"[WARNING] GetInstalledPrinter - ") != std::u16string::npos;
    EXPECT_TRUE(logged);

    // An output folder that is a file is refused; a real one gets the fixed tree.
    vx::test::WriteAll(tmp / "file", "x");
    EXPECT_EQ(store.ExportAll(tmp / "file"), 0);
    EXPECT_EQ(store.ExportAll(""), 0);
    const std::string out = tmp / "out";
    std::filesystem::create_directories(out);
    ASSERT_EQ(store.ExportAll(out), 1);
    for (const char* folder : {"System", "Application", "Driver", "PrintVolume", "Log"})
        EXPECT_TRUE(std::filesystem::is_directory(out + "/" + folder)) << folder;
    EXPECT_TRUE(std::filesystem::is_empty(out + "/PrintVolume"));
    // The whole list is compared, so Application and Driver must hold no files either.
    EXPECT_EQ(ListFilesRecursive(out), (std::vector<std::string>{out + "/Log/vxgather.log", out + "/System/SystemInfo.csv",
                                                                 out + "/nodeID.txt"}));
    CDataManage::DestroyInstance();
    cupsSetServer(nullptr);
    CollectorLog::Instance().Clear();
}

} // namespace
