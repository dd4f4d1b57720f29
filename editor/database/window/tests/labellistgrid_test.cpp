// The label list in the grid: row heights of "LabelListHeight" lines that a refresh keeps and a
// re-sort resets, check marks that follow the list's index when another label window changes
// the list, the check-mark warning the user may silence, and the widest automatic column.
#include "dbwindow_env.h"

#include "vx/document/userprofile.h"
#include "vx/document/vxdoc.h"
#include "vx/dbwindow/dbsearch.h"
#include "vx/dbwindow/dbview.h"
#include "vx/dbwindow/labellist.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/app.h"
#include "vx/ui/ctl.h"
#include "vx/ui/frame.h"
#include "vx/ui/doc.h"
#include "vx/ui/wnd.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

namespace dbwtest {
namespace {

using vx::data::Variant;

// The place of "LabelListHeight" in the user settings record.
constexpr size_t kLinesSetting = 29;

class LabelListGridTest : public DBWindowTest {
protected:
    void SetUp() override
    {
        DBWindowTest::SetUp();
        savedLines_ = vx::AppUserProfile().m_settings[kLinesSetting];
    }
    void TearDown() override
    {
        for (CDBViewEx* v : views_)
            v->DestroyWindow();
        views_.clear();
        for (CDBDocEx* d : {&doc, &other})
            if (d->GetDBCtl())
                d->GetDBCtl()->CloseConnection();
        vx::dbwindow::SetCheckMarkQuestion(nullptr);
        vx::AppUserProfile().m_settings[kLinesSetting] = savedLines_;
        DBWindowTest::TearDown();
    }
    // The label list with one record per title, in a document of its own.
    void OpenList(CDBDocEx& d, const std::vector<const char16_t*>& titles = {})
    {
        d.m_bAutoDelete = FALSE;
        ASSERT_TRUE(d.OpenDatabaseFile(U(Path("list.idx")), TRUE));
        ASSERT_TRUE(d.OpenMergeTable(TRUE));
        for (const char16_t* t : titles)
            ASSERT_TRUE(d.GetDBCtl()->AddRecord(Variant(std::u16string(u"Cím")), Variant(std::u16string(t))));
    }
    CDBViewEx* MakeView(CDBDocEx& d, int width = 600)
    {
        auto* view = new CDBViewEx;
        EXPECT_TRUE(view->CreateForDocument(&d, nullptr, CRect(0, 0, width, 300)));
        views_.push_back(view);
        return view;
    }
    static std::vector<long> Heights(CDBViewEx& v)
    {
        std::vector<long> out;
        for (long r = 1; r < v.GetGrid()->GetRows(); ++r)
            out.push_back(v.GetGrid()->GetRowHeight(r));
        return out;
    }
    static std::string Titles(CDBViewEx& v)
    {
        std::string out;
        for (long r = 1; r < v.GetGrid()->GetRows(); ++r)
            out += (r > 1 ? "," : "") + N(v.GetGrid()->GetTextMatrix(r, 3));
        return out;
    }
    static std::string Checks(CDBViewEx& v)
    {
        std::string out;
        for (long r = 1; r < v.GetGrid()->GetRows(); ++r)
            out += v.IsRecordChecked(r) ? "x" : "-";
        return out;
    }

