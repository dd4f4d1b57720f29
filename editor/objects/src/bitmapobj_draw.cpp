// The picture's three rectangles (frame, image position, crop), turning, and drawing.
#include "vx/objects/bitmapobj.h"

#include "bitmapproc.h"
#include "vx/base/profile.h"
#include "vx/document/dibhelp.h"
#include "vx/document/fontobj.h"
#include "vx/document/metafileload.h"
#include "vx/document/objdraw.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiplus.h"
#include "vx/gdi/region.h"
#include "vx/objects/dashline.h"
#include "vx/objects/emfdraw.h"
#include "vx/objects/shapeset.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/fontpanel.h"

#include <QtGui/QImage>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

namespace {

constexpr UINT IDB_PICTURE_PLACEHOLDER = 20000;
constexpr UINT IDB_METAFILE_PLACEHOLDER = 19000;
// The step is smaller than the band, so neighbouring bands share ten rows. A picture of 250 rows
// is drawn as bands starting at 0, 90 and 180 with 100, 100 and 70 rows.
constexpr int kBandRows = 100;
constexpr int kBandStep = 90;

RECT Normalised(const RECT& r)
{
    CRect c(r);
    c.NormalizeRect();
    return c;
}

// Carries r from the coordinates of from into those of to; from and to must describe the same area
// in their two systems.
RECT Mapped(const RECT& from, const RECT& to, const RECT& r)
{
    RECT out{};
    CalcImageRect(out, from, to, r);
    return out;
}

// Converting to device units can swap top and bottom when the page's y axis points up, hence the
// normalising.
RECT ToDevice(CDC* dc, const RECT& r)
{
    RECT d = r;
    dc->LPtoDP(&d);
    return Normalised(d);
}

// The header and bits of a whole BMP image.
struct BmpParts {
    // Both pointers point into the vector that was split and own nothing. They last as long as its
    // buffer, which survives a swap of the vector but not a resize.
    const BITMAPINFO* info = nullptr;
    const BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
};

// Reads the start of the bits from the file header instead of assuming they follow the colour
// table. The height is made positive; the sign that tells the row order stays in info.
bool SplitBmp(const std::vector<BYTE>& bmp, BmpParts& out)
{
    if (!vx::pic::BmpLength(bmp))
        return false;
    DWORD offset = 0;
    std::memcpy(&offset, bmp.data() + 10, 4);
    if (offset < 54 || offset > bmp.size())
        return false;
    out.info = reinterpret_cast<const BITMAPINFO*>(bmp.data() + 14);
    out.bits = bmp.data() + offset;
    out.width = out.info->bmiHeader.biWidth;
    out.height = std::abs(int(out.info->bmiHeader.biHeight));
    return true;
}

// Built once, on first use. The three colour weights add up to 100.
const MonoOptions& DeviceMonoOptions()
{
    static const MonoOptions options = [] {
        MonoOptions o;
        o.operationKind = MONO_ERRORDIFFUSION;
        o.reverse = 0;
        o.ditherKind = 1;
        o.threshold = 128;
        o.gamma = 100;
        o.ditherEdge = 0;
        o.weightBlue = 30;
        o.weightGreen = 59;
        o.weightRed = 11;
        return o;
    }();
    return options;
}

} // namespace

// ---- geometry ---------------------------------------------------------------------------

SIZE CBitmapObj::GetNaturalSize() const
{
    // The unit depends on the kind: pixels for bitmaps, 1/720 inch for metafiles. Callers that
    // want a page size must convert the bitmap answer through GetImageResolution.
    const BYTE* d = m_image.data();
    const std::size_t n = m_image.size();
    switch (GetImageDataType()) {
    case VX_PICTURE_BITMAP: {
        if (n < 54)
            break;
        BITMAPINFOHEADER h;
        std::memcpy(&h, d + 14, sizeof h);
        return SIZE{h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight};
    }
    case VX_PICTURE_PLACEABLE: {
        if (n < 22)
            break;
        const PLACEABLEMETAHEADER h = vx::LoadPlaceableHeader(d);
        // Guards the division below. The bounds count in inch units: a width of 2880 at 1440 to
        // the inch becomes 2880 * 720 / 1440 = 1440, two inches.
        if (h.inch == 0)
            return SIZE{0, 0};
        RECT b{};
        GetPlaceableMetafileBounds(&b, &h);
        return SIZE{LONG((b.right - b.left) * 720 / h.inch), LONG((b.bottom - b.top) * 720 / h.inch)};
    }
    case VX_PICTURE_ENHANCED: {
        if (n < 40)
            break;
        std::int32_t frame[4];
        std::memcpy(frame, d + 24, sizeof frame);
        // The frame of an enhanced metafile is in hundredths of a millimetre, so 2540 of them, one
        // inch, come to about 720 units. The edges are subtracted as doubles, which keeps far
        // apart values from overflowing.
        auto units = [](double hundredths) { return LONG(hundredths * 720.0 * 0.01 / 25.4); };
        return SIZE{units(double(frame[2]) - frame[0]), units(double(frame[3]) - frame[1])};
    }
    default:
        break;
    }
    // Unknown or cut short data gets a small fixed size, so an object without a picture still has
    // a rectangle that can be mapped.
    return SIZE{48, 48};
}

RECT CBitmapObj::GetNaturalRect() const
{
    const SIZE s = GetNaturalSize();
    return RECT{0, 0, s.cx, s.cy};
}

