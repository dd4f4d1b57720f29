#include "vx/testing/privatesettings.h"

#include <gtest/gtest.h>

// Settings, registry and spooler of this test program are private.
static ::testing::Environment* const g_settings =
    ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);
