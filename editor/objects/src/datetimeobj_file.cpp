// The date/time field in the label files: the lbx elements, the lbl record, the oldest
// files' record, and its tdx text section.
#include "vx/objects/datetimeobj.h"

#include "vx/base/codepage.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/legacyimport.h"
#include "vx/document/tdxexport.h"
#include "vx/object/archive.h"
#include "vx/objects/grpobj.h"
#include "vx/textobj/fontpanel.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The position of a name in each of these lists is the value kept in the settings, so names can be
// added only at the end. LEFT is 0, CENTER is 1.
constexpr const char16_t* kModes = u"DATE,TIME";
constexpr const char16_t* kHAlign = u"LEFT,CENTER, RIGHT,JUSTIFY,EQUALLEN";
constexpr const char16_t* kVAlign = u"TOP,CENTER,BOTTOM";
// The order has to follow the unit constants upward from VX_DT_MINUTES, because XmlExchange
// converts by adding or subtracting that first constant: HOURS at position 1 becomes VX_DT_MINUTES
// + 1.
constexpr const char16_t* kUnits = u"MINUTES,HOURS,DAYS,WEEKS,MONTHS,YEARS";
// The printer evaluates extended date fields (negative offsets, kanji and era dates).
constexpr DWORD kTdxExtendedFields = 0x100;
// Closes the list of tagged blocks at the end of the oldest record; unlike the other tags it has
// no length after it.
constexpr DWORD kLegacyEndTag = 0x80000002u;

// A format id is also the id of a string resource, so an id counts as known when its string loads
// and is not empty. Zero and negative ids are turned away before the cast to UINT could make them
// large.
bool FormatLoads(int id)
{
    CString s;
    return id > 0 && vx::LoadString(s, UINT(id)) && !s.IsEmpty();
}

// Goes through short to keep the sign: the bytes FF FF give -1, not 65535. Building the value from
// single bytes also lets it be read at odd addresses.
int Le16s(const BYTE* p) { return int(short(WORD(p[0] | (p[1] << 8)))); }
DWORD Le32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

// The longest 64-bit value takes 20 characters with its sign, so 24 bytes hold it and the
// terminator.
CString Decimal(long long v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", v);
    return CString(buf);
}

} // namespace

// ---- format codes -----------------------------------------------------------------------------

int DateTimeFormatToLblCode(int mode, int id)
{
    // The date ids form one run, but the codes fall into three blocks: 18710 becomes 13000, 18717
    // becomes 13020 and 18734 becomes 13070. DateTimeFormatFromLblCode must change together with
    // these limits.
    if (mode == 0)
        return id < 18717 ? id - 5710 : id <= 18733 ? id - 5697 : id - 5664;
    // Times have two blocks: 18900 to 18902 become 13120 to 13122, and 18903 starts again at
    // 13130.
    if (mode == 1)
        return id < 18903 ? id - 5780 : id - 5773;
    // Ids of other modes are stored as they are.
    return id;
}

// Undoes DateTimeFormatToLblCode by comparing with the first code of each block. Codes in the gaps
// between blocks are not refused: 13010, which the writer does not produce for a date, comes back
// as 18720.
int DateTimeFormatFromLblCode(int mode, int code)
{
    if (mode == 0)
        return code < 13020 ? code + 5710 : code < 13070 ? code + 5697 : code + 5664;
    if (mode == 1)
        return code < 13130 ? code + 5780 : code + 5773;
    return code;
}

int DateTimeFormatFromLegacyIndex(int mode, int index)
{
    // The old list had its own order, which the table puts right before the id is formed. Index 2
    // gives 5 and so 18717, while index 10 gives 2 and so 18712; the ids 18715 and 18716 are
    // skipped. Indexes outside the table take its nearest end.
    if (mode == 0) {
        static const int kMap[] = {0, 1, 5, 6, 7, 8, 9, 10, 11, 12, 2, 3, 4};
        const int t = kMap[std::clamp(index, 0, 12)];
        return t < 5 ? 18710 + t : 18712 + t;
    }
    // Id 18902 has no old index, so index 2 already means 18903. Negative indexes count as 0.
    if (mode == 1)
        return index <= 0 ? 18900 : index == 1 ? 18901 : 18901 + index;
    // Only the first two entries keep their place; from index 2 the ids jump by eight, so 13142
    // becomes 13150.
    const int code = 13140 + index;
    return code >= 13142 ? code + 8 : code;
}

