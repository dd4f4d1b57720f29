// Reads the input as the previous version's library index (a Jet file, padded to whole pages
// as one on disk is) and takes it over into a new, empty library as the program does: the
// records are imported all or none, never more.
#include "fuzzhome.h"
#include "vx/contents/contentctl.h"
#include "vx/contents/oldcont.h"
#include "vx/data/libraryschema.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Paths {
    std::string empty, target, old;
};

const Paths& Files()
{
    static const Paths paths = [] {
        const std::string f = FuzzHome();
        Paths p{f + "/empty.idx", f + "/library.idx", f + "/old.idx"};
        if (!vx::data::CreateLibraryIndex(std::u16string(CString(p.empty.c_str()).View())))
            std::abort();
        return p;
    }();
    return paths;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const Paths& p = Files();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes.resize((bytes.size() + 4095) / 4096 * 4096, '\0');
    if (FILE* f = std::fopen(p.old.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::error_code error;
    std::filesystem::copy_file(p.empty, p.target, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return 0;
    vx::contents::CContentCtl library;
    if (!library.OpenDatabase(CString(p.target.c_str()), false) ||
        !library.OpenTable(vx::data::kContentsLibraryTable, false))
        return 0;
    vx::contents::COldCont old;
    old.SetIndexPath(CString(p.old.c_str()));
    (void)old.Import(library.GetRecordset());
    library.CloseRecordset();
    library.Close();
    return 0;
}
