// Fits a text of 200 characters into its frame in each fitting mode and prints the time per
// fit (goal: under 5 ms). Each fit alternates between two frames, so that every pass shrinks
// or grows the text again.
#include "vx/text/font.h"
#include "vx/textobj/fontpanel.h"
#include "vx/textobj/textobj.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

// One row of the table in main: the printed name and the settings copied into the text object
// before its timing starts.
struct Mode {
    const char* name;
    int control;
    BOOL shrink, autoLF, aspect, alongOnly;
};

} // namespace

int main(int argc, char** argv)
{
    // Optional: a fontconfig file, as the tests use.
    if (argc > 1 && !vx::SetFontConfigFile(std::filesystem::absolute(argv[1]).string())) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    CFontPanel panel;
    // The font list is built ahead of the timed loops, so its cost stays out of the figures.
    panel.BuildInstalledFontList();
    static const char16_t* words[] = {u"Ország", u"utca", u"12", u"Budapest", u"Kft.", u"címke", u"ÁRVÍZTŰRŐ",
                                      u"tükörfúrógép", u"2026-12-15", u"(No.", u"#4711)", u"Tel:", u"+36"};
    // The fixed seed gives the same text on each run, which keeps timings comparable.
    std::mt19937 rng(7);
    std::u16string text;
    // The loop may overshoot by part of a word, and the resize below cuts the text to exactly 200.
    // About one separator in eleven is a carriage return instead of a blank.
    while (text.size() < 200) {
        text += words[rng() % (sizeof words / sizeof *words)];
        text += rng() % 11 == 0 ? u'\r' : u' ';
    }
    text.resize(200);
    const Mode modes[] = {
        {"FIXEDFRAME shrink", VX_FIXEDFRAME, TRUE, FALSE, TRUE, FALSE},
        {"FIXEDFRAME condensed", VX_FIXEDFRAME, TRUE, FALSE, FALSE, FALSE},
        {"FIXEDFRAME wrapped fit", VX_FIXEDFRAME, TRUE, TRUE, TRUE, FALSE},
        {"LONGTEXTFIXED", VX_LONGTEXTFIXED, TRUE, TRUE, TRUE, FALSE},
        {"LONGTEXT", VX_LONGTEXT, FALSE, FALSE, TRUE, FALSE},
        {"AUTOLEN along", VX_AUTOLEN, TRUE, FALSE, TRUE, TRUE},
        {"FREE", VX_FREE, FALSE, FALSE, FALSE, FALSE},
    };
    const RECT frames[2] = {RECT{0, 0, 2160, 720}, RECT{0, 0, 1440, 360}};
    const int passes = 40;
    double worst = 0;
    for (const Mode& m : modes) {
        // A new object for each mode keeps one mode's fitted state out of the next.
        CTextObj t(frames[0]);
        t.m_font.SetFace(u"Liberation Sans", 0);
        t.m_font.SetPoint(240, 240);
        t.m_orgPoint = 240;
        t.m_control = m.control;
        t.m_shrink = m.shrink;
        t.m_autoLF = m.autoLF;
        t.m_aspectNormal = m.aspect;
        t.m_clipFrame = FALSE;
        t.m_frameFollowsText = FALSE;
        t.SetText(text.c_str());
        t.m_fitAlongOnly = m.alongOnly;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < passes; ++i) {
            // Even passes use the large frame and odd ones the small. The last of the 40 passes is
            // number 39, so the size printed below belongs to the 1440 by 360 frame.
            t.m_rect = frames[i % 2];
            t.RecalcLayout(1, 1, 0);
        }
        const auto t1 = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / passes;
        // This keeps the slowest mode's average, not the slowest single fit.
        worst = std::max(worst, ms);
        // Takes the largest font size among the displayed runs, or 0 if there are none.
        int size = 0;
        for (POSITION pos = t.m_displayRuns.GetHeadPosition(); pos;)
            size = std::max(size, static_cast<CVxString*>(t.m_displayRuns.GetNext(pos))->m_font.m_size);
        std::printf("%-24s %d characters: %.2f ms per fit (size %d)\n", m.name, t.GetTextLength(), ms, size);
    }
    std::printf("slowest: %.2f ms per fit (goal 5)\n", worst);
    // The exit code is 0 below the goal and 2 at 5 ms or more; 1 is kept for a font configuration
    // that fails to load.
    return worst < 5 ? 0 : 2;
}
