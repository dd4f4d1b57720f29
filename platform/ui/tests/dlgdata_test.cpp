/*
 * Exercises dialog data exchange on a real dialog built from an in-memory template: number fields,
 * slider, list and combo strings, member objects put in place of template controls, and the focus
 * walk. The exchange tests set members or control text on a DataDlg, run UpdateData in one
 * direction and look at the other side. One UpdateData call runs the whole DoDataExchange, so a
 * single refused field makes it return FALSE. The message box script and the user locale outlive a
 * dialog, so the fixture starts the script before a test and resets both afterwards.
 */
#include "vx/ui/commctl.h"
#include "vx/ui/dlg.h"

#include "vx/base/locale.h"
#include "vx/testing/testapp.h"
#include "vx/ui/msgbox.h"

#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The ids run from 200 to 208 in the order in which the template adds the controls.
enum : int { ID_REAL = 200, ID_SMALL, ID_LIST, ID_BUDDY, ID_SPIN, ID_SLIDER, ID_LBOX, ID_COMBO, ID_NAME };

// Order matters here: the ID_BUDDY edit has to come directly before the spin control, because
// UDS_AUTOBUDDY picks the preceding control, and the focus test relies on the same sequence.
vx::DialogTemplate MakeTemplate()
{
    vx::DialogTemplate t;
    t.cx = 200;
    t.cy = 200;
    t.style = WS_POPUP | WS_CAPTION;
    auto add = [&](const char16_t* cls, int id, DWORD style, const char16_t* text = u"") {
        vx::DialogControl c;
        c.className = cls;
        c.id = id;
        c.text = text;
        // With a tab stop on all the controls, the focus walk can pass one over only because it is
        // disabled or hidden.
        c.style = style | WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        c.x = 5;
        // The size is read before the push, so the controls land at y = 5, 19, 33 and so on, two
        // units apart at a height of 12.
        c.y = short(5 + 14 * t.controls.size());
        c.cx = 100;
        c.cy = 12;
        t.controls.push_back(c);
    };
    add(u"Edit", ID_REAL, 0);
    add(u"Edit", ID_SMALL, 0);
    add(u"SysListView32", ID_LIST, LVS_REPORT);
    add(u"Edit", ID_BUDDY, 0);
    // UDS_SETBUDDYINT makes the spin write its position into the buddy as text; the DDX_Control
    // test reads it there.
    add(u"msctls_updown32", ID_SPIN, UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    add(u"msctls_trackbar32", ID_SLIDER, 0);
    add(u"ListBox", ID_LBOX, LBS_NOTIFY);
    add(u"ComboBox", ID_COMBO, CBS_DROPDOWN);
    // The only control with a text of its own, so a test can tell whether text survives when a
    // member takes the control over.
    add(u"Edit", ID_NAME, 0, u"from the template");
    return t;
}

class DataDlg : public CDialog {
public:
    DataDlg() : CDialog(MakeTemplate()) {}
    double m_real = 0;
    float m_small = 0;
    int m_slider = 0;
    CString m_lbText;
    CString m_cbText;
    CListCtrl m_list;
    CSpinButtonCtrl m_spin;
    CEdit m_name;
    // Set this before Create, which already runs an exchange. When false, the controls stay the
    // ones made from the template and are reached through GetDlgItem.
    bool m_bindControls = true;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        if (m_bindControls) {
            DDX_Control(pDX, ID_LIST, m_list);
            DDX_Control(pDX, ID_SPIN, m_spin);
            DDX_Control(pDX, ID_NAME, m_name);
        }
        DDX_Text(pDX, ID_REAL, m_real);
        // Has to follow the DDX_Text of the same member, so that on saving it checks the value
        // just read and not the old one.
        DDV_MinMaxDouble(pDX, m_real, -10.5, 1000.25);
        DDX_Text(pDX, ID_SMALL, m_small);
        DDX_Slider(pDX, ID_SLIDER, m_slider);
        // Also gives the slider its range: after a load, GetRangeMax is 40.
        DDV_MinMaxSlider(pDX, DWORD(m_slider), 0, 40);
        DDX_LBString(pDX, ID_LBOX, m_lbText);
        DDX_CBStringExact(pDX, ID_COMBO, m_cbText);
    }
};

