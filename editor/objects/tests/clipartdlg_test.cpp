/*
 * Checks the clip art gallery page against small XML index files written into the fixture's
 * folder. Most tests call the page's methods directly: PrepareCategories gathers the indexes,
 * SortCategories orders them, and ApplyToObject carries a choice between page and object. The last
 * test runs the page inside a property sheet and drives it with WM_COMMAND messages. The folder
 * browser, picture chooser, data folder and message box answers are set through free functions
 * rather than on the page, so each test sets them before the page needs them and puts the browser,
 * chooser and data folder back afterwards.
 */
#include "clipart_testenv.h"
#include "dlgkit.h"
#include "vx/objects/clipartdlg.h"
#include "vx/objects/clipartobj.h"
#include "vx/ui/msgbox.h"

#include "vx/ui/propsheet.h"
#include "vx/print/models.h"
#include "vx/testing/testpaths.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using cliptest::ClipArtTest;
using cliptest::N;
using cliptest::W;

namespace {

// Title and entries go into the XML as they are, so a caller must pass text that needs no escaping
// and entries that are complete FilePath elements. The dt:dt attributes matter: without them Type
// and Order would not be read as integers.
std::string IndexWith(const std::string& title, int order, const std::string& entries = "", int type = 0)
{
    return "<?xml version='1.0' encoding='UTF-8'?>\n<ClipArtFile xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">"
           "<BaseData name=\"Title\">" + title + "</BaseData><BaseData name=\"Type\" dt:dt=\"i4\">" + std::to_string(type) + "</BaseData>"
           "<BaseData name=\"Order\" dt:dt=\"int\">" + std::to_string(order) + "</BaseData>"
           "<List name=\"FileList\">" + entries + "</List></ClipArtFile>\n";
}

TEST_F(ClipArtTest, CategoriesAreFoundWithUniqueTitlesAndSortedByOrder)
{
    // A second root with its index one level down shows that the installed folder is searched
    // through its subfolders. Its title repeats that of a.xml to force a renaming.
    const std::string other = m_dir->path() + "/installed";
    std::filesystem::create_directories(other + "/sub");
    cliptest::WriteFile(Path("a.xml"), IndexWith("Állatok", 9999));
    cliptest::WriteFile(Path("b.xml"), IndexWith("Épületek", 2));
    cliptest::WriteFile(Path("c.xml"), IndexWith("Sport", -3));
    cliptest::WriteFile(Path("d.xml"), IndexWith("Jelek", 2));
    cliptest::WriteFile(Path("e.xml"), IndexWith("Járművek", 0));
    cliptest::WriteFile(Path("notes.txt"), "x");
    cliptest::WriteFile(other + "/sub/x.xml", IndexWith("Állatok", 1));
    CClipArtDialog page(CClipArtDialog::kGallery, nullptr);
    // Must be set before PrepareCategories, which does the searching.
    page.m_installedFolder = W(other);
    ASSERT_TRUE(page.PrepareCategories());
    // Five indexes in the first folder and one under the installed folder; notes.txt does not
    // count.
    ASSERT_EQ(page.m_categories.size(), 6u);
    // The orders in play are 0, 1, 2, 2, 9999 and -3. Although -3 is the smallest, it is outside
    // the sorted range, so Sport stays behind Állatok at the end.
    page.SortCategories();
    std::vector<std::string> titles;
    for (const auto& c : page.m_categories)
        titles.push_back(N(c->m_title));
    // Orders 0..9998 first (equal orders keep their finding order), then the rest as found;
    // the second "Állatok" became "Állatok1".
    EXPECT_EQ(titles, (std::vector<std::string>{"Járművek", "Állatok1", "Épületek", "Jelek", "Állatok", "Sport"}));
}

TEST_F(ClipArtTest, AnObjectsBuiltInEntryIsSelectedInItsCategory)
{
    // Two entries share the number 2, so only the name tells them apart.
    cliptest::WriteFile(Path("s.xml"), IndexWith("Csillagok", 0,
                                                 "<FilePath name=\"ZRB,STAR,1,Egy\"/><FilePath name=\"ZRB,STAR,2,Ketto\"/>"
                                                 "<FilePath name=\"ZRB,STAR,2,Harom\"/>"));
    CClipArtDialog page(CClipArtDialog::kBuiltInOnly, nullptr);
    CClipartObj object(RECT{0, 0, 100, 100}, 0);
    object.m_originalName = u"ZRB,STAR,2,Ketto";
    // With the first flag TRUE the object's entry goes to the page; with FALSE, further down, the
    // page's choice goes to the object.
    page.ApplyToObject(&object, TRUE, TRUE);
    EXPECT_EQ(page.m_pending, 1);
    // The zero-based place in the file list: Egy is 0, Ketto 1, Harom 2.
    EXPECT_EQ(page.m_pendingIndex, 1);
    EXPECT_EQ(N(page.m_selectedName), "Csillagok");
    // A name gone from the category: the last entry of the same group.
    object.m_originalName = u"ZRB,STAR,2,Negy";
    page.ApplyToObject(&object, TRUE, TRUE);
    EXPECT_EQ(page.m_pendingIndex, 2);
    // Applying the choice gives the object the entry and the category; the number is looked up again.
    ASSERT_TRUE(page.Refresh());
    EXPECT_EQ(N(page.GetSelectedEntry()), "ZRB,STAR,2,Harom");
    // A leftover number that must not survive: the new entry may belong to another category, so
    // applying it has to put -1 back.
    object.m_category = 5;
    page.ApplyToObject(&object, FALSE, TRUE);
    EXPECT_EQ(N(object.m_originalName), "ZRB,STAR,2,Harom");
    EXPECT_EQ(N(object.m_categoryName), "Csillagok");
    EXPECT_EQ(object.m_category, -1);
}

TEST_F(ClipArtTest, WithNoFolderSetTheShippedClipArtServesWithoutAQuestion)
{
    vx::print::SetDataFolder(std::string(VxTestPath("VX_SOURCE_DIR")) + "/data");
    WriteMachineProfileString(vx::kClipartSection, u"ClipArtFolderPath", nullptr);
    vx::ScriptMessageBoxes({IDOK});
    bool asked = false;
    // Returning an empty path stands for a cancelled browser. The lambda holds a reference to the
    // local flag, so the hook has to be removed before this test returns.
    vx::SetClipArtFolderBrowser([&asked] { return asked = true, CString(); });
    std::vector<std::string> titles;
    CString folder;
    {
        CClipArtDialog page(CClipArtDialog::kGallery, nullptr);
        EXPECT_TRUE(page.PrepareCategories());
        folder = page.m_clipArtFolder;
        for (const auto& c : page.m_categories)
            titles.push_back(N(c->m_title));
    }
    vx::SetClipArtFolderBrowser(nullptr);
    vx::print::SetDataFolder("");
    EXPECT_FALSE(asked);
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
    EXPECT_EQ(N(folder), std::string(VxTestPath("VX_SOURCE_DIR")) + "/data/clipart");
    // Only the set of titles matters here, not the order in which they were found.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Csillagok (minta)", "Képek (minta)"}));
}

TEST_F(ClipArtTest, WithoutAFolderTheBrowserMustGiveAFixedDrive)
{
    WriteMachineProfileString(vx::kClipartSection, u"ClipArtFolderPath", u"");
    // One answer for each of the two pages below, since both have to ask for a folder.
    vx::ScriptMessageBoxes({IDOK, IDOK});
    vx::SetClipArtFolderBrowser([] { return CString(); });
    {
        CClipArtDialog page(CClipArtDialog::kGallery, nullptr);
        // Cancelling the browser makes the preparation fail and leaves the folder empty.
        EXPECT_FALSE(page.PrepareCategories());
        EXPECT_TRUE(page.m_clipArtFolder.IsEmpty());
    }
    const std::string folder = m_folder;
    vx::SetClipArtFolderBrowser([folder] { return W(folder); });
    {
        CClipArtDialog page(CClipArtDialog::kGallery, nullptr);
        EXPECT_TRUE(page.PrepareCategories());
        EXPECT_EQ(N(page.m_clipArtFolder), folder);
    }
    vx::SetClipArtFolderBrowser(nullptr);
    const auto boxes = vx::MessageBoxRecord();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, vx::LoadStringOrEmpty(19312));
    // The accepted folder is written back to the machine profile, so a later page can find it
    // there.
    CString stored;
    GetMachineProfileString(stored, vx::kClipartSection, u"ClipArtFolderPath", u"");
    EXPECT_EQ(N(stored), folder);
    EXPECT_TRUE(vx::IsFixedDrive(W(folder)));
    EXPECT_FALSE(vx::IsFixedDrive(u""));
    // A path whose parent folder does not exist either is no fixed drive.
    EXPECT_FALSE(vx::IsFixedDrive(W(folder + "/missing/deeper")));
}

