// The label view: shows a label document in a scrolling window at a zoom, paints it through a
// memory bitmap, keeps the selection of label objects with the handle mode and the in-place
// text and table-cell states, and puts pages on a printer.
#pragma once
#include "vx/base/collections.h"
#include "vx/document/docview.h"
#include "vx/merge/dbbinding.h"
#include "vx/ui/view.h"
#include "vx/ui/menu.h"
#include "vx/view/selstate.h"

#include <functional>
#include <memory>
#include <vector>

class CVxObj;
class CMenu;
class CVxObjList;
class CHtmlElement;
class COleDataSource;
class CHtmlImport;
class CTableCell;
class QImage;
class QObject;
class CVxObjList;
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

class CVxView : public CScrollView, public IVxDocView {
    DECLARE_DYNCREATE(CVxView)
public:
    CVxView();
    ~CVxView() override;

    // Framework slots.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The input method: composed text goes to the current tool as characters.
    BOOL TranslateWidgetEvent(QObject* watched, void* qevent) override;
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
    void Select(CVxObj* obj, BOOL add) override;
    void AdjustToSelection(CVxObj* obj) override;
    virtual int SelectNextObject(UINT command);
    void Deselect(CVxObj* obj);
    virtual void RemoveFromSelection(CVxObj* obj);
    void SelectInRect(const RECT& rect, BOOL add, BOOL toggle);
    void AddListToSelection(CObList* list);
    void InvalidateSelection();
    void SortSelectionByZOrder() override;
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
    // Ends the current tool's pending operation (inside the document's update bracket).
    virtual void CancelTool();
    // The tool commands 820, 821, 826 to 832 (and the tool-bar commands mapped to them).
    void SetToolFromCommand(UINT command);
    // The text-entry commands 823, 824, 825.
    void OnTextEntry(UINT command);

    // Coordinates: client pixels and logical units (720 per inch), through a prepared client DC.
    void ClientToDocPoint(POINT& point);
    void ClientToDocRect(RECT& rect) override;
    void DocToClientPoint(POINT& point);
    void DocToClientRect(RECT& rect) override;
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
    void GetInsertRect(RECT& rect, UINT command) override;
    void GetPlacedObjectRect(RECT& rect, CVxObj* obj);
    void FitObjectInPage(CVxObj* obj, const RECT* target);

    // What automation and the document's commands ask of the concrete view: a file inserted
    // into the active page, the clipboard format a data object would insert from (0 none) and
    // that insert, and whether HTML data shows one picture (its address).
    BOOL InsertTextFile(LPCTSTR path) override;
    BOOL InsertPartsFile(LPCTSTR path) override;
    BOOL InsertPictureFile(LPCTSTR path) override;
    UINT GetDataObjectKind(const COleDataObject& data) override;
    BOOL DropDataObject(const COleDataObject& data, UINT format, DWORD options) override;
    BOOL TestSingleHtmlImage(const COleDataObject& data, CString& url) override;

