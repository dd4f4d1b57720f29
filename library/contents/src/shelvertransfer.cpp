// The library document's backup records and transfer attributes: key numbers of transfer
// files, unique within a folder (per data kind where the converter counts so), and the files
// received from a printer filed with the numbers it gave them.
#include "vx/contents/shelverdoc.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/contents/helpers.h"
#include "vx/contents/shelverlinks.h"
#include "vx/data/libraryschema.h"
#include "vx/data/variant.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <cstring>

namespace vx::contents {

// Keeps the number under which a file is transferred to a printer in the file's library record.
// Setting a number first searches the open folder for a record that holds it already, and refuses
// with a message while that record's file exists on disk. Number 0 skips the search, so it can
// repeat within a folder. Filing a received backup takes number and title from each item's header
// and hands them to AddFile, without the search made here.
bool CShelverDoc::SetTransferAttribute(int number, const CString& name, const CString& folderPath, int kind)
{
    if (name.IsEmpty() || folderPath.IsEmpty() || !IsValidFileName(name))
        return false;
    m_contents.OpenFolder(folderPath, false);
    if (number != 0) {
        FolderNode* node = GetFolderByPath(folderPath);
        if (!node)
            return false;
        const ShelverLinks& links = GetShelverLinks();
        bool perKind = false;
        // The converter answers for the printer it was last prepared for, so it is set to the
        // folder's printer before the question.
        if (links.converter) {
            links.converter->CnvInitializeForPrinter(node->printerId);
            perKind = links.converter->QueryInfo(5, 0, 0) != 0;
        }
        while (m_contents.FindNumber(u"TRANSATR", number)) {
            data::Variant path;
            m_contents.GetFieldValueByName(u"FILEPATH", path);
            if (path.vt() != VT_BSTR)
                return false;
            const CString file(path.AsString().c_str());
            const bool sameKind = !perKind || (links.converter && links.converter->CheckTransferFile(file) == kind);
            // A record whose file is gone does not block the number. Where numbers count per kind,
            // neither does a file of another kind: 3 on a 0x100 file leaves 3 free for 0x200.
            if (vx::IsExistingPath(file.View()) && sameKind) {
                // The attribute text of the printer's support answer: a yes or a no (0 or 1)
                // names no key, so string 1050 whatever the answer.
                const CString keyName = links.converter ? links.converter->CnvGetKeyName(kind, number) : CString();
                CString text;
                text.Format(u"%s %s", vx::LoadStringOrEmpty(kIdsAttrNone).GetString(),
                            keyName.GetString());
                CString message;
                message.Format(vx::LoadStringOrEmpty(kIdpNumberTaken).GetString(), text.GetString());
                RtlMessageBox(message, MB_OK);
                return false;
            }
            if (!m_contents.MoveNext())
                break;
        }
    }
    if (!m_contents.FindByVFileName(name))
        return false;
    data::Variant index;
    // Read while the cursor stands on the record, before the update, for RemoveFoundIndex below.
    m_contents.GetFieldValue(data::kContentsIndex, index);
    data::Variant value{std::int32_t(number)};
    if (!m_contents.SetFieldValue(data::kContentsTransAtr, value) || !m_contents.Update())
        return false;
    RemoveFoundIndex(int(index.AsInt64()));
    return true;
}

int CShelverDoc::AddBackupFiles(const CString& folderOnDisk, const CString& targetFolderPath)
{
    const ShelverLinks& links = GetShelverLinks();
    if (!links.printers)
        return 1;
    for (const TransferFileItem& item : links.printers->ListWholeTransferFiles(folderOnDisk)) {
        CString path;
        path.Format(u"%s/%s", folderOnDisk.GetString(), item.fileName.GetString());
        // The title has 16 bytes at offset 32 and may fill them without a closing zero, hence the
        // bounded length.
        const char* t = reinterpret_cast<const char*>(item.header.data() + 32);
        const CString title(vx::FromAnsi(std::string(t, strnlen(t, 16))).c_str());
        // Low byte first: bytes 4 and 1 give 4 + 256 = 260.
        const int key = item.header[12] | item.header[13] << 8;
        AddFile(path, targetFolderPath, item.fileName, CString(), title, CString(), 0, false, nullptr, true, true, key);
    }
    return 1;
}

} // namespace vx::contents
