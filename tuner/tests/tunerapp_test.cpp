// The program as a whole: InitInstance offscreen, the dialogs driven by messages once they
// show, the printers fake ones behind pseudo-terminals of a private spooler's queues.
#include "tunerfixture.h"

#include "vx/tuner/setdlg.h"
#include "vx/tuner/tunerapp.h"
#include "vx/tuner/tunerres.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <filesystem>
#include <functional>

namespace {

using namespace vx::test;

// Runs the step in the next modal dialog to show, then the next step in the one after.
void InModals(std::vector<std::function<void(CWnd&)>> steps)
{
    // An empty list ends the chain of timers; without this the last step would arm one more that
    // finds nothing to run.
    if (steps.empty())
        return;
    // The zero timer fires once an event loop spins, so it can be armed before the blocking call
    // that opens the dialog. While no modal dialog is active it arms itself again with the same
    // steps.
    QTimer::singleShot(0, [steps]() mutable {
        QWidget* w = QApplication::activeModalWidget();
        CWnd* dlg = w ? CWnd::FromWidget(w) : nullptr;
        if (!dlg) {
            InModals(steps); // not shown yet
            return;
        }
        auto step = steps.front();
        steps.erase(steps.begin());
        // Armed before the step runs, because the step may itself open a dialog and block in it.
        // The next step takes whichever modal dialog is active when its timer fires, so a step has
        // to close its own dialog or open another.
        InModals(steps);
        step(*dlg);
    });
}

// SendMessage returns only after the handler has finished, including any modal dialog that handler
// opens.
void Press(CWnd& dlg, int id) { dlg.SendMessage(WM_COMMAND, WPARAM(id), 0); }

class TunerProgram : public TunerTest {
protected:
    void SetUp() override
    {
        TunerTest::SetUp();
        vx::SetResourceLibrary(nullptr); // the program loads its own
        StartPrinters(2);
    }
    std::string IniPath() const { return dir / "config/Quillon/Printer Settings/Vxs5130.ini"; }
};

TEST_F(TunerProgram, ReadsAndWritesThePrintersAndSavesTheFileAtExit)
{
    FakePortPrinter& a = *printers[0];
    // Only the first printer gets these values, so finding them in the second one later proves
    // that they travelled through Read and Write.
    a.SetItem('p', Bytes({4}));
    a.SetItem('l', Bytes({0x02, 0x01}));
    a.SetItem('b', Bytes({0x38, 0x01}));
    a.SetItem('x', Bytes({0x0D}));
    CVxSetApp app;
    app.SetCommandLine({CString(u"20784")});
    std::string title;
    InModals({
        [&](CWnd& dlg) {
            CString t;
            dlg.GetWindowText(t);
            title = vx::ToUtf8(t.GetString());
            // Read: two printers of the id, so the choice comes first.
            InModals({[](CWnd& choice) { Press(choice, IDOK); }});
            // The step for the choice is queued beforehand, since this call does not return until
            // the choice has been closed.
            Press(dlg, IDC_READ);
            auto& set = static_cast<CVxSetDlg&>(dlg);
            // The unit is the one value changed between Read and Write; the first printer was
            // never given it above.
            SelectComboByData(set.m_unit, 1);
            Press(dlg, IDC_WRITE);
            Press(dlg, IDCANCEL);
        },
    });
    // InitInstance runs the dialog to its end and returns false, so there is no main message loop
    // to enter. The checks below therefore see the finished state, including the saved file.
    EXPECT_FALSE(app.InitInstance());
    // The parameter is decimal: 20784 is 0x5130.
    EXPECT_EQ(app.GetPrinterId(), 0x5130u);
    EXPECT_NE(title.find("Quillon VX-Q10 Sample"), std::string::npos);
    // The program's resource library is gone again; its texts are the test's to load.
    auto res = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxTunerRes.so");
    vx::SetResourceLibrary(res);
    // Read reports just the printer chosen, while Write reports each of the two queues in order.
    EXPECT_EQ(Messages(), (std::vector<std::string>{Message(IDS_READ_DONE, QueueName(0)),
                                                     Message(IDS_WRITE_DONE, QueueName(0)),
                                                     Message(IDS_WRITE_DONE, QueueName(1))}));
    // Both printers hold what was read from the first, with the unit changed.
    for (auto& p : printers) {
        EXPECT_EQ(p->Item('p'), Bytes({4}));
        EXPECT_EQ(p->Item('l'), Bytes({0x02, 0x01}));
        EXPECT_EQ(p->Item('u'), Bytes({1}));
        EXPECT_EQ(p->Item('b'), Bytes({0x38, 0x01}));
        EXPECT_EQ(p->Item('x'), Bytes({0x0D}));
    }
    const std::string ini = ReadAll(IniPath());
    EXPECT_NE(ini.find("[Printer Settings]\r\nPresetTemplate=4\r\n"), std::string::npos) << ini;
    // The language item is stored low byte first: 0x02 + 0x01 * 256 = 258.
    EXPECT_NE(ini.find("Language=258\r\nUnit=1\r\n"), std::string::npos) << ini;
    // The rate item 0x38, 0x01 is 312, the whole hundreds of 31250. The single byte 0x0D, binary
    // 1101, comes back as the three values after it.
    EXPECT_NE(ini.find("[Communication Settings]\r\nBaudRate=31250\r\nBitLength=1\r\nParity=2\r\nBusyControl=1\r\n"),
              std::string::npos)
        << ini;
}

TEST_F(TunerProgram, ASecondStartRaisesTheFirstAndEnds)
{
    CVxSetApp app;
    app.SetCommandLine({CString(u"20784")});
    int exitCode = -1;
    // The starting values are the opposite of what is expected, so the test fails if the step
    // never runs.
    bool minimizedBefore = false, minimizedAfter = true;
    InModals({
        [&](CWnd& dlg) {
            dlg.ShowWindow(SW_MINIMIZE);
            minimizedBefore = dlg.IsIconic();
            // The second process inherits the private folders from the environment set up by the
            // fixture. This thread is blocked until it exits, so a posted raise can run only in
            // the loop below.
            exitCode = std::system(("'" + std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/VxTuner' 20784").c_str());
            // The raise arrives as a posted task.
            for (int i = 0; i < 100 && dlg.IsIconic(); ++i) {
                vx::PumpMessages();
                QApplication::processEvents();
            }
            minimizedAfter = dlg.IsIconic();
            Press(dlg, IDCANCEL);
        },
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(minimizedBefore);
    EXPECT_FALSE(minimizedAfter);
    // Nothing was written: no settings file.
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

TEST_F(TunerProgram, AParameterThatIsNoDecimalIdIsRefusedWithAMessageOfItsOwn)
{
    // The first two give id 0, the third is a well-formed number of a model that is not supported.
    for (const char16_t* param : {u"0x5130", u"abc", u"20785"}) {
        SCOPED_TRACE(vx::ToUtf8(param));
        CVxSetApp app;
        app.SetCommandLine({CString(param)});
        // Turning the script off and on starts a new record, so each round sees only its own
        // message.
        vx::ScriptMessageBoxes({}, false);
        vx::ScriptMessageBoxes({});
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.GetPrinterId(), param[0] == u'2' ? 20785u : 0u);
        auto res = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxTunerRes.so");
        vx::SetResourceLibrary(res);
        EXPECT_EQ(Messages(), (std::vector<std::string>{Message(IDS_UNSUPPORTED_MODEL, "")}));
        // The next round's program must again start without a library and load its own.
        vx::SetResourceLibrary(nullptr);
    }
    // Leading digits count and the rest is ignored, which is also why "0x5130" yields 0. A number
    // too large yields 0 as well.
    EXPECT_EQ(ParsePrinterIdParameter(CString(u"20784x")), 20784u);
    EXPECT_EQ(ParsePrinterIdParameter(CString(u"99999999999999")), 0u);
}

TEST_F(TunerProgram, WithoutAParameterTheModelChoiceShowsOneLinePerDriver)
{
    CVxSetApp app;
    app.SetCommandLine({});
    int lines = -1;
    CString line;
    InModals({
        [&](CWnd& dlg) {
            auto& choice = static_cast<CVxSelDlg&>(dlg);
            // Both queues use the same driver, so two printers make one line.
            lines = choice.m_list.GetCount();
            if (lines > 0)
                choice.m_list.GetText(0, line);
            Press(dlg, IDCANCEL);
        },
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(line, CString(u"Quillon VX-Q10 Sample"));
    EXPECT_EQ(app.GetPrinterId(), 0u);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TunerProgram, WithoutAPrinterOfTheModelTheChoiceEndsAndTheDialogStillOpensForTheId)
{
    ASSERT_TRUE(cups.RemoveQueue(QueueName(0)));
    ASSERT_TRUE(cups.RemoveQueue(QueueName(1)));
    {
        // The block destroys this program object before the second one is created.
        CVxSetApp app;
        app.SetCommandLine({});
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.GetPrinterId(), 0u);
    }
    auto res = vx::ResourceLibrary::Load(std::string(VxTestPath("VX_PROGRAM_FOLDER")) + "/libVxTunerRes.so");
    vx::SetResourceLibrary(res);
    EXPECT_EQ(Messages(), (std::vector<std::string>{vx::ToUtf8(vx::LoadStringOrEmpty(IDS_NO_PRINTER).GetString())}));
    // Formatted now, while the texts are loaded; the library is dropped again before the next
    // start.
    const std::string notReachable = Message(IDS_NOT_REACHABLE, "");
    vx::SetResourceLibrary(nullptr);
    vx::ScriptMessageBoxes({}, false);
    vx::ScriptMessageBoxes({});

    // The supported id opens the dialog all the same: Read finds no printer and says nothing,
    // Write reaches none.
    CVxSetApp app;
    app.SetCommandLine({CString(u"20784")});
    bool opened = false;
    InModals({[&](CWnd& dlg) {
        opened = true;
        Press(dlg, IDC_READ);
        Press(dlg, IDC_WRITE);
        Press(dlg, IDCANCEL);
    }});
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(opened);
    EXPECT_EQ(Messages(), (std::vector<std::string>{notReachable}));
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

TEST_F(TunerProgram, WithoutItsResourceLibraryTheProgramEndsSilently)
{
    // The resource library is looked for beside the program path, and this folder has none. No
    // dialog step is queued, as InitInstance returns before opening one.
    TempDir empty;
    vx::SetProgramPathForTests(empty / "VxTuner");
    CVxSetApp app;
    app.SetCommandLine({CString(u"20784")});
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(vx::CurrentResourceLibrary(), nullptr);
}

} // namespace
