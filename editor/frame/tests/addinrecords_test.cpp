// Several handed-over records: kept in the label list (a real list file in a temporary data
// folder), walked from memory in the label window's database pane, and dropped without a
// status whenever the list cannot take them.
#include "vx/ui/cmdui.h"
#include "vx/base/datetime.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/dbwindow/labellist.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/addinhandover.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/cmdline.h"
#include "vx/frame/fieldbinding.h"
#include "vx/frame/interprog.h"
#include "vx/ipc/runtime.h"
#include "vx/ipc/sharedblock.h"
#include "vx/document/userprofile.h"
#include "vx/merge/dbmerge.h"
#include "vx/objects/tableobj.h"
#include "vx/print/devmode.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "samplespooler.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"

#include "editorwindows.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

const std::vector<std::uint8_t> kUntouched = {0xFF, 0xFF, 0xFF, 0xFF};
const std::vector<std::uint8_t> kShown = {0x01, 0x00, 0x00, 0x00};

// The block of an add-in: status ff ff ff ff, "junk", then each record ("T|B|C") introduced by
// U+0002 with its fields ended by U+0001.
std::vector<std::uint8_t> Block(const std::vector<std::u16string>& records)
{
    std::u16string text = u"junk";
    for (const std::u16string& r : records) {
        text += u'\u0002';
        for (char16_t c : r)
            text += c == u'|' ? u'\u0001' : c;
        text += u'\u0001';
    }
    std::vector<std::uint8_t> b = {0xFF, 0xFF, 0xFF, 0xFF};
    for (char16_t c : text) {
        b.push_back(std::uint8_t(c & 0xFF));
        b.push_back(std::uint8_t(c >> 8));
    }
    b.resize(b.size() + 2, 0xEE);
    return b;
}

std::string Narrow(const CString& s)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s.GetString()), s.GetLength()).toStdString();
}

double TodayAtMidnight()
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    COleDateTime day;
    day.SetDate(now.GetYear(), now.GetMonth(), now.GetDay());
    return double(DATE(day));
}

void Pump()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

using frametest::KeepResources;

class AddinRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list's notices stay among this test's programs.
        vx::ipc::SetRuntimeFolderForTests(dir.path());
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        VxInstallLabelListLinks();
        // The label list lives in this test's data folder; the editor started with the usual one
        // (its printers know that one).
        const char* data = std::getenv("XDG_DATA_HOME");
        hadData = data != nullptr;
        oldData = data ? data : "";
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        vx::AppUserProfile().m_settings[vx::profile::kAddinRegist] = 0;
        vx::AppUserProfile().m_settings[vx::profile::kNewSize] = 0;
        vx::AppState().addInMode = VX_ADDIN_NONE;
        app->OnFileNew();
        ASSERT_NE(frame->GetActiveChildFrame(), nullptr);
    }
    void TearDown() override
    {
        vx::AppState().addInMode = VX_ADDIN_NONE;
        hadData ? setenv("XDG_DATA_HOME", oldData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
        frametest::CloseEditorWindows(app, frame);
        SetLabelListPathSource(nullptr);
        vx::dbwindow::SetLabelListBroadcast(nullptr);
        vx::ipc::SetRuntimeFolderForTests({});
    }

    // The records handed over; the block's status word afterwards.
    std::vector<std::uint8_t> HandOver(const std::vector<std::u16string>& records)
    {
        const std::vector<std::uint8_t> bytes = Block(records);
        vx::ipc::SharedBlock block;
        EXPECT_TRUE(block.Create("test-addin", bytes.size()));
        std::memcpy(block.Data(), bytes.data(), bytes.size());
        frame->ReadAddinTransfer(block.DupHandle(), bytes.size() - 2);
        Pump();
        return std::vector<std::uint8_t>(block.Data(), block.Data() + 4);
    }
    int OpenCount() const { return app->m_pDocManager->GetOpenDocumentCount(); }
    CChildFrame* Child() const { return frame->GetActiveChildFrame(); }
    CDBMergeEx* Binding() const
    {
        CVxDoc* doc = Child() ? Child()->GetLabelDocument() : nullptr;
        return doc ? dynamic_cast<CDBMergeEx*>(doc->GetMergeBinding()) : nullptr;
    }
    // Field of record position p of the open label list.
    std::string ListText(long p, const CString& field)
    {
        CDBDocEx* db = Child()->GetDBDocument();
        vx::data::Variant v;
        if (!db || !db->GetDBCtl()->MoveTo(p) || !db->GetDBCtl()->GetFieldValueByName(field, v, FALSE))
            return "<none>";
        return QString::fromStdU16String(v.AsString()).toStdString();
    }
    std::string Counter()
    {
        CDBMainWnd* pane = Child()->GetDBPane();
        if (!pane)
            return "no pane";
        CString s;
        pane->GetToolBar().GetDlgItem(int(IDC_DB_PANE_COUNTER))->GetWindowText(s);
        return Narrow(s);
    }
    BOOL Enabled(UINT id)
    {
        CStateCmdUI ui;
        ui.m_nID = id;
        Child()->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnableChanged && ui.m_bEnabled;
    }

    KeepResources resources;
    vx::test::TempDir dir;
    std::string oldData;
    bool hadData = false;
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(AddinRecords, TheLabelListKeepsTheRecordsAndMarksTheNewOnes)
{
    // Several records sent to a running editor go to the label list even without the setting:
    // a new label opens the list in its pane.
    const int before = OpenCount();
    EXPECT_EQ(HandOver({u"T1|B1|C1|M1", u"T2|B2"}), kShown);
    EXPECT_EQ(OpenCount(), before + 1);
    CDBDocEx* db = Child()->GetDBDocument();
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(db->IsLabelListMode());
    ASSERT_NE(Child()->GetDBPane(), nullptr);
    CDBMergeEx* merge = Binding();
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->GetSourceKind(), 1);
    EXPECT_EQ(merge->GetAddinRecordCount(), 0);
    EXPECT_EQ(merge->GetRecordCount(), 2);
    EXPECT_EQ(merge->m_checked, (std::vector<int>{0, 1}));
    CDBViewEx* grid = Child()->GetDBPane()->GetGridView();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->IsRecordChecked(1));
    EXPECT_TRUE(grid->IsRecordChecked(2));
    // The label shows the first of the new records.
    EXPECT_EQ(merge->GetCurrentPosition(), 1);
    EXPECT_EQ(vx::AppState().addInMode, VX_ADDIN_NONE);
    // What the list holds: the fields in order, dated today at midnight, missing ones empty.
    EXPECT_EQ(ListText(1, u"Cím"), "T1");
    EXPECT_EQ(ListText(1, u"Szövegtest"), "B1");
    EXPECT_EQ(ListText(1, u"Kód"), "C1");
    EXPECT_EQ(ListText(1, u"Memo1"), "M1");
    EXPECT_EQ(ListText(2, u"Kód"), "");
    vx::data::Variant date;
    ASSERT_TRUE(db->GetDBCtl()->MoveTo(2));
    ASSERT_TRUE(db->GetDBCtl()->GetFieldValueByName(u"Dátum", date, FALSE));
    EXPECT_DOUBLE_EQ(date.AsDouble(), TodayAtMidnight());

    // With the setting a single record is registered too; the open list takes it in the same
    // label, after the others, and only it is marked.
    vx::AppUserProfile().m_settings[vx::profile::kAddinRegist] = 1;
    CChildFrame* child = Child();
    EXPECT_EQ(HandOver({u"T3|B3|C3"}), kShown);
    EXPECT_EQ(OpenCount(), before + 1);
    EXPECT_EQ(Child(), child);
    EXPECT_EQ(Child()->GetDBDocument(), db);
    EXPECT_EQ(Binding()->GetRecordCount(), 3);
    EXPECT_EQ(Binding()->m_checked, (std::vector<int>{2}));
    EXPECT_TRUE(Child()->GetDBPane()->GetGridView()->IsRecordChecked(3));
    EXPECT_FALSE(Child()->GetDBPane()->GetGridView()->IsRecordChecked(1));
    EXPECT_EQ(Binding()->GetCurrentPosition(), 3);
    EXPECT_EQ(Counter(), "3/3");
    EXPECT_EQ(ListText(3, u"Cím"), "T3");
}

