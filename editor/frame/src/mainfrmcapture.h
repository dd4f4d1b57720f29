// What the main frame does around a screen capture.
#pragma once

class CMainFrame;

namespace vx::frame {
// The capture hides the main frame (or, in Snap mode, only the Snap window) and its bars while
// it reads the screen, and brings them back afterwards. The hooks find the frame when they run.
void InstallCaptureHooks();
// A capture asked for in Snap mode (the Snap window, its menu): a new label first when none is
// open; the frame is marked as capturing from Snap mode and its label view captures.
void StartCaptureFromSnap(CMainFrame* frame);
} // namespace vx::frame
