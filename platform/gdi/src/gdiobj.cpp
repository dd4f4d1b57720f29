/*
 * Keeps pens, brushes, bitmaps, fonts and palettes as plain values with a created flag. The
 * creating calls check their arguments, fill the fields and set m_created; the GetLog calls and
 * GetBitmap refuse an object without it, and DeleteObject clears it after the kind's own Reset.
 * Bitmaps store their pixels as RGB32 whatever depth they report: m_bpp and m_colorTable say which
 * colours are allowed, Quantize brings pixels back to those after full-colour writes, and the bit
 * calls convert on the way in and out. Stock objects sit in one shared set built at first use.
 */
#include "vx/gdi/gdiobj.h"

#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cstring>

// Returns FALSE for an object that was not created or is already deleted, so a second call changes
// nothing.
BOOL CGdiObject::DeleteObject()
{
    if (!m_created) {
        return FALSE;
    }
    Reset();
    m_created = false;
    return TRUE;
}

namespace {

// The order of the arrays is part of the contract: GetStockObject finds brushes and pens by their
// distance from the first stock number.
struct StockSet {
    CBrush brushes[6];
    CPen pens[3];
    CFont guiFont;
    CFont systemFont;
    CPalette palette;
    StockSet()
    {
        const COLORREF grays[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                  RGB(64, 64, 64), RGB(0, 0, 0)};
        for (int i = 0; i < 5; ++i) {
            brushes[i].CreateSolidBrush(grays[i]);
        }
        LOGBRUSH lb{BS_NULL, 0, 0};
        // The empty brush takes the sixth place, after the five solid ones from white to black.
        brushes[5].CreateBrushIndirect(&lb);
        pens[0].CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
        pens[1].CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
        pens[2].CreatePen(PS_NULL, 0, 0);
        LOGFONTW lf;
        // A negative height asks for the size of the characters, a positive one, as for the system
        // font below, for that of the whole cell.
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        const char16_t face[] = u"Sans";
        // sizeof counts the closing zero too, so the name arrives terminated.
        std::memcpy(lf.lfFaceName, face, sizeof face);
        guiFont.CreateFontIndirect(&lf);
        // The same record is used again, so face name and character set carry over to the system
        // font.
        lf.lfHeight = 16;
        lf.lfWeight = FW_BOLD;
        systemFont.CreateFontIndirect(&lf);
        PALETTEENTRY pe[20]{};
        for (int i = 0; i < 20; ++i) {
            // An even gray ramp: entry 0 is 0, entry 10 is 2550 / 19 = 134 and entry 19 is 255.
            pe[i].peRed = pe[i].peGreen = pe[i].peBlue = BYTE(i * 255 / 19);
        }
        palette.CreatePalette(pe, 20);
    }
};

StockSet& Stock()
{
    // Built on the first call, not at program start, and initialised once even if several threads
    // arrive together.
    static StockSet s;
    return s;
}

}  // namespace

CGdiObject* CGdiObject::GetStockObject(int index)
{
    StockSet& s = Stock();
    // The number is used as the array index directly, which needs WHITE_BRUSH to be 0; the pens
    // subtract their first number instead.
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) {
        return &s.brushes[index];
    }
    if (index >= WHITE_PEN && index <= NULL_PEN) {
        return &s.pens[index - WHITE_PEN];
    }
    if (index == DEFAULT_GUI_FONT) {
        return &s.guiFont;
    }
    if (index == SYSTEM_FONT) {
        return &s.systemFont;
    }
    if (index == DEFAULT_PALETTE) {
        return &s.palette;
    }
    return nullptr;
}

