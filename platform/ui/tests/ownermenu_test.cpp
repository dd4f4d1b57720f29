// Owner-drawn popup items: the owner window measures and draws them (or, when it does not
// answer, the CMenu that holds the menu), and the shown item is what they drew.
#include "vx/gdi/dc.h"
#include "vx/testing/testapp.h"
#include "vx/ui/menu.h"
#include "vx/ui/ownerdraw.h"
#include "vx/ui/wnd.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <vector>

namespace {

constexpr UINT ID_DRAWN = 43001, ID_PLAIN = 43002, ID_DRAWN_GRAYED = 43003;
// The colours are distinct so that one sampled pixel tells who painted it: the owner, selected or
// not, or the menu. The owner's strip borrows the menu's green.
constexpr COLORREF kOwnerPlain = RGB(0, 0, 200), kOwnerSelected = RGB(200, 0, 0), kMenuOwn = RGB(0, 160, 0);

// The fields of one draw request, copied while the message is handled, because the test looks at
// them after the painting has ended. Of the device context only its presence is kept.
struct Drawn {
    UINT ctlType, ctlId, id, state;
    std::uintptr_t data;
    RECT rc;
    HMENU menu;
    bool withDC;
};

// Records a request before deciding whether to answer it, so both vectors also count the requests
// that this window declines.
class MenuOwnerWnd : public CWnd {
public:
    bool answer = true;
    bool stripe = false;  // a strip at the item's left edge besides
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<Drawn> drawn;
    LRESULT OnMeasure(WPARAM, LPARAM l)
    {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        // Copied before the size is filled in, so the record shows what was asked and not the
        // answer.
        measured.push_back(*m);
        if (!answer)
            return 0;
        m->itemWidth = 140;
        // The two owner-drawn items get different heights, 30 and 24, so a test can see that each
        // answer reached its own item.
        m->itemHeight = m->itemID == ID_DRAWN ? 30 : 24;
        return TRUE;
    }
    LRESULT OnDraw(WPARAM, LPARAM l)
    {
        auto* d = reinterpret_cast<VXDRAWITEM*>(l);
        drawn.push_back({d->CtlType, d->CtlID, d->itemID, d->itemState, d->itemData, d->rcItem, d->hMenu, d->pDC != nullptr});
        if (!answer)
            return 0;
        d->pDC->FillSolidRect(&d->rcItem, (d->itemState & VX_ODS_SELECTED) ? kOwnerSelected : kOwnerPlain);
        // Painted after the full fill, or the fill would cover it. It takes the ten columns from
        // rcItem.left, that is x 0 to 9 when left is 0.
        if (stripe)
            d->pDC->FillSolidRect(d->rcItem.left, d->rcItem.top, 10, d->rcItem.bottom - d->rcItem.top, kMenuOwn);
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuOwnerWnd, CWnd)
    ON_MESSAGE(WM_MEASUREITEM, OnMeasure)
    ON_MESSAGE(WM_DRAWITEM, OnDraw)
END_MESSAGE_MAP()

// A menu that draws its items itself when the owner leaves them.
class SelfDrawnMenu : public CMenu {
public:
    // Count the calls that got past the owner; a test expects 0 here when the owner answers.
    int measures = 0, draws = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT m) override
    {
        ++measures;
        m->itemWidth = 90;
        // 22 matches neither of the owner's heights, so the height alone proves that the menu
        // measured the item.
        m->itemHeight = 22;
    }
    void DrawItem(LPDRAWITEMSTRUCT d) override
    {
        ++draws;
        d->pDC->FillSolidRect(&d->rcItem, kMenuOwn);
    }
};

// COLORREF keeps red in the lowest byte and QRgb keeps blue there, so the parts are moved one by
// one: RGB(0, 0, 200) is 0xC80000 and becomes 0xFF0000C8. The comparisons mask with 0xFFFFFF to
// drop the alpha byte.
QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Gives each test an owner window and a menu of three items. The tests address them by position: 0
// is owner-drawn, 1 is plain text, 2 is owner-drawn, grayed and checked.
class OwnerDrawnMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
        ASSERT_TRUE(menu.CreatePopupMenu());
        ASSERT_TRUE(menu.AppendMenu(MF_OWNERDRAW, ID_DRAWN, u"drawn"));
        ASSERT_TRUE(vx::SetMenuItemData(menu, ID_DRAWN, MF_BYCOMMAND, 0x80003));
        ASSERT_TRUE(menu.AppendMenu(MF_STRING, ID_PLAIN, u"plain"));
        ASSERT_TRUE(menu.AppendMenu(MF_OWNERDRAW | MF_GRAYED | MF_CHECKED, ID_DRAWN_GRAYED, u"grayed"));
    }
    void TearDown() override
    {
        // A fatal failure in SetUp still leads here, perhaps before the window was made.
        if (owner.GetSafeHwnd())
            owner.DestroyWindow();
    }
    // The item at the position as the shown menu paints it.
    static QImage Item(QMenu& shown, int pos)
    {
        // Grabbing makes the menu paint, which sends the draw request; callers that inspect the
        // request clear owner.drawn first and read its last entry afterwards. Only the item's
        // rectangle is taken, so pixel (0, 0) is the item's own corner.
        return shown.grab(shown.actionGeometry(shown.actions().at(pos))).toImage().convertToFormat(QImage::Format_RGB32);
    }

    MenuOwnerWnd owner;
    SelfDrawnMenu menu;
};

