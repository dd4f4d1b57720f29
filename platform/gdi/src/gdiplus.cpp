/*
 * Implements GDI+ style bitmaps, brushes, pens and drawing surfaces on top of Qt. A bitmap keeps
 * its pixels in a 32-bit ARGB QImage, whatever format the caller asked for, and converts when
 * pixels are locked or exported. Brushes and pens hold plain settings and are turned into a QBrush
 * or QPen at the moment of drawing. Graphics keeps transform, clip and quality modes between calls
 * but no open painter: a drawing call builds a path or image part, opens a QPainter through Begin,
 * which applies that state in Prepare, paints, and closes it with End. Failures are reported as
 * Status values or null pointers.
 */
#include "vx/gdi/gdiplus.h"

#include "vx/base/codepage.h"
#include "vx/gdi/bmp.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QTransform>

#include <cstring>

namespace Gdiplus {
namespace {
QColor ToQColor(const Color& c) { return QColor(c.GetR(), c.GetG(), c.GetB(), c.GetA()); }
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) : m_format(format)
{
    // The product is taken in 64 bits because two large INT values would overflow a 32-bit
    // multiplication and slip under the pixel limit. On failure m_image stays null, which the
    // other methods check for.
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > vx::kMaxDibPixels) {
        m_status = InvalidParameter;
        return;
    }
    m_image = QImage(width, height, QImage::Format_ARGB32);
    if (m_image.isNull()) {
        m_status = OutOfMemory;
        return;
    }
    // Formats without alpha start black and opaque.
    m_image.fill(format == PixelFormat32bppARGB || format == PixelFormat32bppPARGB ? QColor(Qt::transparent)
                                                                                   : QColor(Qt::black));
}

Bitmap::Bitmap(const QImage& image)
{
    // One fixed pixel layout lets the scan line code in LockBits and UnlockBits treat a row as an
    // array of QRgb.
    m_image = image.convertToFormat(QImage::Format_ARGB32);
    if (m_image.isNull())
        m_status = InvalidParameter;
}

Bitmap::Bitmap(const BITMAPINFO* info, const void* bits)
{
    // Set to failure first, so that both early returns below report it; the last line replaces it
    // once the pixels are there.
    m_status = InvalidParameter;
    // Header and bits arrive as separate pointers; they are joined into one packed block because
    // the Dib reader takes a single buffer. An empty result means they could not be joined.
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
    // An empty Dib or a failed conversion gives a null pointer, so a caller never gets a bitmap
    // without pixels from here. FromFile and FromMemory both end in this method and share that
    // rule.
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
    // The null test comes first because the path is converted before loading: wide characters to
    // UTF-8, then to a QString.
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
    // A bitmap without an image has width and height 0, so this range test also turns away each
    // coordinate on it.
    if (!color || x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return InvalidParameter;
    *color = Color(ARGB(m_image.pixel(x, y)));
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color)
{
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height())
        return InvalidParameter;
    // ARGB values and QRgb share the layout 0xAARRGGBB, so the value goes in without reordering.
    m_image.setPixel(x, y, color.GetValue());
    return Ok;
}

// Reads the type as a number from 0 to 7: the remainder by 4 is the count of clockwise quarter
// turns, and 4 or more adds a mirror. Type 5, for example, gives 5 % 4 = 1, so 90 degrees,
// followed by the horizontal flip.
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
    // Skipped for a remainder of 0, where turning would only cost a copy.
    if (t % 4)
        img = img.transformed(QTransform().rotate(angles[t % 4]));
    if (t >= 4)
        img = img.mirrored(true, false);
    if (img.isNull())
        return OutOfMemory;
    // An odd number of quarter turns swaps width and height, so the two resolutions change places
    // as well. They are read from m_image, which therefore must not be replaced until both are
    // set.
    img.setDotsPerMeterX(t % 2 ? m_image.dotsPerMeterY() : m_image.dotsPerMeterX());
    img.setDotsPerMeterY(t % 2 ? m_image.dotsPerMeterX() : m_image.dotsPerMeterY());
    m_image = img.convertToFormat(QImage::Format_ARGB32);
    return Ok;
}

Status Bitmap::SetResolution(REAL xdpi, REAL ydpi)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(xdpi > 0) || !(ydpi > 0))
        return InvalidParameter;
    // QImage stores whole dots per metre, so the value is rounded: 96 dpi gives 96 / 0.0254 =
    // 3779.5, stored as 3780. Reading it back yields about 96.01, so compare resolutions with a
    // tolerance.
    m_image.setDotsPerMeterX(int(xdpi / 0.0254f + 0.5f));
    m_image.setDotsPerMeterY(int(ydpi / 0.0254f + 0.5f));
    return Ok;
}

