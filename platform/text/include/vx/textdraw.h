#pragma once
// Text on device contexts: the text layer behind CDC::ExtTextOut, GetTextExtent,
// GetTextMetrics and DrawText. It opens the selected font at the DC's device size, shapes the
// text and paints the glyph outlines through the DC's painter.
#include "vx/dc.h"

// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;

namespace vx {

// Installs the text layer for every DC of the process (idempotent).
void InstallTextLayer();

}  // namespace vx
