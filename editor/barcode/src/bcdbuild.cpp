// The symbol builder: the data prepared for the encoder, the linear build with its three size
// classes, the two-dimensional build, and the anchor that stays put while the size changes.
#include "vx/barcode/bcdgeometry.h"
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpostal.h"
#include "vx/base/codepage.h"
#include "vx/bcenc/linearencoder.h"
#include "vx/bcenc/symbolengine.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"

#include "bcdengine.h"

#include <algorithm>
#include <cstring>

namespace {

using vx::bcdengine::NulMarkersToBytes;
using vx::bcdengine::RemoveCharacters;

// This is a protocol number, compared with m_protocol. The 9 and 5 used as lengths in
// BuildLinearSymbol count characters and are unrelated to it.
constexpr int kPostnet = 9;
// Marker bytes that may enclose Codabar data as its first and last byte. CodabarStartStopValid
// steps over them before it looks for the letters.
constexpr int kSpanOpen = 213;
constexpr int kSpanClose = 214;
constexpr double kModelScale = 4.0;

const vx::bcenc::LinearEncoder& Encoder()
{
    // Constructed on the first call and then shared by PrepareSymbolData and BuildLinearSymbol.
    // The instance is const, so what changes from symbol to symbol lives in the EncoderBlock the
    // caller passes in.
    static const vx::bcenc::LinearEncoder encoder;
    return encoder;
}

bool IsCodabarLetter(unsigned char c) { return c >= 'A' && c <= 'D'; }

// Whether Codabar data starts and ends with its start/stop letters and holds none between.
bool CodabarStartStopValid(const std::string& t)
{
    if (t.size() < 2)
        return false;
    std::size_t first = 0, last = t.size() - 1;
    if (static_cast<unsigned char>(t[first]) == kSpanOpen)
        ++first;
    if (static_cast<unsigned char>(t[last]) == kSpanClose && last > 0)
        --last;
    // Requiring first < last keeps one letter from serving as both start and stop. "A12B" passes,
    // "A1" fails here, and "A1B2C" fails in the loop below because of its inner B. Lower-case
    // letters do not count.
    if (first >= last || !IsCodabarLetter(t[first]) || !IsCodabarLetter(t[last]))
        return false;
    for (std::size_t i = first + 1; i < last; ++i)
        if (IsCodabarLetter(t[i]))
            return false;
    return true;
}

// The check character the encoder put into the readable text, or 0.
char EncodedCheckCharacter(const vx::bcenc::EncoderBlock& b, int protocol)
{
    // The clamp keeps the indexes below inside b.readable even when readableLength reports more
    // than the array holds.
    const int n = std::min<int>(b.readableLength, int(sizeof(b.readable)) - 1);
    if (n <= 0)
        return 0;
    // The position depends on the protocol: the last readable character for 2 to 5, the thirteenth
    // for 11 and 12, where more text may follow it. For the rest the 0 makes BuildLinearSymbol
    // skip its comparison.
    if (protocol >= 2 && protocol <= 5)
        return b.readable[n - 1];
    if ((protocol == 11 || protocol == 12) && n > 12)
        return b.readable[12];
    return 0;
}

bool IsMatrixKind(int protocol) { return protocol == 782 || protocol == 783 || protocol == 784; }

} // namespace

// Gives two separate answers that BuildSymbol reads differently: an empty `prepared` counts as no
// data, while a false result with text in `prepared` counts as a failed symbol.
bool CBcdObj::PrepareSymbolData(const std::string& source, std::string& prepared) const
{
    prepared.clear();
    if (IsMatrixKind(m_protocol) || m_protocol == TDX_MAXICODE) {
        prepared = source;
        return true;
    }
    if (m_protocol == BCD_RSS)
        return RssSettings::FilterData(source, prepared, m_rss.model, m_rss.autoAdd01);
    if (m_protocol == BCD_POSTAL) {
        prepared = source;
        return true;
    }
    // The matrix kinds have returned by now. A byte-form protocol that gets this far leaves
    // `prepared` empty, so BuildSymbol gives it the empty status.
    if (vx::bcd::IsByteForm(m_protocol))
        return false;
    std::string data = source;
    const int ss = m_settings.startstopCode;
    const bool wrapped = m_protocol == BCD_CODABAR && ss >= 1 && ss <= 4;
    if (wrapped) {
        // strchr also finds the terminating zero of its search string, so without `&& c` zero
        // bytes would be erased along with the letters. Bound data is not stripped, and letters
        // inside it go on to the check.
        if (!m_mergeField)
            std::erase_if(data, [](char c) { return std::strchr("ABCDabcd", c) && c; });
        const char letter = char('A' + ss - 1);
        // The letters are put on so that CheckData sees complete Codabar data. With startstopCode
        // 2, "12A3" is first stripped to "123" and then checked as "B123B".
        data = letter + data + letter;
    }
    bool ok = Encoder().CheckData(m_protocol, data, prepared, 0, 0);
    // Postnet text of five or more characters goes on even when CheckData refused it.
    if (m_protocol == kPostnet && prepared.size() > 4)
        ok = true;
    // The letters come off again because BuildLinearSymbol adds its own pair. Left in place they
    // would give "BB123BB", which CodabarStartStopValid refuses for the inner letters.
    if (wrapped && prepared.size() >= 2)
        prepared = prepared.substr(1, prepared.size() - 2);
    else if (wrapped)
        prepared.clear();
    return ok;
}

