/*
 * Gives a drawing object its font: m_font is the one in use, and three more fonts hold the
 * settings for single-byte, multi-byte and complex scripts. A new object takes all four from the
 * shared font panel; later changes arrive from panels, the property page, merge data or imported
 * records, and SaveStyleToPanel sends them back. Changes to one font often have to be mirrored in
 * the others, so that a switch of script keeps size and style. Serialize stores only m_font, in
 * one of two fixed record layouts. The free functions at the end step and snap sizes, escape
 * template text and draw bitmaps.
 */
#include "vx/document/fontobj.h"
#include "vx/document/fontrecordset.h"
#include "vx/document/objdraw.h"

#include "vx/base/codepage.h"
#include "vx/document/lblfile.h"
#include "vx/document/objstyle.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/region.h"
#include "vx/object/archive.h"
#include "vx/objects/dashline.h"
#include "vx/textobj/fontpage.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstring>
#include <iterator>

IMPLEMENT_SERIAL(CFontObj, CVxObj, 0)

namespace {

// Writes the low byte first whatever the byte order of the machine; Get32 is its exact inverse.
void Put32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}
DWORD Get32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
// The cast to SHORT restores the sign: bytes FF FF give -1, where Get16 gives 65535.
SHORT GetS16(const BYTE* p) { return SHORT(p[0] | p[1] << 8); }
WORD Get16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }

// Added to the flag word of a stored record to announce that two more DWORDs follow it. It lies
// above the low byte, so the style bits there survive.
constexpr DWORD kTrailerMark = 0x01000000;

// Italic is bit 0 and bold bit 1, so bold italic gives 3. SetFace takes its style in this form.
int StyleBitsOf(const CVxFontInfo& f)
{
    return (f.IsItalic() ? 1 : 0) | (f.IsBold() ? 2 : 0);
}

// Face, names, effects, size, flag word and colour of src; orgSize as asked.
void TakeFontFrom(CVxFontInfo& dst, const CVxFontInfo& src, bool withOrgSize)
{
    dst.m_logFont = src.m_logFont;
    std::copy(std::begin(src.m_fullName), std::end(src.m_fullName), std::begin(dst.m_fullName));
    std::copy(std::begin(src.m_styleName), std::end(src.m_styleName), std::begin(dst.m_styleName));
    dst.m_effect = src.m_effect;
    dst.m_underline = src.m_underline;
    dst.m_strikeout = src.m_strikeout;
    dst.SetPoint(src.m_size, 0);
    dst.m_flags = src.m_flags;
    if (withOrgSize)
        dst.m_orgSize = src.m_orgSize;
    dst.m_textColor = src.m_textColor;
}

// CArchive::Read returns a short count at the end of the data instead of throwing. Throwing here
// keeps a half-filled record from being parsed.
void ReadExactly(CArchive& ar, BYTE* buf, UINT n)
{
    if (ar.Read(buf, n) != n)
        AfxThrowArchiveException(CArchiveException::endOfFile);
}

