// The text layer of the device contexts: fonts at device size, shaped lines painted as
// outlines, measurements converted back to logical units.
#include "vx/textdraw.h"

#include "vx/font.h"
#include "vx/shape.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace vx {
namespace {

std::u16string_view TextOf(LPCWSTR text, int count)
{
    if (!text) return {};
    if (count < 0) return std::u16string_view(text);
    return std::u16string_view(text, size_t(count));
}

QColor ColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Logical -> device lengths (magnitudes) and back.
int DevX(const CDC& dc, int v)
{
    SIZE s{v, 0};
    dc.LPtoDP(&s);
    return int(s.cx);
}
int LogX(const CDC& dc, int v)
{
    SIZE s{v, 0};
    dc.DPtoLP(&s);
    return int(s.cx);
}
int LogY(const CDC& dc, int v)
{
    SIZE s{0, v};
    dc.DPtoLP(&s);
    return int(s.cy);
}

// +1 when logical y grows downwards on the device, -1 when it grows upwards.
int DirY(const CDC& dc)
{
    POINT p[2] = {{0, 0}, {0, 1000}};
    dc.LPtoDP(p, 2);
    return p[1].y >= p[0].y ? 1 : -1;
}
int DirX(const CDC& dc)
{
    POINT p[2] = {{0, 0}, {1000, 0}};
    dc.LPtoDP(p, 2);
    return p[1].x >= p[0].x ? 1 : -1;
}

// The selected font's description with heights and widths in device pixels.
LogFont DeviceDesc(const CDC& dc)
{
    LogFont lf;
    if (CFont* f = dc.GetCurrentFont()) lf = f->m_lf;
    // Beyond this no device draws a glyph anyway; keeps the rasteriser's sizes in range.
    static constexpr double kMaxPixels = 32767;
    auto scaled = [](LONG v, LONG vp, LONG win) {
        double d = std::fabs(double(v) * double(vp) / double(win == 0 ? 1 : win));
        return LONG(std::lround(std::clamp(d, 1.0, kMaxPixels)));
    };
    const CSize vp = dc.GetViewportExt(), win = dc.GetWindowExt();
    if (lf.lfHeight != 0) {
        LONG h = scaled(lf.lfHeight, vp.cy, win.cy);
        lf.lfHeight = lf.lfHeight < 0 ? -h : h;
    }
    if (lf.lfWidth != 0) lf.lfWidth = scaled(lf.lfWidth, vp.cx, win.cx);
    return lf;
}

std::shared_ptr<const Font> DeviceFont(const CDC& dc) { return Font::Get(DeviceDesc(dc)); }

void AddOutline(QPainterPath& path, const GlyphOutline& outline, double ox, double oy)
{
    auto pt = [&](const FixedPoint& p) { return QPointF(ox + p.x / 65536.0, oy - p.y / 65536.0); };
    for (const OutlineContour& c : outline) {
        path.moveTo(pt(c.start));
        for (const OutlineCurve& cv : c.curves) {
            const auto& ps = cv.points;
            if (cv.wType == TT_PRIM_QSPLINE && ps.size() >= 2) {
                // Off-curve points with implied on-curve points half way between them.
                for (size_t i = 0; i + 2 < ps.size(); ++i) {
                    QPointF a = pt(ps[i]), b = pt(ps[i + 1]);
                    path.quadTo(a, (a + b) / 2);
                }
                path.quadTo(pt(ps[ps.size() - 2]), pt(ps.back()));
            } else if (cv.wType == TT_PRIM_CSPLINE && ps.size() % 3 == 0) {
                for (size_t i = 0; i < ps.size(); i += 3) path.cubicTo(pt(ps[i]), pt(ps[i + 1]), pt(ps[i + 2]));
            } else {
                for (const FixedPoint& p : ps) path.lineTo(pt(p));
            }
        }
        path.closeSubpath();
    }
}

// One line in device pixels: glyph origins along the baseline from the start of the line.
struct PlacedGlyph {
    UINT glyph;
    double x, y;  // y up
};
struct DeviceLine {
    std::vector<PlacedGlyph> glyphs;
    double width = 0;
};

DeviceLine PlaceLine(const CDC& dc, const Font& font, std::u16string_view text, bool glyphIndex,
                     const INT* dx)
{
    DeviceLine line;
    if (!dx && !glyphIndex) {
        for (const LaidOutGlyph& g : LayoutLine(font, text)) {
            UINT glyph = g.byCharCode ? font.GlyphForChar(g.glyph) : g.glyph;
            line.glyphs.push_back({glyph, double(g.x + g.offset.du), double(g.offset.dv)});
            line.width = std::max(line.width, double(g.x + g.advance));
        }
        return line;
    }
    // Explicit advances (or glyph indices): one glyph per unit at the given pen positions.
    long long logPos = 0;
    double pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        UINT glyph = text[i];
        size_t units = 1;
        if (!glyphIndex) {
            char32_t c = text[i];
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                units = 2;
            }
            glyph = font.GlyphForChar(c);
        }
        line.glyphs.push_back({glyph, pen, 0});
        if (dx) {
            for (size_t k = 0; k < units; ++k) logPos += dx[i + k];
            pen = double(DevX(dc, int(std::min<long long>(std::llabs(logPos), 0x7FFFFFFF)))) * (logPos < 0 ? -1 : 1);
        } else {
            pen += font.GlyphAdvance(glyph);
        }
        i += units - 1;
    }
    line.width = pen;
    return line;
}