TEST_F(ClipArtTest, ThePageShowsACategoryAddsPicturesAndDeletesAnEntry)
{
    cliptest::WriteFile(Path("kor.bmp"), cliptest::Bmp(6, 6, 200, 0, 0));
    cliptest::WriteFile(Path("uj.bmp"), cliptest::Bmp(6, 3, 0, 0, 200));
    cliptest::WriteFile(Path("k.xml"), IndexWith("Képek", 0, "<FilePath name=\"kor.bmp\"/>"));
    cliptest::WriteFile(Path("s.xml"), IndexWith("Csillagok", 1, "<FilePath name=\"ZRB,STAR,1,Egy\"/>", 1));
    vx::CurrentProfile().WriteProfileStringW(vx::kClipartSection, u"SelectedCategoryName", u"Képek");
    const std::string added = Path("uj.bmp");
    vx::SetClipArtPictureChooser([added] { return std::vector<CString>{W(added)}; });
    vx::ScriptMessageBoxes({IDOK});
    CPropertySheet sheet(u"ClipArt");
    CClipArtDialog page(CClipArtDialog::kGallery, nullptr);
    // The callback runs while the sheet is up. An ASSERT inside it leaves only the callback, not
    // the test.
    const INT_PTR result = dlgtest::RunSheet(sheet, page, [&](CClipArtDialog&) {
        auto* combo = DYNAMIC_DOWNCAST(CComboBox, page.GetDlgItem(CClipArtDialog::kCombo));
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->GetCount(), 2);
        CString shown;
        combo->GetLBText(combo->GetCurSel(), shown);
        EXPECT_EQ(N(shown), "Képek");
        EXPECT_EQ(page.m_grid.GetCellCount(), 1);
        CString label;
        page.GetDlgItemText(CClipArtDialog::kItemLabel, label);
        // The index holds the bare name kor.bmp; the page shows it as a full path beside the
        // index.
        EXPECT_EQ(N(label), Path("kor.bmp"));
        EXPECT_TRUE(page.GetDlgItem(CClipArtDialog::kAddPictures)->IsWindowEnabled());
        // Sends what a button click would send. SendMessage returns after the handler has run, so
        // the results can be checked at once.
        page.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(CClipArtDialog::kAddPictures), BN_CLICKED)), 0);
        EXPECT_EQ(page.m_grid.GetCellCount(), 2);
        EXPECT_EQ(N(page.GetSelectedEntry()), added);
        EXPECT_TRUE(page.GetDlgItem(CClipArtDialog::kDelete)->IsWindowEnabled());
        page.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(CClipArtDialog::kDelete), BN_CLICKED)), 0);
        EXPECT_EQ(page.m_grid.GetCellCount(), 1);
        EXPECT_EQ(N(page.GetSelectedEntry()), Path("kor.bmp"));
        // A category of type 1 with a built-in entry: nothing to delete, nothing to add.
        combo->SetCurSel(combo->FindStringExact(-1, u"Csillagok"));
        // SetCurSel does not notify the parent, so the change has to be announced by hand for the
        // page to load the category.
        page.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(CClipArtDialog::kCombo), CBN_SELCHANGE)), 0);
        EXPECT_FALSE(page.GetDlgItem(CClipArtDialog::kAddPictures)->IsWindowEnabled());
        EXPECT_FALSE(page.GetDlgItem(CClipArtDialog::kDelete)->IsWindowEnabled());
        sheet.PressButton(PSBTN_OK);
    });
    EXPECT_EQ(result, IDOK);
    vx::SetClipArtPictureChooser(nullptr);
    const auto boxes = vx::MessageBoxRecord();
    ASSERT_EQ(boxes.size(), 1u);
    // The question names the picture by its display name, uj, without folder or extension.
    EXPECT_EQ(N(boxes[0].text), "\"uj\" " + N(vx::LoadStringOrEmpty(19304)));
}

} // namespace
