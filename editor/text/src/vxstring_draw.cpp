// Drawing of a measured text run: glyph by glyph in its font, colour and angle, with its text
// effect and its underline and strikeout lines. Runs are measured in tenths of a point and
// drawn in the DC's logical units; the effect passes work in device pixels.
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/region.h"
#include "vx/objects/dashline.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/glyphpoly.h"
#include "vx/textobj/vxstring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Draw flags that matter here.
constexpr UINT kAspectFlag = 0x20;    // no anti-aliasing; the device-aspect correction
constexpr UINT kMaskFlag = 0x40;      // mask pass: the colours of the DC
constexpr UINT kMemoryFlag = 0x200;   // drawing into a memory DC
constexpr UINT kAliasedFlag = 0x10000; // no anti-aliasing
constexpr BYTE kNonAntialiasedQuality = 3;
constexpr double kPi = 3.1415926535;

// The remainder in C++ keeps the sign of the dividend, so -900 stays -900 after the first step and
// becomes 2700 here. The result is in 0..3599, which the switch in DirOf relies on.
int Normalized(int angle)
{
    angle %= 3600;
    return angle < 0 ? angle + 3600 : angle;
}

// The direction of an angle in tenths of a degree, clockwise with y downwards; exact at the
// quarter turns so that upright and turned runs keep whole coordinates.
struct Dir {
    double c, s;
};
// The part of a step of length a along a direction component f, rounded; the upright
// directions, which are nearly all text, need no rounding.
int Along(double f, int a)
{
    // Comparing doubles for equality works here because DirOf returns exact 0, 1 and -1 at the
    // quarter turns. A cosine that came out as almost 0 would miss these cases and go through the
    // rounding below.
    if (f == 0)
        return 0;
    if (f == 1)
        return a;
    if (f == -1)
        return -a;
    // Halves round away from zero, so a step and its opposite have the same length: 2.5 gives 3
    // and -2.5 gives -3.
    return int(std::lround(f * a));
}

// The quarter turns are spelled out because sine and cosine of a rounded pi leave tiny remainders
// where 0 is wanted. Any multiple of a full turn may be passed in.
Dir DirOf(int angle)
{
    switch (Normalized(angle)) {
    case 0: return {1, 0};
    case 900: return {0, 1};
    case 1800: return {-1, 0};
    case 2700: return {0, -1};
    default: {
        // The angle goes in unnormalised, since sine and cosine repeat every full turn anyway.
        const double a = angle * kPi / 1800;
        return {std::cos(a), std::sin(a)};
    }
    }
}

// A point at (along, across) from the origin on a line of that direction; across is positive
// below the line (at angle 0).
POINT At(POINT origin, const Dir& d, double along, double across)
{
    // The whole offset is rounded once for each coordinate, not once for each term. At 900 the
    // direction is (0, 1), so the point lands at x - across, y + along: a positive across then
    // lies to the left of a line running down.
    return POINT{LONG(origin.x + std::lround(d.c * along - d.s * across)),
                 LONG(origin.y + std::lround(d.s * along + d.c * across))};
}

// The absolute value is needed because the mapping may flip an axis and turn a positive logical
// length into a negative device one. Short lengths can round to 0, so callers that need a visible
// width apply their own minimum.
int DevX(CDC* dc, int v)
{
    SIZE s{v, v};
    dc->LPtoDP(&s);
    return std::abs(int(s.cx));
}
int DevY(CDC* dc, int v)
{
    SIZE s{v, v};
    dc->LPtoDP(&s);
    return std::abs(int(s.cy));
}
// The logical size of one device pixel.
SIZE PixelSize(CDC* dc)
{
    // Whole logical units, so a pixel finer than one unit can come out as 0. DrawArtChar puts a
    // lower bound under everything it derives from this.
    SIZE s{1, 1};
    dc->DPtoLP(&s);
    return SIZE{std::abs(s.cx), std::abs(s.cy)};
}

COLORREF Complement(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }

// The glyphs a shaped run draws: as many as every per-glyph array holds. A run edited since it
// was shaped holds placeholders, not glyphs, and draws none.
int DrawnGlyphs(const CVxString& run)
{
    if (run.GetSize() == 0 || run.m_bUnshaped)
        return 0;
    // The shortest array sets the count, so the drawing loops can index m_glyphs, m_advance and
    // m_glyphOffset below it without further checks.
    return int(std::min({run.m_glyphs.GetSize(), run.m_advance.GetSize(), run.m_glyphOffset.GetSize()}));
}

// The glyph of a final CR, which is never drawn (its log cluster finds it in either direction);
// -1 for other runs.
int FinalBreakGlyph(const CVxString& run, int count)
{
    if (run.GetBreakKind() != 1)
        return -1;
    const INT_PTR last = run.GetSize() - 1;
    // The cluster value is used only when it exists and lies below the drawn count. Otherwise the
    // last drawn glyph is taken as the break.
    if (run.m_logClust.GetSize() > last && run.m_logClust[last] < count)
        return int(run.m_logClust[last]);
    return count - 1;
}

// Two thirds, to the nearest integer.
int TwoThirds(int v) { return (2 * v + 1) / 3; }
// Clearing the lowest bit rounds down to an even number. Callers add 1 first, which turns it into
// rounding up: 5 gives MadeEven(6) = 6, and 4 gives MadeEven(5) = 4.
int MadeEven(int v) { return v & ~1; }

} // namespace

