// The transport state the engine's sources share.
#pragma once

#include "vx/libtransfer/transfer.h"
#include "vx/sendcore/sendcore.h"
#include "vx/transfer/vxnetsend.h"
#include "vx/transfer/vxunitfiles.h"

#include <map>
#include <set>

namespace vx::xfer::detail {

// Keeps one shared record of the printer in use and of the calls that reach it. The network flag
// decides which family of calls the jobs take: the TR functions for a local printer, or the
// network functions, which are given the address. The function pointers start out null, and the
// jobs test each one before calling it, so an absent function ends as a failed status and not as a
// crash.
struct Transport {
    bool network = false;
    CString printer, port;
    WORD printerId = 0;
    bool supported = false;
    char address[260] = {};
    char portBuffer[260] = {};
    // Nonzero makes CheckTransferStatus answer 1 at once, with no query and no comparison of
    // printer ids.
    int noChkPid = 0;
    std::set<CString> tcpPorts;
    std::map<CString, int> networkSupport;

    void* sendcore = nullptr;
    void* netsend = nullptr;
    void* unitfiles = nullptr;
    // Taking the type from the declared function keeps each pointer in step with its header: a
    // changed signature changes the pointer too.
    decltype(&::TRInitPrinter) TRInitPrinter = nullptr;
    decltype(&::TRCheckSupportPrinter) TRCheckSupportPrinter = nullptr;
    decltype(&::TRCheckSupportPrinter2) TRCheckSupportPrinter2 = nullptr;
    decltype(&::TRCheckSupportNetwork) TRCheckSupportNetwork = nullptr;
    decltype(&::TRCmdInit) TRCmdInit = nullptr;
    decltype(&::TRGetStatus) TRGetStatus = nullptr;
    decltype(&::TRGetFileList) TRGetFileList = nullptr;
    decltype(&::TRGetFileListEx) TRGetFileListEx = nullptr;
    decltype(&::TRSendFile) TRSendFile = nullptr;
    decltype(&::TRReceiveFile) TRReceiveFile = nullptr;
    decltype(&::TRSendFileEx) TRSendFileEx = nullptr;
    decltype(&::TRReceiveFileEx) TRReceiveFileEx = nullptr;
    decltype(&::TRDeleteFile) TRDeleteFile = nullptr;
    decltype(&::TRCmdModeChange) TRCmdModeChange = nullptr;
    decltype(&::LockPort) LockPort = nullptr;
    decltype(&::UnlockPort) UnlockPort = nullptr;
    decltype(&::SendFileLk) SendFileLk = nullptr;
    decltype(&::VXFileInitNet) VXFileInitNet = nullptr;
    decltype(&::VXWriteFileNet) VXWriteFileNet = nullptr;
    decltype(&::GetIPByNodeName) GetIPByNodeName = nullptr;
    decltype(&::GetTransferStatus) GetTransferStatus = nullptr;
    decltype(&::GetFileList) GetFileList = nullptr;
    decltype(&::IsReady) IsReady = nullptr;
    decltype(&::Open) Open = nullptr;
    decltype(&::Close) Close = nullptr;
};

Transport& T();
// The edition word of the program's registry key (up to the first blank, comma or stop).
CString EditionOf(const CString& registryKey);
std::string Ansi(const CString& s);
void Sleep(unsigned ms);

} // namespace vx::xfer::detail
