/*
 * Settles which base and contents folders a product's library uses. The folders come from registry
 * values under HKEY_CURRENT_USER, with defaults built below the user data folder. Key paths and
 * defaults both contain the current profile's registry key; when that is empty, the two readers
 * return an empty string and the writer returns false. GetLibraryBaseFolder joins the parts: the
 * stored value first, then the default, then the directory is created.
 */
#include "vx/data/libraryfolders.h"

#include "vx/base/fsutil.h"
#include "vx/base/pathnames.h"
#include "vx/base/profile.h"
#include "vx/base/registry.h"
#include "vx/base/userdirs.h"

#include <filesystem>

namespace vx::data {

namespace {

std::u16string Company() { return vx::CurrentProfile().RegistryKey(); }

std::u16string ReadString(HKEY root, const std::u16string& key, const char16_t* value)
{
    CString out;
    RegQueryStringValue(out, root, key.c_str(), value);
    return std::u16string(out.View());
}

// Only the separators change: "C:\Data\Lib" becomes "C:/Data/Lib", drive letter included.
std::u16string Native(std::u16string s)
{
    for (auto& c : s)
        if (c == u'\\')
            c = u'/';
    return s;
}

std::u16string ProductFolder(std::u16string_view product)
{
    return vx::UserDataFolder() + u"/" + vx::CompanyFolderWord(Company()) + u"/" + std::u16string(product);
}

} // namespace

// Empty when the profile has no registry key, so callers test the result before they touch the
// registry.
std::u16string LibraryFolderKeyPath(std::u16string_view product)
{
    const std::u16string company = Company();
    if (company.empty())
        return {};
    return u"Software\\" + company + u"\\" + std::u16string(product) + u"\\2.0\\Folder";
}

std::u16string ReadLibraryBaseFolderValue(std::u16string_view product)
{
    const std::u16string key = LibraryFolderKeyPath(product);
    return key.empty() ? std::u16string() : Native(ReadString(HKEY_CURRENT_USER, key, u"BaseFolder"));
}

bool WriteLibraryBaseFolderValue(std::u16string_view path, std::u16string_view product)
{
    const std::u16string key = LibraryFolderKeyPath(product);
    if (key.empty())
        return false;
    // A string_view need not end in a null, which c_str() below must supply.
    const std::u16string text(path);
    return RegSetStringValue(HKEY_CURRENT_USER, key.c_str(), u"BaseFolder", text.c_str());
}

std::u16string DefaultLibraryBaseFolder(std::u16string_view product) { return ProductFolder(product) + u"/2.0"; }

std::u16string GetLibraryBaseFolder(std::u16string_view product)
{
    std::u16string folder = ReadLibraryBaseFolderValue(product);
    if (folder.empty())
        folder = DefaultLibraryBaseFolder(product);
    // A failure to create the folder is dropped with ec: the path is returned either way. A
    // default is not written back to the registry.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(vx::NativePath(folder)), ec);
    return folder;
}

std::u16string ReadLibraryContentsFolderValue(std::u16string_view product)
{
    const std::u16string company = Company();
    if (company.empty())
        return {};
    return Native(ReadString(HKEY_CURRENT_USER, u"Software\\" + company + u"\\" + std::u16string(product) + u"\\2.1\\Folder",
                             u"ContentsFolder"));
}

std::u16string DefaultLibraryContentsFolder(std::u16string_view product)
{
    return ProductFolder(product) + u"/Library";
}

} // namespace vx::data
