// Image lists: rows of equal-sized images, each with an optional mask, drawn on a CDC; and the
// icons taken out of them or loaded from the resource library.
//
// An image list keeps every image in 32 bits with its mask folded in (a masked-out pixel is
// fully transparent). A bitmap wider than the cell adds one image per whole cell, left to
// right. Handles stay valid until the list is destroyed; a handle of a destroyed list is
// refused by every call, so a control that still holds it draws no images.
#pragma once
#include "vx/base/types.h"
#include "vx/ui/res.h"

#include <memory>
#include <vector>

class CDC;
class CBitmap;
class QImage;

struct HICON__;
using HICON = HICON__*;
struct _IMAGELIST;
using HIMAGELIST = _IMAGELIST*;

// Create flags: ILC_MASK gives each image a mask; the colour flags are kept as the list's
// nominal depth (images are held in 32 bits whatever the depth).
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

// Draw styles. ILD_NORMAL fills the masked-out pixels with the list's background colour
// (CLR_NONE: leaves them, as ILD_TRANSPARENT); ILD_MASK draws the mask: black where the image
// is, white where it is masked out.
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_MASK = 0x0010;
constexpr UINT ILD_IMAGE = 0x0020;

constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

class CImageList {
public:
    CImageList() = default;
    // Destroys the list it holds.
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    // An empty list of cx x cy images (nInitial and nGrow are capacity hints). FALSE for sizes
    // below 1 or above 4096, or when the object already holds a list.
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // A masked list from a bitmap resource of the current library: cells cx wide and as high as
    // the bitmap, pixels of crMask masked out (CLR_NONE: no mask). FALSE when the bitmap is
    // missing or unreadable, or cx is below 1.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL DeleteImageList();
    BOOL Attach(HIMAGELIST hImageList);
    HIMAGELIST Detach();

    int GetImageCount() const;
    // The cell size; FALSE without a list.
    BOOL GetIconSize(int* cx, int* cy) const;
    // Adds the bitmap's cells; the mask bitmap's white pixels are masked out (no mask bitmap:
    // nothing is). The index of the first new image, -1 on failure.
    int Add(CBitmap* pbmImage, CBitmap* pbmMask);
    // Adds the bitmap's cells with the pixels of the colour masked out.
    int Add(CBitmap* pbmImage, COLORREF crMask);
    // Adds an icon scaled to the cell size (its transparent pixels masked out).
    int Add(HICON hIcon);
    BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
    // nImage -1 appends; the index replaced or added, -1 on failure.
    int Replace(int nImage, HICON hIcon);
    // nImage -1 removes every image.
    BOOL Remove(int nImage);
    // Draws the image at the point (logical coordinates; the image is not scaled).
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) const;
    // A new icon of the image (the caller destroys it with DestroyIcon); null for a bad index.
    HICON ExtractIcon(int nImage) const;
    // The previous background colour.
    COLORREF SetBkColor(COLORREF cr);
    COLORREF GetBkColor() const;
};

// The classic free functions.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
int ImageList_Add(HIMAGELIST himl, CBitmap* image, CBitmap* mask);
int ImageList_AddMasked(HIMAGELIST himl, CBitmap* image, COLORREF crMask);
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
inline int ImageList_AddIcon(HIMAGELIST himl, HICON hicon) { return ImageList_ReplaceIcon(himl, -1, hicon); }
BOOL ImageList_Replace(HIMAGELIST himl, int i, CBitmap* image, CBitmap* mask);
BOOL ImageList_Remove(HIMAGELIST himl, int i);
BOOL ImageList_Draw(HIMAGELIST himl, int i, CDC* dc, int x, int y, UINT fStyle);
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);

// Icons. Icons loaded from the library live as long as the process and DestroyIcon leaves
// them; icons made here (ExtractIcon, vx::CreateIconFromImage) are the caller's.
// The ICON resource of the library (null: the current one); null when missing or unreadable.
HICON LoadIconW(HINSTANCE hInstance, UINT id);
#define LoadIcon LoadIconW
BOOL DestroyIcon(HICON hIcon);
// Draws the icon at its own size with its transparency at the logical point.
BOOL DrawIcon(CDC* pDC, int x, int y, HICON hIcon);

namespace vx {
// A new icon of the picture (32 bits with alpha); the caller destroys it.
HICON CreateIconFromImage(const QImage& image);
// The picture of an icon (ARGB32, masked-out pixels transparent); null image for a bad icon.
QImage IconImage(HICON hIcon);
// The image of a list in ARGB32 (masked-out pixels transparent); null image for a bad index.
QImage ImageListImage(HIMAGELIST himl, int i);
// A bitmap resource of the library (null: the current one) as a bitmap; FALSE when missing or
// unreadable.
BOOL LoadBitmapResource(CBitmap& bitmap, UINT id, HINSTANCE hInstance = nullptr);
// Whether the handle is a list that exists.
bool IsImageList(HIMAGELIST himl);
} // namespace vx
