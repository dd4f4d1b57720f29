/*
 * Puts frame windows on QMainWindow: a plain frame, an MDI frame around a QMdiArea, and MDI
 * children that live in its sub-windows. LoadFrame creates the hidden window, then loads its
 * accelerators, menu and icon, then makes the view, and shows the frame last. Commands go to the
 * active view, its frame and at the end the application, with the active child coming before the
 * MDI frame. The menu bar is a Qt copy of the handle in m_hMenu, while separate fields hold the
 * menus a frame must destroy. Control bars register with their frame, which docks them and keeps
 * their places in the profile.
 */
#include "vx/ui/frame.h"
#include "vx/ui/app.h"
#include "vx/ui/bars.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"
#include "vx/ui/view.h"

#include <QtGui/QAction>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QLayout>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

#include <algorithm>

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CLOSE()
    ON_WM_INITMENUPOPUP()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CFrameWnd* CWnd::GetParentFrame() const
{
    // The search starts at the parent, so a frame that asks gets the frame around it and not
    // itself.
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

void UpdateMenuTree(CFrameWnd* frame, QMenu* menu)
{
    // Emitting the signal by hand runs the handlers that refresh a menu without opening it. The
    // actions are read afterwards, so submenus that a handler has just added are visited too.
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
        if (a->menu())
            UpdateMenuTree(frame, a->menu());
    }
}

} // namespace

CFrameWnd::~CFrameWnd()
{
    // m_hAccelTable can be a table this frame did not load, so m_hAccelLoaded records the one it
    // has to destroy. The shared handle is cleared first so that it does not outlive its table.
    if (m_hAccelLoaded) {
        if (m_hAccelTable == m_hAccelLoaded)
            m_hAccelTable = nullptr;
        DestroyAcceleratorTable(m_hAccelLoaded);
    }
    if (m_hMenuDefault)
        DestroyMenu(m_hMenuDefault);
    if (m_hMenuFromDesc)
        DestroyMenu(m_hMenuFromDesc);
}

// The frame owns itself, so it must be created with new, and no member may be touched once its
// window has been destroyed.
void CFrameWnd::PostNcDestroy() { delete this; }

QWidget* CFrameWnd::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget)
{
    auto* main = new QMainWindow(parentWidget);
    // A frame made as a child (a pane of a splitter) is a part of its parent, not a window.
    if (parentWidget)
        main->setWindowFlags(Qt::Widget);
    MakeClient(main);
    return main;
}

QMainWindow* CFrameWnd::GetMainWindow() const { return qobject_cast<QMainWindow*>(m_pWidget); }

QWidget* CFrameWnd::GetClientWidget() const
{
    QMainWindow* main = GetMainWindow();
    // Without a main window the frame's own widget serves as the client area.
    return main ? main->centralWidget() : m_pWidget;
}

namespace {

// A MenuDesc as a menu.
void FillFromDesc(HMENU menu, const vx::MenuDesc& items)
{
    for (const vx::MenuItem& item : items) {
        if (item.separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else if (!item.popup.empty()) {
            // Appending a popup hands it to the parent menu, so destroying the top menu later
            // frees the whole tree and sub needs no clean-up of its own.
            HMENU sub = CreatePopupMenu();
            FillFromDesc(sub, item.popup);
            AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), item.text.GetString());
        } else {
            AppendMenuW(menu, MF_STRING, item.id, item.text.GetString());
        }
    }
}

HMENU MenuFromDesc(const vx::MenuDesc& items)
{
    HMENU menu = CreateMenu();
    FillFromDesc(menu, items);
    return menu;
}

} // namespace

void CFrameWnd::LoadFrameResources(UINT nIDResource, CCreateContext* pContext)
{
    vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    if (!nIDResource || !lib)
        return;
    // A table that is already set wins over the resource, and m_hAccelLoaded then stays as it was.
    if (!m_hAccelTable) {
        m_hAccelLoaded = LoadAcceleratorsW(lib, nIDResource);
        m_hAccelTable = m_hAccelLoaded;
    }
    if (lib->FindMenu(nIDResource))
        TakeLoadedMenu(LoadMenuW(lib, nIDResource), pContext);
}

