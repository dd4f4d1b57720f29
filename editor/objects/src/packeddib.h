// A picture as a packed device-independent bitmap (the clipboard's format 8).
#pragma once
#include "vx/base/types.h"

#include <vector>

class QImage;

namespace vx::objdraw {

// A 40-byte info header, a two-colour table for a one-bit picture, then the rows bottom first:
// one bit a pixel for a one-bit picture, 24 bits otherwise. False for a null picture.
bool PackedDibFromImage(const QImage& image, std::vector<BYTE>& dib);

} // namespace vx::objdraw
