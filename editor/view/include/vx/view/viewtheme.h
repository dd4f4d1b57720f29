// The background theme around the label as the views show it: the picture the document's paper
// pass draws (over the theme sets of vx/objects/theme.h), and the rectangle it covers, which the
// label view's mapping, fit zoom and scroll range and the preview's fit zoom make room for.
#pragma once
#include "vx/base/types.h"

class CVxDoc;

namespace vx {
// Installs the theme drawing of the paper pass unless another one is installed.
void InstallViewThemeDrawing();
// The theme's picture rectangle around the active sheet (logical units) while the sheet shows
// a theme that has one; preview: only while themes are shown in the preview too.
BOOL GetViewThemeRect(CVxDoc* doc, RECT& draw, BOOL preview = FALSE);
} // namespace vx
