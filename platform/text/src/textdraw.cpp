// The text layer of the device contexts: fonts at device size, shaped lines painted as
// outlines, measurements converted back to logical units.
#include "vx/text/textdraw.h"

#include "font_impl.h"
#include "vx/text/font.h"
#include "vx/text/shape.h"
#include "vx/gdi/pdfdevice.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTransform>

#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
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

// Text metrics of the device font in the DC's logical units.
void DcTextLayerMetrics(const CDC& dc, const Font& font, TEXTMETRICW& tm)
{
    tm = font.GetTextMetrics();
    tm.tmHeight = LogY(dc, tm.tmHeight);
    tm.tmAscent = LogY(dc, tm.tmAscent);
    tm.tmDescent = LogY(dc, tm.tmDescent);
    tm.tmInternalLeading = LogY(dc, tm.tmInternalLeading);
    tm.tmExternalLeading = LogY(dc, tm.tmExternalLeading);
    tm.tmAveCharWidth = LogX(dc, tm.tmAveCharWidth);
    tm.tmMaxCharWidth = LogX(dc, tm.tmMaxCharWidth);
    tm.tmOverhang = LogX(dc, tm.tmOverhang);
    tm.tmDigitizedAspectX = dc.GetDeviceCaps(LOGPIXELSX);
    tm.tmDigitizedAspectY = dc.GetDeviceCaps(LOGPIXELSY);
}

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

// PDF writers and printers keep their text as text; a band of a page is an image like a screen.
QByteArray FaceTable(const Font& font, FT_ULong tag)
{
    FontImpl& im = font.Impl();
    std::lock_guard lock(im.mutex);
    FT_ULong size = 0;
    if (FT_Load_Sfnt_Table(im.face, tag, 0, nullptr, &size) != 0 || size == 0) return {};
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (FT_Load_Sfnt_Table(im.face, tag, 0, reinterpret_cast<FT_Byte*>(bytes.data()), &size) != 0) return {};
    return bytes;
}

// Qt's face for the font's file and face index, at some size; invalid when Qt's font matching
// gives another face (another file, another face of a collection), so that the text never
// shows glyphs of a face the line was not shaped with.
QRawFont QtFaceOf(const Font& font)
{
    const QByteArray head = FaceTable(font, TTAG_head), name = FaceTable(font, TTAG_name);
    if (head.isEmpty()) return {};
    const TextMetric& tm = font.GetTextMetrics();
    const QString style = QString::fromStdU16String(font.StyleName());
    auto match = [&](const QString& family) {
        QFont f(family);
        f.setStyleName(style);
        f.setWeight(QFont::Weight(std::clamp(int(tm.tmWeight), 1, 1000)));
        f.setItalic(tm.tmItalic != 0);
        f.setStyleStrategy(QFont::NoFontMerging);
        f.setPixelSize(64);
        QRawFont raw = QRawFont::fromFont(f);
        if (raw.isValid() && raw.fontTable("head") == head && raw.fontTable("name") == name) return raw;
        return QRawFont();
    };
    if (QRawFont raw = match(QString::fromStdU16String(font.FamilyName())); raw.isValid()) return raw;
    // A file Qt's font list lacks (a program font) is added to it under the names it holds.
    static std::map<std::string, int> added;
    auto [it, fresh] = added.emplace(font.FilePath(), -1);
    if (fresh) it->second = QFontDatabase::addApplicationFont(QString::fromStdString(font.FilePath()));
    if (it->second >= 0)
        for (const QString& family : QFontDatabase::applicationFontFamilies(it->second))
            if (QRawFont raw = match(family); raw.isValid()) return raw;
    return {};
}

