// Reads the input as what the mail client's extension writes to the host's standard input:
// length-framed JSON messages, each parsed, and the contacts of a click read as vCards. Lying
// lengths, cut frames and malformed JSON must end in a refused message, never more.
#include "vx/addin/contacts.h"
#include "vx/mailhost/channel.h"
#include "vx/mailhost/mailapp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // What a pipe takes without a reader.
    if (size > (60u << 10))
        return 0;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return 0;
    if (size && write(fds[1], data, size) != ssize_t(size)) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    close(fds[1]);
    using namespace vx::mailhost;
    std::string body;
    // The limit is the host's own, scaled to the input so a lying length fails at once.
    while (ReadFrame(fds[0], body, 64u << 10) == FrameStatus::Ok) {
        const auto m = ParseExtensionMessage(body);
        if (!m)
            continue;
        for (const auto& item : m->selection.items)
            if (item)
                (void)vx::addin::ParseVCard(*item);
    }
    close(fds[0]);
    return 0;
}
