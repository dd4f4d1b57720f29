// The grid's top row and left column are where the shown table stands: setting them scrolls the
// table by whole rows and columns (as far as the table scrolls), the user's scrolling moves them,
// and a refresh of the data keeps them.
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
        create += ");";
        // Sixty records: far more than the window shows one above another.
        for (int i = 0; i < 60; ++i)
            create += " INSERT INTO Wide (F0) VALUES ('r" + std::to_string(i) + "');";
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
        ASSERT_EQ(G().GetRows(), 61);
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
    QScrollBar* RowBar() { return Table()->verticalScrollBar(); }
    // The column standing at the table's left edge.
    long ShownFirst() { return Table()->columnAt(0); }
    // The row standing at the table's top edge.
    long ShownTop() { return Table()->rowAt(0); }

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

TEST_F(GridScrollTest, SettingTheTopRowScrollsTheTable)
{
    ASSERT_GT(RowBar()->maximum(), 30);
    for (long row : {20L, 5L, 0L, 33L}) {
        SCOPED_TRACE(row);
        G().SetTopRow(row);
        EXPECT_EQ(RowBar()->value(), int(row));
        EXPECT_EQ(ShownTop(), row);
        EXPECT_EQ(G().GetTopRow(), row);
    }
    // The last row cannot come to the top: the table goes as far as it scrolls, and the top row
    // says where it stopped.
    const long last = G().GetRows() - 1;
    G().SetTopRow(last);
    EXPECT_EQ(RowBar()->value(), RowBar()->maximum());
    EXPECT_LT(G().GetTopRow(), last);
    EXPECT_EQ(G().GetTopRow(), long(RowBar()->maximum()));
    // There it is the first row shown whole, and the last row is in view.
    const int top = int(G().GetTopRow());
    EXPECT_GE(Table()->rowViewportPosition(top), 0);
    EXPECT_LT(Table()->rowViewportPosition(top - 1), 0);
    EXPECT_LE(Table()->rowViewportPosition(int(last)) + Table()->rowHeight(int(last)), Table()->viewport()->height());
}

TEST_F(GridScrollTest, TheTopRowFollowsTheUsersScrolling)
{
    RowBar()->setValue(9);
    EXPECT_EQ(G().GetTopRow(), 9);
    RowBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(G().GetTopRow(), 10);
    RowBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(G().GetTopRow(), long(RowBar()->maximum()));
    RowBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(G().GetTopRow(), 0);
    // Scrolling one way leaves the other place alone.
    Bar()->setValue(4);
    RowBar()->setValue(12);
    EXPECT_EQ(G().GetLeftCol(), 4);
    EXPECT_EQ(G().GetTopRow(), 12);
}

TEST_F(GridScrollTest, WithRedrawOffTheTopRowScrollsWhenRedrawComesBack)
{
    G().SetRedraw(0);
    G().SetTopRow(15);
    EXPECT_EQ(RowBar()->value(), 0);
    G().SetRedraw(2);
    EXPECT_EQ(RowBar()->value(), 15);
    EXPECT_EQ(ShownTop(), 15);
    // Reading the data again keeps both places where the user had them.
    RowBar()->setValue(25);
    Bar()->setValue(3);
    view->RefreshData();
    vx::PumpMessages();
    EXPECT_EQ(RowBar()->value(), 25);
    EXPECT_EQ(G().GetTopRow(), 25);
    EXPECT_EQ(Bar()->value(), 3);
    EXPECT_EQ(G().GetLeftCol(), 3);
}

} // namespace
} // namespace dbwtest
