/*
 * Builds old label files byte by byte, imports them and checks the page that comes out. Small
 * builders make the file header, the layout record header and the object records, and the tests
 * join them, at times with wrong lengths. The fixture writes the bytes to a temporary file and
 * passes it to ImportLegacyFile. The import calls BoxReader back for object data; it returns a
 * CVxObj for the rectangle and notes the kind in g_kinds, which must be emptied before a new
 * count.
 */
#include "docenv.h"
#include "vx/base/fsutil.h"
#include "vx/document/legacyimport.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Values are stored low byte first, so w16(0x524F) adds 4F and then 52. The methods return the
// object itself, which lets a record be written as one chain.
struct Bytes {
    std::vector<BYTE> b;
    Bytes& w16(unsigned v) { b.push_back(BYTE(v)); b.push_back(BYTE(v >> 8)); return *this; }
    Bytes& w32(unsigned v) { w16(v & 0xFFFF); return w16(v >> 16); }
    Bytes& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
    // Overwrites four bytes already present, so at + 4 must not exceed the size; nothing is added.
    Bytes& put32(size_t at, unsigned v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = BYTE(v >> (8 * i));
        return *this;
    }
    Bytes& append(const Bytes& o) { b.insert(b.end(), o.b.begin(), o.b.end()); return *this; }
};

// The file header: first record at 98.
Bytes Header(unsigned version, unsigned records, unsigned resolution, unsigned dbFlag = 0, unsigned layoutId = 0)
{
    Bytes h;
    // The fields end at byte 70: 8 bytes, 50 zeros, four 16-bit words and the resolution. The
    // padding then fills up to 98, the offset that the first word announces.
    h.w32(98).w16(0x524F).w16(version).zeros(50).w16(records).w16(layoutId).w16(dbFlag).zeros(2).w32(resolution);
    h.zeros(98 - h.b.size());
    return h;
}

// A 94-byte layout record header (version 32..48), lengths in dots.
Bytes Layout(unsigned length, unsigned id, unsigned labelLength, unsigned labelWidth, unsigned vMargin,
             unsigned hMargin, size_t body)
{
    Bytes r;
    r.w32(unsigned(94 + body)).w16(1).w16(id).zeros(50).w32(labelLength).w32(labelWidth).w32(vMargin).w32(hMargin);
    r.w32(0).w32(0xEEEEEE).w32(0x112233);
    r.zeros(94 - r.b.size());
    // A length of 0 keeps the computed 94 + body, so body must equal the bytes of the objects
    // appended afterwards.
    if (length)
        r.put32(0, length);
    return r;
}

// An object record: kind, flags, 16 data bytes (a rectangle in dots).
Bytes Object(unsigned kind, unsigned flags, int l, int t, int r, int b)
{
    Bytes o;
    // The record is 10 bytes of header and 16 of rectangle, which gives the 26 in its length word.
    o.w32(26).w16(kind).w16(0).w16(flags).w32(unsigned(l)).w32(unsigned(t)).w32(unsigned(r)).w32(unsigned(b));
    return o;
}

// Global because the reader is installed as a plain function and has no access to the fixture.
std::vector<int> g_kinds;

CVxObj* BoxReader(int kind, const BYTE* data, size_t size, int, const LegacyRecordHeader& layout, size_t* consumed)
{
    // The kind is noted before the size check, so data that is refused as too short still shows up
    // here.
    g_kinds.push_back(kind);
    if (size < 16)
        return nullptr;
    auto at = [&](int i) { return int(DWORD(data[i]) | (DWORD(data[i + 1]) << 8) | (DWORD(data[i + 2]) << 16) | (DWORD(data[i + 3]) << 24)); };
    // Scales dots to 720 units per inch: 300 dots at resolution 300 give 720. The product is
    // formed in long long so that large coordinates do not overflow an int.
    auto conv = [&](int v) { return int((long long)v * 720 / layout.resolution); };
    *consumed = 16;
    return new CVxObj(RECT{conv(at(0)), conv(at(4)), conv(at(8)), conv(at(12))});
}

class L10Legacy : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::Prepare();
        g_kinds.clear();
        SetLegacyObjectReader(&BoxReader);
        doc = std::make_unique<CVxDoc>();
    }
    // The reader is set process-wide, so it is taken out again before other tests run.
    void TearDown() override { SetLegacyObjectReader(nullptr); }
    int Import(const Bytes& file)
    {
        const std::string path = dir.path() + "/old.dat";
        vx::test::WriteAll(path, std::string(file.b.begin(), file.b.end()));
        return ImportLegacyFile(*doc, vx::WidePath(path).c_str());
    }
    vx::test::TempDir dir;
    std::unique_ptr<CVxDoc> doc;
};

