#include "vx/frame.h"
#include "vx/app.h"
#include "vx/bars.h"
#include "vx/cmdui.h"
#include "vx/view.h"

#include <QtGui/QAction>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CLOSE()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CFrameWnd* CWnd::GetParentFrame() const
{
    for (CWnd* p = GetParent(); p; p = p->GetParent()) {
        if (auto* f = vx::DynamicDowncast<CFrameWnd>(p))
            return f;
    }
    return nullptr;
}

namespace {

// The window's client area: views and children go in its layout and fill it.
QWidget* MakeClient(QMainWindow* main)
{
    auto* client = new QWidget(main);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    main->setCentralWidget(client);
    return client;
}

void AddToLayout(QWidget* client, QWidget* child)
{
    if (client && client->layout() && child)
        client->layout()->addWidget(child);
}

void BuildMenu(CFrameWnd* frame, QWidget* menu, const vx::MenuDesc& items)
{
    for (const vx::MenuItem& item : items) {
        QString text = QString::fromUtf16(item.text.GetString());
        QString shortcut;
        if (int tab = text.indexOf(u'\t'); tab >= 0) {
            shortcut = text.mid(tab + 1);
            text = text.left(tab);
        }
        if (item.separator) {
            if (auto* m = qobject_cast<QMenu*>(menu))
                m->addSeparator();
            continue;
        }
        if (!item.popup.empty()) {
            auto* sub = new QMenu(text, menu);
            BuildMenu(frame, sub, item.popup);
            // Every time a popup opens its items ask the routing chain for their state.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [frame, sub] {
                for (QAction* a : sub->actions()) {
                    UINT id = a->data().toUInt();
                    if (id == 0 || a->menu())
                        continue;
                    CActionCmdUI ui(a);
                    ui.m_nID = id;
                    ui.m_pOther = frame;
                    ui.DoUpdate(frame, frame->m_bAutoMenuEnable);
                }
            });
            if (auto* bar = qobject_cast<QMenuBar*>(menu))
                bar->addMenu(sub);
            else
                static_cast<QMenu*>(menu)->addMenu(sub);
            continue;
        }
        auto* action = new QAction(text, menu);
        action->setData(item.id);
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
        // The frame's accelerators run the keys; the shortcut is shown only.
        action->setShortcutContext(Qt::WidgetShortcut);
        const UINT id = item.id;
        HWND h = frame->m_hWnd;
        QObject::connect(action, &QAction::triggered, action, [h, id] { ::SendMessage(h, WM_COMMAND, id, 0); });
        menu->addAction(action);
    }
}

void UpdateMenuTree(CFrameWnd* frame, QMenu* menu)
{
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
        if (a->menu())
            UpdateMenuTree(frame, a->menu());
    }
}

} // namespace

CFrameWnd::~CFrameWnd() = default;

void CFrameWnd::PostNcDestroy() { delete this; }

QWidget* CFrameWnd::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget)
{
    auto* main = new QMainWindow(parentWidget);
    MakeClient(main);
    return main;
}

QMainWindow* CFrameWnd::GetMainWindow() const { return qobject_cast<QMainWindow*>(m_pWidget); }

QWidget* CFrameWnd::GetClientWidget() const
{
    QMainWindow* main = GetMainWindow();
    return main ? main->centralWidget() : m_pWidget;
}

BOOL CFrameWnd::LoadFrame(UINT, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    CString title = m_strTitle;
    if (pContext && pContext->m_pNewDocTemplate && title.IsEmpty())
        pContext->m_pNewDocTemplate->GetDocString(title, CDocTemplate::windowTitle);
    if (!CreateEx(0, u"VxFrame", title, dwDefaultStyle & ~WS_VISIBLE, CRect(0, 0, 0, 0), pParentWnd, 0, pContext))
        return FALSE;
    if (!OnCreateClient(nullptr, pContext)) {
        DestroyWindow();
        return FALSE;
    }
    if (dwDefaultStyle & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return nullptr;
    CObject* obj = pContext->m_pNewViewClass->CreateObject();
    auto* view = vx::DynamicDowncast<CWnd>(obj);
    if (!view) {
        delete obj;
        return nullptr;
    }
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID, pContext))
        return nullptr; // a view that fails deletes itself in PostNcDestroy
    AddToLayout(GetClientWidget(), view->GetWidget());
    if (auto* v = vx::DynamicDowncast<CView>(view); v && !m_pViewActive)
        m_pViewActive = v;
    return view;
}

