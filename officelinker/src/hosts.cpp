/*
 * Detects the office suite and the mail client on this system and installs, checks or removes the
 * add-in of each. The Writer and Calc extensions go through the office's unopkg tool, whose
 * listing is read again afterwards to confirm the result; the mail add-in is copied as an .xpi
 * file and announced by a native messaging manifest. The HostSetup given to the constructor steers
 * all of this, and its systemWide flag chooses between shared and per-user places. Packages are
 * recognised by the identifier inside them. Register and Unregister clear filesMissing_ before
 * they start, so the flag speaks of the latest call alone, and both return 0 for success.
 */
#include "vx/officelinker/hosts.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/officelinker/settings.h"
#include "vx/officelinker/tool.h"
#include "vx/storage/xml.h"
#include "vx/storage/zip.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace fs = std::filesystem;

namespace vx::officelinker {

namespace {

// The add-ins' files are small; anything larger is not one of them.
constexpr std::uintmax_t kMaxAddinFile = std::uintmax_t(64) << 20;
// The limit for one member unpacked from a package, 1 << 20 = 1048576 bytes; description.xml and
// manifest.json both come under it.
constexpr std::uint64_t kMaxDescription = std::uint64_t(1) << 20;
// Also the limit for the native messaging manifest that IsOurManifest reads, so a larger file
// there is taken as not ours.
constexpr std::uintmax_t kMaxProfilesIni = std::uintmax_t(1) << 20;

// Both the root element and its identifier child must be in this namespace; the same element names
// in another namespace do not count.
constexpr char16_t kDescriptionNs[] = u"http://openoffice.org/extensions/description/2006";

// stat follows links, so a link to a program counts as one. The regular-file test is needed
// because folders usually carry the execute permission too.
bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program of that name in the first folder of the search path that has one.
std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // getenv gives null when PATH is not set, and a string must not be built from null; the empty
    // text simply yields no folders.
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty entry, as in "/usr/bin::/bin", traditionally means the current folder; it is
        // passed over, so the result does not depend on where the program was started.
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/" + name;
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return std::string();
}

// Checks the size before opening, so a huge file is turned down without being read. An empty file
// succeeds with empty text: the stream copy then sets a fail state on ss only, while the result
// looks at the bad state of the input. When the size check or the opening fails, out keeps its old
// content.
bool ReadSmallFile(const std::string& path, std::uintmax_t maxBytes, std::string& out)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > maxBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

// The parts joined (operator+ on short strings draws a false bounds warning from the compiler).
std::string Cat(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view p : parts)
        out.append(p);
    return out;
}

std::string Utf8(std::u16string_view s)
{
    return vx::NativePath(s);
}

// Files of the folder whose names end with the extension (any case), in name order.
std::vector<std::string> FilesEndingWith(const std::string& folder, std::string_view ext)
{
    std::vector<std::string> found;
    std::error_code ec;
    // The error_code forms do not throw: a folder that is missing or cannot be read ends the loop
    // at once and gives an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A file called just ".oxt" has 4 characters, no more than the extension, and is left out;
        // the test also keeps the subtraction below from wrapping round.
        if (name.size() <= ext.size())
            continue;
        // Only the name's tail is lowered, so ext itself must be given in lower case: "Report.OXT"
        // gives ".oxt" and matches. The unsigned char parameter matters because tolower is
        // undefined for negative values.
        std::string tail = name.substr(name.size() - ext.size());
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (tail == ext && vx::IsExistingFile(it->path().string()))
            found.push_back(it->path().string());
    }
    // A folder is listed in no fixed order. Sorting makes the callers, which take the first match,
    // choose the same file on each run.
    std::sort(found.begin(), found.end());
    return found;
}

// The identifier in an office extension's description.xml; empty when it has none.
// A small member of a zip file; false when the file or the member cannot be read.
bool ReadZipMember(const std::string& path, const std::string& member, std::vector<uint8_t>& bytes)
{
    vx::ZipReader zip;
    return zip.Open(path) && zip.ReadMember(member, kMaxDescription, bytes);
}

