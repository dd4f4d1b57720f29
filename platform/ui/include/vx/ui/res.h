// Resource libraries: the strings, dialog templates, menus, accelerators, tool bars, bitmaps
// and icons that vxrc compiles from resource scripts into lib<Name>.so, found by id.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/wnd.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

struct DialogControl {
    CString className; // "Button", "Edit", "SysListView32" ...
    int id = 0;        // -1 for IDC_STATIC
    CString text;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    DWORD style = 0;
    DWORD exStyle = 0;
};

struct DialogTemplate {
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    DWORD style = 0;
    DWORD exStyle = 0;
    CString caption;
    WORD pointSize = 8;
    CString faceName;
    std::vector<DialogControl> controls;
};

constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;

struct MenuItemTemplate {
    UINT flags = 0; // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED
    UINT id = 0;
    CString text;
    std::vector<MenuItemTemplate> children; // for MF_POPUP
};

struct ToolBarTemplate {
    UINT bitmapId = 0;
    WORD buttonWidth = 0;
    WORD buttonHeight = 0;
    std::vector<UINT> buttons; // 0 is a separator
    std::vector<UINT> styles;  // per button: TBBS_DROPDOWN (0x0008), TBBS_CHECKBOX (0x0002)
};

struct CursorResource {
    POINT hotSpot{0, 0};
    std::vector<BYTE> image; // the image file's bytes
};

class ResourceLibrary {
public:
    // dlopen()s the library and reads its data block; nullptr (last error set) when the file
    // does not load, lacks the block or the block is damaged.
    static std::shared_ptr<ResourceLibrary> Load(const std::string& nativePath);
    // Reads a data block as vxrc writes it (copied); nullptr when it is damaged.
    static std::shared_ptr<ResourceLibrary> FromData(const BYTE* data, size_t size);
    ~ResourceLibrary();
    ResourceLibrary(const ResourceLibrary&) = delete;
    ResourceLibrary& operator=(const ResourceLibrary&) = delete;

    // Null when the id is not there.
    const CString* FindString(UINT id) const;
    const DialogTemplate* FindDialog(UINT id) const;
    const std::vector<MenuItemTemplate>* FindMenu(UINT id) const;
    const std::vector<ACCEL>* FindAccelerators(UINT id) const;
    // The ids of every menu, ascending.
    std::vector<UINT> MenuIds() const;
    const ToolBarTemplate* FindToolBar(UINT id) const;
    // The bytes of the bitmap (BMP file) or icon file.
    const std::vector<BYTE>* FindBitmap(UINT id) const;
    const std::vector<BYTE>* FindIcon(UINT id) const;
    const CursorResource* FindCursor(UINT id) const;
    // The bytes of the animation file (a format QMovie plays).
    const std::vector<BYTE>* FindAnimation(UINT id) const;
    // The version block's (language, code page) pairs in script order; null without a block.
    const std::vector<std::pair<WORD, WORD>>* FindTranslations() const;
    // A text of the version block ("LegalCopyright", "ProductVersion" ...); null when missing.
    const CString* FindVersionValue(std::u16string_view name) const;

    const std::string& Path() const { return path_; }

    struct Data;

private:
    ResourceLibrary();
    std::unique_ptr<Data> d_;
    void* handle_ = nullptr;
    std::string path_;
};

// The library every resource look-up uses (the framework's resource handle); nullptr at start.
// This one keeps the library loaded until it is replaced.
void SetResourceLibrary(std::shared_ptr<ResourceLibrary> lib);
ResourceLibrary* CurrentResourceLibrary();

// CString::LoadString: the string of the current library into s; FALSE (s unchanged) when
// there is no such string.
BOOL LoadString(CString& s, UINT id);
// The string, or an empty one.
CString LoadStringOrEmpty(UINT id);

} // namespace vx

using HINSTANCE = vx::ResourceLibrary*;
// Makes a library the caller keeps alive the current one (null: none).
void AfxSetResourceHandle(HINSTANCE h);
HINSTANCE AfxGetResourceHandle();

// Copies the string into buf (at most size - 1 characters, terminated) and gives the number
// copied; 0 when missing or size < 1. A null instance means the current library.
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
// An accelerator table made from the library's entries (null instance: the current library);
// null when missing. The caller destroys it.
HACCEL LoadAcceleratorsW(HINSTANCE hInstance, UINT id);
