/*
 * Implements a decorative frame that is drawn in one of two ways: the special categories as vector
 * shapes (DrawShapes), the others from a bitmap tile of 3 x 3 cells set around the rectangle
 * (DrawTiles). Category, style and centre stretch travel together between object, panel, property
 * sheet, archive and XML. Values an object loads from a panel, an archive or XML pass
 * ValidCategory first and ClampStyle second, because the range of styles depends on the category.
 * The panel holds the defaults for new objects, and editing an object without a document writes
 * them back.
 */
#include "vx/objects/frameobj.h"

#include "devicepixels.h"
#include "vx/base/profile.h"
#include "vx/document/dibhelp.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/legacyimport.h"
#include "vx/document/propsheetobj.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/gdi/region.h"
#include "vx/object/archive.h"
#include "vx/objects/framedlg.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/shapeset.h"
#include "vx/document/frameservices.h"
#include "vx/ui/res.h"

#include <QtGui/QImage>

#include <algorithm>
#include <cstdint>
#include <vector>

IMPLEMENT_DYNCREATE(CFramePanel, CVxPanel)
IMPLEMENT_SERIAL(CFrameObj, CVxObj, 0)

namespace {

constexpr const char16_t* kSection = u"Objects\\Frame";
constexpr const char16_t* kCategories = u"THIN=0,THICK,SPECIAL,SIMPLE,SPECIAL2";

// The sheet, unless one was set in its place (an empty one answers Cancel).
struct FrameSheet {
    vx::FramePropertiesDialog replacement;
    bool replaced = false;
};

FrameSheet& FrameDialog()
{
    // Built on first use and shared by SetFramePropertiesDialog, which fills it, and
    // EditProperties, which reads it.
    static FrameSheet sheet;
    return sheet;
}

int ValidCategory(int category) { return category >= 0 && category <= 4 ? category : VX_FRAME_THIN; }

// Negative styles become 0 and large ones the last design: a thick frame has 10 designs, so style
// 15 becomes 9.
int ClampStyle(int category, int style) { return std::clamp(style, 0, VxFrameDesignCount(category) - 1); }

// Copies the three frame fields and nothing of the base class; callers that need colour or
// position assign the CVxObj part themselves.
void CopyFrameSettings(CFrameObj& dst, const CFrameObj& src)
{
    dst.m_category = src.m_category;
    dst.m_frameStyle = src.m_frameStyle;
    dst.m_stretchCentre = src.m_stretchCentre;
}

// The frame page in the object property sheet, with the colour and position pages. The
// object's own colour and position are taken from the sheet; the copy brings the frame back.
INT_PTR RunFrameSheet(CFrameObj& object, CFrameObj& copy)
{
    const CString caption = vx::LoadStringOrEmpty(17550);
    CVxObjProperty sheet(caption.GetString());
    CFrameDlg page;
    // Assigning through CVxObj copies just the base part, so the frame settings have to follow in
    // a call of their own.
    static_cast<CVxObj&>(page.m_frame) = copy;
    CopyFrameSettings(page.m_frame, copy);
    sheet.AddPage(&page);
    const INT_PTR result = sheet.SetupPages(&object, VX_PAGE_COLOR | VX_PAGE_POSITION);
    // The page goes away with this function, so its settings move to the copy here. Any result but
    // OK leaves the copy as it was.
    if (result == IDOK)
        CopyFrameSettings(copy, page.m_frame);
    return result;
}

WORD ReadWord(CArchive& ar)
{
    WORD v = 0;
    ar >> v;
    return v;
}

// The low byte comes first and the sign is kept: FF FF gives -1, not 65535.
int Le16s(const BYTE* p) { return int(std::int16_t(WORD(p[0] | (p[1] << 8)))); }

CRect ToDevice(CDC* dc, const RECT& r)
{
    CRect d(r);
    dc->LPtoDP(&d);
    // A mapping that flips an axis swaps the edges; putting them in order keeps width and height
    // from being negative for the blits.
    d.NormalizeRect();
    return d;
}

// One cell of the tile put at a rectangle of the frame.
struct CellPlacement {
    RECT at;     // logical units
    int column;  // cell of the tile, 0..2
    int row;
};

} // namespace

