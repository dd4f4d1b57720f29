// The calendar page: every choice lands in its copy of the settings at once.
#include "vx/objects/calendardlg.h"

#include "vx/objects/holidaydlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstdio>

namespace {

// OnCommand tests for the range kFormat to kOrder, so these ids must stay between those two. Ids
// inside the range without a case of their own change no setting.
enum : int { kFormat = 18100, kYear = 18104, kMonth = 18105, kPeriod = 18106, kArrange = 18107, kOrder = 18108 };

// Only these two formats can show several months; the others have the layout boxes disabled.
bool IsGrid(int format) { return format == 18302 || format == 18305; }

} // namespace

IMPLEMENT_DYNAMIC(CCalendarDlg, CPropertyPageHelp)

CCalendarDlg::CCalendarDlg() : CPropertyPageHelp(18051)
{
    m_settings.mode = 2;
    // 0 lies below the first format id, so OnInitDialog replaces it with the first listed format.
    m_settings.format = 0;
}

void CCalendarDlg::FillFormatCombo()
{
    auto* list = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kFormat));
    if (!list)
        return;
    list->ResetContent();
    for (UINT id = 18301; id <= 18313; ++id) {
        CString s;
        // Missing, empty and "NULL" strings are left out, so a list position does not tell the
        // format. The string id is therefore kept as item data.
        if (!vx::LoadString(s, id) || s.IsEmpty() || s == u"NULL")
            continue;
        // Only the text before the line feed is shown.
        const int lf = s.Find(u'\n');
        const int at = list->AddString(lf >= 0 ? s.Left(lf) : s);
        list->SetItemData(at, id);
    }
}

BOOL CCalendarDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    CDateTimeDraw& s = m_settings;
    FillFormatCombo();
    auto* formats = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kFormat));
    if (formats && formats->GetCount() > 0) {
        if (s.format < 18301)
            s.format = int(formats->GetItemData(0));
        // A format that is not in the list selects nothing here and stays in the settings.
        for (int i = 0; i < formats->GetCount(); ++i)
            if (int(formats->GetItemData(i)) == s.format)
                formats->SetCurSel(i);
    }
    if (auto* year = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kYear))) {
        for (int y = 1980; y <= 2036; ++y) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%4d", y);
            year->AddString(CString(buf));
        }
        // The list holds 57 years, so 2007 selects index 27. A year outside 1980 to 2036 shows the
        // nearest end, but the setting keeps its value until the user picks one.
        year->SetCurSel(std::clamp(s.year - 1980, 0, 56));
    }
    if (auto* month = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kMonth))) {
        for (UINT id = 18341; id <= 18352; ++id)
            month->AddString(vx::LoadStringOrEmpty(id));
        month->SetCurSel(std::clamp(s.month, 1, 12) - 1);
    }
    if (auto* period = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kPeriod)))
        for (UINT id = 18371; id <= 18382; ++id)
            period->AddString(vx::LoadStringOrEmpty(id));
    if (auto* order = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kOrder)))
        for (UINT id = 18421; id <= 18422; ++id)
            order->AddString(vx::LoadStringOrEmpty(id));
    UpdateLayoutControls();
    return TRUE;
}