// Tests a single UTF-16 unit. Surrogates lie outside these ranges, so characters above U+FFFF do
// not count.
bool IsFarEastUnit(char16_t c)
{
    return (c >= 0x2E80 && c <= 0xA71F) || (c >= 0xA840 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// The gap from 0x0E3B to 0x0E3E is left out.
bool IsThaiUnit(char16_t c)
{
    return (c >= 0x0E01 && c <= 0x0E3A) || (c >= 0x0E3F && c <= 0x0E5B);
}

// One size range: sizes up to bound, and above the bound of the entry before, become result.
struct SizeStep {
    int result;
    int bound;
};
// In these tables each result after the first is the previous bound plus 1, so a size snaps down
// to the start of its range: 100 lies between 77 and 114 and becomes 77. Sizes below the first
// result are raised to it.
constexpr SizeStep kTableA[] = {{58, 76}, {77, 114}, {115, 153}, {154, 229}, {230, 65535}};
constexpr SizeStep kTableB[] = {{60, 89}, {90, 119}, {120, 179}, {180, 239}, {240, 359}, {360, 479}, {480, 65535}};
constexpr SizeStep kTableC[] = {{38, 57},   {58, 79},   {80, 89},   {90, 99},   {100, 109}, {110, 119},
                                {120, 139}, {140, 159}, {160, 179}, {180, 199}, {200, 219}, {220, 239},
                                {240, 279}, {280, 319}, {320, 359}, {360, 399}, {400, 479}, {480, 559},
                                {560, 639}, {640, 719}, {720, 799}, {800, 879}, {880, 959}, {960, 65535}};
constexpr SizeStep kTableD[] = {{48, 63},   {64, 69},   {70, 79},   {80, 89},   {90, 99},   {100, 109},
                                {110, 119}, {120, 139}, {140, 159}, {160, 179}, {180, 199}, {200, 219},
                                {220, 239}, {240, 279}, {280, 319}, {320, 359}, {360, 399}, {400, 479},
                                {480, 559}, {560, 639}, {640, 719}, {720, 759}, {760, 65535}};
constexpr SizeStep kTableE[] = {{48, 63},   {64, 95},   {96, 127},  {128, 191}, {192, 255},
                                {256, 287}, {288, 383}, {384, 479}, {480, 511}, {512, 575},
                                {576, 639}, {640, 671}, {672, 767}, {768, 65535}};
constexpr SizeStep kTableF[] = {{42, 55},   {56, 69},   {70, 79},   {80, 89},   {90, 99},   {100, 109},
                                {110, 119}, {120, 139}, {140, 159}, {160, 179}, {180, 199}, {200, 219},
                                {220, 239}, {240, 279}, {280, 319}, {320, 359}, {360, 399}, {400, 479},
                                {480, 559}, {560, 639}, {640, 719}, {720, 759}, {760, 65535}};

// Takes the first entry whose bound reaches size, so a table must be sorted by rising bound. Sizes
// above the last bound get the last result.
template <std::size_t N>
int Snap(const SizeStep (&t)[N], int size)
{
    for (const SizeStep& s : t)
        if (s.bound >= size)
            return s.result;
    return t[N - 1].result;
}

} // namespace

// ---- construction -----------------------------------------------------------------------

CFontObj::CFontObj()
{
    InitFromFontPanel();
}

CFontObj::CFontObj(const RECT& r) : CVxObj(r)
{
    InitFromFontPanel();
}

CFontObj::~CFontObj() = default;

void CFontObj::InitFromFontPanel()
{
    m_bFieldBound = 0;
    // During construction the virtual call to GetPanel inside LoadStyleFromPanel reaches the
    // CFontObj version, so the shared font panel is used even when a derived object is being
    // built.
    LoadStyleFromPanel(0x100, 0, nullptr);
    CFontPanel* panel = GetFontPanel();
    m_fontSingleByte = panel->m_singleByte;
    panel->GetDefaultFont(m_fontMultiByte);
    m_fontComplex = panel->m_complex;
    // Hands m_font itself to the panel; LoadStyleFromPanel goes through TakeFontFrom, which leaves
    // out the original size.
    panel->GetFontInfo(m_font);
}

CFontObj& CFontObj::operator=(const CFontObj& src)
{
    if (&src == this)
        return *this;
    CVxObj::operator=(src);
    // The cast is needed because CopyStyleFrom takes a non-const pointer; its font part only reads
    // from the source.
    CopyStyleFrom(const_cast<CFontObj*>(&src), UINT(-1));
    m_bFieldBound = src.m_bFieldBound;
    return *this;
}

// The caller owns the new object.
CVxObj* CFontObj::Clone()
{
    auto* o = new CFontObj(m_rect);
    *o = *this;
    return o;
}

// ---- style and panel --------------------------------------------------------------------

void CFontObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(IDS_VX_FONTOBJ_TYPE);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

CVxPanel* CFontObj::GetPanel()
{
    return GetFontPanel();
}

UINT CFontObj::HasStyle(UINT mask)
{
    return mask & 0x100;
}

BOOL CFontObj::CopyStyleFrom(CVxObj* src, UINT mask)
{
    BOOL base = TRUE;
    // The base part runs for a mask of all ones or one with the top bit clear. A mask such as
    // 0x80000100 copies the font alone.
    if (mask == UINT(-1) || int(mask) >= 0)
        base = CVxObj::CopyStyleFrom(src, mask);
    auto* from = DYNAMIC_DOWNCAST(CFontObj, src);
    // The source must be of this object's own class or derived from it, so a derived object does
    // not take a font from a plain CFontObj. A null source fails the first test and is not
    // dereferenced.
    if (!from || !src->IsKindOf(GetRuntimeClass()))
        return base;
    TakeFontFrom(m_font, from->m_font, true);
    return TRUE;
}

// Two kinds of panel can supply the font. A CFontPanel replaces all four fonts, while a
// CFontStatus changes only the properties named in parts. A null panel means the object's own one.
BOOL CFontObj::LoadStyleFromPanel(UINT mask, int parts, CVxPanel* panel)
{
    BOOL result = 0;
    // Masks of exactly 0x100 or 0x200 skip the base class; a combined mask such as 0x300 still
    // reaches it.
    if (mask != 0x100 && mask != 0x200 && (!panel || panel->IsKindOf(RUNTIME_CLASS(CVxPanel))))
        result = CVxObj::LoadStyleFromPanel(mask, parts, panel);
    CVxPanel* used = panel ? panel : GetPanel();
    if ((mask & 0x100) && used && used->IsKindOf(RUNTIME_CLASS(CFontPanel))) {
        auto* fp = static_cast<CFontPanel*>(used);
        fp->GetDefaultFont(m_fontMultiByte);
        m_fontSingleByte = fp->m_singleByte;
        m_fontComplex = fp->m_complex;
        CVxFontInfo current;
        fp->GetFontInfo(current);
        // Passing false keeps the original size this object already has.
        TakeFontFrom(m_font, current, false);
        return TRUE;
    }
    // Tests panel and not used, so status values apply only when the caller passes such a panel.
    if ((mask & 0x100) && panel && panel->IsKindOf(RUNTIME_CLASS(CFontStatus))) {
        auto* st = static_cast<CFontStatus*>(panel);
        if (parts & VX_FONTSTATUS_FACE) {
            // Saved before the face changes, so that italic and bold carry over to the new face.
            const int bits = int(m_font.m_flags & 3);
            m_font.SetFace(st->m_face, bits);
            if (m_font.GetMultiByteKind() != 0)
                m_fontMultiByte = m_font;
            // Each script font keeps its own face name and only takes on the style bits.
            for (CVxFontInfo* f : {&m_fontSingleByte, &m_fontMultiByte, &m_fontComplex})
                f->SetFace(f->GetFaceName(), bits);
        }
        if (parts & VX_FONTSTATUS_STYLE) {
            m_font.SetFace(m_font.GetFaceName(), st->m_style);
            // Replaces the whole flag word and not just the two style bits.
            m_font.m_flags = DWORD(st->m_style);
            for (CVxFontInfo* f : {&m_fontSingleByte, &m_fontMultiByte, &m_fontComplex})
                f->SetFace(f->GetFaceName(), st->m_style);
        }
        // m_size may be a step and not a size: -1 enlarges and -2 reduces, as StepFontSize
        // defines.
        if (parts & VX_FONTSTATUS_SIZE)
            StepFontSize(m_font, st->m_size);
        if (parts & VX_FONTSTATUS_EFFECT)
            m_font.m_effect = st->m_effect;
        if (parts & VX_FONTSTATUS_UNDERLINE)
            m_font.m_underline = st->m_underline;
        if (parts & VX_FONTSTATUS_STRIKEOUT)
            m_font.m_strikeout = st->m_strikeout;
        if (parts & VX_FONTSTATUS_COLOR)
            m_font.m_textColor = st->m_textColor;
        return TRUE;
    }
    return result;
}

BOOL CFontObj::SaveStyleToPanel(UINT mask, int parts, CVxPanel* panel)
{
    BOOL result = 0;
    if (mask != 0x80000000u)
        result = CVxObj::SaveStyleToPanel(mask, parts, panel);
    CVxPanel* used = panel ? panel : GetPanel();
    if ((mask & 0x100) && used && used->IsKindOf(RUNTIME_CLASS(CFontPanel))) {
        // The shared panel is updated along with the given one, so new objects start from the same
        // fonts. m_font goes last, which makes it the last font each panel receives.
        for (CFontPanel* fp : {static_cast<CFontPanel*>(used), GetFontPanel()}) {
            fp->SetFontInfo(m_fontComplex);
            fp->SetFontInfo(m_fontMultiByte);
            fp->SetFontInfo(m_fontSingleByte);
            fp->SetFontInfo(m_font);
        }
        return TRUE;
    }
    return result;
}

// ---- text and database field ------------------------------------------------------------

BOOL CFontObj::SetText(LPCTSTR, int)
{
    // There is no text to store at this level, so the call reports failure.
    return FALSE;
}

void CFontObj::SetTextDefault(const CString& text)
{
    SetText(text, 0);
}

BOOL CFontObj::SetMergeField(CDBMergeField* field, DWORD typeMask)
{
    CVxObj::SetMergeField(field, typeMask);
    m_bFieldBound = 1;
    return TRUE;
}

void CFontObj::ApplyMergeRecord(CDBMerge* merge, BOOL captionMode)
{
    // Stays empty when there is neither caption mode nor a merge, so a bound object is then given
    // an empty text.
    CString text;
    if (captionMode)
        FormatMergeFieldCaption(text, m_mergeField);
    else if (merge)
        merge->GetFieldText(text, m_mergeField, 0, 1);
    if (m_mergeField)
        SetText(text, 0);
    // Comes after SetText so that the group recalculates with the new text in place. It runs
    // without a merge field too.
    if (m_parentGroup)
        reinterpret_cast<CVxObj*>(m_parentGroup)->QueryState(VxQuery::Recalc, 0, nullptr);
}

// Mode 3 returns the field name for display, with the written sequence \n turned into a line
// break; other modes belong to the base class.
void CFontObj::GetMergeText(CString& text, int mode)
{
    if (mode != 3) {
        CVxObj::GetMergeText(text, mode);
        return;
    }
    text.Empty();
    if (!m_mergeField)
        return;
    const CString name = m_mergeField->m_fieldName;
    std::u16string out;
    bool bracket = false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const char16_t c = name[i];
        if (c == u'[')
            bracket = true;
        else if (c == u']')
            bracket = false;
        // Inside square brackets a backslash is literal: "a\nb" is broken into two lines, while
        // "[c:\new]" stays as it is. An unclosed bracket protects the rest of the name.
        if (!bracket && c == u'\\' && i + 1 < name.GetLength() && name[i + 1] == u'n') {
            out += u"\n\r";
            ++i;
            continue;
        }
        out.push_back(c);
    }
    text = out.c_str();
}

