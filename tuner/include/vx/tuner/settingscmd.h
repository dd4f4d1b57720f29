// The settings program's printer commands: the port library bound once, one printer opened by
// name, the ESC i X settings commands framed, each item read, written and read back, and the
// three command sequences the dialogs run (read all, write all, write the communication part).
#pragma once

#include "vx/transfer/portclient.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The 32-byte answer to the status request, as received (the rest stays zero).
struct SettingsStatus {
    uint8_t bytes[32] = {};
    uint32_t received = 0;
    // The answer time (bytes 10-11, low byte first, times 100 ms, capped): the time-out of
    // every item command that follows.
    uint32_t ItemTimeout() const { return vx::port::AnswerTimeMs(bytes); }
};
// A status shorter than this carries no answer time: it counts as no answer.
constexpr uint32_t kMinSettingsStatus = 12;
constexpr uint32_t kStatusTimeoutMs = 1000;

// Result codes (vx::port's): 0 done, 2 not open, 3 not written or read back different,
// 4 no answer, 5 lock failed.
bool LoadPortLibrary();
void FreePortLibrary();
// The client the commands go through (the process's one).
vx::port::PortClient& SettingsPort();

// 0 when the printer was found, 1 otherwise (also without a fully bound port library).
int OpenPrinterPort(const std::string& printerName, char* portId);
int ResetPortState();
int LockPrinterPort(uint32_t timeoutMs);
int UnlockPrinterPort();
int ExchangeCommand(const uint8_t* command, size_t length, uint8_t* answer, size_t size, uint32_t* received,
                    uint32_t timeoutMs);
int SendCommand(const uint8_t* header, size_t headerLength, const uint8_t* payload, size_t payloadLength,
                uint32_t timeoutMs);

// cmd: ESC i X, the item letter and the operation. An answer shorter than the two leading
// bytes and the value is no answer (4).
int QuerySettingItem(const uint8_t cmd[5], uint8_t* value, size_t valueSize, uint32_t timeoutMs);
int SendSettingItem(const uint8_t cmd[5], const uint8_t* value, size_t length, uint32_t timeoutMs);

int ReadSettingsStatus(SettingsStatus& status, uint32_t timeoutMs);
int EnterSettingsMode(uint32_t timeoutMs);
int LeaveSettingsMode(uint32_t timeoutMs);
int QueryItemAttribute(char item, uint8_t& attribute, uint32_t timeoutMs);

// Item reads (readBack 1: operation "1", else "0") and verified writes. Two-byte values are
// two bytes, high byte first; the clock is read as 7 bytes and written as 6.
int ReadPresetTemplate(uint8_t* value, uint32_t timeoutMs, int readBack);
int ReadCutOption(uint8_t* value, uint32_t timeoutMs, int readBack);
int ReadClock(uint8_t* value, uint32_t timeoutMs, int readBack);
int ReadKeyLock(uint8_t* value, uint32_t timeoutMs, int readBack);
int ReadLanguage(uint8_t* value, uint32_t timeoutMs, int readBack);
int ReadUnit(uint8_t* value, uint32_t timeoutMs, int readBack);
int ReadLcd(uint8_t* value, uint32_t timeoutMs, int readBack);
int ReadBaudRate(uint8_t* value, uint32_t timeoutMs, int readBack);
int ReadCommOptions(uint8_t* value, uint32_t timeoutMs, int readBack);
int ReadCommandMode(uint8_t* value, uint32_t timeoutMs, int readBack);
int WritePresetTemplate(uint8_t value, uint32_t timeoutMs);
int WriteCutOption(uint8_t value, uint32_t timeoutMs);
int WriteClock(const uint8_t* value, uint32_t timeoutMs);
int WriteKeyLock(uint8_t value, uint32_t timeoutMs);
int WriteLanguage(const uint8_t* value, uint32_t timeoutMs);
int WriteUnit(uint8_t value, uint32_t timeoutMs);
int WriteLcd(uint8_t value, uint32_t timeoutMs);
int WriteBaudRate(const uint8_t* value, uint32_t timeoutMs);
int WriteCommOptions(uint8_t value, uint32_t timeoutMs);
int WriteCommandMode(uint8_t value, uint32_t timeoutMs);

// Whether a cut option read back after writing `written` is accepted.
bool CutOptionAccepted(uint8_t written, uint8_t read);

// ---- command sequences

enum class SettingsOutcome { NotReachable, NoAnswer, ReadFailed, ReadDone, WriteFailed, WriteDone };

// What a sequence asks of the dialogs: the item steps with the item time-out, and what is done
// on success. Each step returns its result code.
struct SettingsSteps {
    // Read or write p, c, t, k, l, u, d, i (left out by the communication write).
    std::function<int(uint32_t timeoutMs)> mainItems;
    // Read or write b and x, after the communication dialog got the status.
    std::function<int(uint32_t timeoutMs, const SettingsStatus& status)> commItems;
    // The sequence succeeded.
    std::function<void()> done;
};

// One printer: the outcome NotReachable, NoAnswer, ReadFailed or ReadDone.
SettingsOutcome ReadAllSettings(const std::string& printerName, SettingsStatus& status, const SettingsSteps& steps);

// Every printer in turn; report gets each printer reached with its outcome (NoAnswer,
// WriteFailed or WriteDone; with commOnly also NotReachable) and the failing code. Returns the
// number of printers reached; when none was, report is called once with an empty name and
// NotReachable.
using SettingsReport = std::function<void(const std::string& printerName, SettingsOutcome outcome, int code)>;
int WriteAllSettings(const std::vector<std::string>& printerNames, SettingsStatus& status, const SettingsSteps& steps,
                     bool commOnly, const SettingsReport& report);
