// A frame inside a frame: a view of the inner one may be the outer frame's active view too.
#include "vx/testing/testapp.h"
#include "vx/ui/frame.h"
#include "vx/ui/view.h"

#include <gtest/gtest.h>

namespace {

class Frame : public CFrameWnd {
public:
    CView* HeldView() const { return m_pViewActive; }
};

TEST(NestedFrame, AViewThatGoesLeavesNoFrameHoldingIt)
{
    vx::EnsureTestApplication();
    auto* outer = new Frame;
    ASSERT_TRUE(outer->Create(nullptr, u"Outer", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    auto* inner = new Frame;
    ASSERT_TRUE(inner->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), outer, 1));
    auto* view = new CView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), inner, 2));
    ASSERT_EQ(view->GetParentFrame(), inner);
    inner->SetActiveView(view, FALSE);
    outer->SetActiveView(view, FALSE);
    view->DestroyWindow();
    EXPECT_EQ(inner->HeldView(), nullptr);
    EXPECT_EQ(outer->HeldView(), nullptr);
    outer->DestroyWindow();
    vx::PumpMessages();
}

} // namespace
