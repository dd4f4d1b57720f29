// The launcher sheet offscreen: finishing a blank layout, cancelling at start with the box that
// keeps the launcher from showing, and the remembered tab, against a private cupsd with the
// sample label printer.
#include "launchsheet_fixture.h"

#include "vx/base/registry.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/vedoc.h"
#include "vx/launcher/launchfirst.h"
#include "vx/launcher/launchsheet.h"
#include "vx/launcher/templates.h"
#include "vx/document/userprofile.h"
#include "vx/merge/dbmerge.h"
#include "vx/objects/grpobj.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "vx/textobj/textobj.h"
#include "vx/testing/privatecups.h"
#include "vx/ui/propsheet.h"
#include "vx/view/vxview.h"

#include "vx/launcher/launcher.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <filesystem>

using namespace vx::launcher;
using namespace vx::profile;
using launchertest::N;
using launchertest::W;

namespace {

// Tests here let the launcher make a document and then look at what it made. SetUp installs Adopt
// as the sheet's s_adoptDocument, so a finished launcher hands its CVeDoc to this list instead of
// to a main frame. A test queues its user actions with WhenModal, then calls DoModal, which blocks
// until those actions press Finish or Cancel. Afterwards it reads the list, the stored settings
// and the sheet. The list owns the documents until TearDown deletes them, so pointers taken from
// it hold only within one test.
std::vector<CVeDoc*> g_adopted;
// Hands the same pointer back, so the caller goes on with the document it passed in. Ownership
// moves to g_adopted, and a test must not delete the document itself.
CVeDoc* Adopt(CVeDoc* doc)
{
    g_adopted.push_back(doc);
    return doc;
}

// The main frame as far as the launcher speaks to it: how often the property bars refreshed.
class RefreshCounter : public IVxFrameServices {
public:
    // Registers itself on construction and leaves null behind on destruction, not an earlier
    // registration. It therefore has to be in scope while the sheet runs, and two of them must not
    // overlap.
    RefreshCounter() { vx::SetFrameServices(this); }
    ~RefreshCounter() override { vx::SetFrameServices(nullptr); }
    int GetEditorMode() override { return 0; }
    bool AreBarsCreated() override { return true; }
    BOOL PostToPropertyBars(UINT, WPARAM, LPARAM) override { return TRUE; }
    LRESULT SendToPropertyBars(UINT, WPARAM, LPARAM) override { return 0; }
    BOOL PostToTextBoxBar(UINT, WPARAM, LPARAM) override { return TRUE; }
    // The one call that leaves a trace. The other overrides give fixed answers, so the launcher
    // finds bars that exist and no object dock.
    void RefreshPropertyBars() override { ++refreshes; }
    bool HasObjectDock() override { return false; }
    BOOL PostToObjectDock(UINT, WPARAM, LPARAM) override { return FALSE; }
    LRESULT SendToObjectDock(UINT, WPARAM, LPARAM) override { return 0; }
    int GetObjectDockTab() override { return 0; }
    void RefreshObjectDockTab(int, BOOL) override {}
    void SelectPageTab(LPCTSTR) override {}
    void RemovePageTab(LPCTSTR) override {}
    int refreshes = 0;
};

// Writes one REG_SZ value below HKEY_LOCAL_MACHINE and creates the key if needed. An existing key
// is just opened, so two calls with different names leave both values side by side. It returns
// void because ASSERT_EQ needs that, and a failed assertion leaves this helper but not the calling
// test.
void SetMachineValue(const char16_t* key, const char16_t* name, const std::u16string& value)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
    // The size is in bytes and counts the closing null: a value of four characters is stored as (4
    // + 1) * 2 = 10 bytes.
    RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD((value.size() + 1) * 2));
    RegCloseKey(h);
}

