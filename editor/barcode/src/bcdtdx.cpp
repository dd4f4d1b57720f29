// The barcode's tdx section: the keys of the linear codes, of DataBar and of the
// two-dimensional kinds, and the data text with its number areas as template fields.
#include "vx/barcode/bcdobj.h"

#include "vx/base/codepage.h"
#include "vx/document/tdxexport.h"

#include <cstdio>

namespace {

// Writes a barcode's settings and data as key and value pairs of a tdx section. ExportTdx runs the
// base export, passes DataBar to ExportTdxRss and the two-dimensional kinds to ExportTdx2D, and
// writes the linear codes itself. Each of the three ends with the angle and the data text from
// GetTdxDataText, which cuts the data at its number areas and sends the pieces through TdxPiece
// for quoting. Results are joined with &=, so a failed write makes the result false while the
// later keys are still written.
CString Number(long long v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", v);
    return CString(buf);
}

// Module widths in tenths of a point, by width code.
CString WidthKey(int code)
{
    static const int kWidths[] = {6, 8, 12, 16};
    // A code outside 0 to 3 is written as 12, the width of code 2.
    return Number(code >= 0 && code <= 3 ? kWidths[code] : 12);
}

// The readable text's switch and its alignment in the printer's order (LEFT 0, CENTER 1,
// RIGHT 2, JUST 4).
CString UnderChar(int shown, int align)
{
    // Indexed by the stored alignment, which puts center first and left second: shown text with
    // alignment 1 becomes 1,0. Other values count as centered, and the alignment is written even
    // when the text is off.
    static const int kCodes[] = {1, 0, 2, 4};
    return Number(shown ? 1 : 0) + u"," + Number(align >= 0 && align <= 3 ? kCodes[align] : 1);
}

bool InRange(const std::string& c, const std::string& low, const std::string& high)
{
    // Strings compare byte by byte as unsigned values, so double-byte characters order by their
    // code. The length check keeps single-byte and double-byte characters apart.
    return c.size() == low.size() && c.size() == high.size() && c >= low && c <= high;
}

} // namespace

// Quotes one stretch of data for the template text. The order matters: braces are quoted on the
// raw bytes, then EncodeEscapes runs, and the backslash before a comma is added last so that
// EncodeEscapes does not see it.
std::string CBcdObj::TdxPiece(const std::string& piece) const
{
    std::string raw;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        // Braces that would open or close a template field are quoted.
        if (i + 1 < piece.size() && (piece.compare(i, 2, "{{") == 0 || piece.compare(i, 2, "}}") == 0)) {
            // Takes both braces in one step, so three opening braces become a quoted pair and a
            // single one, which passes unchanged.
            raw += "'" + piece.substr(i, 2) + "'";
            ++i;
        } else {
            raw += piece[i];
        }
    }
    const std::string escaped = vx::bcd::EncodeEscapes(raw, vx::bcd::IsByteForm(m_protocol), vx::GetAnsiCodePage());
    std::string out;
    for (const char c : escaped) {
        if (c == ',')
            out += '\\';
        out += c;
    }
    return out;
}

