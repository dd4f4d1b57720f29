// The calendar: one month as a strip of days (format 1) or month sheets in a grid (format 2),
// holidays in their colours. Its defaults panel keeps the calendar values of "Objects\DateTime".
#pragma once
#include "vx/document/fontobj.h"
#include "vx/objects/datetimedraw.h"
#include "vx/textobj/fontpanel.h"

class CDateTimeObj;

class CCalendarPanel : public CFontPanel {
    DECLARE_DYNCREATE(CCalendarPanel)
public:
    CCalendarPanel();
    void SaveDefaults() override;
    void LoadDefaults() override;

    CDateTimeDraw m_settings;
};

CCalendarPanel* GetCalendarPanel();

// Calendar formats and the legacy date/time codes they stand for (first match either way).
struct CalendarFormatPair {
    int calendar;
    int dateTime;
};
extern const CalendarFormatPair CalendarFormatMap[6];
int CalendarFormatToDateTime(int calendarFormat);
int CalendarFormatFromDateTime(int dateTimeCode);

class CCalendarObj : public CFontObj {
    DECLARE_SERIAL(CCalendarObj)
public:
    CCalendarObj();
    explicit CCalendarObj(const RECT& r);

    void Serialize(CArchive& ar) override;
    void GetTypeName(CString& text) override;
    CVxPanel* GetPanel() override;
    UINT HasStyle(UINT mask) override;
    BOOL CopyStyleFrom(CVxObj* src, UINT mask) override;
    BOOL LoadStyleFromPanel(UINT mask, int flags, CVxPanel* panel) override;
    BOOL SaveStyleToPanel(UINT mask, int flags, CVxPanel* panel) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    BOOL SetRect(const RECT& rect) override;
    // The sheet of the calendar page and the colour page; TRUE after OK.
    BOOL EditProperties() override;
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    void GetText(CString& text, int part = 0) override;
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;

    // From a calendar-style date/time object: base, font and settings, the format mapped back.
    void TakeFromDateTime(CDateTimeObj& from);
    // Into a calendar-style date/time object, the format mapped to its code.
    void CopyToDateTime(CDateTimeObj& to);

    // Rows and columns of the month grid.
    void GetGrid(int& rows, int& columns) const;
    // The cell rectangle of month k in the drawing rectangle at the object's angle; FALSE
    // for a month past calendarPeriod.
    BOOL GetMonthCell(const RECT& area, int k, RECT& cell) const;
    // The frame's proportions for the format, keeping the anchor point.
    void ApplyFormatSize();

    CDateTimeDraw m_settings;
};
