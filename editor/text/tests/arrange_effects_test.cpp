// Arranged text painted with each font effect: the face, its shadow, outline, surround, stripes
// and reversal, compared pixel by pixel with the plain face.
#include "drawnimage.h"
#include "font_test_env.h"
#include "vx/document/frameservices.h"
#include "vx/gdi/dc.h"
#include "vx/textobj/arrange.h"

#include <QImage>
#include <gtest/gtest.h>


namespace {

constexpr COLORREF kText = RGB(0, 0, 255);
constexpr COLORREF kBack = RGB(0, 200, 0);

bool IsText(QRgb p)
{
    return qBlue(p) > 170 && qRed(p) < 90 && qGreen(p) < 90;
}
bool IsBack(QRgb p)
{
    return qGreen(p) > 140 && qRed(p) < 90 && qBlue(p) < 90;
}
bool IsReversed(QRgb p)
{
    return qRed(p) > 170 && qGreen(p) > 170 && qBlue(p) < 90;
}

// Pixels of one kind: their box and count.
struct Mask {
    QRect box;
    long count = 0;
};
template <typename F>
Mask Find(const QImage& image, F is)
{
    Mask m;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (is(image.pixel(x, y))) {
                m.box |= QRect(x, y, 1, 1);
                ++m.count;
            }
    return m;
}

class ArrangeEffectTest : public FontEnvTest {
protected:
    void TearDown() override
    {
        vx::DeletePanels();
        FontEnvTest::TearDown();
    }
    // "HH" along a straight guide, 0.4 pixels a unit: the effect stroke (a thirtieth of 24
    // points) is 3 pixels, the smallest 2.
    static QImage Draw(int effect)
    {
        CArrangeObj a(RECT{0, 0, 2000, 1000});
        CVxFontInfo f;
        f.SetFace(u"Liberation Sans", 0);
        f.SetPoint(240, 240);
        f.m_effect = effect;
        f.m_textColor = kText;
        a.m_font = f;
        a.SetColor(3, kBack);
        a.m_nCategory = CArrangeObj::LINE;
        a.SetText(u"HH");
        a.CreateGuides();
        QImage image;
        texttest::DrawOnWhite(a, image, 800, 400, SIZE{2000, 1000}, SIZE{800, 400});
        return image;
    }
    // The share of the plain face's pixels, shrunk by inset, that are of a kind in image.
    template <typename F>
    static double FaceShare(const QImage& plain, const QImage& image, int inset, F is)
    {
        long face = 0, hit = 0;
        for (int y = inset; y < plain.height() - inset; ++y)
            for (int x = inset; x < plain.width() - inset; ++x) {
                bool inside = true;
                for (int d = -inset; d <= inset && inside; ++d)
                    inside = IsText(plain.pixel(x + d, y)) && IsText(plain.pixel(x, y + d));
                if (!inside)
                    continue;
                ++face;
                hit += is(image.pixel(x, y));
            }
        return face > 0 ? double(hit) / face : 0;
    }
};

TEST_F(ArrangeEffectTest, EachEffectPaintsAroundThePlainFace)
{
    const QImage plain = Draw(VX_NOEFFECT);
    const Mask face = Find(plain, IsText);
    ASSERT_GT(face.count, 500);

    // Frame-out draws its face plain.
    EXPECT_GT(FaceShare(plain, Draw(VX_FRAMEOUT), 1, IsText), 0.95);

    // Shadows: the face in the background colour over copies moved right and down.
    for (int effect : {VX_SHADOWLIGHT, VX_SHADOW}) {
        SCOPED_TRACE(effect);
        const QImage image = Draw(effect);
        const Mask text = Find(image, IsText);
        EXPECT_GE(text.box.right(), face.box.right() + 3);
        EXPECT_GE(text.box.bottom(), face.box.bottom() + 3);
        // The face itself stays where the plain one stands.
        const Mask painted = Find(image, [](QRgb p) { return IsText(p) || IsBack(p); });
        EXPECT_NEAR(painted.box.left(), face.box.left(), effect == VX_SHADOW ? 2 : 1);
        EXPECT_NEAR(painted.box.top(), face.box.top(), effect == VX_SHADOW ? 2 : 1);
        EXPECT_GT(FaceShare(plain, image, 1, IsBack), 0.9);
    }

    // Outline: the face in the background colour inside a ring of the text colour.
    {
        const QImage image = Draw(VX_OUTLINE);
        const Mask text = Find(image, IsText);
        EXPECT_TRUE(text.box.contains(face.box.adjusted(-1, -1, 1, 1)));
        EXPECT_LE(text.box.width(), face.box.width() + 6);
        EXPECT_GT(FaceShare(plain, image, 2, IsBack), 0.9);
    }

    // Surround: the face in the text colour, a band of the background colour, a ring of the
    // text colour beyond it.
    {
        const QImage image = Draw(VX_SURROUND);
        const Mask text = Find(image, IsText), back = Find(image, IsBack);
        ASSERT_GT(back.count, 0);
        EXPECT_TRUE(back.box.contains(face.box));
        EXPECT_TRUE(text.box.contains(back.box.adjusted(1, 1, -1, -1)));
        EXPECT_GT(text.box.width(), back.box.width());
        EXPECT_GT(FaceShare(plain, image, 1, IsText), 0.9);
    }

    // Reversal: the face in the complement of the text colour, nothing else.
    {
        const QImage image = Draw(VX_REVERSAL);
        EXPECT_EQ(Find(image, IsText).count, 0);
        EXPECT_GT(FaceShare(plain, image, 1, IsReversed), 0.95);
    }

    // Horizontal: the face with gaps of 2 pixel rows every 7 (0.6 and 1.8 points), counted
    // from the top of the image.
    {
        const QImage image = Draw(VX_HORIZONTAL);
        int wrong = 0, gaps = 0;
        for (int y = face.box.top() + 1; y < face.box.bottom(); ++y) {
            bool plainInk = false, ink = false;
            for (int x = face.box.left(); x <= face.box.right(); ++x) {
                plainInk |= IsText(plain.pixel(x, y));
                ink |= IsText(image.pixel(x, y));
            }
            const bool gap = y % 7 < 2;
            gaps += gap;
            wrong += ink != (plainInk && !gap);
        }
        EXPECT_GT(gaps, 4);
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
