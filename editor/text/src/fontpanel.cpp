/*
 * Keeps the default fonts of new text (single-byte, multi-byte and complex-script) and the import
 * font, and moves them between the profile, the font dialog and callers. LoadDefaults rebuilds the
 * installed font list first, because that step can switch multi-byte support off and so decides
 * which profile sections are read. After that, SetFontInfo files a font under the slot that fits
 * its kind, and GetFontInfo reads it back by the same switch. The list, the default multi-byte
 * font and the switch are shared by the panels, so a rebuild through one panel shows in the
 * others.
 */
#include "vx/textobj/fontpanel.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/document/vxdlg.h"
#include "vx/textobj/fontpage.h"
#include "vx/text/font.h"
#include "vx/ui/res.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CFontPanel, CVxPanel)
IMPLEMENT_DYNCREATE(CFontStatus, CVxPanel)

namespace {

// Counts panels so that the last destructor can empty the shared font data. The counter sits
// inside a function so that it exists before the first panel does, even one built during static
// initialisation.
int& LivePanels()
{
    static int count = 0;
    return count;
}

CString StringOr(UINT id, const char16_t* fallback)
{
    CString s = vx::LoadStringOrEmpty(id);
    return s.IsEmpty() ? CString(fallback) : s;
}

// Reads a comma-separated list of numbers from 0 to 255. The loop runs one step past the end and
// sees a comma there, which flushes the last number: "128,129" gives 128 and 129, "300,5" gives
// only 5. Other characters are skipped without ending a number, so "1 2" reads as 12.
std::vector<BYTE> ParseCharSets(const CString& text)
{
    std::vector<BYTE> sets;
    int value = -1;
    for (int i = 0; i <= text.GetLength(); ++i) {
        const char16_t c = i < text.GetLength() ? text[i] : u',';
        if (c >= u'0' && c <= u'9') {
            value = (value < 0 ? 0 : value) * 10 + (c - u'0');
            // Holding the value at 256 also stops a long row of digits from overflowing: the next
            // step gives at most 2569 and falls back to 256.
            if (value > 255)
                value = 256; // out of range: dropped below
        } else if (c == u',') {
            if (value >= 0 && value <= 255)
                sets.push_back(BYTE(value));
            value = -1;
        }
    }
    return sets;
}

bool IsMultiByteCodePage(UINT cp)
{
    return cp == 932 || cp == 936 || cp == 949 || cp == 950;
}

bool StartsWith(const WCHAR* s, std::u16string_view prefix)
{
    return std::u16string_view(s).substr(0, prefix.size()) == prefix;
}

// What the font callback carries from one face to the next. It lives on the stack of
// BuildInstalledFontList, so it is valid only while that enumeration runs.
struct BuildState {
    std::u16string preferred;
    int multiByteFaces = 0;
    bool defaultChosen = false;
};

// Called once for each face and character set. The list keeps one entry per face name, so later
// character sets of a known face change its entry instead of adding one. Each path returns 1,
// since 0 would stop the enumeration. Faces starting with '@' are the rotated twins that Windows
// lists for vertical text.
int InstalledFontProc(const vx::EnumLogFontEx* elf, const vx::TextMetric*, DWORD type, LPARAM param)
{
    auto& state = *reinterpret_cast<BuildState*>(param);
    const WCHAR* face = elf->elfLogFont.lfFaceName;
    if (face[0] == u'@' || StartsWith(face, u"VX Frame") || StartsWith(face, u"QU Face") ||
        !(type & (vx::TRUETYPE_FONTTYPE | vx::DEVICE_FONTTYPE)))
        return 1;
    auto& list = vx::InstalledFontList();
    const BYTE c = elf->elfLogFont.lfCharSet;
    auto fresh = [&] {
        CVxFontInfo f;
        f.AssignFromEnumFont(elf->elfLogFont, elf->elfFullName, elf->elfStyle);
        return f;
    };
    // The preferred face wins wherever it stands, else the first multi-byte face met; a face
    // whose multi-byte set comes after its Western one counts as met then.
    auto countMultiByte = [&](const CVxFontInfo& f) {
        // A count of zero after the enumeration makes BuildInstalledFontList turn multi-byte
        // support off.
        ++state.multiByteFaces;
        if (std::u16string_view(face) == state.preferred || !state.defaultChosen) {
            vx::DefaultMultiByteFont() = f;
            state.defaultChosen = true;
        }
    };
    for (CVxFontInfo& e : list) {
        if (std::u16string_view(e.m_logFont.lfFaceName) != std::u16string_view(face))
            continue;
        // The East Asian character sets. The first one met replaces a Western entry; after that
        // the entry changes only for the set that CharSetFromCodePage(-1) names, so a face with
        // several such sets ends up with that one.
        if (c == 128 || c == 129 || c == 134 || c == 136) {
            if (c != CharSetFromCodePage(-1) && e.GetMultiByteKind() != 0)
                return 1;
            e = fresh();
            countMultiByte(e);
        } else if (c == VX_HEBREW_CHARSET || c == VX_ARABIC_CHARSET) {
            // Hebrew and Arabic only mark the entry; its character set stays the one it was listed
            // with.
            e.m_complexFlag = 1;
        }
        return 1;
    }
    list.push_back(fresh());
    const CVxFontInfo& added = list.back();
    if (added.GetMultiByteKind() != 0)
        countMultiByte(added);
    return 1;
}

} // namespace

