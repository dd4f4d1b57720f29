/*
 * Layers a read-ahead buffer and newline translation over CFile. Reads take bytes from m_buf at
 * m_pos, refilled in blocks from the descriptor, while writes go to CFile::Write without
 * buffering. While bytes are buffered the descriptor stands ahead of the caller, so writing,
 * seeking and resizing first hand the unread ones back through DropReadAhead, and GetPosition
 * subtracts them. Without typeBinary, LF goes out as CR LF and comes back as LF; with it, bytes
 * pass unchanged and wide strings are stored as 16-bit units, low byte first.
 */
#include "vx/base/file.h"

#include "vx/base/codepage.h"
#include "vx/base/error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

CStdioFile::CStdioFile(LPCWSTR fileName, UINT openFlags)
{
    // A constructor has no result to return, so a failed open becomes an exception thrown by
    // value.
    CFileException e;
    if (!CStdioFile::Open(fileName, openFlags, &e))
        throw e;
}

BOOL CStdioFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error)
{
    m_buf.clear();
    m_pos = 0;
    // Text mode is the default: translation is on unless typeBinary is given.
    m_text = (openFlags & typeBinary) == 0;
    return CFile::Open(fileName, openFlags, error);
}

// Overwrites the buffer, so call it only when m_pos has reached the end, or unread bytes are lost.
// False means end of file and leaves the buffer empty, so a later read asks the descriptor again.
bool CStdioFile::Fill()
{
    CheckReadable();
    m_buf.resize(kBufferSize);
    m_pos = 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buf.data(), kBufferSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // errno is saved first, since later calls may change it. The buffer still has its full
            // size with nothing valid in it, so it is emptied before the error is reported.
            const int err = errno;
            m_buf.clear();
            FailErrno(err);
        }
        m_buf.resize(size_t(n));
        return n > 0;
    }
}

int CStdioFile::GetByte()
{
    if (m_pos == m_buf.size() && !Fill())
        return -1;
    return static_cast<unsigned char>(m_buf[m_pos++]);
}

int CStdioFile::PeekByte()
{
    if (m_pos == m_buf.size() && !Fill())
        return -1;
    return static_cast<unsigned char>(m_buf[m_pos]);
}