// Gives the pixels that go to one inch of page. By default that is twice the screen's value: at 96
// it answers 192, so a picture 384 pixels wide covers two inches, 1440 units.
SIZE CBitmapObj::GetImageResolution()
{
    SIZE sheet{360, 360};
    GetPrinterResolution(sheet);
    const int setting = int(vx::CurrentProfile().GetProfileIntW(u"Layout Settings", u"ImageSize", 0));
    switch (setting) {
    case 0: {
        CDC screen;
        return SIZE{2 * screen.GetDeviceCaps(LOGPIXELSX), 2 * screen.GetDeviceCaps(LOGPIXELSY)};
    }
    case 1:
        return sheet;
    case 2: {
        if (HasBitmap() && m_image.size() >= 54) {
            BITMAPINFOHEADER h;
            std::memcpy(&h, m_image.data() + 14, sizeof h);
            // Converts pixels per metre to pixels per inch and cuts the fraction: 11811 becomes
            // 299, and very small values become 0. Callers therefore test the result before
            // dividing by it.
            const LONG x = LONG(h.biXPelsPerMeter * 25.4 / 1000), y = LONG(h.biYPelsPerMeter * 25.4 / 1000);
            if (h.biXPelsPerMeter > 0 && h.biYPelsPerMeter > 0)
                return SIZE{x, y};
        }
        return sheet;
    }
    default:
        return SIZE{360, 360};
    }
}

// Keeps frame, image position and crop in step. Without trimming the picture simply fills the
// frame; with it, mode 2 moves the crop over a picture that stays put, and other modes scale the
// picture so that the same crop fills the new frame.
void CBitmapObj::SetImageRect(const RECT& rect, int mode)
{
    if (!m_trimming) {
        m_orgRect = rect;
    } else if (mode == 2 && HasBitmap()) {
        // With the picture at 0 to 1000 on the page and 500 pixels wide, a frame from 200 to 600
        // makes the crop 100 to 300.
        m_trimRect = Mapped(m_orgRect, GetNaturalRect(), rect);
    } else {
        // Works the other way round: a crop of 100 to 300 out of 500 pixels, put into a frame from
        // 0 to 400, doubles the scale and places the whole picture at -200 to 800.
        m_orgRect = m_image.empty() ? rect : Mapped(m_trimRect, rect, GetNaturalRect());
        if (m_effect == 36217)
            FreeEffectImage();
    }
    m_rect = rect;
}

// Takes the crop from source pixels to the page, the inverse of what mode 2 of SetImageRect does.
RECT CBitmapObj::GetCropPageRect() const
{
    return Mapped(GetNaturalRect(), m_orgRect, m_trimRect);
}

RECT CBitmapObj::GetVisibleImageRect() const
{
    return m_trimming ? GetCropPageRect() : m_orgRect;
}

// The part to draw in the picture's own units; without trimming m_trimRect is ignored, whatever it
// holds.
RECT CBitmapObj::GetCropSourceRect() const
{
    return m_trimming ? m_trimRect : GetNaturalRect();
}

void CBitmapObj::ResetToNaturalSize()
{
    SIZE size = GetNaturalSize();
    if (HasBitmap()) {
        const SIZE res = GetImageResolution();
        if (res.cx == 0 || res.cy == 0)
            return;
        // Only bitmaps are converted, as metafile sizes are in page units already.
        size = SIZE{MulDiv(720, size.cx, res.cx), MulDiv(720, size.cy, res.cy)};
    }
    const RECT frame{m_rect.left, m_rect.top, m_rect.left + size.cx, m_rect.top + size.cy};
    m_rect = frame;
    m_orgRect = frame;
    // The crop is opened to the whole picture first. With trimming on, SetImageRect then maps the
    // full picture onto the frame and not just the former crop.
    m_trimRect = GetNaturalRect();
    SetImageRect(frame, 1);
}

// Handles 1 to 3 run along the top, 4 and 5 sit left and right, and 6 to 8 run along the bottom.
// Only crop mode on a bitmap uses the limits below; everything else moves like an ordinary handle.
void CBitmapObj::ConstrainTrimHandle(int n, int x, int y, RECT& rect, int mode)
{
    if (mode != 2 || !HasBitmap() || n < 1 || n > 8) {
        CalcHandleMove(n, x, y, rect);
        return;
    }
    // Has to be set before MoveHandleTo passes the result to SetImageRect, which otherwise would
    // stretch the picture instead of cropping it.
    m_trimming = 1;
    const RECT f = Normalised(m_rect);
    const RECT p = Normalised(m_orgRect);
    const bool left = n == 1 || n == 4 || n == 6, right = n == 3 || n == 5 || n == 8;
    const bool top = n == 1 || n == 2 || n == 3, bottom = n == 6 || n == 7 || n == 8;
    // A crop edge stops at the picture's edge, and when dragged past the opposite side it is put
    // 50 units before it. With the picture starting at 100 and the frame ending at 500, x = 60
    // gives 100 and x = 520 gives 450.
    if (left)
        rect.left = x < f.right ? std::max<LONG>(x, p.left) : f.right - 50;
    if (right)
        rect.right = x > f.left ? std::min<LONG>(x, p.right) : f.left + 50;
    if (top)
        rect.top = y < f.bottom ? std::max<LONG>(y, p.top) : f.bottom - 50;
    if (bottom)
        rect.bottom = y > f.top ? std::min<LONG>(y, p.bottom) : f.top + 50;
}

BOOL CBitmapObj::MoveHandleTo(int n, CPoint point, int mode)
{
    if (n >= 9)
        return CImageObj::MoveHandleTo(n, point, mode);
    RECT r = m_rect;
    ConstrainTrimHandle(n, point.x, point.y, r, mode);
    SetImageRect(r, mode);
    return TRUE;
}