// Takes ownership of hMenu: m_hMenuDefault keeps it until another menu is loaded or the frame is
// deleted. A null handle leaves the present menu in place.
void CFrameWnd::TakeLoadedMenu(HMENU hMenu, CCreateContext*)
{
    if (!hMenu)
        return;
    if (m_hMenuDefault)
        DestroyMenu(m_hMenuDefault);
    m_hMenuDefault = hMenu;
    SetMenu(hMenu);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (nIDResource && vx::CurrentResourceLibrary()) {
        // The resource string may hold several parts divided by newlines, and the first is the
        // title: "Editor\nText" gives "Editor". A title set before the call is kept.
        if (const CString* s = vx::CurrentResourceLibrary()->FindString(nIDResource); s && m_strTitle.IsEmpty()) {
            int nl = s->Find(u'\n');
            m_strTitle = nl < 0 ? *s : s->Left(nl);
        }
    }
    CString title = m_strTitle;
    // The template's title goes into the local variable and not into m_strTitle, because
    // OnUpdateFrameTitle leaves a frame alone once m_strTitle has text.
    if (pContext && pContext->m_pNewDocTemplate && title.IsEmpty())
        pContext->m_pNewDocTemplate->GetDocString(title, CDocTemplate::windowTitle);
    // WS_VISIBLE is held back so that the window does not appear before its menu, icon and view
    // are in place; the flag is looked at again at the end.
    if (!CreateEx(0, u"VxFrame", title, dwDefaultStyle & ~WS_VISIBLE, CRect(0, 0, 0, 0), pParentWnd, 0, pContext))
        return FALSE;
    LoadFrameResources(nIDResource, pContext);
    if (vx::ResourceLibrary* lib = vx::CurrentResourceLibrary(); lib && nIDResource && m_pWidget) {
        if (const std::vector<BYTE>* icon = lib->FindIcon(nIDResource)) {
            QPixmap pm;
            if (pm.loadFromData(icon->data(), uint(icon->size())))
                m_pWidget->setWindowIcon(QIcon(pm));
        }
    }
    if (!OnCreateClient(nullptr, pContext)) {
        // Destroying the window ends in PostNcDestroy, which deletes the frame, so a caller that
        // gets FALSE must not use the pointer again.
        DestroyWindow();
        return FALSE;
    }
    if (dwDefaultStyle & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // Having no view class is not a failure: the frame is then created with an empty client area.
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
    // The object is not a window here, so it has no PostNcDestroy to delete it and must be deleted
    // by hand. A null obj is harmless to delete.
    if (!view) {
        delete obj;
        return nullptr;
    }
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID, pContext))
        return nullptr; // a view that fails deletes itself in PostNcDestroy
    AddToLayout(GetClientWidget(), view->GetWidget());
    // The first view made becomes the active one, so commands have a target at once. It is set
    // directly, without an OnActivateView call; later views leave it unchanged.
    if (auto* v = vx::DynamicDowncast<CView>(view); v && !m_pViewActive)
        m_pViewActive = v;
    return view;
}

// A view whose window is gone counts as no view. The check reads the view object, so the pointer
// has to be replaced before that object is deleted.
CView* CFrameWnd::GetActiveView() const { return m_pViewActive && m_pViewActive->GetSafeHwnd() ? m_pViewActive : nullptr; }

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = GetActiveView();
    if (old == pViewNew)
        return;
    // The field changes before the calls below, so a handler that asks for the active view gets
    // the new one. The old view is told first, and either side may be null.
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
    // SetActiveView returns at once if the view is still active, so this has an effect only when a
    // WM_INITIALUPDATE handler has moved the activation elsewhere.
    if (active)
        SetActiveView(active, TRUE);
    if (pDoc)
        pDoc->UpdateFrameCounts();
    if (bMakeVisible)
        ActivateFrame();
}