CView* CFrameWnd::GetActiveView() const { return m_pViewActive && m_pViewActive->GetSafeHwnd() ? m_pViewActive : nullptr; }

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = GetActiveView();
    if (old == pViewNew)
        return;
    m_pViewActive = pViewNew;
    if (bNotify) {
        if (old)
            old->OnActivateView(FALSE, pViewNew, old);
        if (pViewNew)
            pViewNew->OnActivateView(TRUE, pViewNew, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    CView* active = GetActiveView();
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    if (active)
        SetActiveView(active, TRUE);
    if (pDoc && m_strTitle.IsEmpty())
        SetWindowText(pDoc->GetTitle());
    if (bMakeVisible)
        ActivateFrame();
}

void CFrameWnd::ActivateFrame(int nCmdShow) { ShowWindow(nCmdShow < 0 ? SW_SHOW : nCmdShow); }

BOOL CFrameWnd::RouteViewAndSelf(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CView* v = GetActiveView(); v && v->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::RouteSelfAndApp(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CView* v = GetActiveView(); v && v->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return RouteSelfAndApp(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (m_hAccelTable && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN))
        return TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg);
    return FALSE;
}

void CFrameWnd::SetMenuDescription(const vx::MenuDesc& menu)
{
    QMainWindow* main = GetMainWindow();
    if (!main)
        return;
    QMenuBar* bar = main->menuBar();
    bar->clear();
    for (QObject* child : bar->children()) {
        if (auto* m = qobject_cast<QMenu*>(child))
            m->deleteLater();
    }
    BuildMenu(this, bar, menu);
}

QMenuBar* CFrameWnd::GetMenuBar() const
{
    QMainWindow* main = GetMainWindow();
    return main ? main->menuBar() : nullptr;
}

void CFrameWnd::UpdateMenuCmdUI()
{
    if (QMenuBar* bar = GetMenuBar()) {
        for (QAction* a : bar->actions()) {
            if (a->menu())
                UpdateMenuTree(this, a->menu());
        }
    }
}

void CFrameWnd::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    std::vector<CControlBar*> bars = m_bars;
    for (CControlBar* bar : bars)
        bar->OnUpdateCmdUI(pTarget ? pTarget : this, bDisableIfNoHndler);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    OnUpdateCmdUI(this, m_bAutoMenuEnable);
    return 0;
}

void CFrameWnd::OnClose()
{
    // The main frame asks every document; a document frame asks its document.
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        if (!app->SaveAllModified())
            return;
        app->CloseAllDocuments(FALSE);
        if (!m_hWnd)
            return;
        app->m_pMainWnd = nullptr;
        DestroyWindow();
        PostQuitMessage(0);
        return;
    }
    if (CDocument* doc = GetActiveDocument(); doc && !doc->CanCloseFrame(this))
        return;
    DestroyWindow();
}

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    if (pBar && std::find(m_bars.begin(), m_bars.end(), pBar) == m_bars.end())
        m_bars.push_back(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar) { m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), pBar), m_bars.end()); }

CControlBar* CFrameWnd::GetControlBar(UINT nID) const
{
    for (CControlBar* b : m_bars) {
        if (UINT(b->GetDlgCtrlID()) == nID)
            return b;
    }
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
    if (pBar)
        pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT)
{
    // Qt's main window docks tool bars itself; a bar stays where it was added.
    (void)pBar;
}

// ---- MDI ----------------------------------------------------------------------------------------

QWidget* CMDIFrameWnd::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget)
{
    auto* main = new QMainWindow(parentWidget);
    m_pMdiArea = new QMdiArea(main);
    main->setCentralWidget(m_pMdiArea);
    QObject::connect(m_pMdiArea, &QMdiArea::subWindowActivated, m_pMdiArea, [this](QMdiSubWindow* sub) {
        if (!sub)
            return;
        if (auto* child = vx::DynamicDowncast<CMDIChildWnd>(CWnd::FromWidget(sub->widget())))
            OnChildActivated(child);
    });
    return main;
}

