// The one-dimensional encoder. Every symbology is first made as modules (one entry a module,
// 1 a bar) and then laid out in encoder units: a narrow module is sizeClass + 2 units, and in
// the two-width symbologies (Code 39, Interleaved 2 of 5, Codabar) a wide element takes the
// ratio's share of that.
#include "vx/bcenc/linearencoder.h"

#include "code128.h"
#include "zintsymbol.h"

#include <algorithm>
#include <cstring>

namespace vx::bcenc {

namespace {

using detail::ZintSymbol;

// Span markers of the input page (numbered areas), kept while typing.
constexpr unsigned char kSpanOpen = 213;
constexpr unsigned char kSpanClose = 214;
// Function codes of the data text: 176 + i for the control character i (i < 32), 209 to 212
// for FNC1 to FNC4; 208 is never one ("W" names 127).
constexpr unsigned char kFunctionFirst = 176;
constexpr unsigned char kFunctionUnused = 208;
constexpr unsigned char kFnc1Byte = 209;
constexpr unsigned char kFnc4Byte = 212;

struct Limits {
    int min;
    int max;
};

// Data lengths per protocol. The upper limits keep every pattern inside the block at the
// largest module (Code 128 still checks, as shifts and FNC4 may lengthen it).
bool LimitsOf(int protocol, Limits& l)
{
    switch (protocol) {
    case kCode39: l = {1, 85}; return true;
    case kItf: l = {1, 90}; return true;
    case kUpcA: l = {11, 11}; return true;
    case kUpcE: l = {6, 7}; return true;
    case kEan13: l = {12, 12}; return true;
    case kEan8: l = {7, 7}; return true;
    case kCodabar: l = {3, 60}; return true;
    case kCode128: l = {1, 255}; return true;
    case kGs1_128: l = {1, 255}; return true;
    case kPostnet: l = {5, 11}; return true;
    case kIsbn2: l = {14, 14}; return true;
    case kIsbn5: l = {17, 17}; return true;
    default: return false;
    }
}

bool IsEanFamily(int p)
{
    return p == kUpcA || p == kUpcE || p == kEan13 || p == kEan8 || p == kIsbn2 || p == kIsbn5;
}

bool IsDigitsOnly(int p) { return IsEanFamily(p) || p == kItf || p == kPostnet; }

bool IsCode39Char(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || std::strchr("-. $/+%", c) != nullptr;
}

bool IsCodabarChar(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'D') || std::strchr("-$:/.+", c) != nullptr;
}

// A byte of Code 128 or GS1-128 data: 7-bit characters, the function codes and the upper
// half of Latin-1 (through FNC4).
bool IsCode128Byte(unsigned char c) { return c != 0 && c != kFunctionUnused; }

// The item a Code 128 data byte stands for.
int Code128Item(unsigned char c)
{
    if (c >= kFnc1Byte && c <= kFnc4Byte)
        return detail::kFnc1 + (c - kFnc1Byte);
    if (c >= kFunctionFirst && c < kFunctionUnused)
        return c - kFunctionFirst;  // the control character c - 176
    return c;
}

// What a protocol makes of one data byte: the byte to encode, or 0 when it has none.
unsigned char Accept(int p, unsigned char c)
{
    if (c == 0)
        return 0;
    if (p == kCode39) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        return IsCode39Char(c) ? c : 0;
    }
    if (p == kCodabar) {
        if (c >= 'a' && c <= 'd')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        return IsCodabarChar(c) ? c : 0;
    }
    if (p == kCode128 || p == kGs1_128)
        return IsCode128Byte(c) ? c : 0;
    if (IsDigitsOnly(p))
        return c >= '0' && c <= '9' ? c : 0;
    return 0;
}

// Modules of a symbol before they become units.
struct Bars {
    std::vector<uint8_t> modules;
    std::vector<uint8_t> guards;  // the guard-pass modules, same length
    bool twoWidth = false;        // elements are narrow (one module) or wide (more)
    bool unitModules = false;     // POSTNET: one unit a module at every size
    std::string readable;
};

void RowOf(const ZintSymbol& s, int row, std::vector<uint8_t>& out)
{
    out.resize(static_cast<size_t>(s->width));
    for (int x = 0; x < s->width; ++x)
        out[static_cast<size_t>(x)] = s.Module(row, x) ? 1 : 0;
}

// zint's text; for EAN and UPC without the "+" before an add-on.
std::string ReadableOf(const ZintSymbol& s, bool eanFamily)
{
    std::string t;
    for (const unsigned char* p = s->text; *p; ++p)
        if (*p != '+' || !eanFamily)
            t.push_back(static_cast<char>(*p));
    return t;
}

