/*
 * Reads and writes length-prefixed messages on a file descriptor. Reading takes the four length
 * bytes first, checks them against the limit, then fetches the body in pieces; writing builds the
 * whole frame in memory and pushes it out until nothing is left. No state is kept between calls,
 * so after a refused or overlong message the descriptor may stand inside a frame, and the caller
 * has to stop reading messages from it.
 */
#include "vx/mailhost/channel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vx::mailhost {
namespace {

// Reads n bytes; the count read before the pipe closed or failed otherwise.
std::size_t ReadFull(int fd, char* p, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        // A pipe may give fewer bytes than asked for, so each read goes on at p + got.
        const ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += std::size_t(r);
    }
    return got;
}

} // namespace

FrameStatus ReadFrame(int fd, std::string& body, std::size_t limit)
{
    body.clear();
    char head[4];
    const std::size_t got = ReadFull(fd, head, sizeof(head));
    if (got == 0)
        return FrameStatus::End;
    if (got < sizeof(head))
        return FrameStatus::Refused;
    std::uint32_t length = 0;
    std::memcpy(&length, head, sizeof(length));
    if (length > limit)
        return FrameStatus::TooLong;
    // The body grows with what arrives: a length that announces more than comes never takes
    // that memory.
    constexpr std::size_t kChunk = std::size_t(64) << 10;
    // With 150,000 bytes announced the steps are 65,536, 65,536 and 18,928.
    while (body.size() < length) {
        const std::size_t before = body.size();
        const std::size_t want = std::min<std::size_t>(kChunk, length - before);
        body.resize(before + want);
        if (ReadFull(fd, body.data() + before, want) < want) {
            body.clear();
            return FrameStatus::Refused;
        }
    }
    return FrameStatus::Ok;
}

std::string EncodeFrame(const std::string& body, std::size_t limit)
{
    // An empty body still gives four zero bytes, so an empty result can mean nothing but a
    // refusal.
    if (body.size() >= limit || body.size() > 0xFFFFFFFFu)
        return std::string();
    const std::uint32_t length = std::uint32_t(body.size());
    std::string out(sizeof(length), '\0');
    std::memcpy(out.data(), &length, sizeof(length));
    return out + body;
}

bool WriteFrame(int fd, const std::string& body, std::size_t limit)
{
    const std::string bytes = EncodeFrame(body, limit);
    if (bytes.empty())
        return false;
    std::size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + put, bytes.size() - put);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        put += std::size_t(w);
    }
    return true;
}

} // namespace vx::mailhost
