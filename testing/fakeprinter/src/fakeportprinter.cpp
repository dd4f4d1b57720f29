// The settings commands of a printer of the family, answered on a pseudo-terminal.
#include "vx/testing/fakeportprinter.h"

#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace vx::test {

namespace {

// Plays the printer's end of a pseudo-terminal. A background thread reads the master side into a
// pending buffer, and Handle takes complete commands off its front, answers them from the settings
// tables or passes them to the added handlers, and records them. A command that is still
// incomplete stays in the buffer until more bytes arrive. One mutex guards the tables and records,
// so a test may change or read them while the thread runs.
constexpr char kEsc = 0x1B;

// The width of an item's value as the printer answers it.
size_t ReadWidth(char item)
{
    switch (item) {
    case 't': return 7;
    case 'l':
    case 'b': return 2;
    default: return 1;
    }
}

bool IsItem(char c) { return c >= 'a' && c <= 'z'; }

} // namespace

std::string SettingsStatusRecord(uint16_t timeUnit)
{
    std::string s(32, '\0');
    s[0] = char(0x80); // sample values of the bytes the settings program does not read
    s[1] = 0x20;
    s[2] = 'B';
    s[3] = '0';
    // Low byte first: a unit of 5 gives 05 00, and 300 (0x012C) gives 2C 01.
    s[10] = char(timeUnit & 0xFF);
    s[11] = char(timeUnit >> 8);
    return s;
}

FakePortPrinter::FakePortPrinter()
{
    status_ = SettingsStatusRecord(5);
    // Sample settings, as on the wire (two-byte values low byte first).
    items_['p'] = std::string(1, '\x01');
    items_['c'] = std::string(1, '\x01');
    // The explicit length keeps the zero bytes; built from the literal alone, the string would end
    // after four.
    items_['t'] = std::string("\x01\x18\x01\x01\x00\x00\x00", 7);
    items_['k'] = std::string(1, '\0');
    items_['l'] = std::string("\x01\x00", 2);
    items_['u'] = std::string(1, '\0');
    items_['d'] = std::string(1, '\0');
    items_['b'] = std::string("\x60\x00", 2);
    items_['x'] = std::string(1, '\x01');
    items_['i'] = std::string(1, '\0');
}

bool FakePortPrinter::Start()
{
    // Ends an earlier run first, because assigning to a thread that is still joinable would
    // terminate the program.
    Stop();
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        return false;
    termios t{};
    tcgetattr(slave_, &t);
    // Raw mode keeps the terminal from echoing, translating line ends or acting on control
    // characters, any of which would alter binary commands and answers.
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    // Non-blocking, so that a full terminal makes write fail and Answer can limit its wait.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    path_ = name;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void FakePortPrinter::Stop()
{
    stop_ = true;
    // The thread must be gone before the descriptors are closed, as it polls and reads the master.
    // Without a running thread this is skipped, so Stop can be called repeatedly.
    if (thread_.joinable())
        thread_.join();
    // The slave stays open with the master, so that the port's own closes never hang it up.
    if (master_ >= 0)
        close(master_);
    if (slave_ >= 0)
        close(slave_);
    master_ = slave_ = -1;
}

void FakePortPrinter::SetStatus(std::string bytes)
{
    std::lock_guard g(mutex_);
    status_ = std::move(bytes);
}

void FakePortPrinter::SetItem(char item, std::string value)
{
    std::lock_guard g(mutex_);
    items_[item] = std::move(value);
}

std::string FakePortPrinter::Item(char item) const
{
    std::lock_guard g(mutex_);
    auto it = items_.find(item);
    return it == items_.end() ? std::string() : it->second;
}

void FakePortPrinter::SetReadBack(char item, std::string value)
{
    std::lock_guard g(mutex_);
    if (value.empty())
        readBack_.erase(item);
    else
        readBack_[item] = std::move(value);
}

void FakePortPrinter::SetAnswerLimit(char item, size_t bytes)
{
    std::lock_guard g(mutex_);
    limits_[item] = bytes;
}

void FakePortPrinter::SetSilentAfter(size_t n)
{
    std::lock_guard g(mutex_);
    silentAfter_ = n;
}

void FakePortPrinter::AddHandler(Handler handler)
{
    std::lock_guard g(mutex_);
    handlers_.push_back(std::move(handler));
}

std::vector<std::string> FakePortPrinter::Commands() const
{
    std::lock_guard g(mutex_);
    return commands_;
}

std::string FakePortPrinter::Unparsed() const
{
    std::lock_guard g(mutex_);
    return unparsed_;
}

bool FakePortPrinter::InSettingsMode() const
{
    std::lock_guard g(mutex_);
    return settingsMode_;
}

// This also restarts the count that SetSilentAfter is measured against, since that count is the
// size of this list.
void FakePortPrinter::ClearCommands()
{
    std::lock_guard g(mutex_);
    commands_.clear();
    unparsed_.clear();
}

// Looks every 5 ms for up to 20 seconds. A command is recorded before its answer is written, so
// true does not mean the answer has gone out.
bool FakePortPrinter::WaitForCommands(size_t n) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard g(mutex_);
            if (commands_.size() >= n)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void FakePortPrinter::Run()
{
    std::string pending;
    char buf[4096];
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        // The 10 ms limit lets the loop notice stop_ even when nothing arrives.
        if (poll(&p, 1, 10) <= 0)
            continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0)
            continue;
        pending.append(buf, size_t(n));
        Handle(pending);
    }
}

