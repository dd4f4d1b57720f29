/*
 * Saves copies of label objects as parts files and finds free names for them in library folders.
 * SaveObjectsToSideBar picks the folder and a base name, WriteUniqueLibraryFile tries numbered
 * names, SaveObjectsToPartsFile serialises clones into memory, and WritePrivateFileAtomically puts
 * the bytes on disk. Failure travels back up as false or an empty path.
 */
#include "vx/document/partsfile.h"

#include "vx/base/datetime.h"
#include "vx/base/fsutil.h"
#include "vx/document/frameservices.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxoleobj.h"
#include "vx/document/libreg.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/object/memfile.h"
#include "vx/document/fieldtypes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace vx {

// A private (0600) temporary file beside target, filled and renamed onto it. Through a link the
// file it points to is written and the link stays; a killed write's temporary goes at the next.
bool WritePrivateFileAtomically(const CString& target, const BYTE* data, size_t size, bool noReplace)
{
    const std::string native = SaveTargetPath(NativePath(target.GetString()));
    std::string name;
    int held = -1;
    const int fd = MakeSaveTemporary(native, &name, &held);
    if (fd < 0)
        return false;
    bool ok = true;
    // One write may take only part of the data: of 10000 bytes, 4096 may go first and the next
    // call starts at offset 4096 with 5904 left. An interrupted call is repeated, and a result of
    // 0 counts as failure so that the loop cannot spin.
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    // The data is flushed before the rename, so the final name does not come to stand for bytes
    // still unwritten. The calls stand left of "&& ok" so that they run even after a failed write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // RENAME_NOREPLACE makes the rename fail if the name is already taken; WriteUniqueLibraryFile
    // relies on this to notice another writer.
    if (ok)
        ok = (noReplace ? ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, native.c_str(), RENAME_NOREPLACE)
                        : ::rename(name.c_str(), native.c_str())) == 0;
    if (!ok)
        ::unlink(name.c_str());
    ::close(held);
    return ok;
}

BOOL SaveObjectsToPartsFile(CVxDoc* doc, LPCTSTR path, CVxObjList* list, bool noReplace)
{
    if (!doc || !path || !*path)
        return FALSE;
    // No list means all objects of the document.
    if (!list)
        list = doc->GetObjectList();
    if (!list)
        return FALSE;
    CVxObjList clones;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        // Embedded OLE objects are left out. A list holding nothing else leaves clones empty, and
        // no file is written.
        CVxObj* obj = list->GetNextObj(pos);
        if (obj->IsKindOf(RUNTIME_CLASS(CVxOleObj)))
            continue;
        CVxObj* clone = obj->Clone();
        if (!clone)
            continue;
        // Parts files never keep database fields.
        if (CDBMerge* merge = doc->GetMergeBinding())
            merge->BindObject(clone, nullptr);
        else
            clone->SetMergeField(nullptr, VX_FIELDS_TEXT);
        clones.AddTail(clone);
    }
    if (clones.IsEmpty())
        return FALSE;
    BOOL written = FALSE;
    try {
        doc->ClearLinks(&clones);
        CMemFile file;
        LblSerializeClipObjects(*doc, &file, 0x500000, &clones);
        const auto length = size_t(file.GetLength());
        // The length is taken before Detach, which empties the memory file and hands its buffer
        // over; the buffer is then released with free.
        BYTE* bytes = file.Detach();
        written = WritePrivateFileAtomically(path, bytes, length, noReplace) ? TRUE : FALSE;
        free(bytes);
    } catch (const CException&) {
        written = FALSE;
    }
    // The clones are deleted here after success and after an exception alike. GetNextObj moves pos
    // on before its object goes.
    for (POSITION pos = clones.GetHeadPosition(); pos;)
        delete clones.GetNextObj(pos);
    return written;
}

CString MakeLibraryItemName(CVxDoc* doc, CVxObjList* list)
{
    CString name;
    if (auto* label = DYNAMIC_DOWNCAST(CVeDoc, doc))
        label->GetLabelTitle(name, list);
    if (name.IsEmpty()) {
        FILETIME ft{};
        GetSystemTimeAsFileTime(&ft);
        // FILETIME counts steps of 100 ns, so dividing by 10000000 gives seconds, and the
        // subtraction moves them to the Unix epoch: 116444736000000000 ticks become 0.
        const long long ticks = (static_cast<long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        const std::u16string text = FormatLocalTime(u"%c", ticks / 10000000LL - 11644473600LL, 64);
        name = CString(text.c_str());
    }
    // Titles and formatted times can hold characters such as slashes or colons, which a file name
    // may not.
    return ReplaceInvalidFileNameChars(name, u'_');
}

CString WriteUniqueLibraryFile(CVxDoc* doc, const CString& folder, const CString& name, LPCTSTR extension,
                               CVxObjList* list)
{
    CString path;
    MakeUniqueFilePath(path, BuildPath(folder, name, nullptr, FALSE), extension, FALSE);
    // Another writer may take the name between the check and the write: number on.
    for (int guard = 0; guard < 100; ++guard) {
        if (SaveObjectsToPartsFile(doc, path, list, true))
            return path;
        // If the save failed and no file has the name, the cause was something else, and another
        // number would not help.
        if (!FileExists(path))
            return CString();
        CString title = GetFileTitlePart(path);
        IncrementTrailingNumber(title);
        MakeUniqueFilePath(path, BuildPath(folder, title, nullptr, FALSE), extension, FALSE);
    }
    return CString();
}

CString SaveObjectsToSideBar(CVxDoc* doc, CVxObjList* list, int folderKind)
{
    if (!doc || AreAllObjectsEmpty(list) || folderKind == 7)
        return CString();
    IVxLabelLibrary* library = LabelLibrary();
    if (!library)
        return CString();
    const CString folder = library->GetKnownFolder(folderKind);
    if (folder.IsEmpty())
        return CString();
    // The name is built from the same list that is saved, and an existing item is not overwritten.
    const CString path = WriteUniqueLibraryFile(doc, folder, MakeLibraryItemName(doc, list), u"lbp", list);
    // The lists that show the favourites read their folder again.
    if (!path.IsEmpty() && folderKind == 3)
        if (IVxFrameServices* frame = FrameServices())
            frame->RefreshObjectDockTab(1, TRUE);
    return path;
}

} // namespace vx
