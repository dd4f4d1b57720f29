/*
 * Sends commands to a document through MFC's command routing and checks the results: enabled and
 * checked states, undo steps, sheet values, and the messages that reach the views and the frame.
 * The fixture puts a recording frame and recording services in the process-wide slots before it
 * creates the document, so whatever the document reports ends up in their counters. Run executes a
 * command and Update asks for its state. The two are independent, so a command that is reported as
 * disabled can still be run here.
 */
#include "docenv.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/document/doccmd.h"
#include "vx/document/filehelpers.h"
#include "vx/document/objstyle.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "labelview.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/cmdui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace {

// An object whose emptiness (state 16) the test chooses.
class CFilledObj : public CVxObj {
public:
    explicit CFilledObj(bool empty) : CVxObj(RECT{0, 0, 100, 100}), m_empty(empty) {}
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override
    {
        // Only this question is answered from the flag. The object has a real 100 by 100
        // rectangle, so its geometry does not decide the outcome, and all other questions go to
        // the base class.
        if (code == VxQuery::EmptyRect)
            return m_empty ? 1 : 0;
        return CVxObj::QueryState(code, arg, out);
    }
    bool m_empty;
};

// A label view with a window, recording what the document sends it.
class CRecordingView : public CModelTestView {
public:
    CRecordingView()
    {
        Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0);
        // Set by hand, because no frame window is there to activate the view.
        m_bActive = TRUE;
    }
    // Paper messages are recorded and swallowed with result 0, so the base view does not react to
    // them. Everything else takes the normal path.
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == VXM_PAPER_CHANGED) {
            m_paperMessages.push_back(w);
            // Only with this code is the LPARAM read as a pointer to a rectangle. The rectangle is
            // copied at once, because the sender's variable need not outlive the call.
            if (w == VX_PAPER_FIT_INSIDE)
                m_inside = *reinterpret_cast<const RECT*>(l);
            return 0;
        }
        return CModelTestView::WindowProc(message, w, l);
    }
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override
    {
        // The comparison yields 0 or 1, so the counter grows by one for a field hint and stays put
        // for other hints.
        m_fieldHints += hint == VX_HINT_FIELDS;
        CModelTestView::OnUpdate(sender, hint, object);
    }
    // MFC's CView deletes itself here. This view belongs to a unique_ptr, so the empty override
    // prevents a second delete.
    void PostNcDestroy() override {}
    std::vector<WPARAM> m_paperMessages;
    int m_fieldHints = 0;
    RECT m_inside{};
};

// Stands in for the services behind the document's commands. The constructor puts the object in
// the process-wide slot and the destructor empties the slot, so only one instance should live at a
// time. Tests set the plain fields to choose the answers and read the counters afterwards.
class RecordingServices : public CDocCommandServices {
public:
    RecordingServices() { vx::SetDocCommandServices(this); }
    ~RecordingServices() override { vx::SetDocCommandServices(nullptr); }

    BOOL IsContentsDatabaseAvailable() override { return contentsDb; }
    void RegisterInLabelLibrary(CVxDoc*) override { ++registered; }
    void TransferToLibrary(CVxDoc*) override { ++transfers; }
    BOOL SaveToTempFile(CVxDoc*) override { return ++tempSaves, TRUE; }
    // Position 0 of a theme menu means no theme, and position n gives theme 100 + n, so position 5
    // becomes 105. HasTheme below matches this by accepting ids from 100 up.
    int GetThemeID(const CLayoutSheet&, int position) override { return position ? 100 + position : 0; }
    BOOL HasTheme(const CLayoutSheet&, int theme) override { return theme >= 100; }
    int GetFormatTheme(const CLayoutSheet&, DWORD, int) override { return formatTheme; }
    BOOL GetThemeInsideRect(int theme, RECT& r) override
    {
        // Theme 105 alone has an inside area. For other themes the rectangle is left untouched and
        // FALSE is returned.
        if (theme != 105)
            return FALSE;
        r = RECT{10, 20, 300, 400};
        return TRUE;
    }
    BOOL EditBackground(CVxObj*) override { return ++backgroundEdits, backgroundOk; }

