/*
 * Finds the program's own .ttf files and registers them with AddFontResourceW, once per process,
 * so that a later font enumeration can see them. The scan does not enter subfolders, and a folder
 * that cannot be opened yields no files.
 */
#include "vx/objects/symbolobjfonts.h"

#include "vx/base/codepage.h"
#include "vx/print/models.h"
#include "vx/text/font.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace vx {

std::string ProgramFontFolder()
{
    return print::DataFolder() + "/fonts";
}

int RegisterProgramFonts()
{
    static std::once_flag once;
    // Set only by the call that runs the lambda; later calls return 0.
    int faces = 0;
    std::call_once(once, [&] {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(ProgramFontFolder(), ec)) {
            std::string ext = entry.path().extension().string();
            // Goes through unsigned char because tolower on a negative char is undefined.
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (ext == ".ttf" && entry.is_regular_file(ec))
                files.push_back(entry.path());
        }
        // Sorted, so that a family split over files always resolves the same way.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            const std::u16string name = FromUtf8(file.string());
            faces += AddFontResourceW(name.c_str());
        }
    });
    return faces;
}

} // namespace vx
