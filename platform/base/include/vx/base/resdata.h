// The data block of a resource library as vxrc writes it (exported by the library as
// vx_resource_data): "VXRS", version 1, then entries of a kind, an id and a body. This reads
// the block with every size checked and decodes its strings; the other kinds' bodies are kept
// for the window layer (platform/ui's ResourceLibrary decodes dialogs, menus and the rest).
// Plain C++, no windows: office add-ins that run inside other programs read their strings
// through it.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vx {

// The kinds of entries.
enum ResourceKind : unsigned {
    kResString = 1,
    kResDialog = 2,
    kResMenu = 3,
    kResAccelerators = 4,
    kResToolBar = 5,
    kResBitmap = 6,
    kResIcon = 7,
    kResCursor = 8,
    kResVersion = 9,
    kResAnimation = 10,
};

// Little-endian reading within a buffer; any overrun clears ok and reads zeros.
class ResourceReader {
public:
    ResourceReader(const BYTE* p, size_t n) : p_(p), n_(n) {}
    bool ok = true;
    bool Need(size_t k);
    unsigned U8();
    unsigned U16();
    uint32_t U32();
    short I16() { return short(uint16_t(U16())); }
    // A u32 length, then that many UTF-16 units.
    CString Str();
    const BYTE* Bytes(size_t k);
    bool AtEnd() const { return i_ == n_; }
    size_t Left() const { return n_ - i_; }

private:
    const BYTE* p_;
    size_t n_;
    size_t i_ = 0;
};

class ResourceData {
public:
    struct Entry {
        unsigned kind = 0;
        UINT id = 0;
        std::vector<BYTE> body;
    };

    ResourceData() = default;
    ~ResourceData();
    ResourceData(const ResourceData&) = delete;
    ResourceData& operator=(const ResourceData&) = delete;

    // Reads a block (copied); nullptr when it is damaged or holds a kind this reader does not
    // know (a newer compiler's).
    static std::unique_ptr<ResourceData> FromData(const BYTE* data, size_t size);
    // dlopen()s the library (kept open as long as the result lives) and reads its block.
    // nullptr when it fails; error then tells why: 126 the file does not load, 127 it exports
    // no block, ERROR_INVALID_DATA the block is damaged.
    static std::unique_ptr<ResourceData> Load(const std::string& nativePath, DWORD* error = nullptr);

    // Null when the id is not there.
    const CString* FindString(UINT id) const;
    // Every entry but the strings, in the block's order.
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::map<UINT, CString> strings_;
    std::vector<Entry> entries_;
    void* handle_ = nullptr;
};

} // namespace vx
