/*
 * Checks the matrix and stacked symbol engine: set the kind and its options, set the data, call
 * Encode, then read the size, cells, error text and data range. Where a size alone would not show
 * that the content is right, the cells are compared bit by bit with those zint makes for the same
 * message. Settings stay in an engine between calls, and several tests rely on that to change one
 * option and encode again. A failed Encode shows as width 0.
 */
#include "vx/bcenc/symbolengine.h"

#include "vx/base/codepage.h"

#include <gtest/gtest.h>

#include <zint.h>

#include <cstring>
#include <functional>

using vx::bcenc::SymbolEngine;

namespace {

// Only prepares the engine; the caller runs Encode, so a test can still change settings before it.
SymbolEngine Qr(std::string_view data, int model = SymbolEngine::kQrModel2, int level = 1)
{
    SymbolEngine e;
    e.SetCodeKind(SymbolEngine::kQr);
    e.SetQrModel(model);
    e.SetQrErrorLevel(level);
    e.SetData(data);
    return e;
}

bool Cell(const SymbolEngine& e, int x, int y)
{
    // Rows are padded to whole bytes with the leftmost cell in the lowest bit: at width 25 a row
    // takes 4 bytes, and x = 9 is bit 1 of its second byte.
    const int stride = (e.Width() + 7) / 8;
    return (e.Cells()[static_cast<size_t>(y * stride + x / 8)] >> (x % 8)) & 1;
}

// zint's cells for the same symbol, to compare ours with.
std::vector<uint8_t> ZintCells(int symbology, std::string_view data, const std::function<void(zint_symbol*)>& set)
{
    zint_symbol* s = ZBarcode_Create();
    s->symbology = symbology;
    set(s);
    // Stays empty if zint fails, so a comparison with a symbol the engine did make cannot pass by
    // accident.
    std::vector<uint8_t> cells;
    // Codes below ZINT_ERROR are warnings, and the symbol is still there.
    if (ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) <
        ZINT_ERROR) {
        const int stride = (s->width + 7) / 8;
        // zint keeps its rows in an array of fixed width, so the bits are packed again at the
        // engine's stride to make the two vectors comparable.
        cells.assign(static_cast<size_t>(stride * s->rows), 0);
        for (int y = 0; y < s->rows; ++y)
            for (int x = 0; x < s->width; ++x)
                if ((s->encoded_data[y][x >> 3] >> (x & 7)) & 1)
                    cells[static_cast<size_t>(y * stride + x / 8)] |= static_cast<uint8_t>(1u << (x % 8));
    }
    // The cells are copied out by now; deleting the symbol frees zint's own.
    ZBarcode_Delete(s);
    return cells;
}

TEST(SymbolEngineQr, VersionsFollowTheData)
{
    // Twenty bytes need version 2 (25 modules) at 15 %; a model 1 symbol is made the same way.
    for (int model : {SymbolEngine::kQrModel1, SymbolEngine::kQrModel2}) {
        auto e = Qr("abcdefghijklmnopqrst", model);
        e.Encode();
        // A QR side is 17 + 4 x version modules, so 25 is version 2, 29 version 3 and 33 version
        // 4.
        EXPECT_EQ(e.Width(), 25) << e.Error();
        EXPECT_EQ(e.Height(), 25);
        EXPECT_EQ(e.Cells().size(), 25u * 4u);
        // The finder pattern's corner.
        EXPECT_TRUE(Cell(e, 0, 0));
        // The finder pattern covers cells 0 to 6 each way, so (6, 6) is its opposite corner and
        // (7, 7) lies in the light separator around it.
        EXPECT_TRUE(Cell(e, 6, 6));
        EXPECT_FALSE(Cell(e, 7, 7));
    }
    // Micro QR: eight digits at 7 % take M2 (13 modules).
    auto micro = Qr("12345678", SymbolEngine::kMicroQr, 0);
    micro.Encode();
    EXPECT_EQ(micro.Width(), 13) << micro.Error();
    EXPECT_EQ(micro.Height(), 13);
    // A fixed version that the data does not fit fails.
    auto fixed = Qr(std::string(100, 'a'));
    fixed.SetQrVersion(1);
    fixed.Encode();
    EXPECT_EQ(fixed.Width(), 0);
    EXPECT_FALSE(fixed.Error().empty());
    // Model 1 stops at version 14 (73 modules); model 2 goes on.
    auto big1 = Qr(std::string(500, 'a'), SymbolEngine::kQrModel1);
    big1.Encode();
    EXPECT_EQ(big1.Width(), 0);
    auto big2 = Qr(std::string(500, 'a'));
    big2.Encode();
    // The same 500 bytes that model 1 refused need a symbol larger than version 14 here, so it was
    // the model's limit that stopped the first one.
    EXPECT_GT(big2.Width(), 73);
}

