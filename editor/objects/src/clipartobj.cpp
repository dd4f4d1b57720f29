/*
 * Draws, edits, stores and exports a clip-art object whose picture is chosen by the
 * comma-separated text in m_originalName. One field of that text is a category key, which a static
 * table turns into a shape-set number cached in m_category; a negative number there means it has
 * yet to be found. Draw and the clipboard path through RenderDib meet in DrawContent, which shows
 * a placeholder for an empty name and otherwise draws from the shape set. A new non-empty name
 * needs m_category put back to -1, or the old set stays in use.
 */
#include "vx/objects/clipartobj.h"

#include "packeddib.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxfile.h"
#include "vx/document/propsheetobj.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/object/archive.h"
#include "vx/objects/clipartdlg.h"
#include "vx/objects/clipartindex.h"
#include "vx/objects/shapeset.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/res.h"

#include <QtGui/QImage>

#include <algorithm>
#include <cstring>

IMPLEMENT_SERIAL(CClipartObj, CImageObj, VX_SCHEMA_PICTURE_KINDS | VERSIONABLE_SCHEMA)
IMPLEMENT_DYNCREATE(CClipartPanel, CVxPanel)

namespace {

constexpr UINT kPlaceholderBitmap = 19000;
constexpr UINT kCfDib = 8;

vx::ClipartSheetRunner g_sheetRunner = nullptr;

} // namespace

const std::vector<VxClipartCategoryRow>& ClipartCategoryTable()
{
    // Built once, on the first call, and handed out by reference. A key and its MONOCHROME partner
    // share one number, so STAR and STARMONOCHROME both lead to set 207.
    static const std::vector<VxClipartCategoryRow> table = {
        {u"CLIPSHAPE", 205},
        {u"DIRECTION", 206}, {u"DIRECTIONMONOCHROME", 206},
        {u"STAR", 207}, {u"STARMONOCHROME", 207},
        {u"BUILDING", 208}, {u"BUILDINGMONOCHROME", 208},
        {u"HOSPITAL", 209}, {u"HOSPITALMONOCHROME", 209},
        {u"LABORATORY", 210}, {u"LABORATORYMONOCHROME", 210},
        {u"OFFICE", 211}, {u"OFFICEMONOCHROME", 211},
        {u"SPORTS", 212}, {u"SPORTSMONOCHROME", 212},
        {u"VEHICLE", 213}, {u"VEHICLEMONOCHROME", 213},
        {u"VIDEO", 214}, {u"VIDEOMONOCHROME", 214},
        {u"WEATHER", 215}, {u"WEATHERMONOCHROME", 215},
        {u"ANIMAL", 216}, {u"ANIMALMONOCHROME", 216},
        {u"BIRD", 217}, {u"BIRDMONOCHROME", 217},
        {u"EVENT", 218}, {u"EVENTMONOCHROME", 218},
        {u"FISH", 219}, {u"FISHMONOCHROME", 219},
        {u"FOOD", 220}, {u"FOODMONOCHROME", 220},
        {u"INSECT", 221}, {u"INSECTMONOCHROME", 221},
        {u"PLANT", 222}, {u"PLANTMONOCHROME", 222},
        {u"TOOL", 223}, {u"TOOLMONOCHROME", 223},
        {u"HUMAN", 224}, {u"HUMANMONOCHROME", 224},
        {u"STORE", 225}, {u"STOREMONOCHROME", 225},
        {u"TOY", 226}, {u"TOYMONOCHROME", 226},
        {u"PARTS705C", 227}, {u"PARTS705CMONOCHROME", 227},
        {u"PARTSVM300", 228}, {u"PARTSVM300MONOCHROME", 228},
        {u"SIGN", 229}, {u"SIGNMONOCHROME", 229},
        {u"VX4_ADD", 230},
        {u"VX4_KIGOU", 231},
        {u"VX4_KIGOU2", 232},
        {u"ELECTRICAL", 233},
        {u"AUDIOVISUAL", 234},
    };
    return table;
}

int LookUpClipartCategory(const CString& key)
{
    const auto& table = ClipartCategoryTable();
    // Searched from the end; keys are unique, so the direction does not matter.
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (key == it->key)
            return it->number;
    // An unknown key gives -1, on which DrawClipart draws nothing.
    return -1;
}

