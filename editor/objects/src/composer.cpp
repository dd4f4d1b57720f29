// The picture composer object, its panel and its records.
#include "vx/objects/composer.h"

#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/legacyimport.h"
#include "vx/document/propsheetobj.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/object/archive.h"
#include "vx/objects/composerdlg.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/shapeset.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <chrono>

IMPLEMENT_DYNCREATE(CPictPanel, CVxPanel)
IMPLEMENT_SERIAL(CPictObj, CVxObj, 0)

const char16_t* const kPictCategoryKeywords =
    u"FACECHILD=0,FACEADULT,FACEVAR,PROFILE,HEADBODY,ANIMAL,CREATURE,EVENTS,UTILITIES,VEHICLE,FOOD,SPORTS,BABY,OTHERS";

namespace {

constexpr const char16_t* kSection = u"Objects\\MakePicture";
constexpr UINT kTypeName = 23369;

// Each row ends with the number of parts and their row numbers in kParts; where there is one part,
// the second number is filler that is not read. The rows must keep the order of
// kPictCategoryKeywords, because the same category number indexes both. FACECHILD, for example, is
// category 0 and combines part rows 0 and 3, and row 3 is shared by the first three categories.
const PictCategoryInfo kCategories[VX_PICT_CATEGORIES] = {
    {u"FACECHILD", 23355, 2, {0, 3}}, {u"FACEADULT", 23354, 2, {1, 3}}, {u"FACEVAR", 23356, 2, {2, 3}},
    {u"PROFILE", 23360, 2, {4, 5}},   {u"HEADBODY", 23358, 2, {6, 7}},  {u"ANIMAL", 23350, 1, {8, 0}},
    {u"CREATURE", 23352, 1, {9, 0}},  {u"EVENTS", 23353, 1, {10, 0}},   {u"UTILITIES", 23362, 1, {11, 0}},
    {u"VEHICLE", 23363, 1, {12, 0}},  {u"FOOD", 23357, 1, {13, 0}},     {u"SPORTS", 23361, 1, {14, 0}},
    {u"BABY", 23351, 1, {15, 0}},     {u"OTHERS", 23359, 1, {16, 0}},
};

// Rows 0 to 7 belong to two-part categories and allow the value 0, which leaves that part out.
// Rows 8 to 16 are the sole part of their category and start at 1, so a value within the range
// yields a shape. Both parts of a pair must have the same collection, since Draw opens one shape
// set for the two.
const PictPartInfo kParts[VX_PICT_PART_ROWS] = {
    {23366, 1, 251, 0, 36, {0, 0, 55, 55}},   {23366, 1, 301, 0, 60, {0, 0, 55, 55}},
    {23366, 1, 401, 0, 20, {0, 0, 55, 55}},   {23365, 1, 101, 0, 133, {14, 24, 42, 55}},
    {23366, 1, 501, 0, 32, {0, 0, 54, 55}},   {23365, 1, 551, 0, 24, {10, 24, 28, 55}},
    {23367, 2, 601, 0, 52, {0, 0, 55, 35}},   {23364, 2, 701, 0, 78, {0, 24, 55, 55}},
    {23368, 3, 801, 1, 72, {0, 0, 55, 55}},   {23368, 3, 901, 1, 29, {0, 0, 55, 55}},
    {23368, 3, 951, 1, 20, {0, 0, 55, 55}},   {23368, 3, 1001, 1, 31, {0, 0, 55, 55}},
    {23368, 3, 1051, 1, 23, {0, 0, 55, 55}},  {23368, 3, 1101, 1, 41, {0, 0, 55, 55}},
    {23368, 3, 1151, 1, 35, {0, 0, 55, 55}},  {23368, 3, 1301, 1, 10, {0, 0, 55, 55}},
    {23368, 3, 1201, 1, 48, {0, 0, 55, 55}},
};

vx::PictPropertiesDialog& PictDialog()
{
    // A static local is constructed on first use, so a dialog can be installed even during the
    // start-up of other static objects. While it is empty, EditProperties shows its own sheet.
    static vx::PictPropertiesDialog dialog;
    return dialog;
}

int ValidCategory(int c) { return std::clamp(c, 0, VX_PICT_CATEGORIES - 1); }

int ClampValue(int row, int v) { return std::clamp(v, int(kParts[row].lowest), int(kParts[row].highest)); }

WORD ReadWord(CArchive& ar)
{
    WORD v = 0;
    ar >> v;
    return v;
}

// Joins the bytes low one first, whatever the host's byte order, then sign-extends: FF FF gives
// -1, not 65535.
int Le16s(const BYTE* p) { return int(std::int16_t(WORD(p[0] | (p[1] << 8)))); }

void CopySettings(CPictObj& dst, const CPictObj& src)
{
    // Covers only the category and the values. Rectangle, colours and the rest travel by the
    // CVxObj assignment, which callers make separately.
    dst.m_category = src.m_category;
    std::copy(std::begin(src.m_values), std::end(src.m_values), dst.m_values);
}

} // namespace