// An inner object is drawn in place of the run's own glyphs and lines. Otherwise the font's effect
// picks one of three ways to draw the glyphs, and the underline and strikeout follow on top. The
// frame of VX_FRAMEOUT is not drawn from here: DrawFrameOut does that, because it has to know
// about the neighbouring runs.
void CVxString::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    if (m_pInner) {
        m_pInner->Draw(dc, flags);
        return;
    }
    // The quality is changed in the run's own font, so the old value is kept here and put back at
    // the end. A return added between the two would leave the run without anti-aliasing for good.
    const BYTE quality = m_font.m_logFont.lfQuality;
    if (flags & (kAspectFlag | kAliasedFlag))
        m_font.m_logFont.lfQuality = kNonAntialiasedQuality;
    int saved = dc->SaveDC();
    // SaveDC returns 0 on failure. Nothing is drawn then, since the changes to the DC could not be
    // undone.
    if (saved > 0) {
        dc->SetBkMode(TRANSPARENT);
        switch (m_font.m_effect) {
        case VX_HORIZONTAL:
            DrawStriped(dc, flags);
            break;
        case VX_NOEFFECT:
        case VX_FRAMEOUT:
            DrawGlyphText(dc, flags);
            break;
        default:
            DrawOutlines(dc, flags);
            break;
        }
        // The glyph pass is undone and the state saved afresh, so that the lines start from the
        // caller's DC. In a mask pass DrawLines reads its colour from that DC.
        dc->RestoreDC(saved);
        saved = dc->SaveDC();
        if (saved > 0) {
            DrawLines(dc, flags);
            dc->RestoreDC(saved);
        }
    }
    m_font.m_logFont.lfQuality = quality;
}

// Moves the pen from the run's placement point to where the first glyph starts, and returns the
// alignment for text output. The angle is in radians here, unlike the tenths of a degree used
// elsewhere.
UINT CVxString::AlignStart(int& x, int& y, const TEXTMETRICW& tm, double angle, int inkWidth) const
{
    UINT align = TA_BASELINE;
    if (m_nTextAlign == (TA_BASELINE | TA_CENTER)) {
        // The distance from the pen to the middle of the ink. With m_nInkLeft = -10 and an ink
        // width of 210 it is -10 + 105 = 95, so at angle 0 the pen starts 95 units left of the
        // point.
        const int d = m_nInkLeft + inkWidth / 2;
        x -= int(std::cos(angle) * d);
        y -= int(std::sin(angle) * d);
    } else if (IsVerticalSingleByte()) {
        // Single-byte glyphs stand centred in their column.
        align = TA_BASELINE | TA_CENTER;
    }
    if (m_bVertical && !IsVerticalSingleByte()) {
        // The baseline of a vertical face runs through the middle of its cells.
        const int e = int(tm.tmAscent - tm.tmHeight / 2);
        // The step goes across the line, from the middle of the cell to the baseline. An ascent of
        // 80 in a height of 100 gives e = 30: 30 down at angle 0, and 30 to the left at 900.
        x -= int(std::sin(angle) * e);
        y += int(std::cos(angle) * e);
    }
    return align;
}

// The owner's extra space is stored per character, but the pen moves per glyph. This table
// translates between them once per pass, so that PenStep need not search the clusters for every
// glyph. Glyphs that no cluster boundary names keep 0.
std::vector<int> CVxString::PenExtras() const
{
    const int length = int(GetSize());
    const int glyphs = int(m_glyphs.GetSize());
    const int clusters = std::min(length, int(m_logClust.GetSize()));
    const int spaces = int(m_extraSpace.GetSize());
    std::vector<int> extras(size_t(std::max(glyphs, 0)), 0);
    std::vector<bool> found(extras.size(), false);
    // The first character whose cluster names the glyph decides, as it did glyph by glyph.
    if (IsRightToLeft()) {
        // The extra spaces lie in visual order, opposite to the characters. In a run of 3,
        // character 0 takes m_extraSpace[2] and character 2 takes m_extraSpace[0].
        for (int j = 0; j < clusters; ++j) {
            const int g = int(m_logClust[j]);
            if (g >= glyphs || found[size_t(g)])
                continue;
            found[size_t(g)] = true;
            if (length - j - 1 >= 0 && length - j - 1 < spaces)
                extras[size_t(g)] = int(m_extraSpace[length - j - 1]);
        }
    } else {
        // A cluster starting at glyph g + 1 means that glyph g ends the one before, so g gets the
        // space of character j - 1. Clusters {0, 0, 1} give glyph 0 the space of character 1, the
        // last one of its ligature. The run's last glyph gets nothing here; DrawLineAt adds the
        // final space to its length itself.
        for (int j = 1; j < clusters; ++j) {
            const int g = int(m_logClust[j]) - 1;
            // The test for a negative glyph matters here because of the - 1 above: a character
            // that still belongs to glyph 0 yields -1.
            if (g < 0 || g >= glyphs || found[size_t(g)])
                continue;
            found[size_t(g)] = true;
            if (j - 1 < spaces)
                extras[size_t(g)] = int(m_extraSpace[j - 1]);
        }
    }
    return extras;
}

