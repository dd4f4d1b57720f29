// The transfer progress dialog, run as the transfer engine runs it: the job on the worker, the
// callback answering it there and the dialog's controls read on the user-interface thread.
#include "paneprobe.h"

#include "vx/archive/folderproptydlg.h"
#include "vx/archive/progressdlg.h"
#include "vx/archive/prtseldlg.h"
#include "vx/archive/syncimportdlg.h"
#include "vx/libtransfer/transfer.h"
#include "vx/testing/fakeportprinter.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/sendcoreanswer.h"

#include <chrono>
#include <set>
#include <thread>

namespace {

using vx::test::UiProbe;
using vx::xfer::GetTransferProgress;
using vx::xfer::TransferProgress;

// The test's thread sits in DoModal while the job runs on the dialog's worker. A job reaches the
// dialog's controls through probe_, which takes the check back to the user-interface thread and
// waits for it, so plain local variables can carry the results without a lock.
class TransferProgressTest : public vx::test::ArchiveUiTest {
protected:
    // Runs the dialog with the job on its worker; DoModal's answer.
    INT_PTR Run(std::function<void()> job, UINT animation = IDR_AVI_SEND_SETTINGS)
    {
        CTrProgressDlg dlg;
        dlg.SetAnimation(animation);
        // The file list is not needed here and the job's answer is always 0, so DoModal gives IDOK
        // even in the tests where a callback has answered 0.
        CTrProgressDlg::SetJob(
            [&](const std::vector<CString>&) {
                job();
                return 0;
            },
            nullptr);
        const INT_PTR result = dlg.DoModal();
        // The worker uses job by reference, so it has to be finished before Run returns, and
        // before the stored job is replaced by an empty one.
        dlg.JoinWorker();
        CTrProgressDlg::SetJob({}, nullptr);
        return result;
    }
    static CTrProgressDlg* Dialog() { return CTrProgressDlg::GetOpenDialog(); }
    static CString Item(UINT id)
    {
        CString s;
        // Without an open dialog the text is empty, and Bar below gives -1, which no real position
        // equals.
        if (Dialog())
            Dialog()->GetDlgItemText(int(id), s);
        return s;
    }
    static int Bar()
    {
        auto* bar = Dialog() ? dynamic_cast<CProgressCtrl*>(Dialog()->GetDlgItem(IDC_TRANSFER_BAR)) : nullptr;
        return bar ? bar->GetPos() : -1;
    }
    // Builds the expected line from the program's own format text, so the checks hold whatever the
    // wording of the resource is.
    static CString FileText(const CString& name)
    {
        CString s;
        s.Format(Text(IDS_TRANSFER_FILE).GetString(), name.GetString());
        return s;
    }
    // The engine's callback, as the transports call it.
    static int Callback(int percent) { return vx::xfer::TransferProgressCallback(percent); }

    void SetUp() override
    {
        vx::test::ArchiveUiTest::SetUp();
        // Needs the application from the base SetUp and has to be made on this thread, since the
        // probe runs its functions on the thread that made it.
        probe_ = std::make_unique<UiProbe>();
    }
    void TearDown() override
    {
        // The probe's window goes before the base class pumps the remaining messages.
        probe_.reset();
        vx::test::ArchiveUiTest::TearDown();
    }

