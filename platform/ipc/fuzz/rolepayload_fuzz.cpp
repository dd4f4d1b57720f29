// Reads the input as the payload of one request after its frame header: the first byte picks
// the request (the editor's file to open, label list change and add-in hand-over, each of the
// automation calls, a data object as a call's result carries it, and the library program's
// hand-over with the block it passes), the rest is its payload. Bad payloads and blocks must be
// refused, never more.
#include "vx/ipc/designer5.h"
#include "vx/ipc/editorrequests.h"
#include "vx/ipc/libraryrequests.h"
#include "vx/ipc/sharedblock.h"
#include "vx/ipc/wire.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace vx::ipc;

// A designer that takes every call and answers with what the payload gave it.
class EchoDesigner : public IDesigner5Server {
public:
    void ShowFrame(BOOL) override {}
    BOOL OpenDocument(const CString& path, BOOL) override { return !path.IsEmpty(); }
    BOOL ImportDataObject(const DataObject* p) override { return p != nullptr; }
    void Paste() override {}
    BOOL DoPrint(DWORD, const CString&) override { return TRUE; }
    BOOL InitStorage() override { return TRUE; }
    void SetModifiedFlag(BOOL) override {}
    void QuitApp(BOOL) override {}
    BOOL Close() override { return TRUE; }
    BOOL Export(DWORD, const CString&, DWORD) override { return TRUE; }
    BOOL ImportFile(const CString&) override { return TRUE; }
    BOOL ImportDataObject2(const DataObject* p, DWORD) override { return p != nullptr; }
    BOOL GetImage(LONG, DataObject* p, LONG, LONG, LONG) override
    {
        p->formats.resize(1);
        return TRUE;
    }
    BOOL IsSingleImageHtml(const DataObject* p, CString* url) override
    {
        if (p && !p->formats.empty())
            *url = p->formats.front().name;
        return TRUE;
    }
    BOOL Save() override { return TRUE; }
    CString GetUrlFromHtml(const DataObject* p) override
    {
        return p && !p->formats.empty() ? p->formats.back().name : CString();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<std::uint8_t> payload(data + 1, data + size);
    switch (data[0] % 5) {
    case 0: {
        CString path;
        (void)ParseOpenFile(payload, path);
        break;
    }
    case 1: {
        std::uint64_t w = 0;
        std::int64_t l = 0;
        (void)ParseLabelListChanged(payload, w, l);
        std::uint64_t length = 0;
        (void)ParseAddinTransfer(payload, length);
        break;
    }
    case 2: {
        EchoDesigner designer;
        Request request;
        request.code = kDesigner5Call + ((data[0] >> 2) & 0x1F);
        request.payload = payload;
        (void)DispatchDesigner5(designer, request);
        break;
    }
    case 4: {
        // The library's hand-over, with a block passed when the choice says so: then two bytes
        // give its length, the block follows, then the payload.
        std::vector<int> fds;
        std::size_t at = 1;
        if ((data[0] / 5) & 1 && size >= 3) {
            const std::size_t blockSize = std::min<std::size_t>(data[1] | data[2] << 8, size - 3);
            const int fd = memfd_create("handover", MFD_CLOEXEC | MFD_ALLOW_SEALING);
            if (fd >= 0 && (blockSize == 0 || write(fd, data + 3, blockSize) == ssize_t(blockSize)))
                fds.push_back(fd);
            else if (fd >= 0)
                close(fd);
            at = 3 + blockSize;
        }
        HandOverRequest request;
        bool refused = false;
        (void)ParseHandOverRequest(std::vector<std::uint8_t>(data + at, data + size), std::move(fds), request,
                                   &refused);
        break;
    }
    default: {
        // A call's result as the proxy reads it: a status word and a data object.
        PayloadReader r(payload);
        std::int32_t ok = 0;
        DataObject object;
        bool present = false;
        (void)(r.I32(ok) && ReadDataObject(r, object, present) && r.Done());
        break;
    }
    }
    return 0;
}
