/*
 * Copies a window's show state and normal rectangle to and from a WINDOWPLACEMENT, failing without
 * a widget or a structure.
 */
#include "vx/ui/placement.h"

#include <QtWidgets/QWidget>

BOOL GetWindowPlacement(const CWnd* pWnd, WINDOWPLACEMENT* placement)
{
    QWidget* w = pWnd ? pWnd->GetWidget() : nullptr;
    if (!w || !placement)
        return FALSE;
    *placement = WINDOWPLACEMENT{};
    placement->showCmd = w->isMaximized() ? SW_SHOWMAXIMIZED : w->isMinimized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    const QRect r = w->isMaximized() || w->isMinimized() ? w->normalGeometry() : w->geometry();
    // The edges are exclusive: left 10 and width 100 give right 110, where QRect::right() would
    // say 109.
    placement->rcNormalPosition = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

BOOL SetWindowPlacement(CWnd* pWnd, const WINDOWPLACEMENT* placement)
{
    QWidget* w = pWnd ? pWnd->GetWidget() : nullptr;
    if (!w || !placement)
        return FALSE;
    const RECT& r = placement->rcNormalPosition;
    // An empty rectangle leaves the geometry alone; the show state is still applied.
    if (r.right > r.left && r.bottom > r.top)
        w->setGeometry(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
    pWnd->ShowWindow(int(placement->showCmd));
    return TRUE;
}