TEST(SymbolEngineQr, ShiftJisPairsTakeKanjiMode)
{
    // Under 932 each pair is one 13-bit Kanji character; as bytes they would need more.
    const std::string kanji = vx::WideToMultiByte(932, u"日本語のラベル印刷機械で二次元コードを作成します");
    // 24 characters of two bytes each; the bit counts below rest on this.
    ASSERT_EQ(kanji.size(), 48u);
    auto asKanji = Qr(kanji);
    asKanji.SetQrCodePage(932);
    asKanji.Encode();
    auto asBytes = Qr(kanji);
    asBytes.SetQrCodePage(936);
    asBytes.Encode();
    ASSERT_GT(asKanji.Width(), 0);
    ASSERT_GT(asBytes.Width(), 0);
    // That is 324 bits against 396 for the byte form. Version 3 holds 352 data bits at this level,
    // so the two modes end on different versions.
    EXPECT_EQ(asKanji.Width(), 29);  // 4 + 8 + 24 x 13 bits: version 3
    EXPECT_EQ(asBytes.Width(), 33);  // 4 + 8 + 48 x 8 bits: version 4
    // Automatic follows the system's code page.
    const UINT saved = vx::GetAnsiCodePage();
    // The code page is shared beyond this engine, so it is put back right after Encode, before a
    // check can fail.
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    auto automatic = Qr(kanji);
    automatic.Encode();
    vx::SetAnsiCodePage(saved);
    EXPECT_EQ(automatic.Cells(), asKanji.Cells());
}

TEST(SymbolEngineSeries, SplitsTheDataOverTheSymbols)
{
    auto e = Qr("ABCDEFGHIJ");
    e.SetSymbolCount(3);
    // Start and end of each part, the end not included. Part i ends at i x 10 / 3 rounded down: 3,
    // 6 and 10.
    const int expected[3][2] = {{0, 3}, {3, 6}, {6, 10}};
    for (int i = 1; i <= 3; ++i) {
        // Indexes count from one. The data stays whole in the engine; the index picks the part
        // that Encode takes from it.
        e.SetSymbolIndex(i);
        e.Encode();
        EXPECT_EQ(e.Width(), 21) << e.Error();
        EXPECT_EQ(e.DataStart(), expected[i - 1][0]);
        EXPECT_EQ(e.DataEnd(), expected[i - 1][1]);
    }
    // Every symbol carries the parity of the whole message (here 'A' ^ ... ^ 'J').
    unsigned parity = 0;
    for (char c : std::string("ABCDEFGHIJ"))
        parity ^= static_cast<unsigned char>(c);
    e.SetSymbolIndex(2);
    e.Encode();
    // zint gets only the middle part, "DEF", so it cannot work out the parity of the whole message
    // and takes it as decimal text in the id. Its level 2 is the engine's level 1.
    EXPECT_EQ(e.Cells(), ZintCells(BARCODE_QRCODE, "DEF", [&](zint_symbol* s) {
                  s->option_1 = 2;
                  s->structapp.count = 3;
                  s->structapp.index = 2;
                  std::snprintf(s->structapp.id, sizeof s->structapp.id, "%u", parity);
              }));
    // More symbols than characters: the first would hold nothing.
    auto shortData = Qr("AB");
    // By the same split the first of three parts would end at 2 / 3, rounded down to 0.
    shortData.SetSymbolCount(3);
    shortData.SetSymbolIndex(1);
    shortData.Encode();
    EXPECT_EQ(shortData.Width(), 0);
}

