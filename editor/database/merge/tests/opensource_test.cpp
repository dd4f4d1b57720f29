// The binding opening its own source on real CSV files, and the handed-over label-list records
// (kind 2) as a source: counts, texts, ranges and the font sample texts.
#include "fixture.h"

#include "vx/document/doctemplate.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/dbsource.h"
#include "vx/merge/dbwindowhost.h"
#include "vx/ui/frame.h"
#include "vx/ui/doc.h"

#include <filesystem>
#include <memory>

namespace mergetest {
namespace {

// Follows a merge binding from opening its own record source to reading text out of it. Most tests
// fill the binding's store as a label file would, put a real file into the test folder, call
// OpenDatabase, and check the source, the position and what remains after a failure or a
// disconnect. Others hand records over in memory and set source kind 2, after which the same
// count, range and text calls work without a database. PaneDocument, PaneWindow and BarNotices
// take the part of the label window and note what the binding asks of them.
const char* kPeople = "First,Last,City\nAnn,Lee,Pecs\nBob,Ray,Gyor\nCy,Doe,Eger\n";

class OpenSourceTest : public MergeTest {
protected:
    // A binding that names the CSV file name of the test folder (written with text unless
    // text is null) with a field list, as a label read from a file holds it.
    void Stored(CDBMerge& merge, const std::string& name, const char* text, int currentRecord = 1)
    {
        if (text)
            vx::test::WriteAll(dir_ / name, text);
        // The table name is the file name up to its first dot with "#csv" added: people.csv gives
        // people#csv. A test on another kind of file has to set both table names itself
        // afterwards.
        const std::string table = name.substr(0, name.find('.')) + "#csv";
        auto list = std::make_unique<CDBMergeList>();
        list->m_path = U(dir_ / name);
        list->m_table = U(table);
        // Just one field is stored, whatever columns the file has, so a test can tell the stored
        // list from fields read out of the file.
        CDBMergeField f(u"First", 202);
        f.m_name = u"First";
        list->AddField(f);
        merge.m_store.m_lists.push_back(std::move(list));
        merge.m_store.m_strDatabasePath = U(dir_ / name);
        // The path and table stand in the list and in the store, and the two must agree for the
        // list to belong to the bound table. Tests that want a missing table change the store's
        // name alone.
        merge.m_store.m_strMergeTable = U(table);
        merge.m_store.m_nMergeTableType = VX_DB_TABLE_TABLE;
        merge.m_store.m_nCurrentRecord = currentRecord;
    }
    // Reads at the binding's current record, so a caller positions the binding first.
    static std::string Text(CDBMerge& merge, const CDBMergeField& field)
    {
        CString out;
        merge.GetFieldText(out, &field, 0, 1);
        return N(out);
    }
};

TEST_F(OpenSourceTest, StoredFileOpensInTheBindingsOwnSourceAtTheStoredRecord)
{
    struct Case {
        const char* what;
        int stored;    // the stored current record
        int position;  // where the table stands after the open
    } cases[] = {{"the stored record", 2, 2}, {"past the table: the first", 9, 1}};
    for (const Case& c : cases) {
        CDBMergeEx merge;
        Stored(merge, "people.csv", kPeople, c.stored);
        // The null path makes the binding open what its store names.
        ASSERT_TRUE(merge.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE)) << c.what;
        // The source is the binding's own; no document is needed for it.
        ASSERT_EQ(merge.GetSource(), &merge.RecordSource()) << c.what;
        EXPECT_EQ(merge.GetDBDoc(), nullptr) << c.what;
        EXPECT_TRUE(merge.IsTableOpen()) << c.what;
        EXPECT_EQ(merge.GetRecordCount(), 3) << c.what;
        // Positions count from one. Record 9 is past the three in the file, so the table falls
        // back to the first instead of failing.
        EXPECT_EQ(merge.GetCurrentPosition(), c.position) << c.what;
        EXPECT_EQ(merge.GetSourceKind(), 0) << c.what;
        EXPECT_EQ(Text(merge, *merge.GetFieldAt(0)), c.position == 2 ? "Bob" : "Ann") << c.what;
    }
}

TEST_F(OpenSourceTest, ReconnectingALabelOpensItsTableAgainAtTheStoredRecord)
{
    CVxDocTemplate tmpl{1, RUNTIME_CLASS(CVxDoc), nullptr, nullptr};
    CVxDoc label;
    tmpl.AddDocument(&label);
    CDBMerge& merge = *label.CreateMergeBinding();
    Stored(merge, "people.csv", kPeople, 3);
    // Only the path of the label is passed; the database path and the record to go to come from
    // the binding's store.
    label.ReconnectDatabase(nullptr, U(dir_ / "label.lbx").c_str());
    EXPECT_TRUE(merge.IsTableOpen());
    EXPECT_EQ(merge.GetRecordCount(), 3);
    EXPECT_EQ(merge.GetCurrentPosition(), 3);
    ASSERT_NE(merge.GetFieldAt(0), nullptr);
    EXPECT_EQ(Text(merge, *merge.GetFieldAt(0)), "Cy");
    // Taken out while both are still alive, since the label and the template are locals of this
    // test.
    tmpl.RemoveDocument(&label);
}

// The document a label window's pane makes for a binding: it shows the binding's source and
// counts the tables it hears opened.
class PaneDocument : public CDocument, public IVxDBSourceObserver {
public:
    // The shared pointer keeps the source alive as long as this document. The source is given a
    // plain pointer to the observer, so the destructor has to take it back.
    explicit PaneDocument(CDBMerge& binding) : source(binding.SharedRecordSource()) { source->AddObserver(this); }
    ~PaneDocument() override { source->RemoveObserver(this); }
    CDBSource* GetRecordSource() const override { return source.get(); }
    void OnSourceTableOpened() override { ++tablesOpened; }
    std::shared_ptr<CDBSource> source;
    int tablesOpened = 0;
};

// A label window with a database pane as the binding sees it, with what it was asked.
class PaneWindow : public CFrameWnd, public IVxDatabaseWindow {
public:
    BOOL OpenDatabasePane(CDBMerge* binding) override
    {
        // Noted before canOpen is looked at, so that a refused request shows as well.
        asked = binding;
        if (!canOpen)
            return FALSE;
        shown = std::make_unique<PaneDocument>(*binding);
        // The binding gets a plain pointer while shown keeps the ownership, so a test has to call
        // SetDBDoc(nullptr) before this window goes.
        binding->SetDBDoc(shown.get());
        return TRUE;
    }
    void CloseDatabasePane() override { ++closes; }
    CView* GetDatabaseView() override { return nullptr; }
    void SetGridColumnWidths(const std::vector<int>& w) override { widths = w; }
    BOOL canOpen = TRUE;
    CDBMerge* asked = nullptr;
    std::unique_ptr<PaneDocument> shown;
    int closes = 0;
    std::vector<int> widths;
};

// The property-bar notices posted.
class BarNotices : public IVxFrameServices {
public:
    // Registers itself for the whole application and takes itself out in the destructor, so just
    // one may exist at a time.
    BarNotices() { vx::SetFrameServices(this); }
    ~BarNotices() override { vx::SetFrameServices(nullptr); }
    int GetEditorMode() override { return 2; }
    bool AreBarsCreated() override { return true; }
    BOOL PostToPropertyBars(UINT m, WPARAM w, LPARAM l) override
    {
        // Only the notices posted to the property bars are kept; the other calls return fixed
        // answers and leave no trace.
        posted.push_back({m, w, l});
        return TRUE;
    }
    LRESULT SendToPropertyBars(UINT, WPARAM, LPARAM) override { return 0; }
    BOOL PostToTextBoxBar(UINT, WPARAM, LPARAM) override { return TRUE; }
    void RefreshPropertyBars() override {}
    bool HasObjectDock() override { return false; }
    BOOL PostToObjectDock(UINT, WPARAM, LPARAM) override { return TRUE; }
    LRESULT SendToObjectDock(UINT, WPARAM, LPARAM) override { return 0; }
    int GetObjectDockTab() override { return 0; }
    void RefreshObjectDockTab(int, BOOL) override {}
    void SelectPageTab(LPCTSTR) override {}
    void RemovePageTab(LPCTSTR) override {}
    struct Notice {
        UINT message;
        WPARAM w;
        LPARAM l;
    };
    std::vector<Notice> posted;
};

TEST_F(OpenSourceTest, TheDatabaseWindowShowsAnOpenTableAndDropsAnythingElse)
{
    struct Case {
        const char* what;
        BOOL openTable;       // the table was opened, not only the database
        BOOL paneOpens;
        const char* widthsTable;  // the table the saved widths belong to
        BOOL attached;
        bool asked;           // the window was asked for a pane
        bool widthsGiven;
    } cases[] = {
        {"open table, widths of this table", TRUE, TRUE, "people#csv", TRUE, true, true},
        {"open table, widths of another table", TRUE, TRUE, "other#csv", TRUE, true, false},
        {"no pane", TRUE, FALSE, "people#csv", FALSE, true, false},
        {"no open table", FALSE, TRUE, "people#csv", FALSE, false, false},
    };
    for (const Case& c : cases) {
        BarNotices bars;
        PaneWindow window;
        // Created after the window and the bar services and therefore destroyed before them, so
        // the binding never outlives the frame it points to.
        auto merge = std::make_unique<CDBMergeEx>();
        Stored(*merge, "people.csv", kPeople);
        merge->m_store.m_widths.m_strPath = U(dir_ / "people.csv");
        // The saved widths belong to a path and a table. In the second case the table is another
        // one, and the window must not be given them.
        merge->m_store.m_widths.m_strTable = U(c.widthsTable);
        merge->m_store.m_widths.m_widths = {256, 1200, 900};
        // With openTable false the database is connected but no table is opened, which is what the
        // last case attaches.
        ASSERT_TRUE(merge->OpenDatabase(nullptr, c.openTable, 0, u"", u"", u"", TRUE)) << c.what;
        ASSERT_EQ(merge->GetDBDoc(), nullptr) << c.what;
        window.canOpen = c.paneOpens;
        EXPECT_EQ(merge->AttachDatabaseWindow(&window), c.attached) << c.what;
        EXPECT_EQ(window.asked == merge.get(), c.asked) << c.what;
        // The frame is remembered even where attaching fails.
        EXPECT_EQ(merge->m_frame, &window) << c.what;
        EXPECT_EQ(window.closes, 0) << c.what;
        EXPECT_EQ(window.widths == std::vector<int>({256, 1200, 900}), c.widthsGiven) << c.what;
        // A binding that could not be attached loses its field list; an attached one keeps it.
        EXPECT_EQ(merge->IsFieldListEmpty() == FALSE, c.attached != FALSE) << c.what;
        if (c.attached) {
            // The pane's document shows the binding's own source, open on the table.
            EXPECT_EQ(merge->GetDBDoc(), window.shown.get()) << c.what;
            EXPECT_EQ(merge->GetSource(), &merge->RecordSource()) << c.what;
            EXPECT_EQ(merge->FindCurrentMergeList()->m_dbDoc, window.shown.get()) << c.what;
            EXPECT_EQ(merge->GetRecordCount(), 3) << c.what;
            // Exactly one notice is posted for a successful attach, and none for a failed one.
            ASSERT_EQ(bars.posted.size(), 1u) << c.what;
            EXPECT_EQ(bars.posted[0].message, UINT(1151)) << c.what;
            EXPECT_EQ(bars.posted[0].w, WPARAM(0x8000)) << c.what;
            EXPECT_EQ(bars.posted[0].l, LPARAM(1)) << c.what;
            // Detaches the document while the window that owns it still exists.
            merge->SetDBDoc(nullptr);
        } else {
            EXPECT_EQ(merge->GetDBDoc(), nullptr) << c.what;
            // Not only the document is missing after a refusal: the source that was open before
            // the call is dropped too.
            EXPECT_EQ(merge->GetSource(), nullptr) << c.what;
            EXPECT_TRUE(bars.posted.empty()) << c.what;
        }
    }
    // No frame, or no source: nothing to attach.
    CDBMergeEx merge;
    PaneWindow window;
    EXPECT_FALSE(merge.AttachDatabaseWindow(nullptr));
    // There is no source, so the window is not asked for a pane; the frame is set all the same, as
    // the check on m_frame shows.
    EXPECT_FALSE(merge.AttachDatabaseWindow(&window));
    EXPECT_EQ(window.asked, nullptr);
    EXPECT_EQ(merge.m_frame, &window);
}

TEST_F(OpenSourceTest, ARelativeStoredPathNamesTheFileBesideTheLabelElseFromTheWorkingFolder)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir_ / "labels");
    fs::create_directories(dir_ / "work");
    vx::test::WriteAll(dir_ / "labels/people.csv", kPeople);
    vx::test::WriteAll(dir_ / "work/here.csv", kPeople);
    // The working folder belongs to the whole process, so it is kept here and put back at the end
    // of the test.
    const fs::path before = fs::current_path();
    fs::current_path(dir_ / "work");
    struct Case {
        const char* what;
        const char* stored;    // the relative name the label keeps
        const char* opened;    // the full path it opens, relative to the test folder; null: none
    } cases[] = {
        {"beside the label", "people.csv", "labels/people.csv"},
        {"in the working folder", "here.csv", "work/here.csv"},
        {"nowhere", "gone.csv", nullptr},
    };
    for (const Case& c : cases) {
        CVxDoc label;
        // Gives the label the folder that relative names are looked up in first. The label file
        // itself is not written by this test.
        label.SetPathName(U(dir_ / "labels/label.lbx").c_str(), FALSE);
        auto& merge = *label.CreateMergeBinding();
        // The null text keeps Stored from writing a file; those needed were written above, each in
        // its own folder.
        Stored(merge, c.stored, nullptr);
        // Stored has entered full paths, which are replaced here by the bare name in the lists and
        // in the store.
        for (auto& list : merge.m_store.m_lists)
            list->m_path = U(c.stored);
        merge.m_store.m_strDatabasePath = U(c.stored);
        CString path;
        if (!c.opened) {
            EXPECT_FALSE(merge.OpenDatabase(nullptr, 1)) << c.what;
            // The binding stays whole, with the name it had.
            merge.GetDatabasePath(path);
            EXPECT_EQ(N(path), c.stored) << c.what;
            // A file that cannot be found is no reason to give up the binding, unlike a table
            // missing from a file that is there.
            EXPECT_FALSE(merge.IsFieldListEmpty()) << c.what;
            continue;
        }
        ASSERT_TRUE(merge.OpenDatabase(nullptr, 1)) << c.what;
        EXPECT_TRUE(merge.IsTableOpen()) << c.what;
        EXPECT_EQ(merge.GetRecordCount(), 3) << c.what;
        merge.GetDatabasePath(path);
        // A successful open replaces the relative name by the full path, in the store and in the
        // list, so that the two still agree.
        EXPECT_EQ(N(path), std::string(dir_ / c.opened)) << c.what;
        EXPECT_EQ(N(merge.m_store.m_lists.back()->m_path), std::string(dir_ / c.opened)) << c.what;
        // The fields offered come from the opened file.
        CDBMergeList offered;
        ASSERT_TRUE(offered.InitFromMerge(&merge)) << c.what;
        EXPECT_TRUE(offered.BuildFields(0x40EFF, &merge)) << c.what;
        // The stored list held First alone; three fields here mean that the columns of the opened
        // file were read.
        EXPECT_EQ(offered.m_fields.size(), 3u) << c.what;
    }
    fs::current_path(before);
}

