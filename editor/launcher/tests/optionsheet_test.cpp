// The options sheet of the document's commands 906 and 907: one page per entry of the page
// table over one copy of the user settings, the page remembered, and what OK gives back.
#include "fixture.h"

#include "vx/document/doccmd.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxdoc.h"
#include "vx/launcher/launcher.h"
#include "vx/launcher/optionservices.h"
#include "vx/testing/testapp.h"
#include "vx/ui/propsheet.h"
#include "vx/view/vxview.h"

#include <QtCore/QTimer>

#include <functional>
#include <optional>

namespace {

std::u16string OptionsText(const CString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

std::shared_ptr<vx::ResourceLibrary> OptionsUiPack()
{
    // Loaded once for the whole test program and shared. A failed load is remembered as well, and
    // SetUp reports it.
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
    return lib;
}

// A label view with a window, counting the zooms the document's refresh applies.
class CZoomCountingView : public CVxView {
public:
    CZoomCountingView()
    {
        Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0);
        m_bActive = TRUE;
    }
    // An MFC view deletes itself here. This one belongs to the fixture's unique_ptr, so the
    // override must stay empty or the view would be deleted twice.
    void PostNcDestroy() override {}
    void SetZoom(int zoom) override
    {
        // Counts every call, also those made outside a refresh, so tests compare with a count
        // taken beforehand.
        ++zoomApplied;
        CVxView::SetZoom(zoom);
    }
    int zoomApplied = 0;
};

// Option pages for the application's table: each applies its own value to the profile.
class COptionsFirst : public COptionPage {
    // The page table holds runtime classes, not objects. This macro and its IMPLEMENT counterpart
    // let the sheet create the page from its table entry.
    DECLARE_DYNCREATE(COptionsFirst)
public:
    void ApplyToProfile(CUserProfile& p) override { p.m_settings[0] = 11; }
};
class COptionsSecond : public COptionPage {
    DECLARE_DYNCREATE(COptionsSecond)
public:
    void ApplyToProfile(CUserProfile& p) override
    {
        // Writes one value of each kind: the setting and the colour are expected to reach the
        // application's profile on OK, the word is not.
        p.m_settings[31] = 22;
        p.m_customColors[15] = RGB(1, 2, 3);
        p.m_words[68] = 33;
    }
};
class COptionsThird : public COptionPage {
    DECLARE_DYNCREATE(COptionsThird)
public:
    void ApplyToProfile(CUserProfile& p) override { p.m_settings[5] = 44; }
};
IMPLEMENT_DYNCREATE(COptionsFirst, COptionPage)
IMPLEMENT_DYNCREATE(COptionsSecond, COptionPage)
IMPLEMENT_DYNCREATE(COptionsThird, COptionPage)

struct OptionsSheetSeen {
    CString caption;
    int pages = 0;
    // -1 can't be mistaken for a page, as 0 is the first one.
    int start = -1;
};

// Runs the sheet with a script from inside its modal loop.
class OptionsSheetServices : public CDocCommandServices {
public:
    // Registers itself as the program-wide services and withdraws in the destructor, so only one
    // such object can be in use at a time.
    OptionsSheetServices() { vx::SetDocCommandServices(this); }
    ~OptionsSheetServices() override { vx::SetDocCommandServices(nullptr); }

    INT_PTR RunOptionsSheet(CVxPropertySheet& sheet) override
    {
        // Queued before DoModal and run by its event loop, when the sheet exists.
        QTimer::singleShot(0, [this, &sheet] {
            OptionsSheetSeen s;
            sheet.GetWindowText(s.caption);
            s.pages = sheet.GetPageCount();
            s.start = sheet.GetActiveIndex();
            // Recorded before the script runs, because a script may switch pages: the first test
            // opens on page 2 and then moves to 1, and start must still be 2.
            seen = s;
            if (actions)
                actions(sheet);
            sheet.SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL);
        });
        return sheet.DoModal();
    }

    std::function<void(CPropertySheet&)> actions;
    bool ok = true;
    // Empty means that no sheet was run. Reset it before each command whose sheet is to be
    // checked.
    std::optional<OptionsSheetSeen> seen;
};

// The side bar the sheet refreshes after a change that rebuilds the display.
class OptionsFrame : public IVxFrameServices {
public:
    OptionsFrame() { vx::SetFrameServices(this); }
    ~OptionsFrame() override { vx::SetFrameServices(nullptr); }