void CFrameWnd::ActivateFrame(int nCmdShow) { ShowWindow(nCmdShow < 0 ? SW_SHOW : nCmdShow); }

CString CFrameWnd::GetDocumentTitleText(CDocument* pDoc) const
{
    if (!pDoc)
        return CString();
    CString text = pDoc->GetTitle();
    // Numbers the windows of a document: "Report" with m_nWindow 2 becomes "Report:2", and 0 adds
    // nothing.
    if (m_nWindow > 0) {
        CString n;
        n.Format(u":%d", m_nWindow);
        text += n;
    }
    return text;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    // A frame with a title of its own in m_strTitle keeps it and does not follow the document.
    if (!bAddToTitle || !m_strTitle.IsEmpty() || !GetSafeHwnd())
        return;
    // The document this frame shows (a view of it is the frame's active view, or any view of
    // it lies in the frame).
    CDocument* doc = GetActiveDocument();
    if (doc)
        SetWindowText(GetDocumentTitleText(doc));
}

// Stops short of the application, so that an MDI frame can try its active child first and still
// take its own turn before the application is asked.
BOOL CFrameWnd::RouteViewAndSelf(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CView* v = GetActiveView(); v && v->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::RouteSelfAndApp(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Names the CWnd version outright, since the virtual call would come back to OnCmdMsg and
    // offer the command to the view again.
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
    // Accelerators are matched on key presses alone; other messages go on to normal handling.
    if (m_hAccelTable && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN))
        return TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg);
    return FALSE;
}

BOOL CFrameWnd::SetMenu(CMenu* pMenu) { return SetMenu(pMenu ? pMenu->GetSafeHmenu() : nullptr); }

// Shows the menu without taking ownership, and the menu shown before is not destroyed. Null takes
// the menu off, while a handle that is no longer a menu is refused and leaves the current one
// showing.
BOOL CFrameWnd::SetMenu(HMENU hMenu)
{
    if (hMenu && !IsMenu(hMenu))
        return FALSE;
    m_hMenu = hMenu;
    DrawMenuBar();
    return TRUE;
}

CMenu* CFrameWnd::GetMenu() const { return IsMenu(m_hMenu) ? CMenu::FromHandle(m_hMenu) : nullptr; }

void CFrameWnd::DrawMenuBar()
{
    QMainWindow* main = GetMainWindow();
    if (!main)
        return;
    // The owner of the menu may have destroyed it since it was set, so a dead handle is dropped
    // before the bar is filled from it.
    if (!IsMenu(m_hMenu))
        m_hMenu = nullptr;
    vx::FillMenuWidget(main->menuBar(), m_hMenu, m_hWnd);
}

void CFrameWnd::SetMenuDescription(const vx::MenuDesc& menu)
{
    // The old menu is destroyed only after the new one is showing, so the bar is not left on a
    // dead handle.
    HMENU old = m_hMenuFromDesc;
    m_hMenuFromDesc = MenuFromDesc(menu);
    SetMenu(m_hMenuFromDesc);
    if (old)
        DestroyMenu(old);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu)
{
    if (bSysMenu || !pPopupMenu)
        return;
    HMENU h = pPopupMenu->GetSafeHmenu();
    // The handle and the count are checked on each pass because an update handler may add or
    // remove items, or destroy the menu itself.
    for (UINT i = 0; IsMenu(h) && int(i) < GetMenuItemCount(h); ++i) {
        UINT id = GetMenuItemID(h, int(i));
        if (id == 0 || id == UINT(-1))
            continue; // separators and popups
        CMenuCmdUI ui(h, i);
        ui.m_nID = id;
        ui.m_nIndexMax = UINT(GetMenuItemCount(h));
        ui.DoUpdate(this, m_bAutoMenuEnable);
    }
}

