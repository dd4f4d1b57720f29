// The document's text, frame, options, printer set-up, theme menu and label properties
// commands, run through their command ids with scripted sheets and dialogs.
#include "vxdlg_testenv.h"

#include "vx/document/doccmd.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/theme.h"
#include "vx/document/fontobj.h"
#include "vx/document/optionservices.h"
#include "vx/view/printsetup.h"
#include "vx/view/vxview.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/menu.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace d12atest;

// A label view with a window, recording the paper the document sends it.
class CPaperView : public CVxView {
public:
    CPaperView()
    {
        Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0);
        m_bActive = TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == VXM_PAPER_CHANGED && w == VX_PAPER_ALL) {
            const auto* sheet = reinterpret_cast<const CLayoutSheet*>(l);
            paperThemes.push_back(sheet->m_theme);
            return 0;
        }
        return CVxView::WindowProc(message, w, l);
    }
    void PostNcDestroy() override {}
    void SetZoom(int zoom) override
    {
        ++zoomApplied;
        CVxView::SetZoom(zoom);
    }
    std::vector<int> paperThemes;
    int zoomApplied = 0;
};

// Option pages for the application's table: each applies its own value to the profile.
class CFirstOptions : public COptionPage {
    DECLARE_DYNCREATE(CFirstOptions)
public:
    void ApplyToProfile(CUserProfile& p) override { p.m_settings[0] = 11; }
};
class CSecondOptions : public COptionPage {
    DECLARE_DYNCREATE(CSecondOptions)
public:
    void ApplyToProfile(CUserProfile& p) override
    {
        p.m_settings[31] = 22;
        p.m_customColors[15] = RGB(1, 2, 3);
        p.m_words[68] = 33;
    }
};
class CThirdOptions : public COptionPage {
    DECLARE_DYNCREATE(CThirdOptions)
public:
    void ApplyToProfile(CUserProfile& p) override { p.m_settings[5] = 44; }
};
IMPLEMENT_DYNCREATE(CFirstOptions, COptionPage)
IMPLEMENT_DYNCREATE(CSecondOptions, COptionPage)
IMPLEMENT_DYNCREATE(CThirdOptions, COptionPage)

// What a scripted sheet saw when it opened.
struct SheetSeen {
    CString caption;
    int pages = 0;
    int start = -1;
    std::vector<CString> tabs;
};

class SheetServices : public CDocCommandServices {
public:
    SheetServices() { vx::SetDocCommandServices(this); }
    ~SheetServices() override { vx::SetDocCommandServices(nullptr); }

    INT_PTR Script(CVxPropertySheet& sheet)
    {
        WhenModal([this, &sheet] {
            SheetSeen s;
            sheet.GetWindowText(s.caption);
            s.pages = sheet.GetPageCount();
            s.start = sheet.GetActiveIndex();
            for (int i = 0; i < s.pages; ++i)
                s.tabs.push_back(sheet.GetPage(i)->GetCaption());
            seen = s;
            if (actions)
                actions(sheet);
            sheet.SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL);
        });
        return sheet.DoModal();
    }
    INT_PTR RunOptionsSheet(CVxPropertySheet& sheet) override { return Script(sheet); }
    INT_PTR RunPrintSetupSheet(CVxPropertySheet& sheet) override { return Script(sheet); }
    INT_PTR EditLayoutProperties(CVxDoc* doc, CSummaryInfo* summary) override
    {
        propertiesDoc = doc;
        propertiesSummary = summary;
        return IDOK;
    }

    std::function<void(CPropertySheet&)> actions;
    bool ok = true;
    std::optional<SheetSeen> seen;
    CVxDoc* propertiesDoc = nullptr;
    CSummaryInfo* propertiesSummary = nullptr;
};

