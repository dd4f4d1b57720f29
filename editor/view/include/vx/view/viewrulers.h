// The rulers beside a label view are the frame's windows, attached to the view (GetRuler). The
// view only tells them when its zoom or scroll position changed: the frame sets the handler,
// which stores the zoom into the ruler and lets it follow the page. Without a handler the
// rulers are only repainted.
#pragma once

class CWnd;
class CVxView;

namespace vx {

// zoom: the view's effective zoom in thousandths, never below 3.
using ViewRulerUpdate = void (*)(CVxView* view, CWnd* ruler, int zoom);
void SetViewRulerUpdate(ViewRulerUpdate update);
ViewRulerUpdate GetViewRulerUpdate();

} // namespace vx
