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
    static std::shared_ptr<vx::ResourceLibrary> lib = [] {
        vx::test::TempDir dir;
        const std::string extra = dir / "extra.vxrc", bin = dir / "w.bin";
        vx::test::WriteAll(extra, "STRINGTABLE\nBEGIN\n    309 \"(Nincs)\"\n    602 \"A fájlt nem lehet megnyitni!\"\n"
                                   "    11705 \"lekérdezés\"\n    11716 \"Igen/Nem\\nBe/Ki\\nIgaz/Hamis\"\n"
                                   "    22851 \"Mind\"\nEND\n");
        const std::string res = std::string(VxTestPath("VX_SOURCE_DIR")) + "/editor/resources/";
        const std::string cmd = "'" + std::string(VxTestPath("VX_VXRC_PATH")) + "' --blob '" + bin + "' '" + res +
                                "launcher.vxrc' '" + res + "wizard.vxrc' '" + extra + "'";
        const int status = std::system(cmd.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return std::shared_ptr<vx::ResourceLibrary>();
        const std::string blob = vx::test::ReadAll(bin);
        return vx::ResourceLibrary::FromData(reinterpret_cast<const BYTE*>(blob.data()), blob.size());
    }();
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
