// A test program's settings, registry and spooler kept private: a gtest environment that points
// them at a temporary folder (no spooler answers there, so documents find no printer) and
// removes it at the end.
#pragma once
#include "vx/base/registry.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace vx::test {

class PrivateSettingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<TempDir>();
        const std::filesystem::path root = m_dir->path();
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "hklm");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("CUPS_SERVER", (root / "no-cups.sock").c_str(), 1);
        vx::SetRegistryRoots((root / "config" / "hkcu").string(), (root / "hklm").string());
    }
    void TearDown() override { m_dir.reset(); }

private:
    std::unique_ptr<TempDir> m_dir;
};

} // namespace vx::test
