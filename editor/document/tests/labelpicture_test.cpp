// The label as one picture object: the 1-bit form of BMP images, the picture object's own
// record, the page saved in the picture form and the image export through a picture object.
#include "docenv.h"
#include "vx/base/fsutil.h"
#include "vx/document/doccmd.h"
#include "vx/document/labelpicture.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxfile.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiobj.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/objects/bitmapobj.h"
#include "vx/document/vxobj.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// Makes the BMP file bytes of a picture in one colour. With 8 bits the palette holds just that
// colour and no pixel is written, which counts on Create leaving every index at 0. Any other depth
// gives 24 bits.
std::vector<BYTE> SolidImage(int w, int h, BYTE r, BYTE g, BYTE b, int bits = 24)
{
    vx::Dib dib;
    if (bits == 8) {
        dib.Create(w, h, 8, {RGBQUAD{b, g, r, 0}});
        return dib.ToBmpFile();
    }
    dib.Create(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A 24-bit BMP row stores blue, green, red.
            dib.Row(y)[x * 3] = b;
            dib.Row(y)[x * 3 + 1] = g;
            dib.Row(y)[x * 3 + 2] = r;
        }
    return dib.ToBmpFile();
}

// Copies the bytes because header fields such as the one at offset 2 are not aligned to 4. There
// is no bounds check: at + 4 must not exceed the size, so callers assert the size first.
DWORD Le32(const std::vector<BYTE>& v, std::size_t at)
{
    DWORD d = 0;
    std::memcpy(&d, v.data() + at, 4);
    return d;
}

class P11Picture : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
    }
    CString Path(const char* name) const { return CString(vx::FromUtf8(dir / name).c_str()); }
    vx::test::TempDir dir;
};

TEST_F(P11Picture, OneBitImageLayout)
{
    struct Case {
        int width;
        int height;
        // Widths lie below, on and just past the byte and 32-bit limits. The stride is (width +
        // 31) / 32 * 4 in whole numbers: 33 gives 64 / 32 * 4 = 8, and 65 gives 12.
        int stride; // bytes per row, padded to 4
    } sizes[] = {{1, 1, 4}, {8, 3, 4}, {31, 2, 4}, {32, 2, 4}, {33, 5, 8}, {65, 1, 12}};
    for (const Case& c : sizes) {
        const std::vector<BYTE> in = SolidImage(c.width, c.height, 255, 255, 255);
        const std::vector<BYTE> out = vx::ConvertBmpImageTo1Bit(in.data(), in.size());
        // 54 bytes of file and info header, 8 for two palette entries, then the rows. The 33 x 5
        // picture takes 62 + 8 * 5 = 102 bytes.
        ASSERT_EQ(out.size(), std::size_t(54 + 8 + c.stride * c.height)) << c.width;
        EXPECT_EQ(out[0], 'B');
        EXPECT_EQ(out[1], 'M');
        // BMP header fields by offset: file size at 2, start of the pixels at 10, info header size
        // at 14, width at 18, height at 22 and bits per pixel at 28.
        EXPECT_EQ(Le32(out, 2), DWORD(out.size()));
        EXPECT_EQ(Le32(out, 10), 62u);
        EXPECT_EQ(Le32(out, 14), 40u);
        EXPECT_EQ(Le32(out, 18), DWORD(c.width));
        EXPECT_EQ(Le32(out, 22), DWORD(c.height));
        EXPECT_EQ(out[28], 1);
        // Index 0 black, index 1 white.
        EXPECT_EQ(Le32(out, 54), 0u);
        EXPECT_EQ(Le32(out, 58), 0x00FFFFFFu);
        // White pixels set their bits; the row padding stays clear.
        const BYTE* row = out.data() + 62;
        // The leftmost pixel is the highest bit of the first byte.
        EXPECT_EQ(row[0] & 0x80, 0x80);
        // Unused bits of a partly filled byte must be 0. For width 33 that is byte 4 with the mask
        // 0xFF >> 1 = 0x7F; widths that are a multiple of 8 have no such byte.
        if (c.width % 8) {
            EXPECT_EQ(row[c.width / 8] & (0xFF >> (c.width % 8)), 0) << c.width;
        }
        // Whole padding bytes follow the last used one: for width 33 these are bytes 5 to 7.
        for (int i = (c.width + 7) / 8; i < c.stride; ++i)
            EXPECT_EQ(row[i], 0) << c.width;
    }
}

