// The date/time and calendar pages, driven offscreen through their messages: the hour and
// minute rules, the amount's limits, the mode switch refilling the formats, the day list
// clamping to the month, the offset switch following print time, and the calendar's layout.
#include "datetime_testenv.h"
#include "vx/document/propsheetobj.h"
#include "vx/objects/calendardlg.h"
#include "vx/objects/calendarobj.h"
#include "vx/objects/datetimedlg.h"
#include "vx/objects/datetimeobj.h"
#include "vx/ui/commctl.h"
#include "vx/gdi/dc.h"
#include "vx/textobj/fontinfo.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/textpages.h"
#include "vx/ui/ctl.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include <functional>

namespace {

using dttest::Narrow;

// Drives modal property sheets from inside their own event loop. EditProperties does not return
// until the sheet ends, so a test first queues a zero-delay timer; its callback finds the sheet
// through Qt's active modal widget, sends the page the notifications that user input would raise,
// and closes the sheet with a command. Expectations look at the page while the sheet is open and
// at the object once it has closed. The parsing rules and the sample drawing are tested directly,
// without a sheet.
CVxObjProperty* RunningSheet()
{
    return DYNAMIC_DOWNCAST(CVxObjProperty, CWnd::FromWidget(QApplication::activeModalWidget()));
}

// The helpers change a control and then notify the page by hand in the Win32 layout: control id in
// the low word of wParam, notification code in the high word, control handle in lParam.
class DateTimePageTest : public dttest::DateTimeTest {
protected:
    // Opens the field's sheet, runs the actions on its date/time page and ends it with OK.
    BOOL Run(CDateTimeObj& obj, const std::function<void(CDateTimeDlg*)>& actions, bool ok = true)
    {
        // Becomes true once the page is found with a window. Without this flag a callback that
        // found no page would skip the actions, and the expectations inside them would be missed
        // in silence.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            CVxObjProperty* sheet = RunningSheet();
            if (!sheet)
                return;
            CDateTimeDlg* page = nullptr;
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                if (auto* p = DYNAMIC_DOWNCAST(CDateTimeDlg, sheet->GetPage(i)))
                    page = p;
            if (page && page->m_hWnd) {
                ran = true;
                actions(page);
            }
            // Sent even when the page was not found; otherwise the modal sheet would stay open and
            // EditProperties would not return.
            sheet->SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL);
        });
        const BOOL result = obj.EditProperties();
        EXPECT_TRUE(ran);
        return result;
    }
    static void Type(CDateTimeDlg* page, int id, const char16_t* text)
    {
        CWnd* edit = page->GetDlgItem(id);
        // A failed assertion leaves this helper alone; the calling test carries on after the call.
        ASSERT_TRUE(edit);
        edit->SetWindowText(text);
        page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(id, EN_CHANGE)), reinterpret_cast<LPARAM>(edit->m_hWnd));
    }
    static void Leave(CDateTimeDlg* page, int id)
    {
        // No focus really moves. The tests use this notification for what waits until the box is
        // left: an empty minute shown as 0, and 1500 cut to 999.
        CWnd* edit = page->GetDlgItem(id);
        page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(id, EN_KILLFOCUS)), reinterpret_cast<LPARAM>(edit->m_hWnd));
    }
    static CString Text(CDateTimeDlg* page, int id)
    {
        CString s;
        page->GetDlgItemText(id, s);
        return s;
    }
    static void Click(CDateTimeDlg* page, int id)
    {
        CWnd* b = page->GetDlgItem(id);
        page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(id, BN_CLICKED)), reinterpret_cast<LPARAM>(b->m_hWnd));
    }
    static void Select(CDateTimeDlg* page, int id, int index)
    {
        auto* list = DYNAMIC_DOWNCAST(CComboBox, page->GetDlgItem(id));
        ASSERT_TRUE(list);
        // In Win32 a selection made by code raises no CBN_SELCHANGE, so the message below supplies
        // it. The index counts from zero: 1 in the month list is February.
        list->SetCurSel(index);
        page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(id, CBN_SELCHANGE)), reinterpret_cast<LPARAM>(list->m_hWnd));
    }
};

