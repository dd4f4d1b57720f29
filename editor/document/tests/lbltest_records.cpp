// The binary records below the lbl document record: object, background, group, paper, cut
// lines and page, byte for byte.
#include "docenv.h"
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lblfile.h"
#include "vx/document/vxdoc.h"
#include "vx/object/memfile.h"
#include "vx/objects/grpobj.h"
#include "vx/document/vxobj.h"
#include "vx/storage/compound.h"
#include "vx/testing/testsupport.h"
#include "vx/textobj/textobj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

// Serializable, but no label object: a group must not take it as a member.
class S10Stranger : public CObject {
    DECLARE_SERIAL(S10Stranger)
public:
    // An empty override will do, because the class only has to exist by name: the group must turn
    // the object down for its type, not for its contents.
    void Serialize(CArchive&) override {}
};
// Registers the class under its own name with schema 0, so that a class tag naming it can be
// resolved. Without this the name would be unknown to the archive, and the refusal in the group
// test would say nothing about the check on the member's type.
IMPLEMENT_SERIAL(S10Stranger, CObject, 0)

namespace {

// Builds the byte sequences the tests expect or feed in. Each writer appends to b and returns the
// object, so a record reads as one chain in stream order.
struct Bytes {
    std::vector<BYTE> b;
    Bytes& w8(unsigned v) { b.push_back(BYTE(v)); return *this; }
    // Low byte first, as the archive stores integers: w16(0x5658) appends 58 56. w32 goes through
    // here twice, low word first.
    Bytes& w16(unsigned v) { return w8(v & 0xFF).w8((v >> 8) & 0xFF); }
    Bytes& w32(unsigned v) { return w16(v & 0xFFFF).w16(v >> 16); }
    // Wide string: FF FE FF, a one-byte length, the UTF-16 units.
    Bytes& wstr(const std::u16string& s)
    {
        // 0xFFFE goes out as FE FF, which after the first FF gives the marker FF FE FF. The length
        // counts UTF-16 units and w8 cuts it to one byte, so this serves short strings only.
        w8(0xFF).w16(0xFFFE).w8(unsigned(s.size()));
        for (char16_t c : s)
            w16(c);
        return *this;
    }
    // Single-byte string: a one-byte length, the bytes.
    Bytes& astr(const std::string& s)
    {
        // The length is cut to one byte as well. Characters go in unconverted, so the caller must
        // pass them already in the ANSI code page.
        w8(unsigned(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Adds neither length nor terminator. Class tags need it this way: their 16-bit name length is
    // written separately beforehand and has to match the text.
    Bytes& raw(const char* s) { b.insert(b.end(), s, s + std::strlen(s)); return *this; }
    Bytes& add(const Bytes& o) { b.insert(b.end(), o.b.begin(), o.b.end()); return *this; }
};

// Returns the whole file as a copy, so the result outlives the file. The seek is needed because
// writing leaves the position at the end.
std::vector<BYTE> Contents(CMemFile& file)
{
    const auto n = size_t(file.GetLength());
    std::vector<BYTE> out(n);
    file.SeekToBegin();
    file.Read(out.data(), UINT(n));
    return out;
}

// Store and Load both attach doc to their archive, so objects read back belong to the same
// document. The archive version and the ANSI code page are process-wide settings, not members, and
// decide the layout of the records.
class S10LblRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::Prepare();
        // Code page 1250 makes U+00C1 the single byte C1, which the version 66 records below
        // expect in object names.
        vx::SetAnsiCodePage(1250);
        SetArchiveVersion(66);
        doc = std::make_unique<CVxDoc>();
    }
    // A test may leave another version set, as the loop over 66 and 80 does. Putting 66 back keeps
    // that from reaching tests outside this fixture.
    void TearDown() override { SetArchiveVersion(66); }

    // Writes through an archive whose document is doc.
    template <class F>
    std::vector<BYTE> Store(F write)
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store, 4096);
            ar.m_pDocument = doc.get();
            write(ar);
            // The archive buffers up to 4096 bytes. Closing it flushes them into the file before
            // Contents measures its length.
            ar.Close();
        }
        return Contents(file);
    }
    template <class F>
    void Load(const std::vector<BYTE>& bytes, F read)
    {
        // CMemFile works on a writable buffer it does not own, so the bytes are copied, and the
        // copy is declared first to outlive both file and archive. An exception from read passes
        // through to the test, which checks its cause.
        std::vector<BYTE> copy(bytes);
        CMemFile file(copy.data(), UINT(copy.size()));
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_pDocument = doc.get();
        read(ar);
        ar.Close();
    }

    // CommonHead spells out these same values in stream order, so a change here needs the matching
    // change there, and in the tails and read-back checks of the two-version test.
    static void FillObject(CVxObj& o)
    {
        o.m_rect = {10, 20, 300, 400};
        o.m_attributeId = 3;
        o.m_logPen = {0, {4, 4}, 0x000000FF};
        o.m_logBrush = {0, 0x0000FF00, 0};
        o.m_backColor = 0x00FFFFFF;
        o.m_ropMode = 13;
        o.m_angle = 90;
        o.m_lock = 5;
        o.m_anchor = 9;
        // The live preset id is 12810, but the record holds 20001: the range starting at 12809 is
        // stored from 20000, and 12810 is one past its start.
        o.m_templateMerge = SetTemplateMergeId(SetTemplateMergeKind(0, VX_TM_PRISET), 12810);
        o.m_objectName = u"\u00C1r";
        o.m_linkStatus = 1;
        o.m_linkId = 7;
        o.m_flip = 2;
    }
    // The common record of FillObject up to and including the extension block.
    static Bytes CommonHead()
    {
        // In order: rectangle, attribute id, pen, brush, background colour, drawing mode, angle,
        // merge field number. The colour 0x00FFFFFF carries bit 31 here to announce the extension
        // block, whose size word 6 covers the lock byte, the anchor byte and the four-byte merge
        // word.
        return Bytes()
            .w32(10).w32(20).w32(300).w32(400)
            .w16(3)
            .w32(0).w32(4).w32(4).w32(0xFF)
            .w32(0).w32(0xFF00).w32(0)
            .w32(0x80FFFFFF)
            .w16(13).w16(90)
            .w32(0)
            .w16(6).w8(5).w8(9).w32(0x00024E21); // preset 12810 stored as 20001
    }

    std::unique_ptr<CVxDoc> doc;
    vx::test::TempDir dir;
};

