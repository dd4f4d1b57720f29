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
#include "vx/launcher/dbsheets.h"
#include "vx/launcher/dbwiz.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/selectfielddlg.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/ctl.h"
#include "vx/ui/propsheet.h"
#include "vx/view/toolbarrecord.h"
#include "vx/view/vxview_clip.h"
#include "vx/objects/bitmapobj.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testsupport.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/textobj.h"
#include "vx/base/file.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/msgbox.h"
#include "vx/document/printcontext.h"
#include "vx/view/printdlg.h"
#include "vx/view/printjob.h"
#include "vx/document/printpdf.h"
#include "vx/view/vxview.h"

#include "editorwindows.h"
#include "samplespooler.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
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
        // A text file without a byte-order mark that is not UTF-8 is read in the ANSI code page.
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
    // Runs the command on the label view while answer works the field-choice dialog it opens.
    void WithFieldChoice(UINT command, const std::function<void(CSelectFieldDlg&)>& answer)
    {
        CVxView* view = frame->GetActiveLabelView();
        ASSERT_NE(view, nullptr);
        WithFieldChoice([&] { view->SendMessage(WM_COMMAND, command, 0); }, answer);
    }
    void WithFieldChoice(const std::function<void()>& action, const std::function<void(CSelectFieldDlg&)>& answer)
    {
        bool answered = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<CSelectFieldDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            if (!dialog || answered)
                return;
            answered = true;
            answer(*dialog);
        });
        timer.start(10);
        action();
        vx::PumpMessages();
        timer.stop();
        EXPECT_TRUE(answered);
    }
    std::vector<CVxObj*> Objects()
    {
        std::vector<CVxObj*> all;
        CVxObjList* objects = Label()->GetObjectList();
        for (POSITION pos = objects->GetHeadPosition(); pos;)
            all.push_back(objects->GetNextObj(pos));
        return all;
    }
    static std::vector<std::string> Entries(CWnd& dialog, UINT id)
    {
        std::vector<std::string> out;
        if (auto* list = dynamic_cast<CListBox*>(dialog.GetDlgItem(int(id))))
            for (int i = 0; i < list->GetCount(); ++i) {
                CString t;
                list->GetText(i, t);
                out.push_back(Narrow(t));
            }
        if (auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(int(id))))
            for (int i = 0; i < combo->GetCount(); ++i) {
                CString t;
                combo->GetLBText(i, t);
                out.push_back(Narrow(t));
            }
        return out;
    }
    static bool Enabled(CWnd& dialog, UINT id)
    {
        CWnd* w = dialog.GetDlgItem(int(id));
        return w && w->IsWindowEnabled();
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

// The field-choice dialog binds what it shows: the kind chosen decides the fields offered, OK
// waits for a field, and the fields selected become objects of that kind, with their names
// beside them when the box says so.
TEST_F(BoundLabel, TheFieldChoiceBindsTheKindAndTheFieldsItShows)
{
    SizeSplitter(606);
    ASSERT_NO_FATAL_FAILURE(Open());
    CSelectFieldDlg::AddFieldNameAsText() = FALSE;
    struct Seen {
        std::vector<std::string> kinds, fields, pictureFields;
        bool okBefore = true, okAfter = false, okForPictures = true, captionBox = false;
    } seen;
    ASSERT_NO_FATAL_FAILURE(WithFieldChoice(6005, [&](CSelectFieldDlg& d) {
        seen.kinds = Entries(d, IDC_SELECT_FIELD_OBJECT);
        seen.fields = Entries(d, IDC_SELECT_FIELD_LIST);
        seen.okBefore = Enabled(d, IDOK);
        seen.captionBox = Enabled(d, IDC_SELECT_FIELD_CAPTION);
        auto* combo = dynamic_cast<CComboBox*>(d.GetDlgItem(int(IDC_SELECT_FIELD_OBJECT)));
        auto* list = dynamic_cast<CListBox*>(d.GetDlgItem(int(IDC_SELECT_FIELD_LIST)));
        ASSERT_TRUE(combo && list);
        // A picture takes no text field: the list empties and OK stays off.
        combo->SetCurSel(combo->GetCount() - 1);
        d.SendMessage(WM_COMMAND, MAKELONG(IDC_SELECT_FIELD_OBJECT, CBN_SELCHANGE));
        seen.pictureFields = Entries(d, IDC_SELECT_FIELD_LIST);
        seen.okForPictures = Enabled(d, IDOK);
        // Back to the text: both fields, with their names as texts.
        combo->SetCurSel(0);
        d.SendMessage(WM_COMMAND, MAKELONG(IDC_SELECT_FIELD_OBJECT, CBN_SELCHANGE));
        list->SetSel(0, TRUE);
        list->SetSel(1, TRUE);
        d.SendMessage(WM_COMMAND, MAKELONG(IDC_SELECT_FIELD_LIST, LBN_SELCHANGE));
        seen.okAfter = Enabled(d, IDOK);
        dynamic_cast<CButton*>(d.GetDlgItem(int(IDC_SELECT_FIELD_CAPTION)))->SetCheck(BST_CHECKED);
        d.SendMessage(WM_COMMAND, IDOK);
    }));
    ASSERT_GE(seen.kinds.size(), 2u);
    EXPECT_EQ(seen.fields, (std::vector<std::string>{"Name", "Town"}));
    EXPECT_FALSE(seen.okBefore);
    EXPECT_TRUE(seen.captionBox);
    EXPECT_TRUE(seen.pictureFields.empty());
    EXPECT_FALSE(seen.okForPictures);
    EXPECT_TRUE(seen.okAfter);
    EXPECT_TRUE(CSelectFieldDlg::AddFieldNameAsText());
    // Two bound texts showing the current record, each after a text with its field's name.
    std::vector<std::string> shown, bound;
    for (CVxObj* obj : Objects()) {
        EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CTextObj)));
        shown.push_back(Shown(obj));
        bound.push_back(obj->m_mergeField ? Narrow(GetMergeFieldName(obj->m_mergeField)) : "");
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Name", "Anna", "Town", "Pécs"}));
    EXPECT_EQ(bound, (std::vector<std::string>{"", "Name", "", "Town"}));

    // Cancel binds nothing; the box keeps its setting for the next use.
    bool checked = false;
    ASSERT_NO_FATAL_FAILURE(WithFieldChoice(6005, [&](CSelectFieldDlg& d) {
        checked = dynamic_cast<CButton*>(d.GetDlgItem(int(IDC_SELECT_FIELD_CAPTION)))->GetCheck() == BST_CHECKED;
        auto* list = dynamic_cast<CListBox*>(d.GetDlgItem(int(IDC_SELECT_FIELD_LIST)));
        list->SetSel(0, TRUE);
        d.SendMessage(WM_COMMAND, IDCANCEL);
    }));
    EXPECT_TRUE(checked);
    EXPECT_EQ(Objects().size(), 4u);
    CSelectFieldDlg::AddFieldNameAsText() = FALSE;
}

