/*
 * Checks that controls built from a dialog template answer a program as Windows controls do, while
 * Qt widgets do the work underneath. Many tests share one dialog that writes down the WM_COMMAND
 * notifications its controls send. A test drives a control from one side, by message or wrapper
 * call or by Qt input, then compares the other side and that record. This tells the program's
 * changes from the user's. Tests that need a special style build a small dialog of their own.
 */
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

#include "vx/testing/testapp.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// CheckRadioButton takes a range of ids, so ID_RADIO1 to ID_RADIO3 must stay consecutive (13, 14,
// 15); an id put between them would join the range.
enum : int {
    ID_PUSH = 10, ID_CHECK, ID_PLAINCHECK, ID_RADIO1, ID_RADIO2, ID_RADIO3, ID_OTHERRADIO,
    ID_EDIT = 20, ID_PASSWORD, ID_READONLY, ID_MULTI, ID_NUMBER,
    ID_DROPLIST = 30, ID_DROPDOWN, ID_LIST,
};

vx::DialogTemplate MakeTemplate()
{
    vx::DialogTemplate t;
    t.cx = 200;
    t.cy = 200;
    t.style = WS_POPUP | WS_CAPTION;
    t.caption = u"Controls";
    auto add = [&](const char16_t* cls, int id, const char16_t* text, DWORD style) {
        vx::DialogControl c;
        c.className = cls;
        c.id = id;
        c.text = text;
        c.style = style | WS_CHILD | WS_VISIBLE;
        c.x = 5;
        // The size is read before the push, so it is the index of the new control: the first lands
        // at 5, the second at 17, the fifteenth at 5 + 12 * 14 = 173, still inside the height of
        // 200.
        c.y = short(5 + 12 * t.controls.size());
        c.cx = 100;
        c.cy = 10;
        t.controls.push_back(c);
    };
    add(u"Button", ID_PUSH, u"&Push", BS_PUSHBUTTON | WS_TABSTOP);
    add(u"Button", ID_CHECK, u"Check", BS_AUTOCHECKBOX);
    add(u"Button", ID_PLAINCHECK, u"Plain", BS_CHECKBOX);
    // A group runs from one WS_GROUP control up to the next. This flag opens R1, R2, R3; the one
    // on Other starts a second group, and the one on the first edit ends that.
    add(u"Button", ID_RADIO1, u"R1", BS_AUTORADIOBUTTON | WS_GROUP);
    add(u"Button", ID_RADIO2, u"R2", BS_AUTORADIOBUTTON);
    add(u"Button", ID_RADIO3, u"R3", BS_AUTORADIOBUTTON);
    add(u"Button", ID_OTHERRADIO, u"Other", BS_AUTORADIOBUTTON | WS_GROUP);
    add(u"Edit", ID_EDIT, u"start", ES_AUTOHSCROLL | WS_GROUP);
    add(u"Edit", ID_PASSWORD, u"", ES_PASSWORD);
    add(u"Edit", ID_READONLY, u"fixed", ES_READONLY);
    add(u"Edit", ID_MULTI, u"", ES_MULTILINE | ES_WANTRETURN);
    add(u"Edit", ID_NUMBER, u"", ES_NUMBER);
    add(u"ComboBox", ID_DROPLIST, u"", CBS_DROPDOWNLIST);
    add(u"ComboBox", ID_DROPDOWN, u"", CBS_DROPDOWN | CBS_SORT);
    add(u"ListBox", ID_LIST, u"", LBS_NOTIFY | LBS_SORT);
    return t;
}

