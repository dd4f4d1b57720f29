// Merges six records of a label holding one 5,000 x 5,000 picture into a PDF file through the
// print job, each case in a process of its own, and prints the time per page and that
// process's peak memory. Goals: under a second a page, under 300 MB.
#include "vx/base/fsutil.h"
#include "vx/base/registry.h"
#include "vx/document/layoutpage.h"
#include "vx/document/printcontext.h"
#include "vx/document/printpdf.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbmerge.h"
#include "vx/objects/bitmapobj.h"
#include "vx/testing/bounded.h"
#include "vx/ui/msgbox.h"
#include "vx/view/printjob.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kPhotoSide = 5000;
constexpr int kRecords = 6;
constexpr int kUnitsPerInch = 720;
constexpr double kGoalMsPerPage = 1000;
constexpr long kGoalMegabytes = 300;
constexpr int kCaseSeconds = 300;

// A photograph-like picture: gradients with noise, as BMP or as the JPEG a camera gives.
QByteArray Photo(bool jpeg)
{
    QImage image(kPhotoSide, kPhotoSide, QImage::Format_RGB888);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kPhotoSide; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < kPhotoSide; ++x, p += 3) {
            seed = seed * 1664525u + 1013904223u;
            p[0] = uchar(((x + y) / 32) & 255);
            p[1] = uchar((y / 16 + (seed >> 24 & 15)) & 255);
            p[2] = uchar((x / 16 + (seed >> 28)) & 255);
        }
    }
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, jpeg ? "JPEG" : "BMP", 90);
    return bytes;
}

// The process's peak resident memory in MB so far.
long PeakMegabytes()
{
    rusage usage{};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss / 1024 : -1;
}

// The process's present resident memory (VmRSS) in MB.
long HeldMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

// An object bound to a field, so that the label is printed once per record.
class BoundObj : public CVxObj {
public:
    explicit BoundObj(CDBMergeField* field) : CVxObj(RECT{0, 0, 10, 10}) { m_mergeField = field; }
    void ApplyMergeRecord(CDBMerge*, BOOL) override {}
};

// What one merge measured, handed from its child process as a line of numbers.
struct Merged {
    int pages = 0;
    double msPerPage = -1;
    long open = -1, held = -1;
    long long pdfKb = 0, stored = 0;
};

