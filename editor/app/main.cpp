// The editor program: loads its resource library from the program folder, makes the main
// frame and runs the message loop; --print-pdf <label> <pdf> prints a label file to PDF.
#include "pdfprint.h"
#include "vx/base/fsutil.h"
#include "vx/text/textdraw.h"
#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/ui/res.h"

#include <QtWidgets/QApplication>

#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT kIdAppExit = 0xE141;

class CVxApp : public CWinApp {
public:
    CVxApp() : CWinApp(_T("VxDesigner")) {}
    UINT m_nTestCommand = 0;

    BOOL InitInstance() override
    {
        // Without its resources the program has nothing to show: it ends without a word.
        auto lib = vx::ResourceLibrary::Load(vx::ProgramFolder() + "/libVxUiPack.so");
        if (!lib)
            return FALSE;
        vx::SetResourceLibrary(lib);
        CString company;
        if (vx::LoadString(company, 7902))
            SetRegistryKey(company);
        auto* frame = new CMDIFrameWnd;
        if (!frame->LoadFrame(0))
            return FALSE; // a frame that fails to be made deletes itself
        m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        if (m_nTestCommand)
            frame->PostMessage(WM_COMMAND, m_nTestCommand, 0);
        return TRUE;
    }

    void OnAppExit()
    {
        if (m_pMainWnd)
            m_pMainWnd->DestroyWindow();
        m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CVxApp, CWinApp)
    ON_COMMAND(kIdAppExit, OnAppExit)
END_MESSAGE_MAP()

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    // Every device context of the program draws its text through the text layer.
    vx::InstallTextLayer();
    if (argc == 4 && std::strcmp(argv[1], "--print-pdf") == 0)
        return vx::PrintLabelToPdf(argv[2], argv[3]);
    CVxApp app;
    // --test-command <id>: the command is sent to the main window once the loop runs.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--test-command") == 0)
            app.m_nTestCommand = UINT(std::strtoul(argv[i + 1], nullptr, 0));
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
}
