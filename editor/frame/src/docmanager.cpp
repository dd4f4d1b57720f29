/*
 * Opens files, runs the file dialogs and registers document types with the desktop. A path is
 * sorted by its extension first: pictures and other insertable files go into an open label or a
 * new one, a database file with no label open is refused, and the rest goes to the base class. The
 * dialogs get a filter built entry by entry from the document template and string resources, with
 * a running count that also marks the selected entry. Registration cuts a document string into
 * lines and writes a type description, a desktop entry and icons below the user's data folder.
 */
#include "vx/frame/docmanager.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/base/pathnames.h"
#include "vx/document/frameservices.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vedoc.h"
#include "vx/frame/filedialog.h"
#include "vx/launcher/folders.h"
#include "vx/objects/imgimport.h"
#include "vx/ui/app.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtCore/QString>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The position is the kind number that GetFileKindByExt returns, so lbl is 1 and lbi is 3.
// BuildDialogFilter asks for kind 3 by number, so moving an entry changes which files the open
// dialog offers.
const char16_t* const kKindExt[VX_FILE_KIND_COUNT] = {u"mbl", u"lbl", u"lbx", u"lbi", u"ldb",
                                                      u"lbp", u"html", u"htm", u"txt"};
// The extensions of the database open dialog's filters.
const char16_t* const kDatabaseExt[] = {u"accdb", u"mdb", u"xlsx", u"xls", u"csv", u"txt"};

constexpr UINT kIdpOpenFailed = 61697;
constexpr UINT kIdsAllLayouts = 2010;
constexpr UINT kIdsLbl20 = 2008;
constexpr UINT kIdsMbl = 2002;
constexpr UINT kIdsImageOnly = 2705;
constexpr UINT kIdsLbl42 = 2011;
constexpr UINT kIdsTemplates = 2005;
constexpr UINT kIdsStyleTemplates = 2006;
constexpr UINT kIdsAddressTemplates = 2007;
constexpr UINT kIdsAllFiles = 61442;

// Line n (0-based) of a newline-separated document string.
CString DocStringLine(const CString& s, int n)
{
    // Each pass steps over one line break. For "a\nb\nc" and n = 1, start becomes 2, the next
    // break is at 3 and the result is "b"; with n = 3 the third search fails and the result is
    // empty.
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const int nl = s.Find(u'\n', start);
        if (nl < 0)
            return {};
        start = nl + 1;
    }
    const int end = s.Find(u'\n', start);
    return end < 0 ? s.Mid(start) : s.Mid(start, end - start);
}

std::string DataHome()
{
    // A relative XDG_DATA_HOME is passed over, as the XDG base directory rules ask. Without HOME
    // the files go under /tmp/.local/share.
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home == '/')
        return home;
    const char* user = std::getenv("HOME");
    return std::string(user && *user ? user : "/tmp") + "/.local/share";
}

// A name that stands as a file name: letters, digits, '-' and '.', the rest '-'.
std::string FileNameOf(const CString& text)
{
    std::string out;
    for (char16_t c : text.View()) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'.';
        out += plain ? char(c) : '-';
    }
    // Slashes have become '-' by now. Dropping the leading dots keeps the name from being hidden
    // or meaning a parent folder: ".lbx" gives "lbx", while ".." or an empty text gives "vellix".
    while (!out.empty() && out.front() == '.')
        out.erase(out.begin());
    return out.empty() ? std::string("vellix") : out;
}

std::string Utf8(const CString& s)
{
    return QString::fromUtf16(s.View().data(), qsizetype(s.GetLength())).toStdString();
}