REAL Bitmap::GetHorizontalResolution() const { return REAL(m_image.dotsPerMeterX()) * 0.0254f; }
REAL Bitmap::GetVerticalResolution() const { return REAL(m_image.dotsPerMeterY()) * 0.0254f; }

// Gives the caller a buffer holding the chosen rectangle in the requested format, not a view of
// m_image itself. Changes reach the bitmap in UnlockBits, and only if the write flag was given
// here. One lock can be open at a time, and it is stored last, so a failed call leaves the bitmap
// unlocked.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data)
{
    if (!data || m_image.isNull())
        return InvalidParameter;
    if (m_lock)
        return WrongState;
    if (!(flags & (ImageLockModeRead | ImageLockModeWrite)))
        return InvalidParameter;
    // Four bytes is just the assumption for whatever is not 24-bit; the test that follows refuses
    // the formats for which it would not hold.
    const int bpp = format == PixelFormat24bppRGB ? 3 : 4;
    if (format != PixelFormat24bppRGB && format != PixelFormat32bppRGB && format != PixelFormat32bppARGB &&
        format != PixelFormat32bppPARGB)
        return InvalidParameter;
    // A null rectangle locks the whole image. A given one must lie fully inside, since the copy
    // loops do no bounds checks of their own.
    const QRect r = rect ? QRect(rect->X, rect->Y, rect->Width, rect->Height) : m_image.rect();
    if (r.isEmpty() || !m_image.rect().contains(r))
        return InvalidParameter;
    auto lock = std::make_unique<Lock>();
    lock->rect = r;
    lock->flags = flags;
    lock->format = format;
    if (flags & ImageLockModeUserInputBuf) {
        // The caller's stride may be negative for a bottom-up buffer, hence the absolute value.
        // Scan0 then points at the top row, and later rows lie at lower addresses.
        if (!data->Scan0 || std::abs(data->Stride) < r.width() * bpp)
            return InvalidParameter;
        lock->scan0 = static_cast<BYTE*>(data->Scan0);
        lock->stride = data->Stride;
    } else {
        // Rows are padded to a multiple of four bytes: 5 pixels of 3 bytes make 15, and (15 + 3) /
        // 4 * 4 gives 16.
        lock->stride = (r.width() * bpp + 3) / 4 * 4;
        // The buffer starts zeroed and is filled from the image only for a read lock. With a
        // write-only lock the caller has to set each pixel of the rectangle, because UnlockBits
        // copies the zeros back too.
        lock->buffer.assign(std::size_t(lock->stride) * std::size_t(r.height()), 0);
        lock->scan0 = lock->buffer.data();
    }
    if (flags & ImageLockModeRead) {
        for (int y = 0; y < r.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(m_image.constScanLine(r.y() + y)) + r.x();
            // The row offset is computed in ptrdiff_t so that large buffers do not overflow int
            // and a negative stride still works.
            BYTE* row = lock->scan0 + std::ptrdiff_t(y) * lock->stride;
            for (int x = 0; x < r.width(); ++x) {
                QRgb c = src[x];
                // Premultiplied callers get colour channels scaled by alpha: pure red at alpha 128
                // is handed out with red 128. UnlockBits reverses this.
                if (format == PixelFormat32bppPARGB)
                    c = qPremultiply(c);
                else if (format == PixelFormat32bppRGB)
                    c |= 0xFF000000u;
                // Bytes are stored as blue, green, red and then alpha. UnlockBits reads them in
                // this same order, so the two loops must change together.
                row[x * bpp] = BYTE(qBlue(c));
                row[x * bpp + 1] = BYTE(qGreen(c));
                row[x * bpp + 2] = BYTE(qRed(c));
                if (bpp == 4)
                    row[x * bpp + 3] = BYTE(qAlpha(c));
            }
        }
    }
    data->Width = UINT(r.width());
    data->Height = UINT(r.height());
    data->Stride = lock->stride;
    data->PixelFormat = format;
    // UnlockBits recognises its lock by this address, so the caller must hand back the same Scan0.
    data->Scan0 = lock->scan0;
    data->Reserved = 0;
    m_lock = std::move(lock);
    return Ok;
}