// Copies the stock object's value into this one, so later changes here do not reach the shared
// set. The kinds must agree, because the casts below rely on it.
BOOL CGdiObject::CreateStockObject(int index)
{
    CGdiObject* o = GetStockObject(index);
    if (!o || o->m_kind != m_kind) {
        return FALSE;
    }
    switch (m_kind) {
    case Kind::Pen: *static_cast<CPen*>(this) = *static_cast<CPen*>(o); break;
    case Kind::Brush: *static_cast<CBrush*>(this) = *static_cast<CBrush*>(o); break;
    case Kind::Font: *static_cast<CFont*>(this) = *static_cast<CFont*>(o); break;
    case Kind::Palette: *static_cast<CPalette*>(this) = *static_cast<CPalette*>(o); break;
    default: return FALSE;
    }
    return TRUE;
}

// ---- pens

void CPen::Reset()
{
    m_style = PS_SOLID;
    m_width = 0;
    m_color = 0;
    m_userStyle.clear();
}

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    // Checked before Reset, so a refused call leaves the old pen as it was.
    if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME || width < 0) {
        return FALSE;
    }
    Reset();
    m_style = DWORD(style);
    m_width = width;
    m_color = color;
    m_created = true;
    return TRUE;
}

BOOL CPen::CreatePenIndirect(const LOGPEN* lp)
{
    return lp ? CreatePen(int(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor) : FALSE;
}

// Takes extended styles. A pen that is not geometric must have width 1, and dash lengths go with
// PS_USERSTYLE alone: 1 to 16 of them there, none for other styles. As in CreatePen, nothing
// changes before the checks are passed.
BOOL CPen::ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD styleCount,
                        const DWORD* styles)
{
    if (!lb || width > 0x7FFFFFFF) {
        return FALSE;
    }
    const DWORD kind = style & PS_STYLE_MASK;
    const bool geometric = (style & PS_TYPE_MASK) == DWORD(PS_GEOMETRIC);
    if (kind > DWORD(PS_ALTERNATE) || (!geometric && width != 1)) {
        return FALSE;
    }
    if (kind == DWORD(PS_USERSTYLE)) {
        if (styleCount == 0 || styleCount > 16 || !styles) {
            return FALSE;
        }
    } else if (styleCount != 0) {
        return FALSE;
    }
    Reset();
    m_style = style;
    m_width = int(width);
    m_color = lb->lbStyle == BS_NULL ? 0 : lb->lbColor;
    if (lb->lbStyle == BS_NULL) {
        // A null brush makes a pen that draws nothing; the style part is replaced and the type,
        // cap and join bits stay.
        m_style = (style & ~DWORD(PS_STYLE_MASK)) | PS_NULL;
    }
    if (kind == DWORD(PS_USERSTYLE)) {
        // The lengths are copied, so the caller's array need not outlive the call.
        m_userStyle.assign(styles, styles + styleCount);
    }
    m_created = true;
    return TRUE;
}

int CPen::GetLogPen(LOGPEN* lp) const
{
    if (!lp || !m_created) {
        return 0;
    }
    lp->lopnStyle = m_style;
    // A pen has a single width, given in x; y is unused.
    lp->lopnWidth = POINT{m_width, 0};
    lp->lopnColor = m_color;
    return sizeof(LOGPEN);
}

// ---- brushes

void CBrush::Reset()
{
    m_style = BS_SOLID;
    m_color = 0;
    m_hatch = 0;
    m_pattern = QImage();
    m_patternMono = false;
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    Reset();
    // Drops the top byte of the COLORREF, leaving the three colour channels.
    m_color = color & 0xFFFFFF;
    m_created = true;
    return TRUE;
}

BOOL CBrush::CreateHatchBrush(int index, COLORREF color)
{
    if (index < HS_HORIZONTAL || index > HS_DIAGCROSS) {
        return FALSE;
    }
    Reset();
    m_style = BS_HATCHED;
    m_hatch = index;
    m_color = color & 0xFFFFFF;
    m_created = true;
    return TRUE;
}

BOOL CBrush::CreatePatternBrush(const CBitmap* bitmap)
{
    if (!bitmap || bitmap->m_image.isNull()) {
        return FALSE;
    }
    Reset();
    m_style = BS_PATTERN;
    // A deep copy: drawing on the bitmap later, or deleting it, does not change the brush.
    m_pattern = bitmap->m_image.copy();
    m_patternMono = bitmap->m_bpp == 1;
    m_created = true;
    return TRUE;
}

