// The QR Code, Data Matrix and PDF417 settings: their lbx styles and lbl records, and what the
// builds make of them (character removal, prefixes, versions, joined symbols), read back by
// outside decoders where a symbol is printed.
#include "bcdtestkit.h"
#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxfile.h"
#include "vx/gdi/dc.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/testing/testsupport.h"
#include "vx/text/textdraw.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Settings2DXml = bcdtest::StyleXmlTest;

// The callback writes into an archive over a memory file. The archive is closed and gone before
// the file is read back, so the result is the exact byte image of one record.
template <class F>
std::vector<BYTE> Store(F write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 4096);
        write(ar);
        // Closing moves what still sits in the archive's 4096-byte buffer into the file, so the
        // length taken below counts the whole record.
        ar.Close();
    }
    const auto n = size_t(file.GetLength());
    std::vector<BYTE> out(n);
    file.SeekToBegin();
    file.Read(out.data(), UINT(n));
    return out;
}

// The bytes are taken by value because the memory file works on the caller's buffer through a
// non-const pointer. The parameter outlives both the file and the archive, which a temporary
// inside the body would not.
template <class F>
void Load(std::vector<BYTE> bytes, F read)
{
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load, 4096);
    read(ar);
}

} // namespace

TEST_F(Settings2DXml, QrStyleDefaultsAndJoint)
{
    QrCodeSettings q;
    // These three start at values other than the expected 1, 932 and 1, so the check shows that
    // loading a style without attributes resets a field and does not just leave it alone.
    q.model = 0;
    q.codePage = 0;
    q.versionByDrag = 0;
    q.XmlExchange(&m_file, WithStyle(u"barcode:qrcodeStyle", {}), FALSE);
    EXPECT_EQ(std::vector<int>({q.model, q.eccLevel, q.cellSize, q.codePage, q.removeChars, q.joint, q.versionAuto,
                                q.versionByDrag}),
              std::vector<int>({1, 1, 4, 932, 0, 0, 1, 1}));
    // Each row gives joint, jointAuto and jointCount. 37 is cut to the limit of 16, and 1 means no
    // joining, with the count back at 2. The rows share one object, so "1" must also undo the 16
    // left by "37", and "5" must clear the flag set by "auto".
    const std::pair<const char16_t*, std::vector<int>> joints[] = {
        {u"37", {1, 0, 16}}, {u"1", {0, 0, 2}}, {u"auto", {1, 1, 2}}, {u"5", {1, 0, 5}}};
    for (const auto& [text, want] : joints) {
        q.XmlExchange(&m_file, WithStyle(u"barcode:qrcodeStyle", {{u"joint", text}}), FALSE);
        EXPECT_EQ(std::vector<int>({q.joint, q.jointAuto, q.jointCount}), want) << vx::ToUtf8(text);
    }

    QrCodeSettings w;
    w.codePage = 949;
    w.removeChars = 1;
    w.removeKinds = 33;
    w.removeString = u"#";
    w.joint = 1;
    w.jointCount = 3;
    w.versionAuto = 0;
    w.version = 7;
    vx::XmlElement e = NewElement();
    w.XmlExchange(&m_file, e, TRUE);
    // The attributes are compared as one string, so their order and spelling count too. joint
    // carries the number of symbols, here 3, rather than the on/off field, and jointAuto would
    // turn it into "auto".
    EXPECT_EQ(Attributes(e, u"barcode:qrcodeStyle"),
              "model=\"2\" eccLevel=\"15%\" cellSize=\"1.6pt\" mbcs=\"949\" removeCharKind=\"33\" "
              "removeCharString=\"#\" joint=\"3\" jointSpace=\"8\" jointVertically=\"false\" version=\"7\" "
              "changeVersionDrag=\"false\"");
}