class LaunchSheet : public launchertest::WizardTest {
protected:
    // The base SetUp comes first, because the steps after it change settings that should belong to
    // this test. Settings() and s_adoptDocument are static and outlive a single test, so they are
    // set anew here and nothing from an earlier test decides which tab opens.
    void SetUp() override
    {
        WizardTest::SetUp();
        // A folder given from outside wins. An empty variable counts as not given, and the last
        // argument of setenv lets it be overwritten, since it does exist.
        if (const char* given = std::getenv("VX_TEST_DATA"); !given || !*given)
            setenv("VX_TEST_DATA", (std::string(VxTestPath("VX_SOURCE_DIR")) + "/testing").c_str(), 1);
        g_adopted.clear();
        CLaunchPropertySheet::s_adoptDocument = Adopt;
        CLaunchPropertySheet::Settings() = 0;
        vx::AppUserProfile().m_settings[kStartAction] = 0;
    }
    // Undoes the setup in reverse: the documents go before the printer list is emptied, as their
    // layout sheets were set up with printers from that list. The private cupsd is still running
    // here, because cups_ is destroyed with the fixture object after TearDown.
    void TearDown() override
    {
        for (CVeDoc* doc : g_adopted)
            delete doc;
        g_adopted.clear();
        GetPrinterList().RemoveAll();
        vx::print::SetDataFolder("");
        WizardTest::TearDown();
    }
    // Starts the private cupsd, points the printer data at its folder, adds the queue "label" and
    // makes it the current printer. The queue must exist before FindOrAddPrinter asks for it by
    // name. Call this before building a sheet that should start with this printer. A failed
    // assertion ends this helper only.
    void UseLabelPrinter()
    {
        cups_ = std::make_unique<vx::test::PrivateCups>();
        ASSERT_TRUE(cups_->Ok()) << "private cupsd did not start";
        vx::print::SetDataFolder(cups_->RepoData());
        ASSERT_TRUE(cups_->AddQueue("label", "q-l62.ppd"));
        CVXPrinter* printer = GetPrinterList().FindOrAddPrinter(u"label", 0);
        ASSERT_TRUE(printer);
        GetPrinterList().SetCurrentPrinter(printer);
    }
    // The value packs the launcher's memory into one number: flags in the low bits and the
    // remembered tab from bit 8 upwards. So 0x0100 is tab 1 without flags, and 0x0500 is tab 5.
    static void StoreSettings(DWORD value)
    {
        vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"LaunchSettings", int(value));
    }
    // With nothing stored the default of -1 comes back as 0xFFFFFFFF, which can't be mistaken for
    // a stored 0.
    static DWORD StoredSettings()
    {
        return DWORD(vx::CurrentProfile().GetProfileIntW(u"Layout Settings", u"LaunchSettings", -1));
    }
    std::unique_ptr<vx::test::PrivateCups> cups_;
};

TEST_F(LaunchSheet, FinishOnTheNewTabWithAllSizesMakesABlankLayoutOnTheDefaultMedia)
{
    UseLabelPrinter();
    // Earlier runs chose a size and finished from tab 1.
    StoreSettings(0x0100 | kLaunchMediaChosen | kLaunchUseActiveText);
    // Must be registered before DoModal, because the refresh it counts happens while the launcher
    // finishes.
    RefreshCounter frame;
    // FALSE opens the sheet as the menu does and TRUE as program start does; the difference shows
    // in the box that keeps the launcher from showing.
    CLaunchPropertySheet sheet(FALSE);
    // Queued before DoModal, which doesn't return until the sheet closes. Capturing by reference
    // works because the timer fires inside DoModal, while the test's locals are still alive.
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        EXPECT_EQ(first.m_tab, 1);
        // Selecting a tab from code sends no notification, as with the Windows control, so the
        // TCN_SELCHANGE a user's click would cause is sent by hand.
        first.m_tabs.SetCurSel(0);
        NMHDR hdr{first.m_tabs.GetSafeHwnd(), UINT_PTR(kIdcTabs), TCN_SELCHANGE};
        first.SendMessage(WM_NOTIFY, kIdcTabs, reinterpret_cast<LPARAM>(&hdr));
        // Row 0 stands for all sizes, which the page keeps as medium 0. The combo box doesn't
        // report a selection made from code either, so CBN_SELCHANGE follows. MAKELPARAM puts the
        // control's id in the low word and the notification in the high word, the layout
        // WM_COMMAND expects.
        first.m_sizes.SetCurSel(0);
        first.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(kIdcSizeList, CBN_SELCHANGE)), 0);
        EXPECT_EQ(first.m_media, 0u);
        // Gives messages posted by the two changes a chance to be handled before Finish is
        // pressed.
        vx::PumpMessages();
        sheet.SendMessage(PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    });
    EXPECT_EQ(sheet.DoModal(), kIdWizFinish);
    // An assertion and not an expectation, since the lines below index the first document.
    ASSERT_EQ(g_adopted.size(), 1u);
    // The property bars show the new layout.
    EXPECT_EQ(frame.refreshes, 1);
    CLayoutPage* page = g_adopted[0]->GetActivePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->m_sheet.GetPrinterName(), CString(u"label"));
    // The expected format is asked of the printer through a second sheet, so the test doesn't
    // depend on a fixed default medium.
    CLayoutSheet fresh;
    fresh.SetPrinter(GetPrinterList().FindOrAddPrinter(u"label", 0));
    fresh.UpdateFromPrinter(0);
    EXPECT_EQ(page->m_sheet.m_format, fresh.m_format);
    EXPECT_EQ(page->m_sheet.m_orientation, 0);
    // Bit 0 cleared, tab 0, the other bits as they were (no active document).
    EXPECT_EQ(StoredSettings(), kLaunchUseActiveText);
    // After Finish the sheet must no longer hold a preview document.
    EXPECT_EQ(sheet.m_preview, nullptr);
}