// ---- lbx ------------------------------------------------------------------------------------

BOOL CDateTimeObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CFontObj::XmlExchange(file, element, storing))
        return FALSE;
    CDateTimeDraw& s = m_settings;
    if (storing) {
        vx::XmlElement style = file->CreateChildElement(u"text:dateTimeStyle", element);
        vx::XmlElement value = file->CreateChildElement(u"text:dateAndTime", element);
        if (!style || !value)
            return FALSE;
        // The file has only two mode names, so any mode above 0 is written as TIME.
        const int mode = s.mode > 0 ? 1 : 0;
        XmlSetAttrEnum(u"mode", mode, kModes, style);
        // Formats are stored relative to their mode: dates count from 0 at 18710, times from 1 at
        // 18900. Id 18736 is written as 26, and 18901 as 2.
        XmlSetAttrInt(u"format", mode ? s.format - 18899 : s.format - 18710, style);
        XmlSetAttrEnum(u"horizontalAlignment", s.horizontalAlignment, kHAlign, style);
        XmlSetAttrEnum(u"verticalAlignment", s.verticalAlignment, kVAlign, style);
        XmlSetAttrBool(u"fixedFrame", s.fixedFrame != 0, style);
        XmlSetAttrBool(u"aspectNormal", s.aspectNormal != 0, style);
        XmlSetAttrInt(u"charSpace", s.charSpace, style);
        XmlSetAttrString(u"orgSize", XmlFormatLength(m_font.m_orgSize), style);
        XmlSetAttrBool(u"atPrint", s.atPrint != 0, style);
        XmlSetAttrBool(u"vertical", s.vertical != 0, style);
        XmlSetAttrBool(u"addtion", s.addtion != 0, style);
        // A unit outside the six known ones is stored as the nearest end of the list, so the index
        // stays within kUnits.
        XmlSetAttrEnum(u"units", std::clamp(s.units - VX_DT_MINUTES, 0, 5), kUnits, style);
        XmlSetAttrInt(u"addPeriod", s.addPeriod, style);
        char date[32];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", s.year, s.month, s.day);
        XmlSetAttrString(u"date", CString(date), value);
        XmlSetAttrInt(u"hour", s.hour, value);
        XmlSetAttrInt(u"minute", s.minute, value);
        return TRUE;
    }
    const vx::XmlElement style = XmlGetChildElement(element, u"text:dateTimeStyle", 0);
    s.mode = XmlGetAttrEnum(u"mode", style, kModes, 0);
    // The mode must already be read, since it picks the base to add. A date without a format
    // attribute gets 26, which is id 18736.
    s.format = int(XmlGetAttrInt(u"format", style, s.mode ? 0 : 26)) + (s.mode ? 18899 : 18710);
    // An id with no string behind it could not be shown, so it falls back to the system time or
    // the long date.
    if (!FormatLoads(s.format))
        s.format = s.mode ? int(VX_DT_SYSTIME) : int(VX_DT_LONGDATE);
    s.horizontalAlignment = XmlGetAttrEnum(u"horizontalAlignment", style, kHAlign, 0);
    s.verticalAlignment = XmlGetAttrEnum(u"verticalAlignment", style, kVAlign, 1);
    s.fixedFrame = XmlGetAttrBool(u"fixedFrame", style, true) ? 1 : 0;
    s.aspectNormal = XmlGetAttrBool(u"aspectNormal", style, true) ? 1 : 0;
    s.charSpace = int(XmlGetAttrInt(u"charSpace", style, 0));
    m_font.m_orgSize = std::clamp(XmlParseLength(XmlGetAttrString(u"orgSize", style, u"11pt")), 10, 9999);
    s.atPrint = XmlGetAttrBool(u"atPrint", style, true) ? 1 : 0;
    s.vertical = XmlGetAttrBool(u"vertical", style, false) ? 1 : 0;
    s.addtion = XmlGetAttrBool(u"addtion", style, false) ? 1 : 0;
    s.units = VX_DT_MINUTES + XmlGetAttrEnum(u"units", style, kUnits, 0);
    // The same limits are applied when a label record is read in Serialize.
    s.addPeriod = std::clamp(int(XmlGetAttrInt(u"addPeriod", style, 0)), -999, 999);

    const vx::XmlElement value = XmlGetChildElement(element, u"text:dateAndTime", 0);
    const CString date = XmlGetAttrString(u"date", value, u"2007-01-01");
    // Parts that are missing or empty keep the value 1, so "2007-3" is read as the first of March
    // 2007 and "2007--5" as the fifth of January.
    int parts[3] = {1, 1, 1};
    int start = 0;
    for (int i = 0; i < 3 && start <= date.GetLength(); ++i) {
        int dash = date.Find(u'-', start);
        if (dash < 0)
            dash = date.GetLength();
        const CString field = date.Mid(start, dash - start);
        if (!field.IsEmpty())
            parts[i] = std::atoi(vx::ToUtf8(field.Str()).c_str());
        if (dash >= date.GetLength())
            break;
        // With a dash at the very end, start equals the length; the loop condition lets that
        // through, and the empty field then leaves its part at 1.
        start = dash + 1;
    }
    s.year = parts[0];
    s.month = parts[1];
    s.day = parts[2];
    s.hour = int(XmlGetAttrInt(u"hour", value, 0));
    s.minute = int(XmlGetAttrInt(u"minute", value, 0));
    return TRUE;
}

