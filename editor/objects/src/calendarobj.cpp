// The calendar object: its panel, the month grid, sizing by format, drawing, both label file
// forms and the conversion to and from a calendar-style date/time object.
#include "vx/objects/calendarobj.h"

#include "vx/base/locale.h"
#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/objdraw.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/objects/calendardlg.h"
#include "vx/objects/datetimeobj.h"
#include "vx/object/archive.h"
#include "vx/ui/res.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CCalendarPanel, CFontPanel)
IMPLEMENT_SERIAL(CCalendarObj, CFontObj, 0)

const CalendarFormatPair CalendarFormatMap[6] = {{18301, 13140}, {18302, 13141}, {18304, 13150},
                                                 {18305, 13151}, {18304, 13142}, {18305, 13143}};

// The first matching pair wins, so the table order matters: 18304 gives 13150, although 13142 is
// also paired with it. A format without a pair, such as 18303, passes through unchanged.
int CalendarFormatToDateTime(int calendarFormat)
{
    for (const CalendarFormatPair& p : CalendarFormatMap)
        if (p.calendar == calendarFormat)
            return p.dateTime;
    return calendarFormat;
}

// Several date/time codes can share one calendar format: 13150 and 13142 both give 18304. Going
// there and back can therefore turn 13142 into 13150. Unknown codes are returned as they came.
int CalendarFormatFromDateTime(int dateTimeCode)
{
    for (const CalendarFormatPair& p : CalendarFormatMap)
        if (p.dateTime == dateTimeCode)
            return p.calendar;
    return dateTimeCode;
}

namespace {

constexpr const char16_t* kSection = u"Objects\\DateTime";

// Formats that can hold more than one month; for the rest GetGrid gives a single cell.
bool IsGridFormat(int format) { return format == 18302 || format == 18305; }
// Formats laid out as a long strip, which ApplyFormatSize makes ten times as long as it is high.
bool IsStripFormat(int format) { return format == 18301 || format == 18304; }

// Space kept free for the outline: the pen width plus 10, so a width of 20 gives 30, or nothing
// without a pen. Draw and ApplyFormatSize must use the same margin, or the months would not fill
// the area that was sized for them.
int InnerMargin(const CVxObj& o) { return o.m_logPen.lopnStyle == PS_NULL ? 0 : int(o.m_logPen.lopnWidth.x) + 10; }

// The locale counts from Monday as 0 to Sunday as 6, while the calendar starts with Sunday as 0.
// So '0' becomes 1, '5' becomes 6, and '6' becomes 0. A failed query or an unexpected character
// also gives 0.
int LocaleFirstDay()
{
    char16_t buf[8] = {};
    if (vx::GetTimeLocaleInfo(LOCALE_IFIRSTDAYOFWEEK, buf, 8) <= 0)
        return 0;
    const int d = buf[0] - u'0';
    return d >= 0 && d < 6 ? d + 1 : 0;
}

} // namespace

// ---- panel ----------------------------------------------------------------------------------

CCalendarPanel::CCalendarPanel() { m_settings.mode = 2; }

void CCalendarPanel::LoadDefaults()
{
    const auto& p = vx::CurrentProfile();
    CDateTimeDraw& s = m_settings;
    s.format = int(p.GetProfileIntW(kSection, u"CalendarFormat", 0));
    s.firstDayOfWeek = int(p.GetProfileIntW(kSection, u"TopWeek", LocaleFirstDay()));
    s.festColor = GetProfileColor(kSection, u"FestColor", RGB(0, 255, 0));
    s.holiColor = GetProfileColor(kSection, u"HoliColor", RGB(255, 0, 0));
    // The circle setting passes through the colour functions and keeps 24 bits. SaveDefaults
    // writes it the same way, so both sides must change together.
    s.holyCircle = int(GetProfileColor(kSection, u"HoliCircle", 0) & 0xFFFFFF);
    // One bit for each weekday, with entry 0 in bit 6 and entry 6 in bit 0. The default 0x41 sets
    // bits 6 and 0 and so marks the first and last entries.
    const int flags = int(p.GetProfileIntW(kSection, u"HoliFlag", 0x41));
    for (int i = 0; i < 7; ++i)
        s.weekHolyday[i] = (flags >> (6 - i)) & 1;
    AssignFonts(GetFontPanel());
    CVxPanel::LoadDefaults();
}

