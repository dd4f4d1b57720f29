// The part of GDI+ the drawing code calls: ARGB colours, bitmaps over QImage (from files,
// memory and DIBs, flipped and turned, locked for direct access), image attributes (colour key,
// colour matrix), matrices, paths, solid, gradient and texture brushes, and a Graphics that
// fills, strokes and draws images into a bitmap or through a CDC, with transforms, clipping,
// anti-aliasing and interpolation modes.
#pragma once

#include "vx/gdi/dib.h"

#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

#include <QtGui/QBrush>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include <memory>
#include <vector>

class CDC;
class CBitmap;
class CPalette;

namespace Gdiplus {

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
    COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }
    void SetFromCOLORREF(COLORREF c) { m_argb = 0xFF000000u | DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c); }
    static Color MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) { return Color(a, r, g, b); }

private:
    ARGB m_argb = 0xFF000000u;
};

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
struct Point {
    INT X = 0, Y = 0;
    Point() = default;
    Point(INT x, INT y) : X(x), Y(y) {}
};

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4, UnitDocument = 5, UnitMillimeter = 6 };
enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };
enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
enum CombineMode { CombineModeReplace = 0, CombineModeIntersect = 1, CombineModeUnion = 2, CombineModeXor = 3,
                   CombineModeExclude = 4, CombineModeComplement = 5 };
enum WrapMode { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3,
                WrapModeClamp = 4 };
enum LineCap { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2, LineCapTriangle = 3 };
enum DashCap { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };
enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
enum DashStyle { DashStyleSolid = 0, DashStyleDash = 1, DashStyleDot = 2, DashStyleDashDot = 3,
                 DashStyleDashDotDot = 4, DashStyleCustom = 5 };
enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };

// Pixel formats: the ones a bitmap can be made in or locked as.
using PixelFormat = INT;
constexpr PixelFormat PixelFormat1bppIndexed = 0x00030101;
constexpr PixelFormat PixelFormat4bppIndexed = 0x00030402;
constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
constexpr PixelFormat PixelFormat16bppRGB555 = 0x00021005;
constexpr PixelFormat PixelFormat16bppRGB565 = 0x00021006;
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };

struct BitmapData {
    UINT Width = 0;
    UINT Height = 0;
    INT Stride = 0;
    ::Gdiplus::PixelFormat PixelFormat = 0;
    void* Scan0 = nullptr;
    UINT_PTR Reserved = 0;
};

