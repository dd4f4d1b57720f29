// The text tool: creates text objects where the user clicks or drags a frame, places the caret,
// selects with the mouse and turns keys into edits, one undo step per typing run.
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/fontinfo.h"
#include "vx/textobj/fontpanel.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/textpanel.h"
#include "vx/object/memfile.h"
#include "vx/ui/app.h"
#include "vx/ui/capture.h"
#include "vx/view/selstate.h"
#include "vx/view/tool.h"
#include "vx/view/toolfeedback.h"
#include "vx/view/vxview.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// A DC with the view's mapping for the text object's caret and hit questions.
class CTextInfoDC : public CDC {
public:
    // Serves measuring, not drawing, so an image of one pixel is enough. Its resolution comes from
    // the view's widget, with 96 as the fallback when there is no widget or it reports nothing
    // usable.
    explicit CTextInfoDC(CVxView* view) : m_image(1, 1, QImage::Format_RGB32)
    {
        int dx = 96, dy = 96;
        if (QWidget* w = view->GetWidget()) {
            dx = w->logicalDpiX() > 0 ? w->logicalDpiX() : 96;
            dy = w->logicalDpiY() > 0 ? w->logicalDpiY() : 96;
        }
        AttachImage(&m_image, dx, dy);
        // Gives the DC the view's mapping, so that HitTestChar and GetCaretBox can be asked with
        // document coordinates.
        view->OnPrepareDC(this);
    }

private:
    QImage m_image;
};

// The edited text is kept in the view, not in the tool. Null means that nothing is being edited,
// and a pointer fetched earlier is stale once the text has been discarded.
CTextObj* Edited(CVxView* view) { return DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj); }

bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// The layout after a typed character or a deletion lets the frame follow the text where its mode
// says so: a frame that grew with typing shrinks again when characters go. A cell's table then
// fits the text into its cell at once.
void RelayoutAfterEdit(CTextObj* edited)
{
    // The text is laid out first and its owner after it, because the owner fits itself to the
    // text's new size.
    edited->RecalcLayout(1, 1, 0);
    edited->RelayoutOwner();
}

// The cast is unchecked, so the tool registered under VX_TOOL_SELECT must be a CSelectTool. The
// result may be null and callers test it.
CSelectTool* SelectTool() { return static_cast<CSelectTool*>(CVxTool::FindTool(VX_TOOL_SELECT)); }

// 0 stands for a point outside the text and also for no text at all, so callers need no separate
// test before asking.
int HitOf(CTextObj* text, CPoint q, CVxView* view) { return text ? text->HitTest(q, view, 2) : 0; }

bool IsSheetEndCursor(int id) { return id == VX_CURSOR_SHEET_CORNER || id == VX_CURSOR_SHEET_RIGHT || id == VX_CURSOR_SHEET_BOTTOM; }

// The text cursor: the bar across the writing direction.
int TextCursor(const CTextObj* text)
{
    // The double remainder also brings negative angles into range: -90 becomes 270.
    const int angle = ((text->m_angle % 360) + 360) % 360;
    const bool across = angle == 90 || angle == 270;
    // Writing direction and rotation cancel each other out. A horizontal text at 90 degrees gets
    // the vertical cursor, while a vertical text at 90 degrees gets the I-beam again.
    return text->m_vertical != across ? VX_CURSOR_VTEXT : int(VX_IDC_IBEAM);
}

// The line-margin arrow of a text at its angle (vertical writing turned by 90 degrees).
int MarginCursor(const CTextObj* text)
{
    switch (text->GetEffectiveAngle(((text->m_angle % 360) + 360) % 360)) {
    case 0: return 63;
    case 90: return 64;
    case 180: return 65;
    default: return 66;
    }
}

// The table whose cell holds the text, or null.
CTableObj* CellTableOf(CTextObj* text)
{
    // The owner pointer alone is not enough: the table must also find the text in one of its
    // cells.
    auto* table = DYNAMIC_DOWNCAST(CTableObj, text->m_cellOwner);
    return table && table->GetCellOfObject(text) ? table : nullptr;
}

// A blank new text that is no longer edited goes: out of its table cell (the cell owns it), or
// off the page, giving its name number back.
void DiscardBlankText(CVxView* view, CVxDoc* doc, CTextObj* text)
{
    // The view must have let go of the text before this is called, and the caller must not use it
    // afterwards. The document needs an active page. In a cell, the table is invalidated before
    // and after the removal, because its size may change with it.
    if (CTableObj* table = CellTableOf(text)) {
        table->Invalidate(view);
        table->RemoveObjectFromCell(text);
        table->Invalidate(view);
    } else {
        if (doc->m_objectCounter > 0)
            --doc->m_objectCounter;
        FinishTextObjectEdit(doc, text);
    }
    doc->UpdateLinkStates(&doc->GetActivePage()->m_objects, FALSE);
}