TEST_F(OpenSourceTest, WithoutOpenTableItConnectsAndKeepsTheKindOnly)
{
    CDBMergeEx merge;
    // Set to another kind first, so that the 0 expected at the end can come only from the open.
    merge.m_sourceKind = 2;
    Stored(merge, "people.csv", kPeople);
    // The second argument is 0: connect to the database, but open no table.
    ASSERT_TRUE(merge.OpenDatabase(nullptr, 0, 0, u"", u"", u"", TRUE));
    EXPECT_NE(merge.GetDatabaseDocument(), nullptr);
    EXPECT_FALSE(merge.IsTableOpen());
    EXPECT_EQ(merge.GetSourceKind(), 0);
}

TEST_F(OpenSourceTest, DisconnectClosesTheTableAndConnectionButKeepsTheSource)
{
    // Without a source there is nothing to close.
    CDBMergeEx bare;
    bare.Disconnect();
    EXPECT_EQ(bare.GetSource(), nullptr);

    CDBMergeEx merge;
    Stored(merge, "people.csv", kPeople, 2);
    ASSERT_TRUE(merge.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE));
    CDBSource* doc = merge.GetSource();
    ASSERT_NE(doc, nullptr);
    CDBCtl* ctl = doc->GetDBCtl();
    ASSERT_NE(ctl, nullptr);
    // Opens the second, working recordset as well, so that Disconnect has both to close.
    ASSERT_TRUE(ctl->OpenWorkRecordset(TRUE));
    merge.Disconnect();
    // The same source object remains, closed. That is what lets the next open use it again instead
    // of making a new one.
    EXPECT_EQ(merge.GetSource(), doc);
    EXPECT_FALSE(merge.IsTableOpen());
    EXPECT_FALSE(ctl->HasWorkRecordset());
    EXPECT_FALSE(ctl->m_bConnected);
    // Disconnecting leaves the binding itself alone, with its field list.
    EXPECT_FALSE(merge.IsFieldListEmpty());
    // The same source opens again.
    ASSERT_TRUE(merge.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE));
    EXPECT_EQ(merge.GetSource(), doc);
    EXPECT_EQ(merge.GetRecordCount(), 3);
}

