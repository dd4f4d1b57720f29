// What the montage, composer and monochrome dialog tests share: a private profile, the shipped
// resource library, the test shape library and fresh panels.
#pragma once
#include "objprofile.h"
#include "vx/base/profile.h"
#include "vx/base/codepage.h"
#include "vx/document/frameservices.h"
#include "vx/document/lbxcodec.h"
#include "vx/objects/shapeset.h"
#include "vx/testing/testapp.h"
#include "vx/text/textdraw.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace mttest {

// Gives each test its own configuration folder, fresh panels and an empty label document whose
// root takes the elements a test creates.
class ObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::InstallTextLayer();
        m_dir = std::make_unique<vx::test::TempDir>();
        // Kept as a string copy because setenv may invalidate the pointer. The new value must be
        // in place before the profile is opened, or the tests would use the user's own settings.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_oldConfig = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_CONFIG_HOME", (m_dir->path() + "/config").c_str(), 1);
        // A fatal failure inside the helper only leaves the helper; this macro stops the set-up as
        // well.
        ASSERT_NO_FATAL_FAILURE(objtest::UseTestProfileAndResources());
        vx::SetShapeLibraryPathForTests(VxTestPath("SHAPE_LIBRARY"));
        // Panels remember their defaults, so those of an earlier test must go.
        vx::DeletePanels();
        ASSERT_TRUE(m_file.CreateDomDocument(false));
        m_root = m_file.CreateLabelDocument(u"document");
    }
    void TearDown() override
    {
        vx::DeletePanels();
        vx::SetShapeLibraryPathForTests("");
        vx::ScriptMessageBoxes({}, false);
        if (m_oldConfig)
            setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    vx::XmlElement NewElement(const char16_t* name) { return m_file.CreateChildElement(name, m_root); }

    std::unique_ptr<vx::test::TempDir> m_dir;
    // An empty optional means the variable was not set, which is different from being set to an
    // empty string.
    std::optional<std::string> m_oldConfig;
    CLbxFile m_file{nullptr};
    vx::XmlElement m_root;
};

inline std::string Narrow(const CString& s) { return vx::ToUtf8(s.Str()); }

} // namespace mttest
