// Reads the input as a package file (.tql, a contents database of its own) being imported into
// an empty library: its folder rows are merged into the library's trees, and each record of
// both sides is read and its packed file restored. A damaged package or odd rows must be
// refused or passed over, never more.
#include "fuzzhome.h"
#include "vx/contents/contentctl.h"
#include "vx/contents/shelverdoc.h"
#include "vx/data/libraryschema.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct PackagePaths {
    std::string empty, library, package, restored;
};

const PackagePaths& Files()
{
    static const PackagePaths paths = [] {
        const std::string f = FuzzHome();
        PackagePaths p{f + "/empty.idx", f + "/library.idx", f + "/package.tql", f + "/restored.lbx"};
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
    const PackagePaths& p = Files();
    if (FILE* f = std::fopen(p.package.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::error_code error;
    std::filesystem::copy_file(p.empty, p.library, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return 0;
    using namespace vx::contents;
    namespace db = vx::data;
    CShelverDoc doc;
    if (!doc.GetContentCtl().OpenDatabase(CString(p.library.c_str()), false))
        return 0;
    doc.BuildLibraryFolders();
    if (doc.MergeFolderTables(CString(p.package.c_str()))) {
        CContentCtl& package = doc.GetFolderCtl();
        for (const char16_t* table : {db::kContentsLibraryTable, db::kContentsTransferTable}) {
            if (!package.OpenTable(table, false))
                continue;
            package.MoveFirst();
            for (int n = 0; n < 16 && !package.IsEOF(); ++n) {
                ContentRecord record;
                package.GetRecordValues(record);
                package.RestoreFileData(CString(p.restored.c_str()));
                if (!package.MoveNext())
                    break;
            }
            package.CloseRecordset();
        }
    }
    doc.GetFolderCtl().Close();
    doc.GetContentCtl().Close();
    return 0;
}