// ---- lbl ------------------------------------------------------------------------------------

void CDateTimeObj::Serialize(CArchive& ar)
{
    CFontObj::Serialize(ar);
    CDateTimeDraw& s = m_settings;
    const DWORD labelVersion = GetArchiveVersion();
    if (ar.IsStoring()) {
        // A copy is adjusted for older labels, so saving in an old version does not change the
        // format of the object being edited.
        int id = s.format;
        if (labelVersion < 80) {
            // Older readers know neither the newer dates nor the newer times.
            if (s.mode == 0 && id >= 18740)
                id = VX_DT_LONGDATE;
            if (s.mode == 1 && id >= 18906)
                id = VX_DT_SYSTIME;
        }
        // The leading 289 is the version of this record, separate from the label version; loading
        // tests it to learn which groups follow. Values carry no names, so the writing order here
        // and the reading order below must change together.
        ar << int(289) << s.mode << DateTimeFormatToLblCode(s.mode, id) << s.atPrint << s.vertical << s.month
           << s.year << s.holyCircle << int(s.festColor) << int(s.holiColor);
        for (int v : s.weekHolyday)
            ar << v;
        for (int v : s.monthHolyday)
            ar << v;
        // Labels below version 80 hold the unit as a smaller number, 5592 less than the constant,
        // and loading adds it back. The closing 0 is the count of reserved bytes that follow.
        ar << s.calendarPeriod << s.calendarRow << s.calendarAlign << s.day << s.hour << s.minute << s.addtion
           << (labelVersion < 80 ? s.units - 5592 : s.units) << s.addPeriod << int(0);
        if (labelVersion >= 80)
            ar << m_font.m_orgSize << s.aspectNormal << s.fixedFrame << s.horizontalAlignment << s.verticalAlignment
               << s.charSpace;
        return;
    }
    // Both colours are written as int, so they are read through int variables and converted
    // afterwards.
    int version = 0, code = 0, fest = 0, holi = 0;
    ar >> version >> s.mode >> code >> s.atPrint >> s.vertical >> s.month >> s.year >> s.holyCircle >> fest >> holi;
    // The code can be translated only after the mode has been read, because the same number means
    // different ids in different modes.
    s.format = DateTimeFormatFromLblCode(s.mode, code);
    s.festColor = COLORREF(fest);
    s.holiColor = COLORREF(holi);
    for (int& v : s.weekHolyday)
        ar >> v;
    for (int& v : s.monthHolyday)
        ar >> v;
    // Runs after the stored holiday lists have been read, so that what it loads for the current
    // month is not overwritten by them.
    if (s.atPrint) {
        const COleDateTime now = COleDateTime::GetCurrentTime();
        s.LoadMonthHolidays(now.GetYear(), now.GetMonth());
    }
    // Records before version 288 contain no unit. The object then keeps its present one, which is
    // already a full constant and must not have 5592 added below.
    bool unitsRead = false;
    if (version >= 16)
        ar >> s.calendarPeriod >> s.calendarRow >> s.calendarAlign;
    if (version >= 288) {
        ar >> s.day >> s.hour >> s.minute >> s.addtion >> s.units >> s.addPeriod;
        unitsRead = true;
    }
    if (version >= 16) {
        int reserved = 0;
        ar >> reserved;
        // Skips as many bytes as the record announces, which keeps the stream in step if a record
        // carries data there. A count of zero or less skips nothing.
        for (int i = 0; i < reserved; ++i) {
            BYTE b = 0;
            ar >> b;
        }
    }
    // These labels have no fields for frame and alignment, so fixed values stand in: no outline,
    // centred both ways, no extra character spacing.
    if (labelVersion < 80) {
        m_logPen.lopnStyle = PS_NULL;
        s.aspectNormal = 0;
        s.fixedFrame = 0;
        s.horizontalAlignment = 1;
        s.verticalAlignment = 1;
        s.charSpace = 0;
        if (unitsRead)
            s.units += 5592;
    } else {
        ar >> m_font.m_orgSize >> s.aspectNormal >> s.fixedFrame >> s.horizontalAlignment >> s.verticalAlignment >>
            s.charSpace;
    }
    s.addPeriod = std::clamp(s.addPeriod, -999, 999);
}

