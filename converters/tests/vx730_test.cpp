// Templates of LcxVX730 (360 dots per inch, 384-dot head), run in-process against hand-made
// templates with a fixed source time and an injected face table.
#include "tdxfixture.h"

#include "lcx/bitmap.h"
#include "lcx/convert.h"
#include "lcx/library.h"
#include "lcx/model.h"

#include "vx/base/datetime.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace lcxfixture;

// The 29 words of a date record.
void DateRecord(Bytes& b, unsigned code)
{
    Words(b, {0x0008, code});
    Repeat(b, 0x0020, 19);
    Repeat(b, 0x1000, 6);
    W16(b, 0x0009);
}

// A 20-word object name: its byte words, 0x000D and spaces.
void Name(Bytes& b, std::initializer_list<unsigned> chars)
{
    Words(b, chars);
    W16(b, 0x000D);
    Repeat(b, 0x0020, 19 - int(chars.size()));
}

class LcxVx730 : public TemplateTest {
protected:
    LcxVx730() : lib_(*lcx::FindModel("LcxVX730"))
    {
        lcx::FontFace script{0x40, "Script Face"};
        lib_.SetFonts({script});
    }

    Bytes Convert(const std::string& tdx) { return TemplateTest::Convert(lib_, tdx); }

    // Header and body of a template file of that body (the build has no database name).
    static Bytes File(const Bytes& sections, const std::string& title)
    {
        Bytes body = sections;
        if (body.size() % 2)
            body += '\0';
        return TemplateHeader(body, "0I", title, "") + body;
    }

    // The three section lengths, then the sections.
    static Bytes Body(const Bytes& objects, const Bytes& list, const Bytes& image)
    {
        Bytes b;
        for (const Bytes* s : {&objects, &list, &image})
            W32(b, std::uint32_t(s->size()));
        return b + objects + list + image;
    }

    lcx::Library lib_;
};

// Two texts and a barcode at U = 720: lengths halve and truncate (41 units give 20 dots, where
// rounding would give 21). Orientation and preview are not this build's keys.
const char* const kLabel =
    "[Template]\nUnit=720\nPaperID=258\nOrientation=1\nSize=500,2000\nTextNum=2\nBarcodeNum=1\n"
    "ImageNum=0\nPrinterID=4930\nPreviewFile=missing.bmp\nDatabaseFile=db.csv\n"
    "[Text1]\nRect=101,150,301,250\nRotate=90\nFont=Brussels,0,1,0,1,0,105,6\nTextControl=1\nFrame=1\n"
    "Alignment=4\nLock=3\nObjectName=Name1\nText=A~\xE9{{Date,%y/%m/%d}}\\nZ\n"
    "[Text2]\nRect=80,200,120,230\nRotate=0\nFont=Script Face,1,0,1,0,1,80,2\nAlignment=1\nLock=1\n"
    "FieldName=Col2\nObjectName=T|2\nText=x\\,y\n"
    "[Barcode1]\nRect=300,160,500,260\nRotate=270\nProtocol=7\nWidth=8\nRatio=2\nUnderChar=1\n"
    "CheckDigit=1\nData={{Num,1,1,07,1}}A\\B'{{'x\nObjectName=\n";

TEST_F(LcxVx730, TemplateIsByteExact)
{
    Write("db.csv", "Col1,Col2\r\nx,y\r\n");
    const Bytes out = Convert(Write("label.tdx", kLabel));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(lib_.lastError, 0);

    // Band 106 dots at 139 (212 units): area 80 ... 1944 across, 144 ... 356 down.
    Bytes objects;
    // Text 1: turned 90 (code 3), framed, 201 units wide; Brussels (1), size code 7 (10 points),
    // bold (1), size flag 1; aligned 3, effect 6, locked.
    Words(objects, {1, 0xB000, 100, 1, 2, 3, 0x4271, 0x021C, 4, 0x41, 0x9F, 0xC3});
    DateRecord(objects, 17);
    W16(objects, 0x000E);
    // Text 2: vertical at 0 (code 3); the installed script face (7), style 4, size flag 2;
    // italic writing (1), left aligned; bound to a column, so not locked.
    Words(objects, {1, 0xB000, 20, 0, 2, 3, 0x8807, 0x0005, 4, 0x78, 0x2C, 0x79, 0x000E});
    // Barcode: turned 270 (code 1); symbology 8, width 1, ratio 2, both flags, 7 data words.
    Words(objects, {1, 0x9000, 100, 0, 2, 3, 0, 0, 4, 5, 0x1F98, 7, 0x30, 0x37, 0x41, 0x0B, 0x7B, 0x7B, 0x78, 6});

    Bytes list;
    list += char(20);
    Words(list, {1000, 40});
    list += char(3);
    Words(list, {50, 50, 192});
    Name(list, {'N', 'a', 'm', 'e', '1'});
    W16(list, 0xFFFF);
    Words(list, {40, 15, 202});
    Name(list, {'T', 0x20, '2'});
    W16(list, 1);
    Words(list, {150, 50, 187});
    Name(list, {0x60, '3'});
    W16(list, 0xFFFF);

    const Bytes expected = File(Body(objects, list, ""), "label");
    EXPECT_EQ(out, expected);
}

