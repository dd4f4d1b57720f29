// The port API: one port per process, taken either for a run of writes and reads (lock) or
// for one write or read at a time.
#include "vx/transfer/vxport.h"

#include "vx/base/codepage.h"
#include "vx/transfer/portinternal.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>

#include "vx/print/printers.h"

namespace vx::port {

namespace {

using Clock = std::chrono::steady_clock;

Timings g_timings;
PrinterLookup g_lookup;
Stats g_stats;

constexpr size_t kWriteChunk = 512;
constexpr size_t kFetch = 64;
constexpr size_t kShortFetch = 16;

struct State {
    std::mutex mutex; // callers use one thread; this only keeps a stray second one safe
    std::string printer;
    bool remembered = false;
    bool locked = false;
    std::unique_ptr<Device> device;
    PortLock lock;
    uint8_t ahead[1024] = {};
    size_t aheadCount = 0; // bytes received by the last fetch
    size_t aheadPos = 0;   // bytes of them handed out
    bool shortRead = false;
};

State& S()
{
    static State s;
    return s;
}

int ClampMs(uint64_t ms) { return int(std::min<uint64_t>(ms, INT_MAX)); }

uint64_t ElapsedMs(Clock::time_point start)
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::optional<std::string> ResolvePort(const char* printer, const char* port)
{
    if (printer)
        return LookUpPrinterPort(printer);
    if (port && *port)
        return vx::ToUtf8(vx::FromAnsi(port)); // names and paths are ANSI text at the API
    return std::nullopt;
}

bool WriteOn(Device& dev, const uint8_t* data, uint32_t size, uint32_t* written, uint64_t timeoutMs)
{
    size_t done = 0;
    if (size <= kWriteChunk) {
        ++g_stats.writeCalls;
        const long n = dev.Write(data, size, ClampMs(timeoutMs));
        done = n > 0 ? size_t(n) : 0;
    } else {
        // A chunk that does not complete within its wait is counted as far as it got, and the
        // next chunk goes on from there, so every byte reaches the port once.
        const auto start = Clock::now();
        while (done < size) {
            if (ElapsedMs(start) > timeoutMs)
                break;
            ++g_stats.writeCalls;
            const long n = dev.Write(data + done, std::min(kWriteChunk, size - done), g_timings.chunkWaitMs);
            if (n < 0)
                break;
            done += size_t(n);
        }
    }
    if (written)
        *written = uint32_t(done);
    return done == size;
}

// Hands out the read-ahead bytes; fetches more when they are used up.
bool ReadOn(State& s, Device& dev, uint8_t* out, uint32_t count, uint32_t* read, uint64_t timeoutMs)
{
    const auto start = Clock::now();
    uint32_t got = 0;
    while (got < count) {
        if (s.aheadPos < s.aheadCount) {
            const size_t n = std::min<size_t>(s.aheadCount - s.aheadPos, count - got);
            std::memcpy(out + got, s.ahead + s.aheadPos, n);
            s.aheadPos += n;
            got += uint32_t(n);
            continue;
        }
        if (ElapsedMs(start) > timeoutMs)
            break;
        const size_t want = std::min(sizeof s.ahead, std::max(s.shortRead ? kShortFetch : kFetch, dev.MinFetch()));
        ++g_stats.fetches;
        g_stats.lastFetchSize = want;
        s.aheadCount = s.aheadPos = 0;
        const long n = dev.Read(s.ahead, want, g_timings.readWaitMs);
        if (n < 0)
            break; // the port has gone: waiting longer brings nothing
        if (n > 0) {
            s.aheadCount = size_t(n);
        } else if (s.shortRead) {
            ++g_stats.resets;
            dev.Reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(g_timings.resetSleepMs));
        }
    }
    if (read)
        *read = got;
    return got == count;
}

void CloseAll(State& s)
{
    s.device.reset();
    s.lock.Release();
    s.locked = false;
}

// One write or read on a port that is not locked: lock, open, transfer, close, unlock.
template <typename Transfer>
int OneShot(const std::string& port, uint32_t timeoutMs, Transfer transfer)
{
    PortLock lock;
    uint64_t remaining = timeoutMs;
    if (!lock.Acquire(port, remaining))
        return 0;
    std::unique_ptr<Device> dev = OpenDevice(port);
    if (!dev)
        return 0;
    return transfer(*dev, remaining) ? 1 : 0;
}

int Write(State& s, const char* printer, const char* port, const void* buffer, uint32_t length, uint32_t* written,
          uint32_t timeoutMs)
{
    if (written)
        *written = 0;
    if (!buffer && length)
        return 0;
    const auto* data = static_cast<const uint8_t*>(buffer);
    if (s.locked)
        return WriteOn(*s.device, data, length, written, timeoutMs) ? 1 : 0;
    const auto name = ResolvePort(printer, port);
    if (!name)
        return 0;
    return OneShot(*name, timeoutMs,
                   [&](Device& dev, uint64_t remaining) { return WriteOn(dev, data, length, written, remaining); });
}

int Read(State& s, const char* printer, const char* port, void* buffer, uint32_t count, uint32_t* read,
         uint32_t timeoutMs)
{
    if (read)
        *read = 0;
    if (!buffer && count)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    if (s.locked)
        return ReadOn(s, *s.device, out, count, read, timeoutMs) ? 1 : 0;
    const auto name = ResolvePort(printer, port);
    if (!name)
        return 0;
    s.shortRead = IsShortReadPort(*name);
    // The read-ahead lives in the process state; the device is this call's own.
    return OneShot(*name, timeoutMs,
                   [&](Device& dev, uint64_t remaining) { return ReadOn(s, dev, out, count, read, remaining); });
}

} // namespace

