// Enhanced metafiles that picture objects keep as their own bytes: checking their records and
// drawing them through an SVG rendering of the records.
#pragma once
#include "vx/base/types.h"

#include <cstddef>

class CDC;
class QImage;

namespace vx {
// The byte count of a sound enhanced metafile at data (its header's size, every record inside
// it, the last one the end record); 0 when it is not one.
std::size_t CheckEnhancedMetafile(const BYTE* data, std::size_t size);
// Draws the metafile scaled into rect (logical units of dc); FALSE when it cannot be drawn, and
// then nothing is drawn: the caller shows its placeholder.
BOOL DrawEnhancedMetafile(CDC* dc, const RECT& rect, const BYTE* data, std::size_t size);
// The metafile drawn over white into an image of width x height pixels; FALSE when it cannot be
// drawn (the image is left alone).
bool RenderEnhancedMetafile(const BYTE* data, std::size_t size, int width, int height, QImage* out);
} // namespace vx
