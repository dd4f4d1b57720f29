// The postal customer barcode: postal codes, the address number's normalisation, the place
// names' range annotations, and bars that equal zint's Japan Post encoding.
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpostal.h"
#include "vx/base/codepage.h"
#include "vx/gdi/dc.h"
#include "vx/text/textdraw.h"

#include <QImage>

#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

namespace {

// Converts a literal to the code page 932 bytes the postal functions are tested with. Offsets
// taken from its size are therefore byte counts: 青葉町三 gives 8, not 4.
std::string Sjis(std::u16string_view s) { return vx::WideToMultiByte(932, s); }

// zint's bars of the same data: three rows, a bar every other column.
std::vector<uint8_t> ZintBars(const std::string& data)
{
    // Stays empty when zint reports an error or a symbol that is not three rows high, so a
    // comparison with a full set of bars then fails instead of reading rows that do not exist.
    std::vector<uint8_t> bars;
    zint_symbol* s = ZBarcode_Create();
    s->symbology = BARCODE_JAPANPOST;
    // Results below ZINT_ERROR include zint's warnings, which still leave a usable symbol.
    if (ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), int(data.size())) < ZINT_ERROR &&
        s->rows == 3) {
        // zint packs eight modules into a byte, lowest bit first: column 10 is bit 2 of byte 1.
        auto on = [&](int y, int x) { return ((s->encoded_data[y][x >> 3] >> (x & 7)) & 1) != 0; };
        for (int x = 0; x < s->width; x += 2) {
            const bool top = on(0, x), bottom = on(2, x);
            // The middle row is set in each bar and tells nothing, so the outer rows alone give
            // the kind: both 1, upper 2, lower 3, neither 4.
            bars.push_back(top && bottom ? 1 : top ? 2 : bottom ? 3 : 4);
        }
    }
    // Reached after a failed encoding too, since the symbol from ZBarcode_Create must be freed
    // either way.
    ZBarcode_Delete(s);
    return bars;
}

} // namespace

TEST(Postal, BarsEqualTheStandardEncoding)
{
    // Twelve positions, eight CC4 after them, check character 5.
    const std::vector<uint8_t> bars = vx::postal::EncodeCustomerBarcode("12345673-2-1");
    ASSERT_EQ(bars.size(), std::size_t(vx::postal::kBarsPerSymbol));
    // The last two bars are the stop code and the three before them the check character. With the
    // hyphen worth 10 and CC4 worth 14, the digits give 34, the hyphens 20 and the filling 112,
    // together 166; 5 more reach 171, a multiple of 19.
    EXPECT_EQ(std::vector<uint8_t>(bars.end() - 5, bars.end() - 2), (std::vector<uint8_t>{1, 4, 1}));
    for (const char* data : {"12345673-2-1", "1540023316-4-205", "0640941A3B", "9800004TUV1", "1234567"})
        EXPECT_EQ(vx::postal::EncodeCustomerBarcode(data), ZintBars(data)) << data;
    // A control code that fills the twentieth position loses its digit; later ones go.
    const std::vector<uint8_t> full = vx::postal::EncodeCustomerBarcode("1234567890123456789AZZ");
    ASSERT_EQ(full.size(), std::size_t(vx::postal::kBarsPerSymbol));
    // Two start bars come first and each character takes three, so the twentieth (index 19) holds
    // bars 59 to 61. Here that is the control code of the A, whose digit no longer fits.
    EXPECT_EQ(std::vector<uint8_t>(full.begin() + 2 + 3 * 19, full.begin() + 2 + 3 * 20),
              (std::vector<uint8_t>{3, 2, 4}));
    const std::vector<uint8_t> packed = vx::postal::PackBars(bars);
    // The packed form has 100 bytes, more than the 34 that 67 bars need at two to a byte.
    ASSERT_EQ(packed.size(), 100u);
    EXPECT_EQ(packed[0], (1 << 4) | 3); // the start code, high half first
}

