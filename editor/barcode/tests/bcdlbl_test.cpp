// The barcode's lbl record through the archive, byte for byte, and the oldest record layout.
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/document/lblfile.h"
#include "vx/document/vxdoc.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds expected or input records by hand, low byte first: w16(0x0102) appends 02 01, and w32
// appends its low word before its high one. Each writer returns the object itself, so a record
// reads as one chain in file order.
struct Bytes {
    std::vector<BYTE> b;
    Bytes& w8(unsigned v) { b.push_back(BYTE(v)); return *this; }
    Bytes& w16(unsigned v) { return w8(v & 0xFF).w8((v >> 8) & 0xFF); }
    Bytes& w32(unsigned v) { return w16(v & 0xFFFF).w16(v >> 16); }
    // Narrow string: a one-byte length, the bytes.
    Bytes& astr(const std::string& s)
    {
        // The length goes through a BYTE cast, so this form holds for strings of up to 255 bytes;
        // the records built here use four at most.
        w8(unsigned(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& add(const std::vector<BYTE>& o) { b.insert(b.end(), o.begin(), o.end()); return *this; }
};

// Copies out the whole memory file. Writing leaves the position at the end, so it has to go back
// to the start before the read.
std::vector<BYTE> Contents(CMemFile& file)
{
    const auto n = size_t(file.GetLength());
    std::vector<BYTE> out(n);
    file.SeekToBegin();
    file.Read(out.data(), UINT(n));
    return out;
}

// Runs the callback against a storing archive and returns the bytes it produced. The archive
// buffers up to 4096 bytes, so it is closed before the file is read; otherwise a short record
// could still sit in the buffer and the result would come out empty.
template <class F>
std::vector<BYTE> Store(F write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 4096);
        write(ar);
        ar.Close();
    }
    return Contents(file);
}

class BcdLblTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The code page, the archive version and the message box script outlive a single test, so
        // both hooks set all three. Tests start in the newer form, 80, and those that need the
        // older one switch to 66 themselves.
        ASSERT_TRUE(vx::SetAnsiCodePage(1250));
        SetArchiveVersion(80);
        // A document made without printers asks; once an earlier test has made the
        // application and shown real boxes again, that box would wait for a user.
        vx::ScriptMessageBoxes({});
    }
    void TearDown() override
    {
        // Undoes what a test body may have changed on the way, such as code page 932 in the legacy
        // conversion test, even when an assertion ended it early.
        SetArchiveVersion(66);
        vx::SetAnsiCodePage(1250);
        vx::ScriptMessageBoxes({}, false);
    }

    // The object's own record, after the common part of a default object.
    static std::vector<BYTE> OwnRecord(CBcdObj& b)
    {
        // The common part is cut off by length alone: a default object's base record is stored and
        // that many bytes are dropped from the front of b's. This holds as long as b's common part
        // is as long as a default one, so tests change barcode fields only. Both stores use the
        // archive version in force, so the helper also works after a switch to 66.
        CBcdObj plain;
        const std::vector<BYTE> common = Store([&](CArchive& ar) { plain.CVxObj::Serialize(ar); });
        const std::vector<BYTE> all = Store([&](CArchive& ar) { b.Serialize(ar); });
        EXPECT_GE(all.size(), common.size());
        return std::vector<BYTE>(all.begin() + std::ptrdiff_t(common.size()), all.end());
    }
    // Reads the common part of a default object and then record into b; the bytes left unread.
    static size_t Load(CBcdObj& b, const Bytes& record)
    {
        // Serialize expects the common part first, so a default object's base part, in the current
        // archive version, is put before the record under test.
        CBcdObj plain;
        std::vector<BYTE> bytes = Store([&](CArchive& ar) { plain.CVxObj::Serialize(ar); });
        bytes.insert(bytes.end(), record.b.begin(), record.b.end());
        // The memory file works on the vector's own buffer, so the vector must be complete before
        // this line and must not grow after it.
        CMemFile file(bytes.data(), UINT(bytes.size()));
        CArchive ar(&file, CArchive::load, 4096);
        b.Serialize(ar);
        // The archive reads ahead in blocks, which leaves the file position past what Serialize
        // really took. Flushing a loading archive moves the position back to the first unread
        // byte, and only then does the subtraction give the true remainder.
        ar.Flush();
        return size_t(file.GetLength() - file.GetPosition());
    }
    // A new-form settings record of data version 2 after the data-version word.
    static Bytes Settings(unsigned protocolWord, unsigned width)
    {
        return Bytes()
            .w16(2)
            .w32(protocolWord).w32(10).w32(width).w32(1).w32(2).w32(1).w32(0)
            .w32(0x00010001).w32(0x00030000).w32(1).w32(0).w32(1).w32(0);
    }
};

} // namespace

