// The ESC i X settings commands over the port client.
#include "vx/tuner/settingscmd.h"

#include "vx/transfer/portclient.h"

#include <algorithm>
#include <cstring>

using namespace vx::port;

namespace {

constexpr uint8_t ESC = 0x1B;
// ExchangeCommand and SendCommand both hand this to the client before they use it, so the wait for
// the port lock is separate from the caller's timeoutMs.
constexpr uint32_t kLockMs = kPortLockTimeoutMs;

} // namespace

// The functions here share this one client, so the port that OpenPrinterPort opens is the one that
// later commands talk to. Nothing is passed between them as a handle.
PortClient& SettingsPort() { return ThePortClient(); }

bool LoadPortLibrary() { return SettingsPort().Load(); }

void FreePortLibrary() { SettingsPort().Free(); }

// Returns 0 when the port is open and 1 otherwise, not a kPort code, so callers compare with 0
// instead of kPortDone. portId needs room for at least 10 bytes.
int OpenPrinterPort(const std::string& printerName, char* portId)
{
    PortClient& port = SettingsPort();
    // Only a fully bound library is called at all: otherwise the port stays closed and every
    // command answers 2.
    if (!port.AllBound()) {
        // Nine zero digits and the terminating null make the 10 bytes copied, so the caller gets a
        // valid string even though no port was opened.
        if (portId)
            std::memcpy(portId, "000000000", 10);
        return 1;
    }
    return port.Open(printerName, portId) == kPortDone ? 0 : 1;
}

int ResetPortState() { return SettingsPort().Reset(); }

int LockPrinterPort(uint32_t timeoutMs) { return SettingsPort().Lock(timeoutMs); }

int UnlockPrinterPort() { return SettingsPort().Unlock(); }

int ExchangeCommand(const uint8_t* command, size_t length, uint8_t* answer, size_t size, uint32_t* received,
                    uint32_t timeoutMs)
{
    PortClient& port = SettingsPort();
    port.SetCommandLockTimeout(kLockMs);
    return port.Exchange(command, length, answer, size, received, timeoutMs);
}

// Joins header and payload into one buffer so that the client gets the whole command in a single
// Send call. payload may be null when payloadLength is 0. Success means that the bytes were sent;
// no answer is read here.
int SendCommand(const uint8_t* header, size_t headerLength, const uint8_t* payload, size_t payloadLength,
                uint32_t timeoutMs)
{
    std::vector<uint8_t> bytes(header, header + headerLength);
    if (payloadLength)
        bytes.insert(bytes.end(), payload, payload + payloadLength);
    PortClient& port = SettingsPort();
    port.SetCommandLockTimeout(kLockMs);
    return port.Send(bytes.data(), bytes.size(), timeoutMs);
}

// Sends the five command bytes followed by two zero bytes, in the place where SendSettingItem puts
// its length. The answer is two leading bytes and then the value, so an answer is accepted from
// valueSize + 2 bytes on: a 7-byte clock needs 9. On failure value is left as it was.
int QuerySettingItem(const uint8_t cmd[5], uint8_t* value, size_t valueSize, uint32_t timeoutMs)
{
    const uint8_t command[7] = {cmd[0], cmd[1], cmd[2], cmd[3], cmd[4], 0, 0};
    std::vector<uint8_t> answer(valueSize + 2, 0);
    uint32_t received = 0;
    const int rc = ExchangeCommand(command, sizeof command, answer.data(), answer.size(), &received, timeoutMs);
    if (rc != kPortDone)
        return rc;
    // An answer without its whole value carries none.
    if (received < valueSize + 2)
        return kPortNoAnswer;
    // The two leading bytes are skipped without being examined.
    std::memcpy(value, answer.data() + 2, valueSize);
    return kPortDone;
}

// The length goes out low byte first after the command: 6 becomes 06 00 and 300 becomes 2C 01. It
// has to fit in 16 bits, because two bytes are all that carry it.
int SendSettingItem(const uint8_t cmd[5], const uint8_t* value, size_t length, uint32_t timeoutMs)
{
    const uint8_t header[7] = {cmd[0], cmd[1], cmd[2], cmd[3], cmd[4], uint8_t(length & 0xFF), uint8_t(length >> 8)};
    return SendCommand(header, sizeof header, value, length, timeoutMs);
}

