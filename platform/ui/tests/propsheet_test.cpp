/*
 * Drives property sheets and wizards through tabs, buttons and window messages, and checks which
 * page notifications arrive and in what order. The pages append "name:event" entries to one log
 * vector in the fixture, so the order can be followed across pages. Fields set on a page make it
 * refuse a step, redirect it, or act from inside its own activation. A test usually builds the
 * pages and the sheet on the stack, clears the log just before the step of interest, and then
 * compares the whole log. The wizard tests reuse the same pages and fixture with the sheet
 * switched to wizard mode before it is created.
 */
#include "vx/ui/propsheet.h"

#include "vx/testing/testapp.h"
#include "vx/ui/msgbox.h"

#include <QtCore/QTimer>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The one edit control of a page, which DoDataExchange ties to m_value.
constexpr int IDC_VALUE = 1100;

// Builds the page's dialog in memory, so no resource library is needed. The caption also ends up
// as the text of the page's tab.
vx::DialogTemplate PageTemplate(const char16_t* caption, short cx = 120, short cy = 60)
{
    vx::DialogTemplate t;
    t.cx = cx;
    t.cy = cy;
    t.style = WS_CHILD | WS_CAPTION;
    t.caption = caption;
    vx::DialogControl c;
    c.className = u"Edit";
    c.id = IDC_VALUE;
    c.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    c.x = 5;
    c.y = 5;
    c.cx = 60;
    c.cy = 12;
    t.controls.push_back(c);
    return t;
}

// A page that logs its notifications and can be told how to answer them.
class LogPage : public CPropertyPage {
public:
    // The log is held by reference and must outlive the page. A non-zero id becomes the page's
    // template id, by which another page's Next or Back result can name it as a target.
    LogPage(const char16_t* name, std::vector<std::string>& log, UINT id = 0)
        : CPropertyPage(PageTemplate(name)), m_log(log), m_name(QString::fromUtf16(name).toStdString())
    {
        m_nIDTemplate = id;
    }
    int m_value = 0;
    bool m_refuseActive = false;
    bool m_refuseKill = false;
    bool m_refuseApply = false;
    bool m_refuseCancel = false;
    // The results of Next and Back. The default 0 moves to the neighbouring page.
    LRESULT m_next = 0;
    LRESULT m_back = 0;
    BOOL m_finish = TRUE;
    // Runs inside the activation, which lets a test press buttons or change controls at that
    // moment.
    std::function<void(LogPage&)> m_onActive;

    BOOL OnSetActive() override
    {
        // Logged before the refusal is considered, so a page that refuses activation still leaves
        // an "active" entry.
        Log("active");
        if (m_refuseActive)
            return FALSE;
        // The base class does its part first; the hook then works on a page that has been set up.
        CPropertyPage::OnSetActive();
        if (m_onActive)
            m_onActive(*this);
        return TRUE;
    }
    BOOL OnKillActive() override
    {
        Log("kill");
        // The base call runs the data exchange, so text that cannot be converted makes the page
        // refuse to be left even when m_refuseKill is false.
        return m_refuseKill ? FALSE : CPropertyPage::OnKillActive();
    }
    BOOL OnApply() override
    {
        Log("apply");
        return m_refuseApply ? FALSE : CPropertyPage::OnApply();
    }
    void OnReset() override { Log("reset"); }
    BOOL OnQueryCancel() override
    {
        Log("querycancel");
        // The sense is turned round: TRUE lets the cancel go on.
        return !m_refuseCancel;
    }
    LRESULT OnWizardNext() override
    {
        Log("next");
        return m_next;
    }
    LRESULT OnWizardBack() override
    {
        Log("back");
        return m_back;
    }
    BOOL OnWizardFinish() override
    {
        Log("finish");
        return m_finish;
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        // The conversion has to come before the range check, which tests the converted value. "42"
        // is stored and passes, "x" fails in the conversion, and "100" would fail only in the
        // check.
        DDX_Text(pDX, IDC_VALUE, m_value);
        DDV_MinMaxInt(pDX, m_value, 0, 99);
    }

private:
    // Page "B" losing activation gives "B:kill".
    void Log(const char* what) { m_log.push_back(m_name + ":" + what); }
    std::vector<std::string>& m_log;
    std::string m_name;
};

class PropSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        // Makes message boxes go to a record in place of the screen, so a page with bad data
        // cannot stop the test waiting for a user.
        vx::ScriptMessageBoxes({});
    }
    void TearDown() override { vx::ScriptMessageBoxes({}, false); }
    // The click is sent, not posted, so its effects are complete on return. A failed ASSERT leaves
    // only this helper; the calling test runs on.
    static void Click(CPropertySheet& s, int id)
    {
        CWnd* b = s.GetDlgItem(id);
        ASSERT_NE(b, nullptr);
        b->SendMessage(BM_CLICK);
    }
    // A null window gives an empty string, so a missing control shows up as a failed comparison
    // and not as a crash.
    static CString Text(CWnd* w)
    {
        CString s;
        if (w)
            w->GetWindowText(s);
        return s;
    }
    // Lives in the fixture, so it outlasts the pages that a test creates on its stack.
    std::vector<std::string> log;
};

TEST_F(PropSheet, PagesGetWindowsWhenFirstShownAndTabsSwitchThem)
{
    LogPage a(u"Alpha", log), b(u"Beta", log), c(u"Gamma", log);
    CPropertySheet sheet(u"Sheet");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    sheet.AddPage(&c);
    // Chosen before Create, so Beta is the first page to be shown and the only one to get a
    // window; Alpha's handle is still null below.
    sheet.SetActivePage(1);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    ASSERT_TRUE(sheet.Create());
    EXPECT_EQ(sheet.GetPageCount(), 3);
    EXPECT_EQ(sheet.GetActivePage(), &b);
    EXPECT_EQ(a.m_hWnd, nullptr);
    ASSERT_NE(b.m_hWnd, nullptr);
    EXPECT_EQ(b.GetParent(), &sheet);
    CTabCtrl* tab = sheet.GetTabControl();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetItemCount(), 3);
    EXPECT_EQ(tab->GetItemText(2), CString(u"Gamma"));
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_NE(sheet.GetDlgItem(ID_APPLY_NOW), nullptr);

    // A click on a tab goes through the pages' kill and set-active.
    log.clear();
    // Changes the Qt tab bar itself, so the change reaches the sheet the way a user's click does.
    qobject_cast<QTabBar*>(tab->GetWidget())->setCurrentIndex(2);
    EXPECT_EQ(sheet.GetActivePage(), &c);
    // Gamma gets its window in this step. Alpha was never shown and leaves no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"Beta:kill", "Gamma:active"}));
    EXPECT_FALSE(b.IsWindowVisible());
    EXPECT_TRUE(c.IsWindowVisible());

    // A page with bad data keeps the focus; the tab goes back.
    c.SetDlgItemText(IDC_VALUE, u"x");
    log.clear();
    // "x" is not a number, so Gamma's data exchange fails while the page is being left. The sheet
    // keeps the page, sets the tab selection back to 2, and one message box is recorded.
    qobject_cast<QTabBar*>(tab->GetWidget())->setCurrentIndex(0);
    EXPECT_EQ(sheet.GetActivePage(), &c);
    EXPECT_EQ(tab->GetCurSel(), 2);
    EXPECT_EQ(vx::MessageBoxRecord().size(), 1u);
    sheet.DestroyWindow();
}

TEST_F(PropSheet, OkAppliesEveryMadePageAndApplyFollowsSetModified)
{
    LogPage a(u"A", log), b(u"B", log), c(u"C", log);
    CPropertySheet sheet(u"Sheet");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    sheet.AddPage(&c);
    ASSERT_TRUE(sheet.Create());
    CWnd* apply = sheet.GetDlgItem(ID_APPLY_NOW);
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->IsWindowEnabled());
    a.SetModified();
    EXPECT_TRUE(apply->IsWindowEnabled());
    // Gives B a window as well. C is never shown, so it stays without one.
    sheet.SetActivePage(1);
    b.SetDlgItemText(IDC_VALUE, u"42");
    log.clear();
    Click(sheet, ID_APPLY_NOW);
    // The current page is checked first; only pages that have windows are applied.
    EXPECT_EQ(log, (std::vector<std::string>{"B:kill", "A:apply", "B:apply"}));
    EXPECT_EQ(b.m_value, 42);
    // A successful apply clears the pages' modified marks, and the button goes back to disabled.
    EXPECT_FALSE(apply->IsWindowEnabled());
    EXPECT_FALSE(a.IsModified());
    EXPECT_NE(sheet.m_hWnd, nullptr);

    // A page that refuses its data keeps the sheet open.
    a.m_refuseApply = true;
    log.clear();
    Click(sheet, IDOK);
    EXPECT_NE(sheet.m_hWnd, nullptr);
    a.m_refuseApply = false;
    Click(sheet, IDOK);
    // Once the pages accept, OK destroys the window, but the sheet object lives on and still holds
    // the result.
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    EXPECT_EQ(sheet.GetResult(), IDOK);
}