TEST_F(LcxVx730, ImageOnlyTemplateIsByteExact)
{
    // Columns 0 and 1 of a 2 x 10 picture: column 0 all black, column 1 black in its two bottom rows.
    std::vector<std::string> rows(10, "\x7F");
    rows[0] = rows[1] = "\x3F";
    Write("pic.bmp", Bmp1(2, rows));
    const Bytes out = Convert(Write("img.tdx",
                                    "[Template]\nUnit=360\nPaperID=270\nSize=300,0\nTextNum=0\nBarcodeNum=0\n"
                                    "ImageNum=1\nPrinterID=4930\n[Image1]\nRect=100,60,103,70\nImageFile=pic.bmp\n"));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(lib_.lastError, 0);

    Bytes objects;
    Words(objects, {1, 0x8000, 32, 0, 2, 3, 16, 512, 4, 0x0020});
    // Band 224 at 80, paper code 37, left offset 72; the label is 104 dots from dot 100.
    Bytes list;
    list += char(37);
    Words(list, {204, 100});
    list += char(1);
    Words(list, {100, 32, 180});
    Name(list, {0x60, 0x31});
    W16(list, 0xFFFF);
    // Three columns of 282 dots (36 bytes, filled up to 48): the rows start at dot
    // (262 - 70) + 80 = 272; the third column lies beyond the picture.
    Bytes image;
    Words(image, {28, 3});
    image += std::string("\xDF\x00\x01\xFF\xC0\xF5\x00", 7);
    image += std::string("\xDF\x00\x01\xC0\x00\xF5\x00", 7);
    image += std::string("\xDD\x00\xF5\x00", 4);

    EXPECT_EQ(out, File(Body(objects, list, image), "img"));
}

TEST_F(LcxVx730, TemplateLineCoding)
{
    // A 40-byte line that codes short is filled up with 8 zero bytes.
    std::vector<std::uint8_t> line(40, 0);
    line[0] = 0x81;
    std::string coded;
    lcx::CodeTemplateLine(line.data(), line.size(), 48, coded);
    EXPECT_EQ(coded, std::string("\x01\x81\x00\xDB\x00\xF9\x00", 7));
    // One that codes longer than 48 bytes goes raw: 2F, the 40 bytes, 8 zero bytes.
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = i % 3 == 0 ? 1 : 2;
    coded.clear();
    lcx::CodeTemplateLine(line.data(), line.size(), 48, coded);
    std::string raw = "\x2F";
    raw.append(line.begin(), line.end());
    raw.append(8, '\0');
    EXPECT_EQ(coded, raw);
    // A full line gets no filler; an empty one is all filler.
    coded.clear();
    std::vector<std::uint8_t> full(48, 0);
    lcx::CodeTemplateLine(full.data(), full.size(), 48, coded);
    EXPECT_EQ(coded, std::string("\xD1\x00", 2));
    coded.clear();
    lcx::CodeTemplateLine(full.data(), 0, 48, coded);
    EXPECT_EQ(coded, std::string("\xD1\x00", 2));
}

