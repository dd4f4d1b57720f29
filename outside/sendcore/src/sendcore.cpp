// The local transfer driver: the transfer commands of a printer of the family, spoken over the
// port library's client. One printer at a time per process; calls come from one thread.
#include "vx/sendcore/sendcore.h"

#include "vx/base/codepage.h"
#include "vx/print/models.h"
#include "vx/print/printers.h"
#include "vx/transfer/portclient.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace {

using vx::port::PortClient;

// The largest body the printer's memory could hold; beyond it a header is refused.
constexpr uint32_t kMaxBody = uint32_t(1) << 30;
// The most files a printer lists.
constexpr uint32_t kMaxFiles = 4096;
// Bytes per transfer chunk (one command each, so that progress and cancel are per chunk).
constexpr uint32_t kChunk = 16384;
constexpr char kAck = 0x06;

// The one connection of the process. TRInitPrinter alone sets open and takes the mutex; the
// commands read open without it and so depend on calls coming from one thread.
struct Driver {
    std::mutex mutex;
    PortClient port;
    bool open = false;
};

Driver& D()
{
    static Driver d;
    return d;
}

// Reads byte by byte, so the header needs no alignment and the host's byte order does not matter:
// 28 00 00 00 gives 40.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void PutLe32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}

// Several port results share one answer here, and any code not listed is reported as
// TR_NO_PORT_LIBRARY, so a new port code needs its own case.
int FromPort(int rc)
{
    switch (rc) {
    case vx::port::kPortDone: return TR_OK;
    case vx::port::kPortNotOpen:
    case vx::port::kPortNotAccepted: return TR_NOT_OPEN;
    case vx::port::kPortNotWritten: return TR_NOT_WRITTEN;
    case vx::port::kPortNoAnswer: return TR_NO_ANSWER;
    case vx::port::kPortLockFailed: return TR_PORT_LOCKED;
    default: return TR_NO_PORT_LIBRARY;
    }
}

// Each request starts with ESC, "iF" and a command letter. The hex escape ends at the "i" because
// that is not a hex digit; a letter from a to f there would be taken into it.
std::string Command(char c) { return std::string("\x1BiF", 3) + c; }

// A command whose answer has exactly size bytes.
int Fixed(const std::string& request, size_t size, std::string& answer, uint32_t timeoutMs)
{
    Driver& d = D();
    if (!d.open)
        return TR_NOT_OPEN;
    std::string body;
    // The whole answer is treated as the counted exchange's head, and the callback's 0 says that
    // no body follows it.
    const int rc = d.port.ExchangeCounted(request.data(), request.size(), size, [](std::string_view) { return size_t(0); },
                                          answer, body, timeoutMs);
    return FromPort(rc);
}

// A command answered by one acknowledgement byte.
int Acknowledged(const std::string& request, uint32_t timeoutMs)
{
    std::string answer;
    if (const int rc = Fixed(request, 1, answer, timeoutMs); rc != TR_OK)
        return rc;
    return answer[0] == kAck ? TR_OK : TR_REFUSED;
}

// Byte 1 of a header holds the header's own length and must agree with the caller's, so a 128-byte
// record cannot be passed as 64. The null and length tests come first because they guard that
// read.
bool HeaderLength(const void* header, uint32_t headerLength)
{
    if (!header || (headerLength != 64 && headerLength != 128))
        return false;
    const uint8_t* h = static_cast<const uint8_t*>(header);
    return h[1] == headerLength;
}

// Serves both record sizes in two steps: a null buffer yields the number of files with
// TR_COUNT_ONLY, then a second call passes a buffer and its capacity in records through count. The
// buffer must hold *count * recordSize bytes; on success count becomes the number of records
// stored.
int FileList(char command, size_t recordSize, void* buffer, uint32_t* count, uint32_t timeoutMs)
{
    if (!count)
        return TR_BAD_ARGUMENT;
    Driver& d = D();
    if (!d.open)
        return TR_NOT_OPEN;
    const std::string request = Command(command);
    std::string head, body;
    size_t announced = 0;
    const int rc = d.port.ExchangeCounted(
        request.data(), request.size(), 2,
        [&](std::string_view h) {
            // The count is two bytes, low one first: 02 01 means 258. Going through uint8_t keeps
            // bytes from 0x80 up from turning negative where char is signed.
            announced = size_t(uint8_t(h[0])) | size_t(uint8_t(h[1])) << 8;
            // A count beyond what any printer holds, or beyond the caller's buffer, is read no
            // further: the answer is refused before anything is taken.
            if (announced > kMaxFiles || (buffer && announced > *count))
                return size_t(0);
            // A count query asks for the records too: 3 files of 64 bytes mean 192 bytes to read,
            // though only the count is handed back.
            return announced * recordSize;
        },
        head, body, timeoutMs);
    if (rc != vx::port::kPortDone)
        return FromPort(rc);
    // The callback can only shorten the read, not fail the exchange, so both limits are tested
    // again here to produce the error.
    if (announced > kMaxFiles)
        return TR_BAD_ANSWER;
    if (!buffer) {
        *count = uint32_t(announced);
        return TR_COUNT_ONLY;
    }
    if (announced > *count)
        return TR_BAD_ANSWER;
    // Every record is checked for its 0x90 mark and its own size before the copy, so a bad one
    // leaves the caller's buffer and count untouched.
    for (size_t i = 0; i < announced; ++i)
        if (uint8_t(body[i * recordSize]) != 0x90 || uint8_t(body[i * recordSize + 1]) != recordSize)
            return TR_BAD_ANSWER;
    std::memcpy(buffer, body.data(), body.size());
    *count = uint32_t(announced);
    return TR_OK;
}

