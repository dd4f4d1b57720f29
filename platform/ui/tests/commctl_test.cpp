/*
 * Drives the common controls and list boxes through their wrapper classes and compares what the
 * wrapper returns, what the Qt widget shows and which messages reach the parent. Host is that
 * parent: it logs notifications, scrolls and commands, and its answer and delta fields refuse or
 * alter a change while it is being made. The tests clear a log just before the step they check.
 * They set answer back to 0 after a refusal, because Host gives the same reply to whatever
 * notification comes next. The image tests judge by counting coloured pixels in a picture of the
 * widget.
 */
#include "vx/gdi/gdiobj.h"
#include "vx/ui/commctl.h"
#include "vx/ui/dlg.h"

#include "vx/base/locale.h"
#include "vx/testing/testapp.h"

#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum : int { ID_LIST = 100, ID_TREE, ID_TAB, ID_BUDDY, ID_SPIN, ID_SLIDER, ID_PROGRESS, ID_MULTI, ID_EXT };

vx::DialogTemplate MakeTemplate()
{
    vx::DialogTemplate t;
    t.cx = 300;
    t.cy = 250;
    t.style = WS_POPUP | WS_CAPTION;
    // Adds one control below the last. The ids and styles given here are what the tests later look
    // up and rely on, such as the missing LVS_SINGLESEL on the list.
    auto add = [&](const char16_t* cls, int id, DWORD style, short cy = 40) {
        vx::DialogControl c;
        c.className = cls;
        c.id = id;
        c.style = style | WS_CHILD | WS_VISIBLE;
        c.x = 5;
        // The row follows from the number of controls added so far: the list gets y = 5, the tree
        // 25, the edit box 65. The default height of 40 is twice the row distance, so the list
        // reaches into the rows below it.
        c.y = short(5 + 20 * t.controls.size());
        c.cx = 150;
        c.cy = cy;
        t.controls.push_back(c);
    };
    add(u"SysListView32", ID_LIST, LVS_REPORT | LVS_SHOWSELALWAYS);
    add(u"SysTreeView32", ID_TREE, TVS_HASBUTTONS | TVS_LINESATROOT);
    add(u"SysTabControl32", ID_TAB, 0, 14);
    add(u"Edit", ID_BUDDY, ES_AUTOHSCROLL, 12);
    // UDS_AUTOBUDDY takes the control created just before as the buddy, so the edit box must stay
    // directly ahead of this one. UDS_SETBUDDYINT makes the position appear as text in it.
    add(u"msctls_updown32", ID_SPIN, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 12);
    add(u"msctls_trackbar32", ID_SLIDER, TBS_AUTOTICKS, 14);
    add(u"msctls_progress32", ID_PROGRESS, 0, 10);
    add(u"ListBox", ID_MULTI, LBS_MULTIPLESEL | LBS_NOTIFY);
    add(u"ListBox", ID_EXT, LBS_EXTENDEDSEL | LBS_NOTIFY);
    return t;
}

// Records every notification and scroll message it gets.
class Host : public CDialog {
public:
    Host() : CDialog(MakeTemplate()) {}
    struct Note {
        UINT id;
        UINT code;
        int item;
        UINT oldState, newState;
        LPARAM data;
    };
    std::vector<Note> notes;
    std::vector<std::pair<UINT, WPARAM>> scrolls;
    std::vector<std::pair<UINT, UINT>> commands;
    // Reply to every notification. Nonzero refuses a change where the control asks beforehand, as
    // with LVN_ITEMCHANGING, TVN_SELCHANGING, TCN_SELCHANGING and UDN_DELTAPOS.
    LRESULT answer = 0;
    // Added to the step of a spin control while it asks, so 9 turns a step of 1 into 10.
    int delta = 0;
    HTREEITEM newSel = nullptr, oldSel = nullptr;

