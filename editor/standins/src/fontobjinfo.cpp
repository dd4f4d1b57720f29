/*
 * Keeps the description of a font, matches it against a shared list of installed faces and moves
 * it to and from a fixed byte record and XML. Loading from XML ends in ResolveFace, which uses
 * SetFace and SetPoint to replace a face that the list lacks. The panel sorts incoming fonts into
 * single-byte, multi-byte and complex-script slots by the font's own tests. The installed list and
 * the language settings are function-local statics shared by all callers, so the list has to be
 * filled before faces can be resolved.
 */
#include "vx/standins/fontobjinfo.h"

#include "vx/base/codepage.h"
#include "vx/document/lbxcodec.h"

#include <algorithm>
#include <cstring>

// XmlExchange passes this one list for both saving and loading, so changing an entry affects files
// already written.
const char16_t* const kVxFontEffects = u"NOEFFECT,SHADOWLIGHT,SHADOW,HORIZONTAL,OUTLINE,SURROUND,FRAMEOUT,REVERSAL";

IMPLEMENT_DYNCREATE(CFontPanel, CVxPanel)
IMPLEMENT_DYNCREATE(CFontStatus, CVxPanel)

namespace {

// Writes the low byte first whatever the byte order of the machine; Get32 is its inverse.
void Put32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}
DWORD Get32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// Cuts the name to N - 1 characters and fills the rest with zeros, so the result is terminated. A
// null source gives an empty name.
template <std::size_t N>
void CopyName(WCHAR (&dst)[N], const WCHAR* src)
{
    std::size_t i = 0;
    for (; src && src[i] && i + 1 < N; ++i)
        dst[i] = src[i];
    for (; i < N; ++i)
        dst[i] = 0;
}

bool SameFace(const WCHAR* a, const WCHAR* b)
{
    return CString(a).CompareNoCase(CString(b)) == 0;
}

// The East Asian character set that belongs to the ANSI code page, such as 128 for 932; 0 when the
// code page is none of the four.
BYTE SystemMultiByteCharset()
{
    switch (vx::GetAnsiCodePage()) {
    case 932:
        return 128;
    case 936:
        return 134;
    case 949:
        return 129;
    case 950:
        return 136;
    default:
        return 0;
    }
}

// Bit 1 is italic and bit 2 is bold, with weights from 500 up counting as bold: an italic face of
// weight 700 gives 3.
int StyleBits(const LOGFONTW& lf)
{
    return (lf.lfItalic ? 1 : 0) | (lf.lfWeight >= 500 ? 2 : 0);
}

} // namespace

namespace vx {
// Handed out by reference, so callers fill and change the one list that SetFace, IsComplexScript
// and ResolveFace search.
std::vector<CVxFontInfo>& InstalledFontList()
{
    static std::vector<CVxFontInfo> list;
    return list;
}
BOOL& MultiByteFontSetting()
{
    static BOOL on = FALSE;
    return on;
}
BOOL& RightToLeftScriptFlag()
{
    static BOOL on = FALSE;
    return on;
}
WORD& UiResourceLangId()
{
    static WORD lang = 1038;
    return lang;
}
} // namespace vx

// Sizes are in tenths of a point, so 288 is 28.8 points. The next SetPoint or SetFace carries the
// size into lfHeight.
void CVxFontInfo::Clear()
{
    m_logFont = LOGFONTW{};
    std::fill(std::begin(m_fullName), std::end(m_fullName), WCHAR(0));
    std::fill(std::begin(m_styleName), std::end(m_styleName), WCHAR(0));
    m_effect = m_underline = m_strikeout = 0;
    m_flags = 0;
    m_textColor = 0;
    m_complexFace = FALSE;
    m_size = 288;
    m_orgSize = 288;
}

// Keeps m_size within 10 to 9999 and lfHeight in step with it; the negative sign asks for
// character height rather than cell height. An orgSize of 0 or less leaves the stored original
// size alone.
void CVxFontInfo::SetPoint(int size, int orgSize)
{
    m_size = std::clamp(size, 10, 9999);
    m_logFont.lfHeight = -m_size;
    if (orgSize > 0)
        m_orgSize = orgSize;
}