    // ---- Paste and drop (vxview_clip.cpp) ----
    // The one import of pastes, drops and hand-overs: point null for a paste, else a client
    // point; registration records what came in the label library.
    virtual BOOL DropDataObjectAt(const COleDataObject& data, UINT format, const POINT* point, DWORD registration);
    // "Vellix Layout40", else "Vellix Layout3", into the list; FALSE when neither is there or
    // the stream does not read.
    BOOL LoadLayoutObjects(const COleDataObject& data, CVxObjList& list);
    BOOL PasteText(const COleDataObject& data, UINT format, const POINT* point, CObList& previous);
    BOOL PastePicture(const COleDataObject& data, UINT format, const POINT* point, CObList& previous);
    // HTML working text into new objects in list; title gets the source address. 0 nothing,
    // 1 or 2 objects made (2: built from elements), -1 cancelled.
    int ImportHtml(const CString& text, CVxObjList& list, CString& title);
    // One element into objects: at top level stacked down from position into list, else into
    // the cell. The number of objects made.
    int BuildHtmlObjects(CVxObjList& list, CHtmlElement* element, CHtmlImport& import, CPoint& position,
                         int width, int height, CTableCell* cell);
    // Dropped or pasted files in order; TRUE when any was taken.
    BOOL DropFiles(const CStringList& files, const POINT* point, BOOL registration);
    // The objects of a layout-parts file: their joint centre at the client point, else their
    // top-left at the default insert place; one undo step 400.
    BOOL InsertPartsFileAt(LPCTSTR path, const POINT* point);
    // A file offered as data ("HTML Format" with the file marker, or CF_TEXT for .txt).
    BOOL ImportFileAsData(LPCTSTR path, const POINT* point);
    // Whether an import is running (a paste while one runs does nothing).
    static BOOL IsImportRunning();
    // The text object that pasted HTML goes into as text: under the point, else among the
    // previous selection, else the page's first; null for none.
    CVxObj* HtmlTextTarget(const POINT* point, CObList& previous);
    // Drops on the view: the effect by the keys (Ctrl copies, Alt alone moves, Ctrl and Shift
    // refuse), a focus rectangle of the descriptor's size while dragging.
    DWORD OnDragEnter(COleDataObject* data, DWORD keyState, CPoint point) override;
    DWORD OnDragOver(COleDataObject* data, DWORD keyState, CPoint point) override;
    void OnDragLeave() override;
    BOOL OnDrop(COleDataObject* data, DWORD dropEffect, CPoint point) override;
    BOOL m_bDragDataAcceptable = FALSE;
    CSize m_sizeDrag{0, 0};
    CSize m_sizeDragOffset{0, 0};
    CPoint m_ptDragLast{-1, -1};
    BOOL m_bFeedbackShown = FALSE;
    // Copy's writers: "Vellix Layout40" of the list (and for one object its text), and the
    // list drawn as a picture (CF_DIB, the desktop's picture format).
    void CacheSelectionData(COleDataSource& source, CVxObjList& list);
    void CacheSelectionPicture(COleDataSource& source, CVxObjList& list);
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    // Paste with a chosen format (pasteformat.cpp): the chosen entry imported with no point.
    void OnEditPasteFormat();
    void OnEditDelete();
    void OnUpdateEditCopy(CCmdUI* cmd);
    void OnUpdateEditPaste(CCmdUI* cmd);
    // Text settings (mask of text parts, -1 all) from the panel (the kinds' own with none):
    // to the text edited in place (undo step 405), or to the selected text objects and the
    // texts in selected table cells (undo step 404). 0 when nothing took them.
    int ApplyTextStyleToEditedText(UINT mask, int part, CVxPanel* panel) override;
    int ApplyTextStyleToSelection(UINT mask, int part, CVxPanel* panel) override;

    // Text conversions: whether the command's converter is there (0: any of them, asked once
    // per process) and whether there is text to convert.
    static BOOL IsConversionAvailable(UINT command);
    BOOL HasConvertibleText();

    // Editing commands on the selection (viewcmds.cpp): each change is one undo step, opened by
    // the first object that really changes.
    void OnAlign(UINT command);
    void OnToggleAlignMode();
    void OnDistribute(UINT command);
    void OnSizeStep(UINT command);
    void OnSendBackward();
    void OnBringForward();
    void OnSendToBackOrFront(UINT command);
    void OnRotateTo(UINT command);
    void OnRotateBy90(UINT command);
    void OnLinkObjects();
    void OnUnlinkObjects();
    virtual BOOL CanRotateSelection();
    // Command 802: the address of the edited text's selection, the single selected object's text,
    // the summary subject or the profile's "URL", opened by the URL opener.
    void OnShowWebPage();
    CString GetWebPageAddress();
    // Opens an address in the desktop's browser; tests put a recorder in its place (null: the
    // desktop's own).
    static void SetUrlOpener(std::function<void(const CString&)> opener);