// Fixes the text length, encodes, then sizes the rectangle. Returns 0 for failure, 1 for success
// and 2 when the typed check character differs from the encoded one; with 0 or 2 the rectangle is
// still unchanged.
int CBcdObj::BuildLinearSymbol(std::string text)
{
    const BarcodeSettings& s = m_settings;
    const int p = m_protocol;
    const int ss = s.startstopCode;
    const bool wrapped = p == BCD_CODABAR && ss >= 1 && ss <= 4;
    if (wrapped) {
        const char letter = char('A' + ss - 1);
        text = letter + text + letter;
    }
    if (p == BCD_EAN128 && s.removeParentheses)
        std::erase_if(text, [](char c) { return c == '(' || c == ')'; });
    int n = int(text.size());
    char typedCheck = 0;
    if (s.autoLengths) {
        int lo = 0, hi = 0;
        // With automatic lengths, text below the protocol's minimum fails and text at or above its
        // maximum is cut. In between, Postnet takes five or nine characters, so seven typed ones
        // are cut to five.
        if (!Encoder().GetProtocolLimit(p, &lo, &hi) || n < lo)
            return 0;
        if (n >= hi)
            n = hi;
        else if (p == kPostnet)
            n = n >= 9 ? 9 : 5;
    } else if (n < s.lengths) {
        // The fixed length counts the Codabar letters too, since they were added above. With a
        // length of 6, "A12A" gets two zeros at index 1 and becomes "A0012A".
        if (!s.zeroFill)
            return 0;
        // Codabar's zeros go behind its start letter.
        text.insert(p == BCD_CODABAR ? std::min<std::size_t>(1, text.size()) : 0, std::size_t(s.lengths - n), '0');
        n = s.lengths;
    } else if (n > s.lengths) {
        n = s.lengths;
        // The first character beyond the fixed length is taken as a check character typed by the
        // user: with a length of 12 it is text[12]. It has to be read before the resize below
        // drops it.
        if (s.errCorrect == 0)
            typedCheck = text[std::size_t(n)];
    }
    text.resize(std::size_t(std::max(n, 0)));
    // Tested on the final length, so Codabar text that lost its stop letter to the cut is refused
    // before it reaches the encoder.
    if (p == BCD_CODABAR && !CodabarStartStopValid(text))
        return 0;
    if (int(text.size()) > vx::bcenc::kMaxTextLength)
        return 0;
    vx::bcenc::EncoderBlock& b = m_block;
    // Clearing the whole field first keeps the tail of a longer earlier text from staying behind
    // the new one. The length test above has to come before the copy.
    std::memset(b.text, 0, sizeof(b.text));
    std::memcpy(b.text, text.data(), text.size());
    b.textLength = uint16_t(text.size());
    // On the way into the encoder, status carries the protocol number. BuildSymbol later
    // overwrites it with the outcome.
    b.status = uint16_t(p);
    b.checkDigitFlag = uint16_t(s.checkDigit != 0);
    b.ratio = uint16_t(s.barRatio);
    // Each pass overwrites patternBits in the shared block, so the width of each size class is
    // saved at once. The block is then encoded again with the class of the chosen bar width,
    // because its last contents are what the length below is computed from.
    for (int c = 0; c < 3; ++c) {
        b.sizeClass = uint16_t(c);
        if (!Encoder().GetBarcode(b))
            return 0;
        m_moduleWidths[std::size_t(c)] = b.patternBits;
    }
    const vx::bcd::ModuleSize model = vx::bcd::GetModuleSize(vx::bcd::kModelClass, s.barWidth);
    b.sizeClass = uint16_t(model.sizeClass);
    if (!Encoder().GetBarcode(b))
        return 0;
    // A blank in the check position counts as no check character, and so does a 0 from
    // EncodedCheckCharacter. The comparison needs both characters.
    if (typedCheck != 0 && typedCheck != ' ') {
        const char encoded = EncodedCheckCharacter(b, p);
        if (encoded != 0 && encoded != typedCheck)
            return 2;
    }
    const bool wide = vx::bcd::HasWideQuietZone(p, s.margin, s.humanReadable, s.sameLengthBar);
    const int length = vx::bcd::LinearSymbolLength(p, b.patternBits, model.factor, kModelScale, wide);
    // At 90 and 270 degrees the bars run along the vertical axis. Just the far edges move, while
    // left and top stay as the origin. The extent across is kept if it is at least 18 and
    // otherwise becomes 72; Postnet is fixed at 100.
    const bool upright = m_angle == 90 || m_angle == 270;
    LONG& alongEnd = upright ? m_rect.bottom : m_rect.right;
    const LONG alongStart = upright ? m_rect.top : m_rect.left;
    alongEnd = alongStart + length;
    LONG& acrossEnd = upright ? m_rect.right : m_rect.bottom;
    const LONG acrossStart = upright ? m_rect.left : m_rect.top;
    if (p == kPostnet)
        acrossEnd = acrossStart + 100;
    else if (acrossEnd - acrossStart < 18)
        acrossEnd = acrossStart + 72;
    return 1;
}

