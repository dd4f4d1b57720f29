// Picture statics (SS_BITMAP, SS_ICON): the label widget shows a copy of the picture's pixels
// taken when it is set, so a caller may change or drop its bitmap afterwards, as the classic
// control allows as long as the caller still owns it.
#include "vx/ui/ctl.h"

#include "vx/gdi/gdiobj.h"
#include "vx/ui/imagelist.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>

// The type bits of the style hold one number, not separate flags, so they are masked and compared
// whole: SS_ICON (3) and SS_BITMAP (14) share a bit, and a plain bit test would mix them up.
bool CStatic::IsPictureKind() const
{
    const DWORD kind = m_dwStyle & SS_TYPEMASK;
    return kind == SS_BITMAP || kind == SS_ICON;
}

// Hands back the bitmap set before, or null if there was none. A static whose style is not
// SS_BITMAP ignores the call and also answers null.
CBitmap* CStatic::SetBitmap(CBitmap* bitmap)
{
    return reinterpret_cast<CBitmap*>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HICON CStatic::SetIcon(HICON icon)
{
    return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD kind = m_dwStyle & SS_TYPEMASK;
    switch (message) {
    case STM_SETIMAGE:
        if (wParam == IMAGE_BITMAP && kind == SS_BITMAP) {
            CBitmap* previous = m_pBitmap;
            // Just the pointer is kept, for STM_GETIMAGE and for the next set to return; the
            // bitmap is not copied or owned here.
            m_pBitmap = reinterpret_cast<CBitmap*>(lParam);
            ShowPicture();
            return reinterpret_cast<LRESULT>(previous);
        }
        if (wParam == IMAGE_ICON && kind == SS_ICON) {
            HICON previous = m_hIcon;
            m_hIcon = reinterpret_cast<HICON>(lParam);
            ShowPicture();
            return reinterpret_cast<LRESULT>(previous);
        }
        return 0;
    case STM_GETIMAGE:
        if (wParam == IMAGE_BITMAP && kind == SS_BITMAP)
            return reinterpret_cast<LRESULT>(m_pBitmap);
        if (wParam == IMAGE_ICON && kind == SS_ICON)
            return reinterpret_cast<LRESULT>(m_hIcon);
        return 0;
    case STM_SETICON:
        // The icon messages reuse the image cases, so the SS_ICON check and the redraw live in one
        // place.
        return DefWindowProc(STM_SETIMAGE, IMAGE_ICON, LPARAM(wParam));
    case STM_GETICON:
        return DefWindowProc(STM_GETIMAGE, IMAGE_ICON, 0);
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CStatic::ShowPicture()
{
    auto* label = qobject_cast<QLabel*>(m_pWidget);
    if (!label)
        return;
    // Stays null when nothing is set or the bitmap has no handle, and a null image clears the
    // label below.
    QImage picture;
    if ((m_dwStyle & SS_TYPEMASK) == SS_BITMAP) {
        if (m_pBitmap && m_pBitmap->GetSafeHandle())
            picture = m_pBitmap->m_image;
    } else if (m_hIcon) {
        picture = vx::IconImage(m_hIcon);
    }
    if (picture.isNull())
        label->clear();
    else
        label->setPixmap(QPixmap::fromImage(picture));
}