// The one place where editing switches to another text or, with null, ends. The table is stored
// beside the text, and the Tab key is passed on to a table tool just when it is set.
void EditText(CVxView* view, CTextObj* text, CVxObj* table)
{
    view->m_selectText.SetTextObj(text, table);
    if (text)
        text->LinkSelection();
}

} // namespace

// TRUE makes the next typed character or deletion record an undo step of its own. Clicks, caret
// keys, drops and cancelling set it; OnChar and OnKeyDown clear it once they have recorded. It is
// static, so all views share it.
BOOL& CTextTool::TypingRunBreak()
{
    static BOOL brk = TRUE;
    return brk;
}

// Starts editing without a table, so Tab is not passed on from here. A locked text, or one with
// bit 1 of its link status set, is refused before the view's selection is touched.
void CTextTool::StartEditing(CVxView* view, CVxObj* obj)
{
    auto* text = DYNAMIC_DOWNCAST(CTextObj, obj);
    if (!text || (text->m_lock & VX_LOCK_TEXT) || (text->m_linkStatus & 1))
        return;
    view->Select(nullptr, FALSE);
    EditText(view, text, nullptr);
    text->UpdateCaret(view);
    text->SetTextModified();
    text->SyncFontAtCaret(TRUE);
    view->m_selectText.Invalidate(view);
    TypingRunBreak() = TRUE;
}

// Acts on a blank new text alone, since a text with content keeps its direction. The area is
// invalidated on both sides of the change because the frame differs afterwards.
void CTextTool::BeginTextEntry(CVxView* view, BOOL vertical)
{
    CTextObj* text = Edited(view);
    if (!text || !text->IsBlankNew())
        return;
    text->Invalidate(view);
    // An empty text follows the chosen writing direction, at a size that keeps it on the tape.
    text->SetBlankWritingDirection(vertical);
    text->Invalidate(view);
}

