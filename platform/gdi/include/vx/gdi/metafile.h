// Placeable Windows metafiles: the 22-byte header in front of a Windows metafile, checked and
// built, and a holder of the metafile's bytes with its bounds and units. Records are not
// played: a picture that cannot be drawn shows its placeholder.
#pragma once

#include "vx/base/types.h"

#include <cstddef>
#include <vector>

constexpr DWORD PLACEABLE_METAFILE_KEY = 0x9AC6CDD7;

#pragma pack(push, 1)
struct PLACEABLEMETAHEADER {
    DWORD key = PLACEABLE_METAFILE_KEY;
    WORD hmf = 0;
    SHORT left = 0;
    SHORT top = 0;
    SHORT right = 0;
    SHORT bottom = 0;
    WORD inch = 0;
    DWORD reserved = 0;
    WORD checksum = 0;
};
#pragma pack(pop)
static_assert(sizeof(PLACEABLEMETAHEADER) == 22);

// TRUE when the buffer starts with the placeable key (at least 4 bytes needed).
BOOL IsPlaceableMetafile(const void* buffer, std::size_t size);
// Fills the header with bounds (0, 0, width, height), 1000 units per inch and its checksum.
PLACEABLEMETAHEADER* BuildPlaceableHeader(PLACEABLEMETAHEADER* header, SHORT width, SHORT height);
// The bounds from the signed 16-bit values.
void GetPlaceableMetafileBounds(RECT* out, const PLACEABLEMETAHEADER* header);

namespace vx {

// The XOR of the ten 16-bit words before the checksum.
WORD PlaceableChecksum(const BYTE* header22);

// Writes the 22 header bytes little-endian; reads them back.
void StorePlaceableHeader(const PLACEABLEMETAHEADER& h, BYTE* out22);
PLACEABLEMETAHEADER LoadPlaceableHeader(const BYTE* in22);

enum class MetafileError { None, Truncated, BadKey, BadChecksum, BadBounds, BadMetafileHeader };

// A placeable metafile kept as bytes. Read checks the key, the checksum, that the bounds have
// area, and that the Windows metafile header after it fits in the data.
class PlaceableMetafile {
public:
    MetafileError Read(const void* data, std::size_t size);
    bool IsNull() const { return m_bytes.empty(); }
    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    const PLACEABLEMETAHEADER& Header() const { return m_header; }
    RECT Bounds() const;
    // Units per inch; 0 in a header means none were given.
    int UnitsPerInch() const { return m_header.inch; }
    // The size in 1/720 inch: bounds x 720 / units per inch; (0, 0) without units.
    SIZE NaturalSize() const;
    // The Windows metafile after the header: its size field counts 16-bit words.
    const BYTE* MetafileBits() const { return m_bytes.empty() ? nullptr : m_bytes.data() + 22; }
    std::size_t MetafileBytes() const { return m_metafileBytes; }

private:
    std::vector<BYTE> m_bytes;
    PLACEABLEMETAHEADER m_header{};
    std::size_t m_metafileBytes = 0;
};

} // namespace vx
