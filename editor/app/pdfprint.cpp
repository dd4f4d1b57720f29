#include "pdfprint.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/document/docprint.h"
#include "vx/document/lifecycle.h"
#include "vx/document/printcontext.h"
#include "vx/document/printpdf.h"
#include "vx/document/printrun.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vxdoc.h"
#include "vx/print/devmode.h"
#include "vx/print/models.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtCore/QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// With no printer of the family installed, the paper is bound to the sample model of the data
// folder that the label names (named: the printer its first page stores), else to the first
// one: the label prints as on its printer, and no object is refused for want of one. The
// sample printers never reach the spooler. TRUE when a sample model was bound.
bool BindSampleModel(const std::u16string& named)
{
    std::vector<PrinterEntry> family;
    EnumPrinters(ENUM_FAMILY, &family);
    if (!family.empty())
        return false;
    namespace fs = std::filesystem;
    const std::string models = vx::print::DataFolder() + "/models";
    std::vector<std::pair<std::string, std::u16string>> samples; // model file, driver
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(models, ec)) {
        if (entry.path().extension() != ".vxm")
            continue;
        const std::string file = entry.path().filename().string();
        auto model = vx::print::LoadModelLibrary(vx::FromUtf8(file));
        const std::string ppd = models + "/ppd/" + entry.path().stem().string() + ".ppd";
        if (model && fs::is_regular_file(ppd, ec) &&
            vx::print::AddFileDevice(model->Model().driver, model->Model().driver, ppd))
            samples.emplace_back(file, model->Model().driver);
    }
    if (samples.empty())
        return false;
    std::sort(samples.begin(), samples.end());
    std::u16string chosen = samples.front().second;
    for (const auto& sample : samples)
        if (sample.second == named)
            chosen = named;
    CVXPrinter* printer = GetPrinterList().FindOrAddPrinter(chosen.c_str(), 0);
    if (printer)
        GetPrinterList().SetCurrentPrinter(printer);
    return printer != nullptr;
}

// A print without a user: every message box takes its default, and the boxes' texts go to
// stderr when the print ends.
class UnattendedPrint {
    // Before the document, which may ask already while it is made.
    struct Boxes {
        Boxes()
        {
            if (auto lib = vx::ResourceLibrary::Load(vx::ProgramFolder() + "/libVxUiPack.so"))
                vx::SetResourceLibrary(lib);
            vx::ScriptMessageBoxes({});
        }
        ~Boxes()
        {
            for (const auto& box : vx::MessageBoxRecord())
                std::fprintf(stderr, "%s\n",
                             vx::ToUtf8(std::u16string_view(box.text.GetString(), size_t(box.text.GetLength()))).c_str());
        }
    } boxes_;

public:
    bool Open(const char* label)
    {
        // The first page's stored printer chooses the printer in use before any page takes it.
        bool bound = false, sampleBound = false;
        doc.m_storedPrinterNotice = [&](DWORD, const CString& storedName) {
            if (!std::exchange(bound, true))
                sampleBound = BindSampleModel(std::u16string(storedName.View()));
        };
        CSummaryInfo summary;
        UINT message = 0;
        CString detail;
        const BOOL opened = OpenLabelFile(doc, vx::WidePath(label).c_str(), summary, &message, &detail);
        doc.m_storedPrinterNotice = nullptr;
        // The paper read back from its printer, as the window's open does.
        // A sample model bound while the label was read: its paper is read back from it now,
        // as the window's open reads it from a printer that was there before.
        if (opened && sampleBound)
            doc.ApplySheetChange(VX_SHEET_PARTS_OPENED);
        if (!opened) {
            std::string why = vx::ToUtf8(std::u16string_view(detail.GetString(), size_t(detail.GetLength())));
            // A reader that gave no reason of its own is named by what its message says.
            if (why.empty() && vx::CheckReadableFile(label, kMaxLabelFileBytes) == vx::FileCheck::Missing)
                why = vx::ToUtf8(vx::FileCheckReason(vx::FileCheck::Missing));
            else if (why.empty())
                why = message == 61877u   ? "it is no label of a known format, or it is damaged"
                      : message == 61878u ? "it holds an object of a kind this program does not know"
                                          : "the file cannot be read";
            std::fprintf(stderr, "%s: cannot open the label (message %u): %s\n", label, message, why.c_str());
            return false;
        }
        // A bound label's database opened again, so that every record prints. Without it the
        // label prints once, as it is, after a note: no one is there to name another file.
        CString path;
        if (doc.ReconnectDatabaseUnattended(vx::WidePath(label).c_str(), path) == 0)
            std::fprintf(stderr, "%s: the database %s cannot be opened; the label prints without it\n", label,
                         vx::ToUtf8(path.View()).c_str());
        return true;
    }

    CVxDoc doc;
};

void CannotWrite(const char* name, const char* cause)
{
    std::fprintf(stderr, "%s: cannot write the PDF file: %s\n", name, cause);
}