// Draws a line at device point ref with the alignment given; returns the device advance
// vector (for the current position).
QPointF PaintLine(CDC& dc, QPoint ref, UINT align, UINT options, const QRect* devRect,
                  std::u16string_view text, const INT* dx)
{
    auto font = DeviceFont(dc);
    const TextMetric& tm = font->GetTextMetrics();
    DeviceLine line = PlaceLine(dc, *font, text, (options & ETO_GLYPH_INDEX) != 0, dx);
    const double w = line.width;
    double x0 = 0;
    if ((align & TA_CENTER) == TA_CENTER) x0 = -w / 2;
    else if (align & TA_RIGHT) x0 = -w;
    double base = tm.tmAscent;  // TA_TOP: the cell's top at the reference point
    if ((align & TA_BASELINE) == TA_BASELINE) base = 0;
    else if (align & TA_BOTTOM) base = -tm.tmDescent;

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    GlyphOutline outline;
    GlyphMetrics gm;
    for (const PlacedGlyph& g : line.glyphs) {
        if (font->GetGlyphOutline(g.glyph, gm, &outline)) AddOutline(path, outline, x0 + g.x, base - g.y);
    }
    const LogFont& lf = font->Desc();
    const OutlineTextMetric& otm = font->GetOutlineTextMetrics();
    // Both positions give the top edge of the stroke, y up from the baseline.
    if (lf.lfUnderline) {
        double size = std::max(1, otm.otmsUnderscoreSize);
        path.addRect(QRectF(x0, base - otm.otmsUnderscorePosition, w, size));
    }
    if (lf.lfStrikeOut) {
        double size = std::max(1u, otm.otmsStrikeoutSize);
        path.addRect(QRectF(x0, base - otm.otmsStrikeoutPosition, w, size));
    }
    QTransform t;
    t.translate(ref.x(), ref.y());
    if (lf.lfEscapement % 3600 != 0) t.rotate(-lf.lfEscapement / 10.0);

    QPainter* p = dc.GetPainter();
    if (p) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        if (devRect && (options & ETO_OPAQUE)) p->fillRect(*devRect, ColorOf(dc.GetBkColor()));
        if (devRect && (options & ETO_CLIPPED)) p->setClipRect(*devRect, Qt::IntersectClip);
        if (dc.GetBkMode() == OPAQUE && w > 0) {
            QPainterPath cell;
            cell.addRect(QRectF(x0, base - tm.tmAscent, w, tm.tmHeight));
            p->fillPath(t.map(cell), ColorOf(dc.GetBkColor()));
        }
        p->fillPath(t.map(path), ColorOf(dc.GetTextColor()));
        p->restore();
    }
    QPointF adv = t.map(QPointF(w, 0)) - t.map(QPointF(0, 0));
    if ((align & TA_CENTER) == TA_CENTER) return {};
    return (align & TA_RIGHT) ? -adv : adv;
}