TEST(SymbolEngineSeries, NeverSplitsACharacter)
{
    // Shift JIS pairs under 932: a boundary at byte 3 moves to 4.
    auto e = Qr(vx::WideToMultiByte(932, u"日本語"));
    e.SetQrCodePage(932);
    e.SetSymbolCount(2);
    e.SetSymbolIndex(1);
    e.Encode();
    // Half of the six bytes is 3, the middle of the second character, so that character goes whole
    // into the first symbol.
    EXPECT_EQ(e.DataEnd(), 4);
    // Data Matrix escapes stay whole: "@@" pairs.
    SymbolEngine dm;
    dm.SetCodeKind(SymbolEngine::kDataMatrix);
    dm.SetData("@@@@@@");
    dm.SetSymbolCount(2);
    dm.SetSymbolIndex(2);
    dm.Encode();
    // Half of the six bytes would cut the second "@@", so the second symbol starts at 4 and holds
    // one whole escape.
    EXPECT_EQ(dm.DataStart(), 4);
    EXPECT_GT(dm.Width(), 0) << dm.Error();
}

TEST(SymbolEngineSettings, OutOfRangeFailsWithoutCells)
{
    struct Case {
        const char* what;
        // The setters report nothing; a bad value comes to light in Encode. Some limits depend on
        // another setting: version 15 is refused for model 1 and five columns for Micro PDF417.
        std::function<void(SymbolEngine&)> set;
    } cases[] = {
        {"unknown kind", [](SymbolEngine& e) { e.SetCodeKind(5); }},
        {"QR model 0", [](SymbolEngine& e) { e.SetQrModel(0); }},
        {"QR model 4", [](SymbolEngine& e) { e.SetQrModel(4); }},
        {"QR version 41", [](SymbolEngine& e) { e.SetQrVersion(41); }},
        {"model 1 version 15", [](SymbolEngine& e) { e.SetQrModel(1), e.SetQrVersion(15); }},
        {"Micro version 5", [](SymbolEngine& e) { e.SetQrModel(3), e.SetQrVersion(5); }},
        {"QR level 4", [](SymbolEngine& e) { e.SetQrErrorLevel(4); }},
        {"Micro level 3", [](SymbolEngine& e) { e.SetQrModel(3), e.SetQrErrorLevel(3); }},
        {"joined Micro QR", [](SymbolEngine& e) { e.SetQrModel(3), e.SetSymbolCount(2); }},
        {"QR code page 1250", [](SymbolEngine& e) { e.SetQrCodePage(1250); }},
        {"17 QR symbols", [](SymbolEngine& e) { e.SetSymbolCount(17); }},
        {"symbol 0", [](SymbolEngine& e) { e.SetSymbolCount(2), e.SetSymbolIndex(0); }},
        {"symbol 3 of 2", [](SymbolEngine& e) { e.SetSymbolCount(2), e.SetSymbolIndex(3); }},
        {"no data", [](SymbolEngine& e) { e.SetData(""); }},
        {"Data Matrix shape 3", [](SymbolEngine& e) { e.SetCodeKind(17), e.SetDataMatrixShape(3); }},
        {"PDF417 kind 4", [](SymbolEngine& e) { e.SetCodeKind(16), e.SetPdf417Kind(4); }},
        {"PDF417 31 columns", [](SymbolEngine& e) { e.SetCodeKind(16), e.SetPdf417Columns(31); }},
        {"Micro PDF417 5 columns",
         [](SymbolEngine& e) { e.SetCodeKind(16), e.SetPdf417Kind(3), e.SetPdf417Columns(5); }},
        {"PDF417 2 rows", [](SymbolEngine& e) { e.SetCodeKind(16), e.SetPdf417Rows(2); }},
        {"PDF417 91 rows", [](SymbolEngine& e) { e.SetCodeKind(16), e.SetPdf417Rows(91); }},
        {"PDF417 level 10", [](SymbolEngine& e) { e.SetCodeKind(16), e.SetPdf417ErrorLevel(10); }},
        {"PDF417 layout 8", [](SymbolEngine& e) { e.SetCodeKind(16), e.SetPdf417Layout(8); }},
        {"100 PDF417 parts", [](SymbolEngine& e) { e.SetCodeKind(16), e.SetSymbolCount(100); }},
        {"MaxiCode mode 0", [](SymbolEngine& e) { e.SetCodeKind(15), e.SetMaxiCodeMode(0); }},
        {"MaxiCode mode 5", [](SymbolEngine& e) { e.SetCodeKind(15), e.SetMaxiCodeMode(5); }},
        {"9 MaxiCode symbols", [](SymbolEngine& e) { e.SetCodeKind(15), e.SetSymbolCount(9); }},
        {"DataBar kind 8", [](SymbolEngine& e) { e.SetCodeKind(19), e.SetRssKind(8); }},
        {"DataBar 21 segments", [](SymbolEngine& e) { e.SetCodeKind(19), e.SetRssSegments(21); }},
    };
    for (const auto& c : cases) {
        SymbolEngine e;
        e.SetData("0112345678901");
        // Runs after the data is set, so that the "no data" case can empty it again. Cases that
        // set no kind use the one a new engine starts with.
        c.set(e);
        e.Encode();
        EXPECT_EQ(e.Width(), 0) << c.what;
        EXPECT_EQ(e.Height(), 0) << c.what;
        EXPECT_TRUE(e.Cells().empty()) << c.what;
        // Each refusal has to give a reason as well as an empty result.
        EXPECT_FALSE(e.Error().empty()) << c.what;
    }
}

