// The page tabs as they paint: faces, texts and the frame of the selected tab, compared with
// a reference picture, and the selected text's ink on light and dark colours.
#include "imagecompare.h"
#include "vx/frame/sheettab.h"

#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/wnd.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using frametest::DifferingShare;
using frametest::Reference;

class SheetTabDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 320, 60), nullptr, 0));
        ASSERT_TRUE(tabs.CreateEx(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 60), &parent,
                                  CSheetTab::kId));
        ASSERT_TRUE(tabs.CreateEdit());
        parent.ShowWindow(SW_SHOW);
        const char16_t* names[] = {u"Első", u"Második", u"Harmadik"};
        for (int i = 0; i < 3; ++i)
            tabs.InsertTab(i, names[i]);
        tabs.SetCurSel(1);
        tabs.m_background = RGB(230, 230, 230);
        tabs.m_tabColor = RGB(250, 250, 250);
    }
    void TearDown() override
    {
        tabs.DestroyWindow();
        parent.DestroyWindow();
    }
    // Pixels of the selected tab's text box with exactly this colour.
    int InkInSelected(const QImage& image, QRgb ink)
    {
        CRect r;
        tabs.GetItemRect(1, &r);
        int n = 0;
        for (int y = r.top + 2; y < r.bottom - 1; ++y)
            for (int x = r.left + 3; x < r.right - 10; ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (ink & 0xFFFFFF) ? 1 : 0;
        return n;
    }
    CWnd parent;
    CSheetTab tabs;
};

TEST_F(SheetTabDrawing, LooksAsItsReference)
{
    tabs.m_selectedColor = RGB(70, 110, 200);
    tabs.m_bFrame = 1;
    QImage image;
    tabs.Render(image);
    if (const char* dir = std::getenv("VX_WRITE_REFERENCES"))
        image.save(QString::fromUtf8(dir) + QStringLiteral("/sheettabs.png"));
    EXPECT_LT(DifferingShare(image, Reference("sheettabs.png"), 8), 0.02);
    // The control paints this picture, not the tab bar's own.
    const QImage shown = tabs.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_LT(DifferingShare(shown.copy(0, 0, image.width(), image.height()), image, 8), 0.02);
}

TEST_F(SheetTabDrawing, SelectedTextInkFollowsTheColour)
{
    struct Case {
        COLORREF selected;
        QRgb ink, notInk;
    } cases[] = {
        {RGB(240, 240, 240), qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {RGB(0, 0, 128), qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {RGB(150, 150, 140), qRgb(255, 255, 255), qRgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.selected);
        tabs.m_selectedColor = c.selected;
        QImage image;
        tabs.Render(image);
        EXPECT_GT(InkInSelected(image, c.ink), 5);
        EXPECT_EQ(InkInSelected(image, c.notInk), 0);
    }
}

TEST_F(SheetTabDrawing, FrameOpensAtTheSelectedTab)
{
    tabs.m_bFrame = 1;
    QImage image;
    tabs.Render(image);
    CRect sel, first;
    tabs.GetItemRect(1, &sel);
    tabs.GetItemRect(0, &first);
    const QRgb grey = qRgb(128, 128, 128);
    // Along the tabs' bottom the line runs beside the selected tab, not under it.
    EXPECT_EQ(image.pixel((first.left + first.right) / 2, sel.bottom), grey);
    EXPECT_NE(image.pixel((sel.left + sel.right) / 2, sel.bottom), grey);
    // And round the body.
    EXPECT_EQ(image.pixel(0, image.height() - 10), grey);
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() - 1), grey);
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 10), grey);
    tabs.m_bFrame = 0;
    tabs.Render(image);
    EXPECT_NE(image.pixel(image.width() / 2, image.height() - 1), grey);
}

} // namespace

namespace {

TEST_F(SheetTabDrawing, RightToLeftTabsPaintWhereTheyShow)
{
    tabs.m_selectedColor = RGB(70, 110, 200);
    tabs.ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    QImage image;
    tabs.Render(image);
    CRect sel;
    ASSERT_TRUE(tabs.GetItemRect(1, &sel));
    // The selected face fills the place the tab bar gives the tab, not its mirror image.
    int selected = 0;
    for (int x = sel.left + 12; x < sel.right - 12; ++x)
        selected += (image.pixel(x, sel.top + 3) & 0xFFFFFF) == 0x466EC8 ? 1 : 0;
    EXPECT_GT(selected, (sel.Width() - 24) / 2);
}

} // namespace