TEST_F(Settings2DXml, DataMatrixAndPdf417Styles)
{
    CBcdDataMatrixData d;
    d.XmlExchange(&m_file, WithStyle(u"barcode:datamatrixStyle", {{u"joint", u"auto"}, {u"macro", u"06"}}), FALSE);
    EXPECT_EQ(std::vector<int>({d.joint, d.jointAuto, d.jointCount, d.macro}), std::vector<int>({1, 1, 2, 2}));
    vx::XmlElement e = NewElement();
    // Set only after the load, so the store that follows mixes a changed field with loaded ones:
    // "auto" and "06" must survive the round trip next to the new fnc01.
    d.fnc1 = 1;
    d.XmlExchange(&m_file, e, TRUE);
    EXPECT_EQ(Attributes(e, u"barcode:datamatrixStyle"),
              "model=\"square\" cellSize=\"1.6pt\" macro=\"06\" fnc01=\"true\" joint=\"auto\" jointSpace=\"8\" "
              "jointVertically=\"false\"");

    Pdf417Settings p;
    // Again values that differ from the defaults: the load must bring back automatic rows, error
    // correction level 0 and module width 12.
    p.rowsAuto = 0;
    p.eccLevel = 5;
    p.moduleWidth = 6;
    p.XmlExchange(&m_file, WithStyle(u"barcode:pdf417Style", {}), FALSE);
    EXPECT_EQ(std::vector<int>({p.model, p.moduleWidth, p.rowHeight, p.rowsAuto, p.rows, p.columnsAuto, p.columns,
                                p.eccLevel, p.joint}),
              std::vector<int>({0, 12, 3, 1, 90, 1, 4, 0, 0}));
    // The joint limit is 99 here, against 16 for QR Code, so 150 becomes 99. A number in row also
    // switches automatic rows off, while the columns, not named, stay automatic and are written as
    // such below.
    p.XmlExchange(&m_file, WithStyle(u"barcode:pdf417Style", {{u"joint", u"150"}, {u"row", u"12"}}), FALSE);
    EXPECT_EQ(std::vector<int>({p.joint, p.jointCount, p.rowsAuto, p.rows}), std::vector<int>({1, 99, 0, 12}));
    e = NewElement();
    p.XmlExchange(&m_file, e, TRUE);
    EXPECT_EQ(Attributes(e, u"barcode:pdf417Style"),
              "model=\"standard\" width=\"1.2pt\" aspect=\"3\" row=\"12\" column=\"auto\" eccLevel=\"auto\" "
              "joint=\"99\" jointSpace=\"8\" jointVertically=\"false\"");
}

TEST(Settings2DRecord, QrRecordByVersion)
{
    QrCodeSettings q;
    q.jointSpace = 10;
    // Data version 0 keeps a quarter of the spacing, at most 2, and reads it back times four.
    const std::vector<BYTE> old = Store([&](CArchive& ar) { q.Serialize(ar, 0, false); });
    // 40 + 1 + 4 = 45 bytes. The spacing is the first of the four single bytes at the end, which
    // is why the next check looks four from the end: 10 / 4 gives 2, and 2 x 4 is read back as 8.
    ASSERT_EQ(old.size(), 4u * 10 + 1 + 4 * 1);
    EXPECT_EQ(old[old.size() - 4], 2);
    QrCodeSettings back;
    // Both start at 0, so the 1 and 932 expected below can only have been set by the load.
    back.versionAuto = 0;
    back.codePage = 0;
    Load(old, [&](CArchive& ar) { back.Serialize(ar, 0, false); });
    EXPECT_EQ(back.jointSpace, 8);
    EXPECT_EQ(back.versionAuto, 1);
    EXPECT_EQ(back.codePage, 932);

    q.removeString = u"ab";
    q.codePage = 950;
    // Version 2 is longer, 64 + 3 + 4 = 71 bytes, and keeps the spacing whole: 10 returns as 10,
    // not as 8. Code page 950 differs from the 932 seen above, so it has to come from the record.
    const std::vector<BYTE> now = Store([&](CArchive& ar) { q.Serialize(ar, 2, true); });
    EXPECT_EQ(now.size(), 4u * 16 + 3 + 4);
    QrCodeSettings again;
    Load(now, [&](CArchive& ar) { again.Serialize(ar, 2, true); });
    EXPECT_EQ(again.removeString, CString(u"ab"));
    EXPECT_EQ(again.jointSpace, 10);
    EXPECT_EQ(again.codePage, 950);
}

