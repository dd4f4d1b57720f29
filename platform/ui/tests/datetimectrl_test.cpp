// The date and time picker and the check-list box: values, ranges, notifications.
#include "vx/testing/testapp.h"
#include "vx/ui/checklist.h"
#include "vx/ui/datetimectrl.h"
#include "vx/ui/dlg.h"

#include <gtest/gtest.h>

#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QListWidget>

namespace {

enum : int { ID_DATE = 10, ID_TIME, ID_LIST };

// Three controls below one another, at 5, 35 and 65. The tests rest on the styles: DTS_SHOWNONE
// lets the date field be empty, and the time field goes without it.
vx::DialogTemplate MakeTemplate()
{
    vx::DialogTemplate t;
    t.cx = 200;
    t.cy = 120;
    t.style = WS_POPUP | WS_CAPTION;
    auto add = [&](const char16_t* cls, int id, DWORD style) {
        vx::DialogControl c;
        c.className = cls;
        c.id = id;
        c.style = style | WS_CHILD | WS_VISIBLE;
        c.x = 5;
        c.y = short(5 + 30 * t.controls.size());
        c.cx = 120;
        c.cy = 24;
        t.controls.push_back(c);
    };
    add(u"SysDateTimePick32", ID_DATE, DTS_SHOWNONE);
    add(u"SysDateTimePick32", ID_TIME, DTS_TIMEFORMAT);
    add(u"ListBox", ID_LIST, LBS_NOTIFY);
    return t;
}

// A dialog that records what its controls tell it.
class Host : public CDialog {
public:
    Host() : CDialog(MakeTemplate()) {}
    // Codes in order of arrival: those of WM_NOTIFY, which the pickers send, go here, and those of
    // WM_COMMAND, which the list box sends, into commands.
    std::vector<UINT> notifications;
    std::vector<UINT> commands;
    // Returning TRUE with a result of 0 ends the handling here; the base class does not see the
    // notification.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override
    {
        notifications.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        *pResult = 0;
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Recorded ahead of the dispatch and then passed on, so the dialog works as usual. lParam
        // is 0 for a command that comes from no control; the code is the high word of the low 32
        // bits of wParam.
        if (message == WM_COMMAND && lParam)
            commands.push_back(HIWORD(DWORD(wParam)));
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(host.CreateIndirect(MakeTemplate()));
    }
    void TearDown() override { host.DestroyWindow(); }
    Host host;
};

// Checks nothing, so a test can build days that do not exist, such as 30 February. Fields not
// given, among them the seconds and the day of the week, stay 0.
SYSTEMTIME Day(WORD y, WORD m, WORD d, WORD h = 0, WORD min = 0)
{
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = m;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = min;
    return st;
}

TEST_F(Controls, ADateFieldKeepsItsValueInsideItsRangeAndMayHoldNone)
{
    // Templates make the picker by its class name.
    auto* made = dynamic_cast<CDateTimeCtrl*>(host.GetDlgItem(ID_DATE));
    ASSERT_NE(made, nullptr);
    CDateTimeCtrl& date = *made;
    const SYSTEMTIME lo = Day(2000, 1, 1), hi = Day(2099, 12, 31, 23, 59);
    EXPECT_TRUE(date.SetRange(&lo, &hi));
    struct Case {
        SYSTEMTIME value;
        BOOL accepted;
    } cases[] = {
        {Day(2024, 3, 5, 14, 7), TRUE},
        {Day(1999, 12, 31), FALSE},
        {Day(2100, 1, 1), FALSE},
        {Day(2024, 2, 30), FALSE},
        {Day(2024, 13, 1), FALSE},
    };
    // The first value is accepted and the other four are refused: two lie just outside the range,
    // while 30 February and month 13 are no dates.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.wYear * 10000 + c.value.wMonth * 100 + c.value.wDay);
        EXPECT_EQ(date.SetTime(&c.value), c.accepted);
    }
    SYSTEMTIME got{};
    // A refused value must leave the old one alone, so after four refusals the first case is still
    // there, with its time of 14:07.
    ASSERT_EQ(date.GetTime(&got), DWORD(GDT_VALID));
    EXPECT_EQ(got.wYear, 2024);
    EXPECT_EQ(got.wMonth, 3);
    EXPECT_EQ(got.wDay, 5);
    EXPECT_EQ(got.wHour, 14);
    EXPECT_EQ(got.wMinute, 7);
    SYSTEMTIME a{}, b{};
    EXPECT_EQ(date.GetRange(&a, &b), GDTR_MIN | GDTR_MAX);
    EXPECT_EQ(a.wYear, 2000);
    EXPECT_EQ(b.wYear, 2099);

