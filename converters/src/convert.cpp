// The template conversion: its checks before anything is written, the body, the header and
// the file put in place.
#include "lcx/convert.h"

#include "lcx/tdx.h"

namespace lcx {

int ConvertTdx(Library& lib, const char* source, const char* destination)
{
    lib.lastError = kErrNone;
    lib.overflow = 0;
    const ModelInfo& m = lib.Model();
    // The build without template conversion answers as it always does.
    if (m.name == "LcxHX41") {
        lib.lastError = kErrCannotPrint;
        return 0;
    }
    // The template forms of the older code line are still to come.
    if (m.line != CodeLine::Main) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    const std::string src = source ? source : "";
    const std::string dst = destination ? destination : "";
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
    if (job.U <= 0 || dst.empty()) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    Tq3File file(m);
    if (job.traits.compact)
        WriteCompactBody(job, file);
    else
        WriteTemplateBody(job, file);
    file.PadEven();
    if (!WriteTq3Header(lib, file, kKindTemplate, src, m.databaseNameInHeader))
        return 0;
    // A writer's error leaves a complete file behind: the caller may still look at it.
    if (!CommitFile(dst, file.Data())) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    if (lib.lastError != kErrNone)
        return 0;
    if (lib.overflow) {
        lib.lastError = kErrCannotPrint;
        return 0;
    }
    return 1;
}

} // namespace lcx
