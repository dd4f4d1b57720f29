/*
 * Turns a BMP file held in memory into a new 1-bit BMP file. The options sit in one static record
 * that every converter shares: SetOptions overwrites it and ConvertDib copies it when it starts.
 * ConvertDib widens 16 and 32 bit input to 24 bits, reduces the pixels to a plane of grey bytes,
 * and then sets bits in a zeroed output by one of four methods: ordered dither, edge, threshold or
 * error diffusion. Failure is a null return, and a returned array belongs to the caller, who frees
 * it with delete[].
 */
#include "vx/objects/monoconv.h"

#include "dibutil_layout.h"
#include "vx/gdi/dib.h"
#include "vx/objects/dibutil.h"
#include "vx/objects/imgimport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using namespace vx::dibfmt;

// These checks pin the record byte for byte. Gamma starts at 14, off a four-byte boundary, so the
// structure has to stay packed; a change of packing or member order stops the build here.
static_assert(offsetof(MonoOptions, reverse) == 4);
static_assert(offsetof(MonoOptions, ditherKind) == 8);
static_assert(offsetof(MonoOptions, threshold) == 12);
static_assert(offsetof(MonoOptions, gamma) == 14);
static_assert(offsetof(MonoOptions, ditherEdge) == 18);
static_assert(offsetof(MonoOptions, weightBlue) == 22);
static_assert(offsetof(MonoOptions, weightRed) == 24);
static_assert(offsetof(MonoOptions, reserved) == 26);

namespace {

MonoOptions& Shared()
{
    static MonoOptions options;
    return options;
}

// Indexed by pattern, y & 3 and x & 3. Each pattern holds the 16 values 8, 24, 40 and so on up to
// 248 once, so grey 0 sets no bit, grey 255 sets all of them, and grey 128 sets 8 of the 16 cells.
constexpr BYTE kMatrix[3][4][4] = {
    {{8, 136, 40, 168}, {200, 72, 232, 104}, {56, 184, 24, 152}, {248, 120, 216, 88}},
    {{184, 72, 104, 152}, {200, 8, 40, 232}, {120, 136, 168, 88}, {56, 248, 216, 24}},
    {{8, 40, 136, 232}, {104, 72, 168, 200}, {152, 248, 24, 56}, {184, 216, 120, 88}},
};

// Sharpened grey: (neighbours + 1) x c - sum of the neighbours inside the picture.
inline int Sharpened(const BYTE* grey, LONG w, LONG h, LONG x, LONG y)
{
    // A flat area gives back its own grey, at the borders too, because n counts just the
    // neighbours that exist. A pixel of 100 among four of 90 gives 5 x 100 - 360 = 140. Results
    // can fall below 0 or pass 255, so the dither clamps them.
    const BYTE* p = grey + std::size_t(y) * std::size_t(w) + std::size_t(x);
    int n = 0, sum = 0;
    if (y > 0)
        ++n, sum += p[-w];
    if (y + 1 < h)
        ++n, sum += p[w];
    if (x > 0)
        ++n, sum += p[-1];
    if (x + 1 < w)
        ++n, sum += p[1];
    return (n + 1) * int(*p) - sum;
}

} // namespace

void CMonoConverter::InitOptions(MonoOptions* options)
{
    if (options)
        *options = MonoOptions{};
}

BOOL CMonoConverter::OptionsEqual(const MonoOptions& a, const MonoOptions& b)
{
    return a.operationKind == b.operationKind && a.reverse == b.reverse && a.ditherKind == b.ditherKind &&
           a.gamma == b.gamma && a.ditherEdge == b.ditherEdge && a.weightBlue == b.weightBlue &&
           a.weightGreen == b.weightGreen && a.weightRed == b.weightRed;
}

void CMonoConverter::SetOptions(const MonoOptions& options, CImageExchangingProgress* progress)
{
    // The whole record is replaced for every converter, not just this one. The progress pointer is
    // merely kept, so it has to stay valid through the ConvertDib calls that follow.
    std::memcpy(&Shared(), &options, sizeof(MonoOptions));
    m_progress = progress;
}

const MonoOptions& CMonoConverter::Options()
{
    // This is a reference to the live record. A caller who wants to put the options back later
    // must copy them before calling SetOptions.
    return Shared();
}

