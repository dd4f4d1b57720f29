// What the tree tests share: a tree control on a parent window of its own, ready for items.
#pragma once
#include "vx/frame/treeref.h"
#include "vx/testing/testapp.h"
#include "vx/ui/wnd.h"

#include <gtest/gtest.h>

namespace frametest {

// Call through ASSERT_NO_FATAL_FAILURE: a failure leaves the set-up.
inline void PlaceTree(CWnd& parent, CTreeCtrlEx& tree)
{
    vx::EnsureTestApplication();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
    ASSERT_TRUE(tree.CreateEx(0, u"SysTreeView32", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &parent, 5));
}

} // namespace frametest
