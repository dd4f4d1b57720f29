// Our own background theme library: a few sample frames (sample data, see the README) in two
// sets, set 0 for most printers and set 1 for the older tape series.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#define BACKDROP_EXPORT extern "C" __attribute__((visibility("default")))

namespace backdrop {
extern const unsigned char k_lined[];
extern const std::size_t k_lined_size;
extern const unsigned char k_dotted[];
extern const std::size_t k_dotted_size;
extern const unsigned char k_double[];
extern const std::size_t k_double_size;
} // namespace backdrop

namespace {

struct BRect {
    std::int32_t left, top, right, bottom;
};

// Lengths in tenths of a point. The label goes into a 2 by 1 inch area; the frame lies a
// fifth of an inch wide around it.
constexpr std::int32_t kInsideWidth = 1440, kInsideHeight = 720, kBand = 144;

struct Theme {
    int id;
    int set;
    unsigned flags;
    const char* name;
    const unsigned char* picture;
    const std::size_t* size;
    // The medium whose own theme it is; 0: none.
    int media;
};

const Theme kThemes[] = {
    {1, 0, 0x2001, "Vonalas keret (minta)", backdrop::k_lined, &backdrop::k_lined_size, 259},
    {2, 0, 0x0002, "Pontozott keret 2\" (minta)", backdrop::k_dotted, &backdrop::k_dotted_size, 0},
    {11, 1, 0x2003, "Dupla keret (minta)", backdrop::k_double, &backdrop::k_double_size, 259},
    {12, 1, 0x0002, "Pontozott keret 2.4\" (minta)", backdrop::k_dotted, &backdrop::k_dotted_size, 0},
};

const Theme* Find(int id)
{
    for (const Theme& t : kThemes)
        if (t.id == id)
            return &t;
    return nullptr;
}

// The pixels of the picture that are not part of it: magenta in the stored pictures.
constexpr unsigned char kKey[3] = {0xFF, 0x00, 0xFF}; // blue, green, red

std::uint32_t Word(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

BACKDROP_EXPORT int BkgrTheme_GetCount(int set)
{
    int n = 0;
    for (const Theme& t : kThemes)
        n += t.set == set;
    return n;
}

BACKDROP_EXPORT int BkgrTheme_GetThemeID(int set, int index)
{
    for (const Theme& t : kThemes)
        if (t.set == set && index-- == 0)
            return t.id;
    return 0;
}

BACKDROP_EXPORT int BkgrTheme_GetThemeIndex(int set, int id)
{
    int index = 0;
    for (const Theme& t : kThemes) {
        if (t.set != set)
            continue;
        if (t.id == id)
            return index;
        ++index;
    }
    return -1;
}

BACKDROP_EXPORT int BkgrTheme_GetSheetThemeID(int set, int media)
{
    for (const Theme& t : kThemes)
        if (t.set == set && t.media != 0 && t.media == media)
            return t.id;
    return 0;
}

BACKDROP_EXPORT unsigned BkgrTheme_GetThemeFlag(int id)
{
    const Theme* t = Find(id);
    return t ? t->flags : 0;
}

// The name in the system code page, into a buffer of 260 bytes.
BACKDROP_EXPORT int BkgrTheme_GetText(int id, char* buffer)
{
    if (!buffer)
        return 0;
    buffer[0] = 0;
    const Theme* t = Find(id);
    if (!t)
        return 0;
    std::strncpy(buffer, t->name, 259);
    buffer[259] = 0;
    return int(std::strlen(buffer));
}

BACKDROP_EXPORT int BkgrTheme_GetDrawRect(int id, BRect* r)
{
    if (!r || !Find(id))
        return 0;
    *r = BRect{-kBand, -kBand, kInsideWidth + kBand, kInsideHeight + kBand};
    return 1;
}

BACKDROP_EXPORT int BkgrTheme_GetInsideRect(int id, BRect* r)
{
    if (!r || !Find(id))
        return 0;
    *r = BRect{0, 0, kInsideWidth, kInsideHeight};
    return 1;
}

// The picture as a BMP file image (its size in the file header), freed by DeleteBitmap; the
// pixels outside the frame take the colour (0x00BBGGRR), which the editor keys out.
BACKDROP_EXPORT const unsigned char* BkgrTheme_GetBitmap(int id, std::uint32_t colour)
{
    const Theme* t = Find(id);
    if (!t || *t->size < 54)
        return nullptr;
    auto* copy = static_cast<unsigned char*>(std::malloc(*t->size));
    if (!copy)
        return nullptr;
    std::memcpy(copy, t->picture, *t->size);
    const std::uint32_t offset = Word(copy + 10);
    const std::int32_t width = std::int32_t(Word(copy + 18));
    const std::int32_t height = std::int32_t(Word(copy + 22));
    const std::size_t row = (std::size_t(width) * 3 + 3) / 4 * 4;
    const unsigned char with[3] = {static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 8),
                                   static_cast<unsigned char>(colour)};
    for (std::int32_t y = 0; y < height; ++y) {
        unsigned char* p = copy + offset + std::size_t(y) * row;
        if (p + std::size_t(width) * 3 > copy + *t->size)
            break;
        for (std::int32_t x = 0; x < width; ++x, p += 3)
            if (std::memcmp(p, kKey, 3) == 0)
                std::memcpy(p, with, 3);
    }
    return copy;
}

BACKDROP_EXPORT void BkgrTheme_DeleteBitmap(const unsigned char* bitmap)
{
    std::free(const_cast<unsigned char*>(bitmap));
}
