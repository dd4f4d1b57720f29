// The dialogs of the option pages run offscreen: the registration choice and the priority of
// the import formats, alone and from their page's button, with checks changed as a click does.
#include "fixture.h"
#include "optionsheet.h"

#include "vx/launcher/optiondialogs.h"
#include "vx/launcher/optionpages.h"
#include "vx/document/userprofile.h"
#include "vx/testing/testapp.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/propsheet.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace vx::launcher;
using namespace vx::profile;
using launchertest::LauncherTest;
using launchertest::N;
using launchertest::ShowPageAndOk;
using launchertest::W;

namespace {

// Runs the option dialogs without a user and checks what they give back. Steps are queued with a
// zero timer before DoModal blocks, then run inside the dialog's own loop and end it with a
// button. Run does this for a dialog on its own. Tests that start from a page queue a further step
// for the inner dialog before they press the button that opens it. Click and Press imitate the
// user, and results are read from the dialog's value, the order passed in or the profile.
class OptionDialogsTest : public LauncherTest {
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        vx::EnsureTestApplication();
        // Built once for the process and shared by the tests, but set as the current library each
        // time, since another fixture may have put its own in place.
        static std::shared_ptr<vx::ResourceLibrary> lib = launchertest::ShippedScripts(
            {"launcher.vxrc", "userinfo.vxrc"}, "STRINGTABLE\nBEGIN\n    11716 \"Igen/Nem\\nBe/Ki\"\nEND\n");
        ASSERT_TRUE(lib);
        vx::SetResourceLibrary(lib);
    }

    // Runs the dialog, does what the user does and ends it with the button.
    static INT_PTR Run(CDialog& dialog, const std::function<void()>& user, int button)
    {
        // The references stay valid because the timer fires inside DoModal, before this function
        // returns. The button is sent after the user's steps, so it ends the dialog in the state
        // they left.
        QTimer::singleShot(0, [&] {
            user();
            dialog.SendMessage(WM_COMMAND, WPARAM(button));
        });
        return dialog.DoModal();
    }
    // A click on the row's check box.
    static void Click(COptionCheckList& list, int row)
    {
        auto* widget = qobject_cast<QListWidget*>(list.GetWidget());
        QListWidgetItem* item = widget->item(row);
        // Changing the item's state makes the Qt list report the change, so the dialog's own
        // handling of a check runs as it would for a mouse click.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    static void Press(CWnd& dialog, int id)
    {
        // The low word carries the control's id, the high word the notification, and LPARAM the
        // control's window, as a real button click would send them.
        dialog.SendMessage(WM_COMMAND, WPARAM(id | (BN_CLICKED << 16)), LPARAM(dialog.GetDlgItem(id)));
    }
    // The rows as "text:data:check".
    static std::vector<std::string> Rows(COptionCheckList& list)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < list.GetCount(); ++row) {
            CString text;
            list.GetText(row, text);
            // A checked row for format 2 named HTML gives "HTML:2:1".
            rows.push_back(N(text) + ":" + std::to_string(list.GetItemData(row)) + ":" +
                           std::to_string(list.GetCheck(row)));
        }
        return rows;
    }
};

} // namespace

TEST_F(OptionDialogsTest, RegistrationRowsGiveTheirBits)
{
    // Row n stands for bit n of the value. Starting from 7, clicks on rows 0 and 1 take away 1 and
    // 2 and leave 4.
    struct Case {
        DWORD start;
        std::vector<int> clicks;
        bool reset;
        int button;
        DWORD value;
    } cases[] = {
        {0, {2}, false, IDOK, 4},       // only the third row: when closing
        {7, {0, 1}, false, IDOK, 4},
        {4, {}, true, IDOK, 3},         // the reset gives printing and saving
        {4, {0, 1}, true, IDOK, 0},     // rows cleared after the reset
        {5, {1}, false, IDCANCEL, 5},   // Cancel keeps the value given
    };
    for (const Case& c : cases) {
        COptionStacker dialog(c.start);
        Run(
            dialog,
            [&] {
                ASSERT_EQ(dialog.m_list.GetCount(), 3);
                EXPECT_EQ(dialog.m_list.GetItemData(2), 29504u);
                for (int n = 0; n < 3; ++n)
                    EXPECT_EQ(dialog.m_list.GetCheck(n), int((c.start >> n) & 1)) << c.start;
                // The reset comes before the clicks. In the fourth case it turns 4 into 3, and the
                // clicks on rows 0 and 1 then clear both bits, which gives 0.
                if (c.reset)
                    Press(dialog, 1181);
                for (int row : c.clicks)
                    Click(dialog.m_list, row);
            },
            c.button);
        // With Cancel the rows had come to 7, but the value must still be the 5 it started with.
        EXPECT_EQ(dialog.m_value, c.value) << c.start;
    }
}

