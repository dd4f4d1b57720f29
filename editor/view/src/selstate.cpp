/*
 * Records which text is being edited in place and which table has selected cells, and moves that
 * state along when another view becomes active. Each selection object holds its own text or table,
 * while one shared structure names the current ones and maps every registered object back to its
 * selection. Setting an object registers it, and activating a view registers it again for that
 * view. The pointers are not owned, so an object that goes away has to be reported through
 * ForgetObject, or they would dangle.
 */
#include "vx/view/selstate.h"

#include "vx/document/layoutpage.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/tableobj.h"
#include "vx/document/frameservices.h"
#include "vx/textobj/textobj.h"
#include "vx/view/vxview.h"

#include <unordered_map>

IMPLEMENT_DYNAMIC(CSelectText, CObject)
IMPLEMENT_DYNAMIC(CSelectTable, CObject)

namespace {

struct SelectionGlobals {
    CVxObj* editedText = nullptr;
    BOOL activated = FALSE;
    CVxObj* cellTable = nullptr;
    int tool = 0;
    BOOL locked = FALSE;
    // The back references of the edited texts and the selected tables.
    std::unordered_map<const CVxObj*, CSelectText*> textOwners;
    // Each map holds one owner per object, so a later registration replaces the earlier one.
    std::unordered_map<const CVxObj*, CSelectTable*> tableOwners;
};

// Built on first use, so it is ready even for callers that run during static initialisation.
SelectionGlobals& G()
{
    static SelectionGlobals g;
    return g;
}

// A null owner removes the entry, whoever registered it. Callers that give up their own claim
// therefore compare TextOwner with themselves first.
void SetTextOwner(const CVxObj* text, CSelectText* owner)
{
    if (!text)
        return;
    if (owner)
        G().textOwners[text] = owner;
    else
        G().textOwners.erase(text);
}

void SetTableOwner(const CVxObj* table, CSelectTable* owner)
{
    if (!table)
        return;
    if (owner)
        G().tableOwners[table] = owner;
    else
        G().tableOwners.erase(table);
}

CVxView* AsLabelView(CView* view) { return DYNAMIC_DOWNCAST(CVxView, view); }

// The text is still one of the active page's objects.
bool OnActivePage(CVxView* view, CVxObj* text)
{
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    return doc && doc->GetActivePage() && doc->GetActivePage()->m_objects.FindObj(text);
}

void PostCellSelectionChanged()
{
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->PostToPropertyBars(VXM_OBJECT_CHANGED, 0, 0);
}

} // namespace

namespace vx {
CVxObj* EditedText() { return G().editedText; }
void SetEditedText(CVxObj* text) { G().editedText = text; }
// Returns a reference, so the same function serves for reading and for setting, as ActivateEdit
// does.
BOOL& InPlaceEditActivated() { return G().activated; }
CVxObj* CellModeTable() { return G().cellTable; }
void SetCellModeTable(CVxObj* table) { G().cellTable = table; }
CSelectText* TextOwner(const CVxObj* text)
{
    // Uses find, because the index operator would add an empty entry for each text asked about.
    auto it = G().textOwners.find(text);
    return it == G().textOwners.end() ? nullptr : it->second;
}
CSelectTable* TableOwner(const CVxObj* table)
{
    auto it = G().tableOwners.find(table);
    return it == G().tableOwners.end() ? nullptr : it->second;
}
// Drops every reference to the object held here and in its registered selections. The pointer is
// only compared and used as a key, not followed.
void ForgetObject(const CVxObj* obj)
{
    if (!obj)
        return;
    // The owner may have moved on to another text, so its fields are cleared only if they still
    // name this one. This has to happen before the map entry is erased, since the owner is found
    // through it.
    if (CSelectText* owner = TextOwner(obj); owner && owner->m_pTextObj == obj) {
        owner->m_pTextObj = nullptr;
        owner->m_pTable = nullptr;
        owner->m_bActive = FALSE;
    }
    if (CSelectTable* owner = TableOwner(obj); owner && owner->m_pTable == obj) {
        owner->m_pTable = nullptr;
        owner->m_nAnchor = owner->m_nEnd = 0;
    }
    G().textOwners.erase(obj);
    G().tableOwners.erase(obj);
    if (G().editedText == obj)
        G().editedText = nullptr;
    if (G().cellTable == obj)
        G().cellTable = nullptr;
}

BOOL IsTableObject(const CObject* obj)
{
    // The class is looked up by name at run time, and derived classes count as tables too. The
    // answer is FALSE if no class of that name is registered.
    const CRuntimeClass* table = CRuntimeClass::FromName("CTableObj");
    return obj && table && obj->IsKindOf(table);
}
int& CurrentTool() { return G().tool; }
BOOL& ToolLocked() { return G().locked; }
} // namespace vx

