#include "vx/ipc/sharedblock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::ipc {

SharedBlock::~SharedBlock()
{
    Close();
}

SharedBlock::SharedBlock(SharedBlock&& other) noexcept : fd_(other.fd_), data_(other.data_), size_(other.size_)
{
    other.fd_ = -1;
    other.data_ = nullptr;
    other.size_ = 0;
}

SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        data_ = other.data_;
        size_ = other.size_;
        other.fd_ = -1;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

bool SharedBlock::Create(const std::string& name, std::size_t size)
{
    Close();
    if (size == 0)
        return false;
    const int fd = ::memfd_create(name.empty() ? "vx-block" : name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return false;
    if (::ftruncate(fd, off_t(size)) != 0) {
        ::close(fd);
        return false;
    }
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    data_ = p;
    size_ = size;
    return true;
}

bool SharedBlock::Attach(int fd, bool writable, std::size_t maxSize)
{
    Close();
    if (fd < 0)
        return false;
    struct stat st {};
    // Only a memory file or a plain file is a block; a socket or device passed by a peer is not.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // A peer that shrinks the file under the mapping would kill us with SIGBUS on the next
    // read: the block must be sealed against shrinking first (we seal it ourselves when the
    // sender left that open), and its size is taken only then.
    int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals >= 0 && !(seals & F_SEAL_SHRINK) && !(seals & F_SEAL_SEAL)) {
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK);
        seals = ::fcntl(fd, F_GET_SEALS);
    }
    const bool sealed = seals >= 0 && (seals & F_SEAL_SHRINK);
    if ((!sealed && writable) || ::fstat(fd, &st) != 0 || st.st_size <= 0 ||
        std::uint64_t(st.st_size) > std::uint64_t(maxSize)) {
        ::close(fd);
        return false;
    }
    const std::size_t size = std::size_t(st.st_size);
    void* p = MAP_FAILED;
    if (sealed) {
        p = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    } else {
        // A plain file cannot be sealed: its bytes are copied, as far as they are there.
        p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::size_t got = 0;
        while (p != MAP_FAILED && got < size) {
            const ssize_t n = ::pread(fd, static_cast<char*>(p) + got, size - got, off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        if (p != MAP_FAILED && got < size) {
            ::munmap(p, size);
            p = MAP_FAILED;
        }
        if (p != MAP_FAILED)
            ::mprotect(p, size, PROT_READ);
    }
    if (p == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    data_ = p;
    size_ = size;
    return true;
}

void SharedBlock::Close()
{
    if (data_)
        ::munmap(data_, size_);
    if (fd_ >= 0)
        ::close(fd_);
    data_ = nullptr;
    fd_ = -1;
    size_ = 0;
}

int SharedBlock::DupHandle() const
{
    return fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
}

bool SharedBlock::SealSize()
{
    return fd_ >= 0 && ::fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) == 0;
}

} // namespace vx::ipc
