// The view's part of the document's text command: the text settings applied to the edited
// text or to the selected texts.
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/tableobj.h"
#include "vx/view/selstate.h"
#include "vx/view/vxview.h"
#include "vx/textobj/textobj.h"

#include <vector>

namespace {

// The text parts of a view mask (-1: all of them).
UINT TextParts(UINT mask) { return mask == UINT(-1) ? VX_TEXT_PART_ALL : (mask & VX_TEXT_PART_ALL); }

void ApplyToText(CVxDoc* doc, CVxObj* obj, int* code, UINT mask, int part, CVxPanel* panel)
{
    if (doc)
        doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, code);
    if (obj->LoadStyleFromPanel(TextParts(mask), part, panel)) {
        obj->Invalidate(nullptr);
        if (doc)
            doc->SetModifiedFlag(TRUE);
    }
}

} // namespace

int CVxView::ApplyTextStyleToEditedText(UINT mask, int part, CVxPanel* panel)
{
    // Any text edited in place takes it, also one whose edit is not active yet (a new text
    // being typed); the edit is active afterwards.
    auto* text = DYNAMIC_DOWNCAST(CTextObj, m_selectText.m_pTextObj);
    if (!text || !(mask & 0xF0000308u))
        return 0;
    HideViewCaret(this);
    int code = 405;
    ApplyToText(DYNAMIC_DOWNCAST(CVxDoc, GetDocument()), text, &code, mask, part, panel);
    m_selectText.ActivateEdit(this, TRUE);
    return 1;
}

int CVxView::ApplyTextStyleToSelection(UINT mask, int part, CVxPanel* panel)
{
    if (!(mask & 0x70000300u))
        return 0;
    auto* doc = DYNAMIC_DOWNCAST(CVxDoc, GetDocument());
    int code = 404;
    std::vector<CVxObj*> selected;
    for (POSITION pos = m_selection.GetHeadPosition(); pos;)
        selected.push_back(reinterpret_cast<CVxObj*>(m_selection.GetNext(pos)));
    for (CVxObj* obj : selected) {
        if (obj->IsKindOf(RUNTIME_CLASS(CTextObj))) {
            ApplyToText(doc, obj, &code, mask, part, panel);
        } else if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
            // A table in cell editing gives its selected cells, else all of them.
            CVxObjList cells;
            ITableTool* tool = vx::ActiveTableTool();
            if (tool && m_nHandleMode == 2 && table == vx::CellModeTable() && m_selectTable.HasSelection())
                tool->CollectSelectedCellObjects(cells);
            else
                table->GetRangeRect(cells, nullptr);
            for (POSITION c = cells.GetHeadPosition(); c;)
                if (CVxObj* cell = cells.GetNextObj(c); cell->IsKindOf(RUNTIME_CLASS(CTextObj)))
                    ApplyToText(doc, cell, &code, mask, part, panel);
            cells.RemoveAll();
        }
    }
    return 1;
}
