/*
 * Exports a folder of the library into a package file, imports such a package back, and copies
 * files from the printer into a dated backup folder. Packages are read and written through the
 * document's folder control and the library's own records through its content control. Both
 * controls are shared, so the code closes one recordset before it opens the next. An import merges
 * the package's folder tables first, because placing a record depends on the id map; then it
 * restores a record's file to disk, looks for clashes and writes the record. The command handlers
 * at the end check the selection, ask the user and call these operations.
 */
#include "vx/archive/package.h"

#include "vx/archive/folderview.h"
#include "vx/archive/mainfrm.h"
#include "vx/archive/progressdlg.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/shelverview.h"
#include "vx/base/file.h"
#include "vx/base/pathnames.h"
#include "vx/contents/helpers.h"
#include "vx/contents/printers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/data/libraryschema.h"
#include "vx/libtransfer/transfer.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/cursor.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstring>
#include <set>

using namespace vx::contents;
namespace data = vx::data;

namespace {

// Returning a reference to the local static lets the setter replace the prompt. Until one is set,
// the import falls back to the dialog.
ImportChoicePrompt& ChoicePrompt()
{
    static ImportChoicePrompt prompt;
    return prompt;
}

// Holds a borrowed pointer, null until set. The combo must be unset here before it is destroyed,
// because an import calls through the pointer.
CPrinterCmb*& PrinterCombo()
{
    static CPrinterCmb* combo = nullptr;
    return combo;
}

// False means the user gave no answer, and the caller then cancels the whole import.
bool AskImportChoice(int& choice)
{
    if (ChoicePrompt())
        return ChoicePrompt()(choice);
    return RunSyncImportDialog(choice) == IDOK;
}

CString LoadText(UINT id) { return vx::LoadStringOrEmpty(id); }

// The file filter of a package dialog: string 3562 followed by "||".
CString PackageFilter() { return LoadText(IDS_PACKAGE_FILTER) + u"||"; }

// Anything that is not one of the listed integer types, such as an empty field or a text, yields
// the fallback. Callers reading a folder id that may be missing pass -1, since 0 lies inside the
// valid range.
int AsInt(const Variant& v, int fallback = 0)
{
    switch (v.vt()) {
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        return int(v.AsInt64());
    default:
        return fallback;
    }
}

CString AsText(const Variant& v) { return v.vt() == VT_BSTR ? CString(v.AsString()) : CString(); }

// A field without a date counts as 0.0, so two records that both lack a time compare as equal in
// the clash test.
double AsDate(const Variant& v) { return v.vt() == VT_DATE || v.vt() == VT_R8 ? v.AsDouble() : 0.0; }

// A package folder id as the library's folder: the merge's map, else a library root, a
// printer's settings or backup root of that id. Null when the package has no place here.
FolderNode* MapFolder(CShelverDoc& doc, int packageId)
{
    // The range check has to come first, because the id is used directly as an index into the map.
    if (packageId < 0 || packageId >= kFolderIdTableSize)
        return nullptr;
    // Zero in the map means that the merge gave this package id no folder.
    const int mapped = doc.GetImportIdMap()[std::size_t(packageId)];
    if (mapped != 0)
        return doc.GetFolderById(mapped);
    FolderNode* node = doc.GetFolderById(packageId);
    if (!node)
        return nullptr;
    // An unmapped id is accepted only for the fixed folders. For an ordinary folder the same
    // number could belong to something unrelated in this library.
    if (node == &doc.LibraryRoot() || node == &doc.UnclassifiedRoot() || doc.IsPrinterConfigFolder(node) ||
        doc.IsPrinterBackupFolder(node))
        return node;
    return nullptr;
}

void ReselectFolder(const CString& path)
{
    if (CFolderView* view = GetFolderView())
        view->SelectFolderByPath(path);
}

void RefillList()
{
    if (CShelverView* list = GetShelverView())
        list->RefreshItems(-1, true, true);
}

// The recordset goes first, then the package database it reads from.
void ClosePackage(CShelverDoc& doc)
{
    doc.GetFolderCtl().CloseRecordset();
    doc.GetFolderCtl().Close();
}

// The library's record with the INDEX, current in the open recordset.
bool MoveToIndex(CContentCtl& main, int index)
{
    // The search starts from the first record, wherever the recordset stood before.
    if (main.GetRecordCount() == 0 || !main.MoveFirst())
        return false;
    return main.FindNumber(u"INDEX", index) != 0;
}

// Opens the main database's records the package record is compared with: the target folder's
// on the transfer side, the whole library table on the library side.
bool OpenTargetRecords(CContentCtl& main, const CString& targetPath, bool librarySide)
{
    main.CloseRecordset();
    // On the library side a record that now sits in another folder is still found, because the
    // whole table is open. On the transfer side only the target folder counts.
    if (librarySide)
        return main.OpenTable(data::kContentsLibraryTable, false) != 0;
    return main.OpenFolder(targetPath, false) != 0;
}

// Whether another file of the open folder holds the record's key number (of the same data kind
// when the printer counts numbers per kind): an added record must not share it.
bool KeyTakenInFolder(CContentCtl& main, const ContentRecord& values)
{
    const int key = AsInt(values[data::kContentsTransAtr]);
    // A number of zero or less stands for no key, so it cannot be taken.
    if (key <= 0 || main.GetRecordCount() == 0 || !main.MoveFirst())
        return false;
    ILibraryConverter* converter = GetShelverLinks().converter;
    // Without a converter perKind is false, and the later short-circuit tests then keep the null
    // pointer from being used.
    const bool perKind = converter && converter->QueryInfo(5, 0, 0) != 0;
    const int kind = perKind ? converter->CheckTransferFile(AsText(values[data::kContentsFilePath])) : 0;
    bool taken = false;
    // The loop moves the current record, and moves once more after a match. Callers cannot count
    // on the position afterwards.
    for (; !taken && !main.IsEOF(); main.MoveNext()) {
        Variant number, path;
        main.GetFieldValue(data::kContentsTransAtr, number);
        main.GetFieldValue(data::kContentsFilePath, path);
        taken = AsInt(number) == key && (!perKind || converter->CheckTransferFile(AsText(path)) == kind);
    }
    return taken;
}

// Holds what one import must remember from record to record: the user's answer, whether anything
// was stored and whether to end early. A false result from a step ends the run as failed or
// cancelled. A true result with m_stop set also ends it, but Run then finishes normally and
// reports success.
class ImportRun {
public:
    ImportRun(CShelverDoc& doc, const CString& remembered) : m_doc(doc), m_remembered(remembered) {}
    bool Run(const CString& packagePath);

private:
    bool ImportTable(const char16_t* table);
    bool ImportRecord(const char16_t* table);
    void Fail(UINT message);
    void FailMapping(const char16_t* table);

