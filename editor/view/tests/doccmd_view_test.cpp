// The document's style, frame, text settings and printer set-up commands over the label view:
// the styles reach the view's selection in one undo step, the text settings the text edited in
// place or the selection; the set-up sheet opens on the page the
// command asks, shows the detail page of the medium and hands the edited paper to the view.
#include "docframe.h"
#include "printenv.h"

#include "vx/document/doccmd.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/fontobj.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/objstyle.h"
#include "vx/objects/frameobj.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/propsheet.h"
#include "vx/view/printsetup.h"
#include "vx/view/vxview.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace {

// The length is passed on, so the whole string is compared, not just the part before an embedded
// null.
std::u16string U(const CString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

// A label view with a window, recording the paper the document sends it.
class CPaperView : public CVxView {
public:
    CPaperView()
    {
        Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0);
        m_bActive = TRUE;
    }
    // Answers the all-paper message itself and returns before the base class sees it, so nothing
    // CVxView would do with the paper happens in these tests. Other messages, and the same message
    // with another word parameter, go through unchanged.
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == VXM_PAPER_CHANGED && w == VX_PAPER_ALL) {
            const auto* sheet = reinterpret_cast<const CLayoutSheet*>(l);
            // Only the theme number is copied out; the sheet belongs to the sender and is not kept
            // past the message.
            paperThemes.push_back(sheet->m_theme);
            return 0;
        }
        return CVxView::WindowProc(message, w, l);
    }
    // An MFC view deletes itself here. The empty override leaves the object to the fixture's
    // unique_ptr, which would otherwise free it a second time.
    void PostNcDestroy() override {}
    void SetZoom(int zoom) override
    {
        // Counted on top of the real work: the base class still applies the zoom.
        ++zoomApplied;
        CVxView::SetZoom(zoom);
    }
    std::vector<int> paperThemes;
    int zoomApplied = 0;
};

// An object that counts the questions that let it recompute its extent.
class CFilledObj : public CVxObj {
public:
    CFilledObj() : CVxObj(RECT{0, 0, 100, 100}) {}
    // Counts Recalc and then passes it on like the other queries, so the object still behaves as a
    // plain CVxObj.
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override
    {
        if (code == VxQuery::Recalc)
            ++m_extentQueries;
        return CVxObj::QueryState(code, arg, out);
    }
    int m_extentQueries = 0;
};

// A snapshot taken while the sheet is open, with the captions copied, so the test can check it
// after the modal loop has ended. The start value of -1 is no page index and so cannot pass for
// the first page.
struct SheetSeen {
    CString caption;
    int pages = 0;
    int start = -1;
    std::vector<CString> tabs;
};

// Runs the set-up sheet with a script from inside its modal loop.
class SheetServices : public CDocCommandServices {
public:
    // Registration lasts as long as the object. The destructor leaves no services registered
    // rather than putting back earlier ones, so two of these must not overlap.
    SheetServices() { vx::SetDocCommandServices(this); }
    ~SheetServices() override { vx::SetDocCommandServices(nullptr); }

    INT_PTR RunPrintSetupSheet(CVxPropertySheet& sheet) override
    {
        // The timer is queued before DoModal and fires once the modal loop handles events, when
        // the sheet has its window and pages. Capturing the sheet by reference works because the
        // caller's sheet outlives the loop.
        QTimer::singleShot(0, [this, &sheet] {
            SheetSeen s;
            sheet.GetWindowText(s.caption);
            s.pages = sheet.GetPageCount();
            s.start = sheet.GetActiveIndex();
            for (int i = 0; i < s.pages; ++i)
                s.tabs.push_back(sheet.GetPage(i)->GetCaption());
            // Stored before the script runs, so the start page is the one the command chose, not
            // one the script moved to.
            seen = s;
            if (actions)
                actions(sheet);
            // Ends the modal loop; without it DoModal would wait for a user. The flag is read when
            // the timer fires, so a test sets it before running the command.
            sheet.SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL);
        });
        return sheet.DoModal();
    }

    // The object property sheet: a dashed pen, or Cancel.
    BOOL EditObjectStyle(CVxObj* sample, int pageSet, UINT& mask) override
    {
        // Noted before the Cancel branch, so a cancelled call is recorded too.
        pageSets.push_back(pageSet);
        if (!styleOk) {
            mask = 0;
            return FALSE;
        }
        sample->m_logPen.lopnStyle = PS_DASH;
        sample->m_logPen.lopnWidth.x = 12;
        // The mask names the pen as the only changed part, though the sample carries a full set of
        // styles.
        mask = VX_STYLE_PEN;
        return TRUE;
    }

    std::function<void(CPropertySheet&)> actions;
    bool ok = true;
    std::optional<SheetSeen> seen;
    bool styleOk = true;
    std::vector<int> pageSets;
};

