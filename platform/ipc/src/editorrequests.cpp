/*
 * Builds and parses the payloads of the requests sent to an editor, and sends them. Each builder
 * has a parser that reads the same fields and accepts nothing after them. The senders connect to
 * the program holding kEditorRole, except NotifyOtherEditors, which goes through the sockets of
 * the other instances one by one.
 */
#include "vx/ipc/editorrequests.h"

#include <unistd.h>

#include "vx/ipc/connection.h"
#include "vx/ipc/server.h"

namespace vx::ipc {

std::vector<std::uint8_t> OpenFilePayload(const CString& path)
{
    return PayloadWriter().Str(path).Take();
}

// path is written only on success, so a refused payload leaves the caller's value alone.
bool ParseOpenFile(const std::vector<std::uint8_t>& payload, CString& path)
{
    PayloadReader in(payload);
    CString p;
    // A NUL would cut the path short wherever it is used next; a relative path means the
    // sender's folder, which is not known here.
    if (!in.Str(p) || !in.Done() || p.IsEmpty() || p.Find(u'\0') >= 0 || p[0] != u'/')
        return false;
    path = p;
    return true;
}

std::vector<std::uint8_t> AddinTransferPayload(std::uint64_t byteLength)
{
    return PayloadWriter().U64(byteLength).Take();
}

bool ParseAddinTransfer(const std::vector<std::uint8_t>& payload, std::uint64_t& byteLength)
{
    PayloadReader in(payload);
    std::uint64_t length = 0;
    if (!in.U64(length) || !in.Done())
        return false;
    byteLength = length;
    return true;
}

bool SendAddinBlockToEditor(int blockFd, std::uint64_t byteLength, int timeoutMs)
{
    if (blockFd < 0)
        return false;
    // The duplicate goes into the list for the call, so the caller keeps its own descriptor.
    const int copy = ::dup(blockFd);
    if (copy < 0)
        return false;
    FdList fds;
    fds.Add(copy);
    Connection conn = Connection::ConnectRole(kEditorRole);
    if (!conn.IsOpen())
        return false;
    auto reply = conn.Call(kReqAddinTransfer, AddinTransferPayload(byteLength), timeoutMs, &fds);
    return reply && reply->status == kStatusOk;
}

std::vector<std::uint8_t> LabelListChangedPayload(std::uint64_t wParam, std::int64_t lParam)
{
    // The signed value travels as its 64 bits: -1 is sent as 0xFFFFFFFFFFFFFFFF and the parser's
    // cast turns it back into -1.
    return PayloadWriter().U64(wParam).U64(std::uint64_t(lParam)).Take();
}

bool ParseLabelListChanged(const std::vector<std::uint8_t>& payload, std::uint64_t& wParam, std::int64_t& lParam)
{
    PayloadReader in(payload);
    std::uint64_t w = 0, l = 0;
    if (!in.U64(w) || !in.U64(l) || !in.Done())
        return false;
    wParam = w;
    lParam = std::int64_t(l);
    return true;
}

bool SendFileToRunningEditor(const CString& absolutePath, int timeoutMs)
{
    CString check;
    const auto payload = OpenFilePayload(absolutePath);
    // Applies the receiver's own rules before connecting, so an empty or relative path fails here
    // without a request.
    if (!ParseOpenFile(payload, check))
        return false;
    Connection conn = Connection::ConnectRole(kEditorRole);
    if (!conn.IsOpen())
        return false;
    auto reply = conn.Call(kReqOpenFile, payload, timeoutMs);
    return reply && reply->status == kStatusOk;
}

// Returns how many instances answered with kStatusOk. They are called in turn, each with its own
// timeoutMs, so several that do not answer add up their waits.
int NotifyOtherEditors(std::uint64_t wParam, std::int64_t lParam, int timeoutMs)
{
    int reached = 0;
    const auto payload = LabelListChangedPayload(wParam, lParam);
    for (const std::string& path : OtherInstances(kEditorRole)) {
        Connection conn = Connection::ConnectPath(path);
        auto reply = conn.Call(kReqLabelListChanged, payload, timeoutMs);
        if (reply && reply->status == kStatusOk)
            ++reached;
    }
    return reached;
}

} // namespace vx::ipc
