// The tool framework: the tool instances, the shared gesture state, snapping, the Shift
// constraints, capture with the auto-scroll timer, and the base handling of keys and cursors.
#include "vx/view/tool.h"

#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/ui/capture.h"
#include "vx/ui/cursor.h"
#include "vx/ui/res.h"
#include "vx/document/cutline.h"
#include "vx/view/toolfeedback.h"
#include "vx/view/vxview.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A function-local static exists before the first tool constructor needs it. It finishes
// construction inside that constructor, so at exit it outlives the static tools and ~CVxTool can
// still erase from it.
std::vector<CVxTool*>& ToolList()
{
    static std::vector<CVxTool*> list;
    return list;
}

// Local statics make repeated calls cheap, so FindTool can call this before each search. One class
// can serve several tool numbers: CRectTool and CPolyTool read m_nTool at the press to pick the
// shape.
void MakeTools()
{
    // Made once, never destroyed: each constructor appends its tool to the list.
    static CSelectTool select(VX_TOOL_SELECT);
    static CLineTool line(VX_TOOL_LINE);
    static CRectTool rect(VX_TOOL_RECT);
    static CRectTool round(VX_TOOL_ROUNDRECT);
    static CRectTool ellipse(VX_TOOL_ELLIPSE);
    static CPolyTool polygon(VX_TOOL_POLYGON);
    static CPolyTool curve(VX_TOOL_CURVE);
    static CRectTool frame(VX_TOOL_FRAME);
    static CTextTool text(VX_TOOL_TEXT);
    static CTextTool vtext(VX_TOOL_VTEXT);
    static CTableTool table(VX_TOOL_TABLE);
    // The comma expression runs RegisterServices once, on the first pass, and stores true merely
    // to have something to initialise.
    static const bool registered = (CTableTool::RegisterServices(), true);
    (void)registered;
}

// Without an application object the default is returned, so grid and edit settings still work for
// a view running alone.
int ProfileInt(LPCTSTR entry, int def)
{
    CWinApp* app = AfxGetApp();
    return app ? int(app->GetProfileInt(u"Layout Settings", entry, def)) : def;
}

// The high bit of GetKeyState means the key is down, as of the message being handled and not of
// the hardware at this instant.
bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

CWnd* CommandTarget(CVxView* view)
{
    // Without a main window (a view alone) the view takes its own tool commands.
    CWnd* main = AfxGetMainWnd();
    return main && main->GetSafeHwnd() ? main : view;
}


} // namespace

CVxTool::CVxTool(int number) : m_nTool(number) { ToolList().push_back(this); }