// Returns the number of bytes used, counted from the start of data, or 0 when the record is cut
// short. Settings are filled in along the way, so after a 0 the object may be partly changed.
int CDateTimeObj::ReadLegacy(const BYTE* data, std::size_t size, const LegacyRecordHeader& header, int layout)
{
    const int base = VxReadLegacyCommonRecord(*this, data, size, header);
    const bool newer = layout >= 2;
    const std::size_t recordSize = newer ? 210 : 204;
    if (base == 0 || size < std::size_t(base) + recordSize)
        return 0;
    const BYTE* r = data + base;
    CDateTimeDraw& s = m_settings;
    // Nothing in this record is read into the holiday lists, so values from before must not
    // survive.
    for (int& v : s.monthHolyday)
        v = 0;
    for (int& v : s.weekHolyday)
        v = 0;
    // The later layout has six more bytes before the mode, which is also the difference between
    // 210 and 204.
    const int off = newer ? 18 : 12;
    s.mode = std::clamp(Le16s(r + off), 0, 2);
    // The earlier layout keeps only the mode at offset 12: such objects were never vertical.
    s.vertical = newer && Le16s(r + 12) != 0 ? 1 : 0;
    const int index = Le16s(r + off + 2);
    // The stored flag has the opposite sense: 0 means the time of printing is used.
    s.atPrint = Le16s(r + off + 4) == 0 ? 1 : 0;
    // Vertical text was stored with a different zero direction, so three quarter turns are added:
    // 0 becomes 270 and 90 becomes 0. The settings hold a second copy of the angle, which has to
    // match.
    if (s.vertical) {
        m_angle = (m_angle + 270) % 360;
        s.angle = m_angle;
    }
    s.format = DateTimeFormatFromLegacyIndex(s.mode, index);
    // The font data follows three 16-bit values: mode, format index and print flag. It is 186
    // bytes long in both layouts, 210 less 24 or 204 less 18.
    const std::size_t fontAt = std::size_t(off + 6);
    ImportLegacyRecord(r + fontAt, recordSize - fontAt);
    m_font.ResolveFace();
    if (CFontPanel* panel = GetFontPanel())
        panel->SetFontInfo(m_font);

    std::size_t at = std::size_t(base) + recordSize;
    if (size < at + 8)
        return 0;
    const DWORD n = Le32(data + at + 4);
    at += 8;
    if (s.mode == 0 || s.mode == 1) {
        // From here on, at never passes size, so the subtraction cannot wrap. Adding n to at
        // instead could overflow with a large stored length.
        if (size - at < n)
            return 0;
        at += n;
        if (!s.atPrint) {
            // The framework's time value: seconds since 1970 as 64 bits, in local time.
            if (size - at < 8)
                return 0;
            const long long t = (long long)Le32(data + at) | ((long long)Le32(data + at + 4) << 32);
            at += 8;
            const COleDateTime v(vx::FileTimeFromUnix(t));
            // A time that cannot be converted leaves the date and time already in the settings.
            if (v.GetStatus() == COleDateTime::valid) {
                s.year = v.GetYear();
                s.month = v.GetMonth();
                s.day = v.GetDay();
                s.hour = v.GetHour();
                s.minute = v.GetMinute();
            }
        }
    } else {
        // The remaining mode has a fixed block of 18 bytes, of which only year and month are used.
        if (size - at < 18)
            return 0;
        s.year = Le16s(data + at);
        s.month = Le16s(data + at + 2);
        at += 18;
    }
    // Walks over tagged blocks without using their contents: tag, length, then that many bytes.
    // The record counts as complete only when the end tag is found; running out of data first
    // returns 0.
    for (;;) {
        if (size - at < 4)
            return 0;
        const DWORD tag = Le32(data + at);
        at += 4;
        if (tag == kLegacyEndTag)
            break;
        if (size - at < 4)
            return 0;
        const DWORD len = Le32(data + at);
        at += 4;
        if (size - at < len)
            return 0;
        at += len;
    }
    return int(at);
}

