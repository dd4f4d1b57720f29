// Named mutexes between programs: lock files (flock) in the runtime folder. A lock goes with
// the process that held it, so a crashed holder never blocks the others.
#pragma once

#include <string>

namespace vx::ipc {

class NamedLock {
public:
    NamedLock() = default;
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Opens (creating, 0600) "<name>.lock"; false for an invalid name or no runtime folder.
    bool Open(const std::string& name);
    // Takes the lock; TryLock answers false at once when another holds it.
    bool Lock();
    bool TryLock();
    void Unlock();
    void Close();
    bool IsHeld() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

} // namespace vx::ipc
