// Any bytes as a model data file of a keyed-table, a slot-table and a short-entry build.
#include "lcx/library.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/lcx-modeldata-fuzz-" + std::to_string(getpid()) + ".bin";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    for (const char* build : {"LcxZN70", "LcxWB28N", "LcxWB33T"}) {
        lcx::Library lib(*lcx::FindModel(build));
        lib.LoadModelData(path);
        lib.LoadModelData(path);
        for (int id : {0, 1, 0x0102, 0xFFFF})
            lib.PaperLookup(id);
    }
    return 0;
}
