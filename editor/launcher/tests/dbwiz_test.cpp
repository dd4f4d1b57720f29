// The database-wizard pages in a sheet of the database window's kind (file, text conversion,
// SQL Server, table, merge fields) over a label with one text object: a CSV source passes the
// pages between both ways, the text conversion writes and opens its copy, the merge-field page
// binds the text and Back puts it back; and the table tree's groups.
#include "launchsheet_fixture.h"

#include "vx/base/registry.h"
#include "vx/document/vedoc.h"
#include "vx/launcher/dbwiz.h"
#include "vx/merge/dbdocument.h"
#include "vx/merge/dbmerge.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/commdlg.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/propsheet.h"

#include <QtWidgets/QTableWidget>

#include <QtWidgets/QComboBox>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace vx::launcher;
using launchertest::N;
using launchertest::W;

namespace {

// A catalog name that ends in "$", inside quotes or not, is a worksheet, and the others are named
// ranges; the empty name is dropped. The display text loses the quotes and the "$", while
// catalogName keeps the name as it was given. The upper-case extension must count as a workbook
// too.
TEST(TableTree, AWorkbookListsSheetsFirstAndNamedRangesSecond)
{
    const TableTreeGroups g =
        BuildTableGroups(u"XLSX", {u"Sheet1$", u"'My Data$'", u"Prices", u""}, {}, {}, false);
    EXPECT_TRUE(g.workbook);
    ASSERT_EQ(g.first.size(), 2u);
    EXPECT_EQ(g.first[0].display, CString(u"Sheet1"));
    EXPECT_EQ(g.first[1].display, CString(u"My Data"));
    EXPECT_EQ(g.first[1].catalogName, CString(u"'My Data$'"));
    ASSERT_TRUE(g.hasSecond);
    ASSERT_EQ(g.second.size(), 1u);
    EXPECT_EQ(g.second[0].catalogName, CString(u"Prices"));
    // Groups are numbered from 1, and the kind depends on the source as well: group 2 is kind 2 in
    // a workbook but kind 1 in a database.
    EXPECT_EQ(TableKindOfGroup(1, g.workbook), 0);
    EXPECT_EQ(TableKindOfGroup(2, g.workbook), 2);
    // A range named with a sheet shows "!" for "$".
    EXPECT_EQ(BuildTableGroups(u"xls", {u"Sheet1$A1:B2x"}, {}, {}, false).second[0].display, CString(u"Sheet1!A1:B2x"));
}

// Queries and views share the second group, queries first, so "Adults" comes before "Old". The
// empty extension in the later call stands for a server database, where even an existing query
// opens no second group.
TEST(TableTree, DatabasesListTablesThenQueriesAndViews)
{
    const TableTreeGroups access = BuildTableGroups(u"mdb", {u"People", u"Towns"}, {u"Adults"}, {u"Old"}, false);
    EXPECT_FALSE(access.workbook);
    EXPECT_EQ(access.first.size(), 2u);
    ASSERT_EQ(access.second.size(), 2u);
    EXPECT_EQ(access.second[0].catalogName, CString(u"Adults"));
    EXPECT_EQ(access.second[1].catalogName, CString(u"Old"));
    EXPECT_EQ(TableKindOfGroup(2, false), 1);
    // A server database has no second group.
    EXPECT_FALSE(BuildTableGroups(u"", {u"T"}, {u"Q"}, {}, false).hasSecond);
    // The "$" has to be the last character, or the last one before the closing quote. In the final
    // example it is followed by more text, so the name is no worksheet.
    EXPECT_TRUE(IsWorksheetName(u"a$"));
    EXPECT_TRUE(IsWorksheetName(u"'a b$'"));
    EXPECT_FALSE(IsWorksheetName(u"a"));
    EXPECT_FALSE(IsWorksheetName(u"'$'x"));
}

// The database window's open sheet in its widest mode.
class HostSheet : public CVxWizardSheet {
public:
    explicit HostSheet(CVxDoc* doc) : CVxWizardSheet(u"Wizard"), m_doc(doc) {}
    CVxDoc* GetWizardDocument() const override { return m_doc; }
    CVxDoc* m_doc;
};

// Puts the five pages into one sheet over a label that holds a single text object, "Before". A
// test fills the file page's members, calls Start, and then walks the pages with Press, checking
// which page has become active.
class WizardPages : public launchertest::WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        // The preview shows field data, not field names.
        doc.m_fieldNameDisplay = FALSE;
        text = new CTextObj(RECT{20, 20, 700, 110});
        text->SetText(u"Before");
        doc.AddObject(text, FALSE, -1);
        // The default for these tests; one that needs another format sets it again before it calls
        // Start.
        SetDriverFormat(u"CSVDelimited");
        // The order of this list is the order in which Next and Back go through the pages.
        for (CPropertyPage* p : std::initializer_list<CPropertyPage*>{&file, &csv, &sql, &table, &fields})
            sheet.AddPage(p);
        sheet.SetWizardMode();
    }
    void TearDown() override
    {
        if (sheet.GetSafeHwnd())
            sheet.DestroyWindow();
        WizardTest::TearDown();
    }
    static void SetDriverFormat(const std::u16string& format)
    {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Jet\\4.0\\Engines\\Text", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  0);
        // The size counts bytes and takes in the closing zero: TabDelimited has 12 characters,
        // which makes 26 bytes.
        RegSetValueExW(h, u"Format", 0, REG_SZ, reinterpret_cast<const BYTE*>(format.c_str()),
                       DWORD((format.size() + 1) * 2));
        RegCloseKey(h);
    }
    void Start()
    {
        ASSERT_TRUE(sheet.Create());
        Settle();
    }
    // Lets the pages that pass themselves press their buttons.
    static void Settle()
    {
        for (int i = 0; i < 20; ++i)
            vx::PumpMessages();
    }
    // Any value other than PSBTN_NEXT means Back. The command is sent and so handled at once;
    // Settle then lets the pages in between pass themselves on, so one press may cross several
    // pages.
    void Press(int button)
    {
        sheet.SendMessage(WM_COMMAND, button == PSBTN_NEXT ? ID_WIZNEXT : ID_WIZBACK, 0);
        Settle();
    }
    CString TextOf(CVxObj* obj) const
    {
        CString s;
        obj->GetText(s);
        return s;
    }
    // The object the label holds now (Back puts copies in place of the objects).
    CVxObj* FirstObject() const
    {
        CLayoutPage* page = doc.GetActivePage();
        POSITION pos = page->m_objects.GetHeadPosition();
        // An empty page has no head position and gives null.
        return pos ? page->m_objects.GetNextObj(pos) : nullptr;
    }

    CVeDoc doc;
    // Points to the object first put on the label. After Back the label holds copies, so tests
    // then go through FirstObject instead.
    CTextObj* text = nullptr;
    CDBSelectFileDlg file;
    CDBCsvConvDlg csv;
    CDBSqlServerDlg sql;
    CDBSelectTableDlg table;
    CDBSelectMergeFieldDlg fields;
    // Declared after the document and the pages, so it is destroyed before the things it refers
    // to.
    HostSheet sheet{&doc};
};

