// Section writers of the tdx template for two-dimensional codes and date/time fields, and the
// kinds those objects answer under the printer's version flags.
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

BOOL WriteTdx2DBarcodeKeys(LPCTSTR path, LPCTSTR section, const CTdx2DSection& c, int angle)
{
    if (!Is2DProtocol(c.protocol))
        return FALSE;
    const bool pdf = c.protocol == TDX_PDF417;
    // Micro QR codes go to the printer as QR codes.
    const bool qr = c.protocol == TDX_QR || c.protocol == TDX_MICROQR;
    const bool matrix = c.protocol == TDX_DATAMATRIX;
    const bool maxi = c.protocol == TDX_MAXICODE;
    BOOL ok = WriteTdxValue(path, section, u"Protocol", Decimal((qr ? TDX_QR : c.protocol) - 772));
    ok &= WriteTdxValue(path, section, u"Model", Decimal(c.model));
    if (pdf)
        ok &= WriteTdxValue(path, section, u"Size", Decimal(c.moduleWidth));
    else if (!maxi)
        ok &= WriteTdxValue(path, section, u"Size", Decimal(4LL * c.cellSize));
    if (pdf || qr)
        ok &= WriteTdxValue(path, section, u"ECC", Decimal(c.ecc));
    if (pdf) {
        ok &= WriteTdxValue(path, section, u"Row", Decimal(c.rows));
        ok &= WriteTdxValue(path, section, u"Column", Decimal(c.columns));
    }
    if (qr)
        ok &= WriteTdxValue(path, section, u"Version", Decimal(c.version));
    if (matrix)
        ok &= WriteTdxValue(path, section, u"Macro", Decimal(c.macroOn ? 1 : c.macroNumber > 0 ? c.macroNumber + 1LL : 0));
    long long joint = 1;
    if (c.jointUsed)
        joint = ((qr || matrix) && c.jointCount == 0) ? 0 : c.jointCount;
    ok &= WriteTdxValue(path, section, u"JointNum", Decimal(joint));
    ok &= WriteTdxValue(path, section, u"JointInterval", Decimal(c.jointInterval));
    ok &= WriteTdxValue(path, section, u"JointVertical", Decimal(c.jointVertical));
    ok &= WriteTdxValue(path, section, u"Rotate", Decimal(angle));
    ok &= WriteTdxValue(path, section, u"Data", u"\"" + c.data + u"\"");
    return ok;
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