TEST_F(P11Picture, OneBitThreshold)
{
    // White from a luminance of 128: (299 R + 587 G + 114 B) / 1000.
    struct Case {
        BYTE r, g, b;
        int bits;
        // Pure red gives 299 * 255 / 1000 = 76 and stays black, pure green gives 149 and turns
        // white, pure blue gives 29. The greys 127 and 128 sit on both sides of the limit. The
        // 8-bit cases take their colour from the palette.
        bool white;
    } cases[] = {
        {128, 128, 128, 24, true}, {127, 127, 127, 24, false}, {255, 0, 0, 24, false},
        {0, 255, 0, 24, true},     {0, 0, 255, 24, false},     {255, 255, 0, 24, true},
        {0, 0, 0, 24, false},      {200, 200, 200, 8, true},   {20, 20, 20, 8, false},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> in = SolidImage(3, 2, c.r, c.g, c.b, c.bits);
        const std::vector<BYTE> out = vx::ConvertBmpImageTo1Bit(in.data(), in.size());
        ASSERT_EQ(out.size(), 54u + 8u + 2u * 4u);
        // Three white pixels set the top three bits, 1110 0000, and leave the rest of the byte
        // clear.
        EXPECT_EQ(out[62], c.white ? 0xE0 : 0x00) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    // A picture of the 1-bit form goes through unchanged.
    const std::vector<BYTE> in = SolidImage(9, 4, 255, 255, 255);
    const std::vector<BYTE> once = vx::ConvertBmpImageTo1Bit(in.data(), in.size());
    // The whole file is compared, so headers, palette and padding must survive a second conversion
    // too.
    EXPECT_EQ(vx::ConvertBmpImageTo1Bit(once.data(), once.size()), once);
}

TEST_F(P11Picture, DamagedImagesGiveNothing)
{
    const std::vector<BYTE> good = SolidImage(4, 4, 0, 0, 0);
    std::vector<BYTE> badSignature = good;
    badSignature[0] = 'X';
    std::vector<BYTE> hugeWidth = good;
    // Sets the low two bytes of the width to 0xFFFF. Four rows of 65535 pixels would need far more
    // than the 48 pixel bytes present, so the size must be checked before any row is read.
    hugeWidth[18] = 0xFF;
    hugeWidth[19] = 0xFF;
    const std::vector<BYTE> truncated(good.begin(), good.end() - 5);
    // 30 bytes end inside the info header, which runs up to byte 54.
    const std::vector<BYTE> header(good.begin(), good.begin() + 30);
    const std::vector<const std::vector<BYTE>*> damaged{&badSignature, &hugeWidth, &truncated, &header};
    for (const std::vector<BYTE>* bytes : damaged)
        EXPECT_TRUE(vx::ConvertBmpImageTo1Bit(bytes->data(), bytes->size()).empty());
    EXPECT_TRUE(vx::ConvertBmpImageTo1Bit(nullptr, 0).empty());

    // A picture object without a picture writes nothing.
    CBitmapObj empty;
    EXPECT_FALSE(empty.SaveImageToFile(Path("none.bmp"), 0));
    EXPECT_FALSE(empty.SaveImageToFile(Path("none.bmp"), 1));
    // Neither form may leave even an empty file behind when it refuses.
    EXPECT_FALSE(std::filesystem::exists(dir / "none.bmp"));
}

TEST_F(P11Picture, SetFromBitmapTakesThePictureAndTheRectangle)
{
    struct Case {
        int depth;
        // A 1-bit row of 10 pixels is padded to 4 bytes and needs the 8-byte palette. A 32-bit
        // bitmap is held with 24 bits a pixel: 10 * 3 = 30 bytes, padded to 32.
        std::size_t bytes; // of the BMP image of a 10 x 10 bitmap
    } cases[] = {{1, 54 + 8 + 10 * 4}, {32, 54 + 10 * 32}};
    for (const Case& c : cases) {
        CBitmap bitmap;
        // No pixel data is given, so the test relies on sizes and on equal bytes, not on colours.
        ASSERT_TRUE(bitmap.CreateBitmap(10, 10, 1, UINT(c.depth), nullptr));
        CBitmapObj picture;
        const RECT rect{70, 80, 170, 180};
        ASSERT_TRUE(picture.SetFromBitmap(&bitmap, rect, 0));
        EXPECT_EQ(picture.m_image.size(), c.bytes) << c.depth;
        EXPECT_TRUE(EqualRect(&picture.m_rect, &rect));
        EXPECT_TRUE(EqualRect(&picture.m_orgRect, &rect));
        // The bitmap's pixels went to the picture.
        EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
        // Written as held, or in 1 bit.
        ASSERT_TRUE(picture.SaveImageToFile(Path("as-held.bmp"), 0));
        // Mode 0 writes the held bytes exactly, without encoding them again.
        EXPECT_EQ(vx::test::ReadAll(dir / "as-held.bmp"),
                  std::string(picture.m_image.begin(), picture.m_image.end()));
        ASSERT_TRUE(picture.SaveImageToFile(Path("mono.bmp"), 1));
        EXPECT_EQ(vx::test::ReadAll(dir / "mono.bmp").size(), 54u + 8u + 10u * 4u);
        // The whole picture is shown.
        const RECT natural{0, 0, 10, 10};
        // The trim rectangle counts in the picture's own pixels, 10 x 10, not in the 100 x 100
        // units it covers on the label.
        EXPECT_TRUE(EqualRect(&picture.m_trimRect, &natural));
    }
    CBitmap none;
    CBitmapObj picture;
    // A bitmap without a handle and a null pointer are both refused, and the object stays without
    // a picture.
    EXPECT_FALSE(picture.SetFromBitmap(&none, RECT{0, 0, 1, 1}, 0));
    EXPECT_FALSE(picture.SetFromBitmap(nullptr, RECT{0, 0, 1, 1}, 0));
    EXPECT_TRUE(picture.m_image.empty());
}

// The picture object's record in a memory archive.
std::vector<BYTE> Store(CObject* obj)
{
    CMemFile file;
    {
        // The archive is closed and gone before the file is measured, so that everything it
        // buffered has reached the file.
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(obj);
        ar.Close();
    }
    const auto n = std::size_t(file.GetLength());
    std::vector<BYTE> bytes(n);
    // Writing left the position at the end; without the rewind nothing would be read.
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(n));
    return bytes;
}