// A 3x2 affine matrix used with row vectors: a point (x, y) becomes
// (x m11 + y m21 + dx, x m12 + y m22 + dy). Prepend applies the new operation first.
class Matrix {
public:
    Matrix() = default;
    Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : m_t(m11, m12, m21, m22, dx, dy) {}
    // The matrix that maps rect onto the parallelogram of three points (top-left, top-right,
    // bottom-left).
    Matrix(const RectF& rect, const PointF* dstplg);
    Status Translate(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status Scale(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    // Degrees, clockwise on a y-down surface.
    Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend);
    Status Shear(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status Multiply(const Matrix* other, MatrixOrder order = MatrixOrderPrepend);
    Status Invert();
    Status Reset();
    Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    // m11, m12, m21, m22, dx, dy.
    Status GetElements(REAL* m) const;
    Status TransformPoints(PointF* pts, INT count = 1) const;
    BOOL IsIdentity() const { return m_t.isIdentity(); }
    BOOL IsInvertible() const { return m_t.isInvertible(); }
    const QTransform& ToQTransform() const { return m_t; }
    void SetQTransform(const QTransform& t) { m_t = t; }

private:
    void Apply(const QTransform& op, MatrixOrder order) { m_t = order == MatrixOrderPrepend ? op * m_t : m_t * op; }
    QTransform m_t;
};

class Pen;

enum FontStyle { FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleBoldItalic = 3,
                 FontStyleUnderline = 4, FontStyleStrikeout = 8 };
enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
enum StringFormatFlags { StringFormatFlagsDirectionRightToLeft = 0x0001, StringFormatFlagsNoWrap = 0x1000,
                         StringFormatFlagsLineLimit = 0x2000, StringFormatFlagsNoClip = 0x4000 };
enum TextRenderingHint { TextRenderingHintSystemDefault = 0, TextRenderingHintSingleBitPerPixelGridFit = 1,
                         TextRenderingHintSingleBitPerPixel = 2, TextRenderingHintAntiAliasGridFit = 3,
                         TextRenderingHintAntiAlias = 4, TextRenderingHintClearTypeGridFit = 5 };

// A face, an em size in a unit and a style. Text is laid out by Qt's own font matching (the
// face mapper, when installed, names the face to ask for).
class Font {
public:
    Font(const WCHAR* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
    // A GDI font description: the height is in the DC's device pixels (its absolute value,
    // taken as the em size); weight 600 and more is bold.
    Font(CDC* dc, const LOGFONTW* lf);
    Font(CDC* dc, const CFont* font);
    Status GetLastStatus() const { return m_status; }
    REAL GetSize() const { return m_size; }
    INT GetStyle() const { return m_style; }
    Unit GetUnit() const { return m_unit; }
    const QString& GetFamily() const { return m_family; }
    // The font at a resolution (dots per inch) for the unit.
    QFont ToQFont(REAL dpi) const;

private:
    void FromLogFont(const LOGFONTW* lf);
    QString m_family;
    REAL m_size = 0;
    INT m_style = FontStyleRegular;
    Unit m_unit = UnitPoint;
    Status m_status = Ok;
};

class StringFormat {
public:
    explicit StringFormat(INT flags = 0) : m_flags(flags) {}
    Status SetAlignment(StringAlignment a) { m_align = a; return Ok; }
    StringAlignment GetAlignment() const { return m_align; }
    Status SetLineAlignment(StringAlignment a) { m_lineAlign = a; return Ok; }
    StringAlignment GetLineAlignment() const { return m_lineAlign; }
    Status SetFormatFlags(INT flags) { m_flags = flags; return Ok; }
    INT GetFormatFlags() const { return m_flags; }

private:
    INT m_flags;
    StringAlignment m_align = StringAlignmentNear;
    StringAlignment m_lineAlign = StringAlignmentNear;
};

// Figures of lines, Beziers and arcs. A line, Bezier or arc continues the open figure (joined to
// its last point by a line); rectangles, ellipses, polygons and pies are closed figures of their
// own. Arc angles are degrees clockwise from the positive x axis, measured on the ellipse.
class GraphicsPath {
public:
    explicit GraphicsPath(FillMode mode = FillModeAlternate);
    GraphicsPath(const GraphicsPath&) = default;
    GraphicsPath& operator=(const GraphicsPath&) = default;
    std::unique_ptr<GraphicsPath> Clone() const { return std::make_unique<GraphicsPath>(*this); }

    Status GetLastStatus() const { return m_status; }
    Status Reset();
    Status SetFillMode(FillMode mode);
    FillMode GetFillMode() const { return m_fill; }
    Status StartFigure();
    Status CloseFigure();
    Status CloseAllFigures();

    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
    Status AddLine(const PointF& a, const PointF& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
    Status AddLine(INT x1, INT y1, INT x2, INT y2) { return AddLine(REAL(x1), REAL(y1), REAL(x2), REAL(y2)); }
    Status AddLines(const PointF* pts, INT count);
    Status AddBezier(const PointF& p1, const PointF& c1, const PointF& c2, const PointF& p2);
    Status AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
    // 3n + 1 points.
    Status AddBeziers(const PointF* pts, INT count);
    Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status AddArc(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle)
    {
        return AddArc(RectF(x, y, w, h), startAngle, sweepAngle);
    }
    Status AddArc(INT x, INT y, INT w, INT h, REAL startAngle, REAL sweepAngle)
    {
        return AddArc(RectF(REAL(x), REAL(y), REAL(w), REAL(h)), startAngle, sweepAngle);
    }
    Status AddEllipse(const RectF& rect);
    Status AddEllipse(REAL x, REAL y, REAL w, REAL h) { return AddEllipse(RectF(x, y, w, h)); }
    Status AddEllipse(INT x, INT y, INT w, INT h) { return AddEllipse(RectF(REAL(x), REAL(y), REAL(w), REAL(h))); }
    Status AddRectangle(const RectF& rect);
    Status AddRectangle(const Rect& r) { return AddRectangle(RectF(REAL(r.X), REAL(r.Y), REAL(r.Width), REAL(r.Height))); }
    Status AddRectangles(const RectF* rects, INT count);
    Status AddPolygon(const PointF* pts, INT count);
    Status AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle);
    // Appends the other path's figures; connect joins its first figure to the open one.
    Status AddPath(const GraphicsPath* other, BOOL connect);

    Status Transform(const Matrix* matrix);
    // Replaces the path by the outline of its stroke with the pen (after the matrix); the result
    // fills with the winding rule.
    Status Widen(const Pen* pen, const Matrix* matrix = nullptr, REAL flatness = 0.25f);
    // The bounds of the path after the matrix; with a pen, of what the pen would cover.
    Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
    Status GetLastPoint(PointF* last) const;
    // Points of the path: each line end, three per Bezier segment, one per figure start.
    INT GetPointCount() const { return INT(m_path.elementCount()); }
    BOOL IsVisible(REAL x, REAL y) const;
    BOOL IsOutlineVisible(REAL x, REAL y, const Pen* pen) const;

    QPainterPath ToQPath() const;

private:
    // Moves to p when a new figure starts, else joins p to the open figure.
    void Join(const QPointF& p);
    QPainterPath m_path;
    FillMode m_fill;
    bool m_open = false;  // a figure takes further lines and curves
    Status m_status = Ok;
};

enum SmoothingMode { SmoothingModeInvalid = -1, SmoothingModeDefault = 0, SmoothingModeHighSpeed = 1,
                     SmoothingModeHighQuality = 2, SmoothingModeNone = 3, SmoothingModeAntiAlias = 4 };
enum InterpolationMode { InterpolationModeInvalid = -1, InterpolationModeDefault = 0, InterpolationModeLowQuality = 1,
                         InterpolationModeHighQuality = 2, InterpolationModeBilinear = 3, InterpolationModeBicubic = 4,
                         InterpolationModeNearestNeighbor = 5, InterpolationModeHighQualityBilinear = 6,
                         InterpolationModeHighQualityBicubic = 7 };
enum RotateFlipType {
    RotateNoneFlipNone = 0, Rotate90FlipNone = 1, Rotate180FlipNone = 2, Rotate270FlipNone = 3,
    RotateNoneFlipX = 4, Rotate90FlipX = 5, Rotate180FlipX = 6, Rotate270FlipX = 7,
    RotateNoneFlipY = Rotate180FlipX, Rotate180FlipY = RotateNoneFlipX,
};

// Bitmaps hold their pixels as non-premultiplied ARGB32.
class Bitmap {
public:
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    explicit Bitmap(const QImage& image);
    // A DIB as GDI hands it over: the info header with its colour table, and the bits.
    Bitmap(const BITMAPINFO* info, const void* bits);
    static std::unique_ptr<Bitmap> FromFile(const WCHAR* path);
    static std::unique_ptr<Bitmap> FromMemory(const void* data, std::size_t size);
    static std::unique_ptr<Bitmap> FromDib(const vx::Dib& dib);

    Status GetLastStatus() const { return m_status; }
    UINT GetWidth() const { return UINT(m_image.width()); }
    UINT GetHeight() const { return UINT(m_image.height()); }
    Status GetPixel(INT x, INT y, Color* color) const;
    Status SetPixel(INT x, INT y, const Color& color);
    Status RotateFlip(RotateFlipType type);
    Status SetResolution(REAL xdpi, REAL ydpi);
    REAL GetHorizontalResolution() const;
    REAL GetVerticalResolution() const;
    // The format the bitmap was made in (pixels are kept as ARGB either way).
    PixelFormat GetPixelFormat() const { return m_format; }
    // Direct access to a rectangle of pixels in 24bppRGB, 32bppRGB, 32bppARGB or 32bppPARGB
    // (rows top-down). One lock at a time; with write access UnlockBits stores the buffer
    // back. ImageLockModeUserInputBuf uses the caller's Scan0 and Stride.
    Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data);
    Status UnlockBits(BitmapData* data);
    // A GDI bitmap of the pixels composed over the background colour.
    Status GetHBITMAP(const Color& background, CBitmap* out) const;
    static std::unique_ptr<Bitmap> FromHBITMAP(const CBitmap* bitmap, const CPalette* palette = nullptr);
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

private:
    Bitmap() = default;
    QImage m_image;
    Status m_status = Ok;
    PixelFormat m_format = PixelFormat32bppARGB;
    struct Lock {
        QRect rect;
        UINT flags = 0;
        PixelFormat format = 0;
        std::vector<BYTE> buffer;
        BYTE* scan0 = nullptr;
        INT stride = 0;
    };
    std::unique_ptr<Lock> m_lock;
};
using Image = Bitmap;

// A 5x5 colour matrix for row vectors (red, green, blue, alpha, 1) of values 0..1: row 4 adds.
struct ColorMatrix {
    REAL m[5][5]{};
};
enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };
enum ColorAdjustType { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1, ColorAdjustTypeBrush = 2,
                       ColorAdjustTypePen = 3, ColorAdjustTypeText = 4, ColorAdjustTypeCount = 5,
                       ColorAdjustTypeAny = 6 };

// Applied to the pixels an image is drawn with: pixels whose red, green and blue each lie
// between the low and high key are left out, then the colour matrix maps the others (with
// SkipGrays, pixels of equal red, green and blue stay as they are).
class ImageAttributes {
public:
    Status SetColorKey(const Color& low, const Color& high, ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorKey(ColorAdjustType type = ColorAdjustTypeDefault);
    bool HasColorKey() const { return m_keyed; }
    bool IsKeyed(QRgb c) const;
    Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                          ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
    bool HasColorMatrix() const { return m_hasMatrix; }
    // One non-premultiplied ARGB pixel through the matrix.
    QRgb ApplyMatrix(QRgb c) const;
    // Keys and maps the pixels of an ARGB32 image in place.
    void Apply(QImage& image) const;

private:
    bool m_keyed = false;
    Color m_low, m_high;
    bool m_hasMatrix = false;
    ColorMatrix m_matrix{};
    ColorMatrixFlags m_matrixFlags = ColorMatrixFlagsDefault;
};

class Brush {
public:
    virtual ~Brush() = default;
    virtual QBrush ToQBrush() const = 0;
    // A brush that paints only inside a shape gives it (world units).
    virtual bool PaintsOnlyInside(QPainterPath*) const { return false; }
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
// Colours run from the first to the second across the rectangle and repeat beyond it (the
// wrap mode: tiled, mirrored or held at the end colours).
class LinearGradientBrush : public Brush {
public:
    LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, LinearGradientMode mode);
    LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2, LinearGradientMode mode)
        : LinearGradientBrush(RectF(REAL(rect.X), REAL(rect.Y), REAL(rect.Width), REAL(rect.Height)), c1, c2, mode) {}
    LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2);
    QBrush ToQBrush() const override;
    Status SetWrapMode(WrapMode mode);
    WrapMode GetWrapMode() const { return m_wrap; }
    // factors[i] (0 = first colour, 1 = second) at positions[i] (0..1, first 0, last 1).
    Status SetBlend(const REAL* factors, const REAL* positions, INT count);
    // Colours at positions (0..1, first 0, last 1), replacing the two colours and any blend.
    Status SetInterpolationColors(const Color* colors, const REAL* positions, INT count);
    Status SetLinearColors(const Color& c1, const Color& c2);

private:
    PointF m_p1, m_p2;
    Color m_c1, m_c2;
    WrapMode m_wrap = WrapModeTile;
    std::vector<REAL> m_factors, m_positions;
    std::vector<Color> m_colors;  // interpolation colours when set
};

