// Kind-10 records of the oldest label format: the art text group is read by the art text's own
// reader, which makes no object of it, and the chain goes on past it.
#include "vx/document/legacyimport.h"
#include "vx/document/vxobj.h"
#include "vx/testing/testapp.h"
#include "vx/textobj/arttext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A whole kind-10 record, 70 bytes: length 70, kind 10, id 0, flags 2 (a record follows),
// 16 bytes, then the 44-byte group header whose word at byte 10 (record byte 36) counts 3 items.
const BYTE kArtRecord[70] = {
    0x46, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x02, 0x00, // record header
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, // group header
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// A 26-byte record of a kind the generic reader makes a plain object of.
std::vector<BYTE> Box(unsigned kind, unsigned flags)
{
    std::vector<BYTE> b = {26, 0, 0, 0, BYTE(kind), 0, 0, 0, BYTE(flags), 0};
    b.resize(26, 0x10);
    return b;
}

std::vector<int> g_kinds;

CVxObj* BoxReader(int kind, const BYTE*, size_t size, int, const LegacyRecordHeader&, size_t* consumed)
{
    g_kinds.push_back(kind);
    *consumed = size;
    return new CVxObj(RECT{0, 0, 10, 10});
}

class ArtLegacyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        g_kinds.clear();
        SetLegacyObjectReader(&BoxReader);
    }
    void TearDown() override
    {
        SetLegacyObjectReader(nullptr);
        for (POSITION p = list.GetHeadPosition(); p;)
            list.GetNextObj(p)->Delete();
    }
    CVxObjList list;
};

void Put16(std::vector<BYTE>& b, size_t at, unsigned v)
{
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}

TEST_F(ArtLegacyTest, GroupRecordIsReadByTheArtTextAndAddsNoObject)
{
    struct Case {
        const char* name;
        size_t recordLength; // the record's bytes in the file (the record is cut to them)
        unsigned lengthField;
        unsigned count;
        int itemsAsked;
        size_t consumedExtra; // bytes of the chain read beyond the first box, 0: refused
        std::vector<int> kinds;
    };
    const Case cases[] = {
        {"whole record", 70, 70, 3, 1, 70 + 26, {3, 0}},
        {"no items", 70, 70, 0, 0, 70 + 26, {3, 0}},
        // The first item fails: a lying count asks no more.
        {"many items", 70, 70, 0xFFFF, 1, 70 + 26, {3, 0}},
        // Too short for the group header: nothing asked, the chain goes on.
        {"cut before the group header", 40, 40, 3, 0, 40 + 26, {3, 0}},
        {"header only", 10, 10, 3, 0, 10 + 26, {3, 0}},
        // A length beyond the chain ends it there: nothing after the first box is read.
        {"length beyond the chain", 70, 500, 3, 0, 0, {3}},
        {"length below its header", 70, 4, 3, 0, 0, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_kinds.clear();
        std::vector<BYTE> file = Box(3, 2);
        std::vector<BYTE> art(kArtRecord, kArtRecord + c.recordLength);
        art[0] = BYTE(c.lengthField);
        art[1] = BYTE(c.lengthField >> 8);
        if (art.size() >= 38)
            Put16(art, 36, c.count);
        file.insert(file.end(), art.begin(), art.end());
        const std::vector<BYTE> last = Box(0, 0);
        file.insert(file.end(), last.begin(), last.end());
        LegacyRecordHeader layout;
        layout.resolution = 300;
        const int asked = LegacyArtItemsAsked();
        CVxObjList read;
        const size_t used = ReadLegacyObjects(file, 0, file.size(), read, 40, layout, nullptr);
        EXPECT_EQ(used, c.consumedExtra ? 26 + c.consumedExtra : 0);
        EXPECT_EQ(LegacyArtItemsAsked() - asked, c.itemsAsked);
        // The generic reader never sees kind 10, and no art text joins the list.
        EXPECT_EQ(g_kinds, c.kinds);
        EXPECT_EQ(read.GetCount(), INT_PTR(c.kinds.size()));
        for (POSITION p = read.GetHeadPosition(); p;) {
            CVxObj* obj = read.GetNextObj(p);
            EXPECT_EQ(dynamic_cast<CArtObj*>(obj), nullptr);
            list.AddTail(obj);
        }
    }
}

// The fixture as stored: the count word sits at record byte 36.
TEST_F(ArtLegacyTest, CountIsTheWordTenBytesIntoTheGroupHeader)
{
    CVxObjList read;
    const int asked = LegacyArtItemsAsked();
    ReadLegacyArtGroup(kArtRecord, sizeof kArtRecord, 40, nullptr, read);
    EXPECT_EQ(LegacyArtItemsAsked() - asked, 1);
    EXPECT_EQ(read.GetCount(), 0);
    std::vector<BYTE> moved(kArtRecord, kArtRecord + sizeof kArtRecord);
    Put16(moved, 36, 0);
    Put16(moved, 34, 3);
    ReadLegacyArtGroup(moved.data(), moved.size(), 40, nullptr, read);
    EXPECT_EQ(LegacyArtItemsAsked() - asked, 1);
    EXPECT_EQ(read.GetCount(), 0);
}

} // namespace
