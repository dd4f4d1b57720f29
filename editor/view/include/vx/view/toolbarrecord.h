// How the tool and insert commands of a label view reach its window's tool bar, which the
// view module cannot see: the window installs the recorder.
#pragma once
#include "vx/base/types.h"

class CVxView;

namespace vx {

// The tool bar records a tool or insert command in its group and answers the command to carry
// out (a group button gives the tool last chosen in its group); 0 when the view has no tool bar.
using ToolBarRecorder = UINT (*)(CVxView* view, UINT command);
void SetToolBarRecorder(ToolBarRecorder recorder);
ToolBarRecorder GetToolBarRecorder();
// The command through the tool bar; without one the group buttons 6400, 6401 and 6402 give
// their first tools (823, 826, 827).
UINT RecordToolCommand(CVxView* view, UINT command);

} // namespace vx