class DocCmdSettings : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        doc = std::make_unique<CVxDoc>();
        doc->m_bAutoDelete = FALSE;
        savedTheme = SheetProfile().theme;
        savedProfile = vx::AppUserProfile();
        savedTable = vx::OptionPageTable();
        savedHorizontalAlignment = GetTextPanel()->m_horizontalAlignment;
        CFontPanel* fonts = GetFontPanel();
        savedFonts = {fonts->m_singleByte, fonts->m_multiByte, fonts->m_complex, fonts->m_current};
    }
    void TearDown() override
    {
        vx::SetTextSettingsDialog(nullptr);
        vx::SetFramePropertiesDialog(nullptr);
        vx::BackgroundThemeSet(0).clear();
        SheetProfile().theme = savedTheme;
        vx::AppUserProfile() = savedProfile;
        vx::OptionPageTable() = savedTable;
        vx::RememberedOptionPage() = 0;
        vx::RememberedPrintSetupPage() = 0;
        GetTextPanel()->m_horizontalAlignment = savedHorizontalAlignment;
        CFontPanel* fonts = GetFontPanel();
        fonts->m_singleByte = savedFonts[0];
        fonts->m_multiByte = savedFonts[1];
        fonts->m_complex = savedFonts[2];
        fonts->m_current = savedFonts[3];
        fonts->m_received.clear();
        if (view) {
            doc->RemoveView(view.get());
            view->DestroyWindow();
        }
        DialogTest::TearDown();
    }
    CPaperView& View()
    {
        if (!view) {
            view = std::make_unique<CPaperView>();
            doc->AddView(view.get());
        }
        return *view;
    }
    BOOL Run(UINT id) { return doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    CLayoutSheet& Sheet() { return doc->GetActivePage()->m_sheet; }
    CUndoManager& Undo() { return doc->GetActivePage()->m_undo; }
    template <class T> T* Add(T* obj)
    {
        doc->AddObject(obj, FALSE, 0);
        return obj;
    }

    doctest::RecordingFrame frame;
    SheetServices services;
    std::unique_ptr<CVxDoc> doc;
    std::unique_ptr<CPaperView> view;
    int savedTheme = 0;
    CUserProfile savedProfile;
    std::array<CRuntimeClass*, 8> savedTable{};
    int savedHorizontalAlignment = 0;
    std::array<CVxFontInfo, 4> savedFonts;
};

// ---- text settings ---------------------------------------------------------------------

