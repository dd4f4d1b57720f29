// The fake printer: one connection at a time, as the printers of the family serve port 9100.
#include "vx/testing/fakeprinter.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vx::test {

namespace {

// Plays a printer on a loopback address of its own, in a background thread that serves one
// connection after another. Start binds the socket and launches the thread, Run gathers a
// connection's bytes until it ends, and Finish parses them into events, applies these to the file
// store and wakes whoever waits in WaitForConnections. Nothing is parsed while a connection is
// open, so a sent file reaches the store only once its connection has ended. mutex_ guards the
// finished connections, the store has a lock of its own, and Stop ends the thread through a pipe
// before it closes the descriptors.
const std::string_view kPrologue = "\x1B%-12345X@PJL ENTER LANGUAGE=PCL\x0A\x1B\x0D!12355F";
const std::string_view kFileInit = "\x1BiFI";
const std::string_view kFileDelete = "\x1BiFR";
const std::string_view kFileData = "\x1BiFD";

uint32_t Le32(std::string_view b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// A transfer file at the start of rest: header (its byte 1 gives the length), body length
// repeated behind the header when a package carries it, then the body.
bool TakeFile(std::string_view& rest, bool lengthRepeated, PrinterEvent& e)
{
    if (rest.size() < 2 || uint8_t(rest[0]) != 0x90)
        return false;
    const size_t headerLength = uint8_t(rest[1]);
    // The body length lies in header bytes 16 to 19, so a header under 20 bytes could not be read
    // below.
    if (headerLength < 20 || rest.size() < headerLength)
        return false;
    const uint32_t bodyLength = Le32(rest, 16);
    size_t at = headerLength;
    // An empty body has no repeated length. With a 128-byte header and a 5-byte body the body
    // starts at 132 and ends at 137; 128 + 5 is odd, so a zero byte there is taken too and 138
    // bytes are used.
    if (lengthRepeated && bodyLength > 0) {
        if (rest.size() < at + 4 || Le32(rest, at) != bodyLength)
            return false;
        at += 4;
    }
    if (rest.size() - at < bodyLength)
        return false;
    // Nothing is written to e or rest before every check has passed, so after a false the caller
    // can try the same bytes another way.
    e.header = std::string(rest.substr(0, headerLength));
    e.body = std::string(rest.substr(at, bodyLength));
    at += bodyLength;
    // A package is written in 16-bit words: an odd file ends with one zero byte.
    if (lengthRepeated && ((headerLength + bodyLength) & 1) && at < rest.size() && rest[at] == 0)
        ++at;
    rest.remove_prefix(at);
    return true;
}

} // namespace

std::string UniqueLoopbackAddress()
{
    // 22 bits of the pid (the largest pid the kernel hands out) and 2 of a counter fill the
    // 24 bits below 127: processes never meet, and a process has four addresses in turn.
    static std::atomic<unsigned> counter{0};
    // With pid 1000 and the counter at 0, v is 4000, which gives 127.0.15.160.
    unsigned v = ((unsigned(getpid()) & 0x3FFFFF) << 2) | (counter++ & 3);
    if (v < 2)
        v += 2; // not 127.0.0.0 or the usual 127.0.0.1
    if (v == 0xFFFFFF)
        v = 0xFFFFFE; // not the broadcast address
    return "127." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) + "." +
           std::to_string(v & 0xFF);
}

