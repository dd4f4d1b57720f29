// The printer DC: pages drawn as vectors into a PDF at the printer's resolution, sent to CUPS.
#include "vx/print/printdc.h"

#include "vx/base/codepage.h"
#include "vx/gdi/pdfdevice.h"
#include "vx/print/printers.h"

#include <QtCore/QFile>
#include <QtCore/QMarginsF>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>

#include <cups/cups.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A page image above this many pixels is refused rather than allocated.
constexpr long long kMaxPagePixels = 200LL * 1000 * 1000;

std::string UserTempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string dir = (base && *base) ? base : "/tmp";
    dir += "/vx-print-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
    return dir;
}

// A temporary file made by mkstemp in folder; its path, empty on failure.
std::string MakeTemp(const std::string& folder, const char* stem)
{
    if (folder.empty()) return {};
    std::string pattern = folder + "/" + stem + "XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return {};
    close(fd);
    return pattern;
}

} // namespace

struct CPrinterDC::Job {
    std::string pdfPath;
    std::string output;  // print to file
    std::u16string title;
    // The job's PDF, written by our own writer as the PDF target's is (text stays text).
    std::unique_ptr<QFile> file;
    std::unique_ptr<vx::PdfDevice> writer;
    // Only for the raster route: unequal x and y resolutions, which a PDF page cannot take
    // as device pixels, so those pages are drawn into an image placed on the page.
    bool raster = false;
    QPainter painter;
    int dpi = 0;  // the vector document's resolution
    int pages = 0;

    // The writer on the job's file at a resolution; false when the file cannot be opened.
    bool OpenWriter(int resolution)
    {
        file = std::make_unique<QFile>(QString::fromStdString(pdfPath));
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        writer = std::make_unique<vx::PdfDevice>(file.get());
        writer->setResolution(resolution);
        writer->setTitle(QString::fromStdU16String(title));
        writer->setCreator(QStringLiteral("Vellix"));
        return true;
    }
    // Ends the document (its painter first) and closes the file; false when a write failed.
    bool Finish()
    {
        if (painter.isActive()) painter.end();
        bool ok = !writer || !writer->Failed();
        writer.reset();  // a document still open ends here
        if (file) {
            ok = file->flush() && file->error() == QFileDevice::NoError && ok;
            file->close();
            file.reset();
        }
        return ok;
    }
};

CPrinterDC::CPrinterDC() = default;

CPrinterDC::~CPrinterDC()
{
    if (job_) AbortDoc();
    DeleteDC();
}

