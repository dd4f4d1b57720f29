// A label bound to a database in its window: the pane's share of the window, the label following
// every record move at once, the exports of the binding and the hooks the start-up fills.
#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/document/doccmd.h"
#include "vx/document/libreg.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/splitters.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/selectfielddlg.h"
#include "vx/ui/ctl.h"
#include "vx/objects/bitmapobj.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"
#include "vx/base/file.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/msgbox.h"

#include "editorwindows.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

std::string Narrow(const CString& s) { return vx::ToUtf8(s.View()); }

TEST(DBPaneHeight, HalfOfTheWindowOrTheStoredHeightWhileTheLabelKeepsAThird)
{
    struct Case {
        int inside, stored, expected;
    };
    const int gap = 6;
    for (const Case& c : {Case{606, 0, 300}, Case{606, 200, 200}, Case{606, 400, 400}, Case{606, 401, 300},
                          Case{606, 30, 300}, Case{606, -5, 300}, Case{0, 200, 0}})
        EXPECT_EQ(CMainSplitWnd::DBPaneHeightFor(c.inside, c.stored, gap), c.expected)
            << c.inside << " " << c.stored;
}

class BoundLabel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", u"DBViewHeight", nullptr);
        app->OnFileNew();
        child = frame->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
        csv = dir.path() + "/names.csv";
        // A text file without a byte-order mark is read in the ANSI code page.
        vx::test::WriteAll(csv, vx::ToAnsi(u"Name,Town\nAnna,Pécs\nBéla,Győr\nCili,Eger\nDani,Vac\n"));
    }
    void TearDown() override { frametest::CloseEditorWindows(app, frame); }

    CVxDoc* Label() { return child->GetLabelDocument(); }
    CMainSplitWnd& Splitter() { return child->GetMainSplitter(); }
    void SizeSplitter(int height)
    {
        Splitter().MoveWindow(0, 0, 800, height);
        Splitter().RecalcLayout();
        vx::PumpMessages();
    }
    int Row(int row)
    {
        int cur = 0, min = 0;
        Splitter().GetRowInfo(row, cur, min);
        return cur;
    }
    void Open()
    {
        ASSERT_TRUE(child->OpenDatabase(frametest::Wide(csv), 0));
        ASSERT_NE(child->GetDBPane(), nullptr);
        vx::PumpMessages();
    }
    // A text on the label bound to the field.
    CTextObj* BoundText(const char16_t* field)
    {
        auto* text = new CTextObj(RECT{10, 10, 400, 80});
        Label()->AddObject(text, FALSE, 0);
        CDBMergeField f(field, 0);
        EXPECT_TRUE(Label()->GetMergeBinding()->BindObjectToField(text, &f));
        Label()->ApplyCurrentRecord(FALSE);
        return text;
    }
    static std::string Shown(CVxObj* obj)
    {
        CString s;
        obj->GetText(s, 0);
        return Narrow(s);
    }

    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CChildFrame* child = nullptr;
    vx::test::TempDir dir;
    std::string csv;
};

// The command line opens the label before its window has a size: the split waits for one.
TEST_F(BoundLabel, APaneOpenedBeforeTheWindowHasItsSizeSplitsWhenItGetsOne)
{
    SizeSplitter(0);
    ASSERT_NO_FATAL_FAILURE(Open());
    SizeSplitter(606);
    EXPECT_GE(Row(0), 606 / 3);
    EXPECT_GE(Row(1), 606 / 3);
    EXPECT_EQ(Row(1), 300);
}

TEST_F(BoundLabel, ThePaneTakesTheLowerHalfThenTheHeightItWasClosedWith)
{
    SizeSplitter(606);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Row(1), 300);
    EXPECT_EQ(Row(0), 300);
    // The window grows: the pane keeps its half.
    SizeSplitter(806);
    EXPECT_EQ(Row(1), 400);
    SizeSplitter(606);
    // The user drags the bar; closing the pane keeps its height for the next database.
    Splitter().TrackRowSize(406, 0);
    Splitter().RecalcLayout();
    ASSERT_EQ(Row(1), 194);
    SizeSplitter(706);
    EXPECT_EQ(Row(0), 406);
    SizeSplitter(606);
    child->CloseDatabase();
    EXPECT_EQ(vx::CurrentProfile().GetProfileIntW(u"Layout Settings", u"DBViewHeight", 0), 194);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Row(1), 194);
    // A window too small for the stored height falls back to halves.
    child->CloseDatabase();
    SizeSplitter(246);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Row(1), 120);
}