// Builds the whole table for a single step. A loop over the run should call PenExtras once and
// pass the table on, or its cost grows with glyphs times characters.
void CVxString::AdvancePen(int& x, int& y, const TEXTMETRICW& tm, int glyph, int angle, BOOL flag) const
{
    AdvancePen(x, y, tm, glyph, angle, flag, PenExtras());
}

// Each step is rounded by itself, just as the drawing loops do, so a caller stepping through the
// run meets the same whole coordinates. At 450 a step of 10 moves the pen by 7 and 7.
void CVxString::AdvancePen(int& x, int& y, const TEXTMETRICW& tm, int glyph, int angle, BOOL flag,
                           const std::vector<int>& extras) const
{
    const int a = PenStep(tm, glyph, flag, extras);
    const Dir d = DirOf(angle);
    x += Along(d.c, a);
    y += Along(d.s, a);
}

// The distance from one glyph's pen position to the next: its advance or column cell, then the
// owner's extra space, then the spacing gap. The flag matters only to left-to-right columns; the
// drawing loops pass FALSE.
int CVxString::PenStep(const TEXTMETRICW& tm, int glyph, BOOL flag, const std::vector<int>& extras) const
{
    const int glyphs = int(m_glyphs.GetSize());
    const int advances = int(m_advance.GetSize());
    const bool rtl = IsRightToLeft();
    // Indices outside the array count as an advance of 0, which lets the code below ask about the
    // next glyph without checking for the end.
    auto advanceOf = [&](int i) { return i >= 0 && i < advances ? int(m_advance[i]) : 0; };
    int a = advanceOf(glyph);
    if (IsVerticalSingleByte()) {
        // One cell of the font height per glyph along the column.
        bool cell;
        if (rtl)
            cell = advanceOf(glyph) != 0;
        else
            cell = flag ? glyph < glyphs : glyph + 1 < glyphs && advanceOf(glyph + 1) != 0;
        // Without the flag a left-to-right glyph takes a cell only if the next one has an advance.
        // A mark that follows therefore stays in its base's cell, and the last glyph takes none.
        a = cell ? int(tm.tmHeight) : 0;
    }
    // The owner's extra space after the character that ends here.
    if (glyph >= 0 && size_t(glyph) < extras.size())
        a += extras[size_t(glyph)];
    // The gap must not separate a mark from its base. With advances {50, 0, 40} and a gap of 5,
    // the left-to-right steps are 50, 5 and 40: the gap comes after the mark, and none follows the
    // last glyph. Right-to-left glyphs lie in visual order, so there the glyph's own advance
    // decides.
    const bool gap = rtl ? advanceOf(glyph) != 0 : glyph + 1 < glyphs && advanceOf(glyph + 1) != 0;
    if (gap)
        a += GetSpacingGap();
    return a;
}

// Corrects the width and height of a turned font for a device whose viewport extents differ. It
// changes the caller's copy of the LOGFONTW, so the run's own font keeps its size.
void CVxString::AdjustFontForDevice(CDC* dc, UINT flags, LOGFONTW& lf) const
{
    if (!dc || !(flags & kAspectFlag))
        return;
    const CSize vp = dc->GetViewportExt();
    const long long vx = std::llabs(vp.cx), vy = std::llabs(vp.cy);
    // Equal extents need no correction, and a zero extent would make the ratio below meaningless.
    if (vx == vy || vx == 0 || vy == 0)
        return;
    // Upright and upside-down text keeps the font the DC makes of it.
    if (lf.lfEscapement % 1800 == 0)
        return;
    // A width of 0 asks GDI for the face's natural width and would stay 0 under any factor, so a
    // real width has to be filled in before scaling.
    if (lf.lfWidth == 0)
        lf.lfWidth = m_otm.otmTextMetrics.tmAveCharWidth;
    // The printer's width correction is the only factor besides the device's aspect.
    const double f = (1000.0 + m_nWidthAdjust) / 1000.0;
    const double r = double(vx) / double(vy);
    const bool memory = (flags & kMemoryFlag) != 0;
    bool byAspect;
    if (m_bPrinterFlag)
        byAspect = !memory && (long long)(double(vx) * f) != vy;
    else
        byAspect = !memory && (long long)(double(vy) * f) != vx;
    // With extents of 600 by 300 and no width correction, r is 2: a width of 40 becomes 20 and a
    // height of -100 becomes -200. When the correction already equals the ratio of the extents,
    // the branches below reach nearly the same result. In a memory DC the aspect is left out and
    // the correction alone applies.
    if (byAspect) {
        lf.lfWidth = LONG(lf.lfWidth / r);
        lf.lfHeight = LONG(lf.lfHeight * r);
    } else if (m_bPrinterFlag) {
        lf.lfWidth = LONG(lf.lfWidth * f);
        lf.lfHeight = LONG(lf.lfHeight / f);
    } else {
        lf.lfWidth = LONG(lf.lfWidth / f);
        lf.lfHeight = LONG(lf.lfHeight * f);
    }
}

