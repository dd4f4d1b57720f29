// The frame's commands that reach other programs and the help: the editor by its role, the
// printer settings program from the program folder, the help pages and pop-ups, the web
// target, and the view-style menu.
#include "framefixture.h"

#include "vx/archive/aboutdlg.h"
#include "vx/archive/cnttoolbar.h"
#include "vx/testing/testpaths.h"
#include "vx/ipc/editorrequests.h"
#include "vx/ipc/server.h"
#include "vx/ui/menu.h"

#include <QtWidgets/QApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QToolTip>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/stat.h>

using frametest::FrameTest;

namespace {

class FrameCommands : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // A program folder of the test's own: the frame starts its programs from there.
        programs = dir.path() + "/programs";
        std::filesystem::create_directories(programs + "/help");
        // No VxArchive file is made. The cases put their stubs and the help folder beside that
        // name, and the base TearDown sets the path back to an empty string.
        vx::SetProgramPathForTests(programs + "/VxArchive");
        // The opener records the target instead of opening it. It captures the fixture, so it must
        // not outlive the case; the base TearDown puts an empty one in its place after the frame
        // is closed.
        CMainFrame::SetShellOpener([this](const CString& target) { opened.push_back(target); });
    }
    std::string File(const std::string& name, const std::string& bytes = "x")
    {
        const std::string path = dir.path() + "/" + name;
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the path is returned to the caller.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A stand-in program that writes its arguments, one a line, to <name>.args.
    void StubProgram(const std::string& name)
    {
        const std::string path = programs + "/" + name;
        // The script writes to a .tmp name and renames it at the end, so a reader of the .args
        // file finds either no file or the complete list. Without arguments the loop prints
        // nothing, but the redirection still makes an empty file.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << programs << "/" << name
                            << ".args.tmp\"\nmv \"" << programs << "/" << name << ".args.tmp\" \"" << programs << "/"
                            << name << ".args\"\n";
        // A stream creates the file without the execute bit. The stream of the statement before is
        // already closed here; a script or program still open for writing may be refused when it
        // is started.
        chmod(path.c_str(), 0755);
    }
    std::string WaitForArgs(const std::string& name)
    {
        const std::string path = programs + "/" + name + ".args";
        // The stub runs beside the test, so this polls for up to 200 x 25 ms = 5 seconds. If the
        // file has not come by then, the stream below does not open and the result is an empty
        // string.
        for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string programs;
    // Targets in the order the opener got them; the cases compare them by index.
    std::vector<CString> opened;
};

} // namespace

TEST_F(FrameCommands, ARunningEditorGetsTheFileOnceWithItsFullPath)
{
    // Guards requests and others, which the server's handler writes and the test body reads.
    std::mutex m;
    std::vector<CString> requests;
    int others = 0;
    vx::ipc::RequestServer editor;
    // A request counts as an opened file if it has the open-file code and its payload parses to a
    // path. All others raise the second counter, so the zero expected at the end also rules out a
    // malformed open request.
    ASSERT_TRUE(editor.Start(vx::ipc::kEditorRole, [&](vx::ipc::Session&, vx::ipc::Request& r) {
        std::lock_guard g(m);
        CString path;
        if (r.code == vx::ipc::kReqOpenFile && vx::ipc::ParseOpenFile(r.payload, path))
            requests.push_back(path);
        else
            ++others;
        return vx::ipc::Reply{};
    }));
    CMainFrame* f = OpenFrame(false);
    ASSERT_NE(f, nullptr);
    const std::string label = File("shelf label.lbx");
    // A file given relative to the current folder reaches the editor as a full path.
    const std::string cwd = std::filesystem::current_path().string();
    // The current folder belongs to the whole process, so it is changed just for the one call and
    // then put back. The bare name resolves to the same string that File returned, and its space
    // checks that the path arrives in one piece.
    std::filesystem::current_path(dir.path());
    f->OpenItemFile(u"shelf label.lbx");
    std::filesystem::current_path(cwd);
    editor.Stop();
    std::lock_guard g(m);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], Wide(label));
    EXPECT_EQ(others, 0);
}