// Handles solid, hatched and null brushes. Pattern styles are refused, as they need a bitmap and
// go through CreatePatternBrush.
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb) {
        return FALSE;
    }
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED: return CreateHatchBrush(int(lb->lbHatch), lb->lbColor);
    case BS_NULL:
        Reset();
        m_style = BS_NULL;
        m_created = true;
        return TRUE;
    default: return FALSE;
    }
}

int CBrush::GetLogBrush(LOGBRUSH* lb) const
{
    if (!lb || !m_created) {
        return 0;
    }
    lb->lbStyle = m_style;
    lb->lbColor = m_color;
    lb->lbHatch = ULONG_PTR(m_hatch);
    return sizeof(LOGBRUSH);
}

// One row of an 8 by 8 hatch cell, a set bit for each pixel drawn and the high bit at the left.
// Unknown hatches give an empty row.
BYTE vx::HatchRow(int hatch, int row)
{
    // The pattern repeats every 8 rows, and masking also brings negative rows into 0 to 7.
    row &= 7;
    const BYTE h = row == 0 ? 0xFF : 0;
    const BYTE v = 0x80;
    // The two diagonals run towards each other: in row 2 they are 0x20 and 0x04, and the diagonal
    // cross is both, 0x24.
    const BYTE f = BYTE(0x80 >> row);
    const BYTE b = BYTE(0x01 << row);
    switch (hatch) {
    case HS_HORIZONTAL: return h;
    case HS_VERTICAL: return v;
    case HS_FDIAGONAL: return f;
    case HS_BDIAGONAL: return b;
    case HS_CROSS: return BYTE(h | v);
    case HS_DIAGCROSS: return BYTE(f | b);
    default: return 0;
    }
}

// ---- bitmaps

namespace {

QList<QRgb> VgaTable()
{
    static const QRgb vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    QList<QRgb> t;
    for (QRgb c : vga) t.append(c | 0xFF000000u);
    return t;
}

QList<QRgb> CubeTable()
{
    // The 6x6x6 colour cube and a gray ramp.
    QList<QRgb> t;
    // Six steps of 51 reach from 0 to 255, and the index is 36r + 6g + b, so pure red is entry
    // 180.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) t.append(qRgb(r * 51, g * 51, b * 51));
    // 216 cube colours and 40 grays fill the 256 entries an 8-bit index can name. The ramp repeats
    // black and white; searches that take the first match find the cube's.
    for (int i = 0; i < 40; ++i) t.append(qRgb(i * 255 / 39, i * 255 / 39, i * 255 / 39));
    return t;
}

// Squared distance over the three channels, lower index on a tie, and an early stop at an exact
// match. An empty table also gives 0, so callers that index the table with the result must know it
// has entries.
int Nearest(const QList<QRgb>& table, QRgb c)
{
    int best = 0;
    long bestD = -1;
    for (int i = 0; i < table.size(); ++i) {
        const long dr = qRed(c) - qRed(table[i]), dg = qGreen(c) - qGreen(table[i]), db = qBlue(c) - qBlue(table[i]);
        const long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
            best = i;
            bestD = d;
            if (d == 0) break;
        }
    }
    return best;
}

// 5-5-5 keeps the top five bits of each channel, widened back to eight.
inline int To5(int c) { return c >> 3; }
// The top bits are repeated at the bottom so that the range is filled: 31 becomes 255 and 16
// becomes 132. To5 gives the same five bits back, so a second Quantize changes nothing.
inline int From5(int v) { return (v << 3) | (v >> 2); }

}  // namespace