// The frame the commands ask whether the preview shows and tell to refresh the bars.
class DocCmdSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        printtest::Prepare();
        doc = std::make_unique<CVxDoc>();
        // An MFC document deletes itself when its last view is removed. TearDown removes the view
        // while the unique_ptr still owns the document, so that must be off.
        doc->m_bAutoDelete = FALSE;
        savedTheme = SheetProfile().theme;
        for (size_t i = 0; i < kLayoutDefaults.size(); ++i)
            savedLayout[i] = GetTextPanel()->*kLayoutDefaults[i];
        CFontPanel* fonts = GetFontPanel();
        // The order here is the order TearDown reads back: single byte, multi-byte, complex,
        // current.
        savedFonts = {fonts->m_singleByte, fonts->m_multiByte, fonts->m_complex, fonts->m_current};
    }
    void TearDown() override
    {
        // The dialog callbacks may hold references to a test's local variables, so they are
        // dropped before anything else runs.
        vx::SetTextSettingsDialog(nullptr);
        vx::SetFramePropertiesDialog(nullptr);
        SheetProfile().theme = savedTheme;
        // The dialog's answers become the defaults of new texts: later suites expect the old.
        for (size_t i = 0; i < kLayoutDefaults.size(); ++i)
            GetTextPanel()->*kLayoutDefaults[i] = savedLayout[i];
        CFontPanel* fonts = GetFontPanel();
        fonts->m_singleByte = savedFonts[0];
        fonts->m_multiByte = savedFonts[1];
        fonts->m_complex = savedFonts[2];
        fonts->m_current = savedFonts[3];
        fonts->m_received.clear();
        vx::RememberedPrintSetupPage() = 0;
        // The view exists only if the test asked for it. It leaves the document before its window
        // goes, and the document is released after both steps.
        if (view) {
            doc->RemoveView(view.get());
            view->DestroyWindow();
        }
        doc.reset();
        vx::ScriptMessageBoxes({}, false);
    }
    // Made on the first call and attached to the document then. The tests that never call it, such
    // as the one on the set-up sheet's opening page, run their commands on a document without a
    // view.
    CPaperView& View()
    {
        if (!view) {
            view = std::make_unique<CPaperView>();
            doc->AddView(view.get());
        }
        return *view;
    }
    // Goes through command routing as a menu choice would. TRUE means that a handler took the
    // command, not that it changed something: cancelled dialogs return TRUE here as well.
    BOOL Run(UINT id) { return doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    CLayoutSheet& Sheet() { return doc->GetActivePage()->m_sheet; }
    CUndoManager& Undo() { return doc->GetActivePage()->m_undo; }
    // Hands back the pointer with its own type, so a test can read the fields of the derived class
    // without a cast.
    template <class T> T* Add(T* obj)
    {
        doc->AddObject(obj, FALSE, 0);
        return obj;
    }

    viewdoctest::RecordingFrame frame;
    SheetServices services;
    std::unique_ptr<CVxDoc> doc;
    std::unique_ptr<CPaperView> view;
    int savedTheme = 0;
    // Pointers to int members of the text panel. The save loop, the restore loop and the size of
    // savedLayout all follow this list, so a default added here is saved and restored with no
    // other change.
    static constexpr std::array kLayoutDefaults{
        &CTextPanel::m_control,       &CTextPanel::m_shrink,           &CTextPanel::m_autoLF,
        &CTextPanel::m_aspectNormal,  &CTextPanel::m_clipFrame,        &CTextPanel::m_avoidImage,
        &CTextPanel::m_vertical,      &CTextPanel::m_horizontalAlignment, &CTextPanel::m_verticalAlignment,
        &CTextPanel::m_inLineAlignment, &CTextPanel::m_charSpace,      &CTextPanel::m_lineSpace};
    std::array<int, kLayoutDefaults.size()> savedLayout{};
    std::array<CVxFontInfo, 4> savedFonts;
};

