// The settings dialogs offscreen: buttons pressed by messages, message boxes scripted, the
// printers fake ones behind pseudo-terminals.
#include "tunerfixture.h"

#include "vx/base/datetime.h"
#include "vx/tuner/setdlg.h"
#include "vx/tuner/tunerapp.h"
#include "vx/tuner/tunerres.h"

#include <QtCore/QTimer>

#include <functional>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QWidget>

namespace {

using namespace vx::test;

// Two fake printers answer to one id, and the settings record is loaded before the dialog opens on
// it. The tests press buttons, then compare four places: the controls, the scripted message boxes,
// the record, and the items or commands the fakes hold.
class SettingsDialog : public TunerTest {
protected:
    void SetUp() override
    {
        TunerTest::SetUp();
        StartPrinters(2);
        ASSERT_TRUE(LoadPortLibrary());
        RefreshPrinterList();
        // Both queues have to be listed under the id, since later tests expect a choice of two
        // names and one message per printer.
        ASSERT_EQ(PrinterNamesForId(0x5130).size(), 2u);
        // Loaded before Create so that the controls open on the record's values; with no settings
        // file these are the defaults, such as template 1 and cut option 1.
        LoadSettingsFile(0x5130);
        // The dialog's clock timer runs on the test's timer clock.
        timers = std::make_unique<vx::FakeTimerClock>();
        ASSERT_TRUE(dlg.Create(IDD_SETTINGS));
    }
    void TearDown() override
    {
        // The window goes before its timer clock, because the dialog's timer runs on that clock.
        dlg.DestroyWindow();
        timers.reset();
        TunerTest::TearDown();
    }
    // SendMessage returns only when the handler has finished, including any modal dialog it opens.
    // A test that must act inside such a dialog therefore queues its step before the press.
    void Press(int id) { dlg.SendMessage(WM_COMMAND, WPARAM(id), 0); }
    // The structure starts zeroed, so a field that fills nothing in reads as year 0 and fails the
    // comparison.
    static SYSTEMTIME Shown(CVxDateTimeCtrl& field)
    {
        SYSTEMTIME st{};
        field.GetTime(&st);
        return st;
    }
    std::unique_ptr<vx::FakeTimerClock> timers;
    CVxSetDlg dlg;
};

TEST_F(SettingsDialog, OpensWithTheListsOfTheResourceLibraryAndTheStoredValues)
{
    // Sample lists: four templates, four cut options, three languages ...
    EXPECT_EQ(dlg.m_presetTemplate.GetCount(), 4);
    // The four cut options are separate check boxes, each with a bit as its number (1, 2, 4, 8),
    // so several can be on at once.
    EXPECT_EQ(dlg.m_cutOption.GetCount(), 4);
    EXPECT_EQ(dlg.m_language.GetCount(), 3);
    // Selections are compared by item data, the number the printer uses, and not by position in
    // the list.
    EXPECT_EQ(GetSelectedItemData(dlg.m_presetTemplate), 1u);
    // The stored cut option is 1, so only the item numbered 1 is checked.
    EXPECT_EQ(dlg.m_cutOption.GetCheck(0), BST_CHECKED);
    EXPECT_EQ(dlg.m_cutOption.GetCheck(1), BST_UNCHECKED);
    CString title, lcd;
    dlg.GetWindowText(title);
    EXPECT_NE(vx::ToUtf8(title.GetString()).find(" - Quillon VX-Q10 Sample"), std::string::npos);
    dlg.m_lcd.GetWindowText(lcd);
    EXPECT_EQ(lcd, CString(u"0"));
    int low = 0, high = 0;
    dlg.m_lcdSpin.GetRange32(low, high);
    EXPECT_EQ(low, -2);
    EXPECT_EQ(high, 2);
    // The window can also be found by a property it carries, which does not depend on the title
    // with the printer's model in it.
    EXPECT_EQ(vx::FindWindowByProp(u"PrinterSettingWindow"), dlg.m_hWnd);
}

TEST_F(SettingsDialog, ReadShowsThePrintersValuesAndStopsTheClockFollowingTheTime)
{
    FakePortPrinter& a = *printers[0];
    a.SetItem('p', Bytes({3}));
    a.SetItem('c', Bytes({0x05}));
    // After the first byte come year, month, day, hour and minute: 0x18 is 24 for 2024, then 3, 5,
    // 0x0E for 14 and 7. The dialog is expected to show 2024 and 14:07 below.
    a.SetItem('t', Bytes({0x01, 0x18, 0x03, 0x05, 0x0E, 0x07, 0x00}));
    a.SetItem('k', Bytes({1}));
    // Two-byte items hold the low byte first: 02 01 is 0x0102, or 258, and the baud rate 38 01 is
    // 0x0138, or 312.
    a.SetItem('l', Bytes({0x02, 0x01}));
    a.SetItem('u', Bytes({1}));
    // The contrast is a signed byte, so 0xFE stands for -2, the lower end of the spin range.
    a.SetItem('d', Bytes({0xFE}));
    a.SetItem('b', Bytes({0x38, 0x01}));
    a.SetItem('x', Bytes({0x0D}));
    a.SetItem('i', Bytes({2}));
    // Two printers of the id: the choice lists their names, OK takes the first.
    std::vector<CString> lines;
    // Queued before the press, the step runs from the event loop of the modal choice, while Press
    // is still waiting for it. The capture by reference holds because the lambda has run by the
    // time Press returns.
    QTimer::singleShot(0, [&lines] {
        QWidget* w = QApplication::activeModalWidget();
        // FromWidget leads from the Qt widget back to its window object; the cast gives null when
        // another kind of window, such as a message box, is the active one.
        auto* choice = w ? dynamic_cast<CVxSelDlg*>(CWnd::FromWidget(w)) : nullptr;
        if (!choice)
            return;
        for (int i = 0; i < choice->m_list.GetCount(); ++i) {
            CString line;
            choice->m_list.GetText(i, line);
            lines.push_back(line);
        }
        choice->SendMessage(WM_COMMAND, IDOK, 0);
    });
    Press(IDC_READ);
    EXPECT_EQ(lines, (std::vector<CString>{CString(u"VX-Q10-A"), CString(u"VX-Q10-B")}));
    // The whole list is compared, so a second message, or one that names the other printer, would
    // fail here too.
    EXPECT_EQ(Messages(), (std::vector<std::string>{Message(IDS_READ_DONE, QueueName(0))}));
    EXPECT_EQ(GetSelectedItemData(dlg.m_presetTemplate), 3u);
    // 0x05 checks the items whose number shares a bit with it: 1 and 4.
    EXPECT_EQ(dlg.m_cutOption.GetCheck(0), BST_CHECKED);
    EXPECT_EQ(dlg.m_cutOption.GetCheck(1), BST_UNCHECKED);
    EXPECT_EQ(dlg.m_cutOption.GetCheck(2), BST_CHECKED);
    EXPECT_EQ(GetSelectedItemData(dlg.m_language), 258u);
    CString lcd;
    dlg.m_lcd.GetWindowText(lcd);
    EXPECT_EQ(lcd, CString(u"-2"));
    const PrinterSettingValues& v = GetPrinterSettingValues();
    EXPECT_EQ(v.PresetTemplate, 3);
    EXPECT_EQ(v.CutOption, 5);
    EXPECT_EQ(v.Language, 258);
    EXPECT_EQ(v.Lcd, -2);
    EXPECT_EQ(v.DefaultCommandMode, 2);
    EXPECT_EQ(v.BaudRate, 312);
    EXPECT_EQ(v.CommOptions, 0x0D);
    EXPECT_FALSE(v.PrinterPartWritten); // a read is not saved
    EXPECT_FALSE(v.CommunicationPartWritten);
    // A read concerns the chosen printer alone; the other one of the same id gets no command at
    // all.
    EXPECT_TRUE(printers[1]->Commands().empty());

    // The clock shows the printer's and no longer follows the time.
    EXPECT_TRUE(dlg.m_date.modified);
    // The third member of SYSTEMTIME is the day of the week, so this is 9 July 2031, 08:15.
    SYSTEMTIME now{2031, 7, 0, 9, 8, 15, 0, 0};
    vx::ScopedFixedClock fixed(now);
    // One second on the fake clock lets the dialog's timer fire. The date field is marked
    // modified, so the tick leaves 2024 standing although the time is now 2031.
    timers->Advance(1000);
    EXPECT_EQ(Shown(dlg.m_date).wYear, 2024);
    EXPECT_EQ(Shown(dlg.m_time).wHour, 14);
    EXPECT_EQ(Shown(dlg.m_time).wMinute, 7);
    // Defaults take the resource defaults and let the clock follow again.
    Press(IDC_DEFAULTS);
    EXPECT_EQ(GetSelectedItemData(dlg.m_presetTemplate), 1u);
    EXPECT_EQ(GetSelectedItemData(dlg.m_commandMode), 0u);
    timers->Advance(1000);
    SYSTEMTIME local{};
    // The fixed clock is still in force here. Taking the expected values from GetLocalTime keeps
    // the check independent of the time zone the test runs in.
    GetLocalTime(&local);
    EXPECT_EQ(Shown(dlg.m_date).wYear, local.wYear);
    EXPECT_EQ(Shown(dlg.m_date).wDay, local.wDay);
    EXPECT_EQ(Shown(dlg.m_time).wMinute, local.wMinute);
}

TEST_F(SettingsDialog, TheClockFollowsTheTimeUntilTheUserTypesADigit)
{
    {
        // The fixed time lasts to the end of this block; a later one takes its place after the
        // digit is typed.
        vx::ScopedFixedClock fixed(SYSTEMTIME{2031, 7, 0, 9, 8, 15, 0, 0});
        timers->Advance(1000);
        SYSTEMTIME local{};
        GetLocalTime(&local);
        EXPECT_EQ(Shown(dlg.m_date).wYear, 2031);
        EXPECT_EQ(Shown(dlg.m_time).wMinute, local.wMinute);
    }
    // A letter changes nothing; a digit of the number pad takes the field over.
    dlg.m_time.SendMessage(WM_KEYDOWN, 'A', 0);
    EXPECT_FALSE(dlg.m_time.modified);
    // 0x65 is the virtual key of the 5 on the number pad. It lies outside the codes '0' to '9' of
    // the main row, so a check of those alone would miss it.
    dlg.m_time.SendMessage(WM_KEYDOWN, 0x65, 0);
    EXPECT_TRUE(dlg.m_time.modified);
    vx::ScopedFixedClock later(SYSTEMTIME{2033, 1, 0, 2, 3, 4, 0, 0});
    timers->Advance(1000);
    // The digit went to the time field, yet the date stays at 2031 as well: one modified field
    // stops the clock for both.
    EXPECT_EQ(Shown(dlg.m_date).wYear, 2031);
}

TEST_F(SettingsDialog, ThePictureIsDrawnInItsAreaWithPureGreenLeftOut)
{
    dlg.ShowWindow(SW_SHOW);
    const QImage shot = dlg.GetWidget()->grab().toImage();
    RECT r{};
    dlg.GetDlgItem(IDC_HEADER)->GetWindowRect(&r);
    // GetWindowRect gives screen coordinates, while the grabbed image starts at the dialog's
    // client corner, so the rectangle is converted first.
    dlg.ScreenToClient(&r);
    const qreal scale = shot.devicePixelRatio();
    // The image is in device pixels and the rectangle in logical ones. At a ratio of 2, a point 20
    // to the right of the area's left edge lies 40 pixels from it in the image.
    auto at = [&](int x, int y) { return shot.pixelColor(int((r.left + x) * scale), int((r.top + y) * scale)); };
    // The printer's body of the picture, and a pixel the picture leaves to the dialog.
    EXPECT_EQ(at(20, 20), QColor(40, 60, 110));
    EXPECT_NE(at(200, 5), QColor(0, 255, 0));
    // Not being green would not show what was drawn instead. Two points of equal colour show the
    // dialog's own background coming through.
    EXPECT_EQ(at(200, 5), at(300, 5));
}

TEST_F(SettingsDialog, WriteGoesToEveryPrinterOfTheIdAndMarksBothPartsWritten)
{
    SelectComboByData(dlg.m_presetTemplate, 2);
    SelectComboByData(dlg.m_language, 258);
    // 0x09 is 1 + 8, so the first and the last of the four items are checked.
    CheckListByBits(dlg.m_cutOption, 0x09); // automatic cut and cut at the end
    dlg.m_lcd.SetWindowText(u"-1");
    // The change handler is run directly, so the test does not rely on the edit sending a
    // notification for text set by code.
    dlg.OnLcdChange();
    const SYSTEMTIME clock{2024, 3, 0, 5, 14, 7, 0, 0};
    dlg.m_date.SetTime(&clock);
    dlg.m_time.SetTime(&clock);
    // The flags mark the clock as the user's, the state in which the timer no longer replaces it
    // with the current time.
    dlg.m_date.modified = dlg.m_time.modified = true;
    // The record counts in hundreds of baud: 192 is 19200 baud, which goes out as C0 00, low byte
    // first. The value is set in the record alone, with no communication dialog open.
    GetPrinterSettingValues().BaudRate = 192;
    GetPrinterSettingValues().CommOptions = 0x03;
    Press(IDC_WRITE);
    EXPECT_EQ(Messages(), (std::vector<std::string>{Message(IDS_WRITE_DONE, QueueName(0)),
                                                     Message(IDS_WRITE_DONE, QueueName(1))}));
    for (auto& p : printers) {
        EXPECT_EQ(p->Item('p'), Bytes({2}));
        EXPECT_EQ(p->Item('c'), Bytes({0x09}));
        // The write carries six bytes of the clock, while the item can hold a seventh, so only the
        // first six are compared.
        EXPECT_EQ(p->Item('t').substr(0, 6), Bytes({0x01, 0x18, 0x03, 0x05, 0x0E, 0x07}));
        EXPECT_EQ(p->Item('l'), Bytes({0x02, 0x01}));
        // The contrast -1 travels as a signed byte, 0xFF.
        EXPECT_EQ(p->Item('d'), Bytes({0xFF}));
        // The communication part comes from the record, not from the communication lists.
        EXPECT_EQ(p->Item('b'), Bytes({0xC0, 0x00}));
        EXPECT_EQ(p->Item('x'), Bytes({0x03}));
        EXPECT_TRUE(LastCommandIs(*p, Leave()));
        EXPECT_FALSE(p->InSettingsMode());
    }
    const PrinterSettingValues& v = GetPrinterSettingValues();
    // These marks decide which sections of the settings file are rewritten when it is saved.
    EXPECT_TRUE(v.PrinterPartWritten);
    EXPECT_TRUE(v.CommunicationPartWritten);
    EXPECT_EQ(v.PresetTemplate, 2);
    EXPECT_EQ(v.CutOption, 9);
    EXPECT_EQ(v.Lcd, -1);
}

TEST_F(SettingsDialog, EachPrinterGetsItsOwnOutcomeAndAFieldWithoutADateSendsFF)
{
    printers[0]->SetStatus("");                 // A does not answer
    // The write sends key lock 0 and reads back 9, so B's write counts as failed. It also shows
    // that the silence of A did not end the round.
    printers[1]->SetReadBack('k', Bytes({9})); // B keeps another key lock
    // A null time puts the field into its state without a date.
    ASSERT_TRUE(dlg.m_date.SetTime(nullptr));
    Press(IDC_WRITE);
    EXPECT_EQ(Messages(), (std::vector<std::string>{Message(IDS_NO_ANSWER, QueueName(0)),
                                                     Message(IDS_WRITE_FAILED, QueueName(1))}));
    EXPECT_EQ(printers[1]->Item('t')[1], char(0xFF));
    // Year, month and day are the three bytes after the first one, and each of them becomes FF.
    EXPECT_EQ(printers[1]->Item('t').substr(1, 3), Bytes({0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(LastCommandIs(*printers[1], Leave()));
    // No printer took the values, so the part stays unmarked and saving would leave the file's
    // values alone.
    EXPECT_FALSE(GetPrinterSettingValues().PrinterPartWritten);
}

TEST_F(SettingsDialog, TheCommunicationDialogWritesOnOkAndStaysOpen)
{
    CVxSetDlg_Com com(&dlg);
    ASSERT_TRUE(com.Create(IDD_COMMUNICATION, &dlg));
    // The opening values come from the record: 96 for 9600 baud and bit length 1.
    EXPECT_EQ(GetSelectedItemData(com.m_baudRate), 96u);
    EXPECT_EQ(GetSelectedItemData(com.m_bitLength), 1u);
    SelectComboByData(com.m_baudRate, 312);
    // The option byte is the sum of the lists' numbers, each with bits of its own: bit length 1,
    // parity 4 and busy control 8 give 0x0D.
    SelectComboByData(com.m_parity, 4);
    SelectComboByData(com.m_busyControl, 8);
    com.ShowWindow(SW_SHOW);
    com.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{Message(IDS_WRITE_DONE, QueueName(0)),
                                                     Message(IDS_WRITE_DONE, QueueName(1))}));
    // An ordinary OK would close the dialog; here it writes and leaves the window open for another
    // change.
    EXPECT_TRUE(com.IsWindowVisible());
    EXPECT_EQ(printers[0]->Item('b'), Bytes({0x38, 0x01}));
    EXPECT_EQ(printers[0]->Item('x'), Bytes({0x0D}));
    EXPECT_EQ(printers[0]->Item('p'), Bytes({1})); // the printer part is left alone
    const PrinterSettingValues& v = GetPrinterSettingValues();
    EXPECT_TRUE(v.CommunicationPartWritten);
    EXPECT_FALSE(v.PrinterPartWritten);
    EXPECT_EQ(v.BaudRate, 312);
    EXPECT_EQ(v.CommOptions, 0x0D);
    // Defaults: 9600 baud, 8 bits, no parity, no busy control.
    com.SendMessage(WM_COMMAND, IDC_DEFAULTS, 0);
    // The record held 312 just before, so 96 shows that the defaults come from the resource and
    // not from the record.
    EXPECT_EQ(GetSelectedItemData(com.m_baudRate), 96u);
    EXPECT_EQ(GetSelectedItemData(com.m_parity), 0u);
    com.DestroyWindow();
}

TEST_F(SettingsDialog, TheCommunicationButtonOpensTheDialogFromTheRecordEachTime)
{
    // The zeros match no expected rate, so a round whose script never reached the dialog fails
    // below.
    DWORD shown[2] = {};
    for (int round = 0; round < 2; ++round) {
        // Both rates are in the list; one that is not would select the first item and hide where
        // the value came from. The second round shows the dialog being filled anew and not kept
        // from the first.
        GetPrinterSettingValues().BaudRate = round == 0 ? 312 : 1152;
        // The round is captured by value and the array by reference, which is enough because the
        // step runs inside Press.
        QTimer::singleShot(0, [&shown, round] {
            QWidget* w = QApplication::activeModalWidget();
            auto* com = w ? dynamic_cast<CVxSetDlg_Com*>(CWnd::FromWidget(w)) : nullptr;
            if (!com)
                return;
            shown[round] = GetSelectedItemData(com->m_baudRate);
            com->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        Press(IDC_COMMUNICATION);
    }
    EXPECT_EQ(shown[0], 312u);
    EXPECT_EQ(shown[1], 1152u);
    EXPECT_TRUE(Messages().empty()); // Cancel writes nothing
}

TEST_F(SettingsDialog, EnterInAListIsSwallowed)
{
    dlg.ShowWindow(SW_SHOW);
    dlg.GetWidget()->activateWindow();
    dlg.m_presetTemplate.SetFocus();
    MSG enter{dlg.m_presetTemplate.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    // TRUE means the message is used up, so Return does not go on to the default button of the
    // dialog.
    EXPECT_TRUE(dlg.PreTranslateMessage(&enter));
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_TRUE(Messages().empty()); // nothing was read or written
}

// The printer choice from the keyboard and the mouse, with key and mouse events as a user
// makes them: the list has the focus when it opens and Down moves the selection; Return on the
// list is swallowed (only OK and Cancel take it), Tab reaches OK, where Return chooses; a
// double-click on a line chooses it.
TEST_F(SettingsDialog, ThePrinterChoiceWorksFromTheKeyboardAndByDoubleClick)
{
    // Each case drives the open dialog through its function and names the text the dialog must
    // hand back.
    struct Case {
        const char* what;
        std::function<void(CVxSelDlg&)> use;
        CString chosen;
    };
    // Keys go to whichever widget has the focus at that moment, so the focus changes under test
    // decide where the next key lands.
    auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    const Case cases[] = {
        {"Down, then Tab to OK and Return",
         [&](CVxSelDlg& choice) {
             EXPECT_EQ(QApplication::focusWidget(), choice.m_list.GetWidget());
             key(Qt::Key_Down);
             EXPECT_EQ(choice.m_list.GetCurSel(), 1);
             key(Qt::Key_Return);
             EXPECT_TRUE(choice.IsWindowVisible()) << "Return on the list is swallowed";
             key(Qt::Key_Up);
             key(Qt::Key_Down);
             key(Qt::Key_Tab);
             EXPECT_EQ(QApplication::focusWidget(), choice.GetDlgItem(IDOK)->GetWidget());
             key(Qt::Key_Return);
         },
         u"VX-Q10-B"},
        {"a double-click on the second line",
         [](CVxSelDlg& choice) {
             auto* list = static_cast<QListWidget*>(choice.m_list.GetWidget());
             // An item view receives its mouse events on the viewport, and visualItemRect gives
             // positions in that widget's coordinates.
             QWidget* port = list->viewport();
             const QPoint at = list->visualItemRect(list->item(1)).center();
             // A single click comes first, as it does when a user double-clicks.
             QTest::mouseClick(port, Qt::LeftButton, {}, at);
             QTest::mouseDClick(port, Qt::LeftButton, {}, at);
         },
         u"VX-Q10-B"},
    };
    for (const Case& c : cases) {
        CVxSelDlg choice;
        choice.m_mode = 1;
        // Set only when the script met this very dialog, so a result that arises in some other way
        // does not pass.
        bool used = false;
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || CWnd::FromWidget(w) != &choice)
                return;
            used = true;
            w->activateWindow();
            // Activation and focus arrive as events. They are handled here, since the cases ask
            // for the focus widget at once.
            QApplication::processEvents();
            c.use(choice);
            // A step that chose nothing leaves the dialog open: Cancel ends it.
            if (choice.IsWindowVisible())
                choice.SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        // DoModal runs the queued step in its own loop and returns once the step has chosen or
        // cancelled.
        const INT_PTR result = choice.DoModal();
        EXPECT_TRUE(used) << c.what;
        EXPECT_EQ(result, IDOK) << c.what;
        EXPECT_EQ(choice.m_resultText, c.chosen) << c.what;
    }
}

// Helper functions for the controls, tried without printers; the communication dialog serves only
// as a window with real controls in it.
class ControlFunctions : public TunerTest {};

TEST_F(ControlFunctions, ListStringsFillItemsAndTheirNumbersInOrder)
{
    CVxSetDlg_Com com;
    ASSERT_TRUE(com.Create(IDD_COMMUNICATION));
    // Create has already filled the list, so it is emptied to let the count of five come from the
    // call under test alone.
    com.m_baudRate.ResetContent();
    FillComboFromString(com.m_baudRate, IDS_LIST_BAUDRATE);
    ASSERT_EQ(com.m_baudRate.GetCount(), 5);
    CString text;
    com.m_baudRate.GetLBText(2, text);
    EXPECT_EQ(text, CString(u"31250"));
    // The number is the rate in hundreds with the rest dropped, 31250 to 312. In this unit 115200
    // becomes 1152 and fits into two bytes, which the rate itself would not.
    EXPECT_EQ(com.m_baudRate.GetItemData(2), 312u);
    // The last item whose number matches wins; none matching selects the first.
    SelectComboByData(com.m_baudRate, 1152);
    EXPECT_EQ(com.m_baudRate.GetCurSel(), 4);
    SelectComboByData(com.m_baudRate, 7);
    EXPECT_EQ(com.m_baudRate.GetCurSel(), 0);
    com.DestroyWindow();
    uint8_t b[2] = {};
    // The high byte goes first in memory, and SwapToNumber16 reads the same order, so the pair
    // returns the number it was given.
    PutNumber16(0x0102, b);
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(b[1], 0x02);
    EXPECT_EQ(SwapToNumber16(b), 0x0102);
}

TEST_F(ControlFunctions, TheNumberFieldTakesOnlyExactNumbersInItsRange)
{
    CVxSetDlg_Com host;
    ASSERT_TRUE(host.Create(IDD_COMMUNICATION));
    CEdit edit;
    ASSERT_TRUE(edit.CreateEx(0, u"Edit", u"", WS_CHILD, RECT{0, 0, 40, 12}, &host, 999));
    // The last accepted text is kept outside the edit control, so it is cleared to keep earlier
    // use from reaching the first rows.
    ResetEditIntHistory();
    // The rows build on each other, since a refused text falls back to the last accepted one.
    // After "1", the texts "01", "+1", "x" and "3" all show "1" again. A lone "-" stands while the
    // range reaches below zero, as the start of a number, but with 0 to 5 it turns back into "4".
    // Empty text is left alone, and a number too long for an int is refused like one out of range.
    struct Case {
        int low, high;
        const char16_t* typed;
        const char16_t* shown;
    } cases[] = {
        {-2, 2, u"1", u"1"},   {-2, 2, u"01", u"1"}, {-2, 2, u"+1", u"1"}, {-2, 2, u"x", u"1"},
        {-2, 2, u"3", u"1"},   {-2, 2, u"-", u"-"},  {-2, 2, u"-2", u"-2"}, {-2, 2, u"-3", u"-2"},
        {-2, 2, u"", u""},     {0, 5, u"4", u"4"},   {0, 5, u"-", u"4"},    {0, 5, u"99999999999", u"4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vx::ToUtf8(c.typed));
        edit.SetWindowText(c.typed);
        ValidateEditInt(edit, c.low, c.high);
        CString shown;
        edit.GetWindowText(shown);
        EXPECT_EQ(shown, CString(c.shown));
    }
    edit.SetWindowText(u"-");
    // A lone "-" may stand while typing but is no number yet, so the read gives the fallback
    // passed in, and RestoreEditInt then puts that number into the field.
    EXPECT_EQ(ReadEditInt(edit, 2), 2);
    RestoreEditInt(edit, 2);
    CString shown;
    edit.GetWindowText(shown);
    EXPECT_EQ(shown, CString(u"2"));
    host.DestroyWindow();
}

} // namespace