TEST_F(DocCmdSettings, TextSettingsBecomeDefaultsAndReachTheSelection)
{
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
        GetTextPanel()->m_horizontalAlignment = 0;
        auto* text = Add(new CTextObj(RECT{0, 0, 400, 100}));
        auto* other = Add(new CVxObj(RECT{0, 0, 50, 50}));
        View().m_selection.RemoveAll();
        View().m_selection.AddTail(text);
        View().m_selection.AddTail(other);
        const int steps = Undo().GetStepCount();
        frame.messages.clear();
        std::vector<UINT> commands;
        vx::SetTextSettingsDialog([&](CTextObj& t, UINT id) {
            commands.push_back(id);
            // The user changes what the pages of the command show.
            if (id == VX_ID_TEXT_STYLE)
                t.m_horizontalAlignment = 2;
            else
                t.m_font.SetPoint(360, 0);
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
        EXPECT_EQ(frame.Count(VXM_FONT_STATUS, "post-bars"), c.applied ? 1 : 0);
        EXPECT_EQ(frame.Count(VXM_TEXT_STATUS, "post-bars"), c.applied ? 1 : 0);
        for (const doctest::Message& m : frame.messages)
            if (m.message == VXM_TEXT_STATUS) {
                EXPECT_EQ(m.w, WPARAM(-1));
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
    v.m_selection.AddTail(selected);
    v.m_selectText.m_pTextObj = edited;
    v.m_selectText.m_bActive = TRUE;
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
    EXPECT_EQ(vertical, 1);
}

// ---- frame pattern ---------------------------------------------------------------------

TEST_F(DocCmdSettings, FramePatternReachesTheSelectedFramesInOneStep)
{
    CFramePanel* panel = GetFramePanel();
    const int savedCategory = panel->m_category, savedStyle = panel->m_frameStyle;
    const BOOL savedStretch = panel->m_stretchCentre;
    // New frames take the panel's style: a case before may have left another.
    panel->m_category = 1;
    panel->m_frameStyle = 0;
    panel->m_stretchCentre = FALSE;
    CFrameObj* frames[2] = {Add(new CFrameObj(RECT{0, 0, 100, 100})), Add(new CFrameObj(RECT{0, 0, 200, 200}))};
    CFrameObj* unselected = Add(new CFrameObj(RECT{0, 0, 300, 300}));
    auto* other = Add(new CVxObj(RECT{0, 0, 50, 50}));
    for (CVxObj* o : {static_cast<CVxObj*>(frames[0]), static_cast<CVxObj*>(frames[1]), other})
        View().m_selection.AddTail(o);
    const LOGPEN otherPen = other->m_logPen;

    // Cancel changes nothing; the sheet opened on the panel's defaults.
    int shownCategory = -1;
    bool ok = false;
    vx::SetFramePropertiesDialog([&](CFrameObj& f) {
        shownCategory = f.m_category;
        f.m_category = 4;
        f.m_frameStyle = 7;
        f.m_stretchCentre = TRUE;
        return ok ? TRUE : FALSE;
    });
    const int steps = Undo().GetStepCount();
    ASSERT_TRUE(Run(VX_ID_FRAME_PATTERN));
    EXPECT_EQ(shownCategory, 1);
    EXPECT_EQ(panel->m_category, 1);
    EXPECT_EQ(frames[0]->m_frameStyle, 0);
    EXPECT_EQ(Undo().GetStepCount(), steps);

    ok = true;
    doc->SetModifiedFlag(FALSE);
    ASSERT_TRUE(Run(VX_ID_FRAME_PATTERN));
    EXPECT_EQ(panel->m_category, 4);
    EXPECT_EQ(panel->m_frameStyle, 7);
    EXPECT_TRUE(panel->m_stretchCentre);
    for (CFrameObj* f : frames) {
        EXPECT_EQ(f->m_category, 4);
        EXPECT_EQ(f->m_frameStyle, 7);
    }
    EXPECT_EQ(unselected->m_frameStyle, 0);
    EXPECT_EQ(other->m_logPen.lopnStyle, otherPen.lopnStyle);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Undo().GetStepCount(), steps + 1);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    int restored = 0;
    CVxObjList* list = doc->GetObjectList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
        if (auto* f = DYNAMIC_DOWNCAST(CFrameObj, list->GetNextObj(pos)); f && f->m_frameStyle == 0)
            ++restored;
    EXPECT_EQ(restored, 3);
    panel->m_category = savedCategory;
    panel->m_frameStyle = savedStyle;
    panel->m_stretchCentre = savedStretch;
}

TEST_F(DocCmdSettings, FramePropertiesGiveAnEmptyFrameASize)
{
    CFrameObj empty(RECT{100, 100, 100, 100});
    vx::SetFramePropertiesDialog([](CFrameObj& f) {
        f.m_frameStyle = 3;
        return TRUE;
    });
    ASSERT_TRUE(empty.EditProperties());
    EXPECT_EQ(CRect(empty.m_rect), CRect(100, 100, 820, 820));
    EXPECT_EQ(empty.m_frameStyle, 3);
    // Without the graphics module's sheet nothing opens.
    vx::SetFramePropertiesDialog(nullptr);
    EXPECT_FALSE(empty.EditProperties());
}

// ---- options ---------------------------------------------------------------------------

TEST_F(DocCmdSettings, OptionsSheetHasOnePagePerTableEntryAndRemembersThePage)
{
    vx::OptionPageTable() = {RUNTIME_CLASS(CFirstOptions), nullptr, RUNTIME_CLASS(CSecondOptions), nullptr,
                             RUNTIME_CLASS(CThirdOptions), nullptr, nullptr, nullptr};
    // 907 opens on the third page; the user goes to the second and cancels.
    services.ok = false;
    services.actions = [](CPropertySheet& sheet) { sheet.SetActivePage(1); };
    vx::RememberedOptionPage() = 0;
    ASSERT_TRUE(Run(VX_ID_OPTIONS_SHOW));
    ASSERT_TRUE(services.seen.has_value());
    EXPECT_EQ(U(services.seen->caption), u"Opciók");
    EXPECT_EQ(services.seen->pages, 3);
    EXPECT_EQ(services.seen->start, 2);
    EXPECT_EQ(vx::RememberedOptionPage(), 1);

    // A later 906 shows the page left last time.
    services.actions = nullptr;
    services.seen.reset();
    ASSERT_TRUE(Run(VX_ID_OPTIONS));
    ASSERT_TRUE(services.seen.has_value());
    EXPECT_EQ(services.seen->start, 1);

    // A remembered page the sheet no longer has gives way to the first.
    vx::OptionPageTable() = {RUNTIME_CLASS(CFirstOptions)};
    vx::RememberedOptionPage() = 5;
    services.seen.reset();
    ASSERT_TRUE(Run(VX_ID_OPTIONS));
    ASSERT_TRUE(services.seen.has_value());
    EXPECT_EQ(services.seen->start, 0);

    // No pages at all: no sheet.
    vx::OptionPageTable() = {};
    services.seen.reset();
    ASSERT_TRUE(Run(VX_ID_OPTIONS));
    EXPECT_FALSE(services.seen.has_value());
}

TEST_F(DocCmdSettings, OptionsOkCopiesSettingsAndColoursBackFromChangedPages)
{
    vx::OptionPageTable() = {RUNTIME_CLASS(CFirstOptions), RUNTIME_CLASS(CSecondOptions), RUNTIME_CLASS(CThirdOptions)};
    CUserProfile& app = vx::AppUserProfile();
    app = CUserProfile{};
    app.m_words[68] = 5;
    CPaperView& v = View();
    const int zooms = v.zoomApplied;

    struct Case {
        const char* what;
        bool ok;
        bool rebuild;
    };
    const Case cases[] = {{"cancel", false, false}, {"ok", true, false}, {"ok with a rebuilt display", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.m_settings = {};
        app.m_customColors = {};
        frame.dockRefreshes.clear();
        std::vector<CUserProfile*> profiles;
        services.ok = c.ok;
        services.actions = [&](CPropertySheet& sheet) {
            for (int i = 0; i < sheet.GetPageCount(); ++i)
                profiles.push_back(static_cast<COptionPage*>(sheet.GetPage(i))->GetProfile());
            // Only the second and third pages were changed.
            for (int i : {1, 2}) {
                sheet.SetActivePage(i);
                auto* page = static_cast<COptionPage*>(sheet.GetPage(i));
                page->m_bChanged = TRUE;
                page->m_bRebuildDisplay = c.rebuild && i == 2;
            }
        };
        ASSERT_TRUE(Run(VX_ID_OPTIONS));
        // One copy for every page, never the application's own.
        ASSERT_EQ(profiles.size(), 3u);
        EXPECT_EQ(profiles[0], profiles[1]);
        EXPECT_EQ(profiles[1], profiles[2]);
        EXPECT_NE(profiles[0], &app);
        EXPECT_EQ(app.m_settings[0], 0u); // the first page was not changed
        EXPECT_EQ(app.m_settings[31], c.ok ? 22u : 0u);
        EXPECT_EQ(app.m_settings[5], c.ok ? 44u : 0u);
        EXPECT_EQ(app.m_customColors[15], c.ok ? RGB(1, 2, 3) : 0u);
        // The further words stay the application's.
        EXPECT_EQ(app.m_words[68], 5u);
        EXPECT_EQ(frame.dockRefreshes, c.rebuild ? std::vector<int>{frame.tab * 10} : std::vector<int>{});
    }
    // Every OK refreshed the views.
    EXPECT_GE(v.zoomApplied - zooms, 2);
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
    const Case cases[] = {
        {"page set-up", ID_FILE_PAGE_SETUP, false, 0, 1},
        {"page set-up in preview", ID_FILE_PAGE_SETUP, true, 0, 1},
        {"printer set-up, driver page last", ID_FILE_PRINT_SETUP, false, 0, 0},
        {"printer set-up, detail page last", ID_FILE_PRINT_SETUP, false, 1, 1},
        {"printer set-up in preview", ID_FILE_PRINT_SETUP, true, 1, 0},
    };
    struct Frame : doctest::RecordingFrame {
        bool IsInPrintPreview() override { return preview; }
        bool preview = false;
    } f;
    services.ok = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.preview = c.preview;
        vx::RememberedPrintSetupPage() = c.remembered;
        services.seen.reset();
        ASSERT_TRUE(Run(c.command));
        ASSERT_TRUE(services.seen.has_value());
        EXPECT_EQ(U(services.seen->caption), u"Nyomtató beállítása");
        EXPECT_EQ(services.seen->pages, 2);
        EXPECT_EQ(services.seen->start, c.start);
    }
    // The page left last time is where 57606 opens next.
    f.preview = false;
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
        SheetProfile().theme = 3;
        v.paperThemes.clear();
        frame.refreshes = 0;
        const int zooms = v.zoomApplied;
        services.ok = c.ok;
        services.actions = [&](CPropertySheet& sheet) {
            auto* driver = DYNAMIC_DOWNCAST(CPrintSetupDriver, sheet.GetPage(0));
            ASSERT_TRUE(driver);
            // The driver page works on a copy of the page's paper.
            EXPECT_NE(&driver->m_paper, &Sheet());
            EXPECT_EQ(driver->m_paper.m_theme, 3);
            driver->m_paper.m_theme = c.chosenTheme;
        };
        ASSERT_TRUE(Run(ID_FILE_PRINT_SETUP));
        EXPECT_EQ(Sheet().m_theme, 3);
        EXPECT_EQ(SheetProfile().theme, c.defaultAfter);
        EXPECT_EQ(v.paperThemes, c.ok ? std::vector<int>{c.chosenTheme} : std::vector<int>{});
        EXPECT_EQ(frame.refreshes, c.ok ? 1 : 0);
        EXPECT_EQ(v.zoomApplied - zooms, c.ok ? 1 : 0);
    }
}

// ---- background-theme menus ------------------------------------------------------------

struct MenuItem {
    UINT id;
    std::u16string text;
    bool checked;
};

std::vector<MenuItem> Items(HMENU menu)
{
    std::vector<MenuItem> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        WCHAR text[64] = {};
        GetMenuString(menu, UINT(i), text, 64, MF_BYPOSITION);
        const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        out.push_back({GetMenuItemID(menu, i), text, (state & MF_CHECKED) != 0});
    }
    return out;
}

