// The library fuzzers' own home: settings, registry and data folders in a fresh temporary
// folder, never the user's; the folder's path.
#pragma once
#include "vx/base/registry.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

inline const std::string& FuzzHome()
{
    static const std::string home = [] {
        char folder[] = "/tmp/libfuzzhome-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        const std::string f = folder;
        setenv("HOME", f.c_str(), 1);
        setenv("XDG_DATA_HOME", (f + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (f + "/config").c_str(), 1);
        vx::SetRegistryRoots(f + "/hkcu", f + "/hklm");
        return f;
    }();
    return home;
}
