/*
 * Packs 4- or 8-bit palette rows into BMP run-length code. EncodeDibRle takes the rows in the
 * order they are stored and hands each to EncodeRow, which uses SameRun to choose between a
 * repeated run and a literal block. Each row is encoded by itself, so no run crosses a line end,
 * and all output is appended to one byte vector.
 */
#include "vx/objects/dibutil.h"

#include "vx/gdi/dib.h"

#include <algorithm>

namespace {

unsigned IndexAt(const BYTE* row, LONG x, WORD bits)
{
    if (bits == 8)
        return row[x];
    // Two pixels share a byte, the left one in the high nibble: for 0x5A an even x gives 5, an odd
    // x gives 10.
    const BYTE b = row[x / 2];
    return x & 1 ? b & 0x0F : b >> 4;
}

// Identical pixels from x on, at most 255 (one code's count).
LONG SameRun(const BYTE* row, LONG x, LONG width, WORD bits)
{
    const unsigned v = IndexAt(row, x, bits);
    LONG n = 1;
    while (x + n < width && n < 255 && IndexAt(row, x + n, bits) == v)
        ++n;
    return n;
}

void PutRun(std::vector<BYTE>& out, LONG count, unsigned index, WORD bits)
{
    out.push_back(BYTE(count));
    // In 4-bit code the two nibbles alternate over the run, so both must hold the same index: 5
    // becomes 0x55.
    out.push_back(BYTE(bits == 8 ? index : (index << 4 | index)));
}

void EncodeRow(std::vector<BYTE>& out, const BYTE* row, LONG width, WORD bits)
{
    LONG x = 0;
    while (x < width) {
        const LONG run = SameRun(row, x, width, bits);
        if (run >= 3) {
            PutRun(out, run, IndexAt(row, x, bits), bits);
            x += run;
            continue;
        }
        // Pixels without a run of three go literally, up to 255 of them.
        LONG end = x;
        while (end < width && end - x < 255) {
            const LONG r = SameRun(row, end, width, bits);
            if (r >= 3)
                break;
            // A short run is cut where the block is full: with 254 pixels taken, a pair adds 1.
            end += std::min<LONG>(r, 255 - (end - x));
        }
        const LONG n = end - x;
        if (n < 3) {
            // Absolute counts 1 and 2 are escapes: such pixels go as short runs.
            while (x < end) {
                const LONG r = std::min(SameRun(row, x, width, bits), end - x);
                PutRun(out, r, IndexAt(row, x, bits), bits);
                x += r;
            }
            continue;
        }
        out.push_back(0);
        out.push_back(BYTE(n));
        std::size_t bytes = 0;
        if (bits == 8) {
            for (LONG k = 0; k < n; ++k)
                out.push_back(BYTE(IndexAt(row, x + k, bits)));
            bytes = std::size_t(n);
        } else {
            // An odd count leaves the last low nibble 0: five pixels take three bytes, then one
            // byte of padding.
            for (LONG k = 0; k < n; k += 2) {
                const unsigned hi = IndexAt(row, x + k, bits);
                const unsigned lo = k + 1 < n ? IndexAt(row, x + k + 1, bits) : 0;
                out.push_back(BYTE(hi << 4 | lo));
            }
            bytes = std::size_t(n + 1) / 2;
        }
        if (bytes & 1)
            out.push_back(0);  // absolute data ends on a 16-bit boundary
        x = end;
    }
}

} // namespace

std::vector<BYTE> EncodeDibRle(const BYTE* rows, LONG width, LONG height, DWORD stride, WORD bits)
{
    std::vector<BYTE> out;
    // Unusable input gives an empty vector, while an encoded bitmap has at least its end codes.
    if (!rows || width <= 0 || height <= 0 || (bits != 4 && bits != 8) || stride < DibRowStride(width, bits))
        return out;
    for (LONG y = 0; y < height; ++y) {
        EncodeRow(out, rows + std::size_t(y) * stride, width, bits);
        out.push_back(0);
        out.push_back(0);  // end of line
    }
    out.push_back(0);
    out.push_back(1);  // end of bitmap
    return out;
}
