/*
 * Applies text layout and arranged-text records from the property bars to the selected objects.
 * The view's handlers check the class of the record, call the matching vx function and then tell
 * the bars to read the result back. Both functions take their objects from Targets, record undo
 * before each change and mark the document modified through Changed. A layout record goes first to
 * a text edited in place, and with nothing selected it becomes the text panel's defaults instead.
 */
#include "vx/view/proprecords.h"

#include "vx/document/frameservices.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/arrangepanel.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/textpanel.h"
#include "vx/view/vxview.h"

#include <vector>

namespace {

constexpr int kUndoTextInPlace = 405;
constexpr int kUndoTextStyle = 404;
// The property-bar messages the view answers (the same numbers go back to the bars).
constexpr UINT kTextLayoutRecord = VXM_TEXT_STATUS;
constexpr UINT kArrangeRecord = VXM_ARRANGED_STYLE;

// Called after the object has changed; the document may be null, and then only the redraw happens.
void Changed(CVxDoc* doc, CVxObj* obj)
{
    obj->Invalidate(nullptr);
    if (doc)
        doc->SetModifiedFlag(TRUE);
}

// The selected objects, and the texts of the cells of selected tables.
std::vector<CVxObj*> Targets(CVxView* view)
{
    std::vector<CVxObj*> out;
    for (POSITION pos = view->m_selection.GetHeadPosition(); pos;) {
        auto* obj = reinterpret_cast<CVxObj*>(view->m_selection.GetNext(pos));
        if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
            CVxObjList cells;
            // The table itself is not a target: only the objects GetRangeRect lists for it are
            // returned.
            table->GetRangeRect(cells, nullptr);
            for (POSITION c = cells.GetHeadPosition(); c;)
                out.push_back(cells.GetNextObj(c));
            cells.RemoveAll();
        } else {
            out.push_back(obj);
        }
    }
    return out;
}

// Only the settings named in the items mask are overwritten; the panel keeps its other defaults.
void TakeAsDefaults(UINT items, const CTextStatus& r)
{
    CTextPanel* panel = GetTextPanel();
    if (items & VX_TEXTITEM_HALIGN)
        panel->m_horizontalAlignment = r.m_horizontalAlignment;
    if (items & VX_TEXTITEM_VALIGN)
        panel->m_verticalAlignment = r.m_verticalAlignment;
    if (items & VX_TEXTITEM_CHARSPACE)
        panel->m_charSpace = r.m_charSpace;
    if (items & VX_TEXTITEM_LINESPACE)
        panel->m_lineSpace = r.m_lineSpace;
    if (items & VX_TEXTITEM_VERTICAL)
        panel->m_vertical = r.m_vertical;
    if (items & VX_TEXTITEM_FITTING) {
        panel->m_control = r.m_control;
        // The five flags are taken only when the record marks them as valid, while m_control is
        // taken either way.
        if (r.m_flagsValid) {
            panel->m_shrink = r.m_shrink;
            panel->m_autoLF = r.m_autoLF;
            panel->m_aspectNormal = r.m_aspectNormal;
            panel->m_clipFrame = r.m_clipFrame;
            panel->m_avoidImage = r.m_avoidImage;
        }
    }
}

} // namespace

// The result is the number of texts changed: 1 for a text edited in place, and 0 when none
// changed, even if the record was taken as defaults.
int vx::ApplyTextLayoutRecord(CVxView* view, UINT items, const CTextStatus& record)
{
    if (!view || !items)
        return 0;
    auto* doc = DYNAMIC_DOWNCAST(CVxDoc, view->GetDocument());
    auto* source = const_cast<CTextStatus*>(&record);
    // The text edited in place first, whether or not its edit is active yet; it is afterwards.
    if (auto* edited = DYNAMIC_DOWNCAST(CTextObj, view->m_selectText.m_pTextObj)) {
        int code = kUndoTextInPlace;
        // The undo record must come before ApplyPanel, while the text still has its old layout.
        if (doc)
            doc->RecordUndoInPendingStep(edited, VX_UNDO_CHANGED, &code);
        edited->ApplyPanel(VX_TEXT_PART_LAYOUT, int(items), source);
        Changed(doc, edited);
        view->m_selectText.ActivateEdit(view, TRUE);
        return 1;
    }
    int code = kUndoTextStyle;
    int changed = 0;
    for (CVxObj* obj : Targets(view)) {
        auto* text = DYNAMIC_DOWNCAST(CTextObj, obj);
        if (!text)
            continue;
        if (doc)
            doc->RecordUndoInPendingStep(text, VX_UNDO_CHANGED, &code);
        text->ApplyPanel(VX_TEXT_PART_LAYOUT, int(items), source);
        Changed(doc, text);
        ++changed;
    }
    // A selection without any text changes nothing; the defaults move only when nothing at all is
    // selected.
    if (!changed && view->m_selection.IsEmpty())
        TakeAsDefaults(items, record);
    return changed;
}

// Reaches arranged-text objects only. Unlike the layout record it has no case for a text edited in
// place and sets no defaults.
int vx::ApplyArrangeTextRecord(CVxView* view, UINT items, const CArrangeTxtStatus& record)
{
    // Other bits are dropped, and when none of these three is left the call ends before any undo
    // is recorded.
    const int flags = int(items & (VX_ARRANGE_ALIGNMENT | VX_ARRANGE_VALIGNMENT | VX_ARRANGE_CHARGAP));
    if (!view || !flags)
        return 0;
    auto* doc = DYNAMIC_DOWNCAST(CVxDoc, view->GetDocument());
    auto* source = const_cast<CArrangeTxtStatus*>(&record);
    int code = kUndoTextStyle;
    int changed = 0;
    for (CVxObj* obj : Targets(view)) {
        if (!obj->IsKindOf(RUNTIME_CLASS(CArrangeObj)))
            continue;
        if (doc)
            doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
        obj->LoadStyleFromPanel(0, flags, source);
        Changed(doc, obj);
        ++changed;
    }
    return changed;
}

// ---- the view's handlers: apply, then the bars read the result back

LRESULT CVxView::OnTextLayoutRecord(WPARAM items, LPARAM record)
{
    auto* status = reinterpret_cast<CObject*>(record);
    // WPARAM(-1) marks the notice sent to the bars below under the same message number, so it is
    // not taken for a change. The class is tested before the cast, as the record arrives as a bare
    // pointer.
    if (items == WPARAM(-1) || !status || !status->IsKindOf(RUNTIME_CLASS(CTextStatus)))
        return 0;
    vx::ApplyTextLayoutRecord(this, UINT(items), *static_cast<CTextStatus*>(status));
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->SendToPropertyBars(kTextLayoutRecord, WPARAM(-1), 0);
    return 0;
}

LRESULT CVxView::OnArrangeTextRecord(WPARAM items, LPARAM record)
{
    auto* status = reinterpret_cast<CObject*>(record);
    // The same tests as for the layout record, with the other record class.
    if (items == WPARAM(-1) || !status || !status->IsKindOf(RUNTIME_CLASS(CArrangeTxtStatus)))
        return 0;
    vx::ApplyArrangeTextRecord(this, UINT(items), *static_cast<CArrangeTxtStatus*>(status));
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->SendToPropertyBars(kArrangeRecord, WPARAM(-1), 0);
    return 0;
}
