// Binding libvxport.so and running one command at a time under the port's lock.
#include "vx/transfer/portclient.h"

#include "vx/base/file.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <dlfcn.h>

namespace vx::port {

namespace {

// Longest printer name, in bytes without the terminator, that Open hands to the library: 259 bytes
// go through, 260 are refused.
constexpr size_t kMaxNameBytes = 259;

// Uses the steady clock, so that setting the system time cannot stretch or cut a polling window.
// The value is useful as a difference between two calls, not as a time of day.
uint64_t NowMs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// Caps a size at the 32 bits the library takes instead of letting it wrap. A longer request then
// counts as kPortNotWritten, because the written count cannot equal its full length.
uint32_t Clamp32(size_t n) { return uint32_t(std::min<size_t>(n, UINT32_MAX)); }

} // namespace

PortClient& ThePortClient()
{
    // Built at the first call; its destructor at program exit gives back a held lock and unloads
    // the library.
    static PortClient client;
    return client;
}

PortClient::~PortClient() { Free(); }

bool PortClient::Load(const std::string& folder)
{
    Free();
    const std::string dir = folder.empty() ? vx::ProgramFolder() : folder;
    // With no folder at all the bare file name goes to dlopen, which then follows the loader's own
    // search path.
    path_ = dir.empty() ? std::string(kPortLibraryFile) : dir + "/" + kPortLibraryFile;
    error_.clear();
    // RTLD_NOW resolves the library's function references here, so an unresolved one fails Load
    // and not a later command.
    module_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        const char* e = dlerror();
        error_ = e ? e : "cannot load";
        return false;
    }
    // In the order the programs look them up; the first missing one ends the binding.
    auto bind = [this](const char* name, auto& slot) {
        void* p = dlsym(module_, name);
        if (!p) {
            const char* e = dlerror();
            error_ = e ? e : name;
            return false;
        }
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
        return true;
    };
    // The && chain stops at the first failure, and the slots after it keep the null that Free gave
    // them. With the first three names present, writeFileEz_ and the rest stay null while module_
    // remains set.
    allBound_ = bind("VXWriteFile", writeFile_) && bind("VXReadFile", readFile_) && bind("VXFileInit", fileInit_) &&
                bind("VXWriteFileEz", writeFileEz_) && bind("VXReadFileEz", readFileEz_) &&
                bind("VXResetPort", resetPort_) && bind("VXLockPort", lockPort_) &&
                bind("VXUnlockPort", unlockPort_);
    return allBound_;
}

void PortClient::Free()
{
    // The lock goes back first, because this calls into the library whose pointers are cleared and
    // which is unloaded below.
    if (locked_ && unlockPort_)
        unlockPort_();
    locked_ = false;
    opened_ = false;
    lockName_.clear();
    writeFile_ = nullptr;
    readFile_ = nullptr;
    fileInit_ = nullptr;
    writeFileEz_ = nullptr;
    readFileEz_ = nullptr;
    resetPort_ = nullptr;
    lockPort_ = nullptr;
    unlockPort_ = nullptr;
    allBound_ = false;
    if (module_)
        dlclose(module_);
    module_ = nullptr;
}

int PortClient::Open(const std::string& printerName, char* id)
{
    name_ = printerName;
    // This has to come before opened_ is cleared: Unlock refuses on a closed port and the old
    // printer's lock would stay held.
    if (locked_)
        Unlock();
    opened_ = false;
    lockName_.clear();
    char buffer[16] = {};
    // id gets nine zeros and a terminator up front, so each refusal below leaves it a defined
    // text.
    std::memcpy(buffer, "000000000", 10);
    if (id)
        std::memcpy(id, buffer, 10);
    if (!fileInit_)
        return kPortUnbound;
    // A zero byte inside the name would end c_str() early and open a printer under the shortened
    // name.
    if (printerName.size() > kMaxNameBytes || printerName.find('\0') != std::string::npos)
        return kPortNotAccepted;
    if (!fileInit_(printerName.c_str(), buffer))
        return kPortNotAccepted;
    buffer[9] = 0;
    if (id)
        std::memcpy(id, buffer, 10);
    opened_ = true;
    lockName_ = printerName;
    Reset();
    return kPortDone;
}

int PortClient::Reset()
{
    if (resetPort_)
        resetPort_();
    return kPortDone;
}

int PortClient::Lock(uint32_t timeoutMs)
{
    // The checks run from closed to unbound to held, so a closed port answers 2 even when no
    // library is loaded.
    if (!opened_)
        return kPortNotOpen;
    if (!lockPort_)
        return kPortUnbound;
    if (locked_)
        return kPortDone;
    if (!lockPort_(lockName_.c_str(), nullptr, timeoutMs))
        return kPortLockFailed;
    locked_ = true;
    return kPortDone;
}

int PortClient::Unlock()
{
    if (!opened_)
        return kPortNotOpen;
    if (!unlockPort_)
        return kPortUnbound;
    if (locked_) {
        unlockPort_();
        locked_ = false;
    }
    return kPortDone;
}