void SetTimings(const Timings& t) { g_timings = t; }
const Timings& GetTimings() { return g_timings; }
Stats& GetStats() { return g_stats; }
void SetPrinterLookup(PrinterLookup lookup) { g_lookup = std::move(lookup); }

std::optional<std::string> LookUpPrinterPort(const std::string& printerName)
{
    if (g_lookup)
        return g_lookup(printerName);
    if (auto info = vx::print::FindPrinter(vx::FromAnsi(printerName)))
        return vx::ToUtf8(info->port);
    return std::nullopt;
}

} // namespace vx::port

using namespace vx::port;

extern "C" {

int VXWriteFile(const char* printer, const char* port, const void* buffer, uint32_t length, uint32_t* written,
                uint32_t timeoutMs)
{
    State& s = S();
    std::lock_guard guard(s.mutex);
    return Write(s, printer, port, buffer, length, written, timeoutMs);
}

int VXReadFile(const char* printer, const char* port, void* buffer, uint32_t count, uint32_t* read, uint32_t timeoutMs)
{
    State& s = S();
    std::lock_guard guard(s.mutex);
    return Read(s, printer, port, buffer, count, read, timeoutMs);
}

int VXFileInit(const char* printer, char* id)
{
    State& s = S();
    std::lock_guard guard(s.mutex);
    s.aheadCount = s.aheadPos = 0;
    if (id)
        std::memcpy(id, "000000000", 10);
    // A printer that is not found is not remembered either: the Ez forms then refuse.
    s.remembered = false;
    s.printer.clear();
    if (!printer)
        return 0;
    const auto port = LookUpPrinterPort(printer);
    if (!port)
        return 0;
    s.printer = printer;
    s.remembered = true;
    if (id)
        std::memcpy(id, PortIdOf(*port).c_str(), 10);
    return 1;
}

int VXWriteFileEz(const void* buffer, uint32_t length, uint32_t* written, uint32_t timeoutMs)
{
    State& s = S();
    std::lock_guard guard(s.mutex);
    if (!s.remembered) {
        if (written)
            *written = 0;
        return 0;
    }
    return Write(s, s.printer.c_str(), nullptr, buffer, length, written, timeoutMs);
}

int VXReadFileEz(void* buffer, uint32_t count, uint32_t* read, uint32_t timeoutMs)
{
    State& s = S();
    std::lock_guard guard(s.mutex);
    if (!s.remembered) {
        if (read)
            *read = 0;
        return 0;
    }
    return Read(s, s.printer.c_str(), nullptr, buffer, count, read, timeoutMs);
}

int VXResetPort(void)
{
    State& s = S();
    std::lock_guard guard(s.mutex);
    s.aheadCount = s.aheadPos = 0;
    std::memset(s.ahead, 0, sizeof s.ahead);
    return 1;
}

int VXLockPort(const char* printer, const char* port, uint32_t timeoutMs)
{
    State& s = S();
    std::lock_guard guard(s.mutex);
    // A second lock first lets the first one go, so no port stays open behind it.
    CloseAll(s);
    const auto name = ResolvePort(printer, port);
    if (!name)
        return 0;
    uint64_t remaining = timeoutMs;
    if (!s.lock.Acquire(*name, remaining))
        return 0;
    s.device = OpenDevice(*name);
    if (!s.device) {
        CloseAll(s);
        return 0;
    }
    s.locked = true;
    return 1;
}

int VXUnlockPort(void)
{
    State& s = S();
    std::lock_guard guard(s.mutex);
    CloseAll(s);
    return 1;
}

} // extern "C"
