/*
 * Stores image lists and icons as ARGB32 pictures and draws them through a CDC. Bitmaps are cut
 * into list cells by Cells, and icons are fitted to a cell by IconCell. A list handle is looked up
 * in the set behind Live before it is used, and the CImageList methods forward to the free
 * functions. Icons live in one IconStore, which separates those cached per resource from those a
 * caller must destroy. Each lock covers only its own set or cache, so a list must not be changed
 * or destroyed on one thread while another uses it.
 */
#include "vx/ui/imagelist.h"

#include "icon_internal.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include <map>
#include <mutex>
#include <set>

struct _IMAGELIST {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int grow = 1;
    // CLR_NONE means no background, so drawing blends the cell over what is already there.
    COLORREF bk = CLR_NONE;
    // No separate mask is kept: alpha 0 marks a masked-out pixel, and ILD_MASK drawing rebuilds
    // the mask from it.
    std::vector<QImage> images; // ARGB32, cx x cy
};

namespace {

// Limit for each side of a cell; at 4 bytes a pixel, one cell of 4096 x 4096 already takes 64 MB.
constexpr int kMaxCell = 4096;

// Built on first call, so it is ready even for a list created during another file's static
// initialisation.
std::mutex& LiveMutex()
{
    static std::mutex m;
    return m;
}
std::set<HIMAGELIST>& Live()
{
    static std::set<HIMAGELIST> s;
    return s;
}

// Compares the pointer value without reading through it, so null and already destroyed handles
// both come back as null. The lock ends with the call and does not keep the list alive for the
// caller.
HIMAGELIST Checked(HIMAGELIST h)
{
    std::lock_guard<std::mutex> g(LiveMutex());
    return h && Live().count(h) ? h : nullptr;
}

// COLORREF has red in its low byte and QRgb has blue there, so the channels swap: 0x000000FF
// becomes 0xFFFF0000, with alpha set to opaque.
QRgb ToRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The image and mask bitmaps as ARGB32 cells of the list; false when they do not fit.
bool Cells(const _IMAGELIST& l, const QImage& src, const QImage* mask, COLORREF crMask, std::vector<QImage>& out)
{
    // A source narrower than one cell is refused, which makes n at least 1 below;
    // ImageList_Replace relies on that when it takes the first cell.
    if (src.isNull() || src.height() < 1 || src.width() < l.cx)
        return false;
    const bool masked = (l.flags & ILC_MASK) != 0;
    QImage all = src.convertToFormat(QImage::Format_ARGB32);
    QImage m;
    if (mask && !mask->isNull())
        m = mask->convertToFormat(QImage::Format_RGB32);
    // Only whole cells count: a strip 50 wide with cx 16 gives 3 cells, and the last 2 columns are
    // dropped.
    const int n = all.width() / l.cx;
    // A taller source is cut at cy; a shorter one leaves the lower rows of the cell as filled
    // below.
    const int h = std::min(all.height(), l.cy);
    for (int c = 0; c < n; ++c) {
        QImage cell(l.cx, l.cy, QImage::Format_ARGB32);
        // Rows the source does not reach stay transparent in a masked list and opaque black in an
        // unmasked one.
        cell.fill(masked ? 0u : 0xFF000000u);
        for (int y = 0; y < h; ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(all.constScanLine(y)) + c * l.cx;
            // The mask may be smaller than the image: pixels beyond its rows or columns are not
            // masked out by it.
            const QRgb* ms = (!m.isNull() && y < m.height()) ? reinterpret_cast<const QRgb*>(m.constScanLine(y)) : nullptr;
            auto* d = reinterpret_cast<QRgb*>(cell.scanLine(y));
            for (int x = 0; x < l.cx; ++x) {
                QRgb p = s[x];
                bool out_ = false;
                if (masked) {
                    if (ms) {
                        const int mx = c * l.cx + x;
                        // White in the mask means transparent. The mask is laid out like the image
                        // strip, so cell 2 of a 16-wide list starts at mask column 32.
                        out_ = mx < m.width() && (ms[mx] & 0xFFFFFF) == 0xFFFFFF;
                    } else if (crMask != CLR_NONE) {
                        // Alpha is left out of the comparison, so only the colour has to match the
                        // key.
                        out_ = (p & 0xFFFFFF) == (ToRgb(crMask) & 0xFFFFFF);
                    }
                }
                // Only 32-bit lists keep an alpha channel of their own.
                if (!(l.flags & ILC_COLOR32) || !src.hasAlphaChannel())
                    p |= 0xFF000000u;
                d[x] = out_ ? 0u : p;
            }
        }
        out.push_back(std::move(cell));
    }
    return n > 0;
}

QImage IconCell(const _IMAGELIST& l, HICON icon)
{
    QImage pic = vx::IconImage(icon);
    if (pic.isNull())
        return {};
    // Stretches to the cell without keeping proportions: a 32 x 16 icon in a 16 x 16 list is
    // squeezed to half its width.
    if (pic.width() != l.cx || pic.height() != l.cy)
        pic = pic.scaled(l.cx, l.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pic = pic.convertToFormat(QImage::Format_ARGB32);
    if (!(l.flags & ILC_MASK) && !(l.flags & ILC_COLOR32)) {
        // Without a mask the transparent parts show black, as an unmasked list holds them.
        QImage solid(pic.size(), QImage::Format_ARGB32);
        solid.fill(0xFF000000u);
        QPainter p(&solid);
        p.drawImage(0, 0, pic);
        // Painting must be finished before the image is handed out, as a painter may not outlast
        // its device.
        p.end();
        return solid;
    }
    return pic;
}

// Holds two separate kinds of icon under one lock. Those in owned are raw pointers that
// DestroyIcon frees; those in loaded belong to the map and stay until the program ends.
struct IconStore {
    std::mutex m;
    std::set<HICON> owned;
    // The key pairs library and id, so the same id in two libraries gives two icons.
    std::map<std::pair<const void*, UINT>, std::unique_ptr<HICON__>> loaded;
};
IconStore& Icons()
{
    static IconStore s;
    return s;
}

} // namespace

// ---- free functions ----------------------------------------------------------------------------------

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow)
{
    // Cells divides by cx, so a zero width must never get into a list.
    if (cx < 1 || cy < 1 || cx > kMaxCell || cy > kMaxCell)
        return nullptr;
    auto* l = new _IMAGELIST;
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    l->grow = std::max(1, cGrow);
    // cInitial only reserves room, held to 0..256; the list still starts empty and can grow past
    // it.
    l->images.reserve(size_t(std::clamp(cInitial, 0, 256)));
    std::lock_guard<std::mutex> g(LiveMutex());
    Live().insert(l);
    return l;
}