// ---- fonts ------------------------------------------------------------------------------

POINT CFontObj::GetOriginPoint()
{
    return POINT{m_rect.left, m_rect.top};
}

void CFontObj::GetFontInfo(CVxFontInfo& out)
{
    out = m_font;
}

// Stores font in the slot for its script and then copies size, flags, colour and line effects to
// the other slot, which keeps its own face. With the multi-byte setting off, other is the
// single-byte font itself and the copying changes nothing.
void CFontObj::SetFontSettings(const CVxFontInfo& font)
{
    const int k = font.GetMultiByteKind();
    const BOOL multi = vx::MultiByteFontSetting();
    CVxFontInfo* other = nullptr;
    if (k == 0 || !multi) {
        m_fontSingleByte = font;
        other = multi ? &m_fontMultiByte : &m_fontSingleByte;
        if (vx::RightToLeftScriptFlag() && font.IsComplexScript())
            m_fontComplex = font;
    } else {
        m_fontMultiByte = font;
        other = &m_fontSingleByte;
    }
    // An effect outside 0 to 6 is not passed on, so the other font keeps the one it had.
    if (font.m_effect >= 0 && font.m_effect <= 6)
        other->m_effect = font.m_effect;
    other->m_underline = font.m_underline;
    other->m_strikeout = font.m_strikeout;
    other->SetPoint(font.m_size, 0);
    other->m_flags = font.m_flags;
    other->m_textColor = font.m_textColor;
    m_font = font;
}

