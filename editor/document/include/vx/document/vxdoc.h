// The label document: its pages, the objects of the active page and the operations every
// view, tool and dialog of the editor works through.
#pragma once
#include "vx/document/layoutpage.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/doc.h"

#include <functional>

class CBitmap;
class CDC;
class CView;
class CVxView;
class CFontObj;
class IVxDocView;

// Update hints to the label views.
constexpr LPARAM VX_HINT_RECT = 0;
constexpr LPARAM VX_HINT_OBJECT = 1;
constexpr LPARAM VX_HINT_LIST = 2;
constexpr LPARAM VX_HINT_FIELDS = 5;
constexpr LPARAM VX_HINT_EXTENT = 8;
constexpr LPARAM VX_HINT_PAGE = 9;

// How CVxDoc::ApplyCurrentRecord hands the record on.
constexpr UINT VX_RECORD_VALUES = 0x1;
constexpr UINT VX_RECORD_ACTIVE_PAGE = 0x2;

class CVxDoc : public COleDocument {
    DECLARE_DYNCREATE(CVxDoc)
public:
    CVxDoc();
    ~CVxDoc() override;

    // Framework slots.
    void SetModifiedFlag(BOOL modified = TRUE) override;
    void DeleteContents() override;
    // The label view's own commands (on its selection, at its context-menu point) go to the
    // first label view, else the active one, before the document's ranges that overlap them.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

    // Own slots.
    virtual CDBMerge* GetMergeBinding() { return m_merge; }
    virtual void ApplyFieldDisplay(BOOL fieldNames, BOOL keep);
    virtual CDBMerge* CreateMergeBinding();
    // Database binding after an open (lifecycledb.cpp): the binding opens its database again,
    // found beside the label or asked for; without one every object is unbound.
    virtual void ReconnectDatabase(LPCTSTR databasePath, LPCTSTR labelPath);
    // The same for a print without a user: the database where the label names it, else beside
    // labelPath, opened again without asking; a database not found leaves the objects as they
    // were read. 1 when it opened, 0 when not (path: the file tried), -1 when the label is not
    // bound to fields.
    int ReconnectDatabaseUnattended(LPCTSTR labelPath, CString& path);
    void UnbindObjectTree(CVxObj* obj);
    void UnbindAllObjects();
    // After objects came back (undo, redo, a database change): every view's selection in
    // drawing order again, the objects show names or values as the user chose, and every
    // view redraws its fields (hint 5).
    void SyncFieldDisplay();
    // After a change of the database nothing before it can be undone; objects that came in by a
    // paste or an inserted parts file keep the history, whose own step takes them out again.
    void RebindMergeObjects(BOOL keepUndo = FALSE);
    // Every object bound to a field, on every page, takes the binding's current record (its
    // field's name while field names are shown); with repaint the label views show it at once.
    // The one place a record change reaches the objects of a label. options: VX_RECORD_VALUES
    // gives the values even while field names are shown, VX_RECORD_ACTIVE_PAGE only the active
    // (or temporary) page's objects, as a print or preview draws them.
    void ApplyCurrentRecord(BOOL repaint = TRUE, UINT options = 0);
    // The database document changed or moved to another record: 1 when this label is bound to
    // it (its objects take the record and the views repaint), else 0.
    int RefreshForDatabase(CDocument* dbDoc, BOOL sent);
    // labelPath in, the database's file name beside it out; FALSE without field lists.
    BOOL FindDatabaseBesideLabel(CString& path);
    // The database open dialog: the chosen filter index (from 1) with path and switch set, 0 on Cancel.
    int BrowseForDatabase(CString& path, BOOL& fieldNames, BOOL customTemplate);

    CLayoutPageList* GetPageList() const { return m_pages; }
    CLayoutPage* GetActivePage() const { return m_pages->GetActivePage(); }
    CVxObjList* GetObjectList() const;