// Text output for runs whose glyphs are drawn plainly. The loop only collects glyphs and their
// positions; a single call at the end puts them out, so nothing reaches the DC before all
// positions are known.
void CVxString::DrawGlyphText(CDC* dc, UINT flags)
{
    const int count = DrawnGlyphs(*this);
    if (!dc || count == 0)
        return;
    const int skip = FinalBreakGlyph(*this, count);
    const TEXTMETRICW& tm = m_otm.otmTextMetrics;
    LOGFONTW lf;
    GetDrawLogFont(lf);
    // The average width of the measured font replaces the 0, so that GDI does not choose a width
    // of its own for the mapping in force.
    if (lf.lfWidth == 0)
        lf.lfWidth = tm.tmAveCharWidth;
    AdjustFontForDevice(dc, flags, lf);
    CFont font;
    if (!font.CreateFontIndirect(&lf))
        return;
    const int saved = dc->SaveDC();
    CFont* old = dc->SelectObject(&font);
    dc->SetMapMode(MM_ANISOTROPIC);
    // A mask pass keeps the colour the caller selected, here by setting it to itself.
    dc->SetTextColor((flags & kMaskFlag) ? dc->GetTextColor() : m_font.m_textColor);

    const int angle = GetEffectiveAngle();
    const Dir d = DirOf(angle);
    int x = m_ptPos.x, y = m_ptPos.y;
    // AlignStart also moves x and y, so it must run before the loop. m_nInkLeft counts from the
    // start of the advance width and m_nInkRight from its end: -5, 5 and an m_cx of 200 give an
    // ink width of 210.
    dc->SetTextAlign(AlignStart(x, y, tm, angle * kPi / 1800, m_nInkRight - m_nInkLeft + m_cx));
    const bool column = IsVerticalSingleByte();
    // When the shaping used no glyph indices, the array holds character codes, and ETO_GLYPH_INDEX
    // would make GDI read them as glyph numbers.
    const UINT options = m_item.a.fNoGlyphIndex ? 0 : ETO_GLYPH_INDEX;
    const std::vector<int> extras = PenExtras();
    // These buffers keep their storage from run to run on each thread, so they must be emptied
    // first. Nothing in them is meant to outlive the call.
    thread_local std::vector<WCHAR> glyphs;
    thread_local std::vector<POINT> at;
    glyphs.clear();
    at.clear();
    for (int i = 0; i < count; ++i) {
        const WCHAR glyph = WCHAR(m_glyphs[i]);
        // Empty glyphs and the final break are left out of the output, but the pen still steps
        // over them below, so that later glyphs keep their places.
        if (glyph != 0 && i != skip) {
            const GOFFSET& o = m_glyphOffset[i];
            // A column glyph hangs from the top of its cell.
            const double lead = column ? double(tm.tmAscent) : 0;
            glyphs.push_back(glyph);
            // dv counts upwards while At takes a positive across as downwards, hence the minus
            // sign.
            at.push_back(At(POINT{x, y}, d, double(o.du) + lead, -double(o.dv)));
        }
        const int step = PenStep(tm, i, FALSE, extras);
        x += Along(d.c, step);
        y += Along(d.s, step);
    }
    vx::TextOutEach(*dc, options, glyphs.data(), at.data(), glyphs.size());
    // The local font has to leave the DC before it is destroyed at the end of the method.
    dc->SelectObject(old);
    dc->RestoreDC(saved);
}