// Colours run from the centre colour at the centre point to the surround colours on the
// boundary (one colour, or one per boundary point blended along the edges); nothing is painted
// outside the boundary.
class PathGradientBrush : public Brush {
public:
    explicit PathGradientBrush(const GraphicsPath* path);
    PathGradientBrush(const PointF* points, INT count);
    Status GetLastStatus() const { return m_status; }
    Status SetCenterColor(const Color& c);
    Status GetCenterColor(Color* c) const;
    // The centre defaults to the centroid of the boundary.
    Status SetCenterPoint(const PointF& p);
    Status GetCenterPoint(PointF* p) const;
    // *count colours: one for the whole boundary, or up to one per boundary point (the last
    // repeats); *count is set to the number taken.
    Status SetSurroundColors(const Color* colors, INT* count);
    INT GetPointCount() const { return INT(m_points.size()); }
    // The colour at a point, transparent outside the boundary.
    QRgb ColorAt(REAL x, REAL y) const;
    QBrush ToQBrush() const override;
    bool PaintsOnlyInside(QPainterPath* shape) const override
    {
        *shape = m_shape;
        return true;
    }

private:
    void Init(const QPolygonF& poly);
    QPolygonF m_points;
    QPainterPath m_shape;
    PointF m_center;
    Color m_centerColor{0xFF000000u};
    std::vector<Color> m_surround{Color(0xFFFFFFFFu)};
    Status m_status = Ok;
};

