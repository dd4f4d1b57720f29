// The frames on a role socket: a request (code, payload, passed descriptors) answered by a
// result (status, payload). All numbers little-endian.
//
//   request:  "VXRQ"  u32 code    u32 0  u32 payload length  payload
//   result:   "VXRS"  i32 status  u32 0  u32 payload length  payload
//
// A payload is at most kMaxPayload bytes; larger data travels in a shared block. A frame with
// another magic, a non-zero reserved word or a larger length is malformed: the receiver drops
// the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vx/base/cstring.h"

namespace vx::ipc {

constexpr std::size_t kHeaderSize = 16;
constexpr std::uint32_t kMaxPayload = 16u << 20;
constexpr std::size_t kMaxPassedFds = 4;

// Result statuses of the transport; a request's own answer travels in the payload.
constexpr std::int32_t kStatusOk = 0;
constexpr std::int32_t kStatusUnknownRequest = -1;
constexpr std::int32_t kStatusBadRequest = -2;
constexpr std::int32_t kStatusRefused = -3;
constexpr std::int32_t kStatusFailed = -4;

// Descriptors passed with a frame; closed with the object unless released.
class FdList {
public:
    FdList() = default;
    ~FdList();
    FdList(FdList&& other) noexcept;
    FdList& operator=(FdList&& other) noexcept;
    FdList(const FdList&) = delete;
    FdList& operator=(const FdList&) = delete;

    void Add(int fd) { fds_.push_back(fd); }
    std::size_t size() const { return fds_.size(); }
    int operator[](std::size_t i) const { return fds_[i]; }
    // Hands the descriptor to the caller; -1 when there is none at i.
    int Release(std::size_t i);
    void Clear();

private:
    std::vector<int> fds_;
};

struct Request {
    std::uint32_t code = 0;
    std::vector<std::uint8_t> payload;
    FdList fds;
};

struct Reply {
    std::int32_t status = kStatusOk;
    std::vector<std::uint8_t> payload;
    FdList fds;
};

// Payload building: fixed-width integers, UTF-16 strings and byte runs, each run preceded by
// its u32 length (strings in UTF-16 code units).
class PayloadWriter {
public:
    PayloadWriter& U32(std::uint32_t v);
    PayloadWriter& I32(std::int32_t v) { return U32(std::uint32_t(v)); }
    PayloadWriter& U64(std::uint64_t v);
    PayloadWriter& Str(const CString& s);
    PayloadWriter& Bytes(const void* data, std::size_t size);
    PayloadWriter& Bytes(const std::vector<std::uint8_t>& b) { return Bytes(b.data(), b.size()); }
    std::vector<std::uint8_t>& Data() { return data_; }
    std::vector<std::uint8_t> Take() { return std::move(data_); }

private:
    std::vector<std::uint8_t> data_;
};

// Payload reading: every length is checked against what is left before anything is copied;
// after the first failure every read fails and Ok() stays false.
class PayloadReader {
public:
    PayloadReader(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
    explicit PayloadReader(const std::vector<std::uint8_t>& v) : PayloadReader(v.data(), v.size()) {}

    bool U32(std::uint32_t& v);
    bool I32(std::int32_t& v);
    bool U64(std::uint64_t& v);
    bool Str(CString& s);
    bool Bytes(std::vector<std::uint8_t>& b);
    bool Ok() const { return ok_; }
    // Read everything and nothing failed.
    bool Done() const { return ok_ && left_ == 0; }

private:
    bool Take(void* out, std::size_t n);
    const std::uint8_t* p_;
    std::size_t left_;
    bool ok_ = true;
};

} // namespace vx::ipc