// Draws each glyph as filled polygons, which allows effects that plain text output cannot give. An
// effect is a pile of fills of the same shape, each covering part of the one before, so their
// order makes the picture.
void CVxString::DrawOutlines(CDC* dc, UINT flags)
{
    const int count = DrawnGlyphs(*this);
    if (!dc || count == 0)
        return;
    const int skip = FinalBreakGlyph(*this, count);
    const TEXTMETRICW& tm = m_otm.otmTextMetrics;
    LOGFONTW lf;
    GetDrawLogFont(lf);
    AdjustFontForDevice(dc, flags, lf);
    CFont font;
    if (!font.CreateFontIndirect(&lf))
        return;
    const int saved = dc->SaveDC();
    CFont* old = dc->SelectObject(&font);
    const bool mask = (flags & kMaskFlag) != 0;
    const COLORREF fg = mask ? dc->GetTextColor() : m_font.m_textColor;
    const COLORREF bg = mask ? dc->GetBkColor() : m_crBack;
    dc->SetTextColor(fg);
    // Contours of one glyph may overlap. WINDING keeps the overlap filled, where the alternate
    // mode would cut a hole into it.
    dc->SetPolyFillMode(WINDING);

    const int angle = GetEffectiveAngle();
    const Dir d = DirOf(angle);
    int x = m_ptPos.x, y = m_ptPos.y;
    // Only the shift of x and y is wanted. Polygons are placed by coordinates, so the returned
    // alignment has no use here.
    AlignStart(x, y, tm, angle * kPi / 1800, m_nInkRight - m_nInkLeft + m_cx);
    // W: the effect width in device pixels; M: six logical units in device pixels.
    const int ex = DevX(dc, m_nEffectWidth), ey = DevY(dc, m_nEffectWidth);
    const int W = std::max((flags & kMemoryFlag) && !m_bPrinterFlag ? ex : std::max(ex, ey), 1);
    const int M = std::max(std::min(DevX(dc, 6), DevY(dc, 6)), 1);
    const bool column = IsVerticalSingleByte();
    const UINT format = GGO_NATIVE | (m_item.a.fNoGlyphIndex ? 0 : GGO_GLYPH_INDEX);
    INT counts[VX_GLYPH_POLYGONS];
    const std::vector<int> extras = PenExtras();
    for (int i = 0; i < count; ++i) {
        // The polygon count stays 0 for an empty glyph and for the final break, and nothing is
        // filled then. The pen step at the end of the loop still runs.
        const UINT key = m_glyphs[i];
        GLYPHMETRICS gm{};
        const int polygons = key != 0 && i != skip ? GetGlyphPolygons(dc, gm, key, format, counts) : 0;
        if (polygons > 0) {
            // Marks keep the offset the shaping gave them from the pen, which stands at their
            // base: zero advances and no spacing inside a cluster.
            const GOFFSET& o = m_glyphOffset[i];
            double along = double(o.du), across = -double(o.dv);
            if (column && i < m_glyphMetrics.GetSize()) {
                // Upright in the column: half its cell before the column's middle.
                along += double(tm.tmAscent);
                across += double(m_glyphMetrics[i].gmCellIncX / 2);
            }
            POINT p = At(POINT{x, y}, d, along, across);
            // The position is turned in logical units and then converted once. From here on
            // offsets and pen widths are whole pixels, so consecutive shadow copies lie one pixel
            // apart at any zoom.
            dc->LPtoDP(&p);
            auto fill = [&](int dx, int dy, int pen, COLORREF c) {
                FillGlyphPolygons(dc, p.x + dx, p.y + dy, counts, polygons, pen, c);
            };
            switch (m_font.m_effect) {
            case VX_SHADOWLIGHT: {
                // For W = 6 and M = 3 the shadow length is max(4 + 1, 3) = 5. Six copies from 0 to
                // 5 pixels down and right merge into a solid shadow, and the face in the
                // background colour then covers the first.
                const int n = W > 2 ? std::max(TwoThirds(W) + 1, M) : W + 1;
                for (int k = 0; k <= n; ++k)
                    fill(k, k, 0, fg);
                fill(0, 0, 0, bg);
                break;
            }
            case VX_SHADOW: {
                const int n = W > 2 ? std::max(TwoThirds(W), M) : W;
                // The copies of this heavier shadow are also stroked. For W = 6 and M = 3 it is 4
                // pixels long with a pen of MadeEven(4 + 1) = 4, so an edge stays visible all
                // round the face.
                const int t = std::max(MadeEven(std::max(TwoThirds(W), M) + 1), 2);
                for (int k = 0; k <= n; ++k)
                    fill(k, k, t, fg);
                fill(0, 0, 0, bg);
                break;
            }
            case VX_OUTLINE: {
                // Half of the stroke falls inside the glyph and is covered by the background fill.
                // W = 5 and M = 3 give a pen of 6, of which 3 pixels remain outside. An even width
                // splits equally.
                const int t = std::max(MadeEven(std::max(W, M) + 1), 2);
                fill(0, 0, t, fg);
                fill(0, 0, 0, bg);
                break;
            }
            case VX_SURROUND: {
                // Three layers from the outside in. W = 5 and M = 3 give t = 6: a stroke of 14 in
                // the text colour, one of 6 in the background colour, then the bare face. What
                // remains is a ring from 3 to 7 pixels outside the glyph.
                const int t = std::max(MadeEven(W + 1), M);
                fill(0, 0, 2 * t + 2, fg);
                fill(0, 0, t, bg);
                fill(0, 0, 0, fg);
                break;
            }
            case VX_REVERSAL:
                fill(0, 0, 0, Complement(fg));
                break;
            default:
                fill(0, 0, 0, fg);
                break;
            }
        }
        const int step = PenStep(tm, i, FALSE, extras);
        x += Along(d.c, step);
        y += Along(d.s, step);
    }
    dc->SelectObject(old);
    dc->RestoreDC(saved);
}

// Cuts bands out of the clip region and lets DrawOutlines draw through what is left. That method
// has no case for VX_HORIZONTAL, so it fills the glyphs solid in the text colour.
void CVxString::DrawStriped(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    // Bands are horizontal for upright and upside-down runs and vertical at every other angle,
    // slanted ones included.
    const bool rows = m_nAngle % 1800 == 0;
    // Bands of six logical units every eighteen, in whole device pixels.
    const int t = std::max(rows ? DevY(dc, 6) : DevX(dc, 6), 1);
    // The period is at least one pixel longer than the band. At small scales both lengths may
    // round to the same value, and without this nothing of the text would remain between the
    // bands.
    const int p = std::max(rows ? DevY(dc, 18) : DevX(dc, 18), t + 1);
    const RECT box = DeviceClipBox(dc);
    const int saved = dc->SaveDC();
    if (saved <= 0)
        return;
    CRgn region, band;
    region.CreateRectRgnIndirect(&box);
    if (rows) {
        for (int top = int(box.top); top < box.bottom; top += p) {
            band.SetRectRgn(box.left, top, box.right, top + t);
            region.CombineRgn(&region, &band, RGN_DIFF);
        }
    } else {
        for (int left = int(box.left); left < box.right; left += p) {
            band.SetRectRgn(left, box.top, left + t, box.bottom);
            region.CombineRgn(&region, &band, RGN_DIFF);
        }
    }
    // Clip regions are in device units, which is why the bands were built in pixels. RGN_AND keeps
    // the clipping already in force; replacing it would let text show outside the caller's area.
    dc->SelectClipRgn(&region, RGN_AND);
    DrawOutlines(dc, flags);
    dc->RestoreDC(saved);
}

