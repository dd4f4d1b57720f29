// Transfer files: header reading, the template check, sizes, numbered names, the work folder.
#include "fixture.h"

#include "vx/libtransfer/links.h"

#include <filesystem>

namespace {

using namespace vx::xfer;
using vx::test::W;

// Writes small transfer files byte by byte and checks how the engine reads, classifies, sizes,
// names and lists them. Headers come from the fixture's Tq3 helper, which stamps a matching sum
// and length; cases then damage or cut the bytes to reach the refusals. Later cases cover the work
// folder's place under the environment's data folder, message files written and read back, and the
// document's listing of complete files.
class FilesTest : public vx::test::TransferTest {};

TEST_F(FilesTest, HeadersOfPlainFilesAndPackages)
{
    vx::test::WriteBytes(dir_ / "a.tq3", vx::test::Tq3(0x4C34, 0x200, "DATA", "xyz"));
    {
        CTq3File file(W(dir_ / "a.tq3"), CFile::modeRead);
        EXPECT_EQ(file.HeaderLength(), 64u);
        EXPECT_EQ(file.Kind(), 0x200);
        EXPECT_EQ(file.BodyLength(), 3u);
        // Opening has read the header, yet the position is back at the start.
        EXPECT_EQ(file.GetPosition(), 0u);
        WORD sum = 0;
        // The helper stamped 0x78 + 0x79 + 0x7A = 0x16B, which the body must add up to.
        EXPECT_TRUE(file.VerifySum(&sum));
    }
    // A package: the header after ESC i F I ESC i F D, 128 bytes long.
    const std::string prologue = std::string("PROLOGUE\x1BiFI\x1BiFD", 16);
    // 8 bytes of text and two 4-byte commands put the header at offset 16.
    vx::test::WriteBytes(dir_ / "p.qpk", prologue + vx::test::Tq3(0x4C34, 0x100, "PKG", "body", 128));
    {
        CTq3File file(W(dir_ / "p.qpk"), CFile::modeRead);
        EXPECT_TRUE(file.IsPackage());
        EXPECT_EQ(file.HeaderOffset(), 16u);
        EXPECT_EQ(file.HeaderLength(), 128u);
        EXPECT_EQ(file.Title(), "PKG");
    }
    // Header lengths the format does not have are refused at the open.
    for (int length : {0, 0x30, 0x40 + 1, 0x81, 0xFF}) {
        std::string bytes = vx::test::Tq3(1, 0x100, "X", "abc");
        bytes[1] = char(length);
        vx::test::WriteBytes(dir_ / "bad.tq3", bytes);
        EXPECT_THROW(CTq3File(W(dir_ / "bad.tq3"), CFile::modeRead), CFileException) << length;
        // The same file that makes the constructor throw gives kind 0 here, without an exception.
        EXPECT_EQ(CheckTransferFile(W(dir_ / "bad.tq3")), 0);
    }
    // An empty body: length 0, sum 0.
    vx::test::WriteBytes(dir_ / "e.tq3", vx::test::Tq3(1, 0x100, "E", "x"));
    // Cuts the body off while the header still announces one byte and its sum, so Restamp has to
    // correct both.
    std::filesystem::resize_file(dir_ / "e.tq3", 64);
    CTq3File empty(W(dir_ / "e.tq3"), CFile::modeReadWrite);
    ASSERT_TRUE(empty.Restamp(u""));
    EXPECT_EQ(empty.BodyLength(), 0u);
    EXPECT_EQ(empty.Sum(), 0);
}

TEST_F(FilesTest, TemplateCheckComparesThePrinterIdInHex)
{
    const struct {
        const char* id;
        // "04c34" has the same value as the id but is refused: the digits must match as written,
        // apart from their case.
        bool ok;
    } cases[] = {{"4c34", true}, {"4C34", true}, {"04c34", false}, {"4c35", false}, {"", false}};
    for (const auto& c : cases) {
        vx::test::WriteBytes(dir_ / "t.tdx", std::string("[Template]\r\nPrinterID=") + c.id + "\r\n");
        EXPECT_EQ(CheckTemplateFile(0x4C34, W(dir_ / "t.tdx")), c.ok) << c.id;
    }
    vx::test::WriteBytes(dir_ / "a.tq3", vx::test::Tq3(0x4C34, 0x200, "D", "x"));
    EXPECT_TRUE(CheckTemplateFile(0x4C34, W(dir_ / "a.tq3")));
    // For a tq3 file the id is taken from the header instead of a text entry.
    EXPECT_FALSE(CheckTemplateFile(0x4C35, W(dir_ / "a.tq3")));
    // No such file is made, so an lbx passes on its extension.
    EXPECT_TRUE(CheckTemplateFile(0x4C34, u"/x/label.lbx"));
    EXPECT_FALSE(CheckTemplateFile(0x4C34, u"/x/note.msq")); // the converter takes no messages
    EXPECT_FALSE(CheckTemplateFile(0x4C34, u"/x/note.txt"));
}

TEST_F(FilesTest, KindsSizesNamesAndAttributes)
{
    EXPECT_EQ(CheckTransferFile(u"/a/b.LBX"), 0x100);
    EXPECT_EQ(CheckTransferFile(u"/a/b.csv"), 0x200);
    EXPECT_EQ(CheckTransferFile(u"/a/b"), 0);
    EXPECT_EQ(KindFromExtension(u"QPK"), 0xA00);
    const struct {
        size_t bytes;
        // Kilobytes are rounded down but never below 1: 2047 bytes give 1, 2048 give 2, and an
        // empty file gives 1.
        DWORD kb;
    } sizes[] = {{0, 1}, {1023, 1}, {2047, 1}, {2048, 2}};
    for (const auto& s : sizes) {
        vx::test::WriteBytes(dir_ / "s.bin", std::string(s.bytes, 'x'));
        EXPECT_EQ(GetFileSizeKB(W(dir_ / "s.bin")), s.kb) << s.bytes;
    }
    // s.bin still holds the 2048 bytes of the last round.
    EXPECT_EQ(vx::ToUtf8(FormatFileSizeKB(W(dir_ / "s.bin")).View()), "2KB");
    EXPECT_EQ(GetTransferAttrText(0), vx::LoadStringOrEmpty(1050));
    EXPECT_EQ(GetTransferAttrText(1), vx::LoadStringOrEmpty(1050));
    EXPECT_EQ(GetTransferAttrText(2), vx::LoadStringOrEmpty(1051));

    vx::test::WriteBytes(dir_ / "name[3].tq3", "x");
    CString out;
    // The old number is replaced, not extended: name[3] is taken, so the result is name[1], and
    // true reports a changed name.
    EXPECT_TRUE(MakeNumberedPath(W(dir_ / "name[3].tq3"), out));
    EXPECT_EQ(vx::ToUtf8(out.View()), dir_ / "name[1].tq3");
    // A free name comes back as it was, with false.
    EXPECT_FALSE(MakeNumberedPath(W(dir_ / "free.tq3"), out));
    EXPECT_EQ(vx::ToUtf8(out.View()), dir_ / "free.tq3");
}

TEST_F(FilesTest, WorkFolderLiesInTheUserDataFolderAndNeverTheCurrentOne)
{
    const std::string data = dir_ / "share";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    TransferManager manager;
    const CString folder = GetTransferWorkFolder(manager);
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_EQ(vx::ToUtf8(folder.View()).rfind(data + "/", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(vx::ToUtf8(folder.View())));
    // A relative data folder would be the current directory's: none then.
    const char* home = std::getenv("HOME");
    // Copied before setenv below, which may invalidate the pointer getenv returned.
    const std::string keptHome = home ? home : "";
    setenv("XDG_DATA_HOME", "share", 1);
    // HOME is made relative as well, so that falling back to it cannot give a usable folder.
    setenv("HOME", "home", 1);
    EXPECT_TRUE(GetTransferWorkFolder(manager).IsEmpty());
    // The refusal must also leave no folder behind in the current directory.
    EXPECT_FALSE(std::filesystem::exists("share"));
    unsetenv("XDG_DATA_HOME");
    if (!keptHome.empty())
        setenv("HOME", keptHome.c_str(), 1);
}

} // namespace

namespace {

TEST_F(FilesTest, MessageFilesKeepTheirSectionsPerMessage)
{
    const CString path = W(dir_ / "m.msq");
    {
        CMsqFile msq(path);
        msq.WriteProfileHeader();
        msq.WriteMessageValue(u"PrinterID", u"4C34");
        msq.WriteMessageValue(u"MaxUserMsgNum", u"10");
        // The message number becomes part of the section name, here [MsgData2].
        msq.WriteMsgData(2, u"DispMsg", u"Hello");
        msq.WriteMsgDataInt(2, u"Selected", 1);
        // Flushed before the raw read below, which looks at the bytes on disk.
        vx::contents::CMyIniFile::FlushIniFile();
    }
    const std::string text = vx::test::ReadBytes(dir_ / "m.msq");
    EXPECT_NE(text.find("[MsgData2]"), std::string::npos) << text;
    EXPECT_NE(text.find("ProductName=Vellix PC-Link"), std::string::npos);
    CMsqFile again(path);
    EXPECT_EQ(again.GetMessageValue(u"MaxUserMsgNum"), 10);
    // A number that is absent reads as -1, while an absent text reads as empty.
    EXPECT_EQ(again.GetMessageValue(u"MaxDispMsgLen"), -1);
    EXPECT_EQ(again.GetMsgData(2, u"DispMsg"), u"Hello");
    EXPECT_EQ(again.GetMsgData(2, u"Selected"), u"1");
    EXPECT_EQ(again.GetMsgData(1, u"DispMsg"), u"");
    EXPECT_FALSE(CTdxFile::IsLinkTdx(path)); // a message file is no template description
}

TEST_F(FilesTest, TheDocumentIsGivenOnlyWholeTransferFiles)
{
    vx::test::WriteBytes(dir_ / "whole.tq3", vx::test::Tq3(0x4C34, 0x100, "WHOLE", "abcdef"));
    // A header whose body never arrived, and one whose body is cut.
    vx::test::WriteBytes(dir_ / "header.tq3", vx::test::Tq3(0x4C34, 0x100, "HEADER", "abcdef").substr(0, 64));
    // 64 header bytes and 3 of the 6 body bytes announced.
    vx::test::WriteBytes(dir_ / "cut.tq3", vx::test::Tq3(0x4C34, 0x100, "CUT", "abcdef").substr(0, 67));
    vx::test::WriteBytes(dir_ / "other.txt", "x");
    const auto files = vx::xfer::GetEnginePrinters().ListWholeTransferFiles(W(dir_.path()));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].fileName, u"whole.tq3");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(files[0].header.data() + 32)), "WHOLE");
    // The converter's key names through the document's interface: kind first, number second.
    ASSERT_TRUE(vx::xfer::CnvInitializeForPrinter(0x4C34));
    // Swapped arguments would ask for kind 7 and number 0x100, for which the fake gives "-".
    EXPECT_EQ(vx::xfer::GetEngineConverter().CnvGetKeyName(0x100, 7), u"7");
}

} // namespace