TEST_F(PropSheet, CancelAsksTheCurrentPageThenResetsAll)
{
    LogPage a(u"A", log), b(u"B", log);
    CPropertySheet sheet(u"Sheet");
    // Has to be set before Create, which decides whether there is an Apply button.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    ASSERT_TRUE(sheet.Create());
    EXPECT_EQ(sheet.GetDlgItem(ID_APPLY_NOW), nullptr);
    // Shows B, so both pages have windows when the reset comes.
    sheet.SetActivePage(&b);
    b.m_refuseCancel = true;
    log.clear();
    Click(sheet, IDCANCEL);
    // The refusal ends the cancel at once: A is not asked and nobody is reset.
    EXPECT_EQ(log, (std::vector<std::string>{"B:querycancel"}));
    EXPECT_NE(sheet.m_hWnd, nullptr);
    b.m_refuseCancel = false;
    log.clear();
    // Closing the window takes the same path as the Cancel button: the current page is asked, then
    // the pages are reset in order.
    sheet.SendMessage(WM_CLOSE);
    EXPECT_EQ(log, (std::vector<std::string>{"B:querycancel", "A:reset", "B:reset"}));
    EXPECT_EQ(sheet.GetResult(), IDCANCEL);
}

TEST_F(PropSheet, RemovingTheActivePageShowsANeighbour)
{
    LogPage a(u"A", log), b(u"B", log), c(u"C", log);
    CPropertySheet sheet(u"Sheet");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    ASSERT_TRUE(sheet.Create());
    // Added after the sheet was created, so its tab must appear at once.
    sheet.AddPage(&c);
    EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 3);
    sheet.SetActivePage(1);
    // Takes out the current page. C moves from index 2 to 1 and becomes active there, so the
    // active index stays 1 while the page behind it changes.
    sheet.RemovePage(1);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    // Only B's window is gone; the page object belongs to the test and stays valid.
    EXPECT_EQ(b.m_hWnd, nullptr);
    EXPECT_EQ(sheet.GetActivePage(), &c);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(sheet.GetTabControl()->GetItemCount(), 2);
    EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 1);
    sheet.DestroyWindow();
}

TEST_F(PropSheet, DoModalRunsUntilAButtonEndsIt)
{
    LogPage a(u"A", log);
    // Runs inside DoModal while the page is activated. The OK command is posted, not sent, so it
    // is handled by the modal loop after the activation has finished.
    a.m_onActive = [](LogPage& p) {
        p.SetDlgItemText(IDC_VALUE, u"7");
        p.GetSheet()->PostMessage(WM_COMMAND, IDOK, 0);
    };
    CPropertySheet sheet(u"Sheet");
    sheet.AddPage(&a);
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // The text "7" has been moved into the member before the page's window was destroyed.
    EXPECT_EQ(a.m_value, 7);
    EXPECT_EQ(a.m_hWnd, nullptr);

    CPropertySheet empty(u"Empty");
    // With no pages there is nothing to show, so the call returns -1 without waiting for a button.
    EXPECT_EQ(empty.DoModal(), -1);
}

