// The library document against a real library.idx and real files in a temporary folder.
#include "docfixture.h"

#include "vx/data/libraryschema.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiobj.h"
#include "vx/gdi/thumbnail.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include "vx/testing/sqlfile.h"
#include "vx/testing/testapp.h"

#include <filesystem>

using namespace vx::contents;
using vx::data::Variant;
namespace fs = std::filesystem;

namespace vx::test {

namespace {

// Appends folder rows (location, attribute, printer id, folder id) to a table of the open doc.
void AddFolderRows(CContentCtl& c, const char16_t* table, const std::vector<std::tuple<CString, int, int, int>>& rows)
{
    // Asserting inside a helper has one catch: a failed ASSERT returns from this function alone,
    // so the calling test carries on and may fail again further down. The first failure reported
    // is the one to read.
    ASSERT_EQ(c.OpenTable(table, false), 1);
    for (const auto& [location, atr, prt, id] : rows) {
        // Field numbers and values are matched by position: 0 takes the location, 1 the attribute,
        // 2 the printer id and 3 the folder id. Reordering one array without the other would put a
        // number into the wrong column.
        vx::data::VariantArray fields{Variant::I4(0), Variant::I4(1), Variant::I4(2), Variant::I4(3)};
        vx::data::VariantArray values{Variant::Bstr(std::u16string(location.View())), Variant::I4(atr), Variant::I4(prt),
                                      Variant::I4(id)};
        ASSERT_EQ(c.AddNewValues(Variant::Array(std::move(fields)), Variant::Array(std::move(values))), 1);
    }
    c.Update();
    c.CloseRecordset();
}

// Reads column 0 of the table in recordset order through a control of its own, so no document has
// to be open. A database that fails to open gives an empty list, the same as an empty table, so
// callers check for particular rows or an exact size.
std::vector<std::u16string> Locations(const CString& database, const char16_t* table)
{
    CContentCtl c;
    std::vector<std::u16string> out;
    if (!c.OpenDatabase(database, true))
        return out;
    if (c.OpenTable(table, false)) {
        c.MoveFirst();
        while (!c.IsEOF()) {
            out.emplace_back(c.GetFieldText(0).View());
            c.MoveNext();
        }
    }
    c.CloseRecordset();
    return out;
}

} // namespace

// The library's rows as the trees are built from them, and written back.
class DocFolders : public DocTest {
protected:
    // Writes the rows into a fresh library and opens it again.
    using Rows = std::vector<std::tuple<CString, int, int, int>>;
    // The first Open creates library.idx with its tables. The library must be closed before rows
    // are appended, because closing writes the document's own trees back. The document object
    // lives on until the rows are in, since it supplies the base folder path, and the second Open
    // then builds the trees from those rows.
    void LoadRows(const Rows& rows, const char16_t* table = vx::data::kFolderLibraryTable, const Rows& transferRows = {})
    {
        Open();
        doc->CloseLibrary();
        CContentCtl c;
        ASSERT_EQ(c.OpenDatabase(doc->GetBaseFolder() + u"/library.idx", false), 1);
        AddFolderRows(c, table, rows);
        if (!transferRows.empty())
            AddFolderRows(c, vx::data::kFolderTransferTable, transferRows);
        // The control lets go of the file before the document opens it again.
        c.Close();
        doc.reset();
        Open();
    }
};

TEST_F(DocFolders, PathsFindTheFixedRootsAndFoldersByExactNames)
{
    // The rows go into two tables: the unclassified folders into the library table, the settings
    // folders of one printer into the transfer table. Parents stand before their children, which
    // the loader needs.
    LoadRows({{u"~UnclassifiedFolder\\A", 0, 0, 100}, {u"~UnclassifiedFolder\\A\\B", 0, 0, 101}},
             vx::data::kFolderLibraryTable,
             {{u"~ConfigFolder_Vellix VX-500\\X", 2, 0x5130, 102},
              {u"~ConfigFolder_Vellix VX-500\\X\\Y", 2, 0x5130, 103},
              {u"~ConfigFolder_Vellix VX-500\\X\\Y\\Z", 2, 0x5130, 104}});
    ASSERT_TRUE(doc->IsLibraryOpen());
    FolderNode* unclassified = &doc->UnclassifiedRoot();
    EXPECT_EQ(doc->GetFolderByPath(u"~UnclassifiedFolder"), unclassified);
    // A trailing backslash is ignored, and so is a leading component with the library root's own
    // name, as the next lookup shows.
    EXPECT_EQ(doc->GetFolderByPath(u"~UnclassifiedFolder\\"), unclassified);
    EXPECT_EQ(doc->GetFolderByPath(u"Könyvtár\\~UnclassifiedFolder"), unclassified);
    FolderNode* b = doc->GetFolderByPath(u"~UnclassifiedFolder\\A\\B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, u"B");
    // Lookup by path respects case, so "a" does not find "A". Name clashes on renaming are judged
    // without case, so the two comparisons must not be swapped for one another.
    EXPECT_EQ(doc->GetFolderByPath(u"~UnclassifiedFolder\\a"), nullptr);
    // The path has two components but leads to the filter root itself, not to a child of it.
    EXPECT_EQ(doc->GetFolderByPath(u"~FilterFolder\\~CsvFolder"), &doc->FilterRoot());
    EXPECT_EQ(doc->GetFolderByPath(u"~Nowhere"), nullptr);

    // Four levels down, the folder still reports the kind and printer id of the settings root it
    // hangs under, and its path is rebuilt to exactly the string it was found by.
    FolderNode* z = doc->GetFolderByPath(u"~ConfigFolder_Vellix VX-500\\X\\Y\\Z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(doc->GetFolderKind(z), kKindPrinterConfig);
    EXPECT_EQ(doc->GetFolderPrinterId(z), 0x5130);
    EXPECT_EQ(doc->GetFolderSide(z), 1);
    EXPECT_EQ(doc->GetFolderPath(z), u"~ConfigFolder_Vellix VX-500\\X\\Y\\Z");

    // The fixed roots: names, ids and kinds.
    struct Root {
        const char16_t* path;
        int id;
        int kind;
    };
    // A settings root takes 10000 plus its printer id: 0x5130 is 20784, so the VX-500 root is
    // 30784 and the VX-700 root 30785. These and the small fixed ids lie outside 100 to 1027, the
    // range handed to new folders, so a new folder cannot take a root's id.
    for (const Root& r : {Root{u"~UnclassifiedFolder", 1, 1}, Root{u"~FilterFolder", 2, 2}, Root{u"~DeletedContents", 6, 3},
                          Root{u"~FindFolder", 7, 4}, Root{u"Transfer Manager", 8, 5},
                          Root{u"~PcFolder_Vellix VX-500", 9, 6}, Root{u"~ConfigFolder_Vellix VX-500", 10000 + 0x5130, 7},
                          Root{u"~ConfigFolder_Vellix VX-700", 10000 + 0x5131, 7},
                          Root{u"~BackupFolder_Vellix VX-700", 11, 8}}) {
        FolderNode* node = doc->GetFolderByPath(r.path);
        ASSERT_NE(node, nullptr) << vx::ToUtf8(r.path);
        EXPECT_EQ(node->folderId, r.id) << vx::ToUtf8(r.path);
        EXPECT_EQ(doc->GetFolderKind(node), r.kind) << vx::ToUtf8(r.path);
        EXPECT_EQ(doc->GetFolderPathById(r.id).IsEmpty(), false);
    }
    EXPECT_EQ(doc->GetFolderKind(&doc->PrinterContentsRoot()), 9);
    EXPECT_EQ(doc->GetFolderKind(&doc->LibraryRoot()), 0);
    // The transfer root stands above the printers' roots and belongs to none of them, hence the
    // null answer. Callers have to allow for it.
    EXPECT_EQ(doc->GetRootFolder(&doc->TransferRoot()), nullptr);
    // Both printers have a backup folder; without an argument the VX-500 one is returned.
    EXPECT_EQ(doc->FindBackupFolder(), doc->GetFolderByPath(u"~BackupFolder_Vellix VX-500"));
    EXPECT_FALSE(doc->CanHoldFiles(doc->GetFolderByPath(u"~BackupFolder_Vellix VX-500")));
    EXPECT_TRUE(doc->CanHoldFiles(z));
    // The deleted contents are not a place to file into by this check, yet AddFile and
    // TransferItems do put records there in later tests. CanHoldFiles is therefore not the
    // condition those two go by.
    EXPECT_FALSE(doc->CanHoldFiles(&doc->DeletedRoot()));
}

TEST_F(DocFolders, RowsLoadInPreOrderAndARowBeforeItsParentEndsTheLevel)
{
    LoadRows({{u"~UnclassifiedFolder\\A", 0, 0, 100},
              {u"~UnclassifiedFolder\\A\\B", 0, 0, 101},
              {u"~UnclassifiedFolder\\C", 0, 0, 102},
              {u"~DeletedContents\\D", 1, 0, 103}});
    // One pass over the rows rebuilds the nesting: A\B follows A and becomes its child, then C
    // returns to the level of A. Sibling order is the order of the rows.
    auto& u = doc->UnclassifiedRoot();
    ASSERT_EQ(u.children.size(), 2u);
    EXPECT_EQ(u.children[0]->name, u"A");
    ASSERT_EQ(u.children[0]->children.size(), 1u);
    EXPECT_EQ(u.children[0]->children[0]->name, u"B");
    EXPECT_EQ(u.children[1]->name, u"C");
    ASSERT_EQ(doc->DeletedRoot().children.size(), 1u);
    EXPECT_EQ(doc->DeletedRoot().children[0]->attribute, 1);
    EXPECT_TRUE(doc->IsFolderIdUsed(103));
    // An id counts as deleted by where its folder hangs: 103 lies under the deleted root, 102
    // under the unclassified root.
    EXPECT_TRUE(doc->IsDeletedFolderId(103));
    EXPECT_FALSE(doc->IsDeletedFolderId(102));

    // The second half needs an empty library, so the shared base folder value is pointed at a
    // sibling folder. That has to happen before LoadRows, whose Open takes the base folder from
    // this value.
    doc->CloseLibrary();
    doc.reset();
    // The same rows with A\B first load nothing below the unclassified root.
    vx::data::WriteLibraryBaseFolderValue((base + u"2").View());
    LoadRows({{u"~UnclassifiedFolder\\A\\B", 0, 0, 101},
              {u"~UnclassifiedFolder\\A", 0, 0, 100},
              {u"~UnclassifiedFolder\\C", 0, 0, 102},
              {u"~DeletedContents\\D", 1, 0, 103}});
    // A\B is met while its parent is still unknown and stops the reading of that root's level, so
    // even the valid rows A and C after it are not loaded. The deleted root is read separately and
    // still gets D.
    EXPECT_TRUE(doc->UnclassifiedRoot().children.empty());
    EXPECT_EQ(doc->DeletedRoot().children.size(), 1u);
}

TEST_F(DocFolders, CloseAndReopenKeepIdsAttributesAndPrinterIds)
{
    Open();
    FolderNode* a = doc->NewFolderNode(&doc->UnclassifiedRoot(), u"A");
    doc->NewFolderNode(a, u"B");
    // The new folder takes attribute and printer id from the root it is created under: 2 and
    // 0x5131 under the VX-700 settings root, 3 and 0x5130 under the VX-500 backup root.
    FolderNode* x = doc->NewFolderNode(doc->GetFolderByPath(u"~ConfigFolder_Vellix VX-700"), u"X");
    doc->NewFolderNode(doc->GetFolderByPath(u"~BackupFolder_Vellix VX-500"), u"Y");
    doc->NewFolderNode(&doc->DeletedRoot(), u"D");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->attribute, 2);
    EXPECT_EQ(x->printerId, 0x5131);
    // The ids are copied out as numbers because the nodes belong to the document that Reopen
    // replaces. Afterwards the folders are looked up afresh by path.
    const int aId = a->folderId, xId = x->folderId;
    Reopen();
    FolderNode* a2 = doc->GetFolderByPath(u"~UnclassifiedFolder\\A");
    FolderNode* x2 = doc->GetFolderByPath(u"~ConfigFolder_Vellix VX-700\\X");
    FolderNode* y2 = doc->GetFolderByPath(u"~BackupFolder_Vellix VX-500\\Y");
    ASSERT_TRUE(a2 && x2 && y2);
    EXPECT_EQ(a2->folderId, aId);
    EXPECT_EQ(x2->folderId, xId);
    EXPECT_EQ(x2->attribute, 2);
    EXPECT_EQ(x2->printerId, 0x5131);
    EXPECT_EQ(y2->attribute, 3);
    EXPECT_EQ(y2->printerId, 0x5130);
    ASSERT_NE(doc->GetFolderByPath(u"~UnclassifiedFolder\\A\\B"), nullptr);
    ASSERT_NE(doc->GetFolderByPath(u"~DeletedContents\\D"), nullptr);
    // A new folder never takes an id read back.
    FolderNode* c = doc->NewFolderNode(&doc->UnclassifiedRoot(), u"C");
    // D was created last before the reopening and so holds the highest stored id. Being greater
    // than D's id means being greater than those of A, B, X and Y too.
    EXPECT_GT(c->folderId, doc->GetFolderByPath(u"~DeletedContents\\D")->folderId);
}

// The folder control is pointed at a separate package file and its table is created first;
// StoreFolderTree then writes into whatever that control has open. The rows are read back in
// order, as a later merge relies on parents standing before children.
TEST_F(DocFolders, StoreFolderTreeWritesTheAncestorsThenTheMarkedFolderAndItsSubtree)
{
    Open();
    FolderNode* a = doc->NewFolderNode(&doc->UnclassifiedRoot(), u"A");
    FolderNode* b = doc->NewFolderNode(a, u"B");
    doc->NewFolderNode(b, u"C");
    doc->NewFolderNode(a, u"Other");
    const CString package = Wide(dir.path()) + u"/package.idx";
    CContentCtl& f = doc->GetFolderCtl();
    ASSERT_EQ(f.CreateAndOpen(package), 1);
    ASSERT_EQ(f.CreateFolderLibraryTable(), 1);
    doc->StoreFolderTree(b);
    // The mark belongs to the written row. In memory the attribute is back at 0, so that closing
    // the library afterwards does not store the mark there.
    EXPECT_EQ(b->attribute, 0);
    ASSERT_EQ(f.OpenTable(vx::data::kFolderLibraryTable, false), 1);
    std::vector<std::pair<std::u16string, long long>> rows;
    f.MoveFirst();
    while (!f.IsEOF()) {
        Variant atr;
        f.GetFieldValue(1, atr);
        rows.emplace_back(f.GetFieldText(0).View(), atr.AsInt64());
        f.MoveNext();
    }
    f.CloseRecordset();
    // A is written as an ancestor so that B has a parent in the package, and it carries no mark. B
    // carries 65536 on top of its attribute 0, and its child C follows unmarked. The sibling
    // "Other" is left out.
    const std::vector<std::pair<std::u16string, long long>> want{
        {u"~UnclassifiedFolder\\A", 0}, {u"~UnclassifiedFolder\\A\\B", 65536}, {u"~UnclassifiedFolder\\A\\B\\C", 0}};
    EXPECT_EQ(rows, want);
    // Three rows were written but two nodes are listed, which matches B and C without the ancestor
    // A.
    EXPECT_EQ(doc->GetStoredNodes().size(), 2u);
}

TEST_F(DocFolders, TheLastFreeIdRefusesTheNextFolder)
{
    Open();
    int made = 0;
    // The loop ends when NewFolderNode returns null. The repeated name F does not stop it, so
    // creating a node does not check for a name clash; running out of ids is what ends it.
    while (doc->NewFolderNode(&doc->UnclassifiedRoot(), u"F"))
        ++made;
    // Ids run from 100 to 1027 inclusive, which is 928 folders. After that the allocator answers
    // -1.
    EXPECT_EQ(made, 1027 - 100 + 1);
    EXPECT_EQ(doc->AllocateFolderId(), -1);
}

TEST_F(DocFolders, RowsWithBadTypesOrIdsPastTheTableStopOrArePassedOver)
{
    // The middle row's id lies far beyond the table of ids. That row alone is skipped and reading
    // goes on, so A and C both load. A value of the wrong type is treated more strictly, as the
    // second half shows.
    LoadRows({{u"~UnclassifiedFolder\\A", 0, 0, 100},
              {u"~UnclassifiedFolder\\Big", 0, 0, 665350},
              {u"~UnclassifiedFolder\\C", 0, 0, 102}});
    auto& u = doc->UnclassifiedRoot();
    ASSERT_EQ(u.children.size(), 2u);
    EXPECT_EQ(u.children[1]->name, u"C");
    // A row whose attribute is text ends the level; the rows before it stay.
    doc->CloseLibrary();
    // Plain SQL is used because AddFolderRows can write the attribute only as an integer. The
    // library is closed beforehand, so the edit is not overwritten by the document's own write at
    // closing.
    Sql(vx::ToUtf8((doc->GetBaseFolder() + u"/library.idx").View()),
        "UPDATE FolderLibrary SET FOLDERATR = 'x' WHERE LOCATION = '~UnclassifiedFolder\\C';"
        "INSERT INTO FolderLibrary (LOCATION, FOLDERATR, PRTID, FOLDERID) VALUES ('~UnclassifiedFolder\\D', 0, 0, 103);");
    doc.reset();
    Open();
    // C now has text in its attribute and ends the level, so D after it is lost as well although
    // its own row is sound.
    ASSERT_EQ(doc->UnclassifiedRoot().children.size(), 1u);
    EXPECT_EQ(doc->UnclassifiedRoot().children[0]->name, u"A");
}

TEST_F(DocFolders, ClosingInLibraryModeLeavesTheTransferRowsAndAbsentPrintersKeepTheirs)
{
    // Both rows go into the transfer table. Q names a printer that has no root in this run, so it
    // has no node in the tree and has to survive the rewriting at close by other means.
    LoadRows({{u"~ConfigFolder_Vellix VX-500\\X", 2, 0x5130, 100}, {u"~ConfigFolder_Vellix VX-900\\Q", 2, 0x5139, 101}},
             vx::data::kFolderTransferTable);
    // The transfer side of this run has VX-500 and VX-700; VX-900 is absent and keeps its row.
    doc->CloseLibrary();
    auto rows = Locations(base + u"/library.idx", vx::data::kFolderTransferTable);
    EXPECT_NE(std::find(rows.begin(), rows.end(), u"~ConfigFolder_Vellix VX-900\\Q"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), u"~ConfigFolder_Vellix VX-500\\X"), rows.end());
    // A file of the absent printer's folder keeps its record through the next opening's purge.
    {
        CContentCtl c;
        ASSERT_EQ(c.OpenDatabase(base + u"/library.idx", false), 1);
        ASSERT_EQ(c.OpenTable(vx::data::kContentsTransferTable, false), 1);
        // Column 0 is the folder id, here 101 for the absent printer's folder, column 1 the file
        // path and column 2 the name shown. The file itself exists, so the missing printer is the
        // only thing that could make the purge drop this record.
        ContentRecord r;
        r[0] = Variant::I4(101);
        r[1] = Variant::Bstr(std::u16string(File("q.lbx").View()));
        r[2] = Variant::Bstr(u"q.lbx");
        r[7] = Variant::Bool(false);
        ASSERT_EQ(c.AddRecord(r, true), 1);
        c.Close();
    }
    // One opening and one closing run the purge and the rewriting of the table; the count is then
    // taken through a separate control.
    doc.reset();
    Open();
    doc->CloseLibrary();
    {
        CContentCtl c;
        ASSERT_EQ(c.OpenDatabase(base + u"/library.idx", true), 1);
        ASSERT_EQ(c.OpenTable(vx::data::kContentsTransferTable, false), 1);
        EXPECT_EQ(c.GetRecordCount(), 1);
        c.Close();
    }
    doc.reset();
    // In library mode the transfer side is never built: the table stays as it was.
    app.mode = 1;
    Open();
    EXPECT_EQ(doc->GetPrinterSetCount(), 0);
    doc->CloseLibrary();
    // Both rows remain, the one of the present printer and the one of the absent printer, since
    // the table was neither read into a tree nor written back.
    EXPECT_EQ(Locations(base + u"/library.idx", vx::data::kFolderTransferTable).size(), 2u);
}

TEST_F(DocFolders, MergeReusesFoldersByPathAndPassesOverOtherPrintersRows)
{
    Open();
    FolderNode* jobs = doc->NewFolderNode(&doc->UnclassifiedRoot(), u"Jobs");
    const CString package = Wide(dir.path()) + u"/package.idx";
    {
        CContentCtl p;
        ASSERT_EQ(p.CreateAndOpen(package), 1);
        p.CreateFolderLibraryTable();
        p.CreateFolderTransferTable();
        // The package uses ids of its own, 500 and 501. The merge must translate them, because the
        // local library numbers its folders independently.
        AddFolderRows(p, vx::data::kFolderLibraryTable,
                      {{u"~UnclassifiedFolder\\Jobs", 0, 0, 500}, {u"~UnclassifiedFolder\\Jobs\\New", 0, 0, 501}});
        // Both printers are present in this run. L carries the mark 65536 in addition to attribute
        // 2, which makes it the root of what was exported.
        AddFolderRows(p, vx::data::kFolderTransferTable,
                      {{u"~ConfigFolder_Vellix VX-700\\K", 2, 0x5131, 600},
                       {u"~ConfigFolder_Vellix VX-500\\L", 65536 + 2, 0x5130, 601}});
        p.Close();
    }
    // The existing folder asks once; OK goes on.
    vx::ScriptMessageBoxes({IDOK});
    ASSERT_TRUE(doc->MergeFolderTables(package));
    // Package id 500 maps to the folder that was already there, found by its path, and 501 to a
    // newly made one. File records of the package can be assigned to local folders through this
    // map.
    EXPECT_EQ(doc->GetImportIdMap()[500], jobs->folderId);
    FolderNode* added = doc->GetFolderByPath(u"~UnclassifiedFolder\\Jobs\\New");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(doc->GetImportIdMap()[501], added->folderId);
    FolderNode* l = doc->GetFolderByPath(u"~ConfigFolder_Vellix VX-500\\L");
    ASSERT_NE(l, nullptr);
    // The mark is taken off on reading: 65536 + 2 becomes 2, the usual attribute of a settings
    // folder.
    EXPECT_EQ(l->attribute, 2);
    EXPECT_NE(doc->GetFolderByPath(u"~ConfigFolder_Vellix VX-700\\K"), nullptr);
    // The marked row decides both locations, even though K's row stands before it in the table.
    EXPECT_EQ(doc->GetImportedRootLocation(), u"~ConfigFolder_Vellix VX-500\\L");
    EXPECT_EQ(doc->GetFirstImportedLocation(), u"~ConfigFolder_Vellix VX-500\\L");
}

// Undo -------------------------------------------------------------------------------------------

TEST_F(DocTest, OfElevenUndoStepsTenReturnAndNamesMatchWithoutCase)
{
    Open();
    FolderNode* f = doc->NewFolderNode(&doc->UnclassifiedRoot(), u"F0");
    // With the last argument true each rename records an undo step, so the loop produces the steps
    // F0 to F1, F1 to F2 and so on up to F10 to F11.
    for (int i = 1; i <= 11; ++i) {
        CString name;
        name.Format(u"F%d", i);
        ASSERT_TRUE(doc->RenameFolder(f, name, false, true));
    }
    EXPECT_EQ(doc->GetUndoManager().GetCount(), 10);
    // Ten of these eleven calls take the name from F11 back to F1. The eleventh finds the history
    // empty and must do nothing.
    for (int i = 0; i < 11; ++i)
        doc->Undo();
    // The first rename fell out of the history: F1 is as far back as it goes.
    EXPECT_EQ(f->name, u"F1");
    EXPECT_EQ(doc->GetUndoManager().GetCount(), 0);

    auto& undo = doc->GetUndoManager();
    // AddEntry puts its entry into the step begun last, so BeginStep has to come first. The two
    // steps here are filled by hand to exercise removal by name.
    undo.BeginStep(6);
    undo.AddEntry(u"~UnclassifiedFolder\\New", u"~UnclassifiedFolder\\Old", kUndoFolderRenamed, CString());
    undo.BeginStep(8);
    undo.AddEntry(u"~UnclassifiedFolder\\X\\Old", u"~UnclassifiedFolder\\Older", kUndoFolderMoved, CString());
    // The whole path is compared without case. The first step loses its entry; the second names
    // other paths and keeps its own. The emptied step stays in the list until RemoveEmpty takes it
    // out, so positions do not shift while entries are being removed.
    undo.RemoveByName(u"~unclassifiedfolder\\NEW");
    EXPECT_TRUE(undo.Steps()[0]->Entries().empty());
    EXPECT_EQ(undo.Steps()[1]->Entries().size(), 1u);
    undo.RemoveEmpty();
    EXPECT_EQ(undo.GetCount(), 1);
}

TEST_F(DocTest, RenamingThenDeletingAFolderDropsItsUndoStep)
{
    Open();
    FolderNode* a = doc->NewFolderNode(&doc->UnclassifiedRoot(), u"A");
    ASSERT_TRUE(doc->RenameFolder(a, u"B", false, true));
    EXPECT_EQ(doc->GetUndoManager().GetCount(), 1);
    doc->DeleteFolder(a);
    // The step refers to the folder by its path, and after the deletion nothing lies there any
    // more. Were the step kept, Undo would have a rename to take back on a folder that is gone.
    EXPECT_EQ(doc->GetUndoManager().GetCount(), 0);
    EXPECT_TRUE(doc->UnclassifiedRoot().children.empty());
}

TEST_F(DocTest, FolderNamesAreNumberedAndAFolderNeverGoesIntoItsOwnSubtree)
{
    Open();
    FolderNode* root = &doc->UnclassifiedRoot();
    doc->NewFolderNode(root, u"Name");
    FolderNode* x = doc->NewFolderNode(root, u"X");
    FolderNode* y = doc->NewFolderNode(root, u"Y");
    // With the third argument true a clash is settled by numbering. The clash is found without
    // case, but the new name keeps the case it was given in: "name" becomes "name(1)".
    ASSERT_TRUE(doc->RenameFolder(x, u"name", true, false));
    EXPECT_EQ(x->name, u"name(1)");
    // "Name" and "name(1)" are both taken by now, so the next free number is 2.
    ASSERT_TRUE(doc->RenameFolder(y, u"Name", true, false));
    EXPECT_EQ(y->name, u"Name(2)");
    // Two answers for the two renames below. With the third argument false a clash is refused
    // instead of numbered, and so is a name with an underscore.
    vx::ScriptMessageBoxes({IDOK, IDOK});
    EXPECT_FALSE(doc->RenameFolder(y, u"NAME", false, false));
    EXPECT_FALSE(doc->RenameFolder(y, u"a_b", false, false));

    FolderNode* a = doc->NewFolderNode(root, u"A");
    FolderNode* b = doc->NewFolderNode(a, u"B");
    FolderNode* sub = doc->NewFolderNode(b, u"Sub");
    // Moving A into its own child would cut the branch off from the root, so it is refused. The
    // next call is refused because A already lies directly under that parent.
    EXPECT_FALSE(doc->MoveFolder(a, b, 1));
    EXPECT_FALSE(doc->MoveFolder(a, root, 1));
    FolderNode* other = doc->NewFolderNode(root, u"Other");
    doc->NewFolderNode(other, u"B");
    // The target already holds a B, so the moved folder is renamed B(1). Sub's path changes with
    // it without Sub being touched, as paths are put together from the parents.
    ASSERT_TRUE(doc->MoveFolder(b, other, 1));
    EXPECT_EQ(b->name, u"B(1)");
    EXPECT_EQ(doc->GetFolderPathById(sub->folderId), u"~UnclassifiedFolder\\Other\\B(1)\\Sub");
    doc->Undo();
    // Undo takes back the position but not the numbering, so the folder returns to A as B(1).
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(doc->GetFolderPathById(sub->folderId), u"~UnclassifiedFolder\\A\\B(1)\\Sub");
}

// The two rule sets are not interchangeable: percent sign and underscore are refused in folder
// names but allowed in file names, and the colon is the other way round. StripInvalidFolderChars
// drops refused characters without putting anything in their place.
TEST(DocNames, FolderAndFileNameRulesDifferInTheirCharacters)
{
    EXPECT_FALSE(IsValidFolderName(u"50%"));
    EXPECT_FALSE(IsValidFolderName(u"a_b"));
    EXPECT_TRUE(IsValidFolderName(u"a:b"));
    EXPECT_TRUE(IsValidFileName(u"50%"));
    EXPECT_TRUE(IsValidFileName(u"a_b"));
    EXPECT_FALSE(IsValidFileName(u"a:b"));
    EXPECT_FALSE(IsValidFileName(u""));
    EXPECT_EQ(StripInvalidFolderChars(u"a_b%c<d>"), u"abcd");
}

// Drops ------------------------------------------------------------------------------------------

TEST_F(DocTest, DropFormatsAreChosenInTheirOrder)
{
    Open();
    struct EditorTable : IEditorLink {
        bool MakeThumbnail(const CString&, int, std::vector<BYTE>&) override { return false; }
        bool ExportDataObject(COleDataObject*, const CString&, int, int) override { return false; }
        bool IsSingleImageHtml(COleDataObject*, CString& url) override
        {
            url = u"http://host/a.png";
            return true;
        }
        CString GetUrlFromHtml(COleDataObject*) override { return u"http://host/page"; }
    } editor;
    vx::contents::SetShelverLinks({&editor, &converter2, &printers, &app});
    const BYTE some[4] = {1, 2, 3, 4};
    {
        COleDataSource s;
        // The four bytes are no valid HTML or bitmap. The choice is made from the formats on
        // offer, not from their content.
        s.CacheData(GetHtmlFormat(), some, 4);
        s.CacheData(CF_DIB, some, 4);
        COleDataObject o;
        o.Attach(&s);
        CString address;
        // The same data gives two answers: with the last argument false the HTML wins and the page
        // address is filled in, with true the bitmap is taken.
        EXPECT_EQ(doc->ChooseDropFormat(&o, address, false), GetHtmlFormat());
        EXPECT_EQ(address, u"http://host/page");
        EXPECT_EQ(doc->ChooseDropFormat(&o, address, true), CF_DIB);
    }
    {
        COleDataSource s;
        s.CacheData(CF_BITMAP, some, 4);
        s.CacheData(CF_ENHMETAFILE, some, 4);
        COleDataObject o;
        o.Attach(&s);
        CString address;
        // The enhanced metafile is preferred although the bitmap was put in first, so the order of
        // offering does not matter.
        EXPECT_EQ(doc->ChooseDropFormat(&o, address, true), CF_ENHMETAFILE);
        // CF_DIB itself was not offered; a plain bitmap is enough for the question to be answered
        // with yes.
        EXPECT_TRUE(HasPictureFormat(&o, CF_DIB));
        EXPECT_FALSE(HasPictureFormat(&o, CF_TEXT));
    }
    {
        COleDataSource s;
        s.CacheData(GetLayout3Format(), some, 4);
        s.CacheData(CF_TEXT, some, 4);
        COleDataObject o;
        o.Attach(&s);
        CString address;
        // Data offered under GetLayout3Format is reported as GetLayout35Format and goes before
        // text. Code that acts on the result must expect the returned format to differ from the
        // one on offer.
        EXPECT_EQ(doc->ChooseDropFormat(&o, address, true), GetLayout35Format());
    }
}

TEST_F(DocTest, FileDropsAreAcceptedWholeOrNotAtAll)
{
    Open();
    const CString good = File("good.lbx"), bad = File("bad.lbx");
    // The converter's verdict counts for a settings folder: one unsuitable file refuses the whole
    // drop there, while the same pair is accepted below for the unclassified root.
    converter2.unsuitable = {bad};
    FolderNode* config = doc->GetFolderByPath(u"~ConfigFolder_Vellix VX-500");
    auto can = [&](const std::vector<CString>& files, int list, FolderNode* target) {
        COleDataSource s;
        AddFileList(s, files);
        COleDataObject o;
        o.Attach(&s);
        return doc->CanDropFiles(&o, list, target);
    };
    EXPECT_TRUE(can({good}, 1, config));
    EXPECT_FALSE(can({good, bad}, 1, config));
    EXPECT_FALSE(can({good}, 1, doc->GetFolderByPath(u"~BackupFolder_Vellix VX-500")));
    EXPECT_TRUE(can({good, bad}, 0, &doc->UnclassifiedRoot()));
    EXPECT_FALSE(can({Wide(dir.path()) + u"/missing.lbx"}, 0, &doc->UnclassifiedRoot()));
    EXPECT_FALSE(can({File("x.exe")}, 0, &doc->UnclassifiedRoot()));
    EXPECT_TRUE(IsAcceptedFileName(u"A.LBX", 0));
    // 252 letters and the four characters of ".lbx" make 256, which is too long.
    EXPECT_FALSE(IsAcceptedFileName(CString(u'a', 252) + u".lbx", 0));
}

TEST_F(DocTest, ADroppedNameOverItsLimitIsRefused)
{
    Open();
    const std::string longName(300, 'n');
    COleDataSource s;
    // The name has 304 characters and no such file is created, so the refusal has to come without
    // the file being there.
    AddFileList(s, {Wide(dir.path() + "/" + longName + ".lbx")});
    COleDataObject o;
    o.Attach(&s);
    EXPECT_FALSE(doc->CanDropFiles(&o, 0, &doc->UnclassifiedRoot()));
    // The drop still reports success although nothing is filed. A true result therefore does not
    // mean that something was added.
    ASSERT_TRUE(doc->DropDataObject(&o, CString(), CString(), CString(), 0, false, nullptr, nullptr, CString()));
    EXPECT_TRUE(Names(u"~UnclassifiedFolder").empty());
}

TEST_F(DocTest, AThumbnailIsRebuiltOnceAfterItsFileChanged)
{
    Open();
    const CString picture = Wide(dir.path()) + u"/t.bmp";
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString(vx::ToUtf8(picture.View())), "BMP"));
    ASSERT_TRUE(doc->AddFile(picture, u"~UnclassifiedFolder", CString(), CString(), CString(), CString(), 0, false, nullptr,
                             true, false, -1));
    auto& c = doc->GetContentCtl();
    // Reads the thumbnail time of the record the content control currently stands on. It is valid
    // only between FindByVFileName and CloseRecordset; LoadThumbnail works on that same record.
    auto stampOf = [&] {
        Variant v;
        c.GetFieldValue(vx::data::kContentsThumbnailTime, v);
        return v;
    };
    ASSERT_TRUE(c.OpenFolder(u"~UnclassifiedFolder", false) && c.FindByVFileName(u"t.bmp"));
    // Adding the file left the time empty. The first LoadThumbnail builds the picture and sets the
    // time.
    EXPECT_TRUE(stampOf().IsEmptyOrNull());
    QImage shown;
    EXPECT_EQ(doc->LoadThumbnail(&shown), 1);
    EXPECT_EQ(shown.size(), QSize(96, 96));
    const Variant first = stampOf();
    ASSERT_EQ(first.vt(), VT_DATE);
    EXPECT_EQ(doc->LoadThumbnail(&shown), 1);
    // The return value is 1 both times, so the unchanged time is what shows that the second call
    // did not build the picture again.
    EXPECT_EQ(stampOf().AsDouble(), first.AsDouble());
    c.CloseRecordset();
    fs::remove(vx::ToUtf8(picture.View()));
    ASSERT_TRUE(c.OpenFolder(u"~UnclassifiedFolder", false) && c.FindByVFileName(u"t.bmp"));
    // With the file gone the result is 2 instead of 1, so callers can tell this case from a normal
    // load.
    EXPECT_EQ(doc->LoadThumbnail(&shown), 2);
    c.CloseRecordset();
}

