/*
 * Draws a label document into a device context: the sheet with its decorations, the page's
 * objects, a bitmap copy and a page thumbnail. DrawPaper works out the rectangles in document
 * units, turns them into pixels and then draws the decorations in pixel mapping, with a mask
 * choosing the parts. DrawObjects walks the object list and, when printing, first narrows the clip
 * to the printable area. RenderToBitmap and DrawPageThumbnail prepare a context and combine these
 * steps. The theme drawer, the cut mark images and the render settings are shared by the whole
 * process, so they are set up before drawing.
 */
#include "vx/document/render.h"

#include "vx/document/pathhelpers.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiplus.h"
#include "vx/gdi/region.h"
#include "vx/printer/vxprinter.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxobj.h"
#include "vx/objects/tableobj.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/res.h"

#include <QtGui/QImage>

#include <algorithm>
#include <cstdlib>

namespace {

// Borrowed pointers, set through the functions in namespace vx and not deleted here; while either
// is null, DrawPaper leaves out the themes or the cut mark images.
IVxThemeDrawing* g_themes = nullptr;
CImageList* g_cutMarks = nullptr;

// Works with the mapping the DC has at the time of the call, so document rectangles must be
// converted before the mapping changes. A mapping with a flipped axis swaps the edges, which
// NormalizeRect puts right.
CRect ToDevice(CDC* dc, const RECT& r)
{
    CRect d(r);
    dc->LPtoDP(&d);
    d.NormalizeRect();
    return d;
}

// A flipped axis makes a converted size negative, so the absolute values are taken.
CSize SizeToDevice(CDC* dc, int cx, int cy)
{
    SIZE s{cx, cy};
    dc->LPtoDP(&s);
    return CSize(std::abs(int(s.cx)), std::abs(int(s.cy)));
}

// Lets DrawPaper choose a grey that differs from the paper: one channel equal to the tested level
// is enough to switch to the other grey.
bool HasByte(COLORREF c, BYTE v)
{
    return GetRValue(c) == v || GetGValue(c) == v || GetBValue(c) == v;
}

Gdiplus::Color WithAlpha(COLORREF c, BYTE alpha)
{
    return Gdiplus::Color(alpha, GetRValue(c), GetGValue(c), GetBValue(c));
}

// The printable shape of a round label: the ellipse in the cell inset, cut to the margins
// (device units; enlarge adds one pixel to the right and bottom of both).
void MakeRoundRegion(CRgn& out, const CRect& cellDev, const CRect& marginDev, bool enlarge)
{
    CRect c = cellDev, m = marginDev;
    if (enlarge) {
        ++c.right, ++c.bottom;
        ++m.right, ++m.bottom;
    }
    CRgn ellipse, rect;
    ellipse.CreateEllipticRgnIndirect(&c);
    rect.CreateRectRgnIndirect(&m);
    // CombineRgn needs a target region that already exists, so an empty one is created first.
    out.CreateRectRgn(0, 0, 0, 0);
    out.CombineRgn(&ellipse, &rect, RGN_AND);
}

bool IsThemeShown(const CLayoutSheet& sheet)
{
    return SheetProfile().showTheme && sheet.IsTapeMedia();
}

// Two strokes that reach in from the label's edges and cross at each corner of inner.
void DrawCornerMarks(CDC* dc, const CRect& a, const CRect& p)
{
    // Each stroke runs d pixels past the crossing, d being the larger of the left and top gaps.
    // With p = (0,0,200,100) and a = (10,6,190,94), d is 10, the horizontal strokes are 20 long
    // and the vertical ones 16. PatBlt paints with the brush the caller has selected.
    const int d = std::max(a.left - p.left, a.top - p.top);
    const int leftLen = (a.left - p.left) + d, rightLen = (p.right - a.right) + d;
    const int topLen = (a.top - p.top) + d, bottomLen = (p.bottom - a.bottom) + d;
    for (int y : {int(a.top), int(a.bottom)}) {
        dc->PatBlt(p.left, y, leftLen, 1, PATCOPY);
        dc->PatBlt(p.right - rightLen, y, rightLen, 1, PATCOPY);
    }
    for (int x : {int(a.left), int(a.right)}) {
        dc->PatBlt(x, p.top, 1, topLen, PATCOPY);
        dc->PatBlt(x, p.bottom - bottomLen, 1, bottomLen, PATCOPY);
    }
}

COLORREF CaptionColour()
{
    double y = 0, cb = 0, cr = 0;
    RgbToYCbCr(RenderSettings().bkgrColor, y, cb, cr);
    // Mid grey on a light surround and white on a darker one, so that the captions stay readable.
    return y >= 200 ? 0x808080 : 0xFFFFFF;
}

LOGFONTW CaptionFont(double scale)
{
    LOGFONTW lf{};
    if (auto* font = static_cast<CFont*>(CGdiObject::GetStockObject(DEFAULT_GUI_FONT)))
        font->GetLogFont(&lf);
    // The sign of the height is kept and the fraction is dropped: -11 at a scale of 1.3 gives -14.
    // Without the stock font the height stays 0.
    lf.lfHeight = LONG(lf.lfHeight * scale);
    lf.lfWeight = 700;
    return lf;
}

// The area between the label's end and the medium's end, with the automatic-length caption.
void DrawRestOfMedia(CDC* dc, const CLayoutSheet& sheet, const CRect& p, const CRect& n, COLORREF paper)
{
    if (sheet.IsMediaKind2() || sheet.m_mediaKind == MEDIA_KIND_TAPE_ALT || sheet.IsMediaKind10())
        return;
    // A shown theme suppresses this area, except with automatic length, where the area and its
    // caption are still drawn.
    if (sheet.m_theme && IsThemeShown(sheet) && !sheet.m_autoLength)
        return;
    const bool portrait = sheet.m_orientation != 0;
    // The medium runs on downwards in portrait and to the right otherwise. When the label already
    // reaches the nominal end, the area is empty and the next test leaves.
    const CRect area = portrait ? CRect(p.left, p.bottom, p.right, n.bottom) : CRect(p.right, p.top, n.right, p.bottom);
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    const BYTE alpha = sheet.m_autoLength ? 100 : 50;
    Gdiplus::Graphics g(dc);
    Gdiplus::SolidBrush fill(WithAlpha(paper, alpha));
    g.FillRectangle(&fill, int(area.left), int(area.top), area.Width(), area.Height());
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    Gdiplus::Pen pen(WithAlpha(0x505050, alpha), 1.0f);
    const float l = float(area.left), t = float(area.top), r = float(area.right), b = float(area.bottom);
    Gdiplus::GraphicsPath path;
    // The path is left open on the side that touches the label, so no line is drawn between the
    // label and the rest of the medium.
    if (portrait) {
        const Gdiplus::PointF pts[4] = {{l, t - 1}, {l, b}, {r - 1, b}, {r - 1, t - 1}};
        path.AddLines(pts, 4);
    } else {
        const Gdiplus::PointF pts[4] = {{l - 1, t}, {r, t}, {r, b - 1}, {l - 1, b - 1}};
        path.AddLines(pts, 4);
    }
    g.DrawPath(&pen, &path);
    if (!sheet.m_autoLength)
        return;
    CString text;
    if (!vx::LoadString(text, 5951))
        text = u"Automatikus";
    const LOGFONTW lf = CaptionFont(1.3);
    Gdiplus::Font font(dc, &lf);
    Gdiplus::SolidBrush brush(WithAlpha(CaptionColour(), 180));
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::StringFormat format;
    Gdiplus::RectF box;
    g.MeasureString(text.GetString(), text.GetLength(), &font, Gdiplus::RectF(0, 0, 0, 0), nullptr, &box);
    const float cx = (l + r) / 2, cy = (t + b) / 2;
    Gdiplus::PointF at;
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    if (portrait) {
        at = Gdiplus::PointF(r - 5, t + 5);
        format.SetAlignment(Gdiplus::StringAlignmentFar);
        // The caption sits in the top right corner unless its middle would fall left of the area's
        // centre. With an area from 0 to 100 and a text 100 wide, 95 - 50 = 45 is below 50, so it
        // is centred; at a width of 80, 95 - 40 = 55 keeps it on the right.
        if (at.X - box.Width / 2 < cx) {
            at.X = cx;
            format.SetAlignment(Gdiplus::StringAlignmentCenter);
        }
    } else {
        at = Gdiplus::PointF(l + 5, t + 5);
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        // The same idea in height: in an area from 0 to 30, a text 24 high gives 5 + 12 = 17,
        // which is past 15, so it is centred vertically.
        if (at.Y + box.Height / 2 > cy) {
            at.Y = cy;
            format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        }
    }
    g.DrawString(text.GetString(), text.GetLength(), &font, at, &format, &brush);
}

void DrawMediaName(CDC* dc, const CLayoutSheet& sheet, const CRect& p)
{
    if (sheet.IsMediaKind2() || sheet.m_mediaKind == MEDIA_KIND_TAPE_ALT || sheet.IsMediaKind10())
        return;
    if (sheet.m_theme && IsThemeShown(sheet))
        return;
    CString text = sheet.GetPaperDescription();
    if (text.IsEmpty())
        return;
    // A description such as "62 x 29" is broken before its first x, giving "62 " above "x 29".
    const int x = text.Find(u'x');
    const bool twoLines = x >= 0;
    if (twoLines)
        text = text.Left(x) + u"\r\n" + text.Mid(x);
    const LOGFONTW lf = CaptionFont(1.8);
    // Half the font height is the distance from the paper's edge to the centre of one line. Two
    // lines need their common centre twice as far out, or the lower line would run into the paper.
    const float h = float(std::abs(int(lf.lfHeight))) / 2;
    Gdiplus::Graphics g(dc);
    Gdiplus::Font font(dc, &lf);
    Gdiplus::SolidBrush brush(WithAlpha(CaptionColour(), 180));
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    if (sheet.m_orientation != 0) {
        const Gdiplus::PointF at(float(p.left + p.right) / 2, float(p.top) - h - (twoLines ? h : 0));
        g.DrawString(text.GetString(), text.GetLength(), &font, at, &format, &brush);
    } else {
        // The text is drawn at the origin, turned a quarter to the left and moved beside the
        // paper, so it reads upwards along the left edge.
        g.TranslateTransform(float(p.left) - h - (twoLines ? h : 0), float(p.top + p.bottom) / 2);
        g.RotateTransform(-90);
        g.DrawString(text.GetString(), text.GetLength(), &font, Gdiplus::PointF(0, 0), &format, &brush);
    }
}

} // namespace

