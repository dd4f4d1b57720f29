// Reads the input as the ready medium's name the spooler reports for a queue (its
// media-ready attribute or option): a size the spooler's parser gives, read to millimetres,
// or no tape, never more.
#include "medianame.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    vx::mediawatch::Ready ready;
    (void)vx::mediawatch::ParseMediaName(name.c_str(), ready);
    return 0;
}
