/*
 * Checks which picture a static control holds and which pixels it paints. Each test creates
 * statics in a popup parent, hands them bitmaps or icons by method or by message, then grabs the
 * widget and compares single pixels. The test images have one red corner pixel, so a grab shows
 * where the picture begins. The tests keep ownership of the icons and destroy each one only after
 * the controls that were given it.
 */
#include "vx/gdi/gdiobj.h"
#include "vx/testing/testapp.h"
#include "vx/ui/ctl.h"
#include "vx/ui/imagelist.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

namespace {

class StaticPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    }
    void TearDown() override { parent.DestroyWindow(); }
    void Make(CStatic& pic, DWORD style, const CRect& rect = CRect(10, 10, 42, 42))
    {
        // The control always gets a text, so a picture static that painted its text would spoil
        // the pixels compared later.
        ASSERT_TRUE(pic.CreateEx(0, u"Static", u"&Text", style | WS_CHILD | WS_VISIBLE, rect, &parent, 77));
    }
    // A w x h picture in one colour with a red pixel at its top left corner.
    static QImage Marked(int w, int h, QColor colour)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        image.setPixel(0, 0, qRgb(255, 0, 0));
        return image;
    }
    // In RGB32 pixel() reports full alpha, so the result can be compared directly with qRgb.
    static QImage Shot(CStatic& pic) { return pic.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    CWnd parent;
};

TEST_F(StaticPicture, ABitmapStaticShowsTheBitmapsPixelsAtItsTopLeft)
{
    CStatic pic;
    Make(pic, SS_BITMAP);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.FromImage(Marked(16, 8, QColor(0, 128, 0))));
    // SetBitmap returns the bitmap held before, which is null the first time.
    EXPECT_EQ(pic.SetBitmap(&bitmap), nullptr);
    EXPECT_EQ(pic.GetBitmap(), &bitmap);
    // The message and the method must report the same bitmap.
    EXPECT_EQ(reinterpret_cast<CBitmap*>(pic.SendMessage(STM_GETIMAGE, IMAGE_BITMAP)), &bitmap);
    const QImage shot = Shot(pic);
    EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 0, 0));
    // The last pixel of the 16 x 8 picture, so it is drawn at its own size and not stretched to
    // the 32 x 32 control.
    EXPECT_EQ(shot.pixel(15, 7), qRgb(0, 128, 0));
    EXPECT_NE(shot.pixel(20, 20), qRgb(0, 128, 0)); // beyond the picture: the background
    // The picture is taken when set: the bitmap may change afterwards.
    bitmap.m_image.fill(qRgb(0, 0, 255));
    EXPECT_EQ(Shot(pic).pixel(15, 7), qRgb(0, 128, 0));
    // The next one replaces it and the old comes back; null clears the picture.
    CBitmap second;
    ASSERT_TRUE(second.FromImage(Marked(4, 4, QColor(200, 200, 0))));
    EXPECT_EQ(pic.SetBitmap(&second), &bitmap);
    EXPECT_EQ(Shot(pic).pixel(3, 3), qRgb(200, 200, 0));
    EXPECT_EQ(pic.SetBitmap(nullptr), &second);
    EXPECT_NE(Shot(pic).pixel(3, 3), qRgb(200, 200, 0));
}

TEST_F(StaticPicture, AnIconStaticShowsTheIconCentredWhenAsked)
{
    CStatic pic;
    Make(pic, SS_ICON | SS_CENTERIMAGE, CRect(0, 0, 40, 40));
    HICON icon = vx::CreateIconFromImage(Marked(10, 10, QColor(0, 0, 200)).convertToFormat(QImage::Format_ARGB32));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(pic.SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon))), nullptr);
    EXPECT_EQ(pic.GetIcon(), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(pic.SendMessage(STM_GETICON)), icon);
    const QImage shot = Shot(pic);
    // A 10 x 10 picture in a 40 x 40 control starts at (15, 15).
    EXPECT_EQ(shot.pixel(15, 15), qRgb(255, 0, 0));
    // The picture's last pixel: 15 + 9 = 24 both ways.
    EXPECT_EQ(shot.pixel(24, 24), qRgb(0, 0, 200));
    EXPECT_NE(shot.pixel(0, 0), qRgb(255, 0, 0));
    // The control goes first, so it never holds an icon that has been destroyed.
    pic.DestroyWindow();
    DestroyIcon(icon);
}

TEST_F(StaticPicture, APictureGoesOnlyToAStaticOfItsKindAndTextNeverShowsOnAPicture)
{
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.FromImage(Marked(8, 8, QColor(0, 128, 0))));
    HICON icon = vx::CreateIconFromImage(Marked(8, 8, QColor(0, 0, 200)).convertToFormat(QImage::Format_ARGB32));
    // A plain text static takes neither picture, the other two only the kind their style names.
    struct Case {
        DWORD style;
        bool takesBitmap;
        bool takesIcon;
    } cases[] = {{SS_LEFT, false, false}, {SS_BITMAP, true, false}, {SS_ICON, false, true}};
    for (const Case& c : cases) {
        CStatic pic;
        Make(pic, c.style);
        // Both kinds are offered to every control; the one that does not fit must be ignored
        // without disturbing the other.
        pic.SetBitmap(&bitmap);
        pic.SetIcon(icon);
        EXPECT_EQ(pic.GetBitmap() == &bitmap, c.takesBitmap) << c.style;
        EXPECT_EQ(pic.GetIcon() == icon, c.takesIcon) << c.style;
        EXPECT_EQ(pic.SendMessage(STM_GETIMAGE, IMAGE_BITMAP) != 0, c.takesBitmap) << c.style;
        EXPECT_EQ(pic.SendMessage(STM_GETIMAGE, IMAGE_ICON) != 0, c.takesIcon) << c.style;
        const bool picture = c.takesBitmap || c.takesIcon;
        // Red at (0, 0) appears only if a picture was taken, and without SS_CENTERIMAGE it sits
        // right in the corner.
        EXPECT_EQ(Shot(pic).pixel(0, 0) == qRgb(255, 0, 0), picture) << c.style;
        // The window text is kept, but a picture static does not show it.
        pic.SetWindowText(u"Label");
        CString text;
        pic.GetWindowText(text);
        EXPECT_EQ(text, CString(u"Label"));
        // Checked again after the text changed, since setting it must not paint over the picture.
        EXPECT_EQ(Shot(pic).pixel(0, 0) == qRgb(255, 0, 0), picture) << c.style;
        pic.DestroyWindow();
    }
    // Destroyed once, after the loop, because all three controls were given the same icon.
    DestroyIcon(icon);
}

} // namespace
