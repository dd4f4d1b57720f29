// Fixtures of the picture object's tests: small pictures made in memory and a private profile.
#pragma once
#include "vx/base/types.h"
#include "vx/gdi/gdidefs.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace bmptest {

// A 24-bit BMP image whose pixel (x, y from the top) has the colour the function gives.
std::vector<BYTE> Pixels(int w, int h, const std::function<COLORREF(int x, int y)>& colour);
std::vector<BYTE> Solid(int w, int h, COLORREF colour);
// A one-bit image, black and white columns.
std::vector<BYTE> OneBit(int w, int h);
// A placeable metafile of a 3000 x 1500 box at 1000 units per inch holding one rectangle.
std::vector<BYTE> Placeable();
// An enhanced metafile header of a 2540 x 2540 frame (0.01 mm) with only the end record.
std::vector<BYTE> Enhanced();
// The colour at (x, y from the top) of a BMP image.
COLORREF PixelOf(const std::vector<BYTE>& bmp, int x, int y);
SIZE SizeOf(const std::vector<BYTE>& bmp);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<BYTE>& bytes);

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A profile value of the picture settings sections.
    void SetProfileInt(const char16_t* section, const char16_t* key, int value);
    vx::test::TempDir dir;
};

} // namespace bmptest