const PictCategoryInfo& PictCategory(int category) { return kCategories[ValidCategory(category)]; }

const PictPartInfo& PictPart(int row) { return kParts[std::clamp(row, 0, VX_PICT_PART_ROWS - 1)]; }

// ---- generator ------------------------------------------------------------------------------

std::uint32_t& vx::PictRandomState()
{
    // Zero means not yet seeded. It is also a dead end for the generator, as zero times the
    // multiplier stays zero, so StartPictRandom has to run before RandomChoice for the choice to
    // vary.
    static std::uint32_t state = 0;
    return state;
}

void vx::StartPictRandom()
{
    std::uint32_t& state = PictRandomState();
    // Seeding only from zero keeps a sequence that is already running from starting over.
    if (state == 0)
        {
        // The milliseconds since the system started, as the tick count counts them.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        state = std::uint32_t(std::uint64_t(ms.count()) / 100);
    }
}

void vx::SetPictPropertiesDialog(PictPropertiesDialog dialog) { PictDialog() = std::move(dialog); }

// ---- panel ----------------------------------------------------------------------------------

void CPictPanel::LoadDefaults()
{
    CVxPanel::LoadDefaults();
    const auto& p = vx::CurrentProfile();
    // With nothing stored yet, the panel starts at category 0 with each value at 1.
    m_category = int(p.GetProfileIntW(kSection, u"Category", 0));
    for (int i = 0; i < 4; ++i) {
        CString key;
        key.Format(u"Value%d", i + 1);
        m_values[i] = int(p.GetProfileIntW(kSection, key, 1));
    }
}

void CPictPanel::SaveDefaults()
{
    CVxPanel::SaveDefaults();
    const auto& p = vx::CurrentProfile();
    p.WriteProfileInt(kSection, u"Category", m_category);
    for (int i = 0; i < 4; ++i) {
        CString key;
        key.Format(u"Value%d", i + 1);
        p.WriteProfileInt(kSection, key, m_values[i]);
    }
}

void CPictPanel::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << WORD(m_category);
        for (int v : m_values)
            ar << WORD(v);
        // This trailing zero is part of the record. The loading branch reads and drops it so that
        // the next item in the archive starts at the right place.
        ar << DWORD(0);
        return;
    }
    m_category = ReadWord(ar);
    for (int& v : m_values)
        v = ReadWord(ar);
    DWORD ignored = 0;
    ar >> ignored;
}

CPictPanel* GetPictPanel()
{
    // The first call creates the panel and loads its stored defaults before registering it; later
    // calls find the registered one.
    if (auto* panel = static_cast<CPictPanel*>(vx::FindPanelExact(RUNTIME_CLASS(CPictPanel))))
        return panel;
    auto* panel = new CPictPanel;
    panel->LoadDefaults();
    vx::AddPanel(panel);
    return panel;
}

// ---- object ---------------------------------------------------------------------------------

CPictObj::CPictObj() { LoadStyleFromPanel(UINT(-1), 0, nullptr); }

