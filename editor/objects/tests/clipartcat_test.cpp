/*
 * Runs the category dialog against a real clip-art folder in a temporary directory and checks the
 * list, the category objects and the index files together. The dialog is modal, so its test queues
 * the steps on a timer, which fires inside the dialog's own event loop; the rename prompt and the
 * message boxes get their answers in advance. The other two tests call the dialog object's helpers
 * directly without showing it: the choice of file names and titles, and the building of categories
 * from installed picture folders.
 */
#include "clipart_testenv.h"
#include "vx/objects/clipartcat.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <filesystem>

using cliptest::ClipArtTest;
using cliptest::N;
using cliptest::W;

namespace {

// The name the next rename will give; it has to be set before Rename is clicked.
CString g_renameTo;
// Takes the place of the rename prompt: it puts in the prepared name and answers OK, so the
// dialog's own checks of the name decide what happens.
INT_PTR RenameTo(CString& name)
{
    name = g_renameTo;
    return IDOK;
}

// Sends the notification a button gives when pressed. SendMessage returns once the dialog has
// handled it, so the effects can be checked on the next line.
void Click(CWnd* dlg, int id)
{
    dlg->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), BN_CLICKED)), 0);
}

std::vector<std::string> Items(CListBox* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->GetCount(); ++i) {
        CString s;
        list->GetText(i, s);
        out.push_back(N(s));
    }
    return out;
}

// Takes the rename runner away after each test, so that later ones do not get the prepared name.
class CategoryDialogTest : public ClipArtTest {
protected:
    void TearDown() override
    {
        vx::SetCategoryRenameRunner(nullptr);
        ClipArtTest::TearDown();
    }
};

TEST_F(CategoryDialogTest, CategoriesAreAddedRenamedAndDeletedInTheClipArtFolder)
{
    const std::string fresh = N(vx::LoadStringOrEmpty(19311));
    const std::string base = N(vx::LoadStringOrEmpty(19313));
    ASSERT_FALSE(fresh.empty());
    CClipArtCategoryList categories;
    CCategoryArrange dlg(nullptr, categories, CString());
    vx::SetCategoryRenameRunner(RenameTo);
    // Set inside the timer's function and checked after DoModal; otherwise the test could pass
    // without its steps having run.
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* open = DYNAMIC_DOWNCAST(CCategoryArrange, CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!open)
            return;
        ran = true;
        auto* list = DYNAMIC_DOWNCAST(CListBox, open->GetDlgItem(CCategoryArrange::kList));
        // Nothing listed: the list, Rename and Delete are off.
        EXPECT_FALSE(list->IsWindowEnabled());
        EXPECT_FALSE(open->GetDlgItem(CCategoryArrange::kRename)->IsWindowEnabled());
        EXPECT_FALSE(open->GetDlgItem(CCategoryArrange::kDelete)->IsWindowEnabled());

        // The second category cannot have the title of the first, so it gets a number: the default
        // title and the same with 1. Each new category also gets an index file at once, numbered
        // from 0, and becomes the selected one.
        Click(open, CCategoryArrange::kAdd);
        Click(open, CCategoryArrange::kAdd);
        EXPECT_EQ(Items(list), (std::vector<std::string>{fresh, fresh + "1"}));
        EXPECT_EQ(N(open->m_selectedName), fresh + "1");
        EXPECT_TRUE(list->IsWindowEnabled());
        EXPECT_TRUE(open->GetDlgItem(CCategoryArrange::kDelete)->IsWindowEnabled());
        EXPECT_TRUE(std::filesystem::exists(Path(base + "0.xml")));
        EXPECT_TRUE(std::filesystem::exists(Path(base + "1.xml")));

        // The name of another item, an empty name and a control character are refused.
        const size_t before = vx::MessageBoxRecord().size();
        vx::ScriptMessageBoxes({IDOK, IDOK, IDOK, IDOK});
        for (const char16_t* bad : {u"", u"   ", u"x\u0007y"}) {
            g_renameTo = bad;
            Click(open, CCategoryArrange::kRename);
        }
        // The selected category is the second, so the default title now belongs to the other one.
        // With the three names above that makes four refusals, and the title and the modified mark
        // stay as they were.
        g_renameTo = CString(vx::FromUtf8(fresh).c_str());
        Click(open, CCategoryArrange::kRename);
        auto boxes = vx::MessageBoxRecord();
        ASSERT_EQ(boxes.size(), before + 4);
        for (size_t i = before; i < boxes.size(); ++i)
            EXPECT_EQ(boxes[i].text, vx::LoadStringOrEmpty(19314));
        EXPECT_EQ(N(categories[1]->m_title), fresh + "1");
        EXPECT_EQ(categories[1]->m_modified, 0);

        // A name with quotes and brackets, trimmed, is taken.
        g_renameTo = u"  Virágok \"kert\" [1] ";
        Click(open, CCategoryArrange::kRename);
        EXPECT_EQ(N(categories[1]->m_title), "Virágok \"kert\" [1]");
        EXPECT_EQ(categories[1]->m_modified, 1);
        EXPECT_EQ(N(open->m_selectedName), "Virágok \"kert\" [1]");

        // Deleting the first selects the one after it; its files go.
        list->SetCurSel(list->FindStringExact(-1, CString(vx::FromUtf8(fresh).c_str())));
        // SetCurSel does not notify the dialog, so the change of selection is sent by hand.
        // Without it the dialog would still take the renamed category as the selected one.
        open->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(CCategoryArrange::kList), LBN_SELCHANGE)), 0);
        vx::ScriptMessageBoxes({IDOK});
        Click(open, CCategoryArrange::kDelete);
        boxes = vx::MessageBoxRecord();
        ASSERT_EQ(boxes.size(), before + 5);
        // The question puts the category's title in quotes before the text from the resources.
        EXPECT_EQ(N(boxes.back().text), "\"" + fresh + "\" " + N(vx::LoadStringOrEmpty(19304)));
        EXPECT_FALSE(std::filesystem::exists(Path(base + "0.xml")));
        EXPECT_EQ(categories.size(), 1u);
        EXPECT_EQ(N(open->m_selectedName), "Virágok \"kert\" [1]");
        EXPECT_EQ(Items(list), (std::vector<std::string>{"Virágok \"kert\" [1]"}));

        // Cancel keeps it.
        vx::ScriptMessageBoxes({IDCANCEL});
        Click(open, CCategoryArrange::kDelete);
        EXPECT_EQ(categories.size(), 1u);
        Click(open, CCategoryArrange::kClose);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    // The renamed title reaches the index when the categories go.
    categories.clear();
    CClipArtCtrl index;
    ASSERT_TRUE(index.Open(W(Path(base + "1.xml"))));
    EXPECT_EQ(N(index.GetTitle()), "Virágok \"kert\" [1]");
    EXPECT_EQ(index.GetType(), 0);
}