// Ends the lock and, for a write lock, converts the buffer back into m_image. Rectangle, format
// and stride come from the stored lock, not from the caller's data, so edits to those fields have
// no effect.
Status Bitmap::UnlockBits(BitmapData* data)
{
    // Without an open lock the answer is WrongState. With a wrong or null data argument it is
    // InvalidParameter and the lock stays open, so the call can be repeated with the right one.
    if (!data || !m_lock || data->Scan0 != m_lock->scan0)
        return m_lock ? InvalidParameter : WrongState;
    const Lock& l = *m_lock;
    if (l.flags & ImageLockModeWrite) {
        const int bpp = l.format == PixelFormat24bppRGB ? 3 : 4;
        for (int y = 0; y < l.rect.height(); ++y) {
            auto* dst = reinterpret_cast<QRgb*>(m_image.scanLine(l.rect.y() + y)) + l.rect.x();
            const BYTE* row = l.scan0 + std::ptrdiff_t(y) * l.stride;
            for (int x = 0; x < l.rect.width(); ++x) {
                // Formats without alpha come back opaque; the fourth byte of 32bppRGB is ignored,
                // whatever the caller left in it.
                const int a = bpp == 4 && l.format != PixelFormat32bppRGB ? row[x * bpp + 3] : 255;
                QRgb c = qRgba(row[x * bpp + 2], row[x * bpp + 1], row[x * bpp], a);
                if (l.format == PixelFormat32bppPARGB)
                    c = qUnpremultiply(c);
                dst[x] = c;
            }
        }
    }
    // Frees the internal buffer as well, so a Scan0 that came from it is invalid from here on.
    m_lock.reset();
    return Ok;
}

// A GDI bitmap is made without transparency by blending the image over the background colour. The
// alpha of the background itself is not used.
Status Bitmap::GetHBITMAP(const Color& background, CBitmap* out) const
{
    if (!out)
        return InvalidParameter;
    if (m_image.isNull())
        return WrongState;
    QImage img(m_image.size(), QImage::Format_RGB32);
    img.fill(QColor(background.GetR(), background.GetG(), background.GetB()));
    {
        // The inner block ends the painter before img is passed on; an image should not be handed
        // over while a painter is still active on it.
        QPainter p(&img);
        p.drawImage(0, 0, m_image);
    }
    return out->FromImage(img) ? Ok : OutOfMemory;
}

std::unique_ptr<Bitmap> Bitmap::FromHBITMAP(const CBitmap* bitmap, const CPalette*)
{
    if (!bitmap || bitmap->m_image.isNull())
        return nullptr;
    auto b = std::unique_ptr<Bitmap>(new Bitmap);
    // The detour through RGB32 drops whatever is in the alpha byte and makes each pixel opaque.
    // The second step restores the ARGB32 layout that the other methods rely on.
    b->m_image = bitmap->m_image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
    b->m_format = PixelFormat32bppRGB;
    return b;
}

Status ImageAttributes::SetColorKey(const Color& low, const Color& high, ColorAdjustType)
{
    m_keyed = true;
    m_low = low;
    m_high = high;
    return Ok;
}

Status ImageAttributes::ClearColorKey(ColorAdjustType)
{
    m_keyed = false;
    return Ok;
}

// Both limits are inclusive and the three colour channels must all lie in range; alpha plays no
// part. With low (250, 0, 250) and high (255, 5, 255), the colour (252, 3, 255) matches and (252,
// 6, 255) does not.
bool ImageAttributes::IsKeyed(QRgb c) const
{
    return m_keyed && qRed(c) >= m_low.GetR() && qRed(c) <= m_high.GetR() && qGreen(c) >= m_low.GetG() &&
           qGreen(c) <= m_high.GetG() && qBlue(c) >= m_low.GetB() && qBlue(c) <= m_high.GetB();
}

Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags, ColorAdjustType)
{
    if (!matrix || flags < ColorMatrixFlagsDefault || flags > ColorMatrixFlagsAltGray)
        return InvalidParameter;
    // The matrix is copied, so the caller's object need not outlive this call.
    m_matrix = *matrix;
    m_matrixFlags = flags;
    m_hasMatrix = true;
    return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType)
{
    m_hasMatrix = false;
    return Ok;
}

// Multiplies the colour, as a row of red, green, blue, alpha and a constant 1, by the matrix. The
// constant makes the fifth row an offset: with an otherwise identity matrix and 0.2 in m[4][0],
// red 102 becomes 0.4 + 0.2 = 0.6, stored as 153. The fifth column is not read.
QRgb ImageAttributes::ApplyMatrix(QRgb c) const
{
    if (!m_hasMatrix)
        return c;
    if (m_matrixFlags == ColorMatrixFlagsSkipGrays && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c))
        return c;
    const float in[5] = {qRed(c) / 255.0f, qGreen(c) / 255.0f, qBlue(c) / 255.0f, qAlpha(c) / 255.0f, 1.0f};
    int out[4];
    for (int j = 0; j < 4; ++j) {
        float v = 0;
        for (int i = 0; i < 5; ++i)
            v += in[i] * m_matrix.m[i][j];
        // Clamped before scaling because sums outside 0 to 1 would not fit a channel.
        out[j] = int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }
    return qRgba(out[0], out[1], out[2], out[3]);
}