// An unknown category counts as the thin one with 20 designs. ClampStyle and the grid of the frame
// page rely on these numbers, so they must agree with the designs that can be drawn.
int VxFrameDesignCount(int category)
{
    switch (category) {
    case VX_FRAME_THICK:
        return 10;
    case VX_FRAME_SPECIAL:
        return 45;
    case VX_FRAME_SIMPLE:
        return 21;
    case VX_FRAME_SPECIAL2:
        return 30;
    default:
        return 20;
    }
}

// ---- panel ----------------------------------------------------------------------------------

void CFramePanel::LoadDefaults()
{
    CVxPanel::LoadDefaults();
    const auto& p = vx::CurrentProfile();
    // The profile values are taken as they are; LoadStyleFromPanel checks them when an object
    // picks them up.
    m_category = int(p.GetProfileIntW(kSection, u"Category", 0));
    m_frameStyle = int(p.GetProfileIntW(kSection, u"Style", 0));
    m_stretchCentre = p.GetProfileIntW(kSection, u"Center", 1) ? TRUE : FALSE;
}

void CFramePanel::SaveDefaults()
{
    CVxPanel::SaveDefaults();
    const auto& p = vx::CurrentProfile();
    p.WriteProfileInt(kSection, u"Category", m_category);
    p.WriteProfileInt(kSection, u"Style", m_frameStyle);
    p.WriteProfileInt(kSection, u"Center", m_stretchCentre ? 1 : 0);
}

void CFramePanel::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Three 16-bit words, which the loading branch must read in the same order.
        ar << WORD(m_category) << WORD(m_frameStyle) << WORD(m_stretchCentre ? 1 : 0);
        return;
    }
    m_category = ReadWord(ar);
    m_frameStyle = ReadWord(ar);
    m_stretchCentre = ReadWord(ar) ? TRUE : FALSE;
}

// The first call creates the panel and fills it from the profile before adding it; later calls
// find that panel again, so all frames share one set of defaults.
CFramePanel* GetFramePanel()
{
    if (auto* panel = static_cast<CFramePanel*>(vx::FindPanelExact(RUNTIME_CLASS(CFramePanel))))
        return panel;
    auto* panel = new CFramePanel;
    panel->LoadDefaults();
    vx::AddPanel(panel);
    return panel;
}

void vx::SetFramePropertiesDialog(FramePropertiesDialog dialog)
{
    FrameDialog().replacement = std::move(dialog);
    FrameDialog().replaced = true;
}

// ---- object ---------------------------------------------------------------------------------

CFrameObj::CFrameObj() { LoadStyleFromPanel(UINT(-1), 0, nullptr); }

// The mask with all bits set includes VX_FRAME_ALL, so a new frame starts with both the base style
// and the frame settings of the panel.
CFrameObj::CFrameObj(const RECT& r) : CVxObj(r) { LoadStyleFromPanel(UINT(-1), 0, nullptr); }

void CFrameObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(17550);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

CVxPanel* CFrameObj::GetPanel() { return GetFramePanel(); }

// Answers with those of the asked styles that a frame supports: pen, colours and rotation.
UINT CFrameObj::HasStyle(UINT mask) { return mask & (VX_STYLE_PEN | VX_STYLE_COLORS | VX_STYLE_ROTATE); }

INT_PTR CFrameObj::QueryState(VxQuery code, LPARAM arg, void* out)
{
    if (code == VxQuery::StyleKind)
        return 71;
    return CVxObj::QueryState(code, arg, out);
}

// VX_FRAME_ALL alone names the frame settings only; the base style is left alone then.
BOOL CFrameObj::CopyStyleFrom(CVxObj* src, UINT mask)
{
    const BOOL base = mask == VX_FRAME_ALL ? FALSE : CVxObj::CopyStyleFrom(src, mask);
    // A source of another class can still hand over its base style; the frame settings then stay
    // as they are.
    auto* from = DYNAMIC_DOWNCAST(CFrameObj, src);
    if (!from || !(mask & VX_FRAME_ALL))
        return base;
    CopyFrameSettings(*this, *from);
    return TRUE;
}

