/*
 * Checks hand-over requests that arrive as two numbers and, for some kinds, a shared block of
 * text. ParseHandOverRequest validates the numbers first and then the block, whose bytes must pass
 * DecodeRequestBytes.
 */
#include "vx/ipc/libraryrequests.h"

#include "vx/base/fsutil.h"
#include "vx/ipc/sharedblock.h"
#include "vx/ipc/wire.h"

#include <string>

#include <unistd.h>

namespace vx::ipc {

namespace {

void CloseAll(std::vector<int>& fds)
{
    for (int fd : fds)
        if (fd >= 0)
            ::close(fd);
    // Emptied so that a second call cannot close numbers that may since belong to other files.
    fds.clear();
}

} // namespace

bool IsHandOverStringKind(WPARAM wParam, LPARAM lParam)
{
    return wParam == 2 && lParam >= kKindPrinter && lParam <= kKindCsv;
}

bool DecodeRequestBytes(std::string_view bytes, CString& text)
{
    if (bytes.empty() || bytes.size() > kMaxRequestBytes || bytes.find('\0') != std::string_view::npos)
        return false;
    // Converts there and back and compares, so that bytes the conversion would alter are refused
    // rather than turned into a different text.
    const std::u16string wide = vx::WidePath(bytes);
    if (vx::NativePath(wide) != bytes)
        return false;
    text = CString(wide.c_str());
    return true;
}

bool ParseHandOverRequest(const std::vector<std::uint8_t>& payload, std::vector<int> fds, HandOverRequest& out,
                          bool* blockRefused)
{
    if (blockRefused)
        *blockRefused = false;
    out = HandOverRequest();
    PayloadReader r(payload);
    std::uint64_t w = 0, l = 0;
    // w runs from 1 to 3 and l from 0 to 3, but l may differ from 0 only when w is 2: the pair 2,
    // 1 passes and 3, 1 is refused.
    if (!r.U64(w) || !r.U64(l) || w < 1 || w > 3 || l > 3 || (w != 2 && l != 0)) {
        CloseAll(fds);
        return false;
    }
    out.wParam = WPARAM(w);
    out.lParam = LPARAM(l);
    if (!IsHandOverStringKind(out.wParam, out.lParam) || fds.empty()) {
        // A string kind may also come without a block; then, as for the other kinds, nothing may
        // follow the two numbers.
        const bool ok = fds.empty() && r.Done();
        CloseAll(fds);
        return ok;
    }
    std::uint64_t length = 0;
    if (fds.size() != 1 || !r.U64(length) || !r.Done()) {
        CloseAll(fds);
        return false;
    }
    auto block = std::make_shared<SharedBlock>();
    const int fd = fds.front();
    fds.clear();
    // Attach refuses an empty or oversized block and closes the descriptor then too.
    CString text;
    if (length == 0 || length > kMaxRequestBytes || !block->Attach(fd, false, kMaxRequestBytes) ||
        block->Size() != length ||
        !DecodeRequestBytes(std::string_view(reinterpret_cast<const char*>(block->Data()), block->Size()), text)) {
        // The request still counts as well formed: the result is true with out.block empty, and
        // only this flag tells a refused block from one that was not sent.
        if (blockRefused)
            *blockRefused = true;
        return true;
    }
    out.block = std::move(block);
    return true;
}

} // namespace vx::ipc