// The face for real text at the font's device size; invalid where the glyphs must be painted
// as outlines: synthesised bold or italic, or no Qt face of that very file and face index.
QRawFont TextFaceOf(const Font& font)
{
    if (font.IsSyntheticBold() || font.IsSyntheticItalic() || font.FilePath().empty()) return {};
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, QRawFont> faces;
    static std::map<std::tuple<std::string, int, double>, QRawFont> sized;
    std::lock_guard lock(mutex);
    const auto face = std::make_pair(font.FilePath(), font.Impl().faceIndex);
    const auto key = std::make_tuple(face.first, face.second, font.EmSize());
    if (auto it = sized.find(key); it != sized.end()) return it->second;
    auto it = faces.find(face);
    if (it == faces.end()) it = faces.emplace(face, QtFaceOf(font)).first;
    QRawFont raw = it->second;
    if (raw.isValid()) raw.setPixelSize(font.EmSize());
    if (sized.size() >= 256) sized.clear();  // sizes come and go with the zoom
    sized.emplace(key, raw);
    return raw;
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
                     const INT* dx, bool rtl)
{
    DeviceLine line;
    if (!dx && !glyphIndex) {
        for (const LaidOutGlyph& g : LayoutLine(font, text, rtl)) {
            UINT glyph = g.byCharCode ? font.GlyphForChar(g.glyph) : g.glyph;
            line.glyphs.push_back({glyph, double(g.x + g.offset.du), double(g.offset.dv)});
            line.width = std::max(line.width, double(g.x + g.advance));
        }
        return line;
    }
    // Explicit advances (or glyph indices): one glyph per unit at the given pen positions.
    line.glyphs.reserve(text.size());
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
                  std::u16string_view text, const INT* dx, bool rtl)
{
    auto font = DeviceFont(dc);
    if (!font) return {};
    const TextMetric& tm = font->GetTextMetrics();
    DeviceLine line = PlaceLine(dc, *font, text, (options & ETO_GLYPH_INDEX) != 0, dx, rtl);
    const double w = line.width;
    double x0 = 0;
    if ((align & TA_CENTER) == TA_CENTER) x0 = -w / 2;
    else if (align & TA_RIGHT) x0 = -w;
    double base = tm.tmAscent;  // TA_TOP: the cell's top at the reference point
    if ((align & TA_BASELINE) == TA_BASELINE) base = 0;
    else if (align & TA_BOTTOM) base = -tm.tmDescent;

    const bool vector = IsVectorDevice(dc);
    // On vector devices the glyphs go out as text in Qt's face of the same file, stretched by
    // the painter; what Qt cannot show so (turned glyphs of vertical faces) stays outlines.
    const QRawFont face = vector ? TextFaceOf(*font) : QRawFont();
    const double stretch = font->ScaleX() > 0 ? font->ScaleX() : 1;
    QList<quint32> textGlyphs;
    QList<QPointF> textPositions;
    if (face.isValid()) {
        textGlyphs.reserve(qsizetype(line.glyphs.size()));
        textPositions.reserve(qsizetype(line.glyphs.size()));
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    GlyphOutline outline;
    GlyphMetrics gm;
    for (const PlacedGlyph& g : line.glyphs) {
        if (face.isValid() && !font->IsRotatedGlyph(g.glyph)) {
            textGlyphs.append(g.glyph);
            textPositions.append(QPointF((x0 + g.x) / stretch, base - g.y));
            continue;
        }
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
    // Compatible mode: the glyphs turn with the escapement; lfOrientation plays no part.
    QTransform t;
    t.translate(ref.x(), ref.y());
    if (lf.lfEscapement % 3600 != 0) t.rotate(-lf.lfEscapement / 10.0);

    QPainter* p = vector ? dc.GetDocumentPainter() : dc.GetPainter();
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
        // Glyphs that go out as text leave the path empty: nothing to map or fill.
        if (!path.isEmpty()) p->fillPath(t.map(path), ColorOf(dc.GetTextColor()));
        if (!textGlyphs.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(face);
            run.setGlyphIndexes(textGlyphs);
            run.setPositions(textPositions);
            p->setTransform(QTransform::fromScale(stretch, 1) * t, true);
            p->setPen(ColorOf(dc.GetTextColor()));
            vx::DrawGlyphRun(*p, QPointF(0, 0), run, {font->FilePath(), font->Impl().faceIndex});
        }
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

// Cut points that keep surrogate pairs and a base with its marks together.
size_t CharBoundary(std::u16string_view s, size_t k)
{
    while (k > 0 && k < s.size()) {
        const char16_t c = s[k];
        const bool low = c >= 0xDC00 && c < 0xE000;
        const int8_t type = u_charType(UChar32(c));
        if (!low && type != U_NON_SPACING_MARK && type != U_COMBINING_SPACING_MARK && type != U_ENCLOSING_MARK) break;
        --k;
    }
    return k;
}

constexpr std::u16string_view kEllipsis = u"...";

// The longest start of s that fits with the ellipsis after it (all of s with force, when that
// fits); *kept is the length of the start kept.
template <class Fits>
std::u16string EndEllipsis(const std::u16string& s, bool force, const Fits& fits, size_t* kept)
{
    *kept = s.size();
    if (!force && fits(s)) return s;
    size_t lo = 0, hi = s.size();  // the answer lies in [lo, hi]
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        std::u16string cand = s.substr(0, CharBoundary(s, mid));
        cand += kEllipsis;
        if (fits(cand)) lo = mid;
        else hi = mid - 1;
    }
    *kept = CharBoundary(s, lo);
    return s.substr(0, *kept) + std::u16string(kEllipsis);
}

// Characters go from the middle, before the last path separator, so the file name stays.
template <class Fits>
std::u16string PathEllipsis(const std::u16string& s, const Fits& fits, size_t* kept)
{
    *kept = s.size();
    if (fits(s)) return s;
    const size_t sep = s.find_last_of(u"\\/");
    if (sep == std::u16string::npos || sep == 0) return EndEllipsis(s, false, fits, kept);
    const std::u16string head = s.substr(0, sep), tail = s.substr(sep);
    auto with = [&](size_t k) { return head.substr(0, CharBoundary(head, k)) + std::u16string(kEllipsis) + tail; };
    if (!fits(with(0))) {
        *kept = 0;
        size_t ignored = 0;
        return EndEllipsis(std::u16string(kEllipsis) + tail, false, fits, &ignored);
    }
    size_t lo = 0, hi = head.size();
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(with(mid))) lo = mid;
        else hi = mid - 1;
    }
    *kept = CharBoundary(head, lo);
    return with(lo);
}

