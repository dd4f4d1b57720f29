// The tdx section writer of date/time fields, and the kinds barcodes and date/time fields
// answer under the printer's version flags.
#include "vx/document/tdxexport.h"

#include <cstdio>

namespace {

CString Decimal(long long v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lld", v);
    return CString(text);
}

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

INT_PTR TdxDateTimeKind(DWORD flags, int displayKind, BOOL field)
{
    if ((flags & TDX_NO_DATE_FIELDS) || displayKind == 2)
        return TDX_KIND_NONE;
    if ((flags & TDX_NUMBERED_TEXT_ONLY) && !field)
        return TDX_KIND_NONE;
    return TDX_KIND_TEXT;
}

BOOL WriteTdxDateTimeKeys(LPCTSTR path, LPCTSTR section, const CTdxDateTimeSection& d, int angle)
{
    BOOL ok = WriteTdxValue(path, section, u"Text", d.text);
    // A date/time field knows no underline or strike-out.
    CString font = d.faceName;
    font += u"," + Decimal(d.vertical ? 1 : 0) + u"," + Decimal(d.bold ? 1 : 0) + u"," + Decimal(d.italic ? 1 : 0) +
            u",0,0," + Decimal(d.size) + u"," + Decimal(d.effect >= 0 && d.effect <= 7 ? d.effect : 0);
    ok &= WriteTdxValue(path, section, u"Font", font);
    ok &= WriteTdxValue(path, section, u"Alignment", Decimal(d.alignment));
    ok &= WriteTdxValue(path, section, u"VerticalAlignment", Decimal(d.verticalAlignment));
    ok &= WriteTdxValue(path, section, u"TextControl2", d.field ? u"0" : u"4");
    ok &= WriteTdxValue(path, section, u"CharInterval", Decimal(d.charSpacing));
    ok &= WriteTdxValue(path, section, u"LineInterval", u"0");
    ok &= WriteTdxValue(path, section, u"Rotate", Decimal(angle));
    return ok;
}

} // namespace vx
