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

namespace {

constexpr int kPhotoSide = 5000;
constexpr int kRecords = 6;
constexpr int kUnitsPerInch = 720;
constexpr double kGoalMsPerPage = 1000;
constexpr long kGoalMegabytes = 300;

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

// The process's peak (VmHWM) or present (VmRSS) resident memory in MB.
long Megabytes(const char* field = "VmHWM:")
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field)) / 1024;
    return -1;
}

// An object bound to a field, so that the label is printed once per record.
class BoundObj : public CVxObj {
public:
    explicit BoundObj(CDBMergeField* field) : CVxObj(RECT{0, 0, 10, 10}) { m_mergeField = field; }
    void ApplyMergeRecord(CDBMerge*, BOOL) override {}
};

// Six records of a label holding the picture file in a square frame of placeMm, merged into a
// PDF file of the resolution. Fails when a page is missing or a goal is missed.
int RunMerge(int argc, char** argv, const char* picturePath, int placeMm, int dpi)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    char folder[] = "/tmp/vx-picture-merge-XXXXXX";
    if (!mkdtemp(folder))
        return 2;
    const std::string dir = folder;
    vx::SetRegistryRoots(dir + "/hkcu", dir + "/hklm");
    vx::ScriptMessageBoxes({});
    int pages = 0;
    double msPerPage = -1;
    long peak = -1;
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
            std::fprintf(stderr, "%s: the picture did not load\n", picturePath);
            delete picture;
            return 2;
        }
        picture->SetRect(frame);
        doc.AddObject(picture, FALSE, 0);
        CDBMergeField field(u"Name", 202);
        doc.AddObject(new BoundObj(&field), FALSE, 0);
        doc.CreateMergeBinding()->m_recordCount = kRecords;
        const long open = Megabytes(), held = Megabytes("VmRSS:");

        QFile file(QString::fromStdString(dir + "/merge.pdf"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 2;
        CVxPdfTarget target(&file, dpi);
        CPrintContext context(&doc);
        context.m_nRangeChoice = VX_RANGE_ALL;
        CVxPrintJob job(&doc, context, target);
        job.m_showProgress = FALSE;
        const auto start = std::chrono::steady_clock::now();
        pages = job.Run();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        file.close();
        msPerPage = pages > 0 ? ms / pages : -1.0;
        peak = Megabytes();
        // How many pictures the file stores: one when the pages share it.
        QFile written(file.fileName());
        written.open(QIODevice::ReadOnly);
        const qsizetype stored = written.readAll().count("/Subtype /Image");
        const int px = MulDiv(place, dpi, kUnitsPerInch);
        std::printf("%s of %lld KB, %d x %d in %d mm at %d dpi (%d x %d px): %d pages, %.0f ms a page, "
                    "peak %ld MB (%ld MB while the label opened, %ld MB held by it), PDF %lld KB of %lld pictures\n",
                    std::filesystem::path(picturePath).extension().c_str(),
                    static_cast<long long>(std::filesystem::file_size(picturePath) / 1024), kPhotoSide, kPhotoSide,
                    placeMm, dpi, px, px, pages, msPerPage, peak, open, held,
                    static_cast<long long>(written.size() / 1024), static_cast<long long>(stored));
        std::fflush(stdout);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return pages == kRecords && msPerPage <= kGoalMsPerPage && peak <= kGoalMegabytes ? 0 : 1;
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
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int failed = 0;
    for (const auto& c : cases)
        failed += std::system(("'" + self + "' '" + dir + "/photo." + c.kind + "' " + std::to_string(c.mm) + " " +
                               std::to_string(c.dpi))
                                  .c_str()) != 0;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return failed ? 1 : 0;
}