    // The documents outlive the views, which the tear-down destroys.
    CDBDocEx doc;
    CDBDocEx other;
    std::vector<CDBViewEx*> views_;
    DWORD savedLines_ = 4;
};

TEST_F(LabelListGridTest, RowsAreAsTallAsTheSettingsLines)
{
    // The default row is 285 twips: 240 of text and 45 of margin.
    struct Case {
        DWORD lines;
        long height;
    } cases[] = {{1, 285}, {2, 525}, {4, 1005}, {20, 4845}};
    ASSERT_NO_FATAL_FAILURE(OpenList(doc, {u"A", u"B"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        vx::AppUserProfile().m_settings[kLinesSetting] = c.lines;
        CDBViewEx* view = MakeView(doc);
        EXPECT_EQ(Heights(*view), (std::vector<long>{c.height, c.height}));
        EXPECT_EQ(view->GetGrid()->GetRowHeight(0), 285);
        view->DestroyWindow();
        views_.clear();
    }
    // Another table keeps the grid's own heights.
    vx::AppUserProfile().m_settings[kLinesSetting] = 4;
    doc.m_bLabelListMode = FALSE;
    CDBViewEx* plain = MakeView(doc);
    EXPECT_EQ(Heights(*plain), (std::vector<long>{285, 285}));
    plain->ApplyRowHeights(TRUE);
    EXPECT_EQ(Heights(*plain), (std::vector<long>{285, 285}));
}

TEST_F(LabelListGridTest, ARowTheUserSizedSurvivesTheRefreshAndAReSortResetsIt)
{
    vx::FakeTimerClock clock;
    vx::AppUserProfile().m_settings[kLinesSetting] = 2;
    ASSERT_NO_FATAL_FAILURE(OpenList(doc, {u"A", u"B", u"C"}));
    CDBViewEx* view = MakeView(doc);
    CDBGrid& g = *view->GetGrid();
    g.SetRowHeight(2, 2000);
    // Another record arrives; the 50-second refresh shows it at the list's height.
    ASSERT_TRUE(doc.GetDBCtl()->AddRecord(Variant(std::u16string(u"Cím")), Variant(std::u16string(u"D"))));
    clock.Advance(kDBRefreshMilliseconds);
    ASSERT_EQ(g.GetRows(), 5);
    EXPECT_EQ(Heights(*view), (std::vector<long>{525, 2000, 525, 525}));
    // A refresh of its own (a new record) keeps it too.
    view->RefreshData();
    EXPECT_EQ(Heights(*view), (std::vector<long>{525, 2000, 525, 525}));

    // The sort dialog cancelled changes nothing.
    WhenDialog<CDBSortDlg>([](CDBSortDlg& d) { d.SendMessage(WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0); });
    view->SortDialog();
    clock.Advance(kDBRefreshMilliseconds);
    EXPECT_EQ(Heights(*view), (std::vector<long>{525, 2000, 525, 525}));
    // A re-sort through it starts every row again at the list's height.
    WhenDialog<CDBSortDlg>([](CDBSortDlg& d) {
        auto* key = dynamic_cast<CComboBox*>(d.GetDlgItem(11201));
        key->SetCurSel(1);
        d.SendMessage(WM_COMMAND, MAKELONG(11201, CBN_SELCHANGE), 0);
        d.SendMessage(WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), 0);
    });
    view->SortDialog();
    ASSERT_FALSE(doc.m_sortKey[0].IsEmpty());
    EXPECT_EQ(Heights(*view), (std::vector<long>{525, 525, 525, 525}));
    clock.Advance(kDBRefreshMilliseconds);
    EXPECT_EQ(Heights(*view), (std::vector<long>{525, 525, 525, 525}));

    // Reloading the list (the binding's refresh) resets as well.
    g.SetRowHeight(1, 1500);
    view->ClearSortFilterAndReload(TRUE);
    ASSERT_EQ(g.GetRows(), 5);
    EXPECT_EQ(Heights(*view), (std::vector<long>{525, 525, 525, 525}));
}

// Two label windows on one list, each with its own database document: a record deleted in one
// reaches the other's grid, whose check marks stay with their records.
class TwoWindowsTest : public LabelListGridTest {
protected:
    void SetUp() override
    {
        LabelListGridTest::SetUp();
        if (!AfxGetApp())
            ownApp_ = std::make_unique<CWinApp>(u"TwoWindowsTest");
        app_ = AfxGetApp();
        savedManager_ = app_->m_pDocManager;
        labels_ = new CMultiDocTemplate(2001, RUNTIME_CLASS(CVxDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CView));
        manager_.AddDocTemplate(labels_);
        app_->m_pDocManager = &manager_;
        for (int i = 0; i < 2; ++i) {
            label_[i] = std::make_unique<CVxDoc>();
            labels_->AddDocument(label_[i].get());
            label_[i]->CreateMergeBinding()->SetDBDoc(&db_[i]);
        }
    }
    void TearDown() override
    {
        for (auto& l : label_) {
            l->GetMergeBinding()->SetDBDoc(nullptr);
            l.reset();
        }
        app_->m_pDocManager = savedManager_;
        for (CDBViewEx* v : views_)
            v->DestroyWindow();
        views_.clear();
        for (CDBDocEx& d : db_)
            if (d.GetDBCtl())
                d.GetDBCtl()->CloseConnection();
        ownApp_.reset();
        LabelListGridTest::TearDown();
    }

    std::unique_ptr<CWinApp> ownApp_;
    CWinApp* app_ = nullptr;
    CDocManager* savedManager_ = nullptr;
    CDocManager manager_;
    CMultiDocTemplate* labels_ = nullptr;
    CDBDocEx db_[2];
    std::unique_ptr<CVxDoc> label_[2];
};

TEST_F(TwoWindowsTest, AChangeInOneWindowReachesTheOtherWithItsCheckMarks)
{
    ASSERT_NO_FATAL_FAILURE(OpenList(db_[0], {u"A", u"B", u"C", u"D"}));
    ASSERT_NO_FATAL_FAILURE(OpenList(db_[1]));
    CDBViewEx* first = MakeView(db_[0]);
    CDBViewEx* second = MakeView(db_[1]);
    ASSERT_EQ(Titles(*second), "A,B,C,D");
    second->SetRecordChecked(3, TRUE);
    second->SetRecordChecked(4, TRUE);
    // The second window stands on C.
    ASSERT_TRUE(db_[1].GetDBCtl()->MoveTo(3));

    // The first window deletes B.
    CDBGrid& g = *first->GetGrid();
    g.SetRow(2);
    g.SetCol(3);
    ScriptBoxes({IDYES});
    first->DeleteRecord();
    EXPECT_EQ(Titles(*first), "A,C,D");
    EXPECT_EQ(Titles(*second), "A,C,D");
    EXPECT_EQ(Checks(*second), "-xx");
    EXPECT_EQ(db_[1].GetDBCtl()->GetAbsolutePosition(), 3);

    // A window on a user database is left alone.
    db_[1].m_bLabelListMode = FALSE;
    g.SetRow(1);
    ScriptBoxes({IDYES});
    first->DeleteRecord();
    EXPECT_EQ(Titles(*first), "C,D");
    EXPECT_EQ(Titles(*second), "A,C,D");
}

TEST_F(LabelListGridTest, CheckMarksByIndexFollowTheirRecordsWhenRowsMove)
{
    ASSERT_NO_FATAL_FAILURE(OpenList(doc, {u"A", u"B", u"C"}));
    CDBViewEx* view = MakeView(doc);
    view->SetRecordChecked(1, TRUE);
    view->SetRecordChecked(3, TRUE);
    view->SaveCheckMarksByIndex();
    // Another editor deletes A and adds E: B and C move up a row.
    ASSERT_NO_FATAL_FAILURE(OpenList(other));
    ASSERT_TRUE(other.GetDBCtl()->MoveFirst());
    ASSERT_TRUE(other.GetDBCtl()->DeleteCurrentRecord());
    ASSERT_TRUE(other.GetDBCtl()->AddRecord(Variant(std::u16string(u"Cím")), Variant(std::u16string(u"E"))));
    other.GetDBCtl()->CloseConnection();
    doc.GetDBCtl()->Requery();
    view->RefreshData();
    ASSERT_EQ(Titles(*view), "B,C,E");
    view->RestoreCheckMarksByIndex();
    EXPECT_EQ(Checks(*view), "-x-");
    // Nothing saved: every row unchecked.
    view->SetRecordChecked(1, TRUE);
    CDBViewEx* fresh = MakeView(doc);
    fresh->SetRecordChecked(2, TRUE);
    fresh->RestoreCheckMarksByIndex();
    EXPECT_EQ(Checks(*fresh), "---");
}

TEST_F(LabelListGridTest, TheCheckMarkWarningIsAskedUntilSilenced)
{
    std::vector<UINT> asked;
    static std::vector<UINT>* s_asked;
    static int s_answer;
    s_asked = &asked;
    vx::dbwindow::SetCheckMarkQuestion([](UINT id) {
        s_asked->push_back(id);
        return s_answer;
    });
    ASSERT_NO_FATAL_FAILURE(OpenList(doc, {u"B", u"A"}));
    CDBViewEx* view = MakeView(doc);
    view->GetGrid()->SetCol(3);
    view->SetRecordChecked(1, TRUE);
    ScriptBoxes({});
    // The installed box asks; No keeps order and marks.
    s_answer = IDNO;
    view->SortAscending();
    EXPECT_EQ(asked, std::vector<UINT>{11763});
    EXPECT_EQ(Titles(*view), "B,A");
    EXPECT_TRUE(view->IsRecordChecked(1));
    // Silenced: no question, the sort runs and the marks go.
    vx::SuppressMessage(11763);
    view->SortAscending();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(Titles(*view), "A,B");
    EXPECT_EQ(view->CountCheckedRows(), 0);
    EXPECT_TRUE(Boxes().empty());
    vx::SuppressMessage(11763, FALSE);
    // Without an installed box a plain one asks.
    vx::dbwindow::SetCheckMarkQuestion(nullptr);
    view->SetRecordChecked(2, TRUE);
    ScriptBoxes({IDNO});
    view->SortDescending();
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Titles(*view), "A,B");
}

TEST_F(LabelListGridTest, TheWidestAutomaticColumnFitsTheWindow)
{
    // A title far longer than any window is wide.
    const std::u16string longTitle(400, u'W');
    ASSERT_NO_FATAL_FAILURE(OpenList(doc, {longTitle.c_str(), u"B"}));
    QStyle* style = QApplication::style();
    ASSERT_NE(style, nullptr);
    const long scrollBar = style->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int width : {300, 500, 900}) {
        SCOPED_TRACE(width);
        CDBViewEx* view = MakeView(doc, width);
        CDBGrid& g = *view->GetGrid();
        CRect rc;
        g.GetWindowRect(&rc);
        ASSERT_EQ(rc.Width(), width);
        // Inside both scroll bars and 6 pixels, without the check column, in twips.
        const long most = (width - 2 * scrollBar - 6) * 15 - 256;
        EXPECT_EQ(g.GetAutoSizeMaxWidth(), most);
        EXPECT_EQ(g.GetColWidth(3), most);
        // A short column keeps its own width.
        EXPECT_LT(g.GetColWidth(2), most);
    }
}

} // namespace
} // namespace dbwtest
