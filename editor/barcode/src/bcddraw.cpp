// Drawing: the printer's own dots at print so that modules land on whole dots, the bars of
// the linear codes with their guard pass and readable text, the cells of the matrix codes,
// and the hatch with its message for a symbol that cannot be shown.
#include "vx/barcode/bcdgeometry.h"
#include "vx/barcode/bcdobj.h"
#include "vx/bcenc/linearencoder.h"
#include "vx/document/render.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/text/textdraw.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <vector>
#include <cstring>

namespace {

// Protocol numbers as m_protocol holds them; the linear drawing compares against them to pick its
// special cases.
constexpr int kPostnet = 9;
constexpr int kItf = 1;
// Measures in this file are in 1/180 inch and a scale turns them into dots. The model has 720
// units to the inch, so its scale is 720 / 180 = 4; at print Draw uses the printer's resolution /
// 180 in the same way.
constexpr double kModelScale = 4.0;
// The installed OCR-B face that stands for the readable text's "QU-OCRB".
constexpr char16_t kOcrFace[] = u"OCR B";
constexpr char16_t kMessageFace[] = u"Arial";
// The messages when the resource library is not loaded.
constexpr char16_t kInvalidText[] = u"Érvénytelen";
constexpr char16_t kCheckDigitText[] = u"Helytelen ellenőrző számjegy";

// The protocols whose digits are set under their own bars by the switch in DrawLinearBars, 11 and
// 12 being the ones with an add-on. Their guard bars are lengthened unless sameLengthBar is set.
bool IsEanFamily(int p) { return (p >= 2 && p <= 5) || p == 11 || p == 12; }

// A rectangle of the symbol's own frame (along a0..a1 from its start, across c0..c1 from its
// top) in the device frame of R, turned clockwise with the angle, as the text's escapement.
RECT Place(const RECT& r, int angle, int a0, int a1, int c0, int c1)
{
    // At 90 degrees "along" runs down and "across" runs from the right edge leftwards. With R =
    // {0, 0, 100, 200}, along 10..20 and across 5..8 give {92, 10, 95, 20}. The cases swap the
    // ends where an axis is reversed, so left stays below right and top below bottom as long as a0
    // <= a1 and c0 <= c1.
    switch (angle) {
    case 90: return RECT{r.right - c1, r.top + a0, r.right - c0, r.top + a1};
    case 180: return RECT{r.right - a1, r.bottom - c1, r.right - a0, r.bottom - c0};
    case 270: return RECT{r.left + c0, r.bottom - a1, r.left + c1, r.bottom - a0};
    default: return RECT{r.left + a0, r.top + c0, r.left + a1, r.top + c1};
    }
}

// The same mapping as Place for a single point. The two have to stay in step, or text and hexagons
// would part from the bars and cells at a turned angle.
POINT PlacePoint(const RECT& r, int angle, int a, int c)
{
    switch (angle) {
    case 90: return POINT{r.right - c, r.top + a};
    case 180: return POINT{r.right - a, r.bottom - c};
    case 270: return POINT{r.left + c, r.bottom - a};
    default: return POINT{r.left + a, r.top + c};
    }
}

// At these angles the symbol's length runs vertically, so callers swap the frame's width with its
// height and the horizontal scale with the vertical one.
bool Upright(int angle) { return angle == 90 || angle == 270; }

// The symbol's rectangle of the given own length and height at the anchor inside R.
RECT PlaceByAnchor(const RECT& r, int angle, int length, int height, int anchor)
{
    // Length and height are in the symbol's own frame. AlignRectByAnchor works in the device's, so
    // a turned symbol hands them over swapped.
    const RECT size = Upright(angle) ? RECT{0, 0, height, length} : RECT{0, 0, length, height};
    return AlignRectByAnchor(r, size, anchor);
}

void MakeFont(CFont& font, const char16_t* face, int height, int angle, int width)
{
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    // GDI counts escapement counterclockwise in tenths of a degree, while the angle here is
    // clockwise: 90 becomes (360 - 90) * 10 = 2700. Zero stays 0 rather than becoming 3600.
    lf.lfEscapement = angle ? (360 - angle) * 10 : 0;
    lf.lfOrientation = lf.lfEscapement;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::size_t i = 0;
    // The copy stops one short of the array so that the terminator below still fits; a longer face
    // name is cut.
    for (; face[i] && i + 1 < std::size(lf.lfFaceName); ++i)
        lf.lfFaceName[i] = face[i];
    lf.lfFaceName[i] = 0;
    font.CreateFontIndirect(&lf);
}

} // namespace

// Sets the text horizontally whatever the symbol's angle. The font height follows yScale alone,
// which is why the horizontal scale is left unnamed. It serves both the error messages and the
// caption of a merge field.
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
    // Splits at single spaces. Two spaces in a row give an empty word, and an empty text gives one
    // empty word, so the list holds at least one entry.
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
        // A word joins the line while the result stays narrower than the frame. The check for an
        // empty line lets a word wider than the frame stand on a line of its own, unbroken,
        // instead of pushing an empty line before it.
        if (!line.IsEmpty() && dc->GetTextExtent(next.GetString(), next.GetLength()).cx >= width) {
            lines.push_back(line);
            line = word;
        } else {
            line = next;
        }
    }
    lines.push_back(line);
    const int lineHeight = dc->GetTextExtent(u"0", 1).cy;
    // Half the block's height goes above the middle: in a frame from 0 to 400 with three lines of
    // 64, y starts at 200 - 96 = 104.
    int y = (r.top + r.bottom) / 2 - lineHeight * int(lines.size()) / 2;
    for (const CString& l : lines) {
        const int w = dc->GetTextExtent(l.GetString(), l.GetLength()).cx;
        // A single line is centred; several lines start together at the frame's left edge.
        const int x = lines.size() == 1 ? (r.left + r.right - w) / 2 : r.left;
        dc->TextOut(x, y, l.GetString(), l.GetLength());
        y += lineHeight;
    }
    dc->SetBkMode(oldMode);
    // The old font goes back before the local CFont is destroyed, since GDI must not delete an
    // object that is still selected.
    dc->SelectObject(old);
}

