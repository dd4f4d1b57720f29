// The search dialog, the folder properties, the device progress window and the edit that
// refuses double-byte characters, on a real library.
#include "treefixture.h"

#include "vx/archive/finddlg.h"
#include "vx/archive/folderproptydlg.h"
#include "vx/archive/limitedit.h"
#include "vx/base/codepage.h"
#include "vx/ui/datetimectrl.h"
#include "vx/ui/res.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

namespace ct = vx::contents;
using vx::test::U;

namespace {

CString Text(const CWnd& dlg, int id)
{
    // A missing control gives the same empty string as an empty one, so a check for empty text
    // does not prove that the control exists.
    CString s;
    if (CWnd* c = dlg.GetDlgItem(id))
        c->GetWindowText(s);
    return s;
}

// Types the characters as key presses with their text (as an input method's keys arrive).
void Type(QWidget* w, std::u16string_view text)
{
    // Sends one key press and release for each UTF-16 unit, so a character outside the basic plane
    // would arrive as two halves.
    for (char16_t c : text) {
        const QString t = QString(QChar(c));
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, t, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, t, Qt::NoModifier);
    }
}

} // namespace

// The dialog is created without a modal loop, so a test can set its controls, call Search()
// directly and read the result from the document's found list.
class FindDlgTest : public vx::test::TreeTest {
protected:
    // A library with files of the sizes, all in "~UnclassifiedFolder".
    void Fill()
    {
        Open();
        // The sizes lie on both sides of the kilobyte steps: 0, 1023 and 2047 bytes count as 1 KB,
        // 2048 as 2 and 5000 as 4. The names hold the word "word" once and two label files.
        for (const auto& [name, size] : std::vector<std::pair<std::string, size_t>>{
                 {"a word.lbx", 0}, {"other.lbx", 1023}, {"third.csv", 2047}, {"big.bmp", 2048}, {"bigger.bmp", 5000}})
            doc->ImportFileRecord(File(name, std::string(size, 'x')), ct::kUnclassifiedName);
        // The library is closed and the document dropped so that Show() loads the records anew.
        // The dialog gets its document only afterwards, since the earlier pointer is gone.
        doc->CloseLibrary();
        doc.reset();
        ASSERT_NO_FATAL_FAILURE(Show());
        find.SetDocument(doc.get());
        ASSERT_TRUE(find.Create(131, &parent));
    }
    void TearDown() override
    {
        // The dialog goes first, while its parent window and the document it points to still
        // exist; the base takes those down.
        if (find.GetSafeHwnd())
            find.DestroyWindow();
        vx::test::TreeTest::TearDown();
    }
    size_t Found() { return doc->GetFoundList().size(); }
    // Only the ticked criteria of the call count.
    void Tick(int name, int type, int size, int date)
    {
        // All four boxes are set each time, so no criterion stays ticked from an earlier call in
        // the same test.
        find.CheckDlgButton(1002, UINT(name));
        find.CheckDlgButton(1005, UINT(type));
        find.CheckDlgButton(1021, UINT(size));
        find.CheckDlgButton(1020, UINT(date));
    }
    CFindDlg find;
};

TEST_F(FindDlgTest, NameWordsFindCaseFreeAndConditionZeroHides)
{
    ASSERT_NO_FATAL_FAILURE(Fill());
    Tick(1, 0, 0, 0);
    find.SetDlgItemText(1003, u"");
    find.Search();
    EXPECT_EQ(Found(), 0u) << "a ticked name with no text finds nothing";
    // The star, the case and surrounding blanks make no difference: each spelling finds "a
    // word.lbx" alone.
    for (const char16_t* words : {u"word*", u"WORD", u"  *word  "}) {
        find.SetDlgItemText(1003, words);
        find.Search();
        EXPECT_EQ(Found(), 1u) << vx::ToUtf8(words);
    }
    // Entry 0 of this box turns the name condition round, so the one match is left out and 5 - 1 =
    // 4 files remain.
    static_cast<CComboBox*>(find.GetDlgItem(1030))->SetCurSel(0);
    find.SetDlgItemText(1003, u"word*");
    find.Search();
    EXPECT_EQ(Found(), 4u) << "condition 0: every file but the one with the word";
}

