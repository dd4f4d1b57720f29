// The label library's main frame: the folder tree column, the file list and preview rows, the
// tool bar and status bar, the menus of the view mode, the window state, and the program's
// private messages; its commands serve the library side and both sides alike.
#pragma once
#include "vx/archive/cnttoolbar.h"
#include "vx/ui/bars.h"
#include "vx/archive/sheets.h"
#include "vx/ui/cmdids.h"
#include "vx/ui/frame.h"
#include "vx/ui/splitter.h"

#include <functional>
#include <memory>
#include <vector>

class CFolderView;
class CShelverView;
class CPreView;
class CCmdUI;
class QObject;
namespace vx::ipc {
class CDesigner5Proxy;
}

// Commands of the frame and of the parts it gives enabling rules to.
constexpr UINT ID_VX_TRANSFER = 10100;
constexpr UINT ID_VX_TRANSFER_PACKAGE = 10020;
constexpr UINT ID_VX_BACKUP_FROM_PRINTER = 10101;
constexpr UINT ID_VX_EDIT = 10102;
constexpr UINT ID_VX_IMPORT_PACKAGE = 10103;
constexpr UINT ID_VX_EXPORT_PACKAGE = 10104;
constexpr UINT ID_VX_IMPORT_FILES = 10105;
constexpr UINT ID_VX_MESSAGE_FILE = 10106;
constexpr UINT ID_VX_SELECT_ALL = 10107;
constexpr UINT ID_VX_HELP_TOPICS = 10113;
constexpr UINT ID_VX_PRINTER_SETTINGS = 10120;
constexpr UINT ID_VX_SORT_FIRST = 20000;
constexpr UINT ID_VX_SORT_LAST = 20006;
constexpr UINT ID_VX_STYLE_FIRST = 20010; // 20010-20014: list styles 0-4
constexpr UINT ID_VX_STYLE_LAST = 20014;
constexpr UINT ID_VX_TOGGLE_PREVIEW = 20015;
constexpr UINT ID_VX_VIEW_STYLE_MENU = 20017;
constexpr UINT ID_VX_REFRESH = 20018;
constexpr UINT ID_VX_LIST_PROPERTIES = 20032;
constexpr UINT ID_VX_LIST_ADDRESS = 20033;
constexpr UINT ID_VX_FOLDER_RENAME = 20034;
constexpr UINT ID_VX_FOLDER_DELETE = 20035;
constexpr UINT ID_VX_FOLDER_NEW = 20036;
constexpr UINT ID_VX_PRINT_ITEM = 20037;
constexpr UINT ID_VX_OPTIONS = 20052;
constexpr UINT ID_VX_EMPTY_DELETED = 20053;
constexpr UINT ID_VX_WEB = 20070;
constexpr UINT ID_VX_WEB_HOME = 20073;
constexpr UINT ID_VX_ZOOM_FIRST = 20080; // 20080-20085: 50 ... 200 percent
constexpr UINT ID_VX_ZOOM_LAST = 20085;
constexpr UINT ID_VX_CTX_NEW_FOLDER = 20090;
constexpr UINT ID_VX_CTX_DELETE = 20091;
constexpr UINT ID_VX_CTX_RENAME = 20092;
constexpr UINT ID_VX_CTX_EMPTY_DELETED = 20093;
constexpr UINT ID_VX_CTX_PROPERTIES = 20094;
constexpr UINT ID_VX_CTX_MESSAGE_FILE = 20095;
constexpr UINT ID_VX_SORT2_FIRST = 10108; // 10108-10112
constexpr UINT ID_VX_SORT2_LAST = 10112;
constexpr UINT ID_VX_VIEW_BOTH = 32827;
constexpr UINT ID_VX_VIEW_LIBRARY = 32828;
constexpr UINT ID_VX_VIEW_TRANSFER = 32829;
constexpr UINT ID_VX_DELETE_PRINTER_FILES = 32835;

// Resources of the frame.
constexpr UINT IDR_VX_MAINFRAME = 128;
constexpr UINT IDR_VX_VIEW_STYLE_MENU = 143;
constexpr UINT IDB_VX_TOOLBAR = 193;
constexpr UINT IDB_VX_TOOLBAR_HOT = 199;
constexpr UINT IDB_VX_TOOLBAR_DISABLED = 198;