// One instance, created on the first call and handed out by reference, so a change made through it
// affects all later drawing.
VxRenderSettings& RenderSettings()
{
    static VxRenderSettings settings;
    return settings;
}

namespace vx {
void SetThemeDrawing(IVxThemeDrawing* drawing)
{
    g_themes = drawing;
}
IVxThemeDrawing* ThemeDrawing()
{
    return g_themes;
}
void SetCutMarkImages(CImageList* images)
{
    g_cutMarks = images;
}
CImageList* CutMarkImages()
{
    return g_cutMarks;
}
} // namespace vx

// The DC's background colour is taken as the paper colour, and the DC must carry the document
// mapping on entry. A mask of 0 draws only the page's background object, which is how
// RenderToBitmap uses it. The clip is only a hint for the theme and for skipping decorations; it
// is not set on the DC.
void CVxDoc::DrawPaper(CDC* dc, const RECT* clip, UINT mask, BOOL autoLength)
{
    CLayoutPage* page = GetActivePage();
    if (!dc || !page)
        return;
    CLayoutSheet& sheet = page->m_sheet;
    CRect paper, margins;
    CalcSheetRect(&paper, &margins, autoLength);
    const CRect background = sheet.GetBackgroundRect(paper);
    const CRect cells = sheet.GetCellRect(paper);
    const bool round = sheet.HasOption200OrMedia1000() != FALSE;
    const bool rounded = !round && (sheet.m_options & 0x18) && paper.Width() <= 0x7FFF && paper.Height() <= 0x7FFF;
    const bool portrait = sheet.m_orientation != 0;
    int radius = 0;
    if (rounded) {
        // The corner size is four times the narrowest margin, capped at 200: a margin of 30 gives
        // 120, and one of 60 gives 200 rather than 240. A negative margin counts as 0.
        const LONG nearest = std::min({margins.left - paper.left, margins.top - paper.top, paper.right - margins.right,
                                       paper.bottom - margins.bottom});
        radius = std::min<int>(200, int(std::max<LONG>(0, nearest)) * 4);
    }

    // Background theme around the paper.
    bool themeDrawn = false;
    if ((mask & VX_PAPER_THEME) && g_themes && sheet.IsTapeMedia()) {
        // Printing and screen have separate switches for the theme. A theme that is drawn also
        // turns off the stacked sheets and the drop shadow further down.
        const bool show = dc->IsPrinting() ? SheetProfile().showThemePreview : SheetProfile().showTheme;
        if (show && g_themes->HasTheme(sheet, sheet.m_theme) &&
            !(g_themes->GetBkgrThemeFlags(sheet, sheet.m_theme) & 0x1000)) {
            themeDrawn = true;
            const COLORREF surround =
                dc->IsPrinting() ? VxGetSysColor(VX_COLOR_APPWORKSPACE) : RenderSettings().bkgrColor;
            CRect limit;
            const RECT* themeClip = clip;
            if (round && clip) {
                // For a round label the theme's clip is widened to take in the whole paper.
                limit.UnionRect(clip, &paper);
                themeClip = &limit;
            }
            g_themes->DrawBkgrTheme(dc, sheet.m_theme, paper, themeClip, surround);
        }
    }

    // The paper itself.
    const COLORREF bk = dc->GetBkColor();
    if (mask) {
        if (!round && !rounded) {
            dc->FillSolidRect(&paper, bk);
            dc->SetBkColor(bk);
        } else {
            CBrush brush;
            if (brush.CreateSolidBrush(bk)) {
                const int saved = dc->SaveDC();
                dc->SelectStockObject(NULL_PEN);
                dc->SelectObject(&brush);
                if (round)
                    dc->Ellipse(&paper);
                else
                    dc->RoundRect(paper.left, paper.top, paper.right, paper.bottom, radius, radius);
                dc->RestoreDC(saved);
            }
        }
    }

    CDWordArray cuts;
    CRect cellsDev;
    if (mask & VX_PAPER_CUT_LINES)
        page->m_cutlines.GetDevicePositions(cuts, dc, portrait);
    // Clip regions are measured in device units whatever the mapping mode, so the shapes for round
    // labels are built from these converted rectangles.
    cellsDev = ToDevice(dc, cells);
    const CRect marginsDev = ToDevice(dc, margins);

    // The page's background object.
    page->m_background.SetRect(background);
    const UINT backgroundFlags = sheet.m_monochrome ? VX_DRAW_MONO : 0;
    // The clip for the label cells must hold for the background object alone, hence the SaveDC and
    // RestoreDC around it.
    if (dc->IsPrinting() && !cuts.IsEmpty()) {
        const int saved = dc->SaveDC();
        page->m_cutlines.ClipToLabelCells(dc);
        page->m_background.Draw(dc, backgroundFlags);
        dc->RestoreDC(saved);
    } else if (round) {
        const int saved = dc->SaveDC();
        CRgn shape;
        MakeRoundRegion(shape, cellsDev, marginsDev, false);
        dc->SelectClipRgn(&shape, RGN_AND);
        page->m_background.Draw(dc, backgroundFlags);
        dc->RestoreDC(saved);
    } else {
        page->m_background.Draw(dc, backgroundFlags);
    }
    if (!mask)
        return;

    // A redraw well inside the margins needs no decorations.
    if (clip && sheet.m_split <= 1 && cuts.IsEmpty() && !round && clip->left - 2 > margins.left &&
        clip->top - 2 > margins.top && clip->right + 3 < margins.right && clip->bottom + 3 < margins.bottom)
        return;

    // On white paper grey1 is 0x808080 and grey2 is 0xC0C0C0. If the paper has a channel equal to
    // the usual grey, the other one is taken so that the lines stay visible.
    const COLORREF grey1 = HasByte(bk, 0x80) ? 0xC0C0C0 : 0x808080;
    const COLORREF grey2 = HasByte(bk, 0xC0) ? 0x808080 : 0xC0C0C0;
    // The halftone brush is a two-colour pattern painted in the DC's text and background colours,
    // so this sets the grey of its dots.
    const COLORREF oldText = dc->SetTextColor(grey1);
    const CRect p = ToDevice(dc, paper);
    const CRect m = marginsDev;
    const CRect b = ToDevice(dc, background);
    CRect printable = paper;
    const bool printableEmpty = !sheet.DeflateByMargins(printable, sheet.m_printableInset);
    const CRect a = ToDevice(dc, printable);
    CRect hole = paper;
    const bool holeEmpty = !sheet.DeflateByMargins(hole, sheet.m_holeInset);
    const CRect h = ToDevice(dc, hole);
    RECT nominal{};
    // The nominal rectangle marks where the medium ends; DrawRestOfMedia fills from the label up
    // to it.
    sheet.GetMinimumSheetRects(nullptr, &nominal);
    const CRect n = ToDevice(dc, nominal);
    const CSize r = SizeToDevice(dc, radius, radius);
    // With 720 units mapped to 96 pixels, 24 units become a shadow offset of 3 pixels. The
    // conversion has to happen before the mapping is reset below.
    const CSize shadowOffset = SizeToDevice(dc, 24, 24);
    const CRect c = cellsDev;

    // From here on coordinates are pixels, so lines stay one pixel wide at any zoom. Rectangles
    // still in document units must not be used below; the matching RestoreDC brings back the
    // mapping and the clip.
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowOrg(0, 0);
    dc->SetViewportOrg(0, 0);
    // Tying the pattern's origin to the paper's corner keeps the halftone dots in place relative
    // to the paper when the view scrolls.
    dc->SetBrushOrg(p.left % 8, p.top % 8);
    CBrush* halftone = CDC::GetHalftoneBrush();

    // Non-printable ring of round labels and the hole.
    if (mask & VX_PAPER_RING_HOLE) {
        CBrush grey;
        if (grey.CreateSolidBrush(grey2)) {
            const int inner = dc->SaveDC();
            dc->SelectObject(&grey);
            dc->SelectStockObject(NULL_PEN);
            if (round) {
                const int ring = dc->SaveDC();
                CRgn outer, printableShape;
                outer.CreateEllipticRgnIndirect(&p);
                dc->SelectClipRgn(&outer, RGN_AND);
                MakeRoundRegion(printableShape, c, m, false);
                // With the clip already set to the whole ellipse, XOR with the printable shape
                // inside it takes that shape out and leaves the ring to be filled.
                dc->SelectClipRgn(&printableShape, RGN_XOR);
                dc->FillRect(&p, &grey);
                dc->RestoreDC(ring);
            }
            // Option 0x400 gives an elliptical hole and 0x800 a rectangular one. DrawObjects tests
            // the same bits when it keeps print out of the hole.
            if (!holeEmpty && (sheet.m_options & 0x400))
                dc->Ellipse(&h);
            if (!holeEmpty && (sheet.m_options & 0x800))
                dc->FillRect(&h, &grey);
            dc->RestoreDC(inner);
        }
    }

    // Guides: margins, split lines, printable corners.
    if (mask & VX_PAPER_GUIDES) {
        if (round) {
            const int inner = dc->SaveDC();
            CPen pen(PS_SOLID, 1, grey2);
            dc->SelectObject(&pen);
            dc->SelectStockObject(NULL_BRUSH);
            CRgn shape;
            MakeRoundRegion(shape, c, m, false);
            // The clip limits both outlines to the printable shape, so each shows only where it
            // bounds that shape.
            dc->SelectClipRgn(&shape, RGN_AND);
            dc->Rectangle(&m);
            dc->Ellipse(&c);
            // With cut lines present no frame is drawn around the whole margin area, because each
            // label between the cuts gets its own frame later.
            dc->RestoreDC(inner);
        } else if (cuts.IsEmpty()) {
            dc->FrameRect(&m, halftone);
        }
        const int inner = dc->SaveDC();
        dc->SelectObject(halftone);
        // Split lines divide the background rectangle evenly, with MulDiv rounding each position
        // from the start so that errors do not add up: a width of 100 in three parts gives 33 and
        // 67. A split of 1 or less draws nothing.
        for (int i = 1; i < sheet.m_split; ++i) {
            if (portrait)
                dc->PatBlt(b.left + MulDiv(b.Width(), i, sheet.m_split), p.top, 1, p.Height(), PATCOPY);
            else
                dc->PatBlt(p.left, b.top + MulDiv(b.Height(), i, sheet.m_split), p.Width(), 1, PATCOPY);
        }
        if (!printableEmpty)
            DrawCornerMarks(dc, a, p);
        dc->RestoreDC(inner);
    }

    // Outline.
    COLORREF outline = grey1;
    // Without a theme the outline is the system's dark shadow colour, replaced when it equals the
    // paper colour and would vanish.
    if (!themeDrawn) {
        outline = VxGetSysColor(VX_COLOR_3DDKSHADOW);
        if (outline == bk)
            outline = VxGetSysColor(VX_COLOR_APPWORKSPACE);
    }
    if (mask & VX_PAPER_OUTLINE) {
        if (!round && !rounded) {
            CBrush brush;
            if (brush.CreateSolidBrush(outline))
                dc->FrameRect(&p, &brush);
        } else {
            const int inner = dc->SaveDC();
            CPen pen(PS_SOLID, 1, outline);
            dc->SelectObject(&pen);
            dc->SelectStockObject(NULL_BRUSH);
            if (round)
                dc->Ellipse(&p);
            else
                dc->RoundRect(p.left, p.top, p.right, p.bottom, r.cx, r.cy);
            dc->RestoreDC(inner);
        }
    }

    // Stacked sheets under the label.
    if ((mask & VX_PAPER_STACK_SHADOW) && (mask & VX_PAPER_OUTLINE) && !round && !themeDrawn) {
        const int inner = dc->SaveDC();
        if (rounded) {
            CRgn shape;
            shape.CreateRoundRectRgn(p.left, p.top, p.right + 1, p.bottom + 1, r.cx, r.cy);
            dc->SelectClipRgn(&shape, RGN_XOR);
            CPen pen(PS_SOLID, 1, outline);
            CBrush fill(bk);
            dc->SelectObject(&pen);
            dc->SelectObject(&fill);
            for (int offset : {4, 2})
                dc->RoundRect(p.left + offset, p.top + offset, p.right + offset, p.bottom + offset, r.cx, r.cy);
        } else {
            dc->ExcludeClipRect(&p);
            CBrush frame(outline);
            for (int offset : {4, 2}) {
                CRect sheetRect = p;
                sheetRect.OffsetRect(offset, offset);
                dc->FillSolidRect(&sheetRect, bk);
                dc->FrameRect(&sheetRect, &frame);
            }
        }
        dc->RestoreDC(inner);
    }

    // Cut lines, their marks and the frames of the labels between them.
    if ((mask & VX_PAPER_CUT_LINES) && !cuts.IsEmpty()) {
        const int inner = dc->SaveDC();
        CPen pen(PS_SOLID, 1, grey1);
        dc->SelectObject(&pen);
        // In portrait the cuts run along y, otherwise along x. cellStart carries the start of the
        // next label's frame from one cut to the next.
        LONG cellStart = portrait ? m.top : m.left;
        auto frameCell = [&](LONG start, LONG end) {
            const CRect cell = portrait ? CRect(m.left, start, m.right, end) : CRect(start, m.top, end, m.bottom);
            dc->FrameRect(&cell, halftone);
        };
        for (INT_PTR i = 0; i < cuts.GetSize(); ++i) {
            const LONG pos = LONG(int(cuts[i]));
            const CPoint start = portrait ? CPoint(p.left, pos) : CPoint(pos, p.top);
            dc->MoveTo(start);
            dc->LineTo(portrait ? CPoint(p.right, pos) : CPoint(pos, p.bottom));
            if ((mask & VX_PAPER_CUT_MARKS) && g_cutMarks) {
                const bool outside = page->m_cutlines.IsOutsidePrintableRange(int(i)) != FALSE;
                // Images 0 and 1 are for landscape and portrait; adding 2 gives the mark for a cut
                // outside the printable range. The list set with SetCutMarkImages must hold them
                // in this order.
                const int image = portrait ? (outside ? 3 : 1) : (outside ? 2 : 0);
                g_cutMarks->Draw(dc, image, CPoint(start.x - 5, start.y - 5), ILD_TRANSPARENT);
            }
            if (mask & VX_PAPER_GUIDES) {
                // Each label keeps the sheet's own insets on both sides of a cut. In portrait,
                // with the paper from 0 to 300 and the cells from 5 to 295, a cut at 100 ends one
                // frame at 95 and starts the next at 105.
                frameCell(cellStart, pos + (portrait ? c.bottom - p.bottom : c.right - p.right));
                cellStart = pos + (portrait ? c.top - p.top : c.left - p.left);
            }
        }
        if (mask & VX_PAPER_GUIDES)
            frameCell(cellStart, portrait ? m.bottom : m.right);
        dc->RestoreDC(inner);
    }

    // Translucent drop shadow; the clip keeps the label out from here on.
    if ((mask & VX_PAPER_DROP_SHADOW) && !themeDrawn && !round) {
        CRect shadow = p;
        shadow.OffsetRect(shadowOffset.cx, shadowOffset.cy);
        CRgn shape;
        if (rounded)
            shape.CreateRoundRectRgn(p.left, p.top, p.right + 1, p.bottom + 1, r.cx, r.cy);
        else
            shape.CreateRectRgnIndirect(&p);
        // A translucent fill over the label would tint it, so the label's shape is taken out of
        // the clip.
        dc->SelectClipRgn(&shape, RGN_XOR);
        Gdiplus::Graphics g(dc);
        Gdiplus::SolidBrush brush(WithAlpha(m_shadowColor, 0x60));
        if (rounded) {
            Gdiplus::GraphicsPath path;
            // RoundRect takes the full width of the corner ellipse, so the path gets half of it as
            // its radius: 16 becomes 8.
            AddRoundRectPathFromRect(shadow, float(r.cx) / 2, &path);
            path.CloseFigure();
            g.FillPath(&brush, &path);
        } else {
            g.FillRectangle(&brush, int(shadow.left), int(shadow.top), shadow.Width(), shadow.Height());
        }
    }

    if (mask & VX_PAPER_REST_OF_MEDIA)
        DrawRestOfMedia(dc, sheet, p, n, bk);
    if (mask & VX_PAPER_MEDIA_NAME)
        DrawMediaName(dc, sheet, p);

    dc->RestoreDC(saved);
    // The grey text colour was set before SaveDC, so RestoreDC brings back the grey and the
    // caller's colour has to be restored separately.
    dc->SetTextColor(oldText);
    dc->SetBkColor(bk);
}

