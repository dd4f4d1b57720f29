/*
 * Hands the current label over to the label library program. A copy of the label and, when a
 * database table is bound, a CSV export of that table are written to the transfer folder, and the
 * program is then started with the paths as arguments. The CSV has to exist before the label is
 * saved, because the label is written while its binding points at that CSV. If no label gets
 * written, the program is still started, with an empty label path; a failed CSV export ends the
 * hand-over.
 */
#include "vx/document/handover.h"

#include "vx/base/fsutil.h"
#include "vx/document/libreg.h"
#include "vx/document/tdxexport.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/ipc/spawn.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vx {
bool WritePrivateFileAtomically(const CString& target, const BYTE* data, size_t size, bool noReplace);
}

namespace {

// Field n (from 0) of a string resource whose fields are separated by line feeds.
CString ResourceField(UINT id, int n)
{
    const CString text = vx::LoadStringOrEmpty(id);
    int start = 0;
    // Skips n line feeds: for "a\nb\nc" and n = 1 the start moves to b. Too few fields give an
    // empty string, and the last field runs to the end of the text.
    for (int i = 0; i < n; ++i) {
        const int lf = text.Find(u'\n', start);
        if (lf < 0)
            return CString();
        start = lf + 1;
    }
    const int lf = text.Find(u'\n', start);
    return lf < 0 ? text.Mid(start) : text.Mid(start, lf - start);
}

// The file-exists question; IDYES, IDNO or IDCANCEL, or 0 when its texts are missing.
int AskOverwrite(const CString& kind, const CString& name)
{
    const CString question = vx::LoadStringOrEmpty(VX_IDS_FILE_EXISTS);
    if (question.IsEmpty() || kind.IsEmpty())
        return 0;
    // The second button, No, is the default, so a hasty Enter does not overwrite the file.
    return RtlAwareMessageBox(kind + u": " + name + u"\n\n" + question, MB_YESNOCANCEL | MB_DEFBUTTON2);
}

// Points the binding at the handed-over CSV file while the label is written, and back again
// on every way out.
class SourceRetarget {
public:
    // The old path and table name must be read before the binding is retargeted, as the destructor
    // puts exactly these back. The binding has to outlive this object.
    SourceRetarget(CDBMerge* merge, const CString& csvPath) : m_merge(merge)
    {
        m_merge->GetDatabasePath(m_path);
        m_table = m_merge->GetMergeTable();
        m_merge->RetargetSource(csvPath, GetFileNamePart(csvPath));
    }
    ~SourceRetarget() { m_merge->RetargetSource(m_path, m_table); }
    SourceRetarget(const SourceRetarget&) = delete;
    SourceRetarget& operator=(const SourceRetarget&) = delete;

private:
    CDBMerge* m_merge;
    CString m_path, m_table;
};

// The label copy goes to a private file beside the target first, so that the library program
// never sees a half-written label and nobody else can read it.
bool SaveLabelCopy(CVeDoc* label, const CString& target, DWORD flags)
{
    const std::string native = vx::NativePath(target.GetString());
    const size_t slash = native.find_last_of('/');
    // The temporary file lies in the target's own folder, because rename replaces a file
    // atomically only within one file system. For "/x/a.lbx" the pattern is
    // "/x/.~vxtrn-XXXXXX.lbx"; a target without a slash uses the current folder.
    std::string pattern =
        (slash == std::string::npos ? std::string(".") : native.substr(0, slash == 0 ? 1 : slash)) + "/.~vxtrn-XXXXXX.lbx";
    // mkostemps writes the final name into this buffer, so it has to be writable and end with a
    // null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The 4 is the length of the ".lbx" suffix behind the X characters and has to change together
    // with it.
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    const CString temp(vx::FromUtf8(name.data()).c_str());
    bool ok = label->SaveCopyWithFlags(temp, flags) != FALSE;
    // The mode is set again after saving, whatever saving did to it, and before the file appears
    // under its final name. If one step fails, the temporary file is removed and an existing
    // target stays untouched.
    ok = ok && ::chmod(name.data(), 0600) == 0 && ::rename(name.data(), native.c_str()) == 0;
    if (!ok)
        ::unlink(name.data());
    return ok;
}

} // namespace

