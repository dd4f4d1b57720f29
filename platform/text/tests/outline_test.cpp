/*
 * Checks glyph outlines in two forms: the contours and curves that vx::Font fills in for a glyph
 * index, and the native byte records that the classic query by character returns. The first tests
 * look at contour counts, curve kinds and coordinates of real faces. A hand-made outline then pins
 * the byte layout, and the last test goes through the size query, the copy and a walk over the
 * polygons.
 */
#include "text_test_env.h"

#include "vx/text/font.h"

#include <cstring>
#include <vector>

using vxtest::Desc;

class TextOutline : public vxtest::TextTest {};

TEST_F(TextOutline, ContourCounts) {
  struct Case {
    const char16_t* face;
    char32_t ch;
    size_t contours;
    bool anyQuadratic;
  } cases[] = {
      {u"Liberation Sans", U'o', 2, true},
      {u"Liberation Sans", U'B', 3, true},
      {u"Liberation Sans", U'l', 1, false},
      {u"Liberation Sans", U'i', 2, false},
      {u"OCR B", U'o', 2, false},  // cubic outlines come flattened into lines
  };
  for (const auto& c : cases) {
    auto f = vx::Font::Get(Desc(c.face, -1000));
    vx::GlyphMetrics gm;
    vx::GlyphOutline out;
    ASSERT_TRUE(f->GetGlyphOutline(f->GlyphForChar(c.ch), gm, &out));
    EXPECT_EQ(out.size(), c.contours) << char(c.ch);
    bool quad = false;
    for (const auto& k : out)
      for (const auto& cv : k.curves) {
        // One quadratic curve in any contour is enough to set the flag, while a cubic one fails at
        // once, whatever the face.
        quad |= cv.wType == TT_PRIM_QSPLINE;
        EXPECT_NE(cv.wType, TT_PRIM_CSPLINE);
        if (cv.wType == TT_PRIM_QSPLINE) {
          // One control point and the end point; the curve starts where the one before it ended.
          EXPECT_EQ(cv.points.size(), 2u);
        }
      }
    EXPECT_EQ(quad, c.anyQuadratic) << char(c.ch);
  }
  EXPECT_TRUE(vx::Font::Get(Desc(u"OCR B", -100))->IsCff());
}

TEST_F(TextOutline, PointsInDeviceUnitsYUp) {
  // 'l' of Liberation Sans at 2048 units: a rectangle from x 137 to 317, y 0 to 1484 (design units).
  auto f = vx::Font::Get(Desc(u"Liberation Sans", -2048));
  vx::GlyphMetrics gm;
  vx::GlyphOutline out;
  ASSERT_TRUE(f->GetGlyphOutline(f->GlyphForChar('l'), gm, &out));
  ASSERT_EQ(out.size(), 1u);
  // Coordinates are 16.16 fixed point, so 65536 is one pixel. The start point is not repeated in
  // front of the curves and has to seed the extremes.
  std::int32_t minX = out[0].start.x, maxX = minX, minY = out[0].start.y, maxY = minY;
  for (const auto& cv : out[0].curves)
    for (const auto& p : cv.points) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
      EXPECT_EQ(p.x % 65536, 0);  // whole design units at one unit per design unit
    }
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxY / 65536, gm.gmptGlyphOrigin.y);
  EXPECT_EQ(minX / 65536, gm.gmptGlyphOrigin.x);
  EXPECT_EQ((maxX - minX) / 65536, LONG(gm.gmBlackBoxX));
  // Half the width halves x only.
  auto narrow = vx::Font::Get(Desc(u"Liberation Sans", -2048, 604));
  vx::GlyphOutline half;
  narrow->GetGlyphOutline(narrow->GlyphForChar('l'), gm, &half);
  EXPECT_EQ(half[0].start.x * 2, out[0].start.x);
  EXPECT_EQ(half[0].start.y, out[0].start.y);
}

TEST_F(TextOutline, NativeEncodingBytes) {
  vx::GlyphOutline o(1);
  o[0].start = {0x00018000, -0x00010000};  // (1.5, -1)
  o[0].curves.push_back({TT_PRIM_LINE, {{0x00020000, 0}}});
  o[0].curves.push_back({TT_PRIM_QSPLINE, {{0, 0x00010000}, {0x00018000, -0x00010000}}});
  // 48 bytes are 16 for the header, 12 for the line and 20 for the spline. Each curve has a type,
  // a point count and 8 bytes a point. Numbers go out low byte first: 1.5 is 0x00018000, written
  // 00 80 01 00.
  const std::vector<BYTE> want = {
      48, 0, 0, 0, 24, 0, 0, 0,                                // cb, TT_POLYGON_TYPE
      0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF,          // pfxStart: fract, value
      1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0,                      // line to (2, 0)
      2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0x80, 1, 0, 0, 0, 0xFF, 0xFF,  // spline
  };
  EXPECT_EQ(vx::EncodeNativeOutline(o), want);
}

TEST_F(TextOutline, ClassicQueryBufferProtocol) {
  auto f = vx::Font::Get(Desc(u"Liberation Sans", -100));
  vx::GlyphMetrics gm;
  DWORD size = f->GetGlyphOutline('o', GGO_NATIVE, &gm, 0, nullptr);
  ASSERT_NE(size, GDI_ERROR);
  ASSERT_GT(size, 16u);
  std::vector<BYTE> buf(size + 8, 0xCC);
  EXPECT_EQ(f->GetGlyphOutline('o', GGO_NATIVE, &gm, size - 1, buf.data()), GDI_ERROR);
  EXPECT_EQ(buf[0], 0xCC);  // nothing written into a short buffer
  EXPECT_EQ(f->GetGlyphOutline('o', GGO_NATIVE, &gm, size, buf.data()), size);
  EXPECT_EQ(buf[size], 0xCC);
  // Walk the records: two polygons that fill the size exactly.
  size_t pos = 0;
  int polygons = 0;
  while (pos < size) {
    DWORD cb;
    std::memcpy(&cb, &buf[pos], 4);
    // Each polygon starts with its own length, header included, which leads to the next one. Less
    // than the 16 header bytes is malformed, and a zero would keep the loop from ending.
    ASSERT_GE(cb, 16u);
    pos += cb;
    ++polygons;
  }
  EXPECT_EQ(pos, size);
  EXPECT_EQ(polygons, 2);
  // A space has no outline.
  EXPECT_EQ(f->GetGlyphOutline(' ', GGO_NATIVE, &gm, 0, nullptr), 0u);
  EXPECT_EQ(f->GetGlyphOutline('o', 1 /* bitmap formats are not offered */, &gm, 0, nullptr), GDI_ERROR);
}