TEST(DateTimePageRules, HourMinuteAndAmountTexts)
{
    // The output starts at 5, so a 5 in a refused case shows that it was left untouched. "07"
    // fails for its leading zero although 7 is in range, "0" alone passes, empty text is accepted
    // as 0, and 24 fails against a maximum of 23 while 59 just meets its own.
    struct {
        const char16_t* text;
        int maximum;
        bool accepted;
        int value;
    } cases[] = {{u"07", 23, false, 5}, {u"7", 23, true, 7},   {u"", 23, true, 0},   {u"0", 59, true, 0},
                 {u"24", 23, false, 5}, {u"59", 59, true, 59}, {u"1a", 23, false, 5}, {u"-1", 23, false, 5}};
    for (const auto& c : cases) {
        int v = 5;
        EXPECT_EQ(VxParseClockField(c.text, c.maximum, v), c.accepted ? TRUE : FALSE) << Narrow(c.text);
        EXPECT_EQ(v, c.value) << Narrow(c.text);
    }
    // Here a refusal still writes the output: 1500 answers FALSE and gives 999. A caller must not
    // take FALSE to mean that the amount is unchanged, as it can with VxParseClockField.
    int amount = 0;
    EXPECT_FALSE(VxLimitAddPeriod(u"1500", amount));
    EXPECT_EQ(amount, 999);
    EXPECT_FALSE(VxLimitAddPeriod(u"-1500", amount));
    EXPECT_EQ(amount, -999);
    EXPECT_TRUE(VxLimitAddPeriod(u"-12", amount));
    EXPECT_EQ(amount, -12);
}

TEST_F(DateTimePageTest, TheHourRefusesALeadingZeroAndTheAmountIsLimited)
{
    CDateTimeObj obj(RECT{0, 0, 1440, 360});
    obj.m_settings.mode = 1;
    obj.m_settings.format = 18904;
    obj.m_settings.atPrint = 0;
    obj.m_settings.hour = 5;
    obj.m_settings.minute = 30;
    ASSERT_TRUE(Run(obj, [&](CDateTimeDlg* page) {
        Type(page, 18583, u"07");
        // The refused text is replaced as soon as it changes, without waiting for the box to be
        // left; the 5 comes from the settings given before the sheet opened.
        EXPECT_EQ(Narrow(Text(page, 18583)), "5");
        EXPECT_EQ(page->m_settings.hour, 5);
        Type(page, 18583, u"7");
        EXPECT_EQ(page->m_settings.hour, 7);
        Type(page, 18585, u"");
        // The setting becomes 0 on the change itself, while the text of the box is compared after
        // Leave.
        EXPECT_EQ(page->m_settings.minute, 0);
        Leave(page, 18585);
        EXPECT_EQ(Narrow(Text(page, 18585)), "0");
        // Print time enables the offset; the amount box is limited when left.
        Click(page, 18575);
        EXPECT_TRUE(page->GetDlgItem(18587)->IsWindowEnabled());
        // A BN_CLICKED message does not set the check mark, so the box is checked first and the
        // page then told about it.
        page->CheckDlgButton(18587, 1);
        Click(page, 18587);
        Type(page, 18591, u"1500");
        Leave(page, 18591);
        EXPECT_EQ(Narrow(Text(page, 18591)), "999");
        EXPECT_EQ(page->m_settings.addPeriod, 999);
    }));
    // OK has carried the page's values into the object: hour 5 became 7, minute 30 became 0 and
    // atPrint went from 0 to 1.
    EXPECT_EQ(obj.m_settings.hour, 7);
    EXPECT_EQ(obj.m_settings.minute, 0);
    EXPECT_EQ(obj.m_settings.atPrint, 1);
    EXPECT_EQ(obj.m_settings.addtion, 1);
    EXPECT_EQ(obj.m_settings.addPeriod, 999);
}

