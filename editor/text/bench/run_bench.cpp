// Measures a label of 1,000 text runs and prints the time per run: cold (shaping and glyph
// caches empty) and warm (the same runs measured again).
#include "vx/text/font.h"
#include "vx/text/shape.h"
#include "vx/textobj/vxstring.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds runs of one to three words with mixed faces, styles, sizes and effects. The seed is
// fixed, so repeated runs of the program measure the same label.
std::vector<CVxString> MakeRuns(int count)
{
    static const char16_t* words[] = {u"Ország", u"utca", u"12", u"Budapest", u"Kft.", u"label", u"ÁRVÍZTŰRŐ",
                                      u"tükörfúrógép", u"2026-12-15", u"No.", u"#4711", u"Tel:", u"+36 1 234 5678"};
    static const char16_t* faces[] = {u"Liberation Sans", u"Liberation Serif", u"DejaVu Sans"};
    // A label's texts share a few sizes.
    static const int sizes[] = {80, 100, 120, 160, 240, 360};
    std::mt19937 rng(7);
    std::vector<CVxString> runs;
    // Reserving the full count keeps the vector from moving its runs while it grows.
    runs.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        CVxFontInfo font;
        font.SetFace(faces[rng() % 3], int(rng() % 4));
        font.SetPoint(sizes[rng() % (sizeof sizes / sizeof *sizes)]);
        // One run in five draws an effect from 0 to 7, and since 0 can be drawn too, slightly
        // fewer really carry one.
        font.m_effect = rng() % 5 == 0 ? int(rng() % 8) : 0;
        std::u16string text = words[rng() % (sizeof words / sizeof *words)];
        for (int w = int(rng() % 3); w > 0; --w) {
            text += u' ';
            text += words[rng() % (sizeof words / sizeof *words)];
        }
        CVxString& run = runs.emplace_back(font);
        run.Insert(0, text.data(), int(text.size()));
    }
    return runs;
}

// Measures the runs once and returns the average in microseconds. Widths are added to the caller's
// total, so the measuring has a visible result. The vector must not be empty, because the time is
// divided by its size.
double Pass(std::vector<CVxString>& runs, long long& total)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (CVxString& run : runs) {
        run.CalcMetrics();
        total += run.m_cx;
    }
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / double(runs.size());
}

} // namespace

int main(int argc, char** argv)
{
    // Optional: a fontconfig file, as the tests use.
    if (argc > 1 && !vx::SetFontConfigFile(std::filesystem::absolute(argv[1]).string())) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    std::vector<CVxString> runs = MakeRuns(1000);
    // Clearing comes after MakeRuns, so anything cached while building the runs is dropped too.
    vx::ClearShapeCache();
    long long total = 0;
    // The order matters: the first pass fills the caches that the second one then finds.
    const double cold = Pass(runs, total);
    const double warm = Pass(runs, total);
    // The checksum is the sum of the widths from both passes.
    std::printf("%zu runs: %.2f us per run cold (goal 100), %.2f us per run warm (goal 10) (checksum %lld)\n",
                runs.size(), cold, warm, total);
    // Returns 0 only if both averages are under their goals, otherwise 2.
    return cold < 100 && warm < 10 ? 0 : 2;
}