    std::unique_ptr<UiProbe> probe_;
};

TEST_F(TransferProgressTest, TheCallbackAnswersAndNamesTheFile)
{
    EXPECT_FALSE(CTrProgressDlg::TransferProgressCallback(0)) << "no dialog is open";
    // This is the one progress state that the engine and the dialog share. The job fills it in
    // before each callback, as the callback works from the values it finds there.
    TransferProgress& p = GetTransferProgress();
    const CString forty = u"abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    std::vector<int> answers;
    struct Seen {
        CString file, percent;
        int bar = -1;
        BOOL cancel = FALSE;
    };
    std::vector<Seen> seen;
    // Copies the controls' state at this moment, since the next callback overwrites it and the
    // dialog is gone by the time the results are checked.
    auto look = [&] {
        probe_->Run([&] {
            seen.push_back({Item(IDC_TRANSFER_FILE), Item(IDC_TRANSFER_PERCENT), Bar(),
                            Dialog()->GetDlgItem(IDCANCEL)->IsWindowEnabled()});
        });
    };
    EXPECT_EQ(Run([&] {
                  answers.push_back(Callback(10)); // the job's total is still 0
                  p.jobTotal = 1000;
                  // With a total and a current length of 1000 and nothing done before, the file's
                  // percentage is also the overall one: 40 gives 400 of 1000, which is 40 %.
                  p.currentLength = 1000;
                  p.cancelAllowed = false;
                  // The leading tildes are left out of the name shown, so "~~~a" appears as "a".
                  p.SetCurrentName(u"~~~a");
                  answers.push_back(Callback(40));
                  look();
                  // A name of 40 characters is cut to its first 32 with "..." after them.
                  p.SetCurrentName(forty);
                  p.cancelAllowed = true;
                  answers.push_back(Callback(41));
                  look();
                  // The sequence "{cl}" stands for a colon in the name and is shown as one.
                  p.SetCurrentName(u"x{cl}y");
                  answers.push_back(Callback(42));
                  look();
                  answers.push_back(Callback(101));
              }),
              IDOK);
    // The answers are 0 for the call without a total and for 101, which is over the range, and 1
    // for those between. Neither 0 changes the controls, so look is called for the other three
    // only.
    EXPECT_EQ(answers, (std::vector<int>{0, 1, 1, 1, 0}));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].file, FileText(u"a"));
    EXPECT_EQ(seen[0].percent, CString(u"40 %"));
    EXPECT_EQ(seen[0].bar, 40);
    EXPECT_FALSE(seen[0].cancel);
    EXPECT_EQ(seen[1].file, FileText(forty.Left(32) + u"..."));
    EXPECT_TRUE(seen[1].cancel);
    EXPECT_EQ(seen[2].file, FileText(u"x:y"));
    EXPECT_EQ(seen[2].percent, CString(u"42 %"));
    EXPECT_EQ(CTrProgressDlg::GetOpenDialog(), nullptr);
    EXPECT_FALSE(CTrProgressDlg::TransferProgressCallback(50)) << "the dialog is closed";
    EXPECT_TRUE(Callback(50)) << "the engine answers for itself again";
}

TEST_F(TransferProgressTest, EnterDoesNothingAndCancelWaitsForTheNextCallback)
{
    TransferProgress& p = GetTransferProgress();
    std::vector<int> answers;
    bool openAfterEnter = false, openAfterCancel = false;
    EXPECT_EQ(Run([&] {
                  p.jobTotal = 100;
                  p.currentLength = 100;
                  p.cancelAllowed = true;
                  answers.push_back(Callback(10));
                  // The key is posted and the next probe call queues behind it, so Enter has been
                  // handled by the time the dialog's state is read.
                  probe_->Run([&] { ::PostMessageW(Dialog()->m_hWnd, WM_KEYDOWN, VK_RETURN, 0); });
                  probe_->Run([&] {
                      openAfterEnter = Dialog() && Dialog()->IsWindowVisible();
                      // Cancel only notes the wish. The dialog stays up until the job ends, and
                      // the job learns of the wish when its next callback answers 0 instead of 1.
                      Dialog()->SendMessage(WM_COMMAND, IDCANCEL);
                      openAfterCancel = Dialog() && Dialog()->IsWindowVisible();
                  });
                  answers.push_back(Callback(20));
              }),
              IDOK);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_TRUE(openAfterCancel);
    EXPECT_EQ(answers, (std::vector<int>{1, 0}));

    // While a cancel is not possible, Esc and the close box ask none.
    answers.clear();
    EXPECT_EQ(Run([&] {
                  p.jobTotal = 100;
                  p.currentLength = 100;
                  // The same steps with cancelling switched off: neither Esc nor WM_CLOSE may
                  // leave a wish behind, so the second callback still answers 1.
                  p.cancelAllowed = false;
                  answers.push_back(Callback(10));
                  probe_->Run([&] { ::PostMessageW(Dialog()->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0); });
                  probe_->Run([&] { Dialog()->SendMessage(WM_CLOSE); });
                  answers.push_back(Callback(20));
              }),
              IDOK);
    EXPECT_EQ(answers, (std::vector<int>{1, 1}));
}

