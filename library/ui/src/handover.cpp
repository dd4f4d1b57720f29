#include "vx/archive/shelverapp.h"

#include "vx/base/fsutil.h"
#include "vx/ipc/connection.h"
#include "vx/ipc/server.h"
#include "vx/ipc/sharedblock.h"
#include "vx/ipc/wire.h"
#include "vx/ui/wnd.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include <unistd.h>

using namespace vx::ipc;

namespace vx::archive {

namespace {

// A second start waits this long for each message; a running instance that hangs longer
// must not keep it alive for ever.
constexpr int kSendTimeoutMs = 60000;

// The block of each kind that goes with the message being handled now.
std::mutex g_slotMutex;
const SharedBlock* g_slots[4] = {};

} // namespace

const char* RequestBlockName(int kind)
{
    switch (kind) {
    case kKindPrinter:
        return "PrtName";
    case kKindLabel:
        return "LblFilePath";
    case kKindCsv:
        return "CsvFileName";
    default:
        return nullptr;
    }
}

LRESULT DeliverHandOver(HWND wnd, WPARAM wParam, LPARAM lParam, const SharedBlock* block)
{
    const int kind = vx::ipc::IsHandOverStringKind(wParam, lParam) ? int(lParam) : 0;
    const SharedBlock* previous = nullptr;
    if (kind) {
        std::lock_guard lock(g_slotMutex);
        previous = std::exchange(g_slots[kind], block);
    }
    const LRESULT result = ::SendMessageW(wnd, WM_VX_REQUEST_HANDOVER, wParam, lParam);
    if (kind) {
        std::lock_guard lock(g_slotMutex);
        g_slots[kind] = previous;
    }
    return result;
}

// ---- the receiving side

struct CHandOverServer::Impl {
    RequestServer server;
    HWND wnd = nullptr;
    // Cleared by Stop: a task posted before runs after it as nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(false);

    void Post(std::function<void()> work)
    {
        std::function<void()> task = [token = alive, work = std::move(work)] {
            if (*token)
                work();
        };
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }

    static Reply Status(std::int32_t status)
    {
        Reply r;
        r.status = status;
        return r;
    }

    Reply Handle(Request& request)
    {
        if (request.code == kReqLibraryChanged) {
            PayloadReader r(request.payload);
            std::uint64_t w = 0, l = 0;
            if (!r.U64(w) || !r.U64(l) || !r.Done() || request.fds.size() != 0)
                return Status(kStatusBadRequest);
            // Posted, as the editor does: it waits for nothing.
            ::PostMessageW(wnd, WM_VX_LIBRARY_CHANGED, w ? 1 : 0, 0);
            return Status(kStatusOk);
        }
        if (request.code == kReqHandOver) {
            std::vector<int> fds;
            for (std::size_t i = 0; i < request.fds.size(); ++i)
                fds.push_back(request.fds.Release(i));
            HandOverRequest h;
            bool refused = false;
            if (!ParseHandOverRequest(request.payload, std::move(fds), h, &refused))
                return Status(kStatusBadRequest);
            LRESULT result = 0;
            bool busy = false;
            // On the window's thread, the block open until the window has handled it. A window
            // behind a modal dialog takes no request, as a disabled window is not found.
            if (!RunPosted([this](std::function<void()> t) { Post(std::move(t)); }, server, [&] {
                    busy = QApplication::activeModalWidget() != nullptr;
                    if (!busy)
                        result = DeliverHandOver(wnd, h.wParam, h.lParam, h.block.get());
                }))
                return Status(kStatusFailed);
            if (busy)
                return Status(kStatusRefused);
            Reply reply = Status(refused ? kStatusBadRequest : kStatusOk);
            PayloadWriter p;
            p.U64(std::uint64_t(result));
            reply.payload = p.Take();
            return reply;
        }
        if (request.code == kReqActivate) {
            if (!request.payload.empty() || request.fds.size() != 0)
                return Status(kStatusBadRequest);
            HWND target = wnd;
            Post([target] {
                CWnd* frame = CWnd::FromHandle(target);
                if (!frame || !frame->GetWidget())
                    return;
                if (frame->IsIconic())
                    frame->ShowWindow(SW_RESTORE);
                // The last active pop-up: a dialog open in front of the frame.
                QWidget* top = QApplication::activeModalWidget();
                if (!top)
                    top = frame->GetWidget()->window();
                top->raise();
                top->activateWindow();
            });
            return Status(kStatusOk);
        }
        return Status(kStatusUnknownRequest);
    }
};

CHandOverServer::CHandOverServer() : m_impl(std::make_unique<Impl>()) {}

CHandOverServer::~CHandOverServer() { Stop(); }

bool CHandOverServer::Start(HWND wnd)
{
    Stop();
    if (!wnd || !QCoreApplication::instance())
        return false;
    m_impl->wnd = wnd;
    m_impl->alive = std::make_shared<bool>(true);
    Impl* d = m_impl.get();
    return d->server.Start(kLibraryRole, [d](Session&, Request& r) { return d->Handle(r); });
}

void CHandOverServer::Stop()
{
    *m_impl->alive = false;
    if (m_impl->server.IsRunning())
        m_impl->server.Stop();
}

bool CHandOverServer::IsRunning() const { return m_impl->server.IsRunning(); }

} // namespace vx::archive

