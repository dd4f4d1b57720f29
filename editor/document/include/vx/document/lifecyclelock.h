// The lock an editor holds on an lbx label while a document has it open. Other editors may
// still read the label but must not save over it. The lock is a small file in the user's
// private temporary folder (mode 0600), named after the label's full path and held with an
// advisory lock: a lock whose editor died is stale and is taken over, a lock of a running
// editor is never replaced.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <string>

class CVxLabelLock {
public:
    enum Result { Taken, TakenOverStale, HeldByOther, Failed };

    CVxLabelLock() = default;
    ~CVxLabelLock() { Release(); }
    CVxLabelLock(const CVxLabelLock&) = delete;
    CVxLabelLock& operator=(const CVxLabelLock&) = delete;

    // Takes the lock on the label (a lock already held on another label is released first).
    // HeldByOther and Failed leave this object holding none.
    Result Acquire(LPCTSTR labelPath);
    // Removes the lock file; nothing when none is held.
    void Release();
    BOOL IsHeld() const { return m_fd >= 0; }
    // The label held; empty when none.
    const CString& GetLabelPath() const { return m_label; }

    // Where the lock of a label lives (empty when the user has no private folder).
    static std::string LockFileFor(LPCTSTR labelPath);
    // TRUE when the label is locked by a running editor, this object's own lock excepted.
    static BOOL IsLockedByOther(LPCTSTR labelPath, const CVxLabelLock* self = nullptr);

private:
    int m_fd = -1;
    CString m_label;
    std::string m_file;
};