TEST_F(BcdLblTest, Code128RecordByteForByte)
{
    CBcdObj b;
    b.m_protocol = 7;
    // With -1 no plug-in entry is named, so the protocol dword is stored as plain 7 and no plug-in
    // block follows the data.
    b.m_settings.extprotocolNO = -1;
    b.m_settings.lengths = 12;
    b.m_settings.barWidth = 3;
    b.m_settings.barRatio = 1;
    b.m_settings.humanReadableAlignment = 2;
    b.m_settings.humanReadable = 1;
    b.m_settings.checkDigit = 1;
    b.m_settings.autoLengths = 1;
    b.m_settings.zeroFill = 1;
    b.m_settings.startstopCode = 3;
    b.m_settings.sameLengthBar = 1;
    b.m_settings.bearerBar = 0;
    b.m_settings.margin = 1;
    b.m_settings.removeParentheses = 0;
    b.SetData("AB12");
    // Areas are half-open: 2 to 4 covers the "12" of "AB12". In the record this becomes a count of
    // 1 and the pair 2, 4, placed before the data.
    ASSERT_TRUE(b.AddNumberArea(2, 4));
    const Bytes expected = Bytes()
        .w16(2)
        .w32(7).w32(12).w32(16).w32(1).w32(2).w32(1).w32(1)
        .w32(0x00010001).w32(0x00030000).w32(1).w32(0).w32(1).w32(0)
        .w32(1).w32(2).w32(4)
        .astr("AB12");
    EXPECT_EQ(OwnRecord(b), expected.b);

    // The older form has neither the zero fill, nor the same-length and bearer words.
    SetArchiveVersion(66);
    // Two dwords fewer than the newer form, 11 instead of 13, so the record shrinks from 71 to 63
    // bytes. The automatic length dword loses its high word and becomes plain 1, while the data
    // version stays 2.
    const Bytes old = Bytes()
        .w16(2)
        .w32(7).w32(12).w32(16).w32(1).w32(2).w32(1).w32(1)
        .w32(1).w32(0x00030000).w32(1).w32(0)
        .w32(1).w32(2).w32(4)
        .astr("AB12");
    EXPECT_EQ(OwnRecord(b), old.b);
}

TEST_F(BcdLblTest, BarWidthCodesAndStoredWidths)
{
    // Written by code (data version 2) and read back; other stored widths read as code 2.
    const std::pair<int, unsigned> written[] = {{0, 6}, {1, 8}, {2, 12}, {3, 16}};
    for (const auto& [code, stored] : written) {
        CBcdObj b;
        b.m_settings.barWidth = code;
        const std::vector<BYTE> rec = OwnRecord(b);
        ASSERT_GE(rec.size(), 14u);
        // The width dword starts at byte 10: 2 for the version word, 4 for the protocol and 4 for
        // the length. Its low 16 bits are enough for stored widths up to 16.
        EXPECT_EQ(rec[10] | (rec[11] << 8), int(stored)) << code;
    }
    const std::pair<unsigned, int> read[] = {{6, 0}, {8, 1}, {12, 2}, {16, 3}, {7, 2}, {0, 2}};
    for (const auto& [stored, code] : read) {
        CBcdObj b;
        // A remainder of 0 shows that the reader took exactly the settings, an area count of 0 and
        // the one-character data.
        EXPECT_EQ(Load(b, Settings(7, stored).w32(0).astr("1")), 0u);
        EXPECT_EQ(b.m_settings.barWidth, code) << stored;
        EXPECT_EQ(b.m_protocol, 7);
        EXPECT_EQ(b.m_settings.startstopCode, 3);
        EXPECT_EQ(b.m_settings.zeroFill, 1);
        EXPECT_EQ(b.m_settings.autoLengths, 1);
    }
}