std::vector<PrinterEvent> ParsePrinterStream(std::string_view rest)
{
    std::vector<PrinterEvent> events;
    // Adjoining unrecognised bytes join the Data event before them, so a run of them is one event
    // although the loop feeds them singly.
    auto data = [&](std::string_view bytes) {
        if (events.empty() || events.back().kind != PrinterEvent::Data)
            events.push_back({PrinterEvent::Data, {}, {}, {}});
        events.back().body += bytes;
    };
    // Each round tries to read one whole item at the front of rest. An item that is cut short or
    // malformed falls through to the end of the loop, where a single byte becomes data and the
    // search resumes at the next, so a command inside a broken package is still found.
    while (!rest.empty()) {
        PrinterEvent e;
        if (rest.substr(0, kPrologue.size()) == kPrologue) {
            std::string_view p = rest.substr(kPrologue.size());
            const size_t nul = p.find('\0');
            if (nul != std::string_view::npos) {
                e.model = std::string(p.substr(0, nul));
                // The package starts at an even offset: the prologue is 42 bytes, so a two-letter
                // model with its NUL makes 45 and one more byte is skipped.
                size_t used = kPrologue.size() + nul + 1;
                if (used & 1)
                    ++used;
                // An odd prologue may be the last thing received; without the min, substr would
                // throw for a start past the end.
                std::string_view q = rest.substr(std::min(used, rest.size()));
                if (q.substr(0, 8) == std::string(kFileInit) + std::string(kFileData)) {
                    q.remove_prefix(8);
                    if (TakeFile(q, true, e)) {
                        e.kind = PrinterEvent::Package;
                        events.push_back(e);
                        rest = q;
                        continue;
                    }
                }
            }
        } else if (rest.substr(0, 4) == kFileInit) {
            events.push_back({PrinterEvent::FileInit, {}, {}, {}});
            rest.remove_prefix(4);
            continue;
        } else if (rest.substr(0, 4) == kFileDelete && rest.size() >= 6) {
            // The header follows the 4-byte command, so its length byte is at 5. It counts itself
            // and the byte before it, hence at least 2.
            const size_t length = uint8_t(rest[5]);
            if (length >= 2 && rest.size() >= 4 + length) {
                e.kind = PrinterEvent::FileDelete;
                e.header = std::string(rest.substr(4, length));
                events.push_back(e);
                rest.remove_prefix(4 + length);
                continue;
            }
        } else {
            std::string_view q = rest;
            if (TakeFile(q, false, e)) {
                e.kind = PrinterEvent::Transfer;
                events.push_back(e);
                rest = q;
                continue;
            }
        }
        data(rest.substr(0, 1));
        rest.remove_prefix(1);
    }
    return events;
}

std::string StatusRecord(uint16_t printerId, bool list128, uint32_t cancelThreshold, uint8_t charset)
{
    std::string r(32, '\0');
    r[0] = char(0x81);
    r[1] = char(0x20);
    r[2] = char(0x42);
    r[3] = char(printerId & 0xFF);
    r[4] = char(printerId >> 8);
    r[5] = char(charset);
    r[6] = list128 ? 1 : 0;
    // Low byte first, like the id above: 1000 is stored as E8 03 00 00. Bytes not set here stay
    // zero.
    for (int i = 0; i < 4; ++i)
        r[24 + i] = char((cancelThreshold >> (8 * i)) & 0xFF);
    return r;
}