// Records the notifications the controls send.
class NotifyDlg : public CDialog {
public:
    NotifyDlg() : CDialog(MakeTemplate()) {}
    std::vector<std::pair<int, int>> notes; // id, code
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // A control's notification carries its window handle in lParam; commands with lParam 0,
        // such as those of a menu, are not recorded. The base gets the message either way.
        if (lParam)
            notes.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    // Zero-based place in the radio group, not an id: 1 means R2, and -1 means that none is
    // checked.
    int m_radio = 1;
    int m_drop = -1;
    CString m_down;
    int m_list = -1;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Radio(pDX, ID_RADIO1, m_radio);
        DDX_CBIndex(pDX, ID_DROPLIST, m_drop);
        DDX_CBString(pDX, ID_DROPDOWN, m_down);
        DDX_LBIndex(pDX, ID_LIST, m_list);
    }
    // The lists are filled before the base call, because that call loads the members into the
    // controls: an index or a string can select an item only once the item exists.
    BOOL OnInitDialog() override
    {
        for (const char16_t* s : {u"alma", u"körte", u"szilva"}) {
            GetDlgItem(ID_DROPLIST)->SendMessage(CB_ADDSTRING, 0, LPARAM(s));
            GetDlgItem(ID_LIST)->SendMessage(LB_ADDSTRING, 0, LPARAM(s));
        }
        for (const char16_t* s : {u"Zebra", u"alma", u"Körte"})
            GetDlgItem(ID_DROPDOWN)->SendMessage(CB_ADDSTRING, 0, LPARAM(s));
        return CDialog::OnInitDialog();
    }
};

// gtest makes a new fixture, and so a new dialog object, for each test; the window lives from
// SetUp to TearDown. CtlButton, CtlEdit, CtlCombo and CtlList are aliases that give the suites
// their names.
class CtlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(dlg.CreateIndirect(MakeTemplate()));
        dlg.ShowWindow(SW_SHOW);
        // Drops whatever creating and showing the dialog sent, so a test compares just what it
        // caused itself.
        dlg.notes.clear();
    }
    void TearDown() override { dlg.DestroyWindow(); }
    template <class T>
    T* Item(int id)
    {
        return dynamic_cast<T*>(dlg.GetDlgItem(id));
    }
    template <class W>
    W* Widget(int id)
    {
        // The id must exist, as the result of GetDlgItem is dereferenced; a widget of another Qt
        // class gives null.
        return qobject_cast<W*>(dlg.GetDlgItem(id)->GetWidget());
    }
    NotifyDlg dlg;
    using Notes = std::vector<std::pair<int, int>>;
};

using CtlButton = CtlFixture;