// Forwards the grid's events to the view, and runs a hand-over in the middle of an edit.
struct EditInProgress : IDBGridEvents {
    IDBGridEvents* view = nullptr;
    std::function<void()> during;
    void OnGridBeforeEdit(long row, long col, BOOL& cancel) override
    {
        view->OnGridBeforeEdit(row, col, cancel);
        during();
        // The edit is given up: the list stays as it was.
        cancel = TRUE;
        view->OnGridAfterEdit(row, col);
    }
};

TEST_F(AddinRecords, ListsThatCannotTakeTheRecordsDropThemWithoutAStatus)
{
    // Each case ends the add-in's mode and leaves the records nowhere.
    vx::AppUserProfile().m_settings[vx::profile::kAddinRegist] = 1;

    // The list open in the label, its grid in the middle of an edit.
    ASSERT_EQ(HandOver({u"First|B"}), kShown);
    CDBViewEx* grid = Child()->GetDBPane()->GetGridView();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->GetGrid(), nullptr);
    EditInProgress edit;
    edit.view = grid;
    std::vector<std::uint8_t> status;
    edit.during = [&] {
        EXPECT_TRUE(grid->IsEditing());
        vx::AppState().addInMode = VX_ADDIN_EXPRESS;
        status = HandOver({u"Second|B", u"Third|B"});
    };
    grid->GetGrid()->SetEvents(&edit);
    grid->GetGrid()->UserEdit(1, 3, u"edited");
    grid->GetGrid()->SetEvents(grid);
    EXPECT_EQ(status, kUntouched);
    EXPECT_EQ(vx::AppState().addInMode, VX_ADDIN_NONE);
    EXPECT_EQ(Binding()->GetRecordCount(), 1);
    EXPECT_EQ(Binding()->GetSourceKind(), 1);
    EXPECT_EQ(Binding()->GetAddinRecordCount(), 0);

    // A user database open in the label of an editor started by an add-in: the list would
    // close it, and the user keeps it.
    vx::test::TempDir data;
    const std::string csv = data.path() + "/names.csv";
    vx::test::WriteAll(csv, "Name,Town\nAnna,Pécs\nBéla,Győr\n");
    app->OnFileNew();
    ASSERT_TRUE(Child()->OpenDatabase(frametest::Wide(csv), 0));
    CDBDocEx* user = Child()->GetDBDocument();
    vx::ScriptMessageBoxes({IDCANCEL});
    vx::AppState().addInMode = VX_ADDIN_EXPRESS;
    EXPECT_EQ(HandOver({u"A|B", u"C|D"}), kUntouched);
    EXPECT_EQ(Child()->GetDBDocument(), user);
    EXPECT_FALSE(user->IsLabelListMode());
    EXPECT_EQ(Binding()->GetSourceKind(), 0);
    EXPECT_EQ(Binding()->GetRecordCount(), 2);
    EXPECT_EQ(Binding()->GetAddinRecordCount(), 0);
    EXPECT_EQ(vx::AppState().addInMode, VX_ADDIN_NONE);
    vx::ScriptMessageBoxes({});
}

