// A list box whose items carry check boxes (the classic check-list box). Checking by the user
// (the box clicked, or Space on the current item) tells the parent with WM_COMMAND
// CLBN_CHKCHANGE; SetCheck does not.
#pragma once
#include "vx/ui/ctl.h"

constexpr UINT CLBN_CHKCHANGE = 40;

class CCheckListBox : public CListBox {
    DECLARE_DYNAMIC(CCheckListBox)
public:
    // BST_UNCHECKED or BST_CHECKED (BST_INDETERMINATE is kept as checked); an index outside
    // the list is ignored.
    void SetCheck(int nIndex, int nCheck);
    // -1 for an index outside the list.
    int GetCheck(int nIndex) const;
    void Enable(int nIndex, BOOL bEnabled = TRUE);
    BOOL IsEnabled(int nIndex) const;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    void MakeCheckable(int index);
    bool m_bUpdating = false;
};