// The search goes through the numbers from 0 and takes the first one that is free. Number 3 is
// left out at first to show that gaps are filled, and after 9 comes 10.
TEST_F(ClipArtTest, NewIndexPathsTakeTheNextFreeDecimalNumber)
{
    const std::string base = N(vx::LoadStringOrEmpty(19313));
    CClipArtCategoryList categories;
    CCategoryArrange arrange(nullptr, categories, CString());
    for (int i = 0; i < 10; ++i)
        if (i != 3)
            cliptest::WriteFile(Path(base + std::to_string(i) + ".xml"), "x");
    cliptest::WriteFile(Path(base + "3.xml"), ""); // empty files do not count
    EXPECT_EQ(N(arrange.MakeNewIndexPath()), Path(base + "3.xml"));
    cliptest::WriteFile(Path(base + "3.xml"), "x");
    EXPECT_EQ(N(arrange.MakeNewIndexPath()), Path(base + "10.xml"));
    // A category's own path counts as taken, in any letter case.
    auto c = std::make_unique<CClipArtCategory>();
    // There is no such file on the disk, so the number 10 is taken only because this category
    // holds the path. The search therefore moves on to 11.
    c->m_indexPath = W(Path(base + "10.XML"));
    c->m_title = u"Állatok";
    c->m_type = 2;
    categories.push_back(std::move(c));
    EXPECT_EQ(N(arrange.MakeNewIndexPath()), Path(base + "11.xml"));
    // Titles are compared without regard to letter case, accented letters included. The new title
    // keeps its own capitals and gets a number.
    EXPECT_EQ(N(arrange.MakeUniqueTitle(u"ÁLLATOK")), "ÁLLATOK1");
    EXPECT_EQ(N(arrange.MakeUniqueTitle(u"Növények")), "Növények");
    WriteMachineProfileString(vx::kClipartSection, u"ClipArtFolderPath", u"");
    // Without a clip-art folder there is no place for an index file, so the path comes back empty.
    EXPECT_TRUE(arrange.MakeNewIndexPath().IsEmpty());
}

TEST_F(ClipArtTest, InstalledPictureFoldersBecomeCategories)
{
    const std::string pics = m_dir->path() + "/Virágok";
    std::filesystem::create_directories(pics);
    cliptest::WriteFile(pics + "/b.bmp", cliptest::Bmp(4, 4, 9, 9, 9));
    // Written after b.bmp on purpose of the order check below: a.bmp must still come first in the
    // index.
    cliptest::WriteFile(pics + "/a.bmp", cliptest::Bmp(4, 4, 9, 9, 9));
    cliptest::WriteFile(pics + "/c.txt", "x");
    vx::CurrentProfile().WriteProfileStringW(u"ClipartSection\\FileBaseInstalled", u"InstalledCategory0",
                                             W(pics).GetString());
    vx::CurrentProfile().WriteProfileStringW(u"ClipartSection\\FileBaseInstalled", u"InstalledCategory1",
                                             W(m_dir->path() + "/missing").GetString());
    std::vector<CString> files;
    // The text file is not counted. A missing folder gives -1, which sets it apart from a folder
    // without pictures, and the installation below passes over it.
    EXPECT_EQ(CCategoryArrange::ListPictureFiles(W(pics), files), 2);
    EXPECT_EQ(CCategoryArrange::ListPictureFiles(W(m_dir->path() + "/missing"), files), -1);
    CClipArtCategoryList categories;
    CCategoryArrange arrange(nullptr, categories, CString());
    // One of the two entries names a missing folder, yet the call succeeds and creates a single
    // index file. Its title is the last part of the folder's path, and the pictures are listed
    // with their full paths.
    EXPECT_TRUE(arrange.InstallFileBase(2));
    const std::string base = N(vx::LoadStringOrEmpty(19313));
    CClipArtCtrl index;
    ASSERT_TRUE(index.Open(W(Path(base + "0.xml"))));
    EXPECT_EQ(N(index.GetTitle()), "Virágok");
    EXPECT_EQ(index.GetType(), 3);
    EXPECT_EQ(index.GetOrder(), 0);
    ASSERT_EQ(index.GetFileCount(), 2);
    CString first;
    index.GetFileName(0, first);
    EXPECT_EQ(N(first), pics + "/a.bmp");
    EXPECT_FALSE(std::filesystem::exists(Path(base + "1.xml")));
}

} // namespace
