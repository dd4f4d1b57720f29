/*
 * Writes a folder's items into one package file, either a .qpk made by the converter or a zip
 * archive of .tq3 files. RunSavePackageCommand decides which kinds are possible, asks for a path
 * and calls WriteTransferPackage. That runs a PackageRun, which turns each item into a .tq3 file
 * in a temporary folder of its own and then joins or zips them. Unlike a transfer to a printer,
 * the first item that fails ends the whole package. The temporary folder goes with the PackageRun
 * object.
 */
#include "vx/archive/transfercmd.h"
#include "vx/base/pathnames.h"

#include "transferwork.h"
#include "vx/archive/editorlink.h"
#include "vx/archive/package.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/workfiles.h"
#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/contents/helpers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/libtransfer/converter.h"
#include "vx/libtransfer/transfer.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

using namespace vx::xfer;
using namespace vx::send;
using vx::contents::RtlMessageBox;
using vx::contents::RtlMessageBoxId;

namespace {

// A message, with a line naming what it is about when only the selection is packaged.
void ShowWithName(UINT id, const CString& name, bool withName)
{
    CString text = vx::LoadStringOrEmpty(id);
    if (withName) {
        CString full;
        full.Format(u"%s\n<%s>", text.GetString(), name.GetString());
        text = full;
    }
    RtlMessageBox(text, MB_OK);
}

// Appends the files after the first to the first, in blocks of 256 bytes.
bool JoinFiles(const std::vector<CString>& files)
{
    // Opened for appending, so the first file grows in place and becomes the joined one. The list
    // must not be empty.
    std::ofstream out(vx::NativePath(files.front().View()), std::ios::binary | std::ios::app);
    if (!out)
        return false;
    char block[256];
    for (size_t i = 1; i < files.size(); ++i) {
        std::ifstream in(vx::NativePath(files[i].View()), std::ios::binary);
        if (!in)
            return false;
        // The last read of a file usually comes up short and fails, but its bytes still count: 600
        // bytes are written as 256, 256 and 88, and the next read of 0 ends the loop.
        while (in.read(block, sizeof block) || in.gcount() > 0)
            out.write(block, in.gcount());
    }
    // Flushed before the stream is tested, so a write error that shows only now is reported too.
    out.flush();
    return bool(out);
}

// The queue the editor exports a label for: the folder names its model by the driver's name,
// and a queue of that model (a usable one first) is what the editor knows by name. Without
// one the name is passed as it came.
CString QueueOfModel(const CString& driver)
{
    // Covers both searches, as the entries are read in place.
    std::lock_guard g(TransferLock());
    TransferManager& manager = GetTransferManager();
    // The transfer printers come first; the full printer list is searched only when none of them
    // has the driver.
    for (const auto& p : manager.TransferPrinters())
        if (p.driver == driver)
            return p.name;
    if (ITransferPrinterList* list = manager.PrinterList())
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetAt(i).driver == driver && list->GetAt(i).hasMediaRecord)
                return list->GetAt(i).name;
    return driver;
}

class PackageRun {
public:
    PackageRun(const TransferSource& source, const CString& printer, bool selectedOnly)
        : m_source(source), m_printer(QueueOfModel(printer)), m_selectedOnly(selectedOnly)
    {
    }
    ~PackageRun()
    {
        // The editor is released before the folder its exports were written to is removed.
        m_editor.reset();
        if (!m_work.IsEmpty()) {
            std::error_code ec;
            // The error code keeps a failed removal from throwing out of the destructor.
            std::filesystem::remove_all(vx::NativePath(m_work.View()), ec);
        }
    }

