// The about box and the splash: the face and outline from the bitmap, the texts from the
// profile, the control places per resolution, the link and its colour for the rest of the run.
#include "editorwindows.h"
#include "helpbrowser.h"
#include "urlcatcher.h"
#include "vx/frame/aboutdlg.h"

#include "vx/base/file.h"
#include "vx/base/profile.h"
#include "vx/document/doctemplate.h"
#include "vx/document/vxdlg.h"
#include "vx/ui/menu.h"
#include "vx/ui/cursor.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/dlg.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QPalette>
#include <QtGui/QRegion>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using frametest::LoadPack;

// Gives a plain UTF-16 string, so that the EXPECT macros compare text by content with u""
// literals.
std::u16string U(const CString& s) { return std::u16string(s.GetString()); }

// Runs each test under a profile of its own with known user and company names, and puts the former
// key, name and resource state back afterwards. The helpers read controls by their id and act on a
// box while its modal loop runs.
class AboutBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Later tests of the program expect no library when none was loaded before.
        hadResources = vx::CurrentResourceLibrary() != nullptr;
        LoadPack();
        keptKey = vx::CurrentProfile().RegistryKey();
        keptName = vx::CurrentProfile().ProfileName();
        // The key and name are switched before anything is written, so the values below land in
        // the test's profile and not in the one that was current.
        vx::CurrentProfile().SetRegistryKey(u"Vellix");
        vx::CurrentProfile().SetProfileName(u"AboutBoxTest");
        vx::CurrentProfile().WriteProfileStringW(u"Settings", u"UserName", u"Kiss Anna");
        vx::CurrentProfile().WriteProfileStringW(u"Settings", u"CompanyName", u"Minta Bt.");
        vx::CurrentProfile().WriteProfileStringW(u"Settings", u"ProductVersion", u"");
    }
    void TearDown() override
    {
        // Handlers are global to the process, so none may outlive the test that set it.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        vx::CurrentProfile().SetRegistryKey(keptKey);
        vx::CurrentProfile().SetProfileName(keptName);
        if (!hadResources)
            vx::SetResourceLibrary(nullptr);
    }
    // Queues the action for the next turn of the event loop. It must be called before DoModal or
    // the command that opens a box: those calls block, and their modal loop is what runs the
    // action. Locals captured by reference stay alive because the caller is still waiting in that
    // call.
    static void Answer(std::function<void()> f) { QTimer::singleShot(0, [f] { f(); }); }
    // A control that does not exist gives an empty string, so a missing one shows up as a failed
    // text comparison.
    static CString Text(const CWnd& dlg, int id)
    {
        CString s;
        if (CWnd* c = dlg.GetDlgItem(id))
            c->GetWindowText(s);
        return s;
    }
    // The window rectangle comes in screen coordinates and is turned into the dialog's client
    // coordinates, the form a mouse message carries in its lParam. The control must exist.
    static POINT CentreOf(const CWnd& dlg, int id)
    {
        CRect r;
        dlg.GetDlgItem(id)->GetWindowRect(&r);
        dlg.ScreenToClient(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Reads the colour from the palette of the link control, 134, and so checks what is shown and
    // not only what CAboutBox::LinkColor() reports.
    static QColor LinkColour(const CWnd& dlg)
    {
        return dlg.GetDlgItem(134)->GetWidget()->palette().color(QPalette::WindowText);
    }
    std::u16string keptKey, keptName;
    bool hadResources = false;
};

TEST_F(AboutBox, ControlPlacesFollowTheResolution)
{
    // From 96 to 144 dpi only the bottom edges move: the OK button stays at 333, 263 and grows
    // from 21 to 31 high, the link from 13 to 19.
    struct Case {
        int dpi;
        int id;
        RECT rect;
    } cases[] = {
        {96, 130, {23, 168, 323, 186}},  {96, 131, {23, 186, 373, 203}}, {96, 134, {23, 203, 223, 216}},
        {96, 133, {23, 273, 323, 286}},  {96, 132, {23, 258, 323, 271}}, {96, 137, {23, 231, 373, 244}},
        {96, IDOK, {333, 263, 421, 284}}, {144, 130, {23, 168, 323, 187}}, {144, 131, {23, 186, 373, 205}},
        {144, 134, {23, 203, 223, 222}}, {144, IDOK, {333, 263, 421, 294}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, control " << c.id);
        // Without this flag an id missing from the places would compare nothing and the case would
        // pass.
        bool found = false;
        for (const vx::AboutControlPlace& place : vx::AboutControlPlaces(c.dpi)) {
            if (place.id != c.id)
                continue;
            found = true;
            EXPECT_EQ(place.rect.left, c.rect.left);
            EXPECT_EQ(place.rect.top, c.rect.top);
            EXPECT_EQ(place.rect.right, c.rect.right);
            EXPECT_EQ(place.rect.bottom, c.rect.bottom);
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(AboutBox, OpensShapedWithTheProfileTexts)
{
    // An empty ProductVersion falls back to the box's own version line; a filled one is shown as
    // it stands.
    struct Case {
        const char16_t* version;
        const char16_t* shown;
    } cases[] = {{u"", u"5.0. verzió"}, {u"5.0.12", u"5.0.12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(QString::fromUtf16(c.version).toStdString()));
        vx::CurrentProfile().WriteProfileStringW(u"Settings", u"ProductVersion", c.version);
        CAboutDlg box;
        QSize size;
        bool cornerOutside = false, middleInside = false, okShown = false;
        CString version, user, company;
        // The values are collected while the box is open and compared after DoModal has returned,
        // when the controls may be gone.
        Answer([&] {
            QWidget* w = box.GetWidget();
            size = w->size();
            // The two points work together: a widget without a mask gives an empty region, which
            // would pass the corner check but fail the one for the middle.
            cornerOutside = !w->mask().contains(QPoint(0, 0));
            middleInside = w->mask().contains(QPoint(240, 150));
            okShown = box.GetDlgItem(IDOK)->IsWindowVisible() != FALSE;
            version = Text(box, 130);
            user = Text(box, 132);
            company = Text(box, 133);
            // Ends the modal loop as a press on OK would; without it DoModal would not return.
            box.SendMessage(WM_COMMAND, IDOK);
        });
        EXPECT_EQ(box.DoModal(), IDOK);
        EXPECT_EQ(size, QSize(482, 295));
        EXPECT_TRUE(cornerOutside);
        EXPECT_TRUE(middleInside);
        EXPECT_TRUE(okShown);
        EXPECT_EQ(U(version), c.shown);
        EXPECT_EQ(U(user), u"Kiss Anna");
        EXPECT_EQ(U(company), u"Minta Bt.");
    }
}

TEST_F(AboutBox, LinkShowsTheAddressAndTurnsPurpleForTheRun)
{
    // Takes the web addresses in place of the desktop's browser, so the test can count and compare
    // them.
    frametest::UrlCatcher catcher{"http", "https"};
    const CString address = vx::LoadStringOrEmpty(vx::kIdsMakerWebAddress);
    ASSERT_FALSE(address.IsEmpty());
    {
        CAboutSplashDlg first;
        ASSERT_TRUE(first.ShowSplash());
        EXPECT_EQ(LinkColour(first), QColor(0, 0, 255));
        // The cursor question over the link shows the address; over the face the idle prompt.
        HWND link = first.GetDlgItem(134)->GetSafeHwnd();
        // The wParam names the window under the cursor; the lParam holds the client area hit code,
        // 1, and the mouse message. TRUE means the dialog has set the cursor itself, FALSE leaves
        // it to the default.
        EXPECT_TRUE(first.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(link), MAKELPARAM(1, WM_MOUSEMOVE)));
        EXPECT_EQ(U(vx::GetMainFrameStatusText()), U(address));
        EXPECT_FALSE(first.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(first.GetSafeHwnd()),
                                       MAKELPARAM(1, WM_MOUSEMOVE)));
        EXPECT_EQ(U(vx::GetMainFrameStatusText()), U(vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE)));
        // A press on the face opens nothing.
        first.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 40));
        EXPECT_TRUE(catcher.urls.empty());
        // The colour belongs to the class and not to one box, so blue is found here only if
        // nothing earlier in the same process has followed the link.
        EXPECT_EQ(CAboutBox::LinkColor(), RGB(0, 0, 255));
        const POINT on = CentreOf(first, 134);
        // The press goes to the dialog and not to the link control, so the dialog has to find the
        // link from the point.
        first.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on.x, on.y));
        // An ASSERT, because the next line reads the first entry.
        ASSERT_EQ(catcher.urls.size(), 1u);
        EXPECT_EQ(catcher.urls[0], QString::fromUtf16(address.GetString()));
        EXPECT_EQ(LinkColour(first), QColor(128, 0, 128));
    }
    EXPECT_EQ(CAboutBox::LinkColor(), RGB(128, 0, 128));
    // A box of the other class, made after the first is gone, must start out purple: the visited
    // state outlasts the object.
    CAboutDlg later;
    QColor colour;
    Answer([&] {
        colour = LinkColour(later);
        later.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(later.DoModal(), IDOK);
    EXPECT_EQ(colour, QColor(128, 0, 128));
}

TEST_F(AboutBox, SplashShowsWithoutOkAndGoesWithItsObject)
{
    // QPointer turns null when the widget is deleted, so it can be asked after the splash has gone
    // out of scope.
    QPointer<QWidget> shown;
    {
        CAboutSplashDlg splash;
        // ShowSplash returns with the window still open, unlike DoModal, so the checks follow
        // directly without Answer.
        ASSERT_TRUE(splash.ShowSplash());
        ASSERT_TRUE(splash.GetSafeHwnd());
        EXPECT_TRUE(splash.IsWindowVisible());
        EXPECT_FALSE(splash.GetDlgItem(IDOK)->IsWindowVisible());
        CString caption;
        splash.GetWindowText(caption);
        EXPECT_EQ(U(caption), U(vx::LoadStringOrEmpty(90)));
        EXPECT_EQ(splash.GetWidget()->size(), QSize(482, 295));
        shown = splash.GetWidget();
    }
    // No event loop runs here, so a deletion put off with deleteLater has to be carried out by
    // hand. The check then accepts a deleted widget or a hidden one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
}

TEST_F(AboutBox, CommandOpensTheAboutBox)
{
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    // A fatal failure inside the helper returns only from the helper; the wrapper ends the test
    // too, before the frame pointer is used.
    ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    bool opened = false;
    // Queued first, since SendMessage does not return until the box is closed. The cast gives null
    // for another kind of window, and the opened flag carries that out to the check after the
    // call.
    Answer([&] {
        auto* box = dynamic_cast<CAboutDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        opened = box != nullptr;
        if (box) {
            EXPECT_EQ(box->m_bSplash, 0);
            EXPECT_TRUE(box->GetDlgItem(IDOK)->IsWindowVisible());
            box->SendMessage(WM_COMMAND, IDOK);
        }
    });
    frame->SendMessage(WM_COMMAND, 57664, 0);
    EXPECT_TRUE(opened);
    frametest::CloseEditorWindows(app, frame);
}

// "&Névjegy" of the Help menu, without a label and with one, is the about box with the version.
TEST_F(AboutBox, TheHelpMenusAboutItemShowsTheVersion)
{
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    // The frame's default menu and the document template's shared menu are separate, so the item
    // is looked up in each.
    for (HMENU bar : {frame->m_hMenuDefault, static_cast<HMENU>(app->GetDocTemplate()->m_hMenuShared)}) {
        ASSERT_TRUE(bar);
        UINT about = 0;
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            HMENU popup = GetSubMenu(bar, i);
            // An entry that opens no popup gives a null handle and is passed over.
            for (int j = 0; popup && j < GetMenuItemCount(popup); ++j) {
                CString text;
                CMenu::FromHandle(popup)->GetMenuString(UINT(j), text, MF_BYPOSITION);
                if (text == CString(u"&Névjegy"))
                    about = GetMenuItemID(popup, j);
            }
        }
        // Zero means the label was not found. Otherwise the id read from the menu itself is sent,
        // so the test follows the item and not a fixed number.
        ASSERT_NE(about, 0u);
        CString version;
        Answer([&] {
            if (auto* box = dynamic_cast<CAboutDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()))) {
                version = Text(*box, 130);
                box->SendMessage(WM_COMMAND, IDOK);
            }
        });
        frame->SendMessage(WM_COMMAND, about, 0);
        // The editor's profile names no version of its own: the version line of the box.
        EXPECT_EQ(U(version), u"5.0. verzió");
    }
    frametest::CloseEditorWindows(app, frame);
}

} // namespace

