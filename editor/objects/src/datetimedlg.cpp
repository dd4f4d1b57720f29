// The date/time page: it edits a copy of the field's settings; every change lands in the copy
// at once, so the sheet's OK has nothing left to take.
#include "vx/objects/datetimedlg.h"

#include "vx/base/codepage.h"
#include "vx/gdi/dc.h"
#include "vx/objects/datetimeobj.h"
#include "vx/textobj/fontinfo.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// OnCommand compares these ids with the low word of each command. kDate and kTime are also the two
// ends of the radio group given to CheckRadioButton, so no other id may come between them.
enum : int {
    kDate = 18570,
    kTime = 18571,
    kFormat = 18572,
    kSample = 18573,
    kAtPrint = 18575,
    kYearLabel = 18576,
    kYear = 18577,
    kMonthLabel = 18578,
    kMonth = 18579,
    kDayLabel = 18580,
    kDay = 18581,
    kClockLabel = 18582,
    kHour = 18583,
    kMinute = 18585,
    kAdd = 18587,
    kUnitLabel = 18588,
    kUnits = 18589,
    kAmountLabel = 18590,
    kAmount = 18591,
    kAmountSpin = 18592,
};

CString Decimal(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", v);
    return CString(buf);
}

} // namespace

// An empty text counts as 0, so a field can be cleared while typing. A leading zero is refused
// ("07") though a lone "0" is taken, and value is left alone on FALSE.
BOOL VxParseClockField(const CString& text, int maximum, int& value)
{
    const std::u16string& s = text.Str();
    if (s.empty()) {
        value = 0;
        return TRUE;
    }
    if (s.size() > 1 && s[0] == u'0')
        return FALSE;
    int v = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9')
            return FALSE;
        v = v * 10 + (c - u'0');
        // Testing after each digit also keeps v from overflowing, however long the text is. With
        // maximum 23, "24" goes 2, then 24, and is refused.
        if (v > maximum)
            return FALSE;
    }
    value = v;
    return TRUE;
}

// value is written in either case; FALSE only says that it had to be clamped. "1500" gives 999 and
// FALSE, "12x" gives 12 and TRUE, a text without a number gives 0 and TRUE.
BOOL VxLimitAddPeriod(const CString& text, int& value)
{
    const long v = std::strtol(vx::ToUtf8(text.Str()).c_str(), nullptr, 10);
    value = int(std::clamp(v, -999L, 999L));
    return v == value ? TRUE : FALSE;
}

IMPLEMENT_DYNAMIC(CDateTimeDlg, CPropertyPageHelp)

CDateTimeDlg::CDateTimeDlg() : CPropertyPageHelp(18550) {}

void CDateTimeDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Control(pDX, kAmountSpin, m_amountSpin);
}

BOOL CDateTimeDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    CDateTimeDraw& s = m_settings;
    // Format 0 means none is chosen yet. It has to be settled before FillFormats, which selects
    // the entry whose id equals s.format.
    if (s.format == 0)
        s.format = int(DefaultFormatForMode(s.mode));
    CheckRadioButton(kDate, kTime, s.mode == 0 ? kDate : kTime);
    CheckDlgButton(kAtPrint, s.atPrint ? 1 : 0);
    CheckDlgButton(kAdd, s.addtion ? 1 : 0);
    FillFormats();
    if (auto* year = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kYear))) {
        year->ResetContent();
        for (int y = 1980; y <= 2036; ++y) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%4d", y);
            year->AddString(CString(buf));
        }
        // The list starts at 1980, so 2024 selects entry 44; an earlier year falls back to the
        // first entry.
        year->SetCurSel(s.year - 1980 < 1 ? 0 : s.year - 1980);
    }
    if (auto* month = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kMonth))) {
        month->ResetContent();
        for (UINT id = 18341; id <= 18352; ++id)
            month->AddString(vx::LoadStringOrEmpty(id));
        month->SetCurSel(std::clamp(s.month, 1, 12) - 1);
    }
    FillDays();
    FillUnits();
    if (m_amountSpin.m_hWnd) {
        // The range goes in before the position, because an up-down control holds its position to
        // the range it has at that moment.
        m_amountSpin.SetRange32(-999, 999);
        m_amountSpin.SetPos32(s.addPeriod);
    }
    // Setting the text of an edit control sends EN_CHANGE just as typing does. The flag makes
    // ClockEdited ignore it, so the page does not take its own writing for input.
    m_rewriting = TRUE;
    SetDlgItemText(kAmount, Decimal(s.addPeriod));
    SetDlgItemText(kHour, Decimal(s.hour));
    SetDlgItemText(kMinute, Decimal(s.minute));
    m_rewriting = FALSE;
    UpdateControlStates();
    m_modified = FALSE;
    return TRUE;
}

