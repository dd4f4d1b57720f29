// The message file dialog, offscreen, driven through its controls' notifications.
#include "tql_fixture.h"

#include "vx/archive/msgfile.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/ui/dlg.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

namespace {

using namespace tql;

// Drives the dialog as a user would: a test writes a message file, starts the modal dialog with a
// list of actions, and reads the file again after it has closed.
class MessageFileDlg : public LibraryTest {
protected:
    // A message file of the texts, none selected.
    std::string MessageFile(const std::string& name, const std::vector<std::pair<std::string, std::string>>& texts,
                            int count = -1)
    {
        const std::string path = dir.path() + "/" + name;
        vx::xfer::CMsqFile file(W(path));
        CString n;
        // A count of -1 stores the real number of texts. Another value makes the file claim more
        // or fewer messages than it holds.
        n.Format(u"%d", count < 0 ? int(texts.size()) : count);
        file.WriteMessageValue(u"MaxUserMsgNum", n);
        for (size_t i = 0; i < texts.size(); ++i) {
            // Messages are numbered from 1 in the file, the texts from 0 here.
            file.WriteDispMsg(int(i) + 1, W(texts[i].first));
            file.WritePrintMsg(int(i) + 1, W(texts[i].second));
            // Starting from 0 lets a later 1 prove that the dialog wrote the mark.
            file.WriteSelected(int(i) + 1, 0);
        }
        // The dialog and the tests open the path with objects of their own, so the values must be
        // on disk before it is returned.
        file.FlushIniFile();
        return path;
    }
    // Runs the dialog modally; the actions run inside it once it shows.
    INT_PTR Run(CMsgFileDlg& dialog, const std::function<void(CMsgFileDlg&)>& actions)
    {
        bool ran = false;
        // DoModal blocks until the dialog closes, so the actions are queued first and run from its
        // event loop.
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<CMsgFileDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            ASSERT_TRUE(d);
            ran = true;
            actions(*d);
            // A dialog still open after the actions is cancelled.
            if (d->IsWindowVisible())
                d->SendMessage(WM_COMMAND, IDCANCEL);
        });
        const INT_PTR result = dialog.DoModal();
        // Catches a dialog that closed, or never came up, before the actions could run; the checks
        // inside them would then be skipped silently.
        EXPECT_TRUE(ran);
        return result;
    }
    static void SelectRow(CMsgFileDlg& d, int row)
    {
        // The row that had the focus loses focus and selection first, so that a single row is
        // selected afterwards; -1 means that no row had the focus.
        const int old = d.GetList().GetNextItem(-1, LVNI_FOCUSED);
        if (old >= 0)
            d.GetList().SetItemState(old, 0, LVIS_SELECTED | LVIS_FOCUSED);
        d.GetList().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    static std::vector<std::string> Column(CMsgFileDlg& d, int column)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < d.GetList().GetItemCount(); ++i)
            texts.push_back(U(d.GetList().GetItemText(i, column)));
        return texts;
    }
    // Takes a plain CWnd, as it also serves dialogs found through the active modal widget, and
    // reads the caption of a button just as well.
    static std::string Edit(CWnd& d, int id)
    {
        CString text;
        d.GetDlgItem(id)->GetWindowText(text);
        return U(text);
    }
    // Returns the dialog it was given, so the call can stand as the argument of Run; the dialog
    // still belongs to the caller.
    CMsgFileDlg& Existing(CMsgFileDlg& dialog, const std::string& path)
    {
        dialog.SetFilePath(W(path));
        dialog.SetFolderPath(u"~ConfigFolder_Vellix VX-500");
        return dialog;
    }
};

