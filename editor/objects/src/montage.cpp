// The face montage object, its panel, its records and its drawing.
#include "vx/objects/montage.h"

#include "devicepixels.h"
#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/legacyimport.h"
#include "vx/document/objdraw.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/object/archive.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/montagedlg.h"
#include "vx/objects/symbolobjfonts.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

IMPLEMENT_DYNCREATE(CMontagePanel, CVxPanel)
IMPLEMENT_SERIAL(CMontageObj, CVxObj, 0)

namespace {

constexpr const char16_t* kSection = u"Objects\\Montage";
constexpr const char16_t* kRaces = u"ASIA=1";
constexpr const char16_t* kFeatures = u"AVERAGE=0,NARROW,WIDE,CHILD,EYES_CLOSE,EYES_APART";
constexpr UINT kFirstBoxString = 22857;
constexpr UINT kTypeName = 22896;

// A row's position is the part number that indexes boxes and variants. After the name and its
// string come the font number, the first glyph code, the lowest and highest variant, the partner
// part and the flags. The head starts at variant 1, so a limited face has a head, while the others
// may be 0, which draws nothing. Eyes and ears name each other as partners.
const MontagePartInfo kParts[VX_MONTAGE_PARTS] = {
    {u"Head", 22863, 1, 191, 1, 54, -1, 0x29},      {u"Hair", 22864, 3, 128, 0, 109, -1, 0x2A},
    {u"Bangs", 22865, 3, 33, 0, 86, -1, 0x2A},      {u"Eyeblows", 22866, 2, 33, 0, 65, -1, 0x4E},
    {u"Righteye", 22867, 2, 128, 0, 96, 5, 0x14},   {u"Lefteye", 22868, 4, 128, 0, 96, 4, 0x14},
    {u"Rightear", 22869, 2, 241, 0, 14, 7, 0x01},   {u"Leftear", 22870, 4, 241, 0, 14, 6, 0x01},
    {u"Nose", 22871, 1, 33, 0, 43, -1, 0x44},       {u"Mouth", 22872, 4, 33, 0, 72, -1, 0x44},
    {u"Wmb", 22873, 1, 76, 0, 32, -1, 0x4A},        {u"Eyeglasses", 22874, 2, 103, 0, 20, -1, 0x48},
    {u"Others", 22875, 4, 109, 0, 11, -1, 0x00},
};

// The average face, for a library without the type strings.
constexpr int kAverageBoxes[VX_MONTAGE_PARTS * 4] = {
    80, 56, 319, 399, 11, 1, 388, 399, 75, 49, 324, 215, 93, 153, 306, 200, 108, 187, 187, 231,
    213, 187, 292, 231, 48, 200, 102, 325, 300, 200, 352, 325, 154, 207, 245, 287, 141, 295, 258, 343,
    118, 273, 281, 399, 89, 181, 310, 252, 256, 243, 297, 284};

// In the order brightness, sunburn, age, angle, as the XML attributes name them. The last limit is
// 0, so ClampFace resets the angle effect to 0.
constexpr int kEffectMax[4] = {4, 4, 5, 0};

// Empty until SetMontagePropertiesDialog is called; EditProperties then uses its own property
// sheet.
vx::MontagePropertiesDialog& MontageDialog()
{
    static vx::MontagePropertiesDialog dialog;
    return dialog;
}

// A non-empty location doubles as the mark that all four font files were found.
struct FontState {
    int forced = -1;      // -1 not forced
    std::string location; // the folder the four fonts were registered from
};
FontState& Fonts()
{
    static FontState s;
    return s;
}

// Integers of a comma-separated text; blanks allowed; stops at the first field without one.
std::vector<int> ParseInts(const CString& text)
{
    std::vector<int> out;
    const std::u16string s = text.Str();
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
            ++i;
        bool neg = false;
        if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
            neg = s[i++] == u'-';
        if (i >= s.size() || s[i] < u'0' || s[i] > u'9')
            break;
        long v = 0;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
            // The cap keeps long digit runs from overflowing: the largest product is 10 x
            // 100000000 plus a digit, which still fits in 32 bits.
            v = std::min(v * 10 + (s[i] - u'0'), 100000000L);
            ++i;
        }
        out.push_back(int(neg ? -v : v));
        // Anything between the digits and the next comma is ignored, so "30x, -5" gives 30 and -5,
        // while "1,,3" gives just 1. A trailing comma adds no value, which lets the lists JoinInts
        // ends with a comma be read back.
        while (i < s.size() && s[i] != u',')
            ++i;
        if (i < s.size())
            ++i;
    }
    return out;
}

CString JoinInts(const int* values, int count, bool trailingComma)
{
    CString out;
    for (int i = 0; i < count; ++i) {
        CString n;
        n.Format(u"%d", values[i]);
        out += n;
        if (trailingComma || i + 1 < count)
            out += u",";
    }
    return out;
}

// Moves r inside the design square (offset, not clipped).
void KeepInDesign(RECT& r)
{
    // The size is kept. A box larger than the square cannot fit: it ends with its left or top edge
    // at 0 and hangs over on the other side, because the shift back is limited to -left and -top.
    CRect n(r);
    n.NormalizeRect();
    int dx = 0, dy = 0;
    if (n.left < 0)
        dx = -n.left;
    else if (n.right > VX_MONTAGE_DESIGN)
        dx = std::max(VX_MONTAGE_DESIGN - n.right, -n.left);
    if (n.top < 0)
        dy = -n.top;
    else if (n.bottom > VX_MONTAGE_DESIGN)
        dy = std::max(VX_MONTAGE_DESIGN - n.bottom, -n.top);
    n.OffsetRect(dx, dy);
    r = n;
}

