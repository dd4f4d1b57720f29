// The postal-code library's three entry points over the caller's 549-byte parameter block.
// No dictionary of postal codes and addresses exists for it: opening one always fails, and a
// search without an open dictionary fails as well.
#include <cstdint>
#include <cstring>

#define ZIPVAULT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::size_t kOpenStatus = 129;
constexpr std::size_t kSearchStatus = 379;
constexpr std::uint16_t kCannotOpen = 1;
constexpr std::uint16_t kNoDictionary = 103;

void Put16(unsigned char* block, std::size_t at, std::uint16_t v)
{
    block[at] = static_cast<unsigned char>(v & 0xFF);
    block[at + 1] = static_cast<unsigned char>(v >> 8);
}

} // namespace

ZIPVAULT_EXPORT void ZipDB_Open(unsigned char* block)
{
    if (block)
        Put16(block, kOpenStatus, kCannotOpen);
}

ZIPVAULT_EXPORT void ZipDB_Close(unsigned char*) {}

ZIPVAULT_EXPORT void ZipDB_Search(unsigned char* block)
{
    if (block)
        Put16(block, kSearchStatus, kNoDictionary);
}
