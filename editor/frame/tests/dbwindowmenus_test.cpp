// The menu a label window with an open database shows in the main frame's menu bar as the
// user clicks and focuses the label view and the database pane, and the recent databases in
// that bar.
#include "dbinplace.h"
#include "editorwindows.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"

#include "vx/base/profile.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/menu.h"
#include "vx/view/vxview.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

using frametest::Wide;

// The grid's colours of the selection and what they mean.
constexpr COLORREF kHighlight = 0xD77800;
constexpr COLORREF kHighlightText = 0xFFFFFF;
constexpr COLORREF kInactiveCaption = 0xDBCDBF;
constexpr COLORREF kInactiveCaptionText = 0x000000;

void Click(QWidget* widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global(widget->mapToGlobal(at.toPoint()));
    QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &down);
    QCoreApplication::sendEvent(widget, &up);
    QCoreApplication::processEvents();
}

// The popup of the menu bar with the title as the bar shows it when the user opens it.
QMenu* OpenBarPopup(CFrameWnd* frame, const QString& title)
{
    QMenuBar* bar = frame->GetMenuBar();
    for (QAction* a : bar ? bar->actions() : QList<QAction*>{})
        if (a->menu() && a->text() == title) {
            bar->setActiveAction(a);
            QCoreApplication::processEvents();
            QMenu* menu = a->menu();
            const bool shown = menu->isVisible();
            menu->hide();
            bar->setActiveAction(nullptr);
            return shown ? menu : nullptr;
        }
    return nullptr;
}

// The texts of the popup's items with commands first to last; " (off)" for a disabled one.
std::vector<std::string> Texts(QMenu* menu, UINT first, UINT last)
{
    std::vector<std::string> out;
    for (QAction* a : menu->actions()) {
        const UINT id = a->data().toUInt();
        if (id >= first && id <= last)
            out.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (off)"));
    }
    return out;
}

class DBWindowMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List Database", nullptr, nullptr);
        app->OnFileNew();
        child = frame->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        label = child->GetLabelView();
        ASSERT_NE(label, nullptr);
        shared = static_cast<HMENU>(child->GetLabelDocument()->GetDocTemplate()->m_hMenuShared);
        db = dir.path() + "/people.mdb";
        vx::test::Sql(db, "CREATE TABLE People (Name TEXT, City TEXT);"
                          "INSERT INTO People VALUES ('Anna', 'Pécs');"
                          "INSERT INTO People VALUES ('Béla', 'Győr');");
    }
    void TearDown() override
    {
        frametest::CloseEditorWindows(app, frame);
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List Database", nullptr, nullptr);
    }
    // Opens the file for editing in place, answering the mode dialog.
    void Open()
    {
        ASSERT_TRUE(frametest::OpenDatabaseInPlace(child, db));
        pane = child->GetDBPane();
        ASSERT_NE(pane, nullptr);
        grid = pane->GetGridView();
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(grid->GetGrid(), nullptr);
        table = grid->GetGrid()->GetWidget()->findChild<QAbstractItemView*>();
        ASSERT_NE(table, nullptr);
        dbMenu = child->GetDBDocument()->m_dbMenu.GetSafeHmenu();
        ASSERT_NE(dbMenu, nullptr);
    }
    HMENU Shown() const { return frame->GetMenu() ? frame->GetMenu()->GetSafeHmenu() : nullptr; }
    bool Checked(UINT id) const { return (GetMenuState(dbMenu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
    std::pair<COLORREF, COLORREF> Selection() const
    {
        return {grid->GetGrid()->GetBackColorSel(), grid->GetGrid()->GetForeColorSel()};
    }

    vx::test::TempDir dir;
    std::string db;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CChildFrame* child = nullptr;
    CVxView* label = nullptr;
    HMENU shared = nullptr;
    CDBMainWnd* pane = nullptr;
    CDBViewEx* grid = nullptr;
    QAbstractItemView* table = nullptr;
    HMENU dbMenu = nullptr;
};

TEST_F(DBWindowMenus, ClickingTheLabelOrTheGridBringsItsMenu)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The label stays active beside the new pane until the user turns to the grid.
    EXPECT_EQ(Shown(), shared);
    EXPECT_EQ(child->GetActiveView(), label);
    Click(table->viewport());
    EXPECT_EQ(Shown(), dbMenu);
    Click(label->GetWidget());
    EXPECT_EQ(Shown(), shared);
    EXPECT_EQ(child->GetActiveView(), label);
    EXPECT_EQ(Selection(), std::make_pair(kInactiveCaption, kInactiveCaptionText));

    Click(table->viewport());
    EXPECT_EQ(Shown(), dbMenu);
    EXPECT_EQ(child->GetActiveView(), grid);
    EXPECT_TRUE(Checked(ID_DB_SHOW_GRID));
    EXPECT_FALSE(Checked(ID_DB_SHOW_FORM));
    EXPECT_EQ(Selection(), std::make_pair(kHighlight, kHighlightText));

    Click(label->GetWidget());
    EXPECT_EQ(Shown(), shared);
    // A click on the pane's bar brings the shown view back.
    Click(pane->GetToolBar().GetWidget());
    EXPECT_EQ(Shown(), dbMenu);
    EXPECT_EQ(child->GetActiveView(), grid);
}

TEST_F(DBWindowMenus, TheFormTakesTheMenuOverAndMarksItself)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Click(table->viewport());
    frame->SendMessage(WM_COMMAND, ID_DB_SHOW_FORM, 0);
    CDBFormView* form = pane->GetFormView();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(pane->GetCurrentView(), 1);
    // Between the pane's views the menu stays and the form is the window's active view.
    EXPECT_EQ(Shown(), dbMenu);
    EXPECT_EQ(child->GetActiveView(), form);

    Click(label->GetWidget());
    EXPECT_EQ(Shown(), shared);
    EXPECT_EQ(child->GetActiveView(), label);
    Click(form->GetWidget());
    EXPECT_EQ(Shown(), dbMenu);
    EXPECT_EQ(child->GetActiveView(), form);
    EXPECT_TRUE(Checked(ID_DB_SHOW_FORM));
    EXPECT_FALSE(Checked(ID_DB_SHOW_GRID));

    // Back to the grid while the label is active: nothing changes until the grid is clicked.
    Click(label->GetWidget());
    pane->ShowRecordView();
    EXPECT_EQ(Shown(), shared);
    EXPECT_EQ(child->GetActiveView(), label);
    Click(table->viewport());
    EXPECT_EQ(Shown(), dbMenu);
    EXPECT_TRUE(Checked(ID_DB_SHOW_GRID));
}