TEST_F(DocCmdSettings, ThemeMenusListTheSetWithTheCurrentThemeChecked)
{
    vx::BackgroundThemeSet(0) = {{31, u"Virágok", 0, {}}, {32, u"Csillagok", 0x2000, {77}}, {33, u"Hullámok", 0, {}}};
    struct Case {
        const char* what;
        UINT first;
        WORD mediaKind;
        int theme;
        DWORD format;
        std::u16string firstText;
        int checked; // position in the menu, -1 none
        bool enabled;
    };
    const Case cases[] = {
        {"no theme", VX_ID_THEME_FIRST, 2, 0, 0, u"(Nincs)", 1, true},
        {"a theme of the set", VX_ID_THEME_FIRST, 2, 33, 0, u"(Nincs)", 4, true},
        {"the paper format's theme", VX_ID_THEME_FIRST, 2, 99, 77, u"(Nincs)", 3, true},
        {"second menu on tape", VX_ID_THEME_ALT_FIRST, 0, 31, 0, u"Normál formátum", 2, true},
        {"second menu on paper", VX_ID_THEME_ALT_FIRST, 2, 31, 0, u"", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet().m_mediaKind = c.mediaKind;
        Sheet().m_theme = c.theme;
        Sheet().m_format = c.format;
        HMENU menu = CreatePopupMenu();
        AppendMenu(menu, MF_STRING, 1, u"Előtte");
        AppendMenu(menu, MF_STRING, c.first, u"téma");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_STRING, 2, u"Utána");
        // Built twice (each time the menu opens): the second build replaces the first.
        for (int pass = 0; pass < 2; ++pass) {
            CMenuItemCmdUI ui(menu, 1);
            ui.m_nID = c.first;
            ui.m_nIndexMax = UINT(GetMenuItemCount(menu));
            ASSERT_TRUE(ui.DoUpdate(doc.get(), FALSE));
        }
        const std::vector<MenuItem> items = Items(menu);
        if (!c.enabled) {
            EXPECT_EQ(items.size(), 4u);
            EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_GRAYED);
            DestroyMenu(menu);
            continue;
        }
        ASSERT_EQ(items.size(), 7u);
        EXPECT_EQ(items[0].text, u"Előtte");
        EXPECT_EQ(items[1].id, c.first);
        EXPECT_EQ(items[1].text, c.firstText);
        const char16_t* names[] = {u"Virágok", u"Csillagok", u"Hullámok"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(items[std::size_t(2 + i)].id, c.first + UINT(i + 1));
            EXPECT_EQ(items[std::size_t(2 + i)].text, names[i]);
        }
        EXPECT_EQ(items[5].id, 0u);
        EXPECT_EQ(items[6].text, u"Utána");
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(items[std::size_t(i)].checked, i == c.checked) << i;
        DestroyMenu(menu);
    }

    // Choosing an entry sets its theme; the first one none.
    Sheet().m_mediaKind = 2;
    ASSERT_TRUE(Run(VX_ID_THEME_FIRST + 2));
    EXPECT_EQ(Sheet().m_theme, 32);
    EXPECT_EQ(SheetProfile().theme, 32);
    ASSERT_TRUE(Run(VX_ID_THEME_FIRST));
    EXPECT_EQ(Sheet().m_theme, 0);
}