// Selects one pen for both kinds of line and leaves the placing to DrawLineAt. Values of
// m_strikeout and m_underline other than 1 (single) and 2 (double) draw nothing. A run holding
// only a paragraph end gets no lines either.
void CVxString::DrawLines(CDC* dc, UINT flags)
{
    if (!dc || (GetSize() == 1 && GetAt(0) == 0x0D))
        return;
    // The font's strikeout thickness also serves the underline, both as the pen width and as the
    // unit for the distance between double lines.
    const int s = int(m_otm.otmsStrikeoutSize);
    const int strikeout = m_font.m_strikeout, underline = m_font.m_underline;
    if ((strikeout != 1 && strikeout != 2) && (underline != 1 && underline != 2))
        return;
    LOGBRUSH brush;
    brush.lbStyle = BS_SOLID;
    brush.lbColor = (flags & kMaskFlag) ? dc->GetTextColor() : m_font.m_textColor;
    CPen pen;
    // A geometric pen has its width in logical units, so lines scale with the text. Flat caps end
    // exactly at the given length, where round or square ones would run into the next run.
    if (!pen.ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, DWORD(std::max(s, 0)), &brush))
        return;
    CPen* old = dc->SelectObject(&pen);
    if (strikeout == 1 || strikeout == 2) {
        // Offsets are positive below the baseline, so a height above it is passed with a minus
        // sign. In a vertical run the line goes through the middle of the cell: ascent 80 and
        // height 100 give 30 above the baseline.
        const int p = m_bVertical ? m_nAscent - m_cy / 2 : m_otm.otmsStrikeoutPosition;
        if (strikeout == 1) {
            DrawLineAt(dc, -p);
        } else {
            // The centres lie two thicknesses apart, which leaves one thickness clear between the
            // lines. With s = 5 and p = 30 they are drawn at -35 and -25.
            DrawLineAt(dc, -(s + p));
            DrawLineAt(dc, s - p);
        }
    }
    if (underline == 1 || underline == 2) {
        // Horizontal text is underlined a quarter of the way into its descent: height 100 and
        // ascent 80 give 5. In vertical text the line lies on the ascent side: s = 5 and ascent 80
        // give -65, which at 900 is to the right of the column, and a second line goes to -75.
        const int p = m_bVertical ? 3 * s - m_nAscent : (m_cy - m_nAscent) / 4;
        DrawLineAt(dc, p);
        if (underline == 2)
            DrawLineAt(dc, m_bVertical ? p - 2 * s : p + 2 * s);
    }
    dc->SelectObject(old);
}

// Draws one line along the run, offset units below its baseline. The length includes the spacing
// gap and the last extra space, so that the lines of adjoining runs meet.
void CVxString::DrawLineAt(CDC* dc, int offset)
{
    if (!dc)
        return;
    const bool rtl = IsRightToLeft();
    const int before = rtl ? m_nExtraBefore : 0;
    int length = m_cx + GetSpacingGap() + before;
    if (!m_extraSpace.IsEmpty())
        length += int(m_extraSpace[m_extraSpace.GetSize() - 1]);
    // TA_CENTER consists of two bits, one of which is TA_RIGHT, so the full value has to be
    // compared.
    const bool centred = (m_nTextAlign & TA_CENTER) == TA_CENTER;
    const int x0 = m_ptPos.x, y0 = m_ptPos.y;
    POINT from, to;
    // The quarter turns are done in whole numbers without rounding. At 1800 and 2700 the run
    // starts at the right or at the bottom, so its start is computed as the far end and the line
    // is measured back from it.
    switch (GetEffectiveAngle()) {
    case 0:
        from = POINT{x0 - before - (centred ? length / 2 : 0), y0 + offset};
        to = POINT{from.x + length, from.y};
        break;
    case 900:
        from = POINT{x0 - offset, y0 - before - (centred ? length / 2 : 0)};
        to = POINT{from.x, from.y + length};
        break;
    case 1800:
        to = POINT{x0 + before + (centred ? m_cx / 2 : 0), y0 - offset};
        from = POINT{to.x - length, to.y};
        break;
    case 2700:
        to = POINT{x0 + offset, y0 + before + (centred ? m_cx / 2 : 0)};
        from = POINT{to.x, to.y - length};
        break;
    default: {
        const Dir d = DirOf(GetEffectiveAngle());
        from = At(m_ptPos, d, -before - (centred ? length / 2 : 0), offset);
        // Measured from the rounded start, not from the run's point, so the length is not affected
        // by how the start was rounded.
        to = At(from, d, length, 0);
        break;
    }
    }
    dc->BeginPath();
    dc->MoveTo(from);
    dc->LineTo(to);
    dc->EndPath();
    dc->StrokePath();
}

