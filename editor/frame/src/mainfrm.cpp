/*
 * Runs the editor's main window: it creates the bars, follows the active label window and switches
 * between the Snap, Express and Professional modes, each with its own set of visible bars.
 * LoadFrame makes the bars and then registers the frame and its label library for the rest of the
 * program, and DestroyWindow takes both back. The Shown flags hold which bars the user wants and
 * are kept in the profile, while the Saved copies carry them over a capture. Entering a mode
 * applies the flags to the bars. Bars and label windows may be missing, so the methods test for
 * them before use.
 */
#include "vx/frame/mainfrm.h"

#include "mainfrmcapture.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/document/doccmd.h"
#include "vx/document/layoutpage.h"
#include "vx/document/libreg.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/unitconv.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/childfrm.h"
#include "vx/frame/exppropbar.h"
#include "vx/frame/interprog.h"
#include "vx/frame/propdock.h"
#include "vx/frame/sidebardock.h"
#include "vx/frame/snapexplain.h"
#include "vx/frame/snapwnd.h"
#include "vx/frame/ruler.h"
#include "vx/frame/splitters.h"
#include "vx/frame/textboxbar.h"
#include "vx/launcher/launcher.h"
#include "vx/launcher/stacker.h"
#include "vx/ui/app.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdio>

namespace {

constexpr const char16_t* kSettings = u"Settings";
constexpr const char16_t* kBarSection = u"Toolbars2\\State";
constexpr const char16_t* kWindowPos = u"WindowPos";
constexpr const char16_t* kMode = u"Mode";
constexpr UINT kIdsBarTitle = 305;
constexpr UINT kIdpSwitchMode = 6303;
constexpr UINT kIdsExpress = 6301;
constexpr UINT kIdsProfessional = 6302;
// Each mode switch posts the rebuild messages in the order of their names, not of their values.
constexpr UINT kMsgBarsRebuild1 = 0x47C;
constexpr UINT kMsgBarsRebuild2 = 0x482;
constexpr UINT kMsgBarsRebuild3 = 0x47A;
constexpr UINT kMsgBarsRebuild4 = 0x47E;
constexpr UINT kMsgBarsUnit = 0x479;
constexpr UINT kMsgBarsIdle = 0x47B;
constexpr UINT kMsgDockIdle = 0x471;
constexpr UINT kIdStartCollector = 806;
constexpr UINT kIdStartOfficeLinker = 840;

// The high bit is set while the key is down. The low bit only tells the toggle state and must not
// be tested here.
bool ShiftHeld() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// SetZoom and OnSetZoomMessage ignore a value that is not among the known steps.
bool IsZoomValue(int zoom) { return FindZoomStep(zoom) >= 0; }

// The label library goes with the frame that installed it.
void RemoveLabelLibrary(vx::launcher::CStacker* stacker)
{
    // Cleared only while it is still this frame's stacker, so a library installed later by another
    // frame stays. A second call, from the destructor after DestroyWindow, finds nothing to do.
    if (stacker && vx::LabelLibrary() == stacker)
        vx::SetLabelLibrary(nullptr);
}

} // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CLOSE()
    ON_MESSAGE(VXM_SET_ZOOM, OnSetZoomMessage)
    ON_MESSAGE(VXM_READING_DIRECTION, OnReadingDirection)
    ON_MESSAGE(VXM_DB_READING_DIRECTION, OnDatabaseReadingDirection)
    ON_COMMAND_RANGE(ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, OnPrintCommand)
    ON_COMMAND_RANGE(VX_ID_ZOOM_TOGGLE, VX_ID_ZOOM_OUT, OnZoomCommand)
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_ZOOM_IN, VX_ID_ZOOM_OUT, OnUpdateZoomStep)
    ON_COMMAND(VX_ID_ZOOM_DIALOG, OnZoomDialog)
    ON_COMMAND(kIdStartCollector, OnStartCollector)
    ON_COMMAND(kIdStartOfficeLinker, OnStartOfficeLinker)
    ON_COMMAND_RANGE(VX_ID_MODE_EXPRESS, VX_ID_MODE_SNAP, OnModeCommand)
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_MODE_EXPRESS, VX_ID_MODE_SNAP, OnUpdateModeCommand)
    ON_COMMAND_RANGE(AFX_IDW_TOOLBAR, AFX_IDW_TOOLBAR, OnToggleBar)
    ON_COMMAND_RANGE(VX_ID_VIEW_CHILD_TOOLBAR, VX_ID_VIEW_CHILD_TOOLBAR, OnToggleBar)
    ON_COMMAND_RANGE(VX_ID_VIEW_SIDEBAR, VX_ID_VIEW_PROPDOCK, OnToggleBar)
    ON_COMMAND_RANGE(VX_ID_VIEW_TEXTBOX, VX_ID_VIEW_TEXTBOX, OnToggleBar)
    ON_UPDATE_COMMAND_UI(AFX_IDW_TOOLBAR, OnUpdateToggleBar)
    ON_UPDATE_COMMAND_UI(VX_ID_VIEW_CHILD_TOOLBAR, OnUpdateToggleBar)
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_VIEW_SIDEBAR, VX_ID_VIEW_PROPDOCK, OnUpdateToggleBar)
    ON_UPDATE_COMMAND_UI(VX_ID_VIEW_TEXTBOX, OnUpdateToggleBar)
    ON_COMMAND(VX_ID_INSERT_MODE, OnToggleInsertMode)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_OVR, OnUpdateInsertIndicator)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateNewWindow)
    ON_COMMAND(VX_ID_RULERS, OnToggleRulers)
    ON_UPDATE_COMMAND_UI(VX_ID_RULERS, OnUpdateRulers)
    ON_COMMAND(VX_ID_NEXT_UNIT, OnNextDisplayUnit)
    ON_COMMAND_RANGE(VX_ID_OPTIONS, VX_ID_OPTIONS_SHOW, OnOptions)
    VX_ON_USER_INFO_COMMAND()
    ON_COMMAND_RANGE(VX_ID_PB_HOME, VX_ID_PB_LAST, OnPropertyBarCommand)
    ON_COMMAND_RANGE(VX_ID_PANE_FIRST, VX_ID_PANE_AUTOARRANGE, OnPaneCommand)
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_PANE_FIRST, VX_ID_PANE_AUTOARRANGE, OnUpdatePaneCommand)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    // Repeats part of DestroyWindow for a frame that is freed without it: the stacker and the
    // frame end here, and the global pointers to them must not outlive them.
    RemoveLabelLibrary(m_pStacker.get());
    if (vx::FrameServices() == this)
        vx::SetFrameServices(nullptr);
}

