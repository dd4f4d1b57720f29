/*
 * Turns a cell grid into text and back, so that it can pass between two processes. The first line
 * holds "columns" and the column numbers, each further line "row" and that row's cell texts, all
 * parted by tabs. Escaping keeps tabs and line ends out of the cell texts, so reading can split
 * into lines first, then fields, and unescape last. Reading is strict: one bad line refuses the
 * whole text.
 */
#include "vx/addin/sheetcells.h"

#include "vx/base/codepage.h"

#include <cstdlib>
#include <sstream>

namespace vx::addin {

namespace {

std::string Escape(const CString& s)
{
    std::string out;
    // Going byte by byte is sound in UTF-8, where no byte of a multibyte character equals one of
    // these four ASCII characters.
    for (char c : vx::ToUtf8(s.View())) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& s, CString& out)
{
    std::string raw;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            raw += s[i];
            continue;
        }
        // A backslash at the very end has nothing to escape and is refused.
        if (++i == s.size())
            return false;
        switch (s[i]) {
        case '\\': raw += '\\'; break;
        case 't': raw += '\t'; break;
        case 'r': raw += '\r'; break;
        case 'n': raw += '\n'; break;
        default: return false;
        }
    }
    out = CString(vx::FromUtf8(raw));
    return true;
}

// Gives at least one field, even for an empty line, and keeps empty ones: "row" and a tab give
// "row" and "".
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

} // namespace

long ColumnNumber(const CString& letters)
{
    long n = 0;
    for (int i = 0; i < letters.GetLength(); ++i) {
        const char16_t c = letters[i];
        // Checked before multiplying, so n stays below 2.7 million and cannot overflow a long.
        // Lower case letters and other characters give 0, as does an empty string.
        if (c < u'A' || c > u'Z' || n > 100000)
            return 0;
        n = n * 26 + (c - u'A' + 1);
    }
    return n;
}

std::string GridToText(const CSheetCells& cells)
{
    std::string out = "columns";
    for (unsigned c = 0; c < cells.ColumnCount(); ++c)
        out += "\t" + std::to_string(ColumnNumber(cells.GetCell(0, c).letters));
    out += "\n";
    for (unsigned r = 0; r < cells.RowCount(); ++r) {
        out += "row";
        for (unsigned c = 0; c < cells.ColumnCount(); ++c)
            out += "\t" + Escape(cells.GetCell(r, c).text);
        out += "\n";
    }
    return out;
}

bool GridFromText(const std::string& text, CSheetCells& cells)
{
    // Cleared first, so that each failure below leaves an empty grid.
    cells.Clear();
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line))
        return false;
    std::vector<std::string> head = Fields(line);
    if (head.empty() || head[0] != "columns")
        return false;
    std::vector<long> columns;
    for (std::size_t i = 1; i < head.size(); ++i) {
        // Five characters at most keep atol in range; comparing the number's own text with the
        // field then refuses forms such as "2x", "+2" or "02".
        const long n = head[i].size() <= 5 ? std::atol(head[i].c_str()) : 0;
        if (n < 1 || n > 16384 || std::to_string(n) != head[i])
            return false;
        columns.push_back(n);
    }
    std::vector<std::vector<CString>> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> f = Fields(line);
        if (f[0] != "row" || f.size() != columns.size() + 1)
            return false;
        std::vector<CString> row;
        for (std::size_t i = 1; i < f.size(); ++i) {
            CString t;
            if (!Unescape(f[i], t))
                return false;
            row.push_back(t);
        }
        rows.push_back(std::move(row));
    }
    // SetGrid drops a grid in which no cell has text, so true can also come with zero rows.
    cells.SetGrid(columns, rows);
    return true;
}

} // namespace vx::addin
