// Reads and prints a label of 1,000 sheets and one of 10,000 (label.xml built in memory, each
// sheet with paper, cut lines, background and a text), the pages going to a PDF in a temporary
// folder, and prints the time per sheet of each and their ratio: merge printing needs it near 1.
#include "vx/base/file.h"
#include "vx/document/docprint.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxdocument.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/textobj/textobj.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPdfWriter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// label.xml of n sheets, written the way a save writes them.
std::string BuildLabel(int n)
{
    CVxDoc doc;
    CLayoutPage* page = doc.GetActivePage();
    CLayoutSheet& sheet = page->m_sheet;
    sheet.SetPrinter(nullptr);
    sheet.m_width = 1417; // 50 mm
    sheet.m_height = 850; // 30 mm
    sheet.m_autoLength = FALSE;
    sheet.m_margins = RECT{28, 28, 28, 28};
    page->m_cutlines.m_interval = 700;
    auto* text = new CTextObj(RECT{60, 60, 1300, 400});
    text->SetText(u"Sheet");
    doc.AddObject(text, FALSE, 0);

    CLbxFile file(&doc);
    // An empty string stands for failure, both here and when the finished document can't be turned
    // into bytes.
    if (!file.CreateDomDocument(false))
        return {};
    file.CreateLabelDocument(u"document");
    vx::XmlElement body = file.CreateBodyElement();
    // The document keeps a single page throughout: each pass renames it and writes it into a new
    // style:sheet element, so the sheets differ only in their names, "Sheet 1" to "Sheet n".
    for (int i = 0; i < n; ++i) {
        vx::XmlElement element = file.CreateChildElement(u"style:sheet", body);
        page->m_name.Format(u"Sheet %d", i + 1);
        page->XmlExchange(&file, element, TRUE);
    }
    std::optional<std::string> bytes = file.GetXmlDocument()->SaveToBytes();
    return bytes ? *bytes : std::string();
}

// Counts and times of one pass. PerSheetMs divides by the number of sheets asked for, not the
// number read, so sheets must be set to a non-zero value first.
struct Run {
    int sheets = 0;
    int read = 0;
    int printed = 0;
    double readMs = 0;
    double printMs = 0;
    double PerSheetMs() const { return (readMs + printMs) / sheets; }
};

Run ReadAndPrint(int n, const std::string& folder)
{
    Run run;
    run.sheets = n;
    // The label is built before the clock starts, so its cost stays out of the read time.
    const std::string label = BuildLabel(n);
    CVxDoc doc;
    {
        const auto start = Clock::now();
        CLbxFile file(&doc);
        if (file.CreateDomDocument(false) && file.GetXmlDocument()->LoadFromMemory(label)) {
            file.SetLabelSelectionNamespaces();
            // FALSE makes this a read, the counterpart of the TRUE that BuildLabel passes to
            // XmlExchange.
            LbxSerializeXmlBody(&doc, &file, file.GetDocumentElement(), FALSE);
        }
        run.readMs = MsSince(start);
    }
    // A failed load isn't reported here; it shows up as a count that differs from run.sheets,
    // which main checks.
    run.read = doc.GetPageList()->GetCount();
    const std::string pdf = folder + "/sheets-" + std::to_string(n) + ".pdf";
    // The clock is read again only after the inner block, so the print time includes destroying
    // the DC and the writer. The DC is declared second and therefore goes first, while the writer
    // it draws on still exists, and both are gone before the PDF is removed.
    const auto start = Clock::now();
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setResolution(150);
        CDC dc;
        // If the writer can't be attached, printed stays 0 and main counts the run as incomplete.
        if (dc.AttachPdfWriter(&writer))
            run.printed = vx::PrintDocument(&doc, &dc);
        dc.DeleteDC();
    }
    run.printMs = MsSince(start);
    std::filesystem::remove(pdf);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const std::string folder = vx::CreateTempFolder(u"sheets_bench");
    if (folder.empty()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    ReadAndPrint(100, folder); // loads fonts and the PDF engine, so that neither run pays for it
    const Run small = ReadAndPrint(1000, folder);
    const Run large = ReadAndPrint(10000, folder);
    std::filesystem::remove_all(folder);
    for (const Run& r : {small, large})
        std::printf("%6d sheets (%d read, %d printed): read %.3f ms, print %.3f ms, %.4f ms per sheet\n",
                    r.sheets, r.read, r.printed, r.readMs, r.printMs, r.PerSheetMs());
    // With 200 ms for 1,000 sheets and 2,500 ms for 10,000, the cost per sheet goes from 0.2 to
    // 0.25 ms and the ratio is 1.25; growth with the square of the sheet count would give about
    // 10.
    std::printf("per-sheet ratio 10,000 / 1,000: read %.2f, print %.2f, total %.2f\n",
                (large.readMs / large.sheets) / (small.readMs / small.sheets),
                (large.printMs / large.sheets) / (small.printMs / small.sheets),
                large.PerSheetMs() / small.PerSheetMs());
    // The exit code depends only on every sheet having been read and printed in both runs; a poor
    // ratio is printed but doesn't fail the program.
    const bool complete = small.read == small.sheets && small.printed == small.sheets &&
                          large.read == large.sheets && large.printed == large.sheets;
    return complete ? 0 : 1;
}