// Draws this run's part of a frame that may span several runs. fromLeft and toRight say that the
// frame continues on that side, where no upright edge is drawn. The result tells whether the run
// has the frame effect at all, so it is TRUE even without a DC.
BOOL CVxString::DrawFrameOut(CDC* dc, UINT flags, BOOL fromLeft, BOOL toRight, int lineScale)
{
    if (m_font.m_effect != VX_FRAMEOUT)
        return FALSE;
    if (!dc)
        return TRUE;
    // The line drawer scales nothing for solid lines: the scale only matters to dashes.
    (void)lineScale;
    const int w = std::max(m_nEffectWidth, 6);
    const COLORREF fg = (flags & kMaskFlag) ? dc->GetTextColor() : m_font.m_textColor;
    CPen pen(PS_SOLID, w / 2, fg);
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    // Half the pen width. Moving the edges inwards by it keeps the stroke within the box: for w =
    // 12 the pen is 6 wide and its centre lies 3 inside.
    const int h = (w / 2) / 2;
    const bool rtl = IsRightToLeft();
    const int before = rtl ? m_nExtraBefore : 0;
    // Along the run from its start: the edges, the start and the end that joins the next run.
    const double left = m_nInkLeft + h - before, right = m_cx + m_nInkRight - h;
    const double top = -(m_nMaxAscent - h), bottom = m_nMaxDescent - h;
    // Where the next run begins, with spacing included. An open side reaches to this point and not
    // to the ink edge, which would leave a break between the runs.
    double join = m_cx + GetSpacingGap();
    if (!m_extraSpace.IsEmpty() && (!rtl || toRight))
        join += int(m_extraSpace[m_extraSpace.GetSize() - 1]);
    const double start = -before;
    const int angle = GetEffectiveAngle();
    const Dir d = DirOf(angle);
    POINT origin = m_ptPos;
    if ((m_nTextAlign & TA_CENTER) == TA_CENTER)
        origin = At(origin, d, -m_cx / 2, 0);
    auto pt = [&](double along, double across) { return At(origin, d, along, across); };

    CDrawDashLine drawer(dc, 0, 0, flags, nullptr);
    if (!fromLeft && !toRight) {
        if (angle % 900 == 0) {
            // At a quarter turn the two corners may come out in any order, so the rectangle is put
            // together from their minima and maxima.
            const POINT a = pt(left, top), b = pt(right, bottom);
            const RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            drawer.DrawRect(dc, r);
        } else {
            const POINT box[5] = {pt(left, top), pt(right, top), pt(right, bottom), pt(left, bottom), pt(left, top)};
            drawer.DrawPolyline(dc, box, 5);
        }
    } else if (fromLeft && !toRight) {
        // Open polylines leave out the side shared with the neighbour. The line starts at the
        // run's start, the place where the previous run's join ends.
        const POINT open[4] = {pt(start, top), pt(right, top), pt(right, bottom), pt(start, bottom)};
        drawer.DrawPolyline(dc, open, 4);
    } else if (!fromLeft && toRight) {
        const POINT open[4] = {pt(join, top), pt(left, top), pt(left, bottom), pt(join, bottom)};
        drawer.DrawPolyline(dc, open, 4);
    } else {
        // A run in the middle of a frame has neither end, only the upper and the lower edge.
        drawer.DrawLine(dc, pt(start, top), pt(join, top));
        drawer.DrawLine(dc, pt(start, bottom), pt(join, bottom));
    }
    // The pen is local and has to be out of the DC before it is destroyed.
    dc->SelectObject(static_cast<CBrush*>(oldBrush));
    dc->SelectObject(oldPen);
    return TRUE;
}

