/*
 * Maps numeric folder kinds 0 to 14 to paths, and builds the address of the download page.
 * GetKnownFolder is the central route: it asks GetConfiguredFolder for a stored folder and falls
 * back to GetDefaultFolder, which may create the folder it names. Kinds that depend on the printer
 * are looked up in registry values named by printer id, the others mainly in the profile. The last
 * folders used for kinds 0 to 2 are held in memory and serve GetInitialFileFolder. For the
 * download page, CurrentDownloadEnv gathers locale and kernel version and BuildDownloadPageUrl
 * puts them into the query.
 */
#include "vx/launcher/folders.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/base/userdirs.h"
#include "vx/data/libraryfolders.h"
#include "vx/document/vxhelpers.h"
#include "vx/ui/res.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace vx::launcher {

namespace {

namespace fs = std::filesystem;

constexpr LPCWSTR kPathSection = u"Path";
constexpr char16_t kEditorProfile[] = u"Vellix Editor\\5.0";
constexpr char16_t kAddressBookProduct[] = u"Vellix Address Book\\1.1";
constexpr char16_t kTemplateProduct[] = u"Vellix Editor Template";
constexpr UINT kIdsMyLabels = 318;
constexpr UINT kIdsKindNames = 601;
constexpr UINT kIdsMediaFamilies = 5490;
constexpr UINT kIdsMediaWords = 5491;
constexpr UINT kIdsSupportSite = 452;
constexpr UINT kIdsDownloadPage = 455;

std::array<CString, 3>& LastFolders()
{
    static std::array<CString, 3> folders;
    return folders;
}

std::string Narrow(const CString& s) { return vx::ToUtf8(s.View()); }
CString Wide(const std::string& s) { return CString(vx::FromUtf8(s)); }

// A failure is swallowed, so a caller can get back a path that does not exist.
void CreateFolder(const CString& path)
{
    std::error_code ec;
    fs::create_directories(fs::path(Narrow(path)), ec);
}

CString Join(const CString& folder, const CString& name)
{
    if (folder.IsEmpty())
        return name;
    if (name.IsEmpty())
        return folder;
    const char16_t last = folder.GetAt(folder.GetLength() - 1);
    return last == u'/' ? folder + name : folder + u"/" + name;
}

// Entry n of a "|"-separated string.
CString Entry(const CString& list, int n)
{
    // With "Label|Stamp|Roll" and n 1 the first bar is at 5, start moves to 6, the next bar is at
    // 11 and Mid(6, 5) gives "Stamp". Too few entries give an empty string.
    int start = 0;
    for (int i = 0; i < n; ++i) {
        start = list.Find(u'|', start);
        if (start < 0)
            return CString();
        ++start;
    }
    const int end = list.Find(u'|', start);
    return end < 0 ? list.Mid(start) : list.Mid(start, end - start);
}

// An empty variable counts as unset, so CurrentDownloadEnv goes on to the next one.
CString Env(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v ? Wide(v) : CString();
}

CString Home() { return CString(vx::UserHomeFolder()); }

// A folder of the user-dirs file ("XDG_DOCUMENTS_DIR"), else $HOME.
CString UserDir(const char* key) { return CString(vx::UserDirFolder(key)); }

CString AppDataRoot() { return CString(vx::UserDataFolder()); }

CString RegistryKey() { return CString(vx::CurrentProfile().RegistryKey()); }

CString CompanyWord() { return CString(vx::CompanyFolderWord(RegistryKey().Str())); }

CString FirstWord(const CString& profileName)
{
    const int cut = profileName.Find(u'\\');
    return cut < 0 ? profileName : profileName.Left(cut);
}

// Without a setting this is the product's Path key itself, whose values are the general folders
// that GetFolderFromRegistry tries last.
CString KeyPath(const CString& product, const CString& setting)
{
    CString key = u"Software\\" + RegistryKey() + u"\\" + product + u"\\Path";
    return setting.IsEmpty() ? key : key + u"\\" + setting;
}

// Four hex digits from the low 16 bits: id 0x5 gives "0005", no printer "0000".
CString PrinterValueName(const FolderPrinter* printer)
{
    CString s;
    s.Format(u"%04X", printer ? unsigned(printer->printerId & 0xFFFF) : 0u);
    return s;
}

bool IsPerPrinter(int kind) { return kind == 4 || kind == 5 || kind == 8 || kind == 9 || kind == 10 || kind == 12; }

CString ProductOf(int kind)
{
    if (kind == 10)
        return kTemplateProduct;
    if (kind == 12)
        return kAddressBookProduct;
    return kEditorProfile;
}

// Native separators inside; stored folders may carry either.
CString Native(CString path)
{
    path.Replace(u'\\', u'/');
    return path;
}

} // namespace

