/*
 * Builds the main window, with its bars and a folder tree beside a list over a preview, and keeps
 * its panes, menus and stored layout in step. The layout is read from the profile while the window
 * is made and written back in OnClose, so the two sides must agree on keys and formats. The view
 * mode steers most of the rest: SwitchViewMode stores it in the application object, then refreshes
 * the tool bar, the tree, the list and the menus in that order. The pane getters give null until
 * OnCreateClient has finished, and handlers test for that. Messages from the editor side and the
 * poll thread end in a refresh of the list or the tree.
 */
#include "vx/archive/mainfrm.h"

#include "vx/archive/folderview.h"
#include "vx/archive/package.h"
#include "vx/archive/preview.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/shelverview.h"
#include "vx/base/file.h"
#include "vx/contents/shelverdoc.h"
#include "vx/ipc/designer5.h"
#include "vx/libtransfer/transfer.h"
#include "vx/ui/menu.h"
#include "vx/ui/placement.h"
#include "vx/ui/res.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

namespace {

constexpr UINT kWmActivateApp = 0x001C;
constexpr UINT kWmCancelMode = 0x001F;
constexpr char16_t kLayoutSection[] = u"Layout Settings";
constexpr char16_t kWindowProp[] = u"LabelManagerWindow";
constexpr char16_t kBarState[] = u"CtrlBarStatus";
constexpr UINT kIdsRtl = 210;
// The framework's standard indicators: the message pane, KANA, CAPS, NUM, SCRL.
constexpr UINT kIndicators[] = {0, ID_INDICATOR_KANA, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

// The groups of the first menu: a separator, then the commands.
constexpr UINT kTransferGroup[] = {ID_VX_TRANSFER, ID_VX_TRANSFER_PACKAGE, ID_VX_BACKUP_FROM_PRINTER};
constexpr UINT kPackageGroup[] = {ID_VX_IMPORT_PACKAGE, ID_VX_EXPORT_PACKAGE};
constexpr UINT kPrintGroup[] = {ID_VX_PRINT_ITEM};
// Each id of the two lists below must stand here too: UpdateSortMenu empties the popup by this
// list before it appends one of them, so an id left out would pile up with each update.
constexpr UINT kSortCommands[] = {20000, 10108, 10109, 20004, 10110, 10111, 10112};
constexpr UINT kSortTransfer[] = {10111, 10108, 10109, 20004, 10112, 20000};
constexpr UINT kSortLibrary[] = {20000, 10108, 20004, 10110};
// Counted from zero with separators included. An item added above it in the View menu shifts it,
// and UpdateSortMenu would then miss the popup.
constexpr int kSortMenuPosition = 12;

vx::AppProfile& Profile() { return vx::CurrentProfile(); }

// The text of a command in the menu bar resource, which holds every item.
CString ResourceMenuText(UINT id)
{
    // The resource is loaded afresh for each call, so a text can be had after its item was taken
    // out of the live menu. Without the resource the text stays empty.
    CMenu menu;
    CString text;
    if (menu.LoadMenu(IDR_VX_MAINFRAME))
        menu.GetMenuString(id, text, MF_BYCOMMAND);
    return text;
}

// Whether the popup holds the command directly.
int PositionOf(HMENU menu, UINT id)
{
    const int n = GetMenuItemCount(menu);
    // The first match wins, and commands inside nested popups are not searched. A count of zero or
    // less ends in -1.
    for (int i = 0; i < n; ++i)
        if (GetMenuItemID(menu, i) == id)
            return i;
    return -1;
}

// Takes a group (its separator in front included) out of the popup.
template <std::size_t N> void RemoveGroup(HMENU menu, const UINT (&ids)[N])
{
    // Positions are looked up again for each id because a removal moves the items below it up. Ids
    // that are not there are skipped, so calling this for a group already gone changes nothing.
    for (UINT id : ids) {
        const int pos = PositionOf(menu, id);
        if (pos < 0)
            continue;
        RemoveMenu(menu, UINT(pos), MF_BYPOSITION);
        // Only the first command of the group looks for the separator. With the separator at 3 and
        // the commands at 4 to 6, removing 4 leaves the separator at 3, which goes next; the
        // second command is then found at 3.
        if (id == ids[0] && pos > 0 && GetMenuItemID(menu, pos - 1) == 0)
            RemoveMenu(menu, UINT(pos - 1), MF_BYPOSITION);
    }
}

// Inserts a separator and the commands in array order from position at, and returns the number of
// items added. A group of three put at 1 fills positions 1 to 4 and gives 4.
template <std::size_t N> int InsertGroup(HMENU menu, int at, const UINT (&ids)[N])
{
    InsertMenuW(menu, UINT(at++), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    for (UINT id : ids)
        InsertMenuW(menu, UINT(at++), MF_BYPOSITION | MF_STRING, id, ResourceMenuText(id));
    return int(N) + 1;
}

// The screen area a window may take (without panels), as the classic full-screen metrics.
QRect WorkArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // The fixed size stands in when Qt reports no screen, so that the callers can still work out a
    // window size.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Reads the ten numbers OnClose stored: flags, show command, minimised point, maximised point,
// then left, top, right and bottom. The result is false for a text with fewer numbers, which
// leaves wp untouched, and for an empty rectangle, which leaves wp filled. Use wp only after true.
bool ParseWindowPos(const CString& text, WINDOWPLACEMENT& wp)
{
    const std::string s = vx::ToUtf8(text.View());
    unsigned flags = 0, show = 0;
    int v[8] = {};
    int n = std::sscanf(s.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", &flags, &show, &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7]);
    // A profile without the entry gives an empty text, for which sscanf returns EOF, so a first
    // start ends here as well.
    if (n != 10)
        return false;
    wp.flags = flags;
    wp.showCmd = show;
    wp.ptMinPosition = POINT{v[0], v[1]};
    wp.ptMaxPosition = POINT{v[2], v[3]};
    wp.rcNormalPosition = RECT{v[4], v[5], v[6], v[7]};
    // A rectangle without area cannot be a window.
    return v[6] > v[4] && v[7] > v[5];
}

} // namespace

// The range entries take each id from the first to the last, so those ids must stay consecutive in
// the resource header, and a new id placed between them lands in the same handler. Handlers of a
// range receive the id and tell the commands apart by it. Some commands have one id for the menu
// bar and another for the context menu, both leading to one handler.
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SHOWWINDOW()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_MESSAGE(kWmActivateApp, OnActivateApp)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
    ON_MESSAGE(WM_VX_LIBRARY_CHANGED, OnLibraryChanged)
    ON_MESSAGE(WM_VX_REQUEST_HANDOVER, OnRequestHandOver)
    ON_MESSAGE(WM_VX_PRINTERS_CHANGED, OnTransferPrintersChanged)
    ON_COMMAND(ID_FILE_OPEN, OnOpenInEditor)
    ON_COMMAND(ID_VX_EDIT, OnOpenInEditor)
    ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateOpenInEditor)
    ON_UPDATE_COMMAND_UI(ID_VX_EDIT, OnUpdateOpenInEditor)
    ON_COMMAND(ID_VX_PRINTER_SETTINGS, OnPrinterSettings)
    ON_UPDATE_COMMAND_UI(ID_VX_PRINTER_SETTINGS, OnUpdatePrinterSettings)
    ON_COMMAND(ID_HELP_FINDER, OnHelpFinder)
    ON_COMMAND(ID_VX_HELP_TOPICS, OnHelpTopics)
    ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
    ON_COMMAND(ID_VX_IMPORT_FILES, OnImportFiles)
    ON_UPDATE_COMMAND_UI(ID_VX_IMPORT_FILES, OnUpdateImportFiles)
    ON_COMMAND(ID_VX_OPTIONS, OnOptions)
    ON_COMMAND(ID_EDIT_FIND, OnFind)
    ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, OnUpdateFind)
    ON_COMMAND(ID_EDIT_PASTE, OnPaste)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePaste)
    ON_COMMAND(ID_EDIT_UNDO, OnUndo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateUndo)
    ON_COMMAND(ID_VX_SELECT_ALL, OnSelectAll)
    ON_UPDATE_COMMAND_UI(ID_VX_SELECT_ALL, OnUpdateSelectAll)
    ON_COMMAND_RANGE(ID_VX_STYLE_FIRST, ID_VX_STYLE_LAST, OnListStyle)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VX_STYLE_FIRST, ID_VX_STYLE_LAST, OnUpdateLibraryOpen)
    ON_COMMAND(ID_VX_VIEW_STYLE_MENU, ShowViewStyleMenu)
    ON_COMMAND_RANGE(ID_VX_SORT_FIRST, ID_VX_SORT_LAST, OnSort)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VX_SORT_FIRST, ID_VX_SORT_LAST, OnUpdateLibraryOpen)
    ON_COMMAND_RANGE(ID_VX_SORT2_FIRST, ID_VX_SORT2_LAST, OnSort)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VX_SORT2_FIRST, ID_VX_SORT2_LAST, OnUpdateLibraryOpen)
    ON_COMMAND_RANGE(ID_VX_ZOOM_FIRST, ID_VX_ZOOM_LAST, OnZoom)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VX_ZOOM_FIRST, ID_VX_ZOOM_LAST, OnUpdateLibraryOpen)
    ON_COMMAND(ID_VX_TOGGLE_PREVIEW, OnTogglePreview)
    ON_UPDATE_COMMAND_UI(ID_VX_TOGGLE_PREVIEW, OnUpdateTogglePreview)
    ON_COMMAND(ID_VX_REFRESH, OnRefresh)
    ON_UPDATE_COMMAND_UI(ID_VX_REFRESH, OnUpdateLibraryOpen)
    ON_COMMAND_RANGE(ID_VX_FOLDER_RENAME, ID_VX_FOLDER_NEW, OnFolderCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VX_FOLDER_RENAME, ID_VX_FOLDER_NEW, OnUpdateFolderCommand)
    ON_COMMAND_RANGE(ID_VX_CTX_NEW_FOLDER, ID_VX_CTX_RENAME, OnFolderCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VX_CTX_NEW_FOLDER, ID_VX_CTX_RENAME, OnUpdateFolderCommand)
    ON_COMMAND(ID_VX_EMPTY_DELETED, OnEmptyDeletedContents)
    ON_COMMAND(ID_VX_CTX_EMPTY_DELETED, OnEmptyDeletedContents)
    ON_UPDATE_COMMAND_UI(ID_VX_EMPTY_DELETED, OnUpdateEmptyDeletedContents)
    ON_UPDATE_COMMAND_UI(ID_VX_CTX_EMPTY_DELETED, OnUpdateEmptyDeletedContents)
    ON_COMMAND_RANGE(ID_VX_LIST_PROPERTIES, ID_VX_LIST_ADDRESS, OnListCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VX_LIST_PROPERTIES, ID_VX_LIST_ADDRESS, OnUpdateListCommand)
    ON_COMMAND_RANGE(ID_VX_WEB, ID_VX_WEB, OnWebCommand)
    ON_COMMAND_RANGE(ID_VX_WEB_HOME, ID_VX_WEB_HOME, OnWebCommand)
    ON_COMMAND(ID_VX_DELETE_PRINTER_FILES, OnDeleteAllPrinterFiles)
    ON_UPDATE_COMMAND_UI(ID_VX_DELETE_PRINTER_FILES, OnUpdateDeleteAllPrinterFiles)
    ON_COMMAND_RANGE(ID_VX_VIEW_BOTH, ID_VX_VIEW_TRANSFER, OnViewMode)
    ON_UPDATE_COMMAND_UI(ID_VX_TRANSFER_PACKAGE, OnUpdateTransferPackage)
    ON_UPDATE_COMMAND_UI(ID_VX_TRANSFER, OnUpdateTransfer)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, OnUpdatePrint)
    ON_UPDATE_COMMAND_UI(ID_VX_PRINT_ITEM, OnUpdatePrint)
    ON_COMMAND(ID_VX_EXPORT_PACKAGE, OnExportPackage)
    ON_UPDATE_COMMAND_UI(ID_VX_EXPORT_PACKAGE, OnUpdateExportPackage)
    ON_COMMAND(ID_VX_IMPORT_PACKAGE, OnImportPackage)
    ON_COMMAND(ID_VX_BACKUP_FROM_PRINTER, OnBackupFromPrinter)
    ON_UPDATE_COMMAND_UI(ID_VX_BACKUP_FROM_PRINTER, OnUpdateBackupFromPrinter)
    ON_COMMAND(ID_VX_MESSAGE_FILE, OnMessageFile)
    ON_UPDATE_COMMAND_UI(ID_VX_MESSAGE_FILE, OnUpdateMessageFile)
    ON_COMMAND(ID_VX_CTX_MESSAGE_FILE, OnFolderMessageFile)
    ON_UPDATE_COMMAND_UI(ID_VX_CTX_MESSAGE_FILE, OnUpdateFolderMessageFile)
    ON_COMMAND(ID_VX_TRANSFER, OnTransfer)
    ON_COMMAND(ID_VX_TRANSFER_PACKAGE, OnSaveTransferPackage)
    ON_COMMAND(ID_FILE_PRINT, OnPrintLabels)
    ON_COMMAND(ID_VX_PRINT_ITEM, OnPrintLabelsWithDialog)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
    // This reads only the wish, with the preview shown when nothing is stored. The row itself is
    // opened or folded at the first OnShowWindow.
    m_bPreviewShown = Profile().GetProfileIntW(kLayoutSection, u"Preview", 1) != 0;
}

