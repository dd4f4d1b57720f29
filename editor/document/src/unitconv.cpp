/*
 * Converts lengths between model units of 1/720 inch and millimetres, inches or points, and turns
 * them into localised text and back. One process-wide slot holds the display unit, filled from the
 * locale on first use; the converter methods go by their object's own m_unit instead. Format runs
 * a length through ToUnitValue and the locale's number format, and Parse takes such text back
 * through NormaliseNumber and FromUnitValue.
 */
#include "vx/document/unitconv.h"

#include "vx/base/crt.h"
#include "vx/base/locale.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Model units per 7200 display steps, decimals (normal, fine) per unit.
constexpr int kStep[3] = {254, 100, 720};
// Rows stand in the same order as in kStep, since UnitIndex picks from all three tables.
constexpr int kDecimals[3] = {0, 2, 1};
constexpr int kDecimalsFine[3] = {1, 2, 1};

// C++ keeps the dividend's sign, so -1 % 3 is -1 and becomes row 2; the result is a valid row
// whatever unit comes in.
int UnitIndex(int unit)
{
    int i = unit % 3;
    return i < 0 ? i + 3 : i;
}

std::optional<int>& DisplayUnitSlot()
{
    static std::optional<int> unit;
    return unit;
}

} // namespace

bool IsLocaleMeasureUS()
{
    return GetLocaleInt(LOCALE_IMEASURE, 0) == 1;
}

int GetDisplayUnit(BOOL raw)
{
    auto& slot = DisplayUnitSlot();
    // The locale decides once and the answer is kept. A raw caller gets the slot as stored; the
    // others get millimetres or inches even when it holds something else.
    if (!slot)
        slot = IsLocaleMeasureUS() ? VX_UNIT_INCH : VX_UNIT_MM;
    int unit = *slot;
    if (!raw && unit != VX_UNIT_MM && unit != VX_UNIT_INCH)
        unit = IsLocaleMeasureUS() ? VX_UNIT_INCH : VX_UNIT_MM;
    return unit;
}

void SetDisplayUnit(int unit)
{
    DisplayUnitSlot() = unit;
}

int GetLocaleInt(LCTYPE type, int limit)
{
    char16_t buf[15] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 15) <= 0)
        return 0;
    // A positive limit cuts the text before parsing: grouping "3;0" with limit 1 leaves "3". Zero
    // means no cut.
    if (limit > 0) {
        int keep = std::min(limit, 31);
        if (keep < 15)
            buf[keep] = 0;
    }
    return _wtoi(buf);
}

CString GetLocaleString(LCTYPE type, LPCTSTR defaultValue)
{
    // The first call returns the size including the terminator, which c_str() drops again at the
    // end.
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, nullptr, 0);
    if (n <= 0)
        return CString(defaultValue ? defaultValue : u"");
    std::u16string buf(std::size_t(n), u'\0');
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf.data(), n) <= 0)
        return CString(defaultValue ? defaultValue : u"");
    return CString(buf.c_str());
}

int CUnitConv::StepSize() const
{
    // MulDiv rounds to nearest, so the three rows give 28, 72 and 10 units: one millimetre, a
    // tenth of an inch, one point.
    return MulDiv(1, 7200, kStep[UnitIndex(m_unit)]);
}

double CUnitConv::ToUnitValue(int length) const
{
    switch (m_unit) {
    case VX_UNIT_MM:
        return length * 25.4 / 720.0;
    case VX_UNIT_INCH:
        return length / 720.0;
    default:
        return length * 72.0 / 720.0;
    }
}

int CUnitConv::FromUnitValue(double value) const
{
    double x = value * 720.0;
    // NaN would pass through the clamp, and an out-of-range double has no defined conversion to
    // int.
    if (std::isnan(x))
        x = 0;
    x = std::clamp(x, -2147483647.0, 2147483647.0);
    int v = int(std::trunc(x));
    switch (m_unit) {
    case VX_UNIT_INCH:
        return v;
    case VX_UNIT_MM:
        // For 10 mm v is 7200, and 7200 * 10 / 254 rounds to 283.
        return MulDiv(v, 10, 254);
    default:
        return MulDiv(v, 1, 72);
    }
}

int CUnitConv::ScaleByUnit(int length) const
{
    return MulDiv(length, kStep[UnitIndex(m_unit)], 7200);
}

int CUnitConv::ScaleSpinToModel(int position, int delta) const
{
    // Here position counts steps, whereas StepSpinValue takes it in model units.
    return MulDiv(position + delta, 7200, kStep[UnitIndex(m_unit)]);
}