// A text being edited takes one field: the box for field names is off, one field stays
// selected, OK waits for it, and the text shows the chosen field's value.
TEST_F(BoundLabel, ATextBeingEditedTakesTheOneFieldChosen)
{
    // The start-up's hooks: the text asks the frame for its field through them.
    VxInstallEditorHooks();
    SizeSplitter(606);
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* text = new CTextObj(RECT{10, 10, 900, 120});
    Label()->AddObject(text, FALSE, 0);
    // The caret of a text just set stands at its start.
    ASSERT_TRUE(text->SetText(u" here"));
    struct Seen {
        bool captionBox = true, okBefore = true, okAfter = false;
        int selected = 0;
        std::string kept;
    } seen;
    ASSERT_NO_FATAL_FAILURE(WithFieldChoice([&] { text->InsertDatabaseField(frame->GetActiveLabelView()); },
                                            [&](CSelectFieldDlg& d) {
        seen.captionBox = Enabled(d, IDC_SELECT_FIELD_CAPTION);
        seen.okBefore = Enabled(d, IDOK);
        auto* list = dynamic_cast<CListBox*>(d.GetDlgItem(int(IDC_SELECT_FIELD_LIST)));
        ASSERT_TRUE(list);
        list->SetSel(0, TRUE);
        list->SetSel(1, TRUE);
        d.SendMessage(WM_COMMAND, MAKELONG(IDC_SELECT_FIELD_LIST, LBN_SELCHANGE));
        seen.selected = list->GetSelCount();
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetSel(i) > 0) {
                CString t;
                list->GetText(i, t);
                seen.kept = Narrow(t);
            }
        seen.okAfter = Enabled(d, IDOK);
        d.SendMessage(WM_COMMAND, IDOK);
    }));
    EXPECT_FALSE(seen.captionBox);
    EXPECT_FALSE(seen.okBefore);
    EXPECT_EQ(seen.selected, 1);
    EXPECT_TRUE(seen.okAfter);
    // The field left selected is the one the text shows, record by record.
    const bool town = seen.kept == "Town";
    ASSERT_TRUE(town || seen.kept == "Name") << seen.kept;
    EXPECT_EQ(Shown(text), town ? "Pécs here" : "Anna here");
    CDBMainWnd* pane = child->GetDBPane();
    pane->SendMessage(WM_COMMAND, ID_DB_NEXT_RECORD, 0);
    vx::PumpMessages();
    EXPECT_EQ(Shown(text), town ? "Győr here" : "Béla here");
}

