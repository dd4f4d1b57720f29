/*
 * Sends a folder's files to a printer as .tq3 files, or as .qpk packages over a network transport.
 * GatherTransferSource takes a snapshot of the folder and list views, and RunTransferCommand
 * either hands it to the package command or picks a printer and starts a TransferRun. The run
 * makes each selected item into a finished file in the work folder and records it in the shared
 * transfer list. That list is sent only if no item ended the run, and the work files are removed
 * either way. The helpers in vx::send do the naming, copying and key stamping for this.
 */
#include "vx/archive/transfercmd.h"
#include "vx/base/pathnames.h"

#include "transferwork.h"
#include "vx/archive/editorlink.h"
#include "vx/archive/folderview.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/shelverview.h"
#include "vx/base/codepage.h"
#include "vx/base/error.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/contents/helpers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/libtransfer/converter.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace vx::xfer;
using vx::contents::RtlMessageBox;
using vx::contents::RtlMessageBoxId;

namespace vx::send {

// The comparison is exact: the extension must come with its dot and in lower case.
bool IsLabelExtension(const CString& ext) { return ext == u".lbl" || ext == u".lbx"; }

void RemoveFile(const CString& path)
{
    if (!path.IsEmpty())
        DeleteFileW(path.GetString());
}

// Makes an item name usable as one file name: "A/B" becomes "A_B", and an empty name, "." or ".."
// becomes "_", so the result cannot lead out of the work folder.
CString WorkName(const CString& name)
{
    CString plain = name;
    plain.Replace(u"/", u"_");
    plain.Replace(u"\\", u"_");
    plain.Remove(u'\0');
    if (plain.IsEmpty() || plain == u"." || plain == u"..")
        plain = u"_";
    return plain;
}

// Puts tildes in front until the path is free: with "Label.tq3" taken, the next answer is
// "~Label.tq3". The extension comes without a dot. Nothing is created, so two calls without a file
// written between them give the same path.
CString FreeTransferName(const CString& folder, const CString& name, const CString& ext)
{
    CString tildes;
    const CString plain = WorkName(name);
    for (;;) {
        const CString path = folder + u"/" + tildes + plain + u"." + ext;
        if (!vx::IsExistingPath(path.View()))
            return path;
        tildes += u'~';
    }
}

CString BracketsToBraces(const CString& name)
{
    CString out = name;
    out.Replace(u"[", u"{");
    out.Replace(u"]", u"}");
    return out;
}

void ShowSharingMessage(const CString& path)
{
    CString text = vx::LoadStringOrEmpty(AFX_IDP_FILE_SHARING);
    text.Replace(u"%1", path.GetString());
    RtlMessageBox(text, MB_OK | MB_ICONERROR);
}

bool CopyForTransfer(const CString& from, const CString& to, bool withMessage)
{
    // FALSE lets the copy replace a file that is already there.
    if (CopyFileW(from.GetString(), to.GetString(), FALSE))
        return true;
    // The error code is read before any other system call can change it. Failures other than a
    // sharing violation show no message even when one is allowed.
    if (withMessage && GetLastError() == ERROR_SHARING_VIOLATION)
        ShowSharingMessage(from);
    return false;
}

CString FolderOf(const CString& path)
{
    // The later of the two separators counts, so "a/b\c.tdx" gives "a/b". A bare file name gives
    // ".", and "/c.tdx" gives an empty text, to which callers add the slash again.
    const int at = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
    return at < 0 ? CString(u".") : path.Left(at);
}

CString DatabasePathOf(const CString& templatePath, const CString& value, bool exported)
{
    CString v = value;
    v.Replace(u"\\", u"/");
    // An exported template's value and one starting with a slash are taken as they are. Otherwise
    // "stock.csv" named in "/lib/a.tdx" becomes "/lib/stock.csv".
    if (exported || (!v.IsEmpty() && v[0] == u'/'))
        return v;
    return FolderOf(templatePath) + u"/" + v;
}

NameMap MakeNameMap(const std::vector<TransferItem>& items)
{
    NameMap map;
    for (const auto& item : items)
        map.emplace(item.path.Str(), item.name);
    return map;
}

// The title field of a header (bytes 32-47) holding the item's name, at most 15 bytes, never
// ending in half a double-byte character.
void PutHeaderTitle(BYTE* header, const CString& name)
{
    // Cleared first, so a shorter name leaves nothing of the old title behind and the sixteenth
    // byte stays zero.
    std::memset(header + 32, 0, 16);
    const std::string ansi = vx::contents::CutAnsiBytes(vx::ToAnsi(name.View()), 15, true);
    std::memcpy(header + 32, ansi.data(), ansi.size());
}

// Compares the key in the .tq3 file with the item's key and stamps the file where they differ.
// Returns false, after a message, when the item has no key but its kind calls for one. Opening the
// file can throw CFileException, which is left to the caller's run.
bool CheckTransferKey(const CString& path, const TransferItem& item, bool withTitle, bool editableTitle)
{
    CString title;
    bool differs = false;
    WORD kind = 0;
    {
        CTq3File file(path, CFile::modeRead | CFile::typeBinary);
        title = CString(vx::FromAnsi(file.Title()).c_str());
        // Everything needed is read in this scope, so the file is closed before it is opened again
        // for writing.
        differs = file.KeyNumber() != item.key;
        kind = GetTq3Kind(file);
        file.Close();
    }
    // Key 0 is refused only when the converter has key information for this kind; for other kinds
    // it passes.
    if (item.key == 0 && CnvGetKeyInfo(kind)) {
        CString text = vx::LoadStringOrEmpty(kIdsNoKeyNumber);
        if (withTitle)
            text += u"\n<" + title + u">";
        RtlMessageBox(text, MB_OK);
        return false;
    }
    // The header is rewritten only when the title or the key has to change.
    if (editableTitle || differs) {
        CTq3File file(path, CFile::modeReadWrite | CFile::typeBinary);
        if (editableTitle)
            PutHeaderTitle(file.Header(), item.name);
        if (differs)
            file.SetKeyNumber(item.key);
        file.WriteHeader();
        file.Close();
    }
    return true;
}

} // namespace vx::send