TEST_F(OwnerDrawnMenu, TheOwnerMeasuresAndDrawsEachOwnerDrawnItem)
{
    QMenu shown;
    vx::FillMenuWidget(&shown, menu, owner.GetSafeHwnd());
    // Measured once each as the popup is made; the plain item is not asked about.
    ASSERT_EQ(owner.measured.size(), 2u);
    EXPECT_EQ(owner.measured[0].CtlType, ODT_MENU);
    EXPECT_EQ(owner.measured[0].itemID, ID_DRAWN);
    EXPECT_EQ(owner.measured[0].itemData, 0x80003u);
    EXPECT_EQ(owner.measured[1].itemID, ID_DRAWN_GRAYED);
    EXPECT_EQ(menu.measures, 0);

    const QList<QAction*> actions = shown.actions();
    ASSERT_EQ(actions.size(), 3);
    const QRect geometry = shown.actionGeometry(actions[0]);
    EXPECT_EQ(geometry.height(), 30);
    // Only a lower bound, since the popup may be wider than this item asks for.
    EXPECT_GE(geometry.width(), 140);
    EXPECT_EQ(shown.actionGeometry(actions[2]).height(), 24);
    EXPECT_EQ(actions[0]->data().toUInt(), ID_DRAWN);

    // Drawn by the owner into the whole item, in the item's own coordinates.
    owner.drawn.clear();
    const QImage plain = Item(shown, 0);
    ASSERT_FALSE(owner.drawn.empty());
    // The last entry is used because the number of paints is not fixed.
    const Drawn d = owner.drawn.back();
    EXPECT_EQ(d.ctlType, ODT_MENU);
    EXPECT_EQ(d.ctlId, 0u);
    EXPECT_EQ(d.id, ID_DRAWN);
    EXPECT_EQ(d.state, 0u);
    EXPECT_EQ(d.data, 0x80003u);
    EXPECT_EQ(d.menu, menu.GetSafeHmenu());
    EXPECT_TRUE(d.withDC);
    EXPECT_EQ(d.rc.left, 0);
    EXPECT_EQ(d.rc.top, 0);
    EXPECT_EQ(d.rc.right, geometry.width());
    EXPECT_EQ(d.rc.bottom, geometry.height());
    // Two opposite corners and the centre together show that the fill reached the edges of the
    // item.
    for (QPoint p : {QPoint(0, 0), QPoint(plain.width() / 2, plain.height() / 2), QPoint(plain.width() - 1, plain.height() - 1)})
        EXPECT_EQ(plain.pixel(p) & 0xFFFFFF, Rgb(kOwnerPlain) & 0xFFFFFF) << p.x() << "," << p.y();

    // The highlighted item is drawn selected.
    shown.setActiveAction(actions[0]);
    // Cleared once the highlight is set, so the entry read below comes from a paint with the item
    // selected.
    owner.drawn.clear();
    const QImage selected = Item(shown, 0);
    ASSERT_FALSE(owner.drawn.empty());
    EXPECT_EQ(owner.drawn.back().state, UINT(VX_ODS_SELECTED));
    EXPECT_EQ(selected.pixel(selected.width() / 2, selected.height() / 2) & 0xFFFFFF, Rgb(kOwnerSelected) & 0xFFFFFF);

    // A grayed, checked item says so.
    owner.drawn.clear();
    Item(shown, 2);
    ASSERT_FALSE(owner.drawn.empty());
    EXPECT_EQ(owner.drawn.back().id, ID_DRAWN_GRAYED);
    // An exact match: the highlight is still on item 0, so the selected bit must be absent here.
    EXPECT_EQ(owner.drawn.back().state, UINT(VX_ODS_GRAYED | VX_ODS_CHECKED));
    EXPECT_EQ(menu.draws, 0);
}