int ClampVariant(int part, int v) { return std::clamp(v, kParts[part].lowest, kParts[part].highest); }

// Brings values from files and profiles into the range the glyph codes allow. The race is fixed at
// 1; the style and the boxes are not touched.
void ClampFace(MontageFace& f)
{
    f.race = 1;
    f.faceType = std::clamp(int(f.faceType), 0, VX_MONTAGE_FACE_TYPES - 1);
    for (int p = 0; p < VX_MONTAGE_PARTS; ++p)
        f.variants[p] = ClampVariant(p, f.variants[p]);
    for (int e = 0; e < 4; ++e)
        f.effects[e] = std::clamp(int(f.effects[e]), 0, kEffectMax[e]);
}

// The step through a 16-bit signed type keeps negative coordinates: bytes FF FF give -1, not
// 65535.
int Le16s(const BYTE* p) { return int(std::int16_t(WORD(p[0] | (p[1] << 8)))); }

WORD ReadWord(CArchive& ar)
{
    WORD v = 0;
    ar >> v;
    return v;
}

// The face fonts are symbol fonts: their codes sit at U+F000 + code, where no code of 128 to 159
// is taken for a control character on the way.
WCHAR FaceChar(int code) { return WCHAR(0xF000 + (code & 0xFF)); }

// Rounds to the nearest quarter turn: 44 gives 0, 45 gives 1, and 315 comes round to 0 again.
int QuarterTurns(int angle) { return (((angle + 45) / 90) % 4 + 4) % 4; }

// The design box turned by quarter turns within the square (counter-clockwise on screen).
RECT TurnInDesign(const RECT& r, int q)
{
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    for (int i = 0; i < q; ++i) {
        a = POINT{a.y, VX_MONTAGE_DESIGN - a.x};
        b = POINT{b.y, VX_MONTAGE_DESIGN - b.x};
    }
    CRect out(a.x, a.y, b.x, b.y);
    // Turning swaps which corner is left or top, so the edges have to be put in order again.
    out.NormalizeRect();
    return out;
}

// The design square fitted into the rectangle, keeping proportions, centred.
struct DesignMap {
    double scale = 0;
    double x0 = 0, y0 = 0;
    explicit DesignMap(const RECT& rect)
    {
        CRect r(rect);
        r.NormalizeRect();
        // The shorter side sets the scale and the longer one is shared out as margin: in a
        // rectangle of 800 x 400 the square is 400 wide and starts 200 in from the left.
        scale = std::min(r.Width(), r.Height()) / double(VX_MONTAGE_DESIGN);
        x0 = r.left + (r.Width() - VX_MONTAGE_DESIGN * scale) / 2;
        y0 = r.top + (r.Height() - VX_MONTAGE_DESIGN * scale) / 2;
    }
    // Rounds halves away from zero, because the conversion to int cuts toward zero and negative
    // coordinates would otherwise round differently from positive ones.
    int X(int x) const { return int(x0 + x * scale + (x0 + x * scale >= 0 ? 0.5 : -0.5)); }
    int Y(int y) const { return int(y0 + y * scale + (y0 + y * scale >= 0 ? 0.5 : -0.5)); }
    RECT Map(const RECT& r) const { return RECT{X(r.left), Y(r.top), X(r.right), Y(r.bottom)}; }
    // An empty rectangle has scale 0; the result is then 0 instead of a division by zero.
    int BackX(int x) const { return scale > 0 ? int((x - x0) / scale + 0.5) : 0; }
    int BackY(int y) const { return scale > 0 ? int((y - y0) / scale + 0.5) : 0; }
};

LOGFONTW FaceFont(int font, int height, int width, int escapement)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfCharSet = 2;          // symbol
    lf.lfClipPrecision = 0x80;
    lf.lfQuality = 3;          // not antialiased
    lf.lfPitchAndFamily = 2;   // variable pitch
    char16_t name[32];
    // The font number is appended as one character, so it has to be a single digit; the parts
    // table uses 1 to 4.
    const std::u16string face = u"QU Face J" + std::u16string(1, char16_t(u'0' + font));
    std::copy(face.begin(), face.end(), name);
    name[face.size()] = 0;
    std::copy(name, name + face.size() + 1, lf.lfFaceName);
    return lf;
}

// Selects the part's font fitted to a glyph of w x h (w 0: automatic); FALSE when no font.
BOOL FitFont(CDC* dc, CFont& font, int part, WCHAR ch, int w, int h, int escapement)
{
    // A trial font with automatic width is measured first, and the final font is derived from what
    // it reports. The probe is taken out of the dc again before it is destroyed.
    LOGFONTW lf = FaceFont(kParts[part].font, h, 0, escapement);
    CFont probe;
    if (!probe.CreateFontIndirect(&lf))
        return FALSE;
    CFont* old = dc->SelectObject(&probe);
    TEXTMETRICW tm{};
    dc->GetTextMetrics(&tm);
    // Our fonts' advance stands for the A + B + C widths of the character.
    const CSize advance = dc->GetTextExtent(&ch, 1);
    dc->SelectObject(old);
    // The ascent, not the whole cell, has to fill h: with a cell of 120 and an ascent of 100, h =
    // 100 asks for a height of 120.
    if (tm.tmAscent > 0)
        lf.lfHeight = MulDiv(h, tm.tmHeight, tm.tmAscent);
    // The font width is an average, so it is scaled by the ratio the glyph needs: an average of
    // 40, an advance of 80 and a wanted width of 50 give 25.
    if (w > 0 && advance.cx > 0)
        lf.lfWidth = MulDiv(w, tm.tmAveCharWidth, advance.cx);
    return font.CreateFontIndirect(&lf);
}

} // namespace