// ---- in-place text ---------------------------------------------------------------------

CSelectText::~CSelectText()
{
    // Another view's selection may have registered the same text since, and its entry must stay.
    if (m_pTextObj && vx::TextOwner(m_pTextObj) == this)
        SetTextOwner(m_pTextObj, nullptr);
    if (vx::EditedText() == m_pTextObj && m_pTextObj)
        vx::SetEditedText(nullptr);
}

// Ends the editing of the old text and begins with the new one; null only ends it. Passing the
// text already held also ends its editing and starts again.
void CSelectText::SetTextObj(CVxObj* text, CVxObj* table)
{
    if (CVxObj* old = m_pTextObj) {
        if (vx::TextOwner(old) == this)
            SetTextOwner(old, nullptr);
        // Its editing ends: a style chosen later goes to its whole text, not to a selection.
        if (auto* t = DYNAMIC_DOWNCAST(CTextObj, old)) {
            t->m_selStart = t->m_selEnd = t->m_caretPos;
            t->EndEditAndInvalidate();
        } else {
            old->Invalidate(nullptr);
        }
    }
    m_pTextObj = text;
    m_bActive = FALSE;
    // If the caller names no table, a text inside a table cell finds it through its parent group.
    if (!table && text && text->m_parentGroup && vx::IsTableObject(text->m_parentGroup))
        table = text->m_parentGroup;
    m_pTable = text ? table : nullptr;
    vx::SetEditedText(text);
    m_nSelStart = m_nSelEnd = m_nAnchor = 0;
    if (!text)
        return;
    CVxView* active = GetActiveVxView();
    // The registered owner is the active view's selection, which need not be this object. This
    // object is used only when no view is active.
    SetTextOwner(text, active ? &active->m_selectText : this);
    if (auto* t = DYNAMIC_DOWNCAST(CTextObj, text)) {
        m_nSelStart = t->m_selStart;
        m_nSelEnd = t->m_selEnd;
        m_nAnchor = t->m_caretPos;
    }
}

void CSelectText::Draw(CDC* dc, BOOL noHighlight)
{
    auto* t = DYNAMIC_DOWNCAST(CTextObj, m_pTextObj);
    if (!t || !dc)
        return;
    // A selection made backwards has its start after its end, so the two are ordered first: 9 and
    // 4 highlight 4 to 9.
    if (!noHighlight && m_nSelStart != m_nSelEnd)
        t->DrawRangeHighlight(dc, std::min(m_nSelStart, m_nSelEnd), std::max(m_nSelStart, m_nSelEnd), FALSE);
    // The editing frame: the text's rectangle outlined in a dotted pen.
    CPen pen(PS_DOT, 0, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    // The null brush keeps Rectangle from filling over the text.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&t->m_rect);
    // The old pen must be back in place before the local pen is destroyed, as GDI does not delete
    // a pen that is still selected.
    dc->SelectObject(oldPen);
    if (oldBrush)
        dc->SelectObject(static_cast<CBrush*>(oldBrush));
}

void CSelectText::Invalidate(CVxView* view)
{
    if (m_pTextObj && view)
        m_pTextObj->Invalidate(view);
}

void CSelectText::ActivateEdit(CVxView* view, BOOL switchTool)
{
    if (!m_pTextObj || !view)
        return;
    // The text is redrawn (the text tool places its caret with it).
    m_pTextObj->Invalidate(view);
    const int tool = vx::CurrentTool();
    // With tool 8 or 9 current no switch is needed. SendMessage returns only after the command is
    // handled, so the edit is marked active after the tool has changed.
    if (switchTool && tool != 8 && tool != 9 && view->GetSafeHwnd())
        view->SendMessage(WM_COMMAND, VX_ID_TEXT_ENTRY);
    m_bActive = TRUE;
    vx::InPlaceEditActivated() = TRUE;
}

void CSelectText::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    if (activate) {
        if (m_pTextObj) {
            const int tool = vx::CurrentTool();
            if (tool != 8 && tool != 9 && m_pView && m_pView->GetSafeHwnd())
                m_pView->SendMessage(WM_COMMAND, VX_ID_TEXT_ENTRY);
            // The same text may have been registered for another view, so the view being activated
            // claims it again.
            SetTextOwner(m_pTextObj, this);
            Invalidate(m_pView);
        }
        vx::SetEditedText(m_pTextObj);
        return;
    }
    CVxView* gone = AsLabelView(deactivated);
    CVxObj* edited = vx::EditedText();
    auto* blank = DYNAMIC_DOWNCAST(CTextObj, edited);
    // A new text that is still blank stays the edited one when the user goes to another view,
    // provided that it is still on the page. When both arguments name the same view, it is not
    // kept.
    const bool keep = gone && deactivated != activated && blank && blank->IsBlankNew() && OnActivePage(gone, edited);
    if (keep)
        gone->CancelTool();
    else
        vx::SetEditedText(nullptr);
    if (gone) {
        HideViewCaret(gone);
        Invalidate(gone);
    }
}

