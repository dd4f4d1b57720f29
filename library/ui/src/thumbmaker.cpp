// The thumbnail maker's thread: one job at a time, the editor started at the first file that
// needs it and never again once it could not be reached.
#include "vx/archive/thumbmaker.h"

#include "vx/archive/editorlink.h"
#include "vx/contents/contentctl.h"
#include "vx/contents/shelverdoc.h"
#include "vx/ipc/designer5.h"
#include "vx/ipc/wire.h"
#include "vx/ui/wnd.h"

#include <QtGui/QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// Shared by the maker and its thread through a shared_ptr. The mutex guards the queue, the
// results, busy, startedEditor and the thread handle; the atomics are also read without it.
struct CThumbnailMaker::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<std::pair<HWND, Result>> results;
    // True between taking a job off the queue and storing its result, so Pending still counts that
    // job.
    bool busy = false;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> editorUsable{true};
    pid_t startedEditor = -1;
    std::thread thread;
};

namespace {

using vx::ipc::CDesigner5Proxy;

// Runs on the worker thread without the lock. The editor belongs to the caller and is kept from
// job to job.
QImage MakeOne(CThumbnailMaker::State& s, std::unique_ptr<CDesigner5Proxy>& editor, const CThumbnailMaker::Job& job)
{
    QImage picture;
    // A result of 0 or more settles the file here: 1 gives the picture, another value a null
    // image. Only a negative result goes on to the editor.
    if (const int made = vx::contents::CShelverDoc::GetPictureThumbnail(job.path, job.size, &picture); made >= 0)
        return made == 1 ? picture : QImage();
    if (job.type < 0 || !s.editorUsable)
        return QImage();
    if (!editor) {
        pid_t pid = -1;
        auto started = std::make_unique<CDesigner5Proxy>(LaunchEditor(&pid, &s.stop));
        {
            // Stored before the connection is checked, so Stop can end the process even when no
            // connection came about.
            std::lock_guard lock(s.mutex);
            s.startedEditor = pid;
        }
        if (started->IsConnected()) {
            // This first call doubles as a probe: the proxy is kept only if the call leaves no
            // error.
            started->SetModifiedFlag(FALSE);
            if (started->LastError() == 0)
                editor = std::move(started);
        }
        // Said to no one: the list keeps the files' icons.
        if (!editor) {
            s.editorUsable = false;
            return QImage();
        }
    }
    std::vector<BYTE> bmp;
    if (DrawThroughEditor(*editor, job.path, job.type, job.size, job.size, bmp) > 0)
        vx::contents::CShelverDoc::DibToBitmap(bmp.data(), int(bmp.size()), &picture);
    // The editor gone: no other file is asked of it.
    if (editor->LastError() == vx::ipc::kStatusFailed) {
        editor.reset();
        s.editorUsable = false;
    }
    return picture;
}

// The shared_ptr is taken by value, so the state outlives the maker when Stop has to detach the
// thread.
void Work(std::shared_ptr<CThumbnailMaker::State> state)
{
    CThumbnailMaker::State& s = *state;
    std::unique_ptr<CDesigner5Proxy> editor;
    for (;;) {
        CThumbnailMaker::Job job;
        {
            std::unique_lock lock(s.mutex);
            // A stop wins over queued jobs, and the predicate also covers a wake that came before
            // the wait.
            s.wake.wait(lock, [&] { return s.stop || !s.jobs.empty(); });
            if (s.stop)
                break;
            job = std::move(s.jobs.front());
            s.jobs.pop_front();
            s.busy = true;
        }
        // Drawn outside the lock, so Ask, Take and Pending do not wait for a slow picture.
        QImage picture = MakeOne(s, editor, job);
        bool post = false;
        {
            std::lock_guard lock(s.mutex);
            s.busy = false;
            if (s.stop)
                break;
            // One message stands for all results waiting for a window: if three pictures finish
            // before it calls Take, only the first posts, and Take hands over all three.
            post = std::none_of(s.results.begin(), s.results.end(), [&](const auto& r) { return r.first == job.reply; });
            // A null picture is stored as well, so the window learns that the ticket is done.
            s.results.push_back({job.reply, CThumbnailMaker::Result{job.ticket, job.path,
                                                                    std::make_shared<const QImage>(std::move(picture))}});
        }
        if (post && job.reply)
            ::PostMessageW(job.reply, job.message, 0, 0);
    }
    // Its last client gone, an editor started for the maker ends by itself.
    editor.reset();
    // Set last, after the editor is released, because Stop takes it as the sign that a join will
    // not block for long.
    s.finished = true;
}

// Waits up to ms for the thread to end.
bool WaitFinished(const CThumbnailMaker::State& s, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!s.finished) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

CThumbnailMaker::CThumbnailMaker() : m_state(std::make_shared<State>()) {}

CThumbnailMaker::~CThumbnailMaker() { Stop(); }

void CThumbnailMaker::Ask(Job job)
{
    State& s = *m_state;
    std::lock_guard lock(s.mutex);
    // The thread starts with the first job. If it cannot be created the job is dropped, and the
    // next Ask tries again.
    if (!s.thread.joinable()) {
        // Set before the thread exists, so its first job already sees the right value.
        s.editorUsable = IsEditorInstalled();
        try {
            s.thread = std::thread(Work, m_state);
        } catch (const std::system_error&) {
            return;
        }
    }
    s.jobs.push_back(std::move(job));
    s.wake.notify_one();
}

std::vector<CThumbnailMaker::Result> CThumbnailMaker::Take(HWND reply)
{
    State& s = *m_state;
    std::vector<Result> out;
    std::lock_guard lock(s.mutex);
    // Other windows' results stay in front; this window's gather at the back, in the order they
    // finished.
    auto keep = std::stable_partition(s.results.begin(), s.results.end(), [&](const auto& r) { return r.first != reply; });
    for (auto it = keep; it != s.results.end(); ++it)
        out.push_back(std::move(it->second));
    s.results.erase(keep, s.results.end());
    return out;
}

void CThumbnailMaker::Forget(HWND reply)
{
    State& s = *m_state;
    std::lock_guard lock(s.mutex);
    s.jobs.erase(std::remove_if(s.jobs.begin(), s.jobs.end(), [&](const Job& j) { return j.reply == reply; }), s.jobs.end());
    s.results.erase(std::remove_if(s.results.begin(), s.results.end(), [&](const auto& r) { return r.first == reply; }),
                    s.results.end());
}

void CThumbnailMaker::Stop()
{
    // Keeps the state alive while m_state is replaced below.
    std::shared_ptr<State> state = m_state;
    State& s = *state;
    pid_t started = -1;
    {
        std::lock_guard lock(s.mutex);
        if (!s.thread.joinable())
            return;
        // Set under the mutex, so the thread cannot check its predicate and then sleep through the
        // wake-up.
        s.stop = true;
        s.jobs.clear();
    }
    s.wake.notify_all();
    // A job under way ends with its call; a call the editor does not answer ends with the
    // editor the maker started.
    if (!WaitFinished(s, 1000)) {
        {
            std::lock_guard lock(s.mutex);
            started = s.startedEditor;
        }
        if (started > 0)
            EndStartedEditor(started);
    }
    {
        // Read again, since the thread may have started an editor during the first wait.
        std::lock_guard lock(s.mutex);
        started = s.startedEditor;
    }
    if (WaitFinished(s, 2000))
        s.thread.join();
    else
        s.thread.detach(); // an editor of another's that does not answer: its thread keeps the state
    if (started > 0)
        EndStartedEditor(started);
    // A fresh state lets a later Ask start a new thread with stop unset.
    m_state = std::make_shared<State>();
}

bool CThumbnailMaker::IsEditorUsable() const
{
    State& s = *m_state;
    std::lock_guard lock(s.mutex);
    // Before the first Ask the stored flag is only its default, so the installation is asked about
    // instead.
    return s.thread.joinable() ? s.editorUsable.load() : IsEditorInstalled();
}

size_t CThumbnailMaker::Pending() const
{
    State& s = *m_state;
    std::lock_guard lock(s.mutex);
    return s.jobs.size() + (s.busy ? 1 : 0);
}

CThumbnailMaker& GetThumbnailMaker()
{
    // Destroyed at program exit, which runs Stop.
    static CThumbnailMaker maker;
    return maker;
}
