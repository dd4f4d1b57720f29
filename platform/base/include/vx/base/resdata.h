// The contents of a resource library as vxrc writes them (a data block exported by the
// library as vx_resource_data): strings, dialog templates, menus, accelerators, tool bars,
// bitmaps, icons and cursors by id. Plain C++, no windows: office add-ins that run inside other
// programs read their strings through it, and platform/ui's ResourceLibrary builds on it.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A keyboard accelerator: key -> command id.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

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

class ResourceData {
public:
    ResourceData() = default;
    ~ResourceData();
    ResourceData(const ResourceData&) = delete;
    ResourceData& operator=(const ResourceData&) = delete;

    // Reads a data block (copied) with every size checked; nullptr when it is damaged or of a
    // kind this reader does not know.
    static std::unique_ptr<ResourceData> FromData(const BYTE* data, size_t size);
    // dlopen()s the library (kept open as long as the result lives) and reads its block.
    // nullptr when it fails; error then tells why: 126 the file does not load, 127 it exports
    // no block, ERROR_INVALID_DATA the block is damaged.
    static std::unique_ptr<ResourceData> Load(const std::string& nativePath, DWORD* error = nullptr);

    // Null when the id is not there.
    const CString* FindString(UINT id) const;
    const DialogTemplate* FindDialog(UINT id) const;
    const std::vector<MenuItemTemplate>* FindMenu(UINT id) const;
    const std::vector<ACCEL>* FindAccelerators(UINT id) const;
    const ToolBarTemplate* FindToolBar(UINT id) const;
    // The bytes of the bitmap (BMP file) or icon file.
    const std::vector<BYTE>* FindBitmap(UINT id) const;
    const std::vector<BYTE>* FindIcon(UINT id) const;
    const CursorResource* FindCursor(UINT id) const;

    std::map<UINT, CString> strings;
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, std::vector<MenuItemTemplate>> menus;
    std::map<UINT, std::vector<ACCEL>> accels;
    std::map<UINT, ToolBarTemplate> toolbars;
    std::map<UINT, std::vector<BYTE>> bitmaps;
    std::map<UINT, std::vector<BYTE>> icons;
    std::map<UINT, CursorResource> cursors;

private:
    void* handle_ = nullptr;
};

} // namespace vx