// Each entry carries its format id as item data, and OnCommand reads the choice from there rather
// than from the position. A stored format that is not in the list leaves the combo without a
// selection.
void CDateTimeDlg::FillFormats()
{
    auto* list = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kFormat));
    if (!list)
        return;
    list->ResetContent();
    CUIntArray ids;
    GetDateTimeFormatIds(m_settings.mode != 0 ? 1 : 0, ids);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        const int at = list->AddString(GetDateTimeFormatCaption(ids[i]));
        list->SetItemData(at, ids[i]);
        if (int(ids[i]) == m_settings.format)
            list->SetCurSel(at);
    }
    FitComboDropWidth(list);
}

// Besides filling the list this corrects the stored day, so it has to run after each change of
// month or year. With 31 January stored, choosing April makes the day 30.
void CDateTimeDlg::FillDays()
{
    CDateTimeDraw& s = m_settings;
    // DaysInMonth returns 0 for a month outside 1 to 12, which would leave the list empty; the
    // clamp rules that out.
    const int last = vx::DaysInMonth(s.year, std::clamp(s.month, 1, 12));
    if (s.day > last)
        s.day = last;
    if (s.day < 1)
        s.day = 1;
    if (auto* days = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kDay))) {
        days->ResetContent();
        CString pattern = vx::LoadStringOrEmpty(18871);
        if (pattern.IsEmpty())
            pattern = u"%d";
        for (int d = 1; d <= last; ++d) {
            CString entry;
            entry.Format(pattern.GetString(), d);
            days->AddString(entry);
        }
        days->SetCurSel(s.day - 1);
    }
    // With a date taken at print time the holiday marks belong to the current month, which the
    // kAtPrint command loads, so the stored month must not replace them. Mode 2 loads the stored
    // month regardless.
    if (!(s.atPrint && s.mode != 2))
        s.LoadMonthHolidays(s.year, s.month);
}

// The unit ids double as string ids and are walked as one unbroken run from minutes upwards. A
// date offers units up to years, the other modes stop at hours.
void CDateTimeDlg::FillUnits()
{
    auto* list = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kUnits));
    if (!list)
        return;
    list->ResetContent();
    const int last = m_settings.mode == 0 ? VX_DT_YEARS : VX_DT_HOURS;
    for (int id = VX_DT_MINUTES; id <= last; ++id) {
        const int at = list->AddString(vx::LoadStringOrEmpty(UINT(id)));
        list->SetItemData(at, DWORD_PTR(id));
        if (id == m_settings.units)
            list->SetCurSel(at);
    }
}

void CDateTimeDlg::UpdateControlStates()
{
    const CDateTimeDraw& s = m_settings;
    auto enable = [&](int id, bool on) {
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on ? TRUE : FALSE);
    };
    const bool dateFields = s.mode != 1 && !s.atPrint;
    for (int id : {kYear, kMonth, kDay, kYearLabel, kMonthLabel, kDayLabel})
        enable(id, dateFields);
    const bool timeFields = s.mode == 1 && !s.atPrint;
    for (int id : {kHour, kMinute, kClockLabel})
        enable(id, timeFields);
    if (!s.atPrint) {
        enable(kAdd, false);
        CheckDlgButton(kAdd, 0);
        // This changes the settings, not just the controls: an offset has a meaning only for a
        // value taken at print time, so it is dropped with that option and does not come back when
        // the option is set again.
        m_settings.addtion = 0;
    } else {
        enable(kAdd, true);
    }
    const bool offset = s.atPrint && s.addtion;
    for (int id : {kUnits, kAmount, kAmountSpin, kUnitLabel, kAmountLabel})
        enable(id, offset);
}

