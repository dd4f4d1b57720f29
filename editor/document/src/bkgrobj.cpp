/*
 * Keeps and draws a label's background, a rectangle filled with a plain colour, a pattern or a
 * texture. The brush record holds the choice: its style picks textures or turns the fill off, and
 * its hatch field carries the pattern or texture number. These values come from the profile, a
 * legacy record or XML, and Draw turns them into a fill.
 */
#include "vx/document/bkgrobj.h"

#include "vx/base/profile.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxobject.h"
#include "vx/document/objdraw.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/object/archive.h"
#include "vx/ui/res.h"

IMPLEMENT_SERIAL(CBkgrObj, CVxObj, 0)

namespace {
constexpr const char16_t* kSection = u"Objects\\BackGround";

DWORD Le32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }
} // namespace

// Starts unfilled: a null style together with hatch 0 is the one combination that Draw skips.
CBkgrObj::CBkgrObj()
{
    m_logBrush.lbStyle = BS_NULL;
    m_logBrush.lbColor = 0;
    m_logBrush.lbHatch = 0;
    m_backColor = 0xFFFFFF;
}

void CBkgrObj::Serialize(CArchive& ar)
{
    CVxObj::Serialize(ar);
    if (ar.IsStoring()) {
        // The brush is not written here. Loading must take the same two bytes that storing writes,
        // or whatever follows in the archive is read from the wrong position.
        ar << WORD(0);
    } else {
        WORD ignored = 0;
        ar >> ignored;
    }
}

void CBkgrObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(17800);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

UINT CBkgrObj::HasStyle(UINT mask) { return mask & 0x100D; }

// The caller owns the new object.
CVxObj* CBkgrObj::Clone()
{
    auto* b = new CBkgrObj;
    CopyObjectFrom(b, this);
    return b;
}

// Either a hatch number or a non-null style is enough, which is the reverse of the test that makes
// Draw return early.
BOOL CBkgrObj::HasFill() const { return m_logBrush.lbHatch != 0 || m_logBrush.lbStyle != BS_NULL; }

COLORREF CBkgrObj::GetPaperColor() const
{
    // Stricter than HasFill: the brush colour counts only when both style and hatch are set, and
    // white is the answer otherwise.
    return (m_logBrush.lbStyle != BS_NULL && m_logBrush.lbHatch != 0) ? m_logBrush.lbColor : RGB(255, 255, 255);
}

BOOL CBkgrObj::SetFromLegacyRecord(const BYTE* record, std::size_t size)
{
    // The last value read is four bytes at offset 82, so 86 bytes is the least that will do.
    if (!record || size < 86)
        return FALSE;
    // The record yields the two colours only, with their top bytes masked off. The style becomes
    // null and the hatch keeps its earlier value.
    m_logBrush.lbStyle = BS_NULL;
    m_logBrush.lbColor = Le32(record + 82) & 0x00FFFFFF;
    m_backColor = Le32(record + 78) & 0x00FFFFFF;
    return TRUE;
}

void CBkgrObj::LoadDefaults()
{
    const auto& p = vx::CurrentProfile();
    // The default style 1 is BS_NULL, so an empty profile gives no fill.
    m_logBrush.lbStyle = UINT(p.GetProfileIntW(kSection, u"BrushStyle", 1));
    m_logBrush.lbColor = GetProfileColor(kSection, u"BrushColor", 0);
    m_logBrush.lbHatch = ULONG_PTR(p.GetProfileIntW(kSection, u"BrushHatch", 0));
    m_backColor = GetProfileColor(kSection, u"BkColor", RGB(255, 255, 255));
    // Because the value is unsigned by now, a negative number in the profile is very large and is
    // caught here too.
    if (m_logBrush.lbStyle > 9)
        m_logBrush.lbStyle = BS_NULL;
}

void CBkgrObj::SaveDefaults()
{
    const auto& p = vx::CurrentProfile();
    p.WriteProfileInt(kSection, u"BrushStyle", int(m_logBrush.lbStyle));
    WriteProfileColor(kSection, u"BrushColor", m_logBrush.lbColor);
    p.WriteProfileInt(kSection, u"BrushHatch", int(m_logBrush.lbHatch));
    WriteProfileColor(kSection, u"BkColor", m_backColor);
}