// Encodes m_block again at the size class Draw has just put into it, then paints the pattern, the
// guard pass, the bearer bars and the text. The factor is the width of one pattern bit in dots;
// sAlong and sAcross are dots per 1/180 inch in the symbol's own directions.
void CBcdObj::DrawLinearBars(CDC* dc, const RECT& frame, int factor, double sAlong, double sAcross, bool printing)
{
    const int p = m_protocol;
    const BarcodeSettings& s = m_settings;
    const bool wide = vx::bcd::HasWideQuietZone(p, s.margin, s.humanReadable, s.sameLengthBar);
    // The quiet zone before the first bar is either the wide one or a bare 1/180 inch. Bars and
    // digits are offset by this same q, so they shift together.
    const int q = wide ? int(sAlong * vx::bcd::kWideQuietZone) : int(sAlong);
    const int t = int(sAcross);
    RECT r = frame;
    const int across = Upright(m_angle) ? r.right - r.left : r.bottom - r.top;
    if (printing) {
        // At print the symbol's length is worked out from the module total of the chosen size
        // class, and the anchor decides where it stands in the frame. On screen the bars simply
        // start from the frame's own edge.
        const int length = vx::bcd::LinearSymbolLength(p, int(m_moduleWidths[std::min<std::size_t>(m_block.sizeClass, 2)]),
                                                       factor, sAlong, wide);
        r = PlaceByAnchor(frame, m_angle, length, across, m_anchor);
    }
    const int h = across;
    const bool ean = IsEanFamily(p) && !s.sameLengthBar;
    // Guard bars of the EAN family and the bars of kPostnet have two heights, so they are built
    // from two patterns painted one beneath the other.
    const bool twoPasses = ean || p == kPostnet;
    // The height of the first pass. At scale 4 with h = 400, t is 4: an EAN symbol gets 400 -
    // int(8 + 44) = 348, leaving 44 for its guard bars, and other codes get 392. For kPostnet the
    // height is fixed and does not follow the frame.
    int first = ean ? h - int(2 * t + 11 * sAcross) : p == kPostnet ? int(14 * sAcross) : h - 2 * t;
    // Text is dropped from a symbol lower than 48/180 inch, where its band would take too much
    // from the bars.
    const bool text = s.humanReadable == 1 && p != kPostnet && 48 * sAcross <= h;
    if (text) {
        // The text band takes 21 units, but an EAN symbol gets 11 back because its guard bars
        // reach into the band. In the example above both kinds come to 308: the bars end at 312,
        // where the text starts, and the guard bars run on to 356.
        first -= int(21 * sAcross);
        if (ean)
            first += int(11 * sAcross);
    }
    CBrush bar(dc->GetTextColor());
    const vx::bcenc::LinearEncoder encoder;
    vx::bcenc::EncoderBlock& b = m_block;
    // The status field carries the protocol into the encoder. The call then supplies the pattern,
    // its bit count and the readable text used below.
    b.status = uint16_t(p);
    if (!encoder.GetBarcode(b))
        return;
    // The text is copied out before the guard pass calls the encoder on the same block again. The
    // length is capped at one less than the buffer.
    const std::string readable(b.readable, std::min<std::size_t>(b.readableLength, sizeof(b.readable) - 1));
    // Dots per pattern bit. A bit of kPostnet is 4/180 inch wide whatever the factor.
    const int step = p == kPostnet ? int(4 * sAlong) : factor;
    const int bits = b.patternBits;
    // ISBN add-on bars start lower, leaving room for their digits above them.
    const int addOnByte = !ean || !text ? -1 : p == 11 ? ((bits / 8) / 14) * 12 : p == 12 ? ((bits / 8) / 17) * 12 : -1;
    // Each pass's bars go out in one drawing.
    std::vector<RECT> bars;
    bars.reserve(64);
    // Turns the pattern, lowest bit of each byte first, into one rectangle per run of dark bits. A
    // byte of 0x06 has bits 1 and 2 dark and gives a bar from q + step to q + 3 * step.
    auto paintPass = [&](int top, int height, bool lowerAddOn) {
        bars.clear();
        int runStart = -1;
        const int total = ((bits + 7) / 8) * 8;
        // The loop runs one step past the last bit and counts that step as light, so a run
        // reaching the end of the pattern is closed as well.
        for (int i = 0; i <= total; ++i) {
            const bool dark = i < total && (b.pattern[i / 8] >> (i % 8) & 1);
            if (dark && runStart < 0)
                runStart = i;
            if (!dark && runStart >= 0) {
                // Only the top of an add-on bar moves down; its bottom stays level with the other
                // bars. For p 11 with 224 bits, 28 bytes / 14 = 2 and 2 * 12 = 24, so runs
                // starting in byte 25 or later are lowered.
                const int lower = lowerAddOn && addOnByte >= 0 && runStart / 8 > addOnByte ? int(21 * sAcross) : 0;
                bars.push_back(Place(r, m_angle, q + runStart * step, q + i * step, top + lower, top + height));
                runStart = -1;
            }
        }
        dc->FillRects(bars.data(), int(bars.size()), &bar);
    };
    paintPass(t, first, true);
    if (twoPasses) {
        // The flag bit asks the encoder for the second pattern, painted directly under the first.
        // A kPostnet bar present in both passes is thus 14 + 9 = 23 units high. Afterwards the
        // plain protocol number goes back, because Draw reads this field as the build status the
        // next time.
        b.status = uint16_t(p | vx::bcenc::kGuardPatternBit);
        const bool ok = encoder.GetBarcode(b);
        b.status = uint16_t(p);
        if (ok)
            paintPass(t + first, p == kPostnet ? int(9 * sAcross) : int(11 * sAcross), false);
    }
    if (p == kItf && s.margin && s.bearerBar) {
        // Bearer bars: a frame of 32 tenths of a point around the symbol, above the text band.
        const int w = std::max(1, int(8 * sAlong));
        // Measured on r, which at print is the placed symbol and not the whole frame, so the
        // bearer bars enclose the quiet zones too.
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
    // The base is cut to whole dots before it is multiplied: at scale 4 it is 8, giving a height
    // of 64 for the narrowest bar width and 88 for the others.
    const int fontHeight = int(2 * sAcross) * (s.barWidth == 0 ? 8 : 11);
    MakeFont(font, kOcrFace, fontHeight, m_angle, 0);
    CFont* old = dc->SelectObject(&font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // One character per byte of the text. Codes above 126 become spaces instead of being dropped,
    // so the indices used by the digit layouts below stay right.
    std::u16string chars;
    for (const char c : readable)
        chars += char16_t(static_cast<unsigned char>(c) > 126 ? u' ' : char16_t(c));
    const int count = int(chars.size());
    // The width of "0" serves as the width of every character, which relies on a fixed pitch face.
    const int a = dc->GetTextExtent(u"0", 1).cx;
    const int barsLength = bits * step;
    const int textTop = h - int(22 * sAcross);
    // Each character stands alone at its point; they go out together at the end.
    std::u16string placed;
    std::vector<POINT> points;
    // Takes a place in the symbol's frame; PlacePoint turns it with the angle. The two lists grow
    // together, so entry n of one belongs to entry n of the other.
    auto put = [&](int i, int along, int across) {
        placed.push_back(chars[std::size_t(i)]);
        points.push_back(PlacePoint(r, m_angle, along, across));
    };
    if (ean) {
        // Each digit centred under the symbol character of its bars; the ones outside the
        // guard bars beside them.
        const int module = (b.sizeClass + 2) * step;
        // A digit's bars take seven modules. With sizeClass 0 and step 4 a module is 8 dots, so
        // the digit at module 3 starts at q + 24 + (56 - a) / 2.
        auto under = [&](int i, int firstModule) { put(i, q + firstModule * module + (7 * module - a) / 2, textTop); };
        // The outer digits keep one module clear of the guard bars, so the left one stands inside
        // the quiet zone.
        auto left = [&](int i) { put(i, q - a - module, textTop); };
        auto right = [&](int i, int endModule) { put(i, q + endModule * module + module, textTop); };
        // Module numbers follow the symbol's build: 3 for the start guard, 7 per digit and 5 for
        // the middle guard. UPC-A therefore has its right half at 3 + 42 + 5 = 50 and EAN-8 at 3 +
        // 28 + 5 = 36. The tests against count keep a short text from being read past its end.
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
            // The main symbol is 95 modules of sizeClass + 2 bits. From there the search runs to
            // the first dark bit, where the add-on begins; without one, addOn reaches bits and the
            // add-on digits are left out.
            int addOn = 95 * (b.sizeClass + 2);
            while (addOn < bits && !(b.pattern[addOn / 8] >> (addOn % 8) & 1))
                ++addOn;
            const int extra = count - 13;
            if (extra > 0 && addOn < bits) {
                // The add-on's width is shared equally among its digits. With a span of 470 and
                // five digits, digit 2 gets the 94 dots from 188 on and is centred in them.
                const int span = (bits - addOn) * step;
                for (int i = 0; i < extra; ++i)
                    put(13 + i, q + addOn * step + span * i / extra + (span / extra - a) / 2, int(sAcross));
            }
            break;
        }
        }
    } else {
        // 1 is left, 2 is right, 3 spreads the characters over the bars, and other values centre
        // them. EAN symbols with equal bars have no guard gaps to set digits between, so they are
        // spread.
        int align = s.humanReadableAlignment;
        if (IsEanFamily(p) && s.sameLengthBar)
            align = 3;
        // Text as wide as the bars or wider is centred, so it hangs over both ends alike. A single
        // character cannot be spread: case 3 divides by count - 1.
        if (count * a >= barsLength || (align == 3 && count < 2))
            align = 0;
        for (int i = 0; i < count; ++i) {
            int along = 0;
            switch (align) {
            case 1: along = q + i * a; break;
            case 2: along = q + barsLength - (count - i) * a; break;
            // The last character ends flush with the last bar: with bars of 400, characters of 40
            // and ten of them, character 9 starts at 9 * 360 / 9 = 360.
            case 3: along = q + i * (barsLength - a) / (count - 1); break;
            default: along = q + barsLength / 2 - count * a / 2 + i * a; break;
            }
            put(i, along, textTop);
        }
    }
    vx::TextOutEach(*dc, 0, placed.data(), points.data(), placed.size());
    dc->SetBkMode(oldMode);
    dc->SelectObject(old);
}