// Filing ------------------------------------------------------------------------------------------

TEST_F(DocTest, FilingTwiceIntoOneFolderAddsOnceAndATq3StaysOffTheLibrarySide)
{
    Open();
    const CString label = File("A.lbx");
    ASSERT_TRUE(doc->AddFile(label, u"~UnclassifiedFolder", CString(), u"first", CString(), CString(), 0, false, nullptr,
                             false, false, -1));
    // The file is already in the folder, so no second record is made. With the eighth argument
    // true the existing record takes the new address, "second".
    ASSERT_TRUE(doc->AddFile(label, u"~UnclassifiedFolder", CString(), u"second", CString(), CString(), 0, true, nullptr,
                             false, false, -1));
    EXPECT_EQ(Names(u"~UnclassifiedFolder"), std::vector<std::u16string>{u"A.lbx"});
    EXPECT_EQ(Field(u"~UnclassifiedFolder", u"A.lbx", vx::data::kContentsUrl).AsString(), u"second");
    // The record carries a thumbnail of the file (the editor is not there: a picture only).
    const CString picture = Wide(dir.path()) + u"/p.bmp";
    {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString(vx::ToUtf8(picture.View())), "BMP"));
    }
    ASSERT_TRUE(doc->ImportFileRecord(picture, u"~UnclassifiedFolder"));
    std::vector<BYTE> bmp;
    auto& c = doc->GetContentCtl();
    ASSERT_TRUE(c.OpenFolder(u"~UnclassifiedFolder", false) && c.FindByVFileName(u"p.bmp"));
    c.GetFieldBytes(vx::data::kContentsBitmap, bmp);
    c.CloseRecordset();
    // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes together. Bytes
    // 18 and 22 are the low bytes of width and height, and 96 fits into one byte.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[18], 96);
    EXPECT_EQ(bmp[22], 96);

    const CString tq3 = File("T.tq3");
    // The extension decides by side: a .tq3 is refused by the library folder and accepted by the
    // printer's settings folder.
    EXPECT_FALSE(doc->AddFile(tq3, u"~UnclassifiedFolder", CString(), CString(), CString(), CString(), 0, false, nullptr,
                              true, false, -1));
    EXPECT_TRUE(doc->AddFile(tq3, u"~ConfigFolder_Vellix VX-500", CString(), CString(), CString(), CString(), 0, false,
                             nullptr, true, false, -1));
    EXPECT_FALSE(doc->AddFile(Wide(dir.path()) + u"/none.lbx", u"~UnclassifiedFolder", CString(), CString(), CString(),
                              CString(), 0, false, nullptr, true, false, -1));
}

