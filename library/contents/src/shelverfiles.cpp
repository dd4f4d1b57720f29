// The library document's file records: filing one file, importing, dropping and pasting,
// moving, copying, renaming and deleting records and folders, pending deletions, and the
// clean-up of records whose files or folders are gone.
#include "vx/contents/shelverdoc.h"

#include "internal.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/base/locale.h"
#include "vx/base/pathnames.h"
#include "vx/contents/helpers.h"
#include "vx/data/libraryschema.h"
#include "vx/data/variant.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/thumbnail.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/ui/view.h"

#include <QtGui/QImage>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace vx::contents {

using vx::data::Variant;
namespace data = vx::data;
namespace fs = std::filesystem;

namespace {

// With the closing null this makes a buffer of 260 characters; DroppedFiles sizes its name buffer
// by it.
constexpr int kMaxPathChars = 259;

std::string Native(const CString& path) { return vx::NativePath(path.View()); }

// The list holds extensions without the dot, and case is ignored: "a.LBX" matches "lbx".
bool HasExtension(const CString& path, std::initializer_list<const char16_t*> list)
{
    const CString ext = GetFileExtension(path);
    for (const char16_t* e : list)
        if (ext.CompareNoCase(e) == 0)
            return true;
    return false;
}

// May be null when no converter was linked, so its results are tested before each use.
ILibraryConverter* Converter() { return GetShelverLinks().converter; }

bool IsI4(const Variant& v) { return v.vt() == VT_I4; }

// A null column or one of another type gives an empty text, so callers cannot tell it from a
// stored empty one.
CString TextOf(const Variant& v) { return v.vt() == VT_BSTR ? CString(v.AsString()) : CString(); }

// The lexical form of a native path with "." and ".." resolved.
fs::path Resolved(const CString& path) { return fs::path(Native(path)).lexically_normal(); }

// Whether the file lies inside the folder (or below it), both taken with ".." resolved; "/x/Lib"
// is not the folder of "/x/Library2/a.bmp".
bool IsInsideFolder(const CString& file, const CString& folder)
{
    if (file.IsEmpty() || folder.IsEmpty())
        return false;
    const fs::path f = Resolved(file);
    fs::path d = Resolved(folder);
    // A folder written as "/x/Lib/" ends in an empty component. Without this step that component
    // would be compared with the file's name, and no file would count as inside.
    if (!d.has_filename())
        d = d.parent_path();
    auto fi = f.begin();
    for (auto di = d.begin(); di != d.end(); ++di, ++fi)
        if (fi == f.end() || *fi != *di)
            return false;
    // At least one component has to be left over, so the folder itself is not inside itself.
    return fi != f.end();
}

// The error_code form does not throw. A file that is missing or cannot be removed gives false, and
// the callers here go on.
bool DeleteDiskFile(const CString& path)
{
    std::error_code ec;
    return fs::remove(fs::path(Native(path)), ec);
}

} // namespace

// Names and drops -----------------------------------------------------------------------------

bool IsValidFileName(const CString& text)
{
    return !text.IsEmpty() && text.FindOneOf(u"?*\\|\n/:\"<>") < 0;
}

bool IsAcceptedFileName(const CString& fileName, int listNumber)
{
    if (fileName.GetLength() >= 256 || (listNumber != 0 && listNumber != 1))
        return false;
    // The two library strings are joined as they are, so a comma has to stand at the end of the
    // first or the start of the second; otherwise the entries at the seam run together.
    const CString list = listNumber == 0
                             ? vx::LoadStringOrEmpty(kIdsLibraryExtensions) + vx::LoadStringOrEmpty(kIdsLibraryExtensions2)
                             : vx::LoadStringOrEmpty(kIdsTransferExtensions);
    const int dot = fileName.ReverseFind(u'.');
    const CString ext = dot < 0 ? fileName : fileName.Mid(dot + 1);
    int start = 0;
    // With "bmp, csv", start 0 finds the comma at 3 and gives "bmp"; start 4 finds none, takes the
    // length 8 and gives " csv", which is trimmed; start 9 ends the loop.
    while (start <= list.GetLength()) {
        int comma = list.Find(u',', start);
        if (comma < 0)
            comma = list.GetLength();
        CString entry = list.Mid(start, comma - start);
        entry.Trim();
        // Empty entries are passed over, so a stray comma in the list does not accept a name with
        // an empty extension.
        if (!entry.IsEmpty() && entry.CompareNoCase(ext) == 0)
            return true;
        start = comma + 1;
    }
    return false;
}

// True when any of the four picture formats is on offer, not necessarily the one asked for.
// Whether that very format can be read is settled by GetBytes in SaveDropPayload.
bool HasPictureFormat(COleDataObject* data, UINT format)
{
    if (!data || (format != CF_BITMAP && format != CF_METAFILEPICT && format != CF_DIB && format != CF_ENHMETAFILE))
        return false;
    return data->IsDataAvailable(CF_BITMAP) || data->IsDataAvailable(CF_METAFILEPICT) ||
           data->IsDataAvailable(CF_DIB) || data->IsDataAvailable(CF_ENHMETAFILE);
}

namespace {

// The dropped files of a data object's file list, each at most 259 characters.
bool DroppedFiles(COleDataObject* data, std::vector<CString>& files)
{
    files.clear();
    if (!data || !data->IsDataAvailable(CF_HDROP))
        return false;
    HGLOBAL block = data->GetGlobalData(CF_HDROP);
    if (!block)
        return false;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT n = DragQueryFileW(block, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        char16_t name[kMaxPathChars + 1] = {};
        DragQueryFileW(block, i, name, kMaxPathChars + 1);
        files.emplace_back(name);
    }
    // GetGlobalData gives the block to the caller, so it is freed here, after the names have been
    // copied out.
    GlobalFree(block);
    return true;
}

} // namespace

bool CShelverDoc::IsFileInFolder(const CString& folderPath, const CString& filePath)
{
    return m_contents.HasFilePath(filePath, folderPath) != 0;
}

// One unsuitable file refuses the whole drop, whereas DropDataObject passes over such files one by
// one. For list 1 a converter has to be present and accept the file for the target's printer.
bool CShelverDoc::CanDropFiles(COleDataObject* data, int listNumber, FolderNode* target)
{
    std::vector<CString> files;
    if (!DroppedFiles(data, files))
        return false;
    ILibraryConverter* converter = Converter();
    for (const CString& file : files) {
        if (!vx::IsExistingFile(file.View()) || !IsAcceptedFileName(GetFileNamePart(file), listNumber) || !CanHoldFiles(target) ||
            GetFolderKind(target) == kKindPrinterBackup)
            return false;
        if (listNumber == 1 && !(converter && converter->CheckTemplateFile(GetFolderPrinterId(target), file)))
            return false;
    }
    return true;
}