TEST_F(BcdLblTest, DataVersionZeroRecord)
{
    // Stored width v reads as v + 1; 1 with the start/stop low word 2 is the narrowest bar.
    struct Case {
        unsigned width, low;
        int code;
    } cases[] = {{1, 2, 0}, {1, 1, 2}, {0, 1, 1}, {2, 1, 3}};
    // Width 1 with low word 1 gives code 2, but with low word 2 it gives code 0. The low word is
    // thus what tells the two apart, since v + 1 alone can't yield 0.
    for (const Case& c : cases) {
        CBcdObj b;
        b.m_settings.extprotocolNO = 5; // a default naming a plug-in entry
        // This layout has 11 dwords between the version word and the area count, even though the
        // archive version is 80. The data version in the record, not the archive version alone,
        // decides how much is read.
        const Bytes rec = Bytes()
            .w16(0)
            .w32(0x2000).w32(10).w32(c.width).w32(0).w32(0).w32(1).w32(0)
            .w32(1).w32(0x00010000 | c.low).w32(0).w32(0)
            .w32(0).astr("12");
        EXPECT_EQ(Load(b, rec), 0u) << c.width;
        EXPECT_EQ(b.m_settings.barWidth, c.code);
        // The 5 set above must not survive loading, or the object would still name a plug-in entry
        // that its record does not. The data version is raised to 2 by the same read.
        EXPECT_EQ(b.m_settings.extprotocolNO, -1);
        EXPECT_EQ(b.m_settings.margin, 1);
        EXPECT_EQ(b.m_settings.removeParentheses, 1);
        EXPECT_EQ(b.m_dataVersion, 2);
        EXPECT_EQ(b.GetData(), "12");
    }
    // Written back in its own form before the data version becomes 2.
    CBcdObj b;
    b.m_dataVersion = 0;
    b.m_settings.barWidth = 0;
    // Storing changes the object, so the version 0 bytes have to be taken from this first call.
    // Width code 0 goes out as the pair 1 and 2, which the reader above turns back into 0.
    const std::vector<BYTE> rec = OwnRecord(b);
    ASSERT_GE(rec.size(), 38u);
    EXPECT_EQ(rec[10], 1);
    // Byte 34 is the ninth dword: 2 for the version word plus 8 * 4.
    EXPECT_EQ(rec[34] | (rec[35] << 8), 2); // start/stop low word
    EXPECT_EQ(b.m_dataVersion, 2);
}

TEST_F(BcdLblTest, NewerDataVersionStopsReading)
{
    CBcdObj b;
    b.m_protocol = 3;
    // Version 3 is above the 2 this code knows. Reading ends right after the version word without
    // an exception, which leaves the 4 bytes unread and the object's protocol as it was.
    EXPECT_EQ(Load(b, Bytes().w16(3).w32(0xDEAD)), 4u);
    EXPECT_EQ(b.m_protocol, 3);
}

TEST_F(BcdLblTest, PluginBlocksWithoutThePlugin)
{
    // Level 2: the protocol dword, then the block passed over by its byte count.
    {
        CBcdObj b;
        // The dword 4 after the settings is the protocol of its own that this level carries; the
        // area count 0 and the data follow it. Sixteen more bytes stand between the data and the
        // byte count.
        Bytes rec = Settings(0x3000 | 7, 12).w32(4).w32(0).astr("AB");
        for (int i = 0; i < 16; ++i)
            rec.w8(0x11);
        // Three block bytes are announced and three follow, so the trailing dword must be what is
        // left over. A skip that is off by one byte would change the remainder from 4.
        rec.w32(3).w8(1).w8(2).w8(3).w32(0xCAFE);
        EXPECT_EQ(Load(b, rec), 4u);
        EXPECT_EQ(b.m_settings.extprotocolNO, -1);
        EXPECT_EQ(b.GetData(), "AB");
    }
    // A byte count of 0 or less, a block running past the file, and level 1 (no byte count).
    const auto failing = [](const Bytes& rec, int cause) {
        // Each case gets a new object, as a load that throws may leave its target half filled.
        // ADD_FAILURE is reached only if Load returns normally.
        CBcdObj b;
        try {
            Load(b, rec);
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, cause);
        }
    };
    Bytes zero = Settings(0x3000 | 7, 12).w32(4).w32(0).astr("AB");
    for (int i = 0; i < 16; ++i)
        zero.w8(0);
    // Each call extends a copy, so the shared prefix still ends where the byte count belongs.
    failing(Bytes(zero).w32(0), CArchiveException::badSchema);
    // The count is taken as signed: 0x80000000 reads as -2147483648 and is refused as a bad schema
    // rather than tried as a huge skip.
    failing(Bytes(zero).w32(0x80000000u), CArchiveException::badSchema);
    failing(Bytes(zero).w32(100).w8(1), CArchiveException::endOfFile);
    failing(Settings(0x1000 | 7, 12).w32(0).astr("AB"), CArchiveException::badSchema);
}

