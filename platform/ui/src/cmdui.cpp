#include "vx/ui/cmdui.h"

#include <QtGui/QAction>

void CCmdUI::Enable(BOOL) { m_bEnableChanged = TRUE; }
void CCmdUI::SetCheck(int) {}
void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }
void CCmdUI::SetText(LPCTSTR) {}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (m_nID == 0 || !pTarget)
        return TRUE;
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{nullptr, nullptr};
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

void CActionCmdUI::Enable(BOOL bOn)
{
    m_bEnableChanged = TRUE;
    if (m_pAction)
        m_pAction->setEnabled(bOn != FALSE);
}

void CActionCmdUI::SetCheck(int nCheck)
{
    if (!m_pAction)
        return;
    // Only a checked state makes an item checkable, so plain buttons stay plain.
    if (nCheck != 0)
        m_pAction->setCheckable(true);
    m_pAction->setChecked(nCheck != 0);
}

void CActionCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CActionCmdUI::SetText(LPCTSTR lpszText)
{
    if (m_pAction)
        m_pAction->setText(QString::fromUtf16(lpszText ? lpszText : u""));
}

void CStateCmdUI::Enable(BOOL bOn)
{
    m_bEnableChanged = TRUE;
    m_bEnabled = bOn;
}

void CStateCmdUI::SetText(LPCTSTR lpszText)
{
    m_bTextSet = TRUE;
    m_strText = lpszText ? lpszText : u"";
}