// The editor link does the reading. Without one the content counts as no single image, and
// ChooseDropFormat goes on to the HTML format.
bool CShelverDoc::IsSingleImageHtml(COleDataObject* data, CString& address)
{
    IEditorLink* editor = GetShelverLinks().editor;
    return editor && editor->IsSingleImageHtml(data, address);
}

CString CShelverDoc::GetUrlFromHtml(COleDataObject* data)
{
    IEditorLink* editor = GetShelverLinks().editor;
    return editor ? editor->GetUrlFromHtml(data) : CString();
}

// Picks one format in a fixed order, from the richest to plain text, and 0 when nothing fits.
// SaveDropPayload has a branch for each value returned here, so a new format needs a change in
// both.
UINT CShelverDoc::ChooseDropFormat(COleDataObject* data, CString& address, bool pictureFlag)
{
    if (!data)
        return 0;
    // Both layout formats are answered with the newer id, so that SaveDropPayload has a single
    // value to test for.
    if (data->IsDataAvailable(GetLayout35Format()) || data->IsDataAvailable(GetLayout3Format()))
        return GetLayout35Format();
    if (data->IsDataAvailable(GetHtmlFormat())) {
        // For HTML that is one image, the pixels are preferred when they are on offer, and the
        // image's address is kept beside them. Without a DIB or bitmap the address is replaced by
        // the one taken from the HTML.
        if (pictureFlag && IsSingleImageHtml(data, address)) {
            if (data->IsDataAvailable(CF_DIB))
                return CF_DIB;
            if (data->IsDataAvailable(CF_BITMAP))
                return CF_BITMAP;
        }
        address = GetUrlFromHtml(data);
        return GetHtmlFormat();
    }
    // A desktop file drop offers its list as text too: the file list is taken first.
    for (UINT f : {CF_ENHMETAFILE, CF_METAFILEPICT, CF_DIB, CF_BITMAP, CF_HDROP, CF_TEXT})
        if (data->IsDataAvailable(f))
            return f;
    return 0;
}

// Pending deletions -----------------------------------------------------------------------------

void CShelverDoc::DeletePendingFiles()
{
    // Works in two passes: the first drops the paths that a library record still names, the second
    // those named in the transfer table. What is left is deleted from the disk.
    if (!m_deleteFiles || !m_contents.OpenTable(data::kContentsLibraryTable, false))
        return;
    std::vector<CString> unnamed;
    // The same path can be remembered several times, once for each deleted record; it is looked up
    // once.
    std::set<std::u16string> seen;
    for (const CString& path : m_pendingDeletions) {
        if (!seen.insert(std::u16string(path.View())).second)
            continue;
        // The search has to start at the first row for each path. If that fails the loop stops,
        // and the remaining paths keep their files.
        if (!m_contents.MoveFirst())
            break;
        if (!m_contents.FindText(u"FILEPATH", path))
            unnamed.push_back(path);
    }
    if (!m_contents.OpenTable(data::kContentsTransferTable, false))
        return;
    for (const CString& path : unnamed) {
        if (!m_contents.MoveFirst())
            break;
        // The library may also list files that lie elsewhere on the disk. Those are the user's own
        // and stay; just files inside the contents folder are removed.
        if (!m_contents.FindText(u"FILEPATH", path) && IsInsideFolder(path, m_contentsFolder))
            DeleteDiskFile(path);
    }
    m_contents.CloseRecordset();
}

// The immediate counterpart of DeletePendingFiles for a single file. If a table cannot be opened
// the file is kept, since a record in it might still name the path.
void CShelverDoc::DeleteFileIfUnreferenced(const CString& path)
{
    if (path.IsEmpty())
        return;
    for (const char16_t* table : {data::kContentsLibraryTable, data::kContentsTransferTable}) {
        if (!m_contents.OpenTable(table, false))
            return;
        m_contents.MoveFirst();
        const bool named = m_contents.FindText(u"FILEPATH", path) != 0;
        m_contents.CloseRecordset();
        if (named)
            return;
    }
    const fs::path file = Resolved(path);
    // Narrower than the check at close: the file has to lie directly in the contents folder, and
    // one in a subfolder is kept.
    if (file.parent_path() == Resolved(m_contentsFolder) && vx::IsExistingFile(path.View()))
        DeleteDiskFile(path);
}

// Adding files ----------------------------------------------------------------------------------

CString CShelverDoc::DefaultFolderPath() const
{
    return vx::LoadStringOrEmpty(kIdsLibraryRoot) + u"\\" + kUnclassifiedName;
}

// The longest title for a transfer file, between 1 and 15. For label and csv files the converter
// decides: an 8 is used, while a 0, a 20 or a missing converter gives 15.
int CShelverDoc::TransferLimit(const CString& extension)
{
    int limit = 15;
    // HasExtension expects a file name, so the bare extension is given a dummy one: "lbx" becomes
    // "x.lbx".
    if (HasExtension(u"x." + extension, {u"lbl", u"lbx", u"tdx", u"csv"})) {
        ILibraryConverter* converter = Converter();
        limit = converter ? converter->CnvGetLimit(2) : 0;
        if (limit <= 0 || limit > 15)
            limit = 15;
    }
    return limit;
}

// All three conditions have to hold. A missing converter counts as not supporting the option, so
// the first two then decide.
bool CShelverDoc::HalfWidthTitles(int printerId)
{
    ILibraryConverter* converter = Converter();
    return printerId == 20784 && ::GetUserDefaultLCID() == 1041 && !(converter && converter->CnvSupportsOption(2));
}

void CShelverDoc::UpdateViewsExceptFolders()
{
    // The file list refills itself for the folder view's updates; the folder view needs nothing
    // for a record change (a rebuild would fold its branches and lose its selection).
    CView* folders = nullptr;
    // Stops at the first match. If there is no folder view the pointer stays null, and
    // UpdateAllViews then reaches all views.
    for (POSITION pos = GetFirstViewPosition(); pos && !folders;) {
        CView* view = GetNextView(pos);
        const CRuntimeClass* kind = view ? view->GetRuntimeClass() : nullptr;
        // Compared by class name, so this file does not need the view's declaration. Renaming that
        // class would make the test fail without an error from the compiler.
        if (kind && kind->m_lpszClassName && std::strcmp(kind->m_lpszClassName, "CFolderView") == 0)
            folders = view;
    }
    // UpdateAllViews leaves out the view passed as the sender, which is how the folder view is
    // spared.
    UpdateAllViews(folders, 1);
}