// Saves a document with known values and compares the complete Contents stream, so an added,
// missing or reordered field fails the test even if reading would still accept it.
TEST_F(S10LblRecords, NewDocumentContentsStream)
{
    CLayoutPage* page = doc->GetActivePage();
    page->m_name = u"C\u00EDmke";
    CLayoutSheet& s = page->m_sheet;
    s.SetPrinter(nullptr);
    s.m_mediaKind = 4;
    s.m_width = 1000;
    s.m_height = 2000;
    s.m_margins = {11, 22, 33, 44};
    // Orientation, automatic length and monochrome share one flags word with the values 1, 2 and
    // 4. With 1, FALSE and TRUE the expected word is 1 | 4.
    s.m_orientation = 1;
    s.m_autoLength = FALSE;
    s.m_monochrome = TRUE;
    s.m_paperColor = 0x00EEDDCC;
    s.m_inkColor = 0x00112233;
    s.m_split = 2;
    s.m_format = 7;
    s.m_theme = 3;
    // Stored as the interval, a 16-bit count and then the positions as 32-bit values: 1417, 2,
    // 2000, 4000.
    page->m_cutlines.m_interval = 1417;
    page->m_cutlines.m_positions.Add(2000);
    page->m_cutlines.m_positions.Add(4000);
    CBkgrObj& bk = page->m_background;
    bk.m_rect = {0, 0, 1000, 2000};
    bk.m_attributeId = 0;
    bk.m_logPen = {5, {0, 0}, 0};
    bk.m_logBrush = {1, 0x00FF0000, 0};
    // Reappears in the stream as 0x80FFFFFF, since the writer adds bit 31 for the extension block
    // that follows.
    bk.m_backColor = 0x00FFFFFF;
    bk.m_ropMode = 13;
    bk.m_angle = 0;
    bk.m_lock = 0;
    bk.m_anchor = 1;
    bk.m_templateMerge = 0;
    bk.m_objectName = u"";

    UINT msg = 0;
    const std::string path = dir.path() + "/new.lbl";
    ASSERT_TRUE(LblSaveDocument(*doc, vx::WidePath(path).c_str(), nullptr, 0, &msg));
    vx::CompoundStorage root;
    // Reads the saved file back as a bare compound file, so the check sees the stored bytes and
    // does not depend on the document reader.
    ASSERT_TRUE(vx::CompoundFile::Load(path, root, nullptr));
    const std::vector<uint8_t>* stream = root.OpenStream(u"Contents");
    ASSERT_NE(stream, nullptr);

    const Bytes expected = Bytes()
        .w16(0x5658).w16(0x0420)
        .w16(0)                    // no user-defined fields
        .w16(0)                    // no database binding
        .wstr(u"C\u00EDmke")       // current page
        .w32(1).w32(0).w32(0).w32(0).w32(0)
        .wstr(u"1")                // page number
        .w16(0x5658).w16(1).wstr(u"").wstr(u"C\u00EDmke")
        // paper
        .w16(1).w32(720).w16(4).w32(1000).w32(2000).w32(11).w32(22).w32(33).w32(44)
        .w16(1 | 4).w32(0x00EEDDCC).w32(0x00112233).w16(2).w32(7).w32(3).w32(0).w32(0).w32(0)
        .w32(0).wstr(u"")
        // cut lines
        .w32(1417).w16(2).w32(2000).w32(4000)
        // background: common record at version 66, then its own word
        .w32(0).w32(0).w32(1000).w32(2000).w16(0)
        .w32(5).w32(0).w32(0).w32(0)
        .w32(1).w32(0xFF0000).w32(0)
        .w32(0x80FFFFFF).w16(13).w16(0).w32(0)
        .w16(6).w8(0).w8(1).w32(0)
        .astr("").astr("")
        .w16(0)
        .w16(0)                    // no objects
        .w32(0);                   // no embedded items
    // Comparing complete vectors covers the length too, so bytes after the item count would also
    // fail.
    EXPECT_EQ(std::vector<BYTE>(stream->begin(), stream->end()), expected.b);
}