// Every way the record moves shows the new record on the label before anything else happens.
TEST_F(BoundLabel, EveryRecordMoveShowsTheRecordOnTheLabelAtOnce)
{
    SizeSplitter(606);
    ASSERT_NO_FATAL_FAILURE(Open());
    CTextObj* name = BoundText(u"Name");
    ASSERT_EQ(Shown(name), "Anna");
    CDBMainWnd* pane = child->GetDBPane();
    struct Move {
        UINT command;
        const char* expected;
    };
    for (const Move& m : {Move{ID_DB_NEXT_RECORD, "Béla"}, Move{ID_DB_NEXT_RECORD, "Cili"},
                          Move{ID_DB_PREV_RECORD, "Béla"}, Move{ID_DB_LAST_RECORD, "Dani"},
                          Move{ID_DB_FIRST_RECORD, "Anna"}}) {
        pane->SendMessage(WM_COMMAND, m.command, 0);
        vx::PumpMessages();
        EXPECT_EQ(Shown(name), m.expected) << m.command;
    }
    // The grid's row 3 is record 3.
    CDBViewEx* grid = pane->GetGridView();
    ASSERT_NE(grid, nullptr);
    grid->GetGrid()->SetRow(3);
    grid->OnGridRowColChange();
    vx::PumpMessages();
    EXPECT_EQ(Shown(name), "Cili");
    // A move of the table itself, as the form view and the search make, announced by the document.
    ASSERT_TRUE(child->GetDBDocument()->GetDBCtl()->MoveTo(2));
    child->GetDBDocument()->UpdateViews();
    EXPECT_EQ(Shown(name), "Béla");
}

// Insert > Database field and the grid's insert: the field-choice dialog offers the table's
// fields, and each chosen one becomes a text bound to it showing the current record.
TEST_F(BoundLabel, TheDatabaseFieldCommandAddsTheChosenFieldsAsBoundTexts)
{
    SizeSplitter(606);
    ASSERT_NO_FATAL_FAILURE(Open());
    CDBMainWnd* pane = child->GetDBPane();
    pane->SendMessage(WM_COMMAND, ID_DB_NEXT_RECORD, 0);
    vx::PumpMessages();
    std::vector<std::string> offered;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<CSelectFieldDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!dialog)
            return;
        auto* list = dynamic_cast<CListBox*>(dialog->GetDlgItem(int(IDC_SELECT_FIELD_LIST)));
        offered.clear();
        for (int i = 0; list && i < list->GetCount(); ++i) {
            CString t;
            list->GetText(i, t);
            offered.push_back(Narrow(t));
        }
        if (list && list->GetCount() > 1)
            list->SetSel(1, TRUE);
        dialog->SendMessage(WM_COMMAND, MAKELONG(IDC_SELECT_FIELD_LIST, LBN_SELCHANGE));
        dialog->SendMessage(WM_COMMAND, IDOK);
    });
    timer.start(10);
    // The grid's insert posts the command to the label window, which hands it to the label view.
    pane->GetGridView()->OnInsertIntoLayout();
    vx::PumpMessages();
    timer.stop();
    EXPECT_EQ(offered, (std::vector<std::string>{"Name", "Town"}));
    CVxObj* made = nullptr;
    int bound = 0;
    CVxObjList* objects = Label()->GetObjectList();
    for (POSITION pos = objects->GetHeadPosition(); pos;)
        if (CVxObj* obj = objects->GetNextObj(pos); obj->m_mergeField) {
            made = obj;
            ++bound;
        }
    ASSERT_EQ(bound, 1);
    EXPECT_EQ(Narrow(GetMergeFieldName(made->m_mergeField)), "Town");
    EXPECT_EQ(Shown(made), "Győr");
    pane->SendMessage(WM_COMMAND, ID_DB_NEXT_RECORD, 0);
    vx::PumpMessages();
    EXPECT_EQ(Shown(made), "Eger");
}

