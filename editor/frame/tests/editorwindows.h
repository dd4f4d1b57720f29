// The editor's windows as the frame's tests open them: the shipped resources, message boxes
// scripted, the main frame shown.
#pragma once
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbvalue.h"
#include "vx/document/doccmd.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"
#include "vx/launcher/launcher.h"
#include "vx/merge/dbctl.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include "uipack.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace frametest {

inline CString Wide(const std::string& s)
{
    const QString q = QString::fromStdString(s);
    return CString(reinterpret_cast<const char16_t*>(q.utf16()));
}

// Call through ASSERT_NO_FATAL_FAILURE: a failure leaves the set-up.
inline void OpenEditorWindows(std::unique_ptr<CVxApp>& app, CMainFrame*& frame, CRuntimeClass* viewClass = nullptr)
{
    ASSERT_NO_FATAL_FAILURE(LoadPack());
    vx::ScriptMessageBoxes({});
    app = std::make_unique<CVxApp>();
    // Label windows open as a fresh program opens its first, whatever a case before left.
    CChildFrame::RememberedShowState() = SW_SHOWMAXIMIZED;
    // The label windows' links that the program's start-up fills (VxInstallEditorHooks) before
    // its windows; the dialogs the start-up also fills are left to the tests that want them.
    VxInstallLabelWindowDatabaseLinks();
    VxInstallToolBarRecorder();
    // The label's options commands run the launcher's sheet.
    vx::SetOptionsSheetRunner(&vx::launcher::OpenOptionsSheet);
    // The database window's answers to the data layer (the connect-mode dialog among them) and
    // the binding's links to its grid, as the start-up installs them.
    vx::dbwindow::InstallDBPrompts();
    vx::dbwindow::InstallDatabaseViewLinks();
    ASSERT_TRUE(app->CreateEditorWindows(viewClass));
    frame = app->GetMainFrame();
    frame->ShowWindow(SW_SHOW);
}

// Tests that load the resource library leave none behind when they found none: later tests
// of the program make documents without scripted message boxes.
struct KeepResources {
    bool had = vx::CurrentResourceLibrary() != nullptr;
    ~KeepResources()
    {
        if (!had)
            vx::SetResourceLibrary(nullptr);
    }
};

inline void CloseEditorWindows(std::unique_ptr<CVxApp>& app, CMainFrame* frame)
{
    if (app) {
        app->CloseAllDocuments(TRUE);
        if (frame && frame->GetSafeHwnd())
            frame->DestroyWindow();
        app->m_pMainWnd = nullptr;
        app.reset();
    }
    vx::SetOptionsSheetRunner(nullptr);
    vx::ScriptMessageBoxes({}, false);
    vx::SetDBPrompts(nullptr);
}

} // namespace frametest