TEST_F(LaunchSheet, AChosenSizeMakesTheBlankLayoutOnThatMedia)
{
    UseLabelPrinter();
    // Taken before the sheet opens, so that the queued steps can tell the default medium from the
    // others.
    CLayoutSheet fresh;
    fresh.SetPrinter(GetPrinterList().FindOrAddPrinter(u"label", 0));
    fresh.UpdateFromPrinter(0);
    CLaunchPropertySheet sheet(FALSE);
    // 0 means no size found yet. It ends the search below as soon as it changes, and is checked
    // again after DoModal.
    DWORD chosen = 0;
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        EXPECT_EQ(first.m_tab, 0);
        // A size other than the printer's default one.
        for (int i = first.m_sizes.GetCount() - 1; i > 0 && !chosen; --i)
            if (first.m_sizes.GetItemData(i) != fresh.m_format) {
                // The search runs from the last row down to row 1. Row 0 is left out because it
                // means all sizes and would give the default medium again.
                first.m_sizes.SetCurSel(i);
                chosen = DWORD(first.m_sizes.GetItemData(i));
            }
        first.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(kIdcSizeList, CBN_SELCHANGE)), 0);
        EXPECT_EQ(first.m_media, chosen);
        vx::PumpMessages();
        sheet.SendMessage(PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    });
    EXPECT_EQ(sheet.DoModal(), kIdWizFinish);
    // If the printer offered nothing but its default medium, the rest of the test would prove
    // nothing, so it stops here.
    ASSERT_NE(chosen, 0u);
    ASSERT_EQ(g_adopted.size(), 1u);
    const CLayoutSheet& made = g_adopted[0]->GetActivePage()->m_sheet;
    EXPECT_EQ(made.m_format, chosen);
    // The paper is the chosen medium's as the printer gives it, not the default's.
    CLayoutSheet expected;
    expected.SetPrinter(fresh.GetPrinter());
    // Applies the medium to a second sheet and passes the result of ApplySetting on to
    // UpdateFromPrinter, which brings in the paper that belongs to it.
    expected.UpdateFromPrinter(expected.ApplySetting(VX_SHEET_TAPE_FORMAT, INT_PTR(chosen), TRUE));
    ASSERT_EQ(expected.m_format, chosen);
    // Guards the two comparisons below: if both media had the same paper, they would also hold for
    // a layout wrongly made on the default.
    EXPECT_TRUE(expected.m_width != fresh.m_width || expected.m_height != fresh.m_height);
    EXPECT_EQ(made.m_width, expected.m_width);
    EXPECT_EQ(made.m_height, expected.m_height);
    EXPECT_EQ(StoredSettings() & kLaunchMediaChosen, kLaunchMediaChosen);
}

