// The collector's requests over the suite's port client.
#include "vx/collector/portaccess.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/collector/log.h"
#include "vx/transfer/portclient.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace vx::collector {

namespace {

// Passes the collector's printer requests to the port client that the whole suite shares, adding
// fixed commands, sizes and timeouts. The functions hold no state of their own; what is loaded or
// opened belongs to that client.
vx::port::PortClient& Client() { return vx::port::ThePortClient(); }

} // namespace

// Returns 1 on success and 0 on failure, the reverse of GetStatus, where 0 is success.
int LoadPortLibrary(const std::string& folder)
{
    auto& client = Client();
    if (client.Load(folder))
        return 1;
    if (!client.Loaded()) {
        const std::string& path = client.LibraryPath();
        // If the file can be read, access sets no error, so ENOEXEC stands for a library that is
        // there but did not load.
        const int err = access(path.c_str(), R_OK) != 0 ? errno : ENOEXEC;
        AddLog(u"[ERROR] LoadLibrary - err=0x%x, path=%s", err, vx::WidePath(path));
    }
    return 0;
}

void FreePortLibrary() { Client().Free(); }

int InitPrinter(const std::u16string& printerName)
{
    return Client().Open(vx::ToAnsi(printerName));
}

int LockPrinterPort() { return Client().Lock(kCommandModeTimeoutMs); }

int UnlockPrinterPort() { return Client().Unlock(); }

int RequestStatusReply(const uint8_t request[4], uint8_t answer[32], uint32_t* received)
{
    return Client().Exchange(request, 4, answer, 32, received, kStatusTimeoutMs);
}

int RequestCountedReply(uint32_t timeoutMs, const uint8_t request[4], std::string& length, std::string& text)
{
    // The length is low byte first: 0x2C 0x01 gives 44 + 256 = 300. The casts keep bytes from 0x80
    // up from turning negative.
    const auto announced = [](std::string_view head) {
        return head.size() < 2 ? size_t(0) : size_t(uint8_t(head[0]) | uint8_t(head[1]) << 8);
    };
    return Client().ExchangeCounted(request, 4, 2, announced, length, text, timeoutMs);
}

int GetStatus(SettingsStatus& status)
{
    static const uint8_t kStatusRequest[4] = {0x1B, 0x69, 0x58, 0x53};
    uint8_t answer[32] = {};
    uint32_t received = 0;
    if (const int rc = RequestStatusReply(kStatusRequest, answer, &received))
        return rc;
    // A reply that is no status gives no answer time: it counts as no answer.
    if (!vx::port::IsSettingsStatus(answer, received))
        return vx::port::kPortNoAnswer;
    // The copy comes after both checks, so status changes only when 0 is returned.
    std::memcpy(status.bytes, answer, sizeof answer);
    return 0;
}

int ChangeCmdMode()
{
    static const uint8_t kCommandMode[4] = {0x1B, 0x69, 0x61, 0x01};
    return Client().Send(kCommandMode, 4, kCommandModeTimeoutMs);
}

} // namespace vx::collector