// The drawing style commands share the fixture.
using DocCmd = DocCmdSettings;

// ---- styles of the selection ------------------------------------------------------------

TEST_F(DocCmd, DrawingStyleOfThreeSelectedObjectsIsOneUndoStep)
{
    CVxObj* objs[3];
    for (CVxObj*& o : objs) {
        o = Add(new CFilledObj);
        View().m_selection.AddTail(o);
    }
    // Registered before the pens are saved below, so that this panel has an entry in the saved
    // list too and indexes of panels and pens match.
    auto* panel = new CVxPanel;
    panel->LoadDefaults();
    vx::AddPanel(panel);
    // The panels are process-wide: they get their pens back at the end.
    std::vector<LOGPEN> pens;
    for (int i = 0; i < vx::GetPanelCount(); ++i)
        pens.push_back(vx::GetPanelAt(i)->m_logPen);
    // Later checks compare with this count, so they do not depend on whether adding the objects
    // made steps of their own.
    const int steps = doc->GetActivePage()->m_undo.GetStepCount();

    ASSERT_TRUE(Run(VX_ID_DRAW_STYLE));
    // Comparing the whole vector also shows that the sheet was opened once for the three objects,
    // not once for each.
    EXPECT_EQ(services.pageSets, std::vector<int>{1});
    EXPECT_EQ(doc->GetActivePage()->m_undo.GetStepCount(), steps + 1);
    EXPECT_EQ(doc->GetActivePage()->m_undo.GetCurrentActionCode(), VX_UNDO_STEP_STYLE);
    for (CVxObj* o : objs) {
        EXPECT_EQ(o->m_logPen.lopnStyle, UINT(PS_DASH));
        // A pen change lets the object recompute its extent.
        EXPECT_EQ(static_cast<CFilledObj*>(o)->m_extentQueries, 1);
    }
    // The style became the default of the kinds.
    EXPECT_EQ(panel->m_logPen.lopnStyle, UINT(PS_DASH));

    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    // Counts by walking the document's list instead of the old pointers, so the check holds
    // whether undo changes the objects in place or puts others there. Three also shows that no
    // object was lost.
    int restored = 0;
    CVxObjList* list = doc->GetObjectList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
        if (list->GetNextObj(pos)->m_logPen.lopnStyle != UINT(PS_DASH))
            ++restored;
    EXPECT_EQ(restored, 3);

    // The colour command opens the colour pages; Cancel changes nothing.
    services.styleOk = false;
    // Read afresh because undo has run since the first count.
    const int before = doc->GetActivePage()->m_undo.GetStepCount();
    ASSERT_TRUE(Run(VX_ID_COLOR_STYLE));
    EXPECT_EQ(services.pageSets.back(), 2);
    EXPECT_EQ(doc->GetActivePage()->m_undo.GetStepCount(), before);
    // Bounded by both sizes: a panel registered after the pens were saved has no entry to read.
    for (int i = 0; i < vx::GetPanelCount() && i < int(pens.size()); ++i)
        vx::GetPanelAt(i)->m_logPen = pens[std::size_t(i)];
}