int CBcdObj::MatrixCellSize() const
{
    const int k = m_protocol == TDX_DATAMATRIX ? m_dataMatrix.cellSize : m_qr.cellSize;
    // A cell size outside 2 to 6 falls back to 4, so the rectangle arithmetic cannot be fed a zero
    // or negative size.
    return k >= 2 && k <= 6 ? k : 4;
}

int CBcdObj::MatrixJointSpace() const
{
    switch (m_protocol) {
    case TDX_DATAMATRIX: return m_dataMatrix.jointSpace;
    case TDX_PDF417: return m_pdf417.jointSpace;
    case TDX_MAXICODE: return m_maxi.jointSpace;
    default: return m_qr.jointSpace;
    }
}

bool CBcdObj::MatrixJointVertical() const
{
    switch (m_protocol) {
    case TDX_DATAMATRIX: return m_dataMatrix.jointVertical != 0;
    case TDX_PDF417: return m_pdf417.jointVertical != 0;
    case TDX_MAXICODE: return m_maxi.jointVertical != 0;
    default: return m_qr.jointVertical != 0;
    }
}

// Returns 0 when there is no document or active page. BuildJoinedSymbols then skips the search for
// a fitting count and stays with one symbol.
int CBcdObj::AvailableJointLength() const
{
    CVxDoc* doc = m_document ? m_document : vx::GetActiveVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return 0;
    const CLayoutSheet& sheet = page->m_sheet;
    const CRect r = sheet.GetMarginRect(sheet.GetPaperRect());
    return sheet.m_orientation ? r.Width() : r.Height();
}

namespace {

// The engine's current symbol as one part.
CBcdObj::MatrixPart TakePart(const vx::bcenc::SymbolEngine& engine)
{
    CBcdObj::MatrixPart part;
    part.width = engine.Width();
    part.height = engine.Height();
    part.cells = engine.Cells();
    // A row takes whole bytes, eight modules to each: a symbol 21 wide and 21 high needs 3 bytes
    // per row and 63 in total. The resize makes the buffer agree with width and height, filling
    // any shortfall with zeros.
    part.cells.resize(std::size_t(part.height) * std::size_t((part.width + 7) / 8), 0);
    return part;
}

// Encodes symbols 1 to count of the series; false as soon as one has no size.
bool EncodesEverySymbol(vx::bcenc::SymbolEngine& engine, int count)
{
    // Symbol numbers start at 1. The engine is left on the last symbol, so callers must select and
    // encode each one again before taking its cells.
    for (int i = 0; i < count; ++i) {
        engine.SetSymbolIndex(i + 1);
        engine.Encode();
        if (engine.Width() <= 0 || engine.Height() <= 0)
            return false;
    }
    return true;
}

// Whether the current Data Matrix symbol would hold nothing but the escape character.
bool HoldsOnlyEscape(const vx::bcenc::SymbolEngine& engine, const std::string& bytes)
{
    const int n = engine.DataEnd() - engine.DataStart();
    const std::string part = n > 0 ? bytes.substr(std::size_t(engine.DataStart()), std::size_t(n)) : std::string();
    return part == "@" || part == "@@";
}

// Group extents of the parts, joined across or down.
void GroupExtent(const std::vector<CBcdObj::MatrixPart>& parts, bool vertical, int& width, int& height)
{
    // Two 21 by 21 parts give 42 by 21 across and 21 by 42 down. The spaces between parts and the
    // margin are not included; the callers add them.
    width = height = 0;
    for (const CBcdObj::MatrixPart& p : parts) {
        if (vertical) {
            width = std::max(width, p.width);
            height += p.height;
        } else {
            width += p.width;
            height = std::max(height, p.height);
        }
    }
}

} // namespace

