// The tables of an HTML file, as the HTML import driver sees them: each <table> a table named by
// its caption, or "Table" and its number in the document when it has none (or when an earlier
// table has that caption); its rows the <tr>s of its own (not those of a nested table), its
// cells the <td>s and <th>s as text with white space made single blanks (a colspan gives empty
// cells after the text). A table's cells then become a table with the text driver's header and
// type rules (vx/data/csvreader.h).
#pragma once

#include "vx/data/csvreader.h"

#include <string>
#include <string_view>
#include <vector>

namespace vx::data {

struct HtmlTable {
    std::u16string name;
    std::vector<std::vector<std::string>> rows; // UTF-8 cells
};

// The encoding comes from a byte-order mark, else the document's charset declaration, else
// UTF-8 when the bytes are valid UTF-8, else the ANSI code page. False for bytes that are no
// markup (binary data).
bool ReadHtmlTables(std::string_view bytes, std::vector<HtmlTable>* tables);

// One table's cells with the text driver's rules; false, with a reason, over the caps.
bool HtmlTableToRows(const HtmlTable& table, const CsvOptions& options, CsvTable* out, std::u16string* error = nullptr);

} // namespace vx::data
