// The label view: shows a label document in a scrolling window at a zoom, paints it through a
// memory bitmap, keeps the selection of label objects with the handle mode and the in-place
// text and table-cell states, and puts pages on a printer.
#pragma once
#include "vx/base/collections.h"
#include "vx/merge/dbbinding.h"
#include "vx/ui/view.h"
#include "vx/view/selstate.h"

#include <memory>

class CVxObj;
class CVxDoc;
class CVxPanel;
class CDC;
class COleDataObject;
class CLayoutSheet;
class COleDropTarget;
struct VxBandJob;

// Messages of the view and to its frame.
constexpr UINT VXM_CURSOR_POINT = 1125;
constexpr UINT VXM_ZOOM_FOR_SHEET = 1129;
constexpr UINT VXM_SELECTION_CHANGED = 1151;
constexpr UINT VXM_ARRANGED_STYLE = 1154;

// Update hints beyond those of vxdoc.h.
constexpr LPARAM VX_HINT_UNSELECT = 3;
constexpr LPARAM VX_HINT_OLE = 4;
constexpr LPARAM VX_HINT_EDITED_TEXT = 6;
constexpr LPARAM VX_HINT_CELLS = 7;

// Commands the view answers itself.
constexpr UINT VX_ID_NEXT_OBJECT = 3850;
constexpr UINT VX_ID_PREV_OBJECT = 3851;
constexpr UINT VX_ID_CROP_MODE = 36250;
constexpr UINT VX_ID_POSTAL_CONVERT = 705;
constexpr UINT VX_ID_TRANSLATE_JE = 842;
constexpr UINT VX_ID_TRANSLATE_EJ = 843;


// Margins around the sheet at a fixed zoom, in pixels.
constexpr int VX_VIEW_MARGIN_X = 72;
constexpr int VX_VIEW_MARGIN_Y = 48;

class CVxView : public CScrollView {
    DECLARE_DYNCREATE(CVxView)
public:
    CVxView();
    ~CVxView() override;

    // Framework slots.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override;
    void OnDraw(CDC* dc) override;
    void OnPaint() override;
    BOOL OnScrollBy(CSize size, BOOL doScroll = TRUE);
    // One page piece on a printer DC: direct or in bands (vx/view/bandout.h).
    virtual void OnPrint(CDC* dc, VxBandJob* job);
    BOOL IsSelected(const CVxObj* obj) const;
    // Object commands (36000 to 39999) go to the selected objects first.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

    // Selection.
    virtual void Select(CVxObj* obj, BOOL add);
    virtual void AdjustToSelection(CVxObj* obj);
    virtual int SelectNextObject(UINT command);
    void Deselect(CVxObj* obj);
    virtual void RemoveFromSelection(CVxObj* obj);
    void SelectInRect(const RECT& rect, BOOL add, BOOL toggle);
    void AddListToSelection(CObList* list);
    void InvalidateSelection();
    void SortSelectionByZOrder();
    // Undo entries of one kind and action code for every selected object.
    void RecordUndoForSelection(BYTE kind, int code);
    // Clones of the selection (in z-order) added to the page in one undo step and selected.
    void DuplicateSelection();
    CVxObj* GetFirstSelectedOfClass(const CRuntimeClass* cls);
    BOOL GetSelectionRect(RECT& rect);
    void SelectAndShow(CVxObj* obj, BOOL select);

    // Table cell mode and crop mode.
    void SetCellTarget(CVxObj* obj, int cell);
    void EnterTableCellMode();
    void SelectTableForCellEditing(CVxObj* obj);
    BOOL HasTableCellSelection();
    CVxObj* GetCellObject();
    void ToggleCropMode();
    // Ends the current tool's pending operation.
    virtual void CancelTool() {}

    // Coordinates: client pixels and logical units (720 per inch), through a prepared client DC.
    void ClientToDocPoint(POINT& point);
    virtual void ClientToDocRect(RECT& rect);
    void DocToClientPoint(POINT& point);
    virtual void DocToClientRect(RECT& rect);
    CSize GetPixelsPerInch();
    void ScrollToShowRect(const RECT& rect);