    bool contentsDb = false;
    int registered = 0;
    int transfers = 0;
    int tempSaves = 0;
    int formatTheme = 0;
    bool backgroundOk = true;
    int backgroundEdits = 0;
};

// Members are destroyed in reverse order: the view, the document, then the services and the frame.
// The document can therefore still reach both recorders while it is being destroyed, which would
// change if the members were reordered.
class DocCmd : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        doc = std::make_unique<CVxDoc>();
        // MFC deletes an auto-delete document when its last view is removed. The unique_ptr owns
        // this one, so RemoveView in TearDown must not trigger that.
        doc->m_bAutoDelete = FALSE;
    }
    void TearDown() override
    {
        // The view is detached while the document still exists, and its window is destroyed before
        // the object itself goes.
        if (view) {
            doc->RemoveView(view.get());
            view->DestroyWindow();
        }
    }
    // Creates the view on first use, so tests that don't call it run on a document without views.
    CRecordingView& View()
    {
        if (!view) {
            view = std::make_unique<CRecordingView>();
            doc->AddView(view.get());
        }
        return *view;
    }
    // With no handler info passed, OnCmdMsg executes the handler rather than just looking it up.
    // The result says whether a handler took the command.
    BOOL Run(UINT id) { return doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    CStateCmdUI Update(UINT id)
    {
        CStateCmdUI ui;
        ui.m_nID = id;
        // FALSE turns off the automatic disabling of commands that have no handler, so a disabled
        // state comes from the document's own update handler.
        ui.DoUpdate(doc.get(), FALSE);
        return ui;
    }
    CVxObj* Add(CVxObj* obj)
    {
        doc->AddObject(obj, TRUE, 0);
        return obj;
    }
    // Looks up the active page on each call, so the reference belongs to the page that is active
    // at that moment.
    CLayoutSheet& Sheet() { return doc->GetActivePage()->m_sheet; }

    doctest::RecordingFrame frame;
    RecordingServices services;
    std::unique_ptr<CVxDoc> doc;
    std::unique_ptr<CRecordingView> view;
};

TEST_F(DocCmd, UndoAndRedoOneStepOfTheActivePage)
{
    CRecordingView& view = View();
    EXPECT_FALSE(Update(ID_EDIT_UNDO).m_bEnabled);
    EXPECT_FALSE(Update(ID_EDIT_REDO).m_bEnabled);

    CVxObj* obj = Add(new CVxObj(RECT{0, 0, 10, 10}));
    // The step is recorded before the move, so it holds the old position: left goes from 0 to 50,
    // undo brings back 0 and redo brings back 50.
    doc->RecordUndo(obj, VX_UNDO_MOVED, 401);
    obj->MoveBy(50, 0);
    // Cleared so that the modified flag checked after the undo can only come from the undo itself.
    doc->SetModifiedFlag(FALSE);
    ASSERT_TRUE(Update(ID_EDIT_UNDO).m_bEnabled);
    EXPECT_FALSE(Update(ID_EDIT_REDO).m_bEnabled);

    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(obj->m_rect.left, 0);
    EXPECT_TRUE(doc->IsModified());
    // The views redraw the fields of what came back.
    EXPECT_EQ(view.m_fieldHints, 1);
    EXPECT_EQ(frame.Count(VXM_SIDEBAR_RELOAD, "send-dock"), 1);
    // No paper came back: the property bars hear nothing.
    EXPECT_EQ(frame.Count(VXM_PAPER_CHANGED), 0);
    EXPECT_TRUE(Update(ID_EDIT_REDO).m_bEnabled);

    ASSERT_TRUE(Run(ID_EDIT_REDO));
    EXPECT_EQ(obj->m_rect.left, 50);
    EXPECT_EQ(view.m_fieldHints, 2);
    EXPECT_FALSE(Update(ID_EDIT_REDO).m_bEnabled);
}

