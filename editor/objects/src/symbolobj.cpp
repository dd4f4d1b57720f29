/*
 * Implements a document object that shows one character of a symbol font, stretched to fill its
 * rectangle and turned in quarter steps. VxMeasureSymbolGlyph supplies the glyph's cell height,
 * average width and black box, from which the object either sizes its rectangle or, when drawing,
 * works out a font that fits it. The properties page is filled from the object, shown, and copied
 * back on OK. When m_contentSet is true, Draw paints the background and the base content in place
 * of the glyph.
 */
#include "vx/objects/symbolobj.h"

#include "vx/base/profile.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxfile.h"
#include "vx/document/propsheetobj.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/object/archive.h"
#include "vx/objects/symbolpick.h"
#include "vx/text/font.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

IMPLEMENT_SERIAL(CSymbolObj, CVxObj, 0)

namespace {

// While this is null, EditProperties shows its own property sheet.
vx::SymbolSheetRunner g_sheetRunner = nullptr;

vx::LogFont SymbolLogFont(const CString& face, int height)
{
    vx::LogFont lf{};
    // A negative height asks for an em height, a positive one for a cell height. The callers here
    // pass negative values.
    lf.lfHeight = height;
    lf.lfCharSet = vx::SYMBOL_CHARSET;
    vx::SetFaceName(lf, std::u16string_view(face.GetString()));
    return lf;
}

} // namespace

BOOL VxMeasureSymbolGlyph(const CString& face, int emHeight, DWORD code, VxSymbolGlyph& out)
{
    // Reset first, so a failed call does not leave the values of an earlier glyph in out.
    out = VxSymbolGlyph{};
    if (emHeight <= 0)
        return FALSE;
    const auto font = vx::Font::Get(SymbolLogFont(face, -emHeight));
    if (!font)
        return FALSE;
    const vx::TextMetric& tm = font->GetTextMetrics();
    out.cellHeight = int(tm.tmHeight);
    out.aveCharWidth = int(tm.tmAveCharWidth);
    vx::GlyphMetrics gm{};
    // A glyph without an outline still counts as measured, with a and b at their reset values.
    // Draw therefore guards its division by b.
    if (font->GetGlyphOutline(UINT(code), GGO_METRICS, &gm, 0, nullptr) != GDI_ERROR) {
        out.a = int(gm.gmptGlyphOrigin.x);
        out.b = int(gm.gmBlackBoxX);
    }
    return TRUE;
}

namespace vx {
void SetSymbolSheetRunner(SymbolSheetRunner runner)
{
    g_sheetRunner = runner;
}
} // namespace vx

CSymbolObj::CSymbolObj() = default;

CSymbolObj::CSymbolObj(const RECT& r) : CVxObj(r) {}

int CSymbolObj::QuarterAngle() const
{
    // The second modulo makes negative angles positive: -45 becomes 315 and then 270. Angles
    // between the quarters go down to the one below, so 100 gives 90.
    const int a = ((m_angle % 360) + 360) % 360;
    return a / 90 * 90;
}

void CSymbolObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(kTypeNameId);
}

UINT CSymbolObj::HasStyle(UINT mask)
{
    return mask & 0x29;
}

INT_PTR CSymbolObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    switch (code) {
    case VxQuery::DrawRect: {
        // A null out just asks whether the query is supported.
        if (!out)
            return 1;
        CRect r(m_rect);
        r.NormalizeRect();
        const int w = r.Width(), h = r.Height();
        // The answer is the largest centred square: a frame of 300 by 100 gives one of 100 that
        // starts 100 from the left.
        if (w > h) {
            r.left += (w - h) / 2;
            r.right = r.left + h;
        } else if (h > w) {
            r.top += (h - w) / 2;
            r.bottom = r.top + w;
        }
        *static_cast<RECT*>(out) = r;
        return 1;
    }
    case VxQuery::IsPicture:
    case VxQuery::KeepsAspect:
        return 1;
    case VxQuery::StyleKind:
        return 85;
    case VxQuery::PlaceholderKind:
        return m_contentSet ? 2 : 0;
    case VxQuery::ChangeImage:
        return 1025;
    default:
        return CVxObj::QueryState(code, arg, out);
    }
}

CVxObj* CSymbolObj::Clone()
{
    // The base part is copied by assignment; the character code and the font name have to follow
    // by hand.
    auto* o = new CSymbolObj(m_rect);
    *static_cast<CVxObj*>(o) = *this;
    o->m_charCode = m_charCode;
    o->m_faceName = m_faceName;
    return o;
}

