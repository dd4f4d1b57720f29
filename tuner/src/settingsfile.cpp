// Loading and saving the settings record through the private-profile codec.
#include "vx/tuner/settingsfile.h"

#include "vx/base/codepage.h"
#include "vx/base/cstring.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/base/inifile.h"
#include "vx/ui/res.h"

#include <cstdio>
#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr const char16_t* kPrinterSection = u"Printer Settings";
constexpr const char16_t* kCommSection = u"Communication Settings";

// Takes the first absolute path among XDG_CONFIG_HOME, HOME and the password database entry; an
// unset, empty or relative value falls through to the next. XDG_CONFIG_HOME is already the
// configuration folder, so only the other two get "/.config". An empty result means that there is
// nowhere to store settings.
std::string SettingsHome()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.config";
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return std::string(pw->pw_dir) + "/.config";
    return {};
}

CString Decimal(int value)
{
    CString s;
    s.Format(u"%d", value);
    return s;
}

std::u16string Wide(const std::string& path) { return vx::WidePath(path); }

} // namespace

// The one record that the load and save functions here work on. It is returned by reference, so a
// caller's change is what SaveSettingsFile later writes.
PrinterSettingValues& GetPrinterSettingValues()
{
    static PrinterSettingValues values;
    return values;
}

// The folder is created on each call, so merely loading settings also asks for it to be made.
std::string GetSettingsFolder()
{
    const std::string home = SettingsHome();
    if (home.empty())
        return {};
    const std::string folder = home + "/Quillon/Printer Settings";
    vx::CreateFolderTree(folder);
    return folder;
}

std::string SettingsFilePath(DWORD printerId)
{
    const std::string folder = GetSettingsFolder();
    char name[32];
    // The id is written in lower-case hexadecimal without padding: 255 gives Vxsff.ini. Even eight
    // digits need just 16 bytes with the terminating null.
    std::snprintf(name, sizeof name, "Vxs%x.ini", unsigned(printerId));
    return folder.empty() ? std::string() : folder + "/" + name;
}

// Defaults are kept as string resources and parsed as decimal. A missing string or one that does
// not start with a number gives 0.
int LoadResourceInt(UINT id)
{
    CString s;
    if (!vx::LoadString(s, id))
        return 0;
    const std::string text = vx::ToUtf8(s.GetString());
    return int(std::strtol(text.c_str(), nullptr, 10));
}

int ReadIniInt(LPCWSTR section, LPCWSTR key, UINT defaultId, const std::string& path)
{
    if (path.empty())
        return LoadResourceInt(defaultId);
    // The profile reader's number is unsigned; the file's numbers are signed (Lcd = -2).
    return int(GetPrivateProfileIntW(section, key, LoadResourceInt(defaultId), Wide(path).c_str()));
}

// The record holds the rate divided by 100, which drops the last 50 of 31250: it is kept as 312
// and 312 * 100 + 50 restores it. Other rates, such as 96 for 9600, need no correction.
int BaudRateToFile(int baudRate) { return baudRate * 100 + (baudRate == 312 ? 50 : 0); }

// Maps the file's 0, 1 and other values to the option bits 0, 2 and 4. ParityToFile is the
// reverse.
int ParityBitsFromFile(int parity) { return parity == 0 ? 0 : parity == 1 ? 2 : 4; }

// Bit 4 is tested first, so it wins if bits 2 and 4 are both set.
int ParityToFile(int commOptions) { return (commOptions & 4) ? 2 : (commOptions & 2) ? 1 : 0; }

void ReadPrinterSection(const std::string& path)
{
    PrinterSettingValues& v = GetPrinterSettingValues();
    v.PresetTemplate = ReadIniInt(kPrinterSection, u"PresetTemplate", IDS_DEF_PRESETTEMPLATE, path);
    v.CutOption = ReadIniInt(kPrinterSection, u"CutOption", IDS_DEF_CUTOPTION, path);
    v.KeyLock = ReadIniInt(kPrinterSection, u"KeyLock", IDS_DEF_KEYLOCK, path);
    v.Language = ReadIniInt(kPrinterSection, u"Language", IDS_DEF_LANGUAGE, path);
    v.Unit = ReadIniInt(kPrinterSection, u"Unit", IDS_DEF_UNIT, path);
    v.Lcd = ReadIniInt(kPrinterSection, u"Lcd", IDS_DEF_LCD, path);
    v.DefaultCommandMode = ReadIniInt(kPrinterSection, u"DefaultCommandMode", IDS_DEF_COMMANDMODE, path);
}