    CShelverDoc& m_doc;
    CString m_remembered;
    // Set once a record has been written. From then on a failure leaves the view where the import
    // put it, and records already written stay in the library.
    bool m_imported = false;
    // The question is put at the first clash only, and the answer in m_choice serves for the later
    // ones.
    bool m_asked = false;
    int m_choice = kImportReplace;
    // Set at the first record that is restored, so the view moves to the imported contents once
    // per run.
    bool m_firstDone = false;
    bool m_stop = false;
};

// Closes both databases before the message box appears, so neither is held open while the user
// reads it.
void ImportRun::Fail(UINT message)
{
    if (!m_imported) {
        ReselectFolder(m_remembered);
        RefillList();
    }
    m_doc.GetContentCtl().CloseRecordset();
    ClosePackage(m_doc);
    RtlMessageBoxId(message, MB_OK | MB_ICONERROR);
}

void ImportRun::FailMapping(const char16_t* table)
{
    if (!m_imported)
        ReselectFolder(m_remembered);
    m_doc.GetContentCtl().CloseRecordset();
    ClosePackage(m_doc);
    // Compares the text of the table names, not the pointers. A transfer record without a place is
    // reported as an unknown printer, a library record as an unreadable package.
    const bool transfer = std::u16string_view(table) == data::kContentsTransferTable;
    RtlMessageBoxId(transfer ? IDP_PACKAGE_UNKNOWN_PRINTER : IDP_PACKAGE_READ_FAILED, MB_OK | MB_ICONERROR);
}

bool ImportRun::Run(const CString& packagePath)
{
    if (packagePath.IsEmpty() || !FileExists(packagePath)) {
        ReselectFolder(m_remembered);
        RtlMessageBoxId(IDP_PACKAGE_READ_FAILED, MB_OK | MB_ICONERROR);
        return false;
    }
    // The merge must precede the tables below, because MapFolder reads the id map.
    if (!m_doc.MergeFolderTables(packagePath)) {
        ClosePackage(m_doc);
        return false;
    }
    if (CFolderView* view = GetFolderView())
        view->RefreshTree(TRUE);
    // Undo steps from before the merge are dropped, so none can be applied to the library as the
    // import leaves it.
    m_doc.GetUndoManager().RemoveAll();
    // The library side comes first. If it sets m_stop, the transfer side is not read at all.
    for (const char16_t* table : {data::kContentsLibraryTable, data::kContentsTransferTable}) {
        if (!ImportTable(table))
            return false;
        if (m_stop)
            break;
    }
    ClosePackage(m_doc);
    RefillList();
    return true;
}

bool ImportRun::ImportTable(const char16_t* table)
{
    // Files are restored into this folder, so it is created before the first one is written.
    CreateFolderTree(m_doc.GetContentsFolderPath().GetString());
    CContentCtl& package = m_doc.GetFolderCtl();
    if (!package.OpenTable(table, false)) {
        // A package without the table holds nothing of that side.
        return true;
    }
    const long count = package.GetRecordCount();
    // Every record's folder must have its place before any file is restored.
    if (count > 0 && package.MoveFirst()) {
        for (long i = 0; i < count && !package.IsEOF(); ++i) {
            Variant id;
            package.GetFieldValue(data::kContentsFolderId, id);
            // A missing id becomes -1 and so falls out of range, instead of passing as folder 0.
            const int folderId = AsInt(id, -1);
            // Records ahead of the bad id are still imported. With ids 5, 7, -1, 9 and places for
            // 5 and 7, this pass checks two records and stops; the second pass imports those two
            // and ends at -1, so 9 is not reached.
            if (folderId < 0 || folderId >= kFolderIdTableSize)
                break; // the second pass ends here
            if (!MapFolder(m_doc, folderId)) {
                FailMapping(table);
                return false;
            }
            package.MoveNext();
        }
    }
    // The checking pass left the recordset further on, so the second pass rewinds it.
    if (count > 0 && package.MoveFirst()) {
        for (long i = 0; i < count && !package.IsEOF(); ++i) {
            if (!ImportRecord(table))
                return false;
            // The package's recordset is still open here; Run closes it together with the package.
            if (m_stop)
                return true;
            m_doc.GetContentCtl().CloseRecordset();
            package.MoveNext();
        }
    }
    package.CloseRecordset();
    return true;
}

// Takes the package's current record through the import: find its folder, restore its file,
// collect clashing records, then add, skip or replace. The package must stay on this record until
// the file data is restored. The file is written before any record refers to it, so the paths that
// end up not using it delete it again.
bool ImportRun::ImportRecord(const char16_t* table)
{
    CContentCtl& package = m_doc.GetFolderCtl();
    CContentCtl& main = m_doc.GetContentCtl();
    ContentRecord values;
    package.GetRecordValues(values);
    const CString filePath = AsText(values[data::kContentsFilePath]);
    const CString vname = AsText(values[data::kContentsVFileName]);
    const CString title = AsText(values[data::kContentsTitle]);
    const int packageId = AsInt(values[data::kContentsFolderId], -1);

    // Out of range: the import ends, before anything of this record is restored.
    if (packageId < 0 || packageId >= kFolderIdTableSize) {
        m_stop = true;
        return true;
    }
    FolderNode* target = MapFolder(m_doc, packageId);
    if (!target) {
        FailMapping(table);
        return false;
    }
    // Only the last part of the stored path is used; the folder it had where the package was made
    // plays no role.
    const CString name = RestoredFileName(filePath);
    if (name.IsEmpty()) {
        Fail(IDP_PACKAGE_READ_FAILED);
        return false;
    }
    CString restored = m_doc.GetContentsFolderPath() + u"/" + name;
    // The numbering may change the path, so everything below uses restored and not name.
    vx::xfer::MakeNumberedPath(restored, restored);
    if (!package.RestoreFileData(restored)) {
        Fail(IDP_PACKAGE_READ_FAILED);
        return false;
    }

    const CString targetPath = m_doc.GetFolderPath(target);
    // Side 0 is the library side; any other value is handled as the transfer side.
    const bool librarySide = m_doc.GetFolderSide(target) == 0;
    if (!m_firstDone) {
        m_firstDone = true;
        CString first = m_doc.GetFirstImportedLocation();
        if (first.IsEmpty())
            first = m_doc.GetFolderPath(m_doc.GetRootOrSelf(target));
        const int printerId = m_doc.GetFolderPrinterId(target);
        const ShelverLinks& links = GetShelverLinks();
        const int current = links.printers ? links.printers->GetCurrentPrinterId() : 0;
        // The combo goes to its first entry only if the folder belongs to a printer other than the
        // current one. This happens before the folder is selected below.
        if (printerId != 0 && printerId != current && PrinterCombo() && PrinterCombo()->GetCurSel() >= 0)
            PrinterCombo()->SelectPrinter(0);
        ReselectFolder(first);
    }

    if (!OpenTargetRecords(main, targetPath, librarySide)) {
        Fail(IDP_PACKAGE_READ_FAILED);
        return false;
    }
    // The matching indexes are gathered first and visited afterwards, because reading the records
    // one by one moves the current position.
    std::vector<int> indexes;
    if (main.GetRecordCount() > 0 && main.MoveFirst())
        main.CollectIndexes(u"VFILENAME", vname, indexes);

    // The clashing records: the same name and the same time, outside the deleted contents.
    const double time = AsDate(values[data::kContentsTime]);
    std::vector<std::pair<int, CString>> clashes; // INDEX and FILEPATH
    for (int index : indexes) {
        if (!MoveToIndex(main, index))
            continue;
        Variant t, folder, path;
        main.GetFieldValue(data::kContentsTime, t);
        main.GetFieldValue(data::kContentsFolderId, folder);
        main.GetFieldValue(data::kContentsFilePath, path);
        // A library record lying in the deleted contents is no clash, so importing the same file
        // again adds a new record.
        if (librarySide && m_doc.IsDeletedFolderId(AsInt(folder)))
            continue;
        // The times must be exactly equal. A package record "A" of 10:00 clashes with a library
        // "A" of 10:00; against an "A" of 10:01 it does not, and is added as a new record.
        if (AsDate(t) == time)
            clashes.emplace_back(index, AsText(path));
    }
    main.CloseRecordset();

    if (clashes.empty()) {
        if (!ImportPackageRecord(m_doc, target->folderId, vname, title, restored, values, 0, true, librarySide))
            return false;
        m_imported = true;
        return true;
    }
    if (!m_asked) {
        m_asked = true;
        int choice = kImportReplace;
        // Cancelling returns false straight through Run, so both databases are closed here, and
        // the restored file is deleted because no record uses it yet.
        if (!AskImportChoice(choice)) {
            main.CloseRecordset();
            ClosePackage(m_doc);
            DeleteFileW(restored.GetString());
            m_stop = true;
            return false;
        }
        m_choice = choice;
    }
    switch (m_choice) {
    case kImportSkip:
        DeleteFileW(restored.GetString());
        return true;
    // Adds a second record next to the clashing one; ImportPackageRecord picks a name for it.
    case kImportAdd:
        if (!ImportPackageRecord(m_doc, target->folderId, vname, title, restored, values, 0, true, librarySide))
            return false;
        m_imported = true;
        return true;
    default:
        break;
    }
    std::vector<CString> oldPaths;
    bool replacedAny = false;
    bool lastNewer = false;
    // Every clashing record that is not kept is rewritten in place, and all of them then point to
    // the one restored file.
    for (const auto& [index, oldPath] : clashes) {
        // A comparison result of 1 keeps the existing record. The test reads the restored file's
        // time, which is one reason it is already on disk.
        lastNewer = m_choice == kImportReplaceOlder && vx::xfer::CompareFileTimes(oldPath, restored) == 1;
        if (lastNewer)
            continue;
        // The library side keeps the record's folder and name; the transfer side takes the
        // package's name and title.
        CString keptName = vname;
        int keptFolder = target->folderId;
        CString keptTitle = librarySide ? CString() : title;
        if (librarySide) {
            main.OpenTable(data::kContentsLibraryTable, false);
            if (MoveToIndex(main, index)) {
                Variant n, f;
                main.GetFieldValue(data::kContentsVFileName, n);
                main.GetFieldValue(data::kContentsFolderId, f);
                keptName = AsText(n);
                keptFolder = AsInt(f, keptFolder);
            }
            main.CloseRecordset();
        }
        // The replaced record loses its key number: the printer's numbering of the package's
        // copy is not this library's.
        ContentRecord replaced = values;
        // Only the copy loses the number. The original values keep theirs for the record that may
        // be added to the target folder below.
        replaced[data::kContentsTransAtr] = Variant::I4(0);
        if (!ImportPackageRecord(m_doc, keptFolder, keptName, keptTitle, restored, replaced, index, false, librarySide))
            return false;
        m_imported = true;
        replacedAny = true;
        // When the record already pointed to the restored path, that file is now its data and must
        // not be queued for deletion.
        if (oldPath != restored)
            oldPaths.push_back(oldPath);
    }
    // Suppose the package puts "A" in folder 7 and the clashing "A" sits in folder 12. The loop
    // has rewritten the record in 12, where it stays; if folder 7 holds no "A", it now receives a
    // record of its own with the same file.
    if (librarySide && !lastNewer) {
        // The target folder itself gets the package's record when it holds none of that name.
        const bool held = main.OpenFolder(targetPath, false) && main.GetRecordCount() > 0 && main.MoveFirst() &&
                          main.FindByVFileName(vname);
        main.CloseRecordset();
        if (!held) {
            if (!ImportPackageRecord(m_doc, target->folderId, vname, CString(), restored, values, 0, true, librarySide))
                return false;
            m_imported = true;
            replacedAny = true;
        }
    }
    // If no record was written, nothing refers to the restored file.
    if (!replacedAny)
        DeleteFileW(restored.GetString());
    // Old files are handled after all the records are rewritten, since several clashing records
    // may have shared one path.
    for (const CString& old : oldPaths)
        m_doc.DeleteFileIfUnreferenced(old);
    return true;
}

} // namespace