const MontagePartInfo& MontagePart(int part) { return kParts[std::clamp(part, 0, VX_MONTAGE_PARTS - 1)]; }

// Back to front, each part once. Hair and ears come before the head so that the head's fill covers
// what lies behind it; bangs, glasses and features follow on top.
const int kMontageDrawOrder[VX_MONTAGE_PARTS] = {1, 6, 7, 0, 10, 2, 11, 3, 8, 9, 4, 5, 12};

RECT MontageDefaultBox(int faceType, int part)
{
    part = std::clamp(part, 0, VX_MONTAGE_PARTS - 1);
    const int* avg = kAverageBoxes + part * 4;
    RECT box{avg[0], avg[1], avg[2], avg[3]};
    if (faceType < 0 || faceType >= VX_MONTAGE_FACE_TYPES)
        return box;
    // Each face type has a string with four numbers per part in parts order, so part 8 needs at
    // least 36 numbers. A missing or short string leaves the average box.
    const std::vector<int> values = ParseInts(vx::LoadStringOrEmpty(kFirstBoxString + UINT(faceType)));
    if (values.size() >= std::size_t(part * 4 + 4))
        box = RECT{values[part * 4], values[part * 4 + 1], values[part * 4 + 2], values[part * 4 + 3]};
    return box;
}

void MontageLoadDefaultBoxes(MontageFace& face)
{
    for (int p = 0; p < VX_MONTAGE_PARTS; ++p)
        face.boxes[p] = MontageDefaultBox(face.faceType, p);
}

// The order and the widths are the stored format: four words, the boxes as left, top, right,
// bottom, a word per variant and a byte per effect. The first word is written as 0 and skipped on
// reading. Variants come back unsigned and unlimited; the object's Serialize limits them
// afterwards.
void MontageSerializeFace(CArchive& ar, MontageFace& face)
{
    if (ar.IsStoring()) {
        ar << WORD(0) << WORD(face.race) << WORD(face.faceType) << WORD(face.style);
        for (const RECT& r : face.boxes)
            ar << r.left << r.top << r.right << r.bottom;
        for (int v : face.variants)
            ar << WORD(v);
        for (int e : face.effects)
            ar << BYTE(e);
        return;
    }
    ReadWord(ar);
    face.race = ReadWord(ar);
    face.faceType = ReadWord(ar);
    face.style = ReadWord(ar);
    for (RECT& r : face.boxes)
        ar >> r.left >> r.top >> r.right >> r.bottom;
    for (std::int32_t& v : face.variants)
        v = ReadWord(ar);
    for (std::int32_t& e : face.effects) {
        BYTE b = 0;
        ar >> b;
        e = b;
    }
}

// ---- fonts ----------------------------------------------------------------------------------

bool RegisterFaceFonts()
{
    FontState& s = Fonts();
    // Success is remembered through the location. A failed attempt leaves it empty, so the next
    // call tries again.
    if (!s.location.empty())
        return true;
    // The program's font folder is registered as a whole; the montage needs all four.
    vx::RegisterProgramFonts();
    const std::string folder = vx::ProgramFontFolder();
    for (int n = 1; n <= 4; ++n) {
        std::error_code ec;
        // The error code form reports a missing or unreadable folder as a plain false instead of
        // throwing.
        if (!std::filesystem::is_regular_file(folder + "/qufacej" + std::to_string(n) + ".ttf", ec))
            return false;
    }
    s.location = folder;
    return true;
}

// Just forgets the folder, after which the montage counts as unavailable unless a test forces it;
// no font is unregistered here.
void UnregisterFaceFonts() { Fonts().location.clear(); }

bool IsMontageAvailable()
{
    const FontState& s = Fonts();
    // A forced value of 0 or 1 wins over what was found on disk; -1 leaves the decision to the
    // registered location.
    return s.forced >= 0 ? s.forced != 0 : !s.location.empty();
}

void vx::SetMontageAvailableForTests(int available) { Fonts().forced = available < 0 ? -1 : available ? 1 : 0; }

void vx::SetMontagePropertiesDialog(MontagePropertiesDialog dialog) { MontageDialog() = std::move(dialog); }

// ---- panel ----------------------------------------------------------------------------------

CMontagePanel::CMontagePanel() { MontageLoadDefaultBoxes(m_face); }

