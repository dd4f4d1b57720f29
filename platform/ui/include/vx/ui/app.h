// The thread and application objects: the message loop with its idle pass, thread messages,
// the main window, the profile functions and the document manager.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/profile.h"
#include "vx/ui/cursor.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/msg.h"
#include "vx/ui/wnd.h"

#include <memory>
#include <vector>

class CDocManager;
class CDocTemplate;
class CDocument;
class QObject;

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    // Gives the calling thread a message queue for PostThreadMessage and posted window
    // messages; the object must be made on that thread and lives as long as it runs.
    CWinThread();
    ~CWinThread() override;

    CWnd* m_pMainWnd = nullptr;
    DWORD m_nThreadID = 0;

    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance();
    // Runs the message loop until WM_QUIT (PostQuitMessage) and returns ExitInstance's code.
    virtual int Run();
    // Every message taken from the queue comes here first. A thread message (no window) is
    // TRUE when handled; for a window message the default walks the window and its parents.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Called with 0, 1, 2... while the queue is empty; return TRUE for more idle time. The
    // count starts again at 0 after the next message. The default updates the main window's
    // bars (count 0) and returns FALSE from count 1 on.
    virtual BOOL OnIdle(LONG lCount);
    // A posted message without a window: the ON_THREAD_MESSAGE map.
    virtual void DispatchThreadMessage(MSG* pMsg);
    virtual CWnd* GetMainWnd() { return m_pMainWnd; }

    // Runs the idle pass now, as the loop does when the queue is empty; the number of calls.
    LONG RunIdle();
    // The thread object of the calling thread, or nullptr.
    static CWinThread* GetCurrent();

    QObject* vxQueue() const { return m_pQueue; }

protected:
    int m_nExitCode = 0;

private:
    QObject* m_pQueue = nullptr;
    friend struct vx_ThreadAccess;
};

void PostQuitMessage(int nExitCode);

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    CDocManager* m_pDocManager = nullptr;

    int ExitInstance() override;
    BOOL OnIdle(LONG lCount) override;

    // The profile: HKCU\Software\<company>\<profile name> (company set) or an INI file.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCTSTR lpszSection);

    // Document templates; the application owns them.
    void AddDocTemplate(CDocTemplate* pTemplate);
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    // A document took the path on open or save (SetPathName with its list flag). The platform
    // keeps no recent-file list; an application that keeps one overrides this.
    virtual void AddToRecentFileList(LPCTSTR) {}
    // Asks every document to save its changes; FALSE when one was cancelled.
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);
    // ID_FILE_NEW with one template: a new document of it.
    void OnFileNew();
    // The document manager's file dialog (one of the framework's own without a manager).
    virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                  CDocTemplate* pTemplate);

    // A CURSOR / ICON resource of the current library (null without one); a standard cursor
    // (IDC_ARROW ...).
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(UINT nIDCursor) const;
    HICON LoadIcon(UINT nIDResource) const;

    DECLARE_MESSAGE_MAP()

private:
    CString m_strAppName;
    CString m_strProfileName;
    CString m_strRegistryKey;
};

// The one application object (nullptr before it is made).
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The application's name as its object was given it.
LPCTSTR AfxGetAppName();