// '&' prefixes removed; the index of the underlined character or -1.
std::u16string StripPrefix(std::u16string_view s, int* mark)
{
    std::u16string out;
    *mark = -1;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != u'&') *mark = int(out.size());
        } else if (s[i] == u'&') {
            continue;  // a lone trailing '&' shows nothing
        }
        out += s[i];
    }
    return out;
}

class DcTextLayer final : public TextBackend {
public:
    BOOL ExtTextOut(CDC& dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, int count,
                    const INT* dx) override
    {
        if (!text && count != 0) return FALSE;
        std::u16string_view s = TextOf(text, count);
        const UINT align = dc.GetTextAlign();
        if (align & TA_UPDATECP) {
            x = dc.GetCurrentPosition().x;
            y = dc.GetCurrentPosition().y;
        }
        POINT ref{x, y};
        dc.LPtoDP(&ref);
        QRect devRect;
        if (rect) {
            RECT r = *rect;
            dc.LPtoDP(&r);
            devRect = QRect(QPoint(std::min(r.left, r.right), std::min(r.top, r.bottom)),
                            QPoint(std::max(r.left, r.right) - 1, std::max(r.top, r.bottom) - 1));
        }
        QPointF adv = PaintLine(dc, QPoint(ref.x, ref.y), align, options, rect ? &devRect : nullptr, s, dx);
        if (align & TA_UPDATECP) {
            POINT end{LONG(std::lround(ref.x + adv.x())), LONG(std::lround(ref.y + adv.y()))};
            dc.DPtoLP(&end);
            dc.MoveTo(end.x, end.y);
        }
        return TRUE;
    }

    CSize GetTextExtent(CDC& dc, LPCWSTR text, int count) override
    {
        auto font = DeviceFont(dc);
        std::u16string_view s = TextOf(text, count);
        int w = s.empty() ? 0 : MeasureLine(*font, s);
        return CSize(LogX(dc, w), LogY(dc, font->GetTextMetrics().tmHeight));
    }

    BOOL GetTextMetrics(CDC& dc, TEXTMETRICW* tm) override
    {
        if (!tm) return FALSE;
        *tm = DeviceFont(dc)->GetTextMetrics();
        tm->tmHeight = LogY(dc, tm->tmHeight);
        tm->tmAscent = LogY(dc, tm->tmAscent);
        tm->tmDescent = LogY(dc, tm->tmDescent);
        tm->tmInternalLeading = LogY(dc, tm->tmInternalLeading);
        tm->tmExternalLeading = LogY(dc, tm->tmExternalLeading);
        tm->tmAveCharWidth = LogX(dc, tm->tmAveCharWidth);
        tm->tmMaxCharWidth = LogX(dc, tm->tmMaxCharWidth);
        tm->tmOverhang = LogX(dc, tm->tmOverhang);
        return TRUE;
    }