    // Null means no value. The date field takes it because of DTS_SHOWNONE; the time field below
    // refuses it and still reports a valid time.
    EXPECT_TRUE(date.SetTime(nullptr));
    EXPECT_EQ(date.GetTime(&got), DWORD(GDT_NONE));
    // Setting values by message tells the parent nothing.
    EXPECT_TRUE(host.notifications.empty());

    // Without DTS_SHOWNONE a field always holds a value.
    auto* timeMade = dynamic_cast<CDateTimeCtrl*>(host.GetDlgItem(ID_TIME));
    ASSERT_NE(timeMade, nullptr);
    CDateTimeCtrl& time = *timeMade;
    EXPECT_FALSE(time.SetTime(nullptr));
    EXPECT_EQ(time.GetTime(&got), DWORD(GDT_VALID));
    EXPECT_TRUE(time.SetFormat(u"HH:mm:ss"));
    EXPECT_EQ(qobject_cast<QDateTimeEdit*>(time.GetWidget())->displayFormat(), QStringLiteral("HH:mm:ss"));
}

TEST_F(Controls, TheUsersChangeOfADateFieldIsHeardByTheFieldAndItsParent)
{
    class Watched : public CDateTimeCtrl {
    public:
        int changes = 0;

    protected:
        void OnDateTimeChange() override { ++changes; }
    } date;
    // A derived field bound in the template's place hears the change first.
    ASSERT_TRUE(vx::ReplaceDlgItem(date, ID_TIME, &host));
    const SYSTEMTIME start = Day(2024, 3, 5, 14, 7);
    // Set by the program, so neither the field's counter nor the host hears of it: both counts
    // below are 1 and not 2.
    ASSERT_TRUE(date.SetTime(&start));
    auto* edit = qobject_cast<QDateTimeEdit*>(date.GetWidget());
    ASSERT_NE(edit, nullptr);
    edit->setTime(QTime(9, 30, 0)); // as the user's typing does
    EXPECT_EQ(date.changes, 1);
    ASSERT_EQ(host.notifications.size(), 1u);
    EXPECT_EQ(host.notifications[0], DTN_DATETIMECHANGE);
    SYSTEMTIME got{};
    date.GetTime(&got);
    // A time field changes the time only.
    EXPECT_EQ(got.wHour, 9);
    EXPECT_EQ(got.wMinute, 30);
    // The day set above survives: 5 March, with 9:30 in place of 14:07.
    EXPECT_EQ(got.wDay, 5);
}

TEST_F(Controls, ACheckListBoxChecksItemsAndTellsOnlyTheUsersChecking)
{
    CCheckListBox list;
    ASSERT_TRUE(vx::ReplaceDlgItem(list, ID_LIST, &host));
    for (const char16_t* s : {u"one", u"two", u"three"})
        list.AddString(s);
    // Goes in at the front and moves the others up, so the indices below count zero, one, two,
    // three.
    list.InsertString(0, u"zero");
    ASSERT_EQ(list.GetCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.GetCheck(i), BST_UNCHECKED);
    list.SetCheck(1, BST_CHECKED);
    // A box has two states here, so indeterminate is kept as checked, as the read of item 3 below
    // shows.
    list.SetCheck(3, BST_INDETERMINATE);
    list.SetCheck(7, BST_CHECKED); // outside: ignored
    EXPECT_EQ(list.GetCheck(0), BST_UNCHECKED);
    EXPECT_EQ(list.GetCheck(1), BST_CHECKED);
    EXPECT_EQ(list.GetCheck(3), BST_CHECKED);
    EXPECT_EQ(list.GetCheck(7), -1);
    EXPECT_TRUE(host.commands.empty());
    CString text;
    list.GetText(1, text);
    EXPECT_EQ(text, CString(u"one"));

    // The user's click on a box.
    auto* w = qobject_cast<QListWidget*>(list.GetWidget());
    ASSERT_NE(w, nullptr);
    // Changing the item inside the widget takes the user's path. The SetCheck calls above left
    // commands empty, so its one entry comes from here.
    w->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(list.GetCheck(2), BST_CHECKED);
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0], CLBN_CHKCHANGE);

    list.Enable(2, FALSE);
    EXPECT_FALSE(list.IsEnabled(2));
    EXPECT_TRUE(list.IsEnabled(1));
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
