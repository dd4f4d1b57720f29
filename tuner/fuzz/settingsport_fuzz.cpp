// Reads the input as a printer's answers on its port while the settings program reads all its
// settings: the settings status, each item's attribute and value, the clock. Short, long and
// lying answers must end the reading with an outcome, never more. The printer is the port
// library beside the fuzzers, answering with the input.
#include "vx/tuner/settingscmd.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using Feed = void (*)(const std::uint8_t*, std::size_t);

Feed PortFeed()
{
    static const Feed feed = [] {
        if (!LoadPortLibrary())
            std::abort();
        void* port = dlopen(SettingsPort().LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
        void* f = port ? dlsym(port, "VxAnswerPortFeed") : nullptr;
        if (!f)
            std::abort();
        return reinterpret_cast<Feed>(f);
    }();
    return feed;
}

int ReadMainItems(uint32_t t)
{
    uint8_t value[8] = {};
    int (*const readers[])(uint8_t*, uint32_t, int) = {ReadPresetTemplate, ReadCutOption, ReadClock, ReadKeyLock,
                                                       ReadLanguage,       ReadUnit,      ReadLcd,   ReadCommandMode};
    for (auto* read : readers)
        if (const int rc = read(value, t, 0); rc != 0)
            return rc;
    return 0;
}

int ReadCommItems(uint32_t t, const SettingsStatus&)
{
    uint8_t value[2] = {};
    if (const int rc = ReadBaudRate(value, t, 0); rc != 0)
        return rc;
    return ReadCommOptions(value, t, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PortFeed()(data, size);
    SettingsStatus status;
    SettingsSteps steps;
    steps.mainItems = ReadMainItems;
    steps.commItems = ReadCommItems;
    (void)ReadAllSettings("fuzz", status, steps);
    PortFeed()(nullptr, 0);
    return 0;
}