// Builds the value of the Data key: plain stretches go through TdxPiece, and each number area
// becomes a Num field with its lowest, highest and present value.
CString CBcdObj::GetTdxDataText() const
{
    std::string text = m_bytes;
    // The number areas are offsets into m_bytes, so the two digits put in front of DataBar data
    // have to be added to them.
    int shift = 0;
    if (m_protocol == BCD_RSS && m_rss.autoAdd01) {
        text.insert(0, "01");
        shift = 2;
    }
    // MaxiCode modes 2 and 3 keep their primary message (up to the third comma) as it is.
    std::string prefix;
    if (m_protocol == TDX_MAXICODE && m_maxi.model < 2) {
        std::size_t at = 0;
        int commas = 0;
        // Ends just behind the third comma, since the index still advances after the comma is
        // counted. With fewer than three commas there is no prefix and the data is treated as
        // ordinary text.
        for (; at < text.size() && commas < 3; ++at)
            commas += text[at] == ',';
        if (commas == 3) {
            prefix = text.substr(0, at);
            text.erase(0, at);
        }
    }
    const UINT codePage = vx::GetAnsiCodePage();
    const bool byteForm = vx::bcd::IsByteForm(m_protocol);
    const auto& b = m_charClassBounds.text;
    // The lowest or highest character of the class c belongs to: 5 gives 0 or 9, and K gives A or
    // Z. A character of no class is its own bound and so stays fixed in the field.
    auto bound = [&](const std::string& c, bool high) {
        if (c.size() == 1) {
            const char a = c[0];
            if (a >= '0' && a <= '9')
                return std::string(high ? "9" : "0");
            if (a >= 'A' && a <= 'Z')
                return std::string(high ? "Z" : "A");
            if (a >= 'a' && a <= 'z')
                return std::string(high ? "z" : "a");
            return c;
        }
        // Longer characters are looked up in the ranges held in m_charClassBounds.
        for (const auto [lo, hi] : {std::pair{vx::bcd::kBound0, vx::bcd::kBound9},
                                    std::pair{vx::bcd::kBoundA, vx::bcd::kBoundZ},
                                    std::pair{vx::bcd::kBounda, vx::bcd::kBoundz}})
            if (InRange(c, b[std::size_t(lo)], b[std::size_t(hi)]))
                return b[std::size_t(high ? hi : lo)];
        return c;
    };
    std::string out = prefix;
    int pos = 0;
    const int size = int(text.size());
    for (int i = 0; i < m_numberAreaCount; ++i) {
        const auto [begin0, end0] = m_numberAreas[std::size_t(i)];
        const int begin = begin0 + shift, end = std::min(end0 + shift, size);
        // An area that is empty after clipping or starts before the end of the previous one is
        // passed over. Since pos stays, its characters are written as plain text with the next
        // stretch.
        if (begin < pos || begin >= end)
            continue;
        out += TdxPiece(text.substr(std::size_t(pos), std::size_t(begin - pos)));
        const std::string area = text.substr(std::size_t(begin), std::size_t(end - begin));
        std::string low, high;
        for (std::size_t k = 0; k < area.size();) {
            // Only byte-form codes pair a lead byte with the byte after it. A lead byte at the
            // very end of the area is taken alone, which keeps the step inside the string.
            const std::size_t n =
                byteForm && k + 1 < area.size() && vx::IsLeadByte(codePage, static_cast<unsigned char>(area[k])) ? 2 : 1;
            const std::string c = area.substr(k, n);
            low += bound(c, false);
            high += bound(c, true);
            k += n;
        }
        // The area A07 gives {{Num,A00,Z99,A07,1}}. Each value is quoted by itself, so a comma in
        // the data gets its backslash while the commas that part the field stay bare.
        out += "{{Num," + TdxPiece(low) + "," + TdxPiece(high) + "," + TdxPiece(area) + ",1}}";
        pos = end;
    }
    out += TdxPiece(text.substr(std::size_t(pos)));
    return CString(vx::FromAnsi(out));
}

BOOL CBcdObj::ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    // Runs even when the export is switched off, in which case the result is FALSE whatever the
    // base class returns.
    const BOOL common = CVxObj::ExportTdx(enable, file, section, counters);
    if (!enable)
        return FALSE;
    if (m_protocol == BCD_RSS)
        return ExportTdxRss(enable, file, section, counters);
    if ((m_protocol >= TDX_PDF417 && m_protocol <= TDX_MICROQR) || m_protocol == TDX_MAXICODE)
        return ExportTdx2D(enable, file, section, counters) && common;
    const int p = m_protocol;
    // A protocol outside 0 to 12 gets no Protocol key and makes the result false, though the
    // remaining keys are still written.
    const bool known = p >= 0 && p <= 12;
    const BarcodeSettings& s = m_settings;
    BOOL ok = known;
    if (known) {
        char hex[8];
        // Linear protocols are a single hexadecimal digit: 10 is written as A and 12 as C.
        std::snprintf(hex, sizeof hex, "%X", unsigned(p));
        ok &= vx::WriteTdxValue(file, section, u"Protocol", CString(hex));
    }
    ok &= vx::WriteTdxValue(file, section, u"Width", WidthKey(s.barWidth));
    ok &= vx::WriteTdxValue(file, section, u"Ratio", Number(s.barRatio));
    ok &= vx::WriteTdxValue(file, section, u"CheckDigit", Number(s.checkDigit ? 1 : 0));
    // Protocol 9 has no readable text key. The conditions that follow likewise write a key only
    // for the protocols that have it.
    if (p != 9)
        ok &= vx::WriteTdxValue(file, section, u"UnderChar", UnderChar(s.humanReadable, s.humanReadableAlignment));
    if (p == 8)
        ok &= vx::WriteTdxValue(file, section, u"RemoveParentheses", Number(s.removeParentheses ? 1 : 0));
    if (p == 1)
        ok &= vx::WriteTdxValue(file, section, u"BearerBar", Number(s.bearerBar ? 1 : 0));
    if ((p >= 2 && p <= 5) || p == 11 || p == 12)
        ok &= vx::WriteTdxValue(file, section, u"EqualLengthBar", Number(s.sameLengthBar ? 1 : 0));
    ok &= vx::WriteTdxValue(file, section, u"Rotate", Number(m_angle));
    ok &= vx::WriteTdxValue(file, section, u"Data", u"\"" + GetTdxDataText() + u"\"");
    return ok && common;
}

