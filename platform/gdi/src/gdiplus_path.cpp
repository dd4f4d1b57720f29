// GDI+ matrices, paths and the path gradient.
#include "vx/gdi/gdiplus.h"

#include <QtGui/QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Gdiplus {

namespace {

// The parametric angle (Qt's arc angles, counter-clockwise) of the point that lies at the
// clockwise angle a (degrees) seen from the ellipse's centre.
double ParamAngle(const RectF& r, double a)
{
    // The atan2 arguments are weighted by the axes because equal viewing angles are not equal
    // parameter steps on an ellipse. For a 200 by 100 box and a = 45, atan2 gets 141.4 and 70.7,
    // so t is 63.4 degrees and the result is -63.4; a circle simply gives -45.
    const double rad = a * std::numbers::pi / 180.0;
    const double t = std::atan2(r.Width * std::sin(rad), r.Height * std::cos(rad));
    return -t * 180.0 / std::numbers::pi;
}

// Start and sweep in Qt's terms for a GDI+ arc.
void ArcAngles(const RectF& r, REAL start, REAL sweep, double* qStart, double* qSweep)
{
    // A whole turn or more is cut to one turn here, since start and end would otherwise map to the
    // same angle and the arc would vanish.
    if (std::fabs(sweep) >= 360.0f) {
        *qStart = ParamAngle(r, start);
        *qSweep = sweep > 0 ? -360.0 : 360.0;
        return;
    }
    const double a = ParamAngle(r, start);
    double b = ParamAngle(r, double(start) + sweep);
    // Clockwise on screen is a falling Qt angle.
    double d = b - a;
    // ParamAngle wraps at 180 degrees, so the raw difference can have the wrong sign. On a circle,
    // start 170 and sweep 20 give a = -170 and b = 170, a difference of 340, which becomes -20
    // here.
    if (sweep > 0) {
        while (d > 0) d -= 360.0;
        if (d < -360.0) d += 360.0;
    } else if (sweep < 0) {
        while (d < 0) d += 360.0;
        if (d > 360.0) d -= 360.0;
    } else {
        d = 0;
    }
    *qStart = a;
    *qSweep = d;
}

QRectF ToQ(const RectF& r) { return QRectF(r.X, r.Y, r.Width, r.Height); }

}  // namespace

// ---- Matrix

Matrix::Matrix(const RectF& rect, const PointF* dstplg)
{
    // With no target points or a flat rectangle the matrix keeps its initial value, which also
    // avoids dividing by zero below.
    if (!dstplg || rect.Width == 0 || rect.Height == 0)
        return;
    // The three points are the images of the top-left, top-right and bottom-left corners, so each
    // row is one edge vector per unit of width or height.
    const REAL m11 = (dstplg[1].X - dstplg[0].X) / rect.Width, m12 = (dstplg[1].Y - dstplg[0].Y) / rect.Width;
    const REAL m21 = (dstplg[2].X - dstplg[0].X) / rect.Height, m22 = (dstplg[2].Y - dstplg[0].Y) / rect.Height;
    // The offset makes rect's own corner land on dstplg[0]. For rect (10, 10, 100, 50) and targets
    // (0, 0), (200, 0), (0, 50), m11 is 2 and m22 is 1, so the offset is (-20, -10).
    m_t = QTransform(m11, m12, m21, m22, dstplg[0].X - rect.X * m11 - rect.Y * m21,
                     dstplg[0].Y - rect.X * m12 - rect.Y * m22);
}

Status Matrix::Translate(REAL dx, REAL dy, MatrixOrder order)
{
    Apply(QTransform::fromTranslate(dx, dy), order);
    return Ok;
}

Status Matrix::Scale(REAL sx, REAL sy, MatrixOrder order)
{
    Apply(QTransform::fromScale(sx, sy), order);
    return Ok;
}

Status Matrix::Rotate(REAL angle, MatrixOrder order)
{
    // On a y-down surface a positive angle turns clockwise, as QTransform::rotate does there.
    Apply(QTransform().rotate(angle), order);
    return Ok;
}