// Refreshes the records the file has already and adds a new one when addAlways is set or none
// counts as live. A keyNumber above 0 is stored as it is, 0 stores none, and a negative one asks
// for a free number in a printer folder.
bool CShelverDoc::AddFile(const CString& filePath, const CString& folderPath, const CString& name,
                          const CString& address, const CString& title, const CString& keyword, DATE date, bool printed,
                          COleDataObject* thumbnail, bool addAlways, bool refresh, int keyNumber)
{
    if (filePath.IsEmpty() || !vx::IsExistingFile(filePath.View()))
        return false;
    // One transaction from the unique name to the record, holding the write lock: another
    // program's filing waits for it. Kept only when the commit is; a refused one is told.
    StoreChange change(m_contents);
    if (change.Refused())
        return false;
    const CString folder = folderPath.IsEmpty() ? DefaultFolderPath() : folderPath;
    const CString ext = GetFileExtension(filePath);
    const CString wanted = name.IsEmpty() ? CString(GetFileNamePart(filePath)) : name;
    const CString unique = m_contents.GetUniqueFileName(folder, wanted, GetFileExtension(wanted), false);
    FolderNode* node = GetFolderByPath(folder);
    const int kind = GetFolderKind(node);
    const int side = GetFolderSide(node);
    // Files of this kind are kept out of the library side; only a printer folder can take them.
    if (side == 0 && ext.CompareNoCase(u"tq3") == 0)
        return false;
    CString recordTitle = title;
    int key = keyNumber > 0 ? keyNumber : 0;
    if (kind == kKindPrinterConfig || kind == kKindPrinterBackup) {
        if (recordTitle.IsEmpty())
            recordTitle = GetFileTitleBeforeLastDot(unique);
        const int printerId = GetFolderPrinterId(node);
        ILibraryConverter* converter = Converter();
        // The converter is set to the folder's printer before it is asked for the title limit and
        // the key count below.
        if (converter)
            converter->CnvInitializeForPrinter(printerId);
        recordTitle = m_contents.GetUniqueTransferTitle(recordTitle, folder, ext, TransferLimit(ext),
                                                        HalfWidthTitles(printerId));
        // A key is looked for just when the converter knows keys for this kind of file; otherwise
        // it stays 0 and is not written.
        if (keyNumber < 0 && converter) {
            const int fileKind = converter->CheckTransferFile(filePath);
            if (converter->CnvGetKeyInfo(fileKind))
                key = m_contents.GetFreeTransferNumber(node->folderId, converter->CnvGetKeyCount(fileKind));
        }
    }
    // The folder's kind decides the table. A kind that holds no records, or a path without a
    // folder, leaves the pointer null and ends the call.
    const char16_t* table = nullptr;
    if (kind == kKindUnclassified || kind == kKindDeleted || kind == kKindFind)
        table = data::kContentsLibraryTable;
    else if (kind == kKindPrinterConfig || kind == kKindPrinterBackup)
        table = data::kContentsTransferTable;
    if (!table)
        return false;
    // The records of the file, each opened alone: no other row of the table is read.
    bool live = false;
    // The indexes are gathered before the loop because each OpenTableAt replaces the open
    // recordset.
    for (const int index : m_contents.FindFilePathIndexes(table, filePath)) {
        if (!m_contents.OpenTableAt(table, index))
            return false;
        Variant id;
        m_contents.GetFieldValue(data::kContentsFolderId, id);
        if (IsI4(id)) {
            const int folderId = int(id.AsInt64());
            // What counts as live differs by table. In the library any record outside the deleted
            // folders will do, in whatever folder it is; in the transfer table the record has to
            // be in the target folder itself.
            if (table == data::kContentsLibraryTable ? !IsDeletedFolderId(folderId) : folderId == node->folderId)
                live = true;
            // Passing false for newRecord keeps the record's folder, name, title and key. The loop
            // also reaches records in deleted folders, so they get the same address, keyword and
            // time.
            if (!WriteRecordFields(filePath, folder, unique, address, recordTitle, keyword, date, printed, thumbnail,
                                   false, key) ||
                !m_contents.Update()) {
                m_contents.CloseRecordset();
                return false;
            }
        }
    }
    if (!m_contents.OpenTableAt(table, -1))
        return false;
    // A file whose records all lie in deleted folders gets a new record here, so importing it
    // again makes it visible. With a live record and addAlways false nothing is added.
    if (addAlways || !live) {
        if (!m_contents.AddNew()) {
            m_contents.CloseRecordset();
            return false;
        }
        if (!WriteRecordFields(filePath, folder, unique, address, recordTitle, keyword, date, printed, thumbnail, true,
                               key)) {
            m_contents.CloseRecordset();
            return false;
        }
    }
    if (!m_contents.Update()) {
        m_contents.CloseRecordset();
        return false;
    }
    // The views are refreshed after the commit is known, so they do not show a record that was
    // refused.
    const bool committed = change.End(true);
    m_contents.CloseRecordset();
    if (!committed)
        return false;
    if (refresh)
        UpdateViewsExceptFolders();
    return true;
}

namespace {

int SetText(CContentCtl& ctl, int column, const CString& text)
{
    Variant v = Variant::Bstr(std::u16string(text.View()));
    return ctl.SetFieldValue(column, v);
}

// The thumbnail source's picture: its packed DIB, checked against what it holds.
bool ThumbnailImage(COleDataObject* source, QImage* out)
{
    std::vector<BYTE> bytes;
    if (!source)
        return false;
    // Without a DIB on offer the result is false, and WriteRecordFields then leaves the stored
    // picture as it is.
    if (source->GetBytes(CF_DIB, bytes) && !bytes.empty()) {
        vx::Dib dib;
        if (dib.ReadPacked(bytes.data(), bytes.size()) != vx::DibError::None)
            return false;
        *out = dib.ToImage();
        return !out->isNull();
    }
    return false;
}

} // namespace

