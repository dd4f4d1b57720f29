// A port library for the fuzzers of the programs' readers of a printer's answers: a printer
// whose answers are the fuzzer's input. The input is a run of pieces, each a length byte and
// that many bytes; a read takes at most the rest of the current piece, so the answers arrive
// cut as a port cuts them. Once the input is used up, writes fail (the printer is gone) and a
// read still under way gets zero bytes one at a time, so that no command waits out its time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const std::uint8_t* g_data = nullptr;
std::size_t g_left = 0;
std::size_t g_piece = 0;

std::uint32_t Take(void* out, std::uint32_t size)
{
    if (size == 0)
        return 0;
    while (g_piece == 0 && g_left > 0) {
        g_piece = std::min<std::size_t>(*g_data, g_left - 1);
        ++g_data;
        --g_left;
    }
    if (g_left == 0) {
        static_cast<std::uint8_t*>(out)[0] = 0;
        return 1;
    }
    const std::size_t n = std::min<std::size_t>({size, g_piece, g_left});
    std::memcpy(out, g_data, n);
    g_data += n;
    g_left -= n;
    g_piece -= n;
    return std::uint32_t(n);
}

} // namespace

extern "C" {

// The answers of the next run.
__attribute__((visibility("default"))) void VxAnswerPortFeed(const std::uint8_t* data, std::size_t size)
{
    g_data = data;
    g_left = size;
    g_piece = 0;
}

__attribute__((visibility("default"))) int VXFileInit(const char*, char* id)
{
    if (id)
        std::memcpy(id, "FUZZPORT1", 10);
    return 1;
}

__attribute__((visibility("default"))) int VXWriteFileEz(const void*, std::uint32_t length, std::uint32_t* written, std::uint32_t)
{
    if (written)
        *written = g_left > 0 ? length : 0;
    return g_left > 0 ? 1 : 0;
}

__attribute__((visibility("default"))) int VXReadFileEz(void* buffer, std::uint32_t size, std::uint32_t* read, std::uint32_t)
{
    const std::uint32_t n = Take(buffer, size);
    if (read)
        *read = n;
    return 1;
}

__attribute__((visibility("default"))) int VXWriteFile(const char*, const char*, const void* data, std::uint32_t length, std::uint32_t* written,
                          std::uint32_t timeoutMs)
{
    return VXWriteFileEz(data, length, written, timeoutMs);
}

__attribute__((visibility("default"))) int VXReadFile(const char*, const char*, void* buffer, std::uint32_t size, std::uint32_t* read,
                         std::uint32_t timeoutMs)
{
    return VXReadFileEz(buffer, size, read, timeoutMs);
}

__attribute__((visibility("default"))) int VXResetPort() { return 1; }
__attribute__((visibility("default"))) int VXLockPort(const char*, const char*, std::uint32_t) { return 1; }
__attribute__((visibility("default"))) int VXUnlockPort() { return 1; }

} // extern "C"
