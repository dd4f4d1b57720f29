// Reads the input as a printer's answers on its port during a local transfer: the status, the
// counted file lists of both record sizes, a file received in acknowledged parts and the mode
// change's acknowledgement. Short, long and lying answers must end each command with a
// result, never more. The printer is the port library beside the fuzzers, answering with the
// input.
#include "vx/sendcore/sendcore.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Feed = void (*)(const std::uint8_t*, std::size_t);

Feed PortFeed()
{
    static const Feed feed = [] {
        if (TRInitPrinter("fuzz", nullptr) != TR_OK)
            std::abort();
        // The transfer library loaded the port library from the program folder.
        std::string self(4096, '\0');
        const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
        if (n <= 0)
            std::abort();
        self.resize(std::size_t(n));
        const std::string port = self.substr(0, self.rfind('/')) + "/libvxport.so";
        void* handle = dlopen(port.c_str(), RTLD_NOW | RTLD_NOLOAD);
        void* f = handle ? dlsym(handle, "VxAnswerPortFeed") : nullptr;
        if (!f)
            std::abort();
        return reinterpret_cast<Feed>(f);
    }();
    return feed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PortFeed()(data, size);
    constexpr std::uint32_t kWait = 1000;
    std::uint8_t status[32];
    TRGetStatus(status, kWait);
    std::uint32_t count = 0;
    TRGetFileList(nullptr, &count, kWait);
    std::vector<std::uint8_t> list(64 * 4);
    count = 4;
    TRGetFileList(list.data(), &count, kWait);
    list.assign(128 * 4, 0);
    count = 4;
    TRGetFileListEx(list.data(), &count, kWait);
    // A file of 40 bytes, as its list record names it.
    std::uint8_t header[64] = {0x90, 64};
    header[16] = 40;
    std::vector<std::uint8_t> body(40);
    std::uint32_t length = std::uint32_t(body.size());
    TRReceiveFileEx(header, sizeof header, body.data(), &length, status, kWait, nullptr);
    TRCmdModeChange(kWait);
    PortFeed()(nullptr, 0);
    return 0;
}
