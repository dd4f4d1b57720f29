// A file in memory: the clipboard and stream code archive into one.
#pragma once

#include "vx/base/file.h"
#include "vx/base/types.h"

#include <cstddef>

class CMemFile : public CFile {
public:
    // An empty file whose buffer grows in steps of at least nGrowBytes.
    explicit CMemFile(UINT nGrowBytes = 1024);
    // The caller's buffer, see Attach.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    // Works on the caller's buffer, which stays the caller's: it is never freed or
    // reallocated here. nGrowBytes 0: the file is the buffer's bytes and cannot grow (writing
    // past its end throws CMemoryException). Otherwise the file starts empty with the buffer
    // as room to write into; once outgrown, the contents move to a buffer of this file's own.
    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Hands the buffer over (free it with free() unless it is the caller's own attached one)
    // and leaves the file empty. Take GetLength() first.
    BYTE* Detach();

    UINT Read(void* buf, UINT count) override;
    // Writing past the end fills any gap with zeros.
    void Write(const void* buf, UINT count) override;
    // Past the end is allowed; before the start throws CFileException(badSeek).
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override { return m_nFileSize; }
    // A position past the new length moves back to it.
    void SetLength(ULONGLONG newLength) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    void Flush() override {}
    // Frees a buffer of this file's own and leaves the file empty.
    void Close() override;
    void Abort() override { Close(); }
    // A memory file can always be read and written; closing only drops its contents.
    BOOL IsOpen() const override { return TRUE; }

protected:
    // The buffer's memory, for files that keep it elsewhere. Failure returns nullptr.
    virtual BYTE* Alloc(std::size_t nBytes);
    virtual BYTE* Realloc(BYTE* lpMem, std::size_t nBytes);
    virtual void Free(BYTE* lpMem);
    // Makes the buffer hold at least nNewLength bytes.
    virtual void GrowFile(std::size_t nNewLength);

    std::size_t m_nGrowBytes = 0;
    std::size_t m_nPosition = 0;
    std::size_t m_nBufferSize = 0;
    std::size_t m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    // The buffer is this file's own.
    bool m_bAutoDelete = true;
};