// One press of Next goes from the file page to the merge fields, because the conversion, server
// and table pages have nothing to ask about a plain CSV file. Back crosses the same pages the
// other way, and a second Next must connect again.
TEST_F(WizardPages, ACsvSourcePassesThePagesBetweenBothWays)
{
    vx::test::WriteAll(Path("people.csv"), "Name,City\nAnna,Szeged\nBela,Eger\n");
    file.m_path = W(Path("people.csv"));
    Start();
    EXPECT_EQ(sheet.GetActivePage(), &file);
    Press(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActivePage(), &fields);
    IVxDatabaseDocument* db = WizardDatabase(&doc);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->IsTableOpen());
    // For a text source the file name serves as the table name.
    EXPECT_EQ(doc.GetMergeBinding()->GetMergeTable(), CString(u"people.csv"));
    Press(PSBTN_BACK);
    EXPECT_EQ(sheet.GetActivePage(), &file);
    // Going back over a text source disconnects it.
    EXPECT_FALSE(db->IsTableOpen());
    Press(PSBTN_NEXT);
    EXPECT_EQ(sheet.GetActivePage(), &fields);
}

// Binds the label's text to a column, moves to another record, and goes back to see the original
// text return. The file has two records with different cities, so the text shows which record is
// in use.
TEST_F(WizardPages, BindingATextShowsTheRecordAndBackRestoresTheText)
{
    vx::test::WriteAll(Path("people.csv"), "Name,City\nAnna,Szeged\nBela,Eger\n");
    file.m_path = W(Path("people.csv"));
    Start();
    Press(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActivePage(), &fields);
    // One row for the one text object on the label.
    ASSERT_EQ(fields.m_rows.size(), 1u);
    EXPECT_EQ(fields.m_rows[0].text, CString(u"\"Before\""));
    // The choices carry entry numbers, never addresses.
    EXPECT_EQ(N(fields.BuildFieldChoices(0)), "#0;(Nincs)|#1;Name|#2;City");
    ASSERT_TRUE(fields.m_fieldGrid);
    EXPECT_EQ(fields.m_fieldGrid->item(0, 0)->data(Qt::UserRole).toInt(), 1);
    // Choosing City through the grid's cell binds the object.
    QTableWidgetItem* cell = fields.m_fieldGrid->item(0, 1);
    // The cell keeps the entry number as user data and the column name as its text; entry 2 is
    // City in the choices checked above.
    cell->setData(Qt::UserRole, 2);
    cell->setText(QStringLiteral("City"));
    // The first record is current at the start, so its city shows. Records count from 1, which
    // makes record 2 below the one with Eger.
    EXPECT_EQ(N(TextOf(text)), "Szeged");
    ASSERT_TRUE(text->m_mergeField);
    // Record 2 of the record grid shows in the preview's object.
    fields.OnRecordRowChange(2);
    EXPECT_EQ(N(TextOf(text)), "Eger");
    Press(PSBTN_BACK);
    EXPECT_EQ(sheet.GetActivePage(), &file);
    // Back has put a copy in place of the object, so the label is asked for what it holds now.
    CVxObj* now = FirstObject();
    ASSERT_TRUE(now);
    EXPECT_EQ(TextOf(now), CString(u"Before"));
    EXPECT_EQ(now->m_mergeField, nullptr);
}