TEST_F(DocCmdSettings, ThemeSetFollowsThePrinterAndEmptyItemStandsAlone)
{
    // Without a printer a paper has set 0, whose first entry after "none" is the library's
    // first frame; an update outside a menu only enables and checks.
    CBkgrTheme themes(Sheet());
    EXPECT_EQ(themes.GetSetIndex(), 0);
    EXPECT_EQ(themes.GetThemeID(0), 0);
    EXPECT_EQ(themes.GetThemeID(1), 1);
    EXPECT_EQ(themes.GetFormatTheme(5, 8), 8);
    CStateCmdUI ui;
    ui.m_nID = VX_ID_THEME_FIRST;
    ASSERT_TRUE(ui.DoUpdate(doc.get(), FALSE));
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 1);
}

// ---- label properties ------------------------------------------------------------------

TEST_F(DocCmdSettings, LayoutPropertiesOpenOnTheSummaryRecord)
{
    // A plain document has no summary record: nothing opens.
    ASSERT_TRUE(Run(VX_ID_LAYOUT_PROPERTIES));
    EXPECT_EQ(services.propertiesDoc, nullptr);

    doctest::Prepare();
    CVeDoc label;
    label.m_bAutoDelete = FALSE;
    ASSERT_TRUE(label.OnNewDocument());
    vx::SetResourceLibrary(UiPack());
    ASSERT_TRUE(label.OnCmdMsg(VX_ID_LAYOUT_PROPERTIES, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(services.propertiesDoc, &label);
    ASSERT_TRUE(label.GetSummaryInfo());
    EXPECT_EQ(services.propertiesSummary, label.GetSummaryInfo());
}

} // namespace
