// What the view's command files share: the selection as a list and the notice to the font
// bars after a change of the one selected object.
#pragma once
#include "vx/document/frameservices.h"
#include "vx/view/vxview.h"

#include <vector>

namespace vx::viewcmd {

inline std::vector<CVxObj*> SelectionOf(const CVxView* view)
{
    std::vector<CVxObj*> out;
    for (POSITION pos = view->m_selection.GetHeadPosition(); pos;)
        out.push_back(static_cast<CVxObj*>(view->m_selection.GetNext(pos)));
    return out;
}

inline void NotifyFontBars(const CVxView* view)
{
    if (view->m_selection.GetCount() == 1)
        if (IVxFrameServices* frame = vx::FrameServices())
            frame->PostToPropertyBars(VXM_FONT_STATUS, WPARAM(-1), 0);
}

} // namespace vx::viewcmd