void CCalendarPanel::SaveDefaults()
{
    const auto& p = vx::CurrentProfile();
    const CDateTimeDraw& s = m_settings;
    p.WriteProfileInt(kSection, u"CalendarFormat", s.format);
    p.WriteProfileInt(kSection, u"TopWeek", s.firstDayOfWeek);
    WriteProfileColor(kSection, u"FestColor", s.festColor);
    WriteProfileColor(kSection, u"HoliColor", s.holiColor);
    WriteProfileColor(kSection, u"HoliCircle", COLORREF(s.holyCircle) & 0xFFFFFF);
    // Packs the weekdays in the bit order LoadDefaults unpacks: entries 0 and 6 alone give 0x40 +
    // 0x01 = 0x41.
    int flags = 0;
    for (int i = 0; i < 7; ++i)
        if (s.weekHolyday[i])
            flags |= 1 << (6 - i);
    p.WriteProfileInt(kSection, u"HoliFlag", flags);
    CVxPanel::SaveDefaults();
}

// Finds the panel by its exact class, so a panel of a derived class does not count. A new one is
// filled from the profile before it is registered.
CCalendarPanel* GetCalendarPanel()
{
    if (auto* panel = static_cast<CCalendarPanel*>(vx::FindPanelExact(RUNTIME_CLASS(CCalendarPanel))))
        return panel;
    auto* panel = new CCalendarPanel;
    panel->LoadDefaults();
    vx::AddPanel(panel);
    return panel;
}

// ---- object ---------------------------------------------------------------------------------

CCalendarObj::CCalendarObj()
{
    LoadStyleFromPanel(UINT(-1), 0, nullptr);
    m_settings.mode = 2;
    // Set after the style is loaded, so a new calendar starts without an outline whatever pen the
    // panel supplied.
    m_logPen.lopnStyle = PS_NULL;
}

CCalendarObj::CCalendarObj(const RECT& r) : CFontObj(r)
{
    LoadStyleFromPanel(UINT(-1), 0, nullptr);
    // Loading the whole style resizes the object through ApplyFormatSize, so the requested
    // rectangle has to be put back.
    m_rect = r;
    m_settings.mode = 2;
    m_logPen.lopnStyle = PS_NULL;
}

void CCalendarObj::GetTypeName(CString& text)
{
    text = LoadStringAfterLineFeed(18300);
    if (text.IsEmpty())
        CFontObj::GetTypeName(text);
}

CVxPanel* CCalendarObj::GetPanel() { return GetCalendarPanel(); }

UINT CCalendarObj::HasStyle(UINT mask) { return mask & 0x312F; }

// The calendar settings are copied from another calendar whatever the mask says, and this alone
// makes the result TRUE. The mask governs only the part the base class copies.
BOOL CCalendarObj::CopyStyleFrom(CVxObj* src, UINT mask)
{
    BOOL result = FALSE;
    // A mask with the top bit set skips the base class, except for the full mask, which has that
    // bit set too.
    if (!(int(mask) < 0 && mask != UINT(-1)))
        result = CFontObj::CopyStyleFrom(src, mask);
    if (auto* other = dynamic_cast<CCalendarObj*>(src)) {
        if (other != this)
            m_settings = other->m_settings;
        result = TRUE;
    }
    return result;
}

// Only the full mask takes the calendar settings; any other mask leaves them alone and lets the
// base class decide the result.
BOOL CCalendarObj::LoadStyleFromPanel(UINT mask, int flags, CVxPanel* panel)
{
    if (!panel)
        panel = GetPanel();
    const BOOL font = CFontObj::LoadStyleFromPanel(mask, flags, panel);
    BOOL result = font;
    bool taken = false;
    if (mask == UINT(-1))
        if (auto* cal = dynamic_cast<CCalendarPanel*>(panel)) {
            m_settings = cal->m_settings;
            // The copied settings bring the panel's mode with them, so it is set again.
            m_settings.mode = 2;
            taken = true;
            result = TRUE;
        }
    // The size is fitted again after new settings, or after a base style load whose mask lacks bit
    // 0x100.
    if (taken || (font && !(mask & 0x100)))
        ApplyFormatSize();
    // With bit 0x100 and flag 2 together, a load that only the base class carried out is reported
    // as FALSE.
    if (font && (mask & 0x100) && (flags & 2) && !taken)
        result = FALSE;
    return result;
}