TEST_F(BcdLblTest, NumberAreas)
{
    // Past 250 the pairs are consumed and dropped; the data is read in its place.
    {
        // The count says 252. The first 250 areas are 0 to 1 and the last two are 1 to 2, so a
        // kept surplus area would show up by its values as well as by the count.
        Bytes rec = Settings(0, 12).w32(252);
        for (int i = 0; i < 250; ++i)
            rec.w32(0).w32(1);
        rec.w32(1).w32(2).w32(1).w32(2).astr("AB").w32(0x77);
        CBcdObj b;
        // The four bytes left are the 0x77 dword. If the two surplus pairs were not consumed,
        // their 16 bytes would be taken for the start of the data.
        EXPECT_EQ(Load(b, rec), 4u);
        EXPECT_EQ(b.GetData(), "AB");
        ASSERT_EQ(b.GetNumberAreaCount(), 250);
        // Index 249 is the last one kept. It also shows that equal areas are not merged, since all
        // 250 are the same.
        EXPECT_EQ(b.GetNumberArea(249), std::make_pair(0, 1));
    }
    // A count running past the record is an error, never a read past it.
    {
        CBcdObj b;
        // The count promises 2147483647 pairs but one follows, so the reader has to meet the end
        // of the archive and throw.
        EXPECT_THROW(Load(b, Settings(0, 12).w32(0x7FFFFFFF).w32(0).w32(1)), CArchiveException);
    }
    // An area outside the data never counts.
    {
        CBcdObj b;
        // "ABC" has length 3. Area 0 to 2 fits, 1 to 5 ends past the data, and 2 to 2 is empty.
        // The areas come before the data in the record, so they can't be judged until the data has
        // been read.
        EXPECT_EQ(Load(b, Settings(0, 12).w32(3).w32(0).w32(2).w32(1).w32(5).w32(2).w32(2).astr("ABC")), 0u);
        ASSERT_EQ(b.GetNumberAreaCount(), 1);
        EXPECT_EQ(b.GetNumberArea(0), std::make_pair(0, 2));
    }
}