// Rows and entries are passed as numbers: row 1 is the label's only object, entry 1 is Name and
// entry 0 is "(Nincs)". Binding shows Anna, and entry 0 must bring back "Before" and remove the
// merge field.
TEST_F(WizardPages, EntryZeroUnbindsAndGivesTheTextBack)
{
    vx::test::WriteAll(Path("people.csv"), "Name,City\nAnna,Szeged\n");
    file.m_path = W(Path("people.csv"));
    Start();
    Press(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActivePage(), &fields);
    fields.OnAfterEditField(1, 1);
    EXPECT_EQ(TextOf(text), CString(u"Anna"));
    fields.OnAfterEditField(1, 0);
    EXPECT_EQ(TextOf(text), CString(u"Before"));
    EXPECT_EQ(text->m_mergeField, nullptr);
    // Numbers outside the entries change nothing.
    fields.OnAfterEditField(1, 99);
    fields.OnAfterEditField(7, 1);
    // Entry 99 and row 7 do not exist, so the object must still be unbound after both calls.
    EXPECT_EQ(text->m_mergeField, nullptr);
}

// Converts a comma file for a driver set to tabs. The result has to be a new file beside the
// source, and the wizard must go on with that file instead of the original.
TEST_F(WizardPages, TheTextConversionWritesItsCopyAndOpensIt)
{
    SetDriverFormat(u"TabDelimited");
    const std::string folder = Path("conv");
    std::filesystem::create_directories(folder);
    vx::test::WriteAll(folder + "/data.txt", "a,b\n1,2\n");
    file.m_path = W(folder + "/data.txt");
    // Asks for the conversion, so Next stops at the conversion page instead of passing over it.
    file.m_convert = 1;
    Start();
    Press(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActivePage(), &csv);
    EXPECT_EQ(csv.m_prepared, 1);
    const auto cells = csv.PreviewCells();
    // The file has two lines, but the first supplies the column names, so the preview has a single
    // row with the cells 1 and 2.
    ASSERT_EQ(cells.size(), 1u);
    ASSERT_EQ(cells[0].size(), 2u);
    EXPECT_EQ(cells[0][1], CString(u"2"));
    // The answer is queued first, because the message box comes up while Press is still running.
    launchertest::Script({IDYES});
    Press(PSBTN_NEXT);
    // The copy takes the source's name with a 1 added. Every value is quoted, the separator is the
    // driver's tab, and lines end in a carriage return and a line feed.
    EXPECT_EQ(vx::test::ReadAll(folder + "/data1.csv"), "\"a\"\t\"b\"\r\n\"1\"\t\"2\"\r\n");
    EXPECT_EQ(sheet.GetActivePage(), &fields);
    // The file page now names the copy, and the binding's table name below must follow it.
    EXPECT_EQ(N(file.m_path), folder + "/data1.csv");
    CString table;
    table = doc.GetMergeBinding()->GetMergeTable();
    EXPECT_EQ(table, CString(u"data1.csv"));
}

