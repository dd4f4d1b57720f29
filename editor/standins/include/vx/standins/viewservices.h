// Stand-in for the label view, its in-place text editing state, the page tabs' splitter and
// the cut lines (built by the view module later): the members and operations the document
// model uses, with the smallest behaviour that lets it work. Replace this header and
// src/viewservices.cpp when the view module lands.
#pragma once
#include "vx/base/collections.h"
#include "vx/ui/view.h"

class CVxObj;
class CVxDoc;
class CVxView;
class CVxPanel;
class CDC;
class COleDataObject;
class CArchive;
class CLbxFile;
namespace vx {
class XmlElement;
}

class CSelectText {
public:
    // Starts (or with none ends) in-place editing of the text object.
    void SetTextObj(CVxObj* obj, BOOL flag);
    void ActivateEdit(CVxView* view, BOOL flag);

    CVxObj* m_pTextObj = nullptr;
    BOOL m_bActive = FALSE;
};

class CVxView : public CView {
    DECLARE_DYNAMIC(CVxView)
public:
    CVxView() = default;

    virtual void Select(CVxObj* obj, BOOL add);
    virtual void AdjustToSelection(CVxObj* obj);
    virtual void RemoveFromSelection(CVxObj* obj);
    virtual void SetZoom(int zoom);
    // Document units to client pixels, normalised.
    virtual void DocToClientRect(RECT& rect);
    // Client pixels to document units, normalised.
    virtual void ClientToDocRect(RECT& rect);
    // What automation asks of the view: a file inserted into the active page (text or HTML,
    // a layout-parts file, a picture), the clipboard format it would insert from a data
    // object (0 none) and that insert, and whether HTML data shows one picture (its address).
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
    BOOL IsSelected(const CVxObj* obj) const { return m_selection.Find(reinterpret_cast<CObject*>(const_cast<CVxObj*>(obj))) != nullptr; }

    BOOL m_bActive = FALSE;
    CSize m_handleHalf{3, 3};
    CObList m_selection;
    CSelectText m_selectText;
    int m_zoom = 100;
    BOOL m_caretHidden = FALSE;
    // What the model asked of the view (kept for callers that check state).
    int m_zoomApplied = 0;
};

void HideViewCaret(CVxView* view);

// The splitter that holds a label view and the page tabs.
class CLayoutSplitWnd : public CWnd {
    DECLARE_DYNAMIC(CLayoutSplitWnd)
public:
    virtual void RefreshPageTabs(LPCTSTR pageName);
    CString m_currentTab;
    int m_refreshCount = 0;
};

// The cut positions between labels on a sheet.
class CCutline {
public:
    CCutline() = default;
    CCutline& operator=(const CCutline& other);
    CCutline(const CCutline&) = delete;

    void SetDocument(CVxDoc* doc) { m_document = doc; }
    void CollectCuts();
    // The cut-line record of a page in lbl files and its style:cutLine element in lbx files.
    void Serialize(CArchive& ar);
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement sheet, BOOL storing);
    int GetCutCount(BOOL printableRange);
    // Cut positions in device units (x, or y with useY); all of them unless the context
    // prints, then those inside the printable range. Returns the count.
    int GetDevicePositions(CDWordArray& out, CDC* dc, BOOL useY);
    // Clips the context to the label cells between the cuts; returns the number of cells.
    int ClipToLabelCells(CDC* dc);
    BOOL IsOutsidePrintableRange(int index) const;

    WORD m_kind = 0;
    // Distance between regular cuts (0: none); m_positions are the free cuts.
    int m_interval = 0;
    CDWordArray m_positions;
    CDWordArray m_collected;
    CVxDoc* m_document = nullptr;
};
