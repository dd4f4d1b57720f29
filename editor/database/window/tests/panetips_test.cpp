// The tool tips of the pane bar's buttons: each request of either width gets the short text of
// the button's string and puts its prompt into the status bar, and Qt's tool-tip event on a
// button shows that text.
#include "panefixture.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/document/vxdlg.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/frame.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QToolTip>

#include <memory>
#include <string>

namespace dbwtest {
namespace {

// Sends the pane's tool bar the requests a tool tip control would send, and Qt's own events, and
// compares the answers with one table of buttons. WideTip and NarrowTip build the notification by
// hand and return the text the bar filled in; the prompt is then read from the main frame's status
// text. That status text, the profile setting and Qt's tip outlast a single request, so the tests
// set or clear them where a leftover could pass for an answer.
class PaneTipsTest : public PaneFixture {
protected:
    void SetUp() override
    {
        DBWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(MakePane("CREATE TABLE Items (Name VARCHAR(40));"
                                         "INSERT INTO Items VALUES ('Anna');", true));
        // The short texts are expected unless a test asks for detail, so the setting is written
        // out instead of relying on the profile's content.
        vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"ShowDetailedToolTipText", 0);
    }
    void TearDown() override
    {
        // Qt keeps one tip for the whole application; it is hidden before the window it belongs to
        // goes.
        QToolTip::hideText();
        PaneFixture::TearDown();
    }
    CWnd* Button(UINT id) { return pane->GetToolBar().GetDlgItem(int(id)); }
    // The bar's answer to a wide request for the button's tip.
    std::u16string WideTip(UINT id, LRESULT* result = nullptr)
    {
        TOOLTIPTEXTW request{};
        // With TTF_IDISHWND set below, idFrom is read as the button's window handle and not as its
        // command id.
        request.hdr.idFrom = reinterpret_cast<UINT_PTR>(Button(id)->m_hWnd);
        request.hdr.code = TTN_NEEDTEXTW;
        request.uFlags = TTF_IDISHWND;
        LRESULT r = pane->GetToolBar().SendMessage(WM_NOTIFY, WPARAM(id), reinterpret_cast<LPARAM>(&request));
        if (result)
            *result = r;
        // The request starts zeroed, so a bar that supplies no text leaves a null pointer, which
        // must not reach the string constructor.
        return request.lpszText ? std::u16string(request.lpszText) : std::u16string(u"<none>");
    }
    std::string NarrowTip(UINT id)
    {
        // The same request in its narrow form: the structure and the code change together, and the
        // text comes back in the ANSI code page.
        TOOLTIPTEXTA request{};
        request.hdr.idFrom = reinterpret_cast<UINT_PTR>(Button(id)->m_hWnd);
        request.hdr.code = TTN_NEEDTEXTA;
        request.uFlags = TTF_IDISHWND;
        pane->GetToolBar().SendMessage(WM_NOTIFY, WPARAM(id), reinterpret_cast<LPARAM>(&request));
        return request.lpszText ? std::string(request.lpszText) : std::string("<none>");
    }

};

struct TipCase {
    UINT id;
    const char* tip;
    const char* prompt;
};
// One row serves both tests: the tip is the short text, the prompt is what the status bar shows
// for the same button.
const TipCase kTips[] = {
    {ID_DB_FIRST_RECORD, "Első rekord", "Ugrás az első rekordra"},
    {ID_DB_PREV_RECORD, "Előző rekord", "Ugrás az előző rekordra"},
    {ID_DB_NEXT_RECORD, "Következő rekord", "Ugrás a következő rekordra"},
    {ID_DB_LAST_RECORD, "Utolsó rekord", "Ugrás az utolsó rekordra"},
    {ID_DB_SEARCH, "Keresés", "Keresés az adatbázis rekordjaiban"},
    {ID_DB_FILTER_TOGGLE, "Szűrés", "A szűrés be- és kikapcsolása"},
    {ID_DB_SORT_ASCENDING, "Növekvő sorrend", "Rendezés növekvő sorrendbe az aktuális mező szerint"},
    {ID_DB_SORT_DESCENDING, "Csökkenő sorrend", "Rendezés csökkenő sorrendbe az aktuális mező szerint"},
    {ID_DB_SHOW_GRID, "Rekord nézet", "Az adatbázis rekordjai táblázatban"},
    {ID_DB_SHOW_FORM, "Űrlap nézet", "Az aktuális rekord mezői űrlapon"},
};

TEST_F(PaneTipsTest, EveryButtonAnswersBothWidthsFromItsString)
{
    for (const TipCase& c : kTips) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(Button(c.id), nullptr);
        // Cleared for each button, so the prompt found afterwards was put there by this button's
        // request.
        vx::SetMainFrameStatusText(u"");
        // Starts at a value other than the expected 0, so the check below shows that the reply was
        // really stored.
        LRESULT result = 7;
        EXPECT_EQ(WideTip(c.id, &result), U(c.tip));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(N(vx::GetMainFrameStatusText()), c.prompt);
        const std::u16string wide = U(c.tip);
        // The comparison is made in ANSI bytes because the table is UTF-8: the "ő" of "Első
        // rekord" takes two bytes there.
        EXPECT_EQ(NarrowTip(c.id), vx::ToAnsi(std::u16string_view(wide)));
    }
    // With the detailed setting the prompt itself is the tip.
    vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"ShowDetailedToolTipText", 1);
    EXPECT_EQ(WideTip(ID_DB_SEARCH), U("Keresés az adatbázis rekordjaiban"));
}

TEST_F(PaneTipsTest, HoveringAButtonShowsItsTip)
{
    for (const TipCase& c : kTips) {
        SCOPED_TRACE(c.id);
        QWidget* w = Button(c.id)->GetWidget();
        ASSERT_NE(w, nullptr);
        // Qt wants the position twice, relative to the widget and on the screen; both name the
        // same spot inside the button.
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(w, &help);
        EXPECT_EQ(QToolTip::text().toStdString(), c.tip);
        EXPECT_EQ(N(vx::GetMainFrameStatusText()), c.prompt);
        // Hidden before the next button, which has to bring up its own text.
        QToolTip::hideText();
        // Leaving the button puts the idle prompt back.
        QEvent leave(QEvent::Leave);
        // sendEvent delivers at once, so the status text can be read on the next line without
        // pumping messages.
        QCoreApplication::sendEvent(w, &leave);
        EXPECT_EQ(vx::GetMainFrameStatusText(), vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE));
    }
}

} // namespace
} // namespace dbwtest
