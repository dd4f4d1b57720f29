/*
 * Saves documents as label files and reads them back, feeds hand-built contents streams to the
 * loader, and passes objects through the clip stream in memory. A small box class stands in for
 * real objects and reports the archive version it was stored or read at. That version is
 * process-wide state, so the tests check that each save or load puts it back, on failure too. The
 * box class's static switch makes a save fail halfway. The fixture resets switch, version and code
 * page before each test.
 */
#include "docenv.h"
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/document/lblfile.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vxdoc.h"
#include "vx/object/memfile.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// A label object that stores its rectangle, standing in for the object kinds.
class L10BoxObj : public CVxObj {
    DECLARE_SERIAL(L10BoxObj)
public:
    // Reading creates the box through this constructor; Serialize then fills in the rectangle.
    L10BoxObj() = default;
    explicit L10BoxObj(const RECT& r) : CVxObj(r) {}
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            if (failOnStore)
                AfxThrowArchiveException(CArchiveException::genericException);
            // The base class is not called, so these four ints are the whole record. The reading
            // branch must take them in the same order.
            ar << int(m_rect.left) << int(m_rect.top) << int(m_rect.right) << int(m_rect.bottom);
            seenVersion = GetArchiveVersion();
        } else {
            int l, t, r, b;
            ar >> l >> t >> r >> b;
            m_rect = {l, t, r, b};
            seenVersion = GetArchiveVersion();
        }
    }
    // Static, because a test cannot reach the box that the loader creates, and a save must be able
    // to fail without knowing which box is being stored.
    static inline bool failOnStore = false;
    static inline DWORD seenVersion = 0;
};
IMPLEMENT_SERIAL(L10BoxObj, CVxObj, 0)

// Serializable, but no label object.
class L10Stranger : public CObject {
    DECLARE_SERIAL(L10Stranger)
public:
    // Nothing is stored, as only the class name matters: the archive can look it up, but the class
    // does not derive from CVxObj.
    void Serialize(CArchive&) override {}
};
IMPLEMENT_SERIAL(L10Stranger, CObject, 0)

namespace {

std::u16string U(const CString& s) { return std::u16string(s.GetString()); }

class L10Lbl : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::Prepare();
        vx::SetAnsiCodePage(1250);
        L10BoxObj::failOnStore = false;
        SetArchiveVersion(66);
        doc = std::make_unique<CVxDoc>();
    }
    void TearDown() override { L10BoxObj::failOnStore = false; }
    std::u16string Path(const char* name) { return vx::WidePath(dir.path() + "/" + name); }
    // The box goes to the current page, so a box added after AddPage lands on the new page. The
    // document takes over the object.
    void AddBox(CVxDoc& d, RECT r) { d.AddObject(new L10BoxObj(r), FALSE, 0); }
    vx::test::TempDir dir;
    std::unique_ptr<CVxDoc> doc;
};

TEST_F(L10Lbl, SavedLabelReadsBack)
{
    doc->m_userFields.AddTail(CString(u"Customer"));
    doc->GetActivePage()->m_name = u"Front";
    AddBox(*doc, {10, 20, 300, 400});
    AddBox(*doc, {5, 5, 5, 5}); // empty and unbound: not stored
    CLayoutPage* back = doc->GetPageList()->AddPage(nullptr, FALSE);
    ASSERT_NE(back, nullptr);
    back->m_name = u"Back";
    AddBox(*doc, {1, 2, 3, 4});
    // AddPage made the second page current. Going back to the first makes the check for "Front"
    // prove that the current page is stored, not just the last one added.
    doc->GetPageList()->SetCurrentPage(doc->GetPageList()->GetAt(0));
    CSummaryInfo summary;
    summary.SetTitle(u"Shelf");
    SetArchiveVersion(80); // whatever the clipboard did: lbl goes out at 66
    UINT msg = 0;
    ASSERT_TRUE(LblSaveDocument(*doc, Path("a.lbl").c_str(), &summary, 0, &msg));
    EXPECT_EQ(L10BoxObj::seenVersion, 66u);
    // The box saw 66 while it was stored, yet the caller's 80 is in force again after the save.
    EXPECT_EQ(GetArchiveVersion(), 80u);
    SetArchiveVersion(66);
    EXPECT_TRUE(vx::CompoundFile::HasSignature(dir.path() + "/a.lbl"));

    CVxDoc read;
    CSummaryInfo readSummary;
    ASSERT_TRUE(LblLoadDocument(read, Path("a.lbl").c_str(), &readSummary, &msg));
    ASSERT_EQ(read.GetPageList()->GetCount(), 2);
    EXPECT_EQ(U(read.GetPageList()->GetCurrentPage()->m_name), u"Front");
    EXPECT_EQ(U(read.GetPageList()->GetAt(1)->m_name), u"Back");
    CVxObjList& front = read.GetPageList()->GetAt(0)->m_objects;
    // Two boxes were added to this page, but the one at 5, 5, 5, 5 has no width or height and was
    // left out.
    ASSERT_EQ(front.GetCount(), 1);
    EXPECT_EQ(front.GetHead() != nullptr, true);
    const RECT r = static_cast<CVxObj*>(front.GetHead())->m_rect;
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 400);
    EXPECT_EQ(read.GetPageList()->GetAt(1)->m_objects.GetCount(), 1);
    ASSERT_EQ(read.m_userFields.GetCount(), 1);
    EXPECT_EQ(U(read.m_userFields.GetHead()), u"Customer");
    EXPECT_EQ(U(readSummary.GetTitle()), u"Shelf");
}