void SetImportChoicePrompt(ImportChoicePrompt prompt) { ChoicePrompt() = std::move(prompt); }

// The pointer is stored without taking ownership; null turns off the printer switch during an
// import.
void SetPackagePrinterCombo(CPrinterCmb* combo) { PrinterCombo() = combo; }

// An empty result means the path names no usable file, as with a path ending in "..", and
// ImportRecord then fails the import.
CString RestoredFileName(const CString& packageFilePath)
{
    CString name = GetFileNamePart(packageFilePath);
    if (name.IsEmpty() || name == u"." || name == u"..")
        return CString();
    return name;
}

// ---- export -----------------------------------------------------------------------------------

bool ExportPackage(CShelverDoc& doc, FolderNode* folder, const CString& packagePath)
{
    // Returns true only if every folder could be opened and every record was stored with its file
    // data. A null folder is refused without a message.
    if (!folder)
        return false;
    CWaitCursor wait;
    // An existing file is removed first, so the package starts empty and holds no records from an
    // earlier export.
    if (FileExists(packagePath) && !DeleteFileW(packagePath.GetString())) {
        RtlMessageBoxId(IDP_PACKAGE_WRITE_FAILED, MB_OK | MB_ICONERROR);
        return false;
    }
    CContentCtl& package = doc.GetFolderCtl();
    package.Close();
    if (!package.CreateAndOpen(packagePath) || !package.CreateContentsTransferTable() ||
        !package.CreateFolderLibraryTable() || !package.CreateFolderTransferTable()) {
        package.Close();
        RtlMessageBoxId(IDP_PACKAGE_WRITE_FAILED, MB_OK | MB_ICONERROR);
        return false;
    }
    // Must run before GetStoredNodes, which supplies the folders whose files are copied.
    doc.StoreFolderTree(folder);
    // The exported folder's side decides the one contents table that receives the records of all
    // the folders.
    const bool librarySide = doc.GetFolderSide(folder) == 0;
    const char16_t* table = librarySide ? data::kContentsLibraryTable : data::kContentsTransferTable;
    bool ok = package.OpenTable(table, false) != 0;
    CContentCtl& main = doc.GetContentCtl();
    // The folder rows leave out the side's roots ("~UnclassifiedFolder", a printer's settings
    // and backup folders, which every library has); their files go into the package all the same.
    std::vector<FolderNode*> folders = doc.GetStoredNodes();
    bool complete = true;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.insert(folders.begin(), folder);
    for (FolderNode* node : folders) {
        if (!ok)
            break;
        // A folder that does not open makes the export incomplete but does not stop it; a record
        // that cannot be added ends the loop.
        if (!main.OpenFolder(doc.GetFolderPath(node), false)) {
            complete = false;
            continue;
        }
        const long n = main.GetRecordCount();
        if (n > 0 && main.MoveFirst()) {
            for (long i = 0; i < n && !main.IsEOF(); ++i) {
                ContentRecord values;
                main.GetRecordValues(values);
                // The copied values carry no file data; StoreFileData supplies it after the record
                // exists.
                values[data::kContentsFileData] = Variant();
                // The record is updated twice: here to create it, and again after its file data is
                // set.
                if (!package.AddRecord(values, true) || !package.Update()) {
                    ok = false;
                    break;
                }
                // A file that cannot be read leaves its record without data (the import then
                // refuses that record, not the package), and the user is told.
                if (!package.StoreFileData())
                    complete = false;
                package.Update();
                main.MoveNext();
            }
        }
        main.CloseRecordset();
    }
    package.CloseRecordset();
    package.Close();
    if (!ok || !complete)
        RtlMessageBoxId(IDP_PACKAGE_WRITE_FAILED, MB_OK | MB_ICONERROR);
    return ok && complete;
}