TEST_F(DocTest, DroppedFilesOnASettingsFolderGetTitlesKeysAndALibraryRecord)
{
    Open();
    // The converter allows titles of 8 characters, while the file name has 21, so the title has to
    // be shortened on the way in.
    converter2.base.limit = 8;
    const CString label = File("A long label name.lbx");
    const CString other = File("B.lbx");
    FolderNode* config = doc->GetFolderByPath(u"~ConfigFolder_Vellix VX-500");
    // Key 1 is taken by a file of the folder.
    ASSERT_TRUE(doc->AddFile(other, u"~ConfigFolder_Vellix VX-500", CString(), CString(), CString(), CString(), 0, false,
                             nullptr, true, false, 1));
    COleDataSource s;
    AddFileList(s, {label});
    COleDataObject o;
    o.Attach(&s);
    std::vector<CString> added;
    ASSERT_TRUE(doc->DropDataObject(&o, CString(), CString(), CString(), 0, false, nullptr, &added,
                                    u"~ConfigFolder_Vellix VX-500"));
    EXPECT_EQ(added.size(), 1u);
    // The converter was set up for the printer of the target folder, which DropDataObject got from
    // the folder's path.
    EXPECT_EQ(converter2.initializedFor, 0x5130);
    const Variant title = Field(u"~ConfigFolder_Vellix VX-500", u"A long label name.lbx", vx::data::kContentsTitle);
    ASSERT_EQ(title.vt(), VT_BSTR);
    EXPECT_LE(title.AsString().size(), 8u);
    // Key 1 belongs to B.lbx, so the dropped file gets the next free one, 2.
    EXPECT_EQ(Field(u"~ConfigFolder_Vellix VX-500", u"A long label name.lbx", vx::data::kContentsTransAtr).AsInt64(), 2);
    // The label is filed in the library too.
    EXPECT_EQ(Names(u"~UnclassifiedFolder"), std::vector<std::u16string>{u"A long label name.lbx"});
    (void)config;
}