TEST_F(LaunchSheet, ALoadedTemplateFillsItsSenderFieldsWithTheCurrentSender)
{
    const std::string path = Path("sender.lbx");
    {
        CVeDoc doc;
        // The document lives on the stack, so it must not delete itself when it closes. The
        // enclosing block ends its life before the sheet loads the saved file.
        doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        struct Made {
            const char16_t* name;
            const char16_t* text;
            bool grouped;
        };
        // A named sender field, a text without a name, and a sender field inside a group. The
        // middle one must stay as it is, and the last shows that the refill goes into groups.
        const Made made[] = {{u"[@INS_1]", u"Stored sender", false},
                             {u"", u"Plain text", false},
                             {u"[@INS_1]", u"Grouped sender", true}};
        auto* group = new CGrpObj;
        for (const Made& m : made) {
            auto* text = new CTextObj(RECT{0, 0, 600, 120});
            text->SetText(m.text);
            if (m.grouped)
                group->AddMember(text);
            else
                doc.AddObject(text, FALSE, 0);
            // Adding names the object; a sender field is known by its name.
            text->m_objectName = m.name;
        }
        // Added last, so the group's text also comes last when the loaded page is walked.
        doc.AddObject(group, FALSE, 0);
        ASSERT_TRUE(doc.OnSaveDocument(W(path)));
    }
    // Written after the file was saved with the old text, so the new sender can get into the
    // preview only while the template is loaded.
    vx::CurrentProfile().WriteProfileStringW(u"Settings\\ReturnAddress", u"TextData", u"Sender of now");
    CLaunchPropertySheet sheet(FALSE);
    // Loading the preview needs no modal loop, so this test calls it directly and finishes
    // nothing.
    ASSERT_EQ(sheet.LoadPreview(W(path)), 1);
    std::vector<std::string> texts;
    // A lambda can't name itself, so it gets itself as the second argument in order to recurse.
    // Groups are replaced by their members at the place where the group stands, which keeps the
    // list order.
    const auto collect = [&texts](CVxObjList& list, auto& self) -> void {
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            CVxObj* obj = list.GetNextObj(pos);
            if (auto* group = DYNAMIC_DOWNCAST(CGrpObj, obj)) {
                self(group->m_objects, self);
                continue;
            }
            CString text;
            obj->GetText(text);
            texts.push_back(N(text));
        }
    };
    collect(sheet.m_preview->GetActivePage()->m_objects, collect);
    EXPECT_EQ(texts, (std::vector<std::string>{"Sender of now", "Plain text", "Sender of now"}));
}

// A sender-field text of a kind that offers no layout-style switches (bit 0x40 of its kind).
class SwitchlessText : public CTextObj {
public:
    using CTextObj::CTextObj;
    // Clears bit 0x40 in the answer to StyleKind and passes other queries through: an answer of
    // 0x41 would become 0x01. The mask is built as INT_PTR so that the upper bits of the answer
    // survive.
    INT_PTR QueryState(VxQuery code, LPARAM arg, void* out) override
    {
        return code == VxQuery::StyleKind ? (CTextObj::QueryState(VxQuery::StyleKind, arg, out) & ~INT_PTR(0x40))
                                          : CTextObj::QueryState(code, arg, out);
    }
};

// Built on WizardTest, since refilling a plain object list needs neither a printer nor an adopted
// document.
class SenderFields : public launchertest::WizardTest {};

TEST_F(SenderFields, OnlyKindsWithTheLayoutStyleSwitchesAreRefilled)
{
    vx::CurrentProfile().WriteProfileStringW(u"Settings\\ReturnAddress", u"TextData", u"Sender of now");
    struct Case {
        const char* what;
        CTextObj* text;
        const char16_t* expected;
    };
    // The texts are created here as raw pointers. Each is taken over by a unique_ptr when its turn
    // comes in the loop.
    const Case cases[] = {
        {"a text", new CTextObj(RECT{0, 0, 600, 120}), u"Sender of now"},
        {"a kind without the switches", new SwitchlessText(RECT{0, 0, 600, 120}), u"Stored sender"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CTextObj> text(c.text);
        text->SetText(u"Stored sender");
        text->m_objectName = u"[@INS_1]";
        // Both kinds count as insertion fields by their name, so a different result can come only
        // from the style switches.
        ASSERT_TRUE(text->IsInsertionField());
        CVxObjList list;
        list.AddTail(text.get());
        RefillInsertionFields(list);
        CString now;
        text->GetText(now);
        EXPECT_EQ(N(now), N(CString(c.expected)));
        // The text belongs to the unique_ptr and the list merely points to it, so the list is
        // emptied before the text is deleted.
        list.RemoveAll();
    }
}

TEST_F(LaunchSheet, CancellingAtStartWithTheBoxOnStillSetsStartActionOne)
{
    // A known value, so that the last check can tell that Cancel left it alone.
    StoreSettings(0x0100);
    CLaunchPropertySheet sheet(TRUE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        CWnd* box = first.GetDlgItem(kIdcDontShow);
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->IsWindowVisible());
        // Setting the check from code sends no click, so BN_CLICKED is sent as well.
        first.CheckDlgButton(kIdcDontShow, BST_CHECKED);
        first.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(kIdcDontShow, BN_CLICKED)), 0);
        // Posted and not sent, so this function returns before the sheet begins to close.
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The choice has to arrive in both places: the profile held in memory and the stored
    // "StartAction" value.
    EXPECT_EQ(vx::AppUserProfile().m_settings[kStartAction], 1u);
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Settings", u"StartAction", 0), 1u);
    EXPECT_TRUE(g_adopted.empty());
    // Cancel writes no settings.
    EXPECT_EQ(StoredSettings(), 0x0100u);
}

