// Reads the input as the spooler's answer to a printer-attributes request (an IPP message):
// the spooler library's decoding, then the queue's defaults we take of it. Bad messages must be
// refused, odd values give defaults, never more.
#include "vx/print/printers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vx::print::QueueDefaults out;
    (void)vx::print::ParseQueueAttributes(data, size, out);
    return 0;
}