TEST_F(OpenSourceTest, FailedOpensUndoWhatTheyMade)
{
    struct Case {
        const char* what;
        const char* file;      // the stored file name
        const char* text;      // written unless null
        const char* table;     // the stored table, empty: the file's own
        bool lists;            // the binding holds a field list
        // The list survives when the file is gone, as the file may come back. It does not survive
        // when the file opens but lacks the table, and the first case has none to keep.
        bool keepsBinding;
    } cases[] = {
        {"no field list", "people.csv", kPeople, "", false, false},
        {"the file is gone", "gone.csv", nullptr, "", true, true},
        {"the table is not in it", "people.csv", kPeople, "missing#csv", true, false},
    };
    for (const Case& c : cases) {
        CDBMergeEx merge;
        // Without a list the store stays untouched, and the open has neither a path nor a table to
        // go by.
        if (c.lists) {
            Stored(merge, c.file, c.text);
            if (*c.table)
                merge.m_store.m_strMergeTable = U(c.table);
        }
        EXPECT_FALSE(merge.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE)) << c.what;
        // The source made for the attempt must be gone again.
        EXPECT_EQ(merge.GetSource(), nullptr) << c.what;
        EXPECT_EQ(!merge.IsFieldListEmpty(), c.keepsBinding) << c.what;
        // Nothing of a failed open answers.
        EXPECT_EQ(merge.GetRecordCount(), 0) << c.what;
        EXPECT_FALSE(merge.BeginPrintRange(3, 0, 0)) << c.what;
    }
}