void CFontStatus::SetFromFontInfo(const CVxFontInfo& font)
{
    m_face = font.GetFaceName();
    // Bit 0 is italic and bit 1 is bold, so bold italic gives 3. CTextObj::CopyStyleFrom builds
    // the same bits for SetFace.
    m_style = (font.IsItalic() ? 1 : 0) | (font.IsBold() ? 2 : 0);
    m_size = font.m_size;
    m_effect = font.m_effect;
    m_strikeout = font.m_strikeout;
    m_underline = font.m_underline;
}

CFontPanel::CFontPanel()
{
    // Done only while the shared list is empty, so a later panel does not undo the switch after
    // BuildInstalledFontList has turned it off.
    if (vx::MultiByteCharSets().empty()) {
        vx::MultiByteCharSets() = ParseCharSets(StringOr(3309, u"128,129,134,136"));
        vx::MultiByteFontSetting() = IsMultiByteCodePage(vx::GetAnsiCodePage()) ? TRUE : FALSE;
    }
    const std::vector<BYTE> defaultSet = ParseCharSets(StringOr(3310, u"0"));
    // Only the first number of the list counts; a list without a usable number gives 0.
    m_defaultCharSet = defaultSet.empty() ? 0 : defaultSet.front();
    ++LivePanels();
    m_importFont = m_multiByte;
}

CFontPanel::~CFontPanel()
{
    // The list and the default font go with the last panel. The character sets and the multi-byte
    // switch stay for panels made later.
    if (--LivePanels() == 0) {
        vx::InstalledFontList().clear();
        vx::DefaultMultiByteFont() = CVxFontInfo();
    }
}

// Copies the fonts from another font panel. A panel of a different kind gives only its line, fill
// and background colours, and null or the panel itself changes nothing. The style list and the
// import settings are not copied; AssignFonts adds the style list.
CVxPanel* CFontPanel::CopyFrom(CVxPanel* src)
{
    if (!src || src == this)
        return this;
    if (!src->IsKindOf(RUNTIME_CLASS(CFontPanel))) {
        m_logPen.lopnColor = src->m_logPen.lopnColor;
        m_logBrush.lbColor = src->m_logBrush.lbColor;
        m_backColor = src->m_backColor;
        return this;
    }
    CVxPanel::CopyFrom(src);
    auto* o = static_cast<CFontPanel*>(src);
    m_multiByte = o->m_multiByte;
    m_singleByte = o->m_singleByte;
    m_complex = o->m_complex;
    m_singleByteCurrent = o->m_singleByteCurrent;
    m_textColor = o->m_textColor;
    return this;
}

void CFontPanel::AssignFonts(CFontPanel* other)
{
    CopyFrom(other);
    if (other && other != this)
        m_styleList = other->m_styleList;
}

