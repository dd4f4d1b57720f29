// The text object's answers to the state queries of editing, locking, merge values and the
// text made in place of another object.
#include "vx/document/vxdoc.h"
#include "vx/document/fontobj.h"
#include "vx/textobj/textobj.h"
#include "vx/document/fieldtypes.h"

#include <algorithm>

namespace {

// The lists hold plain object pointers and the cast is unchecked, so this fits lists of CVxString
// such as m_runs and m_displayRuns.
CVxString* RunOf(const CObList& list, POSITION pos) { return static_cast<CVxString*>(list.GetAt(pos)); }

} // namespace

CTextObj::CTextObj(CVxObj* source)
{
    // A source is copied over these defaults: a CFontObj through its own assignment, another kind
    // of object through that of CVxObj alone.
    Init();
    GetFontPanel()->GetFontInfo(m_font);
    if (source) {
        if (auto* font = dynamic_cast<CFontObj*>(source))
            CFontObj::operator=(*font);
        else
            CVxObj::operator=(*source);
    }
    m_frameFollowsText = TRUE;
    m_textRect = RECT{};
    m_orgPoint = m_font.m_size;
    ApplyPanel(VX_TEXT_PART_LAYOUT, 0, GetTextPanel());
    // Set after ApplyPanel, so the new object gets these values whatever layout the panel brought.
    // m_frameFollowsText is TRUE while the panel is applied and drops to FALSE before SetRect
    // takes over the source's rectangle.
    m_control = VX_FIXEDFRAME;
    m_shrink = TRUE;
    m_aspectNormal = TRUE;
    m_autoLF = FALSE;
    m_clipFrame = FALSE;
    m_frameFollowsText = FALSE;
    if (source)
        SetRect(source->m_rect);
}

// The codes of editing; 0 for the others, which the caller passes on. The blank-object codes
// (16, 36, 41) keep the base answers that groups, lbl lists and layout styles prune by; the
// text tool asks IsBlankNew itself.
INT_PTR CTextObj::QueryEditState(VxQuery code, LPARAM arg, void* out, BOOL& answered)
{
    // Presumes an answer; the default case takes it back. A returned 0 with answered TRUE is thus
    // a real "no" and not an unknown code.
    answered = TRUE;
    const BOOL editable = !(m_lock & VX_LOCK_TEXT);
    switch (code) {
    case VxQuery::PasteFormat:
    case VxQuery::PastePicture:
        return PickClipboardFormat(UINT(arg), static_cast<COleDataObject*>(out));
    case VxQuery::TextEditable:
        return editable ? 1 : 0;
    case VxQuery::Editing:
        return m_editing;
    case VxQuery::HasTextSelection:
        LoadSelection();
        return m_selStart != m_selEnd ? 1 : 0;
    case VxQuery::HasNumbering:
        return m_numAreas.IsEmpty() ? 0 : 1;
    case VxQuery::CanSetNumbering:
        LoadSelection();
        // A merge field refuses numbering without asking CanSetNumbering.
        return m_mergeField ? 0 : CanSetNumbering();
    case VxQuery::FieldTypes:
        return editable ? VX_FIELDS_LONG_TEXT : 0;
    case VxQuery::BoundToField:
        return (m_mergeField || QueryInnerObjects(VxQuery::BoundToField, 0, nullptr)) ? 1 : 0;
    case VxQuery::ContentsChanged:
        if (m_avoidImage) {
            // The old rectangles are copied because CollectAvoidRects works on m_areaRects itself.
            // Two against three counts as changed at once; with equal counts they are compared by
            // position, so the same rectangles in another order also cause a new layout.
            CArray<CRect, const CRect&> old;
            old.Copy(m_areaRects);
            CollectAvoidRects();
            bool changed = old.GetSize() != m_areaRects.GetSize();
            for (INT_PTR i = 0; !changed && i < old.GetSize(); ++i)
                changed = !EqualRect(&old[i], &m_areaRects[i]);
            if (changed) {
                Invalidate(nullptr);
                RecalcLayout(1, 1, 0);
            }
        }
        return 0;
    case VxQuery::KeepsAspect:
        return m_aspectNormal ? 0 : 1;
    case VxQuery::AcceptsPaste:
        return QueryInnerObjects(VxQuery::AcceptsPaste, arg, out);
    case VxQuery::NumberingState:
        LoadSelection();
        return GetNumberingState();
    case VxQuery::HasInnerObjects:
        // Locked text answers 0 even when its runs hold inner objects.
        if (!editable)
            return 0;
        for (POSITION pos = m_runs.GetHeadPosition(); pos;)
            if (RunOf(m_runs, pos)->m_pInner)
                return 1;
            else
                m_runs.GetNext(pos);
        return 0;
    default:
        answered = FALSE;
        return 0;
    }
}

