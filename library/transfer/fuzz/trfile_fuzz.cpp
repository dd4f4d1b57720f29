// Reads the input as a file the transfer engine is given: a tq3 transfer file or a package
// holding one (its header, announced body and sum), and the same bytes as a message file.
// Lying lengths, odd header lengths and cut files must be refused, never more.
#include "vx/base/file.h"
#include "vx/libtransfer/trfiles.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        std::string name = "/tmp/trfile-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0)
            std::abort();
        close(fd);
        return name;
    }();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    using namespace vx::xfer;
    const CString file(path.c_str());
    (void)CheckTransferFile(file);
    try {
        CTq3File tq3(file, CFile::modeRead);
        (void)tq3.Title();
        WORD sum = 0;
        (void)tq3.VerifySum(&sum);
        (void)tq3.HoldsAnnouncedBody();
    } catch (const CFileException&) {
    }
    CMsqFile msq(file);
    (void)msq.GetPrinterID();
    const int messages = msq.GetMaxUserMsgNum();
    for (int n = 1; n <= messages && n <= 8; ++n) {
        (void)msq.GetDispMsg(n);
        (void)msq.GetPrintMsg(n);
    }
    return 0;
}
