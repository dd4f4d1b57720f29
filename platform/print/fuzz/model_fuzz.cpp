// Model files come from disk: any bytes must parse or be refused, never crash.
#include "vx/print/models.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vx::print::ModelFile m;
    std::string error;
    if (vx::print::ParseModelFile(std::string_view(reinterpret_cast<const char*>(data), size), m, &error)) {
        vx::print::ModelLibrary lib(m);
        std::vector<BYTE> out(m.tapes.size() * 138 + m.feeds.size() * 103 + m.tapes.size() * 20 + 1);
        for (WORD index : {257, 270, 279}) lib.MyDeviceCapabilities("", "", index, out.data(), nullptr);
    }
    return 0;
}