// The crop is not moved because it counts in the picture's pixels, not in page units.
BOOL CBitmapObj::MoveBy(int dx, int dy)
{
    OffsetRect(&m_orgRect, dx, dy);
    OffsetRect(&m_rect, dx, dy);
    return TRUE;
}

// Mode 1 scales: a trimmed picture keeps its crop and is resized with the frame.
BOOL CBitmapObj::SetRect(const RECT& rect)
{
    SetImageRect(rect, 1);
    return TRUE;
}

BOOL CBitmapObj::FitToRect(const RECT& rect, int mode, int a, int b)
{
    if (mode == 4) {
        SetImageRect(rect, 1);
        return TRUE;
    }
    return CImageObj::FitToRect(rect, mode, a, b);
}

// Two opposite corners describe the result for quarter turns, and normalising puts them back in
// order. The turn is counted from m_angle, so this must run before m_angle is updated.
RECT CBitmapObj::RotateRectAboutFrame(const RECT& rect, int angle, const RECT& centre) const
{
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    RotatePointAround(centre, corners, 2, angle - m_angle);
    return Normalised(RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y});
}

BOOL CBitmapObj::RotateImageData(int angle, int oldAngle)
{
    auto turn = [&](std::vector<BYTE>& image) {
        // Brings the difference into 0 to 3 for negative turns as well: from 270 to 0 is -3
        // quarters, which becomes 1.
        const int quarter = (((angle - oldAngle) / 90) % 4 + 4) % 4;
        if (image.empty() || quarter == 0)
            return true;
        BYTE* copy = new BYTE[image.size()];
        std::memcpy(copy, image.data(), image.size());
        std::size_t size = 0;
        // Turned by (first - second) quarter turns, the sense the frame turns in.
        BYTE* turned = RotateDibBy90(copy, image.size(), angle, oldAngle, &size);
        // The copy is freed here only on failure. After success just the returned buffer is
        // deleted, so this relies on RotateDibBy90 having taken over the copy.
        if (!turned) {
            delete[] copy;
            return false;
        }
        image.assign(turned, turned + size);
        delete[] turned;
        return true;
    };
    // The picture itself decides the outcome, and a failure leaves it unturned. If only the effect
    // copy fails, it is dropped, since it can be made again from the turned picture.
    if (!turn(m_image))
        return FALSE;
    if (!turn(m_effectImage))
        FreeEffectImage();
    return TRUE;
}

// Takes the size from before the turn, because m_image may already hold the turned pixels. All
// three rectangles are worked out from the old members before any of them is overwritten.
void CBitmapObj::RotateGeometry(const RECT& natural, int angle)
{
    const RECT position = RotateRectAboutFrame(m_orgRect, angle, m_rect);
    const RECT turned = RotateRectAboutFrame(natural, angle, natural);
    RECT crop = RotateRectAboutFrame(m_trimRect, angle, natural);
    // Moves the turned picture's corner back to 0,0. A picture of 400 by 200 turned a quarter
    // about its middle spans 100 to 300 by -100 to 300; the shift makes that 0 to 200 by 0 to 400,
    // and the crop moves along.
    OffsetRect(&crop, -turned.left, -turned.top);
    m_trimRect = crop;
    m_orgRect = position;
    if (m_trimming) {
        const RECT n{0, 0, turned.right - turned.left, turned.bottom - turned.top};
        // Needs the new crop and the new position, so both are stored just before.
        m_rect = Mapped(n, m_orgRect, m_trimRect);
    } else {
        m_rect = position;
    }
}

BOOL CBitmapObj::SetAngle(int angle)
{
    if (angle == m_angle)
        return FALSE;
    // Must be read before the pixels turn, which swaps width and height on a quarter turn.
    const RECT natural = GetNaturalRect();
    if (HasBitmap()) {
        if (!RotateImageData(angle, m_angle))
            return FALSE;
        // The ink image was made from the unturned pixels.
        FreeInkImage();
    }
    RotateGeometry(natural, angle);
    // Comes last because the geometry above still measures the turn from the old angle. When the
    // pixels cannot be turned, the function has left by now with angle and rectangles unchanged.
    m_angle = angle;
    return TRUE;
}

BOOL CBitmapObj::CreateTrimRegion(CRgn& region, int x, int y, int w, int h)
{
    // Regions leave out their right and bottom edges, so one is added: x = 10 and w = 50 give a
    // right edge of 61.
    const RECT r{x, y, x + w + 1, y + h + 1};
    if (m_trimShape == VX_TRIMSHAPE_RECTANGLE)
        return region.CreateRectRgnIndirect(&r);
    if (m_trimShape == VX_TRIMSHAPE_ELLIPSE)
        return region.CreateEllipticRgnIndirect(&r);
    // Shapes from 2 up to the heart come from the trimming set, whose numbers are one lower. On
    // FALSE the caller sets no clip, and the picture is drawn as a rectangle.
    if (m_trimShape < 2 || m_trimShape > VX_TRIMSHAPE_HEART)
        return FALSE;
    CShapeSet shapes(VX_SHAPES_TRIMMING);
    if (!shapes.Load(m_trimShape - 1, r, m_angle) || !shapes.FitToRect())
        return FALSE;
    const CPolyPolygon* outline = shapes.GetPiece(0);
    if (!outline || outline->m_polyCount <= 0)
        return FALSE;
    return region.CreatePolyPolygonRgn(outline->m_points.data(), outline->m_counts.data(), outline->m_polyCount,
                                       ALTERNATE);
}

// ---- drawing ----------------------------------------------------------------------------

void CBitmapObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    // Turned round rectangles are put right in the object itself, so the drawing below can rely on
    // left < right and top < bottom once the size test passes.
    m_rect = Normalised(m_rect);
    m_orgRect = Normalised(m_orgRect);
    const RECT target = m_trimming ? m_rect : m_orgRect;
    if (target.right > target.left && target.bottom > target.top) {
        // Field names replace the picture only on a display; printing draws the picture itself.
        if (m_mergeField && m_document && m_document->IsFieldNameDisplay() && !dc->IsPrinting()) {
            DrawFieldCaption(dc, target, m_originalName);
        } else {
            DrawImage(dc, target, flags);
            DrawFrame(dc, target, flags);
        }
    }
    // Runs for an empty frame as well, as it stands outside the size test.
    CVxObj::Draw(dc, flags);
}

void CBitmapObj::DrawImage(CDC* dc, const RECT& target, UINT flags)
{
    switch (GetImageDataType()) {
    case VX_PICTURE_BITMAP:
        // The bands are a second attempt, made only when the whole bitmap reports that it was not
        // drawn.
        if (!DrawBitmap(dc, target, flags, GetCropSourceRect()))
            DrawBitmapBanded(dc, target, flags);
        break;
    case VX_PICTURE_PLACEABLE:
    case VX_PICTURE_ENHANCED:
        DrawMetafile(dc, target);
        break;
    default:
        DrawPlaceholder(dc);
        break;
    }
}

// The picture decoded, flipped, cut to its source, keyed and scaled to its place on the device,
// with what it was made of.
struct BitmapPrintScale {
    // These fields together are the key of the kept copy. A new setting that changes the scaled
    // pixels must be added here and to the comparison in DrawPrintScaled, or an outdated copy is
    // drawn.
    std::size_t hash = 0, size = 0;
    int flip = 0, width = 0, height = 0;
    RECT source{};
    // The colour made transparent, when one is: the copy is keyed before it is scaled.
    bool transparent = false;
    COLORREF key = 0;
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
};

namespace {

// A picture of at least the pixels of its place on the device (the frame at the device's
// resolution) is scaled to that once and drawn from that copy on every page and record of a job, and on
// every repaint of a display: drawing and (into PDF) storing it whole each time took seconds a
// page and a copy of the whole picture a page. The copy is the size the device would get anyway.
bool AtLeastItsPlace(std::uint64_t sourcePixels, int w, int h)
{
    // Compares areas, not sides, in 64 bits. A source of 2000 by 1500 qualifies for 1000 by 800,
    // one of 500 by 500 does not, and 4000 by 100 qualifies for 600 by 600.
    return sourcePixels >= std::uint64_t(w) * std::uint64_t(h);
}

// A plain 24-bit bottom-up BMP read straight into the 32-bit form the drawing takes, with the
// pixels the DIB reader gives: no copy of its rows is made on the way. Null for other forms.
QImage PlainRgbImage(const std::vector<BYTE>& bmp)
{
    BmpParts parts;
    if (!SplitBmp(bmp, parts))
        return {};
    const BITMAPINFOHEADER& info = parts.info->bmiHeader;
    if (info.biSize != 40 || info.biPlanes != 1 || info.biBitCount != 24 || info.biCompression != BI_RGB ||
        info.biWidth <= 0 || info.biHeight <= 0 ||
        std::uint64_t(info.biWidth) * std::uint64_t(info.biHeight) > vx::kMaxDibPixels)
        return {};
    const std::size_t stride = std::size_t(vx::DibRowBytes(std::uint64_t(info.biWidth), 24));
    // The rows must lie wholly inside the buffer, because the loop below reads them without
    // further checks.
    if (std::size_t(parts.bits - bmp.data()) + stride * std::size_t(parts.height) > bmp.size())
        return {};
    QImage image(parts.width, parts.height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < parts.height; ++y) {
        const BYTE* row = parts.bits + std::size_t(parts.height - 1 - y) * stride;
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < parts.width; ++x, row += 3)
            line[x] = qRgb(row[2], row[1], row[0]);
    }
    if (info.biXPelsPerMeter > 0)
        image.setDotsPerMeterX(info.biXPelsPerMeter);
    if (info.biYPelsPerMeter > 0)
        image.setDotsPerMeterY(info.biYPelsPerMeter);
    return image;
}

} // namespace

