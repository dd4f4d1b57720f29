// Package files: a library folder written with its files into a .tql contents database, read
// back into another library; name clashes by the user's choice; packages that lie.
#include "tql_fixture.h"

#include "vx/archive/package.h"
#include "vx/contents/contentctl.h"
#include "vx/testing/jetwriter.h"

#include <algorithm>
#include <filesystem>
#include <utime.h>

namespace {

using namespace tql;
using vx::contents::CContentCtl;
using vx::contents::FolderNode;
using vx::data::Variant;
namespace data = vx::data;
namespace fs = std::filesystem;

// B and C lie inside A, so exporting A must take them along. Each backslash starts a deeper level.
constexpr char16_t kA[] = u"~UnclassifiedFolder\\A";
constexpr char16_t kB[] = u"~UnclassifiedFolder\\A\\B";
constexpr char16_t kC[] = u"~UnclassifiedFolder\\A\\C";

// Most of the tests build a package in one library, close it, switch to another with UseLibrary
// and import there. The helpers cover the two sources of packages: MakePackage goes through the
// real export, while HandMadePackage writes the tables directly so that a record can claim things
// an export would not.
class LibraryPackage : public LibraryTest {
protected:
    void TearDown() override
    {
        // The prompt is held outside the fixture and may be a lambda that refers to a test's local
        // variables, so it must not outlast the test.
        SetImportChoicePrompt(nullptr);
        LibraryTest::TearDown();
    }
    // Library "one": A with a.txt, its subfolders B (b.txt) and C (c.txt), and a sibling
    // folder that stays out of the package; exported to the package file.
    CString MakePackage()
    {
        Open();
        FolderNode* a = doc->NewFolderNode(&doc->UnclassifiedRoot(), u"A");
        doc->NewFolderNode(a, u"B");
        doc->NewFolderNode(a, u"C");
        doc->NewFolderNode(&doc->UnclassifiedRoot(), u"Other");
        // Each file's content names the file, so a test that reads bytes back can tell whose they
        // are, even after the copy was renamed.
        const std::vector<std::pair<const char16_t*, std::string>> files = {
            {kA, "a.txt"}, {kB, "b.txt"}, {kC, "c.txt"}, {u"~UnclassifiedFolder\\Other", "o.txt"}};
        for (const auto& [folder, name] : files) {
            const CString path = File(name, "bytes of " + name);
            EXPECT_TRUE(doc->AddFile(path, folder, W(name), CString(), CString(), CString(), 0, false, nullptr, true,
                                     false, -1))
                << name;
        }
        const CString package = W(dir.path() + "/out.tql");
        EXPECT_TRUE(ExportPackage(*doc, a, package));
        // Leaves no document open: a caller must call Open, normally after UseLibrary, before it
        // touches doc or imports.
        doc->CloseLibrary();
        doc.reset();
        return package;
    }
    // Imports into the current library, answering the folder questions with OK.
    bool Import(const CString& package)
    {
        // Twenty answers are queued in advance because the number of folder questions depends on
        // the package; the helper does not check how many were used.
        vx::ScriptMessageBoxes(std::vector<int>(20, IDOK));
        return ImportPackage(*doc, package, CString());
    }
    // A package of one library record: the file's bytes stored, then its FILEPATH, folder id
    // and file data set as the test says.
    CString HandMadePackage(const std::string& name, int folderId, const std::u16string& storedPath,
                            const std::string& fileData = std::string(), const char16_t* table = data::kContentsLibraryTable)
    {
        const CString package = W(dir.path() + "/" + name);
        CContentCtl p;
        EXPECT_EQ(p.CreateAndOpen(package), 1);
        p.CreateContentsTransferTable();
        p.CreateFolderLibraryTable();
        p.CreateFolderTransferTable();
        EXPECT_EQ(p.OpenTable(table, false), 1);
        // The record is written in two steps. First it names a real source file, so that
        // StoreFileData has bytes to take in; only then are the path, and if asked the file data,
        // overwritten with the test's values. No folder rows are added, so the folder id refers to
        // nothing in the package itself.
        vx::contents::ContentRecord r;
        r[data::kContentsFolderId] = Variant::I4(folderId);
        r[data::kContentsFilePath] = Variant::Bstr(std::u16string(File("source.txt", "restored bytes").View()));
        r[data::kContentsVFileName] = Variant::Bstr(u"x.txt");
        r[data::kContentsPrinted] = Variant::Bool(false);
        EXPECT_EQ(p.AddRecord(r, true), 1);
        EXPECT_EQ(p.Update(), 1);
        EXPECT_EQ(p.StoreFileData(), 1);
        // From here on the stored bytes no longer match the path: "restored bytes" stays in the
        // record while FILEPATH says whatever the test wants the import to read.
        Variant path = Variant::Bstr(storedPath);
        p.SetFieldValue(data::kContentsFilePath, path);
        // An empty fileData means keep the stored bytes, so a case cannot ask for an empty field
        // this way.
        if (!fileData.empty())
            p.SetFieldBytes(data::kContentsFileData, reinterpret_cast<const BYTE*>(fileData.data()), fileData.size());
        EXPECT_EQ(p.Update(), 1);
        // The recordset belongs to the open database, so it is closed first.
        p.CloseRecordset();
        p.Close();
        return package;
    }
    std::string ContentsFolder() const { return U(contents); }
};

TEST_F(LibraryPackage, ExportWritesTheFolderRowsAndOneFileDataPerFile)
{
    const CString package = MakePackage();
    CContentCtl p;
    ASSERT_EQ(p.OpenReadOnly(package), 1);
    ASSERT_EQ(p.OpenTable(data::kFolderLibraryTable, false), 1);
    std::vector<std::string> rows;
    // The rows are compared in order and in full: the parent comes before its subfolders, and the
    // sibling "Other" must not appear.
    for (p.MoveFirst(); !p.IsEOF(); p.MoveNext())
        rows.push_back(U(p.GetFieldText(0)));
    p.CloseRecordset();
    EXPECT_EQ(rows, (std::vector<std::string>{"~UnclassifiedFolder\\A", "~UnclassifiedFolder\\A\\B",
                                              "~UnclassifiedFolder\\A\\C"}));
    ASSERT_EQ(p.OpenTable(data::kContentsLibraryTable, false), 1);
    std::vector<std::string> names;
    for (p.MoveFirst(); !p.IsEOF(); p.MoveNext()) {
        names.push_back(U(p.GetFieldText(data::kContentsVFileName)));
        std::vector<BYTE> bytes;
        ASSERT_EQ(p.GetFieldBytes(data::kContentsFileData, bytes), 1);
        // Three file times, then the file.
        ASSERT_GE(bytes.size(), 24u);
        // Three file times of eight bytes make the 24 bytes skipped here. The size check before it
        // has to be an ASSERT, since begin() + 24 would run past the end of a shorter vector.
        EXPECT_EQ(std::string(bytes.begin() + 24, bytes.end()), "bytes of " + names.back());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    // The transfer table exists even when nothing goes into it. Files of the unclassified folder
    // belong in the library table; those of a printer's settings folder go into this one.
    EXPECT_EQ(p.OpenTable(data::kContentsTransferTable, false), 1);
    EXPECT_EQ(p.GetRecordCount(), 0);
}

TEST_F(LibraryPackage, APackageThatCannotBeWrittenGives10311)
{
    Open();
    FolderNode* a = doc->NewFolderNode(&doc->UnclassifiedRoot(), u"A");
    // A folder where the package should go cannot be deleted; a missing folder cannot hold it.
    fs::create_directories(dir.path() + "/taken.tql");
    for (const std::string target : {dir.path() + "/taken.tql", dir.path() + "/missing/out.tql"}) {
        SCOPED_TRACE(target);
        // Cleared on each round, so that each target must give exactly one message of its own.
        ResetBoxes();
        EXPECT_FALSE(ExportPackage(*doc, a, W(target)));
        EXPECT_EQ(Boxes(), std::vector<std::string>{Text(IDP_PACKAGE_WRITE_FAILED)});
    }
    // The failed export must leave the disk as it was: the folder in the way is still there, and
    // the missing parent was not created.
    EXPECT_TRUE(fs::is_directory(dir.path() + "/taken.tql"));
    EXPECT_FALSE(fs::exists(dir.path() + "/missing"));
}

TEST_F(LibraryPackage, AnEmptyLibraryGetsTheFoldersAndTheFilesNumberedBesideItsOwn)
{
    const CString package = MakePackage();
    UseLibrary("two");
    Open();
    fs::create_directories(ContentsFolder());
    // This file lies on disk but has no record in the library. It is a clash of file names only,
    // so the import picks a[1].txt without asking the user.
    WriteBytes(ContentsFolder() + "/a.txt", "already there");
    ASSERT_TRUE(Import(package));
    // The record keeps the name a.txt; only the path behind it carries the number.
    EXPECT_EQ(Records(kA), (std::vector<std::pair<std::string, std::string>>{{"a.txt", ContentsFolder() + "/a[1].txt"}}));
    EXPECT_EQ(Records(kB), (std::vector<std::pair<std::string, std::string>>{{"b.txt", ContentsFolder() + "/b.txt"}}));
    EXPECT_EQ(Records(kC), (std::vector<std::pair<std::string, std::string>>{{"c.txt", ContentsFolder() + "/c.txt"}}));
    EXPECT_EQ(doc->GetFolderByPath(u"~UnclassifiedFolder\\Other"), nullptr);
    EXPECT_EQ(ReadBytes(ContentsFolder() + "/a.txt"), "already there");
    EXPECT_EQ(ReadBytes(ContentsFolder() + "/a[1].txt"), "bytes of a.txt");
    EXPECT_EQ(FilesIn(ContentsFolder()), (std::vector<std::string>{"a.txt", "a[1].txt", "b.txt", "c.txt"}));
    // An import leaves nothing to undo.
    EXPECT_EQ(doc->GetUndoManager().GetCount(), 0);
}

// Imported a second time, every file clashes; the choice is asked once and applies to all.
TEST_F(LibraryPackage, ASecondImportAsksOnceAndTheChoiceDecides)
{
    const CString package = MakePackage();
    // The record count is for folder A alone, while files lists the whole contents folder, where
    // the files of A, B and C lie side by side.
    struct Case {
        int choice;
        size_t recordsInA;
        std::vector<std::string> files;
    };
    // The second import first restores each file under a free name, so a[1].txt appears beside
    // a.txt, and the choice then decides which of the two stays. Skip removes a[1].txt, replace
    // removes a.txt, and add keeps both with two records in A.
    const std::vector<Case> cases = {
        // Skip: the fresh copies go again.
        {kImportSkip, 1, {"a.txt", "b.txt", "c.txt"}},
        // Add: a further record under a unique name, pointing at the fresh copy.
        {kImportAdd, 2, {"a.txt", "a[1].txt", "b.txt", "b[1].txt", "c.txt", "c[1].txt"}},
        // Replace: the records point at the fresh copies; the old files go.
        {kImportReplace, 1, {"a[1].txt", "b[1].txt", "c[1].txt"}},
        // Replace older: the library's a.txt is newer and stays; the others are replaced.
        {kImportReplaceOlder, 1, {"a.txt", "b[1].txt", "c[1].txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // Each choice gets a library of its own, so no case starts with the files another one
        // left.
        UseLibrary("lib" + std::to_string(c.choice));
        Open();
        ASSERT_TRUE(Import(package));
        // Only a.txt is moved an hour ahead, which makes it newer than the time stored in the
        // package. The other two keep their times, so a single run shows both outcomes of this
        // choice.
        if (c.choice == kImportReplaceOlder) {
            const std::string a = ContentsFolder() + "/a.txt";
            struct utimbuf later {std::time(nullptr) + 3600, std::time(nullptr) + 3600};
            ASSERT_EQ(utime(a.c_str(), &later), 0);
        }
        int asked = 0;
        // Set after the first import, so the counter covers the second one alone. Three files
        // clash there, yet asked must end at 1: the first answer has to be reused for B and C as
        // well.
        SetImportChoicePrompt([&](int& choice) {
            ++asked;
            choice = c.choice;
            return true;
        });
        ASSERT_TRUE(Import(package));
        EXPECT_EQ(asked, 1);
        const auto inA = Records(kA);
        ASSERT_EQ(inA.size(), c.recordsInA);
        EXPECT_EQ(FilesIn(ContentsFolder()), c.files);
        if (c.choice == kImportAdd) {
            // Two records in one folder may not share a name, so the added one must have been
            // renamed in the library too, not just on disk.
            EXPECT_NE(inA[0].first, inA[1].first);
            EXPECT_EQ(inA[1].second, ContentsFolder() + "/a[1].txt");
        }
        if (c.choice == kImportReplace) {
            EXPECT_EQ(inA[0], (std::pair<std::string, std::string>{"a.txt", ContentsFolder() + "/a[1].txt"}));
        }
        if (c.choice == kImportReplaceOlder) {
            EXPECT_EQ(inA[0].second, ContentsFolder() + "/a.txt");
            EXPECT_EQ(Records(kB)[0].second, ContentsFolder() + "/b[1].txt");
        }
        // The document must be gone before the next round switches libraries and opens again.
        doc->CloseLibrary();
        doc.reset();
    }
}

TEST_F(LibraryPackage, CancellingTheChoiceRemovesTheFreshCopyAndEndsTheImport)
{
    const CString package = MakePackage();
    UseLibrary("two");
    Open();
    ASSERT_TRUE(Import(package));
    // Returning false cancels, and the choice value is then left unset.
    SetImportChoicePrompt([](int&) { return false; });
    // The result is not checked here. What counts is the state: a[1].txt was already restored when
    // the question came and has to be gone again, leaving the library as the first import left it.
    Import(package);
    EXPECT_EQ(FilesIn(ContentsFolder()), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(Records(kA).size(), 1u);
}

TEST_F(LibraryPackage, APrinterFolderThisLibraryLacksGives10317AndRestoresNothing)
{
    // A settings folder of the VX-500 exported, imported where only a VX-700 is installed.
    Open();
    FolderNode* config = doc->GetFolderByPath(u"~ConfigFolder_Vellix VX-500");
    ASSERT_NE(config, nullptr);
    // The package needs a folder that belongs to a printer, so X is made below the VX-500's
    // settings folder instead of the unclassified root.
    FolderNode* x = doc->NewFolderNode(config, u"X");
    ASSERT_TRUE(doc->AddFile(File("t.csv", "1;2"), u"~ConfigFolder_Vellix VX-500\\X", u"t.csv", CString(), u"T",
                             CString(), 0, false, nullptr, true, false, -1));
    const CString package = W(dir.path() + "/printer.tql");
    ASSERT_TRUE(ExportPackage(*doc, x, package));
    doc->CloseLibrary();
    doc.reset();

    // The printer list is swapped while no library is open, so that library "two" is opened with
    // the VX-700 alone and has no folder for the VX-500.
    printers.printers = {{u"VX-700 queue", u"Vellix VX-700", 0x5131}};
    UseLibrary("two");
    Open();
    ResetBoxes();
    EXPECT_FALSE(Import(package));
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(IDP_PACKAGE_UNKNOWN_PRINTER)});
    // The refusal comes before any file is restored, so there is nothing to clear away afterwards.
    EXPECT_TRUE(FilesIn(ContentsFolder()).empty());
}

// Only the records an import writes change their key numbers: the library's own keep theirs,
// and an added file does not take a number another file of the folder holds.
TEST_F(LibraryPackage, KeyNumbersOfTheLibrarysFilesStayAndAnAddedFileTakesNoTakenNumber)
{
    const CString x = u"~ConfigFolder_Vellix VX-500\\X";
    Open();
    FolderNode* node = doc->NewFolderNode(doc->GetFolderByPath(u"~ConfigFolder_Vellix VX-500"), u"X");
    // The last argument is the key number, which the lambda below reads back from the TRANSATR
    // field. The package ends up with t.csv on 3 and u.csv on 5.
    ASSERT_TRUE(doc->AddFile(File("t.csv", "1"), x, u"t.csv", CString(), u"T", CString(), 0, false, nullptr, true,
                             false, 3));
    ASSERT_TRUE(doc->AddFile(File("u.csv", "2"), x, u"u.csv", CString(), u"U", CString(), 0, false, nullptr, true,
                             false, 5));
    const CString package = W(dir.path() + "/keys.tql");
    ASSERT_TRUE(ExportPackage(*doc, node, package));
    doc->CloseLibrary();
    doc.reset();

    UseLibrary("two");
    Open();
    // X exists here before the import, so the package's folder merges with it and its files meet
    // own.csv, which already holds 3.
    doc->NewFolderNode(doc->GetFolderByPath(u"~ConfigFolder_Vellix VX-500"), u"X");
    ASSERT_TRUE(doc->AddFile(File("own.csv", "3"), x, u"own.csv", CString(), u"O", CString(), 0, false, nullptr, true,
                             false, 3));
    ASSERT_TRUE(Import(package));
    // Gives -1 when the file is not found or has no number, so that a missing record cannot be
    // mistaken for key 0.
    auto key = [&](const char16_t* name) {
        Variant v;
        auto& c = doc->GetContentCtl();
        if (c.OpenFolder(x, false) && c.FindByVFileName(name))
            c.GetFieldValue(data::kContentsTransAtr, v);
        c.CloseRecordset();
        return v.IsEmptyOrNull() ? -1 : int(v.AsInt64());
    };
    // The number 3 belongs to own.csv and stays there, so t.csv, which also had 3, falls back to
    // 0. Nobody in the folder holds 5, so u.csv keeps it.
    EXPECT_EQ(key(u"own.csv"), 3);
    EXPECT_EQ(key(u"t.csv"), 0);
    EXPECT_EQ(key(u"u.csv"), 5);
}

TEST_F(LibraryPackage, ATransferRecordOfAnUnmappedFolderIsRefusedBeforeItsFileIsRestored)
{
    // The package has no folder row for id 12345, so the record cannot be matched to a folder. In
    // the transfer table that ends the import with the same message as an unknown printer.
    const CString package = HandMadePackage("unmapped.tql", 12345, u"C:\\x\\t.csv", std::string(),
                                            data::kContentsTransferTable);
    Open();
    ResetBoxes();
    EXPECT_FALSE(ImportPackage(*doc, package, CString()));
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(IDP_PACKAGE_UNKNOWN_PRINTER)});
    EXPECT_TRUE(FilesIn(ContentsFolder()).empty());
}

// What a package says of its files is not trusted: a stored path only gives a plain name in
// the contents folder, folder ids and file data are checked first.
TEST_F(LibraryPackage, LyingPackagesLandNothingOutsideTheContentsFolder)
{
    struct Case {
        std::string name;
        int folderId;
        std::u16string storedPath;
        std::string fileData;
        std::vector<std::string> files; // in the contents folder afterwards
        std::vector<std::string> boxes;
    };
    // A short mark that keeps the table readable; the loop below swaps it for the real message
    // text before comparing.
    const std::string readFailed = "10310";
    // Only the part after the last separator counts, whichever way the slashes lean: ..\..\x lands
    // as x and ../../y as y. A last part of "..", "." or nothing is no file name and gives the
    // read error. Ten bytes of file data cannot hold the 24 bytes of file times, so they are
    // refused as well. Folder id 665350 gives neither a file nor a message.
    const std::vector<Case> cases = {
        {"dots.tql", 1, u"..\\..\\x", {}, {"x"}, {}},
        {"slashes.tql", 1, u"../../y", {}, {"y"}, {}},
        {"dotdot.tql", 1, u"C:\\files\\..", {}, {}, {readFailed}},
        {"dot.tql", 1, u"C:\\files\\.", {}, {}, {readFailed}},
        {"empty.tql", 1, u"C:\\files\\", {}, {}, {readFailed}},
        {"range.tql", 665350, u"C:\\files\\z.txt", {}, {}, {}},
        {"short.tql", 1, u"C:\\files\\s.txt", std::string(10, 'x'), {}, {readFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseLibrary(c.name + ".lib");
        const CString package = HandMadePackage(c.name, c.folderId, c.storedPath, c.fileData);
        Open();
        ResetBoxes();
        // The result differs between the cases and is not checked; files and messages tell what
        // happened.
        ImportPackage(*doc, package, CString());
        EXPECT_EQ(FilesIn(ContentsFolder()), c.files);
        std::vector<std::string> boxes;
        for (const std::string& b : c.boxes)
            boxes.push_back(b == readFailed ? Text(IDP_PACKAGE_READ_FAILED) : b);
        EXPECT_EQ(Boxes(), boxes);
        // The name x from the first case must not turn up beside or above the contents folder. The
        // check runs for each case, which costs nothing.
        EXPECT_FALSE(fs::exists(dir.path() + "/" + c.name + ".lib/x"));
        EXPECT_FALSE(fs::exists(dir.path() + "/x"));
        doc->CloseLibrary();
        doc.reset();
    }
    // A colon separates too, so a drive prefix cannot stay in the name: a\b/c:d leaves d.
    EXPECT_EQ(RestoredFileName(u"a\\b/c:d"), u"d");
}

// A package made elsewhere by Jet: its folders merge, its file data is read where it has any,
// and the file itself is never written.
TEST_F(LibraryPackage, AJetPackageIsReadAndNeverWritten)
{
    using vx::test::JetTable;
    using vx::test::JetType;
    // The rows below are matched to these columns by position, so a column added or moved here
    // needs the same change in the row values.
    const std::vector<vx::test::JetColumn> folderColumns = {{"LOCATION", JetType::Memo},
                                                            {"FOLDERATR", JetType::Long},
                                                            {"PRTID", JetType::Long},
                                                            {"FOLDERID", JetType::Long},
                                                            {"INDEX", JetType::Long}};
    const std::vector<vx::test::JetColumn> contentColumns = {
        {"FOLDERID", JetType::Long},  {"FILEPATH", JetType::Text},  {"VFILENAME", JetType::Text},
        {"TITLE", JetType::Text},     {"URL", JetType::Text},       {"KEYWORD", JetType::Text},
        {"TIME", JetType::DateTime},  {"PRINTED", JetType::Bool},   {"RESERVED", JetType::Text},
        {"BITMAP", JetType::Memo},    {"THUMBNAILTIME", JetType::DateTime}, {"TRANSATR", JetType::Long},
        {"FILEDATA", JetType::Memo},  {"INDEX", JetType::Long}};
    // Folder id 500 is what ties the two tables together: this row gives it to J, and the content
    // record names it in its first column.
    JetTable folders{"FolderLibrary", folderColumns, {{"~UnclassifiedFolder\\J", "0", "0", "500", "1"}}};
    JetTable transferFolders{"FolderTransfer", folderColumns, {}};
    // An std::nullopt leaves the field null. The one that matters is the thirteenth, FILEDATA: the
    // record names a file but brings no bytes for it.
    JetTable records{"ContentsLibrary",
                     contentColumns,
                     {{"500", "C:\\old\\j.txt", "j.txt", "J", std::nullopt, std::nullopt, "46000", "0", std::nullopt,
                       std::nullopt, std::nullopt, "0", std::nullopt, "1"}}};
    JetTable transferRecords{"ContentsTransfer", contentColumns, {}};
    const std::string path = dir.path() + "/elsewhere.tql";
    // Kept in memory so that the file on disk can be compared with it at the end.
    const std::string bytes = vx::test::MakeJetDatabase({folders, transferFolders, records, transferRecords});
    WriteBytes(path, bytes);

    Open();
    ResetBoxes();
    // The import fails as a whole, but folders are merged before file records are read, so J
    // exists afterwards even though it stays empty.
    EXPECT_FALSE(ImportPackage(*doc, W(path), CString()));
    EXPECT_NE(doc->GetFolderByPath(u"~UnclassifiedFolder\\J"), nullptr);
    // The record carries no file: refused before anything lands.
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(IDP_PACKAGE_READ_FAILED)});
    EXPECT_TRUE(FilesIn(ContentsFolder()).empty());
    EXPECT_TRUE(Records(u"~UnclassifiedFolder\\J").empty());
    // Opening a database for writing could alter it without any record being changed, so the whole
    // file is compared, not just its rows.
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST_F(LibraryPackage, AMissingPackageFileGives10310)
{
    Open();
    // Clears what opening the library may have shown, so that the list holds the import's message
    // alone.
    ResetBoxes();
    EXPECT_FALSE(ImportPackage(*doc, W(dir.path() + "/none.tql"), CString()));
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(IDP_PACKAGE_READ_FAILED)});
}

} // namespace

