// Package files (.tql) of the label library: a folder with its subfolders, its records and the
// files themselves written into a contents database of their own, read back into another
// library; and the backup of a printer's files into a dated backup folder.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/datetime.h"
#include "vx/base/types.h"
#include "vx/contents/contentctl.h"
#include "vx/contents/shelverlinks.h"

#include <functional>
#include <vector>

namespace vx::contents {
class CShelverDoc;
class CPrinterCmb;
struct FolderNode;
} // namespace vx::contents

// Command ids.
constexpr UINT ID_BACKUP_FROM_PRINTER = 10101;
constexpr UINT ID_IMPORT_PACKAGE = 10103;
constexpr UINT ID_EXPORT_PACKAGE = 10104;

// String and message ids.
constexpr UINT IDP_BACKUP_ASK = 10301;
constexpr UINT IDP_PACKAGE_READ_FAILED = 10310;
constexpr UINT IDP_PACKAGE_WRITE_FAILED = 10311;
constexpr UINT IDP_PACKAGE_UNKNOWN_PRINTER = 10317;
constexpr UINT IDS_PACKAGE_FILTER = 3562;
constexpr UINT IDS_BACKUP_SUBFOLDER = 10403;

// The import's choice when a package file meets a library file of the same name and time.
enum ImportChoice : int {
    kImportReplace = 0,
    kImportReplaceOlder = 1,
    kImportSkip = 2,
    kImportAdd = 3,
};

// The frame's command handlers (10104, 10103, 10101) and their enabling rules.
void OnExportPackage();
void OnImportPackage();
void OnBackupFromPrinter();
bool CanExportPackage();
bool CanBackupFromPrinter();

// The work of the commands on a document; the windows (folder tree, file list) are reached
// through the application and may be absent.
bool ExportPackage(vx::contents::CShelverDoc& doc, vx::contents::FolderNode* folder, const CString& packagePath);
// rememberedFolder: the folder tree's folder to return to on failure.
bool ImportPackage(vx::contents::CShelverDoc& doc, const CString& packagePath, const CString& rememberedFolder);
// Writes one package record (values in column order) into the main database: appended with a
// unique name (addNew) or written over the record numbered existingIndex.
bool ImportPackageRecord(vx::contents::CShelverDoc& doc, int folderId, const CString& name, const CString& title,
                         const CString& filePath, vx::contents::ContentRecord values, int existingIndex, bool addNew,
                         bool librarySide);
// Backs the printer's files up into a dated folder on disk and a new folder of the printer's
// backup folder; the new library folder's path, empty when nothing was made.
CString BackupPrinterFiles(vx::contents::CShelverDoc& doc, const std::vector<vx::contents::TransferFileItem>& items,
                           WORD printerId, const SYSTEMTIME& now);
// The folder on disk of a backup: transfer folder / string 10403 / "%x" of the printer id /
// the local time as "%04d%02d%02d%02d%02d%02d".
CString BackupFolderOnDisk(const vx::contents::CShelverDoc& doc, WORD printerId, const SYSTEMTIME& now);
// A restored file's name: the name part of a package's FILEPATH, empty when it is not a plain
// name ("", "." or "..").
CString RestoredFileName(const CString& packageFilePath);

// What asks the synchronised import choice: true with the choice, false when cancelled. The
// program's default runs the synchronised import dialog; tests answer it.
using ImportChoicePrompt = std::function<bool(int& choice)>;
void SetImportChoicePrompt(ImportChoicePrompt prompt);
// The tool bar's printer combo box, which an import of another printer's folder resets to all
// printers (the frame sets it when it has made the bar).
void SetPackagePrinterCombo(vx::contents::CPrinterCmb* combo);
