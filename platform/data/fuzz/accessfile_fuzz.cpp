// Reads arbitrary bytes as an Access file (padded to whole pages, as a file on disk would be):
// every table it lists is opened and walked. Bad files must fail with a COM error, never more.
#include "vx/base/codepage.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/recordset.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const int fd = memfd_create("fuzz.mdb", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes.resize((bytes.size() + 4095) / 4096 * 4096, '\0');
    if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    using namespace vx::data;
    try {
        auto c = Connection::Create();
        c->PutMode(adModeRead);
        c->Open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + vx::FromUtf8(path));
        auto tables = c->OpenSchema(adSchemaTables);
        for (int n = 0; !tables->GetEOF() && n < 8; ++n, tables->MoveNext()) {
            try {
                auto rs = Recordset::Create();
                rs->Open(tables->GetFields().Item(u"TABLE_NAME").GetValue().AsString(), c, adOpenStatic, adLockReadOnly,
                         adCmdTable);
                for (; !rs->GetEOF(); rs->MoveNext())
                    for (long i = 0; i < rs->GetFields().GetCount(); ++i)
                        rs->GetFields().Item(i).GetValue();
            } catch (const ComError&) {
            }
        }
    } catch (const ComError&) {
    }
    close(fd);
    return 0;
}