TEST_F(DocCmd, UndoOfAPaperStepTellsThePropertyBars)
{
    CRecordingView& view = View();
    doc->AddUndoStep(403);
    // Puts the sheet itself into the open step, which makes this a paper step rather than an
    // object step.
    doc->GetActivePage()->m_undo.AddToCurrentStep(doc.get(), &Sheet(), VX_UNDO_BACKGROUND);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    ASSERT_EQ(frame.Count(VXM_PAPER_CHANGED, "post-bars"), 1);
    EXPECT_EQ(frame.messages.back().w, VX_PAPER_ALL);
    EXPECT_EQ(frame.messages.back().l, reinterpret_cast<LPARAM>(&Sheet()));

    // Nothing left to undo: the selection still ends, the fields are synced and the document
    // is marked, but the bars are not told.
    doc->SetModifiedFlag(FALSE);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(view.m_fieldHints, 2);
    EXPECT_EQ(frame.Count(VXM_PAPER_CHANGED), 1);
}


TEST_F(DocCmd, MonochromeDisablesTheColourCommand)
{
    EXPECT_TRUE(Update(VX_ID_COLOR_STYLE).m_bEnabled);
    EXPECT_EQ(Update(VX_ID_MONOCHROME).m_nCheck, 0);
    // The command is a toggle: the first run sets the flag, which checks the item and disables the
    // colour command, and the second run clears it again.
    ASSERT_TRUE(Run(VX_ID_MONOCHROME));
    EXPECT_TRUE(Sheet().m_monochrome);
    EXPECT_EQ(Update(VX_ID_MONOCHROME).m_nCheck, 1);
    EXPECT_FALSE(Update(VX_ID_COLOR_STYLE).m_bEnabled);
    EXPECT_EQ(frame.Count(VXM_OBJECT_CHANGED, "post-bars"), 1);
    ASSERT_TRUE(Run(VX_ID_MONOCHROME));
    EXPECT_TRUE(Update(VX_ID_COLOR_STYLE).m_bEnabled);
}

TEST_F(DocCmd, SnapToGridTogglesTheSetting)
{
    // Any nonzero value counts as on. The toggle does not bring the 7 back: it writes 0 and then
    // 1. The default of -1 in the reads below matches neither, so a missing entry would fail the
    // test.
    vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"Grid", 7);
    EXPECT_EQ(Update(VX_ID_SNAP_TO_GRID).m_nCheck, 1);
    ASSERT_TRUE(Run(VX_ID_SNAP_TO_GRID));
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Layout Settings", u"Grid", -1), 0u);
    EXPECT_EQ(Update(VX_ID_SNAP_TO_GRID).m_nCheck, 0);
    ASSERT_TRUE(Run(VX_ID_SNAP_TO_GRID));
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Layout Settings", u"Grid", -1), 1u);
}

