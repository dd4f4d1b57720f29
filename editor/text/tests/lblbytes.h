// Archives in memory for the lbl record tests: the bytes written under an archive version and
// a read of given bytes under one.
#pragma once
#include "vx/document/lblfile.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"

#include <vector>

namespace texttest {

inline std::vector<BYTE> Contents(CMemFile& file)
{
    const auto n = size_t(file.GetLength());
    std::vector<BYTE> out(n);
    file.SeekToBegin();
    file.Read(out.data(), UINT(n));
    return out;
}

template <class F>
std::vector<BYTE> Store(int version, F write)
{
    CArchiveVersionScope scope;
    SetArchiveVersion(DWORD(version));
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 4096);
        write(ar);
        ar.Close();
    }
    return Contents(file);
}

template <class F>
void Load(const std::vector<BYTE>& bytes, int version, F read)
{
    CArchiveVersionScope scope;
    SetArchiveVersion(DWORD(version));
    std::vector<BYTE> copy(bytes);
    CMemFile file(copy.data(), UINT(copy.size()));
    CArchive ar(&file, CArchive::load, 4096);
    read(ar);
    ar.Close();
}

} // namespace texttest
