// Renders the test card at 360 dpi 100 times and prints the time per render; with a file
// name it also writes the card as PNG.
#include "card.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    constexpr int kRuns = 100;
    QImage img(vx::card::kWidth, vx::card::kHeight, QImage::Format_RGB32);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) {
        img.fill(Qt::white);
        CDC dc;
        dc.AttachImage(&img, vx::card::kDpi, vx::card::kDpi);
        vx::card::Draw(dc);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f ms per render (%d renders)\n", ms / kRuns, kRuns);
    if (argc > 1 && !img.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