void CBitmap::Reset()
{
    // Lets go of the pixels. If they are a DIB section's and no other image shares them, the
    // section is freed here.
    m_image = QImage();
    m_bpp = 32;
    m_colorTable.clear();
    m_dimension = CSize(0, 0);
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || planes != 1) {
        return FALSE;
    }
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
        bitsPerPixel != 32) {
        return FALSE;
    }
    // The image is made before Reset, so running out of memory leaves the old bitmap in place.
    QImage img(width, height, QImage::Format_RGB32);
    if (img.isNull()) {
        return FALSE;
    }
    img.fill(qRgb(0, 0, 0));
    Reset();
    m_bpp = int(bitsPerPixel);
    // The default tables; CreateCompatibleBitmap, CreateDIBitmap and CreateDIBSection replace them
    // afterwards.
    if (m_bpp == 4) m_colorTable = VgaTable();
    if (m_bpp == 8) m_colorTable = CubeTable();
    m_image = img;
    m_created = true;
    // Comes last because SetBitmapBits needs m_created, the image and, at 4 and 8 bits, the table.
    // The caller's data must cover the whole bitmap, since the full size is passed.
    if (bits) {
        SetBitmapBits(GetBitmapBitsSize(), bits);
    }
    return TRUE;
}

CSize CBitmap::SetBitmapDimension(int cx, int cy)
{
    const CSize old = m_dimension;
    m_dimension = CSize(cx, cy);
    return old;
}

DWORD CBitmap::GetBitmapBitsSize() const
{
    if (!m_created) return 0;
    // Rows are rounded up to 16-bit words, unlike the 4-byte rows of a DIB: 17 pixels at 1 bit
    // take 4 bytes, and 3 pixels at 24 bits take 10.
    const std::uint64_t stride = (std::uint64_t(m_image.width()) * unsigned(m_bpp) + 15) / 16 * 2;
    return DWORD(stride * std::uint64_t(m_image.height()));
}

// Writes the pixels in the bitmap's own depth, top row first, and returns the number of bytes
// covered, at most the bitmap's full size.
DWORD CBitmap::GetBitmapBits(DWORD count, void* bits) const
{
    if (!m_created || !bits) return 0;
    const int w = m_image.width(), h = m_image.height();
    const DWORD stride = DWORD((std::uint64_t(w) * unsigned(m_bpp) + 15) / 16 * 2);
    count = std::min(count, GetBitmapBitsSize());
    auto* out = static_cast<BYTE*>(bits);
    // The 1-bit and 4-bit cases OR into these bytes. Row padding and the fourth byte of 32-bit
    // pixels also get their zeros here.
    std::memset(out, 0, count);
    QHash<QRgb, int> index;
    // Turns the table round, from colour to index; of equal colours the first index is kept.
    for (int i = 0; i < m_colorTable.size(); ++i)
        if (!index.contains(m_colorTable[i] | 0xFF000000u)) index.insert(m_colorTable[i] | 0xFF000000u, i);
    const int bytesPer = m_bpp / 8;
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
        BYTE* row = out + std::size_t(y) * stride;
        const DWORD rowStart = DWORD(y) * stride;
        for (int x = 0; x < w; ++x) {
            const QRgb c = src[x] | 0xFF000000u;
            // Only pixels whose bytes lie wholly inside count are written.
            const DWORD endByte = rowStart + DWORD((std::uint64_t(x + 1) * unsigned(m_bpp) + 7) / 8);
            // With 10 pixels at 8 bits and count = 25, row 2 starts at byte 20: x = 4 ends at 25
            // and is written, x = 5 would end at 26 and stops the copy.
            if (endByte > count) return count;
            switch (m_bpp) {
            case 1:
                if ((c & 0xFFFFFF) == 0xFFFFFF) row[x / 8] |= BYTE(0x80 >> (x % 8));
                break;
            case 4:
            case 8: {
                const auto it = index.constFind(c);
                // Pixels drawn since the last Quantize may have colours outside the table; they
                // take the nearest entry.
                const int i = it != index.cend() ? it.value() : Nearest(m_colorTable, c);
                if (m_bpp == 8) row[x] = BYTE(i);
                else row[x / 2] |= BYTE(x % 2 ? i & 15 : (i & 15) << 4);
                break;
            }
            case 16: {
                // Red in the top five bits, then green, then blue, so white is 0x7FFF; the low
                // byte is stored first.
                const int v = To5(qRed(c)) << 10 | To5(qGreen(c)) << 5 | To5(qBlue(c));
                row[x * 2] = BYTE(v);
                row[x * 2 + 1] = BYTE(v >> 8);
                break;
            }
            default:
                row[x * bytesPer] = BYTE(qBlue(c));
                row[x * bytesPer + 1] = BYTE(qGreen(c));
                row[x * bytesPer + 2] = BYTE(qRed(c));
                break;
            }
        }
    }
    return count;
}