// Counterpart of LoadStyleFromPanel. A null panel means the shared frame panel, and a panel of
// another class receives no frame settings.
BOOL CFrameObj::SaveStyleToPanel(UINT mask, int part, CVxPanel* panel)
{
    if (!panel)
        panel = GetPanel();
    BOOL result = mask == VX_FRAME_ALL ? FALSE : CVxObj::SaveStyleToPanel(mask, part, panel);
    auto* frames = DYNAMIC_DOWNCAST(CFramePanel, panel);
    if (frames && (mask & VX_FRAME_ALL)) {
        frames->m_category = m_category;
        frames->m_frameStyle = m_frameStyle;
        frames->m_stretchCentre = m_stretchCentre;
        result = TRUE;
    }
    return result;
}

BOOL CFrameObj::LoadStyleFromPanel(UINT mask, int part, CVxPanel* panel)
{
    if (!panel)
        panel = GetPanel();
    BOOL result = mask == VX_FRAME_ALL ? FALSE : CVxObj::LoadStyleFromPanel(mask, part, panel);
    auto* frames = DYNAMIC_DOWNCAST(CFramePanel, panel);
    if (frames && (mask & VX_FRAME_ALL)) {
        // The category is settled first because it sets the limit for the style.
        m_category = ValidCategory(frames->m_category);
        m_frameStyle = ClampStyle(m_category, frames->m_frameStyle);
        m_stretchCentre = frames->m_stretchCentre;
        result = TRUE;
    }
    return result;
}

// The copy is made with new and left to the caller. The base assignment does not reach the frame
// settings, so CopyStyleFrom brings them over.
CVxObj* CFrameObj::Clone()
{
    auto* f = new CFrameObj(m_rect);
    static_cast<CVxObj&>(*f) = *this;
    f->CopyStyleFrom(this, UINT(-1));
    return f;
}

BOOL CFrameObj::EditProperties()
{
    const FrameSheet& sheet = FrameDialog();
    if (sheet.replaced && !sheet.replacement)
        return FALSE;
    if (!m_document) {
        // The defaults object has no size of its own: the sheet's preview gets 720 x 720.
        CRect r(m_rect);
        r.NormalizeRect();
        if (r.IsRectEmpty())
            m_rect = RECT{r.left, r.top, r.left + 720, r.top + 720};
    }
    // The sheet works on a copy, so Cancel leaves the object as it was.
    CFrameObj copy(m_rect);
    static_cast<CVxObj&>(copy) = *this;
    CopyFrameSettings(copy, *this);
    // Either dialog leaves the chosen frame settings in copy; the built-in sheet also gets the
    // object itself for its colour and position pages.
    if (sheet.replaced ? !sheet.replacement(copy) : RunFrameSheet(*this, copy) != IDOK)
        return FALSE;
    // Takes back the frame settings alone, so anything a replacement dialog does to the copy's
    // base style is dropped.
    CopyStyleFrom(&copy, VX_FRAME_ALL);
    // Edited defaults go to the panel, where new frames pick them up, and then to the profile.
    if (!m_document) {
        SaveStyleToPanel(VX_FRAME_ALL, 0, nullptr);
        GetPanel()->SaveDefaults();
    }
    return TRUE;
}

void CFrameObj::Serialize(CArchive& ar)
{
    CVxObj::Serialize(ar);
    if (ar.IsStoring()) {
        // The leading zero word is skipped on loading; dropping it on one side would shift the
        // three fields behind it.
        ar << WORD(0) << WORD(m_category) << WORD(m_frameStyle) << WORD(m_stretchCentre ? 1 : 0);
        return;
    }
    ReadWord(ar);
    // The words are read as signed, so a stored 0xFFFF becomes -1: as a category it falls back to
    // thin, as a style to design 0.
    const int category = int(std::int16_t(ReadWord(ar)));
    const int style = int(std::int16_t(ReadWord(ar)));
    m_stretchCentre = ReadWord(ar) ? TRUE : FALSE;
    // A record out of range draws the first design of the category rather than nothing.
    m_category = ValidCategory(category);
    m_frameStyle = ClampStyle(m_category, style);
}