bool CShelverDoc::WriteRecordFields(const CString& filePath, const CString& folderPath, const CString& name,
                                    const CString& address, const CString& title, const CString& keyword, DATE date,
                                    bool printed, COleDataObject* thumbnail, bool newRecord, int keyNumber)
{
    CContentCtl& c = m_contents;
    // Closes the recordset before the failure is passed on, so that a row with some fields set
    // does not stay open.
    auto fail = [&] {
        c.CloseRecordset();
        return false;
    };
    // Folder, path, name, title and key are written for a new record alone. For an existing one
    // the call changes the address, keyword, time, printed flag, reserved text and, with a source,
    // the thumbnail.
    if (newRecord) {
        FolderNode* node = GetFolderByPath(folderPath);
        if (!node)
            return fail();
        Variant id = Variant::I4(node->folderId);
        if (!c.SetFieldValue(data::kContentsFolderId, id) || !SetText(c, data::kContentsFilePath, filePath) ||
            !SetText(c, data::kContentsVFileName, name) || !SetText(c, data::kContentsTitle, title))
            return fail();
        // 0 means no key, and the column is then left as AddNew made it.
        if (keyNumber != 0) {
            Variant k = Variant::I4(keyNumber);
            if (!c.SetFieldValue(data::kContentsTransAtr, k))
                return fail();
        }
    }
    if (!SetText(c, data::kContentsUrl, address) || !SetText(c, data::kContentsKeyword, keyword))
        return fail();
    // 0 stands for "no date given", so it is replaced by the present time and cannot itself be
    // stored.
    if (date == 0)
        date = GetCurrentDateTime();
    Variant when = Variant::Date(date);
    Variant flag = Variant::Bool(printed);
    Variant reserved = Variant::Bstr(u"");
    if (!c.SetFieldValue(data::kContentsTime, when) || !c.SetFieldValue(data::kContentsPrinted, flag) ||
        !c.SetFieldValue(data::kContentsReserved, reserved))
        return fail();
    QImage picture;
    if (thumbnail) {
        QImage square;
        // The picture is fitted to a square of kThumbnailSide and stored as a complete 24-bit BMP
        // file. If the source has no usable picture the bitmap is left alone, but the thumbnail
        // time below is still set.
        if (ThumbnailImage(thumbnail, &picture) && vx::FitImageToSquare(picture, vx::kThumbnailSide, &square)) {
            const std::vector<BYTE> bmp = vx::Dib::FromImage(square, 24).ToBmpFile();
            if (!c.SetFieldBytes(data::kContentsBitmap, bmp.data(), bmp.size()))
                return fail();
        }
        Variant stamp = Variant::Date(date);
        if (!c.SetFieldValue(data::kContentsThumbnailTime, stamp))
            return fail();
        return c.Update() != 0;
    }
    // Without a source the thumbnail is drawn from the file itself, for new records only. A file
    // that gives no picture is still filed, with an empty bitmap column.
    if (newRecord) {
        if (GetThumbnail(filePath, vx::kThumbnailSide, &picture)) {
            const std::vector<BYTE> bmp = vx::MakeThumbnailBmp(picture, false);
            if (!c.SetFieldBytes(data::kContentsBitmap, bmp.data(), bmp.size()))
                return fail();
        }
        return c.Update() != 0;
    }
    // An existing record without a thumbnail source is left with its fields set but not written;
    // the caller has to call Update, as AddFile does.
    return true;
}

// Files one file with addAlways false, so importing it twice refreshes its record and does not add
// a second. The -1 asks for a free key number where the folder is a printer's.
int CShelverDoc::ImportFileRecord(const CString& filePath, const CString& folderPath)
{
    const CString name = GetFileNamePart(filePath);
    CString title;
    // Outside the unclassified folder the title is the name without its last extension: "a.b.lbl"
    // gives "a.b", and a name without a dot gives an empty title.
    if (folderPath != kUnclassifiedName) {
        const int dot = name.ReverseFind(u'.');
        title = dot < 0 ? CString() : name.Left(dot);
    }
    AddFile(filePath, folderPath, name, CString(), title, CString(), GetCurrentDateTime(), false, nullptr, false, false,
            -1);
    return 1;
}

// Drops -------------------------------------------------------------------------------------------

CString MakeTimeStampFileName(const CString& folder, const CString& extension)
{
    char buffer[256] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // "%c" writes date and time in the locale's form, which may hold characters that a file name
    // cannot, so they are replaced below: "10:20:30" becomes "10_20_30".
    std::strftime(buffer, sizeof buffer, "%c", &local);
    CString stamp(vx::FromUtf8(buffer));
    for (char16_t c : std::u16string_view(u":<>\\/*?|"))
        stamp.Replace(c, u'_');
    CString path = folder + u"/" + stamp + u"." + extension;
    // The plain stamp is tried first, then the stamp with 0, 1 and so on in hexadecimal, so the
    // eleventh attempt ends in "a". Two drops in the same second thus get different files.
    for (unsigned n = 0; FileExists(path); ++n) {
        CString number;
        number.Format(u"%x", n);
        path = folder + u"/" + stamp + number + u"." + extension;
    }
    return path;
}

namespace {

bool WriteBytes(const CString& path, const void* data, size_t size)
{
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(out);
}

} // namespace

// Turns the dropped data into a file and names it in payloadPath. True with an empty path means
// that there was nothing to save, which DropDataObject takes as done.
bool CShelverDoc::SaveDropPayload(COleDataObject* data, UINT format, CString& payloadPath)
{
    payloadPath.Empty();
    if (!data)
        return false;
    std::vector<BYTE> bytes;
    if (format == CF_TEXT) {
        if (!data->GetBytes(CF_TEXT, bytes))
            return false;
        size_t n = 0;
        // Clipboard text ends at its first null, and the block may be longer than the text. The
        // bytes a, b, null, x give n = 2, and just "ab" is written.
        while (n < bytes.size() && bytes[n])
            ++n;
        if (n == 0)
            return true;
        const CString path = MakeTimeStampFileName(m_contentsFolder, u"txt");
        if (!WriteBytes(path, bytes.data(), n))
            return false;
        payloadPath = path;
        return true;
    }
    if (format == CF_BITMAP || format == CF_DIB || format == CF_METAFILEPICT || format == CF_ENHMETAFILE) {
        // Needs a picture on offer as well as bytes in the chosen format; an empty block is
        // refused before a file is made.
        if (!HasPictureFormat(data, format) || !data->GetBytes(format, bytes) || bytes.empty())
            return false;
        if (format == CF_METAFILEPICT || format == CF_ENHMETAFILE) {
            // No source here offers metafiles; what one gives is written as it came.
            const CString path = MakeTimeStampFileName(m_contentsFolder, format == CF_ENHMETAFILE ? u"emf" : u"wmf");
            if (!WriteBytes(path, bytes.data(), bytes.size()))
                return false;
            payloadPath = path;
            return true;
        }
        // The packed DIB is checked against what it holds before a header is put on it: a
        // picture lying about its size is refused.
        vx::Dib dib;
        if (dib.ReadPacked(bytes.data(), bytes.size()) != vx::DibError::None)
            return false;
        const std::vector<BYTE> file = dib.ToBmpFile();
        const CString path = MakeTimeStampFileName(m_contentsFolder, u"bmp");
        if (!WriteBytes(path, file.data(), file.size()))
            return false;
        payloadPath = path;
        return true;
    }
    // The layout and HTML formats need the editor to turn them into a file, so without its link
    // the drop is refused.
    if (format == GetLayout35Format() || format == GetHtmlFormat()) {
        IEditorLink* editor = GetShelverLinks().editor;
        if (!editor)
            return false;
        const CString path = MakeTimeStampFileName(m_contentsFolder, u"lbp");
        if (!editor->ExportDataObject(data, path, 3, 360))
            return false;
        payloadPath = path;
        return true;
    }
    // Dropped files are used where they lie and nothing is written. The first path stands for the
    // list; DropDataObject reads the whole list again.
    if (format == CF_HDROP) {
        std::vector<CString> files;
        if (!DroppedFiles(data, files) || files.empty())
            return false;
        payloadPath = files.front();
        return true;
    }
    return false;
}

// Chooses a format and saves its data in one step. A format of 0 means that nothing on offer can
// be used, and no file is then made.
bool CShelverDoc::GetDropPayload(COleDataObject* data, CString& payloadPath, UINT& format, CString& address)
{
    format = ChooseDropFormat(data, address, true);
    if (!format)
        return false;
    return SaveDropPayload(data, format, payloadPath);
}

