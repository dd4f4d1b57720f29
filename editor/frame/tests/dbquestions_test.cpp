// The grid's warning before a re-query loses check marks, asked in the editor's own box once
// the frame has installed it: a ticked Yes silences it for good.
#include "vx/frame/vxapp.h"

#include "uipack.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbview.h"
#include "vx/frame/altmsgbox.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Sorts a small grid with a checked row and answers the yes/no box that warns about losing the
// mark. The sort call waits inside that box, so WhenBox starts a polling timer beforehand and its
// callback ticks and clicks. VxInstallDBQuestions connects the grid's question to the frame's box.
// That hook, the silenced flag and the scripted message boxes live outside the fixture, so
// TearDown resets them.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

// Runs f on the suppressible yes/no box once it shows, looking every 10 ms while the timer,
// the caller's, lives.
void WhenBox(QTimer& timer, std::function<void(CAltMessageBoxYesNo&)> f)
{
    // f is copied into the connection, while the timer is captured by reference and has to outlive
    // the wait.
    QObject::connect(&timer, &QTimer::timeout, [&timer, f] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<CAltMessageBoxYesNo*>(CWnd::FromWidget(w)); box && box->IsWindowVisible()) {
                // Stopped first, so a tick during f cannot answer the same box twice.
                timer.stop();
                f(*box);
                // f may have closed the box, so the walk over the widget pointers ends here.
                return;
            }
    });
    timer.start(10);
}

class DBQuestions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
        vx::CurrentProfile().SetRegistryKey(u"Vellix Test");
        vx::CurrentProfile().SetProfileName(u"DBQuestions");
        // A tick left from an earlier run would hide the very box under test.
        vx::SuppressMessage(IDS_DB_CHECKS_LOST, FALSE);
        vx::ScriptMessageBoxes({});
        const std::string db = dir / "people.mdb";
        vx::test::Sql(db, "CREATE TABLE People (Name TEXT);"
                          "INSERT INTO People VALUES ('Cili'); INSERT INTO People VALUES ('Anna');");
        // doc is a member of the fixture, so it must not delete itself when its view goes.
        doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc.Connect(CString(vx::FromUtf8(db).c_str()), 0, u"", u"", u"", TRUE));
        doc.m_strTableName = u"People";
        ASSERT_TRUE(doc.OpenCurrentTable());
        view = new CDBViewEx;
        ASSERT_TRUE(view->CreateForDocument(&doc, nullptr, CRect(0, 0, 400, 200)));
        // The sorts work on the current column; column 2 is Name, the one that Names reads.
        view->GetGrid()->SetCol(2);
    }
    void TearDown() override
    {
        // view is null if SetUp stopped early. It is destroyed before the connection behind it is
        // closed.
        if (view)
            view->DestroyWindow();
        doc.GetDBCtl()->CloseConnection();
        vx::dbwindow::SetCheckMarkQuestion(nullptr);
        vx::SuppressMessage(IDS_DB_CHECKS_LOST, FALSE);
        vx::ScriptMessageBoxes({}, false);
        vx::CurrentProfile().SetRegistryKey(u"");
    }
    std::string Names()
    {
        CDBGrid& g = *view->GetGrid();
        std::string out;
        // Row 0 is the header, so the records start at 1; the fresh table gives "Cili,Anna".
        for (long r = 1; r < g.GetRows(); ++r)
            out += (r > 1 ? "," : "") + vx::ToUtf8(g.GetTextMatrix(r, 2).View());
        return out;
    }

    vx::test::TempDir dir;
    CDBDocEx doc;
    CDBViewEx* view = nullptr;
};

TEST_F(DBQuestions, TheWarningIsTheFramesBoxAndATickedYesSilencesIt)
{
    VxInstallDBQuestions();
    struct Step {
        const char* what;
        bool descending;
        UINT answer;
        int tick;
        const char* names;
        int silenced;
    } steps[] = {
        {"no, ticked: nothing happens, nothing kept", false, IDNO, 1, "Cili,Anna", 0},
        {"yes: sorted", false, IDYES, 0, "Anna,Cili", 0},
        {"yes, ticked: sorted and silenced", true, IDYES, 1, "Cili,Anna", 1},
    };
    // The steps build on each other: No leaves Cili,Anna, the ascending sort gives Anna,Cili and
    // the descending one turns it back. A tick counts only together with Yes.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Marked anew in each round, because a sort that goes ahead clears the marks and the
        // question is about losing them.
        view->SetRecordChecked(1, TRUE);
        std::string text;
        QTimer timer;
        WhenBox(timer, [&](CAltMessageBoxYesNo& box) {
            CString shown;
            box.GetDlgItemText(150, shown);
            text = vx::ToUtf8(shown.View());
            // The tick has to be set before the click, which closes the box.
            box.CheckDlgButton(151, UINT(s.tick));
            box.SendMessage(WM_COMMAND, MAKELONG(s.answer, BN_CLICKED), 0);
        });
        s.descending ? view->SortDescending() : view->SortAscending();
        EXPECT_EQ(text, "Ha ezt a műveletet végrehajtja a jelölés megszűnik. Folytatja?");
        EXPECT_EQ(Names(), s.names);
        EXPECT_EQ(IsMsgSuppressed(IDS_DB_CHECKS_LOST), s.silenced);
    }
    // Silenced: the sort runs at once, no box of either kind.
    view->SetRecordChecked(1, TRUE);
    // Stays false if no box comes. Should one appear, the callback answers No, so the test fails
    // instead of hanging.
    bool shown = false;
    QTimer timer;
    WhenBox(timer, [&](CAltMessageBoxYesNo& box) {
        shown = true;
        box.SendMessage(WM_COMMAND, MAKELONG(IDNO, BN_CLICKED), 0);
    });
    view->SortAscending();
    EXPECT_FALSE(shown);
    EXPECT_EQ(Names(), "Anna,Cili");
    // The mark set before this sort is gone, so silencing the question means consent to losing it.
    EXPECT_EQ(view->CountCheckedRows(), 0);
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
}

} // namespace
