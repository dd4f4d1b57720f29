/*
 * Turns a Qt picture into the bytes of a packed DIB. The buffer is sized and zeroed at once, so
 * only header fields other than zero are written, and the rows then follow in reverse order, with
 * any picture deeper than one bit converted to 24 bits.
 */
#include "packeddib.h"

#include <QtGui/QImage>

#include <cstddef>
#include <cstdint>

namespace vx::objdraw {

bool PackedDibFromImage(const QImage& image, std::vector<BYTE>& dib)
{
    if (image.isNull())
        return false;
    const bool mono = image.depth() == 1;
    const int w = image.width(), h = image.height(), bits = mono ? 1 : 24;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes.
    const std::size_t row = std::size_t((w * bits + 31) / 32) * 4;
    const std::size_t table = mono ? 8 : 0;
    dib.assign(40 + table + row * std::size_t(h), 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = BYTE(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, std::uint32_t(w));
    put32(8, std::uint32_t(h));
    dib[12] = 1;
    dib[14] = BYTE(bits);
    put32(20, std::uint32_t(row * std::size_t(h)));
    BYTE* bitsStart = dib.data() + 40 + table;
    if (mono) {
        for (int i = 0; i < 2; ++i) {
            // A missing colour table entry falls back to black for index 0 and white for index 1.
            const QRgb c = image.colorCount() > i ? image.color(i) : (i ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
            dib[40 + 4 * i] = BYTE(qBlue(c));
            dib[41 + 4 * i] = BYTE(qGreen(c));
            dib[42 + 4 * i] = BYTE(qRed(c));
        }
        // The leftmost pixel takes the highest bit: x = 10 sets 0x20 in byte 1.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (image.pixelIndex(x, h - 1 - y))
                    bitsStart[row * y + x / 8] |= BYTE(0x80 >> (x % 8));
        return true;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(h - 1 - y));
        BYTE* dst = bitsStart + row * y;
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = BYTE(qBlue(src[x]));
            dst[3 * x + 1] = BYTE(qGreen(src[x]));
            dst[3 * x + 2] = BYTE(qRed(src[x]));
        }
    }
    return true;
}

} // namespace vx::objdraw