// Takes the first installed face of that name whose style bits match, else the first of that name.
// An empty name means the first face in the list. When nothing matches, only the name is stored
// and the character set and pitch stay as they were.
void CVxFontInfo::SetFace(LPCTSTR face, int styleBits, int)
{
    const auto& list = vx::InstalledFontList();
    const CVxFontInfo* best = nullptr;
    const CString want(face ? face : u"");
    for (const CVxFontInfo& f : list) {
        if (!want.IsEmpty() && CString(f.m_logFont.lfFaceName).CompareNoCase(want) != 0)
            continue;
        if (!best)
            best = &f;
        if (StyleBits(f.m_logFont) == (styleBits & 3)) {
            best = &f;
            break;
        }
        // Every entry passes the name test when no name is wanted, so the search has to stop at
        // the first one.
        if (want.IsEmpty())
            break;
    }
    if (best) {
        const LOGFONTW& lf = best->m_logFont;
        CopyName(m_logFont.lfFaceName, lf.lfFaceName);
        m_logFont.lfCharSet = lf.lfCharSet;
        m_logFont.lfPitchAndFamily = lf.lfPitchAndFamily;
        CopyName(m_fullName, best->m_fullName);
        CopyName(m_styleName, best->m_styleName);
    } else {
        CopyName(m_logFont.lfFaceName, want.GetString());
    }
    // Italic and weight follow the request, not the entry found: asking for bold where only a
    // regular face is installed still sets FW_BOLD, while the full and style names are those of
    // the regular face.
    m_logFont.lfItalic = (styleBits & 1) ? 255 : 0;
    m_logFont.lfWeight = (styleBits & 2) ? FW_BOLD : FW_NORMAL;
    m_logFont.lfHeight = -m_size;
}

// Gives 2 for the character set of the system's own code page, 1 for another multi-byte set and 0
// for the rest. Set 130 is never the system's here, so it gives 1.
int CVxFontInfo::GetMultiByteKind() const
{
    switch (m_logFont.lfCharSet) {
    case 128:
    case 129:
    case 130:
    case 134:
    case 136:
        return m_logFont.lfCharSet == SystemMultiByteCharset() ? 2 : 1;
    default:
        return 0;
    }
}

// Hebrew and Arabic character sets are enough by themselves; otherwise an installed face of the
// same name must be marked complex, whatever its character set.
BOOL CVxFontInfo::IsComplexScript() const
{
    if (m_logFont.lfCharSet == VX_HEBREW_CHARSET || m_logFont.lfCharSet == VX_ARABIC_CHARSET)
        return TRUE;
    for (const CVxFontInfo& f : vx::InstalledFontList())
        if (f.m_complexFace && SameFace(f.m_logFont.lfFaceName, m_logFont.lfFaceName))
            return TRUE;
    return FALSE;
}

// Returns TRUE only if the font really changed. A face counts as installed when both name and
// character set match, so a known name with a foreign set still goes through SetFace, which takes
// over the installed entry's set.
BOOL CVxFontInfo::ResolveFace()
{
    const auto& list = vx::InstalledFontList();
    if (list.empty())
        return FALSE;
    for (const CVxFontInfo& f : list)
        if (SameFace(f.m_logFont.lfFaceName, m_logFont.lfFaceName) && f.m_logFont.lfCharSet == m_logFont.lfCharSet)
            return FALSE;
    // Not installed: the first installed face of the same name, else the first installed one.
    const CVxFontInfo before = *this;
    const LONG width = m_logFont.lfWidth;
    LPCTSTR face = m_logFont.lfFaceName;
    bool found = false;
    for (const CVxFontInfo& f : list)
        found = found || SameFace(f.m_logFont.lfFaceName, face);
    // Copied into a string first, because face points into the very member that SetFace rewrites.
    const CString name = found ? CString(face) : CString(list.front().m_logFont.lfFaceName);
    SetFace(name, StyleBits(m_logFont));
    SetPoint(m_size, 0);
    m_logFont.lfWidth = width;
    return !SameAs(before);
}

