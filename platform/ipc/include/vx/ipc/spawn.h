// Starting another program of the suite: by name from a folder (no shell), detached, with a
// working folder when one is given.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vx::ipc {

// Starts the program at path with args, detached: a session of its own, /dev/null
// for its standard input, output and error and none of this program's other descriptors. The
// child's pid, or -1 when it could not start (not executable, a missing working folder, a
// failed exec). A thread of this program waits for the child, so it never lingers as a zombie.
pid_t StartDetached(const std::string& path, const std::vector<std::string>& args,
                    const std::string& workingFolder = std::string());

// Starts folder/name with args (argv[0] is the program's path); the environment is this
// program's; it is started as StartDetached starts it. A name holding '/' or naming nothing
// executable in the folder is refused.
pid_t StartProgram(const std::string& folder, const std::string& name, const std::vector<std::string>& args,
                   const std::string& workingFolder = std::string());

} // namespace vx::ipc