BOOL CBcdObj::ExportTdxRss(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    BOOL ok = CVxObj::ExportTdx(enable, file, section, counters);
    if (!enable)
        return FALSE;
    const RssSettings& r = m_rss;
    // A literal decimal 12, not derived from m_protocol; the linear code 12 is written as C, so
    // the two stay distinct.
    ok &= vx::WriteTdxValue(file, section, u"Protocol", u"12");
    ok &= vx::WriteTdxValue(file, section, u"Model", Number(r.model));
    ok &= vx::WriteTdxValue(file, section, u"Width", WidthKey(r.moduleWidth));
    ok &= vx::WriteTdxValue(file, section, u"UnderChar", UnderChar(r.showText, r.textAlign));
    // Eight letters, as the profile value is spelled.
    ok &= vx::WriteTdxValue(file, section, u"ExpColum", Number(r.segments));
    ok &= vx::WriteTdxValue(file, section, u"Rotate", Number(m_angle));
    ok &= vx::WriteTdxValue(file, section, u"Data", u"\"" + GetTdxDataText() + u"\"");
    return ok;
}

// Leaves the base class part to ExportTdx, which joins both results. The switch writes the keys
// special to a kind and collects the joint values, which are written once after it.
BOOL CBcdObj::ExportTdx2D(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters*)
{
    if (!enable)
        return FALSE;
    // Micro QR is written under the QR protocol, with the Model key telling them apart.
    const int p = m_protocol == TDX_MICROQR ? TDX_QR : m_protocol;
    auto put = [&](const char16_t* key, long long v) { return vx::WriteTdxValue(file, section, key, Number(v)); };
    BOOL ok = put(u"Protocol", p - 772);
    int jointCount = 1, jointSpace = 0, jointVertical = 0;
    switch (p) {
    case TDX_PDF417: {
        const Pdf417Settings& s = m_pdf417;
        ok &= put(u"Model", s.model);
        ok &= put(u"Size", s.moduleWidth);
        ok &= put(u"ECC", s.eccLevel);
        // Automatic rows and columns are written as 0, and so is the automatic version of QR.
        ok &= put(u"Row", s.rowsAuto ? 0 : s.rows);
        ok &= put(u"Column", s.columnsAuto ? 0 : s.columns);
        jointCount = s.joint ? s.jointCount : 1;
        jointSpace = s.jointSpace;
        jointVertical = s.jointVertical;
        break;
    }
    case TDX_QR: {
        const QrCodeSettings& s = m_qr;
        ok &= put(u"Model", s.model);
        // The key holds four times the cell size: 3 becomes 12. PDF417 writes its module width
        // unscaled.
        ok &= put(u"Size", 4LL * s.cellSize);
        ok &= put(u"ECC", s.eccLevel);
        ok &= put(u"Version", s.versionAuto ? 0 : s.version);
        // 1 stands for no joining and 0 for an automatic count; otherwise the count itself is
        // written.
        jointCount = s.joint ? (s.jointAuto ? 0 : s.jointCount) : 1;
        jointSpace = s.jointSpace;
        jointVertical = s.jointVertical;
        break;
    }
    case TDX_DATAMATRIX: {
        const CBcdDataMatrixData& s = m_dataMatrix;
        ok &= put(u"Model", s.model);
        ok &= put(u"Size", 4LL * s.cellSize);
        // FNC1 and the macros share one key, and FNC1 wins: it is written as 1, macro 1 as 2,
        // macro 2 as 3 and neither as 0.
        ok &= put(u"Macro", s.fnc1 ? 1 : s.macro > 0 ? s.macro + 1 : 0);
        jointCount = s.joint ? (s.jointAuto ? 0 : s.jointCount) : 1;
        jointSpace = s.jointSpace;
        jointVertical = s.jointVertical;
        break;
    }
    default: {
        const MaxiCodeSettings& s = m_maxi;
        ok &= put(u"Model", s.model);
        jointCount = s.joint ? s.jointCount : 1;
        jointSpace = s.jointSpace;
        jointVertical = s.jointVertical;
        break;
    }
    }
    ok &= put(u"JointNum", jointCount);
    ok &= put(u"JointInterval", jointSpace);
    ok &= put(u"JointVertical", jointVertical);
    ok &= put(u"Rotate", m_angle);
    ok &= vx::WriteTdxValue(file, section, u"Data", u"\"" + GetTdxDataText() + u"\"");
    return ok;
}
