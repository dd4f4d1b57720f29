// Embedded OLE objects and their client items: the lbl record byte for byte, both file forms
// keeping the item whole, damaged items, sizing from the cached extent and who frees what.
#include "docenv.h"
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxfile.h"
#include "vx/document/lbxoleobj.h"
#include "vx/document/vxdoc.h"
#include "vx/object/memfile.h"
#include "vx/storage/compound.h"
#include "vx/storage/zip.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// Builds the expected byte sequences for the comparisons below. Each writer returns the object
// itself, so a record reads as one chain in file order. Wider values are built from w8 with the
// low byte first, so w32(0x01020304) appends 04 03 02 01, whatever the byte order of the machine
// running the test.
struct Bytes {
    std::vector<BYTE> b;
    Bytes& w8(unsigned v) { b.push_back(BYTE(v)); return *this; }
    Bytes& w16(unsigned v) { return w8(v & 0xFF).w8((v >> 8) & 0xFF); }
    Bytes& w32(unsigned v) { return w16(v & 0xFFFF).w16(v >> 16); }
    // The length goes into a single byte, so this form suits short strings; w8 would cut a length
    // above 255 to its low eight bits. An empty string still adds its one zero byte.
    Bytes& astr(const std::string& s)
    {
        w8(unsigned(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // A new-class tag: 0xFFFF, schema, name length, name.
    Bytes& cls(const char* name, unsigned schema = 0)
    {
        // For "CVxItem" this gives 6 bytes of header and 7 of name, 13 in all, with no terminating
        // zero. The damage cases below count their offsets from this layout: the name length at
        // byte 4, the name from byte 6.
        w16(0xFFFF).w16(schema).w16(unsigned(std::strlen(name)));
        b.insert(b.end(), name, name + std::strlen(name));
        return *this;
    }
    Bytes& add(const std::vector<BYTE>& o) { b.insert(b.end(), o.begin(), o.end()); return *this; }
};

std::vector<BYTE> Contents(CMemFile& file)
{
    const auto n = size_t(file.GetLength());
    std::vector<BYTE> out(n);
    // Writing leaves the position at the end, so the file has to be rewound before it is read
    // back.
    file.SeekToBegin();
    // An empty file has nothing to read, and data() of an empty vector may be null.
    if (n)
        file.Read(out.data(), UINT(n));
    return out;
}

// The presentation stream of an item: clipboard format 3, no target device, content aspect,
// then the extent in HIMETRIC and four bytes of picture.
std::vector<BYTE> Presentation(int cx, int cy)
{
    // Eleven 32-bit values, 44 bytes. The extent sits at bytes 28 and 32, and the 4 after it is
    // the length of the picture bytes that follow.
    return Bytes().w32(0xFFFFFFFF).w32(3).w32(4).w32(1).w32(0xFFFFFFFF).w32(2).w32(0)
        .w32(unsigned(cx)).w32(unsigned(cy)).w32(4).w32(0x01020304).b;
}

// An item's storage as a server leaves it.
std::unique_ptr<vx::CompoundStorage> ItemStorage(int cx, int cy)
{
    auto s = std::make_unique<vx::CompoundStorage>();
    // The first and last bytes of the class id are set and differ, so an id that is lost, reversed
    // or cut short fails the comparison in ExpectSameStorage.
    vx::CompoundStorage::ClassId id{};
    id[0] = 0x12;
    id[15] = 0x34;
    s->SetClassId(id);
    *s->CreateStream(u"\x01Ole") = Bytes().w32(0x02000001).w32(0).w32(0).w32(0).b;
    *s->CreateStream(u"\x02OlePres000") = Presentation(cx, cy);
    *s->CreateStream(u"CONTENTS") = std::vector<BYTE>{'d', 'a', 't', 'a', 0, 0xFF};
    // The nested storage makes ExpectSameStorage recurse, so a copy or a file that keeps just the
    // top level is noticed.
    vx::CompoundStorage* inner = s->CreateStorage(u"Part");
    *inner->CreateStream(u"Inner") = std::vector<BYTE>{9, 8, 7};
    return s;
}

// Streams, storages and class ids compared whole.
void ExpectSameStorage(const vx::CompoundStorage& a, const vx::CompoundStorage& b, const std::string& where = "")
{
    // Equal counts, together with each entry of a being found in b, mean that b has no extra
    // entries; looking up the names one way is therefore enough.
    EXPECT_EQ(a.GetClassId(), b.GetClassId()) << where;
    ASSERT_EQ(a.Count(), b.Count()) << where;
    for (const auto& e : a.Enumerate()) {
        if (e.kind == vx::CompoundStorage::Kind::Stream) {
            // The null check must be an ASSERT because the next line dereferences the result. A
            // failed ASSERT leaves just this call: an outer level of the recursion, and the test
            // itself, carry on with the failure recorded.
            ASSERT_NE(b.OpenStream(e.name), nullptr) << where;
            EXPECT_EQ(*a.OpenStream(e.name), *b.OpenStream(e.name)) << where;
        } else {
            ASSERT_NE(b.OpenStorage(e.name), nullptr) << where;
            ExpectSameStorage(*a.OpenStorage(e.name), *b.OpenStorage(e.name), where);
        }
    }
}

std::vector<uint8_t> Member(const std::string& zip, const std::string& name)
{
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one. After a failure the caller still gets a vector, possibly empty,
    // so callers check its size before they index into it.
    vx::ZipReader r;
    EXPECT_TRUE(r.Open(zip).Ok());
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(r.ReadMember(name, 1 << 20, bytes).Ok());
    return bytes;
}

class O10OleItem : public ::testing::Test {
protected:
    // The code page and the archive version are set through free functions rather than on the
    // document, so they are in place before the document is made. The expected records below are
    // laid out for version 66.
    void SetUp() override
    {
        doctest::Prepare();
        vx::SetAnsiCodePage(1250);
        SetArchiveVersion(66);
        doc = std::make_unique<CVxDoc>();
    }
    // The version outlives the fixture's document, so it is put back for whatever test runs next.
    void TearDown() override { SetArchiveVersion(66); }

    // An OLE object on the active page with an embedded item of the given storage.
    CVxOleObj* AddOle(RECT r, std::unique_ptr<vx::CompoundStorage> storage, OLE_OBJTYPE type = OT_EMBEDDED)
    {
        // The object goes into the document's list first, then its item is made for the same
        // document and object, filled and attached. The caller gets a plain pointer to something
        // the document holds: to delete the object itself, a test has to Detach it first.
        auto* obj = new CVxOleObj(r);
        doc->AddObject(obj, FALSE, 0);
        auto* item = new CVxItem(doc.get(), obj);
        item->SetContent(type, DVASPECT_CONTENT, std::move(storage));
        obj->AttachItem(item);
        // This extent is fixed and does not follow the storage passed in. ItemStorage(100, 100),
        // for example, still gives an object with an extent of 2540 by 1270.
        obj->m_extent = SIZE{2540, 1270};
        obj->m_objectName = u"Logo";
        return obj;
    }
    static CVxOleObj* FirstOle(CVxDoc& d)
    {
        // GetNextObj moves pos on before the type is tested, so objects of other classes are
        // stepped over. The result is null when the list holds no OLE object, which the damage
        // cases rely on.
        CVxObjList* list = d.GetObjectList();
        for (POSITION pos = list->GetHeadPosition(); pos;)
            if (auto* o = dynamic_cast<CVxOleObj*>(list->GetNextObj(pos)))
                return o;
        return nullptr;
    }
    static int ItemCount(const CVxDoc& d) { return int(d.GetDocItems().size()); }
    void Detach(CVxObj* obj)
    {
        // Takes the object out of the list without freeing it; the test then deletes it. Deleting
        // it while still listed would leave the list with a dangling pointer. An object that is
        // not in the list is left alone.
        CVxObjList* list = doc->GetObjectList();
        if (POSITION pos = list->Find(obj))
            list->RemoveAt(pos);
    }
    std::u16string Path(const char* name) { return vx::WidePath(dir.path() + "/" + name); }

    std::unique_ptr<CVxDoc> doc;
    vx::test::TempDir dir;
};

TEST_F(O10OleItem, LblRecordByteForByte)
{
    CVxOleObj* obj = AddOle(RECT{10, 20, 300, 400}, ItemStorage(2540, 1270));
    // Three different values, so that two fields written in the wrong order show up: 3 appears
    // below as a 16-bit value, 5 and 9 as two neighbouring bytes.
    obj->m_attributeId = 3;
    obj->m_lock = 5;
    obj->m_anchor = 9;
    const DWORD number = obj->m_pClientItem->GetItemNumber();
    // The number is part of the record and also names the item's storage, "Embedding 1", so the
    // rest of the test depends on it being 1.
    ASSERT_EQ(number, 1u);

    vx::CompoundStorage root;
    CMemFile file;
    {
        // While this scope lives, an item written to the archive puts its storage into root
        // instead of into the stream. The block ends it before the second archive below, which
        // shows the other form.
        CVxItemStorageScope storages(&root);
        CArchive ar(&file, CArchive::store, 4096);
        ar.m_pDocument = doc.get();
        ar.WriteObject(obj);
        // The archive buffers its output, so it has to be closed before the file is read.
        ar.Close();
    }
    // Pen, brush, background colour and raster mode are taken from the object, so the test fixes
    // their place and width but not their default values. The colour is written with its top bit
    // set and its low 24 bits kept. The item's own fields after its class tag take 4 + 2 + 4 = 10
    // bytes.
    const Bytes expected = Bytes()
        .cls("CVxOleObj")
        // the common record at archive version 66 (the OLE object keeps the default style)
        .w32(10).w32(20).w32(300).w32(400)
        .w16(3)
        .w32(obj->m_logPen.lopnStyle).w32(obj->m_logPen.lopnWidth.x).w32(obj->m_logPen.lopnWidth.y)
        .w32(obj->m_logPen.lopnColor)
        .w32(obj->m_logBrush.lbStyle).w32(obj->m_logBrush.lbColor).w32(unsigned(obj->m_logBrush.lbHatch))
        .w32(0x80000000u | (obj->m_backColor & 0xFFFFFF))
        .w16(obj->m_ropMode).w16(0)
        .w32(0)
        .w16(6).w8(5).w8(9).w32(0)
        .astr("Logo").astr("")
        // version, extent
        .w16(0).w32(2540).w32(1270)
        // the item: its class, number, kind, aspect; the storage went to the root
        .cls("CVxItem")
        .w32(1).w16(OT_EMBEDDED).w32(DVASPECT_CONTENT);
    EXPECT_EQ(Contents(file), expected.b);
    const vx::CompoundStorage* stored = root.OpenStorage(u"Embedding 1");
    ASSERT_NE(stored, nullptr);
    ExpectSameStorage(*stored, *obj->m_pClientItem->GetStorage());
    // One entry in the root: the item's storage went there once and nothing else was put beside
    // it.
    EXPECT_EQ(root.Count(), 1u);

    // Outside a compound file (clipboard, lbx member) the storage follows in the stream.
    CMemFile plain;
    {
        CArchive ar(&plain, CArchive::store, 4096);
        ar.WriteObject(obj->m_pClientItem);
        ar.Close();
    }
    // The new archive has its own class table, so the item starts with its full class tag again,
    // not with a reference to an earlier one.
    const std::vector<BYTE> bytes = Contents(plain);
    const Bytes head = Bytes().cls("CVxItem").w32(1).w16(OT_EMBEDDED).w32(DVASPECT_CONTENT);
    // The head is 13 bytes of tag and 10 of fields, 23 in all. The check makes sure that the four
    // length bytes after it can be read.
    ASSERT_GT(bytes.size(), head.b.size() + 4);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + long(head.b.size())), head.b);
    const size_t at = head.b.size();
    // The length is put together low byte first. The casts to DWORD keep the shift by 24 out of
    // signed int, where a high byte of 0x80 or more would not fit.
    const DWORD n = DWORD(bytes[at]) | DWORD(bytes[at + 1]) << 8 | DWORD(bytes[at + 2]) << 16 | DWORD(bytes[at + 3]) << 24;
    // The length has to cover exactly the rest of the stream, so nothing may follow the storage.
    ASSERT_EQ(n, bytes.size() - at - 4);
    vx::CompoundStorage inline_;
    ASSERT_TRUE(vx::CompoundFile::Load(std::span<const uint8_t>(bytes.data() + at + 4, n), inline_, nullptr));
    ExpectSameStorage(inline_, *obj->m_pClientItem->GetStorage());
}

TEST_F(O10OleItem, LblToLblKeepsTheItem)
{
    // A link rather than an embedded item, so that a loader which just assumed the embedded kind
    // would fail the type check below.
    AddOle(RECT{100, 100, 820, 460}, ItemStorage(2540, 1270), OT_LINK);
    UINT msg = 0;
    ASSERT_TRUE(LblSaveDocument(*doc, Path("a.lbl").c_str(), nullptr, 0, &msg));
    vx::CompoundStorage first;
    ASSERT_TRUE(vx::CompoundFile::Load(dir.path() + "/a.lbl", first, nullptr));
    const std::vector<uint8_t> contents = *first.OpenStream(kLblContentsStream);
    // The document-item record: one item, given as a reference to the one its object wrote
    // (classes and objects count from 1: CVxOleObj, the object, CVxItem, the item).
    const Bytes tail = Bytes().w32(1).w16(4);
    // Guards the step back from the end in the next check. The tail is six bytes, 01 00 00 00 04
    // 00: a 32-bit count, then a 16-bit object index.
    ASSERT_GE(contents.size(), tail.b.size());
    EXPECT_EQ(std::vector<BYTE>(contents.end() - long(tail.b.size()), contents.end()), tail.b);

    CVxDoc back;
    ASSERT_TRUE(LblLoadDocument(back, Path("a.lbl").c_str(), nullptr, &msg));
    CVxOleObj* obj = FirstOle(back);
    ASSERT_NE(obj, nullptr);
    ASSERT_NE(obj->m_pClientItem, nullptr);
    CVxItem* item = obj->m_pClientItem;
    // The links must be rebuilt in both directions: the object points to its item, the item back
    // to the object and to the new document, not to the one that was saved.
    EXPECT_EQ(item->m_pOwner, obj);
    EXPECT_EQ(item->GetDocument(), &back);
    EXPECT_EQ(ItemCount(back), 1);
    EXPECT_EQ(item->GetType(), OT_LINK);
    EXPECT_EQ(item->GetItemNumber(), 1u);
    EXPECT_EQ(obj->m_extent.cx, 2540);
    EXPECT_EQ(obj->m_extent.cy, 1270);
    EXPECT_EQ(obj->m_objectName, CString(u"Logo"));
    ASSERT_NE(item->GetStorage(), nullptr);
    // Compared with a freshly built storage, not with the saved document's, so a change made to
    // the original while saving would not go unnoticed.
    ExpectSameStorage(*item->GetStorage(), *ItemStorage(2540, 1270));
    SIZE cached{};
    // AddOle sets no cached extent; these values match the ones in the storage's presentation
    // stream.
    ASSERT_TRUE(item->GetCachedExtent(&cached));
    EXPECT_EQ(cached.cx, 2540);
    EXPECT_EQ(cached.cy, 1270);

    ASSERT_TRUE(LblSaveDocument(back, Path("b.lbl").c_str(), nullptr, 0, &msg));
    vx::CompoundStorage second;
    ASSERT_TRUE(vx::CompoundFile::Load(dir.path() + "/b.lbl", second, nullptr));
    // Saving what was loaded must give the same contents stream byte for byte, so loading may
    // neither renumber the item nor lose a field. The item's storage is outside this stream and is
    // compared on its own.
    EXPECT_EQ(*second.OpenStream(kLblContentsStream), contents);
    ASSERT_NE(second.OpenStorage(u"Embedding 1"), nullptr);
    ExpectSameStorage(*second.OpenStorage(u"Embedding 1"), *first.OpenStorage(u"Embedding 1"));
}

TEST_F(O10OleItem, LbxToLblToLbxKeepsTheMemberByteForByte)
{
    AddOle(RECT{100, 200, 820, 560}, ItemStorage(2540, 1270));
    UINT msg = 0;
    const std::string lbx1 = dir.path() + "/one.lbx";
    ASSERT_TRUE(LbxSaveDocument(doc.get(), CString(lbx1.c_str()), nullptr, 0, &msg));
    const std::vector<uint8_t> member = Member(lbx1, "Object0");
    // The member is the item as an archive object, its storage in the stream.
    const Bytes head = Bytes().cls("CVxItem").w32(1).w16(OT_EMBEDDED).w32(DVASPECT_CONTENT);
    // Twelve bytes beyond the head: four for the storage's length and the eight of the compound
    // file signature checked below.
    ASSERT_GT(member.size(), head.b.size() + 12);
    EXPECT_EQ(std::vector<BYTE>(member.begin(), member.begin() + long(head.b.size())), head.b);
    EXPECT_TRUE(vx::CompoundFile::HasSignature(std::span<const uint8_t>(member.data() + head.b.size() + 4, 8)));

    CVxDoc fromLbx;
    ASSERT_TRUE(LbxLoadDocument(&fromLbx, CString(lbx1.c_str()), nullptr, &msg));
    ASSERT_NE(FirstOle(fromLbx), nullptr);
    ASSERT_NE(FirstOle(fromLbx)->m_pClientItem, nullptr);
    // A member that was read as an item is not kept as raw bytes as well. The test of members that
    // are no item shows the opposite case, with m_itemData filled and no item.
    EXPECT_TRUE(FirstOle(fromLbx)->m_itemData.empty());
    ASSERT_TRUE(LblSaveDocument(fromLbx, Path("mid.lbl").c_str(), nullptr, 0, &msg));

    CVxDoc fromLbl;
    ASSERT_TRUE(LblLoadDocument(fromLbl, Path("mid.lbl").c_str(), nullptr, &msg));
    ASSERT_NE(FirstOle(fromLbl), nullptr);
    ASSERT_NE(FirstOle(fromLbl)->m_pClientItem, nullptr);
    const std::string lbx2 = dir.path() + "/two.lbx";
    ASSERT_TRUE(LbxSaveDocument(&fromLbl, CString(lbx2.c_str()), nullptr, 0, &msg));
    // Equality after both conversions needs the item number, kind and aspect to survive the lbl
    // file, and the storage to be written the same way each time.
    EXPECT_EQ(Member(lbx2, "Object0"), member);
}

// Damaged items never crash and never leave half-read items in the document.
TEST_F(O10OleItem, DamagedItemsInLblAreRefusedWhole)
{
    AddOle(RECT{10, 10, 200, 200}, ItemStorage(100, 100));
    UINT msg = 0;
    ASSERT_TRUE(LblSaveDocument(*doc, Path("good.lbl").c_str(), nullptr, 0, &msg));
    vx::CompoundStorage good;
    ASSERT_TRUE(vx::CompoundFile::Load(dir.path() + "/good.lbl", good, nullptr));
    const std::vector<uint8_t> contents = *good.OpenStream(kLblContentsStream);
    const Bytes itemTag = Bytes().cls("CVxItem");
    // The damage is placed relative to the item's class tag, which is searched for, so the cases
    // do not depend on how long the records before it are.
    const auto found = std::search(contents.begin(), contents.end(), itemTag.b.begin(), itemTag.b.end());
    ASSERT_NE(found, contents.end());
    const size_t at = size_t(found - contents.begin());
    // From here the number takes bytes 0 to 3, the kind 4 and 5 and the aspect 6 to 9; the item
    // ends at record + 10.
    const size_t record = at + itemTag.b.size(); // number, kind, aspect

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The cut at record + 5 falls inside the two-byte kind. The class change shortens the name
    // length from 7 to 6 and erases the spare byte at + 12, so the tag stays well formed and just
    // the class is wrong. The count case drops the six-byte tail and ends the stream with a count
    // of 0x7FFFFFFF and no items behind it.
    const Case cases[] = {
        {"the stream ends inside the item", [&](std::vector<uint8_t>& c) { c.resize(record + 5); }},
        {"an item of another class", [&](std::vector<uint8_t>& c) { std::memcpy(&c[at + 6], "CVxObj\0", 7); c[at + 4] = 6; c.erase(c.begin() + long(at + 12)); }},
        {"an unknown kind of item", [&](std::vector<uint8_t>& c) { c[record + 4] = 9; }},
        {"an item count beyond the stream", [&](std::vector<uint8_t>& c) { c.resize(c.size() - 6); c.insert(c.end(), {0xFF, 0xFF, 0xFF, 0x7F}); }},
        {"the item listed again for a second owner",
         [&](std::vector<uint8_t>& c) {
             // A second object naming the same item: the object list counts two, the copy
             // refers to the first object's item (index 4) as its item.
             const Bytes head = Bytes().cls("CVxOleObj");
             const auto obj = std::search(c.begin(), c.end(), head.b.begin(), head.b.end());
             ASSERT_NE(obj, c.end());
             const size_t start = size_t(obj - c.begin());
             // Copies the first object's fields from just after its class tag up to the tag of its
             // item. With a class reference in front and an item reference behind, they form a
             // complete second object.
             std::vector<uint8_t> second(c.begin() + long(start + head.b.size()), c.begin() + long(at));
             second.insert(second.begin(), {0x01, 0x80}); // CVxOleObj by its class index
             second.insert(second.end(), {0x04, 0x00});  // the first object's item
             // The copy must come after the first item, because an archive reference can name just
             // what has been read already. The index 4 in the tail stays right, since the second
             // object gets a later index.
             const size_t afterItem = record + 10;
             c.insert(c.begin() + long(afterItem), second.begin(), second.end());
             // The low byte of the count that stands directly before the first object's tag.
             // Without raising it, the loader would take the second object's bytes for the next
             // part of the document.
             c[start - 2] = 2; // the object count
         }},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bytes(contents);
        k.damage(bytes);
        vx::CompoundStorage damaged;
        *damaged.CreateStream(kLblContentsStream) = bytes;
        // The storage is copied whole, so the damage to the stream is the one reason for the
        // refusal.
        OleCopyStorage(*good.OpenStorage(u"Embedding 1"), *damaged.CreateStorage(u"Embedding 1"));
        CVxDoc d;
        // A refused file must also leave the document empty: neither the item nor its object may
        // stay behind, even when they were read before the fault was met, as in the cases with a
        // bad item count or a second owner.
        EXPECT_FALSE(LblLoadDocument(d, damaged, nullptr, &msg)) << k.what;
        EXPECT_EQ(ItemCount(d), 0) << k.what;
        EXPECT_EQ(FirstOle(d), nullptr) << k.what;
    }

    // A file without the item's storage still gives the object its item, without storage.
    vx::CompoundStorage bare;
    *bare.CreateStream(kLblContentsStream) = contents;
    CVxDoc d;
    ASSERT_TRUE(LblLoadDocument(d, bare, nullptr, &msg));
    ASSERT_NE(FirstOle(d), nullptr);
    ASSERT_NE(FirstOle(d)->m_pClientItem, nullptr);
    EXPECT_EQ(FirstOle(d)->m_pClientItem->GetStorage(), nullptr);
    EXPECT_EQ(ItemCount(d), 1);
}

TEST_F(O10OleItem, LbxMembersThatAreNoItemAreKeptAsTheyStand)
{
    AddOle(RECT{100, 200, 820, 560}, ItemStorage(2540, 1270));
    UINT msg = 0;
    const std::string lbx = dir.path() + "/one.lbx";
    ASSERT_TRUE(LbxSaveDocument(doc.get(), CString(lbx.c_str()), nullptr, 0, &msg));
    const std::vector<uint8_t> member = Member(lbx, "Object0");
    // Here just the widths matter: 13 + 4 + 2 + 4 = 23, the offset of the storage's length. The
    // storage itself starts at 27.
    const size_t storageAt = Bytes().cls("CVxItem").w32(1).w16(2).w32(1).b.size();

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> trailing(member);
    trailing.push_back(0);
    // The length field is left alone, so it now promises ten bytes more than the member has.
    std::vector<uint8_t> cut(member.begin(), member.begin() + long(member.size() - 10));
    std::vector<uint8_t> notCompound(member);
    // Flips the first byte of the signature while the lengths stay correct, so the content of the
    // storage has to be checked, not just its size.
    notCompound[storageAt + 4] ^= 0xFF;
    std::vector<uint8_t> huge(member.begin(), member.begin() + long(storageAt));
    // A length of 2147483647 with nothing behind it; it has to be compared with what is left in
    // the member before it is used.
    huge.insert(huge.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    const Case cases[] = {
        {"bytes after the item", trailing},
        {"a storage cut short", cut},
        {"a storage that is no compound file", notCompound},
        {"a storage larger than the member", huge},
        {"no item at all", {'o', 'k'}},
    };
    for (const Case& k : cases) {
        // The package again, with the damaged member in place of the good one.
        vx::ZipReader r;
        ASSERT_TRUE(r.Open(lbx).Ok());
        vx::ZipWriter w;
        for (const auto& m : r.Members()) {
            std::vector<uint8_t> data;
            ASSERT_TRUE(r.ReadMember(m.name, 1 << 20, data).Ok());
            w.AddBuffer(m.name, m.name == "Object0" ? k.bytes : data);
        }
        const std::string path = dir.path() + "/damaged.lbx";
        ASSERT_TRUE(w.Write(path).Ok());
        CVxDoc d;
        // Unlike the lbl loader, which refuses the whole file, the lbx loader accepts it: the
        // object stays, has no item, and holds the member's bytes unchanged in m_itemData.
        ASSERT_TRUE(LbxLoadDocument(&d, CString(path.c_str()), nullptr, &msg)) << k.what;
        CVxOleObj* obj = FirstOle(d);
        ASSERT_NE(obj, nullptr) << k.what;
        EXPECT_EQ(obj->m_pClientItem, nullptr) << k.what;
        EXPECT_EQ(ItemCount(d), 0) << k.what;
        EXPECT_EQ(obj->m_itemData, k.bytes) << k.what;
        // Nothing of it is lost in the next lbx save; an lbl save has no item to carry.
        const std::string again = dir.path() + "/again.lbx";
        ASSERT_TRUE(LbxSaveDocument(&d, CString(again.c_str()), nullptr, 0, &msg));
        EXPECT_EQ(Member(again, "Object0"), k.bytes) << k.what;
    }
}

// Extents are in HIMETRIC, 2540 to the inch, and an inch is 720 units of the rectangle, so 2540 by
// 1270 becomes 720 by 360. In each case the top left corner stays where it is.
TEST_F(O10OleItem, SizingFromTheCachedExtent)
{
    struct Case {
        const char* what;
        RECT rect;
        SIZE oldExtent;
        SIZE cached;
        bool inPlace;
        BOOL result;
        RECT expected;
    };
    // Fitting happens when both sides are too large: in a 360 by 300 object, 720 by 360 is halved
    // to 360 by 180. At 360 by 360 the height fits, so the full size is used. A later change
    // scales each axis by new over old extent: 720 * 5080 / 2540 = 1440 and 360 * 635 / 1270 =
    // 180. An old extent of 0 cannot be divided by, so that axis takes the converted size.
    const Case cases[] = {
        {"first sizing of an empty rectangle", {100, 100, 100, 100}, {0, 0}, {2540, 1270}, false, TRUE, {100, 100, 820, 460}},
        {"first sizing fitted into a smaller object", {100, 100, 460, 400}, {0, 0}, {2540, 1270}, false, TRUE, {100, 100, 460, 280}},
        {"first sizing not fitted when one side fits", {100, 100, 460, 460}, {0, 0}, {2540, 1270}, false, TRUE, {100, 100, 820, 460}},
        {"first sizing of an inverted rectangle", {460, 100, 100, 400}, {0, 0}, {2540, 1270}, false, TRUE, {460, 100, 1180, 460}},
        {"a server change scales the rectangle", {100, 100, 820, 460}, {2540, 1270}, {5080, 635}, false, TRUE, {100, 100, 1540, 280}},
        {"in place the rectangle stays", {100, 100, 820, 460}, {2540, 1270}, {5080, 635}, true, TRUE, {100, 100, 820, 460}},
        {"an axis without an old extent takes the new size", {100, 100, 820, 460}, {2540, 0}, {2540, 2540}, false, TRUE, {100, 100, 820, 820}},
        {"the same extent changes nothing", {100, 100, 820, 460}, {2540, 1270}, {2540, 1270}, false, FALSE, {100, 100, 820, 460}},
    };
    for (const Case& k : cases) {
        // The object lives for one round of the loop while its item belongs to the document, so
        // each round leaves an item without owner behind in the document.
        CVxOleObj obj(k.rect);
        auto* item = new CVxItem(doc.get(), &obj);
        item->SetContent(OT_EMBEDDED, DVASPECT_CONTENT, nullptr);
        obj.AttachItem(item);
        obj.m_extent = k.oldExtent;
        item->SetCachedExtent(k.cached);
        if (k.inPlace)
            item->OnActivate();
        EXPECT_EQ(item->IsInPlaceActive(), k.inPlace ? TRUE : FALSE) << k.what;
        EXPECT_EQ(item->UpdateObjectFromExtent(), k.result) << k.what;
        EXPECT_EQ(obj.m_rect, k.expected) << k.what;
        // The object takes over the new extent in each case, also in place, where the rectangle
        // stays. The next change is then scaled from the right base.
        EXPECT_EQ(obj.m_extent.cx, k.cached.cx) << k.what;
        EXPECT_EQ(obj.m_extent.cy, k.cached.cy) << k.what;
    }

    // Without a cached extent the size stays; a change notice from the server sizes it.
    CVxOleObj obj(RECT{0, 0, 10, 10});
    auto* item = new CVxItem(doc.get(), &obj);
    obj.AttachItem(item);
    EXPECT_FALSE(item->UpdateObjectFromExtent());
    EXPECT_EQ(obj.m_rect, (RECT{0, 0, 10, 10}));
    item->SetCachedExtent(SIZE{254, 127});
    // The notice leads to the same first sizing: 254 by 127 is 72 by 36 units, too large both ways
    // for 10 by 10, so it is scaled by 10/72 to 10 by 5.
    item->OnChange(OLE_CHANGED, 0);
    EXPECT_EQ(obj.m_rect, (RECT{0, 0, 10, 5}));
    // The item's position comes from an empty owner after sizing it.
    CVxOleObj empty(RECT{5, 5, 5, 5});
    auto* second = new CVxItem(doc.get(), &empty);
    empty.AttachItem(second);
    second->SetCachedExtent(SIZE{2540, 2540});
    CRect pos;
    // Asking for the position sizes the empty owner first, since an empty rectangle would be of no
    // use to the server: 5 + 720 = 725 on both axes.
    second->OnGetItemPosition(pos);
    EXPECT_EQ(RECT(pos), (RECT{5, 5, 725, 725}));
}

TEST_F(O10OleItem, OwnerAndItemLetGoOfEachOther)
{
    // The object goes first: its item stays with the document, blank and without owner, and
    // is no longer written with it.
    CVxOleObj* obj = AddOle(RECT{0, 0, 100, 100}, ItemStorage(10, 10));
    CVxItem* item = obj->m_pClientItem;
    Detach(obj);
    delete obj;
    EXPECT_EQ(item->m_pOwner, nullptr);
    EXPECT_EQ(ItemCount(*doc), 1);
    EXPECT_TRUE(item->IsBlank());
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 4096);
        LblSerializeDocumentItems(ar, *doc);
        ar.Close();
    }
    // Four zero bytes, a count of 0, although the document still holds one item. The count written
    // is that of the items worth saving, not the length of the document's list.
    EXPECT_EQ(Contents(file), Bytes().w32(0).b);