TEST_F(OpenSourceTest, ADocumentTheCallerAttachedStaysAttachedAfterAFailure)
{
    CDBMergeEx merge;
    Stored(merge, "people.csv", kPeople);
    merge.m_store.m_strMergeTable = u"missing#csv";
    // The document shares the binding's own source, so source and document are both in place
    // before the open.
    PaneDocument doc(merge);
    merge.SetDBDoc(&doc);
    EXPECT_FALSE(merge.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE));
    // Only what a failed open has made itself is undone; a document set by the caller stays.
    EXPECT_EQ(merge.GetDBDoc(), &doc);
    EXPECT_EQ(merge.GetSource(), doc.source.get());
    // The observer hears of no table, since none was opened.
    EXPECT_EQ(doc.tablesOpened, 0);
    // The document is destroyed before the binding, so the binding must let go of it first.
    merge.SetDBDoc(nullptr);
}

TEST_F(OpenSourceTest, PathWithoutExtensionIsRefused)
{
    CDBMergeEx merge;
    // The file is there and readable under this name, so the missing extension alone is the reason
    // for the refusal.
    vx::test::WriteAll(dir_ / "people", kPeople);
    EXPECT_FALSE(merge.OpenDatabase(U(dir_ / "people").c_str(), 1, 0, u"", u"", u"", TRUE));
    EXPECT_FALSE(merge.IsTableOpen());
}

