// Two-dimensional codes and images at the room limits of the main line's templates: the room of
// the object section, the fifty listed objects, the raster limits of each build, the read limit
// of code data, objects of every kind in one template and the error a conversion ends with when
// several limits pass.
#include "tdxfixture.h"

#include "lcx/bitmap.h"
#include "lcx/convert.h"
#include "lcx/library.h"
#include "lcx/tdx.h"
#include "lcx/tq3.h"

#include "vx/base/datetime.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace lcxfixture;

// Sample paper entry (not a real medium): continuous tape, the print width given, paper id 5.
Bytes PaperEntry(int printWidth) { return PaperEntryBytes(62, 0, 0, printWidth, 0, 5); }

// Record of a QR Code with d letters A and the keys left at their defaults.
void QrRecord(Bytes& b, unsigned low, size_t d)
{
    Words(b, {0xF021, low, 0xF022, 0xF010, 0, 3, 0xF011});
    Words(b, {0xF11A, unsigned(9 + d), 3, 1, 0, 0, 0, 0, 1, 0});
    for (size_t i = 0; i < d; ++i)
        W16(b, 0x41);
    Words(b, {0x005C, 0xF11B});
}
size_t QrLength(size_t d) { return 38 + 2 * d; }

void ImageRecord(Bytes& b, unsigned low) { Words(b, {0xF021, low, 0xF022, 0xF010, 0, 0, 0xF011, 0xF025}); }

// One object list record without a name or a column.
void ListRecord(Bytes& b, std::initializer_list<unsigned> place, unsigned anchor, std::uint32_t raster, unsigned rank)
{
    Words(b, place);
    W16(b, 0);
    for (int i = 1; i < 20; ++i)
        W16(b, 0x20);
    Words(b, {0xFFFF, anchor << 8});
    W32(b, raster);
    W16(b, rank);
    for (int i = 0; i < 7; ++i)
        W16(b, 0);
}

// Coded lines of a picture column by column, l bits a line, right-aligned.
Bytes CodedColumns(const std::vector<std::vector<bool>>& columns, size_t l)
{
    Bytes out;
    const size_t d = (l + 15) / 16 * 2;
    for (const auto& column : columns) {
        std::vector<std::uint8_t> line(d, 0);
        for (size_t j = 0; j < l && j < column.size(); ++j)
            if (column[j]) {
                const size_t bit = d * 8 - 1 - j;
                line[bit / 8] |= std::uint8_t(0x80 >> (bit % 8));
            }
        lcx::CodeLine(line.data(), d, out);
    }
    return out;
}

// Byte strings compared with the first difference named, not printed whole.
void ExpectSame(const Bytes& actual, const Bytes& expected)
{
    EXPECT_EQ(actual.size(), expected.size());
    const size_t n = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < n; ++i)
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << "first difference at byte " << i << ": " << unsigned(std::uint8_t(actual[i]))
                          << " for " << unsigned(std::uint8_t(expected[i]));
            return;
        }
}

class LcxRoomCodes : public TemplateTest {
protected:
    lcx::Library Make(const char* build, const Bytes& entry)
    {
        lcx::Library lib(*lcx::FindModel(build));
        LoadPaper(lib, {entry});
        return lib;
    }

    // The body of a template with these sections and the LcxZN70 tail.
    static Bytes Body(const Bytes& objects, const Bytes& list, const Bytes& images, const Bytes& entry)
    {
        Bytes body;
        W32(body, std::uint32_t(objects.size()));
        W32(body, std::uint32_t(list.size()));
        W32(body, std::uint32_t(images.size()));
        W32(body, 0);
        Words(body, {0, 0});
        body += objects + list + images + entry;
        W32(body, std::uint32_t(Ticks(kSourceTime + 3600)));
        W32(body, std::uint32_t(Ticks(kSourceTime + 3600) >> 32));
        return body;
    }

    static void ExpectBody(const Bytes& file, const Bytes& body)
    {
        ASSERT_EQ(file.size(), 64 + body.size());
        for (size_t i = 0; i < body.size(); ++i)
            ASSERT_EQ(std::uint8_t(file[64 + i]), std::uint8_t(body[i])) << "at byte " << 64 + i;
    }
};

