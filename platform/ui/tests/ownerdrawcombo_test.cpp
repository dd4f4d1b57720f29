/*
 * Checks how an owner-drawn combo box asks its parent to measure and draw items, and what happens
 * when the parent declines. The combo turns Qt's delegate calls into WM_MEASUREITEM and
 * WM_DRAWITEM; the owner window records each request and either answers it or returns 0, which
 * hands the work back to the control. Item data selects the fill colour, so a test can tell from
 * the pixels which item was drawn and where. The fixture must create the owner before the combos,
 * since it is their parent.
 */
#include "vx/gdi/dc.h"
#include "vx/testing/testapp.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msg.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QStyleOptionViewItem>

#include <vector>

namespace {

constexpr UINT kCombo = 4711;

// Measures each item as 20 + 4 x its index and fills what it draws with a colour of the item;
// records both requests. With answers off it leaves everything to the control.
class ComboOwner : public CWnd {
public:
    BOOL Make() { return CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0); }
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
    {
        if (message == WM_MEASUREITEM) {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            // Copied before the height is filled in, so the record shows what the control sent and
            // not the answer.
            measured.push_back(*item);
            if (!answers)
                return 0;
            // Gives 20, 24 and 28 for items 0, 1 and 2, so a height shows which index was
            // measured.
            item->itemHeight = 20 + 4 * item->itemID;
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            auto* item = reinterpret_cast<VXDRAWITEM*>(l);
            drawn.push_back(*item);
            if (!answers)
                return 0;
            // The colour comes from the item data, not the index: data 60 gives RGB(200, 60, 40).
            item->pDC->FillSolidRect(&item->rcItem, ColourOf(int(item->itemData)));
            return TRUE;
        }
        return CWnd::WindowProc(message, w, l);
    }
    static COLORREF ColourOf(int data) { return RGB(200, data & 0xFF, 40); }
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<VXDRAWITEM> drawn;
    bool answers = true;
};

// Draws its items itself in blue when the owner leaves them to it.
class SelfDrawnCombo : public CComboBox {
public:
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        ++drawnHere;
        item->pDC->FillSolidRect(&item->rcItem, RGB(0, 0, 255));
    }
    // Differs from every height the owner gives to these three items, so 31 proves that the
    // control's own answer was used.
    void MeasureItem(LPMEASUREITEMSTRUCT item) override { item->itemHeight = 31; }
    int drawnHere = 0;
};

class OwnerDrawCombo : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(owner.Make());
    }
    void TearDown() override { owner.DestroyWindow(); }
    void Make(CComboBox& combo, DWORD style)
    {
        // The owner is the parent, so the requests go to it. The box is 150 by 24, and the extra
        // style decides whether it is owner-drawn at all.
        ASSERT_TRUE(combo.CreateEx(0, u"ComboBox", u"", CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 160, 34), &owner, kCombo));
        for (int i = 0; i < 3; ++i) {
            const int at = combo.AddString(u"item");
            // The three items carry 50, 60 and 70, which never equal their indexes, so mixing up
            // the two would be noticed.
            combo.SetItemData(at, DWORD_PTR(50 + 10 * i));
        }
    }
    static QComboBox* Q(CComboBox& combo) { return qobject_cast<QComboBox*>(combo.GetWidget()); }
    // Row `row` of the list painted as the list paints it, into a picture of the list.
    static QImage PaintRow(CComboBox& combo, int row, QRect rect, bool selected)
    {
        // Larger than the rows and filled with white, so that painting outside a row can be seen.
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QAbstractItemView* view = Q(combo)->view();
        QStyleOptionViewItem option;
        // Must come before the rectangle and state are set, because it overwrites both with the
        // widget's own.
        option.initFrom(view);
        option.rect = rect;
        option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        QPainter painter(&image);
        // Calls the delegate directly, so the drop-down list doesn't have to be opened.
        view->itemDelegate()->paint(&painter, option, view->model()->index(row, 0));
        return image;
    }
    ComboOwner owner;
};

TEST_F(OwnerDrawCombo, ListRowsReachTheOwnerWithIndexRectangleAndState)
{
    CComboBox combo;
    Make(combo, CBS_OWNERDRAWFIXED);
    struct Case {
        int row;
        QRect rect;
        // The last case starts at x = 5 and has another size, which would reveal a rectangle that
        // is assumed to begin at the left edge.
        bool selected;
    } cases[] = {{0, QRect(0, 0, 150, 20), false}, {2, QRect(0, 40, 150, 20), true}, {1, QRect(5, 100, 80, 30), false}};
    for (const Case& c : cases) {
        owner.drawn.clear();
        const QImage image = PaintRow(combo, c.row, c.rect, c.selected);
        ASSERT_EQ(owner.drawn.size(), 1u) << c.row;
        const VXDRAWITEM& item = owner.drawn[0];
        EXPECT_EQ(item.CtlType, ODT_COMBOBOX);
        EXPECT_EQ(item.CtlID, kCombo);
        EXPECT_EQ(item.itemID, UINT(c.row));
        EXPECT_EQ(item.itemData, std::uintptr_t(50 + 10 * c.row));
        EXPECT_EQ(item.itemAction, ODA_DRAWENTIRE);
        EXPECT_EQ(item.pWnd, &combo);
        // QRect's right and bottom are the last pixels inside, CRect's lie one past them. For
        // QRect(0, 40, 150, 20) they are 149 and 59, so the item must get 0, 40, 150, 60.
        EXPECT_EQ(CRect(item.rcItem), CRect(c.rect.left(), c.rect.top(), c.rect.right() + 1, c.rect.bottom() + 1));
        EXPECT_EQ((item.itemState & VX_ODS_SELECTED) != 0, c.selected);
        EXPECT_EQ(item.itemState & VX_ODS_COMBOBOXEDIT, 0u);
        // What the owner painted through the DC fills the row, and only the row.
        const QRgb ink = QColor(200, 50 + 10 * c.row, 40).rgb();
        EXPECT_EQ(image.pixel(c.rect.center()), ink);
        EXPECT_EQ(image.pixel(c.rect.topLeft()), ink);
        EXPECT_EQ(image.pixel(c.rect.bottomRight()), ink);
        EXPECT_EQ(image.pixel(c.rect.right() + 1, c.rect.center().y()), QColor(Qt::white).rgb());
        EXPECT_EQ(image.pixel(c.rect.center().x(), c.rect.bottom() + 1), QColor(Qt::white).rgb());
    }
}