namespace {

// Local files dropped on the main window open as if chosen in the file dialog; what the label
// view takes for itself never reaches here.
class DroppedFilesOpener : public QObject {
public:
    using QObject::QObject;
    // Other links are left out: a drop of two local files and a web address gives the two files,
    // and a drop with no local file gives an empty list, which the filter does not accept.
    static QStringList LocalFiles(const QMimeData* data)
    {
        QStringList files;
        if (data && data->hasUrls())
            for (const QUrl& url : data->urls())
                if (url.isLocalFile())
                    files << url.toLocalFile();
        return files;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Qt's drag-enter and drag-move events derive from QDropEvent, so this one cast serves
            // both.
            auto* e = static_cast<QDropEvent*>(event);
            if (LocalFiles(e->mimeData()).isEmpty())
                return false;
            e->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const QStringList files = LocalFiles(e->mimeData());
            if (files.isEmpty())
                return false;
            e->acceptProposedAction();
            // The files are opened one after another in the order of the dropped list. QString
            // already holds UTF-16, so its text passes to CString without conversion.
            if (CWinApp* app = AfxGetApp())
                for (const QString& f : files)
                    app->OpenDocumentFile(CString(reinterpret_cast<const char16_t*>(f.utf16())));
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

// The view of a label window that a click or the focus reaches becomes that window's active
// view, and its menu with it: anywhere in the database pane its shown view, in the label area
// the label view under it.
void ActivateViewAt(CMainFrame* main, QWidget* target)
{
    // Looks for the label window that contains the target and stops at the first one. A widget is
    // not its own ancestor, so a target that is the window's own area widget changes nothing.
    for (CMDIChildWnd* c : main->GetChildFrames()) {
        auto* child = dynamic_cast<CChildFrame*>(c);
        QWidget* area = child ? child->GetWidget() : nullptr;
        if (!area || !area->isAncestorOf(target))
            continue;
        CDBMainWnd* pane = child->GetDBPane();
        if (pane && pane->GetWidget() && pane->GetWidget()->isAncestorOf(target)) {
            pane->ActivateCurrentView();
            return;
        }
        for (QWidget* w = target; w && w != area; w = w->parentWidget())
            if (auto* view = dynamic_cast<CVxView*>(CWnd::FromWidget(w))) {
                // The nearest view above the target ends the search either way, but it is made
                // active only if this child is its parent frame.
                if (view->GetParentFrame() == child)
                    child->SetActiveView(view);
                return;
            }
        return;
    }
}

// Asks for its frame through the window each time: a test may free the frame object while
// the application and its filters live on.
class ViewActivator : public QObject {
public:
    explicit ViewActivator(QWidget* frameWidget) : QObject(frameWidget), m_frame(frameWidget)
    {
        // Installed on the application, it sees presses in all windows, and ActivateViewAt passes
        // over those outside the label windows. The focus signal covers ways of reaching a view
        // without the mouse, such as the keyboard. The object is a child of the frame's widget, so
        // the filter and the connection end with that widget.
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now)
                Activate(now);
        });
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
            Activate(static_cast<QWidget*>(watched));
        // It only watches: the press goes on to its widget as usual.
        return false;
    }

private:
    void Activate(QWidget* target)
    {
        if (auto* main = dynamic_cast<CMainFrame*>(CWnd::FromWidget(m_frame)))
            ActivateViewAt(main, target);
    }
    QWidget* m_frame;
};

} // namespace

// The frame is registered as frame services only after its bars exist, so callers do not meet a
// frame without them. If the bars fail, the window already exists and has to be destroyed before
// FALSE is returned.
BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (!CMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    if (!CreateBars()) {
        DestroyWindow();
        return FALSE;
    }
    vx::SetFrameServices(this);
    vx::frame::InstallCaptureHooks();
    vx::InstallRulers();
    if (QWidget* w = GetWidget()) {
        w->setAcceptDrops(true);
        // Both helper objects are children of the widget and are deleted with it.
        w->installEventFilter(new DroppedFilesOpener(w));
        new ViewActivator(w);
    }
    // The frame owns the stacker and the library pointer only borrows it, which is why
    // RemoveLabelLibrary must run before the stacker goes.
    m_pStacker = std::make_unique<vx::launcher::CStacker>();
    vx::SetLabelLibrary(m_pStacker.get());
    return TRUE;
}

// The toolbar, the command bar and the mode bar are required, and without one of them the frame is
// not created. The other bars are optional: each is built in a local pointer and moved to its
// member only when it is ready, so one that fails is freed at once and its plain pointer is not
// set. The rest of the class tests those pointers to learn whether a bar exists.
BOOL CMainFrame::CreateBars()
{
    LoadBarValues();
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT,
                               WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC,
                               CRect(0, 3, 0, 2), AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(VX_IDR_MAINFRAME))
        return FALSE;
    if (!m_wndCommandBar.Create(this, VX_IDD_COMMANDBAR, CBRS_ALIGN_TOP, VX_ID_COMMANDBAR))
        return FALSE;
    m_wndCommandBar.InitButtons();
    if (!m_wndModeBar.Create(this, VX_IDD_MODEBAR, CBRS_ALIGN_BOTTOM, VX_ID_MODEBAR) || !m_wndModeBar.Setup())
        return FALSE;
    EnableDocking(CBRS_ALIGN_ANY);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    CString title;
    if (vx::LoadString(title, kIdsBarTitle))
        m_wndToolBar.SetWindowText(title);
    DockControlBar(&m_wndToolBar, AFX_IDW_DOCKBAR_TOP);
    // The property bars; without their templates the frame runs without them.
    auto express = std::make_unique<CExpPropertyBar>();
    if (express->Create(this)) {
        express->SetCaption(VX_IDS_EXPPROPBAR);
        if (express->InitPages()) {
            m_expressBar = std::move(express);
            m_pExpressBar = m_expressBar.get();
        }
    }
    auto dock = std::make_unique<CPropertyDock>();
    if (dock->Create(this)) {
        dock->SetCaption(VX_IDS_PROPDOCK);
        if (dock->InitPages()) {
            m_propertyDock = std::move(dock);
            m_pPropertyDock = m_propertyDock.get();
            // Stays hidden until Professional mode shows it.
            ShowBar(m_pPropertyDock, FALSE);
        }
    }
    // The side bar docks at the right; the modes show it as the user left it.
    auto sideBar = std::make_unique<CSideBarDock>();
    if (sideBar->Create(this)) {
        DockControlBar(sideBar.get(), AFX_IDW_DOCKBAR_RIGHT);
        m_sideBar = std::move(sideBar);
        m_pObjectDock = m_sideBar.get();
    }
    // The text box bar starts hidden; the modes show it as the user left it.
    auto textBox = std::make_unique<CAutoText>();
    if (textBox->Create(this)) {
        m_textBoxBar = std::move(textBox);
        m_pTextBoxBar = m_textBoxBar.get();
        ShowBar(m_pTextBoxBar, FALSE);
    }
    m_bBarsCreated = true;
    return TRUE;
}

