// A private cupsd for one test: started in its own temporary folder through
// cupsd-private.sh, reached through CUPS_SERVER, stopped when the object goes.
#pragma once

#include <cups/cups.h>
#include "vx/testing/testpaths.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vx::test {

// The repository's testing/ folder: $VX_TEST_DATA, else the one the build names.
inline std::string TestingDir()
{
    if (const char* t = std::getenv("VX_TEST_DATA"); t && *t) return t;
    return VxTestPath("VX_TESTING_DIR");
}

class PrivateCups {
public:
    PrivateCups()
    {
        // The spooler a caller chose before comes back when this one goes.
        if (const char* was = std::getenv("CUPS_SERVER")) {
            hadServer_ = true;
            previousServer_ = was;
        }
        testing_ = TestingDir();
        script_ = testing_ + "/cups/cupsd-private.sh";
        char pattern[] = "/tmp/vxcups-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = pattern;
        socket_ = Run("'" + script_ + "' start '" + dir_ + "'");
        while (!socket_.empty() && (socket_.back() == '\n' || socket_.back() == '\r')) socket_.pop_back();
        if (socket_.empty()) return;
        setenv("CUPS_SERVER", socket_.c_str(), 1);
        cupsSetServer(socket_.c_str());
        ok_ = true;
    }
    ~PrivateCups()
    {
        if (!dir_.empty()) {
            Run("'" + script_ + "' stop '" + dir_ + "'");
            std::system(("rm -rf '" + dir_ + "'").c_str());
        }
        hadServer_ ? setenv("CUPS_SERVER", previousServer_.c_str(), 1) : unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Folder() const { return dir_; }
    const std::string& Socket() const { return socket_; }
    std::string RepoData() const { return testing_ + "/../data"; }
    // The file a queue's jobs arrive in.
    std::string Output(const std::string& queue) const { return dir_ + "/out/" + queue + ".pdf"; }

    // A file: queue with a PPD (a path, or a name under data/models/ppd).
    bool AddQueue(const std::string& queue, const std::string& ppd)
    {
        const std::string path = ppd.find('/') == std::string::npos ? RepoData() + "/models/ppd/" + ppd : ppd;
        return std::system(("'" + script_ + "' queue '" + dir_ + "' '" + queue + "' '" + path + "' '" + Output(queue) + "' >/dev/null 2>&1").c_str()) == 0;
    }
    // A queue on any device URI (serial:, usb://, socket:// ...) with a PPD as AddQueue takes it.
    bool AddQueueUri(const std::string& queue, const std::string& uri, const std::string& ppd)
    {
        const std::string path = ppd.find('/') == std::string::npos ? RepoData() + "/models/ppd/" + ppd : ppd;
        return std::system(("'" + script_ + "' queue-uri '" + dir_ + "' '" + queue + "' '" + uri + "' '" + path + "' >/dev/null 2>&1").c_str()) == 0;
    }
    bool Lpadmin(const std::string& args)
    {
        return std::system(("CUPS_SERVER='" + socket_ + "' /usr/sbin/lpadmin " + args + " >/dev/null 2>&1").c_str()) == 0;
    }
    bool SetDefault(const std::string& queue) { return Lpadmin("-d '" + queue + "'"); }
    bool RemoveQueue(const std::string& queue) { return Lpadmin("-x '" + queue + "'"); }

    static std::string Run(const std::string& cmd)
    {
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return out;
        std::array<char, 512> buf{};
        size_t n = 0;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
        pclose(p);
        return out;
    }

private:
    std::string testing_, script_, dir_, socket_, previousServer_;
    bool ok_ = false;
    bool hadServer_ = false;
};

// Waits (bounded) until the queue's output file exists and the queue has no active job.
inline bool WaitForFile(const std::string& path, int tries = 200)
{
    for (int i = 0; i < tries; ++i) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (f) {
            std::fseek(f, 0, SEEK_END);
            const long size = std::ftell(f);
            std::fclose(f);
            if (size > 0) {
                // The job is complete when the file ends with the PDF trailer.
                FILE* g = std::fopen(path.c_str(), "rb");
                std::fseek(g, size > 32 ? size - 32 : 0, SEEK_SET);
                char tail[33] = {};
                const size_t n = std::fread(tail, 1, 32, g);
                std::fclose(g);
                if (std::string(tail, n).find("%%EOF") != std::string::npos) return true;
            }
        }
        struct timespec ts{0, 50 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    return false;
}

// Page sizes in points as pdfinfo reports them ("Page    1 size: 176 x 283 pts").
inline std::string PdfPageSizes(const std::string& path)
{
    return PrivateCups::Run("pdfinfo -f 1 -l 99 '" + path + "' 2>/dev/null | grep 'size:'");
}

} // namespace vx::test