// Corrects the settings as well as the controls: the period limits which arrangements exist, so a
// choice in one box can change another setting. Runs once at the start and after each choice.
void CCalendarDlg::UpdateLayoutControls()
{
    CDateTimeDraw& s = m_settings;
    auto* period = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kPeriod));
    auto* arrange = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kArrange));
    auto* order = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kOrder));
    const bool grid = IsGrid(s.format);
    for (CWnd* w : {static_cast<CWnd*>(period), static_cast<CWnd*>(arrange), static_cast<CWnd*>(order)})
        if (w)
            w->EnableWindow(grid ? TRUE : FALSE);
    // Other formats show a single month, so a period and order chosen earlier are lost when the
    // user leaves a grid format.
    if (!grid) {
        s.calendarPeriod = 1;
        s.calendarAlign = 0;
    }
    s.calendarPeriod = std::clamp(s.calendarPeriod, 1, 12);
    if (arrange) {
        arrange->ResetContent();
        // One month has one arrangement, two months can stand in one column or one row, and three
        // or more offer all six.
        std::vector<UINT> ids{18401};
        if (s.calendarPeriod == 2)
            ids.push_back(18404);
        else if (s.calendarPeriod >= 3)
            ids = {18401, 18402, 18403, 18404, 18405, 18406};
        // A row value that the shorter list no longer offers falls back to 1. Going from period 5
        // with row 3 to period 2 gives row 1.
        if (s.calendarPeriod == 1 || !grid)
            s.calendarRow = 1;
        else if (s.calendarPeriod == 2 && s.calendarRow != 1 && s.calendarRow != 4)
            s.calendarRow = 1;
        int selected = 0;
        for (UINT id : ids) {
            const int at = arrange->AddString(vx::LoadStringOrEmpty(id));
            // Item data counts from 0 and calendarRow from 1: string 18404 is stored as 3 and
            // means row 4.
            arrange->SetItemData(at, id - 18401);
            if (int(id) == s.calendarRow + 18400)
                selected = at;
        }
        arrange->SetCurSel(selected);
        // Read back from the selected entry so that the setting and the box agree even when no
        // entry matched.
        s.calendarRow = int(arrange->GetItemData(selected)) + 1;
    }
    if (period)
        period->SetCurSel(s.calendarPeriod - 1);
    if (order)
        order->SetCurSel(s.calendarAlign == 1 ? 1 : 0);
}

BOOL CCalendarDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    if (HIWORD(wParam) == CBN_SELCHANGE && id >= kFormat && id <= kOrder) {
        auto* list = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(id));
        const int at = list ? list->GetCurSel() : -1;
        if (at >= 0) {
            CDateTimeDraw& s = m_settings;
            switch (id) {
            case kFormat: s.format = int(list->GetItemData(at)); break;
            case kYear: s.year = at + 1980; break;
            case kMonth: s.month = at + 1; break;
            case kPeriod: s.calendarPeriod = at + 1; break;
            case kArrange: s.calendarRow = int(list->GetItemData(at)) + 1; break;
            case kOrder: s.calendarAlign = at; break;
            default: break;
            }
            // Needed after every choice, since format and period decide what the other boxes may
            // hold.
            UpdateLayoutControls();
        }
        return TRUE;
    }
    // The button's id lies inside the range tested above, but its notification code differs from
    // CBN_SELCHANGE, so it gets this far.
    if (id == 18102 && HIWORD(wParam) == BN_CLICKED) {
        OnHolidays();
        return TRUE;
    }
    return CPropertyPageHelp::OnCommand(wParam, lParam);
}

// The dialog works on copies, so leaving it without OK changes no setting here.
void CCalendarDlg::OnHolidays()
{
    CDateTimeDraw& s = m_settings;
    CHoliColorDlg dlg(this);
    dlg.m_year = s.year;
    dlg.m_month = s.month;
    dlg.m_firstDay = s.firstDayOfWeek;
    dlg.m_weekColor = s.holiColor;
    dlg.m_holidayColor = s.festColor;
    dlg.m_circle = s.holyCircle;
    std::copy(std::begin(s.weekHolyday), std::end(s.weekHolyday), dlg.m_weekdays);
    if (dlg.DoModal() != IDOK)
        return;
    // Loaded before the dialog's values are stored, so those values stand whatever the load sets.
    s.LoadMonthHolidays(s.year, s.month);
    std::copy(std::begin(dlg.m_weekdays), std::end(dlg.m_weekdays), s.weekHolyday);
    // A negative first day becomes 0, which is Sunday in the numbering LocaleFirstDay uses.
    s.firstDayOfWeek = dlg.m_firstDay < 0 ? 0 : dlg.m_firstDay;
    s.holiColor = dlg.m_weekColor;
    s.festColor = dlg.m_holidayColor;
    s.holyCircle = dlg.m_circle;
}
