// Opens arbitrary bytes as a zip archive, reads every member into memory and extracts the
// archive into a scratch folder, with small caps. Nothing may appear outside the folder.
#include "vx/base/fsutil.h"
#include "vx/storage/zip.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

std::string g_scratch;

// One scratch folder per process, removed when the fuzzer exits.
const std::string& Scratch()
{
    if (g_scratch.empty()) {
        std::string pattern = vx::UserTempFolder() + "/zip-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            abort();
        g_scratch = pattern;
        atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_scratch, ec);
        });
    }
    return g_scratch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vx::ZipReader reader;
    if (!reader.OpenBytes(std::vector<uint8_t>(data, data + size)))
        return 0;
    // A name may be stored twice; reading by name then gives the first, so sizes are only
    // compared for names that occur once.
    std::map<std::string, int> seen;
    for (const auto& m : reader.Members())
        ++seen[m.name];
    std::vector<uint8_t> bytes;
    for (const auto& m : reader.Members()) {
        const vx::ZipStatus s = reader.ReadMember(m.name, 1 << 20, bytes);
        if (s && seen[m.name] == 1 && bytes.size() != m.size)
            abort();
    }
    vx::ZipExtractOptions options;
    options.maxMemberBytes = 1 << 20;
    options.maxTotalBytes = 4 << 20;
    const std::string target = Scratch() + "/t";
    reader.ExtractAll(target, options);

    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(Scratch(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink() || it->path().string().rfind(target, 0) != 0)
            abort();
    }
    fs::remove_all(target, ec);
    return 0;
}
