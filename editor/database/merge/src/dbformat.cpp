// Field values as text: plainly, or with the user's display formats for databases and the
// user locale's number, currency, date and time conventions.
#include "vx/merge/dbctl.h"

#include "vx/base/locale.h"
#include "vx/objects/datetimedraw.h"
#include "vx/document/userprofile.h"

#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <cmath>
#include <cstdio>

using vx::data::Variant;

namespace {

// "DBFormat" of "Layout Settings" is the 24th setting of the user profile.
constexpr std::size_t kDBFormatSetting = 23;

std::u16string LocaleText(LCTYPE type, LCID lcid = LOCALE_USER_DEFAULT)
{
    // The buffer takes nine characters and the closing zero. A locale entry that does not fit
    // makes GetLocaleInfoW answer 0, so it comes back as an empty text.
    char16_t buf[10] = {};
    if (GetLocaleInfoW(lcid, type, buf, 10) <= 0)
        return {};
    return buf;
}

// Reads the leading digits and stops at the first other character: a grouping of "3;0" gives 3,
// and an empty text gives 0.
UINT LocaleInt(LCTYPE type)
{
    const std::u16string t = LocaleText(type);
    UINT v = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9')
            break;
        v = v * 10 + UINT(c - u'0');
    }
    return v;
}

// The written number through the locale's number format with the given decimals; the written
// text itself when the locale cannot format it.
CString LocaleNumber(const CString& written, UINT decimals)
{
    // These are mutable strings because NUMBERFMTW takes non-const separator pointers, and they
    // must live until GetNumberFormatW has returned.
    std::u16string dec = LocaleText(LOCALE_SDECIMAL), thou = LocaleText(LOCALE_STHOUSAND);
    NUMBERFMTW fmt{};
    fmt.NumDigits = decimals;
    fmt.LeadingZero = LocaleInt(LOCALE_ILZERO);
    fmt.Grouping = LocaleInt(LOCALE_SGROUPING);
    fmt.lpDecimalSep = dec.data();
    fmt.lpThousandSep = thou.data();
    fmt.NegativeOrder = LocaleInt(LOCALE_INEGNUMBER);
    char16_t out[260] = {};
    if (GetNumberFormatW(LOCALE_USER_DEFAULT, 0, written.GetString(), &fmt, out, 260) <= 0)
        return written;
    return CString(out);
}

CString Ascii(const char* s) { return CString(s); }

// The locale's currency form of a value written with "." as its decimal sign; empty when it
// cannot be formatted.
CString LocaleCurrency(const std::u16string& text)
{
    double value = 0;
    std::string narrow;
    for (char16_t c : text) {
        // One character beyond ASCII, such as a currency sign or a no-break space, makes the whole
        // result empty.
        if (c > 0x7F)
            return CString();
        narrow += char(c);
    }
    char* end = nullptr;
    value = std::strtod(narrow.c_str(), &end);
    // strtod has to use up the whole text. "12.50" passes, but "1.234.50" stops at the second dot
    // and gives an empty result.
    if (narrow.empty() || !end || *end)
        return CString();
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* nf = unum_open(UNUM_CURRENCY, nullptr, 0, vx::UserLocaleId().c_str(), nullptr, &status);
    if (U_FAILURE(status))
        return CString();
    UChar buf[100] = {};
    // ICU reports a result longer than 99 units as an error status, so such a text is given up
    // rather than cut short.
    const int32_t n = unum_formatDouble(nf, value, buf, 99, nullptr, &status);
    unum_close(nf);
    if (U_FAILURE(status) || n <= 0 || n >= 100)
        return CString();
    return CString(std::u16string(reinterpret_cast<const char16_t*>(buf), std::size_t(n)));
}

} // namespace

