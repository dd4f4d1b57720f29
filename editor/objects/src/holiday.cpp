// The holiday file: reading as the drawing and the dialog do, and the dialog's safe rewrite.
#include "vx/objects/holiday.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vx {

std::string AppDataFolder(const std::string& name)
{
    std::string folder;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        folder = std::string(xdg) + "/vellix";
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.local/share/vellix";
    else
        folder = "/tmp/vellix";
    // Each level in turn, as mkdir -p would.
    for (std::size_t i = 1; i <= folder.size(); ++i)
        if (i == folder.size() || folder[i] == '/')
            ::mkdir(folder.substr(0, i).c_str(), 0700);
    return name.empty() ? folder : folder + "/" + name;
}

std::string HolidayFilePath()
{
    CString name = LoadStringOrEmpty(18870);
    if (name.IsEmpty())
        name = u"Holiday.txt";
    return AppDataFolder(ToUtf8(name.Str()));
}

HolidayFile ParseHolidayText(const std::string& text)
{
    // As a stream read with "%d/%d/%d" would take it: blanks and line ends are skipped before
    // each entry; an entry that yields no number ends the reading.
    HolidayFile out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto readInt = [&](int& v) {
        std::size_t j = i;
        while (j < n && std::isspace(static_cast<unsigned char>(text[j])))
            ++j;
        std::size_t k = j;
        if (k < n && (text[k] == '-' || text[k] == '+'))
            ++k;
        if (k >= n || !std::isdigit(static_cast<unsigned char>(text[k])))
            return false;
        long value = 0;
        while (k < n && std::isdigit(static_cast<unsigned char>(text[k]))) {
            if (value < 100000000)
                value = value * 10 + (text[k] - '0');
            ++k;
        }
        v = int(text[j] == '-' ? -value : value);
        i = k;
        return true;
    };
    std::vector<std::size_t> starts;
    for (;;) {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= n)
            break;
        const std::size_t start = i;
        HolidayEntry e;
        if (!readInt(e.month)) {
            // The rest is kept as it stands from the start of its line; entries that began on
            // that line go with it.
            const std::size_t lf = start == 0 ? std::string::npos : text.rfind('\n', start - 1);
            const std::size_t lineStart = lf == std::string::npos ? 0 : lf + 1;
            out.unparsed = text.substr(lineStart);
            while (!starts.empty() && starts.back() >= lineStart) {
                starts.pop_back();
                out.entries.pop_back();
            }
            break;
        }
        if (i < n && text[i] == '/') {
            ++i;
            if (readInt(e.day) && i < n && text[i] == '/') {
                ++i;
                readInt(e.year);
            }
        }
        out.entries.push_back(e);
        starts.push_back(start);
    }
    return out;
}

HolidayFile ReadHolidayFile(const std::string& path)
{
    // A holiday list is a few lines: anything but a small regular file is no list.
    constexpr size_t kMaxHolidayBytes = size_t(1) << 20;
    std::string text;
    if (!vx::ReadWholeFile(std::string_view(path), text, kMaxHolidayBytes))
        return HolidayFile{};
    HolidayFile f = ParseHolidayText(text);
    f.exists = true;
    return f;
}

void CHolidayTable::Read(const std::string& path, int y)
{
    dated.clear();
    const HolidayFile f = ReadHolidayFile(path);
    unparsed = f.unparsed;
    for (const HolidayEntry& e : f.entries) {
        if (e.month >= 1 && e.month <= 12 && e.day >= 1 && e.day <= 31 && (e.year == -1 || e.year == y))
            marks[e.month - 1][e.day - 1] = true;
        if (e.year != -1) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "%d/%d/%d", e.month, e.day, e.year);
            dated.push_back(CString(buf));
        }
    }
}

std::string CHolidayTable::Text() const
{
    std::string out;
    char buf[32];
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= 31; ++d)
            if (marks[m - 1][d - 1]) {
                std::snprintf(buf, sizeof buf, "%d/%d\r\n", m, d);
                out += buf;
            }
    for (const CString& line : dated)
        out += WideToMultiByte(CP_ACP, line.Str()) + "\r\n";
    out += unparsed;
    return out;
}

BOOL CHolidayTable::Write(const std::string& path) const
{
    if (WriteFileAtomically(path, Text()))
        return TRUE;
    CString message;
    CString pattern = LoadStringOrEmpty(18880);
    if (pattern.IsEmpty())
        pattern = u"%s";
    message.Format(pattern.GetString(), CString(FromUtf8(path).c_str()).GetString());
    RtlAwareMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

} // namespace vx
