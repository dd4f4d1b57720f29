#include "vx/gdiplus.h"

#include "vx/bmp.h"
#include "vx/codepage.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QTransform>

#include <cstring>

namespace Gdiplus {
namespace {
QColor ToQColor(const Color& c) { return QColor(c.GetR(), c.GetG(), c.GetB(), c.GetA()); }
}

Bitmap::Bitmap(INT width, INT height)
{
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > vx::kMaxDibPixels) {
        m_status = InvalidParameter;
        return;
    }
    m_image = QImage(width, height, QImage::Format_ARGB32);
    if (m_image.isNull()) {
        m_status = OutOfMemory;
        return;
    }
    m_image.fill(Qt::transparent);
}

Bitmap::Bitmap(const QImage& image)
{
    m_image = image.convertToFormat(QImage::Format_ARGB32);
    if (m_image.isNull())
        m_status = InvalidParameter;
}

Bitmap::Bitmap(const BITMAPINFO* info, const void* bits)
{
    m_status = InvalidParameter;
    const std::vector<BYTE> packed = vx::PackDib(info, bits);
    if (packed.empty())
        return;
    vx::Dib dib;
    if (dib.ReadPacked(packed.data(), packed.size()) != vx::DibError::None)
        return;
    m_image = dib.ToImage().convertToFormat(QImage::Format_ARGB32);
    m_status = m_image.isNull() ? OutOfMemory : Ok;
}

std::unique_ptr<Bitmap> Bitmap::FromDib(const vx::Dib& dib)
{
    if (dib.IsNull())
        return nullptr;
    auto b = std::unique_ptr<Bitmap>(new Bitmap);
    b->m_image = dib.ToImage().convertToFormat(QImage::Format_ARGB32);
    if (b->m_image.isNull())
        return nullptr;
    return b;
}

std::unique_ptr<Bitmap> Bitmap::FromFile(const WCHAR* path)
{
    vx::Dib dib;
    if (!path || !vx::LoadImageFile(QString::fromStdString(vx::ToUtf8(path)), dib))
        return nullptr;
    return FromDib(dib);
}

std::unique_ptr<Bitmap> Bitmap::FromMemory(const void* data, std::size_t size)
{
    vx::Dib dib;
    if (!vx::LoadImageMemory(data, size, dib))
        return nullptr;
    return FromDib(dib);
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) const
{
    if (!color || x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return InvalidParameter;
    *color = Color(ARGB(m_image.pixel(x, y)));
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color)
{
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return InvalidParameter;
    m_image.setPixel(x, y, color.GetValue());
    return Ok;
}

Status Bitmap::RotateFlip(RotateFlipType type)
{
    if (m_image.isNull())
        return WrongState;
    const int t = int(type);
    if (t < 0 || t > 7)
        return InvalidParameter;
    // Turn clockwise first, then mirror horizontally.
    static const int angles[4] = {0, 90, 180, 270};
    QImage img = m_image;
    if (t % 4)
        img = img.transformed(QTransform().rotate(angles[t % 4]));
    if (t >= 4)
        img = img.mirrored(true, false);
    if (img.isNull())
        return OutOfMemory;
    img.setDotsPerMeterX(t % 2 ? m_image.dotsPerMeterY() : m_image.dotsPerMeterX());
    img.setDotsPerMeterY(t % 2 ? m_image.dotsPerMeterX() : m_image.dotsPerMeterY());
    m_image = img.convertToFormat(QImage::Format_ARGB32);
    return Ok;
}

Status Bitmap::SetResolution(REAL xdpi, REAL ydpi)
{
    if (!(xdpi > 0) || !(ydpi > 0))
        return InvalidParameter;
    m_image.setDotsPerMeterX(int(xdpi / 0.0254f + 0.5f));
    m_image.setDotsPerMeterY(int(ydpi / 0.0254f + 0.5f));
    return Ok;
}

REAL Bitmap::GetHorizontalResolution() const { return REAL(m_image.dotsPerMeterX()) * 0.0254f; }
REAL Bitmap::GetVerticalResolution() const { return REAL(m_image.dotsPerMeterY()) * 0.0254f; }

Status ImageAttributes::SetColorKey(const Color& low, const Color& high)
{
    m_keyed = true;
    m_low = low;
    m_high = high;
    return Ok;
}

Status ImageAttributes::ClearColorKey()
{
    m_keyed = false;
    return Ok;
}

bool ImageAttributes::IsKeyed(QRgb c) const
{
    return m_keyed && qRed(c) >= m_low.GetR() && qRed(c) <= m_high.GetR() && qGreen(c) >= m_low.GetG() &&
           qGreen(c) <= m_high.GetG() && qBlue(c) >= m_low.GetB() && qBlue(c) <= m_high.GetB();
}

QBrush SolidBrush::ToQBrush() const { return QBrush(ToQColor(m_color)); }

LinearGradientBrush::LinearGradientBrush(const RectF& r, const Color& c1, const Color& c2, LinearGradientMode mode)
    : m_c1(c1), m_c2(c2)
{
    switch (mode) {
    case LinearGradientModeVertical:
        m_p1 = {r.X, r.Y};
        m_p2 = {r.X, r.Y + r.Height};
        break;
    case LinearGradientModeForwardDiagonal:
        m_p1 = {r.X, r.Y};
        m_p2 = {r.X + r.Width, r.Y + r.Height};
        break;
    case LinearGradientModeBackwardDiagonal:
        m_p1 = {r.X + r.Width, r.Y};
        m_p2 = {r.X, r.Y + r.Height};
        break;
    default:
        m_p1 = {r.X, r.Y};
        m_p2 = {r.X + r.Width, r.Y};
        break;
    }
}

LinearGradientBrush::LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2)
    : m_p1(p1), m_p2(p2), m_c1(c1), m_c2(c2)
{
}

