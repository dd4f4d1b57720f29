// Compiles a resource script with vxrc for a test and makes it the current library.
#pragma once
#include "vx/base/file.h"
#include "vx/testing/testpaths.h"
#include "vx/ui/res.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace vxtest {

// Writes the script into folder, runs the compiler on it through the shell and loads the resulting
// blob as a library. The result is null unless the compiler exits normally with 0.
inline std::shared_ptr<vx::ResourceLibrary> CompileScript(const std::string& folder, const std::string& script)
{
    const std::string src = folder + "/s.vxrc", bin = folder + "/s.bin";
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before the compiler starts.
    std::ofstream(src, std::ios::binary | std::ios::trunc) << script;
    std::ostringstream cmd;
    cmd << '\'' << VxTestPath("VX_VXRC_PATH") << "' --blob '" << bin << "' '" << src << "' 2>/dev/null";
    int status = std::system(cmd.str().c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return nullptr;
    std::ifstream in(bin, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string blob = ss.str();
    return vx::ResourceLibrary::FromData(reinterpret_cast<const BYTE*>(blob.data()), blob.size());
}

} // namespace vxtest