// The global pointers are withdrawn before the window goes, so that nothing reached through them
// meets a frame half taken down. It also runs for a frame whose bars failed, when there is no
// stacker yet and the frame is not registered.
BOOL CMainFrame::DestroyWindow()
{
    if (vx::FrameServices() == this)
        vx::SetFrameServices(nullptr);
    RemoveLabelLibrary(m_pStacker.get());
    vx::SetActiveVxView(nullptr);
    // The add-in that handed the last block over learns that the editor has gone.
    SetAddinBlockStatus(0);
    return CMDIFrameWnd::DestroyWindow();
}

// ---- the label windows

CChildFrame* CMainFrame::GetActiveChildFrame() const
{
    return GetSafeHwnd() ? vx::DynamicDowncast<CChildFrame>(MDIGetActive()) : nullptr;
}

// This getter and the splitter getters below give null until the part has a window, so a label
// window still being made looks like none. Callers take null as nothing to do.
CChildFrmToolbar* CMainFrame::GetActiveChildToolbar() const
{
    CChildFrame* child = GetActiveChildFrame();
    return child && child->GetToolBar().GetSafeHwnd() ? &child->GetToolBar() : nullptr;
}

CMainSplitWnd* CMainFrame::GetActiveMainSplitter() const
{
    CChildFrame* child = GetActiveChildFrame();
    return child && child->GetMainSplitter().GetSafeHwnd() ? &child->GetMainSplitter() : nullptr;
}

CLayoutSplitWnd* CMainFrame::GetActiveLayoutSplitter() const
{
    CChildFrame* child = GetActiveChildFrame();
    return child && child->GetLayoutSplitter().GetSafeHwnd() ? &child->GetLayoutSplitter() : nullptr;
}

CVxView* CMainFrame::GetActiveLabelView() const
{
    CLayoutSplitWnd* split = GetActiveLayoutSplitter();
    return split ? split->GetActiveLabelView() : nullptr;
}

// The child's answer is final here. Calling the base class as well would offer the command to this
// frame's handlers twice.
BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The label window routes its own commands and ends with this frame and the application.
    if (CChildFrame* child = GetActiveChildFrame())
        return child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMainFrame::OnChildActivated(CMDIChildWnd* pChild)
{
    // Read before the base class takes in the new window, since the old one could not be found
    // afterwards. If the same window is activated again, only the base class hears of it.
    CMDIChildWnd* old = MDIGetActive();
    if (old == pChild) {
        CMDIFrameWnd::OnChildActivated(pChild);
        return;
    }
    if (auto* oldChild = vx::DynamicDowncast<CChildFrame>(old); oldChild && oldChild->GetSafeHwnd())
        oldChild->OnActivated(FALSE);
    CMDIFrameWnd::OnChildActivated(pChild);
    auto* child = vx::DynamicDowncast<CChildFrame>(pChild);
    // Set before the child's OnActivated, so that code run from there already finds the new active
    // view. A window without its splitter clears the active view instead of leaving the old one.
    vx::SetActiveVxView(child && child->GetMainSplitter().GetSafeHwnd() ? child->GetLabelView() : nullptr);
    if (child)
        child->OnActivated(TRUE);
    // The layout-style folders follow the printer of the active label's page.
    CVxDoc* doc = child ? vx::DynamicDowncast<CVxDoc>(child->GetActiveDocument()) : nullptr;
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    vx::launcher::FolderPrinter printer;
    int printerClass = -1;
    if (page && page->m_sheet.GetPrinter()) {
        printer.printerId = page->m_sheet.GetPrinterId();
        printer.printerClass = page->m_sheet.GetPrinterClass();
        printerClass = printer.printerClass;
    }
    // The folders are refreshed only when the printer differs from the last one. Moving between
    // two labels for the same printer does nothing, while a label without a printer has class -1
    // and refreshes them with null.
    if (printerClass != m_nStylePrinterClass || printer.printerId != m_nStylePrinterId) {
        m_nStylePrinterId = printer.printerId;
        m_nStylePrinterClass = printerClass;
        vx::launcher::RefreshLayoutStyleFolders(printerClass < 0 ? nullptr : &printer);
    }
}

// ---- zoom

void CMainFrame::SetZoom(int zoom, BOOL store)
{
    // Without a label window only the two displays change, and the zoom can still be stored. A
    // value that is not a known step changes nothing at all.
    if (!IsZoomValue(zoom))
        return;
    if (CLayoutSplitWnd* split = GetActiveLayoutSplitter())
        split->SetZoom(zoom);
    m_wndModeBar.SetZoomDisplay(zoom);
    m_wndToolBar.SetZoom(zoom);
    if (store) {
        CVxDoc* doc = vx::GetActiveVxDoc();
        CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
        // Labels whose sheet has this option keep their zoom under a separate key, so storing
        // theirs leaves the zoom of the other labels alone.
        const bool tiny = page && page->m_sheet.HasKind10Option();
        vx::CurrentProfile().WriteProfileInt(u"Layout Settings", tiny ? u"ViewZoomTiny" : u"ViewZoom", zoom);
    }
}

// Changes only the two displays. The label's own zoom and the profile stay as they are.
void CMainFrame::ShowZoom(int zoom)
{
    m_wndModeBar.SetZoomDisplay(zoom);
    m_wndToolBar.SetZoom(zoom);
}

// wParam is the zoom and lParam the asking view as a pointer, or 0. The answer is 1 in every case,
// also when the zoom is not a known step and is ignored.
LRESULT CMainFrame::OnSetZoomMessage(WPARAM wParam, LPARAM lParam)
{
    const int zoom = int(wParam);
    if (!IsZoomValue(zoom))
        return 1;
    // A label view asks for its zoom while its window is made, before its window is the
    // active one: that window takes it.
    for (CMDIChildWnd* c : GetChildFrames()) {
        auto* child = vx::DynamicDowncast<CChildFrame>(c);
        if (!child || !child->GetLayoutSplitter().GetSafeHwnd())
            continue;
        CLayoutSplitWnd& split = child->GetLayoutSplitter();
        for (int r = 0; r < split.GetRowCount(); ++r)
            for (int col = 0; col < split.GetColumnCount(); ++col)
                if (lParam && reinterpret_cast<CWnd*>(lParam) == split.GetPane(r, col) && child != GetActiveChildFrame()) {
                    // This path writes nothing to the profile, unlike SetZoom with its second
                    // argument set.
                    split.SetZoom(zoom);
                    m_wndModeBar.SetZoomDisplay(zoom);
                    m_wndToolBar.SetZoom(zoom);
                    return 1;
                }
    }
    // A request that names a view also stores the zoom. One with lParam 0 only applies it.
    SetZoom(zoom, lParam != 0);
    return 1;
}