void CFrameWnd::AddToClient(CWnd* pWnd)
{
    if (pWnd)
        AddToLayout(GetClientWidget(), pWnd->GetWidget());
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
    // Works on a copy, since a handler that adds or removes a bar would invalidate the iterators
    // of m_bars.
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
    // Closing the main frame ends the program. A refusal from SaveAllModified, as when the user
    // cancels, leaves everything open.
    if (app && app->m_pMainWnd == this) {
        if (!app->SaveAllModified())
            return;
        // Closing a program's one document may take this frame with it (and delete it).
        const HWND self = m_hWnd;
        app->CloseAllDocuments(FALSE);
        // If the window is gone, this object may be deleted already. From here on the pointer is
        // compared as an address and no member is read, which is why the handle was copied to a
        // local.
        if (!IsWindow(self)) {
            if (app->m_pMainWnd == this)
                app->m_pMainWnd = nullptr;
            PostQuitMessage(0);
            return;
        }
        // Cleared before DestroyWindow, because the frame is deleted in the course of that call
        // and the application would keep a dangling pointer.
        app->m_pMainWnd = nullptr;
        DestroyWindow();
        PostQuitMessage(0);
        return;
    }
    if (CDocument* doc = GetActiveDocument(); doc && !doc->CanCloseFrame(this))
        return;
    DestroyWindow();
}

// Each bar is listed once, and null is ignored. The list does not own the bars, and the frame's
// destructor does not delete them.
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

namespace {

DWORD SideStyle(UINT side)
{
    switch (side) {
    case AFX_IDW_DOCKBAR_TOP: return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_BOTTOM: return CBRS_ALIGN_BOTTOM;
    case AFX_IDW_DOCKBAR_LEFT: return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT: return CBRS_ALIGN_RIGHT;
    // Zero matches no permitted side, so DockControlBar refuses an unknown id, and the floating
    // one as well.
    default: return 0;
    }
}

} // namespace

BOOL CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT)
{
    if (!pBar || pBar->m_pFrame != this)
        return FALSE;
    // A side must be permitted by the frame and by the bar. If the frame allows top and left but
    // the bar left and right, only left remains.
    const DWORD allowed = m_dwDockStyle & pBar->GetDockStyle() & CBRS_ALIGN_ANY;
    // An id of 0 means the first permitted side in the order top, bottom, left, right. If none is
    // permitted the id stays 0 and the test below returns FALSE.
    if (nDockBarID == 0) {
        for (UINT side : {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT}) {
            if (allowed & SideStyle(side)) {
                nDockBarID = side;
                break;
            }
        }
    }
    if (!(allowed & SideStyle(nDockBarID)))
        return FALSE;
    pBar->PlaceInFrame(nDockBarID, pBar->m_ptFloat);
    return TRUE;
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD)
{
    if (!pBar || pBar->m_pFrame != this)
        return;
    // Floating is not checked against the docking styles, which speak only of the four sides.
    pBar->PlaceInFrame(AFX_IDW_DOCKBAR_FLOAT, point);
}

namespace {

CString BarSection(LPCTSTR profile, int index)
{
    CString s;
    // Profile "Main" and index 0 give the section "Main-Bar0".
    s.Format(u"%s-Bar%d", profile, index);
    return s;
}

CString SummarySection(LPCTSTR profile)
{
    CString s;
    s.Format(u"%s-Summary", profile);
    return s;
}

// Relies on the dock bar ids forming one run that starts at the top id and ends at the floating
// one.
bool KnownSide(UINT side) { return side >= AFX_IDW_DOCKBAR_TOP && side <= AFX_IDW_DOCKBAR_FLOAT; }

} // namespace

