// A printer of the family behind a pseudo-terminal, installed as a queue of a private cupsd,
// with the registry store, the data folder and the log of one test.
#pragma once

#include "vx/base/registry.h"
#include "vx/collector/log.h"
#include "vx/print/devmode.h"
#include "vx/print/models.h"
#include "vx/testing/fakeportprinter.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/printvolumeanswer.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::collector::test {

// Gives a collector test its own printer, spooler, registry store and log, so that what one test
// leaves does not reach the next. SetUp first points the process-wide registry roots and data
// folder at the test's places, then queues the fake printer and turns the driver's probe switch
// on; TearDown takes the process-wide settings back. The log helpers read the messages that the
// code under test has added since the last Clear.
inline constexpr const char16_t* kDriver = u"Quillon VX-T12 Sample";
inline constexpr const char* kDriverUtf8 = "Quillon VX-T12 Sample";

class PortPrinterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CollectorLog::Instance().Clear();
        vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
        vx::print::SetDataFolder(cups.RepoData());
        vx::print::ForgetDeviceInfo();
        // A fatal assertion returns from this function alone: a derived SetUp that calls it runs
        // on, and googletest then skips the test body.
        ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
        ASSERT_TRUE(printer.Start());
        ASSERT_TRUE(AddPortQueue("VX-T12", printer));
        SetProbe(kDriver, 1);
    }
    void TearDown() override
    {
        printer.Stop();
        vx::print::ForgetDeviceInfo();
        vx::print::SetDataFolder("");
        vx::ResetRegistryRoots();
        CollectorLog::Instance().Clear();
    }
    bool AddPortQueue(const std::string& queue, const vx::test::FakePortPrinter& port)
    {
        return cups.Lpadmin("-p '" + queue + "' -v '" + port.DeviceUri() + "' -P '" + cups.RepoData() +
                            "/models/ppd/vx-t12.ppd' -E");
    }
    // The driver's probe switch; a negative value removes it.
    void SetProbe(const std::u16string& driver, int value)
    {
        const std::u16string key = u"SOFTWARE\\Quillon Industries, Ltd.\\Vellix\\Driver\\3.0\\" + driver;
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
        if (value < 0) {
            RegDeleteValueW(h, u"EnableProbingPrinterInfo");
        } else {
            const DWORD v = DWORD(value);
            ASSERT_EQ(RegSetValueExW(h, u"EnableProbingPrinterInfo", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), 0);
        }
        RegCloseKey(h);
    }
    // The log's messages without their stamps and line ends.
    static std::vector<std::u16string> Messages()
    {
        std::vector<std::u16string> out;
        // A stamp such as "2024-03-05 14:07:09 042, " takes 25 units and the line end 2, hence 27
        // less in all: a line of 60 units gives a message of 33. A line under 25 units would make
        // substr throw.
        for (const auto& line : CollectorLog::Instance().Lines())
            out.push_back(line.substr(25, line.size() - 27));
        return out;
    }
    static size_t CountStarting(const std::u16string& prefix)
    {
        size_t n = 0;
        for (const auto& m : Messages())
            n += m.rfind(prefix, 0) == 0;
        return n;
    }
    static bool Logged(const std::u16string& message)
    {
        for (const auto& m : Messages())
            if (m == message)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so the folder outlives the spooler and the printer.
    vx::test::TempDir tmp;
    vx::test::PrivateCups cups;
    vx::test::FakePortPrinter printer;
};

} // namespace vx::collector::test
