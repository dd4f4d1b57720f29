// The label view's side of the property bars' change records: a text layout or arranged-text
// record applied to the text being edited in place, else to the selection (with the texts of
// selected table cells), in one undo step; what no object takes becomes the new text default.
#pragma once
#include "vx/base/types.h"

class CVxView;
class CTextStatus;
class CArrangeTxtStatus;

namespace vx {
// items: VX_TEXTITEM_* (the PBM_TEXTLAYOUT mask). The number of objects changed.
int ApplyTextLayoutRecord(CVxView* view, UINT items, const CTextStatus& record);
// items: alignment 1, vertical alignment 2, character spacing 4 (the PBM_ARRANGETEXT mask;
// line spacing does not apply to arranged text). The number of objects changed.
int ApplyArrangeTextRecord(CVxView* view, UINT items, const CArrangeTxtStatus& record);
} // namespace vx