TEST_F(LcxVx730, ChecksLimitsAndLeftOutRecords)
{
    const std::string base = kLabel;
    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = base;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            t.replace(at, from.size(), to);
        return t;
    };

    // Another printer's template: nothing written.
    Bytes out = Convert(Write("a.tdx", with("PrinterID=4930", "PrinterID=4C30")));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lib_.lastError, 11);
    EXPECT_TRUE(out.empty());
    // Without a unit no length can be converted.
    out = Convert(Write("a.tdx", with("Unit=720", "Unit=0")));
    EXPECT_EQ(lib_.lastError, 6);
    EXPECT_TRUE(out.empty());

    // No objects at all: this build checks no counts.
    out = Convert(Write("a.tdx", with("TextNum=2\nBarcodeNum=1\n", "TextNum=0\nBarcodeNum=0\n")));
    EXPECT_EQ(result, 1);
    ASSERT_EQ(out.size(), 64u + 12u + 6u);
    EXPECT_EQ(At32(out, 64), 0u);
    EXPECT_EQ(At32(out, 68), 6u);
    EXPECT_EQ(std::uint8_t(out[81]), 0);

    // An unknown symbology leaves the record out after its blocks, silently.
    out = Convert(Write("a.tdx", with("Protocol=7", "Protocol=9")));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(lib_.lastError, 0);
    const size_t objects = At32(out, 64);
    Bytes tail;
    Words(tail, {1, 0x9000, 100, 0, 2, 3, 0, 0, 4});
    ASSERT_GE(objects, tail.size());
    EXPECT_EQ(out.substr(76 + objects - tail.size(), tail.size()), tail);

    // 40 data words keep 40 mod 32 = 8 in bits 10-14, with no length limit.
    out = Convert(Write("a.tdx", with("Data={{Num,1,1,07,1}}A\\B'{{'x", "Data=" + std::string(40, '5'))));
    EXPECT_EQ(result, 1);
    const size_t p = 76 + At32(out, 64) - 2 * (40 + 3);
    EXPECT_EQ(At16(out, p), 0x2398u);

    // The picture cannot be loaded: error 2, but the body is complete.
    out = Convert(Write("a.tdx", with("ImageNum=0\n", "ImageNum=1\n") + "[Image1]\nRect=10,150,20,160\nImageFile=none.bmp\n"));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lib_.lastError, 2);
    ASSERT_GT(out.size(), 76u);
    EXPECT_EQ(At32(out, 72), 0u);
    EXPECT_EQ(out.size(), 76u + At32(out, 64) + At32(out, 68));
}

TEST_F(LcxVx730, BandsAndLeftOffsets)
{
    struct Row {
        int paperId, band, offset, code, xOff;
    };
    const Row rows[] = {
        {257, 64, 160, 21, 0},  {258, 106, 139, 20, 0}, {259, 150, 117, 19, 0}, {260, 234, 75, 18, 0},
        {261, 320, 32, 17, 0},  {267, 127, 160, 23, 0}, {268, 191, 160, 22, 0}, {269, 192, 96, 38, 72},
        {270, 224, 80, 37, 72}, {271, 240, 72, 36, 72}, {272, 320, 32, 32, 70}, {273, 320, 32, 33, 70},
        {274, 384, 0, 35, 70},  {275, 384, 0, 34, 70},  {262, 384, 0, 16, 0},   {0, 384, 0, 16, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.paperId);
        // One text across the whole tape: clipped to the band, its foot on the band's edge.
        const Bytes out = Convert(Write("b.tdx", "[Template]\nUnit=360\nPaperID=" + std::to_string(r.paperId) +
                                                     "\nSize=384,0\nTextNum=1\nPrinterID=4930\n"
                                                     "[Text1]\nRect=100,0,110,384\nText=A\n"));
        ASSERT_EQ(result, 1);
        const size_t list = 76 + At32(out, 64);
        ASSERT_GT(out.size(), list + 12);
        EXPECT_EQ(std::uint8_t(out[list]), r.code);
        const int top = (384 - r.band) / 2;
        EXPECT_EQ(At16(out, list + 6), unsigned(100 - r.xOff));
        EXPECT_EQ(At16(out, list + 8), unsigned(384 - 2 * top));
        EXPECT_EQ(At16(out, list + 10), unsigned(r.offset));
    }
}

TEST_F(LcxVx730, SixtyTextsAreAllWrittenThenRefused)
{
    std::string t = "[Template]\nUnit=360\nPaperID=0\nSize=384,0\nTextNum=60\nBarcodeNum=0\nImageNum=0\n"
                    "PrinterID=4930\n";
    for (int k = 1; k <= 60; ++k)
        t += "[Text" + std::to_string(k) + "]\nRect=40,0,50,10\nText=A\n";
    const Bytes out = Convert(Write("many.tdx", t));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lib_.lastError, 8);
    // Each text: placement 5 words, attribute 4, one character, a separator but after the last.
    EXPECT_EQ(At32(out, 64), 60u * 22 - 2);
    EXPECT_EQ(At32(out, 68), 6u + 60 * 48);
    const size_t list = 76 + At32(out, 64);
    EXPECT_EQ(std::uint8_t(out[list + 5]), 60);
    // The 60th record's name: ` 6 0, 0x000D.
    const size_t last = list + 6 + 59 * 48 + 6;
    EXPECT_EQ(At16(out, last), 0x60u);
    EXPECT_EQ(At16(out, last + 2), unsigned('6'));
    EXPECT_EQ(At16(out, last + 4), unsigned('0'));
    EXPECT_EQ(At16(out, last + 6), 0x0Du);
}

} // namespace
