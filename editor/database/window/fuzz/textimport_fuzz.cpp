// Reads the input as a delimited text file and converts each record: quotes that never close,
// lines of any length and bytes of any value must give records or nothing, never a crash.
#include "vx/base/codepage.h"
#include "vx/dbwindow/textimport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& File()
{
    static const std::string* file = [] {
        char pattern[] = "/tmp/vxfuzz-csv-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            ::close(fd);
        auto* f = new std::string(fd >= 0 ? pattern : "/tmp/vxfuzz-csv");
        std::atexit([] { ::unlink(File().c_str()); });
        return f;
    }();
    return *file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (char sep : {',', ';', '\t'})
        (void)vx::dbwindow::ConvertDelimitedRecord(bytes, sep);
    std::FILE* f = std::fopen(File().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    CStringList records;
    ReadDelimitedTextFile(CString(vx::FromUtf8(File())), &records, size ? char16_t(data[0] % 2 ? u',' : u';') : u',');
    return 0;
}