// Changes the image in place and expects 32-bit pixels, which DrawImage provides by converting
// first. The colour key is tested against the original colour, before the matrix; a match becomes
// fully transparent and skips the matrix.
void ImageAttributes::Apply(QImage& image) const
{
    if (!m_keyed && !m_hasMatrix)
        return;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = IsKeyed(line[x]) ? 0 : ApplyMatrix(line[x]);
    }
}

QBrush SolidBrush::ToQBrush() const { return QBrush(ToQColor(m_color)); }

// Reduces the rectangle to a start and an end point, which is all that ToQBrush needs. Modes other
// than the three named here run from left to right.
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

// Picks the colour stops from one of three sources in this order: interpolation colours, blend
// factors, then the plain pair of colours.
QBrush LinearGradientBrush::ToQBrush() const
{
    QLinearGradient g(m_p1.X, m_p1.Y, m_p2.X, m_p2.Y);
    if (!m_colors.empty()) {
        for (std::size_t i = 0; i < m_colors.size(); ++i)
            g.setColorAt(m_positions[i], ToQColor(m_colors[i]));
    } else if (!m_factors.empty()) {
        // Each factor blends the two colours at its position.
        for (std::size_t i = 0; i < m_factors.size(); ++i) {
            const double f = std::clamp(double(m_factors[i]), 0.0, 1.0);
            // Linear mix per channel, alpha included: from 0 to 200 with factor 0.25 gives 50. A
            // factor of 0 is the first colour and 1 the second.
            auto ch = [&](int a, int b) { return int(std::lround(a + (b - a) * f)); };
            g.setColorAt(m_positions[i], QColor(ch(m_c1.GetR(), m_c2.GetR()), ch(m_c1.GetG(), m_c2.GetG()),
                                                ch(m_c1.GetB(), m_c2.GetB()), ch(m_c1.GetA(), m_c2.GetA())));
        }
    } else {
        g.setColorAt(0, ToQColor(m_c1));
        g.setColorAt(1, ToQColor(m_c2));
    }
    switch (m_wrap) {
    case WrapModeClamp: g.setSpread(QGradient::PadSpread); break;
    case WrapModeTileFlipX:
    case WrapModeTileFlipXY: g.setSpread(QGradient::ReflectSpread); break;
    default: g.setSpread(QGradient::RepeatSpread); break;
    }
    return QBrush(g);
}

Status LinearGradientBrush::SetWrapMode(WrapMode mode)
{
    if (mode < WrapModeTile || mode > WrapModeClamp)
        return InvalidParameter;
    m_wrap = mode;
    return Ok;
}

namespace {
// Positions must start at exactly 0, end at exactly 1 and not decrease in between, so at least two
// are needed. Both setters below depend on this before they copy anything.
bool PositionsHold(const REAL* positions, INT count)
{
    if (!positions || count < 2 || positions[0] != 0.0f || positions[count - 1] != 1.0f)
        return false;
    for (INT i = 1; i < count; ++i)
        if (positions[i] < positions[i - 1])
            return false;
    return true;
}
}  // namespace

Status LinearGradientBrush::SetBlend(const REAL* factors, const REAL* positions, INT count)
{
    if (!factors || !PositionsHold(positions, count))
        return InvalidParameter;
    m_factors.assign(factors, factors + count);
    m_positions.assign(positions, positions + count);
    // Factors and interpolation colours share m_positions, so setting one clears the other.
    // Otherwise ToQBrush could index positions that belong to a list of another length.
    m_colors.clear();
    return Ok;
}

Status LinearGradientBrush::SetInterpolationColors(const Color* colors, const REAL* positions, INT count)
{
    if (!colors || !PositionsHold(positions, count))
        return InvalidParameter;
    m_colors.assign(colors, colors + count);
    m_positions.assign(positions, positions + count);
    m_factors.clear();
    return Ok;
}

Status LinearGradientBrush::SetLinearColors(const Color& c1, const Color& c2)
{
    // The pair serves as the two ends of the blend factors too, so existing factors stay and apply
    // to the new colours. While interpolation colours are set, the pair is not used.
    m_c1 = c1;
    m_c2 = c2;
    return Ok;
}

