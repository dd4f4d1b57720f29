// A label window with a SQLite database: database changes while the Snap window stands in for
// the editor, and the undo of a database edit from the window itself.
#include "dbinplace.h"
#include "editorwindows.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"

#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/rectobj.h"
#include "vx/textobj/textobj.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/merge/dbctl.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/cmdui.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The initialiser runs the registration during static initialisation, before the tests start. The
// variable is only a place to hang the call, and googletest owns the environment from then on.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

using frametest::Wide;

// The main frame's services, with the notices to the bars written down on their way through.
class NoticeRecorder : public IVxFrameServices {
public:
    // m_real has to take the current services before SetFrameServices installs this object. In the
    // other order it would hold the recorder itself and a forwarded call would recurse without
    // end. The destructor puts the saved pointer back, so recorders alive together must be
    // destroyed in reverse order of construction.
    NoticeRecorder() : m_real(vx::FrameServices()) { vx::SetFrameServices(this); }
    ~NoticeRecorder() override { vx::SetFrameServices(m_real); }
    // (bar, message, wParam, lParam); bars 'p' property bars, 's' side bar, 't' text box bar.
    using Notice = std::tuple<char, UINT, WPARAM, LPARAM>;
    // Filled in order of arrival. Post and Send get the same letter, so a comparison cannot tell
    // which of the two was used.
    std::vector<Notice> notices;

    int GetEditorMode() override { return m_real->GetEditorMode(); }
    bool AreBarsCreated() override { return m_real->AreBarsCreated(); }
    BOOL PostToPropertyBars(UINT m, WPARAM w, LPARAM l) override
    {
        // Recorded before forwarding, so a notice that the real services raise while handling this
        // one lands after it in the list.
        notices.emplace_back('p', m, w, l);
        return m_real->PostToPropertyBars(m, w, l);
    }
    LRESULT SendToPropertyBars(UINT m, WPARAM w, LPARAM l) override
    {
        notices.emplace_back('p', m, w, l);
        return m_real->SendToPropertyBars(m, w, l);
    }
    BOOL PostToTextBoxBar(UINT m, WPARAM w, LPARAM l) override
    {
        notices.emplace_back('t', m, w, l);
        return m_real->PostToTextBoxBar(m, w, l);
    }
    LRESULT SendToTextBoxBar(UINT m, WPARAM w, LPARAM l) override
    {
        notices.emplace_back('t', m, w, l);
        return m_real->SendToTextBoxBar(m, w, l);
    }
    // A refresh request passes straight through and leaves no entry; only the Post and Send calls
    // to the bars are recorded.
    void RefreshPropertyBars() override { m_real->RefreshPropertyBars(); }
    void UpdateModeBarState() override { m_real->UpdateModeBarState(); }
    bool HasObjectDock() override { return m_real->HasObjectDock(); }
    BOOL PostToObjectDock(UINT m, WPARAM w, LPARAM l) override
    {
        notices.emplace_back('s', m, w, l);
        return m_real->PostToObjectDock(m, w, l);
    }
    LRESULT SendToObjectDock(UINT m, WPARAM w, LPARAM l) override
    {
        notices.emplace_back('s', m, w, l);
        return m_real->SendToObjectDock(m, w, l);
    }
    int GetObjectDockTab() override { return m_real->GetObjectDockTab(); }
    void RefreshObjectDockTab(int tab, BOOL force) override { m_real->RefreshObjectDockTab(tab, force); }
    void SelectPageTab(LPCTSTR name) override { m_real->SelectPageTab(name); }
    void RemovePageTab(LPCTSTR name) override { m_real->RemovePageTab(name); }
    BOOL SendCommandToMainFrame(UINT id) override { return m_real->SendCommandToMainFrame(id); }
    BOOL PostCommandToMainFrame(UINT id) override { return m_real->PostCommandToMainFrame(id); }
    void ActivateMainFrame(int code) override { m_real->ActivateMainFrame(code); }
    bool IsInPrintPreview() override { return m_real->IsInPrintPreview(); }
    bool IsMainWindowEnabled() override { return m_real->IsMainWindowEnabled(); }
    bool IsInsertMode() override { return m_real->IsInsertMode(); }
    DWORD RegisterRunningDocument(CVxDoc* doc) override { return m_real->RegisterRunningDocument(doc); }
    void RevokeRunningDocument(DWORD cookie) override { m_real->RevokeRunningDocument(cookie); }
    void RefreshPageTabs(CVxView* view, LPCTSTR page) override { m_real->RefreshPageTabs(view, page); }
    void ShowZoom(int zoom) override { m_real->ShowZoom(zoom); }

private:
    IVxFrameServices* m_real;
};