namespace {

// Paints the dark cells of one part as runs along its rows: cell x of row y covers along
// [a0 + x w, a0 + (x + 1) w) and across [c0 + y h, c0 + (y + 1) h).
void PaintPart(CDC* dc, const RECT& r, int angle, const CBcdObj::MatrixPart& part, int a0, int c0, int w, int h,
               CBrush& dark)
{
    // Rows are padded to whole bytes: a part 21 cells wide takes 3 bytes a row.
    const int stride = (part.width + 7) / 8;
    // All runs of the part go out in one drawing.
    std::vector<RECT> runs;
    for (int y = 0; y < part.height; ++y) {
        // Painting stops at the first row that the cell data does not hold completely.
        if (std::size_t(y + 1) * std::size_t(stride) > part.cells.size())
            break;
        const uint8_t* row = part.cells.data() + std::size_t(y) * std::size_t(stride);
        int runStart = -1;
        // The extra column past the width counts as light and closes a run that reaches the right
        // edge.
        for (int x = 0; x <= part.width; ++x) {
            const bool on = x < part.width && (row[x / 8] >> (x % 8) & 1);
            if (on && runStart < 0)
                runStart = x;
            if (!on && runStart >= 0) {
                runs.push_back(Place(r, angle, a0 + runStart * w, a0 + x * w, c0 + y * h, c0 + (y + 1) * h));
                runStart = -1;
            }
        }
    }
    dc->FillRects(runs.data(), int(runs.size()), &dark);
}

} // namespace

