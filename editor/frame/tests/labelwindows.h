// A new label open in the editor's windows, as the fixtures that work on its page start: the
// resource library is put back as it was after the test.
#pragma once
#include "vx/document/vxdoc.h"
#include "vx/view/vxview.h"

#include "editorwindows.h"

#include <gtest/gtest.h>

#include <memory>

namespace frametest {

class NewLabelTest : public ::testing::Test {
protected:
    // Call through ASSERT_NO_FATAL_FAILURE from SetUp: a failure leaves the set-up.
    void OpenNewLabel()
    {
        hadResources = vx::CurrentResourceLibrary() != nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindows(app, frame));
        app->OnFileNew();
        view = frame->GetActiveLabelView();
        ASSERT_NE(view, nullptr);
        doc = view->GetVxDoc();
    }
    // From TearDown, after the fixture's own windows are gone.
    void CloseNewLabel()
    {
        CloseEditorWindows(app, frame);
        if (!hadResources)
            vx::SetResourceLibrary(nullptr);
    }

    bool hadResources = false;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CVxView* view = nullptr;
    CVxDoc* doc = nullptr;
};

} // namespace frametest
