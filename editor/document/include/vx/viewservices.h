// Stand-in for the label view, its in-place text editing state, the page tabs' splitter and
// the cut lines (built by the view module later): the members and operations the document
// model uses, with the smallest behaviour that lets it work. Replace this header and
// src/viewservices.cpp when the view module lands.
#pragma once
#include "vx/collections.h"
#include "vx/view.h"

class CVxObj;
class CVxDoc;
class CVxView;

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
    int GetCutCount(BOOL printableRange);

    WORD m_kind = 0;
    CDWordArray m_positions;
    CDWordArray m_collected;
    CVxDoc* m_document = nullptr;
};
