// Inside the port library: the device layer, the port lock and the hooks the tests turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vx::port {

// The fixed waits of the port API, shortened by tests.
struct Timings {
    int lockStepMs = 500;   // one wait for the port lock
    int chunkWaitMs = 100;  // one 512-byte chunk of a long write
    int readWaitMs = 500;   // one read-ahead fetch
    int resetSleepMs = 200; // the pause after resetting a device whose fetch timed out
};
void SetTimings(const Timings& t);
const Timings& GetTimings();

// Answers the device URI of an installed printer (the printer name is ANSI text); empty
// function: the print layer.
using PrinterLookup = std::function<std::optional<std::string>(const std::string& printerName)>;
void SetPrinterLookup(PrinterLookup lookup);
std::optional<std::string> LookUpPrinterPort(const std::string& printerName);

// Where the lock files live: the folder set here, else $XDG_RUNTIME_DIR when it is the
// user's own private folder, else the user's temporary folder.
void SetLockFolder(const std::string& folder);
std::string LockFolder();
std::string LockFilePath(std::string_view port);
// Called with the step number after every failed wait for a busy port (tests free it there).
void SetLockStepHook(std::function<void(int step)> hook);

// What moved through the last operations, for tests that check the algorithm's steps.
struct Stats {
    int lockSteps = 0;   // failed waits for the port lock
    int writeCalls = 0;  // device writes
    int fetches = 0;     // read-ahead fetches
    size_t lastFetchSize = 0;
    int resets = 0;      // device resets after a fetch timed out
};
Stats& GetStats();

// The system-wide lock of one port: a lock file (mode 0600) held with flock.
class PortLock {
public:
    PortLock() = default;
    ~PortLock() { Release(); }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;
    // Waits in steps; remainingMs loses one step for every failed one. False when the lock file
    // cannot be made or the time ran out.
    bool Acquire(std::string_view port, uint64_t& remainingMs);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// One open port.
class Device {
public:
    virtual ~Device() = default;
    // Bytes written within waitMs (0 when none could be), -1 on an error.
    virtual long Write(const uint8_t* data, size_t size, int waitMs) = 0;
    // Bytes read within waitMs, 0 on a time-out, -1 on an error or when the peer has gone.
    virtual long Read(uint8_t* data, size_t size, int waitMs) = 0;
    // Clears a stalled input channel after a fetch timed out.
    virtual void Reset() {}
    // The least a fetch must ask for (a USB packet must fit).
    virtual size_t MinFetch() const { return 0; }
};

// Opens "file:" URIs, "serial:" and "parallel:" URIs, "usb:" URIs and absolute device or file
// paths; null when the port cannot be opened (nothing is created).
std::unique_ptr<Device> OpenDevice(const std::string& port);
std::unique_ptr<Device> OpenUsbDevice(const std::string& uri);

// The 9-character port id of VXFileInit.
std::string PortIdOf(std::string_view port);
// Short-read mode: two models fetch 16 bytes at a time and reset after a time-out.
bool IsShortReadPort(std::string_view port);

// A CUPS usb URI: usb://make/model?serial=...&interface=...
struct UsbUri {
    std::string make, model, serial;
    int interfaceNumber = -1;
};
std::optional<UsbUri> ParseUsbUri(std::string_view uri);
std::string UriDecode(std::string_view text);
// The IEEE 1284 device id fields the matching uses.
struct DeviceId {
    std::string make, model, serial;
};
DeviceId ParseDeviceId(std::string_view id);
bool UsbMatches(const UsbUri& uri, const DeviceId& id, std::string_view descriptorSerial);

} // namespace vx::port
