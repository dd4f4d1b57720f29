// The pictures of the layout, print and colour pages and of the dock (its collapse buttons and
// its background), and the pages' owner-drawn title, checked in the pixels drawn.
#include "propbar_kit.h"

#include "vx/document/vxhelpers.h"
#include "vx/frame/iconbtn.h"
#include "vx/frame/pbcolor.h"
#include "vx/frame/pblayout.h"
#include "vx/frame/pbprint.h"
#include "vx/frame/propdock.h"
#include "vx/frame/pbtext.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/imagelist.h"

#include <QtGui/QImage>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QWidget>

#include <cstdlib>

#include <memory>

namespace {

QRgb Sys(int index)
{
    const COLORREF c = VxGetSysColor(index);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

QImage Shot(CWnd* w) { return w->GetWidget()->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

QImage Face(CIconButton* button)
{
    QImage face(button->GetWidget()->size(), QImage::Format_ARGB32);
    face.fill(Qt::white);
    button->Render(face, 0);
    return face.convertToFormat(QImage::Format_ARGB32);
}

// Whether the picture's opaque pixels appear somewhere in the shot, in one place.
bool Contains(const QImage& shot, const QImage& picture)
{
    for (int oy = 0; oy + picture.height() <= shot.height(); ++oy)
        for (int ox = 0; ox + picture.width() <= shot.width(); ++ox) {
            bool same = true;
            int opaque = 0;
            for (int y = 0; y < picture.height() && same; ++y)
                for (int x = 0; x < picture.width() && same; ++x) {
                    const QRgb p = picture.pixel(x, y);
                    if (qAlpha(p) < 255)
                        continue;
                    ++opaque;
                    same = (shot.pixel(ox + x, oy + y) & 0xFFFFFF) == (p & 0xFFFFFF);
                }
            if (same && opaque > 0)
                return true;
        }
    return false;
}

// Cell i of a bitmap of count cells, with the mask grey left out.
QImage Cell(UINT bitmap, int count, int i)
{
    CImageList list;
    if (!LoadImageListFromBitmap(list, bitmap, false, count))
        return QImage();
    return vx::ImageListImage(list.GetSafeHandle(), i).convertToFormat(QImage::Format_ARGB32);
}

class PagePictures : public propbartest::BarTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BarTest::SetUp());
        ASSERT_TRUE(host.Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 800, 600), nullptr, 0));
        host.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        BarTest::TearDown();
    }
    // Each button of the page shows its own cell of the bitmap and not the next one.
    void ExpectButtonPictures(CNaviDlg& page, UINT bitmap, int count, const std::vector<std::pair<UINT, int>>& buttons)
    {
        for (auto [id, image] : buttons) {
            auto* button = vx::DynamicDowncast<CIconButton>(page.GetDlgItem(int(id)));
            ASSERT_NE(button, nullptr) << id;
            EXPECT_TRUE(button->m_hasImage) << id;
            const QImage face = Face(button);
            EXPECT_TRUE(Contains(face, Cell(bitmap, count, image))) << id << " image " << image;
            EXPECT_FALSE(Contains(face, Cell(bitmap, count, (image + 1) % count))) << id << " image " << image;
        }
    }
    CWnd host;
};

TEST_F(PagePictures, TheExpressLayoutButtonsShowTheirPictures)
{
    CNaviLayout page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_LAYOUT));
    std::vector<std::pair<UINT, int>> buttons;
    for (int i = 0; i < 12; ++i)
        buttons.push_back({3809 + UINT(i), i});
    for (int i = 0; i < 4; ++i)
        buttons.push_back({3830 + UINT(i), 12 + i});
    buttons.insert(buttons.end(), {{2357, 16}, {2358, 17}, {2355, 18}, {2354, 19}});
    ExpectButtonPictures(page, VX_IDB_NAVI_LAYOUT, 20, buttons);
    page.DestroyWindow();
}