Status Matrix::RotateAt(REAL angle, const PointF& c, MatrixOrder order)
{
    // QTransform products apply from left to right: bring c to the origin, rotate, move back. The
    // three are combined before Apply so that order places the rotation as a whole before or after
    // the existing matrix.
    Apply(QTransform::fromTranslate(-c.X, -c.Y) * QTransform().rotate(angle) * QTransform::fromTranslate(c.X, c.Y), order);
    return Ok;
}

Status Matrix::Shear(REAL sx, REAL sy, MatrixOrder order)
{
    // sy sits in m12 and sx in m21, which gives x' = x + sx * y and y' = y + sy * x.
    Apply(QTransform(1, sy, sx, 1, 0, 0), order);
    return Ok;
}

Status Matrix::Multiply(const Matrix* other, MatrixOrder order)
{
    if (!other)
        return InvalidParameter;
    Apply(other->m_t, order);
    return Ok;
}

Status Matrix::Invert()
{
    // The inverse goes to a local first, so a singular matrix is reported and m_t stays unchanged.
    bool ok = false;
    const QTransform inv = m_t.inverted(&ok);
    if (!ok)
        return InvalidParameter;
    m_t = inv;
    return Ok;
}

Status Matrix::Reset()
{
    m_t.reset();
    return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
{
    m_t = QTransform(m11, m12, m21, m22, dx, dy);
    return Ok;
}

Status Matrix::GetElements(REAL* m) const
{
    if (!m)
        return InvalidParameter;
    // The caller must provide room for six values, in the same order that SetElements takes them.
    m[0] = REAL(m_t.m11());
    m[1] = REAL(m_t.m12());
    m[2] = REAL(m_t.m21());
    m[3] = REAL(m_t.m22());
    m[4] = REAL(m_t.dx());
    m[5] = REAL(m_t.dy());
    return Ok;
}

Status Matrix::TransformPoints(PointF* pts, INT count) const
{
    if (!pts || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        // Points are overwritten in place; a count of zero is accepted and does nothing.
        const QPointF q = m_t.map(QPointF(pts[i].X, pts[i].Y));
        pts[i] = PointF(REAL(q.x()), REAL(q.y()));
    }
    return Ok;
}

// ---- GraphicsPath

GraphicsPath::GraphicsPath(FillMode mode) : m_fill(mode) {}

Status GraphicsPath::Reset()
{
    // The fill mode also returns to alternate, whatever mode the constructor was given.
    m_path = QPainterPath();
    m_fill = FillModeAlternate;
    m_open = false;
    return Ok;
}

Status GraphicsPath::SetFillMode(FillMode mode)
{
    if (mode != FillModeAlternate && mode != FillModeWinding)
        return InvalidParameter;
    m_fill = mode;
    return Ok;
}

Status GraphicsPath::StartFigure()
{
    // Nothing is added to the path yet; with m_open cleared, the next Join begins with a moveTo
    // instead of a connecting line.
    m_open = false;
    return Ok;
}

Status GraphicsPath::CloseFigure()
{
    if (m_open)
        m_path.closeSubpath();
    m_open = false;
    return Ok;
}

Status GraphicsPath::CloseAllFigures()
{
    // Every figure ends where it started.
    QPainterPath closed;
    // The figures are rebuilt from polygons, so curves are line segments afterwards. Empty
    // polygons are skipped.
    for (const QPolygonF& poly : m_path.toSubpathPolygons()) {
        if (poly.isEmpty())
            continue;
        closed.addPolygon(poly);
        closed.closeSubpath();
    }
    m_path = closed;
    m_open = false;
    return Ok;
}

// Leads the current figure to p before a segment is added. m_open says whether there is a figure
// to continue: if not, p starts a new one, otherwise a line bridges any gap. With a figure ending
// at (10, 0), AddLine from (20, 0) to (30, 0) first draws a line to (20, 0).
void GraphicsPath::Join(const QPointF& p)
{
    if (!m_open) {
        m_path.moveTo(p);
        m_open = true;
    } else if (m_path.currentPosition() != p) {
        m_path.lineTo(p);
    }
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2)
{
    Join(QPointF(x1, y1));
    m_path.lineTo(x2, y2);
    return Ok;
}

Status GraphicsPath::AddLines(const PointF* pts, INT count)
{
    if (!pts || count < 1)
        return InvalidParameter;
    // A single point is accepted and only joins or starts a figure.
    Join(QPointF(pts[0].X, pts[0].Y));
    for (INT i = 1; i < count; ++i)
        m_path.lineTo(pts[i].X, pts[i].Y);
    return Ok;
}

Status GraphicsPath::AddBezier(const PointF& p1, const PointF& c1, const PointF& c2, const PointF& p2)
{
    Join(QPointF(p1.X, p1.Y));
    m_path.cubicTo(c1.X, c1.Y, c2.X, c2.Y, p2.X, p2.Y);
    return Ok;
}

Status GraphicsPath::AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4)
{
    return AddBezier(PointF(x1, y1), PointF(x2, y2), PointF(x3, y3), PointF(x4, y4));
}