TEST_F(OwnerDrawnMenu, TheItemsOfARightToLeftOwnerAreDrawnMirrored)
{
    owner.stripe = true;
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl);
        // The first argument removes bits and the second adds them. The style is set before the
        // menu widget is filled for this owner.
        owner.ModifyStyleEx(rtl ? 0 : WS_EX_LAYOUTRTL, rtl ? WS_EX_LAYOUTRTL : 0);
        QMenu shown;
        vx::FillMenuWidget(&shown, menu, owner.GetSafeHwnd());
        const QImage item = Item(shown, 0);
        // Keeps the ten-pixel strip and the plain pixel sampled at the far edge well apart.
        ASSERT_GT(item.width(), 20);
        const int y = item.height() / 2, w = item.width();
        // The item's own coordinates are unchanged: the strip shows at the mirrored edge.
        EXPECT_EQ(owner.drawn.back().rc.left, 0);
        // With a width of 140 the strip covers x 0 to 9, or 130 to 139 when mirrored; the first
        // plain pixel beside it is then x 10 or x 129.
        EXPECT_EQ(item.pixel(rtl ? w - 1 : 0, y) & 0xFFFFFF, Rgb(kMenuOwn) & 0xFFFFFF);
        EXPECT_EQ(item.pixel(rtl ? w - 10 : 9, y) & 0xFFFFFF, Rgb(kMenuOwn) & 0xFFFFFF);
        EXPECT_EQ(item.pixel(rtl ? w - 11 : 10, y) & 0xFFFFFF, Rgb(kOwnerPlain) & 0xFFFFFF);
        EXPECT_EQ(item.pixel(rtl ? 0 : w - 1, y) & 0xFFFFFF, Rgb(kOwnerPlain) & 0xFFFFFF);
    }
}

TEST_F(OwnerDrawnMenu, AnOwnerThatDoesNotAnswerLeavesTheItemToItsMenu)
{
    // Must be set before the menu is filled, because measuring happens there.
    owner.answer = false;
    QMenu shown;
    vx::FillMenuWidget(&shown, menu, owner.GetSafeHwnd());
    // The owner is still asked first about both items, and the menu measures them only after the 0
    // it returns.
    EXPECT_EQ(owner.measured.size(), 2u);
    EXPECT_EQ(menu.measures, 2);
    EXPECT_EQ(shown.actionGeometry(shown.actions().at(0)).height(), 22);
    const QImage item = Item(shown, 0);
    EXPECT_GE(menu.draws, 1);
    EXPECT_EQ(item.pixel(item.width() / 2, item.height() / 2) & 0xFFFFFF, Rgb(kMenuOwn) & 0xFFFFFF);

    // A menu no object holds draws nothing over the menu's ground.
    HMENU loose = menu.Detach();
    QMenu again;
    // Detach has left the handle to the test, which is why the test destroys it at the end.
    vx::FillMenuWidget(&again, loose, owner.GetSafeHwnd());
    // Taken after the filling, so the comparison below covers painting alone.
    const int draws = menu.draws;
    const QImage bare = Item(again, 0);
    EXPECT_EQ(menu.draws, draws);
    EXPECT_NE(bare.pixel(bare.width() / 2, bare.height() / 2) & 0xFFFFFF, Rgb(kMenuOwn) & 0xFFFFFF);
    ::DestroyMenu(loose);
}

TEST_F(OwnerDrawnMenu, AClickOnAnOwnerDrawnItemChoosesIt)
{
    // With no handler set, a real popup opens, which the timer callback finds as the active popup
    // widget.
    vx::SetPopupMenuHandler({});
    bool clicked = false, highlighted = false;
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
            return;
        const QRect r = popup->actionGeometry(popup->actions().at(0));
        owner.drawn.clear();
        QTest::mouseMove(popup, r.center());
        // Lets the repaint caused by the mouse move happen before owner.drawn is searched.
        QCoreApplication::processEvents();
        // The item under the mouse is drawn again, selected.
        for (const Drawn& d : owner.drawn)
            highlighted |= d.id == ID_DRAWN && (d.state & VX_ODS_SELECTED);
        QTest::mouseClick(popup, Qt::LeftButton, {}, r.center());
        clicked = true;
        // If the click did not close the popup, TrackPopupMenu would go on waiting and the test
        // would hang.
        if (popup->isVisible())
            popup->close();
    });
    // Blocks until the popup closes, so the mouse work had to be queued beforehand. TPM_RETURNCMD
    // makes the chosen id the return value.
    const UINT chosen = UINT(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner));
    // Stays false if the callback found no popup and left early.
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(highlighted);
    EXPECT_EQ(chosen, ID_DRAWN);

    // The keys reach it too.
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
            return;
        // Starts on the plain item at position 1, so Up has to land on the owner-drawn item at 0
        // before Return chooses it.
        popup->setActiveAction(popup->actions().at(1));
        QTest::keyClick(popup, Qt::Key_Up);
        QTest::keyClick(popup, Qt::Key_Return);
        if (popup->isVisible())
            popup->close();
    });
    EXPECT_EQ(UINT(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner)), ID_DRAWN);
}

} // namespace