// Kinds 8 and 12 share their name with 4, and 9 and 10 with 5; the registry root and the product
// from ProductOf keep them apart.
CString GetPathSettingName(int kind)
{
    static const char16_t* const names[] = {u"Layout", u"Database", u"Image", u"Favorites",
                                            u"LayoutStyle", u"Template", u"Download", u"History"};
    if (kind >= 0 && kind <= 7)
        return names[kind];
    switch (kind) {
    case 8: case 12: return u"LayoutStyle";
    case 9: case 10: return u"Template";
    case 11: return u"ClipArtFolderPath";
    case 13: case 14: return u"Library";
    default: return CString();
    }
}

CString GetPathKindDisplayName(int kind)
{
    return kind >= 0 && kind <= 7 ? Entry(vx::LoadStringOrEmpty(kIdsKindNames), kind) : CString();
}

// Serves as a folder name and is picked by position: class 2 gives the third entry. Without a
// printer class 0 is taken. A class beyond the list gives an empty string, which the Join in
// GetFolderFromRegistry leaves out.
CString GetMediaFamilyName(const FolderPrinter* printer)
{
    CString list;
    if (!vx::LoadString(list, kIdsMediaFamilies))
        list = u"Label|Stamp|Roll|Paper|RDRoll";
    return Entry(list, printer ? printer->printerClass : 0);
}

// The positions have to match the list in GetMediaFamilyName, but these words go into the size
// label instead of naming folders.
CString GetMediaFamilyDisplayName(const FolderPrinter* printer)
{
    CString list;
    if (!vx::LoadString(list, kIdsMediaWords))
        list = u"Szalag|Papír|Média|Papír|Média";
    return Entry(list, printer ? printer->printerClass : 0);
}

// Tries the value named after the printer, then "Default" for the per-user kinds, then the
// product's general folder with the media family appended. A candidate is accepted only if it
// exists, so a stale entry falls through to the next; an empty result sends GetKnownFolder to the
// default.
CString GetFolderFromRegistry(int kind, const FolderPrinter* printer)
{
    const bool machine = kind == 8 || kind == 9 || kind == 10;
    HKEY root = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const CString setting = GetPathSettingName(kind);
    const CString key = KeyPath(ProductOf(kind), setting);
    CString value;
    RegQueryStringValue(value, root, key, PrinterValueName(printer));
    if (!value.IsEmpty() && vx::IsExistingPath(Native(value).View()))
        return Native(value);
    if (!machine) {
        RegQueryStringValue(value, root, key, u"Default");
        if (!value.IsEmpty() && vx::IsExistingPath(Native(value).View()))
            return Native(value);
    }
    RegQueryStringValue(value, root, KeyPath(ProductOf(kind), CString()), setting);
    if (!value.IsEmpty()) {
        CString joined = Join(Native(value), GetMediaFamilyName(printer));
        if (joined.GetLength() <= 260 && vx::IsExistingPath(joined.View()))
            return joined;
    }
    return CString();
}

// A null or empty path is ignored, so a stored folder cannot be cleared here. The value goes under
// the printer's id, which GetFolderFromRegistry looks at first for the per-user kinds.
void SetFolderInRegistry(int kind, const FolderPrinter* printer, LPCTSTR path)
{
    if (!path || !*path)
        return;
    RegSetStringValue(HKEY_CURRENT_USER, KeyPath(ProductOf(kind), GetPathSettingName(kind)), PrinterValueName(printer),
                      path);
}

