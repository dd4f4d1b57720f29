// vxstubeditor: stands in for the editor in the add-ins' tests, started by them as
// "VxDesigner /adN". It serves the editor's role and, for each hand-over block (request 0x4F1),
// appends one line to the file $VX_STUB_LOG:
//
//   <pid> <switch> <byte length> <hex of the bytes from 4 to the length>
//
// then writes the status as the editor does: 0 and ends after "/ad1" (printed), else 1.
// $VX_STUB_MODE "silent": never serves (an editor that never answers); "die": ends at once.
// Every stub also appends its pid to $VX_STUB_LOG.pids.
#include "vx/ipc/editorrequests.h"
#include "vx/ipc/server.h"
#include "vx/ipc/sharedblock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_quit{false};

void Log(const std::string& line, const char* suffix = "")
{
    const char* log = std::getenv("VX_STUB_LOG");
    if (!log)
        return;
    const std::string path = std::string(log) + suffix;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = std::getenv("VX_STUB_MODE") ? std::getenv("VX_STUB_MODE") : "";
    const std::string sw = argc > 1 ? argv[1] : "-";
    // Every stub that runs is listed, so that a test can end the ones it left.
    Log(std::to_string(::getpid()), ".pids");
    if (mode == "die")
        return 3;
    if (mode == "silent") {
        for (int i = 0; i < 600; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return 0;
    }
    vx::ipc::RequestServer server;
    const bool started = server.Start(vx::ipc::kEditorRole, [&](vx::ipc::Session&, vx::ipc::Request& r) {
        vx::ipc::Reply reply;
        std::uint64_t length = 0;
        if (r.code != vx::ipc::kReqAddinTransfer || !vx::ipc::ParseAddinTransfer(r.payload, length) ||
            r.fds.size() != 1) {
            reply.status = vx::ipc::kStatusBadRequest;
            return reply;
        }
        vx::ipc::SharedBlock block;
        if (!block.Attach(r.fds.Release(0), true) || length > block.Size()) {
            reply.status = vx::ipc::kStatusFailed;
            return reply;
        }
        std::string hex;
        char b[4];
        for (std::uint64_t i = 4; i < length; ++i) {
            std::snprintf(b, sizeof(b), "%02x", block.Data()[i]);
            hex += b;
        }
        Log(std::to_string(::getpid()) + " " + sw + " " + std::to_string(length) + " " + (hex.empty() ? "-" : hex));
        const bool printed = sw == "/ad1";
        std::memset(block.Data(), 0, 4);
        block.Data()[0] = printed ? 0 : 1;
        if (printed)
            g_quit = true;
        return reply;
    });
    if (!started)
        return 2;
    while (!g_quit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Let the reply go out before the sockets close.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.Stop();
    return 0;
}
