// The setup dialog offscreen: buttons by messages, message boxes scripted, the mail client's
// add-in installed into the test's profile.
#include "linkertest.h"

#include "vx/officelinker/resource.h"
#include "vx/officelinker/settings.h"
#include "vx/officelinker/setupdlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/menu.h"
#include "vx/ui/msg.h"
#include "vx/ui/msgbox.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace vx::officelinker::test {
namespace {

// Drives the setup dialog through window messages and checks what it leaves in the registry, the
// message record and the mail profile. Open builds the hosts from a chosen setup and then a dialog
// that works on them; the helpers click, select and read controls by id, while Store and Stored
// reach the registry behind the dialog's back. Values must be stored before Open, because the
// dialog takes its first state from them. Tests that loop over cases reset the state they share,
// as one fixture serves the whole loop.
class SetupDlgTest : public LinkerTest {
public:
    void Open(bool office, bool mail, bool noAdd = false)
    {
        // The old dialog was built on the old hosts, so it has to go before the next line replaces
        // them.
        dlg_.reset();
        hosts_ = std::make_unique<OfficeAddinHosts>(MakeSetup(office, mail));
        dlg_ = std::make_unique<CSetupDlg>(noAdd, *hosts_);
        ASSERT_TRUE(dlg_->Create(IDD_SETUP));
    }
    // A click flips the box and notifies the dialog as a user's click would, whereas
    // CheckDlgButton only sets the state.
    void Click(int id) { dlg_->GetDlgItem(id)->SendMessage(BM_CLICK); }
    // Sent, not posted: OK has been handled in full when this returns, so a test can read the
    // results at once.
    void PressOk() { dlg_->SendMessage(WM_COMMAND, IDOK); }
    int Selected(int list) { return int(dlg_->GetDlgItem(list)->SendMessage(CB_GETCURSEL)); }
    // In Windows, setting the selection by message sends no change notification, so OK has to find
    // the new index in the list itself.
    void Select(int list, int index) { dlg_->GetDlgItem(list)->SendMessage(CB_SETCURSEL, WPARAM(index)); }
    bool Checked(int id) { return dlg_->IsDlgButtonChecked(id) == BST_CHECKED; }
    bool Enabled(int id) { return dlg_->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    static void Store(LPCWSTR key, LPCWSTR value, DWORD number) { WriteRegistryDword(HKEY_CURRENT_USER, key, value, number); }
    static std::optional<DWORD> Stored(LPCWSTR key, LPCWSTR value) { return ReadRegistryDword(HKEY_CURRENT_USER, key, value); }
    // True only with both files there. False may still mean that one is left, which is why the
    // removal tests check each file separately.
    bool MailAddinInPlace() const { return fs::exists(ProfileExtension()) && fs::exists(MailManifest()); }

protected:
    // Declared before the dialog so that it is destroyed after it; the dialog is constructed from
    // a reference to these hosts.
    std::unique_ptr<OfficeAddinHosts> hosts_;
    std::unique_ptr<CSetupDlg> dlg_;
};

// Ties a host's registry key and action value to the list that shows it, so one loop can check all
// three hosts alike.
struct HostIds {
    LPCWSTR key;
    LPCWSTR action;
    int list;
};
const HostIds kAll[3] = {{kWordKey, kWordAction, IDC_WORD_ACTION},
                         {kExcelKey, kExcelAction, IDC_EXCEL_ACTION},
                         {kOutlookKey, kOutlookAction, IDC_MAIL_ACTION}};

// The list order is not the order of the stored numbers: a stored 2 selects item 1 and is written
// back as 2, a stored 1 selects item 2. Numbers without an item, such as 7, select item 0, and OK
// then replaces them with 0.
TEST_F(SetupDlgTest, AStoredActionSelectsItsItemAndOkWritesTheItemsValue)
{
    struct Case {
        const char* name;
        // Takes the key and value name as arguments, so that the same case can be stored for each
        // host in turn.
        std::function<void(LPCWSTR key, LPCWSTR value)> store;
        int item;
        DWORD written;
    } cases[] = {
        {"missing", [](LPCWSTR, LPCWSTR) {}, 0, kActionExpress},
        {"express", [](LPCWSTR k, LPCWSTR v) { Store(k, v, 0); }, 0, kActionExpress},
        {"print is the third item", [](LPCWSTR k, LPCWSTR v) { Store(k, v, 1); }, 2, kActionPrint},
        {"professional is the second", [](LPCWSTR k, LPCWSTR v) { Store(k, v, 2); }, 1, kActionProfessional},
        {"unknown 7", [](LPCWSTR k, LPCWSTR v) { Store(k, v, 7); }, 0, kActionExpress},
        // Read whole, not by the first byte: 257 is no print order.
        {"257", [](LPCWSTR k, LPCWSTR v) { Store(k, v, 257); }, 0, kActionExpress},
        {"a text", [](LPCWSTR k, LPCWSTR v) { WriteRegistryText(HKEY_CURRENT_USER, k, v, CString(u"1")); }, 0,
         kActionExpress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what OK wrote in the case before; a value left over would otherwise decide the
        // selection of the next one.
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Quillon Industries, Ltd.");
        for (const HostIds& h : kAll)
            c.store(h.key, h.action);
        // No host is present here, yet the lists must still show the stored actions and OK must
        // still write them.
        Open(false, false);
        for (const HostIds& h : kAll)
            EXPECT_EQ(Selected(h.list), c.item);
        PressOk();
        for (const HostIds& h : kAll)
            EXPECT_EQ(Stored(h.key, h.action), c.written);
    }
}

TEST_F(SetupDlgTest, OkWritesExactlyTheFiveValuesFromTheListsAndBoxes)
{
    Open(false, false);
    // Nothing stored: the show-dialog boxes are checked.
    EXPECT_TRUE(Checked(IDC_EXCEL_SHOWDLG));
    EXPECT_TRUE(Checked(IDC_MAIL_SHOWDLG));
    Select(IDC_WORD_ACTION, 1);
    Select(IDC_EXCEL_ACTION, 2);
    dlg_->CheckDlgButton(IDC_MAIL_SHOWDLG, BST_UNCHECKED);
    PressOk();
    // The text reads name=type/size:value, so 4/4:2 is a REG_DWORD of four bytes holding 2. Word's
    // item 1 gives 2, Excel's item 2 gives 1, and the untouched mail list gives 0.
    EXPECT_EQ(ValuesOf(kWordKey), (std::vector<std::string>{"AddinActionWord=4/4:2"}));
    EXPECT_EQ(ValuesOf(kExcelKey), (std::vector<std::string>{"AddinActionExcel=4/4:1", "AddinDispExcelDlg=4/4:1"}));
    EXPECT_EQ(ValuesOf(kOutlookKey),
              (std::vector<std::string>{"AddinActionOutlook=4/4:0", "AddinDispOutlookDlg=4/4:0"}));
    // Several settings were changed, but OK reports them with a single message.
    EXPECT_EQ(ShownMessageIds(), (std::vector<std::string>{"202/200"}));
    // No host was there: nothing else was written.
    EXPECT_EQ(ValuesOf(kEditorSettingsKey), std::vector<std::string>{});
}

TEST_F(SetupDlgTest, AStoredShowDialogValueSetsItsBox)
{
    struct Case {
        const char* name;
        // Without a number nothing is stored, which is a different case from a stored 0: the box
        // is then checked.
        std::optional<DWORD> stored;
        bool checked;
    } cases[] = {
        {"missing", std::nullopt, true},
        {"0", 0u, false},
        {"1", 1u, true},
        // Another value leaves the box as the template has it.
        {"5", 5u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Quillon Industries, Ltd.");
        if (c.stored) {
            Store(kExcelKey, kExcelShowDialog, *c.stored);
            Store(kOutlookKey, kOutlookShowDialog, *c.stored);
        }
        Open(false, false);
        EXPECT_EQ(Checked(IDC_EXCEL_SHOWDLG), c.checked);
        EXPECT_EQ(Checked(IDC_MAIL_SHOWDLG), c.checked);
        PressOk();
        // OK writes the state of the box, not the number it was loaded from, so a stored 5 shows
        // as unchecked and comes back as 0.
        EXPECT_EQ(Stored(kExcelKey, kExcelShowDialog), DWORD(c.checked ? 1 : 0));
        EXPECT_EQ(Stored(kOutlookKey, kOutlookShowDialog), DWORD(c.checked ? 1 : 0));
    }
}

TEST_F(SetupDlgTest, OkTellsOfAChangeOnceAndOnlyWhenSomethingChanged)
{
    struct Case {
        const char* name;
        // Gets the fixture as an argument because the table's functions capture nothing; it runs
        // between Open and OK, like a user's edits.
        std::function<void(SetupDlgTest&)> change;
        std::vector<std::string> messages;
        bool mailInstalled;
    } cases[] = {
        {"nothing", [](SetupDlgTest&) {}, {}, false},
        {"an action", [](SetupDlgTest& t) { t.Select(IDC_MAIL_ACTION, 2); }, {"202/200"}, false},
        {"a show-dialog box", [](SetupDlgTest& t) { t.Click(IDC_MAIL_SHOWDLG); }, {"202/200"}, false},
        // Registering on OK shows no success message.
        {"only the install box", [](SetupDlgTest& t) { t.Click(IDC_MAIL_INSTALLED); }, {"202/200"}, true},
        {"an action and the install box",
         [](SetupDlgTest& t) {
             t.Select(IDC_WORD_ACTION, 1);
             t.Click(IDC_MAIL_INSTALLED);
         },
         {"202/200"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Quillon Industries, Ltd.");
        // Clearing the registry does not take the add-in's files out of the profile, so they are
        // removed here. The result must be 0 for the first case too, where nothing has been
        // registered yet.
        ASSERT_EQ(OfficeAddinHosts(MakeSetup(false, true)).Unregister(AddinHost::Outlook), 0);
        Open(false, true);
        // Restarted after Open, so that the record holds only what the change and OK show.
        RestartMessageRecord();
        c.change(*this);
        PressOk();
        // With nothing changed the list is empty even though OK writes the default values for the
        // first time: the message follows the user's edits, not the writing.
        EXPECT_EQ(ShownMessageIds(), c.messages);
        EXPECT_EQ(MailAddinInPlace(), c.mailInstalled);
    }
}

TEST_F(SetupDlgTest, TheApplyButtonRegistersAndRemovesTheMailAddin)
{
    Open(false, true);
    EXPECT_FALSE(Checked(IDC_MAIL_INSTALLED));
    // The click only marks the wish; the add-in is registered by the Apply button that follows.
    Click(IDC_MAIL_INSTALLED);
    Click(IDC_MAIL_APPLY);
    EXPECT_EQ(ShownMessageIds(), (std::vector<std::string>{"503/200"}));
    EXPECT_TRUE(MailAddinInPlace());
    EXPECT_TRUE(Checked(IDC_MAIL_INSTALLED));
    // The add-ins find the editor through it.
    CString path;
    ASSERT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kEditorSettingsKey, kApplicationPath, path), 1);
    EXPECT_EQ(path, CString(vx::WidePath(dir_.path()).c_str()));

    // The same two clicks now uncheck the box and remove the add-in. The record was not restarted,
    // so it holds the first message as well.
    Click(IDC_MAIL_INSTALLED);
    Click(IDC_MAIL_APPLY);
    EXPECT_EQ(ShownMessageIds(), (std::vector<std::string>{"503/200", "506/200"}));
    EXPECT_FALSE(fs::exists(ProfileExtension()));
    EXPECT_FALSE(fs::exists(MailManifest()));
    EXPECT_FALSE(Checked(IDC_MAIL_INSTALLED));
}

TEST_F(SetupDlgTest, MissingMailFilesShowTheLibraryMessagesBeforeTheFailure)
{
    // Takes away one of the files that registering needs, before the dialog is opened.
    fs::remove(addins_ + "/" + kMailExtensionId + ".xpi");
    Open(false, true);
    Click(IDC_MAIL_INSTALLED);
    Click(IDC_MAIL_APPLY);
    // The order matters: the two messages that tell the cause come first, then the dialog's own
    // one about the failure.
    EXPECT_EQ(ShownMessageIds(), (std::vector<std::string>{"501/500", "502/500", "504/200"}));
    EXPECT_FALSE(fs::exists(ProfileExtension()));
    EXPECT_FALSE(fs::exists(MailManifest()));
    // The box was checked by the click and must fall back, since it shows what is really
    // installed.
    EXPECT_FALSE(Checked(IDC_MAIL_INSTALLED));
}

TEST_F(SetupDlgTest, NoAddModeChangesOnlyTheStoredValues)
{
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "mail add-in installed" : "mail add-in not installed");
        // A separate hosts object prepares the profile, because Open builds its own and the dialog
        // must find the state already in place.
        OfficeAddinHosts setupHosts(MakeSetup(false, true));
        ASSERT_EQ(installed ? setupHosts.Register(AddinHost::Outlook) : setupHosts.Unregister(AddinHost::Outlook), 0);
        Open(false, true, true);
        RestartMessageRecord();
        for (int box : {IDC_WORD_INSTALLED, IDC_EXCEL_INSTALLED, IDC_MAIL_INSTALLED})
            EXPECT_FALSE(Enabled(box));
        // In this mode the install boxes are disabled throughout, but the mail settings stay
        // usable if the add-in is already there.
        EXPECT_EQ(Enabled(IDC_MAIL_ACTION), installed);
        EXPECT_EQ(Enabled(IDC_MAIL_SHOWDLG), installed);
        EXPECT_EQ(Enabled(IDC_MAIL_GROUP), installed);
        EXPECT_TRUE(Enabled(IDC_MAIL_APPLY));
        // Flipping the box by program does not reach the host: OK only stores.
        dlg_->CheckDlgButton(IDC_MAIL_INSTALLED, installed ? BST_UNCHECKED : BST_CHECKED);
        PressOk();
        EXPECT_EQ(MailAddinInPlace(), installed);
        EXPECT_EQ(ShownMessageIds(), std::vector<std::string>{});
        EXPECT_EQ(ValuesOf(kOutlookKey).size(), 2u);
        // Word has an action but no show-dialog value, hence one value here and two for each of
        // the other hosts.
        EXPECT_EQ(ValuesOf(kWordKey).size(), 1u);
        EXPECT_EQ(ValuesOf(kExcelKey).size(), 2u);
    }
}

TEST_F(SetupDlgTest, AHostThatIsNotThereHasItsControlsDisabledAndOkLeavesItAlone)
{
    Open(false, false);
    for (int id : {IDC_WORD_GROUP, IDC_WORD_ACTION, IDC_WORD_INSTALLED, IDC_WORD_APPLY, IDC_EXCEL_GROUP,
                   IDC_EXCEL_ACTION, IDC_EXCEL_SHOWDLG, IDC_EXCEL_INSTALLED, IDC_EXCEL_APPLY, IDC_MAIL_GROUP,
                   IDC_MAIL_ACTION, IDC_MAIL_SHOWDLG, IDC_MAIL_INSTALLED, IDC_MAIL_APPLY}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Enabled(id));
    }
    EXPECT_TRUE(Enabled(IDOK));
    // Even a checked box does not reach a host that is not there.
    dlg_->CheckDlgButton(IDC_MAIL_INSTALLED, BST_CHECKED);
    PressOk();
    EXPECT_FALSE(fs::exists(ProfileExtension()));
    EXPECT_FALSE(fs::exists(MailManifest()));
    // Leaving the host alone concerns its add-in only; its two settings are stored all the same.
    EXPECT_EQ(ValuesOf(kOutlookKey).size(), 2u);
}

TEST_F(SetupDlgTest, MessagesReadRightToLeftInAMirroredDialog)
{
    Open(false, false);
    dlg_->ShowMessage(CString(u"x"), CString(u"y"), MB_OK | MB_ICONEXCLAMATION);
    // The style changes between two calls on the same dialog, so the reading flag has to follow
    // the window's style at the time of each message. The first call is the comparison without it.
    dlg_->ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    dlg_->ShowMessage(CString(u"x"), CString(u"y"), MB_OK | MB_ICONEXCLAMATION);
    const auto record = vx::MessageBoxRecord();
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(record[1].type, MB_OK | MB_ICONEXCLAMATION | MB_RTLREADING);
}

TEST_F(SetupDlgTest, TheContextMenuAndTheSystemCommandOpenTheAboutBox)
{
    Open(false, false);
    bool offered = false;
    // Stands in for the user: it notes whether the menu offers the about command and answers as if
    // that command had been picked.
    vx::SetPopupMenuHandler([&](HMENU menu, UINT, POINT, HWND) {
        HMENU owner = nullptr;
        UINT position = 0;
        offered = vx::FindMenuCommand(menu, IDM_ABOUTBOX, &owner, &position);
        return UINT(IDM_ABOUTBOX);
    });
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
    } cases[] = {
        {"context menu", WM_CONTEXTMENU, WPARAM(0)},
        {"system command", WM_SYSCOMMAND, WPARAM(IDM_ABOUTBOX)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString version;
        // The about box is modal: it is read and closed from the event loop it runs.
        QTimer poll;
        // Looks for the box by its title every 20 ms, since it opens only after the message below
        // has been sent. The text is read before IDOK is posted, while the control still exists.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* about = dynamic_cast<CDialog*>(CWnd::FromHandle(FindWindowW(nullptr, u"Névjegy")))) {
                about->GetDlgItemText(IDC_ABOUT_VERSION, version);
                about->PostMessage(WM_COMMAND, IDOK);
                poll.stop();
            }
        });
        poll.start(20);
        dlg_->SendMessage(c.message, c.wParam, 0);
        // Serves a box that is still to open when SendMessage returns. The limit of 200 rounds
        // ends the wait if none appears; the version then stays empty and the check fails.
        for (int i = 0; i < 200 && poll.isActive(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(version, CString(u"Quillon Vellix Add-In Setup Version 5.0.0.0"));
    }
    EXPECT_TRUE(offered);
    // The handler refers to local variables of this test, so it must not stay set after they are
    // gone.
    vx::SetPopupMenuHandler({});
}

TEST_F(SetupDlgTest, TheAboutBoxShowsTheProgramsVersion)
{
    CAboutDlg about;
    // Created directly and not run modally, so the text can be read at once without a timer.
    ASSERT_TRUE(about.Create(IDD_ABOUTBOX));
    CString text;
    about.GetDlgItemText(IDC_ABOUT_VERSION, text);
    EXPECT_EQ(text, CString(u"Quillon Vellix Add-In Setup Version 5.0.0.0"));
}

} // namespace
} // namespace vx::officelinker::test
