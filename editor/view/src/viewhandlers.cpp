// The view's smaller commands: change image, postal conversion, field panel, favourites, lock,
// the media query and the frame-picture message; and the tape-length tip of the sheet-end drag.
#include "vx/view/viewhandlers.h"

#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lbxoleobj.h"
#include "vx/document/partsfile.h"
#include "vx/document/undo.h"
#include "vx/document/unitconv.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/gallery.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"
#include "vx/view/mediamonitor.h"
#include "vx/view/tool.h"
#include "vx/view/vxview.h"

#include "viewselection.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// The two answers to VxQuery::ChangeImage that OnChangeImage acts on. This one swaps the object
// for another from the gallery; the next one loads a new picture into the same object.
constexpr int kChangeImageGallery = 1025;
constexpr int kChangeImageFile = 2;
constexpr UINT kPostalMask = 0x40000000;

vx::viewcmd::PostalLookup& Lookup()
{
    // Built on first use and empty until SetPostalLookup fills it, so callers test it before
    // calling. The reference returned is also what SetPostalLookup assigns to.
    static vx::viewcmd::PostalLookup lookup;
    return lookup;
}

// The objects 704 works on, each with the table whose cell holds it (null outside cell mode).
std::vector<std::pair<CVxObj*, CTableObj*>> ImageTargets(CVxView* view)
{
    std::vector<std::pair<CVxObj*, CTableObj*>> out;
    // In cell mode there is at most one target, the object in the cell, and the head of the
    // selection is the table around it. Without a cell object the result is empty and the
    // selection is not looked at.
    if (view->m_nHandleMode == 2) {
        if (CVxObj* cell = view->GetCellObject())
            out.emplace_back(cell, DYNAMIC_DOWNCAST(CTableObj, static_cast<CObject*>(view->m_selection.GetHead())));
        return out;
    }
    for (CVxObj* obj : vx::viewcmd::SelectionOf(view))
        out.emplace_back(obj, nullptr);
    return out;
}

} // namespace