TEST_F(OptionDialogsTest, GeneralPageButtonStoresTheChoiceAndSilencesTheQuestion)
{
    for (int button : {IDCANCEL, IDOK}) {
        // The suppressed question is remembered outside the dialog, so it is switched on again for
        // each round.
        vx::SuppressMessage(29500, FALSE);
        CUserProfile copy;
        copy.m_settings[kRegStacker] = 3;
        COptionGeneral page;
        page.SetProfile(&copy);
        CPropertySheet sheet(u"Beállítások");
        sheet.AddPage(&page);
        QTimer::singleShot(0, [&] {
            // Queued before the button is pressed, because Press opens the inner dialog and
            // doesn't return until that has closed. This step then runs in the inner dialog's loop
            // and finds it as the active modal window.
            QTimer::singleShot(0, [&] {
                auto* dialog = dynamic_cast<COptionStacker*>(CWnd::FromWidget(QApplication::activeModalWidget()));
                ASSERT_NE(dialog, nullptr);
                // From 3, clearing row 0 leaves 2 and checking row 2 adds 4, so OK stores 6.
                Click(dialog->m_list, 0);
                Click(dialog->m_list, 2);
                dialog->SendMessage(WM_COMMAND, WPARAM(button));
            });
            Press(*sheet.GetActivePage(), 1029);
            // The sheet itself is cancelled in both rounds. The choice confirmed in the inner
            // dialog must have reached the profile copy before that.
            sheet.SendMessage(WM_COMMAND, IDCANCEL);
        });
        sheet.DoModal();
        EXPECT_EQ(copy.m_settings[kRegStacker], button == IDOK ? 6u : 3u);
        EXPECT_EQ(vx::IsMessageSuppressed(29500) != FALSE, button == IDOK);
    }
}

TEST_F(OptionDialogsTest, FormatRowsMoveRoundAndKeepTheirChecks)
{
    // An order holds the seven format numbers from first to last and a closing 0. A negative
    // number is a format that is present but unchecked, so -2 is format 2 switched off. Moving a
    // row takes its sign along, and moving past either end wraps round.
    struct Case {
        const char* name;
        FormatOrder start;
        std::function<void(COptionImport2&)> user;
        FormatOrder stored;
    } cases[] = {
        {"up from the top goes last", {1, -2, 3, 4, 5, 6, 7, 0},
         [](COptionImport2& d) { d.m_list.SetCurSel(0); Press(d, 1161); },
         {-2, 3, 4, 5, 6, 7, 1, 0}},
        {"down from the bottom goes first", {1, 2, 3, 4, 5, 6, -7, 0},
         [](COptionImport2& d) { d.m_list.SetCurSel(6); Press(d, 1162); },
         {-7, 1, 2, 3, 4, 5, 6, 0}},
        {"down keeps the check", {-3, 1, 2, 4, 5, 6, 7, 0},
         [](COptionImport2& d) { d.m_list.SetCurSel(0); Press(d, 1162); EXPECT_EQ(d.m_list.GetCurSel(), 1); },
         {1, -3, 2, 4, 5, 6, 7, 0}},
        {"a click unchecks", {1, 2, 3, 4, 5, 6, 7, 0},
         [](COptionImport2& d) { Click(d.m_list, 3); },
         {1, 2, 3, -4, 5, 6, 7, 0}},
        {"the last checked format stays checked", {-1, -2, 3, -4, -5, -6, -7, 0},
         [](COptionImport2& d) {
             // Row 2 holds the only checked format. The click would leave none, so the dialog
             // checks it again and the stored order stays as it was.
             d.m_list.SetCurSel(2);
             Click(d.m_list, 2);
             EXPECT_EQ(d.m_list.GetCheck(2), BST_CHECKED);
         },
         {-1, -2, 3, -4, -5, -6, -7, 0}},
        {"default order, all used", {-7, 6, -5, 4, -3, 2, -1, 0},
         [](COptionImport2& d) { Press(d, 1163); },
         {1, 2, 3, 4, 5, 6, 7, 0}},
    };
    for (const Case& c : cases) {
        // The dialog writes its result into the order it was given, so each case works on a copy
        // that is compared after OK.
        FormatOrder order = c.start;
        COptionImport2 dialog(order);
        Run(dialog, [&] { c.user(dialog); }, IDOK);
        EXPECT_EQ(order, c.stored) << c.name;
    }
}

