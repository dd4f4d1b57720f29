// Thumbnails made off the window's thread: a picture file read as it is, any other file drawn by
// the editor over an automation link of the maker's own. What is made is kept for the window
// that asked, which gets one message to take it.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/msg.h"

#include <cstdint>
#include <memory>
#include <vector>

class QImage;

class CThumbnailMaker {
public:
    struct Job {
        CString path;
        // The editor's picture type (ThumbnailImageType); -1: a picture file or nothing.
        int type = -1;
        int size = 96;
        HWND reply = nullptr;
        UINT message = 0;
        std::uint64_t ticket = 0;
    };
    struct Result {
        std::uint64_t ticket = 0;
        CString path;
        // Null, or a null picture, when nothing could be made.
        std::shared_ptr<const QImage> picture;
    };

    CThumbnailMaker();
    ~CThumbnailMaker();
    CThumbnailMaker(const CThumbnailMaker&) = delete;
    CThumbnailMaker& operator=(const CThumbnailMaker&) = delete;

    // Queues the job (its window is posted its message once per batch of results); the work
    // starts with the first job.
    void Ask(Job job);
    // What was made for the window since it last took.
    std::vector<Result> Take(HWND reply);
    // Drops the window's queued jobs and untaken results.
    void Forget(HWND reply);
    // Ends the work: the job under way is given up, the editor the maker started ends. A later
    // Ask starts again.
    void Stop();
    // False once no editor could be reached: files that need one are then not asked for.
    bool IsEditorUsable() const;
    // Jobs queued or under way (tests).
    size_t Pending() const;

    // The queue and the thread's state, shared with the thread.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The program's maker, used by the file list and the preview.
CThumbnailMaker& GetThumbnailMaker();