// Gives a test a fresh label window with a three-row database already open, so a test that calls
// Open again is replacing a database.
class ChildFrameDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper returns only from that helper. The wrapper makes SetUp
        // stop as well, before app and frame are used.
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        app->OnFileNew();
        child = frame->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        db = dir.path() + "/people.mdb";
        vx::test::Sql(db, "CREATE TABLE People (Name TEXT, City TEXT);"
                          "INSERT INTO People VALUES ('Anna', 'Pécs');"
                          "INSERT INTO People VALUES ('Béla', 'Győr');"
                          "INSERT INTO People VALUES ('Cili', 'Eger');");
        ASSERT_TRUE(Open(db));
        ASSERT_NE(child->GetDBPane(), nullptr);
    }
    // The file opens for editing in place.
    BOOL Open(const std::string& path)
    {
        return frametest::OpenDatabaseInPlace(child, path);
    }
    void TearDown() override
    {
        // googletest runs TearDown even when SetUp or the test body failed, so frame may still be
        // null, and a failed assertion may have left the frame in snap mode.
        if (frame && frame->GetMode() == VX_MODE_SNAP)
            frame->ReturnFromSnap();
        frametest::CloseEditorWindows(app, frame);
    }
    std::string Counter()
    {
        CString s;
        child->GetDBPane()->GetToolBar().GetDlgItem(int(IDC_DB_PANE_COUNTER))->GetWindowText(s);
        return vx::ToUtf8(s.View());
    }
    LRESULT Changed()
    {
        // The inner cast makes the integer carry the address of the CDocument base, which can
        // differ from that of the derived object. The tests expect 1 when the window refreshed and
        // 0 when it ignored the message.
        return child->SendMessage(VXM_DB_CHANGED, 0, reinterpret_cast<LPARAM>(static_cast<CDocument*>(child->GetDBDocument())));
    }
    std::string City()
    {
        vx::data::Variant v;
        // Reads the control's current record, so the answer depends on the last move. The marker
        // keeps a failed read apart from an empty city.
        if (!child->GetDBDocument()->GetDBCtl()->GetFieldValueByName(u"City", v, FALSE))
            return "<none>";
        return vx::ToUtf8(v.AsString());
    }
    BOOL UndoEnabled()
    {
        CStateCmdUI ui;
        ui.m_nID = ID_EDIT_UNDO;
        child->OnCmdMsg(ID_EDIT_UNDO, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        // Both flags are needed: a command that no handler answered leaves m_bEnableChanged unset
        // and counts as disabled.
        return ui.m_bEnableChanged && ui.m_bEnabled;
    }

    // Members are destroyed in reverse order, so with dir declared first the application is gone
    // before the temporary directory object.
    vx::test::TempDir dir;
    std::string db;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CChildFrame* child = nullptr;
};

TEST_F(ChildFrameDatabase, InSnapModeADatabaseChangeRefreshesNothing)
{
    CDBCtl* ctl = child->GetDBDocument()->GetDBCtl();
    ASSERT_EQ(Changed(), 1);
    EXPECT_EQ(Counter(), "1/3");
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"NoMsgSnapExplain", 1);
    frame->EnterSnapMode(0);
    ASSERT_EQ(frame->GetMode(), VX_MODE_SNAP);
    // The control moves from record 1 to 2, but the counter keeps its old text 1/3 because the
    // change message is ignored. After the return from snap mode the same message brings it to
    // 2/3.
    ASSERT_TRUE(ctl->MoveTo(2));
    EXPECT_EQ(Changed(), 0);
    EXPECT_EQ(Counter(), "1/3");
    frame->ReturnFromSnap();
    EXPECT_EQ(Changed(), 1);
    EXPECT_EQ(Counter(), "2/3");
}

TEST_F(ChildFrameDatabase, UndoPutsBackTheEditWhileTheFormIsActive)
{
    CDBMainWnd* pane = child->GetDBPane();
    pane->ShowFormView();
    ASSERT_NE(pane->GetFormView(), nullptr);
    child->SetActiveView(pane->GetFormView());
    CDBDocEx* doc = child->GetDBDocument();
    CDBCtl* ctl = doc->GetDBCtl();
    EXPECT_FALSE(UndoEnabled());
    ASSERT_TRUE(ctl->MoveTo(2));
    // Called before the new value is written, while the record still holds Győr, the value that
    // undo has to restore.
    doc->RememberFieldEdit(u"City");
    ASSERT_TRUE(ctl->SetFieldValueByName(u"City", vx::data::Variant(std::u16string(u"Tata"))));
    // Leaves the edited record, so the undo must also find its way back: the position goes 2, 3,
    // and then 2 again.
    ASSERT_TRUE(ctl->MoveTo(3));
    EXPECT_TRUE(UndoEnabled());
    child->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    // A query on the file itself shows that the old value was stored, not merely shown by the
    // control.
    EXPECT_EQ(vx::test::SqlText(db, "SELECT City FROM People WHERE Name = 'Béla'"), "Győr");
    EXPECT_EQ(ctl->GetAbsolutePosition(), 2);
    EXPECT_EQ(City(), "Győr");
    // The single remembered edit has been used up, so there is nothing left to undo.
    EXPECT_FALSE(UndoEnabled());
}