CVxTool::~CVxTool()
{
    auto& list = ToolList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Goes through the list in order of construction and returns the first tool with this number, or
// null if none has it. Callers of Current must expect null too.
CVxTool* CVxTool::FindTool(int number)
{
    MakeTools();
    for (CVxTool* tool : ToolList())
        if (tool->m_nTool == number)
            return tool;
    return nullptr;
}

CVxTool* CVxTool::Current() { return FindTool(vx::CurrentTool()); }

// One state is shared by all tools, so a gesture's data survives between mouse messages and base
// helpers can read what a derived tool stored. NotifyRulers also relies on its fixed address.
VxToolState& CVxTool::State()
{
    static VxToolState state;
    return state;
}

// The clamp keeps a damaged or extreme setting from reaching the divisions in SnapToGrid: a stored
// 0 gives 5, a stored 1000 gives 360.
int CVxTool::GridWidth() { return std::clamp(ProfileInt(u"GridWidth", 20), 5, 360); }
BOOL CVxTool::GridOn() { return ProfileInt(u"Grid", 1) != 0; }

// Serves as the test for a gesture in progress: BeginGesture takes the capture, and the release
// and cancel paths check it here before they give it back.
BOOL CVxTool::HasCapture(CVxView* view) { return view && view->GetSafeHwnd() && GetCapture() == view->GetSafeHwnd(); }

// Ids 1 to 999 are tried as pictures in the resource library first. Id 0, which the base tool
// passes on a plain move, skips that and ends as the arrow.
void CVxTool::ShowCursor(int id)
{
    HCURSOR cursor = nullptr;
    if (id > 0 && id < 1000)
        cursor = LoadCursor(AfxGetResourceHandle(), UINT(id));
    if (!cursor) {
        // The library lacks the picture: the nearest standard shape.
        UINT standard = IDC_ARROW;
        switch (id) {
        case VX_CURSOR_CROSS: case VX_CURSOR_PENCIL: standard = IDC_CROSS; break;
        case VX_CURSOR_HANDLE: case VX_CURSOR_MOVE: case VX_CURSOR_COPY: standard = IDC_SIZEALL; break;
        case VX_CURSOR_HAND: standard = IDC_HAND; break;
        case VX_CURSOR_VTEXT: standard = IDC_IBEAM; break;
        case VX_CURSOR_SHEET_CORNER: standard = IDC_SIZENWSE; break;
        case VX_CURSOR_SHEET_RIGHT: standard = IDC_SIZEWE; break;
        case VX_CURSOR_SHEET_BOTTOM: standard = IDC_SIZENS; break;
        // Ids from IDC_ARROW upwards are taken as system cursor ids and pass through unchanged;
        // anything else not listed becomes the arrow.
        default: standard = id >= int(IDC_ARROW) ? UINT(id) : IDC_ARROW; break;
        }
        cursor = LoadCursor(nullptr, standard);
    }
    SetCursor(cursor);
}

// ---- points --------------------------------------------------------------------------------

CPoint CVxTool::ClientToDocSnapped(CVxView* view, CPoint client, CPoint* unsnapped)
{
    CPoint p = client;
    view->ClientToDocPoint(p);
    if (unsnapped)
        *unsnapped = p;
    return SnapToGrid(view->GetVxDoc(), p);
}

// The point comes back unchanged without a document or active page, with the grid off, while Alt
// is held, or when the sheet has its HasKind10Option set.
CPoint CVxTool::SnapToGrid(CVxDoc* doc, CPoint point)
{
    if (!doc || !doc->GetActivePage() || !GridOn() || KeyDown(VK_MENU) || doc->GetActivePage()->m_sheet.HasKind10Option())
        return point;
    const int g = GridWidth();
    if (g < 1)
        return point;
    CRect area;
    doc->CalcSheetRect(nullptr, &area, TRUE);
    // Anchored at the printable area's top-left corner, to the nearest line; the far edges
    // attract within half a grid.
    auto snap = [g](LONG v, LONG lo, LONG hi) -> LONG {
        // The far edge is tested first because it need not lie on a grid line. With g 20, lo 100
        // and hi 995, v 987 gives 995, where the grid alone would give 980.
        if (std::abs(v - hi) < g / 2)
            return hi;
        // Integer division truncates towards zero, so the half-step added must have the sign of
        // the distance. With lo 100 and g 20, v 131 gives (31 + 10) / 20 = 2, so 140; v 85 gives
        // (-15 - 10) / 20 = -1, so 80.
        const LONG s = v >= lo ? g / 2 : ((-g) >> 1);
        return lo + ((v - lo + s) / g) * g;
    };
    return CPoint(snap(point.x, area.left, area.right), snap(point.y, area.top, area.bottom));
}

// Snaps the top-left corner and shifts the whole rectangle by the same amount, so the size is kept
// and the other corner may lie off the grid.
CRect CVxTool::SnapRectCorner(CVxDoc* doc, const RECT& rect)
{
    CRect r(rect);
    const CPoint tl(r.left, r.top);
    const CPoint snapped = SnapToGrid(doc, tl);
    r.OffsetRect(snapped.x - tl.x, snapped.y - tl.y);
    return r;
}

// With Shift, the movement from o to p is forced to horizontal, vertical or 45 degrees. The
// 10-unit margin favours the horizontal branch when both legs are nearly equal.
CPoint CVxTool::ConstrainMove(UINT flags, CPoint p, CPoint o)
{
    if (!(flags & MK_SHIFT))
        return p;
    const LONG dx = p.x - o.x, dy = p.y - o.y;
    const LONG ax = std::abs(dx), ay = std::abs(dy);
    if (ax + 10 < ay) {
        // The integer quotient is below 2 while the long leg is less than twice the short one.
        // From the origin, (50, 80) becomes (50, 50), but (30, 80) becomes (0, 80). Short
        // movements under 61 units never turn diagonal, and the zero test guards the division.
        if (dx != 0 && ay / ax < 2 && ay >= 61)
            return CPoint(o.x + dx, o.y + (dy < 0 ? -ax : ax));
        return CPoint(o.x, p.y);
    }
    // The mirrored case for flatter movements: (80, 50) becomes (50, 50) and (100, 20) becomes
    // (100, 0). A small step such as (50, 55) also lands here and becomes (50, 0).
    if (dy != 0 && ax / ay < 2 && ax >= 61)
        return CPoint(o.x + (dx < 0 ? -ay : ay), o.y + dy);
    return CPoint(p.x, o.y);
}

// The shorter leg grows to the longer one and keeps its sign, unlike ConstrainMove, which
// shortens. An offset of (30, -50) becomes (50, -50). A leg of zero counts as negative, so (0, 50)
// becomes (-50, 50).
CPoint CVxTool::ConstrainSquare(UINT flags, CPoint p, CPoint o)
{
    if (!(flags & MK_SHIFT))
        return p;
    LONG dx = p.x - o.x, dy = p.y - o.y;
    if (std::abs(dx) < std::abs(dy))
        dx = dx <= 0 ? -std::abs(dy) : std::abs(dy);
    else
        dy = dy <= 0 ? -std::abs(dx) : std::abs(dx);
    return CPoint(o.x + dx, o.y + dy);
}

// Compares client pixels, not document units, so the tolerance does not change with the zoom. Both
// axes must stay under half the system's double-click size.
BOOL CVxTool::IsClick(CPoint a, CPoint b)
{
    return std::abs(a.x - b.x) < GetSystemMetrics(SM_CXDOUBLECLK) / 2 && std::abs(a.y - b.y) < GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

// ---- gestures ------------------------------------------------------------------------------

void CVxTool::BeginGesture(CVxView* view, UINT flags, CPoint client, CPoint point)
{
    VxToolState& s = State();
    s.downFlags = flags;
    s.downPointClient = client;
    s.downPoint = point;
    s.lastPoint = point;
    // Preset to empty so that a view with nothing selected leaves a defined rectangle for the
    // Shift constraint in Stretch.
    CRect sel(0, 0, 0, 0);
    view->GetSelectionRect(sel);
    s.selectionRectAtPress = sel;
    s.feedbackRect = CRect(point, point);
    // No in-place OLE items on this platform: the gesture always takes the mouse.
    if (!HasCapture(view)) {
        // Capture and timer start and end together. A polygon's later presses arrive with the
        // capture still held, so they must not start the timer again.
        SetCapture(view->GetSafeHwnd());
        view->SetTimer(VX_TOOL_TIMER, VX_TOOL_TIMER_MS);
    }
}

void CVxTool::OnLButtonDown(CVxView* view, UINT flags, CPoint point)
{
    BeginGesture(view, flags, point, ClientToDocSnapped(view, point));
}

void CVxTool::OnLButtonDblClk(CVxView*, UINT, CPoint) {}

void CVxTool::OnLButtonUp(CVxView* view, UINT, CPoint)
{
    // Checked first, because this also runs when no gesture took the mouse, and then another
    // window's capture must not be released.
    if (HasCapture(view)) {
        ReleaseCapture();
        view->KillTimer(VX_TOOL_TIMER);
    }
    view->m_bCreating = FALSE;
}

void CVxTool::OnMouseMove(CVxView*, UINT, CPoint) { ShowCursor(0); }

void CVxTool::OnRButtonDown(CVxView* view, UINT, CPoint)
{
    if (HasCapture(view))
        OnCancel(view);
}

void CVxTool::OnCancel(CVxView* view)
{
    // The release is reported at the press point, so the distance is zero and a tool that tests
    // IsClick treats the gesture as a click instead of a finished drag.
    if (HasCapture(view))
        OnLButtonUp(view, MK_SHIFT, State().downPointClient);
    // Handle mode 1 is the resting mode; the update is sent only on a change, so a cancel without
    // effect does not refresh the view.
    if (view->m_nHandleMode != 1) {
        view->m_nHandleMode = 1;
        view->OnUpdate(nullptr, VX_HINT_LIST, nullptr);
    }
}

void CVxTool::OnProperties(CVxView* view, UINT)
{
    CVxObj* text = view->m_selectText.m_pTextObj;
    CVxDoc* doc = view->GetVxDoc();
    if (!text || !doc)
        return;
    // Recorded before the dialog opens, since the undo step needs the text as it was. If
    // EditProperties returns false, the step is discarded again below.
    doc->RecordUndo(text, VX_UNDO_TEXT, VX_ACTION_CHANGE_TEXT);
    if (text->EditProperties()) {
        // A text inside a group can change the group's extent, so the outermost group is
        // recalculated before the text is redrawn.
        if (CVxObj* outer = static_cast<CVxObj*>(text->GetOutermostGroup()))
            outer->QueryState(VxQuery::Recalc);
        doc->SetModifiedFlag(TRUE);
        text->Invalidate(view);
    } else {
        doc->DiscardUndoSteps(VX_ACTION_CHANGE_TEXT);
    }
}

void CVxTool::DrawFeedback(CVxView*, int, int) {}

// Looks the character up in the accelerator table and posts the command of the first entry that
// fits. Without a resource library or table, the character is ignored.
void CVxTool::OnChar(CVxView* view, UINT ch, UINT, UINT)
{
    HINSTANCE lib = AfxGetResourceHandle();
    const std::vector<ACCEL>* table = lib ? lib->FindAccelerators(VX_IDR_TOOL_KEYS) : nullptr;
    if (!table)
        return;
    const bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL);
    for (const ACCEL& a : *table) {
        bool match = a.key == ch;
        // A virtual-key entry also asks Shift and Ctrl (Alt is not compared).
        if (match && (a.fVirt & FVIRTKEY))
            match = bool(a.fVirt & FSHIFT) == shift && bool(a.fVirt & FCONTROL) == ctrl;
        if (match) {
            // The high word 1 marks the command as coming from an accelerator, as Windows does for
            // its own.
            CommandTarget(view)->PostMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(a.cmd), WORD(1))), 0);
            return;
        }
    }
}