class DlgData : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // From here on message boxes are recorded, which lets a test count the refusals.
        vx::ScriptMessageBoxes({});
    }
    void TearDown() override
    {
        vx::ScriptMessageBoxes({}, false);
        // Runs even when an ASSERT ends a test early, so a test's locale does not leak into the
        // next one.
        vx::ResetUserLocale();
    }
    static CString Text(CDialog& d, int id)
    {
        CString s;
        d.GetDlgItemText(id, s);
        return s;
    }
};

TEST_F(DlgData, RealsUseTheLocalesDecimalMark)
{
    struct Case {
        const char* locale;
        double value;
        const char16_t* shown;
    };
    const Case cases[] = {
        {"en_US", 12.5, u"12.5"},
        {"hu_HU", 12.5, u"12,5"},
        {"de_DE", -0.125, u"-0,125"},
        {"hu_HU", 1e20, u"1e+20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        vx::SetUserLocale(c.locale);
        DataDlg dlg;
        dlg.m_bindControls = false;
        // 1e20 is above the 1000.25 limit in DoDataExchange, so the dialog gets 0 and that case
        // goes straight to FormatDialogReal.
        dlg.m_real = c.value > 1000 ? 0 : c.value;
        ASSERT_TRUE(dlg.Create(0));
        if (c.value > 1000) {
            // 1e20 has 21 digits before the decimal mark, more than the 15 asked for, hence the
            // exponent form.
            EXPECT_EQ(vx::FormatDialogReal(c.value, 15), CString(c.shown));
        } else {
            EXPECT_EQ(Text(dlg, ID_REAL), CString(c.shown));
            // Overwritten first, so the comparison below can only succeed if the value came back
            // from the text.
            dlg.m_real = 99;
            EXPECT_TRUE(dlg.UpdateData(TRUE));
            EXPECT_EQ(dlg.m_real, c.value);
        }
        dlg.DestroyWindow();
    }
}

TEST_F(DlgData, RealsThatAreNotNumbersOrOutOfRangeAreRefused)
{
    vx::SetUserLocale("hu_HU");
    struct Case {
        const char16_t* text;
        bool ok;
        double value;
    };
    // Blanks around the number, a plus sign, an exponent and the plain dot are accepted in the
    // Hungarian locale too. "1e999" overflows a double, "2000" is a number but above the maximum,
    // and "-10,5" shows that the lower bound itself is allowed.
    const Case cases[] = {
        {u" 3,25 ", true, 3.25},  {u"3.25", true, 3.25},  {u"+7", true, 7},       {u"1e2", true, 100},
        {u"", false, 0},          {u"abc", false, 0},     {u"1,2,3", false, 0},  {u"inf", false, 0},
        {u"nan", false, 0},       {u"0x10", false, 0},    {u"12 km", false, 0},  {u"1e999", false, 0},
        {u"2000", false, 0},      {u"-10,5", true, -10.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        vx::ScriptMessageBoxes({}, false);
        // The script is ended and started again for each case, because the count of one box below
        // must not include boxes of earlier cases.
        vx::ScriptMessageBoxes({});
        DataDlg dlg;
        dlg.m_bindControls = false;
        ASSERT_TRUE(dlg.Create(0));
        // 42 is not among the expected values, so a member left untouched fails the comparison.
        dlg.m_real = 42;
        dlg.SetDlgItemText(ID_REAL, c.text);
        EXPECT_EQ(bool(dlg.UpdateData(TRUE)), c.ok);
        // Exactly one box for a refused text: neither the range check after a parse error nor a
        // later field may add a second.
        if (c.ok)
            EXPECT_EQ(dlg.m_real, c.value);
        else
            EXPECT_EQ(vx::MessageBoxRecord().size(), 1u);
        dlg.DestroyWindow();
    }
    // The range message shows the bounds as the user writes numbers.
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({});
    DataDlg dlg;
    dlg.m_bindControls = false;
    ASSERT_TRUE(dlg.Create(0));
    dlg.SetDlgItemText(ID_REAL, u"5000");
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    ASSERT_EQ(vx::MessageBoxRecord().size(), 1u);
    EXPECT_EQ(vx::MessageBoxRecord()[0].text, CString(u"Please enter a number between -10,5 and 1000,25."));
    // A float keeps six digits and refuses what does not fit.
    dlg.SetDlgItemText(ID_REAL, u"1");
    dlg.m_small = 1.0f / 3.0f;
    dlg.UpdateData(FALSE);
    // As a float, one third is about 0.33333334; more than six digits would show that rounding
    // error.
    EXPECT_EQ(Text(dlg, ID_SMALL), CString(u"0,333333"));
    dlg.SetDlgItemText(ID_SMALL, u"1e300");
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    dlg.DestroyWindow();
}

TEST_F(DlgData, DdxControlPutsTheMemberInThePlaceOfTheTemplateControl)
{
    DataDlg dlg;
    CWnd* before = nullptr;
    ASSERT_TRUE(dlg.Create(0));
    before = dlg.GetDlgItem(ID_LIST);
    EXPECT_EQ(before, &dlg.m_list);
    ASSERT_NE(dlg.m_list.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_list.GetDlgCtrlID(), ID_LIST);
    EXPECT_EQ(dlg.m_list.GetParent(), &dlg);
    // The list control is backed by a QTreeWidget, and it must be visible although it replaced a
    // control that was already there.
    EXPECT_NE(qobject_cast<QTreeWidget*>(dlg.m_list.GetWidget()), nullptr);
    EXPECT_FALSE(dlg.m_list.GetWidget()->isHidden());
    dlg.m_list.InsertColumn(0, u"Name");
    EXPECT_EQ(dlg.m_list.InsertItem(0, u"x"), 0);
    // Text and buddy come along.
    EXPECT_EQ(Text(dlg, ID_NAME), CString(u"from the template"));
    EXPECT_EQ(dlg.GetDlgItem(ID_NAME), &dlg.m_name);
    // The spin was replaced by m_spin, yet it must still point at the edit that the template
    // control had as buddy.
    EXPECT_EQ(dlg.m_spin.GetBuddy(), dlg.GetDlgItem(ID_BUDDY));
    dlg.m_spin.SetPos32(5);
    EXPECT_EQ(Text(dlg, ID_BUDDY), CString(u"5"));
    // A second exchange leaves the members as they are.
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.GetDlgItem(ID_LIST), &dlg.m_list);
    // One item means the list was not created afresh by the second DDX_Control.
    EXPECT_EQ(dlg.m_list.GetItemCount(), 1);
    dlg.DestroyWindow();
}

TEST_F(DlgData, ReplaceDlgItemGivesTheMembersClassTheMessages)
{
    // An edit of its own kind, as pages put in for their headings and fields.
    class UpperEdit : public CEdit {
    public:
        LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            // A null lParam goes to the base class unchanged, since there is no text to convert.
            if (message == WM_SETTEXT && lParam) {
                QString s = QString::fromUtf16(reinterpret_cast<LPCTSTR>(lParam)).toUpper();
                std::u16string u = s.toStdU16String();
                // Called inside the block because lParam points into u, which is gone once the
                // block ends.
                return CEdit::DefWindowProc(message, wParam, reinterpret_cast<LPARAM>(u.c_str()));
            }
            return CEdit::DefWindowProc(message, wParam, lParam);
        }
    };
    DataDlg dlg;
    dlg.m_bindControls = false;
    ASSERT_TRUE(dlg.Create(0));
    // Declared after dlg and therefore destructed first; the DestroyWindow at the end takes the
    // window down while both objects still exist.
    UpperEdit edit;
    // An id that the template does not have fails and leaves the object free for the next call.
    EXPECT_FALSE(vx::ReplaceDlgItem(edit, 4711, &dlg));
    ASSERT_TRUE(vx::ReplaceDlgItem(edit, ID_NAME, &dlg));
    // Repeating the call with an object already in place succeeds and leaves it there.
    EXPECT_TRUE(vx::ReplaceDlgItem(edit, ID_NAME, &dlg));
    EXPECT_EQ(dlg.GetDlgItem(ID_NAME), &edit);
    dlg.GetDlgItem(ID_NAME)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"abc"));
    EXPECT_EQ(Text(dlg, ID_NAME), CString(u"ABC"));
    dlg.DestroyWindow();
}

