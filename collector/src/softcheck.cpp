// What every product check shares: the registry rows, the file rows and the product's file.
#include "vx/collector/softcheck.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/format.h"
#include "vx/collector/helpers.h"
#include "vx/collector/log.h"

#include <cerrno>

namespace vx::collector {

// The handle is closed at once, as only the answer is wanted. False also covers a key that exists
// but may not be read.
bool KeyOpens(const std::u16string& keyPath)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &h) != 0)
        return false;
    RegCloseKey(h);
    return true;
}

// Returns a row for every entry, found or not, so the report can show what is missing. The kind
// picks the test: 0 asks for the key alone, 4 reads a DWORD, and anything else reads a string.
CRegistryInfo ReadRegistryInfo(const Necessary_type::NecessaryReg& reg)
{
    CRegistryInfo row;
    row.root = reg.root;
    row.keyPath = reg.keyPath;
    row.valueName = reg.valueName;
    if (reg.kind == 0) {
        HKEY h = nullptr;
        if (RegOpenKeyExW(reg.root, reg.keyPath.c_str(), 0, KEY_READ, &h) == 0) {
            RegCloseKey(h);
            row.exists = 1;
        }
    } else if (reg.kind == 4) {
        DWORD v = 0;
        if (ReadRegDword(reg.root, reg.keyPath, reg.valueName, v)) {
            row.exists = 1;
            // Shown as a signed number: a stored 0xFFFFFFFF becomes -1.
            row.value = vx::FormatText(u"%d", int(int32_t(v)));
        }
    } else {
        std::u16string v;
        if (ReadRegString(reg.root, reg.keyPath, reg.valueName, v)) {
            row.exists = 1;
            row.value = v;
        }
    }
    return row;
}

// Clears names first, so a caller may reuse one vector. A key that does not open and a key without
// subkeys both give 0.
int EnumRegSubKeys(const std::u16string& keyPath, std::vector<std::u16string>& names)
{
    names.clear();
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &h) != 0)
        return 0;
    for (DWORD i = 0;; ++i) {
        WCHAR buf[512];
        // RegEnumKeyExW takes the buffer size in len and puts the name's length there, so len must
        // be set anew in each round.
        DWORD len = 512;
        if (RegEnumKeyExW(h, i, buf, &len, nullptr, nullptr, nullptr, nullptr) != 0)
            break;
        names.emplace_back(reinterpret_cast<const char16_t*>(buf), len);
    }
    RegCloseKey(h);
    return int(names.size());
}

std::u16string GetCommonFilesFolder() { return {}; }

std::u16string GetSystemWow64Folder() { return u"/usr/lib"; }

// Reorders a GUID's 32 digits into the packed form used in the installer's keys.
// {7450BC56-6FC6-4CCB-95B5-582A736A9625} becomes 65CB05476CF6BCC4595B85A237A66952: the first three
// groups are each reversed whole, and the remaining digits are swapped in pairs.
std::u16string PackGuid(std::u16string_view guid)
{
    std::u16string hex;
    for (char16_t c : guid) {
        if (c == u'{' || c == u'}' || c == u'-')
            continue;
        hex += (c >= u'a' && c <= u'f') ? char16_t(c - 32) : c;
    }
    // Input without exactly 32 digits is returned unpacked, less its braces and dashes.
    if (hex.size() != 32)
        return hex;
    std::u16string out;
    // Counted from the back, position 24 is hex[7], so this runs from hex[7] down to hex[0].
    out.append(hex.rbegin() + 24, hex.rend());        // digits 0-7 reversed
    out.append(hex.rbegin() + 20, hex.rbegin() + 24);  // 8-11 reversed
    out.append(hex.rbegin() + 16, hex.rbegin() + 20);  // 12-15 reversed
    for (size_t i = 16; i < 32; i += 2) {
        out += hex[i + 1];
        out += hex[i];
    }
    return out;
}

int CSoftCheckBase::Collect()
{
    AddLog(u"[INFO] Start Collect (Application Info) > %s", productName_);
    version_ = GetProductVersion();
    // Both collecting steps clear their rows before filling them, so a second Collect() replaces
    // the first result.
    CollectFileInfo();
    CollectRegistryInfo();
    AddLog(u"[INFO] End Collect (Application Info) > %s", productName_);
    return 1;
}

int CSoftCheckBase::CollectFileInfo()
{
    fileInfos_.clear();
    for (const auto& f : files_) {
        CFileInfo info;
        ReadFileInfo(f.fileName, f.folder, info);
        // One row per listed file, in list order, whatever the lookup found.
        fileInfos_.push_back(std::move(info));
    }
    return 1;
}

int CSoftCheckBase::CollectRegistryInfo()
{
    regInfos_.clear();
    for (const auto& r : regs_)
        regInfos_.push_back(ReadRegistryInfo(r));
    return 1;
}

std::u16string CSoftCheckBase::ExportText() const
{
    std::u16string text = u"\"Application Version\"\r\n" + Quoted(version_.empty() ? u"Unknown" : version_) + u"\r\n\r\n";
    text += FileInfoTable(fileInfos_);
    // A product without registry entries gets no table at all, not even the heading row.
    if (!regInfos_.empty()) {
        text += u"\"Registry Key\",\"Exist\",\"Value Name\",\"Value\"\r\n";
        for (const auto& r : regInfos_)
            text += Quoted(r.keyPath) + u',' + Quoted(r.exists ? u"exist" : u"---") + u',' + Quoted(r.valueName) + u',' +
                    Quoted(r.value) + u"\r\n";
    }
    return text + u"\r\n";
}

int CSoftCheckBase::ExportFile(const std::string& path) const
{
    AddLog(u"[INFO] Start Export (Application Info) > %s", productName_);
    bool openFailed = false;
    if (!WriteNewFile(path, vx::ToAnsi(ExportText()), &openFailed)) {
        if (openFailed) {
            AddLog(u"[ERROR] CSoftCheckBase:ExportFile - File open error. err=0x%x, path=%s", errno, vx::WidePath(path));
            return 0;
        }
        AddLog(u"[ERROR] CSoftCheckBase:ExportFileInfo - File write error. err=0x%x, path=%s", errno, vx::WidePath(path));
    }
    AddLog(u"[INFO] End Export (Application Info) > %s", productName_);
    return 1;
}

} // namespace vx::collector