namespace {

// The first line of the text file with other characters than blanks (spaces, tabs and the
// full-width space), as it was read; empty when none.
CString FirstTextLine(const CString& path)
{
    std::ifstream in(Native(path), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // The file is read in binary, so a line that ended in CR and LF still has its CR, which
        // would otherwise make an empty line look like text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 4095)
            line.resize(4095);
        bool blank = true;
        for (size_t i = 0; i < line.size() && blank; ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            if (c == ' ' || c == '\t')
                continue;
            // The full-width space is the byte pair 0x81 0x40. The extra ++i passes its second
            // byte: with 0x20 0x81 0x40 0x41 the loop passes the space and the pair, then stops at
            // 0x41, and the line counts as text.
            if (c == 0x81 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) == 0x40) {
                ++i;
                continue;
            }
            blank = false;
        }
        if (!blank)
            return CString(vx::FromAnsi(line));
    }
    return CString();
}

} // namespace

// Data that is not a file list is first saved as one new file and filed as one record. A file list
// is handled file by file: an unsuitable one is passed over, and the call still returns true.
bool CShelverDoc::DropDataObject(COleDataObject* data, const CString& address, const CString& title,
                                 const CString& keyword, DATE date, bool printed, COleDataObject* thumbnail,
                                 std::vector<CString>* added, const CString& folderPath)
{
    CString payload, htmlAddress;
    UINT format = 0;
    if (!GetDropPayload(data, payload, format, htmlAddress))
        return false;
    // An address given by the caller goes before the one found in the HTML.
    const CString useAddress = !address.IsEmpty() ? address : htmlAddress;
    if (payload.IsEmpty())
        return true;
    const CString folder = folderPath.IsEmpty() ? DefaultFolderPath() : folderPath;
    CString name;
    // Dropped text is named after its first line with content, so the user knows it again. If that
    // gives no name, the name of the saved file is used below.
    if (format == CF_TEXT)
        name = m_contents.GetUniqueFileName(folder, FirstTextLine(payload), CString(), false);
    if (format != CF_HDROP) {
        if (name.IsEmpty())
            name = m_contents.GetUniqueFileName(folder, GetFileNamePart(payload), GetFileExtension(payload), false);
        const bool ok = AddFile(payload, folder, name, useAddress, title, keyword, date, printed, thumbnail, true,
                                false, -1);
        if (ok && added)
            added->push_back(payload);
        return ok;
    }
    FolderNode* node = GetFolderByPath(folder);
    if (!node)
        return false;
    const int side = GetFolderSide(node);
    const int printerId = GetFolderPrinterId(node);
    ILibraryConverter* converter = Converter();
    // Has to come before the loop, as the template checks and title limits there depend on the
    // printer that is set.
    if (converter)
        converter->CnvInitializeForPrinter(printerId);
    std::vector<CString> files;
    DroppedFiles(data, files);
    for (const CString& file : files) {
        if (!IsAcceptedFileName(GetFileNamePart(file), side))
            continue;
        if (side == 1 && !(converter && converter->CheckTemplateFile(printerId, file)))
            continue;
        // A file already in the folder is reported as added but gets no second record, so the
        // caller can still select it.
        if (IsFileInFolder(folder, file)) {
            if (added)
                added->push_back(file);
            continue;
        }
        CString fileName = GetFileNamePart(file);
        const CString ext = GetFileExtension(file);
        CString fileTitle = title;
        // A title is made up just for a printer folder in a transfer mode, and only when the
        // caller gave none; elsewhere it stays empty.
        if (fileTitle.IsEmpty() && IsTransferMode() && side == 1)
            fileTitle = m_contents.GetUniqueTransferTitle(GetFileTitleBeforeLastDot(fileName), folder, ext, TransferLimit(ext),
                                                          HalfWidthTitles(printerId));
        fileName = m_contents.GetUniqueFileName(folder, fileName, ext, false);
        if (!IsValidFileName(fileName)) {
            RtlMessageBoxId(kIdpBadName, MB_OK);
            continue;
        }
        if (!AddFile(file, folder, fileName, useAddress, fileTitle, keyword, date, printed, thumbnail, true, false, -1))
            continue;
        if (added)
            added->push_back(file);
        // A file dropped into a printer folder is also filed in the unclassified folder, unless it
        // is there already. The msq and tq3 files are left out; AddFile would refuse a tq3 on the
        // library side anyway.
        if (side == 1 && !IsFileInFolder(kUnclassifiedName, file) && !HasExtension(file, {u"msq", u"tq3"})) {
            const CString name2 = m_contents.GetUniqueFileName(kUnclassifiedName, GetFileNamePart(file), ext, false);
            if (IsValidFileName(name2))
                AddFile(file, kUnclassifiedName, name2, useAddress, fileTitle, keyword, date, printed, thumbnail, true,
                        false, -1);
            else
                RtlMessageBoxId(kIdpBadName, MB_OK);
        }
    }
    return true;
}

// Moving, copying, renaming and deleting records --------------------------------------------------