// A new object starts with the panel's current settings. Inside the constructor the virtual
// GetPanel call resolves to this class's own version.
CPictObj::CPictObj(const RECT& r) : CVxObj(r) { LoadStyleFromPanel(UINT(-1), 0, nullptr); }

void CPictObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(kTypeName);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

CVxPanel* CPictObj::GetPanel() { return GetPictPanel(); }

UINT CPictObj::HasStyle(UINT mask) { return mask & 41; }

BOOL CPictObj::CopyStyleFrom(CVxObj* src, UINT mask)
{
    BOOL result = FALSE;
    // The mask selects two groups. A mask with its top bit clear concerns the base attributes
    // only, 0x80000000 alone concerns only the category and values, and -1 takes both. The two
    // panel methods below split it the same way.
    if (mask == UINT(-1) || int(mask) >= 0)
        result = CVxObj::CopyStyleFrom(src, mask);
    // A source of another class yields null here, so base attributes can still be copied from it
    // while the picture settings stay as they are.
    auto* from = DYNAMIC_DOWNCAST(CPictObj, src);
    if (from && (mask == UINT(-1) || mask == 0x80000000u)) {
        CopySettings(*this, *from);
        result = TRUE;
    }
    return result;
}

BOOL CPictObj::LoadStyleFromPanel(UINT mask, int part, CVxPanel* panel)
{
    if (!panel)
        panel = GetPanel();
    BOOL result = FALSE;
    if (mask == UINT(-1) || int(mask) >= 0)
        result = CVxObj::LoadStyleFromPanel(mask, part, panel);
    auto* pictures = DYNAMIC_DOWNCAST(CPictPanel, panel);
    if (pictures && (mask == UINT(-1) || mask == 0x80000000u)) {
        m_category = pictures->m_category;
        std::copy(std::begin(pictures->m_values), std::end(pictures->m_values), m_values);
        result = TRUE;
    }
    return result;
}

BOOL CPictObj::SaveStyleToPanel(UINT mask, int part, CVxPanel* panel)
{
    if (!panel)
        panel = GetPanel();
    BOOL result = FALSE;
    if (mask == UINT(-1) || int(mask) >= 0)
        result = CVxObj::SaveStyleToPanel(mask, part, panel);
    // A panel of another class receives the base attributes only.
    auto* pictures = DYNAMIC_DOWNCAST(CPictPanel, panel);
    if (pictures && (mask == UINT(-1) || mask == 0x80000000u)) {
        pictures->m_category = m_category;
        std::copy(std::begin(m_values), std::end(m_values), pictures->m_values);
        result = TRUE;
    }
    return result;
}

CVxObj* CPictObj::Clone()
{
    auto* p = new CPictObj(m_rect);
    static_cast<CVxObj&>(*p) = *this;
    // The constructor has just filled the copy from the panel, so the settings must be copied
    // after it to replace those defaults.
    p->CopyStyleFrom(this, UINT(-1));
    return p;
}

INT_PTR CPictObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    case VxQuery::DrawRect: {
        CRect r(m_rect);
        r.NormalizeRect();
        // Answers with the largest centred square. A rectangle of 100 by 60 at the origin has side
        // 60 and left edge (100 - 60) / 2 = 20, giving 20, 0, 80, 60.
        const int side = std::min(r.Width(), r.Height());
        const int l = r.left + (r.Width() - side) / 2, t = r.top + (r.Height() - side) / 2;
        if (out)
            *static_cast<RECT*>(out) = RECT{l, t, l + side, t + side};
        return 1;
    }
    case VxQuery::IsPicture:
    case VxQuery::KeepsAspect:
        return 1;
    case VxQuery::StyleKind:
        return 85;
    case VxQuery::PlaceholderKind:
        if (m_contentSet)
            return 2;
        break;
    case VxQuery::ChangeImage:
        return 1025;
    default:
        break;
    }
    return CVxObj::QueryState(code, arg, out);
}