TEST_F(BoundLabel, TheBindingWritesTheTableForATemplateAndForTheExport)
{
    SizeSplitter(606);
    ASSERT_NO_FATAL_FAILURE(Open());
    CDBMerge* merge = Label()->GetMergeBinding();
    const std::string forTemplate = dir.path() + "/template.csv";
    ASSERT_TRUE(merge->ExportTableForTemplate(frametest::Wide(forTemplate), 0));
    // The converters read the ANSI code page.
    EXPECT_EQ(vx::test::ReadAll(forTemplate),
              vx::ToAnsi(u"\"Name\",\"Town\"\r\n\"Anna\",\"Pécs\"\r\n\"Béla\",\"Győr\"\r\n\"Cili\",\"Eger\"\r\n\"Dani\",\"Vac\""));
    const std::string exported = dir.path() + "/export.csv";
    ASSERT_TRUE(merge->ExportTableForExport(frametest::Wide(exported), 0, 1, 0));
    EXPECT_NE(vx::test::ReadAll(exported).find("Dani"), std::string::npos);
}

TEST_F(BoundLabel, EveryHookTheStartUpFillsIsSetAfterIt)
{
    VxInstallEditorHooks();
    const std::vector<const char*> unfilled = VxUnfilledEditorHooks();
    EXPECT_TRUE(unfilled.empty()) << (unfilled.empty() ? "" : unfilled.front());
    // The check sees a hook put back to its default.
    vx::SetDocCommandServices(nullptr);
    vx::SetPhotoPresetDialog(nullptr);
    vx::SetTextFieldChoice(nullptr);
    EXPECT_EQ(VxUnfilledEditorHooks().size(), 3u);
    // The label library the main frame installs chooses a file through the save dialog.
    IVxLabelLibrary* library = vx::LabelLibrary();
    ASSERT_NE(library, nullptr);
    const CString chosen = frametest::Wide(dir.path() + "/chosen.csv");
    vx::ScriptCommonDialogs({vx::CommonDialogAnswer{IDOK, {chosen}}});
    CString path = u"list.csv";
    EXPECT_TRUE(library->ChooseSaveFile(path, u"csv", u"CSV (*.csv)|*.csv||", u"Export", frametest::Wide(dir.path())));
    EXPECT_EQ(path, chosen);
    const auto calls = vx::CommonDialogRecord();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, CString(u"save"));
    EXPECT_EQ(calls[0].initialDir, frametest::Wide(dir.path()));
    vx::ScriptCommonDialogs({}, false);
}

// 806 and 840 from the menus start the collector and the add-in setup program from the program
// folder, or say which one is not installed.
TEST_F(BoundLabel, TheCollectorAndTheAddinSetupStartFromTheProgramFolderOrSaySo)
{
    const std::string bin = dir.path() + "/bin";
    const std::string out = dir.path() + "/out";
    std::filesystem::create_directories(bin + "/Addins");
    std::filesystem::create_directories(out);
    for (const std::string name : {"vxgather", "Addins/OfficeLinker"}) {
        const std::string base = name.substr(name.rfind('/') + 1);
        vx::test::WriteAll(bin + "/" + name, "#!/bin/sh\necho \"$1\" > '" + out + "/" + base + ".tmp'\nmv '" + out +
                                                  "/" + base + ".tmp' '" + out + "/" + base + "'\n");
        std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
    }
    vx::SetProgramPathForTests(bin + "/VxDesigner");
    // The add-in setup program works in the current folder's "Addins".
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::create_directories(dir.path() + "/work/Addins");
    std::filesystem::current_path(dir.path() + "/work");
    const size_t before = vx::MessageBoxRecord().size();
    frame->SendMessage(WM_COMMAND, 806, 0);
    frame->SendMessage(WM_COMMAND, 840, 0);
    EXPECT_EQ(vx::MessageBoxRecord().size(), before);
    auto wait = [&](const std::string& name) {
        std::string got;
        for (int i = 0; i < 300 && got.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            got = vx::test::ReadAll(out + "/" + name);
        }
        return got;
    };
    EXPECT_EQ(wait("vxgather"), "\n");
    EXPECT_EQ(wait("OfficeLinker"), "/noadd\n");
    std::filesystem::current_path(previous);
    vx::SetProgramPathForTests(dir.path() + "/nothing/VxDesigner");
    frame->SendMessage(WM_COMMAND, 806, 0);
    frame->SendMessage(WM_COMMAND, 840, 0);
    const auto shown = vx::MessageBoxRecord();
    vx::SetProgramPathForTests("");
    ASSERT_EQ(shown.size(), before + 2);
    EXPECT_EQ(Narrow(shown[before].text), "vxgather nem található.");
    EXPECT_EQ(Narrow(shown[before + 1].text), "OfficeLinker nem található.");
}

} // namespace
