#include "vx/bars.h"
#include "vx/frame.h"

#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BOOL CControlBar::AttachToFrame(CWnd* pParentWnd, QWidget* widget, UINT nID, DWORD dwStyle)
{
    auto* frame = vx::DynamicDowncast<CFrameWnd>(pParentWnd);
    if (!frame || !frame->GetMainWindow() || m_hWnd) {
        delete widget;
        return FALSE;
    }
    m_pFrame = frame;
    m_dwBarStyle = dwStyle & 0xFFFF;
    if (!SubclassWidget(widget, nID)) {
        delete widget;
        return FALSE;
    }
    m_dwStyle = WS_CHILD | (dwStyle & WS_VISIBLE);
    frame->AddControlBar(this);
    if (!(dwStyle & WS_VISIBLE))
        widget->hide();
    return TRUE;
}

BOOL CControlBar::DestroyWindow()
{
    if (m_pFrame)
        m_pFrame->RemoveControlBar(this);
    m_pFrame = nullptr;
    return CWnd::DestroyWindow();
}

BOOL CControlBar::IsVisible() const { return m_pWidget && !m_pWidget->isHidden(); }

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

// ---- tool bars ----------------------------------------------------------------------------------

CToolBar::~CToolBar()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, CRect, UINT nID)
{
    auto* frame = vx::DynamicDowncast<CFrameWnd>(pParentWnd);
    QMainWindow* main = frame ? frame->GetMainWindow() : nullptr;
    if (!main)
        return FALSE;
    auto* bar = new QToolBar(main);
    bar->setObjectName(QStringLiteral("toolbar%1").arg(nID));
    Qt::ToolBarArea area = (dwStyle & CBRS_ALIGN_BOTTOM) ? Qt::BottomToolBarArea
                           : (dwStyle & CBRS_ALIGN_LEFT) ? Qt::LeftToolBarArea
                           : (dwStyle & CBRS_ALIGN_RIGHT) ? Qt::RightToolBarArea
                                                          : Qt::TopToolBarArea;
    main->addToolBar(area, bar);
    return AttachToFrame(pParentWnd, bar, nID, dwStyle);
}

QToolBar* CToolBar::GetToolBar() const { return qobject_cast<QToolBar*>(m_pWidget); }

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    QToolBar* bar = GetToolBar();
    if (!bar || nIDCount < 0)
        return FALSE;
    bar->clear();
    m_buttons.clear();
    for (int i = 0; i < nIDCount; ++i) {
        UINT id = lpIDArray ? lpIDArray[i] : 0;
        if (lpIDArray && id == ID_SEPARATOR) {
            m_buttons.push_back(Button{ID_SEPARATOR, TBBS_SEPARATOR, bar->addSeparator(), nullptr});
            continue;
        }
        QAction* action = bar->addAction(QString());
        action->setData(id);
        const int index = i;
        QObject::connect(action, &QAction::triggered, action, [this, index] { Clicked(index); });
        m_buttons.push_back(Button{id, TBBS_BUTTON, action, nullptr});
    }
    return TRUE;
}

void CToolBar::Clicked(int index)
{
    if (index < 0 || index >= GetCount() || !m_pFrame)
        return;
    const Button& b = m_buttons[size_t(index)];
    // A check button's state comes from update-UI, not from the click.
    if ((b.style & TBBS_CHECKBOX) == 0 && b.action->isCheckable())
        b.action->setChecked(!b.action->isChecked());
    m_pFrame->SendMessage(WM_COMMAND, b.id, 0);
}

int CToolBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].id == nIDFind && !(m_buttons[i].style & TBBS_SEPARATOR))
            return int(i);
    }
    return -1;
}

UINT CToolBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[size_t(nIndex)].id : ID_SEPARATOR;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Button& b = m_buttons[size_t(nIndex)];
    if (!(b.style & TBBS_SEPARATOR)) {
        b.id = nID;
        b.action->setData(nID);
    }
    SetButtonStyle(nIndex, nStyle);
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return 0;
    const Button& b = m_buttons[size_t(nIndex)];
    UINT style = b.style;
    if (b.action && !b.action->isEnabled())
        style |= TBBS_DISABLED;
    if (b.action && b.action->isChecked())
        style |= TBBS_CHECKED;
    return style;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Button& b = m_buttons[size_t(nIndex)];
    if (b.style & TBBS_SEPARATOR)
        return;
    b.style = nStyle & ~(TBBS_DISABLED | TBBS_CHECKED);
    b.action->setEnabled(!(nStyle & TBBS_DISABLED));
    b.action->setCheckable((nStyle & (TBBS_CHECKBOX | TBBS_CHECKED)) != 0);
    b.action->setChecked((nStyle & TBBS_CHECKED) != 0);
    if ((nStyle & TBBS_DROPDOWN) && !b.menu) {
        b.menu = new QMenu(m_pWidget);
        b.action->setMenu(b.menu);
        if (auto* button = qobject_cast<QToolButton*>(GetToolBar()->widgetForAction(b.action)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
        const UINT id = b.id;
        QMenu* menu = b.menu;
        // The owner fills the menu when the arrow opens it.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, id] {
            if (!m_pFrame)
                return;
            NMTOOLBAR nm{};
            nm.hdr.hwndFrom = m_hWnd;
            nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
            nm.hdr.code = TBN_DROPDOWN;
            nm.iItem = int(id);
            m_pFrame->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm));
        });
    }
}