std::string XmlText(const std::string& s)
{
    // One pass over the input, so the '&' of an entity already written is not escaped a second
    // time. An apostrophe can stay, because the results are used as element text or between double
    // quotes.
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A desktop entry's value: no line breaks.
std::string EntryValue(std::string s)
{
    for (char& c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

bool WriteInFolder(const std::string& folder, const std::string& name, const std::string& text)
{
    // The error code keeps create_directories from throwing. It is not looked at, since a folder
    // that could not be made shows up as a failed write.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return vx::WriteFileAtomically(folder + "/" + name, text);
}

// The program's icons by their numbers (the icon resources of the frame and the documents).
constexpr UINT kProgramIcons[] = {90, 2001, 2003};
constexpr const char* kProgramIconName = "vellix-designer";

// Puts the program's icon of that number (a missing one: icon 0) into the desktop's icon theme
// folder of the context under the name; false when there is none to put.
bool InstallIcon(const std::string& data, const char* context, const std::string& name, int index)
{
    if (index < 0 || index >= int(std::size(kProgramIcons)))
        index = 0;
    vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    const std::vector<BYTE>* icon = lib ? lib->FindIcon(kProgramIcons[index]) : nullptr;
    if (!icon)
        icon = lib ? lib->FindIcon(kProgramIcons[0]) : nullptr;
    if (!icon)
        return false;
    return WriteInFolder(data + "/icons/hicolor/48x48/" + context, name + ".png",
                         std::string(reinterpret_cast<const char*>(icon->data()), icon->size()));
}

// The active document wins; otherwise the templates are walked in their order and the first open
// CVxDoc is taken. OpenDocumentFile reads null as "no label open".
CVxDoc* FirstLabelDocument()
{
    if (CVxDoc* doc = vx::GetActiveVxDoc())
        return doc;
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pDocManager)
        return nullptr;
    for (CDocTemplate* t : app->m_pDocManager->GetTemplates())
        for (POSITION pos = t->GetFirstDocPosition(); pos;)
            if (auto* doc = vx::DynamicDowncast<CVxDoc>(t->GetNextDoc(pos)))
                return doc;
    return nullptr;
}

} // namespace

int GetFileKindByExt(LPCTSTR path)
{
    const CString ext = GetFileExtension(path);
    if (ext.IsEmpty())
        return -1;
    for (int i = 0; i < VX_FILE_KIND_COUNT; ++i)
        if (ext.CompareNoCase(kKindExt[i]) == 0)
            return i;
    return -1;
}

// A negative kind gives an empty string, and a number past the table wraps around instead of
// reading beyond it.
CString GetFileExtByKind(int kind)
{
    if (kind < 0)
        return {};
    return CString(kKindExt[kind % VX_FILE_KIND_COUNT]);
}

bool IsDatabaseFileExt(LPCTSTR path)
{
    const CString ext = GetFileExtension(path);
    for (const char16_t* e : kDatabaseExt)
        if (!ext.IsEmpty() && ext.CompareNoCase(e) == 0)
            return true;
    return false;
}

// Adds one "name|pattern|" pair. The count goes up with each pair, so from a start of 0 it is also
// the 1-based position of the newest entry, which AppendTemplateFilter stores as the selected one.
void AppendFilter(VxFileFilter& filter, LPCTSTR name, LPCTSTR pattern)
{
    filter.text += name;
    filter.text += u"|";
    filter.text += pattern;
    filter.text += u"|";
    ++filter.count;
}

void AppendTemplateFilter(VxFileFilter& filter, CDocTemplate* docTemplate, bool wantDefExt)
{
    CString name, ext;
    if (!docTemplate || !docTemplate->GetDocString(name, CDocTemplate::filterName) ||
        !docTemplate->GetDocString(ext, CDocTemplate::filterExt) || name.IsEmpty() || ext.IsEmpty())
        return;
    AppendFilter(filter, name, CString(u"*") + ext);
    if (wantDefExt) {
        // The filter string carries its dot: ".lbx" gives the pattern "*.lbx", while the default
        // extension is kept without it, as "lbx".
        filter.defExt = ext[0] == u'.' ? ext.Mid(1) : ext;
        filter.selected = filter.count;
    }
}

// Strings that do not load leave no gap, so those behind them move up and positions in the result
// need not match positions in ids.
CString BuildFileFilter(const UINT* ids, int count)
{
    CString out;
    for (int i = 0; ids && i < count; ++i) {
        CString s;
        if (vx::LoadString(s, ids[i])) {
            out += s;
            out += u"|";
        }
    }
    return out;
}

// Returns a 0-based pair number or -1, whereas VxFileFilter counts its selected entry from 1. With
// "Labels|*.lbx;*.lbl|All|*.*|" and "a.lbl" the second pattern of pair 0 matches, giving 0.
// Extensions are compared as text, so "*.*" does not catch "a.bmp", which gives -1.
int FindFilterIndexByExt(LPCTSTR filter, LPCTSTR fileName, int first)
{
    const CString ext = GetFileExtension(fileName);
    if (!filter || !fileName || !*fileName)
        return -1;
    // Split into name|patterns pairs.
    std::vector<CString> parts;
    std::u16string_view f(filter);
    size_t start = 0;
    while (start <= f.size()) {
        const size_t bar = f.find(u'|', start);
        if (bar == std::u16string_view::npos) {
            if (start < f.size())
                parts.emplace_back(f.substr(start));
            break;
        }
        parts.emplace_back(f.substr(start, bar - start));
        start = bar + 1;
    }
    // Names stand at even and patterns at odd places, so a last name without patterns is not
    // visited. Pairs from number 20 on are ignored, and a negative first starts at 0.
    for (int index = std::max(first, 0); index < 20 && size_t(index) * 2 + 1 < parts.size(); ++index) {
        std::u16string_view patterns = parts[size_t(index) * 2 + 1].View();
        size_t p = 0;
        while (p <= patterns.size()) {
            size_t semi = patterns.find(u';', p);
            if (semi == std::u16string_view::npos)
                semi = patterns.size();
            CString pattern(patterns.substr(p, semi - p));
            pattern.Trim();
            if (!ext.IsEmpty() && GetFileExtension(pattern).CompareNoCase(ext) == 0)
                return index;
            p = semi + 1;
        }
    }
    return -1;
}

// ---- the manager

CDocument* CVxDocManager::OpenDocumentFile(LPCTSTR lpszFileName)
{
    if (!lpszFileName || !*lpszFileName)
        return nullptr;
    const int kind = GetFileKindByExt(lpszFileName);
    const int picture = GetImageFileType(lpszFileName);
    if (kind >= VX_FILE_KIND_FIRST_INSERTED || picture >= 0) {
        // An inserted file needs a label to land in, so one is made when nothing is open. On
        // success the caller gets that label's document, not one of the file's own.
        if (GetOpenDocumentCount() == 0)
            OnFileNew();
        if (auto* doc = vx::DynamicDowncast<CVeDoc>(FirstLabelDocument())) {
            if (doc->ImportFileIntoLabel(lpszFileName))
                return doc;
            doc->ReportSaveLoadException(lpszFileName, 0, FALSE, kIdpOpenFailed);
            return nullptr;
        }
    } else if (!FirstLabelDocument() && IsDatabaseFileExt(lpszFileName)) {
        if (!vx::AppState().startedByAutomation)
            RtlAwareMessageBoxId(kIdpOpenFailed);
        return nullptr;
    }
    return CDocManager::OpenDocumentFile(lpszFileName);
}

void CVxDocManager::OnFileNew()
{
    if (GetTemplates().empty())
        return;
    // A null path makes a new, untitled document. With several templates the first is taken
    // without asking.
    GetTemplates().front()->OpenDocumentFile(nullptr, TRUE);
}

VxFileFilter CVxDocManager::BuildDialogFilter(BOOL bOpenFileDialog, LPCTSTR proposedName, CDocTemplate* pTemplate)
{
    VxFileFilter filter;
    CWinApp* app = AfxGetApp();
    if (!pTemplate && app && app->m_pDocManager && !app->m_pDocManager->GetTemplates().empty())
        pTemplate = app->m_pDocManager->GetTemplates().front();
    AppendTemplateFilter(filter, pTemplate, true);
    // Adds an entry from a document string resource, or none when the string, its name or its
    // extension is missing; the entries after it then move up by one.
    auto addType = [&](UINT id) {
        CString s;
        if (!vx::LoadString(s, id))
            return;
        const CString name = DocStringLine(s, CDocTemplate::filterName);
        const CString ext = DocStringLine(s, CDocTemplate::filterExt);
        if (!name.IsEmpty() && !ext.IsEmpty())
            AppendFilter(filter, name, CString(u"*") + ext);
    };
    if (bOpenFileDialog) {
        for (UINT id : {kIdsAllLayouts, kIdsLbl20, kIdsMbl})
            addType(id);
        const CString pattern = CString(u"*.") + GetFileExtByKind(3);
        CString kindName = DocStringLine(vx::LoadStringOrEmpty(kIdsImageOnly), 1);
        CString name;
        name.Format(u"%s (%s)", kindName.GetString(), pattern.GetString());
        AppendFilter(filter, name, pattern);
        // Counted from 1: the template's own entry comes first and the first type added above is
        // second, as long as both could be loaded.
        filter.selected = 2;
    } else {
        for (UINT id : {kIdsLbl42, kIdsTemplates, kIdsStyleTemplates})
            addType(id);
        if (IsAddressBookInstalled())
            addType(kIdsAddressTemplates);
        if (GetFileExtension(proposedName).CompareNoCase(u"lbl") == 0)
            filter.selected = 2;
    }
    CString all;
    if (!vx::LoadString(all, kIdsAllFiles))
        all = u"*.*";
    AppendFilter(filter, all, u"*.*");
    return filter;
}

BOOL CVxDocManager::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                     CDocTemplate* pTemplate)
{
    const VxFileFilter filter = BuildDialogFilter(bOpenFileDialog, fileName, pTemplate);
    CVxFileDialog dlg(bOpenFileDialog, filter.defExt.IsEmpty() ? nullptr : filter.defExt.GetString(), fileName,
                      OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | lFlags, filter.text, AfxGetMainWnd());
    const CString title = vx::LoadStringOrEmpty(nIDSTitle);
    // m_ofn keeps bare pointers, so title and initial are locals that live until DoModal has
    // returned.
    if (!title.IsEmpty())
        dlg.m_ofn.lpstrTitle = title.GetString();
    dlg.m_ofn.nFilterIndex = DWORD(filter.selected);
    // Label files are file kind 0 of the user's folders.
    const CString initial = vx::launcher::GetInitialFileFolder(0, fileName);
    if (!initial.IsEmpty())
        dlg.m_ofn.lpstrInitialDir = initial.GetString();
    const INT_PTR result = dlg.DoModal();
    // This comes before the result is tested, so a folder can be remembered after a cancelled
    // dialog too. fileName changes only on OK.
    if (dlg.ShouldRememberFolder()) {
        const CString folder = dlg.GetFolderPath();
        if (!folder.IsEmpty())
            vx::launcher::SetLastFileFolder(0, folder + u"/");
    }
    if (result != IDOK)
        return FALSE;
    fileName = dlg.GetPathName();
    return TRUE;
}