// Sends a file as a series of 'W' commands, each carrying offset, chunk size, the full header and
// the data, and each acknowledged before the next. length gives the body size on entry and the
// bytes acknowledged so far on return, including after an error or a cancel once sending has
// begun.
int SendBody(const void* header, uint32_t headerLength, const void* body, uint32_t* length, void* status,
             uint32_t timeoutMs, TRProgressProc progress)
{
    if (!HeaderLength(header, headerLength) || !length || (!body && *length))
        return TR_BAD_ARGUMENT;
    const uint8_t* h = static_cast<const uint8_t*>(header);
    const uint32_t total = *length;
    // The size stored in the header at byte 16 must equal the length passed, since the printer is
    // sent that header with every chunk.
    if (Le32(h + 16) != total || total > kMaxBody)
        return TR_BAD_ARGUMENT;
    Driver& d = D();
    if (!d.open)
        return TR_NOT_OPEN;
    uint32_t done = 0;
    *length = 0;
    // The body runs at least once, so an empty file still sends one command with a size of 0. A
    // file of 40000 bytes goes as 16384, 16384 and 7232 bytes at offsets 0, 16384 and 32768.
    do {
        const uint32_t n = std::min(kChunk, total - done);
        std::string request = Command('W');
        PutLe32(request, done);
        PutLe32(request, n);
        request.append(static_cast<const char*>(header), headerLength);
        request.append(static_cast<const char*>(body) + done, n);
        if (const int rc = Acknowledged(request, timeoutMs); rc != TR_OK)
            return rc;
        done += n;
        *length = done;
        // The product is taken in 64 bits because done * 100 passes 32 bits from about 43 million
        // bytes. A 0 from the callback after the last chunk is ignored, as nothing is left to
        // cancel.
        if (progress && progress(total ? int(uint64_t(done) * 100 / total) : 100) == 0 && done < total)
            return TR_CANCELLED;
    } while (done < total);
    // Asked only after the whole body went through. If this query fails, its error is returned
    // although length already equals the full size.
    if (status) {
        std::string answer;
        if (const int rc = Fixed(Command('S'), 32, answer, timeoutMs); rc != TR_OK)
            return rc;
        std::memcpy(status, answer.data(), 32);
    }
    return TR_OK;
}

// Mirrors SendBody with 'G' commands, but the size comes from the header. On entry length is the
// capacity of body, and on return the number of bytes stored there.
int ReceiveBody(const void* header, uint32_t headerLength, void* body, uint32_t* length, void* status,
                uint32_t timeoutMs, TRProgressProc progress)
{
    if (!HeaderLength(header, headerLength) || !length)
        return TR_BAD_ARGUMENT;
    const uint8_t* h = static_cast<const uint8_t*>(header);
    const uint32_t total = Le32(h + 16);
    // Checked before the port is used, so a file larger than the caller's buffer is turned down
    // without asking the printer for anything.
    if (total > kMaxBody || total > *length || (!body && total))
        return TR_BAD_ARGUMENT;
    Driver& d = D();
    if (!d.open)
        return TR_NOT_OPEN;
    uint32_t done = 0;
    *length = 0;
    do {
        const uint32_t n = std::min(kChunk, total - done);
        std::string request = Command('G');
        PutLe32(request, done);
        PutLe32(request, n);
        request.append(static_cast<const char*>(header), headerLength);
        std::string head, part;
        // Data follows only an acknowledgement. With any other first byte no body is read, and the
        // chunk ends as TR_REFUSED below.
        const int rc = d.port.ExchangeCounted(
            request.data(), request.size(), 1, [&](std::string_view a) { return a[0] == kAck ? size_t(n) : size_t(0); },
            head, part, timeoutMs);
        if (rc != vx::port::kPortDone)
            return FromPort(rc);
        if (head[0] != kAck)
            return TR_REFUSED;
        // Copies exactly n bytes, relying on a completed exchange to have delivered the full size
        // the callback asked for.
        std::memcpy(static_cast<char*>(body) + done, part.data(), n);
        done += n;
        *length = done;
        if (progress && progress(total ? int(uint64_t(done) * 100 / total) : 100) == 0 && done < total)
            return TR_CANCELLED;
    } while (done < total);
    if (status) {
        std::string answer;
        if (const int rc = Fixed(Command('S'), 32, answer, timeoutMs); rc != TR_OK)
            return rc;
        std::memcpy(status, answer.data(), 32);
    }
    return TR_OK;
}

