// The fake printer's side of the local transfer driver's commands.
#include "vx/testing/sendcoreanswer.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace vx::test {

namespace {

// Answers the file commands that start with ESC iF, working on the printer's shared store. A call
// looks at the pending bytes and returns how many it used, 0 while the command is incomplete or -1
// when it is not one of these. Written files gather chunk by chunk in a map beside the store and
// enter it when complete.
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;

uint32_t Le32(std::string_view b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

} // namespace

FakePortPrinter::Handler SendcoreHandler(std::shared_ptr<SendcorePrinter> printer)
{
    // Files being written, by title, until their last chunk arrives.
    auto partial = std::make_shared<std::map<std::string, std::string>>();
    return [printer, partial](std::string_view pending, std::string& reply) -> long {
        static constexpr std::string_view kPrefix = "\x1BiF";
        const size_t known = std::min(pending.size(), kPrefix.size());
        if (pending.substr(0, known) != kPrefix.substr(0, known))
            return -1;
        if (pending.size() < 4)
            return 0;
        // Also covers the partial files, which all copies of the handler share.
        std::lock_guard g(printer->mutex);
        const char c = pending[3];
        reply.clear();
        switch (c) {
        case 'I':
            ++printer->inits;
            return 4;
        case 'S':
            reply = printer->status;
            return 4;
        case 'M':
            ++printer->modeChanges;
            reply = std::string(1, kAck);
            return 4;
        case 'L':
        case 'E': {
            const size_t size = c == 'L' ? 64 : 128;
            const auto files = printer->store->All();
            // Only the announced count is shifted: three files and lieAboutCount 2 give 05 00,
            // followed by three headers.
            const size_t count = files.size() + size_t(printer->lieAboutCount);
            reply = {char(count & 0xFF), char((count >> 8) & 0xFF)};
            for (const auto& f : files) {
                std::string h = f.header.substr(0, size);
                // Stored headers say 128 in byte 1, which would be wrong in the 64-byte list.
                h[1] = char(size);
                reply += h;
            }
            return 4;
        }
        case 'R': {
            if (pending.size() < 6)
                return 0;
            const size_t length = uint8_t(pending[5]);
            if (length != 64 && length != 128) {
                reply = std::string(1, kNak);
                return 6;
            }
            if (pending.size() < 4 + length)
                return 0;
            reply = std::string(1, printer->store->Remove(pending.substr(4, length)) ? kAck : kNak);
            return long(4 + length);
        }
        case 'W':
        case 'G': {
            if (pending.size() < 14)
                return 0;
            // Offset at 4, count at 8, header from 12, so its length byte is at 13. A write with a
            // 64-byte header and 100 data bytes takes 176 bytes, a read 76.
            const uint32_t offset = Le32(pending, 4), count = Le32(pending, 8);
            const size_t length = uint8_t(pending[13]);
            if (length != 64 && length != 128) {
                reply = std::string(1, kNak);
                return 14;
            }
            const size_t data = c == 'W' ? count : 0;
            if (pending.size() < 12 + length + data)
                return 0;
            const std::string header(pending.substr(12, length));
            const std::string title = header.substr(32, 16);
            if (c == 'W') {
                std::string& body = (*partial)[title];
                if (offset == 0)
                    body.clear();
                // Chunks must follow on without gap or repeat. A wrong offset is refused and what
                // was gathered stays; offset 0 starts the file afresh.
                if (offset != body.size()) {
                    reply = std::string(1, kNak);
                } else {
                    body.append(pending.substr(12 + length, count));
                    if (body.size() >= Le32(header, 16)) {
                        // Add does not replace, and Find would keep returning the older file.
                        printer->store->Remove(header);
                        printer->store->Add(header, body);
                        partial->erase(title);
                    }
                    reply = std::string(1, kAck);
                }
                return long(12 + length + count);
            }
            // A receive is counted at its first chunk, so refuseReceiveAt 2 refuses all chunks of
            // the second one until another starts at offset 0.
            if (offset == 0)
                ++printer->receives;
            const auto file = printer->store->Find(header);
            if (!file || (printer->refuseReceiveAt && printer->receives == printer->refuseReceiveAt) ||
                size_t(offset) + count > file->body.size()) {
                reply = std::string(1, kNak);
            } else {
                reply = std::string(1, kAck) + file->body.substr(offset, count);
                // Byte 0 is the acknowledgement, so this alters the first byte of the file.
                if (printer->corruptReceived && offset == 0 && count > 0)
                    reply[1] = char(reply[1] ^ 0x5A);
            }
            return long(12 + length);
        }
        default:
            return -1;
        }
    };
}

} // namespace vx::test