// The reverse of GetBitmapBits, with the same row layout and the same stop: pixels that do not lie
// wholly inside count keep their old colour.
DWORD CBitmap::SetBitmapBits(DWORD count, const void* bits)
{
    if (!m_created || !bits) return 0;
    const int w = m_image.width(), h = m_image.height();
    const DWORD stride = DWORD((std::uint64_t(w) * unsigned(m_bpp) + 15) / 16 * 2);
    count = std::min(count, GetBitmapBitsSize());
    const auto* in = static_cast<const BYTE*>(bits);
    const int bytesPer = m_bpp / 8;
    for (int y = 0; y < h; ++y) {
        const BYTE* row = in + std::size_t(y) * stride;
        const DWORD rowStart = DWORD(y) * stride;
        auto* dst = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const DWORD endByte = rowStart + DWORD((std::uint64_t(x + 1) * unsigned(m_bpp) + 7) / 8);
            if (endByte > count) return count;
            switch (m_bpp) {
            case 1: dst[x] = (row[x / 8] & (0x80 >> (x % 8))) ? qRgb(255, 255, 255) : qRgb(0, 0, 0); break;
            case 4:
            case 8: {
                const int i = m_bpp == 8 ? row[x] : (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
                // An index past the end of a short table shows as black.
                dst[x] = i < m_colorTable.size() ? (m_colorTable[i] | 0xFF000000u) : qRgb(0, 0, 0);
                break;
            }
            case 16: {
                const int v = row[x * 2] | row[x * 2 + 1] << 8;
                dst[x] = qRgb(From5((v >> 10) & 31), From5((v >> 5) & 31), From5(v & 31));
                break;
            }
            default: dst[x] = qRgb(row[x * bytesPer + 2], row[x * bytesPer + 1], row[x * bytesPer]); break;
            }
        }
    }
    return count;
}

// Takes depth and colour table from the bitmap selected in the DC, or 32 bits when there is none.
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    int bpp = 32;
    if (dc && dc->GetCurrentBitmap()) {
        bpp = dc->GetCurrentBitmap()->m_bpp;
    }
    // A zero size is no error: it gives a monochrome bitmap of one pixel.
    if (width == 0 || height == 0) {
        return CreateBitmap(1, 1, 1, 1, nullptr);
    }
    if (!CreateBitmap(width, height, 1, UINT(bpp), nullptr)) {
        return FALSE;
    }
    // The colours must match the DC's bitmap, not the default table. dc cannot be null here, since
    // bpp would then still be 32.
    if (bpp <= 8 && bpp > 1) {
        m_colorTable = dc->GetCurrentBitmap()->m_colorTable;
    }
    return TRUE;
}

// The image's format decides the depth the bitmap reports; formats not named below count as 32
// bits.
BOOL CBitmap::FromImage(const QImage& image)
{
    if (image.isNull()) {
        return FALSE;
    }
    Reset();
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: m_bpp = 1; break;
    case QImage::Format_Indexed8: m_bpp = 8; m_colorTable = image.colorTable(); break;
    case QImage::Format_RGB555: m_bpp = 16; break;
    case QImage::Format_RGB888: m_bpp = 24; break;
    default: m_bpp = 32; break;
    }
    m_image = image.convertToFormat(QImage::Format_RGB32);
    m_created = true;
    return TRUE;
}

