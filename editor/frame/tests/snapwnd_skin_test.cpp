// The Snap window as it is drawn: its face and shape from the bitmaps, the face shown while
// something is dragged over it, the picture buttons' cells by state (mirrored for a
// right-to-left editor) and the close button's cross.
#include "vx/frame/dib.h"
#include "vx/frame/snapwnd.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/res.h"

#include "uipack.h"

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

// Each test opens the Snap window over a plain main window and compares what it draws, pixel by
// pixel, with the bitmaps of the loaded resource library. SetUp loads that library, and each test
// then calls Open itself, because the layout direction of the main window is part of what is
// tested. Whole-window pictures come from Shown, while single buttons go through Drawn, which sets
// the hover state by message and then renders the button. Window pictures and bitmaps are held as
// RGB32 so that pixels compare directly, and button pictures as ARGB32 because their transparency
// is tested too.
constexpr UINT kMouseLeave = 0x02A3;

// Gives a null image when the resource does not load, so callers assert on isNull before they rely
// on its size or pixels.
QImage Bitmap(UINT id)
{
    CDib dib;
    if (!dib.LoadFromResource(id))
        return QImage();
    return dib.ToImage().convertToFormat(QImage::Format_RGB32);
}

class SnapSkin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Later tests of the program expect no library when none was loaded before.
        hadResources = vx::CurrentResourceLibrary() != nullptr;
        ASSERT_NO_FATAL_FAILURE(frametest::LoadPack());
    }
    void TearDown() override
    {
        // Either window may be missing here: an assertion can end a test early, and the picture
        // button test destroys both itself. The Snap window goes first because it was created on
        // the main window.
        if (snap.GetSafeHwnd())
            snap.DestroyWindow();
        if (main.GetSafeHwnd())
            main.DestroyWindow();
        if (!hadResources)
            vx::SetResourceLibrary(nullptr);
    }
    // A failed ASSERT only returns from this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. The fixed work area keeps the window's
    // place independent of the real screen.
    void Open(DWORD mainExStyle)
    {
        ASSERT_TRUE(main.CreateEx(mainExStyle, nullptr, u"main", WS_POPUP, CRect(10, 10, 300, 200), nullptr, 0));
        ASSERT_TRUE(snap.Create(&main));
        snap.SetWorkAreaForTests(CRect(0, 0, 800, 600));
    }
    QImage Shown()
    {
        // The grab paints the child controls too, so a pixel compared with the face must lie where
        // no control covers it.
        return snap.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The button as drawn in an item state, after the mouse came over it or not.
    static QImage Drawn(CIconButton& button, UINT state, bool hot)
    {
        // Render takes only the item state; hovering is something the button remembers from mouse
        // messages. The leave message matters as much as the move, since the same button is drawn
        // for several cases and would otherwise stay hot from the one before.
        button.SendMessage(hot ? WM_MOUSEMOVE : kMouseLeave, 0, 0);
        QImage image;
        button.Render(image, state);
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    bool hadResources = false;
    CWnd main;
    CAsstDlg snap;
};

TEST_F(SnapSkin, TheFaceGivesTheWindowItsSizeShapeAndPicture)
{
    ASSERT_NO_FATAL_FAILURE(Open(0));
    const QImage face = Bitmap(VX_IDB_SNAP_FACE);
    const QImage drop = Bitmap(VX_IDB_SNAP_FACE_DROP);
    ASSERT_FALSE(face.isNull());
    ASSERT_FALSE(drop.isNull());
    // A point of the face under no control, where the two faces differ.
    const QPoint bare(50, 18);
    // If both faces had the same colour here, the checks below would pass whichever of them was
    // shown.
    ASSERT_NE(face.pixel(bare), drop.pixel(bare));
    snap.SetSnapMode(TRUE);
    QWidget* w = snap.GetWidget();
    EXPECT_EQ(w->size(), QSize(face.width(), face.height()));
    // The natural size follows the bitmap's width, so a new face bitmap changes the window without
    // a constant to adjust.
    EXPECT_EQ(snap.m_sizeNatural.cx, face.width());
    // Magenta is left out of the shape.
    ASSERT_EQ(face.pixel(0, 0) & 0xFFFFFF, 0xFF00FFu);
    EXPECT_FALSE(w->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(w->mask().contains(bare));
    EXPECT_EQ(Shown().pixel(bare), face.pixel(bare));

    // Something dragged over the window shows the other face until it leaves.
    COleDropTarget* target = COleDropTarget::FromWindow(&snap);
    ASSERT_TRUE(target);
    COleDataSource source;
    // The size is in bytes: one UTF-16 unit and its terminator, 2 * 2 = 4.
    source.CacheData(CF_UNICODETEXT, u"x", 4);
    COleDataObject data;
    data.Attach(&source);
    // The target is called directly, so no real drag loop or mouse is needed.
    target->OnDragEnter(&snap, &data, 0, CPoint(bare.x(), bare.y()));
    EXPECT_TRUE(snap.IsDropFaceShown());
    EXPECT_EQ(Shown().pixel(bare), drop.pixel(bare));
    EXPECT_FALSE(w->mask().contains(QPoint(0, 0)));
    target->OnDragLeave(&snap);
    EXPECT_FALSE(snap.IsDropFaceShown());
    EXPECT_EQ(Shown().pixel(bare), face.pixel(bare));
    snap.SetSnapMode(FALSE);
}

// Runs the same cases in both layout directions. Each bitmap is a row of three square cells:
// normal, hot and pressed, in that order.
TEST_F(SnapSkin, PictureButtonsDrawTheCellOfTheirState)
{
    for (DWORD rtl : {DWORD(0), DWORD(WS_EX_LAYOUTRTL)}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        ASSERT_NO_FATAL_FAILURE(Open(rtl));
        struct Case {
            UINT id;
            UINT bitmap;
        } buttons[] = {{VX_IDC_SNAP_RETURN, VX_IDB_SNAP_RETURN}, {VX_IDC_SNAP_ACTION, VX_IDB_SNAP_CAPTURE}};
        for (const Case& b : buttons) {
            SCOPED_TRACE(b.id);
            auto* button = dynamic_cast<CImageButton*>(snap.GetDlgItem(int(b.id)));
            ASSERT_TRUE(button);
            const QImage cells = Bitmap(b.bitmap);
            ASSERT_FALSE(cells.isNull());
            const int edge = cells.height();
            // The cell arithmetic below relies on this: with square cells the height alone gives
            // the edge, and cell n starts at n * edge.
            ASSERT_EQ(cells.width(), 3 * edge);
            struct State {
                const char* what;
                UINT itemState;
                bool hot;
                int cell;
            } states[] = {
                {"normal", 0, false, 0},
                {"hot", 0, true, 1},
                {"pressed", ODS_SELECTED, false, 2},
                {"pressed while hot", ODS_SELECTED, true, 2},
            };
            // Pressed wins over hot: both pressed cases expect cell 2, whether or not the mouse is
            // over the button.
            for (const State& s : states) {
                SCOPED_TRACE(s.what);
                const QImage drawn = Drawn(*button, s.itemState, s.hot);
                int wrong = 0;
                for (int y = 0; y < edge; ++y)
                    for (int x = 0; x < edge; ++x) {
                        // Mirroring happens inside a cell and leaves the order of the cells alone.
                        // With an edge of 16 and cell 2, the drawn column 0 comes from 2 * 16 + 15
                        // = 47 right to left, and from 32 left to right.
                        const int from = rtl ? edge - 1 - x : x;
                        // The forced alpha makes the comparison demand a fully opaque pixel from
                        // the button, not just the right colour.
                        if (drawn.pixel(x, y) != (cells.pixel(s.cell * edge + from, y) | 0xFF000000u))
                            ++wrong;
                    }
                // Counting first gives one failure with the number of bad pixels instead of one
                // for each pixel.
                EXPECT_EQ(wrong, 0);
                // Past the cell the button is clear, so the face shows through.
                if (drawn.width() > edge)
                    EXPECT_EQ(qAlpha(drawn.pixel(edge, 0)), 0);
            }
        }
        // Open creates the same two member windows again in the next pass, so they must be gone by
        // then.
        snap.DestroyWindow();
        main.DestroyWindow();
    }
}

TEST_F(SnapSkin, TheActionButtonShowsPrintingOnceTextIsTyped)
{
    ASSERT_NO_FATAL_FAILURE(Open(0));
    auto* action = dynamic_cast<CImageButton*>(snap.GetDlgItem(int(VX_IDC_SNAP_ACTION)));
    CWnd* text = snap.GetDlgItem(int(VX_IDC_SNAP_TEXT));
    ASSERT_TRUE(action && text);
    const QImage capture = Bitmap(VX_IDB_SNAP_CAPTURE);
    const QImage print = Bitmap(VX_IDB_SNAP_PRINT);
    // Compares only the first, normal cell; x stops at the height because a cell is as wide as it
    // is high.
    auto shows = [&](const QImage& cells) {
        const QImage drawn = Drawn(*action, 0, false);
        for (int y = 0; y < cells.height(); ++y)
            for (int x = 0; x < cells.height(); ++x)
                if (drawn.pixel(x, y) != (cells.pixel(x, y) | 0xFF000000u))
                    return false;
        return true;
    };
    EXPECT_TRUE(shows(capture));
    text->SetWindowText(u"Címke");
    // Sends the notification an edit control gives its parent: control id in the low word,
    // EN_CHANGE in the high word and the control's handle in lParam. The button's picture is
    // checked after this message.
    snap.SendMessage(WM_COMMAND, WPARAM(MAKELONG(VX_IDC_SNAP_TEXT, EN_CHANGE)), LPARAM(text->GetSafeHwnd()));
    EXPECT_TRUE(shows(print));
    // Emptying the box must bring the capture picture back, so the switch is tested in both
    // directions.
    text->SetWindowText(u"");
    snap.SendMessage(WM_COMMAND, WPARAM(MAKELONG(VX_IDC_SNAP_TEXT, EN_CHANGE)), LPARAM(text->GetSafeHwnd()));
    EXPECT_TRUE(shows(capture));
}

// Checks the cross by a few sample points against a transparent ground, as there is no bitmap to
// compare with.
TEST_F(SnapSkin, TheCloseButtonDrawsAColouredCrossOnAClearGround)
{
    ASSERT_NO_FATAL_FAILURE(Open(0));
    auto* close = dynamic_cast<CAsstCloseButton*>(snap.GetDlgItem(int(VX_IDC_SNAP_CLOSE)));
    ASSERT_TRUE(close);
    struct Case {
        const char* what;
        UINT itemState;
        bool hot;
        QRgb colour;
        // The number the button keeps for the state it last drew: 0 normal, 1 pressed, 2 hot.
        // Pressed wins over hot here as well.
        int lastState;
    } cases[] = {
        {"normal", 0, false, qRgb(255, 255, 255), 0},
        {"hot", 0, true, qRgb(170, 170, 255), 2},
        {"pressed", ODS_SELECTED, false, qRgb(180, 180, 180), 1},
        {"pressed while hot", ODS_SELECTED, true, qRgb(180, 180, 180), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage drawn = Drawn(*close, c.itemState, c.hot);
        // The sample points below are fixed coordinates and hold only for this size, so a
        // different one ends the test.
        ASSERT_EQ(drawn.size(), QSize(12, 13));
        // Where the diagonals cross, and on each of them near its ends.
        EXPECT_EQ(drawn.pixel(5, 6), c.colour | 0xFF000000u);
        EXPECT_EQ(drawn.pixel(3, 3), c.colour | 0xFF000000u);
        EXPECT_EQ(drawn.pixel(6, 4), c.colour | 0xFF000000u);
        // The corners and the middle of the edges stay clear.
        for (QPoint clear : {QPoint(0, 0), QPoint(11, 0), QPoint(5, 0), QPoint(0, 6), QPoint(11, 12)})
            EXPECT_EQ(qAlpha(drawn.pixel(clear)), 0) << clear.x() << "," << clear.y();
        // Read after Drawn, since it tells of the drawing just made.
        EXPECT_EQ(close->m_nLastState, c.lastState);
    }
}

} // namespace