// Draws the parts built earlier and stored in m_parts, one after another with the joint gap
// between them. At print the whole group is first placed by its anchor.
void CBcdObj::DrawMatrixCells(CDC* dc, const RECT& frame, double scale, bool printing)
{
    if (m_parts.empty())
        return;
    // Rounds up only from a fraction of about 0.7: 2.8 dots become 3, but 2.6 become 2. This
    // favours a symbol that stays within its frame. The lower limits below keep cells from
    // vanishing at low resolutions.
    int cell = int(MatrixCellSize() * scale + 0.3);
    if (m_protocol == TDX_QR)
        cell = std::max(cell, 2);
    cell = std::max(cell, 1);
    const bool vertical = MatrixJointVertical();
    // The gap is counted in cells and occurs once fewer than there are parts. It adds to the
    // length or to the height, depending on the direction of the joint.
    const int gap = std::clamp(MatrixJointSpace(), 0, 99);
    const int gaps = gap * (int(m_parts.size()) - 1);
    // The 4 is a margin of two cells on both sides: a single part 21 cells wide at 4 dots takes
    // (21 + 4) * 4 = 100. The starting offset of 2 * cell below has to match it.
    const int length = (m_groupWidth + (vertical ? 0 : gaps) + 4) * cell;
    const int height = (m_groupHeight + (vertical ? gaps : 0) + 4) * cell;
    const RECT r = printing ? PlaceByAnchor(frame, m_angle, length, height, m_anchor) : frame;
    CBrush dark(dc->GetTextColor());
    int along = 2 * cell, across = 2 * cell;
    for (const MatrixPart& part : m_parts) {
        PaintPart(dc, r, m_angle, part, along, across, cell, cell, dark);
        (vertical ? across : along) += (vertical ? part.height : part.width) * cell + gap * cell;
    }
}

void CBcdObj::DrawPostalBars(CDC* dc, const RECT& frame, double sAlong, double sAcross, bool printing)
{
    const std::vector<int> bars = GetPostalBars();
    if (bars.empty())
        return;
    // Bar and gap have the same width, so bar i starts at q + 2 * i * w.
    const int w = int(4 * sAlong + 0.3);
    const int q = int(16 * sAlong), top = int(16 * sAcross);
    RECT r = frame;
    if (printing) {
        const int across = Upright(m_angle) ? r.right - r.left : r.bottom - r.top;
        // n bars have n - 1 gaps between them. At scale 4, w is 16 and q is 64, so three bars take
        // 5 * 16 + 128 = 208.
        r = PlaceByAnchor(frame, m_angle, (2 * int(bars.size()) - 1) * w + 2 * q, across, m_anchor);
    }
    // Long, upper, lower and timing bars by where they start and how high they stand.
    const int from[] = {top, top, int(24 * sAcross), int(24 * sAcross)};
    // In 1/180 inch the long bar runs from 16 to 41, the upper from 16 to 33, the lower from 24 to
    // 41 and the timing bar from 24 to 33. All four cover the strip from 24 to 33.
    const int high[] = {int(25 * sAcross), int(17 * sAcross), int(17 * sAcross), int(9 * sAcross)};
    CBrush dark(dc->GetTextColor());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const int kind = bars[i];
        // An unknown kind paints nothing but keeps its place, as the position comes from the
        // index. Kinds count from 1, hence the kind - 1 in the table lookups.
        if (kind < 1 || kind > 4)
            continue;
        const int a0 = q + int(i) * 2 * w;
        const RECT rc = Place(r, m_angle, a0, a0 + w, from[kind - 1], from[kind - 1] + high[kind - 1]);
        dc->FillRect(&rc, &dark);
    }
}