// A machine that has never set the text driver: the driver's own comma holds, so a semicolon
// file as a spreadsheet exports it converts and opens as columns, accents and all.
TEST_F(WizardPages, ASemicolonFileConvertsWithoutADriverSettingAndOpensAsColumns)
{
    // SetUp has written the key, so deleting it has to succeed. This is what leaves the driver
    // without a format.
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Jet"), 0);
    const std::string folder = Path("semi");
    std::filesystem::create_directories(folder);
    // The literals are split because a hex escape takes in every hex digit that follows: without
    // the break, the "d" or "c" would become part of the escape.
    vx::test::WriteAll(folder + "/export.csv", "N\xC3\xA9v;V\xC3\xA1ros\n\xC3\x81rp\xC3\xA1" "d;P\xC3\xA9" "cs\n");
    file.m_path = W(folder + "/export.csv");
    file.m_convert = 1;
    Start();
    Press(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActivePage(), &csv);
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
    // "Pontosvessző" picked in the drop-down list, as the mouse or the arrow keys pick it.
    auto* combo = static_cast<CComboBox*>(csv.GetDlgItem(11290));
    ASSERT_TRUE(combo);
    auto* box = qobject_cast<QComboBox*>(combo->GetWidget());
    ASSERT_TRUE(box);
    // The index counts from 0, so this is the fourth entry. Setting it on the Qt box lets the
    // control report the change itself, with no message sent by the test.
    box->setCurrentIndex(3);
    Settle();
    CString shown;
    combo->GetWindowText(shown);
    EXPECT_EQ(shown, CString(u"Pontosvessz\u0151"));
    const auto cells = csv.PreviewCells();
    ASSERT_EQ(cells.size(), 1u); // the names are the header row
    ASSERT_EQ(cells[0].size(), 2u);
    // The cell is compared as UTF-16, so this also checks that the file's UTF-8 bytes were decoded
    // properly.
    EXPECT_EQ(cells[0][0], CString(u"\u00c1rp\u00e1d"));
    launchertest::Script({IDYES});
    Press(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActivePage(), &fields);
    // The semicolons have become commas, the values are quoted, and the accented letters are still
    // UTF-8 in the copy.
    EXPECT_EQ(vx::test::ReadAll(folder + "/export1.csv"),
              "\"N\xC3\xA9v\",\"V\xC3\xA1ros\"\r\n\"\xC3\x81rp\xC3\xA1" "d\",\"P\xC3\xA9" "cs\"\r\n");
    IVxDatabaseDocument* db = WizardDatabase(&doc);
    ASSERT_TRUE(db && db->IsTableOpen());
    CDBCtl* ctl = db->GetDBCtl();
    ASSERT_EQ(ctl->GetFieldCount(), 2);
    // Field numbers start at 0, so field 1 is the second column.
    EXPECT_EQ(ctl->GetFieldName(1), CString(u"V\u00e1ros"));
    EXPECT_EQ(N(fields.BuildFieldChoices(0)), "#0;(Nincs)|#1;N\xC3\xA9v|#2;V\xC3\xA1ros");
}

// The copy exists by the time the question is asked, so answering No has to delete it again and
// leave the conversion page active. The second half uses that page to try a delimiter the file
// does not contain.
TEST_F(WizardPages, AnsweringNoRemovesTheCopyAndStays)
{
    SetDriverFormat(u"TabDelimited");
    vx::test::WriteAll(Path("data.txt"), "a,b\n1,2\n");
    file.m_path = W(Path("data.txt"));
    file.m_convert = 1;
    Start();
    Press(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActivePage(), &csv);
    launchertest::Script({IDNO});
    Press(PSBTN_NEXT);
    EXPECT_EQ(sheet.GetActivePage(), &csv);
    EXPECT_FALSE(std::filesystem::exists(Path("data1.csv")));
    // Semicolon is not the file's delimiter: the whole line is one field.
    auto* combo = static_cast<CComboBox*>(csv.GetDlgItem(11290));
    ASSERT_TRUE(combo);
    combo->SetCurSel(3);
    // The selection was set by the program, so the test sends the change notification itself to
    // have the preview split the file again.
    csv.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(11290, CBN_SELCHANGE)), 0);
    ASSERT_EQ(csv.PreviewCells().size(), 1u);
    ASSERT_EQ(csv.PreviewCells()[0].size(), 1u);
    EXPECT_EQ(csv.PreviewCells()[0][0], CString(u"1,2"));
}