// Draws from a kept copy already scaled to the device, making it first if its key no longer fits.
// False means that nothing was drawn, and DrawBitmap then goes on with its own scaling.
bool CBitmapObj::DrawPrintScaled(CDC* dc, const std::vector<BYTE>& picture, const RECT& device, const RECT& source,
                                 const Gdiplus::ImageAttributes& attributes)
{
    const int w = device.right - device.left, h = device.bottom - device.top;
    if (w <= 0 || h <= 0 || picture.size() < 54 || source.right <= source.left || source.bottom <= source.top)
        return false;
    const std::uint64_t sourcePixels = std::uint64_t(source.right - source.left) * std::uint64_t(source.bottom - source.top);
    const bool printing = dc->IsPrinting() != FALSE;
    if (!AtLeastItsPlace(sourcePixels, w, h))
        return false;
    // Printer and display have a slot each, so a print job does not push out the copy the screen
    // repaints from.
    std::shared_ptr<BitmapPrintScale>& slot = printing ? m_printScale : m_screenScale;
    // Hashing reads the whole picture on every draw; it notices changed pixels without anyone
    // having to reset the slots.
    const std::size_t hash = std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(picture.data()), picture.size()));
    BitmapPrintScale* made = slot.get();
    // The key colour counts only while transparency is on, so changing an unused colour does not
    // force a new copy.
    const bool same = made && made->bitmap && made->hash == hash && made->size == picture.size() &&
                      made->flip == m_flip && made->width == w && made->height == h &&
                      made->transparent == (m_transparent != 0) && (!made->transparent || made->key == m_transparentColor) &&
                      std::memcmp(&made->source, &source, sizeof source) == 0;
    if (!same) {
        // The old copy goes before the next is made: one copy per picture and device.
        slot.reset();
        std::unique_ptr<Gdiplus::Bitmap> whole;
        if (QImage plain = PlainRgbImage(picture); !plain.isNull()) {
            whole = std::make_unique<Gdiplus::Bitmap>(plain);
        } else {
            vx::Dib dib;
            if (dib.ReadBmpFile(picture.data(), picture.size()) != vx::DibError::None)
                return false;
            whole = Gdiplus::Bitmap::FromDib(dib);
        }
        if (!whole)
            return false;
        // The flip comes before the cut, so source counts in the flipped picture. 1 mirrors left
        // to right, 2 top to bottom and 3 does both.
        switch (m_flip) {
        case 1: whole->RotateFlip(Gdiplus::RotateNoneFlipX); break;
        case 2: whole->RotateFlip(Gdiplus::Rotate180FlipX); break;
        case 3: whole->RotateFlip(Gdiplus::Rotate180FlipNone); break;
        default: break;
        }
        const QRect cut(int(source.left), int(source.top), int(source.right - source.left), int(source.bottom - source.top));
        // A crop reaching outside the picture cannot be cut here and is left to the direct
        // drawing.
        if (!whole->Image().rect().contains(cut))
            return false;
        // The whole picture is taken over rather than copied when all of it is shown.
        QImage part = cut == whole->Image().rect() ? std::move(whole->Image()) : whole->Image().copy(cut);
        whole.reset();
        part = std::move(part).convertToFormat(QImage::Format_ARGB32);
        // The colour key must be applied while the pixels are still the original ones. Smooth
        // scaling mixes neighbours, and mixed colours would no longer match the key.
        attributes.Apply(part);
        // Premultiplied in place, the form the smooth scaling would otherwise copy it into; the
        // whole picture goes before the device's copy is taken over.
        if (part.size() != QSize(w, h))
            part = std::move(part).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The proportions are ignored on purpose: w and h are the exact device size, and the copy
        // is later drawn pixel for pixel.
        QImage scaled = part.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        part = QImage();
        auto fresh = std::make_shared<BitmapPrintScale>();
        fresh->hash = hash;
        fresh->size = picture.size();
        fresh->flip = m_flip;
        fresh->width = w;
        fresh->height = h;
        fresh->source = source;
        fresh->transparent = m_transparent != 0;
        fresh->key = m_transparentColor;
        fresh->bitmap = std::make_unique<Gdiplus::Bitmap>(scaled);
        // The slot is filled only after the copy and its key are complete, so a failure on the way
        // leaves it empty and the next draw tries again.
        slot = std::move(fresh);
        made = slot.get();
    }
    Gdiplus::Graphics graphics(dc);
    graphics.SetPageUnit(Gdiplus::UnitPixel);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    const CPoint vp = dc->GetViewportOrg(), win = dc->GetWindowOrg();
    // Example: a device left of 300 with a viewport origin of 120 and a window origin of 20 gives
    // x = 300 - (120 - 20) = 200.
    const int x = device.left - (vp.x - win.x), y = device.top - (vp.y - win.y);
    graphics.DrawImage(made->bitmap.get(), Gdiplus::Rect(x, y, w, h), 0, 0, w, h, Gdiplus::UnitPixel, nullptr);
    return true;
}

