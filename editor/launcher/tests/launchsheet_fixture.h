// The launcher's and the wizard's scripts, a private registry and home, and the few strings of
// other scripts the pages show, for the launcher sheet's and the wizard pages' tests.
#pragma once
#include "fixture.h"

#include "vx/testing/testapp.h"

#include <QtCore/QTimer>

#include <functional>

namespace launchertest {

inline std::shared_ptr<vx::ResourceLibrary> WizardStrings()
{
    static std::shared_ptr<vx::ResourceLibrary> lib =
        ShippedScripts({"launcher.vxrc", "wizard.vxrc", "launch4.vxrc"},
                       "STRINGTABLE\nBEGIN\n    309 \"(Nincs)\"\n    602 \"A fájlt nem lehet megnyitni!\"\n"
                       "    11705 \"lekérdezés\"\n    11716 \"Igen/Nem\\nBe/Ki\\nIgaz/Hamis\"\n"
                       "    22851 \"Mind\"\nEND\n");
    return lib;
}

class WizardTest : public LauncherTest {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        LauncherTest::SetUp();
        ASSERT_TRUE(WizardStrings());
        vx::SetResourceLibrary(WizardStrings());
    }
};

// Runs f once the modal loop that starts next is running.
inline void WhenModal(std::function<void()> f)
{
    QTimer::singleShot(0, [f] { f(); });
}

} // namespace launchertest