// The cases are tried in order: the sheet's end, a press into the selected characters, a handle of
// the edited text, leaving the text tool, and last the choice or creation of the text to edit. The
// earlier ones return before the caret is moved.
void CTextTool::OnLButtonDown(CVxView* view, UINT flags, CPoint point)
{
    VxToolState& s = State();
    CVxDoc* doc = view->GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return;
    CPoint q;
    ClientToDocSnapped(view, point, &q);
    view->Select(nullptr, FALSE);
    m_bFrameCandidate = TRUE;
    // OnLButtonUp reads this count to tell a click from a drag, so it starts again with each
    // press.
    m_nMoveCount = 0;
    m_dropCaretRect = CRect(0, 0, 0, 0);
    CTextObj* edited = Edited(view);
    CSelectTool* select = SelectTool();
    // The sheet's end beside the edited text: the select tool drags it.
    if (edited && select && IsSheetEndCursor(s.sheetHandleCursor) && HitSheetEnd(view, point)) {
        CRect own(edited->m_rect);
        own.NormalizeRect();
        view->DocToClientRect(own);
        if (!own.PtInRect(point)) {
            m_bDelegating = TRUE;
            if (select->BeginSheetLengthDrag(view))
                BeginGesture(view, flags, point, q);
            return;
        }
    }
    const int h = HitOf(edited, q, view);
    // The caret and selection must stay, since the selected characters may be about to be dragged.
    // The base handler is skipped, so the press point is stored here by hand.
    if (h == VX_HIT_SELECTION) {
        m_bDraggingText = TRUE;
        s.downPointClient = point;
        return;
    }
    // OnMouseMove set m_bDelegating while the pointer hovered over the handle. Once the user sizes
    // the frame, it stops following the text.
    if (m_bDelegating && h != VX_HIT_TEXT && edited && select) {
        // A handle of the edited text: the select tool resizes or moves it.
        select->OnLButtonDown(view, flags, point);
        HideViewCaret(view);
        edited->m_frameFollowsText = FALSE;
        return;
    }
    m_bDelegating = FALSE;
    // A text tool chosen by clicking into a text returns to selecting beside it.
    if (!vx::ToolLocked() && !FindEditableTextAt(view, q)) {
        view->SendMessage(WM_COMMAND, VX_ID_TOOL_SELECT, 0);
        vx::ToolLocked() = FALSE;
        if (CSelectTool* select = SelectTool())
            select->OnLButtonDown(view, flags, point);
        return;
    }
    CVxTool::OnLButtonDown(view, flags, point);
    // A blank new text elsewhere goes.
    if (edited && edited->IsBlankNew() && (h < 1 || CellTableOf(edited))) {
        EditText(view, nullptr, nullptr);
        DiscardBlankText(view, doc, edited);
        edited = nullptr;
    }
    // Searched after the discard, so the text just removed cannot be found again.
    auto* hit = DYNAMIC_DOWNCAST(CTextObj, doc->HitTestObjects(q, RUNTIME_CLASS(CTextObj)));
    // The anchor counts characters in one text and means nothing in another. With -1 a Shift+click
    // places the caret instead of extending.
    if (hit != edited)
        m_nAnchorChar = -1;
    // The topmost table under the point, unless a text found lies above it: the text of its
    // cell there, made in an empty cell.
    CTextObj* target = hit;
    CTableObj* table = nullptr;
    CVxObjList& objs = doc->GetActivePage()->m_objects;
    // Walks from the tail, where the topmost object is, and stops at the text already found. A
    // text lying over a table therefore wins, while one below it gives way to the table.
    for (POSITION pos = objs.GetTailPosition(); pos && !table;) {
        CVxObj* obj = objs.GetPrevObj(pos);
        if (obj == hit)
            break;
        CRect r(obj->m_rect);
        r.NormalizeRect();
        if (r.PtInRect(q))
            table = DYNAMIC_DOWNCAST(CTableObj, obj);
    }
    if (table) {
        target = table->GetTextObjAtPoint(q, TRUE, vx::CurrentTool() == VX_TOOL_VTEXT);
        table->m_currentCellId = table->HitTest(q, view, 2);
        table->Invalidate(view);
    }
    CTextInfoDC dc(view);
    // Without an editable text at the point a new one is made there, or at the view's insert
    // position when Shift is held. It belongs to the page, so the table is forgotten first.
    if (!target || (target->m_lock & VX_LOCK_TEXT) || (target->m_linkStatus & 1)) {
        CRect at(q, q);
        if (flags & MK_SHIFT) {
            CRect insert;
            view->GetInsertRect(insert, 0);
            at = CRect(insert.TopLeft(), insert.TopLeft());
        }
        table = nullptr;
        target = new CTextObj(at);
        doc->AddObject(target, TRUE, 0);
        if (!(flags & MK_SHIFT) && vx::CurrentTool() != VX_TOOL_TEXT)
            target->m_vertical = TRUE;
        target->InitForInsert(doc, 0, !(flags & MK_SHIFT));
        EditText(view, target, table);
        const int index = target->HitTestChar(&dc, q.x, q.y);
        target->SetCaretPos(&dc, index);
        m_nAnchorChar = index;
        // Shift+click extends from the anchor of the last press. It needs the same text, a known
        // anchor and a caret that is not at the start; otherwise the click places the caret as
        // usual.
        target->UpdateCaret(view);
    } else if ((flags & MK_SHIFT) && target == edited && target->m_caretPos != 0 && m_nAnchorChar >= 0) {
        const int index = target->HitTestChar(&dc, q.x, q.y);
        target->SetCaretFromPoint(view, m_nAnchorChar, index);
    } else {
        EditText(view, target, table);
        const int index = target->HitTestChar(&dc, q.x, q.y);
        target->SetCaretPos(&dc, index);
        m_nAnchorChar = index;
    }
    target->SetTextModified();
    target->SyncFontAtCaret(TRUE);
    m_bDraggingText = FALSE;
    view->m_selectText.Invalidate(view);
    // Capture and timer are set here just if the base handler has not already done so. They keep
    // the drag going when the pointer leaves the window.
    if (!HasCapture(view)) {
        SetCapture(view->GetSafeHwnd());
        view->SetTimer(VX_TOOL_TIMER, VX_TOOL_TIMER_MS);
    }
    TypingRunBreak() = TRUE;
}