TEST_F(OwnerDrawCombo, TheClosedBoxDrawsItsSelectionThroughTheOwner)
{
    CComboBox combo;
    Make(combo, CBS_OWNERDRAWFIXED);
    combo.SetCurSel(1);
    // Cleared after the selection, so that what follows comes from the grab and not from
    // SetCurSel.
    owner.drawn.clear();
    const QImage shot = combo.GetWidget()->grab().toImage();
    ASSERT_FALSE(owner.drawn.empty());
    // One grab may draw the field more than once; the last request is the one that remains visible
    // in the picture.
    const VXDRAWITEM& item = owner.drawn.back();
    EXPECT_EQ(item.itemID, 1u);
    EXPECT_EQ(item.itemData, 60u);
    EXPECT_NE(item.itemState & VX_ODS_COMBOBOXEDIT, 0u);
    const CRect field(item.rcItem);
    ASSERT_FALSE(field.IsRectEmpty());
    EXPECT_TRUE(CRect(0, 0, 150, 24).PtInRect(field.CenterPoint()));
    EXPECT_EQ(shot.pixel(field.CenterPoint().x, field.CenterPoint().y), QColor(200, 60, 40).rgb());
    // Without a selection the field is item -1.
    combo.SetCurSel(-1);
    owner.drawn.clear();
    combo.GetWidget()->grab();
    ASSERT_FALSE(owner.drawn.empty());
    // The field is unsigned, so it needs the cast to compare with -1. No item means no data
    // either, hence 0 below.
    EXPECT_EQ(int(owner.drawn.back().itemID), -1);
    EXPECT_EQ(owner.drawn.back().itemData, 0u);
}

TEST_F(OwnerDrawCombo, FixedItemsAreMeasuredOnceVariableOnesEach)
{
    CComboBox fixed;
    Make(fixed, CBS_OWNERDRAWFIXED);
    QAbstractItemView* view = Q(fixed)->view();
    const QStyleOptionViewItem option;
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(view->itemDelegate()->sizeHint(option, view->model()->index(row, 0)).height(), 20) << row;
    // Three size hints cause one request, for item 0, and its 20 holds for every row; measuring
    // each row would have given 24 and 28 for the others.
    ASSERT_EQ(owner.measured.size(), 1u);
    EXPECT_EQ(owner.measured[0].CtlType, ODT_COMBOBOX);
    EXPECT_EQ(owner.measured[0].CtlID, kCombo);
    EXPECT_EQ(owner.measured[0].itemID, 0u);

    owner.measured.clear();
    CComboBox variable;
    ASSERT_TRUE(variable.CreateEx(0, u"ComboBox", u"", CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | WS_CHILD, CRect(0, 40, 150, 64), &owner, kCombo + 1));
    variable.AddString(u"a");
    variable.AddString(u"b");
    // Inserting at the front moves "a" and "b" down, but they keep the heights measured when they
    // were added.
    variable.InsertString(0, u"c");
    // Each item as it comes, by its index then.
    ASSERT_EQ(owner.measured.size(), 3u);
    EXPECT_EQ(owner.measured[2].itemID, 0u);
    view = Q(variable)->view();
    const std::vector<int> heights = {20, 20, 24}; // "c" measured at 0, "a" at 0, "b" at 1
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(view->itemDelegate()->sizeHint(option, view->model()->index(row, 0)).height(), heights[size_t(row)])
            << row;
}

TEST_F(OwnerDrawCombo, AnOwnerThatDoesNotAnswerLeavesTheItemToTheControl)
{
    // Switched off before the combo is created, so no measurement can be answered by the owner.
    owner.answers = false;
    SelfDrawnCombo combo;
    Make(combo, CBS_OWNERDRAWFIXED);
    const QImage image = PaintRow(combo, 1, QRect(0, 20, 150, 20), false);
    // The owner is still asked once, and only after it declines does the control's DrawItem run.
    EXPECT_EQ(owner.drawn.size(), 1u);
    EXPECT_EQ(combo.drawnHere, 1);
    EXPECT_EQ(image.pixel(75, 30), QColor(0, 0, 255).rgb());
    QAbstractItemView* view = Q(combo)->view();
    EXPECT_EQ(view->itemDelegate()->sizeHint(QStyleOptionViewItem(), view->model()->index(0, 0)).height(), 31);
}

TEST_F(OwnerDrawCombo, APlainComboAsksNobody)
{
    CComboBox combo;
    // Without an owner-draw style, neither the closed box nor a list row may send a request; both
    // ways of painting are tried below.
    Make(combo, 0);
    combo.SetCurSel(0);
    combo.GetWidget()->grab();
    PaintRow(combo, 0, QRect(0, 0, 150, 20), true);
    EXPECT_TRUE(owner.drawn.empty());
    EXPECT_TRUE(owner.measured.empty());
}

} // namespace
