// The database link files of older editor versions: a CSV source described by the file's head
// and records, with the label database embedded after them written out as the CSV file, and
// the joined fields that went with it.
#include "vx/dbwindow/dbdoc.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/lbdtocsv.h"

#include <cstring>

namespace {

constexpr UINT kHeadBytes = 98;
constexpr WORD kMark = 0x524F;
constexpr WORD kNewestVersion = 49;
constexpr int kSlots = 20;
constexpr int kSlotBytes = 24;

WORD Word(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
DWORD Dword(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// The shortest record header of the version: a record shorter than that cannot advance.
DWORD RecordHeaderBytes(WORD version) { return version < 32 ? 82 : version < 49 ? 94 : 122; }

} // namespace

int CDBDoc::ReadLegacyCsvLink(CFile* link, CDBMerge* binding, const CString& csvPath)
{
    if (!link || !link->IsOpen())
        return 0;
    BYTE head[kHeadBytes] = {};
    ULONGLONG length = 0;
    try {
        length = link->GetLength();
        link->SeekToBegin();
        if (link->Read(head, kHeadBytes) != kHeadBytes)
            return 0;
    } catch (const CFileException&) {
        return 0;
    }
    const WORD version = Word(head + 6);
    if (Word(head + 4) != kMark || version > kNewestVersion)
        return 0;

    // The records of the older file come first; the label database follows the last one.
    const WORD records = Word(head + 58);
    const BOOL dataFollow = Word(head + 62) != 0;
    ULONGLONG pos = Dword(head);
    for (WORD i = 0; i < records && pos < length; ++i) {
        BYTE block[122];
        if (!CDBLbdToCsv::ReadLinkBlock(link, pos, version, block))
            return 0;
        const DWORD size = Dword(block);
        if (size < RecordHeaderBytes(version))
            break;
        pos += size;
    }

    const CString table = vx::dbwindow::FileNamePart(csvPath);
    if (table.GetLength() < 3 || table.Right(3).CompareNoCase(u"csv") != 0)
        return -1;
    CDBLbdToCsv converter(binding);
    BOOL converted = FALSE;
    if (dataFollow) {
        try {
            link->Seek(LONGLONG(pos), CFile::begin);
        } catch (const CFileException&) {
            return -1;
        }
        if (!converter.Convert(link, csvPath))
            return -1;
        converted = TRUE;
    }
    m_strPath = csvPath;
    m_strTableName = table;
    m_strKind = u"csv";

    CDBJointCtl joints;
    joints.m_strPath = csvPath;
    joints.m_strTable = table;
    if (converted) {
        for (int c = 0; c < kSlots; ++c) {
            const BYTE* slot = converter.m_columns + c * kSlotBytes;
            if (short(Word(slot)) < 0)
                continue;
            const char* name = reinterpret_cast<const char*>(slot + 2);
            CDBJointFld field;
            field.m_strFieldName = CString(vx::FromAnsi(std::string(name, strnlen(name, kSlotBytes - 2))));
            joints.m_fields.push_back(field);
        }
        for (INT_PTR i = 0; i < converter.m_templates.GetSize(); ++i) {
            CDBJointFld field;
            field.m_strFieldName = converter.m_templates[i];
            field.m_nJoined = 1;
            joints.m_fields.push_back(field);
        }
    }
    if (binding) {
        binding->SetDBDoc(this);
        binding->m_store.m_joint.m_tables.push_back(std::move(joints));
        binding->m_store.m_joint.m_bEmpty = FALSE;
    }
    m_pMerge = binding;
    return 1;
}
