// The settings of a date, a time or a calendar (shared by the date/time object, the calendar
// object, their panels and pages), the format catalogue and the formatting of values through
// it, the holiday flags of a month, and the drawing of a date/time text or a calendar month.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/datetime.h"
#include "vx/base/types.h"
#include "vx/gdi/gdidefs.h"

class CDC;
class CVxFontInfo;

// Format ids (string resources) the code names.
constexpr UINT VX_DT_SHORTDATE = 18735;
constexpr UINT VX_DT_LONGDATE = 18736;
constexpr UINT VX_DT_SYSTIME = 18899;
constexpr UINT VX_DT_DEFAULT_DATE = 18717;
constexpr UINT VX_DT_DEFAULT_TIME = 18903;
constexpr UINT VX_DT_ERA_DATE = 18715;
constexpr UINT VX_CAL_FORMAT1 = 18304;
constexpr UINT VX_CAL_FORMAT2 = 18305;
// Offset units.
constexpr int VX_DT_MINUTES = 18852;
constexpr int VX_DT_HOURS = 18853;
constexpr int VX_DT_DAYS = 18854;
constexpr int VX_DT_WEEKS = 18855;
constexpr int VX_DT_MONTHS = 18856;
constexpr int VX_DT_YEARS = 18857;

class CDateTimeDraw {
public:
    CDateTimeDraw();
    virtual ~CDateTimeDraw() = default;
    CDateTimeDraw(const CDateTimeDraw&) = default;
    CDateTimeDraw& operator=(const CDateTimeDraw&) = default;

    int mode = 0; // 0 date, 1 time, 2 calendar style
    int format = 0;
    int atPrint = 0;
    int vertical = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    int firstDayOfWeek = 0;
    COLORREF festColor = 255;
    COLORREF holiColor = 255;
    int holyCircle = 0;
    int monthHolyday[31]{};
    int weekHolyday[7]{};
    int addtion = 0;
    int units = VX_DT_DAYS;
    int addPeriod = 10;
    int angle = 0;
    int fixedFrame = 1;
    int aspectNormal = 1;
    int horizontalAlignment = 1;
    int verticalAlignment = 1;
    int charSpace = 0;
    int calendarPeriod = 1;
    int calendarAlign = 0;
    int calendarRow = 1;

    // The value shown: the stored date at 00:00, or the clock moved by the offset.
    COleDateTime GetDateValue() const;
    // The stored time on 1991-03-20, or the clock moved by the offset (in minutes or hours).
    COleDateTime GetTimeValue() const;
    CString GetDateText() const;
    CString GetTimeText() const;
    // mode 0: the date text, else the time text.
    CString GetText() const { return mode == 0 ? GetDateText() : GetTimeText(); }

    // The holiday file's marks for that month into monthHolyday.
    void LoadMonthHolidays(int year, int month);

    // Turned by angle about the frame's centre (backwards when forward is FALSE).
    POINT RotatePoint(POINT point, const RECT& frame, BOOL forward) const;
    RECT RotateRect(const RECT& frame, BOOL forward) const;

    // The record's text into a frame (draw flag 0x8000: fitted into the frame as it stands).
    void DrawDate(CDC* dc, const CVxFontInfo& font, const RECT& frame, UINT flags) const;
    void DrawTime(CDC* dc, const CVxFontInfo& font, const RECT& frame, UINT flags) const;
    // One month of a calendar, monthOffset months after the record's month.
    void DrawCalendarMonth(CDC* dc, const CVxFontInfo& font, const RECT& frame, UINT flags, int monthOffset);

private:
    void DrawText(CDC* dc, const CVxFontInfo& font, const RECT& frame, UINT flags, const CString& text) const;
};

// Months (1..12) shifted with the day kept where it is valid: 31 January + 1 is 28 February.
// Years below 1901 become 1900, above 9999 stay 9999.
COleDateTime VxAddMonths(const COleDateTime& from, int months);
COleDateTime VxAddYears(const COleDateTime& from, int years);

// Kind 0 dates, 1 times, other kinds the calendar formats: appends the ids whose string exists
// (the three system formats always) and gives how many.
int GetDateTimeFormatIds(int kind, CUIntArray& ids);
// The date of an OLE date through a date format; the time of day through a time format.
CString FormatDateByFormatId(double date, UINT formatId);
CString FormatTimeByFormatId(double date, UINT formatId);
// The part of a string resource after its line feed (all of it without one); empty when the
// string does not load.
CString LoadStringAfterLineFeed(UINT id);
// Tdx: the pattern of a format (after its line feed); empty when the string does not load.
CString GetDateTimePattern(UINT formatId);
// The display part of a format's string (before its line feed).
CString GetDateTimeFormatCaption(UINT formatId);
// The id a list code stands for.
UINT DateFormatIdFromCode(int code);
UINT TimeFormatIdFromCode(int code);
// Default format by mode: 18717, 18903, 18304.
UINT DefaultFormatForMode(int mode);

namespace vx {
// Every "%w2" of the text becomes the era and its year ("平成1"); the plain year before 1868-10-23.
CString ApplyJapaneseEra(const CString& pattern, int year, int month, int day);
// TRUE when the text changed.
BOOL ToKanjiNumerals(CString& text);
BOOL ToFullWidthDigits(CString& text);
// Formats civil fields with a strftime-style pattern (%Y %y %m %d %b %B %H %I %M %p %P, "#"
// drops leading zeros) in the user locale (names and designators from it) or the C locale.
CString FormatDateTimePattern(const CString& pattern, int year, int month, int day, int hour, int minute,
                              bool userLocale);
// The system formats of the user locale: short or long date, time without seconds.
CString SystemDateText(int year, int month, int day, bool longForm);
CString SystemTimeText(int hour, int minute);
// TRUE for a date that exists (1..9999).
bool IsValidCivilDate(int year, int month, int day);
int DaysInMonth(int year, int month);
// A calendar month: the column of its first day with the week starting on firstDay (0 Sunday),
// and the number of week rows it takes.
int CalendarFirstColumn(int year, int month, int firstDay);
int CalendarWeekRows(int year, int month, int firstDay);
} // namespace vx
