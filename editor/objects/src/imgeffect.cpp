/*
 * Changes pictures held in memory as whole BMP files: colour effects and tone, level correction,
 * cropping and conversion to one bit. ApplyColorEffect works in place. The routines that return a
 * picture hand the caller a new buffer to free, or null on failure; where freeInput is set they
 * also free the input, whatever the outcome. ApplyPhotoCorrection chains the steps:
 * InitPhotoParams turns a preset into parameters, CropDibToBmp cuts the region, PhotoCorrect
 * corrects it, and the result is laid on a plain canvas of the full size.
 */
#include "vx/objects/imgeffect.h"

#include "dibutil_layout.h"
#include "vx/document/dibhelp.h"
#include "vx/gdi/dib.h"
#include "vx/objects/dibutil.h"
#include "vx/objects/monoconv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using namespace vx::dibfmt;

namespace {

// The face colour of buttons, around a corrected part of a picture.
constexpr BYTE kButtonFace[3] = {0xF0, 0xF0, 0xF0};

} // namespace

// The bytes are in blue, green, red order. The weights add up to 1000001, so white gives 255000255
// / 1000000 and stays 255, and the sums fit in 32 bits. Pure red becomes 76.
void EffectGray(BYTE* p)
{
    const std::uint32_t g =
        (std::uint32_t(p[1]) * 586611u + std::uint32_t(p[0]) * 114478u + std::uint32_t(p[2]) * 298912u) / 1000000u;
    p[0] = p[1] = p[2] = BYTE(g);
}

void EffectSepia(BYTE* p)
{
    EffectGray(p);
    const unsigned g = p[0];
    // The factors tint the gray by scaling it: 255 becomes 145, 200, 240 and 100 becomes 56, 78,
    // 94 in blue, green, red.
    p[0] = BYTE(g * 145 / 255);
    p[1] = BYTE(g * 200 / 255);
    p[2] = BYTE(g * 240 / 255);
}

void EffectInvert(BYTE* p)
{
    p[0] = BYTE(255 - p[0]);
    p[1] = BYTE(255 - p[1]);
    p[2] = BYTE(255 - p[2]);
}

// Bends the tone around 128: with k = 2, 64 falls to 32 and 192 rises to 224, while k = 1 keeps
// bytes from 1 up as they are. A byte of 0 goes in as 10. The result is cut to int, not rounded:
// for 255 with k = 4 it lies just under 256, and rounding would wrap it to 0.
BYTE AdjustContrastByte(BYTE c, double k)
{
    const double v = c == 0 ? 10.0 : double(c);
    const double r = v <= 128 ? 128.0 * std::pow(v / 128.0, k) : 256.0 - 128.0 * std::pow((256.0 - v) / 128.0, k);
    return BYTE(int(r));
}

BYTE AdjustBrightnessByte(BYTE c, int offset)
{
    return BYTE(std::clamp(int(c) + offset, 0, 255));
}

// 0 gives -128, 50 gives 0 and 100 gives 128. The division drops the fraction: 95 gives 243 - 128
// = 115.
int BrightnessToOffset(int percent)
{
    return percent * 128 / 50 - 128;
}

// Two straight pieces that meet at 50 with exponent 1; 100 gives 4. At 0 the exponent is 0, and
// AdjustContrastByte then turns every level into 128.
double ContrastToExponent(int percent)
{
    return percent <= 50 ? percent * 0.02 : percent * 0.06 - 2.0;
}

void ApplyColorEffect(BYTE* bmp, std::size_t size, int effect, int offset, double k)
{
    BmpLayout l;
    if (!ReadBmpLayout(bmp, size, &l, false))
        return;
    void (*pixel)(BYTE*) = nullptr;
    switch (effect) {
    case VX_EFFECT_GRAYSCALE: pixel = EffectGray; break;
    case VX_EFFECT_SEPIA: pixel = EffectSepia; break;
    case VX_EFFECT_INVERT: pixel = EffectInvert; break;
    default: break;
    }
    // Contrast then brightness depend on the byte alone: one table for both.
    std::array<BYTE, 256> tone;
    for (int c = 0; c < 256; ++c)
        tone[std::size_t(c)] = AdjustBrightnessByte(AdjustContrastByte(BYTE(c), k), offset);
    // The effect comes first and the tone second, so contrast works on the inverted or gray value.
    auto apply = [&](BYTE* p) {
        if (pixel)
            pixel(p);
        p[0] = tone[p[0]];
        p[1] = tone[p[1]];
        p[2] = tone[p[2]];
    };
    if (l.bits == 24) {
        if (l.compression != BI_RGB || l.imageBytes > size - l.bitsOffset)
            return;
        for (LONG y = 0; y < l.height; ++y) {
            BYTE* p = bmp + l.bitsOffset + std::size_t(y) * l.stride;
            for (LONG x = 0; x < l.width; ++x, p += 3)
                apply(p);
        }
    } else if (l.bits <= 8) {
        // Only the colours of the table change, so the pixel data isn't touched, packed or not.
        // The fourth byte of each entry is left alone.
        BYTE* t = bmp + l.tableOffset;
        for (DWORD i = 0; i < l.tableEntries; ++i, t += 4)
            apply(t);
    }
}