void CVxDocManager::RegisterDocType(UINT nIDDocString, int iconIndex)
{
    CString s;
    if (vx::LoadString(s, nIDDocString))
        RegisterShellDocType(s, iconIndex);
}

// An empty type id or a failed type description ends the work before the desktop entry is written,
// while an icon that cannot be installed only leaves out its line. For the id "My.Label" with
// ".lbx" the base is "vellix-My.Label-lbx" and the type "application/x-vellix-My.Label-lbx".
bool CVxDocManager::RegisterShellDocType(const CString& docString, int iconIndex)
{
    const CString typeId = DocStringLine(docString, CDocTemplate::regFileTypeId);
    if (typeId.IsEmpty())
        return false;
    CString typeName = DocStringLine(docString, CDocTemplate::regFileTypeName);
    if (typeName.IsEmpty())
        typeName = typeId;
    CString ext = DocStringLine(docString, CDocTemplate::filterExt);
    ext.Trim();
    if (!ext.IsEmpty() && ext[0] == u'.')
        ext = ext.Mid(1);
    // Two types may share a type id (labels and labels 4.2): the extension keeps them apart.
    const std::string base = "vellix-" + FileNameOf(typeId) + (ext.IsEmpty() ? "" : "-" + FileNameOf(ext));
    const std::string mime = "application/x-" + base;
    const std::string data = DataHome();
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                      "  <mime-type type=\"" + mime + "\">\n"
                      "    <comment>" + XmlText(Utf8(typeName)) + "</comment>\n";
    if (!ext.IsEmpty())
        xml += "    <glob pattern=\"*." + XmlText(Utf8(ext)) + "\"/>\n";
    // The desktop names a type's icon after the type, with "-" for "/".
    const std::string iconName = "application-x-" + base;
    if (iconIndex >= 0 && InstallIcon(data, "mimetypes", iconName, iconIndex))
        xml += "    <icon name=\"" + iconName + "\"/>\n";
    xml += "  </mime-type>\n</mime-info>\n";
    if (!WriteInFolder(data + "/mime/packages", base + ".xml", xml))
        return false;
    // The program opens files of the type; a running editor takes them over.
    std::string program = vx::ProgramFolder() + "/VxDesigner";
    std::string quoted = "\"";
    // Inside the double quotes of an Exec value these four characters need a backslash: /opt/a$b
    // turns into /opt/a\$b.
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += "\"";
    std::string desktop = "[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=" + EntryValue(Utf8(typeName)) + "\n"
                          "Exec=" + quoted + " %f\n"
                          "MimeType=" + mime + ";\n"
                          "NoDisplay=true\n";
    if (InstallIcon(data, "apps", kProgramIconName, 0))
        desktop += std::string("Icon=") + kProgramIconName + "\n";
    return WriteInFolder(data + "/applications", base + ".desktop", desktop);
}
