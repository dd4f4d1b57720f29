/*
 * Turns a compiled block of UI resources into tables looked up by id, and loads strings and
 * accelerator tables from them. FromData and Load read the block, pass it to Decode and return a
 * library only when every entry has decoded exactly to its end, so callers don't meet a partly
 * filled one. The library in use for the process sits in two globals behind one mutex:
 * SetResourceLibrary sets it with ownership, AfxSetResourceHandle without. The load functions at
 * the end fall back to it when their handle is null.
 */
#include "vx/ui/res.h"

#include "vx/base/error.h"
#include "vx/base/resdata.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace vx {

// Find methods return pointers into these containers, so a result is good only as long as its
// library lives. Decode fills them before the library is handed out.
struct ResourceLibrary::Data {
    // The block as read (with its strings); it keeps the library loaded.
    std::unique_ptr<ResourceData> raw;
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, std::vector<MenuItemTemplate>> menus;
    std::map<UINT, std::vector<ACCEL>> accels;
    std::map<UINT, ToolBarTemplate> toolbars;
    std::map<UINT, std::vector<BYTE>> bitmaps;
    std::map<UINT, std::vector<BYTE>> icons;
    std::map<UINT, CursorResource> cursors;
    std::map<UINT, std::vector<BYTE>> animations;
    std::vector<std::pair<WORD, WORD>> translations;
    std::vector<std::pair<CString, CString>> versionValues;
    // Set even when the version entry lists no languages, which lets FindTranslations tell an
    // empty list from no version entry.
    bool hasVersion = false;
};

namespace {

using Reader = ResourceReader;

// Reads a counted list of items. The children of a popup follow its text directly as another
// counted list, hence the recursion. On failure the list may be partly filled, and Decode then
// gives up the whole block.
bool ReadMenu(Reader& r, std::vector<MenuItemTemplate>& items, int depth)
{
    // The top list has depth 0, so 33 nested levels pass and the next fails. The bound keeps a
    // damaged block from using up the stack.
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

// Decodes the entries of a block the base layer has read; false when one is damaged.
bool Decode(ResourceLibrary::Data& d)
{
    for (const ResourceData::Entry& e : d.raw->Entries()) {
        const unsigned kind = e.kind;
        const UINT id = e.id;
        const uint32_t len = uint32_t(e.body.size());
        const BYTE* body = e.body.data();
        // Each entry gets a reader over its own body, so a bad count in one entry can't run on
        // into the next.
        Reader b(body, len);
        switch (kind) {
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
            // A repeated id replaces the earlier entry. The template may be half read here; the
            // check after the switch then rejects the block.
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
                // One value holds two: 0x00020065 gives button 0x65 and style 2. Both lists grow
                // together, so the same index fits both.
                t.buttons.push_back(v & 0xFFFF);
                t.styles.push_back(v >> 16);
            }
            d.toolbars[id] = std::move(t);
            break;
        }
        case 6:
        case 7:
            (kind == 6 ? d.bitmaps : d.icons)[id].assign(body, body + len);
            // The bytes were copied straight from the body; this only moves the reader on, or the
            // end check after the switch would fail.
            b.Bytes(len);
            break;
        case 8: {
            CursorResource c;
            c.hotSpot.x = LONG(b.U16());
            c.hotSpot.y = LONG(b.U16());
            // Must come before the subtraction below: for a body shorter than the 4 hot spot
            // bytes, len - 4 would wrap to a huge size.
            if (!b.ok)
                return false;
            const size_t rest = len - 4;
            const BYTE* img = b.Bytes(rest);
            c.image.assign(img, img + rest);
            d.cursors[id] = std::move(c);
            break;
        }
        case kResAnimation:
            d.animations[id].assign(body, body + len);
            b.Bytes(len);
            break;
        case 9: {
            unsigned n = b.U16();
            for (unsigned k = 0; k < n && b.ok; ++k) {
                const WORD language = WORD(b.U16());
                const WORD page = WORD(b.U16());
                // Pairs are appended, so a second version entry would add to the first instead of
                // replacing it as in the maps.
                d.translations.emplace_back(language, page);
            }
            // Blocks of older scripts end after their languages.
            if (b.ok && !b.AtEnd()) {
                unsigned values = b.U16();
                for (unsigned k = 0; k < values && b.ok; ++k) {
                    CString name = b.Str();
                    CString text = b.Str();
                    d.versionValues.emplace_back(std::move(name), std::move(text));
                }
            }
            d.hasVersion = true;
            break;
        }
        default:
            return false; // a kind this reader does not know: a newer compiler or damage
        }
        // Bytes left over count as damage just as a short read does: either way the body does not
        // have the layout expected here.
        if (!b.ok || !b.AtEnd())
            return false;
    }
    return true;
}

