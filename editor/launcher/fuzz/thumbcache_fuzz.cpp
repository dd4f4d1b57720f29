// Reads the input as a template cache file and as a BMP image: counts and sizes that lie, cut
// images and offsets past the end must give entries or nothing, never a read past the input.
#include "vx/launcher/dbwizcsv.h"
#include "vx/launcher/thumbcache.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"

#include <QtGui/QImage>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)vx::launcher::ReadBmpFileImage(bytes);
    // The text conversion takes the same bytes as one delimited text.
    for (const std::string& record : vx::launcher::GatherRecords(std::string_view(bytes), 64))
        (void)vx::launcher::ConvertRecord(record, ',', '\t');
    vx::launcher::TemplateCache cache;
    CMemFile file(reinterpret_cast<BYTE*>(bytes.data()), UINT(bytes.size()));
    try {
        CArchive ar(&file, CArchive::load);
        cache.Serialize(ar, 32);
    } catch (const CException&) {
    }
    return 0;
}
