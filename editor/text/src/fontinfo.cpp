/*
 * Keeps a font description in step across the installed font list, the system's font enumeration,
 * three fixed byte layouts and XML. A face is chosen by enumerating its styles, filling in missing
 * standard ones, picking the nearest match and copying it over while the description's own size
 * and width stay. Loading XML ends in the same face choice, whereas the byte readers take the
 * stored names as they are. The installed list, the multi-byte sets and the default font are
 * shared statics that start out empty, so the face lookups have a path for an empty list. SetPoint
 * ties the logical height to the size as its negative, and code that replaces the whole LOGFONT
 * has to restore that.
 */
#include "vx/textobj/fontinfo.h"

#include "vx/base/codepage.h"
#include "vx/document/lbxcodec.h"
#include "vx/text/font.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstring>
#include <string_view>

// The same list is used to write and to read the effect attribute in XmlExchange, so renaming an
// entry changes which documents can be read back.
const char16_t* const kVxFontEffects = u"NOEFFECT,SHADOWLIGHT,SHADOW,HORIZONTAL,OUTLINE,SURROUND,FRAMEOUT,REVERSAL";

// "\uFF2D\uFF33" is the full-width MS; the space after it is an ASCII one.
const VxFaceSubstitution kFaceSubstitutionTable[] = {
    {u"Osaka", u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"},
    {u"Osaka\u2212\u7B49\u5E45", u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"},
    {u"\u30D2\u30E9\u30AE\u30CE\u89D2\u30B4 Pro W3", u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"},
    {u"\u30D2\u30E9\u30AE\u30CE\u89D2\u30B4 Pro W6", u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"},
    {u"\u30D2\u30E9\u30AE\u30CE\u89D2\u30B4 Std W8", u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"},
    {u"\u30D2\u30E9\u30AE\u30CE\u4E38\u30B4 Pro W4", u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"},
    {u"\u30D2\u30E9\u30AE\u30CE\u660E\u671D Pro W3", u"\uFF2D\uFF33 \uFF30\u660E\u671D"},
    {u"\u30D2\u30E9\u30AE\u30CE\u660E\u671D Pro W6", u"\uFF2D\uFF33 \uFF30\u660E\u671D"},
    // The printers' resident typefaces as the other platform names them.
    {u"LetterGothic", u"Letter Gothic"},
    {u"OCRB", u"OCR B"},
    {u"Helsinki Regular", u"Helsinki"},
    {u"Brussels Regular", u"Brussels"},
    {nullptr, nullptr},
};

namespace {

// Lowest byte first whatever the machine's own order: a height of -288 is 0xFFFFFEE0 and is stored
// as E0 FE FF FF.
void Put32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}
// The bytes are widened to DWORD before the shift; a top byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int.
DWORD Get32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// Copies up to the field's last unit and zeroes the rest: an over-long name is cut.
template <std::size_t N>
void CopyName(WCHAR (&dst)[N], const WCHAR* src)
{
    // The index outlives the copying loop because the zeroing loop goes on from it. A null source
    // copies nothing and so leaves the whole field zero.
    std::size_t i = 0;
    for (; src && src[i] && i + 1 < N; ++i)
        dst[i] = src[i];
    // Starts at N - 1 at the latest, so there is a terminator even after a cut.
    for (; i < N; ++i)
        dst[i] = 0;
}

// The old record's names: at most 31 bytes in the ANSI code page, cut before a character that
// would not fit, so that no double-byte character is split; the rest of the field zeros. A
// name that fills its wide field without a terminator ends with the field.
template <std::size_t N>
void PutAnsiName(BYTE* field, std::size_t size, const WCHAR (&name)[N])
{
    // One byte less than the smallest field, which leaves room for the terminator. The 64-byte
    // full-name field is held to the same 31.
    constexpr std::size_t kLimit = 31;
    const std::u16string_view wide(name, std::size_t(std::find(name, name + N, WCHAR(0)) - name));
    std::memset(field, 0, size);
    std::size_t at = 0;
    for (std::size_t i = 0; i < wide.size();) {
        // The two halves of a surrogate pair go through the conversion together, since neither
        // half is a character alone.
        const bool pair = wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                          wide[i + 1] < 0xE000;
        const std::size_t units = pair ? 2 : 1;
        const std::string bytes = vx::ToAnsi(wide.substr(i, units));
        // With double-byte characters, fifteen take 30 bytes and a sixteenth would reach 32, so
        // the name stops at 30 and the last two bytes stay zero.
        if (at + bytes.size() > kLimit)
            break;
        std::memcpy(field + at, bytes.data(), bytes.size());
        at += bytes.size();
        i += units;
    }
}

// An ANSI name of at most limit bytes, to its first zero, into a wide field (cut to it, zeros
// after it).
template <std::size_t N>
void GetAnsiName(WCHAR (&dst)[N], const BYTE* field, std::size_t limit)
{
    // The search is bounded by the limit, so a field without a zero is read to its end and no
    // further.
    const std::size_t len = std::size_t(std::find(field, field + limit, BYTE(0)) - field);
    const std::u16string name = vx::FromAnsi(std::string_view(reinterpret_cast<const char*>(field), len));
    CopyName(dst, name.c_str());
}

// An exact, case-sensitive comparison up to the terminators; both names must be non-null and
// zero-terminated.
bool SameName(const WCHAR* a, const WCHAR* b)
{
    return std::u16string_view(a) == std::u16string_view(b);
}

// The Japanese, Korean, simplified Chinese and traditional Chinese sets, the same values that
// CharSetFromCodePage gives for code pages 932, 949, 936 and 950.
bool IsMultiByteSet(BYTE c)
{
    return c == 128 || c == 129 || c == 134 || c == 136;
}

// Bit 0 is italic and bit 1 bold, so 3 is bold italic. SetFace takes its styleBits in this coding
// and NameStandardStyle's table is keyed by it.
int StyleBits(const CVxFontInfo& f)
{
    return (f.IsItalic() ? 1 : 0) | (f.IsBold() ? 2 : 0);
}

// The result points into the shared list and holds only until that list is changed; null means the
// face is not installed.
const CVxFontInfo* FindInstalled(const WCHAR* face)
{
    for (const CVxFontInfo& f : vx::InstalledFontList())
        if (SameName(f.m_logFont.lfFaceName, face))
            return &f;
    return nullptr;
}

// A missing or empty resource string gives the English fallback, so a style does not end up
// nameless.
CString StyleString(UINT id, const char16_t* fallback)
{
    CString s = vx::LoadStringOrEmpty(id);
    return s.IsEmpty() ? CString(fallback) : s;
}

// The fonts here carry their style names in English only; the four standard styles take the
// program's names (strings 3305, 3300-3302), as the system's fonts name them in its language.
// A font's own other names (Light, Condensed ...) stay as they are.
void NameStandardStyle(CVxFontInfo& f)
{
    struct Standard {
        int bits;
        UINT id;
        const char16_t* names[4];
    };
    static const Standard kStandard[] = {
        {0, 3305, {u"Regular", u"Normal", u"Book", u"Roman"}},
        {1, 3300, {u"Italic", u"Oblique", nullptr, nullptr}},
        {2, 3301, {u"Bold", nullptr, nullptr, nullptr}},
        {3, 3302, {u"Bold Italic", u"Bold Oblique", nullptr, nullptr}},
    };
    const std::u16string_view name(f.m_styleName);
    for (const Standard& s : kStandard) {
        // The name counts only together with the matching bits: a bold font that calls its style
        // "Regular" keeps that name.
        if (s.bits != StyleBits(f))
            continue;
        for (const char16_t* english : s.names)
            if (english && name == english) {
                const CString own = StyleString(s.id, english);
                CopyName(f.m_styleName, own.GetString());
                return;
            }
    }
}

// Called once per enumerated font, with the list passed through param. Each path returns 1,
// because 0 would end the enumeration.
int FontStyleProc(const vx::EnumLogFontEx* elf, const vx::TextMetric*, DWORD type, LPARAM param)
{
    // Fonts that are neither TrueType nor device fonts, such as bitmap fonts, are passed over.
    if (!(type & (vx::TRUETYPE_FONTTYPE | vx::DEVICE_FONTTYPE)))
        return 1;
    auto& list = *reinterpret_cast<std::vector<CVxFontInfo>*>(param);
    LOGFONTW lf = elf->elfLogFont;
    // Width 0 lets the font keep its natural proportions instead of the width of the enumerated
    // sample.
    lf.lfWidth = 0;
    lf.lfOutPrecision = 7;
    CVxFontInfo f;
    f.AssignFromEnumFont(lf, elf->elfFullName, elf->elfStyle);
    // Must come before the duplicate check: "Normal" and "Regular" both take the name of string
    // 3305, and then count as one style.
    NameStandardStyle(f);
    // The first font with a given style name stays and later ones are dropped, so a style reported
    // more than once is listed once.
    for (const CVxFontInfo& e : list)
        if (SameName(e.m_styleName, f.m_styleName))
            return 1;
    list.push_back(f);
    return 1;
}

void EnumStylesOnce(const WCHAR* face, std::vector<CVxFontInfo>& list, BYTE charSet)
{
    // Cleared before the empty-name check, so an empty face gives an empty list and not the
    // caller's old entries.
    list.clear();
    LOGFONTW lf{};
    lf.lfCharSet = charSet;
    CopyName(lf.lfFaceName, face);
    if (!lf.lfFaceName[0])
        return; // an empty face would enumerate every family
    vx::EnumFontFamiliesEx(lf, FontStyleProc, reinterpret_cast<LPARAM>(&list));
}

} // namespace

namespace vx {
// This and the following accessors return references to function-local statics: what one caller
// writes, the others see, and the object is built on first use whatever the order of static
// initialisation.
std::vector<CVxFontInfo>& InstalledFontList()
{
    static std::vector<CVxFontInfo> list;
    return list;
}
std::vector<BYTE>& MultiByteCharSets()
{
    static std::vector<BYTE> sets;
    return sets;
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
CVxFontInfo& DefaultMultiByteFont()
{
    static CVxFontInfo font;
    return font;
}
WORD& UiResourceLangId()
{
    static WORD lang = 1038;
    return lang;
}
} // namespace vx

// Maps a Windows code page to a LOGFONT character set; 0 and -1 both stand for the system's ANSI
// code page. A code page without an entry gives 1, DEFAULT_CHARSET, which leaves the choice of set
// to the font system.
BYTE CharSetFromCodePage(int codePage)
{
    if (codePage == 0 || codePage == -1) {
        codePage = int(vx::GetAnsiCodePage());
        if (codePage == 0)
            return 1;
    }
    switch (codePage) {
    case 1:
        return 0;
    case 932:
        return 128;
    case 936:
        return 134;
    case 949:
        return 129;
    case 950:
        return 136;
    case 1250:
        return 238;
    case 1251:
        return 204;
    case 1252:
        return 0;
    case 1253:
        return 161;
    case 1254:
        return 162;
    case 1255:
    case 28598:
    case 38598:
        return 177;
    case 1257:
        return 186;
    default:
        return 1;
    }
}

int EffectIndexOf(int effect)
{
    // The effect table is the identity over the eight effects.
    return effect >= VX_NOEFFECT && effect <= VX_REVERSAL ? effect : 0;
}

// Multi-byte fonts come first, then the ordinary ones, then those of character set 2, the symbol
// set. Each group is sorted by name without regard to case.
std::vector<CString> FontNameComboOrder()
{
    std::vector<CString> groups[3];
    for (const CVxFontInfo& f : vx::InstalledFontList()) {
        // The multi-byte test comes first, so a set listed in MultiByteCharSets puts the font in
        // group 0 whatever else it is.
        const int g = f.GetMultiByteKind() != 0 ? 0 : f.m_logFont.lfCharSet == 2 ? 2 : 1;
        groups[g].push_back(f.GetFaceName());
    }
    std::vector<CString> names;
    for (auto& g : groups) {
        // A sorted combo box puts a new name after every one that does not sort after it.
        std::stable_sort(g.begin(), g.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
        names.insert(names.end(), g.begin(), g.end());
    }
    return names;
}

// The names are appended in group order. That order shows only in a combo box without the sort
// style, since a sorting one places added strings itself.
void FillFontNameCombo(CComboBox* combo, CWnd*)
{
    if (!combo)
        return;
    for (const CString& name : FontNameComboOrder())
        combo->AddString(name);
}

CVxFontInfo GetInstalledFont(int index)
{
    const auto& list = vx::InstalledFontList();
    // The negative test has to precede the cast, which would turn -1 into a huge unsigned index.
    if (index < 0 || std::size_t(index) >= list.size())
        throw CInvalidArgException();
    return list[std::size_t(index)];
}

// On success the whole LOGFONT is replaced, height, width and style included, so a caller that
// wants to keep those must save them first. On FALSE lf is untouched.
BOOL FindSystemCharSetFont(LOGFONTW& lf)
{
    const BYTE sys = CharSetFromCodePage(-1);
    for (const CVxFontInfo& f : vx::InstalledFontList())
        if (f.m_logFont.lfCharSet == sys) {
            lf = f.m_logFont;
            return TRUE;
        }
    return FALSE;
}

// Enumerates the face twice, first to learn which character set it answers with and then with the
// set settled on, and adds the standard styles the face lacks. The list stays empty when the face
// is empty or unknown to the system.
void EnumFontStyles(LPCTSTR face, std::vector<CVxFontInfo>& list, int charSet)
{
    const WCHAR* name = face ? face : u"";
    BYTE set = BYTE(charSet);
    // An installed face's own character set takes precedence over the one the caller passed.
    if (const CVxFontInfo* installed = FindInstalled(name))
        set = installed->m_logFont.lfCharSet;
    EnumStylesOnce(name, list, set);
    if (list.empty())
        return;
    BYTE use = list.front().m_logFont.lfCharSet;
    // A multi-byte set reported by the first enumeration is kept. Otherwise the installed font's
    // set is used, or 255, OEM_CHARSET, when the face is not in the installed list.
    if (!IsMultiByteSet(use)) {
        const CVxFontInfo* installed = FindInstalled(name);
        use = installed ? installed->m_logFont.lfCharSet : 255;
    }
    EnumStylesOnce(name, list, use);
    if (list.empty())
        return;

    bool regular = false, italic = false, bold = false, boldItalic = false;
    for (const CVxFontInfo& f : list) {
        const int bits = StyleBits(f);
        regular = regular || bits == 0;
        italic = italic || bits == 1;
        bold = bold || bits == 2;
        boldItalic = boldItalic || bits == 3;
    }
    // A copy, not a reference: synthesize appends to the list, and a reallocation would leave a
    // reference dangling.
    const CVxFontInfo first = list.front();
    // Builds a style from the first real one by setting slant, weight and name. A negative flags
    // value keeps the flags of that first style.
    auto synthesize = [&](bool slant, bool heavy, UINT id, const char16_t* fallback, int flags) {
        CVxFontInfo f = first;
        if (slant)
            f.m_logFont.lfItalic = 255;
        if (heavy)
            f.m_logFont.lfWeight = FW_BOLD;
        const CString s = StyleString(id, fallback);
        CopyName(f.m_styleName, s.GetString());
        if (flags >= 0)
            f.m_flags = DWORD(flags);
        list.push_back(f);
    };
    // With a regular style present, each missing one of the other three is added. Without it only
    // bold italic is made up, from a face that has italic or bold; a face with neither gets
    // nothing.
    if (regular) {
        if (!italic)
            synthesize(true, false, 3300, u"Italic", 1);
        if (!bold)
            synthesize(false, true, 3301, u"Bold", 2);
        if (!boldItalic)
            synthesize(true, true, 3302, u"Bold Italic", 3);
    } else if (!boldItalic && (italic || bold)) {
        synthesize(true, true, 3302, u"Bold Italic", -1);
    }
    // Two exchange passes, as the order of equal entries matters to the panel's list.
    auto pass = [&](auto has) {
        // Moves the entries that have the property behind those that lack it, but is not stable:
        // two bold entries B1, B2 followed by Regular end as Regular, B2, B1. A stable sort would
        // give another order.
        for (std::size_t i = 0; i < list.size(); ++i)
            for (std::size_t j = i + 1; j < list.size(); ++j)
                if (has(list[i]) && !has(list[j]))
                    std::swap(list[i], list[j]);
    };
    // The bold pass runs last, so weight is the main division. Regular, Italic, Bold, Bold Italic
    // becomes Regular, Bold, Italic, Bold Italic after this pass and returns to the first order
    // after the next.
    pass([](const CVxFontInfo& f) { return f.IsItalic() != 0; });
    pass([](const CVxFontInfo& f) { return f.IsBold() != 0; });
}

void CVxFontInfo::Clear()
{
    m_logFont = LOGFONTW{};
    std::fill(std::begin(m_fullName), std::end(m_fullName), WCHAR(0));
    std::fill(std::begin(m_styleName), std::end(m_styleName), WCHAR(0));
    m_effect = m_underline = m_strikeout = 0;
    m_flags = 0;
    m_textColor = 0;
    m_complexFlag = 0;
    // Size and height are set as a pair, the height being the negative of the size as in SetPoint.
    m_size = 288;
    m_orgSize = 288;
    m_logFont.lfHeight = -288;
}

// Clamps the size to 10..9999 and derives the height from it; negative because LOGFONT then takes
// it as the character height without internal leading. SetPoint(5, 0) gives size 10, returns -10
// and leaves m_orgSize alone, as does any orgSize of 0 or below.
LONG CVxFontInfo::SetPoint(int size, int orgSize)
{
    m_size = std::clamp(size, 10, 9999);
    m_logFont.lfHeight = -m_size;
    if (orgSize > 0)
        m_orgSize = orgSize;
    return m_logFont.lfHeight;
}

// Names are compared up to their terminators, so leftover units behind them make no difference.
// m_complexFlag takes no part. ResolveFace uses this to tell whether it changed anything.
bool CVxFontInfo::IsEqual(const CVxFontInfo& o) const
{
    const LOGFONTW& a = m_logFont;
    const LOGFONTW& b = o.m_logFont;
    return SameName(m_fullName, o.m_fullName) && SameName(m_styleName, o.m_styleName) && m_effect == o.m_effect &&
           m_underline == o.m_underline && m_strikeout == o.m_strikeout && m_size == o.m_size &&
           m_flags == o.m_flags && m_orgSize == o.m_orgSize && m_textColor == o.m_textColor &&
           a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           SameName(a.lfFaceName, b.lfFaceName);
}

// Takes the description as enumerated, height included, and leaves m_size alone. AssignFace brings
// height and size together again when such an entry is applied to another font.
void CVxFontInfo::AssignFromEnumFont(const LOGFONTW& lf, const WCHAR* fullName, const WCHAR* styleName)
{
    m_logFont = lf;
    // The struct copy takes the face name byte for byte; copying it again guarantees a terminator
    // and a zeroed tail.
    CopyName(m_logFont.lfFaceName, lf.lfFaceName);
    CopyName(m_fullName, fullName);
    CopyName(m_styleName, styleName);
    UpdateGlyphFlag();
}

// Takes face, names, character set, style and flags from the other font, while this font keeps its
// own width, size, effect and colour.
void CVxFontInfo::AssignFace(const CVxFontInfo& o)
{
    const LONG width = m_logFont.lfWidth;
    m_logFont = o.m_logFont;
    CopyName(m_fullName, o.m_fullName);
    CopyName(m_styleName, o.m_styleName);
    m_flags = o.m_flags;
    m_logFont.lfWidth = width;
    // The struct copy brought the other font's height along, so it is derived again from this
    // font's own size.
    SetPoint(m_size, 0);
    UpdateGlyphFlag();
}

// Changes just the extra-glyphs bit, from what the realised font reports. With no face name, or
// when no font can be had, the bit stays as it was.
void CVxFontInfo::UpdateGlyphFlag()
{
    if (!m_logFont.lfFaceName[0])
        return;
    const auto font = vx::Font::Get(m_logFont);
    if (!font)
        return;
    if (font->LanguageInfo() & FLI_GLYPHS)
        m_flags |= VX_FONT_EXTRA_GLYPHS;
    else
        m_flags &= ~VX_FONT_EXTRA_GLYPHS;
}

void CVxFontInfo::SetNaturalWidth(CDC*)
{
    // Zeroed before the font is fetched, so that the measured average width is the natural one and
    // not the width set earlier. If no font can be had, the width stays 0.
    m_logFont.lfWidth = 0;
    if (const auto font = vx::Font::Get(m_logFont))
        m_logFont.lfWidth = font->GetTextMetrics().tmAveCharWidth;
}

// Chooses among the face's styles and copies the choice through AssignFace. An empty name takes
// the first installed font, or changes nothing if there is none.
void CVxFontInfo::SetFace(LPCTSTR face, int styleBits, int mode)
{
    const WCHAR* name = face ? face : u"";
    if (!name[0]) {
        const auto& list = vx::InstalledFontList();
        if (!list.empty())
            AssignFace(list.front());
        return;
    }
    std::vector<CVxFontInfo> styles;
    // Mode -1 starts the enumeration from the default character set instead of this font's own,
    // which may not suit the new face.
    EnumFontStyles(name, styles, mode == -1 ? 1 : m_logFont.lfCharSet);
    const bool italic = styleBits & 1, bold = (styleBits & 2) != 0;
    const CVxFontInfo* chosen = nullptr;
    // AssignFace copies the flags with the face, so the requested bits, not the candidate's own,
    // end up in this font.
    for (CVxFontInfo& f : styles)
        f.m_flags = DWORD(styleBits & 3);
    // Four attempts in falling order: slant and weight, slant alone, weight alone, then the first
    // style. Asked for plain text on a face with only Bold and Bold Italic, it takes Bold, which
    // shares the slant.
    for (const CVxFontInfo& f : styles)
        if (!chosen && bool(f.IsItalic()) == italic && bool(f.IsBold()) == bold)
            chosen = &f;
    for (const CVxFontInfo& f : styles)
        if (!chosen && bool(f.IsItalic()) == italic)
            chosen = &f;
    for (const CVxFontInfo& f : styles)
        if (!chosen && bool(f.IsBold()) == bold)
            chosen = &f;
    if (!chosen && !styles.empty())
        chosen = &styles.front();
    // The default multi-byte face is one of the installed list; without the list there is none.
    if (!chosen && !vx::InstalledFontList().empty() && vx::DefaultMultiByteFont().m_logFont.lfFaceName[0])
        chosen = &vx::DefaultMultiByteFont();
    if (chosen) {
        AssignFace(*chosen);
        return;
    }
    // Nothing to take the face from: the name and the style as asked.
    CopyName(m_logFont.lfFaceName, name);
    m_logFont.lfItalic = italic ? 255 : 0;
    m_logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    // Replaces the two style bits and keeps the others, the extra-glyphs bit among them.
    m_flags = (m_flags & ~DWORD(3)) | DWORD(styleBits & 3);
    SetPoint(m_size, 0);
}

// Returns 0 for a font outside the listed multi-byte sets, 2 for one in the system's own set and 1
// for any other listed set. With no sets listed the answer is 0.
int CVxFontInfo::GetMultiByteKind() const
{
    const auto& sets = vx::MultiByteCharSets();
    const BYTE c = m_logFont.lfCharSet;
    if (sets.empty() || std::find(sets.begin(), sets.end(), c) == sets.end())
        return 0;
    return c == CharSetFromCodePage(-1) ? 2 : 1;
}

BOOL CVxFontInfo::IsComplexScript() const
{
    if (m_logFont.lfCharSet == VX_HEBREW_CHARSET || m_logFont.lfCharSet == VX_ARABIC_CHARSET)
        return TRUE;
    // Any other character set counts as complex only if an installed font of the same face is
    // marked so; this object's own m_complexFlag is not consulted.
    for (const CVxFontInfo& f : vx::InstalledFontList())
        if (f.m_complexFlag && SameName(f.m_logFont.lfFaceName, m_logFont.lfFaceName))
            return TRUE;
    return FALSE;
}

// Asks the font system which face it would really use and applies that one in the same style.
// Returns TRUE only if something changed; without an installed list the font is left alone.
BOOL CVxFontInfo::ResolveFace()
{
    if (vx::InstalledFontList().empty())
        return FALSE;
    const CVxFontInfo before = *this;
    const LONG width = m_logFont.lfWidth;
    // The face the font system selects for the description.
    const std::u16string selected = vx::MatchFaceName(m_logFont);
    // A buffer of its own keeps the name apart from m_logFont, which SetFace overwrites. An empty
    // match falls back to the present face.
    WCHAR face[32];
    CopyName(face, selected.empty() ? m_logFont.lfFaceName : selected.c_str());
    SetFace(face, StyleBits(*this), -1);
    SetPoint(m_size, 0);
    m_logFont.lfWidth = width;
    UpdateGlyphFlag();
    return !IsEqual(before);
}

// TRUE means either that Arial Unicode MS was taken or that the font already had the system's
// character set. Otherwise a font of that set is tried and the result stays FALSE, found or not.
BOOL CVxFontInfo::SelectUnicodeFallbackFace()
{
    // Both replacements overwrite the whole LOGFONT, so size, width, weight and slant are saved
    // here and put back at the end.
    const LONG height = m_logFont.lfHeight, width = m_logFont.lfWidth, weight = m_logFont.lfWeight;
    const BYTE italic = m_logFont.lfItalic;
    const BYTE sys = CharSetFromCodePage(-1);
    BOOL result = FALSE;
    if (const CVxFontInfo* uni = FindInstalled(u"Arial Unicode MS")) {
        m_logFont = uni->m_logFont;
        m_logFont.lfCharSet = sys;
        result = TRUE;
    } else if (!vx::InstalledFontList().empty() && m_logFont.lfCharSet == sys) {
        result = TRUE;
    } else {
        FindSystemCharSetFont(m_logFont);
    }
    m_logFont.lfHeight = height;
    m_logFont.lfWidth = width;
    m_logFont.lfItalic = italic;
    m_logFont.lfWeight = weight;
    return result;
}

// Writes the 304-byte record: 28 bytes of LOGFONT numbers, the face at 28 (64 bytes), full name at
// 92 (128), style name at 220 (64) and five 32-bit values from 284. The buffer must hold
// kRecordSize bytes. m_orgSize, m_textColor and m_complexFlag are not in it; CopyToBlock adds
// them.
void CVxFontInfo::CopyTo(BYTE* r) const
{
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
    // Here n counts units, not bytes. The last unit is not written, so the zeros from memset end
    // the name.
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

// Trusts the caller for kRecordSize readable bytes; the overload with a size checks that first and
// changes nothing when it returns FALSE.
void CVxFontInfo::AssignFromArchive(const BYTE* r)
{
    ReadRecordFields(r);
    UpdateGlyphFlag();
}

BOOL CVxFontInfo::AssignFromArchive(const BYTE* r, std::size_t size)
{
    if (!r || size < kRecordSize)
        return FALSE;
    AssignFromArchive(r);
    return TRUE;
}

// The old layout takes 176 bytes: 28 of numbers, names of 32, 64 and 32 bytes at 28, 60 and 124,
// and 20 bytes of values at 156. Its numeric parts are byte for byte those of the new record, so
// they are cut out of one.
void CVxFontInfo::CopyToOldRecord(BYTE* old) const
{
    BYTE r[kRecordSize];
    CopyTo(r);
    std::memset(old, 0, kOldRecordSize);
    std::memcpy(old, r, 28);
    PutAnsiName(old + 28, 32, m_logFont.lfFaceName);
    PutAnsiName(old + 60, 64, m_fullName);
    PutAnsiName(old + 124, 32, m_styleName);
    std::memcpy(old + 156, r + 284, 20);
}

BOOL CVxFontInfo::AssignFromOldRecord(const BYTE* old, std::size_t size)
{
    if (!old || size < kOldRecordSize)
        return FALSE;
    // Widened into the 304-byte record, names and all, and taken from there.
    CVxFontInfo names;
    GetAnsiName(names.m_logFont.lfFaceName, old + 28, 32);
    GetAnsiName(names.m_fullName, old + 60, 63);
    GetAnsiName(names.m_styleName, old + 124, 32);
    BYTE r[kRecordSize];
    // Writes a whole record, numbers included, so the two copies from the old record must follow
    // it to replace the temporary's values.
    names.CopyTo(r);
    std::memcpy(r, old, 28);
    std::memcpy(r + 284, old + 156, 20);
    AssignFromArchive(r);
    return TRUE;
}

// The record followed by four 32-bit values, 320 bytes in all. The last four are written as zero
// because CopyTo clears just the first 304, and the reader ignores them.
void CVxFontInfo::CopyToBlock(BYTE* b) const
{
    CopyTo(b);
    Put32(b + 304, DWORD(m_orgSize));
    Put32(b + 308, DWORD(m_complexFlag));
    Put32(b + 312, m_textColor);
    Put32(b + 316, 0);
}

// Goes through ReadRecordFields rather than AssignFromArchive, so the stored flags are kept as
// written and no font is realised.
void CVxFontInfo::AssignFromBlock(const BYTE* b)
{
    ReadRecordFields(b);
    m_orgSize = int(Get32(b + 304));
    m_complexFlag = int(Get32(b + 308));
    m_textColor = Get32(b + 312);
}

BOOL CVxFontInfo::AssignFromBlock(const BYTE* b, std::size_t size)
{
    if (!b || size < kBlockSize)
        return FALSE;
    AssignFromBlock(b);
    return TRUE;
}

// The inverse of CopyTo, with the same offsets; a change to one layout has to be made in both.
void CVxFontInfo::ReadRecordFields(const BYTE* r)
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
        std::size_t i = 0;
        for (; i + 1 < n; ++i) {
            s[i] = WCHAR(r[at + 2 * i] | r[at + 2 * i + 1] << 8);
            if (!s[i])
                break;
        }
        // A name that fills its field is cut to it; nothing after the terminator survives.
        for (; i < n; ++i)
            s[i] = 0;
    };
    names(28, m_logFont.lfFaceName, 32);
    names(92, m_fullName, 64);
    names(220, m_styleName, 32);
    // Replaces the height read above by the one that follows from the stored size, so the two
    // cannot disagree: a stored size of 0 becomes 10 with height -10. The 0 passed here leaves
    // m_orgSize as it was.
    SetPoint(int(Get32(r + 296)), 0);
    m_effect = int(Get32(r + 284));
    m_underline = int(Get32(r + 288));
    m_strikeout = int(Get32(r + 292));
    m_flags = Get32(r + 300);
}

// Saves or loads the description as a child of the given element. Flags, full name and style name
// are not written; loading rebuilds the flags and leaves the names to ResolveFace.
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
    // A negative width is taken as 0, the natural width.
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
    // Read after SetPoint because a missing attribute defaults to the size just set. A nonzero
    // value below the size is raised to it, so 200 with size 288 becomes 288, while 0 is kept.
    int org = XmlParseLength(XmlGetAttrString(u"orgSize", ext, XmlFormatLength(m_size)));
    if (org != 0 && org < m_size)
        org = m_size;
    m_orgSize = org;
    m_textColor = XmlGetAttrColor(u"textColor", ext, m_textColor);
    // Cleared before ResolveFace, which may set the extra-glyphs bit; clearing it later would lose
    // that.
    m_flags = 0;
    for (const VxFaceSubstitution* s = kFaceSubstitutionTable; s->from; ++s)
        if (SameName(m_logFont.lfFaceName, s->from)) {
            // The substitute is used only where the named face is missing: "OCRB" becomes "OCR B"
            // unless OCRB itself is installed.
            if (!FindInstalled(s->from))
                CopyName(m_logFont.lfFaceName, s->to);
            break;
        }
    // Runs after the substitution, so the font system matches the replaced name.
    ResolveFace();
    // The style bits follow the face finally chosen. They are added with OR so that the
    // extra-glyphs bit stays.
    if (IsItalic())
        m_flags |= VX_FONT_ITALIC;
    if (IsBold())
        m_flags |= VX_FONT_BOLD;
    return TRUE;
}
