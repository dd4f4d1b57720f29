/*
 * Exercises the GDI pen, brush, bitmap and stock object wrappers on their own, without a device
 * context. The tests pass accepted and rejected arguments to the creation calls, then read public
 * fields such as the style, colour or image to see what the object kept. Stock objects come from a
 * shared lookup and are cast to the concrete class before their fields are read.
 */
#include "vx/gdi/gdiobj.h"

#include <gtest/gtest.h>

namespace {

TEST(GdiObjPen, CreateAndValidate)
{
    CPen p;
    EXPECT_EQ(p.GetSafeHandle(), nullptr);
    EXPECT_FALSE(p.CreatePen(9, 1, 0));
    EXPECT_TRUE(p.CreatePen(PS_DASH, 0, RGB(1, 2, 3)));
    LOGPEN lp;
    EXPECT_EQ(p.GetLogPen(&lp), int(sizeof(LOGPEN)));
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    CPen g;
    EXPECT_FALSE(g.ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb));  // cosmetic is 1 wide
    const DWORD dashes[] = {4, 2};
    EXPECT_TRUE(g.ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 6, &lb, 2, dashes));
    EXPECT_EQ(g.m_userStyle.size(), 2u);
    // The refused call must leave the pen made just above in place: the first DeleteObject below
    // still has something to delete, and the second finds nothing.
    EXPECT_FALSE(g.ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 6, &lb, 0, nullptr));
    EXPECT_TRUE(g.DeleteObject());
    EXPECT_FALSE(g.DeleteObject());
}

TEST(GdiObjBrush, HatchRows)
{
    // Bit 7 is the leftmost pixel, so this diagonal starts at 0x80 and moves one bit right per
    // row. On row 3 the two diagonals give 0x10 and 0x08, which the diagonal cross combines.
    EXPECT_EQ(vx::HatchRow(HS_FDIAGONAL, 0), 0x80);
    EXPECT_EQ(vx::HatchRow(HS_FDIAGONAL, 7), 0x01);
    EXPECT_EQ(vx::HatchRow(HS_BDIAGONAL, 0), 0x01);
    EXPECT_EQ(vx::HatchRow(HS_CROSS, 0), 0xFF);
    EXPECT_EQ(vx::HatchRow(HS_CROSS, 3), 0x80);
    EXPECT_EQ(vx::HatchRow(HS_DIAGCROSS, 3), 0x10 | 0x08);
    CBrush b;
    EXPECT_FALSE(b.CreateHatchBrush(6, 0));
    EXPECT_TRUE(b.CreateHatchBrush(HS_CROSS, RGB(9, 9, 9)));
    EXPECT_EQ(b.m_style, BS_HATCHED);
}

TEST(GdiObjBitmap, MonoBitsAndDepths)
{
    CBitmap bmp;
    // A set bit is white. 0xA0 is 1010, so row 0 is white at x 0 and 2; 0x50 is 0101, so row 1 is
    // white at x 1 and 3.
    const BYTE bits[4] = {0xA0, 0x00, 0x50, 0x00};  // two rows, WORD aligned
    ASSERT_TRUE(bmp.CreateBitmap(4, 2, 1, 1, bits));
    EXPECT_EQ(bmp.m_image.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(bmp.m_image.pixel(1, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(bmp.m_image.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(bmp.ToImage().format(), QImage::Format_Mono);
    BITMAP bm;
    bmp.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidthBytes, 2);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    CBitmap bad;
    EXPECT_FALSE(bad.CreateBitmap(0, 5, 1, 1, nullptr));
    EXPECT_FALSE(bad.CreateBitmap(5, 5, 1, 2, nullptr));
}

TEST(GdiObjStock, Objects)
{
    auto* pen = static_cast<CPen*>(CGdiObject::GetStockObject(NULL_PEN));
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->m_style & PS_STYLE_MASK, DWORD(PS_NULL));
    auto* br = static_cast<CBrush*>(CGdiObject::GetStockObject(GRAY_BRUSH));
    EXPECT_EQ(br->m_color, RGB(128, 128, 128));
    EXPECT_EQ(CGdiObject::GetStockObject(99), nullptr);
    CBrush mine;
    EXPECT_TRUE(mine.CreateStockObject(BLACK_BRUSH));
    // A brush accepts only stock indices that name brushes, so a pen index is refused.
    EXPECT_FALSE(mine.CreateStockObject(BLACK_PEN));
}

}  // namespace
