/*
 * Holds the line, fill and colour style of drawn objects and applies it to a device context. A
 * panel keeps the current style and moves it to and from the profile, an archive or another panel.
 * For drawing, Prepare sets colours, pen and brush from an object and Restore puts the DC back, so
 * the two must come in pairs around the drawing. The free functions below tile patterns and
 * textures, frame rectangles and place bitmaps in device pixels. CVxCmdUI is separate: it gathers
 * several answers about one command and passes on the result.
 */
#include "vx/document/objdraw.h"
#include "vx/document/objstyle.h"

#include "vx/base/file.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/region.h"
#include "vx/object/archive.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstdlib>
#include "vx/base/profile.h"
#include "vx/document/vxhelpers.h"
#include "vx/document/vxobj.h"
#include "vx/document/frameservices.h"

IMPLEMENT_DYNCREATE(CVxPanel, CObject)

CVxPanel::CVxPanel()
{
    m_logPen = CVxObj::DefaultLogPen();
    m_logBrush = CVxObj::DefaultLogBrush();
}

// One value shared by all panels, returned by reference so that ReadCommonStyle can assign it.
// ApplyAdjustDraw reads it while drawing.
int& CVxPanel::AdjustDrawSetting()
{
    static int value = 0;
    return value;
}

// Each value falls back to the default given here when the section lacks it: an inside-frame pen
// of width 5, a hollow brush, a white background and plain copying.
void CVxPanel::ReadCommonStyle(LPCTSTR section)
{
    const auto& p = vx::CurrentProfile();
    m_logPen.lopnStyle = p.GetProfileIntW(section, u"PenStyle", 6);
    const int width = int(p.GetProfileIntW(section, u"PenWidth", 5));
    // The profile holds a single width, which fills both members; WriteCommonStyle accordingly
    // stores just x.
    m_logPen.lopnWidth.x = width;
    m_logPen.lopnWidth.y = width;
    m_logPen.lopnColor = GetProfileColor(section, u"PenColor", 0);
    m_logBrush.lbStyle = p.GetProfileIntW(section, u"BrushStyle", 1);
    m_logBrush.lbColor = GetProfileColor(section, u"BrushColor", 0);
    m_logBrush.lbHatch = p.GetProfileIntW(section, u"BrushHatch", 0);
    m_backColor = GetProfileColor(section, u"BkColor", 0xFFFFFF);
    m_ropMode = int(p.GetProfileIntW(section, u"ROPMode", 13));
    AdjustDrawSetting() =
        int(p.GetProfileIntW(section, u"AdjustDraw", vx::AppState().adjustDrawValue == 2 ? 2 : 0));
    m_arrowBegin = BYTE(p.GetProfileIntW(section, u"ArrowBgn", 0));
    m_arrowEnd = BYTE(p.GetProfileIntW(section, u"ArrowEnd", 0));
}

void CVxPanel::WriteCommonStyle(LPCTSTR section)
{
    const auto& p = vx::CurrentProfile();
    p.WriteProfileInt(section, u"PenStyle", int(m_logPen.lopnStyle));
    p.WriteProfileInt(section, u"PenWidth", int(m_logPen.lopnWidth.x));
    WriteProfileColor(section, u"PenColor", m_logPen.lopnColor);
    p.WriteProfileInt(section, u"BrushStyle", int(m_logBrush.lbStyle));
    WriteProfileColor(section, u"BrushColor", m_logBrush.lbColor);
    p.WriteProfileInt(section, u"BrushHatch", int(m_logBrush.lbHatch));
    WriteProfileColor(section, u"BkColor", m_backColor);
    p.WriteProfileInt(section, u"ROPMode", m_ropMode);
    p.WriteProfileInt(section, u"AdjustDraw", AdjustDrawSetting());
    p.WriteProfileInt(section, u"ArrowBgn", m_arrowBegin);
    p.WriteProfileInt(section, u"ArrowEnd", m_arrowEnd);
}

void CVxPanel::SaveDefaults()
{
    WriteCommonStyle(u"Objects");
}

void CVxPanel::LoadDefaults()
{
    // Only the first panel reads the common section; later ones start from its values.
    if (CVxPanel* first = vx::FindPanel(RUNTIME_CLASS(CVxPanel))) {
        // Only parts that both panels support are taken over; the others keep the values this
        // panel has.
        CopyFrom(first);
        return;
    }
    ReadCommonStyle(u"Objects");
}