    // The item goes first: the object forgets it.
    obj = AddOle(RECT{0, 0, 100, 100}, ItemStorage(10, 10));
    // The pointer in the object is cleared from the item's side; otherwise the object, still in
    // the document, would later reach for freed memory.
    delete obj->m_pClientItem;
    EXPECT_EQ(obj->m_pClientItem, nullptr);
    EXPECT_FALSE(obj->HasItem());

    // Delete takes the item out of the document with the object.
    obj = AddOle(RECT{0, 0, 100, 100}, ItemStorage(10, 10));
    // Compared with the count before, not with zero, because the blank item from the first part is
    // still in the document.
    const int before = ItemCount(*doc);
    Detach(obj);
    obj->Delete();
    EXPECT_EQ(ItemCount(*doc), before - 1);

    // A clone gets its own item on the same document, with a copy of the storage.
    obj = AddOle(RECT{0, 0, 100, 100}, ItemStorage(10, 10), OT_LINK);
    obj->m_objectName = u"Copy me";
    // The clone is not added to the document's object list, so the test owns it. It goes at the
    // end of the test body, before the fixture's document.
    std::unique_ptr<CVxOleObj> copy(static_cast<CVxOleObj*>(obj->Clone()));
    ASSERT_NE(copy->m_pClientItem, nullptr);
    EXPECT_NE(copy->m_pClientItem, obj->m_pClientItem);
    EXPECT_EQ(copy->m_pClientItem->m_pOwner, copy.get());
    EXPECT_EQ(copy->m_pClientItem->GetDocument(), doc.get());
    // The numbers must differ because they name the storages in an lbl file; two items with the
    // same number would claim the same "Embedding" entry.
    EXPECT_NE(copy->m_pClientItem->GetItemNumber(), obj->m_pClientItem->GetItemNumber());
    EXPECT_EQ(copy->m_pClientItem->GetType(), OT_LINK);
    // Different pointers with equal content: the storage is copied, not shared, so either item can
    // go first.
    EXPECT_NE(copy->m_pClientItem->GetStorage(), obj->m_pClientItem->GetStorage());
    ExpectSameStorage(*copy->m_pClientItem->GetStorage(), *obj->m_pClientItem->GetStorage());
    EXPECT_EQ(copy->m_objectName, CString(u"Copy me"));
    EXPECT_EQ(copy->m_extent.cx, 2540);

    // Rectangles are stored normalised; the same one is no change.
    EXPECT_TRUE(copy->SetRect(RECT{50, 60, 10, 20}));
    EXPECT_EQ(copy->m_rect, (RECT{10, 20, 50, 60}));
    EXPECT_FALSE(copy->SetRect(RECT{10, 20, 50, 60}));
    // The document, going last, frees the items still attached.
}

} // namespace