// Units are dots; the print area is 0..10 across 0..101 on a label of fixed length 600.
std::string Head(int codes, int images)
{
    return "[Template]\r\nUnit=300\r\nPrinterID=3135\r\nPaperID=5\r\nSize=100,600\r\n2DBarcodeNum=" +
           std::to_string(codes) + "\r\nImageNum=" + std::to_string(images) + "\r\n";
}
std::string QrSection(int k, size_t d)
{
    return "[2DBarcode" + std::to_string(k) + "]\r\nProtocol=11\r\nRect=0,0,10,10\r\nData=" + std::string(d, 'A') + "\r\n";
}
std::string ImageSection(int k, const char* file)
{
    return "[Image" + std::to_string(k) + "]\r\nRect=0,0,8,1\r\nImageFile=" + std::string(file) + "\r\n";
}

// Twenty codes of 500 letters take 1040 bytes each with their separators: 20800.
struct RoomCase {
    const char* name;
    size_t last;         // letters of code 21
    int images;          // after codes 22 and 23 of one letter each; negative: after code 21
    size_t section;      // length of the object section
    unsigned codes;      // codes with a record
    unsigned pictures;   // images with a record
};

TEST_F(LcxRoomCodes, TwoDimensionalCodesAndImagesAtTheRoom)
{
    const Bytes entry = PaperEntry(100);
    // Eight black dots: eight lines of one bit.
    Write("dot.bmp", Bmp1(8, {Bytes(1, '\0')}));
    Bytes raster(4, '\0');
    for (int i = 0; i < 8; ++i)
        raster += Bytes("\x01\x00\x01", 3);
    const RoomCase cases[] = {
        // Code 21 and its separator end at 21380: code 22 still has room, runs past the limit
        // and takes no separator; code 23 has none.
        {"codes: room just left", 270, 0, 20800 + 580 + QrLength(1), 22, 0},
        // The separator brings the section to the limit: code 22 is left out.
        {"codes: limit reached by a separator", 271, 0, 21382, 21, 0},
        // The record itself reaches the limit: no separator, and nothing after it.
        {"codes: limit reached by a record", 272, 0, 21382, 21, 0},
        // Code 23 and the images find the section past the room.
        {"images after codes past the room", 270, 2, 20800 + 580 + QrLength(1), 22, 0},
        // Below: the images follow code 21 directly.
        {"image: room just left", 270, -2, 21380 + 16, 21, 1},
        {"image: limit reached", 271, -2, 21382, 21, 0},
        {"image: two of room", 269, -2, 21378 + 16, 21, 1},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A negative image count: only 21 codes, then that many images.
        const int codes = c.images < 0 ? 21 : 23;
        const int images = c.images < 0 ? -c.images : c.images;
        lcx::Library lib = Make("LcxZN70", entry);
        std::string t = Head(codes, images);
        for (int k = 1; k <= codes; ++k)
            t += QrSection(k, k <= 20 ? 500 : k == 21 ? c.last : 1);
        for (int k = 1; k <= images; ++k)
            t += ImageSection(k, "dot.bmp");
        const Bytes file = Convert(lib, Write("room.tdx", t));
        // Leaving objects out is no failure.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(lib.lastError, 0);

        Bytes objects;
        for (unsigned k = 1; k <= c.codes; ++k) {
            QrRecord(objects, 1, k <= 20 ? 500 : k == 21 ? c.last : 1);
            const bool more = k < unsigned(codes) || images > 0;
            if (more && objects.size() < 21382)
                W16(objects, 0xF00F);
        }
        for (unsigned k = 1; k <= c.pictures; ++k) {
            ImageRecord(objects, 1);
            if (k < unsigned(images) && objects.size() < 21382)
                W16(objects, 0xF00F);
        }
        ASSERT_EQ(objects.size(), c.section);
        // Something is left out in every case, and then images are not counted: the list holds
        // the codes written only, even where an image has its record.
        const unsigned listed = c.codes;
        Bytes list;
        Words(list, {5, 530, 0, listed, 0, 0});
        for (unsigned i = 0; i < listed; ++i)
            ListRecord(list, {0, 10, 91, 10}, 0, 0, i + 1);
        // Every image's raster is still written; none has a record to point at it.
        Bytes pictures;
        for (int k = 0; k < images; ++k)
            pictures += raster;
        ExpectBody(file, Body(objects, list, pictures, entry));
    }
}