// The six classic hatches: one-pixel lines every 8 pixels from the origin in the fore colour over
// the back colour.
enum HatchStyle { HatchStyleHorizontal = 0, HatchStyleVertical = 1, HatchStyleForwardDiagonal = 2,
                  HatchStyleBackwardDiagonal = 3, HatchStyleCross = 4, HatchStyleDiagonalCross = 5 };
class HatchBrush : public Brush {
public:
    HatchBrush(HatchStyle style, const Color& fore, const Color& back = Color(0xFF000000u));
    Status GetLastStatus() const { return m_status; }
    QBrush ToQBrush() const override;

private:
    QImage m_tile;
    Status m_status = Ok;
};

// The image repeated over the plane from the origin.
class TextureBrush : public Brush {
public:
    explicit TextureBrush(const Bitmap* image, WrapMode mode = WrapModeTile);
    Status GetLastStatus() const { return m_status; }
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status SetTransform(const Matrix* m);
    QBrush ToQBrush() const override;

private:
    QImage m_image;
    Matrix m_transform;
    Status m_status = Ok;
};

class Pen {
public:
    explicit Pen(const Color& c, REAL width = 1.0f) : m_color(c), m_width(width) {}
    QPen ToQPen() const;
    Status SetColor(const Color& c) { m_color = c; return Ok; }
    Status GetColor(Color* c) const { if (!c) return InvalidParameter; *c = m_color; return Ok; }
    Status SetWidth(REAL w) { m_width = w; return Ok; }
    REAL GetWidth() const { return m_width; }
    Status SetStartCap(LineCap cap) { m_startCap = cap; return Ok; }
    Status SetEndCap(LineCap cap) { m_endCap = cap; return Ok; }
    Status SetLineCap(LineCap start, LineCap end, DashCap) { m_startCap = start; m_endCap = end; return Ok; }
    Status SetLineJoin(LineJoin join) { m_join = join; return Ok; }
    LineJoin GetLineJoin() const { return m_join; }
    Status SetMiterLimit(REAL limit) { m_miter = limit; return Ok; }
    Status SetDashStyle(DashStyle style) { m_dash = style; return Ok; }
    DashStyle GetDashStyle() const { return m_dash; }
    // Dash and gap lengths in pen widths.
    Status SetDashPattern(const REAL* pattern, INT count);

private:
    Color m_color;
    REAL m_width;
    LineCap m_startCap = LineCapFlat;
    LineCap m_endCap = LineCapFlat;
    LineJoin m_join = LineJoinMiter;
    REAL m_miter = 10.0f;
    DashStyle m_dash = DashStyleSolid;
    std::vector<REAL> m_pattern;
};