TEST_F(PropSheet, CallbackSeesTheTemplateBeforeTheWindowIsMade)
{
    // The callback is a plain function pointer, so the lambda can capture nothing and reports
    // through statics. They are reset below because statics keep their values if the test runs
    // again in the same process.
    static DWORD seenStyle;
    static int calls;
    seenStyle = 0;
    calls = 0;
    LogPage a(u"A", log);
    CPropertySheet sheet(u"Sheet");
    sheet.AddPage(&a);
    sheet.SetTitle(u"Shape", PSH_PROPTITLE);
    sheet.m_psh.dwFlags |= PSH_USECALLBACK;
    sheet.m_psh.pfnCallback = [](HWND, UINT msg, LPARAM lParam) -> int {
        ++calls;
        // Only for this message is lParam read as a dialog template; the other call is just
        // counted.
        if (msg == PSCB_PRECREATE) {
            auto* t = reinterpret_cast<vx::DialogTemplate*>(lParam);
            t->exStyle |= WS_EX_TOOLWINDOW;
            seenStyle = t->style;
        }
        return 0;
    };
    ASSERT_TRUE(sheet.Create());
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(seenStyle & WS_CAPTION);
    // The bit set by the callback reached the window, which shows that the window was made from
    // the changed template.
    EXPECT_TRUE(sheet.GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_EQ(sheet.GetWidget()->windowTitle(), QStringLiteral("Shape tulajdonságai"));
    sheet.DestroyWindow();
}

TEST_F(PropSheet, OnlyThePropertyTitleStyleShowsTheCaptionAsProperties)
{
    struct Case {
        const char16_t* caption;
        UINT style;           // given to SetTitle (-1: not called)
        DWORD headerFlags;    // set in the header directly
        const char* shown;
    } cases[] = {
        {u"Objektum", UINT(-1), 0, "Objektum"},
        {u"Objektum", 0, 0, "Objektum"},
        {u"Objektum", PSH_PROPTITLE, 0, "Objektum tulajdonságai"},
        {u"Objektum", UINT(-1), PSH_PROPTITLE, "Objektum tulajdonságai"},
        // SetTitle replaces the header's title style.
        {u"Háttér", 0, PSH_PROPTITLE, "Háttér"},
        // Other style bits are not the title's.
        {u"Háttér", PSH_WIZARD, 0, "Háttér"},
    };
    // The table uses -1 for "not called" because 0 is itself a meaningful style: it asks for a
    // title without the added word.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        LogPage a(u"A", log);
        CPropertySheet sheet(c.caption);
        sheet.AddPage(&a);
        // Set ahead of SetTitle, so the row with style 0 can show that the call takes
        // PSH_PROPTITLE away again.
        sheet.m_psh.dwFlags |= c.headerFlags;
        if (c.style != UINT(-1))
            sheet.SetTitle(c.caption, c.style);
        // The caption itself stays as given, whatever the title shows.
        EXPECT_EQ(QString::fromUtf16(sheet.m_psh.pszCaption).toStdString(), QString::fromUtf16(c.caption).toStdString());
        // Guards the row that passes PSH_WIZARD: a title style must not turn the sheet into a
        // wizard.
        EXPECT_FALSE(sheet.m_psh.dwFlags & PSH_WIZARD);
        ASSERT_TRUE(sheet.Create());
        EXPECT_EQ(sheet.GetWidget()->windowTitle().toStdString(), c.shown);
        sheet.DestroyWindow();
    }

    // A title set on the shown sheet changes the title bar at once; setting it twice does not
    // add the word twice.
    LogPage a(u"A", log);
    CPropertySheet sheet(u"Sheet");
    sheet.AddPage(&a);
    ASSERT_TRUE(sheet.Create());
    sheet.SetTitle(u"Vonalkód", PSH_PROPTITLE);
    // The argument is the sheet's own caption pointer. The caption is stored without the added
    // word, so the second call produces the same title again.
    sheet.SetTitle(sheet.m_psh.pszCaption, PSH_PROPTITLE);
    EXPECT_EQ(sheet.GetWidget()->windowTitle().toStdString(), "Vonalkód tulajdonságai");
    // The wParam of 0 carries the style, so the word added before disappears along with the old
    // caption.
    sheet.SendMessage(PSM_SETTITLEW, 0, reinterpret_cast<LPARAM>(u"Táblázat"));
    EXPECT_EQ(sheet.GetWidget()->windowTitle().toStdString(), "Táblázat");
    sheet.DestroyWindow();
}

// ---- wizards

