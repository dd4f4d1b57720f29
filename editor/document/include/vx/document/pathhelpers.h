// Rounded-rectangle outlines for the GDI+ paths of the drawing code.
#pragma once
#include "vx/base/types.h"
#include "vx/gdi/gdiplus.h"

// Appends a rounded rectangle's eight segments to a path (the figure is not closed); returns
// the status of the last segment.
Gdiplus::Status AddRoundRectPath(int x, int y, int w, int h, float radius, Gdiplus::GraphicsPath* path);
Gdiplus::Status AddRoundRectPathFromRect(const RECT& rect, float radius, Gdiplus::GraphicsPath* path);