void CBcdObj::DrawPdf417Cells(CDC* dc, const RECT& frame, double sAlong, double sAcross, bool printing)
{
    if (m_parts.empty())
        return;
    const Pdf417Settings& p = m_pdf417;
    // The module width is in 1/720 inch, hence the division by 4, and rowHeight is a multiple of
    // it. At scale 4, a width of 10 with rowHeight 3 gives cells of 10 by 30. Neither side goes
    // below two dots.
    const int w = std::max(2, int(p.moduleWidth * sAlong / 4 + 0.3));
    const int h = std::max(2, int(p.rowHeight * p.moduleWidth * sAcross / 4 + 0.3));
    // Two modules of margin, taken from the unrounded module width, so at print it can differ
    // slightly from 2 * w.
    const int quiet = int(p.moduleWidth * sAlong / 4 * 2);
    const bool vertical = p.jointVertical != 0;
    // The gap is counted in module widths in both joint directions, even when the parts stand one
    // below another.
    const int gap = std::clamp(p.jointSpace, 0, 99) * w;
    const int gaps = gap * (int(m_parts.size()) - 1);
    const int length = m_groupWidth * w + 2 * quiet + (vertical ? 0 : gaps);
    const int height = m_groupHeight * h + 2 * quiet + (vertical ? gaps : 0);
    const RECT r = printing ? PlaceByAnchor(frame, m_angle, length, height, m_anchor) : frame;
    CBrush dark(dc->GetTextColor());
    int along = quiet, across = quiet;
    for (const MatrixPart& part : m_parts) {
        PaintPart(dc, r, m_angle, part, along, across, w, h, dark);
        if (vertical)
            across += part.height * h + gap;
        else
            along += part.width * w + gap;
    }
}

void CBcdObj::DrawRssBars(CDC* dc, const RECT& frame, double sAlong, double sAcross, bool printing)
{
    // The first four entries are not bars; the elements start at index 4, so a shorter list has
    // nothing to draw.
    if (m_rssElements.size() < 5)
        return;
    const RssSettings& rs = m_rss;
    const int k = vx::bcd::RssModuleHalfUnits(rs.moduleWidth);
    // The module width comes in half units, hence the division by 2, and is at least one dot.
    const int d = std::max(1, int(k * sAlong / 2));
    const int q = rs.margin ? int(46 * sAlong) : int(sAlong);
    const int t0 = int(sAcross);
    RECT r = frame;
    const int across = Upright(m_angle) ? r.right - r.left : r.bottom - r.top;
    if (printing) {
        const int length = vx::bcd::RssSymbolLength(int(m_moduleWidths[0]), rs.moduleWidth, sAlong, rs.margin != 0);
        r = PlaceByAnchor(frame, m_angle, length, across, m_anchor);
    }
    const int rows = std::min(GetRssRows(), 42);
    // The least height, in 1/180 inch, at which text is shown. It grows with the row count, so
    // that a symbol of many rows keeps its height for the bars.
    const int least = std::max(40, rows * k / 2 + 23);
    const bool text = rs.showText == 1 && sAcross * least <= across;
    const int extent = across - 2 * t0 - (text ? int(21 * sAcross) : 0);
    // Rows 0, 4, 8, ... (and the stacked kind's row 2) carry the bars; the rows between them
    // are separators one module high.
    const int t = std::max(1, int(d * sAcross / sAlong));
    int fullHeight = extent;
    if (rows >= 3 && rs.model == 2) {
        // Model 2 has two bar rows, 0 and 2, and the remaining rows are separators. With three
        // rows each bar row gets (extent - t) / 2.
        fullHeight = (extent - (rows - 2) * t) / 2;
    } else if (rows >= 3) {
        // Here a bar row is followed by three separators before the next one. Nine rows give m =
        // 2: three bar rows share what six separators leave, (extent - 6 * t) / 3.
        const int m = (rows - 1) / 4;
        fullHeight = (extent - 3 * t * m) / (m + 1);
    }
    CBrush bar(dc->GetTextColor());
    int top = t0;
    std::size_t i = 4;
    for (int row = 0; row < rows && i < m_rssElements.size(); ++row) {
        const bool full = row % 4 == 0 || (rs.model == 2 && row == 2);
        const int h = full ? fullHeight : t;
        int along = q;
        // An element holds its width in modules in the low seven bits, and the top bit marks it
        // dark. 255 ends the row, so it cannot stand for a dark element of 127 modules. Light
        // elements just move the position on.
        for (; i < m_rssElements.size() && m_rssElements[i] != 255; ++i) {
            const int w = (m_rssElements[i] & 0x7F) * d;
            if (m_rssElements[i] & 0x80) {
                const RECT rc = Place(r, m_angle, along, along + w, top, top + h);
                dc->FillRect(&rc, &bar);
            }
            along += w;
        }
        // Steps over the 255 so that the next row starts at its first element.
        ++i;
        top += h;
    }
    if (text)
        DrawRssText(dc, r, across, d, sAlong, sAcross);
}