TEST_F(LaunchSheet, OpenedByTheMenuTheBoxIsHiddenAndTheStartActionKept)
{
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        // The control exists in both ways of opening; only its visibility differs. SetUp has put
        // the start action to 0, which must still be there after Cancel.
        CWnd* box = sheet.First().GetDlgItem(kIdcDontShow);
        ASSERT_TRUE(box);
        EXPECT_FALSE(box->IsWindowVisible());
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(vx::AppUserProfile().m_settings[kStartAction], 0u);
}

TEST_F(LaunchSheet, ARememberedTabBeyondTheLastOpensTheLast)
{
    // Tabs count from 0, so tab 5 of 3 becomes 2 while tab 1 stays. With no tabs the result is 0
    // and not -1.
    EXPECT_EQ(ClampLaunchTab(5, 3), 2);
    EXPECT_EQ(ClampLaunchTab(1, 3), 1);
    EXPECT_EQ(ClampLaunchTab(0, 0), 0);
    // One category folder makes three tabs.
    const std::string packages = Path("packages");
    std::filesystem::create_directories(packages + "/Seasons/Winter");
    vx::test::WriteAll(packages + "/Seasons/Winter/w.lbx", "x");
    // The folder must be registered before the sheet opens, since its tabs come from it. The
    // stored 0x0500 then asks for tab 5, and the three tabs limit that to tab 2.
    SetMachineValue(u"Software\\Quillon\\Vellix Editor Template\\Path\\Template", u"0000", W(packages).View().data());
    StoreSettings(0x0500);
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        EXPECT_EQ(first.GetTabCount(), 3);
        EXPECT_EQ(first.m_tab, 2);
        EXPECT_EQ(first.m_tabs.GetCurSel(), 2);
        EXPECT_EQ(first.m_tabs.GetItemText(2), CString(u"Seasons"));
        // The category's subfolder with a template is its one cell.
        EXPECT_EQ(first.m_cells.GetCellCount(), 1);
        EXPECT_EQ(first.m_selectedFolder, W(packages + "/Seasons/Winter"));
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(LaunchSheet, FinishingFromACategoryTemplateRemembersTheTab)
{
    const std::string packages = Path("packages");
    std::filesystem::create_directories(packages + "/Seasons/Winter");
    // A real template is copied here, because finishing opens it; the placeholder content of the
    // previous test would do for listing alone.
    std::filesystem::copy_file(std::string(VxTestPath("VX_SOURCE_DIR")) + "/data/templates/Q-L62/Address/address.lbx",
                               packages + "/Seasons/Winter/address.lbx");
    SetMachineValue(u"Software\\Quillon\\Vellix Editor Template\\Path\\Template", u"0000", W(packages).View().data());
    // Next needs a printer in the list; its templates are found under its printer id.
    UseLabelPrinter();
    // The same folder is registered a second time under another value name, this one for the label
    // printer.
    SetMachineValue(u"Software\\Quillon\\Vellix Editor Template\\Path\\Template", u"4C34", W(packages).View().data());
    StoreSettings(0x0200);
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        EXPECT_EQ(sheet.First().m_tab, 2);
        vx::PumpMessages();
        sheet.SendMessage(PSM_PRESSBUTTON, PSBTN_NEXT, 0);
        vx::PumpMessages();
        // Remembers whether Next really led to the template page. If it didn't, the steps below
        // cancel the sheet, so that DoModal returns and the test fails instead of waiting for
        // ever.
        const bool onTemplates = sheet.GetActivePage() == static_cast<CPropertyPage*>(&sheet.Sample());
        EXPECT_TRUE(onTemplates);
        EXPECT_EQ(sheet.Sample().m_list.GetCellCount(), 1);
        vx::PumpMessages();
        if (onTemplates)
            sheet.SendMessage(PSM_PRESSBUTTON, PSBTN_FINISH, 0);
        else
            sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), kIdWizFinish);
    ASSERT_EQ(g_adopted.size(), 1u);
    // The layout is a modified document titled after the template's file name without its
    // extension, and not simply the opened file.
    EXPECT_TRUE(g_adopted[0]->IsModified());
    EXPECT_EQ(g_adopted[0]->GetTitle(), CString(u"address"));
    // Masked to the tab bits, so flags stored beside the tab don't matter here.
    EXPECT_EQ(StoredSettings() & kLaunchTabMask, 0x0200u);
}

