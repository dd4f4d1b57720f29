// Reads the input as region data (as a region resource holds it); whatever reads is written
// back and read again, and both regions must agree.
#include "vx/gdi/region.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // An aligned copy of exactly the input: reading past it is what the sanitizer catches.
    std::vector<uint8_t> buf(data, data + size);
    CRgn rgn;
    if (!rgn.CreateFromData(nullptr, int(size), reinterpret_cast<const RGNDATA*>(buf.data())))
        return 0;
    const int need = rgn.GetRegionData(nullptr, 0);
    std::vector<uint8_t> out(static_cast<size_t>(need));
    if (rgn.GetRegionData(reinterpret_cast<RGNDATA*>(out.data()), need) != need)
        std::abort();
    CRgn again;
    if (!again.CreateFromData(nullptr, need, reinterpret_cast<const RGNDATA*>(out.data())) || !again.EqualRgn(&rgn))
        std::abort();
    return 0;
}
