// The table's model: cells, cell ids, lookup, normalisation, copies, styles and the panel.
#include "vx/objects/tableobj.h"

#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/object/archive.h"
#include "vx/objects/grpobj.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <vector>

IMPLEMENT_SERIAL(CTableObj, CVxObj, 0)
IMPLEMENT_SERIAL(CTableCell, CObject, 0)
IMPLEMENT_DYNCREATE(CTablePanel, CVxPanel)

namespace {

constexpr const char16_t* kPanelSection = u"Objects\\Table";

// Both pointers are process-wide and null until set; this code stores them and does not delete
// them. ResolveTableView returns null while there is no resolver, so callers must check.
ITableView* (*g_viewResolver)(CVxView*) = nullptr;
ITableTool* g_tableTool = nullptr;

int ClampCount(int n) { return std::clamp(n, 1, 100); }

} // namespace

void vx::SetTableViewResolver(ITableView* (*resolver)(CVxView*)) { g_viewResolver = resolver; }

ITableView* vx::ResolveTableView(CVxView* view) { return g_viewResolver && view ? g_viewResolver(view) : nullptr; }

void vx::SetActiveTableTool(ITableTool* tool) { g_tableTool = tool; }

ITableTool* vx::ActiveTableTool() { return g_tableTool; }

// ---- panel ----------------------------------------------------------------------------------

void CTablePanel::Serialize(CArchive& ar)
{
    CVxPanel::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(m_columns) << WORD(m_rows) << WORD(m_autoSize) << WORD(m_keepSize);
        return;
    }
    WORD c = 0, r = 0, a = 0, k = 0;
    ar >> c >> r >> a >> k;
    // The cast through short makes words above 32767 negative: 65535 becomes -1 and is clamped to
    // 1, while 300 is clamped to 100.
    m_columns = ClampCount(short(c));
    m_rows = ClampCount(short(r));
    m_autoSize = a ? 1 : 0;
    m_keepSize = k ? 1 : 0;
}

void CTablePanel::SaveDefaults()
{
    // Only the table's own values: the common pen and brush are not this panel's to write.
    const auto& p = vx::CurrentProfile();
    p.WriteProfileInt(kPanelSection, u"NumClm", m_columns);
    p.WriteProfileInt(kPanelSection, u"NumRow", m_rows);
    p.WriteProfileInt(kPanelSection, u"AutoSize", m_autoSize);
    p.WriteProfileInt(kPanelSection, u"KeepSize", m_keepSize);
}

void CTablePanel::LoadDefaults()
{
    const auto& p = vx::CurrentProfile();
    // Missing entries give a table of 2 by 2 with auto size off and keep size on.
    m_columns = ClampCount(int(p.GetProfileIntW(kPanelSection, u"NumClm", 2)));
    m_rows = ClampCount(int(p.GetProfileIntW(kPanelSection, u"NumRow", 2)));
    m_autoSize = p.GetProfileIntW(kPanelSection, u"AutoSize", 0) ? 1 : 0;
    m_keepSize = p.GetProfileIntW(kPanelSection, u"KeepSize", 1) ? 1 : 0;
    CVxPanel::LoadDefaults();
}

CTablePanel* GetTablePanel()
{
    if (auto* panel = static_cast<CTablePanel*>(vx::FindPanelExact(RUNTIME_CLASS(CTablePanel))))
        return panel;
    // Created on first use. The defaults are loaded before the panel is added, so a lookup does
    // not find it half set up.
    auto* panel = new CTablePanel;
    panel->LoadDefaults();
    vx::AddPanel(panel);
    return panel;
}

// ---- cells ----------------------------------------------------------------------------------

CTableCell::~CTableCell() { DeleteObject(); }

// The copy gets its own object, but m_table still points at the source table and a copied text is
// given no owner here. The caller has to call SetTable, as CTableObj::Clone does.
CTableCell* CTableCell::Clone()
{
    auto* c = new CTableCell(m_column, m_row);
    c->m_spanX = m_spanX;
    c->m_spanY = m_spanY;
    c->m_brushStyle = m_brushStyle;
    c->m_brushColor = m_brushColor;
    c->m_patternId = m_patternId;
    c->m_backColor = m_backColor;
    c->m_table = m_table;
    c->m_object = CloneObject();
    return c;
}

// Takes over obj and deletes what the cell held. Attaching the same object again must return
// early, or it would be deleted and then stored.
void CTableCell::AttachObject(CVxObj* obj)
{
    if (obj == m_object)
        return;
    DeleteObject();
    m_object = obj;
    if (obj && m_table && m_table->m_document)
        obj->SetDocument(m_table->m_document);
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, obj))
        text->m_cellOwner = m_table;
}