bool CShelverDoc::TransferItems(CString& name, const CString& sourceFolder, const CString& targetFolder, bool copy,
                                bool throughCopy)
{
    // The records and folders it touches change together or not at all.
    StoreChange change(m_contents);
    if (change.Refused())
        return false;
    // The work sits in a lambda that is called at once, so each of its returns ends in
    // change.End(ok) below and none can leave without settling the change.
    const bool ok = [&]() -> bool {
        // The record is found from the table's lookup and opened alone: a move reads neither
        // folder, whatever their size.
        const CString sourceTable = m_contents.FolderTable(sourceFolder);
        const int foundIndex = m_contents.FindRecordIndex(sourceFolder, name);
        // Used twice: first to read the texts, then again before the change, because the searches
        // for a unique name and title in between may have replaced the open recordset.
        auto openRecord = [&] { return foundIndex >= 0 && m_contents.OpenTableAt(sourceTable, foundIndex) != 0; };
        CString path, vname, title;
        if (openRecord()) {
            path = m_contents.GetFieldText(data::kContentsFilePath);
            vname = m_contents.GetFieldText(data::kContentsVFileName);
            title = m_contents.GetFieldText(data::kContentsTitle);
        }
        if (vname.IsEmpty())
            vname = name;
        FolderNode* target = GetFolderByPath(targetFolder);
        if (!target)
            return false;
        const int kind = GetFolderKind(target);
        const CString ext = GetFileExtension(name);
        const CString newName = m_contents.GetUniqueFileName(targetFolder, vname, ext, false);
        if (title.IsEmpty())
            title = newName;
        ILibraryConverter* converter = Converter();
        // Printer folders need titles that are unique and within the printer's limit; in library
        // folders the title is kept as it is.
        if (kind == kKindPrinterConfig || kind == kKindPrinterBackup)
            title = m_contents.GetUniqueTransferTitle(title, targetFolder, ext, TransferLimit(GetFileExtension(path)),
                                                      HalfWidthTitles(GetFolderPrinterId(target)));
        if (sourceTable.IsEmpty())
            return false;
        const bool found = openRecord();
        int index = -1;
        if (found) {
            Variant v;
            m_contents.GetFieldValue(data::kContentsIndex, v);
            index = IsI4(v) ? int(v.AsInt64()) : -1;
            // A moved record leaves the list of found files; a copied one stays where it was
            // found.
            if (!copy)
                RemoveFoundIndex(index);
        }
        // There are two ways. A copy, or a move with throughCopy, makes a new record in the target
        // folder. The plain move below just changes the folder id and so stays in the source's
        // table; a move between the library and transfer tables therefore has to ask for
        // throughCopy.
        if (copy || throughCopy || !found) {
            if (!found)
                return false;
            const Variant nameValue = Variant::Bstr(std::u16string(newName.View()));
            const Variant titleValue = Variant::Bstr(std::u16string(title.View()));
            if (!m_contents.CopyRecordToFolder(targetFolder, nameValue, titleValue))
                return false;
            // The original goes after the copy has been made, so a failed copy leaves it in place.
            // It is opened again by its index, since the copying may have changed the current
            // record.
            if (!copy) {
                if (!m_contents.OpenTableAt(sourceTable, index))
                    return false;
                if (!m_contents.DeleteCurrent())
                    return false;
            }
            // Hands the final name back to the caller; it differs from the wanted one when the
            // target already had that name.
            name = newName;
            const bool ok = m_contents.Update() != 0 || copy;
            // The filtered view would still show the moved record: the next open filters anew.
            m_contents.CloseRecordset();
            return ok;
        }
        Variant id = Variant::I4(target->folderId);
        if (!m_contents.SetFieldValue(data::kContentsFolderId, id) || !SetText(m_contents, data::kContentsVFileName, newName) ||
            !SetText(m_contents, data::kContentsTitle, title))
            return false;
        // The key number was free in the old folder but may be taken in the new one, so it is
        // chosen again. Without a converter the key count is passed as 0.
        if (GetFolderSide(target) == 1) {
            // The free-number query reads its own recordset; the record stays current.
            const int fileKind = converter ? converter->CheckTransferFile(path) : 0;
            Variant number = Variant::I4(
                m_contents.GetFreeTransferNumber(target->folderId, converter ? converter->CnvGetKeyCount(fileKind) : 0));
            if (!m_contents.SetFieldValue(data::kContentsTransAtr, number))
                return false;
        }
        name = newName;
        const bool ok = m_contents.Update() != 0;
        m_contents.CloseRecordset();
        return ok;
    }();
    return change.End(ok);
}

bool CShelverDoc::RenameFile(const CString& currentName, const CString& newName, const CString& folderPath,
                             const CString& key)
{
    // The records and folders it touches change together or not at all.
    StoreChange change(m_contents);
    if (change.Refused())
        return false;
    // The key means two things. On the library side it is the file's path, and all its live
    // records get the new name; on the transfer side it is the stored file name, and only the
    // title changes.
    const bool ok = [&]() -> bool {
        if (currentName.IsEmpty() || newName.IsEmpty() || folderPath.IsEmpty() || !IsValidFileName(newName))
            return false;
        if (newName == currentName)
            return true;
        const int side = GetFolderSide(GetFolderByPath(folderPath));
        // Runs over the table twice: first it collects the folders that hold the file and checks
        // the new name in each, then it renames. A clash in the last folder is thus found before
        // any record has changed.
        if (side == 0) {
            if (!m_contents.OpenTable(data::kContentsLibraryTable, false))
                return false;
            std::vector<int> folders;
            m_contents.MoveFirst();
            while (!m_contents.IsEOF()) {
                Variant id, path;
                m_contents.GetFieldValue(data::kContentsFolderId, id);
                m_contents.GetFieldValue(data::kContentsFilePath, path);
                // Records in deleted folders are left out of both passes, so they keep their old
                // name and cannot block the new one. RestoreSharedFileName brings the name up to
                // date later.
                if (IsI4(id) && TextOf(path) == key && !IsDeletedFolderId(int(id.AsInt64())))
                    folders.push_back(int(id.AsInt64()));
                if (!m_contents.MoveNext())
                    break;
            }
            m_contents.CloseRecordset();
            for (int id : folders)
                if (m_contents.HasVFileNameElsewhere(newName, key, GetFolderPathById(id)))
                    return false;
            if (!m_contents.OpenTable(data::kContentsLibraryTable, false))
                return false;
            // Starts again at the first row, as the name checks came between the two passes.
            m_contents.MoveFirst();
            while (!m_contents.IsEOF()) {
                Variant id, path;
                m_contents.GetFieldValue(data::kContentsFolderId, id);
                m_contents.GetFieldValue(data::kContentsFilePath, path);
                if (IsI4(id) && TextOf(path) == key && !IsDeletedFolderId(int(id.AsInt64()))) {
                    if (!SetText(m_contents, data::kContentsVFileName, newName) || !m_contents.Update()) {
                        m_contents.CloseRecordset();
                        return false;
                    }
                }
                if (!m_contents.MoveNext())
                    break;
            }
            m_contents.CloseRecordset();
            return true;
        }
        if (side == 1) {
            if (!m_contents.OpenFolder(folderPath, false))
                return false;
            m_contents.MoveFirst();
            // The searched column is not the one that changes, so the same row would be found
            // again; MoveNext takes the search past it and ends the loop at the last row.
            while (m_contents.FindText(u"VFILENAME", key)) {
                if (!SetText(m_contents, data::kContentsTitle, newName) || !m_contents.Update())
                    return false;
                if (!m_contents.MoveNext())
                    break;
            }
            return true;
        }
        return false;
    }();
    return change.End(ok);
}

// Deletes the record but not the file. With remember set the path is put on the pending list, and
// DeletePendingFiles decides at close whether another record still needs the file.
bool CShelverDoc::DeleteFileEntry(const CString& name, const CString& folderPath, bool remember)
{
    if (!m_contents.OpenFolder(folderPath, false) || !m_contents.FindByVFileName(name))
        return false;
    Variant index, path;
    m_contents.GetFieldValue(data::kContentsIndex, index);
    // Done while the record can still be read: its index is what the list of found files is keyed
    // by.
    if (IsI4(index))
        RemoveFoundIndex(int(index.AsInt64()));
    m_contents.GetFieldValue(data::kContentsFilePath, path);
    if (remember && path.vt() == VT_BSTR)
        m_pendingDeletions.emplace_back(path.AsString());
    return m_contents.DeleteCurrent() != 0;
}