void CMontagePanel::LoadDefaults()
{
    CVxPanel::LoadDefaults();
    const auto& p = vx::CurrentProfile();
    // The face type has to be known before the default boxes are loaded, as they depend on it.
    // Stored boxes then replace the defaults part by part.
    m_face.faceType = std::clamp(int(p.GetProfileIntW(kSection, u"Format", m_face.faceType)), 0, 5);
    m_face.style = int(p.GetProfileIntW(kSection, u"Style", m_face.style));
    const std::vector<int> variants =
        ParseInts(CString(p.GetProfileStringW(kSection, u"PartNo", u"30,79,53,43,27,76,1,1,36,15,0,0,0")));
    // A shorter list leaves the remaining parts at the values they had.
    for (int i = 0; i < VX_MONTAGE_PARTS && i < int(variants.size()); ++i)
        m_face.variants[i] = variants[std::size_t(i)];
    MontageLoadDefaultBoxes(m_face);
    for (int i = 0; i < VX_MONTAGE_PARTS; ++i) {
        CString key;
        key.Format(u"PartRgn%d", i);
        const std::vector<int> box = ParseInts(CString(p.GetProfileStringW(kSection, key, u"")));
        // A missing key yields an empty list, so that part keeps the default box of its face type.
        if (box.size() >= 4)
            m_face.boxes[i] = RECT{box[0], box[1], box[2], box[3]};
    }
    const std::vector<int> effects = ParseInts(CString(p.GetProfileStringW(kSection, u"Effect", u"0,0,0,0")));
    for (int i = 0; i < 4 && i < int(effects.size()); ++i)
        m_face.effects[i] = effects[std::size_t(i)];
    // Profile text can hold any number, so variants and effects are limited last, once everything
    // has been read.
    ClampFace(m_face);
}

void CMontagePanel::SaveDefaults()
{
    // Writes the keys and list forms that LoadDefaults reads. The race is not stored, since
    // ClampFace fixes it.
    CVxPanel::SaveDefaults();
    const auto& p = vx::CurrentProfile();
    p.WriteProfileInt(kSection, u"Format", m_face.faceType);
    p.WriteProfileInt(kSection, u"Style", m_face.style);
    int variants[VX_MONTAGE_PARTS];
    std::copy(std::begin(m_face.variants), std::end(m_face.variants), variants);
    p.WriteProfileStringW(kSection, u"PartNo", JoinInts(variants, VX_MONTAGE_PARTS, true));
    for (int i = 0; i < VX_MONTAGE_PARTS; ++i) {
        CString key, value;
        key.Format(u"PartRgn%d", i);
        const RECT& r = m_face.boxes[i];
        value.Format(u"%d,%d,%d,%d", int(r.left), int(r.top), int(r.right), int(r.bottom));
        p.WriteProfileStringW(kSection, key, value);
    }
    int effects[4];
    std::copy(std::begin(m_face.effects), std::end(m_face.effects), effects);
    p.WriteProfileStringW(kSection, u"Effect", JoinInts(effects, 4, true));
}

void CMontagePanel::Serialize(CArchive& ar) { MontageSerializeFace(ar, m_face); }

// Made on first use and filled from the profile before it is added to the panels; later calls find
// that same panel.
CMontagePanel* GetMontagePanel()
{
    if (auto* panel = static_cast<CMontagePanel*>(vx::FindPanelExact(RUNTIME_CLASS(CMontagePanel))))
        return panel;
    auto* panel = new CMontagePanel;
    panel->LoadDefaults();
    vx::AddPanel(panel);
    return panel;
}

// ---- object ---------------------------------------------------------------------------------

CMontageObj::CMontageObj()
{
    MontageLoadDefaultBoxes(m_face);
    // The whole face comes from the panel, so a new object starts with the face last saved there,
    // for instance by EditProperties.
    LoadStyleFromPanel(UINT(-1), 0, nullptr);
}

CMontageObj::CMontageObj(const RECT& r) : CVxObj(r)
{
    MontageLoadDefaultBoxes(m_face);
    LoadStyleFromPanel(UINT(-1), 0, nullptr);
}

void CMontageObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(kTypeName);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

CVxPanel* CMontageObj::GetPanel() { return GetMontagePanel(); }

UINT CMontageObj::HasStyle(UINT mask) { return mask & 0x2F; }

BOOL CMontageObj::CopyStyleFrom(CVxObj* src, UINT mask)
{
    // A mask with the top bit set skips the common style, except for the mask of all ones, which
    // means everything. The face is copied for any mask as long as the source is a montage, so
    // 0x80000000 copies the face alone.
    BOOL result = FALSE;
    if (mask == UINT(-1) || int(mask) >= 0)
        result = CVxObj::CopyStyleFrom(src, mask);
    if (auto* from = DYNAMIC_DOWNCAST(CMontageObj, src)) {
        m_face = from->m_face;
        result = TRUE;
    }
    return result;
}

BOOL CMontageObj::LoadStyleFromPanel(UINT mask, int part, CVxPanel* panel)
{
    if (!panel)
        panel = GetPanel();
    // 0x80000000 stands for the face alone and bypasses the base class. Unlike in CopyStyleFrom,
    // other partial masks leave the face untouched.
    BOOL result = mask == 0x80000000u ? FALSE : CVxObj::LoadStyleFromPanel(mask, part, panel);
    auto* faces = DYNAMIC_DOWNCAST(CMontagePanel, panel);
    if (faces && (mask == UINT(-1) || mask == 0x80000000u)) {
        m_face = faces->m_face;
        result = TRUE;
    }
    return result;
}