TEST_F(FrameCommands, FilesOpenByTheirKind)
{
    // Atomic because the count is read between the steps while the server is still running,
    // without a lock shared with the handler.
    std::atomic<int> editorRequests{0};
    vx::ipc::RequestServer editor;
    ASSERT_TRUE(editor.Start(vx::ipc::kEditorRole, [&](vx::ipc::Session&, vx::ipc::Request&) {
        ++editorRequests;
        return vx::ipc::Reply{};
    }));
    CMainFrame* f = OpenFrame(false);
    ASSERT_NE(f, nullptr);
    struct Case {
        std::string name;
        short mode;
        bool editor;
        bool shell;
    };
    // The same extension appears in both modes: a .bmp goes to the editor in library mode and to
    // the shell in transfer mode. The expected flags are never both true.
    const Case cases[] = {
        {"a.tq3", VX_VIEW_LIBRARY, false, false},   // transfer files are not opened
        {"b.csv", VX_VIEW_LIBRARY, false, true},    // a database opens in its program
        {"c.bmp", VX_VIEW_LIBRARY, true, false},    // a picture in the editor on the library side
        {"d.bmp", VX_VIEW_TRANSFER, false, true},   // and in its program on the transfer side
        {"e.lbl", VX_VIEW_TRANSFER, true, false},
    };
    for (const Case& c : cases) {
        app->ViewMode = c.mode;
        // The server runs through the whole table, so each row is judged by the difference. The
        // count goes 0, 0, 1, 1, 2 over the five rows; for e.lbl that is 2 - 1 = 1. The request
        // must have been handled by the time OpenItemFile returns.
        const int before = editorRequests;
        opened.clear();
        // A .bmp gets "BM", the two bytes that open a bitmap file; the other kinds get one filler
        // byte.
        const std::string path = File(c.name, c.name.ends_with(".bmp") ? "BM" : "x");
        f->OpenItemFile(Wide(path));
        EXPECT_EQ(editorRequests - before, c.editor ? 1 : 0) << c.name;
        EXPECT_EQ(opened.size(), c.shell ? 1u : 0u) << c.name;
    }
    // A missing file does nothing.
    const int before = editorRequests;
    f->OpenItemFile(Wide(dir.path() + "/gone.lbx"));
    EXPECT_EQ(editorRequests, before);
    editor.Stop();
}

TEST_F(FrameCommands, PrinterSettingsStartFromTheProgramFolderWithTheDecimalId)
{
    StubProgram("VxTuner");
    // A program of that name in the current folder must not be the one started.
    std::filesystem::create_directories(dir.path() + "/elsewhere");
    {
        std::ofstream(dir.path() + "/elsewhere/VxTuner") << "#!/bin/sh\ntouch \"$0.ran\"\n";
        chmod((dir.path() + "/elsewhere/VxTuner").c_str(), 0755);
    }
    printers.currentId = 0x5130;
    CMainFrame* f = OpenFrame(false);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->IsPrinterSettingsAvailable());
    const std::string cwd = std::filesystem::current_path().string();
    // The decoy lies in the current folder while the command runs, so a start by bare name from
    // there would leave VxTuner.ran beside it.
    std::filesystem::current_path(dir.path() + "/elsewhere");
    f->SendMessage(WM_COMMAND, ID_VX_PRINTER_SETTINGS);
    std::filesystem::current_path(cwd);
    // The id is passed in decimal: 0x5130 = 5 x 4096 + 1 x 256 + 3 x 16 = 20784, with the line end
    // from the stub's echo.
    EXPECT_EQ(WaitForArgs("VxTuner"), "20784\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/elsewhere/VxTuner.ran"));
}

TEST_F(FrameCommands, PrinterSettingsWithoutAKnownPrinterStartWithoutArguments)
{
    StubProgram("VxTuner");
    // Id 0 is to give no argument at all; passed on as a number it would arrive as "0" and a line
    // end.
    printers.currentId = 0;
    CMainFrame* f = OpenFrame(false);
    ASSERT_NE(f, nullptr);
    f->OnPrinterSettings();
    EXPECT_EQ(WaitForArgs("VxTuner"), "");
}