// Equal resolutions need no pen flag. Otherwise both must be above 225 for the high one: 300 by
// 600 gives high, 180 by 360 gives low, and 225 itself counts as low.
UINT VxPrinterResolutionDrawFlags(int resX, int resY)
{
    if (resX == resY)
        return 0;
    return (resX > 225 && resY > 225) ? VX_DRAW_PEN_HIGH_RES : VX_DRAW_PEN_LOW_RES;
}

// Draws the given list, or the page's own objects when it is null. VX_DRAW_DEFAULT takes the flags
// from the render settings. The clip set up for printing remains on the DC after the return, so a
// caller that goes on using the DC must save and restore it.
void CVxDoc::DrawObjects(CDC* dc, CVxObjList* list, const RECT* clip, UINT flags, VxDrawProgress* progress)
{
    CLayoutPage* page = GetActivePage();
    if (!dc || !page)
        return;
    CLayoutSheet& sheet = page->m_sheet;
    const bool fromSetting = flags == VX_DRAW_DEFAULT;
    if (fromSetting)
        flags = RenderSettings().drawObject;
    if (dc->IsPrinting()) {
        CRect paper, margins;
        CalcSheetRect(&paper, &margins, TRUE);
        margins.InflateRect(1, 1);
        if (RenderSettings().ntPlatform && (flags & VX_DRAW_DIRECT)) {
            ++margins.right;
            ++margins.bottom;
        }
        if (!sheet.HasOption200OrMedia1000()) {
            dc->IntersectClipRect(&margins);
        } else {
            CRgn shape;
            MakeRoundRegion(shape, ToDevice(dc, sheet.GetCellRect(paper)), ToDevice(dc, margins), true);
            dc->SelectClipRgn(&shape, RGN_AND);
        }
        CRect hole = paper;
        // Option 0x1000 lets objects print across the hole; without it the hole is subtracted from
        // the clip.
        if ((sheet.m_options & 0xC00) && !(sheet.m_options & 0x1000) &&
            sheet.DeflateByMargins(hole, sheet.m_holeInset)) {
            const CRect h = ToDevice(dc, hole);
            CRgn cut;
            if (sheet.m_options & 0x400)
                cut.CreateEllipticRgnIndirect(&h);
            else
                cut.CreateRectRgnIndirect(&h);
            dc->SelectClipRgn(&cut, RGN_DIFF);
        }
        flags |= VX_DRAW_NO_MARKS | VX_DRAW_FIELD_VALUES;
        // Bit 0x10000000 does not count as direct printing, so a setting with only that bit gives
        // 0 here.
        const DWORD direct = SheetProfile().directPrint & ~DWORD(0x10000000);
        if (fromSetting && (sheet.GetPrinterId() == 0 || direct))
            flags |= VX_DRAW_DIRECT;
        if (dc->GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER) {
            flags |= VxPrinterResolutionDrawFlags(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY));
            if (sheet.GetPrinter() && sheet.GetPrinter()->GetLengthAdjustment() != 0)
                flags |= VX_DRAW_LENGTH_CORRECTION;
        }
    } else if (list) {
        flags &= ~UINT(0x0F);
    }
    if (flags & VX_DRAW_FIELD_MARK)
        flags |= VX_DRAW_LINK_BADGE;
    if (sheet.m_monochrome)
        flags |= VX_DRAW_MONO;
    if (sheet.GetMediaFlags() & 0x400)
        flags |= VX_DRAW_MEDIA_400;
    // The total is set before the first object is drawn, so the callback can work out a share from
    // its first call on. Objects outside the clip do not raise the done count.
    if (progress) {
        RECT extent;
        progress->total = GetObjectsExtent(extent, clip);
        progress->done = 0;
    }
    if (!list)
        list = &page->m_objects;
    // The head of the list is drawn first, so later objects cover earlier ones.
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        if (clip && !obj->Intersects(*clip))
            continue;
        obj->Draw(dc, flags);
        if (progress && progress->callback) {
            ++progress->done;
            progress->callback(progress);
        }
    }
}