void CVxTool::OnKeyDown(CVxView* view, UINT key, UINT, UINT keyFlags)
{
    const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
    const UINT scan = keyFlags & 0xFF;
    // Both Shift keys share one virtual key, so the scan code tells them apart: with Ctrl held,
    // 0x36 (right) sends 1 and 0x2A (left) sends 0.
    if (ctrl && (scan == 0x2A || scan == 0x36)) {
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(VXM_READING_DIRECTION, scan == 0x36 ? 1 : 0, 0);
        return;
    }
    // Arrow keys go to the selection first; with nothing selected they come back as not handled
    // and fall through the switch without effect.
    if (MoveSelectionByKey(view, key, keyFlags))
        return;
    if (key <= 0x20)
        return;
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: {
        const UINT code = key == VK_PRIOR ? SB_PAGEUP : key == VK_NEXT ? SB_PAGEDOWN : key == VK_HOME ? SB_TOP : SB_BOTTOM;
        // Paging keys scroll sideways by default, and Shift turns them to the vertical direction.
        // The same SB_ codes serve both scroll messages.
        view->SendMessage(shift ? WM_VSCROLL : WM_HSCROLL, WPARAM(MAKELONG(WORD(code), WORD(0))), 0);
        break;
    }
    case VK_DELETE:
        // Posted, not sent, so the deletion runs after this key message has been finished.
        view->PostMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
        break;
    case VK_F1 + 1: {
        // F2 edits in place only when exactly one object is selected, and that object must be a
        // text not bound to a field.
        if (view->m_selection.GetCount() != 1)
            break;
        auto* obj = static_cast<CVxObj*>(view->m_selection.GetHead());
        if (!obj->IsKindOf(RUNTIME_CLASS(CTextObj)) || obj->IsBoundToField())
            break;
        // Sent synchronously, so the text entry command has been handled by the time StartEditing
        // runs.
        view->SendMessage(WM_COMMAND, VX_ID_TEXT_ENTRY, 0);
        CTextTool::StartEditing(view, obj);
        break;
    }
    case VK_F1 + 4:
        if (ctrl)
            ResetSelectionSize(view);
        break;
    case VK_F1 + 8:
        view->SendMessage(WM_COMMAND, VX_ID_POSTAL_CONVERT, 0);
        break;
    default:
        break;
    }
}