BOOL CMontageObj::SaveStyleToPanel(UINT mask, int part, CVxPanel* panel)
{
    if (!panel)
        panel = GetPanel();
    BOOL result = mask == 0x80000000u ? FALSE : CVxObj::SaveStyleToPanel(mask, part, panel);
    auto* faces = DYNAMIC_DOWNCAST(CMontagePanel, panel);
    if (faces && (mask == UINT(-1) || mask == 0x80000000u)) {
        // The panel's face is what later objects start from, so it is replaced just for these two
        // masks and not when a single common style is saved.
        faces->m_face = m_face;
        result = TRUE;
    }
    return result;
}

CVxObj* CMontageObj::Clone()
{
    auto* m = new CMontageObj;
    // The assignment goes through the base class and so leaves m_face out; CopyStyleFrom brings
    // the face over.
    static_cast<CVxObj&>(*m) = *this;
    m->CopyStyleFrom(this, UINT(-1));
    return m;
}

INT_PTR CMontageObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    case VxQuery::Usable:
        return IsMontageAvailable() ? 1 : 0;
    case VxQuery::DrawRect: {
        CRect r(m_rect);
        r.NormalizeRect();
        // The rectangle is optional: without an output pointer the answer is still 1.
        if (out)
            *static_cast<RECT*>(out) = r;
        return 1;
    }
    case VxQuery::StyleKind:
        return 85;
    case VxQuery::PlaceholderKind:
        // Without set content the question falls through to the base class.
        if (m_contentSet)
            return 2;
        break;
    case VxQuery::KeepsAspect:
        return 1;
    case VxQuery::ChangeImage:
        return 1025;
    default:
        break;
    }
    return CVxObj::QueryState(code, arg, out);
}

BOOL CMontageObj::EditProperties()
{
    if (!IsMontageAvailable())
        return FALSE;
    // The face is edited on a copy, so cancelling leaves this object's face alone.
    CMontageObj copy;
    static_cast<CVxObj&>(copy) = *this;
    copy.m_face = m_face;
    if (const vx::MontagePropertiesDialog& dialog = MontageDialog()) {
        if (!dialog(copy))
            return FALSE;
    } else {
        CVxObjProperty sheet(kTypeName);
        sheet.m_colorPage.m_foreLabel = 22854; // hair
        sheet.m_colorPage.m_lineLabel = 22855; // outline
        sheet.m_colorPage.m_backLabel = 22853; // face
        CMontageDlg page;
        // The page holds a montage of its own, which needs both the common data and the face. The
        // result is taken from it only after OK.
        static_cast<CVxObj&>(page.m_montage) = copy;
        page.m_montage.m_face = copy.m_face;
        sheet.AddPage(&page);
        if (sheet.SetupPages(this, VX_PAGE_COLOR | VX_PAGE_POSITION) != IDOK)
            return FALSE;
        copy.m_face = page.m_montage.m_face;
    }
    // Takes just the face back from the copy.
    CopyStyleFrom(&copy, 0x80000000u);
    if (!m_document) {
        CRect r(m_rect);
        r.NormalizeRect();
        // An object that is not yet in a document may have no size. A rectangle that is a single
        // point becomes 1440 x 1440 around that point.
        if (r.IsRectEmpty()) {
            r.InflateRect(720, 720);
            m_rect = r;
        }
    }
    // Makes the accepted face the starting point for the next montage.
    SaveStyleToPanel(UINT(-1), 0, nullptr);
    return TRUE;
}

void CMontageObj::Serialize(CArchive& ar)
{
    CVxObj::Serialize(ar);
    MontageSerializeFace(ar, m_face);
    // The record stores variants as unsigned words without checking them, so they are limited
    // before anything computes a glyph code from them.
    if (!ar.IsStoring())
        ClampFace(m_face);
}

// The montage's own part is 140 bytes after the common record: 13 boxes of 8 bytes up to 104, 13
// variant words up to 130, the face type at 130, the race at 132 and four effect bytes from 136.
// The result is the number of bytes used, or 0 when the data is too short.
int CMontageObj::ReadLegacy(const BYTE* data, std::size_t size, const LegacyRecordHeader& header, int version)
{
    const int base = VxReadLegacyCommonRecord(*this, data, size, header);
    if (base == 0 || size < std::size_t(base) + 140)
        return 0;
    const BYTE* own = data + base;
    for (int p = 0; p < VX_MONTAGE_PARTS; ++p) {
        const BYTE* b = own + p * 8;
        m_face.boxes[p] = RECT{Le16s(b), Le16s(b + 2), Le16s(b + 4), Le16s(b + 6)};
        m_face.variants[p] = Le16s(own + 104 + p * 2);
    }
    m_face.faceType = Le16s(own + 130);
    m_face.race = Le16s(own + 132);
    // Taken before ClampFace sets the race to 1, so the stored word survives in the style.
    m_face.style = m_face.race;
    for (int e = 0; e < 4; ++e)
        m_face.effects[e] = own[136 + e];
    if (version < 49) {
        m_face.style = 0;
        m_face.effects[0] = 0;
        m_face.effects[1] = 0;
        m_face.effects[3] = 0;
        // In these versions the age effect is the tens digit of the glasses number: 18 gives 1 and
        // 37 gives 3. This has to happen before ClampFace, which cuts the glasses number down to
        // 20.
        const int glasses = m_face.variants[VX_PART_EYEGLASSES];
        m_face.effects[2] = glasses >= 18 ? glasses / 10 : 0;
        // The variants of those files number the glyphs of our fonts as they are: the
        // conversion tables of the older numbering are the identity here.
    }
    ClampFace(m_face);
    return base + 140;
}

