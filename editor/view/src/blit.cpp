/*
 * Copies a rectangle of src onto dst, leaving dst as it is wherever src has the transparent
 * colour. A monochrome mask and a blackened copy are built first, then combined with dst by AND
 * and XOR.
 */
#include "vx/view/blit.h"

#include "vx/gdi/dc.h"

#include <memory>

namespace {
// Destination AND NOT source.
constexpr DWORD ROP_DSNA = 0x00220326;
} // namespace

BOOL DrawTransparentBitmap(CDC* src, CDC* dst, int dstX, int dstY, int width, int height, int srcX, int srcY,
                           COLORREF transparent)
{
    auto mask = std::make_unique<CDC>();
    mask->CreateCompatibleDC(src);
    CBitmap maskBits;
    maskBits.CreateBitmap(width, height, 1, 1, nullptr);
    CBitmap* keptMask = mask->SelectObject(&maskBits);

    // Copying colour to monochrome sets pixels of the background colour to 1 and the rest to 0, so
    // this must precede the mask's BitBlt.
    src->SetBkColor(transparent);
    mask->BitBlt(0, 0, width, height, src, srcX, srcY, SRCCOPY);

    auto copy = std::make_unique<CDC>();
    copy->CreateCompatibleDC(src);
    CBitmap copyBits;
    copyBits.CreateCompatibleBitmap(src, width, height);
    CBitmap* keptCopy = copy->SelectObject(&copyBits);
    copy->BitBlt(0, 0, width, height, src, srcX, srcY, SRCCOPY);
    copy->BitBlt(0, 0, width, height, mask.get(), 0, 0, ROP_DSNA);

    dst->BitBlt(dstX, dstY, width, height, mask.get(), 0, 0, SRCAND);
    dst->BitBlt(dstX, dstY, width, height, copy.get(), 0, 0, SRCINVERT);

    mask->SelectObject(keptMask);
    maskBits.DeleteObject();
    mask->DeleteDC();
    copy->SelectObject(keptCopy);
    copyBits.DeleteObject();
    return copy->DeleteDC();
}
