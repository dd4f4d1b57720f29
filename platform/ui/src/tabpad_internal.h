// Padding, fixed tab size and the display rectangle of the tab strip (tabpad.cpp).
#pragma once
#include "vx/base/types.h"

class QTabBar;

namespace vx::tabpad {
// TCM_SETPADDING: from then on a tab is its text plus the padding on each side.
void SetPadding(QTabBar* bar, int cx, int cy);
// TCM_SETITEMSIZE: returns the tabs' size before, width in the low word.
LRESULT SetItemSize(QTabBar* bar, int cx, int cy, bool fixedWidth);
// TCM_ADJUSTRECT: window rectangle to the display rectangle, or back when larger.
void AdjustRect(const QTabBar* bar, bool larger, bool tabsAtBottom, RECT& rect);
} // namespace vx::tabpad
