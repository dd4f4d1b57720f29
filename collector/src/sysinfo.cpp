// The system facts.
#include "vx/collector/sysinfo.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/collector/helpers.h"
#include "vx/collector/log.h"
#include "vx/ui/res.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <vector>

#include <grp.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace vx::collector {

namespace {

// Gathers facts about the running system and writes them as a two-row CSV file, and separately
// writes a one-line file with a volume serial. CollectSystemInfo fills a SystemInfo from the OS
// release and locale files, the environment and uname; ExportFile writes what it finds there, so
// collecting comes first. Paths and overrides come from the one shared object behind Sources(). A
// file that cannot be read counts as empty text, which later steps turn into fixed words such as
// Unknown.
constexpr unsigned kLabelFirst = 113;

// A file that cannot be opened gives an empty string, so callers see it just as they see a file
// without the key.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The value of KEY= in a shell-style assignment file, quotes removed.
std::string AssignedValue(const std::string& text, std::string_view key)
{
    std::istringstream in(text);
    std::string line, found;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t at = line.find_first_not_of(" \t");
        // The key must be the first thing after blanks and be followed at once by =. So LANG does
        // not match LANGUAGE=en, and #LANG=en is passed over because its first character is #.
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0 || line.size() <= at + key.size() ||
            line[at + key.size()] != '=')
            continue;
        std::string v = line.substr(at + key.size() + 1);
        if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') {
            v = v.substr(1, v.size() - 2);
        } else if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
            // Shell quoting: a backslash keeps the next of " \ $ ` as it is.
            std::string plain;
            // The walk leaves out both outer quotes. The i + 2 bound stops a backslash right
            // before the closing quote from pulling that quote in. The value "a\"b" comes out as
            // a"b.
            for (size_t i = 1; i + 1 < v.size(); ++i) {
                if (v[i] == '\\' && i + 2 < v.size() && std::strchr("\"\\$`", v[i + 1]))
                    ++i;
                plain += v[i];
            }
            v = plain;
        }
        // The loop goes on after a match: as in a shell, the last assignment wins, even an empty
        // one.
        found = v;
    }
    return found;
}

std::string UserLocaleName()
{
    // The first variable that is set and not empty wins, so LC_ALL=fr_FR.UTF-8 hides
    // LANG=de_DE.UTF-8.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v)
            return v;
    return {};
}

// True for root and for members of the lpadmin group. Where that group does not exist, root alone
// passes.
bool DefaultIsAdministrator()
{
    if (geteuid() == 0)
        return true;
    const group* g = getgrnam("lpadmin");
    if (!g)
        return false;
    // getgroups need not list the effective group, so it is tested on its own.
    if (getegid() == g->gr_gid)
        return true;
    // With size 0 getgroups stores nothing and returns the count, which sizes the vector for the
    // second call.
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    // If the second call fails, got is -1, the loop does not run and the answer is false.
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == g->gr_gid)
            return true;
    return false;
}

} // namespace

SystemSources& Sources()
{
    // Built on the first call. ResetSources assigns into this same object, so a reference taken
    // earlier stays valid but sees the new values.
    static SystemSources s;
    return s;
}

void ResetSources() { Sources() = SystemSources{}; }

// The index order must match the label strings from 113 up, since the export and the window pair
// field i with label 113 + i. An index outside 0 to 6 gives null.
const std::u16string* SystemInfo::Field(int index) const
{
    const std::u16string* fields[] = {&osName, &servicePack, &architecture, &version,
                                      &userLanguage, &systemLanguage, &browserVersion};
    return index >= 0 && index < 7 ? fields[index] : nullptr;
}

// Names the machine type uname reports: i386 to i686 give x86, aarch64 gives Unknown(12), armv7l
// gives Unknown(5), and other names, the empty one included, give Unknown(65535).
std::u16string ArchitectureName(const std::string& machine)
{
    if (machine == "x86_64" || machine == "amd64")
        return u"x64";
    if (machine.size() == 4 && machine[0] == 'i' && machine[1] >= '3' && machine[1] <= '6' && machine.substr(2) == "86")
        return u"x86";
    if (machine == "ia64")
        return u"IA64";
    int number = 65535;
    if (machine == "aarch64" || machine == "arm64")
        number = 12;
    else if (machine.rfind("arm", 0) == 0)
        number = 5;
    return vx::FormatText(u"Unknown(%d)", number);
}

// Reads up to three dotted numbers and stops at the first character that does not fit; parts not
// reached stay 0. So 6.8.0-45-generic gives 6.8.0 and 6.1-rc2 gives 6.1.0.
std::u16string KernelVersion(const std::string& release)
{
    unsigned parts[3] = {};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (at >= release.size() || release[at] < '0' || release[at] > '9')
            break;
        unsigned v = 0;
        while (at < release.size() && release[at] >= '0' && release[at] <= '9') {
            // Once the value is above 100000000 further digits are dropped, so it peaks at
            // 1000000009 and cannot overflow.
            v = v > 100000000 ? v : v * 10 + unsigned(release[at] - '0');
            ++at;
        }
        parts[i] = v;
        if (at >= release.size() || release[at] != '.')
            break;
        ++at;
    }
    return vx::FormatText(u"%d.%d.%d", parts[0], parts[1], parts[2]);
}