// The handle leaves the set before the delete, so a second call finds nothing and returns FALSE
// instead of freeing twice.
BOOL ImageList_Destroy(HIMAGELIST himl)
{
    {
        std::lock_guard<std::mutex> g(LiveMutex());
        if (!himl || !Live().erase(himl))
            return FALSE;
    }
    delete himl;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl)
{
    HIMAGELIST l = Checked(himl);
    return l ? int(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    HIMAGELIST l = Checked(himl);
    if (!l)
        return FALSE;
    if (cx)
        *cx = l->cx;
    if (cy)
        *cy = l->cy;
    return TRUE;
}

// Adds all cells of the strip or none, since they are built aside first. Returns the index of the
// first: a 48-wide bitmap added to a 16-wide list of 3 images returns 3 and fills 3 to 5.
int ImageList_Add(HIMAGELIST himl, CBitmap* image, CBitmap* mask)
{
    HIMAGELIST l = Checked(himl);
    if (!l || !image)
        return -1;
    std::vector<QImage> cells;
    QImage m = mask ? mask->m_image : QImage();
    if (!Cells(*l, image->m_image, mask ? &m : nullptr, CLR_NONE, cells))
        return -1;
    const int first = int(l->images.size());
    for (QImage& c : cells)
        l->images.push_back(std::move(c));
    return first;
}

// The colour key works only in a list created with ILC_MASK; otherwise Cells ignores it and the
// pixels stay opaque.
int ImageList_AddMasked(HIMAGELIST himl, CBitmap* image, COLORREF crMask)
{
    HIMAGELIST l = Checked(himl);
    if (!l || !image)
        return -1;
    std::vector<QImage> cells;
    if (!Cells(*l, image->m_image, nullptr, crMask, cells))
        return -1;
    const int first = int(l->images.size());
    for (QImage& c : cells)
        l->images.push_back(std::move(c));
    return first;
}

// Index -1 appends; any other valid index is overwritten. An unknown icon returns -1 and leaves
// the list as it was.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon)
{
    HIMAGELIST l = Checked(himl);
    if (!l || i < -1 || i >= int(l->images.size()))
        return -1;
    QImage cell = IconCell(*l, hicon);
    if (cell.isNull())
        return -1;
    if (i == -1) {
        l->images.push_back(std::move(cell));
        return int(l->images.size()) - 1;
    }
    l->images[size_t(i)] = std::move(cell);
    return i;
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, CBitmap* image, CBitmap* mask)
{
    HIMAGELIST l = Checked(himl);
    if (!l || !image || i < 0 || i >= int(l->images.size()))
        return FALSE;
    std::vector<QImage> cells;
    QImage m = mask ? mask->m_image : QImage();
    if (!Cells(*l, image->m_image, mask ? &m : nullptr, CLR_NONE, cells))
        return FALSE;
    // Only the first cell is used, even when the bitmap is wide enough for several.
    l->images[size_t(i)] = std::move(cells.front());
    return TRUE;
}

// Index -1 empties the list. Removing one image moves the later ones down: after removing 1, the
// old 2 is the new 1, so indexes kept elsewhere must be adjusted.
BOOL ImageList_Remove(HIMAGELIST himl, int i)
{
    HIMAGELIST l = Checked(himl);
    if (!l || i < -1 || i >= int(l->images.size()))
        return FALSE;
    if (i == -1)
        l->images.clear();
    else
        l->images.erase(l->images.begin() + i);
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, CDC* dc, int x, int y, UINT fStyle)
{
    HIMAGELIST l = Checked(himl);
    if (!l || !dc || i < 0 || i >= int(l->images.size()))
        return FALSE;
    const QImage& src = l->images[size_t(i)];
    QImage out;
    if (fStyle & ILD_MASK) {
        out = QImage(src.size(), QImage::Format_RGB32);
        // Visible pixels become black and transparent ones white, the same sense in which Cells
        // reads a mask. Partly transparent pixels count as visible.
        for (int yy = 0; yy < src.height(); ++yy) {
            const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(yy));
            auto* d = reinterpret_cast<QRgb*>(out.scanLine(yy));
            for (int xx = 0; xx < src.width(); ++xx)
                d[xx] = qAlpha(s[xx]) ? 0xFF000000u : 0xFFFFFFFFu;
        }
    } else if (!(fStyle & ILD_TRANSPARENT) && l->bk != CLR_NONE) {
        // The background is put under the cell in a temporary picture, so the whole cell rectangle
        // is painted opaque.
        out = QImage(src.size(), QImage::Format_RGB32);
        out.fill(ToRgb(l->bk));
        QPainter p(&out);
        p.drawImage(0, 0, src);
    } else {
        out = src;
    }
    // Only the corner is converted from logical to device units here; the picture itself is not
    // resized.
    POINT pt{x, y};
    dc->LPtoDP(&pt);
    QPainter p;
    if (!dc->BeginPainting(p))
        return FALSE;
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(pt.x, pt.y, out);
    // The painter ends before the CDC closes the painting it opened in BeginPainting.
    p.end();
    dc->EndPainting();
    return TRUE;
}

