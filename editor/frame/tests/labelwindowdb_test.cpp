// A label window with a database: compacting when the file cannot be opened again leaves the
// label without its database whether the command comes through the label window or straight
// to the pane; the options' workspace colour reaches the label's grid.
#include "dbinplace.h"
#include "editorwindows.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"

#include "vx/document/doccmd.h"
#include "vx/document/vxdlg.h"
#include "vx/document/vxdoc.h"
#include "vx/launcher/dbsheets.h"
#include "vx/launcher/launcher.h"
#include "vx/launcher/optionpages.h"
#include "vx/textobj/textobj.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/merge/dbmerge.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testsupport.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

class LabelWindowDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        app->OnFileNew();
        child = frame->GetActiveChildFrame();
        ASSERT_NE(child, nullptr);
    }
    void TearDown() override
    {
        vx::SetDocCommandServices(nullptr);
        frametest::CloseEditorWindows(app, frame);
    }
    // A database of one table opened in the label window.
    void OpenPeople()
    {
        const std::string db = dir.path() + "/people.mdb";
        vx::test::Sql(db, "CREATE TABLE People (Name TEXT, City TEXT);"
                          "INSERT INTO People VALUES ('Anna', 'Pécs');"
                          "INSERT INTO People VALUES ('Béla', 'Győr');");
        ASSERT_TRUE(Open(db));
    }
    // The file opens for editing in place.
    BOOL Open(const std::string& path)
    {
        return frametest::OpenDatabaseInPlace(child, path);
    }
    // Something wrote over the open file: the header says SQLite, the pages behind it are no
    // database any more.
    static void Spoil(const std::string& path)
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        ASSERT_GT(size, 100);
        file.seekp(100);
        const std::string junk(std::size_t(size - 100), '\xFF');
        file.write(junk.data(), std::streamsize(junk.size()));
    }

    void CompactSpoilt(bool toPane);
    void OpenLoneTableAfterFailedReopen(bool toPane);

    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CChildFrame* child = nullptr;
    vx::test::TempDir dir;
};

// Yes to compacting a database spoilt while open; the command goes to the label window or
// straight to the pane. The label is left without its database either way.
void LabelWindowDatabase::CompactSpoilt(bool toPane)
{
    ASSERT_NO_FATAL_FAILURE(OpenPeople());
    const std::string db = dir.path() + "/people.mdb";
    CVxDoc* label = child->GetLabelDocument();
    CDBMerge* merge = label->GetMergeBinding();
    auto* text = new CTextObj(RECT{10, 10, 200, 60});
    label->AddObject(text, FALSE, 0);
    CDBMergeField name(u"Name", 0);
    ASSERT_TRUE(merge->BindObjectToField(text, &name));
    ASSERT_NO_FATAL_FAILURE(Spoil(db));
    CDBMainWnd* pane = child->GetDBPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->CanCompact());
    // The file that cannot be opened is reported.
    vx::ScriptMessageBoxes({IDYES, IDOK});
    CWnd* target = toPane ? static_cast<CWnd*>(pane) : static_cast<CWnd*>(child);
    target->SendMessage(WM_COMMAND, ID_DB_COMPACT, 0);
    vx::ScriptMessageBoxes({});
    vx::PumpMessages();
    EXPECT_EQ(child->GetDBDocument(), nullptr);
    EXPECT_EQ(child->GetDBPane(), nullptr);
    EXPECT_EQ(merge->GetDBDoc(), nullptr);
    EXPECT_EQ(text->m_mergeField, nullptr);
    EXPECT_TRUE(merge->IsFieldListEmpty());
}

TEST_F(LabelWindowDatabase, AFailedReopenThroughTheLabelWindowUnbindsTheLabel) { CompactSpoilt(false); }

TEST_F(LabelWindowDatabase, AFailedReopenStraightToThePaneUnbindsTheLabel) { CompactSpoilt(true); }

// After a failed reopen another file of one table opens as in a label that never had one: the
// lone table passes the sheet's table page by itself, and the sheet waits only on its field page,
// for the label's object left unbound.
void LabelWindowDatabase::OpenLoneTableAfterFailedReopen(bool toPane)
{
    ASSERT_NO_FATAL_FAILURE(CompactSpoilt(toPane));
    const std::string db = dir.path() + "/towns.mdb";
    vx::test::Sql(db, "CREATE TABLE Towns (Town TEXT); INSERT INTO Towns VALUES ('Eger');");
    // The sheet staying up is noted with its page and the table taken, then cancelled; a page
    // passing by itself is gone by then.
    int page = -1;
    CString table;
    QWidget* seen = nullptr;
    int ticks = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* widget = QApplication::activeModalWidget();
        ticks = widget && widget == seen ? ticks + 1 : 0;
        seen = widget;
        auto* sheet = dynamic_cast<vx::launcher::CDBOpenSheet*>(CWnd::FromWidget(widget));
        if (sheet && ticks > 100) {
            page = sheet->GetActiveIndex();
            if (CDBDocEx* open = child->GetDBDocument())
                table = open->m_strTableName;
            sheet->SendMessage(WM_COMMAND, IDCANCEL);
        }
    });
    watch.start(10);
    Open(db);
    watch.stop();
    EXPECT_EQ(page, 1);
    EXPECT_EQ(table, CString(u"Towns"));
}

TEST_F(LabelWindowDatabase, AfterAFailedReopenThroughTheLabelWindowALoneTablePassesTheTablePage)
{
    OpenLoneTableAfterFailedReopen(false);
}

TEST_F(LabelWindowDatabase, AfterAFailedReopenStraightToThePaneALoneTablePassesTheTablePage)
{
    OpenLoneTableAfterFailedReopen(true);
}

// The options sheet, answered with OK after the display page took a new workspace colour.
class WorkspaceColourOptions : public CDocCommandServices {
public:
    explicit WorkspaceColourOptions(COLORREF colour) : m_colour(colour) {}
    INT_PTR RunOptionsSheet(CVxPropertySheet& sheet) override
    {
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (auto* page = dynamic_cast<vx::launcher::COptionView*>(sheet.GetPage(i))) {
                page->m_workspace = m_colour;
                page->m_bChanged = TRUE;
                ++pages;
            }
        return IDOK;
    }
    int pages = 0;

private:
    COLORREF m_colour;
};

TEST_F(LabelWindowDatabase, TheOptionsWorkspaceColourReachesTheLabelsGrid)
{
    vx::launcher::StartLauncher();
    ASSERT_NO_FATAL_FAILURE(OpenPeople());
    CDBMainWnd* pane = child->GetDBPane();
    ASSERT_NE(pane, nullptr);
    CDBGrid* grid = pane->GetGridView()->GetGrid();
    ASSERT_NE(grid, nullptr);
    const COLORREF before = grid->GetBackColorBkg();
    const COLORREF colour = before == 0x00336699 ? 0x00224466 : 0x00336699;
    WorkspaceColourOptions options(colour);
    vx::SetDocCommandServices(&options);
    frame->SendMessage(WM_COMMAND, VX_ID_OPTIONS, 0);
    ASSERT_EQ(options.pages, 1);
    EXPECT_EQ(grid->GetBackColorBkg(), colour);
}

} // namespace
