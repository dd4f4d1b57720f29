// What the view tests share: a frame that takes every call to its bars, a view in a window of
// its own, a sheet of a fixed size, and the tools' starting state.
#pragma once
#include "vx/base/registry.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/app.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace viewtest {

// The frame's bars, which take every call and answer nothing; a test overrides what it
// records.
class QuietFrame : public IVxFrameServices {
public:
    explicit QuietFrame(bool barsCreated = true) : barsCreated_(barsCreated) { vx::SetFrameServices(this); }
    ~QuietFrame() override { vx::SetFrameServices(nullptr); }
    int GetEditorMode() override { return 2; }
    bool AreBarsCreated() override { return barsCreated_; }
    BOOL PostToPropertyBars(UINT, WPARAM, LPARAM) override { return TRUE; }
    LRESULT SendToPropertyBars(UINT, WPARAM, LPARAM) override { return 0; }
    BOOL PostToTextBoxBar(UINT, WPARAM, LPARAM) override { return TRUE; }
    void RefreshPropertyBars() override {}
    bool HasObjectDock() override { return false; }
    BOOL PostToObjectDock(UINT, WPARAM, LPARAM) override { return TRUE; }
    LRESULT SendToObjectDock(UINT, WPARAM, LPARAM) override { return 0; }
    int GetObjectDockTab() override { return 0; }
    void RefreshObjectDockTab(int, BOOL) override {}
    void SelectPageTab(LPCTSTR) override {}
    void RemovePageTab(LPCTSTR) override {}

private:
    bool barsCreated_;
};

// A view of the document in a window of its own, which the test deletes.
class WindowedView : public CVxView {
public:
    explicit WindowedView(CVxDoc* doc, CRect rect = CRect(0, 0, 400, 300), DWORD style = WS_POPUP)
    {
        Create(nullptr, nullptr, style, rect, nullptr, 0);
        doc->AddView(this);
    }
    ~WindowedView() override
    {
        if (m_pDocument)
            m_pDocument->RemoveView(this);
    }
    void PostNcDestroy() override {}
};

// The active sheet width x height logical units, with no printer or margins, not growing with
// its objects.
inline void FixSheet(CVxDoc& doc, int width, int height)
{
    CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
    sheet.SetPrinter(nullptr);
    sheet.m_orientation = 1;
    sheet.m_width = width;
    sheet.m_height = height;
    sheet.m_margins = RECT{};
    sheet.m_autoLength = FALSE;
}

// The program's resources, settings under tmp, an application without the grid and no tool
// chosen. Call through ASSERT_NO_FATAL_FAILURE: a failure leaves the set-up.
inline void StartTools(const vx::test::TempDir& tmp, std::unique_ptr<CWinApp>& app, const char16_t* appName)
{
    vx::EnsureTestApplication();
    // No printer of the family here: its message answers itself.
    vx::ScriptMessageBoxes({}, true);
    vx::SetRegistryRoots(tmp / "hkcu", tmp / "hklm");
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxUiPack.so");
    ASSERT_TRUE(lib);
    vx::SetResourceLibrary(lib);
    app = std::make_unique<CWinApp>(appName);
    app->WriteProfileInt(u"Layout Settings", u"Grid", 0);
    vx::CurrentTool() = 0;
    vx::ToolLocked() = FALSE;
    CVxTool::State() = VxToolState{};
}

} // namespace viewtest
