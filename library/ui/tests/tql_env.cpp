#include "vx/testing/privatesettings.h"

#include <gtest/gtest.h>

// Settings, registry and spooler of the library program's tests are private.
static ::testing::Environment* const g_privateSettings =
    ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);