CString CUnitConv::Format(int length, BOOL withSymbol, BOOL fine) const
{
    const int idx = UnitIndex(m_unit);
    const double d = ToUnitValue(length);
    const int decimals = fine ? kDecimalsFine[idx] : kDecimals[idx];
    CString text;
    text.Format(u"%.*f", decimals, d);

    // 1080 units in inches print as "1.50": one trailing zero lowers the digits from 2 to 1,
    // giving "1.5". A whole number such as "10" counts a zero too, which max() absorbs.
    int zeros = 0;
    for (int i = text.GetLength() - 1; i > 0 && text[i] == u'0'; --i)
        ++zeros;
    const int digits = std::max(0, decimals - zeros);

    CString dec = GetLocaleString(LOCALE_SDECIMAL, u".");
    CString thou = GetLocaleString(LOCALE_STHOUSAND, u",");
    NUMBERFMTW fmt{};
    fmt.NumDigits = UINT(digits);
    fmt.LeadingZero = UINT(GetLocaleInt(LOCALE_ILZERO, 0));
    fmt.Grouping = UINT(GetLocaleInt(LOCALE_SGROUPING, 1));
    // NUMBERFMTW takes writable pointers, so the separators need buffers that live until the call
    // is done.
    std::u16string decBuf(dec.GetString()), thouBuf(thou.GetString());
    fmt.lpDecimalSep = decBuf.data();
    fmt.lpThousandSep = thouBuf.data();
    fmt.NegativeOrder = UINT(GetLocaleInt(LOCALE_INEGNUMBER, 0));
    char16_t out[260] = {};
    CString number = text;
    if (GetNumberFormatW(LOCALE_USER_DEFAULT, 0, text.GetString(), &fmt, out, 260) > 0)
        number = out;

    if (!withSymbol)
        return number;
    const UINT symbolId = m_unit == VX_UNIT_MM ? 301 : (m_unit == VX_UNIT_INCH ? 300 : 302);
    CString pattern;
    if (!vx::LoadString(pattern, symbolId))
        pattern = symbolId == 301 ? u"%s mm" : (symbolId == 300 ? u"%s \"" : u"%s pt.");
    CString result;
    result.Format(pattern.GetString(), number);
    return result;
}

void CUnitConv::SetWindowValue(CWnd* wnd, int length, BOOL fine) const
{
    if (wnd)
        wnd->SetWindowText(Format(length, TRUE, fine));
}

namespace {

// The locale's separators turned into the classic runtime's form: no grouping, '.' decimals,
// no direction marks, only the leading run of number characters.
std::u16string NormaliseNumber(LPCTSTR text)
{
    CString decs = GetLocaleString(LOCALE_SDECIMAL, u".");
    CString thous = GetLocaleString(LOCALE_STHOUSAND, u",");
    const char16_t dec = decs.IsEmpty() ? u'.' : decs[0];
    const char16_t thou = thous.IsEmpty() ? u',' : thous[0];
    std::u16string s;
    for (const char16_t* p = text ? text : u""; *p; ++p) {
        if (*p == thou)
            continue;
        if (*p == 0x200E)
            continue;
        s.push_back(*p == dec ? u'.' : *p);
    }
    std::size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || (s[i] >= 9 && s[i] <= 13)))
        ++i;
    std::u16string_view allowed = u"+-1234567890.dDEe";
    std::size_t j = i;
    // The run ends at the blank before a unit symbol, so "1.5 mm" yields "1.5".
    while (j < s.size() && allowed.find(s[j]) != std::u16string_view::npos)
        ++j;
    return s.substr(i, j - i);
}

} // namespace

int CUnitConv::Parse(LPCTSTR text, int defaultLength) const
{
    std::u16string s = NormaliseNumber(text);
    if (s.empty())
        return defaultLength;
    double v = _wtof(s.c_str());
    // Text that means exactly the default returns it untouched, because the truncation in
    // FromUnitValue could land one unit lower.
    if (v == ToUnitValue(defaultLength))
        return defaultLength;
    return FromUnitValue(v);
}

int CUnitConv::GetWindowValue(CWnd* wnd, int defaultLength) const
{
    if (!wnd)
        return defaultLength;
    char16_t buf[261] = {};
    wnd->GetWindowText(buf, 261);
    if (!buf[0])
        return defaultLength;
    return Parse(buf, defaultLength);
}

double CUnitConv::ParseDouble(LPCTSTR text, double defaultValue) const
{
    std::u16string s = NormaliseNumber(text);
    if (s.empty())
        return defaultValue;
    return _wtof(s.c_str());
}

int CUnitConv::StepSpinValue(int position, int& delta, int rangeMin, int rangeMax) const
{
    const int s = kStep[UnitIndex(m_unit)];
    const int move = MulDiv(delta, 7200, s);
    // A quarter step of slack makes up for rounded positions. In millimetres, 283 (10 mm) plus 28
    // is 311, which floors back to step 10; with the slack of 7 it is 318, step 11, so next is
    // 312.
    const int q = (7200 / s) / 4;
    const long long t = (long long)q + position + move;
    const int ti = int(std::clamp<long long>(t, -2147483647LL, 2147483647LL));
    int next;
    if (move > 0)
        next = MulDiv(int((long long)ti * s / 7200), 7200, s);
    else
        next = int((long long)MulDiv(ti, s, 7200) * 7200 / s);
    // std::clamp needs its bounds in order.
    if (rangeMin > rangeMax)
        std::swap(rangeMin, rangeMax);
    next = std::clamp(next, rangeMin, rangeMax);
    // The caller gets back the distance really moved, 0 when the range stops it.
    delta = next - position;
    return next;
}