    // lParam is only known to start with an NMHDR, so the id and code decide which larger
    // structure may be read. A note for which none is read keeps item -1 and zero states and data.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override
    {
        auto* h = reinterpret_cast<NMHDR*>(lParam);
        Note n{UINT(h->idFrom), h->code, -1, 0, 0, 0};
        // Clicks and double clicks are logged by code alone and are not read as NMLISTVIEW.
        if (h->idFrom == ID_LIST && h->code != NM_CLICK && h->code != NM_DBLCLK) {
            auto* lv = reinterpret_cast<NMLISTVIEW*>(lParam);
            n = Note{UINT(h->idFrom), h->code, lv->iItem, lv->uOldState, lv->uNewState, lv->lParam};
        } else if (h->idFrom == ID_TREE) {
            auto* tv = reinterpret_cast<NMTREEVIEW*>(lParam);
            // Other tree notifications, such as TVN_DELETEITEM, are logged without item data and
            // leave newSel and oldSel as they were.
            if (h->code == TVN_SELCHANGED || h->code == TVN_SELCHANGING) {
                newSel = tv->itemNew.hItem;
                oldSel = tv->itemOld.hItem;
                n.data = tv->itemNew.lParam;
            }
        } else if (h->code == UDN_DELTAPOS) {
            auto* ud = reinterpret_cast<NMUPDOWN*>(lParam);
            n.item = ud->iPos;
            n.data = ud->iDelta;
            // Writes into the sender's structure, which is how a parent changes the step. The note
            // took its data one line earlier and so keeps the step that was first asked for.
            ud->iDelta += delta;
        }
        notes.push_back(n);
        *pResult = answer;
        // TRUE marks the notification as handled, so *pResult becomes the reply that the control
        // sees. The note is stored even when that reply refuses the change.
        return TRUE;
    }
    // Logs first and then passes the message on, so the dialog still handles it as usual.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HSCROLL || message == WM_VSCROLL)
            scrolls.emplace_back(message, wParam);
        // A command from a control carries its window handle in lParam; menu and accelerator
        // commands have 0 there and are not logged.
        if (message == WM_COMMAND && lParam)
            commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CDialog::WindowProc(message, wParam, lParam);
    }
    // Keeps the order of arrival and drops other controls' notes, so a test can compare the full
    // sequence for one control.
    std::vector<UINT> Codes(UINT id) const
    {
        std::vector<UINT> out;
        for (const Note& n : notes)
            if (n.id == id)
                out.push_back(n.code);
        return out;
    }
};

class CommCtl : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(host.Create(0));
        // Clicks, keyboard focus and pixel counts in the tests work on a dialog that is on screen.
        host.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        host.DestroyWindow();
        // Done here rather than in the spin test, which sets the locale: a failed ASSERT leaves a
        // test early, but TearDown still runs.
        vx::ResetUserLocale();
    }
    template <class T>
    T& Ctl(int id)
    {
        // The cast makes the wrapper class part of the check: a control of another class under
        // this id fails just like a missing one.
        auto* c = dynamic_cast<T*>(host.GetDlgItem(id));
        EXPECT_NE(c, nullptr);
        return *c;
    }
    Host host;
};

TEST_F(CommCtl, TemplatesMakeTheControlsByClassName)
{
    // The list sits on a QTreeWidget too. Its rows are top level items and its sub-items are
    // columns, which is how later tests reach them.
    EXPECT_NE(qobject_cast<QTreeWidget*>(Ctl<CListCtrl>(ID_LIST).GetWidget()), nullptr);
    EXPECT_NE(qobject_cast<QTreeWidget*>(Ctl<CTreeCtrl>(ID_TREE).GetWidget()), nullptr);
    EXPECT_NE(qobject_cast<QTabBar*>(Ctl<CTabCtrl>(ID_TAB).GetWidget()), nullptr);
    EXPECT_NE(dynamic_cast<CSpinButtonCtrl*>(host.GetDlgItem(ID_SPIN)), nullptr);
    EXPECT_NE(qobject_cast<QSlider*>(Ctl<CSliderCtrl>(ID_SLIDER).GetWidget()), nullptr);
    EXPECT_NE(qobject_cast<QProgressBar*>(Ctl<CProgressCtrl>(ID_PROGRESS).GetWidget()), nullptr);
    // The auto buddy is the control made just before.
    EXPECT_EQ(Ctl<CSpinButtonCtrl>(ID_SPIN).GetBuddy(), host.GetDlgItem(ID_BUDDY));
}

