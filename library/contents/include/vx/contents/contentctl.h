// The label library's access to a contents database (library.idx or a package's database):
// one connection, at most one open recordset on one table (a folder is a filter on FOLDERID),
// fields by position and name, records added, changed and deleted, unique names and titles,
// file bytes packed into FILEDATA, the daily backup and the compaction. Every database error is
// caught here and answered as 1/0, -1 or an empty text. Texts are UTF-16 here; byte limits
// count in the ANSI code page setting.
#pragma once

#include "vx/base/cstring.h"
#include "vx/base/datetime.h"
#include "vx/data/variant.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class QImage;

namespace vx::data {
class Connection;
class Recordset;
}

namespace vx::contents {

using vx::data::Variant;

// One contents row without its INDEX, in column order (FOLDERID ... FILEDATA).
using ContentRecord = std::array<Variant, 13>;

// One row of a folder table, as the trees are stored.
struct FolderRow {
    CString location;
    int attribute = 0;
    int printerId = 0;
    int folderId = 0;
};

// What the store asks of the library document: a folder by its path, and which folders lie in
// the deleted-contents tree.
class IContentFolders {
public:
    virtual ~IContentFolders() = default;
    // False when no folder has the path.
    virtual bool FindFolder(const CString& folderPath, int* folderId, int* kind) = 0;
    virtual bool IsDeletedFolderId(int folderId) = 0;
};

// What the store asks of the printer's converter.
class IContentConverter {
public:
    virtual ~IContentConverter() = default;
    // The data kind of a file (0x100 template, 0x200 database, ...), 0 when none.
    virtual int CheckTransferFile(const CString& path) = 0;
    // Whether the printer keeps files of the kind on numbered keys.
    virtual bool CnvGetKeyInfo(int kind) = 0;
    // The converter's length limit of a value (2: titles).
    virtual int CnvGetLimit(int value) = 0;
    virtual int CnvGetKeyCount(int kind) = 0;
};

// Folder kinds that hold records, by side.
constexpr int kFirstLibraryKind = 1;
constexpr int kLastLibraryKind = 4;
constexpr int kTransferFilesKind = 7;
constexpr int kTransferBackupKind = 8;

// The current local date and time.
DATE GetCurrentDateTime();

// A picture file as an opaque bitmap on white; false (out untouched) when it cannot be read.
bool LoadImageFileBitmap(const CString& path, QImage* out);

class CContentCtl {
public:
    CContentCtl();
    virtual ~CContentCtl();
    CContentCtl(const CContentCtl&) = delete;
    CContentCtl& operator=(const CContentCtl&) = delete;

    void SetFolders(IContentFolders* folders) { m_folders = folders; }
    void SetConverter(IContentConverter* converter) { m_converter = converter; }

    // Connection.
    int Connect();
    int OpenDatabase(const CString& path, bool readOnly);
    int OpenReadOnly(const CString& path);
    int Disconnect();
    int Close();
    // Drops the open recordset, so that the next open reads what another program wrote.
    int RefreshCache();
    int BeginTrans();
    int CommitTrans();
    int RollbackTrans();
    bool IsConnected() const { return m_connected != 0; }
    bool IsRecordsetOpen() const { return m_recordsetOpen != 0; }
    // A SQLite library file is writable; a Jet file (an older index, a package made
    // elsewhere) is read only.
    bool IsReadOnly() const;

    // Schema and creation.
    int CreateTable(const CString& table, const std::vector<CString>& names, const std::vector<int>& types,
                    const std::vector<CString>& keyNames, bool uniqueIndex);
    int CreateDatabaseFile(const CString& path, const CString& table, const std::vector<CString>& names,
                           const std::vector<int>& types, const std::vector<CString>& keyNames);
    int CreateDatabase(const CString& path);
    int CreateAndOpen(const CString& path);
    int CreateContentsLibraryTable();
    int CreateContentsTransferTable();
    int CreateFolderLibraryTable();
    int CreateFolderTransferTable();
    int TableExists(const CString& table);

    // Recordset.
    int OpenTable(const CString& table, bool batch);
    int CloseRecordset();
    long GetRecordCount();
    bool IsBOF();
    bool IsEOF();
    int MoveFirst();
    int MoveLast();
    int MoveNext();
    void SetFilter(const CString& filter);
    CString GetFilter();

    // Fields of the current record.
    int GetFieldValue(int index, Variant& value);
    int GetFieldValueByName(const CString& column, Variant& value);
    CString GetFieldText(int index);
    // The value is taken over and cleared.
    int SetFieldValue(int index, Variant& value);
    int GetRecordValues(ContentRecord& record);
    int AddRecord(const ContentRecord& record, bool add);
    int AddNew();
    int AddNewValues(const Variant& fields, const Variant& values);
    int Update();
    int DeleteCurrent();
    int DeleteAllRecords(std::vector<CString>* filePaths);
    // Replaces every row of a folder table with the given rows, in their order, as a few
    // statements (a row at a time through the recordset made each folder change cost the tree).
    int ReplaceFolderRows(const CString& table, const std::vector<FolderRow>& rows);