TEST_F(DocCmdSettings, FramePatternReachesTheSelectedFramesInOneStep)
{
    CFramePanel* panel = GetFramePanel();
    // The fixture does not save the frame panel, so the test keeps these values and puts them back
    // at its end.
    const int savedCategory = panel->m_category, savedStyle = panel->m_frameStyle;
    const BOOL savedStretch = panel->m_stretchCentre;
    // New frames take the panel's style: a case before may have left another.
    panel->m_category = 1;
    panel->m_frameStyle = 0;
    panel->m_stretchCentre = FALSE;
    // Created after the panel is set, so the frames start with category 1 and style 0. The two
    // further objects are the counterchecks: a frame that is not selected, and a selected object
    // that is no frame.
    CFrameObj* frames[2] = {Add(new CFrameObj(RECT{0, 0, 100, 100})), Add(new CFrameObj(RECT{0, 0, 200, 200}))};
    CFrameObj* unselected = Add(new CFrameObj(RECT{0, 0, 300, 300}));
    auto* other = Add(new CVxObj(RECT{0, 0, 50, 50}));
    for (CVxObj* o : {static_cast<CVxObj*>(frames[0]), static_cast<CVxObj*>(frames[1]), other})
        View().m_selection.AddTail(o);
    const LOGPEN otherPen = other->m_logPen;

    // Cancel changes nothing; the sheet opened on the panel's defaults.
    int shownCategory = -1;
    bool ok = false;
    // One callback serves both runs, because ok is captured by reference and read at the call. It
    // changes the frame even when it answers Cancel, so the checks show that a cancelled edit is
    // thrown away.
    vx::SetFramePropertiesDialog([&](CFrameObj& f) {
        shownCategory = f.m_category;
        f.m_category = 4;
        f.m_frameStyle = 7;
        f.m_stretchCentre = TRUE;
        return ok ? TRUE : FALSE;
    });
    const int steps = Undo().GetStepCount();
    ASSERT_TRUE(Run(VX_ID_FRAME_PATTERN));
    // The variable started at -1, so 1 shows both that the dialog ran and that it was given the
    // panel's category.
    EXPECT_EQ(shownCategory, 1);
    EXPECT_EQ(panel->m_category, 1);
    EXPECT_EQ(frames[0]->m_frameStyle, 0);
    EXPECT_EQ(Undo().GetStepCount(), steps);

    ok = true;
    // Cleared after the objects were added, so the flag checked below can only come from the
    // command itself.
    doc->SetModifiedFlag(FALSE);
    ASSERT_TRUE(Run(VX_ID_FRAME_PATTERN));
    EXPECT_EQ(panel->m_category, 4);
    EXPECT_EQ(panel->m_frameStyle, 7);
    EXPECT_TRUE(panel->m_stretchCentre);
    for (CFrameObj* f : frames) {
        EXPECT_EQ(f->m_category, 4);
        EXPECT_EQ(f->m_frameStyle, 7);
    }
    // The new panel default applies to frames made later; a frame already on the page but not
    // selected keeps its style.
    EXPECT_EQ(unselected->m_frameStyle, 0);
    EXPECT_EQ(other->m_logPen.lopnStyle, otherPen.lopnStyle);
    EXPECT_TRUE(doc->IsModified());
    // One more than before both runs: the cancelled run added nothing and the two frames share a
    // step.
    EXPECT_EQ(Undo().GetStepCount(), steps + 1);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    int restored = 0;
    CVxObjList* list = doc->GetObjectList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
        if (auto* f = DYNAMIC_DOWNCAST(CFrameObj, list->GetNextObj(pos)); f && f->m_frameStyle == 0)
            ++restored;
    // Three frames have style 0: the two that undo restored and the one that was never changed.
    // The plain object fails the cast and is not counted.
    EXPECT_EQ(restored, 3);
    panel->m_category = savedCategory;
    panel->m_frameStyle = savedStyle;
    panel->m_stretchCentre = savedStretch;
}

// ---- text settings ---------------------------------------------------------------------