TEST_F(CommCtl, ListColumnsItemsAndSubItems)
{
    CListCtrl& l = Ctl<CListCtrl>(ID_LIST);
    EXPECT_EQ(l.InsertColumn(0, u"Name", LVCFMT_LEFT, 80), 0);
    EXPECT_EQ(l.InsertColumn(1, u"Size", LVCFMT_RIGHT, 40), 1);
    EXPECT_EQ(l.GetColumnCount(), 2);
    EXPECT_EQ(l.GetColumnWidth(1), 40);
    // The second insert at 0 pushes b.txt down to row 1, and 99 lies past the end, so c.txt is
    // appended as row 2. The order is now a, b, c.
    EXPECT_EQ(l.InsertItem(0, u"b.txt"), 0);
    EXPECT_EQ(l.InsertItem(0, u"a.txt"), 0);
    EXPECT_EQ(l.InsertItem(99, u"c.txt"), 2);
    EXPECT_TRUE(l.SetItemText(1, 1, u"12"));
    EXPECT_FALSE(l.SetItemText(1, 5, u"no such column"));
    EXPECT_TRUE(l.SetItemData(2, 77));
    EXPECT_EQ(l.GetItemCount(), 3);
    EXPECT_EQ(l.GetItemText(1, 0), CString(u"b.txt"));
    EXPECT_EQ(l.GetItemText(1, 1), CString(u"12"));
    EXPECT_EQ(l.GetItemData(2), 77u);
    auto* tree = qobject_cast<QTreeWidget*>(l.GetWidget());
    EXPECT_EQ(tree->topLevelItem(1)->text(1), QStringLiteral("12"));

    // A column put in front moves the sub-items with it.
    l.InsertColumn(0, u"Kind");
    EXPECT_EQ(l.GetItemText(1, 1), CString(u"b.txt"));
    EXPECT_EQ(l.GetItemText(1, 2), CString(u"12"));
    EXPECT_TRUE(l.DeleteColumn(0));
    EXPECT_EQ(l.GetItemText(1, 1), CString(u"12"));

    // Text goes into a caller's buffer cut to its size.
    char16_t buf[4] = {u'x', u'x', u'x', u'x'};
    LVITEM it{};
    it.iSubItem = 0;
    it.pszText = buf;
    it.cchTextMax = 4;
    // Four units hold three characters and the terminator, so "a.txt" comes back as "a.t". The
    // result 3 does not count the terminator.
    EXPECT_EQ(l.SendMessage(LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&it)), 3);
    EXPECT_EQ(std::u16string(buf), u"a.t");

    // LVFI_PARAM compares the item data, and 77 was given to row 2 above.
    LVFINDINFO f{LVFI_PARAM, nullptr, 77};
    EXPECT_EQ(l.FindItem(&f), 2);
    // LVFI_PARTIAL matches the start of the text, and case does not count: "B." finds b.txt.
    LVFINDINFO g{LVFI_STRING | LVFI_PARTIAL, u"B.", 0};
    EXPECT_EQ(l.FindItem(&g), 1);

    // Sorting goes by the items' data; equal ones keep their order.
    l.SetItemData(0, 2);
    l.SetItemData(1, 1);
    l.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // The data is now 2 for a.txt, 1 for b.txt and 77 for c.txt, so ascending order is b, a, c.
    // The selected a.txt moves from row 0 to row 1, and its selection has to move with it in both
    // wrapper and widget.
    EXPECT_TRUE(l.SortItems([](LPARAM a, LPARAM b, LPARAM dir) { return int(dir) * (a < b ? -1 : a > b ? 1 : 0); }, 1));
    EXPECT_EQ(l.GetItemText(0, 0), CString(u"b.txt"));
    EXPECT_EQ(l.GetItemText(1, 0), CString(u"a.txt"));
    EXPECT_EQ(l.GetItemState(1, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("a.txt"));
    EXPECT_TRUE(tree->topLevelItem(1)->isSelected());
    // The last argument reaches the comparison as dir. With -1 the sign flips and the order
    // becomes 77, 2, 1, so c.txt leads and a.txt follows once it is deleted.
    l.SortItems([](LPARAM a, LPARAM b, LPARAM dir) { return int(dir) * (a < b ? -1 : a > b ? 1 : 0); }, LPARAM(-1));
    EXPECT_EQ(l.GetItemText(0, 0), CString(u"c.txt"));
    host.notes.clear();
    EXPECT_TRUE(l.DeleteItem(0));
    EXPECT_EQ(host.Codes(ID_LIST), std::vector<UINT>{LVN_DELETEITEM});
    EXPECT_EQ(l.GetItemText(0, 0), CString(u"a.txt"));
    EXPECT_TRUE(l.DeleteAllItems());
    EXPECT_EQ(l.GetItemCount(), 0);
}