TEST_F(DocTest, ADesktopFileDropIsFiledWhereItLies)
{
    vx::EnsureTestApplication();
    Open();
    const CString label = File("dropped.lbx");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(vx::ToUtf8(label.View())))});
    COleDataObject o;
    o.AttachMime(&mime);
    std::vector<CString> added;
    ASSERT_TRUE(doc->DropDataObject(&o, CString(), CString(), CString(), 0, false, nullptr, &added, CString()));
    ASSERT_EQ(added.size(), 1u);
    // The path in the list is the file's own, so no copy was made in the contents folder. With no
    // target folder given, the record lands in the unclassified folder.
    EXPECT_EQ(added[0], label);
    EXPECT_EQ(Names(u"~UnclassifiedFolder"), std::vector<std::u16string>{u"dropped.lbx"});
    EXPECT_EQ(Field(u"~UnclassifiedFolder", u"dropped.lbx", vx::data::kContentsFilePath).AsString(), label.View());
    // Dropped again: already there, so listed and not added twice.
    ASSERT_TRUE(doc->DropDataObject(&o, CString(), CString(), CString(), 0, false, nullptr, &added, CString()));
    // The call appends to the caller's list without clearing it: one entry from each drop,
    // although the folder holds one record.
    EXPECT_EQ(added.size(), 2u);
    EXPECT_EQ(Names(u"~UnclassifiedFolder").size(), 1u);
}