void CBkgrObj::Draw(CDC* dc, UINT flags)
{
    if (!dc || (m_logBrush.lbHatch == 0 && m_logBrush.lbStyle == BS_NULL))
        return;
    m_ropMode = 13;
    CRect r(m_rect);
    // Works on a normalised copy, so m_rect keeps its own orientation.
    r.NormalizeRect();
    CVxGdi gdi;
    gdi.Prepare(dc, this, flags, FALSE);
    const int pattern = int(m_logBrush.lbHatch);
    // Styles 5 and 6 read the hatch as a texture number; with other styles a nonzero hatch is a
    // pattern number. Style 0 with hatch 0 reaches the plain colour, while style 1 with hatch 3 is
    // still drawn as pattern 3.
    if (m_logBrush.lbStyle == 5 || m_logBrush.lbStyle == 6) {
        FillRectWithTexture(dc, r, pattern, nullptr, FALSE);
    } else if (pattern != 0) {
        FillRectWithPattern(dc, r, pattern, nullptr, (flags & 64) ? TRUE : FALSE);
    } else {
        // A plain colour: the brush colour as the drawing state gives it (monochrome passes
        // included).
        CBrush solid;
        if (solid.CreateSolidBrush(dc->GetTextColor()))
            dc->FillRect(&r, &solid);
    }
    // Pairs with Prepare above; the fill has to happen between the two, while the drawing state is
    // set.
    gdi.Restore(dc);
}

BOOL CBkgrObj::EditProperties()
{
    CVxObjProperty sheet(17800u);
    return sheet.SetupPages(this, VX_PAGE_DRAW | VX_PAGE_COLOR) == IDOK;
}

BOOL CBkgrObj::XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing)
{
    if (!file || !parent)
        return FALSE;
    if (storing) {
        vx::XmlElement bk = file->CreateChildElement(u"style:backGround", parent);
        if (!bk)
            return FALSE;
        XmlSetAttrString(u"x", XmlFormatLength(m_rect.left), bk);
        XmlSetAttrString(u"y", XmlFormatLength(m_rect.top), bk);
        XmlSetAttrString(u"width", XmlFormatLength(m_rect.right - m_rect.left), bk);
        XmlSetAttrString(u"height", XmlFormatLength(m_rect.bottom - m_rect.top), bk);
        XmlSetAttrEnum(u"brushStyle", int(m_logBrush.lbStyle), kLbxBrushStyles, bk);
        XmlSetAttrInt(u"brushId", int(m_logBrush.lbHatch), bk);
        XmlSetAttrColor(u"color", m_logBrush.lbColor, bk);
        XmlSetAttrColor(u"backColor", m_backColor, bk);
        return TRUE;
    }
    m_document = file->GetOwner();
    vx::XmlElement bk = XmlGetChildElement(parent, u"style:backGround", 0);
    m_rect.left = XmlParseLength(XmlGetAttrString(u"x", bk, u"0pt"));
    m_rect.top = XmlParseLength(XmlGetAttrString(u"y", bk, u"0pt"));
    // The file holds width and height, so left and top must be read first: left 10 with width 100
    // gives right 110.
    m_rect.right = m_rect.left + XmlParseLength(XmlGetAttrString(u"width", bk, u"1000pt"));
    m_rect.bottom = m_rect.top + XmlParseLength(XmlGetAttrString(u"height", bk, u"1000pt"));
    // A missing style falls back to 1, BS_NULL, and a missing back colour to white, as in the
    // constructor.
    m_logBrush.lbStyle = UINT(XmlGetAttrEnum(u"brushStyle", bk, kLbxBrushStyles, 1));
    m_logBrush.lbHatch = ULONG_PTR(XmlGetAttrInt(u"brushId", bk, 0));
    m_logBrush.lbColor = XmlGetAttrColor(u"color", bk, 0);
    m_backColor = XmlGetAttrColor(u"backColor", bk, 0xFFFFFF);
    return TRUE;
}

// Does nothing for a null pointer or when both are the same object.
void CopyObjectFrom(CVxObj* dst, CVxObj* src)
{
    if (!dst || !src || dst == src)
        return;
    *dst = *src;
    // All mask bits are set, so no style group is left out of the request.
    dst->CopyStyleFrom(src, UINT(-1));
}