TEST_F(CommCtl, ListSelectionAndFocusNotifyItemChanged)
{
    CListCtrl& l = Ctl<CListCtrl>(ID_LIST);
    l.InsertColumn(0, u"Name");
    for (const char16_t* s : {u"a", u"b", u"c"})
        l.InsertItem(l.GetItemCount(), s);
    host.notes.clear();
    // The second argument holds the new bits and the third says which bits to touch.
    EXPECT_TRUE(l.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    // Two bits changed in one call give one pair of notifications, not a pair for each bit. That
    // makes notes[1] the LVN_ITEMCHANGED.
    ASSERT_EQ(host.Codes(ID_LIST), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
    EXPECT_EQ(host.notes[1].item, 1);
    EXPECT_EQ(host.notes[1].oldState, 0u);
    EXPECT_EQ(host.notes[1].newState, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(l.GetNextItem(-1, LVNI_FOCUSED), 1);
    auto* tree = qobject_cast<QTreeWidget*>(l.GetWidget());
    EXPECT_TRUE(tree->topLevelItem(1)->isSelected());
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));

    // The focus moves: the old item loses it first.
    host.notes.clear();
    // Several rows may be selected at once, so row 1 stays selected and loses only its focus. Its
    // new state is therefore LVIS_SELECTED alone.
    l.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    std::vector<std::pair<int, UINT>> changed;
    for (auto& n : host.notes)
        if (n.code == LVN_ITEMCHANGED)
            changed.emplace_back(n.item, n.newState);
    EXPECT_EQ(changed, (std::vector<std::pair<int, UINT>>{{1, LVIS_SELECTED}, {2, LVIS_SELECTED | LVIS_FOCUSED}}));
    EXPECT_EQ(l.GetSelectedCount(), 2u);
    POSITION pos = l.GetFirstSelectedItemPosition();
    std::vector<int> sel;
    // GetNextSelectedItem returns the row at pos and moves pos on; it becomes null after the last
    // selected row.
    while (pos)
        sel.push_back(l.GetNextSelectedItem(pos));
    EXPECT_EQ(sel, (std::vector<int>{1, 2}));

    // Taking the focus away leaves the selection.
    l.SetItemState(2, 0, LVIS_FOCUSED);
    EXPECT_TRUE(tree->topLevelItem(1)->isSelected());
    EXPECT_TRUE(tree->topLevelItem(2)->isSelected());
    EXPECT_EQ(l.GetNextItem(-1, LVNI_FOCUSED), -1);
    // The parent may refuse a change.
    host.answer = TRUE;
    // The call reports TRUE even though the parent refused; only the state read afterwards shows
    // that nothing changed.
    EXPECT_TRUE(l.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(l.GetItemState(0, LVIS_SELECTED), 0u);
    host.answer = 0;

    // -1 changes every item; a click by the user reports the same way.
    l.SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_EQ(l.GetSelectedCount(), 0u);
    host.notes.clear();
    // The rectangle is in viewport coordinates, so the click has to go to the viewport and not to
    // the tree widget.
    QRect r = tree->visualItemRect(tree->topLevelItem(0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(l.GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(l.GetItemState(2, LVIS_FOCUSED), 0u);
    // A click may bring several notifications, for focus as well as selection, so the test
    // searches for the one that selects row 0 instead of fixing the whole sequence.
    bool sawSelect = false;
    for (auto& n : host.notes)
        sawSelect = sawSelect || (n.code == LVN_ITEMCHANGED && n.item == 0 && (n.newState & LVIS_SELECTED));
    EXPECT_TRUE(sawSelect);
}

TEST_F(CommCtl, TreeInsertWalkExpandAndSelect)
{
    CTreeCtrl& t = Ctl<CTreeCtrl>(ID_TREE);
    EXPECT_EQ(t.GetRootItem(), nullptr);
    EXPECT_EQ(t.GetSelectedItem(), nullptr);
    HTREEITEM tables = t.InsertItem(u"Tables");
    HTREEITEM queries = t.InsertItem(u"Queries");
    // The children go in as b, then a in front, then C by sorting, then ab directly behind a,
    // which gives a, ab, b, C. Sorting ignores case: by character code the capital C would come
    // before the small letters.
    HTREEITEM b = t.InsertItem(u"b", tables);
    HTREEITEM a = t.InsertItem(u"a", tables, TVI_FIRST);
    HTREEITEM c = t.InsertItem(u"C", tables, TVI_SORT);
    HTREEITEM ab = t.InsertItem(u"ab", tables, a);
    ASSERT_TRUE(tables && queries && a && b && c && ab);
    t.SetItemData(ab, 5);
    EXPECT_EQ(t.GetCount(), 6u);
    EXPECT_EQ(t.GetRootItem(), tables);
    EXPECT_EQ(t.GetNextSiblingItem(tables), queries);
    EXPECT_EQ(t.GetParentItem(tables), nullptr);
    std::vector<CString> kids;
    for (HTREEITEM h = t.GetChildItem(tables); h; h = t.GetNextSiblingItem(h))
        kids.push_back(t.GetItemText(h));
    EXPECT_EQ(kids, (std::vector<CString>{u"a", u"ab", u"b", u"C"}));
    EXPECT_EQ(t.GetParentItem(ab), tables);
    EXPECT_EQ(t.GetPrevSiblingItem(ab), a);
    EXPECT_TRUE(t.ItemHasChildren(tables));
    EXPECT_FALSE(t.ItemHasChildren(queries));

    EXPECT_TRUE(t.Expand(tables, TVE_EXPAND));
    EXPECT_TRUE(t.GetItemState(tables, TVIS_EXPANDED) & TVIS_EXPANDED);
    // Leaves the branch closed. The later check that selecting ab opens its parent depends on
    // this.
    t.Expand(tables, TVE_TOGGLE);
    EXPECT_FALSE(t.GetItemState(tables, TVIS_EXPANDED));

    host.notes.clear();
    EXPECT_TRUE(t.SelectItem(ab));
    EXPECT_EQ(host.Codes(ID_TREE), (std::vector<UINT>{TVN_SELCHANGING, TVN_SELCHANGED}));
    EXPECT_EQ(host.newSel, ab);
    // The 5 is the data set on ab, carried in itemNew.lParam, so the parent can identify an item
    // without its handle.
    EXPECT_EQ(host.notes.back().data, 5);
    EXPECT_EQ(t.GetSelectedItem(), ab);
    // Selecting shows the item: its parent opens.
    EXPECT_TRUE(t.GetItemState(tables, TVIS_EXPANDED));
    auto* w = qobject_cast<QTreeWidget*>(t.GetWidget());
    EXPECT_EQ(w->currentItem()->text(0), QStringLiteral("ab"));

    // A refused change keeps the old item.
    host.answer = TRUE;
    // Unlike SetItemState of the list, SelectItem returns FALSE when the parent refuses.
    EXPECT_FALSE(t.SelectItem(queries));
    EXPECT_EQ(t.GetSelectedItem(), ab);
    host.answer = 0;

    // The user's choice notifies as well.
    host.notes.clear();
    // Changes the widget behind the wrapper's back, so the control must learn of it from Qt. The
    // top level item at 1 is queries.
    w->setCurrentItem(w->topLevelItem(1));
    EXPECT_EQ(t.GetSelectedItem(), queries);
    EXPECT_EQ(host.oldSel, ab);

    // Deleting a branch reports each item and its handles are refused afterwards.
    t.SelectItem(b);
    host.notes.clear();
    EXPECT_TRUE(t.DeleteItem(tables));
    auto codes = host.Codes(ID_TREE);
    // Five is tables itself plus a, ab, b and C. The selection change is reported after them, and
    // queries does not become selected in its place.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), TVN_DELETEITEM), 5);
    EXPECT_EQ(codes.back(), TVN_SELCHANGED);
    EXPECT_EQ(t.GetSelectedItem(), nullptr);
    EXPECT_EQ(t.GetCount(), 1u);
    EXPECT_EQ(t.GetItemText(ab), CString());
    EXPECT_FALSE(t.SetItemText(b, u"gone"));
    EXPECT_EQ(t.InsertItem(u"orphan", a), nullptr);
}

TEST_F(CommCtl, TabSelChangeOnlyForTheUser)
{
    CTabCtrl& t = Ctl<CTabCtrl>(ID_TAB);
    EXPECT_EQ(t.GetCurSel(), -1);
    t.InsertItem(0, u"New");
    t.InsertItem(1, u"Templates");
    t.InsertItem(2, u"Sample");
    EXPECT_EQ(t.GetItemCount(), 3);
    // The first tab inserted becomes the current one without a call to SetCurSel.
    EXPECT_EQ(t.GetCurSel(), 0);
    host.notes.clear();
    // Returns the tab that was current before, here 0. An index out of range gives -1 instead.
    EXPECT_EQ(t.SetCurSel(2), 0);
    EXPECT_TRUE(host.notes.empty());
    EXPECT_EQ(t.SetCurSel(7), -1);
    auto* bar = qobject_cast<QTabBar*>(t.GetWidget());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(t.GetCurSel(), 1);
    EXPECT_EQ(host.Codes(ID_TAB), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    // TRUE to TCN_SELCHANGING keeps the tab.
    host.answer = TRUE;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    // Both are compared because a refusal must hold in the widget too, not just in the index that
    // the wrapper returns.
    EXPECT_EQ(t.GetCurSel(), 1);
    EXPECT_EQ(bar->currentIndex(), 1);
    host.answer = 0;
    EXPECT_EQ(t.GetItemText(1), CString(u"Templates"));
    CRect r;
    ASSERT_TRUE(t.GetItemRect(2, &r));
    TCHITTESTINFO hit{{r.CenterPoint().x, r.CenterPoint().y}, 0};
    EXPECT_EQ(t.HitTest(&hit), 2);
    EXPECT_EQ(hit.flags, TCHT_ONITEM);
    hit.pt = POINT{-50, -50};
    EXPECT_EQ(t.HitTest(&hit), -1);
    // The tabs behind the deleted one move up, so "Templates" goes from 1 to 0.
    EXPECT_TRUE(t.DeleteItem(0));
    EXPECT_EQ(t.GetItemText(0), CString(u"Templates"));
}

TEST_F(CommCtl, SpinStepsNotifyAndShowInTheBuddy)
{
    // The grouped texts below, "1,000" and "1,500", depend on the separator of this locale.
    vx::SetUserLocale("en_US");
    auto& s = Ctl<CSpinButtonCtrl>(ID_SPIN);
    s.SetRange32(-5, 2000);
    s.SetPos32(999);
    CString text;
    host.GetDlgItemText(ID_BUDDY, text);
    EXPECT_EQ(text, CString(u"999"));
    auto* up = s.GetWidget()->findChild<QToolButton*>(QStringLiteral("up"));
    auto* down = s.GetWidget()->findChild<QToolButton*>(QStringLiteral("down"));
    ASSERT_TRUE(up && down);
    host.notes.clear();
    host.scrolls.clear();
    // The parent is asked before the step is made: the note holds the old position 999 and the
    // step 1, and only then does the position become 1000.
    up->click();
    ASSERT_EQ(host.Codes(ID_SPIN), std::vector<UINT>{UDN_DELTAPOS});
    EXPECT_EQ(host.notes[0].item, 999);
    EXPECT_EQ(host.notes[0].data, 1);
    EXPECT_EQ(s.GetPos32(), 1000);
    host.GetDlgItemText(ID_BUDDY, text);
    EXPECT_EQ(text, CString(u"1,000"));
    // The scroll message comes after the change and carries the new position in its high word. Its
    // first code is fixed here; of the second message only the presence is checked.
    ASSERT_EQ(host.scrolls.size(), 2u);
    EXPECT_EQ(host.scrolls[0].first, WM_VSCROLL);
    EXPECT_EQ(LOWORD(host.scrolls[0].second), SB_THUMBPOSITION);
    EXPECT_EQ(HIWORD(host.scrolls[0].second), 1000);

    // The parent may change the step or refuse it.
    host.delta = 9;
    // The step of 1 grows by delta to 10, so 1000 becomes 1010.
    up->click();
    EXPECT_EQ(s.GetPos32(), 1010);
    host.delta = 0;
    host.answer = TRUE;
    down->click();
    EXPECT_EQ(s.GetPos32(), 1010);
    host.answer = 0;

    // Typing in the buddy is what the position reads; nonsense is an error.
    host.SetDlgItemText(ID_BUDDY, u"1,500");
    // The position is read from the buddy's text, separator included, and not from the last value
    // set.
    EXPECT_EQ(s.GetPos32(), 1500);
    host.SetDlgItemText(ID_BUDDY, u"abc");
    BOOL error = FALSE;
    // With unreadable text the last good position is returned, and the error flag is the only sign
    // of trouble. UDM_GETPOS carries the same flag in its high word.
    EXPECT_EQ(s.GetPos32(&error), 1500);
    EXPECT_TRUE(error);
    EXPECT_EQ(HIWORD(DWORD(s.SendMessage(UDM_GETPOS))), 1);

    // Ends clamp; UDS_WRAP is not set.
    s.SetPos32(2000);
    up->click();
    EXPECT_EQ(s.GetPos32(), 2000);
    s.SetRange(0, 10);
    // The packed range has the upper end in the low word and the lower end in the high word.
    EXPECT_EQ(s.GetRange(), DWORD(MAKELONG(10, 0)));
    // A narrower range does not move the position at once: SetPos still returns 2000 as the old
    // value and then limits 50 to 10. The mask below keeps the position and drops the error word.
    EXPECT_EQ(s.SetPos(50), 2000);
    EXPECT_EQ(s.GetPos() & 0xFFFF, 10);
}

TEST_F(CommCtl, SliderTellsTheParentWithHScroll)
{
    auto& s = Ctl<CSliderCtrl>(ID_SLIDER);
    s.SetRange(0, 50);
    s.SetPageSize(10);
    host.scrolls.clear();
    s.SetPos(20);
    EXPECT_EQ(s.GetPos(), 20);
    EXPECT_TRUE(host.scrolls.empty());
    s.SetPos(80);
    EXPECT_EQ(s.GetPos(), 50);
    // Back to a middle value, so that the key press has room to move.
    s.SetPos(20);
    auto* w = qobject_cast<QSlider*>(s.GetWidget());
    w->setFocus();
    // The right arrow raises the value by one line, which is called TB_LINEDOWN because down means
    // towards the maximum. TB_ENDTRACK closes the action. Values set by SetPos send neither.
    QTest::keyClick(w, Qt::Key_Right);
    EXPECT_EQ(s.GetPos(), 21);
    ASSERT_EQ(host.scrolls.size(), 2u);
    EXPECT_EQ(host.scrolls[0].first, WM_HSCROLL);
    EXPECT_EQ(LOWORD(host.scrolls[0].second), TB_LINEDOWN);
    EXPECT_EQ(LOWORD(host.scrolls[1].second), TB_ENDTRACK);
    host.scrolls.clear();
    // A page is 10, so 21 becomes 11; towards the minimum counts as up.
    w->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(s.GetPos(), 11);
    ASSERT_FALSE(host.scrolls.empty());
    EXPECT_EQ(LOWORD(host.scrolls[0].second), TB_PAGEUP);
}

TEST_F(CommCtl, ProgressClampsAndStepsOver)
{
    auto& p = Ctl<CProgressCtrl>(ID_PROGRESS);
    p.SetRange32(0, 30);
    // SetPos and StepIt return the position from before the call, so the effect has to be read
    // with GetPos.
    EXPECT_EQ(p.SetPos(40), 0);
    EXPECT_EQ(p.GetPos(), 30);
    p.SetPos(15);
    p.SetStep(10);
    EXPECT_EQ(p.StepIt(), 15);
    EXPECT_EQ(p.GetPos(), 25);
    p.StepIt();
    // Past the end it starts over.
    EXPECT_EQ(p.GetPos(), 0);
    // OffsetPos does not wrap: -5 stops at the lower end.
    EXPECT_EQ(p.OffsetPos(-5), 0);
    EXPECT_EQ(p.GetPos(), 0);
    int lo = -1, hi = -1;
    p.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 30);
    // Returns the old range, packed with the lower end in the low word. The new range is empty,
    // which moves the position to 5. The widget gets a maximum of 1, since a QProgressBar whose
    // minimum and maximum are both 0 shows a busy indicator.
    EXPECT_EQ(p.SendMessage(PBM_SETRANGE, 0, LPARAM(MAKELONG(5, 5))), LRESULT(MAKELONG(0, 30)));
    EXPECT_EQ(p.GetPos(), 5);
    EXPECT_EQ(qobject_cast<QProgressBar*>(p.GetWidget())->maximum(), 1);
}

TEST_F(CommCtl, MultiSelectionListBoxes)
{
    // Both selection styles must give the same results for calls made by message.
    for (int id : {int(ID_MULTI), int(ID_EXT)}) {
        SCOPED_TRACE(id);
        auto& l = Ctl<CListBox>(id);
        for (const char16_t* s : {u"zero", u"one", u"two", u"three"})
            l.AddString(s);
        // SetCurSel belongs to single selection boxes; here it fails and selects nothing.
        EXPECT_EQ(l.SetCurSel(1), LB_ERR);
        EXPECT_EQ(l.GetSelCount(), 0);
        host.commands.clear();
        EXPECT_EQ(l.SetSel(1), 0);
        EXPECT_EQ(l.SetSel(3), 0);
        // Changes by message do not notify.
        EXPECT_TRUE(host.commands.empty());
        EXPECT_EQ(l.GetSelCount(), 2);
        int items[8] = {};
        EXPECT_EQ(l.GetSelItems(8, items), 2);
        EXPECT_EQ(items[0], 1);
        EXPECT_EQ(items[1], 3);
        // The first argument is the room in the array, so only one of the two selected indexes is
        // written.
        EXPECT_EQ(l.GetSelItems(1, items), 1);
        EXPECT_EQ(l.GetSel(3), 1);
        EXPECT_EQ(l.GetSel(0), 0);
        // Index -1 stands for all the items.
        EXPECT_EQ(l.SetSel(-1, FALSE), 0);
        EXPECT_EQ(l.GetSelCount(), 0);
        EXPECT_EQ(l.SetSel(9), LB_ERR);
        // Both ends are included, so 0 to 2 selects three items.
        l.SelItemRange(TRUE, 0, 2);
        EXPECT_EQ(l.GetSelCount(), 3);
        l.SetItemData(2, 99);
        EXPECT_EQ(l.GetItemData(2), 99u);
        EXPECT_EQ(l.GetItemData(7), DWORD_PTR(LB_ERR));
        // The user's click notifies.
        auto* w = qobject_cast<QListWidget*>(l.GetWidget());
        // Item 3 is outside the range selected above, so clicking it changes the selection under
        // either style.
        QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, w->visualItemRect(w->item(3)).center());
        ASSERT_FALSE(host.commands.empty());
        EXPECT_EQ(host.commands.back(), (std::pair<UINT, UINT>{UINT(id), LBN_SELCHANGE}));
    }
}

} // namespace

namespace {

// Pixels of exactly the colour in the control's picture.
int CountColour(CWnd& w, QRgb colour)
{
    // grab paints the widget straight into a picture, and the fixed format gives the same pixel
    // layout on each platform.
    QImage image = w.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    // The alpha byte is forced to 0xFF to fit kRed and kBlue. Blended edge pixels do not match, so
    // tests ask for at least 200 of an image's 256 pixels.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) | 0xFF000000u) == colour;
    return n;
}

// Two solid 16 x 16 images: 0 red, 1 blue.
void MakeRedBlue(CImageList& list)
{
    // An ASSERT that fails here leaves this helper only; the calling test goes on.
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR24, 2, 2));
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x)
            strip.setPixel(x, y, qRgb(0, 0, 255));
    CBitmap bm;
    bm.FromImage(strip);
    // The bitmap is 32 wide and is cut into two images of 16. Add returns the index of the first.
    ASSERT_EQ(list.Add(&bm, nullptr), 0);
}

constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kBlue = 0xFF0000FFu;

} // namespace