CString GetConfiguredFolder(int kind, const FolderPrinter* printer)
{
    if (IsPerPrinter(kind))
        return GetFolderFromRegistry(kind, printer);
    CString value;
    // Kind 11 is a single machine-wide value and counts only while its folder exists; the profile
    // value at the end is returned without that check.
    if (kind == 11) {
        RegQueryStringValue(value, HKEY_LOCAL_MACHINE,
                            u"Software\\" + RegistryKey() + u"\\" + kTemplateProduct + u"\\Path", u"ClipArtFolderPath");
        return vx::IsExistingPath(Native(value).View()) ? Native(value) : CString();
    }
    if (kind == 13 || kind == 14)
        return CString(vx::data::ReadLibraryContentsFolderValue());
    return Native(CString(vx::CurrentProfile().GetProfileStringW(kPathSection, GetPathSettingName(kind), u"")));
}

// The cases set a base and, where the folder is the program's own, a part below it. Apart from the
// library case, only such a combined path is created. Kind 3 gives the data folder, the company
// word, the editor profile with its backslash as a slash, then Favorites. Kinds 10 and 11 have no
// default and return an empty string.
CString GetDefaultFolder(int kind, const FolderPrinter* printer)
{
    const CString company = CompanyWord();
    CString base = AppDataRoot();
    CString sub;
    switch (kind) {
    case 0: {
        CString name;
        if (!vx::LoadString(name, kIdsMyLabels) || name.IsEmpty())
            name = u"My Labels";
        base = UserDir("XDG_DOCUMENTS_DIR");
        sub = name;
        break;
    }
    case 2: base = UserDir("XDG_PICTURES_DIR"); break;
    case 3: case 6: case 7:
        sub = company + u"/" + Native(kEditorProfile) + u"/" + GetPathSettingName(kind);
        break;
    // FirstWord cuts the version off the profile name, so these folders are common to all
    // versions, with a subfolder for each media family.
    case 4: case 5: case 12:
        sub = company + u"/" + FirstWord(kind == 12 ? CString(kAddressBookProduct) : CString(kEditorProfile)) + u"/" +
              GetPathSettingName(kind) + u"/" + GetMediaFamilyName(printer);
        break;
    case 13: case 14: {
        // The library program's own default: both programs find one library.
        const CString folder(vx::data::DefaultLibraryContentsFolder());
        CreateFolder(folder);
        return folder;
    }
    case 8: case 9:
        // The shared folders are the installation's: never made here.
        return GetProgramFolderPath(GetPathSettingName(kind) + u"/" + GetMediaFamilyName(printer));
    case 10: case 11: return CString();
    default: base = UserDir("XDG_DOCUMENTS_DIR"); break;
    }
    if (sub.IsEmpty())
        return base;
    CString folder = Join(base, sub);
    CreateFolder(folder);
    return folder;
}

CString GetKnownFolder(int kind, const FolderPrinter* printer)
{
    CString folder = GetConfiguredFolder(kind, printer);
    return folder.IsEmpty() ? GetDefaultFolder(kind, printer) : folder;
}

// Kinds 4 and 5 are stored per printer in the registry; for the rest the printer is not used.
void SetKnownFolder(int kind, LPCTSTR path, const FolderPrinter* printer)
{
    if (kind == 4 || kind == 5)
        SetFolderInRegistry(kind, printer, path);
    else
        vx::CurrentProfile().WriteProfileStringW(kPathSection, GetPathSettingName(kind), path);
}

// A given subfolder takes the place of the editor profile under the company folder. The folder is
// created, but a file name is only appended.
CString GetAppDataFolder(LPCTSTR fileName, LPCTSTR subfolder)
{
    CString folder = Join(AppDataRoot(), CompanyWord() + u"/" +
                                             (subfolder && *subfolder ? Native(subfolder) : Native(kEditorProfile)));
    CreateFolder(folder);
    return fileName && *fileName ? Join(folder, fileName) : folder;
}

CString GetProgramFolderPath(LPCTSTR relativeName)
{
    // The one program folder every start of another program uses too.
    const std::string programFolder = vx::ProgramFolder();
    // An unknown program folder makes the path relative to the current directory.
    const CString folder = programFolder.empty() ? CString(u".") : Wide(programFolder);
    return Join(folder, relativeName ? Native(relativeName) : CString());
}

// Takes a file path and keeps its folder: "/home/a.x" leaves "/home", and "/a.x" leaves "/". A
// bare file name has no folder and changes nothing.
void SetLastFileFolder(int kind, LPCTSTR path)
{
    if (kind < 0 || kind > 2 || !path)
        return;
    const CString p = Native(path);
    const int slash = p.ReverseFind(u'/');
    if (slash >= 0)
        LastFolders()[std::size_t(kind)] = slash == 0 ? CString(u"/") : p.Left(slash);
}

