// The native messaging channel between the mail client's extension and our host: each message
// is UTF-8 JSON after a 4-byte length in the machine's own byte order. Messages from the
// extension may be up to 16 MiB; ours stay under the 1 MiB the mail client accepts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vx::mailhost {

constexpr std::size_t kMaxIncoming = std::size_t(16) << 20;
constexpr std::size_t kMaxOutgoing = std::size_t(1) << 20;

enum class FrameStatus {
    Ok,
    End,     // the pipe closed between two messages
    Refused, // a truncated message or a read error
    TooLong, // a length beyond the limit (nothing of the body is read)
};

// Reads one message from fd (blocking). The body is read only after its length has been
// checked against limit, and takes memory only as it arrives.
FrameStatus ReadFrame(int fd, std::string& body, std::size_t limit = kMaxIncoming);
// The bytes of one message: the length, then the body; empty when the body is not under limit.
std::string EncodeFrame(const std::string& body, std::size_t limit = kMaxOutgoing);
// Writes one message whole; false when it is too long or the pipe is gone.
bool WriteFrame(int fd, const std::string& body, std::size_t limit = kMaxOutgoing);

} // namespace vx::mailhost
