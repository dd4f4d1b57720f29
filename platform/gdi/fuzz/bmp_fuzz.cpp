// Reads the input as a BMP file and as a packed DIB; whatever reads is written, read again
// and written again, and both writings must agree.
#include "vx/gdi/dib.h"

#include <cstdint>
#include <cstdlib>

namespace {
void Check(const vx::Dib& d)
{
    const std::vector<BYTE> first = d.ToBmpFile();
    vx::Dib again;
    if (again.ReadBmpFile(first.data(), first.size()) != vx::DibError::None)
        std::abort();
    if (again.ToBmpFile() != first)
        std::abort();
    // Keep converting cheap for the fuzzer: only small pictures go to QImage.
    if (std::uint64_t(d.Width()) * std::uint64_t(d.Height()) <= 4096)
        (void)d.ToImage();
}
// RLE pictures may legally be far larger than their data; keep each run quick by leaving out
// headers of more than 16 megapixels (the reader's own cap is tested by the unit tests).
bool Small(const uint8_t* p, size_t size)
{
    if (size < 12)
        return true;
    auto rd32 = [p](size_t o) { return uint32_t(p[o]) | uint32_t(p[o + 1]) << 8 | uint32_t(p[o + 2]) << 16 | uint32_t(p[o + 3]) << 24; };
    if (rd32(0) == 12)
        return true;
    const int64_t w = int32_t(rd32(4));
    const int64_t h = int32_t(rd32(8));
    return (w < 0 ? -w : w) * (h < 0 ? -h : h) <= (int64_t(1) << 24);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vx::Dib file;
    if (size < 14 || Small(data + 14, size - 14)) {
        if (file.ReadBmpFile(data, size) == vx::DibError::None)
            Check(file);
    }
    vx::Dib packed;
    if (Small(data, size) && packed.ReadPacked(data, size) == vx::DibError::None)
        Check(packed);
    return 0;
}
