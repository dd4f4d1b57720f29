// The object section stops taking records at its room limits: each limit, the last length that
// still has room, and one past it.
#include "lcx/convert.h"
#include "lcx/library.h"
#include "lcx/tdx.h"
#include "lcx/tq3.h"

#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

unsigned Word(const std::string& b, size_t at) { return std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8; }

struct RoomCase {
    const char* name;
    int eleventh;           // characters of text 11
    const char* twelfth;    // text 12, nullptr for none
    int barcodes;
    size_t length;          // of the whole section
    unsigned objects;       // records written
    size_t twelfthAt;       // where text 12's record starts, 0 when left out
    size_t barcodeAt;       // where the first barcode's record starts, 0 when left out
};

// Builds the template, writes the object section and converts the whole template.
void CheckRoom(const RoomCase& c)
{
    SCOPED_TRACE(c.name);
    vx::test::TempDir dir;
    lcx::Library lib(*lcx::FindModel("LcxZN70"));
    const int texts = c.twelfth ? 12 : 11;
    std::string t = "[Template]\r\nUnit=720\r\nPrinterID=3135\r\nTextNum=" + std::to_string(texts) +
                    "\r\nBarcodeNum=" + std::to_string(c.barcodes) + "\r\n";
    for (int k = 1; k <= c.barcodes; ++k)
        t += "[Barcode" + std::to_string(k) + "]\r\nData=1\r\n";
    for (int k = 1; k <= 11; ++k)
        t += "[Text" + std::to_string(k) + "]\r\nText=" + std::string(size_t(k <= 10 ? 1000 : c.eleventh), 'x') + "\r\n";
    if (c.twelfth)
        t += std::string("[Text12]\r\nText=") + c.twelfth + "\r\n";
    const std::string path = dir / "room.tdx";
    vx::test::WriteAll(path, t);

    const lcx::TdxReader tdx(lib, path);
    lcx::TdxJob job(lib, tdx);
    job.ComputePrintArea();
    lcx::Tq3File file(lib.Model());
    lcx::WriteObjectSection(job, file);
    const std::string& data = file.Data();
    EXPECT_EQ(data.size(), c.length);
    EXPECT_EQ(job.objectCount, c.objects);
    if (c.twelfthAt) {
        ASSERT_GT(data.size(), c.twelfthAt + 2);
        EXPECT_EQ(Word(data, c.twelfthAt - 2), 0xF00Fu);  // text 11's separator
        EXPECT_EQ(Word(data, c.twelfthAt), 0xF021u);
    }
    if (c.barcodeAt) {
        ASSERT_GT(data.size(), c.barcodeAt + 16);
        EXPECT_EQ(Word(data, c.barcodeAt), 0xF021u);
        EXPECT_EQ(Word(data, c.barcodeAt + 14), 0xF009u);
        EXPECT_EQ(Word(data, data.size() - 2), 0xF00Au);
    }

    // Leaving objects out alone does not fail the conversion.
    const std::string out = dir / "room.tq3";
    EXPECT_EQ(lcx::ConvertTdx(lib, path.c_str(), out.c_str()), 1);
    EXPECT_EQ(lib.lastError, 0);
}

// Ten texts of 1000 characters take 2016 bytes each with their separators (20160); a text
// record is 14 bytes of blocks plus two per character; a barcode with one digit takes 28.
// Text records need the section below 21366, barcodes below 21382; text words stop at 21382.
TEST(LcxRoomLimit, TextsAndBarcodesAtEachLimit)
{
    const RoomCase cases[] = {
        // Text 11 ends at 21362, its separator fits (21364), text 12 has room.
        {"text room just left", 594, "x", 0, 21364 + 16, 12, 21364, 0},
        // Text 11 ends past the limit: no separator, no text 12.
        {"text limit passed", 597, "x", 0, 21368, 11, 0, 0},
        // Text 12 brings the section to 21380: the barcode still gets its record.
        {"barcode room just left", 594, "x", 1, 21380 + 28, 13, 21364, 21380},
        // At the barcode limit the barcode is left out.
        {"barcode limit reached", 594, "xx", 1, 21382, 12, 21364, 0},
        // The third character finds no room and gives no word.
        {"text words stop at the limit", 594, "xxx", 1, 21382, 12, 21364, 0},
        // The line break's attribute block has no room test: the record runs past the limit.
        {"barcode limit passed", 594, "x\\n", 1, 21390, 12, 21364, 0},
        // A barcode fits at 21380; the second finds 21408 and is left out.
        {"second barcode past the limit", 594, "x", 2, 21380 + 28, 13, 21364, 21380},
    };
    for (const RoomCase& c : cases)
        CheckRoom(c);
}

// Texts and their separators stop at 21366: 21380 less a placement and an attribute block,
// not the 21382 that barcodes and images use.
TEST(LcxRoomLimit, TextLimitIsTheRoomLessTheBlocks)
{
    const RoomCase cases[] = {
        // Text 11 ends at 21364 and its separator brings the section to the text limit.
        {"text limit reached by the separator", 595, "x", 0, 21366, 11, 0, 0},
        // Text 11 ends at the limit: no separator, no text 12.
        {"text limit reached by a record", 596, "x", 0, 21366, 11, 0, 0},
    };
    for (const RoomCase& c : cases)
        CheckRoom(c);
}

} // namespace
