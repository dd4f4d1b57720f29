/*
 * Runs the file, colour and folder dialogs without a user. A test queues answers with
 * ScriptCommonDialogs and message box replies with ScriptMessageBoxes, opens the dialog, and then
 * checks its results against the records of what was asked. Answers are used in order, and a
 * dialog that finds none left is cancelled. A refused file choice takes the next answer within the
 * same DoModal, so a test queues one answer for each attempt.
 */
#include "vx/ui/commdlg.h"

#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The way through QString reads the bytes as UTF-8, so a temporary path with other than ASCII
// letters survives.
CString U(const std::string& s) { return CString(QString::fromStdString(s).toStdU16String()); }

class CommDlg : public ::testing::Test {
protected:
    void SetUp() override { vx::EnsureTestApplication(); }
    void TearDown() override
    {
        // Replaces both queues by empty ones, so an unused answer cannot reach the next test.
        vx::ScriptCommonDialogs({}, false);
        vx::ScriptMessageBoxes({}, false);
    }
    // Leaves result at its default, which counts as OK; the answers meant to cancel set it
    // themselves.
    static vx::CommonDialogAnswer Ok(std::vector<CString> paths, int filter = 0)
    {
        vx::CommonDialogAnswer a;
        a.paths = std::move(paths);
        a.filterIndex = filter;
        return a;
    }
    vx::test::TempDir dir;
};

TEST_F(CommDlg, OpenRefusesAMissingFileAndTakesTheNextChoice)
{
    vx::test::WriteAll(dir / "here.csv", "a;b\n");
    vx::ScriptMessageBoxes({});
    // OFN_FILEMUSTEXIST turns down missing.csv with one message box, and the second answer is then
    // taken.
    vx::ScriptCommonDialogs({Ok({U(dir / "missing.csv")}), Ok({U(dir / "here.csv")}, 2)});
    CFileDialog dlg(TRUE, u"csv", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                    u"CSV files (*.csv)|*.csv|All files (*.*)|*.*||");
    dlg.m_ofn.lpstrTitle = u"Open database";
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), U(dir / "here.csv"));
    EXPECT_EQ(dlg.GetFileName(), CString(u"here.csv"));
    EXPECT_EQ(dlg.GetFileExt(), CString(u"csv"));
    EXPECT_EQ(dlg.GetFileTitle(), CString(u"here"));
    EXPECT_EQ(dlg.GetFolderPath(), U(dir.path()));
    // The filter index counts from 1, while GetFilters counts from 0: filter 2 is entry 1, "*.*".
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 2u);
    ASSERT_EQ(vx::MessageBoxRecord().size(), 1u);
    EXPECT_NE(vx::MessageBoxRecord()[0].text.Find(u"missing.csv"), -1);
    // Two answers were used, but the repeated attempt belongs to the same call and adds no second
    // record.
    ASSERT_EQ(vx::CommonDialogRecord().size(), 1u);
    const vx::CommonDialogCall call = vx::CommonDialogRecord()[0];
    EXPECT_EQ(call.kind, CString(u"open"));
    EXPECT_EQ(call.title, CString(u"Open database"));
    EXPECT_EQ(call.filter, CString(u"CSV files (*.csv)|*.csv|All files (*.*)|*.*|"));
    ASSERT_EQ(dlg.GetFilters().size(), 2u);
    EXPECT_EQ(dlg.GetFilters()[1].second, CString(u"*.*"));

    // Out of answers: cancelled.
    CFileDialog again(TRUE);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(again.GetPathName(), CString());
}

TEST_F(CommDlg, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing)
{
    vx::test::WriteAll(dir / "old.msq", "x");
    // No to replacing old.msq, then a new name without extension.
    vx::ScriptMessageBoxes({IDNO});
    // The extension is added before the check for an existing file. That is why "old" meets
    // old.msq and raises the question; No leads on to "fresh", which becomes fresh.msq and needs
    // no question.
    vx::ScriptCommonDialogs({Ok({U(dir / "old")}), Ok({U(dir / "fresh")})});
    CFileDialog dlg(FALSE, u"*.msq", u"old.msq", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"Messages|*.msq||");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), U(dir / "fresh.msq"));
    ASSERT_EQ(vx::MessageBoxRecord().size(), 1u);
    EXPECT_EQ(vx::MessageBoxRecord()[0].type & MB_TYPEMASK, MB_YESNO);
    // The constructor was given "*.msq"; the wildcard and dot are dropped before the extension is
    // used.
    EXPECT_EQ(vx::CommonDialogRecord()[0].defExt, CString(u"msq"));
    EXPECT_EQ(vx::CommonDialogRecord()[0].fileName, CString(u"old.msq"));

    // Yes replaces.
    vx::ScriptMessageBoxes({IDYES});
    vx::ScriptCommonDialogs({Ok({U(dir / "old.msq")})});
    CFileDialog replace(FALSE, u"msq");
    EXPECT_EQ(replace.DoModal(), IDOK);
    EXPECT_EQ(replace.GetPathName(), U(dir / "old.msq"));
}