// Keeps the part before the first separator if it is two or three lowercase letters: de_DE.UTF-8
// gives de, while C.UTF-8, POSIX and an empty name give Unknown.
std::u16string LanguageOfLocale(const std::string& locale)
{
    const std::string lang = locale.substr(0, locale.find_first_of("_.@-"));
    if (lang.size() < 2 || lang.size() > 3 || lang == "C")
        return u"Unknown";
    for (char c : lang)
        if (c < 'a' || c > 'z')
            return u"Unknown";
    return vx::FromUtf8(lang);
}

std::u16string PrettyName(const std::string& osRelease) { return vx::FromUtf8(AssignedValue(osRelease, "PRETTY_NAME")); }

bool IsAdministrators()
{
    const auto& s = Sources();
    return s.isAdministrator ? s.isAdministrator() : DefaultIsAdministrator();
}

void CollectSystemInfo(SystemInfo& info)
{
    AddLog(u"[INFO] Authority: %s", IsAdministrators() ? u"admin" : u"Non-admin");
    AddLog(u"[INFO] Start Collect (System Info)");
    const auto& s = Sources();
    info.systemLanguage = LanguageOfLocale(AssignedValue(ReadText(s.systemLocalePath), "LANG"));
    info.userLanguage = LanguageOfLocale(UserLocaleName());

    std::string machine = s.machine, release = s.release;
    // Each override stands by itself, and uname fills only the one left empty. If uname fails too,
    // the results are Unknown(65535) and 0.0.0.
    if (machine.empty() || release.empty()) {
        utsname u{};
        if (uname(&u) == 0) {
            if (machine.empty())
                machine = u.machine;
            if (release.empty())
                release = u.release;
        }
    }
    info.osName = PrettyName(ReadText(s.osReleasePath));
    if (info.osName.empty())
        info.osName = u"Unknown Linux";
    info.servicePack = u"NONE";
    info.architecture = ArchitectureName(machine);
    info.version = KernelVersion(release);
    // No browser component is registered on this platform.
    info.browserVersion.clear();
    AddLog(u"[INFO] End Collect (System Info)");
}

std::u16string CsvRow(const std::u16string* const* values, int count)
{
    std::u16string row;
    for (int i = 0; i < count; ++i) {
        if (i)
            row += u',';
        row += Quoted(*values[i]);
    }
    row += u"\r\n";
    return row;
}

int SystemInfo::ExportFile(const std::string& path) const
{
    if (path.empty())
        return 0;
    AddLog(u"[INFO] Start Export (System Info)");
    std::u16string labels[7];
    // These arrays hold pointers only, so labels must outlive the CsvRow calls.
    const std::u16string* header[7];
    const std::u16string* data[7];
    for (int i = 0; i < 7; ++i) {
        labels[i] = std::u16string(vx::LoadStringOrEmpty(kLabelFirst + unsigned(i)).View());
        header[i] = &labels[i];
        data[i] = Field(i);
    }
    std::string bytes;
    // The whole text is built before the file is touched, so running out of memory here writes
    // nothing.
    try {
        bytes = vx::ToAnsi(CsvRow(header, 7) + CsvRow(data, 7));
    } catch (const std::bad_alloc&) {
        AddLog(u"[[ERROR] SystemInfo:ExportFile - bad_alloc err=0x%x", ENOMEM);
        return 0;
    }
    bool openFailed = false;
    if (!WriteNewFile(path, bytes, &openFailed)) {
        // errno is saved first because the logging calls may change it.
        const int err = errno;
        if (openFailed) {
            AddLog(u"[ERROR] SystemInfo:ExportFile - File open error. err=0x%x, path=%s", err, vx::WidePath(path));
            return 0;
        }
        AddLog(u"[ERROR] SystemInfo:ExportFile - File write error. err=0x%x, path=%s", err, vx::WidePath(path));
        AddLog(u"[INFO] End Export (System Info)");
        return 0;
    }
    AddLog(u"[INFO] End Export (System Info)");
    return 1;
}

int ExportSystemVolumeFile(const std::string& path)
{
    if (path.empty())
        return 0;
    const auto& s = Sources();
    uint32_t serial = 0;
    if (s.volumeSerial) {
        serial = s.volumeSerial();
    } else {
        struct statvfs v{};
        // Only the low 32 bits of the file system id are kept; if statvfs fails the serial stays
        // 0.
        if (statvfs("/", &v) == 0)
            serial = uint32_t(v.f_fsid & 0xFFFFFFFFu);
    }
    // Ten digits hold any 32-bit value, so the name has a fixed width: 1234 gives WIN0000001234.
    const std::string line = vx::ToUtf8(vx::FormatText(u"WIN%010u", serial)) + "\r\n";
    bool openFailed = false;
    if (!WriteNewFile(path, line, &openFailed)) {
        const int err = errno;
        if (openFailed) {
            AddLog(u"[ERROR] SystemInfo:ExportSystemVolumeFile - File open error. err=0x%x, path=%s", err,
                   vx::WidePath(path));
            return 0;
        }
        AddLog(u"[ERROR] SystemInfo:ExportSystemVolumeFile - File write error. err=0x%x, path=%s", err,
               vx::WidePath(path));
    }
    return 1;
}

} // namespace vx::collector