HatchBrush::HatchBrush(HatchStyle style, const Color& fore, const Color& back)
{
    // An unknown style leaves m_tile null, and ToQBrush then returns an empty brush that paints
    // nothing.
    if (style < HatchStyleHorizontal || style > HatchStyleDiagonalCross) {
        m_status = InvalidParameter;
        return;
    }
    // The same rows as the GDI hatches: bit 7 is the leftmost pixel.
    m_tile = QImage(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y) {
        const BYTE row = vx::HatchRow(int(style), y);
        // Moves one bit from left to right: for a row of 0x81 the pixels 0 and 7 get the fore
        // colour and the six between them the back colour.
        for (int x = 0; x < 8; ++x)
            m_tile.setPixel(x, y, (row & (0x80 >> x)) ? fore.GetValue() : back.GetValue());
    }
}

QBrush HatchBrush::ToQBrush() const { return m_tile.isNull() ? QBrush() : QBrush(m_tile); }

TextureBrush::TextureBrush(const Bitmap* image, WrapMode mode)
{
    // Only plain tiling is supported. A null pointer is reported as InvalidParameter, another wrap
    // mode on a valid image as NotImplemented.
    if (!image || image->Image().isNull() || mode != WrapModeTile) {
        m_status = image ? NotImplemented : InvalidParameter;
        return;
    }
    // QImage shares its pixels until one side is written, so this is cheap, and later changes to
    // the bitmap do not show in the brush.
    m_image = image->Image();
}

Status TextureBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    return m_transform.Translate(dx, dy, order);
}

Status TextureBrush::SetTransform(const Matrix* m)
{
    if (!m)
        return InvalidParameter;
    m_transform = *m;
    return Ok;
}

QBrush TextureBrush::ToQBrush() const
{
    if (m_image.isNull())
        return QBrush();
    QBrush b(m_image);
    b.setTransform(m_transform.ToQTransform());
    return b;
}

Status Pen::SetDashPattern(const REAL* pattern, INT count)
{
    // The entries are pairs of dash and gap, which is also what QPen expects, so an odd count is
    // refused.
    if (!pattern || count < 2 || count % 2)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i)
        if (!(pattern[i] > 0))
            return InvalidParameter;
    m_pattern.assign(pattern, pattern + count);
    m_dash = DashStyleCustom;
    return Ok;
}

// Builds a fresh QPen from the settings. Caps and joins without a case of their own fall back to
// flat and miter.
QPen Pen::ToQPen() const
{
    QPen p(ToQColor(m_color));
    p.setWidthF(m_width);
    // One cap for both ends: the end cap wins when they differ.
    switch (m_endCap) {
    case LineCapSquare: p.setCapStyle(Qt::SquareCap); break;
    case LineCapRound: p.setCapStyle(Qt::RoundCap); break;
    default: p.setCapStyle(Qt::FlatCap); break;
    }
    switch (m_join) {
    case LineJoinBevel: p.setJoinStyle(Qt::BevelJoin); break;
    case LineJoinRound: p.setJoinStyle(Qt::RoundJoin); break;
    default: p.setJoinStyle(Qt::MiterJoin); break;
    }
    p.setMiterLimit(m_miter);
    // Lengths are in units of the pen width, as QPen counts them: {3, 1} with a width of 2 draws 6
    // and skips 2.
    QList<qreal> dashes;
    switch (m_dash) {
    case DashStyleDash: dashes = {3, 1}; break;
    case DashStyleDot: dashes = {1, 1}; break;
    case DashStyleDashDot: dashes = {3, 1, 1, 1}; break;
    case DashStyleDashDotDot: dashes = {3, 1, 1, 1, 1, 1}; break;
    case DashStyleCustom:
        for (REAL v : m_pattern)
            dashes.append(v);
        break;
    default: break;
    }
    // Setting a pattern would switch the pen to a custom dash style, so a solid pen, whose list is
    // empty, must not reach it.
    if (!dashes.isEmpty())
        p.setDashPattern(dashes);
    return p;
}

Graphics::Graphics(Bitmap* target) : m_bitmap(target)
{
    if (!target || target->Image().isNull())
        m_status = InvalidParameter;
}

Graphics::Graphics(CDC* dc) : m_dc(dc)
{
    if (!dc) {
        m_status = InvalidParameter;
        return;
    }
    // The DC's origins become a fixed shift: viewport (10, 20) and window (0, 5) give a
    // translation by (10, 15). They are read once here, so later changes of origin on the DC do
    // not move this object's drawing.
    const CPoint vp = dc->GetViewportOrg(), win = dc->GetWindowOrg();
    m_base = QTransform::fromTranslate(vp.x - win.x, vp.y - win.y);
}