void CMainFrame::OnZoomCommand(UINT nID)
{
    CVxView* view = GetActiveLabelView();
    CLayoutSplitWnd* split = GetActiveLayoutSplitter();
    if (!split)
        return;
    int zoom = view ? view->m_nZoom : split->GetZoom();
    if (nID == VX_ID_ZOOM_TOGGLE) {
        // The toggle goes from actual size to fit, then to 1000 and back to actual size. From any
        // other zoom, such as 1500, it goes to actual size.
        zoom = zoom == VX_ZOOM_ACTUAL ? VX_ZOOM_FIT : zoom == VX_ZOOM_FIT ? 1000 : VX_ZOOM_ACTUAL;
    } else {
        // Actual size and fit have no neighbours among the steps, so they are first turned into
        // the zoom they amount to in this view, and the next step is counted from there.
        if ((zoom == VX_ZOOM_ACTUAL || zoom == VX_ZOOM_FIT) && view)
            zoom = view->GetEffectiveZoom(zoom);
        zoom = GetNextZoomStep(zoom, nID == VX_ID_ZOOM_IN);
        // There is no further step in this direction, so the zoom stays and nothing is stored.
        if (zoom == VX_ZOOM_NONE)
            return;
    }
    SetZoom(zoom, TRUE);
}

void CMainFrame::OnUpdateZoomStep(CCmdUI* pCmdUI)
{
    CVxView* view = GetActiveLabelView();
    if (!view) {
        pCmdUI->Enable(FALSE);
        return;
    }
    const int zoom = view->m_nZoom;
    // Under actual size and fit both commands stay enabled, as the zoom they amount to is worked
    // out only when the command runs. Otherwise a command is off when its direction has no further
    // step.
    pCmdUI->Enable(zoom == VX_ZOOM_ACTUAL || zoom == VX_ZOOM_FIT ||
                   GetNextZoomStep(zoom, pCmdUI->m_nID == VX_ID_ZOOM_IN) != VX_ZOOM_NONE);
}

void CMainFrame::OnZoomDialog()
{
    CLayoutSplitWnd* split = GetActiveLayoutSplitter();
    if (!split)
        return;
    CZoomDlg dlg(this);
    dlg.m_nZoom = split->GetZoom();
    if (dlg.DoModal() == IDOK)
        SetZoom(dlg.m_nZoom, TRUE);
}

// ---- modes

int CMainFrame::SetStartMode(int mode)
{
    // A mode outside the range, such as one not given by the caller, is replaced by the stored
    // one, and a stored one outside the range by Express. The test relies on the mode values
    // running without gaps from Snap to Professional. The mode is only remembered here, not
    // entered.
    if (mode < VX_MODE_SNAP || mode > VX_MODE_PROFESSIONAL)
        mode = int(vx::CurrentProfile().GetProfileIntW(kSettings, kMode, VX_MODE_EXPRESS));
    if (mode < VX_MODE_SNAP || mode > VX_MODE_PROFESSIONAL)
        mode = VX_MODE_EXPRESS;
    m_nStartMode = mode;
    return mode;
}

void CMainFrame::EnterSnapMode(int argument)
{
    // While the preview is open the mode cannot change to Snap.
    if (m_bInPreview)
        return;
    // The explanation first; when it is silenced or a capture from Snap runs it counts as OK.
    INT_PTR answer = IDOK;
    if (!IsSnapExplainSilenced() && !m_bCaptureFromSnap) {
        CAsstExplainDlg explain(this);
        explain.m_bNoCancel = argument;
        answer = explain.DoModal();
    }
    // When the mode is already Snap it cannot tell where to return to, so the mode stored in the
    // profile is used. The answer to the explanation has no effect in this case, and the bar state
    // is not saved again.
    if (m_nMode == VX_MODE_SNAP) {
        m_nPrevMode = int(vx::CurrentProfile().GetProfileIntW(kSettings, kMode, VX_MODE_EXPRESS));
    } else {
        if (answer != IDOK) {
            // A click may already have moved the mode bar's button to Snap, so a refusal has to
            // put it back to the mode that stays.
            m_wndModeBar.SetModeButton(m_nMode);
            return;
        }
        m_nPrevMode = m_nMode;
        // Must be done before the bars are hidden below, or the hidden ones would be stored as the
        // user's layout.
        SaveBarState(kBarSection);
    }
    m_nMode = VX_MODE_SNAP;
    // ShowBar leaves the Shown flags alone, so the mode entered after Snap can bring back the bars
    // the user had.
    for (CControlBar* bar : {m_pPropertyDock, m_pObjectDock, static_cast<CControlBar*>(&m_wndCommandBar), m_pExpressBar,
                             static_cast<CControlBar*>(&m_wndToolBar), m_pTextBoxBar})
        ShowBar(bar, FALSE);
    if (CChildFrmToolbar* bar = GetActiveChildToolbar())
        ShowBar(bar, m_bChildToolBarShown);
    // Read before the window is hidden, because the Snap window is given this rectangle as the
    // main frame's place.
    GetWindowRect(&m_rcSnap);
    ShowWindow(SW_HIDE);
    if (CAsstDlg* snap = GetSnapWindow()) {
        snap->m_rcMainFrame = m_rcSnap;
        snap->SetSnapMode(TRUE);
        snap->StartBlink();
    }
}

// Asks only on the way from Professional and only when noConfirm is 0. Any answer but Yes leaves
// the mode and the bars as they are and sets the button back.
void CMainFrame::EnterExpressMode(int noConfirm)
{
    if (!noConfirm && m_nMode == VX_MODE_PROFESSIONAL) {
        CString text;
        text.Format(vx::LoadStringOrEmpty(kIdpSwitchMode), vx::LoadStringOrEmpty(kIdsExpress).GetString());
        if (RtlAwareMessageBox(text, MB_YESNO | MB_ICONINFORMATION, kIdpSwitchMode) != IDYES) {
            m_wndModeBar.SetModeButton(m_nMode);
            return;
        }
    }
    m_nPrevMode = m_nMode;
    m_nMode = VX_MODE_EXPRESS;
    // Has to come before the ShowBar calls: the stored state brings its own visible and hidden
    // bars, and the choice of the mode must win over it.
    LoadBarStateOnce();
    for (UINT m : {kMsgBarsRebuild1, kMsgBarsRebuild2, kMsgBarsRebuild3})
        PostToPropertyBars(m, WPARAM(-1), 0);
    PostToPropertyBars(kMsgBarsRebuild4, 0, 0);
    ShowBar(m_pPropertyDock, FALSE);
    ShowBar(&m_wndCommandBar, TRUE);
    ShowBar(m_pExpressBar, TRUE);
    if (m_expressBar) {
        m_expressBar->ResetFrameHeight();
        m_expressBar->RefreshFavorites();
    }
    if (CChildFrmToolbar* bar = GetActiveChildToolbar())
        ShowBar(bar, m_bChildToolBarShown);
    // The toolbar and the side bar are hidden below whatever their flags say. The flags keep their
    // values, so Professional mode finds the user's choice again.
    m_bSavedStdToolBar = m_bStdToolBarShown;
    m_bSavedSideBar = m_bSideBarShown;
    m_bSavedTextBox = m_bTextBoxShown;
    ShowBar(&m_wndToolBar, FALSE);
    // During a capture from Snap the bar stays hidden even if the user wants it.
    // RestoreAfterCapture shows it later from the saved copy.
    ShowBar(m_pTextBoxBar, m_bTextBoxShown && !m_bCaptureFromSnap);
    ShowBar(m_pObjectDock, FALSE);
    m_wndModeBar.SetModeButton(VX_MODE_EXPRESS);
    // While the editor runs for an add-in, neither the mode nor the bar flags are written, so the
    // user's own settings stay as they were.
    if (vx::AppState().addInMode == 0) {
        vx::CurrentProfile().WriteProfileInt(kSettings, kMode, VX_MODE_EXPRESS);
        SaveBarValues();
    }
}

