/*
 * Runs a label window: the splitter with its label and database panes, the window's own tool bar,
 * and the routing of commands among them. A view's tool command passes through RecordInToolBar to
 * SetCurrentTool, which remembers the tool for its group and puts its picture on the group's
 * button; ShowGroupMenu later marks that tool. The current tool and its lock exist once for the
 * program, so OnActivated has the bar save or restore them as windows change. OnCmdMsg chooses the
 * receiver of a command by its id.
 */
#include "vx/frame/childfrm.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/ownermenu.h"
#include "vx/frame/vxapp.h"
#include "vx/ui/app.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"
#include "vx/view/selstate.h"
#include "vx/view/toolbarrecord.h"
#include "vx/view/vxview.h"

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

namespace {

// The order of tools has to match the order of the pictures in the bitmap strip, because a tool's
// place serves both as its cell in the strip and as its picture index in the menu.
struct ToolGroup {
    UINT button;
    UINT bitmap;
    std::vector<UINT> tools;
};

// A group's place in this list is its group number, and the cases in SetCurrentTool rely on it.
// Tool 829, for example, is found in group 2 at index 2.
const std::vector<ToolGroup>& Groups()
{
    static const std::vector<ToolGroup> groups = {
        {VX_ID_TEXT_GROUP, 6100, {823, 824, VX_ID_ARRANGED_TEXT}},
        {VX_ID_LINE_GROUP, 6101, {826, 830}},
        {VX_ID_SHAPE_GROUP, 6102, {827, 828, 829, 831, 832}},
    };
    return groups;
}

// The group of a tool command (0 text, 1 line, 2 shape) and its place in it; -1 when none.
int GroupOfTool(UINT id, int* index = nullptr)
{
    const auto& groups = Groups();
    for (size_t g = 0; g < groups.size(); ++g)
        for (size_t i = 0; i < groups[g].tools.size(); ++i)
            if (groups[g].tools[i] == id) {
                // The index is written just when the tool is found, so callers give it a start
                // value.
                if (index)
                    *index = int(i);
                return int(g);
            }
    return -1;
}

constexpr UINT kIdsBarTitle = 305;
constexpr int kFirstDbCommand = 11940;
constexpr int kLastDbCommand = 11980;
constexpr UINT kIdConnect = 11901;
constexpr UINT kIdDisconnect = 11902;
constexpr UINT kIdChangeDatabase = 11903;
constexpr UINT kIdChangeTable = 11904;
constexpr UINT kIdMergeFields = 706;
constexpr UINT kIdLabelList = 11905;
constexpr UINT kIdCloseLabelList = 11906;
constexpr UINT kIdFirstRecent = 11920;
constexpr UINT kIdLastRecent = 11935;

} // namespace

// ---- the tool bar

IMPLEMENT_DYNAMIC(CChildFrmToolbar, CStdToolBar)

BEGIN_MESSAGE_MAP(CChildFrmToolbar, CStdToolBar)
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_TEXT_GROUP, VX_ID_SHAPE_GROUP, OnUpdateToolGroup)
END_MESSAGE_MAP()

BOOL CChildFrmToolbar::LoadToolBar(UINT nIDResource)
{
    if (!CStdToolBar::LoadToolBar(nIDResource))
        return FALSE;
    for (UINT id : {VX_ID_SHAPE_GROUP, VX_ID_LINE_GROUP, VX_ID_TEXT_GROUP}) {
        const int index = CommandToIndex(id);
        // The style is added to the button's present bits. Its arrow sends TBN_DROPDOWN, which
        // leads to ShowGroupMenu.
        if (index >= 0)
            SetButtonStyle(index, GetButtonStyle(index) | TBBS_DROPDOWN);
    }
    return TRUE;
}

// Records a tool choice and returns the command to carry out. A group button comes back as the
// tool last used in that group: once 829 has been chosen, VX_ID_SHAPE_GROUP returns 829. Any other
// command returns unchanged.
UINT CChildFrmToolbar::SetCurrentTool(UINT nID)
{
    switch (nID) {
    case VX_ID_TEXT_GROUP:
        m_nCurrentGroup = 0;
        return m_nTextTool;
    case VX_ID_LINE_GROUP:
        m_nCurrentGroup = 1;
        return m_nLineTool;
    case VX_ID_SHAPE_GROUP:
        m_nCurrentGroup = 2;
        return m_nShapeTool;
    case VX_ID_TEXT_ENTRY:
    case VX_ID_INSERT_TEXT:
        // Both commands put 823 on the text button, whichever text tool was there before, and
        // still return the id they came with.
        m_nTextTool = 823;
        ShowToolImage(823);
        m_nCurrentGroup = 0;
        return nID;
    default:
        break;
    }
    switch (GroupOfTool(nID)) {
    case 0:
        m_nTextTool = nID;
        m_nCurrentGroup = 0;
        break;
    case 1:
        m_nLineTool = nID;
        m_nCurrentGroup = 1;
        break;
    case 2:
        m_nShapeTool = nID;
        m_nCurrentGroup = 2;
        break;
    default:
        // 3 stands for no group, as in OnUpdateToolGroup; the remembered tools of the three groups
        // stay as they are.
        m_nCurrentGroup = 3;
        return nID;
    }
    ShowToolImage(nID);
    return nID;
}