TEST(Settings2DRecord, DataLengthChecks)
{
    const std::string marker = "[NUL]";
    EXPECT_TRUE(CBcdDataMatrixData::CheckDataText(std::string(49857, 'x'), 0));
    EXPECT_FALSE(CBcdDataMatrixData::CheckDataText(std::string(49857, 'x'), 1));
    // 49852 + 5 gives the same 49857 characters that were refused one line up, yet this text
    // passes: with 1 as the second argument, the marker does not weigh as much as five plain
    // characters.
    EXPECT_TRUE(CBcdDataMatrixData::CheckDataText(std::string(49852, 'x') + marker, 1));
    EXPECT_FALSE(QrCodeSettings::CheckDataText("", 1));
    // The limit is inclusive: 5000 characters pass and 5001 do not.
    EXPECT_TRUE(Pdf417Settings::CheckDataText(std::string(5000, 'x'), 1));
    EXPECT_FALSE(Pdf417Settings::CheckDataText(std::string(5001, 'x'), 1));
}

namespace {

using bcdtest::Make;

// Prints the object as it stands and hands the picture to the given command line reader. It does
// not build, so callers run BuildSymbol first after changing data or settings.
std::string PrintAndDecode(CBcdObj& b, const std::string& reader)
{
    return bcdtest::Decode(bcdtest::Print(b, 300), reader);
}

} // namespace

TEST(Settings2DBuild, RemovalAndPrefixesReachTheSymbol)
{
    auto qr = Make(TDX_QR, "A,B\r\nC D");
    qr->m_qr.removeChars = 1;
    qr->m_qr.removeKinds = BCD_REMOVE_COMMA | BCD_REMOVE_LINEBREAK;
    qr->BuildSymbol();
    // After a successful build the status equals the symbol type, and after a failed one it is
    // BCD_STATUS_FAILED. Asserting it here keeps an unbuilt symbol from reaching the decoder.
    ASSERT_EQ(qr->GetStatus(), TDX_QR);
    EXPECT_EQ(PrintAndDecode(*qr, "zbarimg --raw -q"), "ABC D");
    // The kinds are replaced, not added to, so the comma is back in the second result. That also
    // shows that the first build left the object's own data untouched and removed characters only
    // on the way to the symbol.
    qr->m_qr.removeKinds = BCD_REMOVE_USER | BCD_REMOVE_SPACE;
    qr->m_qr.removeString = u"\r\nC";
    qr->BuildSymbol();
    EXPECT_EQ(PrintAndDecode(*qr, "zbarimg --raw -q"), "A,BD");

    // A leading "@" of the data is the engine's escape: it is doubled and reads as itself.
    auto dm = Make(TDX_DATAMATRIX, "@home");
    dm->BuildSymbol();
    ASSERT_EQ(dm->GetStatus(), TDX_DATAMATRIX);
    EXPECT_EQ(PrintAndDecode(*dm, "dmtxread"), "@home");
    // Everything removed: nothing to build.
    auto empty = Make(TDX_DATAMATRIX, ", ,");
    empty->m_dataMatrix.removeChars = 1;
    empty->m_dataMatrix.removeKinds = BCD_REMOVE_COMMA | BCD_REMOVE_SPACE;
    empty->BuildSymbol();
    EXPECT_EQ(empty->GetStatus(), BCD_STATUS_FAILED);
}