// Copies part by part, skipping what either panel does not support. It returns this panel in every
// case, also for a null source or itself.
CVxPanel* CVxPanel::CopyFrom(CVxPanel* src)
{
    if (!src || src == this)
        return this;
    auto both = [&](UINT part) { return Supports(part) && src->Supports(part); };
    if (both(VX_STYLE_BRUSH)) {
        m_logBrush.lbStyle = src->m_logBrush.lbStyle;
        m_logBrush.lbHatch = src->m_logBrush.lbHatch;
    }
    if (both(VX_STYLE_PEN)) {
        m_logPen.lopnStyle = src->m_logPen.lopnStyle;
        m_logPen.lopnWidth = src->m_logPen.lopnWidth;
    }
    if (both(VX_STYLE_ARROWS)) {
        m_arrowBegin = src->m_arrowBegin;
        m_arrowEnd = src->m_arrowEnd;
    }
    // Colours travel as one group of their own, so copying the pen or brush part alone never
    // changes a colour.
    if (both(VX_STYLE_COLORS)) {
        m_logBrush.lbColor = src->m_logBrush.lbColor;
        m_logPen.lopnColor = src->m_logPen.lopnColor;
        m_backColor = src->m_backColor;
    }
    if (both(VX_STYLE_ROP))
        m_ropMode = src->m_ropMode;
    return this;
}

// The order and the integer types make up the stored format, so both branches must change together
// or existing data is read wrongly.
void CVxPanel::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << UINT(m_logPen.lopnStyle) << int(m_logPen.lopnWidth.x) << int(m_logPen.lopnWidth.y)
           << UINT(m_logPen.lopnColor);
        ar << UINT(m_logBrush.lbStyle) << UINT(m_logBrush.lbColor) << UINT(m_logBrush.lbHatch);
        ar << UINT(m_backColor) << WORD(m_ropMode) << WORD(m_arrowBegin) << WORD(m_arrowEnd);
    } else {
        UINT style, colour, bstyle, bcolour, hatch, back;
        int wx, wy;
        WORD rop, a1, a2;
        ar >> style >> wx >> wy >> colour >> bstyle >> bcolour >> hatch >> back >> rop >> a1 >> a2;
        m_logPen.lopnStyle = style;
        m_logPen.lopnWidth.x = wx;
        m_logPen.lopnWidth.y = wy;
        m_logPen.lopnColor = colour;
        m_logBrush.lbStyle = bstyle;
        m_logBrush.lbColor = bcolour;
        m_logBrush.lbHatch = hatch;
        m_backColor = back;
        // The mode was stored as a WORD; going through short brings a negative value back, so
        // 65535 becomes -1.
        m_ropMode = short(rop);
        m_arrowBegin = BYTE(a1);
        m_arrowEnd = BYTE(a2);
    }
}

// ---- CVxGdi ----------------------------------------------------------------------------

namespace {
constexpr int kWidthA[12] = {1, 2, 2, 2, 2, 1, 2, 1, 1, 1, 1, 1};
constexpr int kWidthB[12] = {0, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0};

// Complements each channel: pure red (255, 0, 0) becomes (0, 255, 255).
COLORREF InvertColour(COLORREF c)
{
    return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c));
}
} // namespace

CVxGdi::~CVxGdi() = default;

// Widens a pen by a table entry chosen from four tenths of its width. Width 15 gives n = 6: flag
// 0x80 adds 2 and returns 17, flag 0x100000 adds 0 and returns 15. When both flags are set, 0x80
// wins. A width whose n rounds to 0, such as 1, comes back unchanged.
int CVxGdi::CorrectPenWidth(int width, UINT flags)
{
    if (!(flags & 0x80) && !(flags & 0x100000))
        return width;
    const int n = MulDiv(width, 4, 10);
    if (n < 1)
        return width;
    return width + ((flags & 0x80) ? kWidthA[n % 12] : kWidthB[n % 12]);
}