// Replaces the item count at the end of a good stream with counts the remaining bytes cannot
// satisfy, and expects the load to fail without leaving items in the document.
TEST_F(S10LblRecords, ItemSizesBeyondTheStreamAreRefused)
{
    UINT msg = 0;
    const std::string path = dir.path() + "/items.lbl";
    ASSERT_TRUE(LblSaveDocument(*doc, vx::WidePath(path).c_str(), nullptr, 0, &msg));
    vx::CompoundStorage root;
    ASSERT_TRUE(vx::CompoundFile::Load(path, root, nullptr));
    ASSERT_NE(root.OpenStream(kLblContentsStream), nullptr);
    std::vector<uint8_t> contents(*root.OpenStream(kLblContentsStream));
    // Keeps the subtraction below from wrapping around on a stream shorter than the count.
    ASSERT_GE(contents.size(), 4u);
    contents.resize(contents.size() - 4); // the item count
    // Counts of items the stream does not hold: one item and nothing, many items and two
    // null tags.
    for (const Bytes& tail : {Bytes().w32(1), Bytes().w32(0x7FFFFFFF).w32(0)}) {
        // A fresh copy for each tail, so the second case does not inherit the bytes of the first.
        std::vector<uint8_t> bytes(contents);
        bytes.insert(bytes.end(), tail.b.begin(), tail.b.end());
        vx::CompoundStorage damaged;
        *damaged.CreateStream(kLblContentsStream) = bytes;
        // A new document for each case, so the checks for no items see only what this load left
        // behind.
        CVxDoc d;
        EXPECT_FALSE(LblLoadDocument(d, damaged, nullptr, &msg));
        EXPECT_EQ(msg, 61697u);
        EXPECT_EQ(d.GetItemCount(), 0);
        EXPECT_TRUE(d.GetDocItems().empty());
    }
}

