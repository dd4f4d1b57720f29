// Drawing of a CDC: shapes in device pixels through QPainter, raster operations per pixel.
#include "vx/gdi/dc.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPicture>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// Codes without a case here, R2_COPYPEN among them, fall to plain source-over painting. That
// includes R2_NOP, which would then paint, so DrawShape has to leave before it asks for a mode.
QPainter::CompositionMode Rop2Mode(int rop2)
{
    switch (rop2) {
    case R2_BLACK: return QPainter::RasterOp_ClearDestination;
    case R2_WHITE: return QPainter::RasterOp_SetDestination;
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// The corners may come in either order, since a mapping or a negative extent can swap them. The
// second corner is excluded: (10,10) and (4,12) give x 4, width 6, height 2, so columns 4 to 9 and
// rows 10 and 11 are covered.
QRect NormRect(QPoint a, QPoint c)
{
    return QRect(std::min(a.x(), c.x()), std::min(a.y(), c.y()), std::abs(c.x() - a.x()),
                 std::abs(c.y() - a.y()));
}

// Stroke geometry runs through pixel centres so that aliased lines hit the classic pixels.
QRectF StrokeRect(const QRect& r, double inset)
{
    // A box 10 wide at 0 gives a line from 0.5 to 9.5, through the centres of columns 0 and 9.
    // Sizes are held at zero, so a tiny box or a large inset collapses to a point or line and
    // never turns inside out.
    return QRectF(r.left() + 0.5 + inset, r.top() + 0.5 + inset, std::max(0.0, r.width() - 1 - 2 * inset),
                  std::max(0.0, r.height() - 1 - 2 * inset));
}

// The angle is in degrees, counterclockwise from three o'clock, as QPainterPath::arcTo takes it.
// Device y grows downwards, hence the minus sign: a point straight above the centre gives 90.
// Results lie between -180 and 180, and ArcPath brings their difference into one turn.
double AngleOf(double cx, double cy, int x, int y)
{
    return std::atan2(-(y - cy), x - cx) * 180.0 / std::numbers::pi;
}

}  // namespace

QPainter* CDC::GetPainter()
{
    if (!m_device) {
        return nullptr;
    }
    // An earlier painter is closed first. The new one is stored in m_painter before BeginDraw sees
    // it, because BeginDraw ends m_painter whenever it is handed a different painter. The CDC
    // keeps ownership, and the pointer is of no use once another drawing call has ended it.
    EndDraw();
    m_painter = std::make_unique<QPainter>();
    if (!BeginDraw(*m_painter)) {
        m_painter.reset();
        return nullptr;
    }
    return m_painter.get();
}

// Lends out the painter of the paged document itself, set up as BeginDraw would set up a picture
// painter. Returns null for a target that is not paged, or when the document cannot be started.
QPainter* CDC::GetDocumentPainter()
{
    if (!Paged()) {
        return nullptr;
    }
    EndDraw();
    // What was recorded earlier has to be played into the document before new drawing goes there,
    // or the two would change their order on the page.
    if (!FlushPending() || !BeginDocument()) {
        return nullptr;
    }
    // The state saved here is still open when the method returns, and m_documentLent records that.
    // The translation, clip and layout below stay in force while the caller draws.
    m_document->save();
    m_documentLent = true;
    m_document->setRenderHint(QPainter::Antialiasing, false);
    m_document->translate(-m_bandOrg.x, -m_bandOrg.y);
    if (m_s.clipped) {
        m_document->setClipRegion(m_s.clip);
    }
    ApplyLayout(*m_document);
    return m_document.get();
}

// Painter for the length of one drawing call. A target that is not paged gets a painter of its own
// through BeginDraw; a paged one borrows the document painter between save and restore, so no
// picture is recorded for the call. Test it before use: it is false when the target could not be
// opened.
class CDC::CallPainter {
public:
    explicit CallPainter(CDC& dc)
    {
        if (!dc.Paged()) {
            if (dc.BeginDraw(m_local))
                m_p = &m_local;
            return;
        }
        // This branch does not pass through BeginDraw, so it repeats those steps itself: close the
        // open painter, flush, start the document, then translate, clip and layout in that order.
        dc.EndDraw();
        if (!dc.m_device || !dc.FlushPending() || !dc.BeginDocument())
            return;
        m_p = dc.m_document.get();
        m_p->save();
        m_p->setRenderHint(QPainter::Antialiasing, false);
        m_p->translate(-dc.m_bandOrg.x, -dc.m_bandOrg.y);
        if (dc.m_s.clipped)
            m_p->setClipRegion(dc.m_s.clip);
        dc.ApplyLayout(*m_p);
    }
    // A copy would hold m_p pointing at the m_local of the other object, so copying is ruled out.
    CallPainter(const CallPainter&) = delete;
    CallPainter& operator=(const CallPainter&) = delete;
    ~CallPainter() { End(); }

    explicit operator bool() const { return m_p != nullptr; }
    QPainter* operator->() const { return m_p; }
    QPainter& operator*() const { return *m_p; }

    // Ends the local painter, or gives the document painter its saved state back, which also drops
    // a clip or pen set during the call. Clearing m_p makes a second End harmless, so callers can
    // end early, before Quantize, and the destructor can still run.
    void End()
    {
        if (m_p == &m_local)
            m_local.end();
        else if (m_p)
            m_p->restore();
        m_p = nullptr;
    }

private:
    QPainter m_local;
    QPainter* m_p = nullptr;
};

// Opens p on the target and puts it into page coordinates. A paged target records into m_pending,
// any other is painted directly. On false nothing was begun on p and the caller must not draw.
bool CDC::BeginDraw(QPainter& p, bool)
{
    if (!m_device || (m_image && m_image->isNull())) {
        return false;
    }
    // Qt allows one active painter on a device, so a painter handed out by GetPainter is ended
    // first. GetPainter passes m_painter itself, and that one must not be ended here.
    if (m_painter && &p != m_painter.get()) {
        EndDraw();
    }
    if (Paged()) {
        // Into a picture, played into the one document painter before anything else is drawn.
        if (!FlushPending() || !BeginDocument()) {
            return false;
        }
        // The picture belongs to the CDC because it has to outlive p; FlushPending deals with it
        // later. If recording cannot start it is dropped at once, so that no empty picture is left
        // pending.
        m_pending = std::make_unique<QPicture>();
        if (!p.begin(m_pending.get())) {
            m_pending.reset();
            return false;
        }
    } else if (!p.begin(m_device)) {
        return false;
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    // Drawing is done in page coordinates and moved by the band's origin: with a band starting at
    // y 1000, page row 1200 lands on row 200. The clip is set after this, so it is given in page
    // coordinates too.
    p.translate(-m_bandOrg.x, -m_bandOrg.y);
    if (m_s.clipped) {
        p.setClipRegion(m_s.clip);
    }
    // The clip is in true device pixels; the drawing is turned over after it.
    ApplyLayout(p);
    return true;
}

namespace {

// Turns a GDI pen into a solid or dashed QPen with a whole device width. A null pen or PS_NULL
// gives Qt::NoPen. The dashed result is true for a broken line on an OPAQUE background, which
// tells DrawShape to paint the gaps in the background colour.
QPen MakePen(const CPen* pen, double scale, int bkMode, bool* dashed)
{
    *dashed = false;
    if (!pen || (pen->m_style & PS_STYLE_MASK) == DWORD(PS_NULL)) {
        return QPen(Qt::NoPen);
    }
    const DWORD kind = pen->m_style & PS_STYLE_MASK;
    // A pen wider than 1 takes caps and joins from its style even without PS_GEOMETRIC. Other thin
    // pens get flat caps and mitred joins below.
    const bool geometric = (pen->m_style & PS_TYPE_MASK) == DWORD(PS_GEOMETRIC) || pen->m_width > 1;
    // The width is scaled, rounded and kept at 1 or more, so a line never vanishes on a coarse
    // device: width 3 at scale 2.5 gives 8, width 1 at scale 0.2 gives 1. A cosmetic pen of width
    // 1 or less stays one pixel at any scale.
    int w = pen->m_width <= 0 ? 1 : std::max(1, int(std::lround(pen->m_width * scale)));
    if ((pen->m_style & PS_TYPE_MASK) == DWORD(PS_COSMETIC) && pen->m_width <= 1) {
        w = 1;
    }
    QPen qp(QColor(vx::ToQRgb(pen->m_color)));
    qp.setWidth(w);
    if (geometric) {
        switch (pen->m_style & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE: qp.setCapStyle(Qt::SquareCap); break;
        case PS_ENDCAP_FLAT: qp.setCapStyle(Qt::FlatCap); break;
        default: qp.setCapStyle(Qt::RoundCap); break;
        }
        switch (pen->m_style & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL: qp.setJoinStyle(Qt::BevelJoin); break;
        case PS_JOIN_MITER: qp.setJoinStyle(Qt::MiterJoin); break;
        default: qp.setJoinStyle(Qt::RoundJoin); break;
        }
    } else {
        qp.setCapStyle(Qt::FlatCap);
        qp.setJoinStyle(Qt::MiterJoin);
    }
    QList<qreal> dash;
    // Qt counts dash lengths in pen widths. For a one-pixel pen the lists are therefore pixels,
    // PS_DASH being 18 on and 6 off; for wider pens they grow with the line, so the same style at
    // width 4 gives 12 on and 4 off.
    const bool thin = w == 1;
    switch (kind) {
    case PS_DASH: dash = thin ? QList<qreal>{18, 6} : QList<qreal>{3, 1}; break;
    case PS_DOT: dash = thin ? QList<qreal>{3, 3} : QList<qreal>{1, 1}; break;
    case PS_DASHDOT: dash = thin ? QList<qreal>{9, 6, 3, 6} : QList<qreal>{3, 1, 1, 1}; break;
    case PS_DASHDOTDOT: dash = thin ? QList<qreal>{9, 3, 3, 3, 3, 3} : QList<qreal>{3, 1, 1, 1, 1, 1}; break;
    case PS_ALTERNATE: dash = {1, 1}; break;
    case PS_USERSTYLE:
        for (DWORD v : pen->m_userStyle) {
            // User lengths are scaled to the device and then divided by the pen width, to suit
            // Qt's unit: 10 at scale 2 with width 4 becomes 5 widths, or 20 pixels. The small
            // minimum keeps a zero entry from reaching the pattern.
            dash << std::max(0.01, v * scale / w);
        }
        // A Qt pattern is made of pairs of dash and gap, so an odd list repeats its last entry: 5,
        // 2, 3 becomes 5, 2, 3, 3.
        if (dash.size() % 2) dash << dash.back();
        break;
    default: break;
    }
    if (!dash.isEmpty()) {
        // Setting a pattern also turns the pen's style to Qt::CustomDashLine, which is what
        // DrawShape tests to choose DashPath.
        qp.setDashPattern(dash);
        *dashed = bkMode == OPAQUE;
    }
    return qp;
}

// One-pixel lines go through the area stroker too: the line rasterizer clips at the device
// edge and then may pick other pixels, so a band would differ from the whole page.
QPen ThinAsArea(QPen pen)
{
    // The width is held just above 1 and made non-cosmetic to leave the one-pixel line case. Wider
    // pens pass through unchanged.
    if (pen.width() <= 1) {
        pen.setCosmetic(false);
        pen.setWidthF(1.001);
    }
    return pen;
}

// Splits a path into its dashes in path space, so that the dash phase never depends on
// the device (a band sees the same dashes as the whole page).
QPainterPath DashPath(const QPainterPath& path, const QList<qreal>& pattern, double unit)
{
    // With pattern 3, 1 and unit 2, a line from 0 to 20 is cut into dashes 0 to 6, 8 to 14 and 16
    // to 20. Curves arrive already flattened from toSubpathPolygons.
    QPainterPath out;
    double total = 0;
    for (qreal v : pattern) total += v * unit;
    // Besides the case without dashes, this guards the loop below: if the entries added up to
    // nothing, it would step for ever without moving along the line.
    if (pattern.isEmpty() || total <= 0) return path;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        // The place in the pattern restarts for each subpath but runs on across the corners inside
        // one, so a dash can continue round a corner.
        int idx = 0;
        double left = pattern[0] * unit;
        bool on = true;
        for (int i = 1; i < poly.size(); ++i) {
            QPointF a = poly[i - 1];
            const QPointF b = poly[i];
            double seg = QLineF(a, b).length();
            // A dash that is still on at a corner starts a new piece there, so its two parts are
            // capped and not joined.
            if (on) out.moveTo(a);
            while (seg > 0) {
                const double step = std::min(seg, left);
                const QPointF m = a + (b - a) * (step / QLineF(a, b).length());
                if (on) out.lineTo(m);
                a = m;
                seg -= step;
                left -= step;
                // The tolerance absorbs rounding left by the repeated subtraction, which could
                // otherwise leave a sliver of a dash. An entry of zero length is passed here
                // without moving the point.
                if (left <= 1e-9) {
                    idx = (idx + 1) % int(pattern.size());
                    left = pattern[idx] * unit;
                    on = !on;
                    if (on) out.moveTo(a);
                }
            }
        }
    }
    return out;
}

}  // namespace

QBrush CDC_MakeBrush(const CBrush* b, COLORREF text, COLORREF bk, int bkMode);

// Builds the QBrush for a fill. A null brush or BS_NULL gives no brush. The text and background
// colours matter for hatches and mono patterns; a solid brush ignores both.
QBrush CDC_MakeBrush(const CBrush* b, COLORREF text, COLORREF bk, int bkMode)
{
    if (!b || b->m_style == BS_NULL) {
        return QBrush(Qt::NoBrush);
    }
    if (b->m_style == BS_HATCHED) {
        // The same hatch in the same colours is one image: a page of many shapes, or a job of
        // many pages, hands the output one pattern and not a new one for every fill.
        const QRgb on = vx::ToQRgb(b->m_color), off = bkMode == OPAQUE ? vx::ToQRgb(bk) : 0u;
        struct Tile {
            int hatch;
            QRgb on, off;
            QImage image;
        };
        // The list is kept per thread, so it needs no lock, and is searched in order. It holds at
        // most 64 tiles and drops the oldest first. QImage shares its data by reference count, so
        // a brush made from a dropped tile stays valid.
        thread_local std::vector<Tile> tiles;
        for (const Tile& t : tiles)
            if (t.hatch == b->m_hatch && t.on == on && t.off == off)
                return QBrush(t.image);
        QImage img(8, 8, QImage::Format_ARGB32);
        for (int y = 0; y < 8; ++y) {
            // The high bit of the row byte is the leftmost pixel. With a transparent background
            // the cleared bits have alpha 0, and what lies under the hatch shows through.
            const BYTE row = vx::HatchRow(b->m_hatch, y);
            for (int x = 0; x < 8; ++x)
                img.setPixel(x, y, (row & (0x80 >> x)) ? on : off);
        }
        if (tiles.size() >= 64)
            tiles.erase(tiles.begin());
        tiles.push_back({b->m_hatch, on, off, img});
        return QBrush(img);
    }
    if (b->m_style == BS_PATTERN && !b->m_pattern.isNull()) {
        QImage img = b->m_pattern;
        if (b->m_patternMono) {
            // The colours of a mono pattern are the DC's: each pair is coloured once.
            struct Tinted {
                qint64 pattern;
                QRgb text, bk;
                QImage image;
            };
            thread_local std::vector<Tinted> tinted;
            // The key is taken before setPixel detaches the copy, so it is still the key of the
            // brush's own pattern. Taken later it would belong to the tinted copy and no later
            // call would find it.
            const qint64 key = img.cacheKey();
            const QRgb fore = vx::ToQRgb(text), back = vx::ToQRgb(bk);
            for (const Tinted& t : tinted)
                if (t.pattern == key && t.text == fore && t.bk == back)
                    return QBrush(t.image);
            // White pixels take the background colour and the rest the text colour. The background
            // mode plays no part here, unlike with a hatch.
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? back : fore);
            if (tinted.size() >= 64)
                tinted.erase(tinted.begin());
            tinted.push_back({key, fore, back, img});
        }
        return QBrush(img);
    }
    return QBrush(QColor(vx::ToQRgb(b->m_color)));
}

