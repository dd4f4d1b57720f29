// The converter binding against our recording converter and the real libLcx.so.
#include "fixture.h"

#include <cstring>

namespace {

using namespace vx::xfer;
using vx::test::W;

// Drives the converter binding through a fake library that logs what it is asked, then checks that
// log, the message boxes and the bytes of the files produced. Each case starts unbound, with the
// converter folder set to the twelve-name fake, so most cases initialise a printer id first and
// convert afterwards. The fake's log and settings can be reached only while something holds the
// library loaded, which fixes the order of the steps. The last case leaves the fakes and binds the
// real library.
class ConverterTest : public vx::test::TransferTest {};

TEST_F(ConverterTest, InitialisesOncePerIdWithFourLowerHexDigits)
{
    EXPECT_FALSE(CnvInitializeForPrinter(0));
    ASSERT_TRUE(CnvInitializeForPrinter(0x0123));
    ASSERT_TRUE(CnvInitializeForPrinter(0x0123));
    ASSERT_TRUE(CnvInitializeForPrinter(0x1ABC));
    // Taken before the unbind below: ConverterLog finds the library only while it is loaded and
    // gives an empty text otherwise.
    const std::string log = ConverterLog();
    // Two calls with 0x0123 leave one line, so the repeat was answered without asking the library
    // again.
    EXPECT_EQ(Count(log, "Initialize 0123\n"), 1u) << log;
    EXPECT_EQ(Count(log, "Initialize 1abc\n"), 1u) << log;
    // Id 0 is refused before it reaches the library.
    EXPECT_EQ(Count(log, "Initialize 0000"), 0u);
    EXPECT_EQ(InitialisedPrinterId(), 0x1ABC);
    UnbindConverterLibrary();
    EXPECT_EQ(InitialisedPrinterId(), 0);
}

TEST_F(ConverterTest, ElevenNamesFailTheBindingAndTheManagerNamesTheLibrary)
{
    // This build of the fake lacks CnvBinToTq3, which is why the bin conversion below gives 0
    // while initialising still works.
    SetConverterFolder(VxTestPath("VX_FAKELCX11"));
    EXPECT_FALSE(BindConverterLibrary());
    // The entries that resolved stay usable.
    EXPECT_TRUE(CnvInitializeForPrinter(0x4C34));
    EXPECT_EQ(ConvertBinToTq3(W(dir_ / "a.bin"), W(dir_ / "a.tq3"), 0), 0);
    UnbindConverterLibrary();
    TransferManager manager;
    EXPECT_FALSE(manager.Initialize(u""));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Error: Not Found Lcx.dll.");
    EXPECT_FALSE(manager.IsInitialized());
}

TEST_F(ConverterTest, ErrorCodesChooseTheirMessages)
{
    const struct {
        int code;
        // Codes without a text of their own, 0 among them, fall back to 1912.
        UINT id;
    } cases[] = {{11, 1920}, {15, 1930}, {16, 1931}, {17, 1934}, {14, 1912}, {0, 1912}, {6, 1912}};
    ASSERT_TRUE(CnvInitializeForPrinter(0x4C34));
    for (const auto& c : cases) {
        ResetBoxes();
        // Sets what the fake's TcGetLastError returns. It needs the library loaded, hence the
        // initialisation above.
        ConverterSet(c.code, 0, 0);
        ReportConverterError(u"/some/folder/~~Label.tdx");
        ASSERT_EQ(Boxes().size(), 1u);
        // The box shows the bare name: the folder, the leading "~~" and the extension are dropped.
        EXPECT_EQ(Boxes()[0], Text(c.id) + "\n<Label>") << c.code;
    }
}

TEST_F(ConverterTest, LanguageDigitComesFromTheStatusOrTheResourceLibrary)
{
    ASSERT_TRUE(CnvInitializeForPrinter(0x4C34));
    vx::test::WriteBytes(dir_ / "t.tdx", "[Template]\n");
    // Byte 5 holds the digit: '1' is 49, the value the log line below shows.
    BYTE status[32] = {0x81, 0x20, 0x42, 0x34, 0x4C, '1'};
    SetLastTransferStatus(CTrStatus(status));
    ASSERT_EQ(ConvertByExtension(W(dir_ / "t.tdx"), W(dir_ / "t.tq3"), 0), 1);
    EXPECT_EQ(Count(ConverterLog(), "QueryInfo 6 49\n"), 1u);
    // 0x40 is no digit: the resource library is Hungarian, so '0'.
    status[5] = 0x40;
    SetLastTransferStatus(CTrStatus(status));
    ASSERT_EQ(ConvertByExtension(W(dir_ / "t.tdx"), W(dir_ / "t.tq3"), 0), 1);
    EXPECT_EQ(Count(ConverterLog(), "QueryInfo 6 48\n"), 1u);
    // Without a resource library file the conversion does not start.
    vx::SetResourceLibrary(nullptr);
    // With the status gone too, neither source can give the digit.
    ClearLastTransferStatus();
    EXPECT_EQ(ConvertByExtension(W(dir_ / "t.tdx"), W(dir_ / "t.tq3"), 0), 0);
}

TEST_F(ConverterTest, ExtensionChoosesTheConversionAndTheHeaderIsStamped)
{
    ASSERT_TRUE(CnvInitializeForPrinter(0x4C34));
    vx::test::WriteBytes(dir_ / "LABEL.TDX", "[Template]\n");
    ASSERT_EQ(ConvertByExtension(W(dir_ / "LABEL.TDX"), W(dir_ / "out.tq3"), 7), 1);
    const std::string out = vx::test::ReadBytes(dir_ / "out.tq3");
    ASSERT_GE(out.size(), 64u);
    // The fake leaves these bytes zero, so the id was stamped by the binding, low byte first.
    EXPECT_EQ(uint8_t(out[2]) | uint8_t(out[3]) << 8, 0x4C34);
    EXPECT_EQ(uint8_t(out[6]) | uint8_t(out[7]) << 8, 0x100);
    // The third argument ends up in byte 12; the fake wrote 0 there.
    EXPECT_EQ(uint8_t(out[12]), 7);
    // The title comes from the source's name, not from the destination "out".
    EXPECT_EQ(std::string(out.data() + 32), "LABEL");
    vx::test::WriteBytes(dir_ / "x.lbx", "x");
    EXPECT_EQ(ConvertByExtension(W(dir_ / "x.lbx"), W(dir_ / "y.tq3"), 0), 0);
    vx::test::WriteBytes(dir_ / "raw.bin", "x");
    EXPECT_EQ(ConvertToPackage(W(dir_ / "raw.bin"), W(dir_ / "raw.qpk"), 1, false, false), 0);
}

TEST_F(ConverterTest, UnkeyedTemplateIsPackagedOnlyWhenNotRefused)
{
    ASSERT_TRUE(CnvInitializeForPrinter(0x4C34));
    vx::test::WriteBytes(dir_ / "Price.tdx", "[Template]\n");
    EXPECT_EQ(ConvertToPackage(W(dir_ / "Price.tdx"), W(dir_ / "p.qpk"), 0, true, false), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], Text(10306) + "\r\n<Price>");
    EXPECT_EQ(ConvertToPackage(W(dir_ / "Price.tdx"), W(dir_ / "p.qpk"), 0, false, false), 1);
    // A third argument other than 0 passes even with the refusal switched on.
    EXPECT_EQ(ConvertToPackage(W(dir_ / "Price.tdx"), W(dir_ / "p.qpk"), 3, true, false), 1);
    EXPECT_EQ(Boxes().size(), 1u);
    // The temporary work files are gone.
    EXPECT_EQ(Count(ConverterLog(), "package "), 2u);
}

