// What the previews of the font and arranged-text pages share: where they lie on the page and
// how they map to tenths of a point.
#pragma once
#include "vx/gdi/dc.h"
#include "vx/ui/wnd.h"

#include <algorithm>

namespace vx {

// The control's rectangle in the page's client coordinates; false without the control.
inline bool ControlAreaOnPage(CWnd* page, CWnd* control, RECT& area)
{
    if (!control)
        return false;
    control->GetWindowRect(&area);
    page->ScreenToClient(&area);
    return true;
}

// Paints the area white and maps it to tenths of a point from its top left corner, 720 to the
// logical inch; the area's width and height in those units. The caller saves and restores the DC.
inline SIZE MapPreviewToTenthPoints(CDC* dc, const RECT& area)
{
    dc->FillSolidRect(&area, RGB(255, 255, 255));
    const int dpiX = std::max(dc->GetDeviceCaps(LOGPIXELSX), 1);
    const int dpiY = std::max(dc->GetDeviceCaps(LOGPIXELSY), 1);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(720, 720);
    dc->SetViewportExt(dpiX, dpiY);
    dc->SetViewportOrg(area.left, area.top);
    return SIZE{MulDiv(area.right - area.left, 720, dpiX), MulDiv(area.bottom - area.top, 720, dpiY)};
}

} // namespace vx