// The image section of a converted template, found through the section lengths.
Bytes ImageBytes(const Bytes& file)
{
    if (file.size() < 84)
        return Bytes();
    const size_t at = 84 + At32(file, 64) + At32(file, 68) + At32(file, 76);
    return at <= file.size() ? file.substr(at, At32(file, 72)) : Bytes();
}

struct RasterCase {
    const char* build;
    const char* code;
    int unit;          // the build's resolution: template units are dots
    size_t rows;       // dots of a line at most
    size_t lines;      // lines at most, 0 where the build shares LcxZN70's
    bool paperTable;   // whether a sample paper entry reaches the build
};

// Converts one image-only template and gives its image section. Without a paper table the
// print width of the sample entry is put in directly.
Bytes RasterOf(const RasterCase& c, const std::string& dir, int picture, size_t across, size_t along)
{
    const std::string t = "[Template]\r\nUnit=" + std::to_string(c.unit) + "\r\nPrinterID=" + c.code +
                          "\r\nPaperID=5\r\nSize=1400,0\r\nImageNum=1\r\n[Image1]\r\nRect=0,0," +
                          std::to_string(across) + "," + std::to_string(along) + "\r\nImageFile=p" +
                          std::to_string(picture) + ".bmp\r\n";
    const std::string path = dir + "/raster.tdx";
    vx::test::WriteAll(path, t);
    lcx::Library lib(*lcx::FindModel(c.build));
    if (c.paperTable) {
        Bytes data = "\x1B\x69\x55\x77";
        data += char(1);
        data += '\0' + PaperEntry(1400);
        vx::test::WriteAll(dir + "/paper.bin", data);
        lib.LoadModelData(dir + "/paper.bin");
        const std::string dst = dir + "/raster.tq3";
        EXPECT_EQ(lcx::ConvertTdx(lib, path.c_str(), dst.c_str()), 1) << lib.lastError;
        return ImageBytes(vx::test::ReadAll(dst));
    }
    const lcx::TdxReader tdx(lib, path);
    lcx::TdxJob job(lib, tdx);
    job.paper.printWidth = 1400;
    job.ComputePrintArea();
    lcx::Tq3File file(lib.Model());
    file.WriteHeaderPlaceholder();
    lcx::WriteObjectSection(job, file);
    lcx::WriteObjectList(job, file);
    const size_t at = file.Pos();
    lcx::WriteImages(job, file);
    EXPECT_EQ(lib.lastError, 0);
    return file.Data().substr(at);
}

// A template picture is cut to the build's dots per line and lines, never refused.
TEST_F(LcxRoomCodes, RasterLimitsOfEachBuild)
{
    const RasterCase cases[] = {
        {"LcxZN70", "3135", 300, 1280, 11811, true},  // as LcxZN75N, LcxWB64N and LcxWB62
        {"LcxWB28N", "3334", 300, 720, 0, true},
        {"LcxHX48", "3432", 300, 1152, 0, true},
        {"LcxHX43B", "3532", 300, 816, 0, true},
        // No paper table is known for these builds: the print width goes in directly.
        {"LcxVX740C", "6230", 360, 384, 14173, false},
    };
    for (const RasterCase& c : cases) {
        for (size_t h : {c.rows, c.rows + 1}) {
            SCOPED_TRACE(std::string(c.build) + " rows " + std::to_string(h));
            // Eight columns: the bottom row prints in column 0, the top row in every column.
            std::vector<Bytes> rows(h, Bytes(1, '\xFF'));
            rows.front() = Bytes(1, '\x7F');
            rows.back() = Bytes(1, '\0');
            vx::test::WriteAll(dir / "p1.bmp", Bmp1(8, rows));
            std::vector<std::vector<bool>> columns(8, std::vector<bool>(h, false));
            for (size_t x = 0; x < 8; ++x)
                columns[x][h - 1] = true;
            columns[0][0] = true;
            const Bytes expected = Bytes(4, '\0') + CodedColumns(columns, std::min(h, c.rows));
            ExpectSame(RasterOf(c, dir.path(), 1, 8, h), expected);
        }
        if (c.lines == 0)
            continue;
        for (size_t w : {c.lines, c.lines + 1}) {
            SCOPED_TRACE(std::string(c.build) + " lines " + std::to_string(w));
            // One row: the first and the last column print.
            Bytes row((w + 7) / 8, '\xFF');
            std::vector<std::vector<bool>> columns(w, std::vector<bool>(1, false));
            for (size_t x : {size_t(0), w - 1}) {
                row[x / 8] = char(std::uint8_t(row[x / 8]) & ~(0x80 >> (x % 8)));
                columns[x][0] = true;
            }
            vx::test::WriteAll(dir / "p2.bmp", Bmp1(int(w), {row}));
            columns.resize(std::min(w, c.lines));
            const Bytes expected = Bytes(4, '\0') + CodedColumns(columns, 1);
            ExpectSame(RasterOf(c, dir.path(), 2, w, 1), expected);
        }
    }
}

