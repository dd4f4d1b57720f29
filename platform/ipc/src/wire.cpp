/*
 * Carries values between processes as flat bytes and holds the file descriptors that go with them.
 * PayloadWriter appends little-endian numbers to data_, with strings and byte blocks behind a
 * 32-bit length, and PayloadReader has to take them in the same order. A failed read clears ok_,
 * which makes each later read fail too, so a caller can check once after a run of reads. FdList
 * owns its descriptors and closes those that were not released.
 */
#include "vx/ipc/wire.h"

#include <cstring>

#include <unistd.h>

namespace vx::ipc {

FdList::~FdList()
{
    Clear();
}

FdList::FdList(FdList&& other) noexcept : fds_(std::move(other.fds_))
{
    other.fds_.clear();
}

FdList& FdList::operator=(FdList&& other) noexcept
{
    if (this != &other) {
        Clear();
        fds_ = std::move(other.fds_);
        other.fds_.clear();
    }
    return *this;
}

// Ownership passes to the caller. The slot stays as -1, so the other indexes still hold and
// Clear() skips it; releasing it again gives -1.
int FdList::Release(std::size_t i)
{
    if (i >= fds_.size())
        return -1;
    const int fd = fds_[i];
    fds_[i] = -1;
    return fd;
}

void FdList::Clear()
{
    for (int fd : fds_)
        if (fd >= 0)
            ::close(fd);
    fds_.clear();
}

PayloadWriter& PayloadWriter::U32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        data_.push_back(std::uint8_t(v >> (8 * i)));
    return *this;
}

PayloadWriter& PayloadWriter::U64(std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        data_.push_back(std::uint8_t(v >> (8 * i)));
    return *this;
}

// The length counts UTF-16 units, not bytes: u"/a" becomes 2, 0, 0, 0, '/', 0, 'a', 0.
PayloadWriter& PayloadWriter::Str(const CString& s)
{
    U32(std::uint32_t(s.GetLength()));
    for (char16_t c : s.View()) {
        data_.push_back(std::uint8_t(c));
        data_.push_back(std::uint8_t(c >> 8));
    }
    return *this;
}

PayloadWriter& PayloadWriter::Bytes(const void* data, std::size_t size)
{
    U32(std::uint32_t(size));
    const auto* p = static_cast<const std::uint8_t*>(data);
    data_.insert(data_.end(), p, p + size);
    return *this;
}

bool PayloadReader::Take(void* out, std::size_t n)
{
    if (!ok_ || n > left_) {
        ok_ = false;
        return false;
    }
    if (n)
        std::memcpy(out, p_, n);
    p_ += n;
    left_ -= n;
    return true;
}

bool PayloadReader::U32(std::uint32_t& v)
{
    std::uint8_t b[4];
    if (!Take(b, 4))
        return false;
    v = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
    return true;
}

bool PayloadReader::I32(std::int32_t& v)
{
    std::uint32_t u = 0;
    if (!U32(u))
        return false;
    v = std::int32_t(u);
    return true;
}

bool PayloadReader::U64(std::uint64_t& v)
{
    std::uint8_t b[8];
    if (!Take(b, 8))
        return false;
    v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[i];
    return true;
}

bool PayloadReader::Str(CString& s)
{
    std::uint32_t n = 0;
    if (!U32(n))
        return false;
    // Halving what is left avoids an overflow of 2 * n, and checking before the allocation keeps a
    // false length from reserving memory. With 4 bytes left, n = 3 fails because 3 > 2.
    if (n > left_ / 2) {
        ok_ = false;
        return false;
    }
    std::u16string text(n, u'\0');
    for (std::uint32_t i = 0; i < n; ++i)
        text[i] = char16_t(p_[2 * i] | (p_[2 * i + 1] << 8));
    p_ += 2 * std::size_t(n);
    left_ -= 2 * std::size_t(n);
    s = CString(std::move(text));
    return true;
}

bool PayloadReader::Bytes(std::vector<std::uint8_t>& b)
{
    std::uint32_t n = 0;
    if (!U32(n))
        return false;
    if (n > left_) {
        ok_ = false;
        return false;
    }
    b.assign(p_, p_ + n);
    p_ += n;
    left_ -= n;
    return true;
}

} // namespace vx::ipc
