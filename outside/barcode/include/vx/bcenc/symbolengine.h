// The two-dimensional symbol engine over zint: QR Code (model 2 and Micro QR), Data Matrix,
// PDF417 (with truncated and Micro PDF417), MaxiCode and GS1 DataBar. It takes its settings
// as the barcode object's 2D-code host sets them, one symbol of a structured-append series at
// a time: the engine splits the data over the series itself. An encode that cannot be made
// (data the kind refuses, settings out of range) leaves width and height 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::bcenc {

class SymbolEngine {
public:
    // Code kinds, numbered as the host sends them.
    enum Kind : int { kQr = 0, kMaxiCode = 15, kPdf417 = 16, kDataMatrix = 17, kRss = 19 };
    // QR models: 1 (encoded as model 2, up to version 14), 2, 3 Micro QR.
    enum QrModel : int { kQrModel1 = 1, kQrModel2 = 2, kMicroQr = 3 };

    void SetCodeKind(int kind) { kind_ = kind; }
    void SetQrModel(int model) { qrModel_ = model; }
    void SetQrVersion(int version) { qrVersion_ = version; }       // 0 automatic
    void SetQrErrorLevel(int level) { qrLevel_ = level; }          // 0-3: 7, 15, 25, 30 %
    // 0 the system's ANSI code page, 932, 936, 949 or 950; under 932 the double-byte
    // characters of the data take Kanji mode.
    void SetQrCodePage(int codePage) { qrCodePage_ = codePage; }
    void SetMaxiCodeMode(int mode) { maxiMode_ = mode; }           // 1-4 for modes 2-5
    void SetDataMatrixShape(int shape) { dmShape_ = shape; }       // 1 square, 2 rectangular
    void SetPdf417Kind(int kind) { pdfKind_ = kind; }              // 1 standard, 2 truncated, 3 micro
    void SetPdf417ErrorLevel(int level) { pdfLevel_ = level; }     // 0 automatic, n: level n - 1
    void SetPdf417Columns(int columns) { pdfColumns_ = columns; }  // 0 automatic, 1-30
    void SetPdf417Rows(int rows) { pdfRows_ = rows; }              // 0 automatic, 3-90
    void SetPdf417Layout(int layout) { pdfLayout_ = layout; }      // 1-7
    void SetRssKind(int kind) { rssKind_ = kind; }                 // 1-7
    void SetRssSegments(int segments) { rssSegments_ = segments; } // 2-20 a row (expanded stacked)
    // The structured-append series: its number of symbols (1 none) and the current one, from 1.
    void SetSymbolCount(int count) { count_ = count; }
    void SetSymbolIndex(int index) { index_ = index; }
    // The data: ANSI bytes. For Data Matrix "@" is the escape character: a leading "@1" is
    // FNC1 (GS1), a leading "@5" or "@6" the macro header 05 or 06, "@@" one "@"; for DataBar
    // "@1" is FNC1. MaxiCode modes 2 and 3 take the primary message from the data's first
    // three comma-separated parts: postal code, country code, service class.
    void SetData(std::string_view data) { data_.assign(data.data(), data.size()); }

    // Encodes the current symbol; the results below belong to it.
    void Encode();

    // Width and height in modules (DataBar: height in rows); 0 when not encodable.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Matrix kinds: height rows of (width + 7) / 8 bytes, cell x at bit x % 8 of byte x / 8
    // (bit 0 the least significant), a set bit dark. DataBar: the element stream, bytes 0 and
    // 1 the row count, from byte 4 one byte per element (its width in modules in the low seven
    // bits, bit 7 dark), 255 ending each row.
    const std::vector<uint8_t>& Cells() const { return cells_; }
    // The part of the data that the current symbol holds: [DataStart, DataEnd).
    int DataStart() const { return dataStart_; }
    int DataEnd() const { return dataEnd_; }
    // DataBar's human-readable line, such as "(01)00012345678905".
    const std::string& RssText() const { return rssText_; }
    // Why the last encode failed, for logs; empty after a success.
    const std::string& Error() const { return error_; }

    // Largest element stream a DataBar symbol may take.
    static constexpr size_t kMaxRssStream = 6750;

private:
    void Clear();
    // The part of the data for the current symbol of the series; false when it is empty.
    bool TakePart(bool escapes, unsigned codePage);
    bool EncodeQr();
    bool EncodeDataMatrix();
    bool EncodePdf417();
    bool EncodeMaxiCode();
    bool EncodeRss();

    int kind_ = kQr;
    int qrModel_ = kQrModel2;
    int qrVersion_ = 0;
    int qrLevel_ = 1;
    int qrCodePage_ = 0;
    int maxiMode_ = 3;
    int dmShape_ = 1;
    int pdfKind_ = 1;
    int pdfLevel_ = 0;
    int pdfColumns_ = 0;
    int pdfRows_ = 0;
    int pdfLayout_ = 5;
    int rssKind_ = 1;
    int rssSegments_ = 4;
    int count_ = 1;
    int index_ = 1;
    std::string data_;

    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> cells_;
    int dataStart_ = 0;
    int dataEnd_ = 0;
    std::string rssText_;
    std::string error_;
};

} // namespace vx::bcenc