TEST_F(FindDlgTest, SizesCountAtLeastOneKilobyte)
{
    ASSERT_NO_FATAL_FAILURE(Fill());
    Tick(0, 0, 1, 0);
    // Whole kilobytes are counted, with at least 1, and both ends belong to the range. 1 to 1
    // finds the files of 0, 1023 and 2047 bytes, 0 to 0 finds none, and 4 to 99999 finds only the
    // one of 5000, as 5000 / 1024 is 4.
    const struct {
        int lo, hi;
        size_t found;
    } cases[] = {{0, 0, 0}, {1, 1, 3}, {2, 2, 1}, {1, 4, 5}, {5, 99999, 0}, {4, 99999, 1}};
    for (const auto& c : cases) {
        find.SetDlgItemInt(1105, UINT(c.lo), FALSE);
        find.SetDlgItemInt(1107, UINT(c.hi), FALSE);
        find.Search();
        EXPECT_EQ(Found(), c.found) << c.lo << "-" << c.hi;
    }
    // A file that is gone counts as 1 KB.
    EXPECT_EQ(CFindDlg::GetFileSizeKB(u"/nonexistent/file.lbx"), 1);
}

TEST_F(FindDlgTest, AFromDateAfterTheToDateMovesTheToDateAndTypesMatchTheirEndings)
{
    ASSERT_NO_FATAL_FAILURE(Fill());
    auto* from = static_cast<CDateTimeCtrl*>(find.GetDlgItem(1019));
    auto* to = static_cast<CDateTimeCtrl*>(find.GetDlgItem(1080));
    ASSERT_TRUE(from && to);
    // The third value is the day of the week, which is left 0; the day of the month is the fourth.
    SYSTEMTIME later = {2031, 5, 0, 20, 0, 0, 0, 0};
    SYSTEMTIME earlier = {2030, 1, 0, 2, 0, 0, 0, 0};
    from->SetTime(&later);
    to->SetTime(&earlier);
    // Moves the end date up to the start date, 20 May 2031, instead of leaving a range that runs
    // backwards.
    find.UpdateControls();
    SYSTEMTIME st{};
    ASSERT_EQ(to->GetTime(&st), DWORD(GDT_VALID));
    EXPECT_EQ(st.wYear, 2031);
    EXPECT_EQ(st.wMonth, 5);
    EXPECT_EQ(st.wDay, 20);
    // Today's files lie within today .. today, in either order of the ends.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // The first end is a day ahead and the second about five hours back, so the ends are swapped
    // and now still lies between them. In the next check both ends are in the future.
    EXPECT_TRUE(CFindDlg::IsDateInRange(now, now + COleDateTimeSpan(1.0), now - COleDateTimeSpan(0.2)));
    EXPECT_FALSE(CFindDlg::IsDateInRange(now, now + COleDateTimeSpan(1.0), now + COleDateTimeSpan(3.0)));

    // The ending is compared without regard to case. With 0 as second argument the answer is
    // turned round, so a matching file gives false, and a list of blanks matches nothing.
    EXPECT_TRUE(CFindDlg::MatchFileType(u"/x/A.LBX", 1, u"*.lbx *.lbl"));
    EXPECT_FALSE(CFindDlg::MatchFileType(u"/x/a.lbx", 0, u"*.lbx *.lbl"));
    EXPECT_FALSE(CFindDlg::MatchFileType(u"/x/a.lbx", 1, u"   "));
    Tick(0, 1, 0, 0);
    static_cast<CComboBox*>(find.GetDlgItem(1006))->SetCurSel(0);
    find.Search();
    EXPECT_EQ(Found(), 2u) << "the label files";
    // OK is enabled only with a criterion ticked.
    Tick(0, 0, 0, 0);
    find.UpdateControls();
    EXPECT_FALSE(find.GetDlgItem(IDOK)->IsWindowEnabled());
    Tick(0, 1, 0, 0);
    find.UpdateControls();
    EXPECT_TRUE(find.GetDlgItem(IDOK)->IsWindowEnabled());
}

