// Message files of any bytes through the message conversion of models of each message form.
#include "lcx/model.h"
#include "lcx/msq.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// mkstemp creates the file and writes its unique name over the X's in place, so the pattern is
// copied into a string first; only the name is needed, so the descriptor is closed.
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
    // Made at the first input and reused by later ones; opening with "wb" empties the source each
    // time.
    static const std::string source = TempName("/tmp/lcxmsq-XXXXXX");
    static const std::string destination = TempName("/tmp/lcxmsqtq3-XXXXXX");
    if (FILE* f = std::fopen(source.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    for (const char* build : {"LcxZN70", "LcxWB62", "LcxHX48", "LcxWB33T"}) {
        lcx::Library lib(*lcx::FindModel(build));
        lcx::ConvertMsq(lib, source.c_str(), destination.c_str());
    }
    return 0;
}
