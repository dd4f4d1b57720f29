// The twenty product checks and their factory. Each check is data: how the product is found,
// where its folder and version are read, and the files and registry entries it reports.
#include "vx/collector/softcheck.h"

#include "vx/base/format.h"
#include "vx/base/fsutil.h"
#include "vx/collector/helpers.h"
#include "vx/collector/log.h"

#include <cerrno>
#include <initializer_list>
#include <new>

namespace vx::collector {

namespace {

using Files = std::vector<Necessary_type::NecessaryFile>;
using Regs = std::vector<Necessary_type::NecessaryReg>;
using Names = std::initializer_list<const char16_t*>;

// The key prefixes end in a backslash, so a name or code is appended directly. They must stay
// above kEditor and kChecks: objects in one source file are initialized in the order of their
// definition, and both are built from kQuillon.
const std::u16string kQuillon = u"SOFTWARE\\Quillon Industries, Ltd.\\";
const std::u16string kUninstall = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Below this key and the next one the installer names its entries by packed codes, while the
// uninstall key above uses the code with braces and dashes.
const std::u16string kProducts = u"SOFTWARE\\Classes\\Installer\\Products\\";
const std::u16string kUpgradeCodes = u"SOFTWARE\\Classes\\Installer\\UpgradeCodes\\";
// Used as a category id in two places: below a class's Implemented Categories, and as a key of its
// own below Component Categories.
const std::u16string kSafeForScripting = u"{7DD95801-9882-11CF-9FA9-00AA006C42C4}";

// Installation packages of our own products and of the SDK: product code, upgrade code and
// their packed forms. These codes are ours (the packages' own are not part of this system).
struct Package {
    // Appended to the uninstall key, both alone and after InstallShield_.
    const char16_t* product;
    // Plays two parts: a key name below kProducts, and the name of a value below the package's
    // upgrade code.
    const char16_t* packedProduct;
    const char16_t* upgrade;
    const char16_t* packedUpgrade;
};
// The packed forms are written out, not computed. Each has to equal what PackGuid() gives for the
// code beside it, or the rows would ask for keys of another package: 839920AC at the start of the
// upgrade code gives CA029938 at the start of its packed form.
constexpr Package kVX50Package{u"{7450BC56-6FC6-4CCB-95B5-582A736A9625}", u"65CB05476CF6BCC4595B85A237A66952",
                               u"{839920AC-C483-4858-BA92-89F30AA88E0E}", u"CA029938384C8584AB29983FA08AE8E0"};
constexpr Package kIE42Package{u"{ED151405-ABBD-41C5-9A17-B2DCAC6791FB}", u"504151DEDBBA5C14A9712BCDCA7619BF",
                               u"{ADE87F30-AC38-4B26-A8E4-A97679009AF2}", u"03F78EDA83CA62B48A4E9A679700A92F"};
constexpr Package kLobrinPackage{u"{C1E48DB6-1572-4E77-AD4A-022451268B4D}", u"6BD84E1C275177E4DAA420421562B8D4",
                                 u"{B85141E7-7F1C-4E9A-864A-E110404D99DF}", u"7E14158BC1F7A9E468A41E0104D499FD"};
constexpr Package kKindral30Package{u"{9B4E4FEF-5903-48C7-AA1A-6404DC7DAA03}", u"FEF4E4B930957C84AAA14640CDD7AA30",
                                    u"{68A0E1E8-449F-4F4B-BC5B-5FC1A95AD80C}", u"8E1E0A86F944B4F4CBB5F51C9AA58DC0"};
// The update software's two product codes (ours).
constexpr const char16_t* kUpdateProduct1 = u"{D2530C75-B128-41F8-98D7-1FF8E1EA4A89}";
// Both codes are reported side by side, so the rows themselves show which of the two packages is
// present.
constexpr const char16_t* kUpdateProduct2 = u"{B13A5860-E5B6-4EBB-999C-29F0587C05BD}";
// The SDK 3.0's second upgrade code and the four older packages under it (ours).
constexpr const char16_t* kKindralUpgrade2 = u"{8A9C9C88-F9D0-4A00-A0D2-67140709BA65}";
// The key that the four older packages below share: each of them is looked up as a value in it.
constexpr const char16_t* kKindralUpgrade2Packed = u"88C9C9A80D9F00A40A2D76417090AB56";
// In each pair, index 0 is the product code for the uninstall key and index 1 its packed form for
// the installer's keys. Kindral30Regs() relies on that order.
constexpr const char16_t* kKindralOlder[4][2] = {
    {u"{ECF27230-7679-4711-AEDF-539E928FE240}", u"03272FCE97671174EAFD35E929F82E04"},
    {u"{324DF934-21B5-406C-B2D8-2C7AAD153B48}", u"439FD4235B12C6042B8DC2A7DA51B384"},
    {u"{7E236B24-4D58-4991-A4BF-6AAFE092F2DE}", u"42B632E785D419944AFBA6FA0E292FED"},
    {u"{D54519EE-2B20-42E6-98D8-B45AF57C6E80}", u"EE91545D02B26E24898D4BA55FC7E608"}};
// The SDK's COM class ids, interface ids and type libraries, in ascending order (ours).
constexpr const char16_t* kKindralClasses[6] = {
    u"{11F836BC-0F74-42CC-B679-80BB9DB90A48}", u"{31D4F0E9-52EA-4AF9-852E-F45D0E3AD563}",
    u"{5CD6ABA3-4EB2-450E-8E93-B11C1E832C5D}", u"{69C7E597-D044-4B0C-9714-3C7B0ED45C6A}",
    u"{A6A3115E-1D4C-4BB9-AD2A-8CB985BD708B}", u"{FE4CEC74-4EB8-4FCE-8495-7B0F7691B133}"};
// Each id here yields five registry rows in Kindral30Regs(), in the order of this list.
constexpr const char16_t* kKindralInterfaces[7] = {
    u"{06CE09DB-CB5A-4C84-8135-5375B4F3D7F1}", u"{4AA928F4-4ABA-4B1B-B756-3F88F3E0AE84}",
    u"{52F26446-EEC1-4232-8DDC-6F92F3C6225F}", u"{86FC4945-04CE-4E3A-8BCF-DF3871E77901}",
    u"{B22C867C-A105-4353-A041-43353ECA4CB8}", u"{DBEDB145-3615-4915-A8B4-F72990B91E53}",
    u"{EA67EB56-E12E-4CCF-86D1-1D2028361640}"};
constexpr const char16_t* kKindralTypeLibs[2] = {u"{70A6B8E0-8C40-48D7-8D4F-F24EF9C99C72}",
                                                 u"{8E8C889C-453E-4BC0-BC8C-B2C4027E0644}"};

// Lists the names without looking at the disk, so a file that is missing still gets a row in the
// report. Compare Sweep(), which lists what it finds.
void Add(Files& files, const std::u16string& folder, Names names)
{
    for (const char16_t* n : names)
        files.push_back({folder, n});
}

// Lists the files that match the pattern at the time of the call. What is absent leaves no row, so
// the length of the list depends on the machine.
void Sweep(Files& files, const std::u16string& folder, const char16_t* pattern)
{
    // The folder is empty when the product's path value gave nothing; there is then no place to
    // search.
    if (folder.empty())
        return;
    for (const auto& n : FindMatchingFiles(folder, pattern))
        files.push_back({folder, n});
}

void SweepProgramsAndLibraries(Files& files, const std::u16string& folder)
{
    Sweep(files, folder, u"*.exe");
    Sweep(files, folder, u"*.dll");
}

// CombinePath() works on native paths, so both parts are converted to that form and the result is
// converted back to the wide form that the file lists hold.
std::u16string Join(const std::u16string& folder, const char16_t* name)
{
    return vx::WidePath(CombinePath(vx::NativePath(folder), vx::NativePath(name)));
}

// Adds one entry below HKEY_LOCAL_MACHINE. The defaults, no value name and kind 0, ask just
// whether the key opens. Kind 4 reads a DWORD and kind 1 a string, as ReadRegistryInfo() tells
// them apart.
void Reg(Regs& regs, const std::u16string& key, const std::u16string& value = {}, int kind = 0)
{
    regs.push_back({HKEY_LOCAL_MACHINE, key, value, kind});
}

// Adds the six rows of an installed package: three below the uninstall key, one for the product
// and two for the upgrade code. It takes both the plain and the packed codes, because the
// uninstall key and the installer's keys spell them differently.
void InstallerEntries(Regs& regs, const Package& p)
{
    Reg(regs, kUninstall + p.product);
    Reg(regs, kUninstall + u"InstallShield_" + p.product);
    // Language is a number, hence kind 4; the row above asks for the key itself.
    Reg(regs, kUninstall + u"InstallShield_" + p.product, u"Language", 4);
    Reg(regs, kProducts + p.packedProduct);
    Reg(regs, kUpgradeCodes + p.packedUpgrade);
    // Here the packed product code is the name of a value, not of a key: the row shows whether
    // this product is registered under its upgrade code.
    Reg(regs, kUpgradeCodes + p.packedUpgrade, p.packedProduct, 1);
}

// The system libraries the 4.x editors list, in the two orders they use.
constexpr Names kSystem40 = {u"mfc42.dll", u"msvcrt.dll", u"msvcirt.dll", u"comctl32.dll",
                             u"oleaut32.dll", u"msxml.dll", u"msxml3.dll", u"SHELL32.dll"};
// The same eight names as kSystem40 in another order. The report follows the list order, so
// merging the two lists would move rows.
constexpr Names kSystem41 = {u"comctl32.dll", u"mfc42.dll", u"msvcrt.dll", u"msvcirt.dll",
                             u"msxml.dll", u"msxml3.dll", u"oleaut32.dll", u"SHELL32.dll"};
// Used for Kindral 2.0 and 3.0, in place of the older library list that Kindral 1.5 gets.
constexpr Names kSystem80 = {u"gdiplus.dll", u"mfc80.dll", u"mfc80u.dll", u"mfcm80.dll", u"mfcm80u.dll", u"msvcm80.dll",
                             u"msvcp80.dll", u"msvcr80.dll", u"msxml4.dll", u"msxml4a.dll", u"msxml4r.dll"};

// The program folder of the 4.x editors (28 files); the version names the first files.
void Editor4ProgramFiles(Files& files, const std::u16string& p, int minor)
{
    const bool v40 = minor == 0, v42 = minor == 2;
    // With minor 2 this gives 42, and so VxDesigner42.exe, VxUiPack42.dll, vxdesigner42.chm and
    // QVXDESIGNER42.HLP.
    const std::u16string n = vx::FormatText(u"%d", 40 + minor);
    files.push_back({p, u"VxDesigner" + n + u".exe"});
    files.push_back({p, u"VxUiPack" + n + u".dll"});
    Add(files, p, {u"ZORBDATA.dll", u"VxBarcoder.dll"});
    // Version 4.0 alone has the name with the digit 1; 4.1 and 4.2 share the other one.
    files.push_back({p, v40 ? u"VxBackdrop1.dll" : u"VxBackdrop.dll"});
    files.push_back({p, u"VxDesigner4.tlb"});
    // The two lists name the same three files and differ just in letter case. The spelling goes
    // into the file rows as it stands here.
    if (v42)
        Add(files, p, {u"VxImageIn.dll", u"VxMediaWatch.DLL", u"Zipvault32.DLL"});
    else
        Add(files, p, {u"VXIMAGEIN.dll", u"VXMEDIAWATCH.DLL", u"ZIPVAULT32.DLL"});
    files.push_back({p, u"vxdesigner" + n + u".chm"});
    files.push_back({p, u"QVXDESIGNER" + n + u".HLP"});
    // These three bring the list to 14 entries; the 14 of TransferFiles() make up the 28.
    Add(files, p, {u"Shelver.exe", u"ShRes.dll", u"Shelver.chm"});
}

// Entries 15 to 28 of the 4.0 editor's list: the transfer tools and their libraries.
void TransferFiles(Files& files, const std::u16string& p)
{
    // The 3.2 editor and the 4.x editors call this right after their own program files, with the
    // same folder, so these names always stand before the system libraries.
    Add(files, p, {u"Xferdesk.exe", u"XdRes.dll", u"vxport.DLL", u"LcxVX205.DLL", u"LcxVX415.DLL", u"LcxHX41.DLL",
                   u"LcxHX42.DLL", u"LcxFV8.DLL", u"LcxVX730.DLL", u"LcxWB33T.DLL", u"Lcx.DLL", u"Sendcore.DLL",
                   u"QXFERDESK.DLL", u"Saferoom.DLL"});
}

// Selects the branch taken by CSoftCheckTable::IsInstalled(). KeyOpens and Kindral15 need
// installKey; the other three read pathValue below settingsKey and leave installKey empty.
enum class Install {
    KeyOpens,         // the install key opens
    PathValue,        // the folder value reads and is not empty
    Kindral15,        // the key opens and its version contains "1.5"
    Express40,        // the version key 4.0 opens and the folder value is not empty
    Express42,        // the version key 4.0 does not open and the folder value is not empty
};

// One row describes one product. Two of the fields are functions, because the lists depend on the
// folder and on subkeys that are known only at run time.
struct ProductTable {
    // Equal to the row's index in kChecks, which is also the number that MallocSoftCheckInstance()
    // takes.
    unsigned id;
    const char16_t* name;
    const char16_t* fileKey;
    Install install;
    // May be the same key as settingsKey, as it is for Kindral and the transfer manager, or its
    // parent, as for the 4.x editors.
    std::u16string installKey;
    std::u16string settingsKey;  // where the folder and the version are read
    const char16_t* pathValue;   // null: the product keeps no folder
    // Mostly ProductVersion; the update software keeps its version in PackageVersion instead.
    const char16_t* versionValue;
    // Must not be null, as it is called without a test. It receives the product's folder, which
    // may be empty.
    void (*files)(Files&, const std::u16string& p);
    void (*regs)(Regs&);  // null: no registry rows
};

// Turns a table row into a working check. The constructor fills the file and registry lists from
// the row; Collect() in the base class later reads what those lists name, and the export writes it
// out. The classes derived from it add nothing but the choice of a row.
class CSoftCheckTable : public CSoftCheckBase {
public:
    // The row is bound first, since each call below reads it. The calls carry the class name
    // because a constructor does not reach overrides in derived classes, and this says so openly.
    // Folder, sweeps and subkeys are read here, so a later change in the installation shows only
    // in a new object.
    explicit CSoftCheckTable(const ProductTable& table) : table_(table)
    {
        CSoftCheckTable::MakeNecessaryFileList();
        if (table_.regs)
            CSoftCheckTable::MakeNecessaryRegList();
        CSoftCheckTable::SetProductName();
        CSoftCheckTable::SetFileKey();
    }

