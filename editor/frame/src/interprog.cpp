/*
 * Connects this editor with other running programs: a request server that answers them, and
 * functions that send requests or start companion programs. Handle takes each request apart and
 * hands the work to the UI thread. Requests to open a file, to refresh label lists or to take an
 * add-in's data are answered before that work runs, while automation calls wait for its result. An
 * automation client's document stays in its session until Closed gives it back. A shared flag, new
 * with each Start and cleared by Stop, turns tasks still queued into nothing.
 */
#include "vx/frame/interprog.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/document/vedoc.h"
#include "vx/frame/automation.h"
#include "vx/ipc/designer5.h"
#include "vx/ipc/editorrequests.h"
#include "vx/ipc/server.h"
#include "vx/ipc/spawn.h"
#include "vx/ui/app.h"
#include "vx/ui/doc.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using namespace vx::ipc;

// Handle tests the VX_ names, so a build where they differ from the ipc constants must not
// compile.
static_assert(VX_REQ_OPEN_FILE == kReqOpenFile && VX_REQ_LABEL_LIST_CHANGED == kReqLabelListChanged);

namespace {

constexpr int kRequestTimeoutMs = 5000;

// The receiving editor has its own working folder, so a relative path is completed before it is
// sent: with the working folder /home/u, "a.lbl" becomes "/home/u/a.lbl". Parts such as ".." stay
// in the text, an empty path stays empty, and when getcwd fails the path comes back unchanged.
CString AbsolutePath(LPCTSTR path)
{
    CString p(path);
    if (!p.IsEmpty() && p[0] != u'/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof(cwd)))
            p = CString(vx::WidePath(cwd).c_str()) + u"/" + p;
    }
    return p;
}

// The document is still one the application holds (a client may outlive a document the user
// closed); without a document manager every document counts as held.
bool IsDocumentOpen(CVeDoc* doc)
{
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pDocManager)
        return true;
    // Only pointers are compared and doc is not dereferenced, since it may point to a document
    // already destroyed.
    for (CDocTemplate* t : app->m_pDocManager->GetTemplates()) {
        POSITION pos = t->GetFirstDocPosition();
        while (pos)
            if (t->GetNextDoc(pos) == doc)
                return true;
    }
    return false;
}

// An automation client's document, kept in the client's session.
struct AutomationSession {
    // Not owned. The user can close it at any time, so IsDocumentOpen is asked on the UI thread
    // before a call is dispatched or the document released.
    CVeDoc* doc = nullptr;
    std::unique_ptr<CVxAutomationDoc> server;
};

} // namespace

struct CVxRequestServer::Impl {
    RequestServer server;
    Callbacks cb;
    std::atomic<int> automationClients{0};
    // Cleared by Stop (on the UI thread): a task posted before runs after it as nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(false);

