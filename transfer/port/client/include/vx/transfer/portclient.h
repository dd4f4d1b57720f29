// The programs' side of the port library: libvxport.so loaded by name from the program folder,
// its eight functions bound by name, and one printer command at a time run under the port's
// lock (reset, lock, write, poll for the answer, unlock on every path). The settings program
// and the collector share it; they differ only in the sizes and time-outs they pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vx::port {

// Result codes of every operation.
enum PortResult : int {
    kPortDone = 0,
    kPortNotAccepted = 1, // Open: the port library did not accept the printer name
    kPortNotOpen = 2,     // no printer opened (nothing is sent)
    kPortNotWritten = 3,  // the request was refused or written incompletely
    kPortNoAnswer = 4,    // nothing arrived within the time-out
    kPortLockFailed = 5,  // the port's lock was not taken in time
    kPortUnbound = 29,    // a function the operation needs is not bound
};

// The port library's file name in the program folder.
inline constexpr const char* kPortLibraryFile = "libvxport.so";
// The wait for the port's lock around each command.
inline constexpr uint32_t kPortLockTimeoutMs = 3000;

// The settings status that answers ESC i X S: 32 bytes whose word at bytes 10-11 (low byte
// first) is the printer's answer time in steps of 100 ms. A reply that does not begin like one
// (its length 0x20 and 'B' at bytes 1 and 2) is not a status and gives no settings.
inline constexpr uint32_t kSettingsStatusSize = 32;
bool IsSettingsStatus(const uint8_t* bytes, size_t received);
// The answer time the status announces, capped: a unit of FFFF would make every command wait
// 6,553 s for a printer that no longer answers.
inline constexpr uint32_t kMaxAnswerTimeMs = 10000;
uint32_t AnswerTimeMs(const uint8_t* status);

class PortClient {
public:
    PortClient() = default;
    ~PortClient();
    PortClient(const PortClient&) = delete;
    PortClient& operator=(const PortClient&) = delete;

    // Loads the library (from the program folder when folder is empty) and looks the eight
    // names up in their order; stops at the first missing one, keeping what was found and the
    // library loaded. True when all eight are bound. A second call frees the first library.
    bool Load(const std::string& folder = {});
    void Free();
    bool Loaded() const { return module_ != nullptr; }
    bool AllBound() const { return allBound_; }
    // The path tried and the loader's message of the last failed Load.
    const std::string& LibraryPath() const { return path_; }
    const std::string& LoadError() const { return error_; }

    // Opens a printer by its name (ANSI text; at most 259 bytes, a longer one is not accepted):
    // 0 when the library accepted it (the port's state is then reset), 1 when it did not, 29
    // when the open function is unbound. id receives the port identifier (10 bytes) when given.
    int Open(const std::string& printerName, char* id = nullptr);
    bool IsOpen() const { return opened_; }
    const std::string& PrinterName() const { return name_; }
    const std::string& LockName() const { return lockName_; }

    // The port lock: 0, 2 (not open), 5 (not taken in time) or 29; an already held lock is 0.
    int Lock(uint32_t timeoutMs = kPortLockTimeoutMs);
    // 0, 2 or 29; without a held lock nothing is called.
    int Unlock();
    bool IsLocked() const { return locked_; }
    // Clears the library's transfer state (when bound): 0.
    int Reset();

    // One command: writes request (length bytes, within writeTimeoutMs), then polls for an
    // answer of at most answerSize bytes (each read waiting readTimeoutMs) until some bytes came
    // (0) or windowMs passed (4). received tells how many arrived.
    int Exchange(const void* request, size_t length, void* answer, size_t answerSize, uint32_t* received,
                 uint32_t writeTimeoutMs, uint32_t readTimeoutMs, uint32_t windowMs);
    // The same with one time-out for the write, each read and the polling window.
    int Exchange(const void* request, size_t length, void* answer, size_t answerSize, uint32_t* received,
                 uint32_t timeoutMs)
    {
        return Exchange(request, length, answer, answerSize, received, timeoutMs, timeoutMs, timeoutMs);
    }
    // One write without an answer: 0 when every byte went out, else 3.
    int Send(const void* bytes, size_t length, uint32_t timeoutMs);
    // Polls for an answer without writing first (the rest of an earlier answer).
    int Read(void* answer, size_t answerSize, uint32_t* received, uint32_t timeoutMs);
    // One command whose answer announces its own length: writes request, then reads exactly
    // headSize bytes and exactly bodySize(head) bytes more, each part within timeoutMs, all under
    // one lock (the port library keeps what it read ahead only while the port is held, so a
    // second command would lose it). 0 with both parts complete; 4 when a part fell short; else
    // the codes of Exchange. head and body hold what arrived.
    int ExchangeCounted(const void* request, size_t length, size_t headSize,
                        const std::function<size_t(std::string_view head)>& bodySize, std::string& head,
                        std::string& body, uint32_t timeoutMs);

    // The wait for the lock around each command (always 3000 ms in the programs).
    void SetCommandLockTimeout(uint32_t ms) { lockTimeoutMs_ = ms; }

    // The bound functions, in the order they are looked up.
    using WriteFileFn = int (*)(const char*, const char*, const void*, uint32_t, uint32_t*, uint32_t);
    using ReadFileFn = int (*)(const char*, const char*, void*, uint32_t, uint32_t*, uint32_t);
    using FileInitFn = int (*)(const char*, char*);
    using WriteFileEzFn = int (*)(const void*, uint32_t, uint32_t*, uint32_t);
    using ReadFileEzFn = int (*)(void*, uint32_t, uint32_t*, uint32_t);
    using ResetPortFn = int (*)();
    using LockPortFn = int (*)(const char*, const char*, uint32_t);
    using UnlockPortFn = int (*)();

private:
    int Begin();
    int PollAnswer(void* answer, size_t answerSize, uint32_t* received, uint32_t readTimeoutMs, uint32_t windowMs);
    int ReadExactly(std::string& out, size_t size, uint32_t windowMs);

    void* module_ = nullptr;
    bool allBound_ = false;
    std::string path_, error_;
    WriteFileFn writeFile_ = nullptr;
    ReadFileFn readFile_ = nullptr;
    FileInitFn fileInit_ = nullptr;
    WriteFileEzFn writeFileEz_ = nullptr;
    ReadFileEzFn readFileEz_ = nullptr;
    ResetPortFn resetPort_ = nullptr;
    LockPortFn lockPort_ = nullptr;
    UnlockPortFn unlockPort_ = nullptr;

    bool opened_ = false;
    bool locked_ = false;
    std::string name_, lockName_;
    uint32_t lockTimeoutMs_ = kPortLockTimeoutMs;
};

// The process's one client (both programs keep one connection at a time).
PortClient& ThePortClient();

} // namespace vx::port