// Takes the value of the first identifier element directly under the root that has a value
// attribute. A package that cannot be opened, is not well-formed XML or has another root gives an
// empty string, which then fails the caller's comparison with the wanted id.
std::string OfficeExtensionId(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadZipMember(path, "description.xml", bytes))
        return std::string();
    vx::XmlDocument doc;
    if (!doc.LoadFromMemory(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return std::string();
    const vx::XmlElement root = doc.DocumentElement();
    if (!root || root.BaseName() != u"description" || root.NamespaceUri() != kDescriptionNs)
        return std::string();
    for (const vx::XmlElement& child : root.ChildElements())
        if (child.BaseName() == u"identifier" && child.NamespaceUri() == kDescriptionNs)
            if (auto value = child.GetAttribute(u"value"))
                return Utf8(*value);
    return std::string();
}

// The id a MailExtension's manifest.json gives itself; empty when none.
std::string MailExtensionId(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadZipMember(path, "manifest.json", bytes))
        return std::string();
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    // Text that is not valid JSON gives an empty object here, and so does an array at the top; the
    // lookups below then find nothing and the result is empty.
    const QJsonObject root = doc.object();
    // The two keys are tried in this order and the first non-empty gecko id wins. Each missing
    // level turns into an empty object or string, so no step needs its own check.
    for (const char* key : {"browser_specific_settings", "applications"}) {
        const QString id = root.value(QLatin1String(key)).toObject().value(QLatin1String("gecko")).toObject().value(
            QLatin1String("id")).toString();
        if (!id.isEmpty())
            return id.toStdString();
    }
    return std::string();
}

// The real path of an existing folder, empty when it cannot be had.
std::string RealFolder(const std::string& path)
{
    // With a null second argument realpath allocates the result, which must be released with free
    // once it has been copied.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::string();
    std::string out(real);
    std::free(real);
    return vx::IsExistingFolder(out) ? out : std::string();
}

