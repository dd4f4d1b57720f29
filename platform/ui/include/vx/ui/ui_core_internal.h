// Framework internals shared by the window, thread and frame code; not for callers.
#pragma once
#include "vx/ui/msg.h"

class CWinThread;
class QObject;

namespace vx::detail {

// The message queue of the calling thread, made on first use (owner: the thread object,
// or none for a thread that only has windows).
QObject* EnsureThreadQueue();
void AttachThreadObject(CWinThread* thread);
void DetachThreadObject(CWinThread* thread);
CWinThread* ThreadObject(DWORD threadId);
// Runs a message taken from the queue: thread PreTranslateMessage, then the window or the
// thread map.
void DispatchQueued(MSG& msg);
// Walks the window and its parents' PreTranslateMessage.
BOOL PreTranslateWindows(MSG* msg);
// The idle pass must run again (a message was handled).
void NoteActivity();
bool TakeActivity();
// WM_QUIT reached the thread: ends its Run.
void QuitThread(CWinThread* thread, int exitCode);

} // namespace vx::detail