// Fills status with the raw reply and its length. Both sequences below call this before any item
// command, since the timeout for those commands comes from status.ItemTimeout().
int ReadSettingsStatus(SettingsStatus& status, uint32_t timeoutMs)
{
    static const uint8_t request[4] = {ESC, 'i', 'X', 'S'};
    // WriteAllSettings passes the same record for one printer after another, so it is cleared
    // first; otherwise bytes of the previous printer could remain behind a short reply.
    status = SettingsStatus{};
    const int rc = ExchangeCommand(request, sizeof request, status.bytes, sizeof status.bytes, &status.received,
                                   timeoutMs);
    if (rc != kPortDone)
        return rc;
    // A short reply carries no answer time, and one that is no status carries no settings.
    if (status.received < kMinSettingsStatus || !vx::port::IsSettingsStatus(status.bytes, status.received))
        return kPortNoAnswer;
    return kPortDone;
}

// The result tells whether the request was sent, not whether the printer changed mode. Callers
// pair this with LeaveSettingsMode.
int EnterSettingsMode(uint32_t timeoutMs)
{
    static const uint8_t request[4] = {ESC, 'i', 'X', '0'};
    return SendCommand(request, sizeof request, nullptr, 0, timeoutMs);
}

int LeaveSettingsMode(uint32_t timeoutMs)
{
    static const uint8_t request[4] = {ESC, 'i', 'X', '1'};
    return SendCommand(request, sizeof request, nullptr, 0, timeoutMs);
}

// The last command byte picks the operation on an item: '3' asks for its attribute, '0' and '1'
// read its value, '2' writes it. attribute is 0 after a failed query.
int QueryItemAttribute(char item, uint8_t& attribute, uint32_t timeoutMs)
{
    const uint8_t cmd[5] = {ESC, 'i', 'X', uint8_t(item), '3'};
    attribute = 0;
    return QuerySettingItem(cmd, &attribute, 1, timeoutMs);
}

namespace {

// Reads an item's wire value of the width given.
int ReadWire(char item, uint8_t* wire, size_t width, uint32_t timeoutMs, int readBack)
{
    // Exactly 1 selects the '1' form; any other readBack value, 2 included, selects '0'.
    const uint8_t cmd[5] = {ESC, 'i', 'X', uint8_t(item), uint8_t(readBack == 1 ? '1' : '0')};
    std::memset(wire, 0, width);
    return QuerySettingItem(cmd, wire, width, timeoutMs);
}

// Reads into a local byte first, so the caller's value changes only when the whole exchange
// succeeded. ReadWord and ReadClock keep the same rule.
int ReadByte(char item, uint8_t* value, uint32_t timeoutMs, int readBack)
{
    uint8_t wire = 0;
    const int rc = ReadWire(item, &wire, 1, timeoutMs, readBack);
    if (rc == kPortDone)
        *value = wire;
    return rc;
}

// Two bytes on the wire low byte first; to the caller high byte first.
int ReadWord(char item, uint8_t* value, uint32_t timeoutMs, int readBack)
{
    uint8_t wire[2] = {};
    const int rc = ReadWire(item, wire, 2, timeoutMs, readBack);
    if (rc == kPortDone) {
        // Wire bytes 34 12 reach the caller as 12 34. WriteWord makes the opposite swap, so a
        // value read here can be passed back to it unchanged.
        value[0] = wire[1];
        value[1] = wire[0];
    }
    return rc;
}

// A successful send does not prove that the printer took the value, so the item is read again with
// the '1' form and the caller compares. length and readWidth are separate because the clock is
// written with 6 bytes and read with 7. If the send fails, nothing is read and back is untouched.
int WriteThenReadBack(char item, const uint8_t* wire, size_t length, size_t readWidth, uint8_t* back,
                      uint32_t timeoutMs)
{
    const uint8_t cmd[5] = {ESC, 'i', 'X', uint8_t(item), '2'};
    if (const int rc = SendSettingItem(cmd, wire, length, timeoutMs); rc != kPortDone)
        return rc;
    return ReadWire(item, back, readWidth, timeoutMs, 1);
}

// Returns kPortNotWritten when both exchanges worked but the printer reports another value; any
// other failure code comes from the port itself. WriteWord, WriteCutOption and WriteClock make the
// same distinction.
int WriteByte(char item, uint8_t value, uint32_t timeoutMs)
{
    uint8_t back = 0;
    if (const int rc = WriteThenReadBack(item, &value, 1, 1, &back, timeoutMs); rc != kPortDone)
        return rc;
    return back == value ? kPortDone : kPortNotWritten;
}

int WriteWord(char item, const uint8_t* value, uint32_t timeoutMs)
{
    const uint8_t wire[2] = {value[1], value[0]};
    uint8_t back[2] = {};
    if (const int rc = WriteThenReadBack(item, wire, 2, 2, back, timeoutMs); rc != kPortDone)
        return rc;
    // Both arrays are in wire order, so they are compared without swapping.
    return back[0] == wire[0] && back[1] == wire[1] ? kPortDone : kPortNotWritten;
}

} // namespace