// ---- import -----------------------------------------------------------------------------------

bool ImportPackage(CShelverDoc& doc, const CString& packagePath, const CString& rememberedFolder)
{
    CWaitCursor wait;
    // A new object per import means the clash question is asked afresh each time.
    ImportRun run(doc, rememberedFolder);
    return run.Run(packagePath);
}

// Writes one record into the main database. With addNew it appends under a name made unique;
// otherwise it overwrites the record with existingIndex and keeps the name it is given. The values
// are taken by copy, so the caller's record stays unchanged. It opens and closes the content
// control's recordset itself, so a caller loses any recordset it had open there.
bool ImportPackageRecord(CShelverDoc& doc, int folderId, const CString& name, const CString& title,
                         const CString& filePath, ContentRecord values, int existingIndex, bool addNew, bool librarySide)
{
    values[data::kContentsFolderId] = Variant::I4(folderId);
    // The path stored in the package is replaced by that of the file restored here.
    values[data::kContentsFilePath] = Variant::Bstr(std::u16string(filePath.View()));
    CContentCtl& main = doc.GetContentCtl();
    main.CloseRecordset();
    const CString folderPath = doc.GetFolderPathById(folderId);
    CString finalName = name;
    if (addNew) {
        if (librarySide) {
            // The library side looks for a free name by folder id and time, the transfer side by
            // folder path and extension.
            finalName = main.GetUniqueTitle(name, folderId, AsDate(values[data::kContentsTime]));
        } else {
            const CString extension = GetFileExtensionWithDot(name);
            finalName = main.GetUniqueFileName(folderPath, name, extension, false);
        }
        main.CloseRecordset();
        // If no name comes back, the requested one is used as it is.
        if (finalName.IsEmpty())
            finalName = name;
    }
    const bool opened = librarySide ? main.OpenTable(data::kContentsLibraryTable, false) != 0
                                    : main.OpenFolder(folderPath, false) != 0;
    if (!opened)
        return false;
    if (!addNew && !MoveToIndex(main, existingIndex)) {
        main.CloseRecordset();
        return false;
    }
    // Runs only when adding, because the search moves the current record. A replacement depends on
    // the position that MoveToIndex has just set.
    if (addNew && !librarySide && KeyTakenInFolder(main, values))
        values[data::kContentsTransAtr] = Variant::I4(0);
    values[data::kContentsVFileName] = Variant::Bstr(std::u16string(finalName.View()));
    values[data::kContentsTitle] = Variant::Bstr(std::u16string(title.View()));
    if (!main.AddRecord(values, addNew) || !main.Update()) {
        main.CloseRecordset();
        ClosePackage(doc);
        RtlMessageBoxId(IDP_PACKAGE_READ_FAILED, MB_OK | MB_ICONERROR);
        return false;
    }
    main.CloseRecordset();
    return true;
}