TEST_F(CommDlg, MultiSelectWalksEveryPathAndKeepsToTheCallersBuffer)
{
    for (const char* n : {"a.png", "b.png", "c.png"})
        vx::test::WriteAll(dir / n, "p");
    vx::ScriptCommonDialogs({Ok({U(dir / "a.png"), U(dir / "b.png"), U(dir / "c.png")})});
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER);
    // Two units more than nMaxFile admits. They keep their '#' if the dialog respects the limit.
    char16_t buf[12];
    std::fill(std::begin(buf), std::end(buf), u'#');
    dlg.m_ofn.lpstrFile = buf;
    dlg.m_ofn.nMaxFile = 10;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    std::vector<CString> got;
    // The full paths come back although the buffer holds only 10 units, so the walk does not
    // depend on the buffer.
    for (POSITION pos = dlg.GetStartPosition(); pos;)
        got.push_back(dlg.GetNextPathName(pos));
    EXPECT_EQ(got, (std::vector<CString>{U(dir / "a.png"), U(dir / "b.png"), U(dir / "c.png")}));
    // The last unit allowed holds the terminator of the shortened text.
    EXPECT_EQ(buf[9], 0);
    EXPECT_EQ(buf[10], u'#');

    // Without the flag only one path is taken.
    vx::ScriptCommonDialogs({Ok({U(dir / "a.png"), U(dir / "b.png")})});
    CFileDialog single(TRUE);
    ASSERT_EQ(single.DoModal(), IDOK);
    POSITION pos = single.GetStartPosition();
    single.GetNextPathName(pos);
    EXPECT_EQ(pos, nullptr);
}

TEST_F(CommDlg, ColourDialogTakesColourAndCustomColoursOnlyOnOk)
{
    COLORREF custom[16] = {};
    vx::CommonDialogAnswer a;
    a.color = RGB(1, 2, 3);
    a.customColors = {RGB(9, 9, 9), RGB(8, 8, 8)};
    vx::CommonDialogAnswer cancel;
    // This answer carries colours on purpose: the checks after the second DoModal show that a
    // cancelled dialog drops them.
    cancel.result = IDCANCEL;
    cancel.color = RGB(7, 7, 7);
    cancel.customColors = {RGB(7, 7, 7)};
    vx::ScriptCommonDialogs({a, cancel});
    CColorDialog dlg(RGB(255, 0, 0), CC_FULLOPEN);
    dlg.m_cc.lpCustColors = custom;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetColor(), RGB(1, 2, 3));
    EXPECT_EQ(custom[0], RGB(9, 9, 9));
    EXPECT_EQ(custom[1], RGB(8, 8, 8));
    // Two custom colours were returned, so the remaining places keep their old values.
    EXPECT_EQ(custom[2], 0u);
    EXPECT_EQ(vx::CommonDialogRecord()[0].color, RGB(255, 0, 0));
    // The caller passed only CC_FULLOPEN; the dialog adds CC_RGBINIT itself so that the starting
    // colour is used.
    EXPECT_TRUE(vx::CommonDialogRecord()[0].flags & CC_RGBINIT);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetColor(), RGB(1, 2, 3));
    EXPECT_EQ(custom[0], RGB(9, 9, 9));
    // The default custom colours are the process's own, white at start.
    CColorDialog plain;
    EXPECT_EQ(plain.m_cc.lpCustColors, CColorDialog::GetSavedCustomColors());
}

TEST_F(CommDlg, FolderBrowse)
{
    vx::CommonDialogAnswer cancel;
    cancel.result = IDCANCEL;
    vx::ScriptCommonDialogs({Ok({U(dir.path())}), cancel});
    // Goes in as the starting folder and comes out as the choice.
    CString path = u"/start";
    EXPECT_EQ(vx::BrowseForFolder(nullptr, u"Pick", path), IDOK);
    EXPECT_EQ(path, U(dir.path()));
    EXPECT_EQ(vx::CommonDialogRecord()[0].initialDir, CString(u"/start"));
    EXPECT_EQ(vx::BrowseForFolder(nullptr, u"Pick", path), IDCANCEL);
    // Cancelling empties the path instead of leaving the earlier folder, so callers must keep
    // their own copy.
    EXPECT_TRUE(path.IsEmpty());
}

} // namespace
