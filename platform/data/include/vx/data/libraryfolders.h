// Where the label library lies: the folder of its contents database ("BaseFolder", shared by
// every program under HKEY_CURRENT_USER\Software\<company>\Vellix Library\2.0\Folder) and the
// folder of the files it makes ("ContentsFolder" of the library's own profile, 2.1). The
// editor and the library program both find one library through here.
#pragma once

#include <string>
#include <string_view>

namespace vx::data {

inline constexpr char16_t kLibraryProductKey[] = u"Vellix Library";

// Software\<company>\<product>\2.0\Folder; empty when the program has no registry key.
std::u16string LibraryFolderKeyPath(std::u16string_view product = kLibraryProductKey);
// The stored "BaseFolder" ('\' made '/'); empty when none.
std::u16string ReadLibraryBaseFolderValue(std::u16string_view product = kLibraryProductKey);
// Writes "BaseFolder", creating the key; false when the key or the value cannot be written.
bool WriteLibraryBaseFolderValue(std::u16string_view path, std::u16string_view product = kLibraryProductKey);
// The per-user data folder + company word + product + "2.0".
std::u16string DefaultLibraryBaseFolder(std::u16string_view product = kLibraryProductKey);
// The stored base folder, else the default; created when missing.
std::u16string GetLibraryBaseFolder(std::u16string_view product = kLibraryProductKey);
// The stored "ContentsFolder" of the library's profile ('\' made '/'); empty when none.
std::u16string ReadLibraryContentsFolderValue(std::u16string_view product = kLibraryProductKey);
// The per-user data folder + company word + product + "Library".
std::u16string DefaultLibraryContentsFolder(std::u16string_view product = kLibraryProductKey);

} // namespace vx::data
