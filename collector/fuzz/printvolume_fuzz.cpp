// Reads the input as the stored copy of a printer's print volume (what the driver left in the
// printer's ".log" file, in the ANSI code page, here a double-byte one): it is read whole or refused, never more.
#include "vx/base/codepage.h"
#include "vx/collector/printvolume.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        std::string name = "/tmp/printvolume-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0)
            std::abort();
        close(fd);
        // A double-byte code page: a lead byte at the end must not read past the text.
        vx::SetAnsiCodePage(932);
        return name;
    }();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::u16string text;
    (void)vx::collector::ReadPrintVolumeFile(path, text);
    return 0;
}