TEST_F(DateTimePageTest, ModesFormatsDaysAndTheOffsetSwitch)
{
    CDateTimeObj obj(RECT{0, 0, 1440, 360});
    obj.m_settings.mode = 0;
    obj.m_settings.format = 18722;
    obj.m_settings.atPrint = 0;
    obj.m_settings.year = 2024;
    obj.m_settings.month = 1;
    obj.m_settings.day = 31;
    ASSERT_TRUE(Run(obj, [&](CDateTimeDlg* page) {
        // Without print time the offset switch is off and disabled.
        EXPECT_FALSE(page->GetDlgItem(18587)->IsWindowEnabled());
        EXPECT_TRUE(page->GetDlgItem(18577)->IsWindowEnabled());
        // February of a leap year: the day list has 29 entries and day 31 becomes 29.
        Select(page, 18579, 1);
        auto* days = DYNAMIC_DOWNCAST(CComboBox, page->GetDlgItem(18581));
        // 2024 is divisible by 4 and is no century year, hence 29. The stored day is clamped
        // together with the list, so no 31 February remains in the settings.
        EXPECT_EQ(days->GetCount(), 29);
        EXPECT_EQ(page->m_settings.day, 29);
        // Switching to time offers the time formats, the system's first.
        Click(page, 18571);
        auto* formats = DYNAMIC_DOWNCAST(CComboBox, page->GetDlgItem(18572));
        EXPECT_EQ(formats->GetCount(), 4);
        // The date format 18722 does not belong to the time formats, so the switch replaces it
        // with the first entry, 18899.
        EXPECT_EQ(page->m_settings.format, 18899);
        EXPECT_EQ(DYNAMIC_DOWNCAST(CComboBox, page->GetDlgItem(18589))->GetCount(), 2);
        EXPECT_TRUE(page->GetDlgItem(18583)->IsWindowEnabled());
        EXPECT_FALSE(page->GetDlgItem(18577)->IsWindowEnabled());
    }));
    EXPECT_EQ(obj.m_settings.mode, 1);
    EXPECT_EQ(obj.m_settings.format, 18899);
    // The month and day chosen before the switch are stored too, although the mode is now time.
    EXPECT_EQ(obj.m_settings.month, 2);
    EXPECT_EQ(obj.m_settings.day, 29);
}

// The sheet carries the reduced text page after the date/time page: filled from the settings,
// its fixed-frame, aspect and direction controls disabled inside a text, taken back when changed.
TEST_F(DateTimePageTest, SimpleTextPageCarriesTheTextSettings)
{
    for (bool owned : {false, true}) {
        SCOPED_TRACE(owned);
        CTextObj owner(RECT{0, 0, 4000, 1000});
        CDateTimeObj obj(RECT{0, 0, 1200, 300});
        obj.m_settings.charSpace = 20;
        obj.m_settings.horizontalAlignment = 2;
        if (owned)
            obj.m_owner = &owner;
        // States are copied out of the controls here because the page's widgets belong to the open
        // sheet. The alignment starts at -1, no list index, so a value that was never read cannot
        // match the expected 2.
        bool ran = false, fixedOn = false, directionOn = false;
        int shownAlignment = -1;
        QTimer::singleShot(0, [&] {
            CVxObjProperty* sheet = RunningSheet();
            if (!sheet)
                return;
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                if (auto* p = DYNAMIC_DOWNCAST(CSimpleTextDlg, sheet->GetPage(i))) {
                    // A property page gets its window when it is first activated, and this one is
                    // not the opening page; without the call there would be no controls to ask.
                    sheet->SetActivePage(p);
                    if (!p->m_hWnd)
                        break;
                    ran = true;
                    EXPECT_EQ(i, 1);
                    fixedOn = p->GetDlgItem(IDC_TEXT_FIXEDSIZE)->IsWindowEnabled();
                    directionOn = p->GetDlgItem(IDC_TEXT_VERTICAL)->IsWindowEnabled();
                    shownAlignment = DYNAMIC_DOWNCAST(CComboBox, p->GetDlgItem(IDC_TEXT_HALIGN))->GetCurSel();
                    CWnd* edit = p->GetDlgItem(IDC_TEXT_CHARSPACE);
                    // Differs from the 20 set above, so a final 50 proves that the page wrote its
                    // edit back.
                    edit->SetWindowText(u"50");
                    p->SendMessage(WM_COMMAND, WPARAM(MAKELONG(IDC_TEXT_CHARSPACE, EN_CHANGE)), reinterpret_cast<LPARAM>(edit->m_hWnd));
                }
            sheet->SendMessage(WM_COMMAND, IDOK);
        });
        EXPECT_TRUE(obj.EditProperties());
        EXPECT_TRUE(ran);
        EXPECT_EQ(fixedOn, !owned);
        EXPECT_EQ(directionOn, !owned);
        EXPECT_EQ(shownAlignment, 2);
        EXPECT_EQ(obj.m_settings.charSpace, 50);
        // The owner is a local variable; the link is cut before either object is destroyed.
        obj.m_owner = nullptr;
    }
}

