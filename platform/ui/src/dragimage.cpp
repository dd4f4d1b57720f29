/*
 * Provides the Win32 image list drag calls on top of Qt widgets and builds pictures to drag.
 * BeginDrag copies one picture into a single shared DragState, DragEnter ties it to a window or
 * the screen, and DragMove and DragShowNolock move and toggle the overlay widget. DragLeave
 * removes the overlay but keeps the picture, so another window can be entered next; EndDrag drops
 * everything. The state holds one drag at a time and has no lock, and it handles widgets, so the
 * calls belong on the GUI thread. Merging and list item pictures stand apart from it and return
 * new image lists that the caller has to destroy.
 */
#include "vx/ui/dragimage.h"

#include "vx/ui/commctl.h"
#include "vx/ui/wnd.h"

#include <QtCore/QPointer>
#include <QtGui/QBitmap>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QRegion>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

// Paints the drag image and nothing else: a child widget lets its window show through where
// the image is transparent; over the screen the image's mask shapes the window.
class DragImageOverlay : public QWidget {
public:
    DragImageOverlay(QWidget* parent, const QImage& image) : QWidget(parent), m_image(image)
    {
        // The overlay lies under the cursor during a drag and would otherwise catch the mouse
        // events meant for the widgets below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        if (!parent) {
            setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
            setAttribute(Qt::WA_TranslucentBackground);
            setAttribute(Qt::WA_ShowWithoutActivating);
            // Without a compositor the translucent ground would show black.
            setMask(QBitmap::fromImage(m_image.createAlphaMask()));
        }
        resize(m_image.size());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};

// A live handle in list marks a drag in progress, and entered is set between DragEnter and
// DragLeave or EndDrag. The point at counts from the lock window's corner, or from the screen's
// origin when lock is null. The QPointers turn null when Qt deletes the host together with its
// child overlay.
struct DragState {
    CImageList list;
    POINT hotspot{0, 0};
    POINT at{0, 0};
    bool entered = false;
    HWND lock = nullptr;
    QPointer<QWidget> host;
    QPointer<DragImageOverlay> overlay;
};

// Adds a picture with its alpha as it is (a bitmap would keep no alpha).
bool AddPicture(HIMAGELIST list, const QImage& picture)
{
    HICON icon = vx::CreateIconFromImage(picture);
    if (!icon)
        return false;
    // The list stores its own copy of the picture, so the icon is destroyed whether or not adding
    // worked.
    const bool added = ImageList_AddIcon(list, icon) >= 0;
    DestroyIcon(icon);
    return added;
}

DragState& Drag()
{
    static DragState s;
    return s;
}

void DropOverlay()
{
    DragState& d = Drag();
    if (d.overlay)
        delete d.overlay.data();
    d.overlay = nullptr;
}

// Puts the overlay where the hot spot meets the drag point: from the lock window's upper left
// corner, or on the screen.
void Place()
{
    DragState& d = Drag();
    if (!d.overlay)
        return;
    // With the drag point at 100, 80 and the hot spot at 10, 5 the image's corner goes to 90, 75.
    const QPoint corner(d.at.x - d.hotspot.x, d.at.y - d.hotspot.y);
    if (!d.lock) {
        d.overlay->move(corner);
        return;
    }
    CWnd* wnd = CWnd::FromHandle(d.lock);
    if (!wnd || !d.host)
        return;
    CRect window;
    wnd->GetWindowRect(&window);
    // The drag point counts from the outer corner of the window, while a child widget moves in its
    // parent's coordinates, so the way leads through the screen: a window at 200, 100 with the
    // corner 90, 75 gives 290, 175, which is then mapped into the host.
    d.overlay->move(d.host->mapFromGlobal(QPoint(window.left, window.top) + corner));
}