    // Folders, searches and unique names.
    int OpenFolder(const CString& folderPath, bool batch);
    int OpenFolders(const std::vector<int>& folderIds, bool batch);
    int FindText(const CString& column, const CString& text);
    int FindNumber(const CString& column, int number);
    int CollectIndexes(const CString& column, const CString& text, std::vector<int>& indexes);
    int FindByVFileName(const CString& name);
    int GetFileInfo(const CString& name, const CString& folderPath, CString& filePath, CString& vname, CString& title);
    int HasFilePath(const CString& filePath, const CString& folderPath);
    int HasVFileName(const CString& name, const CString& folderPath);
    int HasVFileNameElsewhere(const CString& name, const CString& filePath, const CString& folderPath);
    CString GetUniqueFileName(const CString& folderPath, const CString& title, const CString& extension, bool strip);
    // The INDEX of the folder's first record (by INDEX) whose VFILENAME equals name, case not
    // counted (FindByVFileName's record); -1 when none.
    int FindRecordIndex(const CString& folderPath, const CString& name);
    // The INDEXes, in order, of the table's records whose FILEPATH equals path, case not counted.
    std::vector<int> FindFilePathIndexes(const CString& table, const CString& path);
    // Opens the table with the record of that INDEX as its only visible and current one (0 when
    // it is not there); index -1 shows no record, for adding one. No other row is read.
    int OpenTableAt(const CString& table, int index);
    // The contents table of the folder's side, empty when no folder has the path.
    CString FolderTable(const CString& folderPath) const;
    CString GetUniqueTitle(const CString& name, int folderId, DATE time);

    // Bytes and files.
    int SetFieldBytes(int index, const BYTE* bytes, size_t length);
    int GetFieldBytes(int index, std::vector<BYTE>& bytes);
    int StoreFileData();
    int RestoreFileData(const CString& targetPath);
    int OpenContentsDatabase(const CString& folder);
    int ImportOldIndex();
    void BackupDatabaseDaily(const CString& path);
    int CompactDatabase();
    // Waits for a backup copy still running (tests, closing).
    void WaitForBackup();

    // Transfer titles, numbers and copies.
    CString GetUniqueTransferTitle(const CString& title, const CString& folderPath, const CString& extension,
                                   int byteLimit, bool halfWidth);
    int GetFreeTransferNumber(int folderId, int limit);
    int CopyRecordToFolder(const CString& targetFolderPath, const Variant& newName, const Variant& newTitle);

    const CString& GetDatabasePath() const { return m_databasePath; }
    const CString& GetOpenFolderPath() const { return m_openFolderPath; }
    const CString& GetOpenDatabasePath() const { return m_openDatabasePath; }
    DATE GetLastBackup() const { return m_lastBackup; }
    void SetLastBackup(DATE date) { m_lastBackup = date; }
    std::shared_ptr<vx::data::Recordset> GetRecordset() const { return m_recordset; }

    // The file name of the contents database (string 3071).
    static CString DatabaseFileName();
    // The backup copy's and the compaction work file's names of a database path.
    static CString BackupName(const CString& path);
    static CString CompactionWorkName(const CString& path);
    // Where a damaged database is put aside when its backup replaces it.
    static CString DamagedName(const CString& path);
    // The last OpenContentsDatabase found the file damaged (and the user has been told).
    bool FoundDamaged() const { return m_foundDamaged; }

private:
    bool ReleaseLock();
    CString DefaultTitle(const CString& extension) const;
    bool FolderOf(const CString& folderPath, int* id, int* kind) const;
    bool OfferBackupFor(const CString& path);
    // The table's names and paths, read once and kept while only this object writes the file;
    // null when the source cannot give them (then the callers walk the records as before).
    struct Lookup;
    struct Lookups;
    Lookup* CurrentLookup(const std::u16string& table);
    // Around a write of the open recordset: the lookup of its table follows the written record.
    Lookup* LookupBeforeWrite(int* oldIndex);
    void LookupAfterWrite(Lookup* lookup, int oldIndex, bool removed);
    // A write of a folder table changes no contents row: the lookups in step before it stay so.
    std::vector<Lookup*> LookupsInStep();
    void KeepInStep(const std::vector<Lookup*>& lookups);

    CString m_databasePath;
    DATE m_lastBackup = 0;
    CString m_openFolderPath;
    CString m_openDatabasePath;
    int m_connected = 0;
    int m_recordsetOpen = 0;
    CString m_databaseFolder;
    std::shared_ptr<vx::data::Recordset> m_recordset;
    std::shared_ptr<vx::data::Connection> m_connection;
    bool m_lockHeld = false;
    bool m_foundDamaged = false;
    IContentFolders* m_folders = nullptr;
    IContentConverter* m_converter = nullptr;
    struct Backup;
    std::shared_ptr<Backup> m_backup;
    std::unique_ptr<Lookups> m_lookups;
    std::u16string m_openTable;
};

} // namespace vx::contents
