// Times each picture effect and each monochrome method on a 2,000 x 2,000 24-bit picture and
// prints the milliseconds per megapixel (goal: at most 25).
#include "vx/objects/dibutil.h"
#include "vx/objects/imgeffect.h"
#include "vx/objects/monoconv.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kSide = 2000;
constexpr double kMegapixels = kSide * double(kSide) / 1e6;

std::vector<BYTE> Picture()
{
    const DWORD stride = Row24Stride(kSide);
    std::vector<BYTE> img(54 + std::size_t(stride) * kSide);
    InitBmp24Header(kSide, kSide, img.data());
    std::uint32_t seed = 12345;
    for (int y = 0; y < kSide; ++y) {
        BYTE* p = img.data() + 54 + std::size_t(y) * stride;
        for (int x = 0; x < kSide; ++x, p += 3) {
            seed = seed * 1664525u + 1013904223u;
            // A gradient with some noise, as a photograph has.
            p[0] = BYTE((x / 8 + (seed >> 28)) & 255);
            p[1] = BYTE((y / 8 + (seed >> 24 & 15)) & 255);
            p[2] = BYTE(((x + y) / 16) & 255);
        }
    }
    return img;
}

double Time(const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

} // namespace

int main()
{
    const std::vector<BYTE> source = Picture();
    int over = 0;
    auto report = [&](const char* name, double ms) {
        const double perMp = ms / kMegapixels;
        std::printf("%-24s %8.1f ms  %6.2f ms/MP%s\n", name, ms, perMp, perMp > 25 ? "  over the goal" : "");
        over += perMp > 25;
    };
    const struct {
        const char* name;
        int effect, brightness, contrast;
    } effects[] = {{"none (50/50)", VX_EFFECT_NONE, 50, 50},   {"grayscale", VX_EFFECT_GRAYSCALE, 60, 40},
                   {"sepia", VX_EFFECT_SEPIA, 50, 70},         {"invert", VX_EFFECT_INVERT, 50, 50},
                   {"watermark", VX_EFFECT_WATERMARK, 95, 10}};
    for (const auto& e : effects) {
        std::vector<BYTE> work = source;
        report(e.name, Time([&] {
                   std::memcpy(work.data(), source.data(), source.size());
                   ApplyColorEffect(work.data(), work.size(), e.effect, BrightnessToOffset(e.brightness),
                                    ContrastToExponent(e.contrast));
               }));
    }
    report("photo correction", Time([&] {
               BYTE* copy = CopyBuffer(const_cast<BYTE*>(source.data()), source.size(), false);
               std::unique_ptr<BYTE[]> out(
                   ApplyPhotoCorrection(copy, source.size(), RECT{0, 0, kSide, kSide}, 4, true));
           }));
    const char* methods[] = {"mono: dither", "mono: error diffusion", "mono: edge", "mono: binary"};
    for (int m = 0; m < 4; ++m) {
        MonoOptions o;
        o.operationKind = m;
        CMonoConverter converter;
        converter.SetOptions(o);
        report(methods[m], Time([&] { std::unique_ptr<BYTE[]> out(converter.ConvertDib(source.data(), source.size())); }));
    }
    MonoOptions sharp;
    sharp.ditherEdge = 1;
    sharp.gamma = 150;
    CMonoConverter converter;
    converter.SetOptions(sharp);
    report("mono: dither, sharpened", Time([&] { std::unique_ptr<BYTE[]> out(converter.ConvertDib(source.data(), source.size())); }));
    return over ? 1 : 0;
}