class FolderPropertyTest : public vx::test::TreeTest {
protected:
    // Runs the dialog of the node; reads its texts before closing with OK.
    void Run(ct::FolderNode* node, CString& name, CString& folders, bool& editable)
    {
        CFolderProptyDlg dlg(node, view->GetFolderImage(node), view);
        // The timer fires once DoModal runs its event loop, when the controls exist. Its captures
        // by reference stay valid because DoModal returns only after the dialog is closed.
        QTimer::singleShot(0, [&] {
            name = Text(dlg, 1096);
            folders = Text(dlg, 1101);
            editable = !(static_cast<CEdit*>(dlg.GetDlgItem(1096))->GetStyle() & ES_READONLY);
            // Ends the modal loop; without it DoModal would not return and the test would hang.
            dlg.SendMessage(WM_COMMAND, IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
};

TEST_F(FolderPropertyTest, FilterFolderShowsThreeFoldersAndSettingsFoldersTheirOwnRule)
{
    Open();
    // The folder is made before the library is reopened, so the view shows it as a stored folder.
    // It is the one folder counted below the settings folder.
    ct::FolderNode* below = NewFolder(&doc->PrinterSet(0).config, u"Sablonok");
    ASSERT_TRUE(below);
    doc->CloseLibrary();
    doc.reset();
    ASSERT_NO_FATAL_FAILURE(Show());
    CString name, folders;
    bool editable = true;
    Run(&doc->FilterRoot(), name, folders, editable);
    EXPECT_EQ(U(folders), u"3");
    EXPECT_EQ(U(name), U(vx::LoadStringOrEmpty(10200)));
    EXPECT_FALSE(editable);
    Run(&doc->PrinterSet(0).config, name, folders, editable);
    EXPECT_FALSE(editable) << "a settings folder itself";
    EXPECT_EQ(U(folders), u"1");
    Run(doc->PrinterSet(0).config.children[0], name, folders, editable);
    EXPECT_TRUE(editable) << "a folder below it";
    EXPECT_EQ(U(name), u"Sablonok");
}

TEST_F(FolderPropertyTest, AnEmptyNameKeepsTheDialogOpenAndANewNameRenames)
{
    Open();
    ASSERT_TRUE(NewFolder(&doc->UnclassifiedRoot(), u"Bolt"));
    doc->CloseLibrary();
    doc.reset();
    ASSERT_NO_FATAL_FAILURE(Show());
    // Fetched after Show(), because the nodes of the document dropped above no longer exist.
    ct::FolderNode* node = doc->UnclassifiedRoot().children[0];
    CFolderProptyDlg dlg(node, 3, view);
    bool stayed = false;
    QTimer::singleShot(0, [&] {
        // Blanks alone count as an empty name: OK shows one message and the dialog stays open.
        dlg.SetDlgItemText(1096, u"   ");
        vx::test::ScriptBoxes({});
        dlg.SendMessage(WM_COMMAND, IDOK);
        // The state is only recorded here, while the dialog is still open, and checked after
        // DoModal has returned.
        stayed = dlg.GetSafeHwnd() && dlg.IsWindowVisible() && vx::MessageBoxRecord().size() == 1;
        dlg.SetDlgItemText(1096, u"Üzlet");
        dlg.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(dlg.m_bEditable);
    EXPECT_EQ(U(dlg.m_strName), u"Üzlet");
    // OK renames the folder node itself, not just the dialog's copy of the name.
    EXPECT_EQ(U(node->name), u"Üzlet");
}

// The library's resources, as the program loads them.
class DevProgDlgTest : public vx::test::ContentsTest {};

TEST_F(DevProgDlgTest, EnterAndEscLeaveItOpenUntilItsOwnerDestroysIt)
{
    vx::EnsureTestApplication();
    // Made with new and held by a plain pointer because destroying the window deletes the object;
    // a local object or a smart pointer would delete it twice.
    auto* dlg = new CDevProgDlg(nullptr);
    ASSERT_TRUE(dlg->CreateHidden());
    EXPECT_FALSE(dlg->IsWindowVisible());
    dlg->ShowWindow(SW_SHOW);
    dlg->SendMessage(WM_COMMAND, IDCANCEL);
    dlg->SendMessage(WM_COMMAND, IDOK);
    // A real key press is tried as well as the commands, since it reaches the window through Qt
    // and not as WM_COMMAND.
    QTest::keyClick(dlg->GetWidget(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->IsWindowVisible());
    dlg->DestroyWindow(); // deletes the object
}

TEST(FolderViewLimitEdit, DoubleByteCharactersAreRefusedWhereNotAllowed)
{
    vx::EnsureTestApplication();
    // Whether a character takes two bytes depends on the ANSI code page. In 932 the hiragana
    // U+3042 does, while half-width U+FF71 takes one.
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, CRect(0, 0, 200, 50), nullptr, 0));
    CLimitEdit edit;
    ASSERT_TRUE(edit.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), &parent, 7));
    EXPECT_TRUE(IsDoubleByteInAnsi(u'\u3042'));
    EXPECT_FALSE(IsDoubleByteInAnsi(u'a'));
    EXPECT_FALSE(IsDoubleByteInAnsi(u'\uFF71')) << "half-width katakana is one byte";
    auto* line = qobject_cast<QLineEdit*>(edit.GetWidget());
    ASSERT_TRUE(line);
    edit.m_bAllowDbcs = 0;
    Type(line, u"a\u3042b");
    // Inserts text without a key event, so the filter has to act on this way in as well as on
    // typing.
    line->insert(QString::fromUtf16(u"\u3044"));
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(U(text), u"ab");
    // The flag takes effect on the existing control: the same character refused before is now
    // added after "ab".
    edit.m_bAllowDbcs = 1;
    Type(line, u"\u3042");
    edit.GetWindowText(text);
    EXPECT_EQ(U(text), u"ab\u3042");
    parent.DestroyWindow();
    // The code page outlives this test, so it is set to 1250 for whatever runs next.
    vx::SetAnsiCodePage(1250);
}
