// What the label view gives the in-place editing of text objects: the selection record, the
// focus question, the caret, the handle size, commands and the start of an edit.
#pragma once
#include "vx/base/types.h"

class CDC;
class CVxView;

namespace vx {
// Hands the view's part to the text module; the first call does it, later ones nothing.
void RegisterTextEditHooks();
// The caret the view shows, in document units; false while it shows none.
bool GetViewCaret(const CVxView* view, RECT& box);
// Draws the view's caret into its page, inverted and at least one pixel wide.
void DrawViewCaret(CVxView* view, CDC* dc);
// The view goes away, and its caret with it.
void ForgetViewCaret(const CVxView* view);
} // namespace vx
