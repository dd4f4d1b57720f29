// Reads an object list of a few record kinds and two strings from the input; whatever reads
// whole is written back, read again and written again, and both writings must agree.
//
// The first input byte picks the ANSI code page (a single-byte or a double-byte one).
#include "vx/base/codepage.h"
#include "vx/base/collections.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"

#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <vector>

namespace {

// Every object the records make, so that each is deleted exactly once whatever the graph. The
// records therefore own nothing they point to.
std::unordered_set<CObject*>& Live()
{
    static std::unordered_set<CObject*> live;
    return live;
}

class CFzTracked : public CObject {
protected:
    CFzTracked() { Live().insert(this); }
    ~CFzTracked() override { Live().erase(this); }
};

// Versionable: schema 1 records lack the trailing number.
class CFzItem : public CFzTracked {
    DECLARE_SERIAL(CFzItem)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_n << m_flag << m_wide << m_narrow << m_extra;
        } else {
            const UINT schema = ar.GetObjectSchema();
            ar >> m_n >> m_flag >> m_wide >> m_narrow;
            if (schema >= 2)
                ar >> m_extra;
        }
    }
    int m_n = 0;
    bool m_flag = false;
    CStringW m_wide;
    CStringA m_narrow;
    double m_extra = 0;
};

class CFzGroup : public CFzTracked {
    DECLARE_SERIAL(CFzGroup)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_name;
        else
            ar >> m_name;
        vx::Serialize(ar, m_members);
    }
    CStringW m_name;
    CObList m_members;
};

class CFzLink : public CFzTracked {
    DECLARE_SERIAL(CFzLink)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_to << m_item;
        } else {
            ar >> m_to;
            m_item = ar.ReadObject(RUNTIME_CLASS(CFzItem));
        }
    }
    CObject* m_to = nullptr;
    CObject* m_item = nullptr;
};

class CFzBlob : public CFzTracked {
    DECLARE_SERIAL(CFzBlob)
public:
    void Serialize(CArchive& ar) override
    {
        ar.SerializeClass(RUNTIME_CLASS(CFzItem));
        vx::Serialize(ar, m_bytes);
        vx::Serialize(ar, m_words);
        vx::Serialize(ar, m_dwords);
        vx::Serialize(ar, m_names);
        vx::Serialize(ar, m_array);
    }
    CByteArray m_bytes;
    CWordArray m_words;
    CDWordArray m_dwords;
    CStringArray m_names;
    CObArray m_array;
};

IMPLEMENT_SERIAL(CFzItem, CObject, VERSIONABLE_SCHEMA | 2)
IMPLEMENT_SERIAL(CFzGroup, CObject, 1)
IMPLEMENT_SERIAL(CFzLink, CObject, 1)
IMPLEMENT_SERIAL(CFzBlob, CObject, 1)

std::vector<BYTE> Contents(CMemFile& file)
{
    std::vector<BYTE> out(std::size_t(file.GetLength()));
    file.SeekToBegin();
    if (!out.empty() && file.Read(out.data(), UINT(out.size())) != out.size())
        std::abort();
    return out;
}

std::vector<BYTE> Store(CObList& list, const CStringW& w, const CStringA& a)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store, 256);
    vx::Serialize(ar, list);
    ar << w << a;
    ar.Close();
    return Contents(file);
}

// False when the archive is refused.
bool Load(const BYTE* data, std::size_t size, CObList& list, CStringW& w, CStringA& a)
{
    CMemFile file(const_cast<BYTE*>(data), UINT(size));
    try {
        CArchive ar(&file, CArchive::load, 128);
        vx::Serialize(ar, list);
        ar >> w >> a;
        ar.Close();
        return true;
    } catch (const CArchiveException&) {
        return false;
    } catch (const CMemoryException&) {
        return false;
    }
}

void DeleteAll()
{
    while (!Live().empty())
        delete *Live().begin();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x7FFFFFFF)
        return 0;
    vx::SetAnsiCodePage(data[0] & 1 ? 932 : 1250);

    CObList list;
    CStringW w;
    CStringA a;
    if (Load(data + 1, size - 1, list, w, a)) {
        const std::vector<BYTE> first = Store(list, w, a);
        CObList again;
        CStringW w2;
        CStringA a2;
        if (!Load(first.data(), first.size(), again, w2, a2))
            std::abort(); // what was written must read back
        if (Store(again, w2, a2) != first)
            std::abort(); // and write the same bytes
    }
    DeleteAll();
    return 0;
}