Status GraphicsPath::AddBeziers(const PointF* pts, INT count)
{
    // One start point plus three per curve, so valid counts are 4, 7, 10 and so on; each curve
    // starts where the previous one ended.
    if (!pts || count < 4 || (count - 1) % 3 != 0)
        return InvalidParameter;
    Join(QPointF(pts[0].X, pts[0].Y));
    for (INT i = 1; i + 2 < count; i += 3)
        m_path.cubicTo(pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
    return Ok;
}

Status GraphicsPath::AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    if (rect.Width <= 0 || rect.Height <= 0)
        return InvalidParameter;
    double a = 0, d = 0;
    ArcAngles(rect, startAngle, sweepAngle, &a, &d);
    // The scratch path finds the arc's first point without touching m_path. Join must run before
    // arcTo, which would otherwise draw a line from the end of a figure that is already finished.
    QPainterPath probe;
    probe.arcMoveTo(ToQ(rect), a);
    Join(probe.currentPosition());
    m_path.arcTo(ToQ(rect), a, d);
    return Ok;
}

Status GraphicsPath::AddEllipse(const RectF& rect)
{
    if (rect.Width < 0 || rect.Height < 0)
        return InvalidParameter;
    // One closed figure, clockwise from the right-hand point.
    m_path.arcMoveTo(ToQ(rect), 0);
    m_path.arcTo(ToQ(rect), 0, -360);
    m_path.closeSubpath();
    // The ellipse is a figure of its own: the next line or arc must not connect to it, so no
    // figure counts as open. The other closed shapes below do the same.
    m_open = false;
    return Ok;
}

Status GraphicsPath::AddRectangle(const RectF& r)
{
    // Zero width or height is accepted here, unlike in AddArc and AddPie, where the angles need a
    // real ellipse.
    if (r.Width < 0 || r.Height < 0)
        return InvalidParameter;
    m_path.moveTo(r.X, r.Y);
    m_path.lineTo(r.X + r.Width, r.Y);
    m_path.lineTo(r.X + r.Width, r.Y + r.Height);
    m_path.lineTo(r.X, r.Y + r.Height);
    m_path.closeSubpath();
    m_open = false;
    return Ok;
}

Status GraphicsPath::AddRectangles(const RectF* rects, INT count)
{
    if (!rects || count < 0)
        return InvalidParameter;
    // Stops at the first rectangle that is refused; those before it stay in the path.
    for (INT i = 0; i < count; ++i)
        if (const Status s = AddRectangle(rects[i]); s != Ok)
            return s;
    return Ok;
}

Status GraphicsPath::AddPolygon(const PointF* pts, INT count)
{
    if (!pts || count < 3)
        return InvalidParameter;
    m_path.moveTo(pts[0].X, pts[0].Y);
    for (INT i = 1; i < count; ++i)
        m_path.lineTo(pts[i].X, pts[i].Y);
    m_path.closeSubpath();
    m_open = false;
    return Ok;
}