// Draws the first character of the run as one large glyph centred on its point. Sizes are worked
// out in logical units and converted for each fill, unlike in DrawOutlines, which works in pixels
// throughout.
void CVxString::DrawArtChar(CDC* dc, UINT flags)
{
    if (!dc || GetSize() == 0)
        return;
    UINT ch = GetAt(0);
    // A surrogate pair becomes one code point: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
    // 0x1F600. A lone surrogate is passed on as it is.
    if (ch >= 0xD800 && ch < 0xDC00 && GetSize() > 1 && GetAt(1) >= 0xDC00 && GetAt(1) < 0xE000)
        ch = 0x10000 + ((ch - 0xD800) << 10) + (GetAt(1) - 0xDC00);
    // A FIXED holds its fraction before its whole part, so {0, 1} means 1.0.
    static const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    LOGFONTW lf;
    GetDrawLogFont(lf);
    LOGFONTW upright = lf;
    upright.lfEscapement = upright.lfOrientation = 0;

    // The glyph's box unturned and the metrics at the run's angle, on a measuring DC.
    CDC measure;
    measure.CreateCompatibleDC((flags & kMemoryFlag) ? nullptr : dc);
    // With MM_TEXT one unit is one pixel, so the glyph box comes back in the units of the font's
    // own height.
    measure.SetMapMode(MM_TEXT);
    CFont uprightFont, drawFont;
    if (!uprightFont.CreateFontIndirect(&upright) || !drawFont.CreateFontIndirect(&lf))
        return;
    CFont* measureOld = measure.SelectObject(&uprightFont);
    GLYPHMETRICS box{};
    TEXTMETRICW tmMeasure{};
    const bool measured = GetGlyphOutlineW(&measure, ch, GGO_METRICS, &box, 0, nullptr, &identity) != GDI_ERROR;
    measure.SelectObject(&drawFont);
    measure.GetTextMetrics(&tmMeasure);
    // Without metrics the box is empty and the glyph starts at the run's point, not centred on it.
    if (!measured)
        box = GLYPHMETRICS{};
    measure.SelectObject(measureOld);

    const int saved = dc->SaveDC();
    if (saved <= 0)
        return;
    CFont* old = dc->SelectObject(&drawFont);
    const bool mask = (flags & kMaskFlag) != 0;
    const COLORREF fg = mask ? dc->GetTextColor() : m_font.m_textColor;
    const COLORREF bg = m_crBack;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(fg);
    dc->SetPolyFillMode(WINDING);

    // The glyph box centred on the run's point.
    const double a = m_nAngle * kPi / 1800;
    int x = m_ptPos.x, y = m_ptPos.y;
    // From the pen to the middle of the black box: a width of 60 starting 5 right of the pen gives
    // 35. The shift follows the run's angle.
    const double dd = double(box.gmBlackBoxX) / 2 + box.gmptGlyphOrigin.x;
    x -= int(std::cos(a) * dd);
    y -= int(std::sin(a) * dd);
    if (m_nTextAlign == (TA_CENTER | TA_TOP)) {
        const double e = double(m_otm.otmTextMetrics.tmAscent - m_otm.otmTextMetrics.tmDescent);
        x -= int(std::sin(a) * e);
        y += int(std::cos(a) * e);
    }
    dc->SetTextAlign(TA_BASELINE);
    POINT origin{x, y};
    dc->LPtoDP(&origin);

    INT counts[VX_GLYPH_POLYGONS];
    GLYPHMETRICS gm{};
    const int polygons = GetGlyphPolygons(dc, gm, ch, GGO_NATIVE, counts);
    if (polygons == 0 && !measured)
        gm.gmCellIncX = gm.gmCellIncY = SHORT(tmMeasure.tmAveCharWidth);

    // Stroke widths and shadow steps in logical units, put out in device pixels.
    const CSize vp = dc->GetViewportExt();
    double height = m_otm.otmTextMetrics.tmHeight;
    // Where the vertical scale is the smaller one, the height is reduced by the same ratio before
    // the stroke width is taken from it.
    if (std::abs(vp.cy) <= std::abs(vp.cx) && vp.cx != 0)
        height = height * std::abs(vp.cy) / std::abs(vp.cx);
    int w = std::max(int(height) / 30, 1);
    const SIZE pixel = PixelSize(dc);
    const int sx = int(pixel.cx), sy = int(pixel.cy);
    const int px = std::max(sx - 1, 1), py = std::max(sy - 1, 1);
    // The stroke is a thirtieth of the height, but at least about one and a half device pixels. If
    // a pixel is 15 units wide, the lower bound is 23.
    w = std::max({w, (3 * sx + 1) / 2, (3 * sy + 1) / 2});
    const int n = std::max(2 * w / 3, 6);
    auto fill = [&](int lx, int ly, int pen, COLORREF c) {
        SIZE off{lx, ly};
        dc->LPtoDP(&off);
        const int penPixels = pen > 0 ? std::max(DevX(dc, pen), 1) : 0;
        FillGlyphPolygons(dc, origin.x + int(off.cx), origin.y + int(off.cy), counts, polygons, penPixels, c);
    };

    if (polygons > 0) {
        switch (m_font.m_effect) {
        case VX_SHADOWLIGHT:
        case VX_SHADOW: {
            const int pen = m_font.m_effect == VX_SHADOW ? n : 0;
            // The shadow runs towards negative coordinates in steps slightly shorter than a pixel,
            // so that rounding leaves no gaps. With n = 20 and a pixel of 15 units, px is 14 and
            // the copies lie at 0 and -14.
            for (int k = 0; -k * px > -n; ++k)
                fill(-k * px, -k * py, pen, fg);
            fill(0, 0, 0, bg);
            break;
        }
        case VX_HORIZONTAL: {
            // The glyph shows only in bands: rows outside them get the target's pixels back.
            const int t = std::max(DevY(dc, 6), 1);
            const int p = std::max(DevY(dc, 18), t + 1);
            const RECT box = GlyphPolygonBounds(counts, polygons);
            const RECT area{origin.x + box.left, origin.y + box.top, origin.x + box.right + 1,
                            origin.y + box.bottom + 1};
            // With t = 1 and p = 3, row 0 is cut, rows 1 and 2 show, and row 3 is cut again.
            FillGlyphPolygonsInBands(dc, origin.x, origin.y, counts, polygons, fg, area, true,
                                     [&](int fromCut, int) { return fromCut % p >= t; });
            break;
        }
        case VX_OUTLINE:
            fill(0, 0, n, fg);
            fill(0, 0, 0, bg);
            break;
        case VX_SURROUND:
            // The strokes get narrower from layer to layer. With w = 30 and n = 20 they are 50, 30
            // and 0 wide, which leaves a ring from 15 to 25 units outside the glyph.
            fill(0, 0, n + w, fg);
            fill(0, 0, w, bg);
            fill(0, 0, 0, fg);
            break;
        default:
            fill(0, 0, 0, fg);
            break;
        }
    }
    dc->SelectObject(old);
    dc->RestoreDC(saved);
}
