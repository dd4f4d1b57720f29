// The editor program: the application object starts the editor (vx/frame/vxapp.h) and runs the
// message loop; --print-pdf <label> <pdf> prints a label file to PDF.
#include "pdfprint.h"
#include "vx/document/doctemplate.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"
#include "vx/objects/symbolobjfonts.h"
#include "vx/ui/language.h"
#include "vx/ui/menu.h"
#include "vx/text/textdraw.h"
#include "vx/view/vxview.h"

#include <QtCore/QMetaObject>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// For the program's tests: where the active label view shows its sheet, in client pixels, and
// what the main frame shows.
void ReportActiveView()
{
    CVxView* view = GetActiveVxView();
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    if (!doc) {
        std::printf("view: none\n");
    } else {
        CRect sheet;
        doc->CalcSheetRect(&sheet, nullptr, TRUE);
        view->DocToClientRect(sheet);
        std::printf("view: sheet %ld %ld %ld %ld zoom %d\n", long(sheet.left), long(sheet.top), long(sheet.Width()),
                    long(sheet.Height()), view->m_nZoom);
        std::printf("document: %s\n", QString::fromUtf16(doc->GetPathName().View().data(),
                                                         qsizetype(doc->GetPathName().GetLength()))
                                          .toUtf8()
                                          .constData());
    }
    if (auto* frame = vx::DynamicDowncast<CMainFrame>(AfxGetMainWnd())) {
        std::printf("frame: visible %d mode %d children %d menu %d toolbar %d modebar %d\n",
                    frame->IsWindowVisible() ? 1 : 0, frame->GetMode(), int(frame->GetChildFrames().size()),
                    frame->GetMenu() ? int(frame->GetMenu()->GetMenuItemCount()) : 0,
                    frame->GetStdToolBar().GetCount(), frame->GetModeBar().GetSafeHwnd() ? 1 : 0);
    }
    std::fflush(stdout);
}

// For the program's tests: the main window as an image.
void SaveScreenshot(const std::string& path)
{
    CWnd* main = AfxGetMainWnd();
    QWidget* widget = main ? main->GetWidget() : nullptr;
    if (widget && widget->grab().save(QString::fromLocal8Bit(path.c_str())))
        std::printf("screenshot: %s\n", path.c_str());
    std::fflush(stdout);
}

CString Param(const char* arg)
{
    const QString s = QString::fromLocal8Bit(arg);
    return CString(reinterpret_cast<const char16_t*>(s.utf16()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    vx::InstallToolkitLanguage();
    // Every device context of the program draws its text through the text layer.
    vx::InstallTextLayer();
    // The symbol and face-montage fonts of the data folder.
    vx::RegisterProgramFonts();
    if (argc == 4 && std::strcmp(argv[1], "--print-pdf") == 0)
        return vx::PrintLabelToPdf(argv[2], argv[3]);
    CVxApp app;
    // For the tests, once the loop runs: --test-report-view writes the active label view's
    // sheet and the frame's state to standard output, --test-screenshot <png> saves the main
    // window, --test-command <id> sends the command to the main window. The other arguments
    // are the editor's command line.
    UINT testCommand = 0;
    bool reportView = false;
    bool watchDocuments = false;
    std::string screenshot;
    std::vector<CString> params;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--test-command") == 0 && i + 1 < argc)
            testCommand = UINT(std::strtoul(argv[++i], nullptr, 0));
        else if (std::strcmp(argv[i], "--test-report-view") == 0)
            reportView = true;
        else if (std::strcmp(argv[i], "--test-screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--test-watch-documents") == 0)
            watchDocuments = true;
        else
            params.push_back(Param(argv[i]));
    }
    app.SetCommandLine(std::move(params));
    if (!app.InitInstance())
        return app.ExitInstance();
    // Queued behind what start-up posted, so that the window is laid out first.
    QMetaObject::invokeMethod(
        &qapp,
        [=] {
            if (reportView)
                ReportActiveView();
            if (!screenshot.empty())
                SaveScreenshot(screenshot);
            if (testCommand)
                if (CWnd* main = AfxGetMainWnd())
                    main->PostMessage(WM_COMMAND, testCommand, 0);
        },
        Qt::QueuedConnection);
    // --test-watch-documents: each label that is opened, while the program runs.
    QTimer watch;
    std::vector<CString> seen;
    if (watchDocuments) {
        QObject::connect(&watch, &QTimer::timeout, [&] {
            CDocTemplate* t = app.GetDocTemplate();
            for (POSITION pos = t ? t->GetFirstDocPosition() : nullptr; pos;) {
                const CString path = t->GetNextDoc(pos)->GetPathName();
                if (path.IsEmpty() || std::find(seen.begin(), seen.end(), path) != seen.end())
                    continue;
                seen.push_back(path);
                std::printf("opened: %s\n",
                            QString::fromUtf16(path.View().data(), qsizetype(path.GetLength())).toUtf8().constData());
                std::fflush(stdout);
            }
        });
        watch.start(50);
    }
    return app.Run();
}