TEST_F(DlgData, SliderAndStringForms)
{
    DataDlg dlg;
    dlg.m_slider = 30;
    dlg.m_cbText = u"beta";
    dlg.m_lbText = u"tw";
    dlg.m_bindControls = false;
    ASSERT_TRUE(dlg.Create(0));
    auto* lb = dynamic_cast<CListBox*>(dlg.GetDlgItem(ID_LBOX));
    auto* cb = dynamic_cast<CComboBox*>(dlg.GetDlgItem(ID_COMBO));
    ASSERT_TRUE(lb && cb);
    for (const char16_t* s : {u"one", u"two", u"three"})
        lb->AddString(s);
    for (const char16_t* s : {u"alpha", u"Beta", u"betamax"})
        cb->AddString(s);
    // The strings were added after Create, so the exchange during Create had nothing to select;
    // this second load finds them.
    dlg.UpdateData(FALSE);
    auto* slider = dynamic_cast<CSliderCtrl*>(dlg.GetDlgItem(ID_SLIDER));
    EXPECT_EQ(slider->GetPos(), 30);
    EXPECT_EQ(slider->GetRangeMax(), 40);
    // The list box matches by prefix: "tw" fits "two" but not "three".
    EXPECT_EQ(lb->GetCurSel(), 1);
    // The combo needs the whole string but ignores case: "beta" is "Beta" and not "betamax".
    EXPECT_EQ(cb->GetCurSel(), 1);
    slider->SetPos(12);
    lb->SetCurSel(2);
    cb->SetCurSel(2);
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_slider, 12);
    EXPECT_EQ(dlg.m_lbText, CString(u"three"));
    EXPECT_EQ(dlg.m_cbText, CString(u"betamax"));
    // No exact match: a drop-down shows the text itself.
    dlg.m_cbText = u"bet";
    dlg.UpdateData(FALSE);
    // "bet" begins two of the entries but equals none, so nothing is selected and the edit part
    // carries the text.
    EXPECT_EQ(Text(dlg, ID_COMBO), CString(u"bet"));
    dlg.DestroyWindow();
}

