// The generic converter library: the host binds one name, "Initialize" picks the per-model
// build for the printer id and every later call goes to that build. It adds one conversion of
// its own, raw ".bin" data into a tq3 file, which no per-model build offers.
#include "lcx/lcx.h"

#include "lcx/library.h"
#include "lcx/model.h"
#include "lcx/tq3.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/error.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"

#include <dlfcn.h>

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#define LCX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::uint32_t kKindRaw = 0xB00;
constexpr size_t kMaxRawBytes = size_t(1) << 30;

// No build chosen (unknown printer id, or its library would not load).
constexpr int kErrNoBuild = lcx::kErrUnexpected;
// The chosen build has no such entry: the model cannot take that kind of file.
constexpr int kErrNotInBuild = lcx::kErrCannotPrint;

struct Build {
    const lcx::ModelInfo* model = nullptr;
    void* handle = nullptr;
    LcxInitializeFn Initialize = nullptr;
    LcxGetLastErrorFn TcGetLastError = nullptr;
    LcxGetKeyInfoFn GetKeyInfo = nullptr;
    LcxQueryInfoFn QueryInfo = nullptr;
    LcxConvertFn CnvTdxToTq3 = nullptr, CnvCsvToTq3 = nullptr, CnvBmpToTq3 = nullptr, CnvMsqToTq3 = nullptr,
                 CnvTq3ToMsq = nullptr, CnvTdxToQpk = nullptr, CnvTq3ToQpk = nullptr;
    LcxSetAnsiCodePageFn LcxSetAnsiCodePage = nullptr;
    LcxSetClockFn LcxSetClock = nullptr;
    LcxSetTimeZoneFn LcxSetTimeZone = nullptr;
    LcxSetModelDataFolderFn LcxSetModelDataFolder = nullptr;
};

// What the host set; passed to every build before it is initialised.
struct HostSettings {
    std::optional<unsigned> codePage;
    std::optional<long long> clock;
    std::optional<std::string> timeZone;
    std::optional<std::string> dataFolder;
};

struct State {
    std::map<std::string_view, Build> loaded;  // stays loaded: switching back is cheap
    Build* current = nullptr;
    std::unique_ptr<lcx::Library> own;         // the state of the conversion done here
    HostSettings host;
    std::string preferred;  // LcxSetConverter: the build the next Initialize takes if it can
    // The last call that failed here rather than in the build reports its own error.
    bool ownError = false;
    int error = 0;
};

State& S()
{
    static State s;
    return s;
}

std::string ProgramFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ProgramFolder), &info) || !info.dli_fname)
        return ".";
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool SameCode(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<unsigned> HexId(std::string_view text)
{
    if (text.size() != 4)
        return std::nullopt;
    unsigned v = 0;
    for (char c : text) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                   ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                   ? c - 'A' + 10
                                                                 : -1;
        if (d < 0)
            return std::nullopt;
        v = v * 16 + unsigned(d);
    }
    return v;
}

// A build takes a printer id that is one of its codes; one that checks no code takes any.
bool Serves(const lcx::ModelInfo& m, std::string_view code)
{
    if (!m.checkCode)
        return HexId(code).has_value();
    for (std::string_view c : m.codes)
        if (!c.empty() && SameCode(c, code))
            return true;
    return false;
}

// The build the host named when it serves the printer id; else the build whose model code is
// the printer id, and a build that checks no code answers to its header printer id. The first
// build in list order wins where codes are shared.
const lcx::ModelInfo* ModelFor(const char* modelCode)
{
    if (!modelCode)
        return nullptr;
    const std::string_view code(modelCode);
    if (!S().preferred.empty())
        if (const lcx::ModelInfo* m = lcx::FindModel(S().preferred); m && Serves(*m, code))
            return m;
    const auto all = lcx::AllModels();
    for (const lcx::ModelInfo* m : all)
        for (std::string_view c : m->codes)
            if (!c.empty() && SameCode(c, code))
                return m;
    if (const auto id = HexId(code))
        for (const lcx::ModelInfo* m : all)
            if (!m->checkCode && m->headerPrinterId == *id)
                return m;
    return nullptr;
}

template <typename T>
void Bind(void* handle, T& fn, const char* name)
{
    fn = reinterpret_cast<T>(dlsym(handle, name));
}