// Fifty listed objects convert; the fifty-first is still written, and the conversion ends with
// error 8. An image keeps its raster offset while its image index is below 50.
TEST_F(LcxRoomCodes, FiftyListedCodesAndImages)
{
    const Bytes entry = PaperEntry(100);
    Write("dot.bmp", Bmp1(8, {Bytes(1, '\0')}));
    Bytes raster(4, '\0');
    for (int i = 0; i < 8; ++i)
        raster += Bytes("\x01\x00\x01", 3);
    struct Case {
        int codes, images, error;
    };
    const Case cases[] = {{49, 1, 0}, {50, 1, 8}, {50, 0, 0}, {51, 0, 8}, {0, 50, 0}, {0, 51, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codes) + " codes, " + std::to_string(c.images) + " images");
        lcx::Library lib = Make("LcxZN70", entry);
        std::string t = Head(c.codes, c.images);
        for (int k = 1; k <= c.codes; ++k)
            t += QrSection(k, 1);
        for (int k = 1; k <= c.images; ++k)
            t += ImageSection(k, "dot.bmp");
        const Bytes file = Convert(lib, Write("fifty.tdx", t));
        EXPECT_EQ(result, c.error ? 0 : 1);
        EXPECT_EQ(lib.lastError, c.error);

        const int total = c.codes + c.images;
        Bytes objects;
        for (int k = 1; k <= c.codes; ++k) {
            QrRecord(objects, 1, 1);
            if (k < total)
                W16(objects, 0xF00F);
        }
        for (int k = 1; k <= c.images; ++k) {
            ImageRecord(objects, 1);
            if (k < c.images)
                W16(objects, 0xF00F);
        }
        const size_t listLength = 12 + 72 * size_t(total);
        const size_t images = 84 + objects.size() + listLength;
        Bytes list;
        Words(list, {5, 530, 0, unsigned(total), 0, 0});
        for (int i = 0; i < total; ++i) {
            const unsigned rank = i < 50 ? unsigned(i + 1) : 0;
            const int k = i - c.codes;
            if (k < 0)
                ListRecord(list, {0, 10, 91, 10}, 0, 0, rank);
            else
                ListRecord(list, {0, 1, 100, 8}, 0, k < 50 ? std::uint32_t(images + 28 * k + 4) : 0, rank);
        }
        ASSERT_EQ(list.size(), listLength);
        Bytes pictures;
        for (int k = 0; k < c.images; ++k)
            pictures += raster;
        ExpectBody(file, Body(objects, list, pictures, entry));
    }
}

