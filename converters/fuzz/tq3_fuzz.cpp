// Converted files of any bytes packed as printer packages: the header and blocks of the file
// are read, checked against the model and copied; lies in them must refuse the file.
#include "lcx/model.h"
#include "lcx/qpk.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string TempName(const char* pattern)
{
    std::string name = pattern;
    const int fd = mkstemp(name.data());
    if (fd >= 0)
        close(fd);
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string source = TempName("/tmp/lcxtq3-XXXXXX");
    static const std::string destination = TempName("/tmp/lcxqpk-XXXXXX");
    if (FILE* f = std::fopen(source.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    for (const char* build : {"LcxZN70", "LcxVX740C", "LcxWB33T", "LcxVX730"}) {
        lcx::Library lib(*lcx::FindModel(build));
        lcx::ConvertTq3ToQpk(lib, source.c_str(), destination.c_str());
    }
    return 0;
}