// The queue's make-and-model is one of the family's, and its device URI.
bool FamilyQueue(const char* printer, std::u16string* uri)
{
    // The uri is written only when the answer is true, so callers must not use it otherwise.
    if (!printer || !*printer)
        return false;
    const auto info = vx::print::FindPrinter(vx::FromAnsi(printer));
    if (!info || vx::print::FindModelFileForDriver(info->driverName).empty())
        return false;
    if (uri)
        *uri = info->port;
    return true;
}

} // namespace

extern "C" {

int TRInitPrinter(const char* printer, char* port)
{
    Driver& d = D();
    std::lock_guard g(d.mutex);
    if (port)
        port[0] = 0;
    // Closed before any check, so a failed call does not leave commands going to the previous
    // printer.
    d.open = false;
    if (!printer || !*printer)
        return TR_BAD_ARGUMENT;
    // The port library is loaded once and kept for later calls that switch printers.
    if (!d.port.Loaded() && !d.port.Load())
        return TR_NO_PORT_LIBRARY;
    if (d.port.Open(printer) != vx::port::kPortDone)
        return TR_NOT_OPEN;
    d.open = true;
    if (port) {
        // The port text is extra information: if the queue is not found here, the string stays
        // empty and the call still succeeds.
        const auto info = vx::print::FindPrinter(vx::FromAnsi(printer));
        const std::string uri = info ? vx::ToUtf8(info->port) : std::string();
        // At most 259 bytes are copied, leaving room for the terminator in the caller's 260; a
        // longer URI is cut.
        const size_t n = std::min<size_t>(uri.size(), 259);
        std::memcpy(port, uri.data(), n);
        port[n] = 0;
    }
    return TR_OK;
}

// The support checks answer 1 for yes and 0 for no, unlike the TRResult codes where 0 is success.
// They need no opened printer.
int TRCheckSupportPrinter(const char* printer) { return FamilyQueue(printer, nullptr) ? 1 : 0; }

int TRCheckSupportPrinter2(const char* printer, const char*) { return TRCheckSupportPrinter(printer); }

int TRCheckSupportNetwork(const char* printer, const char*)
{
    std::u16string uri;
    // A network printer is a family queue whose device URI also parses as a socket address.
    return FamilyQueue(printer, &uri) && vx::print::ParseSocketUri(uri).has_value() ? 1 : 0;
}

int TRCmdInit(uint32_t timeoutMs)
{
    Driver& d = D();
    if (!d.open)
        return TR_NOT_OPEN;
    const std::string request = Command('I');
    // Only sends; no answer is awaited, so TR_OK says nothing about the printer's reaction.
    return FromPort(d.port.Send(request.data(), request.size(), timeoutMs));
}

int TRGetStatus(void* status, uint32_t timeoutMs)
{
    if (!status)
        return TR_BAD_ARGUMENT;
    std::string answer;
    if (const int rc = Fixed(Command('S'), 32, answer, timeoutMs); rc != TR_OK)
        return rc;
    std::memcpy(status, answer.data(), 32);
    return TR_OK;
}

int TRGetFileList(void* buffer, uint32_t* count, uint32_t timeoutMs) { return FileList('L', 64, buffer, count, timeoutMs); }

int TRGetFileListEx(void* buffer, uint32_t* count, uint32_t timeoutMs)
{
    return FileList('E', 128, buffer, count, timeoutMs);
}

int TRSendFile(const void* header, uint32_t headerLength, const void* body, uint32_t length, uint32_t timeoutMs)
{
    // length is a by-value copy here, so the caller does not learn how many bytes went through
    // before a failure; TRSendFileEx reports that.
    return SendBody(header, headerLength, body, &length, nullptr, timeoutMs, nullptr);
}

int TRReceiveFile(const void* header, uint32_t headerLength, void* body, uint32_t length, uint32_t timeoutMs)
{
    return ReceiveBody(header, headerLength, body, &length, nullptr, timeoutMs, nullptr);
}

int TRSendFileEx(const void* header, uint32_t headerLength, const void* body, uint32_t* length, void* status,
                 uint32_t timeoutMs, TRProgressProc progress)
{
    return SendBody(header, headerLength, body, length, status, timeoutMs, progress);
}

int TRReceiveFileEx(const void* header, uint32_t headerLength, void* body, uint32_t* length, void* status,
                    uint32_t timeoutMs, TRProgressProc progress)
{
    return ReceiveBody(header, headerLength, body, length, status, timeoutMs, progress);
}

int TRDeleteFile(const void* header, uint32_t timeoutMs)
{
    if (!header)
        return TR_BAD_ARGUMENT;
    // No length is passed in, so it is taken from the header's second byte. The check then lets
    // only 64 or 128 through, and the caller must supply that many bytes.
    const uint32_t length = static_cast<const uint8_t*>(header)[1];
    if (!HeaderLength(header, length))
        return TR_BAD_ARGUMENT;
    std::string request = Command('R');
    request.append(static_cast<const char*>(header), length);
    return Acknowledged(request, timeoutMs);
}

int TRCmdModeChange(uint32_t timeoutMs) { return Acknowledged(Command('M'), timeoutMs); }

} // extern "C"