Status GraphicsPath::AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    if (rect.Width <= 0 || rect.Height <= 0)
        return InvalidParameter;
    double a = 0, d = 0;
    ArcAngles(rect, startAngle, sweepAngle, &a, &d);
    // Starting at the centre lets arcTo draw the first radius to the arc's start, and closing the
    // figure draws the second one back.
    m_path.moveTo(ToQ(rect).center());
    m_path.arcTo(ToQ(rect), a, d);
    m_path.closeSubpath();
    m_open = false;
    return Ok;
}

Status GraphicsPath::AddPath(const GraphicsPath* other, BOOL connect)
{
    if (!other)
        return InvalidParameter;
    const QPainterPath& o = other->m_path;
    for (int i = 0; i < o.elementCount(); ++i) {
        const QPainterPath::Element e = o.elementAt(i);
        if (e.isMoveTo()) {
            // Only the very first moveTo can turn into a connection, and only if this path has an
            // open figure; later figures of other stay separate.
            if (i == 0 && connect && m_open)
                Join(QPointF(e.x, e.y));
            else
                m_path.moveTo(e.x, e.y);
        } else if (e.isLineTo()) {
            m_path.lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < o.elementCount()) {
            // Qt stores a cubic as three consecutive elements: the first control point, the
            // second, and the end point. All three are consumed here, hence the extra step of two
            // on i.
            const QPainterPath::Element c2 = o.elementAt(i + 1), p2 = o.elementAt(i + 2);
            m_path.cubicTo(e.x, e.y, c2.x, c2.y, p2.x, p2.y);
            i += 2;
        }
    }
    // The last figure now comes from other, so its state decides whether the next segment
    // continues it.
    m_open = other->m_open;
    return Ok;
}

Status GraphicsPath::Transform(const Matrix* matrix)
{
    // A null matrix counts as the identity and is not an error.
    if (matrix)
        m_path = matrix->ToQTransform().map(m_path);
    return Ok;
}

