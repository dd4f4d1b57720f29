// Reads the input as a queue's PPD (the spooler's parser, then what we take of it: sizes,
// imageable areas, resolutions, custom size limits, copies): the file is refused or gives a
// device, never more.
#include "vx/print/devmode.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        std::string name = "/tmp/fuzzppd-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0)
            std::abort();
        close(fd);
        return name;
    }();
    if (size > (256u << 10))
        return 0;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    using namespace vx::print;
    if (AddFileDevice(u"fuzz", u"Fuzz", path)) {
        DeviceInfo info;
        (void)ReadDeviceInfo(u"fuzz", info);
    }
    ForgetDeviceInfo();
    return 0;
}