BOOL CCalendarObj::SaveStyleToPanel(UINT mask, int flags, CVxPanel* panel)
{
    if (!panel)
        panel = GetPanel();
    // The mask with only the top bit set holds nothing for the base class to save.
    BOOL result = mask == 0x80000000u ? FALSE : CFontObj::SaveStyleToPanel(mask, flags, panel);
    if (mask == UINT(-1))
        if (auto* cal = dynamic_cast<CCalendarPanel*>(panel)) {
            cal->m_settings = m_settings;
            result = TRUE;
        }
    return result;
}

// The constructor fills the copy from the panel, and the next two steps replace that: the
// assignment carries over the CFontObj part, and CopyStyleFrom adds the calendar settings.
CVxObj* CCalendarObj::Clone()
{
    auto* c = new CCalendarObj(m_rect);
    static_cast<CFontObj&>(*c) = *this;
    c->CopyStyleFrom(this, UINT(-1));
    return c;
}

BOOL CCalendarObj::SetRect(const RECT& rect)
{
    CFontObj::SetRect(rect);
    return TRUE;
}

void CCalendarObj::GetText(CString& text, int) { text = m_settings.GetText(); }

INT_PTR CCalendarObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    case VxQuery::TdxKind:
        return 0;
    case VxQuery::AnchorEditable:
        return 1;
    case VxQuery::ConvertLegacy: {
        auto** slot = reinterpret_cast<CVxObj**>(arg);
        // Without a slot to put the object in, the query is still answered with 1, but nothing is
        // created.
        if (!slot)
            return 1;
        auto* dt = new CDateTimeObj(m_rect, 2);
        CopyToDateTime(*dt);
        // The date/time object owns this calendar from now on and hands it back on state 40.
        dt->m_replacement = this;
        *slot = dt;
        return 1;
    }
    default:
        return CFontObj::QueryState(code, arg, out);
    }
}

void CCalendarObj::CopyToDateTime(CDateTimeObj& to)
{
    // Assigns only the shared CFontObj part, because the two classes have different settings
    // around it.
    static_cast<CFontObj&>(to) = *this;
    to.m_settings = m_settings;
    to.m_settings.mode = 2;
    // Must follow the copy of the whole settings, which would otherwise put the calendar's own
    // format code back.
    to.m_settings.format = CalendarFormatToDateTime(m_settings.format);
}

// Counterpart of CopyToDateTime, but copies field by field: a setting not listed here keeps the
// value this calendar already had.
void CCalendarObj::TakeFromDateTime(CDateTimeObj& from)
{
    static_cast<CFontObj&>(*this) = from;
    const CDateTimeDraw& s = from.m_settings;
    m_settings.year = s.year;
    m_settings.month = s.month;
    m_settings.calendarPeriod = s.calendarPeriod;
    m_settings.calendarRow = s.calendarRow;
    m_settings.calendarAlign = s.calendarAlign;
    m_settings.festColor = s.festColor;
    m_settings.holiColor = s.holiColor;
    std::copy(std::begin(s.weekHolyday), std::end(s.weekHolyday), m_settings.weekHolyday);
    std::copy(std::begin(s.monthHolyday), std::end(s.monthHolyday), m_settings.monthHolyday);
    m_settings.format = CalendarFormatFromDateTime(s.format);
    m_settings.mode = 2;
}