// Without a pressed button, or while text is being dragged, it chooses the cursor and decides
// whether the next press goes to the select tool. With the button down it carries on the gesture:
// a delegated drag, a new frame or a growing selection.
void CTextTool::OnMouseMove(CVxView* view, UINT flags, CPoint point)
{
    VxToolState& s = State();
    ++m_nMoveCount;
    CPoint q;
    const CPoint p = ClientToDocSnapped(view, point, &q);
    CTextObj* edited = Edited(view);
    if (!HasCapture(view) || m_bDraggingText) {
        int h = HitOf(edited, q, view);
        // Decided afresh on each hover, since OnLButtonDown trusts it. Left at TRUE, it would send
        // the next press to the select tool for no reason.
        if (!m_bDraggingText)
            m_bDelegating = FALSE;
        if (h == VX_HIT_MOVE_BAR) {
            auto* margin = DYNAMIC_DOWNCAST(CTextObj, FindEditableTextAt(view, q));
            // The margin arrow needs a line to select. Beside an empty text the margin counts as
            // outside.
            if (margin && margin->GetTextLength() > 0) {
                ShowCursor(MarginCursor(margin));
                return;
            }
            h = 0;
        }
        if (h == VX_HIT_SELECTION || (h == VX_HIT_TEXT && m_bDraggingText)) {
            ShowCursor((flags & MK_CONTROL) ? VX_CURSOR_COPY : VX_CURSOR_MOVE);
            if (m_bDraggingText)
                ShowDropCaret(view, q);
        } else if (h == VX_HIT_TEXT) {
            ShowCursor(TextCursor(edited));
        } else if (h == 0) {
            // A negative point tells ShowDropCaret to take the caret away when the pointer leaves
            // the text.
            if (m_bDraggingText)
                ShowDropCaret(view, CPoint(-1, -1));
            CSelectTool* select = SelectTool();
            if (vx::ToolLocked() || m_bDraggingText || (!FindEditableTextAt(view, q) && !edited)) {
                if (select && HitSheetEnd(view, point)) {
                    m_bDelegating = !m_bDraggingText;
                    select->OnMouseMove(view, flags, point);
                    return;
                }
                // Clears a highlight left over from an earlier hover in the select tool, which
                // does not see this move.
                if (select && select->m_bHighlight) {
                    select->m_bHighlight = FALSE;
                    view->Invalidate(FALSE);
                }
                ShowCursor(m_nTool == VX_TOOL_VTEXT ? VX_CURSOR_VTEXT : int(VX_IDC_IBEAM));
            } else {
                OnSetCursor(view, flags, point, q);
            }
        } else if (edited && edited->m_parentGroup) {
            // A text in a table cell keeps its frame.
            ShowCursor(TextCursor(edited));
        } else if (CSelectTool* select = SelectTool(); select && !m_bDraggingText) {
            // What remains are the handles and the frame of the edited text. The select tool shows
            // their cursor now and receives the press later.
            m_bDelegating = TRUE;
            select->OnMouseMove(view, flags, point);
        }
        return;
    }
    if (m_bDelegating) {
        if (CSelectTool* select = SelectTool())
            select->OnMouseMove(view, flags, point);
        return;
    }
    const CPoint d(point.x - s.downPointClient.x, point.y - s.downPointClient.y);
    // Both distances must pass 9 pixels, so an unsteady click makes no frame: a move by (30, 5)
    // does not count, one by (12, 10) does. Clearing the candidate flag keeps this from starting
    // twice in one press.
    if (m_bFrameCandidate && edited && edited->IsBlankNew() && std::abs(d.x) > 9 && std::abs(d.y) > 9) {
        // A drag on a blank new text sizes a frame.
        edited->Invalidate(view);
        m_bFrameCandidate = FALSE;
        m_bSizingFrame = TRUE;
        // The frame starts empty at the press point and grows with the next moves.
        edited->SetRect(CRect(s.downPoint, s.downPoint));
        return;
    }
    if (m_bSizingFrame && edited) {
        if (p != s.lastPoint) {
            // Drawing the same rectangle a second time removes it, so the old one is drawn at
            // lastPoint before the new one at p. lastPoint must hold what is on the screen, or a
            // trace stays behind.
            DrawFeedback(view, s.lastPoint.x, s.lastPoint.y);
            CRect r(s.downPoint, p);
            r.NormalizeRect();
            // The document is marked as changed just when the frame really differs.
            if (r != CRect(edited->m_rect)) {
                edited->SetRect(r);
                view->GetVxDoc()->SetModifiedFlag(TRUE);
            }
            DrawFeedback(view, p.x, p.y);
            s.lastPoint = p;
        }
        return;
    }
    if (edited) {
        CTextInfoDC dc(view);
        const int before = edited->m_caretPos;
        edited->ExtendSelectionToPoint(&dc, q);
        edited->UpdateCaret(view);
        // Looking up the font at the caret is skipped while the pointer stays over the same
        // character.
        if (edited->m_caretPos != before)
            edited->SyncFontAtCaret(TRUE);
    }
}

