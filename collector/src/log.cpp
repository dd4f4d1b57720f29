// The collector's log.
#include "vx/collector/log.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vx::collector {

// Collects log lines in memory and appends them to a file on request. Add stamps and cuts a
// message and stores it under a mutex; Write converts the stored lines to the ANSI code page and
// writes them under a file lock. The instance is shared by the whole process. Writing does not
// remove lines, so a second Write repeats them unless Clear ran in between.
CollectorLog& CollectorLog::Instance()
{
    static CollectorLog log;
    return log;
}

std::u16string LogStamp()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return vx::FormatText(u"%04d-%02d-%02d %02d:%02d:%02d %03d, ", st.wYear, st.wMonth, st.wDay, st.wHour,
                          st.wMinute, st.wSecond, st.wMilliseconds);
}

std::u16string CutLogMessage(std::u16string message)
{
    if (message.size() <= kLogMessageUnits)
        return message;
    size_t n = kLogMessageUnits;
    // A high surrogate whose partner falls beyond the cut goes with it.
    if (message[n - 1] >= 0xD800 && message[n - 1] <= 0xDBFF)
        --n;
    message.resize(n);
    return message;
}

std::string LogLineBytes(std::u16string_view line)
{
    std::u16string_view body = line;
    if (body.size() >= 2 && body.substr(body.size() - 2) == u"\r\n")
        body.remove_suffix(2);
    std::string bytes = vx::ToAnsi(body);
    // The limit includes the line end, which was taken off above and is put back after the cut.
    if (bytes.size() + 2 > kLogLineBytes) {
        // Cut at the last character that ends within the room, so that no double-byte character
        // is split and the line end stays.
        const UINT page = vx::GetAnsiCodePage();
        const size_t room = kLogLineBytes - 2;
        size_t at = 0;
        while (at < bytes.size()) {
            // The walk starts at the front because a trail byte can look like a lead byte. With
            // room for 5 bytes, three double-byte characters are cut to 4 bytes.
            const size_t step = vx::IsLeadByte(page, BYTE(bytes[at])) && at + 1 < bytes.size() ? 2 : 1;
            if (at + step > room)
                break;
            at += step;
        }
        bytes.resize(at);
    }
    bytes += "\r\n";
    return bytes;
}

void CollectorLog::Add(std::u16string message)
{
    // The line is built before the mutex is taken, so threads may store lines slightly out of the
    // order of their stamps.
    std::u16string line = LogStamp() + CutLogMessage(std::move(message)) + u"\r\n";
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

void CollectorLog::Write(const std::string& path) const
{
    if (path.empty())
        return;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return;
    // Other writers of the file wait until the lines are out.
    flock(fd, LOCK_EX);
    std::string all;
    {
        // The mutex is held only while the text is gathered, so a slow disk does not block Add.
        // The file lock ends when fd is closed.
        std::lock_guard lock(mutex_);
        for (const auto& line : lines_)
            all += LogLineBytes(line);
    }
    for (size_t done = 0; done < all.size();) {
        const ssize_t n = write(fd, all.data() + done, all.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
}

// Returns a copy, which the caller can read while other threads add lines.
std::vector<std::u16string> CollectorLog::Lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

void CollectorLog::Clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void WriteLog(const std::string& path) { CollectorLog::Instance().Write(path); }

} // namespace vx::collector
