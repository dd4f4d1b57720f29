// vxmailhost: the mail extension's native messaging host. The mail client starts it with the
// manifest's path and the extension's id and talks to it over stdin and stdout; the work is
// libVellixCOM.so's, beside it.
#include "vx/base/file.h"

#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main()
{
    // A closed pipe is an error of the write, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    // The channel gets descriptors of its own that no started program inherits; stdout then
    // goes to stderr, so that nothing printed can break a message.
    const int in = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    const int out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0)
        return 2;
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, 0);
        ::close(null);
    }
    ::dup2(2, 1);
    const std::string path = vx::ProgramFolder() + "/libVellixCOM.so";
    void* server = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!server) {
        std::fprintf(stderr, "vxmailhost: %s\n", ::dlerror());
        return 2;
    }
    auto run = reinterpret_cast<int (*)(int, int)>(::dlsym(server, "VxMailHostRun"));
    if (!run) {
        std::fprintf(stderr, "vxmailhost: %s has no VxMailHostRun\n", path.c_str());
        return 2;
    }
    return run(in, out);
}