// The conversion page cannot write fixed-length text. Next must therefore show a message and end
// up on the file page again.
TEST_F(WizardPages, AnUnusableDriverFormatGoesBack)
{
    SetDriverFormat(u"FixedLength");
    vx::test::WriteAll(Path("data.txt"), "a,b\n");
    file.m_path = W(Path("data.txt"));
    file.m_convert = 1;
    Start();
    // Queued before Next is pressed, so the message box finds its answer waiting.
    launchertest::Script({IDOK});
    Press(PSBTN_NEXT);
    EXPECT_EQ(sheet.GetActivePage(), &file);
    ASSERT_FALSE(vx::MessageBoxRecord().empty());
    EXPECT_EQ(N(vx::MessageBoxRecord().back().text), "A text driver beállításai helytelenek.");
}

TEST_F(WizardPages, AMissingFileStaysOnTheFilePage)
{
    file.m_path = W(Path("gone.csv"));
    Start();
    launchertest::Script({IDOK});
    Press(PSBTN_NEXT);
    EXPECT_EQ(sheet.GetActivePage(), &file);
    ASSERT_FALSE(vx::MessageBoxRecord().empty());
    // The message names the file without its folder and extension: gone.csv becomes "gone".
    EXPECT_EQ(N(vx::MessageBoxRecord().back().text), "gone nem található.");
}

// The file contains only an "x", so the choices the page makes for a workbook can rest on nothing
// but its name.
TEST_F(WizardPages, BrowseTakesTheChosenFileAndItsChoices)
{
    const std::string book = Path("book.xlsx");
    vx::test::WriteAll(book, "x");
    Start();
    vx::CommonDialogAnswer answer;
    answer.paths = {W(book)};
    // The scripted answer has to be in place before the button is pressed, because the file dialog
    // runs inside that SendMessage. The script is reset afterwards so that it does not reach other
    // tests.
    vx::ScriptCommonDialogs({answer});
    file.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(10161, BN_CLICKED)), 0);
    Settle();
    vx::ScriptCommonDialogs({}, false);
    EXPECT_EQ(N(file.m_path), book);
    CString shown;
    file.GetDlgItemText(10160, shown);
    EXPECT_EQ(N(shown), book);
    // A workbook: read-only only, no delimiter conversion.
    EXPECT_FALSE(file.GetDlgItem(10163)->IsWindowEnabled());
    EXPECT_FALSE(file.GetDlgItem(10165)->IsWindowEnabled());
    // The page switches to read-only by itself, since the other choice is disabled for a workbook.
    EXPECT_EQ(file.m_editMode, 1);
}

TEST_F(WizardPages, CancelledBrowseKeepsThePath)
{
    file.m_path = W(Path("kept.csv"));
    Start();
    vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDCANCEL}});
    file.SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(10161, BN_CLICKED)), 0);
    vx::ScriptCommonDialogs({}, false);
    EXPECT_EQ(N(file.m_path), Path("kept.csv"));
    // The path is still that of a CSV file, so the choice a workbook would disable stays
    // available.
    EXPECT_TRUE(file.GetDlgItem(10163)->IsWindowEnabled());
}

} // namespace

namespace {

TEST_F(WizardPages, TheTableTreeShowsThePicturesOfItsRoles)
{
    const std::string book = Path("book.xlsx");
    // The workbook is really opened in this test, so it needs a proper file. It works on a copy in
    // the test's own folder.
    std::filesystem::copy_file(std::string(VxTestPath("VX_SOURCE_DIR")) + "/editor/launcher/tests/fixtures/book.xlsx", book);
    file.m_path = W(book);
    Start();
    Press(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActivePage(), &table);
    CTreeCtrl& tree = table.m_tree;
    ASSERT_NE(tree.GetImageList(TVSIL_NORMAL), nullptr);
    EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL)->GetImageCount(), 8);
    struct Shown {
        std::string text;
        int image;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> shown;
    // Turns the list into one line of text and picture pairs, so a failed comparison shows both
    // trees in readable form.
    auto print = [](const std::vector<Shown>& v) {
        std::string out;
        for (const Shown& s : v)
            out += s.text + ":" + std::to_string(s.image) + " ";
        return out;
    };
    // Visits an item, then its children, then its next sibling, so the list comes out in the order
    // the tree shows. A lambda cannot call itself by name, hence the std::function.
    std::function<void(HTREEITEM)> walk = [&](HTREEITEM h) {
        for (; h; h = tree.GetNextSiblingItem(h)) {
            int image = -1, selected = -1;
            tree.GetItemImage(h, image, selected);
            // The picture must not change when the item is selected.
            EXPECT_EQ(image, selected);
            shown.push_back({N(tree.GetItemText(h)), image});
            walk(tree.GetChildItem(h));
        }
    };
    walk(tree.GetRootItem());
    // The workbook, its worksheets and the (empty) named ranges.
    EXPECT_EQ(print(shown), print({{book, kTreeDatabase},
                                   {"Munkalapok", kTreeSheets},
                                   {"My Data", kTreeSheet},
                                   {"People", kTreeSheet},
                                   {"Névvel ellátott tartományok", kTreeSheets}}));
}

