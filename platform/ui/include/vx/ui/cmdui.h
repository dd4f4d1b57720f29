// Update-UI: a command's user-interface item (menu item, tool bar button, status pane) asks
// the routing chain whether the command is enabled, checked or has another text.
#pragma once
#include "vx/base/types.h"
#include "vx/ui/msg.h"

#include <string>

class QAction;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CWnd* m_pOther = nullptr; // the bar or window of the item, when not a menu
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    virtual void Enable(BOOL bOn = TRUE);
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    // The next target in the chain gets the update too.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Routes CN_UPDATE_COMMAND_UI through pTarget; when nobody handled it and
    // bDisableIfNoHndler is set, disables the item unless a command handler exists.
    // Returns TRUE when a handler updated it.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// The update of one QAction (menu item or tool bar button): its enabled, checked and text
// state follow the calls.
class CActionCmdUI : public CCmdUI {
public:
    explicit CActionCmdUI(QAction* action) : m_pAction(action) {}
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetRadio(BOOL bOn = TRUE) override;
    void SetText(LPCTSTR lpszText) override;

private:
    QAction* m_pAction;
};

// The state an update left, for code that keeps its own items (and for tests).
class CStateCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override { m_nCheck = nCheck; }
    void SetRadio(BOOL bOn = TRUE) override { m_nCheck = bOn ? 1 : 0; m_bRadio = TRUE; }
    void SetText(LPCTSTR lpszText) override;

    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    BOOL m_bRadio = FALSE;
    BOOL m_bTextSet = FALSE;
    std::u16string m_strText;
};
