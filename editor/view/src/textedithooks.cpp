// The label view's part of in-place text editing. The window layer keeps no system caret: the
// view remembers the caret box and draws it with the page.
#include "vx/view/textedithooks.h"

#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/bars.h"
#include "vx/view/vxview.h"

#include <cstdlib>
#include <unordered_map>

namespace {

struct ViewCaret {
    CRect box;
    bool shown = false;
};

std::unordered_map<const CVxView*, ViewCaret>& Carets()
{
    static std::unordered_map<const CVxView*, ViewCaret> carets;
    return carets;
}

// The client pixels of a caret box, with a margin for the one-pixel widening.
void InvalidateCaret(CVxView* view, const CRect& box)
{
    if (!view->GetSafeHwnd())
        return;
    CRect r(box);
    view->DocToClientRect(r);
    r.NormalizeRect();
    r.InflateRect(2, 2);
    view->InvalidateRect(&r, FALSE);
}

bool IsIconButton(const CWnd* wnd)
{
    // The frame's icon buttons lie above this layer: found by class name.
    const CRuntimeClass* button = CRuntimeClass::FromName("CIconButton");
    return button && wnd->IsKindOf(button);
}

bool HasFocus(CVxView* view)
{
    for (CWnd* w = CWnd::GetFocus(); w; w = w->GetParent()) {
        if (w == view || w->IsKindOf(RUNTIME_CLASS(CControlBar)) || IsIconButton(w))
            return true;
    }
    return false;
}

void ShowCaret(CVxView* view, const RECT& box)
{
    ViewCaret& caret = Carets()[view];
    if (caret.shown)
        InvalidateCaret(view, caret.box);
    caret.box = box;
    caret.shown = true;
    InvalidateCaret(view, caret.box);
    if (view->GetSafeHwnd())
        view->ScrollToShowRect(box);
}

void BeginEdit(CVxView* view, CTextObj* text)
{
    view->m_selectText.SetTextObj(text);
    if (text)
        text->LinkSelection();
}

} // namespace

namespace vx {

void RegisterTextEditHooks()
{
    static const bool registered = [] {
        TextEditViewHooks hooks;
        // The view's record holds start, end and caret one after the other.
        hooks.selectionRecord = [](CVxDoc* doc) -> int* {
            CVxView* view = doc ? doc->GetFirstLabelView() : nullptr;
            return view ? &view->m_selectText.m_nSelStart : nullptr;
        };
        hooks.hasFocus = HasFocus;
        hooks.showCaret = ShowCaret;
        hooks.handleSize = [](CVxView* view) { return int(view->m_sizeHitTolerance.cx); };
        hooks.sendCommand = [](CVxView* view, UINT command) {
            if (view->GetSafeHwnd())
                view->SendMessage(WM_COMMAND, command, 0);
        };
        hooks.beginEdit = BeginEdit;
        hooks.invalidate = [](CVxView* view, const RECT& rect, int pixels) {
            CRect r(rect);
            view->DocToClientRect(r);
            r.NormalizeRect();
            r.InflateRect(pixels, pixels);
            view->InvalidateRect(&r, FALSE);
        };
        // The insert mode belongs to the main frame; until it answers, typing inserts.
        SetTextEditViewHooks(std::move(hooks));
        return true;
    }();
    (void)registered;
}

bool GetViewCaret(const CVxView* view, RECT& box)
{
    auto it = Carets().find(view);
    if (it == Carets().end() || !it->second.shown || !view->m_selectText.m_pTextObj)
        return false;
    box = it->second.box;
    return true;
}

void DrawViewCaret(CVxView* view, CDC* dc)
{
    RECT shown;
    if (!dc || !GetViewCaret(view, shown))
        return;
    CRect box(shown);
    box.NormalizeRect();
    CSize pixel(1, 1);
    dc->DPtoLP(&pixel);
    const LONG px = std::abs(pixel.cx), py = std::abs(pixel.cy);
    if (box.Width() < px)
        box.right = box.left + px;
    if (box.Height() < py)
        box.bottom = box.top + py;
    dc->InvertRect(&box);
}

void ForgetViewCaret(const CVxView* view) { Carets().erase(view); }

} // namespace vx

void HideViewCaret(CVxView* view)
{
    auto it = view ? Carets().find(view) : Carets().end();
    if (it == Carets().end() || !it->second.shown)
        return;
    it->second.shown = false;
    InvalidateCaret(view, it->second.box);
}