CMainFrame::~CMainFrame() = default;

// The frame takes ownership and lets go of a connection it held before; a null pointer just drops
// the old one. OnDestroy releases whatever is left.
void CMainFrame::SetEditorConnection(std::unique_ptr<vx::ipc::CDesigner5Proxy> connection)
{
    m_pEditorDoc = std::move(connection);
}

// ---- creation -----------------------------------------------------------------------------

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    WINDOWPLACEMENT wp;
    // The stored rectangle holds edges while the create structure wants a size: left 50 and right
    // 850 become x 50 and width 800.
    if (ParseWindowPos(CString(Profile().GetProfileStringW(kLayoutSection, u"WindowPos")), wp)) {
        const RECT& r = wp.rcNormalPosition;
        cs.x = r.left;
        cs.y = r.top;
        cs.cx = r.right - r.left;
        cs.cy = r.bottom - r.top;
        // The window is still created with its normal rectangle and is maximised at the first
        // showing, so leaving the maximised state has a size to return to.
        m_bStartMaximized = wp.showCmd == UINT(SW_SHOWMAXIMIZED);
    } else {
        // Without a usable stored position the window takes three quarters of the screen area less
        // 100 each way. On 1024 by 768 that is 668 by 476; the floor of 10 keeps a tiny screen
        // from giving a negative size.
        const QRect area = WorkArea();
        cs.x = 100;
        cs.y = 100;
        cs.cx = std::max(area.width() * 3 / 4 - 100, 10);
        cs.cy = std::max(area.height() * 3 / 4 - 100, 10);
    }
    // The base class gets the structure with position and size already filled in. The editor
    // lookup follows only when it agrees.
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    LookUpEditorServer();
    return TRUE;
}