class PropWizard : public PropSheet {
protected:
    // Wizard mode has to be on before Create, which builds the buttons and leaves out the tabs. On
    // return the first page has been activated and its entry is already in the log.
    void Make(CPropertySheet& sheet, std::vector<LogPage*> pages)
    {
        for (LogPage* p : pages)
            sheet.AddPage(p);
        sheet.SetWizardMode();
        ASSERT_TRUE(sheet.Create());
    }
};

TEST_F(PropWizard, ButtonsFollowSetWizButtons)
{
    LogPage a(u"A", log), b(u"B", log);
    CPropertySheet sheet(u"Wizard");
    Make(sheet, {&a, &b});
    EXPECT_EQ(sheet.GetTabControl(), nullptr);
    CWnd* back = sheet.GetDlgItem(ID_WIZBACK);
    CWnd* next = sheet.GetDlgItem(ID_WIZNEXT);
    CWnd* finish = sheet.GetDlgItem(ID_WIZFINISH);
    ASSERT_TRUE(back && next && finish);
    // The posted flags and the button states they must lead to. Back is checked for being enabled,
    // not for being shown.
    struct Case {
        DWORD flags;
        bool backOn, nextShown, nextOn, finishShown, finishOn;
    };
    // In every row exactly one of Next and Finish is visible. With PSWIZB_BACK alone Next stays in
    // view but is disabled, and PSWIZB_DISABLEDFINISH does the same to Finish.
    const Case cases[] = {
        {PSWIZB_NEXT, false, true, true, false, false},
        {PSWIZB_BACK | PSWIZB_NEXT, true, true, true, false, false},
        {PSWIZB_BACK, true, true, false, false, false},
        {PSWIZB_FINISH, false, false, false, true, true},
        {PSWIZB_BACK | PSWIZB_FINISH, true, false, false, true, true},
        {PSWIZB_DISABLEDFINISH, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Pages post the message: it applies once delivered.
        sheet.PostMessage(PSM_SETWIZBUTTONS, 0, LPARAM(c.flags));
        vx::PumpMessages();
        EXPECT_EQ(bool(back->IsWindowEnabled()), c.backOn);
        EXPECT_EQ(bool(next->IsWindowVisible()), c.nextShown);
        EXPECT_EQ(bool(next->IsWindowEnabled()), c.nextOn);
        EXPECT_EQ(bool(finish->IsWindowVisible()), c.finishShown);
        EXPECT_EQ(bool(finish->IsWindowEnabled()), c.finishOn);
    }
    // A disabled button does nothing when clicked.
    sheet.SetWizardButtons(PSWIZB_BACK);
    log.clear();
    // The command goes straight to the sheet and bypasses the button, so the sheet itself must see
    // that Next is disabled; the empty log proves that the page was not asked.
    sheet.SendMessage(WM_COMMAND, ID_WIZNEXT, 0);
    EXPECT_TRUE(log.empty());
    // Only Back was set just before, yet this call shows and enables Finish under the new text and
    // hides Next.
    sheet.SetFinishText(u"OK");
    EXPECT_EQ(Text(finish), CString(u"OK"));
    EXPECT_TRUE(finish->IsWindowVisible() && finish->IsWindowEnabled());
    EXPECT_FALSE(next->IsWindowVisible());
    sheet.DestroyWindow();
}

TEST_F(PropWizard, NextAndBackFollowTheirResults)
{
    // The ids 501 to 503 are what a page returns to name a jump target.
    LogPage a(u"A", log, 501), b(u"B", log, 502), c(u"C", log, 503);
    CPropertySheet sheet(u"Wizard");
    Make(sheet, {&a, &b, &c});
    EXPECT_EQ(log, (std::vector<std::string>{"A:active"}));
    log.clear();
    sheet.SendMessage(WM_COMMAND, ID_WIZNEXT, 0);
    EXPECT_EQ(sheet.GetActivePage(), &b);
    EXPECT_EQ(log, (std::vector<std::string>{"A:next", "A:kill", "B:active"}));

    // -1 stays; a template id jumps.
    b.m_next = -1;
    sheet.SendMessage(WM_COMMAND, ID_WIZNEXT, 0);
    EXPECT_EQ(sheet.GetActivePage(), &b);
    b.m_back = 503;
    // B answers Back with 503, so the wizard goes forward to C although Back was pressed. C
    // returns 0, and the next Back leads to its neighbour B.
    sheet.SendMessage(WM_COMMAND, ID_WIZBACK, 0);
    EXPECT_EQ(sheet.GetActivePage(), &c);
    sheet.SendMessage(WM_COMMAND, ID_WIZBACK, 0);
    EXPECT_EQ(sheet.GetActivePage(), &b);

    // A page that refuses activation is passed in the direction of travel.
    b.m_back = 0;
    sheet.SendMessage(WM_COMMAND, ID_WIZBACK, 0);
    ASSERT_EQ(sheet.GetActivePage(), &a);
    b.m_refuseActive = true;
    log.clear();
    sheet.SendMessage(WM_COMMAND, ID_WIZNEXT, 0);
    EXPECT_EQ(sheet.GetActivePage(), &c);
    // B is tried and logs its entry, then refuses, and the search goes on to C. A is asked to let
    // go only once.
    EXPECT_EQ(log, (std::vector<std::string>{"A:next", "A:kill", "B:active", "C:active"}));
    EXPECT_FALSE(b.IsWindowVisible());

    // Finish asks the page; FALSE keeps the wizard.
    sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    c.m_finish = FALSE;
    // The Finish button was enabled just before, since the command of a disabled button is
    // ignored.
    sheet.SendMessage(WM_COMMAND, ID_WIZFINISH, 0);
    EXPECT_NE(sheet.m_hWnd, nullptr);
    c.m_finish = TRUE;
    sheet.SendMessage(WM_COMMAND, ID_WIZFINISH, 0);
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    EXPECT_EQ(sheet.GetResult(), ID_WIZFINISH);
}

TEST_F(PropWizard, APageWithNothingToDoPressesNextItself)
{
    LogPage a(u"A", log), b(u"B", log), c(u"C", log);
    // b passes itself from OnSetActive, as the database pages do.
    b.m_onActive = [](LogPage& p) { p.GetSheet()->PostMessage(PSM_PRESSBUTTON, PSBTN_NEXT); };
    c.m_onActive = [](LogPage& p) { p.GetSheet()->PostMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH); };
    CPropertySheet sheet(u"Wizard");
    Make(sheet, {&a, &b, &c});
    sheet.SendMessage(WM_COMMAND, ID_WIZNEXT, 0);
    // The press waits until the page change is over.
    EXPECT_EQ(sheet.GetActivePage(), &b);
    // Delivers the waiting press, which moves from B to C, and also the button flags that C posts
    // during its own activation; that is why Finish is visible below.
    vx::PumpMessages();
    EXPECT_EQ(sheet.GetActivePage(), &c);
    EXPECT_TRUE(sheet.GetDlgItem(ID_WIZFINISH)->IsWindowVisible());
    sheet.DestroyWindow();
}

