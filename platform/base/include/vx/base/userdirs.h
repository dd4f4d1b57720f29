// The user's folders of the XDG base directories, shared by every program that keeps data per
// user: the data folder and the folders of the user-dirs file.
#pragma once

#include <string>

namespace vx {

// $HOME, or "/" when it is not set.
std::u16string UserHomeFolder();
// $XDG_DATA_HOME, else $HOME/.local/share.
std::u16string UserDataFolder();
// A folder of the user-dirs file ("XDG_DOCUMENTS_DIR", "XDG_PICTURES_DIR"), else $HOME.
std::u16string UserDirFolder(const char* key);
// The company word of per-user folders: the registry key cut before its first blank, comma or
// period when it holds a comma or a period ("Quillon Industries, Ltd." gives "Quillon").
std::u16string CompanyFolderWord(const std::u16string& registryKey);

} // namespace vx