// The face comes from the multi-byte font when the switch is on, but size, effect, underline and
// strikeout come from the single-byte font. SetFontInfo keeps these equal in both slots, so either
// choice looks alike apart from its face.
void CFontPanel::GetDefaultFont(CVxFontInfo& out) const
{
    out = vx::MultiByteFontSetting() ? m_multiByte : m_singleByte;
    out.m_effect = m_singleByte.m_effect;
    out.m_underline = m_singleByte.m_underline;
    out.m_strikeout = m_singleByte.m_strikeout;
    out.SetPoint(m_singleByte.m_size, 0);
}

void CFontPanel::GetFontInfo(CVxFontInfo& out) const
{
    // The multi-byte face is handed out only if it was the last one chosen and the switch is on.
    // The colour is the panel's own in both cases.
    if (!m_singleByteCurrent && vx::MultiByteFontSetting())
        GetDefaultFont(out);
    else
        out = m_singleByte;
    out.m_textColor = m_textColor;
}

// Stores the font in the slot of its kind and then copies colour, effect, underline, strikeout,
// size and flags to the other slot, so that the two differ in face and style only. With the switch
// off, any font goes to the single-byte slot.
void CFontPanel::SetFontInfo(const CVxFontInfo& font)
{
    CVxFontInfo* partner = nullptr;
    if (font.GetMultiByteKind() == 0 || !vx::MultiByteFontSetting()) {
        m_singleByteCurrent = 1;
        m_singleByte = font;
        // With the switch off the partner is the slot just written, so the copying below only
        // repeats its values and leaves m_multiByte alone.
        partner = vx::MultiByteFontSetting() ? &m_multiByte : &m_singleByte;
        if (vx::RightToLeftScriptFlag() && font.IsComplexScript())
            m_complex = font;
    } else {
        m_singleByteCurrent = 0;
        m_multiByte = font;
        partner = &m_singleByte;
    }
    partner->m_textColor = font.m_textColor;
    m_textColor = font.m_textColor;
    partner->m_effect = font.m_effect;
    partner->m_underline = font.m_underline;
    partner->m_strikeout = font.m_strikeout;
    partner->SetPoint(font.m_size, 0);
    EnumFontStyles(font.m_logFont.lfFaceName, m_styleList, 1);
    partner->m_flags = font.m_flags;
    m_current = font;
    m_received.push_back(font);
}

void CFontPanel::EnumCurrentStyles()
{
    const CVxFontInfo& f = m_singleByteCurrent ? m_singleByte : m_multiByte;
    EnumFontStyles(f.m_logFont.lfFaceName, m_styleList, 1);
}

// The rebuild comes first because it may turn the multi-byte switch off, and then m_multiByte is
// not resolved and the styles listed are those of the single-byte font.
int CFontPanel::RefreshFonts()
{
    BuildInstalledFontList();
    m_singleByte.ResolveFace();
    if (vx::MultiByteFontSetting())
        m_multiByte.ResolveFace();
    EnumCurrentStyles();
    return 0;
}

INT_PTR CFontPanel::EditImportFont()
{
    CFontDlg page;
    page.m_importMode = TRUE;
    // The page shows this panel's automatic choices.
    page.m_pFontPanel = this;
    page.SetFaceName(m_importFont);
    page.SetBaseFaceName(m_importFont);
    page.SetFontInfo(m_importFont);
    CVxPropertySheet sheet(3312);
    sheet.AddPage(&page);
    const INT_PTR result = sheet.DoModal();
    // Cancel leaves the import font and the automatic choices as they were.
    if (result != IDCANCEL) {
        page.GetFontInfo(m_importFont);
        page.GetAutoFlags(m_autoFont, m_autoStyle, m_autoSize);
    }
    return result;
}

// Refills the shared list from the system. The multi-byte switch can only go off here, never on:
// that is decided in the constructor from the ANSI code page.
void CFontPanel::BuildInstalledFontList()
{
    vx::InstalledFontList().clear();
    BuildState state;
    state.preferred = StringOr(3304, u"Arial").GetString();
    LOGFONTW lf{};
    // Character set 1 is DEFAULT_CHARSET; with an empty face name it lists each face once per
    // character set it has, which is why the callback meets the same name again.
    lf.lfCharSet = 1;
    vx::EnumFontFamiliesEx(lf, InstalledFontProc, reinterpret_cast<LPARAM>(&state));
    if (state.multiByteFaces == 0) {
        vx::MultiByteFontSetting() = FALSE;
        m_singleByteCurrent = 1;
    }
}