BOOL CFrameObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    if (storing) {
        vx::XmlElement style = file->CreateChildElement(u"draw:frameStyle", element);
        if (!style)
            return FALSE;
        XmlSetAttrEnum(u"category", m_category, kCategories, style);
        XmlSetAttrInt(u"style", m_frameStyle, style);
        XmlSetAttrBool(u"stretchCenter", m_stretchCentre != FALSE, style);
        return TRUE;
    }
    vx::XmlElement style = XmlGetChildElement(element, u"draw:frameStyle", 0);
    // A missing element is not an error and keeps the present settings. The same values serve as
    // fallbacks for the attributes below.
    if (!style)
        return TRUE;
    m_category = ValidCategory(XmlGetAttrEnum(u"category", style, kCategories, m_category));
    m_frameStyle = ClampStyle(m_category, int(XmlGetAttrInt(u"style", style, m_frameStyle)));
    m_stretchCentre = XmlGetAttrBool(u"stretchCenter", style, m_stretchCentre != FALSE) ? TRUE : FALSE;
    return TRUE;
}

// Reads the common part of an old record and then 14 bytes of its own. Returns the number of bytes
// used, or 0 if the common part fails or the data is too short.
int CFrameObj::ReadLegacy(const BYTE* data, std::size_t size, const LegacyRecordHeader& header, int kind)
{
    const int base = VxReadLegacyCommonRecord(*this, data, size, header);
    if (base == 0 || size < std::size_t(base) + 14)
        return 0;
    const BYTE* own = data + base;
    if (kind == 6) {
        // One number holds category and design: 7 is thin design 7, 23 is thick design 3. The
        // clamp at the end handles numbers beyond the ten thick designs: 35 leaves 15, which
        // becomes 9.
        const int n = Le16s(own + 6);
        m_category = n >= 20 ? VX_FRAME_THICK : VX_FRAME_THIN;
        m_frameStyle = std::max(0, n % 20);
    } else {
        m_category = VX_FRAME_SPECIAL;
        // The remainder keeps the sign in C++, so negative numbers need the max to end at 0; 47
        // wraps to 2.
        m_frameStyle = std::max(0, Le16s(own) % 45);
        m_stretchCentre = (own[8] & 1) ? TRUE : FALSE;
    }
    m_frameStyle = ClampStyle(m_category, m_frameStyle);
    return base + 14;
}

