// The lbl label file: a compound file whose "Contents" stream holds the document record
// written through the binary archive, beside the "\x05SummaryInformation" stream and the
// storages of embedded items ("Embedding <n>"). Also the
// object-list record and the clip-object stream that the clipboard and parts files carry.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/object/archive.h"
#include "vx/storage/compound.h"

class CFile;
class CVxDoc;
class CVxObjList;
class CLayoutPage;
class CSummaryInfo;

// The process-wide version that object records consult: 66, or 80 while a clip-object stream
// of schema 80 is written or read.
DWORD GetArchiveVersion();
void SetArchiveVersion(DWORD version);

// Restores the archive version on every way out.
class CArchiveVersionScope {
public:
    CArchiveVersionScope() : m_saved(GetArchiveVersion()) {}
    ~CArchiveVersionScope() { SetArchiveVersion(m_saved); }
    CArchiveVersionScope(const CArchiveVersionScope&) = delete;
    CArchiveVersionScope& operator=(const CArchiveVersionScope&) = delete;

private:
    DWORD m_saved;
};

constexpr WORD LBL_MARK = 0x5658;
constexpr WORD LBL_VERSION = 0x0420;
// Save flags: 2 the current page alone, 4 without the database binding.
constexpr DWORD LBL_SAVE_CURRENT_PAGE = 2;
constexpr DWORD LBL_SAVE_NO_DATABASE = 4;

// The framework's name of the stream with the document record.
extern const char16_t* const kLblContentsStream;
extern const char16_t* const kLblDatabaseStream;

// The database binding's part of the document record: the flag word, then the binding's
// stream "Vellix4 Database" in root (versions 0x0400 and 0x0420) or, for version 0x0300, its
// record inline. Storing writes the flag (1 when the binding has field lists and saveFlags hold
// neither 2 nor 4) and answers it; loading passes the flag read in *flag.
WORD LblExchangeDatabaseBinding(CArchive& ar, CVxDoc& doc, vx::CompoundStorage* root, DWORD saveFlags,
                                WORD version, const WORD* flag);

// The template merge word of lbl object records keeps the preset ids 12809..12812 as
// 20000..20003 and 30500..30507 as 20100..20107; only the id bits are looked at.
DWORD RemapPresetId(DWORD word, BOOL loading);

// While a container reads its member list, an object list refuses the container itself (a
// back reference would make it its own member).
class LblMemberScope {
public:
    explicit LblMemberScope(const CObject* owner);
    ~LblMemberScope();
    LblMemberScope(const LblMemberScope&) = delete;
    LblMemberScope& operator=(const LblMemberScope&) = delete;

private:
    const CObject* m_owner;
};

// Object-list record: the count of the objects worth storing, then each as an archive object.
// Reading accepts only label-object classes; what was read stays in the list on failure.
void LblSerializeObjectList(CArchive& ar, CVxObjList& list);
// Page record: header, paper, background and objects.
void LblSerializePage(CArchive& ar, CLayoutPage& page);
// Page-list record; currentOnly writes the current page as a one-page list.
void LblSerializePageList(CArchive& ar, CVxDoc& doc, bool currentOnly);
// The document record. root (may be null) receives or gives the summary stream; summary may
// be null (no summary written or read).
void LblSerializeDocument(CArchive& ar, CVxDoc& doc, vx::CompoundStorage* root, CSummaryInfo* summary,
                          DWORD saveFlags);

// The document-item record at the end of the document record: a 32-bit count of the
// document's non-blank client items, then each as an archive object (a reference when its
// object wrote it already).
void LblSerializeDocumentItems(CArchive& ar, CVxDoc& doc);

// The clip-object stream. mode: low 16 bits 0 storing, 1 loading; high 16 bits the version
// wanted when storing (80 or more: schema 80, else 64). list null: the active page's objects.
void LblSerializeClipObjects(CVxDoc& doc, CFile* file, DWORD modeAndVersion, CVxObjList* list,
                             LPCTSTR text = nullptr);

// Whole files. Saving goes through a temporary file renamed over the target: a failed save
// leaves the old file. Failures give FALSE with the message id in *messageId (61697 open,
// 61698 save, 61877 bad format, 61878 unexpected object) and a reason in *detail.
BOOL LblSaveDocument(CVxDoc& doc, LPCTSTR path, CSummaryInfo* summary, DWORD saveFlags, UINT* messageId,
                     CString* detail = nullptr);
// Reads into doc (its pages are replaced). The summary keeps what it had when the file has
// none or an unreadable one.
BOOL LblLoadDocument(CVxDoc& doc, LPCTSTR path, CSummaryInfo* summary, UINT* messageId,
                     CString* detail = nullptr);
BOOL LblLoadDocument(CVxDoc& doc, const vx::CompoundStorage& root, CSummaryInfo* summary, UINT* messageId,
                     CString* detail = nullptr);
