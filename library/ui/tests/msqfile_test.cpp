// The new message file: written through the INI codec, sized by the printer's converter.
#include "tql_fixture.h"

#include "vx/archive/msgfile.h"
#include "vx/base/datetime.h"
#include "vx/base/locale.h"
#include "vx/libtransfer/converter.h"
#include "vx/libtransfer/links.h"
#include "vx/libtransfer/trfiles.h"

#include <ctime>

namespace {

using namespace tql;
using vx::contents::FolderNode;

// The expected dates are literals, so the fixture pins the time zone to UTC and the tests that
// compare bytes hold the clock at When(). Expected then builds the whole file as a string, so a
// changed key, order or line end shows up as a difference.
class MsqFile : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // setenv only changes the environment; the C library keeps its old zone until tzset reads
        // TZ again. TearDown needs the same pair to undo it.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
        // The binding outlives a single test, so it is dropped here, before the base fixture goes,
        // and the next test starts without the real converter.
        vx::xfer::UnbindConverterLibrary();
        LibraryTest::TearDown();
    }
    FolderNode* Config() { return doc->GetFolderByPath(u"~ConfigFolder_Vellix VX-500"); }
    // The file as the codec writes it: the profile header, the printer's numbers, one empty
    // unselected section per message.
    static std::string Expected(const std::string& id, int count, int disp, int print)
    {
        // Room for seven characters and the terminator: a language id such as 0x0409 prints as
        // "0409", and snprintf would cut a longer one rather than overrun.
        char language[8];
        std::snprintf(language, sizeof language, "%04X", unsigned(GetUserDefaultLCID()));
        std::string s = "[Profile]\r\nFormatVersion=0.10\r\nLanguageID=" + std::string(language) +
                        "\r\nProductName=Vellix PC-Link\r\nCreate=2026/03/09\r\nUpdate=2026/03/09\r\n"
                        "Copyright=Copyright (C) Quillon Industries, Ltd. 2026\r\n";
        s += "[Message]\r\nPrinter=Vellix VX-500\r\nPrinterID=" + id + "\r\nMaxUserMsgNum=" + std::to_string(count) +
             "\r\nMaxDispMsgLen=" + std::to_string(disp) + "\r\nMaxPrintMsgLen=" + std::to_string(print) + "\r\n";
        // Sections count from 1, so nine messages end at [MsgData9]. There is no upper limit here,
        // which is why the 5000 message test searches the text instead of using this function.
        for (int n = 1; n <= count; ++n)
            s += "[MsgData" + std::to_string(n) + "]\r\nDispMsg=\r\nPrintMsg=\r\nSelected=0\r\n";
        return s;
    }
    // Must fall on the day that Expected writes in its Create and Update lines; change both
    // together.
    SYSTEMTIME When() const
    {
        SYSTEMTIME t{};
        t.wYear = 2026;
        t.wMonth = 3;
        t.wDay = 9;
        t.wHour = 10;
        return t;
    }
};

TEST_F(MsqFile, ANineMessagePrinterGetsItsNineEmptySectionsByteForByte)
{
    vx::ScopedFixedClock clock(When());
    Open();
    const std::string path = dir.path() + "/new.msq";
    // Old content is put there first: the comparison of the full bytes fails if [Old] is merged
    // into the new file instead of replaced.
    WriteBytes(path, "[Old]\r\nleft=over\r\n");
    ASSERT_TRUE(WriteNewMessageFile(*doc, Config(), W(path)));
    EXPECT_EQ(converter.initializedFor, 0x5130);
    EXPECT_EQ(ReadBytes(path), Expected("5130", 9, 32, 40));

    // Reads the file back through the class itself. Message 9 is the last one, as numbers start at
    // 1.
    vx::xfer::CMsqFile file(W(path));
    EXPECT_EQ(file.GetMaxUserMsgNum(), 9);
    EXPECT_TRUE(file.GetDispMsg(9).IsEmpty());
    EXPECT_EQ(file.GetMessageValue(u"MaxDispMsgLen"), 32);
}

TEST_F(MsqFile, APrinterIdKeepsFourUpperCaseDigits)
{
    vx::ScopedFixedClock clock(When());
    // 0x00AB has leading zeros and letter digits, so lost padding or lower case would show; 5130
    // would hide both.
    printers.printers = {{u"VX-500 queue", u"Vellix VX-500", 0x00AB}};
    converter.messages = 1;
    Open();
    const std::string path = dir.path() + "/ab.msq";
    ASSERT_TRUE(WriteNewMessageFile(*doc, Config(), W(path)));
    EXPECT_EQ(ReadBytes(path), Expected("00AB", 1, 32, 40));
}