// Stores two equal objects at either version, checks the bytes, then reads them back. The second
// object shows how the archive refers to a class it has already written.
TEST_F(S10LblRecords, ObjectRecordAndClassTagsAtBothVersions)
{
    CVxObj a, b;
    FillObject(a);
    FillObject(b);
    CVxObjList list;
    // The list holds addresses of stack objects and must not delete them. The objects read back
    // further down are on the heap and are released by the test.
    list.AddTail(&a);
    list.AddTail(&b);

    struct Case {
        DWORD version;
        Bytes tail; // name, reserved string and what follows them
    };
    // Version 66 writes the name as single bytes, C1 72 after the length 2. Version 80 writes
    // UTF-16 strings and adds link status 1, link id 7 and flip 2, 32 bits each. The escape \xC1
    // ends before r because r is no hex digit.
    const Case cases[] = {
        {66, Bytes().astr("\xC1r").astr("")},
        {80, Bytes().wstr(u"\u00C1r").wstr(u"").w32(1).w32(7).w32(2)},
    };
    for (const Case& c : cases) {
        SetArchiveVersion(c.version);
        const auto bytes = Store([&](CArchive& ar) { LblSerializeObjectList(ar, list); });
        // The list starts with a 16-bit count. The first object brings a new class: FFFF, schema
        // 0, name length 6 and the name. That class takes index 1 and the object index 2, so the
        // second object names its class as 0x8001, the class bit with index 1.
        const Bytes expected = Bytes()
            .w16(2)
            .w16(0xFFFF).w16(0).w16(6).raw("CVxObj").add(CommonHead()).add(c.tail)
            .w16(0x8001).add(CommonHead()).add(c.tail);
        EXPECT_EQ(bytes, expected.b) << c.version;

        CVxObjList read;
        Load(bytes, [&](CArchive& ar) { LblSerializeObjectList(ar, read); });
        ASSERT_EQ(read.GetCount(), 2) << c.version;
        for (POSITION pos = read.GetHeadPosition(); pos;) {
            // Takes ownership of the object, while pos has already moved on to the next entry.
            std::unique_ptr<CVxObj> o(read.GetNextObj(pos));
            EXPECT_EQ(o->m_rect.right, 300);
            EXPECT_EQ(o->m_logPen.lopnColor, 0xFFu);
            EXPECT_EQ(o->m_logBrush.lbColor, 0xFF00u);
            EXPECT_EQ(o->m_backColor, 0xFFFFFFu);
            EXPECT_EQ(o->m_angle, 90);
            EXPECT_EQ(o->m_lock, 5u);
            EXPECT_EQ(o->m_anchor, 9);
            // Reading turns the stored 20001 back into the live id.
            EXPECT_EQ(TemplateMergeId(o->m_templateMerge), 12810);
            EXPECT_EQ(TemplateMergeKind(o->m_templateMerge), VX_TM_PRISET);
            EXPECT_EQ(std::u16string(o->m_objectName.GetString()), u"\u00C1r");
            EXPECT_EQ(o->m_document, doc.get());
            // The older layout has no link and flip: they keep what the object had.
            EXPECT_EQ(o->m_linkStatus, c.version >= 80 ? 1 : 0);
            EXPECT_EQ(o->m_linkId, c.version >= 80 ? 7 : 0);
            EXPECT_EQ(o->m_flip, c.version >= 80 ? 2 : 0);
        }
    }
}

// Checks the edges of the preset mapping in both directions. 12812 lies 3 past 12809 and becomes
// 20003, and 30507 lies 7 past 30500 and becomes 20107. The next ids, 12813 and 30508, stay as
// they are.
TEST_F(S10LblRecords, PresetIdsMapOnlyInTheirRanges)
{
    struct Case {
        int live, stored;
    };
    for (const Case c : {Case{12809, 20000}, Case{12812, 20003}, Case{12813, 12813}, Case{30500, 20100},
                         Case{30507, 20107}, Case{30508, 30508}, Case{5, 5}}) {
        // The source is set as well, to show that remapping changes the id and leaves the rest of
        // the word alone.
        const DWORD word = SetTemplateMergeSource(SetTemplateMergeId(0, c.live), VX_TM_USERINFO);
        const DWORD stored = RemapPresetId(word, FALSE);
        EXPECT_EQ(TemplateMergeId(stored), c.stored) << c.live;
        EXPECT_EQ(TemplateMergeSource(stored), VX_TM_USERINFO);
        // Mapping back must give the complete original word, including for ids that were never
        // changed.
        EXPECT_EQ(RemapPresetId(stored, TRUE), word) << c.live;
    }
}

