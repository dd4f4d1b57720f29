// An object list through the lbl object-list record and back, for the kinds' record tests.
#pragma once
#include "vx/document/lblfile.h"
#include "vx/document/vxobj.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"

#include <utility>
#include <vector>

namespace objtest {

// The bytes write(ar) stores.
template <class F>
std::vector<BYTE> StoreWith(F write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 4096);
        write(ar);
        ar.Close();
    }
    std::vector<BYTE> out(size_t(file.GetLength()));
    file.SeekToBegin();
    file.Read(out.data(), UINT(out.size()));
    return out;
}

// read(ar) on an archive that loads the bytes.
template <class F>
void LoadWith(std::vector<BYTE> bytes, F read)
{
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load, 4096);
    read(ar);
    ar.Close();
}

inline std::vector<BYTE> Store(CVxObjList& list)
{
    return StoreWith([&](CArchive& ar) { LblSerializeObjectList(ar, list); });
}

inline void Load(std::vector<BYTE> bytes, CVxObjList& list)
{
    LoadWith(std::move(bytes), [&](CArchive& ar) { LblSerializeObjectList(ar, list); });
}

inline void DeleteAll(CVxObjList& list)
{
    while (!list.IsEmpty())
        reinterpret_cast<CVxObj*>(list.RemoveHead())->Delete();
}

} // namespace objtest
