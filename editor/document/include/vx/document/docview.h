// What the label document and its objects ask of a window that shows the label. The label
// view implements it; the document finds its views through its view list, and a view handle
// that the object kinds' calls pass on (CVxView*) is turned back into it by vx::DocView.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

class CObList;
class COleDataObject;
class CView;
class CVxObj;
class CVxPanel;
class CVxView;
struct AFX_CMDHANDLERINFO;

class IVxDocView {
public:
    // The view registers under its handle for as long as it lives.
    explicit IVxDocView(CVxView* handle);
    IVxDocView(const IVxDocView&) = delete;
    IVxDocView& operator=(const IVxDocView&) = delete;
    virtual ~IVxDocView();

    // The handle the object kinds' calls take, and the window itself (messages, dialog
    // parents, repaints in client pixels).
    CVxView* GetVxView() const { return m_handle; }
    virtual CView* GetViewWindow() = 0;

    // Document units (720 per inch) and client pixels.
    virtual void DocToClientRect(RECT& rect) = 0;
    virtual void ClientToDocRect(RECT& rect) = 0;
    // Whether this is the active label view: its handles widen what a repaint covers.
    virtual BOOL IsActiveLabelView() const = 0;
    // Half the handle size in document units.
    virtual CSize GetHitTolerance() const = 0;

    // The selected objects, in selection order; put in drawing order again.
    virtual const CObList& GetSelectedObjects() const = 0;
    virtual void SortSelectionByZOrder() = 0;
    virtual void Select(CVxObj* obj, BOOL add) = 0;
    virtual void AdjustToSelection(CVxObj* obj) = 0;
    // The object leaves the page: out of the selection and out of the in-place text edit.
    virtual void ForgetObject(CVxObj* obj) = 0;
    // The text edited in place (a text object or null), and its caret shown again or hidden.
    virtual CVxObj* GetEditedText() const = 0;
    virtual void SetEditedText(CVxObj* obj) = 0;
    virtual void ShowTextEdit(BOOL show) = 0;
    // Lays the view out again at its zoom.
    virtual void RefreshZoom() = 0;
    // Where a new object of an insert command goes (document units): beside or below the
    // objects already on the page.
    virtual void GetInsertRect(RECT& rect, UINT command) = 0;

    // Text settings from the panel to the text edited in place, or to the selection (mask of
    // text parts, -1 all); 0 when nothing took them.
    virtual int ApplyTextStyleToEditedText(UINT mask, int part, CVxPanel* panel) = 0;
    virtual int ApplyTextStyleToSelection(UINT mask, int part, CVxPanel* panel) = 0;

    // What automation hands the label: a file inserted into the active page, the clipboard
    // format a data object would insert from (0 none) and that insert, and whether HTML data
    // shows one picture (its address).
    virtual BOOL InsertTextFile(LPCTSTR path) = 0;
    virtual BOOL InsertPartsFile(LPCTSTR path) = 0;
    virtual BOOL InsertPictureFile(LPCTSTR path) = 0;
    virtual UINT GetDataObjectKind(const COleDataObject& data) = 0;
    virtual BOOL DropDataObject(const COleDataObject& data, UINT format, DWORD options) = 0;
    virtual BOOL TestSingleHtmlImage(const COleDataObject& data, CString& url) = 0;

    // The commands of the label view that reach the document from elsewhere (a menu while
    // another window has the focus): run through the view's own message map only.
    virtual BOOL RunViewCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) = 0;

private:
    CVxView* m_handle;
};

namespace vx {
// The live view behind a handle, or null.
IVxDocView* DocView(CVxView* handle);
} // namespace vx