TEST_F(S10LblRecords, OlderAndOddObjectRecordsRead)
{
    // Makes one object record with its class tag, up to but not including the merge field number.
    // Only the four values that the reader converts or tests vary; the angle is always 0xFFFF.
    auto common = [](unsigned attr, unsigned brushStyle, unsigned back, unsigned rop) {
        return Bytes()
            .w16(0xFFFF).w16(0).w16(6).raw("CVxObj")
            .w32(1).w32(2).w32(3).w32(4).w16(attr)
            .w32(0).w32(1).w32(1).w32(0)
            .w32(brushStyle).w32(0).w32(0)
            .w32(back).w16(rop).w16(0xFFFF);
    };
    // The record to read, followed by the values expected after reading, which differ from the
    // stored ones where the reader converts them.
    struct Case {
        const char* what;
        Bytes record;
        int rop, brushStyle, attr, anchor;
        UINT lock;
        std::u16string name;
    };
    // Drawing modes 9 and 8 (R2_MASKPEN and R2_NOTMASKPEN) are read as 13 and 4 (R2_COPYPEN and
    // R2_NOTCOPYPEN), and the brush style goes from 3 to 1 with them. Mode 7 keeps both values.
    // Attribute id 21 is read as 11, while 25 stays. The long block counts 9 bytes: 6 known ones
    // and 3 to skip before the name; its lock 0xFF comes out as 7.
    const Case cases[] = {
        // Without bit 31 the record ends after the field number; anchor and name stay.
        {"no extension", common(21, 3, 0x00ABCDEF, 9).w32(0), 13, 1, 11, 1, 0, u""},
        {"notmaskpen", common(25, 3, 0x00ABCDEF, 8).w32(0), 4, 1, 25, 1, 0, u""},
        {"xorpen kept", common(1, 3, 0x00ABCDEF, 7).w32(0), 7, 3, 1, 1, 0, u""},
        // A longer block of a later writer: the rest is skipped; anchors off the grid are
        // taken as top-left; lock keeps its three switches.
        {"long block", common(0, 0, 0x80ABCDEF, 13).w32(0).w16(9).w8(0xFF).w8(200).w32(0).w8(1).w8(2).w8(3).astr("N").astr(""),
         13, 0, 0, 1, 7, u"N"},
        {"short block", common(0, 0, 0x80ABCDEF, 13).w32(0).w16(1).w8(2).astr("").astr(""), 13, 0, 0, 1, 2, u""},
        // A field number past the binding's fields leaves the object unbound.
        {"unknown field", common(0, 0, 0x00ABCDEF, 13).w32(5), 13, 0, 0, 1, 0, u""},
    };
    for (const Case& c : cases) {
        // The count word 1 in front turns the single record into a complete object list.
        const auto bytes = Bytes().w16(1).add(c.record).b;
        CVxObjList read;
        Load(bytes, [&](CArchive& ar) { LblSerializeObjectList(ar, read); });
        ASSERT_EQ(read.GetCount(), 1) << c.what;
        std::unique_ptr<CVxObj> o(read.GetObjAt(read.GetHeadPosition()));
        EXPECT_EQ(o->m_ropMode, c.rop) << c.what;
        EXPECT_EQ(int(o->m_logBrush.lbStyle), c.brushStyle) << c.what;
        EXPECT_EQ(o->m_attributeId, c.attr) << c.what;
        EXPECT_EQ(o->m_anchor, c.anchor) << c.what;
        EXPECT_EQ(o->m_lock, c.lock) << c.what;
        EXPECT_EQ(std::u16string(o->m_objectName.GetString()), c.name) << c.what;
        // Bit 31 marks the extension block and is no part of the colour, so the stored 0x80ABCDEF
        // and 0x00ABCDEF both read as 0x00ABCDEF.
        EXPECT_EQ(o->m_backColor, 0x00ABCDEFu) << c.what;
        EXPECT_EQ(o->m_angle, 0xFFFF) << c.what; // read without sign
        EXPECT_EQ(o->m_mergeField, nullptr) << c.what;
    }
}