void Show(bool show)
{
    DragState& d = Drag();
    if (!d.entered)
        return;
    if (!show) {
        if (d.overlay)
            d.overlay->hide();
        return;
    }
    if (!d.overlay) {
        // The host is gone although a window was entered. A null parent would turn the overlay
        // into a separate window on the screen.
        if (d.lock && !d.host)
            return;
        d.overlay = new DragImageOverlay(d.lock ? d.host.data() : nullptr, vx::ImageListImage(d.list, 0));
    }
    Place();
    d.overlay->show();
    d.overlay->raise();
}

} // namespace

BOOL ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot)
{
    DragState& d = Drag();
    // A second drag is refused until EndDrag has released the list of the first.
    if (d.list.GetSafeHandle() || !vx::IsImageList(himlTrack))
        return FALSE;
    const QImage image = vx::ImageListImage(himlTrack, iTrack);
    if (image.isNull())
        return FALSE;
    // The drag keeps a copy of its own: the caller may free its list at once.
    if (!d.list.Create(image.width(), image.height(), ILC_COLOR32 | ILC_MASK, 1, 1))
        return FALSE;
    if (!AddPicture(d.list, image)) {
        // A handle left behind would look like a running drag and block the next one.
        d.list.DeleteImageList();
        return FALSE;
    }
    d.hotspot = POINT{dxHotspot, dyHotspot};
    return TRUE;
}

BOOL ImageList_DragEnter(HWND hwndLock, int x, int y)
{
    DragState& d = Drag();
    if (!d.list.GetSafeHandle())
        return FALSE;
    // The host is looked up before any state changes, so a bad window leaves an earlier DragEnter
    // in force.
    QWidget* host = nullptr;
    if (hwndLock) {
        CWnd* wnd = CWnd::FromHandle(hwndLock);
        host = wnd ? wnd->GetWidget() : nullptr;
        if (!host)
            return FALSE;
    }
    // The old overlay may belong to another parent, so a new one is built for this window.
    DropOverlay();
    d.lock = hwndLock;
    d.host = host;
    d.at = POINT{x, y};
    d.entered = true;
    Show(true);
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y)
{
    DragState& d = Drag();
    if (!d.list.GetSafeHandle())
        return FALSE;
    // The point is kept even when no overlay exists, and a hidden overlay moves along, so it shows
    // up in the right place later.
    d.at = POINT{x, y};
    Place();
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL fShow)
{
    DragState& d = Drag();
    if (!d.list.GetSafeHandle())
        return FALSE;
    Show(fShow != FALSE);
    return TRUE;
}

BOOL ImageList_DragLeave(HWND hwndLock)
{
    DragState& d = Drag();
    // Leaving has to name the same window as entering, null for the screen.
    if (!d.entered || d.lock != hwndLock)
        return FALSE;
    DropOverlay();
    d.entered = false;
    d.lock = nullptr;
    d.host = nullptr;
    return TRUE;
}

void ImageList_EndDrag()
{
    DragState& d = Drag();
    DropOverlay();
    d.entered = false;
    d.lock = nullptr;
    d.host = nullptr;
    // Releasing the list is what lets BeginDrag accept a new drag.
    d.list.DeleteImageList();
}

// The handle still belongs to the drag: the caller must not destroy it, and it is good until
// EndDrag.
HIMAGELIST ImageList_GetDragImage(POINT* ppt, POINT* pptHotspot)
{
    DragState& d = Drag();
    if (!d.list.GetSafeHandle())
        return nullptr;
    if (ppt)
        *ppt = d.at;
    if (pptHotspot)
        *pptHotspot = d.hotspot;
    return d.list.GetSafeHandle();
}

QWidget* vx::DragImageWidget()
{
    DragState& d = Drag();
    return d.overlay && !d.overlay->isHidden() ? d.overlay.data() : nullptr;
}