TEST_F(ChildFrameDatabase, OpeningAndClosingTheDatabaseTellTheBars)
{
    using N = NoticeRecorder::Notice;
    // The label refreshed for its new database tells the bars first (1151 with 1, 0).
    const N opened[] = {N{'p', PBM_DATABASE, 1, 0}, N{'p', PBM_DATABASE, 0x8000, 1}, N{'s', VXM_SIDEBAR_RELOAD, 1, 0},
                        N{'t', VXM_TEXT_STATUS, WPARAM(-1), 0}};
    // The same message as for opening, with -1 in place of 1 as its last parameter, and no text
    // box notice.
    const N closed[] = {N{'p', PBM_DATABASE, 0x8000, -1}, N{'s', VXM_SIDEBAR_RELOAD, 1, 0}};
    // Nothing creates this file, so opening it fails.
    const std::string missing = dir.path() + "/missing.mdb";
    struct Case {
        const char* what;
        std::function<BOOL()> act;
        BOOL result;
        std::vector<N> expected;
    };
    // The lists are compared whole, in order. A successful replacement sends only the opening
    // notices, while a failed one loses the old database too and so sends the closing ones.
    const Case cases[] = {
        {"replaced by a database that opens", [&] { return Open(db); }, TRUE, {std::begin(opened), std::end(opened)}},
        {"replaced by one that does not open", [&] { return Open(missing); }, FALSE, {std::begin(closed), std::end(closed)}},
        {"disconnected", [&] { child->OnDisconnect(); return child->GetDBDocument() == nullptr; }, TRUE,
         {std::begin(closed), std::end(closed)}},
    };
    for (const Case& c : cases) {
        // The failed open leaves no document for the disconnect case. Reopening comes before the
        // recorder is constructed, so its notices stay out of the comparison.
        if (!child->GetDBDocument())
            ASSERT_TRUE(Open(db)) << c.what;
        NoticeRecorder bars;
        EXPECT_EQ(c.act(), c.result) << c.what;
        EXPECT_EQ(bars.notices, c.expected) << c.what;
    }
    // Without a database before, a failed open has nothing to take back from the bars.
    ASSERT_EQ(child->GetDBDocument(), nullptr);
    NoticeRecorder bars;
    EXPECT_FALSE(Open(missing));
    EXPECT_TRUE(bars.notices.empty());
}

TEST_F(ChildFrameDatabase, AnOpenedDatabaseClearsTheValuesMergedFromTheOldOne)
{
    CVxDoc* label = child->GetLabelDocument();
    auto* obj = new CRectObj(RECT{10, 10, 100, 80});
    label->AddObject(obj, FALSE, 0);
    // Set by hand, without binding the object to a field; the open that follows must still reset
    // it to the empty variant.
    obj->m_mergeValue = std::u16string(u"Anna");
    ASSERT_TRUE(Open(db));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(obj->m_mergeValue));
}

TEST_F(ChildFrameDatabase, ACompactionWhoseReopenFailsLeavesTheLabelWithoutItsDatabase)
{
    CVxDoc* label = child->GetLabelDocument();
    CDBMerge* merge = label->GetMergeBinding();
    auto* text = new CTextObj(RECT{10, 10, 200, 60});
    label->AddObject(text, FALSE, 0);
    CDBMergeField name(u"Name", 0);
    ASSERT_TRUE(merge->BindObjectToField(text, &name));
    // Something wrote over the file while it was open: the header says SQLite, the pages
    // behind it are no database any more.
    {
        // Opening for both reading and writing keeps the contents; output alone would truncate the
        // file.
        std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        // Also catches the -1 that tellg returns on failure, and keeps the junk length below
        // positive. A file of 8192 bytes would get 8092 bytes of junk after the first 100.
        ASSERT_GT(size, 100);
        file.seekp(100);
        const std::string junk(std::size_t(size - 100), '\xFF');
        file.write(junk.data(), std::streamsize(junk.size()));
    }
    NoticeRecorder bars;
    // Yes to compacting; the file that cannot be opened is reported.
    vx::ScriptMessageBoxes({IDYES, IDOK});
    // The damage must not show yet, or the command would be refused before it reached the reopen.
    ASSERT_TRUE(child->GetDBPane()->CanCompact());
    // SendMessage returns after the command has been handled, so the results can be checked at
    // once.
    child->SendMessage(WM_COMMAND, ID_DB_COMPACT, 0);
    // Empties the script so that no unused answer is left for a later message box.
    vx::ScriptMessageBoxes({});
    EXPECT_EQ(child->GetDBDocument(), nullptr);
    EXPECT_EQ(child->GetDBPane(), nullptr);
    // The binding object belongs to the label's side and outlives the database; what must go is
    // its document, its fields and the text object's link to a field.
    EXPECT_EQ(merge->GetDBDoc(), nullptr);
    EXPECT_EQ(text->m_mergeField, nullptr);
    EXPECT_TRUE(merge->IsFieldListEmpty());
    const NoticeRecorder::Notice gone{'p', PBM_DATABASE, 0x8000, -1};
    // Only the presence of the closing notice matters here, since the command may send others
    // around it.
    EXPECT_NE(std::find(bars.notices.begin(), bars.notices.end(), gone), bars.notices.end());
}

} // namespace