// A field inserted and taken back by undo comes back by redo showing the record the label
// shows now, and an undo that brings a bound text back shows the current record too.
TEST_F(BoundLabel, UndoAndRedoOfAFieldInsertionShowTheCurrentRecord)
{
    SizeSplitter(606);
    ASSERT_NO_FATAL_FAILURE(Open());
    CSelectFieldDlg::AddFieldNameAsText() = FALSE;
    ASSERT_NO_FATAL_FAILURE(WithFieldChoice(6005, [&](CSelectFieldDlg& d) {
        auto* list = dynamic_cast<CListBox*>(d.GetDlgItem(int(IDC_SELECT_FIELD_LIST)));
        list->SetSel(1, TRUE);
        d.SendMessage(WM_COMMAND, MAKELONG(IDC_SELECT_FIELD_LIST, LBN_SELCHANGE));
        d.SendMessage(WM_COMMAND, IDOK);
    }));
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Shown(Objects().front()), "Pécs");
    CVxView* view = frame->GetActiveLabelView();
    CDBMainWnd* pane = child->GetDBPane();

    view->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    vx::PumpMessages();
    EXPECT_TRUE(Objects().empty());
    pane->SendMessage(WM_COMMAND, ID_DB_NEXT_RECORD, 0);
    vx::PumpMessages();
    view->SendMessage(WM_COMMAND, ID_EDIT_REDO, 0);
    vx::PumpMessages();
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Shown(Objects().front()), "Győr");

    // Deleted on the next record, brought back by undo: the record it shows is the current one.
    view->Select(Objects().front(), FALSE);
    view->SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    vx::PumpMessages();
    EXPECT_TRUE(Objects().empty());
    pane->SendMessage(WM_COMMAND, ID_DB_NEXT_RECORD, 0);
    vx::PumpMessages();
    view->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    vx::PumpMessages();
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Shown(Objects().front()), "Eger");
}