    int DrawText(CDC& dc, LPCWSTR text, int count, RECT* rect, UINT format) override
    {
        if (!rect) return 0;
        std::u16string_view src = TextOf(text, count);
        if (src.empty()) {
            if (format & DT_CALCRECT) {
                rect->right = rect->left;
                rect->bottom = rect->top;
            }
            return 0;
        }
        std::vector<std::u16string> lines;
        std::vector<int> marks;
        auto addLine = [&](std::u16string_view l) {
            int mark = -1;
            lines.push_back((format & DT_NOPREFIX) ? std::u16string(l) : StripPrefix(l, &mark));
            marks.push_back(mark);
        };
        const int availW = std::abs(int(rect->right - rect->left));
        auto width = [&](const std::u16string& s) { return int(GetTextExtent(dc, s.data(), int(s.size())).cx); };

        std::vector<std::u16string_view> paragraphs;
        if (format & DT_SINGLELINE) {
            paragraphs.push_back(src);
        } else {
            size_t start = 0;
            for (size_t i = 0; i <= src.size(); ++i) {
                if (i == src.size() || src[i] == u'\n' || src[i] == u'\r') {
                    paragraphs.push_back(src.substr(start, i - start));
                    if (i + 1 < src.size() && src[i] == u'\r' && src[i + 1] == u'\n') ++i;
                    start = i + 1;
                }
            }
        }
        for (std::u16string_view para : paragraphs) {
            if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
                addLine(para);
                continue;
            }
            // Greedy breaking at spaces; a word wider than the rectangle keeps its own line.
            size_t pos = 0;
            do {
                size_t end = pos, fit = std::u16string_view::npos;
                while (end <= para.size()) {
                    size_t sp = para.find(u' ', end);
                    if (sp == std::u16string_view::npos) sp = para.size();
                    std::u16string_view cand = para.substr(pos, sp - pos);
                    int mark = -1;
                    std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(cand) : StripPrefix(cand, &mark);
                    if (fit != std::u16string_view::npos && width(shown) > availW) break;
                    fit = sp;
                    end = sp + 1;
                }
                addLine(para.substr(pos, fit - pos));
                pos = fit;
                while (pos < para.size() && para[pos] == u' ') ++pos;
            } while (pos < para.size());
        }

        TEXTMETRICW tm;
        GetTextMetrics(dc, &tm);
        const int lineH = int(tm.tmHeight);
        const int total = lineH * int(lines.size());
        int maxW = 0;
        std::vector<int> widths;
        for (const auto& l : lines) {
            widths.push_back(width(l));
            maxW = std::max(maxW, widths.back());
        }
        const int dirX = DirX(dc), dirY = DirY(dc);
        if (format & DT_CALCRECT) {
            if (!(format & DT_WORDBREAK) || maxW > availW) rect->right = rect->left + dirX * maxW;
            rect->bottom = rect->top + dirY * total;
            return total;
        }
        const int availH = std::abs(int(rect->bottom - rect->top));
        int y0 = 0;
        if (format & DT_SINGLELINE) {
            if (format & DT_VCENTER) y0 = (availH - lineH) / 2;
            else if (format & DT_BOTTOM) y0 = availH - lineH;
        }
        const UINT opts = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
        const UINT oldAlign = dc.SetTextAlign(TA_LEFT | TA_TOP);
        for (size_t i = 0; i < lines.size(); ++i) {
            int x = 0;
            if (format & DT_CENTER) x = (availW - widths[i]) / 2;
            else if (format & DT_RIGHT) x = availW - widths[i];
            const int lx = rect->left + dirX * x;
            const int ly = rect->top + dirY * (y0 + int(i) * lineH);
            const auto& l = lines[i];
            ExtTextOut(dc, lx, ly, opts, rect, l.data(), int(l.size()), nullptr);
            if (marks[i] >= 0 && size_t(marks[i]) < l.size()) {
                int a = width(l.substr(0, size_t(marks[i])));
                int b = width(l.substr(0, size_t(marks[i]) + 1));
                int thick = std::max(1, LogY(dc, 1));
                int uy = ly + dirY * (int(tm.tmAscent) + thick);
                RECT u{lx + dirX * a, uy, lx + dirX * b, uy + dirY * thick};
                if (u.left > u.right) std::swap(u.left, u.right);
                if (u.top > u.bottom) std::swap(u.top, u.bottom);
                dc.FillSolidRect(&u, dc.GetTextColor());
            }
        }
        dc.SetTextAlign(oldAlign);
        return total;
    }
};

}  // namespace

void InstallTextLayer()
{
    static DcTextLayer layer;
    SetTextBackend(&layer);
}

}  // namespace vx
