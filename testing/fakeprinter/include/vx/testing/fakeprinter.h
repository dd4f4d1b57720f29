// A fake printer of the family for tests: it listens on a loopback address at port 9100 (or
// the port its options name),
// records every connection's bytes, understands the transfer commands and packages, and can
// stop reading or reset a connection halfway.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vx::test {

// A loopback address (127.x.y.z) that no other test process picks: made from the pid and a
// counter of this process. Each call gives a new one.
std::string UniqueLoopbackAddress();

// What a printer of the family makes of a byte stream.
struct PrinterEvent {
    enum Kind { FileInit, FileDelete, Package, Transfer, Data };
    Kind kind = Data;
    std::string model;  // Package: the model name of the prologue
    std::string header; // FileDelete: the header bytes sent; Package/Transfer: the file header
    std::string body;   // Package/Transfer: the file body; Data: the unrecognised bytes
};
std::vector<PrinterEvent> ParsePrinterStream(std::string_view bytes);

// The 32-byte transfer status record of a printer.
std::string StatusRecord(uint16_t printerId, bool list128 = true, uint32_t cancelThreshold = 0, uint8_t charset = 0x30);

// The files a printer holds (128-byte header, byte 1 0x80, and the body), one store that both
// of a printer's sides (port 9100 and the local port) can share. Files are named by their
// title (header bytes 32-47).
class PrinterFileStore {
public:
    struct File {
        std::string header;
        std::string body;
    };
    void Add(std::string header, std::string body);
    bool Remove(std::string_view header);
    std::optional<File> Find(std::string_view header) const;
    std::vector<File> All() const;
    std::vector<std::string> Headers() const;
    // Headers only (empty bodies).
    void SetHeaders(std::vector<std::string> headers);

private:
    mutable std::mutex mutex_;
    std::vector<File> files_;
};

class FakePrinter {
public:
    struct Options {
        bool stopReading = false; // accept, then read nothing
        size_t resetAfter = 0;    // reset each connection once this many bytes arrived (0: never)
        int receiveBuffer = 0;    // SO_RCVBUF of accepted connections (0: the system's)
        uint16_t printerId = 0x4A21; // what its status record names (sample value)
        bool list128 = true;         // lists its files with 128-byte headers
        uint32_t cancelThreshold = 0;
        std::string answer;          // bytes it sends back on each connection as it accepts it
        int readPauseMs = 0;         // a slow printer: pauses this long after each read
        int port = 9100;             // one port of a print server that serves several printers
    };

    FakePrinter() = default;
    ~FakePrinter() { Stop(); }
    FakePrinter(const FakePrinter&) = delete;
    FakePrinter& operator=(const FakePrinter&) = delete;

    // Listens on a new unique loopback address; false when no address could be bound.
    bool Start(const Options& options);
    bool Start() { return Start(Options{}); }
    void Stop();
    const std::string& address() const { return address_; }

    // Waits (at most a generous safety limit) until n connections have ended.
    bool WaitForConnections(size_t n);
    // Each ended connection's bytes, in order.
    std::vector<std::string> Connections() const;
    std::string Received() const;
    // Headers (128 bytes) of the files the printer holds: packages and transfers add, deletes
    // remove by title.
    std::vector<std::string> Files() const;
    void SetFiles(std::vector<std::string> headers);
    // The file store, and sharing another's (the local port's side of the same printer).
    std::shared_ptr<PrinterFileStore> Store() const { return store_; }
    void ShareStore(std::shared_ptr<PrinterFileStore> store) { store_ = std::move(store); }
    // Its 32-byte transfer status record.
    std::string Status() const { return StatusRecord(options_.printerId, options_.list128, options_.cancelThreshold); }

private:
    void Run();
    void Finish(std::string bytes);

    Options options_;
    std::string address_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> connections_;
    std::shared_ptr<PrinterFileStore> store_ = std::make_shared<PrinterFileStore>();
};

} // namespace vx::test
