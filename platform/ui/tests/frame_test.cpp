/*
 * Checks how commands, menus and toolbars work across an MDI main frame, its child frames and
 * their views. Each test opens children on documents of its own, then sends WM_COMMAND or triggers
 * an action. The handlers append to one shared log, and comparing that log shows who took the
 * command and in what order. Children are destroyed inside the tests, before the fixture destroys
 * the main frame.
 */
#include "vx/testing/testapp.h"
#include "vx/ui/app.h"
#include "vx/ui/bars.h"
#include "vx/ui/frame.h"
#include "vx/ui/view.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <string>
#include <vector>

namespace {

constexpr UINT ID_WHO = 41001;
constexpr UINT ID_MAIN_ONLY = 41002;
// Filled by the handlers and emptied in SetUp, since it would otherwise carry entries from one
// test into the next.
std::vector<std::string> g_who;

class NamedView : public CView {
    DECLARE_DYNCREATE(NamedView)
public:
    // The frame's control id serves as a tag: a view in the child tagged 2 logs "view:2", which
    // tells apart views of the same class.
    void OnWho() { g_who.push_back("view:" + std::to_string(GetParentFrame()->GetDlgCtrlID())); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(NamedView, CView)
BEGIN_MESSAGE_MAP(NamedView, CView)
    ON_COMMAND(ID_WHO, OnWho)
END_MESSAGE_MAP()

class MainFrame : public CMDIFrameWnd {
public:
    void OnMainOnly() { g_who.push_back("main"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MainFrame, CMDIFrameWnd)
    ON_COMMAND(ID_MAIN_ONLY, OnMainOnly)
END_MESSAGE_MAP()

class FrameMdi : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        g_who.clear();
        main = new MainFrame;
        ASSERT_TRUE(main->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480), nullptr, 0));
        app.m_pMainWnd = main;
    }
    void TearDown() override
    {
        // The application lets go of the frame before the window is destroyed, so it doesn't keep
        // a pointer to a dead window while messages are pumped.
        app.m_pMainWnd = nullptr;
        main->DestroyWindow();
        vx::PumpMessages();
    }
    // Opens a child whose view is created from the context during LoadFrame, so the class and
    // document must be set before that call. The new child ends up active, which makes the last
    // one opened the target of commands. A failed load is reported with EXPECT because gtest's
    // ASSERT can't be used in a function that returns a value.
    CMDIChildWnd* NewChild(CDocument* doc, int tag)
    {
        auto* child = new CMDIChildWnd;
        CCreateContext ctx;
        ctx.m_pNewViewClass = RUNTIME_CLASS(NamedView);
        ctx.m_pCurrentDoc = doc;
        EXPECT_TRUE(child->LoadFrame(0, WS_OVERLAPPEDWINDOW, main, &ctx));
        child->SetDlgCtrlID(tag);
        child->InitialUpdateFrame(doc, TRUE);
        child->MDIActivate();
        return child;
    }
    CWinApp app{u"FrameTest"};
    MainFrame* main = nullptr;
};

TEST_F(FrameMdi, CommandsGoToTheActiveChildThenTheMainFrame)
{
    CDocument docA, docB;
    // The documents are locals, so they must not delete themselves when their last view goes.
    docA.m_bAutoDelete = docB.m_bAutoDelete = FALSE;
    CMDIChildWnd* a = NewChild(&docA, 1);
    CMDIChildWnd* b = NewChild(&docB, 2);
    EXPECT_EQ(main->GetChildFrames().size(), 2u);
    EXPECT_EQ(main->MDIGetActive(), b);
    EXPECT_EQ(main->GetActiveDocument(), &docB);
    // Child b was opened last and is active, so this logs "view:2"; after a is activated, the same
    // command logs "view:1".
    main->SendMessage(WM_COMMAND, ID_WHO, 0);
    a->MDIActivate();
    EXPECT_EQ(main->GetActiveDocument(), &docA);
    main->SendMessage(WM_COMMAND, ID_WHO, 0);
    // From the child, a command its view does not take reaches the main frame.
    a->SendMessage(WM_COMMAND, ID_MAIN_ONLY, 0);
    EXPECT_EQ(g_who, (std::vector<std::string>{"view:2", "view:1", "main"}));
    a->DestroyWindow();
    EXPECT_EQ(main->MDIGetActive(), b);
    b->DestroyWindow();
    EXPECT_EQ(main->MDIGetActive(), nullptr);
}

// Looks through the items directly under each top-level menu, matching the command id kept in the
// action's data. Deeper submenus are not searched, and an id that isn't found gives nullptr.
QAction* FindAction(QMenuBar* bar, UINT id)
{
    for (QAction* top : bar->actions()) {
        if (!top->menu())
            continue;
        for (QAction* a : top->menu()->actions()) {
            if (a->data().toUInt() == id)
                return a;
        }
    }
    return nullptr;
}

TEST_F(FrameMdi, MenusSwapWithTheActiveChildAndFollowUpdateUi)
{
    vx::MenuDesc defaultMenu{{u"&File", 0, false, {{u"E&xit\tAlt+F4", ID_MAIN_ONLY, false, {}}}}};
    vx::MenuDesc docMenu{{u"&Edit", 0, false, {{u"&Who", ID_WHO, false, {}}, {u"", 0, true, {}}, {u"&Gone", 41999, false, {}}}}};
    main->SetDefaultMenu(defaultMenu);
    ASSERT_EQ(main->GetMenuBar()->actions().size(), 1);
    EXPECT_EQ(main->GetMenuBar()->actions()[0]->text(), QStringLiteral("&File"));
    CDocument doc;
    doc.m_bAutoDelete = FALSE;
    auto* child = new CMDIChildWnd;
    // The child is built by hand here rather than with NewChild so that its menu is in place
    // before it is loaded and activated.
    child->SetChildMenu(docMenu);
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(NamedView);
    ctx.m_pCurrentDoc = &doc;
    ASSERT_TRUE(child->LoadFrame(0, WS_OVERLAPPEDWINDOW, main, &ctx));
    child->MDIActivate();
    EXPECT_EQ(main->GetMenuBar()->actions()[0]->text(), QStringLiteral("&Edit"));
    // Brings the enabled states up to date before they are read: ID_WHO has a handler in the
    // active child's view, while 41999 is in none of the message maps.
    main->UpdateMenuCmdUI();
    QAction* who = FindAction(main->GetMenuBar(), ID_WHO);
    QAction* gone = FindAction(main->GetMenuBar(), 41999);
    ASSERT_NE(who, nullptr);
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(who->isEnabled());
    EXPECT_FALSE(gone->isEnabled()); // no handler anywhere
    who->trigger();
    // No tag was set on this child, so its control id is 0.
    EXPECT_EQ(g_who, (std::vector<std::string>{"view:0"}));
    child->DestroyWindow();
    EXPECT_EQ(main->GetMenuBar()->actions()[0]->text(), QStringLiteral("&File"));
}


TEST_F(FrameMdi, ChildFramesHoldTheirOwnBars)
{
    CDocument doc;
    doc.m_bAutoDelete = FALSE;
    CMDIChildWnd* child = NewChild(&doc, 3);
    auto* bar = new CToolBar;
    ASSERT_TRUE(bar->Create(child));
    const UINT ids[] = {ID_WHO};
    ASSERT_TRUE(bar->SetButtons(ids, 1));
    EXPECT_EQ(child->GetControlBar(AFX_IDW_TOOLBAR), bar);
    EXPECT_EQ(main->GetControlBar(AFX_IDW_TOOLBAR), nullptr);
    // The child's view still fills the child's client area.
    ASSERT_NE(child->GetActiveView(), nullptr);
    EXPECT_EQ(child->GetActiveView()->GetParentFrame(), child);
    // Updates the button state by hand before the click, as a disabled QAction would not trigger.
    child->OnUpdateCmdUI(child, TRUE);
    EXPECT_TRUE(bar->GetButtonAction(0)->isEnabled()); // the child's view handles it
    bar->GetButtonAction(0)->trigger();
    EXPECT_EQ(g_who, (std::vector<std::string>{"view:3"}));
    child->DestroyWindow();
    // The test allocated the bar and frees it itself, after the child window that holds it is
    // gone.
    delete bar;
}

} // namespace