TEST_F(OpenSourceTest, ScriptedAnswerOpensNothing)
{
    for (const int answer : {0, 1}) {
        CDBMergeEx merge;
        Stored(merge, "people.csv", kPeople);
        // With an answer set, OpenDatabase returns it and notes the call without touching a
        // database. Even the answer 1 leaves the binding without a source.
        merge.m_openResult = answer;
        EXPECT_EQ(merge.OpenDatabase(U(dir_ / "other.csv").c_str(), 1), answer);
        EXPECT_EQ(merge.GetSource(), nullptr);
        ASSERT_EQ(merge.m_openCalls.size(), 1u);
        // The path noted is the argument of the call, not the one in the store.
        EXPECT_EQ(N(merge.m_openCalls[0].path), dir_ / "other.csv");
    }
}

// The first n of three handed-over records.
void HandOver(CDBMergeEx& merge, int n = 3)
{
    const char16_t* titles[] = {u"Ann", u"Bob", u"Cy"};
    const char16_t* codes[] = {u"A1", u"B2", u"C3"};
    for (int i = 0; i < n; ++i) {
        CStringArray memos;
        // The memo is made from the title, so a test can see that both came from the same record.
        memos.Add(CString(u"memo ") + CString(titles[i]));
        merge.AddAddinRecord(45000.0 + i, titles[i], u"body", codes[i], memos);
    }
    // Kind 2 makes the handed-over records the source. A test that wants them ignored sets another
    // kind after this call.
    merge.SetSourceKind(2);
}

// Makes a plain text field with the same text as field name and as shown name. The label-list
// names are those of the localized strings, such as Cím for the title and Kód for the code.
CDBMergeField Field(const char16_t* name)
{
    CDBMergeField f(name, 202);
    f.m_name = name;
    return f;
}

TEST_F(OpenSourceTest, HandedOverRecordsAreASourceWithoutADatabase)
{
    CDBMergeEx merge;
    HandOver(merge);
    EXPECT_EQ(merge.GetRecordCount(), 3);
    EXPECT_EQ(merge.GetCurrentPosition(), 1);
    EXPECT_EQ(N(merge.FormatRecordPosition()), "1/3");
    EXPECT_EQ(Text(merge, Field(u"Cím")), "Ann");
    EXPECT_EQ(Text(merge, Field(u"Memo1")), "memo Ann");
    // The date is not a text, and names that are not label-list fields give nothing.
    EXPECT_EQ(Text(merge, Field(u"Dátum")), "");
    EXPECT_EQ(Text(merge, Field(u"First")), "");
    // Every record is in the ticked range; the range walks the records and leaves the cursor.
    ASSERT_TRUE(merge.m_records.MoveTo(1));
    EXPECT_EQ(merge.GetRangeCount(0, 0, 0), 3);
    ASSERT_TRUE(merge.BeginPrintRange(0, 0, 0));
    ASSERT_TRUE(merge.MoveToRangeStart());
    std::string seen;
    // MoveToRangeStart already stands on the first record, so the text is read before the first
    // step. Each record adds its code and its position: A1 at 1 gives "A11".
    do {
        seen += Text(merge, Field(u"Kód")) + std::to_string(merge.GetCurrentPosition()) + " ";
    } while (merge.MoveNextInRange());
    // Ends the range and gives the binding back the position it had before.
    merge.EndPrintRange();
    EXPECT_EQ(seen, "A11 B22 C33 ");
    EXPECT_EQ(merge.GetCurrentPosition(), 2);
    // A span past the records holds only what is there.
    EXPECT_EQ(merge.GetRangeCount(1, 1, 100), 2);
}

TEST_F(OpenSourceTest, HandedOverJoinedTextAndSampleText)
{
    CDBMergeEx merge;
    HandOver(merge);
    CDBJointCtl joint;
    // The same text is entered as the definition here and as the joined name of the field below.
    joint.m_fields.push_back({u"[Cím] [Kód]", 1, TRUE});
    merge.m_store.m_joint.m_tables.push_back(joint);
    CDBMergeField joined(u"[Cím] [Kód]", 202);
    joined.m_joined = TRUE;
    joined.m_jointName = u"[Cím] [Kód]";
    ASSERT_TRUE(merge.m_records.MoveTo(2));
    EXPECT_EQ(Text(merge, joined), "Cy C3");
    CString sample;
    merge.GetFieldSampleText(sample, 1, TRUE);
    // The titles of the three records, put together without anything between them.
    EXPECT_EQ(N(sample), "AnnBobCy");
    // Sampling reads the records without moving the cursor from the third, where MoveTo(2) left
    // it.
    EXPECT_EQ(merge.GetCurrentPosition(), 3);
    // Not from the records, or another kind: nothing.
    merge.GetFieldSampleText(sample, 1, FALSE);
    EXPECT_TRUE(sample.IsEmpty());
}

