/*
 * Checks which object answers a WM_COMMAND sent to a frame, and how update handlers steer
 * commands, tool bar buttons and status panes. A handler only pushes a short tag to g_log; Run
 * sends one id and turns the log into a string, so a test can read off who answered. The fixture
 * builds a frame, view and document around an application object for each test, and doc->checked
 * is the switch that decides whether ID_CHECKED is enabled.
 */
#include "vx/testing/testapp.h"
#include "vx/ui/app.h"
#include "vx/ui/bars.h"
#include "vx/ui/frame.h"
#include "vx/ui/view.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <string>
#include <vector>

namespace {

constexpr UINT ID_ALL = 40001;      // handled everywhere: the view wins
constexpr UINT ID_DOC_FRAME = 40002; // document and frame: the document wins
constexpr UINT ID_FRAME_APP = 40003; // frame and application: the frame wins
constexpr UINT ID_APP_ONLY = 40004;
constexpr UINT ID_NOBODY = 40005;
constexpr UINT ID_CHECKED = 40006;

// Shared by the handlers. Run clears it itself; a test that triggers a command in another way has
// to clear it first.
std::vector<std::string> g_log;

class RouteApp : public CWinApp {
public:
    RouteApp() : CWinApp(u"CmdTest") {}
    void OnAll() { g_log.push_back("app"); }
    void OnFrameApp() { g_log.push_back("app"); }
    void OnAppOnly() { g_log.push_back("app"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RouteApp, CWinApp)
    ON_COMMAND(ID_ALL, OnAll)
    ON_COMMAND(ID_FRAME_APP, OnFrameApp)
    ON_COMMAND(ID_APP_ONLY, OnAppOnly)
END_MESSAGE_MAP()

class RouteDoc : public CDocument {
    DECLARE_DYNCREATE(RouteDoc)
public:
    bool checked = false;
    void OnAll() { g_log.push_back("doc"); }
    void OnDocFrame() { g_log.push_back("doc"); }
    // One flag drives both states in opposite directions: true gives disabled with check 1, false
    // gives enabled with check 0.
    void OnUpdateChecked(CCmdUI* ui)
    {
        ui->Enable(!checked);
        ui->SetCheck(checked ? 1 : 0);
    }
    void OnChecked() { g_log.push_back("checked"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RouteDoc, CDocument)
BEGIN_MESSAGE_MAP(RouteDoc, CDocument)
    ON_COMMAND(ID_ALL, OnAll)
    ON_COMMAND(ID_DOC_FRAME, OnDocFrame)
    ON_COMMAND(ID_CHECKED, OnChecked)
    ON_UPDATE_COMMAND_UI(ID_CHECKED, OnUpdateChecked)
END_MESSAGE_MAP()

class RouteView : public CView {
    // The frame makes the view from RUNTIME_CLASS in the create context, so the class needs
    // dynamic creation.
    DECLARE_DYNCREATE(RouteView)
public:
    void OnAll() { g_log.push_back("view"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RouteView, CView)
BEGIN_MESSAGE_MAP(RouteView, CView)
    ON_COMMAND(ID_ALL, OnAll)
END_MESSAGE_MAP()

class RouteFrame : public CFrameWnd {
    DECLARE_DYNCREATE(RouteFrame)
public:
    void OnAll() { g_log.push_back("frame"); }
    void OnDocFrame() { g_log.push_back("frame"); }
    void OnFrameApp() { g_log.push_back("frame"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RouteFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(RouteFrame, CFrameWnd)
    ON_COMMAND(ID_ALL, OnAll)
    ON_COMMAND(ID_DOC_FRAME, OnDocFrame)
    ON_COMMAND(ID_FRAME_APP, OnFrameApp)
END_MESSAGE_MAP()

class CmdRouting : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        g_log.clear();
        doc = new RouteDoc;
        frame = new RouteFrame;
        CCreateContext ctx;
        ctx.m_pNewViewClass = RUNTIME_CLASS(RouteView);
        ctx.m_pCurrentDoc = doc;
        // Creates the view as well, from the class and document in ctx, so ctx must be filled
        // before this call.
        ASSERT_TRUE(frame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &ctx));
        frame->InitialUpdateFrame(doc, TRUE);
        view = static_cast<RouteView*>(frame->GetActiveView());
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetDocument(), doc);
        // The idle pass updates the bars of the main window, so the tests that call RunIdle depend
        // on this.
        app.m_pMainWnd = frame;
    }
    void TearDown() override
    {
        // Cleared before the frame goes, so the application never holds a pointer to a destroyed
        // window.
        app.m_pMainWnd = nullptr;
        doc->m_bAutoDelete = TRUE;
        frame->DestroyWindow(); // the last view closes and deletes the document
        vx::PumpMessages();
    }
    // Gives "-" when nothing ran, the tag when one handler ran, and the first tag plus "+" when
    // more did. If view and document both answered, the result would be "view+", so a match with
    // "view" also proves that the route stopped there.
    std::string Run(UINT id)
    {
        g_log.clear();
        frame->SendMessage(WM_COMMAND, id, 0);
        return g_log.empty() ? "-" : g_log.front() + (g_log.size() > 1 ? "+" : "");
    }
    RouteApp app;
    RouteDoc* doc = nullptr;
    RouteFrame* frame = nullptr;
    RouteView* view = nullptr;
};

// The ids overlap in pairs: document against frame, then frame against application. Together with
// ID_ALL, which all four handle, they fix the whole order.
TEST_F(CmdRouting, ViewThenDocumentThenFrameThenApplication)
{
    EXPECT_EQ(Run(ID_ALL), "view");
    EXPECT_EQ(Run(ID_DOC_FRAME), "doc");
    EXPECT_EQ(Run(ID_FRAME_APP), "frame");
    EXPECT_EQ(Run(ID_APP_ONLY), "app");
    EXPECT_EQ(Run(ID_NOBODY), "-");
}

// The first run shows that the handler can be reached, so the "-" afterwards comes from the
// disabled state alone.
TEST_F(CmdRouting, DisabledCommandDoesNotRun)
{
    EXPECT_EQ(Run(ID_CHECKED), "checked");
    doc->checked = true; // update-UI now disables it
    EXPECT_EQ(Run(ID_CHECKED), "-");
}

TEST_F(CmdRouting, UpdateUiReportsHandlersAndState)
{
    struct Case {
        UINT id;
        BOOL disableIfNoHandler;
        BOOL enabled;
    };
    const Case cases[] = {
        {ID_APP_ONLY, TRUE, TRUE},  // a command handler exists: enabled
        {ID_NOBODY, TRUE, FALSE},   // no handler: disabled
        {ID_NOBODY, FALSE, TRUE},   // unless the caller keeps it
    };
    for (const Case& c : cases) {
        CStateCmdUI ui;
        ui.m_nID = c.id;
        ui.DoUpdate(frame, c.disableIfNoHandler);
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.id;
    }
    CStateCmdUI ui;
    ui.m_nID = ID_CHECKED;
    doc->checked = true;
    // TRUE tells that a handler dealt with the update, not that the command is enabled.
    EXPECT_TRUE(ui.DoUpdate(frame, TRUE));
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 1);
}

TEST_F(CmdRouting, ToolBarButtonsFollowUpdateUi)
{
    CToolBar bar;
    ASSERT_TRUE(bar.Create(frame));
    // The separator takes index 1 although it has no action, which puts ID_CHECKED at 2 and
    // ID_NOBODY at 3.
    const UINT ids[] = {ID_ALL, ID_SEPARATOR, ID_CHECKED, ID_NOBODY};
    ASSERT_TRUE(bar.SetButtons(ids, 4));
    EXPECT_EQ(bar.CommandToIndex(ID_CHECKED), 2);
    EXPECT_EQ(bar.GetItemID(1), ID_SEPARATOR);
    EXPECT_EQ(bar.GetButtonAction(1), nullptr);
    doc->checked = true;
    // The idle pass updates the main frame's bars.
    app.RunIdle();
    QAction* checked = bar.GetButtonAction(2);
    QAction* nobody = bar.GetButtonAction(3);
    EXPECT_FALSE(checked->isEnabled());
    EXPECT_TRUE(checked->isChecked());
    EXPECT_FALSE(nobody->isEnabled());
    EXPECT_TRUE(bar.GetButtonAction(0)->isEnabled());
    auto* button = qobject_cast<QToolButton*>(bar.GetToolBar()->widgetForAction(checked));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(bar.GetButtonStyle(2) & (TBBS_DISABLED | TBBS_CHECKED), TBBS_DISABLED | TBBS_CHECKED);
    doc->checked = false;
    app.RunIdle();
    EXPECT_TRUE(checked->isEnabled());
    EXPECT_FALSE(checked->isChecked());
    // A click sends the command through the frame.
    g_log.clear();
    bar.GetButtonAction(0)->trigger();
    EXPECT_EQ(g_log, (std::vector<std::string>{"view"}));
}

TEST_F(CmdRouting, StatusPanesByIdTakeUpdateUiText)
{
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(frame));
    const UINT ids[] = {ID_SEPARATOR, ID_CHECKED};
    ASSERT_TRUE(bar.SetIndicators(ids, 2));
    EXPECT_TRUE(bar.SetPaneText(0, u"Ready"));
    // Two indicators give panes 0 and 1, so index 2 is refused.
    EXPECT_FALSE(bar.SetPaneText(2, u"x"));
    EXPECT_EQ(bar.CommandToIndex(ID_CHECKED), 1);
    // The update pass must leave the text of the separator pane as it was set.
    app.RunIdle();
    EXPECT_EQ(bar.GetPaneText(0), CString(u"Ready"));
    EXPECT_EQ(bar.GetPaneText(1), CString(u"")); // enabled, no text set
}

} // namespace