void FakePortPrinter::Answer(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        pollfd p{master_, POLLOUT, 0};
        // If the terminal has no room for 100 ms, the rest of the answer is dropped, so an unread
        // port cannot hold the thread for good.
        if (poll(&p, 1, 100) <= 0)
            return;
    }
}

// Takes every complete command off the front of pending and answers it.
void FakePortPrinter::Handle(std::string& pending)
{
    std::unique_lock g(mutex_);
    while (!pending.empty()) {
        if (pending[0] != kEsc) {
            unparsed_ += pending[0];
            pending.erase(0, 1);
            continue;
        }
        size_t take = 0;
        std::string answer;
        bool known = false;
        // Decides as early as the bytes allow: a second byte other than 'i' or a third other than
        // 'X' goes to the handlers at once, while a lone ESC or a bare ESC i X waits.
        if (pending.size() >= 2 && pending[1] != 'i') {
            known = false;
        } else if (pending.size() >= 3 && pending[2] != 'X') {
            known = false;
        } else if (pending.size() < 4) {
            return; // wait for the rest
        } else {
            const char cmd = pending[3];
            known = true;
            if (cmd == 'S') {
                take = 4;
                answer = status_;
            } else if (cmd == '0' || cmd == '1') {
                take = 4;
                settingsMode_ = cmd == '0';
            } else if (IsItem(cmd)) {
                if (pending.size() < 7)
                    return;
                const char op = pending[4];
                // Low byte first, so 06 00 announces 6 bytes and a write then takes 7 + 6 = 13 in
                // all.
                const size_t length = size_t(uint8_t(pending[5])) | size_t(uint8_t(pending[6])) << 8;
                if (op == '2') {
                    if (pending.size() < 7 + length)
                        return;
                    take = 7 + length;
                    std::string value = pending.substr(7, length);
                    const std::string old = items_[cmd];
                    // A shorter write keeps the old tail: 6 bytes written to the 7-byte 't' leave
                    // its last byte as it was.
                    if (old.size() > value.size())
                        value += old.substr(value.size()); // the bytes only read (the clock's seventh)
                    items_[cmd] = value;
                } else {
                    take = 7;
                    std::string value;
                    if (op == '3') {
                        value = std::string(1, '\x01');
                    } else {
                        value = items_.count(cmd) ? items_[cmd] : std::string(ReadWidth(cmd), '\0');
                        // Only operation '1' sees the read-back override; other reads still give
                        // the stored value.
                        if (op == '1' && readBack_.count(cmd))
                            value = readBack_[cmd];
                    }
                    answer = std::string{cmd, op} + value;
                    // The limit counts the item and operation bytes, so 2 leaves no value at all.
                    // It can only shorten an answer.
                    if (auto it = limits_.find(cmd); it != limits_.end() && op != '3')
                        answer.resize(std::min(answer.size(), it->second));
                }
            } else {
                known = false;
            }
        }
        if (!known) {
            long handled = -1;
            for (auto& h : handlers_) {
                // Handlers run in the order added, and the first to return 0 or more ends the
                // search. They run with the mutex held, so one that called this object's locking
                // methods would deadlock.
                handled = h(pending, answer);
                if (handled >= 0)
                    break;
            }
            if (handled == 0)
                return;
            if (handled < 0) {
                // Only one byte is given up before trying again, so a later ESC in the buffer can
                // still start a command.
                unparsed_ += pending[0];
                pending.erase(0, 1);
                continue;
            }
            take = size_t(handled);
        }
        commands_.push_back(pending.substr(0, take));
        pending.erase(0, take);
        // The current command is already counted: with a limit of 2, the first two are answered
        // and the third is not.
        const bool silent = commands_.size() > silentAfter_;
        if (!answer.empty() && !silent) {
            // Writing may wait for room, so the lock is released to let the test's calls through.
            // The pending buffer is used by this thread alone and needs no lock.
            g.unlock();
            Answer(answer);
            g.lock();
        }
    }
}

} // namespace vx::test