void CVxTool::OnKeyUp(CVxView*, UINT, UINT, UINT) {}

// Returns TRUE when the key was an arrow used here, even without a document or with all objects
// locked, so that the caller stops. FALSE passes the key on.
BOOL CVxTool::MoveSelectionByKey(CVxView* view, UINT key, UINT keyFlags)
{
    if (view->m_selection.IsEmpty())
        return FALSE;
    int dx = 0, dy = 0;
    // The grid width is the step even while the grid is switched off; Ctrl gives the fine step of
    // 4 units.
    const int step = KeyDown(VK_CONTROL) ? 4 : GridWidth();
    switch (key) {
    case VK_LEFT: dx = -step; break;
    case VK_RIGHT: dx = step; break;
    case VK_UP: dy = -step; break;
    case VK_DOWN: dy = step; break;
    default: return FALSE;
    }
    CVxDoc* doc = view->GetVxDoc();
    if (!doc)
        return TRUE;
    const bool shift = KeyDown(VK_SHIFT);
    // An auto-repeated key records nothing more: one undo restores the place before the press.
    const bool repeat = (keyFlags & 0x4000) != 0;
    int code = shift ? VX_ACTION_SIZE : VX_ACTION_MOVE;
    bool changed = false;
    for (POSITION pos = view->m_selection.GetHeadPosition(); pos;) {
        CVxObj* obj = static_cast<CVxObj*>(view->m_selection.GetNext(pos));
        // The move lock also blocks resizing with Shift, and a locked object gets no undo record.
        if (obj->m_lock & VX_LOCK_MOVE)
            continue;
        if (!repeat)
            doc->RecordUndoInPendingStep(obj, shift ? VX_UNDO_CHANGED : VX_UNDO_MOVED, &code);
        // Invalidated before and after the change, so both the old and the new place are
        // repainted.
        obj->Invalidate(view);
        if (shift) {
            CRect r(obj->m_rect);
            r.right += dx;
            r.bottom += dy;
            obj->SetRect(r);
        } else {
            obj->MoveBy(dx, dy);
        }
        obj->Invalidate(view);
        changed = true;
    }
    if (changed)
        doc->SetModifiedFlag(TRUE);
    return TRUE;
}