void CSymbolObj::MeasureGlyph(int size)
{
    VxSymbolGlyph g;
    // If the glyph cannot be measured, the rectangle stays as it was.
    if (!VxMeasureSymbolGlyph(m_faceName, size, m_charCode, g))
        return;
    RECT& r = m_rect;
    // The corner where the glyph starts stays fixed and turns with the angle: top left, top right
    // at 90, bottom right at 180, bottom left at 270. The cell height then runs along x for the
    // two sideways angles.
    switch (QuarterAngle()) {
    case 90:
        r.left = r.right - g.cellHeight;
        r.bottom = r.top + g.b;
        break;
    case 180:
        r.top = r.bottom - g.cellHeight;
        r.left = r.right - g.b;
        break;
    case 270:
        r.right = r.left + g.cellHeight;
        r.top = r.bottom - g.b;
        break;
    default:
        r.bottom = r.top + g.cellHeight;
        r.right = r.left + g.b;
        break;
    }
}

void CSymbolObj::FitWidthToGlyph()
{
    const int angle = QuarterAngle();
    const bool across = angle == 90 || angle == 270;
    // The side that carries the glyph's height, which is the width when it lies sideways. It is
    // kept, and just the other side changes.
    const int extent = std::abs(int(across ? m_rect.right - m_rect.left : m_rect.bottom - m_rect.top));
    VxSymbolGlyph g;
    if (!VxMeasureSymbolGlyph(m_faceName, extent, m_charCode, g))
        return;
    RECT& r = m_rect;
    switch (angle) {
    case 90:
        r.bottom = r.top + g.b;
        break;
    case 180:
        r.left = r.right - g.b;
        break;
    case 270:
        r.top = r.bottom - g.b;
        break;
    default:
        // The measured cell can be higher than the em, so the black box is scaled by the same
        // factor as the cell. With a height of 100, a cell of 120 and a box of 60 the width
        // becomes 50.
        if (g.cellHeight > 0)
            r.right = r.left + LONG(std::llround(double(r.bottom - r.top) * g.b / g.cellHeight));
        break;
    }
}

void CSymbolObj::ExchangeWithPage(CSymbolDlg* page, BOOL apply)
{
    if (!page)
        return;
    if (apply) {
        // Code 0 means that no symbol was chosen yet. Only that first choice fits the width; later
        // ones keep the rectangle. It has to be read before the code is overwritten.
        const bool fresh = m_charCode == 0;
        m_charCode = page->m_code;
        m_faceName = page->m_fontName;
        if (fresh)
            FitWidthToGlyph();
        return;
    }
    if (m_document) {
        page->m_code = m_charCode;
        page->m_fontName = m_faceName;
    } else {
        // An object outside a document starts from the saved defaults, which EditProperties writes
        // back on OK.
        page->LoadDefaults();
    }
}

BOOL CSymbolObj::EditProperties()
{
    CString title;
    GetTypeName(title);
    CSymbolDlg page;
    ExchangeWithPage(&page, FALSE);
    // Inside a text run only the colour counts; on a page the position and extras too.
    const int mask = m_owner ? 2 : 14;
    INT_PTR result = 0;
    if (g_sheetRunner) {
        result = g_sheetRunner(*this, page, mask);
    } else {
        CVxObjProperty sheet(title.GetString());
        sheet.AddPage(&page);
        result = sheet.SetupPages(this, mask);
    }
    // Nothing has been copied from the page yet, so leaving here keeps the object unchanged.
    if (result != IDOK)
        return FALSE;
    if (!m_document)
        page.SaveDefaults();
    ExchangeWithPage(&page, TRUE);
    return TRUE;
}

void CSymbolObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    if (m_contentSet) {
        FillRectBackground(dc, 0);
        CVxObj::Draw(dc, flags);
        return;
    }
    CRect r(m_rect);
    r.NormalizeRect();
    const int angle = QuarterAngle();
    const bool across = angle == 90 || angle == 270;
    // Extent runs along the glyph's height and length along its text direction, both taken after
    // the turn.
    const int extent = across ? r.Width() : r.Height();
    const int length = across ? r.Height() : r.Width();
    VxSymbolGlyph g;
    if (m_charCode != 0 && extent > 0 && VxMeasureSymbolGlyph(m_faceName, extent, m_charCode, g) && g.cellHeight > 0) {
        // The drawing font makes the glyph's black box as long as the rectangle and its cell
        // as high as the extent.
        const double ratio = [&] {
            // Horizontal scale of the mapping over the vertical one: 1 when a unit is equally long
            // both ways, and also when an extent is 0 and no scale can be formed.
            const CSize vp = dc->GetViewportExt(), win = dc->GetWindowExt();
            if (vp.cx == 0 || vp.cy == 0 || win.cx == 0 || win.cy == 0)
                return 1.0;
            return (std::abs(double(vp.cx)) / std::abs(double(win.cx))) /
                   (std::abs(double(vp.cy)) / std::abs(double(win.cy)));
        }();
        const int b = std::max(g.b, 1);
        // Cell height grows with em height. If an em of 100 gives a cell of 125, an em of 100 *
        // 100 / 125 = 80 gives a cell of 100, the extent.
        double height = double(extent) * extent / g.cellHeight;
        // The black box widens with the average width. With an average of 50, a box of 60 and a
        // length of 120, asking for 100 doubles the box to 120.
        double width = double(g.aveCharWidth) * length / b;
        if (!across)
            width *= ratio;
        else if (flags & 0x200)
            width *= ratio;
        else
            height *= ratio;
        vx::LogFont lf = SymbolLogFont(m_faceName, -int(std::lround(height)));
        lf.lfWidth = LONG(std::lround(width));
        // Font angles are tenths of a degree counterclockwise, while the object turns clockwise,
        // so 90 becomes 2700. The modulo turns 3600 into 0.
        lf.lfEscapement = ((360 - angle) * 10) % 3600;
        lf.lfOrientation = lf.lfEscapement;
        if (flags & (0x20 | 0x10000))
            lf.lfQuality = 3;
        CFont font;
        font.CreateFontIndirect(&lf);
        // The A width of the drawing font moves the glyph back so that its black box starts
        // on the rectangle's edge.
        VxSymbolGlyph drawn;
        VxMeasureSymbolGlyph(m_faceName, int(std::lround(height)), m_charCode, drawn);
        // The second measurement has the font's natural width, so its A width is stretched like
        // the glyph: 4 at an average of 50 becomes 8 when lfWidth is 100.
        double a = double(drawn.a) * (lf.lfWidth && drawn.aveCharWidth ? double(lf.lfWidth) / drawn.aveCharWidth : 1.0);
        if (across && !(flags & 0x200))
            a *= ratio;
        const int ia = int(std::lround(a));
        CFont* oldFont = dc->SelectObject(&font);
        const COLORREF oldColor = dc->SetTextColor(GetDrawColor(1, dc, flags));
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        const UINT oldAlign = dc->SetTextAlign(0);
        POINT at{r.left - ia, r.top};
        // The text starts at the cell's top left as the glyph sees it, which is another corner of
        // the rectangle at each turn. The A width is taken off along the text direction.
        switch (angle) {
        case 90: at = POINT{r.right, r.top - ia}; break;
        case 180: at = POINT{r.right + ia, r.bottom}; break;
        case 270: at = POINT{r.left, r.bottom + ia}; break;
        default: break;
        }
        // Symbol fonts map their one-byte codes into the private area.
        const WCHAR text[2] = {WCHAR(m_charCode < 0x100 ? 0xF000 + m_charCode : m_charCode), 0};
        dc->TextOut(int(at.x), int(at.y), text, 1);
        dc->SetTextAlign(oldAlign);
        dc->SetBkMode(oldMode);
        dc->SetTextColor(oldColor);
        // The old font goes back in before the local one is destroyed.
        dc->SelectObject(oldFont);
    }
    CVxObj::Draw(dc, flags);
}

void CSymbolObj::Serialize(CArchive& ar)
{
    CVxObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(kArchiveVersion) << DWORD(m_charCode);
        ar << m_faceName;
        // The 4 is the byte length of what follows it, so a reader can step over the data without
        // knowing it.
        ar << DWORD(4) << DWORD(0);
        return;
    }
    WORD version = 0;
    DWORD code = 0;
    ar >> version >> code;
    ar >> m_faceName;
    m_charCode = code;
    // Archives with a lower version have no length field, and reading one would eat into whatever
    // comes next.
    if (version >= kArchiveVersion) {
        DWORD length = 0;
        ar >> length;
        // Bytes of later versions that this one does not know: skipped a block at a time, so
        // that a lying length ends in the archive's end-of-file error, not in a huge buffer.
        BYTE block[256];
        while (length > 0) {
            // A length of 600 is read as 256, 256 and 88 bytes.
            const UINT n = UINT(std::min<DWORD>(length, sizeof block));
            if (ar.Read(block, n) != n)
                AfxThrowArchiveException(CArchiveException::endOfFile);
            length -= n;
        }
    }
}

BOOL CSymbolObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    if (storing) {
        vx::XmlElement style = file->CreateChildElement(u"draw:symbolStyle", element);
        if (!style)
            return FALSE;
        XmlSetAttrString(u"fontName", m_faceName, style);
        XmlSetAttrInt(u"code", int(m_charCode), style);
        return TRUE;
    }
    const vx::XmlElement style = XmlGetChildElement(element, u"draw:symbolStyle", 0);
    // Without the style child the object keeps its font and code, and the load still succeeds.
    if (!style)
        return TRUE;
    m_faceName = XmlGetAttrString(u"fontName", style, u"DE Rodevozi 1");
    // A missing code reads as 0, for which Draw leaves out the glyph.
    m_charCode = DWORD(XmlGetAttrInt(u"code", style, 0));
    return TRUE;
}