// ---- backup from the printer ------------------------------------------------------------------

CString BackupFolderOnDisk(const CShelverDoc& doc, WORD printerId, const SYSTEMTIME& now)
{
    CString path;
    // The printer id is written in hexadecimal without padding, the time as fourteen digits. Id
    // 0x2030 on 5 March 2024 at 14:07:09 ends in "2030/20240305140709", so backups taken in
    // different seconds get separate folders.
    path.Format(u"%s/%s/%x/%04d%02d%02d%02d%02d%02d", doc.GetTransferFolderPath().GetString(),
                LoadText(IDS_BACKUP_SUBFOLDER).GetString(), unsigned(printerId), int(now.wYear), int(now.wMonth),
                int(now.wDay), int(now.wHour), int(now.wMinute), int(now.wSecond));
    return path;
}

// Receives the given files into a new folder on disk, then enters them in a matching library
// folder. Returns that library folder's path, not the one on disk, and an empty string if either
// folder cannot be made.
CString BackupPrinterFiles(CShelverDoc& doc, const std::vector<TransferFileItem>& items, WORD printerId,
                           const SYSTEMTIME& now)
{
    std::vector<vx::xfer::tagFILELISTITEM> list;
    for (const TransferFileItem& item : items) {
        vx::xfer::tagFILELISTITEM entry;
        // At most 259 bytes, never half a double-byte character.
        const std::string name = CutAnsiBytes(vx::ToAnsi(item.fileName.View()), 259);
        std::memcpy(entry.szFileName, name.data(), name.size());
        std::memcpy(entry.header, item.header.data(), sizeof entry.header);
        list.push_back(entry);
    }
    const CString disk = BackupFolderOnDisk(doc, printerId, now);
    // A failed creation is accepted when the folder is already there.
    if (!CreateFolderTree(disk.GetString()) && !FileExists(disk))
        return CString();
    doc.OpenLibrary();
    doc.UpdateAllViews(nullptr);
    FolderNode* folder = nullptr;
    // With a folder view the view creates the library folder; without one it is created directly
    // under the document's backup folder, if there is one.
    if (CFolderView* view = GetFolderView()) {
        DATE when = 0;
        SystemTimeToVariantTime(&now, &when);
        folder = view->NewBackupFolder(when);
    } else if (FolderNode* backup = doc.FindBackupFolder()) {
        CString name;
        // For 5 March 2024 at 14:07:09 the name is "2024-03-05 14.07.09".
        name.Format(u"%04d-%02d-%02d %02d.%02d.%02d", int(now.wYear), int(now.wMonth), int(now.wDay), int(now.wHour),
                    int(now.wMinute), int(now.wSecond));
        folder = doc.NewFolderNode(backup, name);
    }
    if (!folder)
        return CString();
    const CString folderPath = doc.GetFolderPath(folder);
    // The transfer must fill the disk folder before AddBackupFiles is given it.
    vx::xfer::BackupFromPrinter(disk, list);
    doc.AddBackupFiles(disk, folderPath);
    RefillList();
    return folderPath;
}