TEST(Settings2DBuild, VersionsAndJoinedSymbols)
{
    // 25 modules under model 2 is version 2; 13 under Micro is M2.
    auto qr = Make(TDX_QR, "https://example.invalid/v");
    qr->BuildSymbol();
    ASSERT_EQ(qr->GetCellsWidth(), 25);
    // The build writes the version it used back into the settings, where later code can read it.
    EXPECT_EQ(qr->m_qr.version, 2);
    auto micro = Make(TDX_QR, "12345678");
    // The field value 2 selects Micro here; it is not the QR model 2 named above.
    micro->m_qr.model = 2;
    micro->m_qr.joint = 1; // a Micro QR Code is never joined
    micro->m_qr.jointCount = 3;
    micro->BuildSymbol();
    ASSERT_EQ(micro->GetCellsWidth(), 13);
    EXPECT_EQ(micro->m_qr.version, 2);
    EXPECT_EQ(micro->GetParts().size(), 1u);

    // Three joined QR Codes side by side, then stacked, with their gaps in the size.
    auto joined = Make(TDX_QR, std::string(120, '7'));
    joined->m_qr.joint = 1;
    joined->m_qr.jointCount = 3;
    joined->m_qr.jointSpace = 5;
    joined->m_qr.cellSize = 2;
    joined->BuildSymbol();
    ASSERT_EQ(joined->GetStatus(), TDX_QR);
    ASSERT_EQ(joined->GetParts().size(), 3u);
    int sum = 0, largest = 0;
    for (const CBcdObj::MatrixPart& p : joined->GetParts()) {
        sum += p.width;
        largest = std::max(largest, p.height);
    }
    // Two gaps of 5 modules, the three widths and 4 modules of margin, times cell size 2 and 4
    // units. With parts of 21 modules this would be (10 + 63 + 4) x 8 = 616, and the height below
    // (21 + 4) x 8 = 200.
    EXPECT_EQ(joined->m_rect.right - joined->m_rect.left, (5 * 2 + sum + 4) * 2 * 4);
    EXPECT_EQ(joined->m_rect.bottom - joined->m_rect.top, (largest + 4) * 2 * 4);
    joined->m_qr.jointVertical = 1;
    joined->BuildSymbol();
    // The sum of widths serves as the sum of heights because QR symbols are square. The group
    // height checked next is that bare sum, without gaps or margin.
    EXPECT_EQ(joined->m_rect.bottom - joined->m_rect.top, (5 * 2 + sum + 4) * 2 * 4);
    EXPECT_EQ(joined->GetGroupHeight(), sum);

    // PDF417 parts: module width m and row height r make the size.
    auto pdf = Make(TDX_PDF417, "Vellix PDF417 parts");
    pdf->m_pdf417.moduleWidth = 8;
    pdf->m_pdf417.rowHeight = 4;
    pdf->BuildSymbol();
    ASSERT_EQ(pdf->GetStatus(), TDX_PDF417);
    EXPECT_EQ(pdf->m_rect.right - pdf->m_rect.left, (pdf->GetGroupWidth() + 4) * 8);
    // The row height multiplies the rows but not the margin: 10 rows would give (4 x 10 + 4) x 8 =
    // 352.
    EXPECT_EQ(pdf->m_rect.bottom - pdf->m_rect.top, (4 * pdf->GetGroupHeight() + 4) * 8);
}

TEST(Settings2DSize, QrVersionByDrag)
{
    auto qr = Make(TDX_QR, "12345");
    qr->m_qr.versionByDrag = 1;
    qr->m_qr.versionAuto = 0;
    qr->m_qr.version = 1;
    qr->BuildSymbol();
    ASSERT_EQ(qr->GetCellsWidth(), 21);
    // The smallest version whose extent, (21 + 4) x 16 = 400, (25 + 4) x 16 = 464, ..., is
    // greater than the request; the symbol is rebuilt at it.
    const std::pair<int, int> cases[] = {{399, 1}, {400, 2}, {463, 2}, {464, 3}, {100000, 40}};
    // A request equal to an extent moves on to the next version, so 400 gives version 2 while 399
    // stays at 1. 100000 exceeds them all and stops at 40, with 21 + 4 x 39 = 177 modules and a
    // width of 181 x 16 = 2896.
    for (const auto& [width, version] : cases) {
        const SIZE size = qr->ComputeDragSize(width, 300, 5);
        EXPECT_EQ(qr->m_qr.version, version) << width;
        EXPECT_EQ(qr->GetCellsWidth(), 21 + 4 * (version - 1)) << width;
        EXPECT_EQ(size.cx, (21 + 4 * (version - 1) + 4) * 16) << width;
        EXPECT_EQ(qr->GetStatus(), TDX_QR);
    }
    // Data that does not fit the version asked for takes the next that holds it.
    auto full = Make(TDX_QR, std::string(60, '9'));
    full->m_qr.versionByDrag = 1;
    full->m_qr.versionAuto = 0;
    full->m_qr.version = 3;
    full->BuildSymbol();
    ASSERT_EQ(full->GetStatus(), TDX_QR);
    // 399 asks for version 1, but such a symbol holds 41 digits at most and the data has 60, so
    // the rebuild has to settle on a larger one and still succeed.
    full->ComputeDragSize(399, 300, 5);
    EXPECT_GT(full->m_qr.version, 1);
    EXPECT_EQ(full->GetStatus(), TDX_QR);
}

