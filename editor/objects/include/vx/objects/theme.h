// Background themes: decorative pictures of the outside theme library (libVxBackdrop.so in the
// program folder) that the editor draws around the label for some media. CBkgrTheme picks the
// library's theme set for a sheet's printer, lists, names, measures and draws its themes.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/menu.h"

#include <utility>
#include <vector>

class CCmdUI;
class CComboBox;
class CDC;
class CLayoutSheet;

// One theme of a fixture set: tests fill vx::BackgroundThemeSet, which then answers in place
// of the library.
struct VxBkgrThemeEntry {
    VxBkgrThemeEntry() = default;
    VxBkgrThemeEntry(int theme, CString text, DWORD themeFlags, std::vector<DWORD> media)
        : id(theme), name(std::move(text)), flags(themeFlags), formats(std::move(media))
    {
    }

    int id = 0;
    CString name;
    DWORD flags = 0;
    // The media the theme is the sheet theme of.
    std::vector<DWORD> formats;
    RECT drawRect{};
    RECT insideRect{};
    bool hasRects = false;
    // The picture as a BMP file image; empty: none.
    std::vector<BYTE> picture;
};

namespace vx {
// The fixture sets 0 and 1. While either holds a theme they stand for the library.
std::vector<VxBkgrThemeEntry>& BackgroundThemeSet(int set);
} // namespace vx

// Texts of theme names in inches and the metric texts shown for them, replaced in this order.
struct VxThemeSizeName {
    const char16_t* inch;
    const char16_t* metric;
};
extern const VxThemeSizeName ThemeSizeNames[9];

// Theme flag bits.
constexpr DWORD VX_THEME_KIND_MASK = 0xF;
constexpr DWORD VX_THEME_CENTRE_X = 0x10;
constexpr DWORD VX_THEME_RIGHT = 0x20;
constexpr DWORD VX_THEME_CENTRE_Y = 0x100;
constexpr DWORD VX_THEME_BOTTOM = 0x200;
constexpr DWORD VX_THEME_NOT_WITH_LABEL = 0x1000;
constexpr DWORD VX_THEME_MEDIA_THEME = 0x2000;

// The theme set that suits the paper's printer, open for the object's life.
class CBkgrTheme {
public:
    explicit CBkgrTheme(const CLayoutSheet& paper);
    virtual ~CBkgrTheme() = default;
    CBkgrTheme(const CBkgrTheme&) = delete;
    CBkgrTheme& operator=(const CBkgrTheme&) = delete;

    // -1 when the paper's printer has no themes.
    int GetSetIndex() const { return m_set; }
    int GetCount() const;
    // 1-based; 0 below 1 or without a set.
    int GetThemeID(int position) const;
    BOOL HasTheme(int theme) const;
    // The library's theme for the medium when its flags have 0x2000; else the fallback (0
    // without a set).
    int GetSheetTheme(DWORD media, int fallback) const;
    int GetFormatTheme(DWORD format, int fallback) const { return GetSheetTheme(format, fallback); }
    DWORD GetThemeFlags(int theme) const;
    // The name, trimmed; with metric the inch sizes become metric ones (ThemeSizeNames).
    CString GetThemeName(int theme, BOOL metric) const;
    // Width and height of the picture's rectangle; (0, 0) when unknown.
    CSize GetThemeSize(int theme) const;
    // Where the label sits inside the picture, by the theme's alignment flags.
    CPoint GetThemeOffset(int theme, const RECT& sheet) const;
    // The picture's rectangle where DrawTheme puts it around the sheet; FALSE when unknown.
    BOOL GetThemeDrawRect(int theme, const RECT& sheet, RECT& draw) const;
    // Draws the picture (moved by the offset when a sheet rectangle is given) where it meets
    // the clip rectangle, the transparent colour keyed out.
    void DrawTheme(CDC* dc, int theme, const RECT* sheet, const RECT& clip, COLORREF transparent) const;
    // Empties the combo, adds the string (item data 0) and each named theme; selects the
    // current one, else the first item.
    void FillThemeCombo(CComboBox* combo, int current, UINT stringId) const;

private:
    int m_set = -1;
};

// The area inside the theme's picture where the label goes; FALSE when the theme has none.
BOOL GetBkgrThemeInsideRect(int theme, RECT& inside);

// Kind (flags AND 0xF), "not drawn with the label" (0x1000) and "a medium's own theme"
// (0x2000) of a theme.
void GetBkgrThemeFlags(int theme, DWORD* kind, DWORD* notWithLabel, DWORD* mediaTheme);

// The update of one menu item that names its menu (for callers that hold the menu).
class CMenuItemCmdUI : public CMenuCmdUI {
public:
    CMenuItemCmdUI(HMENU menu, UINT index) : CMenuCmdUI(menu, index), m_hItemMenu(menu) {}
    HMENU m_hItemMenu;
};

// Replaces the theme items of the command's menu, from the command's position on, by a first
// item with the string and one item per named theme of the set (ids counting on from the
// command's), the current theme checked as a radio item. Outside a menu the item is only
// enabled and checked while no theme is current.
void BuildBackgroundThemeMenu(CBkgrTheme& set, CCmdUI* cmd, int current, UINT firstString);