BOOL CBitmapObj::DrawBitmap(CDC* dc, const RECT& target, UINT flags, const RECT& source)
{
    if (m_image.empty())
        return FALSE;
    int saved = 0;
    const RECT device = ToDevice(dc, target);
    if (m_trimming) {
        CRgn region;
        // The region is built in device units, the units clip regions use. RGN_AND keeps a clip
        // that is already set, and saved stays 0 when no region was made, which skips the
        // RestoreDC below.
        if (CreateTrimRegion(region, device.left, device.top, device.right - device.left, device.bottom - device.top)) {
            saved = dc->SaveDC();
            dc->SelectClipRgn(&region, RGN_AND);
        }
    }
    // Stays TRUE on the colour path; only the monocrome path can answer FALSE after this point and
    // so send DrawImage to the bands.
    BOOL answer = TRUE;
    if (!(flags & VX_DRAW_DEVICE_MONO)) {
        Gdiplus::ImageAttributes attributes;
        if (m_transparent) {
            // Low and high key are the same, so just this exact colour becomes transparent.
            const Gdiplus::Color key(255, GetRValue(m_transparentColor), GetGValue(m_transparentColor),
                                     GetBValue(m_transparentColor));
            attributes.SetColorKey(key, key);
        }
        const std::vector<BYTE>& picture = GetDrawSource(dc, flags);
        vx::Dib dib;
        // Smoothed and bilinear output alike (the profile's print flags ask bilinear): the copy
        // has the device's pixels, so drawing it needs no interpolation. One-bit pictures in two
        // colours keep their own scaling.
        const bool smoothed = !((flags & VX_DRAW_TWO_COLOR) && IsMonochromeBitmap());
        if (smoothed && DrawPrintScaled(dc, picture, device, source, attributes)) {
        } else if (dib.ReadBmpFile(picture.data(), picture.size()) == vx::DibError::None) {
            const int w = device.right - device.left, h = device.bottom - device.top;
            Gdiplus::SmoothingMode smoothing = Gdiplus::SmoothingModeNone;
            // A difference of one pixel counts as rounding and not as scaling: 801 device pixels
            // for an 800 pixel picture are drawn without smoothing. The height may be negative,
            // hence the abs.
            const bool scaled = std::abs(w - dib.Width()) >= 2 || std::abs(h - std::abs(dib.Height())) >= 2;
            if (scaled && !((flags & VX_DRAW_TWO_COLOR) && IsMonochromeBitmap()))
                smoothing = Gdiplus::SmoothingModeHighQuality;
            Gdiplus::Graphics graphics(dc);
            graphics.SetPageUnit(Gdiplus::UnitPixel);
            graphics.SetSmoothingMode(smoothing);
            if (std::unique_ptr<Gdiplus::Bitmap> bitmap = Gdiplus::Bitmap::FromDib(dib)) {
                switch (m_flip) {
                case 1: bitmap->RotateFlip(Gdiplus::RotateNoneFlipX); break;
                case 2: bitmap->RotateFlip(Gdiplus::Rotate180FlipX); break;
                case 3: bitmap->RotateFlip(Gdiplus::Rotate180FlipNone); break;
                default: break;
                }
                const Gdiplus::InterpolationMode old = graphics.GetInterpolationMode();
                // Pictures drawn at their size and one-bit pictures in two colours keep their
                // pixels: nothing is blended.
                if (smoothing == Gdiplus::SmoothingModeNone)
                    graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
                // Set after the nearest-neighbour choice, so it takes precedence over it on a
                // printer.
                const bool bilinear = dc->IsPrinting() && (flags & VX_DRAW_BILINEAR);
                if (bilinear)
                    graphics.SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
                // The graphics of a DC counts from the DC's origins: device pixels less that shift.
                const CPoint vp = dc->GetViewportOrg(), win = dc->GetWindowOrg();
                const int x = device.left - (vp.x - win.x), y = device.top - (vp.y - win.y);
                graphics.DrawImage(bitmap.get(), Gdiplus::Rect(x, y, w, h), source.left, source.top,
                                   source.right - source.left, source.bottom - source.top, Gdiplus::UnitPixel,
                                   &attributes);
                graphics.SetInterpolationMode(old);
            }
        }
    } else {
        answer = DrawMonochromeForDevice(dc, target);
    }
    if (saved)
        dc->RestoreDC(saved);
    return answer;
}

// Chooses between the picture, its effect copy and a one-bit form of either. The answer refers to
// a member, so it must not be used after those images are changed or freed.
const std::vector<BYTE>& CBitmapObj::GetDrawSource(CDC* dc, UINT flags)
{
    EnsureEffectImage();
    const std::vector<BYTE>& source = m_effectImage.empty() ? m_image : m_effectImage;
    const bool printing = dc && dc->IsPrinting();
    // Eight bytes are two colour entries of four bytes each, so such pictures are drawn in the
    // DC's two colours on any device.
    const bool twoEntries = vx::pic::ColorTableBytes(source) == 8;
    const bool use = (printing && g_bPrintTwoColor) || twoEntries ||
                     ((flags & VX_DRAW_TWO_COLOR) && !printing && IsMonochromeBitmap());
    if (!use)
        return source;
    // The one-bit form is made when it is first drawn.
    if (m_inkImage.empty())
        m_inkImage = vx::pic::ToOneBit(source, nullptr);
    // If the conversion gives nothing, the unconverted picture is drawn.
    if (m_inkImage.empty())
        return source;
    // Done on each draw, because the kept pixels stay the same while the DC's colours may differ.
    SetInkColors(dc);
    return m_inkImage;
}

void CBitmapObj::SetInkColors(CDC* dc)
{
    // Two entries after the 54 header bytes need 62 bytes in all.
    if (!dc || !vx::pic::IsOneBit(m_inkImage) || vx::pic::ColorTableBytes(m_inkImage) < 8 || m_inkImage.size() < 62)
        return;
    const COLORREF ink = dc->GetTextColor(), paper = dc->GetBkColor();
    auto quad = [](COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; };
    RGBQUAD table[2] = {quad(ink), quad(paper)};
    const std::vector<BYTE>& source = m_effectImage.empty() ? m_image : m_effectImage;
    if (vx::pic::IsOneBit(source) && source.size() >= 62) {
        auto sum = [&](int i) {
            const BYTE* e = source.data() + 54 + 4 * i;
            return int(e[0]) + e[1] + e[2];
        };
        // The ink goes to the darker entry of the source, so a reversed table keeps its look: with
        // white first (sum 765) and black second (sum 0), entry 1 gets the ink and entry 0 the
        // paper.
        const int darker = sum(0) < sum(1) ? 0 : 1;
        table[darker] = quad(ink);
        table[1 - darker] = quad(paper);
    }
    std::memcpy(m_inkImage.data() + 54, table, sizeof table);
}

