// Pictures read into a label: a header its data cannot fill is refused before its rows are made,
// and the pictures of one label share a budget of decoded rows.
#include "docenv.h"
#include "vx/base/fsutil.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxfile.h"
#include "vx/document/picturebudget.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dib.h"
#include "vx/objects/bitmapobj.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void Put16(std::vector<BYTE>& v, unsigned x)
{
    v.push_back(BYTE(x));
    v.push_back(BYTE(x >> 8));
}
void Put32(std::vector<BYTE>& v, DWORD x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// An 8-bit RLE BMP file with a two-colour table (black, white) and the given codes.
std::vector<BYTE> RleFile(LONG w, LONG h, const std::vector<BYTE>& codes)
{
    std::vector<BYTE> b;
    const DWORD off = 14 + 40 + 8;
    Put16(b, 0x4D42);
    Put32(b, DWORD(off + codes.size()));
    Put32(b, 0);
    Put32(b, off);
    for (DWORD x : {DWORD(40), DWORD(w), DWORD(h)})
        Put32(b, x);
    Put16(b, 1);
    Put16(b, 8);
    for (DWORD x : {DWORD(BI_RLE8), DWORD(codes.size()), DWORD(2835), DWORD(2835), DWORD(2), DWORD(0)})
        Put32(b, x);
    b.insert(b.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    b.insert(b.end(), codes.begin(), codes.end());
    return b;
}

// A 24-bit picture of w x h in one colour.
std::vector<BYTE> Solid(int w, int h, BYTE level)
{
    vx::Dib dib;
    dib.Create(w, h, 24);
    std::fill(dib.Bits().begin(), dib.Bits().end(), level);
    return dib.ToBmpFile();
}

class PictureBudget : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
    }
    CString Path(const char* name) const { return CString(vx::FromUtf8(dir / name).c_str()); }

    static void AddPicture(CVxDoc& doc, std::vector<BYTE> image, int at)
    {
        auto* picture = new CBitmapObj(RECT{at * 100, 0, at * 100 + 90, 90});
        picture->m_image = std::move(image);
        picture->m_document = &doc;
        doc.GetObjectList()->AddTail(picture);
    }
    // The pictures the label holds, in page order.
    static std::vector<std::vector<BYTE>> Pictures(CVxDoc& doc)
    {
        std::vector<std::vector<BYTE>> out;
        for (POSITION pos = doc.GetObjectList()->GetHeadPosition(); pos;) {
            auto* picture = dynamic_cast<CBitmapObj*>(doc.GetObjectList()->GetNextObj(pos));
            out.push_back(picture ? picture->m_image : std::vector<BYTE>{'?'});
        }
        return out;
    }
    bool Save(CVxDoc& doc, const CString& path)
    {
        UINT id = 0;
        return path.Right(4) == u".lbx" ? LbxSaveDocument(&doc, path, nullptr, 0, &id) != FALSE
                                        : LblSaveDocument(doc, path, nullptr, 0, &id) != FALSE;
    }
    bool Load(CVxDoc& doc, const CString& path)
    {
        UINT id = 0;
        return path.Right(4) == u".lbx" ? LbxLoadDocument(&doc, path, nullptr, &id) != FALSE
                                        : LblLoadDocument(doc, path, nullptr, &id) != FALSE;
    }
    vx::test::TempDir dir;
};

// 16384 x 16384 at 8 bits from the two bytes of the end-of-bitmap escape: the label opens
// without that picture, and an RLE picture its codes can fill still reads exactly.
TEST_F(PictureBudget, HeaderItsDataCannotFillIsRefusedAndTheLabelOpens)
{
    // 3 x 2: bottom row a run of 3 white, end of line; top row absolute black white black.
    const std::vector<BYTE> small = RleFile(3, 2, {3, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1});
    std::vector<BYTE> want;
    Put16(want, 0x4D42);
    Put32(want, 14 + 40 + 8 + 8);
    Put32(want, 0);
    Put32(want, 14 + 40 + 8);
    for (DWORD x : {DWORD(40), DWORD(3), DWORD(2)})
        Put32(want, x);
    Put16(want, 1);
    Put16(want, 8);
    for (DWORD x : {DWORD(BI_RGB), DWORD(8), DWORD(2835), DWORD(2835), DWORD(2), DWORD(0)})
        Put32(want, x);
    want.insert(want.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    want.insert(want.end(), {1, 1, 1, 0, 0, 1, 0, 0});
    for (const char* name : {"huge.lbx", "huge.lbl"}) {
        CVxDoc doc;
        AddPicture(doc, RleFile(16384, 16384, {0, 1}), 0);
        AddPicture(doc, small, 1);
        ASSERT_TRUE(Save(doc, Path(name))) << name;
        CVxDoc back;
        ASSERT_TRUE(Load(back, Path(name))) << name;
        EXPECT_EQ(Pictures(back), (std::vector<std::vector<BYTE>>{{}, want})) << name;
    }
}

// Pictures read while the budget lasts; the one that would pass it is left out, and the next
// reading of the label has a budget of its own.
TEST_F(PictureBudget, PictureBeyondTheBudgetIsLeftOutAndTheEarlierOnesLoad)
{
    // 10 x 10 costs 400 bytes at 32 bits a pixel, whatever its stored depth.
    const std::uint64_t rows = 400;
    const std::vector<BYTE> a = Solid(10, 10, 10), b = Solid(10, 10, 20), c = Solid(10, 10, 30);
    const std::vector<BYTE> wide = Solid(11, 10, 40);  // 440 bytes
    for (const char* name : {"four.lbx", "four.lbl"}) {
        CVxDoc doc;
        AddPicture(doc, a, 0);
        AddPicture(doc, b, 1);
        AddPicture(doc, wide, 2);
        AddPicture(doc, c, 3);
        ASSERT_TRUE(Save(doc, Path(name))) << name;
        {
            // The third does not fit what the first two left; the fourth still does.
            vx::PictureBudgetScope budget(3 * rows);
            CVxDoc back;
            ASSERT_TRUE(Load(back, Path(name))) << name;
            EXPECT_EQ(Pictures(back), (std::vector<std::vector<BYTE>>{a, b, {}, c})) << name;
            EXPECT_EQ(vx::PictureBytesLeft(), 0u) << name;
        }
        for (int again = 0; again < 2; ++again) {
            CVxDoc back;
            ASSERT_TRUE(Load(back, Path(name))) << name;
            EXPECT_EQ(Pictures(back), (std::vector<std::vector<BYTE>>{a, b, wide, c})) << name;
        }
    }
}

} // namespace