TEST_F(TransferProgressTest, AtAHundredPercentTheDeviceWindowTakesTheDialogsPlace)
{
    TransferProgress& p = GetTransferProgress();
    // Each flag starts as the opposite of what is expected, so a check that did not run cannot
    // pass.
    bool dialogBefore = false, deviceBefore = true, dialogAt100 = true, deviceAt100 = false;
    CString percentAt100, percentAfter;
    std::vector<int> answers;
    EXPECT_EQ(Run([&] {
                  p.jobTotal = 2000;
                  // One file of 1000 is already done out of 2000, so 60 percent of the second
                  // gives (1000 + 600) / 2000 = 80 %, and the dialog still shows.
                  p.bytesDone = 1000;
                  p.currentLength = 1000;
                  answers.push_back(Callback(60));
                  probe_->Run([&] {
                      dialogBefore = Dialog()->IsWindowVisible();
                      deviceBefore = CTrProgressDlg::GetDeviceWindow()->IsWindowVisible();
                  });
                  // Now (1000 + 1000) / 2000 is the whole job, which is the moment the two windows
                  // change places.
                  answers.push_back(Callback(100));
                  probe_->Run([&] {
                      dialogAt100 = Dialog()->IsWindowVisible();
                      deviceAt100 = CTrProgressDlg::GetDeviceWindow()->IsWindowVisible();
                      percentAt100 = Item(IDC_TRANSFER_PERCENT);
                  });
                  // A later callback is still answered with 1, but its value, which would come to
                  // 65 %, must not reach the text.
                  answers.push_back(Callback(30));
                  probe_->Run([&] { percentAfter = Item(IDC_TRANSFER_PERCENT); });
              }),
              IDOK);
    EXPECT_TRUE(dialogBefore);
    EXPECT_FALSE(deviceBefore);
    EXPECT_FALSE(dialogAt100);
    EXPECT_TRUE(deviceAt100);
    EXPECT_EQ(percentAt100, CString(u"100 %"));
    EXPECT_EQ(percentAfter, CString(u"100 %")) << "nothing changes while the device window shows";
    EXPECT_EQ(answers, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(CTrProgressDlg::GetDeviceWindow(), nullptr);
    // The last percentage outlives both windows, so it can be read after the dialog has closed.
    EXPECT_EQ(CTrProgressDlg::GetShownPercent(), 100);
}

TEST_F(TransferProgressTest, TheOverallPercentageOfLargeBodiesIsRight)
{
    constexpr ULONGLONG kMB = 1000 * 1000;
    struct Case {
        ULONGLONG body, done, total;
        int percent, shown;
    };
    // Length times percentage goes beyond 32 bits here: 50,000,000 * 90 is 4,500,000,000, over the
    // limit of 4,294,967,295. The third case adds a finished file: (50 + 25) of 100 million is 75
    // %.
    const Case cases[] = {
        {50 * kMB, 0, 50 * kMB, 50, 50},
        {50 * kMB, 0, 50 * kMB, 90, 90},
        {50 * kMB, 50 * kMB, 100 * kMB, 50, 75},
        {400 * kMB, 0, 400 * kMB, 99, 99},
    };
    TransferProgress& p = GetTransferProgress();
    std::vector<int> bars;
    std::vector<CString> texts;
    EXPECT_EQ(Run([&] {
                  for (const Case& c : cases) {
                      // The three values are set before the callback because it computes from
                      // them. The cases run in one dialog, so the bar also has to go back from 90
                      // to 75.
                      p.jobTotal = c.total;
                      p.bytesDone = c.done;
                      p.currentLength = DWORD(c.body);
                      Callback(c.percent);
                      probe_->Run([&] {
                          bars.push_back(Bar());
                          texts.push_back(Item(IDC_TRANSFER_PERCENT));
                      });
                  }
              }),
              IDOK);
    // Must hold before the loop, which reads bars and texts by the index of the case.
    ASSERT_EQ(bars.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(bars[i], cases[i].shown) << i;
        CString want;
        want.Format(u"%d %%", cases[i].shown);
        EXPECT_EQ(texts[i], want) << i;
    }
}

TEST_F(TransferProgressTest, TheThreeAnimationsLoadFromTheLibraryAndPlay)
{
    EXPECT_EQ(CTrProgressDlg().GetAnimation(), UINT(IDR_AVI_SEND_SETTINGS));
    for (UINT id : {IDR_AVI_SEND, IDR_AVI_SEND_SETTINGS, IDR_AVI_RECEIVE}) {
        ASSERT_NE(vx::CurrentResourceLibrary()->FindAnimation(id), nullptr) << id;
        bool playing = false;
        int frames = 0;
        std::set<int> shown;
        EXPECT_EQ(Run(
                      [&] {
                          // Takes eight samples with 150 milliseconds between them, a little over
                          // a second in all. The sleep is on the worker, so the user-interface
                          // thread is free to move the frames.
                          for (int i = 0; i < 8; ++i) {
                              probe_->Run([&] {
                                  auto* a = dynamic_cast<CAnimateCtrl*>(Dialog()->GetDlgItem(IDC_TRANSFER_ANIMATE));
                                  // A failure here leaves only the probe's function; playing then
                                  // stays false and the test fails after the run as well.
                                  ASSERT_NE(a, nullptr);
                                  playing = a->IsPlaying();
                                  frames = a->GetFrameCount();
                                  shown.insert(a->GetCurrentFrame());
                              });
                              std::this_thread::sleep_for(std::chrono::milliseconds(150));
                          }
                      },
                      id),
                  IDOK);
        EXPECT_TRUE(playing) << id;
        EXPECT_EQ(frames, 8) << id;
        // The set counts a repeated frame once. Two different frames prove movement, while an
        // exact number would depend on the machine's timing.
        EXPECT_GE(shown.size(), 2u) << id << ": the frames move on";
    }
}

TEST_F(TransferProgressTest, TheRunHookKeepsTheTotalAndHoldsTheTransferLock)
{
    TransferProgress& p = GetTransferProgress();
    // Set ahead of the run: the hook gets a job whose total is already known and must not clear it
    // when it opens the dialog.
    p.jobTotal = 777;
    ULONGLONG totalInJob = 0;
    bool lockFree = true;
    bool onOtherThread = false;
    const auto ui = std::this_thread::get_id();
    RunTransferWithProgress(
        [&] {
            totalInJob = p.jobTotal;
            onOtherThread = std::this_thread::get_id() != ui;
            // Tried from the worker, so it fails as long as another thread holds the lock. If it
            // succeeds it is given back at once, so that a failed check does not leave the lock
            // taken.
            lockFree = vx::xfer::TransferLock().try_lock();
            if (lockFree)
                vx::xfer::TransferLock().unlock();
        },
        IDR_AVI_RECEIVE);
    EXPECT_EQ(totalInJob, 777u);
    EXPECT_TRUE(onOtherThread);
    EXPECT_FALSE(lockFree) << "the user-interface thread holds the lock for the whole dialog";
    // A third thread makes the second try, because a thread that already holds a lock cannot tell
    // by trying whether it is free for others.
    std::thread([&] {
        lockFree = vx::xfer::TransferLock().try_lock();
        if (lockFree)
            vx::xfer::TransferLock().unlock();
    }).join();
    EXPECT_TRUE(lockFree);
}

// A real send through the engine, its run hook being the dialog, to the fake printer behind a
// pseudo-terminal queue of the private cupsd.
class TransferProgressEngineTest : public TransferProgressTest {
protected:
    // A printer list with fixed entries in place of the system's. Loading does nothing, so the
    // entries stay as the test set them, and -1 as the current index stands for no choice, with an
    // empty name and port and an id of 0.
    class OneQueue : public vx::xfer::ITransferPrinterList {
    public:
        std::vector<vx::xfer::TransferPrinterEntry> entries;
        int current = -1;
        void LoadPrinters() override {}
        int GetCount() const override { return int(entries.size()); }
        const vx::xfer::TransferPrinterEntry& GetAt(int i) const override { return entries[size_t(i)]; }
        bool FindPrinter(const CString& name, bool) override
        {
            // Looks at the first entry alone; a name that does not match also drops the earlier
            // choice.
            current = !entries.empty() && entries[0].name == name ? 0 : -1;
            return current == 0;
        }
        CString CurrentName() const override { return current < 0 ? CString() : entries[0].name; }
        WORD CurrentId() const override { return current < 0 ? 0 : entries[0].printerId; }
        CString CurrentPort() const override { return current < 0 ? CString() : entries[0].port; }
    };
    void SetUp() override
    {
        TransferProgressTest::SetUp();
        // The environment is set before the transport libraries are bound below, so they find the
        // private values when they load.
        setenv("VX_DATA_DIR", (std::string(VxTestPath("VX_TESTING_DIR")) + "/../data").c_str(), 1);
        // The libraries the engine loads keep their own registry layer: the same private roots.
        setenv("VX_REGISTRY_HKCU", (settings_ / "hkcu").c_str(), 1);
        setenv("VX_REGISTRY_HKLM", (settings_ / "hklm").c_str(), 1);
        // A skip ends SetUp here, but GoogleTest still calls TearDown, so everything there also
        // runs when nothing has been bound or started.
        if (!cups_.Ok())
            GTEST_SKIP() << "private cupsd did not start";
        vx::xfer::SetNoCheckPrinterId(0);
        ASSERT_TRUE(vx::xfer::BindTransportLibraries());
        // The port has to be started before its path is used, once for the print queue and once
        // for the entry in the list. Both must name the same device.
        ASSERT_TRUE(port_.Start());
        port_.AddHandler(vx::test::SendcoreHandler(printer_));
        // The printer reports the same id, 0x4C34, as the list entry and the files the test sends.
        printer_->status = vx::test::StatusRecord(0x4C34, true, 0, '1');
        ASSERT_TRUE(cups_.AddQueueUri("VxLocal", "serial:" + port_.path(), "q-l62.ppd"));
        auto list = std::make_unique<OneQueue>();
        list->entries = {{u"VxLocal", CString(vx::FromUtf8("serial:" + port_.path())), u"Quillon Q-L62 Sample",
                          0x4C34, true}};
        vx::xfer::GetTransferManager().SetPrinterList(std::move(list));
        ASSERT_TRUE(vx::xfer::GetTransferManager().SetTransferPrinter(u"VxLocal"));
        vx::xfer::TransferHooks hooks;
        // With this hook the engine hands its job to the dialog, so the real send runs on the
        // dialog's worker.
        hooks.run = RunTransferWithProgress;
        vx::xfer::SetTransferHooks(hooks);
    }
    void TearDown() override
    {
        // The hook is taken away first so that no later send opens the dialog; the port stops
        // before the libraries are let go.
        vx::xfer::SetTransferHooks({});
        port_.Stop();
        vx::xfer::UnbindTransportLibraries();
        TransferProgressTest::TearDown();
    }
    // Builds a 64-byte header followed by the body. Numbers are stored low byte first, so the id
    // 0x4C34 becomes 34 4C.
    static std::string Tq3(uint16_t id, const std::string& title, const std::string& body)
    {
        std::string h(64, '\0');
        h[0] = char(0x90);
        h[1] = 64;
        h[2] = char(id & 0xFF);
        h[3] = char(id >> 8);
        h[7] = 0x01; // kind 0x100
        unsigned sum = 0;
        // The bytes are taken as unsigned so that values above 0x7F add up and do not subtract.
        // The low 16 bits of the sum are kept: 6000 times 'b' (98) is 588,000, which leaves
        // 63,712, stored as E0 F8.
        for (unsigned char c : body)
            sum += c;
        h[14] = char(sum & 0xFF);
        h[15] = char((sum >> 8) & 0xFF);
        // The body's length in four bytes, low byte first: 6000 is 0x1770 and is stored as 70 17
        // 00 00.
        for (int i = 0; i < 4; ++i)
            h[16 + i] = char((body.size() >> (8 * i)) & 0xFF);
        // At most 15 characters are copied, so a longer title still ends with a zero byte at
        // position 47.
        for (size_t i = 0; i < title.size() && i < 15; ++i)
            h[32 + i] = title[i];
        return h + body;
    }

    vx::test::PrivateCups cups_;
    vx::test::FakePortPrinter port_;
    std::shared_ptr<vx::test::SendcorePrinter> printer_ = std::make_shared<vx::test::SendcorePrinter>();
};

TEST_F(TransferProgressEngineTest, ASendCompletesUnderTheDialog)
{
    std::vector<CString> paths;
    for (int i = 1; i <= 2; ++i) {
        const std::string path = dir_ / ("~file" + std::to_string(i) + ".tq3");
        // The bodies differ in length and in letter, 6000 times 'b' and 12,000 times 'c', so a
        // mixed-up or shortened file shows in the store.
        vx::test::WriteAll(path, Tq3(0x4C34, "FILE" + std::to_string(i), std::string(6000 * i, char('a' + i))));
        paths.push_back(CString(vx::FromUtf8(path)));
    }
    vx::xfer::SendFilesToPrinter(paths, false);
    // One message for the whole send, not one for each file.
    ASSERT_EQ(vx::MessageBoxRecord().size(), 1u);
    EXPECT_EQ(vx::MessageBoxRecord()[0].text, Text(10313));
    ASSERT_EQ(printer_->store->All().size(), 2u);
    EXPECT_EQ(printer_->store->All()[1].body, std::string(12000, 'c'));
    // The sum of the two bodies, 6000 + 12,000; the 64-byte headers are not counted.
    EXPECT_EQ(GetTransferProgress().bytesDone.load(), 18000u);
    EXPECT_EQ(CTrProgressDlg::GetShownPercent(), 100) << "the transports' callback reached the dialog";
    EXPECT_EQ(CTrProgressDlg::GetOpenDialog(), nullptr);
    EXPECT_EQ(CTrProgressDlg::GetDeviceWindow(), nullptr);
}

// The printer choice: the list shows the printers offered; OK takes the line's printer.
class PrinterChoiceTest : public vx::test::ArchiveUiTest {};

// Plays the user from within OnInitDialog: it notes what the dialog shows at the start, selects a
// line and presses a button, so DoModal returns by itself.
class ScriptedChoice : public CPrtSelDlg {
public:
    int line = 0;
    UINT press = IDOK;
    std::vector<CString> shown;
    CString prompt;
    // Starts at -2 because -1 is what a list box gives when nothing is selected.
    int selected = -2;
    BOOL OnInitDialog() override
    {
        CPrtSelDlg::OnInitDialog();
        for (int i = 0; i < m_list.GetCount(); ++i) {
            CString s;
            m_list.GetText(i, s);
            shown.push_back(s);
        }
        // Has to be read before the script makes its own selection two lines below.
        selected = m_list.GetCurSel();
        GetDlgItemText(IDC_PRINTER_CHOICE_PROMPT, prompt);
        m_list.SetCurSel(line);
        // Posted, not sent, so the button is handled once the dialog has finished opening and its
        // modal loop runs.
        PostMessage(WM_COMMAND, press, 0);
        return TRUE;
    }
};

TEST_F(PrinterChoiceTest, TheSecondLineGivesTheSecondPrinterWhateverTheNames)
{
    const CString longName = CString(u'P', 300);
    ScriptedChoice dlg;
    // These names match no printer. They must neither appear in the list nor affect the choice,
    // which goes by the line's position in m_printers.
    dlg.m_names = {u"zzz", u"yyy", u"xxx"};
    dlg.m_printers = {{u"First", u"usb://a", u"Quillon Q-L62 Sample", 0x4C34, true},
                      {u"Second", u"usb://b", u"Quillon Q-L62 Sample", 0x4C35, true},
                      {longName, u"usb://c", u"Quillon Q-L62 Sample", 0x4C36, true}};
    dlg.SetPrompt(u"Melyik nyomtatóra?");
    dlg.line = 1;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.shown, (std::vector<CString>{u"First", u"Second", longName.Left(255)}));
    EXPECT_EQ(dlg.selected, 0) << "the first line is selected at the start";
    EXPECT_EQ(dlg.prompt, CString(u"Melyik nyomtatóra?"));
    EXPECT_EQ(dlg.m_strPrinterName, CString(u"Second"));
    EXPECT_EQ(dlg.m_wPrinterId, 0x4C35);

    ScriptedChoice third;
    third.m_printers = dlg.m_printers;
    // The name of 300 characters comes back cut to 255, as it was listed, and the id is still that
    // of the third printer.
    third.line = 2;
    EXPECT_EQ(third.DoModal(), IDOK);
    EXPECT_EQ(third.m_strPrinterName.GetLength(), 255);
    EXPECT_EQ(third.m_wPrinterId, 0x4C36);
}

