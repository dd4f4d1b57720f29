// Symbols drawn from the encoder's results decode to their data in outside readers: zbarimg
// for the linear codes and QR Code, dmtxread for Data Matrix and our PDF417 reader.
#include "vx/bcenc/linearencoder.h"
#include "vx/bcenc/symbolengine.h"

#include "blockutil.h"
#include "render.h"

#include "vx/base/codepage.h"
#include "vx/testing/testpaths.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace vx::bcenc;

namespace {

// UPC-A is off by default in zbar, which then reports such a symbol as EAN-13 with a leading 0;
// upca.enable makes it give the twelve digits expected below.
const std::string kZbar = "zbarimg --raw -q -Supca.enable -Scodabar.enable";

class BarcodeDecode : public ::testing::Test {
protected:
    bctest::TempFolder folder_;

    std::string Read(const QImage& image, const std::string& reader)
    {
        return bctest::Decode(folder_, image, reader);
    }
};

TEST_F(BarcodeDecode, LinearSymbols)
{
    struct Case {
        int protocol;
        const char* text;
        int sizeClass, ratio;
        // Only Code 39, ITF and Codabar cases set this; the EAN and UPC rows gain their check
        // digit without it. ITF 1234567 gives 3*(1+3+5+7) + (2+4+6) = 60, so 0 is added. CODE39
        // sums to 75, and 75 mod 43 = 32 is W. Codabar puts its "+" before the stop letter.
        bool checkDigit;
        const char* decoded;
    } cases[] = {
        {kEan13, "490123456789", 0, 0, false, "4901234567894"},
        {kEan13, "123456789012", 2, 0, false, "1234567890128"},
        {kUpcA, "01234567890", 1, 0, false, "012345678905"},
        {kEan8, "9638507", 0, 0, false, "96385074"},
        {kCode39, "VX-1234", 0, 0, false, "VX-1234"},
        {kCode39, "ABC 12", 1, 2, false, "ABC 12"},
        {kCode39, "CODE39", 2, 1, true, "CODE39W"},
        {kItf, "12345678", 0, 0, false, "12345678"},
        {kItf, "1234567", 1, 2, true, "12345670"},
        {kCodabar, "A123456B", 0, 0, false, "A123456B"},
        {kCodabar, "C40156D", 2, 1, false, "C40156D"},
        {kCodabar, "A40156B", 1, 0, true, "A40156+B"},
        {kCode128, "Label 0001", 0, 0, false, "Label 0001"},
        {kCode128, "1234567890", 1, 0, false, "1234567890"},
        {kCode128, "a\xB9" "b", 0, 0, false, "a\tb"},
    };
    for (const auto& c : cases) {
        auto b = bctest::MakeBlock(c.protocol, c.text, c.sizeClass, c.ratio, c.checkDigit);
        ASSERT_TRUE(LinearEncoder().GetBarcode(b)) << c.text;
        EXPECT_EQ(Read(bctest::DrawBars(b), kZbar), c.decoded) << c.text;
    }
}

TEST_F(BarcodeDecode, Gs1_128)
{
    // The byte D1 is FNC1. It ends the variable-length element 10 and reads back as GS (1D), while
    // the leading FNC1 is not reported. The literal is split because the digits after \xD1 would
    // otherwise join the hex escape.
    auto b = bctest::MakeBlock(kGs1_128, "0104901234567894" "10AB\xD1" "21X7");
    ASSERT_TRUE(LinearEncoder().GetBarcode(b));
    EXPECT_EQ(Read(bctest::DrawBars(b), kZbar), "0104901234567894" "10AB\x1D" "21X7");
}

TEST_F(BarcodeDecode, QrCode)
{
    SymbolEngine e;
    e.SetCodeKind(SymbolEngine::kQr);
    e.SetData("https://example.invalid/vellix/0001");
    e.Encode();
    // A failed Encode leaves the width at 0, so this also shows that no result of an earlier call
    // is being read.
    ASSERT_GT(e.Width(), 0);
    EXPECT_EQ(Read(bctest::DrawMatrix(e), kZbar), "https://example.invalid/vellix/0001");
    // Kanji mode under 932 reads back as the same characters.
    e.SetQrCodePage(932);
    // The engine takes bytes in the chosen code page, so the text is converted to Shift JIS first;
    // the reader gives UTF-8 back.
    e.SetData(vx::WideToMultiByte(932, u"日本語ラベル"));
    e.Encode();
    ASSERT_GT(e.Width(), 0);
    EXPECT_EQ(Read(bctest::DrawMatrix(e), kZbar), "日本語ラベル");
}

TEST_F(BarcodeDecode, QrCodeSeries)
{
    // The reader joins a structured-append series that it sees whole, in any order, when the
    // parts, their count and their parity agree.
    SymbolEngine e;
    // The 28 bytes are cut at 28*1/3 = 9 and 28*2/3 = 18, which is just after each bar, so the
    // symbols hold 9, 9 and 10 bytes.
    e.SetData("PART ONE|PART TWO|PART THREE");
    e.SetSymbolCount(3);
    QImage group(3 * 200, 200, QImage::Format_Grayscale8);
    group.fill(Qt::white);
    QPainter painter(&group);
    for (int i = 1; i <= 3; ++i) {
        e.SetSymbolIndex(i);
        e.Encode();
        ASSERT_GT(e.Width(), 0) << e.Error();
        // Symbol 1 goes to x = 400 and symbol 3 to x = 0, so the reader meets them in reverse.
        // Each drawing has to fit its 200-pixel slot.
        painter.drawImage((3 - i) * 200, 0, bctest::DrawMatrix(e));
    }
    painter.end();
    EXPECT_EQ(Read(group, kZbar), "PART ONE|PART TWO|PART THREE");
}

TEST_F(BarcodeDecode, DataMatrix)
{
    struct Case {
        const char* data;
        int shape;
        std::string decoded;
    } cases[] = {
        {"VX-LOT-0001", 1, "VX-LOT-0001"},
        {"VX-LOT-0001", 2, "VX-LOT-0001"},
        {"@@ABC", 1, "@ABC"},
        {"@5ABC", 1, "[)>\x1E" "05\x1D" "ABC\x1E\x04"},
        // FNC1 in front and between elements is no character of the data.
        {"@10112345678901231@110AB", 1, "011234567890123110AB"},
    };
    for (const auto& c : cases) {
        SymbolEngine e;
        e.SetCodeKind(SymbolEngine::kDataMatrix);
        e.SetDataMatrixShape(c.shape);
        e.SetData(c.data);
        e.Encode();
        ASSERT_GT(e.Width(), 0) << c.data;
        EXPECT_EQ(Read(bctest::DrawMatrix(e, 6, 2), "dmtxread"), c.decoded) << c.data;
    }
}

TEST_F(BarcodeDecode, Pdf417)
{
    const std::string reader = VxTestPath("PDF417_READER");
    // Kind 3 is MicroPDF417 and is not read here.
    for (int kind : {1, 2}) {
        SymbolEngine e;
        e.SetCodeKind(SymbolEngine::kPdf417);
        e.SetPdf417Kind(kind);
        e.SetData("Vellix PDF417 0001");
        e.Encode();
        ASSERT_GT(e.Width(), 0) << e.Error();
        EXPECT_EQ(Read(bctest::DrawPdf417(e), reader), "Vellix PDF417 0001") << kind;
    }
    SymbolEngine fixed;
    fixed.SetCodeKind(SymbolEngine::kPdf417);
    fixed.SetPdf417Rows(12);
    fixed.SetPdf417Columns(4);
    // Level 4 reaches zint as 3, which means 2^4 = 16 error correction codewords out of the 12 * 4
    // = 48 in the symbol.
    fixed.SetPdf417ErrorLevel(4);
    fixed.SetData("ROWS AND COLUMNS");
    fixed.Encode();
    ASSERT_EQ(fixed.Height(), 12);
    EXPECT_EQ(Read(bctest::DrawPdf417(fixed), reader), "ROWS AND COLUMNS");
}

TEST_F(BarcodeDecode, DataBar)
{
    SymbolEngine e;
    e.SetCodeKind(SymbolEngine::kRss);
    // After 01 come thirteen digits without a check digit: 3*20 + 25 = 85, so the encoder adds 5.
    e.SetData("010001234567890");
    e.Encode();
    ASSERT_GT(e.Width(), 0);
    EXPECT_EQ(Read(bctest::DrawRss(e), kZbar), "0100012345678905");
    e.SetRssKind(6);
    // "@1" ends the first element, so that 3103 is taken as the next identifier and not as more of
    // 01's value. The reader reports no separator there, since 01 has a fixed length.
    e.SetData("0195012345678903@13103000123");
    e.Encode();
    ASSERT_GT(e.Width(), 0);
    EXPECT_EQ(Read(bctest::DrawRss(e), kZbar), "01950123456789033103000123");
}

} // namespace