class DcTextLayer final : public TextBackend {
public:
    BOOL ExtTextOut(CDC& dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, int count,
                    const INT* dx) override
    {
        if (!text && count != 0) return FALSE;
        return Out(dc, x, y, options, rect, TextOf(text, count), dx, false);
    }

    BOOL Out(CDC& dc, int x, int y, UINT options, const RECT* rect, std::u16string_view s, const INT* dx, bool rtl)
    {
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
        QPointF adv = PaintLine(dc, QPoint(ref.x, ref.y), align, options, rect ? &devRect : nullptr, s, dx, rtl);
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
        if (!font) return CSize(0, 0);
        std::u16string_view s = TextOf(text, count);
        int w = s.empty() ? 0 : MeasureLine(*font, s);
        return CSize(LogX(dc, w), LogY(dc, font->GetTextMetrics().tmHeight));
    }

    BOOL GetTextMetrics(CDC& dc, TEXTMETRICW* tm) override
    {
        if (!tm) return FALSE;
        auto font = DeviceFont(dc);
        if (!font) return FALSE;
        DcTextLayerMetrics(dc, *font, *tm);
        return TRUE;
    }

    int DrawText(CDC& dc, LPCWSTR text, int count, RECT* rect, UINT format) override
    {
        if (!rect) return 0;
        std::u16string_view src = TextOf(text, count);
        int tabChars = 8;
        if (format & DT_TABSTOP) {
            // The high byte of the low word is the tab size then, not flags.
            const int n = int((format >> 8) & 0xFF);
            if (n > 0) tabChars = n;
            format &= ~0xFF00u;
        }
        if (src.empty()) {
            if (format & DT_CALCRECT) {
                rect->right = rect->left;
                rect->bottom = rect->top;
            }
            return 0;
        }
        TEXTMETRICW tm;
        if (!GetTextMetrics(dc, &tm)) return 0;
        const bool expandTabs = (format & DT_EXPANDTABS) != 0;
        const bool rtl = (format & DT_RTLREADING) != 0;
        const int tabW = std::max(1, tabChars * int(tm.tmAveCharWidth));
        const int availW = std::abs(int(rect->right - rect->left));
        const int availH = std::abs(int(rect->bottom - rect->top));
        auto plain = [&](std::u16string_view s) { return int(GetTextExtent(dc, s.data(), int(s.size())).cx); };
        // Pen positions of the pieces between tabs (tab stops count from the line start).
        auto pieces = [&](std::u16string_view s, std::vector<std::pair<std::u16string_view, int>>* out) {
            int x = 0;
            size_t start = 0;
            for (;;) {
                const size_t t = expandTabs ? s.find(u'\t', start) : std::u16string_view::npos;
                std::u16string_view piece = s.substr(start, t == std::u16string_view::npos ? t : t - start);
                if (out) out->push_back({piece, x});
                x += plain(piece);
                if (t == std::u16string_view::npos) break;
                x = (x / tabW + 1) * tabW;
                start = t + 1;
            }
            return x;
        };
        auto width = [&](std::u16string_view s) { return pieces(s, nullptr); };

        std::vector<std::u16string> lines;
        std::vector<int> marks;
        auto addLine = [&](std::u16string_view l) {
            int mark = -1;
            lines.push_back((format & DT_NOPREFIX) ? std::u16string(l) : StripPrefix(l, &mark));
            marks.push_back(mark);
        };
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

        const int lineH = int(tm.tmHeight);
        const UINT ellipsis = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
        bool modified = false;
        if (ellipsis) {
            // Wrapped text that runs out of the rectangle ends with the ellipsis on the last
            // line that fits whole.
            bool cutBelow = false;
            if ((format & DT_WORDBREAK) && !(format & (DT_SINGLELINE | DT_CALCRECT)) && lineH > 0) {
                const size_t fit = std::max<size_t>(1, size_t(availH / lineH));
                if (lines.size() > fit) {
                    lines.resize(fit);
                    marks.resize(fit);
                    cutBelow = true;
                }
            }
            auto fits = [&](std::u16string_view s) { return width(s) <= availW; };
            for (size_t i = 0; i < lines.size(); ++i) {
                const bool last = i + 1 == lines.size();
                size_t kept = lines[i].size();
                std::u16string shown;
                if (format & DT_PATH_ELLIPSIS) shown = PathEllipsis(lines[i], fits, &kept);
                else if ((format & DT_WORD_ELLIPSIS) || last) shown = EndEllipsis(lines[i], last && cutBelow, fits, &kept);
                else continue;
                if (shown == lines[i]) continue;
                if (marks[i] >= int(kept)) marks[i] = -1;
                lines[i] = std::move(shown);
                modified = true;
            }
        }
        if (modified && (format & DT_MODIFYSTRING) && (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) &&
            lines.size() == 1 && text) {
            // The caller's text becomes what is shown, within the length it had: the classic
            // call may write four units past it, into room nobody can check.
            auto* out = const_cast<WCHAR*>(text);
            const size_t room = src.size();
            const size_t n = std::min(room, lines[0].size());
            std::copy_n(lines[0].data(), n, out);
            if (n < room || count < 0) out[n] = 0;
        }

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
            std::vector<std::pair<std::u16string_view, int>> parts;
            pieces(l, &parts);
            for (const auto& [piece, px] : parts)
                if (!piece.empty()) Out(dc, lx + dirX * px, ly, opts, rect, piece, nullptr, rtl);
            if (marks[i] >= 0 && size_t(marks[i]) < l.size()) {
                int a = width(std::u16string_view(l).substr(0, size_t(marks[i])));
                int b = width(std::u16string_view(l).substr(0, size_t(marks[i]) + 1));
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

bool IsVectorDevice(const CDC& dc) { return dc.GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER && !dc.GetImage(); }

namespace {

// The glyph a unit shows drawn alone in font, or 0 where that is not a single glyph at its pen
// (a mark, a glyph moved by shaping). Kept per font: shaping one character costs more than
// drawing it, and a barcode's readable text draws the same digits on every label of a merge.
UINT GlyphAlone(const Font& font, WCHAR u)
{
    thread_local std::unordered_map<std::uint64_t, UINT> known;
    const std::uint64_t key = (font.Impl().id << 16) | u;
    if (auto it = known.find(key); it != known.end()) return it->second;
    UINT glyph = 0;
    const std::vector<LaidOutGlyph> laid = LayoutLine(font, std::u16string_view(&u, 1), false);
    if (laid.size() == 1 && laid[0].x == 0 && laid[0].offset.du == 0 && laid[0].offset.dv == 0)
        glyph = laid[0].byCharCode ? font.GlyphForChar(laid[0].glyph) : laid[0].glyph;
    if (glyph > 0xFFFF) glyph = 0;
    if (known.size() >= 4096) known.clear();
    known.emplace(key, glyph);
    return glyph;
}

// The glyphs the units show when each is drawn alone, or false where one is not a single
// glyph at its pen (a surrogate, a mark, a glyph moved by shaping).
bool GlyphsDrawnAlone(const CDC& dc, UINT options, const WCHAR* units, size_t n, std::vector<WCHAR>& glyphs)
{
    glyphs.assign(units, units + n);
    if (options & ETO_GLYPH_INDEX) return true;
    auto font = DeviceFont(dc);
    if (!font) return false;
    for (WCHAR& u : glyphs) {
        if (u >= 0xD800 && u < 0xE000) return false;
        const UINT glyph = GlyphAlone(*font, u);
        if (glyph == 0) return false;
        u = WCHAR(glyph);
    }
    return true;
}

// One line of the glyphs with advances that put each where it would stand alone; false where
// that cannot be told, and the units are to be drawn one by one (on pixels always: glyphs
// painted together would blend their touching edges otherwise).
bool OutAsOneLine(CDC& dc, UINT options, const WCHAR* units, const POINT* at, size_t n)
{
    if (n < 2 || !IsVectorDevice(dc) || dc.GetBkMode() != TRANSPARENT || (dc.GetLayout() & LAYOUT_RTL) ||
        (dc.GetTextAlign() & (TA_CENTER | TA_RIGHT | TA_UPDATECP)) != 0)
        return false;
    const LogFont& lf = DeviceDesc(dc);
    if (lf.lfEscapement % 3600 != 0 || lf.lfUnderline || lf.lfStrikeOut) return false;
    POINT first = at[0];
    dc.LPtoDP(&first);
    // The layer puts a glyph at the device length of the advances before it: the sum is chosen
    // to give the very pixel the glyph's own point maps to.
    const auto deviceLength = [&dc](long long along) {
        long long d = DevX(dc, int(std::min<long long>(std::llabs(along), 0x7FFFFFFF)));
        return along < 0 ? -d : d;
    };
    thread_local std::vector<INT> dx;
    dx.assign(n, 0);
    long long before = 0;
    for (size_t k = 1; k < n; ++k) {
        if (at[k].y != at[0].y) return false;
        POINT alone = at[k];
        dc.LPtoDP(&alone);
        if (alone.y != first.y) return false;
        const long long want = (long long)alone.x - first.x;
        long long sum = (long long)at[k].x - at[0].x;
        if (deviceLength(sum) != want) {
            const long long back = LogX(dc, int(std::min<long long>(std::llabs(want), 0x7FFFFFFF)));
            const long long guess = want < 0 ? -back : back;
            bool found = false;
            for (long long d : {0LL, -1LL, 1LL, -2LL, 2LL, -3LL, 3LL})
                if (deviceLength(guess + d) == want) {
                    sum = guess + d;
                    found = true;
                    break;
                }
            if (!found) return false;
        }
        if (std::llabs(sum - before) > 0x7FFFFFFF) return false;
        dx[k - 1] = INT(sum - before);
        before = sum;
    }
    thread_local std::vector<WCHAR> glyphs;
    if (!GlyphsDrawnAlone(dc, options, units, n, glyphs)) return false;
    return dc.ExtTextOut(at[0].x, at[0].y, options | ETO_GLYPH_INDEX, nullptr, glyphs.data(), int(n), dx.data()) != FALSE;
}

}  // namespace

void TextOutEach(CDC& dc, UINT options, const WCHAR* units, const POINT* at, size_t n)
{
    if (!units || !at || OutAsOneLine(dc, options, units, at, n)) return;
    for (size_t k = 0; k < n; ++k) dc.ExtTextOut(at[k].x, at[k].y, options, nullptr, &units[k], 1);
}

void InstallTextLayer()
{
    static DcTextLayer layer;
    SetTextBackend(&layer);
}

}  // namespace vx

namespace {

// Signed logical lengths of device lengths.
LONG LogXs(const CDC& dc, LONG v) { return v < 0 ? -vx::LogX(dc, -v) : vx::LogX(dc, v); }
LONG LogYs(const CDC& dc, LONG v) { return v < 0 ? -vx::LogY(dc, -v) : vx::LogY(dc, v); }

void AppendName(std::vector<BYTE>& out, DWORD& field, std::u16string_view name)
{
    field = DWORD(out.size());
    const size_t at = out.size();
    out.resize(at + (name.size() + 1) * sizeof(char16_t), 0);
    std::memcpy(out.data() + at, name.data(), name.size() * sizeof(char16_t));
}

}  // namespace

UINT GetOutlineTextMetricsW(CDC* dc, UINT cbData, OUTLINETEXTMETRICW* otm)
{
    if (!dc) return 0;
    auto font = vx::DeviceFont(*dc);
    if (!font) return 0;
    OUTLINETEXTMETRICW o = font->GetOutlineTextMetrics();
    vx::DcTextLayerMetrics(*dc, *font, o.otmTextMetrics);
    const CDC& d = *dc;
    o.otmAscent = LogYs(d, o.otmAscent);
    o.otmDescent = LogYs(d, o.otmDescent);
    o.otmLineGap = UINT(LogYs(d, LONG(o.otmLineGap)));
    o.otmsCapEmHeight = UINT(LogYs(d, LONG(o.otmsCapEmHeight)));
    o.otmsXHeight = UINT(LogYs(d, LONG(o.otmsXHeight)));
    o.otmrcFontBox = {LogXs(d, o.otmrcFontBox.left), LogYs(d, o.otmrcFontBox.top), LogXs(d, o.otmrcFontBox.right),
                      LogYs(d, o.otmrcFontBox.bottom)};
    o.otmMacAscent = LogYs(d, o.otmMacAscent);
    o.otmMacDescent = LogYs(d, o.otmMacDescent);
    o.otmMacLineGap = UINT(LogYs(d, LONG(o.otmMacLineGap)));
    for (POINT* p : {&o.otmptSubscriptSize, &o.otmptSubscriptOffset, &o.otmptSuperscriptSize, &o.otmptSuperscriptOffset})
        *p = {LogXs(d, p->x), LogYs(d, p->y)};
    o.otmsStrikeoutSize = UINT(LogYs(d, LONG(o.otmsStrikeoutSize)));
    o.otmsStrikeoutPosition = LogYs(d, o.otmsStrikeoutPosition);
    o.otmsUnderscoreSize = LogYs(d, o.otmsUnderscoreSize);
    o.otmsUnderscorePosition = LogYs(d, o.otmsUnderscorePosition);

    std::vector<BYTE> bytes(sizeof o);
    AppendName(bytes, o.otmpFamilyName, font->FamilyName());
    AppendName(bytes, o.otmpFaceName, font->FullName());
    AppendName(bytes, o.otmpStyleName, font->StyleName());
    AppendName(bytes, o.otmpFullName, font->FullName());
    o.otmSize = UINT(bytes.size());
    std::memcpy(bytes.data(), &o, sizeof o);
    if (!otm) return o.otmSize;
    const UINT n = std::min<UINT>(cbData, o.otmSize);
    std::memcpy(otm, bytes.data(), n);
    return n;
}

DWORD GetGlyphOutlineW(CDC* dc, UINT ch, UINT format, GLYPHMETRICS* gm, DWORD cbBuffer, LPVOID buffer,
                       const MAT2* mat)
{
    if (!dc || !mat) return GDI_ERROR;
    auto font = vx::DeviceFont(*dc);
    if (!font) return GDI_ERROR;
    const vx::GlyphTransform t = vx::FromMat2(*mat) * vx::Rotation(int(font->Desc().lfEscapement % 3600));
    return font->GetGlyphOutline(ch, format, gm, cbBuffer, buffer, &t);
}

int GetTextFaceW(CDC* dc, int count, LPWSTR face)
{
    if (!dc) return 0;
    auto font = vx::DeviceFont(*dc);
    if (!font) return 0;
    const std::u16string name = font->FaceName();
    if (!face) return int(name.size()) + 1;
    if (count <= 0) return 0;
    const size_t n = std::min(name.size(), size_t(count - 1));
    std::copy_n(name.data(), n, face);
    face[n] = 0;
    return int(n);
}

DWORD GetFontLanguageInfo(CDC* dc)
{
    if (!dc) return GDI_ERROR;
    auto font = vx::DeviceFont(*dc);
    if (!font) return GDI_ERROR;
    return font->LanguageInfo();
}