// An item reference pairs an item handle with its tree, so that GetParent can be asked of the
// reference itself. The test walks from the root to the group and its tables and back, then reads
// the chosen table through the selection.
TEST_F(WizardPages, TheTableTreeIsFilledAndReadThroughItemReferences)
{
    const std::string db = Path("people.mdb");
    vx::test::Sql(db, "CREATE TABLE People (Name TEXT); CREATE TABLE Towns (Town TEXT);");
    file.m_path = W(db);
    Start();
    Press(PSBTN_NEXT);
    ASSERT_EQ(sheet.GetActivePage(), &table);
    CTreeCtrlEx& tree = table.m_tree;
    // The root is the database; it has no parent, still in this tree.
    const CTreeItemRef root = tree.GetRootItem();
    ASSERT_NE(root.m_hItem, nullptr);
    EXPECT_EQ(root.m_pTree, &tree);
    EXPECT_EQ(root.m_hItem, table.m_rootItem.m_hItem);
    EXPECT_EQ(N(tree.GetItemText(root.m_hItem)), db);
    const CTreeItemRef none = root.GetParent();
    EXPECT_EQ(none.m_hItem, nullptr);
    EXPECT_EQ(none.m_pTree, &tree);
    // The tables under their group, in the order added; the last one is the fill's last item.
    const CTreeItemRef tables(tree.GetChildItem(root.m_hItem), &tree);
    ASSERT_EQ(tables.m_hItem, table.m_group1);
    EXPECT_EQ(tables.GetParent().m_hItem, root.m_hItem);
    std::vector<std::string> names;
    // Ends up as the last table in the group, which is compared with the page's own m_lastItem and
    // then selected.
    HTREEITEM last = nullptr;
    for (HTREEITEM h = tree.GetChildItem(tables.m_hItem); h; h = tree.GetNextSiblingItem(h)) {
        names.push_back(N(tree.GetItemText(h)));
        EXPECT_EQ(CTreeItemRef(h, &tree).GetParent().m_hItem, tables.m_hItem);
        last = h;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"People", "Towns"}));
    EXPECT_EQ(table.m_lastItem.m_hItem, last);
    EXPECT_EQ(table.m_lastItem.m_pTree, &tree);
    // The first table is selected; choosing another is read back through the selection.
    const CTreeItemRef selected = tree.GetSelectedItem();
    EXPECT_EQ(N(tree.GetItemText(selected.m_hItem)), "People");
    EXPECT_EQ(selected.GetParent().m_hItem, tables.m_hItem);
    ASSERT_TRUE(tree.SelectItem(last));
    CString chosen;
    // The result 1 means that a table was read and its name stored in chosen. With the root
    // selected the result is 0.
    EXPECT_EQ(table.SelectedItem(chosen), 1);
    EXPECT_EQ(N(chosen), "Towns");
    // The root is not a table.
    ASSERT_TRUE(tree.SelectItem(root.m_hItem));
    EXPECT_EQ(table.SelectedItem(chosen), 0);
}

// Tables and queries each have a picture of their own, while views, worksheets and named ranges
// all share kTreeSheet.
TEST(TableTree, TablesQueriesAndViewsHaveTheirPictures)
{
    const TableTreeGroups access = BuildTableGroups(u"mdb", {u"People"}, {u"Adults"}, {u"Old"}, false);
    ASSERT_EQ(access.first.size(), 1u);
    EXPECT_EQ(access.first[0].image, kTreeTable);
    ASSERT_EQ(access.second.size(), 2u);
    EXPECT_EQ(access.second[0].image, kTreeQuery);
    EXPECT_EQ(access.second[1].image, kTreeSheet);
    const TableTreeGroups book = BuildTableGroups(u"xlsx", {u"Sheet1$", u"Prices"}, {}, {}, false);
    EXPECT_EQ(book.first[0].image, kTreeSheet);
    EXPECT_EQ(book.second[0].image, kTreeSheet);
}

} // namespace