TEST_F(DocTest, TwoTextDropsInOneSecondShareTheStamp)
{
    Open();
    COleDataSource s;
    // The first line holds nothing but blanks and is passed over when the name is chosen. The next
    // line becomes the name with its two leading spaces kept. The size passed includes the closing
    // zero.
    const char text[] = "\t \n  Shopping list\nmilk\n";
    s.CacheData(CF_TEXT, text, sizeof text);
    COleDataObject o;
    o.Attach(&s);
    std::vector<CString> added;
    ASSERT_TRUE(doc->DropDataObject(&o, CString(), CString(), CString(), 0, false, nullptr, &added, CString()));
    ASSERT_TRUE(doc->DropDataObject(&o, CString(), CString(), CString(), 0, false, nullptr, &added, CString()));
    ASSERT_EQ(added.size(), 2u);
    const CString first = added[0], second = added[1];
    ASSERT_EQ(first.Right(4), u".txt");
    // Cuts off the four characters of ".txt", leaving folder and stamp.
    const CString stamp = first.Left(first.GetLength() - 4);
    // A clock tick between the drops gives a new stamp; within one second the second is stamp0.
    if (second.Left(stamp.GetLength()) == stamp)
        EXPECT_EQ(second, stamp + u"0.txt");
    // Dropped text has no file of its own, so one is written into the contents folder.
    EXPECT_TRUE(first.Left(contents.GetLength() + 1) == contents + u"/");
    auto names = Names(u"~UnclassifiedFolder");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], u"  Shopping list");
    // The shown names clash even when the stamps differ, so the second record is numbered [1]
    // whatever the clock did.
    EXPECT_EQ(names[1], u"  Shopping list[1]");
}

