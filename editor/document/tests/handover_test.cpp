// The hand-over to the label library program (against a stand-in program that records its
// arguments and files), parts files, and registration in the label library.
#include "docenv.h"
#include "docfixture.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/document/handover.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxoleobj.h"
#include "vx/document/libreg.h"
#include "vx/document/partsfile.h"
#include "vx/document/tdxexport.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/object/memfile.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// W and N translate between the UTF-8 paths the tests keep as std::string and the UTF-16 CString
// the code under test takes. W goes in and N comes back, so expected and actual paths are compared
// in the same form.
CString W(const std::string& s) { return CString(vx::FromUtf8(s).c_str()); }
std::string N(const CString& s) { return vx::NativePath(s.GetString()); }

// Stands in for the label library with plain public fields. A test sets the answers beforehand
// (available, chosen, the folders) and reads the record afterwards (added, notified, dialogs). The
// fixture holds one per test, so counts start at zero each time.
class TestLibrary : public IVxLabelLibrary {
public:
    bool IsAvailable() override { return available; }
    CString GetNewContentsFolder() override { return W(contents); }
    // Finds the paths that AddLabelToLibrary has put into known, so a second registration of the
    // same label sees the first one.
    bool FindRecordByPath(LPCTSTR path) override { return known.count(N(path)) != 0; }
    BOOL AddLabelToLibrary(LPCTSTR path, int kind, LPCTSTR fileName, LPCTSTR, LPCTSTR title, LPCTSTR, double,
                           int, CBitmap* thumbnail) override
    {
        // The bitmap is noted as present or absent and its pointer is not kept, so the record
        // stays valid whatever the caller does with the thumbnail later.
        added.push_back({N(path), kind, N(fileName), N(title), thumbnail != nullptr});
        known.insert(N(path));
        return TRUE;
    }
    void NotifyLibraryChanged() override { ++notified; }
    CString GetLibraryProgramPath() override { return W(program); }
    // Every kind other than VX_FOLDER_TRANSFER is answered with the side bar folder.
    CString GetKnownFolder(int kind) override { return kind == VX_FOLDER_TRANSFER ? W(transfer) : W(sideBar); }
    BOOL ChooseSaveFile(CString& path, LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR) override
    {
        // Counted before the answer is decided, so a cancelled dialog counts as well. An empty
        // chosen plays the cancel: FALSE comes back and path is left as it was.
        ++dialogs;
        if (chosen.empty())
            return FALSE;
        path = W(chosen);
        return TRUE;
    }
    void PauseBeforeNotify() override {}

    struct Added {
        std::string path;
        int kind;
        std::string fileName, title;
        bool thumbnail;
    };
    bool available = true;
    std::string contents, program, transfer, sideBar, chosen;
    std::set<std::string> known;
    std::vector<Added> added;
    int notified = 0;
    int dialogs = 0;
};

// The open table's records come from here; the binding's path is noted at export time.
class TableMerge : public CDBMerge {
public:
    TableMerge() : CDBMerge(nullptr) {}
    BOOL ExportTableForTemplate(LPCTSTR path, DWORD) override
    {
        // The path is noted before works is looked at, so a failing export is recorded too. With
        // works true and writeFile false the call reports success but leaves no file behind.
        exports.push_back(N(path));
        if (!works)
            return FALSE;
        if (writeFile)
            vx::test::WriteAll(N(path), "Name\r\nTea\r\n");
        return TRUE;
    }
    bool works = true;
    bool writeFile = true;
    std::vector<std::string> exports;
};

// An object that is never empty and is stored in parts files.
CVxObj* Box(CVxDoc& doc, const RECT& r)
{
    // The object goes into the document's own list and the returned pointer is only a view of it;
    // tests must not delete it.
    auto* obj = new CVxObj(r);
    obj->m_document = &doc;
    doc.GetObjectList()->AddTail(obj);
    return obj;
}

// The texts these commands show (fixture strings: the shipped library has its own).
std::shared_ptr<vx::ResourceLibrary> Strings()
{
    return doctest::ResourceBuilder()
        .String(2001, u"\nElrendezés\n\nElrendezés fájl (*.lbx)\n.lbx")
        .String(2009, u"\nAdatbázis")
        .String(2451, u"Objektum")
        .String(2700, u"Exportálás")
        .String(11777, u"CSV-fájl (*.csv)|*.csv|")
        .String(19303, u"Már létezik ilyen nevű fájl.\nFelülírja?")
        .String(29500, u"Automatikus regisztrálás?")
        .Build();
}