// Renders a rectangle in document units, 720 to the inch, into a new bitmap that the caller must
// delete; null means failure. A rectangle of 720 by 360 at a resolution of 300 by 300 gives 300 by
// 150 pixels.
CBitmap* CVxDoc::RenderToBitmap(const RECT& rect, CVxObjList* list, CSize resolution, UINT options)
{
    CLayoutPage* page = GetActivePage();
    if (!page || resolution.cx <= 0 || resolution.cy <= 0)
        return nullptr;
    auto setMapping = [&](CDC& dc) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(resolution.cx, resolution.cy);
    };
    // The screen stands in for the desktop: a true-colour surface at the asked resolution.
    QImage screenImage(1, 1, QImage::Format_RGB32);
    CDC screen;
    if (!screen.AttachImage(&screenImage, int(resolution.cx), int(resolution.cy)))
        return nullptr;
    setMapping(screen);
    const CRect device = ToDevice(&screen, rect);
    CDC memory;
    if (!memory.CreateCompatibleDC(&screen))
        return nullptr;
    const CLayoutSheet& sheet = page->m_sheet;
    // The monochrome option wins over the colour option; with neither, the sheet decides.
    const bool mono = (options & VX_RENDER_MONOCHROME) ? true : (options & VX_RENDER_COLOUR) ? false : sheet.m_monochrome != FALSE;
    auto* bitmap = new CBitmap;
    if (device.Width() <= 0 || device.Height() <= 0 ||
        !bitmap->CreateCompatibleBitmap(&screen, device.Width(), device.Height())) {
        delete bitmap;
        return nullptr;
    }
    CBitmap* old = memory.SelectObject(bitmap);
    // This runs before the mapping is set, so the size is in pixels and the whole bitmap is
    // whitened.
    memory.PatBlt(0, 0, device.Width(), device.Height(), WHITENESS);
    if (!mono)
        SetPaperColors(&memory);
    setMapping(memory);
    // Moves the rectangle's top left corner to pixel 0,0: a left edge at 72 units is pixel 30 at
    // 300 dpi, so the origin shifts by -30.
    memory.OffsetViewportOrg(-device.left, -device.top);
    memory.SetBrushOrg(int(device.left % 8), int(device.top % 8));
    if (options & VX_RENDER_BACKGROUND)
        DrawPaper(&memory, &rect, 0, TRUE);
    UINT flags = RenderSettings().drawObject;
    if (mono)
        flags |= VX_DRAW_MONO | VX_DRAW_MASK_PASS;
    if (options & VX_RENDER_TABLE)
        flags |= VX_DRAW_TABLE_IMAGE;
    // The margin clip comes after the background has been drawn, so it limits only the objects.
    if (options & VX_RENDER_CLIP_MARGINS) {
        CRect paper, margins;
        CalcSheetRect(&paper, &margins, FALSE);
        if (sheet.HasOption200OrMedia1000()) {
            CRgn shape;
            MakeRoundRegion(shape, ToDevice(&memory, sheet.GetCellRect(paper)), ToDevice(&memory, margins), true);
            memory.SelectClipRgn(&shape, RGN_AND);
        } else {
            memory.IntersectClipRect(&margins);
        }
    }
    DrawObjects(&memory, list ? list : &page->m_objects, &rect, flags, nullptr);
    // The bitmap must be out of the DC before the DC is deleted and the bitmap handed over.
    memory.SelectObject(old);
    memory.DeleteDC();
    const CRect r(rect);
    // The dimension is stored in tenths of a millimetre: 720 units are one inch, or 254.
    bitmap->SetBitmapDimension(MulDiv(r.Width(), 254, 720), MulDiv(r.Height(), 254, 720));
    return bitmap;
}