TEST_F(PrinterChoiceTest, CancelKeepsTheCallersChoice)
{
    ScriptedChoice dlg;
    dlg.m_printers = {{u"First", u"usb://a", u"Q", 1, true}, {u"Second", u"usb://b", u"Q", 2, true}};
    // The caller's name differs from the selected first line, and an id of 0 belongs to neither
    // printer, so a cancel that wrote anything back would show in one of the two.
    dlg.m_strPrinterName = u"Second";
    dlg.m_wPrinterId = 0;
    dlg.line = 0;
    dlg.press = IDCANCEL;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_strPrinterName, CString(u"Second"));
    EXPECT_EQ(dlg.m_wPrinterId, 0);
}

// The synchronised import: one radio group, the first button when it opens.
class SyncImportTest : public vx::test::ArchiveUiTest {};

TEST_F(SyncImportTest, OpensOnTheFirstChoiceAndGivesTheChosenIndex)
{
    struct Scripted : CSyncImportDlg {
        int pick = -1;
        UINT checkedAtStart[4] = {};
        BOOL OnInitDialog() override
        {
            CSyncImportDlg::OnInitDialog();
            // The four buttons must have consecutive ids, since both this loop and the choice
            // below count from the first one.
            for (int i = 0; i < 4; ++i)
                checkedAtStart[i] = IsDlgButtonChecked(int(IDC_SYNC_IMPORT_FIRST) + i);
            // The button is set before OK is posted, and the handling of OK turns the checked
            // button into its index from 0 in m_nChoice.
            if (pick >= 0)
                CheckRadioButton(IDC_SYNC_IMPORT_FIRST, IDC_SYNC_IMPORT_FIRST + 3, IDC_SYNC_IMPORT_FIRST + pick);
            PostMessage(WM_COMMAND, IDOK, 0);
            return TRUE;
        }
    };
    for (int pick : {0, 1, 2, 3}) {
        Scripted dlg;
        dlg.pick = pick;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.checkedAtStart[0], UINT(BST_CHECKED));
        // An unchecked button gives 0, so a sum of 0 means that none of the other three is set.
        EXPECT_EQ(dlg.checkedAtStart[1] + dlg.checkedAtStart[2] + dlg.checkedAtStart[3], 0u);
        EXPECT_EQ(dlg.m_nChoice, pick);
    }
}

} // namespace