// Works out the empty middle of the frame in the units of m_rect. The result is FALSE when the
// borders overlap and leave no middle; hole is written even then.
BOOL CFrameObj::GetHole(RECT& hole) const
{
    CRect r(m_rect);
    r.NormalizeRect();
    const int w = r.Width(), h = r.Height();
    int dx = 0, dy = 0;
    if (IsSpecialCategory(m_category)) {
        // Folds the angle into 0 to 179, so -30 becomes 150. Below 45 the wide margins lie left
        // and right, otherwise top and bottom. A frame of 1000 x 300 at angle 0 gets dy 30 and dx
        // 333, or dx 300 with the centre stretched.
        const int a = ((m_angle % 180) + 180) % 180;
        if (a < 45) {
            dy = h / 10;
            dx = m_stretchCentre ? h : w / 3;
        } else {
            dx = w / 10;
            dy = m_stretchCentre ? w : h / 3;
        }
    } else {
        const int cell = m_category == VX_FRAME_THICK ? 16 : (m_category == VX_FRAME_SIMPLE && m_frameStyle >= 12) ? 12 : 8;
        // Uses the 720 to 180 scale of DrawTiles, a factor of 4: cells of 8, 12 and 16 become 32,
        // 48 and 64 units.
        const int d = MulDiv(cell, 720, 180);
        // The border is one cell plus half of what whole cells leave over: a width of 1000 with d
        // 64 leaves 40, so dx is 64 + 20 = 84.
        dx = d + (w % d) / 2;
        dy = d + (h % d) / 2;
    }
    hole = RECT{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
    return hole.left <= hole.right && hole.top <= hole.bottom;
}

BOOL CFrameObj::Intersects(const RECT& rect)
{
    if (!CVxObj::Intersects(rect))
        return FALSE;
    RECT hole;
    // Without a middle the whole rectangle counts as frame.
    if (!GetHole(hole))
        return TRUE;
    CRect probe(rect);
    probe.NormalizeRect();
    // The comparisons are strict: a probe that touches the edge of the hole still meets the frame,
    // and one lying wholly inside misses it.
    const bool inside =
        probe.left > hole.left && probe.top > hole.top && probe.right < hole.right && probe.bottom < hole.bottom;
    return inside ? FALSE : TRUE;
}

// ---- drawing --------------------------------------------------------------------------------

void CFrameObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    if (IsSpecialCategory(m_category))
        DrawShapes(dc, flags);
    else
        DrawTiles(dc, flags);
    // The base class draws second, so whatever it paints lies over the frame.
    CVxObj::Draw(dc, flags);
}

void CFrameObj::DrawShapes(CDC* dc, UINT flags)
{
    // Clamped again here because the frame page can leave -1 in m_frameStyle.
    const int style = ClampStyle(m_category, m_frameStyle);
    const COLORREF ink = GetDrawColor(2, dc, flags);
    CRect r(m_rect);
    r.NormalizeRect();
    r.DeflateRect(1, 1);
    if (r.IsRectEmpty())
        return;
    CPen pen;
    CBrush brush;
    // The designs from 33 on are drawn without outline.
    if (!pen.CreatePen(style + 1 >= 33 ? PS_NULL : PS_SOLID, 1, ink) || !brush.CreateSolidBrush(ink))
        return;
    // Restoring the saved state deselects the local pen and brush before their destructors run.
    const int saved = dc->SaveDC();
    dc->SelectObject(&pen);
    dc->SelectObject(&brush);
    dc->SetPolyFillMode(ALTERNATE);
    CShapeSet shapes(m_category == VX_FRAME_SPECIAL ? VX_SHAPES_FRAME_DECORATION : 300);
    const BOOL keepEnds = (flags & 0x8000) ? FALSE : m_stretchCentre;
    // Shape designs are numbered from 1, styles from 0: style 32 is design 33, the first without
    // outline.
    shapes.DrawFrameDecoration(dc, style + 1, r, m_angle, keepEnds);
    dc->RestoreDC(saved);
}

