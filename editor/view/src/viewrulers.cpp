/*
 * Holds the one ruler callback the views share, null until set.
 */
#include "vx/view/viewrulers.h"

namespace {
vx::ViewRulerUpdate g_update = nullptr;
} // namespace

void vx::SetViewRulerUpdate(ViewRulerUpdate update) { g_update = update; }
vx::ViewRulerUpdate vx::GetViewRulerUpdate() { return g_update; }