// Ends whichever gesture the press began: one delegated to the select tool, a frame, a line picked
// in the margin, a click or a text drop. The drag and double-click flags are cleared at the end so
// that they do not reach the next press.
void CTextTool::OnLButtonUp(CVxView* view, UINT flags, CPoint point)
{
    VxToolState& s = State();
    CPoint q;
    ClientToDocSnapped(view, point, &q);
    CVxDoc* doc = view->GetVxDoc();
    CTextObj* edited = Edited(view);
    if (m_bDelegating) {
        if (CSelectTool* select = SelectTool())
            select->OnLButtonUp(view, flags, point);
        m_bDelegating = FALSE;
        if (edited)
            edited->UpdateCaret(view);
    } else {
        if (m_bSizingFrame && edited && doc) {
            m_bSizingFrame = FALSE;
            // The threshold from the start of the frame applies again at release. If the pointer
            // came back close to the press point, the text gets no frame settings and just the
            // feedback area is repainted.
            if (std::abs(point.x - s.downPointClient.x) > 9 && std::abs(point.y - s.downPointClient.y) > 9) {
                CRect r(s.downPoint, q);
                r.NormalizeRect();
                // The settings of a drawn frame.
                edited->m_control = VX_LONGTEXTFIXED;
                edited->m_horizontalAlignment = VX_HALIGN_JUSTIFY;
                edited->m_verticalAlignment = VX_VALIGN_CENTER;
                edited->m_shrink = TRUE;
                edited->m_autoLF = TRUE;
                edited->m_aspectNormal = TRUE;
                edited->m_frameFollowsText = FALSE;
                edited->m_draggedFrame = TRUE;
                // The settings and the rectangle come before the layout, which depends on them.
                // The undo record follows last and so holds the finished frame.
                edited->SetRect(r);
                edited->RecalcLayout(0, 1, 0);
                edited->Invalidate(view);
                CTextInfoDC dc(view);
                edited->SetCaretPos(&dc, 0);
                edited->NotifyTextStatus();
                doc->RecordUndo(edited, VX_UNDO_ADDED, 0);
            } else {
                CRect r(edited->m_rect);
                r.InflateRect(6, 6);
                view->DocToClientRect(r);
                view->InvalidateRect(&r, FALSE);
            }
        } else if (edited && !m_bDraggingText && HitOf(edited, q, view) == VX_HIT_MOVE_BAR) {
            // The margin selects the whole line, its line break included.
            CTextInfoDC dc(view);
            EditText(view, edited, view->m_selectText.m_pTable);
            edited->SetCaretPos(&dc, edited->HitTestChar(&dc, q.x, q.y));
            // Home and End run from the clicked character and return the bounds of its line. In a
            // text of two lines "ab" and "cd", the first gives 0 and 2, and the break raises the
            // end to 3. The last line ends at the text length and gets no extra character.
            const int start = edited->OnNavigationKey(&dc, VK_HOME, FALSE, FALSE);
            int end = edited->OnNavigationKey(&dc, VK_END, FALSE, FALSE);
            if (end < edited->GetTextLength())
                ++end;
            edited->SetCaretFromPoint(view, start, end);
            edited->SetTextModified();
            edited->SyncFontAtCaret(TRUE);
            edited->Invalidate(view);
        } else if (edited && !m_bDraggingText && m_nMoveCount < 3 && !m_bAfterDoubleClick && !(flags & MK_SHIFT)) {
            CTextInfoDC dc(view);
            edited->SetCaretPos(&dc, edited->HitTestChar(&dc, q.x, q.y));
            edited->SetTextModified();
            edited->SyncFontAtCaret(TRUE);
            edited->Invalidate(view);
        }
        // The drop caret goes before the text changes, while its remembered rectangle still
        // matches the screen.
        if (m_bDraggingText)
            ShowDropCaret(view, CPoint(-1, -1));
        // Released over its own selection or inside a field, the dragged text stays where it is.
        if (edited && m_bDraggingText && doc && HitOf(edited, q, view) != VX_HIT_SELECTION && !edited->IsPointInField(q)) {
            if (!DropText(view, edited, flags, q)) {
                CVxTool::OnLButtonUp(view, flags, point);
                m_bDraggingText = FALSE;
                return;
            }
        }
        CVxTool::OnLButtonUp(view, flags, point);
    }
    m_bAfterDoubleClick = FALSE;
    m_bDraggingText = FALSE;
}

// Moves the marker for the drop position. A negative x means no caret, so the old one is just
// removed.
void CTextTool::ShowDropCaret(CVxView* view, CPoint q)
{
    CRect caret(0, 0, 0, 0);
    CTextObj* edited = Edited(view);
    CTextObj* target = q.x < 0 ? nullptr : edited;
    if (target) {
        CTextInfoDC dc(view);
        const int index = target->HitTestChar(&dc, q.x, q.y);
        const int a = edited ? std::min(edited->m_selStart, edited->m_selEnd) : 0;
        const int b = edited ? std::max(edited->m_selStart, edited->m_selEnd) : 0;
        // Inside the dragged text nothing would change.
        if (index < a || index > b) {
            SIZE size{0, 0};
            POINT at{0, 0};
            target->GetCaretBox(&dc, size, at, index);
            // A caret one unit thin is a line.
            if (size.cx <= 1)
                size.cx = 0;
            if (size.cy <= 1)
                size.cy = 0;
            caret = CRect(at.x, at.y, at.x + size.cx, at.y + size.cy);
            caret.NormalizeRect();
            CFeedbackDC feedback(view);
            caret = feedback.ToClient(caret);
            // Empty rectangles stand for no caret, so one that has become a line gets back one
            // pixel of width or height and stays visible.
            if (caret.Width() == 0)
                caret.right += 1;
            if (caret.Height() == 0)
                caret.bottom += 1;
        }
    }
    // Drawing an unchanged caret again would erase it, so nothing is done. Otherwise the old one
    // is drawn once more to remove it, and the new one is remembered for the next call.
    if (caret == m_dropCaretRect)
        return;
    CFeedbackDC dc(view, FALSE);
    if (!m_dropCaretRect.IsRectEmpty())
        dc.FocusRect(m_dropCaretRect);
    if (!caret.IsRectEmpty())
        dc.FocusRect(caret);
    m_dropCaretRect = caret;
}

