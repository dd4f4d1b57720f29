// The two-dimensional symbols over zint. zint encodes one symbol from its own data; the
// structured-append series, the "@" escapes, MaxiCode's primary message and the GS1 element
// strings are worked out here first.
#include "vx/bcenc/symbolengine.h"

#include "zintsymbol.h"

#include "vx/base/codepage.h"

#include <cstdio>
#include <cstring>

namespace vx::bcenc {

namespace {

using detail::ZintSymbol;

constexpr char kEscape = '@';
constexpr char kGs = 0x1D;
// An FNC1 taken from an escape, kept apart from the data bytes while a part is unescaped.
constexpr int kFnc1Item = 256;

// Length of the application identifier that begins an element string, by its first two
// digits (the GS1 table of AI prefixes).
size_t AiLength(std::string_view e)
{
    if (e.size() < 2)
        return 2;
    static const char* const k3[] = {"23", "24", "25", "40", "41", "42", "71"};
    static const char* const k4[] = {"31", "32", "33", "34", "35", "36", "39",
                                     "43", "70", "72", "80", "81", "82"};
    for (const char* p : k3)
        if (e.compare(0, 2, p) == 0)
            return 3;
    for (const char* p : k4)
        if (e.compare(0, 2, p) == 0)
            return 4;
    return 2;
}

// The bracketed element strings zint's GS1 mode takes, from items where kFnc1Item (or GS)
// separates the elements; false when an element does not start with its identifier's digits
// or holds a byte beyond printable ASCII.
bool ToGs1(const std::vector<int>& items, std::string& out, std::string* readable)
{
    out.clear();
    if (readable)
        readable->clear();
    std::string element;
    auto flush = [&]() {
        if (element.empty())
            return true;
        const size_t n = AiLength(element);
        if (element.size() < n)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (element[i] < '0' || element[i] > '9')
                return false;
        out += '[' + element.substr(0, n) + ']' + element.substr(n);
        if (readable)
            *readable += '(' + element.substr(0, n) + ')' + element.substr(n);
        element.clear();
        return true;
    };
    for (int item : items) {
        if (item == kFnc1Item || item == kGs) {
            if (!flush())
                return false;
        } else if (item < 32 || item > 126 || item == '[' || item == ']') {
            return false;
        } else {
            element.push_back(static_cast<char>(item));
        }
    }
    return flush() && !out.empty();
}

int GtinCheckDigit(std::string_view digits13)
{
    int sum = 0;
    for (size_t i = 0; i < digits13.size(); ++i)
        sum += (digits13[i] - '0') * (i % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

bool IsDigits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return !s.empty();
}

// The module rows of a matrix symbol into the cell layout of the results.
void CopyCells(const ZintSymbol& s, int& width, int& height, std::vector<uint8_t>& cells)
{
    width = s->width;
    height = s->rows;
    const int stride = (width + 7) / 8;
    cells.assign(static_cast<size_t>(stride * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (s.Module(y, x))
                cells[static_cast<size_t>(y * stride + x / 8)] |= static_cast<uint8_t>(1u << (x % 8));
}

void SetSeries(ZintSymbol& s, int count, int index)
{
    if (count > 1) {
        s->structapp.count = count;
        s->structapp.index = index;
    }
}

} // namespace

void SymbolEngine::Clear()
{
    width_ = height_ = 0;
    cells_.clear();
    dataStart_ = dataEnd_ = 0;
    rssText_.clear();
    error_.clear();
}

void SymbolEngine::Encode()
{
    Clear();
    bool ok = false;
    switch (kind_) {
    case kQr: ok = EncodeQr(); break;
    case kDataMatrix: ok = EncodeDataMatrix(); break;
    case kPdf417: ok = EncodePdf417(); break;
    case kMaxiCode: ok = EncodeMaxiCode(); break;
    case kRss: ok = EncodeRss(); break;
    default: error_ = "unknown code kind"; break;
    }
    if (ok) {
        error_.clear();
    } else {
        const std::string why = error_.empty() ? "not encodable" : error_;
        Clear();
        error_ = why;
    }
}

bool SymbolEngine::TakePart(bool escapes, unsigned codePage)
{
    const size_t n = data_.size();
    if (n == 0 || count_ < 1 || index_ < 1 || index_ > count_) {
        error_ = "no data or symbol index out of range";
        return false;
    }
    // Boundaries fall between characters: never inside an escape or a double-byte character.
    std::vector<size_t> starts;
    starts.reserve(n + 1);
    for (size_t i = 0; i < n;) {
        starts.push_back(i);
        const auto c = static_cast<unsigned char>(data_[i]);
        if (escapes && data_[i] == kEscape && i + 1 < n)
            i += 2;
        else if (codePage && i + 1 < n && vx::IsLeadByte(codePage, c))
            i += 2;
        else
            ++i;
    }
    starts.push_back(n);
    auto boundary = [&](int k) {
        const size_t target = n * static_cast<size_t>(k) / static_cast<size_t>(count_);
        for (size_t s : starts)
            if (s >= target)
                return s;
        return n;
    };
    dataStart_ = static_cast<int>(boundary(index_ - 1));
    dataEnd_ = static_cast<int>(boundary(index_));
    if (dataEnd_ <= dataStart_) {
        error_ = "the series has more symbols than the data has characters";
        return false;
    }
    return true;
}

bool SymbolEngine::EncodeQr()
{
    const bool micro = qrModel_ == kMicroQr;
    const int maxVersion = micro ? 4 : qrModel_ == kQrModel1 ? 14 : 40;
    if (qrModel_ < kQrModel1 || qrModel_ > kMicroQr || qrVersion_ < 0 || qrVersion_ > maxVersion ||
        qrLevel_ < 0 || qrLevel_ > (micro ? 2 : 3) || count_ > (micro ? 1 : 16)) {
        error_ = "QR setting out of range";
        return false;
    }
    unsigned codePage = static_cast<unsigned>(qrCodePage_);
    if (qrCodePage_ == 0)
        codePage = vx::GetAnsiCodePage();
    else if (qrCodePage_ != 932 && qrCodePage_ != 936 && qrCodePage_ != 949 && qrCodePage_ != 950) {
        error_ = "QR code page out of range";
        return false;
    }
    const bool dbcs = codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
    if (!TakePart(false, dbcs ? codePage : 0))
        return false;
    // Model 1 has no encoder of its own here: it is made as model 2 within model 1's sizes.
    ZintSymbol s(micro ? BARCODE_MICROQR : BARCODE_QRCODE);
    if (!s)
        return false;
    s->option_1 = qrLevel_ + 1;
    s->option_2 = qrVersion_;
    if (codePage == 932)
        s->option_3 = ZINT_FULL_MULTIBYTE;  // Shift JIS pairs in Kanji mode
    if (count_ > 1) {
        // Every symbol of a series carries the parity of the whole message.
        unsigned parity = 0;
        for (unsigned char c : data_)
            parity ^= c;
        s->structapp.count = count_;
        s->structapp.index = index_;
        std::snprintf(s->structapp.id, sizeof s->structapp.id, "%u", parity);
    }
    if (!s.Encode(std::string_view(data_).substr(static_cast<size_t>(dataStart_),
                                                  static_cast<size_t>(dataEnd_ - dataStart_)))) {
        error_ = s.Error();
        return false;
    }
    if (qrModel_ == kQrModel1 && s->width > 73) {
        error_ = "data too long for QR model 1";
        return false;
    }
    CopyCells(s, width_, height_, cells_);
    return true;
}

bool SymbolEngine::EncodeDataMatrix()
{
    if ((dmShape_ != 1 && dmShape_ != 2) || count_ > 16) {
        error_ = "Data Matrix setting out of range";
        return false;
    }
    const UINT acp = vx::GetAnsiCodePage();
    const UINT dbcs = acp == 932 || acp == 936 || acp == 949 || acp == 950 ? acp : 0;
    if (!TakePart(true, dbcs))
        return false;
    // The series' first symbol may open with FNC1 or a macro header; "@@" is one "@" and a
    // later "@1" an FNC1. A double-byte character whose second byte is "@" is no escape.
    size_t i = static_cast<size_t>(dataStart_);
    const size_t end = static_cast<size_t>(dataEnd_);
    char prefix = 0;
    if (i == 0 && end >= 2 && data_[0] == kEscape &&
        (data_[1] == '1' || data_[1] == '5' || data_[1] == '6')) {
        prefix = data_[1];
        i = 2;
    }
    std::vector<int> items;
    items.reserve(end - i);
    while (i < end) {
        if (dbcs && i + 1 < end && vx::IsLeadByte(dbcs, static_cast<unsigned char>(data_[i]))) {
            items.push_back(static_cast<unsigned char>(data_[i++]));
            items.push_back(static_cast<unsigned char>(data_[i++]));
        } else if (data_[i] == kEscape && i + 1 < end &&
                   (data_[i + 1] == kEscape || data_[i + 1] == '1')) {
            items.push_back(data_[i + 1] == kEscape ? kEscape : kFnc1Item);
            i += 2;
        } else {
            items.push_back(static_cast<unsigned char>(data_[i++]));
        }
    }
    std::string bytes;
    int inputMode = DATA_MODE;
    if (prefix == '1') {
        if (!ToGs1(items, bytes, nullptr)) {
            error_ = "FNC1 data is not a GS1 element string";
            return false;
        }
        inputMode = GS1_MODE | GS1NOCHECK_MODE;
    } else {
        // A macro header and trailer that zint writes as the one macro codeword.
        if (prefix)
            bytes = std::string("[)>\x1E" "0") + prefix + "\x1D";
        for (int item : items)
            bytes.push_back(item == kFnc1Item ? kGs : static_cast<char>(item));
        if (prefix)
            bytes += "\x1E\x04";
    }
    if (items.empty()) {
        error_ = "empty Data Matrix part";
        return false;
    }
    auto attempt = [&](int size) {
        ZintSymbol s(BARCODE_DATAMATRIX);
        if (!s)
            return false;
        s->input_mode = inputMode;
        s->option_2 = size;
        if (size == 0)
            s->option_3 = DM_SQUARE;
        SetSeries(s, count_, index_);
        if (!s.Encode(bytes)) {
            error_ = s.Error();
            return false;
        }
        CopyCells(s, width_, height_, cells_);
        return true;
    };
    // Rectangular: the six rectangles by capacity; data too long for them takes a square.
    if (dmShape_ == 2)
        for (int size = 25; size <= 30; ++size)
            if (attempt(size))
                return true;
    return attempt(0);
}

bool SymbolEngine::EncodePdf417()
{
    const bool micro = pdfKind_ == 3;
    if (pdfKind_ < 1 || pdfKind_ > 3 || pdfLevel_ < 0 || pdfLevel_ > 9 || pdfColumns_ < 0 ||
        pdfColumns_ > (micro ? 4 : 30) || (pdfRows_ != 0 && (pdfRows_ < 3 || pdfRows_ > 90)) ||
        pdfLayout_ < 1 || pdfLayout_ > 7 || count_ > 99) {
        error_ = "PDF417 setting out of range";
        return false;
    }
    const UINT acp = vx::GetAnsiCodePage();
    if (!TakePart(false, acp == 932 || acp == 936 || acp == 949 || acp == 950 ? acp : 0))
        return false;
    ZintSymbol s(micro ? BARCODE_MICROPDF417 : pdfKind_ == 2 ? BARCODE_PDF417COMP : BARCODE_PDF417);
    if (!s)
        return false;
    if (!micro) {
        s->option_1 = pdfLevel_ == 0 ? -1 : pdfLevel_ - 1;
        s->option_3 = pdfRows_;
    }
    s->option_2 = pdfColumns_;
    SetSeries(s, count_, index_);
    if (!s.Encode(std::string_view(data_).substr(static_cast<size_t>(dataStart_),
                                                  static_cast<size_t>(dataEnd_ - dataStart_)))) {
        error_ = s.Error();
        return false;
    }
    CopyCells(s, width_, height_, cells_);
    return true;
}

bool SymbolEngine::EncodeMaxiCode()
{
    if (maxiMode_ < 1 || maxiMode_ > 4 || count_ > 8) {
        error_ = "MaxiCode setting out of range";
        return false;
    }
    const int mode = maxiMode_ + 1;
    // Modes 2 and 3 carry the postal code, country code and service class in the primary
    // message: the data's first three comma-separated parts.
    std::string primary;
    size_t secondary = 0;
    if (mode == 2 || mode == 3) {
        size_t commas[3];
        size_t at = 0;
        for (size_t& c : commas) {
            c = data_.find(',', at);
            if (c == std::string::npos) {
                error_ = "MaxiCode mode 2 or 3 needs postal code, country and service class";
                return false;
            }
            at = c + 1;
        }
        const std::string postal = data_.substr(0, commas[0]);
        std::string country = data_.substr(commas[0] + 1, commas[1] - commas[0] - 1);
        std::string service = data_.substr(commas[1] + 1, commas[2] - commas[1] - 1);
        const bool postalOk = mode == 2 ? IsDigits(postal) && postal.size() <= 9
                                        : !postal.empty() && postal.size() <= 6;
        if (!postalOk || !IsDigits(country) || country.size() > 3 || !IsDigits(service) ||
            service.size() > 3) {
            error_ = "MaxiCode primary message out of range";
            return false;
        }
        country.insert(0, 3 - country.size(), '0');
        service.insert(0, 3 - service.size(), '0');
        primary = postal + country + service;
        secondary = commas[2] + 1;
    }
    // The series splits the secondary message; every symbol repeats the primary one.
    const std::string whole = data_;
    data_.erase(0, secondary);
    const bool split = TakePart(false, 0);
    const std::string part =
        split ? data_.substr(static_cast<size_t>(dataStart_), static_cast<size_t>(dataEnd_ - dataStart_))
              : std::string();
    data_ = whole;
    dataStart_ += static_cast<int>(secondary);
    dataEnd_ += static_cast<int>(secondary);
    if (!split)
        return false;
    ZintSymbol s(BARCODE_MAXICODE);
    if (!s)
        return false;
    s->option_1 = mode;
    std::snprintf(s->primary, sizeof s->primary, "%s", primary.c_str());
    SetSeries(s, count_, index_);
    if (!s.Encode(part)) {
        error_ = s.Error();
        return false;
    }
    CopyCells(s, width_, height_, cells_);
    return true;
}

bool SymbolEngine::EncodeRss()
{
    if (rssKind_ < 1 || rssKind_ > 7 || rssSegments_ < 2 || rssSegments_ > 20) {
        error_ = "DataBar setting out of range";
        return false;
    }
    const bool expanded = rssKind_ >= 6;
    // DataBar is one symbol: no series.
    dataStart_ = 0;
    dataEnd_ = static_cast<int>(data_.size());
    std::vector<int> items;
    for (size_t i = 0; i < data_.size(); ++i) {
        if (data_[i] == kEscape && i + 1 < data_.size() && data_[i + 1] == '1') {
            items.push_back(kFnc1Item);
            ++i;
        } else {
            items.push_back(static_cast<unsigned char>(data_[i]));
        }
    }
    if (!items.empty() && items.front() == kFnc1Item)
        items.erase(items.begin());  // DataBar is GS1 already
    std::string bytes;
    int inputMode = DATA_MODE;
    if (expanded) {
        if (!ToGs1(items, bytes, &rssText_)) {
            error_ = "DataBar Expanded data is not a GS1 element string";
            return false;
        }
        inputMode = GS1_MODE | GS1NOCHECK_MODE;
    } else {
        // "01" and the item number: up to thirteen digits (the check digit is computed) or
        // fourteen with it.
        std::string digits;
        for (int item : items) {
            if (item < '0' || item > '9') {
                error_ = "DataBar data holds more than the item number";
                return false;
            }
            digits.push_back(static_cast<char>(item));
        }
        if (digits.size() < 3 || digits.compare(0, 2, "01") != 0 || digits.size() > 16) {
            error_ = "DataBar data must be 01 and up to fourteen digits";
            return false;
        }
        bytes = digits.substr(2);
        std::string gtin = bytes.substr(0, 13);
        gtin.insert(0, 13 - gtin.size(), '0');
        const char check = static_cast<char>('0' + GtinCheckDigit(gtin));
        if (bytes.size() == 14 && bytes[13] != check) {
            error_ = "wrong DataBar check digit";
            return false;
        }
        rssText_ = "(01)" + gtin + check;
    }
    static const int kSymbology[8] = {0,
                                      BARCODE_DBAR_OMN,
                                      BARCODE_DBAR_OMN,  // truncated: the same bars, lower
                                      BARCODE_DBAR_STK,
                                      BARCODE_DBAR_OMNSTK,
                                      BARCODE_DBAR_LTD,
                                      BARCODE_DBAR_EXP,
                                      BARCODE_DBAR_EXPSTK};
    ZintSymbol s(kSymbology[rssKind_]);
    if (!s)
        return false;
    s->input_mode = inputMode;
    if (rssKind_ == 7)
        s->option_2 = rssSegments_ / 2;  // zint counts pairs of segments
    if (!s.Encode(bytes)) {
        error_ = s.Error();
        return false;
    }
    // The element stream: rows, then each row's runs, 255 after each row.
    std::vector<uint8_t> stream = {static_cast<uint8_t>(s->rows & 0xFF),
                                   static_cast<uint8_t>((s->rows >> 8) & 0xFF), 0, 0};
    for (int y = 0; y < s->rows; ++y) {
        for (int x = 0; x < s->width;) {
            const bool dark = s.Module(y, x);
            int run = 1;
            while (x + run < s->width && s.Module(y, x + run) == dark)
                ++run;
            x += run;
            // 126 at most: a dark element of 127 would read as the end of the row.
            for (; run > 0; run -= 126)
                stream.push_back(static_cast<uint8_t>((run > 126 ? 126 : run) | (dark ? 0x80 : 0)));
        }
        stream.push_back(255);
        if (stream.size() > kMaxRssStream) {
            error_ = "DataBar element stream too long";
            return false;
        }
    }
    width_ = s->width;
    height_ = s->rows;
    cells_ = std::move(stream);
    return true;
}

} // namespace vx::bcenc
