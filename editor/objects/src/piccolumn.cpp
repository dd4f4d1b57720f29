#include "vx/objects/piccolumn.h"

#include "dibutil_layout.h"
#include "vx/data/variant.h"

#include <cstring>
#include <new>

using namespace vx::dibfmt;

namespace {

constexpr WORD kFieldSignature = 0x1C15;
constexpr DWORD kEmbedded = 2;

// A reader over the field's bytes that never moves past their end.
struct Cursor {
    const BYTE* p;
    std::size_t left;
    bool Dword(DWORD* v)
    {
        if (left < 4)
            return false;
        *v = Rd32(p);
        p += 4;
        left -= 4;
        return true;
    }
    bool Skip(std::size_t n)
    {
        if (left < n)
            return false;
        p += n;
        left -= n;
        return true;
    }
    // A length-prefixed name of the OLE 1 stream.
    bool SkipString()
    {
        DWORD n = 0;
        return Dword(&n) && Skip(n);
    }
};

} // namespace

namespace vx {

std::vector<BYTE> ReadBitmapFromOleBytes(const BYTE* data, std::size_t size)
{
    if (!data || size < 4 || Rd16(data) != kFieldSignature)
        return {};
    const WORD h = Rd16(data + 2);
    if (h >= size)
        return {};
    // The OLE 1 object: version, format, class, topic and item names, then the native data (what
    // the converted storage's native stream holds after its length).
    Cursor c{data + h, size - h};
    DWORD version = 0, format = 0, native = 0;
    if (!c.Dword(&version) || !c.Dword(&format) || format != kEmbedded)
        return {};
    if (!c.SkipString() || !c.SkipString() || !c.SkipString() || !c.Dword(&native))
        return {};
    if (native > c.left)
        return {};
    const BYTE* bmp = c.p;
    if (native < 14 || bmp[0] != 'B' || bmp[1] != 'M')
        return {};
    const DWORD bfSize = Rd32(bmp + 2);
    // Smaller than the two headers, or past the native data: not a picture.
    if (bfSize < 54 || bfSize > native)
        return {};
    return std::vector<BYTE>(bmp, bmp + bfSize);
}

} // namespace vx

BYTE* AllocZeroed(std::size_t n)
{
    return n ? new (std::nothrow) BYTE[n]() : nullptr;
}

BYTE* ReadBitmapFromOleField(const vx::data::Variant& value, std::size_t* size)
{
    if (value.vt() != VARTYPE(VT_ARRAY | VT_UI1))
        return nullptr;
    const std::vector<std::uint8_t>& bytes = value.AsBytes();
    const std::vector<BYTE> bmp = vx::ReadBitmapFromOleBytes(bytes.data(), bytes.size());
    BYTE* block = AllocZeroed(bmp.size());
    if (!block)
        return nullptr;
    std::memcpy(block, bmp.data(), bmp.size());
    if (size)
        *size = bmp.size();
    return block;
}