int LookUpBuiltInClipArt(const CString& entry)
{
    return LookUpClipartCategory(GetCsvField(entry, 2));
}

namespace vx {
void SetClipartSheetRunner(ClipartSheetRunner runner)
{
    g_sheetRunner = runner;
}
} // namespace vx

CClipartObj::CClipartObj()
{
    // Style 5 is PS_NULL in GDI, so a new object starts with no outline.
    m_logPen.lopnStyle = 5;
}

CClipartObj::CClipartObj(const RECT& r, int flag) : CImageObj(r, flag)
{
    m_logPen.lopnStyle = 5;
}

void CClipartObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(kTypeNameId);
}

UINT CClipartObj::HasStyle(UINT mask)
{
    return mask & (VX_STYLE_BRUSH | VX_STYLE_BKCOLOR | VX_STYLE_COLORS | VX_STYLE_ROTATE);
}

CVxObj* CClipartObj::Clone()
{
    auto* o = new CClipartObj;
    // The assignment through CImageObj covers only the base part, so the two fields of this class
    // are copied by hand. The caller owns the new object.
    o->m_category = m_category;
    o->m_categoryName = m_categoryName;
    *static_cast<CImageObj*>(o) = *this;
    return o;
}

// Finds the set number on first need and keeps it. For the name "a,STAR,7" the first comma is at
// 1, the rest is "STAR,7", the cut at its comma leaves "STAR", and the table gives 207. A name
// without a comma gives -1, and since -1 also means unresolved, the next call searches again.
int CClipartObj::ResolveCategory()
{
    if (m_category < 0) {
        // The text between the first and the second comma (the rest without a second one).
        const int first = m_originalName.Find(u',');
        CString key;
        if (first >= 0) {
            key = m_originalName.Mid(first + 1);
            const int second = key.Find(u',');
            if (second >= 0)
                key = key.Left(second);
        }
        m_category = first >= 0 ? LookUpClipartCategory(key) : -1;
    }
    return m_category;
}

void CClipartObj::DrawClipart(CDC* dc, const RECT& rect, UINT flags, COLORREF background)
{
    if (ResolveCategory() < 0)
        return;
    CShapeSet set(m_category);
    // COLORREF(-1) stands for no background, leaving what is already on the DC visible around the
    // shape.
    if (background != COLORREF(-1))
        dc->FillSolidRect(&rect, background);
    CRect r(rect);
    r.DeflateRect(1, 1);
    const int item = GetBuiltInShapeParam(m_originalName);
    // Without flag 0x40 the shape takes the object's own two colours, and the DC's text and
    // background colours are set to black and white for the call, then put back. With the flag it
    // is drawn in plain black on white.
    if (!(flags & 0x40)) {
        const COLORREF oldText = dc->SetTextColor(0x000000);
        const COLORREF oldBack = dc->SetBkColor(0xFFFFFF);
        set.DrawTwoTone(dc, item, r, 0, m_angle, m_logBrush.lbColor, m_backColor);
        dc->SetBkColor(oldBack);
        dc->SetTextColor(oldText);
    } else {
        set.DrawTwoTone(dc, item, r, 1, m_angle, 0x000000, 0xFFFFFF);
    }
}

void CClipartObj::DrawContent(CDC* dc, const RECT& rect, UINT flags, COLORREF background)
{
    // The name is tested before the category because a cached number can outlast a name that
    // PasteData has emptied.
    if (m_originalName.IsEmpty()) {
        FillRectBackground(dc, kPlaceholderBitmap);
        return;
    }
    DrawClipart(dc, rect, flags, background);
}

void CClipartObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    CRect r(m_rect);
    r.NormalizeRect();
    // Drawing also stores the normalized rectangle, so a rectangle dragged backwards has ordered
    // corners afterwards.
    m_rect = r;
    if (r.Width() >= 1 && r.Height() >= 1)
        DrawContent(dc, r, flags);
    CVxObj::Draw(dc, flags);
}

BOOL CClipartObj::EditProperties()
{
    // An installed runner replaces the whole sheet. The cached category is not reset on this path,
    // so a runner that changes the name has to do that itself.
    if (g_sheetRunner)
        return g_sheetRunner(*this) == IDOK;
    CString title;
    GetTypeName(title);
    CVxObjProperty sheet(title.GetString());
    CClipArtDialog page(2, this);
    page.ApplyToObject(this, TRUE, TRUE);
    sheet.AddPage(&page);
    const INT_PTR result = sheet.SetupPages(this, 6);
    if (result == IDOK) {
        page.ApplyToObject(this, FALSE, TRUE);
        // The page may have changed the name, so the cached number is dropped and the next draw
        // looks it up again.
        m_category = -1;
    }
    return result == IDOK;
}

