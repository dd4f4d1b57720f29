// Small helpers shared by the unit tests of every module.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace vx::test {

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteAll(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A private folder under /tmp for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/vxtest-XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~TempDir()
    {
        // Removed in-process: a shell per folder is most of a short test's cost.
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// What a shell command writes to its standard output; *ok tells whether it ended with 0.
inline std::string CommandOutput(const std::string& command, bool* ok = nullptr)
{
    std::string out;
    bool fine = false;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
            out.append(buf, n);
        const int status = pclose(pipe);
        fine = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (ok)
        *ok = fine;
    return out;
}

// A command's output less its trailing newline, "<failed>" when it does not end with 0.
inline std::string CommandResult(const std::string& command)
{
    bool ok = false;
    std::string out = CommandOutput(command, &ok);
    if (!ok)
        return "<failed>";
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace vx::test
