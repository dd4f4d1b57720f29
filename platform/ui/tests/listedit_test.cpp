// The list view's label editing, key notification and check boxes, through real key events
// and the notifications its parent gets.
#include "vx/ui/commctl.h"
#include "vx/ui/dlg.h"

#include "vx/testing/testapp.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The ids count up from 100, so the plain list is 101 and the edit 102.
enum : int { ID_LIST = 100, ID_PLAIN, ID_OTHER };

// Describes a dialog with two report lists that differ only in LVS_EDITLABELS, so the second one
// shows what happens when label editing is off.
vx::DialogTemplate MakeTemplate()
{
    vx::DialogTemplate t;
    t.cx = 300;
    t.cy = 200;
    t.style = WS_POPUP | WS_CAPTION;
    // The vertical position is taken from the number of controls already added, before the new one
    // is pushed: 5, 65 and 125. With a height of 55 they do not overlap, and the last ends at 180,
    // inside the dialog's 200.
    auto add = [&](const char16_t* cls, int id, DWORD style) {
        vx::DialogControl c;
        c.className = cls;
        c.id = id;
        c.style = style | WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        c.x = 5;
        c.y = short(5 + 60 * t.controls.size());
        c.cx = 150;
        c.cy = 55;
        t.controls.push_back(c);
    };
    add(u"SysListView32", ID_LIST, LVS_REPORT | LVS_EDITLABELS);
    add(u"SysListView32", ID_PLAIN, LVS_REPORT);
    add(u"Edit", ID_OTHER, ES_AUTOHSCROLL);
    return t;
}

// The lists' parent. It records the notifications the tests look at, in order of arrival, and
// answers them with values a test can set beforehand.
class Host : public CDialog {
public:
    Host() : CDialog(MakeTemplate()) {}
    struct Note {
        UINT code;
        // Stays -1 for key notifications, which name no item here.
        int item = -1;
        std::optional<std::u16string> text; // end of an edit: null when cancelled
        WORD key = 0;
        UINT oldState = 0, newState = 0;
    };
    std::vector<Note> notes;
    // The defaults let everything through: 0 allows an edit to begin, 1 accepts its text at the
    // end, and 0 allows a state change.
    LRESULT beginAnswer = 0, endAnswer = 1, changingAnswer = 0;

    // The result is set to 0 first, so notifications without a settable answer get a neutral one.
    // Codes other than those tested return early and are not recorded, which lets tests check that
    // notes is empty.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override
    {
        // Each notification structure starts with an NMHDR, so the code is read first and decides
        // which larger structure the pointer may be cast to.
        auto* h = reinterpret_cast<NMHDR*>(lParam);
        Note n;
        n.code = h->code;
        *pResult = 0;
        if (h->code == LVN_BEGINLABELEDIT || h->code == LVN_ENDLABELEDIT) {
            auto* d = reinterpret_cast<NMLVDISPINFO*>(lParam);
            n.item = d->item.iItem;
            // The text is copied into the note, so it can be checked after the notification has
            // returned. A null pointer leaves the optional empty, which is how a cancelled edit is
            // told from one that ended with an empty text.
            if (d->item.pszText)
                n.text = std::u16string(d->item.pszText);
            *pResult = h->code == LVN_BEGINLABELEDIT ? beginAnswer : endAnswer;
        } else if (h->code == LVN_KEYDOWN) {
            n.key = reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey;
        } else if (h->code == LVN_ITEMCHANGED || h->code == LVN_ITEMCHANGING) {
            auto* lv = reinterpret_cast<NMLISTVIEW*>(lParam);
            n.item = lv->iItem;
            n.oldState = lv->uOldState;
            n.newState = lv->uNewState;
            if (h->code == LVN_ITEMCHANGING)
                *pResult = changingAnswer;
        } else {
            return TRUE;
        }
        notes.push_back(n);
        return TRUE;
    }
    // Returns copies in order of arrival, so a result stays usable after notes is cleared.
    std::vector<Note> Of(UINT code) const
    {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.code == code)
                out.push_back(n);
        return out;
    }
};

class ListEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application must exist before the dialog makes its widgets. The dialog is then shown
        // and activated, because the tests check that the label edit is really visible and send it
        // keys.
        vx::EnsureTestApplication();
        ASSERT_TRUE(host.Create(0));
        host.ShowWindow(SW_SHOW);
        host.GetWidget()->activateWindow();
        // The dialog made the control from the class name in its template; the cast checks that it
        // is a list control and not a plain window.
        list = dynamic_cast<CListCtrl*>(host.GetDlgItem(ID_LIST));
        ASSERT_TRUE(list);
        list->InsertColumn(0, u"Name", LVCFMT_LEFT, 120);
        for (const char16_t* name : {u"alpha", u"beta", u"gamma"})
            list->InsertItem(list->GetItemCount(), name);
        // Filling the list may notify the parent, so the notes are cleared and each test starts
        // with an empty record and the rows alpha, beta and gamma at 0, 1 and 2.
        host.notes.clear();
    }
    void TearDown() override { host.DestroyWindow(); }
    QTreeWidget* Tree() { return qobject_cast<QTreeWidget*>(list->GetWidget()); }
    Host host;
    CListCtrl* list = nullptr;
};

// The parent's answer matters only when the edit ends with a text. Refused, the end notification
// still carries delta but the item keeps beta; after Escape the text is null and the item keeps
// beta although the answer is 1.
TEST_F(ListEdit, EditEndsByEnterEscapeOrTheParentsAnswer)
{
    struct Case {
        const char* name;
        Qt::Key key;
        LRESULT answer;
        std::optional<std::u16string> told; // the text the end notification carries
        std::u16string after;               // the item's text afterwards
    };
    const Case cases[] = {
        {"enter, accepted", Qt::Key_Return, 1, u"delta", u"delta"},
        {"enter, refused", Qt::Key_Return, 0, u"delta", u"beta"},
        {"escape", Qt::Key_Escape, 1, std::nullopt, u"beta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The accepted case leaves delta in the row, so the text is put back before each case. The
        // notes are cleared after that, not before, to leave out anything this call reports.
        list->SetItemText(1, 0, u"beta");
        host.notes.clear();
        host.endAnswer = c.answer;
        CEdit* edit = list->EditLabel(1);
        ASSERT_TRUE(edit);
        EXPECT_EQ(list->GetEditControl(), edit);
        auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), QStringLiteral("beta"));
        // The whole text is selected, so typing replaces it.
        QTest::keyClicks(line, QStringLiteral("delta"));
        QTest::keyClick(line, c.key);
        // The list forgets the edit as soon as it ends. The widget is still read on the next line,
        // so it has to be hidden at that point rather than already deleted.
        EXPECT_EQ(list->GetEditControl(), nullptr);
        EXPECT_FALSE(line->isVisible());
        const auto begins = host.Of(LVN_BEGINLABELEDIT), ends = host.Of(LVN_ENDLABELEDIT);
        ASSERT_EQ(begins.size(), 1u);
        EXPECT_EQ(begins[0].item, 1);
        EXPECT_EQ(begins[0].text, std::u16string(u"beta"));
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].item, 1);
        EXPECT_EQ(ends[0].text, c.told);
        EXPECT_EQ(std::u16string(list->GetItemText(1, 0).View()), c.after);
    }
}

TEST_F(ListEdit, RefusedOrImpossibleEditsShowNoEdit)
{
    // A nonzero answer refuses the edit: the parent is asked once, and as no edit began, no end is
    // reported.
    host.beginAnswer = 1;
    EXPECT_EQ(list->EditLabel(0), nullptr);
    EXPECT_EQ(host.Of(LVN_BEGINLABELEDIT).size(), 1u);
    EXPECT_TRUE(host.Of(LVN_ENDLABELEDIT).empty());
    host.beginAnswer = 0;
    host.notes.clear();
    // Item 7 does not exist in a list of three. The check that notes is empty at the end of the
    // test covers this call too, so the parent must not be asked about a missing item.
    EXPECT_EQ(list->EditLabel(7), nullptr);
    // Without LVS_EDITLABELS the parent is not even asked.
    auto* plain = dynamic_cast<CListCtrl*>(host.GetDlgItem(ID_PLAIN));
    plain->InsertColumn(0, u"Name");
    plain->InsertItem(0, u"one");
    EXPECT_EQ(plain->EditLabel(0), nullptr);
    EXPECT_TRUE(host.notes.empty());
}

TEST_F(ListEdit, DeletingTheItemsOrCancellingEndsTheEditWithoutText)
{
    // Row 2 is edited twice, ended first by an explicit cancel and then by deleting the rows under
    // the edit. Both must report one end with a null text.
    ASSERT_TRUE(list->EditLabel(2));
    EXPECT_TRUE(list->CancelEditLabel());
    ASSERT_EQ(host.Of(LVN_ENDLABELEDIT).size(), 1u);
    EXPECT_FALSE(host.Of(LVN_ENDLABELEDIT)[0].text.has_value());
    host.notes.clear();
    ASSERT_TRUE(list->EditLabel(2));
    // The item being edited goes away here, so the edit has to be closed with it; otherwise it
    // would stay open for a row that no longer exists.
    list->DeleteAllItems();
    EXPECT_EQ(list->GetEditControl(), nullptr);
    ASSERT_EQ(host.Of(LVN_ENDLABELEDIT).size(), 1u);
    EXPECT_FALSE(host.Of(LVN_ENDLABELEDIT)[0].text.has_value());
}

