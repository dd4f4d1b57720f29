// Reads the input as an office add-in's hand-over block as the editor maps it: two bytes give
// the text's byte length the request announces, the rest is the block (status word, records).
// Lengths that lie, odd lengths, missing marks and overlong fields must give records or none,
// never a read or write outside the block.
#include "vx/ipc/addinblock.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint64_t byteLength = std::uint64_t(data[0] | data[1] << 8);
    const std::size_t blockSize = size - 2;
    // A block of exactly its size, so that a write past it is caught.
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[blockSize ? blockSize : 1]);
    if (blockSize)
        std::memcpy(block.get(), data + 2, blockSize);
    (void)VxReadAddinStatus(block.get(), blockSize);
    for (const VxAddinRecord& record : VxReadAddinRecords(block.get(), blockSize, byteLength))
        (void)VxAddinFieldMap(record, u"Dátum,Cím,Szöveg,Kód,Megj1,Megj2,Megj3,Megj4,Megj5,Megj6");
    (void)VxWriteAddinStatus(block.get(), blockSize, VX_ADDIN_STATUS_SHOWN);
    return 0;
}