// Fills one font from its profile section, with defaults from the string resources where a key is
// absent. The flag picks the single-byte or the multi-byte defaults. m_textColor must be loaded
// before, since it is copied into the font at the end.
void CFontPanel::LoadFontSection(LPCTSTR section, CVxFontInfo& f, bool single)
{
    const auto& p = vx::CurrentProfile();
    f.Clear();
    const CString face = StringOr(single ? 3303 : 3304, u"Arial");
    const CString style = StringOr(single ? 3305 : 3306, u"Regular");
    const std::u16string name = p.GetProfileStringW(section, u"FontName", face.GetString());
    const std::u16string styleName = p.GetProfileStringW(section, u"FontStyle", style.GetString());
    vx::SetFaceName(f.m_logFont, name);
    // Zeros first, then at most 31 characters, so that a long style name in the profile is cut and
    // still ends with a zero.
    std::fill(std::begin(f.m_styleName), std::end(f.m_styleName), WCHAR(0));
    std::copy_n(styleName.begin(), std::min<std::size_t>(styleName.size(), 31), f.m_styleName);
    f.m_logFont.lfCharSet = BYTE(p.GetProfileIntW(section, u"CharSet", single ? 1 : m_defaultCharSet));
    f.m_logFont.lfItalic = BYTE(p.GetProfileIntW(section, u"Italic", 0));
    f.m_logFont.lfWeight = LONG(int(p.GetProfileIntW(section, u"Bold", 400)));
    const int effect = int(p.GetProfileIntW(section, u"Effect", 0));
    // Values from 0 to 7 go through EffectIndexOf; others are taken as they stand.
    f.m_effect = effect >= 0 && effect <= 7 ? EffectIndexOf(effect) : effect;
    f.m_underline = int(p.GetProfileIntW(section, u"Underline", 0));
    f.m_strikeout = int(p.GetProfileIntW(section, u"Strikeout", 0));
    f.SetPoint(int(p.GetProfileIntW(section, u"Point", 240)), 0);
    LOGFONTW& lf = f.m_logFont;
    lf.lfOutPrecision = 7;
    lf.lfClipPrecision = 0;
    lf.lfQuality = 0;
    lf.lfWidth = lf.lfEscapement = lf.lfOrientation = 0;
    // Underline and strikeout are held in the object's own fields, so the GDI flags stay off.
    lf.lfUnderline = lf.lfStrikeOut = 0;
    lf.lfPitchAndFamily = 2;
    // The flags follow from the italic and weight values read above, so this must come after them.
    if (f.IsItalic())
        f.m_flags |= VX_FONT_ITALIC;
    if (f.IsBold())
        f.m_flags |= VX_FONT_BOLD;
    f.ResolveFace();
    f.m_textColor = m_textColor;
    if (f.m_strikeout == -1)
        f.m_strikeout = 0;
    if (f.m_underline == -1)
        f.m_underline = 0;
}