// A click on the Qt widget stands for the user's. The kinds differ in who changes the check: a
// push button has none, an automatic check box toggles itself, a plain one leaves it to the
// parent.
TEST_F(CtlButton, ClicksFollowTheButtonKind)
{
    Widget<QAbstractButton>(ID_PUSH)->click();
    EXPECT_EQ(dlg.notes, (Notes{{ID_PUSH, int(BN_CLICKED)}}));

    CButton* check = Item<CButton>(ID_CHECK);
    ASSERT_NE(check, nullptr);
    Widget<QAbstractButton>(ID_CHECK)->click();
    EXPECT_EQ(check->GetCheck(), BST_CHECKED);
    Widget<QAbstractButton>(ID_CHECK)->click();
    EXPECT_EQ(check->GetCheck(), BST_UNCHECKED);

    // A plain check box only tells its parent; the parent decides.
    Widget<QAbstractButton>(ID_PLAINCHECK)->click();
    EXPECT_EQ(Item<CButton>(ID_PLAINCHECK)->GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(Widget<QAbstractButton>(ID_PLAINCHECK)->isChecked());
    EXPECT_EQ(dlg.notes.back(), std::make_pair(int(ID_PLAINCHECK), int(BN_CLICKED)));

    // BM_SETCHECK shows the state and sends nothing.
    dlg.notes.clear();
    // The two clicks above left this box unchecked, so this is a real change and the empty record
    // means something.
    check->SetCheck(BST_CHECKED);
    EXPECT_TRUE(Widget<QAbstractButton>(ID_CHECK)->isChecked());
    EXPECT_TRUE(dlg.notes.empty());
}

// A picture button (BS_ICON, BS_BITMAP) keeps its text as its window text but paints none of
// it, so a narrow button with a picture never shows a cut word beside the picture.
TEST(CtlPictureButton, KeepsItsTextButShowsNone)
{
    vx::EnsureTestApplication();
    struct Case {
        DWORD style;
        bool shown;
    } cases[] = {
        {BS_PUSHBUTTON, true},
        {BS_PUSHBUTTON | BS_ICON, false},
        {BS_PUSHBUTTON | BS_BITMAP, false},
        {BS_AUTOCHECKBOX | BS_ICON, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        vx::DialogTemplate t;
        t.cx = 100;
        t.cy = 40;
        t.style = WS_POPUP;
        t.controls.push_back({u"Button", 10, u"Balra forgatás", 4, 4, 24, 20, WS_CHILD | WS_VISIBLE | c.style, 0});
        CDialog dlg(t);
        ASSERT_TRUE(dlg.CreateIndirect(t));
        CWnd* b = dlg.GetDlgItem(10);
        ASSERT_NE(b, nullptr);
        CString text;
        b->GetWindowText(text);
        EXPECT_EQ(text, CString(u"Balra forgatás"));
        b->SetWindowText(u"Jobbra forgatás");
        b->GetWindowText(text);
        EXPECT_EQ(text, CString(u"Jobbra forgatás"));
        // Qt paints its own text, the program reads the window text, and here the two part. The
        // check comes after SetWindowText, so a new text must not bring the words back to the
        // face.
        EXPECT_EQ(qobject_cast<QAbstractButton*>(b->GetWidget())->text().isEmpty(), !c.shown);
        dlg.DestroyWindow();
    }
}

// A multi-line button breaks its text at blanks to its width, again when the width changes;
// its window text stays as given.
TEST(CtlMultiLineButton, BreaksItsTextToItsWidth)
{
    vx::EnsureTestApplication();
    for (DWORD kind : {BS_PUSHBUTTON, BS_AUTOCHECKBOX}) {
        SCOPED_TRACE(kind);
        vx::DialogTemplate t;
        t.cx = 200;
        t.cy = 60;
        t.style = WS_POPUP;
        t.controls.push_back(
            {u"Button", 10, u"&Hordozó ellenőrzése", 4, 4, 58, 28, WS_CHILD | WS_VISIBLE | BS_MULTILINE | kind, 0});
        CDialog dlg(t);
        ASSERT_TRUE(dlg.CreateIndirect(t));
        dlg.ShowWindow(SW_SHOWNA);
        CWnd* b = dlg.GetDlgItem(10);
        auto* button = qobject_cast<QAbstractButton*>(b->GetWidget());
        // At 58 dialog units the two words do not fit side by side, so the blank becomes a line
        // break; at 300 pixels below it turns back into a blank.
        EXPECT_EQ(button->text().toStdString(), "&Hordozó\nellenőrzése");
        b->MoveWindow(0, 0, 300, 40);
        EXPECT_EQ(button->text().toStdString(), "&Hordozó ellenőrzése");
        CString text;
        b->GetWindowText(text);
        EXPECT_EQ(text, CString(u"&Hordozó ellenőrzése"));
        dlg.DestroyWindow();
    }
}

TEST_F(CtlButton, AutoRadioButtonsClearTheirGroupOnly)
{
    // Checked ahead of the clicks, so that a group reaching too far would show: after R1 and R3
    // are clicked, R1 is 0, R3 is 1 and this one is still 1.
    dlg.CheckDlgButton(ID_OTHERRADIO, BST_CHECKED);
    Widget<QAbstractButton>(ID_RADIO1)->click();
    Widget<QAbstractButton>(ID_RADIO3)->click();
    EXPECT_EQ(dlg.IsDlgButtonChecked(ID_RADIO1), 0u);
    EXPECT_EQ(dlg.IsDlgButtonChecked(ID_RADIO3), 1u);
    EXPECT_EQ(dlg.IsDlgButtonChecked(ID_OTHERRADIO), 1u);
    EXPECT_FALSE(Widget<QAbstractButton>(ID_RADIO1)->isChecked());

    // Clears 13 to 15 and checks 14, so the exchange reads index 14 - 13 = 1.
    dlg.CheckRadioButton(ID_RADIO1, ID_RADIO3, ID_RADIO2);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_radio, 1);
    dlg.m_radio = 0;
    dlg.UpdateData(FALSE);
    EXPECT_EQ(dlg.IsDlgButtonChecked(ID_RADIO1), 1u);
    EXPECT_EQ(dlg.IsDlgButtonChecked(ID_RADIO2), 0u);
    dlg.m_radio = -1;
    dlg.UpdateData(FALSE);
    dlg.UpdateData(TRUE);
    EXPECT_EQ(dlg.m_radio, -1);
}

using CtlEdit = CtlFixture;

TEST_F(CtlEdit, TextMessagesAndChangeNotification)
{
    CWnd* edit = dlg.GetDlgItem(ID_EDIT);
    EXPECT_EQ(Widget<QLineEdit>(ID_EDIT)->text(), QStringLiteral("start"));
    EXPECT_TRUE(dlg.notes.empty()); // the template text is no change
    edit->SendMessage(WM_SETTEXT, 0, LPARAM(u"Hello"));
    EXPECT_EQ(Widget<QLineEdit>(ID_EDIT)->text(), QStringLiteral("Hello"));
    EXPECT_EQ(dlg.notes, (Notes{{ID_EDIT, int(EN_CHANGE)}}));
    EXPECT_EQ(edit->SendMessage(WM_GETTEXTLENGTH), 5);
    TCHAR buf[4];
    // The size of 4 counts the terminator, so three characters and a zero are written and 3 is
    // returned.
    EXPECT_EQ(edit->SendMessage(WM_GETTEXT, 4, LPARAM(buf)), 3);
    EXPECT_EQ(CString(buf), CString(u"Hel"));

    // Typing notifies too, and the limit holds.
    dlg.notes.clear();
    // Five characters are there, so a limit of 7 leaves room for two: W and o go in, r, l and d
    // are refused. Two notes mean that a refused key sends nothing.
    edit->SendMessage(EM_LIMITTEXT, 7);
    Widget<QLineEdit>(ID_EDIT)->setFocus();
    Widget<QLineEdit>(ID_EDIT)->end(false);
    QTest::keyClicks(Widget<QLineEdit>(ID_EDIT), QStringLiteral("World"));
    CString s;
    edit->GetWindowText(s);
    EXPECT_EQ(s, CString(u"HelloWo"));
    EXPECT_EQ(dlg.notes.size(), 2u);

    // 0 and -1 select the whole text. The end is exclusive, so 1 and 3 take the characters at 1
    // and 2. A start of -1 removes the selection.
    edit->SendMessage(EM_SETSEL, 0, -1);
    EXPECT_EQ(Widget<QLineEdit>(ID_EDIT)->selectedText(), QStringLiteral("HelloWo"));
    edit->SendMessage(EM_SETSEL, 1, 3);
    EXPECT_EQ(Widget<QLineEdit>(ID_EDIT)->selectedText(), QStringLiteral("el"));
    edit->SendMessage(EM_SETSEL, WPARAM(-1), 0);
    EXPECT_FALSE(Widget<QLineEdit>(ID_EDIT)->hasSelectedText());
}

TEST_F(CtlEdit, StylesAndMultiline)
{
    EXPECT_EQ(Widget<QLineEdit>(ID_PASSWORD)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Widget<QLineEdit>(ID_READONLY)->isReadOnly());
    QTest::keyClicks(Widget<QLineEdit>(ID_NUMBER), QStringLiteral("1a2-3"));
    EXPECT_EQ(Widget<QLineEdit>(ID_NUMBER)->text(), QStringLiteral("123"));

    CWnd* multi = dlg.GetDlgItem(ID_MULTI);
    // Windows text parts lines with CR LF, Qt's with LF, so the text is converted on the way in
    // and again on the way out.
    multi->SetWindowText(u"one\r\ntwo");
    EXPECT_EQ(Widget<QPlainTextEdit>(ID_MULTI)->toPlainText(), QStringLiteral("one\ntwo"));
    Widget<QPlainTextEdit>(ID_MULTI)->appendPlainText(QStringLiteral("three"));
    CString s;
    multi->GetWindowText(s);
    EXPECT_EQ(s, CString(u"one\r\ntwo\r\nthree"));
    // Counted as the program sees it: 3 + 2 + 3 + 2 + 5 = 15, while Qt's own text has 13.
    EXPECT_EQ(multi->SendMessage(WM_GETTEXTLENGTH), 15);
}

using CtlCombo = CtlFixture;

TEST_F(CtlCombo, ListMessages)
{
    CComboBox* c = Item<CComboBox>(ID_DROPLIST);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetCount(), 3);
    // A plain QComboBox selects the first item added to it; here nothing may be selected until the
    // program or the user does so.
    EXPECT_EQ(c->GetCurSel(), CB_ERR);
    EXPECT_EQ(c->SetCurSel(1), 1);
    CString s;
    c->GetWindowText(s);
    EXPECT_EQ(s, CString(u"körte"));
    EXPECT_EQ(c->SetCurSel(9), CB_ERR);
    EXPECT_EQ(c->GetCurSel(), CB_ERR);
    TCHAR buf[16];
    EXPECT_EQ(c->SendMessage(CB_GETLBTEXT, 2, LPARAM(buf)), 6);
    EXPECT_EQ(CString(buf), CString(u"szilva"));
    EXPECT_EQ(c->SendMessage(CB_GETLBTEXT, 3, LPARAM(buf)), CB_ERR);
    // Case is ignored, but the whole text must match, so the prefix below finds nothing. The
    // search starts after the given index: -1 starts at the top, and 1 looks at 2, 0 and then 1
    // itself.
    EXPECT_EQ(c->FindStringExact(-1, u"KÖRTE"), 1);
    EXPECT_EQ(c->FindStringExact(1, u"körte"), 1); // wraps round
    EXPECT_EQ(c->FindStringExact(-1, u"kör"), CB_ERR);
    EXPECT_TRUE(dlg.notes.empty()); // the program's changes do not notify

    // Sorted without case.
    CComboBox* d = Item<CComboBox>(ID_DROPDOWN);
    std::vector<CString> items;
    for (int i = 0; i < d->GetCount(); ++i) {
        d->GetLBText(i, s);
        items.push_back(s);
    }
    // By character code the capitals would come first: Körte, Zebra, alma.
    EXPECT_EQ(items, (std::vector<CString>{u"alma", u"Körte", u"Zebra"}));
    d->ResetContent();
    EXPECT_EQ(d->GetCount(), 0);
}