QBrush LinearGradientBrush::ToQBrush() const
{
    QLinearGradient g(m_p1.X, m_p1.Y, m_p2.X, m_p2.Y);
    g.setColorAt(0, ToQColor(m_c1));
    g.setColorAt(1, ToQColor(m_c2));
    g.setSpread(QGradient::RepeatSpread);
    return QBrush(g);
}

QPen Pen::ToQPen() const
{
    QPen p(ToQColor(m_color));
    p.setWidthF(m_width);
    return p;
}

Graphics::Graphics(Bitmap* target)
{
    if (!target || target->Image().isNull()) {
        m_status = InvalidParameter;
        return;
    }
    m_painter = std::make_unique<QPainter>(&target->Image());
    Apply();
}

Graphics::~Graphics()
{
    if (m_painter)
        m_painter->end();
}

void Graphics::Apply()
{
    if (!m_painter)
        return;
    const bool aa = m_smoothing == SmoothingModeHighQuality || m_smoothing == SmoothingModeAntiAlias;
    m_painter->setRenderHint(QPainter::Antialiasing, aa);
    const bool smooth = m_interpolation != InterpolationModeNearestNeighbor && m_interpolation != InterpolationModeLowQuality;
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

Status Graphics::SetSmoothingMode(SmoothingMode mode)
{
    if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias)
        return InvalidParameter;
    m_smoothing = mode;
    Apply();
    return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode)
{
    if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic)
        return InvalidParameter;
    m_interpolation = mode;
    Apply();
    return Ok;
}

Status Graphics::SetPageUnit(Unit unit) { return unit == UnitPixel || unit == UnitDisplay ? Ok : NotImplemented; }

Status Graphics::Clear(const Color& c)
{
    if (!m_painter)
        return WrongState;
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->fillRect(QRect(0, 0, m_painter->device()->width(), m_painter->device()->height()), ToQColor(c));
    m_painter->restore();
    return Ok;
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h)
{
    return FillRectangle(brush, RectF(REAL(x), REAL(y), REAL(w), REAL(h)));
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& r)
{
    if (!m_painter)
        return WrongState;
    if (!brush)
        return InvalidParameter;
    m_painter->fillRect(QRectF(r.X, r.Y, r.Width, r.Height), brush->ToQBrush());
    return Ok;
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& r)
{
    if (!m_painter)
        return WrongState;
    if (!brush)
        return InvalidParameter;
    m_painter->save();
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(brush->ToQBrush());
    m_painter->drawEllipse(QRectF(r.X, r.Y, r.Width, r.Height));
    m_painter->restore();
    return Ok;
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    if (!m_painter)
        return WrongState;
    if (!pen)
        return InvalidParameter;
    m_painter->save();
    m_painter->setPen(pen->ToQPen());
    m_painter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    m_painter->restore();
    return Ok;
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& r)
{
    if (!m_painter)
        return WrongState;
    if (!pen)
        return InvalidParameter;
    m_painter->save();
    m_painter->setPen(pen->ToQPen());
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(QRectF(r.X, r.Y, r.Width, r.Height));
    m_painter->restore();
    return Ok;
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& r)
{
    if (!m_painter)
        return WrongState;
    if (!pen)
        return InvalidParameter;
    m_painter->save();
    m_painter->setPen(pen->ToQPen());
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawEllipse(QRectF(r.X, r.Y, r.Width, r.Height));
    m_painter->restore();
    return Ok;
}

Status Graphics::DrawImage(const Bitmap* image, INT x, INT y)
{
    if (!image)
        return InvalidParameter;
    return DrawImage(image, Rect(x, y, INT(image->GetWidth()), INT(image->GetHeight())));
}

Status Graphics::DrawImage(const Bitmap* image, const Rect& dest)
{
    if (!image)
        return InvalidParameter;
    return DrawImage(image, dest, 0, 0, INT(image->GetWidth()), INT(image->GetHeight()), UnitPixel);
}

Status Graphics::DrawImage(const Bitmap* image, const Rect& dest, INT sx, INT sy, INT sw, INT sh, Unit unit,
                           const ImageAttributes* attributes)
{
    if (!m_painter)
        return WrongState;
    if (!image || image->Image().isNull() || unit != UnitPixel)
        return InvalidParameter;
    if (sw <= 0 || sh <= 0 || dest.Width == 0 || dest.Height == 0)
        return Ok;
    const QRect src = QRect(sx, sy, sw, sh).intersected(image->Image().rect());
    if (src.isEmpty())
        return Ok;
    QImage part = image->Image().copy(src);
    if (attributes && attributes->HasColorKey()) {
        for (int y = 0; y < part.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                if (attributes->IsKeyed(line[x]))
                    line[x] = 0;
        }
    }
    // A clipped source keeps its share of the destination.
    const double fx = double(dest.Width) / sw;
    const double fy = double(dest.Height) / sh;
    const QRectF target(dest.X + (src.x() - sx) * fx, dest.Y + (src.y() - sy) * fy, src.width() * fx, src.height() * fy);
    m_painter->drawImage(target, part);
    return Ok;
}

} // namespace Gdiplus
