// Import of the oldest, record-structured label files ("O" "R" mark): the header, the layout
// records with their paper, and the chain of object records. Nothing writes this format.
#pragma once
#include "vx/base/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CVxDoc;
class CVxObj;
class CVxObjList;

constexpr size_t LEGACY_FILE_HEADER = 98;
constexpr WORD LEGACY_MARK = 0x524F;
constexpr int LEGACY_MAX_VERSION = 49;
// Child blocks nest no deeper than this; a deeper file is damaged.
constexpr int LEGACY_MAX_NESTING = 32;

struct LegacyFileHeader {
    DWORD firstRecord = 0;
    WORD version = 0;
    WORD recordCount = 0;
    WORD layoutId = 0;
    WORD databaseFlag = 0;
    DWORD resolution = 0;
};

// A record header as the object readers get it (122 bytes; what the version lacks is 0).
struct LegacyRecordHeader {
    DWORD length = 0;
    WORD kind = 0;
    WORD id = 0;
    DWORD labelLength = 0;
    DWORD labelWidth = 0;
    DWORD verticalMargin = 0;
    DWORD horizontalMargin = 0;
    COLORREF paperColor = 0xFFFFFF;
    COLORREF inkColor = 0;
    DWORD resolution = 0;
    std::vector<BYTE> raw; // the 122 bytes, resolution at 106
};

// Makes the object of a kind from its record's data (after the 10-byte header); the kinds'
// own modules install it. Null: the record is skipped. *consumed gets the bytes used: an
// object whose reader used other than the whole data is dropped.
using LegacyObjectReader = CVxObj* (*)(int kind, const BYTE* data, size_t size, int version,
                                       const LegacyRecordHeader& layout, size_t* consumed);
void SetLegacyObjectReader(LegacyObjectReader reader);

// The reader of one kind, given the record's data after its 10-byte header; used when no
// reader above is installed. Null: the kind's records are skipped.
using LegacyKindReader = CVxObj* (*)(const BYTE* data, size_t size, int version, const LegacyRecordHeader& layout,
                                     size_t* consumed);
void SetLegacyKindReader(int kind, LegacyKindReader reader);
// A kind whose reader appends what it makes to the list itself (and gives it the document).
// Such a record's objects take no child block.
using LegacyListReader = void (*)(const BYTE* data, size_t size, int version, const LegacyRecordHeader& layout,
                                  CVxDoc* doc, CVxObjList& list);
void SetLegacyListReader(int kind, LegacyListReader reader);

// True when the bytes start with an accepted header (mark "O" "R", version below 50).
bool IsLegacyFile(const BYTE* bytes, size_t size);
bool IsLegacyFile(const char16_t* path);
bool ReadLegacyHeader(const BYTE* bytes, size_t size, LegacyFileHeader& out);

// 0 not this format (or unreadable), 1 imported, -1 the import failed (a header with a
// resolution of 0, or a database block, which cannot be read yet).
int ImportLegacyFile(CVxDoc& doc, const char16_t* path);
int ReadLegacyFile(CVxDoc& doc, const std::vector<BYTE>& file);
// Reads object records in [pos, pos + count) into list; the bytes consumed, 0 on a damaged
// chain. depth counts the child blocks around this one.
size_t ReadLegacyObjects(const std::vector<BYTE>& file, size_t pos, size_t count, CVxObjList& list,
                         int version, const LegacyRecordHeader& layout, CVxDoc* doc, int depth = 0);
