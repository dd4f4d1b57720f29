// Drawing: the printer's own dots at print so that modules land on whole dots, the bars of
// the linear codes with their guard pass and readable text, the cells of the matrix codes,
// and the hatch with its message for a symbol that cannot be shown.
#include "vx/barcode/bcdgeometry.h"
#include "vx/barcode/bcdobj.h"
#include "vx/bcenc/linearencoder.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPostnet = 9;
constexpr int kItf = 1;
constexpr double kModelScale = 4.0;
// The installed OCR-B face that stands for the readable text's "QU-OCRB".
constexpr char16_t kOcrFace[] = u"OCR B";
constexpr char16_t kMessageFace[] = u"Arial";
constexpr char16_t kInvalidText[] = u"Érvénytelen";
constexpr char16_t kCheckDigitText[] = u"Helytelen ellenőrző számjegy";

bool IsEanFamily(int p) { return (p >= 2 && p <= 5) || p == 11 || p == 12; }

// A rectangle of the symbol's own frame (along a0..a1 from its start, across c0..c1 from its
// top) in the device frame of R, turned clockwise with the angle, as the text's escapement.
RECT Place(const RECT& r, int angle, int a0, int a1, int c0, int c1)
{
    switch (angle) {
    case 90: return RECT{r.right - c1, r.top + a0, r.right - c0, r.top + a1};
    case 180: return RECT{r.right - a1, r.bottom - c1, r.right - a0, r.bottom - c0};
    case 270: return RECT{r.left + c0, r.bottom - a1, r.left + c1, r.bottom - a0};
    default: return RECT{r.left + a0, r.top + c0, r.left + a1, r.top + c1};
    }
}

POINT PlacePoint(const RECT& r, int angle, int a, int c)
{
    switch (angle) {
    case 90: return POINT{r.right - c, r.top + a};
    case 180: return POINT{r.right - a, r.bottom - c};
    case 270: return POINT{r.left + c, r.bottom - a};
    default: return POINT{r.left + a, r.top + c};
    }
}

bool Upright(int angle) { return angle == 90 || angle == 270; }

// The symbol's rectangle of the given own length and height at the anchor inside R.
RECT PlaceByAnchor(const RECT& r, int angle, int length, int height, int anchor)
{
    const RECT size = Upright(angle) ? RECT{0, 0, height, length} : RECT{0, 0, length, height};
    return AlignRectByAnchor(r, size, anchor);
}

void MakeFont(CFont& font, const char16_t* face, int height, int angle, int width)
{
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = angle ? (360 - angle) * 10 : 0;
    lf.lfOrientation = lf.lfEscapement;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::size_t i = 0;
    for (; face[i] && i + 1 < std::size(lf.lfFaceName); ++i)
        lf.lfFaceName[i] = face[i];
    lf.lfFaceName[i] = 0;
    font.CreateFontIndirect(&lf);
}

} // namespace

