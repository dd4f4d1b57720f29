/*
 * Readies the test process for the printing tests and turns recorded message boxes and program
 * strings into standard strings that a test can compare.
 */
#include "printenv.h"

#include "vx/base/codepage.h"
#include "vx/base/registry.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace printtest {

namespace {

// Added during static initialisation, because googletest wants its environments registered before
// the tests run; it also takes ownership of the object.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

} // namespace

void Prepare()
{
    vx::EnsureTestApplication();
    // Static, so the library is loaded on the first call only. If that fails, the ASSERT below
    // leaves just this function and the calling test goes on.
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxUiPack.so");
    ASSERT_TRUE(lib) << "resource library";
    vx::SetResourceLibrary(lib);
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({});
}

std::vector<std::u16string> Boxes()
{
    std::vector<std::u16string> out;
    for (const auto& box : vx::MessageBoxRecord())
        out.emplace_back(box.text.GetString(), size_t(box.text.GetLength()));
    return out;
}

std::string Utf8(const CString& s)
{
    return vx::ToUtf8(std::u16string_view(s.GetString(), size_t(s.GetLength())));
}

} // namespace printtest