TEST_F(PagePictures, TheExpressPrintButtonShowsTheLabelOrTheStampPicture)
{
    // The Express print rows have no templates of their own: the pages are made on the dock's.
    CNaviPrintLabel label;
    ASSERT_TRUE(label.CreatePage(&host, 0, 0, VX_IDD_DOCK_PRINT_LABEL));
    ExpectButtonPictures(label, VX_IDB_NAVI_PRINT, 3, {{VX_IDC_PRINT_NOW, 0}});
    label.DestroyWindow();
    CNaviPrintStamp stamp;
    ASSERT_TRUE(stamp.CreatePage(&host, 0, 0, VX_IDD_DOCK_PRINT_STAMP));
    ExpectButtonPictures(stamp, VX_IDB_NAVI_PRINT, 3, {{VX_IDC_PRINT_NOW, 1}});
    stamp.DestroyWindow();
}

TEST_F(PagePictures, TheColourPaneShowsItsFourIcons)
{
    CPropDockColor pane;
    ASSERT_TRUE(pane.CreatePage(&host, 0, 0, VX_IDD_DOCK_COLOR));
    for (int i = 0; i < 4; ++i) {
        CWnd* icon = pane.GetDlgItem(int(VX_IDC_DOCK_COLOR_ICONS[i]));
        ASSERT_NE(icon, nullptr) << i;
        const QImage shot = Shot(icon);
        EXPECT_TRUE(Contains(shot, Cell(VX_IDB_DOCK_COLOR_ICONS, 4, i))) << i;
        EXPECT_FALSE(Contains(shot, Cell(VX_IDB_DOCK_COLOR_ICONS, 4, (i + 1) % 4))) << i;
    }
    pane.DestroyWindow();
}

class DockPictures : public propbartest::BarTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BarTest::SetUp());
        for (int row : {VX_ROW_PRINT, VX_ROW_PRINT_KIND10, VX_ROW_PAPER_TAPE, VX_ROW_PAPER_OTHER, VX_ROW_TEXT, VX_ROW_LAYOUT})
            table[row] = {RUNTIME_CLASS(PropBarTestPage), VX_IDD_DOCKTEXT, 0};
        dock.m_pTable = table;
        ASSERT_TRUE(dock.Create(frame));
        bars.push_back(&dock);
        frame->ShowControlBar(&dock, TRUE, FALSE);
        ASSERT_TRUE(dock.InitPages());
    }
    PropPageRow table[VX_PROPBAR_ROWS];
    CPropertyDock dock;
};

TEST_F(DockPictures, TheCollapseButtonsShowThePicturesOfTheirPanes)
{
    ASSERT_NE(dock.GetImageList(), nullptr);
    EXPECT_EQ(dock.GetImageList()->GetImageCount(), 8);
    int w = 0, h = 0;
    ASSERT_TRUE(dock.GetImageList()->GetIconSize(&w, &h));
    EXPECT_EQ(w, 19);
    EXPECT_EQ(h, 19);
    // The test pages give their collapse buttons the picture of their pane number (0).
    dock.ShowDefaultPage();
    auto* page = vx::DynamicDowncast<CNaviDlg>(dock.GetPage(VX_ROW_TEXT));
    ASSERT_NE(page, nullptr);
    CPropBarBtn* button = page->GetCollapseButton();
    ASSERT_NE(button, nullptr);
    const QImage face = Face(button);
    EXPECT_TRUE(Contains(face, Cell(VX_IDB_PROPDOCK_BUTTONS, 8, 0)));
    EXPECT_FALSE(Contains(face, Cell(VX_IDB_PROPDOCK_BUTTONS, 8, 1)));
}

