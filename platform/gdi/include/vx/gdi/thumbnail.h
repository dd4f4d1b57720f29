// Thumbnails of pictures: the square the editor and the label library store (96 x 96 by
// default), the picture fitted on the window colour, as a BMP file.
#pragma once
#include "vx/base/types.h"

#include <vector>

class QImage;

namespace vx {

constexpr int kThumbnailSide = 96;

// Where a w x h picture goes in an edge x edge square, its aspect kept and centred (the longer
// side fills the square, the other is truncated); empty when w or h is 0.
RECT ThumbnailRect(int w, int h, int edge);
// The picture drawn into a side x side square filled with the window colour (no picture for
// a zero width or height: false, the background only).
bool FitImageToSquare(const QImage& source, int side, QImage* out);
// The thumbnail as a BMP file: edge x edge, the picture fitted on the window colour; 24 bits,
// or 1 bit with a two-entry palette for a monochrome source.
std::vector<BYTE> MakeThumbnailBmp(const QImage& source, bool monochrome, int edge = kThumbnailSide);

} // namespace vx