TEST_F(DocTest, StampedNamesCountOnInHexadecimalWithinOneSecond)
{
    const CString folder = Wide(dir.path());
    // Tried until both names fall in one second (a tick between them gives a new stamp).
    bool checked = false;
    for (int attempt = 0; attempt < 5 && !checked; ++attempt) {
        const CString first = MakeTimeStampFileName(folder, u"txt");
        // The file has to exist before the second call, because the suffix is added when the plain
        // stamped name is already taken on disk. The temporary stream is closed at the end of the
        // statement.
        std::ofstream(vx::ToUtf8(first.View())) << "1";
        const CString second = MakeTimeStampFileName(folder, u"txt");
        const CString stem = first.Left(first.GetLength() - 4);
        // A second passed between the two calls, so this attempt proves nothing. The file is
        // removed and the next attempt starts over.
        if (second.Left(stem.GetLength()) != stem) {
            fs::remove(vx::ToUtf8(first.View()));
            continue;
        }
        EXPECT_EQ(second, stem + u"0.txt");
        EXPECT_EQ(first.Find(u':'), -1);
        checked = true;
    }
    // Five attempts that each straddled a tick would otherwise pass without having compared
    // anything.
    EXPECT_TRUE(checked);
}

TEST_F(DocTest, APictureLyingAboutItsSizeWritesNothing)
{
    Open();
    // A 40-byte header and 16 bytes of pixels. The header claims 200 rows of 600 bytes, 120000 in
    // all, so the size has to be checked against the block before a pixel is read.
    std::vector<BYTE> dib(40 + 16, 0);
    dib[0] = 40;
    dib[4] = 200; // 200 x 200 at 24 bits, far more rows than the block holds
    dib[8] = 200;
    dib[12] = 1;
    dib[14] = 24;
    COleDataSource s;
    s.CacheData(CF_DIB, dib.data(), dib.size());
    COleDataObject o;
    o.Attach(&s);
    EXPECT_FALSE(doc->DropDataObject(&o, CString(), CString(), CString(), 0, false, nullptr, nullptr, CString()));
    EXPECT_TRUE(Names(u"~UnclassifiedFolder").empty());
    // The refusal must come before a file is created, or an empty picture would be left in the
    // contents folder without a record.
    EXPECT_TRUE(fs::is_empty(fs::path(vx::ToUtf8(contents.View()))));
}

// Moving, copying, renaming and deleting ---------------------------------------------------------

TEST_F(DocTest, CopiesAreNumberedAndRenamesReachEveryFolderOrNone)
{
    Open();
    FolderNode* root = &doc->UnclassifiedRoot();
    doc->NewFolderNode(root, u"One");
    doc->NewFolderNode(root, u"Two");
    const CString a = File("A.lbx"), other = File("other.lbx"), b = File("B.lbx");
    auto file = [&](const CString& path, const CString& folder, const CString& name) {
        return doc->AddFile(path, folder, name, CString(), CString(), CString(), 0, false, nullptr, true, false, -1);
    };
    ASSERT_TRUE(file(a, u"~UnclassifiedFolder", CString()));
    ASSERT_TRUE(file(a, u"~UnclassifiedFolder\\One", CString()));
    // A different file filed under the same shown name. It separates what goes by name from what
    // goes by path in the steps below.
    ASSERT_TRUE(file(other, u"~UnclassifiedFolder\\Two", u"A.lbx"));
    ASSERT_TRUE(file(b, u"~UnclassifiedFolder", CString()));
    CString name = u"A.lbx";
    // The name is passed by reference and comes back as the one actually used. A copy leaves the
    // source folder as it was.
    ASSERT_TRUE(doc->TransferItems(name, u"~UnclassifiedFolder\\One", u"~UnclassifiedFolder\\Two", true, false));
    EXPECT_EQ(name, u"A[1].lbx");
    EXPECT_EQ(Names(u"~UnclassifiedFolder\\One"), std::vector<std::u16string>{u"A.lbx"});

    // The root holds another file named B.lbx: the rename is refused in every folder.
    EXPECT_FALSE(doc->RenameFile(u"A.lbx", u"b.LBX", u"~UnclassifiedFolder\\One", a));
    EXPECT_EQ(Names(u"~UnclassifiedFolder\\One"), std::vector<std::u16string>{u"A.lbx"});
    EXPECT_EQ(Names(u"~UnclassifiedFolder\\Two"), (std::vector<std::u16string>{u"A.lbx", u"A[1].lbx"}));
    ASSERT_TRUE(doc->RenameFile(u"A.lbx", u"C.lbx", u"~UnclassifiedFolder\\One", a));
    EXPECT_EQ(Names(u"~UnclassifiedFolder"), (std::vector<std::u16string>{u"C.lbx", u"B.lbx"}));
    EXPECT_EQ(Names(u"~UnclassifiedFolder\\One"), std::vector<std::u16string>{u"C.lbx"});
    // The numbered copy A[1].lbx points to the renamed file and becomes C.lbx too. The record
    // still called A.lbx belongs to other.lbx and is left alone, so the rename follows the file
    // path and not the shown name.
    EXPECT_EQ(Names(u"~UnclassifiedFolder\\Two"), (std::vector<std::u16string>{u"A.lbx", u"C.lbx"}));
    EXPECT_FALSE(doc->RenameFile(u"C.lbx", u"C:.lbx", u"~UnclassifiedFolder", a));
}

TEST_F(DocTest, AMoveKeepsTheRecordAndItsUndoBringsItBack)
{
    Open();
    doc->NewFolderNode(&doc->UnclassifiedRoot(), u"Jobs");
    const CString a = File("A.lbx");
    ASSERT_TRUE(doc->AddFile(a, u"~UnclassifiedFolder", CString(), CString(), CString(), CString(), 0, false, nullptr, true,
                             false, -1));
    // The record's index is kept for comparison: a move changes the folder of the existing record,
    // and a delete followed by an insert would show as a new index.
    const Variant index = Field(u"~UnclassifiedFolder", u"A.lbx", vx::data::kContentsIndex);
    CString name = u"A.lbx";
    ASSERT_TRUE(doc->TransferItems(name, u"~UnclassifiedFolder", u"~UnclassifiedFolder\\Jobs", false, false));
    EXPECT_TRUE(Names(u"~UnclassifiedFolder").empty());
    EXPECT_EQ(Field(u"~UnclassifiedFolder\\Jobs", u"A.lbx", vx::data::kContentsIndex).AsInt64(), index.AsInt64());
    EXPECT_TRUE(fs::exists(vx::ToUtf8(a.View())));
    auto& undo = doc->GetUndoManager();
    undo.BeginStep(2);
    // The entry gives the present place first, then the place to return to, then the path of the
    // file on disk.
    undo.AddEntry(u"~UnclassifiedFolder\\Jobs\\A.lbx", u"~UnclassifiedFolder\\A.lbx", kUndoFileMoved, a);
    doc->Undo();
    EXPECT_EQ(Names(u"~UnclassifiedFolder"), std::vector<std::u16string>{u"A.lbx"});
    EXPECT_TRUE(Names(u"~UnclassifiedFolder\\Jobs").empty());
}