TEST_F(OptionDialogsTest, FormatRowsAreNamedByTheFirstLineAndCancelKeepsTheOrder)
{
    FormatOrder order{2, -1, 3, 4, 5, 6, 7, 0};
    COptionImport2 dialog(order);
    Run(
        dialog,
        [&] {
            const auto rows = Rows(dialog.m_list);
            ASSERT_EQ(rows.size(), 7u);
            // The number in the row is the format without its sign, and the sign shows up as the
            // check: 2 gives "2:1", while -1 gives "1:0".
            EXPECT_EQ(rows[0], "HTML:2:1");
            EXPECT_EQ(rows[1], "CSV-táblázat:1:0");
            EXPECT_EQ(rows[2], "Formázatlan szöveg:3:1");
            // Changes all that can change, so that Cancel has something to throw away.
            Press(dialog, 1163);
        },
        IDCANCEL);
    EXPECT_EQ(order, (FormatOrder{2, -1, 3, 4, 5, 6, 7, 0}));
}

TEST_F(OptionDialogsTest, ImportPageButtonChangesTheStoredOrderAfterOk)
{
    // The stored text has a comma after each number, the last one included, and leaves out the
    // closing 0.
    vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"FormatOrder", u"1,2,3,4,5,6,7,");
    CUserProfile copy;
    COptionImport page;
    page.SetProfile(&copy);
    ASSERT_NO_FATAL_FAILURE(ShowPageAndOk(page, [&](CPropertySheet& sheet) {
        // Queued first for the same reason as on the general page: pressing 1088 blocks until the
        // inner dialog has closed.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<COptionImport2*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            ASSERT_NE(dialog, nullptr);
            // Moving row 0 down turns 1,2,3 into 2,1,3, and the click on row 6 unchecks format 7.
            // Together they give the expected "2,1,3,4,5,6,-7,".
            dialog->m_list.SetCurSel(0);
            Press(*dialog, 1162);
            Click(dialog->m_list, 6);
            dialog->SendMessage(WM_COMMAND, IDOK);
        });
        Press(*sheet.GetActivePage(), 1088);
    }));
    ASSERT_TRUE(page.IsShown());
    page.ApplyToProfile(copy);
    EXPECT_EQ(N(CString(vx::CurrentProfile().GetProfileStringW(u"Layout Settings", u"FormatOrder", u""))),
              "2,1,3,4,5,6,-7,");
}

TEST_F(OptionDialogsTest, PathPageBrowsesFromTheKindsFolderAndStoresTheChoice)
{
    struct Case {
        int answer;
        const char* stored; // "Path"/"Image" afterwards
    } cases[] = {{IDCANCEL, "-"}, {IDOK, "chosen"}};
    for (const Case& c : cases) {
        // A marker that is no real folder: if it is still there after Cancel, nothing was written.
        vx::CurrentProfile().WriteProfileStringW(u"Path", u"Image", u"-");
        const std::string chosen = Path("chosen");
        std::filesystem::create_directories(chosen);
        vx::ScriptCommonDialogs({}, false);
        // The folder dialog gets its answer from this script and also records how it was opened,
        // which the checks after the page read.
        vx::ScriptCommonDialogs({vx::CommonDialogAnswer{c.answer, {W(chosen)}}});
        CUserProfile copy;
        COptionPath page;
        page.SetProfile(&copy);
        // Read before the page opens, as this is the folder that browsing must start from and that
        // the row must still show after Cancel.
        const CString before = GetKnownFolder(kFolderImage, nullptr);
        ASSERT_NO_FATAL_FAILURE(ShowPageAndOk(page, [&](CPropertySheet&) {
            CWnd* list = page.GetDlgItem(1120);
            // The row index is the folder kind itself, which the item data check below confirms.
            // Selecting by message sends no notification, so the double click is sent separately.
            list->SendMessage(LB_SETCURSEL, WPARAM(kFolderImage));
            // A double click does what the button does.
            page.SendMessage(WM_COMMAND, WPARAM(1120 | (LBN_DBLCLK << 16)), LPARAM(list));
            CString row;
            static_cast<CListBox*>(list)->GetText(kFolderImage, row);
            // The position must be above 0 because the path follows other text in the row; a row
            // starting with the path would fail.
            EXPECT_EQ(row.Find(c.answer == IDOK ? W(chosen) : before) > 0, true) << N(row);
            EXPECT_EQ(int(list->SendMessage(LB_GETITEMDATA, WPARAM(kFolderImage))), kFolderImage);
        }));
        page.ApplyToProfile(copy);
        const auto calls = vx::CommonDialogRecord();
        // Exactly one dialog in each round, so the double click opened it once and applying the
        // page opened no other.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(N(calls[0].kind), "folder");
        EXPECT_NE(calls[0].title.Find(GetPathKindDisplayName(kFolderImage)), -1) << N(calls[0].title);
        EXPECT_EQ(N(calls[0].initialDir), N(before));
        const std::string stored = N(CString(vx::CurrentProfile().GetProfileStringW(u"Path", u"Image", u"")));
        EXPECT_EQ(stored, c.answer == IDOK ? chosen : std::string("-"));
    }
    // Takes the script away again, so that it can't answer dialogs in later tests.
    vx::ScriptCommonDialogs({}, false);
}