// Builds a font with the multi-byte face but the size, style and effects of m_font, so switching
// script changes only the typeface.
void CFontObj::GetFarEastFontSettings(CVxFontInfo& out)
{
    out = m_fontMultiByte;
    out.SetFace(out.GetFaceName(), StyleBitsOf(m_font));
    out.SetPoint(m_font.m_size, 0);
    out.m_effect = m_font.m_effect;
    out.m_underline = m_font.m_underline;
    out.m_strikeout = m_font.m_strikeout;
    // Width, weight and italic are copied after SetFace and SetPoint, so the values of m_font
    // stand whatever those calls set.
    out.m_logFont.lfWidth = m_font.m_logFont.lfWidth;
    out.m_logFont.lfWeight = m_font.m_logFont.lfWeight;
    out.m_logFont.lfItalic = m_font.m_logFont.lfItalic;
}

BOOL CFontObj::UpdateFontForFarEastText(int language, LPCTSTR text)
{
    if (language != 0x11 && language != 0x04 && language != 0x12)
        return FALSE;
    if (!text || !*text)
        return FALSE;
    const char16_t* p = text;
    // One Far East unit anywhere in the text is enough to switch the font of the whole object.
    while (*p && !IsFarEastUnit(*p))
        ++p;
    if (!*p)
        return FALSE;
    CVxFontInfo far;
    GetFarEastFontSettings(far);
    SetFontSettings(far);
    return TRUE;
}