// Shared by the QR and Data Matrix builds, which set up the engine first. Settles the symbol
// count, encodes the series into m_parts and sizes the rectangle. m_parts is appended to, so it
// must be empty on entry; BuildSymbol clears it.
int CBcdObj::BuildJoinedSymbols(vx::bcenc::SymbolEngine& engine, const std::string& bytes, bool joined, int jointCount,
                                bool jointAuto, bool vertical, int cellSize, bool dataMatrix)
{
    engine.SetData(bytes);
    const int available = joined && jointAuto ? AvailableJointLength() : 0;
    // Zero means the count is still open. A count settled earlier is reused, so later builds do
    // not search again; the callers set it back to 0 for bound data, whose length can change.
    if (m_symbolCount == 0) {
        m_symbolCount = 1;
        if (joined && !jointAuto)
            m_symbolCount = std::clamp(jointCount, 1, 16);
        if (joined && jointAuto && available > 0) {
            // The fewest symbols whose extent across the joint fits the page, up to sixteen.
            int best = 1;
            // Each candidate count is encoded in full, because the split of the data, and with it
            // the symbol size, depends on the count. A count is unusable as soon as one symbol has
            // no size.
            for (int c = 1;; ++c) {
                engine.SetSymbolCount(c);
                bool usable = true;
                int largest = 0;
                for (int i = 0; i < c && usable; ++i) {
                    engine.SetSymbolIndex(i + 1);
                    engine.Encode();
                    const int size = vertical ? engine.Width() : engine.Height();
                    if (size <= 0 || (dataMatrix && i == 0 && HoldsOnlyEscape(engine, bytes)))
                        usable = false;
                    largest = std::max(largest, size);
                }
                // `best` follows the latest usable count. The loop ends at the first one that
                // fits; if none fits by sixteen, the largest usable count stays, or 1 if none was
                // usable.
                if (usable && c >= best)
                    best = c;
                // The same formula as the final rectangle: a largest symbol of 21 modules with
                // cell size 4 needs (21 + 4) * 4 * 4 = 400 units.
                if ((usable && (largest + 4) * cellSize * 4 <= available) || c >= 16)
                    break;
            }
            m_symbolCount = best;
        }
    }
    const int count = m_symbolCount;
    engine.SetSymbolCount(count);
    // A trial pass over the whole series comes before any part is stored, so a symbol without a
    // size is found while m_parts is still empty.
    if (!EncodesEverySymbol(engine, count))
        return 0;
    for (int i = 0; i < count; ++i) {
        engine.SetSymbolIndex(i + 1);
        engine.Encode();
        if (engine.Height() <= 0 || (dataMatrix && i == 0 && HoldsOnlyEscape(engine, bytes)))
            return 0;
        m_parts.push_back(TakePart(engine));
    }
    GroupExtent(m_parts, vertical, m_groupWidth, m_groupHeight);
    const int gaps = MatrixJointSpace() * std::max(count - 1, 0);
    // Four modules are added to each extent, and the joint spaces just along the joint. Two
    // 21-module symbols side by side with joint space 2 and cell size 4 give w = 46 * 16 + 32 =
    // 768 and h = 25 * 16 = 400.
    int w = (m_groupWidth + 4) * cellSize * 4, h = (m_groupHeight + 4) * cellSize * 4;
    (vertical ? h : w) += gaps * cellSize * 4;
    if (m_angle == 90 || m_angle == 270)
        std::swap(w, h);
    m_rect.right = m_rect.left + w;
    m_rect.bottom = m_rect.top + h;
    return 1;
}