// Hands the object over without deleting it, so the caller must now look after it. A text loses
// its back pointer, which would otherwise still lead to this table.
CVxObj* CTableCell::DetachObject()
{
    CVxObj* obj = m_object;
    m_object = nullptr;
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, obj))
        text->m_cellOwner = nullptr;
    return obj;
}

BOOL CTableCell::DeleteObject()
{
    if (!m_object)
        return FALSE;
    CVxObj* obj = m_object;
    // Cleared before Delete, so that code running inside that call finds the cell already empty.
    m_object = nullptr;
    obj->Delete();
    return TRUE;
}

CVxObj* CTableCell::CloneObject() const { return m_object ? m_object->Clone() : nullptr; }

void CTableCell::SetTable(CTableObj* table)
{
    m_table = table;
    if (m_object && table && table->m_document)
        m_object->SetDocument(table->m_document);
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, m_object))
        text->m_cellOwner = table;
}

// A cell has a single object slot. A second object turns the content into a group, and later ones
// join that group.
void CTableCell::AddObject(CVxObj* obj)
{
    if (!obj)
        return;
    if (!m_object) {
        AttachObject(obj);
        return;
    }
    auto* group = DYNAMIC_DOWNCAST(CGrpObj, m_object);
    if (!group) {
        group = new CGrpObj;
        group->AddMember(m_object);
        m_object = group;
    }
    if (m_table && m_table->m_document)
        group->SetDocument(m_table->m_document);
    // The new object keeps its offset from the group's top-left corner.
    CRect g(group->m_rect), o(obj->m_rect);
    g.NormalizeRect();
    o.NormalizeRect();
    // Brings obj's top-left corner onto the group's: with the group at left 100 and obj at left
    // 250 it moves by -150. Both rectangles are normalised first, since a flipped one would give
    // the wrong corner.
    obj->MoveBy(g.left - o.left, g.top - o.top);
    group->AddMember(obj);
}

// Returns null when the cell holds something other than text, even with create set, so existing
// content is not replaced.
CTextObj* CTableCell::GetTextObj(BOOL create)
{
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, m_object))
        return text;
    if (m_object || !create)
        return nullptr;
    return CreateTextObj(FALSE, FALSE);
}

void CTableCellList::DeleteAll()
{
    while (!IsEmpty())
        delete RemoveHead();
}

