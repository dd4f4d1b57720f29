// Resource scripts compiled for a test with the build's vxrc (the test program's VX_VXRC_PATH).
#pragma once
#include "vx/testing/testpaths.h"
#include "vx/testing/testsupport.h"

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vx::test {

// The bytes of one resource library made of the scripts; empty when vxrc fails.
inline std::string CompileResourceScripts(const std::vector<std::string>& scripts)
{
    TempDir dir;
    const std::string bin = dir / "s.bin";
    std::string cmd = "'" + std::string(VxTestPath("VX_VXRC_PATH")) + "' --blob '" + bin + "'";
    for (const std::string& script : scripts)
        cmd += " '" + script + "'";
    const int status = std::system(cmd.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::string();
    return ReadAll(bin);
}

} // namespace vx::test