    // Object list of the active page.
    void AddObject(CVxObj* obj, BOOL beginStep, CVxObj* position);
    void AddObject(CVxObj* obj, BOOL beginStep, int position);
    void RemoveObject(CVxObj* obj, BOOL destroy);
    void ReplaceObject(CVxObj* oldObj, CVxObj* newObj, int* pendingCode);
    void DetachObjects(CVxObjList* list);
    void InsertObjectsBefore(CVxObjList* list, CVxObj* position, BYTE kind);
    void InsertObjectsAfter(CVxObjList* list, CVxObj* position, BYTE kind);
    void MoveAllObjects(int dx, int dy, BOOL record);
    CVxObj* FindObjectByKind(int kind, CVxObjList* list = nullptr);
    CVxObj* FindObjectInList(CVxObjList* list, VxQuery code, CVxObj* start, BOOL tables, BOOL* found = nullptr);
    CVxObj* FindObjectInListReverse(CVxObjList* list, VxQuery code, CVxObj* start, BOOL tables, BOOL* found = nullptr);
    void PruneObjectList(CVxObjList* list, UINT flags);

    // Hit tests and extents.
    CVxObj* HitTestObjects(CPoint point, const CRuntimeClass* cls = nullptr);
    CVxObj* HitTestObjectsInList(CPoint point, CVxObjList* list);
    CVxObj* FindNextObjectAt(CPoint point, CVxObjList* list, BOOL backwards, VxQuery code = VxQuery::None);
    // printed: each object's printed rectangle (CVxObj::GetPrintedRect) instead of its frame.
    int GetObjectsExtent(RECT& out, const RECT* filter = nullptr, BOOL printed = FALSE);
    void GetObjectListRect(RECT& out, CVxObjList* list);
    int CalcSheetRect(RECT* label, RECT* drawing, BOOL autoLength);
    int GetPrinterToScreenScale();
    void SetPaperColors(CDC* dc);

    // Drawing the active page (render.cpp; masks, flags and options in render.h).
    void DrawPaper(CDC* dc, const RECT* clip, UINT mask, BOOL autoLength);
    void DrawObjects(CDC* dc, CVxObjList* list, const RECT* clip, UINT flags, struct VxDrawProgress* progress);
    // A new bitmap the caller deletes, or nullptr.
    CBitmap* RenderToBitmap(const RECT& rect, CVxObjList* list, CSize resolution, UINT options);
    void DrawPageThumbnail(CDC* dc, const RECT* clip, UINT flags, UINT removeFlags);

    // Paper changes and print support (docprint.cpp; records in docprint.h).
    BOOL ApplySheetChange(DWORD parts);
    BOOL RefitObjectsToSheet(const RECT& previous, BOOL aspect, BOOL undo);
    BOOL FitObjectsToArea(const RECT& previous, const RECT& area, BOOL aspect, BOOL undo, BOOL filter);
    BOOL ApplyCopyCount(int copies);
    void GetObjectStatistics(struct VxObjectStatistics& out, BOOL withAreas);
    BOOL HasMinimumWidthBarcode(BOOL allPages, LPCTSTR printerName, DWORD printerId);
    void AdvanceNumbering(int steps);
    int GetPrinterClass(WORD modelCode);
    // Layout styles (layoutstyle*.cpp): non-zero when the style was applied.
    BOOL ApplyLayoutStyle(LPCTSTR path, BOOL copyPaper, BOOL applyOrientation);
    void OnApplyLayoutStyle();
    void OnApplyDefaultLayoutStyle();
    void OnUpdateApplyLayoutStyle(CCmdUI* cmd);

    // Changed objects.
    void NoteChangedObject(CVxObj* obj);
    void FlushChangedObjects(BOOL all);
    void OnIdleNotifyChanged(LPARAM value);

    // Views and frame.
    void SelectInViews(CVxObj* obj, BOOL add);
    void EndSelection();
    void SetActiveTextObject(CVxObj* obj);
    // The first active label view and the first label view at all, as the document reaches
    // them (vx/document/docview.h), and as handles for the object kinds' calls.
    IVxDocView* GetFirstLabelDocView();
    IVxDocView* GetFirstDocView();
    // The window of the first active label view (messages, dialog parents), or null.
    CView* GetFirstLabelWindow();
    CVxView* GetFirstLabelView();
    CVxView* GetFirstVxView();
    void NotifyPropertyBarsPageChanged();
    // After a change of the whole paper or of its orientation: the mode bar follows.
    void UpdateModeBarState();
    void NotifySideBarPageState();
    void RefreshViews();
    void RefreshSplitWindows(LPCTSTR pageName);
    void SetTextDirection(int direction);
    void RefreshTextObjects();
    void RefreshFontObjects();