// Inside a text the field writes as its owner does, whatever it held before: the page's
// direction check shows the owner's writing and the field keeps it after OK.
TEST_F(DateTimePageTest, SimpleTextPageTakesTheOwnersWriting)
{
    struct Case {
        BOOL ownerVertical;
        int fieldVertical;
    };
    // In the first two cases owner and field disagree, once in each direction, so the field has to
    // change: 0 becomes 1 and 1 becomes 0. In the third both are vertical and the field has to
    // stay so.
    for (const Case c : {Case{TRUE, 0}, Case{FALSE, 1}, Case{TRUE, 1}}) {
        SCOPED_TRACE(c.ownerVertical);
        SCOPED_TRACE(c.fieldVertical);
        CTextObj owner(RECT{0, 0, 4000, 1000});
        owner.m_vertical = c.ownerVertical;
        CDateTimeObj obj(RECT{0, 0, 1200, 300});
        obj.m_settings.vertical = c.fieldVertical;
        obj.m_owner = &owner;
        bool ran = false;
        // Starts at 2, which neither case expects, so a page that was not reached cannot pass.
        UINT shown = 2;
        QTimer::singleShot(0, [&] {
            CVxObjProperty* sheet = RunningSheet();
            if (!sheet)
                return;
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                if (auto* p = DYNAMIC_DOWNCAST(CSimpleTextDlg, sheet->GetPage(i))) {
                    sheet->SetActivePage(p);
                    if (!p->m_hWnd)
                        break;
                    ran = true;
                    shown = p->IsDlgButtonChecked(IDC_TEXT_VERTICAL);
                }
            sheet->SendMessage(WM_COMMAND, IDOK);
        });
        EXPECT_TRUE(obj.EditProperties());
        EXPECT_TRUE(ran);
        EXPECT_EQ(shown, c.ownerVertical ? 1u : 0u);
        EXPECT_EQ(obj.m_settings.vertical, c.ownerVertical ? 1 : 0);
        obj.m_owner = nullptr;
    }
}

} // namespace

namespace {

CVxObjProperty* RunningCalendarSheet() { return RunningSheet(); }

class CalendarPageTest : public dttest::DateTimeTest {
protected:
    BOOL Run(CCalendarObj& obj, const std::function<void(CCalendarDlg*)>& actions)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            CVxObjProperty* sheet = RunningCalendarSheet();
            if (!sheet)
                return;
            // The window test is part of the condition, so a calendar page without a window is
            // passed over and ran stays false.
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                if (auto* p = DYNAMIC_DOWNCAST(CCalendarDlg, sheet->GetPage(i)); p && p->m_hWnd) {
                    ran = true;
                    actions(p);
                }
            sheet->SendMessage(WM_COMMAND, IDOK);
        });
        const BOOL result = obj.EditProperties();
        EXPECT_TRUE(ran);
        return result;
    }
    static void Select(CCalendarDlg* page, int id, int index)
    {
        auto* list = DYNAMIC_DOWNCAST(CComboBox, page->GetDlgItem(id));
        ASSERT_TRUE(list);
        list->SetCurSel(index);
        page->SendMessage(WM_COMMAND, WPARAM(MAKELONG(id, CBN_SELCHANGE)), reinterpret_cast<LPARAM>(list->m_hWnd));
    }
};