TEST_F(DocCmdSettings, TextSettingsBecomeDefaultsAndReachTheSelection)
{
    // The answer is what the dialog claims was changed, and applied is the part of it that may
    // take effect. In the third case the dialog answers with all parts to the text command, but
    // only the layout is applied: the alignment becomes 2 and one undo step is added.
    struct Case {
        const char* what;
        UINT command;
        UINT dialogAnswer;
        UINT applied; // the parts that took effect
    };
    // A temporary text of no document shows only the page of its command.
    const Case cases[] = {
        {"cancel", VX_ID_TEXT_STYLE, 0, 0},
        {"text layout", VX_ID_TEXT_STYLE, VX_TEXT_PART_LAYOUT, VX_TEXT_PART_LAYOUT},
        {"text command has no font page", VX_ID_TEXT_STYLE, VX_TEXT_PART_ALL, VX_TEXT_PART_LAYOUT},
        {"font command has no layout page", ID_FORMAT_FONT, VX_TEXT_PART_ALL, VX_TEXT_PART_FONT},
        {"font", ID_FORMAT_FONT, VX_TEXT_PART_FONT, VX_TEXT_PART_FONT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset before the text is created, since a case that applied the layout leaves 2 as the
        // default, which could hide a failure in the next one.
        GetTextPanel()->m_horizontalAlignment = 0;
        auto* text = Add(new CTextObj(RECT{0, 0, 400, 100}));
        auto* other = Add(new CVxObj(RECT{0, 0, 50, 50}));
        // Objects of earlier cases stay in the document; emptying the selection keeps them out of
        // this case.
        View().m_selection.RemoveAll();
        View().m_selection.AddTail(text);
        View().m_selection.AddTail(other);
        const int steps = Undo().GetStepCount();
        frame.messages.clear();
        std::vector<UINT> commands;
        vx::SetTextSettingsDialog([&](CTextObj& t, UINT id) {
            // Recording the command lets the check below show that the dialog was opened exactly
            // once and with the right command.
            commands.push_back(id);
            // The user changes what the pages of the command show.
            if (id == VX_ID_TEXT_STYLE)
                t.m_horizontalAlignment = 2;
            else
                t.m_font.SetPoint(360, 0);
            // The text was already edited at this point, also when the answer is 0, so the cancel
            // case proves that the edits do not reach the selected text or the defaults.
            return c.dialogAnswer;
        });
        ASSERT_TRUE(Run(c.command));
        EXPECT_EQ(commands, std::vector<UINT>{c.command});
        const bool layout = c.applied & VX_TEXT_PART_LAYOUT;
        EXPECT_EQ(GetTextPanel()->m_horizontalAlignment, layout ? 2 : 0);
        EXPECT_EQ(text->m_horizontalAlignment, layout ? 2 : 0);
        if (c.applied & VX_TEXT_PART_FONT) {
            EXPECT_EQ(text->m_font.m_size, 360);
        }
        // One step for the selection; nothing at all after Cancel.
        EXPECT_EQ(Undo().GetStepCount(), steps + (c.applied ? 1 : 0));
        // Both status messages are posted once per applied command, whichever part changed, and
        // are not posted at all after Cancel.
        EXPECT_EQ(frame.Count(VXM_FONT_STATUS, "post-bars"), c.applied ? 1 : 0);
        EXPECT_EQ(frame.Count(VXM_TEXT_STATUS, "post-bars"), c.applied ? 1 : 0);
        for (const viewdoctest::FrameMessage& m : frame.messages)
            if (m.message == VXM_TEXT_STATUS) {
                EXPECT_EQ(m.w, WPARAM(-1));
                // The message carries the address of the panel's own status. A posted message is
                // handled after the command returns, so a pointer to something local to the
                // command would be stale by then.
                EXPECT_EQ(m.l, reinterpret_cast<LPARAM>(&GetTextPanel()->m_status));
                EXPECT_EQ(GetTextPanel()->m_status.m_horizontalAlignment, layout ? 2 : 0);
            }
    }
}

TEST_F(DocCmdSettings, TextEditedInPlaceTakesTheSettingsFirst)
{
    auto* edited = Add(new CTextObj(RECT{0, 0, 400, 100}));
    auto* selected = Add(new CTextObj(RECT{0, 200, 400, 300}));
    // Fixed frames: the layout keeps what the turn gives them.
    for (CTextObj* t : {edited, selected}) {
        t->m_control = VX_FIXEDFRAME;
        t->m_shrink = FALSE;
        t->m_frameFollowsText = FALSE;
    }
    CPaperView& v = View();
    // One text is selected and another is being edited, so the first run shows which of them comes
    // first.
    v.m_selection.AddTail(selected);
    v.m_selectText.m_pTextObj = edited;
    v.m_selectText.m_bActive = TRUE;
    // Control and shrink are set here too, matching the two texts, so the answered layout does not
    // ask for a frame that adapts to its text.
    vx::SetTextSettingsDialog([](CTextObj& t, UINT) {
        t.m_vertical = TRUE;
        t.m_control = VX_FIXEDFRAME;
        t.m_shrink = FALSE;
        return VX_TEXT_PART_LAYOUT;
    });
    ASSERT_TRUE(Run(VX_ID_TEXT_STYLE));
    EXPECT_TRUE(edited->m_vertical);
    // Turning to vertical writing turns the frame.
    EXPECT_EQ(CRect(edited->m_rect), CRect(0, 0, 100, 400));
    EXPECT_FALSE(selected->m_vertical);
    EXPECT_EQ(Undo().GetCurrentActionCode(), 405);

    // Once editing stops the selection takes them, and undo gives the old layout back.
    v.m_selectText.SetTextObj(nullptr, nullptr);
    // The same dialog callback is still set; only the end of editing makes the settings go to the
    // selection now.
    ASSERT_TRUE(Run(VX_ID_TEXT_STYLE));
    EXPECT_TRUE(selected->m_vertical);
    EXPECT_EQ(Undo().GetCurrentActionCode(), VX_UNDO_STEP_STYLE);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    // Only the text edited in place keeps it (its own step is older).
    int vertical = 0;
    CVxObjList* list = doc->GetObjectList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
        if (auto* t = DYNAMIC_DOWNCAST(CTextObj, list->GetNextObj(pos)); t && t->m_vertical)
            ++vertical;
    // Two would mean that undo did nothing, and none that it also took back the older step of the
    // edited text.
    EXPECT_EQ(vertical, 1);
}

// ---- printer set-up --------------------------------------------------------------------

TEST_F(DocCmdSettings, PrintSetupOpensOnThePageTheCommandAsks)
{
    struct Case {
        const char* what;
        UINT command;
        bool preview;
        int remembered;
        int start;
    };
    // Page set-up opens on page 1 although page 0 was remembered, in the preview or not. Printer
    // set-up follows the remembered page, except in the preview, where it opens on page 0 although
    // 1 was remembered.
    const Case cases[] = {
        {"page set-up", ID_FILE_PAGE_SETUP, false, 0, 1},
        {"page set-up in preview", ID_FILE_PAGE_SETUP, true, 0, 1},
        {"printer set-up, driver page last", ID_FILE_PRINT_SETUP, false, 0, 0},
        {"printer set-up, detail page last", ID_FILE_PRINT_SETUP, false, 1, 1},
        {"printer set-up in preview", ID_FILE_PRINT_SETUP, true, 1, 0},
    };
    // Constructing it registers it in place of the fixture's frame. When it goes out of scope no
    // frame is registered, so TearDown runs without one.
    struct Frame : viewdoctest::RecordingFrame {
        bool IsInPrintPreview() override { return preview; }
        bool preview = false;
    } f;
    services.ok = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.preview = c.preview;
        // Set for each case because closing a sheet can change the remembered page, as the end of
        // this test shows.
        vx::RememberedPrintSetupPage() = c.remembered;
        // Emptied so that the snapshot of an earlier case cannot stand in for a sheet that did not
        // open.
        services.seen.reset();
        ASSERT_TRUE(Run(c.command));
        ASSERT_TRUE(services.seen.has_value());
        EXPECT_EQ(U(services.seen->caption), u"Nyomtató beállítása");
        EXPECT_EQ(services.seen->pages, 2);
        EXPECT_EQ(services.seen->start, c.start);
    }
    // The page left last time is where 57606 opens next.
    f.preview = false;
    // Runs after the snapshot and before the sheet closes. Page set-up opens on page 1, is moved
    // to page 0 and then cancelled; the page is remembered despite the Cancel.
    services.actions = [](CPropertySheet& sheet) { sheet.SetActivePage(0); };
    ASSERT_TRUE(Run(ID_FILE_PAGE_SETUP));
    EXPECT_EQ(vx::RememberedPrintSetupPage(), 0);
    services.actions = nullptr;
    ASSERT_TRUE(Run(ID_FILE_PRINT_SETUP));
    EXPECT_EQ(services.seen->start, 0);
}