BOOL CMontageObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    if (storing) {
        vx::XmlElement style = file->CreateChildElement(u"image:faceStyle", element);
        if (!style)
            return FALSE;
        // The race is written as 1 whatever the member holds, in line with ClampFace.
        XmlSetAttrEnum(u"race", 1, kRaces, style);
        XmlSetAttrEnum(u"feature", m_face.faceType, kFeatures, style);
        XmlSetAttrInt(u"effectBright", m_face.effects[0], style);
        XmlSetAttrInt(u"effectSunburn", m_face.effects[1], style);
        XmlSetAttrInt(u"effectAge", m_face.effects[2], style);
        XmlSetAttrInt(u"effectAngle", m_face.effects[3], style);
        for (int p = 0; p < VX_MONTAGE_PARTS; ++p) {
            CString name;
            name.Format(u"%s:face%s", u"image", kParts[p].xmlName);
            vx::XmlElement e = file->CreateChildElement(name, style);
            if (!e)
                return FALSE;
            const RECT& r = m_face.boxes[p];
            CString rect;
            rect.Format(u"%s %s %s %s", XmlFormatLength(r.left).GetString(), XmlFormatLength(r.top).GetString(),
                        XmlFormatLength(r.right).GetString(), XmlFormatLength(r.bottom).GetString());
            XmlSetAttrString(u"rect", rect, e);
            XmlSetAttrInt(u"value", m_face.variants[p], e);
        }
        return TRUE;
    }
    vx::XmlElement style = XmlGetChildElement(element, u"image:faceStyle", 0);
    // Without a face element the object keeps the face it already has, and that still counts as
    // success.
    if (!style)
        return TRUE;
    m_face.race = XmlGetAttrEnum(u"race", style, kRaces, 1);
    // Read ahead of the parts, because the fallback box below depends on the face type.
    m_face.faceType = std::clamp(XmlGetAttrEnum(u"feature", style, kFeatures, 0), 0, VX_MONTAGE_FACE_TYPES - 1);
    const char16_t* effects[4] = {u"effectBright", u"effectSunburn", u"effectAge", u"effectAngle"};
    for (int e = 0; e < 4; ++e)
        m_face.effects[e] = std::clamp(int(XmlGetAttrInt(effects[e], style, 0)), 0, kEffectMax[e]);
    for (int p = 0; p < VX_MONTAGE_PARTS; ++p) {
        CString name;
        name.Format(u"image:face%s", kParts[p].xmlName);
        vx::XmlElement e = XmlGetChildElement(style, name, 0);
        if (!e)
            continue;
        const CString rect = XmlGetAttrString(u"rect", e, CString());
        // Starts from the present box, so coordinates missing from the text keep their values.
        RECT box = m_face.boxes[p];
        LONG* coords[4] = {&box.left, &box.top, &box.right, &box.bottom};
        int token = 0;
        for (int start = 0; start < rect.GetLength() && token < 4;) {
            int end = rect.Find(u' ', start);
            if (end < 0)
                end = rect.GetLength();
            // Several spaces in a row give empty pieces, which are skipped without using up a
            // coordinate.
            if (end > start)
                *coords[token++] = XmlParseLength(rect.Mid(start, end - start));
            start = end + 1;
        }
        CRect n(box);
        n.NormalizeRect();
        // A missing rectangle, or one without width or height such as four zeros, falls back to
        // the default box. Any other is moved into the square at its own size.
        if (rect.IsEmpty() || n.IsRectEmpty()) {
            box = MontageDefaultBox(m_face.faceType, p);
        } else {
            KeepInDesign(box);
        }
        m_face.boxes[p] = box;
        // A missing value reads as 0 and is raised to the part's lowest variant, so the head
        // becomes 1.
        m_face.variants[p] = ClampVariant(p, int(XmlGetAttrInt(u"value", e, 0)));
    }
    return TRUE;
}

// ---- boxes and shapes -----------------------------------------------------------------------

BOOL CMontageObj::LayoutPart(int part, const RECT& area, MontagePartLayout& out) const
{
    if (part < 0 || part >= VX_MONTAGE_PARTS)
        return FALSE;
    const int q = QuarterTurns(m_angle);
    const DesignMap map(area);
    CRect box(map.Map(TurnInDesign(m_face.boxes[part], q)));
    box.NormalizeRect();
    // The box is handed out even when the result is FALSE for being too small; the glyph size,
    // anchor and escapement are filled in only on success.
    out.box = box;
    if (box.Width() <= 2 || box.Height() <= 2)
        return FALSE;
    // The glyph is measured upright, so for a sideways face its width runs along the box's height:
    // a box of 40 x 60 asks for a glyph 60 wide and 40 high.
    const bool sideways = q == 1 || q == 3;
    out.glyphWidth = sideways ? box.Height() : box.Width();
    out.glyphHeight = sideways ? box.Width() : box.Height();
    switch (q) {
    case 1:
        out.anchor = POINT{box.right, (box.top + box.bottom) / 2};
        break;
    case 2:
        out.anchor = POINT{(box.left + box.right) / 2, box.bottom};
        break;
    case 3:
        out.anchor = POINT{box.left, (box.top + box.bottom) / 2};
        break;
    default:
        out.anchor = POINT{(box.left + box.right) / 2, box.top};
        break;
    }
    out.escapement = m_angle ? (360 - m_angle) * 10 : 0;
    return TRUE;
}