TEST_F(FrameCommands, HelpOpensTheSidesTopicAndSaysSoWhenItIsMissing)
{
    std::ofstream(programs + "/help/midashi01.htm") << "<html></html>";
    std::ofstream(programs + "/help/midashi20.htm") << "<html></html>";
    CMainFrame* f = OpenFrame(false);
    ASSERT_NE(f, nullptr);
    // The mode is read when the command runs, not when the frame is made: the same frame opens
    // midashi01 in transfer mode and midashi20 after the switch to library mode.
    app->ViewMode = VX_VIEW_TRANSFER;
    f->SendMessage(WM_COMMAND, ID_VX_HELP_TOPICS);
    app->ViewMode = VX_VIEW_LIBRARY;
    f->SendMessage(WM_COMMAND, ID_VX_HELP_TOPICS);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], Wide(programs + "/help/midashi01.htm"));
    EXPECT_EQ(opened[1], Wide(programs + "/help/midashi20.htm"));
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
    // No opening page: the framework's message, nothing opened.
    f->SendMessage(WM_COMMAND, ID_HELP_FINDER);
    EXPECT_EQ(opened.size(), 2u);
    ASSERT_EQ(vx::MessageBoxRecord().size(), 1u);
    EXPECT_EQ(vx::MessageBoxRecord()[0].text, vx::LoadStringOrEmpty(61703));
}

TEST_F(FrameCommands, HelpPopUpsComeFromPopTxt)
{
    // Topic 1011 has two text lines and a blank one before the next .topic line. The expected text
    // joins the two with a single line feed and drops the carriage returns and the trailing blank
    // line, so it ends where topic 5 begins.
    std::ofstream(programs + "/help/pop.txt") << ".topic 1010\r\nThe printer's name.\r\n.topic 1011\r\nChoose the "
                                                  "printer\r\nof the transfer side.\r\n\r\n.topic 5\r\nOther\r\n";
    EXPECT_EQ(LoadHelpPopup(1011), CString(u"Choose the printer\nof the transfer side."));
    EXPECT_EQ(LoadHelpPopup(1010), CString(u"The printer's name."));
    // A topic that the file does not hold gives an empty string, not the text of a neighbour.
    EXPECT_EQ(LoadHelpPopup(1012), CString());
}

TEST_F(FrameCommands, WebCommandOpensTheMakersSite)
{
    CMainFrame* f = OpenFrame(false);
    ASSERT_NE(f, nullptr);
    f->SendMessage(WM_COMMAND, ID_VX_WEB_HOME);
    f->SendMessage(WM_COMMAND, ID_VX_WEB);
    ASSERT_EQ(opened.size(), 2u);
    // Both commands must open the address held in string 3524. Comparing with the resource keeps
    // the test valid when the address there changes.
    EXPECT_EQ(opened[0], vx::LoadStringOrEmpty(3524));
    EXPECT_EQ(opened[1], vx::LoadStringOrEmpty(3524));
}

TEST_F(FrameCommands, ViewStyleMenuMarksTheListsStyleAndItsChoiceSwitchesIt)
{
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    f->SendMessage(WM_COMMAND, ID_VX_STYLE_FIRST + 2);
    std::vector<UINT> checked;
    // The handler stands in for the user at the popup: it reads the menu's state and returns the
    // command chosen. It captures a local by reference, so it is removed again before the case
    // ends.
    vx::SetPopupMenuHandler([&](HMENU menu, UINT, POINT, HWND) -> UINT {
        // The loop includes the last id. GetMenuState gives all bits set for an id the menu lacks,
        // so a missing entry would be counted as checked and fail the comparison; the whole range
        // has to be in the menu.
        for (UINT id = ID_VX_STYLE_FIRST; id <= ID_VX_STYLE_LAST; ++id)
            if (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED)
                checked.push_back(id);
        return ID_VX_STYLE_LAST;
    });
    // The tool bar's arrow opens the same menu.
    CCntToolBar& bar = f->GetToolBarCtl();
    ASSERT_TRUE(bar.DropDown(bar.CommandToIndex(ID_VX_VIEW_STYLE_MENU)));
    vx::PumpMessages();
    vx::SetPopupMenuHandler(nullptr);
    EXPECT_EQ(checked, (std::vector<UINT>{ID_VX_STYLE_FIRST + 2}));
    EXPECT_EQ(f->GetListPane()->GetStyle(), 4);
}

TEST_F(FrameCommands, WithoutARunningEditorTheInstalledOneStartsWithTheFile)
{
    StubProgram("VxDesigner");
    CMainFrame* f = OpenFrame(false);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->IsEditorInstalled());
    const std::string label = File("no editor.lbx");
    f->OpenItemFile(Wide(label));
    // No server with the editor role is started in this case, so the file has to reach the stub as
    // its argument. The name has a space: split in two it would give two lines instead of one.
    EXPECT_EQ(WaitForArgs("VxDesigner"), label + "\n");
}