void CDC::AddToPath(const QPainterPath& p)
{
    m_path->addPath(p);
}

// Fills fill (corner coordinates) with the brush and strokes stroke (centre coordinates).
void CDC::DrawShape(const QPainterPath& path, bool fill)
{
    // While a path is being recorded nothing is painted and fill is ignored. Shapes that fill and
    // then stroke must test m_inPath themselves, or their outline would be recorded twice.
    if (m_inPath) {
        AddToPath(path);
        return;
    }
    // A hollow brush or a null pen draws nothing: the painter is not taken for it (a frame
    // without a line or a fill is asked for on every object of every page).
    if (fill ? (!m_s.brush || m_s.brush->m_style == BS_NULL)
             : (!m_s.pen || (m_s.pen->m_style & PS_STYLE_MASK) == DWORD(PS_NULL)))
        return;
    CallPainter p(*this);
    if (!p) return;
    // R2_NOP leaves the target as it is and has no case in Rop2Mode.
    if (m_s.rop2 == R2_NOP) return;
    // Raster modes combine with existing pixels, so they are set for an image target only. Other
    // targets get ordinary painting whatever the mode is.
    if (m_image) p->setCompositionMode(Rop2Mode(m_s.rop2));
    p->setBrushOrigin(m_s.brushOrg.x, m_s.brushOrg.y);
    if (fill) {
        QPainterPath fp = path;
        // The fill rule comes from the DC at the moment of drawing, so a path recorded earlier
        // follows the mode in force now.
        fp.setFillRule(m_s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        p->fillPath(fp, CDC_MakeBrush(m_s.brush, m_s.textColor, m_s.bkColor, m_s.bkMode));
    } else {
        bool dashed = false;
        QPen pen = MakePen(m_s.pen, ScaleX(), m_s.bkMode, &dashed);
        if (pen.style() != Qt::NoPen) {
            // Callers give stroke coordinates as whole pixel numbers; the half pixel moves the
            // line to the pixel centres. Fills are not moved, as their coordinates are pixel
            // corners.
            const QPainterPath sp = path.translated(0.5, 0.5);
            if (dashed) {
                // On an opaque background a solid line in the background colour goes down first
                // and the dashes are laid over it. The other way round the dashes would be
                // covered.
                QPen gap = pen;
                gap.setStyle(Qt::SolidLine);
                gap.setColor(QColor(vx::ToQRgb(m_s.bkColor)));
                p->strokePath(sp, gap);
            }
            if (pen.style() == Qt::CustomDashLine) {
                const QList<qreal> dash = pen.dashPattern();
                // The dashes are cut by DashPath, so the pen has to be solid again or Qt would
                // break each dash a second time. The pattern is read before the style is changed.
                pen.setStyle(Qt::SolidLine);
                p->strokePath(DashPath(sp, dash, pen.widthF()), ThinAsArea(pen));
            } else {
                p->strokePath(sp, ThinAsArea(pen));
            }
        }
    }
    // The painter is ended before Quantize, so that none is still open on the bitmap when its
    // pixels are worked on.
    p.End();
    if (m_bitmap) m_bitmap->Quantize();
}

void CDC::StrokeShape(const QPainterPath& path) { DrawShape(path, false); }
// DrawShape takes its brush from the DC state, so the given brush is swapped in for the call and
// the old one put back. A null brush paints nothing.
void CDC::FillShape(const QPainterPath& path, CBrush* brush)
{
    CBrush* old = m_s.brush;
    m_s.brush = brush;
    DrawShape(path, true);
    m_s.brush = old;
}

// ---- lines

CPoint CDC::MoveTo(int x, int y)
{
    // The current position is kept in logical units and is updated inside a path as well, so the
    // To methods start from the right point after EndPath.
    const CPoint old = m_s.curPos;
    m_s.curPos = CPoint(x, y);
    if (m_inPath) {
        const QPoint d = ToDev(x, y);
        m_path->moveTo(d);
    }
    return old;
}

BOOL CDC::LineTo(int x, int y)
{
    const QPoint a = ToDev(m_s.curPos.x, m_s.curPos.y), b = ToDev(x, y);
    m_s.curPos = CPoint(x, y);
    if (m_inPath) {
        // An empty QPainterPath would start its first line at (0,0). A LineTo directly after
        // BeginPath therefore opens the figure at the current position.
        if (m_path->elementCount() == 0) m_path->moveTo(a);
        m_path->lineTo(b);
        return TRUE;
    }
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    StrokeShape(path);
    return TRUE;
}

// Neither reads nor moves the current position. The points form one stroke, so dashes run on over
// the corners and joins are drawn.
BOOL CDC::Polyline(const POINT* pts, int count)
{
    if (!pts || count < 2) return FALSE;
    QPainterPath path;
    path.moveTo(ToDev(pts[0].x, pts[0].y));
    for (int i = 1; i < count; ++i) path.lineTo(ToDev(pts[i].x, pts[i].y));
    StrokeShape(path);
    return TRUE;
}

BOOL CDC::PolylineTo(const POINT* pts, int count)
{
    if (!pts || count < 1) return FALSE;
    // Each segment goes through LineTo as a stroke of its own outside a path, so the dash pattern
    // restarts at every point. The current position ends at the last point.
    for (int i = 0; i < count; ++i) LineTo(pts[i].x, pts[i].y);
    return TRUE;
}

BOOL CDC::Polygon(const POINT* pts, int count)
{
    if (!pts || count < 2) return FALSE;
    QPainterPath path;
    path.moveTo(ToDev(pts[0].x, pts[0].y));
    for (int i = 1; i < count; ++i) path.lineTo(ToDev(pts[i].x, pts[i].y));
    path.closeSubpath();
    // One closed figure goes into the path. Outside a path the fill comes first and the outline is
    // laid over its edge.
    if (m_inPath) { AddToPath(path); return TRUE; }
    DrawShape(path, true);
    DrawShape(path, false);
    return TRUE;
}

BOOL CDC::PolyPolygon(const POINT* pts, const INT* counts, int polyCount)
{
    if (!pts || !counts || polyCount <= 0) return FALSE;
    // The polygons share one path, so the fill rule works across them: in alternate mode a small
    // polygon inside a larger one leaves a hole. Painting waits until the loop is through, so a
    // count below 2 returns with nothing drawn.
    QPainterPath path;
    const POINT* p = pts;
    for (int k = 0; k < polyCount; ++k) {
        if (counts[k] < 2) return FALSE;
        path.moveTo(ToDev(p[0].x, p[0].y));
        for (int i = 1; i < counts[k]; ++i) path.lineTo(ToDev(p[i].x, p[i].y));
        path.closeSubpath();
        p += counts[k];
    }
    if (m_inPath) { AddToPath(path); return TRUE; }
    DrawShape(path, true);
    DrawShape(path, false);
    return TRUE;
}

BOOL CDC::PolyBezier(const POINT* pts, int count)
{
    // One start point and then three per curve, two controls and an end, so 4, 7 or 10 points are
    // accepted and 5 is refused.
    if (!pts || count < 4 || (count - 1) % 3) return FALSE;
    QPainterPath path;
    path.moveTo(ToDev(pts[0].x, pts[0].y));
    for (int i = 1; i + 2 < count; i += 3)
        path.cubicTo(ToDev(pts[i].x, pts[i].y), ToDev(pts[i + 1].x, pts[i + 1].y), ToDev(pts[i + 2].x, pts[i + 2].y));
    StrokeShape(path);
    return TRUE;
}

BOOL CDC::PolyBezierTo(const POINT* pts, int count)
{
    if (!pts || count < 3 || count % 3) return FALSE;
    QPainterPath path;
    // The start is read from the current position before that is moved to the last point below.
    // The list holds three points per curve and no start point of its own.
    path.moveTo(ToDev(m_s.curPos.x, m_s.curPos.y));
    for (int i = 0; i + 2 < count; i += 3)
        path.cubicTo(ToDev(pts[i].x, pts[i].y), ToDev(pts[i + 1].x, pts[i + 1].y), ToDev(pts[i + 2].x, pts[i + 2].y));
    m_s.curPos = CPoint(pts[count - 1].x, pts[count - 1].y);
    if (m_inPath) {
        // In a path the curves continue the open figure. An empty path is first given the start
        // point, so that connectPath has something to join to.
        if (m_path->elementCount() == 0) m_path->moveTo(path.elementAt(0));
        m_path->connectPath(path);
        return TRUE;
    }
    StrokeShape(path);
    return TRUE;
}

// ---- closed shapes: filled over the whole box, framed inside it

namespace {
double InsideInset(const CPen* pen, double scale)
{
    if (!pen || (pen->m_style & PS_STYLE_MASK) != DWORD(PS_INSIDEFRAME) || pen->m_width <= 1) return 0;
    const int w = std::max(1, int(std::lround(pen->m_width * scale)));
    // Moves the line's centre inwards by half its width. At device width 5 the inset is 2: in a
    // box 20 wide at 0 the left line is centred on 2.5 and covers 0 to 5, inside the box. Other
    // styles and thin pens get 0.
    return (w - 1) / 2.0;
}
}  // namespace

BOOL CDC::Rectangle(int l, int t, int r, int b)
{
    const QRect d = NormRect(ToDev(l, t), ToDev(r, b));
    if (m_inPath) {
        QPainterPath p;
        p.addRect(QRectF(d));
        AddToPath(p);
        return TRUE;
    }
    QPainterPath fp;
    fp.addRect(QRectF(d));
    DrawShape(fp, true);
    QPainterPath sp;
    // StrokeRect already lies on pixel centres and DrawShape adds half a pixel to each stroke, so
    // that half is taken off here. Without this the frame would sit half a pixel down and to the
    // right.
    sp.addRect(StrokeRect(d, InsideInset(m_s.pen, ScaleX())).translated(-0.5, -0.5));
    DrawShape(sp, false);
    return TRUE;
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int w, int h)
{
    const QRect d = NormRect(ToDev(l, t), ToDev(r, b));
    SIZE e{w, h};
    // The corner ellipse is a size and is mapped as one, without the origin. Its halves are the
    // radii, so a device size of 20 by 10 gives radii 10 and 5. The frame uses the same radii as
    // the fill.
    LPtoDP(&e);
    QPainterPath fp;
    fp.addRoundedRect(QRectF(d), e.cx / 2.0, e.cy / 2.0);
    if (m_inPath) { AddToPath(fp); return TRUE; }
    DrawShape(fp, true);
    QPainterPath sp;
    sp.addRoundedRect(StrokeRect(d, InsideInset(m_s.pen, ScaleX())).translated(-0.5, -0.5), e.cx / 2.0, e.cy / 2.0);
    DrawShape(sp, false);
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b)
{
    const QRect d = NormRect(ToDev(l, t), ToDev(r, b));
    QPainterPath fp;
    fp.addEllipse(QRectF(d));
    if (m_inPath) { AddToPath(fp); return TRUE; }
    DrawShape(fp, true);
    QPainterPath sp;
    sp.addEllipse(StrokeRect(d, InsideInset(m_s.pen, ScaleX())).translated(-0.5, -0.5));
    DrawShape(sp, false);
    return TRUE;
}

namespace {
enum class ArcKind { Arc, Chord, Pie };
}

// Angles are in degrees and a positive sweep runs counterclockwise. The sweep ends up above 0 and
// at most 360 that way round, or the negative of this clockwise. From 170 to -170 it is 20
// counterclockwise and -340 clockwise; equal angles give the whole ellipse, not an empty arc.
static QPainterPath ArcPath(const QRectF& box, double a1, double a2, int dir, ArcKind kind)
{
    double sweep;
    if (dir == AD_COUNTERCLOCKWISE) {
        sweep = a2 - a1;
        while (sweep <= 0) sweep += 360;
    } else {
        sweep = a2 - a1;
        while (sweep >= 0) sweep -= 360;
    }
    QPainterPath p;
    if (kind == ArcKind::Pie) {
        // Starting at the centre makes arcTo add the first radius, and closing the figure adds the
        // second.
        p.moveTo(box.center());
        p.arcTo(box, a1, sweep);
        p.closeSubpath();
    } else {
        // Without this move arcTo would first draw a line from (0,0) to the start of the arc.
        p.arcMoveTo(box, a1);
        p.arcTo(box, a1, sweep);
        if (kind == ArcKind::Chord) p.closeSubpath();
    }
    return p;
}

BOOL CDC::Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2)
{
    const QRect d = NormRect(ToDev(l, t), ToDev(r, b));
    const QPoint s = ToDev(x1, y1), e = ToDev(x2, y2);
    // One pixel less in each direction, so that after DrawShape's half-pixel shift the line runs
    // through the outermost pixels of the box. The two points give directions from the centre and
    // need not lie on the ellipse.
    const QRectF box(d.left(), d.top(), std::max(0, d.width() - 1), std::max(0, d.height() - 1));
    const double cx = box.center().x(), cy = box.center().y();
    StrokeShape(ArcPath(box, AngleOf(cx, cy, s.x(), s.y()), AngleOf(cx, cy, e.x(), e.y()), m_s.arcDirection, ArcKind::Arc));
    return TRUE;
}

