// Pop-up menus whose items draw themselves: a picture beside each choice (CEffectMenu) or a
// plain text (CMenuEx), a dot marking the current choice. An item's command id is also the
// id of its string; the item data word holds the picture index (bits 0-15) and the mark
// (bit 19). Shown, the menus draw their items themselves: the window layer hands them the
// measure-item and draw-item records of items their owner window leaves alone.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/menu.h"

#include <memory>

class CImageList;
class QImage;
class QRect;

constexpr DWORD VX_MENU_MARK = 0x80000;

class CEffectMenu : public CMenu {
public:
    // The pictures come from a bitmap of count cells, never mirrored.
    CEffectMenu(int count, UINT bitmapId);
    ~CEffectMenu() override;
    // The short text: the part of the string after its first line break (empty without one).
    static CString ItemText(UINT id);
    SIZE MeasureItem(UINT id) const;
    // The item drawn into its rectangle of the image (selected: highlight colours; rtl: mirrored
    // within the rectangle, the picture and the text not turned over).
    void DrawItem(QImage& image, const QRect& rect, UINT id, DWORD data, bool selected, bool rtl = false) const;
    // The shown menu's items: mirrored when their DC is right to left or the main frame is.
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    CImageList& ImageList() { return *m_pImages; }

private:
    std::unique_ptr<CImageList> m_pImages;
};

class CMenuEx : public CMenu {
public:
    // The whole string.
    static CString ItemText(UINT id);
    SIZE MeasureItem(UINT id) const;
    // As the effect menu's, without a picture; mirrored in a right-to-left DC.
    void DrawItem(QImage& image, const QRect& rect, UINT id, DWORD data, bool selected, bool rtl = false) const;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;
};