// ---- the sending side

namespace {

LRESULT SendHandOver(const CHandOverWindow& window, WPARAM wParam, LPARAM lParam, const SharedBlock* block)
{
    if (window.hWnd)
        return vx::archive::DeliverHandOver(window.hWnd, wParam, lParam, block);
    if (!window.connection || !window.connection->IsOpen())
        return 0;
    PayloadWriter p;
    p.U64(wParam).U64(std::uint64_t(lParam));
    FdList fds;
    if (block) {
        p.U64(block->Size());
        fds.Add(block->DupHandle());
    }
    auto reply = window.connection->Call(vx::archive::kReqHandOver, p.Take(), vx::archive::kSendTimeoutMs,
                                         block ? &fds : nullptr);
    std::uint64_t result = 0;
    if (reply && reply->status == kStatusOk) {
        PayloadReader r(reply->payload);
        r.U64(result);
    }
    return LRESULT(result);
}

} // namespace

int SendRequestString(const CHandOverWindow& window, WPARAM mode, int kind, const CString& text)
{
    if (mode != WPARAM(VX_VIEW_TRANSFER)) {
        SendHandOver(window, mode, 0, nullptr);
        return 1;
    }
    // As long as the string; an empty or too long one goes without a block, so that the
    // receiver's string is emptied rather than left from an earlier request.
    const std::string bytes = vx::NativePath(text.View());
    SharedBlock block;
    const bool made = !bytes.empty() && bytes.size() <= vx::archive::kMaxRequestBytes &&
                      block.Create(vx::archive::RequestBlockName(kind), bytes.size());
    if (made) {
        std::memcpy(block.Data(), bytes.data(), bytes.size());
        block.SealSize();
    }
    SendHandOver(window, mode, kind, made ? &block : nullptr);
    return 1;
}

CString ReadRequestString(int kind)
{
    if (kind < vx::archive::kKindPrinter || kind > vx::archive::kKindCsv)
        return CString();
    std::string bytes;
    {
        std::lock_guard lock(vx::archive::g_slotMutex);
        const SharedBlock* block = vx::archive::g_slots[kind];
        if (!block || !block->IsOpen())
            return CString();
        bytes.assign(reinterpret_cast<const char*>(block->Data()), block->Size());
    }
    // Checked again on the copy: the sender still holds its side of the block.
    CString text;
    return vx::ipc::DecodeRequestBytes(bytes, text) ? text : CString();
}

LRESULT CShelverApp::HandOverRequest(const CHandOverWindow& window)
{
    const short mode = ViewMode;
    const WPARAM w = mode == VX_VIEW_BOTH ? 3 : (mode & VX_VIEW_TRANSFER) ? 2 : 1;
    SendRequestString(window, w, vx::archive::kKindPrinter, RequestPrinterName);
    SendRequestString(window, w, vx::archive::kKindLabel, RequestLabelPath);
    SendRequestString(window, w, vx::archive::kKindCsv, RequestCsvPath);
    return SendHandOver(window, w, 0, nullptr);
}
