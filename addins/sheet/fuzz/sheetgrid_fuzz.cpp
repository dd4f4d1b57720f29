// Reads the input as the grid text the spreadsheet add-in hands its setup program, then, after
// a NUL, a layout line in UTF-8: the grid is refused or taken, and its records are built with
// the layout given or the one the grid makes itself, never more.
#include "vx/addin/sheetcells.h"
#include "vx/base/codepage.h"
#include "vx/base/registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The settings the records read come from an empty store, not the user's.
    static const bool rooted = [] {
        char folder[] = "/tmp/sheetgrid-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        vx::SetRegistryRoots(std::string(folder) + "/hkcu", std::string(folder) + "/hklm");
        return true;
    }();
    (void)rooted;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = bytes.find('\0');
    vx::addin::CSheetCells cells;
    if (!vx::addin::GridFromText(std::string(bytes.substr(0, nul)), cells))
        return 0;
    // The block is built once per grid: with the layout given, else the grid's own.
    const CString layout = nul == std::string_view::npos ? cells.GetLayoutText()
                                                         : cells.RefreshTagNames(vx::FromUtf8(bytes.substr(nul + 1)));
    (void)cells.GetBlockText(layout, nullptr);
    return 0;
}
