#include "vx/ui/res.h"

#include "vx/base/error.h"

#include <algorithm>
#include <mutex>

namespace vx {

struct ResourceLibrary::Data {
    std::unique_ptr<ResourceData> res;
};

namespace {

std::mutex g_mutex;
std::shared_ptr<ResourceLibrary> g_owned;
ResourceLibrary* g_current = nullptr;

} // namespace

ResourceLibrary::ResourceLibrary() : d_(std::make_unique<Data>()) {}

ResourceLibrary::~ResourceLibrary() = default;

std::shared_ptr<ResourceLibrary> ResourceLibrary::FromData(const BYTE* data, size_t size)
{
    std::shared_ptr<ResourceLibrary> lib(new ResourceLibrary);
    lib->d_->res = ResourceData::FromData(data, size);
    if (!lib->d_->res) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return lib;
}

std::shared_ptr<ResourceLibrary> ResourceLibrary::Load(const std::string& nativePath)
{
    DWORD error = 0;
    std::unique_ptr<ResourceData> res = ResourceData::Load(nativePath, &error);
    if (!res) {
        SetLastError(error);
        return nullptr;
    }
    std::shared_ptr<ResourceLibrary> lib(new ResourceLibrary);
    lib->d_->res = std::move(res);
    lib->path_ = nativePath;
    return lib;
}

const CString* ResourceLibrary::FindString(UINT id) const { return d_->res->FindString(id); }
const DialogTemplate* ResourceLibrary::FindDialog(UINT id) const { return d_->res->FindDialog(id); }
const std::vector<MenuItemTemplate>* ResourceLibrary::FindMenu(UINT id) const { return d_->res->FindMenu(id); }
const std::vector<ACCEL>* ResourceLibrary::FindAccelerators(UINT id) const { return d_->res->FindAccelerators(id); }
const ToolBarTemplate* ResourceLibrary::FindToolBar(UINT id) const { return d_->res->FindToolBar(id); }
const std::vector<BYTE>* ResourceLibrary::FindBitmap(UINT id) const { return d_->res->FindBitmap(id); }
const std::vector<BYTE>* ResourceLibrary::FindIcon(UINT id) const { return d_->res->FindIcon(id); }
const CursorResource* ResourceLibrary::FindCursor(UINT id) const { return d_->res->FindCursor(id); }

void SetResourceLibrary(std::shared_ptr<ResourceLibrary> lib)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_current = lib.get();
    g_owned = std::move(lib);
}

ResourceLibrary* CurrentResourceLibrary()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_current;
}

BOOL LoadString(CString& s, UINT id)
{
    ResourceLibrary* lib = CurrentResourceLibrary();
    const CString* found = lib ? lib->FindString(id) : nullptr;
    if (!found)
        return FALSE;
    s = *found;
    return TRUE;
}

CString LoadStringOrEmpty(UINT id)
{
    CString s;
    LoadString(s, id);
    return s;
}

} // namespace vx

void AfxSetResourceHandle(HINSTANCE h)
{
    std::lock_guard<std::mutex> lock(vx::g_mutex);
    if (vx::g_owned.get() != h)
        vx::g_owned.reset();
    vx::g_current = h;
}

HINSTANCE AfxGetResourceHandle() { return vx::CurrentResourceLibrary(); }

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax)
{
    vx::ResourceLibrary* lib = hInstance ? hInstance : vx::CurrentResourceLibrary();
    const CString* s = lib ? lib->FindString(uID) : nullptr;
    if (!s || !lpBuffer || cchBufferMax < 1)
        return 0;
    int n = std::min(s->GetLength(), cchBufferMax - 1);
    std::copy_n(static_cast<LPCWSTR>(*s), n, lpBuffer);
    lpBuffer[n] = 0;
    return n;
}

HACCEL LoadAcceleratorsW(HINSTANCE hInstance, UINT id)
{
    vx::ResourceLibrary* lib = hInstance ? hInstance : vx::CurrentResourceLibrary();
    const std::vector<ACCEL>* a = lib ? lib->FindAccelerators(id) : nullptr;
    if (!a || a->empty())
        return nullptr;
    return CreateAcceleratorTableW(a->data(), int(a->size()));
}
