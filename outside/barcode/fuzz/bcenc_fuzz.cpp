// Arbitrary settings and data for the linear encoder and the symbol engine: every answer must
// stay inside its block or its stated sizes, and the encoder never lengthens the text.
#include "vx/bcenc/linearencoder.h"
#include "vx/bcenc/symbolengine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Turns raw bytes into settings and text, runs one of the two encoders on them and stops the
// process when an answer breaks its stated limits. The first eight bytes are settings and the rest
// is the text; the lowest bit of the first byte chooses the linear encoder or the symbol engine.
// Check calls abort itself, so it also works in builds where assert is compiled out.
void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);
    if (data[0] & 1) {
        const vx::bcenc::LinearEncoder encoder;
        const int protocol = data[1] % 16;
        std::string out;
        encoder.CheckData(protocol, text, out, data[2] & 1);
        Check(out.size() <= text.size());
        static vx::bcenc::EncoderBlock block;
        // Filled with a pattern and not with zeros, so that the checks below see whether
        // GetBarcode itself cleared the unused bits and the lengths.
        std::memset(&block, 0xA5, sizeof block);
        block.status = static_cast<uint16_t>(protocol | (data[2] & 0x80));
        block.sizeClass = data[3] % 4;
        block.ratio = data[4] % 4;
        block.checkDigitFlag = data[5] & 1;
        const size_t n = text.size() < sizeof block.text ? text.size() : sizeof block.text;
        std::memcpy(block.text, text.data(), n);
        // An odd data[6] gives the true length. An even one forms a length from two bytes,
        // whatever the text holds: 2 and 0 give 512.
        block.textLength = static_cast<uint16_t>(data[6] & 1 ? n : data[6] << 8 | data[7]);
        if (encoder.GetBarcode(block)) {
            Check(block.patternBits > 0 && block.patternBits <= vx::bcenc::kMaxPatternBits);
            Check(block.readableLength <= vx::bcenc::kMaxTextLength);
            Check(block.readable[block.readableLength] == 0);
            // Bits are stored lowest first, so bit 10 is bit 2 of byte 1. Every bit behind the
            // pattern must be zero.
            for (int i = block.patternBits; i < vx::bcenc::kMaxPatternBits; ++i)
                Check(((block.pattern[i >> 3] >> (i & 7)) & 1) == 0);
        } else {
            Check(block.patternBits == 0 && block.readableLength == 0);
        }
        return 0;
    }
    static const int kKinds[] = {0, 15, 16, 17, 19, 3};
    vx::bcenc::SymbolEngine e;
    e.SetCodeKind(kKinds[data[1] % 6]);
    // Read as signed so that the setters also get negative values: the byte 0xF9 is -7, and -7 % 5
    // is -2.
    const int a = static_cast<int8_t>(data[2]), b = static_cast<int8_t>(data[3]);
    e.SetQrModel(a % 5);
    e.SetQrVersion(b % 42);
    e.SetQrErrorLevel(data[4] % 5);
    e.SetQrCodePage(data[4] & 0x80 ? 932 : 0);
    e.SetMaxiCodeMode(a % 6);
    e.SetDataMatrixShape(b % 4);
    e.SetPdf417Kind(a % 4);
    e.SetPdf417ErrorLevel(data[4] % 11);
    e.SetPdf417Columns(b % 32);
    e.SetPdf417Rows(data[5] % 92);
    e.SetPdf417Layout(data[5] % 9);
    e.SetRssKind(a % 9);
    e.SetRssSegments(b % 22);
    e.SetSymbolCount(data[6] % 18);
    e.SetSymbolIndex(data[7] % 18);
    e.SetData(text);
    e.Encode();
    // No symbol is a valid answer to odd settings, but then the height and the cells must be empty
    // too.
    if (e.Width() == 0) {
        Check(e.Height() == 0 && e.Cells().empty());
        return 0;
    }
    Check(e.Height() > 0);
    Check(e.DataStart() >= 0 && e.DataStart() <= e.DataEnd() &&
          e.DataEnd() <= static_cast<int>(text.size()));
    // This kind answers with a stream that ends in 255. The others give rows of whole bytes: a
    // width of 21 takes (21 + 7) / 8 = 3 bytes, so 21 rows take 63.
    if (kKinds[data[1] % 6] == vx::bcenc::SymbolEngine::kRss)
        Check(e.Cells().size() <= vx::bcenc::SymbolEngine::kMaxRssStream && e.Cells().back() == 255);
    else
        Check(e.Cells().size() == static_cast<size_t>((e.Width() + 7) / 8 * e.Height()));
    return 0;
}
