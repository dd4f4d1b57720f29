// The label library's document: the folder trees of both sides in memory, the settings and
// folders on disk, the contents database (one connection for the library, one for a package's
// file), filing, moving, copying, renaming and deleting, the undo steps, the drop questions and
// the clean-up of the database. Folder changes live in memory and reach the folder tables when
// the library closes; record changes are written at once.
#pragma once

#include "vx/base/cstring.h"
#include "vx/base/datetime.h"
#include "vx/base/types.h"
#include "vx/contents/contentctl.h"
#include "vx/contents/shelverlinks.h"
#include "vx/contents/undo.h"
#include "vx/ui/cmdids.h"
#include "vx/ui/doc.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

class COleDataObject;
class CBitmap;
class CDC;
class CImageList;
class QImage;
struct HICON__;
using HICON = HICON__*;

namespace vx::contents {

// Folder kinds (GetFolderKind) and sides (GetFolderSide).
enum FolderKind {
    kKindNone = 0,
    kKindUnclassified = 1,
    kKindFilter = 2,
    kKindDeleted = 3,
    kKindFind = 4,
    kKindTransferRoot = 5,
    kKindPrinterPc = 6,
    kKindPrinterConfig = 7,
    kKindPrinterBackup = 8,
    kKindPrinterContents = 9,
};

// Fixed folder ids.
constexpr int kIdLibraryRoot = 0;
constexpr int kIdUnclassified = 1;
constexpr int kIdFilter = 2;
constexpr int kIdLblFolder = 3;
constexpr int kIdCsvFolder = 4;
constexpr int kIdBmpFolder = 5;
constexpr int kIdDeleted = 6;
constexpr int kIdFind = 7;
constexpr int kIdTransferRoot = 8;
constexpr int kIdPrinterPc = 9;
constexpr int kIdConfigBase = 10000; // + printer id
constexpr int kIdPrinterBackup = 11;
constexpr int kFirstFreeFolderId = 100;
constexpr int kLastFreeFolderId = 1027;
constexpr int kFolderIdTableSize = 665350;
constexpr int kMaxPrinterSets = 256;
// The mark of an exported folder's record.
constexpr int kExportMark = 65536;

// Internal names of the special folders.
inline constexpr char16_t kUnclassifiedName[] = u"~UnclassifiedFolder";
inline constexpr char16_t kDeletedName[] = u"~DeletedContents";
inline constexpr char16_t kFindName[] = u"~FindFolder";
inline constexpr char16_t kFilterName[] = u"~FilterFolder";
inline constexpr char16_t kLblName[] = u"~LblFolder";
inline constexpr char16_t kCsvName[] = u"~CsvFolder";
inline constexpr char16_t kBmpName[] = u"~BmpFolder";
inline constexpr char16_t kTransferRootName[] = u"Transfer Manager";
inline constexpr char16_t kPrinterContentsName[] = u"PrtFolder";
inline constexpr char16_t kPcPrefix[] = u"~PcFolder_";
inline constexpr char16_t kConfigPrefix[] = u"~ConfigFolder_";
inline constexpr char16_t kBackupPrefix[] = u"~BackupFolder_";

// String and message ids of the library's resource library that the document reads.
constexpr UINT kIdsLibraryRoot = 3060;
constexpr UINT kIdsAppDataSubfolder = 3517;
constexpr UINT kIdsRegistryKey = 3528;
constexpr UINT kIdsLibraryExtensions = 3529;
constexpr UINT kIdsDocumentsSubfolder = 10400;
constexpr UINT kIdsContentsSubfolder = 10401;
constexpr UINT kIdsProductKey = 10410;
constexpr UINT kIdsLibraryExtensions2 = 11050;
constexpr UINT kIdsTransferExtensions = 11051;
constexpr UINT kIdpOpenFailed = 3011;
constexpr UINT kIdpBadName = 3014;
constexpr UINT kIdpUnknownPrinter = 10317;
constexpr UINT kIdpFolderExists = 10319;
constexpr UINT kIdpNumberTaken = 10318;
constexpr UINT kIdsAttrNone = 1050;

struct FolderNode {
    FolderNode* parent = nullptr;
    CString name;
    std::vector<FolderNode*> children; // owned
    int attribute = 0;
    int printerId = 0;
    int folderId = 0;
};

// The update hint that names a folder: the folder tree selects it (the undo of a folder's
// rename or move).
class CFolderHint : public CObject {
public:
    explicit CFolderHint(FolderNode* folder) : node(folder) {}
    FolderNode* node;
};

// The PC, settings and backup folder of one printer.
struct PrinterFolderSet {
    FolderNode pc;
    FolderNode config;
    FolderNode backup;
};

// Free functions of the folder model.
FolderNode* FindChildFolder(FolderNode* node, const CString& name);
FolderNode* GetRootNode(FolderNode* node);
int CountTreeItems(const FolderNode* node);
CString GetPrinterOfSpecialFolder(const FolderNode* node, int kind);
bool IsValidFolderName(const CString& text);
CString StripInvalidFolderChars(const CString& text);
bool IsValidFileName(const CString& text);
bool IsAcceptedFileName(const CString& fileName, int listNumber);
bool HasPictureFormat(COleDataObject* data, UINT format);
CString MakeTimeStampFileName(const CString& folder, const CString& extension);
// The .bmp file image of a bitmap: the 1-bit form (pixels at 62) for a one-plane 1-bit bitmap,
// else 24 bits (at 54); the resolution from the bitmap's dimension. Empty when unreadable.
std::vector<BYTE> BitmapToDibFile(const CBitmap& bitmap);

// Formats of the drop data the document reads (no Linux source offers the metafiles).
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_ENHMETAFILE = 14;
// Process-wide formats of the editor's layouts and of HTML fragments.
UINT GetLayout3Format();
UINT GetLayout35Format();
UINT GetHtmlFormat();

// Settings and folders (the shared base folder lives in platform/data).
CString GetBaseFolderSetting(int mode);
CString GetContentsFolderSetting();
CString GetDocumentsFolder();

class CShelverDoc : public CDocument, public IContentFolders {
    DECLARE_DYNCREATE(CShelverDoc)
public:
    CShelverDoc();
    ~CShelverDoc() override;
    CShelverDoc(const CShelverDoc&) = delete;
    CShelverDoc& operator=(const CShelverDoc&) = delete;

