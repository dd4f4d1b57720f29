// The editor's application object: start-up in its fixed order, shut-down, the idle pass, the
// key filter, help, the start action and the application-wide commands.
#pragma once
#include "vx/frame/cmdline.h"
#include "vx/frame/interprog.h"
#include "vx/ui/app.h"

#include <memory>
#include <vector>

class CMainFrame;
class CVxDocManager;
class CVxDocTemplate;

// The label template's resource id (document strings, child menu).
constexpr UINT VX_IDR_LABEL_TEMPLATE = 2001;
// Thread messages from other threads and programs.
constexpr UINT VXM_REISSUE_COMMAND = 0x4A0;
constexpr UINT VXM_MEDIA_QUERY_RESULT = 0x481;
constexpr UINT VX_ID_START_ACTION = 990;

class CVxApp : public CWinApp {
public:
    CVxApp();
    ~CVxApp() override;

    // The parameters after the program name.
    void SetCommandLine(std::vector<CString> params) { m_params = std::move(params); }
    BOOL InitInstance() override;
    // The document manager, the label template (labels shown by the view class, the label
    // view when null) and the main frame, not yet shown; FALSE when the frame cannot be made.
    BOOL CreateEditorWindows(CRuntimeClass* viewClass = nullptr);
    int ExitInstance() override;
    BOOL OnIdle(LONG lCount) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DispatchThreadMessage(MSG* pMsg) override;
    CDocument* OpenDocumentFile(LPCTSTR lpszFileName) override;
    // Puts the path first in the profile's "Recent File List" ("File1" newest, as many as
    // "MaxMRU"); nothing while serving automation.
    void AddToRecentFileList(LPCTSTR lpszPathName) override;

    // Chooses the printer (the saved or default one without a name); message 311 and FALSE
    // when no printer of the family can be chosen.
    BOOL InitPrinterAndUi(LPCTSTR printerName);
    void DetectRtlLanguage();
    // The help topic as an HTML page of the program's help folder; 61703 when it cannot be shown.
    BOOL ShowHelpTopic(const CString& topic);

    void OnStartAction();
    void OnFileNew();
    void OnNewDialog();
    void OnFileOpen();
    void OnNewWithLayoutStyle();
    void OnAppExit();
    void OnLabelLibrary();
    void OnUpdateLabelLibrary(CCmdUI* pCmdUI);
    void OnHelpTopic(UINT nID);
    // 57667, 57670 and 57671 (the tray menu's help, the Snap window's F1): the help's
    // contents.
    void OnFrameworkHelp(UINT nID);
    // Commands 57616 to 57631: the recent file of that place ("File1" for 57616); one that no
    // longer opens leaves the list.
    void OnOpenRecentFile(UINT nID);
    // In a menu the recent files take the place of item 57616 ("&1 " and the shortened path,
    // newest first); without any the item keeps its first text, disabled.
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    void OnUpdateProductPage(CCmdUI* pCmdUI);
    // Command 800: the support site's download page for the active label's printer.
    void OnSupportSite();
    // Command 805: the update check on request.
    void OnCheckForUpdates();
    // Command 57664: the about box.
    void OnAppAbout();

    // The end of start-up for the command line: the start action posted for a plain start
    // and, with it, the update check when one is due. What it did, as the flags below.
    static constexpr int kStartActionPosted = 1;
    static constexpr int kUpdateCheckDue = 2;
    int PostStartAction(const CVxCommandLineInfo& cmdInfo);

    CMainFrame* GetMainFrame() const;
    CVxDocManager* GetVxDocManager() const;
    CVxDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    const CVxCommandLineInfo& GetCommandLineInfo() const { return m_cmdInfo; }
    // SW_SHOW, or SW_SHOWMAXIMIZED without a saved placement.
    int m_nCmdShow = SW_SHOW;
    BOOL m_bAutomation = FALSE;
    int m_nRightToLeft = 0;

protected:
    BOOL ProcessShellCommand();
    // /p and /pt: the named label printed without a dialog; TRUE when it printed.
    BOOL PrintShellDocument();
    void StartRequestServer();

    std::vector<CString> m_params;
    CVxCommandLineInfo m_cmdInfo;
    CVxDocTemplate* m_pDocTemplate = nullptr;
    std::unique_ptr<CVxRequestServer> m_server;
    BOOL m_bPrinterReady = FALSE;
    // The print preview's keys (loaded when first needed).
    HACCEL m_hPreviewAccel = nullptr;
    DECLARE_MESSAGE_MAP()
};

namespace vx::frame {
// A recent file's menu text: its number (1 to 9 and 10 with a mnemonic), then the path shortened
// to 30 characters ("/.../folder/name", at least the name), only the name for a file of the
// current folder; '&' doubled.
CString RecentFileMenuText(int place, const CString& path, const CString& currentFolder);
} // namespace vx::frame

// The label list between editors, set up at start-up: the database window's notice that it
// changed goes to the other running editors (1169), and the merge binding learns its file.
void VxInstallLabelListLinks();
// The database window's warnings that the user may silence go through the frame's own box.
void VxInstallDBQuestions();
// A database file dropped on a label view opens in its label window; the database pane's bar
// makes its icon buttons with the frame's class (childfrmdb.cpp).
void VxInstallLabelWindowDatabaseLinks();
// The label window's tool bar records the view's tool and insert commands (childfrm.cpp).
void VxInstallToolBarRecorder();
bool VxIsToolBarRecorderInstalled();
// Everything the lower modules leave to the editor's start-up, filled in one go; the program
// calls it before it makes a window, tests that need the real services likewise.
void VxInstallEditorHooks();
// The names of the hooks that VxInstallEditorHooks fills and that are still at their defaults.
std::vector<const char*> VxUnfilledEditorHooks();
// 1169 from another editor: every label document of the template whose database window shows
// the label list reads it again; the number that did.
int VxRequeryLabelLists(CDocTemplate* labels);

namespace vx {
// The document of the active label window when it is of the class, else null.
CDocument* GetActiveFrameDocOf(const CRuntimeClass* cls);
} // namespace vx