TEST_F(DocCmd, RegisterAndExportEnabling)
{
    struct Case {
        const char* what;
        bool contentsDb;
        int objects; // 0 none, 1 only empty ones, 2 one with content
        bool tableOpen;
        int records;
        bool registerOn;
        bool exportOn;
    };
    // Registering needs the contents database and at least one object with content. Exporting
    // needs an object with content or an open table that holds records. An empty label on a table
    // with three records can therefore be exported but not registered.
    const Case cases[] = {
        {"empty label", true, 0, false, 0, false, false},
        {"only empty objects", true, 1, false, 0, false, false},
        {"an object with content", true, 2, false, 0, true, true},
        {"no contents database", false, 2, false, 0, false, true},
        {"empty label on a table with records", true, 1, true, 3, false, true},
        {"empty label on an empty table", true, 1, true, 0, false, false},
        {"records of a closed table", true, 0, false, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services.contentsDb = c.contentsDb;
        CVxDoc d;
        d.m_bAutoDelete = FALSE;
        // Case 2 adds the empty object as well as the filled one, so it also shows that one object
        // with content is enough beside an empty one.
        if (c.objects >= 1)
            d.AddObject(new CFilledObj(true), FALSE, 0);
        if (c.objects == 2)
            d.AddObject(new CFilledObj(false), FALSE, 0);
        CDBMerge* merge = d.CreateMergeBinding();
        merge->m_tableOpen = c.tableOpen;
        merge->m_recordCount = c.records;
        for (auto [id, on] : {std::pair{VX_ID_REGISTER_CONTENTS, c.registerOn}, std::pair{VX_ID_FILE_EXPORT, c.exportOn}}) {
            CStateCmdUI ui;
            ui.m_nID = id;
            ASSERT_TRUE(ui.DoUpdate(&d, FALSE));
            EXPECT_EQ(bool(ui.m_bEnabled), on) << id;
        }
    }
    // This runs on the fixture's document, which has no objects. The handler does not repeat the
    // checks of the update handler, so the service is still called.
    ASSERT_TRUE(Run(VX_ID_REGISTER_CONTENTS));
    EXPECT_EQ(services.registered, 1);
}

TEST_F(DocCmd, TransferNeedsAPrinterThatTakesTemplates)
{
    // No printer: no media flags, so no hand-over whatever is installed.
    EXPECT_FALSE(Update(VX_ID_TRANSFER).m_bEnabled);
    ASSERT_TRUE(Run(VX_ID_TRANSFER));
    EXPECT_EQ(services.transfers, 1);
}

TEST_F(DocCmd, BackgroundThemeWithAnInsideAreaFitsTheView)
{
    CRecordingView& v = View();
    // The sheet profile is shared by the whole process, so its theme is put back at the end.
    const int saved = SheetProfile().theme;
    // Position 5 maps to theme 105, the one with an inside area, so the view gets exactly one
    // message carrying that rectangle.
    ASSERT_TRUE(Run(VX_ID_THEME_FIRST + 5));
    ASSERT_EQ(v.m_paperMessages.size(), 1u);
    EXPECT_EQ(v.m_paperMessages[0], VX_PAPER_FIT_INSIDE);
    EXPECT_EQ(CRect(v.m_inside), CRect(10, 20, 300, 400));
    EXPECT_EQ(Sheet().m_theme, 105);
    // New pages get it too.
    EXPECT_EQ(SheetProfile().theme, 105);
    EXPECT_EQ(doc->GetCurrentThemeId(), 105);
    EXPECT_EQ(Update(VX_ID_THEME_FIRST).m_nCheck, 0);

    // The second menu counts from its own first id; a theme without an inside area sends
    // nothing.
    ASSERT_TRUE(Run(VX_ID_THEME_ALT_FIRST + 2));
    EXPECT_EQ(Sheet().m_theme, 102);
    EXPECT_EQ(v.m_paperMessages.size(), 1u);

    // The first entry is "none".
    ASSERT_TRUE(Run(VX_ID_THEME_FIRST));
    EXPECT_EQ(Sheet().m_theme, 0);
    EXPECT_EQ(Update(VX_ID_THEME_FIRST).m_nCheck, 1);
    // A theme the set does not hold gives way to the paper format's.
    services.formatTheme = 42;
    EXPECT_EQ(doc->GetCurrentThemeId(), 42);
    SheetProfile().theme = saved;
}

TEST_F(DocCmd, BackgroundKeepsItsUndoStepAfterCancel)
{
    CUndoManager& undo = doc->GetActivePage()->m_undo;
    // Makes the background editor report a cancel. The step is there afterwards all the same, but
    // the document stays unmodified. The confirmed edit below adds a second step and sets the
    // flag.
    services.backgroundOk = false;
    doc->SetModifiedFlag(FALSE);
    ASSERT_TRUE(Run(VX_ID_BACKGROUND));
    EXPECT_EQ(services.backgroundEdits, 1);
    EXPECT_EQ(undo.GetStepCount(), 1);
    EXPECT_EQ(undo.GetCurrentActionCode(), VX_UNDO_STEP_BACKGROUND);
    EXPECT_FALSE(doc->IsModified());

    services.backgroundOk = true;
    ASSERT_TRUE(Run(VX_ID_BACKGROUND));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(undo.GetStepCount(), 2);
}

TEST_F(DocCmd, PreviewSheetChangeSetsOnePropertyOnANewSheet)
{
    struct Seen {
        int height, width;
        LONG top, bottom;
        BOOL autoLength;
        DWORD format;
        int orientation;
    };
    // Copies the values out while the message is being handled, because the LPARAM only points at
    // a sheet that need not exist once the call returns.
    struct Frame : doctest::RecordingFrame {
        LRESULT SendToPropertyBars(UINT m, WPARAM w, LPARAM l) override
        {
            if (m == VXM_PAPER_CHANGED && w == VX_PAPER_PREVIEW) {
                const auto* s = reinterpret_cast<const CLayoutSheet*>(l);
                seen = Seen{s->m_height, s->m_width, s->m_margins.top, s->m_margins.bottom, s->m_autoLength,
                            s->m_format, s->m_orientation};
            }
            return doctest::RecordingFrame::SendToPropertyBars(m, w, l);
        }
        std::optional<Seen> seen;
    };
    // Its base constructor takes over the process-wide frame slot from the fixture's frame, so the
    // previews arrive here.
    Frame f;
    const CLayoutSheet fresh;
    struct Case {
        int kind;
        INT_PTR value;
        std::function<bool(const Seen&)> check;
    };
    // Each kind sets one property, and the checks show the limits and side effects. A margin of
    // 5000 is cut to 3600 and one of -20 is raised to 0, with top and bottom set together. Kind
    // 0x10 sets the format and also turns automatic length off.
    const Case cases[] = {
        {1, 1234, [](const Seen& s) { return s.height == 1234; }},
        {2, 567, [](const Seen& s) { return s.width == 567; }},
        {4, 5000, [](const Seen& s) { return s.top == 3600 && s.bottom == 3600; }},
        {0x100, -20, [](const Seen& s) { return s.top == 0 && s.bottom == 0; }},
        {8, 0, [](const Seen& s) { return !s.autoLength; }},
        {0x10, 77, [](const Seen& s) { return s.format == 77 && !s.autoLength; }},
        {0x20, 1, [](const Seen& s) { return s.orientation == 1; }},
        {0x80, 88, [](const Seen& s) { return s.format == 88; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Emptied before each case, so a preview left over from the previous one can't satisfy the
        // check.
        f.seen.reset();
        CVxDoc::PreviewSheetChange(c.kind, c.value);
        ASSERT_TRUE(f.seen.has_value());
        EXPECT_TRUE(c.check(*f.seen));
    }
    // A whole sheet is copied.
    CLayoutSheet model;
    model.m_width = 999;
    model.m_height = 888;
    f.seen.reset();
    CVxDoc::PreviewSheetChange(VX_SHEET_COPY, reinterpret_cast<INT_PTR>(&model));
    ASSERT_TRUE(f.seen.has_value());
    EXPECT_EQ(f.seen->width, 999);
    EXPECT_EQ(f.seen->height, 888);
    // Any other kind changes nothing and tells nobody.
    f.seen.reset();
    EXPECT_EQ(CVxDoc::PreviewSheetChange(0x40, 1), 0);
    EXPECT_FALSE(f.seen.has_value());
    // One default sheet was made before the previews and one after. Equal widths show that the
    // previews did not change what new sheets start with.
    EXPECT_EQ(fresh.m_width, CLayoutSheet().m_width);
}

TEST_F(DocCmd, LastUsedLayoutOpensInPlaceAndLetsGoOfTheFile)
{
    vx::test::TempDir tmp;
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied into a string, because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string keep = oldTmp ? oldTmp : "";
    // Points the temp folder at a private directory, so the last used layout is missing at first
    // and a real one is not touched.
    setenv("TMPDIR", tmp.path().c_str(), 1);

    CVeDoc label;
    label.m_bAutoDelete = FALSE;
    ASSERT_TRUE(label.OnNewDocument());
    // Missing file: nothing happens.
    ASSERT_TRUE(label.OnCmdMsg(VX_ID_LAST_USED_LAYOUT, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(services.tempSaves, 0);

    CVeDoc source;
    source.m_bAutoDelete = FALSE;
    ASSERT_TRUE(source.OnNewDocument());
    source.GetActivePage()->m_name = u"Utoljára";
    // The same folder and name that the command looks in, so saving here provides the file for the
    // second run.
    const CString path = BuildPath(GetTempFolder(), VX_LAST_USED_NAME, nullptr, FALSE);
    ASSERT_TRUE(source.OnSaveDocument(path));

    ASSERT_TRUE(label.OnCmdMsg(VX_ID_LAST_USED_LAYOUT, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(label.GetActivePage()->m_name, CString(u"Utoljára"));
    EXPECT_EQ(services.tempSaves, 1);
    setenv("TMPDIR", keep.c_str(), 1);
    // An unset variable differs from an empty one, so it is removed again if it was not there
    // before. Only the null test of the old pointer matters here.
    if (!oldTmp)
        unsetenv("TMPDIR");
}

} // namespace
