// A region of one DC copied onto another without the pixels of one colour, through a
// monochrome mask made from the source alone.
#pragma once
#include "vx/base/types.h"

class CDC;

// Copies width x height pixels from (srcX, srcY) of src to (dstX, dstY) of dst, leaving the
// destination as it was wherever the source holds exactly `transparent`. Sets src's background
// colour to it. Returns the success of releasing the last temporary DC; nothing is checked on
// the way.
BOOL DrawTransparentBitmap(CDC* src, CDC* dst, int dstX, int dstY, int width, int height, int srcX, int srcY,
                           COLORREF transparent);