TEST_F(FrameCommands, ContextHelpOnThePrinterComboShowsItsPopUpText)
{
    std::ofstream(programs + "/help/pop.txt") << ".topic 1011\nThe printer the transfer side shows.\n";
    app->ViewMode = VX_VIEW_TRANSFER;
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    CCntToolBar& bar = f->GetToolBarCtl();
    CRect combo;
    bar.GetPrinterCombo().GetWindowRect(&combo);
    // The hit test takes points in the bar's client coordinates, while GetWindowRect gives screen
    // coordinates.
    bar.ScreenToClient(&combo);
    // Outside the two controls there is nothing to show.
    bar.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(2, 2));
    // Both WinHelp calls are identical, so the text depends on the hit test sent before each one.
    // The order must stay: first the point, then the call.
    bar.WinHelp(0, 1);
    EXPECT_TRUE(QToolTip::text().isEmpty());
    const CPoint inside = combo.CenterPoint();
    bar.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(inside.x, inside.y));
    bar.WinHelp(0, 1);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("The printer the transfer side shows."));
    // The tooltip belongs to the application and not to the frame, so it is hidden before another
    // case reads its text.
    QToolTip::hideText();
}

TEST_F(FrameCommands, AboutBoxShowsTheUserAndTheLinkTurnsPurpleOnceClicked)
{
    // The three values are written before the dialog is created, which then shows them in controls
    // 2000, 2001 and 2004.
    vx::CurrentProfile().WriteProfileStringW(u"Settings", u"CompanyName", u"Kovács Kft.");
    vx::CurrentProfile().WriteProfileStringW(u"Settings", u"UserName", u"Kovács Anna");
    vx::CurrentProfile().WriteProfileStringW(u"Settings", u"ProductVersion_Lib", u"2.1.0");
    CAboutDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_VX_ABOUTBOX, nullptr));
    CString text;
    dlg.GetDlgItemText(2000, text);
    EXPECT_EQ(text, CString(u"Kovács Kft."));
    dlg.GetDlgItemText(2001, text);
    EXPECT_EQ(text, CString(u"Kovács Anna"));
    dlg.GetDlgItemText(2004, text);
    EXPECT_EQ(text, CString(u"2.1.0"));
    EXPECT_EQ(CAboutBox::LinkColor(), RGB(0, 0, 255));
    dlg.ClickLink(2008);
    // Clicking link 2008 opens its target but leaves the colour blue; the click on 2007 turns it
    // purple. Both clicks add to the opened targets, so the second entry belongs to 2007.
    EXPECT_EQ(CAboutBox::LinkColor(), RGB(0, 0, 255));
    dlg.ClickLink(2007);
    EXPECT_EQ(CAboutBox::LinkColor(), RGB(128, 0, 128));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], vx::LoadStringOrEmpty(3527));
    dlg.DestroyWindow();
}

TEST_F(FrameCommands, AboutBoxCarriesTheNoticeOfTheVersionBlock)
{
    // The notice of the program's resource library, whose block lists its language.
    const vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    // The library pointer and the value are both tested before the next line dereferences them; a
    // failed assertion leaves the case here.
    ASSERT_TRUE(lib && lib->FindVersionValue(u"LegalCopyright"));
    const CString notice = *lib->FindVersionValue(u"LegalCopyright");
    EXPECT_EQ(vx::VersionBlockLegalCopyright(), notice);
    EXPECT_EQ(vx::ToUtf8(notice.View()), "Copyright © Quillon Industries, Ltd. 2001-2026");
    CAboutDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_VX_ABOUTBOX, nullptr));
    CString text;
    dlg.GetDlgItemText(2005, text);
    // The dialog's older year gives way to the block's.
    EXPECT_EQ(text, notice);
    dlg.DestroyWindow();
}