// ---- tdx ------------------------------------------------------------------------------------

CString CDateTimeObj::GetTdxFieldText(DWORD flags) const
{
    const CDateTimeDraw& s = m_settings;
    const bool extended = (flags & kTdxExtendedFields) != 0;
    // A fixed date or time is turned into final text here, so the printer receives plain
    // characters instead of a field to evaluate.
    if (!s.atPrint) {
        CString text = s.mode == 0 ? FormatDateByFormatId(s.GetDateValue(), UINT(s.format ? s.format : VX_DT_DEFAULT_DATE))
                                   : FormatTimeByFormatId(s.GetTimeValue(), UINT(s.format ? s.format : VX_DT_DEFAULT_TIME));
        if (m_font.GetMultiByteKind() == 2)
            vx::ToFullWidthDigits(text);
        EscapeTdxText(text);
        return text;
    }
    int id = s.format ? s.format : int(DefaultFormatForMode(s.mode));
    // Several date ids share one printed pattern. With extended fields 18712 and 18713 are treated
    // as 18710; without them these three all become 18717. The group around 18711 goes to 18718 in
    // the same way.
    if (s.mode == 0) {
        if (extended) {
            if (id == 18712 || id == 18713)
                id = 18710;
            else if (id == 18714 || id == 18715)
                id = 18711;
        } else {
            if (id == 18710 || id == 18712 || id == 18713)
                id = 18717;
            else if (id == 18711 || id == 18714 || id == 18715)
                id = 18718;
        }
    } else {
        if (id == 18900)
            id = 18903;
        else if (id == 18901)
            id = 18904;
    }
    CString pattern = GetDateTimePattern(UINT(id));
    // The string resource serves as the pattern when the lookup has none. If both are empty the
    // field text is empty as well, without braces.
    if (pattern.IsEmpty() && !vx::LoadString(pattern, UINT(id)))
        return CString();
    // Must happen before the braces are added, otherwise the field's own marks would be escaped
    // too.
    EscapeTdxText(pattern);
    if (s.mode != 0 && id == 18906)
        pattern.Replace(u"%p", u"%P");
    CString suffix;
    if (s.addtion) {
        // Case matters in these letters: M is minutes and m is months. Units not listed count as
        // days.
        const char16_t* unit = s.units == VX_DT_MINUTES ? u",M"
                               : s.units == VX_DT_HOURS ? u",H"
                               : s.units == VX_DT_WEEKS ? u",w"
                               : s.units == VX_DT_MONTHS ? u",m"
                               : s.units == VX_DT_YEARS ? u",Y"
                                                        : u",d";
        // A printer without extended fields gets 0 in place of a negative offset. Minus two weeks
        // is written as ",w-2" or ",w0".
        const int amount = s.addPeriod < 0 && !extended ? 0 : s.addPeriod;
        suffix = CString(unit) + Decimal(amount);
    }
    return CString(s.mode == 0 ? u"{{Date," : u"{{Time,") + pattern + suffix + u"}}";
}