    // Objects made or remade from the selection (viewcmds_objects.cpp): a group of the
    // selection in one undo step 409 and its undoing (414); the selection mapped onto the
    // print area, its cut piece or the square of a round one (3832), keeping its proportions
    // (3833); the first selected object's style as its kind's default (905); a linked text,
    // arranged text or barcode beside the selected object (6050 to 6052).
    void OnGroup();
    void OnUngroup();
    void OnUpdateGroup(CCmdUI* cmd);
    void OnUpdateUngroup(CCmdUI* cmd);
    void OnFitToArea(UINT command);
    // The cut piece that holds the point; the fallback without a page.
    CRect GetPieceRectForSelection(const RECT& fallback, CPoint centre);
    void OnSetObjectDefault();
    void OnUpdateSetObjectDefault(CCmdUI* cmd);
    void OnInsertLinkedObject(UINT command);
    void OnUpdateInsertLinkedObject(CCmdUI* cmd);
    // The insert commands: an object of the kind in the rectangle, its properties dialog
    // unless noDialog (Cancel inserts nothing), added in one undo step 400 and selected; a new
    // text of 6012 and 6017 is edited in place at once. FALSE when nothing was inserted.
    BOOL InsertObjectOfKind(UINT command, const RECT& rect, BOOL noDialog);
    void OnInsertCommand(UINT command);
    void OnUpdateInsertCommand(CCmdUI* cmd);
    // 0x46E from the side bar: the kind (wParam) centred on a client point (x low, y high
    // word), or at the default place for 0.
    LRESULT OnInsertAtPoint(WPARAM command, LPARAM point);
    // 715: a text in place of each selected shape that can carry one, edited at once; 717: an
    // arranged text along it, after its properties.
    void OnAddTextToShape(UINT command);
    void OnUpdateAddTextToShape(CCmdUI* cmd);
    // Numbering (713) and combined characters (714) of the text edited in place.
    void OnEditedTextCommand(UINT command);
    void OnUpdateEditedTextCommand(CCmdUI* cmd);

    // The context menu (menu 2200) at a screen point, and its merge-field submenu: the fields
    // of the bound table as commands 12001 upwards before the placeholder 12100, the common
    // field of the selection checked; the item count, 0 when a selected object is locked.
    void OnContextMenu(CWnd* wnd, CPoint screen);
    int BuildFieldMenu(CMenu* menu);
    // Commands 12000 (no field) to 12099: the selection's objects bound to the field of the
    // view's list, one undo step 415.
    void OnMergeField(UINT id);
    void OnUpdateMergeField(CCmdUI* cmd);
    // The objects the field commands act on: the current cell's object in cell mode, else the
    // selection.
    std::vector<CVxObj*> GetFieldTargets();

    // The feedback overlay: toggled (XOR) drawings over the cached page image, in client pixels.
    QImage* GetFeedbackLayer();
    // The overlay changed: repaint from the cached page image.
    void InvalidateFeedback();
    // Whether any overlay pixel is set (tests).
    BOOL HasFeedback() const;

    CVxDoc* GetVxDoc() const;

    // What the document asks of its label views (vx/document/docview.h; viewdoc.cpp).
    CView* GetViewWindow() override { return this; }
    BOOL IsActiveLabelView() const override { return m_bActive; }
    CSize GetHitTolerance() const override { return m_sizeHitTolerance; }
    const CObList& GetSelectedObjects() const override { return m_selection; }
    void ForgetObject(CVxObj* obj) override;
    CVxObj* GetEditedText() const override;
    void SetEditedText(CVxObj* obj) override;
    void ShowTextEdit(BOOL show) override;
    void RefreshZoom() override { SetZoom(m_nZoom); }
    BOOL RunViewCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