// ---- the frame's commands ---------------------------------------------------------------------

bool CanExportPackage()
{
    CShelverDoc* doc = GetShelverDoc();
    CFolderView* view = GetFolderView();
    FolderNode* folder = view ? view->GetSelectedFolder() : nullptr;
    if (!doc || !folder)
        return false;
    const int kind = doc->GetFolderKind(folder);
    // Inside a printer's backups a single backup can be exported, but not the backup root itself.
    return kind == kKindUnclassified || kind == kKindPrinterConfig ||
           (kind == kKindPrinterBackup && !doc->IsPrinterBackupFolder(folder));
}

bool CanBackupFromPrinter()
{
    CShelverDoc* doc = GetShelverDoc();
    CFolderView* view = GetFolderView();
    CShelverView* list = GetShelverView();
    if (!doc || !view || !list || !vx::xfer::GetTransferManager().HasTransferPrinters())
        return false;
    FolderNode* folder = view->GetSelectedFolder();
    // Compares node addresses, so only the printer contents root itself qualifies; having no
    // selection fails here too.
    if (folder != &doc->PrinterContentsRoot())
        return false;
    // A network printer sends no files back: nothing would be received.
    return !list->GetSelectedPrinterFiles().empty() && !list->IsNetworkPrinter();
}

void OnExportPackage()
{
    CShelverDoc* doc = GetShelverDoc();
    CFolderView* view = GetFolderView();
    // Checks the conditions again, so the command does nothing if it is run while export is not
    // possible.
    if (!doc || !view || !CanExportPackage())
        return;
    CWaitCursor wait;
    const CString filter = PackageFilter();
    CFileDialog dialog(FALSE, u"*.tql", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.GetString(),
                       GetMainFrame());
    if (dialog.DoModal() != IDOK)
        return;
    ExportPackage(*doc, view->GetSelectedFolder(), dialog.GetPathName());
}

void OnImportPackage()
{
    CShelverDoc* doc = GetShelverDoc();
    if (!doc)
        return;
    CWaitCursor wait;
    CFolderView* view = GetFolderView();
    // Read before the merge rebuilds the tree, so that a failed import can return to this folder.
    const CString remembered = view ? view->GetSelectedFolderPath() : CString();
    const CString filter = PackageFilter();
    CFileDialog dialog(TRUE, u"*.*", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                       filter.GetString(), GetMainFrame());
    if (dialog.DoModal() != IDOK)
        return;
    ImportPackage(*doc, dialog.GetPathName(), remembered);
}

void OnBackupFromPrinter()
{
    CShelverDoc* doc = GetShelverDoc();
    CShelverView* list = GetShelverView();
    if (!doc || !list || !CanBackupFromPrinter())
        return;
    if (RtlMessageBoxId(IDP_BACKUP_ASK, MB_OKCANCEL) != IDOK)
        return;
    // The time is read once, after the user agrees, and names both the disk folder and the library
    // folder.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    BackupPrinterFiles(*doc, list->GetSelectedPrinterFiles(), vx::xfer::GetTransferPrinterId(), now);
}