TEST_F(CtlCombo, UserSelectionNotifiesAndExchanges)
{
    QTest::keyClick(Widget<QComboBox>(ID_DROPLIST), Qt::Key_Down);
    ASSERT_FALSE(dlg.notes.empty());
    EXPECT_EQ(dlg.notes.back(), std::make_pair(int(ID_DROPLIST), int(CBN_SELCHANGE)));
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_drop, Item<CComboBox>(ID_DROPLIST)->GetCurSel());

    // DDX_CBString: a prefix selects the item; text that matches none stays in the edit.
    dlg.m_down = u"kö";
    dlg.UpdateData(FALSE);
    // The prefix finds Körte in spite of the case, and sorting has made it item 1. Reading back
    // gives the item's full text.
    EXPECT_EQ(Item<CComboBox>(ID_DROPDOWN)->GetCurSel(), 1);
    dlg.UpdateData(TRUE);
    EXPECT_EQ(dlg.m_down, CString(u"Körte"));
    dlg.m_down = u"Banán";
    dlg.UpdateData(FALSE);
    dlg.UpdateData(TRUE);
    EXPECT_EQ(dlg.m_down, CString(u"Banán"));
}

using CtlList = CtlFixture;

// The arrow of a combo box opens its list, whatever the box's kind; the scroll-bar style of a
// template's combo box is its list's and puts nothing over the arrow.
TEST(CtlComboArrow, TheArrowOpensTheList)
{
    vx::EnsureTestApplication();
    struct Case {
        const char* what;
        DWORD style;
    } cases[] = {
        {"simple", CBS_SIMPLE | WS_VSCROLL | WS_TABSTOP},
        {"drop-down", CBS_DROPDOWN | WS_VSCROLL},
        {"drop-down list", CBS_DROPDOWNLIST | WS_VSCROLL},
        {"owner-drawn list", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL},
        {"without a scroll-bar style", CBS_DROPDOWNLIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vx::DialogTemplate t;
        t.cx = 160;
        t.cy = 100;
        t.style = WS_POPUP | WS_CAPTION;
        vx::DialogControl box;
        box.className = u"ComboBox";
        box.id = 40;
        box.style = c.style | WS_CHILD | WS_VISIBLE;
        box.x = 5;
        box.y = 5;
        box.cx = 100;
        box.cy = 70;
        t.controls.push_back(box);
        CDialog dlg(t);
        ASSERT_TRUE(dlg.CreateIndirect(t));
        dlg.ShowWindow(SW_SHOW);
        for (const char16_t* item : {u"Arial", u"Courier", u"Times"})
            dlg.GetDlgItem(40)->SendMessage(CB_ADDSTRING, 0, LPARAM(item));
        auto* combo = qobject_cast<QComboBox*>(dlg.GetDlgItem(40)->GetWidget());
        ASSERT_NE(combo, nullptr);
        // The press lands on whatever lies at the arrow, as the window system delivers it.
        const QPoint arrow(combo->width() - 5, combo->height() / 2);
        // Null when no child covers the point; the combo box is then the target. A scroll bar
        // lying over the arrow would be found here, take the click and leave the list shut.
        QWidget* under = combo->childAt(arrow);
        QWidget* target = under ? under : combo;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(combo, arrow));
        EXPECT_TRUE(combo->view()->isVisible());
        combo->hidePopup();
        dlg.DestroyWindow();
    }
}

