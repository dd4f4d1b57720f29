/*
 * Exercises CImageList by its visible results: small bitmaps are made in memory, added to a list,
 * then drawn on or read back as QImage and compared at a few fixed pixels. Most tests share one
 * strip of four cells, in which pixel (0, 0) of a cell is grey background and (6, 6) lies in the
 * coloured square, so two reads tell masked from drawn. The later tests cover icons, resources,
 * and handles that are refused once destroyed.
 */
#include "vx/ui/imagelist.h"

#include "vx/ui/app.h"
#include "vx/ui/doc.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/view.h"

#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vxrc_helper.h"

#include <gtest/gtest.h>

namespace {

// The same grey as the strip's background, so passing it as the mask colour makes everything
// around the squares transparent.
constexpr COLORREF kGrey = RGB(192, 192, 192);
const QRgb kCellColour[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};

// Four 16 x 16 cells on the classic grey: each a coloured 8 x 8 square at (4, 4).
QImage Strip()
{
    // Cell c covers x from c * 16 to c * 16 + 15, so the square of cell 2 spans x 36 to 43.
    QImage bmp(64, 16, QImage::Format_RGB32);
    bmp.fill(QColor(192, 192, 192));
    for (int c = 0; c < 4; ++c)
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x)
                bmp.setPixel(c * 16 + x, y, kCellColour[c]);
    return bmp;
}

// Fills the caller's bitmap and returns its address, so the call can stand inside Add; the caller
// keeps ownership.
CBitmap* StripBitmap(CBitmap& bm)
{
    bm.FromImage(Strip());
    return &bm;
}

// Draws one image onto a 16 x 16 canvas of the given colour and gives the canvas.
QImage DrawOn(CImageList& list, int image, UINT style, QRgb canvas = qRgb(10, 20, 30))
{
    QImage out(16, 16, QImage::Format_RGB32);
    out.fill(canvas);
    {
        // The inner scope ends the DC before the canvas is returned and its pixels are read.
        CDC dc;
        dc.AttachImage(&out);
        EXPECT_TRUE(list.Draw(&dc, image, CPoint(0, 0), style));
    }
    return out;
}

class UiImageList : public ::testing::Test {
protected:
    void SetUp() override { vx::EnsureTestApplication(); }
};

TEST_F(UiImageList, CreateRefusesBadSizesAndASecondList)
{
    CImageList l;
    EXPECT_FALSE(l.Create(0, 16, ILC_COLOR24, 1, 1));
    EXPECT_FALSE(l.Create(16, -1, ILC_COLOR24, 1, 1));
    EXPECT_FALSE(l.Create(100000, 16, ILC_COLOR24, 1, 1));
    // The refused sizes above leave the object without a list, so this first valid Create still
    // succeeds. The one after it fails because a list already exists, and the 16 x 15 size stays
    // as it was.
    ASSERT_TRUE(l.Create(16, 15, ILC_COLOR24 | ILC_MASK, 4, 4));
    EXPECT_FALSE(l.Create(16, 15, ILC_COLOR24, 1, 1));
    int cx = 0, cy = 0;
    ASSERT_TRUE(l.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 15);
    // The 4 passed to Create is room to start with, not images: the count stays 0 until something
    // is added.
    EXPECT_EQ(l.GetImageCount(), 0);
}

TEST_F(UiImageList, AddSplitsTheBitmapIntoCellsAndMasksTheColour)
{
    CImageList l;
    ASSERT_TRUE(l.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 4));
    CBitmap bm;
    // 64 pixels of width at 16 per cell make four images. Add returns the index of the first, so a
    // second call with the same strip returns 4 and brings the count to 8.
    EXPECT_EQ(l.Add(StripBitmap(bm), kGrey), 0);
    EXPECT_EQ(l.GetImageCount(), 4);
    EXPECT_EQ(l.Add(&bm, kGrey), 4) << "the index of the first new image";
    for (int c = 0; c < 4; ++c) {
        QImage img = vx::ImageListImage(l, c);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.pixel(6, 6), kCellColour[c]) << c;
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "grey is masked out in cell " << c;
    }
    // A bitmap narrower than one cell adds nothing.
    CBitmap narrow;
    narrow.FromImage(QImage(8, 16, QImage::Format_RGB32));
    EXPECT_EQ(l.Add(&narrow, kGrey), -1);
    EXPECT_EQ(l.GetImageCount(), 8);
}