TEST_F(L10Legacy, ImportsLayoutAndObjects)
{
    // Flag 2 is set on the first object, which another one follows, and clear on the last.
    const Bytes objects = Bytes().append(Object(3, 2, 0, 0, 300, 150)).append(Object(0, 0, 30, 30, 60, 60));
    const Bytes file = Header(40, 1, 300).append(Layout(0, 1, 600, 900, 15, 30, objects.b.size())).append(objects);
    ASSERT_EQ(Import(file), 1);
    CLayoutPage* page = doc->GetActivePage();
    // 900 dots at resolution 300 become 900 * 720 / 300 = 2160, and the length of 600 becomes
    // 1440.
    EXPECT_EQ(page->m_sheet.m_width, 2160);
    EXPECT_EQ(page->m_sheet.m_height, 1440);
    EXPECT_FALSE(page->m_sheet.m_autoLength);
    EXPECT_EQ(page->m_background.m_backColor, 0xEEEEEEu);
    ASSERT_EQ(page->m_objects.GetCount(), 2);
    EXPECT_EQ(static_cast<CVxObj*>(page->m_objects.GetHead())->m_rect.right, 720);
    EXPECT_EQ(g_kinds, (std::vector<int>{3, 0}));
    EXPECT_EQ(doc->m_pathFlags, 1u);
    EXPECT_EQ(std::u16string(doc->GetTitle().GetString()), u"old");
}

TEST_F(L10Legacy, HeaderDecidesTheFormat)
{
    // Version 50 is answered with 0 and 49 still imports, which pins the upper limit. A missing
    // resolution gives -1, unlike the 0 for a file that is not of this format.
    EXPECT_EQ(Import(Header(50, 0, 300)), 0);
    EXPECT_EQ(Import(Header(49, 0, 300)), 1);
    EXPECT_EQ(Import(Bytes().zeros(98)), 0);
    EXPECT_EQ(Import(Header(40, 0, 300).b.size() > 50 ? Bytes().w32(98).w16(0x524F) : Bytes()), 0); // short
    EXPECT_EQ(Import(Header(40, 0, 0)), -1); // no resolution to scale by
}

// A broken chain is no import error: each case still returns 1, and the page keeps the objects
// read before the break.
TEST_F(L10Legacy, DamagedChainsStopSafely)
{
    struct Case {
        const char* what;
        Bytes file;
        int objects;
    };
    auto withObjects = [](const Bytes& objects) {
        return Header(40, 1, 300).append(Layout(0, 1, 0, 900, 0, 0, objects.b.size())).append(objects);
    };
    // A child block nested deeper than allowed: each object announces a child.
    Bytes deep;
    for (int i = 0; i < LEGACY_MAX_NESTING + 4; ++i)
        deep.append(Object(3, 4, 0, 0, 1, 1)).w32(0); // lengths patched below
    {
        // Child lengths: everything after this child-length word.
        size_t pos = 0;
        for (int i = 0; i < LEGACY_MAX_NESTING + 4; ++i) {
            pos += 26;
            // Each level takes 30 bytes, 26 of object and 4 of length. With N levels the first
            // length is 30N - 30 and the last is 0.
            deep.put32(pos, unsigned(deep.b.size() - pos - 4));
            pos += 4;
        }
    }
    Bytes tiny = Object(3, 2, 0, 0, 1, 1);
    tiny.append(Bytes().w32(4).w16(3).w16(0).w16(2)); // length 4: smaller than its header
    const std::vector<Case> cases = {
        {"record length 0 ends", Header(40, 3, 300).append(Bytes().w32(0).zeros(90)), 0},
        {"record shorter than header", Header(40, 3, 300).append(Bytes().w32(10).w16(1).zeros(88)), 0},
        {"object length too small", withObjects(tiny), 1},
        {"object length beyond record", withObjects(Bytes().w32(5000).w16(3).w16(0).w16(0).zeros(16)), 0},
        {"nesting too deep", withObjects(deep), 1},
    };
    for (const auto& c : cases) {
        doc = std::make_unique<CVxDoc>();
        EXPECT_EQ(Import(c.file), 1) << c.what;
        EXPECT_EQ(doc->GetActivePage()->m_objects.GetCount(), c.objects) << c.what;
    }
}

TEST_F(L10Legacy, AutoLengthAndLayoutChoice)
{
    // With the database flag only the layout with the header's id is used; the block after
    // the records cannot be read yet, so such a file fails.
    const Bytes two = Header(40, 2, 300, 1, 7)
                          .append(Layout(0, 3, 300, 300, 0, 0, 0))
                          .append(Layout(0, 7, 0, 600, 0, 0, 0));
    // The first layout is 300 dots wide and would give 720; 1440 shows that the one with id 7 was
    // taken. Its length of 0 turns on automatic length.
    EXPECT_EQ(Import(two), 1);
    EXPECT_EQ(doc->GetActivePage()->m_sheet.m_width, 1440);
    EXPECT_TRUE(doc->GetActivePage()->m_sheet.m_autoLength);
    doc = std::make_unique<CVxDoc>();
    EXPECT_EQ(Import(Bytes(two).zeros(8)), -1);
}

TEST_F(L10Legacy, OldVersionsReadKindNineAsGroup)
{
    for (unsigned version : {16u, 17u}) {
        g_kinds.clear();
        doc = std::make_unique<CVxDoc>();
        Bytes layout;
        // These versions use a layout header of 82 bytes, not 94; the 26 added to it is the single
        // object record.
        layout.w32(82 + 26).w16(1).w16(0).zeros(50).w32(0).w32(300).w32(0).w32(0);
        layout.zeros(82 - layout.b.size());
        const Bytes file = Header(version, 1, 300).append(layout).append(Object(9, 0, 0, 0, 1, 1));
        ASSERT_EQ(Import(file), 1);
        // The reader must be given 12 for kind 9 in version 16, while version 17 passes 9 through
        // unchanged.
        EXPECT_EQ(g_kinds, (std::vector<int>{version == 16 ? 12 : 9}));
    }
}

} // namespace