Graphics::~Graphics() = default;

// Opens the painter on the bitmap or on the DC and applies the stored state. A true result obliges
// the caller to call End; after false nothing is left open and End must not be called.
bool Graphics::Begin(QPainter& p)
{
    if (m_status == InvalidParameter)
        return false;
    if (m_bitmap) {
        if (m_bitmap->Image().isNull() || !p.begin(&m_bitmap->Image()))
            return false;
    } else if (!m_dc || !m_dc->BeginPainting(p)) {
        return false;
    }
    Prepare(p);
    return true;
}

// Puts transform, clip, quality hints and composition mode on a painter that is already active.
// Begin uses it for its own painters and DrawImage for the document painter.
void Graphics::Prepare(QPainter& p) const
{
    // The DC's painter already carries its band offset; ours comes on top.
    const QTransform device = p.transform();
    if (m_clipped) {
        // The clip path is stored with world and base transforms already applied, so it is set
        // under the device transform alone; the world transform comes after it, or it would count
        // twice.
        p.setTransform(device);
        // Clipping already present on the painter is narrowed, not replaced, so drawing cannot
        // leave the area the DC allows.
        p.setClipPath(m_clip, p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    // Qt applies the left factor first: world coordinates, then the DC origin shift, then the
    // device offset.
    p.setTransform(m_world * m_base * device);
    const bool aa = m_smoothing == SmoothingModeHighQuality || m_smoothing == SmoothingModeAntiAlias;
    p.setRenderHint(QPainter::Antialiasing, aa);
    const bool smooth = m_interpolation != InterpolationModeNearestNeighbor && m_interpolation != InterpolationModeLowQuality;
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    if (m_compositing == CompositingModeSourceCopy)
        p.setCompositionMode(QPainter::CompositionMode_Source);
}

void Graphics::End(QPainter& p)
{
    // The painter has to finish before the DC is told that painting is over.
    p.end();
    if (m_dc)
        m_dc->EndPainting();
}

Status Graphics::SetSmoothingMode(SmoothingMode mode)
{
    if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias)
        return InvalidParameter;
    m_smoothing = mode;
    return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode)
{
    if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic)
        return InvalidParameter;
    m_interpolation = mode;
    return Ok;
}

Status Graphics::SetCompositingMode(CompositingMode mode)
{
    if (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy)
        return InvalidParameter;
    m_compositing = mode;
    return Ok;
}

// Pixel and display units are both drawn as pixels, so accepting them changes no state.
Status Graphics::SetPageUnit(Unit unit) { return unit == UnitPixel || unit == UnitDisplay ? Ok : NotImplemented; }

Status Graphics::SetTransform(const Matrix* m)
{
    if (!m)
        return InvalidParameter;
    m_world = m->ToQTransform();
    return Ok;
}

Status Graphics::GetTransform(Matrix* m) const
{
    if (!m)
        return InvalidParameter;
    // Returns the world transform alone; the shift taken from the DC stays internal.
    m->SetQTransform(m_world);
    return Ok;
}

Status Graphics::ResetTransform()
{
    m_world.reset();
    return Ok;
}

// Prepending makes the new matrix act before the existing one, appending after it. With a world
// shift of 10 in x and a scale of 2, the point x = 5 lands at 5 * 2 + 10 = 20 when prepended and
// at (5 + 10) * 2 = 30 when appended. The translate, scale and rotate methods all go through here.
Status Graphics::MultiplyTransform(const Matrix* m, MatrixOrder order)
{
    if (!m)
        return InvalidParameter;
    m_world = order == MatrixOrderPrepend ? m->ToQTransform() * m_world : m_world * m->ToQTransform();
    return Ok;
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    Matrix m;
    m.Translate(dx, dy);
    return MultiplyTransform(&m, order);
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order)
{
    Matrix m;
    m.Scale(sx, sy);
    return MultiplyTransform(&m, order);
}

Status Graphics::RotateTransform(REAL angle, MatrixOrder order)
{
    Matrix m;
    m.Rotate(angle);
    return MultiplyTransform(&m, order);
}