// The shown launcher sheet, or null.
CLaunchPropertySheet* ShownLauncher()
{
    // The start and menu commands build their sheet themselves, so a test can reach it only
    // through the open windows. The cast gives null for windows of another kind, and a hidden
    // sheet is passed over.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* sheet = dynamic_cast<CLaunchPropertySheet*>(CWnd::FromWidget(w)); sheet && sheet->IsWindowVisible())
            return sheet;
    return nullptr;
}

TEST_F(LaunchSheet, OnlyStartActionZeroRunsTheLauncherAndItIsOpenedAtStart)
{
    // No closing step is queued for these two calls, because they must return without opening a
    // sheet.
    EXPECT_FALSE(OnStartActionLauncher(1));
    EXPECT_FALSE(OnStartActionLauncher(5));
    bool shown = false, boxVisible = false;
    // Notes the launcher that comes up and whether it offers its box, then closes it.
    const auto noteAndCancel = [&] {
        CLaunchPropertySheet* sheet = ShownLauncher();
        ASSERT_TRUE(sheet);
        shown = true;
        boxVisible = sheet->First().GetDlgItem(kIdcDontShow)->IsWindowVisible() != FALSE;
        sheet->PostMessage(WM_COMMAND, IDCANCEL, 0);
    };
    launchertest::WhenModal(noteAndCancel);
    EXPECT_TRUE(OnStartActionLauncher(0));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxVisible);
    // Cleared so that the second check can't pass on the first launcher. The step is queued again
    // as well, since WhenModal runs it once.
    shown = false;
    launchertest::WhenModal(noteAndCancel);
    OnNewCommand();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(boxVisible);
}

