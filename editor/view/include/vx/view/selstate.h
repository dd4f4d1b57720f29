// What a label view keeps beside its object selection: the text object edited in place with
// its text selection, and the table whose cells are selected. Neither owns its object; each
// has a process-wide counterpart so that only one view edits a given text or table at a time.
#pragma once
#include "vx/base/types.h"
#include "vx/object/object.h"

class CDC;
class CVxObj;
class CVxView;
class CView;

// Commands the selection states send to their view (and 821, the select tool).
constexpr UINT VX_ID_TABLE_CELL_MODE = 822;
constexpr UINT VX_ID_TEXT_ENTRY = 825;

class CSelectText : public CObject {
    DECLARE_DYNAMIC(CSelectText)
public:
    CSelectText() = default;
    ~CSelectText() override;

    BOOL HasSelection() const { return m_pTextObj && m_nSelStart != m_nSelEnd; }
    // Ends editing of the previous text and takes the new one (none ends editing); a text in a
    // table cell takes its table when none is given.
    void SetTextObj(CVxObj* text, CVxObj* table = nullptr);
    void Draw(CDC* dc, BOOL noHighlight);
    void Invalidate(CVxView* view);
    void ActivateEdit(CVxView* view, BOOL switchTool);
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated);

    CVxObj* m_pTextObj = nullptr;
    CVxObj* m_pTable = nullptr;
    int m_nSelStart = 0;
    int m_nSelEnd = 0;
    int m_nAnchor = 0;
    // ActivateEdit ran for this text: the text settings go to the edited text.
    BOOL m_bActive = FALSE;
    // The view that owns this state.
    CVxView* m_pView = nullptr;
};

class CSelectTable : public CObject {
    DECLARE_DYNAMIC(CSelectTable)
public:
    CSelectTable() = default;
    ~CSelectTable() override;

    BOOL HasSelection() const { return m_pTable && m_nAnchor > 0 && m_nEnd > 0; }
    void SetTable(CVxObj* table);
    // Anchor and end become cell; cell 0 clears the table.
    void Select(CVxObj* table, int cell);
    void SetEnd(int cell);
    void CollapseToAnchor(CVxView* view);
    void Normalize();
    BOOL IsRangeValid() const;
    BOOL GetSelectionRect(RECT& rect) const;
    void Draw(CDC* dc);
    void Invalidate(CVxView* view);
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated);

    DWORD m_reserved = 0;
    CVxObj* m_pTable = nullptr;
    int m_nAnchor = 0;
    int m_nEnd = 0;
    CVxView* m_pView = nullptr;
};

void HideViewCaret(CVxView* view);

namespace vx {
// The text edited in place in the whole program, whether in-place editing was activated, and
// the table in cell mode.
CVxObj* EditedText();
void SetEditedText(CVxObj* text);
BOOL& InPlaceEditActivated();
CVxObj* CellModeTable();
void SetCellModeTable(CVxObj* table);
// The state object that currently owns a text or a table (none: no view edits it).
CSelectText* TextOwner(const CVxObj* text);
CSelectTable* TableOwner(const CVxObj* table);

// An object leaves the page: no state may keep pointing at it.
void ForgetObject(const CVxObj* obj);

// Whether the object is a table (found by class name: the view does not depend on the kinds).
BOOL IsTableObject(const CObject* obj);

// The editing tools' current tool number, shared by every view (0 select, 8 and 9 text,
// 10 table) and its lock flag.
int& CurrentTool();
BOOL& ToolLocked();
} // namespace vx