TEST_F(PropWizard, ModalWizardEndsWithFinishPressedByAPage)
{
    LogPage a(u"A", log), b(u"B", log);
    // Sent, not posted, so the press arrives in the middle of the activation. The log must still
    // show the ordinary order of a page change.
    a.m_onActive = [](LogPage& p) { p.GetSheet()->SendMessage(PSM_PRESSBUTTON, PSBTN_NEXT); };
    b.m_onActive = [](LogPage& p) {
        // Finish is made available first, because the wizard does not start with it on this page.
        p.GetSheet()->SetWizardButtons(PSWIZB_FINISH);
        p.GetSheet()->SendMessage(PSM_PRESSBUTTON, PSBTN_FINISH);
    };
    CPropertySheet sheet(u"Wizard");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    sheet.SetWizardMode();
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    // Finish ends the wizard after asking only the current page: no "B:kill" and no apply entries
    // follow.
    EXPECT_EQ(log, (std::vector<std::string>{"A:active", "A:next", "A:kill", "B:active", "B:finish"}));

    // Escape cancels.
    log.clear();
    a.m_onActive = [](LogPage& p) {
        // Hands the key to the sheet's message filter directly, as the modal loop would do with a
        // real key press.
        MSG m{nullptr, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
        p.GetSheet()->PreTranslateMessage(&m);
    };
    CPropertySheet again(u"Wizard");
    again.AddPage(&a);
    again.AddPage(&b);
    again.SetWizardMode();
    EXPECT_EQ(again.DoModal(), IDCANCEL);
}

} // namespace