    int GetEditorMode() override { return 2; }
    bool AreBarsCreated() override { return true; }
    BOOL PostToPropertyBars(UINT, WPARAM, LPARAM) override { return TRUE; }
    LRESULT SendToPropertyBars(UINT, WPARAM, LPARAM) override { return 0; }
    BOOL PostToTextBoxBar(UINT, WPARAM, LPARAM) override { return TRUE; }
    void RefreshPropertyBars() override {}
    bool HasObjectDock() override { return true; }
    BOOL PostToObjectDock(UINT, WPARAM, LPARAM) override { return TRUE; }
    LRESULT SendToObjectDock(UINT, WPARAM, LPARAM) override { return 0; }
    int GetObjectDockTab() override { return tab; }
    // Packs both arguments into one number: tab 2 gives 20 when not forced and 21 when forced.
    void RefreshObjectDockTab(int t, BOOL force) override { dockRefreshes.push_back(t * 10 + (force ? 1 : 0)); }
    void SelectPageTab(LPCTSTR) override {}
    void RemovePageTab(LPCTSTR) override {}

    int tab = 2;
    std::vector<int> dockRefreshes;
};

// Runs commands through a real document. The user profile, page table, remembered page and sheet
// runner are shared by the whole program, so TearDown puts them back.
class DocCmdSettings : public launchertest::LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        vx::EnsureTestApplication();
        ASSERT_TRUE(OptionsUiPack()) << "libVxUiPack.so not found in " << VxTestPath("VX_UIPACK_FOLDER");
        vx::SetResourceLibrary(OptionsUiPack());
        doc = std::make_unique<CVxDoc>();
        // An MFC document deletes itself when its last view is removed, which TearDown does; the
        // unique_ptr must remain the only owner.
        doc->m_bAutoDelete = FALSE;
        savedProfile = vx::AppUserProfile();
        savedTable = vx::OptionPageTable();
        // The document reaches the launcher's sheet only through this hook.
        vx::SetOptionsSheetRunner(&vx::launcher::OpenOptionsSheet);
    }
    void TearDown() override
    {
        vx::SetOptionsSheetRunner(nullptr);
        vx::AppUserProfile() = savedProfile;
        vx::OptionPageTable() = savedTable;
        vx::RememberedOptionPage() = 0;
        if (view) {
            // The view leaves the document before its window is destroyed, and both happen before
            // the document goes, so the document never keeps a pointer to a dead view.
            doc->RemoveView(view.get());
            view->DestroyWindow();
        }
        doc.reset();
        LauncherTest::TearDown();
    }
    CZoomCountingView& View()
    {
        // Created on first use, so tests that don't look at zooming run without a view.
        if (!view) {
            view = std::make_unique<CZoomCountingView>();
            doc->AddView(view.get());
        }
        return *view;
    }
    // Sends the id the way a menu command arrives. TRUE means the command was handled, not that a
    // sheet was opened.
    BOOL Run(UINT id) { return doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }

    // Declared before the document, so both services outlive it when the fixture is destroyed.
    OptionsFrame frame;
    OptionsSheetServices services;
    std::unique_ptr<CVxDoc> doc;
    std::unique_ptr<CZoomCountingView> view;
    CUserProfile savedProfile;
    std::array<CRuntimeClass*, 8> savedTable{};
};

} // namespace