// Works in three steps: cut and turn the design's tile, list the cells that fit around the
// rectangle, then paint them in the way the target allows. The middle cell of the tile is not
// used, so the inside of the frame stays untouched.
void CFrameObj::DrawTiles(CDC* dc, UINT flags)
{
    const int category = ValidCategory(m_category);
    const int style = ClampStyle(category, m_frameStyle);
    // Screens get the low-resolution strips whatever their resolution; the others need a printing
    // context above 225 dpi.
    const bool high = dc->IsPrinting() && dc->GetDeviceCaps(LOGPIXELSX) > 225;
    UINT id = 0;
    int design = style;
    switch (category) {
    case VX_FRAME_THICK:
        id = high ? 17401 : 17400;
        break;
    case VX_FRAME_SIMPLE:
        // Simple designs from 12 on come from a strip of their own, counted from 0 again: style 14
        // is design 2 there.
        if (style >= 12) {
            id = high ? 17407 : 17406;
            design = style - 12;
        } else {
            id = high ? 17404 : 17405;
        }
        break;
    default:
        id = high ? 17402 : 17403;
        break;
    }
    CBitmap strip;
    if (!LoadFrameTileStrip(strip, id))
        return;
    BITMAP bm{};
    if (!strip.GetBitmap(&bm) || bm.bmWidth < 30)
        return;
    // A strip has ten square tiles to a row. With a width of 240 a tile is 24 pixels, and design
    // 13 starts at x 72, y 24.
    const int t = bm.bmWidth / 10;
    const int tx = (design % 10) * t, ty = (design / 10) * t;
    if (ty + t > bm.bmHeight)
        return;
    // The design's tile, turned with the object.
    CBitmap tile;
    {
        QImage whole = strip.ToImage();
        if (!tile.FromImage(whole.copy(tx, ty, t, t)))
            return;
    }
    // Makes negative angles positive, so -90 becomes 270. Angles that are not quarter turns leave
    // the tile as it is.
    const int turn = ((m_angle % 360) + 360) % 360;
    if (turn % 90 == 0 && turn != 0)
        RotateBitmapBy90(tile, 0, turn);
    // Size of the tile in 720ths of an inch: 24 pixels give 96 units from a low strip and 48 from
    // a high one. Flag 0x8000 takes the pixels as units.
    const int s = (flags & 0x8000) ? t : MulDiv(t, 720, high ? 360 : 180);
    const int c = s / 3;
    const int pc = t / 3; // a cell in tile pixels
    // c is a divisor and the step of the loops below, so zero must not get past here.
    if (c < 1 || pc < 1)
        return;

    // Whole cells only, the leftover shared on both sides.
    CRect r(m_rect);
    r.NormalizeRect();
    // With c 32, a width of 1000 holds 31 cells or 992 units, and the frame moves in by 4. The + 1
    // lets a width one unit short count as full: 1023 gives 32 cells.
    CRect snapped(r.left, r.top, r.left + ((r.Width() + 1) / c) * c, r.top + ((r.Height() + 1) / c) * c);
    snapped.OffsetRect((r.Width() - snapped.Width()) / 2, (r.Height() - snapped.Height()) / 2);
    if (snapped.Width() < c || snapped.Height() < c)
        return;

    RECT clip{};
    // An empty clip box turns the test off instead of dropping every cell.
    const bool clipped = dc->GetClipBox(&clip) != NULLREGION && !IsRectEmpty(&clip);
    std::vector<CellPlacement> cells;
    auto add = [&](int x, int y, int column, int row) {
        const RECT at{x, y, x + c, y + c};
        RECT o;
        if (clipped && !IntersectRect(&o, &at, &clip))
            return;
        cells.push_back({at, column, row});
    };
    add(snapped.left, snapped.top, 0, 0);
    add(snapped.right - c, snapped.top, 2, 0);
    add(snapped.left, snapped.bottom - c, 0, 2);
    add(snapped.right - c, snapped.bottom - c, 2, 2);
    // Fills the edges between the corners. In a frame one or two cells wide this loop adds
    // nothing, as the corners already cover the width.
    for (int x = snapped.left + c; x + c <= snapped.right - c; x += c) {
        add(x, snapped.top, 1, 0);
        add(x, snapped.bottom - c, 1, 2);
    }
    for (int y = snapped.top + c; y + c <= snapped.bottom - c; y += c) {
        add(snapped.left, y, 0, 1);
        add(snapped.right - c, y, 2, 1);
    }
    if (cells.empty())
        return;

    const COLORREF ink = (flags & 0x100) ? RGB(0, 0, 0) : GetDrawColor(2, dc, flags);
    // Measures one inch of 720 units on the device, so scaling by the mapping is included; abs
    // covers a flipped axis.
    SIZE inch{720, 720};
    dc->LPtoDP(&inch);
    const int dpi = std::abs(int(inch.cx));
    // When shrinking, BLACKONWHITE favours black pixels and so keeps thin lines that COLORONCOLOR
    // could drop.
    const int stretchMode = (dpi >= 90 && dpi <= 360) ? COLORONCOLOR : BLACKONWHITE;

    CDC tileDC;
    if (!tileDC.CreateCompatibleDC(dc))
        return;
    // The tile must be deselected before it is destroyed, so each return from here on has to put
    // the old bitmap back.
    CBitmap* oldTile = tileDC.SelectObject(&tile);

    if (dc->GetImage()) {
        // A raster target: AND the cells in black, then OR them in the ink.
        std::vector<CRect> device;
        // Converted before DevicePixels is set up, because the blits below take device
        // coordinates.
        for (const CellPlacement& p : cells)
            device.push_back(ToDevice(dc, p.at));
        vx::objdraw::DevicePixels pixels(dc);
        dc->SetStretchBltMode(stretchMode);
        // Black ink under 0x100 needs one pass, since OR with black changes nothing.
        for (int pass = 0; pass < ((flags & 0x100) ? 1 : 2); ++pass) {
            // In the first pass white leaves the target alone and black clears it; in the second,
            // black leaves it alone and the ink fills the cleared pixels.
            dc->SetTextColor(pass == 0 ? RGB(0, 0, 0) : ink);
            dc->SetBkColor(pass == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0));
            for (std::size_t i = 0; i < cells.size(); ++i)
                dc->StretchBlt(device[i].left, device[i].top, device[i].Width(), device[i].Height(), &tileDC,
                               cells[i].column * pc, cells[i].row * pc, pc, pc, pass == 0 ? SRCAND : SRCPAINT);
        }
    } else {
        // A vector target (PDF, printer) cannot be read back: the cells become one picture at
        // the device's resolution whose clear pixels are keyed out.
        CRect bounds = ToDevice(dc, cells[0].at);
        for (const CellPlacement& p : cells) {
            const CRect d = ToDevice(dc, p.at);
            bounds |= d;
        }
        // The area is computed in 64 bits, and a picture above 2^28 pixels is not drawn at all.
        if (bounds.IsRectEmpty() || std::int64_t(bounds.Width()) * bounds.Height() > (std::int64_t(1) << 28)) {
            tileDC.SelectObject(oldTile);
            return;
        }
        QImage picture(bounds.Width(), bounds.Height(), QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            // The inner scope ends the use of the picture by mem before its pixels are rewritten
            // below.
            CDC mem;
            if (!mem.AttachImage(&picture)) {
                tileDC.SelectObject(oldTile);
                return;
            }
            mem.SetStretchBltMode(stretchMode);
            mem.SetTextColor(RGB(0, 0, 0));
            mem.SetBkColor(RGB(255, 255, 255));
            for (const CellPlacement& p : cells) {
                CRect d = ToDevice(dc, p.at);
                // Moves the cell from device coordinates into the picture, whose origin is the
                // corner of bounds.
                d.OffsetRect(-bounds.left, -bounds.top);
                mem.StretchBlt(d.left, d.top, d.Width(), d.Height(), &tileDC, p.column * pc, p.row * pc, pc, pc,
                               SRCAND);
            }
        }
        const QRgb inkRgb = qRgb(GetRValue(ink), GetGValue(ink), GetBValue(ink));
        // The key must differ from the ink, or the frame itself would be left out: white ink takes
        // a black key, any other ink a white one.
        const COLORREF key = ink == RGB(255, 255, 255) ? RGB(0, 0, 0) : RGB(255, 255, 255);
        const QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
        // Reduces the picture to two colours: exact black becomes ink and everything else the key,
        // so no mixed tones are left around the lines. The mask ignores the unused top byte.
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = (line[x] & 0xFFFFFF) == 0 ? inkRgb : keyRgb;
        }
        CBitmap keyed;
        CDC keyedDC;
        if (keyed.FromImage(picture) && keyedDC.CreateCompatibleDC(dc)) {
            CBitmap* old = keyedDC.SelectObject(&keyed);
            vx::objdraw::DevicePixels pixels(dc);
            dc->TransparentBlt(bounds.left, bounds.top, bounds.Width(), bounds.Height(), &keyedDC, 0, 0, bounds.Width(),
                               bounds.Height(), key);
            keyedDC.SelectObject(old);
        }
    }
    tileDC.SelectObject(oldTile);
}