// Gives up quietly when the tool has no group, or when the bar's window, the button or the bitmap
// is missing; the button then keeps its former face.
void CChildFrmToolbar::ShowToolImage(UINT nID)
{
    int index = 0;
    const int group = GroupOfTool(nID, &index);
    if (group < 0 || !GetSafeHwnd())
        return;
    const ToolGroup& g = Groups()[size_t(group)];
    const int button = CommandToIndex(g.button);
    vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    const std::vector<BYTE>* bmp = lib ? lib->FindBitmap(g.bitmap) : nullptr;
    if (button < 0 || !bmp)
        return;
    // The cell of the tool in the group's strip becomes the button's face; light grey is
    // transparent, as in every tool bar bitmap.
    QImage strip;
    if (!strip.loadFromData(bmp->data(), int(bmp->size())))
        return;
    // A strip 80 pixels wide for the five shape tools gives cells of 16, so tool 829 at index 2 is
    // cut from x = 32.
    const int cell = strip.width() / int(g.tools.size());
    if (cell <= 0)
        return;
    // The face needs an alpha channel, since the loop below makes grey pixels transparent by
    // writing 0.
    QImage face = strip.copy(index * cell, 0, cell, strip.height()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            if ((face.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0)
                face.setPixel(x, y, 0);
    const QIcon icon(QPixmap::fromImage(face));
    SetButtonIcon(button, &icon);
    Invalidate(FALSE);
}

// The window being left stores the program's tool and lock, and the window being entered puts its
// own back. The leaving window has to come first, or it would save the tool of the other one.
void CChildFrmToolbar::ExchangeToolState(BOOL bActivating)
{
    if (bActivating) {
        vx::CurrentTool() = m_nSavedTool;
        vx::ToolLocked() = m_bSavedToolLock;
    } else {
        m_nSavedTool = vx::CurrentTool();
        m_bSavedToolLock = vx::ToolLocked();
    }
}

// Runs for each button in the group range and works from the tool in use, so m_nCurrentGroup
// follows even a tool change that did not pass through SetCurrentTool. Tool 4, for example, gives
// group 2 and checks the shape button alone.
void CChildFrmToolbar::OnUpdateToolGroup(CCmdUI* pCmdUI)
{
    const int tool = vx::CurrentTool();
    int group = 3;
    if (tool == 1 || tool == 6)
        group = 1;
    else if (tool == 2 || tool == 3 || tool == 4 || tool == 5 || tool == 7)
        group = 2;
    else if (tool == 8 || tool == 9)
        group = 0;
    m_nCurrentGroup = group;
    const UINT buttons[] = {VX_ID_TEXT_GROUP, VX_ID_LINE_GROUP, VX_ID_SHAPE_GROUP};
    // The test for group < 3 comes first because it guards the array index.
    pCmdUI->SetCheck(group < 3 && buttons[group] == pCmdUI->m_nID);
    pCmdUI->Enable(TRUE);
}

void CChildFrmToolbar::ShowGroupMenu(UINT nGroupID)
{
    for (const ToolGroup& g : Groups()) {
        if (g.button != nGroupID)
            continue;
        const UINT current = nGroupID == VX_ID_TEXT_GROUP ? m_nTextTool
                             : nGroupID == VX_ID_LINE_GROUP ? m_nLineTool
                                                            : m_nShapeTool;
        // The tools with their pictures from the group's strip; the item data is the picture
        // index, and the remembered tool carries the mark.
        CEffectMenu menu(int(g.tools.size()), g.bitmap);
        if (!menu.CreatePopupMenu())
            return;
        for (size_t i = 0; i < g.tools.size(); ++i) {
            const UINT tool = g.tools[i];
            menu.AppendMenu(MF_OWNERDRAW, tool, CEffectMenu::ItemText(tool).GetString());
            // Index and mark share one value: with 824 remembered, the second text item gets 1
            // combined with VX_MENU_MARK.
            vx::SetMenuItemData(menu, tool, MF_BYCOMMAND, DWORD(i) | (tool == current ? VX_MENU_MARK : 0));
        }
        CRect rect;
        GetItemRect(CommandToIndex(nGroupID), &rect);
        ClientToScreen(&rect);
        // The menu opens at the button's lower left corner, and the main window receives the
        // chosen command.
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, rect.left, rect.bottom, AfxGetMainWnd());
        return;
    }
}

// ---- the child frame

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
    ON_WM_SIZE()
    ON_NOTIFY(TBN_DROPDOWN, VX_ID_CHILD_TOOLBAR_BAR, OnToolbarNotify)
    ON_COMMAND(kIdConnect, OnConnect)
    ON_UPDATE_COMMAND_UI(kIdConnect, OnUpdateConnect)
    ON_COMMAND(kIdDisconnect, OnDisconnect)
    ON_UPDATE_COMMAND_UI(kIdDisconnect, OnUpdateDisconnect)
    ON_COMMAND(kIdChangeDatabase, OnChangeDatabase)
    ON_UPDATE_COMMAND_UI(kIdChangeDatabase, OnUpdateChangeDatabase)
    ON_COMMAND(kIdChangeTable, OnChangeTable)
    ON_UPDATE_COMMAND_UI(kIdChangeTable, OnUpdateChangeTable)
    ON_COMMAND(kIdMergeFields, OnMergeFields)
    ON_UPDATE_COMMAND_UI(kIdMergeFields, OnUpdateMergeFields)
    ON_COMMAND(kIdCloseLabelList, OnDisconnect)
    ON_UPDATE_COMMAND_UI(kIdCloseLabelList, OnUpdateCloseLabelList)
    ON_COMMAND(kIdLabelList, OnLabelList)
    ON_UPDATE_COMMAND_UI(kIdLabelList, OnUpdateLabelList)
    ON_COMMAND_RANGE(kIdFirstRecent, kIdLastRecent, OnRecentDatabase)
    ON_UPDATE_COMMAND_UI_RANGE(kIdFirstRecent, kIdLastRecent, OnUpdateRecentDatabase)
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
    ON_MESSAGE(VXM_DB_CHANGED, OnDatabaseChanged)
    ON_MESSAGE(VXM_DB_OPEN_DROPPED, OnDroppedDatabase)
END_MESSAGE_MAP()

int& CChildFrame::RememberedShowState()
{
    // One value serves all child windows: OnSize writes it and ActivateFrame reads it, so a new
    // window opens in the state last used, at first maximized.
    static int state = SW_SHOWMAXIMIZED;
    return state;
}

namespace {

// The views' tool and insert commands go through their window's tool bar.
UINT RecordInToolBar(CVxView* view, UINT command)
{
    auto* frame = view ? DYNAMIC_DOWNCAST(CChildFrame, view->GetParentFrame()) : nullptr;
    // With no view, no child frame around it or no tool bar window, nothing is recorded and the
    // result is 0.
    if (!frame || !frame->GetToolBar().GetSafeHwnd())
        return 0;
    return frame->GetToolBar().SetCurrentTool(command);
}

} // namespace

// Has to run before the views' commands can reach a tool bar, as RecordInToolBar is called through
// this pointer alone.
void VxInstallToolBarRecorder() { vx::SetToolBarRecorder(&RecordInToolBar); }

bool VxIsToolBarRecorderInstalled() { return vx::GetToolBarRecorder() == &RecordInToolBar; }

BOOL CChildFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // A window without its label area is refused, unlike one without a tool bar.
    if (!m_wndSplitter.CreateLabelArea(this, pContext))
        return FALSE;
    // A tool bar that fails leaves the window without one; every use checks for its window.
    if (m_wndToolBar.CreateEx(this, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT,
                              WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC |
                                  CBRS_FLOAT_MULTI,
                              CRect(20, 3, 20, 2), VX_ID_CHILD_TOOLBAR_BAR)) {
        if (!m_wndToolBar.LoadToolBar(VX_IDR_CHILD_TOOLBAR)) {
            // Destroying the half-made bar lets the later GetSafeHwnd checks see that there is
            // none.
            m_wndToolBar.DestroyWindow();
        } else {
            m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
            CString title;
            if (vx::LoadString(title, kIdsBarTitle))
                m_wndToolBar.SetWindowText(title);
            auto* main = vx::DynamicDowncast<CMainFrame>(AfxGetMainWnd());
            const BOOL show = main ? main->m_bChildToolBarShown : TRUE;
            ShowControlBar(&m_wndToolBar, show, TRUE);
        }
    }
    return TRUE;
}

