// The office hosts as the add-in setup program sees them: whether a host is there, whether its
// add-in is installed, and putting the add-in in or taking it out with the host's own means.
//
// Writer and Calc take their add-ins as office extensions, added and removed by the office's
// extension manager (unopkg) per user, or for every user when the program runs as root. The
// mail client's add-in is a MailExtension copied into each profile of the user (profiles.ini)
// with the manifest of its native host in the user's native-messaging folder, or into the
// system folders when run as root.
#pragma once

#include <string>
#include <vector>

namespace vx::officelinker {

enum class AddinHost { Word = 0, Excel = 1, Outlook = 2 };

// The add-ins' identifiers: the office extensions carry the ProgIDs of their servers.
inline constexpr char kWordProgId[] = "VellixAddin50.ComAddinWord";
inline constexpr char kExcelProgId[] = "VellixAddin50.ComAddinExcel";
inline constexpr char kMailExtensionId[] = "VellixAddin50.ComAddin@quillon.example";
// The mail add-in's native host: the name its extension connects to, and its program in the
// add-ins folder.
inline constexpr char kMailHostName[] = "quillon.vellix.mailhost";
inline constexpr char kMailHostProgram[] = "vxmailhost";
// The mail client's application id, the folder name of its system-wide extensions.
inline constexpr char kMailClientAppId[] = "{3550f703-e582-4d05-9a08-453d09bdfdc6}";

// What a registration or removal gives: 0 done, or why not.
constexpr int kStillInstalled = 1; // removed, but the host still lists the add-in
constexpr int kHostMissing = 2;    // the host's tool or folder, or the add-in's files, are missing
constexpr int kRemoveFailed = 3;
constexpr int kAddFailed = 4;

struct HostSetup {
    // The office's program folder (soffice, unopkg, the modules); empty: the folder of soffice
    // found on the search path.
    std::string officeFolder;
    // Given to every run of unopkg (a private user installation: -env:UserInstallation=...).
    std::vector<std::string> officeOptions;
    // The mail client's program; empty: thunderbird on the search path.
    std::string mailProgram;
    // The folder of the add-ins' files (the program's own folder).
    std::string addinsFolder;
    // The editor's folder, written as ApplicationPath.
    std::string programFolder;
    // The user's folder ($HOME).
    std::string home;
    // Root: the add-ins go in for every user.
    bool systemWide = false;
    // The system folder of the mail client's extensions and native-messaging manifests.
    std::string systemMozillaFolder = "/usr/lib/mozilla";
    int toolTimeoutMs = 120000;
};

// For the running program: the add-ins folder is its own, the editor's folder the one above
// it (or its own when the editor is beside it), system-wide when run as root.
HostSetup DefaultHostSetup();

class OfficeAddinHosts {
public:
    explicit OfficeAddinHosts(HostSetup setup);

    // Writer and Calc: the office's program folder holds the module; the mail client: its
    // program is found.
    bool IsPresent(AddinHost host) const;
    // Writer and Calc: unopkg lists the extension; the mail client: the manifest and the
    // extension (in at least one profile) are in place.
    bool IsInstalled(AddinHost host) const;
    // 0 or one of the codes above. A registration also writes the editor's folder as
    // ApplicationPath (HKCU, HKLM when system-wide) unless a value is there.
    int Register(AddinHost host);
    int Unregister(AddinHost host);
    // Whether the last registration or removal failed because the add-in's own files are not
    // in the add-ins folder.
    bool FilesMissing() const { return filesMissing_; }

    const HostSetup& Setup() const { return setup_; }
    // The office's program folder, empty when there is no office.
    std::string OfficeFolder() const;
    // The office extension in the add-ins folder whose identifier is id; empty when none.
    std::string FindOfficeExtension(const std::string& id) const;
    // The mail extension in the add-ins folder; empty when none.
    std::string FindMailExtension() const;
    // Where the native host's manifest goes.
    std::string MailManifestPath() const;
    // The profile folders the mail extension goes into; false when profiles.ini cannot be read
    // or names a profile outside the user's folder.
    bool MailProfiles(std::vector<std::string>& folders) const;

private:
    std::string Unopkg() const;
    // Whether unopkg lists the identifier: 1 yes, 0 no, -1 unopkg failed.
    int Listed(const std::string& id) const;
    int RegisterOffice(const std::string& id);
    int UnregisterOffice(const std::string& id);
    std::string MailProgram() const;
    bool MailTargets(std::vector<std::string>& xpiPaths) const;
    int RegisterMail();
    int UnregisterMail();
    void WriteApplicationPath() const;

    HostSetup setup_;
    bool filesMissing_ = false;
};

} // namespace vx::officelinker