void CMainFrame::LookUpEditorServer()
{
    // The editor is installed when its program stands in the program folder.
    const std::string editor = vx::ProgramFolder() + "/VxDesigner";
    // The file must be executable for this user, not merely present. The answer is stored, so an
    // editor installed later is not noticed until this runs again.
    m_bEditorInstalled = access(editor.c_str(), X_OK) == 0;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    CString rtl;
    // A right-to-left translation switches the layout through this string; a missing string or "0"
    // leaves it left to right. The style is set before the bars are made.
    if (vx::LoadString(rtl, kIdsRtl) && rtl != u"0")
        ModifyStyleEx(0, WS_EX_LAYOUTRTL | WS_EX_RTLREADING);
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    // The chain stops at the first step that fails, since images and controls need the bar itself.
    // -1 reports the creation as failed, here and for the status bar below.
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_FLYBY, CRect(0, 3, 0, 2)) ||
        !m_wndToolBar.LoadImages(8, IDB_VX_TOOLBAR, IDB_VX_TOOLBAR_HOT, IDB_VX_TOOLBAR_DISABLED) ||
        !m_wndToolBar.CreateControls())
        return -1;
    m_wndToolBar.RebuildButtons();
    // An import of another printer's folder resets the bar's combo to all printers.
    SetPackagePrinterCombo(&m_wndToolBar.GetPrinterCombo());
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators))))
        return -1;
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    // The stored bar state is applied after both bars exist and docking is enabled, because it
    // arranges bars that are already there.
    LoadBarState(kBarState);
    // The property marks this window for as long as it lives; OnDestroy takes it off again.
    SetProp(kWindowProp, reinterpret_cast<HANDLE>(1));
    // Stays FALSE when the printer list is absent or not yet initialised, and also when no listed
    // printer has the settings id.
    m_bPrinterSettings = FALSE;
    if (auto* printers = vx::contents::GetShelverLinks().printers; printers && printers->IsInitialized()) {
        for (const auto& p : printers->GetInfoPrinters())
            if (p.printerId == VX_SETTINGS_PRINTER_ID)
                m_bPrinterSettings = TRUE;
    }
    // The desktop tells the application's activation; the poll thread reads it.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && m_pWidget) {
        // The frame's widget is the context object, so Qt drops the connection together with the
        // widget and the lambda does not outlive it. States other than active, hidden and
        // suspended included, are sent as 0.
        QObject::connect(app, &QGuiApplication::applicationStateChanged, m_pWidget, [this](Qt::ApplicationState s) {
            SendMessage(kWmActivateApp, s == Qt::ApplicationActive ? 1 : 0, 0);
        });
    }
    return 0;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // The bars take their room first, so the client area is what the panes share.
    if (QMainWindow* main = GetMainWindow(); main && main->layout())
        main->layout()->activate();
    CRect client;
    GetClientRect(&client);
    // Missing entries default to half the client height for the list row and a quarter of the
    // width for the tree column.
    m_nBarY = int(Profile().GetProfileIntW(kLayoutSection, u"BarY", client.Height() / 2));
    m_nBarX = int(Profile().GetProfileIntW(kLayoutSection, u"BarX", client.Width() / 4));
    // A client area that has no height yet makes the default 0, and a stored value may be 0 or
    // negative; a fixed height steps in then, and a fixed width likewise below.
    if (m_nBarY < 1)
        m_nBarY = 300;
    if (m_nBarX < 1)
        m_nBarX = 200;
    if (!m_wndSplitter.CreateStatic(this, 1, 2))
        return FALSE;
    if (!m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CFolderView), CSize(m_nBarX, client.Height()), pContext))
        return FALSE;
    // The right-hand cell of the outer splitter holds a second splitter with two rows. It must
    // carry the id the outer one assigns to row 0, column 1, since that id is what makes it the
    // pane of that cell.
    if (!m_wndSplitter2.CreateStatic(&m_wndSplitter, 2, 1, WS_CHILD | WS_VISIBLE | WS_BORDER,
                                     UINT(m_wndSplitter.IdFromRowCol(0, 1))))
        return FALSE;
    // A stored tree column wider than the client area leaves 0 for the right side instead of a
    // negative width.
    const int width = std::max(client.Width() - m_nBarX, 0);
    if (!m_wndSplitter2.CreateView(0, 0, RUNTIME_CLASS(CShelverView), CSize(width, m_nBarY), pContext) ||
        !m_wndSplitter2.CreateView(1, 0, RUNTIME_CLASS(CPreView), CSize(width, std::max(client.Height() - m_nBarY, 0)),
                                   pContext))
        return FALSE;
    // Set after the last pane is made: the getters below look at this flag before they touch the
    // splitters.
    m_bPanesMade = TRUE;
    if (CFolderView* tree = GetFolderPane(); tree && !GetActiveView())
        SetActiveView(tree, FALSE);
    // The pane the user works in is the active view, so its commands (copy, cut, delete,
    // rename of the list) reach it from the menus and the keys.
    if (QWidget* self = GetWidget()) {
        // Qt reports focus changes of the whole application here. When focus leaves it, now is
        // null and the active view stays as it was; focus in the bars or the preview changes
        // nothing either, since only the tree and the list are compared.
        QObject::connect(qApp, &QApplication::focusChanged, self, [this](QWidget*, QWidget* now) {
            if (!now || !m_bPanesMade)
                return;
            for (CView* pane : {static_cast<CView*>(GetFolderPane()), static_cast<CView*>(GetListPane())}) {
                QWidget* w = pane ? pane->GetWidget() : nullptr;
                if (w && (w == now || w->isAncestorOf(now))) {
                    SetActiveView(pane, FALSE);
                    return;
                }
            }
        });
    }
    // A printer chosen in the combo shows its groups in the tree (the tree's items and its
    // selection stay: a rebuild would end a folder name being typed) and refills the list.
    m_wndToolBar.GetPrinterCombo().SetRefresh([] {
        // The panes are looked up at each call and not captured, so a choice made while one of
        // them is missing does nothing.
        CFolderView* tree = GetFolderView();
        CShelverView* list = GetShelverView();
        if (!tree || !list)
            return;
        tree->RefreshTree(FALSE);
        list->RefreshItems(-1, true, true);
    });
    return TRUE;
}