// Dialogs of the frame's commands that their own windows build: the modeless search dialog
// (made once, then shown and brought to the front), the options sheet (TRUE on OK, with the
// base folder and the contents folder chosen) and the message file dialog on a file.
void ShowFindDialog(CWnd* pOwner);
void DestroyFindDialog();
BOOL RunOptionsSheet(CWnd* pOwner, CString& baseFolder, CString& contentsFolder);
void RunMessageFileDialog(CWnd* pOwner, const CString& path);

// Help: the pages and the pop-up texts ("pop.txt") in the program folder's "help" folder.
CString HelpFolderPath();
// The pop-up text of a control id, empty when pop.txt has none.
CString LoadHelpPopup(UINT nCtrlId);

// The printer id whose printers have a settings program.
constexpr int VX_SETTINGS_PRINTER_ID = 0x5130;

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    void SwitchViewMode(short mode);
    void UpdateFileMenu();
    void UpdateViewModeCheck();
    void UpdateToolsMenu();
    void UpdateSortMenu();
    void ShowPreviewPane(BOOL bShow);
    BOOL IsPreviewShown() const { return m_bPreviewShown; }

    // The panes; null while not made.
    CFolderView* GetFolderPane() const;
    CShelverView* GetListPane() const;
    CPreView* GetPreviewPane() const;

    // Framework overrides and window messages.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnClose();
    void OnDestroy();
    LRESULT OnActivateApp(WPARAM wParam, LPARAM lParam);
    LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    void WinHelp(DWORD_PTR dwData, UINT nCmd);
    LRESULT OnLibraryChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnRequestHandOver(WPARAM wParam, LPARAM lParam);
    LRESULT OnTransferPrintersChanged(WPARAM wParam, LPARAM lParam);
    void LookUpEditorServer();

    CCntToolBar& GetToolBarCtl() { return m_wndToolBar; }
    CStatusBar& GetStatusBarCtl() { return m_wndStatusBar; }
    CSplitterWnd& GetTreeSplitter() { return m_wndSplitter; }
    CSplitterWndEx& GetListSplitter() { return m_wndSplitter2; }
    int GetBarX() const { return m_nBarX; }
    int GetBarY() const { return m_nBarY; }
    BOOL IsEditorInstalled() const { return m_bEditorInstalled; }
    BOOL IsPrinterSettingsAvailable() const { return m_bPrinterSettings; }
    // The editor's automation connection (made by the editor link), and whether it may still
    // be made.
    vx::ipc::CDesigner5Proxy* GetEditorConnection() const { return m_pEditorDoc.get(); }
    void SetEditorConnection(std::unique_ptr<vx::ipc::CDesigner5Proxy> connection);
    BOOL IsEditorConnectionUsable() const { return m_bEditorUsable; }
    void SetEditorConnectionUsable(BOOL bUsable) { m_bEditorUsable = bUsable; }

    // Commands of the library side and of both sides.
    void OnOpenInEditor();
    void OnUpdateOpenInEditor(CCmdUI* pCmdUI);
    void OnPrinterSettings();
    void OnUpdatePrinterSettings(CCmdUI* pCmdUI);
    void OnHelpFinder();
    void OnHelpTopics();
    // Context help (Shift+F1): the next click names a window; Escape or a click elsewhere
    // than the program's windows ends the mode without help.
    void OnContextHelp();
    BOOL IsInHelpMode() const { return m_pHelpMode != nullptr; }
    // The click of help mode at a screen point: the window there answers WM_HELPHITTEST and
    // the frame shows its help.
    void HelpAtPoint(CWnd* pWnd, CPoint screenPoint);
    void EndHelpMode();
    void OnImportFiles();
    void OnUpdateImportFiles(CCmdUI* pCmdUI);
    void OnOptions();
    void OnFind();
    void OnUpdateFind(CCmdUI* pCmdUI);
    void OnPaste();
    void OnUpdatePaste(CCmdUI* pCmdUI);
    void OnUndo();
    void OnUpdateUndo(CCmdUI* pCmdUI);
    void OnSelectAll();
    void OnUpdateSelectAll(CCmdUI* pCmdUI);
    void OnListStyle(UINT nID);
    void OnUpdateLibraryOpen(CCmdUI* pCmdUI);
    void ShowViewStyleMenu();
    void OnSort(UINT nID);
    void OnZoom(UINT nID);
    void OnTogglePreview();
    void OnUpdateTogglePreview(CCmdUI* pCmdUI);
    void OnRefresh();
    void OnFolderCommand(UINT nID);
    void OnUpdateFolderCommand(CCmdUI* pCmdUI);
    void OnEmptyDeletedContents();
    void OnUpdateEmptyDeletedContents(CCmdUI* pCmdUI);
    void OnListCommand(UINT nID);
    void OnUpdateListCommand(CCmdUI* pCmdUI);
    void OnWebCommand(UINT nID);
    void OnDeleteAllPrinterFiles();
    void OnUpdateDeleteAllPrinterFiles(CCmdUI* pCmdUI);
    void OnViewMode(UINT nID);
    void OnUpdateTransferPackage(CCmdUI* pCmdUI);
    void OnUpdateTransfer(CCmdUI* pCmdUI);
    void OnUpdatePrint(CCmdUI* pCmdUI);
    // The package, backup and message-file commands, served by their own windows' code.
    void OnExportPackage();
    void OnUpdateExportPackage(CCmdUI* pCmdUI);
    void OnImportPackage();
    void OnBackupFromPrinter();
    void OnUpdateBackupFromPrinter(CCmdUI* pCmdUI);
    void OnMessageFile();
    void OnUpdateMessageFile(CCmdUI* pCmdUI);
    void OnFolderMessageFile();
    void OnUpdateFolderMessageFile(CCmdUI* pCmdUI);
    // The transfer, transfer-package and print commands, served by the editor link's and the
    // transfer's code.
    void OnTransfer();
    void OnSaveTransferPackage();
    void OnPrintLabels();
    void OnPrintLabelsWithDialog();

    // Selection tests the transfer commands and the tool bar share.
    BOOL IsSettingsFolderSelected(BOOL bNeedItems);
    BOOL IsPrinterSubfolderSelected(BOOL bNeedSelection);
    BOOL CanMakePackage(BOOL bCheckSelection);
    // The running editor's socket holds the role "VxDesignerProp".
    static BOOL FindEditorWindow();

    // What opens a help page, a link or a file with its program (the desktop's opener by
    // default); tests take the addresses.
    using ShellOpener = std::function<void(const CString& target)>;
    static void SetShellOpener(ShellOpener opener);
    static void OpenWithShell(const CString& target);

    // Opens a file of the list by its kind: labels (and pictures on the library side) in the
    // editor, databases and pictures of the transfer side with their program, message files
    // in their dialog; templates and transfer files are not opened.
    void OpenItemFile(const CString& path);
    // The running editor gets the file; without one the installed editor starts with it.
    void OpenFileInEditor(const CString& path);