namespace {

// The records of a package table and whether each carries its file's bytes.
std::vector<std::string> PackagedFiles(const CString& package, const char16_t* table)
{
    std::vector<std::string> out;
    CContentCtl p;
    // A failure comes back as an entry that no expected list contains, so the comparison fails and
    // shows the reason instead of an empty list.
    if (p.OpenReadOnly(package) != 1 || p.OpenTable(table, false) != 1)
        return {"<unreadable>"};
    for (p.MoveFirst(); !p.IsEOF(); p.MoveNext()) {
        std::vector<BYTE> bytes;
        // More than 24 bytes means that something follows the file times. A file of zero length
        // would therefore also be marked as having no data; the files packed here all have
        // content.
        const bool held = p.GetFieldBytes(data::kContentsFileData, bytes) == 1 && bytes.size() > 24;
        out.push_back(U(p.GetFieldText(data::kContentsVFileName)) + (held ? "" : " (no data)"));
    }
    // Sorted, so that callers compare which files are there without depending on the order of the
    // records.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST_F(LibraryPackage, EveryItemOfTheFolderAsTheUserFiledItGoesIntoThePackage)
{
    Open();
    // Filed as the import command and the editor file them: the library's root folder and a
    // printer's settings folder.
    const CString settings = u"~ConfigFolder_Vellix VX-500";
    // The same three files are filed in both folders, so the two packages should differ only in
    // the table that holds their records.
    for (const char* name : {"label.lbx", "data.csv", "logo.bmp"}) {
        const CString path = File(name, std::string("bytes of ") + name);
        doc->ImportFileRecord(path, vx::contents::kUnclassifiedName);
        doc->ImportFileRecord(path, settings);
    }
    struct Case {
        const char16_t* folder;
        const char16_t* table;
    };
    // The folder decides the table: the library's root goes to the library table, a printer's
    // settings folder to the transfer table. Looking in the other one would find no files.
    for (const Case& c : {Case{vx::contents::kUnclassifiedName, data::kContentsLibraryTable},
                          Case{settings.GetString(), data::kContentsTransferTable}}) {
        SCOPED_TRACE(U(c.folder));
        ASSERT_EQ(Records(c.folder).size(), 3u);
        ResetBoxes();
        // Four letters after the tilde name the package, so ~ConfigFolder_Vellix VX-500 gives
        // Conf.tql. The import loop below builds the name the same way and must stay in step.
        const CString package = W(dir.path() + "/" + U(c.folder).substr(1, 4) + ".tql");
        EXPECT_TRUE(ExportPackage(*doc, doc->GetFolderByPath(c.folder), package));
        // An item that could not be packed might be reported while the export still returns true,
        // so silence is checked as well.
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(PackagedFiles(package, c.table), (std::vector<std::string>{"data.csv", "label.lbx", "logo.bmp"}));
    }
    // Read into another library, the files land in the same folders.
    doc->CloseLibrary();
    UseLibrary("two");
    Open();
    // The printer list is unchanged, so library "two" has the same settings folder and the
    // transfer records find their place.
    for (const CString& folder : {CString(vx::contents::kUnclassifiedName), settings}) {
        SCOPED_TRACE(U(folder));
        EXPECT_TRUE(Import(W(dir.path() + "/" + U(folder).substr(1, 4) + ".tql")));
        std::vector<std::string> names;
        for (const auto& [name, path] : Records(folder))
            names.push_back(name);
        // The order in which the import adds records is not part of this test, so the names are
        // sorted before they are compared.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"data.csv", "label.lbx", "logo.bmp"}));
    }
}