// Buffered writes to a file descriptor that keep the cause of the first failure: the PDF
// writer never looks at what its writes return.
class FdDevice : public QIODevice {
public:
    explicit FdDevice(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    // Puts out what is still buffered; the errno of the first failed write, 0 when none failed.
    int Finish()
    {
        Drain();
        return error_;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (error_ == 0) {
            buffer_.append(data, size_t(size));
            if (buffer_.size() >= kChunk)
                Drain();
        }
        return error_ ? -1 : size;
    }

private:
    void Drain()
    {
        const char* p = buffer_.data();
        size_t left = buffer_.size();
        while (left > 0 && error_ == 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n <= 0) {
                if (n == 0 || errno != EINTR)
                    error_ = n == 0 ? EIO : errno;
                continue;
            }
            p += n;
            left -= size_t(n);
        }
        buffer_.clear();
    }

    static constexpr size_t kChunk = 64 * 1024;
    int fd_;
    int error_ = 0;
    std::string buffer_;
};

// The pages of doc printed into fd as one PDF document by the print job, with the context a
// print without dialog takes; 0 after a message when no page could be printed or a write failed.
int WritePdf(CVxDoc& doc, int fd, const char* label, const char* name, std::vector<QPageLayout>* layouts)
{
    FdDevice out(fd);
    int pages = 0;
    bool started = false;
    bool attached = false;
    {
        CVxPdfTarget target(&out);
        // As the window's print without dialog: the sheet in line with its printer, the
        // printer's print mode and the dialogs' defaults.
        vx::PrepareSheetForPrint(&doc);

        CPrintContext context(&doc);
        vx::ApplyDirectPrintSettings(&doc, context);
        // Every record of a bound label.
        context.m_nRangeChoice = VX_RANGE_ALL;
        // A PDF keeps the drawing as vectors: no bands.
        context.m_bNoBanding = TRUE;
        CVxPrintRun job(&doc, context, target);
        job.m_everyPage = TRUE;
        // Someone watching a long merge sees it move; a log or pipe gets only the summary.
        int tenths = 0;
        if (isatty(STDERR_FILENO))
            job.m_onRecordDone = [&](int done, int records) {
                const int now = int(LONGLONG(done) * 10 / records);
                if (now > tenths) {
                    tenths = now;
                    std::fprintf(stderr, "%s: %d of %d records printed\n", label, done, records);
                }
            };
        pages = job.Run();
        started = target.Started();
        attached = target.Attached();
        if (layouts)
            *layouts = target.Layouts();
    }
    if (!started) {
        std::fprintf(stderr, "%s: no page could be printed\n", label);
        return 0;
    }
    if (!attached) {
        CannotWrite(name, "the PDF document cannot be started");
        return 0;
    }
    // Most of a small PDF goes out only with this last write, where a full disk shows.
    if (const int err = out.Finish()) {
        CannotWrite(name, std::strerror(err));
        return 0;
    }
    if (pages <= 0)
        std::fprintf(stderr, "%s: no page could be printed\n", label);
    return pages;
}

// The file that pdf names, where the PDF goes: a link stays as it is and the file it names is
// replaced; what cannot become a file is refused. Empty after a message.
std::string PdfTarget(const char* pdf)
{
    if (!*pdf || pdf[std::strlen(pdf) - 1] == '/') {
        CannotWrite(pdf, "not a file name");
        return {};
    }
    std::string target = pdf;
    struct stat st;
    if (lstat(pdf, &st) != 0) {
        if (errno == ENOENT)
            return target;
        CannotWrite(pdf, std::strerror(errno));
        return {};
    }
    if (S_ISLNK(st.st_mode)) {
        char* real = realpath(pdf, nullptr);
        if (!real || stat(real, &st) != 0) {
            CannotWrite(pdf, std::strerror(errno));
            std::free(real);
            return {};
        }
        target = real;
        std::free(real);
    }
    if (S_ISDIR(st.st_mode)) {
        CannotWrite(pdf, "it is a folder");
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        CannotWrite(pdf, "it is a device, FIFO or socket, not a file");
        return {};
    }
    return target;
}

} // namespace

namespace vx {

int PrintLabelToPdf(const char* label, const char* pdf, std::vector<QPageLayout>* layouts)
{
    UnattendedPrint print;
    if (!print.Open(label))
        return 1;
    const std::string target = PdfTarget(pdf);
    if (target.empty())
        return 1;
    // Written beside the old PDF, privately, and renamed over it only when whole.
    vx::AtomicFile file;
    if (!file.Open(target)) {
        CannotWrite(pdf, std::strerror(file.SystemError()));
        return 1;
    }
    const int pages = WritePdf(print.doc, file.Handle(), label, pdf, layouts);
    if (pages <= 0)
        return 1;
    if (!file.Commit()) {
        CannotWrite(pdf, std::strerror(file.SystemError()));
        return 1;
    }
    std::printf("%s: %d page(s) printed to %s\n", label, pages, pdf);
    return 0;
}

int PrintLabelToPdf(const char* label, int fd, const char* name, std::vector<QPageLayout>* layouts)
{
    UnattendedPrint print;
    if (!print.Open(label))
        return 1;
    const int pages = WritePdf(print.doc, fd, label, name, layouts);
    if (pages <= 0)
        return 1;
    std::printf("%s: %d page(s) printed to %s\n", label, pages, name);
    return 0;
}

} // namespace vx