TEST(Settings2DSize, Pdf417ModuleAndRowByDragFitAndStep)
{
    auto pdf = Make(TDX_PDF417, "Vellix PDF417 sizing");
    pdf->BuildSymbol();
    ASSERT_EQ(pdf->GetStatus(), TDX_PDF417);
    // The margin is part of gw but not of gh, since the row height must not scale it. Both counts
    // are taken once, so the expected sizes hold only as long as resizing leaves the rows and
    // columns alone.
    const int gw = pdf->GetGroupWidth() + 4, gh = pdf->GetGroupHeight();
    auto width = [&](double m) { return int(gw * m); };
    auto height = [&](double m, double r) { return int((r * gh + 4) * m); };
    // Request first, expected settings last. The rows run in order on one object and depend on it:
    // the fourth keeps row height 1 from the third, and the fifth, with no width to go by, ends at
    // the 16 left by the fourth.
    struct Drag {
        int w, h, handle;
        int module, row;
    } drags[] = {
        {width(12), height(12, 2), 8, 12, 2},
        {width(12) - 1, 5000, 8, 8, 4},
        {100, 10, 8, 8, 1},            // nothing fits: 8 without fine printing, row 1
        {width(16) + 50, 10, 5, 16, 1}, // the middle-right handle leaves the row height
        {0, height(16, 3), 7, 16, 3},
    };
    for (const Drag& d : drags) {
        const SIZE size = pdf->ComputeDragSize(d.w, d.h, d.handle);
        EXPECT_EQ(pdf->m_pdf417.moduleWidth, d.module) << d.w << " " << d.h;
        EXPECT_EQ(pdf->m_pdf417.rowHeight, d.row) << d.w << " " << d.h;
        EXPECT_EQ(size.cx, width(d.module));
        EXPECT_EQ(size.cy, height(d.module, d.row));
    }
    // Fit: the nearest module width (thresholds at 10 and 14) and row height (at 1.5 ... 3.5).
    pdf->m_pdf417.rowHeight = 3;
    // One unit below both thresholds rounds down to 8 and 2; exactly on them, in the second call,
    // rounds up to 12 and 4. The height is judged at the module width just chosen, hence 8 here
    // and 12 there.
    pdf->ComputeFitSize(width(10) - 1, height(8, 2.5) - 1);
    EXPECT_EQ(pdf->m_pdf417.moduleWidth, 8);
    EXPECT_EQ(pdf->m_pdf417.rowHeight, 2);
    pdf->m_pdf417.rowHeight = 3;
    pdf->ComputeFitSize(width(10), height(12, 3.5));
    EXPECT_EQ(pdf->m_pdf417.moduleWidth, 12);
    EXPECT_EQ(pdf->m_pdf417.rowHeight, 4);
    // One step of mode 5 goes on past the nearest setting towards the request.
    pdf->m_pdf417.moduleWidth = 12;
    pdf->m_pdf417.rowHeight = 3;
    // Width 13 is nearest to 12 and the height is just 5 units over row height 3, so a plain fit
    // would change nothing. Both requests lie above the present size, so each setting moves up one
    // step, to 16 and 4.
    pdf->FitToRect(RECT{0, 0, width(13), height(12, 3) + 5}, 5, 0);
    EXPECT_EQ(pdf->m_pdf417.moduleWidth, 16);
    EXPECT_EQ(pdf->m_pdf417.rowHeight, 4);
}