TEST(SymbolEngineDataMatrix, ShapesAndEscapes)
{
    SymbolEngine e;
    e.SetCodeKind(SymbolEngine::kDataMatrix);
    e.SetData("HELLO");
    e.Encode();
    EXPECT_EQ(e.Width(), 12);
    EXPECT_EQ(e.Height(), 12);
    // Shape 2 asks for a rectangle; the data is still "HELLO".
    e.SetDataMatrixShape(2);
    e.Encode();
    EXPECT_EQ(e.Width(), 18);
    EXPECT_EQ(e.Height(), 8);
    // Too much for every rectangle: a square.
    e.SetData(std::string(80, 'a'));
    e.Encode();
    // Shape 2 is still set, so the engine itself turned to a square instead of failing.
    EXPECT_EQ(e.Width(), e.Height());
    EXPECT_GT(e.Width(), 0);
    // "@@" is one "@"; a leading "@1" is FNC1 (GS1), "@5" the macro header.
    e.SetDataMatrixShape(1);
    // Each row pairs the escaped text with the text zint needs for the same symbol. A leading "@1"
    // makes the message GS1: "01" and its 14 digits, a second "@1" as separator, then "10AB",
    // which zint takes with its identifiers in brackets. Further inside plain data "@1" is the
    // group separator 0x1D. "@5" is written out for zint as the full macro header and trailer.
    struct Case {
        const char* data;
        int symbology;
        const char* zintData;
        int inputMode;
    } cases[] = {
        {"@@ABC", BARCODE_DATAMATRIX, "@ABC", DATA_MODE},
        {"A@@B@1C", BARCODE_DATAMATRIX, "A@B\x1D" "C", DATA_MODE},
        {"@10112345678901231@110AB", BARCODE_DATAMATRIX, "[01]12345678901231[10]AB",
         GS1_MODE | GS1NOCHECK_MODE},
        {"@5ABC", BARCODE_DATAMATRIX, "[)>\x1E" "05\x1D" "ABC\x1E\x04", DATA_MODE},
    };
    for (const auto& c : cases) {
        e.SetData(c.data);
        e.Encode();
        ASSERT_GT(e.Width(), 0) << c.data << " " << e.Error();
        EXPECT_EQ(e.Cells(), ZintCells(c.symbology, c.zintData, [&](zint_symbol* s) {
                      s->input_mode = c.inputMode;
                      // zint is held to square symbols too, or it could choose a rectangle and the
                      // cells would differ for that reason alone.
                      s->option_3 = DM_SQUARE;
                  }))
            << c.data;
    }
    // Under 932 the second byte of a double-byte character may be "@": it escapes nothing.
    const UINT saved = vx::GetAnsiCodePage();
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    // Read byte by byte, 0x40 and the "1" after it would look like the FNC1 escape "@1".
    e.SetData("\x81\x40" "1A");  // an ideographic space, then "1A"
    e.Encode();
    vx::SetAnsiCodePage(saved);
    EXPECT_EQ(e.Cells(), ZintCells(BARCODE_DATAMATRIX, "\x81\x40" "1A", [](zint_symbol* s) {
                  s->option_3 = DM_SQUARE;
              }));
    // FNC1 data that is no element string.
    e.SetData("@1ABC");
    e.Encode();
    // The leading "@1" calls for GS1 data, but "ABC" does not open with an application identifier.
    EXPECT_EQ(e.Width(), 0);
}