TEST_F(AddinRecords, AListThatCannotBeMadeDropsTheRecords)
{
    // A folder where the list's file would be: no list can be made or opened there.
    std::filesystem::create_directories(Narrow(vx::dbwindow::GetLabelListPath()));
    struct Case {
        const char* what;
        int mode;
        int regist;
    };
    const Case cases[] = {
        {"registered by a running editor", VX_ADDIN_NONE, 1},
        {"printed from memory", VX_ADDIN_PRINT, 0},
        {"registered before printing", VX_ADDIN_PRINT, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vx::AppUserProfile().m_settings[vx::profile::kAddinRegist] = c.regist;
        vx::AppState().addInMode = c.mode;
        EXPECT_EQ(HandOver({u"A|B", u"C|D", u"E|F"}), kUntouched);
        EXPECT_EQ(vx::AppState().addInMode, VX_ADDIN_NONE);
        EXPECT_EQ(Child()->GetDBPane(), nullptr);
        ASSERT_NE(Binding(), nullptr);
        EXPECT_EQ(Binding()->GetAddinRecordCount(), 0);
        EXPECT_EQ(Binding()->GetSourceKind(), 0);
    }
}

TEST_F(AddinRecords, ThePaneWalksHandedOverRecords)
{
    // The label takes records held in memory; the pane shows the label list meanwhile.
    CDBMergeEx* merge = Binding();
    ASSERT_NE(merge, nullptr);
    CStringArray memos;
    for (const char16_t* title : {u"One", u"Two", u"Three"})
        merge->AddAddinRecord(TodayAtMidnight(), title, u"", u"", memos);
    merge->SetSourceKind(2);
    ASSERT_TRUE(Child()->OpenDatabase(nullptr, 2));
    CDBMainWnd* pane = Child()->GetDBPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(Child()->GetDBDocument()->IsLabelListMode());
    EXPECT_EQ(Child()->GetDBDocument()->GetRecordCount(), 0);
    EXPECT_EQ(merge->GetSourceKind(), 2);
    EXPECT_EQ(merge->GetRecordCount(), 3);
    EXPECT_EQ(Counter(), "1/3");
    EXPECT_FALSE(Enabled(ID_DB_FIRST_RECORD));
    EXPECT_FALSE(Enabled(ID_DB_PREV_RECORD));
    EXPECT_TRUE(Enabled(ID_DB_NEXT_RECORD));
    EXPECT_TRUE(Enabled(ID_DB_LAST_RECORD));
    // Through the window's routing, and from the pane's own bar.
    Child()->SendMessage(WM_COMMAND, ID_DB_NEXT_RECORD, 0);
    Pump();
    EXPECT_EQ(merge->GetCurrentPosition(), 2);
    EXPECT_EQ(Counter(), "2/3");
    pane->GetToolBar().SendMessage(WM_COMMAND, ID_DB_LAST_RECORD, 0);
    Pump();
    EXPECT_EQ(merge->GetCurrentPosition(), 3);
    EXPECT_EQ(Counter(), "3/3");
    EXPECT_FALSE(Enabled(ID_DB_NEXT_RECORD));
    EXPECT_TRUE(Enabled(ID_DB_PREV_RECORD));
    // Past the end nothing moves.
    Child()->SendMessage(WM_COMMAND, ID_DB_NEXT_RECORD, 0);
    Pump();
    EXPECT_EQ(merge->GetCurrentPosition(), 3);
    pane->GetToolBar().SendMessage(WM_COMMAND, ID_DB_PREV_RECORD, 0);
    Pump();
    EXPECT_EQ(merge->GetCurrentPosition(), 2);
    Child()->SendMessage(WM_COMMAND, ID_DB_FIRST_RECORD, 0);
    Pump();
    EXPECT_EQ(merge->GetCurrentPosition(), 1);
    EXPECT_EQ(Counter(), "1/3");
    // The list itself is not written.
    EXPECT_EQ(Child()->GetDBDocument()->GetRecordCount(), 0);
}

TEST_F(AddinRecords, TheListOpenedInALabelWithoutADatabaseUnbindsItsObjects)
{
    // A label read with its binding, no database open: a text and a table's cell hold fields
    // of the stored list. Neither is a field of the list that opens.
    struct Case {
        const char* what;
        int kind;
    };
    for (const Case c : {Case{"the label list", 1}, Case{"handed-over records", 2}}) {
        SCOPED_TRACE(c.what);
        app->OnFileNew();
        CVxDoc* doc = Child()->GetLabelDocument();
        CDBMergeEx* merge = Binding();
        ASSERT_NE(merge, nullptr);
        ASSERT_EQ(Child()->GetDBDocument(), nullptr);
        auto stored = std::make_unique<CDBMergeList>();
        stored->m_path = u"/old/people.mdb";
        stored->m_table = u"People";
        CDBMergeField* name = stored->AddField(CDBMergeField(u"Name", 202));
        merge->m_store.m_lists.push_back(std::move(stored));
        auto* text = new CTextObj(RECT{10, 10, 200, 60});
        doc->AddObject(text, FALSE, 0);
        text->SetMergeField(name, 0x402FF);
        auto* table = new CTableObj(RECT{0, 100, 600, 300});
        table->SetGridSize(2, 1);
        table->NormalizeCells();
        auto* cell = new CTextObj(RECT{0, 100, 300, 300});
        table->FindCell(1, 1, FALSE)->AttachObject(cell);
        doc->AddObject(table, FALSE, 0);
        cell->SetMergeField(name, 0x402FF);
        ASSERT_EQ(text->m_mergeField, name);
        ASSERT_EQ(cell->m_mergeField, name);
        if (c.kind == 2) {
            CStringArray memos;
            merge->AddAddinRecord(TodayAtMidnight(), u"One", u"", u"", memos);
            merge->SetSourceKind(2);
        }
        ASSERT_TRUE(Child()->OpenDatabase(nullptr, c.kind));
        ASSERT_NE(Child()->GetDBDocument(), nullptr);
        EXPECT_TRUE(Child()->GetDBDocument()->IsLabelListMode());
        EXPECT_EQ(text->m_mergeField, nullptr);
        EXPECT_EQ(cell->m_mergeField, nullptr);
        EXPECT_EQ(merge->GetSourceKind(), c.kind);
    }
}

// An object bound to the label list's title: it notes the title of each record it is given.
class TitleTaker : public CVxObj {
public:
    TitleTaker() : CVxObj(RECT{10, 120, 200, 200}), m_field(u"C\u00edm", 203) { m_mergeField = &m_field; }
    ~TitleTaker() override { m_mergeField = nullptr; }
    void ApplyMergeRecord(CDBMerge* merge, BOOL) override
    {
        CString title;
        merge->GetFieldText(title, &m_field, 0, 0);
        titles.push_back(Narrow(title));
    }
    CDBMergeField m_field;
    std::vector<std::string> titles;
};

// The only layout style there is, for every paper, while it lives: its one object is a field
// to fill in named like the label list's title.
struct TitleStyle {
    vx::test::TempDir folder;
    VxLayoutStyleEnv was = LayoutStyleEnv();
    TitleStyle()
    {
        VxInstallFieldBinding();
        CVeDoc style;
        style.m_bAutoDelete = FALSE;
        EXPECT_TRUE(style.OnNewDocument());
        style.GetActivePage()->m_sheet.SetPrinter(nullptr);
        auto* field = new CTextObj(RECT{20, 20, 600, 200});
        field->SetText(u"C\u00edm");
        field->m_insertMark = 1;
        field->m_lock = 0;
        style.AddObject(field, FALSE, 0);
        // Adding names an object anew.
        field->m_objectName = u"C\u00edm";
        EXPECT_TRUE(style.OnSaveDocument(frametest::Wide(folder / "style.lbx")));
        LayoutStyleEnv().sharedFolder = frametest::Wide(folder.path());
    }
    ~TitleStyle() { LayoutStyleEnv() = was; }
};

TEST_F(AddinRecords, PrintModePrintsOneLabelPerHandedOverRecord)
{
    const TitleStyle style;
    // Its printers leave the process's list with it: a later case's new label starts without.
    frametest::SampleSpooler cups;
    ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
    ASSERT_TRUE(cups.AddQueue("tape", "vx-t12.ppd"));
    CVXPrinter printer;
    ASSERT_TRUE(printer.Open(u"tape", 0));
    CVxDoc* doc = Child()->GetLabelDocument();
    CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
    sheet.SetPrinter(&printer);
    sheet.UpdateFromPrinter(0x61E);
    sheet.m_autoLength = FALSE;
    auto* taker = new TitleTaker;
    doc->GetObjectList()->AddTail(taker);
    doc->SetModifiedFlag(FALSE);

    vx::AppState().addInMode = VX_ADDIN_PRINT;
    EXPECT_EQ(HandOver({u"One|B", u"Two|B", u"Three|B"}), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(vx::AppState().addInMode, VX_ADDIN_NONE);
    // The records came to a label without a database: what it was bound to went as the list
    // opened, and the paper's style bound its own title field. One page a record; nothing went
    // into the list.
    EXPECT_EQ(taker->m_mergeField, nullptr);
    EXPECT_TRUE(taker->titles.empty());
    CString styleField;
    for (POSITION pos = doc->GetObjectList()->GetHeadPosition(); pos;)
        if (CVxObj* obj = doc->GetObjectList()->GetNextObj(pos); obj != taker && obj->m_mergeField)
            styleField = GetMergeFieldName(obj->m_mergeField);
    EXPECT_EQ(Narrow(styleField), "C\xC3\xADm");
    EXPECT_FALSE(doc->IsModified());
    ASSERT_NE(Child()->GetDBDocument(), nullptr);
    EXPECT_EQ(Child()->GetDBDocument()->GetRecordCount(), 0);
    EXPECT_EQ(Binding()->GetAddinRecordCount(), 0);
    ASSERT_TRUE(vx::test::WaitForFile(cups.Output("tape")));
    const std::string info = vx::test::PrivateCups::Run("pdfinfo '" + cups.Output("tape") + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +3\n"))) << info;


    // Registered first, then printed: the list keeps them and the marked new ones print. The
    // list stays open, so an object bound now keeps its field and takes each printed record.
    std::filesystem::remove(cups.Output("tape"));
    taker->m_mergeField = &taker->m_field;
    vx::AppUserProfile().m_settings[vx::profile::kAddinRegist] = 1;
    vx::AppState().addInMode = VX_ADDIN_PRINT;
    EXPECT_EQ(HandOver({u"Four|B", u"Five|B"}), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(Child()->GetDBDocument()->GetRecordCount(), 2);
    EXPECT_EQ(Binding()->GetSourceKind(), 1);
    EXPECT_EQ(Binding()->m_checked, (std::vector<int>{0, 1}));
    auto at = taker->titles.begin();
    for (const char* title : {"Four", "Five"}) {
        at = std::find(at, taker->titles.end(), title);
        ASSERT_NE(at, taker->titles.end()) << title;
    }
    ASSERT_TRUE(vx::test::WaitForFile(cups.Output("tape")));
    const std::string second = vx::test::PrivateCups::Run("pdfinfo '" + cups.Output("tape") + "'");
    EXPECT_TRUE(std::regex_search(second, std::regex("Pages: +2\\n"))) << second;

    doc->GetObjectList()->RemoveAt(doc->GetObjectList()->Find(taker));
    delete taker;
    sheet.SetPrinter(nullptr);
}

TEST_F(AddinRecords, ThePaperLayoutStyleComesWithoutUndoOrChange)
{
    // The only layout style there is, for every paper.
    vx::test::TempDir styles;
    std::filesystem::copy_file(std::string(VxTestPath("VX_SOURCE_DIR")) + "/data/samples/sample.lbx", styles / "style.lbx");
    struct KeepStyles {
        CString was = LayoutStyleEnv().sharedFolder;
        ~KeepStyles() { LayoutStyleEnv().sharedFolder = was; }
    } keep;
    LayoutStyleEnv().sharedFolder = frametest::Wide(styles.path());
    CVxDoc* doc = Child()->GetLabelDocument();
    CLayoutPage* page = doc->GetActivePage();
    // Nothing to print on: the run ends after the label is made.
    page->m_sheet.SetPrinter(nullptr);
    ASSERT_EQ(doc->GetObjectList()->GetCount(), 0);
    struct Case {
        const char* what;
        BOOL modified;
    };
    for (const Case c : {Case{"unchanged label", FALSE}, Case{"changed label", TRUE}}) {
        SCOPED_TRACE(c.what);
        page->m_undo.NewStep(400);
        ASSERT_GT(page->m_undo.GetStepCount(), 0);
        doc->SetModifiedFlag(c.modified);
        vx::AppState().addInMode = VX_ADDIN_PRINT;
        EXPECT_EQ(HandOver({u"One|B", u"Two|B"}), (std::vector<std::uint8_t>{0, 0, 0, 0}));
        // The style was applied: its objects are on the blank label.
        EXPECT_GT(doc->GetObjectList()->GetCount(), 0);
        EXPECT_EQ(page->m_undo.GetStepCount(), 0);
        EXPECT_EQ(doc->IsModified(), c.modified);
        EXPECT_EQ(Binding()->GetSourceKind(), 2);
    }
}

} // namespace