bool FakePrinter::Start(const Options& options)
{
    Stop();
    options_ = options;
    // Each attempt takes the next address, so one that is already in use costs a retry and not the
    // start.
    for (int attempt = 0; attempt < 64 && listen_ < 0; ++attempt) {
        const std::string address = UniqueLoopbackAddress();
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Set before listen, because accepted sockets take their buffer size from the listening
        // one.
        if (options.receiveBuffer > 0)
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &options.receiveBuffer, sizeof options.receiveBuffer);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(options.port));
        inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && listen(fd, 4) == 0) {
            listen_ = fd;
            address_ = address;
        } else {
            close(fd);
        }
    }
    if (listen_ < 0 || pipe2(wake_, O_CLOEXEC) != 0) {
        Stop();
        return false;
    }
    // Started last: Run uses listen_, wake_ and options_ without a lock, so they must be in place
    // before it and stay unchanged until Stop has joined it.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void FakePrinter::Stop()
{
    // Run never reads the byte, so the pipe stays readable and both its inner and its outer poll
    // notice it. The join comes before the closing because the thread still polls these
    // descriptors. A second call finds no thread and only -1, and does nothing.
    if (thread_.joinable()) {
        const char c = 0;
        (void)!write(wake_[1], &c, 1);
        thread_.join();
    }
    for (int* fd : {&listen_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

void FakePrinter::Run()
{
    for (;;) {
        pollfd p[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // After EINTR the revents are still the zeros set above, so the loop simply polls again.
        if (poll(p, 2, -1) < 0 && errno != EINTR)
            return;
        if (p[1].revents)
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        const int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            continue;
        std::string bytes;
        bool stop = false;
        // Sent on connecting, before anything is read. MSG_DONTWAIT keeps a full send buffer from
        // blocking the thread, and MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE.
        if (!options_.answer.empty())
            (void)!send(c, options_.answer.data(), options_.answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (options_.stopReading) {
            // Holds the connection open and takes nothing until the printer is stopped.
            pollfd w{wake_[0], POLLIN, 0};
            while (poll(&w, 1, -1) < 0 && errno == EINTR) {
            }
            stop = true;
        }
        while (!stop) {
            pollfd q[2] = {{c, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(q, 2, -1) < 0 && errno != EINTR)
                break;
            if (q[1].revents) {
                stop = true;
                break;
            }
            if (q[0].revents & (POLLERR | POLLNVAL))
                break;
            // POLLHUP leads to a read as well, so bytes sent before the hang-up are collected
            // until read returns 0.
            if (!(q[0].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            size_t want = sizeof buf;
            // Never reads past the limit: with resetAfter 5000 a full first read takes 4096 bytes
            // and the next at most 904. The difference cannot reach 0, as the loop ends at the
            // limit.
            if (options_.resetAfter)
                want = std::min(want, options_.resetAfter - bytes.size());
            const ssize_t n = read(c, buf, want);
            if (n <= 0)
                break;
            bytes.append(buf, size_t(n));
            if (options_.readPauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(options_.readPauseMs));
            if (options_.resetAfter && bytes.size() >= options_.resetAfter) {
                // A reset, not an orderly close: the sender sees the connection broken.
                const linger l{1, 0};
                setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                break;
            }
        }
        close(c);
        // Also reached after a stop, a reset or a connection that was never read, so each accepted
        // connection is recorded, if need be with partial or no bytes.
        Finish(std::move(bytes));
        if (stop)
            return;
    }
}

void PrinterFileStore::Add(std::string header, std::string body)
{
    // Headers are kept at 128 bytes, shorter ones padded with zeros, and byte 1 is set to that
    // length. A file with the same title is not replaced: it is added behind the old one.
    header.resize(128, '\0');
    header[1] = char(0x80);
    std::lock_guard lock(mutex_);
    files_.push_back({std::move(header), std::move(body)});
}

bool PrinterFileStore::Remove(std::string_view header)
{
    if (header.size() < 48)
        return false;
    // Files are matched by the 16 title bytes at offset 32 alone, which is why a header needs 48
    // bytes. Every file with that title goes.
    const std::string_view title = header.substr(32, 16);
    std::lock_guard lock(mutex_);
    return std::erase_if(files_, [&](const File& f) { return std::string_view(f.header).substr(32, 16) == title; }) > 0;
}

std::optional<PrinterFileStore::File> PrinterFileStore::Find(std::string_view header) const
{
    if (header.size() < 48)
        return std::nullopt;
    const std::string_view title = header.substr(32, 16);
    std::lock_guard lock(mutex_);
    // Of several files with one title the one added first is returned, as a copy that outlives the
    // lock.
    for (const File& f : files_)
        if (std::string_view(f.header).substr(32, 16) == title)
            return f;
    return std::nullopt;
}

std::vector<PrinterFileStore::File> PrinterFileStore::All() const
{
    std::lock_guard lock(mutex_);
    return files_;
}

std::vector<std::string> PrinterFileStore::Headers() const
{
    std::vector<std::string> headers;
    // All takes the lock and returns a copy, so locking here too would lock the mutex twice.
    for (const File& f : All())
        headers.push_back(f.header);
    return headers;
}

void PrinterFileStore::SetHeaders(std::vector<std::string> headers)
{
    std::lock_guard lock(mutex_);
    files_.clear();
    // Headers are stored exactly as given, without the padding and length byte of Add, and with
    // empty bodies.
    for (std::string& h : headers)
        files_.push_back({std::move(h), {}});
}

void FakePrinter::Finish(std::string bytes)
{
    // Held from parsing to notification, so a waiter that sees the new count also finds the store
    // updated.
    std::lock_guard lock(mutex_);
    for (const PrinterEvent& e : ParsePrinterStream(bytes)) {
        if (e.kind == PrinterEvent::Package || e.kind == PrinterEvent::Transfer)
            store_->Add(e.header, e.body);
        else if (e.kind == PrinterEvent::FileDelete)
            store_->Remove(e.header);
    }
    connections_.push_back(std::move(bytes));
    changed_.notify_all();
}

bool FakePrinter::WaitForConnections(size_t n)
{
    std::unique_lock lock(mutex_);
    // Counts connections that have ended, including those before the call and before a restart,
    // since Start does not clear them. False means that 20 seconds passed first.
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return connections_.size() >= n; });
}

std::vector<std::string> FakePrinter::Connections() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

std::string FakePrinter::Received() const
{
    std::lock_guard lock(mutex_);
    std::string all;
    for (const std::string& c : connections_)
        all += c;
    return all;
}

std::vector<std::string> FakePrinter::Files() const { return store_->Headers(); }

void FakePrinter::SetFiles(std::vector<std::string> headers) { store_->SetHeaders(std::move(headers)); }

} // namespace vx::test
