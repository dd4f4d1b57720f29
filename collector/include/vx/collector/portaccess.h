// The collector's layer over the port library: binding it when the data store is made, opening a
// printer's port by name, and the request shapes the print-volume reading needs, each run under
// the port's lock through the suite's one port client.
#pragma once

#include "vx/transfer/portclient.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vx::collector {

// The 32-byte status answer, kept as received (bytes not received stay zero).
struct SettingsStatus {
    uint8_t bytes[32] = {};
    // Bytes 10 and 11, low byte first: the printer's answer time unit (100 ms steps).
    uint16_t AnswerTimeUnit() const { return uint16_t(bytes[10] | bytes[11] << 8); }
    // That unit in milliseconds, capped.
    uint32_t AnswerTimeMs() const { return vx::port::AnswerTimeMs(bytes); }
};

// Waits of the collector's requests.
constexpr uint32_t kStatusTimeoutMs = 1000;
constexpr uint32_t kCommandModeTimeoutMs = 3000;

// Loads libvxport.so from the program folder (or the folder given) and binds its eight
// functions: 1 when all were found. A missing library is logged once.
int LoadPortLibrary(const std::string& folder = {});
void FreePortLibrary();

// Result codes: 0 done, 1 not accepted, 2 not open, 3 not written, 4 no answer, 5 not locked,
// 29 a needed function is unbound.
int InitPrinter(const std::u16string& printerName);
int LockPrinterPort();
int UnlockPrinterPort();
// Writes the 4 request bytes and waits up to 1000 ms for up to 32 answer bytes.
int RequestStatusReply(const uint8_t request[4], uint8_t answer[32], uint32_t* received);
// Writes the 4 request bytes, then reads the 2-byte length (low byte first) and that many text
// bytes, each within timeoutMs, in one exchange under the lock: 0 only with both complete.
int RequestCountedReply(uint32_t timeoutMs, const uint8_t request[4], std::string& length, std::string& text);
int GetStatus(SettingsStatus& status);
// ESC i a 1: the printer takes commands.
int ChangeCmdMode();

} // namespace vx::collector