TEST_F(FrameCommands, EveryHelpTopicTheLibraryNamesIsShipped)
{
    // The program folder the build makes, with the pages and pop-up texts it installs.
    const std::string shipped = VxTestPath("VX_PROGRAM_FOLDER");
    // Replaces the temporary program folder set by SetUp, so the topics and pop-up texts below are
    // looked up in the built one.
    vx::SetProgramPathForTests(shipped + "/VxArchive");
    CMainFrame* f = OpenFrame(false);
    ASSERT_NE(f, nullptr);
    vx::ScriptMessageBoxes({}, false);
    app->ViewMode = VX_VIEW_TRANSFER;
    f->SendMessage(WM_COMMAND, ID_VX_HELP_TOPICS);
    app->ViewMode = VX_VIEW_LIBRARY;
    f->SendMessage(WM_COMMAND, ID_VX_HELP_TOPICS);
    f->SendMessage(WM_COMMAND, ID_HELP_FINDER);
    EXPECT_TRUE(vx::MessageBoxRecord().empty()) << "a topic is missing: message 61703";
    ASSERT_EQ(opened.size(), 3u);
    // The opener got plain file paths, so each page can be read back and searched for its language
    // mark and a heading. A page that cannot be read gives an empty text and fails both checks.
    for (const CString& page : opened) {
        std::ifstream in(vx::ToUtf8(page.View()));
        const std::string html((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(html.find("<html lang=\"hu\">"), std::string::npos) << vx::ToUtf8(page.View());
        EXPECT_NE(html.find("<h1>"), std::string::npos) << vx::ToUtf8(page.View());
    }
    // Every control of the tool bar that context help names has its pop-up text.
    const std::vector<CWnd*> controls = f->GetToolBarCtl().GetChildren();
    int named = 0;
    for (CWnd* control : controls) {
        const UINT id = UINT(control->GetDlgCtrlID());
        if (id != IDC_VX_PRINTER_LABEL && id != IDC_VX_PRINTER_COMBO)
            continue;
        // Counts the two controls as they are found. Without the final check for 2, a tool bar
        // lacking one of them would skip its text check unnoticed.
        ++named;
        EXPECT_FALSE(LoadHelpPopup(id).IsEmpty()) << id;
    }
    EXPECT_EQ(named, 2);
}

TEST_F(FrameCommands, ShiftF1ThenAClickOnTheComboShowsItsPopUpAndEndsHelpMode)
{
    std::ofstream(programs + "/help/pop.txt") << ".topic 1011\nPick a printer.\n";
    app->ViewMode = VX_VIEW_TRANSFER;
    CMainFrame* f = OpenFrame();
    ASSERT_NE(f, nullptr);
    f->SendMessage(WM_COMMAND, ID_CONTEXT_HELP);
    ASSERT_TRUE(f->IsInHelpMode());
    QWidget* combo = f->GetToolBarCtl().GetPrinterCombo().GetWidget();
    const QPoint local(combo->width() / 2, combo->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), QPointF(combo->mapToGlobal(local)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press before it returns, so the mode and the tooltip can be checked
    // at once.
    QApplication::sendEvent(combo, &press);
    EXPECT_FALSE(f->IsInHelpMode());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Pick a printer."));
    QToolTip::hideText();
    // Escape leaves help mode without help.
    f->SendMessage(WM_COMMAND, ID_CONTEXT_HELP);
    ASSERT_TRUE(f->IsInHelpMode());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The click ended help mode, so it was entered a second time for this key, which goes to the
    // frame's own widget and not to the combo.
    QApplication::sendEvent(f->GetWidget(), &escape);
    EXPECT_FALSE(f->IsInHelpMode());
}

TEST_F(FrameCommands, PrinterSettingsGetTheSelectedPrintersOwnId)
{
    StubProgram("VxTuner");
    // The current transfer printer is another model than the printer whose folder is selected.
    printers.printers = {{u"VX-T12 queue", u"Quillon VX-T12 Sample", 0x5430},
                         {u"VX-Q10 queue", u"Quillon VX-Q10 Sample", 0x5130}};
    // The current printer's id differs from that of the selected folder, so the argument tells
    // which one was used: 0x5430 would arrive as 21552, 0x5130 as 20784.
    printers.currentId = 0x5430;
    // The fixture opened the library with a table of one printer. The folders are rebuilt after
    // the table is replaced, so that the second printer has a folder to select.
    ASSERT_TRUE(doc->RebuildTransferFolders());
    app->ViewMode = VX_VIEW_TRANSFER;
    CMainFrame* f = OpenFrame(false);
    ASSERT_NE(f, nullptr);
    // The tree as the program's template shows it.
    f->InitialUpdateFrame(doc.get(), FALSE);
    CFolderView* tree = f->GetFolderPane();
    ASSERT_NE(tree, nullptr);
    tree->SelectFolderByPath(u"~ConfigFolder_Quillon VX-Q10 Sample");
    // The sets count from 0 in the order of the table, so 1 is the second printer, the one with id
    // 0x5130.
    ASSERT_EQ(tree->GetSelectedFolder(), &doc->PrinterSet(1).config);
    f->OnPrinterSettings();
    EXPECT_EQ(WaitForArgs("VxTuner"), "20784\n");
}