// ---- construction and copies ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTableObj, CVxObj)
    ON_UPDATE_COMMAND_UI_RANGE(36000, 36009, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI_RANGE(36020, 36023, OnUpdateCommand)
    {WM_COMMAND, CN_COMMAND, 36000u, 36009u, nullptr,
     [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL { return static_cast<CTableObj*>(t)->OnCommand(a.nID); }},
    {WM_COMMAND, CN_COMMAND, 36020u, 36023u, nullptr,
     [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL { return static_cast<CTableObj*>(t)->OnCommand(a.nID); }},
END_MESSAGE_MAP()

CTableObj::CTableObj() { LoadStyleFromPanel(UINT(-1), 0, nullptr); }

// Takes the counts and flags from the panel but makes no cells; NormalizeCells adds those.
CTableObj::CTableObj(const RECT& r) : CVxObj(r) { LoadStyleFromPanel(UINT(-1), 0, nullptr); }

CTableObj::~CTableObj() { DeleteAllCells(); }

// SetTable moves each copied cell, and a text in it, from the source table to t. The cells keep
// their list order, on which NormalizeCellList and the first-match searches depend. The cell
// selection is not carried over.
CVxObj* CTableObj::Clone()
{
    auto* t = new CTableObj;
    static_cast<CVxObj&>(*t) = *this;
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* c = m_cells.GetNext(pos)->Clone();
        c->SetTable(t);
        t->m_cells.AddTail(c);
    }
    t->m_columns = m_columns;
    t->m_rows = m_rows;
    t->m_autoSize = m_autoSize;
    t->m_keepSize = m_keepSize;
    t->m_columnGrid.Copy(m_columnGrid);
    t->m_rowGrid.Copy(m_rowGrid);
    t->m_currentCellId = m_currentCellId;
    return t;
}

void CTableObj::GetTypeName(CString& text)
{
    text = vx::LoadStringOrEmpty(IDS_TABLE_TYPE);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

CVxPanel* CTableObj::GetPanel() { return GetTablePanel(); }

UINT CTableObj::HasStyle(UINT mask) { return mask & 0x303F; }

// The table values are copied whatever the mask is, while the base style needs -1 or a mask
// without the top bit. The cell list is not adapted to the new counts here.
BOOL CTableObj::CopyStyleFrom(CVxObj* src, UINT mask)
{
    BOOL result = FALSE;
    if (mask == UINT(-1) || !(mask & 0x80000000u))
        result = CVxObj::CopyStyleFrom(src, mask);
    if (auto* from = DYNAMIC_DOWNCAST(CTableObj, src)) {
        m_columns = from->m_columns;
        m_rows = from->m_rows;
        m_autoSize = from->m_autoSize;
        m_keepSize = from->m_keepSize;
        result = TRUE;
    }
    return result;
}

// The mask 0x80000000 alone selects the table values, -1 selects them and the base style, and
// other masks select the base style only. SaveStyleToPanel splits the same way. A null panel
// stands for the one from GetPanel.
BOOL CTableObj::LoadStyleFromPanel(UINT mask, int colourSel, CVxPanel* panel)
{
    BOOL result = FALSE;
    if (mask != 0x80000000u)
        result = CVxObj::LoadStyleFromPanel(mask, colourSel, panel);
    if (mask == UINT(-1) || mask == 0x80000000u) {
        auto* tables = DYNAMIC_DOWNCAST(CTablePanel, panel ? panel : GetPanel());
        if (tables) {
            m_columns = ClampCount(tables->m_columns);
            m_rows = ClampCount(tables->m_rows);
            m_autoSize = tables->m_autoSize ? TRUE : FALSE;
            m_keepSize = tables->m_keepSize ? TRUE : FALSE;
            result = TRUE;
        }
    }
    // Runs whatever the mask is. An inside-frame pen keeps a thick border within the rectangle
    // instead of centring it on the edge; a null pen stays null, so a table without lines does not
    // gain any.
    if (m_logPen.lopnStyle != UINT(PS_NULL))
        m_logPen.lopnStyle = PS_INSIDEFRAME;
    return result;
}

BOOL CTableObj::SaveStyleToPanel(UINT mask, int colourSel, CVxPanel* panel)
{
    BOOL result = FALSE;
    if (mask != 0x80000000u)
        result = CVxObj::SaveStyleToPanel(mask, colourSel, panel);
    if (mask == UINT(-1) || mask == 0x80000000u) {
        auto* tables = DYNAMIC_DOWNCAST(CTablePanel, panel ? panel : GetPanel());
        if (tables) {
            tables->m_columns = m_columns;
            tables->m_rows = m_rows;
            tables->m_autoSize = m_autoSize ? 1 : 0;
            tables->m_keepSize = m_keepSize ? 1 : 0;
            result = TRUE;
        }
    }
    return result;
}

void CTableObj::SetDocument(CVxDoc* doc)
{
    CVxObj::SetDocument(doc);
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        if (CVxObj* obj = m_cells.GetNext(pos)->m_object)
            obj->SetDocument(doc);
}

BYTE CTableObj::SetInsertMark(BYTE mark)
{
    for (POSITION pos = m_cells.GetHeadPosition(); pos;)
        if (CVxObj* obj = m_cells.GetNext(pos)->m_object)
            obj->SetInsertMark(mark);
    return CVxObj::SetInsertMark(mark);
}

// ---- ids and lookup -------------------------------------------------------------------------

CPoint CTableObj::DecodeCellId(int code) const
{
    // Ids run row by row: with 3 columns, the first id plus 4 gives column 4 % 3 + 1 = 2 and row 4
    // / 3 + 1 = 2. An id therefore changes its meaning when m_columns changes. Invalid ids give
    // 0,0, which FindCell rejects.
    if (code < VX_TABLE_FIRST_CELL_ID || m_columns < 1)
        return CPoint(0, 0);
    return CPoint((code - VX_TABLE_FIRST_CELL_ID) % m_columns + 1, (code - VX_TABLE_FIRST_CELL_ID) / m_columns + 1);
}

// There is one line more than there are columns or rows. With 3 columns and 2 rows, codes 9 to 12
// are column lines and 13 to 15 row lines, so the codes shift with the counts.
int CTableObj::GetHitKind(int code) const
{
    if (code == 0)
        return VX_TABLE_HIT_NONE;
    if (code >= 1 && code <= 8)
        return VX_TABLE_HIT_RESIZE;
    if (code >= 9 && code <= 9 + m_columns)
        return VX_TABLE_HIT_COLUMN_LINE;
    if (code >= 10 + m_columns && code <= 10 + m_columns + m_rows)
        return VX_TABLE_HIT_ROW_LINE;
    if (code >= VX_TABLE_FIRST_CELL_ID)
        return VX_TABLE_HIT_CELL;
    return VX_TABLE_HIT_OTHER;
}

// Leaves out the table's outer edges: with 3 columns and 2 rows only codes 10, 11 and 14 are inner
// lines.
BOOL CTableObj::IsInnerLine(int code) const
{
    switch (GetHitKind(code)) {
    case VX_TABLE_HIT_COLUMN_LINE: return code > 9 && code < 9 + m_columns;
    case VX_TABLE_HIT_ROW_LINE: return code > 10 + m_columns && code < 10 + m_columns + m_rows;
    default: return FALSE;
    }
}

// With covering set, a position inside a merged cell finds that cell; otherwise only the cell's
// own column and row match.
CTableCell* CTableObj::FindCell(int x, int y, BOOL covering) const
{
    if (x < 1 || y < 1 || x > m_columns || y > m_rows)
        return nullptr;
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* c = m_cells.GetNext(pos);
        if (covering ? c->Covers(x, y) : (c->m_column == x && c->m_row == y))
            return c;
    }
    return nullptr;
}

CTableCell* CTableObj::GetCellByIndex(int id) const
{
    const CPoint p = DecodeCellId(id);
    return FindCell(p.x, p.y, TRUE);
}

CTableCell* CTableObj::GetCellOfObject(const CVxObj* obj) const
{
    if (!obj)
        return nullptr;
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* c = m_cells.GetNext(pos);
        if (c->m_object == obj)
            return c;
    }
    return nullptr;
}

int CTableObj::GetCellIdByPos(const CVxObj* obj) const
{
    const CTableCell* c = GetCellOfObject(obj);
    return c ? MakeCellId(c->m_column, c->m_row) : 0;
}

CVxObj* CTableObj::GetCellObjectById(int id) const
{
    const CTableCell* c = GetCellByIndex(id);
    return c ? c->m_object : nullptr;
}

// Goes by the anchor of the live selection; the remembered m_currentCellId is not used.
CTableCell* CTableObj::GetCurrentCell() const
{
    if (!m_cellSelection)
        return nullptr;
    return GetCellByIndex(m_cellSelection->GetAnchorId());
}

CTableCell* CTableObj::CellFromPoint(int x, int y, int area) const
{
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* c = m_cells.GetNext(pos);
        if (GetCellRect(c, area).PtInRect(CPoint(x, y)))
            return c;
    }
    return nullptr;
}