void CChildFrame::ActivateFrame(int nCmdShow)
{
    // -1 leaves the state to the frame; an explicit state is passed on unchanged.
    if (nCmdShow == -1)
        nCmdShow = RememberedShowState();
    CMDIChildWnd::ActivateFrame(nCmdShow);
}

// Answers with the label's document even while a view of the database pane is active.
CDocument* CChildFrame::GetActiveDocument()
{
    CVxView* view = GetLabelView();
    return view ? view->GetDocument() : nullptr;
}

// Besides the database range, these are commands that can apply to either pane. OnCmdMsg leaves
// them to the base class, which starts with the active view.
BOOL CChildFrame::IsDBPaneCommand(UINT nID)
{
    switch (nID) {
    case 2355:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_SELECT_ALL:
    case ID_EDIT_UNDO:
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        return TRUE;
    default:
        return int(nID) >= kFirstDbCommand && int(nID) <= kLastDbCommand;
    }
}

// Database commands go to the add-in records first and then to the lower pane. Commands that
// either pane can take follow the active view. The rest try the label view, the application and
// then the base class, so label commands keep working while the database pane is active.
BOOL CChildFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI)
        return CMDIChildWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    if (int(nID) >= kFirstDbCommand && int(nID) <= kLastDbCommand) {
        if (OnAddinRecordCommand(nID, nCode, pExtra))
            return TRUE;
        if (CWnd* pane = GetLowerPane(&m_wndSplitter)) {
            // A compaction whose reopen fails leaves the label without its database.
            if (nID == ID_DB_COMPACT && nCode == CN_COMMAND)
                if (CDBMainWnd* db = GetDBPane()) {
                    if (!db->CompactAndRepair())
                        CloseDatabase();
                    // The command counts as handled either way, and returning here keeps the pane
                    // pointer from being used after CloseDatabase.
                    return TRUE;
                }
            // The pane's answer is final: a database command it refuses is not offered to the
            // label view.
            return pane->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        }
        return CMDIChildWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    if (IsDBPaneCommand(nID))
        return CMDIChildWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    if (m_wndSplitter.GetSafeHwnd())
        if (CVxView* view = GetLabelView(); view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CMDIChildWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Moves the active view from the database pane back to the label, so that the frame does not go on
// sending commands to a view of the pane.
void CChildFrame::LeaveDBPane()
{
    CDBMainWnd* pane = GetDBPane();
    if (!pane)
        return;
    CView* active = GetActiveView();
    // The active view is tested for null first, because a missing grid or form view is null too
    // and would otherwise match it.
    const bool inPane =
        active && (active == static_cast<CView*>(pane->GetGridView()) || active == static_cast<CView*>(pane->GetFormView()));
    if (inPane)
        if (CVxView* view = GetLabelView())
            SetActiveView(view);
    // The menu is restored even when the active view was outside the pane.
    if (CDBViewEx* grid = pane->GetGridView())
        grid->RestoreFrameMenu();
}

void CChildFrame::OnActivated(BOOL bActive)
{
    auto* main = vx::DynamicDowncast<CMainFrame>(AfxGetMainWnd());
    CVxView* view = m_wndSplitter.GetSafeHwnd() ? GetLabelView() : nullptr;
    // The zoom shown in the main frame's bars is that of the window just activated, so it is
    // written again on each change of window.
    if (bActive && view && main) {
        main->GetStdToolBar().SetZoom(view->m_nZoom);
        main->GetModeBar().SetZoomDisplay(view->m_nZoom);
    }
    if (bActive && main)
        main->RefreshPropertyBars();
    if (!m_wndToolBar.GetSafeHwnd())
        return;
    m_wndToolBar.ExchangeToolState(bActive);
    // A window that is left hides its bar; one that is entered follows the main frame's flag, or
    // shows the bar when there is no such frame.
    const BOOL show = bActive && (!main || main->m_bChildToolBarShown);
    ShowControlBar(&m_wndToolBar, show, TRUE);
}

void CChildFrame::OnSize(UINT nType, int cx, int cy)
{
    CMDIChildWnd::OnSize(nType, cx, cy);
    // Size changes of a window that is not visible do not touch the remembered state.
    if (!IsWindowVisible())
        return;
    // Minimizing matches neither case, so the next window does not open as an icon.
    if (nType == SIZE_MAXIMIZED)
        RememberedShowState() = SW_SHOWMAXIMIZED;
    else if (nType == SIZE_RESTORED)
        RememberedShowState() = SW_SHOWNORMAL;
}

void CChildFrame::OnToolbarNotify(NMHDR* pNotify, LRESULT* pResult)
{
    auto* bar = reinterpret_cast<NMTOOLBAR*>(pNotify);
    const UINT id = UINT(bar->iItem);
    // Other buttons open no menu here.
    if (id == VX_ID_TEXT_GROUP || id == VX_ID_LINE_GROUP || id == VX_ID_SHAPE_GROUP)
        m_wndToolBar.ShowGroupMenu(id);
    *pResult = 0;
}

// Does the work of OnToolbarNotify for a caller that hands the notification over as a message and
// wants the result returned.
LRESULT CChildFrame::OnToolbarDropDown(WPARAM, LPARAM lParam)
{
    LRESULT result = 0;
    OnToolbarNotify(reinterpret_cast<NMHDR*>(lParam), &result);
    return result;
}