// Draws the picture in strips by putting each one into m_image as a small bitmap of its own and
// calling DrawBitmap on it. Only uncompressed rows can be cut out by their stride.
void CBitmapObj::DrawBitmapBanded(CDC* dc, const RECT& target, UINT flags)
{
    BmpParts parts;
    if (!SplitBmp(m_image, parts) || parts.height <= 0 || parts.info->bmiHeader.biCompression != BI_RGB)
        return;
    const std::size_t stride = std::size_t(vx::DibRowBytes(DWORD(parts.width), parts.info->bmiHeader.biBitCount));
    const std::size_t tableBytes = vx::pic::ColorTableBytes(m_image);
    std::vector<BYTE> keptImage, keptInk;
    // Swapping hands over the buffer without moving it, so the pointers in parts stay good. From
    // here to the swaps at the end there must be no early return, or the object would lose its
    // picture.
    keptImage.swap(m_image);
    keptInk.swap(m_inkImage);
    const int keptTrim = m_trimming;
    const RECT p = m_orgRect;
    const RECT crop = m_trimRect;
    const int height = parts.height;
    const int pageHeight = p.bottom - p.top;
    for (int start = 0; start < height; start += kBandStep) {
        const int rows = std::min(kBandRows, height - start);
        // The band as a picture of its own: the header with its height, the table, its rows.
        std::vector<BYTE> band(54 + tableBytes + stride * std::size_t(rows));
        std::memcpy(band.data(), keptImage.data(), 54 + tableBytes);
        BITMAPINFOHEADER h;
        std::memcpy(&h, band.data() + 14, sizeof h);
        h.biHeight = rows;
        h.biSizeImage = DWORD(stride * std::size_t(rows));
        std::memcpy(band.data() + 14, &h, sizeof h);
        const DWORD size = DWORD(band.size()), offset = DWORD(54 + tableBytes);
        std::memcpy(band.data() + 2, &size, 4);
        std::memcpy(band.data() + 10, &offset, 4);
        // Rows are bottom-up: the band starting at row `start` from the bottom.
        std::memcpy(band.data() + offset, parts.bits + stride * std::size_t(start), stride * std::size_t(rows));
        m_image.swap(band);
        // An ink image made from the previous band would otherwise be drawn again for this one.
        m_inkImage.clear();
        RECT dest = target;
        RECT source{0, 0, parts.width, rows};
        bool draw = true;
        if (!keptTrim) {
            // Bands rise from the bottom edge. With 250 rows on 500 page units, the band at row 90
            // ends 180 units above the bottom and is 200 units high.
            dest.bottom = target.bottom - MulDiv(pageHeight, start, height);
            dest.top = dest.bottom - MulDiv(pageHeight, rows, height);
        } else {
            const int cropHeight = crop.bottom - crop.top;
            if (cropHeight == 0) {
                m_image.swap(band);
                break;
            }
            // Rows counted from the top of the picture.
            const int bandTop = height - start - rows, bandBottom = height - start;
            // With 250 rows, the band at 90 covers rows 60 to 160 from the top. A crop from 100 to
            // 200 leaves 100 to 160, which is 40 to 100 within the band; on a target 300 high it
            // fills the first 180 units. A band wholly outside the crop is skipped.
            const int top = std::max<int>(bandTop, crop.top), bottom = std::min<int>(bandBottom, crop.bottom);
            draw = top < bottom;
            source = RECT{crop.left, top - bandTop, crop.right, bottom - bandTop};
            const int th = target.bottom - target.top;
            dest.top = target.top + MulDiv(top - crop.top, th, cropHeight);
            dest.bottom = target.top + MulDiv(bottom - crop.top, th, cropHeight);
            // Turned off for the call so that DrawBitmap does not fit the trim shape to each
            // single band; it is put back right after.
            m_trimming = 0;
        }
        if (draw)
            DrawBitmap(dc, dest, flags, source);
        m_trimming = keptTrim;
        m_image.swap(band);
    }
    m_image.swap(keptImage);
    m_inkImage.swap(keptInk);
}

// Returns as soon as one way of drawing succeeds; unreadable data and failed playback both end at
// the placeholder.
void CBitmapObj::DrawMetafile(CDC* dc, const RECT& target)
{
    if (GetImageDataType() == VX_PICTURE_PLACEABLE) {
        vx::PlaceableMetafile wmf;
        if (wmf.Read(m_image.data(), m_image.size()) == vx::MetafileError::None) {
            CVxMetafile player;
            if (player.Read(wmf.MetafileBits(), wmf.MetafileBytes(), wmf.Bounds(), wmf.UnitsPerInch()) &&
                player.Play(dc, target))
                return;
        }
    } else if (vx::DrawEnhancedMetafile(dc, target, m_image.data(), m_image.size())) {
        return;
    }
    // What neither the record player nor the SVG rendering draws shows its placeholder.
    FillRectBackground(dc, IDB_METAFILE_PLACEHOLDER);
}

// Scales the whole picture to the given pixel size, flips it and returns it as a 24-bit BMP, or an
// empty vector when it cannot be read.
std::vector<BYTE> CBitmapObj::RenderForDevice(int width, int height)
{
    vx::Dib dib;
    if (width <= 0 || height <= 0 || dib.ReadBmpFile(m_image.data(), m_image.size()) != vx::DibError::None)
        return {};
    QImage image = dib.ToImage();
    if (image.isNull())
        return {};
    image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (m_flip)
        image = image.mirrored((m_flip & 1) != 0, (m_flip & 2) != 0);
    if (image.isNull())
        return {};
    return vx::Dib::FromImage(image.convertToFormat(QImage::Format_RGB32), 24).ToBmpFile();
}

BOOL CBitmapObj::DrawMonochromeForDevice(CDC* dc, const RECT& target)
{
    const RECT device = ToDevice(dc, target);
    // Scaling comes before the reduction to one bit, so that the dots are made at the device's own
    // pixel size and are not resized afterwards.
    const std::vector<BYTE> rendered = RenderForDevice(device.right - device.left, device.bottom - device.top);
    if (rendered.empty())
        return FALSE;
    const std::vector<BYTE> mono = vx::pic::ToOneBit(rendered, &DeviceMonoOptions());
    BmpParts parts;
    if (!SplitBmp(mono, parts))
        return FALSE;
    const int lines = StretchDIBits(dc, target.left, target.top, target.right - target.left, target.bottom - target.top,
                                    0, 0, parts.width, parts.height, parts.bits, parts.info, DIB_RGB_COLORS, SRCCOPY);
    // Fewer lines than the picture has count as a failure, which makes DrawImage try the bands.
    return lines == parts.height;
}