TEST_F(BcdLblTest, TwoDimensionalRecordsRoundTrip)
{
    struct Case {
        int protocol;
        size_t ownWords; // dwords of the kind's record (its string adds one byte)
        bool string;
    } cases[] = {{TDX_QR, 16, true}, {TDX_DATAMATRIX, 12, true}, {TDX_PDF417, 18, false},
                 {TDX_MAXICODE, 6, false}, {BCD_RSS, 9, false}};
    for (const Case& c : cases) {
        CBcdObj b;
        b.m_protocol = c.protocol;
        // The settings of every kind are filled whatever the protocol, while just the record of
        // the object's own kind may be stored. A second kind's record slipping in would break the
        // size check below.
        b.m_qr.model = b.m_dataMatrix.model = b.m_pdf417.model = 1;
        b.m_qr.cellSize = b.m_dataMatrix.cellSize = 5;
        b.m_qr.eccLevel = b.m_pdf417.eccLevel = 2;
        b.m_qr.joint = b.m_dataMatrix.joint = b.m_pdf417.joint = 1;
        b.m_qr.jointCount = b.m_dataMatrix.jointCount = b.m_pdf417.jointCount = 3;
        b.m_qr.jointSpace = b.m_dataMatrix.jointSpace = b.m_pdf417.jointSpace = 7;
        b.m_qr.jointVertical = b.m_dataMatrix.jointVertical = b.m_pdf417.jointVertical = 1;
        b.m_qr.removeChars = b.m_dataMatrix.removeChars = 1;
        b.m_qr.removeString = b.m_dataMatrix.removeString = u"#";
        b.m_qr.versionAuto = 0;
        b.m_qr.version = 5;
        b.m_qr.codePage = 936;
        b.m_dataMatrix.macro = 2;
        // The values are positional, so the order of the members in MaxiCodeSettings and
        // RssSettings matters here; the same sequences are compared after reading back.
        b.m_maxi = MaxiCodeSettings{0, 3, 1, 12, 1, 5};
        b.m_rss = RssSettings{0, 0, 5, 22, 3, 2, 0, 0, 6};
        b.SetData("12345678");
        ASSERT_TRUE(b.AddNumberArea(1, 3));
        const std::vector<BYTE> rec = OwnRecord(b);
        // Word, settings (13 dwords), the kind's record (QR: the code page in the new form too).
        const size_t expected = 2 + 13 * 4 + c.ownWords * 4 + (c.string ? 2 : 0) + (c.protocol == TDX_QR ? 4 : 0) +
                                4 + 8 + 9;
        EXPECT_EQ(rec.size(), expected) << c.protocol;

        CBcdObj back;
        Bytes r;
        r.b = rec;
        // OwnRecord removed the common part and Load puts a default one back, so only the
        // barcode's own fields make the round trip.
        EXPECT_EQ(Load(back, r), 0u) << c.protocol;
        EXPECT_EQ(back.m_protocol, c.protocol);
        EXPECT_EQ(back.GetData(), "12345678");
        ASSERT_EQ(back.GetNumberAreaCount(), 1);
        EXPECT_EQ(back.GetNumberArea(0), std::make_pair(1, 3));
        if (c.protocol == TDX_MAXICODE) {
            const MaxiCodeSettings& m = back.m_maxi;
            EXPECT_EQ(std::vector<int>({m.reserved, m.model, m.jointVertical, m.jointSpace, m.joint, m.jointCount}),
                      std::vector<int>({0, 3, 1, 12, 1, 5}));
            continue;
        } else if (c.protocol == BCD_RSS) {
            const RssSettings& m = back.m_rss;
            EXPECT_EQ(std::vector<int>({m.autoAdd01, m.margin, m.model, m.length, m.moduleWidth, m.textAlign,
                                        m.showText, m.lengthAuto, m.segments}),
                      std::vector<int>({0, 0, 5, 22, 3, 2, 0, 0, 6}));
            continue;
        } else if (c.protocol == TDX_QR) {
            const QrCodeSettings& q = back.m_qr;
            EXPECT_EQ(std::vector<int>({q.model, q.cellSize, q.eccLevel, q.joint, q.jointCount, q.jointSpace,
                                        q.jointVertical, q.removeChars, q.versionAuto, q.version, q.codePage}),
                      std::vector<int>({1, 5, 2, 1, 3, 7, 1, 1, 0, 5, 936}));
            EXPECT_EQ(q.removeString, CString(u"#"));
        } else if (c.protocol == TDX_DATAMATRIX) {
            const CBcdDataMatrixData& d = back.m_dataMatrix;
            EXPECT_EQ(std::vector<int>({d.model, d.cellSize, d.joint, d.jointCount, d.jointSpace, d.jointVertical,
                                        d.removeChars, d.macro}),
                      std::vector<int>({1, 5, 1, 3, 7, 1, 1, 2}));
            EXPECT_EQ(d.removeString, CString(u"#"));
        } else {
            const Pdf417Settings& p = back.m_pdf417;
            EXPECT_EQ(std::vector<int>({p.model, p.eccLevel, p.joint, p.jointCount, p.jointSpace, p.jointVertical}),
                      std::vector<int>({1, 2, 1, 3, 7, 1}));
        }
    }
}

TEST_F(BcdLblTest, RssAndMaxiCodeRefusedInTheOlderForm)
{
    SetArchiveVersion(66);
    for (int protocol : {BCD_RSS, TDX_MAXICODE}) {
        CBcdObj b;
        b.m_protocol = protocol;
        CMemFile file;
        CArchive ar(&file, CArchive::store, 4096);
        EXPECT_THROW(b.Serialize(ar), CArchiveException) << protocol;
        // Flushing brings any buffered bytes into the file, so a length of 0 proves that the
        // refusal came before even the common part was written. Without the flush the check would
        // pass whatever sat in the buffer.
        ar.Flush();
        EXPECT_EQ(file.GetLength(), 0u) << protocol;
        // Ends the archive here after the failed store, before the file it refers to goes away.
        ar.Abort();
    }
}