void CBcdObj::DrawMessageText(CDC* dc, const RECT& r, const CString& text, double, double yScale)
{
    CFont font;
    MakeFont(font, kMessageFace, int(16 * yScale), 0, 0);
    CFont* old = dc->SelectObject(&font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const int width = r.right - r.left;
    // Words on as many lines as the frame needs, the block centred.
    std::vector<CString> lines;
    CString line;
    for (const CString& word : [&] {
             std::vector<CString> words;
             CString w;
             for (int i = 0; i < text.GetLength(); ++i) {
                 if (text[i] == u' ') {
                     words.push_back(w);
                     w.Empty();
                 } else {
                     w += text[i];
                 }
             }
             words.push_back(w);
             return words;
         }()) {
        const CString next = line.IsEmpty() ? word : line + u" " + word;
        if (!line.IsEmpty() && dc->GetTextExtent(next.GetString(), next.GetLength()).cx >= width) {
            lines.push_back(line);
            line = word;
        } else {
            line = next;
        }
    }
    lines.push_back(line);
    const int lineHeight = dc->GetTextExtent(u"0", 1).cy;
    int y = (r.top + r.bottom) / 2 - lineHeight * int(lines.size()) / 2;
    for (const CString& l : lines) {
        const int w = dc->GetTextExtent(l.GetString(), l.GetLength()).cx;
        const int x = lines.size() == 1 ? (r.left + r.right - w) / 2 : r.left;
        dc->TextOut(x, y, l.GetString(), l.GetLength());
        y += lineHeight;
    }
    dc->SetBkMode(oldMode);
    dc->SelectObject(old);
}

void CBcdObj::DrawLinearBars(CDC* dc, const RECT& frame, int factor, double sAlong, double sAcross, bool printing)
{
    const int p = m_protocol;
    const BarcodeSettings& s = m_settings;
    const bool wide = vx::bcd::HasWideQuietZone(p, s.margin, s.humanReadable, s.sameLengthBar);
    const int q = wide ? int(sAlong * vx::bcd::kWideQuietZone) : int(sAlong);
    const int t = int(sAcross);
    RECT r = frame;
    const int across = Upright(m_angle) ? r.right - r.left : r.bottom - r.top;
    if (printing) {
        const int length = vx::bcd::LinearSymbolLength(p, int(m_moduleWidths[std::min<std::size_t>(m_block.sizeClass, 2)]),
                                                       factor, sAlong, wide);
        r = PlaceByAnchor(frame, m_angle, length, across, m_anchor);
    }
    const int h = across;
    const bool ean = IsEanFamily(p) && !s.sameLengthBar;
    const bool twoPasses = ean || p == kPostnet;
    int first = ean ? h - int(2 * t + 11 * sAcross) : p == kPostnet ? int(14 * sAcross) : h - 2 * t;
    const bool text = s.humanReadable == 1 && p != kPostnet && 48 * sAcross <= h;
    if (text) {
        first -= int(21 * sAcross);
        if (ean)
            first += int(11 * sAcross);
    }
    CBrush bar(dc->GetTextColor());
    const vx::bcenc::LinearEncoder encoder;
    vx::bcenc::EncoderBlock& b = m_block;
    b.status = uint16_t(p);
    if (!encoder.GetBarcode(b))
        return;
    const std::string readable(b.readable, std::min<std::size_t>(b.readableLength, sizeof(b.readable) - 1));
    const int step = p == kPostnet ? int(4 * sAlong) : factor;
    const int bits = b.patternBits;
    // ISBN add-on bars start lower, leaving room for their digits above them.
    const int addOnByte = !ean || !text ? -1 : p == 11 ? ((bits / 8) / 14) * 12 : p == 12 ? ((bits / 8) / 17) * 12 : -1;
    auto paintPass = [&](int top, int height, bool lowerAddOn) {
        int runStart = -1;
        const int total = ((bits + 7) / 8) * 8;
        for (int i = 0; i <= total; ++i) {
            const bool dark = i < total && (b.pattern[i / 8] >> (i % 8) & 1);
            if (dark && runStart < 0)
                runStart = i;
            if (!dark && runStart >= 0) {
                const int lower = lowerAddOn && addOnByte >= 0 && runStart / 8 > addOnByte ? int(21 * sAcross) : 0;
                const RECT rc = Place(r, m_angle, q + runStart * step, q + i * step, top + lower, top + height);
                dc->FillRect(&rc, &bar);
                runStart = -1;
            }
        }
    };
    paintPass(t, first, true);
    if (twoPasses) {
        b.status = uint16_t(p | vx::bcenc::kGuardPatternBit);
        const bool ok = encoder.GetBarcode(b);
        b.status = uint16_t(p);
        if (ok)
            paintPass(t + first, p == kPostnet ? int(9 * sAcross) : int(11 * sAcross), false);
    }
    if (p == kItf && s.margin && s.bearerBar) {
        // Bearer bars: a frame of 32 tenths of a point around the symbol, above the text band.
        const int w = std::max(1, int(8 * sAlong));
        const int length = Upright(m_angle) ? r.bottom - r.top : r.right - r.left;
        const int bottom = h - (text ? int(21 * sAcross) : 0);
        CBrush frame(GetColor(2));
        for (const RECT side : {Place(r, m_angle, 0, length, 0, w), Place(r, m_angle, 0, length, bottom - w, bottom),
                                Place(r, m_angle, 0, w, 0, bottom), Place(r, m_angle, length - w, length, 0, bottom)})
            dc->FillRect(&side, &frame);
    }
    if (!text || readable.empty())
        return;
    // The readable text in the band under the bars, aligned along the bars.
    CFont font;
    const int fontHeight = int(2 * sAcross) * (s.barWidth == 0 ? 8 : 11);
    MakeFont(font, kOcrFace, fontHeight, m_angle, 0);
    CFont* old = dc->SelectObject(&font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    std::u16string chars;
    for (const char c : readable)
        chars += char16_t(static_cast<unsigned char>(c) > 126 ? u' ' : char16_t(c));
    const int count = int(chars.size());
    const int a = dc->GetTextExtent(u"0", 1).cx;
    const int barsLength = bits * step;
    const int textTop = h - int(22 * sAcross);
    auto put = [&](int i, int along, int across) {
        const POINT at = PlacePoint(r, m_angle, along, across);
        dc->TextOut(at.x, at.y, &chars[std::size_t(i)], 1);
    };
    if (ean) {
        // Each digit centred under the symbol character of its bars; the ones outside the
        // guard bars beside them.
        const int module = (b.sizeClass + 2) * step;
        auto under = [&](int i, int firstModule) { put(i, q + firstModule * module + (7 * module - a) / 2, textTop); };
        auto left = [&](int i) { put(i, q - a - module, textTop); };
        auto right = [&](int i, int endModule) { put(i, q + endModule * module + module, textTop); };
        switch (p) {
        case 2: // UPC-A: 0 | 1-5 | 6-10 | 11
            left(0);
            for (int i = 1; i <= 5 && i < count; ++i)
                under(i, 3 + 7 * i);
            for (int i = 6; i <= 10 && i < count; ++i)
                under(i, 50 + 7 * (i - 6));
            if (count > 11)
                right(11, 95);
            break;
        case 3: // UPC-E: 0 | 1-6 | 7
            left(0);
            for (int i = 1; i <= 6 && i < count; ++i)
                under(i, 3 + 7 * (i - 1));
            if (count > 7)
                right(7, 51);
            break;
        case 5: // EAN-8: 0-3 | 4-7
            for (int i = 0; i < 8 && i < count; ++i)
                under(i, i < 4 ? 3 + 7 * i : 36 + 7 * (i - 4));
            break;
        default: { // EAN-13 and its add-ons: 0 | 1-6 | 7-12, the add-on's digits above its bars
            left(0);
            for (int i = 1; i <= 12 && i < count; ++i)
                under(i, i <= 6 ? 3 + 7 * (i - 1) : 50 + 7 * (i - 7));
            int addOn = 95 * (b.sizeClass + 2);
            while (addOn < bits && !(b.pattern[addOn / 8] >> (addOn % 8) & 1))
                ++addOn;
            const int extra = count - 13;
            if (extra > 0 && addOn < bits) {
                const int span = (bits - addOn) * step;
                for (int i = 0; i < extra; ++i)
                    put(13 + i, q + addOn * step + span * i / extra + (span / extra - a) / 2, int(sAcross));
            }
            break;
        }
        }
    } else {
        int align = s.humanReadableAlignment;
        if (IsEanFamily(p) && s.sameLengthBar)
            align = 3;
        if (count * a >= barsLength || (align == 3 && count < 2))
            align = 0;
        for (int i = 0; i < count; ++i) {
            int along = 0;
            switch (align) {
            case 1: along = q + i * a; break;
            case 2: along = q + barsLength - (count - i) * a; break;
            case 3: along = q + i * (barsLength - a) / (count - 1); break;
            default: along = q + barsLength / 2 - count * a / 2 + i * a; break;
            }
            put(i, along, textTop);
        }
    }
    dc->SetBkMode(oldMode);
    dc->SelectObject(old);
}

void CBcdObj::DrawMatrixCells(CDC* dc, const RECT& frame, double scale, bool printing)
{
    if (m_cellsWidth <= 0 || m_cellsHeight <= 0)
        return;
    int cell = int(MatrixCellSize() * scale + 0.3);
    if (m_protocol == TDX_QR)
        cell = std::max(cell, 2);
    cell = std::max(cell, 1);
    const int rowModules = MatrixRowModules();
    const int length = (m_cellsWidth + 4) * cell, height = (m_cellsHeight * rowModules + 4) * cell;
    const RECT r = printing ? PlaceByAnchor(frame, m_angle, length, height, m_anchor) : frame;
    CBrush dark(dc->GetTextColor());
    const int stride = (m_cellsWidth + 7) / 8;
    for (int y = 0; y < m_cellsHeight; ++y) {
        const uint8_t* row = m_cells.data() + std::size_t(y) * std::size_t(stride);
        if (std::size_t(y + 1) * std::size_t(stride) > m_cells.size())
            break;
        int runStart = -1;
        for (int x = 0; x <= m_cellsWidth; ++x) {
            const bool on = x < m_cellsWidth && (row[x / 8] >> (x % 8) & 1);
            if (on && runStart < 0)
                runStart = x;
            if (!on && runStart >= 0) {
                const int c0 = (2 + y * rowModules) * cell;
                const RECT rc = Place(r, m_angle, (2 + runStart) * cell, (2 + x) * cell, c0, c0 + rowModules * cell);
                dc->FillRect(&rc, &dark);
                runStart = -1;
            }
        }
    }
}

void CBcdObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    RECT r = m_rect;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    const bool printing = dc->IsPrinting();
    double xScale = kModelScale, yScale = kModelScale;
    vx::bcd::ModuleSize module = vx::bcd::GetModuleSize(vx::bcd::kModelClass, m_settings.barWidth);
    int saved = 0;
    if (printing) {
        // The printer's own dots: modules of whole dots, placed by the anchor.
        // The page's printer; a context without a page (an image) gives its own.
        const bool page = m_document && m_document->GetActivePage();
        const int rx = page ? GetPageResolution(0) : dc->GetDeviceCaps(LOGPIXELSX);
        const int ry = page ? GetPageResolution(1) : dc->GetDeviceCaps(LOGPIXELSY);
        const int rawClass = ((Upright(m_angle) ? ry : rx) + 45) / 90 - 1;
        if (rawClass >= 0 && rawClass < 16) {
            module = vx::bcd::GetModuleSize(rawClass, m_settings.barWidth);
            xScale = std::max(1.0, rx / 180.0);
            yScale = std::max(1.0, ry / 180.0);
            saved = dc->SaveDC();
            if (dc->GetViewportExt() == CSize(rx, ry)) {
                dc->LPtoDP(&r);
                dc->SetMapMode(MM_TEXT);
                dc->SetWindowOrg(0, 0);
                dc->SetViewportOrg(0, 0);
            } else {
                dc->SetWindowExt(rx, ry);
                r = RECT{MulDiv(r.left, rx, 720), MulDiv(r.top, ry, 720), MulDiv(r.right, rx, 720),
                         MulDiv(r.bottom, ry, 720)};
            }
        }
    }
    const int status = m_block.status;
    const bool invalid = status == BCD_STATUS_FAILED || status == BCD_STATUS_RESIZE_FAILED ||
                         status == BCD_STATUS_CHECK_DIGIT || status == BCD_STATUS_EMPTY;
    const double sAlong = Upright(m_angle) ? yScale : xScale;
    const double sAcross = Upright(m_angle) ? xScale : yScale;
    if (invalid) {
        if (!printing || m_settings.errCorrect != 0) {
            CBrush hatch(HS_FDIAGONAL, dc->GetTextColor());
            dc->FillRect(&r, &hatch);
            DrawMessageText(dc, r, status == BCD_STATUS_CHECK_DIGIT ? kCheckDigitText : kInvalidText, xScale, yScale);
        }
    } else if (m_protocol == TDX_QR || m_protocol == TDX_DATAMATRIX || m_protocol == TDX_PDF417) {
        CBrush background(dc->GetBkColor());
        dc->FillRect(&r, &background);
        DrawMatrixCells(dc, r, sAlong, printing);
    } else if (!vx::bcd::IsByteForm(m_protocol) && m_protocol != BCD_RSS) {
        CBrush background(dc->GetBkColor());
        dc->FillRect(&r, &background);
        m_block.sizeClass = uint16_t(module.sizeClass);
        DrawLinearBars(dc, r, module.factor, sAlong, sAcross, printing);
        // The next sizing takes the model's class again.
        m_block.sizeClass = uint16_t(vx::bcd::GetModuleSize(vx::bcd::kModelClass, m_settings.barWidth).sizeClass);
    }
    if (saved)
        dc->RestoreDC(saved);
    CVxObj::Draw(dc, flags);
}