using namespace vx::send;

namespace {

// Asked only when several printers share the folder's driver; it may be empty.
PrinterChooser g_chooser;

// One run of command 10100, from the printer choice to the clean-up.
class TransferRun {
public:
    TransferRun(const TransferSource& source, const CString& work, const CString& printer)
        : m_source(source), m_work(work), m_printer(printer)
    {
    }

    // Goes from the item loop to sending and then to the clean-up, which also runs when an item
    // ended the loop or a file exception was caught.
    void Run()
    {
        m_network = IsNetworkTransport();
        // Settled once, so every file of the run gets the same extension.
        m_ext = m_network ? u"qpk" : u"tq3";
        m_printerId = GetTransferPrinterId();
        auto& list = GetTransferList();
        // The list is shared by the whole program and may still hold the paths of an earlier run.
        list.clear();
        // Built from all items, selected or not, so a template can find a database the user did
        // not select.
        m_names = MakeNameMap(m_source.items);
        bool send = true;
        {
            CWaitCursor wait;
            try {
                for (const auto& item : m_source.items) {
                    if (!item.selected)
                        continue;
                    // A database an earlier template in this loop referred to is not sent again as
                    // an item of its own.
                    if (std::find(m_attached.begin(), m_attached.end(), item.path) != m_attached.end())
                        continue;
                    if (!HandleItem(item)) {
                        send = false;
                        break;
                    }
                }
            } catch (const CFileException&) {
                RtlMessageBoxId(kIdsNotFound, MB_OK);
                send = false;
            }
            // Nothing goes out unless the loop reached its end; skipped items do not prevent that.
            if (send)
                SendFilesToPrinter(list, m_source.kind == vx::contents::kKindPrinterConfig);
        }
        m_editor.reset();
        CleanUp();
    }

private:
    // False when the run must end without sending.
    bool HandleItem(const TransferItem& item)
    {
        const CString ext = GetFileExtensionWithDotLower(item.path);
        // From a backup folder only .tq3 files are sent; others are passed over without a message.
        // Locally a failed copy skips the item at once.
        if (m_source.kind == vx::contents::kKindPrinterBackup) {
            if (ext == u".tq3")
                MakeTransfer(item, item.path, true, !m_network);
            return true;
        }

        CString exported;
        CString source = item.path;
        if (IsLabelExtension(ext)) {
            if (!m_editor) {
                EditorCreate how = EditorCreate::Failed;
                // Created for the first label and kept for the later ones.
                m_editor = CreateEditorObject(&how);
                if (how == EditorCreate::Failed) {
                    RtlMessageBoxId(kIdsNotFound, MB_OK);
                    return false;
                }
                // No automation interface: nothing is sent, and the work files made so far go.
                if (!m_editor)
                    return false;
            }
            const CString destination = m_work + u"/" + WorkName(item.name) + u".tdx";
            // A label that cannot be exported is skipped after a message, and the run goes on with
            // the next item.
            if (!ExportLabelThroughEditor(item.path, m_printer, destination, m_editor)) {
                CString text;
                text.Format(u"%s\n<%s>", vx::LoadStringOrEmpty(kIdsNotFound).GetString(), item.name.GetString());
                RtlMessageBox(text, MB_OK);
                RemoveFile(destination);
                return true;
            }
            exported = destination;
            source = destination;
        }

        const bool isTemplate = !exported.IsEmpty() || ext == u".tdx";
        bool databaseAttached = false;
        CString databaseTitle;
        if (isTemplate) {
            const CString value = CTdxFile(source).GetTemplate(u"DatabaseFile");
            // The database is handled before its template, so it stands earlier in the transfer
            // list and its title is known when the template is rewritten below.
            if (!value.IsEmpty() && !AttachDatabase(item, source, value, !exported.IsEmpty(), databaseAttached,
                                                    databaseTitle)) {
                RemoveFile(exported);
                return true;
            }
        }

        if (ext == u".tq3") {
            MakeTransfer(item, item.path, true, true);
            return true;
        }

        // The library's own files are never rewritten: a template is edited as a copy in the
        // work folder, every other file is converted from a copy there.
        CString convert = source;
        if (exported.IsEmpty()) {
            convert = m_work + u"/" + WorkName(item.name) + ext;
            if (!CopyForTransfer(item.path, convert, true))
                return true;
            // Noted for CleanUp, which removes the copies after sending.
            m_copies.push_back(convert);
        }
        if (isTemplate && CTdxFile::IsLinkTdx(convert)) {
            CTdxFile tdx(convert);
            tdx.WriteTemplate(u"Title", vx::contents::UnescapeFileName(item.name));
            // The template must name the database as it is sent: a header title "Stock" gives
            // "Stock.csv". Without an attached database the entry is emptied, so no path from this
            // computer goes along.
            if (!tdx.GetTemplate(u"DatabaseFile").IsEmpty())
                tdx.WriteTemplate(u"DatabaseFile", databaseAttached ? databaseTitle + u".csv" : CString());
            // Done before MakeTransfer, which gives the converter only the file's path.
            vx::contents::CMyIniFile::FlushIniFile();
        }
        MakeTransfer(item, convert, false, true);
        // Does nothing for an item that was not exported, as the path is then empty.
        RemoveFile(exported);
        return true;
    }