RECT CMontageObj::GetPartBox(int part) const
{
    // Maps the upright box; unlike LayoutPart, this ignores the object's angle.
    const DesignMap map(m_rect);
    return map.Map(m_face.boxes[std::clamp(part, 0, VX_MONTAGE_PARTS - 1)]);
}

void CMontageObj::SetPartBox(int part, const RECT& box)
{
    if (part < 0 || part >= VX_MONTAGE_PARTS)
        return;
    // Goes back from object to design units, the reverse of GetPartBox, and then shifts the box
    // into the square without changing its size.
    const DesignMap map(m_rect);
    RECT design{map.BackX(box.left), map.BackY(box.top), map.BackX(box.right), map.BackY(box.bottom)};
    KeepInDesign(design);
    m_face.boxes[part] = design;
}

void CMontageObj::MovePart(int part, int dx, int dy)
{
    if (part < 0 || part >= VX_MONTAGE_PARTS)
        return;
    RECT& r = m_face.boxes[part];
    // The distances are in design units, not in the units of the object's rectangle.
    OffsetRect(&r, dx, dy);
    KeepInDesign(r);
}

void CMontageObj::ApplyPartShape(int part, int shape)
{
    if (part < 0 || part >= VX_MONTAGE_PARTS || shape < VX_SHAPE_NORMAL || shape > VX_SHAPE_TALLER)
        return;
    const RECT current = m_face.boxes[part];
    // The size is built from the default and just the centre comes from the present box, so
    // choosing the same shape twice does not grow the part twice.
    const RECT def = MontageDefaultBox(m_face.faceType, part);
    const int w = def.right - def.left, h = def.bottom - def.top;
    const int cx = (current.left + current.right) / 2, cy = (current.top + current.bottom) / 2;
    RECT r{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
    // A side moves by a sixteenth. The average mouth is 117 x 48, so sx is 7 and sy is 3: bigger
    // gives 131 x 54, wider 131 x 46 and taller 111 x 54.
    const int sx = w >> 4, sy = h >> 4;
    switch (shape) {
    case VX_SHAPE_BIGGER:
        InflateRect(&r, sx, sy);
        break;
    case VX_SHAPE_SMALLER:
        InflateRect(&r, -sx, -sy);
        break;
    case VX_SHAPE_WIDER:
        InflateRect(&r, sx, -(sy / 2));
        break;
    case VX_SHAPE_TALLER:
        InflateRect(&r, -(sx / 2), sy);
        break;
    default:
        break;
    }
    // The nose changes shape upward, with its lower edge staying where it was.
    if (part == VX_PART_NOSE)
        OffsetRect(&r, 0, current.bottom - r.bottom);
    m_face.boxes[part] = r;
}

int CMontageObj::GetPartShape(int part) const
{
    if (part < 0 || part >= VX_MONTAGE_PARTS)
        return -1;
    const RECT& c = m_face.boxes[part];
    const RECT d = MontageDefaultBox(m_face.faceType, part);
    const int cw = c.right - c.left, ch = c.bottom - c.top;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    // Compares sizes alone, so a moved part keeps its shape. The order of the tests matters: once
    // both-larger and both-smaller are ruled out, a greater width alone means wider and a greater
    // height alone means taller. A part smaller in one direction and equal in the other gives -1.
    if (cw == dw && ch == dh)
        return VX_SHAPE_NORMAL;
    if (cw > dw && ch > dh)
        return VX_SHAPE_BIGGER;
    if (cw < dw && ch < dh)
        return VX_SHAPE_SMALLER;
    if (cw > dw)
        return VX_SHAPE_WIDER;
    if (ch > dh)
        return VX_SHAPE_TALLER;
    return -1;
}

void CMontageObj::ResetParts()
{
    // Boxes and face type stay as they are; the head goes to variant 1 and the rest to 0.
    for (int p = 0; p < VX_MONTAGE_PARTS; ++p)
        m_face.variants[p] = kParts[p].lowest;
    for (std::int32_t& e : m_face.effects)
        e = 0;
}

void CMontageObj::SetVariant(int part, int variant, BOOL together)
{
    if (part < 0 || part >= VX_MONTAGE_PARTS)
        return;
    m_face.variants[part] = ClampVariant(part, variant);
    const int partner = kParts[part].partner;
    // The partner is limited by its own range. Partners point at each other, so either eye or ear
    // can be the one that is set.
    if (together && partner >= 0)
        m_face.variants[partner] = ClampVariant(partner, variant);
}

// ---- drawing --------------------------------------------------------------------------------

void CMontageObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    CRect rect(m_rect);
    rect.NormalizeRect();
    if (m_contentSet) {
        if (!dc->IsPrinting())
            FillRectBackground(dc, 19000);
        CVxObj::Draw(dc, flags);
        return;
    }
    if (!rect.IsRectEmpty() && IsMontageAvailable()) {
        CRect device(rect);
        // The layout works in device units, so the rectangle is converted before DevicePixels
        // takes over the dc.
        dc->LPtoDP(&device);
        device.NormalizeRect();
        CVxGdi gdi;
        gdi.Prepare(dc, this, flags, FALSE);
        {
            vx::objdraw::DevicePixels pixels(dc);
            const COLORREF outline = GetDrawColor(2, dc, flags);
            // Hair and face colour are read back from the dc, where Prepare has put them, so this
            // must come after Prepare and before the loop changes the text colour.
            const COLORREF hair = dc->GetTextColor();
            const COLORREF face = dc->GetBkColor();
            dc->SetTextAlign(TA_CENTER | TA_TOP);
            dc->SetBkMode(TRANSPARENT);
            for (int part : kMontageDrawOrder) {
                const int variant = m_face.variants[part];
                if (variant <= 0)
                    continue;
                const MontagePartInfo& info = kParts[part];
                MontagePartLayout layout;
                if (!LayoutPart(part, device, layout))
                    continue;
                const POINT anchor = layout.anchor;
                const WCHAR ch = FaceChar(info.firstChar + variant - 1);
                CFont font;
                if (!FitFont(dc, font, part, ch, layout.glyphWidth, layout.glyphHeight, layout.escapement))
                    continue;
                // Saved and restored around each part: this undoes the clipping and colours, and
                // takes the font out of the dc before it is destroyed at the end of the pass.
                const int saved = dc->SaveDC();
                dc->IntersectClipRect(&device);
                dc->SelectObject(&font);
                dc->SetTextColor((info.flags & VX_PART_HAIR_COLOR) ? hair : outline);
                // Parts with a fill have a second glyph for their inner area, drawn in the face
                // colour beneath the outline. The font keeps it at a fixed distance: head variant
                // 1 is code 191 with its fill at 128, ear variant 1 is 241 with its fill at 227.
                if (info.flags & VX_PART_FILL) {
                    const COLORREF kept = dc->GetTextColor();
                    dc->SetTextColor(face);
                    if (part == VX_PART_HEAD) {
                        const WCHAR base = FaceChar(0x7D);
                        dc->TextOut(anchor.x, anchor.y, &base, 1);
                        if (m_face.effects[1]) {
                            const WCHAR burn = FaceChar(0x7E);
                            dc->SetTextColor(outline);
                            dc->TextOut(anchor.x, anchor.y, &burn, 1);
                            dc->SetTextColor(face);
                        }
                    }
                    const int code = info.firstChar + variant - 1;
                    const WCHAR fill = FaceChar(part == VX_PART_HEAD ? code - 63 : code - 14);
                    dc->TextOut(anchor.x, anchor.y, &fill, 1);
                    dc->SetTextColor(kept);
                    // Drawn after the fill, which would otherwise cover it, and in the restored
                    // outline colour. Effects 1 to 5 select codes 0x77 to 0x7B.
                    if (part == VX_PART_HEAD && m_face.effects[2]) {
                        const WCHAR age = FaceChar(0x76 + m_face.effects[2]);
                        dc->TextOut(anchor.x, anchor.y, &age, 1);
                    }
                }
                dc->TextOut(anchor.x, anchor.y, &ch, 1);
                dc->RestoreDC(saved);
            }
        }
        gdi.Restore(dc);
    }
    CVxObj::Draw(dc, flags);
}

