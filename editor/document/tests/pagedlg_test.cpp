/*
 * Drives the page dialogs through window messages and checks what their list boxes, buttons and
 * the document's page list hold afterwards. Most tests name some pages, create a dialog from its
 * resource, click or select, and compare the dialog's own item order with the document's, because
 * a move is only pending until OK. The move dialog needs its page list before Create, which fills
 * the list box. The last test renders three dialogs to picture files and checks only that they can
 * be grabbed and saved.
 */
#include "docenv.h"
#include "vx/base/fsutil.h"
#include "vx/document/exportdlg.h"
#include "vx/document/pagedlg.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The word parameter of a control's WM_COMMAND.
WPARAM CommandParam(int id, UINT code) { return WPARAM(DWORD(id & 0xFFFF) | (DWORD(code) << 16)); }

// Loads the library on the first call and shares it with later tests. A failed load is remembered
// too, as the static is initialised once, so each SetUp then stops at its check.
std::shared_ptr<vx::ResourceLibrary> UiPack()
{
    static auto lib = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_UIPACK_FOLDER")) + "/libVxUiPack.so");
    return lib;
}

class PageDlg : public ::testing::Test {
protected:
    // The application comes first, since the dialogs are widgets. If the library is null, the
    // assertion leaves before doc is made; the test body is skipped but TearDown still runs, and
    // resetting an empty doc does nothing.
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        ASSERT_TRUE(UiPack());
        vx::SetResourceLibrary(UiPack());
        // The shipped texts make the printer list speak up about the missing spooler.
        vx::ScriptMessageBoxes({});
        doc = std::make_unique<CVxDoc>();
        doc->m_bAutoDelete = FALSE;
    }
    void TearDown() override
    {
        doc.reset();
        vx::ScriptMessageBoxes({}, false);
        // Later suites expect the fixture texts.
        doctest::Prepare();
    }
    // Pages named as given; the one at active becomes current.
    void MakePages(const std::vector<std::u16string>& names, int active)
    {
        CLayoutPageList* pages = doc->GetPageList();
        // A new document already has one page, so the first name goes to that one and only the
        // others are added. names therefore needs at least one entry.
        pages->GetAt(0)->m_name = names[0].c_str();
        for (std::size_t i = 1; i < names.size(); ++i)
            pages->AddPage(nullptr, FALSE)->m_name = names[i].c_str();
        // Has to come last: AddPage makes the new page current and would overwrite an earlier
        // choice.
        pages->SetCurrentPage(pages->GetAt(active));
    }
    std::vector<std::u16string> PageOrder() const
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < doc->GetPageList()->GetCount(); ++i)
            out.emplace_back(doc->GetPageList()->GetAt(i)->m_name.GetString());
        return out;
    }
    static std::vector<std::u16string> Items(const CListBox& list)
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < list.GetCount(); ++i) {
            CString s;
            list.GetText(i, s);
            out.emplace_back(s.GetString());
        }
        return out;
    }
    // Sends the notification straight to the dialog, so the button's enabled state plays no part
    // on the way. The check of a disabled button therefore uses BM_CLICK on the button itself.
    static void Click(CDialog& dlg, int id)
    {
        dlg.SendMessage(WM_COMMAND, CommandParam(id, BN_CLICKED), reinterpret_cast<LPARAM>(dlg.GetDlgItem(id)->GetSafeHwnd()));
    }
    static LPARAM List(CLayoutSelectDlg& dlg) { return reinterpret_cast<LPARAM>(dlg.m_list.GetSafeHwnd()); }
    static bool Enabled(CDialog& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled(); }

    doctest::RecordingFrame frame;
    std::unique_ptr<CVxDoc> doc;
};