TEST_F(MessageFileDlg, RowsMoveUpAndDownWithTheirNumbersInPlaceAndOkSelectsEveryMessage)
{
    Open();
    const std::string path = MessageFile("three.msq", {{"d1", "p1"}, {"d2", "p2"}, {"d3", "p3"}});
    CMsgFileDlg dialog(nullptr, doc.get());
    const INT_PTR result = Run(Existing(dialog, path), [&](CMsgFileDlg& d) {
        EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"d1", "d2", "d3"}));
        // No row has been selected yet: the dialog starts on the first one with its texts in the
        // edit fields.
        EXPECT_EQ(Edit(d, IDC_MSG_DISPLAY), "d1");
        EXPECT_EQ(Edit(d, IDC_MSG_PRINT), "p1");
        EXPECT_EQ(d.GetDisplayLimit(), 32);
        EXPECT_EQ(d.GetPrintLimit(), 40);

        SelectRow(d, 1);
        EXPECT_EQ(Edit(d, IDC_MSG_DISPLAY), "d2");
        Click(&d, IDC_MSG_UP);
        // The number belongs to the place, not to the message: the texts of both columns change
        // places while the numbers stay 1, 2, 3.
        EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"d2", "d1", "d3"}));
        EXPECT_EQ(Column(d, 2), (std::vector<std::string>{"p2", "p1", "p3"}));
        // The focus goes along with the moved message, so pressing the button again would move the
        // same one on.
        EXPECT_EQ(d.GetList().GetNextItem(-1, LVNI_FOCUSED), 0);
        EXPECT_EQ(Edit(d, IDC_MSG_DISPLAY), "d2");
        // The first row does not go up, the last not down.
        Click(&d, IDC_MSG_UP);
        EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"d2", "d1", "d3"}));
        SelectRow(d, 2);
        Click(&d, IDC_MSG_DOWN);
        EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"d2", "d1", "d3"}));
        SelectRow(d, 1);
        Click(&d, IDC_MSG_DOWN);
        // Moving row 1 of d2, d1, d3 down gives d2, d3, d1, with the focus on d1 in the last row.
        // The typing below therefore changes that row and leaves its print text p1 alone.
        EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"d2", "d3", "d1"}));
        EXPECT_EQ(Edit(d, IDC_MSG_PRINT), "p1");

        // Typing changes the focused row; clear empties it.
        Type(&d, IDC_MSG_DISPLAY, "new");
        EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"d2", "d3", "new"}));
        SelectRow(d, 0);
        Click(&d, IDC_MSG_CLEAR);
        EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"", "d3", "new"}));
        EXPECT_EQ(Edit(d, IDC_MSG_DISPLAY), "");
        Click(&d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // The file is read by a new object after the dialog has closed. Row order has become message
    // number: the cleared row is 1, d3 is 2, and the typed text is 3 with the print text p1.
    vx::xfer::CMsqFile file(W(path));
    EXPECT_EQ(file.GetDispMsg(1), u"");
    EXPECT_EQ(file.GetDispMsg(2), u"d3");
    EXPECT_EQ(file.GetDispMsg(3), u"new");
    EXPECT_EQ(file.GetPrintMsg(3), u"p1");
    // The marks were written as 0, so these come from OK, also for the message whose text is
    // empty.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(file.GetMsgData(n, u"Selected"), u"1") << n;
}

TEST_F(MessageFileDlg, ATextOverTheLimitShowsTheLengthMessageAndKeepsTheDialogOpen)
{
    Open();
    const std::string path = MessageFile("one.msq", {{"", ""}});
    CMsgFileDlg dialog(nullptr, doc.get());
    bool openAfterOk = false;
    const INT_PTR result = Run(Existing(dialog, path), [&](CMsgFileDlg& d) {
        ResetBoxes();
        // 33 characters, one more than the display limit of 32.
        d.GetDlgItem(IDC_MSG_DISPLAY)->SetWindowText(W(std::string(33, 'x')));
        Click(&d, IDOK);
        openAfterOk = d.IsWindowVisible() != FALSE;
    });
    EXPECT_TRUE(openAfterOk);
    // OK did not end the dialog; the result comes from the cancel that Run sends to a dialog still
    // open after its actions.
    EXPECT_EQ(result, IDCANCEL);
    CString expected = vx::DataExchangeMessages().maxChars;
    // The message text has a placeholder for the limit, filled in here as the dialog is expected
    // to do it.
    expected.Replace(u"%1", u"32");
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), U(expected));
    // The rows are written all the same.
    EXPECT_EQ(vx::xfer::CMsqFile(W(path)).GetMsgData(1, u"Selected"), u"1");
}

TEST_F(MessageFileDlg, AFileOfMoreThan99MessagesShowsAndWritesTheFirst99)
{
    Open();
    std::vector<std::pair<std::string, std::string>> texts;
    for (int i = 1; i <= 120; ++i)
        texts.emplace_back("d" + std::to_string(i), "p" + std::to_string(i));
    // The file holds 120 messages but claims 5000, so neither number may decide how many rows are
    // shown.
    const std::string path = MessageFile("many.msq", texts, 5000);
    CMsgFileDlg dialog(nullptr, doc.get());
    Run(Existing(dialog, path), [&](CMsgFileDlg& d) {
        EXPECT_EQ(d.GetList().GetItemCount(), 99);
        // Row 98 is the last one, as rows count from 0 and numbers from 1.
        EXPECT_EQ(U(d.GetList().GetItemText(98, 0)), "99");
        Click(&d, IDOK);
    });
    vx::xfer::CMsqFile file(W(path));
    EXPECT_EQ(file.GetMsgData(99, u"Selected"), u"1");
    // Message 100 lies beyond the rows shown: its mark is still the 0 it was written with and its
    // text is kept, so saving does not cut the file down.
    EXPECT_EQ(file.GetMsgData(100, u"Selected"), u"0");
    EXPECT_EQ(file.GetDispMsg(100), u"d100");
}