BOOL CDateTimeObj::ExportTdxKeys(LPCTSTR file, LPCTSTR section, int angle, DWORD flags)
{
    const CDateTimeDraw& s = m_settings;
    if (s.atPrint && s.addtion && s.addPeriod < 0 && !(flags & kTdxExtendedFields)) {
        // The printer cannot move a date backwards: the field goes without its offset.
        CString message, pattern = vx::LoadStringOrEmpty(18881);
        // The message is only a notice. The export goes on, and GetTdxFieldText writes the offset
        // as 0 under the same conditions.
        if (!pattern.IsEmpty()) {
            message.Format(pattern.GetString(), m_objectName.GetString());
            RtlAwareMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    const CString text = GetTdxFieldText(flags);
    CString font = m_font.GetFaceName();
    // The value is a list read by position: face, vertical, bold, italic, two zeros, size, effect.
    // An effect outside 0 to 7 is written as 0.
    font += u"," + Decimal(s.vertical ? 1 : 0) + u"," + Decimal(m_font.IsBold() ? 1 : 0) + u"," +
            Decimal(m_font.IsItalic() ? 1 : 0) + u",0,0," + Decimal(m_font.m_size) + u"," +
            Decimal(m_font.m_effect >= 0 && m_font.m_effect <= 7 ? m_font.m_effect : 0);
    // The first key that cannot be written ends the export, so a FALSE result can leave a section
    // with only some of its keys.
    if (!vx::WriteTdxValue(file, section, u"Text", text))
        return FALSE;
    if (!vx::WriteTdxValue(file, section, u"Font", font))
        return FALSE;
    if (!vx::WriteTdxValue(file, section, u"Alignment", Decimal(s.horizontalAlignment)))
        return FALSE;
    if (!vx::WriteTdxValue(file, section, u"VerticalAlignment", Decimal(s.verticalAlignment)))
        return FALSE;
    if (!vx::WriteTdxValue(file, section, u"TextControl2", s.fixedFrame ? u"0" : u"4"))
        return FALSE;
    if (!vx::WriteTdxValue(file, section, u"CharInterval", Decimal(s.charSpace)))
        return FALSE;
    if (!vx::WriteTdxValue(file, section, u"LineInterval", u"0"))
        return FALSE;
    return vx::WriteTdxValue(file, section, u"Rotate", Decimal(angle));
}

BOOL CDateTimeObj::ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    // The common part runs even for a disabled object, and its result is returned only once the
    // field's own keys are written. Without counters the flags are 0, which selects the fields
    // without extensions.
    const BOOL common = CFontObj::ExportTdx(enable, file, section, counters);
    if (!enable)
        return FALSE;
    if (!ExportTdxKeys(file, section, m_angle, counters ? counters->flags : 0))
        return FALSE;
    return common;
}