TEST(Postal, CodesAndData)
{
    // The kind is the number of digits that count: five digits are classed with the three-digit
    // codes. A hyphen is taken after the third digit but not after the fourth, and a letter or
    // empty text gives 0.
    const std::pair<const char*, int> kinds[] = {{"1234567", 7}, {"123-4567", 7}, {"123", 3}, {"12345", 3},
                                                 {"123-45", 3},  {"1234-567", 0}, {"12A4567", 0}, {"", 0}};
    for (const auto& [text, kind] : kinds)
        EXPECT_EQ(vx::postal::ClassifyPostalCode(text), kind) << text;
    EXPECT_TRUE(vx::postal::CheckCustomerBarcodeData("1234567"));
    EXPECT_TRUE(vx::postal::CheckCustomerBarcodeData("123-45673-2-1B"));
    EXPECT_FALSE(vx::postal::CheckCustomerBarcodeData("12345673 2"));
    EXPECT_FALSE(vx::postal::CheckCustomerBarcodeData("123456"));
}

TEST(Postal, AddressNumbersNormalise)
{
    // Numerals with 十, 百 or 万 are worked out by value (三百二十五 is 325), those with 〇 digit by digit
    // (二〇 is 20). A run of letters between digits turns into a hyphen, a single letter swallows
    // the hyphens around it, and text without a number gives nothing.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"１丁目２番地３号", "1-2-3"}, {u"二十三番地", "23"},  {u"3-5F", "3-5"},     {u"1AB2", "1-2"},
        {u"1-B-2", "1B2"},              {u"三百二十五番", "325"}, {u"十番地", "10"},    {u"二〇号", "20"},
        {u"一万番", "10000"},           {u"３－５　ａ棟", "3-5A"}, {u"5.6/7", "567"},  {u"三丁", "3"},
        {u"大通り", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(vx::postal::NormalizeAddressNumber(Sjis(in)), out) << vx::ToUtf8(in);
}

TEST(Postal, NumberWordCutsAndRanges)
{
    // Numerals in front of the word go with it; none, or numerals back to the start, cut nothing.
    std::string text = Sjis(u"青葉町三丁目");
    // The second argument is the byte offset of the number word. Here it is 8; the cut goes back
    // over 三 and leaves the six bytes of the town's name.
    EXPECT_TRUE(vx::postal::AddressNumberPrefixCut(text, Sjis(u"青葉町三").size()));
    EXPECT_EQ(text, Sjis(u"青葉町"));
    text = Sjis(u"青葉町丁目");
    EXPECT_FALSE(vx::postal::AddressNumberPrefixCut(text, Sjis(u"青葉町").size()));
    text = Sjis(u"三丁目");
    // Offset 2 is just behind 三, so going back over the numerals reaches the start of the text,
    // which must then stay whole.
    EXPECT_FALSE(vx::postal::AddressNumberPrefixCut(text, 2));
    EXPECT_EQ(text, Sjis(u"三丁目"));

    const std::string range = Sjis(u"（１～１９番地）"), single = Sjis(u"（３番地）");
    const std::pair<std::u16string, bool> inRange[] = {
        {u"中町５番地", true}, {u"中町１９番地", true}, {u"中町２０番地", false}, {u"中町番地", false}};
    for (const auto& [address, want] : inRange)
        EXPECT_EQ(vx::postal::MatchRangeAnnotation(Sjis(address), range), want) << vx::ToUtf8(address);
    EXPECT_TRUE(vx::postal::MatchNumberRange(Sjis(u"中町３番地"), single, Sjis(u"番地")));
    // The number in front of the hyphen decides: 3-2 still belongs to the annotation for 3.
    EXPECT_TRUE(vx::postal::MatchNumberRange(Sjis(u"中町３－２番地"), single, Sjis(u"番地")));
    EXPECT_FALSE(vx::postal::MatchNumberRange(Sjis(u"中町４番地"), single, Sjis(u"番地")));
    // An annotation with the word but no number accepts the address's number 2.
    EXPECT_TRUE(vx::postal::MatchRangeAnnotation(Sjis(u"本町２丁目"), Sjis(u"（丁目）")));
    EXPECT_TRUE(vx::postal::MatchRangeAnnotation(Sjis(u"駅前ビル"), Sjis(u"（駅前ビル）")));
    EXPECT_FALSE(vx::postal::MatchRangeAnnotation(Sjis(u"駅前"), Sjis(u"（駅前ビル）")));
}

TEST(Postal, TheObjectBuildsAndSizesItsBars)
{
    // The object's data are bytes in the ANSI code page, so the Japanese address needs 932 here.
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    ASSERT_TRUE(CBcdObj::IsProtocolAvailable(BCD_POSTAL)) << "the postal-code library beside the tests";
    struct Case {
        std::string data;
        std::string encoded;
    } cases[] = {
        {"123-45673-2-1", "12345673-2-1"},
        {"1234567" + Sjis(u"１丁目２番地３号"), "12345671-2-3"},
    };
    for (const Case& c : cases) {
        CBcdObj b(RECT{0, 0, 100, 100});
        b.m_protocol = BCD_POSTAL;
        b.SetData(c.data);
        b.BuildSymbol();
        ASSERT_EQ(b.GetStatus(), BCD_POSTAL) << c.data;
        const std::vector<uint8_t> want = vx::postal::EncodeCustomerBarcode(c.encoded);
        EXPECT_EQ(b.GetPostalBars(), std::vector<int>(want.begin(), want.end()));
        // The 100 by 100 rectangle grows to fit: 64 in front, 66 steps of 32, the last bar's 16
        // and 64 behind make 2256. The height is 64 + 100 + 64.
        EXPECT_EQ(b.m_rect.right - b.m_rect.left, 2256);
        EXPECT_EQ(b.m_rect.bottom - b.m_rect.top, 228);
    }
    // Neither a postal code in front nor a dictionary to find one: the invalid state.
    CBcdObj address(RECT{0, 0, 100, 100});
    address.m_protocol = BCD_POSTAL;
    address.SetData(Sjis(u"東京都千代田区"));
    address.BuildSymbol();
    EXPECT_EQ(address.GetStatus(), BCD_STATUS_FAILED);
    std::string data;
    unsigned message = 0;
    EXPECT_FALSE(vx::postal::BuildCustomerBarcodeData("123AB", data, message));
    EXPECT_EQ(message, 15856u);
    // An address number that would outgrow its buffer is refused.
    EXPECT_FALSE(vx::postal::BuildCustomerBarcodeData("1234567" + std::string(120, '1'), data, message));
    // The condition the address case above relies on: with a dictionary its postal code might have
    // been found.
    EXPECT_FALSE(IsPostalCodeDbAvailable());
    vx::SetAnsiCodePage(1250);
}

TEST(Postal, BarsAreDrawnByKind)
{
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    CBcdObj b(RECT{0, 0, 100, 100});
    b.m_protocol = BCD_POSTAL;
    b.SetData("12345673-2-1");
    b.BuildSymbol();
    ASSERT_EQ(b.GetStatus(), BCD_POSTAL);
    // In model units (four units of 1/180 inch): bars 16 wide every 32 from 64, the long ones
    // from 64 to 164, upper 64-132, lower 96-164, timing 96-132.
    vx::InstallTextLayer();
    QImage image(2300, 260, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    // At 720 dots per inch a pixel equals one model unit, so the checks below can use model
    // coordinates as pixel positions.
    ASSERT_TRUE(dc.AttachImage(&image, 720, 720));
    b.Draw(&dc, 0);
    dc.DeleteDC();
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    const std::vector<int> bars = b.GetPostalBars();
    ASSERT_EQ(bars.size(), 67u);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // The middle of bar i, 72 for the first. Sixteen further on, 88, lies in the gap between
        // 80 and 96.
        const int x = 64 + 32 * int(i) + 8;
        EXPECT_EQ(dark(x, 70), bars[i] == 1 || bars[i] == 2) << i;
        EXPECT_TRUE(dark(x, 110)) << i;
        EXPECT_EQ(dark(x, 150), bars[i] == 1 || bars[i] == 3) << i;
        EXPECT_FALSE(dark(x + 16, 110)) << i;
    }
    vx::SetAnsiCodePage(1250);
}