// Null before the panes are made or when the cell holds another class, so callers must test the
// result.
CFolderView* CMainFrame::GetFolderPane() const
{
    return m_bPanesMade ? vx::DynamicDowncast<CFolderView>(m_wndSplitter.GetPane(0, 0)) : nullptr;
}

// The list is the upper row of the inner splitter and the preview the lower one, hence the second
// splitter in both getters.
CShelverView* CMainFrame::GetListPane() const
{
    return m_bPanesMade ? vx::DynamicDowncast<CShelverView>(m_wndSplitter2.GetPane(0, 0)) : nullptr;
}

CPreView* CMainFrame::GetPreviewPane() const
{
    return m_bPanesMade ? vx::DynamicDowncast<CPreView>(m_wndSplitter2.GetPane(1, 0)) : nullptr;
}

void CMainFrame::OnShowWindow(BOOL bShow, UINT)
{
    // The framework's handling runs for each showing and hiding; the rest of the method is for the
    // first showing alone.
    Default();
    if (!bShow || m_bShownOnce)
        return;
    // The first showing takes the stored state: maximised, and the preview row as it was.
    if (m_bStartMaximized)
        ShowWindow(SW_SHOWMAXIMIZED);
    // Called for a hidden preview too, because the splitter is created with both rows and the
    // lower one has to be folded away.
    ShowPreviewPane(m_bPreviewShown);
    // Set last: while it is FALSE, ShowPreviewPane does not take the current row height for one
    // the user chose.
    m_bShownOnce = TRUE;
}