namespace vx {

// Arguments go by position, so a missing printer or label path is passed as an empty string. The
// CSV path comes last and can therefore be left out.
std::vector<CString> BuildTransferArguments(LPCTSTR printer, LPCTSTR labelPath, LPCTSTR csvPath)
{
    std::vector<CString> args{u"/trn", printer ? printer : u"", labelPath ? labelPath : u""};
    if (csvPath && *csvPath)
        args.push_back(csvPath);
    return args;
}

// The same arguments as one line, with everything but the switch in quotes: "p" /trn "Printer"
// "a.lbx".
CString BuildTransferCommandLine(LPCTSTR program, LPCTSTR printer, LPCTSTR labelPath, LPCTSTR csvPath)
{
    CString line = u"\"" + CString(program ? program : u"") + u"\"";
    for (const CString& a : BuildTransferArguments(printer, labelPath, csvPath))
        line += a == u"/trn" ? CString(u" /trn") : u" \"" + a + u"\"";
    return line;
}

bool StartDetachedProgram(LPCTSTR program, const std::vector<CString>& arguments)
{
    if (!program || !*program)
        return false;
    std::vector<std::string> args;
    for (const CString& a : arguments)
        args.push_back(ToUtf8(a.GetString()));
    return vx::ipc::StartDetached(NativePath(program), args) > 0;
}

CString GetTransferCsvName(CVxDoc* doc)
{
    CExportTDX rule(doc);
    return GetFileTitlePart(GetFileNamePart(rule.GetDatabaseCsvPath(u"")));
}

void TransferToLabelLibrary(CVxDoc* doc)
{
    if (!doc || !doc->GetActivePage() || AreAllObjectsEmpty(doc->GetObjectList()))
        return;
    IVxLabelLibrary* library = LabelLibrary();
    if (!library)
        return;
    const CString program = library->GetLibraryProgramPath();
    if (program.IsEmpty())
        return;
    // Null for a document of another class. Such a document gives its title as the name, but no
    // label is saved for it and the label path ends up empty.
    auto* label = DYNAMIC_DOWNCAST(CVeDoc, doc);
    const CString folder = library->GetKnownFolder(VX_FOLDER_TRANSFER);
    CString name;
    if (label)
        label->GetDefaultFileName(name);
    else
        name = doc->GetTitle();
    CString labelPath = BuildPath(folder, name, u"lbx", TRUE);
    bool write = !FileExists(labelPath);
    if (!write) {
        switch (AskOverwrite(ResourceField(VX_IDS_DOC_STRINGS, 1), name)) {
        case IDYES:
            write = true;
            break;
        case IDNO: {
            CString chosen = name;
            const CString filter =
                ResourceField(VX_IDS_DOC_STRINGS, 3) + u"|*" + ResourceField(VX_IDS_DOC_STRINGS, 4) + u"||";
            // If the user leaves the dialog without choosing, write stays false and the program
            // starts without a label.
            if (library->ChooseSaveFile(chosen, u"lbx", filter, LoadStringOrEmpty(VX_IDS_EXPORT_CAPTION), folder)) {
                labelPath = chosen;
                write = true;
            }
            break;
        }
        default:
            break;
        }
    }
    CString csvPath;
    if (write) {
        CDBMerge* merge = doc->GetMergeBinding();
        bool csv = false;
        if (merge && merge->IsTableOpen() && !(GetTdxVersionFlags(doc) & TDX_NO_DATABASE)) {
            const CString csvName = GetTransferCsvName(doc);
            csvPath = BuildPath(folder, csvName, u"csv", TRUE);
            if (FileExists(csvPath) && AskOverwrite(ResourceField(VX_IDS_DB_DOC_STRINGS, 1), csvName) == IDNO) {
                CString chosen = csvName;
                const CString filter = LoadStringOrEmpty(VX_IDS_CSV_FILTER) + u"|";
                if (library->ChooseSaveFile(chosen, u"csv", filter, LoadStringOrEmpty(VX_IDS_EXPORT_CAPTION), folder))
                    csvPath = chosen;
            }
            CString database;
            merge->GetDatabasePath(database);
            // When the bound database already is this CSV file, exporting would write over its own
            // source, so the file is used as it stands.
            if (csvPath != database && !merge->ExportTableForTemplate(csvPath, QueryTdxDriverInfo(doc))) {
                CString text = LoadStringOrEmpty(VX_IDS_TDX_BAD_FORMAT);
                if (text.IsEmpty())
                    text = u"%1 formátuma hibás.";
                text.Replace(u"%1", GetFileNamePart(database));
                RtlAwareMessageBox(text, MB_ICONERROR);
                return;
            }
            csv = true;
        }
        if (!csv)
            csvPath.Empty();
        bool saved = false;
        try {
            // Declared inside the try block so that the binding is restored before a handler runs,
            // and also after a normal save.
            std::unique_ptr<SourceRetarget> retarget;
            if (csv)
                retarget = std::make_unique<SourceRetarget>(merge, csvPath);
            if (labelPath == doc->GetPathName()) {
                // Here the target is the document's own file, so it is saved directly instead of
                // through a renamed copy. The modified flag is put back afterwards, since the
                // hand-over should not change it.
                const BOOL modified = doc->IsModified();
                if (label)
                    saved = GetFileExtension(labelPath).CompareNoCase(u"lbl") == 0
                                ? label->DoSave(labelPath, TRUE) != FALSE
                                : label->OnSaveDocument(labelPath) != FALSE;
                doc->SetModifiedFlag(modified);
            } else if (label) {
                saved = SaveLabelCopy(label, labelPath, csv ? 0 : 4);
            }
        } catch (const CException&) {
            saved = false;
        }
        if (!saved)
            labelPath.Empty();
    } else {
        labelPath.Empty();
    }
    CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
    // A failed start is not reported: the editor learns nothing of the library program.
    StartDetachedProgram(program, BuildTransferArguments(sheet.GetPrinterName(), labelPath, csvPath));
}

} // namespace vx
