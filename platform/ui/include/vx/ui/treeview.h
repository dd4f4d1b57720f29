// A view that shows a tree: its client area is one tree control (class "SysTreeView32"), whose
// notifications and keys the view hears first, in place of message reflection.
#pragma once
#include "vx/ui/treeref.h"
#include "vx/ui/view.h"

class CTreeView : public CView {
    DECLARE_DYNAMIC(CTreeView)
public:
    CTreeView() = default;
    ~CTreeView() override;
    CTreeCtrlEx& GetTreeCtrl() { return m_tree; }
    const CTreeCtrlEx& GetTreeCtrl() const { return m_tree; }
    // The tree's TVS_ styles are the view's own: the view's style at creation, and these
    // later, which change the tree's style.
    void ModifyTreeStyle(DWORD remove, DWORD add);

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);

protected:
    // A notification of the tree: TRUE when handled, with the answer in *pResult.
    virtual BOOL OnTreeNotify(NMHDR* pNMHDR, LRESULT* pResult);
    // A key message of the tree or of its label edit, before either sees it: TRUE takes it
    // away from them. The default sends it to the view (its WM_KEYDOWN, WM_SYSKEYDOWN
    // handlers) and lets it go on.
    virtual BOOL OnTreeKey(MSG* pMsg);

    CTreeCtrlEx m_tree;
    DECLARE_MESSAGE_MAP()
};