TEST_F(DlgData, NextDlgCtrlSkipsDisabledAndHiddenControls)
{
    DataDlg dlg;
    dlg.m_bindControls = false;
    ASSERT_TRUE(dlg.Create(0));
    dlg.ShowWindow(SW_SHOW);
    dlg.GetWidget()->activateWindow();
    // Looks only at the edits and the list; if the focus is on another control the result is null
    // and the comparison fails.
    auto focus = [&dlg]() -> CWnd* {
        for (int id : {int(ID_REAL), int(ID_SMALL), int(ID_LIST), int(ID_BUDDY), int(ID_NAME)})
            if (dlg.GetDlgItem(id)->GetWidget() == dlg.GetWidget()->focusWidget())
                return dlg.GetDlgItem(id);
        return nullptr;
    };
    dlg.GetDlgItem(ID_SMALL)->EnableWindow(FALSE);
    dlg.GetDlgItem(ID_LIST)->ShowWindow(SW_HIDE);
    dlg.GotoDlgCtrl(dlg.GetDlgItem(ID_REAL));
    ASSERT_EQ(focus(), dlg.GetDlgItem(ID_REAL));
    dlg.NextDlgCtrl();
    // From ID_REAL the walk passes the disabled ID_SMALL and the hidden ID_LIST.
    EXPECT_EQ(focus(), dlg.GetDlgItem(ID_BUDDY));
    dlg.PrevDlgCtrl();
    EXPECT_EQ(focus(), dlg.GetDlgItem(ID_REAL));
    // Wrapping round from the first control.
    dlg.PrevDlgCtrl();
    EXPECT_EQ(focus(), dlg.GetDlgItem(ID_NAME));
    dlg.DestroyWindow();
}

} // namespace
