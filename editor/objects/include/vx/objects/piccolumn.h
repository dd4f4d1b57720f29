// Pictures of database columns that hold OLE objects: the BMP file inside an embedded bitmap's
// native data.
#pragma once
#include "vx/base/types.h"

#include <cstddef>
#include <vector>

namespace vx::data {
class Variant;
}

namespace vx {
// The BMP file of a field's bytes (0x1C15, header length, OLE 1 object stream): exactly bfSize
// bytes from "BM"; empty when the field holds no bitmap or does not hold together.
std::vector<BYTE> ReadBitmapFromOleBytes(const BYTE* data, std::size_t size);
} // namespace vx

// The same for a variant of VT_ARRAY | VT_UI1: a new (AllocZeroed) block of bfSize bytes, or
// null. The caller frees it with delete[].
BYTE* ReadBitmapFromOleField(const vx::data::Variant& value, std::size_t* size = nullptr);
// n zeroed bytes (new[]), null for 0.
BYTE* AllocZeroed(std::size_t n);