void CFontPanel::LoadDefaults()
{
    CVxPanel::LoadDefaults();
    // Must run before the switch is tested below, because a system without multi-byte faces turns
    // it off here.
    BuildInstalledFontList();
    const auto& p = vx::CurrentProfile();
    m_textColor = COLORREF(p.GetProfileIntW(u"Font", u"TextColor", int(m_textColor)));
    LoadFontSection(u"Font\\Import", m_importFont, false);
    m_autoMode = int(p.GetProfileIntW(u"Font\\Import", u"AutoMode", 1));
    m_autoFont = int(p.GetProfileIntW(u"Font\\Import", u"AutoFont", 1));
    m_autoStyle = int(p.GetProfileIntW(u"Font\\Import", u"AutoStyle", 1));
    m_autoSize = int(p.GetProfileIntW(u"Font\\Import", u"AutoSize", 1));
    m_minimumPoint = int(p.GetProfileIntW(u"Font\\Import", u"MinimumPoint", 50));
    if (vx::MultiByteFontSetting()) {
        m_singleByteCurrent = int(p.GetProfileIntW(u"Font", u"IsSBFont", 0));
        LoadFontSection(u"Font\\SingleByte", m_singleByte, true);
        LoadFontSection(u"Font\\MultiByte", m_multiByte, false);
        // The stored face is not a multi-byte one, perhaps because it is no longer installed: the
        // first multi-byte face in the list takes its place at the stored size. A negative height
        // asks GDI for the character height without internal leading, so a size of 240 gives -240.
        if (m_multiByte.GetMultiByteKind() == 0)
            for (const CVxFontInfo& f : vx::InstalledFontList())
                if (f.GetMultiByteKind() != 0) {
                    m_multiByte.m_logFont = f.m_logFont;
                    m_multiByte.m_logFont.lfHeight = -m_multiByte.m_size;
                    m_multiByte.m_logFont.lfWidth = 0;
                    std::copy(std::begin(f.m_fullName), std::end(f.m_fullName), m_multiByte.m_fullName);
                    std::copy(std::begin(f.m_styleName), std::end(f.m_styleName), m_multiByte.m_styleName);
                    break;
                }
    } else {
        LoadFontSection(u"Font", m_singleByte, true);
        m_singleByteCurrent = 1;
    }
    if (vx::RightToLeftScriptFlag())
        LoadFontSection(u"Font\\ComplexFont", m_complex, true);
    EnumCurrentStyles();
}

// Writes the keys that LoadFontSection reads. Without the extras, Effect, Underline and Strikeout
// are not written, and an absent key reads back as 0.
void CFontPanel::SaveFontSection(LPCTSTR section, const CVxFontInfo& f, bool extras) const
{
    const auto& p = vx::CurrentProfile();
    p.WriteProfileStringW(section, u"FontName", f.m_logFont.lfFaceName);
    p.WriteProfileStringW(section, u"FontStyle", f.m_styleName);
    p.WriteProfileInt(section, u"CharSet", f.m_logFont.lfCharSet);
    p.WriteProfileInt(section, u"Italic", f.m_logFont.lfItalic);
    p.WriteProfileInt(section, u"Bold", int(f.m_logFont.lfWeight));
    if (extras) {
        p.WriteProfileInt(section, u"Effect", f.m_effect);
        p.WriteProfileInt(section, u"Underline", f.m_underline);
        p.WriteProfileInt(section, u"Strikeout", f.m_strikeout);
    }
    p.WriteProfileInt(section, u"Point", f.m_size);
}

// Uses the same sections as LoadDefaults for the same state of the switch. With the switch off the
// single font goes straight into "Font", and the multi-byte sections keep what they held.
void CFontPanel::SaveDefaults()
{
    CVxPanel::SaveDefaults();
    const auto& p = vx::CurrentProfile();
    p.WriteProfileInt(u"Font", u"TextColor", int(m_textColor));
    if (vx::MultiByteFontSetting()) {
        p.WriteProfileInt(u"Font", u"IsSBFont", m_singleByteCurrent);
        SaveFontSection(u"Font\\SingleByte", m_singleByte, true);
        SaveFontSection(u"Font\\MultiByte", m_multiByte, true);
        // The import font is kept for multi-byte systems only.
        SaveFontSection(u"Font\\Import", m_importFont, false);
        p.WriteProfileInt(u"Font\\Import", u"AutoMode", m_autoMode);
        p.WriteProfileInt(u"Font\\Import", u"AutoFont", m_autoFont);
        p.WriteProfileInt(u"Font\\Import", u"AutoStyle", m_autoStyle);
        p.WriteProfileInt(u"Font\\Import", u"AutoSize", m_autoSize);
        p.WriteProfileInt(u"Font\\Import", u"MinimumPoint", m_minimumPoint);
    } else {
        SaveFontSection(u"Font", m_singleByte, true);
    }
    if (vx::RightToLeftScriptFlag())
        SaveFontSection(u"Font\\ComplexFont", m_complex, true);
}