// Expects a path already mapped through world and base transforms, as both SetClip overloads pass
// it. Because of that, a later change of the world transform leaves the clip where it was.
Status Graphics::CombineClip(const QPainterPath& path, CombineMode mode)
{
    if (mode == CombineModeReplace) {
        m_clip = path;
        m_clipped = true;
        return Ok;
    }
    // Without a clip everything is visible: a rectangle far beyond any surface stands for it.
    QPainterPath all;
    all.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
    // With no clip set, excluding a path leaves everything around it, and complement gives an
    // empty area, so nothing is drawn afterwards.
    const QPainterPath cur = m_clipped ? m_clip : all;
    switch (mode) {
    case CombineModeIntersect: m_clip = cur.intersected(path); break;
    case CombineModeUnion: m_clip = cur.united(path); break;
    case CombineModeXor: m_clip = cur.united(path).subtracted(cur.intersected(path)); break;
    case CombineModeExclude: m_clip = cur.subtracted(path); break;
    case CombineModeComplement: m_clip = path.subtracted(cur); break;
    default: return InvalidParameter;
    }
    // A separate flag is needed because an empty path is a valid clip that hides everything,
    // unlike having no clip.
    m_clipped = true;
    return Ok;
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode)
{
    if (!path)
        return InvalidParameter;
    return CombineClip((m_world * m_base).map(path->ToQPath()), mode);
}

Status Graphics::SetClip(const RectF& r, CombineMode mode)
{
    QPainterPath p;
    p.addRect(QRectF(r.X, r.Y, r.Width, r.Height));
    return CombineClip((m_world * m_base).map(p), mode);
}

Status Graphics::ResetClip()
{
    m_clipped = false;
    m_clip = QPainterPath();
    return Ok;
}

Status Graphics::Clear(const Color& c)
{
    QPainter p;
    if (!Begin(p))
        return WrongState;
    // Source mode overwrites the pixels, alpha included; blending a transparent colour over them
    // would change nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The rectangle is meant in device terms, so the transform is dropped. The clip was set in
    // Begin and still limits what is cleared.
    p.resetTransform();
    p.fillRect(QRect(-100000, -100000, 200000, 200000), ToQColor(c));
    End(p);
    return Ok;
}

Status Graphics::FillQPath(const Brush* brush, const QPainterPath& path)
{
    if (!brush)
        return InvalidParameter;
    QPainter p;
    if (!Begin(p))
        return WrongState;
    QPainterPath shape;
    // A brush may limit painting to a shape of its own; the filled area is then the overlap of the
    // two. The path and that shape are combined before the world transform applies.
    const QPainterPath area = brush->PaintsOnlyInside(&shape) ? path.intersected(shape) : path;
    p.fillPath(area, brush->ToQBrush());
    End(p);
    return Ok;
}

Status Graphics::StrokeQPath(const Pen* pen, const QPainterPath& path)
{
    if (!pen)
        return InvalidParameter;
    QPainter p;
    if (!Begin(p))
        return WrongState;
    p.strokePath(path, pen->ToQPen());
    End(p);
    return Ok;
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h)
{
    return FillRectangle(brush, RectF(REAL(x), REAL(y), REAL(w), REAL(h)));
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& r)
{
    QPainterPath path;
    path.addRect(QRectF(r.X, r.Y, r.Width, r.Height));
    return FillQPath(brush, path);
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& r)
{
    QPainterPath path;
    path.addEllipse(QRectF(r.X, r.Y, r.Width, r.Height));
    return FillQPath(brush, path);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    if (!path)
        return InvalidParameter;
    return FillQPath(brush, path->ToQPath());
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* pts, INT count, FillMode mode)
{
    if (!pts || count < 3)
        return InvalidParameter;
    GraphicsPath path(mode);
    path.AddPolygon(pts, count);
    return FillPath(brush, &path);
}

Status Graphics::FillPie(const Brush* brush, const RectF& r, REAL startAngle, REAL sweepAngle)
{
    GraphicsPath path;
    // A refused arc or pie ends the call before a painter is opened, and its status goes to the
    // caller.
    if (const Status s = path.AddPie(r, startAngle, sweepAngle); s != Ok)
        return s;
    return FillPath(brush, &path);
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    QPainterPath path(QPointF(x1, y1));
    path.lineTo(x2, y2);
    return StrokeQPath(pen, path);
}

Status Graphics::DrawLines(const Pen* pen, const PointF* pts, INT count)
{
    if (!pts || count < 2)
        return InvalidParameter;
    GraphicsPath path;
    path.AddLines(pts, count);
    return DrawPath(pen, &path);
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& r)
{
    QPainterPath path;
    path.addRect(QRectF(r.X, r.Y, r.Width, r.Height));
    return StrokeQPath(pen, path);
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& r)
{
    QPainterPath path;
    path.addEllipse(QRectF(r.X, r.Y, r.Width, r.Height));
    return StrokeQPath(pen, path);
}

