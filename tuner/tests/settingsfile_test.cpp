// The settings file: defaults, the file's value forms, and what a run writes.
#include "tunerfixture.h"

#include "vx/base/inifile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

using namespace vx::test;

// The path is spelled out here, not taken from SettingsFilePath, so that function can be checked
// against it. The file's name carries the printer id in hex, 5130 for 0x5130.
class SettingsFile : public TunerTest {
protected:
    std::string Path() const { return dir / "config/Quillon/Printer Settings/Vxs5130.ini"; }
    void Write(const std::string& text)
    {
        // Some tests write the file before LoadSettingsFile has had a chance to make the folder.
        std::filesystem::create_directories(std::filesystem::path(Path()).parent_path());
        WriteAll(Path(), text);
    }
};

TEST_F(SettingsFile, WithoutAFileTheRecordHoldsTheResourceDefaults)
{
    LoadSettingsFile(0x5130);
    const PrinterSettingValues& v = GetPrinterSettingValues();
    // The sample defaults (data/tuner): template 1, cut 1, key lock 0, language 1, unit 0,
    // contrast 0, command mode 0, 9600 baud, 8 bits, no parity, no busy control.
    EXPECT_EQ(v.PresetTemplate, 1);
    EXPECT_EQ(v.CutOption, 1);
    EXPECT_EQ(v.KeyLock, 0);
    EXPECT_EQ(v.Language, 1);
    EXPECT_EQ(v.Unit, 0);
    EXPECT_EQ(v.Lcd, 0);
    EXPECT_EQ(v.DefaultCommandMode, 0);
    EXPECT_EQ(v.BaudRate, 96);
    // Only the bit length contributes here: 8 bits is 1, while no parity and no busy control add
    // 0.
    EXPECT_EQ(v.CommOptions, 1);
    EXPECT_FALSE(v.PrinterPartWritten);
    EXPECT_FALSE(v.CommunicationPartWritten);
    // The folder is made; a run that writes nothing leaves no file.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(Path()).parent_path()));
    SaveSettingsFile(0x5130);
    EXPECT_FALSE(std::filesystem::exists(Path()));
    EXPECT_EQ(SettingsFilePath(0x5130), Path());
}