// Moves the selected characters of source to the point, or copies them with Ctrl held. FALSE means
// that nothing was selected or the runs could not be written, and the document is still unchanged
// then.
BOOL CTextTool::DropText(CVxView* view, CTextObj* source, UINT flags, CPoint q)
{
    CVxDoc* doc = view->GetVxDoc();
    auto* target = DYNAMIC_DOWNCAST(CTextObj, FindEditableTextAt(view, q));
    // A target with any lock set is passed over, and the text then goes into a new object.
    if (target && target->m_lock)
        target = nullptr;
    const bool copy = (flags & MK_CONTROL) != 0;
    const int a = std::min(source->m_selStart, source->m_selEnd), b = std::max(source->m_selStart, source->m_selEnd);
    if (a == b)
        return FALSE;
    // The selected runs, copied before anything changes.
    CMemFile file(4096);
    if (!source->WriteNativeText(&file, a, b, VX_NATIVE_TEXT_VERSION))
        return FALSE;
    // The length is read before Detach hands the buffer over. From there on the bytes belong to
    // this function and are released with free after pasting.
    const auto size = std::size_t(file.GetLength());
    BYTE* bytes = file.Detach();
    const bool made = target == nullptr;
    if (made) {
        // Dropped on empty paper: a new text object takes it.
        target = new CTextObj(CRect(q, q));
        doc->AddObject(target, TRUE, 0);
        target->LoadStyleFromPanel(0x200, 0, nullptr);
    }
    CTextInfoDC dc(view);
    // The index refers to the text before the removal, which is why a move within one text has to
    // correct it.
    int index = target->HitTestChar(&dc, q.x, q.y);
    if (copy) {
        doc->RecordUndo(source, VX_UNDO_TEXT, made ? 0 : VX_ACTION_CHANGE_TEXT);
        if (!made && target != source)
            doc->RecordUndo(target, VX_UNDO_TEXT, 0);
    } else {
        if (target == source) {
            // Behind the selection the index loses the removed length; inside it, its start.
            if (index > a && index <= b)
                index = a;
            else if (index > b)
                index -= b - a;
        }
        source->ApplyTextChange(!made);
        // The target is recorded while it is still unchanged. A new object has no earlier text to
        // keep, and for a move within one text the source's own change covers it.
        if (!made && target != source)
            doc->RecordUndo(target, VX_UNDO_TEXT, 0);
    }
    EditText(view, target, nullptr);
    target->SetCaretPos(&dc, index);
    target->PasteNative(bytes, size, VX_NATIVE_TEXT_VERSION);
    free(bytes);
    target->RecalcLayout(1, 1, 0);
    if (target->m_linkStatus & VX_LINK_PARENT)
        doc->PropagateLinkedText(target);
    // A source left empty goes.
    if (!copy && source != target && source->GetTextLength() == 0) {
        // The removal record owns the object from now on.
        doc->RecordUndo(source, VX_UNDO_REMOVED, 0);
        doc->RemoveObject(source, FALSE);
        doc->UpdateLinkStates(&doc->GetActivePage()->m_objects, FALSE);
    }
    // Leaves the dropped characters selected: four characters dropped at 6 give the range 6 to 10.
    target->SetCaretFromPoint(view, index, index + (b - a));
    target->SetTextModified();
    target->SyncFontAtCaret(TRUE);
    target->NotifyTextBoxBar();
    target->CommitToDocument();
    target->UpdateCaret(view);
    target->Invalidate(view);
    TypingRunBreak() = TRUE;
    return TRUE;
}