// Null for an unknown id. The result points into the map itself; nothing is copied.
template <class M>
auto FindIn(const M& m, UINT id) -> const typename M::mapped_type*
{
    auto it = m.find(id);
    return it == m.end() ? nullptr : &it->second;
}

// Guards both pointers below, which have to change together.
std::mutex g_mutex;
// Keeps the current library alive if it was set with ownership; empty while a caller of
// AfxSetResourceHandle owns it.
std::shared_ptr<ResourceLibrary> g_owned;
ResourceLibrary* g_current = nullptr;

} // namespace

ResourceLibrary::ResourceLibrary() : d_(std::make_unique<Data>()) {}

ResourceLibrary::~ResourceLibrary() = default;

std::shared_ptr<ResourceLibrary> ResourceLibrary::FromData(const BYTE* data, size_t size)
{
    std::shared_ptr<ResourceLibrary> lib(new ResourceLibrary);
    lib->d_->raw = ResourceData::FromData(data, size);
    if (!lib->d_->raw || !Decode(*lib->d_)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return lib;
}

// Failure leaves a reason in the last error: the loader's own code if the block could not be read,
// ERROR_INVALID_DATA if it was read but did not decode.
std::shared_ptr<ResourceLibrary> ResourceLibrary::Load(const std::string& nativePath)
{
    DWORD error = 0;
    std::shared_ptr<ResourceLibrary> lib(new ResourceLibrary);
    lib->d_->raw = ResourceData::Load(nativePath, &error);
    if (!lib->d_->raw) {
        SetLastError(error);
        return nullptr;
    }
    if (!Decode(*lib->d_)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    lib->path_ = nativePath;
    return lib;
}

// Strings are looked up in the raw block; Decode makes no table of them.
const CString* ResourceLibrary::FindString(UINT id) const { return d_->raw->FindString(id); }
const DialogTemplate* ResourceLibrary::FindDialog(UINT id) const { return FindIn(d_->dialogs, id); }
const std::vector<MenuItemTemplate>* ResourceLibrary::FindMenu(UINT id) const { return FindIn(d_->menus, id); }
const std::vector<ACCEL>* ResourceLibrary::FindAccelerators(UINT id) const { return FindIn(d_->accels, id); }

std::vector<UINT> ResourceLibrary::MenuIds() const
{
    // Ids come out in ascending order, as the map keeps them.
    std::vector<UINT> ids;
    for (const auto& [id, menu] : d_->menus)
        ids.push_back(id);
    return ids;
}
const ToolBarTemplate* ResourceLibrary::FindToolBar(UINT id) const { return FindIn(d_->toolbars, id); }
const std::vector<BYTE>* ResourceLibrary::FindBitmap(UINT id) const { return FindIn(d_->bitmaps, id); }
const std::vector<BYTE>* ResourceLibrary::FindIcon(UINT id) const { return FindIn(d_->icons, id); }
const CursorResource* ResourceLibrary::FindCursor(UINT id) const { return FindIn(d_->cursors, id); }
const std::vector<BYTE>* ResourceLibrary::FindAnimation(UINT id) const { return FindIn(d_->animations, id); }

const std::vector<std::pair<WORD, WORD>>* ResourceLibrary::FindTranslations() const
{
    return d_->hasVersion ? &d_->translations : nullptr;
}

// Searches in block order, so the first of several equal names wins.
const CString* ResourceLibrary::FindVersionValue(std::u16string_view name) const
{
    for (const auto& [n, text] : d_->versionValues)
        if (n.View() == name)
            return &text;
    return nullptr;
}

void SetResourceLibrary(std::shared_ptr<ResourceLibrary> lib)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Taken before the move, which leaves lib empty.
    g_current = lib.get();
    g_owned = std::move(lib);
}

// The lock covers only the reading of the pointer. The caller gets no share in the library and
// relies on its owner to keep it.
ResourceLibrary* CurrentResourceLibrary()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_current;
}

// Leaves s untouched when the id or the library is missing; LoadStringOrEmpty relies on this.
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
    // Setting the handle that is already owned keeps ownership, so a caller may read the handle
    // and set it back. Another handle, or null, drops the owned library.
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
    // One place is kept for the terminator: 8 characters into a buffer of 5 copy 4 and return 4.
    int n = std::min(s->GetLength(), cchBufferMax - 1);
    std::copy_n(static_cast<LPCWSTR>(*s), n, lpBuffer);
    lpBuffer[n] = 0;
    return n;
}

HACCEL LoadAcceleratorsW(HINSTANCE hInstance, UINT id)
{
    vx::ResourceLibrary* lib = hInstance ? hInstance : vx::CurrentResourceLibrary();
    const std::vector<ACCEL>* a = lib ? lib->FindAccelerators(id) : nullptr;
    // An empty table gives null, just like a missing one.
    if (!a || a->empty())
        return nullptr;
    return CreateAcceleratorTableW(a->data(), int(a->size()));
}
