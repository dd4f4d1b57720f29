/*
 * Turns image files and memory into a Dib and a Dib back into BMP, PNG or JPEG bytes. Both loaders
 * bound the input size and hand the bytes to FromBytes, which reads BMP data through Dib itself
 * and leaves other formats to Qt. Saving runs through EncodeImage first and writes only when that
 * gave bytes. Failures come back as false or an empty vector, and a failed load leaves the
 * caller's Dib as it was.
 */
#include "vx/gdi/bmp.h"

#include "vx/base/fsutil.h"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>

#include <string_view>

namespace vx {
namespace {

// Files beyond this are refused before they are read whole.
constexpr qint64 kMaxImageFileBytes = qint64(1) << 30;

bool FromBytes(const QByteArray& bytes, Dib& out, std::uint64_t maxBytes)
{
    // BMP is recognised by its first two bytes and does not fall back to Qt when it fails to
    // parse.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        Dib d;
        if (d.ReadBmpFile(bytes.constData(), std::size_t(bytes.size()), maxBytes) != DibError::None)
            return false;
        out = std::move(d);
        return true;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The header's size is checked before read() so that a small file claiming a huge picture is
    // refused before its pixels are allocated. A format that does not tell its size up front
    // passes here and meets the byte limit after decoding.
    if (size.isValid() && std::uint64_t(size.width()) * std::uint64_t(size.height()) > kMaxDibPixels)
        return false;
    // The rows take 24 bits a pixel at least.
    if (size.isValid() && DibRowBytes(std::uint64_t(size.width()), 24) * std::uint64_t(size.height()) > maxBytes)
        return false;
    QImage image = reader.read();
    if (image.isNull())
        return false;
    const int bits = image.hasAlphaChannel() ? 32 : 24;
    // Checked again with the real depth: 1000 x 1000 with alpha needs 4,000,000 bytes, though the
    // estimate above counted only 3,000,000.
    if (DibRowBytes(std::uint64_t(image.width()), unsigned(bits)) * std::uint64_t(image.height()) > maxBytes)
        return false;
    Dib d = Dib::FromImage(image, bits);
    if (d.IsNull())
        return false;
    out = std::move(d);
    return true;
}

} // namespace

bool LoadImageFile(const QString& path, Dib& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxImageFileBytes)
        return false;
    return FromBytes(file.readAll(), out, kAnyDibBytes);
}

bool LoadImageMemory(const void* data, std::size_t size, Dib& out, std::uint64_t maxBytes)
{
    // The upper bound also keeps the cast to qsizetype below from overflowing.
    if (!data || size == 0 || size > std::size_t(kMaxImageFileBytes))
        return false;
    return FromBytes(QByteArray(static_cast<const char*>(data), qsizetype(size)), out, maxBytes);
}

std::vector<BYTE> EncodeImage(const Dib& dib, ImageFormat format, int quality)
{
    if (dib.IsNull())
        return {};
    if (format == ImageFormat::Bmp)
        return dib.ToBmpFile();
    QImage image = dib.ToImage();
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Whatever is neither BMP nor PNG is written as JPEG. BMP has returned above, so quality has
    // no effect on it.
    QImageWriter writer(&buffer, format == ImageFormat::Png ? "png" : "jpeg");
    if (quality >= 0)
        writer.setQuality(quality);
    // JPEG has no alpha channel, so it is dropped here and the colours stay as stored.
    if (format == ImageFormat::Jpeg && image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    if (!writer.write(image))
        return {};
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

bool SaveImageFile(const Dib& dib, const QString& path, ImageFormat format, int quality)
{
    const std::vector<BYTE> bytes = EncodeImage(dib, format, quality);
    // Stops before the write, so a failed encode does not replace an existing file with an empty
    // one.
    if (bytes.empty())
        return false;
    return WriteFileAtomically(path.toStdString(),
                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace vx
