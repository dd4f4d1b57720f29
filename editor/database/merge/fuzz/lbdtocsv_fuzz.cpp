// Reads the input as an embedded label database and writes it as CSV into a private folder:
// counts that lie, truncated rows and templates must fail or convert, never crash or allocate
// beyond what the input holds.
#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/merge/lbdtocsv.h"
#include "vx/ui/msgbox.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Made once and removed at exit; never destroyed, so the exit handler can still read it.
const std::string& Folder()
{
    static const std::string* folder = [] {
        char pattern[] = "/tmp/vxfuzz-lbd-XXXXXX";
        const char* made = mkdtemp(pattern);
        auto* f = new std::string(made ? made : "/tmp");
        if (made)
            std::atexit([] {
                ::unlink((Folder() + "/in.lbd").c_str());
                ::rmdir(Folder().c_str());
            });
        return f;
    }();
    return *folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vx::ScriptMessageBoxes({});
    const std::string src = Folder() + "/in.lbd", csv = Folder() + "/out.csv";
    {
        CFile out;
        if (!out.Open(vx::FromUtf8(src).c_str(), CFile::modeCreate | CFile::modeWrite))
            return 0;
        out.Write(data, UINT(size));
    }
    CFile in;
    if (!in.Open(vx::FromUtf8(src).c_str(), CFile::modeRead))
        return 0;
    CDBLbdToCsv reader;
    reader.Convert(&in, CString(vx::FromUtf8(csv)));
    ::unlink(csv.c_str());
    return 0;
}