TEST_F(MsqFile, AFolderThatNamesNoPrinterWritesNothing)
{
    Open();
    const std::string path = dir.path() + "/none.msq";
    EXPECT_FALSE(WriteNewMessageFile(*doc, doc->GetFolderByPath(u"~UnclassifiedFolder"), W(path)));
    // Refusal must come before the file is created, so not even an empty one may remain.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(MsqFile, AConverterClaimingThousandsWritesItsCountButNoMoreSectionsThanCanBeShown)
{
    vx::ScopedFixedClock clock(When());
    converter.messages = 5000;
    Open();
    const std::string path = dir.path() + "/many.msq";
    ASSERT_TRUE(WriteNewMessageFile(*doc, Config(), W(path)));
    const std::string text = ReadBytes(path);
    EXPECT_NE(text.find("MaxUserMsgNum=5000\r\n"), std::string::npos);
    EXPECT_NE(text.find("[MsgData99]\r\n"), std::string::npos);
    // With 99 present and 100 absent, the limit on sections is pinned from both sides, while
    // MaxUserMsgNum keeps the full 5000.
    EXPECT_EQ(text.find("[MsgData100]"), std::string::npos);
}

// The program's converter binding with the real converter library of the sample model.
TEST_F(MsqFile, TheRealConverterSizesTheFileAndEnablesTheCommandOnSettingsFoldersOnly)
{
    setenv("VX_DATA_DIR", (std::string(VxTestPath("VX_TESTING_DIR")) + "/../data").c_str(), 1);
    vx::xfer::SetConverterFolder(VxTestPath("VX_PROGRAM_FOLDER"));
    ASSERT_TRUE(vx::xfer::BindConverterLibrary());
    // Replaces the fixture's converter with the engine's before the library is opened; the real
    // library has to be bound by then.
    vx::contents::SetShelverLinks({nullptr, &vx::xfer::GetEngineConverter(), &printers, &app});
    Open();
    const std::string path = dir.path() + "/real.msq";
    ASSERT_TRUE(WriteNewMessageFile(*doc, Config(), W(path)));
    vx::xfer::CMsqFile file(W(path));
    const int count = file.GetMaxUserMsgNum();
    // The expected sizes come from the converter rather than from literals, so the test follows
    // the sample model. The check for more than 0 keeps two empty answers from passing as equal.
    EXPECT_EQ(count, vx::xfer::CnvQueryInfo(2, 0));
    EXPECT_GT(count, 0);
    EXPECT_EQ(file.GetMessageValue(u"MaxDispMsgLen"), vx::xfer::CnvGetLimit(0));
    EXPECT_EQ(file.GetMessageValue(u"MaxPrintMsgLen"), vx::xfer::CnvGetLimit(1));
    EXPECT_EQ(file.GetMsgData(count, u"Selected"), u"0");

    EXPECT_TRUE(CanMakeMessageFile(*doc, Config()));
    EXPECT_FALSE(CanMakeMessageFile(*doc, doc->GetFolderByPath(u"~UnclassifiedFolder")));
    EXPECT_FALSE(CanMakeMessageFile(*doc, doc->GetFolderByPath(u"~BackupFolder_Vellix VX-500")));
    EXPECT_FALSE(CanMakeMessageFile(*doc, doc->GetFolderByPath(u"~PcFolder_Vellix VX-500")));
    EXPECT_FALSE(CanMakeMessageFile(*doc, nullptr));
    // Both settings hold for the whole process and TearDown does not touch them, so they are put
    // back here.
    vx::xfer::SetConverterFolder({});
    unsetenv("VX_DATA_DIR");
}

TEST_F(MsqFile, SuggestedNamesCountUpPastTakenFiles)
{
    const std::string folder = dir.path();
    EXPECT_EQ(U(SuggestMessageFilePath(W(folder), u"Uzenet")), folder + "/Uzenet.msq");
    // The function only suggests a path, so the test takes each name itself; without this file the
    // next call would give Uzenet.msq again.
    WriteBytes(folder + "/Uzenet.msq", "");
    EXPECT_EQ(U(SuggestMessageFilePath(W(folder), u"Uzenet")), folder + "/Uzenet1.msq");
    WriteBytes(folder + "/Uzenet1.msq", "");
    EXPECT_EQ(U(SuggestMessageFilePath(W(folder), u"Uzenet")), folder + "/Uzenet2.msq");
}

} // namespace
