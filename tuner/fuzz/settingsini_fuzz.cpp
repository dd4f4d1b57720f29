// Reads the input as a printer's settings file (a hand-edited or damaged INI file): both parts
// are read into the values the dialog shows and written back into the same file, which keeps
// what else it holds. Odd lines, numbers and encodings must give values, never more.
#include "vx/tuner/settingsfile.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        std::string name = "/tmp/settingsini-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0)
            std::abort();
        close(fd);
        return name;
    }();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    ReadPrinterSection(path);
    ReadCommunicationSection(path);
    WritePrinterSection(path);
    WriteCommunicationSection(path);
    ReadCommunicationSection(path);
    return 0;
}
