/*
 * Builds small pictures in memory and resets the profile around each picture test. Raster images
 * are painted into a Dib and returned as BMP file bytes; the two metafiles are written field by
 * field, so their size and count fields must agree with what is appended. PixelOf and SizeOf go
 * the other way and parse BMP bytes again, so a test can look at a result without knowing how it
 * is stored.
 */
#include "bitmapobj_env.h"

#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/metafile.h"
#include "vx/document/frameservices.h"
#include "vx/testing/privatesettings.h"
#include "vx/testing/testapp.h"
#include "vx/ui/msgbox.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace bmptest {

namespace {

// Low byte first whatever the host's byte order, as BMP and metafile fields require; bits above
// the sixteenth are dropped.
void Put16(std::vector<BYTE>& v, unsigned x)
{
    v.push_back(BYTE(x));
    v.push_back(BYTE(x >> 8));
}
void Put32(std::vector<BYTE>& v, DWORD x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// The variable exists so that the registration runs during static initialisation, before the tests
// start. GoogleTest owns the environment and deletes it.
[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new vx::test::PrivateSettingsEnvironment);

} // namespace

std::vector<BYTE> Pixels(int w, int h, const std::function<COLORREF(int, int)>& colour)
{
    vx::Dib dib;
    dib.Create(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = colour(x, y);
            // Row 0 is the bottom row, so y is flipped: with h = 4, y = 0 goes to row 3. A pixel
            // is stored blue, green, red.
            BYTE* p = dib.Row(h - 1 - y) + 3 * x;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return dib.ToBmpFile();
}

std::vector<BYTE> Solid(int w, int h, COLORREF colour)
{
    return Pixels(w, h, [&](int, int) { return colour; });
}

std::vector<BYTE> OneBit(int w, int h)
{
    vx::Dib dib;
    dib.Create(w, h, 1, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2)
            dib.Row(y)[x >> 3] = BYTE(dib.Row(y)[x >> 3] | (0x80 >> (x & 7)));
    return dib.ToBmpFile();
}

std::vector<BYTE> Placeable()
{
    PLACEABLEMETAHEADER header;
    BuildPlaceableHeader(&header, 3000, 1500);
    std::vector<BYTE> out(22);
    vx::StorePlaceableHeader(header, out.data());
    // The Windows metafile: header, one rectangle, the end record.
    const DWORD words = 9 + 7 + 3;
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x300);
    Put32(out, words);
    Put16(out, 0);
    Put32(out, 7);
    Put16(out, 0);
    Put32(out, 7);
    Put16(out, 0x041B);
    // Rectangle parameters are stored in reverse: bottom, right, top, left.
    for (unsigned v : {1500u, 3000u, 0u, 0u})
        Put16(out, v);
    Put32(out, 3);
    Put16(out, 0);
    return out;
}

std::vector<BYTE> Enhanced()
{
    std::vector<BYTE> out;
    Put32(out, 1);
    Put32(out, 88);
    for (DWORD v : {0u, 0u, 100u, 100u})
        Put32(out, v);
    for (DWORD v : {0u, 0u, 2540u, 2540u})
        Put32(out, v);
    Put32(out, 0x464D4520);
    Put32(out, 0x10000);
    // The whole file: the 88-byte header and the 20-byte end record, hence two records.
    Put32(out, 108);
    Put32(out, 2);
    Put16(out, 1);
    Put16(out, 0);
    for (DWORD v : {0u, 0u, 0u, 1000u, 1000u, 100u, 100u})
        Put32(out, v);
    for (DWORD v : {14u, 20u, 0u, 16u, 20u})
        Put32(out, v);
    return out;
}

COLORREF PixelOf(const std::vector<BYTE>& bmp, int x, int y)
{
    vx::Dib dib;
    // RGB leaves the top byte zero, so this value cannot be mistaken for a pixel.
    if (dib.ReadBmpFile(bmp.data(), bmp.size()) != vx::DibError::None)
        return 0xFFFFFFFF;
    const QRgb c = dib.Pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

SIZE SizeOf(const std::vector<BYTE>& bmp)
{
    vx::Dib dib;
    if (dib.ReadBmpFile(bmp.data(), bmp.size()) != vx::DibError::None)
        return SIZE{0, 0};
    // A top-down image has a negative height.
    return SIZE{dib.Width(), std::abs(dib.Height())};
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void PictureTest::SetUp()
{
    vx::EnsureTestApplication();
    // Key and name are set first, so that the writes below clear sections of the tests' own
    // profile.
    vx::CurrentProfile().SetRegistryKey(u"");
    vx::CurrentProfile().SetProfileName(u"vx_objects_picture_tests");
    vx::CurrentProfile().WriteProfileStringW(u"Objects\\Bitmap", nullptr, nullptr);
    vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", nullptr, nullptr);
    vx::DeletePanels();
    vx::ScriptMessageBoxes({});
}

void PictureTest::TearDown()
{
    vx::ScriptMessageBoxes({}, false);
    vx::DeletePanels();
}

void PictureTest::SetProfileInt(const char16_t* section, const char16_t* key, int value)
{
    vx::CurrentProfile().WriteProfileInt(section, key, value);
}

} // namespace bmptest