TEST_F(DocCmdSettings, OptionsSheetHasOnePagePerTableEntryAndRemembersThePage)
{
    // Null entries are skipped, so page numbers on the sheet differ from table slots: the entry in
    // slot 4 becomes page 2, the third page.
    vx::OptionPageTable() = {RUNTIME_CLASS(COptionsFirst), nullptr, RUNTIME_CLASS(COptionsSecond), nullptr,
                             RUNTIME_CLASS(COptionsThird), nullptr, nullptr, nullptr};
    // 907 opens on the third page; the user goes to the second and cancels.
    services.ok = false;
    services.actions = [](CPropertySheet& sheet) { sheet.SetActivePage(1); };
    vx::RememberedOptionPage() = 0;
    ASSERT_TRUE(Run(VX_ID_OPTIONS_SHOW));
    ASSERT_TRUE(services.seen.has_value());
    EXPECT_EQ(OptionsText(services.seen->caption), u"Opciók");
    EXPECT_EQ(services.seen->pages, 3);
    // 907 ignores the remembered page, which was set to 0 above.
    EXPECT_EQ(services.seen->start, 2);
    // Remembered although the sheet was cancelled.
    EXPECT_EQ(vx::RememberedOptionPage(), 1);

    // A later 906 shows the page left last time.
    services.actions = nullptr;
    // Without this a command that opened nothing would be judged by the previous sheet's record.
    services.seen.reset();
    ASSERT_TRUE(Run(VX_ID_OPTIONS));
    ASSERT_TRUE(services.seen.has_value());
    EXPECT_EQ(services.seen->start, 1);

    // A remembered page the sheet no longer has gives way to the first.
    vx::OptionPageTable() = {RUNTIME_CLASS(COptionsFirst)};
    // The sheet now has a single page, so index 5 is out of range and must become 0.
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

    // Without the launcher's sheet registered the document's command opens nothing.
    vx::OptionPageTable() = {RUNTIME_CLASS(COptionsFirst)};
    // The table has a page again, so the missing runner is the only reason left for no sheet.
    vx::SetOptionsSheetRunner(nullptr);
    services.seen.reset();
    ASSERT_TRUE(Run(VX_ID_OPTIONS));
    EXPECT_FALSE(services.seen.has_value());
}

TEST_F(DocCmdSettings, OptionsOkCopiesSettingsAndColoursBackFromChangedPages)
{
    vx::OptionPageTable() = {RUNTIME_CLASS(COptionsFirst), RUNTIME_CLASS(COptionsSecond), RUNTIME_CLASS(COptionsThird)};
    CUserProfile& app = vx::AppUserProfile();
    app = CUserProfile{};
    // The second page writes 33 here in the copy; OK must not carry it over.
    app.m_words[68] = 5;
    CZoomCountingView& v = View();
    // Taken after the view was added, so zooms from setting it up are not counted.
    const int zooms = v.zoomApplied;

    struct Case {
        const char* what;
        bool ok;
        bool rebuild;
    };
    const Case cases[] = {{"cancel", false, false}, {"ok", true, false}, {"ok with a rebuilt display", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, or the 22 and 44 stored by one OK would satisfy the next case
        // without any copying.
        app.m_settings = {};
        app.m_customColors = {};
        frame.dockRefreshes.clear();
        std::vector<CUserProfile*> profiles;
        services.ok = c.ok;
        services.actions = [&](CPropertySheet& sheet) {
            // The pages exist only while the sheet runs, so their profile pointers are collected
            // here and merely compared afterwards.
            for (int i = 0; i < sheet.GetPageCount(); ++i)
                profiles.push_back(static_cast<COptionPage*>(sheet.GetPage(i))->GetProfile());
            // Only the second and third pages were changed.
            for (int i : {1, 2}) {
                // The page is made active before it is marked, as it would be if the user had
                // changed it.
                sheet.SetActivePage(i);
                auto* page = static_cast<COptionPage*>(sheet.GetPage(i));
                page->m_bChanged = TRUE;
                // One page asking for a rebuild is enough; the second page leaves the flag off.
                page->m_bRebuildDisplay = c.rebuild && i == 2;
            }
        };
        ASSERT_TRUE(Run(VX_ID_OPTIONS));
        // One copy for every page, never the application's own.
        ASSERT_EQ(profiles.size(), 3u);
        EXPECT_EQ(profiles[0], profiles[1]);
        EXPECT_EQ(profiles[1], profiles[2]);
        EXPECT_NE(profiles[0], &app);
        // Applying the first page would have stored 11.
        EXPECT_EQ(app.m_settings[0], 0u); // the first page was not changed
        EXPECT_EQ(app.m_settings[31], c.ok ? 22u : 0u);
        EXPECT_EQ(app.m_settings[5], c.ok ? 44u : 0u);
        EXPECT_EQ(app.m_customColors[15], c.ok ? RGB(1, 2, 3) : 0u);
        // The further words stay the application's.
        EXPECT_EQ(app.m_words[68], 5u);
        // A rebuild refreshes the dock's current tab once and unforced, so the list holds just 20.
        // Cancel and a plain OK leave it empty.
        EXPECT_EQ(frame.dockRefreshes, c.rebuild ? std::vector<int>{frame.tab * 10} : std::vector<int>{});
    }
    // Every OK refreshed the views.
    EXPECT_GE(v.zoomApplied - zooms, 2);
}