void CBitmapObj::DrawFieldCaption(CDC* dc, const RECT& target, const CString& caption)
{
    CVxFontInfo info;
    GetFontPanel()->GetDefaultFont(info);
    LOGFONTW lf = info.m_logFont;
    lf.lfHeight = 88;
    lf.lfWidth = 0;
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&font);
    RECT r = target;
    const CSize extent = dc->GetTextExtent(caption, caption.GetLength());
    UINT format = DT_VCENTER | DT_SINGLELINE;
    // Text that does not fit stays left aligned, so its beginning remains readable.
    if (extent.cx < target.right - target.left)
        format |= DT_CENTER;
    dc->DrawText(caption, caption.GetLength(), &r, format);
    // The local font must be out of the DC before it is destroyed at the end of the function.
    dc->SelectObject(old);
}

void CBitmapObj::DrawPlaceholder(CDC* dc)
{
    FillRectBackground(dc, m_mergeField ? 0 : IDB_PICTURE_PLACEHOLDER);
}

void CBitmapObj::DrawFrame(CDC* dc, const RECT& target, UINT flags)
{
    if (m_logPen.lopnStyle == 5)
        return;
    const int rop = m_ropMode;
    // The object's own raster mode is set aside while the pen is prepared, so the frame is drawn
    // in plain copy mode, and then put back.
    m_ropMode = R2_COPYPEN;
    CVxGdi gdi;
    gdi.Prepare(dc, this, flags, FALSE);
    m_ropMode = rop;
    DrawTrimOutline(dc, target, flags);
    gdi.Restore(dc);
}

void CBitmapObj::DrawTrimOutline(CDC* dc, const RECT& target, UINT flags)
{
    if (target.right - target.left < 5 || target.bottom - target.top < 5)
        return;
    CDrawDashLine dash(dc, m_arrowBegin, m_arrowEnd, flags, m_document);
    if (HasBitmap() && m_trimming && m_trimShape == VX_TRIMSHAPE_ELLIPSE) {
        // The empty brush keeps the ellipse from being painted over the picture.
        CBrush* old = static_cast<CBrush*>(dc->SelectStockObject(NULL_BRUSH));
        dc->Ellipse(&target);
        dc->SelectObject(old);
        return;
    }
    if (HasBitmap() && m_trimming && m_trimShape >= 2 && m_trimShape <= VX_TRIMSHAPE_HEART) {
        CShapeSet shapes(VX_SHAPES_TRIMMING);
        if (shapes.Load(m_trimShape - 1, target, m_angle) && shapes.FitToRect()) {
            if (const CPolyPolygon* outline = shapes.GetPiece(0)) {
                // Index of the first point of the next ring, as all rings share one list: counts
                // of 4 and 3 use points 0 to 3 and 4 to 6. A count that runs past the list ends
                // the loop.
                std::size_t at = 0;
                for (int i = 0; i < outline->m_polyCount && i < int(outline->m_counts.size()); ++i) {
                    const int count = outline->m_counts[std::size_t(i)];
                    if (count <= 0 || at + std::size_t(count) > outline->m_points.size())
                        break;
                    std::vector<POINT> ring(outline->m_points.begin() + long(at),
                                            outline->m_points.begin() + long(at + std::size_t(count)));
                    // Repeats the first point, because a polyline does not close itself.
                    ring.push_back(ring.front());
                    dash.DrawPolyline(dc, ring.data(), int(ring.size()));
                    at += std::size_t(count);
                }
            }
        }
        // Leaves even when the shape could not be loaded, so a shaped picture does not get a
        // rectangular frame.
        return;
    }
    dash.DrawRect(dc, target);
}

void CBitmapObj::DrawTracker(CDC* dc, int mode, UINT flags)
{
    // The view's crop mode is tracker mode 2: its handles are the light marks of the handle
    // strip, told apart from the plain handles; without the strip the base's handles are drawn.
    m_cropMode = mode == 2;
    constexpr UINT kHandleMarks = 19030;
    constexpr int kMark = 10, kCropMark = 5;
    CBitmap marks;
    CDC source;
    if (!dc || mode != 2 || !LoadResourceBitmap(marks, kHandleMarks) || !source.CreateCompatibleDC(dc)) {
        CImageObj::DrawTracker(dc, mode, flags);
        return;
    }
    CBitmap* old = source.SelectObject(&marks);
    const int n = GetHandleCount(mode);
    for (int i = 1; i <= n; ++i) {
        CPoint p = GetHandle(i, mode);
        // Converted before the mapping is reset below, since the handle is in page units and the
        // marks are drawn in plain device pixels.
        dc->LPtoDP(&p);
        const int save = dc->SaveDC();
        dc->SetMapMode(MM_TEXT);
        dc->SetWindowOrg(0, 0);
        dc->SetViewportOrg(0, 0);
        // Copies the sixth mark of the strip, 5 * 10 = 50 pixels in, centred on the handle;
        // magenta pixels are left out.
        dc->TransparentBlt(p.x - kMark / 2, p.y - kMark / 2, kMark, kMark, &source, kCropMark * kMark, 0, kMark, kMark,
                           RGB(255, 0, 255));
        dc->RestoreDC(save);
    }
    source.SelectObject(old);
}

int CBitmapObj::GetHandleCursor(int n)
{
    // The crop cursor while the view shows the crop handles.
    if (m_cropMode && HasBitmap())
        return 62;
    return CImageObj::GetHandleCursor(n);
}