void CFrameWnd::SaveBarState(LPCTSTR lpszProfileName) const
{
    CWinApp* app = AfxGetApp();
    if (!app || !lpszProfileName)
        return;
    int n = 0;
    for (CControlBar* bar : m_bars) {
        if (!bar->GetSafeHwnd())
            continue;
        // The number moves on only for bars that have a window, so the sections have no gaps: with
        // three bars of which the second has none, Bar0 and Bar1 are written and the count is 2.
        CString section = BarSection(lpszProfileName, n++);
        app->WriteProfileInt(section, u"BarID", bar->GetDlgCtrlID());
        app->WriteProfileInt(section, u"Visible", bar->IsVisible() ? 1 : 0);
        app->WriteProfileInt(section, u"DockBarID", int(bar->GetDockBarID()));
        app->WriteProfileInt(section, u"XPos", bar->m_ptFloat.x);
        app->WriteProfileInt(section, u"YPos", bar->m_ptFloat.y);
    }
    // LoadBarState reads no further than this count, so sections left from an earlier save with
    // more bars are ignored.
    app->WriteProfileInt(SummarySection(lpszProfileName), u"Bars", n);
}

void CFrameWnd::LoadBarState(LPCTSTR lpszProfileName)
{
    CWinApp* app = AfxGetApp();
    if (!app || !lpszProfileName)
        return;
    // The count comes from the profile: bounded, and each entry is checked on its own.
    const int count = std::min(int(app->GetProfileInt(SummarySection(lpszProfileName), u"Bars", 0)), 256);
    // A negative count makes no pass at all, and 1000 is cut to 256.
    for (int i = 0; i < count; ++i) {
        CString section = BarSection(lpszProfileName, i);
        const UINT id = app->GetProfileInt(section, u"BarID", 0);
        // Bars are matched by id and not by position, so they may be registered in another order
        // than when they were saved. An entry whose bar does not exist now is passed over.
        CControlBar* bar = id ? GetControlBar(id) : nullptr;
        if (!bar)
            continue;
        const UINT side = app->GetProfileInt(section, u"DockBarID", 0);
        const int x = int(app->GetProfileInt(section, u"XPos", 0));
        const int y = int(app->GetProfileInt(section, u"YPos", 0));
        if (!KnownSide(side))
            continue; // damaged: the bar stays as it is
        if (side == AFX_IDW_DOCKBAR_FLOAT)
            FloatControlBar(bar, CPoint(x, y));
        else
            DockControlBar(bar, side);
        // The visibility is applied even if docking was refused, and a missing value counts as
        // visible.
        ShowControlBar(bar, app->GetProfileInt(section, u"Visible", 1) != 0, FALSE);
    }
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // Carries out the layout now instead of waiting for Qt to do it from the event loop.
    if (QMainWindow* main = GetMainWindow(); main && main->layout())
        main->layout()->activate();
}

// ---- MDI ----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_WM_INITMENUPOPUP()
    ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
    ON_COMMAND_RANGE(AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + VX_MDI_WINDOW_LIST_MAX - 1, OnWindowListCommand)
    ON_UPDATE_COMMAND_UI_RANGE(AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + VX_MDI_WINDOW_LIST_MAX - 1,
                               OnUpdateWindowListCommand)
END_MESSAGE_MAP()

namespace {

bool IsWindowListId(UINT id) { return id >= AFX_IDM_FIRST_MDICHILD && id < AFX_IDM_FIRST_MDICHILD + VX_MDI_WINDOW_LIST_MAX; }

// A new child's rectangle while it is not maximised: a step down the cascade from the last
// child, three quarters of the client area, so that restoring a maximised window gives a
// usable one.
QRect DefaultChildRect(QMdiArea* area, int index)
{
    QSize client = area->viewport()->size();
    if (client.width() < 200 || client.height() < 150)
        client = area->size();
    if (client.width() < 200 || client.height() < 150)
        client = QSize(800, 600); // not laid out yet
    const int step = 24;
    const int w = std::max(client.width() * 3 / 4, 160);
    const int h = std::max(client.height() * 3 / 4, 120);
    // The number of cascade steps before the positions start again. A client of 800 by 600 gives a
    // child of 600 by 450, leaving 150 to spare and so 6 steps; index 7 then lands on step 1, at
    // 24, 24. The lower limit of 1 keeps the modulo below from dividing by zero.
    const int room = std::max(1, std::min(client.width() - w, client.height() - h) / step);
    const int k = index % room;
    return QRect(k * step, k * step, w, h);
}

} // namespace

void CMDIFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    HMENU h = pPopupMenu && !bSysMenu ? pPopupMenu->GetSafeHmenu() : nullptr;
    // The menu that holds ID_WINDOW_NEW is the one that carries the list of open windows; other
    // popups go straight to the base class.
    if (IsMenu(h) && GetMenuState(h, ID_WINDOW_NEW, MF_BYCOMMAND) != UINT(-1)) {
        // The list is made again each time: take the old one and its separator out.
        int first = -1;
        // Runs backwards so that a deletion does not shift the items still to be looked at. At the
        // end first is the position of the topmost entry removed, or -1 if there was no list.
        for (int i = GetMenuItemCount(h) - 1; i >= 0; --i) {
            if (IsWindowListId(GetMenuItemID(h, i))) {
                DeleteMenu(h, UINT(i), MF_BYPOSITION);
                first = i;
            }
        }
        // Takes out the separator above the old list, which would otherwise pile up with each
        // opening. If the list began at 5, the item at 4 is tested.
        if (first > 0 && (GetMenuState(h, UINT(first - 1), MF_BYPOSITION) & MF_SEPARATOR))
            DeleteMenu(h, UINT(first - 1), MF_BYPOSITION);
        std::vector<CMDIChildWnd*> children = GetChildFrames();
        if (!children.empty())
            AppendMenuW(h, MF_SEPARATOR, 0, nullptr);
        CMDIChildWnd* active = MDIGetActive();
        UINT n = 0;
        for (CMDIChildWnd* c : children) {
            if (n == VX_MDI_WINDOW_LIST_MAX)
                break;
            CString caption;
            c->GetWindowText(caption);
            CString text;
            text.Format(u"&%u %s", n + 1, caption.GetString());
            // The id is the child's index in GetChildFrames added to the first list id, and the
            // two window list handlers turn it back into that index. The caption starts with the
            // number from 1, as in "&1 Report".
            AppendMenuW(h, MF_STRING | (c == active ? MF_CHECKED : 0), AFX_IDM_FIRST_MDICHILD + n, text.GetString());
            ++n;
        }
    }
    // Runs after the list is rebuilt, so that the new entries are also given their command update.
    CFrameWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
}

void CMDIFrameWnd::OnWindowListCommand(UINT nID)
{
    std::vector<CMDIChildWnd*> children = GetChildFrames();
    const size_t index = nID - AFX_IDM_FIRST_MDICHILD;
    // A child may have closed since the menu was filled, so the index is checked against the
    // present list.
    if (index >= children.size())
        return;
    CMDIChildWnd* child = children[index];
    // A minimised child is restored first; otherwise it would become active and still be an icon.
    if (child->IsIconic())
        child->ShowWindow(SW_RESTORE);
    MDIActivate(child);
}

void CMDIFrameWnd::OnUpdateWindowListCommand(CCmdUI* pCmdUI)
{
    std::vector<CMDIChildWnd*> children = GetChildFrames();
    const size_t index = pCmdUI->m_nID - AFX_IDM_FIRST_MDICHILD;
    pCmdUI->Enable(index < children.size());
    pCmdUI->SetCheck(index < children.size() && children[index] == MDIGetActive() ? 1 : 0);
}

void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* active = MDIGetActive();
    CDocument* doc = active ? active->GetActiveDocument() : nullptr;
    CDocTemplate* tpl = doc ? doc->GetDocTemplate() : nullptr;
    if (!tpl)
        return;
    // Opens a second frame on the same document through its template, with the active child as the
    // model. Without an active child, a document or a template the command does nothing.
    CFrameWnd* frame = tpl->CreateNewFrame(doc, active);
    if (!frame)
        return;
    tpl->InitialUpdateFrame(frame, doc, TRUE);
}