int CBcdObj::BuildQrSymbol(const std::string& text)
{
    using vx::bcenc::SymbolEngine;
    QrCodeSettings& q = m_qr;
    std::string data = text;
    CutToBoundLimit(data, 113424);
    if (m_mergeField)
        m_symbolCount = 0;
    // Markers become real zero bytes before the removal, so that it works on the bytes to be
    // encoded. Data may be empty afterwards, hence the test below.
    std::string bytes = NulMarkersToBytes(data);
    if (q.removeChars)
        RemoveCharacters(bytes, 0, q.removeKinds, q.removeString);
    if (bytes.empty())
        return 0;
    SymbolEngine engine;
    engine.SetCodeKind(SymbolEngine::kQr);
    engine.SetQrModel(std::clamp(q.model, 0, 2) + 1);
    engine.SetQrErrorLevel(std::clamp(q.eccLevel, 0, 3));
    engine.SetQrVersion(q.versionAuto ? 0 : q.version);
    engine.SetQrCodePage(q.codePage);
    // A Micro QR Code is never joined.
    const bool joined = q.joint && q.model < 2;
    // min keeps an open count of 0 open, which BuildJoinedSymbols turns into 1, and brings a count
    // left from a joined symbol down to 1.
    if (!joined)
        m_symbolCount = std::min(m_symbolCount, 1);
    const int r = BuildJoinedSymbols(engine, bytes, joined, q.jointCount, q.jointAuto != 0, q.jointVertical != 0,
                                     MatrixCellSize(), false);
    // The version found is written back to the settings, while the engine still gets 0 as long as
    // versionAuto is set. A height of 45 gives (45 - 21) / 4 + 1 = 7; for model 2, a height of 15
    // gives (15 - 11) / 2 + 1 = 3. Other sizes leave the version as it was.
    if (r && q.versionAuto) {
        // The version the size of the first symbol stands for.
        const int size = m_parts[0].height;
        if (q.model == 2 && size >= 11 && size <= 17 && size % 2 == 1)
            q.version = (size - 11) / 2 + 1;
        else if (q.model != 2 && size >= 21 && size <= (q.model == 0 ? 73 : 177) && (size - 21) % 4 == 0)
            q.version = (size - 21) / 4 + 1;
    }
    return r;
}

int CBcdObj::BuildDataMatrixSymbol(std::string data)
{
    using vx::bcenc::SymbolEngine;
    CBcdDataMatrixData& d = m_dataMatrix;
    CutToBoundLimit(data, 49856);
    if (m_mergeField)
        m_symbolCount = 0;
    // The leading FNC1 or macro header; an "@" of the data itself is escaped.
    std::size_t prefix = 0;
    // At most one prefix is added, with fnc1 taking precedence over the macro. `prefix` counts the
    // bytes put in front, so that they can be told from the data later.
    if (d.fnc1) {
        data.insert(0, "@1");
        prefix = 2;
    } else if (d.macro == 1 || d.macro == 2) {
        data.insert(0, d.macro == 1 ? "@5" : "@6");
        prefix = 2;
    } else if (!data.empty() && data[0] == '@' &&
               !(d.removeChars && (d.removeKinds & BCD_REMOVE_USER) && d.removeString == u"@")) {
        data.insert(0, "@");
        prefix = 1;
    }
    std::string bytes = NulMarkersToBytes(data);
    if (d.removeChars)
        RemoveCharacters(bytes, prefix, d.removeKinds, d.removeString);
    // Nothing but the prefix is left, for example "@1" with no data behind it, so there is nothing
    // to encode.
    if (bytes.size() <= prefix)
        return 0;
    SymbolEngine engine;
    engine.SetCodeKind(SymbolEngine::kDataMatrix);
    engine.SetDataMatrixShape(std::clamp(d.model, 0, 1) + 1);
    if (!d.joint)
        m_symbolCount = std::min(m_symbolCount, 1);
    return BuildJoinedSymbols(engine, bytes, d.joint != 0, d.jointCount, d.jointAuto != 0, d.jointVertical != 0,
                              MatrixCellSize(), true);
}

