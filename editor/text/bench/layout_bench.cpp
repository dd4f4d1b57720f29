// Lays out a text object of 2,000 characters in many wrapped lines and prints the time per
// layout (goal: under 10 ms).
#include "vx/text/font.h"
#include "vx/textobj/fontpanel.h"
#include "vx/textobj/textobj.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

int main(int argc, char** argv)
{
    // Optional: a fontconfig file, as the tests use.
    if (argc > 1 && !vx::SetFontConfigFile(std::filesystem::absolute(argv[1]).string())) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    CFontPanel panel;
    // Done before the clock starts, so listing the fonts is not counted as layout time.
    panel.BuildInstalledFontList();
    static const char16_t* words[] = {u"Ország", u"utca", u"12", u"Budapest", u"Kft.", u"címke", u"ÁRVÍZTŰRŐ",
                                      u"tükörfúrógép", u"2026-12-15", u"(No.", u"#4711)", u"Tel:", u"+36"};
    // A fixed seed repeats the same text on each run, so that two timings differ by the layout and
    // not by the words.
    std::mt19937 rng(11);
    std::u16string text;
    while (text.size() < 2000) {
        text += words[rng() % (sizeof words / sizeof *words)];
        text += rng() % 9 == 0 ? u'\r' : u' ';
    }
    // Cuts off what the last word added beyond 2000 characters.
    text.resize(2000);
    CTextObj t(RECT{0, 0, 2880, 720});
    t.m_font.SetFace(u"Liberation Sans", 0);
    t.m_font.SetPoint(100);
    t.m_control = VX_LONGTEXT;
    t.m_frameFollowsText = FALSE;
    t.m_horizontalAlignment = VX_HALIGN_JUSTIFY;
    t.SetText(text.c_str());
    const int passes = 50;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i) {
        // The frame is set again so that each pass starts from the same rectangle.
        t.m_rect = RECT{0, 0, 2880, 720};
        t.RecalcLayout(1, 1, 0);
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / passes;
    // Counting starts at 1 because the last line ends without a break. Each run with a nonzero
    // break kind adds one, so three breaks make four lines.
    int lines = 1;
    for (POSITION pos = t.m_displayRuns.GetHeadPosition(); pos;)
        lines += static_cast<CVxString*>(t.m_displayRuns.GetNext(pos))->GetBreakKind() != 0;
    std::printf("%d characters in %d lines: %.2f ms per layout (goal 10)\n", t.GetTextLength(), lines, ms);

    // A frame far narrower than its text: one character a line, each line cut from one long run.
    CTextObj narrow(RECT{0, 0, 40, 720});
    // Reuses the font set to 100 above, in a frame just 40 wide.
    narrow.m_font = t.m_font;
    narrow.m_control = VX_LONGTEXT;
    narrow.m_frameFollowsText = FALSE;
    // With 20,000 letters and no blank there is no word boundary to wrap at, so lines have to be
    // cut inside the run.
    narrow.SetText(std::u16string(20000, u'x').c_str());
    // Five passes are enough here, as the goal allows a full second for each and 50 could take
    // most of a minute.
    const int narrowPasses = 5;
    const auto n0 = std::chrono::steady_clock::now();
    for (int i = 0; i < narrowPasses; ++i) {
        narrow.m_rect = RECT{0, 0, 40, 720};
        narrow.RecalcLayout(1, 1, 0);
    }
    const auto n1 = std::chrono::steady_clock::now();
    const double narrowMs = std::chrono::duration<double, std::milli>(n1 - n0).count() / narrowPasses;
    int narrowLines = 1;
    for (POSITION pos = narrow.m_displayRuns.GetHeadPosition(); pos;)
        narrowLines += static_cast<CVxString*>(narrow.m_displayRuns.GetNext(pos))->GetBreakKind() != 0;
    std::printf("%d characters in %d lines: %.2f ms per layout (goal 1000)\n", narrow.GetTextLength(), narrowLines,
                narrowMs);
    // Both goals must be met for exit code 0; missing either gives 2, while 1 means the font
    // configuration did not load.
    return ms < 10 && narrowMs < 1000 ? 0 : 2;
}