bool CPrinterDC::ApplySettings(const DEVMODEW* dm)
{
    vx::print::DeviceInfo info;
    if (!vx::print::ReadDeviceInfo(device_, info, &error_)) return false;
    int dx = info.defaultResolution.x, dy = info.defaultResolution.y;
    LONG w = 0, l = 0, left = 0, top = 0, right = 0, bottom = 0;
    short code = info.defaultPaper;
    bool landscape = false;
    if (dm) {
        if ((dm->dmFields & DM_PRINTQUALITY) && dm->dmPrintQuality > 0) {
            dx = dm->dmPrintQuality;
            dy = ((dm->dmFields & DM_YRESOLUTION) && dm->dmYResolution > 0) ? dm->dmYResolution : dx;
        }
        if (dm->dmFields & DM_PAPERSIZE) code = dm->dmPaperSize;
        landscape = (dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE;
    }
    const vx::print::PaperInfo* paper = nullptr;
    for (const auto& p : info.papers) {
        if (p.code == WORD(code)) paper = &p;
    }
    if (!paper && !info.papers.empty()) paper = &info.papers.front();
    if (paper) {
        w = paper->widthMm10;
        l = paper->lengthMm10;
        // The paper gives the imageable area's edges; keep margins from each paper edge.
        left = std::max<LONG>(0, paper->left);
        top = std::max<LONG>(0, paper->top);
        right = std::max<LONG>(0, w - paper->right);
        bottom = std::max<LONG>(0, l - paper->bottom);
    }
    if (dm && (dm->dmFields & DM_PAPERWIDTH) && dm->dmPaperWidth > 0) w = dm->dmPaperWidth;
    if (dm && (dm->dmFields & DM_PAPERLENGTH) && dm->dmPaperLength > 0) {
        // A free length is continuous media: no margins along the feed.
        if (l != dm->dmPaperLength) top = bottom = 0;
        l = dm->dmPaperLength;
    }
    if (w <= 0 || l <= 0) {
        error_ = "the printer has no paper size";
        return false;
    }
    if (landscape) {
        std::swap(w, l);
        const LONG oldLeft = left;
        left = top; top = right; right = bottom; bottom = oldLeft;
    }
    dx = std::clamp(dx, 1, 10000);
    dy = std::clamp(dy, 1, 10000);
    auto dots = [](LONG mm10, int dpi) { return int((long long)mm10 * dpi / 254 + (((long long)mm10 * dpi % 254) * 2 >= 254 ? 1 : 0)); };
    const int pw = dots(w, dx), ph = dots(l, dy);
    const int ox = dots(left, dx), oy = dots(top, dy);
    const int iw = std::max(1, pw - ox - dots(right, dx)), ih = std::max(1, ph - oy - dots(bottom, dy));
    if ((long long)iw * ih > kMaxPagePixels) {
        error_ = "the page is too large for the printer's resolution";
        return false;
    }
    dpiX_ = dx; dpiY_ = dy;
    physW_ = pw; physH_ = ph; offX_ = ox; offY_ = oy; printW_ = iw; printH_ = ih;
    return true;
}

bool CPrinterDC::BeginPageImage()
{
    page_ = std::make_unique<QImage>(printW_, printH_, QImage::Format_RGB32);
    if (page_->isNull()) return false;
    page_->fill(Qt::white);
    if (!AttachImage(page_.get(), dpiX_, dpiY_)) return false;
    SetPrinting(TRUE);
    return true;
}

BOOL CPrinterDC::CreateDC(LPCWSTR device, const DEVMODEW* devmode, const BYTE*, size_t)
{
    error_.clear();
    device_ = device ? std::u16string(device) : std::u16string();
    if (device_.empty() || !ApplySettings(devmode)) return FALSE;
    return BeginPageImage() ? TRUE : FALSE;
}

BOOL CPrinterDC::ResetDC(const DEVMODEW* devmode)
{
    if (inPage_) return FALSE;  // only between pages
    if (!ApplySettings(devmode)) return FALSE;
    // Inside a vector job the DC stays on the document; the next page takes the new size.
    if (job_ && job_->writer && !job_->raster) return TRUE;
    return BeginPageImage() ? TRUE : FALSE;
}

int CPrinterDC::StartDoc(const DOCINFOW* info)
{
    if (job_ || device_.empty()) return SP_ERROR;
    auto job = std::make_unique<Job>();
    if (info && info->lpszDocName) job->title = info->lpszDocName;
    if (job->title.empty()) job->title = u"Label";
    if (info && info->lpszOutput && *info->lpszOutput) {
        job->output = vx::ToUtf8(info->lpszOutput);
        // The PDF is made beside the output and renamed over it when complete.
        const size_t slash = job->output.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : job->output.substr(0, slash == 0 ? 1 : slash);
        job->pdfPath = MakeTemp(folder, ".vxprint-");
    } else {
        job->pdfPath = MakeTemp(UserTempFolder(), "job-");
    }
    if (job->pdfPath.empty()) {
        error_ = "no temporary file for the job";
        return SP_ERROR;
    }
    jobId_ = 0;
    job_ = std::move(job);
    return 1;
}

QPageSize CPrinterDC::PageSize() const
{
    return QPageSize(QSizeF(physW_ * 25.4 / dpiX_, physH_ * 25.4 / dpiY_), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
}

bool CPrinterDC::SetWriterPage()
{
    // Margins are the printable offsets, so device (0,0) is the printable origin.
    const double mm = 25.4 / dpiX_;
    const QMarginsF margins(offX_ * mm, offY_ * mm, (physW_ - offX_ - printW_) * mm, (physH_ - offY_ - printH_) * mm);
    const QPageLayout layout(PageSize(), QPageLayout::Portrait, margins, QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
    return job_->writer->setPageLayout(layout);
}

int CPrinterDC::StartPage()
{
    if (!job_ || inPage_) return SP_ERROR;
    Job& j = *job_;
    const bool raster = dpiX_ != dpiY_;
    if ((j.pages > 0 || j.writer) && raster != j.raster) {
        error_ = "the resolution cannot change within a job";
        return SP_ERROR;
    }
    if (raster) {
        j.raster = true;
        if (!BeginPageImage()) return SP_ERROR;
        inPage_ = true;
        return 1;
    }
    if (!j.writer) {
        if (!j.OpenWriter(dpiX_)) {
            error_ = "the job's PDF cannot be written";
            return SP_ERROR;
        }
        j.dpi = dpiX_;
        if (!SetWriterPage() || !AttachPdfWriter(j.writer.get())) {
            error_ = "the job's page does not fit the PDF";
            return SP_ERROR;
        }
        SetPrinting(TRUE);
        // Open the file now, so a job that cannot be written fails here and an empty page
        // still makes a document.
        if (!GetPainter()) {
            error_ = "the job's PDF cannot be written";
            return SP_ERROR;
        }
    } else {
        // The writer's pixels are fixed for the document.
        if (dpiX_ != j.dpi) {
            error_ = "the resolution cannot change within a job";
            return SP_ERROR;
        }
        if (!SetWriterPage() || !NewPage()) {
            error_ = "the job's PDF cannot be written";
            return SP_ERROR;
        }
    }
    inPage_ = true;
    return 1;
}

int CPrinterDC::EndPage()
{
    if (!job_ || !inPage_) return SP_ERROR;
    inPage_ = false;
    Job& j = *job_;
    if (!j.raster) {
        // What was drawn goes out with the next page or the end of the document.
        ++j.pages;
        return 1;
    }
    DeleteDC();  // finishes the drawing into the page image
    const QPageSize size = PageSize();
    if (!j.writer) {
        if (!j.OpenWriter(dpiX_)) {
            error_ = "the job's PDF cannot be written";
            return SP_ERROR;
        }
        j.writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        j.writer->setPageSize(size);
        if (!j.painter.begin(j.writer.get())) {
            error_ = "the job's PDF cannot be written";
            return SP_ERROR;
        }
    } else {
        j.writer->setPageSize(size);
        j.writer->setResolution(dpiX_);
        if (!j.writer->newPage()) {
            error_ = "the job's PDF cannot be written";
            return SP_ERROR;
        }
    }
    // The writer's unit is a pixel at the x resolution.
    const double sy = double(dpiX_) / dpiY_;
    j.painter.drawImage(QRectF(offX_, offY_ * sy, printW_, printH_ * sy), *page_);
    ++j.pages;
    return 1;
}

int CPrinterDC::EndDoc()
{
    if (!job_) return SP_ERROR;
    if (inPage_ && EndPage() < 0) {
        AbortDoc();
        return SP_ERROR;
    }
    std::unique_ptr<Job> job = std::move(job_);
    DeleteDC();  // ends the document and so finishes the file
    const bool written = job->Finish();
    int result = SP_ERROR;
    if (!written) {
        // A full disk or a lost file: nothing goes to the spooler, an old output stays.
        error_ = "the job's PDF cannot be written";
    } else if (job->pages == 0) {
        error_ = "the job has no pages";
    } else if (!job->output.empty()) {
        if (std::rename(job->pdfPath.c_str(), job->output.c_str()) == 0) {
            result = 1;
        } else {
            error_ = std::string("cannot write ") + job->output + ": " + std::strerror(errno);
        }
    } else {
        jobId_ = vx::print::SubmitPdf(device_, job->pdfPath, job->title, &error_);
        if (jobId_ > 0) result = jobId_;
    }
    std::remove(job->pdfPath.c_str());
    BeginPageImage();
    return result;
}

int CPrinterDC::GetDeviceCaps(int index) const
{
    if (device_.empty()) return CDC::GetDeviceCaps(index);
    switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case PHYSICALWIDTH: return physW_;
    case PHYSICALHEIGHT: return physH_;
    case PHYSICALOFFSETX: return offX_;
    case PHYSICALOFFSETY: return offY_;
    default: return CDC::GetDeviceCaps(index);
    }
}

int CPrinterDC::AbortDoc()
{
    if (!job_) return SP_ERROR;
    std::unique_ptr<Job> job = std::move(job_);
    inPage_ = false;
    DeleteDC();
    job->Finish();
    std::remove(job->pdfPath.c_str());
    return 1;
}

int CPrinterDC::Escape(int escape, int inSize, const void* in, void* out)
{
    switch (escape) {
    case QUERYESCSUPPORT: {
        if (!in || inSize < 2) return 0;
        WORD code = 0;
        std::memcpy(&code, in, 2);
        return (code == QUERYESCSUPPORT || code == GETPHYSPAGESIZE || code == GETPRINTINGOFFSET) ? 1 : 0;
    }
    case GETPHYSPAGESIZE:
        if (!out || device_.empty()) return SP_ERROR;
        *static_cast<POINT*>(out) = POINT{physW_, physH_};
        return 1;
    case GETPRINTINGOFFSET:
        if (!out || device_.empty()) return SP_ERROR;
        *static_cast<POINT*>(out) = POINT{offX_, offY_};
        return 1;
    default: return 0;
    }
}

namespace vx::print {

int SubmitPdf(std::u16string_view printer, const std::string& pdfPath, std::u16string_view title, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return 0;
    };
    // A printer removed since it was listed gets a clear message, not a spooler error code.
    if (!FindPrinter(printer)) return fail("the printer \"" + vx::ToUtf8(printer) + "\" is no longer installed");
    FILE* f = std::fopen(pdfPath.c_str(), "rb");
    if (!f) return fail("cannot read the job's PDF");
    const std::string name = vx::ToUtf8(printer), t = vx::ToUtf8(title);
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, name.c_str(), t.c_str(), 0, nullptr);
    if (id <= 0) {
        std::fclose(f);
        return fail(std::string("the spooler refused the job: ") + cupsLastErrorString());
    }
    bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, name.c_str(), id, t.c_str(), CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    char buf[65536];
    size_t n = 0;
    while (ok && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buf, n) == HTTP_STATUS_CONTINUE;
    }
    std::fclose(f);
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.c_str()) != IPP_STATUS_OK) ok = false;
    if (!ok) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.c_str(), id, 0);
        return fail(std::string("the job could not be sent: ") + cupsLastErrorString());
    }
    return id;
}

bool CancelJob(std::u16string_view printer, int jobId)
{
    const std::string name = vx::ToUtf8(printer);
    return cupsCancelJob2(CUPS_HTTP_DEFAULT, name.c_str(), jobId, 1) == IPP_STATUS_OK;
}

int ActiveJobCount(std::u16string_view printer)
{
    const std::string name = vx::ToUtf8(printer);
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    if (n < 0) return -1;
    cupsFreeJobs(n, jobs);
    return n;
}

} // namespace vx::print