CVxObj* CTableObj::ObjectFromPoint(int x, int y, int area) const
{
    const CTableCell* c = CellFromPoint(x, y, area);
    return c ? c->m_object : nullptr;
}

CTextObj* CTableObj::GetTextObjAtPoint(CPoint point, BOOL create, BOOL vertical, BOOL innerOnly)
{
    CTableCell* c = CellFromPoint(point.x, point.y, innerOnly ? 0 : 1);
    if (!c)
        return nullptr;
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, c->m_object))
        return text;
    if (c->m_object || !create)
        return nullptr;
    return c->CreateTextObj(vertical, FALSE);
}

CTextObj* CTableObj::GetCurrentCellTextObj(BOOL create)
{
    CTableCell* c = GetCurrentCell();
    return c ? c->GetTextObj(create) : nullptr;
}

int CTableObj::GetRangeRect(CVxObjList& out, ITableCellSelection* selection)
{
    const CRect range = GetRangeRect(selection);
    int n = 0;
    for (POSITION pos = m_cells.GetHeadPosition(); pos;) {
        CTableCell* c = m_cells.GetNext(pos);
        // The range counts columns and rows, not page units. PtInRect excludes the right and
        // bottom edges, so the range must end one past the last column and row. A merged cell
        // counts only by its own column and row, not by what it covers.
        if (c->m_object && range.PtInRect(CPoint(c->m_column, c->m_row))) {
            out.AddTail(c->m_object);
            ++n;
        }
    }
    return n;
}

// ---- cell list ------------------------------------------------------------------------------

CTableCell* CTableObj::AddCell(int x, int y, int spanX, int spanY)
{
    if (x < 1 || y < 1 || x > m_columns || y > m_rows)
        return nullptr;
    auto* c = new CTableCell(x, y);
    c->m_spanX = std::max(spanX, 1);
    c->m_spanY = std::max(spanY, 1);
    c->SetTable(this);
    m_cells.AddTail(c);
    return c;
}

void CTableObj::DeleteAllCells() { m_cells.DeleteAll(); }