TEST_F(UiImageList, DrawStyles)
{
    const QRgb canvas = qRgb(10, 20, 30);
    // Each row draws image 1, the green square, and names the colour expected outside and inside
    // it. The flags are combined with ILC_COLOR24 below, so the last row is the one without a
    // mask, and there the grey itself is drawn.
    struct Case {
        const char* name;
        UINT flags;
        COLORREF bk;
        UINT style;
        QRgb corner; // a masked-out pixel
        QRgb centre; // a pixel of the image
    } cases[] = {
        {"normal without a background is transparent", ILC_MASK, CLR_NONE, ILD_NORMAL, canvas, kCellColour[1]},
        {"normal fills the mask with the background", ILC_MASK, RGB(0, 0, 128), ILD_NORMAL, qRgb(0, 0, 128), kCellColour[1]},
        {"transparent ignores the background", ILC_MASK, RGB(0, 0, 128), ILD_TRANSPARENT, canvas, kCellColour[1]},
        {"the mask is black on white", ILC_MASK, CLR_NONE, ILD_MASK, qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {"an unmasked list draws every pixel", ILC_COLOR24, CLR_NONE, ILD_TRANSPARENT, qRgb(192, 192, 192), kCellColour[1]},
    };
    for (const Case& c : cases) {
        CImageList l;
        ASSERT_TRUE(l.Create(16, 16, c.flags | ILC_COLOR24, 4, 4));
        CBitmap bm;
        ASSERT_EQ(l.Add(StripBitmap(bm), kGrey), 0);
        // The background is set after the images are added, so it has to act on cells already in
        // the list.
        l.SetBkColor(c.bk);
        QImage out = DrawOn(l, 1, c.style, canvas);
        // Forces the alpha bits on, because the expected values come from qRgb, which is opaque.
        EXPECT_EQ(out.pixel(0, 0) | 0xFF000000u, c.corner) << c.name;
        EXPECT_EQ(out.pixel(6, 6) | 0xFF000000u, c.centre) << c.name;
    }
}

TEST_F(UiImageList, DrawGoesToTheLogicalPoint)
{
    CImageList l;
    ASSERT_TRUE(l.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 4));
    CBitmap bm;
    l.Add(StripBitmap(bm), kGrey);
    QImage out(40, 40, QImage::Format_RGB32);
    out.fill(Qt::white);
    {
        CDC dc;
        dc.AttachImage(&out);
        // The viewport origin is added to the point given to Draw: (10, 5) + (3, 3) puts the
        // cell's corner at (13, 8) and the square's first pixel at (17, 12). The pixel diagonally
        // before it, (16, 11), is masked and stays white.
        dc.SetViewportOrg(10, 5);
        EXPECT_TRUE(l.Draw(&dc, 2, CPoint(3, 3), ILD_TRANSPARENT));
        // The strip has images 0 to 3, so 4 is one past the end; a null DC is refused as well.
        EXPECT_FALSE(l.Draw(&dc, 4, CPoint(0, 0), ILD_NORMAL));
        EXPECT_FALSE(l.Draw(nullptr, 0, CPoint(0, 0), ILD_NORMAL));
    }
    EXPECT_EQ(out.pixel(13 + 4, 8 + 4) | 0xFF000000u, kCellColour[2]);
    EXPECT_EQ(out.pixel(13 + 3, 8 + 3) | 0xFF000000u, qRgb(255, 255, 255));
}