TEST_F(CommCtl, ListItemsShowTheirImage)
{
    auto& list = Ctl<CListCtrl>(ID_LIST);
    list.InsertColumn(0, u"Név", LVCFMT_LEFT, 100);
    // The image index 1 is given before there is an image list, and must still apply once one is
    // set.
    ASSERT_EQ(list.InsertItem(0, u"a", 1), 0);
    EXPECT_EQ(CountColour(list, kBlue), 0) << "no image list yet";
    CImageList images;
    MakeRedBlue(images);
    EXPECT_EQ(list.SetImageList(&images, LVSIL_SMALL), nullptr);
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL), &images);
    EXPECT_EQ(list.GetImageList(LVSIL_NORMAL), nullptr);
    EXPECT_GE(CountColour(list, kBlue), 200);
    EXPECT_EQ(CountColour(list, kRed), 0);

    // The mask limits the change to the image, so the text stays.
    LVITEM it{};
    it.mask = LVIF_IMAGE;
    it.iItem = 0;
    it.iImage = 0;
    ASSERT_TRUE(list.SetItem(&it));
    EXPECT_GE(CountColour(list, kRed), 200);
    EXPECT_EQ(CountColour(list, kBlue), 0);

    // A list destroyed while the control holds it shows nothing rather than failing.
    images.DeleteImageList();
    EXPECT_EQ(CountColour(list, kRed), 0);
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL), nullptr);
    EXPECT_EQ(list.SetImageList(nullptr, LVSIL_SMALL), nullptr);
}