HIMAGELIST ImageList_Merge(HIMAGELIST himl1, int i1, HIMAGELIST himl2, int i2, int dx, int dy)
{
    const QImage first = vx::ImageListImage(himl1, i1);
    const QImage second = vx::ImageListImage(himl2, i2);
    if (first.isNull() || second.isNull())
        return nullptr;
    // The result covers both pictures, also for negative offsets. Two 16 by 16 pictures with dx -4
    // and dy 8 give left -4, top 0, right 16 and bottom 24, so 20 by 24; the first is drawn at 4,
    // 0 and the second at 0, 8.
    const int left = std::min(0, dx), top = std::min(0, dy);
    const int right = std::max(first.width(), dx + second.width());
    const int bottom = std::max(first.height(), dy + second.height());
    QImage merged(right - left, bottom - top, QImage::Format_ARGB32);
    merged.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read; an image should not be used while a
        // painter is still active on it.
        QPainter p(&merged);
        p.drawImage(-left, -top, first);
        p.drawImage(dx - left, dy - top, second);
    }
    HIMAGELIST result = ImageList_Create(merged.width(), merged.height(), ILC_COLOR32 | ILC_MASK, 1, 1);
    if (!result || !AddPicture(result, merged)) {
        ImageList_Destroy(result);
        return nullptr;
    }
    return result;
}

HIMAGELIST vx::CreateListDragImage(CListCtrl& list, int item, POINT* upperLeft)
{
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    if (!tree || item < 0 || item >= tree->topLevelItemCount())
        return nullptr;
    LVITEMW lv{};
    lv.mask = LVIF_IMAGE;
    lv.iItem = item;
    const bool icons = (list.GetStyle() & LVS_TYPEMASK) == LVS_ICON;
    QImage icon;
    // If the item or its image list cannot be had, the icon stays null with size 0 and the text
    // makes up the picture alone.
    if (list.GetItem(&lv))
        if (CImageList* images = list.GetImageList(icons ? LVSIL_NORMAL : LVSIL_SMALL))
            icon = vx::ImageListImage(images->GetSafeHandle(), lv.iImage);
    const QString text = tree->topLevelItem(item)->text(0);
    const QFontMetrics metrics(tree->font());
    const QSize textSize(text.isEmpty() ? 0 : metrics.horizontalAdvance(text) + 2, text.isEmpty() ? 0 : metrics.height());
    // The gap is there when both parts are. A 16 by 16 icon with a text box of 40 by 13 makes 58
    // by 16 beside each other, or 40 by 31 in icon view, where the text stands below.
    const int gap = icon.isNull() || text.isEmpty() ? 0 : 2;
    QSize size;
    if (icons)
        size = QSize(std::max(icon.width(), textSize.width()), icon.height() + gap + textSize.height());
    else
        size = QSize(icon.width() + gap + textSize.width(), std::max(icon.height(), textSize.height()));
    if (size.isEmpty())
        return nullptr;
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        const bool rtl = tree->layoutDirection() == Qt::RightToLeft;
        QRect iconRect, textRect;
        if (icons) {
            iconRect = QRect((size.width() - icon.width()) / 2, 0, icon.width(), icon.height());
            textRect = QRect(0, icon.height() + gap, size.width(), textSize.height());
        } else {
            // The icon where the list shows it; the text reads as it does in the list.
            const int iconX = rtl ? size.width() - icon.width() : 0;
            iconRect = QRect(iconX, (size.height() - icon.height()) / 2, icon.width(), icon.height());
            textRect = QRect(rtl ? 0 : icon.width() + gap, 0, textSize.width(), size.height());
        }
        if (!icon.isNull())
            p.drawImage(iconRect.topLeft(), icon);
        p.setFont(tree->font());
        p.setPen(Qt::black);
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    HIMAGELIST result = ImageList_Create(size.width(), size.height(), ILC_COLOR32 | ILC_MASK, 1, 1);
    if (!result || !AddPicture(result, image)) {
        ImageList_Destroy(result);
        return nullptr;
    }
    if (upperLeft) {
        const QRect rect = tree->visualItemRect(tree->topLevelItem(item));
        // The item's rectangle counts from the viewport, so it is mapped to the tree widget, which
        // adds the offset of a header or border.
        const QPoint at = tree->viewport()->mapTo(tree, rect.topLeft());
        *upperLeft = POINT{at.x(), at.y()};
    }
    return result;
}