// More than a plain query: ResolveFace is run on m_font itself.
BOOL CFontObj::IsFontChanged()
{
    return m_font.ResolveFace();
}

// Returns TRUE when an unlocked object holds Thai text in a font of another character set and the
// system code page is 874. The face is then a fixed name if installed, else the first Thai font,
// else the first font in the list; with an empty list it stays empty.
BOOL CFontObj::ChooseThaiFace(CString& face)
{
    if ((m_lock & (VX_LOCK_TEXT | VX_LOCK_STYLE)) || vx::GetAnsiCodePage() != 874 ||
        m_font.m_logFont.lfCharSet == VX_THAI_CHARSET)
        return FALSE;
    CString text;
    // A bound object is judged by the value of its field and not by its own text.
    if (m_mergeField)
        text = m_mergeField->m_value;
    else
        GetText(text);
    bool thai = false;
    for (int i = 0; i < text.GetLength() && !thai; ++i)
        thai = IsThaiUnit(text[i]);
    if (!thai)
        return FALSE;
    const auto& list = vx::InstalledFontList();
    face.Empty();
    for (const CVxFontInfo& f : list)
        if (f.GetFaceName() == u"AngsanaUPC") {
            face = f.GetFaceName();
            break;
        }
    if (face.IsEmpty())
        for (const CVxFontInfo& f : list)
            if (f.m_logFont.lfCharSet == VX_THAI_CHARSET) {
                face = f.GetFaceName();
                break;
            }
    if (face.IsEmpty() && !list.empty())
        face = list.front().GetFaceName();
    return TRUE;
}

BOOL CFontObj::RefreshFont()
{
    CString face;
    if (!ChooseThaiFace(face))
        return FALSE;
    m_font.SetFace(face, StyleBitsOf(m_font));
    CString text;
    // Setting the same text again after the face change lets the text be processed with the new
    // font before the redraw.
    GetText(text);
    SetText(text, 0);
    Invalidate(nullptr);
    return TRUE;
}

// Two interface languages get a multi-byte face of their own beside the common single-byte one.
// Other languages use one face for both, chosen by the family of the current font; flag 1 forces
// the common face for both.
void CFontObj::ChooseDefaultFaces(UINT flags)
{
    CString multi, single;
    const WORD lang = vx::UiResourceLangId();
    if (flags & 1) {
        multi = single = vx::LoadStringOrEmpty(3355);
    } else if (lang == 1041) {
        multi = vx::LoadStringOrEmpty(3350);
        single = vx::LoadStringOrEmpty(3355);
    } else if (lang == 2052) {
        multi = vx::LoadStringOrEmpty(3351);
        single = vx::LoadStringOrEmpty(3355);
    } else {
        multi = single = vx::LoadStringOrEmpty(GetDefaultFaceIdForFamily(m_font.m_logFont.lfPitchAndFamily));
    }
    ApplyDefaultFaces(multi, single);
}

