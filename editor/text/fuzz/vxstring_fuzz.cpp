// Reads the input as a text run's lbl record: the first byte picks the archive form (even: the
// current one, odd: the pre-80 one) and the code page. A run that reads whole is written again
// and read back, and from the second writing on every writing must be the same.
#include "vx/base/codepage.h"
#include "vx/document/lblfile.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/vxstring.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The inner-object classes a record may name must be linked in.
[[maybe_unused]] const CRuntimeClass* const kClasses[] = {RUNTIME_CLASS(CVxObj), RUNTIME_CLASS(CTextObj)};

std::vector<BYTE> Write(CVxString& run)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        run.Serialize(ar);
        ar.Close();
    }
    const std::size_t n = std::size_t(file.GetLength());
    BYTE* p = file.Detach();
    std::vector<BYTE> out(p, p + n);
    free(p);
    return out;
}

bool Read(CVxString& run, std::vector<BYTE> bytes)
{
    try {
        CMemFile file(bytes.data(), UINT(bytes.size()));
        CArchive ar(&file, CArchive::load);
        run.Serialize(ar);
        return true;
    } catch (const CException&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    CArchiveVersionScope keep;
    SetArchiveVersion(data[0] & 1 ? 66 : 80);
    vx::SetAnsiCodePage(data[0] & 2 ? 932 : 1250);
    CVxString run;
    if (!Read(run, std::vector<BYTE>(data + 1, data + size)))
        return 0;
    const std::vector<BYTE> second = Write(run);
    CVxString again;
    if (!Read(again, second))
        std::abort();
    if (Write(again) != second)
        std::abort();
    return 0;
}
