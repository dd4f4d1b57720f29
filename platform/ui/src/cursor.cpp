/*
 * Emulates Win32 cursor handles on top of Qt. Handles are pointers into two maps in one
 * process-wide state, and nothing here erases an entry, so a handle once given out stays valid.
 * Loading fills the maps; setting or looking up a cursor first checks the handle against them. The
 * window code notes a widget and a screen point, which later cursor changes and position reads
 * use. Wait cursors run separately, as a nesting count over one application override.
 */
#include "vx/ui/cursor.h"

#include "icon_internal.h"

#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtGui/QCursor>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <map>
#include <memory>

namespace {

struct CursorState {
    std::map<UINT, std::unique_ptr<HICON__>> standard;
    std::map<std::pair<const void*, UINT>, std::unique_ptr<HICON__>> loaded;
    HCURSOR current = nullptr;
    QPointer<QWidget> widget;
    POINT pos{0, 0};
    int waitDepth = 0;
};

CursorState& State()
{
    static CursorState s;
    return s;
}

// Compares addresses only and never dereferences h, so a stale or foreign handle can be tested.
bool Known(HCURSOR h)
{
    // A failed load leaves a null slot in the loaded map, which would match a null handle without
    // this test.
    if (!h)
        return false;
    for (auto& [id, c] : State().standard) {
        if (c.get() == h)
            return true;
    }
    for (auto& [key, c] : State().loaded) {
        if (c.get() == h)
            return true;
    }
    return false;
}

bool StandardShape(UINT id, Qt::CursorShape* shape)
{
    switch (id) {
    case IDC_ARROW: *shape = Qt::ArrowCursor; return true;
    case IDC_IBEAM: *shape = Qt::IBeamCursor; return true;
    case IDC_WAIT: *shape = Qt::WaitCursor; return true;
    case IDC_CROSS: *shape = Qt::CrossCursor; return true;
    case IDC_UPARROW: *shape = Qt::UpArrowCursor; return true;
    case IDC_SIZENWSE: *shape = Qt::SizeFDiagCursor; return true;
    case IDC_SIZENESW: *shape = Qt::SizeBDiagCursor; return true;
    case IDC_SIZEWE: *shape = Qt::SizeHorCursor; return true;
    case IDC_SIZENS: *shape = Qt::SizeVerCursor; return true;
    case IDC_SIZEALL: *shape = Qt::SizeAllCursor; return true;
    case IDC_NO: *shape = Qt::ForbiddenCursor; return true;
    case IDC_HAND: *shape = Qt::PointingHandCursor; return true;
    case IDC_APPSTARTING: *shape = Qt::BusyCursor; return true;
    case IDC_HELP: *shape = Qt::WhatsThisCursor; return true;
    default: return false;
    }
}

} // namespace

HCURSOR LoadCursorW(HINSTANCE hInstance, UINT id)
{
    CursorState& s = State();
    Qt::CursorShape shape;
    if (!hInstance && StandardShape(id, &shape)) {
        auto& slot = s.standard[id];
        if (!slot)
            slot = std::make_unique<HICON__>(HICON__{QCursor(shape), QImage(), false});
        return slot.get();
    }
    vx::ResourceLibrary* lib = hInstance ? hInstance : vx::CurrentResourceLibrary();
    const vx::CursorResource* res = lib ? lib->FindCursor(id) : nullptr;
    if (!res)
        return nullptr;
    // The library is part of the key, so equal ids from two libraries stay apart. After a failed
    // decode the slot stays null, and the next call tries again.
    auto& slot = s.loaded[{lib, id}];
    if (!slot) {
        QPixmap pm;
        if (res->image.size() > 0x7FFFFFFF || !pm.loadFromData(res->image.data(), uint(res->image.size())))
            return nullptr;
        // Keeps the hot spot from passing the image's far edge: for a pixmap 32 pixels wide, x =
        // 40 becomes 31.
        const int x = std::min(int(res->hotSpot.x), std::max(pm.width() - 1, 0));
        const int y = std::min(int(res->hotSpot.y), std::max(pm.height() - 1, 0));
        slot = std::make_unique<HICON__>(HICON__{QCursor(pm, x, y), QImage(), false});
    }
    return slot.get();
}

// An unknown handle changes nothing and returns the current one. Null is accepted and hides the
// pointer over the noted widget.
HCURSOR SetCursor(HCURSOR hCursor)
{
    CursorState& s = State();
    if (hCursor && !Known(hCursor))
        return s.current;
    HCURSOR old = s.current;
    s.current = hCursor;
    if (QWidget* w = s.widget) {
        if (hCursor)
            w->setCursor(hCursor->cursor);
        else
            w->setCursor(Qt::BlankCursor);
    }
    return old;
}

HCURSOR GetCursor() { return State().current; }

namespace {
// The cursor is the windows' thread's: a worker that opens printers shows none.
bool OffWindowThread() { return qApp && QThread::currentThread() != qApp->thread(); }
} // namespace

void AfxBeginWaitCursor()
{
    if (OffWindowThread())
        return;
    // Only the outermost begin pushes an override: two nested begins give depth 2 and one
    // override, popped when the depth is back at 0.
    if (State().waitDepth++ == 0 && qApp)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void AfxEndWaitCursor()
{
    if (OffWindowThread() || State().waitDepth == 0)
        return;
    if (--State().waitDepth == 0 && qApp)
        QApplication::restoreOverrideCursor();
}

// Puts the override back if something removed it during a wait. The depth stays as it is, so the
// last end still pops just one.
void CWaitCursor::Restore()
{
    if (State().waitDepth > 0 && qApp && !QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

const QCursor* vx::CursorShape(HCURSOR h) { return Known(h) ? &h->cursor : nullptr; }

int vx::WaitCursorDepth() { return State().waitDepth; }

void vx::NoteCursorWidget(QWidget* widget, POINT screenPoint)
{
    State().widget = widget;
    State().pos = screenPoint;
}

BOOL GetCursorPos(LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    *lpPoint = State().pos;
    return TRUE;
}