// The other builds of the main line keep the limit of fifty as well.
TEST_F(LcxRoomCodes, FiftyListedInEveryBuild)
{
    Write("dot.bmp", Bmp1(8, {Bytes(1, '\0')}));
    const std::pair<const char*, const char*> builds[] = {{"LcxZN75N", "3235"}, {"LcxWB28N", "3334"},
                                                          {"LcxWB64N", "3434"}, {"LcxVX740C", "6230"},
                                                          {"LcxVX750CN", "6130"}, {"LcxWB62", "5030"},
                                                          {"LcxHX48", "3432"},  {"LcxHX43B", "3532"}};
    for (const auto& [build, code] : builds) {
        for (int codes : {25, 26}) {
            SCOPED_TRACE(std::string(build) + " " + std::to_string(codes) + " codes");
            lcx::Library lib = Make(build, PaperEntry(100));
            std::string t = "[Template]\r\nUnit=300\r\nPrinterID=" + std::string(code) +
                            "\r\nPaperID=5\r\nSize=100,600\r\n2DBarcodeNum=" + std::to_string(codes) +
                            "\r\nImageNum=25\r\n";
            for (int k = 1; k <= codes; ++k)
                t += QrSection(k, 1);
            for (int k = 1; k <= 25; ++k)
                t += ImageSection(k, "dot.bmp");
            const Bytes file = Convert(lib, Write("fifty.tdx", t));
            EXPECT_EQ(result, codes == 25 ? 1 : 0);
            EXPECT_EQ(lib.lastError, codes == 25 ? 0 : 8);
            ASSERT_GE(file.size(), 84u);
            EXPECT_EQ(At16(file, 84 + At32(file, 64) + 6), unsigned(codes + 25));
        }
    }
}