TEST_F(DockPictures, TheBackgroundIsBuiltFromItsBitmap)
{
    CBitmap bitmap;
    ASSERT_TRUE(vx::LoadBitmapResource(bitmap, VX_IDB_PROPDOCK_BACKGROUND));
    const QImage pic = bitmap.ToImage().convertToFormat(QImage::Format_RGB32);
    const int bw = pic.width(), bh = pic.height();
    const int width = 300, height = 70;
    const QImage back = CPropertyDock::RenderBackground(width, height, false);
    ASSERT_EQ(back.size(), QSize(width, height));
    const int left = width - bw - 2, top = height - bh;
    // The picture in the lower right corner, 2 pixels from the edge, under its row-1 strip.
    for (int y = 1; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            ASSERT_EQ(back.pixel(left + x, top + y), pic.pixel(x, y)) << x << "," << y;
    // Above it the picture's row 1 up to the top (but for the line at y = 1).
    for (int y : {0, 5, top})
        for (int x : {0, bw / 2, bw - 1})
            EXPECT_EQ(back.pixel(left + x, y), pic.pixel(x, 1)) << x << "," << y;
    // To the left the first column at the bottom, its pixel (0, 1) above.
    for (int x : {0, 50, left - 1}) {
        EXPECT_EQ(back.pixel(x, height - 1), pic.pixel(0, bh - 1)) << x;
        EXPECT_EQ(back.pixel(x, top + bh / 2), pic.pixel(0, bh / 2)) << x;
        EXPECT_EQ(back.pixel(x, 10), pic.pixel(0, 1)) << x;
    }
    // The line across at y = 1, the picture's pixel (0, 0); the 2 pixels at the right edge
    // continue the first column.
    for (int x : {0, left + 3, width - 1})
        EXPECT_EQ(back.pixel(x, 1), pic.pixel(0, 0)) << x;
    EXPECT_EQ(back.pixel(width - 1, height - 1), pic.pixel(0, bh - 1));
    // Right to left the whole drawing is mirrored.
    EXPECT_EQ(CPropertyDock::RenderBackground(width, height, true), back.mirrored(true, false));
    // The bar's surface paints it under the panes (hidden here).
    for (int row = 0; row < VX_PROPBAR_ROWS; ++row)
        if (CNaviDlg* page = dock.GetPage(row); page && page->GetSafeHwnd())
            page->ShowWindow(SW_HIDE);
    ASSERT_NE(dock.GetDockWidget(), nullptr);
    QWidget* surface = dock.GetDockWidget()->widget();
    ASSERT_NE(surface, nullptr);
    const QImage shot = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = CPropertyDock::RenderBackground(shot.width(), shot.height(), false);
    EXPECT_EQ(shot.pixel(shot.width() - 1, shot.height() - 1), expected.pixel(shot.width() - 1, shot.height() - 1));
    EXPECT_EQ(shot.pixel(shot.width() - 3, 1), expected.pixel(shot.width() - 3, 1));
}

TEST_F(PagePictures, TheTitleDrawsItsTwoLinesInItsRoundedFrame)
{
    CNaviLayout page;
    ASSERT_TRUE(page.CreatePage(&host, 0, 0, VX_IDD_NAVI_LAYOUT));
    CExpressPropTitle& title = page.GetTitle();
    ASSERT_TRUE(title.GetSafeHwnd());
    const QImage shot = Shot(&title);
    QImage rendered;
    title.Render(rendered);
    // What shows is what the title renders, not the plain text of a label.
    EXPECT_EQ(shot.convertToFormat(QImage::Format_RGB32), rendered.convertToFormat(QImage::Format_RGB32));
    const QRgb accent = qRgb(228, 182, 11);
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
    };
    auto count = [&](const QRect& r, auto pred) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += pred(rendered.pixel(x, y)) ? 1 : 0;
        return n;
    };
    const int w = rendered.width(), h = rendered.height();
    // The frame: the accent down the middle of the left and right edges, the window colour
    // inside, the face colour in the rounded-off corner.
    EXPECT_TRUE(near(rendered.pixel(0, h / 2), accent));
    EXPECT_TRUE(near(rendered.pixel(w - 2, h / 2), accent));
    EXPECT_EQ(rendered.pixel(0, 0) & 0xFFFFFF, Sys(15) & 0xFFFFFF);
    // The title line in the accent, the description below in the window text colour.
    const QRect titleRect(7, 7, w - 14, 20), descRect(7, 30, w - 14, h - 36);
    EXPECT_GT(count(titleRect, [&](QRgb p) { return near(p, accent); }), 20);
    const QRgb text = Sys(VX_COLOR_WINDOWTEXT);
    EXPECT_GT(count(descRect, [&](QRgb p) { return near(p, text); }), 20);
    EXPECT_EQ(count(titleRect, [&](QRgb p) { return near(p, text) && !near(p, accent); }), 0);
    // Without a description only the title line is drawn.
    title.SetDescription(CString());
    title.Render(rendered);
    EXPECT_EQ(count(descRect, [&](QRgb p) { return near(p, text); }), 0);
    page.DestroyWindow();
}

} // namespace