// The counterpart of EnterExpressMode: it asks only on the way from Express, and the same order
// holds, with the stored bar state loaded before the bars are shown or hidden.
void CMainFrame::EnterProfessionalMode(int noConfirm)
{
    if (!noConfirm && m_nMode == VX_MODE_EXPRESS) {
        CString text;
        text.Format(vx::LoadStringOrEmpty(kIdpSwitchMode), vx::LoadStringOrEmpty(kIdsProfessional).GetString());
        if (RtlAwareMessageBox(text, MB_YESNO | MB_ICONINFORMATION, kIdpSwitchMode) != IDYES) {
            m_wndModeBar.SetModeButton(m_nMode);
            return;
        }
    }
    m_nPrevMode = m_nMode;
    m_nMode = VX_MODE_PROFESSIONAL;
    LoadBarStateOnce();
    for (UINT m : {kMsgBarsRebuild1, kMsgBarsRebuild2, kMsgBarsRebuild3})
        PostToPropertyBars(m, WPARAM(-1), 0);
    PostToPropertyBars(kMsgBarsRebuild4, 0, 0);
    ShowBar(m_pPropertyDock, TRUE);
    ShowBar(&m_wndCommandBar, FALSE);
    ShowBar(m_pExpressBar, FALSE);
    if (CChildFrmToolbar* bar = GetActiveChildToolbar())
        ShowBar(bar, m_bChildToolBarShown);
    m_bSavedStdToolBar = m_bStdToolBarShown;
    m_bSavedSideBar = m_bSideBarShown;
    m_bSavedTextBox = m_bTextBoxShown;
    // These three bars come back only if the user had them on and no capture from Snap is running.
    // The property dock is shown in either case.
    ShowBar(&m_wndToolBar, m_bStdToolBarShown && !m_bCaptureFromSnap);
    ShowBar(m_pTextBoxBar, m_bTextBoxShown && !m_bCaptureFromSnap);
    ShowBar(m_pObjectDock, m_bSideBarShown && !m_bCaptureFromSnap);
    if (m_bSideBarShown && !m_bCaptureFromSnap && m_sideBar && m_sideBar->GetSafeHwnd())
        m_sideBar->SelectTab(m_sideBar->GetCurrentTab());
    // Files may have come or gone in the favourites folder while the side bar was hidden.
    RefreshObjectDockTab(VX_SBTAB_FAVORITES, TRUE);
    m_wndModeBar.SetModeButton(VX_MODE_PROFESSIONAL);
    if (vx::AppState().addInMode == 0) {
        vx::CurrentProfile().WriteProfileInt(kSettings, kMode, VX_MODE_PROFESSIONAL);
        SaveBarValues();
    }
}

// Sends the mode bar the message of a real click, with the button's id in the low word and
// BN_CLICKED in the high word, so that keys and the return from Snap take the same path as the
// mouse. A mode that is neither Snap nor Professional presses the Express button. Without a mode
// bar nothing happens.
void CMainFrame::PressModeButton(int mode)
{
    const UINT id = mode == VX_MODE_SNAP ? VX_IDC_MODE_SNAP : mode == VX_MODE_PROFESSIONAL ? VX_IDC_MODE_PRO : VX_IDC_MODE_EXPRESS;
    CWnd* button = m_wndModeBar.GetSafeHwnd() ? m_wndModeBar.GetDlgItem(int(id)) : nullptr;
    if (!button)
        return;
    m_wndModeBar.SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), BN_CLICKED)), reinterpret_cast<LPARAM>(button->m_hWnd));
}

void CMainFrame::ReturnFromSnap()
{
    if (m_pSnapWnd)
        m_pSnapWnd->SetSnapMode(FALSE);
    // If the previous mode is Snap as well, there is no mode to go back to and the frame is not
    // shown.
    if (m_nPrevMode != VX_MODE_SNAP) {
        ShowWindow(SW_SHOW);
        // The mode entered this way asks no question: m_nMode is still Snap, or
        // RestoreAfterCapture has already set it to the very mode wanted, and only a change
        // between Express and Professional asks.
        PressModeButton(m_nPrevMode);
    }
}

// Takes the copies that RestoreAfterCapture puts back, so it has to run before a capture changes
// the bars or their flags.
void CMainFrame::SaveBarVisibility()
{
    m_bSavedStdToolBar = m_bStdToolBarShown;
    m_bSavedSideBar = m_bSideBarShown;
    m_bSavedTextBox = m_bTextBoxShown;
}

void CMainFrame::RestoreAfterCapture(BOOL captured)
{
    // A successful capture begun from Snap leaves Snap mode, so the earlier mode must be back
    // before the tests below choose the bars. If the capture was given up, the mode is still Snap,
    // neither branch applies and no bar is shown.
    if (m_bCaptureFromSnap && captured)
        m_nMode = m_nPrevMode;
    if (m_nMode == VX_MODE_PROFESSIONAL) {
        ShowBar(&m_wndToolBar, m_bSavedStdToolBar);
        ShowBar(m_pObjectDock, m_bSavedSideBar);
        ShowBar(m_pTextBoxBar, m_bSavedTextBox);
        ShowBar(m_pPropertyDock, TRUE);
    } else if (m_nMode == VX_MODE_EXPRESS) {
        ShowBar(m_pTextBoxBar, m_bSavedTextBox);
        ShowBar(&m_wndCommandBar, TRUE);
        ShowBar(m_pExpressBar, TRUE);
    }
    // The flags go back together with the bars, so that the next mode switch or save does not take
    // over a state that belonged to the capture.
    m_bStdToolBarShown = m_bSavedStdToolBar;
    m_bSideBarShown = m_bSavedSideBar;
    m_bTextBoxShown = m_bSavedTextBox;
    if (m_bCaptureFromSnap && captured) {
        // Cleared before the return, because the mode functions keep the user's bars hidden for as
        // long as it is set.
        m_bCaptureFromSnap = FALSE;
        ReturnFromSnap();
    }
}