// Sets the DC up for one object and remembers what it replaces. The pen and brush made here are
// members, so Restore must run before this object is destroyed, or the DC would still have them
// selected.
void CVxGdi::Prepare(CDC* dc, CVxObj* obj, UINT flags, BOOL devicePattern)
{
    if (!dc || !obj)
        return;
    // Copies, because the colours and width below are altered for this drawing only.
    LOGPEN pen = obj->m_logPen;
    LOGBRUSH brush = obj->m_logBrush;
    COLORREF back = obj->m_backColor;
    m_flags = flags;

    const int r = obj->m_ropMode;
    int rop = 13;
    COLORREF text;
    if (flags & 0x40) {
        // With flag 0x40 the object's own colours give way to the DC's current text and background
        // colours. Modes 13 and 9 take them as they are; other modes swap them, unless flag 0x100
        // is set, in which case the raster operation 4 (inverted copy) does the inverting.
        if (r == 13 || r == 9 || (flags & 0x100)) {
            pen.lopnColor = brush.lbColor = dc->GetTextColor();
            back = dc->GetBkColor();
            if (!(r == 13 || r == 9))
                rop = 4;
        } else {
            pen.lopnColor = brush.lbColor = dc->GetBkColor();
            back = dc->GetTextColor();
        }
        text = brush.lbColor;
    } else if (r == 13 || r == 9) {
        // Text colour and background matter for one-bit patterns as well, since those are painted
        // in these two colours.
        text = brush.lbColor;
    } else {
        // Inverted drawing.
        text = back;
        back = brush.lbColor;
        pen.lopnColor = InvertColour(pen.lopnColor);
    }
    m_oldTextColor = dc->SetTextColor(text);
    m_oldBkColor = dc->SetBkColor(back);
    m_oldRop = dc->SetROP2(rop);
    // Set before the brush and pen are made, so that Restore still puts colours and raster
    // operation back if the pen fails below.
    m_prepared = true;
    m_usedBkColor = back;

    CBrush* selected = nullptr;
    if (obj->HasStyle(VX_STYLE_BRUSH)) {
        const UINT style = brush.lbStyle;
        // These styles get a hollow brush, so the shape's inside stays open. A pattern brush is
        // made only on request and for numbers below 2; pattern 2 is hollow even with
        // devicePattern set.
        if (style == 1 || style == 5 || style == 6 || (style == 3 && (!devicePattern || brush.lbHatch >= 2))) {
            m_oldBrush = static_cast<CBrush*>(dc->SelectStockObject(HOLLOW_BRUSH));
            m_brushReplaced = true;
        } else if (style == 3) {
            // Without the pattern strip the DC keeps its brush.
            if (CreatePatternBitmap(m_patternBitmap, int(brush.lbHatch), dc) && m_brush.CreatePatternBrush(&m_patternBitmap))
                selected = &m_brush;
        } else if (m_brush.CreateBrushIndirect(&brush)) {
            selected = &m_brush;
        }
    } else {
        m_oldBrush = static_cast<CBrush*>(dc->SelectStockObject(HOLLOW_BRUSH));
        m_brushReplaced = true;
    }
    if (selected) {
        // Ties the pattern to the object's bottom right corner, so it moves with the object. The
        // extra + 8 keeps the result in 0 to 7, as % keeps the sign: -3 gives 5 and 19 gives 3.
        // The origin is set first because it applies to the brush selected next.
        CPoint origin(obj->m_rect.right, obj->m_rect.bottom);
        dc->LPtoDP(&origin);
        dc->SetBrushOrg(((origin.x % 8) + 8) % 8, ((origin.y % 8) + 8) % 8);
        m_oldBrush = dc->SelectObject(selected);
        m_brushReplaced = true;
    }
    m_usedBrush = brush;

    if (obj->HasStyle(VX_STYLE_PEN)) {
        if (flags & (0x80 | 0x100000)) {
            pen.lopnWidth.x = CorrectPenWidth(int(pen.lopnWidth.x), flags);
            pen.lopnWidth.y = pen.lopnWidth.x;
        }
        m_usedPen = pen;
        // If the pen cannot be made, the DC keeps its own, and m_penReplaced stays unset so that
        // Restore leaves it alone.
        if (!m_pen.CreatePenIndirect(&pen))
            return;
        m_oldPen = dc->SelectObject(&m_pen);
        m_penReplaced = true;
    } else {
        m_usedPen = pen;
        // An object without a line style needs the null pen, or the DC's current pen would outline
        // its fill.
        m_oldPen = static_cast<CPen*>(dc->SelectStockObject(NULL_PEN));
        m_penReplaced = true;
    }
}