TEST_F(DocTest, UndoTakesBackAnAddedFileAndARenameNewestFirst)
{
    Open();
    const CString a = File("A.lbx");
    ASSERT_TRUE(doc->AddFile(a, u"~UnclassifiedFolder", CString(), CString(), CString(), CString(), 0, false, nullptr, true,
                             false, -1));
    auto& undo = doc->GetUndoManager();
    undo.BeginStep(1);
    undo.AddEntry(u"~UnclassifiedFolder\\A.lbx", CString(), kUndoFileAdded, CString());
    ASSERT_TRUE(doc->RenameFile(u"A.lbx", u"B.lbx", u"~UnclassifiedFolder", a));
    undo.BeginStep(3);
    undo.AddEntry(u"~UnclassifiedFolder\\B.lbx", u"~UnclassifiedFolder\\A.lbx", kUndoFileRenamed, a);
    // The rename has to be undone first, because the older step knows the file as A.lbx and would
    // not find it under B.lbx.
    doc->Undo();
    EXPECT_EQ(Names(u"~UnclassifiedFolder"), std::vector<std::u16string>{u"A.lbx"});
    doc->Undo();
    EXPECT_TRUE(Names(u"~UnclassifiedFolder").empty());
    // Undoing the addition removes the record and puts the file on the pending list. Nothing is
    // deleted from disk at this point.
    EXPECT_EQ(doc->GetPendingDeletions(), std::vector<CString>{a});
    // Nothing left: the command does nothing.
    doc->Undo();
    EXPECT_EQ(undo.GetCount(), 0);
}

TEST_F(DocTest, OptimizingCompactsThenPurges)
{
    Open();
    const CString a = File("A.lbx"), b = File("B.lbx");
    for (const CString& p : {a, b})
        ASSERT_TRUE(doc->AddFile(p, u"~UnclassifiedFolder", CString(), CString(), CString(), CString(), 0, false, nullptr,
                                 true, false, -1));
    fs::remove(vx::ToUtf8(b.View()));
    // The record of B.lbx outlived its file, and optimizing removes it along with compacting the
    // database. The record of the existing file stays.
    ASSERT_TRUE(doc->OptimizeDatabase());
    EXPECT_EQ(Names(u"~UnclassifiedFolder"), std::vector<std::u16string>{u"A.lbx"});
}

TEST_F(DocTest, DeletedFilesLeaveTheDiskOnlyInsideTheContentsFolderAtClose)
{
    Open();
    fs::create_directories(vx::ToUtf8(contents.View()));
    // The sibling's path begins with the same characters as the contents folder, so a bare
    // comparison of prefixes would take its files for files inside.
    const std::string sibling = vx::ToUtf8(contents.View()) + "2";
    fs::create_directories(sibling);
    const CString inside = contents + u"/in.txt";
    const CString outside = File("out.txt");
    const CString lookalike = Wide(sibling) + u"/look.txt";
    // This path begins with the contents folder but leads out of it again. It has to be resolved
    // before it is compared.
    const CString escaping = contents + u"/../escape.txt";
    for (const CString& p : {inside, lookalike})
        std::ofstream(vx::ToUtf8(p.View())) << "x";
    std::ofstream(dir.path() + "/escape.txt") << "x";
    for (const CString& p : {inside, outside, lookalike, escaping})
        ASSERT_TRUE(doc->AddFile(p, u"~UnclassifiedFolder", CString(), CString(), CString(), CString(), 0, false, nullptr,
                                 true, false, -1));
    FolderNode* sub = doc->NewFolderNode(&doc->UnclassifiedRoot(), u"Sub");
    ASSERT_TRUE(doc->AddFile(inside, u"~UnclassifiedFolder\\Sub", CString(), CString(), CString(), CString(), 0, false,
                             nullptr, true, false, -1));
    for (const char16_t* n : {u"in.txt", u"out.txt", u"look.txt", u"escape.txt"})
        ASSERT_TRUE(doc->DeleteFileEntry(n, u"~UnclassifiedFolder", true));
    // Another record still names in.txt until its folder goes.
    doc->CloseLibrary();
    // Deleting an entry merely marks the file. At closing, a file still named by a record, here
    // the one in Sub, is left on disk.
    EXPECT_TRUE(fs::exists(vx::ToUtf8(inside.View())));
    doc.reset();
    Open();
    // Deleting the folder removes the last record of in.txt, so this closing may delete the file.
    // The other three have no records left either, but lie outside the contents folder.
    doc->DeleteFolder(doc->GetFolderByPath(u"~UnclassifiedFolder\\Sub"));
    (void)sub;
    doc->CloseLibrary();
    EXPECT_FALSE(fs::exists(vx::ToUtf8(inside.View())));
    EXPECT_TRUE(fs::exists(vx::ToUtf8(outside.View())));
    EXPECT_TRUE(fs::exists(vx::ToUtf8(lookalike.View())));
    EXPECT_TRUE(fs::exists(dir.path() + "/escape.txt"));
}

TEST_F(DocTest, EmptyingTheDeletedContentsRemovesItsRecordsFoldersAndUndoEntries)
{
    Open();
    const CString a = File("A.lbx");
    ASSERT_TRUE(doc->AddFile(a, u"~UnclassifiedFolder", CString(), CString(), CString(), CString(), 0, false, nullptr, true,
                             false, -1));
    FolderNode* f = doc->NewFolderNode(&doc->UnclassifiedRoot(), u"F");
    doc->NewFolderNode(f, u"G");
    CString name = u"A.lbx";
    ASSERT_TRUE(doc->TransferItems(name, u"~UnclassifiedFolder", u"~DeletedContents", false, false));
    doc->GetUndoManager().BeginStep(2);
    doc->GetUndoManager().AddEntry(u"~DeletedContents\\A.lbx", u"~UnclassifiedFolder\\A.lbx", kUndoFileMoved, a);
    doc->MoveFolderToDeleted(f);
    // The deleted state is brought up to date before it is asked for. After EmptyDeletedContents
    // no such call is needed.
    doc->UpdateDeletedState();
    EXPECT_FALSE(doc->IsDeletedEmpty());
    doc->EmptyDeletedContents();
    EXPECT_TRUE(doc->IsDeletedEmpty());
    EXPECT_TRUE(doc->DeletedRoot().children.empty());
    EXPECT_TRUE(Names(u"~DeletedContents").empty());
    // The step pointed to a record under the deleted root that no longer exists, so it is dropped
    // with the record.
    EXPECT_EQ(doc->GetUndoManager().GetCount(), 0);
    EXPECT_EQ(doc->GetPendingDeletions().size(), 1u);
}

TEST_F(DocTest, FolderCountsCountAFileOnceAndLeaveTheDeletedOnesOut)
{
    Open();
    FolderNode* one = doc->NewFolderNode(&doc->UnclassifiedRoot(), u"One");
    doc->NewFolderNode(one, u"Two");
    const CString label = File("a.lbx"), gone = File("gone.tdx"), data = File("d.csv");
    auto file = [&](const CString& path, const CString& folder) {
        return doc->AddFile(path, folder, CString(), CString(), CString(), CString(), 0, false, nullptr, true, false, -1);
    };
    ASSERT_TRUE(file(label, u"~UnclassifiedFolder"));
    ASSERT_TRUE(file(label, u"~UnclassifiedFolder\\One"));
    ASSERT_TRUE(file(data, u"~UnclassifiedFolder\\One\\Two"));
    ASSERT_TRUE(file(gone, u"~DeletedContents"));
    // The label lies in two folders and is counted once. The file that lies in the deleted
    // contents alone adds nothing to the three filters, which give 1, 1 and 0.
    EXPECT_EQ(doc->GetFolderItemCount(&doc->FilterFolder(0), false), 1);
    EXPECT_EQ(doc->GetFolderItemCount(&doc->FilterFolder(1), false), 1);
    EXPECT_EQ(doc->GetFolderItemCount(&doc->FilterFolder(2), false), 0);
    EXPECT_EQ(doc->GetFolderItemCount(one, false), 1);
    // The flag includes the subfolders: one label in One and one data file in Two. The library
    // root gives 0 even with it.
    EXPECT_EQ(doc->GetFolderItemCount(one, true), 2);
    EXPECT_EQ(doc->GetFolderItemCount(&doc->LibraryRoot(), true), 0);
    // The count of the find root is the length of this list; it does not come from a folder id.
    doc->GetFoundList() = {1, 2, 3};
    EXPECT_EQ(doc->GetFolderItemCount(&doc->FindRoot(), false), 3);
    std::vector<int> ids;
    doc->CollectFolderIds(&doc->UnclassifiedRoot(), ids);
    // The ids of One and Two are collected, without the id of the starting folder itself.
    EXPECT_EQ(ids.size(), 2u);
}

// Database check -----------------------------------------------------------------------------------

