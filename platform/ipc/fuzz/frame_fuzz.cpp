// Reads arbitrary bytes as what a peer sends on a role socket: frames are received and each
// request is run through the automation dispatcher on a designer that does nothing. Bad input
// must end in a refused frame or a refused call, never more.
#include "vx/ipc/connection.h"
#include "vx/ipc/designer5.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace {

using namespace vx::ipc;

class IdleDesigner : public IDesigner5Server {
public:
    void ShowFrame(BOOL) override {}
    BOOL OpenDocument(const CString&, BOOL) override { return TRUE; }
    BOOL ImportDataObject(const DataObject*) override { return TRUE; }
    void Paste() override {}
    BOOL DoPrint(DWORD, const CString&) override { return TRUE; }
    BOOL InitStorage() override { return TRUE; }
    void SetModifiedFlag(BOOL) override {}
    void QuitApp(BOOL) override {}
    BOOL Close() override { return TRUE; }
    BOOL Export(DWORD, const CString&, DWORD) override { return TRUE; }
    BOOL ImportFile(const CString&) override { return TRUE; }
    BOOL ImportDataObject2(const DataObject*, DWORD) override { return TRUE; }
    BOOL GetImage(LONG, DataObject* p, LONG, LONG, LONG) override
    {
        p->formats.resize(1);
        return TRUE;
    }
    BOOL IsSingleImageHtml(const DataObject*, CString* url) override
    {
        *url = u"u";
        return TRUE;
    }
    BOOL Save() override { return TRUE; }
    CString GetUrlFromHtml(const DataObject*) override { return CString(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What a socket buffer takes without a reader.
    if (size > (64u << 10))
        return 0;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return 0;
    if (size && write(sv[0], data, size) != ssize_t(size)) {
        close(sv[0]);
        close(sv[1]);
        return 0;
    }
    shutdown(sv[0], SHUT_WR);
    Connection reader(sv[1]);
    IdleDesigner designer;
    Request request;
    while (reader.ReceiveRequest(request, 0)) {
        request.code = kDesigner5Call + (request.code & 0x1F);
        Reply reply = DispatchDesigner5(designer, request);
        (void)reply;
    }
    close(sv[0]);
    return 0;
}