// Texts, a barcode, a code and an image in one template. Texts stop at 21366, the others at
// 21382; once anything is left out, the count (and with it the list) covers the texts,
// barcodes and codes in template order, written or not, and no image.
TEST_F(LcxRoomCodes, MixedKindsShareTheRoom)
{
    const Bytes entry = PaperEntry(100);
    Write("dot.bmp", Bmp1(8, {Bytes(1, '\0')}));
    Bytes raster(4, '\0');
    for (int i = 0; i < 8; ++i)
        raster += Bytes("\x01\x00\x01", 3);
    struct Case {
        const char* name;
        std::vector<int> texts;  // characters of each text
        size_t section;
        unsigned listed;
    };
    const Case cases[] = {
        {"everything fits", {2}, 0, 4},
        // Ten texts of 2016 bytes and one of 1210 leave no room for text 12 or a separator
        // (21370); the barcode still fits, the code and the image no longer do.
        {"texts and codes past their rooms", {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 598, 1},
         21370 + 28, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lcx::Library lib = Make("LcxZN70", entry);
        const unsigned T = unsigned(c.texts.size());
        std::string t = "[Template]\r\nUnit=300\r\nPrinterID=3135\r\nPaperID=5\r\nSize=100,600\r\nTextNum=" +
                        std::to_string(T) + "\r\nBarcodeNum=1\r\n2DBarcodeNum=1\r\nImageNum=1\r\n";
        for (unsigned k = 1; k <= T; ++k)
            t += "[Text" + std::to_string(k) + "]\r\nRect=" + (k == T ? "40,50,60,70" : "0,20,30,40") +
                 "\r\nText=" + std::string(size_t(c.texts[k - 1]), 'x') + "\r\n";
        t += "[Barcode1]\r\nRect=0,0,10,10\r\nAnchor=7\r\nData=1\r\n";
        t += QrSection(1, 1) + ImageSection(1, "dot.bmp");
        const std::string path = Write("mixed.tdx", t);
        const Bytes file = Convert(lib, path);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(lib.lastError, 0);

        // The text records as the text writers give them; the room rules are what is checked.
        const lcx::TdxReader tdx(lib, path);
        lcx::TdxJob job(lib, tdx);
        job.ComputePrintArea();
        lcx::Tq3File texts(lib.Model());
        for (unsigned k = 1; k <= T; ++k) {
            if (texts.Length() >= 21366)
                continue;
            texts.Put16(0xF021);
            texts.Put16(0);
            texts.Put16(0xF022);
            lcx::WriteTextAttribute(job, texts, k);
            lcx::WriteTextContent(job, texts, k, 0);
            if (texts.Length() < 21366)
                texts.Put16(0xF00F);
        }
        Bytes objects = texts.Data();
        if (objects.size() < 21382) {
            // Code 39, module width code 1, one data word, four columns; 10 dots high.
            Words(objects, {0xF021, 1, 0xF022, 0xF010, 0, 3, 0xF011, 0xF009, 0x0120, 0x0400, 10, 0xF00B, 0x31, 0xF00A});
            if (objects.size() < 21382)
                W16(objects, 0xF00F);
        }
        if (objects.size() < 21382) {
            QrRecord(objects, 1, 1);
            if (objects.size() < 21382)
                W16(objects, 0xF00F);
        }
        if (objects.size() < 21382)
            ImageRecord(objects, 1);
        if (c.section) {
            EXPECT_EQ(objects.size(), c.section);
        }

        Bytes list;
        Words(list, {5, 530, 0, c.listed, 0, 0});
        const size_t images = 84 + objects.size() + 12 + 72 * size_t(c.listed);
        for (unsigned i = 0; i < c.listed; ++i) {
            const unsigned rank = i + 1;
            if (i + 1 < T)
                ListRecord(list, {0, 20, 61, 30}, 1, 0, rank);
            else if (i + 1 == T)
                ListRecord(list, {5, 20, 31, 20}, 1, 0, rank);
            else if (i == T)
                ListRecord(list, {0, 10, 91, 10}, 7, 0, rank);
            else if (i == T + 1)
                ListRecord(list, {0, 10, 91, 10}, 0, 0, rank);
            else
                ListRecord(list, {0, 1, 100, 8}, 0, std::uint32_t(images + 4), rank);
        }
        ExpectBody(file, Body(objects, list, raster, entry));
    }
}

// A code the build cannot print fails the conversion only when it gets its blocks: past the
// room it is left out like any other. Its blocks count towards the room.
TEST_F(LcxRoomCodes, UnsupportedCodeAtTheRoom)
{
    struct Case {
        const char* name;
        int fillers;        // codes before the unsupported one: 20 of 500 letters, then this one
        size_t last;        // letters of the last filler
        int result;
        size_t section;
    };
    const Case cases[] = {
        {"first object", 0, 0, 0, 16 + QrLength(1)},
        {"room just left", 21, 270, 0, 21380 + 14},
        {"limit reached", 21, 271, 1, 21382},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // LcxWB62 has no MaxiCode.
        lcx::Library lib = Make("LcxWB62", PaperEntry(100));
        std::string t = "[Template]\r\nUnit=300\r\nPrinterID=5030\r\nPaperID=5\r\nSize=100,600\r\n2DBarcodeNum=" +
                        std::to_string(c.fillers + 2) + "\r\n";
        for (int k = 1; k <= c.fillers; ++k)
            t += QrSection(k, k <= 20 ? 500 : c.last);
        t += "[2DBarcode" + std::to_string(c.fillers + 1) + "]\r\nProtocol=15\r\nRect=0,0,10,10\r\nData=1\r\n";
        t += QrSection(c.fillers + 2, 1);
        const Bytes file = Convert(lib, Write("maxi.tdx", t));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(lib.lastError, c.result ? 0 : 14);

        Bytes objects;
        for (int k = 1; k <= c.fillers; ++k) {
            QrRecord(objects, 5, k <= 20 ? 500 : c.last);
            if (objects.size() < 21382)
                W16(objects, 0xF00F);
        }
        if (objects.size() < 21382) {
            Words(objects, {0xF021, 5, 0xF022, 0xF010, 0, 3, 0xF011});
            if (objects.size() < 21382)
                W16(objects, 0xF00F);
        }
        if (objects.size() < 21382)
            QrRecord(objects, 5, 1);
        EXPECT_EQ(objects.size(), c.section);
        ASSERT_GE(file.size(), 84 + objects.size());
        EXPECT_EQ(At32(file, 64), objects.size());
        ExpectSame(file.substr(84, objects.size()), objects);
    }
}

// The writers set their errors in the order of the sections (codes, the object list, the
// images); the last one set is the one reported, and an unprintable object only when none was.
TEST_F(LcxRoomCodes, LastErrorOfSeveralLimits)
{
    struct Case {
        bool unsupported;  // a code the build cannot print
        bool noData;       // a barcode below its least data words
        bool tooMany;      // 51 objects listed
        bool noPicture;    // an image whose file is missing
        int error;
    };
    const Case cases[] = {
        {true, false, false, false, 14}, {false, true, false, false, 17}, {true, true, false, false, 17},
        {true, false, true, false, 8},   {false, true, true, false, 8},   {false, false, true, true, 2},
        {true, true, false, true, 2},    {true, true, true, true, 2},     {false, false, false, true, 2},
    };
    Write("dot.bmp", Bmp1(8, {Bytes(1, '\0')}));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unsupported << c.noData << c.tooMany << c.noPicture);
        lcx::Library lib = Make("LcxZN70", PaperEntry(100));
        int codes = 1 + (c.unsupported ? 1 : 0);
        const int barcodes = c.noData ? 1 : 0;
        if (c.tooMany)
            codes = 51 - barcodes - 1;
        std::string t = "[Template]\r\nUnit=300\r\nPrinterID=3135\r\nPaperID=5\r\nSize=100,600\r\nBarcodeNum=" +
                        std::to_string(barcodes) + "\r\n2DBarcodeNum=" + std::to_string(codes) + "\r\nImageNum=1\r\n";
        for (int k = 1; k <= codes; ++k)
            t += k == 1 && c.unsupported ? "[2DBarcode1]\r\nProtocol=13\r\nData=1\r\n" : QrSection(k, 1);
        if (c.noData)
            t += "[Barcode1]\r\nProtocol=0\r\nData=\r\n";
        t += ImageSection(1, c.noPicture ? "none.bmp" : "dot.bmp");
        const Bytes file = Convert(lib, Write("errors.tdx", t));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(lib.lastError, c.error);
        // The file is complete whatever the error: its lengths add up.
        ASSERT_GE(file.size(), 84u);
        EXPECT_EQ(file.size(), 84 + At32(file, 64) + At32(file, 68) + At32(file, 72) + At32(file, 76) + 126 + 8);
    }
}

