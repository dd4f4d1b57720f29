// The mode change bar as it is drawn: the mode tabs by state, the Snap mark, the hatched
// background with its shaded panel, and what clicking the mode buttons leaves pressed.
#include "editorwindows.h"
#include "vx/base/profile.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/modebars.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

bool Near(QRgb got, QRgb want, int tolerance = 6)
{
    return std::abs(qRed(got) - qRed(want)) <= tolerance && std::abs(qGreen(got) - qGreen(want)) <= tolerance &&
           std::abs(qBlue(got) - qBlue(want)) <= tolerance;
}

#define EXPECT_NEAR_RGB(got, want, tolerance)                                                          \
    EXPECT_TRUE(Near(got, want, tolerance)) << std::hex << "got " << (got) << " want " << (want)

class ModeBar : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame)); }
    void TearDown() override { frametest::CloseEditorWindows(app, frame); }
    CModeChangeBar& Bar() { return frame->GetModeBar(); }
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(ModeBar, TabsTakeTheColoursOfTheirKindAndState)
{
    struct Case {
        int kind;
        bool pressed;
        QRgb top, low, outline;
    };
    const Case cases[] = {
        {CModeChangeBtn::Express, false, qRgb(220, 220, 220), qRgb(230, 230, 230), qRgb(128, 128, 128)},
        {CModeChangeBtn::Express, true, qRgb(255, 225, 104), qRgb(172, 136, 0), qRgb(128, 103, 25)},
        {CModeChangeBtn::Professional, true, qRgb(155, 172, 210), qRgb(91, 107, 148), qRgb(68, 88, 132)},
    };
    for (const Case& c : cases) {
        CModeChangeBtn& button = Bar().GetModeButton(c.kind);
        ASSERT_TRUE(button.GetSafeHwnd());
        button.SendMessage(BM_SETCHECK, c.pressed ? 1 : 0);
        QImage image;
        button.Render(image, 0);
        ASSERT_GT(image.width(), 20);
        const int w = image.width(), h = image.height();
        // Just inside the outline at the top the gradient has begun from the first colour;
        // below the middle it holds the second; the left edge is the outline.
        const QRgb near = image.pixel(6, 3);
        auto between = [](int v, int a, int b) { return v >= std::min(a, b) - 3 && v <= std::max(a, b) + 3; };
        EXPECT_TRUE(between(qRed(near), qRed(c.top), qRed(c.low)) && between(qGreen(near), qGreen(c.top), qGreen(c.low)) &&
                    between(qBlue(near), qBlue(c.top), qBlue(c.low)))
            << std::hex << near;
        EXPECT_LE(std::abs(qGreen(near) - qGreen(c.top)), std::abs(qGreen(near) - qGreen(c.low)) + 1) << std::hex << near;
        EXPECT_NEAR_RGB(image.pixel(6, h - 4), c.low, 3) << c.kind << c.pressed;
        EXPECT_NEAR_RGB(image.pixel(1, h / 2), c.outline, 3) << c.kind << c.pressed;
        // The bottom corners are round: nothing drawn in the very corner.
        EXPECT_EQ(qAlpha(image.pixel(0, h - 1)), 0);
        EXPECT_EQ(qAlpha(image.pixel(w - 1, h - 1)), 0);
        EXPECT_EQ(button.m_nDrawState, c.pressed ? 1 : 0);
    }
}

TEST_F(ModeBar, SnapHasNoTabOnlyItsWhiteMark)
{
    CModeChangeBtn& snap = Bar().GetModeButton(CModeChangeBtn::Snap);
    QImage image;
    snap.Render(image, 0);
    const int h = image.height();
    // Normal: the background shows through except for the mark.
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
    EXPECT_NEAR_RGB(image.pixel(9, h / 2), qRgb(255, 255, 255), 3);
    // Pressed: a grey box inset by three pixels.
    snap.Render(image, ODS_SELECTED);
    EXPECT_EQ(qAlpha(image.pixel(1, h / 2)), 0);
    EXPECT_GT(qAlpha(image.pixel(5, h / 2 + 3)), 0);
}

TEST_F(ModeBar, ClickingSnapLeavesItUnpressedAndExpressReleasesProfessional)
{
    CModeChangeBtn& snap = Bar().GetModeButton(CModeChangeBtn::Snap);
    CModeChangeBtn& express = Bar().GetModeButton(CModeChangeBtn::Express);
    CModeChangeBtn& pro = Bar().GetModeButton(CModeChangeBtn::Professional);
    pro.SendMessage(BM_CLICK);
    EXPECT_EQ(pro.GetCheckState(), 1);
    express.SendMessage(BM_CLICK);
    EXPECT_EQ(express.GetCheckState(), 1);
    EXPECT_EQ(pro.GetCheckState(), 0);
    // Snap mode's explanation is silenced: it is a dialog of its own.
    vx::CurrentProfile().WriteProfileInt(u"Settings", u"NoMsgSnapExplain", 1);
    snap.Click();
    EXPECT_EQ(snap.GetCheckState(), 0);
}

TEST_F(ModeBar, TheBackgroundIsAHatchWithAShadedPanelOnTheRight)
{
    frame->MoveWindow(0, 0, 900, 600);
    Bar().LayoutControls();
    QImage image;
    Bar().RenderBackground(image);
    ASSERT_GT(image.width(), 400);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(image.pixel(x, 4), (x + 4) % 4 == 3 ? qRgb(128, 128, 128) : qRgb(105, 105, 105)) << x;
    const int w = image.width(), h = image.height();
    CRect zoomOut;
    Bar().GetDlgItem(int(VX_IDC_ZOOM_OUT_BTN))->GetWindowRect(&zoomOut);
    Bar().ScreenToClient(&zoomOut);
    ASSERT_GT(zoomOut.left - 10, 0);
    // The panel's gradient runs from the face colour to the shadow colour.
    const QRgb top = image.pixel(w - 2, 0), low = image.pixel(w - 2, h - 3);
    EXPECT_GT(qRed(top), 220);
    EXPECT_LT(qRed(low), 175);
    EXPECT_GT(qRed(low), 150);
    // Left of it, the hatch again; its rounded corner leaves the hatch in the bottom left.
    const QRgb before = image.pixel(zoomOut.left - 12, 2);
    EXPECT_TRUE(before == qRgb(128, 128, 128) || before == qRgb(105, 105, 105));
    const QRgb corner = image.pixel(zoomOut.left - 9, h - 3);
    EXPECT_TRUE(corner == qRgb(128, 128, 128) || corner == qRgb(105, 105, 105));
}

} // namespace
