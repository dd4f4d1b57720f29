// CSV text of any bytes through the reader and the indexed body writer of both dialects.
#include "lcx/csv.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* build : {"LcxZN70", "LcxWB28N"}) {
        const lcx::ModelInfo& m = *lcx::FindModel(build);
        lcx::Library lib(m);
        lcx::CsvTable table;
        lcx::ReadCsvText(text, lcx::DialectOf(m), table);
        lcx::Tq3File file(m);
        lcx::WriteIndexedBody(lib, table, file, true);
    }
    return 0;
}
