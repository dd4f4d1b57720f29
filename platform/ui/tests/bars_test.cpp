/*
 * Checks tool bars and dialog bars inside a real frame window: loading from compiled resources,
 * drop-down menus, command routing, docking and the saved layout. The fixture writes a bitmap,
 * compiles a script that uses it, makes the result the current resource library and then creates
 * the frame, in that order, since each step needs the one before. Commands and notifications
 * travel from a bar to its own message map or on to the frame's, and both classes record what
 * reached them. The popup handler, the resource handle and the registry roots are shared by the
 * whole process, so a test that changes them must see them put back.
 */
#include "vx/base/registry.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/app.h"
#include "vx/ui/bars.h"
#include "vx/ui/ctl.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vxrc_helper.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolBar>

#include <string>
#include <vector>

namespace {

// The script in SetUp repeats these ids as plain numbers, so a change here has to be made there
// too.
constexpr UINT ID_BOLD = 43001, ID_PICKED = 43002;
constexpr UINT IDC_RUN = 601, IDC_ORPHAN = 602, IDC_FLAG = 603, IDC_OWN = 604;
constexpr UINT ID_BAR = 59504;

// Handles IDC_OWN itself although the frame has a handler for it too, so a test can tell which of
// the two gets the command.
class UiBarsBar : public CDialogBar {
public:
    void OnOwn() { ++own; }
    int own = 0;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(UiBarsBar, CDialogBar)
    ON_BN_CLICKED(IDC_OWN, OnOwn)
END_MESSAGE_MAP()

class UiBarsFrame : public CFrameWnd {
public:
    // Plays the owner's part for a drop-down arrow: it notes the button's command id, then opens a
    // one-item menu at the button's lower left corner. The frame is the menu's owner, so the
    // choice comes back to it as ID_PICKED.
    void OnDropDown(NMHDR* hdr, LRESULT* result)
    {
        auto* nm = reinterpret_cast<NMTOOLBAR*>(hdr);
        dropped.push_back(UINT(nm->iItem));
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, ID_PICKED, u"Picked");
        CRect rc(nm->rcButton);
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, rc.left, rc.bottom, this);
        *result = 0;
    }
    void OnPicked() { ran.push_back(ID_PICKED); }
    void OnRun() { ran.push_back(IDC_RUN); }
    void OnOwnInFrame() { ran.push_back(IDC_OWN); }
    // The box follows the member at each update, so a test changes flag and sends another update
    // to see the check mark go.
    void OnUpdateFlag(CCmdUI* ui) { ui->SetCheck(flag); }
    std::vector<UINT> dropped, ran;
    int flag = 1;
    DECLARE_MESSAGE_MAP()
};
// IDC_ORPHAN is left out of this map and of the bar's on purpose: a button without a handler must
// come out disabled.
BEGIN_MESSAGE_MAP(UiBarsFrame, CFrameWnd)
    ON_NOTIFY(TBN_DROPDOWN, AFX_IDW_TOOLBAR, OnDropDown)
    ON_COMMAND(ID_PICKED, OnPicked)
    ON_COMMAND(IDC_RUN, OnRun)
    ON_COMMAND(IDC_OWN, OnOwnInFrame)
    ON_UPDATE_COMMAND_UI(IDC_FLAG, OnUpdateFlag)
END_MESSAGE_MAP()

class UiBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // Two cells of 16 x 15: red on the classic grey background.
        QImage bmp(32, 15, QImage::Format_RGB32);
        bmp.fill(QColor(192, 192, 192));
        // Red covers 4 to 9 in both directions, all inside the first cell (x from 0 to 15). The
        // second cell, x from 16 to 31, stays plain grey, which tells the two images apart.
        for (int y = 4; y < 10; ++y)
            for (int x = 4; x < 10; ++x)
                bmp.setPixelColor(x, y, Qt::red);
        // The script names this file without a path, so it has to be in the script's directory
        // before the compile.
        ASSERT_TRUE(bmp.save(QString::fromStdString(dir.path() + "/tb.bmp"), "BMP"));
        // The separator uses up no image: button 57600 shows cell 0 and button 43001 cell 1. Tool
        // bar 91 asks for bitmap 99, which the script does not define, so that its loading fails.
        // Control 605 is an edit box, there to show that command updates leave it alone.
        lib = vxtest::CompileScript(dir.path(), R"(
TOOLBAR 90 16, 15 BEGIN
  BUTTON 57600, DROPDOWN
  SEPARATOR
  BUTTON 43001, CHECK
END
BITMAP 90 "tb.bmp"
TOOLBAR 91 16, 15, 99 BEGIN BUTTON 57601 END
STRINGTABLE BEGIN 57600 "Új címke\nÚj" END
DIALOG 8550 0, 0, 120, 40
STYLE WS_CHILD
BEGIN
  CONTROL "Run", 601, "Button", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE, 2, 2, 40, 12
  CONTROL "Orphan", 602, "Button", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE, 44, 2, 40, 12
  CONTROL "Flag", 603, "Button", BS_AUTOCHECKBOX | WS_CHILD | WS_VISIBLE, 2, 16, 40, 12
  CONTROL "Own", 604, "Button", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE, 44, 16, 40, 12
  CONTROL "Name", 605, "Edit", WS_CHILD | WS_VISIBLE, 86, 2, 30, 12
END
)");
        ASSERT_TRUE(lib);
        // Loads that name no library look here. The handle does not keep the library alive, so the
        // fixture holds lib until TearDown has cleared the handle.
        AfxSetResourceHandle(lib.get());
        frame = new UiBarsFrame;
        ASSERT_TRUE(frame->Create(nullptr, u"f", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400), nullptr, 0));
    }
    void TearDown() override
    {
        // The handler is global; left in place it would answer the menus of later tests.
        vx::SetPopupMenuHandler(nullptr);
        // A test may have destroyed its frame already, so the window is checked first.
        if (frame->GetSafeHwnd())
            frame->DestroyWindow();
        AfxSetResourceHandle(nullptr);
        vx::PumpMessages();
    }
    vx::test::TempDir dir;
    std::shared_ptr<vx::ResourceLibrary> lib;
    UiBarsFrame* frame = nullptr;
};

TEST_F(UiBars, LoadToolBarTakesButtonsStylesAndImages)
{
    CToolBar bar;
    ASSERT_TRUE(bar.Create(frame));
    ASSERT_TRUE(bar.LoadToolBar(90));
    // The separator counts as an item, so the second button has index 2.
    ASSERT_EQ(bar.GetCount(), 3);
    EXPECT_EQ(bar.GetItemID(0), ID_FILE_NEW);
    EXPECT_EQ(bar.GetItemID(1), ID_SEPARATOR);
    EXPECT_EQ(bar.GetItemID(2), ID_BOLD);
    EXPECT_TRUE(bar.GetButtonStyle(0) & TBBS_DROPDOWN);
    EXPECT_TRUE(bar.GetButtonStyle(2) & TBBS_CHECKBOX);
    EXPECT_FALSE(bar.GetButtonStyle(2) & TBBS_DROPDOWN);
    EXPECT_EQ(bar.GetImageSize(), CSize(16, 15));
    // The string "Új címke\nÚj" is split at the line break: the part before it is the status text,
    // the part after it the tool tip.
    EXPECT_EQ(bar.GetButtonAction(0)->toolTip(), QStringLiteral("Új"));
    EXPECT_EQ(bar.GetButtonAction(0)->statusTip(), QStringLiteral("Új címke"));
    for (int i : {0, 2}) {
        QImage cell = bar.GetButtonAction(i)->icon().pixmap(16, 15).toImage();
        ASSERT_EQ(cell.size(), QSize(16, 15));
        // The grey background is transparent, the drawing stays; the second button shows cell 1.
        EXPECT_EQ(qAlpha(cell.pixel(0, 0)), 0);
        if (i == 0) {
            EXPECT_EQ(QColor(cell.pixel(5, 5)), QColor(Qt::red));
        }
    }
    QImage second = bar.GetButtonAction(2)->icon().pixmap(16, 15).toImage();
    EXPECT_EQ(qAlpha(second.pixel(5, 5)), 0); // cell 1 has no drawing
    // A tool bar whose bitmap is missing is refused and keeps its buttons.
    EXPECT_FALSE(bar.LoadToolBar(91));
    // Tool bar 91 exists but lacks its bitmap; 4711 names no tool bar at all. Both failures must
    // leave the three items loaded earlier.
    EXPECT_FALSE(bar.LoadToolBar(4711));
    EXPECT_EQ(bar.GetCount(), 3);
}