QWidget* CMDIFrameWnd::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget)
{
    auto* main = new QMainWindow(parentWidget);
    m_pMdiArea = new QMdiArea(main);
    main->setCentralWidget(m_pMdiArea);
    // The area is both sender and context object, so the connection ends with it.
    QObject::connect(m_pMdiArea, &QMdiArea::subWindowActivated, m_pMdiArea, [this](QMdiSubWindow* sub) {
        // Qt passes null when no sub-window is active any more. m_pActiveChild is left alone then,
        // and a child being destroyed hands over the activation in its PostNcDestroy.
        if (!sub)
            return;
        if (auto* child = vx::DynamicDowncast<CMDIChildWnd>(CWnd::FromWidget(sub->widget())))
            OnChildActivated(child);
    });
    return main;
}

QWidget* CMDIFrameWnd::GetClientWidget() const { return m_pMdiArea ? static_cast<QWidget*>(m_pMdiArea) : m_pWidget; }

// The MDI area is the client, so no view is made here even if the context names a view class.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) { return TRUE; }

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const
{
    std::vector<CMDIChildWnd*> out;
    if (!m_pMdiArea)
        return out;
    // Creation order keeps the window list steady, where activation order would renumber it with
    // each switch. Sub-windows whose child no longer has a window are left out.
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
        // m_pActiveChild is compared by address with the children still open and not read through,
        // so a pointer to a closed child gives null.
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
    // If Qt has already signalled the change, this second call finds the child active and returns.
    // It is needed when Qt sends no signal because the sub-window was active before.
    OnChildActivated(child);
}

void CMDIFrameWnd::OnChildActivated(CMDIChildWnd* pChild)
{
    if (m_pActiveChild == pChild)
        return;
    // The old view is fetched before m_pActiveChild changes, and the new child is in place before
    // either view is told, so their handlers see the new state.
    CView* oldView = m_pActiveChild && m_pActiveChild->GetSafeHwnd() ? m_pActiveChild->GetActiveView() : nullptr;
    m_pActiveChild = pChild;
    CView* newView = pChild ? pChild->GetActiveView() : nullptr;
    if (oldView)
        oldView->OnActivateView(FALSE, newView, oldView);
    if (newView)
        newView->OnActivateView(TRUE, newView, oldView);
    ShowMenuOf(pChild);
}

void CMDIFrameWnd::ShowMenuOf(CMDIChildWnd* pChild)
{
    // The menu follows the active document's kind.
    if (pChild && IsMenu(pChild->GetChildMenu()))
        SetMenu(pChild->GetChildMenu());
    else
        SetMenu(IsMenu(m_hDefaultMenu) ? m_hDefaultMenu : nullptr);
}

void CMDIFrameWnd::SetDefaultMenu(const vx::MenuDesc& menu)
{
    HMENU old = m_hMenuFromDesc;
    m_hMenuFromDesc = MenuFromDesc(menu);
    // Moves the default over to the new menu before the old one is destroyed, as
    // SetMenuDescription does.
    SetDefaultMenu(m_hMenuFromDesc);
    if (old)
        DestroyMenu(old);
}

void CMDIFrameWnd::SetDefaultMenu(HMENU hMenu)
{
    // Stores the handle without owning it. The bar changes at once only if the active child has no
    // menu of its own.
    m_hDefaultMenu = hMenu;
    ShowMenuOf(MDIGetActive());
}

