// Shared memory blocks between programs: an anonymous memory file (memfd) passed over a role
// socket, mapped by each side. The size is the file's, asked by fstat on the receiving side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vx::ipc {

class SharedBlock {
public:
    SharedBlock() = default;
    ~SharedBlock();
    SharedBlock(SharedBlock&& other) noexcept;
    SharedBlock& operator=(SharedBlock&& other) noexcept;
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    // A new zeroed block of size bytes (at least 1), mapped read-write. False on failure.
    bool Create(const std::string& name, std::size_t size);
    // Takes a received descriptor and maps it (read-only unless writable); the size comes
    // from fstat and must be between 1 and maxSize. A memory file is sealed against shrinking
    // first (so the sender cannot pull pages from under the reader); a file that cannot be
    // sealed is copied, and refused when writable. The descriptor is closed on failure too.
    bool Attach(int fd, bool writable = false, std::size_t maxSize = std::size_t(1) << 30);
    void Close();

    bool IsOpen() const { return data_ != nullptr; }
    std::uint8_t* Data() { return static_cast<std::uint8_t*>(data_); }
    const std::uint8_t* Data() const { return static_cast<const std::uint8_t*>(data_); }
    std::size_t Size() const { return size_; }
    // The descriptor, to pass with a frame (FdList takes a dup of it: DupHandle).
    int Handle() const { return fd_; }
    int DupHandle() const;
    // Once sealed the block can no longer grow or shrink (a receiver may rely on its size).
    bool SealSize();

private:
    int fd_ = -1;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace vx::ipc