TEST_F(BcdLblTest, LblFileLeavesOutMaxiCodeAndKeepsQrAndCode128)
{
    SetArchiveVersion(66);
    vx::test::TempDir dir;
    const std::string path = dir.path() + "/a.lbl";
    CVxDoc doc;
    struct Made {
        int protocol;
        const char* data;
    };
    // The document asks the user before a save that leaves a MaxiCode out.
    const Made made[] = {{TDX_MAXICODE, "0123456789012"}, {TDX_QR, "https://example.org/?q=1"}, {7, "AB12"}};
    for (const Made& m : made) {
        auto* b = new CBcdObj(RECT{10, 10, 200, 200});
        b->m_protocol = m.protocol;
        // Set on all three objects, the Code 128 one included, to show below which records really
        // carry QR settings.
        b->m_qr.cellSize = 3;
        b->m_qr.eccLevel = 2;
        b->SetData(m.data);
        doc.AddObject(b, FALSE, 0);
    }
    UINT message = 0;
    CString detail;
    ASSERT_TRUE(LblSaveDocument(doc, vx::WidePath(path).c_str(), nullptr, 0, &message, &detail))
        << message << " " << vx::ToUtf8(detail.View());
    CVxDoc read;
    ASSERT_TRUE(LblLoadDocument(read, vx::WidePath(path).c_str(), nullptr, &message, &detail))
        << message << " " << vx::ToUtf8(detail.View());
    CVxObjList* list = read.GetObjectList();
    // Two of three objects come back, in the order they were added, which is why the loop below
    // can walk made[1] and made[2] alongside the list.
    ASSERT_EQ(list->GetCount(), 2);
    POSITION pos = list->GetHeadPosition();
    for (const Made& m : {made[1], made[2]}) {
        auto* back = dynamic_cast<CBcdObj*>(list->GetNextObj(pos));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->m_protocol, m.protocol);
        EXPECT_EQ(back->GetData(), m.data);
        // The Code 128 object also had cell size 3 and error correction 2, but its record has no
        // room for them, so it returns with the defaults 4 and 1.
        EXPECT_EQ(back->m_qr.cellSize, m.protocol == TDX_QR ? 3 : 4) << m.protocol;
        EXPECT_EQ(back->m_qr.eccLevel, m.protocol == TDX_QR ? 2 : 1) << m.protocol;
    }
}

namespace {

// An oldest one-dimensional record from its kind word: 54 or 113 bytes after it.
std::vector<BYTE> LegacyLinear(unsigned kind, size_t size, const std::vector<BYTE>& data)
{
    std::vector<BYTE> r(2 + size, 0);
    r[0] = BYTE(kind);
    r[1] = BYTE(kind >> 8);
    BYTE* p = r.data() + 2;
    p[0] = 2;  // bar width code 3
    p[4] = 0;  // automatic length
    // This flag is inverted: 1 here reads as humanReadable 0.
    p[8] = 1;  // no human-readable line
    p[10] = 2; // alignment
    p[12] = 1; // check digit
    p[14] = 1; // ratio
    std::memcpy(p + 18, data.data(), data.size());
    return r;
}

} // namespace

TEST_F(BcdLblTest, LegacyProtocolConversion)
{
    struct Case {
        UINT codePage;
        unsigned kind;
        int protocol;
    } cases[] = {{1250, 3, 3}, {1250, 6, 11}, {1250, 7, 12}, {1250, 8, 6}, {1250, 10, 8}, {932, 6, 6}, {932, 8, 8}};
    for (const Case& c : cases) {
        ASSERT_TRUE(vx::SetAnsiCodePage(c.codePage));
        std::vector<BYTE> r = LegacyLinear(c.kind, 113, {'1', '2'});
        // Setting the dword at 109 makes the data plain bytes, with no number area markers to look
        // for.
        r[2 + 109] = 1;
        CBcdObj b;
        // The return value is the number of bytes consumed: the kind word and 113 more.
        EXPECT_EQ(b.ReadLegacy(r.data(), r.size(), 2), 115u);
        EXPECT_EQ(b.m_protocol, c.protocol) << c.codePage << " " << c.kind;
    }
}

