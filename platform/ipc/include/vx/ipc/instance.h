// One program of a role by its process id: a program that started another (an office add-in
// starting the editor) talks to that one alone, on the socket the child binds for itself
// ("vx-<role>.<pid>-<n>.sock"), whose peer must be that very process.
#pragma once
#include "vx/ipc/connection.h"

#include <cstdint>
#include <string_view>
#include <sys/types.h>

namespace vx::ipc {

// Whether the process runs (a zombie does not).
bool IsProcessAlive(pid_t pid);

// The program's own socket of the role; an empty connection when it has none that answers
// with pid as its peer. Stale sockets of the role met on the way are removed.
Connection ConnectInstanceOf(std::string_view role, pid_t pid);

// Waits until pid's own socket of the role answers (true), or pid ends or timeoutMs pass
// (false); polls every pollMs.
bool WaitForInstanceOf(std::string_view role, pid_t pid, int timeoutMs, int pollMs = 50);

// Hands an add-in block (request 0x4F1, the descriptor passed, the block stays the caller's)
// to the editor pid on its own socket; true when it took the request.
bool SendAddinBlockToEditorPid(pid_t pid, int blockFd, std::uint64_t byteLength, int timeoutMs = 5000);

} // namespace vx::ipc