void ReadCommunicationSection(const std::string& path)
{
    PrinterSettingValues& v = GetPrinterSettingValues();
    // Integer division, undone by BaudRateToFile on saving.
    v.BaudRate = ReadIniInt(kCommSection, u"BaudRate", IDS_DEF_BAUDRATE, path) / 100;
    // Packs three file keys into one number: bit 1 for BitLength, 2 or 4 for Parity, 8 for
    // BusyControl. BitLength 1, Parity 2 and BusyControl 1 give 1 + 4 + 8 = 13.
    int options = 0;
    if (ReadIniInt(kCommSection, u"BitLength", IDS_DEF_BITLENGTH, path) != 0)
        options |= 1;
    options |= ParityBitsFromFile(ReadIniInt(kCommSection, u"Parity", IDS_DEF_PARITY, path));
    if (ReadIniInt(kCommSection, u"BusyControl", IDS_DEF_BUSYCONTROL, path) != 0)
        options |= 8;
    v.CommOptions = options;
}

void WritePrinterSection(const std::string& path)
{
    const PrinterSettingValues& v = GetPrinterSettingValues();
    const std::u16string file = Wide(path);
    // The keys must be spelled as in ReadPrinterSection, or a saved value would not be found again
    // and its default would be used.
    const struct {
        const char16_t* key;
        int value;
    } rows[] = {{u"PresetTemplate", v.PresetTemplate}, {u"CutOption", v.CutOption}, {u"KeyLock", v.KeyLock},
                {u"Language", v.Language},             {u"Unit", v.Unit},           {u"Lcd", v.Lcd},
                {u"DefaultCommandMode", v.DefaultCommandMode}};
    for (const auto& r : rows)
        WritePrivateProfileStringW(kPrinterSection, r.key, Decimal(r.value), file.c_str());
}

// Splits CommOptions back into its keys: 13 is saved as BitLength 1, Parity 2 and BusyControl 1.
void WriteCommunicationSection(const std::string& path)
{
    const PrinterSettingValues& v = GetPrinterSettingValues();
    const std::u16string file = Wide(path);
    WritePrivateProfileStringW(kCommSection, u"BaudRate", Decimal(BaudRateToFile(v.BaudRate)), file.c_str());
    WritePrivateProfileStringW(kCommSection, u"BitLength", Decimal(v.CommOptions & 1), file.c_str());
    WritePrivateProfileStringW(kCommSection, u"Parity", Decimal(ParityToFile(v.CommOptions)), file.c_str());
    WritePrivateProfileStringW(kCommSection, u"BusyControl", Decimal((v.CommOptions & 8) ? 1 : 0), file.c_str());
}

// Overwrites the setting values in the shared record but leaves the two written flags alone, so
// the caller resets the record beforehand.
void LoadSettingsFile(DWORD printerId)
{
    // With no settings folder the path is empty and every key takes its default.
    const std::string path = SettingsFilePath(printerId);
    ReadPrinterSection(path);
    ReadCommunicationSection(path);
}

// Saves each half of the record only if its flag says that part was written. With neither flag set
// it returns before asking for the path, so no folder is created.
void SaveSettingsFile(DWORD printerId)
{
    const PrinterSettingValues& v = GetPrinterSettingValues();
    if (!v.PrinterPartWritten && !v.CommunicationPartWritten)
        return;
    const std::string path = SettingsFilePath(printerId);
    if (path.empty())
        return;
    if (v.PrinterPartWritten)
        WritePrinterSection(path);
    if (v.CommunicationPartWritten)
        WriteCommunicationSection(path);
}