int CFontObj::ImportLegacyRecord(const BYTE* r, std::size_t size)
{
    // This one check covers every fixed offset below, the highest being the two bytes at 152, so
    // the record size must be at least 154.
    if (!r || size < kVxLegacyFontRecordSize)
        return 0;
    m_font.Clear();
    LOGFONTW& lf = m_font.m_logFont;
    lf.lfHeight = GetS16(r + 0);
    lf.lfWidth = GetS16(r + 2);
    lf.lfEscapement = GetS16(r + 4);
    lf.lfOrientation = GetS16(r + 6);
    lf.lfWeight = GetS16(r + 8);
    lf.lfItalic = r[10];
    lf.lfUnderline = r[11];
    lf.lfStrikeOut = r[12];
    lf.lfCharSet = r[13];
    lf.lfOutPrecision = r[14];
    lf.lfQuality = r[16];
    lf.lfPitchAndFamily = r[17];
    // Copies bytes / 2 units and terminates after them: 32 bytes into 32 units fill 0 to 15 and
    // put the zero at 16. If the source filled the whole array, the last unit would give way to
    // the zero.
    auto name = [&](std::size_t at, std::size_t bytes, WCHAR* dst, std::size_t units) {
        const std::size_t n = std::min(bytes / 2, units);
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = WCHAR(Get16(r + at + 2 * i));
        dst[std::min(n, units - 1)] = 0;
    };
    name(18, 32, lf.lfFaceName, 32);
    name(50, 64, m_font.m_fullName, 64);
    name(114, 32, m_font.m_styleName, 32);
    // The record's size is multiplied by ten: a stored 12 becomes 120.
    m_font.SetPoint(GetS16(r + 146) * 10, 0);
    m_font.m_underline = GetS16(r + 148);
    m_font.m_strikeout = GetS16(r + 150);
    // Index is the old effect number and value the current one: 3 becomes 4, 4 becomes 5 and 5
    // becomes 3, while the others keep their number.
    static constexpr int kRenumber[] = {0, 1, 2, 4, 5, 3, 6};
    const WORD oldEffect = Get16(r + 152);
    // Values beyond the old list have no meaning of their own.
    m_font.m_effect = oldEffect <= 6 ? kRenumber[oldEffect] : VX_NOEFFECT;
    // Needs weight and italic to be filled in already, since StyleBitsOf reads them.
    m_font.SetFace(m_font.GetFaceName(), StyleBitsOf(m_font));
    const int k = m_font.GetMultiByteKind();
    // The imported font fills the slot of its script and the panel's default fills the other. The
    // return value is the multi-byte kind, or 1 for a complex script and 0 for the rest; a
    // rejected record also gives 0.
    if (k != 0) {
        m_fontMultiByte = m_font;
        m_fontSingleByte = GetFontPanel()->m_singleByte;
        return k;
    }
    m_fontSingleByte = m_font;
    GetFontPanel()->GetDefaultFont(m_fontMultiByte);
    const int c = m_font.IsComplexScript() ? 1 : 0;
    if (c > 0)
        m_fontComplex = m_font;
    return c;
}

// ---- property sheet ---------------------------------------------------------------------

int CFontObj::ExchangeFontPage(CFontDlg& page, BOOL save)
{
    if (!save) {
        page.SetFaceName(m_fontMultiByte);
        page.SetBaseFaceName(m_fontSingleByte);
        page.SetFontInfo(m_font);
        // Preselects the single-byte list unless m_font is a multi-byte font.
        page.m_singleByteChoice = m_font.GetMultiByteKind() <= 0 ? TRUE : FALSE;
        page.m_secondFlag = FALSE;
        return page.m_singleByteChoice;
    }
    // Remembered before m_font is replaced, since the comparison further down needs the old value.
    const COLORREF oldColour = m_font.m_textColor;
    page.ApplyToFontInfoFirstList(m_fontSingleByte);
    page.ApplyToFontInfoByScript(m_fontMultiByte);
    if (vx::RightToLeftScriptFlag() && m_fontSingleByte.IsComplexScript())
        m_fontComplex = m_fontSingleByte;
    m_font = page.m_singleByteChoice ? m_fontSingleByte : m_fontMultiByte;
    int result = 0;
    // An object outside a document passes its font on to the panels as the new default.
    if (!m_document)
        result = SaveStyleToPanel(0x100, 0, nullptr);
    // The property bars are told only of a real colour change, and the result of that post then
    // replaces the one from the panel.
    if (m_font.m_textColor != oldColour) {
        IVxFrameServices* frame = vx::FrameServices();
        result = frame ? frame->PostToPropertyBars(VXM_DEFAULT_COLOR, 4, LPARAM(m_font.m_textColor)) : 0;
    }
    return result;
}

// ---- files ------------------------------------------------------------------------------

namespace {

BYTE g_lastReadFontRecordCharSet = 1;

} // namespace

