// Shared between the module's sources.
#pragma once
#include "vx/ipc/connection.h"

#include <string>
#include <string_view>

namespace vx::ipc {

// Connects to a socket path with the peer check; with a role, a socket whose connect is
// refused is removed under the role's lock.
Connection ConnectSocket(const std::string& path, std::string_view staleRole);
// The lock held while a socket of the role is claimed or found stale.
std::string RoleLockName(std::string_view role);

} // namespace vx::ipc