// The presets form a grid: the remainder by 3 picks the target, the quotient the clipping and the
// lift. Preset 5 gives target 191, clipping of 5 percent and lift 40. PhotoCorrect applies the
// lift only when toneOn is 1.
bool InitPhotoParams(int preset, PhotoParams* p)
{
    static constexpr int kTarget[3] = {127, 159, 191};
    static constexpr double kClip[3] = {1, 5, 10};
    static constexpr int kLift[3] = {60, 40, 20};
    if (!p || preset < 0 || preset >= 9)
        return false;
    *p = PhotoParams{};
    p->midMethod = 1;
    p->target = kTarget[preset % 3];
    p->highClip = p->lowClip = kClip[preset / 3];
    p->toneLift = kLift[preset / 3];
    return true;
}

namespace {

// Finds the level that PhotoCorrect maps to the target: the most frequent one (the lowest on a
// tie), the median, the middle of low and high, or for any other method the mean. total must not
// be 0, since the mean divides by it.
int MidLevel(const std::array<std::uint64_t, 256>& hist, std::uint64_t total, int method, int low, int high)
{
    switch (method) {
    case 0: {
        int best = 0;
        for (int i = 1; i < 256; ++i)
            if (hist[std::size_t(i)] > hist[std::size_t(best)])
                best = i;
        return best;
    }
    case 2: {
        std::uint64_t sum = 0;
        for (int i = 0; i < 256; ++i) {
            sum += hist[std::size_t(i)];
            if (sum * 2 >= total)
                return i;
        }
        return 255;
    }
    case 3: return (low + high) / 2;
    default: {
        double mean = 0;
        for (int i = 0; i < 255; ++i)
            mean += double(hist[std::size_t(i)]) / double(total) * i;
        return int(mean);
    }
    }
}

BYTE* CopyWhole(const BYTE* bmp, std::size_t n, std::size_t* outSize)
{
    BYTE* out = new (std::nothrow) BYTE[n];
    if (!out)
        return nullptr;
    std::memcpy(out, bmp, n);
    if (outSize)
        *outSize = n;
    return out;
}

} // namespace

