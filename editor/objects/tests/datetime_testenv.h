// What the date/time, calendar and holiday tests share: private settings and data folders, the
// shipped resource library, a fixed clock and zone, a pinned user locale and fresh panels.
#pragma once
#include "objprofile.h"
#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/locale.h"
#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/lbxcodec.h"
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

namespace dttest {

// Gives tests a private environment and undoes the process-wide changes afterwards. SetUp points
// the two XDG variables into a temporary folder before the profile and resources are set up, then
// fixes locale, code page, zone and clock and creates the XML document. NewElement hangs elements
// under that document's root. TearDown releases the clock before the zone and restores the
// variables.
inline SYSTEMTIME Utc(int y, int m, int d, int h = 0, int mi = 0)
{
    SYSTEMTIME st{};
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    st.wHour = WORD(h);
    st.wMinute = WORD(mi);
    return st;
}

inline std::string Narrow(const CString& s) { return vx::ToUtf8(s.Str()); }

class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        vx::InstallTextLayer();
        m_dir = std::make_unique<vx::test::TempDir>();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* old = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty string, so
            // TearDown can unset the former and restore the latter.
            m_old.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("XDG_CONFIG_HOME", (m_dir->path() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir->path() + "/data").c_str(), 1);
        // A fatal failure inside the helper returns from the helper alone; this macro makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(objtest::UseTestProfileAndResources());
        vx::SetUserLocale("hu_HU");
        m_codePage = vx::GetAnsiCodePage();
        vx::SetAnsiCodePage(1250);
        vx::DeletePanels();
        m_zone = std::make_unique<vx::ScopedTimeZone>("UTC");
        SetClock(Utc(2024, 3, 10, 9, 30));
        ASSERT_TRUE(m_file.CreateDomDocument(false));
        m_root = m_file.CreateLabelDocument(u"document");
    }
    void TearDown() override
    {
        m_clock.reset();
        m_zone.reset();
        vx::DeletePanels();
        vx::ResetUserLocale();
        vx::SetAnsiCodePage(m_codePage);
        vx::ScriptMessageBoxes({}, false);
        for (auto& [name, value] : m_old)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    void SetClock(const SYSTEMTIME& utc)
    {
        // Released first because a plain assignment would build the new clock while the old one
        // lives and run the old destructor last.
        m_clock.reset();
        m_clock = std::make_unique<vx::ScopedFixedClock>(utc);
    }
    vx::XmlElement NewElement(const char16_t* name) { return m_file.CreateChildElement(name, m_root); }
    std::string DataFile(const char* name) const { return m_dir->path() + "/data/vellix/" + name; }

    // Declared first and so destroyed last: the folder outlives the other members.
    std::unique_ptr<vx::test::TempDir> m_dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_old;
    std::unique_ptr<vx::ScopedTimeZone> m_zone;
    std::unique_ptr<vx::ScopedFixedClock> m_clock;
    UINT m_codePage = 1250;
    CLbxFile m_file{nullptr};
    vx::XmlElement m_root;
};

} // namespace dttest
