// The cell grids of the objects' pages ask their owner to draw each cell.
#pragma once
#include "vx/ui/cellgrid.h"

namespace vx::objdraw {

// When the message is the grid's request to draw a cell: draw(item) draws it, the message is
// answered 1 and TRUE comes back. FALSE for any other message.
template <class Draw>
BOOL DrawGridCell(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult, int grid, Draw&& draw)
{
    if (message != VXM_DRAWITEM || int(wParam) != grid)
        return FALSE;
    draw(reinterpret_cast<VXDRAWITEM*>(lParam));
    if (pResult)
        *pResult = 1;
    return TRUE;
}

} // namespace vx::objdraw
