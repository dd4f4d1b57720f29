// The editor's requests that other programs send on its role socket (the library program, a
// second editor start, an editor whose label list changed): their codes and payloads.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ipc/wire.h"

#include <cstdint>

namespace vx::ipc {

// The role of a running editor: the name of the window property others looked for.
inline constexpr char kEditorRole[] = "VxDesignerProp";

// 0x48C: a file to open; payload the path as a string: absolute, not empty, no NUL.
constexpr std::uint32_t kReqOpenFile = 0x48C;
// 0x491 (1169): the label list changed; payload u64 wParam, u64 lParam.
constexpr std::uint32_t kReqLabelListChanged = 0x491;

// 0x4F1: an office add-in's hand-over block; payload u64 the byte length of its text, and the
// block's memory file as the one descriptor.
constexpr std::uint32_t kReqAddinTransfer = 0x4F1;

std::vector<std::uint8_t> OpenFilePayload(const CString& path);
// False for a path that is empty, relative or holds a NUL, or a malformed payload.
bool ParseOpenFile(const std::vector<std::uint8_t>& payload, CString& path);
std::vector<std::uint8_t> LabelListChangedPayload(std::uint64_t wParam, std::int64_t lParam);
bool ParseLabelListChanged(const std::vector<std::uint8_t>& payload, std::uint64_t& wParam, std::int64_t& lParam);

std::vector<std::uint8_t> AddinTransferPayload(std::uint64_t byteLength);
bool ParseAddinTransfer(const std::vector<std::uint8_t>& payload, std::uint64_t& byteLength);

// Hands an absolute path to the editor that holds the role; true when it took the request.
bool SendFileToRunningEditor(const CString& absolutePath, int timeoutMs = 5000);
// Hands a block (its descriptor is passed, the block stays the caller's) to the editor that
// holds the role; true when it took the request. The status word tells the rest.
bool SendAddinBlockToEditor(int blockFd, std::uint64_t byteLength, int timeoutMs = 5000);
// Sends 1169 to every running editor not served by this process; the number that took it.
int NotifyOtherEditors(std::uint64_t wParam, std::int64_t lParam, int timeoutMs = 5000);

} // namespace vx::ipc