TEST_F(SettingsFile, TheFileFormsOfTheCommunicationValuesLoadAndSaveBack)
{
    // Parity 1 adds 2 and other non-zero values add 4, so bit length 1, parity 1 and busy control
    // 1 give 1 + 2 + 8 = 0x0B. Bit length 7 counts as 1, and parity 3 or -1 is saved back as 2.
    // The rate is kept in hundreds, yet 312 is saved as 31250 and not 31200. An unreadable rate
    // becomes 0, while a missing bit length takes its default 1.
    struct Case {
        const char* file;
        int baudRate, commOptions;
        const char* savedBaud;
        const char* savedParity;
    } cases[] = {
        {"BaudRate=31250\r\nParity=0\r\nBitLength=0\r\nBusyControl=0\r\n", 312, 0, "31250", "0"},
        {"BaudRate=9600\r\nParity=1\r\nBitLength=1\r\nBusyControl=1\r\n", 96, 0x0B, "9600", "1"},
        {"BaudRate=115200\r\nParity=3\r\nBitLength=7\r\nBusyControl=0\r\n", 1152, 0x05, "115200", "2"},
        {"BaudRate=abc\r\nParity=-1\r\n", 0, 0x05, "0", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Write(std::string("[Communication Settings]\r\n") + c.file);
        // The record outlives a load, so it is cleared to keep values and the written mark of the
        // last row out of this one.
        GetPrinterSettingValues() = PrinterSettingValues{};
        LoadSettingsFile(0x5130);
        PrinterSettingValues& v = GetPrinterSettingValues();
        EXPECT_EQ(v.BaudRate, c.baudRate);
        EXPECT_EQ(v.CommOptions, c.commOptions);
        v.CommunicationPartWritten = true;
        SaveSettingsFile(0x5130);
        char buf[64] = {};
        // The empty default makes a missing key fail the comparison and not look like a value.
        GetPrivateProfileStringA("Communication Settings", "BaudRate", "", buf, sizeof buf, Path().c_str());
        EXPECT_STREQ(buf, c.savedBaud);
        GetPrivateProfileStringA("Communication Settings", "Parity", "", buf, sizeof buf, Path().c_str());
        EXPECT_STREQ(buf, c.savedParity);
        // Only the communication part was written.
        EXPECT_EQ(ReadAll(Path()).find("[Printer Settings]"), std::string::npos);
    }
}

TEST_F(SettingsFile, AWriteRewritesThePartsItMarkedAndLeavesTheRestAlone)
{
    // The file starts with a comment, only two of the printer keys and a foreign section, so the
    // later comparisons show what a save leaves in place.
    Write("; kept by hand\r\n[Printer Settings]\r\nPresetTemplate=7\r\nLcd=-2\r\n[Other]\r\nx=1\r\n");
    LoadSettingsFile(0x5130);
    PrinterSettingValues& v = GetPrinterSettingValues();
    EXPECT_EQ(v.PresetTemplate, 7);
    EXPECT_EQ(v.Lcd, -2);
    // A run that only read: the file stays byte for byte.
    const std::string before = ReadAll(Path());
    // The new value is in the record only; without a mark the save ignores it. It reaches the file
    // further down, once the printer part is marked.
    v.PresetTemplate = 9;
    SaveSettingsFile(0x5130);
    EXPECT_EQ(ReadAll(Path()), before);

    // The communication part only: the printer part stays as it was.
    v.BaudRate = 312;
    v.CommOptions = 0x0D;
    v.CommunicationPartWritten = true;
    SaveSettingsFile(0x5130);
    // The new section is appended and the text before it stays identical. 0x0D splits into bit
    // length 1, parity 4, saved as 2, and busy control 8, saved as 1.
    EXPECT_EQ(ReadAll(Path()), before + "[Communication Settings]\r\nBaudRate=31250\r\nBitLength=1\r\nParity=2\r\n"
                                        "BusyControl=1\r\n");

    // Both parts.
    v.PrinterPartWritten = true;
    v.CutOption = 5;
    SaveSettingsFile(0x5130);
    // Keys already there change in place, and the missing ones are added at the end of their own
    // section, ahead of [Other]. The comment and the foreign section survive.
    EXPECT_EQ(ReadAll(Path()),
              "; kept by hand\r\n[Printer Settings]\r\nPresetTemplate=9\r\nLcd=-2\r\nCutOption=5\r\nKeyLock=0\r\n"
              "Language=1\r\nUnit=0\r\nDefaultCommandMode=0\r\n[Other]\r\nx=1\r\n[Communication Settings]\r\n"
              "BaudRate=31250\r\nBitLength=1\r\nParity=2\r\nBusyControl=1\r\n");
    // The record is cleared first, so the values checked next can only come from the file.
    GetPrinterSettingValues() = PrinterSettingValues{};
    LoadSettingsFile(0x5130);
    EXPECT_EQ(GetPrinterSettingValues().Lcd, -2);
    EXPECT_EQ(GetPrinterSettingValues().CutOption, 5);
}

TEST_F(SettingsFile, AFolderThatCannotBeMadeLeavesTheFileUnwrittenQuietly)
{
    // The settings home is a file: no folder can be made under it.
    WriteAll(dir / "blocked", "");
    setenv("XDG_CONFIG_HOME", (dir / "blocked").c_str(), 1);
    LoadSettingsFile(0x5130);
    EXPECT_EQ(GetPrinterSettingValues().PresetTemplate, 1);
    // The mark makes the save try to write; without it the test would pass with nothing attempted.
    GetPrinterSettingValues().PrinterPartWritten = true;
    SaveSettingsFile(0x5130);
    EXPECT_EQ(ReadAll(dir / "blocked"), "");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SettingsFile, ABrokenOrHugeFileGivesTheDefaults)
{
    // The length is given because the text begins with a zero byte, which would otherwise end the
    // string at once.
    Write(std::string("\x00\xFF[Printer Settings\r\n==\r\n\x01\x02", 22));
    LoadSettingsFile(0x5130);
    EXPECT_EQ(GetPrinterSettingValues().PresetTemplate, 1);
    EXPECT_EQ(GetPrinterSettingValues().BaudRate, 96);
    // A file beyond the codec's limit is not read at all.
    Write("[Printer Settings]\r\nPresetTemplate=4\r\n");
    // The file is stretched past the limit while its start remains a valid section. Template 1 and
    // not 4 therefore shows that the size alone ruled it out.
    ASSERT_EQ(truncate(Path().c_str(), off_t(vx::kMaxIniFileSize) + 4096), 0);
    GetPrinterSettingValues() = PrinterSettingValues{};
    LoadSettingsFile(0x5130);
    EXPECT_EQ(GetPrinterSettingValues().PresetTemplate, 1);
}

} // namespace