    // The item's transfer file from a ready .tq3 file (copied) or a conversion. Key check and
    // re-stamp act on the .tq3 file; over the network it is then made into a package, so the
    // library's own .tq3 files stay as they are. False when the item was skipped.
    bool MakeTransfer(const TransferItem& item, const CString& source, bool ready, bool checkCopy)
    {
        // The name that goes into the transfer list. For an item "Label" this is "Label.tq3"
        // locally and "Label.qpk" over the network.
        const CString name = FreeTransferName(m_work, item.name, m_ext);
        // Over the network the .tq3 file is a step in between, such as "~Label.tq3"; the tilde
        // lets CleanUp find it if an exception leaves it behind. Locally both names are the same.
        const CString tq3 = m_network ? FreeTransferName(m_work, u"~" + item.name, u"tq3") : name;
        if (ready) {
            // A copy that failed shows as a file exception in the key check (backup folders).
            if (!CopyForTransfer(source, tq3, false) && checkCopy) {
                RemoveFile(tq3);
                return false;
            }
        } else if (!ConvertByExtension(source, tq3, item.key)) {
            ReportConverterError(name);
            RemoveFile(tq3);
            return false;
        }
        // Works on the file in the work folder. The title is rewritten only if the source allows
        // editable .tq3 files.
        if (!CheckTransferKey(tq3, item, true, m_source.editableTq3)) {
            RemoveFile(tq3);
            return false;
        }
        if (!Package(tq3, name, item.key))
            return false;
        // Only a finished file gets this far, so the list never names one that failed halfway.
        GetTransferList().push_back(name);
        return true;
    }

    // Over the network the .tq3 file becomes the package name; locally it is that file.
    bool Package(const CString& tq3, const CString& name, WORD key)
    {
        if (!m_network)
            return true;
        // The .tq3 file is removed whether or not the package was made, and a failed package is
        // removed too.
        const int ok = ConvertToPackage(tq3, name, key, false, false);
        RemoveFile(tq3);
        if (!ok) {
            ReportConverterError(name);
            RemoveFile(name);
        }
        return ok != 0;
    }