int CBcdObj::BuildPdf417Symbol(const std::string& text)
{
    using vx::bcenc::SymbolEngine;
    const Pdf417Settings& p = m_pdf417;
    SymbolEngine engine;
    vx::bcdengine::SetPdf417Layout(engine, p);
    const std::string bytes = NulMarkersToBytes(text);
    const int count = p.joint ? std::clamp(p.jointCount, 1, 99) : 1;
    engine.SetSymbolCount(count);
    engine.SetData(bytes);
    // The first and last symbols are tried before the full series is encoded, so that a count that
    // does not work for them is refused early.
    for (const int index : {1, count}) {
        engine.SetSymbolIndex(index);
        engine.Encode();
        if (engine.Width() <= 0)
            return 0;
    }
    for (int i = 0; i < count; ++i) {
        engine.SetSymbolIndex(i + 1);
        engine.Encode();
        if (engine.Height() <= 0 || engine.Width() <= 0)
            return 0;
        m_parts.push_back(TakePart(engine));
    }
    m_symbolCount = count;
    const bool vertical = p.jointVertical != 0;
    GroupExtent(m_parts, vertical, m_groupWidth, m_groupHeight);
    // Row height is counted in module widths, so it scales the height alone. With module width 2,
    // row height 3 and a group of 100 by 10, w = 104 * 2 = 208 and h = (30 + 4) * 2 = 68.
    const int m = std::max(p.moduleWidth, 1), r = std::max(p.rowHeight, 1);
    const int gaps = std::clamp(p.jointSpace, 0, 99) * (count - 1);
    int w = (m_groupWidth + 4) * m, h = (r * m_groupHeight + 4) * m;
    (vertical ? h : w) += gaps * m;
    if (m_angle == 90 || m_angle == 270)
        std::swap(w, h);
    m_rect.right = m_rect.left + w;
    m_rect.bottom = m_rect.top + h;
    return 1;
}

void CBcdObj::CutToBoundLimit(std::string& text, std::size_t limit) const
{
    // Data typed into the object itself is not cut here. Past this test the text is longer than
    // the limit, so text[end] below stays in range.
    if (!m_mergeField || text.size() <= limit)
        return;
    const UINT codePage = vx::GetAnsiCodePage();
    // Never half a double-byte character: walk whole characters up to the limit.
    std::size_t end = 0;
    while (end < limit) {
        const std::size_t step = vx::IsLeadByte(codePage, static_cast<unsigned char>(text[end])) ? 2 : 1;
        // With a limit of 99, a lead byte at index 98 would end at 100, so the text is cut to 98
        // bytes.
        if (end + step > limit)
            break;
        end += step;
    }
    text.resize(end);
}

int CBcdObj::BuildMaxiCodeSymbol(const std::string& source)
{
    using vx::bcenc::SymbolEngine;
    constexpr std::size_t kBoundLimit = 56712;
    constexpr int kRows = 33, kColumns = 30;
    std::string text = source;
    CutToBoundLimit(text, kBoundLimit);
    const MaxiCodeSettings& m = m_maxi;
    const int count = m.joint ? std::clamp(m.jointCount, 1, 8) : 1;
    SymbolEngine engine;
    engine.SetCodeKind(SymbolEngine::kMaxiCode);
    engine.SetMaxiCodeMode(std::clamp(m.model, 0, 3) + 1);
    engine.SetSymbolCount(count);
    engine.SetData(NulMarkersToBytes(text));
    // Reset before encoding and set again at the end, so a failed build leaves a count of 0. The
    // parts are likewise collected in a local vector and moved into m_parts once the whole series
    // has passed.
    m_symbolCount = 0;
    std::vector<MatrixPart> parts;
    if (!EncodesEverySymbol(engine, count))
        return 0;
    for (int i = 0; i < count; ++i) {
        engine.SetSymbolIndex(i + 1);
        engine.Encode();
        if (engine.Height() <= 0)
            return 0;
        // Every symbol is 33 rows of 30 modules.
        MatrixPart part = TakePart(engine);
        if (part.width != kColumns || part.height != kRows)
            return 0;
        parts.push_back(std::move(part));
    }
    m_parts = std::move(parts);
    m_symbolCount = count;
    const int space = std::clamp(m.jointSpace, 1, 99);
    int w = 0, h = 0;
    // Both layouts agree for a single symbol: (30 + 2) * 25 = 800 wide, and 733.3326 + 44 cut to
    // 777 high. Two symbols side by side with space 1 are (60 + 1 + 2) * 25 = 1575 wide.
    if (m.jointVertical) {
        w = 800;
        h = int(733.3326 * count + 44 + 25.0 * space * (count - 1));
    } else {
        w = (30 * count + space * (count - 1) + 2) * 25;
        h = 777;
    }
    if (m_angle == 90 || m_angle == 270)
        std::swap(w, h);
    m_rect.right = m_rect.left + w;
    m_rect.bottom = m_rect.top + h;
    return 1;
}