TEST_F(UiImageList, MaskBitmapReplaceAndRemove)
{
    CImageList l;
    ASSERT_TRUE(l.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 4));
    CBitmap bm;
    StripBitmap(bm);
    // The mask's white pixels are masked out: here only the left half of each cell.
    QImage maskImg(64, 16, QImage::Format_RGB32);
    maskImg.fill(Qt::black);
    for (int c = 0; c < 4; ++c)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                maskImg.setPixel(c * 16 + x, y, qRgb(255, 255, 255));
    CBitmap mask;
    mask.FromImage(maskImg);
    ASSERT_EQ(l.Add(&bm, &mask), 0);
    QImage first = vx::ImageListImage(l, 0);
    // (6, 6) is inside the red square but in the half masked out, while (9, 6) is in the half that
    // is kept.
    EXPECT_EQ(qAlpha(first.pixel(6, 6)), 0);
    EXPECT_EQ(first.pixel(9, 6), kCellColour[0]);
    EXPECT_EQ(first.pixel(14, 0), qRgb(192, 192, 192)) << "grey stays without the colour mask";

    // Replace takes the first cell of the bitmap; Remove shifts the rest down.
    CBitmap other;
    QImage blue(16, 16, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 200));
    other.FromImage(blue);
    // With no mask given, the whole cell becomes opaque, down to its corner. Index 4 is refused,
    // as Replace with a bitmap doesn't append.
    EXPECT_TRUE(l.Replace(3, &other, nullptr));
    EXPECT_FALSE(l.Replace(4, &other, nullptr));
    EXPECT_EQ(vx::ImageListImage(l, 3).pixel(0, 0), qRgb(0, 0, 200));
    EXPECT_TRUE(l.Remove(0));
    EXPECT_EQ(l.GetImageCount(), 3);
    // The former cell 1 is now image 0 and has kept its mask and colours.
    EXPECT_EQ(vx::ImageListImage(l, 0).pixel(9, 6), kCellColour[1]);
    EXPECT_FALSE(l.Remove(3));
    // Of the negative indexes tried, -1 means "remove all" and -2 is an error; 3 is refused above
    // because only three images remain.
    EXPECT_FALSE(l.Remove(-2));
    EXPECT_TRUE(l.Remove(-1));
    EXPECT_EQ(l.GetImageCount(), 0);
}

TEST_F(UiImageList, IconsInAndOut)
{
    CImageList l;
    ASSERT_TRUE(l.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 4));
    CBitmap bm;
    l.Add(StripBitmap(bm), kGrey);
    // The extracted icon belongs to the test, which destroys it further down. It carries the mask
    // along as transparency.
    HICON icon = l.ExtractIcon(3);
    ASSERT_TRUE(icon);
    EXPECT_FALSE(l.ExtractIcon(4));
    QImage pic = vx::IconImage(icon);
    EXPECT_EQ(pic.pixel(6, 6), kCellColour[3]);
    EXPECT_EQ(qAlpha(pic.pixel(0, 0)), 0);

    // An icon is scaled to the cell size; Replace(-1) appends.
    CImageList big;
    ASSERT_TRUE(big.Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 1));
    EXPECT_EQ(big.Add(icon), 0);
    // The list was created with room for one image, so this second icon also makes it grow.
    EXPECT_EQ(big.Replace(-1, icon), 1);
    EXPECT_EQ(big.Replace(0, icon), 0);
    EXPECT_EQ(big.Replace(5, icon), -1);
    QImage scaled = vx::ImageListImage(big, 1);
    EXPECT_EQ(scaled.size(), QSize(32, 32));
    // Scaling 16 to 32 doubles the square's range from 4..11 to 8..23, so (16, 16) is inside it
    // and (1, 1) is in the transparent border.
    EXPECT_EQ(scaled.pixel(16, 16), kCellColour[3]);
    EXPECT_EQ(qAlpha(scaled.pixel(1, 1)), 0);

    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon)) << "a destroyed icon is refused";
    EXPECT_EQ(big.Add(icon), -1);
}