TEST(SymbolEnginePdf417, RowsColumnsAndKinds)
{
    SymbolEngine e;
    e.SetCodeKind(SymbolEngine::kPdf417);
    e.SetData("HELLO");
    e.SetPdf417Rows(10);
    e.SetPdf417Columns(3);
    e.Encode();
    EXPECT_EQ(e.Height(), 10) << e.Error();
    // Start, left indicator, three columns and right indicator are six times 17, and the stop
    // pattern has 18: 102 + 18 = 120.
    EXPECT_EQ(e.Width(), 120);  // 17 per column, start, stop and two indicators, one more
    e.SetPdf417Kind(2);          // truncated: no right indicator and a one-module stop
    e.Encode();
    // The right indicator goes, and 17 of the 18 stop modules with it, which leaves 86.
    EXPECT_EQ(e.Width(), 120 - 17 - 17);
    e.SetPdf417Kind(3);
    e.SetPdf417Columns(2);
    e.Encode();
    EXPECT_EQ(e.Width(), 55) << e.Error();
    // Macro PDF417 and Micro PDF417 series: every part encodes, the parts cover the data.
    for (int kind : {1, 3}) {
        SymbolEngine series;
        series.SetCodeKind(SymbolEngine::kPdf417);
        series.SetPdf417Kind(kind);
        series.SetData("A MESSAGE OVER FOUR PARTS");
        series.SetSymbolCount(4);
        // Where the part before ended. With the checks below it shows that the parts join without
        // gap or overlap up to byte 25, the whole message.
        int covered = 0;
        for (int i = 1; i <= 4; ++i) {
            series.SetSymbolIndex(i);
            series.Encode();
            ASSERT_GT(series.Width(), 0) << kind << " " << series.Error();
            EXPECT_EQ(series.DataStart(), covered);
            covered = series.DataEnd();
        }
        EXPECT_EQ(covered, 25);
    }
}

TEST(SymbolEngineMaxiCode, PrimaryMessageFromTheFirstThreeParts)
{
    SymbolEngine e;
    e.SetCodeKind(SymbolEngine::kMaxiCode);
    // The setting is one less than the symbol's mode: 1, 2 and 3 stand for modes 2, 3 and 4.
    e.SetMaxiCodeMode(1);  // mode 2
    e.SetData("12345,840,001,HELLO");
    e.Encode();
    ASSERT_EQ(e.Width(), 30) << e.Error();
    EXPECT_EQ(e.Height(), 33);
    // 30 cells need 4 bytes a row, for 33 rows.
    EXPECT_EQ(e.Cells().size(), 33u * 4u);
    // The primary message and its commas, "12345,840,001,", take 14 characters, so the part that
    // counts as data starts at "HELLO".
    EXPECT_EQ(e.DataStart(), 14);
    const auto mode2 = ZintCells(BARCODE_MAXICODE, "HELLO", [](zint_symbol* s) {
        s->option_1 = 2;
        // zint takes postal code, country and service class joined without commas.
        std::strcpy(s->primary, "12345840001");
    });
    EXPECT_EQ(e.Cells(), mode2);
    // Short country and service codes take leading zeros.
    e.SetData("12345,840,1,HELLO");
    e.Encode();
    // The service class "1" must count as "001", so the cells are those of the first symbol.
    EXPECT_EQ(e.Cells(), mode2);
    // Mode 3: an alphanumeric postal code of up to six characters.
    e.SetMaxiCodeMode(2);
    e.SetData("B1050,056,999,HELLO");
    e.Encode();
    EXPECT_EQ(e.Width(), 30) << e.Error();
    // Refused: fewer than three parts, a letter in a mode 2 postal code, no message.
    for (const char* bad : {"12345,840,HELLO", "1234A,840,001,HELLO", "12345,840,001,"}) {
        // Set back to mode 2, since mode 3 takes letters in the postal code and "1234A" would not
        // be refused for its letter.
        e.SetMaxiCodeMode(1);
        e.SetData(bad);
        e.Encode();
        EXPECT_EQ(e.Width(), 0) << bad;
    }
    // Mode 4 takes the data as it is, and a series splits it.
    e.SetMaxiCodeMode(3);
    e.SetData("12345,840,001,HELLO");
    e.SetSymbolCount(3);
    int covered = 0;
    for (int i = 1; i <= 3; ++i) {
        e.SetSymbolIndex(i);
        e.Encode();
        ASSERT_EQ(e.Width(), 30) << e.Error();
        // No primary message is cut off in mode 4, so the first part starts at 0, not at 14.
        EXPECT_EQ(e.DataStart(), covered);
        covered = e.DataEnd();
    }
    // All 19 characters: the 14 that mode 2 would take as primary message, and "HELLO".
    EXPECT_EQ(covered, 19);
}