QPainterPath GraphicsPath::ToQPath() const
{
    QPainterPath p = m_path;
    // m_fill is the authority on the fill mode. The rule is set on a copy at each call because
    // Reset, Widen and CloseAllFigures replace m_path with fresh paths.
    p.setFillRule(m_fill == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
    return p;
}

namespace {

QPainterPath Stroke(const QPainterPath& path, const Pen& pen)
{
    const QPen q = pen.ToQPen();
    QPainterPathStroker st(q);
    // The floor turns a pen of width 0 into a hairline of 0.001 units; a width of 2 stays 2.
    st.setWidth(std::max(q.widthF(), 1e-3));
    return st.createStroke(path);
}

}  // namespace

Status GraphicsPath::Widen(const Pen* pen, const Matrix* matrix, REAL)
{
    if (!pen)
        return InvalidParameter;
    QPainterPath p = m_path;
    if (matrix)
        p = matrix->ToQTransform().map(p);
    // The matrix was applied before stroking, so it moves the path but does not scale the pen's
    // width. The path is now the stroke's outline, with overlaps merged, and no figure is left
    // open for later segments.
    m_path = Stroke(p, *pen).simplified();
    m_fill = FillModeWinding;
    m_open = false;
    return Ok;
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const
{
    if (!bounds)
        return InvalidParameter;
    // Works in the same order as Widen, matrix first and then pen, but on a copy. An empty path
    // yields an empty rectangle and Ok.
    QPainterPath p = m_path;
    if (matrix)
        p = matrix->ToQTransform().map(p);
    QRectF b = p.boundingRect();
    if (pen && !p.isEmpty())
        b = b.united(Stroke(p, *pen).boundingRect());
    *bounds = p.isEmpty() ? RectF() : RectF(REAL(b.x()), REAL(b.y()), REAL(b.width()), REAL(b.height()));
    return Ok;
}

Status GraphicsPath::GetLastPoint(PointF* last) const
{
    if (!last)
        return InvalidParameter;
    // An empty path has no last point; the output is left untouched.
    if (m_path.elementCount() == 0)
        return GenericError;
    const QPointF c = m_path.currentPosition();
    *last = PointF(REAL(c.x()), REAL(c.y()));
    return Ok;
}

// Goes through ToQPath so that the fill mode decides about points in overlapping figures.
BOOL GraphicsPath::IsVisible(REAL x, REAL y) const { return ToQPath().contains(QPointF(x, y)); }

BOOL GraphicsPath::IsOutlineVisible(REAL x, REAL y, const Pen* pen) const
{
    return pen && Stroke(m_path, *pen).contains(QPointF(x, y));
}

// ---- PathGradientBrush

PathGradientBrush::PathGradientBrush(const GraphicsPath* path)
{
    if (!path) {
        m_status = InvalidParameter;
        return;
    }
    const QPainterPath p = path->ToQPath();
    const QList<QPolygonF> polys = p.toSubpathPolygons();
    if (polys.isEmpty() || polys.first().size() < 3) {
        m_status = InvalidParameter;
        return;
    }
    // The whole path limits where the brush paints, while only its first figure supplies the
    // centre and the edges that the colours run to.
    m_shape = p;
    Init(polys.first());
}

PathGradientBrush::PathGradientBrush(const PointF* points, INT count)
{
    if (!points || count < 3) {
        m_status = InvalidParameter;
        return;
    }
    QPolygonF poly;
    for (INT i = 0; i < count; ++i)
        poly << QPointF(points[i].X, points[i].Y);
    m_shape.addPolygon(poly);
    m_shape.closeSubpath();
    Init(poly);
}

void PathGradientBrush::Init(const QPolygonF& polyIn)
{
    QPolygonF poly = polyIn;
    // A closed outline repeats its first point at the end. Dropping it keeps one entry per corner,
    // so that surround colours match corners by index and no edge has zero length.
    if (poly.size() > 1 && poly.first() == poly.last())
        poly.removeLast();
    m_points = poly;
    // The area centroid; the mean of the points for a degenerate outline.
    double a = 0, cx = 0, cy = 0;
    // The cross products sum to twice the signed area, which is why the centroid divides by 3a
    // rather than six times the area. A square from (0, 0) to (2, 2) gives a = 8 and cx = cy = 24,
    // so the centre is (1, 1). The sign cancels, so either winding works.
    for (int i = 0; i < poly.size(); ++i) {
        const QPointF p = poly[i], q = poly[(i + 1) % poly.size()];
        const double c = p.x() * q.y() - q.x() * p.y();
        a += c;
        cx += (p.x() + q.x()) * c;
        cy += (p.y() + q.y()) * c;
    }
    if (std::fabs(a) > 1e-9) {
        m_center = PointF(REAL(cx / (3 * a)), REAL(cy / (3 * a)));
    } else {
        // Both constructors demand at least three points, so the division is by two or more even
        // after the closing duplicate is dropped.
        double sx = 0, sy = 0;
        for (const QPointF& p : poly) {
            sx += p.x();
            sy += p.y();
        }
        m_center = PointF(REAL(sx / poly.size()), REAL(sy / poly.size()));
    }
}

Status PathGradientBrush::SetCenterColor(const Color& c)
{
    m_centerColor = c;
    return Ok;
}

Status PathGradientBrush::GetCenterColor(Color* c) const
{
    if (!c)
        return InvalidParameter;
    *c = m_centerColor;
    return Ok;
}

Status PathGradientBrush::SetCenterPoint(const PointF& p)
{
    m_center = p;
    return Ok;
}

Status PathGradientBrush::GetCenterPoint(PointF* p) const
{
    if (!p)
        return InvalidParameter;
    *p = m_center;
    return Ok;
}

Status PathGradientBrush::SetSurroundColors(const Color* colors, INT* count)
{
    // Fewer colours than corners are fine, as ColorAt repeats the last one; more are refused.
    // After a failed construction m_points is empty, so every count fails.
    if (!colors || !count || *count < 1 || *count > INT(m_points.size()))
        return InvalidParameter;
    m_surround.assign(colors, colors + *count);
    return Ok;
}

namespace {

QRgb Lerp(QRgb a, QRgb b, double t)
{
    // With t from 0 to 1 each channel stays between its two ends; halfway from 0 to 255 is 127.5,
    // rounded to 128.
    auto ch = [&](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgba(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)), ch(qAlpha(a), qAlpha(b)));
}

}  // namespace

QRgb PathGradientBrush::ColorAt(REAL x, REAL y) const
{
    if (m_points.size() < 3 || !m_shape.contains(QPointF(x, y)))
        return 0;
    const QPointF c(m_center.X, m_center.Y), p(x, y);
    const QPointF d = p - c;
    const double len = std::hypot(d.x(), d.y());
    // At the centre itself the ray has no direction, so the centre colour is returned directly.
    if (len < 1e-9)
        return m_centerColor.GetValue();
    // The first boundary crossing of the ray from the centre through the point, beyond it.
    double best = -1;
    int edge = 0;
    double along = 0;
    const int n = int(m_points.size());
    for (int i = 0; i < n; ++i) {
        const QPointF a = m_points[i], b = m_points[(i + 1) % n];
        const QPointF e = b - a;
        // Solves c + s * d = a + u * e with cross products. A denominator near zero means that the
        // edge runs parallel to the ray and cannot give a single crossing.
        const double den = d.x() * e.y() - d.y() * e.x();
        if (std::fabs(den) < 1e-12)
            continue;
        const QPointF w = a - c;
        const double s = (w.x() * e.y() - w.y() * e.x()) / den;  // along the ray, in units of d
        const double u = (w.x() * d.y() - w.y() * d.x()) / den;  // along the edge
        // Since d ends at the point itself, s = 1 is the point and smaller values lie before it or
        // behind the centre. The tolerances keep crossings at corners and points on the rim from
        // being lost to rounding.
        if (u < -1e-9 || u > 1 + 1e-9 || s < 1 - 1e-9)
            continue;
        if (best < 0 || s < best) {
            best = s;
            edge = i;
            along = std::clamp(u, 0.0, 1.0);
        }
    }
    // Needs at least one surround colour; SetSurroundColors keeps to that by refusing a count
    // below 1.
    if (best < 0)
        return m_surround.front().GetValue();
    auto surround = [&](int i) {
        // With two colours on four corners, corners 2 and 3 both use colour 1.
        return m_surround[std::size_t(std::min<int>(i, int(m_surround.size()) - 1))].GetValue();
    };
    const QRgb rim = m_surround.size() == 1 ? m_surround.front().GetValue()
                                           : Lerp(surround(edge), surround((edge + 1) % n), along);
    // 1 / best is the point's share of the way from centre to rim. A point 3 units out with the
    // rim at 12 has best = 4 and takes a quarter of the rim colour.
    return Lerp(m_centerColor.GetValue(), rim, 1.0 / best);
}

QBrush PathGradientBrush::ToQBrush() const
{
    if (m_status != Ok)
        return QBrush();
    // Painted once per world unit over the boundary's bounds, transparent outside it.
    const QRect b = m_shape.boundingRect().toAlignedRect();
    // The product is taken in 64 bits so that huge bounds cannot overflow. 4096 by 4096 is just
    // allowed; 5000 by 4000 gives an empty brush instead of a very large image.
    if (b.isEmpty() || std::int64_t(b.width()) * b.height() > 16 * 1024 * 1024)
        return QBrush();
    QImage tex(b.size(), QImage::Format_ARGB32);
    // The half unit added to x and y samples each pixel at its middle.
    for (int y = 0; y < b.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(tex.scanLine(y));
        for (int x = 0; x < b.width(); ++x)
            line[x] = ColorAt(REAL(b.x() + x + 0.5), REAL(b.y() + y + 0.5));
    }
    QBrush brush(tex);
    // A texture starts at the origin, so it is shifted to where the shape's bounds begin.
    brush.setTransform(QTransform::fromTranslate(b.x(), b.y()));
    return brush;
}

}  // namespace Gdiplus
