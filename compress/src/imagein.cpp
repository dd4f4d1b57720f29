// The compressed-buffer container on zlib.
#include "vx/compress/imagein.h"

#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#define VX_EXPORT __attribute__((visibility("default")))

namespace {

constexpr unsigned kHeadSize = 13;
constexpr unsigned char kMagic[9] = {'Z', 'L', 'C', 'W', 'S', 'F', '0', '1', 0};
// Deflate cannot expand one input byte to more than 1032 output bytes; a stated length
// beyond that is a damaged or hostile container and must not drive an allocation.
constexpr std::uint64_t kMaxInflateRatio = 1032;

unsigned char* Allocate(std::size_t size)
{
    if (size == 0)
        return nullptr;
    return new (std::nothrow) unsigned char[size]();
}

} // namespace

extern "C" {

VX_EXPORT int ZlibCompress(const void* data, unsigned length, void** out, int* outLength)
{
    if (!data || length == 0 || !out || !outLength)
        return -2;
    // The work size of the stored format: (n + 12) * 1.01, n + 12 wrapping as unsigned.
    const unsigned base = length + 12u;
    const auto work = static_cast<std::size_t>(static_cast<double>(base) * 1.01);
    unsigned char* buffer = Allocate(work);
    *out = nullptr;
    if (!buffer)
        return -1;
    uLongf compressed = static_cast<uLongf>(work);
    if (compress2(buffer, &compressed, static_cast<const Bytef*>(data), length, 6) != Z_OK) {
        delete[] buffer;
        return -3;
    }
    if (compressed > static_cast<uLongf>(INT_MAX - kHeadSize)) {
        delete[] buffer;
        return -1;
    }
    unsigned char* container = Allocate(compressed + kHeadSize);
    if (!container) {
        delete[] buffer;
        return -1;
    }
    std::memcpy(container, kMagic, sizeof kMagic);
    container[9] = static_cast<unsigned char>(length);
    container[10] = static_cast<unsigned char>(length >> 8);
    container[11] = static_cast<unsigned char>(length >> 16);
    container[12] = static_cast<unsigned char>(length >> 24);
    std::memcpy(container + kHeadSize, buffer, compressed);
    delete[] buffer;
    *out = container;
    *outLength = static_cast<int>(compressed + kHeadSize);
    return 1;
}

VX_EXPORT int ZlibUnCompress(const void* container, unsigned length, void** out, int* outLength)
{
    if (!container || length <= kHeadSize || !out || !outLength)
        return -2;
    const auto* in = static_cast<const unsigned char*>(container);
    if (std::memcmp(in, kMagic, sizeof kMagic) != 0)
        return -2;
    const std::uint32_t stated = std::uint32_t(in[9]) | std::uint32_t(in[10]) << 8 |
                                 std::uint32_t(in[11]) << 16 | std::uint32_t(in[12]) << 24;
    if (stated == 0)
        return -2;
    const unsigned streamLength = length - kHeadSize;
    if (stated > static_cast<std::uint32_t>(INT_MAX) || stated > streamLength * kMaxInflateRatio)
        return -2;
    *outLength = static_cast<int>(stated);
    unsigned char* buffer = Allocate(stated);
    *out = nullptr;
    if (!buffer)
        return -1;

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        delete[] buffer;
        return -3;
    }
    zs.next_in = const_cast<Bytef*>(in + kHeadSize);
    zs.avail_in = streamLength;
    zs.next_out = buffer;
    zs.avail_out = stated;
    const int rc = inflate(&zs, Z_FINISH);
    const uLong produced = zs.total_out;
    inflateEnd(&zs);
    // Only a stream that ends exactly at the stated length is whole: a longer one does not fit,
    // a shorter one means the length field and the data disagree.
    if (rc != Z_STREAM_END || produced != stated) {
        delete[] buffer;
        return -3;
    }
    *out = buffer;
    *outLength = static_cast<int>(produced);
    return 1;
}

VX_EXPORT void ImgImportFree(void* buffer)
{
    delete[] static_cast<unsigned char*>(buffer);
}

} // extern "C"