// A field inserted by Insert > Database field prints once per record, each label with its
// record's value.
TEST_F(BoundLabel, AnInsertedFieldPrintsOncePerRecord)
{
    SizeSplitter(606);
    ASSERT_NO_FATAL_FAILURE(Open());
    CSelectFieldDlg::AddFieldNameAsText() = FALSE;
    ASSERT_NO_FATAL_FAILURE(WithFieldChoice(6005, [&](CSelectFieldDlg& d) {
        auto* list = dynamic_cast<CListBox*>(d.GetDlgItem(int(IDC_SELECT_FIELD_LIST)));
        list->SetSel(1, TRUE);
        d.SendMessage(WM_COMMAND, MAKELONG(IDC_SELECT_FIELD_LIST, LBN_SELCHANGE));
        d.SendMessage(WM_COMMAND, IDOK);
    }));
    ASSERT_EQ(Objects().size(), 1u);
    ASSERT_TRUE(Objects().front()->m_mergeField);

    // The program draws every text through the text layer; without it the pages hold none.
    vx::InstallTextLayer();
    const std::string pdf = dir.path() + "/records.pdf";
    int pages = 0;
    {
        QFile out(QString::fromStdString(pdf));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        CVxPdfTarget target(&out);
        CPrintContext context(Label());
        context.ApplyDialogDefaults(Label());
        context.m_nRangeChoice = VX_RANGE_ALL;
        context.m_bNoBanding = TRUE;
        CVxPrintJob job(Label(), context, target);
        job.m_showProgress = FALSE;
        pages = job.Run();
    }
    EXPECT_EQ(pages, 4);
    std::vector<std::string> texts;
    for (int page = 1; page <= 5; ++page) {
        const std::string txt = dir.path() + "/page.txt";
        std::filesystem::remove(txt);
        const std::string cmd = "pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf +
                                "' '" + txt + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0)
            break;
        std::string text;
        for (char c : vx::test::ReadAll(txt))
            if (c != ' ' && c != '\n' && c != '\f')
                text += c;
        texts.push_back(text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Pécs", "Győr", "Eger", "Vac"}));
}

// Ctrl+P while the grid has the focus is the label's print: its dialog opens for the label,
// and the job holds the label with the current record, not the table.
TEST_F(BoundLabel, PrintWithTheGridFocusedOpensTheLabelsPrintDialog)
{
    vx::InstallTextLayer();
    frametest::SampleSpooler cups;
    ASSERT_TRUE(cups.Ok()) << "private cupsd did not start";
    ASSERT_TRUE(cups.AddQueue("tape", "q-l62.ppd"));
    CVXPrinter printer;
    ASSERT_TRUE(printer.Open(u"tape", 0));
    SizeSplitter(606);
    ASSERT_NO_FATAL_FAILURE(Open());
    CLayoutSheet& sheet = Label()->GetActivePage()->m_sheet;
    sheet.SetPrinter(&printer);
    sheet.UpdateFromPrinter(0x61E);
    CTextObj* town = BoundText(u"Town");
    ASSERT_EQ(Shown(town), "P\xC3\xA9" "cs");
    CDBViewEx* grid = child->GetDBPane()->GetGridView();
    ASSERT_NE(grid, nullptr);
    child->SetActiveView(grid);
    ASSERT_EQ(child->GetActiveView(), grid);
    CVxDoc* asked = nullptr;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<CPrintDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!dialog || asked)
            return;
        asked = dialog->m_doc;
        dialog->SendMessage(WM_COMMAND, IDOK, 0);
    });
    timer.start(10);
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    vx::PumpMessages();
    timer.stop();
    EXPECT_EQ(asked, Label());
    ASSERT_TRUE(vx::test::WaitForFile(cups.Output("tape")));
    const std::string shown =
        vx::test::PrivateCups::Run("pdftotext -f 1 -l 1 '" + cups.Output("tape") + "' - 2>/dev/null");
    EXPECT_NE(shown.find("P\xC3\xA9" "cs"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Anna"), std::string::npos) << shown;
    sheet.SetPrinter(nullptr);
}

// "Mező összevonása" (706): the field chosen for a text binds it at once, Finish keeps it, and
// the saved label holds the binding and opens with it.
TEST_F(BoundLabel, TheMergeFieldChoiceBindsTheTextAndTheSavedLabelKeepsIt)
{
    SizeSplitter(606);
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* text = new CTextObj(RECT{10, 10, 400, 80});
    text->SetText(u"Before");
    Label()->AddObject(text, FALSE, 0);
    CStateCmdUI ui;
    ui.m_nID = 706;
    child->OnUpdateMergeFields(&ui);
    EXPECT_TRUE(ui.m_bEnabled);
    bool finished = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* sheet = dynamic_cast<vx::launcher::CDBOpenSheet*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!sheet || finished)
            return;
        finished = true;
        vx::launcher::CDBSelectMergeFieldDlg& page = sheet->m_fieldPage;
        EXPECT_EQ(sheet->GetActivePage(), &page);
        ASSERT_EQ(page.m_rows.size(), 1u);
        EXPECT_EQ(Narrow(page.BuildFieldChoices(0)), "#0;(Nincs)|#1;Name|#2;Town");
        // The user opens the row's drop-down list, picks Town and presses Finish at once.
        page.m_fieldGrid->editItem(page.m_fieldGrid->item(0, 1));
        auto* combo = page.m_fieldGrid->findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        const int town = combo->findText(QStringLiteral("Town"));
        ASSERT_GT(town, 0);
        combo->setCurrentIndex(town);
        emit combo->activated(town);
        // The label shows the record's town while the sheet is still open.
        EXPECT_EQ(Shown(Objects().front()), "P\xC3\xA9" "cs");
        sheet->SendMessage(PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    });
    timer.start(10);
    child->OnMergeFields();
    vx::PumpMessages();
    timer.stop();
    ASSERT_TRUE(finished);
    std::vector<CVxObj*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_TRUE(objects[0]->m_mergeField);
    EXPECT_EQ(Shown(objects[0]), "P\xC3\xA9" "cs");

    const std::string path = dir.path() + "/mapped.lbx";
    ASSERT_TRUE(Label()->OnSaveDocument(frametest::Wide(path)));
    frame->SendMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
    auto* again = dynamic_cast<CVxDoc*>(app->OpenDocumentFile(frametest::Wide(path)));
    ASSERT_NE(again, nullptr);
    vx::PumpMessages();
    CVxObjList* list = again->GetObjectList();
    ASSERT_EQ(list->GetCount(), 1);
    POSITION pos = list->GetHeadPosition();
    CVxObj* reopened = list->GetNextObj(pos);
    ASSERT_TRUE(reopened && reopened->m_mergeField);
    CString name;
    reopened->m_mergeField->GetName(name);
    EXPECT_EQ(Narrow(name), "Town");
    EXPECT_EQ(Shown(reopened), "P\xC3\xA9" "cs");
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
    vx::SetDroppedDatabaseOpener(nullptr);
    vx::SetToolBarRecorder(nullptr);
    EXPECT_EQ(VxUnfilledEditorHooks().size(), 5u);
    VxInstallEditorHooks();
    EXPECT_TRUE(VxUnfilledEditorHooks().empty());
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