void CVxTool::ResetSelectionSize(CVxView* view)
{
    CVxDoc* doc = view->GetVxDoc();
    if (!doc)
        return;
    int code = VX_ACTION_SIZE;
    bool changed = false;
    for (POSITION pos = view->m_selection.GetHeadPosition(); pos;) {
        CVxObj* obj = static_cast<CVxObj*>(view->m_selection.GetNext(pos));
        CRect r(0, 0, 0, 0);
        // Objects that give no rectangle, or already have it, are passed over before the undo
        // call, so pressing the key twice records nothing the second time.
        if (!obj->QueryState(VxQuery::DrawRect, 0, &r) || r == CRect(obj->m_rect))
            continue;
        doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
        obj->Invalidate(view);
        obj->SetRect(r);
        obj->Invalidate(view);
        changed = true;
    }
    if (changed)
        doc->SetModifiedFlag(TRUE);
}

// If the selection moved away from the shape being drawn, the gesture is abandoned: the mouse is
// released and the shared pointer dropped. The object itself is left on the page, and the next
// press starts a new shape.
void CVxTool::ReleaseNewObject(CVxView* view)
{
    VxToolState& s = State();
    if (s.newObject && !view->IsSelected(s.newObject)) {
        if (HasCapture(view)) {
            ReleaseCapture();
            view->KillTimer(VX_TOOL_TIMER);
        }
        s.newObject = nullptr;
    }
}

// Both references write straight into the application-wide tool state, so assignments here take
// effect at once.
void CVxTool::ApplyToolCommand(UINT command)
{
    int& tool = vx::CurrentTool();
    BOOL& locked = vx::ToolLocked();
    switch (command) {
    case VX_ID_TOOL_SELECT_UNLOCK:
        // If the select tool is already current, its lock is left alone; the lock is cleared only
        // when another tool was active.
        if (tool != VX_TOOL_SELECT) {
            tool = VX_TOOL_SELECT;
            locked = FALSE;
        }
        break;
    case VX_ID_TOOL_SELECT:
        tool = VX_TOOL_SELECT;
        locked = !locked;
        break;
    default: {
        int next = -1;
        switch (command) {
        case VX_ID_TOOL_LINE: next = VX_TOOL_LINE; break;
        case VX_ID_TOOL_RECT: next = VX_TOOL_RECT; break;
        case VX_ID_TOOL_ROUNDRECT: next = VX_TOOL_ROUNDRECT; break;
        case VX_ID_TOOL_ELLIPSE: next = VX_TOOL_ELLIPSE; break;
        case VX_ID_TOOL_POLYGON: next = VX_TOOL_POLYGON; break;
        case VX_ID_TOOL_CURVE: next = VX_TOOL_CURVE; break;
        case VX_ID_TOOL_FRAME: next = VX_TOOL_FRAME; break;
        default: break;
        }
        if (next < 0) {
            // Any other mapped command acts as the select command.
            tool = VX_TOOL_SELECT;
            locked = !locked;
            break;
        }
        // The same command twice locks the tool.
        locked = tool == next;
        tool = next;
        break;
    }
    }
}

