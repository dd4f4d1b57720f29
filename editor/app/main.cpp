// The editor program: loads its resource library from the program folder, makes the main
// frame, opens the label named on the command line in a child frame with its label view and
// runs the message loop; --print-pdf <label> <pdf> prints a label file to PDF.
#include "pdfprint.h"
#include "vx/base/fsutil.h"
#include "vx/document/doctemplate.h"
#include "vx/document/vedoc.h"
#include "vx/text/textdraw.h"
#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"

#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT kIdAppExit = 0xE141;
// The resource id of the label template (its child frame's title and menu).
constexpr UINT kIdLabelTemplate = 2;

// For the program's tests: where the active label view shows its sheet, in client pixels.
void ReportActiveView(CWnd* main)
{
    auto* frame = dynamic_cast<CMDIFrameWnd*>(main);
    CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
    auto* view = child ? DYNAMIC_DOWNCAST(CVxView, child->GetActiveView()) : nullptr;
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    if (!doc) {
        std::printf("view: none\n");
    } else {
        CRect sheet;
        doc->CalcSheetRect(&sheet, nullptr, TRUE);
        view->DocToClientRect(sheet);
        std::printf("view: sheet %ld %ld %ld %ld zoom %d\n", long(sheet.left), long(sheet.top), long(sheet.Width()),
                    long(sheet.Height()), view->m_nZoom);
    }
    std::fflush(stdout);
}

class CVxApp : public CWinApp {
public:
    CVxApp() : CWinApp(_T("VxDesigner")) {}
    UINT m_nTestCommand = 0;
    bool m_bReportView = false;
    CString m_strLabel;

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
        // Labels open in a child frame of the main frame, each with its label view.
        AddDocTemplate(new CVxDocTemplate(kIdLabelTemplate, RUNTIME_CLASS(CVeDoc), RUNTIME_CLASS(CMDIChildWnd),
                                          RUNTIME_CLASS(CVxView)));
        if (!m_strLabel.IsEmpty())
            OpenDocumentFile(m_strLabel);
        if (m_bReportView)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [frame] { ReportActiveView(frame); }, Qt::QueuedConnection);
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
    // --test-report-view: the active label view's sheet is written to standard output once the
    // loop runs. The first other argument names the label to open.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--test-command") == 0 && i + 1 < argc) {
            app.m_nTestCommand = UINT(std::strtoul(argv[++i], nullptr, 0));
        } else if (std::strcmp(argv[i], "--test-report-view") == 0) {
            app.m_bReportView = true;
        } else if (app.m_strLabel.IsEmpty() && std::strncmp(argv[i], "--", 2) != 0) {
            const QString path = QString::fromLocal8Bit(argv[i]);
            app.m_strLabel = CString(reinterpret_cast<const char16_t*>(path.utf16()));
        }
    }
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
}