namespace vx::viewcmd {

// ---- 704 change image ------------------------------------------------------------------------

void OnUpdateChangeImage(CVxView* view, CCmdUI* cmd)
{
    // In cell mode the cell's object alone decides; the selection holds its table, which would
    // give the wrong answer.
    if (view->m_nHandleMode == 2) {
        CVxObj* cell = view->GetCellObject();
        cmd->Enable(cell && cell->QueryState(VxQuery::ChangeImage) != 0);
        return;
    }
    bool any = false;
    for (CVxObj* obj : SelectionOf(view))
        any = any || obj->QueryState(VxQuery::ChangeImage) != 0;
    // Exactly one object has to be selected: three selected pictures make any true, but the count
    // of 3 keeps the command disabled.
    cmd->Enable(view->m_selection.GetCount() == 1 && any);
}

void OnChangeImage(CVxView* view)
{
    CVxDoc* doc = view->GetVxDoc();
    if (!doc)
        return;
    // Shift is read here, before a dialog opens, because the user may have let go of the key by
    // the time the dialog closes.
    const BOOL keep = GetKeyState(VK_SHIFT) < 0;
    std::vector<CVxObj*> collected;
    // ImageTargets returns its own vector, so the Deselect and ReplaceObject calls below do not
    // disturb this loop.
    for (auto [obj, table] : ImageTargets(view)) {
        switch (obj->QueryState(VxQuery::ChangeImage)) {
        case kChangeImageGallery: {
            CRect placed;
            view->GetPlacedObjectRect(placed, obj);
            // Starts as the old object, and the gallery puts its choice in its place. If it is
            // still obj or has become null, there is nothing to exchange, even after IDOK.
            CVxObj* made = obj;
            CImageGallery gallery;
            if (gallery.EditObject(VX_ID_CHANGE_IMAGE, placed, &made) != IDOK || !made || made == obj)
                break;
            // All style bits are taken over while the old object is still in place, so the new
            // picture appears with the style of the one it replaces.
            made->CopyStyleFrom(obj, UINT(-1));
            if (table) {
                // The cell's object belongs to the table's content, so the undo step records the
                // table, and does so before the cell changes.
                doc->RecordUndo(table, VX_UNDO_CHANGED, VX_ACTION_CHANGE_OBJECT);
                table->SetCellObject(made, view, FALSE);
                table->QueryState(VxQuery::Recalc);
            } else {
                int code = VX_ACTION_CHANGE_OBJECT;
                // The old area is invalidated while the object still occupies it. The object then
                // leaves the selection before the document replaces it, so the selection does not
                // keep a pointer to it.
                obj->Invalidate(view);
                view->Deselect(obj);
                doc->ReplaceObject(obj, made, &code);
                // Only objects exchanged on the page are collected. A cell's new object is reached
                // through its table, and a picture loaded from a file stays the same object.
                collected.push_back(made);
            }
            doc->SetModifiedFlag(TRUE);
            break;
        }
        case kChangeImageFile: {
            auto* picture = DYNAMIC_DOWNCAST(CBitmapObj, obj);
            if (!picture)
                break;
            // The picture is changed in place by the dialog call below, so the step has to be
            // recorded first and taken back if the user cancels.
            doc->RecordUndo(table ? static_cast<CVxObj*>(table) : obj, VX_UNDO_CHANGED, VX_ACTION_CHANGE_OBJECT);
            obj->Invalidate(view);
            if (!picture->ReplaceImageFromDialog(keep)) {
                // Nothing was chosen: no step stays.
                doc->DiscardUndoSteps(VX_ACTION_CHANGE_OBJECT);
                break;
            }
            if (table) {
                table->QueryState(VxQuery::Recalc);
            } else {
                // Read after the replacement, so the rectangle fitted into the page is that of the
                // new picture.
                CRect placed;
                view->GetPlacedObjectRect(placed, obj);
                view->FitObjectInPage(obj, &placed);
            }
            // The earlier call covered the area of the old picture; this one covers the new one,
            // which can differ in size or place.
            obj->Invalidate(view);
            doc->SetModifiedFlag(TRUE);
            break;
        }
        default:
            break;
        }
    }
    // Selected only after the loop, once all exchanges are done. TRUE adds to the selection, as
    // OnSelectAll relies on when it selects object by object.
    for (CVxObj* obj : collected)
        view->Select(obj, TRUE);
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->PostToPropertyBars(VXM_OBJECT_CHANGED, 0, 0);
}

// ---- 705 postal code ---------------------------------------------------------------------------

void SetPostalLookup(PostalLookup lookup) { Lookup() = std::move(lookup); }

bool ConvertPostalCode(CString& text)
{
    // Checked from left to right: the conversion must be available and a lookup installed before
    // it is called. The lookup rewrites text in place, and a false result tells the caller to
    // leave its object alone.
    return CVxView::IsConversionAvailable(VX_ID_POSTAL_CONVERT) && Lookup() && Lookup()(text);
}

namespace {

// The selection of the text edited in place replaced by its conversion, one text step 405.
void ConvertEditedText(CVxView* view, CTextObj* edited)
{
    CVxDoc* doc = view->GetVxDoc();
    // Without a selected range there is nothing to convert; the whole text is not taken instead.
    if (!doc || !view->m_selectText.HasSelection())
        return;
    CString text;
    edited->GetText(text, 1);
    if (!ConvertPostalCode(text))
        return;
    // Recorded only after the conversion has succeeded, so a text that cannot be converted leaves
    // no undo step.
    doc->RecordUndo(edited, VX_UNDO_TEXT, VX_ACTION_CHANGE_TEXT);
    // Invalidated before and after the replacement, because the old and the new text can cover
    // different areas.
    edited->Invalidate(view);
    edited->ReplaceSelection(text);
    edited->Invalidate(view);
    doc->SetModifiedFlag(TRUE);
    view->m_selectText.ActivateEdit(view, TRUE);
}

} // namespace

void OnPostalConvert(CVxView* view)
{
    CVxDoc* doc = view->GetVxDoc();
    // Availability and lookup are tested once here, which lets the loop below call Lookup()
    // directly.
    if (!doc || !CVxView::IsConversionAvailable(VX_ID_POSTAL_CONVERT) || !Lookup())
        return;
    // A text being edited takes the command for itself. The selected objects are left alone even
    // when its conversion changes nothing.
    if (auto* edited = DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj)) {
        ConvertEditedText(view, edited);
        return;
    }
    // Else every selected text converts its whole text, one step 404 for all.
    int code = VX_ACTION_CHANGE_OBJECT;
    for (CVxObj* obj : SelectionOf(view)) {
        if (!obj->QueryState(VxQuery::TextEditable))
            continue;
        CString text;
        obj->GetText(text, 0);
        // A text the lookup does not convert is skipped before anything is recorded, so the undo
        // step holds only objects that really change.
        if (!Lookup()(text))
            continue;
        doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
        obj->Invalidate(view);
        obj->SetText(text, 0);
        obj->Invalidate(view);
        doc->SetModifiedFlag(TRUE);
    }
}

