// The grid's left column is where the shown table stands: setting it scrolls the table by whole
// columns (as far as the table scrolls), the user's scrolling moves it, and a refresh of the data
// keeps it.
#include "dbwindow_env.h"

#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbview.h"
#include "vx/ui/frame.h"

#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableView>

#include <string>

namespace dbwtest {
namespace {

class GridScrollTest : public DBWindowTest {
protected:
    void SetUp() override
    {
        DBWindowTest::SetUp();
        // Thirty fields: far more than the window shows side by side.
        std::string create = "CREATE TABLE Wide (F0 TEXT";
        for (int i = 1; i < 30; ++i)
            create += ", F" + std::to_string(i) + " TEXT";
        create += "); INSERT INTO Wide (F0) VALUES ('a'); INSERT INTO Wide (F0) VALUES ('b');";
        const std::string db = Path("wide.mdb");
        Sql(db, create);
        ASSERT_TRUE(doc.Connect(U(db), 0, u"", u"", u"", TRUE));
        doc.m_strTableName = u"Wide";
        ASSERT_TRUE(doc.OpenCurrentTable());
        doc.m_bAutoDelete = FALSE;
        window = new CFrameWnd;
        ASSERT_TRUE(window->Create(nullptr, u"Label", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 400), nullptr, 0));
        window->ShowWindow(SW_SHOW);
        view = new CDBView;
        ASSERT_TRUE(view->CreateForDocument(&doc, window, CRect(0, 0, 600, 300)));
        ASSERT_NE(view->GetGrid(), nullptr);
        ASSERT_EQ(G().GetCols(), 32);
        // Every column as wide, so that a known number fits.
        for (long c = 0; c < G().GetCols(); ++c)
            G().SetColWidth(c, 1500);
        vx::PumpMessages();
        ASSERT_TRUE(Table()->isVisible());
    }
    void TearDown() override
    {
        if (window && window->GetSafeHwnd())
            window->DestroyWindow();
        window = nullptr;
        view = nullptr;
        vx::PumpMessages();
        DBWindowTest::TearDown();
    }
    CDBGrid& G() { return *view->GetGrid(); }
    QTableView* Table() { return static_cast<QTableView*>(G().GetWidget()); }
    QScrollBar* Bar() { return Table()->horizontalScrollBar(); }
    // The column standing at the table's left edge.
    long ShownFirst() { return Table()->columnAt(0); }

    CDBDocEx doc;
    CFrameWnd* window = nullptr;
    CDBView* view = nullptr;
};

TEST_F(GridScrollTest, SettingTheLeftColumnScrollsTheTable)
{
    ASSERT_GT(Bar()->maximum(), 10);
    struct Case {
        long col;
        int position;
    } cases[] = {{5, 5}, {12, 12}, {0, 0}, {2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        G().SetLeftCol(c.col);
        EXPECT_EQ(Bar()->value(), c.position);
        EXPECT_EQ(ShownFirst(), c.col);
        EXPECT_EQ(G().GetLeftCol(), c.col);
        EXPECT_TRUE(G().GetColIsVisible(c.col));
        if (c.col > 0)
            EXPECT_FALSE(G().GetColIsVisible(c.col - 1));
    }
    // The last column cannot come to the left edge: the table goes as far as it scrolls, and the
    // left column says where it stopped.
    const long last = G().GetCols() - 1;
    G().SetLeftCol(last);
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
    EXPECT_LT(G().GetLeftCol(), last);
    EXPECT_EQ(G().GetLeftCol(), long(Bar()->maximum()));
    EXPECT_TRUE(G().GetColIsVisible(last));
}

TEST_F(GridScrollTest, TheLeftColumnFollowsTheUsersScrolling)
{
    Bar()->setValue(7);
    EXPECT_EQ(G().GetLeftCol(), 7);
    Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(G().GetLeftCol(), 8);
    Bar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(G().GetLeftCol(), 0);
}

TEST_F(GridScrollTest, HiddenColumnsAreNotCountedInTheScroll)
{
    G().SetColHidden(3, TRUE);
    G().SetColHidden(4, TRUE);
    vx::PumpMessages();
    G().SetLeftCol(9);
    EXPECT_EQ(Bar()->value(), 7);
    EXPECT_EQ(ShownFirst(), 9);
    EXPECT_EQ(G().GetLeftCol(), 9);
    // Scrolled by the user from there: the next shown column.
    Bar()->setValue(2);
    EXPECT_EQ(G().GetLeftCol(), 2);
    Bar()->setValue(3);
    EXPECT_EQ(G().GetLeftCol(), 5);
}

TEST_F(GridScrollTest, WithRedrawOffTheTableScrollsWhenRedrawComesBack)
{
    G().SetRedraw(0);
    G().SetLeftCol(6);
    EXPECT_EQ(Bar()->value(), 0);
    G().SetRedraw(2);
    EXPECT_EQ(Bar()->value(), 6);
    EXPECT_EQ(ShownFirst(), 6);
    // Reading the data again keeps the table where the user had it.
    Bar()->setValue(10);
    view->RefreshData();
    vx::PumpMessages();
    EXPECT_EQ(Bar()->value(), 10);
    EXPECT_EQ(G().GetLeftCol(), 10);
}

} // namespace
} // namespace dbwtest
