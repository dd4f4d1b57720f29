// What the settings program's tests share: a private spooler whose queues of the 0x5130
// sample model sit on fake printers behind pseudo-terminals, the real port library and
// resource library from the program folder, and private settings and runtime folders.
#pragma once

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/registry.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/fakeportprinter.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/tuner/settingscmd.h"
#include "vx/tuner/settingsfile.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace vx::test {

inline std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s += char(c);
    return s;
}

class TunerTest : public ::testing::Test {
protected:
    // Queues "VX-Q10 A", "VX-Q10 B" ... one per fake printer.
    void StartPrinters(int count)
    {
        for (int i = int(printers.size()), end = i + count; i < end; ++i) {
            auto p = std::make_unique<FakePortPrinter>();
            ASSERT_TRUE(p->Start());
            const std::string name = QueueName(i);
            ASSERT_TRUE(cups.Lpadmin("-p '" + name + "' -v '" + p->DeviceUri() + "' -P '" + cups.RepoData() +
                                     "/models/ppd/vx-q10.ppd' -E"));
            printers.push_back(std::move(p));
        }
    }
    static std::string QueueName(int i) { return std::string("VX-Q10-") + char('A' + i); }

    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_FALSE(dir.path().empty());
        const std::string runtime = dir / "runtime";
        mkdir(runtime.c_str(), 0700);
        mkdir((dir / "config").c_str(), 0700);
        mkdir((dir / "hklm").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("VX_DATA_DIR", cups.RepoData().c_str(), 1);
        vx::SetRegistryRoots(dir / "config/hkcu", dir / "hklm");
        ASSERT_TRUE(cups.Ok());
        // The program folder is the build's, where the port and resource libraries are.
        vx::SetProgramPathForTests(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/VxTuner");
        auto res = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxTunerRes.so");
        ASSERT_TRUE(res);
        vx::SetResourceLibrary(res);
        vx::ScriptMessageBoxes({});
        GetPrinterSettingValues() = PrinterSettingValues{};
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        FreePortLibrary();
        GetPrinterList().RemoveAll();
        vx::SetResourceLibrary(nullptr);
        vx::SetProgramPathForTests({});
    }
    // The texts of the message boxes shown so far.
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> out;
        for (const auto& m : vx::MessageBoxRecord())
            out.push_back(vx::ToUtf8(m.text.GetString()));
        return out;
    }
    // A message as the program formats it.
    static std::string Message(UINT id, const std::string& name)
    {
        CString s;
        s.Format(vx::LoadStringOrEmpty(id).GetString(), CString(vx::FromUtf8(name).c_str()).GetString());
        return vx::ToUtf8(s.GetString());
    }
    // Waits (bounded) until the printer's last command is this one: the fake reads on a
    // thread of its own.
    static bool LastCommandIs(const FakePortPrinter& p, const std::string& bytes)
    {
        for (int i = 0; i < 200; ++i) {
            const auto c = p.Commands();
            if (!c.empty() && c.back() == bytes)
                return true;
            usleep(10 * 1000);
        }
        return false;
    }
    static std::string Leave() { return Bytes({0x1B, 0x69, 0x58, 0x31}); }
    static std::string Sent(const FakePortPrinter& p)
    {
        std::string all;
        for (const auto& c : p.Commands())
            all += c;
        return all;
    }

    TempDir dir;
    PrivateCups cups;
    std::vector<std::unique_ptr<FakePortPrinter>> printers;
};

} // namespace vx::test