BYTE* CMonoConverter::ConvertDib(const BYTE* bmp, std::size_t size, std::size_t* outSize)
{
    const MonoOptions o = Shared();
    BmpLayout l;
    if (!ReadBmpLayout(bmp, size, &l) || l.bits == 1)
        return nullptr;
    // The sum is the divisor of the weighted mean, so the weights need not add up to 100, but a
    // sum of 0 has to be refused.
    const int weights = o.weightBlue + o.weightGreen + o.weightRed;
    if (weights == 0)
        return nullptr;
    const int method = o.operationKind;
    if (method < MONO_DITHER || method > MONO_BINARY)
        return nullptr;

    // 16 and 32 bits are read as 24 (32 laid over white).
    BYTE* wide = nullptr;
    std::size_t wideSize = 0;
    if (l.bits == 16 || l.bits == 32) {
        wide = ConvertBmpTo24Bit(bmp, size, &wideSize);
        BmpLayout w;
        if (!wide || !ReadBmpLayout(wide, wideSize, &w)) {
            delete[] wide;
            return nullptr;
        }
        // From here on the layout describes the 24-bit copy, while width and height stay those of
        // the source. As bmp now points into wide, that buffer has to live until the header and
        // the pixels have been read.
        l.bits = 24;
        l.bitsOffset = w.bitsOffset;
        l.stride = w.stride;
        l.imageBytes = w.imageBytes;
        l.topDown = false;
        bmp = wide;
    }
    const LONG W = l.width, H = l.height;

    std::array<BYTE, 256> gamma;
    for (int i = 0; i < 256; ++i)
        gamma[std::size_t(i)] = BYTE(i);
    // Values above 100 darken and values below lighten: at 200, grey 128 becomes 0.502 squared x
    // 255 = 64. A gamma outside 1 to 800 leaves the identity table in place.
    if (o.gamma >= 1 && o.gamma <= 800 && o.gamma != 100)
        for (int i = 1; i < 256; ++i)
            gamma[std::size_t(i)] = BYTE(int(std::pow(i / 255.0, o.gamma / 100.0) * 255));
    auto greyOf = [&](BYTE b0, BYTE b1, BYTE b2) {
        return gamma[std::size_t((b0 * o.weightBlue + b1 * o.weightGreen + b2 * o.weightRed) / weights)];
    };

    // The grey of every pixel, rows in storage order.
    std::vector<BYTE> grey;
    try {
        grey.resize(std::size_t(W) * std::size_t(H));
    } catch (const std::bad_alloc&) {
        delete[] wide;
        return nullptr;
    }
    if (l.bits == 24) {
        // A table per weighted channel keeps this to three lookups a pixel.
        std::array<int, 256> wb, wg, wr;
        for (int i = 0; i < 256; ++i)
            wb[std::size_t(i)] = i * o.weightBlue, wg[std::size_t(i)] = i * o.weightGreen,
            wr[std::size_t(i)] = i * o.weightRed;
        for (LONG y = 0; y < H; ++y) {
            const BYTE* p = bmp + l.bitsOffset + std::size_t(y) * l.stride;
            BYTE* g = grey.data() + std::size_t(y) * std::size_t(W);
            for (LONG x = 0; x < W; ++x, p += 3)
                g[x] = gamma[std::size_t((wb[p[0]] + wg[p[1]] + wr[p[2]]) / weights)];
        }
    } else {
        // Zeroed first, so a pixel whose index lies past the colour table counts as black.
        std::array<BYTE, 256> entry{};
        const BYTE* t = bmp + l.tableOffset;
        for (DWORD i = 0; i < l.tableEntries; ++i, t += 4)
            entry[i] = greyOf(t[0], t[1], t[2]);
        for (LONG y = 0; y < H; ++y) {
            const BYTE* p = bmp + l.bitsOffset + std::size_t(y) * l.stride;
            BYTE* g = grey.data() + std::size_t(y) * std::size_t(W);
            if (l.bits == 8) {
                for (LONG x = 0; x < W; ++x)
                    g[x] = entry[p[x]];
            } else {
                // The leftmost pixel sits in the highest bits: with 4 bits, x = 5 is the low half
                // of byte 2 and x = 4 its high half.
                for (LONG x = 0; x < W; ++x)
                    g[x] = entry[l.bits == 4 ? (x & 1 ? p[x / 2] & 0x0F : p[x / 2] >> 4)
                                             : (p[x / 8] >> (7 - (x & 7))) & 1];
            }
        }
    }
    if (method == MONO_ERRORDIFFUSION && l.bits != 4 && l.bits != 8 && l.bits != 24) {
        delete[] wide;
        return nullptr;
    }

    const DWORD stride = DibRowStride(W, 1);
    const std::size_t n = kBmpHeadersBytes + 8 + std::size_t(stride) * std::size_t(H);
    // The zero fill matters: the methods below only ever set bits, and the colour table relies on
    // it for its black entry.
    BYTE* out = new (std::nothrow) BYTE[n]();
    if (!out) {
        delete[] wide;
        return nullptr;
    }
    out[0] = 'B';
    out[1] = 'M';
    Wr32(out + 2, DWORD(n));
    Wr32(out + 10, DWORD(kBmpHeadersBytes + 8));
    // Width, height and resolution come from the source header. The height keeps its sign and the
    // rows keep their storage order, so the picture stays the same way up. The fields that differ
    // for 1 bit are then overwritten.
    std::memcpy(out + 14, bmp + 14, 40);
    Wr32(out + 14, 40);
    Wr16(out + 28, 1);
    Wr32(out + 30, BI_RGB);
    Wr32(out + 34, stride * DWORD(H));
    Wr32(out + 46, 0);
    Wr32(out + 50, 0);
    BYTE* table = out + kBmpHeadersBytes;
    // A set bit means light. Reversing swaps the white table entry and leaves the pixel bits as
    // they are.
    std::memset(o.reverse ? table : table + 4, 255, 3);

    const int matrix = o.ditherKind >= 0 && o.ditherKind <= 2 ? o.ditherKind : 1;
    std::vector<double> cells;
    double* rows[3] = {nullptr, nullptr, nullptr};  // two back, previous, current
    if (method == MONO_ERRORDIFFUSION) {
        // Pixel x keeps its error in cell x + 2. The two spare cells on either side let the sums
        // below reach x - 2 and x + 2 at the row ends without a test.
        cells.assign(3 * std::size_t(W + 4), 0.0);
        for (int i = 0; i < 3; ++i)
            rows[i] = cells.data() + std::size_t(i) * std::size_t(W + 4);
    }

    for (LONG y = 0; y < H; ++y) {
        const BYTE* g = grey.data() + std::size_t(y) * std::size_t(W);
        BYTE* d = out + kBmpHeadersBytes + 8 + std::size_t(y) * stride;
        switch (method) {
        case MONO_DITHER: {
            const BYTE* m = kMatrix[matrix][y & 3];
            if (o.ditherEdge) {
                for (LONG x = 0; x < W; ++x)
                    if (m[x & 3] < std::clamp(Sharpened(grey.data(), W, H, x, y), 0, 255))
                        d[x >> 3] |= BYTE(0x80 >> (x & 7));
            } else {
                for (LONG x = 0; x < W; ++x)
                    if (m[x & 3] < g[x])
                        d[x >> 3] |= BYTE(0x80 >> (x & 7));
            }
            break;
        }
        case MONO_EDGE:
            // A bit stays black only where the pixel is clearly darker than its surroundings: 50
            // among four neighbours of 100 gives 250 - 400 = -150, while a flat area gives its own
            // grey and turns white.
            for (LONG x = 0; x < W; ++x)
                if (Sharpened(grey.data(), W, H, x, y) >= 0)
                    d[x >> 3] |= BYTE(0x80 >> (x & 7));
            break;
        case MONO_BINARY:
            for (LONG x = 0; x < W; ++x)
                if (g[x] > o.threshold)
                    d[x >> 3] |= BYTE(0x80 >> (x & 7));
            break;
        case MONO_ERRORDIFFUSION: {
            // The three rows rotate, and the oldest buffer becomes the current one. Its leftovers
            // do no harm: cell 2 is cleared here, and each later cell is assigned by the pixel to
            // its left before it is added to.
            double* oldest = rows[0];
            rows[0] = rows[1];
            rows[1] = rows[2];
            rows[2] = oldest;
            const double* r2 = rows[0];
            const double* r1 = rows[1];
            double* r0 = rows[2];
            r0[2] = 0;
            for (LONG x = 0; x < W; ++x) {
                // The weights add up to 13 + 23 + 12 = 48, so a uniform error comes through at its
                // full size.
                const double err = (r2[x] * 1 + r2[x + 1] * 3 + r2[x + 2] * 5 + r2[x + 3] * 3 + r2[x + 4] * 1 +
                                    r1[x] * 3 + r1[x + 1] * 5 + r1[x + 2] * 7 + r1[x + 3] * 5 + r1[x + 4] * 3 +
                                    r0[x] * 5 + r0[x + 1] * 7) / 48.0;
                const double value = err + g[x];
                double e;
                if (value >= 128) {
                    d[x >> 3] |= BYTE(0x80 >> (x & 7));
                    e = (value - 255) * 0.5;
                } else {
                    e = value * 0.5;
                }
                // Half of the error goes to the pixel's own cell and half is preset in the next
                // one. A value of 100 turns black and leaves 50 in both.
                r0[x + 2] += e;
                r0[x + 3] = e;
            }
            break;
        }
        }
        if (m_progress)
            m_progress->SetProgress(int(std::int64_t(y) * 100 / H));
    }
    delete[] wide;
    if (outSize)
        *outSize = n;
    return out;
}