void CMontageObj::DrawSinglePart(CDC* dc, int part, UINT)
{
    // Draws one part across the whole object rectangle, upright and without regard to its design
    // box or the angle.
    if (!dc || part < 0 || part >= VX_MONTAGE_PARTS || !IsMontageAvailable())
        return;
    const int variant = m_face.variants[part];
    CRect r(m_rect);
    r.NormalizeRect();
    if (variant <= 0 || r.Width() <= 2 || r.Height() <= 2)
        return;
    const MontagePartInfo& info = kParts[part];
    const WCHAR ch = FaceChar(info.firstChar + variant - 1);
    // The head is made 3 units shorter and set 2 lower further down, which leaves a small margin
    // at both ends.
    int h = part == VX_PART_HEAD ? r.Height() - 3 : r.Height();
    int w = 0;
    if (part == VX_PART_EYEBROWS || part == VX_PART_EYEGLASSES) {
        // These flat parts get a fixed 3 to 1 shape: a height of 40 gives q = 10 and a glyph 90
        // wide and 30 high. What passes the rectangle is clipped. For other parts a width of 0
        // keeps the font's natural proportions.
        const int q = r.Height() / 4;
        h = 3 * q;
        w = 9 * q;
    }
    CFont font;
    if (h <= 0 || !FitFont(dc, font, part, ch, w, h, 0))
        return;
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&r);
    if (part == VX_PART_HAIR) {
        // A patch of face under the hairline.
        CBrush faceBrush;
        CPen thin;
        if (faceBrush.CreateSolidBrush(m_backColor) && thin.CreatePen(PS_SOLID, 1, m_logPen.lopnColor)) {
            dc->SelectObject(&faceBrush);
            dc->SelectObject(&thin);
            const int bw = r.Width() / 3, bh = r.Height() / 3;
            dc->Rectangle((r.left + r.right) / 2 - bw / 2, r.bottom - bh, (r.left + r.right) / 2 + bw / 2, r.bottom);
        }
    }
    dc->SelectObject(&font);
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor((info.flags & VX_PART_HAIR_COLOR) ? m_logBrush.lbColor : m_logPen.lopnColor);
    dc->TextOut((r.left + r.right) / 2, r.top + (part == VX_PART_HEAD ? 2 : 0), &ch, 1);
    dc->RestoreDC(saved);
}