Build* LoadBuild(const lcx::ModelInfo& model)
{
    auto it = S().loaded.find(model.name);
    if (it != S().loaded.end())
        return &it->second;
    const std::string path = ProgramFolder() + "/lib" + std::string(model.name) + ".so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    Build b;
    b.model = &model;
    b.handle = handle;
    Bind(handle, b.Initialize, "Initialize");
    Bind(handle, b.TcGetLastError, "TcGetLastError");
    Bind(handle, b.GetKeyInfo, "GetKeyInfo");
    Bind(handle, b.QueryInfo, "QueryInfo");
    Bind(handle, b.CnvTdxToTq3, "CnvTdxToTq3");
    Bind(handle, b.CnvCsvToTq3, "CnvCsvToTq3");
    Bind(handle, b.CnvBmpToTq3, "CnvBmpToTq3");
    Bind(handle, b.CnvMsqToTq3, "CnvMsqToTq3");
    Bind(handle, b.CnvTq3ToMsq, "CnvTq3ToMsq");
    Bind(handle, b.CnvTdxToQpk, "CnvTdxToQpk");
    Bind(handle, b.CnvTq3ToQpk, "CnvTq3ToQpk");
    Bind(handle, b.LcxSetAnsiCodePage, "LcxSetAnsiCodePage");
    Bind(handle, b.LcxSetClock, "LcxSetClock");
    Bind(handle, b.LcxSetTimeZone, "LcxSetTimeZone");
    Bind(handle, b.LcxSetModelDataFolder, "LcxSetModelDataFolder");
    if (!b.Initialize) {
        dlclose(handle);
        return nullptr;
    }
    return &S().loaded.emplace(model.name, b).first->second;
}

void PassSettings(const Build& b)
{
    const HostSettings& h = S().host;
    if (h.codePage && b.LcxSetAnsiCodePage)
        b.LcxSetAnsiCodePage(*h.codePage);
    if (h.clock && b.LcxSetClock)
        b.LcxSetClock(*h.clock);
    if (h.timeZone && b.LcxSetTimeZone)
        b.LcxSetTimeZone(h.timeZone->c_str());
    if (h.dataFolder && b.LcxSetModelDataFolder)
        b.LcxSetModelDataFolder(h.dataFolder->c_str());
}

int Fail(int code)
{
    S().ownError = true;
    S().error = code;
    return 0;
}

// A conversion of the chosen build, or the error of a missing build or entry.
int Forward(LcxConvertFn Build::*entry, const char* source, const char* destination)
{
    Build* b = S().current;
    if (!b)
        return Fail(kErrNoBuild);
    const LcxConvertFn fn = b->*entry;
    if (!fn)
        return Fail(kErrNotInBuild);
    S().ownError = false;
    S().error = 0;
    return fn(source, destination);
}

int ConvertRaw(lcx::Library& lib, const char* source, const char* destination)
{
    if (!source || !*source || !destination || !*destination) {
        lib.lastError = lcx::kErrHeaderFile;
        return 0;
    }
    if (!vx::MayReplaceFile(destination)) {
        lib.lastError = lcx::kErrUnexpected;
        return 0;
    }
    std::string bytes;
    if (!vx::ReadWholeFile(std::string_view(source), bytes, kMaxRawBytes)) {
        lib.lastError = GetLastError() == 223 ? lcx::kErrMemory : lcx::kErrHeaderFile;
        return 0;
    }
    lcx::Tq3File file(lib.Model());
    file.WriteHeaderPlaceholder();
    file.PutBytes(bytes);
    file.PadEven();
    // An empty source leaves an empty body, which the header writer refuses (error 4).
    if (!lcx::WriteTq3Header(lib, file, kKindRaw, source, false))
        return 0;
    if (!lcx::CommitFile(destination, file.Data())) {
        lib.lastError = lcx::kErrUnexpected;
        return 0;
    }
    return 1;
}

} // namespace

LCX_EXPORT int Initialize(const char* modelCode)
{
    State& s = S();
    s.current = nullptr;
    s.own.reset();
    try {
        const lcx::ModelInfo* model = ModelFor(modelCode);
        Build* b = model ? LoadBuild(*model) : nullptr;
        if (!b)
            return 0;
        s.own = std::make_unique<lcx::Library>(*model);
        if (s.host.codePage)
            s.own->SetAnsiCodePage(*s.host.codePage);
        // The build reads its model data during Initialize, so its settings come first.
        PassSettings(*b);
        if (!b->Initialize(modelCode)) {
            s.own.reset();
            return 0;
        }
        s.current = b;
        return 1;
    } catch (...) {
        s.own.reset();
        return 0;
    }
}

