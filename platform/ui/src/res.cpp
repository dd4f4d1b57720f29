#include "vx/ui/res.h"

#include "vx/base/error.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace vx {

struct ResourceLibrary::Data {
    std::map<UINT, CString> strings;
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, std::vector<MenuItemTemplate>> menus;
    std::map<UINT, std::vector<ACCEL>> accels;
    std::map<UINT, ToolBarTemplate> toolbars;
    std::map<UINT, std::vector<BYTE>> bitmaps;
    std::map<UINT, std::vector<BYTE>> icons;
    std::map<UINT, CursorResource> cursors;
    std::vector<std::pair<WORD, WORD>> translations;
    bool hasVersion = false;
};

namespace {

// The classic codes of a module that does not load and of a missing entry point.
constexpr DWORD kErrorModNotFound = 126;
constexpr DWORD kErrorProcNotFound = 127;

// Reads the block with every size checked; any overrun marks it bad.
class Reader {
public:
    Reader(const BYTE* p, size_t n) : p_(p), n_(n) {}
    bool ok = true;
    bool Need(size_t k)
    {
        if (!ok || n_ - i_ < k) {
            ok = false;
            return false;
        }
        return true;
    }
    unsigned U8() { return Need(1) ? p_[i_++] : 0; }
    unsigned U16()
    {
        if (!Need(2))
            return 0;
        unsigned v = p_[i_] | (unsigned(p_[i_ + 1]) << 8);
        i_ += 2;
        return v;
    }
    uint32_t U32()
    {
        uint32_t lo = U16();
        return lo | (uint32_t(U16()) << 16);
    }
    short I16() { return short(uint16_t(U16())); }
    CString Str()
    {
        uint32_t len = U32();
        if (!ok || len > (n_ - i_) / 2) {
            ok = false;
            return CString();
        }
        std::u16string s(len, u'\0');
        for (auto& c : s)
            c = char16_t(U16());
        return CString(s.c_str(), int(len));
    }
    const BYTE* Bytes(size_t k)
    {
        if (!Need(k))
            return nullptr;
        const BYTE* r = p_ + i_;
        i_ += k;
        return r;
    }
    bool AtEnd() const { return i_ == n_; }

private:
    const BYTE* p_;
    size_t n_;
    size_t i_ = 0;
};

bool ReadMenu(Reader& r, std::vector<MenuItemTemplate>& items, int depth)
{
    if (depth > 32)
        return false;
    unsigned count = r.U16();
    for (unsigned i = 0; i < count && r.ok; ++i) {
        MenuItemTemplate m;
        m.flags = r.U16();
        m.id = r.U32();
        m.text = r.Str();
        if ((m.flags & MF_POPUP) && !ReadMenu(r, m.children, depth + 1))
            return false;
        items.push_back(std::move(m));
    }
    return r.ok;
}

bool Parse(const BYTE* data, size_t size, ResourceLibrary::Data& d)
{
    Reader r(data, size);
    const BYTE* magic = r.Bytes(4);
    if (!magic || std::memcmp(magic, "VXRS", 4) != 0 || r.U32() != 1)
        return false;
    uint32_t count = r.U32();
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        unsigned kind = r.U16();
        UINT id = r.U32();
        uint32_t len = r.U32();
        const BYTE* body = r.Bytes(len);
        if (!body)
            return false;
        Reader b(body, len);
        switch (kind) {
        case 1: {
            if (len % 2)
                return false;
            std::u16string s(len / 2, u'\0');
            for (auto& c : s)
                c = char16_t(b.U16());
            d.strings[id] = CString(s.c_str(), int(s.size()));
            break;
        }
        case 2: {
            DialogTemplate t;
            t.x = b.I16(); t.y = b.I16(); t.cx = b.I16(); t.cy = b.I16();
            t.style = b.U32();
            t.exStyle = b.U32();
            t.caption = b.Str();
            t.pointSize = WORD(b.U16());
            t.faceName = b.Str();
            unsigned n = b.U16();
            for (unsigned k = 0; k < n && b.ok; ++k) {
                DialogControl c;
                c.className = b.Str();
                c.id = int(b.U32());
                c.text = b.Str();
                c.x = b.I16(); c.y = b.I16(); c.cx = b.I16(); c.cy = b.I16();
                c.style = b.U32();
                c.exStyle = b.U32();
                t.controls.push_back(std::move(c));
            }
            d.dialogs[id] = std::move(t);
            break;
        }
        case 3: {
            std::vector<MenuItemTemplate> items;
            if (!ReadMenu(b, items, 0))
                return false;
            d.menus[id] = std::move(items);
            break;
        }
        case 4: {
            std::vector<ACCEL> a;
            unsigned n = b.U16();
            for (unsigned k = 0; k < n && b.ok; ++k) {
                ACCEL e;
                e.fVirt = BYTE(b.U8());
                e.key = WORD(b.U16());
                e.cmd = WORD(b.U16());
                a.push_back(e);
            }
            d.accels[id] = std::move(a);
            break;
        }
        case 5: {
            ToolBarTemplate t;
            t.bitmapId = b.U32();
            t.buttonWidth = WORD(b.U16());
            t.buttonHeight = WORD(b.U16());
            unsigned n = b.U16();
            for (unsigned k = 0; k < n && b.ok; ++k) {
                uint32_t v = b.U32();
                t.buttons.push_back(v & 0xFFFF);
                t.styles.push_back(v >> 16);
            }
            d.toolbars[id] = std::move(t);
            break;
        }
        case 6:
        case 7:
            (kind == 6 ? d.bitmaps : d.icons)[id].assign(body, body + len);
            b.Bytes(len);
            break;
        case 8: {
            CursorResource c;
            c.hotSpot.x = LONG(b.U16());
            c.hotSpot.y = LONG(b.U16());
            if (!b.ok)
                return false;
            const size_t rest = len - 4;
            const BYTE* img = b.Bytes(rest);
            c.image.assign(img, img + rest);
            d.cursors[id] = std::move(c);
            break;
        }
        case 9: {
            unsigned n = b.U16();
            for (unsigned k = 0; k < n && b.ok; ++k) {
                const WORD language = WORD(b.U16());
                const WORD page = WORD(b.U16());
                d.translations.emplace_back(language, page);
            }
            d.hasVersion = true;
            break;
        }
        default:
            return false; // a kind this reader does not know: a newer compiler or damage
        }
        if (!b.ok || !b.AtEnd())
            return false;
    }
    return r.ok && r.AtEnd();
}