TEST_F(OpenSourceTest, RecordsMoveToAnotherBinding)
{
    CDBMergeEx from;
    HandOver(from);
    CDBMergeEx to;
    to.SetSourceKind(2);
    from.CopyAddinRecordsTo(&to);
    EXPECT_EQ(to.GetAddinRecordCount(), 3);
    // The records are copied: the binding they came from keeps its own three until it clears them.
    EXPECT_EQ(from.GetAddinRecordCount(), 3);
    ASSERT_TRUE(to.m_records.MoveTo(2));
    // The memos go along with the plain columns of a record.
    EXPECT_EQ(Text(to, Field(u"Memo1")), "memo Cy");
    EXPECT_TRUE(from.ClearAddinRecords());
    EXPECT_EQ(from.GetRecordCount(), 0);
    // With no records left there is no current one, and the position is -1, not 0.
    EXPECT_EQ(from.GetCurrentPosition(), -1);
}

TEST_F(OpenSourceTest, SampleTextOfTheLabelListReadsTenRecordsOnAClone)
{
    std::string text = "Name\n";
    for (int i = 1; i <= 12; ++i)
        text += "n" + std::to_string(i) + "\n";
    CDBMergeEx merge;
    // The stored field First is not a column of this file; the sample below is asked for by the
    // column's index instead.
    Stored(merge, "twelve.csv", text.c_str(), 5);
    ASSERT_TRUE(merge.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE));
    // Read as the label list would be.
    merge.SetSourceKind(1);
    ASSERT_EQ(merge.GetCurrentPosition(), 5);
    // A running print range at its third record.
    ASSERT_TRUE(merge.BeginPrintRange(3, 0, 0));
    ASSERT_TRUE(merge.MoveToRangeStart());
    ASSERT_TRUE(merge.MoveNextInRange());
    ASSERT_TRUE(merge.MoveNextInRange());
    CString sample;
    merge.GetFieldSampleText(sample, 0, FALSE);
    // Fewer than ten follow record 5: the last ten.
    EXPECT_EQ(N(sample), "n3n4n5n6n7n8n9n10n11n12");
    // Neither the range nor the table moved.
    EXPECT_EQ(merge.GetCurrentPosition(), 3);
    merge.EndPrintRange();
    // Ending the range returns to the record the table stood at before it, not to the place where
    // the range stopped.
    EXPECT_EQ(merge.GetCurrentPosition(), 5);
}

TEST_F(OpenSourceTest, RevalidationDropsWhatTheTableNoLongerHoldsAndUnbindsItsObjects)
{
    CVxDoc label;
    CDBMerge& merge = *label.CreateMergeBinding();
    Stored(merge, "people.csv", kPeople);
    const CString path = merge.m_store.m_strDatabasePath;
    const CString table = merge.m_store.m_strMergeTable;
    CDBJointCtl joint;
    joint.m_strPath = path;
    joint.m_strTable = table;
    joint.m_fields.push_back({u"[First] [Last]", 1, TRUE});
    joint.m_fields.push_back({u"[City]", 0, TRUE}); // a plain entry is no joined definition
    merge.m_store.m_joint.m_tables.push_back(joint);
    CDBMergeList& list = *merge.m_store.m_lists.back();
    // As a label read from a file holds them: joined descriptors known by their names only.
    auto add = [&](const char16_t* name, BOOL joined) {
        CDBMergeField f(name, 0);
        f.m_name = name;
        f.m_joined = joined;
        // Returns the descriptor as the list holds it. The objects are bound to these pointers,
        // and revalidation has to keep the surviving ones at the same address.
        return list.AddField(f);
    };
    CDBMergeField* gone = add(u"Gone", FALSE);
    CDBMergeField* both = add(u"[First] [Last]", TRUE);
    // Marked as joined, but its entry above is a plain one, so revalidation finds no definition
    // for it and drops it.
    add(u"[City]", TRUE);
    auto* onGone = new CVxObj(RECT{0, 0, 10, 10});
    auto* onBoth = new CVxObj(RECT{0, 0, 10, 10});
    label.AddObject(onGone, FALSE, -1);
    label.AddObject(onBoth, FALSE, -1);
    onGone->SetMergeField(gone, 0x402FF);
    onBoth->SetMergeField(both, 0x402FF);
    ASSERT_TRUE(merge.OpenDatabase(nullptr, 1));
    merge.RevalidateMergeFields();
    // Of the four fields First is a column of the file and "[First] [Last]" a joined definition;
    // Gone and "[City]" are neither.
    ASSERT_EQ(list.m_fields.size(), 2u);
    EXPECT_EQ(N(GetMergeFieldName(list.m_fields[0])), "First");
    EXPECT_EQ(list.m_fields[1], both);
    // The type was 0 as stored and is filled in by the revalidation.
    EXPECT_EQ(both->m_type, 202);
    // The descriptor is gone from the list, so the object must not go on pointing to it.
    EXPECT_EQ(onGone->m_mergeField, nullptr);
    EXPECT_EQ(onBoth->m_mergeField, both);
    EXPECT_EQ(Text(merge, *both), "Ann Lee");
    // Without a database the last list loses every field, and no object keeps one.
    merge.SetDBDoc(nullptr);
    ASSERT_EQ(merge.GetSource(), nullptr);
    merge.RevalidateMergeFields();
    EXPECT_TRUE(list.m_fields.empty());
    EXPECT_EQ(onBoth->m_mergeField, nullptr);
}

