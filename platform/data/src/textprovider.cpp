// The text provider: every delimited file of one folder is a table named "name#ext".
#include "providers.h"

#include "vx/base/crt.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/data/csvreader.h"
#include "vx/data/error.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

namespace vx::data {

namespace {

// Compared without case and without the dot; a file with another extension is neither listed nor
// opened.
const char16_t* const kExtensions[] = {u"txt", u"csv", u"tab", u"asc"};

bool IsTextExtension(std::u16string_view ext)
{
    for (auto* e : kExtensions)
        if (vx::CompareNoCase(ext, e) == 0)
            return true;
    return false;
}

[[noreturn]] void NoTable(std::u16string_view name)
{
    ThrowComError(DB_E_NOTABLE, u"The database engine could not find the object '" + std::u16string(name) +
                                    u"'. Make sure the object exists and that you spell its name and the path name correctly.");
}

// Read-only view of one folder. No file content is cached: DescribeTable and ReadTable both go
// through Read, which finds the file again and parses it anew, so a changed file shows up on the
// next call.
class TextProvider : public Provider {
public:
    TextProvider(std::string folder, CsvOptions options) : folder_(std::move(folder)), options_(options) {}

    bool IsWritable() const override { return false; }

    std::vector<TableInfo> ListTables() override
    {
        std::vector<TableInfo> out;
        for (auto& f : Files()) {
            std::u16string name = vx::WidePath(f);
            // Files() returns only names with a dot after the first character, so rfind finds one
            // here. Only the last dot changes: "people.csv" becomes "people#csv".
            auto dot = name.rfind(u'.');
            name[dot] = u'#';
            out.push_back(TableInfo{name, u"TABLE"});
        }
        return SortedByName(std::move(out));
    }

    TableSchema DescribeTable(std::u16string_view name) override
    {
        // The column types come out of parsing, so even a description reads the whole file.
        CsvTable t = Read(name);
        TableSchema s;
        s.name = std::u16string(name);
        for (auto& c : t.columns)
            s.columns.push_back(Column(c, name));
        return s;
    }

    RowSet ReadTable(std::u16string_view name) override
    {
        CsvTable t = Read(name);
        RowSet rs;
        for (auto& c : t.columns)
            rs.columns.push_back(Column(c, name));
        rs.rows.reserve(t.rows.size());
        // Row keys are the 1-based positions in the file, so they hold only as long as the file
        // keeps its row order.
        std::int64_t key = 0;
        for (auto& r : t.rows)
            rs.rows.push_back(RowData{std::move(r), ++key});
        return rs;
    }

private:
    static ColumnInfo Column(const CsvColumn& c, std::u16string_view table)
    {
        ColumnInfo info;
        info.name = c.name;
        info.type = c.type;
        info.definedSize = c.definedSize;
        info.baseTable = std::u16string(table);
        info.baseColumn = c.name;
        // Text columns vary in length and so lack adFldFixed; the long text type gets adFldLong as
        // well. Any column may hold null.
        info.attributes = adFldIsNullable | adFldMayBeNull | (c.type == adLongVarWChar ? adFldLong : 0) |
                          (c.type == adVarWChar || c.type == adLongVarWChar ? 0 : adFldFixed);
        return info;
    }

    // The text files of the folder (native names).
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        // A folder that cannot be opened yields an empty list, not an error, so a lookup then ends
        // in NoTable. The order is whatever readdir gives; ListTables sorts it.
        DIR* dir = opendir(folder_.c_str());
        if (!dir)
            return out;
        while (dirent* e = readdir(dir)) {
            std::string n = e->d_name;
            auto dot = n.rfind('.');
            // Skips names without an extension and names whose only dot comes first, such as
            // ".csv".
            if (dot == std::string::npos || dot == 0)
                continue;
            if (!IsTextExtension(vx::WidePath(n.substr(dot + 1))))
                continue;
            if (vx::IsExistingFile(folder_ + "/" + n))
                out.push_back(n);
        }
        closedir(dir);
        return out;
    }

    // "name#ext" or "name.ext", a plain name inside the folder, matched ignoring case.
    std::string FileOf(std::u16string_view table) const
    {
        std::u16string name(table);
        // Path separators, dot names and embedded nuls are refused before the folder is searched,
        // so a table name cannot point outside it.
        if (name.empty() || name.find(u'/') != std::u16string::npos || name.find(u'\\') != std::u16string::npos ||
            name == u"." || name == u".." || name.find(u'\0') != std::u16string::npos)
            NoTable(table);
        auto hash = name.rfind(u'#');
        // "people#csv" becomes "people.csv". A name that already has a dot is taken as written, so
        // "a#1.csv" still finds a file with '#' in its name.
        if (name.find(u'.') == std::u16string::npos && hash != std::u16string::npos)
            name[hash] = u'.';
        std::string native = vx::NativePath(name);
        // The exact spelling is tried first, because a case-sensitive file system can hold both
        // "A.csv" and "a.csv". Only without an exact match does the first name equal but for case
        // win.
        for (auto& f : Files())
            if (f == native)
                return f;
        for (auto& f : Files())
            if (vx::CompareNoCase(vx::WidePath(f), name) == 0)
                return f;
        NoTable(table);
    }

    CsvTable Read(std::u16string_view table)
    {
        std::string path = folder_ + "/" + FileOf(table);
        std::string bytes;
        switch (ReadSourceFile(path, options_.maxBytes, bytes)) {
        // NoTable and ThrowComError do not return, so these cases need no break. Missing can still
        // occur after FileOf succeeded, if the file goes away in between.
        case SourceRead::Missing:
            NoTable(table);
        case SourceRead::TooLarge:
            ThrowComError(E_FAIL, u"The file '" + std::u16string(table) + u"' is too large to be read as a table.");
        case SourceRead::Ok:
            break;
        }
        CsvTable t;
        std::u16string error;
        if (!ReadCsv(bytes, options_, &t, &error))
            ThrowComError(E_FAIL, error);
        return t;
    }

    std::string folder_;
    CsvOptions options_;
};

bool IsYes(std::u16string_view v) { return vx::CompareNoCase(v, u"YES") == 0 || v == u"1" || vx::CompareNoCase(v, u"TRUE") == 0; }

} // namespace

std::unique_ptr<Provider> OpenTextProvider(const ProviderRequest& req)
{
    std::string folder = req.dataSource;
    // Drops trailing slashes but keeps a lone "/", so the root folder stays usable: "/data//"
    // becomes "/data".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!vx::IsExistingFolder(folder))
        ThrowComError(E_FAIL, u"'" + vx::WidePath(req.dataSource) + u"' is not a valid path.");
    CsvOptions options;
    // An absent HDR keeps the default of CsvOptions; a present one with any value other than yes,
    // true or 1 turns the header off.
    if (req.extended.Has(u"HDR"))
        options.header = IsYes(req.extended.Get(u"HDR"));
    if (req.extended.Has(u"MaxScanRows")) {
        std::u16string v = req.extended.Get(u"MaxScanRows");
        std::string n(v.begin(), v.end());
        int rows = 0;
        auto r = std::from_chars(n.data(), n.data() + n.size(), rows);
        // Text that does not start with a number, or a negative number, leaves the default in
        // place. Parsing stops at the first non-digit, so "25x" counts as 25.
        if (r.ec == std::errc() && rows >= 0)
            options.maxScanRows = rows;
    }
    char16_t d = DelimiterOfFormat(TextDriverFormat());
    // A zero delimiter means that the format names none, and the comma stands in.
    options.delimiter = d ? d : u',';
    return std::make_unique<TextProvider>(folder, options);
}

} // namespace vx::data
