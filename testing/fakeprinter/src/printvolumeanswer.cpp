// The fake printer's print-volume answer.
#include "vx/testing/printvolumeanswer.h"

#include <algorithm>
#include <string_view>

namespace vx::test {

// Builds a handler that answers the volume request with a two-byte length and a text, and takes
// the mode command silently. It returns the bytes used, 0 while more are needed and -1 for
// anything else.
FakePortPrinter::Handler PrintVolumeHandler(PrintVolumeAnswer answer)
{
    return [answer](std::string_view pending, std::string& reply) -> long {
        static constexpr std::string_view kRequest = "\x1BiXG";
        static constexpr std::string_view kModePrefix = "\x1Bia";
        for (std::string_view command : {kRequest, kModePrefix}) {
            // Only the bytes present are compared, so a lone ESC matches and waits for more.
            const size_t known = std::min(pending.size(), command.size());
            if (pending.substr(0, known) != command.substr(0, known))
                continue;
            if (command == kModePrefix) {
                if (pending.size() < 4)
                    return 0;
                reply.clear();
                return 4; // the mode byte follows; the switch has no reply
            }
            if (pending.size() < command.size())
                return 0;
            // The announced length may differ from the text: 300 goes out as 2C 01 whatever
            // follows. With lengthBytes below 2 the reply breaks off inside the length.
            const size_t length = answer.announced >= 0 ? size_t(answer.announced) : answer.text.size();
            const char bytes[2] = {char(length & 0xFF), char((length >> 8) & 0xFF)};
            reply.assign(bytes, std::min<size_t>(answer.lengthBytes, 2));
            if (answer.lengthBytes >= 2)
                reply += answer.text.substr(0, std::min(answer.textBytes, answer.text.size()));
            return long(command.size());
        }
        return -1;
    };
}

} // namespace vx::test
