// The editor program: loads its resource library from the program folder, makes the main
// frame and runs the message loop.
#include "vx/app.h"
#include "vx/frame.h"
#include "vx/dc.h"
#include "vx/docprint.h"
#include "vx/fsutil.h"
#include "vx/codepage.h"
#include "vx/lifecycle.h"
#include "vx/msgbox.h"
#include "vx/res.h"
#include "vx/summaryinfo.h"
#include "vx/vxdoc.h"

#include <QtCore/QMarginsF>
#include <QtCore/QSizeF>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPdfWriter>
#include <QtWidgets/QApplication>

#include <cstdio>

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

// --print-pdf <label> <pdf>: the label's pages printed into a PDF file, one page per label page
// in the label's own size; for machines without a display or printer.
int PrintLabelToPdf(const char* label, const char* pdf)
{
    if (auto lib = vx::ResourceLibrary::Load(vx::ProgramFolder() + "/libVxUiPack.so"))
        vx::SetResourceLibrary(lib);
    // Nobody is there to answer: every box takes its default and its text goes to stderr.
    vx::ScriptMessageBoxes({});
    struct Report {
        ~Report()
        {
            for (const auto& box : vx::MessageBoxRecord())
                std::fprintf(stderr, "%s\n", vx::ToUtf8(std::u16string_view(box.text.GetString(), size_t(box.text.GetLength()))).c_str());
        }
    } report;
    CVxDoc doc;
    CSummaryInfo summary;
    UINT message = 0;
    CString detail;
    if (!OpenLabelFile(doc, vx::WidePath(label).c_str(), summary, &message, &detail)) {
        std::fprintf(stderr, "%s: cannot open the label (message %u)\n", label, message);
        return 1;
    }
    int pages = 0;
    {
        QPdfWriter writer(QString::fromLocal8Bit(pdf));
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Vellix Editor"));
        CDC dc;
        if (!dc.AttachPdfWriter(&writer)) {
            std::fprintf(stderr, "%s: cannot write the PDF file\n", pdf);
            return 1;
        }
        // Model lengths are tenths of a point.
        pages = vx::PrintDocument(&doc, &dc, [&](int index, const RECT& paper) {
            const QSizeF size((paper.right - paper.left) / 10.0, (paper.bottom - paper.top) / 10.0);
            // Page sizes are kept upright; a wide label is a landscape page.
            const bool wide = size.width() > size.height();
            writer.setPageLayout(QPageLayout(QPageSize(wide ? size.transposed() : size, QPageSize::Point, QString(),
                                                       QPageSize::ExactMatch),
                                             wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
            // A page with nothing on it must still begin the document.
            if (index == 0)
                dc.GetPainter();
        });
        dc.DeleteDC();
    }
    if (pages <= 0) {
        std::fprintf(stderr, "%s: no page could be printed\n", label);
        return 1;
    }
    std::printf("%s: %d page(s) printed to %s\n", label, pages, pdf);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--print-pdf") == 0)
        return PrintLabelToPdf(argv[2], argv[3]);
    CVxApp app;
    // --test-command <id>: the command is sent to the main window once the loop runs.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--test-command") == 0)
            app.m_nTestCommand = UINT(std::strtoul(argv[i + 1], nullptr, 0));
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
}