// Turns field runs into characters, then brings the plain text, display runs, layout and caret
// into line with the changed runs. The order matters, as the later steps work on the runs left
// here.
void CTextObj::SetLock(DWORD lock)
{
    m_lock = lock;
    // Embedded database fields become their text.
    bool flattened = false;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        auto* inner = dynamic_cast<CTextObj*>(run->m_pInner);
        // A field run is a single placeholder character whose inner object is a text object with a
        // merge field of its own. Other runs, pictures included, stay as they are.
        if (run->GetSize() != 1 || run->GetAt(0) != VX_INNER_OBJECT_CHAR || !inner || !inner->m_mergeField)
            continue;
        CString text;
        inner->GetText(text, 0);
        // Runs break lines with a lone CR: "a\r\nb", four characters, goes in as the three of
        // "a\rb".
        text.Replace(u"\r\n", u"\r");
        const CVxFontInfo font = run->m_font;
        run->Delete(0, 1); // deletes the inner object
        // Cleared because other walks over the runs follow this pointer when it is set.
        run->m_pInner = nullptr;
        run->Insert(0, text.GetString(), text.GetLength());
        run->SetFont(font, -1);
        flattened = true;
    }
    if (flattened) {
        // Runs emptied by an empty field go.
        for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
            // GetNext moves pos on before the removal, so the loop does not continue from a freed
            // list node. RemoveAt drops just the pointer; the run is deleted separately.
            const POSITION here = pos;
            CVxString* run = RunOf(m_runs, pos);
            m_runs.GetNext(pos);
            if (run->GetSize() == 0) {
                m_runs.RemoveAt(here);
                delete run;
            }
        }
    }
    SyncPlainText();
    if (!m_nullBlock) {
        CString text;
        GetText(text, 0);
        text.Replace(u"\r\n", u"\r");
        m_plainText = text;
    }
    m_draggedFrame = FALSE;
    BuildDisplayRuns(m_runs, m_displayRuns, TRUE);
    RecalcLayout(1, 1, 0);
    // Old positions no longer fit once fields expand: one placeholder replaced by five characters
    // shifts what follows by four. So the selection collapses to the end of the text.
    m_caretPos = m_selStart = m_selEnd = m_textLength;
    StoreSelection();
    if (m_editing && m_document)
        UpdateCaret(m_document->GetFirstLabelView());
    Invalidate(nullptr);
}

// A merge field takes the record's value itself; other text passes the record on to the bound
// objects inside its runs.
void CTextObj::ApplyMergeRecord(CDBMerge* merge, BOOL captionMode)
{
    if (m_mergeField) {
        CString text;
        if (merge)
            merge->GetFieldText(text, m_mergeField, 0, 1);
        const VxMergeValue value = std::u16string(text.GetString());
        // The same value in the same caption mode needs no new layout. Without a merge source the
        // value compared is empty text.
        if (value == m_mergeValue && int(captionMode) == m_mergeCaption)
            return;
        m_mergeValue = value;
        m_mergeCaption = int(captionMode);
        CFontObj::ApplyMergeRecord(merge, captionMode);
        if (m_avoidImage) {
            CollectAvoidRects();
            // With rectangles to avoid, the frame is fitted under top alignment, and the object's
            // own alignment is put back afterwards.
            const int saved = m_verticalAlignment;
            if (!m_areaRects.IsEmpty())
                m_verticalAlignment = VX_VALIGN_TOP;
            FitFrameToText();
            m_verticalAlignment = saved;
        }
        if (m_editing && m_document && vx::GetTextEditViewHooks().sendCommand)
            if (CVxView* view = m_document->GetFirstLabelView())
                vx::GetTextEditViewHooks().sendCommand(view, VX_ID_REFRESH_TEXT_EDIT);
        return;
    }
    if (m_lock & VX_LOCK_TEXT)
        return;
    bool took = false;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        CVxString* run = RunOf(m_runs, pos);
        m_runs.GetNext(pos);
        CVxObj* inner = run->m_pInner;
        if (!inner || !inner->IsBoundToField())
            continue;
        // A field the binding no longer lists has no value to show: the fields become text.
        if (merge && !merge->m_store.m_lists.empty() && merge->GetFieldIndex(inner->m_mergeField) < 0) {
            // SetLock rewrites the runs and may delete emptied ones, so pos can no longer be
            // trusted and the loop has to end here.
            SetLock(VX_FIELDS_TEXT);
            break;
        }
        inner->ApplyMergeRecord(merge, captionMode);
        RecalcLayout(1, 1, 0);
        took = true;
    }
    // Linked text is updated once after the loop, and just when a field took the record and this
    // object is the parent of the link.
    if (took && m_document && (m_linkStatus & VX_LINK_PARENT))
        m_document->PropagateLinkedText(this);
}

BOOL CTextObj::IsPointInField(CPoint point)
{
    for (POSITION pos = m_displayRuns.GetHeadPosition(); pos;) {
        const CVxString* run = RunOf(m_displayRuns, pos);
        m_displayRuns.GetNext(pos);
        if (!run->m_pInner || !run->m_pInner->IsBoundToField())
            continue;
        // PtInRect finds nothing in a rectangle whose left exceeds its right, so 50 to 10 is first
        // turned into 10 to 50. The right and bottom edges count as outside.
        CRect r(run->m_pInner->m_rect);
        r.NormalizeRect();
        if (r.PtInRect(point))
            return TRUE;
    }
    return FALSE;
}