    // Zoom, scroll sizes and rulers.
    virtual void SetZoom(int zoom);
    int GetEffectiveZoom(int zoom);
    void UpdateScrollSizes(const POINT* keepPoint);
    void SyncRulers(BOOL horz, BOOL vert);
    CWnd* GetRuler(int which) const { return which == 1 ? m_pRulerHorz : m_pRulerVert; }
    CWnd* SetRuler(int which, CWnd* ruler);

    // Geometry of new and placed objects (logical units).
    void GetInsertRect(RECT& rect, UINT command);
    void GetPlacedObjectRect(RECT& rect, CVxObj* obj);
    void FitObjectInPage(CVxObj* obj, const RECT* target);

    // What automation and the document's commands ask of the concrete view: a file inserted
    // into the active page, the clipboard format a data object would insert from (0 none) and
    // that insert, and whether HTML data shows one picture (its address).
    virtual BOOL InsertTextFile(LPCTSTR /*path*/) { return FALSE; }
    virtual BOOL InsertPartsFile(LPCTSTR /*path*/) { return FALSE; }
    virtual BOOL InsertPictureFile(LPCTSTR /*path*/) { return FALSE; }
    virtual UINT GetDataObjectKind(const COleDataObject& /*data*/) { return 0; }
    virtual BOOL DropDataObject(const COleDataObject& /*data*/, UINT /*format*/, DWORD /*options*/) { return FALSE; }
    virtual BOOL TestSingleHtmlImage(const COleDataObject& /*data*/, CString& /*url*/) { return FALSE; }
    // Text settings (mask of text parts, -1 all) from the panel (the kinds' own with none):
    // to the text edited in place (undo step 405), or to the selected text objects and the
    // texts in selected table cells (undo step 404). 0 when nothing took them.
    virtual int ApplyTextStyleToEditedText(UINT mask, int part, CVxPanel* panel);
    virtual int ApplyTextStyleToSelection(UINT mask, int part, CVxPanel* panel);

    // Text conversions: whether the command's converter is there (0: any of them, asked once
    // per process) and whether there is text to convert.
    static BOOL IsConversionAvailable(UINT command);
    BOOL HasConvertibleText();

    CVxDoc* GetVxDoc() const;
    // The background of the client area: a vertical gradient from the darker workspace shade.
    void DrawBackground(CDC* dc, POINT offset);

    BOOL m_bActive = FALSE;
    int m_nHandleMode = 1;
    int m_nHandleCell = 0;
    BOOL m_bCreating = FALSE;
    CSize m_sizeHitTolerance{0, 0};
    CObList m_selection;
    CSelectText m_selectText;
    CSelectTable m_selectTable;
    CRect m_rectFocus{0, 0, 10, 10};
    BOOL m_bFocusShown = FALSE;
    CDBMergeList m_fieldList;
    int m_nZoom = 1000;
    CWnd* m_pRulerHorz = nullptr;
    CWnd* m_pRulerVert = nullptr;
    BOOL m_bUntouched = TRUE;
    CWnd* m_pImportProgress = nullptr;
    std::unique_ptr<COleDropTarget> m_dropTarget;

protected:
    // The screen mapping (anisotropic, 720 logical units per inch at the zoom).
    void PrepareScreenDC(CDC* dc, int zoom, BOOL theme);
    // The client position of the document origin.
    CPoint OriginClientPoint();
    void NotifySelectionChangedToBars();
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnKillFocus(CWnd* newWnd);
    void OnHScroll(UINT code, UINT pos, CWnd* bar);
    void OnVScroll(UINT code, UINT pos, CWnd* bar);
    void OnNextObject();
    void OnPrevObject();
    void OnTableCellMode();
    void OnCropMode();
    void OnUpdateConvert(CCmdUI* cmd);
    DECLARE_MESSAGE_MAP()
};

namespace vx {
// The zoom the profile keeps for a sheet: "ViewZoomTiny" (default 1) for tiny sheets, else
// "ViewZoom" (default 1000), both in "Layout Settings"; without a sheet "ViewZoom".
int GetViewZoom(const CLayoutSheet* sheet);
} // namespace vx