// Does nothing unless Prepare ran, so a second call is harmless. Each old object is selected back
// only if it was really replaced.
void CVxGdi::Restore(CDC* dc)
{
    if (!dc || !m_prepared)
        return;
    if (m_brushReplaced && m_oldBrush)
        dc->SelectObject(m_oldBrush);
    m_oldBrush = nullptr;
    m_brushReplaced = false;
    if (m_penReplaced && m_oldPen)
        dc->SelectObject(m_oldPen);
    m_oldPen = nullptr;
    m_penReplaced = false;
    dc->SetTextColor(m_oldTextColor);
    dc->SetBkColor(m_oldBkColor);
    dc->SetROP2(m_oldRop);
    m_prepared = false;
}

// Draws modes 8 and 9 so that the background shows through, and returns TRUE if it did. It applies
// only with flag 0x40; in other cases it returns FALSE and the DC is untouched.
BOOL CVxGdi::DrawMaskPass(CDC* dc, CVxObj* obj, UINT flags)
{
    if (!dc || !obj || !(flags & 0x40))
        return FALSE;
    const int r = obj->m_ropMode;
    if (r != 8 && r != 9)
        return FALSE;
    const COLORREF oldText = dc->SetTextColor(0);
    const COLORREF oldBk = dc->SetBkColor(0xFFFFFF);
    // Operation 9 is an AND: black clears the target and white keeps it. Operation 12 ORs the
    // inverted pen, so black turns the target white instead, which is the inverted form for mode
    // 8.
    const int oldRop = dc->SetROP2(((flags & 0x100) && r == 8) ? 12 : 9);
    obj->DrawShape(dc, obj->m_rect);
    if (!(flags & 0x100)) {
        dc->SetTextColor(oldText);
        dc->SetBkColor(0);
        // The second pass is an OR: the text colour fills what the first pass cleared, and the
        // black background changes nothing. With flag 0x100 this pass is left out and the first
        // result stands.
        dc->SetROP2(15);
        obj->DrawShape(dc, obj->m_rect);
    }
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBk);
    dc->SetROP2(oldRop);
    return TRUE;
}

// ---- CVxCmdUI --------------------------------------------------------------------------

CVxCmdUI::CVxCmdUI(CCmdUI* real) : m_pReal(real)
{
    // Without a real command the answers are still collected, but Apply has nowhere to send them.
    if (real) {
        m_nID = real->m_nID;
        m_nIndex = real->m_nIndex;
        m_nIndexMax = real->m_nIndexMax;
        m_pOther = real->m_pOther;
        m_bEnableChanged = real->m_bEnableChanged;
        m_bContinueRouting = real->m_bContinueRouting;
    }
}

// One yes is enough: after Enable(FALSE), Enable(TRUE), Enable(FALSE) the command stays enabled. A
// negative value means nobody has answered yet.
void CVxCmdUI::Enable(BOOL bOn)
{
    if (m_enable < 1)
        m_enable = bOn ? 1 : 0;
    m_bEnableChanged = TRUE;
}

// A nonzero check sticks and a zero can still be replaced: 0, then 2, then 0 leaves 2.
void CVxCmdUI::SetCheck(int nCheck)
{
    if (m_check < 1)
        m_check = nCheck;
}

// Here all answers must agree: TRUE, FALSE, TRUE ends as 0, since a no cannot be taken back.
void CVxCmdUI::SetRadio(BOOL bOn)
{
    if (m_radio < 0)
        m_radio = bOn ? 1 : 0;
    else
        m_radio = (m_radio == 1 && bOn) ? 1 : 0;
}

// The last text wins; null or an empty text makes Apply leave the command's text as it is.
void CVxCmdUI::SetText(LPCTSTR lpszText)
{
    m_text = lpszText ? lpszText : u"";
}

// Call this after the last answer. States nobody set are not passed on, so the real command keeps
// its own.
void CVxCmdUI::Apply()
{
    if (!m_pReal)
        return;
    if (m_enable >= 0)
        m_pReal->Enable(m_enable);
    if (m_check >= 0)
        m_pReal->SetCheck(m_check);
    if (m_radio >= 0)
        m_pReal->SetRadio(m_radio);
    if (!m_text.IsEmpty())
        m_pReal->SetText(m_text);
}


// ---- pattern fills and masked copies ---------------------------------------------------