// The compact form's raster: 90-byte lines of at most 720 dots, the dot offset included, and at
// most 11811 lines.
TEST_F(LcxRoomCodes, CompactRasterLimits)
{
    // Sample entry of 105 bytes: continuous tape, image offset, print width 1000, paper id 10.
    auto load = [&](lcx::Library& lib, int offset) {
        Bytes e(105, '\0');
        e[4] = char(offset);
        e[6] = char(1000 & 0xFF);
        e[7] = char(1000 >> 8);
        e[15] = 10;
        Bytes data = "\x1B\x69\x55\x77";
        data += char(1);
        data += '\0' + e;
        vx::test::WriteAll(dir / "compact.bin", data);
        lib.LoadModelData(dir / "compact.bin");
    };
    // The image sits at the area's bottom (1001) and its left edge (40, five dots past Md).
    auto convert = [&](int offset, size_t across, size_t along, const Bytes& bmp) {
        lcx::Library lib(*lcx::FindModel("LcxWB33T"));
        load(lib, offset);
        Write("c.bmp", bmp);
        const std::string t = "[Template]\r\nUnit=300\r\nPrinterID=5130\r\nPaperID=10\r\nSize=1000,0\r\nImageNum=1\r\n"
                              "[Image1]\r\nRect=40," + std::to_string(1001 - along) + "," + std::to_string(40 + across) +
                              ",1001\r\nImageFile=c.bmp\r\n";
        const Bytes file = Convert(lib, Write("c.tdx", t));
        EXPECT_EQ(result, 1) << lib.lastError;
        if (file.size() < 82)
            return Bytes();
        const size_t at = 82 + At32(file, 64) + At32(file, 68) + At32(file, 76);
        return at <= file.size() ? file.substr(at, At32(file, 72)) : Bytes();
    };
    auto expected = [](const std::vector<std::vector<bool>>& columns, size_t f) {
        Bytes out;
        Words(out, {5, unsigned(columns.size())});
        for (const auto& column : columns) {
            std::uint8_t line[90] = {};
            for (size_t j = 0; j < column.size() && f + j < 720; ++j)
                if (column[j]) {
                    const size_t bit = 719 - (f + j);
                    line[bit / 8] |= std::uint8_t(0x80 >> (bit % 8));
                }
            lcx::CodeLine(line, 90, out);
        }
        return out;
    };
    // Rows: f + rows at the limit of 720 dots and one past it; the top six rows print.
    for (const auto& [f, h] : {std::pair<int, size_t>{0, 720}, {0, 721}, {5, 715}, {5, 716}}) {
        SCOPED_TRACE("f " + std::to_string(f) + " rows " + std::to_string(h));
        std::vector<Bytes> rows(h, Bytes(1, '\xFF'));
        rows.front() = Bytes(1, '\x7F');
        std::vector<std::vector<bool>> columns(8, std::vector<bool>(h, false));
        for (size_t j = h - 6; j < h; ++j) {
            rows[j] = Bytes(1, '\0');
            for (auto& column : columns)
                column[j] = true;
        }
        columns[0][0] = true;
        ExpectSame(convert(f, 8, h, Bmp1(8, rows)), expected(columns, size_t(f)));
    }
    // Lines: the first and the last column print.
    for (size_t w : {size_t(11811), size_t(11812)}) {
        SCOPED_TRACE("lines " + std::to_string(w));
        Bytes row((w + 7) / 8, '\xFF');
        std::vector<std::vector<bool>> columns(w, std::vector<bool>(1, false));
        for (size_t x : {size_t(0), w - 1}) {
            row[x / 8] = char(std::uint8_t(row[x / 8]) & ~(0x80 >> (x % 8)));
            columns[x][0] = true;
        }
        columns.resize(std::min<size_t>(w, 11811));
        ExpectSame(convert(0, w, 1, Bmp1(int(w), {row})), expected(columns, 0));
    }
}

