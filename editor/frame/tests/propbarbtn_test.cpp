// The collapse button of the dock panes as it paints: a tab on grey whose outer edge steps
// inward, mirrored for a right-to-left button, lighter while the mouse is over it.
#include "imagecompare.h"
#include "vx/frame/proppage.h"

#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/wnd.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using frametest::DifferingShare;
using frametest::Reference;

class CollapseButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 100, 140), nullptr, 0));
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(buttons[i].CreateEx(i ? WS_EX_LAYOUTRTL : 0, u"Button", u"", WS_CHILD | WS_VISIBLE,
                                            CRect(30 * i, 0, 30 * i + 24, 120), &parent, 41 + UINT(i)));
            QImage picture(12, 12, QImage::Format_RGB32);
            picture.fill(QColor(255, 0, 255));
            QPainter p(&picture);
            p.fillRect(2, 2, 8, 8, QColor(0, 96, 192));
            p.end();
            buttons[i].SetIconImage(picture, RGB(255, 0, 255));
            buttons[i].m_nImageWidth = buttons[i].m_nImageHeight = 12;
        }
    }
    void TearDown() override { parent.DestroyWindow(); }
    CWnd parent;
    CPropBarBtn buttons[2];
};

TEST_F(CollapseButton, LooksAsItsReference)
{
    // Left to right, right to left, and the first while hot, side by side.
    QImage strip(24 * 3, 120, QImage::Format_RGB32);
    QPainter out(&strip);
    QImage one;
    buttons[0].Render(one, 0);
    out.drawImage(0, 0, one);
    buttons[1].Render(one, 0);
    out.drawImage(24, 0, one);
    buttons[0].SendMessage(WM_MOUSEMOVE);
    ASSERT_TRUE(buttons[0].IsHot());
    buttons[0].Render(one, 0);
    out.drawImage(48, 0, one);
    out.end();
    if (const char* dir = std::getenv("VX_WRITE_REFERENCES"))
        strip.save(QString::fromUtf8(dir) + QStringLiteral("/collapsebutton.png"));
    EXPECT_LT(DifferingShare(strip, Reference("collapsebutton.png"), 8), 0.01);
}

TEST_F(CollapseButton, OuterEdgeStepsInwardOnItsSide)
{
    const QRgb grey = qRgb(128, 128, 128);
    struct Case {
        int button;
        int steppedX, straightX; // near the bottom
    } cases[] = {{0, 4, 20}, {1, 19, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QImage image;
        buttons[c.button].Render(image, 0);
        // Above the step the tab spans the button; below it the stepped side shows the grey.
        EXPECT_NE(image.pixel(c.steppedX, 30), grey);
        EXPECT_EQ(image.pixel(c.steppedX, 110), grey);
        EXPECT_NE(image.pixel(c.straightX, 110), grey);
        // The picture sits centred across the width, as far down as in.
        EXPECT_EQ(image.pixel(12, 12), qRgb(0, 96, 192));
    }
}

} // namespace
