// The label library's contents database "library.idx": its four tables, their columns in the
// order both programs address them by position, and their keys. Text ignores case, as the
// keys of the original Jet file did. Both the editor and the library program create the file
// through here, so the schema is written once.
#pragma once

#include "vx/data/adodefs.h"

#include <memory>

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
    std::u16string name;
    std::vector<LibraryColumn> columns; // INDEX last, an autoincrement integer
    std::vector<std::u16string> primaryKey;
    bool uniqueIndex = true; // the key "UniqueKey" over INDEX
};

class Connection;

// The four tables in the order they are created.
const std::vector<LibraryTableSchema>& LibraryTables();
// One of them by name (case ignored); null for any other name.
const LibraryTableSchema* FindLibraryTable(std::u16string_view name);

// The CREATE statements of one table (the table, what numbers its INDEX, its read index).
std::vector<std::u16string> LibraryTableStatements(const LibraryTableSchema& table);

// The statement that adds a row with the named columns, a "?" for each value in their order;
// the others take their defaults and INDEX is numbered. Both programs add rows through it.
std::u16string LibraryInsertStatement(std::u16string_view table, const std::vector<std::u16string>& columns);

// The index that lets a folder's rows be read without their pictures: the key's first column,
// INDEX and every column but the byte ones ("CREATE INDEX IF NOT EXISTS", so that it can be
// added to a file made before it); empty for a table without byte columns.
std::u16string LibraryReadIndexStatement(const LibraryTableSchema& table);

// True when the file starts with the SQLite header; a Jet file or anything else is no
// library.idx this build can write.
bool IsSqliteFile(const std::u16string& path);

// Creates a library.idx with all four tables at path. The file is built under a temporary name
// in the same folder and renamed into place, so a failure leaves nothing behind; an existing
// file is never replaced (false).
bool CreateLibraryIndex(const std::u16string& path);
// The same with the tables given, in their order (at least one).
bool CreateLibraryFile(const std::u16string& path, const std::vector<LibraryTableSchema>& tables);
// A copy of the database at target, written beside it and renamed over it: SQLite's online
// backup for our files (one consistent state, whatever another connection writes meanwhile), the
// bytes as they stand for any other file. The copy keeps the source's access and write times.
// A SQLite copy whose pages fail SQLite's check is never put in place: false, target untouched.
bool BackupLibraryFile(const std::u16string& source, const std::u16string& target);
// Whether a library file's pages pass SQLite's quick check. A file that is no SQLite file (an
// older Jet index) is not judged here: sound. Busy or unreadable is not damaged: unknown.
enum class LibraryFileState { Sound, Damaged, Unknown };
LibraryFileState CheckLibraryFile(const std::u16string& path);
// A compacted copy of a SQLite database at target, which must not exist; false (and no target)
// when it cannot be made.
bool CompactLibraryFile(const std::u16string& source, const std::u16string& target);
// Adds a table to an open, writable database in one transaction; throws ComError (a table of
// that name already there: DB_E_ERRORSINCOMMAND) and leaves the file as it was.
void CreateLibraryTable(const std::shared_ptr<Connection>& connection, const LibraryTableSchema& table);

} // namespace vx::data
