// Art text's default frame and its stretch into the frame it is given.
#include "drawnimage.h"
#include "font_test_env.h"
#include "lblbytes.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"
#include "vx/textobj/arrangepanel.h"
#include "vx/textobj/arttext.h"
#include "vx/textobj/vxstring.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

namespace {

class ArtTextFitTest : public FontEnvTest {
protected:
    void SetUp() override
    {
        FontEnvTest::SetUp();
        vx::InstallTextLayer();
    }
    static CVxFontInfo Font()
    {
        CVxFontInfo f;
        f.SetFace(u"Liberation Sans", 0);
        f.SetPoint(200, 200);
        return f;
    }
    static void Make(CArtObj& art, int style, const char16_t* text)
    {
        art.m_font = Font();
        art.m_guideStyle = BYTE(style);
        CArtObj::DefaultGuideParams(style, art.m_guideParams);
        art.m_fitFont = 1;
        art.m_sqFont = 1;
        art.m_space = 1;
        art.SetText(text);
    }
    // The text's extent at 50 units and the kind's default size.
    static void Extent(const char16_t* text, int& cx, int& cy, int& size)
    {
        CVxString run(Font());
        run.SetFontSize(0, 500);
        run.Insert(0, text, int(std::char_traits<char16_t>::length(text)));
        run.CalcMetrics();
        cx = run.m_cx / 10;
        cy = run.m_cy / 10;
        CVxFontInfo def;
        GetArrangePanel()->GetDefaultFont(def);
        size = def.m_size;
    }
};

// The first text of an unlocked object sizes the frame from the top-left corner: the band
// styles from the extent (width s cx / 60, height s cy / 30), the rings a square of
// s cx / (20 pi); a quarter turn exchanges the sides.
TEST_F(ArtTextFitTest, FirstTextGivesTheDefaultFrame)
{
    int cx = 0, cy = 0, s = 0;
    Extent(u"ABC", cx, cy, s);
    ASSERT_GT(cx, 0);
    ASSERT_GT(cy, 0);
    ASSERT_GT(s, 0);
    const int bandW = int(double(s) * cx / 60), bandH = int(double(s) * cy / 30);
    const int ring = int(double(s) * cx / 62.83185577392578);
    struct Case {
        int style, angle;
        CSize size;
    };
    const Case cases[] = {
        {0, 0, {bandW, bandH}},  {1, 0, {bandW, bandH}}, {4, 0, {bandW, bandH}}, {5, 0, {bandW, bandH}},
        {2, 0, {ring, ring}},    {3, 0, {ring, ring}},   {0, 90, {bandH, bandW}}, {5, -270, {bandH, bandW}},
        {0, 180, {bandW, bandH}}, {2, 90, {ring, ring}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " angle " << c.angle);
        CArtObj art;
        art.m_angle = c.angle;
        art.m_rect = RECT{300, 200, 310, 205};
        Make(art, c.style, u"ABC");
        EXPECT_EQ(art.GetDefaultSize(), c.size);
        EXPECT_EQ(CRect(art.m_rect), CRect(300, 200, 300 + c.size.cx, 200 + c.size.cy));
    }
}

// Only a first text resizes; a locked object keeps its frame; a loaded object keeps the frame
// it was stored with.
TEST_F(ArtTextFitTest, LaterTextsLockedObjectsAndLoadsKeepTheFrame)
{
    CArtObj art;
    Make(art, 0, u"AB");
    const CRect sized(art.m_rect);
    ASSERT_GT(sized.Width(), 0);
    art.SetRect(RECT{0, 0, 1000, 400});
    art.SetText(u"ABCDEF");
    EXPECT_EQ(CRect(art.m_rect), CRect(0, 0, 1000, 400));

    CArtObj locked;
    locked.m_lock = VX_LOCK_TEXT;
    locked.m_rect = RECT{0, 0, 1000, 400};
    Make(locked, 0, u"AB");
    EXPECT_EQ(CRect(locked.m_rect), CRect(0, 0, 1000, 400));

    // The empty text has no default frame: the frame stays.
    CArtObj empty;
    empty.m_rect = RECT{5, 5, 50, 50};
    Make(empty, 0, u"");
    EXPECT_EQ(empty.GetDefaultSize(), CSize(0, 0));
    EXPECT_EQ(CRect(empty.m_rect), CRect(5, 5, 50, 50));

    CArtObj stored;
    Make(stored, 2, u"RING");
    stored.SetRect(RECT{100, 100, 900, 700});
    CArtObj loaded;
    texttest::Load(texttest::Store(300, [&](CArchive& ar) { stored.Serialize(ar); }), 300, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded.m_text, CString(u"RING"));
    EXPECT_EQ(CRect(loaded.m_rect), CRect(100, 100, 900, 700));
}

// With FitFont the layout is made at the default size grown until it covers the frame on both
// sides: (0, 0, k dw, k dh) with k the larger of the two ratios.
TEST_F(ArtTextFitTest, LaidOutAtTheDefaultSizeGrownOverTheFrame)
{
    for (int style : {0, 2, 5}) {
        SCOPED_TRACE(style);
        CArtObj art;
        Make(art, style, u"HHHH");
        const CSize def = art.GetDefaultSize();
        ASSERT_GT(def.cx, 0);
        const CRect frames[] = {CRect(100, 100, 100 + 3 * def.cx, 100 + def.cy), CRect(0, 0, def.cx, 4 * def.cy),
                                CRect(50, 60, 50 + 2 * def.cx, 60 + 2 * def.cy)};
        for (const CRect& f : frames) {
            art.SetRect(f);
            QImage image;
            ASSERT_NO_FATAL_FAILURE(texttest::DrawOnWhite(art, image, 40, 40, SIZE{720, 720}, SIZE{96, 96}));
            const double k = std::max(double(f.Width()) / def.cx, double(f.Height()) / def.cy);
            EXPECT_EQ(art.m_layoutFrame, CRect(0, 0, int(k * def.cx), int(k * def.cy)));
            EXPECT_FALSE(art.m_cells.empty());
        }
    }
}

// Drawn, the stretched layout lands on the frame: in a frame of the default proportions it
// draws what the layout made in the frame itself draws, and in a frame twice as wide or twice
// as high its ink spreads over twice the width or height, about the frame's centre.
TEST_F(ArtTextFitTest, StretchedIntoTheFrameForEveryStyle)
{
    const auto draw = [](CArtObj& art, const CRect& frame, QImage& image) {
        art.SetRect(frame);
        texttest::DrawOnWhite(art, image, 500, 400, SIZE{720, 720}, SIZE{96, 96});
        return texttest::InkBounds(image, image.rect());
    };
    for (int style = 0; style < 6; ++style) {
        SCOPED_TRACE(style);
        CArtObj art;
        Make(art, style, u"HHHH");
        // Not filling the guide: only the stretch makes the text follow the frame's shape.
        art.m_sqFont = 0;
        const CSize def = art.GetDefaultSize();
        ASSERT_GT(def.cx, 0);
        ASSERT_GT(def.cy, 0);
        // Scaled to about 150 pixels across (1125 units).
        const double z = 1125.0 / def.cx;
        const int w = int(def.cx * z), h = int(def.cy * z);
        const CRect base(150, 150, 150 + w, 150 + h);
        QImage fitted, plain;
        const QRect inkFitted = draw(art, base, fitted);
        art.m_fitFont = 0;
        const QRect inkPlain = draw(art, base, plain);
        art.m_fitFont = 1;
        ASSERT_FALSE(inkFitted.isNull());
        ASSERT_FALSE(inkPlain.isNull());
        EXPECT_NEAR(inkFitted.left(), inkPlain.left(), 2);
        EXPECT_NEAR(inkFitted.right(), inkPlain.right(), 2);
        EXPECT_NEAR(inkFitted.top(), inkPlain.top(), 2);
        EXPECT_NEAR(inkFitted.bottom(), inkPlain.bottom(), 2);

        QImage wide, high;
        const QRect inkWide = draw(art, CRect(150, 150, 150 + 2 * w, 150 + h), wide);
        const QRect inkHigh = draw(art, CRect(150, 150, 150 + w, 150 + 2 * h), high);
        ASSERT_FALSE(inkWide.isNull());
        ASSERT_FALSE(inkHigh.isNull());
        EXPECT_NEAR(double(inkWide.width()) / inkFitted.width(), 2.0, 0.3);
        EXPECT_NEAR(double(inkHigh.height()) / inkFitted.height(), 2.0, 0.4);
        // Over the middle of the grown frame (20 pixels in, 2 w / 7.5 wide, 2 h / 7.5 high).
        const double wideW = 2.0 * w / 7.5, highH = 2.0 * h / 7.5;
        EXPECT_NEAR(inkWide.center().x(), 20 + wideW / 2, wideW * 0.2);
        EXPECT_NEAR(inkHigh.center().y(), 20 + highH / 2, highH * 0.2);
    }
}

} // namespace