// The guard bars of the EAN and UPC symbols, by module, within the main symbol.
void MarkGuards(int p, Bars& b)
{
    b.guards.assign(b.modules.size(), 0);
    auto mark = [&](int from, int to) {
        for (int x = from; x <= to && x < static_cast<int>(b.modules.size()); ++x)
            b.guards[static_cast<size_t>(x)] = b.modules[static_cast<size_t>(x)];
    };
    switch (p) {
    case kUpcA:  // the first and last digits stand outside the text, their bars run long
        mark(0, 9), mark(45, 49), mark(85, 94);
        break;
    case kUpcE:
        mark(0, 2), mark(45, 50);
        break;
    case kEan8:
        mark(0, 2), mark(31, 35), mark(64, 66);
        break;
    default:  // EAN-13, alone or with its add-on
        mark(0, 2), mark(45, 49), mark(92, 94);
        break;
    }
}

bool EncodeWithZint(int p, std::string_view text, bool checkDigit, Bars& b)
{
    int symbology = 0;
    std::string data(text);
    switch (p) {
    case kCode39: symbology = BARCODE_CODE39; break;
    case kItf: symbology = BARCODE_C25INTER; break;
    case kUpcA: symbology = BARCODE_UPCA; break;
    case kUpcE:
        // Seven digits carry the number system, which is 0 or 1.
        if (data.size() == 7 && data[0] != '0' && data[0] != '1')
            return false;
        symbology = BARCODE_UPCE;
        break;
    case kEan13:
    case kEan8: symbology = BARCODE_EANX; break;
    case kCodabar: symbology = BARCODE_CODABAR; break;
    case kPostnet: symbology = BARCODE_POSTNET; break;
    case kIsbn2:
    case kIsbn5:
        symbology = BARCODE_EANX;
        data = data.substr(0, 12) + "+" + data.substr(12);
        break;
    default: return false;
    }
    ZintSymbol s(symbology);
    if (!s)
        return false;
    if (checkDigit && (p == kCode39 || p == kItf || p == kCodabar))
        s->option_2 = 1;
    if (!s.Encode(data))
        return false;
    RowOf(s, 0, b.modules);
    if (p == kPostnet) {
        // Row 0 holds the tall bars, row 1 every bar.
        if (s->rows < 2)
            return false;
        RowOf(s, 1, b.guards);
        b.unitModules = true;
        b.readable = data;
        int sum = 0;
        for (char c : data)
            sum += c - '0';
        b.readable.push_back(static_cast<char>('0' + (10 - sum % 10) % 10));
        return true;
    }
    b.readable = ReadableOf(s, IsEanFamily(p));
    if (p == kCodabar && checkDigit && b.readable.size() == data.size() && b.readable.size() >= 2) {
        // zint leaves Codabar's check character out of its text; it stands before the stop.
        static const char kCodabarSet[] = "0123456789-$:/.+ABCD";
        int sum = 0;
        for (char c : b.readable)
            if (const char* at = std::strchr(kCodabarSet, c))
                sum += static_cast<int>(at - kCodabarSet);
        b.readable.insert(b.readable.size() - 1, 1, kCodabarSet[(16 - sum % 16) % 16]);
    }
    b.twoWidth = p == kCode39 || p == kItf || p == kCodabar;
    if (IsEanFamily(p))
        MarkGuards(p, b);
    else
        b.guards.assign(b.modules.size(), 0);
    return true;
}

bool EncodeCode128(int p, std::string_view text, Bars& b)
{
    std::vector<int> items;
    items.reserve(text.size() + 1);
    // GS1-128 is Code 128 with FNC1 first; data that brings its own keeps only that one.
    if (p == kGs1_128 && static_cast<unsigned char>(text[0]) != kFnc1Byte)
        items.push_back(detail::kFnc1);
    for (unsigned char c : text)
        items.push_back(Code128Item(c));
    b.modules = detail::Code128Modules(detail::Code128Values(items));
    if (b.modules.empty())
        return false;
    b.guards.assign(b.modules.size(), 0);
    b.readable.assign(text);
    return true;
}

// Units of a wide element: three, two and a half or two times the narrow one.
int WideUnits(int narrow, int ratio)
{
    switch (ratio) {
    case 0: return narrow * 3;
    case 1: return (narrow * 5 + 1) / 2;
    default: return narrow * 2;
    }
}

// Lays the modules out as units into the block; false when they do not fit.
bool Layout(const std::vector<uint8_t>& modules, const Bars& b, int sizeClass, int ratio,
            EncoderBlock& block)
{
    const int narrow = b.unitModules ? 1 : sizeClass + 2;
    const int wide = WideUnits(narrow, ratio);
    int bit = 0;
    auto put = [&](uint8_t bar, int units) {
        if (units > kMaxPatternBits - bit)
            return false;
        if (bar)
            for (int k = 0; k < units; ++k)
                block.pattern[(bit + k) >> 3] |= static_cast<uint8_t>(1u << ((bit + k) & 7));
        bit += units;
        return true;
    };
    for (size_t x = 0; x < modules.size();) {
        // Elements are runs of the full pattern, so that a guard pass keeps the same places.
        size_t run = 1;
        while (x + run < modules.size() && b.modules[x + run] == b.modules[x])
            ++run;
        if (b.twoWidth) {
            if (!put(modules[x], run == 1 ? narrow : wide))
                return false;
        } else {
            for (size_t k = 0; k < run; ++k)
                if (!put(modules[x + k], narrow))
                    return false;
        }
        x += run;
    }
    block.patternBits = static_cast<uint16_t>(bit);
    return true;
}