TEST_F(L10Lbl, CurrentPageOnlyAndUnknownCurrentName)
{
    doc->GetActivePage()->m_name = u"One";
    doc->GetPageList()->AddPage(nullptr, FALSE)->m_name = u"Two";
    UINT msg = 0;
    // "Two" is current because it was added last, so the flag leaves "One" out of the file.
    ASSERT_TRUE(LblSaveDocument(*doc, Path("b.lbl").c_str(), nullptr, LBL_SAVE_CURRENT_PAGE, &msg));
    CVxDoc read;
    ASSERT_TRUE(LblLoadDocument(read, Path("b.lbl").c_str(), nullptr, &msg));
    ASSERT_EQ(read.GetPageList()->GetCount(), 1);
    EXPECT_EQ(U(read.GetPageList()->GetCurrentPage()->m_name), u"Two");
}

// Builds a contents stream by hand.
struct Bytes {
    std::vector<BYTE> b;
    // Low byte first: 0x5658 becomes 58 56.
    Bytes& w16(unsigned v) { b.push_back(BYTE(v)); b.push_back(BYTE(v >> 8)); return *this; }
    // Low word first, so 0xFFFFFF becomes FF FF FF 00.
    Bytes& w32(unsigned v) { w16(v & 0xFFFF); return w16(v >> 16); }
    // One length byte precedes the text: "P" becomes 01 50 and an empty string a single 00. The
    // text must therefore stay below 256 bytes.
    Bytes& str(const char* s)
    {
        b.push_back(BYTE(std::strlen(s)));
        b.insert(b.end(), s, s + std::strlen(s));
        return *this;
    }
    Bytes& raw(const char* s) { b.insert(b.end(), s, s + std::strlen(s)); return *this; }
};

BOOL LoadContents(CVxDoc& d, const std::vector<BYTE>& contents, UINT& msg)
{
    // The storage lives in memory and holds the contents stream alone, so no file is needed and no
    // summary is read.
    vx::CompoundStorage root;
    *root.CreateStream(kLblContentsStream) = contents;
    return LblLoadDocument(d, root, nullptr, &msg);
}

TEST_F(L10Lbl, DamagedRecordsAreRefusedWithTheirMessage)
{
    auto header = [](unsigned version) { return Bytes().w16(0x5658).w16(version); };
    // Version 0x0400 body: database flag, page name, one page of the given class tag.
    auto pageWith = [](Bytes b, const char* cls) {
        b.w16(0).str("P").w32(1).w32(0).w32(0).w32(0).w32(0).str("1");
        // Each page opens with the same mark as the file. The "page mark" case puts 0x1111 here
        // instead.
        b.w16(0x5658).w16(1).str("").str("P");
        // Paper of version 0, no cut lines, a background of the older form.
        b.w16(0).w32(720).w16(2).w32(680).w32(1984).w32(0).w32(0).w32(0).w32(0).w16(2);
        b.w32(0xFFFFFF).w32(0).w32(0).w32(0).str("");
        b.w32(0).w16(0);
        b.w32(0).w32(0).w32(10).w32(10).w16(0).w32(5).w32(0).w32(0).w32(0).w32(1).w32(0).w32(0);
        b.w32(0xFFFFFF).w16(13).w16(0).w32(0).w16(0);
        // One object, written as the archive writes a class it meets for the first time: tag
        // 0xFFFF, schema 0, the length of the name, then the name without a terminator.
        b.w16(1).w16(0xFFFF).w16(0).w16(unsigned(std::strlen(cls))).raw(cls);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        UINT msg;
    };
    // Three messages are told apart: 61877 for a wrong mark, version or page count, 61878 for a
    // class that cannot be a label object, 61697 for a stream that ends too soon. In the object
    // count case the empty class name makes the last four words 8 bytes; they are cut off and
    // replaced by 0xFFFF, which announces a 32-bit count, and a count no stream could satisfy.
    const std::vector<Case> cases = {
        {"unknown version", header(0x0410).b, 61877},
        {"wrong mark", Bytes().w16(0x1234).w16(0x0420).b, 61877},
        {"page mark", Bytes(header(0x0400)).w16(0).str("P").w32(1).w32(0).w32(0).w32(0).w32(0).str("1").w16(0x1111).w16(1).str("").str("P").b, 61877},
        {"class no label object", pageWith(header(0x0400), "L10Stranger").b, 61878},
        {"unknown class", pageWith(header(0x0400), "NoSuchObj").b, 61878},
        {"object count past stream", [&] { Bytes b = pageWith(header(0x0400), ""); b.b.resize(b.b.size() - 8); return b.w16(0xFFFF).w32(0x7FFFFFFF).b; }(), 61697},
        {"page count huge", Bytes(header(0x0400)).w16(0).str("P").w32(0x7FFFFFFF).w32(0).w32(0).w32(0).w32(0).b, 61877},
        {"truncated", header(0x0420).b, 61697},
    };
    for (const auto& c : cases) {
        CVxDoc d;
        UINT msg = 0;
        EXPECT_FALSE(LoadContents(d, c.bytes, msg)) << c.what;
        EXPECT_EQ(msg, c.msg) << c.what;
        // A refused load still leaves the document with one page, even where the stream announced
        // a huge number of them.
        EXPECT_EQ(d.GetPageList()->GetCount(), 1) << c.what;
        EXPECT_EQ(GetArchiveVersion(), 66u) << c.what;
    }
}