// ---- table cells -----------------------------------------------------------------------

CSelectTable::~CSelectTable() { SetTable(nullptr); }

// Takes a table or null; any other object is treated as null. Entries that name another owner or
// another table are left alone, and the cell ids are not changed here.
void CSelectTable::SetTable(CVxObj* table)
{
    if (m_pTable && vx::TableOwner(m_pTable) == this)
        SetTableOwner(m_pTable, nullptr);
    if (vx::CellModeTable() == m_pTable && m_pTable && (!table || table != m_pTable))
        vx::SetCellModeTable(nullptr);
    if (table && vx::IsTableObject(table)) {
        m_pTable = table;
        vx::SetCellModeTable(table);
        SetTableOwner(table, this);
    } else {
        m_pTable = nullptr;
    }
}

// Starts a range of one cell. Cell 0 stands for no cell and lets go of the table, while choosing
// another cell of the same table keeps its registration.
void CSelectTable::Select(CVxObj* table, int cell)
{
    m_nAnchor = m_nEnd = cell;
    if (cell == 0)
        SetTable(nullptr);
    else if (table != m_pTable)
        SetTable(table);
    PostCellSelectionChanged();
}

// Moves only the far end of the range; the anchor stays where the selection began.
void CSelectTable::SetEnd(int cell)
{
    m_nEnd = cell;
    PostCellSelectionChanged();
}

void CSelectTable::CollapseToAnchor(CVxView* view)
{
    SetEnd(m_nAnchor);
    if (view)
        Invalidate(view);
}

void CSelectTable::Normalize()
{
    // A cell id inside a spanning cell becomes the id of the spanning cell itself.
    auto* table = dynamic_cast<CTableObj*>(m_pTable);
    if (!table)
        return;
    // Both ends are converted, so ids of different places within one spanning cell become equal.
    // An id without a cell is left as it is.
    for (int* id : {&m_nAnchor, &m_nEnd})
        if (const CTableCell* cell = table->GetCellByIndex(*id))
            *id = table->MakeCellId(cell->m_column, cell->m_row);
}

BOOL CSelectTable::IsRangeValid() const { return HasSelection(); }

// The rectangle is that of the whole table, not of the selected cells. It is filled in even if the
// result is FALSE because no cell is selected, and is empty without a table.
BOOL CSelectTable::GetSelectionRect(RECT& rect) const
{
    rect = RECT{};
    if (!m_pTable)
        return FALSE;
    rect = m_pTable->m_rect;
    return HasSelection();
}

void CSelectTable::Draw(CDC* dc)
{
    if (!HasSelection() || !dc)
        return;
    RECT r;
    // Inverting a second time restores the pixels, so the highlight must be drawn once per
    // repaint.
    if (GetSelectionRect(r))
        dc->InvertRect(&r);
}

void CSelectTable::Invalidate(CVxView* view)
{
    if (m_pTable && view)
        m_pTable->Invalidate(view);
}

void CSelectTable::OnActivateView(BOOL activate, CView* /*activated*/, CView* deactivated)
{
    if (activate) {
        const int tool = vx::CurrentTool();
        if (m_pTable) {
            if (tool != 10 && m_pView && m_pView->GetSafeHwnd())
                m_pView->SendMessage(WM_COMMAND, VX_ID_TABLE_CELL_MODE);
            SetTableOwner(m_pTable, this);
            Invalidate(m_pView);
        } else if (tool == 10 && m_pView && m_pView->GetSafeHwnd()) {
            m_pView->SendMessage(WM_COMMAND, VX_ID_SELECT_TOOL);
        }
        // Set after the commands above have run, so the shared value ends up naming this view's
        // table, or null if it has none.
        vx::SetCellModeTable(m_pTable);
        return;
    }
    // Only the shared value is cleared. m_pTable keeps the table, so the selection comes back when
    // this view is activated again.
    vx::SetCellModeTable(nullptr);
    if (CVxView* gone = AsLabelView(deactivated))
        Invalidate(gone);
}