void ClearResults(EncoderBlock& block)
{
    std::memset(block.pattern, 0, sizeof block.pattern);
    block.patternBits = 0;
    std::memset(block.readable, 0, sizeof block.readable);
    block.readableLength = 0;
}

} // namespace

bool LinearEncoder::CheckProtocol(int protocol) const
{
    Limits l;
    return LimitsOf(protocol, l);
}

bool LinearEncoder::GetProtocolLimit(int protocol, int* minLength, int* maxLength) const
{
    Limits l{0, 0};
    const bool ok = LimitsOf(protocol, l);
    if (minLength)
        *minLength = ok ? l.min : 0;
    if (maxLength)
        *maxLength = ok ? l.max : 0;
    return ok;
}

bool LinearEncoder::CheckDataLength(int protocol, int length) const
{
    Limits l;
    if (!LimitsOf(protocol, l) || length < l.min || length > l.max)
        return false;
    if (protocol == kPostnet)
        return length == 5 || length == 9 || length == 11;
    return true;
}

bool LinearEncoder::CheckData(int protocol, std::string_view data, std::string& out, int checkFlag,
                              int /*mode*/) const
{
    out.clear();
    if (!CheckProtocol(protocol))
        return false;
    out.reserve(data.size());
    bool valid = true;
    // EAN and UPC data may end in blanks where a typed check digit would stand: the symbol
    // builder compares only a digit there.
    size_t end = data.size();
    if (IsEanFamily(protocol))
        while (end > 0 && data[end - 1] == ' ')
            --end;
    for (size_t i = 0; i < data.size(); ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (checkFlag && (c == kSpanOpen || c == kSpanClose)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (i >= end) {
            out.push_back(' ');
            continue;
        }
        if (const unsigned char a = Accept(protocol, c))
            out.push_back(static_cast<char>(a));
        else
            valid = false;
    }
    return valid;
}

bool LinearEncoder::GetBarcode(EncoderBlock& block) const
{
    ClearResults(block);
    const int protocol = block.status & ~kGuardPatternBit;
    const bool guardPass = (block.status & kGuardPatternBit) != 0;
    if (block.sizeClass > 2 || block.ratio > 2 || block.textLength == 0 ||
        block.textLength > kMaxTextLength)
        return false;
    const std::string_view text(block.text, block.textLength);
    if (!CheckDataLength(protocol, static_cast<int>(text.size())))
        return false;
    for (unsigned char c : text)
        if (Accept(protocol, c) == 0)
            return false;

    // The modules depend on the data alone: a symbol laid out at each size class and then
    // drawn (with its guard pass) is encoded once.
    thread_local struct {
        int protocol = -1;
        bool checkDigit = false;
        std::string text;
        bool ok = false;
        Bars bars;
    } last;
    const bool checkDigit = block.checkDigitFlag != 0;
    if (last.protocol != protocol || last.checkDigit != checkDigit || last.text != text) {
        last.protocol = -1;
        last.bars = Bars{};
        last.ok = protocol == kCode128 || protocol == kGs1_128
                      ? EncodeCode128(protocol, text, last.bars)
                      : EncodeWithZint(protocol, text, checkDigit, last.bars);
        last.protocol = protocol;
        last.checkDigit = checkDigit;
        last.text.assign(text);
    }
    const Bars& bars = last.bars;
    if (!last.ok || bars.modules.empty() || bars.readable.size() > kMaxTextLength)
        return false;
    // The POSTNET pattern is its tall bars; its guard pass gives every bar.
    if (!Layout(guardPass ? bars.guards : bars.modules, bars, block.sizeClass, block.ratio, block)) {
        ClearResults(block);
        return false;
    }
    std::memcpy(block.readable, bars.readable.data(), bars.readable.size());
    block.readableLength = static_cast<uint16_t>(bars.readable.size());
    return true;
}

bool LinearEncoder::GetControlParam(int protocol, ControlParams& params) const
{
    if (!CheckProtocol(protocol))
        return false;
    // length, check digit, ratio, readable, alignment, width, control codes, start/stop, extra
    int32_t show[9] = {kShow, kHide, kHide, kShow, kShow, kShow, kHide, kHide, kHide};
    switch (protocol) {
    case kCode39:
    case kItf:
        show[kFieldCheckDigit] = show[kFieldRatio] = kShow;
        break;
    case kCodabar:
        show[kFieldCheckDigit] = show[kFieldRatio] = show[kFieldStartStop] = kShow;
        break;
    case kCode128:
    case kGs1_128:
        show[kFieldControlCodes] = kShow;
        break;
    case kPostnet:
        show[kFieldReadable] = show[kFieldAlignment] = show[kFieldWidth] = kHide;
        break;
    default:  // EAN and UPC: fixed lengths and mandatory check digits
        show[kFieldLength] = kHide;
        break;
    }
    std::copy(std::begin(show), std::end(show), params.field);
    return true;
}

} // namespace vx::bcenc