// Common ground of the three suites below: a temporary folder tree, a recording library, and a
// document titled "shelf" with one box on it. The code under test reaches the library through the
// global set in SetUp, while the library program is a real shell script whose traces are read back
// with Record and Args.
class HandOverBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::Prepare();
        // Built once for the whole run and installed again for each test, since another test may
        // have set a different library.
        static auto strings = Strings();
        vx::SetResourceLibrary(strings);
        // The global now points at a member of this fixture, so TearDown has to clear it before
        // the fixture is destroyed.
        vx::SetLabelLibrary(&library);
        for (const char* sub : {"transfer", "contents", "side", "rec"})
            fs::create_directories(dir / sub);
        library.transfer = dir / "transfer";
        library.contents = dir / "contents";
        library.sideBar = dir / "side";
        // The script numbers a run by counting the entries in rec, so the first is 0. It fills a
        // folder named "0.part" and renames it to "0" at the end; a folder with the plain number
        // is therefore complete. Its third argument is the label and its fourth the CSV file, each
        // copied only if it exists. Read run n before starting the next one, or the numbering is
        // no longer certain.
        library.program = dir / "library.sh";
        // The stand-in library program: its arguments, the files it was given and their modes.
        vx::test::WriteAll(library.program,
                           "#!/bin/sh\nrec=\"" + (dir / "rec") + "\"\nn=$(ls \"$rec\" | wc -l)\nout=\"$rec/$n\"\n"
                           "mkdir \"$out.part\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part/args\"; done\n"
                           "[ -f \"$3\" ] && cp \"$3\" \"$out.part/label\" && stat -c %a \"$3\" > \"$out.part/mode\"\n"
                           "[ -f \"$4\" ] && cp \"$4\" \"$out.part/csv\"\nmv \"$out.part\" \"$out\"\n");
        ::chmod(library.program.c_str(), 0700);
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        // The title supplies the file name the tests expect, shelf.lbx, because the document has
        // no path of its own.
        doc.GetSummaryInfo()->SetTitle(u"shelf");
        CVXPrinterAccess::Fill(printer, 0x3135, 0, 0, 300, 0);
        // The sheet is given the address of the fixture's printer; TearDown takes it away again.
        doc.GetActivePage()->m_sheet.SetPrinter(&printer);
        doc.GetActivePage()->m_sheet.m_mediaKind = 0;
        Box(doc, RECT{100, 100, 300, 300});
        // Clears whatever the set-up marked, so that a later IsModified check speaks only of the
        // command under test.
        doc.SetModifiedFlag(FALSE);
    }
    void TearDown() override
    {
        doc.GetActivePage()->m_sheet.SetPrinter(nullptr);
        vx::SetLabelLibrary(nullptr);
        // Drops answers a test left unused, so they cannot reach the next test.
        vx::ScriptMessageBoxes({}, false);
    }
    TableMerge* BindTable(const std::string& database, const char16_t* table)
    {
        auto* merge = new TableMerge;
        // The previous binding is deleted here, so a TableMerge pointer from an earlier call is
        // dangling afterwards. A test that binds twice must take the new return value.
        delete doc.m_merge;
        doc.m_merge = merge;
        merge->m_tableOpen = TRUE;
        merge->m_store.m_strDatabasePath = W(database);
        merge->m_store.m_strMergeTable = table;
        auto list = std::make_unique<CDBMergeList>();
        // Path and table are held twice, in the store and in its list. Both are filled alike
        // because the hand-over has to redirect both for the saved label and restore both
        // afterwards.
        list->m_path = merge->m_store.m_strDatabasePath;
        list->m_table = table;
        CDBMergeField f(u"Name", 202);
        list->AddField(f);
        merge->m_store.m_lists.push_back(std::move(list));
        return merge;
    }
    // The stand-in's record of run n; the program runs on its own, so this waits for it.
    std::string Record(int n)
    {
        const fs::path folder = fs::path(dir.path()) / "rec" / std::to_string(n);
        // Waits at most 600 times 50 ms, which is 30 seconds. The path is returned even if the
        // folder never appeared, and the caller's comparison then fails.
        for (int i = 0; i < 600 && !fs::exists(folder); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return folder.string();
    }
    std::vector<std::string> Args(int n)
    {
        // One line per argument, so an empty argument survives as an empty string and can be told
        // from one that was not passed. If the file is missing the result is an empty vector.
        std::vector<std::string> out;
        std::ifstream in(Record(n) + "/args");
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    // Members are destroyed from the bottom up: the document goes first, while the printer, the
    // library and the folder it may refer to still exist.
    vx::test::TempDir dir;
    TestLibrary library;
    CVXPrinter printer;
    CVeDoc doc;
};

using HandOver = HandOverBase;

TEST_F(HandOver, LabelAndTableGoToTheTransferFolder)
{
    TableMerge* merge = BindTable(dir / "data/Book.xlsx", u"'Sheet1$'");
    const std::string label = dir / "transfer/shelf.lbx";
    // The expected name joins the database's title and the table name: Book.xlsx with 'Sheet1$'
    // gives Book_Sheet1.csv, without the quotes and the dollar sign.
    const std::string csv = dir / "transfer/Book_Sheet1.csv";
    vx::TransferToLabelLibrary(&doc);
    EXPECT_EQ(Args(0), (std::vector<std::string>{"/trn", "Sample VX-100", label, csv}));
    EXPECT_EQ(vx::test::ReadAll(Record(0) + "/csv"), "Name\r\nTea\r\n");
    // The label is readable and writable by its owner alone. The script took the mode from the
    // file in the transfer folder, not from its own copy.
    EXPECT_EQ(vx::test::ReadAll(Record(0) + "/mode"), "600\n");
    // The label refers to the CSV file it travels with; the document keeps its own database.
    CVeDoc read;
    ASSERT_TRUE(read.OnOpenDocument(W(Record(0) + "/label")));
    ASSERT_TRUE(read.GetMergeBinding());
    EXPECT_EQ(N(read.GetMergeBinding()->m_store.m_strDatabasePath), csv);
    EXPECT_EQ(N(read.GetMergeBinding()->m_store.m_lists.at(0)->m_table), "Book_Sheet1.csv");
    // The next three checks look at the live binding: the CSV path and table name that went into
    // the saved label must not remain in the open document.
    EXPECT_EQ(N(merge->m_store.m_strDatabasePath), dir / "data/Book.xlsx");
    EXPECT_EQ(merge->m_store.m_strMergeTable, CString(u"'Sheet1$'"));
    EXPECT_EQ(merge->m_store.m_lists[0]->m_table, CString(u"'Sheet1$'"));
    EXPECT_FALSE(doc.IsModified());
    // No temporary file is left beside the label.
    int files = 0;
    // A name starting with a dot adds 100 and any other adds 1. The label and the CSV file make 2,
    // while a leftover hidden temporary would make at least 101.
    for (const auto& e : fs::directory_iterator(dir / "transfer"))
        files += e.path().filename().string()[0] == '.' ? 100 : 1;
    EXPECT_EQ(files, 2);

    // The second time the label is there: Cancel starts the program without a label.
    vx::ScriptMessageBoxes({IDCANCEL});
    vx::TransferToLabelLibrary(&doc);
    // The label's place is kept as an empty third argument, and there is no fourth at all.
    EXPECT_EQ(Args(1), (std::vector<std::string>{"/trn", "Sample VX-100", ""}));
    const auto boxes = vx::MessageBoxRecord();
    ASSERT_EQ(boxes.size(), 1u);
    // MB_DEFBUTTON2 puts the default on No, so pressing Enter does not overwrite the existing
    // label.
    EXPECT_EQ(boxes[0].type, UINT(MB_YESNOCANCEL | MB_DEFBUTTON2));
    // Still the one export of the first run: cancelling wrote no table.
    EXPECT_EQ(merge->exports.size(), 1u);

    // No, and a path chosen in the dialog: the label goes there.
    library.chosen = dir / "transfer/other.lbx";
    vx::ScriptMessageBoxes({IDNO, IDYES});
    vx::TransferToLabelLibrary(&doc);
    EXPECT_EQ(Args(2), (std::vector<std::string>{"/trn", "Sample VX-100", library.chosen, csv}));
}

TEST_F(HandOver, PrinterWithoutDatabaseAndTheCsvItself)
{
    // Series '4' tape printers of model 0x33 take no database.
    CVXPrinterAccess::Fill(printer, 0x3334, 0, 0, 300, 0);
    doc.GetActivePage()->m_sheet.SetPrinter(&printer);
    // Guards the premise: without this flag for the chosen printer the checks below would prove
    // nothing.
    ASSERT_TRUE(GetTdxVersionFlags(&doc) & TDX_NO_DATABASE);
    TableMerge* merge = BindTable(dir / "data/items.csv", u"items.csv");
    vx::TransferToLabelLibrary(&doc);
    const std::string label = dir / "transfer/shelf.lbx";
    // Three arguments: the label is handed over as usual, but no CSV path follows it.
    EXPECT_EQ(Args(0), (std::vector<std::string>{"/trn", "Sample VX-100", label}));
    EXPECT_TRUE(merge->exports.empty());
    CVeDoc read;
    ASSERT_TRUE(read.OnOpenDocument(W(Record(0) + "/label")));
    // Either form will do, no binding at all or one without lists, as long as the saved label
    // names no table.
    EXPECT_TRUE(!read.GetMergeBinding() || read.GetMergeBinding()->m_store.m_lists.empty());

    // A label bound to the CSV file in the transfer folder hands that file over unchanged.
    CVXPrinterAccess::Fill(printer, 0x3135, 0, 0, 300, 0);
    doc.GetActivePage()->m_sheet.SetPrinter(&printer);
    const std::string csv = dir / "transfer/items.csv";
    vx::test::WriteAll(csv, "own");
    // The binding already points at the very path an export would write to. Exporting would
    // overwrite the source with "Name" and "Tea", which is why "own" must still be there at the
    // end.
    merge = BindTable(csv, u"items.csv");
    vx::ScriptMessageBoxes({IDYES, IDYES});
    vx::TransferToLabelLibrary(&doc);
    EXPECT_EQ(Args(1), (std::vector<std::string>{"/trn", "Sample VX-100", label, csv}));
    EXPECT_TRUE(merge->exports.empty());
    EXPECT_EQ(vx::test::ReadAll(csv), "own");
}

TEST_F(HandOver, FailuresKeepTheBinding)
{
    TableMerge* merge = BindTable(dir / "data/shop.mdb", u"Goods");
    // The export fails before the label is written, so one message naming the file without its
    // folder is shown and the transfer folder stays without a label.
    merge->works = false;
    vx::ScriptMessageBoxes({IDOK});
    vx::TransferToLabelLibrary(&doc);
    const auto boxes = vx::MessageBoxRecord();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString(u"shop.mdb formátuma hibás."));
    EXPECT_FALSE(fs::exists(dir / "transfer/shelf.lbx"));
    EXPECT_EQ(N(merge->m_store.m_strDatabasePath), dir / "data/shop.mdb");

    // A label that cannot be written (a file stands where the folder should be): the program
    // still starts, without the label, and the binding comes back.
    merge->works = true;
    merge->writeFile = false;
    vx::test::WriteAll(dir / "blocker", "");
    library.transfer = dir / "blocker";
    vx::TransferToLabelLibrary(&doc);
    // The CSV path is passed although the file does not exist. That this is run 0 also shows that
    // the failed export above never started the program.
    EXPECT_EQ(Args(0), (std::vector<std::string>{"/trn", "Sample VX-100", "", dir / "blocker/shop_Goods.csv"}));
    EXPECT_EQ(N(merge->m_store.m_strDatabasePath), dir / "data/shop.mdb");
    EXPECT_EQ(merge->m_store.m_strMergeTable, CString(u"Goods"));
}

