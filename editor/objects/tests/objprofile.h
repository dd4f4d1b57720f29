// What every fixture of the objects tests sets up the same way: its own profile and the
// shipped resource library.
#pragma once
#include "vx/base/profile.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <string>

namespace objtest {

// Message boxes answer from an empty script, the profile is the tests' own (under the config
// folder the fixture chose) and strings and templates come from the shipped resource library,
// loaded once.
inline void UseTestProfileAndResources()
{
    vx::ScriptMessageBoxes({});
    vx::CurrentProfile().SetRegistryKey(u"");
    vx::CurrentProfile().SetProfileName(u"vx_objects_tests");
    static auto pack = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
    ASSERT_TRUE(pack);
    vx::SetResourceLibrary(pack);
}

} // namespace objtest
