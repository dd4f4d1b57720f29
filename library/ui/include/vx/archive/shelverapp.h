// The label library program's application object: start-up, the single instance and the
// hand-over of a second start's request, the printer poll, and the view mode every window
// follows. Windows reach each other only through the pane accessors below; each may answer
// null.
#pragma once
#include "vx/ui/app.h"
#include "vx/ui/cmdinfo.h"

class CMainFrame;
class CFolderView;
class CShelverView;
class CPreView;
namespace vx::contents {
class CShelverDoc;
}
using vx::contents::CShelverDoc;

// The program's private messages.
constexpr UINT WM_VX_LIBRARY_CHANGED = 0x48D;   // 1165: the editor changed the contents database
constexpr UINT WM_VX_REQUEST_HANDOVER = 0x491;  // 1169: a request handed over
constexpr UINT WM_VX_PREVIEW_RELOAD = 0x492;    // 1170: frame to preview: show the file again
constexpr UINT WM_VX_PRINTERS_CHANGED = 0x493;  // 1171: poll thread to frame

// View mode bits: 1 the library side, 2 the transfer side.
constexpr short VX_VIEW_LIBRARY = 1;
constexpr short VX_VIEW_TRANSFER = 2;
constexpr short VX_VIEW_BOTH = 3;

class CShelverApp : public CWinApp {
public:
    CShelverApp();
    ~CShelverApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The receiver's side of a hand-over message (1169), called by the frame's handler.
    LRESULT OnHandOverMessage(WPARAM wParam, LPARAM lParam);

    short ViewMode = VX_VIEW_TRANSFER;
    BOOL m_bAppActive = FALSE;
    CString RequestPrinterName;
    CString RequestLabelPath;
    CString RequestCsvPath;
};

// The one application object of the running program (null before it is made).
CShelverApp* GetShelverApp();
// The current view mode; 2 when there is no application object.
short GetViewMode();
// Replaces the application name by string 10406 when the mode is exactly 2, else 10405.
void SetAppNameForMode(short mode);

CMainFrame* GetMainFrame();
CFolderView* GetFolderView();
CShelverView* GetShelverView();
CPreView* GetPreView();
CShelverDoc* GetShelverDoc();