    // Undo hooks.
    void AddUndoStep(int code);
    void BeginPendingUndoStep(int* code);
    void RecordUndo(CVxObj* obj, BYTE kind, int code);
    void RecordUndoInPendingStep(CVxObj* obj, BYTE kind, int* code);
    void RecordUndoFirstTime(CVxObj* obj, BYTE kind, int code);
    void DiscardUndoSteps(int code);
    // The view and the table tool arm the latch at the start of each gesture.
    void ArmUndoLatch() { m_undoLatch = -1; }

    // Linked objects.
    void AssignFreeLinkId(CVxObj* obj);
    CVxObj* FindLinkPartner(CVxObjList* list, int linkId, CVxObj* skip);
    int CountLinkedObjects(CVxObjList* list, int linkId, CVxObjList* out, CVxObj* skip);
    void PropagateLinkedText(CVxObj* parent);
    void PropagateAllLinkedText(CVxObjList* list);
    void ClearLinks(CVxObjList* list);
    void UpdateLinkStates(CVxObjList* list, BOOL recordUndo);

    BOOL IsFieldNameDisplay() const { return m_fieldNameDisplay; }

    // Document commands (doccmd*.cpp).
    void OnEditUndo();
    void OnUpdateEditUndo(CCmdUI* cmd);
    void OnEditRedo();
    void OnUpdateEditRedo(CCmdUI* cmd);
    void OnBackground();
    void OnUpdateColor(CCmdUI* cmd);
    void OnMonochrome();
    void OnUpdateMonochrome(CCmdUI* cmd);
    void OnSnapToGrid();
    void OnUpdateSnapToGrid(CCmdUI* cmd);
    void OnLastUsedLayout();
    virtual void OnBackgroundTheme(UINT id);
    void OnUpdateBackgroundTheme(CCmdUI* cmd);
    virtual void OnBackgroundThemeAlt(UINT id);
    void OnUpdateBackgroundThemeAlt(CCmdUI* cmd);
    void OnRegisterContents();
    void OnUpdateRegisterContents(CCmdUI* cmd);
    void OnTransfer();
    void OnUpdateTransfer(CCmdUI* cmd);
    void OnUpdateExport(CCmdUI* cmd);
    void OnTextStyle(UINT id);
    void OnOptions(UINT id);
    virtual void OnPageSetup(UINT id);
    void OnLayoutProperties();
    void SetBackgroundTheme(int theme);
    int GetCurrentThemeId();
    static int PreviewSheetChange(int kind, INT_PTR value);
    void RefreshInsertionFields();
    DECLARE_MESSAGE_MAP()

public:

    // Fields, in declaration order.
    CString m_tempFilePath;
    CString m_libraryFilePath;
    DWORD m_pathFlags = 0;
    CStringList m_userFields;
    int m_textDirection = 0;
    CString m_lockFilePath;
    CDBMerge* m_merge = nullptr;
    RECT m_cachedSheetRect{};
    DWORD m_rotCookie = 0;
    BYTE m_sheetChanged = 0;
    BYTE m_contentsChanged = 0;
    int m_undoLatch = -1;
    int m_objectCounter = 0;
    COLORREF m_shadowColor = 0;
    CVxObjList m_changedObjects;
    BOOL m_fieldNameDisplay = FALSE;
    // Told each page's stored printer (id, name) as the file is read, before the page takes its
    // printer: a print without a user chooses the printer in use from it.
    std::function<void(DWORD storedId, const CString& storedName)> m_storedPrinterNotice;

private:
    CLayoutPageList* m_pages = nullptr;
};

// The document's view of the undo manager of its active page.
CUndoManager* GetActiveUndoManager(CVxDoc* doc);