    bool Write(const CString& packagePath, bool qpk)
    {
        m_work = MakeTempWorkFolder();
        if (m_work.IsEmpty())
            return Untold();
        // Holds all items even when only the selection is packaged, so a label's database can be
        // found among the others.
        m_names = MakeNameMap(m_source.items);
        try {
            for (const auto& item : m_source.items) {
                if (m_selectedOnly && !item.selected)
                    continue;
                if (!AddItem(item))
                    return m_editorMissing ? Untold() : false;
            }
        } catch (const CFileException&) {
            RtlMessageBoxId(kIdsNotFound, MB_OK);
            return false;
        }
        // An empty list means no item was to be packaged. Joining happens only for .qpk; the zip
        // takes the files one by one.
        if (m_files.empty() || (qpk && !JoinFiles(m_files)))
            return Untold();
        if (qpk) {
            // JoinFiles has put all the others into the first file, so it alone is converted.
            if (ConvertToPackage(m_files.front(), packagePath, 0, false, false) != 0)
                return true;
            ReportConverterError(packagePath);
            return false;
        }
        // The archive counts as written only when it was, and the user hears when it was not.
        return ZipFiles(packagePath, m_work, m_files) || Untold();
    }

private:
    bool AddItem(const TransferItem& item)
    {
        const CString ext = GetFileExtensionWithDotLower(item.path);
        CString path = item.path;
        CString exported;
        if (IsLabelExtension(ext)) {
            if (!m_editor) {
                // One editor serves all labels of the run.
                m_editor = CreateEditorObject();
                m_editorMissing = !m_editor;
                if (!m_editor)
                    return false;
            }
            exported = m_work + u"/" + WorkName(item.name) + u".tdx";
            // The name is added to the message only when the selection is packaged.
            if (!ExportLabelThroughEditor(item.path, m_printer, exported, m_editor)) {
                ShowWithName(kIdsNotFound, item.name, m_selectedOnly);
                return false;
            }
            path = exported;
            CTdxFile tdx(exported);
            const CString value = tdx.GetTemplate(u"DatabaseFile");
            if (!value.IsEmpty()) {
                // An exported template's value is used as a path as it stands, with backslashes
                // turned into slashes to match the keys of m_names.
                const CString database = DatabasePathOf(exported, value, true);
                const auto found = m_names.find(database.Str());
                if (found != m_names.end()) {
                    const CString copy = m_work + u"/" + WorkName(found->second) + u".csv";
                    if (!CopyForTransfer(database, copy, true))
                        return false;
                    // The bare file name is enough, as the copy lies beside the exported template
                    // in the work folder.
                    tdx.WriteTemplate(u"DatabaseFile", WorkName(found->second) + u".csv");
                } else {
                    // A database outside this folder does not go along, so the template must not
                    // name it.
                    tdx.WriteTemplate(u"DatabaseFile", CString());
                }
                vx::contents::CMyIniFile::FlushIniFile();
            }
        }

        // Two items of the same name both find room: the second gets a tilde in front.
        const CString name = FreeTransferName(m_work, BracketsToBraces(item.name), u"tq3");
        if (ext == u".tq3") {
            if (!CopyForTransfer(item.path, name, true))
                return false;
        } else {
            // A library template is titled as a copy in the work folder: its file stays as it is.
            if (exported.IsEmpty()) {
                const CString copy = m_work + u"/" + WorkName(item.name) + ext;
                if (!CopyForTransfer(item.path, copy, false)) {
                    ReportConverterError(item.path);
                    return false;
                }
                path = copy;
                // Must come before the conversion, which is given the copy and not the original.
                KeepDatabaseBeside(item.path, copy);
            }
            if (CTdxFile::IsLinkTdx(path)) {
                CTdxFile(path).WriteTemplate(u"Title", vx::contents::UnescapeFileName(item.name));
                vx::contents::CMyIniFile::FlushIniFile();
            }
            if (!ConvertByExtension(path, name, item.key)) {
                ReportConverterError(name);
                return false;
            }
            // The export has served its purpose once the .tq3 file exists; the other copies go
            // with the folder.
            RemoveFile(exported);
        }

        // Stamps the item's key if it differs. The title is left as the file has it, because
        // editableTitle is false.
        if (!CheckTransferKey(name, item, m_selectedOnly, false))
            return false;
        // The order here is the order in the package, and the first entry takes in the others for
        // .qpk.
        m_files.push_back(name);
        return true;
    }