TEST_F(DocCmdSettings, PrintSetupDetailPageFollowsTheMedium)
{
    services.ok = false;
    for (auto [kind, tab] : {std::pair{WORD(0), u"Címke"}, std::pair{WORD(4), u"Címke"}, std::pair{WORD(10), u"Bélyegző"},
                             std::pair{WORD(2), u"Bélyegző"}}) {
        SCOPED_TRACE(kind);
        // Written to the page's paper before the command runs, because the sheet picks its second
        // page from it. Kinds 0 and 4 share one title, 10 and 2 the other, while the first tab
        // stays the same.
        Sheet().m_mediaKind = kind;
        services.seen.reset();
        ASSERT_TRUE(Run(ID_FILE_PAGE_SETUP));
        ASSERT_TRUE(services.seen.has_value());
        ASSERT_EQ(services.seen->tabs.size(), 2u);
        EXPECT_EQ(U(services.seen->tabs[0]), u"Nyomtató");
        EXPECT_EQ(U(services.seen->tabs[1]), std::u16string(tab));
    }
}

TEST_F(DocCmdSettings, PrintSetupOkHandsTheEditedPaperToTheView)
{
    CPaperView& v = View();
    Sheet().m_theme = 3;
    SheetProfile().theme = 3;
    struct Case {
        const char* what;
        bool ok;
        int chosenTheme;
        int defaultAfter;
    };
    const Case cases[] = {
        {"cancel", false, 9, 3},
        {"same theme", true, 3, 3},
        {"another theme", true, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back for each case, since an accepted theme becomes the default: after the last case
        // it is 9.
        SheetProfile().theme = 3;
        v.paperThemes.clear();
        frame.refreshes = 0;
        // The counter keeps running over the cases, so the check uses the difference.
        const int zooms = v.zoomApplied;
        services.ok = c.ok;
        services.actions = [&](CPropertySheet& sheet) {
            auto* driver = DYNAMIC_DOWNCAST(CPrintSetupDriver, sheet.GetPage(0));
            // A failed assertion leaves only this lambda; the services then still close the sheet,
            // so the test does not hang.
            ASSERT_TRUE(driver);
            // The driver page works on a copy of the page's paper.
            EXPECT_NE(&driver->m_paper, &Sheet());
            EXPECT_EQ(driver->m_paper.m_theme, 3);
            driver->m_paper.m_theme = c.chosenTheme;
        };
        ASSERT_TRUE(Run(ID_FILE_PRINT_SETUP));
        // The page's own paper stays at 3 even after OK with theme 9, because the edited copy
        // travels in the message and this view records it without passing it on.
        EXPECT_EQ(Sheet().m_theme, 3);
        EXPECT_EQ(SheetProfile().theme, c.defaultAfter);
        // OK with the theme unchanged still sends the paper, refreshes the bars and applies the
        // zoom once; the command does not skip an edit that changes nothing. Cancel does none of
        // the three.
        EXPECT_EQ(v.paperThemes, c.ok ? std::vector<int>{c.chosenTheme} : std::vector<int>{});
        EXPECT_EQ(frame.refreshes, c.ok ? 1 : 0);
        EXPECT_EQ(v.zoomApplied - zooms, c.ok ? 1 : 0);
    }
}

} // namespace
