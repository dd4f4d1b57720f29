// The collector's log: every step writes one line, kept in memory for the whole run and written
// out into the output tree, so that it travels inside the support archive.
#pragma once

#include "vx/base/format.h"

#include <mutex>
#include <string>
#include <vector>

namespace vx::collector {

// A message keeps at most this many UTF-16 units (511), cut before a split character.
constexpr size_t kLogMessageUnits = 511;
// A line in the file holds at most this many bytes with its line end.
constexpr size_t kLogLineBytes = 512;

class CollectorLog {
public:
    static CollectorLog& Instance();

    // Stamps the message with the local time (the injectable clock) and appends the line.
    void Add(std::u16string message);
    // Appends every line to the file (created when missing, kept when there), in the ANSI code
    // page; a line too long for kLogLineBytes is cut at a character boundary.
    void Write(const std::string& path) const;
    std::vector<std::u16string> Lines() const;
    // Tests start from an empty log.
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::u16string> lines_;
};

// "2024-03-05 14:07:09 042, " for the local time now.
std::u16string LogStamp();
// The message cut to kLogMessageUnits, never inside a surrogate pair.
std::u16string CutLogMessage(std::u16string message);
// The bytes of one line as the file holds them.
std::string LogLineBytes(std::u16string_view line);

template <class... Args>
void AddLog(const char16_t* format, const Args&... args)
{
    CollectorLog::Instance().Add(vx::FormatText(format, args...));
}

void WriteLog(const std::string& path);

} // namespace vx::collector
