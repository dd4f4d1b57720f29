// Running an outside tool (the office's extension manager) and reading what it says.
#pragma once

#include <string>
#include <vector>

namespace vx::officelinker {

struct ToolResult {
    bool started = false;
    bool timedOut = false;
    // The exit status; -1 when the tool did not end by itself.
    int exitCode = -1;
    // Standard output and error together, at most kMaxToolOutput bytes.
    std::string output;

    bool Succeeded() const { return started && !timedOut && exitCode == 0; }
};

constexpr std::size_t kMaxToolOutput = std::size_t(1) << 20;

// Runs the program (a path, no shell) with the arguments, reading nothing (standard input is
// /dev/null). A tool still running after timeoutMs is killed with everything it started.
ToolResult RunTool(const std::string& program, const std::vector<std::string>& args, int timeoutMs);

} // namespace vx::officelinker
