// The label library program: the application object runs it; a start that ends in
// InitInstance (no resource library, a second instance) leaves without a window.
#include "vx/archive/folderview.h"
#include "vx/archive/shelverapp.h"
#include "vx/contents/shelverdoc.h"
#include "vx/ui/language.h"
#include "vx/ui/msgbox.h"

#include <QtCore/QMetaObject>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Utf8(const CString& s)
{
    return QString::fromUtf16(s.View().data(), qsizetype(s.GetLength())).toUtf8().toStdString();
}

// The windows a user sees: shown top-level windows (hidden menus and tips are no windows).
int VisibleWindows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
            ++n;
    return n;
}

// For the program's tests: what the start made of the command line, and the windows it has.
void ReportStart(CShelverApp& app)
{
    CString title;
    if (CWnd* main = app.m_pMainWnd)
        main->GetWindowText(title);
    std::printf("mode: %d\ntitle: %s\nprinter: %s\nlabel: %s\ncsv: %s\nwindows: %d\n", int(app.ViewMode),
                Utf8(title).c_str(), Utf8(app.RequestPrinterName).c_str(), Utf8(app.RequestLabelPath).c_str(),
                Utf8(app.RequestCsvPath).c_str(), VisibleWindows());
    // The settings folders the tree shows, one per usable transfer printer.
    std::string folders;
    CShelverDoc* doc = GetShelverDoc();
    CFolderView* tree = GetFolderView();
    for (int i = 0; doc && tree && i < doc->GetPrinterSetCount(); ++i)
        if (!tree->PrinterSettingsItem(i).IsNull())
            folders += (folders.empty() ? "" : "|") + Utf8(doc->PrinterSet(i).config.name);
    std::printf("printer folders: %s\n", folders.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    vx::InstallToolkitLanguage();
    CShelverApp app;
    // For the tests: --test-report writes what the start made of the command line (also when it
    // ends in start-up), --test-screenshot <png> saves the main window once the loop runs,
    // --test-quiet-boxes answers every message box with its default, --test-exit closes the
    // window then. The other arguments are the program's command line.
    bool report = false, exitAfter = false;
    std::string screenshot;
    std::vector<CString> params;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--test-report") == 0)
            report = true;
        else if (std::strcmp(argv[i], "--test-screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--test-quiet-boxes") == 0)
            vx::ScriptMessageBoxes({});
        else if (std::strcmp(argv[i], "--test-exit") == 0)
            exitAfter = true;
        else {
            const QString s = QString::fromLocal8Bit(argv[i]);
            params.emplace_back(reinterpret_cast<const char16_t*>(s.utf16()));
        }
    }
    app.SetCommandLine(std::move(params));
    // A start that made no window (an embedded start: nothing here serves a client) ends too.
    if (!app.InitInstance() || !app.m_pMainWnd) {
        if (report)
            ReportStart(app);
        return app.ExitInstance();
    }
    // Queued behind what start-up posted, so that the window is laid out first.
    QMetaObject::invokeMethod(
        &qapp,
        [&app, report, exitAfter, screenshot] {
            if (report)
                ReportStart(app);
            CWnd* main = app.m_pMainWnd;
            QWidget* widget = main ? main->GetWidget() : nullptr;
            if (!screenshot.empty() && widget && widget->grab().save(QString::fromLocal8Bit(screenshot.c_str()))) {
                std::printf("screenshot: %s\n", screenshot.c_str());
                std::fflush(stdout);
            }
            if (exitAfter && main)
                main->PostMessage(WM_CLOSE, 0, 0);
        },
        Qt::QueuedConnection);
    return app.Run();
}