// Values count from 1 and 0 means no shape. In category 0, value 5 for the first part gives 251 +
// 5 - 1 = 255. An index beyond the category's parts also gives 0.
int CPictObj::GetShapeNumber(int i) const
{
    const PictCategoryInfo& c = PictCategory(m_category);
    if (i < 0 || i >= c.partCount)
        return 0;
    const PictPartInfo& row = kParts[c.parts[i]];
    const int v = m_values[i];
    return v <= 0 ? 0 : row.firstShape + v - 1;
}

void CPictObj::RandomChoice(BOOL newCategory)
{
    std::uint32_t& state = vx::PictRandomState();
    // The category comes from the state as the previous call left it; the state is stepped only in
    // the loop below, once for each part.
    if (newCategory)
        m_category = int(state % VX_PICT_CATEGORIES);
    const PictCategoryInfo& c = PictCategory(m_category);
    for (int i = 0; i < c.partCount; ++i) {
        const PictPartInfo& row = kParts[c.parts[i]];
        // The product wraps at 32 bits before the remainder is taken. From state 1234 the new
        // state is 20739838; for part row 0, whose highest value is 36, the remainder by 37 is 6,
        // so the value is 6.
        state = std::uint32_t(std::uint32_t(state * 16807u) % 2147483647u);
        int v = int(std::uint16_t(state % (std::uint32_t(row.highest) + 1)));
        // The remainder can be 0, which rows starting at 1 do not allow, so it is raised to 1
        // there.
        if (v < row.lowest)
            v = row.lowest;
        m_values[i] = v;
    }
}

void CPictObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    if (m_contentSet) {
        FillRectBackground(dc, 19000);
        CVxObj::Draw(dc, flags);
        return;
    }
    const PictCategoryInfo& c = PictCategory(m_category);
    // The first part's collection picks the set for both parts, which works because paired rows in
    // kParts share a collection.
    CShapeSet shapes(200 + kParts[c.parts[0]].collection);
    CRect r(m_rect);
    r.NormalizeRect();
    r.DeflateRect(1, 1);
    // This flag keeps the picture square and centred, as the DrawRect query does, but measured
    // after the one-unit margin is taken off.
    if (flags & 0x8000) {
        const int side = std::min(r.Width(), r.Height());
        r = CRect(r.left + (r.Width() - side) / 2, r.top + (r.Height() - side) / 2, 0, 0);
        r.right = r.left + side;
        r.bottom = r.top + side;
    }
    CBrush brush;
    CPen pen;
    // The pen and brush are made before the DC is touched. If either fails or the rectangle is
    // empty, the shapes are skipped and the base drawing still runs.
    if (!r.IsRectEmpty() && brush.CreateSolidBrush(GetDrawColor(1, dc, flags)) && pen.CreatePen(PS_NULL, 0, 0)) {
        const int saved = dc->SaveDC();
        dc->SelectObject(&pen);
        dc->SelectObject(&brush);
        dc->SetPolyFillMode(WINDING);
        if (c.partCount == 1)
            shapes.DrawPieces(dc, GetShapeNumber(0), r, m_angle);
        else
            shapes.DrawRotatedPair(dc, GetShapeNumber(0), GetShapeNumber(1), r, m_angle);
        // Restoring puts the old pen, brush and fill mode back while the local pen and brush still
        // exist, so neither is destroyed while selected.
        dc->RestoreDC(saved);
    }
    CVxObj::Draw(dc, flags);
}

