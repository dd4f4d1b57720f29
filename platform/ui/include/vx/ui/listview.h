// A view that is a list view control: the view's window holds one CListCtrl that fills it and
// takes the list styles (LVS_*) the view was made with. The list's notifications come to the
// view as WM_NOTIFY from control id CListView::kListId (map them with ON_NOTIFY), its right
// clicks as WM_CONTEXTMENU; keys pressed in the list pass the view's PreTranslateMessage.
#pragma once
#include "vx/ui/commctl.h"
#include "vx/ui/view.h"

class CListView : public CView {
    DECLARE_DYNAMIC(CListView)
public:
    static constexpr UINT kListId = 1;

    CListView();
    ~CListView() override;

    CListCtrl& GetListCtrl() const { return m_list; }

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);

protected:
    mutable CListCtrl m_list;
    DECLARE_MESSAGE_MAP()
};