// Reads one object back from stored bytes, and the caller owns the result. The class is named in
// the record, and CVxObj is only the base it has to derive from. Archive exceptions pass through
// to the caller.
std::unique_ptr<CObject> Load(std::vector<BYTE> bytes)
{
    CMemFile file;
    file.Write(bytes.data(), UINT(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    return std::unique_ptr<CObject>(ar.ReadObject(RUNTIME_CLASS(CVxObj)));
}

TEST_F(P11Picture, RecordKeepsThePicturePacked)
{
    CBitmapObj picture(RECT{10, 20, 310, 220});
    picture.m_image = SolidImage(300, 200, 10, 200, 30);
    // Each rectangle has values of its own, so fields read back in the wrong order would be
    // noticed.
    picture.m_orgRect = RECT{1, 2, 3, 4};
    picture.m_trimRect = RECT{5, 6, 7, 8};
    picture.m_originalName = u"logo.png";
    const std::vector<BYTE> stored = Store(&picture);
    // One colour packs far below the 180 000 bytes of its rows.
    EXPECT_LT(stored.size(), 20000u);
    const BYTE magic[] = {'Z', 'L', 'C', 'W', 'S', 'F', '0', '1'};
    // The marker may stand anywhere in the record; its position is not part of the check.
    EXPECT_NE(std::search(stored.begin(), stored.end(), std::begin(magic), std::end(magic)), stored.end());

    std::unique_ptr<CObject> back = Load(stored);
    auto* read = dynamic_cast<CBitmapObj*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_image, picture.m_image);
    EXPECT_TRUE(EqualRect(&read->m_rect, &picture.m_rect));
    EXPECT_TRUE(EqualRect(&read->m_orgRect, &picture.m_orgRect));
    EXPECT_TRUE(EqualRect(&read->m_trimRect, &picture.m_trimRect));
    EXPECT_EQ(read->m_originalName, CString(u"logo.png"));

    // A record cut short is an archive error, not a picture made of what follows.
    const std::vector<BYTE> cut(stored.begin(), stored.end() - 40);
    EXPECT_THROW(Load(cut), CArchiveException);
}

// Two black blocks drawn by picture objects, 1 unit a dot (a page without a printer renders
// at 720 dots per inch).
void AddBlocks(CVxDoc& doc)
{
    for (const RECT& r : {RECT{100, 100, 200, 150}, RECT{300, 200, 400, 300}}) {
        auto* block = new CBitmapObj(r);
        // The picture has as many pixels as its rectangle has units, 100 x 50 and 100 x 100, so
        // rendering at 720 dots needs no scaling.
        block->m_image = SolidImage(int(r.right - r.left), int(r.bottom - r.top), 0, 0, 0);
        // The block goes straight into the object list, so its link to the document is set by
        // hand.
        block->m_document = &doc;
        doc.GetObjectList()->AddTail(block);
    }
}

TEST_F(P11Picture, PageSavedAsOnePicture)
{
    struct Case {
        const char* name;
        // The same document is saved with and without the flag: two objects become one picture
        // only with it, and an empty page gives no picture instead of a blank one.
        DWORD pathFlags;
        bool objects;
        int expectedCount;
    } cases[] = {
        {"picture form", LBL_SAVE_CURRENT_PAGE, true, 1},
        {"ordinary save", 0, true, 2},
        {"picture form of an empty page", LBL_SAVE_CURRENT_PAGE, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVxDoc doc;
        // At 720 dots per inch the sheet is 720 x 720 dots, enough for both blocks, which end at
        // 400 and 300.
        doc.GetActivePage()->m_sheet.m_width = 720;
        doc.GetActivePage()->m_sheet.m_height = 720;
        if (c.objects)
            AddBlocks(doc);
        doc.m_pathFlags = c.pathFlags;
        UINT id = 0;
        const CString path = Path("page.lbl");
        ASSERT_TRUE(LblSaveDocument(doc, path, nullptr, c.pathFlags, &id)) << id;
        doc.m_pathFlags = 0;
        // The document's own objects are untouched.
        EXPECT_EQ(doc.GetObjectList()->GetCount(), c.objects ? 2 : 0);

        CVxDoc back;
        ASSERT_TRUE(LblLoadDocument(back, path, nullptr, &id)) << id;
        CVxObjList* list = back.GetObjectList();
        ASSERT_EQ(list->GetCount(), c.expectedCount);
        // Only the picture form goes on to the pixel checks.
        if (c.expectedCount != 1)
            continue;
        auto* picture = dynamic_cast<CBitmapObj*>(list->GetHead());
        ASSERT_NE(picture, nullptr);
        // The smallest rectangle around both blocks, 300 x 200 units. The picture covers this and
        // not the whole sheet.
        const RECT both{100, 100, 400, 300};
        EXPECT_TRUE(EqualRect(&picture->m_rect, &both));
        vx::Dib dib;
        ASSERT_EQ(dib.ReadBmpFile(picture->m_image.data(), picture->m_image.size()), vx::DibError::None);
        EXPECT_EQ(dib.Width(), 300);
        EXPECT_EQ(dib.Height(), 200);
        // Both blocks, and the paper between them.
        EXPECT_EQ(qGray(dib.Pixel(50, 25)), 0);
        // Picture pixels start at (100, 100) of the page, so (250, 150) is page point (350, 250),
        // inside the second block. The white check at (150, 50) is page point (250, 150), in the
        // gap between the two.
        EXPECT_EQ(qGray(dib.Pixel(250, 150)), 0);
        EXPECT_EQ(qGray(dib.Pixel(150, 50)), 255);
    }
}

TEST_F(P11Picture, CopyWithFlagTwoHoldsOnePicturePerPage)
{
    CVeDoc::ResetRunForTesting();
    // Message boxes are scripted for the length of the test, with no answers prepared; the call at
    // the end passes false.
    vx::ScriptMessageBoxes({});
    CVeDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    doc.GetActivePage()->m_sheet.m_width = 720;
    doc.GetActivePage()->m_sheet.m_height = 720;
    AddBlocks(doc);
    const std::u16string path = vx::WidePath(dir / "image.lbi");
    ASSERT_TRUE(doc.SaveCopyWithFlags(path.c_str(), LBL_SAVE_CURRENT_PAGE));
    EXPECT_EQ(doc.GetObjectList()->GetCount(), 2);
    // The flag applies to the copy alone. Left on the document, it would still be set at the next
    // ordinary save.
    EXPECT_EQ(doc.m_pathFlags, 0u);
    CVeDoc read;
    // The copy is opened through the normal path by a second document, so it must be a complete
    // file of its own.
    ASSERT_TRUE(read.OnOpenDocument(path.c_str()));
    ASSERT_EQ(read.GetObjectList()->GetCount(), 1);
    auto* picture = dynamic_cast<CBitmapObj*>(read.GetObjectList()->GetHead());
    ASSERT_NE(picture, nullptr);
    const RECT both{100, 100, 400, 300};
    EXPECT_TRUE(EqualRect(&picture->m_rect, &both));
    EXPECT_FALSE(picture->m_image.empty());
    vx::ScriptMessageBoxes({}, false);
}

TEST_F(P11Picture, LbxKeepsThePictureAsAMember)
{
    CVxDoc doc;
    AddBlocks(doc);
    auto* first = static_cast<CBitmapObj*>(doc.GetObjectList()->GetHead());
    // Makes the two pictures differ, so members assigned to the wrong object would be noticed. Its
    // rows of 21 bytes are padded to 24, and its size no longer matches the rectangle, which must
    // not matter.
    first->m_image = SolidImage(7, 3, 200, 10, 10);
    UINT id = 0;
    const CString path = Path("blocks.lbx");
    ASSERT_TRUE(LbxSaveDocument(&doc, path, nullptr, 0, &id)) << id;
    CVxDoc back;
    ASSERT_TRUE(LbxLoadDocument(&back, path, nullptr, &id)) << id;
    ASSERT_EQ(back.GetObjectList()->GetCount(), 2);
    POSITION pos = back.GetObjectList()->GetHeadPosition();
    // GetNextObj advances the position it is given, so both lists are walked in step and compared
    // in order. The counts were asserted equal before, so neither list ends early.
    for (POSITION mine = doc.GetObjectList()->GetHeadPosition(); mine && pos;) {
        auto* want = static_cast<CBitmapObj*>(doc.GetObjectList()->GetNextObj(mine));
        auto* got = dynamic_cast<CBitmapObj*>(back.GetObjectList()->GetNextObj(pos));
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(EqualRect(&got->m_rect, &want->m_rect));
        EXPECT_EQ(got->m_image, want->m_image);
    }
}

TEST_F(P11Picture, ImageExportGoesThroughAPictureObject)
{
    CVxDoc doc;
    doc.GetActivePage()->m_sheet.m_width = 720;
    doc.GetActivePage()->m_sheet.m_height = 720;
    AddBlocks(doc);
    CDocCommandServices services;
    // The objects' extent at 72 dots per inch: 30 x 20 dots, 24 bits a dot.
    ASSERT_TRUE(services.ExportImage(&doc, Path("label.bmp"), nullptr, 0, 72));
    const std::string file = vx::test::ReadAll(dir / "label.bmp");
    vx::Dib dib;
    ASSERT_EQ(dib.ReadBmpFile(file.data(), file.size()), vx::DibError::None);
    // The blocks span 300 x 200 units at 720 to the inch; 72 dots per inch is a tenth of that,
    // hence 30 x 20.
    EXPECT_EQ(dib.Width(), 30);
    EXPECT_EQ(dib.Height(), 20);
    EXPECT_EQ(dib.BitCount(), 24);
    // Dot (5, 2) falls in the first block, which covers the top left 10 x 5 dots.
    EXPECT_EQ(qGray(dib.Pixel(5, 2)), 0);
    // Nothing to render: no file.
    CVxDoc blank;
    // A document without objects has no extent, so the export must report failure before it
    // creates the file.
    EXPECT_FALSE(services.ExportImage(&blank, Path("blank.bmp"), nullptr, 0, 72));
    EXPECT_FALSE(std::filesystem::exists(dir / "blank.bmp"));
}

} // namespace