// ---- 6014 address text ------------------------------------------------------------------------

void OnInsertAddress(CVxView* view)
{
    if (!CVxView::IsConversionAvailable(VX_ID_POSTAL_CONVERT))
        return;
    // While a text is being edited the command converts its selected range, just as the postal
    // command does. A new address object is inserted only when no text is being edited.
    if (auto* edited = DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj)) {
        ConvertEditedText(view, edited);
        return;
    }
    RECT rect{};
    view->GetInsertRect(rect, 6012);
    view->InsertObjectOfKind(VX_ID_INSERT_ADDRESS, rect, TRUE);
}

void OnUpdateInsertAddress(CVxView*, CCmdUI* cmd)
{
    cmd->Enable(CVxView::IsConversionAvailable(VX_ID_POSTAL_CONVERT));
}

// ---- 707, 658, 718 -------------------------------------------------------------------------------

void OnOpenFieldPanel(CVxView*)
{
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->PostToPropertyBars(PBM_DATABASE, 2, 1);
}

void OnUpdateAddToFavourites(CVxView* view, CCmdUI* cmd)
{
    // One object that is not an OLE object is enough: an OLE object selected together with a text
    // leaves the command enabled.
    bool any = false;
    for (CVxObj* obj : SelectionOf(view))
        any = any || !obj->IsKindOf(RUNTIME_CLASS(CVxOleObj));
    cmd->Enable(any);
}

void OnAddToFavourites(CVxView* view)
{
    CVxDoc* doc = view->GetVxDoc();
    if (!doc || view->m_selection.IsEmpty())
        return;
    CVxObjList list;
    for (CVxObj* obj : SelectionOf(view))
        list.AddTail(obj);
    vx::SaveObjectsToSideBar(doc, &list, 3);
}

void OnUpdateToggleLock(CVxView* view, CCmdUI* cmd)
{
    cmd->Enable(!view->m_selection.IsEmpty());
    // The check mark shows the lock of the first selected object only, whatever the others have.
    // The empty test comes first because GetHead needs an element.
    const bool locked = !view->m_selection.IsEmpty() &&
                        (static_cast<CVxObj*>(view->m_selection.GetHead())->m_lock & VX_LOCK_TEXT) != 0;
    cmd->SetCheck(locked ? 1 : 0);
}

