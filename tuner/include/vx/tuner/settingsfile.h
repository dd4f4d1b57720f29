// The settings the program last wrote to a printer of one printer id, kept per id in
// "Vxs<id in hex>.ini" of the user's settings folder.
#pragma once

#include "vx/base/types.h"

#include <string>

struct PrinterSettingValues {
    // The printer part.
    int PresetTemplate = 0;
    int CutOption = 0;
    int KeyLock = 0;
    int Language = 0;
    int Unit = 0;
    int Lcd = 0;
    int DefaultCommandMode = 0;
    // The communication part.
    int BaudRate = 0; // hundreds of baud (312 stands for 31250)
    int CommOptions = 0; // bit 0 bit length, bit 1 or 2 parity, bit 3 busy control
    bool PrinterPartWritten = false;
    bool CommunicationPartWritten = false;
};

// The process's one record.
PrinterSettingValues& GetPrinterSettingValues();

// String resources holding the defaults (decimal numbers).
constexpr UINT IDS_DEF_PRESETTEMPLATE = 30014;
constexpr UINT IDS_DEF_CUTOPTION = 30015;
constexpr UINT IDS_DEF_KEYLOCK = 30016;
constexpr UINT IDS_DEF_LANGUAGE = 30017;
constexpr UINT IDS_DEF_UNIT = 30019;
constexpr UINT IDS_DEF_LCD = 30021;
constexpr UINT IDS_DEF_BAUDRATE = 30022;
constexpr UINT IDS_DEF_BITLENGTH = 30023;
constexpr UINT IDS_DEF_PARITY = 30024;
constexpr UINT IDS_DEF_BUSYCONTROL = 30025;
constexpr UINT IDS_DEF_COMMANDMODE = 30026;

// "$XDG_CONFIG_HOME/Quillon/Printer Settings" (native path), made when missing; empty when
// there is no settings home.
std::string GetSettingsFolder();
// The settings file of a printer id ("Vxs5130.ini" for 0x5130) in the settings folder.
std::string SettingsFilePath(DWORD printerId);
// The decimal number of a string resource (leading digits, an optional sign); 0 when the
// string is missing or holds none.
int LoadResourceInt(UINT id);
int ReadIniInt(LPCWSTR section, LPCWSTR key, UINT defaultId, const std::string& path);

void ReadPrinterSection(const std::string& path);
void ReadCommunicationSection(const std::string& path);
void WritePrinterSection(const std::string& path);
void WriteCommunicationSection(const std::string& path);
// Fills the record from the file, the defaults standing in for what is missing.
void LoadSettingsFile(DWORD printerId);
// Writes the parts marked written.
void SaveSettingsFile(DWORD printerId);

// The file's forms of the communication values.
int BaudRateToFile(int baudRate);
int ParityBitsFromFile(int parity);
int ParityToFile(int commOptions);