void CVxGdi::BlitMasked(CDC* dc, int x, int y, int w, int h, CDC* src, int sx, int sy)
{
    if (!dc || !src)
        return;
    // For a one-bit source, 0 bits take the text colour and 1 bits the background colour. ANDing
    // black and white therefore clears the target under the 0 bits and keeps the rest.
    const COLORREF text = dc->SetTextColor(0);
    const COLORREF back = dc->SetBkColor(0xFFFFFF);
    dc->BitBlt(x, y, w, h, src, sx, sy, SRCAND);
    // ORing the real text colour then fills the cleared pixels, while black leaves the others
    // alone. With flag 0x100 they stay black.
    if (!(m_flags & 0x100)) {
        dc->SetTextColor(text);
        dc->SetBkColor(0);
        dc->BitBlt(x, y, w, h, src, sx, sy, SRCPAINT);
    }
    dc->SetTextColor(text);
    dc->SetBkColor(back);
}

void CVxGdi::BlitMaskedTiled(CDC* dc, int x, int y, int w, int h, CDC* src, int sx, int sy, int tileW, int tileH)
{
    if (!dc || !src || tileW <= 0 || tileH <= 0)
        return;
    CRect clip;
    dc->GetClipBox(&clip);
    // The clip box is widened by one tile because the bounds below round down to whole tiles. With
    // tiles of 30 and a clip edge at 70, 70 / 30 * 30 = 60 would leave 60 to 70 bare; 100 gives
    // 90.
    clip.InflateRect(tileW, tileH);
    const int firstX = std::max(0, int(clip.left) - x) / tileW * tileW;
    // Rounding down also means that only whole tiles are drawn: a width of 100 with tiles of 30
    // ends at 90.
    const int endX = std::min(w, int(clip.right) - x) / tileW * tileW;
    const int firstY = std::max(0, int(clip.top) - y) / tileH * tileH;
    const int endY = std::min(h, int(clip.bottom) - y) / tileH * tileH;
    const COLORREF text = dc->SetTextColor(0);
    const COLORREF back = dc->SetBkColor(0xFFFFFF);
    for (int ty = firstY; ty < endY; ty += tileH)
        for (int tx = firstX; tx < endX; tx += tileW)
            dc->BitBlt(x + tx, y + ty, tileW, tileH, src, sx, sy, SRCAND);
    if (!(m_flags & 0x100)) {
        dc->SetTextColor(text);
        dc->SetBkColor(0);
        for (int ty = firstY; ty < endY; ty += tileH)
            for (int tx = firstX; tx < endX; tx += tileW)
                dc->BitBlt(x + tx, y + ty, tileW, tileH, src, sx, sy, SRCPAINT);
    }
    dc->SetTextColor(text);
    dc->SetBkColor(back);
}