Status Graphics::DrawArc(const Pen* pen, const RectF& r, REAL startAngle, REAL sweepAngle)
{
    GraphicsPath path;
    if (const Status s = path.AddArc(r, startAngle, sweepAngle); s != Ok)
        return s;
    return DrawPath(pen, &path);
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& p1, const PointF& c1, const PointF& c2, const PointF& p2)
{
    GraphicsPath path;
    path.AddBezier(p1, c1, c2, p2);
    return DrawPath(pen, &path);
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* pts, INT count)
{
    if (!pts || count < 2)
        return InvalidParameter;
    GraphicsPath path;
    // Two points form no area, so they are drawn as a single line instead of a closed polygon.
    if (count == 2)
        path.AddLines(pts, count);
    else
        path.AddPolygon(pts, count);
    return DrawPath(pen, &path);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    if (!path)
        return InvalidParameter;
    return StrokeQPath(pen, path->ToQPath());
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
    return DrawImage(image, RectF(REAL(dest.X), REAL(dest.Y), REAL(dest.Width), REAL(dest.Height)), REAL(sx),
                     REAL(sy), REAL(sw), REAL(sh), unit, attributes);
}

Status Graphics::DrawImage(const Bitmap* image, const RectF& dest)
{
    if (!image)
        return InvalidParameter;
    return DrawImage(image, dest, 0, 0, REAL(image->GetWidth()), REAL(image->GetHeight()), UnitPixel);
}

// The other DrawImage overloads end here. It cuts the source rectangle to the image, scales the
// destination to match, applies the attributes to the cut part and draws it.
Status Graphics::DrawImage(const Bitmap* image, const RectF& dest, REAL sx, REAL sy, REAL sw, REAL sh, Unit unit,
                           const ImageAttributes* attributes)
{
    if (!image || image->Image().isNull() || unit != UnitPixel)
        return InvalidParameter;
    // An empty source or destination counts as success with nothing to draw; it also keeps the
    // divisions below away from zero.
    if (!(sw > 0) || !(sh > 0) || dest.Width == 0 || dest.Height == 0)
        return Ok;
    // Whole source pixels; a clipped source keeps its share of the destination.
    const QRect src = QRectF(sx, sy, sw, sh).toAlignedRect().intersected(image->Image().rect());
    if (src.isEmpty())
        return Ok;
    // The whole source is shared, not copied: a page's picture can be a hundred megabytes.
    QImage part = src == image->Image().rect() ? image->Image() : image->Image().copy(src);
    part = std::move(part).convertToFormat(QImage::Format_ARGB32);
    // Apply writes through scanLine, which detaches shared pixels first, so the caller's bitmap
    // keeps its colours.
    if (attributes)
        attributes->Apply(part);
    const double fx = double(dest.Width) / sw;
    const double fy = double(dest.Height) / sh;
    // Suppose sx is -10, sw 100, and the image 50 wide, drawn to X 0 with width 200. Then fx is 2,
    // the source is cut to 0 to 50, and the target starts at (0 + 10) * 2 = 20 with width 100.
    const QRectF target(dest.X + (src.x() - sx) * fx, dest.Y + (src.y() - sy) * fy, src.width() * fx, src.height() * fy);
    // On a page the image goes straight into the document: a recorded drawing would encode
    // the whole image once more on every page.
    if (m_dc && m_status != InvalidParameter) {
        if (QPainter* doc = m_dc->GetDocumentPainter()) {
            // The document painter stays in use after this call, so what Prepare changes must be
            // undone.
            doc->save();
            Prepare(*doc);
            doc->drawImage(target, part);
            doc->restore();
            return Ok;
        }
    }
    QPainter p;
    if (!Begin(p))
        return WrongState;
    p.drawImage(target, part);
    End(p);
    return Ok;
}

// The returned state is the depth of the stack after the push, counted from 1, so 0 is free to
// mean an invalid state.
Graphics::GraphicsState Graphics::Save()
{
    m_saved.push_back({m_world, m_clipped, m_clip, m_smoothing, m_interpolation, m_compositing, m_textHint});
    return GraphicsState(m_saved.size());
}

// Goes back to the given state and drops it together with those saved after it. After three saves,
// Restore(2) leaves only state 1, and 2 and 3 are refused until saved anew.
Status Graphics::Restore(GraphicsState state)
{
    if (state == 0 || state > m_saved.size())
        return InvalidParameter;
    const Saved& s = m_saved[state - 1];
    m_world = s.world;
    m_clipped = s.clipped;
    m_clip = s.clip;
    m_smoothing = s.smoothing;
    m_interpolation = s.interpolation;
    m_compositing = s.compositing;
    m_textHint = s.textHint;
    // Must come last, because s refers to an element that this removes.
    m_saved.resize(state - 1);
    return Ok;
}

} // namespace Gdiplus
