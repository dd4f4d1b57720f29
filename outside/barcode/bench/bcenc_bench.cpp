// Encodes 1,000 mixed barcodes as the barcode object builds and draws them (a linear symbol:
// the three size classes, the current one and the guard pass; a 2D symbol: one encode) and
// prints the time per barcode.
#include "vx/bcenc/linearencoder.h"
#include "vx/bcenc/symbolengine.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Measures the average time to encode a barcode over a fixed mix of linear and 2D symbols. main
// walks round the table and sends each entry to the linear encoder or the symbol engine, depending
// on the sign of its protocol. The encoders and the block are made once, before the clock starts,
// and are reused for all runs. A failed encode ends the program with 1 and prints no time.
struct Case {
    int protocol;  // a linear protocol, or -1 - engine kind for a 2D symbol
    const char* data;
};

const Case kCases[] = {
    {vx::bcenc::kCode39, "VX-1234"},
    {vx::bcenc::kItf, "12345678"},
    {vx::bcenc::kUpcA, "01234567890"},
    {vx::bcenc::kEan13, "490123456789"},
    {vx::bcenc::kEan8, "4901234"},
    {vx::bcenc::kCodabar, "A123456B"},
    {vx::bcenc::kCode128, "Label 0001"},
    {vx::bcenc::kGs1_128, "0104901234567894"},
    {-1 - vx::bcenc::SymbolEngine::kQr, "https://example.invalid/vellix/0001"},
    {-1 - vx::bcenc::SymbolEngine::kDataMatrix, "VX-LOT-0001"},
    {-1 - vx::bcenc::SymbolEngine::kPdf417, "Vellix label 0001, lot 42"},
    {-1 - vx::bcenc::SymbolEngine::kMaxiCode, "VELLIX LABEL 0001"},
    {-1 - vx::bcenc::SymbolEngine::kRss, "010001234567890"},
    {vx::bcenc::kPostnet, "12345"},
};

} // namespace

int main()
{
    constexpr int kRuns = 1000;
    const vx::bcenc::LinearEncoder encoder;
    vx::bcenc::SymbolEngine engine;
    vx::bcenc::EncoderBlock block{};
    long units = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) {
        // The table has 14 entries, and 1000 = 71 * 14 + 6, so the first six are encoded 72 times
        // and the others 71 times.
        const Case& c = kCases[i % (sizeof kCases / sizeof kCases[0])];
        if (c.protocol >= 0) {
            // The block is reused, so the text of a longer barcode before this one must not remain
            // behind the new text.
            std::memset(&block, 0, sizeof block);
            block.textLength = static_cast<uint16_t>(std::strlen(c.data));
            std::memcpy(block.text, c.data, block.textLength);
            for (int sizeClass : {0, 1, 2, 1}) {
                // The status carries the protocol into the call; it is set again for each pass, as
                // are the size classes.
                block.status = static_cast<uint16_t>(c.protocol);
                block.sizeClass = static_cast<uint16_t>(sizeClass);
                if (!encoder.GetBarcode(block))
                    return std::fprintf(stderr, "cannot encode %s\n", c.data), 1;
                units += block.patternBits;
            }
            block.status = static_cast<uint16_t>(c.protocol | vx::bcenc::kGuardPatternBit);
            encoder.GetBarcode(block);
        } else {
            // Undoes the table's coding: kind 0 is stored as -1, and -1 - (-1) gives 0 again. The
            // shift by one keeps kind 0 apart from the linear protocols.
            engine.SetCodeKind(-1 - c.protocol);
            engine.SetData(c.data);
            engine.Encode();
            // Encode is judged by its result here: a width of 0 means that no symbol was made.
            if (engine.Width() == 0)
                return std::fprintf(stderr, "cannot encode %s\n", c.data), 1;
            units += engine.Width();
        }
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.4f ms per barcode (%d barcodes, %ld units)\n", ms / kRuns, kRuns, units);
    return 0;
}
