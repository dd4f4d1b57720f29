// What a linear barcode puts on paper when its frame is shorter than its symbol: the whole
// symbol with its quiet zones, placed by the anchor as the drawing places it, so that an
// auto-length label grows to it (the print itself is read back in the frame's tests).
#include "vx/barcode/bcdobj.h"

#include <gtest/gtest.h>

namespace {

// Ten characters of Code 39 at 1.2 points: 2,660 tenths of a point with both quiet zones.
CBcdObj* LongCode39(const RECT& frame, int angle, int anchor)
{
    auto* b = new CBcdObj(frame);
    b->m_protocol = BCD_CODE39;
    b->m_settings = BarcodeSettings{};
    b->m_settings.barWidth = 2;
    b->m_angle = angle;
    b->SetData("VX12345678");
    b->BuildSymbol();
    b->m_anchor = BYTE(anchor);
    return b;
}

TEST(BcdPrintedRect, ASymbolLongerThanItsFrameReachesPastItByItsAnchor)
{
    struct Case {
        int angle, anchor;
        RECT frame, printed;
    };
    const Case cases[] = {
        // Along x from the left edge, from the middle, back from the right edge.
        {0, 1, {60, 60, 1660, 560}, {60, 60, 2720, 560}},
        {0, 2, {60, 60, 1660, 560}, {-470, 60, 2190, 560}},
        {0, 3, {60, 60, 1660, 560}, {-1000, 60, 1660, 560}},
        // Turned: along y.
        {90, 1, {60, 60, 560, 1660}, {60, 60, 560, 2720}},
        // A frame as long as the symbol is what is printed.
        {0, 1, {60, 60, 2720, 560}, {60, 60, 2720, 560}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CBcdObj> b(LongCode39(c.frame, c.angle, c.anchor));
        const CRect symbol(b->m_rect);
        ASSERT_EQ(c.angle == 90 ? symbol.Height() : symbol.Width(), 2660);
        b->m_rect = c.frame;
        EXPECT_EQ(b->GetPrintedRect(), CRect(c.printed)) << c.angle << " " << c.anchor;
    }
    // Without a symbol the frame is what the barcode prints in.
    std::unique_ptr<CBcdObj> empty(LongCode39(RECT{60, 60, 1660, 560}, 0, 1));
    empty->SetData("");
    empty->BuildSymbol();
    empty->m_rect = RECT{60, 60, 1660, 560};
    EXPECT_EQ(empty->GetPrintedRect(), CRect(60, 60, 1660, 560));
}

} // namespace