INT_PTR CClipartObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    case VxQuery::PasteFormat:
    case VxQuery::FieldTypes:
    case VxQuery::EmptyRect:
    case VxQuery::PictureColour:
    case VxQuery::AcceptsPaste:
        return 0;
    case VxQuery::PastePicture:
        return 1;
    case VxQuery::DrawRect:
        if (out) {
            CRect r(m_rect);
            r.NormalizeRect();
            *static_cast<RECT*>(out) = r;
        }
        return 1;
    case VxQuery::PlaceholderKind:
        return m_originalName.IsEmpty() ? 2 : 0;
    case VxQuery::ChangeImage:
        if (IsBoundToField() == 0)
            return 1025;
        return CImageObj::QueryState(code, arg, out);
    default:
        return CImageObj::QueryState(code, arg, out);
    }
}

BOOL CClipartObj::PasteData(void* data, UINT, int)
{
    // Only a null pointer is accepted, and it clears the picture: with the name empty, DrawContent
    // falls back to the placeholder.
    if (data)
        return FALSE;
    m_originalName.Empty();
    return TRUE;
}

std::vector<BYTE> CClipartObj::RenderDib()
{
    // The pixel size is the object's size divided by 3.8 and cut to a whole number, so a width of
    // 400 gives 105 pixels. Anything under 3.8, or a rectangle with swapped corners, gives zero or
    // less and an empty result.
    const int w = int(double(m_rect.right - m_rect.left) / 3.8);
    const int h = int(double(m_rect.bottom - m_rect.top) / 3.8);
    if (w <= 0 || h <= 0)
        return {};
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block destroys the DC before the image is converted, so nothing is still
        // attached to it when its pixels are read.
        CDC dc;
        if (!dc.AttachImage(&image))
            return {};
        DrawContent(&dc, CRect(0, 0, w, h), 0, 0xFFFFFF);
    }
    std::vector<BYTE> dib;
    vx::objdraw::PackedDibFromImage(image, dib);
    return dib;
}

BOOL CClipartObj::CacheClipboardData(void* sourcePtr, UINT)
{
    auto* source = static_cast<COleDataSource*>(sourcePtr);
    if (!source)
        return FALSE;
    const std::vector<BYTE> dib = RenderDib();
    if (dib.empty())
        return FALSE;
    source->CacheData(kCfDib, dib.data(), dib.size());
    return TRUE;
}

void CClipartObj::Serialize(CArchive& ar)
{
    CImageObj::Serialize(ar);
    if (ar.IsStoring()) {
        // The number is stored as 32 bits, then the name, both after the base data; loading has to
        // follow the same order.
        ar << std::int32_t(m_category);
        ar << m_categoryName;
        return;
    }
    std::int32_t category = -1;
    ar >> category;
    ar >> m_categoryName;
    m_category = category;
}

BOOL CClipartObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    if (storing) {
        vx::XmlElement style = file->CreateChildElement(u"image:clipartStyle", element);
        if (!style || !CImageObj::XmlExchange(file, style, TRUE))
            return FALSE;
        vx::XmlElement category = file->CreateChildElement(u"image:category", style);
        if (!category)
            return FALSE;
        XmlSetAttrInt(u"categoryId", m_category, category);
        XmlSetAttrString(u"categoryName", m_categoryName, category);
        return TRUE;
    }
    const vx::XmlElement style = XmlGetChildElement(element, u"image:clipartStyle", 0);
    if (!style)
        return TRUE;
    CImageObj::XmlExchange(file, style, FALSE);
    const vx::XmlElement category = XmlGetChildElement(style, u"image:category", 0);
    if (category) {
        // A missing id becomes -1, so the set is worked out from the name at the next draw.
        m_category = int(XmlGetAttrInt(u"categoryId", category, -1));
        m_categoryName = XmlGetAttrString(u"categoryName", category, CString());
    }
    return TRUE;
}

int CClipartObj::TakeLegacyImage(const VxLegacyImage&)
{
    return 1;
}