BYTE* PhotoCorrect(BYTE* bmp, std::size_t size, const PhotoParams& params, bool freeInput, std::size_t* outSize)
{
    // Frees the input on each way out. The destructor runs after the return value is made, so
    // CopyWhole can still read bmp in the return below.
    struct Free {
        BYTE* p;
        bool on;
        ~Free()
        {
            if (on)
                delete[] p;
        }
    } release{bmp, freeInput};
    BmpLayout l;
    if (!ReadBmpLayout(bmp, size, &l) || l.bits != 24)
        return nullptr;
    const LONG W = l.width, H = l.height;
    const DWORD R = Row24Stride(W);
    std::size_t n = 0;
    BYTE* out = NewBmp24(W, H, &n);
    std::vector<BYTE> copy;
    try {
        copy.resize(std::size_t(R) * std::size_t(H));
    } catch (const std::bad_alloc&) {
        delete[] out;
        return nullptr;
    }
    if (!out)
        return nullptr;
    for (LONG y = 0; y < H; ++y)
        std::memcpy(copy.data() + std::size_t(y) * R, RowFromBottom(bmp, l, y), R);

    int left = params.regionLeft, top = params.regionTop, width = params.regionWidth, height = params.regionHeight;
    if (left + width > 100)
        width = 100 - left;
    if (top + height > 100)
        height = 100 - top;
    const LONG x0 = LONG(double(left) * W / 100), y0 = LONG(double(top) * H / 100);
    const LONG w = LONG(double(W) * width / 100), h = LONG(double(H) * height / 100);

    std::array<std::uint64_t, 256> hist{};
    for (LONG y = std::max<LONG>(y0, 0); y < std::min<LONG>(y0 + h, H); ++y) {
        const BYTE* p = copy.data() + std::size_t(y) * R;
        for (LONG x = std::max<LONG>(x0, 0); x < std::min<LONG>(x0 + w, W); ++x) {
            ++hist[p[3 * x]];
            ++hist[p[3 * x + 1]];
            ++hist[p[3 * x + 2]];
        }
    }
    const std::uint64_t total = std::uint64_t(std::max<LONG>(h, 0)) * std::uint64_t(std::max<LONG>(w, 0)) * 3;

    int high = 254, low = 1;
    // The number of samples allowed to run to white. For 100 by 100 pixels total is 30000, so 5
    // percent is 1500: the walk down from 255 stops at the level where 1500 samples are reached,
    // and high is set 2 below it.
    const std::uint64_t nh = std::uint64_t(params.highClip * double(total) / 100);
    if (nh > 0) {
        std::uint64_t sum = 0;
        int L = 255;
        for (; L >= 0; --L) {
            sum += hist[std::size_t(L)];
            if (sum >= nh)
                break;
        }
        high = std::max(L, 0) - 2;
    }
    const std::uint64_t nl = std::uint64_t(params.lowClip * double(total) / 100);
    if (nl > 0) {
        std::uint64_t sum = 0;
        int L = 0;
        for (; L <= 255; ++L) {
            sum += hist[std::size_t(L)];
            if (sum >= nl)
                break;
        }
        low = std::min(L, 255) + 2;
    }
    const int mid = total ? MidLevel(hist, total, params.midMethod, low, high) : 0;
    // No usable range is left, so the input comes back as an unchanged copy and the caller still
    // gets a picture.
    if (high < 0 || low > 255 || low >= high || mid == 0 || total == 0) {
        delete[] out;
        return CopyWhole(bmp, std::min<std::size_t>(size, l.bitsOffset + l.imageBytes), outSize);
    }

    // One table serves all three channels: low goes to 0, mid to the target and high to 255, with
    // straight lines between. With low 20, mid 100, high 220 and target 159, level 60 gives 79 and
    // level 160 gives 207. The last branch is reached only with low <= i < mid, so mid - low is
    // not 0 there.
    std::array<BYTE, 256> level{};
    for (int i = 0; i < 256; ++i) {
        double v;
        if (i < low)
            v = 0;
        else if (i > high)
            v = 255;
        else if (i >= mid)
            // At mid = high the step is 0 / 0: that level is taken as full brightness.
            v = high == mid ? 255.0 : double(i - mid) / double(high - mid) * (255 - params.target) + params.target;
        else
            v = double(i - low) / double(mid - low) * params.target;
        level[std::size_t(i)] = BYTE(std::clamp(int(v), 0, 255));
    }
    if (params.toneOn == 1)
        for (BYTE& v : level)
            v = BYTE(std::min(255, int(v) + params.toneLift));
    BYTE* bits = out + kBmpHeadersBytes;
    for (LONG y = 0; y < H; ++y) {
        const BYTE* s = copy.data() + std::size_t(y) * R;
        BYTE* d = bits + std::size_t(y) * R;
        for (LONG x = 0; x < W; ++x, s += 3, d += 3) {
            const BYTE b = level[s[0]], g = level[s[1]], r = level[s[2]];
            if (params.grayMode == 2)
                d[0] = d[1] = d[2] = BYTE(int(r * 0.3 + g * 0.59 + b * 0.11));
            else
                d[0] = b, d[1] = g, d[2] = r;
        }
    }
    if (outSize)
        *outSize = n;
    return out;
}

// Cuts rect, counted from the top with right and bottom exclusive, into a new 24-bit picture of
// exactly that size. Where rect reaches beyond the source, only the overlap is copied. The input
// is converted first if it isn't 24-bit, and stays the caller's.
BYTE* CropDibToBmp(const BYTE* bmp, std::size_t size, const RECT& rect, std::size_t* outSize)
{
    const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0 || std::uint64_t(w) * std::uint64_t(h) > vx::kMaxDibPixels)
        return nullptr;
    BmpLayout l;
    BYTE* converted = nullptr;
    std::size_t convertedSize = 0;
    if (!ReadBmpLayout(bmp, size, &l) || l.bits != 24) {
        converted = ConvertBmpTo24Bit(bmp, size, &convertedSize);
        if (!converted || !ReadBmpLayout(converted, convertedSize, &l))
            return delete[] converted, nullptr;
        bmp = converted;
    }
    std::size_t n = 0;
    BYTE* out = NewBmp24(w, h, &n);
    if (out) {
        const DWORD R = Row24Stride(w);
        for (LONG y = 0; y < h; ++y) {
            const LONG sy = rect.top + y;  // from the top
            if (sy < 0 || sy >= l.height)
                continue;
            const BYTE* s = RowFromBottom(bmp, l, l.height - 1 - sy);
            BYTE* d = out + kBmpHeadersBytes + std::size_t(h - 1 - y) * R;
            const LONG x0 = std::max<LONG>(rect.left, 0), x1 = std::min<LONG>(rect.right, l.width);
            if (x1 > x0)
                std::memcpy(d + 3 * std::size_t(x0 - rect.left), s + 3 * std::size_t(x0), 3 * std::size_t(x1 - x0));
        }
        if (outSize)
            *outSize = n;
    }
    delete[] converted;
    return out;
}

