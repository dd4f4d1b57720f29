// The kinds barcodes answer under the printer's version flags.
#include "vx/document/tdxexport.h"

namespace {

bool Is2DProtocol(int protocol)
{
    return (protocol >= TDX_PDF417 && protocol <= TDX_MICROQR) || protocol == TDX_MAXICODE;
}

} // namespace

namespace vx {

INT_PTR TdxBarcodeKind(DWORD flags, int protocol)
{
    if (flags & TDX_NO_BARCODES)
        return TDX_KIND_NONE;
    if ((protocol >= 0 && protocol < 13) || protocol == 18)
        return TDX_KIND_BARCODE;
    if (Is2DProtocol(protocol))
        return (flags & TDX_2D_CODES) ? TDX_KIND_2D : TDX_KIND_NONE;
    return TDX_KIND_NONE;
}

} // namespace vx
