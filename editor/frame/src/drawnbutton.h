// What the bar buttons that draw themselves with transparent corners share (the zoom knobs and
// the mode buttons).
#pragma once
#include "vx/frame/iconbtn.h"

namespace vx {

// 1 pressed or checked, 2 hot, else 0.
int DrawnButtonState(const CIconButton& button, UINT itemState);
// Records the state about to be drawn; when it differs from the last one, the parent first
// repaints the background under the button. True when it differed.
bool NoteDrawnButtonState(CIconButton& button, int state, int& lastState);
// A clear image as large as the button's client area (at least one pixel each way).
void StartDrawnButtonImage(CIconButton& button, QImage& image);

} // namespace vx
