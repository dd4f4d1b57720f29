// The part of GDI+ the image code calls: ARGB colours, bitmaps over QImage (from files,
// memory and DIBs, flipped and turned), a colour key, and a Graphics that fills, strokes and
// draws images into a bitmap with anti-aliasing and interpolation modes.
#pragma once

#include "vx/dib.h"

#include <QtGui/QBrush>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include <memory>
#include <vector>

namespace Gdiplus {

// Ok is zero, so a Status tested as a truth value reads true on failure. The values are plain ints
// in an unscoped enum, so a changed number also changes what callers that store or log them see.
enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
};

using ARGB = DWORD;
using REAL = float;

// One packed word, 0xAARRGGBB: Color(255, 128, 0) is 0xFFFF8000. The three-part constructor makes
// the colour opaque, the four-part one takes alpha first, and the explicit ARGB one takes the word
// as it is, so a COLORREF passed there would swap red and blue.
class Color {
public:
    Color() = default;
    Color(BYTE r, BYTE g, BYTE b) : m_argb(0xFF000000u | DWORD(r) << 16 | DWORD(g) << 8 | b) {}
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : m_argb(DWORD(a) << 24 | DWORD(r) << 16 | DWORD(g) << 8 | b) {}
    explicit Color(ARGB argb) : m_argb(argb) {}
    BYTE GetA() const { return BYTE(m_argb >> 24); }
    BYTE GetR() const { return BYTE(m_argb >> 16); }
    BYTE GetG() const { return BYTE(m_argb >> 8); }
    BYTE GetB() const { return BYTE(m_argb); }
    ARGB GetValue() const { return m_argb; }
    // Alpha is lost here, because a COLORREF holds only red, green and blue, with red in the
    // lowest byte: 0x80FF8000 gives 0x000080FF.
    COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }
    // The result is opaque whatever alpha the colour had before, so a round trip through COLORREF
    // does not keep a translucent colour.
    void SetFromCOLORREF(COLORREF c) { m_argb = 0xFF000000u | DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c); }
    static Color MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) { return Color(a, r, g, b); }

private:
    // Opaque black until set, not transparent: a default Color drawn somewhere covers what is
    // below it.
    ARGB m_argb = 0xFF000000u;
};

// Holds a size, unlike RECT, which holds the right and bottom edges: X 10 with Width 5 covers
// pixels 10 to 14. Convert a RECT with right - left and bottom - top.
struct Rect {
    INT X = 0, Y = 0, Width = 0, Height = 0;
    Rect() = default;
    Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
};
struct RectF {
    REAL X = 0, Y = 0, Width = 0, Height = 0;
    RectF() = default;
    RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
};
struct PointF {
    REAL X = 0, Y = 0;
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
};

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4, UnitDocument = 5, UnitMillimeter = 6 };
enum SmoothingMode { SmoothingModeInvalid = -1, SmoothingModeDefault = 0, SmoothingModeHighSpeed = 1,
                     SmoothingModeHighQuality = 2, SmoothingModeNone = 3, SmoothingModeAntiAlias = 4 };
enum InterpolationMode { InterpolationModeInvalid = -1, InterpolationModeDefault = 0, InterpolationModeLowQuality = 1,
                         InterpolationModeHighQuality = 2, InterpolationModeBilinear = 3, InterpolationModeBicubic = 4,
                         InterpolationModeNearestNeighbor = 5, InterpolationModeHighQualityBilinear = 6,
                         InterpolationModeHighQualityBicubic = 7 };
// The number counts quarter turns in its low two bits, and 4 adds a left-right flip after the
// turn. The two aliases hold because a half turn reverses both axes and the flip then puts x back,
// which leaves only y reversed.
enum RotateFlipType {
    RotateNoneFlipNone = 0, Rotate90FlipNone = 1, Rotate180FlipNone = 2, Rotate270FlipNone = 3,
    RotateNoneFlipX = 4, Rotate90FlipX = 5, Rotate180FlipX = 6, Rotate270FlipX = 7,
    RotateNoneFlipY = Rotate180FlipX, Rotate180FlipY = RotateNoneFlipX,
};

// Bitmaps hold their pixels as non-premultiplied ARGB32.
class Bitmap {
public:
    Bitmap(INT width, INT height);
    explicit Bitmap(const QImage& image);
    // A DIB as GDI hands it over: the info header with its colour table, and the bits.
    Bitmap(const BITMAPINFO* info, const void* bits);
    static std::unique_ptr<Bitmap> FromFile(const WCHAR* path);
    static std::unique_ptr<Bitmap> FromMemory(const void* data, std::size_t size);
    static std::unique_ptr<Bitmap> FromDib(const vx::Dib& dib);

