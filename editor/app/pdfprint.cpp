#include "pdfprint.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/document/docprint.h"
#include "vx/document/lifecycle.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtCore/QIODevice>
#include <QtCore/QMarginsF>
#include <QtCore/QSizeF>
#include <QtGui/QPageSize>
#include <QtGui/QPdfWriter>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

QPageLayout LabelPageLayout(const RECT& paper, int orientation)
{
    // Model lengths are tenths of a point.
    const QSizeF drawn((paper.right - paper.left) / 10.0, (paper.bottom - paper.top) / 10.0);
    // A landscape paper is drawn with its length across: the fed paper is the drawn one turned.
    const bool portrait = orientation != 0;
    const QSizeF fed = portrait ? drawn : drawn.transposed();
    return QPageLayout(QPageSize(fed, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       portrait ? QPageLayout::Portrait : QPageLayout::Landscape, QMarginsF());
}

} // namespace vx

namespace {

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
        CSummaryInfo summary;
        UINT message = 0;
        CString detail;
        if (!OpenLabelFile(doc, vx::WidePath(label).c_str(), summary, &message, &detail)) {
            std::fprintf(stderr, "%s: cannot open the label (message %u)\n", label, message);
            return false;
        }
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

// The pages of doc printed into fd as one PDF document; 0 after a message when no page could
// be printed or a write failed.
int WritePdf(CVxDoc& doc, int fd, const char* label, const char* name, std::vector<QPageLayout>* layouts)
{
    FdDevice out(fd);
    int pages = 0;
    bool started = false;
    bool attached = false;
    {
        QPdfWriter writer(&out);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Vellix Editor"));
        CDC dc;
        pages = vx::PrintDocument(&doc, &dc, [&](int index, const RECT& paper) {
            // The page being printed is the active one while its paper is asked for.
            const QPageLayout layout = vx::LabelPageLayout(paper, doc.GetActivePage()->m_sheet.m_orientation);
            writer.setPageLayout(layout);
            if (layouts)
                layouts->push_back(layout);
            // The document begins on attach with the layout the writer has: the first page's.
            if (index == 0) {
                started = true;
                attached = dc.AttachPdfWriter(&writer) != FALSE;
            }
        });
        // Ends the document: the rest of the PDF goes out.
        dc.DeleteDC();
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