// The page edits a copy of the settings, so m_settings changes only after OK.
BOOL CCalendarObj::EditProperties()
{
    CString title;
    GetTypeName(title);
    CVxObjProperty sheet(title.GetString());
    CCalendarDlg page;
    page.m_settings = m_settings;
    sheet.AddPage(&page);
    if (sheet.SetupPages(this, VX_PAGE_COLOR) != IDOK)
        return FALSE;
    CRect r(m_rect);
    r.NormalizeRect();
    m_rect = r;
    // Compared before the assignment below, which would make both sides equal.
    const bool formatChanged = page.m_settings.format != m_settings.format;
    m_settings = page.m_settings;
    m_settings.mode = 2;
    // Keeping the format keeps a size the user has set by hand. An object without a document is
    // always fitted and then saves its style to the panel as the new default.
    if (formatChanged || !m_document)
        ApplyFormatSize();
    if (!m_document)
        SaveStyleToPanel(UINT(-1), 0, nullptr);
    Invalidate(nullptr);
    return TRUE;
}

// ---- grid and size ----------------------------------------------------------------------------

void CCalendarObj::GetGrid(int& rows, int& columns) const
{
    // One cell is also the answer for a grid format whose calendarRow is outside 1 to 6.
    rows = columns = 1;
    if (!IsGridFormat(m_settings.format))
        return;
    const int period = std::clamp(m_settings.calendarPeriod, 1, 12);
    const int v = m_settings.calendarRow;
    if (v >= 1 && v <= 3) {
        // Values 1 to 3 are a number of columns, and the rows are rounded up: 5 months in 2
        // columns need 3 rows.
        columns = v;
        rows = (period + v - 1) / v;
    } else if (v >= 4 && v <= 6) {
        // Values 4 to 6 mean 1 to 3 rows, with the columns rounded up: value 5 with 5 months gives
        // 2 rows of 3 columns.
        rows = v - 3;
        columns = (period + rows - 1) / rows;
    }
}

// Gives the rectangle of month k, counted from 0. FALSE means there is no such month, and Draw
// ends its loop on it.
BOOL CCalendarObj::GetMonthCell(const RECT& area, int k, RECT& cell) const
{
    int R = 1, C = 1;
    GetGrid(R, C);
    const int period = IsGridFormat(m_settings.format) ? std::clamp(m_settings.calendarPeriod, 1, 12) : 1;
    if (k < 0 || k >= period)
        return FALSE;
    int r, c;
    // Order 1 fills row by row, otherwise column by column. With 2 rows and 3 columns, month 3
    // lands in row 1, column 0 in the first case and in row 1, column 1 in the second.
    if (m_settings.calendarAlign == 1) {
        r = k / C;
        c = k % C;
    } else {
        c = k / R;
        r = k % R;
    }
    // Reached when calendarRow is out of range: the grid then has one cell though the period may
    // be longer, and only month 0 gets a place.
    if (r >= R || c >= C)
        return FALSE;
    const int W = area.right - area.left, H = area.bottom - area.top;
    // Brings negative angles into 0 to 359, so -90 is handled as 270. Angles other than 90, 180
    // and 270 use the upright layout.
    switch (((m_angle % 360) + 360) % 360) {
    case 90: {
        // Turned by a quarter, the rows share the width and the columns the height. Whole-number
        // division can leave a few units unused at the far edge: 100 split in 3 gives cells of 33.
        const int w = W / R, h = H / C;
        cell = RECT{area.right - (r + 1) * w, area.top + c * h, area.right - r * w, area.top + (c + 1) * h};
        break;
    }
    case 180: {
        const int w = W / C, h = H / R;
        cell = RECT{area.right - (c + 1) * w, area.bottom - (r + 1) * h, area.right - c * w, area.bottom - r * h};
        break;
    }
    case 270: {
        const int w = W / R, h = H / C;
        cell = RECT{area.left + r * w, area.bottom - (c + 1) * h, area.left + (r + 1) * w, area.bottom - c * h};
        break;
    }
    default: {
        const int w = W / C, h = H / R;
        cell = RECT{area.left + c * w, area.top + r * h, area.left + (c + 1) * w, area.top + (r + 1) * h};
        break;
    }
    }
    return TRUE;
}

