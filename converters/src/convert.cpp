// The template conversion: its checks before anything is written, the body, the header and
// the file put in place.
#include "lcx/convert.h"

#include "lcx/tdx.h"
#include "lcx/tq3.h"
#include "vx/base/fsutil.h"

namespace lcx {

namespace {

constexpr int kErrNoObjects = 15;
constexpr int kErrTooManyBarcodes = 16;

// The build without template conversion answers as it always does, and writes nothing.
bool ConvertsTemplates(const Library& lib) { return lib.Model().name != "LcxHX41"; }

int BuildOlderTdx(Library& lib, const std::string& src, bool haveDestination, Tq3File& file)
{
    const ModelInfo& m = lib.Model();
    const bool fv9 = m.name == "LcxFV9" || m.name == "LcxVX440";
    // LcxFV8, LcxFV9 and LcxVX440 report no objects as 15 and an overflow as 14.
    const bool strict = m.name == "LcxFV8" || fv9;
    const TdxReader tdx(lib, src);
    TdxJob job(lib, tdx);
    if (job.T == 0 && job.B == 0 && job.I == 0) {
        lib.lastError = strict ? kErrNoObjects : kErrCannotPrint;
        return 0;
    }
    if (fv9 && job.B > 5) {
        lib.lastError = kErrTooManyBarcodes;
        return 0;
    }
    if (!lib.IsModelCode(tdx.Long("Template", "PrinterID"))) {
        lib.lastError = kErrPrinterId;
        return 0;
    }
    if (job.U <= 0 || !haveDestination) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    WriteOlderTemplateBody(job, file);
    file.PadEven();
    if (!WriteTq3Header(lib, file, kKindTemplate, src, false))
        return 0;
    if (lib.lastError != kErrNone)
        return 0;
    if (lib.overflow) {
        // LcxVX620 and LcxVX205 report an overflow through the result alone.
        if (strict)
            lib.lastError = kErrCannotPrint;
        return 0;
    }
    return 1;
}

// LcxVX730 checks only the printer: no object counts, and no overflow to report.
int BuildVx730Tdx(Library& lib, const std::string& src, bool haveDestination, Tq3File& file)
{
    const TdxReader tdx(lib, src);
    TdxJob job(lib, tdx);
    if (!lib.IsModelCode(tdx.Long("Template", "PrinterID"))) {
        lib.lastError = kErrPrinterId;
        return 0;
    }
    if (job.U <= 0 || !haveDestination) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    WriteVx730TemplateBody(job, file);
    file.PadEven();
    if (!WriteTq3Header(lib, file, kKindTemplate, src, false))
        return 0;
    return lib.lastError == kErrNone ? 1 : 0;
}

int Build(Library& lib, const std::string& src, bool haveDestination, Tq3File& file)
{
    lib.lastError = kErrNone;
    lib.overflow = 0;
    const ModelInfo& m = lib.Model();
    if (!ConvertsTemplates(lib)) {
        lib.lastError = kErrCannotPrint;
        return 0;
    }
    const bool older180 = m.name == "LcxVX620" || m.name == "LcxVX205" || m.name == "LcxFV8" || m.name == "LcxFV9" ||
                           m.name == "LcxVX440";
    if (older180)
        return BuildOlderTdx(lib, src, haveDestination, file);
    if (m.name == "LcxVX730")
        return BuildVx730Tdx(lib, src, haveDestination, file);
    // The compact form takes its text mode from the language value at each conversion.
    if (m.name == "LcxWB33T")
        lib.SetTextMode(lib.LanguageValue() == '1' ? 1 : 0);
    const TdxReader tdx(lib, src);
    TdxJob job(lib, tdx);
    if (job.T == 0 && job.B == 0 && job.D == 0 && job.I == 0) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    if (!lib.IsModelCode(tdx.Long("Template", "PrinterID"))) {
        lib.lastError = kErrPrinterId;
        return 0;
    }
    // Without a unit every length would become -1 dots: a template nobody could print.
    if (job.U <= 0 || !haveDestination) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    if (job.traits.compact)
        WriteCompactBody(job, file);
    else
        WriteTemplateBody(job, file);
    file.PadEven();
    if (!WriteTq3Header(lib, file, kKindTemplate, src, m.databaseNameInHeader))
        return 0;
    if (lib.lastError != kErrNone)
        return 0;
    if (lib.overflow) {
        lib.lastError = kErrCannotPrint;
        return 0;
    }
    return 1;
}

} // namespace

int BuildTdx(Library& lib, const char* source, Tq3File& file)
{
    return Build(lib, source ? source : "", true, file);
}

int ConvertTdx(Library& lib, const char* source, const char* destination)
{
    lib.lastError = kErrNone;
    const std::string dst = destination ? destination : "";
    if (ConvertsTemplates(lib) && !vx::MayReplaceFile(dst)) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    // Only a finished template is put in place: a failed conversion keeps the old file.
    Tq3File file(lib.Model());
    if (Build(lib, source ? source : "", !dst.empty(), file) != 1)
        return 0;
    if (!CommitFile(dst, file.Data())) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    return 1;
}

} // namespace lcx
