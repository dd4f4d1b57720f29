// The label library's contents database "library.idx": its four tables, their columns in the
// order both programs address them by position, and their keys. Text ignores case, as the
// keys of the original Jet file did. Both the editor and the library program create the file
// through here, so the schema is written once.
#pragma once

#include "vx/data/adodefs.h"

#include <string>
#include <string_view>
#include <vector>

namespace vx::data {

inline constexpr char16_t kLibraryIndexFileName[] = u"library.idx";
inline constexpr char16_t kContentsLibraryTable[] = u"ContentsLibrary";
inline constexpr char16_t kContentsTransferTable[] = u"ContentsTransfer";
inline constexpr char16_t kFolderLibraryTable[] = u"FolderLibrary";
inline constexpr char16_t kFolderTransferTable[] = u"FolderTransfer";

// Positions of the contents tables' columns.
enum ContentsColumn {
    kContentsFolderId = 0,
    kContentsFilePath,
    kContentsVFileName,
    kContentsTitle,
    kContentsUrl,
    kContentsKeyword,
    kContentsTime,
    kContentsPrinted,
    kContentsReserved,
    kContentsBitmap,
    kContentsThumbnailTime,
    kContentsTransAtr,
    kContentsFileData,
    kContentsIndex,
    kContentsColumnCount
};

// Positions of the folder tables' columns.
enum FolderColumn { kFolderLocation = 0, kFolderAtr, kFolderPrtId, kFolderFolderId, kFolderIndex, kFolderColumnCount };

struct LibraryColumn {
    const char16_t* name;
    DataTypeEnum type;
};

struct LibraryTableSchema {
    const char16_t* name;
    std::vector<LibraryColumn> columns; // INDEX last, an autoincrement integer
    std::vector<std::u16string> primaryKey;
};

// The four tables in the order they are created.
const std::vector<LibraryTableSchema>& LibraryTables();

// The CREATE statements of one table (the table, then what numbers its INDEX).
std::vector<std::u16string> LibraryTableStatements(const LibraryTableSchema& table);

// True when the file starts with the SQLite header; a Jet file or anything else is no
// library.idx this build can write.
bool IsSqliteFile(const std::u16string& path);

// Creates a library.idx with all four tables at path. The file is built under a temporary name
// in the same folder and renamed into place, so a failure leaves nothing behind; an existing
// file is never replaced (false).
bool CreateLibraryIndex(const std::u16string& path);

} // namespace vx::data