TEST_F(ConverterTest, RestampGivesSumLengthAndACutTitle)
{
    ASSERT_TRUE(CnvInitializeForPrinter(0x4C34));
    const std::string source = dir_ / "abcdefghijklmnopqrst.bin";
    vx::test::WriteBytes(source, "ABC");
    ASSERT_EQ(ConvertBinToTq3(W(source), W(dir_ / "abc.tq3"), 2), 1);
    std::string out = vx::test::ReadBytes(dir_ / "abc.tq3");
    ASSERT_EQ(out.size(), 67u);
    // 0x41 + 0x42 + 0x43 = 0xC6, low byte first. The explicit length keeps the zero byte in the
    // expected string.
    EXPECT_EQ(out.substr(14, 2), std::string("\xC6\x00", 2));
    EXPECT_EQ(out.substr(16, 4), std::string("\x03\x00\x00\x00", 4));
    EXPECT_EQ(out.substr(6, 2), std::string("\x00\x0B", 2));
    // The 20 letters are cut to 15.
    EXPECT_EQ(std::string(out.data() + 32), "abcdefghijklmno");
    // Code page 932: a double-byte character whose first byte would be the 15th is left out.
    ASSERT_TRUE(vx::SetAnsiCodePage(932));
    const std::string japanese = dir_ / "abcdefghijklmn\xE6\x97\xA5\xE6\x9C\xAC.bin";
    vx::test::WriteBytes(japanese, "ABC");
    ASSERT_EQ(ConvertBinToTq3(W(japanese), W(dir_ / "j.tq3"), 0), 1);
    out = vx::test::ReadBytes(dir_ / "j.tq3");
    EXPECT_EQ(std::string(out.data() + 32), "abcdefghijklmn");
    // 32 + 14 = 46: the byte after the last whole character stays zero.
    EXPECT_EQ(out[46], '\0');
}

// The real generic converter behind the binding: libLcx.so of the program folder.
TEST_F(ConverterTest, RealConverterBindsAllTwelveNames)
{
    SetConverterFolder({});
    EXPECT_TRUE(BindConverterLibrary());
    EXPECT_TRUE(IsConverterLoaded());
}

} // namespace
