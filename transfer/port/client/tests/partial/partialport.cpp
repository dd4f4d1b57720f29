// A port library of an older build for the client's tests: the first three names only, each
// counting its calls, so that a test sees what the client calls of a library it could not
// bind whole.
#include <cstdint>
#include <cstring>

namespace {
int g_calls = 0;
}

extern "C" {

__attribute__((visibility("default"))) int VXWriteFile(const char*, const char*, const void*, uint32_t,
                                                       uint32_t* written, uint32_t)
{
    ++g_calls;
    if (written)
        *written = 0;
    return 0;
}

__attribute__((visibility("default"))) int VXReadFile(const char*, const char*, void*, uint32_t, uint32_t* read,
                                                      uint32_t)
{
    ++g_calls;
    if (read)
        *read = 0;
    return 0;
}

// Accepts every printer.
__attribute__((visibility("default"))) int VXFileInit(const char*, char* id)
{
    ++g_calls;
    if (id)
        std::memcpy(id, "123456789", 10);
    return 1;
}

__attribute__((visibility("default"))) int PartialPortCalls() { return g_calls; }

} // extern "C"