void CMDIFrameWnd::TakeLoadedMenu(HMENU hMenu, CCreateContext*)
{
    if (m_hMenuDefault)
        DestroyMenu(m_hMenuDefault);
    // Owned here as in the base class, but installed as the default menu so that it gives way to
    // the active child's.
    m_hMenuDefault = hMenu;
    SetDefaultMenu(hMenu);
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
    // Calls RouteViewAndSelf and not the child's OnCmdMsg, which would go on to this frame and the
    // application and have them asked twice.
    if (CMDIChildWnd* c = MDIGetActive(); c && c->RouteViewAndSelf(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return RouteSelfAndApp(nID, nCode, pExtra, pHandlerInfo);
}

QWidget* CMDIChildWnd::CreateWidget(const CREATESTRUCT& cs, QWidget*)
{
    auto* mdi = vx::DynamicDowncast<CMDIFrameWnd>(cs.pParent);
    // A main window of its own, so the child can have tool bars and docks.
    auto* content = new QMainWindow;
    // A QMainWindow is a window by default; this flag lets it sit inside the sub-window.
    content->setWindowFlags(Qt::Widget);
    MakeClient(content);
    if (mdi && mdi->m_pMdiArea) {
        // Counted before the child is added, so the first child gets index 0 and starts at the top
        // left corner.
        const int index = int(mdi->m_pMdiArea->subWindowList().size());
        QMdiSubWindow* sub = mdi->m_pMdiArea->addSubWindow(content);
        // Closing must not let Qt delete the sub-window with the content in it; the connection
        // below removes it once the content is destroyed.
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        // LoadFrame passes an empty rectangle, so frames made through it take a place in the
        // cascade.
        if (cs.cx > 0 && cs.cy > 0)
            sub->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
        else
            sub->setGeometry(DefaultChildRect(mdi->m_pMdiArea, index));
        // The sub-window goes with the child's content.
        QObject::connect(content, &QObject::destroyed, sub, [sub] { sub->deleteLater(); });
    }
    return content;
}

CMDIChildWnd::~CMDIChildWnd()
{
    // m_hChildMenu is not destroyed here, because it may be the template's menu, which other
    // frames still show.
    if (m_hOwnedMenu)
        DestroyMenu(m_hOwnedMenu);
}

void CMDIChildWnd::SetChildMenu(const vx::MenuDesc& menu)
{
    HMENU old = m_hOwnedMenu;
    m_hOwnedMenu = MenuFromDesc(menu);
    SetChildMenu(m_hOwnedMenu);
    if (old)
        DestroyMenu(old);
}

void CMDIChildWnd::SetChildMenu(HMENU hMenu)
{
    m_hChildMenu = hMenu;
    // The bar belongs to the MDI frame and shows the active child's menu. Another child just
    // stores its handle, and the bar picks it up when that child is activated.
    if (CMDIFrameWnd* mdi = GetMDIFrame(); mdi && mdi->m_pActiveChild == this)
        mdi->ShowMenuOf(this);
}

void CMDIChildWnd::TakeLoadedMenu(HMENU hMenu, CCreateContext* pContext)
{
    // The frames of one template share its menu, so changes made to it show in every one.
    CDocTemplate* tpl = pContext ? pContext->m_pNewDocTemplate : nullptr;
    if (tpl) {
        // The first frame gives its loaded menu to the template, and later frames destroy their
        // own copy and use the shared one. The handle is tested again each time, so a shared menu
        // that has been destroyed is replaced.
        if (!IsMenu(static_cast<HMENU>(tpl->m_hMenuShared)))
            tpl->m_hMenuShared = hMenu;
        else
            DestroyMenu(hMenu);
        // A menu set before the resources were loaded is kept in preference to the template's.
        if (!m_hChildMenu)
            SetChildMenu(static_cast<HMENU>(tpl->m_hMenuShared));
        return;
    }
    // Without a template the loaded menu is this child's own, but one that is already set wins and
    // the loaded copy is destroyed.
    if (m_hChildMenu) {
        DestroyMenu(hMenu);
        return;
    }
    m_hOwnedMenu = hMenu;
    SetChildMenu(hMenu);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const { return vx::DynamicDowncast<CMDIFrameWnd>(m_pOwner); }

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* mdi = GetMDIFrame())
        mdi->MDIActivate(this);
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    CFrameWnd::ActivateFrame(nCmdShow);
    // Hiding a child must not make it the active one.
    if (nCmdShow != SW_HIDE)
        MDIActivate();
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
            // Hands the activation to the most recently created child that remains, or to none,
            // which brings back the default menu. This must come before the base class deletes the
            // object, since OnChildActivated still reads the outgoing child.
            mdi->OnChildActivated(rest.empty() ? nullptr : rest.back());
        }
    }
    (void)sub;
    CFrameWnd::PostNcDestroy();
}