    // A template's database: false when the item is to be skipped.
    bool AttachDatabase(const TransferItem& item, const CString& templatePath, const CString& value, bool exported,
                        bool& attached, CString& title)
    {
        CString path = DatabasePathOf(templatePath, value, exported);
        // Returning true without setting attached lets the template go on with no database; false
        // is kept for a copy or conversion that failed.
        if (!vx::IsExistingPath(path.View()))
            return true;
        // Recorded before the checks below, so the item loop passes over this file even when it is
        // not converted here.
        m_attached.push_back(path);
        if (GetFileAttributesW(path.GetString()) == DWORD(-1) || !IsKindSupportedForPrinter(m_printerId, u"csv"))
            return true;
        // Only a database that is itself an item of the source is sent, and the item's name then
        // names the copy.
        const auto found = m_names.find(path.Str());
        if (found == m_names.end())
            return true;
        const CString base = GetFileTitleBeforeLastDot(path);
        // The copy goes into the work folder only, never beside the library's template.
        const CString copy = m_work + u"/" + WorkName(found->second) + u".csv";
        // The database may already be this very file in the work folder; it is then neither copied
        // onto itself nor listed for removal.
        if (copy != path) {
            if (!CopyForTransfer(path, copy, true))
                return false;
            m_copies.push_back(copy);
            path = copy;
        }
        // Named after the database file, not after the item, with the same pair of names as in
        // MakeTransfer.
        const CString name = FreeTransferName(m_work, base, m_ext);
        const CString tq3 = m_network ? FreeTransferName(m_work, u"~" + base, u"tq3") : name;
        if (!ConvertByExtension(path, tq3, m_network ? 0 : item.key)) {
            ReportConverterError(name);
            RemoveFile(tq3);
            return false;
        }
        {
            CTq3File file(tq3, CFile::modeReadWrite | CFile::typeBinary);
            // A database carries key 0 whatever key the conversion was given; the template's own
            // key is stamped separately.
            file.SetKeyNumber(0);
            file.WriteHeader();
            // Taken from the converted file's header, because that title is what the template has
            // to refer to.
            title = CString(vx::FromAnsi(file.Title()).c_str());
            file.Close();
        }
        if (!Package(tq3, name, 0))
            return false;
        GetTransferList().push_back(name);
        attached = true;
        return true;
    }

    void CleanUp()
    {
        for (const CString& path : GetTransferList())
            RemoveFile(path);
        std::error_code ec;
        // With an error code, a folder that cannot be opened gives an empty loop instead of an
        // exception.
        for (const auto& entry : std::filesystem::directory_iterator(vx::NativePath(m_work.View()), ec)) {
            const std::string name = entry.path().filename().string();
            // The tilde marks both the .tq3 files made on the way to a package and names
            // FreeTransferName had to change.
            if (!name.empty() && name[0] == '~')
                std::filesystem::remove(entry.path(), ec);
        }
        for (const CString& path : m_copies)
            RemoveFile(path);
    }

    // A reference, so the caller's source must outlive the run.
    const TransferSource& m_source;
    CString m_work;
    CString m_printer;
    bool m_network = false;
    CString m_ext;
    WORD m_printerId = 0;
    NameMap m_names;
    // Full paths of the databases that templates referred to, in the form the item loop compares
    // them with.
    std::vector<CString> m_attached;
    std::vector<CString> m_copies;
    EditorRef m_editor;
};

} // namespace

std::vector<CString>& GetTransferList()
{
    // One list for the program: the run fills it, sends it and deletes the files it names.
    static std::vector<CString> list;
    return list;
}

void SetPrinterChooser(PrinterChooser chooser) { g_chooser = std::move(chooser); }

bool IsPrinterSubfolderSelected(const TransferSource& source, bool needSelection)
{
    if ((source.kind != vx::contents::kKindPrinterConfig && source.kind != vx::contents::kKindPrinterBackup) ||
        source.driverName.IsEmpty())
        return false;
    // Without this check a folder with nothing selected still counts.
    if (needSelection && std::none_of(source.items.begin(), source.items.end(), [](auto& i) { return i.selected; }))
        return false;
    // Held while the printer list is read; it must not change under the search.
    std::lock_guard g(TransferLock());
    const auto& printers = GetTransferManager().TransferPrinters();
    return std::any_of(printers.begin(), printers.end(), [&](auto& p) { return p.driver == source.driverName; });
}

// Needs one of the three printer folder kinds and a printer that takes .qpk. With checkSelection,
// one selected item is enough, several also need multi-file support, and none gives false.
bool CanMakePackage(const TransferSource& source, bool checkSelection)
{
    if ((source.kind != vx::contents::kKindPrinterPc && source.kind != vx::contents::kKindPrinterConfig &&
         source.kind != vx::contents::kKindPrinterBackup) ||
        !IsKindSupportedForPrinter(source.printerId, u"qpk"))
        return false;
    if (!checkSelection)
        return true;
    const auto selected = std::count_if(source.items.begin(), source.items.end(), [](auto& i) { return i.selected; });
    return selected > 0 && (selected == 1 || IsMultiFilePackageSupported(source.printerId));
}

