/*
 * Reads and writes the 22-byte placeable header that stands before a Windows metafile, byte by
 * byte in little-endian order, so neither struct padding nor the host's byte order matters.
 * Building a header stores it to raw bytes first and takes the checksum from those. Reading checks
 * the key, checksum, bounds and the metafile header behind it, in that order, and changes the
 * object after the last check has passed. Bounds and natural size are then worked out from the
 * stored header.
 */
#include "vx/gdi/metafile.h"

#include <cstring>

namespace {
WORD Rd16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
DWORD Rd32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
void Wr16(BYTE* p, WORD v) { p[0] = BYTE(v); p[1] = BYTE(v >> 8); }
void Wr32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}
} // namespace

BOOL IsPlaceableMetafile(const void* buffer, std::size_t size)
{
    return buffer && size >= 4 && Rd32(static_cast<const BYTE*>(buffer)) == PLACEABLE_METAFILE_KEY;
}

PLACEABLEMETAHEADER* BuildPlaceableHeader(PLACEABLEMETAHEADER* header, SHORT width, SHORT height)
{
    if (!header)
        return nullptr;
    PLACEABLEMETAHEADER h;
    h.right = width;
    h.bottom = height;
    h.inch = 1000;
    BYTE raw[22];
    // The checksum covers bytes 0 to 19, so whatever the checksum field holds while it is stored
    // here, at byte 20, has no influence on the result.
    vx::StorePlaceableHeader(h, raw);
    h.checksum = vx::PlaceableChecksum(raw);
    *header = h;
    return header;
}

void GetPlaceableMetafileBounds(RECT* out, const PLACEABLEMETAHEADER* header)
{
    if (!out || !header)
        return;
    *out = RECT{header->left, header->top, header->right, header->bottom};
}

namespace vx {

// XORs the ten 16-bit words before the checksum field; p must have 20 readable bytes.
WORD PlaceableChecksum(const BYTE* p)
{
    WORD sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= Rd16(p + 2 * i);
    return sum;
}

void StorePlaceableHeader(const PLACEABLEMETAHEADER& h, BYTE* p)
{
    Wr32(p, h.key);
    Wr16(p + 4, h.hmf);
    Wr16(p + 6, WORD(h.left));
    Wr16(p + 8, WORD(h.top));
    Wr16(p + 10, WORD(h.right));
    Wr16(p + 12, WORD(h.bottom));
    Wr16(p + 14, h.inch);
    Wr32(p + 16, h.reserved);
    Wr16(p + 20, h.checksum);
}

PLACEABLEMETAHEADER LoadPlaceableHeader(const BYTE* p)
{
    PLACEABLEMETAHEADER h;
    h.key = Rd32(p);
    h.hmf = Rd16(p + 4);
    h.left = SHORT(Rd16(p + 6));
    h.top = SHORT(Rd16(p + 8));
    h.right = SHORT(Rd16(p + 10));
    h.bottom = SHORT(Rd16(p + 12));
    h.inch = Rd16(p + 14);
    h.reserved = Rd32(p + 16);
    h.checksum = Rd16(p + 20);
    return h;
}

MetafileError PlaceableMetafile::Read(const void* data, std::size_t size)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    if (!p || size < 22)
        return MetafileError::Truncated;
    if (Rd32(p) != PLACEABLE_METAFILE_KEY)
        return MetafileError::BadKey;
    if (PlaceableChecksum(p) != Rd16(p + 20))
        return MetafileError::BadChecksum;
    const PLACEABLEMETAHEADER h = LoadPlaceableHeader(p);
    if (h.right <= h.left || h.bottom <= h.top)
        return MetafileError::BadBounds;
    // The Windows metafile header: type, header size in words (9), version, size in words.
    if (size < 22 + 18)
        return MetafileError::Truncated;
    const WORD type = Rd16(p + 22);
    const WORD headerWords = Rd16(p + 24);
    const std::uint64_t words = Rd32(p + 28);
    if ((type != 1 && type != 2) || headerWords != 9 || words < 9)
        return MetafileError::BadMetafileHeader;
    // words is 64 bits wide, so doubling a 32-bit count cannot wrap. With size 40, 18 bytes follow
    // the placeable header and words = 9 just fits; bytes beyond the stated size are accepted.
    if (words * 2 > size - 22)
        return MetafileError::Truncated;
    // Nothing is stored before this point, so a failed Read leaves the earlier contents in place.
    m_bytes.assign(p, p + size);
    m_header = h;
    m_metafileBytes = std::size_t(words * 2);
    return MetafileError::None;
}

RECT PlaceableMetafile::Bounds() const
{
    RECT r{};
    GetPlaceableMetafileBounds(&r, &m_header);
    return r;
}

SIZE PlaceableMetafile::NaturalSize() const
{
    if (IsNull() || m_header.inch == 0)
        return {0, 0};
    const RECT r = Bounds();
    // Multiplying before dividing keeps the fraction: a width of 2000 at 1000 units per inch gives
    // 2000 * 720 / 1000 = 1440.
    return {LONG((r.right - r.left) * 720 / m_header.inch), LONG((r.bottom - r.top) * 720 / m_header.inch)};
}

} // namespace vx