// ---- hit tests -----------------------------------------------------------------------------

int CVxTool::HitSheetEnd(CVxView* view, CPoint client)
{
    CVxDoc* doc = view->GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return 0;
    CRect sheet;
    doc->CalcSheetRect(&sheet, nullptr, TRUE);
    view->DocToClientRect(sheet);
    const LONG r = sheet.right, b = sheet.bottom;
    // The corner goes before the right edge, whose strip covers it. With r 500 and b 300 this box
    // spans x 497 to 501 and y 292 to 301.
    if (CRect(r - 3, b - 8, r + 2, b + 2).PtInRect(client))
        return VX_CURSOR_SHEET_CORNER;
    if (CRect(r - 3, sheet.top, r + 2, b + 2).PtInRect(client))
        return VX_CURSOR_SHEET_RIGHT;
    // Widens the corner along the bottom edge: with the same numbers, the point (494, 299) misses
    // both tests above but still counts as the corner.
    if (CRect(r - 8, b - 3, r + 2, b + 2).PtInRect(client))
        return VX_CURSOR_SHEET_CORNER;
    if (CRect(sheet.left, b - 3, r + 2, b + 2).PtInRect(client))
        return VX_CURSOR_SHEET_BOTTOM;
    return 0;
}

// Returns a resize cursor id on a cut line, 1 in the narrow strip at the start edge of the
// printable area, and 0 elsewhere. OnSetCursor therefore accepts only values above 1.
int CVxTool::HitCutLine(CVxView* view, CPoint client, CPoint point)
{
    CVxDoc* doc = view->GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page || !page->m_cutlines.HasCutLines())
        return 0;
    const bool vertical = page->m_sheet.m_orientation == 0;
    CRect area;
    doc->CalcSheetRect(nullptr, &area, TRUE);
    CRect client_area(area);
    view->DocToClientRect(client_area);
    if (vertical)
        client_area.top -= 3;
    else
        client_area.left -= 3;
    if (client_area.PtInRect(client)) {
        // One device pixel in document units.
        CPoint one(1, 1), zero(0, 0);
        view->ClientToDocPoint(one);
        view->ClientToDocPoint(zero);
        // Subtracting the converted origin removes the scroll offset. At high zoom one pixel can
        // be less than a document unit, so the tolerance is kept at 1 or more.
        const int tolerance = std::max(1, int(vertical ? one.x - zero.x : one.y - zero.y));
        if (page->m_cutlines.HitCut(point, vertical, tolerance) == 1)
            return vertical ? VX_CURSOR_SHEET_RIGHT : VX_CURSOR_SHEET_BOTTOM;
    }
    // The area was already widened by 3 pixels, so these 4 pixels reach from 3 before the edge to
    // the first one inside it.
    const CRect strip = vertical ? CRect(client_area.left, client_area.top, client_area.right, client_area.top + 4)
                                 : CRect(client_area.left, client_area.top, client_area.left + 4, client_area.bottom);
    return strip.PtInRect(client) ? 1 : 0;
}

CVxObj* CVxTool::FindEditableTextAt(CVxView* view, CPoint point)
{
    CVxDoc* doc = view->GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return nullptr;
    CVxObjList selected;
    selected.AddTail(&view->m_selection);
    // Selected objects are tried first, so a selected text lying under another object can still be
    // edited.
    CVxObj* obj = doc->HitTestObjectsInList(point, &selected);
    if (!obj)
        obj = doc->HitTestObjects(point);
    if (!obj)
        return nullptr;
    // Placeholders are decided before any setting or tool is looked at: kind 1 is returned
    // whatever its class, other kinds never.
    if (const INT_PTR placeholder = obj->PlaceholderKind())
        return placeholder == 1 ? obj : nullptr;
    const int tool = vx::CurrentTool();
    // Bit 0 of the setting allows editing with any tool; when it is off, the two text tools still
    // work.
    if (!(ProfileInt(u"EditText", 1) & 1) && tool != VX_TOOL_TEXT && tool != VX_TOOL_VTEXT)
        return nullptr;
    if (vx::ToolLocked() && tool == VX_TOOL_SELECT)
        return nullptr;
    CVxObj* text = obj;
    // A table gives the text of the cell under the point (an empty cell none).
    if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj))
        text = table->GetTextObjAtPoint(point, FALSE, FALSE);
    if (!text || !text->IsKindOf(RUNTIME_CLASS(CTextObj)))
        return nullptr;
    // Merge fields and texts with link bit 0 set are not offered for typing in place.
    if (text->m_mergeField || (text->m_linkStatus & 1))
        return nullptr;
    return text;
}

