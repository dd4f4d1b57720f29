// An object list through the lbl object-list record and back, for the kinds' record tests.
#pragma once
#include "vx/document/lblfile.h"
#include "vx/document/vxobj.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"

#include <vector>

namespace objtest {

inline std::vector<BYTE> Store(CVxObjList& list)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 4096);
        LblSerializeObjectList(ar, list);
        ar.Close();
    }
    std::vector<BYTE> out(size_t(file.GetLength()));
    file.SeekToBegin();
    file.Read(out.data(), UINT(out.size()));
    return out;
}

inline void Load(std::vector<BYTE> bytes, CVxObjList& list)
{
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load, 4096);
    LblSerializeObjectList(ar, list);
    ar.Close();
}

inline void DeleteAll(CVxObjList& list)
{
    while (!list.IsEmpty())
        reinterpret_cast<CVxObj*>(list.RemoveHead())->Delete();
}

} // namespace objtest