    void SetProductName() override { productName_ = table_.name; }
    void SetFileKey() override { fileKey_ = table_.fileKey; }
    void MakeNecessaryFileList() override
    {
        // Cleared first, so that calling this again rebuilds the list and does not double it.
        files_.clear();
        table_.files(files_, CSoftCheckTable::GetApplicationPath());
    }
    void MakeNecessaryRegList() override
    {
        // Clearing comes before the null test: a product without registry entries ends up with an
        // empty list, and the export then leaves out the registry table.
        regs_.clear();
        if (table_.regs)
            table_.regs(regs_);
    }
    // Returns an empty string when the product keeps no folder or its value cannot be read. The
    // three Kindral rows are of the first kind, and their file functions ignore the folder.
    std::u16string GetApplicationPath() override
    {
        std::u16string v;
        if (table_.pathValue)
            ReadRegString(HKEY_LOCAL_MACHINE, table_.settingsKey, table_.pathValue, v);
        return v;
    }
    std::u16string GetProductVersion() override
    {
        std::u16string v;
        // The result is not tested: an empty version is a legal answer, which the export prints as
        // Unknown.
        ReadRegString(HKEY_LOCAL_MACHINE, table_.settingsKey, table_.versionValue, v);
        return v;
    }
    // Answers from the registry alone, at the time of the call; files on disk play no part. The
    // conditions joined by && run from left to right, so v is looked at only after a successful
    // read.
    BOOL IsInstalled() override
    {
        std::u16string v;
        // Both Express branches test this one key, from opposite sides.
        const std::u16string express40 = kQuillon + u"Inkmold Express\\4.0";
        switch (table_.install) {
        case Install::KeyOpens:
            return KeyOpens(table_.installKey);
        case Install::PathValue:
            return ReadRegString(HKEY_LOCAL_MACHINE, table_.settingsKey, table_.pathValue, v) && !v.empty();
        case Install::Kindral15:
            // The key is not tied to one version, so the version text decides. The search accepts
            // 1.5 at any position: 1.5.2 passes and 2.0.1 does not.
            return KeyOpens(table_.installKey) && ReadRegString(HKEY_LOCAL_MACHINE, table_.installKey, u"ProductVersion", v) &&
                   v.find(u"1.5") != std::u16string::npos;
        case Install::Express40:
            // Versions 4.0 and 4.2 share their settings key and folder value, so the folder alone
            // cannot tell them apart. If the 4.0 key opens, this check may succeed and the 4.2
            // check fails; if it does not open, it is the other way round.
            return KeyOpens(express40) && ReadRegString(HKEY_LOCAL_MACHINE, table_.settingsKey, table_.pathValue, v) &&
                   !v.empty();
        case Install::Express42:
            return !KeyOpens(express40) && ReadRegString(HKEY_LOCAL_MACHINE, table_.settingsKey, table_.pathValue, v) &&
                   !v.empty();
        }
        // Reached only with a value outside the enumerators, since each case above returns.
        return FALSE;
    }

private:
    // A reference, not a copy, so the row has to outlive the check. The rows of kChecks do, as
    // they exist until the program ends.
    const ProductTable& table_;
};

// ---- file lists

void IKEditor30Files(Files& f, const std::u16string& p)
{
    Add(f, p, {u"Vxdesigner3.exe", u"ZORBDATA.DLL", u"VXUIPACK3.DLL"});
    Add(f, GetSystemWow64Folder(), {u"mfc42.dll", u"msvcrt.dll", u"msvcirt.dll", u"comctl32.dll", u"oleaut32.dll"});
}

void VXEditor32Files(Files& f, const std::u16string& p)
{
    Add(f, p, {u"Vxdesigner3.exe", u"VXREG3.exe", u"ZORBDATA.dll", u"VxBarcoder.dll", u"VxBarcoder2d.dll",
               u"VXIMAGEIN.dll", u"VXUIPACK3.dll", u"ZIPVAULT32.DLL"});
    TransferFiles(f, p);
    Add(f, GetSystemWow64Folder(), {u"mfc42.dll", u"msvcrt.dll", u"msvcirt.dll", u"comctl32.dll", u"oleaut32.dll"});
}

// The template parameters let a table row name a variant as a plain function pointer with the
// common signature. Version 4.0 lists 28 program files, 3 shared components and 8 system
// libraries, 39 in all; its TORV variant goes without the shared components and has 36.
template <int Minor, bool Torv>
void Editor4Files(Files& f, const std::u16string& p)
{
    Editor4ProgramFiles(f, p, Minor);
    TransferFiles(f, p);
    if (!Torv)
        Add(f, GetCommonFilesFolder() + u"\\Quillon\\Vellix Editor", {u"quvxmif.dll", u"QRmakerPro.ocx", u"VSFLEX7.OCX"});
    // Only 4.0 uses the first order; 4.1 and 4.2 both take kSystem41.
    Add(f, GetSystemWow64Folder(), Minor == 0 ? kSystem40 : kSystem41);
}

// Used by the 5.0 editor with the Addins folder and by Address Book 1.1 without it. The swept part
// comes first and varies with the installation; the six fixed names that follow are listed in any
// case.
template <bool Addins>
void SharedComponentFiles(Files& f, const std::u16string& p)
{
    SweepProgramsAndLibraries(f, p);
    if (Addins)
        SweepProgramsAndLibraries(f, Join(p, u"Addins"));
    Add(f, GetCommonFilesFolder() + u"\\Quillon\\Vellix", {u"quvxmif.dll", u"QRmakerAd.ocx", u"VSFLEX7U.OCX"});
    Add(f, GetSystemWow64Folder(), {u"Msxml4.dll", u"Msxml4a.dll", u"Msxml4r.dll"});
}

// Adapts the sweep to the function type of the table, for products that list nothing beyond their
// own programs and libraries.
void SweepFiles(Files& f, const std::u16string& p) { SweepProgramsAndLibraries(f, p); }

// A fixed list of 14 program files and 8 system libraries, where Address Book 1.1 sweeps its
// folder.
void AddressBook10Files(Files& f, const std::u16string& p)
{
    Add(f, p, {u"Addrkeep.exe", u"AddrkeepRes.dll", u"ZORBDATA.dll", u"VxBarcoder.dll", u"VxBackdrop.dll",
               u"VXCamera.dll", u"VxImageIn.dll", u"VxMediaWatch.dll", u"mfc71.dll", u"mfc71u.dll", u"msvcr71.dll",
               u"QUGLYPH0.TTF", u"QUGLYPH.FON", u"Addrkeep.chm"});
    Add(f, GetSystemWow64Folder(), kSystem41);
}

// The three shared components in the form that all Kindral versions list, kept in one place for
// both Kindral file functions.
void VellixComponents(Files& f)
{
    const std::u16string cf = GetCommonFilesFolder();
    Add(f, cf + u"\\Quillon\\Vellix", {u"quvxmif.dll", u"QRmakerAd.ocx", u"VSFLEX7U.OCX"});
}

template <bool V20>
void KindralFiles(Files& f, const std::u16string&)
{
    const std::u16string cf = GetCommonFilesFolder();
    Add(f, cf + u"\\Quillon Wexcom", {u"Zorbdata.dll", u"QUGLYPH0.TTF", u"quvxmif.dll", u"Wexcom.exe", u"Wexcom.tlb",
                                      u"WexcomRes.dll", u"VxBarcoder.dll", u"VxImageIn.dll"});
    // Added here and not at the end, so that the two names stay with the other files of their
    // folder in the report.
    if (V20)
        Add(f, cf + u"\\Quillon Wexcom", {u"unzip32.dll", u"zip32.dll"});
    VellixComponents(f);
    Add(f, cf + u"\\Quillon\\Vellix Editor", {u"quvxmif.dll", u"QRmakerPro.ocx", u"VSFLEX7.OCX"});
    // The whole system list changes with the version: 11 libraries for 2.0 and 7 for 1.5.
    if (V20)
        Add(f, GetSystemWow64Folder(), kSystem80);
    else
        Add(f, GetSystemWow64Folder(), {u"comctl32.dll", u"mfc42.dll", u"msvcrt.dll", u"msvcirt.dll", u"msxml.dll",
                                        u"oleaut32.dll", u"SHELL32.dll"});
}

// Gives 31 entries: 14 of its own, 3 shared components, 3 printer libraries and the 11 of
// kSystem80. The folder parameter is unused, as in KindralFiles().
void Kindral30Files(Files& f, const std::u16string&)
{
    Add(f, GetCommonFilesFolder() + u"\\Quillon\\Kindral",
        {u"Zorbdata.dll", u"kindral.dll", u"kindralRes.dll", u"QUGLYPH0.TTF", u"QuiSNMP.dll", u"QuNetPort.dll",
         u"kindralsvc.dll", u"VxBarcoder.dll", u"VxImageIn.dll", u"VxMediaWatch.dll", u"vxmedianet.dll",
         u"TagDeviceManager.dll", u"unzip32.dll", u"zip32.dll"});
    VellixComponents(f);
    Add(f, GetSystemWow64Folder(), {u"qulink70.dll", u"vxport.dll", u"vxrfid.dll"});
    Add(f, GetSystemWow64Folder(), kSystem80);
}

// Contains swept entries only, so its length follows the installation: programs and libraries of
// the main folder, then help files, then the libraries in res.
void SetupToolFiles(Files& f, const std::u16string& p)
{
    SweepProgramsAndLibraries(f, p);
    Sweep(f, Join(p, u"Help"), u"*.chm");
    Sweep(f, Join(p, u"res"), u"*.dll");
}

// ---- registry lists

void VXEditor50Regs(Regs& r)
{
    // The same key that the table row uses for the folder and the version; here it is reported as
    // a row as well.
    const std::u16string settings = kQuillon + u"Vellix Editor\\5.0\\Settings";
    const std::u16string driver = kQuillon + u"Vellix\\Driver\\3.0";
    Reg(r, settings);
    Reg(r, settings, u"ProductVersion", 1);
    Reg(r, driver);
    Reg(r, kQuillon + u"Vellix\\Driver\\Setup");
    std::vector<std::u16string> names;
    // The names of the subkeys are not known beforehand, so they are read from the registry while
    // the list is built. A subkey named A gives one row for the driver key followed by \A; a key
    // that does not open gives no rows.
    EnumRegSubKeys(driver, names);
    for (const auto& n : names)
        Reg(r, driver + u"\\" + n);
    const std::u16string library = kQuillon + u"Vellix Library";
    // names can be used again because EnumRegSubKeys() clears it first; nothing of the driver's
    // subkeys is left over.
    EnumRegSubKeys(library, names);
    for (const auto& n : names) {
        // Two rows for each library found. Its Settings subkey is not checked here: if a value is
        // absent, the row is reported as not existing.
        Reg(r, library + u"\\" + n + u"\\Settings", u"ProductVersion_Lib", 1);
        Reg(r, library + u"\\" + n + u"\\Settings", u"ProductVersion_Trn", 1);
    }
    InstallerEntries(r, kVX50Package);
}

// The start of both Express lists, as versions 4.0 and 4.2 share this settings key.
void ExpressSettingsRegs(Regs& r)
{
    const std::u16string settings = kQuillon + u"Inkmold Express\\Settings";
    Reg(r, settings);
    Reg(r, settings, u"ProductVersion", 1);
}

void Express40Regs(Regs& r)
{
    ExpressSettingsRegs(r);
    // The same key that decides between the two versions in IsInstalled(), shown here as evidence
    // in the report.
    Reg(r, kQuillon + u"Inkmold Express\\4.0");
}

void Express42Regs(Regs& r)
{
    ExpressSettingsRegs(r);
    // Version 4.2 is described by its installation package, where 4.0 has a key of its own.
    InstallerEntries(r, kIE42Package);
}

void UpdateSoftwareRegs(Regs& r)
{
    const std::u16string settings = kQuillon + u"Vellix Update Software\\Settings";
    Reg(r, settings);
    // All three are read as strings. PackageVersion is also the value from which this product's
    // version is taken.
    for (const char16_t* v : {u"ApplicationPath", u"DefaultLCID", u"PackageVersion"})
        Reg(r, settings, v, 1);
    Reg(r, kUninstall + kUpdateProduct1);
    Reg(r, kUninstall + kUpdateProduct2);
}

// Serves Kindral 1.5 and 2.0 alike: both rows of the table name it, and the entries do not depend
// on the version.
void Kindral15Regs(Regs& r)
{
    const std::u16string settings = kQuillon + u"Kindral\\Settings";
    Reg(r, settings);
    Reg(r, settings, u"ProductVersion", 1);
    // An empty value name with kind 1 reads the default value of the key. For a CLSID key below a
    // program id, that is the class id the name stands for.
    Reg(r, u"SOFTWARE\\Classes\\Wexcom.Document\\CLSID", {}, 1);
    // Asks whether the first class in the list is marked with the category; the next row asks
    // whether the category itself is registered.
    Reg(r, u"SOFTWARE\\Classes\\CLSID\\" + std::u16string(kKindralClasses[0]) + u"\\Implemented Categories\\" +
               kSafeForScripting);
    Reg(r, u"SOFTWARE\\Classes\\Component Categories\\" + kSafeForScripting);
}

// Builds 99 rows: the settings and driver keys, the COM registration and the installation
// packages. The COM part goes from program ids through classes and interfaces to type libraries,
// and nothing here depends on what is installed.
void Kindral30Regs(Regs& r)
{
    const std::u16string old = kQuillon + u"Kindral\\Settings";
    const std::u16string settings = kQuillon + u"Kindral\\3.0\\Settings";
    // The settings key of the earlier versions is reported too, so leftovers of 1.5 or 2.0 show up
    // beside 3.0.
    Reg(r, old);
    Reg(r, old, u"ProductVersion", 1);
    Reg(r, settings);
    Reg(r, settings, u"ProductVersion", 1);
    Reg(r, kQuillon + u"Vellix\\Driver\\3.0");
    Reg(r, kQuillon + u"Vellix\\Driver\\Setup");
    for (const char16_t* progId : {u"kindral.Document", u"kindral.Object", u"kindral.Objects", u"kindral.Printer",
                                   u"kindral.Rfid"}) {
        // Two default values for each program id: its description and, below CLSID, the class it
        // leads to.
        Reg(r, u"SOFTWARE\\Classes\\" + std::u16string(progId), {}, 1);
        Reg(r, u"SOFTWARE\\Classes\\" + std::u16string(progId) + u"\\CLSID", {}, 1);
    }
    // The program id that the earlier versions list is reported next to the new ones.
    Reg(r, u"SOFTWARE\\Classes\\Wexcom.Document", {}, 1);
    Reg(r, u"SOFTWARE\\Classes\\Wexcom.Document\\CLSID", {}, 1);
    for (int i = 0; i < 6; ++i) {
        const std::u16string key = u"SOFTWARE\\Classes\\CLSID\\" + std::u16string(kKindralClasses[i]);
        Reg(r, key, {}, 1);
        // The positions refer to kKindralClasses: just its first and fifth class get a category
        // row. Inserting a class before them would move the row to another class, so these numbers
        // must change with the list.
        if (i == 0 || i == 4)
            Reg(r, key + u"\\Implemented Categories\\" + kSafeForScripting);
        // The default value here is the path of the library that implements the class.
        Reg(r, key + u"\\InProcServer32", {}, 1);
        Reg(r, key + u"\\ProgID", {}, 1);
    }
    for (const char16_t* id : kKindralInterfaces) {
        const std::u16string key = u"SOFTWARE\\Classes\\Interface\\" + std::u16string(id);
        Reg(r, key, {}, 1);
        // Both spellings of the proxy key are COM's own, for 16-bit and 32-bit proxies, so neither
        // row is a duplicate.
        Reg(r, key + u"\\ProxyStubClsid", {}, 1);
        Reg(r, key + u"\\ProxyStubClsid32", {}, 1);
        Reg(r, key + u"\\TypeLib", {}, 1);
        // The row above reads the id of the type library from the default value; this one reads
        // the library version that belongs to it.
        Reg(r, key + u"\\TypeLib", u"Version", 1);
    }
    for (const char16_t* id : kKindralTypeLibs) {
        // Type libraries are registered by version, so the rows look below 1.1 only.
        const std::u16string key = u"SOFTWARE\\Classes\\TypeLib\\" + std::u16string(id) + u"\\1.1";
        Reg(r, key, {}, 1);
        // The 0 is the language id, which means neutral, and win32 is the platform; the default
        // value is the path of the library.
        Reg(r, key + u"\\0\\win32", {}, 1);
        Reg(r, key + u"\\FLAGS", {}, 1);
        Reg(r, key + u"\\HELPDIR", {}, 1);
    }
    // Written out and not passed to InstallerEntries(), because this list has no Language row:
    // five rows where that function would add six.
    const Package& p = kKindral30Package;
    Reg(r, kUninstall + p.product);
    Reg(r, kUninstall + u"InstallShield_" + p.product);
    Reg(r, kProducts + p.packedProduct);
    Reg(r, kUpgradeCodes + p.packedUpgrade);
    Reg(r, kUpgradeCodes + p.packedUpgrade, p.packedProduct, 1);
    // The second upgrade code gets its row once, before the loop that looks for the older packages
    // inside it.
    Reg(r, kUpgradeCodes + kKindralUpgrade2Packed);
    // Three rows for each older package: its uninstall key, its product key and its entry under
    // the shared upgrade code. So an older package that is still registered is visible beside 3.0.
    for (const auto& older : kKindralOlder) {
        Reg(r, kUninstall + older[0]);
        Reg(r, kProducts + older[1]);
        Reg(r, kUpgradeCodes + kKindralUpgrade2Packed, older[1], 1);
    }
}

// Settings and version first, then the six package rows, the same pattern as for Express 4.2.
void LobrinRegs(Regs& r)
{
    const std::u16string settings = kQuillon + u"Quillon Lobrin\\Settings";
    Reg(r, settings);
    Reg(r, settings, u"ProductVersion", 1);
    InstallerEntries(r, kLobrinPackage);
}

void SetupToolRegs(Regs& r)
{
    const std::u16string printer = kQuillon + u"Ambrel Printer";
    const std::u16string settings = printer + u"\\Ambrel Setup Tool\\Settings";
    // Reads three values without a row for the key itself; if the key is missing, all three are
    // reported as not existing.
    for (const char16_t* v : {u"ApplicationPath", u"ProductVersion", u"PackageVersion"})
        Reg(r, settings, v, 1);
    std::vector<std::u16string> names;
    // Lists every direct subkey of the printer key. The setup tool's own key lies there as well,
    // so it appears among them when it is installed.
    EnumRegSubKeys(printer, names);
    for (const auto& n : names)
        Reg(r, printer + u"\\" + n);
}

// Has to stand between kQuillon and kChecks, as it is built from the one and used by the other
// when the program starts.
const std::u16string kEditor = kQuillon + u"Vellix Editor\\";

// The position in this table is the product's number: it has to agree with the id in the row, the
// VX_SOFTCHECK line and the case in the factory. New rows therefore belong at the end. The rows
// hold strings that are built at program start, so no check may be created by code that runs
// before that.
const ProductTable kChecks[] = {
    {0, u"Inkmold Editor 3", u"IK", Install::PathValue, {}, kQuillon + u"Inkmold Editor\\Settings", u"Editor Path",
     u"ProductVersion", IKEditor30Files, nullptr},
    {1, u"Vellix Editor 3.2", u"VX(32)", Install::KeyOpens, kEditor + u"3.2", kEditor + u"Settings", u"Editor Path 32",
     u"ProductVersion", VXEditor32Files, nullptr},
    {2, u"Vellix Editor 4.0", u"VX(40)", Install::KeyOpens, kEditor + u"4.0", kEditor + u"4.0\\Settings",
     u"ApplicationPath", u"ProductVersion", Editor4Files<0, false>, nullptr},
    {3, u"Vellix Editor 4.1", u"VX(41)", Install::KeyOpens, kEditor + u"4.1", kEditor + u"4.1\\Settings",
     u"ApplicationPath", u"ProductVersion", Editor4Files<1, false>, nullptr},
    {4, u"Vellix Editor 4.2", u"VX(42)", Install::KeyOpens, kEditor + u"4.2", kEditor + u"4.2\\Settings",
     u"ApplicationPath", u"ProductVersion", Editor4Files<2, false>, nullptr},
    {5, u"Vellix Editor 5.0", u"VX(50)", Install::KeyOpens, kEditor + u"5.0", kEditor + u"5.0\\Settings",
     u"ApplicationPath", u"ProductVersion", SharedComponentFiles<true>, VXEditor50Regs},
    {6, u"Vellix Address Book 1.0", u"AB(10)", Install::KeyOpens, kQuillon + u"Vellix Address Book\\1.0",
     kQuillon + u"Vellix Address Book\\1.0\\Settings", u"ApplicationPath", u"ProductVersion", AddressBook10Files,
     nullptr},
    {7, u"Vellix Address Book 1.1", u"AB(11)", Install::KeyOpens, kQuillon + u"Vellix Address Book\\1.1",
     kQuillon + u"Vellix Address Book\\1.1\\Settings", u"ApplicationPath", u"ProductVersion",
     SharedComponentFiles<false>, nullptr},
    {8, u"Vellix Transfer Manager", u"TM", Install::KeyOpens, kQuillon + u"Vellix Transfer Manager\\Settings",
     kQuillon + u"Vellix Transfer Manager\\Settings", u"ApplicationPath", u"ProductVersion", SweepFiles, nullptr},
    {9, u"TORV Vellix Editor 4.0", u"TORV VX(40)", Install::KeyOpens, u"SOFTWARE\\TORV\\Vellix Editor\\4.0",
     u"SOFTWARE\\TORV\\Vellix Editor\\4.0\\Settings", u"ApplicationPath", u"ProductVersion", Editor4Files<0, true>,
     nullptr},
    {10, u"TORV Vellix Editor 4.1", u"TORV VX(41)", Install::KeyOpens, u"SOFTWARE\\TORV\\Vellix Editor\\4.1",
     u"SOFTWARE\\TORV\\Vellix Editor\\4.1\\Settings", u"ApplicationPath", u"ProductVersion", Editor4Files<1, true>,
     nullptr},
    {11, u"TORV Vellix Editor 4.2", u"TORV VX(42)", Install::KeyOpens, u"SOFTWARE\\TORV\\Vellix Editor\\4.2",
     u"SOFTWARE\\TORV\\Vellix Editor\\4.2\\Settings", u"ApplicationPath", u"ProductVersion", Editor4Files<2, true>,
     nullptr},
    {12, u"Kindral 1.5", u"KINDRAL(15)", Install::Kindral15, kQuillon + u"Kindral\\Settings",
     kQuillon + u"Kindral\\Settings", nullptr, u"ProductVersion", KindralFiles<false>, Kindral15Regs},
    {13, u"Kindral 2.0", u"KINDRAL(20)", Install::KeyOpens, kQuillon + u"Kindral\\Settings",
     kQuillon + u"Kindral\\Settings", nullptr, u"ProductVersion", KindralFiles<true>, Kindral15Regs},
    {14, u"Kindral 3.0", u"KINDRAL(30)", Install::KeyOpens, kQuillon + u"Kindral\\3.0\\Settings",
     kQuillon + u"Kindral\\3.0\\Settings", nullptr, u"ProductVersion", Kindral30Files, Kindral30Regs},
    {15, u"Vellix Update Software", u"VU(10)", Install::KeyOpens, kQuillon + u"Vellix Update Software",
     kQuillon + u"Vellix Update Software\\Settings", u"ApplicationPath", u"PackageVersion", SweepFiles,
     UpdateSoftwareRegs},
    {16, u"Inkmold Express 4.0", u"IE(40)", Install::Express40, {}, kQuillon + u"Inkmold Express\\Settings",
     u"Editor Path", u"ProductVersion", SweepFiles, Express40Regs},
    {17, u"Inkmold Express 4.2", u"IE(42)", Install::Express42, {}, kQuillon + u"Inkmold Express\\Settings",
     u"Editor Path", u"ProductVersion", SweepFiles, Express42Regs},
    {18, u"Lobrin", u"LB", Install::KeyOpens, kQuillon + u"Quillon Lobrin", kQuillon + u"Quillon Lobrin\\Settings",
     u"Editor Path", u"ProductVersion", SweepFiles, LobrinRegs},
    {19, u"Ambrel Setup Tool", u"VKT(10)", Install::KeyOpens, kQuillon + u"Ambrel Printer\\Ambrel Setup Tool",
     kQuillon + u"Ambrel Printer\\Ambrel Setup Tool\\Settings", u"ApplicationPath", u"ProductVersion", SetupToolFiles,
     SetupToolRegs},
};

} // namespace

// Makes one class for each product, so that every check has a type of its own while the behaviour
// stays in CSoftCheckTable. The number is used as an index into kChecks and is not tested, so it
// must be that of an existing row.
#define VX_SOFTCHECK(cls, id)                                                                                          \
    class cls final : public CSoftCheckTable {                                                                         \
    public:                                                                                                            \
        cls() : CSoftCheckTable(kChecks[id]) {}                                                                        \
    };
VX_SOFTCHECK(CSoftCheckIKEditor30, 0)
VX_SOFTCHECK(CSoftCheckVXEditor32, 1)
VX_SOFTCHECK(CSoftCheckVXEditor40, 2)
VX_SOFTCHECK(CSoftCheckVXEditor41, 3)
VX_SOFTCHECK(CSoftCheckVXEditor42, 4)
VX_SOFTCHECK(CSoftCheckVXEditor50, 5)
VX_SOFTCHECK(CSoftCheckVXAddressBook10, 6)
VX_SOFTCHECK(CSoftCheckVXAddressBook11, 7)
VX_SOFTCHECK(CSoftCheckTransferManager, 8)
VX_SOFTCHECK(CSoftCheckTorvVXEditor40, 9)
VX_SOFTCHECK(CSoftCheckTorvVXEditor41, 10)
VX_SOFTCHECK(CSoftCheckTorvVXEditor42, 11)
VX_SOFTCHECK(CSoftCheckKINDRAL15, 12)
VX_SOFTCHECK(CSoftCheckKINDRAL20, 13)
VX_SOFTCHECK(CSoftCheckKINDRAL30, 14)
VX_SOFTCHECK(CSoftCheckUpdateSoftware, 15)
VX_SOFTCHECK(CSoftCheckIKExpress40, 16)
VX_SOFTCHECK(CSoftCheckIKExpress42, 17)
VX_SOFTCHECK(CSoftCheckLobrin, 18)
VX_SOFTCHECK(CSoftCheckVKT, 19)
#undef VX_SOFTCHECK

std::unique_ptr<CSoftCheckBase> MallocSoftCheckInstance(unsigned id)
{
    // The constructors allocate too, for the strings and lists they fill. Running out of memory
    // there ends in the handler below just like a failed allocation of the object, and the caller
    // gets a null pointer.
    try {
        switch (id) {
        case 0: return std::make_unique<CSoftCheckIKEditor30>();
        case 1: return std::make_unique<CSoftCheckVXEditor32>();
        case 2: return std::make_unique<CSoftCheckVXEditor40>();
        case 3: return std::make_unique<CSoftCheckVXEditor41>();
        case 4: return std::make_unique<CSoftCheckVXEditor42>();
        case 5: return std::make_unique<CSoftCheckVXEditor50>();
        case 6: return std::make_unique<CSoftCheckVXAddressBook10>();
        case 7: return std::make_unique<CSoftCheckVXAddressBook11>();
        case 8: return std::make_unique<CSoftCheckTransferManager>();
        case 9: return std::make_unique<CSoftCheckTorvVXEditor40>();
        case 10: return std::make_unique<CSoftCheckTorvVXEditor41>();
        case 11: return std::make_unique<CSoftCheckTorvVXEditor42>();
        case 12: return std::make_unique<CSoftCheckKINDRAL15>();
        case 13: return std::make_unique<CSoftCheckKINDRAL20>();
        case 14: return std::make_unique<CSoftCheckKINDRAL30>();
        case 15: return std::make_unique<CSoftCheckUpdateSoftware>();
        case 16: return std::make_unique<CSoftCheckIKExpress40>();
        case 17: return std::make_unique<CSoftCheckIKExpress42>();
        case 18: return std::make_unique<CSoftCheckLobrin>();
        case 19: return std::make_unique<CSoftCheckVKT>();
        // A number without a product gives null and no log line, unlike the lack of memory below.
        default: return nullptr;
        }
    } catch (const std::bad_alloc&) {
        AddLog(u"[ERROR] MallocSoftCheckInstance - bad_alloc err=0x%x, type=%d", ENOMEM, int(id));
        return nullptr;
    }
}

// Leaves in the list the installed products only, in ascending order of their numbers. The list
// owns the checks, and whatever it held before is destroyed first.
void FillSoftCheckList(std::vector<std::unique_ptr<CSoftCheckBase>>& list)
{
    list.clear();
    // The bound has to grow with kChecks and with the cases of the factory; a product beyond it
    // would never be offered.
    for (unsigned id = 0; id < 20; ++id) {
        auto check = MallocSoftCheckInstance(id);
        // The check is complete, lists included, before it is asked whether its product is
        // installed; if not, it is destroyed at the end of this round. The null test comes first
        // because the factory may have run out of memory, which skips this product and lets the
        // loop go on.
        if (check && check->IsInstalled())
            list.push_back(std::move(check));
    }
}

} // namespace vx::collector
