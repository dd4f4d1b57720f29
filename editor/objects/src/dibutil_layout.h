// The checked layout of a packed BMP image held in memory, shared by the picture routines.
#pragma once
#include "vx/base/types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vx::dibfmt {

inline WORD Rd16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
inline DWORD Rd32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
inline void Wr16(BYTE* p, WORD v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
inline void Wr32(BYTE* p, DWORD v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}

struct BmpLayout {
    LONG width = 0;
    LONG height = 0;        // rows, always positive
    bool topDown = false;   // the header's height was negative
    WORD bits = 0;
    DWORD compression = 0;
    DWORD headerSize = 0;   // of the info header
    std::size_t tableOffset = 0;  // colour table (after the masks of a 40-byte bit-field header)
    DWORD tableEntries = 0;       // entries present for 1, 4 and 8 bits
    std::size_t bitsOffset = 0;
    DWORD stride = 0;
    std::size_t imageBytes = 0;   // stride x height
    DWORD masks[3]{};             // red, green, blue for 16 and 32 bits
};

// Reads the headers of a BMP image of size bytes. With plainBits the image must be uncompressed
// (BI_RGB, or BI_BITFIELDS at 16 and 32 bits) and its rows must lie inside the buffer. Nothing is
// trusted before it is checked against size.
bool ReadBmpLayout(const BYTE* bmp, std::size_t size, BmpLayout* out, bool plainBits = true);

// The storage row that is the n-th from the bottom.
inline const BYTE* RowFromBottom(const BYTE* bmp, const BmpLayout& l, LONG n)
{
    const LONG r = l.topDown ? l.height - 1 - n : n;
    return bmp + l.bitsOffset + std::size_t(r) * l.stride;
}

// A new (new[]) 24-bit BMP image of width x height, zeroed rows; size receives its length.
BYTE* NewBmp24(LONG width, LONG height, std::size_t* size);

} // namespace vx::dibfmt
