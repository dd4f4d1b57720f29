// A test program's settings, registry and spooler kept private: a gtest environment that points
// them at a temporary folder (no spooler answers there, so documents find no printer) and
// removes it at the end. Every test file of a program may register one; the first set up makes
// the folder for all of them, so a run of one case does not make one per file.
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
        if (Owner())
            return;
        Owner() = this;
        m_dir = std::make_unique<TempDir>();
        const std::filesystem::path root = m_dir->path();
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "hklm");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("CUPS_SERVER", (root / "no-cups.sock").c_str(), 1);
        vx::SetRegistryRoots((root / "config" / "hkcu").string(), (root / "hklm").string());
    }
    void TearDown() override
    {
        if (Owner() != this)
            return;
        m_dir.reset();
        Owner() = nullptr;
    }

private:
    static PrivateSettingsEnvironment*& Owner()
    {
        static PrivateSettingsEnvironment* owner = nullptr;
        return owner;
    }

    std::unique_ptr<TempDir> m_dir;
};

} // namespace vx::test