void CVxDoc::DrawPageThumbnail(CDC* dc, const RECT* clip, UINT flags, UINT removeFlags)
{
    CLayoutPage* page = GetActivePage();
    if (!dc || !page)
        return;
    UINT base = flags == VX_DRAW_DEFAULT ? 0 : flags;
    if (page->m_sheet.m_monochrome)
        base |= VX_DRAW_MONO;
    if (m_merge && m_merge->m_tableOpen)
        base |= VX_DRAW_FIELD_VALUES;
    SetPaperColors(dc);
    // A merge with fields stands for many labels and gets the stacked sheets; otherwise the single
    // label gets a drop shadow.
    const bool noFields = !m_merge || m_merge->IsFieldListEmpty();
    // The paper is drawn before the clip is narrowed, so its outline and shadow are not cut off by
    // it.
    DrawPaper(dc, nullptr, VX_PAPER_OUTLINE | (noFields ? VX_PAPER_DROP_SHADOW : VX_PAPER_STACK_SHADOW), TRUE);
    if (clip)
        dc->IntersectClipRect(clip);
    const bool fieldMarks = (RenderSettings().drawObject & VX_DRAW_FIELD_MARK) != 0;
    for (POSITION pos = page->m_objects.GetHeadPosition(); pos;) {
        CVxObj* obj = page->m_objects.GetNextObj(pos);
        UINT f = base;
        if (obj->m_lock & 3)
            f &= ~UINT(1);
        // This starts again from base, so it also undoes the lock's effect on the lowest flag.
        // Tables get the marks even when locked. The caller's removeFlags are taken off last and
        // win over everything.
        if (fieldMarks && (!(obj->m_lock & 1) || obj->IsKindOf(RUNTIME_CLASS(CTableObj))))
            f = base | VX_DRAW_LINK_BADGE | VX_DRAW_FIELD_MARK;
        f &= ~removeFlags;
        obj->Draw(dc, f);
    }
}
