// The editing tools of the label view: the view hands every mouse, key and character message to
// the one current tool of the program. The tools are static instances found by number; their
// gesture state is one record for the whole process (only one view holds the mouse at a time).
#pragma once
#include "vx/base/types.h"
#include "vx/view/toolbarrecord.h"

class CVxView;
class CVxDoc;
class CVxObj;
class CDC;

// Tool numbers.
constexpr int VX_TOOL_SELECT = 0;
constexpr int VX_TOOL_LINE = 1;
constexpr int VX_TOOL_RECT = 2;
constexpr int VX_TOOL_ROUNDRECT = 3;
constexpr int VX_TOOL_ELLIPSE = 4;
constexpr int VX_TOOL_POLYGON = 5;
constexpr int VX_TOOL_CURVE = 6;
constexpr int VX_TOOL_FRAME = 7;
constexpr int VX_TOOL_TEXT = 8;
constexpr int VX_TOOL_VTEXT = 9;
constexpr int VX_TOOL_TABLE = 10;

// Tool commands.
constexpr UINT VX_ID_TOOL_SELECT = 820;
constexpr UINT VX_ID_TOOL_SELECT_UNLOCK = 821;
constexpr UINT VX_ID_TOOL_TEXT = 823;
constexpr UINT VX_ID_TOOL_VTEXT = 824;
constexpr UINT VX_ID_TOOL_LINE = 826;
constexpr UINT VX_ID_TOOL_RECT = 827;
constexpr UINT VX_ID_TOOL_ROUNDRECT = 828;
constexpr UINT VX_ID_TOOL_ELLIPSE = 829;
constexpr UINT VX_ID_TOOL_CURVE = 830;
constexpr UINT VX_ID_TOOL_POLYGON = 831;
constexpr UINT VX_ID_TOOL_FRAME = 832;

// Messages to the rulers (the view's parent) and the main window.
constexpr UINT VXM_FEEDBACK_RECT = 1126;
constexpr UINT VXM_SHEET_CHANGE = 1145;
constexpr UINT VXM_READING_DIRECTION = 1170;

// The shortcut characters of the tools.
constexpr UINT VX_IDR_TOOL_KEYS = 2054;
// The auto-scroll timer of a gesture and its period.
constexpr UINT_PTR VX_TOOL_TIMER = 2;
constexpr UINT VX_TOOL_TIMER_MS = 120;

// Undo action codes (string ids of the step names).
constexpr int VX_ACTION_ADD = 400;
constexpr int VX_ACTION_ADD_TEXT = 401;
constexpr int VX_ACTION_ALIGN = 402;
constexpr int VX_ACTION_CHANGE_BKGR = 403;
constexpr int VX_ACTION_CHANGE_OBJECT = 404;
constexpr int VX_ACTION_CHANGE_TEXT = 405;
constexpr int VX_ACTION_CHANGE_COLOR = 406;
constexpr int VX_ACTION_DELETE = 407;
constexpr int VX_ACTION_DELETE_TEXT = 408;
constexpr int VX_ACTION_GROUP = 409;
constexpr int VX_ACTION_MOVE = 410;
constexpr int VX_ACTION_ORDER = 411;
constexpr int VX_ACTION_ROTATE = 412;
constexpr int VX_ACTION_SIZE = 413;
constexpr int VX_ACTION_UNGROUP = 414;
constexpr int VX_ACTION_MERGE_FIELDS = 415;
constexpr int VX_ACTION_PAPER = 416;
constexpr int VX_ACTION_LAYOUT_STYLE = 417;
constexpr int VX_ACTION_PASTE = 418;

// Cursors of the resource library.
constexpr int VX_CURSOR_CROSS = 50;
constexpr int VX_CURSOR_HANDLE = 51;
constexpr int VX_CURSOR_MOVE = 52;
constexpr int VX_CURSOR_COPY = 53;
constexpr int VX_CURSOR_PENCIL = 54;
constexpr int VX_CURSOR_HAND = 55;
constexpr int VX_CURSOR_VTEXT = 56;
constexpr int VX_CURSOR_SHEET_CORNER = 57;
constexpr int VX_CURSOR_SHEET_RIGHT = 59;
constexpr int VX_CURSOR_SHEET_BOTTOM = 60;
constexpr int VX_CURSOR_TABLE = 68;
constexpr int VX_CURSOR_TABLE_DROP = 69;