// The selection is let go before the cells it refers to are deleted. With init the counts become 1
// by 1, but the list stays empty until NormalizeCells adds the cell. One column has two lines,
// hence two entries in each grid.
void CTableObj::ResetCells(BOOL init)
{
    m_cellSelection = nullptr;
    m_currentCellId = 0;
    m_editingCells = FALSE;
    DeleteAllCells();
    if (!init)
        return;
    m_columns = m_rows = 1;
    m_columnGrid.SetSize(2);
    m_rowGrid.SetSize(2);
    m_columnGrid[0] = m_rowGrid[0] = 0;
    m_autoSize = m_keepSize = TRUE;
}

void CTableObj::NormalizeCells()
{
    NormalizeCellList();
    if (m_document && m_document->GetPageList() && m_document->GetActivePage())
        m_document->UpdateLinkStates(&m_document->GetActivePage()->m_objects, FALSE);
}

void CTableObj::NormalizeCellList()
{
    // Counts from a file or a caller may be anything: the map is never sized from more.
    m_columns = ClampCount(m_columns);
    m_rows = ClampCount(m_rows);
    const int w = m_columns, h = m_rows;
    // Map values: 0 is free, 1 the own position of a placed cell, 2 covered by a span.
    std::vector<BYTE> map(size_t(w) * size_t(h), 0);
    auto at = [&](int x, int y) -> BYTE& { return map[size_t(y - 1) * size_t(w) + size_t(x - 1)]; };
    std::vector<CTableCell*> placed;
    for (POSITION pos = m_cells.GetTailPosition(); pos;) {
        // GetPrev has already moved pos on, and RemoveAt needs the position of the current cell.
        const POSITION here = pos;
        CTableCell* c = m_cells.GetPrev(pos);
        if (c->m_column < 1 || c->m_row < 1 || c->m_column > w || c->m_row > h) {
            m_cells.RemoveAt(here);
            delete c;
            continue;
        }
        c->m_spanX = std::max(c->m_spanX, 1);
        c->m_spanY = std::max(c->m_spanY, 1);
        if (at(c->m_column, c->m_row) != 0)
            continue;
        const int lastX = std::min(c->m_column + c->m_spanX - 1, w), lastY = std::min(c->m_row + c->m_spanY - 1, h);
        // A span may overwrite the 1 of a cell placed earlier, so a spanning cell wins over the
        // cells under it. Take a row of 3 columns with A at column 1 and B at column 2, both
        // spanning 2: B's position becomes 2, and the next pass deletes B.
        for (int y = c->m_row; y <= lastY; ++y)
            for (int x = c->m_column; x <= lastX; ++x)
                at(x, y) = 2;
        at(c->m_column, c->m_row) = 1;
        placed.push_back(c);
    }
    for (POSITION pos = m_cells.GetTailPosition(); pos;) {
        const POSITION here = pos;
        CTableCell* c = m_cells.GetPrev(pos);
        if (at(c->m_column, c->m_row) == 2) {
            // The cell may have been placed before a span covered it, and placed must not keep a
            // deleted pointer.
            placed.erase(std::remove(placed.begin(), placed.end(), c), placed.end());
            m_cells.RemoveAt(here);
            delete c;
            continue;
        }
        // Cuts spans at the table's edge: column 3 of 4 with span 5 keeps 2. The marking loop
        // below writes to the map without a check and relies on this.
        c->m_spanX = std::min(c->m_spanX, w - c->m_column + 1);
        c->m_spanY = std::min(c->m_spanY, h - c->m_row + 1);
    }
    // Only what the surviving cells cover stays taken: positions a removed cell reached beyond
    // its remover's span get cells of their own.
    std::fill(map.begin(), map.end(), BYTE(0));
    // In the example of A and B, only B had reached column 3; with B gone it is free again and
    // gets a new cell.
    for (CTableCell* c : placed)
        for (int y = c->m_row; y <= c->LastRow(); ++y)
            for (int x = c->m_column; x <= c->LastColumn(); ++x)
                at(x, y) = 1;
    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x)
            if (at(x, y) == 0)
                AddCell(x, y);
}

// Deletes the object but leaves its cell in the list, so the position stays occupied.
BOOL CTableObj::RemoveObjectFromCell(CVxObj* obj)
{
    CTableCell* c = GetCellOfObject(obj);
    return c ? c->DeleteObject() : FALSE;
}

// The anchor id is stored first, so that it is up to date when the table is passed to the undo
// call. Without a document nothing else happens.
void CTableObj::RecordUndoStep()
{
    if (m_cellSelection)
        m_currentCellId = m_cellSelection->GetAnchorId();
    if (!m_document)
        return;
    m_document->RecordUndoFirstTime(this, 3, 404);
    m_document->SetModifiedFlag(TRUE);
}