BOOL CDC::Chord(int l, int t, int r, int b, int x1, int y1, int x2, int y2)
{
    const QRect d = NormRect(ToDev(l, t), ToDev(r, b));
    const QPoint s = ToDev(x1, y1), e = ToDev(x2, y2);
    const QRectF box(d);
    const double cx = box.center().x(), cy = box.center().y();
    const QPainterPath p = ArcPath(box, AngleOf(cx, cy, s.x(), s.y()), AngleOf(cx, cy, e.x(), e.y()), m_s.arcDirection, ArcKind::Chord);
    if (m_inPath) { AddToPath(p); return TRUE; }
    DrawShape(p, true);
    // The frame uses a box one pixel smaller than the fill, but the angles are still measured from
    // the centre of the fill's box, so both parts are cut in the same directions.
    const QRectF sb(d.left(), d.top(), std::max(0, d.width() - 1), std::max(0, d.height() - 1));
    DrawShape(ArcPath(sb, AngleOf(cx, cy, s.x(), s.y()), AngleOf(cx, cy, e.x(), e.y()), m_s.arcDirection, ArcKind::Chord), false);
    return TRUE;
}

BOOL CDC::Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2)
{
    const QRect d = NormRect(ToDev(l, t), ToDev(r, b));
    const QPoint s = ToDev(x1, y1), e = ToDev(x2, y2);
    const QRectF box(d);
    const double cx = box.center().x(), cy = box.center().y();
    const QPainterPath p = ArcPath(box, AngleOf(cx, cy, s.x(), s.y()), AngleOf(cx, cy, e.x(), e.y()), m_s.arcDirection, ArcKind::Pie);
    if (m_inPath) { AddToPath(p); return TRUE; }
    DrawShape(p, true);
    const QRectF sb(d.left(), d.top(), std::max(0, d.width() - 1), std::max(0, d.height() - 1));
    DrawShape(ArcPath(sb, AngleOf(cx, cy, s.x(), s.y()), AngleOf(cx, cy, e.x(), e.y()), m_s.arcDirection, ArcKind::Pie), false);
    return TRUE;
}