    BOOL IsModified() override { return m_modified; }
    void SetModifiedFlag(BOOL modified = TRUE) override { m_modified = modified; }
    BOOL OnNewDocument() override { return CDocument::OnNewDocument(); }
    BOOL OnOpenDocument(LPCTSTR path) override { return CDocument::OnOpenDocument(path); }
    void OnCloseDocument() override;

    // IContentFolders (the store's questions).
    bool FindFolder(const CString& folderPath, int* folderId, int* kind) override;
    bool IsDeletedFolderId(int folderId) override;

    // Opening and closing.
    void OpenLibrary();
    void CloseLibrary();
    bool IsLibraryOpen() const { return m_libraryOpen != 0; }
    bool BuildLibraryFolders();
    bool BuildDeletedFolder();
    bool BuildPrinterFolders();
    bool RebuildTransferFolders();
    // The printer folder sets are those of the usable transfer printers, in their order.
    bool PrinterFoldersFollowTransferPrinters();
    void LoadFolderRecords(FolderNode* root, const CString& parentPath);
    bool SaveLibraryFolders(int freeFlag);
    bool SaveTransferFolders(int freeFlag);
    // Writes the folder trees as they stand now, in one transaction (or in the caller's).
    bool StoreFolderTrees();
    bool MergeFolderTables(const CString& filePath);
    bool MergeFolderRecords(FolderNode* node, const CString& parentPath);
    const std::vector<int>& GetImportIdMap() const { return m_importIdMap; }
    const CString& GetFirstImportedLocation() const { return m_firstImported; }
    const CString& GetImportedRootLocation() const { return m_importedRoot; }