// An item has the same letter in its reader and its writer, and the width must match too: 'l' and
// 'b' are words, 't' is the clock, and the others are single bytes.
int ReadPresetTemplate(uint8_t* value, uint32_t t, int readBack) { return ReadByte('p', value, t, readBack); }
int ReadCutOption(uint8_t* value, uint32_t t, int readBack) { return ReadByte('c', value, t, readBack); }
int ReadKeyLock(uint8_t* value, uint32_t t, int readBack) { return ReadByte('k', value, t, readBack); }
int ReadUnit(uint8_t* value, uint32_t t, int readBack) { return ReadByte('u', value, t, readBack); }
int ReadLcd(uint8_t* value, uint32_t t, int readBack) { return ReadByte('d', value, t, readBack); }
int ReadCommOptions(uint8_t* value, uint32_t t, int readBack) { return ReadByte('x', value, t, readBack); }
int ReadCommandMode(uint8_t* value, uint32_t t, int readBack) { return ReadByte('i', value, t, readBack); }
int ReadLanguage(uint8_t* value, uint32_t t, int readBack) { return ReadWord('l', value, t, readBack); }
int ReadBaudRate(uint8_t* value, uint32_t t, int readBack) { return ReadWord('b', value, t, readBack); }

// The caller's buffer must hold 7 bytes, which are copied in wire order.
int ReadClock(uint8_t* value, uint32_t t, int readBack)
{
    uint8_t wire[7] = {};
    const int rc = ReadWire('t', wire, 7, t, readBack);
    if (rc == kPortDone)
        std::memcpy(value, wire, 7);
    return rc;
}

int WritePresetTemplate(uint8_t value, uint32_t t) { return WriteByte('p', value, t); }
int WriteKeyLock(uint8_t value, uint32_t t) { return WriteByte('k', value, t); }
int WriteUnit(uint8_t value, uint32_t t) { return WriteByte('u', value, t); }
int WriteLcd(uint8_t value, uint32_t t) { return WriteByte('d', value, t); }
int WriteCommOptions(uint8_t value, uint32_t t) { return WriteByte('x', value, t); }
int WriteCommandMode(uint8_t value, uint32_t t) { return WriteByte('i', value, t); }
int WriteLanguage(const uint8_t* value, uint32_t t) { return WriteWord('l', value, t); }
int WriteBaudRate(const uint8_t* value, uint32_t t) { return WriteWord('b', value, t); }

// With 0x09 written, a read of 0x09 matches at once and 0x01 passes because 0x01 | 0x08 is 0x09,
// while 0x00 gives 0x08 and is refused. With 0x08 written, bit 0 is missing and any answer passes.
bool CutOptionAccepted(uint8_t written, uint8_t read)
{
    if (read == written)
        return true;
    // Without both bits 0 and 3 the printer's answer is not compared; with both, it may have
    // cleared bit 3.
    if ((written & 0x01) == 0 || (written & 0x08) == 0)
        return true;
    return uint8_t(read | 0x08) == written;
}

int WriteCutOption(uint8_t value, uint32_t t)
{
    uint8_t back = 0;
    if (const int rc = WriteThenReadBack('c', &value, 1, 1, &back, t); rc != kPortDone)
        return rc;
    return CutOptionAccepted(value, back) ? kPortDone : kPortNotWritten;
}

// Sends 6 bytes, reads 7 and compares the first 6; the seventh byte takes no part in the check.
int WriteClock(const uint8_t* value, uint32_t t)
{
    uint8_t back[7] = {};
    if (const int rc = WriteThenReadBack('t', value, 6, 7, back, t); rc != kPortDone)
        return rc;
    return std::memcmp(back, value, 6) == 0 ? kPortDone : kPortNotWritten;
}