// The folder in path wins, then the one remembered for kinds 0 to 2, then the known folder, which
// may be created on the way.
CString GetInitialFileFolder(int kind, LPCTSTR path)
{
    const CString p = path ? Native(path) : CString();
    const int slash = p.ReverseFind(u'/');
    if (slash >= 0)
        return slash == 0 ? CString(u"/") : p.Left(slash);
    if (kind >= 0 && kind <= 2 && !LastFolders()[std::size_t(kind)].IsEmpty())
        return LastFolders()[std::size_t(kind)];
    return GetKnownFolder(kind, nullptr);
}

CString GetDefaultUrlSetting()
{
    return CString(vx::CurrentProfile().GetProfileStringW(kPathSection, u"URL", vx::LoadStringOrEmpty(kIdsSupportSite)));
}

void SetDefaultUrlSetting(LPCTSTR url) { vx::CurrentProfile().WriteProfileStringW(kPathSection, u"URL", url); }

// Version 4.0 on the NT platform gives "W4_0_NT", 5.2 on a workstation "W5_2_x64", and 6.1 plain
// "W6_1".
CString FormatOsField(int major, int minor, bool ntPlatform, bool workstation)
{
    CString s;
    const char16_t* suffix = u"";
    if (ntPlatform && major == 4)
        suffix = u"_NT";
    else if (major == 5 && minor == 2 && workstation)
        suffix = u"_x64";
    s.Format(u"W%d_%d%s", major, minor, suffix);
    return s;
}

DownloadEnv CurrentDownloadEnv()
{
    DownloadEnv env;
    env.pageAddress = vx::LoadStringOrEmpty(kIdsDownloadPage);
    // The user locale ("hu_HU.UTF-8"): language before the "_", country after it.
    CString locale = Env("LC_ALL");
    if (locale.IsEmpty())
        locale = Env("LC_MESSAGES");
    if (locale.IsEmpty())
        locale = Env("LANG");
    const int dot = locale.FindOneOf(u".@");
    if (dot >= 0)
        locale = locale.Left(dot);
    // For "hu_HU.UTF-8" the cut above leaves "hu_HU", which gives "hu" and "HU". A locale such as
    // "C" has no underscore, so both fields stay as constructed.
    const int underscore = locale.Find(u'_');
    if (underscore > 0) {
        env.language = locale.Left(underscore).Left(15);
        env.country = locale.Mid(underscore + 1).Left(15);
    }
    struct utsname un {};
    int major = 0, minor = 0;
    // A release such as "6.8.0-generic" gives 6 and 8. Both flags are false, so a 4.x or 5.2
    // kernel gets no suffix.
    if (::uname(&un) == 0 && std::sscanf(un.release, "%d.%d", &major, &minor) == 2)
        env.os = FormatOsField(major, minor, false, false);
    return env;
}

CString BuildDownloadPageUrl(DWORD printerId, BOOL flag, const DownloadEnv& env)
{
    CString url;
    url.Format(u"%s?model=%X&country=%s&gengo=%s&os=%s&c=%d&m=0&y=0&k=0", env.pageAddress.GetString(), unsigned(printerId),
               env.country.GetString(), env.language.GetString(), env.os.GetString(), flag ? 1 : 0);
    return url;
}

CString BuildDownloadPageUrl(DWORD printerId, BOOL flag) { return BuildDownloadPageUrl(printerId, flag, CurrentDownloadEnv()); }

// An address that contains the support site's host is replaced by the download page for this
// printer. Other addresses come back unchanged, and null comes back empty.
CString ReplaceSupportSiteUrl(LPCTSTR address, DWORD printerId, BOOL flag)
{
    const CString a = address ? address : u"";
    CString site = vx::LoadStringOrEmpty(kIdsSupportSite);
    // The host word: the site's host name.
    int start = site.Find(u"://");
    start = start < 0 ? 0 : start + 3;
    int end = site.Find(u'/', start);
    const CString host = end < 0 ? site.Mid(start) : site.Mid(start, end - start);
    if (!host.IsEmpty() && a.Find(host) >= 0)
        return BuildDownloadPageUrl(printerId, flag);
    return a;
}

} // namespace vx::launcher