enum class SelectMode { None = 0, RubberBand = 1, Move = 2, Resize = 3, SheetLength = 4, CellObjectDrag = 5, CutLine = 6 };

// The gesture state all tools share.
struct VxToolState {
    UINT downFlags = 0;
    CPoint downPointClient{0, 0};
    CPoint downPoint{0, 0};
    CPoint lastPoint{0, 0};
    SelectMode selectMode = SelectMode::None;
    int dragHandle = 0;
    // The polygon tool: the handle before dragHandle.
    int prevHandle = 0;
    int sheetHandleCursor = 0;
    CVxObj* dragObject = nullptr;
    CVxObj* newObject = nullptr;
    CRect selectionRectAtPress{0, 0, 0, 0};
    CRect feedbackRect{0, 0, 0, 0};
};

class CVxTool {
public:
    explicit CVxTool(int number);
    virtual ~CVxTool();
    CVxTool(const CVxTool&) = delete;
    CVxTool& operator=(const CVxTool&) = delete;

    // Points are client pixels of the view; flags the mouse key flags (MK_*).
    virtual void OnLButtonDown(CVxView* view, UINT flags, CPoint point);
    virtual void OnLButtonDblClk(CVxView* view, UINT flags, CPoint point);
    virtual void OnLButtonUp(CVxView* view, UINT flags, CPoint point);
    virtual void OnMouseMove(CVxView* view, UINT flags, CPoint point);
    virtual void OnRButtonDown(CVxView* view, UINT flags, CPoint point);
    virtual void OnCancel(CVxView* view);
    virtual void OnProperties(CVxView* view, UINT command);
    // Document point; every call toggles the drawing, so the same call erases it.
    virtual void DrawFeedback(CVxView* view, int x, int y);
    virtual void OnChar(CVxView* view, UINT ch, UINT repeat, UINT keyFlags);
    virtual void OnKeyDown(CVxView* view, UINT key, UINT repeat, UINT keyFlags);
    virtual void OnKeyUp(CVxView* view, UINT key, UINT repeat, UINT keyFlags);
    // Sets and answers the cursor for a hover point (a cursor id, 0 for the system arrow).
    virtual int OnSetCursor(CVxView* view, UINT flags, CPoint client, CPoint point);

    int m_nTool;

    // The first tool of that number, or null.
    static CVxTool* FindTool(int number);
    static CVxTool* Current();
    static VxToolState& State();

    static CPoint ClientToDocSnapped(CVxView* view, CPoint client, CPoint* unsnapped = nullptr);
    static CPoint SnapToGrid(CVxDoc* doc, CPoint point);
    static CRect SnapRectCorner(CVxDoc* doc, const RECT& rect);
    static CPoint ConstrainMove(UINT flags, CPoint point, CPoint origin);
    static CPoint ConstrainSquare(UINT flags, CPoint point, CPoint origin);
    static BOOL IsClick(CPoint a, CPoint b);
    static void BeginGesture(CVxView* view, UINT flags, CPoint client, CPoint point);
    // 57, 59 or 60 on the sheet's far corner, right or bottom edge; 0 elsewhere.
    static int HitSheetEnd(CVxView* view, CPoint client);
    // 59 or 60 on a free cut line, 1 in the cut-mark strip, else 0.
    static int HitCutLine(CVxView* view, CPoint client, CPoint point);
    static CVxObj* FindEditableTextAt(CVxView* view, CPoint point);
    static void NotifyRulers(CVxView* view, UINT flags, CPoint client);
    static void ReleaseNewObject(CVxView* view);
    // Arrow keys with a selection; TRUE when the key was consumed.
    static BOOL MoveSelectionByKey(CVxView* view, UINT key, UINT keyFlags);
    static void ResetSelectionSize(CVxView* view);
    // The tool state after one of the tool commands 820, 821, 826 to 832.
    static void ApplyToolCommand(UINT command);
    // Whether the view holds the mouse capture.
    static BOOL HasCapture(CVxView* view);
    // Shows a cursor of the resource library (0: the system arrow).
    static void ShowCursor(int id);
    // The profile's grid spacing ("GridWidth", 5..360) and whether snapping is on ("Grid").
    static int GridWidth();
    static BOOL GridOn();
};

