// The crop-area dialog and the photo-enhancement chooser: their arithmetic, their controls and
// mouse messages, and what the image page makes of their answers.
#include "dlgkit.h"
#include "montage_testenv.h"
#include "vx/gdi/dib.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/imagepage.h"
#include "vx/objects/imgeffect.h"
#include "vx/objects/photodlg.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msg.h"

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <memory>

namespace {

using dlgtest::Click;
using dlgtest::Select;
using dlgtest::Text;

// Tests the crop rectangle's arithmetic on bare CropArea objects, where Fit lays out the picture,
// Begin and Drag change the crop and ImageRect turns it back into image pixels. The dialogs then
// run modally on a CBitmapObj filled with one colour, driven by mouse and command messages, and
// their answers are read from the object or the dialog after closing. The image page tests open
// the same dialogs by button and look at the page's own copy, m_copy. A modal call blocks, so what
// acts on an open dialog is always handed over or queued before it.
bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r)
{
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

// Gives the bytes of a 24-bit BMP file, the form m_image takes. With a single colour, scaling
// changes no pixel value, so the tests can compare colours exactly.
std::vector<BYTE> Uniform(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return vx::Dib::FromImage(image, 24).ToBmpFile();
}

// ---- the crop-area arithmetic ----

TEST(CropArea, FitsThePictureInsideATenthMarginWithoutEnlargingIt)
{
    struct Case {
        RECT preview;
        SIZE image;
        RECT crop;
        RECT picture, shown;
        double scale;
    } cases[] = {
        // 160 x 80 available: 0.4.
        {{0, 0, 200, 100}, {400, 200}, {100, 50, 300, 150}, {20, 10, 180, 90}, {60, 30, 140, 70}, 0.4},
        // Small pictures keep their size and are centred.
        {{0, 0, 200, 100}, {40, 20}, {0, 0, 40, 20}, {80, 40, 120, 60}, {80, 40, 120, 60}, 1.0},
        // Preview not at the origin; a crop beyond the picture is clamped to it.
        {{10, 20, 110, 220}, {50, 100}, {-30, -5, 900, 900}, {35, 70, 85, 170}, {35, 70, 85, 170}, 1.0},
        // A tall picture: the height decides.
        {{0, 0, 300, 300}, {100, 480}, {0, 240, 100, 480}, {125, 30, 175, 270}, {125, 150, 175, 270}, 0.5},
    };
    for (const Case& c : cases) {
        CropArea area;
        // The scale is the smaller of the two ratios, capped at 1. In the last row 240 / 100 and
        // 240 / 480 give 0.5. The crop is scaled and then shifted by the picture's corner: in the
        // first row 100 * 0.4 + 20 = 60.
        area.Fit(c.preview, c.image, c.crop);
        SCOPED_TRACE(Show(c.picture));
        EXPECT_DOUBLE_EQ(area.m_scaleX, c.scale);
        EXPECT_DOUBLE_EQ(area.m_scaleY, c.scale);
        EXPECT_TRUE(Same(area.m_picture, c.picture)) << Show(area.m_picture);
        EXPECT_TRUE(Same(area.m_crop, c.shown)) << Show(area.m_crop);
        // Laying out the picture is not a change by the user, even where the crop had to be
        // clamped.
        EXPECT_FALSE(area.m_changed);
    }
}

// A 400 x 400 picture shown at (50, 50) in its own size, cropped to 100 x 50 at its corner.
CropArea Square()
{
    // The tenth margin takes 50 on each side of 500 and leaves exactly 400, hence scale 1. The
    // crop becomes (50, 50, 150, 100), twice as wide as high, and the cases below start from it.
    CropArea area;
    area.Fit(RECT{0, 0, 500, 500}, SIZE{400, 400}, RECT{0, 0, 100, 50});
    return area;
}

TEST(CropArea, HitTestFindsTheHandlesWithinFourPixelsAndTheInside)
{
    const CropArea area = Square();
    // 1 is the top-left handle, 2 the bottom-right one, 3 the inside and 0 none of them. (54, 46)
    // is four pixels off on both axes and still hits the handle; (55, 50) is five off and counts
    // as inside. The corner itself also belongs to the crop, so handles go first.
    struct Case {
        POINT p;
        int mode;
    } cases[] = {{{50, 50}, 1}, {{54, 46}, 1}, {{55, 50}, 3}, {{150, 100}, 2}, {{146, 104}, 2},
                 {{100, 75}, 3}, {{160, 75}, 0}, {{100, 106}, 0}, {{40, 40}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(area.HitTest(c.p), c.mode) << c.p.x << "," << c.p.y;
}

TEST(CropArea, DraggingHandlesFollowsTheMouseAndShiftKeepsTheProportion)
{
    // Grabbed at (148, 98), two pixels off the corner, and moved by (100, 20), the corner lands on
    // (250, 120): the offset is kept. With Shift, (250, 120) asks for factors 2 and 1.4, and the
    // larger gives 200 x 100. Both Shift drags beyond the picture end at 400 x 200, the largest
    // two-to-one crop that fits from that corner.
    struct Case {
        const char* what;
        int mode;
        POINT down, to;
        bool shift;
        RECT crop;
    } cases[] = {
        {"free corner", 2, {150, 100}, {250, 120}, false, {50, 50, 250, 120}},
        {"clamped to the picture", 2, {150, 100}, {900, 900}, false, {50, 50, 450, 450}},
        {"held down at a grab offset", 2, {148, 98}, {248, 118}, false, {50, 50, 250, 120}},
        {"larger factor of two inside", 2, {150, 100}, {250, 120}, true, {50, 50, 250, 150}},
        {"edge in x when the corner holds", 2, {150, 100}, {600, 120}, true, {50, 50, 450, 250}},
        {"edge in y otherwise", 2, {150, 100}, {200, 900}, true, {50, 50, 450, 250}},
        {"top-left over the fixed corner", 1, {50, 50}, {200, 150}, false, {150, 100, 200, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CropArea area = Square();
        // Begin notes the mode and where the mouse went down; Drag is measured from there, so it
        // needs this call first.
        area.Begin(c.mode, c.down);
        area.Drag(c.to, c.shift);
        EXPECT_TRUE(Same(area.m_crop, c.crop)) << Show(area.m_crop);
        EXPECT_TRUE(area.m_changed);
        if (c.shift) {
            const RECT& r = area.m_crop;
            // Shift must keep the proportion of the starting crop, 100 x 50, even where the
            // picture's edge cuts the drag short.
            EXPECT_EQ(r.right - r.left, 2 * (r.bottom - r.top));
        }
    }
}

TEST(CropArea, MovingStaysInsideAndShiftKeepsTheLargerAxis)
{
    // From (100, 75), the point (130, 90) is a move by (30, 15); with Shift only the larger 30
    // counts and the top stays at 50. For (90, 400) each axis is clamped by itself: the left edge
    // would be 40 and stops at 50, while the top moves freely to 375. The size stays 100 x 50
    // throughout.
    struct Case {
        POINT to;
        bool shift;
        RECT crop;
    } cases[] = {
        {{130, 90}, false, {80, 65, 180, 115}},
        {{130, 90}, true, {80, 50, 180, 100}},
        {{110, 150}, true, {50, 125, 150, 175}},
        {{900, 900}, false, {350, 400, 450, 450}},
        {{-900, 60}, false, {50, 50, 150, 100}},
        {{90, 400}, false, {50, 375, 150, 425}},
    };
    for (const Case& c : cases) {
        CropArea area = Square();
        // Mode 3 moves the whole crop. The starting point is its centre, well away from both
        // handles.
        area.Begin(3, POINT{100, 75});
        area.Drag(c.to, c.shift);
        EXPECT_TRUE(Same(area.m_crop, c.crop)) << Show(area.m_crop);
    }
}

TEST(CropArea, ImageRectangleRoundsClampsTinySpansAndMirrors)
{
    // The picture lies at (20, 10) with scale 0.4, so 61 gives 41 / 0.4 = 102.5, rounded up to
    // 103. Mirroring swaps left and right within the 400 pixels: 0 to 100 becomes 300 to 400. The
    // fifth row lies in the middle and comes out unchanged.
    struct Case {
        RECT shown;
        bool rtl;
        RECT image;
    } cases[] = {
        {{60, 30, 140, 70}, false, {100, 50, 300, 150}},
        {{61, 31, 139, 69}, false, {103, 53, 298, 148}},
        // Less than a pixel: one pixel at the picture's left or top edge.
        {{100, 30, 100, 70}, false, {0, 50, 1, 150}},
        {{60, 50, 140, 50}, false, {100, 0, 300, 1}},
        {{60, 30, 140, 70}, true, {100, 50, 300, 150}},
        {{20, 10, 60, 90}, true, {300, 0, 400, 200}},
    };
    for (const Case& c : cases) {
        CropArea area;
        area.Fit(RECT{0, 0, 200, 100}, SIZE{400, 200}, RECT{0, 0, 400, 200});
        // The crop is set directly, past Begin and Drag, so that spans of zero width or height can
        // be tried as well.
        area.m_crop = c.shown;
        EXPECT_TRUE(Same(area.ImageRect(c.rtl), c.image)) << Show(area.ImageRect(c.rtl));
    }
}

// ---- the dialogs ----

class PhotoDialogs : public mttest::ObjectsTest {
protected:
    // A mouse message to the crop dialog's preview, at a preview point.
    static void Mouse(CImageClip& dlg, UINT message, POINT p, UINT flags = 0)
    {
        // The point is relative to the preview control and not to the dialog, the same coordinates
        // m_area uses.
        CWnd* view = dlg.GetDlgItem(20170);
        ASSERT_NE(view, nullptr);
        view->SendMessage(message, WPARAM(flags), MAKELPARAM(p.x, p.y));
    }
    // Drags from one preview point to another with the left button.
    static void DragIn(CImageClip& dlg, POINT from, POINT to, UINT flags = 0)
    {
        // The move goes only half way. The end point arrives with the button's release alone, so
        // the dialog has to apply that position too before it ends the drag.
        Mouse(dlg, WM_LBUTTONDOWN, from, MK_LBUTTON | flags);
        Mouse(dlg, WM_MOUSEMOVE, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, MK_LBUTTON | flags);
        Mouse(dlg, WM_LBUTTONUP, to, flags);
    }
};

TEST_F(PhotoDialogs, CropAreaOkStoresTheDraggedRectangleInImagePixels)
{
    // Only OK writes the rectangle back. The last row closes with OK without a drag: the crop goes
    // to preview pixels and back and must return exactly as it was.
    struct Case {
        UINT close;
        bool drag;
        RECT stored;
    } cases[] = {
        {IDOK, true, {0, 0, 400, 200}},
        {IDCANCEL, true, {100, 50, 300, 150}},
        {IDOK, false, {100, 50, 300, 150}},
    };
    for (const Case& c : cases) {
        CBitmapObj picture(RECT{0, 0, 400, 200});
        picture.m_image = Uniform(400, 200, qRgb(200, 120, 40));
        picture.m_trimming = 1;
        picture.m_trimRect = RECT{100, 50, 300, 150};
        CImageClip dlg(nullptr, &picture);
        const int result = dlgtest::RunModal(dlg, [&](CImageClip& d) {
            EXPECT_EQ(Text(d, 20171), mttest::Narrow(vx::LoadStringOrEmpty(20617)));
            // Leaves only this callback; the dialog is still closed with the case's button.
            if (!c.drag)
                return;
            const RECT pic = d.m_area.m_picture, crop = d.m_area.m_crop;
            ASSERT_GT(pic.right, pic.left);
            // Shown plain inside the crop and veiled outside it, with the handles on the corners.
            const QImage shown =
                d.GetDlgItem(20170)->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The grabbed image has to cover the whole picture, or the pixel reads below would
            // fall outside it.
            ASSERT_GE(shown.width(), int(pic.right));
            ASSERT_GE(shown.height(), int(pic.bottom));
            const QRgb plain = qRgb(200, 120, 40), white = qRgb(255, 255, 255);
            // Two neighbouring pixels are read in the middle because the veil covers every other
            // one; both plain means there is no veil inside the crop. Four pixels left of the
            // corner lies the handle's black frame.
            struct Sample {
                int x, y;
                QRgb colour;
            } samples[] = {
                {int(crop.left + crop.right) / 2, int(crop.top + crop.bottom) / 2, plain},
                {int(crop.left + crop.right) / 2 + 1, int(crop.top + crop.bottom) / 2, plain},
                {int(crop.left), int(crop.top), white}, // inside the handle's frame
                {int(crop.left) - 4, int(crop.top), qRgb(0, 0, 0)},
            };
            for (const Sample& sample : samples)
                EXPECT_EQ(shown.pixel(sample.x, sample.y), sample.colour) << sample.x << "," << sample.y;
            // Outside the crop every other pixel of the picture is veiled.
            const int vx = int(pic.left) + 2, vy = int(pic.bottom) - 3;
            // Which of the two neighbours is veiled depends on where the picture falls in the
            // preview, so either order is accepted, but not two equal pixels.
            const QRgb a = shown.pixel(vx, vy), b = shown.pixel(vx + 1, vy);
            EXPECT_TRUE((a == white && b == plain) || (a == plain && b == white)) << std::hex << a << " " << b;
            // Both corners pulled beyond the picture's: the whole picture.
            DragIn(d, POINT{crop.left, crop.top}, POINT{pic.left - 20, pic.top - 20});
            // The corner comes from the rectangle copied before the first drag. That drag moved
            // only the top-left, so the bottom-right handle is still there.
            DragIn(d, POINT{crop.right, crop.bottom}, POINT{pic.right + 20, pic.bottom + 20});
            EXPECT_TRUE(Same(d.m_area.m_crop, pic));
            // This is the dialog's own flag, apart from the one CropArea keeps.
            EXPECT_TRUE(d.m_changed);
            // Without the button down the mouse changes nothing but the cursor.
            struct Hover {
                // The crop now fills the picture, so points within four pixels of its corners show
                // the sizing cursor, one further in the moving cursor, and one ten pixels to the
                // left the arrow.
                POINT p;
                UINT cursor;
            } hovers[] = {{{pic.left + 2, pic.top + 3}, IDC_SIZENWSE},
                          {{pic.right - 3, pic.bottom + 2}, IDC_SIZENWSE},
                          {{pic.left + 20, pic.top + 10}, IDC_SIZEALL},
                          {{pic.left - 10, pic.top + 10}, IDC_ARROW}};
            for (const Hover& h : hovers) {
                Mouse(d, WM_MOUSEMOVE, h.p);
                EXPECT_EQ(GetCursor(), LoadCursor(nullptr, h.cursor)) << h.p.x << "," << h.p.y;
            }
            EXPECT_TRUE(Same(d.m_area.m_crop, pic));
        }, c.close);
        EXPECT_EQ(result, int(c.close));
        EXPECT_TRUE(Same(picture.m_trimRect, c.stored)) << Show(picture.m_trimRect);
    }
}

TEST_F(PhotoDialogs, CropAreaMarksTheWholePictureWhenItHasNoCropYet)
{
    CBitmapObj picture(RECT{0, 0, 400, 200});
    // The image is a tenth of the frame's size, so a result given in frame units instead of image
    // pixels would show up in the final check.
    picture.m_image = Uniform(40, 20, qRgb(200, 120, 40));
    picture.m_trimming = 1;
    // Cropping is on but the rectangle is empty, which the dialog has to take as the whole
    // picture.
    picture.m_trimRect = RECT{};
    CImageClip dlg(nullptr, &picture);
    dlgtest::RunModal(dlg, [](CImageClip& d) {
        EXPECT_TRUE(Same(d.m_area.m_crop, d.m_area.m_picture)) << Show(d.m_area.m_crop);
        // Dragging the bottom-right handle to the middle gives the top-left quarter.
        const RECT pic = d.m_area.m_picture;
        DragIn(d, POINT{pic.right, pic.bottom}, POINT{(pic.left + pic.right) / 2, (pic.top + pic.bottom) / 2});
    }, IDOK);
    // Half of 40 and half of 20 pixels, exact in spite of the way through preview coordinates.
    EXPECT_TRUE(Same(picture.m_trimRect, RECT{0, 0, 20, 10})) << Show(picture.m_trimRect);
}

TEST_F(PhotoDialogs, CropAreaWithoutAPictureClosesAsCancelled)
{
    CBitmapObj picture(RECT{0, 0, 400, 200});
    // An arbitrary rectangle, there only to show that the refused dialog does not touch it;
    // m_image is left unset.
    picture.m_trimRect = RECT{1, 2, 3, 4};
    CImageClip dlg(nullptr, &picture);
    // Should the dialog stay open, the timer closes it with OK and the test fails. The timer
    // dies with the case: a dialog that never opens must not leave it to close the next one.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (CWnd* open = CWnd::FromWidget(QApplication::activeModalWidget()))
            open->SendMessage(WM_COMMAND, IDOK);
    });
    // With no delay the timer fires as soon as DoModal runs an event loop. If the dialog gives up
    // before that, it does not fire at all.
    timer.start(0);
    EXPECT_EQ(int(dlg.DoModal()), IDCANCEL);
    EXPECT_TRUE(Same(picture.m_trimRect, RECT{1, 2, 3, 4}));
}

TEST_F(PhotoDialogs, ImagePageMapsTheNewCropIntoTheFrameAroundTheOldCentre)
{
    // A 40 x 20 picture on a 400 x 200 frame, cropped to its top-left quarter.
    CBitmapObj picture(RECT{100, 100, 300, 200});
    picture.m_image = Uniform(40, 20, qRgb(10, 20, 30));
    // The frame of the uncropped picture: 400 x 200 for 40 x 20 pixels, so ten units a pixel. The
    // cropped 20 x 10 pixels take 200 x 100 of it, which is the object's rectangle.
    picture.m_orgRect = RECT{100, 100, 500, 300};
    picture.m_trimming = 1;
    picture.m_trimRect = RECT{0, 0, 20, 10};
    CImagePropertyDlg page(&picture, nullptr, nullptr, nullptr);
    dlgtest::RunInSheet(u"Kép", page, [&](CImagePropertyDlg& p) {
        ASSERT_TRUE(dlgtest::Enabled(p, 20124));
        dlgtest::OkWhenOpen<CImageClip>([](CImageClip& d) {
            // The crop moved far to the bottom right: pushed back to the bottom-right quarter.
            const RECT crop = d.m_area.m_crop;
            // The crop's centre is away from its handles, so the drag moves the crop and does not
            // resize it.
            const POINT inside{(crop.left + crop.right) / 2, (crop.top + crop.bottom) / 2};
            DragIn(d, inside, POINT{inside.x + 500, inside.y + 500});
        });
        Click(p, 20124);
        EXPECT_TRUE(Same(p.m_copy.m_trimRect, RECT{20, 10, 40, 20})) << Show(p.m_copy.m_trimRect);
        // The bottom-right quarter of the whole frame, moved back to the old centre (200, 150).
        EXPECT_TRUE(Same(p.m_copy.m_rect, RECT{100, 100, 300, 200})) << Show(p.m_copy.m_rect);
        // The crop starts 20 pixels from the left and 10 from the top, which is 200 and 100 units.
        // The visible part stays at (100, 100), so the whole frame starts at (-100, 0) and keeps
        // its 400 x 200.
        EXPECT_TRUE(Same(p.m_copy.m_orgRect, RECT{-100, 0, 300, 200})) << Show(p.m_copy.m_orgRect);

        // Cancel leaves the frame alone.
        QTimer::singleShot(0, [] {
            if (auto* d = DYNAMIC_DOWNCAST(CImageClip, CWnd::FromWidget(QApplication::activeModalWidget())))
                d->SendMessage(WM_COMMAND, IDCANCEL);
        });
        // The cancelling callback is already queued; this click blocks until it has closed the
        // dialog.
        Click(p, 20124);
        EXPECT_TRUE(Same(p.m_copy.m_orgRect, RECT{-100, 0, 300, 200}));
    });
    EXPECT_TRUE(Same(picture.m_trimRect, RECT{0, 0, 20, 10})); // the page works on its copy
}

TEST_F(PhotoDialogs, ChooserShowsNineVariantsAndStoresTheSelectedOne)
{
    CBitmapObj picture(RECT{0, 0, 400, 200});
    picture.m_image = Uniform(40, 20, qRgb(90, 140, 60));
    // The second row shows that Cancel keeps the old choice although another cell was selected. In
    // the third, -1 means no choice yet: the grid opens on cell 0, and OK stores that.
    struct Case {
        int start, select;
        UINT close;
        int choice;
    } cases[] = {{4, 7, IDOK, 7}, {6, 1, IDCANCEL, 6}, {-1, 0, IDOK, 0}};
    for (const Case& c : cases) {
        CImagePhotoDlg dlg(nullptr, &picture);
        dlg.m_choice = c.start;
        const int result = dlgtest::RunModal(dlg, [&](CImagePhotoDlg& d) {
            CString title;
            d.GetWindowText(title);
            EXPECT_EQ(mttest::Narrow(title), "Fényképjavítás kiválasztása");
            ASSERT_TRUE(d.m_grid.GetSafeHwnd());
            EXPECT_EQ(d.m_grid.GetCellCount(), 9);
            EXPECT_EQ(d.m_grid.GetColumns(), 3);
            EXPECT_EQ(d.m_grid.GetVisibleRows(), 3);
            EXPECT_EQ(d.m_grid.GetSelectedCell(), std::max(c.start, 0));
            // Changes only the grid's selection; m_choice takes it over when the dialog is closed
            // with OK.
            d.m_grid.SelectCell(c.select);
        }, c.close);
        EXPECT_EQ(result, int(c.close));
        EXPECT_EQ(dlg.m_choice, c.choice);
    }
}

TEST_F(PhotoDialogs, ChooserDoubleClickOnACellIsOk)
{
    CBitmapObj picture(RECT{0, 0, 400, 200});
    picture.m_image = Uniform(40, 20, qRgb(90, 140, 60));
    CImagePhotoDlg dlg(nullptr, &picture);
    dlg.m_choice = 2;
    // Shared and captured by value, because the 200 ms timer can fire after this test has returned
    // and a local flag would be gone by then.
    auto closed = std::make_shared<bool>(false);
    QTimer::singleShot(0, [] {
        auto* d = DYNAMIC_DOWNCAST(CImagePhotoDlg, CWnd::FromWidget(QApplication::activeModalWidget()));
        ASSERT_NE(d, nullptr);
        d->m_grid.SelectCell(5);
        // The same notification the grid would send: control id and code packed in the first
        // parameter, the grid's handle in the second.
        d->SendMessage(WM_COMMAND, WPARAM(MAKELONG(20241, LBN_DBLCLK)), reinterpret_cast<LPARAM>(d->m_grid.m_hWnd));
    });
    // Should the double-click not close it, Cancel does.
    QTimer::singleShot(200, [closed] {
        // Once the dialog has closed, the late timer must do nothing, or it could cancel a chooser
        // opened by a following test.
        if (*closed)
            return;
        if (auto* d = DYNAMIC_DOWNCAST(CImagePhotoDlg, CWnd::FromWidget(QApplication::activeModalWidget())))
            d->SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(int(dlg.DoModal()), IDOK);
    *closed = true;
    EXPECT_EQ(dlg.m_choice, 5);
}

TEST_F(PhotoDialogs, ChooserCellsAreTheReducedPictureCorrectedByTheirVariant)
{
    CBitmapObj picture(RECT{0, 0, 400, 200});
    const QRgb colour = qRgb(90, 140, 60);
    picture.m_image = Uniform(40, 20, colour);
    CImagePhotoDlg dlg(nullptr, &picture);
    for (int variant = 0; variant < 9; ++variant) {
        SCOPED_TRACE(variant);
        // Reduced by the smaller ratio: 60 x 30 in a 60 x 60 cell.
        const std::vector<BYTE> cell = dlg.CellPicture(variant, SIZE{60, 60});
        vx::Dib got;
        ASSERT_EQ(got.ReadBmpFile(cell.data(), cell.size()), vx::DibError::None);
        // The ratios are 60 / 40 = 1.5 and 60 / 20 = 3. The smaller one keeps the picture inside
        // the cell and gives 60 x 30.
        ASSERT_EQ(got.Width(), 60);
        ASSERT_EQ(got.Height(), 30);
        // What the preset makes of a plain 60 x 30 picture of the same colour.
        std::vector<BYTE> plain = Uniform(60, 30, colour);
        PhotoParams params;
        ASSERT_TRUE(InitPhotoParams(variant, &params));
        std::size_t size = 0;
        // The result is an array the caller owns and must release with delete[]; its length comes
        // back through size.
        BYTE* corrected = PhotoCorrect(plain.data(), plain.size(), params, false, &size);
        ASSERT_NE(corrected, nullptr);
        vx::Dib want;
        ASSERT_EQ(want.ReadBmpFile(corrected, size), vx::DibError::None);
        // The pixels of want are read after this, so the comparison relies on ReadBmpFile having
        // taken its own copy of the data.
        delete[] corrected;
        // The first pixel, the middle and the last one, since 59 and 29 are the highest valid
        // coordinates of a 60 x 30 picture.
        for (POINT p : {POINT{0, 0}, POINT{30, 15}, POINT{59, 29}})
            EXPECT_EQ(got.Pixel(p.x, p.y), want.Pixel(p.x, p.y)) << p.x << "," << p.y;
    }
    // Variants run from 0 to 8, so 9 is the first number out of range and must give an empty
    // result.
    EXPECT_TRUE(dlg.CellPicture(9, SIZE{60, 60}).empty());

    // On the screen each cell's middle shows its variant's colour.
    CImagePhotoDlg shown(nullptr, &picture);
    dlgtest::RunModal(shown, [&](CImagePhotoDlg& d) {
        const QImage grid = d.m_grid.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int variant = 0; variant < 9; ++variant) {
            SCOPED_TRACE(variant);
            vx::Dib want;
            // The expected picture comes from dlg, which was never opened: CellPicture needs no
            // window. The cell on screen may have another size, but with one colour its centre can
            // still be compared.
            const std::vector<BYTE> cell = dlg.CellPicture(variant, SIZE{60, 60});
            ASSERT_EQ(want.ReadBmpFile(cell.data(), cell.size()), vx::DibError::None);
            const CRect r = d.m_grid.GetCellRect(variant);
            ASSERT_FALSE(r.IsRectEmpty());
            EXPECT_EQ(grid.pixel(r.CenterPoint().x, r.CenterPoint().y), want.Pixel(30, 15));
        }
    });
    // An object without an image gives no cell picture even for a valid variant.
    CBitmapObj empty(RECT{0, 0, 10, 10});
    CImagePhotoDlg none(nullptr, &empty);
    EXPECT_TRUE(none.CellPicture(0, SIZE{60, 60}).empty());
}

TEST_F(PhotoDialogs, ImagePageDetailsOpensTheChooserForPhotoEnhancement)
{
    CBitmapObj picture(RECT{0, 0, 400, 200});
    picture.m_image = Uniform(40, 20, qRgb(90, 140, 60));
    // The Details button serves the effect in use, so the photo effect has to be set before the
    // page opens for the click to bring up the chooser.
    picture.m_effect = VX_EFFECT_PHOTO;
    picture.m_photoIndex = 4;
    CImagePropertyDlg page(&picture, nullptr, nullptr, nullptr);
    dlgtest::RunInSheet(u"Kép", page, [&](CImagePropertyDlg& p) {
        ASSERT_TRUE(dlgtest::Enabled(p, 20131));
        // Placeholder bytes for a picture already computed with variant 4. Choosing another
        // variant has to discard them, or the page would go on using the old result.
        p.m_copy.m_effectImage = {1, 2, 3};
        // -1 is no cell number, so the check below also fails when the chooser never opened.
        int opened = -1;
        dlgtest::OkWhenOpen<CImagePhotoDlg>([&opened](CImagePhotoDlg& d) {
            opened = d.m_grid.GetSelectedCell();
            d.m_grid.SelectCell(2);
        });
        Click(p, 20131);
        EXPECT_EQ(opened, 4);
        EXPECT_EQ(p.m_copy.m_photoIndex, 2);
        EXPECT_TRUE(p.m_copy.m_effectImage.empty());
    });
    EXPECT_EQ(picture.m_photoIndex, 4);
}

} // namespace