// ---- preview row --------------------------------------------------------------------------

void CMainFrame::RememberListRow()
{
    // A height of 0 is passed over, so a row without room does not overwrite the last usable
    // height.
    int cur = 0, min = 0;
    m_wndSplitter2.GetRowInfo(0, cur, min);
    if (cur > 0)
        m_nBarY = cur;
}

void CMainFrame::ShowPreviewPane(BOOL bShow)
{
    // Before the splitter has a window only the wish can be kept.
    if (!m_wndSplitter2.GetSafeHwnd()) {
        m_bPreviewShown = bShow;
        return;
    }
    const bool rowShown = m_wndSplitter2.GetRowCount() > 1 && m_bPreviewRowVisible;
    if (bShow) {
        if (!rowShown) {
            // The list row gets back the height remembered when the preview was folded, or the one
            // read from the profile.
            m_wndSplitter2.RestoreFirstRow(m_nBarY);
            m_bPreviewRowVisible = TRUE;
            m_bPreviewShown = TRUE;
            // The list feeds the preview with its current item.
            if (CShelverView* list = GetListPane())
                list->FeedPreview();
        }
        m_bPreviewShown = TRUE;
    } else {
        // Before the first showing the row has no height of the user's yet.
        if (rowShown && m_bShownOnce)
            RememberListRow();
        // The height has to be remembered before this call, since collapsing changes the row that
        // RememberListRow measures.
        m_wndSplitter2.CollapseToFirstRow();
        m_bPreviewRowVisible = FALSE;
        m_bPreviewShown = FALSE;
    }
    // The check mark follows the flag on both paths, whether the call came from the command or
    // from the first showing.
    if (CMenu* menu = GetMenu())
        menu->CheckMenuItem(ID_VX_TOGGLE_PREVIEW, MF_BYCOMMAND | (m_bPreviewShown ? MF_CHECKED : MF_UNCHECKED));
}

// ---- view mode and menus ------------------------------------------------------------------

