// What the program's window tests share: the offscreen application, the program's resource
// library as the program loads it, a private registry with the program's settings key, and a
// window that runs a check on the user-interface thread for a worker.
#pragma once

#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>

namespace vx::test {

// Runs functions on the thread that made it, for code on another thread.
class UiProbe : public CWnd {
public:
    static constexpr UINT kRun = WM_APP + 0x3FF;
    UiProbe() { Create(nullptr, u"probe", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0); }
    // From a worker: posts f behind everything posted so far and waits until it ran.
    void Run(const std::function<void()>& f)
    {
        std::promise<void> done;
        std::function<void()> call = [&] {
            f();
            done.set_value();
        };
        ::PostMessageW(m_hWnd, kRun, 0, reinterpret_cast<LPARAM>(&call));
        done.get_future().wait();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kRun) {
            (*reinterpret_cast<std::function<void()>*>(lParam))();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class ArchiveUiTest : public ::testing::Test {
protected:
    static std::shared_ptr<vx::ResourceLibrary> ArchiveLibrary()
    {
        static std::shared_ptr<vx::ResourceLibrary> lib =
            vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxArchiveRes.so");
        return lib;
    }
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(ArchiveLibrary()) << "libVxArchiveRes.so";
        vx::SetResourceLibrary(ArchiveLibrary());
        vx::SetRegistryRoots(settings_ / "hkcu", settings_ / "hklm");
        vx::CurrentProfile().SetRegistryKey(u"Quillon");
        vx::CurrentProfile().SetProfileName(u"Vellix Library\\2.1");
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({}, true);
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        vx::PumpMessages();
    }
    static CString Text(UINT id) { return vx::LoadStringOrEmpty(id); }

    TempDir settings_;
    TempDir dir_;
};

} // namespace vx::test