TEST_F(UiBars, DropDownArrowNotifiesTheOwnerThatShowsItsMenu)
{
    CToolBar bar;
    ASSERT_TRUE(bar.Create(frame));
    ASSERT_TRUE(bar.LoadToolBar(90));
    // Takes the place of a menu on the screen, which would wait for a user: the value returned
    // counts as the item chosen.
    vx::SetPopupMenuHandler([](HMENU, UINT flags, POINT, HWND) -> UINT {
        EXPECT_TRUE(flags & TPM_RIGHTBUTTON);
        return ID_PICKED;
    });
    // The arrow sends TBN_DROPDOWN to the frame, whose OnDropDown notes the button and opens the
    // menu; the handler above answers at once with ID_PICKED.
    EXPECT_TRUE(bar.DropDown(0));
    EXPECT_EQ(frame->dropped, std::vector<UINT>{ID_FILE_NEW});
    // The chosen command is posted, so OnPicked runs only when the queue is worked off.
    vx::PumpMessages();
    EXPECT_EQ(frame->ran, std::vector<UINT>{ID_PICKED});
    // Buttons without an arrow and separators say nothing.
    EXPECT_FALSE(bar.DropDown(1));
    EXPECT_FALSE(bar.DropDown(2));
    EXPECT_EQ(frame->dropped.size(), 1u);
}

TEST_F(UiBars, DialogBarControlsRouteCommandsAndFollowUpdateUi)
{
    UiBarsBar bar;
    ASSERT_TRUE(bar.Create(frame, 8550, CBRS_LEFT, ID_BAR));
    EXPECT_GT(bar.m_sizeDefault.cx, 0);
    EXPECT_EQ(frame->GetControlBar(ID_BAR), &bar);
    ASSERT_NE(bar.GetDlgItem(IDC_RUN), nullptr);
    // No idle loop runs in a test, so the message that normally comes at idle time is sent by
    // hand.
    frame->SendMessage(WM_IDLEUPDATECMDUI);
    EXPECT_TRUE(bar.GetDlgItem(IDC_RUN)->IsWindowEnabled());     // the frame handles it
    EXPECT_FALSE(bar.GetDlgItem(IDC_ORPHAN)->IsWindowEnabled()); // nobody does
    EXPECT_TRUE(bar.GetDlgItem(IDC_OWN)->IsWindowEnabled());     // the bar itself does
    EXPECT_TRUE(bar.GetDlgItem(605)->IsWindowEnabled());         // not a command: left alone
    EXPECT_EQ(bar.GetDlgItem(IDC_FLAG)->SendMessage(BM_GETCHECK), BST_CHECKED);
    frame->flag = 0;
    frame->SendMessage(WM_IDLEUPDATECMDUI);
    EXPECT_EQ(bar.GetDlgItem(IDC_FLAG)->SendMessage(BM_GETCHECK), BST_UNCHECKED);

    // The bar's map has no entry for IDC_RUN, so the command goes on to the frame. The next click
    // stops at the bar, and the frame's handler for the same id must not run.
    bar.GetDlgItem(IDC_RUN)->SendMessage(BM_CLICK);
    bar.GetDlgItem(IDC_OWN)->SendMessage(BM_CLICK);
    EXPECT_EQ(frame->ran, std::vector<UINT>{IDC_RUN}); // the bar's own handler keeps its command
    EXPECT_EQ(bar.own, 1);
}

TEST_F(UiBars, DockingKeepsToTheAllowedSidesAndFloats)
{
    UiBarsBar bar;
    ASSERT_TRUE(bar.Create(frame, 8550, CBRS_TOP, ID_BAR));
    QMainWindow* main = frame->GetMainWindow();
    EXPECT_EQ(bar.GetDockBarID(), AFX_IDW_DOCKBAR_TOP);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    // A side is open only if frame and bar both allow it. Here the frame allows all four and the
    // bar two, which leaves left and right.
    bar.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    struct Case {
        UINT side;
        BOOL ok;
        Qt::DockWidgetArea area;
    };
    // The rows build on each other, as the bar stays where the last successful one put it. Side 0
    // lets the frame choose, and left comes before right. Floating is refused here because it has
    // a call of its own, FloatControlBar.
    const Case cases[] = {
        {AFX_IDW_DOCKBAR_TOP, FALSE, Qt::TopDockWidgetArea}, // the bar does not dock there
        {AFX_IDW_DOCKBAR_RIGHT, TRUE, Qt::RightDockWidgetArea},
        {0, TRUE, Qt::LeftDockWidgetArea}, // the first side both allow
        {AFX_IDW_DOCKBAR_FLOAT, FALSE, Qt::LeftDockWidgetArea},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        EXPECT_EQ(frame->DockControlBar(&bar, c.side), c.ok);
        // A refused row's area is not compared, so the value in it has no effect.
        if (c.ok) {
            EXPECT_EQ(main->dockWidgetArea(bar.GetDockWidget()), c.area);
        }
    }
    frame->FloatControlBar(&bar, CPoint(40, 50));
    EXPECT_TRUE(bar.IsFloating());
    EXPECT_TRUE(bar.GetDockWidget()->isFloating());
    EXPECT_EQ(bar.GetFloatPosition(), CPoint(40, 50));
    EXPECT_TRUE(frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT));
    EXPECT_FALSE(bar.GetDockWidget()->isFloating());
    frame->ShowControlBar(&bar, FALSE, FALSE);
    EXPECT_FALSE(bar.IsVisible());
    // The frame refuses sides it does not allow.
    frame->EnableDocking(CBRS_ALIGN_TOP);
    // The bar still allows the left side, but the frame now takes only the top: no side is left in
    // common.
    EXPECT_FALSE(frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT));
}