// Writes the fixed layout that CopyFrom reads. The name fields follow each other at two bytes a
// character: 28 + 64 = 92, 92 + 128 = 220 and 220 + 64 = 284. The original size, text colour and
// complex-face mark are not part of the record.
void CVxFontInfo::CopyTo(BYTE* r) const
{
    // Zeroing first terminates the names and gives unused bytes a fixed value, which the memcmp in
    // SameAs depends on.
    std::memset(r, 0, kRecordSize);
    Put32(r + 0, DWORD(m_logFont.lfHeight));
    Put32(r + 4, DWORD(m_logFont.lfWidth));
    Put32(r + 8, DWORD(m_logFont.lfEscapement));
    Put32(r + 12, DWORD(m_logFont.lfOrientation));
    Put32(r + 16, DWORD(m_logFont.lfWeight));
    r[20] = m_logFont.lfItalic;
    r[21] = m_logFont.lfUnderline;
    r[22] = m_logFont.lfStrikeOut;
    r[23] = m_logFont.lfCharSet;
    r[24] = m_logFont.lfOutPrecision;
    r[25] = m_logFont.lfClipPrecision;
    r[26] = m_logFont.lfQuality;
    r[27] = m_logFont.lfPitchAndFamily;
    auto names = [&](std::size_t at, const WCHAR* s, std::size_t n) {
        for (std::size_t i = 0; i + 1 < n && s[i]; ++i) {
            r[at + 2 * i] = BYTE(s[i]);
            r[at + 2 * i + 1] = BYTE(s[i] >> 8);
        }
    };
    names(28, m_logFont.lfFaceName, 32);
    names(92, m_fullName, 64);
    names(220, m_styleName, 32);
    Put32(r + 284, DWORD(m_effect));
    Put32(r + 288, DWORD(m_underline));
    Put32(r + 292, DWORD(m_strikeout));
    Put32(r + 296, DWORD(m_size));
    Put32(r + 300, m_flags);
}

// Members outside the record, such as m_orgSize and m_textColor, keep their values.
void CVxFontInfo::CopyFrom(const BYTE* r)
{
    m_logFont.lfHeight = LONG(Get32(r + 0));
    m_logFont.lfWidth = LONG(Get32(r + 4));
    m_logFont.lfEscapement = LONG(Get32(r + 8));
    m_logFont.lfOrientation = LONG(Get32(r + 12));
    m_logFont.lfWeight = LONG(Get32(r + 16));
    m_logFont.lfItalic = r[20];
    m_logFont.lfUnderline = r[21];
    m_logFont.lfStrikeOut = r[22];
    m_logFont.lfCharSet = r[23];
    m_logFont.lfOutPrecision = r[24];
    m_logFont.lfClipPrecision = r[25];
    m_logFont.lfQuality = r[26];
    m_logFont.lfPitchAndFamily = r[27];
    auto names = [&](std::size_t at, WCHAR* s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            s[i] = WCHAR(r[at + 2 * i] | r[at + 2 * i + 1] << 8);
        s[n - 1] = 0; // a name that fills its field is cut to it
    };
    names(28, m_logFont.lfFaceName, 32);
    names(92, m_fullName, 64);
    names(220, m_styleName, 32);
    m_effect = int(Get32(r + 284));
    m_underline = int(Get32(r + 288));
    m_strikeout = int(Get32(r + 292));
    // Clamps the stored size and derives lfHeight from it again, which replaces the height read
    // above.
    SetPoint(int(Get32(r + 296)), 0);
    // The stored extra-glyph bit is dropped and worked out anew from the face and character set,
    // so those must be loaded by now.
    m_flags = Get32(r + 300) & ~VX_FONT_EXTRA_GLYPHS;
    // Faces that need glyph shaping carry the extra-glyph bit.
    if (IsComplexScript() || m_logFont.lfCharSet == VX_THAI_CHARSET)
        m_flags |= VX_FONT_EXTRA_GLYPHS;
}

// Compares the byte records, so characters after a name's terminator do not count. Original size
// and text colour are checked separately because the record lacks them.
bool CVxFontInfo::SameAs(const CVxFontInfo& o) const
{
    BYTE a[kRecordSize], b[kRecordSize];
    CopyTo(a);
    o.CopyTo(b);
    return std::memcmp(a, b, kRecordSize) == 0 && m_orgSize == o.m_orgSize && m_textColor == o.m_textColor;
}