TEST_F(UiImageList, FromBitmapResourceAndLoadedIcons)
{
    vx::test::TempDir dir;
    ASSERT_TRUE(Strip().save(QString::fromStdString(dir / "strip.bmp"), "BMP"));
    QImage ico(16, 16, QImage::Format_ARGB32);
    ico.fill(qRgba(0, 128, 0, 255));
    ASSERT_TRUE(ico.save(QString::fromStdString(dir / "app.png"), "PNG"));
    auto lib = vxtest::CompileScript(dir.path(), "BITMAP 3 \"strip.bmp\"\nICON 186 \"app.png\"\n");
    ASSERT_TRUE(lib);
    // Resource lookups go to the compiled library from here on. It is a local, so the handle is
    // reset at the end of the test before the library is released.
    AfxSetResourceHandle(lib.get());

    CImageList l;
    // This overload loads a bitmap by resource id: 3 is the BITMAP in the script, 16 the cell
    // width, and grey the mask colour. The 64 pixel strip again gives four images.
    ASSERT_TRUE(l.Create(3, 16, 4, kGrey));
    EXPECT_EQ(l.GetImageCount(), 4);
    EXPECT_EQ(qAlpha(vx::ImageListImage(l, 0).pixel(0, 0)), 0);
    EXPECT_EQ(vx::ImageListImage(l, 2).pixel(6, 6), kCellColour[2]);
    CImageList missing;
    EXPECT_FALSE(missing.Create(4, 16, 4, kGrey));
    EXPECT_EQ(missing.GetSafeHandle(), nullptr);

    HICON shared = LoadIcon(nullptr, 186);
    ASSERT_TRUE(shared);
    EXPECT_EQ(LoadIcon(nullptr, 186), shared) << "loaded once";
    EXPECT_FALSE(LoadIcon(nullptr, 187));
    // Unlike the icon from ExtractIcon, one from LoadIcon is shared between callers, so a single
    // caller can't destroy it.
    EXPECT_FALSE(DestroyIcon(shared)) << "a loaded icon stays";
    EXPECT_EQ(l.Add(shared), 4);
    EXPECT_EQ(vx::ImageListImage(l, 4).pixel(3, 3), qRgb(0, 128, 0));
    {
        CWinApp app(u"UiImageListTest");
        EXPECT_EQ(app.LoadIcon(186), shared);
        // Id 3 exists, but as a BITMAP: a resource is found by type and id together.
        EXPECT_FALSE(app.LoadIcon(3));
        EXPECT_FALSE(app.LoadCursor(186)) << "no CURSOR resource of that id";
        EXPECT_TRUE(app.LoadStandardCursor(IDC_ARROW));
        EXPECT_EQ(app.LoadStandardCursor(IDC_ARROW), LoadCursor(nullptr, IDC_ARROW));
    }
    AfxSetResourceHandle(nullptr);
}

TEST_F(UiImageList, TemplateDestroysItsSharedMenu)
{
    HMENU menu = CreateMenu();
    ASSERT_TRUE(IsMenu(menu));
    auto* t = new CMultiDocTemplate(1, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CView));
    t->m_hMenuShared = menu;
    // The template owns the shared menu handle once it is assigned, so the test must not destroy
    // the menu itself.
    delete t;
    EXPECT_FALSE(IsMenu(menu));
}

TEST_F(UiImageList, ADestroyedHandleIsRefused)
{
    CImageList l;
    ASSERT_TRUE(l.Create(16, 16, ILC_COLOR24, 1, 1));
    // Detach hands the list over to the caller, which leaves the test to destroy it. After that
    // the stale handle fails the check, the second destroy and Attach, and counts as holding 0
    // images.
    HIMAGELIST h = l.Detach();
    EXPECT_TRUE(vx::IsImageList(h));
    EXPECT_TRUE(ImageList_Destroy(h));
    EXPECT_FALSE(vx::IsImageList(h));
    EXPECT_FALSE(ImageList_Destroy(h));
    EXPECT_EQ(ImageList_GetImageCount(h), 0);
    CImageList again;
    EXPECT_FALSE(again.Attach(h));
    // The refused Attach left this object without a list, so there is nothing to delete.
    EXPECT_FALSE(again.DeleteImageList());
}

} // namespace