TEST_F(CommCtl, TreeItemsShowTheSelectedImageWhenSelected)
{
    auto& tree = Ctl<CTreeCtrl>(ID_TREE);
    CImageList images;
    MakeRedBlue(images);
    EXPECT_EQ(tree.SetImageList(&images, TVSIL_NORMAL), nullptr);
    EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), &images);
    // The numbers are the normal and the selected image: a turns from red to blue when selected,
    // while b is red in both states.
    HTREEITEM a = tree.InsertItem(u"a", 0, 1);
    HTREEITEM b = tree.InsertItem(u"b", 0, 0);
    ASSERT_TRUE(a && b);
    tree.SelectItem(b);
    // One red image has at most 256 pixels, so 400 can only be reached when both items show it.
    EXPECT_GE(CountColour(tree, kRed), 400) << "both items show image 0";
    EXPECT_EQ(CountColour(tree, kBlue), 0);
    tree.SelectItem(a);
    EXPECT_GE(CountColour(tree, kBlue), 200);

    int image = -1, selected = -1;
    ASSERT_TRUE(tree.GetItemImage(a, image, selected));
    EXPECT_EQ(image, 0);
    EXPECT_EQ(selected, 1);
    ASSERT_TRUE(tree.SetItemImage(a, 1, 0));
    EXPECT_EQ(CountColour(tree, kBlue), 0) << "a is selected and now shows its selected image 0";
    // An unknown list type is refused and leaves the current list in place, as the old value
    // returned by the next call shows.
    EXPECT_FALSE(tree.SetImageList(&images, 5));
    EXPECT_EQ(tree.SetImageList(nullptr, TVSIL_NORMAL), &images);
    EXPECT_EQ(CountColour(tree, kRed), 0);
}
