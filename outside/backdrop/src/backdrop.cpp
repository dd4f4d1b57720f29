// Our own stand-in for the background theme library: it has no theme set, so every theme
// query answers "none" and the editor draws no theme around the label.
#include <cstdint>

#define BACKDROP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct BRect {
    std::int32_t left, top, right, bottom;
};
} // namespace

BACKDROP_EXPORT int BkgrTheme_GetCount(int) { return 0; }
BACKDROP_EXPORT int BkgrTheme_GetThemeID(int, int) { return 0; }
BACKDROP_EXPORT int BkgrTheme_GetThemeIndex(int, int) { return -1; }
BACKDROP_EXPORT int BkgrTheme_GetSheetThemeID(int, int) { return 0; }
BACKDROP_EXPORT unsigned BkgrTheme_GetThemeFlag(int) { return 0; }

// The name in the system code page, into a buffer of 260 bytes.
BACKDROP_EXPORT int BkgrTheme_GetText(int, char* buffer)
{
    if (buffer)
        buffer[0] = 0;
    return 0;
}

BACKDROP_EXPORT int BkgrTheme_GetDrawRect(int, BRect*) { return 0; }
BACKDROP_EXPORT int BkgrTheme_GetInsideRect(int, BRect*) { return 0; }
// The picture as a BMP file image (its size in the file header), freed by DeleteBitmap.
BACKDROP_EXPORT const unsigned char* BkgrTheme_GetBitmap(int, std::uint32_t) { return nullptr; }
BACKDROP_EXPORT void BkgrTheme_DeleteBitmap(const unsigned char*) {}