TEST_F(LaunchSheet, DroppingThePrinterListDownFillsItOnceAndKeepsTheChoice)
{
    UseLabelPrinter();
    // Added after "label" became the current printer, so the launcher learns of it only when it
    // fills the list.
    ASSERT_TRUE(cups_->AddQueue("second", "q-l62.ppd"));
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        // Until it drops down the list holds the current printer only.
        EXPECT_EQ(first.m_printers.GetCount(), 1);
        first.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(kIdcPrinterList, CBN_DROPDOWN)), 0);
        EXPECT_EQ(first.m_printers.GetCount(), 2);
        ASSERT_GE(first.m_printers.GetCurSel(), 0);
        CString chosen;
        first.m_printers.GetLBText(first.m_printers.GetCurSel(), chosen);
        EXPECT_EQ(chosen, CString(u"label"));
        EXPECT_TRUE(first.m_printers.IsWindowEnabled());
        // A second drop-down keeps the list as it is.
        first.m_printers.DeleteString(first.m_printers.FindStringExact(-1, u"second"));
        // "second" was just deleted from the control while its queue still exists. A new fill
        // would bring the count back to 2, so 1 proves that none took place.
        first.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(kIdcPrinterList, CBN_DROPDOWN)), 0);
        EXPECT_EQ(first.m_printers.GetCount(), 1);
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(LaunchSheet, AnArrowKeyInThePrinterListFillsItFirst)
{
    UseLabelPrinter();
    ASSERT_TRUE(cups_->AddQueue("second", "q-l62.ppd"));
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        struct Case {
            HWND window;
            UINT key;
            int count;
        };
        // Other keys and other controls leave the list alone; the first arrow fills it.
        const Case cases[] = {{first.m_printers.GetSafeHwnd(), 'A', 1},
                              {first.m_sizes.GetSafeHwnd(), VK_DOWN, 1},
                              {first.m_printers.GetSafeHwnd(), VK_UP, 2}};
        // The order of the cases matters, because a filled list stays filled: the two that must do
        // nothing come first, and the arrow in the printer list comes last.
        for (const Case& c : cases) {
            // The message goes straight to PreTranslateMessage and is never dispatched, so the
            // count shows the effect of that method alone.
            MSG msg{c.window, WM_KEYDOWN, c.key, 1, 0, {0, 0}};
            first.PreTranslateMessage(&msg);
            EXPECT_EQ(first.m_printers.GetCount(), c.count) << c.key;
        }
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(LaunchSheet, TextEditStartsOnTheFirstTextWithoutAField)
{
    std::vector<CTextObj*> edited;
    // The hooks are shared by the whole program, so the previous ones are kept and put back at the
    // end.
    const vx::TextEditViewHooks kept = vx::GetTextEditViewHooks();
    vx::TextEditViewHooks hooks;
    // Records the text instead of editing it, which also shows how often editing was started.
    hooks.beginEdit = [&](CVxView*, CTextObj* text) { edited.push_back(text); };
    vx::SetTextEditViewHooks(hooks);
    CVeDoc doc;
    // The view goes before the document does.
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    CDBMergeField field(u"Name", 202);
    // In list order: a bound text, then two free ones.
    auto* bound = new CTextObj(RECT{0, 0, 300, 60});
    auto* free1 = new CTextObj(RECT{0, 100, 300, 160});
    auto* free2 = new CTextObj(RECT{0, 200, 300, 260});
    doc.AddObject(bound, FALSE, 0);
    doc.AddObject(free1, FALSE, 0);
    doc.AddObject(free2, FALSE, 0);
    bound->m_mergeField = &field;
    // Without a label view nothing starts.
    EXPECT_FALSE(CLaunchPropertySheet::StartTextEdit(&doc));
    CVxView view;
    view.m_bActive = TRUE;
    doc.AddView(&view);
    // A label whose texts are all bound has nothing to type into.
    free1->m_mergeField = &field;
    free2->m_mergeField = &field;
    EXPECT_FALSE(CLaunchPropertySheet::StartTextEdit(&doc));
    free1->m_mergeField = nullptr;
    free2->m_mergeField = nullptr;
    EXPECT_TRUE(CLaunchPropertySheet::StartTextEdit(&doc));
    // A single entry proves two things: the refused calls before started nothing, and the first
    // free text was taken rather than the bound one ahead of it or the free one after it.
    EXPECT_EQ(edited, std::vector<CTextObj*>{free1});
    doc.RemoveView(&view);
    // The field is declared after the document and so is destroyed before it. The text has to let
    // go of it first, or the document would end with a text pointing to a dead field.
    bound->m_mergeField = nullptr;
    vx::SetTextEditViewHooks(kept);
}

} // namespace

TEST_F(LaunchSheet, TheSizeHeadingNamesThePrintersMediaWord)
{
    // The heading's "%s" is the printer's media word, for the printer at start and for the
    // one chosen later; the template's accelerator stays.
    UseLabelPrinter();
    // A printer with another description file, whose media word differs from that of the label
    // printer.
    ASSERT_TRUE(cups_->AddQueue("tape", "vx-t12.ppd"));
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        CString heading;
        first.GetDlgItemText(kIdcSizeLabel, heading);
        EXPECT_EQ(heading, CString(u"Média &mérete"));
        // The list holds just the current printer until it drops down, so "tape" can't be found
        // before this message.
        first.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(kIdcPrinterList, CBN_DROPDOWN)), 0);
        const int tape = first.m_printers.FindStringExact(-1, u"tape");
        ASSERT_GE(tape, 0);
        first.m_printers.SetCurSel(tape);
        // Choosing the row from code changes no heading by itself; the page reacts to this
        // notification.
        first.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(kIdcPrinterList, CBN_SELCHANGE)), 0);
        first.GetDlgItemText(kIdcSizeLabel, heading);
        EXPECT_EQ(heading, CString(u"Szalag &mérete"));
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}
