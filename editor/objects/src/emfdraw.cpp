/*
 * Draws enhanced metafiles by converting them to SVG and rendering that with Qt. Data from both
 * entry points goes through CheckEnhancedMetafile, which walks the records and yields the usable
 * length; ToSvg then converts just that many bytes, and QSvgRenderer paints the result on a device
 * context or into a new white image. A failed step ends the work with a false result.
 */
#include "vx/objects/emfdraw.h"

#include "dibutil_layout.h"
#include "vx/gdi/dc.h"

#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <emf2svg.h>

#include <cstdlib>
#include <vector>

using namespace vx::dibfmt;

namespace {

constexpr DWORD kEmrHeader = 1;
constexpr DWORD kEmrEof = 14;

// The SVG text of a checked metafile; empty when the converter gives none.
QByteArray ToSvg(const BYTE* data, std::size_t size)
{
    // The converter takes a writable buffer.
    std::vector<char> copy(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    generatorOptions options{};
    char ns[] = "";
    options.nameSpace = ns;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    char* svg = nullptr;
    std::size_t length = 0;
    const int ok = emf2svg(copy.data(), copy.size(), &svg, &length, &options);
    QByteArray out;
    if (ok && svg && length)
        out = QByteArray(svg, qsizetype(length));
    // Released whether or not the conversion succeeded; the QByteArray holds its own copy by now.
    std::free(svg);
    return out;
}

bool Render(const BYTE* data, std::size_t size, QPainter& p, const QRectF& target)
{
    const std::size_t n = vx::CheckEnhancedMetafile(data, size);
    if (!n)
        return false;
    const QByteArray svg = ToSvg(data, n);
    if (svg.isEmpty())
        return false;
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return false;
    renderer.render(&p, target);
    return true;
}

} // namespace

namespace vx {

// Returns the length up to and including the end record, or 0 for malformed data. Bytes behind
// that record are ignored, so the result can be less than the total in the header.
std::size_t CheckEnhancedMetafile(const BYTE* data, std::size_t size)
{
    if (!data || size < 88 || Rd32(data) != kEmrHeader)
        return 0;
    const DWORD headerSize = Rd32(data + 4);
    if (Rd32(data + 40) != 0x464D4520)  // " EMF"
        return 0;
    const std::size_t total = Rd32(data + 48);
    if (total > size || headerSize < 88 || headerSize > total || headerSize % 4)
        return 0;
    std::size_t at = 0;
    DWORD last = 0;
    while (at < total) {
        if (total - at < 8)
            return 0;
        const DWORD type = Rd32(data + at), length = Rd32(data + at + 4);
        // A length of at least 8 makes the walk advance, and comparing with total - at keeps the
        // next step inside the data without overflow.
        if (length < 8 || length % 4 || length > total - at)
            return 0;
        last = type;
        at += length;
        if (type == kEmrEof)
            break;
    }
    return last == kEmrEof ? at : 0;
}

BOOL DrawEnhancedMetafile(CDC* dc, const RECT& rect, const BYTE* data, std::size_t size)
{
    if (!dc || !CheckEnhancedMetafile(data, size))
        return FALSE;
    RECT device = rect;
    dc->LPtoDP(&device);
    const QByteArray svg = ToSvg(data, CheckEnhancedMetafile(data, size));
    if (svg.isEmpty())
        return FALSE;
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return FALSE;
    QPainter p;
    // Painting starts after the SVG has proved valid, so the earlier returns have nothing to undo.
    if (!dc->BeginPainting(p))
        return FALSE;
    renderer.render(&p, QRectF(QPointF(device.left, device.top), QPointF(device.right, device.bottom)));
    p.end();
    dc->EndPainting();
    return TRUE;
}

bool RenderEnhancedMetafile(const BYTE* data, std::size_t size, int width, int height, QImage* out)
{
    // The product is taken in 64 bits so that it cannot overflow. The limit is 2^26 pixels: 8192 x
    // 8192 still passes.
    if (!out || width <= 0 || height <= 0 || std::int64_t(width) * height > (1 << 26))
        return false;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const bool ok = Render(data, size, p, QRectF(0, 0, width, height));
    p.end();
    // On failure the caller's image keeps its old content.
    if (ok)
        *out = image;
    return ok;
}

} // namespace vx
