// The launcher's first page offscreen: the link statics' commands, the hints and the hand over
// the links, the pictures of the page, its cells and its buttons, and the history dialog.
#include "launchsheet_fixture.h"

#include "vx/base/profile.h"
#include "vx/document/userprofile.h"
#include "vx/launcher/launchfirst.h"
#include "vx/launcher/launchhist.h"
#include "vx/launcher/launchsheet.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/app.h"
#include "vx/ui/cursor.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/propsheet.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace vx::launcher;
using namespace vx::profile;
using launchertest::N;
using launchertest::W;

namespace {

// Drives the launcher's first page and the history dialog by window messages while they are modal,
// then checks posted commands, texts and painted pixels. A test builds a CLaunchPropertySheet,
// gives WhenModal a body and calls DoModal, during which the body runs; most bodies end by posting
// IDCANCEL, since DoModal would otherwise not return. FirstPage puts a CommandRecorder in the main
// window's place and a RecordingApp in the application's, so what the page asks of either can be
// read afterwards. The string library is loaded once and shared by all the tests through a static.
std::shared_ptr<vx::ResourceLibrary> HistoryStrings()
{
    static std::shared_ptr<vx::ResourceLibrary> lib = launchertest::ShippedScripts(
        {"launcher.vxrc", "wizard.vxrc", "launchhist.vxrc", "launch2.vxrc"}, "STRINGTABLE\nBEGIN\n    22851 \"Mind\"\nEND\n");
    return lib;
}

// Stands for the main window: keeps the commands posted to it.
class CommandRecorder : public CWnd {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        // The low word of wParam is the command id; the notification code in the high word is
        // dropped. TRUE reports the command as handled.
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    std::vector<UINT> commands;
};

// Stands for the application: keeps the files it was asked to open.
class RecordingApp : public CWinApp {
public:
    RecordingApp() : CWinApp(u"VxLaunchFirstTest") {}
    CDocument* OpenDocumentFile(LPCTSTR path) override
    {
        opened.push_back(N(CString(path)));
        // No document is made: the path is recorded and the caller gets null, as after a failed
        // open.
        return nullptr;
    }
    std::vector<std::string> opened;
};

// The test framework builds a new fixture for each test, so the recorded commands and opened files
// start empty.
class FirstPage : public launchertest::WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        ASSERT_TRUE(HistoryStrings());
        // Comes after the base SetUp, so that this library is the one in force when a test builds
        // its sheet or dialog.
        vx::SetResourceLibrary(HistoryStrings());
        CLaunchPropertySheet::Settings() = 0;
        app = std::make_unique<RecordingApp>();
        // The recorder needs a real window, because the page's commands reach it as posted
        // messages. A small popup without a parent is enough.
        ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
        app->m_pMainWnd = &main;
    }
    void TearDown() override
    {
        // The application lets go of the main window before the window is destroyed, so it never
        // points at one that is gone.
        app->m_pMainWnd = nullptr;
        main.DestroyWindow();
        app.reset();
        WizardTest::TearDown();
    }
    // Writes files[0] as File1, files[1] as File2 and so on. Entries past the end of the list keep
    // their old values, so a caller going from a longer list to a shorter one must blank the rest
    // itself.
    static void SetRecent(const std::vector<std::string>& files)
    {
        vx::AppUserProfile().m_settings[kMaxMRU] = 4;
        for (size_t i = 0; i < files.size(); ++i)
            vx::CurrentProfile().WriteProfileStringW(u"Recent File List", W("File" + std::to_string(i + 1)),
                                                     W(files[i]));
    }
    // GetWindowRect answers in screen coordinates; they are turned into the page's client
    // coordinates, which mouse messages sent to the page carry.
    static CPoint CentreOf(CWnd& page, int id)
    {
        CRect r;
        page.GetDlgItem(id)->GetWindowRect(&r);
        page.ScreenToClient(&r);
        return r.CenterPoint();
    }
    std::unique_ptr<RecordingApp> app;
    CommandRecorder main;
};