LCX_EXPORT int TcGetLastError()
{
    const State& s = S();
    if (s.ownError || !s.current || !s.current->TcGetLastError)
        return s.error;
    return s.current->TcGetLastError();
}

LCX_EXPORT int GetKeyInfo(unsigned index, unsigned kind, char* name, unsigned* count)
{
    Build* b = S().current;
    if (b && b->GetKeyInfo)
        return b->GetKeyInfo(index, kind, name, count);
    if (count)
        *count = 0;
    if (name) {
        name[0] = '-';
        name[1] = '\0';
    }
    return 0;
}

LCX_EXPORT int QueryInfo(int type, int value, int unused)
{
    Build* b = S().current;
    return b && b->QueryInfo ? b->QueryInfo(type, value, unused) : 0;
}

LCX_EXPORT int CnvTdxToTq3(const char* source, const char* destination)
{
    return Forward(&Build::CnvTdxToTq3, source, destination);
}

LCX_EXPORT int CnvCsvToTq3(const char* source, const char* destination)
{
    return Forward(&Build::CnvCsvToTq3, source, destination);
}

LCX_EXPORT int CnvBmpToTq3(const char* source, const char* destination)
{
    return Forward(&Build::CnvBmpToTq3, source, destination);
}

LCX_EXPORT int CnvMsqToTq3(const char* source, const char* destination)
{
    return Forward(&Build::CnvMsqToTq3, source, destination);
}

LCX_EXPORT int CnvTq3ToMsq(const char* source, const char* destination)
{
    return Forward(&Build::CnvTq3ToMsq, source, destination);
}

LCX_EXPORT int CnvTdxToQpk(const char* source, const char* destination)
{
    return Forward(&Build::CnvTdxToQpk, source, destination);
}

LCX_EXPORT int CnvTq3ToQpk(const char* source, const char* destination)
{
    return Forward(&Build::CnvTq3ToQpk, source, destination);
}

LCX_EXPORT int CnvBinToTq3(const char* source, const char* destination)
{
    State& s = S();
    if (!s.current || !s.own)
        return Fail(kErrNoBuild);
    lcx::Library& lib = *s.own;
    lib.lastError = 0;
    int result = 0;
    try {
        result = ConvertRaw(lib, source, destination);
    } catch (...) {
        lib.lastError = lcx::kErrUnexpected;
        result = 0;
    }
    s.ownError = true;
    s.error = lib.lastError;
    return result;
}

LCX_EXPORT void LcxSetConverter(const char* build)
{
    S().preferred = build ? build : "";
}

// The host's settings: kept for every build chosen later and passed to the current one.
LCX_EXPORT int LcxSetAnsiCodePage(unsigned codePage)
{
    State& s = S();
    // Checked against our own copy of the platform layer, which has the same pages.
    if (!vx::SetAnsiCodePage(codePage))
        return 0;
    s.host.codePage = codePage;
    if (s.own)
        s.own->SetAnsiCodePage(codePage);
    if (s.current && s.current->LcxSetAnsiCodePage)
        s.current->LcxSetAnsiCodePage(codePage);
    return 1;
}

LCX_EXPORT void LcxSetClock(long long fileTimeUtc)
{
    State& s = S();
    s.host.clock = fileTimeUtc;
    if (s.current && s.current->LcxSetClock)
        s.current->LcxSetClock(fileTimeUtc);
}

LCX_EXPORT int LcxSetTimeZone(const char* olsonId)
{
    State& s = S();
    if (!vx::SetTimeZone(olsonId))
        return 0;
    s.host.timeZone = olsonId ? olsonId : "";
    if (s.current && s.current->LcxSetTimeZone)
        s.current->LcxSetTimeZone(s.host.timeZone->c_str());
    return 1;
}

LCX_EXPORT void LcxSetModelDataFolder(const char* folder)
{
    State& s = S();
    s.host.dataFolder = folder ? folder : "";
    if (s.current && s.current->LcxSetModelDataFolder)
        s.current->LcxSetModelDataFolder(s.host.dataFolder->c_str());
}