// Makes a separate icon that later changes to the list do not affect; the caller must release it
// with DestroyIcon.
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT)
{
    HIMAGELIST l = Checked(himl);
    if (!l || i < 0 || i >= int(l->images.size()))
        return nullptr;
    return vx::CreateIconFromImage(l->images[size_t(i)]);
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk)
{
    HIMAGELIST l = Checked(himl);
    if (!l)
        return CLR_NONE;
    COLORREF old = l->bk;
    // CLR_DEFAULT is stored as CLR_NONE, so drawing has one value to test for "no background".
    l->bk = clrBk == CLR_DEFAULT ? CLR_NONE : clrBk;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl)
{
    HIMAGELIST l = Checked(himl);
    return l ? l->bk : CLR_NONE;
}

// ---- CImageList ----------------------------------------------------------------------------------------

CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    if (m_hImageList)
        return FALSE;
    m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    return m_hImageList != nullptr;
}

// Takes the resource as one row of cells, as high as the bitmap: 64 x 16 with cx 16 makes four 16
// x 16 images.
BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    if (m_hImageList || cx < 1)
        return FALSE;
    CBitmap bm;
    if (!vx::LoadBitmapResource(bm, nBitmapID))
        return FALSE;
    const int h = bm.m_image.height();
    const UINT flags = (crMask != CLR_NONE ? ILC_MASK : 0) | ILC_COLOR24;
    if (!Create(cx, h, flags, bm.m_image.width() / cx, nGrow))
        return FALSE;
    const int n = crMask != CLR_NONE ? ImageList_AddMasked(m_hImageList, &bm, crMask)
                                     : ImageList_Add(m_hImageList, &bm, nullptr);
    if (n < 0) {
        // Without this the object would keep an empty list, and a later Create would be refused.
        DeleteImageList();
        return FALSE;
    }
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return TRUE;
}

// Takes ownership: the destructor will destroy the list unless Detach is called first. An object
// that already holds a list refuses, so that list is not lost.
BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    if (m_hImageList || !vx::IsImageList(hImageList))
        return FALSE;
    m_hImageList = hImageList;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST h = m_hImageList;
    m_hImageList = nullptr;
    return h;
}

