#include "vx/base/resdata.h"

#include "vx/base/error.h"

#include <dlfcn.h>

#include <cstring>

namespace vx {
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

bool Parse(const BYTE* data, size_t size, ResourceData& d)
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

} // namespace

ResourceData::~ResourceData()
{
    if (handle_)
        dlclose(handle_);
}

std::unique_ptr<ResourceData> ResourceData::FromData(const BYTE* data, size_t size)
{
    auto res = std::make_unique<ResourceData>();
    if (!data || !Parse(data, size, *res))
        return nullptr;
    return res;
}

std::unique_ptr<ResourceData> ResourceData::Load(const std::string& nativePath, DWORD* error)
{
    auto fail = [error](DWORD code) {
        if (error)
            *error = code;
        return nullptr;
    };
    void* h = dlopen(nativePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return fail(kErrorModNotFound);
    using Fn = const unsigned char* (*)(size_t*);
    auto fn = reinterpret_cast<Fn>(dlsym(h, "vx_resource_data"));
    size_t size = 0;
    const unsigned char* data = fn ? fn(&size) : nullptr;
    std::unique_ptr<ResourceData> res = data ? FromData(data, size) : nullptr;
    if (!res) {
        dlclose(h);
        return fail(fn ? ERROR_INVALID_DATA : kErrorProcNotFound);
    }
    res->handle_ = h;
    if (error)
        *error = 0;
    return res;
}

const CString* ResourceData::FindString(UINT id) const { return FindIn(strings, id); }
const DialogTemplate* ResourceData::FindDialog(UINT id) const { return FindIn(dialogs, id); }
const std::vector<MenuItemTemplate>* ResourceData::FindMenu(UINT id) const { return FindIn(menus, id); }
const std::vector<ACCEL>* ResourceData::FindAccelerators(UINT id) const { return FindIn(accels, id); }
const ToolBarTemplate* ResourceData::FindToolBar(UINT id) const { return FindIn(toolbars, id); }
const std::vector<BYTE>* ResourceData::FindBitmap(UINT id) const { return FindIn(bitmaps, id); }
const std::vector<BYTE>* ResourceData::FindIcon(UINT id) const { return FindIn(icons, id); }
const CursorResource* ResourceData::FindCursor(UINT id) const { return FindIn(cursors, id); }

} // namespace vx