void CTextTool::OnLButtonDblClk(CVxView* view, UINT flags, CPoint point)
{
    CTextObj* edited = Edited(view);
    if (!edited)
        return;
    CPoint q = point;
    view->ClientToDocPoint(q);
    // On the frame the double click belongs to the select tool. Editing is set up again afterwards
    // so that the text stays the edited one.
    if (HitOf(edited, q, view) == VX_HIT_FRAME) {
        m_bDelegating = TRUE;
        if (CSelectTool* select = SelectTool())
            select->OnLButtonDblClk(view, flags, point);
        EditText(view, edited, view->m_selectText.m_pTable);
    } else {
        EditText(view, edited, view->m_selectText.m_pTable);
        if (flags & MK_CONTROL) {
            edited->SetCaretFromPoint(view, 0, edited->GetTextLength());
        } else {
            // The word under the caret, by the word keys of the writing direction.
            static constexpr UINT kWordKeys[4][2] = {{VK_LEFT, VK_RIGHT}, {VK_UP, VK_DOWN}, {VK_RIGHT, VK_LEFT}, {VK_DOWN, VK_UP}};
            const int angle = edited->GetEffectiveAngle(edited->m_angle);
            // Picks the pair of keys that run back and forward along the line at this angle.
            // Angles other than 0, 90 and 180 take the row for 270.
            const int row = angle == 0 ? 0 : angle == 90 ? 1 : angle == 180 ? 2 : 3;
            CTextInfoDC dc(view);
            const int start = edited->OnNavigationKey(&dc, kWordKeys[row][0], FALSE, TRUE);
            int end = edited->OnNavigationKey(&dc, kWordKeys[row][1], FALSE, TRUE);
            // The forward word key stops at the start of the next word, so one step back leaves
            // out the space between. In "one two" a double click on the first word gives 0 and 4,
            // which becomes 0 to 3. At the end of the text there is no space to drop.
            if (end != edited->GetTextLength())
                end = std::max(end - 1, 0);
            edited->SetCaretFromPoint(view, start, end);
        }
        TypingRunBreak() = TRUE;
    }
    edited->SetTextModified();
    // The release that follows would otherwise place the caret and lose the selection made here.
    m_bAfterDoubleClick = TRUE;
}

void CTextTool::OnRButtonDown(CVxView* view, UINT, CPoint point)
{
    CTextObj* edited = Edited(view);
    CPoint q = point;
    view->ClientToDocPoint(q);
    // Remembers where in the text the right button went down; OnCancel resets it to (-1, -1).
    if (edited)
        edited->m_clickPoint = q;
    if (m_bSizingFrame) {
        if (edited) {
            CRect r(edited->m_rect);
            view->DocToClientRect(r);
            r.InflateRect(6, 6);
            view->InvalidateRect(&r, FALSE);
        }
        // A right press during frame sizing ends the capture and, with it, the timer that was
        // started for the drag.
        if (HasCapture(view)) {
            ReleaseCapture();
            view->KillTimer(VX_TOOL_TIMER);
        }
    }
    State().downPointClient = point;
}

void CTextTool::DrawFeedback(CVxView* view, int x, int y)
{
    // Outside frame sizing the feedback belongs to a drag delegated to the select tool.
    if (!m_bSizingFrame) {
        if (CSelectTool* select = SelectTool())
            select->DrawFeedback(view, x, y);
        return;
    }
    VxToolState& s = State();
    // The rectangle is kept in document units and normalized, since the drag may run up or to the
    // left. It is converted to client units just for drawing.
    s.feedbackRect = CRect(s.downPoint, CPoint(x, y));
    s.feedbackRect.NormalizeRect();
    CFeedbackDC dc(view);
    dc.FocusRect(dc.ToClient(s.feedbackRect));
}

void CTextTool::OnCancel(CVxView* view)
{
    m_bFrameCandidate = FALSE;
    m_bDelegating = FALSE;
    CVxTool::OnCancel(view);
    CVxDoc* doc = view->GetVxDoc();
    if (CTextObj* edited = Edited(view)) {
        CTextInfoDC dc(view);
        edited->CollapseSelection(&dc);
        if (edited->IsBlankNew() && doc) {
            // A blank untouched text does not outlive its editing.
            view->m_selectText.m_pTextObj = nullptr;
            vx::SetEditedText(nullptr);
            DiscardBlankText(view, doc, edited);
        } else {
            edited->ResetSelectionAndInvalidate();
            edited->m_clickPoint = POINT{-1, -1};
        }
    }
    view->m_selectText.SetTextObj(nullptr);
    TypingRunBreak() = TRUE;
    vx::ToolLocked() = FALSE;
    m_nAnchorChar = -1;
}

void CTextTool::OnChar(CVxView* view, UINT ch, UINT repeat, UINT keyFlags)
{
    CTextObj* edited = Edited(view);
    if (!edited) {
        CVxTool::OnChar(view, ch, repeat, keyFlags);
        return;
    }
    // Control characters are dropped, apart from the carriage return that starts a new line.
    // Backspace and Tab are dealt with in OnKeyDown.
    if (ch < 0x20 && ch != 13)
        return;
    CVxDoc* doc = view->GetVxDoc();
    if (!doc)
        return;
    CUndoManager* undo = GetActiveUndoManager(doc);
    // A typing run is one step; a caret move or a new edit starts the next.
    if (edited->m_selStart == edited->m_selEnd) {
        // Typing "abc" after a click records once, at the "a"; the next two characters join that
        // step. If another action has been recorded in between, its code differs and a new step
        // begins.
        if ((undo && undo->GetCurrentActionCode() != VX_ACTION_ADD_TEXT) || TypingRunBreak()) {
            doc->RecordUndo(edited, VX_UNDO_TEXT, VX_ACTION_ADD_TEXT);
            TypingRunBreak() = FALSE;
        }
    } else {
        // Typing over a selection is a change of its own. The next character then finds a
        // different action code and starts a fresh typing step.
        doc->RecordUndo(edited, VX_UNDO_TEXT, VX_ACTION_CHANGE_TEXT);
    }
    // Invalidated here for the old extent and again below for the new one, because the frame may
    // grow or shrink with the character.
    edited->Invalidate(view);
    if (edited->m_lock & VX_LOCK_TEXT)
        return;
    if (edited->InsertChar(WCHAR(ch), nullptr, FALSE, -1))
        doc->SetModifiedFlag(TRUE);
    RelayoutAfterEdit(edited);
    if (CTextObj* linked = edited; linked->m_linkStatus & VX_LINK_PARENT)
        doc->PropagateLinkedText(linked);
    edited->Invalidate(view);
    edited->UpdateCaret(view);
    edited->SyncFontAtCaret(TRUE);
    edited->NotifyTextBoxBar();
}