void OnToggleLock(CVxView* view)
{
    if (view->m_selection.IsEmpty())
        return;
    // Each object's own bit is flipped, so in a mixed selection a locked object becomes unlocked
    // while an unlocked one becomes locked.
    for (CVxObj* obj : SelectionOf(view))
        obj->m_lock ^= VX_LOCK_TEXT;
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->PostToObjectDock(VXM_SIDEBAR_RELOAD, 1, 0);
}

// ---- 992 to 994 and 1153 -------------------------------------------------------------------------

void OnMediaQuery(CVxView* view, UINT command)
{
    // The answer comes back to this thread as 1153, which the application hands to the active
    // label view.
    vx::StartMediaQuery(view->GetVxDoc(), command, GetCurrentThreadId(), GetMediaMonitor());
}

void OnQueryMediaNow(CVxView* view)
{
    // The answer is waited for here and then takes the same path as one that arrives by message,
    // so both are checked alike. Zero means there is no answer to pass on.
    const WORD tape = vx::QueryMediaNow(view->GetVxDoc(), GetMediaMonitor());
    if (tape)
        OnMediaQueryResult(view, WPARAM(tape), LPARAM(VX_ID_MEDIA_QUERY_NOW));
}

LRESULT OnMediaQueryResult(CVxView* view, WPARAM tape, LPARAM command)
{
    if (!vx::OnMediaQueryAnswer(tape, command))
        return 0;
    CVxDoc* doc = view->GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    // A tape that matches the sheet's present format needs no change, so no paper message is sent.
    if (!page || DWORD(tape) == page->m_sheet.m_format)
        return 0;
    // The result is 1 only when the view's handler for the paper change reports success.
    return view->SendMessage(VXM_PAPER_CHANGED, WPARAM(VX_SHEET_TAPE_FORMAT), LPARAM(tape)) ? 1 : 0;
}

// ---- 20990 ---------------------------------------------------------------------------------------

void OnFramePictureRefused(CVxView* view)
{
    // A hidden view stays silent, so the message does not come from a label the user cannot see.
    if (view->IsWindowVisible())
        RtlAwareMessageBoxId(VX_IDS_FRAME_PICTURE_REFUSED, MB_OK | MB_ICONINFORMATION);
}

} // namespace vx::viewcmd

// ---- the tape-length tip -------------------------------------------------------------------------