// Draws into a bitmap or through a CDC. On a CDC the units are the DC's device pixels moved by
// its viewport and window origins (its scaling is not applied) and the DC's clip holds; a
// bitmap selected into the DC is reduced to its depth after each call. A Graphics over a DC
// draws with each call on its own, so DC calls may come between them.
class Graphics {
public:
    explicit Graphics(Bitmap* target);
    explicit Graphics(CDC* dc);
    static std::unique_ptr<Graphics> FromImage(Bitmap* target) { return std::make_unique<Graphics>(target); }
    static std::unique_ptr<Graphics> FromHDC(CDC* dc) { return std::make_unique<Graphics>(dc); }
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    Status GetLastStatus() const { return m_status; }
    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return m_smoothing; }
    Status SetInterpolationMode(InterpolationMode mode);
    InterpolationMode GetInterpolationMode() const { return m_interpolation; }
    Status SetCompositingMode(CompositingMode mode);
    CompositingMode GetCompositingMode() const { return m_compositing; }
    Status SetTextRenderingHint(TextRenderingHint hint);
    TextRenderingHint GetTextRenderingHint() const { return m_textHint; }
    // Resolution used for point and inch units: the bitmap's, or the DC's logical inch.
    REAL GetDpiY() const;
    // Only pixels are kept as units.
    Status SetPageUnit(Unit unit);

    // The world transform (world to pixels).
    Status SetTransform(const Matrix* m);
    Status GetTransform(Matrix* m) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* m, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

    // Clipping in world units of the moment it is set.
    Status SetClip(const GraphicsPath* path, CombineMode mode = CombineModeReplace);
    Status SetClip(const RectF& rect, CombineMode mode = CombineModeReplace);
    Status SetClip(const Rect& r, CombineMode mode = CombineModeReplace)
    {
        return SetClip(RectF(REAL(r.X), REAL(r.Y), REAL(r.Width), REAL(r.Height)), mode);
    }
    Status IntersectClip(const RectF& rect) { return SetClip(rect, CombineModeIntersect); }
    Status ResetClip();

    Status Clear(const Color& c);
    Status FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h);
    Status FillRectangle(const Brush* brush, const RectF& r);
    Status FillRectangle(const Brush* brush, const Rect& r)
    {
        return FillRectangle(brush, RectF(REAL(r.X), REAL(r.Y), REAL(r.Width), REAL(r.Height)));
    }
    Status FillEllipse(const Brush* brush, const RectF& r);
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    Status FillPolygon(const Brush* brush, const PointF* pts, INT count, FillMode mode = FillModeAlternate);
    Status FillPie(const Brush* brush, const RectF& r, REAL startAngle, REAL sweepAngle);
    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawLine(const Pen* pen, const PointF& a, const PointF& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
    Status DrawLines(const Pen* pen, const PointF* pts, INT count);
    Status DrawRectangle(const Pen* pen, const RectF& r);
    Status DrawRectangle(const Pen* pen, const Rect& r)
    {
        return DrawRectangle(pen, RectF(REAL(r.X), REAL(r.Y), REAL(r.Width), REAL(r.Height)));
    }
    Status DrawEllipse(const Pen* pen, const RectF& r);
    Status DrawArc(const Pen* pen, const RectF& r, REAL startAngle, REAL sweepAngle);
    Status DrawBezier(const Pen* pen, const PointF& p1, const PointF& c1, const PointF& c2, const PointF& p2);
    Status DrawPolygon(const Pen* pen, const PointF* pts, INT count);
    Status DrawPath(const Pen* pen, const GraphicsPath* path);
    Status DrawImage(const Bitmap* image, INT x, INT y);
    Status DrawImage(const Bitmap* image, const Rect& dest);
    // The source rectangle (srcUnit must be pixels) stretched into the destination.
    Status DrawImage(const Bitmap* image, const Rect& dest, INT srcx, INT srcy, INT srcwidth, INT srcheight,
                     Unit srcUnit, const ImageAttributes* attributes = nullptr);
    Status DrawImage(const Bitmap* image, const RectF& dest);
    Status DrawImage(const Bitmap* image, const RectF& dest, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                     Unit srcUnit, const ImageAttributes* attributes = nullptr);

    // The transform, clip and modes, saved and brought back (states after the restored one go).
    using GraphicsState = UINT;
    GraphicsState Save();
    Status Restore(GraphicsState state);

    // Text in the layout rectangle, aligned by the format (null: near, near, wrapping), broken
    // at words and at line ends (CR LF or LF), clipped to the rectangle unless NoClip. A
    // rectangle without width or height only anchors the text: no wrapping, no clipping.
    Status DrawString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                      const StringFormat* format, const Brush* brush);
    // Anchored at the point: the alignments place the point at the text's near edge, centre
    // or far edge.
    Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                      const StringFormat* format, const Brush* brush);
    Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin, const Brush* brush)
    {
        return DrawString(text, length, font, origin, nullptr, brush);
    }
    // The box the text would take in the layout rectangle (world units).
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                         const StringFormat* format, RectF* bounds) const;

