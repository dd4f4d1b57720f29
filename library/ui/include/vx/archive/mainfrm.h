// The label library's main frame: the folder tree column, the file list and preview rows, the
// tool bar and status bar, the menus of the view mode, the window state, and the program's
// private messages.
#pragma once
#include "vx/ui/frame.h"

class CFolderView;
class CShelverView;
class CPreView;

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

protected:
    BOOL m_bPreviewShown = TRUE;
};
