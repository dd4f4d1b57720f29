#pragma once
// A printer device context: the job is drawn as vectors into a PDF at the printer's resolution
// with one page size per page (device (0,0) is the printable origin), then handed to the
// spooler (CUPS) or written to a file. Unequal x and y resolutions draw each page into an image.
#include "vx/gdi/dc.h"
#include "vx/print/devmode.h"

#include <memory>
#include <string>

class QImage;
class QPageSize;

struct DOCINFOW {
    int cbSize = sizeof(DOCINFOW);
    LPCWSTR lpszDocName = nullptr;
    LPCWSTR lpszOutput = nullptr;  // a file name: print to file instead of the spooler
    LPCWSTR lpszDatatype = nullptr;
    DWORD fwType = 0;
};

// Escapes.
constexpr int QUERYESCSUPPORT = 8;
constexpr int GETPHYSPAGESIZE = 12;
constexpr int GETPRINTINGOFFSET = 13;
constexpr int SP_ERROR = -1;

class CPrinterDC : public CDC {
public:
    CPrinterDC();
    ~CPrinterDC() override;

    // Binds the DC to a printer with its settings (paper, orientation, resolution); false when
    // the printer is unknown. An information context only answers caps and escapes.
    BOOL CreateDC(LPCWSTR device, const DEVMODEW* devmode, const BYTE* privateBytes = nullptr, size_t privateSize = 0);
    BOOL CreateIC(LPCWSTR device, const DEVMODEW* devmode) { return CreateDC(device, devmode); }
    // Takes new settings; between pages the next page gets the new size.
    BOOL ResetDC(const DEVMODEW* devmode);

    int StartDoc(const DOCINFOW* info);
    int StartPage();
    int EndPage();
    int EndDoc();
    int AbortDoc();
    int Escape(int escape, int inSize, const void* in, void* out);
    // A raster printer; the PHYSICAL* values are the page's (also outside a page).
    int GetDeviceCaps(int index) const override;

    // The spooler's job id of the last document (0 for a file or before EndDoc).
    int JobId() const { return jobId_; }
    const std::string& LastError() const { return error_; }
    // Page geometry in device pixels.
    int PhysicalWidth() const { return physW_; }
    int PhysicalHeight() const { return physH_; }
    int OffsetX() const { return offX_; }
    int OffsetY() const { return offY_; }

private:
    bool ApplySettings(const DEVMODEW* dm);
    bool BeginPageImage();
    QPageSize PageSize() const;
    // The writer's layout for the next page: the page size with the printable offsets as margins.
    bool SetWriterPage();
    struct Job;
    std::u16string device_;
    std::unique_ptr<Job> job_;
    std::unique_ptr<QImage> page_;
    int dpiX_ = 300, dpiY_ = 300;
    int physW_ = 0, physH_ = 0, offX_ = 0, offY_ = 0, printW_ = 0, printH_ = 0;
    int jobId_ = 0;
    bool inPage_ = false;
    std::string error_;
};

namespace vx::print {

// Submits a finished PDF to a queue as one job; the job id, 0 on failure (error says why).
int SubmitPdf(std::u16string_view printer, const std::string& pdfPath, std::u16string_view title, std::string* error);
// Cancels a job of a queue; true when the spooler took the request.
bool CancelJob(std::u16string_view printer, int jobId);
// The number of jobs not yet completed on a queue (-1 when the spooler cannot be asked).
int ActiveJobCount(std::u16string_view printer);

} // namespace vx::print
