// Loads a built converter library the way the library program does and holds its exports.
#pragma once

#include "lcx/lcx.h"
#include "vx/testing/testpaths.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace lcxtest {

// Load and BindAll fill this in, and it owns nothing: copying or destroying a Dll does not unload
// the library. Only FreshDll closes its handle.
struct Dll {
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

    // The type comes from the member passed in. A name the library does not export leaves the
    // member null, so a test must not call an export its build lacks. The handle has to be open
    // before this runs.
    template <typename T>
    void Bind(T& fn, const char* name)
    {
        fn = reinterpret_cast<T>(dlsym(handle, name));
    }
};

inline void BindAll(Dll& d)
{
    d.Bind(d.Initialize, "Initialize");
    d.Bind(d.TcGetLastError, "TcGetLastError");
    d.Bind(d.GetKeyInfo, "GetKeyInfo");
    d.Bind(d.QueryInfo, "QueryInfo");
    d.Bind(d.CnvTdxToTq3, "CnvTdxToTq3");
    d.Bind(d.CnvCsvToTq3, "CnvCsvToTq3");
    d.Bind(d.CnvBmpToTq3, "CnvBmpToTq3");
    d.Bind(d.CnvMsqToTq3, "CnvMsqToTq3");
    d.Bind(d.CnvTq3ToMsq, "CnvTq3ToMsq");
    d.Bind(d.CnvTdxToQpk, "CnvTdxToQpk");
    d.Bind(d.CnvTq3ToQpk, "CnvTq3ToQpk");
    d.Bind(d.LcxSetAnsiCodePage, "LcxSetAnsiCodePage");
    d.Bind(d.LcxSetClock, "LcxSetClock");
    d.Bind(d.LcxSetTimeZone, "LcxSetTimeZone");
    d.Bind(d.LcxSetModelDataFolder, "LcxSetModelDataFolder");
}

inline std::string LibraryPath(const std::string& name) { return std::string(VxTestPath("LCX_BIN_DIR")) + "/lib" + name + ".so"; }

// One handle per build for the whole test program; nullptr when the library cannot be loaded.
inline Dll* Load(const std::string& name)
{
    // A map never moves its elements, so the pointers handed out stay good while further builds
    // are added. Library state carries over between the tests that share a handle.
    static std::map<std::string, Dll> loaded;
    auto it = loaded.find(name);
    // A failed load stays in the map with a null handle, so it is not tried again.
    if (it != loaded.end())
        return it->second.handle ? &it->second : nullptr;
    Dll& d = loaded[name];
    // RTLD_LOCAL keeps the equally named exports of different builds apart, and RTLD_NOW makes an
    // unresolved symbol fail here rather than in a later call.
    d.handle = dlopen(LibraryPath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!d.handle)
        return nullptr;
    BindAll(d);
    return &d;
}

// A private copy of a build, so that its process-wide state starts fresh for one test.
class FreshDll : public Dll {
public:
    // Any failure leaves the handle null and throws nothing, so the test must check it before its
    // first call.
    explicit FreshDll(const std::string& name)
    {
        char pattern[] = "/tmp/lcxdll-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder_ = pattern;
        // Opening the same file twice gives back the library already loaded, with its state. A
        // copy is a different file and is loaded anew.
        const std::string copy = folder_ + "/lib" + name + ".so";
        if (std::system(("cp '" + LibraryPath(name) + "' '" + copy + "'").c_str()) != 0)
            return;
        handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            BindAll(*this);
    }
    ~FreshDll()
    {
        if (handle)
            dlclose(handle);
        if (!folder_.empty())
            std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    // A copied object would close the handle and delete the folder twice.
    FreshDll(const FreshDll&) = delete;
    FreshDll& operator=(const FreshDll&) = delete;

private:
    std::string folder_;
};

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline void Le16(Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
// Low half first: 1642, or 0x066A, is stored as 6A 06 00 00.
inline void Le32(Bytes& b, std::uint32_t v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}
inline void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// FILETIME ticks of a Unix time.
constexpr std::int64_t Ticks(std::int64_t unixSeconds) { return (unixSeconds + 11644473600LL) * 10000000LL; }

} // namespace lcxtest