private:
    struct Saved {
        QTransform world;
        bool clipped;
        QPainterPath clip;
        SmoothingMode smoothing;
        InterpolationMode interpolation;
        CompositingMode compositing;
        TextRenderingHint textHint;
    };
    std::vector<Saved> m_saved;
    bool Begin(QPainter& p);
    // The world transform, clip and drawing modes on a painter already begun on the target.
    void Prepare(QPainter& p) const;
    void End(QPainter& p);
    Status TextBox(const WCHAR* text, INT length, const Font* font, const RectF& layout, const StringFormat* format,
                   QString* out, QFont* qfont, QRectF* box, int* flags) const;
    Status FillQPath(const Brush* brush, const QPainterPath& path);
    Status StrokeQPath(const Pen* pen, const QPainterPath& path);
    Status CombineClip(const QPainterPath& devicePath, CombineMode mode);

    Bitmap* m_bitmap = nullptr;
    CDC* m_dc = nullptr;
    QTransform m_base;   // DC origin shift
    QTransform m_world;  // world to pixels
    bool m_clipped = false;
    QPainterPath m_clip;  // pixels
    Status m_status = Ok;
    SmoothingMode m_smoothing = SmoothingModeDefault;
    InterpolationMode m_interpolation = InterpolationModeDefault;
    CompositingMode m_compositing = CompositingModeSourceOver;
    TextRenderingHint m_textHint = TextRenderingHintSystemDefault;
};

} // namespace Gdiplus

namespace vx {
// Names the face Qt is asked for in place of a font's family (null removes the mapper).
using GdiplusFaceMapper = QString (*)(const QString& family);
void SetGdiplusFaceMapper(GdiplusFaceMapper mapper);
}  // namespace vx