void CDateTimeDlg::TakeYear()
{
    CString text;
    GetDlgItemText(kYear, text);
    const int y = std::atoi(vx::ToUtf8(text.Str()).c_str());
    // The accepted years reach a little beyond the list, so 1975 can be typed. Anything else,
    // including a text that atoi reads as 0, puts the selection back to the stored year.
    if (y >= 1971 && y <= 2037)
        m_settings.year = y;
    else if (auto* year = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kYear)))
        year->SetCurSel(m_settings.year - 1980 < 1 ? 0 : m_settings.year - 1980);
}

// Runs on each keystroke, with field bound to the stored hour or minute. Typing "24" as the hour
// stores 2 first, then refuses 24 and writes "2" back. An emptied field stores 0 but stays empty
// until it loses the focus.
void CDateTimeDlg::ClockEdited(int id, int maximum, int& field)
{
    if (m_rewriting)
        return;
    CString text;
    GetDlgItemText(id, text);
    int v = field;
    if (VxParseClockField(text, maximum, v)) {
        field = v;
    } else {
        // Refused: the stored value comes back.
        m_rewriting = TRUE;
        SetDlgItemText(id, Decimal(field));
        m_rewriting = FALSE;
    }
    m_modified = TRUE;
}

// The spin control gets the value each time, so that its next step starts from what was typed; the
// text is rewritten only when the amount was clamped.
void CDateTimeDlg::TakeAmount()
{
    CString text;
    GetDlgItemText(kAmount, text);
    int v = m_settings.addPeriod;
    const BOOL inRange = VxLimitAddPeriod(text, v);
    m_settings.addPeriod = v;
    if (m_amountSpin.m_hWnd)
        m_amountSpin.SetPos32(v);
    if (!inRange) {
        m_rewriting = TRUE;
        SetDlgItemText(kAmount, Decimal(v));
        m_rewriting = FALSE;
    }
}

BOOL CDateTimeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    const UINT code = HIWORD(wParam);
    CDateTimeDraw& s = m_settings;
    auto selected = [&](int control) -> CComboBox* {
        auto* list = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(control));
        return list && list->GetCurSel() >= 0 ? list : nullptr;
    };
    switch (id) {
    case kDate:
    case kTime:
        if (code == BN_CLICKED) {
            const int mode = id == kDate ? 0 : 1;
            // A second click on the button already chosen must not reset the format. After a real
            // change the old id belongs to the other list, so the first entry takes over.
            if (mode != s.mode) {
                s.mode = mode;
                FillFormats();
                if (auto* list = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kFormat)); list && list->GetCount() > 0) {
                    list->SetCurSel(0);
                    s.format = int(list->GetItemData(0));
                }
                // Units above hours are not offered for a time. Falling back before FillUnits lets
                // it find an entry to select.
                if (s.mode == 1 && s.units > VX_DT_HOURS)
                    s.units = VX_DT_MINUTES;
                FillUnits();
            }
            UpdateControlStates();
            m_modified = TRUE;
            return TRUE;
        }
        break;
    case kFormat:
    case kUnits:
    case kDay:
    case kMonth:
    case kYear:
        if (code == CBN_SELCHANGE) {
            if (CComboBox* list = selected(id)) {
                const int at = list->GetCurSel();
                if (id == kFormat)
                    s.format = int(list->GetItemData(at));
                else if (id == kUnits)
                    s.units = int(list->GetItemData(at));
                else if (id == kDay)
                    s.day = at + 1;
                else if (id == kMonth) {
                    s.month = at + 1;
                    FillDays();
                } else {
                    TakeYear();
                    FillDays();
                }
            }
            m_modified = TRUE;
            return TRUE;
        }
        break;
    case kHour:
    case kMinute:
        if (code == EN_CHANGE) {
            ClockEdited(id, id == kHour ? 23 : 59, id == kHour ? s.hour : s.minute);
            return TRUE;
        }
        // Leaving the field shows the stored number again, so an emptied one now reads "0".
        if (code == EN_KILLFOCUS) {
            m_rewriting = TRUE;
            SetDlgItemText(id, Decimal(id == kHour ? s.hour : s.minute));
            m_rewriting = FALSE;
            return TRUE;
        }
        break;
    case kAdd:
        if (code == BN_CLICKED) {
            s.addtion = IsDlgButtonChecked(kAdd) ? 1 : 0;
            TakeAmount();
            UpdateControlStates();
            m_modified = TRUE;
            return TRUE;
        }
        break;
    case kAmount:
        if (code == EN_KILLFOCUS) {
            TakeAmount();
            m_modified = TRUE;
            return TRUE;
        }
        break;
    case kAtPrint:
        if (code == BN_CLICKED) {
            // The stored flag is toggled and the box is then set from it, so the two agree whether
            // or not the button checks itself.
            s.atPrint = s.atPrint ? 0 : 1;
            CheckDlgButton(kAtPrint, s.atPrint);
            const COleDateTime now = COleDateTime::GetCurrentTime();
            if (s.atPrint)
                s.LoadMonthHolidays(now.GetYear(), now.GetMonth());
            else
                s.LoadMonthHolidays(s.year, s.month);
            UpdateControlStates();
            m_modified = TRUE;
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CPropertyPageHelp::OnCommand(wParam, lParam);
}