protected:
    // Whether the current item's extension (with its period, any case) is one of these.
    static BOOL CurrentExtensionIs(const CShelverView* list, std::initializer_list<const char16_t*> extensions);
    // The list's number of selected items (0 without a list).
    static int SelectedCount(const CShelverView* list);
    void ShowHelpTopic(const CString& topic);
    void RememberListRow();

    CSplitterWnd m_wndSplitter;
    CSplitterWndEx m_wndSplitter2;
    CStatusBar m_wndStatusBar;
    CCntToolBar m_wndToolBar;
    std::unique_ptr<vx::ipc::CDesigner5Proxy> m_pEditorDoc;
    BOOL m_bPrinterSettings = FALSE;
    BOOL m_bFindDlgCreated = FALSE;
    UINT m_nHelpCtrlId = 0;
    BOOL m_bEditorInstalled = FALSE;
    BOOL m_bEditorUsable = TRUE;
    int m_nBarX = 0;
    int m_nBarY = 0;
    BOOL m_bPreviewShown = TRUE;
    // Whether the second splitter shows its preview row now.
    BOOL m_bPreviewRowVisible = TRUE;
    // The stored placement was maximised: the first showing maximises.
    BOOL m_bStartMaximized = FALSE;
    BOOL m_bShownOnce = FALSE;
    BOOL m_bPanesMade = FALSE;
    // The menu groups were taken out once (the first update).
    BOOL m_bFileGroupsRemoved = FALSE;
    BOOL m_bToolsRemoved = FALSE;
    BOOL m_bFindMenuTrimmed = FALSE;
    QObject* m_pHelpMode = nullptr;
    DECLARE_MESSAGE_MAP()
};