class CDrawTool : public CVxTool {
public:
    using CVxTool::CVxTool;
    // After a shape: back to the select tool unless locked or drawing curves.
    static void EndDrawing();
    // Every selected object redrawn, then the base release.
    void InvalidateAndRelease(CVxView* view, UINT flags, CPoint point);
    // The button up after dragging out a new shape: a click takes the shape away again.
    void EndShapeDrag(CVxView* view, UINT flags, CPoint point);
    // Stretches the new shape's dragHandle to the point (mode 0 none, 1 ConstrainMove,
    // 2 ConstrainSquare).
    static void Stretch(CVxView* view, UINT flags, CPoint client, int mode);
};

class CRectTool : public CDrawTool {
public:
    using CDrawTool::CDrawTool;
    void OnLButtonDown(CVxView* view, UINT flags, CPoint point) override;
    void OnLButtonDblClk(CVxView* view, UINT flags, CPoint point) override;
    void OnLButtonUp(CVxView* view, UINT flags, CPoint point) override;
    void OnMouseMove(CVxView* view, UINT flags, CPoint point) override;
};

class CLineTool : public CDrawTool {
public:
    using CDrawTool::CDrawTool;
    void OnLButtonDown(CVxView* view, UINT flags, CPoint point) override;
    void OnLButtonDblClk(CVxView*, UINT, CPoint) override {}
    void OnLButtonUp(CVxView* view, UINT flags, CPoint point) override;
    void OnMouseMove(CVxView* view, UINT flags, CPoint point) override;
};

class CPolyTool : public CDrawTool {
public:
    using CDrawTool::CDrawTool;
    void OnLButtonDown(CVxView* view, UINT flags, CPoint point) override;
    void OnLButtonDblClk(CVxView* view, UINT flags, CPoint point) override;
    void OnLButtonUp(CVxView* view, UINT flags, CPoint point) override;
    void OnMouseMove(CVxView* view, UINT flags, CPoint point) override;
    void OnRButtonDown(CVxView* view, UINT flags, CPoint point) override;
    void OnCancel(CVxView* view) override;
};

class CSelectTool : public CVxTool {
public:
    using CVxTool::CVxTool;
    void OnLButtonDown(CVxView* view, UINT flags, CPoint point) override;
    void OnLButtonDblClk(CVxView* view, UINT flags, CPoint point) override;
    void OnLButtonUp(CVxView* view, UINT flags, CPoint point) override;
    void OnMouseMove(CVxView* view, UINT flags, CPoint point) override;
    void OnProperties(CVxView* view, UINT command) override;
    void DrawFeedback(CVxView* view, int x, int y) override;

    BOOL BeginSheetLengthDrag(CVxView* view);
    CRect GetSheetRectForLength(CVxView* view, CPoint point);
    void SetDragCursor(CVxView* view, UINT flags);
    // A table under the point with a free cell for the single selected object (not with Alt).
    class CTableObj* FindCellDropTarget(CVxView* view, UINT flags, CPoint point);
    // The end of a move onto a table cell; FALSE when nothing took the drop.
    BOOL DropOnTarget(CVxView* view, UINT flags, CPoint point, BOOL withUndo);
    // The end of a drag of a cell's object out of its table: the object goes onto the page.
    void EndCellObjectDrag(CVxView* view, UINT flags, CPoint point);

    // The sheet-end hover highlight is shown.
    BOOL m_bHighlight = FALSE;
};