int CBcdObj::BuildRssSymbol(std::string text)
{
    using vx::bcenc::SymbolEngine;
    const RssSettings& rs = m_rss;
    std::erase_if(text, [](char c) { return c == '(' || c == ')'; });
    if (rs.autoAdd01)
        text.insert(0, "01");
    // The function code FNC1 goes to the engine as its escape "@1".
    std::string data;
    // `k` counts the function codes, each of which takes two bytes in `data` but one place in the
    // length. Twenty characters with one FNC1 among them give 21 bytes, k = 1 and n = 20.
    int k = 0;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) == 209) {
            data += "@1";
            ++k;
        } else {
            data += c;
        }
    }
    const int n = int(data.size()) - k;
    int lo = 0, hi = 0;
    RssSettings::GetLengthLimits(rs.model, lo, hi);
    if (rs.lengthAuto) {
        if (n < lo)
            return 0;
        if (n >= hi)
            data.resize(std::size_t(hi + k));
    } else {
        if (n < rs.length)
            return 0;
        data.resize(std::size_t(std::max(rs.length, 0) + k));
    }
    SymbolEngine engine;
    vx::bcdengine::SetRssLayout(engine, rs);
    engine.SetData(data);
    engine.Encode();
    // Cleared before the result is tested, so a failed build does not leave the elements and text
    // of an earlier symbol.
    m_rssElements.clear();
    m_rssText.clear();
    if (engine.Width() <= 0 || engine.Cells().size() > SymbolEngine::kMaxRssStream)
        return 0;
    m_rssElements = engine.Cells();
    m_rssText = engine.RssText();
    uint32_t modules = 0;
    // Element widths start at index 4, after the header whose first two bytes GetRssRows reads,
    // and the sum ends at the first 255. The low seven bits hold the width: 1, 0x83, 2, 255 add up
    // to 6 modules.
    for (std::size_t i = 4; i < m_rssElements.size() && m_rssElements[i] != 255; ++i)
        modules += m_rssElements[i] & 0x7F;
    m_moduleWidths = {modules, 0, 0};
    const int length = vx::bcd::RssSymbolLength(int(modules), rs.moduleWidth, kModelScale, rs.margin != 0);
    const bool upright = m_angle == 90 || m_angle == 270;
    LONG& alongEnd = upright ? m_rect.bottom : m_rect.right;
    alongEnd = (upright ? m_rect.top : m_rect.left) + length;
    LONG& acrossEnd = upright ? m_rect.right : m_rect.bottom;
    const LONG acrossStart = upright ? m_rect.left : m_rect.top;
    // The least height grows with the number of rows and the module width. A taller rectangle
    // keeps its height, and the result is at least 72 in any case.
    const int least = GetRssRows() * 2 * vx::bcd::RssModuleHalfUnits(rs.moduleWidth) + 8;
    if (acrossEnd - acrossStart <= least)
        acrossEnd = acrossStart + least;
    if (acrossEnd - acrossStart <= 72)
        acrossEnd = acrossStart + 72;
    return 1;
}

int CBcdObj::BuildPostalSymbol(std::string text)
{
    m_postalBars.clear();
    m_postalBarCount = 0;
    CutToBoundLimit(text, 99);
    // Text that is already a postal code and number does not set the address below, so without
    // this reset a bound barcode would keep the address of its previous data.
    if (m_mergeField) {
        m_postalAddress.clear();
        m_postalAddressCode = 0;
    }
    std::string source;
    if (vx::postal::CheckCustomerBarcodeData(text)) {
        // Postal code and address number already; no dictionary here checks the code.
        if (text.size() > 3 && text[3] == '-')
            text.erase(3, 1);
        source = text;
    } else {
        unsigned message = 0;
        if (!vx::postal::BuildCustomerBarcodeData(text, source, message))
            return 0;
        m_postalAddress = source;
        m_postalAddressCode = int(source.size());
    }
    const std::vector<uint8_t> bars = vx::postal::EncodeCustomerBarcode(source);
    m_postalBars = vx::postal::PackBars(bars);
    m_postalBarCount = int(bars.size());
    // Each bar adds 32 units to a fixed 112, so ten bars give 432. The extent across is fixed at
    // 228, whatever the rectangle was before.
    int along = 32 * m_postalBarCount + 112, across = 228;
    if (m_angle == 90 || m_angle == 270)
        std::swap(along, across);
    m_rect.right = m_rect.left + along;
    m_rect.bottom = m_rect.top + across;
    return 1;
}