    // The task copies the flag current at posting instead of reading the member when it runs.
    // Start puts a new flag in the member, so a task left from an earlier run still sees false
    // after a restart.
    void Post(std::function<void()> work)
    {
        std::function<void()> task = [token = alive, work = std::move(work)] {
            if (*token)
                work();
        };
        if (cb.post) {
            cb.post(std::move(task));
            return;
        }
        // Queued even when called on the UI thread, so the task does not run inside this call.
        // With neither a callback nor an application the task is dropped.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }

    // Runs the task on the UI thread and waits for it; false when the server stops first (the
    // task then does not run).
    bool RunOnUi(std::function<void()> task)
    {
        return RunPosted([this](std::function<void()> t) { Post(std::move(t)); }, server, std::move(task));
    }

    Reply Status(std::int32_t status)
    {
        Reply r;
        r.status = status;
        return r;
    }

    // Except for automation, kStatusOk means that the work was accepted and queued, not that it
    // succeeded.
    Reply Handle(Session& session, Request& request)
    {
        if (request.code == VX_REQ_OPEN_FILE) {
            CString path;
            if (!ParseOpenFile(request.payload, path))
                return Status(kStatusBadRequest);
            if (!cb.openFile)
                return Status(kStatusRefused);
            Post([this, path] {
                if (cb.openFile)
                    cb.openFile(path);
            });
            return Status(kStatusOk);
        }
        if (request.code == VX_REQ_LABEL_LIST_CHANGED) {
            std::uint64_t w = 0;
            std::int64_t l = 0;
            if (!ParseLabelListChanged(request.payload, w, l))
                return Status(kStatusBadRequest);
            if (!cb.labelListChanged)
                return Status(kStatusRefused);
            Post([this, w, l] {
                if (cb.labelListChanged)
                    cb.labelListChanged(WPARAM(w), LPARAM(l));
            });
            return Status(kStatusOk);
        }
        if (request.code == kReqAddinTransfer) {
            std::uint64_t length = 0;
            if (!ParseAddinTransfer(request.payload, length) || request.fds.size() != 1)
                return Status(kStatusBadRequest);
            if (!cb.addinTransfer)
                return Status(kStatusRefused);
            // The descriptor is closed with the task unless the task hands it on.
            auto fd = std::shared_ptr<int>(new int(request.fds.Release(0)), [](int* p) {
                // The task leaves -1 behind when it passes the descriptor to the callback, which
                // then owns it. If the task is dropped unrun, the number is still there and is
                // closed here.
                if (*p >= 0)
                    ::close(*p);
                delete p;
            });
            Post([this, fd, length] {
                if (cb.addinTransfer)
                    cb.addinTransfer(std::exchange(*fd, -1), length);
            });
            return Status(kStatusOk);
        }
        if (request.code == kDesigner5Create) {
            // A session holds one document: a second create is refused while the state is set.
            if (session.state || !request.payload.empty() || !cb.createAutomationDocument)
                return Status(kStatusRefused);
            CVeDoc* doc = nullptr;
            if (!RunOnUi([&] { doc = cb.createAutomationDocument(); }) || !doc)
                return Status(kStatusRefused);
            auto s = std::make_shared<AutomationSession>();
            s->doc = doc;
            s->server = std::make_unique<CVxAutomationDoc>(doc);
            session.state = s;
            // Counted only once the state is set, because Closed lowers the count only for a
            // session that has one.
            ++automationClients;
            return Status(kStatusOk);
        }
        if (IsDesigner5Call(request.code)) {
            // Only the create request sets the state, so this cast fits. It gives null for a
            // client that has created nothing.
            auto s = std::static_pointer_cast<AutomationSession>(session.state);
            if (!s)
                return Status(kStatusRefused);
            Reply reply = Status(kStatusFailed);
            if (!RunOnUi([&] {
                    // The test and the call share one UI task, so the document cannot be closed
                    // between them.
                    reply = IsDocumentOpen(s->doc) ? DispatchDesigner5(*s->server, request) : Status(kStatusRefused);
                }))
                return Status(kStatusFailed);
            return reply;
        }
        return Status(kStatusUnknownRequest);
    }

    void Closed(Session& session)
    {
        auto s = std::static_pointer_cast<AutomationSession>(session.state);
        session.state.reset();
        if (!s)
            return;
        --automationClients;
        // Stop clears the flag before it stops the server, so a release posted now would do
        // nothing.
        if (server.Stopping())
            return;
        Post([this, doc = s->doc] {
            if (cb.releaseAutomationDocument && IsDocumentOpen(doc))
                cb.releaseAutomationDocument(doc);
        });
    }
};

CVxRequestServer::CVxRequestServer() : m_impl(std::make_unique<Impl>()) {}

CVxRequestServer::~CVxRequestServer()
{
    // The server's handlers refer to the Impl, so they must end before it is freed.
    Stop();
}

bool CVxRequestServer::Start(Callbacks callbacks)
{
    Stop();
    Impl& d = *m_impl;
    // Without a way to the UI thread no request could ever be answered.
    if (!callbacks.post && !QCoreApplication::instance())
        return false;
    d.cb = std::move(callbacks);
    // The callbacks and the flag are in place before the server starts, as a request may arrive
    // before its Start returns.
    d.alive = std::make_shared<bool>(true);
    const bool ok = d.server.Start(
        VX_DESIGNER_ROLE, [&d](Session& s, Request& r) { return d.Handle(s, r); },
        [&d](Session& s) { d.Closed(s); });
    return ok;
}

void CVxRequestServer::Stop()
{
    Impl& d = *m_impl;
    *d.alive = false;
    if (!d.server.IsRunning())
        return;
    d.server.Stop();
    d.automationClients = 0;
}

bool CVxRequestServer::IsRunning() const
{
    return m_impl->server.IsRunning();
}

bool CVxRequestServer::HoldsRole() const
{
    return m_impl->server.HoldsRole();
}

int CVxRequestServer::AutomationClientCount() const
{
    return m_impl->automationClients;
}

bool VxSendFileToRunningEditor(LPCTSTR path)
{
    if (!path || !*path)
        return false;
    return SendFileToRunningEditor(AbsolutePath(path), kRequestTimeoutMs);
}

// Both values travel as 64 bits, wParam unsigned and lParam signed, the types into which Handle
// parses them.
int VxNotifyOtherEditors(WPARAM wParam, LPARAM lParam)
{
    return NotifyOtherEditors(std::uint64_t(wParam), std::int64_t(lParam), kRequestTimeoutMs);
}

bool VxStartLibraryProgram()
{
    return StartProgram(vx::ProgramFolder(), "VxArchive", {"/lib"}) > 0;
}

bool VxStartCollector()
{
    return StartProgram(vx::ProgramFolder(), "vxgather", {}) > 0;
}

bool VxStartOfficeLinker()
{
    const std::string folder = vx::ProgramFolder() + "/Addins";
    char cwd[4096];
    std::string work = ::getcwd(cwd, sizeof(cwd)) ? std::string(cwd) + "/Addins" : std::string();
    // An editor started elsewhere than its folder has no "Addins" below its working folder: the
    // program's own folder serves, so that the program still starts.
    struct stat st {};
    if (work.empty() || ::stat(work.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        work = folder;
    return StartProgram(folder, "OfficeLinker", {"/noadd"}, work) > 0;
}

// A null start counts as a failed one. The built-in text carries the same %1 as the resource
// string, so the name is filled in either way.
void VxStartProgramOrSay(bool (*start)(), const char16_t* name)
{
    constexpr UINT kIdsNotFound = 61858;
    if (start && start())
        return;
    CString text = vx::LoadStringOrEmpty(kIdsNotFound);
    if (text.IsEmpty())
        text = u"%1 nem található.";
    text.Replace(u"%1", name);
    RtlAwareMessageBox(text, MB_ICONERROR);
}
