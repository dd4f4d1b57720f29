// Reads the input as a printer's answers on its port while the collector reads its print
// volume: the settings status, then the counted volume text (a length, low byte first, and
// that many bytes in the ANSI code page). Short, long and lying answers must end the reading
// with a result, never more. The printer is the port library beside the fuzzers, answering
// with the input.
#include "vx/base/codepage.h"
#include "vx/collector/log.h"
#include "vx/collector/portaccess.h"
#include "vx/collector/printvolume.h"
#include "vx/transfer/portclient.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using Feed = void (*)(const std::uint8_t*, std::size_t);

Feed PortFeed()
{
    static const Feed feed = [] {
        if (!vx::collector::LoadPortLibrary())
            std::abort();
        void* port = dlopen(vx::port::ThePortClient().LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
        void* f = port ? dlsym(port, "VxAnswerPortFeed") : nullptr;
        if (!f)
            std::abort();
        // A double-byte code page: a lead byte at the text's end must not read past it.
        vx::SetAnsiCodePage(932);
        return reinterpret_cast<Feed>(f);
    }();
    return feed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PortFeed()(data, size);
    vx::collector::CPrintVolume volume(u"fuzz", u"Fuzz driver");
    (void)volume.PVinfo();
    PortFeed()(nullptr, 0);
    vx::collector::CollectorLog::Instance().Clear();
    return 0;
}