std::vector<int> CBcdObj::GetPostalBars() const
{
    std::vector<int> bars;
    // Two bars share a byte, the even one in the high half: 0x13 yields 1, then 3. The count is
    // needed as well as the vector size, because an odd number of bars leaves the last low half
    // unused.
    for (int i = 0; i < m_postalBarCount && std::size_t(i / 2) < m_postalBars.size(); ++i)
        bars.push_back((m_postalBars[std::size_t(i / 2)] >> (i % 2 ? 0 : 4)) & 0xF);
    return bars;
}

int CBcdObj::GetRssRows() const
{
    if (m_rssElements.size() < 2)
        return 1;
    // The row count is stored low byte first, so 2, 0 means two rows. A zero is read as one row,
    // which keeps the height computed in BuildRssSymbol from collapsing.
    const int rows = m_rssElements[0] | (m_rssElements[1] << 8);
    return rows == 0 ? 1 : rows;
}

void CBcdObj::BuildSymbol()
{
    // Saved before a builder moves the far edges, since the anchor point is compared between the
    // old and the new rectangle. The parts are cleared here because the builders append to them;
    // m_symbolCount is left alone for BuildJoinedSymbols to reuse.
    const RECT before = m_rect;
    m_parts.clear();
    m_groupWidth = m_groupHeight = 0;
    const int modelClass = vx::bcd::GetModuleSize(vx::bcd::kModelClass, m_settings.barWidth).sizeClass;
    // A bound barcode shows its design data while no database is open.
    if (m_mergeField && m_mergedData.empty() && m_document) {
        CDBMerge* merge = m_document->GetMergeBinding();
        if (!merge || !merge->GetDatabaseDocument())
            m_mergedData = m_bytes;
    }
    const std::string& source = m_mergeField ? m_mergedData : m_bytes;
    const bool linked = (m_linkStatus & VX_LINK_PARENT) && m_document;
    if (source.empty()) {
        m_block.status = BCD_STATUS_EMPTY;
        m_block.sizeClass = uint16_t(modelClass);
        if (linked)
            m_document->PropagateLinkedText(this);
        return;
    }
    std::string prepared;
    int r = PrepareSymbolData(source, prepared) ? 1 : 0;
    if (prepared.empty())
        r = 0;
    // Linked objects are told before the symbol is built, so they get the text even when the build
    // fails.
    if (linked)
        m_document->PropagateLinkedText(this);
    if (r != 0 && IsProtocolAvailable(m_protocol)) {
        if (m_protocol == BCD_RSS)
            r = BuildRssSymbol(prepared);
        else if (m_protocol == BCD_POSTAL)
            r = BuildPostalSymbol(prepared);
        else if (m_protocol == TDX_MAXICODE)
            r = BuildMaxiCodeSymbol(prepared);
        else if (m_protocol == TDX_QR)
            r = BuildQrSymbol(prepared);
        else if (m_protocol == TDX_DATAMATRIX)
            r = BuildDataMatrixSymbol(prepared);
        else if (m_protocol == TDX_PDF417)
            r = BuildPdf417Symbol(prepared);
        else
            r = BuildLinearSymbol(prepared);
    }
    // The builders grow the rectangle from its left and top, and this shift puts the anchored
    // point back. If that point was at x = 500 and is now at 600, the object moves by -100.
    const CPoint p0 = GetHandlePoint(before, m_anchor);
    const CPoint p1 = GetHandlePoint(m_rect, m_anchor);
    if (p0 != p1)
        MoveBy(p0.x - p1.x, p0.y - p1.y);
    if (prepared.empty()) {
        m_block.status = BCD_STATUS_EMPTY;
        m_block.sizeClass = uint16_t(modelClass);
    } else if (r == 0) {
        // A failed linear build can leave the size class of whichever pass it stopped in, so the
        // class is set again together with the status.
        m_block.status = BCD_STATUS_FAILED;
        m_block.sizeClass = uint16_t(modelClass);
    } else {
        m_block.status = uint16_t(r == 2 ? BCD_STATUS_CHECK_DIGIT : m_protocol);
    }
}