bool IsSettingsFolderSelected(const TransferSource& source, bool needItems)
{
    return source.kind == vx::contents::kKindPrinterConfig && (!needItems || !source.items.empty());
}

void RunTransferCommand(const TransferSource& source)
{
    // A folder whose driver matches no transfer printer goes to the package command when a package
    // can be made or it is a settings folder with items.
    if (!IsPrinterSubfolderSelected(source, true) &&
        (CanMakePackage(source, true) || IsSettingsFolderSelected(source, true))) {
        RunSavePackageCommand(source);
        return;
    }
    // Looked up here but judged only after the printer checks, so a missing printer is reported
    // first.
    const CString work = GetTransferWorkFolder(GetTransferManager());
    if (RtlMessageBoxId(kIdpTransferConfirm, MB_OKCANCEL) != IDOK)
        return;
    if ((source.kind != vx::contents::kKindPrinterConfig && source.kind != vx::contents::kKindPrinterBackup) ||
        source.driverName.IsEmpty()) {
        RtlMessageBoxId(kIdpNotPrinterFolder, MB_OK);
        return;
    }
    std::vector<TransferPrinterEntry> matches;
    CString printer;
    WORD printerId = 0;
    {
        // Matches are copied out under the lock, which is released before the chooser or a message
        // box waits for the user.
        std::lock_guard g(TransferLock());
        for (const auto& p : GetTransferManager().TransferPrinters())
            if (p.driver == source.driverName) {
                matches.push_back(p);
                // Each match overwrites the last, so without a chooser the last matching printer
                // is used. The name is cut to 259 characters.
                printer = p.name.Left(259);
                printerId = p.printerId;
            }
    }
    if (matches.empty()) {
        RtlMessageBoxId(kIdsNoAnswer, MB_OK);
        return;
    }
    if (matches.size() > 1 && g_chooser) {
        // False from the chooser ends the command without a message.
        if (!g_chooser(matches, vx::LoadStringOrEmpty(kIdsChoosePrinter), printer, printerId))
            return;
    }
    // The status is asked only after the printer was set, as the order of the two conditions
    // ensures.
    if (!GetTransferManager().SetTransferPrinter(printer) || CheckTransferStatus() == 0) {
        RtlMessageBoxId(kIdsNoAnswer, MB_OK);
        return;
    }
    // Without a work folder nothing can be converted.
    if (work.IsEmpty()) {
        RtlMessageBoxId(kIdsNotFound, MB_OK);
        return;
    }
    TransferRun(source, work, printer).Run();
}

TransferSource GatherTransferSource()
{
    TransferSource source;
    CFolderView* tree = GetFolderView();
    CShelverView* list = GetShelverView();
    CShelverDoc* doc = GetShelverDoc();
    // Without all three views and document the source stays at its defaults, which leaves it
    // without items.
    if (!tree || !list || !doc)
        return source;
    FolderNode* node = tree->GetSelectedFolder();
    const int kind = node ? doc->GetFolderKind(node) : 0;
    // For any other folder the kind, driver and printer id keep their defaults, and the commands
    // then refuse it.
    if (kind == vx::contents::kKindPrinterPc || kind == vx::contents::kKindPrinterConfig ||
        kind == vx::contents::kKindPrinterBackup) {
        source.kind = kind;
        source.driverName = vx::contents::GetPrinterOfSpecialFolder(doc->GetRootOrSelf(node), kind);
        source.printerId = WORD(doc->GetFolderPrinterId(node));
    }
    // Every row is taken with its selected flag, since the unselected rows are needed to find
    // databases and to write whole folders.
    for (int n = 0; n < list->GetItemCount(); ++n) {
        TransferItem item;
        item.path = list->GetItemPath(n);
        item.name = list->GetItemName(n);
        item.key = WORD(list->GetItemKeyIndex(n));
        item.selected = list->IsItemSelected(n) != FALSE;
        source.items.push_back(std::move(item));
    }
    // The package command uses this to choose between the selected items and the whole folder.
    source.focusInList = CWnd::GetFocus() == list;
    source.editableTq3 = doc->GetEditableTq3() != 0;
    return source;
}

void OnTransferCommand() { RunTransferCommand(GatherTransferSource()); }