void CMainFrame::OnModeCommand(UINT nID)
{
    // Snap's key reaches the frame's keys from the Snap window too: there it changes nothing.
    if (nID == VX_ID_MODE_SNAP && m_nMode == VX_MODE_SNAP)
        return;
    PressModeButton(nID == VX_ID_MODE_EXPRESS ? VX_MODE_EXPRESS : nID == VX_ID_MODE_PRO ? VX_MODE_PROFESSIONAL : VX_MODE_SNAP);
}

void CMainFrame::OnUpdateModeCommand(CCmdUI* pCmdUI)
{
    const int mode = pCmdUI->m_nID == VX_ID_MODE_EXPRESS ? VX_MODE_EXPRESS
                     : pCmdUI->m_nID == VX_ID_MODE_PRO   ? VX_MODE_PROFESSIONAL
                                                         : VX_MODE_SNAP;
    pCmdUI->SetCheck(mode == m_nMode);
}

// ---- bars

void CMainFrame::ShowBar(CControlBar* bar, BOOL show)
{
    // Null and bars without a window are accepted, so callers can pass the optional bars untested.
    // The request goes to the frame the bar is docked in, which for a label window's toolbar need
    // not be this one.
    if (!bar || !bar->GetSafeHwnd())
        return;
    if (CFrameWnd* frame = bar->GetDockingFrame())
        frame->ShowControlBar(bar, show, FALSE);
}

CControlBar* CMainFrame::BarOfCommand(UINT nID) const
{
    switch (nID) {
    case AFX_IDW_TOOLBAR:
        // The lookup itself is const, but OnToggleBar has to show and hide the bar it gets.
        return const_cast<CStdToolBar*>(&m_wndToolBar);
    case VX_ID_VIEW_CHILD_TOOLBAR:
        return GetActiveChildToolbar();
    case VX_ID_VIEW_SIDEBAR:
        return m_pObjectDock;
    case VX_ID_VIEW_PROPDOCK:
        return m_pPropertyDock;
    case VX_ID_VIEW_TEXTBOX:
        return m_pTextBoxBar;
    default:
        return nullptr;
    }
}

void CMainFrame::OnToggleBar(UINT nID)
{
    CControlBar* bar = BarOfCommand(nID);
    if (!bar || !bar->GetSafeHwnd())
        return;
    // Goes by what is on the screen and not by the flag, since a mode can hide a bar whose flag is
    // still set.
    const BOOL show = !bar->IsVisible();
    ShowBar(bar, show);
    switch (nID) {
    case AFX_IDW_TOOLBAR: m_bStdToolBarShown = show; break;
    case VX_ID_VIEW_CHILD_TOOLBAR: m_bChildToolBarShown = show; break;
    case VX_ID_VIEW_SIDEBAR: m_bSideBarShown = show; break;
    case VX_ID_VIEW_TEXTBOX:
        m_bTextBoxShown = show;
        if (show)
            bar->SetFocus();
        break;
    // The property dock has no flag of its own: the next mode switch shows it in Professional and
    // hides it in Express, whatever was chosen here.
    default: break;
    }
}

void CMainFrame::OnUpdateToggleBar(CCmdUI* pCmdUI)
{
    const UINT id = pCmdUI->m_nID;
    // Express mode hides these three bars, so their commands are off and unchecked there. The text
    // box bar is not among them and can be toggled in both modes.
    if (m_nMode == VX_MODE_EXPRESS && (id == AFX_IDW_TOOLBAR || id == VX_ID_VIEW_PROPDOCK || id == VX_ID_VIEW_SIDEBAR)) {
        pCmdUI->SetCheck(FALSE);
        pCmdUI->Enable(FALSE);
        return;
    }
    // The toolbar belongs to a label window, so without an active label there is nothing to show.
    if (id == VX_ID_VIEW_CHILD_TOOLBAR && !vx::GetActiveVxDoc()) {
        pCmdUI->SetCheck(FALSE);
        pCmdUI->Enable(FALSE);
        return;
    }
    CControlBar* bar = BarOfCommand(id);
    pCmdUI->SetCheck(bar && bar->GetSafeHwnd() && bar->IsVisible());
    pCmdUI->Enable(TRUE);
}

void CMainFrame::OnToggleInsertMode() { m_nInsertMode = !m_nInsertMode; }

// The value 0 stands for overwriting, and the indicator is lit only then.
void CMainFrame::OnUpdateInsertIndicator(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nInsertMode == 0); }

void CMainFrame::OnUpdateNewWindow(CCmdUI* pCmdUI)
{
    CChildFrame* child = GetActiveChildFrame();
    // Off without a label window, and also while its main splitter has a lower pane.
    pCmdUI->Enable(child && !GetLowerPane(&child->GetMainSplitter()));
}

void CMainFrame::OnToggleRulers()
{
    CLayoutSplitWnd* split = GetActiveLayoutSplitter();
    if (!split)
        return;
    const BOOL show = !split->AreRulersShown();
    vx::StoreRulersShown(show);
    split->SetRulersShown(show, show);
}

void CMainFrame::OnUpdateRulers(CCmdUI* pCmdUI)
{
    CLayoutSplitWnd* split = GetActiveLayoutSplitter();
    pCmdUI->Enable(split != nullptr);
    pCmdUI->SetCheck(split && split->AreRulersShown());
}

void CMainFrame::OnNextDisplayUnit()
{
    const int unit = ::GetDisplayUnit(TRUE);
    // Goes from millimetres to inches, to points and back to millimetres. Any other unit leads to
    // millimetres.
    SetDisplayUnit(unit == VX_UNIT_MM ? VX_UNIT_INCH : unit == VX_UNIT_INCH ? VX_UNIT_POINT : VX_UNIT_MM);
}

void CMainFrame::OnOptions(UINT nID) { vx::launcher::OpenOptionsSheet(vx::GetActiveVxDoc(), nID); }

// The global function of the same name is called with a leading "::". Without it the method would
// call itself without end.
void CMainFrame::SetDisplayUnit(int unit)
{
    ::SetDisplayUnit(unit);
    CRulerWnd::SetUnit(unit);
    PostToPropertyBars(kMsgBarsUnit, 0x40, LPARAM(unit));
}

// The program's setting and the label are changed at once, while the bars get posted messages and
// rebuild later, when the new direction is already in place. Without an active label the setting
// still changes.
void CMainFrame::SetReadingDirection(int rtl)
{
    vx::AppState().rightToLeftEnabled = rtl != 0;
    if (CVxDoc* doc = vx::GetActiveVxDoc())
        doc->SetTextDirection(rtl);
    PostToPropertyBars(kMsgBarsRebuild1, WPARAM(-1), 0);
    PostToPropertyBars(kMsgBarsRebuild2, WPARAM(-1), 0);
    if (CVxView* view = GetActiveLabelView())
        view->Invalidate(FALSE);
}

