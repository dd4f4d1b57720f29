// What the main frame does around a screen capture.
#pragma once

namespace vx::frame {
// The capture hides the main frame (or, in Snap mode, only the Snap window) and its bars while
// it reads the screen, and brings them back afterwards. The hooks find the frame when they run.
void InstallCaptureHooks();
} // namespace vx::frame