// Mode 1 asks for plain text, as the CSV export does; other modes apply the display formats from
// the user profile. The type of the value picks the branch, and mode has no effect on branches
// that do not look at it, such as currency.
CString CDBCtl::FormatFieldValue(Variant value, int mode)
{
    const bool plain = mode == 1;
    const DWORD format = vx::AppUserProfile().m_settings[kDBFormatSetting];
    // Four byte-sized settings share one DWORD. For example, 0x01020300 means date format 0, time
    // format 3, boolean text 2 and number mode 1.
    const unsigned dateIndex = format & 0xFF, timeIndex = (format >> 8) & 0xFF, boolIndex = (format >> 16) & 0xFF;
    const unsigned numberMode = (format >> 24) & 0xFF;
    const VARTYPE vt = value.vt();
    char buf[64] = {};

    if (vt & (VT_ARRAY | VT_BYREF)) {
        // A byte array (pictures, binary columns) has no name: its text is empty.
        return CString(vx::data::VarTypeName(VARTYPE(vt & VT_TYPEMASK)));
    }

    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        return CString();
    case VT_I2:
    case VT_I4: {
        std::snprintf(buf, sizeof buf, vt == VT_I2 ? "%hd" : "%d",
                      vt == VT_I2 ? int(short(value.AsInt64())) : int(value.AsInt64()));
        // Number mode 0 leaves the digits ungrouped. Among the integer types only VT_I2 and VT_I4
        // go through the locale's format; the others are written as bare digits.
        if (plain || numberMode == 0)
            return Ascii(buf);
        return LocaleNumber(Ascii(buf), 0);
    }
    case VT_INT:
        std::snprintf(buf, sizeof buf, "%d", int(value.AsInt64()));
        return Ascii(buf);
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
        std::snprintf(buf, sizeof buf, "%u", unsigned(value.AsUInt64()));
        return Ascii(buf);
    case VT_I8:
        std::snprintf(buf, sizeof buf, "%lld", (long long)value.AsInt64());
        return Ascii(buf);
    case VT_UI8:
        std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)value.AsUInt64());
        return Ascii(buf);
    case VT_I1:
        // One-byte numbers are padded to two places, so 5 becomes "05".
        std::snprintf(buf, sizeof buf, "%02d", int(static_cast<signed char>(value.AsInt64())));
        return Ascii(buf);
    case VT_UI1:
        std::snprintf(buf, sizeof buf, "%02d", int(static_cast<unsigned char>(value.AsUInt64())));
        return Ascii(buf);
    case VT_R4:
    case VT_R8:
    case VT_DECIMAL: {
        if (plain || numberMode == 0) {
            Variant text;
            if (FAILED(vx::data::ChangeType(value, VT_BSTR, &text, LOCALE_USER_DEFAULT)))
                return CString();
            return CString(text.AsString());
        }
        // "%f" writes six decimals and no exponent, a form that can be handed on to the locale's
        // number format.
        std::snprintf(buf, sizeof buf, "%f", value.AsDouble());
        UINT decimals = 0;
        // Mode 1 keeps just the decimals in use: 1234.5 is written "1234.500000", the zeros are
        // counted off down to the 5, and one decimal remains. For 3.000000 the loop stops behind
        // the dot and leaves none.
        if (numberMode == 1) {
            const std::string t = buf;
            const std::size_t dot = t.rfind('.');
            if (dot != std::string::npos) {
                std::size_t last = t.size();
                while (last > dot + 1 && t[last - 1] == '0')
                    --last;
                decimals = UINT(last - dot - 1);
            }
        } else {
            decimals = LocaleInt(LOCALE_IDIGITS);
        }
        return LocaleNumber(Ascii(buf), decimals);
    }
    case VT_CY: {
        std::u16string text = vx::data::TextFromCurrency(value.AsCurrency(), LOCALE_USER_DEFAULT);
        // The decimal sign is turned into "." because LocaleCurrency parses the text with strtod.
        // The flag asks for the locale's own sign, not one the user has set in its place.
        const std::u16string sep = LocaleText(LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE);
        if (!sep.empty())
            for (std::size_t p = text.find(sep); p != std::u16string::npos; p = text.find(sep, p + 1))
                text.replace(p, sep.size(), u".");
        return LocaleCurrency(text);
    }
    case VT_DATE: {
        const double d = value.AsDouble();
        // The range of dates the platform writes: years 100 to 9999.
        if (!std::isfinite(d) || d < -657434.0 || d >= 2958466.0)
            return plain ? CString(u"Invalid DateTime") : CString();
        if (plain)
            return CString(vx::data::TextFromDate(d, LOCALE_USER_DEFAULT));
        // Truncating toward zero also fits dates before the epoch: -1.25 is day -1 with a quarter
        // day as its time.
        const double day = std::trunc(d);
        // An index past the list falls back to the first format, and an empty list gives format id
        // 0.
        const UINT dateId = m_dateFormatIds.GetSize() == 0 ? 0
                            : m_dateFormatIds[INT_PTR(dateIndex) < m_dateFormatIds.GetSize() ? dateIndex : 0];
        const UINT timeId = m_timeFormatIds.GetSize() == 0 ? 0
                            : m_timeFormatIds[INT_PTR(timeIndex) < m_timeFormatIds.GetSize() ? timeIndex : 0];
        // Day 0 (30 December 1899) and day 2 (1 January 1900) count as a bare time, so 0.75 shows
        // only 18:00 and no date.
        if (day == 0 || day == 2)
            return FormatTimeByFormatId(d, timeId);
        CString text = FormatDateByFormatId(d, dateId);
        // A value on exact midnight shows its date alone.
        if (d - day != 0) {
            if (!text.IsEmpty())
                text += u' ';
            text += FormatTimeByFormatId(d, timeId);
        }
        return text;
    }
    case VT_BSTR:
        return CString(value.AsString());
    case VT_BOOL: {
        const bool v = value.AsBool();
        if (plain)
            return CString(v ? u"TRUE" : u"FALSE");
        if (m_boolTexts.GetSize() == 0)
            return CString();
        // Each entry holds both texts around a slash: "Yes/No" gives "Yes" for true and "No" for
        // false. An entry without a slash is used for both.
        const CString& pair = m_boolTexts[INT_PTR(boolIndex) < m_boolTexts.GetSize() ? boolIndex : 0];
        const int slash = pair.Find(u'/');
        if (slash < 0)
            return pair;
        return v ? pair.Left(slash) : pair.Mid(slash + 1);
    }
    default:
        return CString(vx::data::VarTypeName(vt));
    }
}