// Six records of a label holding the picture file in a square frame of placeMm, merged into a
// PDF file of the resolution; an error's text when it could not run.
std::string Merge(int& argc, char** argv, const char* picturePath, int placeMm, int dpi)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    char folder[] = "/tmp/vx-picture-merge-XXXXXX";
    if (!mkdtemp(folder))
        return "no temporary folder";
    const std::string dir = folder;
    vx::SetRegistryRoots(dir + "/hkcu", dir + "/hklm");
    vx::ScriptMessageBoxes({});
    std::string out;
    {
        CVxDoc doc;
        CLayoutSheet& sheet = doc.GetActivePage()->m_sheet;
        sheet.SetPrinter(nullptr);
        const LONG place = MulDiv(placeMm, kUnitsPerInch * 10, 254);
        sheet.m_mediaKind = 0;
        sheet.m_autoLength = FALSE;
        sheet.m_width = place + 200;
        sheet.m_height = place + 200;
        const RECT frame{100, 100, 100 + place, 100 + place};
        // Inserted as the user inserts a picture file, then put in its frame.
        auto* picture = new CBitmapObj(frame);
        if (!picture->LoadFromFile(vx::WidePath(picturePath).c_str(), FALSE, FALSE)) {
            delete picture;
            return std::string(picturePath) + ": the picture did not load";
        }
        picture->SetRect(frame);
        doc.AddObject(picture, FALSE, 0);
        CDBMergeField field(u"Name", 202);
        doc.AddObject(new BoundObj(&field), FALSE, 0);
        doc.CreateMergeBinding()->m_recordCount = kRecords;
        Merged m;
        m.open = PeakMegabytes();
        m.held = HeldMegabytes();

        QFile file(QString::fromStdString(dir + "/merge.pdf"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return "the PDF file did not open";
        CVxPdfTarget target(&file, dpi);
        CPrintContext context(&doc);
        context.m_nRangeChoice = VX_RANGE_ALL;
        CVxPrintJob job(&doc, context, target);
        job.m_showProgress = FALSE;
        const auto start = std::chrono::steady_clock::now();
        m.pages = job.Run();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        file.close();
        m.msPerPage = m.pages > 0 ? ms / m.pages : -1.0;
        // How many pictures the file stores: one when the pages share it.
        QFile written(file.fileName());
        written.open(QIODevice::ReadOnly);
        m.stored = written.readAll().count("/Subtype /Image");
        m.pdfKb = written.size() / 1024;
        out = std::to_string(m.pages) + " " + std::to_string(m.msPerPage) + " " + std::to_string(m.open) + " " +
              std::to_string(m.held) + " " + std::to_string(m.pdfKb) + " " + std::to_string(m.stored);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return out;
}

// One case in a process of its own, so that the peak memory is its own; prints its figures.
// 2 when it did not finish, 1 when a page is missing or a goal is missed.
int RunMerge(int& argc, char** argv, const char* picturePath, int placeMm, int dpi)
{
    const vx::test::BoundedRun run =
        vx::test::RunBounded([&] { return Merge(argc, argv, picturePath, placeMm, dpi); }, kCaseSeconds);
    Merged m;
    if (!run.exited || std::sscanf(run.result.c_str(), "%d %lf %ld %ld %lld %lld", &m.pages, &m.msPerPage, &m.open,
                                   &m.held, &m.pdfKb, &m.stored) != 6) {
        std::fprintf(stderr, "%s at %d mm %d dpi: %s\n", picturePath, placeMm, dpi, run.Describe().c_str());
        return 2;
    }
    const LONG place = MulDiv(placeMm, kUnitsPerInch * 10, 254);
    const int px = MulDiv(place, dpi, kUnitsPerInch);
    std::printf("%s of %lld KB, %d x %d in %d mm at %d dpi (%d x %d px): %d pages, %.0f ms a page, "
                "peak %ld MB (%ld MB while the label opened, %ld MB held by it), PDF %lld KB of %lld pictures\n",
                std::filesystem::path(picturePath).extension().c_str(),
                static_cast<long long>(std::filesystem::file_size(picturePath) / 1024), kPhotoSide, kPhotoSide,
                placeMm, dpi, px, px, m.pages, m.msPerPage, run.peakMb, m.open, m.held, m.pdfKb, m.stored);
    std::fflush(stdout);
    return m.pages == kRecords && m.msPerPage <= kGoalMsPerPage && run.peakMb <= kGoalMegabytes ? 0 : 1;
}

} // namespace

// No argument runs every case, each in a process of its own; "PICTURE MM DPI" runs one.
int main(int argc, char** argv)
{
    if (argc == 4)
        return RunMerge(argc, argv, argv[1], std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s [PICTURE MM DPI]\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char folder[] = "/tmp/vx-picture-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 2;
    const std::string dir = folder;
    {
        QGuiApplication app(argc, argv);
        for (const char* kind : {"jpg", "bmp"}) {
            const QByteArray bytes = Photo(std::strcmp(kind, "jpg") == 0);
            std::ofstream(dir + "/photo." + kind, std::ios::binary).write(bytes.constData(), bytes.size());
        }
    }
    // A tape label's place, where the picture has many times its place's pixels; a large frame
    // on a fine device, where it has fewer than four times.
    const struct {
        const char* kind;
        int mm, dpi;
    } cases[] = {{"jpg", 50, 300}, {"jpg", 150, 600}, {"bmp", 150, 600}};
    int failed = 0;
    for (const auto& c : cases)
        failed += RunMerge(argc, argv, (dir + "/photo." + c.kind).c_str(), c.mm, c.dpi) != 0;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return failed ? 1 : 0;
}