TEST_F(FirstPage, ClickingTheLinksPostsTheirCommands)
{
    struct Case {
        int control;
        UINT command;
    };
    // Text and icon of one link are separate controls with the same command, so each is clicked on
    // its own.
    const Case cases[] = {{kIdcUpdateText, kIdCheckForUpdates},
                          {kIdcUpdateIcon, kIdCheckForUpdates},
                          {kIdcHelpText, kIdUserGuide},
                          {kIdcHelpIcon, kIdUserGuide}};
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        for (const Case& c : cases) {
            main.commands.clear();
            const CPoint at = CentreOf(first, c.control);
            // The button press goes to the page and not to the static, so the page has to find the
            // link from the point alone.
            first.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
            // The command is posted, not sent, so it reaches the recorder when the queue is
            // pumped.
            vx::PumpMessages();
            EXPECT_EQ(main.commands, std::vector<UINT>{c.command}) << c.control;
        }
        // Empty space of the page posts nothing.
        main.commands.clear();
        const CPoint open = CentreOf(first, kIdcTabs);
        first.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(open.x, open.y - 30));
        vx::PumpMessages();
        EXPECT_TRUE(main.commands.empty());
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// File1 alone decides: in the second case File2 names a file that exists, yet the button stays off
// because File1 is empty.
TEST_F(FirstPage, TheHistoryButtonNeedsARecentFile)
{
    struct Case {
        std::vector<std::string> recent;
        bool enabled;
    };
    vx::test::WriteAll(Path("a.lbx"), "x");
    const Case cases[] = {{{}, false}, {{"", Path("a.lbx")}, false}, {{Path("a.lbx")}, true}};
    for (const Case& c : cases) {
        // The profile keeps its values from case to case, and SetRecent with an empty list writes
        // no entry. Two blanks suffice because no case has more than two files.
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List", u"File1", u"");
        vx::CurrentProfile().WriteProfileStringW(u"Recent File List", u"File2", u"");
        SetRecent(c.recent);
        CLaunchPropertySheet sheet(FALSE);
        launchertest::WhenModal([&] {
            EXPECT_EQ(sheet.First().GetDlgItem(kIdcHistory)->IsWindowEnabled() != FALSE, c.enabled) << c.recent.size();
            sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    }
}

// The missing file in the middle leaves no gap: three.lbx is File3 in the profile but row 1 of the
// list, numbered 2. Column 0 holds the number, column 1 the bare name and column 2 the full path.
TEST_F(FirstPage, TheHistoryListsOnlyFilesThatExistNumberedInOrder)
{
    vx::test::WriteAll(Path("one.lbx"), "x");
    vx::test::WriteAll(Path("three.lbx"), "x");
    SetRecent({Path("one.lbx"), Path("gone.lbx"), Path("three.lbx")});
    launchertest::Script({IDOK, IDOK, IDOK});
    CHistoryDlg history;
    launchertest::WhenModal([&] {
        ASSERT_EQ(history.m_list.GetItemCount(), 2);
        EXPECT_EQ(N(history.m_list.GetItemText(0, 0)), "1");
        EXPECT_EQ(N(history.m_list.GetItemText(0, 1)), "one.lbx");
        EXPECT_EQ(N(history.m_list.GetItemText(1, 0)), "2");
        EXPECT_EQ(N(history.m_list.GetItemText(1, 2)), Path("three.lbx"));
        // Selecting the row is enough to set m_path, with no click or OK; the path must be the
        // chosen row's and not the first one's.
        history.m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        vx::PumpMessages();
        EXPECT_EQ(N(history.m_path), Path("three.lbx"));
        history.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(history.DoModal(), IDCANCEL);
}

// Nothing here posts IDCANCEL to the sheet. That DoModal returns at all, and with IDCANCEL, shows
// that OK in the history closed the launcher as well.
TEST_F(FirstPage, OkOfTheHistoryOpensTheFileAndEndsTheLauncherWithCancel)
{
    vx::test::WriteAll(Path("one.lbx"), "x");
    vx::test::WriteAll(Path("two.lbx"), "x");
    SetRecent({Path("one.lbx"), Path("two.lbx")});
    launchertest::Script({IDOK, IDOK, IDOK, IDOK});
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        // Inside the history dialog's own loop: choose row 2, then OK.
        launchertest::WhenModal([&] {
            CHistoryDlg* history = sheet.First().m_history;
            ASSERT_TRUE(history);
            history->m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
            vx::PumpMessages();
            history->PostMessage(WM_COMMAND, IDOK, 0);
        });
        // This call does not return until the history dialog closes, so the inner body has to be
        // registered before it. MAKELPARAM merely packs the two words: the control id low and
        // BN_CLICKED high, the layout WM_COMMAND expects in wParam.
        sheet.First().SendMessage(WM_COMMAND, WPARAM(MAKELPARAM(kIdcHistory, BN_CLICKED)), 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(app->opened, std::vector<std::string>{Path("two.lbx")});
}

// The one recent file does not exist, so the list has no row and OK would have no path to open.
TEST_F(FirstPage, AnEmptyHistoryKeepsOkOff)
{
    SetRecent({Path("gone.lbx")});
    CHistoryDlg history;
    launchertest::WhenModal([&] {
        EXPECT_EQ(history.m_list.GetItemCount(), 0);
        EXPECT_FALSE(history.GetDlgItem(IDOK)->IsWindowEnabled());
        history.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(history.DoModal(), IDCANCEL);
}

} // namespace

namespace {

CString HintText(CLaunchDlg& first)
{
    CString text;
    first.GetDlgItem(kIdcHint)->GetWindowText(text);
    return text;
}

// Hands the message straight to the page's PreTranslateMessage, where hints are chosen, and never
// dispatches it to the window itself. The point is in client coordinates of the given window,
// which need not be the page.
void MoveOver(CLaunchDlg& first, HWND window, CPoint at)
{
    MSG msg{window, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y), 0, {0, 0}};
    first.PreTranslateMessage(&msg);
}

} // namespace

TEST_F(FirstPage, MovingOverTheControlsShowsTheirHints)
{
    CLaunchPropertySheet sheet(TRUE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        EXPECT_TRUE(HintText(first).IsEmpty());
        struct Case {
            const char* what;
            HWND window;
            CPoint at;
            UINT hint; // 0: empty
        };
        const HWND page = first.GetSafeHwnd();
        const CPoint tabs = CentreOf(first, kIdcTabs);
        const CPoint empty(tabs.x, tabs.y - 30);
        // A control with a window of its own is known by its handle, so the point {1, 1} will do.
        // The two links are given as moves over the page, where the position has to tell them
        // apart from empty space.
        const Case cases[] = {
            {"size list", first.m_sizes.GetSafeHwnd(), {1, 1}, 10125},
            {"cells on the new tab", first.m_cells.GetSafeHwnd(), {1, 1}, 10137},
            {"start-up box", first.GetDlgItem(kIdcDontShow)->GetSafeHwnd(), {1, 1}, 10157},
            {"update link, over the page", page, CentreOf(first, kIdcUpdateText), 10152},
            {"help link, over the page", page, CentreOf(first, kIdcHelpText), 10154},
            {"empty space", page, empty, 0},
            {"history button", first.GetDlgItem(kIdcHistory)->GetSafeHwnd(), {1, 1}, 10123},
        };
        for (const Case& c : cases) {
            MoveOver(first, c.window, c.at);
            // A string missing from the library would load as empty and match an empty hint, so
            // the case must first prove that its text exists.
            if (c.hint)
                ASSERT_FALSE(vx::LoadStringOrEmpty(c.hint).IsEmpty()) << c.what;
            EXPECT_EQ(N(HintText(first)), c.hint ? N(vx::LoadStringOrEmpty(c.hint)) : std::string()) << c.what;
        }
        // The hint shown last is not put in again.
        first.GetDlgItem(kIdcHint)->SetWindowText(u"kept");
        // The last case was the history button, so the same hint is due again. The replaced text
        // survives because the page compares hints before it sets one; setting it at each move
        // would wipe out "kept".
        MoveOver(first, first.GetDlgItem(kIdcHistory)->GetSafeHwnd(), {2, 2});
        EXPECT_EQ(N(HintText(first)), "kept");
        // The cells of a template tab have a hint of their own.
        first.m_tabs.SetCurSel(1);
        // SetCurSel changes the tab without notifying the parent, so the TCN_SELCHANGE a user's
        // click would cause is sent by hand. The page then switches its cells, and their hint goes
        // from string 10137 to 10126.
        NMHDR hdr{first.m_tabs.GetSafeHwnd(), UINT_PTR(kIdcTabs), TCN_SELCHANGE};
        first.SendMessage(WM_NOTIFY, kIdcTabs, reinterpret_cast<LPARAM>(&hdr));
        MoveOver(first, first.m_cells.GetSafeHwnd(), {1, 1});
        EXPECT_EQ(N(HintText(first)), N(vx::LoadStringOrEmpty(10126)));
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(FirstPage, TheTextLinksShowTheHand)
{
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
        const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
        struct Case {
            int control;
            HCURSOR cursor;
        };
        // The two links need the hand, a list and a button keep the arrow. For all four the hint's
        // string id equals the control's id, which the loop uses to look up the expected text.
        const Case cases[] = {{kIdcUpdateText, hand}, {kIdcHelpText, hand}, {kIdcSizeList, arrow}, {kIdcOpenFile, arrow}};
        for (const Case& c : cases) {
            // Puts the arrow back before each case; a hand left over from the link before would
            // otherwise hide whether this control asked for one.
            SetCursor(arrow);
            CWnd* control = first.GetDlgItem(c.control);
            // The low word of lParam is the hit-test code, 1 for the client area, and the high
            // word is the mouse message behind the request. The message goes to the control, so
            // its answer has to come by way of the control.
            control->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(control->GetSafeHwnd()),
                                 MAKELPARAM(1, WM_MOUSEMOVE));
            EXPECT_EQ(GetCursor(), c.cursor) << c.control;
            // A real move reaches the page this way: it shows the control's hint too.
            EXPECT_EQ(N(HintText(first)), N(vx::LoadStringOrEmpty(UINT(c.control)))) << c.control;
        }
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

namespace {

// How many pixels of the part of the picture have the colour.
int CountColour(const QImage& image, const QRect& part, QRgb colour)
{
    int n = 0;
    // Clipping lets callers pass a rectangle larger than the picture; a part wholly outside counts
    // 0. QRect's right and bottom are the last pixels inside, hence the <= in both loops. The mask
    // drops alpha, so just red, green and blue are compared.
    const QRect r = part.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// CRect keeps right and bottom one past the last pixel, while QRect is built from a width and
// height. A control from 10 to 30 becomes left 10, width 20, and its right() is 29.
QRect RectOf(CWnd& page, int id)
{
    CRect r;
    page.GetDlgItem(id)->GetWindowRect(&r);
    page.ScreenToClient(&r);
    return QRect(r.left, r.top, r.Width(), r.Height());
}

} // namespace

TEST_F(FirstPage, TheNewLayoutCellsShowTheirPictures)
{
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        ASSERT_EQ(first.m_cells.m_pictures.size(), 2u);
        for (const auto& picture : first.m_cells.m_pictures)
            ASSERT_TRUE(picture);
        // The two cells lie side by side, so each half of the rendering must hold a picture of its
        // own; a count over the whole could be met by one cell.
        const QImage cells = first.m_cells.RenderAllCells();
        ASSERT_FALSE(cells.isNull());
        // The outline of each new label is dark blue; the grid alone draws none.
        const QRgb outline = qRgb(40, 50, 110);
        const int half = cells.width() / 2;
        EXPECT_GT(CountColour(cells, QRect(0, 0, half, cells.height()), outline), 100);
        EXPECT_GT(CountColour(cells, QRect(half, 0, half, cells.height()), outline), 100);
        // Sets the member directly, leaving the page on its first tab. The same grid now has no
        // outline pixel at all, which proves that the blue counted above came from the pictures.
        first.m_cells.m_tab = 1;
        EXPECT_EQ(CountColour(first.m_cells.RenderAllCells(), cells.rect(), outline), 0);
        first.m_cells.m_tab = 0;
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(FirstPage, ThePagePaintsTheBandAndTheLinkIcons)
{
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        // Fixes the pixel format, so that colours read below do not depend on the one the grab
        // happens to use.
        const QImage page = first.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(page.isNull());
        // The band is blue where the page is white elsewhere.
        const QRect band = RectOf(first, 10120);
        const QRgb top = page.pixel(band.left() + 5, band.top() + 5);
        // White has equal blue and red, a difference of 0, so a band left unpainted on the white
        // page fails here.
        EXPECT_GT(qBlue(top), qRed(top) + 40) << std::hex << top;
        // The link icons: blue rings and marks beside the texts.
        for (int id : {kIdcUpdateIcon, kIdcHelpIcon})
            EXPECT_GT(CountColour(page, RectOf(first, id), qRgb(89, 103, 200)), 10) << id;
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(FirstPage, TheFileButtonsShowTheirIconsOnARoundedFace)
{
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        // The lookup by id must give the page's own member objects. Plain buttons at these ids
        // would mean that CLaunchBtn's drawing is not what the user sees.
        EXPECT_EQ(first.GetDlgItem(kIdcOpenFile), static_cast<CWnd*>(&first.m_openButton));
        EXPECT_EQ(first.GetDlgItem(kIdcHistory), static_cast<CWnd*>(&first.m_historyButton));
        struct Case {
            CLaunchBtn* button;
            QRgb iconColour; // the folder is gold, the clock face dark blue
        };
        const Case cases[] = {{&first.m_openButton, qRgb(230, 180, 40)}, {&first.m_historyButton, qRgb(40, 50, 110)}};
        for (const Case& c : cases) {
            QImage normal, pressed;
            // Renders both states off the screen from the same button: 0 is the resting look,
            // ODS_SELECTED the one while it is held down.
            c.button->Render(normal, 0);
            c.button->Render(pressed, ODS_SELECTED);
            ASSERT_FALSE(normal.isNull());
            const QRect all = normal.rect();
            EXPECT_GT(CountColour(normal, all, c.iconColour), 20);
            // White corners and face, a grey border; pressed: light blue face, blue border.
            EXPECT_EQ(normal.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
            // Eight pixels in from the right end at half height is taken as a spot of bare face,
            // inside the border.
            EXPECT_EQ(normal.pixel(all.width() - 8, all.height() / 2) & 0xFFFFFF, 0xFFFFFFu);
            EXPECT_GT(CountColour(normal, all, qRgb(128, 128, 128)), 20);
            EXPECT_EQ(pressed.pixel(all.width() - 8, all.height() / 2) & 0xFFFFFF, qRgb(225, 225, 255) & 0xFFFFFF);
            EXPECT_GT(CountColour(pressed, all, qRgb(0, 0, 255)), 20);
            EXPECT_EQ(CountColour(pressed, all, qRgb(128, 128, 128)), 0);
        }
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(FirstPage, FolderCellsShowTheirSamplePictureOrAFolder)
{
    const std::string with = Path("with"), plain = Path("plain");
    std::filesystem::create_directories(with);
    std::filesystem::create_directories(plain);
    QImage sample(20, 10, QImage::Format_RGB32);
    sample.fill(qRgb(200, 0, 0));
    // BMP keeps colours exactly, so the red can be counted by equality, and it differs from the
    // gold and grey of the two folder pictures.
    ASSERT_TRUE(sample.save(QString::fromStdString(with + "/Sample.bmp"), "BMP"));
    struct Case {
        const char* what;
        std::string folder;
        int count;
        QRgb colour;
    };
    // The count comes first: with 0 the grey folder is shown even though this folder has a
    // Sample.bmp. Above 0 the sample is used if there is one, and the gold folder if not.
    const Case cases[] = {
        {"its own sample", with, 2, qRgb(200, 0, 0)},
        {"no sample: a full folder", plain, 1, qRgb(230, 180, 40)},
        {"nothing of the size: an empty folder", with, 0, qRgb(200, 200, 200)},
    };
    CLaunchCells cells;
    for (const Case& c : cases) {
        // The first and last cases set the same folder, first with 2 and then with 0, so a later
        // call must replace the picture kept from the earlier one.
        cells.SetFolderPicture(W(c.folder), c.count);
        const QImage* picture = cells.FolderPicture(W(c.folder));
        ASSERT_NE(picture, nullptr) << c.what;
        EXPECT_GT(CountColour(*picture, picture->rect(), c.colour), 50) << c.what;
    }
    // On a template tab the grid shows the folder's picture in its cell.
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchCells& grid = sheet.First().m_cells;
        grid.m_tab = 1;
        grid.SetCellCount(1, 3, 2, TRUE);
        // The cell's text is the folder's path, the same string the picture is set under in the
        // next call; the grid finds the picture by it.
        grid.SetCellText(0, W(with));
        grid.SetFolderPicture(W(with), 3);
        EXPECT_GT(CountColour(grid.RenderAllCells(), QRect(0, 0, 10000, 10000), qRgb(200, 0, 0)), 50);
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

namespace {

TEST_F(FirstPage, TheCellUnderTheMouseIsFramedUntilTheMouseLeavesTheList)
{
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        CLaunchCells& cells = first.m_cells;
        ASSERT_EQ(cells.GetCellCount(), 2);
        ASSERT_EQ(cells.GetSelectedCell(), 0);
        // Without a printer the page starts with the list disabled.
        cells.EnableWindow(TRUE);
        const QRgb hoverBlue = qRgb(155, 155, 255);
        // Renders the cells anew at each call, so it shows the hover state of that moment. Index 0
        // is the left half, 1 the right.
        const auto blueIn = [&cells, hoverBlue](int index) {
            const QImage all = cells.RenderAllCells();
            const int half = all.width() / 2;
            return CountColour(all, QRect(index * half, 0, half, all.height()), hoverBlue);
        };
        EXPECT_EQ(blueIn(1), 0);
        const CPoint over1 = cells.GetCellRect(1).CenterPoint();
        cells.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over1.x, over1.y));
        EXPECT_EQ(cells.GetHoverCell(), 1);
        EXPECT_GT(blueIn(1), 20);
        // Over the selected cell the selection's own frame shows.
        const CPoint over0 = cells.GetCellRect(0).CenterPoint();
        cells.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over0.x, over0.y));
        EXPECT_EQ(cells.GetHoverCell(), 0);
        EXPECT_EQ(blueIn(1), 0);
        // Returns to cell 1, so that there is a hover frame for the next step to clear.
        cells.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over1.x, over1.y));
        // Moving on to another control of the page clears it.
        MoveOver(first, first.m_sizes.GetSafeHwnd(), {1, 1});
        EXPECT_EQ(cells.GetHoverCell(), -1);
        EXPECT_EQ(blueIn(1), 0);
        // A disabled list follows no mouse.
        cells.EnableWindow(FALSE);
        cells.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over1.x, over1.y));
        EXPECT_EQ(cells.GetHoverCell(), -1);
        cells.EnableWindow(TRUE);
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

} // namespace

namespace {

// Tells whether the page's own painting is taken to show at a point of the page: where no child
// lies, or where the topmost one is the band's placeholder or the hint static. Any other control
// would hide the band and spoil the comparison of pixels.
bool PageShows(CLaunchDlg& page, QPoint at)
{
    QWidget* over = page.GetWidget()->childAt(at);
    return !over || over == page.GetDlgItem(10120)->GetWidget() || over == page.GetDlgItem(kIdcHint)->GetWidget();
}

TEST_F(FirstPage, ARightToLeftPageShowsTheBandTurnedOver)
{
    CBitmap bitmap;
    ASSERT_TRUE(vx::LoadBitmapResource(bitmap, 592));
    // The picture is turned about its own width, not the band's, so this width gives the partner
    // of a column.
    const int pw = bitmap.ToImage().width();
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchDlg& first = sheet.First();
        const QRect band = RectOf(first, 10120);
        const auto shot = [&first] { return first.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        const QImage ltr = shot();
        // The style is put on the live page just for the second shot and taken off again, so both
        // shots come from one page and one layout.
        first.ModifyStyleEx(0, WS_EX_LAYOUTRTL);
        const QImage rtl = shot();
        first.ModifyStyleEx(WS_EX_LAYOUTRTL, 0);
        // Column x of the turned picture is column (width - 1 - x) of the plain one, wherever
        // both lie in the band.
        int same = 0, other = 0, unlike = 0;
        // The bounds keep x and its partner pw - 1 - x both inside picture and band. With a
        // picture 500 wide and a band of 400, x runs from 100 to 399 and the partner from 399 down
        // to 100; with 300 and 400, both cover 0 to 299. Every second row is enough.
        for (int y = band.top(); y <= band.bottom(); y += 2)
            for (int x = std::max(0, pw - band.width()); x < std::min(pw, band.width()); ++x) {
                // Only where the page's own painting shows, not a control over the band.
                if (!PageShows(first, QPoint(band.left() + x, y)) || !PageShows(first, QPoint(band.left() + pw - 1 - x, y)))
                    continue;
                const QRgb turned = rtl.pixel(band.left() + x, y);
                (turned == ltr.pixel(band.left() + pw - 1 - x, y) ? same : other) += 1;
                unlike += turned != ltr.pixel(band.left() + x, y);
            }
        // If controls covered every pair of columns, nothing would be compared and the next check
        // would hold for no reason; this one rules that out.
        EXPECT_GT(same, 0);
        EXPECT_EQ(other, 0);
        // The picture is not symmetric, so turning it shows.
        EXPECT_GT(unlike, 50);
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

} // namespace

namespace {

TEST_F(FirstPage, TheTabStripPaintsWhiteTabsJoinedToAFrame)
{
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CThemeSheetTab& tabs = sheet.First().m_tabs;
        ASSERT_GE(tabs.GetItemCount(), 2);
        // A strip of the page renames nothing.
        EXPECT_EQ(tabs.m_bRenameAllowed, 0);
        QImage own;
        tabs.RenderTheme(own);
        ASSERT_FALSE(own.isNull());
        const QImage shown = tabs.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), own.size());
        // What the widget shows must equal RenderTheme's picture pixel for pixel, so the checks on
        // own below also hold for the screen.
        EXPECT_EQ(shown, own);
        // White behind the tabs, grey outlines and the frame's lines.
        EXPECT_EQ(own.pixel(own.width() - 2, 1) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_GT(CountColour(own, own.rect(), qRgb(128, 128, 128)), 20);
        CRect selected;
        ASSERT_TRUE(tabs.GetItemRect(tabs.GetCurSel(), &selected));
        // Eight pixels in from the tab's left edge lies within the padding beside the text, so the
        // pixel is the tab's face and not a letter.
        EXPECT_EQ(own.pixel(selected.left + 8, selected.CenterPoint().y - 6) & 0xFFFFFF, 0xFFFFFFu);
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

} // namespace

namespace {

TEST_F(FirstPage, TheStripHasPaddedTabsAndTheCellsInItsDisplayRectangle)
{
    CLaunchPropertySheet sheet(FALSE);
    launchertest::WhenModal([&] {
        CLaunchDlg& page = sheet.First();
        CThemeSheetTab& tabs = page.m_tabs;
        ASSERT_GE(tabs.GetItemCount(), 2);
        const QFontMetrics fm = tabs.GetWidget()->fontMetrics();
        for (int i = 0; i < tabs.GetItemCount(); ++i) {
            CRect tab;
            ASSERT_TRUE(tabs.GetItemRect(i, &tab));
            const CString text = tabs.GetItemText(i);
            // 20 pixels on each side of the text, 22 high.
            EXPECT_EQ(tab.Width(), fm.size(Qt::TextShowMnemonic, QString::fromUtf16(text.GetString())).width() + 40) << i;
            EXPECT_EQ(tab.Height(), 22) << i;
        }
        CRect strip, cells;
        tabs.GetWindowRect(&strip);
        page.m_cells.GetWindowRect(&cells);
        page.ScreenToClient(&strip);
        page.ScreenToClient(&cells);
        // AdjustRect with FALSE turns the strip's outer rectangle into the area left for its
        // contents. Both rectangles are in page coordinates by now, so they can be compared
        // directly.
        CRect display = strip;
        tabs.AdjustRect(FALSE, &display);
        EXPECT_EQ(cells, display);
        EXPECT_GT(cells.Height(), 50);
        // The 22 pixels of the tabs and 2 more lie above the cells.
        EXPECT_EQ(cells.top, strip.top + 24);
        // The frame runs round the cells, and the cells are drawn over the strip.
        QImage own;
        tabs.RenderTheme(own);
        EXPECT_EQ(own.height(), strip.Height());
        EXPECT_EQ(own.pixel(0, strip.Height() / 2) & 0xFFFFFF, 0x808080u);
        // childAt gives the innermost widget at the point, which may be a part of the cells and
        // not the cells' own widget; either proves that the strip does not cover them.
        QWidget* hit = page.GetWidget()->childAt(cells.CenterPoint().x, cells.CenterPoint().y);
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit == page.m_cells.GetWidget() || page.m_cells.GetWidget()->isAncestorOf(hit));
        EXPECT_EQ(page.m_cells.m_bkColor, RGB(255, 255, 255));
        sheet.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

} // namespace