BOOL CPictObj::EditProperties()
{
    // Without a document, the call edits the defaults kept in the panel. An empty rectangle is
    // then grown by 720 on each side, so a point becomes a square of 1440.
    if (!m_document) {
        CRect r(m_rect);
        r.NormalizeRect();
        if (r.IsRectEmpty()) {
            r.InflateRect(720, 720);
            m_rect = r;
        }
    }
    // The picture settings are edited on a copy, so cancelling leaves the object's category and
    // values as they were.
    CPictObj copy(m_rect);
    static_cast<CVxObj&>(copy) = *this;
    CopySettings(copy, *this);
    if (const vx::PictPropertiesDialog& dialog = PictDialog()) {
        if (!dialog(copy))
            return FALSE;
    } else {
        CVxObjProperty sheet(kTypeName);
        CPictDlg page;
        static_cast<CVxObj&>(page.m_pict) = copy;
        CopySettings(page.m_pict, copy);
        sheet.AddPage(&page);
        if (sheet.SetupPages(this, VX_PAGE_COLOR | VX_PAGE_POSITION) != IDOK)
            return FALSE;
        CopySettings(copy, page.m_pict);
    }
    // This mask brings back only the category and values. Whatever else a dialog changes in the
    // copy is dropped.
    CopyStyleFrom(&copy, 0x80000000u);
    if (!m_document) {
        // The panel must receive the new settings before SaveDefaults, which writes the panel's
        // own fields to the profile.
        SaveStyleToPanel(UINT(-1), 0, nullptr);
        GetPanel()->SaveDefaults();
    }
    return TRUE;
}

void CPictObj::Serialize(CArchive& ar)
{
    CVxObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(0) << WORD(m_category);
        for (int v : m_values)
            ar << WORD(v);
        ar << DWORD(0);
        return;
    }
    ReadWord(ar);
    // Kept in range so that no table is read outside its rows.
    m_category = ValidCategory(int(std::int16_t(ReadWord(ar))));
    // Going through a signed 16-bit type brings a negative value back as negative after it was
    // written as a WORD.
    for (int& v : m_values)
        v = int(std::int16_t(ReadWord(ar)));
    DWORD ignored = 0;
    ar >> ignored;
}

int CPictObj::ReadLegacy(const BYTE* data, std::size_t size, const LegacyRecordHeader& header)
{
    const int base = VxReadLegacyCommonRecord(*this, data, size, header);
    // The object's own part takes 20 bytes after the common record, so with a base of 30 at least
    // 50 bytes are needed. Returning 0 reports failure; otherwise the result is the number of
    // bytes used.
    if (base == 0 || size < std::size_t(base) + 20)
        return 0;
    const BYTE* own = data + base;
    m_category = ValidCategory(Le16s(own + 2));
    // The values lie at offsets 4, 6, 8 and 10 of the object's own part, right after the category
    // at offset 2.
    for (int i = 0; i < 4; ++i)
        m_values[i] = Le16s(own + 4 + 2 * i);
    return base + 20;
}

BOOL CPictObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    const PictCategoryInfo* c = &PictCategory(m_category);
    if (storing) {
        vx::XmlElement style = file->CreateChildElement(u"image:pictureStyle", element);
        if (!style)
            return FALSE;
        XmlSetAttrEnum(u"category", ValidCategory(m_category), kPictCategoryKeywords, style);
        CString values;
        // Only the values the category uses are written, separated by single spaces, such as "5
        // 12" for a pair.
        for (int i = 0; i < c->partCount; ++i) {
            CString n;
            n.Format(i ? u" %d" : u"%d", m_values[i]);
            values += n;
        }
        XmlSetAttrString(u"value", values, style);
        return TRUE;
    }
    vx::XmlElement style = XmlGetChildElement(element, u"image:pictureStyle", 0);
    if (!style)
        return TRUE;
    m_category = ValidCategory(XmlGetAttrEnum(u"category", style, kPictCategoryKeywords, m_category));
    // The row has to be looked up again, because the category just read decides how many values
    // follow and what their limits are.
    c = &PictCategory(m_category);
    const CString values = XmlGetAttrString(u"value", style, CString());
    int i = 0;
    for (int start = 0; start < values.GetLength() && i < c->partCount;) {
        int end = values.Find(u' ', start);
        if (end < 0)
            end = values.GetLength();
        if (end > start) {
            // Each value is held to the range of its own part: in category 0, "40 7" loads as 36
            // and 7. Repeated spaces are skipped, and values missing from the text keep what the
            // object had.
            m_values[i] = ClampValue(c->parts[i], int(LbxParseLong(values.Mid(start, end - start))));
            ++i;
        }
        start = end + 1;
    }
    return TRUE;
}
