// The exported interface of one converter build; compiled once per model with LCX_MODEL_NAME
// and LCX_EXPORT_SET (0 full, 1 without packages, 2 the seven basic exports).
#include "lcx/lcx.h"

#include "lcx/convert.h"
#include "lcx/csv.h"
#include "lcx/library.h"
#include "lcx/msq.h"
#include "lcx/qpk.h"

#include "vx/base/datetime.h"

#include <dlfcn.h>

#include <string>

#ifndef LCX_MODEL_NAME
#error LCX_MODEL_NAME names the build
#endif

// Puts a plain C interface over one lcx::Library that lives as long as the process. The
// conversions run inside lcx::Guarded on that shared object, and TcGetLastError reads the error
// kept there, so a caller should fetch it before the next conversion. LCX_EXPORT_SET decides at
// compile time which conversions exist. The clock and time zone settings go to vx functions
// instead of the Library.
#define LCX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Asks dladdr which loaded file contains this very function, which gives the path of the shared
// library and not of the host program. A path without a slash yields ".".
std::string LibraryFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Built on the first call, with the default data folder set before a caller can see the object.
// FindModel's result is dereferenced unchecked, so LCX_MODEL_NAME must name a known model.
lcx::Library& Lib()
{
    static lcx::Library lib = [] {
        lcx::Library l(*lcx::FindModel(LCX_MODEL_NAME));
        l.SetDefaultModelDataFolder(LibraryFolder() + "/mvd");
        return l;
    }();
    return lib;
}

} // namespace

LCX_EXPORT int Initialize(const char* modelCode)
{
    // Never fails: without fonts or model data the tables stay empty.
    try {
        Lib().Initialize(modelCode);
    } catch (...) {
    }
    return 1;
}

LCX_EXPORT int TcGetLastError() { return Lib().lastError; }

LCX_EXPORT int GetKeyInfo(unsigned index, unsigned kind, char* name, unsigned* count)
{
    return Lib().GetKeyInfo(index, kind, name, count);
}

LCX_EXPORT int QueryInfo(int type, int value, int)
{
    return Lib().QueryInfo(type, value);
}

LCX_EXPORT int CnvTdxToTq3(const char* source, const char* destination)
{
    return lcx::Guarded(Lib(), [&] { return lcx::ConvertTdx(Lib(), source, destination); });
}

LCX_EXPORT int CnvCsvToTq3(const char* source, const char* destination)
{
    return lcx::Guarded(Lib(), [&] { return lcx::ConvertCsv(Lib(), source, destination); });
}

LCX_EXPORT int CnvBmpToTq3(const char* source, const char* destination)
{
    return lcx::Guarded(Lib(), [&] { return lcx::ConvertBmp(Lib(), source, destination); });
}

#if LCX_EXPORT_SET < 2
LCX_EXPORT int CnvMsqToTq3(const char* source, const char* destination)
{
    return lcx::Guarded(Lib(), [&] { return lcx::ConvertMsq(Lib(), source, destination); });
}

LCX_EXPORT int CnvTq3ToMsq(const char*, const char*)
{
    Lib().lastError = 0;
    return 1;
}
#endif

#if LCX_EXPORT_SET < 1
LCX_EXPORT int CnvTdxToQpk(const char* source, const char* destination)
{
    return lcx::Guarded(Lib(), [&] {
        // The inner step calls lcx::ConvertTdx and not the export CnvTdxToTq3, so Guarded is not
        // entered a second time by this lambda.
        return lcx::ConvertTdxToQpk(Lib(), source, destination,
                                    [](const char* s, const char* d) { return lcx::ConvertTdx(Lib(), s, d); });
    });
}

LCX_EXPORT int CnvTq3ToQpk(const char* source, const char* destination)
{
    return lcx::Guarded(Lib(), [&] {
        Lib().lastError = 0;
        return lcx::ConvertTq3ToQpk(Lib(), source, destination);
    });
}
#endif

// The host's settings.
LCX_EXPORT int LcxSetAnsiCodePage(unsigned codePage) { return Lib().SetAnsiCodePage(codePage) ? 1 : 0; }

// Zero brings back the normal clock. Any other value stops the clock at that moment; it is
// captured by value because the closure outlives this call.
LCX_EXPORT void LcxSetClock(long long fileTimeUtc)
{
    if (fileTimeUtc == 0) {
        vx::ResetClock();
        return;
    }
    const FILETIME fixed = vx::FileTimeFromTicks(fileTimeUtc);
    vx::SetClock([fixed] { return fixed; });
}

LCX_EXPORT int LcxSetTimeZone(const char* olsonId) { return vx::SetTimeZone(olsonId) ? 1 : 0; }

LCX_EXPORT void LcxSetModelDataFolder(const char* folder) { Lib().SetModelDataFolder(folder ? folder : ""); }