// Element widths of each row of a DataBar stream, dark ones negative.
std::vector<std::vector<int>> Rows(const std::vector<uint8_t>& stream)
{
    std::vector<std::vector<int>> rows(1);
    // The first four bytes are the header, checked by the caller.
    for (size_t i = 4; i < stream.size(); ++i) {
        // Tested before the dark bit, which the row end 255 has set as well.
        if (stream[i] == 255)
            rows.emplace_back();
        else
            rows.back().push_back(stream[i] & 0x80 ? -(stream[i] & 0x7F) : stream[i]);
    }
    // Each row ends in 255, so the last one opens a row that stays empty and is dropped here. A
    // stream without that end byte would lose its last real row.
    rows.pop_back();
    return rows;
}

TEST(SymbolEngineRss, ElementStreamAndText)
{
    struct Case {
        int kind;
        // After "01" the check digit may be left out or given: 0001234567890 gets 5 either way.
        // Short numbers are filled with zeros in front, so "12" becomes 0000000000012 and gets 3.
        // In the expanded kinds "@1" separates the element strings.
        const char* data;
        int rows;
        const char* text;
    } cases[] = {
        {1, "010001234567890", 1, "(01)00012345678905"},
        {1, "0100012345678905", 1, "(01)00012345678905"},
        {2, "0112", 1, "(01)00000000000123"},
        {3, "010001234567890", 3, "(01)00012345678905"},
        {4, "010001234567890", 5, "(01)00012345678905"},
        {5, "010001234567890", 1, "(01)00012345678905"},
        {6, "0195012345678903@13103000123", 1, "(01)95012345678903(3103)000123"},
        {7, "0195012345678903@13103000123", 5, "(01)95012345678903(3103)000123"},
    };
    for (const auto& c : cases) {
        SymbolEngine e;
        e.SetCodeKind(SymbolEngine::kRss);
        e.SetRssKind(c.kind);
        e.SetData(c.data);
        e.Encode();
        ASSERT_GT(e.Width(), 0) << c.data << " " << e.Error();
        EXPECT_EQ(e.RssText(), c.text);
        const auto& s = e.Cells();
        ASSERT_GE(s.size(), 5u);
        // Low byte first. Kinds 3, 4 and 7 stack their rows, so the count includes the separator
        // rows between the full ones.
        EXPECT_EQ(s[0] | s[1] << 8, c.rows);
        EXPECT_EQ(s[2] | s[3], 0);
        EXPECT_EQ(s.back(), 255);
        const auto rows = Rows(s);
        ASSERT_EQ(static_cast<int>(rows.size()), c.rows);
        for (const auto& row : rows) {
            int width = 0;
            for (int w : row)
                width += w < 0 ? -w : w;
            // Light and dark widths together must fill each row, separator rows too, to the same
            // width.
            EXPECT_EQ(width, e.Width()) << c.data;
        }
        // A full row opens with the left guard's space.
        EXPECT_GT(rows[0][0], 0);
    }
    // Refused: FNC1 outside the expanded kinds, a wrong check digit, Limited above 1999...,
    // data not opening with "01".
    for (auto [kind, data] : {std::pair{1, "0100012345@1678905"}, std::pair{1, "0100012345678904"},
                              std::pair{5, "012001234567890"}, std::pair{1, "1234"}}) {
        // A new engine for each case, so that no text or cells of an earlier success can be in it.
        // The second one ends in 4 where 5 is the right check digit.
        SymbolEngine e;
        e.SetCodeKind(SymbolEngine::kRss);
        e.SetRssKind(kind);
        e.SetData(data);
        e.Encode();
        EXPECT_EQ(e.Width(), 0) << data;
        EXPECT_TRUE(e.RssText().empty());
    }
}

} // namespace
