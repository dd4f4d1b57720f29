// A printer of the family behind a local port, for tests: a pseudo-terminal whose slave path
// stands for the port (a CUPS queue's device URI "file://<path>"). It answers the settings
// commands ESC i X from a settings table and records every command it received.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vx::test {

// A 32-byte settings status whose answer time unit (bytes 10-11, low byte first) is timeUnit
// hundreds of milliseconds; the other bytes are sample values.
std::string SettingsStatusRecord(uint16_t timeUnit);

class FakePortPrinter {
public:
    // Answers a command the settings table does not know. Given the bytes received and not
    // yet handled (beginning with the command), returns how many it takes (0: more are
    // needed first, -1: not its command) and sets the answer to send.
    using Handler = std::function<long(std::string_view pending, std::string& answer)>;

    FakePortPrinter();
    ~FakePortPrinter() { Stop(); }
    FakePortPrinter(const FakePortPrinter&) = delete;
    FakePortPrinter& operator=(const FakePortPrinter&) = delete;

    // Opens the terminal (raw) and starts answering; false when no terminal could be had.
    bool Start();
    // Once stopped, the terminal's number is free for the next one any process opens: a queue
    // left on it may reach another test's printer.
    void Stop();
    // The port's path and the device URI of a queue on it.
    const std::string& path() const { return path_; }
    std::string DeviceUri() const { return "file://" + path_; }

    // The answer to the status request ESC i X S, sent as it stands (empty: no answer).
    void SetStatus(std::string bytes);
    // An item's value as the printer holds it (t: 7 bytes, l and b: 2, the others 1).
    void SetItem(char item, std::string value);
    std::string Item(char item) const;
    // The answer to the read-back (operation "1") of an item, in place of its value; an empty
    // text removes it.
    void SetReadBack(char item, std::string value);
    // Cuts every answer to an item's read to this many bytes (the two leading bytes included).
    void SetAnswerLimit(char item, size_t bytes);
    // Answers the first n commands, then goes silent (records, answers nothing).
    void SetSilentAfter(size_t n);
    void AddHandler(Handler handler);

    // Every command received, in order, as its bytes; what was received and not understood.
    std::vector<std::string> Commands() const;
    std::string Unparsed() const;
    bool InSettingsMode() const;
    // Waits (bounded) until n commands have arrived.
    bool WaitForCommands(size_t n) const;
    void ClearCommands();

private:
    void Run();
    void Handle(std::string& pending);
    void Answer(const std::string& bytes);

    int master_ = -1, slave_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string status_;
    std::map<char, std::string> items_, readBack_;
    std::map<char, size_t> limits_;
    size_t silentAfter_ = SIZE_MAX;
    std::vector<Handler> handlers_;
    std::vector<std::string> commands_;
    std::string unparsed_;
    bool settingsMode_ = false;
};

} // namespace vx::test