    // The constructors cannot return a result, so whether a picture was taken in has to be read
    // here after construction.
    Status GetLastStatus() const { return m_status; }
    UINT GetWidth() const { return UINT(m_image.width()); }
    UINT GetHeight() const { return UINT(m_image.height()); }
    Status GetPixel(INT x, INT y, Color* color) const;
    Status SetPixel(INT x, INT y, const Color& color);
    Status RotateFlip(RotateFlipType type);
    Status SetResolution(REAL xdpi, REAL ydpi);
    REAL GetHorizontalResolution() const;
    REAL GetVerticalResolution() const;
    // Gives direct access to the stored pixels. Changes made through it do not touch m_status, and
    // replacing the image must keep the ARGB32 format that the class promises.
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

private:
    // Private, so code outside the class cannot make a Bitmap without pixels. It starts with a
    // null image, hence 0 x 0, and yet with status Ok; std::make_unique cannot reach it either.
    Bitmap() = default;
    QImage m_image;
    Status m_status = Ok;
};
using Image = Bitmap;

// Pixels whose red, green and blue each lie between the low and high key are left out.
class ImageAttributes {
public:
    Status SetColorKey(const Color& low, const Color& high);
    Status ClearColorKey();
    bool HasColorKey() const { return m_keyed; }
    bool IsKeyed(QRgb c) const;

private:
    // This flag, not the colours, says whether a key is set: the two colours start as opaque
    // black, which is a valid key of its own.
    bool m_keyed = false;
    Color m_low, m_high;
};

// Brushes describe a fill and hand out a QBrush by value, so the painter does not keep a reference
// to the object. The virtual destructor lets a derived brush be deleted through this type.
class Brush {
public:
    virtual ~Brush() = default;
    virtual QBrush ToQBrush() const = 0;
};
class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& c) : m_color(c) {}
    QBrush ToQBrush() const override;

private:
    Color m_color;
};
enum LinearGradientMode { LinearGradientModeHorizontal = 0, LinearGradientModeVertical = 1,
                          LinearGradientModeForwardDiagonal = 2, LinearGradientModeBackwardDiagonal = 3 };
// Colours run from the first to the second across the rectangle and repeat beyond it.
class LinearGradientBrush : public Brush {
public:
    // The rectangle and mode are not stored: this constructor has to reduce them to the two end
    // points and colours that both constructors share.
    LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, LinearGradientMode mode);
    LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2);
    QBrush ToQBrush() const override;

private:
    PointF m_p1, m_p2;
    Color m_c1, m_c2;
};

class Pen {
public:
    explicit Pen(const Color& c, REAL width = 1.0f) : m_color(c), m_width(width) {}
    QPen ToQPen() const;

private:
    Color m_color;
    REAL m_width;
};

// Draws into a bitmap through a QPainter held for the life of the object. The target must outlive
// it, since Qt does not allow a paint device to go away under an active painter. It cannot be
// copied, as two objects cannot share one painter.
class Graphics {
public:
    explicit Graphics(Bitmap* target);
    // The pointer is non-null whenever this returns, so testing it says nothing about whether the
    // target can be drawn on; ask GetLastStatus for that.
    static std::unique_ptr<Graphics> FromImage(Bitmap* target) { return std::make_unique<Graphics>(target); }
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    Status GetLastStatus() const { return m_status; }
    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return m_smoothing; }
    Status SetInterpolationMode(InterpolationMode mode);
    InterpolationMode GetInterpolationMode() const { return m_interpolation; }
    // Only pixels are kept as units.
    Status SetPageUnit(Unit unit);
    Status Clear(const Color& c);
    Status FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h);
    Status FillRectangle(const Brush* brush, const RectF& r);
    Status FillEllipse(const Brush* brush, const RectF& r);
    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawRectangle(const Pen* pen, const RectF& r);
    Status DrawEllipse(const Pen* pen, const RectF& r);
    Status DrawImage(const Bitmap* image, INT x, INT y);
    Status DrawImage(const Bitmap* image, const Rect& dest);
    // The source rectangle (srcUnit must be pixels) stretched into the destination.
    Status DrawImage(const Bitmap* image, const Rect& dest, INT srcx, INT srcy, INT srcwidth, INT srcheight,
                     Unit srcUnit, const ImageAttributes* attributes = nullptr);

private:
    void Apply();
    std::unique_ptr<QPainter> m_painter;
    Status m_status = Ok;
    // The modes are kept beside the painter so that the getters return exactly the mode that was
    // set, which the coarser render hints of QPainter could not give back.
    SmoothingMode m_smoothing = SmoothingModeDefault;
    InterpolationMode m_interpolation = InterpolationModeDefault;
};

} // namespace Gdiplus
