// The side bar laid out right to left: its tab buttons and the picture of an item dragged out
// of its list.
#include "vx/base/profile.h"
#include "vx/frame/sidebardock.h"
#include "vx/objects/montage.h"
#include "vx/ui/dragimage.h"

#include "editorwindows.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace {

class SideBarRtl : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::CurrentProfile().WriteProfileStringW(u"ObjectDock", nullptr, nullptr);
        vx::SetMontageAvailableForTests(1);
        ASSERT_NO_FATAL_FAILURE(frametest::OpenEditorWindows(app, frame));
        app->OnFileNew();
        bar = vx::DynamicDowncast<CSideBarDock>(frame->GetControlBar(VX_ID_SIDEBAR));
        ASSERT_TRUE(bar);
    }
    void TearDown() override
    {
        frametest::CloseEditorWindows(app, frame);
        vx::SetMontageAvailableForTests(-1);
    }
    std::unique_ptr<CVxApp> app;
    CMainFrame* frame = nullptr;
    CSideBarDock* bar = nullptr;
};

// The tab button's face turns over with the window: the slanted edge runs down to the other
// side, every pixel where the left-to-right face has its mirror. The current tab, a resting one
// and one under the pointer.
TEST_F(SideBarRtl, ATabButtonIsDrawnMirrored)
{
    bar->m_tabs[2].SendMessage(WM_MOUSEMOVE, 0, 0);
    ASSERT_TRUE(bar->m_tabs[2].IsHot());
    for (int tab : {0, 1, 2}) {
        CSideBarBtn& button = bar->m_tabs[tab];
        QImage ltr, rtl;
        button.Render(ltr, 0);
        button.ModifyStyleEx(0, WS_EX_LAYOUTRTL);
        button.Render(rtl, 0);
        button.ModifyStyleEx(WS_EX_LAYOUTRTL, 0);
        ASSERT_GT(ltr.width(), 8) << tab;
        ASSERT_GT(ltr.height(), 20) << tab;
        const int w = ltr.width(), h = ltr.height();
        EXPECT_EQ(rtl, ltr.mirrored(true, false)) << tab;
        // Below the slant: the background at the bottom left, the tab at the bottom right.
        EXPECT_EQ(rtl.pixelColor(1, h - 2), QColor(240, 240, 240)) << tab;
        EXPECT_NE(ltr.pixelColor(1, h - 2), QColor(240, 240, 240)) << tab;
        EXPECT_EQ(ltr.pixelColor(w - 2, h - 2), QColor(240, 240, 240)) << tab;
    }
}

// A dragged item's picture: laid out as the list shows the item (in a right-to-left list the
// icon at the right, the text not turned over) and held where the item was pressed, so that
// it first covers the item where the list draws it.
TEST_F(SideBarRtl, TheDraggedPictureLiesOverTheItemInEitherLayout)
{
    bar->m_list.SetViewStyle(VX_ID_SBLIST_DETAILS);
    auto* tree = qobject_cast<QTreeWidget*>(bar->m_list.GetWidget());
    ASSERT_TRUE(tree);
    QWidget* port = tree->viewport();
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        const QPoint local = port->mapFromGlobal(global);
        QMouseEvent e(type, QPointF(local), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &e);
    };
    QImage pictures[2];
    for (int rtl : {0, 1}) {
        bar->m_list.ModifyStyleEx(rtl ? 0 : WS_EX_LAYOUTRTL, rtl ? WS_EX_LAYOUTRTL : 0);
        const QRect item = tree->visualItemRect(tree->topLevelItem(0));
        // Pressed a little off the item's middle, towards its start.
        const QPoint press = item.center() + QPoint(rtl ? 10 : -10, 0);
        const QPoint offset(3, 30);
        send(QEvent::MouseButtonPress, port->mapToGlobal(press), Qt::LeftButton);
        send(QEvent::MouseMove, port->mapToGlobal(press + offset), Qt::LeftButton);
        ASSERT_TRUE(bar->IsDragging()) << rtl;
        QWidget* shown = vx::DragImageWidget();
        ASSERT_TRUE(shown) << rtl;
        POINT hot{};
        pictures[rtl] = vx::ImageListImage(ImageList_GetDragImage(nullptr, &hot), 0);
        const QImage& picture = pictures[rtl];
        ASSERT_FALSE(picture.isNull()) << rtl;
        ASSERT_LT(picture.width(), item.width()) << rtl;
        // The picture's start edge where the item's starts, moved with the pointer.
        const QPoint itemAt = port->mapToGlobal(item.topLeft()) + offset;
        if (rtl)
            EXPECT_EQ(shown->pos().x() + picture.width(), itemAt.x() + item.width());
        else
            EXPECT_EQ(shown->pos().x(), itemAt.x());
        EXPECT_EQ(shown->pos().y(), itemAt.y()) << rtl;
        send(QEvent::MouseButtonRelease, QPoint(-3000, -3000), Qt::NoButton);
        ASSERT_FALSE(bar->IsDragging()) << rtl;
    }
    bar->m_list.ModifyStyleEx(WS_EX_LAYOUTRTL, 0);
    // The small icon changes sides; the text keeps its reading order.
    const QImage &ltr = pictures[0], &rtl = pictures[1];
    ASSERT_EQ(ltr.size(), rtl.size());
    constexpr int kIcon = 16, kGap = 2;
    const int w = ltr.width(), h = ltr.height();
    EXPECT_EQ(rtl.copy(w - kIcon, 0, kIcon, h), ltr.copy(0, 0, kIcon, h));
    EXPECT_EQ(rtl.copy(0, 0, w - kIcon - kGap, h), ltr.copy(kIcon + kGap, 0, w - kIcon - kGap, h));
}

} // namespace