TEST_F(UiBars, BarStateRoundTripsThroughTheProfileAndSkipsWhatIsNotThere)
{
    // Sends the registry to files in the test's directory, so the layout saved here stays out of
    // the user's settings.
    vx::SetRegistryRoots(dir.path() + "/hkcu", dir.path() + "/hklm");
    {
        CWinApp app(u"UiBarsTest");
        app.SetRegistryKey(u"UiBarsCompany");
        frame->EnableDocking(CBRS_ALIGN_ANY);
        UiBarsBar bar;
        ASSERT_TRUE(bar.Create(frame, 8550, CBRS_LEFT, ID_BAR));
        bar.EnableDocking(CBRS_ALIGN_ANY);
        CToolBar tools;
        ASSERT_TRUE(tools.Create(frame));
        tools.EnableDocking(CBRS_ALIGN_ANY);
        // The state to be saved differs from what creation gives: one bar floats at (70, 80), the
        // other is docked at the bottom and hidden. Defaults alone could not pass the checks after
        // loading.
        frame->FloatControlBar(&bar, CPoint(70, 80));
        frame->DockControlBar(&tools, AFX_IDW_DOCKBAR_BOTTOM);
        frame->ShowControlBar(&tools, FALSE, FALSE);
        EXPECT_TRUE(bar.IsVisible());
        frame->SaveBarState(u"Toolbars2\\State");
        // Each bar has a section made of the given name and "-Bar" with its number; the number of
        // bars is in "-Summary".
        EXPECT_EQ(app.GetProfileInt(u"Toolbars2\\State-Bar0", u"Visible", -1), 1u);
        EXPECT_EQ(app.GetProfileInt(u"Toolbars2\\State-Summary", u"Bars", -1), 2u);
        // A third entry for a bar that is not there, and one with a side out of range.
        app.WriteProfileInt(u"Toolbars2\\State-Summary", u"Bars", 4);
        // The count was raised from 2 to 4 so that loading reads these added sections as well.
        // Number 2 names an id no bar has.
        app.WriteProfileInt(u"Toolbars2\\State-Bar2", u"BarID", 4711);
        // This entry names the tool bar a second time, now with side 12. Loading must pass over it
        // and leave the bar at the bottom, where its valid entry put it.
        app.WriteProfileInt(u"Toolbars2\\State-Bar3", u"BarID", int(AFX_IDW_TOOLBAR));
        app.WriteProfileInt(u"Toolbars2\\State-Bar3", u"DockBarID", 12);
        frame->DestroyWindow();

        auto* again = new UiBarsFrame;
        ASSERT_TRUE(again->Create(nullptr, u"g", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400), nullptr, 0));
        again->EnableDocking(CBRS_ALIGN_ANY);
        UiBarsBar bar2;
        ASSERT_TRUE(bar2.Create(again, 8550, CBRS_LEFT, ID_BAR));
        bar2.EnableDocking(CBRS_ALIGN_ANY);
        CToolBar tools2;
        ASSERT_TRUE(tools2.Create(again));
        tools2.EnableDocking(CBRS_ALIGN_ANY);
        // Loading finds bars by their ids and creates none, so the new frame must have its bars,
        // with docking enabled, before this call.
        again->LoadBarState(u"Toolbars2\\State");
        EXPECT_TRUE(bar2.IsFloating());
        EXPECT_EQ(bar2.GetFloatPosition(), CPoint(70, 80));
        EXPECT_EQ(tools2.GetDockBarID(), AFX_IDW_DOCKBAR_BOTTOM);
        EXPECT_FALSE(tools2.IsVisible());
        EXPECT_TRUE(bar2.IsVisible());
        again->DestroyWindow();
        // The fixture's pointer still refers to the frame destroyed above, so it needs a live one
        // before TearDown uses it.
        frame = new UiBarsFrame; // TearDown destroys one
        ASSERT_TRUE(frame->Create(nullptr, u"h", WS_OVERLAPPEDWINDOW, CRect(0, 0, 10, 10), nullptr, 0));
    }
    vx::ResetRegistryRoots();
}

} // namespace