TEST_F(PageDlg, MovingTheSecondPageUpMakesItFirst)
{
    MakePages({u"A", u"B", u"C"}, 1);
    CLayoutMoveDlg dlg;
    dlg.m_pageList = doc->GetPageList();
    ASSERT_TRUE(dlg.Create(VX_IDD_LAYOUT_MOVE));
    EXPECT_EQ(Items(dlg.m_list), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_EQ(dlg.m_list.GetCurSel(), 1);
    EXPECT_TRUE(Enabled(dlg, VX_IDC_MOVE_UP));
    EXPECT_TRUE(Enabled(dlg, VX_IDC_MOVE_DOWN));

    // The selected item swaps with its upper neighbour and the selection goes with it: A B C with
    // index 1 selected becomes B A C with index 0, where nothing is above and Up is disabled.
    Click(dlg, VX_IDC_MOVE_UP);
    EXPECT_EQ(Items(dlg.m_list), (std::vector<std::u16string>{u"B", u"A", u"C"}));
    EXPECT_EQ(dlg.m_list.GetCurSel(), 0);
    EXPECT_FALSE(Enabled(dlg, VX_IDC_MOVE_UP));
    // A disabled button does not move anything.
    dlg.GetDlgItem(VX_IDC_MOVE_UP)->SendMessage(BM_CLICK);
    EXPECT_EQ(Items(dlg.m_list), (std::vector<std::u16string>{u"B", u"A", u"C"}));
    // The pages only change on OK.
    EXPECT_EQ(PageOrder(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    dlg.OnOK();
    EXPECT_EQ(PageOrder(), (std::vector<std::u16string>{u"B", u"A", u"C"}));
    // The current page is kept as a page, not as a position: B stays current although it went from
    // index 1 to 0.
    EXPECT_EQ(doc->GetActivePage()->m_name, CString(u"B"));
    dlg.DestroyWindow();
}

TEST_F(PageDlg, DownToTheBottomThenCancelKeepsTheOrder)
{
    MakePages({u"A", u"B", u"C"}, 0);
    CLayoutPage* first = doc->GetPageList()->GetAt(0);
    CLayoutMoveDlg dlg;
    dlg.m_pageList = doc->GetPageList();
    ASSERT_TRUE(dlg.Create(VX_IDD_LAYOUT_MOVE));
    EXPECT_FALSE(Enabled(dlg, VX_IDC_MOVE_UP));
    // Two steps carry A to the bottom: A B C, B A C, B C A, with the selection at 0, 1 and 2.
    Click(dlg, VX_IDC_MOVE_DOWN);
    Click(dlg, VX_IDC_MOVE_DOWN);
    EXPECT_EQ(Items(dlg.m_list), (std::vector<std::u16string>{u"B", u"C", u"A"}));
    EXPECT_EQ(dlg.m_list.GetCurSel(), 2);
    EXPECT_FALSE(Enabled(dlg, VX_IDC_MOVE_DOWN));
    EXPECT_TRUE(Enabled(dlg, VX_IDC_MOVE_UP));
    // Each item still carries its page.
    EXPECT_EQ(reinterpret_cast<CLayoutPage*>(dlg.m_list.GetItemData(2)), first);
    dlg.OnCancel();
    EXPECT_EQ(PageOrder(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    dlg.DestroyWindow();
}

TEST_F(PageDlg, OnePageOrNoPageList)
{
    MakePages({u"Egyetlen"}, 0);
    {
        CLayoutMoveDlg dlg;
        dlg.m_pageList = doc->GetPageList();
        ASSERT_TRUE(dlg.Create(VX_IDD_LAYOUT_MOVE));
        EXPECT_FALSE(Enabled(dlg, VX_IDC_MOVE_UP));
        EXPECT_FALSE(Enabled(dlg, VX_IDC_MOVE_DOWN));
        dlg.DestroyWindow();
    }
    {
        // Without its page list the dialog fills nothing and OK changes nothing.
        CLayoutMoveDlg dlg;
        ASSERT_TRUE(dlg.Create(VX_IDD_LAYOUT_MOVE));
        EXPECT_EQ(dlg.m_list.GetCount(), 0);
        dlg.OnOK();
        dlg.DestroyWindow();
    }
}

TEST_F(PageDlg, SelectDialogPicksAPageOfAnotherLabel)
{
    vx::test::TempDir dir;
    const std::u16string path = vx::WidePath(dir.path() + "/pages.lbx");
    {
        // This document is gone before the dialog opens the file, so the dialog can only show what
        // was saved. It lives on the stack and must not delete itself.
        CVeDoc source;
        source.m_bAutoDelete = FALSE;
        ASSERT_TRUE(source.OnNewDocument());
        CLayoutPageList* pages = source.GetPageList();
        pages->GetAt(0)->m_name = u"Elso";
        pages->AddPage(nullptr, FALSE)->m_name = u"Masodik";
        pages->AddPage(nullptr, FALSE)->m_name = u"Harmadik";
        ASSERT_TRUE(source.OnSaveDocument(path.c_str()));
    }
    CLayoutSelectDlg dlg;
    EXPECT_EQ(dlg.OpenLabel(vx::WidePath(dir.path() + "/missing.lbx").c_str()), 0);
    ASSERT_EQ(dlg.OpenLabel(path.c_str()), 3);
    ASSERT_TRUE(dlg.Create(VX_IDD_LAYOUT_SELECT));
    EXPECT_EQ(Items(dlg.m_list), (std::vector<std::u16string>{u"Elso", u"Masodik", u"Harmadik"}));
    EXPECT_EQ(dlg.m_list.GetCurSel(), 0);
    EXPECT_TRUE(Enabled(dlg, IDOK));

    // No item: no OK.
    dlg.m_list.SetCurSel(-1);
    // SetCurSel does not notify the parent by itself, so the test sends the message that a user's
    // click would cause; the OK button is updated in answer to it.
    dlg.SendMessage(WM_COMMAND, CommandParam(VX_IDC_SELECT_LIST, LBN_SELCHANGE), List(dlg));
    EXPECT_FALSE(Enabled(dlg, IDOK));

    // A double click chooses.
    dlg.m_list.SetCurSel(2);
    dlg.SendMessage(WM_COMMAND, CommandParam(VX_IDC_SELECT_LIST, LBN_SELCHANGE), List(dlg));
    EXPECT_TRUE(Enabled(dlg, IDOK));
    // Ends the dialog with item 2 chosen. The window is hidden but still exists, and the chosen
    // page is read before DestroyWindow.
    dlg.SendMessage(WM_COMMAND, CommandParam(VX_IDC_SELECT_LIST, LBN_DBLCLK), List(dlg));
    EXPECT_FALSE(dlg.IsWindowVisible());
    ASSERT_NE(dlg.GetChosenPage(), nullptr);
    EXPECT_EQ(dlg.GetChosenPage()->m_name, CString(u"Harmadik"));
    dlg.DestroyWindow();
}

// Pictures of the dialogs for a person to look at: the layouts must be readable.
TEST_F(PageDlg, PicturesOfTheDialogs)
{
    const std::filesystem::path folder = VxTestPath("VX_DIALOG_PICTURES");
    std::filesystem::create_directories(folder);
    // Also destroys the window the caller created, so a dialog passed in here is finished with
    // afterwards.
    auto save = [&](CDialog& dlg, const char* name) {
        dlg.ShowWindow(SW_SHOW);
        const QImage image = dlg.GetWidget()->grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
        dlg.DestroyWindow();
    };
    MakePages({u"Lap 1", u"Címlap", u"Hátlap"}, 1);
    CLayoutMoveDlg move;
    move.m_pageList = doc->GetPageList();
    ASSERT_TRUE(move.Create(VX_IDD_LAYOUT_MOVE));
    save(move, "pagedlg-move.png");

    CLayoutSelectDlg select;
    select.GetDocument()->GetPageList()->GetAt(0)->m_name = u"Lap 1";
    select.GetDocument()->GetPageList()->AddPage(nullptr, FALSE)->m_name = u"Lap 2";
    ASSERT_TRUE(select.Create(VX_IDD_LAYOUT_SELECT));
    save(select, "pagedlg-select.png");

    CFileExportDlg exportDlg;
    exportDlg.m_offerCsv = TRUE;
    exportDlg.m_objectsSelected = TRUE;
    exportDlg.m_libraryInstalled = TRUE;
    exportDlg.m_printerTemplates = FALSE;
    ASSERT_TRUE(exportDlg.Create(VX_IDD_FILE_EXPORT));
    save(exportDlg, "exportdlg.png");
}

} // namespace