TEST_F(CalendarPageTest, FormatOneTakesOneMonthAndTwoMonthsKeepAValidArrangement)
{
    CCalendarObj obj(RECT{0, 0, 1200, 600});
    obj.m_settings.format = 18305;
    obj.m_settings.calendarPeriod = 2;
    obj.m_settings.calendarRow = 6; // the third row: not offered for two months
    ASSERT_TRUE(Run(obj, [&](CCalendarDlg* page) {
        auto* arrange = DYNAMIC_DOWNCAST(CComboBox, page->GetDlgItem(18107));
        EXPECT_EQ(arrange->GetCount(), 2);
        // Row 6 is outside the two arrangements on offer, and the page has already replaced it
        // with 1 on opening, before any action here.
        EXPECT_EQ(page->m_settings.calendarRow, 1);
        EXPECT_TRUE(page->GetDlgItem(18106)->IsWindowEnabled());
        Select(page, 18106, 4); // five months: all six arrangements
        EXPECT_EQ(arrange->GetCount(), 6);
        // Set to 1 so that the return to 0 under format 1 below is a real change.
        Select(page, 18108, 1);
        EXPECT_EQ(page->m_settings.calendarAlign, 1);
        // Format 1 (the first entry): one month, columns, the choices disabled.
        Select(page, 18100, 0);
        EXPECT_EQ(page->m_settings.format, 18304);
        EXPECT_EQ(page->m_settings.calendarPeriod, 1);
        EXPECT_EQ(page->m_settings.calendarAlign, 0);
        EXPECT_FALSE(page->GetDlgItem(18106)->IsWindowEnabled());
        EXPECT_FALSE(page->GetDlgItem(18108)->IsWindowEnabled());
    }));
    // The object's height of 600 times ten gives the width of 6000 checked below, in place of the
    // original 1200.
    EXPECT_EQ(obj.m_settings.format, 18304);
    EXPECT_EQ(obj.m_settings.calendarPeriod, 1);
    // The new format's proportions: a strip ten times as wide as high.
    EXPECT_EQ(obj.m_rect.right - obj.m_rect.left, 6000);
}

} // namespace

namespace {

class DateTimeSampleTest : public dttest::DateTimeTest {};

TEST_F(DateTimeSampleTest, TheSampleFitsTheTextIntoItsArea)
{
    QImage image(400, 100, QImage::Format_RGB32);
    // Green marks untouched pixels: both the white area and the dark text replace it, so leftovers
    // inside the area can be counted.
    image.fill(qRgb(0, 255, 0));
    CDC dc;
    ASSERT_TRUE(dc.AttachImage(&image, 96, 96));
    // No window is created for this page; DrawSample gets its value from the settings below and
    // its font from the argument.
    CDateTimeDlg page;
    page.m_settings.mode = 1;
    page.m_settings.format = 18904;
    page.m_settings.atPrint = 0;
    page.m_settings.hour = 23;
    page.m_settings.minute = 59;
    CVxFontInfo font;
    font.SetFace(u"DejaVu Sans", 0);
    page.DrawSample(&dc, RECT{50, 20, 350, 80}, font, FALSE);
    dc.DeleteDC();
    int ink = 0, green = 0, stray = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const bool inside = x >= 50 && x < 350 && y >= 20 && y < 80;
            // Pure green has a qGray of 127, above the limit of 100, so the background around the
            // area is not taken for stray ink.
            if (qGray(p) < 100)
                (inside ? ink : stray)++;
            if (inside && p == qRgb(0, 255, 0))
                ++green;
        }
    EXPECT_GT(ink, 300);
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(green, 0); // the area is white under the text
}

} // namespace