QWidget* CMDIFrameWnd::GetClientWidget() const { return m_pMdiArea ? static_cast<QWidget*>(m_pMdiArea) : m_pWidget; }

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) { return TRUE; }

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const
{
    std::vector<CMDIChildWnd*> out;
    if (!m_pMdiArea)
        return out;
    for (QMdiSubWindow* sub : m_pMdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (auto* c = vx::DynamicDowncast<CMDIChildWnd>(CWnd::FromWidget(sub->widget())); c && c->GetSafeHwnd())
            out.push_back(c);
    }
    return out;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    CMDIChildWnd* active = nullptr;
    for (CMDIChildWnd* c : GetChildFrames()) {
        if (c == m_pActiveChild)
            active = c;
    }
    if (pbMaximized)
        *pbMaximized = active && active->GetWidget() && active->GetWidget()->parentWidget() &&
                       active->GetWidget()->parentWidget()->isMaximized();
    return active;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    auto* child = vx::DynamicDowncast<CMDIChildWnd>(pWndActivate);
    if (!child || !child->GetWidget())
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child->GetWidget()->parentWidget()); sub && m_pMdiArea)
        m_pMdiArea->setActiveSubWindow(sub);
    OnChildActivated(child);
}

void CMDIFrameWnd::OnChildActivated(CMDIChildWnd* pChild)
{
    if (m_pActiveChild == pChild)
        return;
    CView* oldView = m_pActiveChild && m_pActiveChild->GetSafeHwnd() ? m_pActiveChild->GetActiveView() : nullptr;
    m_pActiveChild = pChild;
    CView* newView = pChild ? pChild->GetActiveView() : nullptr;
    if (oldView)
        oldView->OnActivateView(FALSE, newView, oldView);
    if (newView)
        newView->OnActivateView(TRUE, newView, oldView);
    // The menu follows the active document's template.
    if (pChild && pChild->GetChildMenu())
        SetMenuDescription(*pChild->GetChildMenu());
    else if (m_bHasDefaultMenu)
        SetMenuDescription(m_defaultMenu);
}

void CMDIFrameWnd::SetDefaultMenu(const vx::MenuDesc& menu)
{
    m_defaultMenu = menu;
    m_bHasDefaultMenu = true;
    if (!MDIGetActive() || !MDIGetActive()->GetChildMenu())
        SetMenuDescription(menu);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* c = MDIGetActive();
    return c ? static_cast<CFrameWnd*>(c) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    CMDIChildWnd* c = MDIGetActive();
    return c ? c->GetActiveDocument() : CFrameWnd::GetActiveDocument();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CMDIChildWnd* c = MDIGetActive(); c && c->RouteViewAndSelf(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return RouteSelfAndApp(nID, nCode, pExtra, pHandlerInfo);
}

QWidget* CMDIChildWnd::CreateWidget(const CREATESTRUCT& cs, QWidget*)
{
    auto* mdi = vx::DynamicDowncast<CMDIFrameWnd>(cs.pParent);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    if (mdi && mdi->m_pMdiArea) {
        QMdiSubWindow* sub = mdi->m_pMdiArea->addSubWindow(content);
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        // The sub-window goes with the child's content.
        QObject::connect(content, &QObject::destroyed, sub, [sub] { sub->deleteLater(); });
    }
    return content;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const { return vx::DynamicDowncast<CMDIFrameWnd>(m_pOwner); }

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* mdi = GetMDIFrame())
        mdi->MDIActivate(this);
}

BOOL CMDIChildWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (RouteViewAndSelf(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CMDIFrameWnd* mdi = GetMDIFrame())
        return mdi->RouteSelfAndApp(nID, nCode, pExtra, pHandlerInfo);
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMDIChildWnd::PostNcDestroy()
{
    CMDIFrameWnd* mdi = GetMDIFrame();
    QWidget* sub = nullptr;
    if (mdi) {
        if (mdi->m_pActiveChild == this) {
            std::vector<CMDIChildWnd*> rest = mdi->GetChildFrames();
            rest.erase(std::remove(rest.begin(), rest.end(), this), rest.end());
            mdi->OnChildActivated(rest.empty() ? nullptr : rest.back());
        }
    }
    (void)sub;
    CFrameWnd::PostNcDestroy();
}