class CTextTool : public CVxTool {
public:
    using CVxTool::CVxTool;
    void OnLButtonDown(CVxView* view, UINT flags, CPoint point) override;
    void OnLButtonDblClk(CVxView* view, UINT flags, CPoint point) override;
    void OnLButtonUp(CVxView* view, UINT flags, CPoint point) override;
    void OnMouseMove(CVxView* view, UINT flags, CPoint point) override;
    void OnRButtonDown(CVxView* view, UINT flags, CPoint point) override;
    void OnCancel(CVxView* view) override;
    void DrawFeedback(CVxView* view, int x, int y) override;
    void OnChar(CVxView* view, UINT ch, UINT repeat, UINT keyFlags) override;
    void OnKeyDown(CVxView* view, UINT key, UINT repeat, UINT keyFlags) override;
    virtual void BeginTextEntry(CVxView* view, BOOL vertical);
    // Drops the edited text's selection at the point: into the text there or a new one; moved,
    // or copied with Ctrl. FALSE when nothing was dropped.
    BOOL DropText(CVxView* view, class CTextObj* source, UINT flags, CPoint point);
    // The drop caret while selected text is dragged over its own text: at the character under
    // the document point, none inside the dragged range or for a negative point.
    void ShowDropCaret(CVxView* view, CPoint point);

    // In-place editing of a text object from F2 or the table tool.
    static void StartEditing(CVxView* view, CVxObj* text);
    // The next typed character or deletion opens a new undo step.
    static BOOL& TypingRunBreak();

    BOOL m_bDelegating = FALSE;
    BOOL m_bDraggingText = FALSE;
    BOOL m_bAfterDoubleClick = FALSE;
    BOOL m_bFrameCandidate = FALSE;
    BOOL m_bSizingFrame = FALSE;
    int m_nMoveCount = 0;
    CRect m_dropCaretRect{0, 0, 0, 0};
    int m_nAnchorChar = -1;
};

class CTableTool : public CSelectTool {
public:
    using CSelectTool::CSelectTool;
    void OnLButtonDown(CVxView* view, UINT flags, CPoint point) override;
    void OnLButtonDblClk(CVxView* view, UINT flags, CPoint point) override;
    void OnLButtonUp(CVxView* view, UINT flags, CPoint point) override;
    void OnMouseMove(CVxView* view, UINT flags, CPoint point) override;
    void OnCancel(CVxView* view) override;
    void OnProperties(CVxView* view, UINT command) override;
    void DrawFeedback(CVxView* view, int x, int y) override;
    void OnKeyDown(CVxView* view, UINT key, UINT repeat, UINT keyFlags) override;
    int OnSetCursor(CVxView* view, UINT flags, CPoint client, CPoint point) override;

    // In-place editing of a cell's text: FALSE for none, a text locked against editing or one
    // that follows a link.
    static BOOL StartCellTextEdit(CVxView* view, CVxObj* text);

    // 0 none, 1 grid-line drag, 2 drag of a cell's object, 3 cell selection by the press,
    // 4 cell selection finished without text entry.
    static int& CellGesture();
    // Makes the table tool the one the table's cell commands ask (vx::ActiveTableTool).
    static void RegisterServices();
};

namespace vx {

// The arrow key a table rotated by angle degrees gives for the logical direction key (VK_LEFT,
// VK_RIGHT, VK_UP, VK_DOWN): the 90-degree column covers 46..135, 180 covers 136..225, 270
// covers 226..315, every other angle the unrotated keys.
UINT TableKeyForDirection(int angle, UINT logicalKey);
// The logical direction of an arrow key on a table at that angle (the inverse).
UINT TableDirectionOfKey(int angle, UINT key);

// A cell of a table grid (1-based column and row, its spans).
struct VxTableCellPos {
    int column = 0;
    int row = 0;
    int columnSpan = 1;
    int rowSpan = 1;
};
// The grid the cell walk asks: the cell covering a position (false outside the table).
struct IVxTableGrid {
    virtual ~IVxTableGrid() = default;
    virtual int Columns() const = 0;
    virtual int Rows() const = 0;
    virtual bool FindCellCovering(int column, int row, VxTableCellPos& out) const = 0;
};
// The cell the key walks to from the cell (logical keys: VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, or
// VK_TAB and VK_RETURN with shift); false when no cell covers the new position.
bool WalkTableCell(const IVxTableGrid& grid, const VxTableCellPos& from, UINT logicalKey, bool shift, VxTableCellPos& to);

} // namespace vx