void CMainFrame::SwitchViewMode(short mode)
{
    // A value outside the range from library to both is ignored before anything is stored.
    if (mode < VX_VIEW_LIBRARY || mode > VX_VIEW_BOTH)
        return;
    CShelverView* list = GetListPane();
    const short old = GetViewMode();
    // The list's style is saved under the key of the mode being left, so this must come before the
    // new mode is set.
    if (list)
        Profile().WriteProfileInt(kLayoutSection, (old & VX_VIEW_TRANSFER) ? u"TrnViewStyle" : u"LibViewStyle",
                                  list->GetStyle());
    // The menu updates at the end ask GetViewMode, so the mode is stored before them.
    if (CShelverApp* app = GetShelverApp())
        app->ViewMode = mode;
    SetAppNameForMode(mode);
    int style;
    if (mode & VX_VIEW_TRANSFER) {
        // Nothing stored means 4, which the switch below turns into details; the library side
        // starts with 0, thumbnails.
        style = int(Profile().GetProfileIntW(kLayoutSection, u"TrnViewStyle", 4));
        auto* printers = vx::contents::GetShelverLinks().printers;
        // The printers are initialised at the first switch to a transfer mode that finds them not
        // ready. The document's transfer folders are then rebuilt, before the tree is refreshed
        // from them further down.
        if (!printers || !printers->IsInitialized()) {
            vx::xfer::GetTransferManager().Initialize(CString());
            if (CShelverDoc* doc = GetShelverDoc())
                doc->RebuildTransferFolders();
        }
    } else {
        style = int(Profile().GetProfileIntW(kLayoutSection, u"LibViewStyle", 0));
    }
    if (list) {
        // A stored value outside 0 to 3 ends as details, so a damaged entry still gives a valid
        // style.
        switch (style) {
        case 0: list->ShowThumbnails(true); break;
        case 1: list->ShowIcons(true); break;
        case 2: list->ShowSmallIcons(true); break;
        case 3: list->ShowList(true); break;
        default: list->ShowDetails(true); break;
        }
    }
    m_wndToolBar.RebuildButtons();
    CFolderView* tree = GetFolderPane();
    if (tree)
        tree->RefreshTree(TRUE);
    if (list)
        list->RefreshItems(0, true, true);
    if (tree)
        tree->SelectFolderByPath(tree->GetSelectedFolderPath());
    // The menus come last because the sort menu depends on the folder selected in the tree by
    // then.
    UpdateFileMenu();
    UpdateViewModeCheck();
    UpdateToolsMenu();
    UpdateSortMenu();
}

void CMainFrame::OnViewMode(UINT nID)
{
    // An id other than the library and transfer ones means both.
    SwitchViewMode(nID == ID_VX_VIEW_LIBRARY ? VX_VIEW_LIBRARY : nID == ID_VX_VIEW_TRANSFER ? VX_VIEW_TRANSFER : VX_VIEW_BOTH);
}

void CMainFrame::UpdateFileMenu()
{
    CMenu* bar = GetMenu();
    HMENU file = bar ? GetSubMenu(*bar, 0) : nullptr;
    if (!file)
        return;
    // The resource carries all the groups at once. The first call takes them out, so that
    // afterwards each group is put in by this method at a place it knows.
    if (!m_bFileGroupsRemoved) {
        RemoveGroup(file, kTransferGroup);
        RemoveGroup(file, kPackageGroup);
        RemoveGroup(file, kPrintGroup);
        m_bFileGroupsRemoved = TRUE;
    }
    const short mode = GetViewMode();
    const bool transfer = (mode & VX_VIEW_TRANSFER) != 0;
    if (!transfer) {
        RemoveGroup(file, kTransferGroup);
        RemoveGroup(file, kPackageGroup);
    } else {
        // The first command stands for its whole group: if it is there, nothing is inserted, and
        // repeated calls add no duplicates.
        if (PositionOf(file, kTransferGroup[0]) < 0)
            InsertGroup(file, 1, kTransferGroup);
        // The package group follows the last transfer command. With the transfer separator at 1
        // and its commands at 2 to 4, the new separator goes to 5 and the two package commands to
        // 6 and 7.
        if (PositionOf(file, kPackageGroup[0]) < 0) {
            const int after = PositionOf(file, kTransferGroup[std::size(kTransferGroup) - 1]);
            InsertGroup(file, after + 1, kPackageGroup);
        }
    }
    // The print group belongs to the library side. In a popup of ten items it is inserted at 8,
    // ahead of the last two; a very short popup gets it at 1.
    if (!(mode & VX_VIEW_LIBRARY)) {
        RemoveGroup(file, kPrintGroup);
    } else if (PositionOf(file, kPrintGroup[0]) < 0) {
        // Above the closing separator and exit item.
        InsertGroup(file, std::max(GetMenuItemCount(file) - 2, 1), kPrintGroup);
    }
    DrawMenuBar();
}

void CMainFrame::UpdateViewModeCheck()
{
    CMenu* bar = GetMenu();
    if (!bar)
        return;
    const short mode = GetViewMode();
    if (mode == VX_VIEW_BOTH)
        return;
    const UINT id = mode == VX_VIEW_LIBRARY ? ID_VX_VIEW_LIBRARY : ID_VX_VIEW_TRANSFER;
    HMENU owner = nullptr;
    UINT pos = 0;
    // The radio mark is set on the popup that directly holds the command, which the search returns
    // as owner. Marking one id clears the others between the both and transfer ids.
    if (vx::FindMenuCommand(*bar, id, &owner, &pos))
        CheckMenuRadioItem(owner, ID_VX_VIEW_BOTH, ID_VX_VIEW_TRANSFER, id, MF_BYCOMMAND);
}