    // Paths and lookup.
    CString GetFolderPath(const FolderNode* node) const;
    FolderNode* GetFolderByPath(const CString& path);
    int GetFolderKindByPath(const CString& path);
    FolderNode* FindPrinterFolderByName(const CString& name);
    FolderNode* FindConfigFolderByName(const CString& name);
    FolderNode* FindBackupFolderByName(const CString& name);
    FolderNode* FindFolderBelow(const CString& path, int index, FolderNode* node);
    void RegisterFolderPath(FolderNode* node);
    void RegisterSubtreePaths(FolderNode* node);
    void SetFolderPathById(int id, const CString& path);
    CString GetFolderPathById(int id) const;
    FolderNode* GetFolderById(int id);
    void CollectFolderIds(FolderNode* node, std::vector<int>& ids);
    int GetFolderItemCount(FolderNode* node, bool withSubfolders);

    // Kinds and roots.
    FolderNode* GetRootFolder(FolderNode* node);
    FolderNode* GetRootOrSelf(FolderNode* node);
    int GetFolderKind(FolderNode* node);
    int GetFolderSide(FolderNode* node);
    bool IsPrinterFolder(const FolderNode* node) const;
    bool IsPrinterConfigFolder(const FolderNode* node) const;
    bool IsPrinterBackupFolder(const FolderNode* node) const;
    int GetFolderPrinterId(FolderNode* node);
    FolderNode* FindBackupFolder();
    CString GetPrinterNameById(int printerId);
    bool CanHoldFiles(FolderNode* node);

    // Tree maintenance.
    int AllocateFolderId();
    void DeleteSubfolders(FolderNode* node);
    int ResetPcFolder();
    void UpdateDeletedState();
    bool IsDeletedEmpty() const { return m_deletedEmpty != 0; }
    void RemoveFolderUndo(FolderNode* node);
    void RemoveSubtreeUndo(FolderNode* node);
    void ClearFoundList() { m_foundList.clear(); }
    void RemoveFoundIndex(int index);
    std::vector<int>& GetFoundList() { return m_foundList; }

    // Folder records.
    void StoreFolderTree(FolderNode* node);
    bool StoreAncestorRecords(FolderNode* node);
    void StoreSubtreeRecords(FolderNode* node);
    bool StoreDeletedFolders(int dropFlag);
    bool ConfirmStoredFolder();
    const std::vector<FolderNode*>& GetStoredNodes() const { return m_storedNodes; }

    // Settings and folders on disk.
    void ReadSettings();
    void SaveSettings();
    CString GetBaseFolder() const { return m_baseFolder; }
    CString GetContentsFolder() const { return m_contentsFolder; }
    CString GetContentsFolderPath() const { return m_contentsFolder; }
    CString GetTransferFolderPath() const { return m_transferFolder; }
    CString GetPackagePath() const { return m_packageFolder; }
    bool SetBaseFolder(const CString& path);
    bool SetContentsFolder(const CString& path);
    int SetTransferFolderPath(const CString& path) { m_transferFolder = path; return 1; }
    int SetPackagePath(const CString& path) { m_packageFolder = path; return 1; }
    void DeletePendingFiles();
    void DeleteFileIfUnreferenced(const CString& path);
    std::vector<CString>& GetPendingDeletions() { return m_pendingDeletions; }
    int GetEditableTq3() const { return m_editableTq3; }
    int GetDeleteFiles() const { return m_deleteFiles; }

    // Undo.
    CUndoManager& GetUndoManager() { return m_undo; }
    void Undo();

    // Drops, formats and names.
    UINT GetFileClipFormat() const { return m_fileFormat; }
    UINT GetFolderClipFormat() const { return m_folderFormat; }
    UINT GetExportClipFormat() const { return m_exportFormat; }
    void ClearOwnClipboard(COleDataObject* data);
    bool IsFileInFolder(const CString& folderPath, const CString& filePath);
    bool CanDropFiles(COleDataObject* data, int listNumber, FolderNode* target);
    UINT ChooseDropFormat(COleDataObject* data, CString& address, bool pictureFlag);
    bool IsSingleImageHtml(COleDataObject* data, CString& address);
    CString GetUrlFromHtml(COleDataObject* data);