// Class and object share one index sequence: the class has index 1, the first object index 2. A
// second entry with tag 2 would put the same pointer into the list twice, and anyone freeing the
// entries would free it twice.
TEST_F(S10LblRecords, AnObjectListedTwiceIsRefused)
{
    CVxObj a;
    FillObject(a);
    CVxObjList one;
    one.AddTail(&a);
    auto bytes = Store([&](CArchive& ar) { LblSerializeObjectList(ar, one); });
    // The count is stored low byte first, so changing byte 0 turns 1 into 2.
    bytes[0] = 2;                       // two entries,
    bytes.push_back(2);                 // the second a back reference to the first object
    // High byte of the 16-bit tag.
    bytes.push_back(0);
    CVxObjList read;
    try {
        Load(bytes, [&](CArchive& ar) { LblSerializeObjectList(ar, read); });
        ADD_FAILURE() << "object taken twice";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
    ASSERT_EQ(read.GetCount(), 1);
    // The first object was already in the list when the second entry failed. It stays there, and
    // the caller has to delete it.
    delete read.GetObjAt(read.GetHeadPosition());
}

// First a group with two members of different classes goes through a store and a load, then two
// handmade records check what a member list may not contain.
TEST_F(S10LblRecords, GroupKeepsItsMembersAndRefusesStrangers)
{
    auto* group = new CGrpObj;
    group->m_rect = {0, 0, 100, 100};
    auto* text = new CTextObj(RECT{1, 1, 50, 50});
    auto* box = new CVxObj(RECT{5, 5, 60, 60});
    group->AddMember(text);
    group->AddMember(box);
    CVxObjList list;
    list.AddTail(group);
    const auto bytes = Store([&](CArchive& ar) { LblSerializeObjectList(ar, list); });
    // The bytes are an independent copy, so the stored group can go before the load.
    delete group;

    CVxObjList read;
    Load(bytes, [&](CArchive& ar) { LblSerializeObjectList(ar, read); });
    ASSERT_EQ(read.GetCount(), 1);
    std::unique_ptr<CVxObj> g(read.GetObjAt(read.GetHeadPosition()));
    auto* rg = DYNAMIC_DOWNCAST(CGrpObj, g.get());
    ASSERT_NE(rg, nullptr);
    ASSERT_EQ(rg->m_objects.GetCount(), 2);
    POSITION pos = rg->m_objects.GetHeadPosition();
    CVxObj* first = rg->m_objects.GetNextObj(pos);
    CVxObj* second = rg->m_objects.GetNextObj(pos);
    EXPECT_NE(DYNAMIC_DOWNCAST(CTextObj, first), nullptr);
    // Compares the exact class, because a downcast to CVxObj would also accept a derived object.
    EXPECT_EQ(second->GetRuntimeClass(), RUNTIME_CLASS(CVxObj));
    EXPECT_EQ(second->m_rect.right, 60);
    // The link to the parent has to point at the newly read group, so it is set up while reading.
    EXPECT_EQ(first->m_parentGroup, rg);

    // A member list naming a class that is no label object is refused.
    Bytes bad = Bytes().w16(1).w16(0xFFFF).w16(0).w16(7).raw("CGrpObj");
    // The group's common record: rectangle, attribute id, then seven zero values for pen and
    // brush.
    bad.w32(0).w32(0).w32(9).w32(9).w16(0).w32(0).w32(0).w32(0).w32(0).w32(0).w32(0).w32(0);
    // The background colour has no bit 31, so the common record ends with the field number and has
    // neither extension block nor names.
    bad.w32(0).w16(13).w16(0).w32(0);
    bad.w16(1).astr("");
    // One member, introduced as a new class with an 11-letter name. The class is registered, so
    // the refusal comes from its not being a label object.
    bad.w16(1).w16(0xFFFF).w16(0).w16(11).raw("S10Stranger");
    CVxObjList none;
    try {
        Load(bad.b, [&](CArchive& ar) { LblSerializeObjectList(ar, none); });
        ADD_FAILURE() << "stranger accepted";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
    // The outer group is added only once it has been read completely, so the list stays empty.
    EXPECT_EQ(none.GetCount(), 0);

    // A group whose member list refers back to the group itself.
    Bytes self = Bytes().w16(1).w16(0xFFFF).w16(0).w16(7).raw("CGrpObj");
    self.w32(0).w32(0).w32(9).w32(9).w16(0).w32(0).w32(0).w32(0).w32(0).w32(0).w32(0).w32(0);
    self.w32(0).w16(13).w16(0).w32(0);
    self.w16(1).astr("");
    // One member with tag 2. The class CGrpObj has index 1 and the group index 2, which it holds
    // before its members are read, so the tag leads to the unfinished group itself.
    self.w16(1).w16(2);
    try {
        Load(self.b, [&](CArchive& ar) { LblSerializeObjectList(ar, none); });
        ADD_FAILURE() << "group inside itself accepted";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
    EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(S10LblRecords, PaperRecordVersionsAndCutLineCounts)
{
    // Writes a paper record of the given version. Version 1 carries split, format, theme and three
    // more values after the colours; the others get a single value there, and version 2 has to be
    // refused for its number.
    auto paper = [](unsigned version) {
        Bytes b;
        b.w16(version).w32(300).w16(10).w32(500).w32(600).w32(1).w32(2).w32(3).w32(4).w16(2 | 4);
        b.w32(0x123456).w32(0x654321);
        if (version == 1)
            b.w16(0).w32(9).w32(5).w32(0).w32(0).w32(0); // split 0 is read as 1
        else
            b.w32(0xDEAD);
        return b.w32(0).wstr(u"");
    };
    for (unsigned version : {0u, 1u}) {
        // The sheet starts with values that differ from the expected ones, so the checks on split,
        // format and theme show that reading a version 0 record resets them too.
        CLayoutSheet s;
        s.m_split = 4;
        s.m_theme = 8;
        s.m_format = 2;
        Load(paper(version).b, [&](CArchive& ar) { s.Serialize(ar); });
        EXPECT_EQ(s.m_mediaKind, 10) << version;
        EXPECT_EQ(s.m_width, 500);
        EXPECT_EQ(s.m_margins.bottom, 4);
        // The flags word 2 | 4 leaves bit 0 clear, giving orientation 0 with automatic length and
        // monochrome set.
        EXPECT_EQ(s.m_orientation, 0);
        EXPECT_TRUE(s.m_autoLength);
        EXPECT_TRUE(s.m_monochrome);
        EXPECT_EQ(s.m_inkColor, 0x654321u);
        EXPECT_EQ(s.m_split, 1);
        EXPECT_EQ(s.m_format, version == 1 ? 9u : 0u);
        EXPECT_EQ(s.m_theme, version == 1 ? 5 : 0);
    }
    CLayoutSheet s;
    try {
        Load(paper(2).b, [&](CArchive& ar) { s.Serialize(ar); });
        ADD_FAILURE() << "paper version 2 accepted";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
    // A cut count beyond the stream fails before anything is allocated for it.
    CCutline cuts;
    try {
        // The count word 0xFFFF says that a 32-bit count follows. 0x3FFFFFFF positions of four
        // bytes would need almost 4 GB, while the stream holds one.
        Load(Bytes().w32(0).w16(0xFFFF).w32(0x3FFFFFFF).w32(1).b, [&](CArchive& ar) { cuts.Serialize(ar); });
        ADD_FAILURE() << "cut count accepted";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

// Saves two pages to a file and loads them into a second document, checking values from each part
// of the page record.
TEST_F(S10LblRecords, PagesRoundTripWithPaperCutsAndBackground)
{
    CLayoutPage* page = doc->GetActivePage();
    page->m_name = u"Front";
    page->m_sheet.m_width = 777;
    page->m_sheet.m_margins = {5, 6, 7, 8};
    page->m_sheet.m_theme = 2;
    page->m_cutlines.m_interval = 900;
    page->m_cutlines.m_positions.Add(1500);
    page->m_background.m_logBrush = {3, 0x0000FF, 4};
    // Added while the first page is the only one, so the text belongs to Front.
    doc->AddObject(new CTextObj(RECT{10, 10, 200, 100}), FALSE, 0);
    CLayoutPage* back = doc->GetPageList()->AddPage(nullptr, FALSE);
    back->m_name = u"Back";
    back->m_sheet.m_orientation = 1;
    // Makes Front current again whatever adding a page did to the selection, since the check after
    // loading finds it through the current page.
    doc->GetPageList()->SetCurrentPage(page);
    UINT msg = 0;
    const std::string path = dir.path() + "/pages.lbl";
    ASSERT_TRUE(LblSaveDocument(*doc, vx::WidePath(path).c_str(), nullptr, 0, &msg));

    CVxDoc read;
    ASSERT_TRUE(LblLoadDocument(read, vx::WidePath(path).c_str(), nullptr, &msg)) << msg;
    ASSERT_EQ(read.GetPageList()->GetCount(), 2);
    CLayoutPage* front = read.GetPageList()->GetCurrentPage();
    EXPECT_EQ(std::u16string(front->m_name.GetString()), u"Front");
    EXPECT_EQ(front->m_sheet.m_width, 777);
    EXPECT_EQ(front->m_sheet.m_margins.right, 7);
    EXPECT_EQ(front->m_sheet.m_theme, 2);
    EXPECT_EQ(front->m_cutlines.m_interval, 900);
    ASSERT_EQ(front->m_cutlines.m_positions.GetSize(), 1);
    EXPECT_EQ(front->m_cutlines.m_positions[0], 1500u);
    // The back pointers must name the document that was loaded into, not the one that was saved.
    EXPECT_EQ(front->m_cutlines.m_document, &read);
    EXPECT_EQ(front->m_background.m_logBrush.lbStyle, 3u);
    EXPECT_EQ(front->m_background.m_logBrush.lbHatch, 4u);
    EXPECT_EQ(front->m_background.m_document, &read);
    ASSERT_EQ(front->m_objects.GetCount(), 1);
    EXPECT_NE(DYNAMIC_DOWNCAST(CTextObj, front->m_objects.GetHead()), nullptr);
    EXPECT_EQ(read.GetPageList()->GetAt(1)->m_sheet.m_orientation, 1);
}

// Stream version 0x0300 has no page list, so its paper, background and objects must end up on a
// single page.
TEST_F(S10LblRecords, OldestVersionIsOnePage)
{
    // Paper of version 0, the database flag, the background record, no objects.
    const Bytes b = Bytes()
        .w16(0x5658).w16(0x0300)
        .w16(0).w32(720).w16(2).w32(680).w32(1984).w32(0).w32(0).w32(0).w32(0).w16(2)
        .w32(0xFFFFFF).w32(0).w32(0).w32(0).wstr(u"")
        .w16(0)
        .w32(0).w32(0).w32(100).w32(100).w16(0).w32(5).w32(0).w32(0).w32(0).w32(1).w32(0).w32(0)
        .w32(0x00FFFFFF).w16(13).w16(0).w32(0).w16(0)
        .w16(0)
        .w32(0);
    // The storage is built in memory and passed straight to the loader, without a file.
    vx::CompoundStorage root;
    *root.CreateStream(kLblContentsStream) = b.b;
    CVxDoc d;
    UINT msg = 0;
    ASSERT_TRUE(LblLoadDocument(d, root, nullptr, &msg)) << msg;
    ASSERT_EQ(d.GetPageList()->GetCount(), 1);
    EXPECT_EQ(d.GetActivePage()->m_background.m_rect.right, 100);
    // A version 0 paper record stores no split, so the reader supplies 1.
    EXPECT_EQ(d.GetActivePage()->m_sheet.m_split, 1);
}

} // namespace