// Returns a picture of the full input size in which only the region, widened by a pixel on each
// side, holds corrected pixels; the rest is the button face colour and not the original.
BYTE* ApplyPhotoCorrection(BYTE* bmp, std::size_t size, const RECT& region, int preset, bool freeInput,
                           std::size_t* outSize)
{
    BmpLayout l;
    BYTE* result = nullptr;
    const RECT r{region.left - 1, region.top - 1, region.right + 1, region.bottom + 1};
    PhotoParams params;
    if (ReadBmpLayout(bmp, size, &l, false) && InitPhotoParams(preset, &params)) {
        std::size_t cutSize = 0;
        BYTE* cut = CropDibToBmp(bmp, size, r, &cutSize);
        std::size_t fixedSize = 0;
        // PhotoCorrect takes over cut and frees it even when it fails, so cut must not be deleted
        // here.
        BYTE* fixed = cut ? PhotoCorrect(cut, cutSize, params, true, &fixedSize) : nullptr;
        BmpLayout f;
        std::size_t n = 0;
        if (fixed && ReadBmpLayout(fixed, fixedSize, &f) && (result = NewBmp24(l.width, l.height, &n))) {
            const DWORD R = Row24Stride(l.width);
            for (LONG y = 0; y < l.height; ++y) {
                BYTE* d = result + kBmpHeadersBytes + std::size_t(y) * R;
                for (LONG x = 0; x < l.width; ++x)
                    std::memcpy(d + 3 * x, kButtonFace, 3);
            }
            for (LONG y = 0; y < f.height; ++y) {
                const LONG dy = r.top + y;  // from the top
                if (dy < 0 || dy >= l.height)
                    continue;
                const BYTE* s = RowFromBottom(fixed, f, f.height - 1 - y);
                BYTE* d = result + kBmpHeadersBytes + std::size_t(l.height - 1 - dy) * R;
                const LONG x0 = std::max<LONG>(r.left, 0), x1 = std::min<LONG>(r.right, l.width);
                // If r.left is -1, x0 is 0 and copying starts at column 1 of the cut, so the
                // pixels keep their place.
                if (x1 > x0)
                    std::memcpy(d + 3 * std::size_t(x0), s + 3 * std::size_t(x0 - r.left), 3 * std::size_t(x1 - x0));
            }
            if (outSize)
                *outSize = n;
        }
        delete[] fixed;
    }
    if (freeInput)
        delete[] bmp;
    return result;
}

BYTE* ConvertToMonochrome(BYTE* bmp, std::size_t size, bool freeInput, const MonoOptions* options,
                          std::size_t* outSize)
{
    BYTE* result = nullptr;
    BmpLayout l;
    if (ReadBmpLayout(bmp, size, &l, false)) {
        if (l.bits == 1) {
            const std::size_t n = std::min<std::size_t>(size, l.bitsOffset + l.imageBytes);
            result = CopyWhole(bmp, n, outSize);
        } else {
            BYTE* plain = bmp;
            std::size_t plainSize = size;
            if (l.compression == BI_RLE8 || l.compression == BI_RLE4) {
                // A copy is handed over because bmp may still belong to the caller. After success
                // only the unpacked picture is freed below; after failure the copy is deleted
                // here.
                BYTE* copy = CopyWhole(bmp, size, nullptr);
                plain = copy ? UncompressBmpImage(copy, size, &plainSize) : nullptr;
                if (!plain)
                    delete[] copy;
            }
            if (plain) {
                MonoOptions o;
                if (options)
                    o = *options;
                else
                    CMonoConverter::InitOptions(&o);
                CMonoConverter converter;
                converter.SetOptions(o);
                result = converter.ConvertDib(plain, plainSize, outSize);
                if (plain != bmp)
                    delete[] plain;
            }
        }
    }
    if (freeInput)
        delete[] bmp;
    return result;
}