TEST_F(MessageFileDlg, ANewFileIsSavedUnderTheSuggestedNameFiledAndTheWorkFileRemoved)
{
    Open();
    const std::string transfer = U(doc->GetTransferFolderPath());
    // The first choice of name is already in use, which makes the suggestion go on to Uzenet1.msq.
    WriteBytes(transfer + "/Uzenet.msq", "taken");
    const std::string chosen = transfer + "/Saved.msq";
    vx::CommonDialogAnswer save;
    save.paths = {W(chosen)};
    // The answer must be in place before OK is clicked, since that click opens the save dialog.
    vx::ScriptCommonDialogs({save});
    std::string okText;
    bool workFileWhileOpen = false;
    // RunNewMessageFile makes its own dialog and returns after it has closed, so Run cannot be
    // used; the timer is set before the call and finds the dialog as the active modal window.
    QTimer::singleShot(0, [&] {
        CWnd* d = CWnd::FromWidget(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        okText = Edit(*d, IDOK);
        // Noted while the dialog is open, because the work file is expected to be gone once it has
        // closed.
        workFileWhileOpen = std::filesystem::exists(transfer + "/~NewMsg.msq");
        Type(d, IDC_MSG_DISPLAY, "hello");
        Click(d, IDOK);
    });
    RunNewMessageFile(*doc, doc->GetFolderByPath(u"~ConfigFolder_Vellix VX-500"));
    EXPECT_EQ(okText, Text(IDS_MSG_SAVE_BUTTON));
    EXPECT_TRUE(workFileWhileOpen);
    EXPECT_FALSE(std::filesystem::exists(transfer + "/~NewMsg.msq"));
    const auto calls = vx::CommonDialogRecord();
    // The save dialog was opened once, with the free name and the transfer folder as its
    // suggestions.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(U(calls[0].fileName), transfer + "/Uzenet1.msq");
    EXPECT_EQ(U(calls[0].initialDir), transfer);
    vx::xfer::CMsqFile file(W(chosen));
    // A new file has nine messages, and OK marks them all, although just the first was given a
    // text.
    EXPECT_EQ(file.GetMaxUserMsgNum(), 9);
    EXPECT_EQ(file.GetDispMsg(1), u"hello");
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(file.GetMsgData(n, u"Selected"), u"1") << n;
    const auto records = Records(u"~ConfigFolder_Vellix VX-500");
    ASSERT_EQ(records.size(), 1u);
    // The record points to the file chosen in the save dialog, not to the work file.
    EXPECT_EQ(records[0].second, chosen);
}

TEST_F(MessageFileDlg, AFailedCopyIsReportedAndFilesNothing)
{
    Open();
    const std::string transfer = U(doc->GetTransferFolderPath());
    // The folders in this path do not exist, so the copy to it has to fail even though the save
    // dialog returned it.
    const std::string chosen = dir.path() + "/no/such/folder/Saved.msq";
    vx::CommonDialogAnswer save;
    save.paths = {W(chosen)};
    vx::ScriptCommonDialogs({save});
    bool openAfterOk = false;
    QTimer::singleShot(0, [&] {
        CWnd* d = CWnd::FromWidget(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        // Clears the record, so the one box counted below is the report of the failed copy.
        ResetBoxes();
        Click(d, IDOK);
        openAfterOk = d->IsWindowVisible() != FALSE;
        // A failed copy leaves the dialog open, and without this cancel RunNewMessageFile would
        // not return.
        d->SendMessage(WM_COMMAND, IDCANCEL);
    });
    RunNewMessageFile(*doc, doc->GetFolderByPath(u"~ConfigFolder_Vellix VX-500"));
    EXPECT_TRUE(openAfterOk);
    ASSERT_EQ(Boxes().size(), 1u);
    // The report names the file that could not be written.
    EXPECT_NE(Boxes()[0].find(chosen), std::string::npos);
    EXPECT_TRUE(Records(u"~ConfigFolder_Vellix VX-500").empty());
    // The work file goes on cancel too, not just after a successful save.
    EXPECT_FALSE(std::filesystem::exists(transfer + "/~NewMsg.msq"));
}

} // namespace