// ---- paths

BOOL CDC::BeginPath()
{
    *m_path = QPainterPath();
    // From here on the shape methods record into m_path. The state goes from recording (m_inPath)
    // to finished (m_pathDone) and back to neither; a path that was there before is discarded.
    m_inPath = true;
    m_pathDone = false;
    return TRUE;
}

BOOL CDC::EndPath()
{
    if (!m_inPath) return FALSE;
    m_inPath = false;
    m_pathDone = true;
    return TRUE;
}

BOOL CDC::AbortPath()
{
    *m_path = QPainterPath();
    m_inPath = m_pathDone = false;
    return TRUE;
}

BOOL CDC::CloseFigure()
{
    if (!m_inPath) return FALSE;
    m_path->closeSubpath();
    return TRUE;
}

BOOL CDC::FlattenPath()
{
    // Curves are replaced by lines, and the path stays finished, so it can still be stroked,
    // filled or read.
    if (!m_pathDone) return FALSE;
    QPainterPath flat;
    for (const QPolygonF& poly : m_path->toSubpathPolygons()) flat.addPolygon(poly);
    *m_path = flat;
    return TRUE;
}

BOOL CDC::StrokePath()
{
    if (!m_pathDone) return FALSE;
    // The path is used up by the call. It is copied first because AbortPath empties m_path. The
    // same order is kept in the fill and clip methods below.
    const QPainterPath p = *m_path;
    AbortPath();
    StrokeShape(p);
    return TRUE;
}