LRESULT CMainFrame::OnReadingDirection(WPARAM wParam, LPARAM)
{
    SetReadingDirection(int(wParam));
    return 0;
}

// Only reads the flags; the mode functions apply them to the bars. Without stored values the text
// box bar is off and the other three are on.
void CMainFrame::LoadBarValues()
{
    auto& p = vx::CurrentProfile();
    m_bStdToolBarShown = p.GetProfileIntW(kBarSection, u"StandardToolBar", 1) != 0;
    m_bSideBarShown = p.GetProfileIntW(kBarSection, u"SideBar", 1) != 0;
    m_bTextBoxShown = p.GetProfileIntW(kBarSection, u"TextBox", 0) != 0;
    m_bChildToolBarShown = p.GetProfileIntW(kBarSection, u"ChildFrmToolBar", 1) != 0;
}

void CMainFrame::SaveBarValues()
{
    auto& p = vx::CurrentProfile();
    p.WriteProfileInt(kBarSection, u"StandardToolBar", m_bStdToolBarShown ? 1 : 0);
    p.WriteProfileInt(kBarSection, u"SideBar", m_bSideBarShown ? 1 : 0);
    p.WriteProfileInt(kBarSection, u"TextBox", m_bTextBoxShown ? 1 : 0);
    p.WriteProfileInt(kBarSection, u"ChildFrmToolBar", m_bChildToolBarShown ? 1 : 0);
}

void CMainFrame::LoadBarStateOnce()
{
    // With Shift held the stored layout is skipped, but not marked as loaded: the next mode switch
    // without Shift loads it. Once loaded it is not read again, so later switches keep what the
    // user has moved since.
    if (m_bBarStateLoaded || ShiftHeld())
        return;
    m_bBarStateLoaded = TRUE;
    LoadBarState(kBarSection);
}

// Hidden bars get no idle message, so they may be out of date until they are shown again.
void CMainFrame::OnIdleUpdateBars()
{
    if (m_pPropertyDock && m_pPropertyDock->IsVisible())
        m_pPropertyDock->SendMessage(kMsgBarsIdle, 0, 1);
    if (m_pExpressBar && m_pExpressBar->IsVisible())
        m_pExpressBar->SendMessage(kMsgBarsIdle, 0, 1);
    if (m_pObjectDock && m_pObjectDock->IsVisible())
        m_pObjectDock->SendMessage(kMsgDockIdle, 0, 1);
}

void CMainFrame::ShowStartPages()
{
    // Posted and not sent, so the command is handled from the message queue and not inside this
    // call.
    m_wndCommandBar.PostMessage(WM_COMMAND, VX_IDC_CMD_PAPER, 0);
    if (m_expressBar)
        m_expressBar->ShowDefaultPage();
    if (m_propertyDock)
        m_propertyDock->ShowDefaultPage();
}

void CMainFrame::OnPropertyBarCommand(UINT nID)
{
    // In any mode but Professional the Express bar takes the command, so Snap counts as Express
    // here.
    CPropertyBar* bar = m_nMode == VX_MODE_PROFESSIONAL ? static_cast<CPropertyBar*>(m_propertyDock.get())
                                                        : static_cast<CPropertyBar*>(m_expressBar.get());
    if (!bar || !bar->GetSafeHwnd())
        return;
    // The user may have closed the Express bar. It is shown again first, so that the page the
    // command opens can be seen.
    if (m_nMode == VX_MODE_EXPRESS && !bar->IsVisible())
        ShowControlBar(bar, TRUE, FALSE);
    bar->HandleBarCommand(nID);
}

void CMainFrame::OnPaneCommand(UINT nID)
{
    if (!m_propertyDock || !m_propertyDock->GetSafeHwnd())
        return;
    if (nID == VX_ID_PANE_AUTOARRANGE) {
        // This command is a switch of the dock as a whole and not a pane, so it is handled here
        // and the shown panes are laid out again. The other numbers of the range go to the dock.
        m_propertyDock->m_bAutoArrange = !m_propertyDock->m_bAutoArrange;
        m_propertyDock->ShowShownPanes();
        return;
    }
    m_propertyDock->HandleBarCommand(nID);
}

void CMainFrame::OnUpdatePaneCommand(CCmdUI* pCmdUI)
{
    if (!m_propertyDock || !m_propertyDock->GetSafeHwnd()) {
        pCmdUI->Enable(FALSE);
        return;
    }
    // The panes need a label view to work on, but the check mark is kept right even while the
    // command is off.
    pCmdUI->Enable(GetActiveLabelView() != nullptr);
    pCmdUI->SetCheck(pCmdUI->m_nID == VX_ID_PANE_AUTOARRANGE ? m_propertyDock->m_bAutoArrange
                                                               : m_propertyDock->IsPaneShown(pCmdUI->m_nID));
}

// ---- placement

BOOL CMainFrame::GetSavedPlacement(WINDOWPLACEMENT& placement)
{
    const std::u16string text = vx::CurrentProfile().GetProfileStringW(kSettings, kWindowPos, u"");
    // The ten numbers SavePlacement writes take at most 117 characters with their commas, so a
    // longer text did not come from there.
    if (text.empty() || text.size() > 200)
        return FALSE;
    std::string narrow;
    // The text is parsed as plain characters. Anything beyond ASCII becomes a question mark, which
    // sscanf does not accept as part of a number.
    for (char16_t c : text)
        narrow += c < 0x80 ? char(c) : '?';
    WINDOWPLACEMENT p{};
    int minX = 0, minY = 0, maxX = 0, maxY = 0, l = 0, t = 0, r = 0, b = 0;
    unsigned flags = 0, show = 0;
    // All ten numbers must be there, in the order SavePlacement writes them:
    // "0,1,-1,-1,-1,-1,100,80,900,680" gives a normal rectangle from 100,80 to 900,680. With fewer
    // the result is FALSE and the caller's placement is untouched.
    if (std::sscanf(narrow.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", &flags, &show, &minX, &minY, &maxX, &maxY, &l, &t,
                    &r, &b) != 10)
        return FALSE;
    p.flags = flags;
    p.showCmd = show;
    p.ptMinPosition = POINT{minX, minY};
    p.ptMaxPosition = POINT{maxX, maxY};
    p.rcNormalPosition = RECT{l, t, r, b};
    placement = p;
    return TRUE;
}

void CMainFrame::SavePlacement(const WINDOWPLACEMENT& p)
{
    CString text;
    text.Format(u"%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCmd, int(p.ptMinPosition.x), int(p.ptMinPosition.y),
                int(p.ptMaxPosition.x), int(p.ptMaxPosition.y), int(p.rcNormalPosition.left),
                int(p.rcNormalPosition.top), int(p.rcNormalPosition.right), int(p.rcNormalPosition.bottom));
    vx::CurrentProfile().WriteProfileStringW(kSettings, kWindowPos, text);
}