    // Adding, importing and dropping files.
    bool AddFile(const CString& filePath, const CString& folderPath, const CString& name, const CString& address,
                 const CString& title, const CString& keyword, DATE date, bool printed, COleDataObject* thumbnail,
                 bool addAlways, bool refresh, int keyNumber);

    // Backup records and transfer attributes: a record's key number, set only when no other
    // existing file of its folder has it; the files received whole into a backup folder, filed
    // with the numbers the printer gave them.
    bool SetTransferAttribute(int number, const CString& name, const CString& folderPath, int kind);
    int AddBackupFiles(const CString& folderOnDisk, const CString& targetFolderPath);
    bool WriteRecordFields(const CString& filePath, const CString& folderPath, const CString& name,
                           const CString& address, const CString& title, const CString& keyword, DATE date,
                           bool printed, COleDataObject* thumbnail, bool newRecord, int keyNumber);
    int ImportFileRecord(const CString& filePath, const CString& folderPath);
    // The current record's thumbnail: 1 with the bitmap (rebuilt and stored when the file
    // changed since), 2 when the file's shell icon is to be shown, 0 without a database.
    int LoadThumbnail(QImage* bitmap);
    // LoadThumbnail in two steps, for a list that has the thumbnails made elsewhere: what the
    // current record holds (1 a picture, 2 the file's icon, 0 without a database) and whether
    // the file changed since it was stored; then the made picture stored in its place as
    // LoadThumbnail stores it (false when it cannot be fitted or written).
    int ReadStoredThumbnail(QImage* bitmap, bool* stale);
    bool StoreThumbnail(const QImage& picture, QImage* square);
    bool DropDataObject(COleDataObject* data, const CString& address, const CString& title, const CString& keyword,
                        DATE date, bool printed, COleDataObject* thumbnail, std::vector<CString>* added,
                        const CString& folderPath);
    bool GetDropPayload(COleDataObject* data, CString& payloadPath, UINT& format, CString& address);
    bool SaveDropPayload(COleDataObject* data, UINT format, CString& payloadPath);

    // Moving, copying, renaming and deleting.
    bool TransferItems(CString& name, const CString& sourceFolder, const CString& targetFolder, bool copy,
                       bool throughCopy);
    bool RenameFile(const CString& currentName, const CString& newName, const CString& folderPath, const CString& key);
    bool DeleteFileEntry(const CString& name, const CString& folderPath, bool remember);
    bool RestoreSharedFileName(const CString& entryFilePath, const CString& targetFolder, const CString& name);
    FolderNode* NewFolderNode(FolderNode* parent, const CString& name);
    bool RenameFolder(FolderNode* node, const CString& newName, bool numbering, bool undo);
    bool MoveFolder(FolderNode* node, FolderNode* newParent, int undoMode);
    void MoveFolderToDeleted(FolderNode* node);
    void DeleteFolder(FolderNode* node);
    void DeleteChildFolders(FolderNode* node, bool deleteRecords, bool remember);
    void PurgeFolderTree(FolderNode* node) { DeleteChildFolders(node, true, true); }
    void PurgeDeletedFolders() { PurgeFolderTree(&m_deletedRoot); }
    void EmptyDeletedContents();

    // Database check and maintenance.
    void PurgeOrphanRecords(const CString& table, int unused = 0);
    bool OptimizeDatabase();

    // Thumbnails, icons and drag images (no document state).
    bool GetThumbnail(const CString& filePath, int size, QImage* out);
    // GetThumbnail of a picture file, without the editor: -1 when the file is no picture, 0
    // when it could not be scaled, 1 with the thumbnail.
    static int GetPictureThumbnail(const CString& filePath, int size, QImage* out);
    static bool ScaleBitmapPercent(const QImage& source, int percent, QImage* out);
    static bool FitBitmapToSquare(const QImage& source, int side, QImage* out);
    static bool DibToBitmap(const BYTE* block, int length, QImage* out);
    // The bitmap added to the image list with a blank 96 x 96 mask; the new image's index.
    static int AddImageWithBlankMask(CImageList& list, CBitmap* bitmap);
    // The mirror operations of right-to-left windows (platform/ui's).
    static bool MirrorBitmap(CDC* dc, CBitmap& out, const CBitmap& source);
    static int MirrorIcon(CDC* dc, HICON& out, HICON icon);
    static int MakeMirroredImageList(CDC* dc, CImageList& out, const CImageList& list);

