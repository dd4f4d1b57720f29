// The editor's windows opened over an empty "Recent File List" of 4 places, for the tests of
// the recent-file list; the list and its length are put back afterwards.
#pragma once
#include "editorwindows.h"
#include "vx/frame/vxapp.h"

#include "vx/base/profile.h"
#include "vx/document/userprofile.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/doc.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace frametest {

inline std::string Narrow(const CString& s)
{
    return QString::fromUtf16(s.GetString(), s.GetLength()).toStdString();
}

class RecentList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindows(app, frame));
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List", nullptr, nullptr);
        m_keptLength = vx::AppUserProfile().m_settings[vx::profile::kMaxMRU];
        SetLength(4);
    }
    void TearDown() override
    {
        vx::AppUserProfile().m_settings[vx::profile::kMaxMRU] = m_keptLength;
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List", nullptr, nullptr);
        CloseEditorWindows(app, frame);
    }
    static void SetLength(DWORD n) { vx::AppUserProfile().m_settings[vx::profile::kMaxMRU] = n; }
    std::string Path(const char* name) const { return dir / name; }
    // A new label saved under the name, then closed.
    void SaveNew(const char* name)
    {
        app->OnFileNew();
        CDocument* doc = frame->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->DoSave(Wide(Path(name))));
        doc->OnCloseDocument();
    }
    // "File1".."File16" as they stand, empty ones included up to the last set one.
    static std::vector<std::string> Stored()
    {
        std::vector<std::string> files;
        for (int i = 1; i <= 16; ++i) {
            CString entry;
            entry.Format(u"File%d", i);
            files.push_back(Narrow(CString(vx::CurrentProfile().GetProfileStringW(u"Recent File List", entry, u""))));
        }
        while (!files.empty() && files.back().empty())
            files.pop_back();
        return files;
    }

    vx::test::TempDir dir;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    DWORD m_keptLength = 0;
};

} // namespace frametest
