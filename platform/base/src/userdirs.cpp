/*
 * Works out a user's folders from environment variables and the user-dirs.dirs file, falling back
 * to defaults under the home folder, or to the home folder itself. Paths are kept in UTF-16 and
 * turned into UTF-8 just to open the file. A separate helper shortens a company name to one word.
 */
#include "vx/base/userdirs.h"

#include "vx/base/codepage.h"

#include <cstdlib>
#include <fstream>

namespace vx {

namespace {

std::u16string Env(const char* name)
{
    // A variable set to nothing counts as unset.
    const char* v = std::getenv(name);
    return v && *v ? vx::FromUtf8(v) : std::u16string();
}

std::u16string Join(const std::u16string& folder, const std::u16string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == u'/' ? folder + name : folder + u"/" + name;
}

} // namespace

std::u16string UserHomeFolder()
{
    std::u16string home = Env("HOME");
    return home.empty() ? std::u16string(u"/") : home;
}

std::u16string UserDataFolder()
{
    std::u16string data = Env("XDG_DATA_HOME");
    return data.empty() ? Join(UserHomeFolder(), u".local/share") : data;
}

std::u16string UserDirFolder(const char* key)
{
    std::u16string config = Env("XDG_CONFIG_HOME");
    if (config.empty())
        config = Join(UserHomeFolder(), u".config");
    std::ifstream in(vx::ToUtf8(Join(config, u"user-dirs.dirs")));
    std::string line;
    // The equals sign keeps a key from matching a longer one that starts the same.
    const std::string prefix = std::string(key) + "=";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::string v = line.substr(prefix.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        // Skips the five characters of $HOME, so "$HOME/Music" keeps its slash.
        if (v.rfind("$HOME", 0) == 0)
            return UserHomeFolder() + vx::FromUtf8(v.substr(5));
        if (!v.empty() && v[0] == '/')
            return vx::FromUtf8(v);
    }
    // Also reached when the file can't be opened, as the loop then never runs.
    return UserHomeFolder();
}

std::u16string CompanyFolderWord(const std::u16string& registryKey)
{
    std::u16string company = registryKey;
    // A space cuts only if a comma or dot occurs somewhere: "Blue Sky" stays whole, "Blue Sky,
    // Ltd." becomes "Blue".
    if (company.find_first_of(u",.") != std::u16string::npos) {
        const auto cut = company.find_first_of(u" ,.");
        if (cut != std::u16string::npos)
            company = company.substr(0, cut);
    }
    return company;
}

} // namespace vx