TEST_F(DocTest, OpeningPurgesRecordsOfGoneFilesAndFoldersButSparesUnreachableOnes)
{
    Open();
    FolderNode* gone = doc->NewFolderNode(&doc->UnclassifiedRoot(), u"Gone");
    const CString kept = File("kept.lbx"), deleted = File("deleted.lbx"), orphan = File("orphan.lbx");
    const CString unreachable = u"/nonexistent-mount-vx/far.lbx";
    for (const CString& p : {kept, deleted})
        ASSERT_TRUE(doc->AddFile(p, u"~UnclassifiedFolder", CString(), CString(), CString(), CString(), 0, false, nullptr,
                                 true, false, -1));
    ASSERT_TRUE(doc->AddFile(orphan, u"~UnclassifiedFolder\\Gone", CString(), CString(), CString(), CString(), 0, false,
                             nullptr, true, false, -1));
    {
        // The record is written directly because AddFile refuses a path where no file exists.
        // Folder id 1 is the fixed unclassified root.
        CContentCtl& c = doc->GetContentCtl();
        ASSERT_EQ(c.OpenTable(vx::data::kContentsLibraryTable, false), 1);
        ContentRecord r;
        r[0] = Variant::I4(1);
        r[1] = Variant::Bstr(std::u16string(unreachable.View()));
        r[2] = Variant::Bstr(u"far.lbx");
        r[7] = Variant::Bool(false);
        ASSERT_EQ(c.AddRecord(r, true), 1);
        c.CloseRecordset();
    }
    const CString tq3 = File("t.tq3");
    ASSERT_TRUE(doc->AddFile(tq3, u"~ConfigFolder_Vellix VX-500", CString(), CString(), CString(), CString(), 0, false,
                             nullptr, true, false, -1));
    // The folder leaves the library behind the document's back; the file goes too.
    doc->DeleteSubfolders(&doc->UnclassifiedRoot());
    (void)gone;
    fs::remove(vx::ToUtf8(deleted.View()));
    fs::remove(vx::ToUtf8(tq3.View()));
    // Library mode: the transfer engine is not initialised in this run.
    app.mode = 1;
    printers.initialized = false;
    Reopen();
    // Three cases meet here: deleted.lbx goes because its file is missing, orphan.lbx goes because
    // its folder is missing although the file exists, and far.lbx stays because the folder of its
    // path cannot be reached, so its absence is not proven.
    EXPECT_EQ(Names(u"~UnclassifiedFolder"), (std::vector<std::u16string>{u"kept.lbx", u"far.lbx"}));
    auto& c = doc->GetContentCtl();
    // The unreachable file's record is kept (its folder cannot be reached).
    ASSERT_EQ(c.OpenTable(vx::data::kContentsLibraryTable, false), 1);
    c.MoveFirst();
    EXPECT_EQ(c.FindText(u"FILEPATH", unreachable), 1);
    EXPECT_EQ(c.FindText(u"FILEPATH", orphan), 0);
    c.CloseRecordset();
    // In library mode the transfer table is untouched.
    ASSERT_EQ(c.OpenTable(vx::data::kContentsTransferTable, false), 1);
    // The .tq3 file was removed from disk too, yet its record stays, since the purge leaves the
    // transfer table alone in this mode.
    EXPECT_EQ(c.GetRecordCount(), 1);
    c.CloseRecordset();
}

// Settings -----------------------------------------------------------------------------------------

TEST_F(DocTest, SettingsAreReadAndWrittenBackAndBothProgramsFindOneBaseFolder)
{
    // Set before Open so that it is read in with the settings. Finding 17 again after the close
    // shows that the value went through the document and was not replaced by a default.
    vx::CurrentProfile().WriteProfileInt(u"Recycle", u"Day", 17);
    Open();
    EXPECT_EQ(doc->GetBaseFolder(), base);
    EXPECT_EQ(doc->GetContentsFolder(), contents);
    EXPECT_EQ(doc->GetTransferFolderPath(), contents);
    EXPECT_TRUE(fs::is_directory(vx::ToUtf8(contents.View())));
    EXPECT_TRUE(fs::exists(vx::ToUtf8((base + u"/library.idx").View())));
    doc->CloseLibrary();
    doc.reset();
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Recycle", u"Day", 0), 17u);
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Folder", u"DeleteFiles", 0), 1u);
    EXPECT_FALSE(vx::CurrentProfile().GetProfileStringW(u"AutoBackup", u"BackupTime", u"").empty());
    // Without the shared value the base folder is the one the editor uses.
    HKEY key = nullptr;
    // Removing the shared value forces both lookups, the document's and the data library's, onto
    // their default. They must agree, or the two programs would work on different libraries.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, vx::data::LibraryFolderKeyPath().c_str(), 0, KEY_WRITE, &key), 0);
    RegDeleteValueW(key, u"BaseFolder");
    RegCloseKey(key);
    EXPECT_EQ(GetBaseFolderSetting(-1), CString(vx::data::DefaultLibraryBaseFolder()));
    EXPECT_EQ(CString(vx::data::GetLibraryBaseFolder()), GetBaseFolderSetting(-1));
    EXPECT_EQ(GetBaseFolderSetting(-1).Right(27), u"/Quillon/Vellix Library/2.0");
}

// Pictures -------------------------------------------------------------------------------------------

TEST(DocPictures, FittingScalingAndBmpForms)
{
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::black);
    QImage square;
    // 200 x 100 shrinks to 96 x 48 and is centred: (96 - 48) / 2 leaves 24 white rows above and
    // below, so the picture fills rows 24 to 71. The four pixels tested lie on either side of both
    // edges.
    ASSERT_TRUE(CShelverDoc::FitBitmapToSquare(wide, 96, &square));
    ASSERT_EQ(square.size(), QSize(96, 96));
    EXPECT_EQ(square.pixel(10, 23), 0xFFFFFFFFu);
    EXPECT_EQ(square.pixel(10, 24), 0xFF000000u);
    EXPECT_EQ(square.pixel(10, 71), 0xFF000000u);
    EXPECT_EQ(square.pixel(10, 72), 0xFFFFFFFFu);
    QImage half;
    ASSERT_TRUE(CShelverDoc::ScaleBitmapPercent(wide, 50, &half));
    EXPECT_EQ(half.size(), QSize(100, 50));
    EXPECT_FALSE(CShelverDoc::FitBitmapToSquare(QImage(), 96, &square));

    const std::vector<BYTE> mono = vx::MakeThumbnailBmp(wide, true);
    ASSERT_GT(mono.size(), 62u);
    // Byte 10 is the offset of the pixels and byte 28 the bits per pixel. The monochrome form has
    // two palette entries of 4 bytes after the 54 header bytes, so its pixels start at 62; the
    // 24-bit form has no palette and starts at 54.
    EXPECT_EQ(mono[10], 62);
    EXPECT_EQ(mono[28], 1);
    const std::vector<BYTE> colour = vx::MakeThumbnailBmp(wide, false);
    EXPECT_EQ(colour[10], 54);
    EXPECT_EQ(colour[28], 24);
    QImage back;
    ASSERT_TRUE(CShelverDoc::DibToBitmap(colour.data(), int(colour.size()), &back));
    EXPECT_EQ(back.size(), QSize(96, 96));
    // A length of zero is refused even though the pointer is valid, so the length given is what
    // counts.
    EXPECT_FALSE(CShelverDoc::DibToBitmap(colour.data(), 0, &back));

    // A bitmap's own form: 1 bit for a one-plane monochrome bitmap, else 24 bits.
    const BYTE bits[2] = {0xAA, 0};
    CBitmap monoBitmap, colourBitmap;
    // One row of 8 pixels in one plane at one bit. Rows passed to CreateBitmap are aligned to 16
    // bits, hence the second byte.
    ASSERT_TRUE(monoBitmap.CreateBitmap(8, 1, 1, 1, bits));
    const std::vector<BYTE> oneBit = BitmapToDibFile(monoBitmap);
    ASSERT_GT(oneBit.size(), 62u);
    EXPECT_EQ(oneBit[10], 62);
    EXPECT_EQ(oneBit[28], 1);
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::blue);
    ASSERT_TRUE(colourBitmap.FromImage(pixel));
    const std::vector<BYTE> tiny = BitmapToDibFile(colourBitmap);
    // One pixel takes 3 bytes and is padded to 4, so the whole file has 58 bytes.
    ASSERT_EQ(tiny.size(), 54u + 4u) << "one row padded to 4 bytes";
    EXPECT_EQ(tiny[10], 54);
    EXPECT_EQ(tiny[28], 24);
}

} // namespace vx::test