// RenameFile does not touch records in deleted folders, so one that comes back can carry an
// outdated name. This looks for a live record of the same file in another folder and takes over
// its name.
bool CShelverDoc::RestoreSharedFileName(const CString& entryFilePath, const CString& targetFolder, const CString& name)
{
    FolderNode* target = GetFolderByPath(targetFolder);
    if (!target || GetFolderSide(target) != 0)
        return false;
    CString shared;
    if (m_contents.OpenTable(data::kContentsLibraryTable, false)) {
        m_contents.MoveFirst();
        while (!m_contents.IsEOF()) {
            Variant id, path, vname;
            m_contents.GetFieldValue(data::kContentsFolderId, id);
            m_contents.GetFieldValue(data::kContentsFilePath, path);
            // The target folder is left out, since its record is the one to be corrected. The
            // first match is enough, because RenameFile gives all live records of a file the same
            // name.
            if (IsI4(id) && !IsDeletedFolderId(int(id.AsInt64())) && int(id.AsInt64()) != target->folderId &&
                TextOf(path) == entryFilePath) {
                m_contents.GetFieldValue(data::kContentsVFileName, vname);
                shared = TextOf(vname);
                break;
            }
            if (!m_contents.MoveNext())
                break;
        }
        m_contents.CloseRecordset();
    }
    // With no other live record there is nothing to adjust, and the call still succeeds.
    if (!shared.IsEmpty()) {
        if (m_contents.OpenFolder(targetFolder, false) && m_contents.FindByVFileName(name)) {
            if (!SetText(m_contents, data::kContentsVFileName, shared) || !m_contents.Update()) {
                m_contents.CloseRecordset();
                return false;
            }
        }
        m_contents.CloseRecordset();
    }
    return true;
}

// Folders ---------------------------------------------------------------------------------------

FolderNode* CShelverDoc::NewFolderNode(FolderNode* parent, const CString& name)
{
    if (!parent)
        return nullptr;
    // With ids 100-1027 used up a new folder is refused: no two folders may share an id.
    const int id = AllocateFolderId();
    if (id < 0)
        return nullptr;
    auto* node = new FolderNode;
    node->parent = parent;
    node->name = name;
    // The attribute tells the folder's tree in the stored row: 1 below the deleted folder, 2 below
    // config, 3 below backup. MergeFolderRecords reads 2 and 3 back. Printer folders also take
    // over their parent's printer id.
    switch (GetFolderKind(parent)) {
    case kKindDeleted:
        node->attribute = 1;
        break;
    case kKindPrinterConfig:
        node->attribute = 2;
        node->printerId = parent->printerId;
        break;
    case kKindPrinterBackup:
        node->attribute = 3;
        node->printerId = parent->printerId;
        break;
    default:
        break;
    }
    node->folderId = id;
    parent->children.push_back(node);
    RegisterFolderPath(node);
    // Stored at once: records filed into it before the next close must find it at the next start.
    if (!StoreFolderTrees()) {
        DetachChild(parent, node);
        FreeNode(node);
        return nullptr;
    }
    return node;
}

// Gives a folder a name that no sibling has. With numbering a clash is solved by a number; without
// it the user is told and nothing changes. A name that differs from the present one in case alone
// counts as the same.
bool CShelverDoc::RenameFolder(FolderNode* node, const CString& newName, bool numbering, bool undo)
{
    if (!node || !node->parent)
        return false;
    if (newName.CompareNoCase(node->name) == 0)
        return true;
    const CString oldPath = GetFolderPath(node);
    CString candidate = newName;
    int n = 1;
    // If "New" and "New(1)" exist, the loop tries "New", "New(1)" and then "New(2)". The number is
    // put on newName and not on the last attempt, so "New(1)(2)" does not arise. Characters that
    // folder names cannot hold are removed on the way.
    for (bool clash = true; clash;) {
        clash = !IsValidFolderName(candidate);
        for (FolderNode* child : node->parent->children)
            clash = clash || (child != node && NameRuleEqual(child->name.View(), candidate.View()));
        if (!clash)
            break;
        if (!numbering) {
            RtlMessageBoxId(kIdpBadName, MB_OK | MB_ICONERROR);
            return false;
        }
        CString numbered;
        numbered.Format(u"%s(%d)", newName.GetString(), n++);
        candidate = StripInvalidFolderChars(numbered);
        // Gives up when nothing is left of the name or after about 100000 attempts, so the loop
        // ends in any case.
        if (candidate.IsEmpty() || n > 100000)
            return false;
    }
    const CString formerName = node->name;
    node->name = candidate;
    RegisterFolderPath(node);
    // The paths of all folders below contain the changed name, so they are registered again too;
    // otherwise lookups would still use the old paths.
    RegisterSubtreePaths(node);
    if (!StoreFolderTrees()) {
        // The name and all registered paths go back, so that memory matches the table that could
        // not be written.
        node->name = formerName;
        RegisterFolderPath(node);
        RegisterSubtreePaths(node);
        return false;
    }
    // The step is recorded after the change has been stored, with the new path first and the old
    // one second, so a refused rename leaves nothing to undo.
    if (undo) {
        m_undo.BeginStep(kUndoFolderRenamed);
        m_undo.AddEntry(GetFolderPath(node), oldPath, kUndoFolderRenamed, CString());
    }
    return true;
}

bool CShelverDoc::MoveFolder(FolderNode* node, FolderNode* newParent, int undoMode)
{
    if (!node || !newParent || !node->parent || newParent == node->parent)
        return false;
    // Goes up from the new parent to its root. Meeting the folder itself means a move into its own
    // subtree, which would cut that branch off from the tree and close it into a ring.
    for (FolderNode* p = newParent; p; p = p->parent)
        if (p == node)
            return false;
    // Mode 2 drops the folder's own undo steps before the move, mode 1 records a new step after
    // it, and other values do neither.
    if (undoMode == 2) {
        RemoveFolderUndo(node);
        m_undo.RemoveEmpty();
    }
    const CString oldPath = GetFolderPath(node);
    CString candidate = node->name;
    // A folder "A" moved to where "A" exists becomes "A(1)", then "A(2)" if that is taken too. The
    // number is put on the folder's own name each time.
    for (int n = 1; FindChildFolder(newParent, candidate); ++n) {
        candidate.Format(u"%s(%d)", node->name.GetString(), n);
    }
    FolderNode* const formerParent = node->parent;
    const CString formerName = node->name;
    if (!DetachChild(node->parent, node))
        return false;
    node->name = candidate;
    node->parent = newParent;
    newParent->children.push_back(node);
    RegisterFolderPath(node);
    RegisterSubtreePaths(node);
    if (!StoreFolderTrees()) {
        // Undoes the move in memory. The folder returns to the end of its former parent's list,
        // not to its earlier place in it.
        DetachChild(newParent, node);
        node->name = formerName;
        node->parent = formerParent;
        formerParent->children.push_back(node);
        RegisterFolderPath(node);
        RegisterSubtreePaths(node);
        return false;
    }
    if (undoMode == 1) {
        m_undo.BeginStep(kUndoFolderMoved);
        m_undo.AddEntry(GetFolderPath(node), oldPath, kUndoFolderMoved, CString());
    }
    return true;
}

