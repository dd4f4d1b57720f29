// The date and time picker (template class "SysDateTimePick32") on a Qt date-time field. It
// answers the classic DTM_ messages and tells its parent with WM_NOTIFY (DTN_DATETIMECHANGE
// when the user changes the value, DTN_DROPDOWN when the calendar opens). In place of message
// reflection a derived class hears both first through OnDateTimeChange / OnDropDown.
#pragma once
#include "vx/base/datetime.h"
#include "vx/ui/commctl.h"

// Styles: the low bits choose the display.
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_SHOWNONE = 0x0002;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;

constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
constexpr UINT DTM_GETRANGE = DTM_FIRST + 3;
constexpr UINT DTM_SETRANGE = DTM_FIRST + 4;
constexpr UINT DTM_SETFORMATW = DTM_FIRST + 50;

// DTM_GETSYSTEMTIME / DTM_SETSYSTEMTIME flags and results.
constexpr int GDT_ERROR = -1;
constexpr int GDT_VALID = 0;
constexpr int GDT_NONE = 1;
// DTM_SETRANGE / DTM_GETRANGE: which of the two SYSTEMTIMEs count.
constexpr DWORD GDTR_MIN = 0x0001;
constexpr DWORD GDTR_MAX = 0x0002;

constexpr UINT DTN_FIRST2 = 0u - 753u;
constexpr UINT DTN_CLOSEUP = DTN_FIRST2;
constexpr UINT DTN_DROPDOWN = DTN_FIRST2 - 1;
constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST2 - 6;

struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags; // GDT_VALID or GDT_NONE
    SYSTEMTIME st;
};

class CDateTimeCtrl : public vx::CommonControlWnd {
    DECLARE_DYNAMIC(CDateTimeCtrl)
public:
    // GDT_VALID with the value, GDT_NONE when the field holds none (DTS_SHOWNONE).
    DWORD GetTime(SYSTEMTIME* pTimeDest) const;
    // A null time clears the field (only with DTS_SHOWNONE); FALSE for a value out of range
    // or not a date.
    BOOL SetTime(const SYSTEMTIME* pTimeNew);
    // Either end may be null (no limit there).
    BOOL SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange);
    DWORD GetRange(SYSTEMTIME* pMinRange, SYSTEMTIME* pMaxRange) const;
    // The classic format letters (d, M, y, h, H, m, s, t); null restores the style's format.
    BOOL SetFormat(LPCTSTR pstrFormat);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    // The user changed the value / opened the calendar; before the parent hears of it.
    virtual void OnDateTimeChange() {}
    virtual void OnDropDown() {}

private:
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) const { return const_cast<CDateTimeCtrl*>(this)->SendMessage(m, w, l); }
    void UserChanged();
    void DroppedDown();
    void Show();
    bool IsTimeFormat() const { return (m_dwStyle & DTS_TIMEFORMAT) == DTS_TIMEFORMAT; }
    SYSTEMTIME m_value{};
    bool m_bNone = false;
    SYSTEMTIME m_min{1752, 9, 0, 14, 0, 0, 0, 0};
    SYSTEMTIME m_max{9999, 12, 0, 31, 23, 59, 59, 999};
    CString m_format;
    bool m_bUpdating = false;
};