int CBitmap::GetBitmap(BITMAP* bm) const
{
    if (!bm || !m_created) {
        return 0;
    }
    DIBSECTION ds;
    // A section reports its real bits pointer and its DIB row length. For other bitmaps bmBits is
    // null, as the pixels are not stored in the reported depth.
    if (vx::GetDibSectionInfo(this, &ds)) {
        *bm = ds.dsBm;
        return sizeof(BITMAP);
    }
    bm->bmType = 0;
    bm->bmWidth = m_image.width();
    bm->bmHeight = m_image.height();
    bm->bmWidthBytes = ((m_image.width() * m_bpp + 15) / 16) * 2;
    bm->bmPlanes = 1;
    bm->bmBitsPixel = WORD(m_bpp);
    bm->bmBits = nullptr;
    return sizeof(BITMAP);
}

// To be called after full-colour writes, as SetDIBits does. Depths of 24 and 32 bits hold every
// colour and are left as they are.
void CBitmap::Quantize()
{
    if (m_bpp == 1) {
        for (int y = 0; y < m_image.height(); ++y) {
            auto* p = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            for (int x = 0; x < m_image.width(); ++x) {
                // Only pure white stays white, as when colours meet a monochrome surface.
                p[x] = (p[x] & 0xFFFFFF) == 0xFFFFFF ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            }
        }
    } else if ((m_bpp == 8 || m_bpp == 4) && !m_colorTable.isEmpty()) {
        // Each colour goes to its nearest table entry, without dithering.
        QHash<QRgb, QRgb> seen;
        for (int y = 0; y < m_image.height(); ++y) {
            auto* p = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            for (int x = 0; x < m_image.width(); ++x) {
                const QRgb c = p[x] | 0xFF000000u;
                auto it = seen.constFind(c);
                if (it == seen.cend()) it = seen.insert(c, m_colorTable[Nearest(m_colorTable, c)] | 0xFF000000u);
                p[x] = it.value();
            }
        }
    } else if (m_bpp == 16) {
        for (int y = 0; y < m_image.height(); ++y) {
            auto* p = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            for (int x = 0; x < m_image.width(); ++x)
                p[x] = qRgb(From5(To5(qRed(p[x]))), From5(To5(qGreen(p[x]))), From5(To5(qBlue(p[x]))));
        }
    }
}

// The picture in a Qt format of the reported depth; 4 bits also come as 8-bit indices with the
// bitmap's table. ThresholdDither picks the nearest colour without a dither pattern.
QImage CBitmap::ToImage() const
{
    switch (m_bpp) {
    case 1: {
        QImage m = m_image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        return m;
    }
    case 4:
    case 8: return m_image.convertToFormat(QImage::Format_Indexed8, m_colorTable, Qt::ThresholdDither);
    case 16: return m_image.convertToFormat(QImage::Format_RGB555);
    case 24: return m_image.convertToFormat(QImage::Format_RGB888);
    default: return m_image;
    }
}

// ---- fonts and palettes

void CFont::Reset() { m_lf = LOGFONTW{}; }

BOOL CFont::CreateFontIndirect(const LOGFONTW* lf)
{
    if (!lf) {
        return FALSE;
    }
    m_lf = *lf;
    // Closes the name in case the caller's fills the whole array.
    m_lf.lfFaceName[LF_FACESIZE - 1] = 0;
    m_created = true;
    return TRUE;
}

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCWSTR face, CDC* dc)
{
    LOGFONTW lf;
    const int dpiY = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // The size is in tenths of a point and there are 72 points to the inch, hence 720: 90, or 9
    // points, at 96 dpi gives 90 * 96 / 720 = 12, stored as -12.
    lf.lfHeight = -MulDiv(pointSizeTenths, dpiY, 720);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Stops one short of the array to leave room for the closing zero; a null face copies nothing.
    for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) {
        lf.lfFaceName[i] = face[i];
    }
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONTW* lf) const
{
    if (!lf || !m_created) {
        return 0;
    }
    *lf = m_lf;
    return sizeof(LOGFONTW);
}