BYTE LastReadFontRecordCharSet() { return g_lastReadFontRecordCharSet; }

// Writes a record and then two DWORDs, the first being the text colour. The version picks the
// layout: 80 and above use the wide record with its flag word at 300, lower ones the old record
// with it at 172. Reading must consume exactly what was written, or the objects that follow are
// misread.
void CFontObj::Serialize(CArchive& ar)
{
    CVxObj::Serialize(ar);
    const bool wide = GetArchiveVersion() >= 80;
    BYTE rec[CVxFontInfo::kRecordSize];
    BYTE old[CVxFontInfo::kOldRecordSize];
    // The record of the archive's form and its flag word.
    BYTE* const record = wide ? rec : old;
    const UINT size = wide ? UINT(sizeof rec) : UINT(sizeof old);
    BYTE* const flags = wide ? rec + 300 : old + 172;
    if (ar.IsStoring()) {
        if (wide)
            m_font.CopyTo(rec);
        else
            m_font.CopyToOldRecord(old);
        // Flags of 3 are stored as 0x01000003.
        Put32(flags, Get32(flags) + kTrailerMark);
        ar.Write(record, size);
        ar << DWORD(m_font.m_textColor) << DWORD(0);
        return;
    }
    ReadExactly(ar, record, size);
    // Only the low byte may differ from the mark. A record without it has no trailer, and reading
    // eight more bytes would eat into the data that follows.
    if ((Get32(flags) & ~0xFFu) == kTrailerMark) {
        DWORD colour = 0, unused = 0;
        ar >> colour >> unused;
        m_font.m_textColor = colour;
    }
    // Cleared before parsing so that the mark does not end up in the font's flags; the style bits
    // are set again below from italic and bold.
    Put32(flags, 0);
    if (wide)
        m_font.AssignFromArchive(rec);
    else
        m_font.AssignFromOldRecord(old, size);
    // Taken before ResolveFace, so it is the character set as read from the record.
    g_lastReadFontRecordCharSet = m_font.m_logFont.lfCharSet;
    m_font.ResolveFace();
    if (m_font.IsItalic())
        m_font.m_flags |= VX_FONT_ITALIC;
    if (m_font.IsBold())
        m_font.m_flags |= VX_FONT_BOLD;
}

BOOL CFontObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    CVxObj::XmlExchange(file, element, storing);
    m_font.XmlExchange(file, element, storing);
    return TRUE;
}

// ---- free functions ---------------------------------------------------------------------

CFontPanel* GetFontPanel()
{
    // The exact class is needed for the static_cast and keeps panels of derived classes out. If
    // none exists, one is created with its defaults and handed to the panel list, which later
    // deletes it; callers must not.
    if (auto* p = static_cast<CFontPanel*>(vx::FindPanelExact(RUNTIME_CLASS(CFontPanel))))
        return p;
    auto* p = new CFontPanel;
    p->LoadDefaults();
    vx::AddPanel(p);
    return p;
}

// A step of -1 enlarges and -2 reduces; other values are taken as the new size itself.
void StepFontSize(CVxFontInfo& font, int step)
{
    const int s = font.m_size;
    if (step == -1 || step == -2) {
        const bool grow = step == -1;
        int d;
        // The comparisons differ at the limits so that one step undoes the other: 100 grows by 20
        // to 120, and 120 shrinks by 20 back to 100, while 100 shrinks by 10 to 90.
        if (grow)
            d = s < 100 ? 10 : s < 240 ? 20 : s < 400 ? 40 : 80;
        else
            d = s <= 100 ? 10 : s <= 240 ? 20 : s <= 400 ? 40 : 80;
        font.SetPoint(grow ? s + d : s - d, 0);
        LONG& w = font.m_logFont.lfWidth;
        // An explicit width follows by half the step, so 20 more in size adds 10. Zero stays zero,
        // which leaves the width to the font mapper.
        if (w != 0)
            w += grow ? d / 2 : -(d / 2);
        return;
    }
    font.SetPoint(step, 0);
    font.m_logFont.lfWidth = 0;
}