// During a gesture the parent gets the feedback rectangle, otherwise the snapped pointer position.
void CVxTool::NotifyRulers(CVxView* view, UINT, CPoint client)
{
    CWnd* parent = view->GetParent();
    VxToolState& s = State();
    if (HasCapture(view)) {
        if (parent)
            parent->PostMessage(VXM_FEEDBACK_RECT, WPARAM(view), LPARAM(&s.feedbackRect));
        return;
    }
    s.lastPoint = ClientToDocSnapped(view, client);
    if (parent)
        parent->PostMessage(VXM_CURSOR_POINT, WPARAM(view), LPARAM(&s.lastPoint));
}

// Asks in order of priority: handles of the single object or edited text, editable text, the body
// of the topmost object, then sheet edges and cut lines. The first hit sets the cursor.
int CVxTool::OnSetCursor(CVxView* view, UINT flags, CPoint client, CPoint point)
{
    VxToolState& s = State();
    CVxObj* single = view->m_selectText.m_pTextObj;
    if (!single && view->m_selection.GetCount() == 1)
        single = static_cast<CVxObj*>(view->m_selection.GetHead());
    if (single && !(single->m_lock & VX_LOCK_MOVE)) {
        if (const int code = single->HitTest(point, view, view->m_nHandleMode)) {
            const int id = single->GetHandleCursor(code);
            ShowCursor(id);
            return id;
        }
    }
    CVxDoc* doc = view->GetVxDoc();
    CVxObj* top = doc ? doc->HitTestObjects(point) : nullptr;
    if (CVxObj* text = FindEditableTextAt(view, point)) {
        // The text found may be a selected one below another object. It gets the text cursor only
        // if it is on top itself, its group is, or the topmost object is a table.
        if ((text == top || (top && static_cast<CVxObj*>(text->GetOutermostGroup()) == top) || vx::IsTableObject(top)) && text->HitTest(point, view, 2) == 10) {
            const int id = text->GetHandleCursor(10);
            ShowCursor(id);
            return id;
        }
    }
    if (top && !(top->m_lock & VX_LOCK_MOVE)) {
        const int id = top->PlaceholderKind() == 2 ? VX_CURSOR_HAND : (flags & MK_CONTROL) ? VX_CURSOR_COPY : VX_CURSOR_MOVE;
        ShowCursor(id);
        return id;
    }
    int id = HitSheetEnd(view, client);
    if (!id) {
        const int cut = HitCutLine(view, client, point);
        // Drops the value 1, which marks the strip and is not a resize cursor.
        id = cut > 1 ? cut : 0;
    }
    s.sheetHandleCursor = id;
    ShowCursor(id);
    return id;
}

namespace {
// Starts as null, so RecordToolCommand uses its fixed mapping until a recorder is set.
vx::ToolBarRecorder& Recorder()
{
    static vx::ToolBarRecorder recorder = nullptr;
    return recorder;
}
} // namespace

void vx::SetToolBarRecorder(ToolBarRecorder recorder) { Recorder() = recorder; }

vx::ToolBarRecorder vx::GetToolBarRecorder() { return Recorder(); }

// A recorder's non-zero answer wins. Zero, or no recorder, leads to the mapping below, where
// unlisted commands come back unchanged.
UINT vx::RecordToolCommand(CVxView* view, UINT command)
{
    if (Recorder())
        if (const UINT answer = Recorder()(view, command))
            return answer;
    switch (command) {
    case 6400: return VX_ID_TOOL_TEXT;
    case 6401: return VX_ID_TOOL_LINE;
    case 6402: return VX_ID_TOOL_RECT;
    default: return command;
    }
}