template <class M>
auto FindIn(const M& m, UINT id) -> const typename M::mapped_type*
{
    auto it = m.find(id);
    return it == m.end() ? nullptr : &it->second;
}

std::mutex g_mutex;
std::shared_ptr<ResourceLibrary> g_owned;
ResourceLibrary* g_current = nullptr;

} // namespace

ResourceLibrary::ResourceLibrary() : d_(std::make_unique<Data>()) {}

ResourceLibrary::~ResourceLibrary()
{
    if (handle_)
        dlclose(handle_);
}

std::shared_ptr<ResourceLibrary> ResourceLibrary::FromData(const BYTE* data, size_t size)
{
    std::shared_ptr<ResourceLibrary> lib(new ResourceLibrary);
    if (!data || !Parse(data, size, *lib->d_)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return lib;
}

std::shared_ptr<ResourceLibrary> ResourceLibrary::Load(const std::string& nativePath)
{
    void* h = dlopen(nativePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        SetLastError(kErrorModNotFound);
        return nullptr;
    }
    using Fn = const unsigned char* (*)(size_t*);
    auto fn = reinterpret_cast<Fn>(dlsym(h, "vx_resource_data"));
    size_t size = 0;
    const unsigned char* data = fn ? fn(&size) : nullptr;
    std::shared_ptr<ResourceLibrary> lib = data ? FromData(data, size) : nullptr;
    if (!lib) {
        dlclose(h);
        SetLastError(fn ? ERROR_INVALID_DATA : kErrorProcNotFound);
        return nullptr;
    }
    lib->handle_ = h;
    lib->path_ = nativePath;
    return lib;
}

const CString* ResourceLibrary::FindString(UINT id) const { return FindIn(d_->strings, id); }
const DialogTemplate* ResourceLibrary::FindDialog(UINT id) const { return FindIn(d_->dialogs, id); }
const std::vector<MenuItemTemplate>* ResourceLibrary::FindMenu(UINT id) const { return FindIn(d_->menus, id); }
const std::vector<ACCEL>* ResourceLibrary::FindAccelerators(UINT id) const { return FindIn(d_->accels, id); }
const ToolBarTemplate* ResourceLibrary::FindToolBar(UINT id) const { return FindIn(d_->toolbars, id); }
const std::vector<BYTE>* ResourceLibrary::FindBitmap(UINT id) const { return FindIn(d_->bitmaps, id); }
const std::vector<BYTE>* ResourceLibrary::FindIcon(UINT id) const { return FindIn(d_->icons, id); }
const CursorResource* ResourceLibrary::FindCursor(UINT id) const { return FindIn(d_->cursors, id); }

const std::vector<std::pair<WORD, WORD>>* ResourceLibrary::FindTranslations() const
{
    return d_->hasVersion ? &d_->translations : nullptr;
}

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
