// The document's frame, theme menu and label properties
// commands, run through their command ids with scripted dialogs and services.
#include "vxdlg_testenv.h"

#include "vx/document/doccmd.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/theme.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/menu.h"

#include <memory>
#include <vector>

namespace {

using namespace d12atest;

// Stands in for the document's dialogs: it registers itself for as long as it lives and records
// what the layout properties command passes, instead of opening anything.
class SheetServices : public CDocCommandServices {
public:
    SheetServices() { vx::SetDocCommandServices(this); }
    ~SheetServices() override { vx::SetDocCommandServices(nullptr); }

    INT_PTR EditLayoutProperties(CVxDoc* doc, CSummaryInfo* summary) override
    {
        propertiesDoc = doc;
        propertiesSummary = summary;
        return IDOK;
    }

    // Null until the command reaches the service, which lets a test prove that nothing was opened.
    CVxDoc* propertiesDoc = nullptr;
    CSummaryInfo* propertiesSummary = nullptr;
};

// Gives each test a document and puts back the settings shared beyond it: the frame dialog hook,
// theme set 0 and the profile's theme.
class DocCmdSettings : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        doc = std::make_unique<CVxDoc>();
        // The unique_ptr owns the document, so it must not delete itself as well.
        doc->m_bAutoDelete = FALSE;
        // Choosing a theme also writes the profile, so the old value is kept for TearDown.
        savedTheme = SheetProfile().theme;
    }
    void TearDown() override
    {
        vx::SetFramePropertiesDialog(nullptr);
        vx::BackgroundThemeSet(0).clear();
        SheetProfile().theme = savedTheme;
        DialogTest::TearDown();
    }
    // Sends the id through command routing as a menu choice would; the result says whether it was
    // handled, not whether a dialog opened.
    BOOL Run(UINT id) { return doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    CLayoutSheet& Sheet() { return doc->GetActivePage()->m_sheet; }

    doctest::RecordingFrame frame;
    SheetServices services;
    // Declared after services and therefore destroyed first, while the services are still
    // registered.
    std::unique_ptr<CVxDoc> doc;
    int savedTheme = 0;
};

// ---- frame pattern ---------------------------------------------------------------------


TEST_F(DocCmdSettings, FramePropertiesGiveAnEmptyFrameASize)
{
    CFrameObj empty(RECT{100, 100, 100, 100});
    // The hook plays the user confirming the dialog. It changes only the style, so the 720 x 720
    // size checked below must come from EditProperties.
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

// ---- background-theme menus ------------------------------------------------------------

struct MenuItem {
    UINT id;
    std::u16string text;
    bool checked;
};

// Reads by position, because a separator has no id to look it up by; the zeroed buffer leaves its
// text empty.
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
    // Three themes with ids 31 to 33; 32 also lists format 77, which one of the cases below relies
    // on.
    vx::BackgroundThemeSet(0) = {{31, u"Virágok", 0, {}}, {32, u"Csillagok", 0x2000, {77}}, {33, u"Hullámok", 0, {}}};
    struct Case {
        const char* what;
        UINT first;
        WORD mediaKind;
        int theme;
        DWORD format;
        std::u16string firstText;
        // Position 1 is the entry for no theme, so themes 31, 32 and 33 sit at 2, 3 and 4. Theme
        // 99 is not in the set, and format 77 then selects 32 at position 3.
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
            // Read again on each pass, since the first build makes the menu longer.
            ui.m_nIndexMax = UINT(GetMenuItemCount(menu));
            ASSERT_TRUE(ui.DoUpdate(doc.get(), FALSE));
        }
        const std::vector<MenuItem> items = Items(menu);
        if (!c.enabled) {
            // A disabled theme menu keeps its single placeholder, greyed, among the original four
            // items.
            EXPECT_EQ(items.size(), 4u);
            EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_GRAYED);
            DestroyMenu(menu);
            continue;
        }
        // Four entries take the place of one placeholder: 4 - 1 + 4 = 7. Entries left over from
        // the first pass would raise the count.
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
        // Checks the whole group, so a second check mark left behind would fail as well.
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(items[std::size_t(i)].checked, i == c.checked) << i;
        DestroyMenu(menu);
    }

    // Choosing an entry sets its theme; the first one none.
    Sheet().m_mediaKind = 2;
    // The offset from the first id is the place in the set, counted from 1, so + 2 picks theme 32
    // and not a theme with id 2.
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
    // Format 5 gets the second argument back as its theme.
    EXPECT_EQ(themes.GetFormatTheme(5, 8), 8);
    // This update has no menu behind it, so the handler must cope without one and only set the
    // state.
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
    // The document lives on the stack and must never delete itself.
    label.m_bAutoDelete = FALSE;
    ASSERT_TRUE(label.OnNewDocument());
    vx::SetResourceLibrary(UiPack());
    ASSERT_TRUE(label.OnCmdMsg(VX_ID_LAYOUT_PROPERTIES, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(services.propertiesDoc, &label);
    // Needed before the comparison below, which two null pointers would also satisfy.
    ASSERT_TRUE(label.GetSummaryInfo());
    EXPECT_EQ(services.propertiesSummary, label.GetSummaryInfo());
}

} // namespace