// Fits the rectangle to the format's proportions. One side is kept and the other is computed from
// it, and the anchor handle stays where it was.
void CCalendarObj::ApplyFormatSize()
{
    CRect r(m_rect);
    r.NormalizeRect();
    const CPoint anchor = GetHandlePoint(r, m_anchor);
    const int margin = InnerMargin(*this);
    // The proportion applies to the area inside the outline, so the margin is taken off here and
    // added back afterwards.
    r.DeflateRect(margin, margin);
    const bool turned = m_angle == 90 || m_angle == 270;
    const int factor = IsStripFormat(m_settings.format) ? 10 : 2;
    // The kept side is the height, or the width when turned. A height of 300 gives a width of 3000
    // for a strip and 600 for other formats.
    if (turned)
        r.bottom = r.top + factor * r.Width();
    else
        r.right = r.left + factor * r.Height();
    if (!IsStripFormat(m_settings.format) && m_document)
        if (CLayoutPage* page = m_document->GetActivePage()) {
            const CRect printable = page->m_sheet.GetMarginRect(page->m_sheet.GetPaperRect());
            // The printable area limits the size only when it is wider than 1132, and likewise
            // higher than 3117 below; a smaller page area is ignored. The limit concerns size and
            // not position, since the rectangle is moved back to its anchor afterwards.
            if (printable.Width() > 1132 && printable.Width() < r.Width()) {
                r.left = printable.left;
                r.right = printable.right;
            }
            if (printable.Height() > 3117 && printable.Height() < r.Height()) {
                r.top = printable.top;
                r.bottom = printable.bottom;
            }
        }
    r.InflateRect(margin, margin);
    const CPoint moved = GetHandlePoint(r, m_anchor);
    // Resizing moved the anchor handle, so the whole rectangle is shifted by the difference.
    r.OffsetRect(anchor.x - moved.x, anchor.y - moved.y);
    m_rect = r;
}

// ---- drawing ------------------------------------------------------------------------------

void CCalendarObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    CVxGdi gdi;
    gdi.Prepare(dc, this, flags, FALSE);
    if (HasPatternBrush() || HasDibPatternBrush())
        FillBackground(dc, m_rect, flags);
    CRect area(m_rect);
    area.NormalizeRect();
    const int margin = InnerMargin(*this);
    area.DeflateRect(margin, margin);
    // The outline is drawn only when the mask pass reports that it did not handle the object.
    if (!gdi.DrawMaskPass(dc, this, flags))
        DrawOutline(dc, m_rect, flags);
    gdi.Restore(dc);
    // The settings draw with their own angle, so it is refreshed from the object before each
    // drawing.
    m_settings.angle = m_angle;
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    // 12 is the longest period; the loop stops earlier at the first month without a cell.
    for (int k = 0; k < 12; ++k) {
        RECT cell;
        if (!GetMonthCell(area, k, cell))
            break;
        m_settings.DrawCalendarMonth(dc, m_font, cell, flags, k);
    }
    // Undoes the transparent background mode and other device context changes from the month
    // drawing before the base class draws.
    dc->RestoreDC(saved);
    CFontObj::Draw(dc, flags);
}

// ---- files ----------------------------------------------------------------------------------

