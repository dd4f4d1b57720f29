/*
 * Parses a little-endian resource blob, given in memory or exported by a shared library, into
 * strings looked up by id and raw byte entries. Reads go through a cursor whose failure flag
 * sticks: after one short read the rest yield zero, null or an empty string, so the parser can
 * read several fields before testing. Loading opens the library, parses its bytes and then gives
 * the library handle to the result, whose destructor closes it.
 */
#include "vx/base/resdata.h"

#include "vx/base/error.h"

#include <dlfcn.h>

#include <cstring>

namespace vx {
namespace {

// The classic codes of a module that does not load and of a missing entry point.
constexpr DWORD kErrorModNotFound = 126;
constexpr DWORD kErrorProcNotFound = 127;

} // namespace

bool ResourceReader::Need(size_t k)
{
    // Comparing with the remainder avoids i_ + k, which could wrap for a huge k.
    if (!ok || n_ - i_ < k) {
        ok = false;
        return false;
    }
    return true;
}

unsigned ResourceReader::U8()
{
    return Need(1) ? p_[i_++] : 0;
}

unsigned ResourceReader::U16()
{
    if (!Need(2))
        return 0;
    unsigned v = p_[i_] | (unsigned(p_[i_ + 1]) << 8);
    i_ += 2;
    return v;
}

uint32_t ResourceReader::U32()
{
    // Two statements fix the order: the low half must be consumed before the high one.
    uint32_t lo = U16();
    return lo | (uint32_t(U16()) << 16);
}

CString ResourceReader::Str()
{
    uint32_t len = U32();
    // The length counts 16-bit units, so this bound stops a corrupt value before it sizes the
    // allocation.
    if (!ok || len > (n_ - i_) / 2) {
        ok = false;
        return CString();
    }
    std::u16string s(len, u'\0');
    for (auto& c : s)
        c = char16_t(U16());
    return CString(s.c_str(), int(len));
}

const BYTE* ResourceReader::Bytes(size_t k)
{
    if (!Need(k))
        return nullptr;
    // Points into the caller's buffer, not a copy.
    const BYTE* r = p_ + i_;
    i_ += k;
    return r;
}

ResourceData::~ResourceData()
{
    if (handle_)
        dlclose(handle_);
}

std::unique_ptr<ResourceData> ResourceData::FromData(const BYTE* data, size_t size)
{
    if (!data)
        return nullptr;
    auto res = std::make_unique<ResourceData>();
    ResourceReader r(data, size);
    const BYTE* magic = r.Bytes(4);
    if (!magic || std::memcmp(magic, "VXRS", 4) != 0 || r.U32() != 1)
        return nullptr;
    const uint32_t count = r.U32();
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        const unsigned kind = r.U16();
        const UINT id = r.U32();
        const uint32_t len = r.U32();
        const BYTE* body = r.Bytes(len);
        if (!body || kind < kResString || kind > kResAnimation)
            return nullptr;
        if (kind == kResString) {
            if (len % 2)
                return nullptr;
            // Assembled bytewise, since the body may sit at an odd address.
            std::u16string s(len / 2, u'\0');
            for (size_t k = 0; k < s.size(); ++k)
                s[k] = char16_t(body[2 * k] | (body[2 * k + 1] << 8));
            res->strings_[id] = CString(s.c_str(), int(s.size()));
        } else {
            res->entries_.push_back({kind, id, std::vector<BYTE>(body, body + len)});
        }
    }
    // Leftover bytes after the last entry reject the whole blob.
    if (!r.ok || !r.AtEnd())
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
        // The result does not own the handle yet, so failure closes it here.
        dlclose(h);
        return fail(fn ? ERROR_INVALID_DATA : kErrorProcNotFound);
    }
    res->handle_ = h;
    if (error)
        *error = 0;
    return res;
}

const CString* ResourceData::FindString(UINT id) const
{
    auto it = strings_.find(id);
    return it == strings_.end() ? nullptr : &it->second;
}

} // namespace vx
