// Barcodes of the old record-structured label files, read through the document: the common
// record gives the frame, the barcode's own record the code and its data.
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/legacyimport.h"
#include "vx/document/vxdoc.h"
#include "vx/testing/testapp.h"
#include "vx/testing/testsupport.h"
#include "vx/ui/msgbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

void W16(Bytes& b, unsigned v)
{
    b.push_back(BYTE(v));
    b.push_back(BYTE(v >> 8));
}

void W32(Bytes& b, unsigned v)
{
    W16(b, v & 0xFFFF);
    W16(b, v >> 16);
}

// A version 48 file at 720 dots an inch with one layout of the given object records.
Bytes File(const Bytes& records)
{
    Bytes f;
    W32(f, 98);
    W16(f, 0x524F);
    W16(f, 48);
    f.resize(58, 0);
    W16(f, 1);
    f.resize(66, 0);
    W32(f, 720);
    f.resize(98, 0);
    Bytes layout;
    W32(layout, unsigned(94 + records.size()));
    W16(layout, 1);
    layout.resize(58, 0);
    W32(layout, 2000);
    W32(layout, 3000);
    layout.resize(94, 0);
    f.insert(f.end(), layout.begin(), layout.end());
    f.insert(f.end(), records.begin(), records.end());
    return f;
}

// An object record of kind 2: the common record with the frame, then the barcode's own bytes.
Bytes Record(unsigned flags, const Bytes& own)
{
    Bytes common(24, 0);
    common[8] = 20;  // left
    common[10] = 30; // top
    common[12] = 0xF4, common[13] = 0x01; // right 500
    common[14] = 200;
    Bytes r;
    W32(r, unsigned(10 + common.size() + own.size()));
    W16(r, 2);
    W16(r, 0);
    W16(r, flags);
    r.insert(r.end(), common.begin(), common.end());
    r.insert(r.end(), own.begin(), own.end());
    return r;
}

// QR: kind word 64, the 20-byte block (data length in word 5), the data.
Bytes Qr(const std::string& data, unsigned claimed)
{
    Bytes r(2 + 20, 0);
    r[0] = 64;
    r[2 + 2] = 3; // error correction
    r[2 + 10] = BYTE(claimed);
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

// A one-dimensional code of the 113-byte form, its data zero-terminated from byte 18.
Bytes Linear(unsigned kind, const std::string& data)
{
    Bytes r(2 + 113, 0);
    r[0] = BYTE(kind);
    BYTE* p = r.data() + 2;
    p[0] = 2;
    p[14] = 1;
    std::copy(data.begin(), data.end(), p + 18);
    p[109] = 1; // plain data, no number-area markers
    return r;
}

class BcdLegacyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        ASSERT_TRUE(vx::SetAnsiCodePage(1250));
        vx::ScriptMessageBoxes({});
    }
    void TearDown() override { vx::ScriptMessageBoxes({}, false); }
};

TEST_F(BcdLegacyTest, BarcodeRecordsBecomeBarcodesAndDamagedOnesAreDropped)
{
    const struct {
        const char* what;
        Bytes own;
        bool read;
        int protocol;
        std::string data;
    } cases[] = {
        {"QR", Qr("XYZ", 3), true, TDX_QR, "XYZ"},
        {"linear", Linear(0, "12345"), true, 0, "12345"},
        {"converted linear kind", Linear(8, "77"), true, 6, "77"},
        {"QR data past the record", Qr("XY", 3), false, 0, ""},
        {"QR with a byte left over", Qr("XYZW", 3), false, 0, ""},
        {"linear record short", [] {
             Bytes r = Linear(0, "1");
             r.pop_back();
             return r;
         }(), false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVxDoc doc;
        Bytes records = Record(2, c.own);
        // A barcode after it shows that the chain goes on.
        const Bytes next = Record(0, Qr("N", 1));
        records.insert(records.end(), next.begin(), next.end());
        ASSERT_EQ(ReadLegacyFile(doc, File(records)), 1);
        CVxObjList& objects = doc.GetActivePage()->m_objects;
        ASSERT_EQ(objects.GetCount(), c.read ? 2 : 1);
        auto* first = dynamic_cast<CBcdObj*>(objects.GetAt(objects.GetHeadPosition()));
        ASSERT_NE(first, nullptr);
        if (!c.read) {
            EXPECT_EQ(first->GetData(), "N");
            continue;
        }
        EXPECT_EQ(first->m_protocol, c.protocol);
        EXPECT_EQ(first->GetData(), c.data);
        EXPECT_EQ(first->m_document, &doc);
        // The symbol built from the record sizes the frame; its corner is the record's.
        EXPECT_EQ(first->m_rect.left, 20);
        EXPECT_EQ(first->m_rect.top, 30);
    }
}

} // namespace