void CMainFrame::UpdateToolsMenu()
{
    CMenu* bar = GetMenu();
    HMENU tools = bar ? GetSubMenu(*bar, 3) : nullptr;
    if (!tools)
        return;
    // Takes the block of four items off the top, the same four that are inserted below: two
    // commands, each with a separator after it. It acts only when the printer settings command is
    // the first item, so a menu without the block keeps its own items.
    auto remove = [tools] {
        const int pos = PositionOf(tools, ID_VX_PRINTER_SETTINGS);
        if (pos != 0)
            return;
        for (int i = 0; i < 4 && GetMenuItemCount(tools) > 0; ++i)
            RemoveMenu(tools, 0, MF_BYPOSITION);
    };
    // The first call drops the block that came with the resource, and the code below then puts it
    // in or leaves it out by mode.
    if (!m_bToolsRemoved) {
        remove();
        m_bToolsRemoved = TRUE;
    }
    if (!(GetViewMode() & VX_VIEW_TRANSFER)) {
        remove();
    } else if (PositionOf(tools, ID_VX_PRINTER_SETTINGS) < 0) {
        // Adding or dropping an item here means changing the count in the remove lambda too.
        InsertMenuW(tools, 0, MF_BYPOSITION | MF_STRING, ID_VX_PRINTER_SETTINGS, ResourceMenuText(ID_VX_PRINTER_SETTINGS));
        InsertMenuW(tools, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        InsertMenuW(tools, 2, MF_BYPOSITION | MF_STRING, ID_VX_MESSAGE_FILE, ResourceMenuText(ID_VX_MESSAGE_FILE));
        InsertMenuW(tools, 3, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    }
    DrawMenuBar();
}

void CMainFrame::UpdateSortMenu()
{
    CMenu* bar = GetMenu();
    HMENU view = bar ? GetSubMenu(*bar, 2) : nullptr;
    HMENU sort = view ? GetSubMenu(view, kSortMenuPosition) : nullptr;
    if (!sort)
        return;
    // DeleteMenu takes one item per call, so the inner loop goes on until the id is no longer
    // found.
    for (UINT id : kSortCommands)
        while (DeleteMenu(sort, id, MF_BYCOMMAND)) {
        }
    // With no tree, document or selected folder the kind stays 0, which is meant to fall to the
    // library list.
    int kind = 0;
    CFolderView* tree = GetFolderPane();
    CShelverDoc* doc = tree ? tree->GetDocument() : nullptr;
    if (doc && tree->GetSelectedFolder())
        kind = doc->GetFolderKind(tree->GetSelectedFolder());
    // The range test relies on the kinds between the transfer root and the printer contents having
    // consecutive values; a kind added between them gets the transfer sorting.
    const bool transfer = kind >= vx::contents::kKindTransferRoot && kind <= vx::contents::kKindPrinterContents;
    if (transfer) {
        for (UINT id : kSortTransfer)
            AppendMenuW(sort, MF_STRING, id, ResourceMenuText(id));
    } else {
        for (UINT id : kSortLibrary)
            AppendMenuW(sort, MF_STRING, id, ResourceMenuText(id));
    }
}

// ---- private messages ---------------------------------------------------------------------

LRESULT CMainFrame::OnLibraryChanged(WPARAM wParam, LPARAM)
{
    CShelverView* list = GetListPane();
    CFolderView* tree = GetFolderPane();
    CShelverDoc* doc = tree ? tree->GetDocument() : nullptr;
    if (!list || !doc || !tree)
        return 0;
    // The editor wrote the database: the next read must see it.
    doc->GetContentCtl().RefreshCache();
    // With a printer's contents selected the list is refreshed only if wParam is not 0; for other
    // folders, or none, it is refreshed either way.
    FolderNode* folder = tree->GetSelectedFolder();
    // The printer's contents come from the printer, not the database.
    if (wParam != 0 || !folder || doc->GetFolderKind(folder) != vx::contents::kKindPrinterContents)
        list->RefreshItems(-1, true, false);
    return 0;
}

LRESULT CMainFrame::OnRequestHandOver(WPARAM wParam, LPARAM lParam)
{
    if (CShelverApp* app = GetShelverApp())
        return app->OnHandOverMessage(wParam, lParam);
    return 0;
}

LRESULT CMainFrame::OnTransferPrintersChanged(WPARAM, LPARAM)
{
    // Posted by the poll thread: the bar and the printer folders are rebuilt here, on the
    // window's own thread.
    m_wndToolBar.RebuildButtons();
    CFolderView* tree = GetFolderPane();
    if (!tree)
        return 1;
    // A queue that came or went: the library's printer folders follow the usable printers and
    // the tree is built again on them, the selection kept by its path.
    CShelverDoc* doc = GetShelverDoc();
    // The full rebuild is kept for an open library in a transfer mode whose printer folders no
    // longer match the printers. In the other cases refreshing the tree's printers below is
    // enough.
    if (doc && doc->IsLibraryOpen() && (GetViewMode() & VX_VIEW_TRANSFER) &&
        !doc->PrinterFoldersFollowTransferPrinters()) {
        // Must be read before the rebuild, because it describes the present selection.
        const CString path = tree->GetSelectedFolderPath();
        doc->RebuildTransferFolders();
        tree->RefreshTree(TRUE);
        tree->SelectFolderByPath(path);
        return 1;
    }
    tree->RebuildTransferPrinters();
    return 1;
}

// ---- closing ------------------------------------------------------------------------------

void CMainFrame::OnClose()
{
    WINDOWPLACEMENT wp;
    if (GetWindowPlacement(this, &wp)) {
        wp.flags = IsZoomed() ? WPF_RESTORETOMAXIMIZED : 0;
        CString text;
        // The order and the commas are what ParseWindowPos scans, so both formats have to change
        // together. The start takes the maximised state from the show command, the second number.
        text.Format(u"%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", wp.flags, wp.showCmd, int(wp.ptMinPosition.x),
                    int(wp.ptMinPosition.y), int(wp.ptMaxPosition.x), int(wp.ptMaxPosition.y),
                    int(wp.rcNormalPosition.left), int(wp.rcNormalPosition.top), int(wp.rcNormalPosition.right),
                    int(wp.rcNormalPosition.bottom));
        Profile().WriteProfileStringW(kLayoutSection, u"WindowPos", text);
    }
    if (m_bPanesMade) {
        // The list row is measured only while the preview is open. With the preview folded,
        // m_nBarY still holds the height stored when it was hidden, and that is written below.
        if (m_bPreviewShown && m_bPreviewRowVisible)
            RememberListRow();
        int cur = 0, min = 0;
        m_wndSplitter.GetColumnInfo(0, cur, min);
        if (cur > 0)
            m_nBarX = cur;
    }
    SaveBarState(kBarState);
    Profile().WriteProfileInt(kLayoutSection, u"BarY", m_nBarY);
    Profile().WriteProfileInt(kLayoutSection, u"BarX", m_nBarX);
    Profile().WriteProfileInt(kLayoutSection, u"Preview", m_bPreviewShown ? 1 : 0);
    // The base class goes on to close the window, so the panes and bars are measured and saved
    // before it.
    CFrameWnd::OnClose();
}

void CMainFrame::OnDestroy()
{
    EndHelpMode();
    // OnCreate handed out a pointer to the tool bar's combo; it is withdrawn before the bar goes
    // away.
    SetPackagePrinterCombo(nullptr);
    RemoveProp(kWindowProp);
    // The find dialog is destroyed only if one was made, and the flag is cleared so that it counts
    // as gone.
    if (m_bFindDlgCreated)
        DestroyFindDialog();
    m_bFindDlgCreated = FALSE;
    m_pEditorDoc.reset();
    CWnd::OnDestroy();
}

LRESULT CMainFrame::OnActivateApp(WPARAM wParam, LPARAM)
{
    if (CShelverApp* app = GetShelverApp())
        app->m_bAppActive = wParam != 0;
    return 0;
}

BOOL CMainFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // The arrow of a drop-down button on this bar opens the view style menu. The button is not
    // looked at, so a second one of that kind would open the same menu.
    if (hdr && hdr->code == TBN_DROPDOWN && hdr->hwndFrom == m_wndToolBar.GetSafeHwnd()) {
        ShowViewStyleMenu();
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CFrameWnd::OnNotify(wParam, lParam, pResult);
}

// ---- context help -------------------------------------------------------------------------

LRESULT CMainFrame::OnHelpHitTest(WPARAM, LPARAM lParam)
{
    // The casts to short keep the sign of the packed coordinates: a low word of 0xFFFB is -5 and
    // not 65531.
    const CPoint pt{short(LOWORD(DWORD_PTR(lParam))), short(HIWORD(DWORD_PTR(lParam)))};
    m_nHelpCtrlId = 0;
    // The loop does not stop at a hit, so where visible children overlap the last one in the list
    // counts. The id stays 0 when the point is on none of them.
    for (CWnd* child : GetChildren()) {
        if (!child || !child->IsWindowVisible())
            continue;
        CRect r;
        child->GetWindowRect(&r);
        // The window rectangle comes in screen coordinates, while the point is compared in the
        // frame's client coordinates.
        ScreenToClient(&r);
        if (r.PtInRect(pt))
            m_nHelpCtrlId = UINT(child->GetDlgCtrlID());
    }
    return Default();
}

void CMainFrame::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    // The context-help command itself asks for nothing.
    if (dwData == 0x1E145)
        return;
    CWaitCursor wait;
    // Open menus and mouse captures are given up first, in the child windows and then in the frame
    // itself, so that they do not hold the input while help is shown.
    SendMessageToDescendants(kWmCancelMode, 0, 0, TRUE);
    SendMessage(kWmCancelMode);
    // The frame's own children show no pop-up; the tool bar shows its controls' texts.
    if (!m_nHelpCtrlId)
        m_wndToolBar.WinHelp(dwData, nCmd);
    // The id found by OnHelpHitTest serves one request. Cleared, it lets a later request without a
    // hit on a child go to the tool bar.
    m_nHelpCtrlId = 0;
}
