// A scope that draws in device pixels: no mapping, window and viewport at the origin; the DC's
// state comes back on leaving.
#pragma once
#include "vx/gdi/dc.h"

namespace vx::objdraw {

struct DevicePixels {
    CDC* dc;
    int saved;
    explicit DevicePixels(CDC* d) : dc(d), saved(d->SaveDC())
    {
        dc->SetMapMode(MM_TEXT);
        dc->SetWindowOrg(0, 0);
        dc->SetViewportOrg(0, 0);
    }
    ~DevicePixels() { dc->RestoreDC(saved); }
};

} // namespace vx::objdraw