    // The label's commands that act on the selection or where the context menu was opened
    // (viewdoc.cpp); the document routes them here when another window has the focus.
    void OnDrawStyle(UINT id);
    void OnFramePattern();
    void OnFileExport();
    void OnCutLineSettings();
    void OnCutLineAdd();
    void OnCutLineRemove();
    void OnUpdateCutLine(CCmdUI* cmd);
    // The background of the client area: a vertical gradient from the darker workspace shade.
    void DrawBackground(CDC* dc, POINT offset);

    BOOL m_bActive = FALSE;
    int m_nHandleMode = 1;
    int m_nHandleCell = 0;
    BOOL m_bCreating = FALSE;
    CSize m_sizeHitTolerance{0, 0};
    // Where the last context menu was asked for, in document units: the cut-line commands
    // act there.
    CPoint m_contextPoint{0, 0};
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
    std::unique_ptr<QImage> m_feedbackLayer;
    std::unique_ptr<QImage> m_pageCache;
    // The overlay changed since the last paint; the page did not (nothing marked it stale).
    BOOL m_bOverlayOnly = FALSE;
    BOOL m_bPageStale = TRUE;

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
    // Input routed to the current tool (viewinput.cpp).
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnChar(UINT ch, UINT repeat, UINT keyFlags);
    void OnKeyDown(UINT key, UINT repeat, UINT keyFlags);
    void OnKeyUp(UINT key, UINT repeat, UINT keyFlags);
    void OnTimer(UINT_PTR id);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnToolCommand(UINT command);
    void OnUpdateToolCommand(CCmdUI* cmd);
    void OnUpdateTextEntry(CCmdUI* cmd);
    void OnProperties(UINT command);
    void OnUpdateProperties(CCmdUI* cmd);
    void OnSelectAll();
    void OnUpdateSelectAll(CCmdUI* cmd);
    void OnInsertOleObject();
    // 700: no OLE item is ever in place active; the mouse is let go and the select tool chosen.
    void OnCloseInPlaceItem();
    void OnUpdateDisabled(CCmdUI* cmd);
    LRESULT OnInsertOleClass(WPARAM, LPARAM);
    // 1146 from the bars or the text tool's font keys: the parts (wParam) of a font status,
    // kept as the text default and applied with its undo step; then the bars read it back.
    LRESULT OnFontStatus(WPARAM parts, LPARAM status);
    // The property bars' layout records (viewproprecords.cpp): applied with their undo step,
    // then the bars are told to read the selection again.
    LRESULT OnTextLayoutRecord(WPARAM items, LPARAM record);
    LRESULT OnArrangeTextRecord(WPARAM items, LPARAM record);
    // 1145 (viewpaper.cpp): the sheet setting what takes value in one undo step 416; a
    // refused change leaves no step and the in-place text active again. 1 when it took.
    LRESULT OnSheetChange(WPARAM what, LPARAM value);
    void OnUpdateAlign(CCmdUI* cmd);
    void OnUpdateAlignMode(CCmdUI* cmd);
    void OnUpdateDistribute(CCmdUI* cmd);
    void OnUpdateSizeStep(CCmdUI* cmd);
    void OnUpdateBackward(CCmdUI* cmd);
    void OnUpdateForward(CCmdUI* cmd);
    void OnUpdateRotateTo(CCmdUI* cmd);
    void OnUpdateRotateBy90(CCmdUI* cmd);
    void OnUpdateLinkObjects(CCmdUI* cmd);
    void OnUpdateUnlinkObjects(CCmdUI* cmd);
    DECLARE_MESSAGE_MAP()
};

namespace vx {
// The zoom the profile keeps for a sheet: "ViewZoomTiny" (default 1) for tiny sheets, else
// "ViewZoom" (default 1000), both in "Layout Settings"; without a sheet "ViewZoom".
int GetViewZoom(const CLayoutSheet* sheet);
} // namespace vx
