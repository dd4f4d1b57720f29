// The calendar settings dialog over the holiday table.
#include "vx/objects/holidaydlg.h"

#include "vx/objects/datetimedraw.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstdio>

namespace {

enum : int {
    kWeekdays = 18071,
    kWeekColor = 18072,
    kFirstDay = 18073,
    kMonths = 18075,
    kDays = 18076,
    kHolidayColor = 18077,
    kCircle = 18078,
};

CString AfterFirstBlank(const CString& s)
{
    // A string without a blank comes back whole: "ab cd" gives "cd", and "ab" stays "ab".
    const int blank = s.Find(u' ');
    return blank < 0 ? s : s.Mid(blank + 1);
}

} // namespace

IMPLEMENT_DYNAMIC(CHoliColorDlg, CDialogHelp)

CHoliColorDlg::CHoliColorDlg(CWnd* parent) : CDialogHelp(18050, parent)
{
    m_path = vx::HolidayFilePath();
    // With 0 as the year, undated entries become marks, while an entry with a real year is only
    // kept as text in the table, so that Write puts it back into the file.
    m_table.Read(m_path, 0);
}

BOOL CHoliColorDlg::OnInitDialog()
{
    m_weekButton.ReplaceDlgItem(this, kWeekColor, 0);
    m_holidayButton.ReplaceDlgItem(this, kHolidayColor, 0);
    CDialogHelp::OnInitDialog();
    m_weekButton.SetColor(m_weekColor);
    m_holidayButton.SetColor(m_holidayColor);
    // Each id also brings in the control numbered one below it: 18077 the day list 18076, and
    // 18072 the weekday list 18071. The month list stays enabled, so the months can still be
    // browsed.
    if (m_readOnly)
        for (int id : {kWeekColor, kHolidayColor, kWeekdays})
            for (CWnd* w : {GetDlgItem(id), GetDlgItem(id - 1)})
                if (w)
                    w->EnableWindow(FALSE);
    if (auto* months = DYNAMIC_DOWNCAST(CListBox, GetDlgItem(kMonths))) {
        for (UINT id = 18341; id <= 18352; ++id)
            months->AddString(vx::LoadStringOrEmpty(id));
        months->SetCurSel(std::clamp(m_month, 1, 12) - 1);
    }
    m_shownMonth = std::clamp(m_month, 1, 12);
    FillDays();
    auto* weekdays = DYNAMIC_DOWNCAST(CListBox, GetDlgItem(kWeekdays));
    auto* first = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kFirstDay));
    for (int d = 0; d < 7; ++d) {
        const CString name = AfterFirstBlank(vx::LoadStringOrEmpty(UINT(18791 + d)));
        if (weekdays) {
            weekdays->AddString(name);
            weekdays->SetSel(d, m_weekdays[d] ? TRUE : FALSE);
        }
        if (first)
            first->AddString(name);
    }
    if (first)
        first->SetCurSel(m_firstDay);
    CheckDlgButton(kCircle, m_circle ? 1 : 0);
    return TRUE;
}

void CHoliColorDlg::FillDays()
{
    auto* days = DYNAMIC_DOWNCAST(CListBox, GetDlgItem(kDays));
    if (!days)
        return;
    days->ResetContent();
    const int m = m_shownMonth;
    // With no year set, 2000 is used; as a leap year it gives February 29 days, so a mark on 2/29
    // can be shown.
    const int y = m_year > 0 ? m_year : 2000;
    for (int d = 1; d <= vx::DaysInMonth(y, m); ++d) {
        const COleDateTime day(y, m, d, 0, 0, 0);
        CString entry;
        entry.Format(u"%d", d);
        // GetDayOfWeek counts from 1 for Sunday, so Sunday takes string 18791, the one
        // OnInitDialog uses for its first weekday.
        entry += vx::LoadStringOrEmpty(UINT(18790 + day.GetDayOfWeek()));
        days->AddString(entry);
        days->SetSel(d - 1, m_table.marks[m - 1][d - 1] ? TRUE : FALSE);
    }
}

// Copies the list's selection into the marks of m_shownMonth. Days the list doesn't show keep
// their marks: in a 28-day February, a mark on 2/29 survives.
void CHoliColorDlg::StoreDays()
{
    auto* days = DYNAMIC_DOWNCAST(CListBox, GetDlgItem(kDays));
    if (!days || m_shownMonth < 1)
        return;
    for (int d = 1; d <= days->GetCount() && d <= 31; ++d)
        m_table.marks[m_shownMonth - 1][d - 1] = days->GetSel(d - 1) > 0;
}

BOOL CHoliColorDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (int(LOWORD(wParam)) == kMonths && HIWORD(wParam) == LBN_SELCHANGE) {
        // The old month's days must be stored before m_shownMonth changes and FillDays empties the
        // list; otherwise they would be lost or land in the new month.
        StoreDays();
        if (auto* months = DYNAMIC_DOWNCAST(CListBox, GetDlgItem(kMonths)); months && months->GetCurSel() >= 0)
            m_shownMonth = months->GetCurSel() + 1;
        FillDays();
        return TRUE;
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

void CHoliColorDlg::OnOK()
{
    if (auto* weekdays = DYNAMIC_DOWNCAST(CListBox, GetDlgItem(kWeekdays)))
        for (int d = 0; d < 7; ++d)
            m_weekdays[d] = weekdays->GetSel(d) > 0 ? 1 : 0;
    StoreDays();
    // A failed write leaves the dialog open, with the members for the colours, first day and
    // circle unchanged; the weekdays and marks have been taken over by then.
    if (!m_table.Write(m_path))
        return;
    m_weekColor = m_weekButton.GetColor();
    m_holidayColor = m_holidayButton.GetColor();
    if (auto* first = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kFirstDay)))
        m_firstDay = first->GetCurSel();
    m_circle = IsDlgButtonChecked(kCircle) ? 1 : 0;
    CDialogHelp::OnOK();
}