// Code data is read up to 1023 bytes. A cut (or a value) that leaves a backslash without the
// byte it escapes gives no word: the record's length word must match the words that follow.
TEST_F(LcxRoomCodes, CodeDataAtItsReadLimit)
{
    struct Case {
        const char* name;
        std::string data;
        size_t letters;  // words 0x41 written
        std::vector<unsigned> tail;
    };
    const Case cases[] = {
        {"at the limit", std::string(1023, 'A'), 1023, {}},
        {"one past the limit", std::string(1024, 'A'), 1023, {}},
        {"escaped backslash within the limit", std::string(1021, 'A') + "\\\\", 1021, {0x195C}},
        {"escaped backslash cut in two", std::string(1022, 'A') + "\\\\", 1022, {}},
        {"a value ending in a backslash", "AB\\", 1, {0x42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lcx::Library lib = Make("LcxZN70", PaperEntry(100));
        const std::string t = Head(1, 0) + "[2DBarcode1]\r\nProtocol=11\r\nRect=0,0,10,10\r\nData=" + c.data + "\r\n";
        const Bytes file = Convert(lib, Write("data.tdx", t));
        EXPECT_EQ(result, 1);
        const size_t d = c.letters + c.tail.size();
        Bytes objects;
        Words(objects, {0xF021, 1, 0xF022, 0xF010, 0, 3, 0xF011});
        Words(objects, {0xF11A, unsigned(9 + d), 3, 1, 0, 0, 0, 0, 1, 0});
        for (size_t i = 0; i < c.letters; ++i)
            W16(objects, 0x41);
        for (unsigned w : c.tail)
            W16(objects, w);
        Words(objects, {0x005C, 0xF11B});
        ASSERT_GE(file.size(), 84 + objects.size());
        EXPECT_EQ(At32(file, 64), objects.size());
        ExpectSame(file.substr(84, objects.size()), objects);
    }
    // A barcode drops such a backslash as well: two data words.
    lcx::Library lib = Make("LcxZN70", PaperEntry(100));
    const std::string t = "[Template]\r\nUnit=300\r\nPrinterID=3135\r\nPaperID=5\r\nSize=100,600\r\nBarcodeNum=1\r\n"
                          "[Barcode1]\r\nRect=0,0,10,10\r\nData=12\\\r\n";
    const Bytes file = Convert(lib, Write("bar.tdx", t));
    EXPECT_EQ(result, 1);
    Bytes objects;
    Words(objects, {0xF021, 1, 0xF022, 0xF010, 0, 3, 0xF011, 0xF009, 0x0220, 0x0400, 10, 0xF00B, 0x31, 0x32, 0xF00A});
    ASSERT_GE(file.size(), 84 + objects.size());
    EXPECT_EQ(At32(file, 64), objects.size());
    ExpectSame(file.substr(84, objects.size()), objects);
}

} // namespace