BOOL CDC::FillPath()
{
    if (!m_pathDone) return FALSE;
    const QPainterPath p = *m_path;
    AbortPath();
    DrawShape(p, true);
    return TRUE;
}

BOOL CDC::StrokeAndFillPath()
{
    if (!m_pathDone) return FALSE;
    const QPainterPath p = *m_path;
    AbortPath();
    // The stroke follows the fill so that the line lies on top of it.
    DrawShape(p, true);
    StrokeShape(p);
    return TRUE;
}

BOOL CDC::SelectClipPath(int mode)
{
    if (!m_pathDone) return FALSE;
    QPainterPath p = *m_path;
    AbortPath();
    p.setFillRule(m_s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    CRgn rg;
    // The path holds device coordinates already. It is flattened and its points rounded to whole
    // pixels, as a QRegion is made of pixels. The fill rule is the one in force now.
    rg.m_region = QRegion(p.toFillPolygon().toPolygon(), p.fillRule());
    return SelectClipRgn(&rg, mode) != ERROR;
}

// Gives the finished path back in logical units, with curves as lines, so the types are moves and
// lines only. A count of 0 asks for the number of points. Returns -1 without a finished path or
// when the arrays are missing or too short. The path itself is kept.
int CDC::GetPath(POINT* pts, BYTE* types, int count) const
{
    if (!m_pathDone) return -1;
    std::vector<POINT> outP;
    std::vector<BYTE> outT;
    for (const QPolygonF& poly : m_path->toSubpathPolygons()) {
        int n = int(poly.size());
        // Qt ends a closed figure by repeating its first point. That point is dropped and the last
        // remaining one is flagged instead: a closed triangle arrives as 4 points and leaves as 3,
        // the third with PT_CLOSEFIGURE. A figure drawn back to its start by hand counts as closed
        // as well.
        bool closed = n > 2 && poly.first() == poly.last();
        if (closed) --n;
        for (int i = 0; i < n; ++i) {
            POINT q{int(std::lround(poly[i].x())), int(std::lround(poly[i].y()))};
            DPtoLP(&q);
            outP.push_back(q);
            outT.push_back(i == 0 ? PT_MOVETO : PT_LINETO);
        }
        if (closed && n > 0) outT.back() |= PT_CLOSEFIGURE;
    }
    if (count == 0) return int(outP.size());
    if (!pts || !types || count < int(outP.size())) return -1;
    std::copy(outP.begin(), outP.end(), pts);
    std::copy(outT.begin(), outT.end(), types);
    return int(outP.size());
}

// ---- fills

void CDC::FillRect(const RECT* rc, CBrush* brush)
{
    FillRects(rc, 1, brush);
}

void CDC::FillRects(const RECT* rcs, int count, CBrush* brush)
{
    if (!rcs || count <= 0 || !brush) return;
    CallPainter p(*this);
    if (!p) return;
    p->setBrushOrigin(m_s.brushOrg.x, m_s.brushOrg.y);
    // The background counts as OPAQUE here whatever the DC's mode is, so the gaps of a hatch are
    // filled too. The DC's rop2 is not applied by this method.
    const QBrush b = CDC_MakeBrush(brush, m_s.textColor, m_s.bkColor, OPAQUE);
    if (Paged() && count > 1) {
        // What fillRect does for each, with the pen and brush set once. Each rectangle stays a
        // fill of its own: a PDF reader snaps a lone rectangle to whole pixels, so a barcode's
        // bars keep their sharp edges.
        p->setPen(Qt::NoPen);
        p->setBrush(b);
        for (int i = 0; i < count; ++i) {
            const QRect r = NormRect(ToDev(rcs[i].left, rcs[i].top), ToDev(rcs[i].right, rcs[i].bottom));
            p->drawRects(&r, 1);
        }
    } else {
        for (int i = 0; i < count; ++i)
            p->fillRect(NormRect(ToDev(rcs[i].left, rcs[i].top), ToDev(rcs[i].right, rcs[i].bottom)), b);
    }
    p.End();
    if (m_bitmap) m_bitmap->Quantize();
}

void CDC::FrameRect(const RECT* rc, CBrush* brush)
{
    if (!rc || !brush) return;
    const QRect d = NormRect(ToDev(rc->left, rc->top), ToDev(rc->right, rc->bottom));
    if (d.isEmpty()) return;
    // A ring one pixel wide: a 10 by 6 box loses its 8 by 4 inside and keeps 28 pixels. When a
    // side is 2 or less nothing is left inside and the whole box is painted.
    QRegion frame = QRegion(d).subtracted(QRegion(d.adjusted(1, 1, -1, -1)));
    CallPainter p(*this);
    if (!p) return;
    // The ring is used as a clip and the box filled through it, so a pattern brush runs on evenly
    // round the corners. It is intersected with the DC's clip if there is one; replacing that
    // would let the frame leave it.
    p->setClipRegion(frame, m_s.clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    p->fillRect(d, CDC_MakeBrush(brush, m_s.textColor, m_s.bkColor, OPAQUE));
    p.End();
    if (m_bitmap) m_bitmap->Quantize();
}

void CDC::InvertRect(const RECT* rc)
{
    if (!rc) return;
    const QRect d = NormRect(ToDev(rc->left, rc->top), ToDev(rc->right, rc->bottom));
    ApplyRop3Rect(d, DSTINVERT, nullptr);
}

void CDC::FillSolidRect(const RECT* rc, COLORREF c)
{
    if (!rc) return;
    // The background colour stays changed after the call. Draw3dRect, which fills through here,
    // therefore leaves the DC with its bottomRight colour.
    SetBkColor(c);
    CBrush b(c);
    FillRect(rc, &b);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c)
{
    const RECT rc{x, y, x + cx, y + cy};
    FillSolidRect(&rc, c);
}

void CDC::Draw3dRect(const RECT* rc, COLORREF topLeft, COLORREF bottomRight)
{
    if (rc) Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // Both light edges stop one short and leave the end pixels to the dark ones. The extents of -1
    // reach back from the far side: with x 0 and cx 10 the right edge spans 10 to 9, which
    // NormRect turns into column 9.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

BOOL CDC::FillRgn(CRgn* rgn, CBrush* brush)
{
    if (!rgn || !brush) return FALSE;
    CallPainter p(*this);
    if (!p) return FALSE;
    // The region is in device pixels and is not mapped. It serves as the clip, and the fill covers
    // its bounding box. It is intersected with the DC's clip where one is set.
    p->setClipRegion(rgn->m_region, m_s.clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    p->setBrushOrigin(m_s.brushOrg.x, m_s.brushOrg.y);
    p->fillRect(rgn->m_region.boundingRect(), CDC_MakeBrush(brush, m_s.textColor, m_s.bkColor, OPAQUE));
    p.End();
    if (m_bitmap) m_bitmap->Quantize();
    return TRUE;
}

BOOL CDC::FrameRgn(CRgn* rgn, CBrush* brush, int w, int h)
{
    if (!rgn || !brush || w < 0 || h < 0) return FALSE;
    const QRegion& r = rgn->m_region;
    QRegion inner = r;
    // The inside keeps the pixels whose neighbours up to w to the sides and h above and below are
    // also in the region; the frame is the rest. A 10 by 10 square with w 2 and h 1 has an inside
    // of 6 by 8, so 52 pixels are painted. With w and h both 0 the frame is empty.
    for (int i = 1; i <= w; ++i) inner = inner.intersected(r.translated(i, 0)).intersected(r.translated(-i, 0));
    for (int i = 1; i <= h; ++i) inner = inner.intersected(r.translated(0, i)).intersected(r.translated(0, -i));
    CRgn frame;
    frame.m_region = r.subtracted(inner);
    return FillRgn(&frame, brush);
}

BOOL CDC::PaintRgn(CRgn* rgn) { return FillRgn(rgn, m_s.brush); }

COLORREF CDC::SetPixel(int x, int y, COLORREF c)
{
    if (!m_image) return CLR_INVALID;
    // The pixel is written past QPainter, so an open painter is closed first.
    EndDraw();
    QPoint d = ToDev(x, y);
    // No painter turns this point over, so the mirroring is done by hand: on a page 100 wide,
    // column 0 becomes column 99. The band origin comes off afterwards, since the mirror belongs
    // to the whole page.
    if (Mirrored()) d.setX(m_pageW - 1 - d.x());
    d -= QPoint(m_bandOrg.x, m_bandOrg.y);
    // The image is tested in band coordinates and the clip in page coordinates, so the origin is
    // added back for the second test.
    if (!m_image->rect().contains(d) || (m_s.clipped && !m_s.clip.contains(d + QPoint(m_bandOrg.x, m_bandOrg.y)))) {
        return CLR_INVALID;
    }
    m_image->setPixel(d, vx::ToQRgb(c));
    if (m_bitmap) m_bitmap->Quantize();
    // The pixel is read back after Quantize, so the result is the colour actually stored and may
    // differ from c.
    return vx::FromQRgb(m_image->pixel(d));
}

COLORREF CDC::GetPixel(int x, int y) const
{
    // Needs an image to read from. The DC's clip is not consulted, unlike in SetPixel.
    if (!m_image) return CLR_INVALID;
    QPoint d = ToDev(x, y);
    if (Mirrored()) d.setX(m_pageW - 1 - d.x());
    d -= QPoint(m_bandOrg.x, m_bandOrg.y);
    if (!m_image->rect().contains(d)) return CLR_INVALID;
    return vx::FromQRgb(m_image->pixel(d));
}

// ---- raster operations

namespace {

// The brush colour at one page pixel, the per-pixel counterpart of CDC_MakeBrush. Hatch gaps take
// the background colour in either background mode, and a missing brush reads as white.
QRgb BrushPixel(const CBrush* b, int x, int y, CPoint org, COLORREF text, COLORREF bk)
{
    if (!b || b->m_style == BS_NULL) return 0xFFFFFF;
    if (b->m_style == BS_HATCHED) {
        // The second modulo keeps the index in range left of or above the origin, where % gives a
        // negative result: x -3 with origin 0 becomes column 5.
        const int px = ((x - org.x) % 8 + 8) % 8, py = ((y - org.y) % 8 + 8) % 8;
        return (vx::HatchRow(b->m_hatch, py) & (0x80 >> px)) ? vx::ToQRgb(b->m_color) : vx::ToQRgb(bk);
    }
    if (b->m_style == BS_PATTERN && !b->m_pattern.isNull()) {
        const int w = b->m_pattern.width(), h = b->m_pattern.height();
        const int px = ((x - org.x) % w + w) % w, py = ((y - org.y) % h + h) % h;
        const QRgb v = b->m_pattern.pixel(px, py);
        if (b->m_patternMono) return (v & 0xFFFFFF) == 0xFFFFFF ? vx::ToQRgb(bk) : vx::ToQRgb(text);
        return v;
    }
    return vx::ToQRgb(b->m_color);
}

}  // namespace

namespace {

// The source pixels (offsets from the edge, along one axis) that fall on destination pixel i
// of n when a span of m source pixels is drawn: one when enlarging, a run when shrinking.
inline void SourceSpan(int i, int n, int m, bool combine, int* first, int* last)
{
    // Without combining, the source pixel under the middle of pixel i is taken: 3 pixels spread
    // over 6 give 0, 0, 1, 1, 2, 2. With combining, 10 pixels on 4 give the runs 0 to 1, 2 to 4, 5
    // to 6 and 7 to 9, so each source pixel is used once. The products are 64-bit to avoid
    // overflow.
    if (!combine || m <= n) {
        *first = *last = int((std::int64_t(2 * i + 1) * m) / (2 * std::int64_t(n)));
        return;
    }
    *first = int(std::int64_t(i) * m / n);
    *last = std::max(*first, int(std::int64_t(i + 1) * m / n) - 1);
}

}  // namespace

// Works out each destination pixel from brush, source and destination with a ternary code. devIn
// is in page pixels. A negative sw or sh means the source is read backwards, and sx0 or sy0 is
// then the excluded far edge: sx0 10 with sw -4 reads pixels 9, 8, 7, 6. Painters are closed
// first, as the image is accessed directly.
void CDC::ApplyRop3Rect(const QRect& devIn, DWORD rop, CDC* src, int sx0, int sy0, int sw, int sh, const BltExtra* extra)
{
    if (devIn.isEmpty()) return;
    EndDraw();
    // A right-to-left layout works on the mirrored rectangle; the picture turns over with it
    // (the source read from its far edge, the mask likewise) unless its orientation is kept.
    const QRect dev = Mirrored() ? MirrorRect(devIn) : devIn;
    const bool flipSource = Mirrored() && !(m_s.layout & LAYOUT_BITMAPORIENTATIONPRESERVED);
    if (flipSource && src) {
        // Start and direction change together, so the same source pixels are read from the other
        // end: start 0 with width 4 becomes start 4 with width -4.
        sx0 += sw;
        sw = -sw;
    }
    // The third byte of rop is the code for the foreground. The top byte is the code for the
    // background and is used only where a mask pixel is not white.
    const BYTE rop3 = BYTE(rop >> 16);
    const BYTE rop3Back = BYTE(rop >> 24);
    const bool destMono = m_bitmap && m_bitmap->m_bpp == 1;
    const bool srcMono = src && src->m_bitmap && src->m_bitmap->m_bpp == 1;
    const QImage* simg = src ? src->m_image : nullptr;
    const QImage* mask = extra && extra->mask ? &extra->mask->m_image : nullptr;
    const bool keyed = extra && extra->keyed;
    // Shrinking combines source pixels unless the mode drops them (or a key must match exactly).
    const int mode = m_s.stretchMode;
    const bool combine = src && !keyed && !mask && mode != COLORONCOLOR;
    const QRgb srcBk = src ? vx::ToQRgb(src->m_s.bkColor) & 0xFFFFFF : 0;
    const QRgb text = vx::ToQRgb(m_s.textColor) & 0xFFFFFF, bk = vx::ToQRgb(m_s.bkColor) & 0xFFFFFF;

    QImage scratch;
    QImage* target = m_image;
    QPoint shift(m_bandOrg.x, m_bandOrg.y);
    if (!target) {
        // A vector target cannot be read: the result is composed over white and placed; pixels
        // that keep the destination (left out by a key, or a mask's destination code) stay
        // clear, so what is under them shows.
        if (!m_device) return;
        scratch = QImage(dev.size(), QImage::Format_ARGB32);
        scratch.fill(Qt::transparent);
        target = &scratch;
        // The scratch image covers just the rectangle, so page coordinates are shifted by its
        // corner and not by the band.
        shift = dev.topLeft();
    }
    const bool vector = target == &scratch;
    // Counts the pixels really written, to tell afterwards whether a part of the scratch image
    // stayed clear.
    std::int64_t written = 0;
    const int aw = std::abs(sw), ah = std::abs(sh);
    const QRect bounds = target->rect();
    for (int y = dev.top(); y <= dev.bottom(); ++y) {
        const int ty = y - shift.y();
        // Rows outside the band or the image are skipped, though iy still counts from the top of
        // the whole rectangle. Neighbouring bands thus take matching source rows.
        if (ty < bounds.top() || ty > bounds.bottom()) continue;
        auto* line = reinterpret_cast<QRgb*>(target->scanLine(ty));
        // A mirrored axis takes the spans of the unmirrored picture from the far side.
        int y0 = 0, y1 = 0;
        const int iy = y - dev.top();
        if (src) SourceSpan(sh > 0 ? iy : dev.height() - 1 - iy, dev.height(), ah, combine, &y0, &y1);
        for (int x = dev.left(); x <= dev.right(); ++x) {
            const int tx = x - shift.x();
            if (tx < 0 || tx > bounds.right()) continue;
            if (m_s.clipped && !m_s.clip.contains(QPoint(x, y))) continue;
            DWORD s = 0;
            if (src) {
                if (!simg || sw == 0 || sh == 0) continue;
                int x0 = 0, x1 = 0;
                const int ix = x - dev.left();
                SourceSpan(sw > 0 ? ix : dev.width() - 1 - ix, dev.width(), aw, combine, &x0, &x1);
                // The start value is neutral for the operation that follows: zeros for OR, ones
                // for AND. With a single source pixel acc is therefore that pixel in any mode.
                DWORD acc = mode == WHITEONBLACK ? 0 : 0xFFFFFF;
                int sumR = 0, sumG = 0, sumB = 0, n = 0, white = 0;
                for (int ky = y0; ky <= y1; ++ky) {
                    const int py = (sh > 0 ? sy0 + ky : sy0 - ah + ky) - src->m_bandOrg.y;
                    if (py < 0 || py >= simg->height()) continue;
                    const auto* sl = reinterpret_cast<const QRgb*>(simg->constScanLine(py));
                    for (int kx = x0; kx <= x1; ++kx) {
                        const int px = (sw > 0 ? sx0 + kx : sx0 - aw + kx) - src->m_bandOrg.x;
                        if (px < 0 || px >= simg->width()) continue;
                        const DWORD v = sl[px] & 0xFFFFFF;
                        if (mode == WHITEONBLACK) acc |= v; else acc &= v;
                        sumR += qRed(v); sumG += qGreen(v); sumB += qBlue(v);
                        white += v == 0xFFFFFF;
                        ++n;
                    }
                }
                // Source pixels outside the source image add nothing. If none is left, the
                // destination pixel stays as it is.
                if (n == 0) continue;
                // OR lets white pixels win and AND black ones. The other combining modes average
                // each channel with rounding: 255 and 0 give 128.
                if (!combine || n == 1 || mode == BLACKONWHITE || mode == WHITEONBLACK) {
                    s = acc;
                } else {
                    s = qRgb((sumR + n / 2) / n, (sumG + n / 2) / n, (sumB + n / 2) / n) & 0xFFFFFF;
                }
                // The key is compared before the mono conversion below, so it refers to the colour
                // as stored in the source.
                if (keyed && s == extra->key) continue;
                if (srcMono && !destMono) {
                    if (combine && mode == HALFTONE && n > 1) {
                        // The share of white pixels blends the two colours.
                        auto mix = [&](int a, int b) { return (a * (n - white) + b * white + n / 2) / n; };
                        s = qRgb(mix(qRed(text), qRed(bk)), mix(qGreen(text), qGreen(bk)), mix(qBlue(text), qBlue(bk))) & 0xFFFFFF;
                    } else {
                        s = s == 0xFFFFFF ? bk : text;
                    }
                } else if (destMono && !srcMono) {
                    // From colour to mono, the source DC's background colour becomes white and any
                    // other colour black.
                    s = s == srcBk ? 0xFFFFFF : 0;
                }
            }
            BYTE code = rop3;
            if (mask) {
                const int mw = mask->width(), mh = mask->height();
                // The mask repeats in both directions, and the modulo is taken twice so that
                // negative offsets work as well. It is read from the right when the source is
                // flipped, so both stay in register.
                const int mxp = ((extra->mx + (flipSource ? dev.right() - x : x - dev.left())) % mw + mw) % mw;
                const int myp = ((extra->my + y - dev.top()) % mh + mh) % mh;
                if ((mask->pixel(mxp, myp) & 0xFFFFFF) != 0xFFFFFF) code = rop3Back;
            }
            // 0xAA is the code that keeps the destination. On a vector target the pixel stays
            // clear and is not counted.
            if (vector && code == 0xAA) continue;
            const DWORD p = BrushPixel(m_s.brush, x, y, m_s.brushOrg, m_s.textColor, m_s.bkColor) & 0xFFFFFF;
            const DWORD d = vector && qAlpha(line[tx]) == 0 ? 0xFFFFFF : line[tx] & 0xFFFFFF;
            line[tx] = 0xFF000000u | (vx::EvalRop3(code, p, s, d) & 0xFFFFFF);
            ++written;
        }
    }
    if (vector) {
        // Without clear pixels the image goes out opaque, with no mask.
        if (written == std::int64_t(scratch.width()) * scratch.height())
            scratch = scratch.convertToFormat(QImage::Format_RGB32);
        if (Paged()) {
            // Straight into the document: a picture would store the image once more.
            if (FlushPending() && BeginDocument()) {
                // The layout is not applied here because dev and its pixels are already mirrored;
                // applying it would turn them back.
                m_document->save();
                m_document->translate(-m_bandOrg.x, -m_bandOrg.y);
                if (m_s.clipped) m_document->setClipRegion(m_s.clip);
                m_document->drawImage(dev.topLeft(), scratch);
                m_document->restore();
            }
        } else {
            QPainter p;
            // The rectangle is already mirrored here too. The flag is raised just while BeginDraw
            // sets the painter up, and lowered before the result is tested, so it cannot stay set
            // after a failure.
            m_unmirroredDraw = true;
            const bool begun = BeginDraw(p);
            m_unmirroredDraw = false;
            if (begun) {
                p.drawImage(dev.topLeft(), scratch);
            }
        }
    } else if (m_bitmap) {
        m_bitmap->Quantize();
    }
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop)
{
    const QRect d = NormRect(ToDev(x, y), ToDev(x + w, y + h));
    ApplyRop3Rect(d, rop, nullptr);
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, DWORD rop)
{
    const BYTE rop3 = BYTE(rop >> 16);
    // Bit 1 of the index into a ternary code stands for the source, so the code ignores the source
    // if its bits are the same with that bit set and clear. PATCOPY, 0xF0, gives 0x30 on both
    // sides; SRCCOPY, 0xCC, gives 0x33 and 0. Codes without a source may be called with src null.
    const bool usesSrc = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
    if (!usesSrc) return PatBlt(x, y, w, h, rop);
    if (!src) return FALSE;
    const QRect d = NormRect(ToDev(x, y), ToDev(x + w, y + h));
    const QPoint s0 = src->ToDev(xSrc, ySrc);
    // The source point goes through the source DC's mapping, but the size is that of the
    // destination in pixels, so the copy is one to one.
    ApplyRop3Rect(d, rop, src, s0.x(), s0.y(), d.width(), d.height());
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc,
                     int hSrc, DWORD rop)
{
    if (!src) return PatBlt(x, y, w, h, rop);
    const QPoint a = ToDev(x, y), c = ToDev(x + w, y + h);
    const QPoint sa = src->ToDev(xSrc, ySrc), sc = src->ToDev(xSrc + wSrc, ySrc + hSrc);
    // A sign flip between the two rectangles mirrors the image.
    const QRect d = NormRect(a, c);
    int sx = sa.x(), sy = sa.y(), sw = sc.x() - sa.x(), sh = sc.y() - sa.y();
    // With the destination running from 100 back to 60 and the source from 0 to 40, the source
    // becomes start 40 and width -40, so the leftmost pixel reads source column 39. If both run
    // backwards the signs cancel and nothing is mirrored.
    if (c.x() < a.x()) { sx += sw; sw = -sw; }
    if (c.y() < a.y()) { sy += sh; sh = -sh; }
    if (sw == 0 || sh == 0) return FALSE;
    ApplyRop3Rect(d, rop, src, sx, sy, sw, sh);
    return TRUE;
}

BOOL CDC::MaskBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, CBitmap& mask, int xMask, int yMask,
                  DWORD rop)
{
    if (!mask.GetSafeHandle()) {
        // Without a mask the foreground code alone is used.
        return BitBlt(x, y, w, h, src, xSrc, ySrc, rop & 0x00FFFFFFu);
    }
    if (mask.m_bpp != 1 || mask.m_image.isNull()) return FALSE;
    const BYTE fore = BYTE(rop >> 16), back = BYTE(rop >> 24);
    auto usesSrc = [](BYTE r) { return ((r >> 2) & 0x33) != (r & 0x33); };
    // Either code can be chosen at a pixel, so a source is needed as soon as one of them uses it.
    if ((usesSrc(fore) || usesSrc(back)) && !src) return FALSE;
    const QRect d = NormRect(ToDev(x, y), ToDev(x + w, y + h));
    BltExtra extra;
    extra.mask = &mask;
    // The offsets are in mask pixels and are not mapped through the DC.
    extra.mx = xMask;
    extra.my = yMask;
    if (!src) {
        ApplyRop3Rect(d, rop, nullptr, 0, 0, 0, 0, &extra);
        return TRUE;
    }
    const QPoint s0 = src->ToDev(xSrc, ySrc);
    ApplyRop3Rect(d, rop, src, s0.x(), s0.y(), d.width(), d.height(), &extra);
    return TRUE;
}

BOOL CDC::TransparentBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc, int hSrc,
                         UINT transparent)
{
    if (!src || w < 0 || h < 0 || wSrc <= 0 || hSrc <= 0) return FALSE;
    const QPoint a = ToDev(x, y), c = ToDev(x + w, y + h);
    const QPoint sa = src->ToDev(xSrc, ySrc), sc = src->ToDev(xSrc + wSrc, ySrc + hSrc);
    const QRect d = NormRect(a, c);
    const int sw = sc.x() - sa.x(), sh = sc.y() - sa.y();
    // No mirroring here: after mapping, the source must still run forwards in both directions. An
    // empty destination also returns FALSE.
    if (sw <= 0 || sh <= 0 || d.isEmpty()) return FALSE;
    BltExtra extra;
    extra.keyed = true;
    // Reduced to the 24 bits that ApplyRop3Rect compares. Keying also turns off combining, since a
    // blended pixel would no longer match the key.
    extra.key = vx::ToQRgb(transparent) & 0xFFFFFF;
    ApplyRop3Rect(d, SRCCOPY, src, sa.x(), sa.y(), sw, sh, &extra);
    return TRUE;
}

CBrush* CDC::GetHalftoneBrush()
{
    // Made on first use and shared by later calls. Callers must not delete it.
    static CBrush* brush = [] {
        // Rows of alternating pixels, shifted by one on every row.
        const WORD rows[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
        BYTE bits[16];
        for (int i = 0; i < 8; ++i) {
            // Rows of a mono bitmap are padded to 16 bits, so each holds one byte of 8 pixels and
            // one filler byte.
            bits[i * 2] = BYTE(rows[i]);
            bits[i * 2 + 1] = 0;
        }
        CBitmap pattern;
        pattern.CreateBitmap(8, 8, 1, 1, bits);
        auto* b = new CBrush;
        b->CreatePatternBrush(&pattern);
        return b;
    }();
    return brush;
}

// The caller owns p and has to end it before EndPainting, which has no access to the painter and
// only lets the bitmap quantize.
bool CDC::BeginPainting(QPainter& p) { return BeginDraw(p); }

void CDC::EndPainting()
{
    if (m_bitmap) m_bitmap->Quantize();
}

// ---- text

BOOL CDC::TextOut(int x, int y, LPCWSTR text, int count)
{
    return ExtTextOut(x, y, 0, nullptr, text, count, nullptr);
}

// Text in a right-to-left layout is laid out unmirrored from the other side of its point (or
// of its rectangle) and moved by the shift that puts its box where the mirror puts the box, so
// it reads as it should. Nothing is drawn mirrored inside the call.
BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rc, LPCWSTR text, int count, const INT* dx)
{
    vx::TextBackend* t = vx::GetTextBackend();
    if (!t) return FALSE;
    EndDraw();
    // m_textShifted also marks a call made from inside a shifted one. That goes straight through,
    // or the text would be moved twice.
    if (!Mirrored() || m_textShifted) return t->ExtTextOut(*this, x, y, options, rc, text, count, dx);
    const UINT align = m_s.textAlign;
    const CPoint at = (align & TA_UPDATECP) ? m_s.curPos : CPoint(x, y);
    const UINT horizontal = align & TA_CENTER;
    // Left and right change places, because text to the right of its point lies to the left of it
    // in the mirror. Centred text keeps its alignment.
    const UINT swapped = horizontal == TA_LEFT ? TA_RIGHT : horizontal == TA_RIGHT ? TA_LEFT : horizontal;
    // The opaque or clipping box mirrored about the point, so that the shift carries it to its
    // mirrored place as well.
    RECT box{};
    // With the point at 20, a box from 10 to 50 becomes -10 to 30. Left and right swap roles, so
    // the box stays in order.
    if (rc) box = RECT{2 * at.x - rc->right, rc->top, 2 * at.x - rc->left, rc->bottom};
    m_s.textAlign = (align & ~TA_CENTER) | swapped;
    m_textShifted = true;
    // On a page 500 wide a point at device x 100 is shifted by 300 and lands on 400, its mirrored
    // place.
    m_textShift = m_pageW - 2 * ToDev(at.x, at.y).x();
    const BOOL ok = t->ExtTextOut(*this, x, y, options, rc ? &box : nullptr, text, count, dx);
    // Drawing begun with the shift is closed before the flag is lowered. Only the horizontal
    // alignment bits are then put back; the others stay as the backend left them.
    EndDraw();
    m_textShifted = false;
    m_s.textAlign = (m_s.textAlign & ~TA_CENTER) | horizontal;
    return ok;
}

int CDC::DrawText(LPCWSTR text, int count, RECT* rc, UINT format)
{
    vx::TextBackend* t = vx::GetTextBackend();
    if (!t) return 0;
    EndDraw();
    constexpr UINT kCenter = 0x0001, kRight = 0x0002, kCalcRect = 0x0400;
    // A call that only measures needs no shift, and without a rectangle there is nothing to
    // mirror.
    if (!Mirrored() || m_textShifted || !rc || (format & kCalcRect)) return t->DrawText(*this, text, count, rc, format);
    // Moves the rectangle onto its mirror image: from 20 to 120 on a page 500 wide gives a shift
    // of 360, hence 380 to 480. rc is handed on unmoved, so what the backend writes to it is in
    // the caller's coordinates.
    const int shift = m_pageW - ToDev(rc->left, rc->top).x() - ToDev(rc->right, rc->bottom).x();
    // Toggling the bit swaps left and right alignment. Centred text needs no change.
    if (!(format & kCenter)) format ^= kRight;
    m_textShifted = true;
    m_textShift = shift;
    const int height = t->DrawText(*this, text, count, rc, format);
    EndDraw();
    m_textShifted = false;
    return height;
}

CSize CDC::GetTextExtent(LPCWSTR text, int count)
{
    vx::TextBackend* t = vx::GetTextBackend();
    return t ? t->GetTextExtent(*this, text, count) : CSize(0, 0);
}

BOOL CDC::GetTextMetrics(TEXTMETRICW* tm)
{
    vx::TextBackend* t = vx::GetTextBackend();
    if (!tm) return FALSE;
    // Without a backend the structure is cleared, so a caller that ignores the result reads zeros
    // and not leftover memory.
    if (!t) {
        *tm = TEXTMETRICW{};
        return FALSE;
    }
    return t->GetTextMetrics(*this, tm);
}