BOOL CDateTimeDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && int(wParam) == kAmountSpin && hdr->code == UDN_DELTAPOS) {
        auto* ud = reinterpret_cast<NMUPDOWN*>(lParam);
        // UDN_DELTAPOS arrives before the position changes, so the new amount is iPos plus iDelta:
        // 5 and -1 give 4, while 999 and 1 stay at 999. A result of 0 lets the control make the
        // step.
        const int v = std::clamp(ud->iPos + ud->iDelta, -999, 999);
        m_settings.addPeriod = v;
        m_rewriting = TRUE;
        SetDlgItemText(kAmount, Decimal(v));
        m_rewriting = FALSE;
        m_modified = TRUE;
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CPropertyPageHelp::OnNotify(wParam, lParam, pResult);
}

void CDateTimeDlg::DrawSample(CDC* dc, const RECT& pixels, const CVxFontInfo& font, BOOL monochrome) const
{
    if (!dc)
        return;
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&pixels);
    dc->FillSolidRect(&pixels, RGB(255, 255, 255));
    dc->SetMapMode(MM_ANISOTROPIC);
    // This makes 720 logical units to the inch; at 96 dpi one pixel is 7.5 units. DPtoLP below
    // depends on it, so the mapping has to be set first.
    dc->SetWindowExt(720, 720);
    dc->SetViewportExt(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY));
    RECT area = pixels;
    dc->DPtoLP(&area);
    CDateTimeObj sample(area);
    sample.m_settings = m_settings;
    sample.m_font = font;
    // The sample's own copy of the font is sized from the height of the box, not from the chosen
    // size. A box 40 pixels high at 96 dpi gives 300.
    const int h = int(area.bottom - area.top);
    sample.m_font.SetPoint(h, h);
    UINT flags = 0x8000;
    if (monochrome) {
        flags |= 0x40;
        // The window colours of the platform's light scheme.
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkColor(RGB(255, 255, 255));
    }
    if (sample.m_font.m_effect == 7)
        dc->FillSolidRect(&area, sample.m_font.m_textColor);
    dc->SetBkMode(TRANSPARENT);
    if (m_settings.mode == 0)
        sample.m_settings.DrawDate(dc, sample.m_font, area, flags);
    else
        sample.m_settings.DrawTime(dc, sample.m_font, area, flags);
    dc->RestoreDC(saved);
}

BOOL CDateTimeDlg::OnKillActive()
{
    // A year typed into the combo sends no CBN_SELCHANGE, and the amount is otherwise taken on
    // loss of focus, so both are read once more before the page is left. Hour and minute are
    // already stored on each change.
    TakeYear();
    TakeAmount();
    return CPropertyPageHelp::OnKillActive();
}
