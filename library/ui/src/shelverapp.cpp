#include "vx/archive/shelverapp.h"

#include "vx/archive/folderview.h"
#include "vx/archive/mainfrm.h"
#include "vx/archive/preview.h"
#include "vx/archive/shelverview.h"
#include "vx/contents/shelverdoc.h"

CShelverApp::CShelverApp() = default;
CShelverApp::~CShelverApp() = default;

BOOL CShelverApp::InitInstance()
{
    return FALSE;
}

LRESULT CShelverApp::OnHandOverMessage(WPARAM, LPARAM)
{
    return 0;
}

int CShelverApp::ExitInstance()
{
    return CWinApp::ExitInstance();
}

CShelverApp* GetShelverApp()
{
    return dynamic_cast<CShelverApp*>(AfxGetApp());
}

short GetViewMode()
{
    CShelverApp* app = GetShelverApp();
    return app ? app->ViewMode : VX_VIEW_TRANSFER;
}

void SetAppNameForMode(short) {}

CMainFrame* GetMainFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

CFolderView* GetFolderView()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetFolderPane() : nullptr;
}

CShelverView* GetShelverView()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetListPane() : nullptr;
}

CPreView* GetPreView()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetPreviewPane() : nullptr;
}

CShelverDoc* GetShelverDoc()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? dynamic_cast<CShelverDoc*>(frame->GetActiveDocument()) : nullptr;
}