TEST_F(ListEdit, LosingTheFocusEndsTheEditWithItsText)
{
    CEdit* edit = list->EditLabel(0);
    ASSERT_TRUE(edit);
    auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
    line->setText(QStringLiteral("omega"));
    // The event is sent straight to the line edit, so the test does not depend on the window
    // system really moving the focus. Unlike Escape, this end counts as accepting, and endAnswer
    // is still 1, so omega is stored.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(line, &out);
    ASSERT_EQ(host.Of(LVN_ENDLABELEDIT).size(), 1u);
    EXPECT_EQ(host.Of(LVN_ENDLABELEDIT)[0].text, std::u16string(u"omega"));
    EXPECT_EQ(std::u16string(list->GetItemText(0, 0).View()), u"omega");
}

TEST_F(ListEdit, KeysReachTheParentBeforeTheList)
{
    // Function keys have consecutive codes, so F2 is VK_F1 + 1 and F5 is VK_F1 + 4. Delete and
    // Return are included as keys a list might otherwise act on itself; they too must be reported
    // exactly once.
    for (auto [key, vk] : {std::pair{Qt::Key_F2, WORD(VK_F1 + 1)}, {Qt::Key_Delete, WORD(VK_DELETE)},
                           {Qt::Key_Return, WORD(VK_RETURN)}, {Qt::Key_F5, WORD(VK_F1 + 4)}}) {
        host.notes.clear();
        QTest::keyClick(Tree(), key);
        const auto keys = host.Of(LVN_KEYDOWN);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].key, vk);
    }
    // Keys typed into the label edit are the edit's.
    CEdit* edit = list->EditLabel(0);
    ASSERT_TRUE(edit);
    host.notes.clear();
    QTest::keyClicks(edit->GetWidget(), QStringLiteral("x"));
    EXPECT_TRUE(host.Of(LVN_KEYDOWN).empty());
}

TEST_F(ListEdit, CheckBoxesShowTheStateImageAndReportTheUsersChecks)
{
    // Turning check boxes on makes every item unchecked; new items start unchecked too.
    list->SetExtendedStyle(LVS_EX_CHECKBOXES);
    list->InsertItem(3, u"delta");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list->GetItemState(i, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1)) << i;
        EXPECT_EQ(Tree()->topLevelItem(i)->checkState(0), Qt::Unchecked) << i;
    }
    host.notes.clear();
    // The state image index holds the check: 1 is unchecked and 2 is checked. Checking a row from
    // code therefore reports one change from image 1 to image 2, and the Qt item must follow.
    EXPECT_TRUE(list->SetCheck(1));
    EXPECT_TRUE(list->GetCheck(1));
    EXPECT_EQ(Tree()->topLevelItem(1)->checkState(0), Qt::Checked);
    auto changed = host.Of(LVN_ITEMCHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].oldState, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(changed[0].newState, INDEXTOSTATEIMAGEMASK(2));

    // The user's check reaches the state and the parent.
    host.notes.clear();
    // Changing the Qt item directly takes the path of a user's click: the change starts in the
    // widget and has to be carried back to the list's state.
    Tree()->topLevelItem(2)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(list->GetCheck(2));
    changed = host.Of(LVN_ITEMCHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].item, 2);
    // A text change is no check change.
    host.notes.clear();
    // A text change may be reported as an item change as well, but then its old and new states
    // must be equal, or the parent would take it for a check.
    list->SetItemText(2, 0, u"GAMMA");
    EXPECT_TRUE(list->GetCheck(2));
    for (const auto& n : host.Of(LVN_ITEMCHANGED))
        EXPECT_EQ(n.oldState, n.newState);

    // A refused change shows the old check again.
    host.changingAnswer = 1;
    // The widget already shows the new check when the parent is asked, so a refusal means the list
    // has to set the box back, not merely leave its own state alone.
    Tree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(list->GetCheck(0));
    EXPECT_EQ(Tree()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    host.changingAnswer = 0;

    // Off again: no check box shows.
    list->SetExtendedStyle(0);
    // Clearing the flag alone is not enough: Qt draws a check box wherever the check state role
    // holds a value, even Unchecked, so that value must be gone too.
    EXPECT_FALSE(Tree()->topLevelItem(1)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(Tree()->topLevelItem(1)->data(0, Qt::CheckStateRole).isValid());
}

} // namespace