// A plain text comparison, so both paths must already be resolved and the folder must have no
// slash at its end. For the folder "/home/ann", "/home/ann/mail" is inside because character 9 is
// a slash; "/home/anna" fails at that same character, and the folder itself fails the length test.
bool IsInside(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// A path whose parts go nowhere up.
bool HasNoUpwardPart(const std::string& path)
{
    // Compares whole parts, so "a/../b" is refused while "a..b/c" passes.
    std::stringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');)
        if (part == "..")
            return false;
    return true;
}

// Also takes off the carriage return that getline leaves on lines ending in CR LF. A text of
// nothing but spaces is emptied by the first erase, and the second then has nothing to do.
std::string Trim(std::string s)
{
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// One entry of profiles.ini. ParseProfilesIni hands out entries with a non-empty path only, and
// MailProfiles relies on that when it looks at the first character.
struct IniProfile {
    std::string path;
    bool relative = false;
};

// The profile entries of a profiles.ini (UTF-8, as the mail client writes it); false when the
// text is not such a file.
bool ParseProfilesIni(const std::string& text, std::vector<IniProfile>& profiles)
{
    // Zero bytes show that this is not UTF-8 text; the same words in UTF-16, for instance, would
    // have one beside each plain letter.
    if (text.find('\0') != std::string::npos)
        return false;
    std::stringstream lines(text);
    bool inProfile = false;
    IniProfile current;
    bool havePath = false;
    // Closes the section being read: it keeps the entry if this was a profile with a path, then
    // starts a blank one so that nothing carries over. It runs at each section header and once
    // more after the loop, or the last profile would be lost.
    const auto finish = [&] {
        if (inProfile && havePath)
            profiles.push_back(current);
        current = IniProfile();
        havePath = false;
    };
    for (std::string line; std::getline(lines, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            // One malformed line rejects the whole file, so no profile list is built from a
            // half-understood text.
            if (line.back() != ']')
                return false;
            finish();
            const std::string section = line.substr(1, line.size() - 2);
            // A prefix test: "Profile0" and "Profile12" are taken, "General" is not. Lines of
            // other sections are still checked for their form but not stored.
            inProfile = section.rfind("Profile", 0) == 0;
            continue;
        }
        const auto eq = line.find('=');
        // Position 0 means that there is a value without a key.
        if (eq == std::string::npos || eq == 0)
            return false;
        if (!inProfile)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (key == "Path") {
            current.path = value;
            // An empty Path counts as none. If the key comes twice in a section, the later one
            // decides.
            havePath = !value.empty();
        } else if (key == "IsRelative") {
            // Just the text "1" makes the path relative; without the key, the entry is treated as
            // absolute.
            current.relative = value == "1";
        }
    }
    finish();
    return !profiles.empty();
}

// JSON text of a string.
std::string JsonString(const std::string& s)
{
    // The array is a wrapper, as a Qt JSON document holds an array or an object at its top. For
    // the text a"b the compact form is ["a\"b"], and dropping the first and last character leaves
    // the quoted, escaped string.
    return QString(QJsonDocument(QJsonArray{QString::fromStdString(s)}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1)
        .toStdString();
}

// The source is read completely before the target is touched, so a source that is unreadable or
// too large leaves the installed copy as it was.
bool CopyFileAtomically(const std::string& from, const std::string& to)
{
    std::string bytes;
    if (!ReadSmallFile(from, kMaxAddinFile, bytes) || !vx::MayReplaceFile(to))
        return false;
    return vx::WriteFileAtomically(to, bytes);
}

// Removes a file we put there (a file or a link, never a folder); true when it is gone.
bool RemoveOurFile(const std::string& path)
{
    // lstat looks at the entry itself: a link is removed as a link and what it points to stays,
    // even when that is a folder.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode))
        return false;
    // If something else removes the file between the two calls, the aim is reached all the same,
    // so ENOENT counts as success here too.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// The error code is not looked at, because what counts is whether the folder exists at the end, be
// it new or old.
bool MakeFolders(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    return vx::IsExistingFolder(path);
}

// Whether the manifest at path is the one we write (names our host for our extension).
bool IsOurManifest(const std::string& path)
{
    // Both the host name and our extension id must be there; further ids in the list do no harm. A
    // missing, oversized or non-JSON file is not ours. RegisterMail uses this to avoid overwriting
    // a foreign manifest and UnregisterMail to avoid deleting one.
    std::string text;
    if (!ReadSmallFile(path, kMaxProfilesIni, text))
        return false;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    if (root.value(QLatin1String("name")).toString() != QLatin1String(kMailHostName))
        return false;
    const QJsonArray allowed = root.value(QLatin1String("allowed_extensions")).toArray();
    return allowed.contains(QJsonValue(QLatin1String(kMailExtensionId)));
}

} // namespace

// Builds the setup from the running process: the program's own folder, the HOME variable and the
// user's rights.
HostSetup DefaultHostSetup()
{
    HostSetup setup;
    setup.addinsFolder = vx::ProgramFolder();
    // The editor sits above the add-ins folder, unless it is beside the program.
    const fs::path own(setup.addinsFolder);
    // With the add-ins in /opt/app/Addins and no VxDesigner there, the result is /opt/app; with
    // VxDesigner beside this program it is the folder itself.
    setup.programFolder = IsExecutableFile((own / "VxDesigner").string()) || !own.has_parent_path()
                              ? own.string()
                              : own.parent_path().string();
    // An unset HOME gives null, which must not be assigned to a string, so home then keeps its
    // initial value.
    if (const char* home = std::getenv("HOME"))
        setup.home = home;
    // An effective user id of 0 is root, who installs for all users rather than for one account.
    setup.systemWide = ::geteuid() == 0;
    return setup;
}

OfficeAddinHosts::OfficeAddinHosts(HostSetup setup) : setup_(std::move(setup)) {}

// A folder named in the setup is final: if it does not exist, the office counts as missing and the
// search path is not tried. Otherwise the folder is found through soffice.
std::string OfficeAddinHosts::OfficeFolder() const
{
    if (!setup_.officeFolder.empty())
        return vx::IsExistingFolder(setup_.officeFolder) ? setup_.officeFolder : std::string();
    const std::string soffice = FindOnPath("soffice");
    if (soffice.empty())
        return std::string();
    // The entry on the search path is often a link. Resolving it leads, for example, from
    // /usr/bin/soffice to the real program folder, where unopkg and the libraries are looked for.
    char* real = ::realpath(soffice.c_str(), nullptr);
    if (!real)
        return std::string();
    const std::string folder = fs::path(real).parent_path().string();
    std::free(real);
    return folder;
}

// Worked out afresh at each call and not kept, so an office that appears or goes while the program
// runs is noticed.
std::string OfficeAddinHosts::Unopkg() const
{
    const std::string folder = OfficeFolder();
    if (folder.empty())
        return std::string();
    const std::string unopkg = folder + "/unopkg";
    return IsExecutableFile(unopkg) ? unopkg : std::string();
}

// As with the office folder, a program named in the setup is not replaced by one from the search
// path when it cannot be run.
std::string OfficeAddinHosts::MailProgram() const
{
    if (!setup_.mailProgram.empty())
        return IsExecutableFile(setup_.mailProgram) ? setup_.mailProgram : std::string();
    return FindOnPath("thunderbird");
}

// Writer and Calc can be installed separately, so each is judged by its own library in the office
// folder and not by the office being there.
bool OfficeAddinHosts::IsPresent(AddinHost host) const
{
    switch (host) {
    case AddinHost::Word:
    case AddinHost::Excel: {
        const std::string folder = OfficeFolder();
        return !folder.empty() && vx::IsExistingFile(folder + (host == AddinHost::Word ? "/libswlo.so" : "/libsclo.so"));
    }
    case AddinHost::Outlook:
        return !MailProgram().empty();
    }
    return false;
}

// An answer of false can also mean that the state could not be found out, since Listed gives -1
// then. The mail add-in needs our manifest and a copy of the extension in at least one target; it
// need not be in every profile.
bool OfficeAddinHosts::IsInstalled(AddinHost host) const
{
    switch (host) {
    case AddinHost::Word:
        return Listed(kWordProgId) == 1;
    case AddinHost::Excel:
        return Listed(kExcelProgId) == 1;
    case AddinHost::Outlook: {
        std::vector<std::string> targets;
        if (!MailTargets(targets) || !IsOurManifest(MailManifestPath()))
            return false;
        return std::any_of(targets.begin(), targets.end(), [](const std::string& t) { return vx::IsExistingFile(t); });
    }
    }
    return false;
}

// The editor's folder is recorded only after the add-in went in, so a failed attempt leaves the
// stored path alone.
int OfficeAddinHosts::Register(AddinHost host)
{
    filesMissing_ = false;
    int code = kHostMissing;
    switch (host) {
    case AddinHost::Word:
        code = RegisterOffice(kWordProgId);
        break;
    case AddinHost::Excel:
        code = RegisterOffice(kExcelProgId);
        break;
    case AddinHost::Outlook:
        code = RegisterMail();
        break;
    }
    if (code == 0)
        WriteApplicationPath();
    return code;
}

// Leaves the stored application path in place, unlike the add-in itself.
int OfficeAddinHosts::Unregister(AddinHost host)
{
    filesMissing_ = false;
    switch (host) {
    case AddinHost::Word:
        return UnregisterOffice(kWordProgId);
    case AddinHost::Excel:
        return UnregisterOffice(kExcelProgId);
    case AddinHost::Outlook:
        return UnregisterMail();
    }
    return kHostMissing;
}

// ---- Writer and Calc

std::string OfficeAddinHosts::FindOfficeExtension(const std::string& id) const
{
    // The file name plays no part beyond its ending; of several packages with the same id, the
    // first in name order is used.
    for (const std::string& path : FilesEndingWith(setup_.addinsFolder, ".oxt"))
        if (OfficeExtensionId(path) == id)
            return path;
    return std::string();
}

// Answers 1 for listed, 0 for not listed and -1 when the tool is missing, fails or runs out of
// time. Callers must keep 0 and -1 apart: UnregisterOffice treats the first as done and the second
// as a failure.
int OfficeAddinHosts::Listed(const std::string& id) const
{
    const std::string unopkg = Unopkg();
    if (unopkg.empty())
        return -1;
    std::vector<std::string> args{"list"};
    if (setup_.systemWide)
        args.push_back("--shared");
    args.insert(args.end(), setup_.officeOptions.begin(), setup_.officeOptions.end());
    const ToolResult r = RunTool(unopkg, args, setup_.toolTimeoutMs);
    if (!r.Succeeded())
        return -1;
    std::stringstream lines(r.output);
    // The whole trimmed line must match, so an id that merely begins with ours is not mistaken for
    // it.
    for (std::string line; std::getline(lines, line);)
        if (Trim(line) == "Identifier: " + id)
            return 1;
    return 0;
}

// Missing package files and a missing office both return kHostMissing; filesMissing_ is what tells
// them apart.
int OfficeAddinHosts::RegisterOffice(const std::string& id)
{
    const std::string unopkg = Unopkg();
    if (unopkg.empty())
        return kHostMissing;
    const std::string extension = FindOfficeExtension(id);
    if (extension.empty()) {
        filesMissing_ = true;
        return kHostMissing;
    }
    // --force replaces an installed copy, as registering again rewrites a server's entries.
    std::vector<std::string> args{"add", "--force", "--suppress-license"};
    if (setup_.systemWide)
        args.push_back("--shared");
    args.insert(args.end(), setup_.officeOptions.begin(), setup_.officeOptions.end());
    args.push_back(extension);
    if (!RunTool(unopkg, args, setup_.toolTimeoutMs).Succeeded())
        return kAddFailed;
    // A clean exit of the tool is not enough: the extension must also show up in the listing.
    return Listed(id) == 1 ? 0 : kAddFailed;
}

// Lists before and after the removal, so success means that the id was seen to be absent.
int OfficeAddinHosts::UnregisterOffice(const std::string& id)
{
    if (Unopkg().empty())
        return kHostMissing;
    const int listed = Listed(id);
    if (listed < 0)
        return kRemoveFailed;
    // Nothing to take away: done, as removing a server that was never registered is.
    if (listed == 0)
        return 0;
    std::vector<std::string> args{"remove"};
    if (setup_.systemWide)
        args.push_back("--shared");
    args.insert(args.end(), setup_.officeOptions.begin(), setup_.officeOptions.end());
    args.push_back(id);
    if (!RunTool(Unopkg(), args, setup_.toolTimeoutMs).Succeeded())
        return kRemoveFailed;
    // The tool may report success while the extension is still listed, which gets its own code; an
    // unreadable listing counts as a failed removal.
    const int after = Listed(id);
    if (after < 0)
        return kRemoveFailed;
    return after == 1 ? kStillInstalled : 0;
}

// ---- the mail client

std::string OfficeAddinHosts::FindMailExtension() const
{
    // The file named after the extension id is tried first, which saves opening every package, but
    // its manifest must carry that id as well.
    const std::string named = setup_.addinsFolder + "/" + kMailExtensionId + ".xpi";
    if (vx::IsExistingFile(named) && MailExtensionId(named) == kMailExtensionId)
        return named;
    for (const std::string& path : FilesEndingWith(setup_.addinsFolder, ".xpi"))
        if (MailExtensionId(path) == kMailExtensionId)
            return path;
    return std::string();
}

// The same path is used for writing, checking and removing, so the three cannot drift apart.
std::string OfficeAddinHosts::MailManifestPath() const
{
    const std::string folder = setup_.systemWide ? setup_.systemMozillaFolder : setup_.home + "/.mozilla";
    return folder + "/native-messaging-hosts/" + kMailHostName + ".json";
}

// Collects the resolved profile folders, each once. A single refused entry makes the whole call
// fail, and so does a list that ends up empty.
bool OfficeAddinHosts::MailProfiles(std::vector<std::string>& folders) const
{
    folders.clear();
    // The profiles are compared as resolved paths, so the home folder must be resolved as well;
    // otherwise a home reached through a link would seem to contain none of them.
    const std::string home = RealFolder(setup_.home);
    if (home.empty())
        return false;
    const std::string base = setup_.home + "/.thunderbird";
    std::string text;
    std::vector<IniProfile> profiles;
    if (!ReadSmallFile(base + "/profiles.ini", kMaxProfilesIni, text) || !ParseProfilesIni(text, profiles))
        return false;
    for (const IniProfile& p : profiles) {
        if (!HasNoUpwardPart(p.path))
            return false;
        std::string path;
        if (p.relative) {
            if (p.path.front() == '/')
                return false;
            path = base + "/" + p.path;
        } else {
            if (p.path.front() != '/')
                return false;
            path = p.path;
        }
        // A profile whose folder has gone is no profile; one that leads out of the user's
        // folder (by its path or by a link) is refused.
        if (!fs::exists(fs::symlink_status(path)))
            continue;
        // symlink_status above does not follow links, so a link whose target has gone passes it
        // and is refused here, where resolving gives an empty path.
        const std::string real = RealFolder(path);
        if (real.empty() || !IsInside(real, home))
            return false;
        // Two entries may lead to one folder, directly or by a link; a single target is enough.
        if (std::find(folders.begin(), folders.end(), real) == folders.end())
            folders.push_back(real);
    }
    return !folders.empty();
}

// System-wide there is one target, in the folder for this mail client's application id; otherwise
// there is one for each profile. None of the files need exist yet. After a refusal the list may
// already hold the targets of earlier profiles, and UnregisterMail still goes through those.
bool OfficeAddinHosts::MailTargets(std::vector<std::string>& xpiPaths) const
{
    xpiPaths.clear();
    if (setup_.systemWide) {
        xpiPaths.push_back(Cat({setup_.systemMozillaFolder, "/extensions/", kMailClientAppId, "/", kMailExtensionId, ".xpi"}));
        return true;
    }
    std::vector<std::string> profiles;
    if (!MailProfiles(profiles))
        return false;
    for (const std::string& profile : profiles) {
        // An extensions folder that leads out of its profile is refused like such a profile.
        const std::string extensions = profile + "/extensions";
        // An extensions folder that does not exist yet is fine, since RegisterMail creates it.
        if (fs::exists(fs::symlink_status(extensions)) && !IsInside(RealFolder(extensions), profile))
            return false;
        xpiPaths.push_back(Cat({extensions, "/", kMailExtensionId, ".xpi"}));
    }
    return true;
}

// Settles everything that can be checked first, then copies the extension to each target and
// writes the manifest last. As IsInstalled asks for the manifest, a first installation that stops
// while copying is not reported as installed.
int OfficeAddinHosts::RegisterMail()
{
    const std::string extension = FindMailExtension();
    const std::string hostProgram = setup_.addinsFolder + "/" + kMailHostProgram;
    if (extension.empty() || !IsExecutableFile(hostProgram)) {
        filesMissing_ = true;
        return kHostMissing;
    }
    std::vector<std::string> targets;
    if (!MailTargets(targets))
        return kAddFailed;
    const std::string manifest = MailManifestPath();
    // A manifest of that name that is not ours stays.
    if (vx::IsExistingFile(manifest) && !IsOurManifest(manifest))
        return kAddFailed;
    for (const std::string& target : targets)
        if (!MakeFolders(fs::path(target).parent_path().string()) || !CopyFileAtomically(extension, target))
            return kAddFailed;
    // The names and the path go through JsonString, so a quote or backslash in the folder name
    // cannot break the manifest.
    const std::string text = "{\n  \"name\": " + JsonString(kMailHostName) +
                             ",\n  \"description\": \"Quillon Vellix mail add-in\",\n  \"path\": " +
                             JsonString(hostProgram) + ",\n  \"type\": \"stdio\",\n  \"allowed_extensions\": [" +
                             JsonString(kMailExtensionId) + "]\n}\n";
    if (!MakeFolders(fs::path(manifest).parent_path().string()) || !vx::MayReplaceFile(manifest) ||
        !vx::WriteFileAtomically(manifest, text))
        return kAddFailed;
    return IsInstalled(AddinHost::Outlook) ? 0 : kAddFailed;
}

// Goes on after a failure and removes as much as it can, reporting the failure at the end.
int OfficeAddinHosts::UnregisterMail()
{
    bool failed = false;
    std::vector<std::string> targets;
    // Without readable profiles the extension cannot be reached; the manifest still goes.
    if (!MailTargets(targets))
        failed = true;
    for (const std::string& target : targets)
        if (!RemoveOurFile(target))
            failed = true;
    const std::string manifest = MailManifestPath();
    // A missing or foreign manifest is left alone and is no failure.
    if (IsOurManifest(manifest) && !RemoveOurFile(manifest))
        failed = true;
    if (failed)
        return kRemoveFailed;
    return IsInstalled(AddinHost::Outlook) ? kStillInstalled : 0;
}

// ---- the editor's folder for the add-ins

void OfficeAddinHosts::WriteApplicationPath() const
{
    // Fills the value in only when it is missing or empty, so a path that is already stored wins.
    // The result of the write is not passed on, and Register still returns 0.
    if (setup_.programFolder.empty())
        return;
    const HKEY root = setup_.systemWide ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    CString present;
    if (ReadRegistryText(root, kEditorSettingsKey, kApplicationPath, present, 32767) == 1 && !present.IsEmpty())
        return;
    WriteRegistryText(root, kEditorSettingsKey, kApplicationPath, CString(vx::WidePath(setup_.programFolder).c_str()));
}

} // namespace vx::officelinker