void CMainFrame::OnClose()
{
    // While the preview is open the request to close is dropped and the window stays.
    if (m_bInPreview)
        return;
    // In Snap mode the frame and its bars are hidden, and saving them now would store that as the
    // layout. The bar state was saved when Snap was entered from another mode.
    if (m_nMode != VX_MODE_SNAP) {
        SaveBarState(kBarSection);
        SaveBarValues();
        WINDOWPLACEMENT p;
        if (GetWindowPlacement(this, &p)) {
            // The flags are replaced by one fact, whether the window is maximized now, so that a
            // window closed while maximized can come back that way.
            p.flags = IsZoomed() ? WPF_RESTORETOMAXIMIZED : 0;
            SavePlacement(p);
        }
    }
    CMDIFrameWnd::OnClose();
}

// Takes Ctrl+Shift+S for Snap and returns TRUE only when it has used the key. WM_KEYDOWN carries
// the key's code, which for a letter is its capital, so Shift and Caps Lock do not matter. A
// disabled frame, as behind a modal dialog, takes no keys.
BOOL CMainFrame::PreTranslateKey(MSG* pMsg)
{
    if (!IsWindowEnabled() || pMsg->message != WM_KEYDOWN)
        return FALSE;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = ShiftHeld();
    if (pMsg->wParam == WPARAM('S') && ctrl && shift) {
        if (m_nMode == VX_MODE_EXPRESS || m_nMode == VX_MODE_PROFESSIONAL) {
            EnterSnapMode(0);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// ---- relays

BOOL CMainFrame::PostToPropertyBars(UINT message, WPARAM w, LPARAM l)
{
    // Each bar is tried on its own, so the second gets the message even if the first did not. The
    // result is TRUE only when both took it.
    const BOOL dock = m_pPropertyDock && m_pPropertyDock->GetSafeHwnd() && m_pPropertyDock->PostMessage(message, w, l);
    const BOOL bar = m_pExpressBar && m_pExpressBar->GetSafeHwnd() && m_pExpressBar->PostMessage(message, w, l);
    return dock && bar;
}

LRESULT CMainFrame::SendToPropertyBars(UINT message, WPARAM w, LPARAM l)
{
    // The answers are joined bit by bit: a result other than 0 means that at least one bar gave
    // one, but not which.
    LRESULT r = 0;
    if (m_pPropertyDock && m_pPropertyDock->GetSafeHwnd())
        r |= m_pPropertyDock->SendMessage(message, w, l);
    if (m_pExpressBar && m_pExpressBar->GetSafeHwnd())
        r |= m_pExpressBar->SendMessage(message, w, l);
    return r;
}

BOOL CMainFrame::PostToTextBoxBar(UINT message, WPARAM w, LPARAM l)
{
    return m_pTextBoxBar && m_pTextBoxBar->GetSafeHwnd() ? m_pTextBoxBar->PostMessage(message, w, l) : FALSE;
}

LRESULT CMainFrame::SendToTextBoxBar(UINT message, WPARAM w, LPARAM l)
{
    return m_pTextBoxBar && m_pTextBoxBar->GetSafeHwnd() ? m_pTextBoxBar->SendMessage(message, w, l) : 0;
}

void CMainFrame::RefreshPropertyBars()
{
    // Both bars show the active label's state afresh.
    for (CPropertyBar* bar : {static_cast<CPropertyBar*>(m_propertyDock.get()), static_cast<CPropertyBar*>(m_expressBar.get())})
        if (bar && bar->GetSafeHwnd())
            bar->SendMessage(PBM_REFRESH, 0, 0);
}

void CMainFrame::OnStartCollector() { VxStartProgramOrSay(&VxStartCollector, u"vxgather"); }

void CMainFrame::OnStartOfficeLinker() { VxStartProgramOrSay(&VxStartOfficeLinker, u"OfficeLinker"); }

void CMainFrame::UpdateModeBarState()
{
    if (m_wndModeBar.GetSafeHwnd())
        m_wndModeBar.ShowActivePrinter();
}

BOOL CMainFrame::PostToObjectDock(UINT message, WPARAM w, LPARAM l)
{
    // A missing side bar gives FALSE, the same answer as a message that could not be posted.
    return HasObjectDock() ? m_pObjectDock->PostMessage(message, w, l) : FALSE;
}

LRESULT CMainFrame::SendToObjectDock(UINT message, WPARAM w, LPARAM l)
{
    return HasObjectDock() ? m_pObjectDock->SendMessage(message, w, l) : 0;
}

int CMainFrame::GetObjectDockTab()
{
    return m_sideBar && m_sideBar->GetSafeHwnd() ? m_sideBar->GetCurrentTab() : 0;
}

void CMainFrame::RefreshObjectDockTab(int tab, BOOL force)
{
    if (m_sideBar && m_sideBar->GetSafeHwnd())
        m_sideBar->RefreshTab(tab, force);
    // The Express bar's page shows the same favourites.
    if (tab == VX_SBTAB_FAVORITES && m_expressBar)
        m_expressBar->RefreshFavorites();
}

void CMainFrame::SelectPageTab(LPCTSTR name)
{
    if (CLayoutSplitWnd* split = GetActiveLayoutSplitter())
        split->SelectSheetTab(name);
}

void CMainFrame::RemovePageTab(LPCTSTR name)
{
    if (CLayoutSplitWnd* split = GetActiveLayoutSplitter())
        split->RemoveSheetTab(name);
}

// The command has run when this returns, while PostCommandToMainFrame only puts it in the queue.
// TRUE does not tell whether anything handled the command.
BOOL CMainFrame::SendCommandToMainFrame(UINT id)
{
    SendMessage(WM_COMMAND, id, 0);
    return TRUE;
}

BOOL CMainFrame::PostCommandToMainFrame(UINT id) { return PostMessage(WM_COMMAND, id, 0); }

void CMainFrame::ActivateMainFrame(int showCode)
{
    // In Snap mode the Snap window stands in for the frame, so a request to show the frame is
    // ignored. A request to hide it still goes through.
    if (m_nMode == VX_MODE_SNAP && showCode != 0)
        return;
    ShowWindow(showCode == 0 ? SW_HIDE : SW_SHOW);
    if (QWidget* w = showCode != 0 ? GetWidget() : nullptr) {
        w->raise();
        w->activateWindow();
    }
}

void CMainFrame::RefreshPageTabs(CVxView* view, LPCTSTR pageName)
{
    // Goes by the splitter that holds the view and not by the active one, so a view in a
    // background window can refresh its own tabs. A null view, or one with another kind of parent,
    // does nothing.
    if (auto* split = view ? vx::DynamicDowncast<CLayoutSplitWnd>(view->GetParent()) : nullptr)
        split->RefreshPageTabs(pageName);
}