// Sets m_rssText under the bars. Bottom is the symbol's full extent across and module is the dot
// width DrawRssBars used, so the text lines up with what was just painted.
void CBcdObj::DrawRssText(CDC* dc, const RECT& r, int bottom, int module, double sAlong, double sAcross)
{
    if (m_rssElements.empty() || m_rssText.empty())
        return;
    const RssSettings& rs = m_rss;
    std::u16string chars;
    for (const char c : m_rssText)
        chars += char16_t(static_cast<unsigned char>(c) > 126 ? u' ' : char16_t(c));
    const int count = int(chars.size());
    const int bars = int(m_moduleWidths[0]) * module;
    const int start = int((rs.margin ? 46 : 1) * sAlong);
    // The largest font whose characters fit the bars, on one line or, for small ones, two.
    int n = rs.moduleWidth == 0 ? 16 : 22;
    int lines = 1;
    int available = bars;
    CFont font;
    int a = 0;
    // Builds the font for the current n and measures "0" into a. The font is deselected again at
    // once, because the next round deletes it before making a smaller one.
    auto make = [&] {
        font.DeleteObject();
        MakeFont(font, kOcrFace, int(n * sAcross), m_angle, 0);
        CFont* old = dc->SelectObject(&font);
        a = dc->GetTextExtent(u"0", 1).cx;
        dc->SelectObject(old);
    };
    make();
    // Shrinks the font a unit at a time until the text is narrower than the room available. It
    // gives up at n = 1 or once a character is under 3 dots wide, which also ends the loop for a
    // text too long to fit at all.
    while (a * count >= available && n > 1 && a >= 3) {
        --n;
        make();
        // Below 12 units the text goes on two lines, starting again at 10 with twice the room. At
        // scale 4, n = 12 gives 48 and stays, while n = 11 gives 44 and switches. Spread text
        // stays on one line and goes on shrinking.
        if (lines == 1 && int(n * sAcross) < 12 * sAcross && rs.textAlign != 3) {
            lines = 2;
            available = 2 * bars;
            n = 10;
            make();
        }
    }
    // At least 1, as the line length below is divided by it.
    const int advance = std::max(a, 1);
    CFont* old = dc->SelectObject(&font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const int perLine = lines == 2 ? std::max(1, bars / advance) : count;
    const int textTop = bottom - int(22 * sAcross);
    const int lineGap = int(21 * sAcross / 2 + 1);
    std::u16string placed;
    std::vector<POINT> points;
    for (int line = 0, first = 0; first < count; ++line) {
        // The first line takes what fits over the bars and the second takes all the rest, so there
        // are no more than two lines.
        const int len = std::min(count - first, line == 0 ? perLine : count);
        int align = rs.textAlign;
        // A line that is not narrower than the bars is centred instead. Spreading also needs two
        // characters, since case 3 divides by len - 1.
        if (align == 3 ? !(advance * len < bars && len > 1) : !(advance * len < bars))
            align = 0;
        for (int j = 0; j < len; ++j) {
            int along = 0;
            switch (align) {
            case 1: along = start + j * advance; break;
            case 2: along = start + bars - (len - j) * advance; break;
            case 3: along = start + j * (bars - advance) / (len - 1); break;
            default: along = start + bars / 2 - len * advance / 2 + j * advance; break;
            }
            placed.push_back(chars[std::size_t(first + j)]);
            points.push_back(PlacePoint(r, m_angle, along, textTop + line * lineGap));
        }
        first += len;
    }
    // The characters stand where each would alone; two lines go out character by character.
    vx::TextOutEach(*dc, 0, placed.data(), points.data(), placed.size());
    dc->SetBkMode(oldMode);
    dc->SelectObject(old);
}

namespace {

// MaxiCode pitches, bullseye and hexagons by resolution: the printers' own in whole dots, 720
// for model units.
struct MaxiMetrics {
    // Column and row are the pitches from module to module; radii and pen describe the bullseye's
    // three rings. All are in dots of the given resolution.
    int resolution, column, row;
    int radii[3];
    int pen;
    // The hexagon's strips from the top: width, height and offset from the module's corner.
    struct Strip {
        int width, height, offset;
    };
    // Left empty when the hexagon is to be drawn as a polygon.
    std::vector<Strip> strips;
};

const MaxiMetrics& MaxiMetricsFor(int resolution)
{
    // The strips are centred in the column pitch: at 360 the top one is 2 wide at offset 5 in a
    // pitch of 12. Together they are 14 high against a row pitch of 11, so the points of one row
    // reach between the hexagons of the next.
    static const MaxiMetrics kTable[] = {
        {360, 12, 11, {12, 31, 50}, 9, {{2, 1, 5}, {4, 1, 4}, {8, 1, 2}, {10, 1, 1}, {12, 7, 0}, {10, 1, 1}, {8, 1, 2}, {4, 1, 4}}},
        {300, 10, 9, {10, 26, 42}, 8, {{2, 1, 4}, {4, 1, 3}, {8, 1, 1}, {10, 6, 0}, {8, 1, 1}, {4, 1, 3}}},
        {203, 7, 6, {7, 17, 28}, 5, {{3, 1, 2}, {5, 1, 1}, {7, 4, 0}, {5, 1, 1}}},
        {200, 7, 6, {7, 17, 28}, 5, {{3, 1, 2}, {5, 1, 1}, {7, 4, 0}, {5, 1, 1}}},
        {180, 6, 5, {6, 15, 24}, 5, {{2, 1, 2}, {4, 1, 1}, {6, 4, 0}, {4, 1, 1}}},
        {720, 25, 22, {24, 62, 100}, 19, {}},
    };
    for (const MaxiMetrics& m : kTable)
        if (m.resolution == resolution)
            return m;
    // An unlisted resolution gets the last entry, so the entry for model units has to stay at the
    // end.
    return kTable[std::size(kTable) - 1];
}

} // namespace

// The corner is in the symbol's own frame, before turning. Place and PlacePoint turn the strips or
// the polygon's points one by one.
void CBcdObj::DrawMaxiHexagon(CDC* dc, const RECT& r, POINT corner, int resolution, CBrush& brush)
{
    const MaxiMetrics& m = MaxiMetricsFor(resolution);
    if (m.strips.empty()) {
        static const POINT kHexagon[] = {{12, 1}, {24, 8}, {24, 21}, {12, 28}, {1, 21}, {1, 8}};
        POINT points[6];
        for (int i = 0; i < 6; ++i)
            points[i] = PlacePoint(r, m_angle, corner.x + kHexagon[i].x, corner.y + kHexagon[i].y);
        CBrush* oldBrush = dc->SelectObject(&brush);
        // Without the null pen an outline would be added around the polygon and thicken the
        // hexagon.
        CPen* oldPen = static_cast<CPen*>(dc->SelectStockObject(NULL_PEN));
        dc->Polygon(points, 6);
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
        return;
    }
    int y = corner.y;
    for (const MaxiMetrics::Strip& strip : m.strips) {
        const RECT rc = Place(r, m_angle, corner.x + strip.offset, corner.x + strip.offset + strip.width, y, y + strip.height);
        dc->FillRect(&rc, &brush);
        y += strip.height;
    }
}

// The symbol starts at the frame's own corner, at print as on screen: the anchor is not applied,
// so the printing flag stays unnamed.
void CBcdObj::DrawMaxiCode(CDC* dc, const RECT& r, int resolution, bool)
{
    constexpr int kRows = 33, kColumns = 30, kRowBytes = 4;
    if (m_parts.empty())
        return;
    const MaxiMetrics& m = MaxiMetricsFor(resolution);
    // The gap is counted in row pitches in both joint directions.
    const int gap = std::max(2, std::clamp(m_maxi.jointSpace, 1, 99) * m.row);
    const bool vertical = m_maxi.jointVertical != 0;
    CBrush dark(dc->GetTextColor());
    // A column of margin on the left, half a row above.
    const int left = m.column, top = m.row / 2;
    for (int s = 0; s < int(m_parts.size()); ++s) {
        const int x0 = left + (vertical ? 0 : s * (kColumns * m.column + gap));
        const int y0 = top + (vertical ? s * (kRows * m.row + gap) : 0);
        // A part has to hold 33 rows of 4 bytes, 132 in all. Odd rows are shifted by half a column
        // so that the hexagons interlock.
        const uint8_t* cells = m_parts[std::size_t(s)].cells.data();
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
                if (cells[y * kRowBytes + x / 8] >> (x % 8) & 1)
                    DrawMaxiHexagon(dc, r, POINT{x0 + x * m.column + (y % 2 ? m.column / 2 : 0), y0 + y * m.row},
                                    resolution, dark);
        // The bullseye in the symbol's middle.
        const POINT centre = PlacePoint(r, m_angle, x0 + int(14.5 * m.column) + m.column / 2,
                                        y0 + (kRows / 2) * m.row + m.row / 2);
        // The rings are circles, so turning their centre is enough. At a column pitch of 12 it
        // lies 174 + 6 = 180 from x0, the middle of 30 columns.
        CPen pen(PS_SOLID, m.pen, dc->GetTextColor());
        CPen* oldPen = dc->SelectObject(&pen);
        // The null brush keeps the rings hollow; otherwise a larger ellipse would paint over the
        // smaller ones drawn before it.
        CBrush* oldBrush = static_cast<CBrush*>(dc->SelectStockObject(NULL_BRUSH));
        for (const int radius : m.radii)
            dc->Ellipse(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
}

// Widens the frame to what a linear symbol will really cover at print. It follows the same steps
// as Draw and DrawLinearBars for resolution class, module size and anchor, so a change there has
// to be made here as well.
CRect CBcdObj::GetPrintedRect()
{
    CRect frame = CVxObj::GetPrintedRect();
    const int status = m_block.status;
    const bool linear = !vx::bcd::IsByteForm(m_protocol) && m_protocol != BCD_RSS;
    if (!linear || !IsBuilt() || status == BCD_STATUS_FAILED || status == BCD_STATUS_RESIZE_FAILED ||
        status == BCD_STATUS_EMPTY)
        return frame;
    // The symbol at the page printer's dots as Draw puts it there, or in the model when that is
    // longer: a frame shorter than the symbol does not cut its bars or quiet zones.
    const bool wide = HasWideZone();
    const int model = LinearLengthAt(m_settings.barWidth);
    int length = model;
    const bool page = m_document && m_document->GetActivePage();
    // The resolution along the bars: vertical for a turned symbol. Without a page the model's 720
    // stands in.
    const int res = page ? GetPageResolution(Upright(m_angle) ? 1 : 0) : 720;
    // Rounds the resolution to a class in steps of 90: 300 gives 345 / 90 - 1 = 2 and 600 gives 6.
    // Classes outside 0 to 15 leave the model's length in force.
    const int rawClass = (res + 45) / 90 - 1;
    if (rawClass >= 0 && rawClass < 16) {
        const vx::bcd::ModuleSize m = vx::bcd::GetModuleSize(rawClass, m_settings.barWidth);
        const int units = int(m_moduleWidths[std::min<std::size_t>(std::size_t(m.sizeClass), 2)]);
        const int dots = vx::bcd::LinearSymbolLength(m_protocol, units, m.factor, std::max(1.0, res / 180.0), wide);
        // Back to model units, rounded up so that no dot is lost: 301 dots at 300 come to 722.4
        // and give 723. The product is taken in 64 bits to keep it from overflowing.
        length = std::max(length, int((LONGLONG(dots) * 720 + res - 1) / res));
    }
    const int across = Upright(m_angle) ? frame.Width() : frame.Height();
    CRect symbol = PlaceByAnchor(frame, m_angle, length, across, m_anchor);
    // The union means the result is never smaller than the plain frame.
    symbol.UnionRect(&symbol, &frame);
    return symbol;
}

// Picks the scale and module size, switches a printing context to printer dots, and hands over to
// the drawing method of the protocol. The context is restored before the base class draws, which
// works in the model's mapping again.
void CBcdObj::Draw(CDC* dc, UINT flags)
{
    if (!dc)
        return;
    // A copy put in order, since Place relies on left <= right and top <= bottom; m_rect itself is
    // untouched.
    RECT r = m_rect;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    const bool printing = dc->IsPrinting();
    double xScale = kModelScale, yScale = kModelScale;
    vx::bcd::ModuleSize module = vx::bcd::GetModuleSize(vx::bcd::kModelClass, m_settings.barWidth);
    int saved = 0;
    int maxiResolution = 720;
    if (printing) {
        // The printer's own dots: modules of whole dots, placed by the anchor.
        // The page's printer; a context without a page (an image) gives its own.
        const bool page = m_document && m_document->GetActivePage();
        const int rx = page ? GetPageResolution(0) : dc->GetDeviceCaps(LOGPIXELSX);
        const int ry = page ? GetPageResolution(1) : dc->GetDeviceCaps(LOGPIXELSY);
        // The class comes from the resolution along the symbol, as that direction decides the
        // module width.
        const int rawClass = ((Upright(m_angle) ? ry : rx) + 45) / 90 - 1;
        // A MaxiCode has hexagons of whole dots only at the resolutions it knows.
        const bool maxiDots = rx == ry && (rx == 360 || rx == 300 || rx == 180 || rx == 203 || rx == 200);
        // When this does not hold, the symbol is drawn with the model's scale and modules and the
        // context's mapping is left alone.
        if (rawClass >= 0 && rawClass < 16 && (m_protocol != TDX_MAXICODE || maxiDots)) {
            module = vx::bcd::GetModuleSize(rawClass, m_settings.barWidth);
            xScale = std::max(1.0, rx / 180.0);
            yScale = std::max(1.0, ry / 180.0);
            if (m_protocol == TDX_MAXICODE)
                maxiResolution = rx;
            saved = dc->SaveDC();
            // A viewport extent equal to the resolution is taken to mean that device units are the
            // printer's dots, so the frame is converted and the mapping becomes one to one.
            // Otherwise the window extent is set so that a logical unit is one dot of the page's
            // printer: 1440 model units at 300 become 600.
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
    // Comes before the status checks, so a bound barcode shows its caption even when its symbol
    // could not be built.
    if (m_mergeField && !(flags & VX_DRAW_FIELD_VALUES)) {
        // The design view shows a bound barcode as its field's caption.
        CString caption = m_fieldCaption;
        if (caption.IsEmpty())
            FormatMergeFieldCaption(caption, m_mergeField);
        DrawMessageText(dc, r, caption, xScale, yScale);
        if (saved)
            dc->RestoreDC(saved);
        CVxObj::Draw(dc, flags);
        return;
    }
    const bool invalid = status == BCD_STATUS_FAILED || status == BCD_STATUS_RESIZE_FAILED ||
                         status == BCD_STATUS_CHECK_DIGIT || status == BCD_STATUS_EMPTY;
    const double sAlong = Upright(m_angle) ? yScale : xScale;
    // The scales follow the symbol's directions from here on, while DrawMessageText keeps the
    // device's, because its text is not turned.
    const double sAcross = Upright(m_angle) ? xScale : yScale;
    if (invalid) {
        // On screen the hatch always appears; at print it needs errCorrect, otherwise the place
        // stays blank.
        if (!printing || m_settings.errCorrect != 0) {
            CBrush hatch(HS_FDIAGONAL, dc->GetTextColor());
            dc->FillRect(&r, &hatch);
            const bool check = status == BCD_STATUS_CHECK_DIGIT;
            CString message = vx::LoadStringOrEmpty(check ? 15840 : 15842);
            if (message.IsEmpty())
                message = check ? kCheckDigitText : kInvalidText;
            DrawMessageText(dc, r, message, xScale, yScale);
        }
    } else if (m_protocol == TDX_QR || m_protocol == TDX_DATAMATRIX) {
        CBrush background(dc->GetBkColor());
        dc->FillRect(&r, &background);
        DrawMatrixCells(dc, r, sAlong, printing);
    } else if (m_protocol == TDX_PDF417) {
        CBrush background(dc->GetBkColor());
        dc->FillRect(&r, &background);
        DrawPdf417Cells(dc, r, sAlong, sAcross, printing);
    } else if (m_protocol == BCD_RSS) {
        CBrush background(dc->GetBkColor());
        dc->FillRect(&r, &background);
        DrawRssBars(dc, r, sAlong, sAcross, printing);
    } else if (m_protocol == BCD_POSTAL) {
        if (IsProtocolAvailable(BCD_POSTAL)) {
            CBrush background(dc->GetBkColor());
            dc->FillRect(&r, &background);
            DrawPostalBars(dc, r, sAlong, sAcross, printing);
        }
    } else if (m_protocol == TDX_MAXICODE) {
        CBrush background(dc->GetBkColor());
        dc->FillRect(&r, &background);
        DrawMaxiCode(dc, r, maxiResolution, printing);
    } else if (!vx::bcd::IsByteForm(m_protocol)) {
        CBrush background(dc->GetBkColor());
        dc->FillRect(&r, &background);
        // The encoder reads the size class from the block, so it must be set before DrawLinearBars
        // and must match the factor passed along with it.
        m_block.sizeClass = uint16_t(module.sizeClass);
        DrawLinearBars(dc, r, module.factor, sAlong, sAcross, printing);
        // The next sizing takes the model's class again.
        m_block.sizeClass = uint16_t(vx::bcd::GetModuleSize(vx::bcd::kModelClass, m_settings.barWidth).sizeClass);
    }
    // Saved stays 0 unless the mapping was changed, so it also tells whether there is anything to
    // restore.
    if (saved)
        dc->RestoreDC(saved);
    CVxObj::Draw(dc, flags);
}
