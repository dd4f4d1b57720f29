// The library program's hand-over request (1169) on its role socket: payload u64 wParam, u64
// lParam; a request string of (2, kind) comes as a passed block, its byte length a third u64.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vx::ipc {

class SharedBlock;

// The request strings' kinds.
constexpr int kKindPrinter = 1;
constexpr int kKindLabel = 2;
constexpr int kKindCsv = 3;
// A request string travels as its native (UTF-8) bytes, as long as the string, no zero byte;
// a longer one is not handed over (a cut path would name another file).
constexpr std::size_t kMaxRequestBytes = 4095;

// A request that carries a string: the transfer side's mode (2) with a kind.
bool IsHandOverStringKind(WPARAM wParam, LPARAM lParam);
// The text of a block's bytes; false when they are no request string: empty, too long, a zero
// byte, or bytes that are no UTF-8 (so no path could be named by them).
bool DecodeRequestBytes(std::string_view bytes, CString& text);

// A checked hand-over request as the receiver takes it.
struct HandOverRequest {
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::shared_ptr<SharedBlock> block; // the string of (2, kind); null when none came
};
// Takes the payload and the passed descriptors of a 1169 request; false for a request to
// refuse: a mode or kind out of range, a descriptor where none belongs, or a malformed payload.
// A block that is oversized, shorter or longer than announced, holds a zero byte or no UTF-8
// is refused too (*blockRefused set), and the request goes on without it.
bool ParseHandOverRequest(const std::vector<std::uint8_t>& payload, std::vector<int> fds, HandOverRequest& out,
                          bool* blockRefused);

} // namespace vx::ipc
