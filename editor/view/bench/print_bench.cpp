// Time per page of a print job of 1,000 pages into a PDF file, drawn directly and in bands,
// on the sample label bound to a printer of the family (a private cupsd's queue).
// Goals: 20 ms a page direct, 150 ms banded.
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/registry.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lifecycle.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "vx/testing/privatecups.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"
#include "vx/text/textdraw.h"
#include "vx/ui/msgbox.h"
#include "vx/document/bandout.h"
#include "vx/document/printcontext.h"
#include "vx/view/printjob.h"
#include "vx/document/printpdf.h"

#include <QtCore/QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Serves as the copy count of each job, the divisor of the timing and the page count that main
// requires for success.
constexpr int kPages = 1000;

// Prints the document once as a job of kPages copies into a new PDF and returns the mean
// milliseconds per page. When the file cannot be opened it returns -1 and leaves both counters
// untouched, so the caller must set them beforehand; main starts them at 0, which then fails its
// final check.
double MillisecondsPerPage(CVxDoc& doc, const std::string& pdf, bool banded, int* printed, int* inBands)
{
    QFile file(QString::fromStdString(pdf));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    CVxPdfTarget target(&file);
    CPrintContext context(&doc);
    context.ApplyDialogDefaults(&doc);
    context.m_nCopies = kPages;
    // The two flags are set as opposites, so that each run asks for one path only: banded clears
    // both, direct sets both.
    context.m_bNoBanding = banded ? FALSE : TRUE;
    context.m_nDirectPrint = banded ? 0 : 1;
    CVxPrintJob job(&doc, context, target);
    job.m_showProgress = FALSE;
    // The page output as the job runs it, counting the pages it put out in bands.
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    *inBands = 0;
    // The callback holds references to locals of this function and to inBands, which is sound
    // because the job runs and ends in here.
    job.m_onPrint = [&](CDC* dc, CPrintContext& run) {
        if (!vx::PrintPage(&doc, dc, &screen, run).direct)
            ++*inBands;
    };
    // Only Run() is timed; setting up the job and closing the file stay outside. A run of 20 s
    // gives 20,000 ms / 1,000 = 20 ms a page.
    const auto start = std::chrono::steady_clock::now();
    *printed = job.Run();
    const auto end = std::chrono::steady_clock::now();
    file.close();
    return std::chrono::duration<double, std::milli>(end - start).count() / kPages;
}

} // namespace

int main()
{
    vx::EnsureTestApplication();
    vx::InstallTextLayer();
    vx::test::TempDir dir;
    vx::SetRegistryRoots(dir.path() + "/hkcu", dir.path() + "/hklm");
    vx::ScriptMessageBoxes({});
    vx::test::PrivateCups cups;
    // The queue is added only once the server is up, and either failure ends the program with 1.
    if (!cups.Ok() || !cups.AddQueue("tape", "vx-t12.ppd")) {
        std::fprintf(stderr, "the private cupsd did not start\n");
        return 1;
    }
    vx::print::SetDataFolder(cups.RepoData());
    CVXPrinter printer;
    if (!printer.Open(u"tape", 0)) {
        std::fprintf(stderr, "the sample printer did not open\n");
        return 1;
    }
    CVxDoc doc;
    CSummaryInfo summary;
    UINT message = 0;
    CString detail;
    const std::string label = std::string(VxTestPath("VX_SAMPLE_DIR")) + "/sample.lbx";
    if (!OpenLabelFile(doc, vx::WidePath(label.c_str()).c_str(), summary, &message, &detail)) {
        std::fprintf(stderr, "%s: cannot open the label (message %u)\n", label.c_str(), message);
        return 1;
    }
    CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
    sheet.SetPrinter(&printer);
    sheet.UpdateFromPrinter(0x61E);

    int direct = 0, banded = 0, directBands = 0, bandedBands = 0;
    const double d = MillisecondsPerPage(doc, dir.path() + "/direct.pdf", false, &direct, &directBands);
    const double b = MillisecondsPerPage(doc, dir.path() + "/banded.pdf", true, &banded, &bandedBands);
    // The sheet was given the address of a local printer, so it is detached once both jobs are
    // done.
    sheet.SetPrinter(nullptr);
    std::printf("direct: %d pages (%d in bands), %.2f ms a page (goal 20)\n", direct, directBands, d);
    std::printf("banded: %d pages (%d in bands), %.2f ms a page (goal 150)\n", banded, bandedBands, b);
    // The exit status checks page counts alone: both jobs complete and every banded page really
    // put out in bands. The times and the direct job's band count are only printed, so a missed
    // goal still exits with 0.
    return direct == kPages && banded == kPages && bandedBands == kPages ? 0 : 1;
}