    // A library template moved into the work folder still finds a database it names by a
    // bare file name beside itself.
    void KeepDatabaseBeside(const CString& original, const CString& copy)
    {
        if (!CTdxFile::IsLinkTdx(copy))
            return;
        const CString value = CTdxFile(copy).GetTemplate(u"DatabaseFile");
        // Only a bare name such as "stock.csv" is looked for beside the original; "data/stock.csv"
        // or a name with a drive colon is left alone.
        if (value.IsEmpty() || value.FindOneOf(u"/\\:") >= 0 || value == u"." || value == u"..")
            return;
        const CString there = m_work + u"/" + value;
        // A file already in the work folder is not replaced, and a failed copy goes on without a
        // message.
        if (!vx::IsExistingPath(there.View()))
            CopyForTransfer(DatabasePathOf(original, value, false), there, false);
    }

    // A failure no message has told yet: the package was not written.
    static bool Untold()
    {
        RtlMessageBoxId(IDP_PACKAGE_WRITE_FAILED, MB_OK | MB_ICONERROR);
        return false;
    }

    const TransferSource& m_source;
    // Tells Write that AddItem failed before any message was shown.
    bool m_editorMissing = false;
    CString m_printer;
    bool m_selectedOnly;
    CString m_work;
    NameMap m_names;
    std::vector<CString> m_files;
    EditorRef m_editor;
};

} // namespace

bool WriteTransferPackage(const TransferSource& source, const CString& printerName, const CString& packagePath,
                          bool selectedOnly, bool qpk)
{
    // The object lives until Write has returned, so its folder is there until the package is
    // finished.
    return PackageRun(source, printerName, selectedOnly).Write(packagePath, qpk);
}

void RunSavePackageCommand(const TransferSource& source)
{
    if ((source.kind != vx::contents::kKindPrinterConfig && source.kind != vx::contents::kKindPrinterBackup) ||
        source.driverName.IsEmpty()) {
        RtlMessageBoxId(kIdpNotPrinterFolder, MB_OK);
        return;
    }
    // The converter is set up for this printer before anything is converted.
    CnvInitializeForPrinter(source.printerId);
    ClearLastTransferStatus();
    const bool zip = IsSettingsFolderSelected(source, true);
    // A selected item is needed even when the whole folder will be packaged; without one the
    // command ends silently.
    const auto first = std::find_if(source.items.begin(), source.items.end(), [](auto& i) { return i.selected; });
    if (first == source.items.end())
        return;

    CString fileName;
    CString defExt = u"tqz";
    CString filter;
    const bool qpkPossible = CanMakePackage(source, true);
    // Neither kind can be written here: no save dialog that would write nothing.
    if (!qpkPossible && !zip)
        return;
    if (qpkPossible) {
        filter = vx::LoadStringOrEmpty(kIdsPackageFilterQpk);
        // A filter text separates its entries with a bar and ends with two, so the bar is added
        // only when a second kind follows.
        if (zip)
            filter += u"|";
        // With both kinds possible, .qpk is the default and the first selected item gives the
        // suggested name.
        defExt = u"qpk";
        fileName = first->name;
    }
    if (zip) {
        CString tqz = vx::LoadStringOrEmpty(kIdsPackageFilterTqz);
        if (tqz.IsEmpty())
            tqz = u"Transfer Package File (*tqz)|*.tqz";
        filter += tqz;
    }
    filter += u"||";

    CShelverDoc* doc = GetShelverDoc();
    // Kept in a variable of its own because the dialog stores only a pointer to the text.
    const CString initial = doc ? doc->GetPackagePath() : CString();
    CFileDialog dialog(FALSE, defExt, fileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
    if (!initial.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = initial.GetString();
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    // The typed extension decides, not the chosen filter. With both kinds possible "a.tqz" is
    // zipped and "a.qpk" goes to the converter; without zip, any extension gives a .qpk package.
    if (zip && GetFileExtensionWithDotLower(path) != u".qpk") {
        WriteTransferPackage(source, source.driverName, path, source.focusInList, false);
    } else if (qpkPossible) {
        if (doc)
            doc->SetPackagePath(FolderOf(path));
        WriteTransferPackage(source, source.driverName, path, source.focusInList, true);
    }
}

void OnSaveTransferPackage() { RunSavePackageCommand(GatherTransferSource()); }

