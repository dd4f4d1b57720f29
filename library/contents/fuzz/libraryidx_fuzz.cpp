// Reads the input as a label library's contents database (library.idx, a file on disk): the
// store opens it read-only, the folder trees are built from its folder rows, and every
// contents row of both sides is read field by field with its thumbnail. A damaged file or odd
// rows must be refused or passed over, never more.
#include "fuzzhome.h"
#include "vx/contents/contentctl.h"
#include "vx/contents/shelverdoc.h"
#include "vx/data/libraryschema.h"

#include <unistd.h>

#include <QtGui/QImage>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = FuzzHome() + "/library.idx";
    if (size > (1u << 20))
        return 0;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    using namespace vx::contents;
    namespace db = vx::data;
    CShelverDoc doc;
    CContentCtl& store = doc.GetContentCtl();
    if (!store.OpenReadOnly(CString(path.c_str())))
        return 0;
    doc.BuildLibraryFolders();
    doc.BuildDeletedFolder();
    for (const char16_t* table : {db::kContentsLibraryTable, db::kContentsTransferTable}) {
        if (!store.OpenTable(table, false))
            continue;
        store.MoveFirst();
        for (int n = 0; n < 64 && !store.IsEOF(); ++n) {
            ContentRecord record;
            store.GetRecordValues(record);
            for (int i = 0; i < db::kContentsColumnCount; ++i)
                (void)store.GetFieldText(i);
            std::vector<BYTE> bitmap;
            QImage image;
            if (store.GetFieldBytes(db::kContentsBitmap, bitmap) && !bitmap.empty())
                (void)CShelverDoc::DibToBitmap(bitmap.data(), int(bitmap.size()), &image);
            if (!store.MoveNext())
                break;
        }
        store.CloseRecordset();
    }
    store.Close();
    return 0;
}
