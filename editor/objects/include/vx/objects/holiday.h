// The holiday file ("Holiday.txt" in the user's data folder): lines "M/D" (every year) and
// "M/D/Y" (one year only), read up to the first entry without a number. The calendar settings
// dialog rewrites it: marked days first, then the dated entries as read, then whatever could
// not be read, unchanged.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <string>
#include <vector>

namespace vx {

struct HolidayEntry {
    int month = -1, day = -1, year = -1; // -1: missing
};

struct HolidayFile {
    bool exists = false;
    std::vector<HolidayEntry> entries;
    // The text from the line where reading stopped to the end, as it stands.
    std::string unparsed;
};

// The editor's per-user data folder ($XDG_DATA_HOME/vellix, by default ~/.local/share/vellix),
// created when missing, with the name appended when one is given.
std::string AppDataFolder(const std::string& name = std::string());
// The holiday file's path (string 18870, "Holiday.txt" when missing).
std::string HolidayFilePath();

HolidayFile ParseHolidayText(const std::string& text);
HolidayFile ReadHolidayFile(const std::string& path);

// What the calendar settings dialog edits: days marked every year, the dated entries as texts.
class CHolidayTable {
public:
    // Reads the file for year y (0 from the dialog): undated entries and entries of year y
    // mark their day; every dated entry is kept as its text.
    void Read(const std::string& path, int y);
    // The file's new text; lines end with CR LF, as a text-mode write leaves them.
    std::string Text() const;
    // Through a temporary file renamed over the old one. On failure the old file stays,
    // message 18880 is shown and FALSE returned.
    BOOL Write(const std::string& path) const;

    bool marks[12][31]{};
    std::vector<CString> dated;
    std::string unparsed;
};

} // namespace vx
