// Paths, names, registry readers and file writing of the collector.
#include "vx/collector/helpers.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/error.h"
#include "vx/base/format.h"
#include "vx/base/fsutil.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::collector {

// Builds paths and names, creates and removes the output folder, quotes table fields and writes
// whole files. The functions keep no state between calls and report failure by an empty or false
// result. Joining adds a slash only when the folder does not end in one, and an empty folder
// yields the name alone.
std::string CombinePath(std::string_view folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    std::string out(folder);
    if (out.back() != '/')
        out += '/';
    out += name;
    return out;
}

std::u16string MakeOutputFolderName()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return vx::FormatText(u"QVXC_%04d%02d%02d", st.wYear, st.wMonth, st.wDay);
}

std::string MakeOutputFolder()
{
    const std::string temp = vx::UserTempFolder();
    if (temp.empty())
        return {};
    // mkdtemp replaces the six X in place, so pattern then holds the real path. The random part
    // keeps two runs on the same day apart.
    std::string pattern = CombinePath(temp, vx::ToUtf8(MakeOutputFolderName()) + "-XXXXXX");
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

std::vector<std::string> ListFilesRecursive(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
    // An error ends the walk without an exception, and the files found so far are still returned.
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        // Links are tested first because is_regular_file follows them and would list a link to a
        // file.
        if (it->is_symlink(sec))
            continue;
        if (it->is_regular_file(sec))
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool RemoveFolderTree(const std::string& folder)
{
    std::string path = folder;
    // With a slash at its end, a link to a folder would be resolved to its target. A folder that
    // does not exist counts as removed.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return false;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec;
}

bool IsPlainName(std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    // The length 3 is given because the set contains a zero, at which a plain literal would end.
    if (name.find_first_of(std::u16string_view(u"/\\\0", 3)) != std::u16string_view::npos)
        return false;
    // The limit applies to the bytes after conversion, which can be more than the UTF-16 units.
    return vx::ToAnsi(name).size() <= kMaxNameBytes;
}

std::string NamePath(std::u16string_view name) { return vx::NativePath(name); }

std::u16string Quoted(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size() + 2);
    out += u'"';
    // A quote inside the text is doubled: a"b becomes "a""b".
    for (char16_t c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

bool WriteNewFile(const std::string& path, std::string_view bytes, bool* openFailed)
{
    if (openFailed)
        *openFailed = false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        if (openFailed)
            *openFailed = true;
        return false;
    }
    size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(n);
    }
    // close can report a write error that was held back. An earlier error is kept, and errno is
    // set last so that the caller can log the cause.
    if (close(fd) != 0 && !err)
        err = errno;
    errno = err;
    return err == 0;
}

} // namespace vx::collector