TEST_F(CtlList, MessagesSelectionAndNotification)
{
    CListBox* l = Item<CListBox>(ID_LIST);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetCount(), 3);
    EXPECT_EQ(l->GetCurSel(), LB_ERR);
    EXPECT_EQ(l->SetCurSel(2), 2);
    EXPECT_EQ(l->GetCurSel(), 2);
    EXPECT_EQ(l->SetCurSel(5), LB_ERR);
    EXPECT_EQ(l->GetCurSel(), LB_ERR);
    EXPECT_EQ(l->GetTextLen(1), 5);
    EXPECT_EQ(l->SendMessage(LB_GETTEXTLEN, 3), LB_ERR);
    EXPECT_TRUE(dlg.notes.empty());

    // Gives the key a known start: Down moves from item 0 to item 1. SetCurSel is silent, so the
    // single note comes from the key.
    l->SetCurSel(0);
    QTest::keyClick(Widget<QListWidget>(ID_LIST), Qt::Key_Down);
    EXPECT_EQ(dlg.notes, (Notes{{ID_LIST, int(LBN_SELCHANGE)}}));
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_list, 1);
    dlg.m_list = 2;
    dlg.UpdateData(FALSE);
    EXPECT_EQ(l->GetCurSel(), 2);
}

} // namespace