TEST_F(DBWindowMenus, TheFocusBringsTheMenuOfItsView)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    frame->GetWidget()->activateWindow();
    QCoreApplication::processEvents();
    label->SetFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), shared);
    EXPECT_EQ(child->GetActiveView(), label);
    grid->GetGrid()->SetFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(pane->GetWidget()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(Shown(), dbMenu);
    EXPECT_EQ(child->GetActiveView(), grid);
    label->SetFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), shared);
}

TEST_F(DBWindowMenus, ThePaneGoingAwayPutsTheSharedMenuBack)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // A new pane over the same document: the old grid gives way to the label view.
    Click(table->viewport());
    ASSERT_EQ(Shown(), dbMenu);
    // (The document outlives the views of the old pane, as the frame deletes it itself.)
    child->GetDBDocument()->m_bAutoDelete = FALSE;
    ASSERT_TRUE(child->OpenDBPane(child->GetDBDocument()));
    pane = child->GetDBPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(child->GetActiveView(), label);
    EXPECT_EQ(child->GetChildMenu(), shared);
    EXPECT_EQ(Shown(), shared);

    // The binding closes the pane while its grid is active.
    grid = pane->GetGridView();
    table = grid->GetGrid()->GetWidget()->findChild<QAbstractItemView*>();
    Click(table->viewport());
    ASSERT_EQ(Shown(), dbMenu);
    child->CloseDatabasePane();
    EXPECT_EQ(child->GetActiveView(), label);
    EXPECT_EQ(child->GetChildMenu(), shared);
    EXPECT_EQ(Shown(), shared);
    child->CloseDatabase();

    // Disconnect from the database menu.
    ASSERT_NO_FATAL_FAILURE(Open());
    Click(table->viewport());
    ASSERT_EQ(Shown(), dbMenu);
    frame->SendMessage(WM_COMMAND, 11902, 0);
    ASSERT_EQ(child->GetDBPane(), nullptr);
    EXPECT_EQ(child->GetActiveView(), label);
    EXPECT_EQ(child->GetChildMenu(), shared);
    EXPECT_EQ(Shown(), shared);

    // The label window closed with its grid active: the main frame's own menu comes back.
    ASSERT_NO_FATAL_FAILURE(Open());
    Click(table->viewport());
    ASSERT_EQ(Shown(), dbMenu);
    child->SendMessage(WM_CLOSE);
    vx::PumpMessages();
    EXPECT_EQ(frame->GetActiveChildFrame(), nullptr);
    EXPECT_EQ(Shown(), frame->m_hMenuDefault);
}

TEST_F(DBWindowMenus, TheMenuBarShowsEveryRecentDatabase)
{
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RecentFileCount", 4);
    vx::CurrentProfile().WriteProfileStringW(u"Recent File List Database", u"1", u"/data/a.csv");
    vx::CurrentProfile().WriteProfileStringW(u"Recent File List Database", u"2", u"/data/b.csv");
    vx::CurrentProfile().WriteProfileStringW(u"Recent File List Database", u"3", u"/data/c.csv");
    const QString title = QString::fromUtf8("&Adatbázis");
    QMenu* menu = OpenBarPopup(frame, title);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Texts(menu, 11920, 11935), (std::vector<std::string>{"&1 /data/a.csv", "&2 /data/b.csv", "&3 /data/c.csv"}));

    // The database menu of the active grid shows the list too, the opened file first.
    ASSERT_NO_FATAL_FAILURE(Open());
    Click(table->viewport());
    ASSERT_EQ(Shown(), dbMenu);
    menu = OpenBarPopup(frame, title);
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> texts = Texts(menu, 11920, 11935);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_NE(texts[0].find("people.mdb"), std::string::npos) << texts[0];
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()),
              (std::vector<std::string>{"&2 /data/a.csv", "&3 /data/b.csv", "&4 /data/c.csv"}));
    // Opened again, the list is the same, not a second copy.
    menu = OpenBarPopup(frame, title);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Texts(menu, 11920, 11935), texts);
}

} // namespace
