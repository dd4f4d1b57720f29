/*
 * Gives a window the shape of a bitmap: Load collects the pixels that are not magenta into a
 * region, and Apply sizes the window to the picture and masks it with that region. Load comes
 * first, since Apply uses the face and outline it left.
 */
#include "vx/frame/skin.h"

#include "vx/ui/wnd.h"

#include <QtGui/QImage>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

namespace {
constexpr QRgb kMagenta = 0xFF00FF;
}

CDialogSkin::CDialogSkin() : m_outline(std::make_unique<QRegion>()) {}
CDialogSkin::~CDialogSkin() = default;

BOOL CDialogSkin::Load(UINT bitmapId, UINT)
{
    *m_outline = QRegion();
    m_face.Free();
    if (!m_face.LoadFromResource(bitmapId))
        return FALSE;
    const QImage face = m_face.ToImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < face.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(face.constScanLine(y));
        int x = 0;
        while (x < face.width()) {
            while (x < face.width() && (line[x] & 0xFFFFFF) == kMagenta)
                ++x;
            // Each stretch of opaque pixels becomes one rectangle a pixel high: if only pixels 2
            // and 3 are not magenta, start is 2, x ends at 4 and the width is 2.
            const int start = x;
            while (x < face.width() && (line[x] & 0xFFFFFF) != kMagenta)
                ++x;
            if (x > start)
                *m_outline += QRect(start, y, x - start, 1);
        }
    }
    return TRUE;
}

SIZE CDialogSkin::Size() const { return SIZE{m_face.Width(), m_face.Height()}; }

BOOL CDialogSkin::Apply(CWnd* wnd) const
{
    if (!wnd || !wnd->GetSafeHwnd())
        return FALSE;
    if (QWidget* w = wnd->GetWidget()) {
        w->resize(m_face.Width(), m_face.Height());
        w->setMask(*m_outline);
        w->update();
    }
    return TRUE;
}