void CTextTool::OnKeyDown(CVxView* view, UINT key, UINT repeat, UINT keyFlags)
{
    const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
    const UINT scan = keyFlags & 0xFF;
    // 0x2A and 0x36 are the scan codes of the left and the right Shift key. With Ctrl they set the
    // reading direction, and they are tested before the edited text, so this works without one
    // too.
    if (ctrl && (scan == 0x2A || scan == 0x36)) {
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(VXM_READING_DIRECTION, scan == 0x36 ? 1 : 0, 0);
        return;
    }
    CTextObj* edited = Edited(view);
    if (!edited) {
        CVxTool::OnKeyDown(view, key, repeat, keyFlags);
        return;
    }
    CVxDoc* doc = view->GetVxDoc();
    CTextInfoDC dc(view);
    switch (key) {
    case VK_DELETE:
    case VK_BACK: {
        const int count = key == VK_DELETE ? 1 : -1;
        // The first call, with TRUE, just asks whether there is something to delete. At the end of
        // the text Delete then records no undo step and leaves the document unmarked.
        if (doc && edited->DeleteChars(count, TRUE)) {
            CUndoManager* undo = GetActiveUndoManager(doc);
            // Deletions form runs as typing does, but under their own action code. Delete and
            // Backspace share it, so switching between the two stays in one step.
            if ((undo && undo->GetCurrentActionCode() != VX_ACTION_DELETE_TEXT) || TypingRunBreak()) {
                doc->RecordUndo(edited, VX_UNDO_TEXT, VX_ACTION_DELETE_TEXT);
                TypingRunBreak() = FALSE;
            }
            edited->Invalidate(view);
            const BOOL deleted = edited->DeleteChars(count, FALSE);
            // Laid out before the document is marked: marking it measures the auto length.
            RelayoutAfterEdit(edited);
            if (deleted)
                doc->SetModifiedFlag(TRUE);
            edited->Invalidate(view);
            edited->NotifyTextBoxBar();
        }
        // Done even when nothing was deleted, so the caret and the font display match the text in
        // either case.
        edited->UpdateCaret(view);
        edited->SyncFontAtCaret(TRUE);
        return;
    }
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        edited->OnNavigationKey(&dc, key, shift, ctrl);
        // Moving the caret ends the run, so characters typed at the new place can be undone
        // separately.
        TypingRunBreak() = TRUE;
        edited->UpdateCaret(view);
        edited->SyncFontAtCaret(TRUE);
        edited->Invalidate(view);
        return;
    case VK_TAB:
        // A text in a table cell passes Tab to the table; elsewhere Tab does nothing here (it is
        // no font key: Ctrl+Tab leaves the underline alone).
        if (view->m_selectText.m_pTable)
            if (CVxTool* table = FindTool(VX_TOOL_TABLE))
                table->OnKeyDown(view, key, repeat, keyFlags);
        return;
    case 'B':
    case 'I':
    case 'U': {
        if (!ctrl)
            return;
        CVxFontInfo font;
        edited->GetCurrentFont(font);
        CFontStatus status;
        status.SetFromFontInfo(font);
        int mask = VX_FONTSTATUS_STYLE;
        if (key == 'B') {
            status.m_style ^= 2;
        } else if (key == 'I') {
            status.m_style ^= 1;
        } else {
            status.m_underline = !status.m_underline;
            mask = VX_FONTSTATUS_UNDERLINE;
        }
        // Sent and not posted, because the message carries a pointer to the local status, which is
        // gone once this handler returns.
        if (IVxFrameServices* frame = vx::FrameServices())
            frame->SendToPropertyBars(VXM_FONT_STATUS, WPARAM(mask), reinterpret_cast<LPARAM>(&status));
        // The view applies it to the edited text at once (the status lives on this stack).
        view->SendMessage(VXM_FONT_STATUS, WPARAM(mask), reinterpret_cast<LPARAM>(&status));
        return;
    }
    default:
        return;
    }
}