// Deleting a folder this way is an ordinary move with an undo step; its records keep their folder
// id and go along. The deleted root itself is left alone.
void CShelverDoc::MoveFolderToDeleted(FolderNode* node)
{
    if (node != &m_deletedRoot)
        MoveFolder(node, &m_deletedRoot, 1);
}

// Works from the leaves up: a folder's own subfolders are gone before it is freed. With
// deleteRecords its records go first, while its path can still be looked up, and with remember
// their file paths join the pending list.
void CShelverDoc::DeleteChildFolders(FolderNode* node, bool deleteRecords, bool remember)
{
    if (!node)
        return;
    // A copy, because DetachChild takes entries out of the original list while the loop runs.
    const std::vector<FolderNode*> children = node->children;
    for (FolderNode* child : children) {
        if (deleteRecords) {
            if (m_contents.OpenFolder(GetFolderPath(child), false))
                m_contents.DeleteAllRecords(remember ? &m_pendingDeletions : nullptr);
            m_contents.CloseRecordset();
        }
        DeleteChildFolders(child, deleteRecords, remember);
        DetachChild(node, child);
        RemoveFolderUndo(child);
        FreeNode(child);
    }
}

// Removes a folder with all that lies below it and frees its node, so the caller's pointer is
// invalid afterwards. Null and the fixed roots are left alone.
void CShelverDoc::DeleteFolder(FolderNode* node)
{
    if (!node || IsFixedRoot(node))
        return;
    // The records go with the folders' rows: a stop midway leaves both.
    StoreChange change(m_contents);
    if (change.Refused())
        return;
    DeleteChildFolders(node, true, true);
    if (m_contents.OpenFolder(GetFolderPath(node), false))
        m_contents.DeleteAllRecords(&m_pendingDeletions);
    m_contents.CloseRecordset();
    // Detaching and dropping the undo steps have to come before FreeNode, since both need the
    // node.
    DetachChild(node->parent, node);
    RemoveFolderUndo(node);
    m_undo.RemoveEmpty();
    FreeNode(node);
    // The rows are written after the node has left the tree, so the folder is no longer among
    // them.
    change.End(StoreFolderTrees());
}

void CShelverDoc::EmptyDeletedContents()
{
    StoreChange change(m_contents);
    if (change.Refused())
        return;
    if (m_contents.OpenFolder(kDeletedName, false)) {
        const long n = m_contents.GetRecordCount();
        m_contents.MoveFirst();
        // Deletes the first row and goes back to the new first one. The count taken before bounds
        // the loop, so it also ends when a deletion fails and the same row stays in front.
        for (long i = 0; i < n && !m_contents.IsEOF(); ++i) {
            Variant vname, path;
            m_contents.GetFieldValue(data::kContentsVFileName, vname);
            m_contents.GetFieldValue(data::kContentsFilePath, path);
            if (vname.vt() == VT_BSTR) {
                // An undo step for a record that no longer exists could not be carried out, so it
                // is removed by the path it was stored under, the deleted folder's name followed
                // by "\" and the record's name.
                m_undo.RemoveByName(CString(kDeletedName) + u"\\" + CString(vname.AsString()));
                m_undo.RemoveEmpty();
            }
            if (path.vt() == VT_BSTR)
                m_pendingDeletions.emplace_back(path.AsString());
            m_contents.DeleteCurrent();
            m_contents.MoveFirst();
        }
        m_contents.CloseRecordset();
    }
    // The loop above took the records that lie directly in the deleted folder; its subfolders
    // follow here, and after that the trees are stored without them.
    PurgeDeletedFolders();
    change.End(StoreFolderTrees());
    m_undo.RemoveEmpty();
    UpdateDeletedState();
}

// Database check and maintenance ------------------------------------------------------------------

void CShelverDoc::PurgeOrphanRecords(const CString& table, int)
{
    CWaitCursor wait;
    const bool transfer = table.CompareNoCase(data::kContentsTransferTable) == 0;
    ITransferPrinters* printers = GetShelverLinks().printers;
    // Until the printers are initialized their folders are not known, and the records in them
    // would look like orphans.
    if (transfer && !(printers && printers->IsInitialized()))
        return;
    // Folders of printers absent in this run keep their rows at close, and so their records.
    std::set<int> keptIds;
    if (transfer && m_contents.OpenTable(data::kFolderTransferTable, false)) {
        m_contents.MoveFirst();
        while (!m_contents.IsEOF()) {
            Variant id;
            m_contents.GetFieldValue(data::kFolderFolderId, id);
            // A stored folder row whose id has no registered path belongs to a tree that was not
            // built in this run; its id is noted so that its records are spared.
            if (IsI4(id) && GetFolderPathById(int(id.AsInt64())).IsEmpty())
                keptIds.insert(int(id.AsInt64()));
            if (!m_contents.MoveNext())
                break;
        }
        m_contents.CloseRecordset();
    }
    if (!m_contents.OpenTable(table, false))
        return;
    const long n = m_contents.GetRecordCount();
    m_contents.MoveFirst();
    for (long i = 0; i < n && !m_contents.IsEOF(); ++i) {
        Variant path, id;
        m_contents.GetFieldValue(data::kContentsFilePath, path);
        m_contents.GetFieldValue(data::kContentsFolderId, id);
        bool remove = false;
        // A record without a path leads to no file and goes at once.
        if (path.vt() != VT_BSTR) {
            remove = true;
        } else {
            const CString file(path.AsString());
            std::error_code ec;
            const fs::path native(Native(file));
            if (!vx::IsExistingFile(file.View())) {
                // A file whose folder cannot be reached (a drive not mounted now) is spared.
                const fs::file_status folder = fs::status(native.parent_path(), ec);
                remove = !ec && fs::is_directory(folder);
            } else if (IsI4(id)) {
                const int folderId = int(id.AsInt64());
                // The printer roots have no rows of their own in the folder table, so keptIds
                // cannot hold them. They are known by id instead: the shared backup id, and
                // kIdConfigBase plus a 16-bit printer id.
                const bool transferRoot =
                    folderId == kIdPrinterBackup || (folderId >= kIdConfigBase && folderId <= kIdConfigBase + 0xFFFF);
                // A file that exists loses its record only when its folder has no path, is not
                // among the kept ids and is not a printer root. The file itself is not touched.
                remove = GetFolderPathById(folderId).IsEmpty() && !keptIds.count(folderId) && !(transfer && transferRoot);
            }
        }
        if (remove) {
            m_contents.DeleteCurrent();
        }
        m_contents.MoveNext();
    }
    m_contents.CloseRecordset();
}

// The purge follows a successful compaction; if that fails, the records stay as they are.
bool CShelverDoc::OptimizeDatabase()
{
    CWaitCursor wait;
    if (!m_contents.CompactDatabase())
        return false;
    PurgeOrphanRecords(data::kContentsLibraryTable, 0);
    PurgeOrphanRecords(data::kContentsTransferTable, 0);
    return true;
}

} // namespace vx::contents