int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
BOOL CImageList::GetIconSize(int* cx, int* cy) const { return ImageList_GetIconSize(m_hImageList, cx, cy); }
int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) { return ImageList_Add(m_hImageList, pbmImage, pbmMask); }
int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) { return ImageList_AddMasked(m_hImageList, pbmImage, crMask); }
int CImageList::Add(HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask)
{
    return ImageList_Replace(m_hImageList, nImage, pbmImage, pbmMask);
}
int CImageList::Replace(int nImage, HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
BOOL CImageList::Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) const
{
    return ImageList_Draw(m_hImageList, nImage, pDC, pt.x, pt.y, nStyle);
}
HICON CImageList::ExtractIcon(int nImage) const { return ImageList_GetIcon(m_hImageList, nImage, 0); }
COLORREF CImageList::SetBkColor(COLORREF cr) { return ImageList_SetBkColor(m_hImageList, cr); }
COLORREF CImageList::GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }

// ---- icons ---------------------------------------------------------------------------------------------

HICON LoadIconW(HINSTANCE hInstance, UINT id)
{
    vx::ResourceLibrary* lib = hInstance ? hInstance : vx::CurrentResourceLibrary();
    const std::vector<BYTE>* bytes = lib ? lib->FindIcon(id) : nullptr;
    if (!bytes)
        return nullptr;
    IconStore& s = Icons();
    std::lock_guard<std::mutex> g(s.m);
    // The lookup creates an empty slot on the first request, so a picture that fails to decode
    // must take its slot out again.
    auto& slot = s.loaded[{lib, id}];
    if (!slot) {
        QImage pic;
        if (!pic.loadFromData(bytes->data(), int(std::min<size_t>(bytes->size(), 0x7FFFFFFF)))) {
            s.loaded.erase({lib, id});
            return nullptr;
        }
        slot = std::make_unique<HICON__>();
        slot->image = pic.convertToFormat(QImage::Format_ARGB32);
    }
    // The store keeps ownership: repeated loads return the same handle, and DestroyIcon answers
    // FALSE for it.
    return slot.get();
}

BOOL DestroyIcon(HICON hIcon)
{
    IconStore& s = Icons();
    {
        std::lock_guard<std::mutex> g(s.m);
        if (!hIcon || !s.owned.erase(hIcon))
            return FALSE;
    }
    delete hIcon;
    return TRUE;
}

BOOL DrawIcon(CDC* pDC, int x, int y, HICON hIcon)
{
    QImage pic = vx::IconImage(hIcon);
    if (!pDC || pic.isNull())
        return FALSE;
    POINT pt{x, y};
    pDC->LPtoDP(&pt);
    QPainter p;
    if (!pDC->BeginPainting(p))
        return FALSE;
    p.drawImage(pt.x, pt.y, pic);
    p.end();
    pDC->EndPainting();
    return TRUE;
}

namespace vx {

HICON CreateIconFromImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    auto* icon = new HICON__;
    icon->image = image.convertToFormat(QImage::Format_ARGB32);
    icon->owned = true;
    IconStore& s = Icons();
    std::lock_guard<std::mutex> g(s.m);
    s.owned.insert(icon);
    return icon;
}

// Searches both stores before reading the handle, so a destroyed icon gives a null image. It takes
// the store's lock, which is not recursive, so callers must not hold it.
QImage IconImage(HICON hIcon)
{
    if (!hIcon)
        return {};
    IconStore& s = Icons();
    std::lock_guard<std::mutex> g(s.m);
    if (s.owned.count(hIcon))
        return hIcon->image;
    for (auto& [key, icon] : s.loaded) {
        if (icon.get() == hIcon)
            return hIcon->image;
    }
    return {};
}

QImage ImageListImage(HIMAGELIST himl, int i)
{
    HIMAGELIST l = Checked(himl);
    if (!l || i < 0 || i >= int(l->images.size()))
        return {};
    return l->images[size_t(i)];
}

BOOL LoadBitmapResource(CBitmap& bitmap, UINT id, HINSTANCE hInstance)
{
    ResourceLibrary* lib = hInstance ? hInstance : CurrentResourceLibrary();
    const std::vector<BYTE>* bytes = lib ? lib->FindBitmap(id) : nullptr;
    if (!bytes)
        return FALSE;
    QImage pic;
    if (!pic.loadFromData(bytes->data(), int(std::min<size_t>(bytes->size(), 0x7FFFFFFF))))
        return FALSE;
    // The old bitmap goes only after the new one has decoded; an unreadable resource leaves it in
    // place.
    bitmap.DeleteObject();
    return bitmap.FromImage(pic);
}

bool IsImageList(HIMAGELIST himl) { return Checked(himl) != nullptr; }

} // namespace vx