void CPalette::Reset() { m_entries.clear(); }

BOOL CPalette::CreatePalette(const PALETTEENTRY* entries, int count)
{
    // Checked before the old entries are replaced, so a refused call keeps them.
    if (!entries || count <= 0 || count > 1024) {
        return FALSE;
    }
    m_entries.assign(entries, entries + count);
    m_created = true;
    return TRUE;
}

BOOL CPalette::CreatePalette(const LOGPALETTE* lp)
{
    if (!lp || lp->palVersion != 0x300) {
        return FALSE;
    }
    return CreatePalette(lp->palPalEntry, lp->palNumEntries);
}

UINT CPalette::SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* in)
{
    if (!in || !m_created || start >= m_entries.size()) {
        return 0;
    }
    // start is below the size by now, so this cannot wrap: of 20 entries, start = 18 and count = 5
    // change 2.
    const UINT n = std::min<UINT>(count, UINT(m_entries.size()) - start);
    std::copy_n(in, n, m_entries.begin() + start);
    return n;
}

BOOL CPalette::ResizePalette(UINT count)
{
    if (!m_created || count == 0 || count > 1024) {
        return FALSE;
    }
    m_entries.resize(count);  // new entries are black
    return TRUE;
}

UINT CPalette::GetNearestPaletteIndex(COLORREF c) const
{
    // An empty palette needs its own answer, since Nearest would name entry 0.
    if (m_entries.empty()) {
        return CLR_INVALID;
    }
    QList<QRgb> t;
    for (const PALETTEENTRY& e : m_entries) t.append(qRgb(e.peRed, e.peGreen, e.peBlue));
    return UINT(Nearest(t, vx::ToQRgb(c)));
}

// Describes the object by its kind. Without a buffer the result is the size needed; a buffer that
// is too small gets nothing and the result is 0.
int CGdiObject::GetObject(int count, void* out) const
{
    if (!m_created || count < 0) {
        return 0;
    }
    auto give = [&](const void* v, int size) {
        if (!out) return size;
        if (count < size) return 0;
        std::memcpy(out, v, std::size_t(size));
        return size;
    };
    switch (m_kind) {
    case Kind::Pen: {
        LOGPEN lp;
        static_cast<const CPen*>(this)->GetLogPen(&lp);
        return give(&lp, int(sizeof lp));
    }
    case Kind::Brush: {
        LOGBRUSH lb;
        static_cast<const CBrush*>(this)->GetLogBrush(&lb);
        return give(&lb, int(sizeof lb));
    }
    case Kind::Font: return give(&static_cast<const CFont*>(this)->m_lf, int(sizeof(LOGFONTW)));
    case Kind::Palette: {
        // A palette answers with its number of entries, not the entries; the limit of 1024 fits a
        // WORD.
        const WORD n = WORD(static_cast<const CPalette*>(this)->m_entries.size());
        return give(&n, int(sizeof n));
    }
    case Kind::Bitmap: {
        const auto* b = static_cast<const CBitmap*>(this);
        DIBSECTION ds;
        const bool section = vx::GetDibSectionInfo(b, &ds);
        // A section gives the full DIBSECTION if there is room for it or if only the size is asked
        // for. A smaller buffer gets a plain BITMAP, which for a section still carries the bits
        // pointer.
        if (section && (count >= int(sizeof(DIBSECTION)) || !out)) return give(&ds, int(sizeof ds));
        BITMAP bm;
        b->GetBitmap(&bm);
        return give(&bm, int(sizeof bm));
    }
    default: return 0;
    }
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* out) const
{
    // A null buffer gives 0 here, not the number of entries; GetObject tells that.
    if (!out || start >= m_entries.size()) {
        return 0;
    }
    const UINT n = std::min<UINT>(count, UINT(m_entries.size()) - start);
    std::copy_n(m_entries.begin() + start, n, out);
    return n;
}
