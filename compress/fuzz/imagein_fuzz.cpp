// Any bytes as a container, and round trips of any bytes.
#include "vx/compress/imagein.h"

#include <cstdint>
#include <cstring>

// Hands the input to ZlibUnCompress as it stands, then compresses it and traps unless unpacking
// gives back the same length and the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    void* out = nullptr;
    int n = 0;
    if (ZlibUnCompress(data, unsigned(size), &out, &n) == 1)
        ImgImportFree(out);
    // An empty input is skipped because ZlibCompress answers length 0 with -2.
    if (size > 0 && ZlibCompress(data, unsigned(size), &out, &n) == 1) {
        void* back = nullptr;
        int m = 0;
        if (ZlibUnCompress(out, unsigned(n), &back, &m) != 1 || std::size_t(m) != size || std::memcmp(back, data, size) != 0)
            __builtin_trap();
        ImgImportFree(back);
        ImgImportFree(out);
    }
    return 0;
}