namespace {

// The info-tip background of the desktop's classic scheme.
constexpr COLORREF kTipBackground = 0x00E1FFFF;

// A child window that keeps its text as the window text: SetTipText stores it and sizes the
// window, and OnPaint reads it back. Measuring and painting must use the same font, or the text no
// longer fits its box.
class CTapeLengthToolTip : public CWnd {
public:
    // Sized to the text with 6 pixels either side and 2 above and below; the top-left stays.
    void SetTipText(const CString& text)
    {
        CWnd* parent = GetParent();
        CClientDC dc(parent ? parent->GetWidget() : GetWidget());
        dc.SelectStockObject(DEFAULT_GUI_FONT);
        const CSize extent = dc.GetTextExtent(text.GetString(), text.GetLength());
        // A text of 80 by 13 pixels gives a window of 92 by 17, since InflateRect adds its amount
        // on both sides.
        CRect measured(0, 0, extent.cx, extent.cy);
        measured.InflateRect(6, 2);
        CRect window;
        GetWindowRect(&window);
        if (parent)
            parent->ScreenToClient(&window);
        // SWP_NOMOVE makes the position arguments idle, so the tip stays where UpdateTapeLengthTip
        // has put it and only the size changes.
        SetWindowPos(nullptr, window.left, window.top, measured.Width(), measured.Height(), SWP_NOZORDER | SWP_NOMOVE);
        SetWindowText(text);
        // A new text of the same size would not force a repaint by the resize alone.
        Invalidate(TRUE);
    }

protected:
    void OnPaint()
    {
        CPaintDC dc(GetWidget());
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, kTipBackground);
        dc.SelectStockObject(DEFAULT_GUI_FONT);
        dc.SetBkMode(TRANSPARENT);
        CString text;
        GetWindowText(text);
        dc.DrawText(text.GetString(), text.GetLength(), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    DECLARE_MESSAGE_MAP()
};

// Without this entry WM_PAINT would not reach OnPaint and the tip would not draw its text.
BEGIN_MESSAGE_MAP(CTapeLengthToolTip, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

std::unique_ptr<CTapeLengthToolTip>& Tip()
{
    // One tip serves all views. This pointer owns it, and TapeLengthTip lends it out, or null
    // while there is none.
    static std::unique_ptr<CTapeLengthToolTip> tip;
    return tip;
}

} // namespace

namespace vx {

CWnd* TapeLengthTip() { return Tip().get(); }

BOOL CreateTapeLengthTip(CVxView* view)
{
    // The tip is reused only if its window still exists and belongs to this view. For another view
    // it is destroyed and made again, because it is a child of the view it was created in.
    if (Tip() && Tip()->GetSafeHwnd() && Tip()->GetParent() == view)
        return TRUE;
    DestroyTapeLengthTip();
    auto tip = std::make_unique<CTapeLengthToolTip>();
    // Created without WS_VISIBLE and with no size; it appears once UpdateTapeLengthTip has placed
    // it and given it a text. If creation fails, the local pointer frees the object and Tip()
    // stays empty.
    if (!tip->Create(nullptr, u"", WS_CHILD | WS_BORDER, CRect(0, 0, 0, 0), view, VX_ID_TAPE_LENGTH_TIP))
        return FALSE;
    Tip() = std::move(tip);
    return TRUE;
}

void DestroyTapeLengthTip()
{
    // The window goes before the object that handles its messages. If the window is already gone,
    // only the object is released.
    if (Tip() && Tip()->GetSafeHwnd())
        Tip()->DestroyWindow();
    Tip().reset();
}

CString TapeLengthTipText(const RECT& sheet, BOOL lengthIsHeight)
{
    CString label = vx::LoadStringOrEmpty(VX_IDS_TAPE_LENGTH);
    const int feed = label.Find(u'\n');
    // Only the part after the first line break is used: "A\nB" gives "B", and a label without a
    // break is kept whole.
    if (feed >= 0)
        label = label.Mid(feed + 1);
    CUnitConv units;
    units.InitDisplayUnit();
    // A sheet 300 wide and 900 high gives 900 when the length is its height, otherwise 300.
    const int length = lengthIsHeight ? int(sheet.bottom - sheet.top) : int(sheet.right - sheet.left);
    return label + u" " + units.Format(length, TRUE, FALSE);
}

void UpdateTapeLengthTip(CVxView* view, const RECT& sheet, int cursor, POINT lastPoint)
{
    CTapeLengthToolTip* tip = Tip().get();
    CVxDoc* doc = view->GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!tip || !tip->GetSafeHwnd() || !page)
        return;
    // Only the drag along the feed shows it: the right edge of a sheet fed across, the bottom
    // edge of one fed downwards.
    const BOOL lengthIsHeight = page->m_sheet.m_orientation != 0;
    // The cursor tells which edge is being dragged; the other edge changes the width of the sheet
    // and gets no tip.
    if (cursor != (lengthIsHeight ? VX_CURSOR_SHEET_BOTTOM : VX_CURSOR_SHEET_RIGHT))
        return;
    // The last point is in document units and the tip is placed in client pixels. Client point
    // 100, 40 puts its corner at 105, 45, clear of the pointer.
    CPoint at = lastPoint;
    view->DocToClientPoint(at);
    // Moved first and sized afterwards, because SetTipText keeps the top-left corner it finds.
    tip->SetWindowPos(nullptr, at.x + 5, at.y + 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    tip->SetTipText(TapeLengthTipText(sheet, lengthIsHeight));
    tip->UpdateWindow();
    tip->ShowWindow(SW_SHOW);
}

} // namespace vx