// The bytes up to the next LF, without it and without a CR before it.
bool CStdioFile::ReadLineBytes(std::string& line)
{
    CheckReadable();
    line.clear();
    bool any = false;
    bool ended = false;
    // A line may span several fills: a pass without an LF takes the rest of the buffer and goes
    // round again.
    while (!ended) {
        if (m_pos == m_buf.size() && !Fill())
            break;
        const char* start = m_buf.data() + m_pos;
        const size_t avail = m_buf.size() - m_pos;
        const void* lf = std::memchr(start, '\n', avail);
        const size_t n = lf ? size_t(static_cast<const char*>(lf) - start) : avail;
        line.append(start, n);
        m_pos += n;
        if (lf) {
            ++m_pos;
            ended = true;
        }
        // Set for an empty line too, so a lone LF gives true with an empty string, and only end of
        // file gives false.
        any = true;
    }
    // Checked on the assembled line, so a CR LF split between two buffers is still recognised. A
    // last line without an LF keeps its CR.
    if (ended && !line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

BOOL CStdioFile::ReadString(std::string& line)
{
    return ReadLineBytes(line) ? TRUE : FALSE;
}

BOOL CStdioFile::ReadString(std::u16string& line)
{
    line.clear();
    if (m_text) {
        std::string bytes;
        if (!ReadLineBytes(bytes))
            return FALSE;
        line = vx::FromAnsi(bytes);
        return TRUE;
    }
    CheckReadable();
    bool any = false;
    bool ended = false;
    for (;;) {
        const int lo = GetByte();
        if (lo < 0)
            break;
        const int hi = GetByte();
        if (hi < 0)
            break; // a lone last byte is no character
        any = true;
        // The low byte comes first: 0x41 0x00 gives u'A'.
        const char16_t c = char16_t(lo | (hi << 8));
        if (c == u'\n') {
            ended = true;
            break;
        }
        line.push_back(c);
    }
    if (ended && !line.empty() && line.back() == u'\r')
        line.pop_back();
    return any ? TRUE : FALSE;
}

void CStdioFile::WriteRaw(std::string_view bytes)
{
    while (!bytes.empty()) {
        // CFile::Write counts in UINT, so a longer view goes out in several pieces.
        const size_t n = std::min<size_t>(bytes.size(), std::numeric_limits<UINT>::max());
        CFile::Write(bytes.data(), UINT(n));
        bytes.remove_prefix(n);
    }
}

void CStdioFile::WriteText(std::string_view bytes)
{
    if (!m_text) {
        WriteRaw(bytes);
        return;
    }
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16 + 2);
    // An LF gets its CR even when one already precedes it: "a\r\n" is written as "a\r\r\n", so
    // pass lines with a bare LF.
    for (const char c : bytes) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    WriteRaw(out);
}

void CStdioFile::WriteString(std::string_view bytes)
{
    CheckWritable();
    DropReadAhead();
    WriteText(bytes);
}

void CStdioFile::WriteString(std::u16string_view text)
{
    CheckWritable();
    DropReadAhead();
    if (m_text) {
        WriteText(vx::ToAnsi(text));
        return;
    }
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    WriteRaw(bytes);
}

// Gives the bytes read ahead back to the file, so that the descriptor's position is ours.
void CStdioFile::DropReadAhead()
{
    // Must be computed before the buffer is cleared. With 65536 bytes buffered and 100 consumed,
    // the descriptor moves back by 65436.
    const size_t unread = m_buf.size() - m_pos;
    m_buf.clear();
    m_pos = 0;
    if (unread > 0 && m_fd >= 0 && ::lseek(m_fd, -off_t(unread), SEEK_CUR) < 0)
        FailErrno(errno);
}

UINT CStdioFile::Read(void* buf, UINT count)
{
    CheckReadable();
    if (count == 0)
        return 0;
    if (!buf)
        Fail(ERROR_INVALID_PARAMETER);
    auto* out = static_cast<unsigned char*>(buf);
    UINT done = 0;
    if (!m_text) {
        // Binary reads use up the buffered bytes first, then fetch the remainder straight into the
        // caller's memory, bypassing the buffer.
        const size_t fromBuffer = std::min<size_t>(count, m_buf.size() - m_pos);
        std::memcpy(out, m_buf.data() + m_pos, fromBuffer);
        m_pos += fromBuffer;
        done = UINT(fromBuffer);
        if (done < count)
            done += CFile::Read(out + done, count - done);
        return done;
    }
    while (done < count) {
        const int c = GetByte();
        if (c < 0)
            break;
        // A CR not followed by LF is kept. The count applies after translation: asking for 2 bytes
        // of "a\r\nb" gives "a\n" and consumes 3.
        if (c == '\r' && PeekByte() == '\n')
            continue; // the LF comes next
        out[done++] = static_cast<unsigned char>(c);
    }
    return done;
}

void CStdioFile::Write(const void* buf, UINT count)
{
    CheckWritable();
    if (count == 0)
        return;
    if (!buf)
        Fail(ERROR_INVALID_PARAMETER);
    DropReadAhead();
    WriteText(std::string_view(static_cast<const char*>(buf), count));
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from)
{
    CheckOpen();
    // Without this an offset relative to the current position would start from the end of the
    // block read ahead.
    DropReadAhead();
    return CFile::Seek(offset, from);
}

ULONGLONG CStdioFile::GetPosition() const
{
    return CFile::GetPosition() - (m_buf.size() - m_pos);
}

void CStdioFile::SetLength(ULONGLONG newLength)
{
    CheckWritable();
    DropReadAhead();
    CFile::SetLength(newLength);
}

void CStdioFile::Close()
{
    m_buf.clear();
    m_pos = 0;
    CFile::Close();
}

void CStdioFile::Abort()
{
    m_buf.clear();
    m_pos = 0;
    CFile::Abort();
}