BOOL CCalendarObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CFontObj::XmlExchange(file, element, storing))
        return FALSE;
    CDateTimeDraw& s = m_settings;
    if (storing) {
        vx::XmlElement style = file->CreateChildElement(u"text:calendarStyle", element);
        vx::XmlElement holy = file->CreateChildElement(u"text:holyday", element);
        if (!style || !holy)
            return FALSE;
        // Stored relative to the first format id, so 18304 is written as 3. The reading side adds
        // 18301 again, and its default of 3 means 18304.
        XmlSetAttrInt(u"format", s.format - 18301, style);
        XmlSetAttrInt(u"year", s.year, style);
        XmlSetAttrInt(u"month", s.month, style);
        XmlSetAttrInt(u"calendarPeriod", s.calendarPeriod, style);
        XmlSetAttrInt(u"calendarRow", s.calendarRow, style);
        XmlSetAttrInt(u"calendarAlign", s.calendarAlign, style);
        // Only on or off is kept in this form, so a nonzero value comes back as 1, while Serialize
        // keeps the number itself.
        XmlSetAttrBool(u"holyCircle", s.holyCircle != 0, holy);
        XmlSetAttrColor(u"festColor", s.festColor, holy);
        XmlSetAttrColor(u"holiColor", s.holiColor, holy);
        XmlSetAttrIntList(u"weekHolyday", s.weekHolyday, 7, holy);
        XmlSetAttrIntList(u"monthHolyday", s.monthHolyday, 31, holy);
        return TRUE;
    }
    const vx::XmlElement style = XmlGetChildElement(element, u"text:calendarStyle", 0);
    s.format = int(XmlGetAttrInt(u"format", style, 3)) + 18301;
    s.year = int(XmlGetAttrInt(u"year", style, 2007));
    // Month, period, row and order are forced into their valid ranges on reading, so a damaged or
    // missing attribute still gives a calendar that can be laid out.
    s.month = std::clamp(int(XmlGetAttrInt(u"month", style, 1)), 1, 12);
    s.calendarPeriod = std::clamp(int(XmlGetAttrInt(u"calendarPeriod", style, 1)), 1, 12);
    s.calendarRow = std::clamp(int(XmlGetAttrInt(u"calendarRow", style, 1)), 1, 6);
    s.calendarAlign = XmlGetAttrInt(u"calendarAlign", style, 0) == 1 ? 1 : 0;
    const vx::XmlElement holy = XmlGetChildElement(element, u"text:holyday", 0);
    s.holyCircle = XmlGetAttrBool(u"holyCircle", holy, false) ? 1 : 0;
    s.festColor = XmlGetAttrColor(u"festColor", holy, RGB(255, 0, 0));
    s.holiColor = XmlGetAttrColor(u"holiColor", holy, RGB(255, 0, 0));
    XmlGetAttrIntList(u"weekHolyday", holy, s.weekHolyday, 7, 0);
    XmlGetAttrIntList(u"monthHolyday", holy, s.monthHolyday, 31, 0);
    s.mode = 2;
    return TRUE;
}

void CCalendarObj::Serialize(CArchive& ar)
{
    CFontObj::Serialize(ar);
    // Older archives hold no calendar part: nothing is read there, which keeps them in step.
    if (GetArchiveVersion() < 80)
        return;
    CDateTimeDraw& s = m_settings;
    if (ar.IsStoring()) {
        // The order and the int size of these fields are the archive layout, and the reading part
        // below must follow it exactly. The colours travel as int in both directions.
        ar << int(290) << s.mode << s.format << s.atPrint << s.vertical << s.month << s.year << s.holyCircle
           << int(s.festColor) << int(s.holiColor);
        for (int v : s.weekHolyday)
            ar << v;
        for (int v : s.monthHolyday)
            ar << v;
        ar << s.calendarPeriod << s.calendarRow << s.calendarAlign;
        return;
    }
    int version = 0, fest = 0, holi = 0;
    ar >> version >> s.mode >> s.format >> s.atPrint >> s.vertical >> s.month >> s.year >> s.holyCircle >> fest >> holi;
    s.festColor = COLORREF(fest);
    s.holiColor = COLORREF(holi);
    for (int& v : s.weekHolyday)
        ar >> v;
    for (int& v : s.monthHolyday)
        ar >> v;
    // A calendar dated at printing takes the current year and month and loads that month's
    // holidays. This comes after the stored holiday list has been read, which both keeps the
    // archive in step and lets the new list replace the old.
    if (s.atPrint) {
        const COleDateTime now = COleDateTime::GetCurrentTime();
        s.year = now.GetYear();
        s.month = now.GetMonth();
        s.LoadMonthHolidays(s.year, s.month);
    }
    // Taken as stored, without limits: GetGrid and GetMonthCell clamp the period when they use it,
    // and a row outside 1 to 6 gives a single cell.
    ar >> s.calendarPeriod >> s.calendarRow >> s.calendarAlign;
    // Set last, so the mode found in the archive does not matter.
    s.mode = 2;
}