// Flags are tested in the order 16, 1, 4, 8, and the first match picks the table; with none of
// them kTableC is used. Flag 2 overrides the result: 130 with flag 1 gives 120, but with flags 1
// and 2 stays 130.
int SnapFontSize(int size, UINT flags)
{
    int snapped;
    if (flags & 16)
        snapped = Snap(kTableA, size);
    else if (flags & 1)
        snapped = Snap(kTableB, size);
    else if (flags & 4)
        snapped = Snap(kTableC, size);
    else if (flags & 8)
        snapped = vx::UiResourceLangId() == 1041   ? Snap(kTableD, size)
                  : vx::UiResourceLangId() == 2052 ? Snap(kTableE, size)
                                                   : Snap(kTableF, size);
    else
        snapped = Snap(kTableC, size);
    return (flags & 2) ? size : snapped;
}

UINT GetDefaultFaceIdForFamily(BYTE pitchAndFamily)
{
    // Only the family in the high four bits counts; the pitch bits are masked off.
    switch (pitchAndFamily & 0xF0) {
    case 0x30:
        return 3353;
    case 0x10:
        return 3354;
    default:
        return 3355;
    }
}

void EscapeTdxText(CString& text)
{
    text.Replace(u"{{", u"'{{'");
    text.Replace(u"}}", u"'}}'");
    // Backslashes are doubled before the replacements that insert new ones, or those would be
    // doubled as well. The pair \r\n goes before the single characters so that one break does not
    // become two: "a,b", CR, LF, "c" ends as "a\,b\nc".
    text.Replace(u"\\", u"\\\\");
    text.Replace(u"\r\n", u"\\n");
    text.Replace(u"\r", u"\\n");
    // A line feed would end the template's line as a carriage return does.
    text.Replace(u"\n", u"\\n");
    text.Replace(u",", u"\\,");
    // Where the ANSI code page turns a yen sign into a backslash, the sign is escaped like one.
    const std::string yen = WideToAnsiString(u"\u00A5");
    if (AnsiToWideString(yen.c_str()) == u"\\")
        text.Replace(u"\u00A5", u"\\\\");
}

void CFontObj::DrawOutline(CDC* dc, const RECT& rect, UINT drawFlags)
{
    if (!dc)
        return;
    // The adjustment works on a copy, so the caller's rectangle stays unchanged.
    RECT r = rect;
    ApplyAdjustDraw(dc, r);
    CDrawDashLine line(dc, m_arrowBegin, m_arrowEnd, drawFlags, m_document);
    line.DrawRect(dc, r);
}

void CFontObj::FillBackground(CDC* dc, const RECT& rect, UINT drawFlags)
{
    if (!dc)
        return;
    RECT r = rect;
    ApplyAdjustDraw(dc, r);
    CRect device(r);
    device.NormalizeRect();
    // GDI regions use device units while the fill takes r in logical ones, so only this copy is
    // converted. The second normalising is needed because a mapping mode can flip an axis.
    dc->LPtoDP(&device);
    device.NormalizeRect();
    CRgn region;
    if (!region.CreateRectRgnIndirect(&device))
        return;
    const BOOL monochrome = (drawFlags & 0x40) ? TRUE : FALSE;
    if (HasDibPatternBrush())
        FillRectWithTexture(dc, r, int(m_logBrush.lbHatch), &region, monochrome);
    else
        FillRectWithPattern(dc, r, int(m_logBrush.lbHatch), &region, monochrome);
}

void StretchDrawBitmap(CDC* dc, int left, int top, int right, int bottom, CBitmap* bitmap)
{
    BITMAP bm{};
    if (!dc || !bitmap || !bitmap->GetObject(sizeof bm, &bm))
        return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(bitmap);
    SIZE dev{right - left, bottom - top};
    dc->LPtoDP(&dev);
    // The bitmap is never enlarged in device pixels, and each axis is limited on its own: 100 by
    // 50 in an 80 by 80 box is drawn 80 by 50.
    SIZE drawn{std::min<LONG>(bm.bmWidth, std::abs(dev.cx)), std::min<LONG>(bm.bmHeight, std::abs(dev.cy))};
    dc->DPtoLP(&drawn);
    // Anchored at the left and bottom edges, so spare height stays empty at the top.
    dc->StretchBlt(left, bottom - drawn.cy, drawn.cx, drawn.cy, &mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    // The bitmap has to be deselected before the memory DC goes, as it still belongs to the
    // caller.
    mem.SelectObject(old);
    mem.DeleteDC();
    (void)top;
}