BOOL CToolBar::SetButtonText(int nIndex, LPCTSTR lpszText)
{
    QAction* a = GetButtonAction(nIndex);
    if (!a)
        return FALSE;
    a->setText(QString::fromUtf16(lpszText ? lpszText : u""));
    return TRUE;
}

CString CToolBar::GetButtonText(int nIndex) const
{
    QAction* a = GetButtonAction(nIndex);
    return a ? CString(a->text().toStdU16String()) : CString();
}

void CToolBar::SetButtonIcon(int nIndex, const void* qicon)
{
    if (QAction* a = GetButtonAction(nIndex); a && qicon)
        a->setIcon(*static_cast<const QIcon*>(qicon));
}

QAction* CToolBar::GetButtonAction(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount() || (m_buttons[size_t(nIndex)].style & TBBS_SEPARATOR))
        return nullptr;
    return m_buttons[size_t(nIndex)].action;
}

QMenu* CToolBar::GetDropDownMenu(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[size_t(nIndex)].menu : nullptr;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& b = m_buttons[i];
        if ((b.style & TBBS_SEPARATOR) || b.id == 0)
            continue;
        CActionCmdUI ui(b.action);
        ui.m_nID = b.id;
        ui.m_nIndex = UINT(i);
        ui.m_nIndexMax = UINT(m_buttons.size());
        ui.m_pOther = this;
        ui.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

// ---- status bars --------------------------------------------------------------------------------

namespace {

class PaneCmdUI : public CCmdUI {
public:
    explicit PaneCmdUI(QLabel* label) : m_label(label) {}
    // A disabled pane shows no text.
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        m_label->setEnabled(bOn != FALSE);
        if (!bOn)
            m_label->clear();
    }
    void SetText(LPCTSTR lpszText) override { m_label->setText(QString::fromUtf16(lpszText ? lpszText : u"")); }

private:
    QLabel* m_label;
};

} // namespace

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    auto* frame = vx::DynamicDowncast<CFrameWnd>(pParentWnd);
    QMainWindow* main = frame ? frame->GetMainWindow() : nullptr;
    if (!main)
        return FALSE;
    auto* bar = new QStatusBar(main);
    main->setStatusBar(bar);
    return AttachToFrame(pParentWnd, bar, nID, dwStyle);
}

QStatusBar* CStatusBar::GetStatusBar() const { return qobject_cast<QStatusBar*>(m_pWidget); }

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    QStatusBar* bar = GetStatusBar();
    if (!bar || nIDCount < 0)
        return FALSE;
    for (Pane& p : m_panes) {
        bar->removeWidget(p.label);
        delete p.label;
    }
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        auto* label = new QLabel(bar);
        UINT id = lpIDArray ? lpIDArray[i] : 0;
        if (i == 0)
            bar->addWidget(label, 1);
        else
            bar->addPermanentWidget(label);
        m_panes.push_back(Pane{id, 0, 0, label});
    }
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == nIDFind)
            return int(i);
    }
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[size_t(nIndex)].id : 0;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    m_panes[size_t(nIndex)].label->setText(QString::fromUtf16(lpszNewText ? lpszNewText : u""));
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return CString();
    return CString(m_panes[size_t(nIndex)].label->text().toStdU16String());
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& p = m_panes[size_t(nIndex)];
    p.id = nID;
    p.style = nStyle;
    p.width = cxWidth;
    if (cxWidth > 0 && nIndex > 0)
        p.label->setMinimumWidth(cxWidth);
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    nID = 0;
    nStyle = 0;
    cxWidth = 0;
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    const Pane& p = m_panes[size_t(nIndex)];
    nID = p.id;
    nStyle = p.style;
    cxWidth = p.width;
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == 0)
            continue;
        PaneCmdUI ui(m_panes[i].label);
        ui.m_nID = m_panes[i].id;
        ui.m_nIndex = UINT(i);
        ui.m_pOther = this;
        // Panes are not commands: without a handler they stay as they are.
        ui.DoUpdate(pTarget, FALSE);
    }
}