// Covers a rectangle with copies of a bitmap, counted from its top left corner in device pixels,
// so the pattern does not shift when only a part is repainted.
void DrawPatternTiled(CDC* dc, const RECT& rect, CBitmap* bitmap, CRgn* clip, BOOL isTexture)
{
    if (!dc || !bitmap)
        return;
    BITMAP bm{};
    if (!bitmap->GetBitmap(&bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return;
    // A scale of 360 draws the bitmap at its own size.
    int scaleX = 360, scaleY = 360;
    if (dc->GetMapMode() == MM_ANISOTROPIC) {
        const CSize ext = dc->GetViewportExt();
        scaleX = std::abs(int(ext.cx));
        scaleY = std::abs(int(ext.cy));
        // On a coarse printer with unequal extents a pattern is enlarged but keeps their ratio:
        // 180 by 360 gives scales 360 and 720, so an 8 by 8 cell becomes 8 by 16. Otherwise the
        // scale never falls below 360; an extent of 600 makes 8 pixels 13.
        if (dc->IsPrinting() && scaleX != scaleY && std::min(scaleX, scaleY) < 226 && !isTexture) {
            scaleX = MulDiv(360, scaleX, 180);
            scaleY = MulDiv(360, scaleY, 180);
        } else {
            scaleX = std::max(scaleX, 360);
            scaleY = std::max(scaleY, 360);
        }
    }
    CRect r(rect);
    r.NormalizeRect();
    // Must happen before the switch to MM_TEXT, while the DC still has the caller's mapping. An
    // axis pointing up swaps the edges, hence the second normalizing.
    dc->LPtoDP(&r);
    r.NormalizeRect();
    CRect box;
    dc->GetClipBox(&box);
    dc->LPtoDP(&box);
    box.NormalizeRect();

    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowOrg(0, 0);
    dc->SetViewportOrg(0, 0);
    // The last tiles run over the edges, so something has to clip them: the caller's region if
    // there is one, else the visible part of the rectangle.
    if (clip)
        dc->SelectClipRgn(clip, RGN_AND);
    else {
        const CRect inside = r & box;
        dc->IntersectClipRect(&inside);
    }

    // At least one pixel, or the loops below would not advance.
    const int tileW = std::max(1, MulDiv(int(bm.bmWidth), scaleX, 360));
    const int tileH = std::max(1, MulDiv(int(bm.bmHeight), scaleY, 360));
    CDC mem;
    if (mem.CreateCompatibleDC(dc)) {
        CBitmap* old = mem.SelectObject(bitmap);
        // Follows the inverted raster operation that Prepare can set, since StretchBlt does not
        // look at the DC's drawing mode.
        const DWORD rop = dc->GetROP2() == 4 ? NOTSRCCOPY : SRCCOPY;
        for (int oy = 0; oy < r.Height(); oy += tileH) {
            for (int ox = 0; ox < r.Width(); ox += tileW) {
                CRect tile(r.left + ox, r.top + oy, r.left + ox + tileW, r.top + oy + tileH);
                if ((tile & box).IsRectEmpty())
                    continue;
                dc->StretchBlt(tile.left, tile.top, tileW, tileH, &mem, 0, 0, int(bm.bmWidth), int(bm.bmHeight), rop);
            }
        }
        // Frees the caller's bitmap for use in another DC.
        mem.SelectObject(old);
    }
    dc->RestoreDC(saved);
}

// Shortens a rectangle by one device pixel at its larger x and y edges when the setting is on and
// the pen is thicker than one pixel. The rectangle stays in logical units and may have its edges
// swapped.
void ApplyAdjustDraw(CDC* dc, RECT& rect)
{
    if (!dc || CVxPanel::AdjustDrawSetting() <= 0)
        return;
    CPen* pen = dc->GetCurrentPen();
    LOGPEN lp{};
    if (!pen || !pen->GetLogPen(&lp))
        return;
    SIZE width{lp.lopnWidth.x, lp.lopnWidth.x};
    dc->LPtoDP(&width);
    if (std::abs(int(width.cx)) <= 1)
        return;
    SIZE pixel{1, 1};
    dc->DPtoLP(&pixel);
    // The cut is limited to the rectangle's own size, so a tiny one shrinks to nothing but does
    // not turn over.
    const int dx = std::min(std::abs(int(pixel.cx)), std::abs(int(rect.right - rect.left)));
    const int dy = std::min(std::abs(int(pixel.cy)), std::abs(int(rect.bottom - rect.top)));
    if (rect.right >= rect.left)
        rect.right -= dx;
    else
        rect.left -= dx;
    if (rect.bottom >= rect.top)
        rect.bottom -= dy;
    else
        rect.top -= dy;
}

// Returns FALSE if no library is current, the id is absent or the data cannot be read; the bitmap
// is not touched in those cases.
BOOL LoadResourceBitmap(CBitmap& bitmap, UINT id)
{
    vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    const std::vector<BYTE>* bytes = lib ? lib->FindBitmap(id) : nullptr;
    if (!bytes || bytes->empty())
        return FALSE;
    vx::Dib dib;
    if (dib.ReadBmpFile(bytes->data(), bytes->size()) != vx::DibError::None)
        return FALSE;
    return bitmap.FromImage(dib.ToImage());
}

// Cuts cell n from a strip of square cells lying side by side. For n = 2 that is x 16 to 23 in the
// small strip, or 32 to 47 in the large one, which is used for printing when both extents exceed
// 225.
BOOL CreatePatternBitmap(CBitmap& bitmap, int n, CDC* dc)
{
    bool large = false;
    if (dc && dc->IsPrinting() && dc->GetMapMode() == MM_ANISOTROPIC) {
        const CSize ext = dc->GetViewportExt();
        large = std::abs(int(ext.cx)) > 225 && std::abs(int(ext.cy)) > 225;
    }
    CBitmap strip;
    if (!LoadResourceBitmap(strip, large ? 3001 : 3000))
        return FALSE;
    const int cell = large ? 16 : 8;
    const QImage all = strip.ToImage();
    if (n < 0 || (n + 1) * cell > all.width() || all.height() < cell)
        return FALSE;
    // Dropped only after all checks, so a missing strip or a bad number leaves the old bitmap in
    // place.
    bitmap.DeleteObject();
    // One bit per pixel, so the DC's text and background colours decide how the pattern looks.
    return bitmap.FromImage(all.copy(n * cell, 0, cell, cell).convertToFormat(QImage::Format_Mono));
}

void FillRectWithPattern(CDC* dc, const RECT& rect, int n, CRgn* clip, BOOL)
{
    CBitmap pattern;
    if (CreatePatternBitmap(pattern, n, dc))
        DrawPatternTiled(dc, rect, &pattern, clip, FALSE);
}

namespace {
// Empty in normal use, which makes FillRectWithTexture load the real library.
std::shared_ptr<vx::ResourceLibrary>& TextureLibraryForTests()
{
    static std::shared_ptr<vx::ResourceLibrary> lib;
    return lib;
}
} // namespace

void vx::SetTextureLibraryForTests(std::shared_ptr<ResourceLibrary> lib)
{
    TextureLibraryForTests() = std::move(lib);
}

void FillRectWithTexture(CDC* dc, const RECT& rect, int n, CRgn* clip, BOOL secondSet)
{
    if (!dc || n < 1 || n > 30)
        return;
    // Numbers 1 to 30 map to ids 530 to 559 in the first set and 560 to 589 in the second.
    const UINT id = UINT((secondSet ? 560 : 530) + n - 1);
    // The library is loaded for this one fill and let go again.
    std::shared_ptr<vx::ResourceLibrary> lib = TextureLibraryForTests();
    if (!lib)
        lib = vx::ResourceLibrary::Load(vx::ProgramFolder() + "/libZorbdata.so");
    const std::vector<BYTE>* bytes = lib ? lib->FindBitmap(id) : nullptr;
    if (!bytes || bytes->empty())
        return;
    vx::Dib dib;
    if (dib.ReadBmpFile(bytes->data(), bytes->size()) != vx::DibError::None)
        return;
    QImage image = dib.ToImage();
    // Textures of the second set become one-bit images and so take the DC's colours; the first set
    // keeps its own.
    if (id >= 560)
        image = image.convertToFormat(QImage::Format_Mono);
    CBitmap texture;
    if (texture.FromImage(image))
        DrawPatternTiled(dc, rect, &texture, clip, TRUE);
}

// The width is in device pixels. With inflate the frame lies outside the rectangle, otherwise it
// grows inwards from the edge.
void DrawHalftoneFrame(CDC* dc, const RECT& rect, BOOL inflate, int width)
{
    if (!dc || width <= 0)
        return;
    CRect r(rect);
    r.NormalizeRect();
    dc->LPtoDP(&r);
    r.NormalizeRect();
    if (inflate)
        r.InflateRect(width, width);
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowOrg(0, 0);
    dc->SetViewportOrg(0, 0);
    // Starts the halftone at the frame's corner, so its dots keep their place relative to the
    // frame.
    dc->SetBrushOrg(((r.left % 8) + 8) % 8, ((r.top % 8) + 8) % 8);
    CBrush* halftone = CDC::GetHalftoneBrush();
    // Draws one-pixel rings from the outside in and stops early once nothing is left inside.
    for (int i = 0; i < width && !r.IsRectEmpty(); ++i) {
        dc->FrameRect(&r, halftone);
        r.DeflateRect(1, 1);
    }
    dc->RestoreDC(saved);
}

void DrawBitmapAtAnchor(CDC* dc, const RECT& rect, int anchor, CBitmap* bitmap)
{
    if (!dc || !bitmap)
        return;
    BITMAP bm{};
    if (!bitmap->GetBitmap(&bm))
        return;
    CRect device(rect);
    device.NormalizeRect();
    dc->LPtoDP(&device);
    device.NormalizeRect();
    // The bitmap's pixels count as device pixels here, so it is placed without scaling, and the
    // clip below cuts off what does not fit.
    const CRect at = AlignRectByAnchor(device, CRect(0, 0, bm.bmWidth, bm.bmHeight), anchor);
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowOrg(0, 0);
    dc->SetViewportOrg(0, 0);
    dc->IntersectClipRect(&device);
    CDC mem;
    if (mem.CreateCompatibleDC(dc)) {
        CBitmap* old = mem.SelectObject(bitmap);
        dc->BitBlt(at.left, at.top, at.Width(), at.Height(), &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
    }
    dc->RestoreDC(saved);
}
