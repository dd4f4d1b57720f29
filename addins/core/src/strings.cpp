/*
 * Looks up the add-ins' strings by number in resource libraries that lie in the add-in's folder. A
 * call such as IconLibrary asks AddinFolder for the folder, takes the set of three libraries
 * cached for it, and the chosen library reads its file at the first lookup. g_mutex guards the
 * folder setting and the cache of sets.
 */
#include "vx/addin/strings.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace vx::addin {

// Drops the result of Find, so a missing string and an empty one look the same; call Find where
// the difference matters.
CString StringSource::Load(UINT id) const
{
    CString s;
    Find(id, s);
    return s;
}

LibraryStrings::LibraryStrings(std::string nativePath) : path_(std::move(nativePath)) {}

LibraryStrings::~LibraryStrings() = default;

void LibraryStrings::EnsureLoaded() const
{
    if (tried_)
        return;
    // Set before the load, so a failed load is not tried again by this object, even if the file
    // turns up later.
    tried_ = true;
    data_ = ResourceData::Load(path_);
}

bool LibraryStrings::Find(UINT id, CString& out) const
{
    EnsureLoaded();
    const CString* s = data_ ? data_->FindString(id) : nullptr;
    if (!s)
        return false;
    out = *s;
    return true;
}

bool LibraryStrings::IsLoaded() const
{
    EnsureLoaded();
    return data_ != nullptr;
}

const ResourceData* LibraryStrings::Data() const
{
    EnsureLoaded();
    return data_.get();
}

// An own entry wins over the base even when its text is empty. The base may be null.
bool OverrideStrings::Find(UINT id, CString& out) const
{
    auto it = strings_.find(id);
    if (it != strings_.end()) {
        out = it->second;
        return true;
    }
    return base_ && base_->Find(id, out);
}

namespace {

std::mutex g_mutex;
std::string g_folder;
bool g_folderSet = false;

std::string OwnFolder()
{
    // The function's own address makes dladdr name the module this code is linked into, not the
    // host program.
    return ModuleFolder(reinterpret_cast<const void*>(&OwnFolder));
}

struct Libraries {
    explicit Libraries(const std::string& folder)
        : icon(folder + "/libVxHookIcon50.so"), mail(folder + "/libVxMailHookRes.so"),
          sheet(folder + "/libVxSheetHookRes.so")
    {
    }
    LibraryStrings icon;
    LibraryStrings mail;
    LibraryStrings sheet;
};

// One set per folder, kept for the process: references handed out stay valid.
std::map<std::string, std::unique_ptr<Libraries>> g_libraries;

Libraries& Libs()
{
    // Must come before the lock: AddinFolder takes g_mutex itself, and a std::mutex locked twice
    // by one thread can deadlock.
    const std::string folder = AddinFolder();
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& libs = g_libraries[folder];
    if (!libs)
        libs = std::make_unique<Libraries>(folder);
    return *libs;
}

} // namespace

// "/opt/a/libx.so" gives "/opt/a", a bare "libx.so" gives ".", and an address that belongs to no
// module gives an empty string.
std::string ModuleFolder(const void* address)
{
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string AddinFolder()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_folderSet)
            return g_folder;
    }
    return OwnFolder();
}

void SetAddinFolder(std::string folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // An empty folder switches back to the module's own one. The test has to precede the move,
    // which may leave the argument empty.
    g_folderSet = !folder.empty();
    g_folder = std::move(folder);
}

const LibraryStrings& IconLibrary() { return Libs().icon; }
const LibraryStrings& MailResources() { return Libs().mail; }
const LibraryStrings& SheetResources() { return Libs().sheet; }

std::string IconLibraryName()
{
    return "libVxHookIcon50.so";
}

std::string IconLibraryPath()
{
    return AddinFolder() + "/" + IconLibraryName();
}

// Parsing stops at the first character that is no hex digit: " 0x40E" gives 1038, "12G" gives
// 0x12, and "0x" or "x" gives def. Beyond eight digits the highest ones are shifted out.
unsigned ReadHexString(const CString& s, unsigned def)
{
    int i = 0;
    const int n = s.GetLength();
    while (i < n && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n'))
        ++i;
    if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X'))
        i += 2;
    unsigned value = 0;
    bool any = false;
    for (; i < n; ++i) {
        const char16_t c = s[i];
        unsigned d;
        if (c >= u'0' && c <= u'9')
            d = unsigned(c - u'0');
        else if (c >= u'a' && c <= u'f')
            d = unsigned(c - u'a' + 10);
        else if (c >= u'A' && c <= u'F')
            d = unsigned(c - u'A' + 10);
        else
            break;
        value = value * 16 + d;
        any = true;
    }
    return any ? value : def;
}

} // namespace vx::addin
