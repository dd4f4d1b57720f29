// Text and code data of any bytes through the text content writer and the code data fields.
#include "lcx/tdx.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // A line break would end the Text value and let the rest pass as further keys or sections, so
    // "a\nb" becomes "a b", its length unchanged.
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    lcx::SplitCodeData(text);
    lcx::CutNumbering(text);

    static const std::string path = [] {
        char pattern[] = "/tmp/lcxfuzz-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        return std::string(pattern);
    }();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        // The section is [Text1] because the writer below is asked for text index 1.
        const std::string ini = "[Template]\nUnit=720\n[Text1]\nFont=Helsinki,0,0,0,0,0,100,0\nText=" + text + "\n";
        std::fwrite(ini.data(), 1, ini.size(), f);
        std::fclose(f);
    }
    const lcx::ModelInfo& m = *lcx::FindModel("LcxZN70");
    lcx::Library lib(m);
    // The job keeps references to the library and the reader, so both are declared before it and
    // outlive it.
    const lcx::TdxReader tdx(lib, path);
    lcx::TdxJob job(lib, tdx);
    lcx::Tq3File file(m);
    lcx::WriteTextContent(job, file, 1, 0);
    return 0;
}
