/*
 * Keeps a file's contents in one memory buffer, with a length and a position tracked apart from
 * the buffer's size. Reads and writes copy at the position; a Write or SetLength that needs more
 * room goes through GrowFile. m_bAutoDelete records who owns the buffer: Attach clears it for a
 * caller's buffer, and GrowFile sets it once the contents live in a block of its own. The
 * destructor, Close and GrowFile test it before they free or reallocate.
 */
#include "vx/object/memfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Larger files than this are refused as out of memory rather than risking size overflows.
constexpr std::size_t kMaxMemFileSize = std::numeric_limits<std::size_t>::max() / 4;

} // namespace

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile()
{
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    Close();
    m_lpBuffer = lpBuffer;
    m_nBufferSize = lpBuffer ? nBufferSize : 0;
    m_nGrowBytes = nGrowBytes;
    // Without a growth step the attached bytes are the contents, so a 4-byte buffer is a 4-byte
    // file. With a step they are only room to write in, and the file starts empty.
    m_nFileSize = nGrowBytes == 0 ? m_nBufferSize : 0;
    m_nPosition = 0;
    m_bAutoDelete = false;
}

BYTE* CMemFile::Detach()
{
    BYTE* buffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
    m_bAutoDelete = true;
    return buffer;
}

UINT CMemFile::Read(void* buf, UINT count)
{
    if (count == 0 || m_nPosition >= m_nFileSize)
        return 0;
    const std::size_t n = std::min<std::size_t>(count, m_nFileSize - m_nPosition);
    std::memcpy(buf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return UINT(n);
}

void CMemFile::Write(const void* buf, UINT count)
{
    if (count == 0)
        return;
    if (m_nPosition > kMaxMemFileSize - count)
        throw CMemoryException();
    const std::size_t end = m_nPosition + count;
    if (end > m_nBufferSize)
        GrowFile(end);
    // A Seek beyond the end leaves a gap, which must be zeroed before the copy or old buffer bytes
    // would show as contents.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, buf, count);
    m_nPosition = end;
    m_nFileSize = std::max(m_nFileSize, end);
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base = 0;
    if (from == current)
        base = LONGLONG(m_nPosition);
    else if (from == end)
        base = LONGLONG(m_nFileSize);
    else if (from != begin)
        throw CFileException(CFileException::badSeek);
    if ((offset < 0 && base + offset < 0) || (offset > 0 && ULONGLONG(offset) > kMaxMemFileSize - ULONGLONG(base)))
        throw CFileException(CFileException::badSeek);
    m_nPosition = std::size_t(base + offset);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG newLength)
{
    if (newLength > kMaxMemFileSize)
        throw CMemoryException();
    const auto length = std::size_t(newLength);
    if (length > m_nBufferSize)
        GrowFile(length);
    if (length > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, length - m_nFileSize);
    m_nFileSize = length;
    m_nPosition = std::min(m_nPosition, length);
}

void CMemFile::Close()
{
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
    m_bAutoDelete = true;
}

BYTE* CMemFile::Alloc(std::size_t nBytes)
{
    return static_cast<BYTE*>(std::malloc(nBytes));
}

BYTE* CMemFile::Realloc(BYTE* lpMem, std::size_t nBytes)
{
    return static_cast<BYTE*>(std::realloc(lpMem, nBytes));
}

void CMemFile::Free(BYTE* lpMem)
{
    std::free(lpMem);
}

void CMemFile::GrowFile(std::size_t nNewLength)
{
    if (nNewLength <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0 || nNewLength > kMaxMemFileSize)
        throw CMemoryException();
    // Doubling keeps long runs of small writes linear; the size stays a multiple of the step.
    std::size_t size = std::max(nNewLength, std::min(m_nBufferSize * 2, kMaxMemFileSize));
    // Rounds up to a multiple of the step: from 16 bytes with a step of 16, a need of 20 doubles
    // to 32 and stays 32.
    size = (size + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
    BYTE* grown = nullptr;
    if (m_lpBuffer && m_bAutoDelete) {
        grown = Realloc(m_lpBuffer, size);
    } else {
        // A caller's buffer must not be reallocated, so its contents move to a new block and the
        // old one is left as it is.
        grown = Alloc(size);
        if (grown && m_lpBuffer)
            std::memcpy(grown, m_lpBuffer, m_nFileSize);
    }
    // No member has changed yet, and std::realloc keeps the old block on failure, so the file
    // stays usable after this throw.
    if (!grown)
        throw CMemoryException();
    m_lpBuffer = grown;
    m_nBufferSize = size;
    m_bAutoDelete = true;
}