// Gets the port ready for one command. Callers return at once on any result but kPortDone and owe
// an Unlock after kPortDone.
int PortClient::Begin()
{
    if (!opened_)
        return kPortNotOpen;
    Reset();
    return Lock(lockTimeoutMs_);
}

int PortClient::PollAnswer(void* answer, size_t answerSize, uint32_t* received, uint32_t readTimeoutMs,
                           uint32_t windowMs)
{
    if (!readFileEz_)
        return kPortUnbound;
    const uint64_t start = NowMs();
    for (;;) {
        uint32_t got = 0;
        readFileEz_(answer, Clamp32(answerSize), &got, readTimeoutMs);
        // The reported count is cut to the buffer's size, so callers can use it as a length. The
        // read's return value is ignored: the count alone decides.
        got = uint32_t(std::min<size_t>(got, answerSize));
        if (received)
            *received = got;
        if (got > 0)
            return kPortDone;
        // Checked after the read, so even a window of 0 gets one read, and the last read may run
        // past the window's end.
        if (NowMs() - start >= windowMs)
            return kPortNoAnswer;
    }
}

int PortClient::Exchange(const void* request, size_t length, void* answer, size_t answerSize, uint32_t* received,
                         uint32_t writeTimeoutMs, uint32_t readTimeoutMs, uint32_t windowMs)
{
    if (received)
        *received = 0;
    if (const int rc = Begin(); rc != kPortDone)
        return rc;
    // Stays the result when the write function is unbound; the lock is still given back below.
    int rc = kPortUnbound;
    if (writeFileEz_) {
        uint32_t written = 0;
        const int ok = writeFileEz_(request, Clamp32(length), &written, writeTimeoutMs);
        rc = (!ok || written != length) ? kPortNotWritten : PollAnswer(answer, answerSize, received, readTimeoutMs, windowMs);
    }
    Unlock();
    return rc;
}

int PortClient::Send(const void* bytes, size_t length, uint32_t timeoutMs)
{
    if (const int rc = Begin(); rc != kPortDone)
        return rc;
    int rc = kPortUnbound;
    if (writeFileEz_) {
        uint32_t written = 0;
        const int ok = writeFileEz_(bytes, Clamp32(length), &written, timeoutMs);
        rc = (ok && written == length) ? kPortDone : kPortNotWritten;
    }
    Unlock();
    return rc;
}

int PortClient::Read(void* answer, size_t answerSize, uint32_t* received, uint32_t timeoutMs)
{
    if (received)
        *received = 0;
    if (const int rc = Begin(); rc != kPortDone)
        return rc;
    const int rc = PollAnswer(answer, answerSize, received, timeoutMs, timeoutMs);
    Unlock();
    return rc;
}

// Gathers pieces until size bytes are there. For 5 bytes of which 3 arrive first, the next read
// asks for 2. On a time-out, out keeps what came.
int PortClient::ReadExactly(std::string& out, size_t size, uint32_t windowMs)
{
    out.clear();
    if (!readFileEz_)
        return kPortUnbound;
    if (size == 0)
        return kPortDone;
    std::string buffer(size, '\0');
    const uint64_t start = NowMs();
    for (;;) {
        const uint64_t spent = NowMs() - start;
        // Each read waits just for what is left of the window; the comparison keeps the unsigned
        // subtraction from wrapping.
        const uint32_t left = spent >= windowMs ? 0 : uint32_t(windowMs - spent);
        uint32_t got = 0;
        readFileEz_(buffer.data(), Clamp32(size - out.size()), &got, left);
        out.append(buffer.data(), std::min<size_t>(got, size - out.size()));
        if (out.size() >= size)
            return kPortDone;
        if (NowMs() - start >= windowMs)
            return kPortNoAnswer;
    }
}

int PortClient::ExchangeCounted(const void* request, size_t length, size_t headSize,
                                const std::function<size_t(std::string_view head)>& bodySize, std::string& head,
                                std::string& body, uint32_t timeoutMs)
{
    head.clear();
    body.clear();
    if (const int rc = Begin(); rc != kPortDone)
        return rc;
    int rc = kPortUnbound;
    if (writeFileEz_) {
        uint32_t written = 0;
        const int ok = writeFileEz_(request, Clamp32(length), &written, timeoutMs);
        if (!ok || written != length)
            rc = kPortNotWritten;
        else if ((rc = ReadExactly(head, headSize, timeoutMs)) == kPortDone)
            rc = ReadExactly(body, bodySize ? bodySize(head) : 0, timeoutMs);
    }
    Unlock();
    return rc;
}

// Three bytes are enough to pass, so a true result does not say that the whole status arrived.
bool IsSettingsStatus(const uint8_t* bytes, size_t received)
{
    return bytes && received >= 3 && bytes[1] == kSettingsStatusSize && bytes[2] == 'B';
}

// Reads bytes 10 and 11, so status must hold at least 12 bytes. Bytes 0x19, 0x00 give 25 * 100 =
// 2500 ms; 0xFF, 0xFF give 6,553,500, cut to 10,000.
uint32_t AnswerTimeMs(const uint8_t* status)
{
    return std::min<uint32_t>(uint32_t(status[10] | status[11] << 8) * 100u, kMaxAnswerTimeMs);
}

} // namespace vx::port
