// Where the user's programs meet: the private runtime folder that holds the role sockets and
// lock files, and the names in it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vx::ipc {

// $XDG_RUNTIME_DIR when it is a folder of this user closed to others, else /tmp/vx-ipc-<uid>
// (made with mode 0700; refused when another user owns it, it is open to others or is not a
// plain folder). No trailing separator; empty when neither can be had.
std::string RuntimeFolder();
// For tests: the folder to use in place of the above; empty restores the normal choice.
void SetRuntimeFolderForTests(std::string folder);

// A role or lock name may hold letters, digits, '_' and '-' only (1 to 64 characters), so
// that it never leaves the folder.
bool IsValidName(std::string_view name);

constexpr std::size_t kMaxRoleLength = 40;

// The socket of the role's first program ("vx-<role>.sock"); every serving program also has
// one of its own ("vx-<role>.<pid>-<n>.sock"). Empty for an invalid role (a valid name of at
// most kMaxRoleLength characters) or no folder.
std::string RoleSocketPath(std::string_view role);

// The peer of a connection may be served: it runs as the same user.
bool IsTrustedPeer(uid_t peerUid, uid_t ownUid);

} // namespace vx::ipc