TEST_F(L10Lbl, FailingSaveKeepsOldFile)
{
    const std::string target = dir.path() + "/keep.lbl";
    vx::test::WriteAll(target, "old contents");
    AddBox(*doc, {1, 1, 50, 50});
    L10BoxObj::failOnStore = true;
    UINT msg = 0;
    EXPECT_FALSE(LblSaveDocument(*doc, vx::WidePath(target).c_str(), nullptr, 0, &msg));
    EXPECT_EQ(msg, 61698u);
    // The box threw in the middle of the save, so the target must not be touched before everything
    // has been written.
    EXPECT_EQ(vx::test::ReadAll(target), "old contents");
    L10BoxObj::failOnStore = false;
    // The box stores normally again; this time the folder "none" does not exist, and the message
    // is the same.
    EXPECT_FALSE(LblSaveDocument(*doc, vx::WidePath(dir.path() + "/none/x.lbl").c_str(), nullptr, 0, &msg));
    EXPECT_EQ(msg, 61698u);
}

TEST_F(L10Lbl, ClipStreamSchemasAndVersion)
{
    AddBox(*doc, {0, 0, 10, 10});
    struct Case {
        DWORD version;
        WORD schema;
        DWORD seen;
    };
    for (const Case c : {Case{80, 80, 80}, Case{64, 64, 66}, Case{0, 64, 66}}) {
        CMemFile file;
        // A null list stores the document's objects, with the wanted version in the high word. The
        // later call with 1 and a list reads them back.
        LblSerializeClipObjects(*doc, &file, c.version << 16, nullptr);
        EXPECT_EQ(GetArchiveVersion(), 66u);
        file.SeekToBegin();
        BYTE head[3] = {};
        file.Read(head, 3);
        // Version 80 is written as schema 80; both 64 and 0 give schema 64, whose objects are
        // handled at version 66.
        EXPECT_EQ(head[0] | (head[1] << 8), c.schema);
        file.SeekToBegin();
        CVxObjList list;
        LblSerializeClipObjects(*doc, &file, 1, &list);
        // Storing set this value too, but the read came last, so it is the reader's version that
        // is checked.
        EXPECT_EQ(L10BoxObj::seenVersion, c.seen);
        ASSERT_EQ(list.GetCount(), 1);
        delete static_cast<CVxObj*>(list.GetHead());
    }
    // The neighbours of the two accepted schemas, 64 and 80. The rest of the stream is a
    // well-formed empty list, so only the schema can be the reason for the refusal.
    for (unsigned schema : {65u, 79u, 81u}) {
        CMemFile file;
        const auto bytes = Bytes().w16(schema).str("").w16(0).b;
        file.Write(bytes.data(), UINT(bytes.size()));
        file.SeekToBegin();
        CVxObjList list;
        SetArchiveVersion(66);
        try {
            LblSerializeClipObjects(*doc, &file, 1, &list);
            ADD_FAILURE() << schema;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
        }
        // The exception left the function early, and the version must be restored on that path as
        // well.
        EXPECT_EQ(GetArchiveVersion(), 66u);
    }
}

} // namespace