TEST_F(BcdLblTest, LegacyLinearFieldsAndNumberAreas)
{
    // Markers 213 and 214 bound a number area when the dword at 109 is 0.
    {
        // The markers are dropped from the data and the area is counted in what remains: 213 comes
        // after two characters and 214 after four, giving "1234" and the area 2 to 4.
        const std::vector<BYTE> r = LegacyLinear(0, 113, {0x31, 0x32, 213, 0x33, 0x34, 214});
        CBcdObj b;
        EXPECT_EQ(b.ReadLegacy(r.data(), r.size(), 2), 115u);
        EXPECT_EQ(b.GetData(), "1234");
        ASSERT_EQ(b.GetNumberAreaCount(), 1);
        EXPECT_EQ(b.GetNumberArea(0), std::make_pair(2, 4));
        EXPECT_EQ(b.m_settings.barWidth, 3);
        EXPECT_EQ(b.m_settings.barRatio, 1);
        EXPECT_EQ(b.m_settings.humanReadable, 0);
        EXPECT_EQ(b.m_settings.humanReadableAlignment, 2);
        EXPECT_EQ(b.m_settings.checkDigit, 1);
        EXPECT_EQ(b.m_settings.autoLengths, 1);
    }
    // With the dword set, the bytes are the data as they stand.
    {
        std::vector<BYTE> r = LegacyLinear(0, 113, {0x31, 213, 0x32});
        r[2 + 109] = 1;
        CBcdObj b;
        EXPECT_EQ(b.ReadLegacy(r.data(), r.size(), 2), 115u);
        // 213 is 0xD5 and stays in the data. The literal is split because a hex escape takes every
        // hex digit after it, so an unsplit "2" would become part of the escape.
        EXPECT_EQ(b.GetData(), std::string("1\xD5" "2"));
        EXPECT_EQ(b.GetNumberAreaCount(), 0);
    }
    // Version 1: 54 bytes, a fixed length, and the word at 16 numbering the whole data.
    {
        // Kind 7 stays protocol 7 in version 1, while the same kind under the same code page
        // becomes 12 in version 2.
        std::vector<BYTE> r = LegacyLinear(7, 54, {'A', 'B', 'C'});
        // A value other than 0 at offset 4 is the fixed length itself, and it turns automatic
        // length off.
        r[2 + 4] = 9;
        r[2 + 16] = 1;
        CBcdObj b;
        EXPECT_EQ(b.ReadLegacy(r.data(), r.size(), 1), 56u);
        EXPECT_EQ(b.m_protocol, 7);
        EXPECT_EQ(b.m_settings.lengths, 9);
        EXPECT_EQ(b.m_settings.autoLengths, 0);
        EXPECT_EQ(b.GetData(), "ABC");
        ASSERT_EQ(b.GetNumberAreaCount(), 1);
        EXPECT_EQ(b.GetNumberArea(0), std::make_pair(0, 3));
    }
    // Short records are refused.
    for (const auto& [size, version] : {std::pair<size_t, int>{54, 1}, {113, 2}}) {
        const std::vector<BYTE> r = LegacyLinear(0, size, {'1'});
        CBcdObj b;
        // One byte short is enough for a refusal, reported as 0 bytes consumed instead of an
        // exception.
        EXPECT_EQ(b.ReadLegacy(r.data(), r.size() - 1, version), 0u) << size;
    }
}

TEST_F(BcdLblTest, LegacyQrRecord)
{
    // The QR form has a 20-byte header after its kind word, 64, and then as many data bytes as
    // offset 10 says: 2 + 20 + 3 = 25 consumed.
    std::vector<BYTE> r(2 + 20, 0);
    r[0] = 64;
    r[2 + 0] = 2;  // module size code
    r[2 + 2] = 3;  // error correction
    r[2 + 10] = 3; // data length
    r.insert(r.end(), {'X', 'Y', 'Z'});
    CBcdObj b;
    EXPECT_EQ(b.ReadLegacy(r.data(), r.size(), 2), 25u);
    EXPECT_EQ(b.m_protocol, TDX_QR);
    EXPECT_EQ(b.m_qr.model, 0);
    EXPECT_EQ(b.m_qr.eccLevel, 3);
    // Module size code 2 becomes cell size 4, whereas the error correction value 3 is taken over
    // unchanged.
    EXPECT_EQ(b.m_qr.cellSize, 4);
    EXPECT_EQ(b.m_qr.joint, 0);
    EXPECT_EQ(b.GetData(), "XYZ");
    CBcdObj shortData;
    // With 24 bytes the header is whole but the last data byte is gone; with 21 the header itself
    // is cut. Both have to be refused before anything past the given size is touched.
    EXPECT_EQ(shortData.ReadLegacy(r.data(), r.size() - 1, 2), 0u);
    EXPECT_EQ(shortData.ReadLegacy(r.data(), 21, 2), 0u);
}