// ---- sequences

SettingsOutcome ReadAllSettings(const std::string& printerName, SettingsStatus& status, const SettingsSteps& steps)
{
    char id[16] = {};
    if (OpenPrinterPort(printerName, id) != 0)
        return SettingsOutcome::NotReachable;
    const int st = ReadSettingsStatus(status, kStatusTimeoutMs);
    if (st == kPortNoAnswer)
        return SettingsOutcome::NoAnswer;
    if (st != kPortDone)
        return SettingsOutcome::NotReachable;
    const uint32_t t = status.ItemTimeout();
    // The result is kept and judged only after the item queries, so a printer that fails those is
    // reported as NoAnswer and not as ReadFailed.
    const int entered = EnterSettingsMode(t);
    SettingsOutcome outcome = SettingsOutcome::ReadDone;
    bool failed = false;
    // The attribute values are dropped; the loop only finds out whether each item answers, and it
    // stops at the first that does not.
    for (char item : {'p', 'c', 't', 'k', 'l', 'u', 'd', 'b', 'x', 'i'}) {
        uint8_t attribute = 0;
        if (QueryItemAttribute(item, attribute, t) != kPortDone) {
            outcome = SettingsOutcome::NoAnswer;
            failed = true;
            break;
        }
    }
    if (!failed && entered != kPortDone) {
        outcome = SettingsOutcome::ReadFailed;
        failed = true;
    }
    // An empty step is skipped and counts as success. The first failure sets failed, which keeps
    // the later steps and done from running.
    if (!failed && steps.mainItems && steps.mainItems(t) != kPortDone) {
        outcome = SettingsOutcome::ReadFailed;
        failed = true;
    }
    if (!failed && steps.commItems && steps.commItems(t, status) != kPortDone) {
        outcome = SettingsOutcome::ReadFailed;
        failed = true;
    }
    if (!failed && steps.done)
        steps.done();
    // Reached on success and failure alike once EnterSettingsMode was tried, so the printer is not
    // left in settings mode after a failed step. Its own result does not alter the outcome.
    LeaveSettingsMode(t);
    return outcome;
}

// Works through the printers one by one and returns how many were reached. One printer's failure
// does not stop the rest, and status ends up holding the last status read.
int WriteAllSettings(const std::vector<std::string>& printerNames, SettingsStatus& status, const SettingsSteps& steps,
                     bool commOnly, const SettingsReport& report)
{
    int reached = 0;
    for (const auto& name : printerNames) {
        char id[16] = {};
        if (OpenPrinterPort(name, id) != 0)
            continue;
        const int st = ReadSettingsStatus(status, kStatusTimeoutMs);
        if (st == kPortNoAnswer) {
            // A printer that opened but gave no usable status still counts as reached, so the
            // closing NotReachable report is not made on its account. One that could not be opened
            // is passed over without a report of its own.
            ++reached;
            if (report)
                report(name, SettingsOutcome::NoAnswer, st);
            continue;
        }
        if (st != kPortDone)
            continue;
        ++reached;
        const uint32_t t = status.ItemTimeout();
        // code keeps the first failure: each step runs only while it is kPortDone, so a failed
        // main step also holds back the communication step and done.
        int code = EnterSettingsMode(t);
        if (code == kPortDone && !commOnly && steps.mainItems)
            code = steps.mainItems(t);
        if (code == kPortDone && steps.commItems)
            code = steps.commItems(t, status);
        if (code == kPortDone && steps.done)
            steps.done();
        LeaveSettingsMode(t);
        SettingsOutcome outcome = SettingsOutcome::WriteDone;
        // In a full write any failure is WriteFailed. With commOnly, only a value that read back
        // differently is; other codes, such as a failed send, are reported as NotReachable.
        if (code != kPortDone)
            outcome = (!commOnly || code == kPortNotWritten) ? SettingsOutcome::WriteFailed : SettingsOutcome::NotReachable;
        if (report)
            report(name, outcome, code);
    }
    // The empty name marks a report about the whole run. It is also made when printerNames is
    // empty.
    if (reached == 0 && report)
        report(std::string(), SettingsOutcome::NotReachable, kPortNotOpen);
    return reached;
}