// Saving adds a new child under element; loading reads the first such child and returns FALSE with
// the font untouched if there is none.
BOOL CVxFontInfo::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL save)
{
    if (!file || !element)
        return FALSE;
    if (save) {
        vx::XmlElement info = file->CreateChildElement(u"text:vxFontInfo", element);
        if (!info)
            return FALSE;
        vx::XmlElement lf = file->CreateChildElement(u"text:logFont", info);
        XmlSetAttrString(u"name", CString(m_logFont.lfFaceName), lf);
        XmlSetAttrString(u"width", m_logFont.lfWidth ? XmlFormatLength(m_logFont.lfWidth) : CString(u"0"), lf);
        XmlSetAttrBool(u"italic", m_logFont.lfItalic != 0, lf);
        XmlSetAttrInt(u"weight", int(m_logFont.lfWeight), lf);
        XmlSetAttrInt(u"charSet", m_logFont.lfCharSet, lf);
        XmlSetAttrInt(u"pitchAndFamily", m_logFont.lfPitchAndFamily, lf);
        vx::XmlElement ext = file->CreateChildElement(u"text:fontExt", info);
        XmlSetAttrEnum(u"effect", m_effect, kVxFontEffects, ext);
        XmlSetAttrInt(u"underline", m_underline, ext);
        XmlSetAttrInt(u"strikeout", m_strikeout, ext);
        XmlSetAttrString(u"size", XmlFormatLength(m_size), ext);
        XmlSetAttrString(u"orgSize", XmlFormatLength(m_orgSize), ext);
        XmlSetAttrColor(u"textColor", m_textColor, ext);
        return TRUE;
    }
    vx::XmlElement info = XmlGetChildElement(element, u"text:vxFontInfo", 0);
    if (!info)
        return FALSE;
    vx::XmlElement lf = XmlGetChildElement(info, u"text:logFont", 0);
    vx::XmlElement ext = XmlGetChildElement(info, u"text:fontExt", 0);
    CopyName(m_logFont.lfFaceName, XmlGetAttrString(u"name", lf, u"Arial").GetString());
    m_logFont.lfWidth = std::max(0, XmlParseLength(XmlGetAttrString(u"width", lf, u"0")));
    m_logFont.lfItalic = XmlGetAttrBool(u"italic", lf, false) ? 255 : 0;
    m_logFont.lfWeight = XmlGetAttrInt(u"weight", lf, 400);
    m_logFont.lfCharSet = BYTE(XmlGetAttrInt(u"charSet", lf, 1));
    m_logFont.lfPitchAndFamily = BYTE(XmlGetAttrInt(u"pitchAndFamily", lf, 0));
    m_effect = XmlGetAttrEnum(u"effect", ext, kVxFontEffects, 0);
    m_underline = int(XmlGetAttrInt(u"underline", ext, 0));
    m_strikeout = int(XmlGetAttrInt(u"strikeout", ext, 0));
    const int size = std::max(10, XmlParseLength(XmlGetAttrString(u"size", ext, u"11pt")));
    SetPoint(size, 0);
    int org = XmlParseLength(XmlGetAttrString(u"orgSize", ext, XmlFormatLength(m_size)));
    // An original size below the current one is raised to it, so 90 with a size of 110 becomes
    // 110, while 0 is kept as it is.
    if (org != 0 && org < m_size)
        org = m_size;
    m_orgSize = org;
    m_textColor = XmlGetAttrColor(u"textColor", ext, m_textColor);
    m_flags = 0;
    // Must come before the style flags are set, since SetFace may rewrite the weight: 600 becomes
    // FW_BOLD.
    ResolveFace();
    if (IsItalic())
        m_flags |= VX_FONT_ITALIC;
    if (IsBold())
        m_flags |= VX_FONT_BOLD;
    return TRUE;
}

CFontPanel::CFontPanel()
{
    // The shipped defaults of text objects: an 11-point Latin face.
    for (CVxFontInfo* f : {&m_singleByte, &m_multiByte, &m_complex, &m_current}) {
        CopyName(f->m_logFont.lfFaceName, u"Arial");
        f->m_logFont.lfWeight = FW_NORMAL;
        // 1 is the default character set, which GetMultiByteKind counts as not multi-byte.
        f->m_logFont.lfCharSet = 1;
        f->SetPoint(110, 110);
    }
}

void CFontPanel::GetDefaultFont(CVxFontInfo& out) const
{
    out = vx::MultiByteFontSetting() ? m_multiByte : m_singleByte;
}

void CFontPanel::GetFontInfo(CVxFontInfo& out) const
{
    out = m_current;
}

// The multi-byte test comes first, so a font that passes both tests lands in the multi-byte slot.
// Whichever slot is used, the font also becomes the current one and is appended to m_received,
// which keeps the order of the calls.
void CFontPanel::SetFontInfo(const CVxFontInfo& font)
{
    if (font.GetMultiByteKind() != 0)
        m_multiByte = font;
    else if (font.IsComplexScript())
        m_complex = font;
    else
        m_singleByte = font;
    m_current = font;
    m_received.push_back(font);
}
