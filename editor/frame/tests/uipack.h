// The test application with the shipped resource library, as every window test of the frame
// starts.
#pragma once
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <string>

namespace frametest {

// Call through ASSERT_NO_FATAL_FAILURE: a failure leaves the set-up.
inline void LoadPack()
{
    vx::EnsureTestApplication();
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
    ASSERT_TRUE(lib);
    vx::SetResourceLibrary(lib);
}

} // namespace frametest
