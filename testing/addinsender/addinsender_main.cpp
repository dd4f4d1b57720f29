// vxaddinsender [--start PROGRAM [ARG...] --] [--length N] [--wait MS] RECORD...
//
// Each RECORD is one record's fields separated by '|'. The block holds the status word
// ff ff ff ff, then "junk" and every record introduced by U+0002 with its fields ended by
// U+0001, in UTF-16; its text length is the byte length sent (--length overrides it), and the
// block ends two bytes after it. With --start the program is started and the block goes to it
// once its socket answers; the sender then waits for it to end and prints "exit N". Without
// it the block goes to the running editor and the sender waits --wait milliseconds (default
// 2000) for the status to change. Either way it prints "status XX XX XX XX" last.
#include "vx/ipc/connection.h"
#include "vx/ipc/editorrequests.h"
#include "vx/ipc/sharedblock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

void PutUtf16(std::vector<std::uint8_t>& out, const std::string& utf8)
{
    // Plain ASCII and two-byte UTF-8 are enough for the tests' texts.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xC0 && i + 1 < utf8.size()) {
            c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            ++i;
        }
        out.push_back(std::uint8_t(c & 0xFF));
        out.push_back(std::uint8_t(c >> 8));
    }
}

void PutChar(std::vector<std::uint8_t>& out, char16_t c)
{
    out.push_back(std::uint8_t(c & 0xFF));
    out.push_back(std::uint8_t(c >> 8));
}

std::uint32_t Status(const vx::ipc::SharedBlock& block)
{
    const std::uint8_t* d = block.Data();
    return std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16 | std::uint32_t(d[3]) << 24;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> start;
    std::vector<std::string> records;
    long long length = -1;
    int waitMs = 2000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--start") {
            for (++i; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
                start.push_back(argv[i]);
        } else if (a == "--length" && i + 1 < argc) {
            length = std::atoll(argv[++i]);
        } else if (a == "--wait" && i + 1 < argc) {
            waitMs = std::atoi(argv[++i]);
        } else {
            records.push_back(a);
        }
    }
    std::vector<std::uint8_t> text = {0xFF, 0xFF, 0xFF, 0xFF};
    PutUtf16(text, "junk");
    for (const std::string& r : records) {
        PutChar(text, 0x0002);
        std::size_t from = 0;
        for (;;) {
            const std::size_t bar = r.find('|', from);
            PutUtf16(text, r.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
            PutChar(text, 0x0001);
            if (bar == std::string::npos)
                break;
            from = bar + 1;
        }
    }
    vx::ipc::SharedBlock block;
    if (!block.Create("vx-addin", text.size() + 2)) {
        std::fprintf(stderr, "cannot make the block\n");
        return 2;
    }
    std::memcpy(block.Data(), text.data(), text.size());
    const std::uint64_t byteLength = length >= 0 ? std::uint64_t(length) : text.size();

    pid_t child = -1;
    if (!start.empty()) {
        std::vector<char*> args;
        for (std::string& s : start)
            args.push_back(s.data());
        args.push_back(nullptr);
        if (posix_spawn(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", args[0]);
            return 2;
        }
    }
    // The editor takes requests once its socket answers.
    bool sent = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!sent && std::chrono::steady_clock::now() < until) {
        sent = vx::ipc::SendAddinBlockToEditor(block.Handle(), byteLength);
        if (!sent)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!sent)
        std::fprintf(stderr, "no editor took the block\n");
    if (child > 0) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        pid_t done = 0;
        while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (done == child)
            std::printf("exit %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        else
            std::printf("exit none\n");
    } else if (sent) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (Status(block) == 0xFFFFFFFFu && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::uint8_t* d = block.Data();
    std::printf("status %02x %02x %02x %02x\n", d[0], d[1], d[2], d[3]);
    return sent ? 0 : 1;
}