    // The fixed roots and the printer sets.
    FolderNode& LibraryRoot() { return m_libraryRoot; }
    FolderNode& UnclassifiedRoot() { return m_unclassifiedRoot; }
    FolderNode& DeletedRoot() { return m_deletedRoot; }
    FolderNode& FindRoot() { return m_findRoot; }
    FolderNode& FilterRoot() { return m_filterRoot; }
    FolderNode& FilterFolder(int i) { return m_filterFolders[std::size_t(i)]; }
    FolderNode& TransferRoot() { return m_transferRoot; }
    FolderNode& PrinterContentsRoot() { return m_printerContentsRoot; }
    PrinterFolderSet& PrinterSet(int i) { return m_printerSets[std::size_t(i)]; }
    int GetPrinterSetCount() const { return m_printerSetCount; }
    bool IsFolderIdUsed(int id) const { return id >= 0 && id < kFolderIdTableSize && m_folderIdUsed[std::size_t(id)]; }

    CContentCtl& GetContentCtl() { return m_contents; }
    CContentCtl& GetFolderCtl() { return m_folderAccess; }

private:
    bool IsFixedRoot(const FolderNode* node) const;
    void MarkFolderIdUsed(int id);
    bool AppendFolderRecord(CContentCtl& ctl, const FolderNode* node);
    bool StoreDeletedSubtree(CContentCtl& ctl, FolderNode* node);
    // The rows of a subtree below the node, in the order the loader reads them.
    void CollectFolderRows(const FolderNode* node, std::vector<FolderRow>& rows) const;
    void FreeNode(FolderNode* node);
    bool DetachChild(FolderNode* parent, FolderNode* child);
    int TransferLimit(const CString& extension);
    bool HalfWidthTitles(int printerId);
    CString DefaultFolderPath() const;
    void UpdateViewsExceptFolders();
    bool UndoEntry(const CUndoBuf& entry, int& wants, FolderNode*& hint);
    friend class CUndoList;

    std::vector<int> m_foundList;
    FolderNode m_findRoot;
    FolderNode m_libraryRoot;
    FolderNode m_deletedRoot;
    FolderNode m_unclassifiedRoot;
    FolderNode m_filterRoot;
    std::array<FolderNode, 3> m_filterFolders;
    FolderNode m_transferRoot;
    FolderNode m_printerContentsRoot;
    std::unique_ptr<std::array<PrinterFolderSet, kMaxPrinterSets>> m_printerSetStore;
    PrinterFolderSet* m_printerSets = nullptr;
    int m_printerSetCount = 0;
    bool m_transferBuilt = false;
    int m_deletedEmpty = 1;
    CUndoManager m_undo;
    CContentCtl m_contents;
    CContentCtl m_folderAccess;
    std::vector<FolderNode*> m_storedNodes;
    std::vector<char> m_folderIdUsed;
    std::unordered_map<int, CString> m_idToPath;

    // Settings.
    int m_editableTq3 = 0;
    int m_recycleMode = 0;
    int m_recycleDays = 10;
    int m_recycleSize = 100;
    int m_recycleDelete = 0;
    std::vector<CString> m_pendingDeletions;
    int m_recyclePercent = 50;
    int m_deleteFiles = 1;
    CString m_baseFolder;
    CString m_contentsFolder;
    CString m_transferFolder;
    CString m_packageFolder;

    // Formats.
    UINT m_fileFormat = 0;
    UINT m_folderFormat = 0;
    UINT m_exportFormat = 0;

    // Opening and imports.
    int m_libraryOpen = 0;
    std::vector<int> m_importIdMap;
    CString m_firstImported;
    CString m_importedRoot;
    BOOL m_modified = FALSE;
};

} // namespace vx::contents