TEST(MergeFieldText, ControlEscapesDecodeByteExact)
{
    // The digits stand for 0 to 9 and the letters from A for 10 upwards: V is 10 + 21 = 31, or
    // 0x1F. The extended form adds 0xB0, so that "\V" becomes 0xCF and "\0" becomes 0xB0; "\W" is
    // 0x7F in both. A backslash at the very end has nothing to escape and stays.
    struct Case {
        std::string in;
        BOOL extended;
        std::string out;
    } cases[] = {
        {"A\\0B", FALSE, "A[NUL]B"},
        {"\\1", FALSE, "\x01"},
        {"\\A\\V", FALSE, "\x0A\x1F"},
        {"\\W", FALSE, "\x7F"},
        {"\\W", TRUE, "\x7F"},
        {"\\\\", FALSE, "\\"},
        {"\\0", TRUE, "\xB0"},
        {"\\d", TRUE, "\xD4"},
        {"\\V", TRUE, "\xCF"},
        // Lower-case a to d count only in the extended form; other escapes vanish.
        {"x\\ay", FALSE, "xy"},
        {"x\\xy", TRUE, "xy"},
        {"ab\\", FALSE, "ab\\"},
        {"\\", TRUE, "\\"},
        {"", FALSE, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeControlEscapes(c.in, c.extended), c.out) << c.in << " " << c.extended;
}

TEST_F(OpenSourceTest, AnsiTextOfPlainAndJoinedFields)
{
    CDBMergeEx merge;
    CStringArray memos;
    memos.Add(u"m");
    merge.AddAddinRecord(45000.0, u"Ann", u"", u"", memos);
    merge.AddAddinRecord(45000.0, u"日本", u"", u"", memos);
    merge.SetSourceKind(2);
    // The doubled backslashes reach the template as "\n" and "\1", two characters each: the first
    // divides the lines, the second is text or a control code depending on the escapes argument.
    const CString definition = u"Név: [Cím]\\n[Kód]\\n\\1[Memo1]";
    CDBJointCtl joint;
    joint.m_fields.push_back({definition, 1, TRUE});
    merge.m_store.m_joint.m_tables.push_back(joint);
    CDBMergeField joined(definition.GetString(), 202);
    joined.m_joined = TRUE;
    joined.m_jointName = definition;
    struct Case {
        const char* what;
        int record;
        const CDBMergeField* field;
        // 0 keeps the escapes as written, 1 decodes them, and 2 decodes them in the extended form,
        // where "\1" gives 0xB1.
        int escapes;
        // Decides about a value that the code page cannot hold: left out as a whole, or written
        // with "?" for each character it lacks.
        BOOL keepLossy;
        std::string out;
    };
    const CDBMergeField title = Field(u"Cím");
    const Case cases[] = {
        {"a plain value in the code page", 0, &title, 0, FALSE, "Ann"},
        {"a value the code page cannot hold", 1, &title, 0, FALSE, ""},
        {"asked for all the same", 1, &title, 0, TRUE, "??"},
        // The empty code line goes; "\1" is a control code only when escapes are decoded.
        {"joined, escapes decoded", 0, &joined, 1, FALSE, "N\xE9v: Ann\r\n\x01m"},
        {"joined, escapes kept", 0, &joined, 0, FALSE, "N\xE9v: Ann\r\n\\1m"},
        {"joined, extended escapes", 0, &joined, 2, FALSE, "N\xE9v: Ann\r\n\xB1m"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(merge.m_records.MoveTo(c.record));
        // Starts with other text, so that an empty result proves the call has replaced it.
        std::string out = "x";
        merge.GetFieldTextAnsi(out, c.field, 0, TRUE, c.escapes, c.keepLossy, TRUE);
        EXPECT_EQ(out, c.out) << c.what;
    }
}

TEST_F(OpenSourceTest, AnsiTextOfJoinedLinesReadsReferencesAsTheWideText)
{
    CDBMergeEx merge;
    CStringArray memos;
    memos.Add(u"m");
    merge.AddAddinRecord(45000.0, u"Ann", u"", u"", memos);
    merge.SetSourceKind(2);
    struct Case {
        const char* what;
        // In the first case the code is empty and goes together with the two blanks behind it. In
        // the third "\1", "\2" and "\3" become single bytes around the title, and "[[" gives one
        // bracket between them.
        const char16_t* definition;
        int escapes;
        std::string out;
    };
    const Case cases[] = {
        {"blanks after an empty value go; \"[[\" is one \"[\"", u"[Kód]  tail, [[x] [Cím]", 0, "tail, [x] Ann"},
        {"an unclosed \"[\" leaves the line as written", u"[Cím] and [Kód", 0, "[C\xEDm] and [K\xF3" "d"},
        {"each literal part decodes its escapes", u"\\1[Cím]\\2 [[\\3", 1, "\x01" "Ann\x02 [\x03"},
    };
    CDBJointCtl joint;
    for (const Case& c : cases)
        joint.m_fields.push_back({c.definition, 1, TRUE});
    merge.m_store.m_joint.m_tables.push_back(joint);
    ASSERT_TRUE(merge.m_records.MoveTo(0));
    for (const Case& c : cases) {
        CDBMergeField joined(c.definition, 202);
        joined.m_joined = TRUE;
        joined.m_jointName = c.definition;
        std::string out = "x";
        merge.GetFieldTextAnsi(out, &joined, 0, TRUE, c.escapes, FALSE, TRUE);
        EXPECT_EQ(out, c.out) << c.what;
    }
}

TEST_F(OpenSourceTest, AnsiTextDropsRightToLeftValuesWhenTheApplicationReadsSo)
{
    CDBMergeEx merge;
    const std::string db = dir_ / "rtl.mdb";
    Sql(db, "CREATE TABLE Names (First TEXT); INSERT INTO Names VALUES ('\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D');");
    Stored(merge, "rtl.mdb", nullptr);
    merge.m_store.m_strMergeTable = u"Names";
    // Stored has derived "rtl#csv" from the file name; list and store both get the real table name
    // of this database.
    merge.m_store.m_lists.back()->m_table = u"Names";
    ASSERT_TRUE(merge.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE));
    const CDBMergeField first = Field(u"First");
    for (const bool rtl : {false, true}) {
        // A switch for the whole application, so it is set back after the loop.
        vx::AppState().rightToLeftEnabled = rtl;
        std::string out;
        // Lossy values are asked for here, so a code page without these letters cannot be what
        // empties the text; only the right-to-left setting can.
        merge.GetFieldTextAnsi(out, &first, 0, TRUE, 0, TRUE, TRUE);
        EXPECT_EQ(out.empty(), rtl) << rtl;
        // With the last argument FALSE the value comes through even when the application reads
        // right to left.
        merge.GetFieldTextAnsi(out, &first, 0, TRUE, 0, TRUE, FALSE);
        EXPECT_FALSE(out.empty()) << rtl;
    }
    vx::AppState().rightToLeftEnabled = false;
}

// The path source is a plain function, which can carry no state, so the path of the running test
// is kept in a global.
std::u16string g_labelList;
CString LabelListPath() { return CString(g_labelList); }

TEST_F(OpenSourceTest, StoredRecordsGoToTheLabelListAndTheFirstNewOneIsCurrent)
{
    g_labelList = U(dir_ / "VxLabel1038.idx");
    SetLabelListPathSource(&LabelListPath);
    CDBMergeEx merge;
    struct Step {
        int handed;     // records handed over
        int count;      // the label list's records afterwards
        const char* current;  // the title of the current record
    } steps[] = {{3, 3, "Ann"}, {2, 5, "Ann"}};
    for (const Step& step : steps) {
        // The records of the step before are already in the label list and would otherwise be
        // stored a second time.
        merge.ClearAddinRecords();
        HandOver(merge, step.handed);
        ASSERT_TRUE(merge.StoreAddinRecords()) << step.handed;
        // Storing turns the binding from the handed-over records to the label list. HandOver sets
        // kind 2 again for the next step.
        EXPECT_EQ(merge.GetSourceKind(), 1);
        ASSERT_TRUE(merge.IsTableOpen());
        EXPECT_EQ(merge.GetRecordCount(), step.count);
        // The first new record follows the old ones: in the second step 5 - 2 + 1 = 4, which holds
        // "Ann" again.
        EXPECT_EQ(merge.GetCurrentPosition(), step.count - step.handed + 1) << step.handed;
        EXPECT_EQ(Text(merge, Field(u"Cím")), step.current) << step.handed;
    }
    // The fields offered for choice leave out the label list's two working columns.
    CDBMergeList offered;
    ASSERT_TRUE(offered.InitFromMerge(&merge));
    ASSERT_TRUE(offered.BuildFields(0x40EFF, &merge));
    CStringArray names;
    GetLabelListFieldNames(names);
    ASSERT_EQ(offered.m_fields.size(), size_t(names.GetSize()));
    for (size_t i = 0; i < offered.m_fields.size(); ++i)
        EXPECT_EQ(N(offered.m_fields[i]->m_fieldName), N(names[int(i)])) << i;
    // A user database bound: nothing is stored.
    CDBMergeEx user;
    Stored(user, "people.csv", kPeople);
    ASSERT_TRUE(user.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE));
    HandOver(user);
    // HandOver has set kind 2; going back to 0 makes the user's database the source while the
    // records are still waiting.
    user.SetSourceKind(0);
    EXPECT_FALSE(user.StoreAddinRecords());
    SetLabelListPathSource(nullptr);
}

} // namespace
} // namespace mergetest
