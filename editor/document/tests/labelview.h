// A label view for the model's tests: what the document asks of a view (vx/document/docview.h)
// answered by a plain framework view, so that the model is tested without the editor's windows.
#pragma once
#include "vx/document/docview.h"
#include "vx/document/vxobj.h"
#include "vx/ui/view.h"

class CModelTestView : public CView, public IVxDocView {
    DECLARE_DYNCREATE(CModelTestView)
public:
    // The handle the document's calls pass is this view; no window is made until Create.
    CModelTestView() : IVxDocView(reinterpret_cast<CVxView*>(this)) {}

    CView* GetViewWindow() override { return this; }
    void DocToClientRect(RECT&) override {}
    void ClientToDocRect(RECT&) override {}
    BOOL IsActiveLabelView() const override { return m_bActive; }
    CSize GetHitTolerance() const override { return m_sizeHitTolerance; }

    const CObList& GetSelectedObjects() const override { return m_selection; }
    void SortSelectionByZOrder() override {}
    void Select(CVxObj* obj, BOOL add) override
    {
        if (!add)
            m_selection.RemoveAll();
        if (obj && !IsSelected(obj))
            m_selection.AddTail(obj);
    }
    void AdjustToSelection(CVxObj*) override {}
    void ForgetObject(CVxObj* obj) override
    {
        if (POSITION pos = m_selection.Find(obj))
            m_selection.RemoveAt(pos);
        if (m_editedText == obj)
            m_editedText = nullptr;
    }
    CVxObj* GetEditedText() const override { return m_editedText; }
    void SetEditedText(CVxObj* obj) override { m_editedText = obj; }
    void ShowTextEdit(BOOL) override {}
    void RefreshZoom() override {}
    void GetInsertRect(RECT&, UINT) override {}

    int ApplyTextStyleToEditedText(UINT, int, CVxPanel*) override { return 0; }
    int ApplyTextStyleToSelection(UINT, int, CVxPanel*) override { return 0; }

    BOOL InsertTextFile(LPCTSTR) override { return FALSE; }
    BOOL InsertPartsFile(LPCTSTR) override { return FALSE; }
    BOOL InsertPictureFile(LPCTSTR) override { return FALSE; }
    UINT GetDataObjectKind(const COleDataObject&) override { return 0; }
    BOOL DropDataObject(const COleDataObject&, UINT, DWORD) override { return FALSE; }
    BOOL TestSingleHtmlImage(const COleDataObject&, CString&) override { return FALSE; }
    BOOL RunViewCommand(UINT, int, void*, AFX_CMDHANDLERINFO*) override { return FALSE; }

    void OnDraw(CDC*) override {}

    bool IsSelected(CVxObj* obj) const { return m_selection.Find(obj) != nullptr; }

    CObList m_selection;
    CVxObj* m_editedText = nullptr;
    BOOL m_bActive = FALSE;
    CSize m_sizeHitTolerance{0, 0};
};
