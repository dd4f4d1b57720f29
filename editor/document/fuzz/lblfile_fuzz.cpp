// Reads the input as the Contents stream of an lbl file (document, pages, paper, cut lines,
// background and object records), and as a clip-object stream. A label that reads whole is
// written again and read back, and from the second writing on every writing must be the same.
#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxoleobj.h"
#include "vx/document/vxdoc.h"
#include "vx/object/memfile.h"
#include "vx/document/bkgrobj.h"
#include "vx/objects/grpobj.h"
#include "vx/document/vxobj.h"
#include "vx/objects/tableobj.h"
#include "vx/storage/compound.h"
#include "vx/textobj/textobj.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The object classes a file may name must be linked in.
[[maybe_unused]] const CRuntimeClass* const kClasses[] = {RUNTIME_CLASS(CVxObj), RUNTIME_CLASS(CTextObj),
                                                          RUNTIME_CLASS(CGrpObj), RUNTIME_CLASS(CBkgrObj),
                                                          RUNTIME_CLASS(CTableObj), RUNTIME_CLASS(CVxOleObj),
                                                          RUNTIME_CLASS(CVxItem)};

// The Contents stream as a save writes it; item storages go to root.
std::vector<BYTE> Write(CVxDoc& doc, vx::CompoundStorage& root)
{
    CMemFile file;
    CArchiveVersionScope keep;
    SetArchiveVersion(66);
    CArchive ar(&file, CArchive::store, 4096);
    ar.m_pDocument = &doc;
    LblSerializeDocument(ar, doc, &root, nullptr, 0);
    ar.Close();
    const auto n = size_t(file.GetLength());
    std::vector<BYTE> out(n);
    file.SeekToBegin();
    file.Read(out.data(), UINT(n));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    vx::SetAnsiCodePage(data[0] & 1 ? 932 : 1250);
    std::vector<BYTE> contents(data + 1, data + size);

    CVxDoc doc;
    vx::CompoundStorage root;
    *root.CreateStream(kLblContentsStream) = contents;
    UINT msg = 0;
    if (LblLoadDocument(doc, root, nullptr, &msg)) {
        // A name that is no text of the code page reads as U+FFFD and writes as '?', so the
        // first writing may differ from the input's; from then on every writing is the same.
        vx::CompoundStorage root2;
        const std::vector<BYTE> first = Write(doc, root2);
        *root2.CreateStream(kLblContentsStream) = first;
        CVxDoc again;
        vx::CompoundStorage root3;
        if (!LblLoadDocument(again, root2, nullptr, &msg))
            std::abort();
        const std::vector<BYTE> second = Write(again, root3);
        *root3.CreateStream(kLblContentsStream) = second;
        CVxDoc third;
        vx::CompoundStorage root4;
        if (!LblLoadDocument(third, root3, nullptr, &msg) || Write(third, root4) != second)
            std::abort();
    }

    // The same bytes as a clip-object stream.
    CVxDoc clipDoc;
    CMemFile file(contents.data(), UINT(contents.size()));
    CVxObjList list;
    try {
        LblSerializeClipObjects(clipDoc, &file, 1, &list);
    } catch (const CException&) {
    }
    for (POSITION pos = list.GetHeadPosition(); pos;)
        list.GetNextObj(pos)->Delete();
    if (GetArchiveVersion() != 66)
        std::abort();
    return 0;
}