TEST_F(HandOver, NothingWithoutLibraryOrContent)
{
    // Without a program path the command stops before it writes anything, so no label is left
    // lying in the transfer folder.
    library.program.clear();
    vx::TransferToLabelLibrary(&doc);
    EXPECT_FALSE(fs::exists(dir / "transfer/shelf.lbx"));
    // Everything except the /trn switch is quoted, which keeps "P 1" in one piece. An empty label
    // still yields "" to hold its position, while a null CSV path adds nothing.
    EXPECT_EQ(vx::BuildTransferCommandLine(u"/p/lib", u"P 1", u"", nullptr), CString(u"\"/p/lib\" /trn \"P 1\" \"\""));
    EXPECT_EQ(vx::BuildTransferCommandLine(u"/p/lib", u"P", u"/a.lbx", u"/b.csv"),
              CString(u"\"/p/lib\" /trn \"P\" \"/a.lbx\" \"/b.csv\""));
    EXPECT_FALSE(vx::StartDetachedProgram(W(dir / "missing"), {}));
}

using PartsFile = HandOverBase;

// A parts file saved through a symbolic link writes the file the link points to, privately, and
// the link stays; the temporary a killed save left beside it goes with the save.
TEST_F(PartsFile, ASaveThroughALinkKeepsTheLinkAndTakesAKilledSavesTemporary)
{
    Box(doc, RECT{10, 10, 50, 50});
    fs::create_directories(dir / "real");
    vx::test::WriteAll(dir / "real/a.lbp", "old");
    // Has the shape of a save's temporary: a dot, the target's name and a random ending. It lies
    // beside the real file, not beside the link, so the save must resolve the link before it
    // cleans up.
    vx::test::WriteAll(dir / "real/.a.lbp.Ab12Cd", "half");
    // The link's target is relative and counts from the folder that holds the link.
    fs::create_symlink("real/a.lbp", dir / "a.lbp");
    // A null list means all objects of the document.
    ASSERT_TRUE(vx::SaveObjectsToPartsFile(&doc, W(dir / "a.lbp"), nullptr));
    EXPECT_TRUE(fs::is_symlink(dir / "a.lbp"));
    EXPECT_NE(vx::test::ReadAll(dir / "real/a.lbp"), "old");
    struct stat st{};
    ASSERT_EQ(::stat((dir / "real/a.lbp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(dir / "real/.a.lbp.Ab12Cd"));
    // A name that must not replace a file refuses the one the link points to.
    EXPECT_FALSE(vx::SaveObjectsToPartsFile(&doc, W(dir / "a.lbp"), nullptr, true));
    EXPECT_TRUE(fs::is_symlink(dir / "a.lbp"));
}

TEST_F(PartsFile, NoLinksFieldsOrEmbeddedItems)
{
    CVxObj* bound = Box(doc, RECT{10, 10, 50, 50});
    CDBMergeField field(u"Name", 202);
    // Points at a local variable, so the pointer is cleared below, before the field goes out of
    // scope; the document outlives this function.
    bound->m_mergeField = &field;
    bound->m_linkStatus = VX_LINK_PARENT;
    bound->m_linkId = 3;
    auto* ole = new CVxOleObj(RECT{60, 60, 90, 90});
    ole->m_document = &doc;
    doc.GetObjectList()->AddTail(ole);
    const std::string path = dir / "side/a.lbp";
    ASSERT_TRUE(vx::SaveObjectsToPartsFile(&doc, W(path), nullptr));
    bound->m_mergeField = nullptr;
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Read back: two plain objects.
    std::string bytes = vx::test::ReadAll(path);
    // The file reads straight from the string's buffer, so bytes must stay alive and unchanged
    // until the objects are read.
    CMemFile file(reinterpret_cast<BYTE*>(bytes.data()), UINT(bytes.size()));
    CVxObjList list;
    LblSerializeClipObjects(doc, &file, 1, &list);
    // The label holds three objects: the fixture's box, the bound box and the OLE object. The last
    // is left out of the file.
    ASSERT_EQ(list.GetCount(), 2);
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // GetNextObj moves pos on before the object is deleted. The objects read back belong to
        // this test, not to the document.
        CVxObj* obj = list.GetNextObj(pos);
        EXPECT_FALSE(obj->IsKindOf(RUNTIME_CLASS(CVxOleObj)));
        EXPECT_EQ(obj->m_mergeField, nullptr);
        EXPECT_EQ(obj->m_linkStatus, 0);
        delete obj;
    }
    // The label's own object keeps its link.
    EXPECT_EQ(bound->m_linkStatus, VX_LINK_PARENT);

    // A generated name never replaces a file that is there.
    vx::test::WriteAll(dir / "side/Box.lbp", "keep");
    // Box.lbp is taken, so another name has to be found and returned; an empty result would mean
    // that nothing was written.
    const CString made = vx::WriteUniqueLibraryFile(&doc, W(dir / "side"), u"Box", u"lbp", nullptr);
    EXPECT_FALSE(made.IsEmpty());
    EXPECT_NE(N(made), dir / "side/Box.lbp");
    EXPECT_EQ(vx::test::ReadAll(dir / "side/Box.lbp"), "keep");
    EXPECT_FALSE(vx::SaveObjectsToPartsFile(&doc, W(dir / "side/Box.lbp"), nullptr, true));
    EXPECT_EQ(vx::test::ReadAll(dir / "side/Box.lbp"), "keep");
    // Only OLE objects: nothing to write.
    CVxObjList onlyOle;
    // The list only borrows the object, which still belongs to the document.
    onlyOle.AddTail(ole);
    EXPECT_FALSE(vx::SaveObjectsToPartsFile(&doc, W(dir / "side/o.lbp"), &onlyOle));
    EXPECT_FALSE(fs::exists(dir / "side/o.lbp"));
}

using LibReg = HandOverBase;

TEST_F(LibReg, AskOnceAndRemember)
{
    // The profile and the suppressed flag outlive a test, so both are set to a known start here
    // and put back at the end.
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", 2);
    vx::SuppressMessage(VX_IDP_ASK_AUTO_REGISTER, FALSE);
    vx::ScriptMessageBoxes({IDCANCEL, IDNO});
    // Cancel answers this one call and stores nothing, so the next call asks again. No is
    // remembered: it writes 0 and suppresses the question, and the third call returns without a
    // box.
    EXPECT_FALSE(vx::AskAutoRegister(&doc, VX_REGSTACKER_AFTER_SAVE));
    EXPECT_FALSE(vx::AskAutoRegister(&doc, VX_REGSTACKER_AFTER_SAVE));
    EXPECT_EQ(vx::MessageBoxRecord().size(), 2u);
    // The default of 9 proves that the 0 was really stored and is not just a missing entry.
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Settings", u"RegStacker", 9), 0u);
    EXPECT_TRUE(vx::IsMessageSuppressed(VX_IDP_ASK_AUTO_REGISTER));
    EXPECT_FALSE(vx::AskAutoRegister(&doc, VX_REGSTACKER_AFTER_SAVE));
    EXPECT_EQ(vx::MessageBoxRecord().size(), 2u);
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", 6);
    // With 6 stored the answer on closing is yes, although the question itself is still
    // suppressed.
    EXPECT_TRUE(vx::AskAutoRegister(&doc, VX_REGSTACKER_ON_CLOSE));
    vx::SuppressMessage(VX_IDP_ASK_AUTO_REGISTER, FALSE);
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", 0);
}

TEST_F(LibReg, UnsavedLabelKeepsItsLibraryFile)
{
    // A null list registers the whole label. The second call must reuse the file of the first
    // instead of making another one under a new name.
    vx::RegisterInLabelLibrary(&doc, nullptr, FALSE);
    vx::RegisterInLabelLibrary(&doc, nullptr, FALSE);
    ASSERT_EQ(library.added.size(), 2u);
    EXPECT_EQ(library.added[0].path, dir / "contents/shelf.lbx");
    EXPECT_EQ(library.added[1].path, library.added[0].path);
    EXPECT_EQ(library.added[0].title, "shelf");
    EXPECT_EQ(library.notified, 2);
    EXPECT_TRUE(fs::exists(dir / "contents/shelf.lbx"));
    // The copy in the library does not become the document's own file: it still counts as never
    // saved.
    EXPECT_TRUE(doc.GetPathName().IsEmpty());

    // A group of objects becomes a parts file; an empty label is not registered.
    CVxObjList some;
    some.AddTail(doc.GetObjectList()->GetHead());
    vx::RegisterInLabelLibrary(&doc, &some, FALSE);
    ASSERT_EQ(library.added.size(), 3u);
    EXPECT_EQ(fs::path(library.added[2].path).extension(), ".lbp");
    CVxObjList none;
    // Neither an empty list nor an unavailable library may add a record, so the count stays at 3.
    vx::RegisterInLabelLibrary(&doc, &none, FALSE);
    library.available = false;
    vx::RegisterInLabelLibrary(&doc, nullptr, TRUE);
    EXPECT_EQ(library.added.size(), 3u);
}

} // namespace