namespace {

TEST_F(AboutBox, HelpCommandsOpenTheirPagesFromTheProgramFolder)
{
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    // The program's folder, where the build puts the pages; the desktop's opener stands aside.
    vx::SetProgramPathForTests(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/VxDesigner");
    frametest::HelpBrowser browser(true);
    vx::ScriptMessageBoxes({});
    const QString help = QString::fromUtf8(VxTestPath("VX_PROGRAM_FOLDER")) + QStringLiteral("/help/");
    // The order matters: a row with mode 0 keeps the mode set by the row before, so the last three
    // run in professional mode. Command 803 appears twice because its page depends on the mode.
    struct Case {
        int mode; // 0: as the frame stands
        UINT command;
        const char* page;
    } cases[] = {
        {VX_MODE_EXPRESS, 803, "001/000901lessonExpress.html"},
        {VX_MODE_PROFESSIONAL, 803, "001/003101lessonProfessional.html"},
        {0, 804, "about.html"},
        {0, 57667, "opening.html"},
        {0, 57670, "opening.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        if (c.mode == VX_MODE_EXPRESS)
            frame->EnterExpressMode(1);
        else if (c.mode == VX_MODE_PROFESSIONAL)
            frame->EnterProfessionalMode(1);
        // Pages and message boxes add up over the cases, so each case compares with the counts
        // taken just before its command.
        const size_t pages = browser.Pages().size();
        const size_t boxes = vx::MessageBoxRecord().size();
        frame->SendMessage(WM_COMMAND, c.command, 0);
        // Events are run until the page arrives, as it need not be there when SendMessage returns.
        // The ASSERT protects the back() below from an empty list.
        ASSERT_TRUE(frametest::HelpBrowser::RunUntil([&] { return browser.Pages().size() > pages; }));
        EXPECT_EQ(vx::MessageBoxRecord().size(), boxes) << "the page opens without a message";
        const QString path = QString::fromStdString(browser.Pages().back());
        // Canonical paths make two spellings of one file equal, with links and dots resolved. A
        // missing file gives an empty path, and two of those would match, so the next line also
        // asks that the file exists.
        EXPECT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(help + QString::fromUtf8(c.page)).canonicalFilePath());
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
    // Without the page the help cannot start, and says so.
    vx::SetProgramPathForTests(std::string(VxTestPath("VX_TESTING_DIR")) + "/nowhere/VxDesigner");
    const size_t pages = browser.Pages().size();
    const size_t before = vx::MessageBoxRecord().size();
    frame->SendMessage(WM_COMMAND, 804, 0);
    // Cleared before the ASSERT below, which would leave the test at once on failure.
    vx::SetProgramPathForTests("");
    EXPECT_EQ(browser.Pages().size(), pages);
    const auto boxes = vx::MessageBoxRecord();
    // Exactly one new message, and already recorded when the command returns: a missing page is
    // reported without waiting for events.
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(U(boxes.back().text), U(vx::LoadStringOrEmpty(61703)));
    vx::ScriptMessageBoxes({}, false);
    frametest::CloseEditorWindows(app, frame);
}

// A desktop without a browser: the opener fails, and the user is told so with the page's place
// (the page itself is there).
TEST_F(AboutBox, HelpWithoutABrowserSaysSoAndNamesThePage)
{
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
    vx::SetProgramPathForTests(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/VxDesigner");
    frametest::HelpBrowser browser(false);
    // One OK for each of the two cases, as each command ends in one message box.
    vx::ScriptMessageBoxes({IDOK, IDOK});
    // The lesson's page follows the mode; the help's opening page is one.
    struct Case {
        UINT command;
        const char* page;
    } cases[] = {{803, ".html"}, {57670, "opening.html"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const size_t before = vx::MessageBoxRecord().size();
        frame->SendMessage(WM_COMMAND, c.command, 0);
        // The message is waited for, since the failure of the opener may be reported after the
        // command has returned.
        ASSERT_TRUE(frametest::HelpBrowser::RunUntil([&] { return vx::MessageBoxRecord().size() > before; }));
        const vx::MessageBoxCall box = vx::MessageBoxRecord().back();
        const QString text = QString::fromUtf16(box.text.GetString());
        EXPECT_TRUE(text.startsWith(QStringLiteral("A Súgó nem indítható: nem található böngésző"))) << text.toStdString();
        // The page must be given as an absolute path on a line of its own, at the very end of the
        // text: a line break and a slash, then the help folder, then the page's name.
        EXPECT_TRUE(text.contains(QStringLiteral("\n/")) && text.contains(QStringLiteral("/help/")) &&
                    text.endsWith(QString::fromUtf8(c.page)))
            << text.toStdString();
        // A bit test, because the type holds the button flags as well as the icon.
        EXPECT_TRUE(box.type & MB_ICONEXCLAMATION);
    }
    vx::SetProgramPathForTests("");
    vx::ScriptMessageBoxes({}, false);
    frametest::CloseEditorWindows(app, frame);
}

} // namespace
