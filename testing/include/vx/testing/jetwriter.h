// Writes small Jet 4 database files (.mdb) for the tests of the Access reader: the smallest
// file that a Jet reader accepts, made from a table list, so that no binary fixture has to be
// kept. What it writes, page by page (4096 bytes each, little-endian numbers):
//
//   page 0  the database definition: 00 01 00 00, "Standard Jet DB\0", the version 1 (Jet 4)
//           at 0x14, and at 0x3E the database key that reads as "not encrypted" (0x4EBC8AFB).
//   page 1  a data page of no table holding, per table, its usage map (00, the first data
//           page, one bit per data page) and an empty free-space map, as rows 2k and 2k+1.
//   page 2  the table definition of MSysObjects (Id, ParentId, Name, Type, Flags, LvProp);
//   page 3  its rows: one per table (Id = the definition page, Type 1, Flags 0; the catalog
//           itself with the system flags 0x80000002).
//   then    for each table its definition page (63-byte head: row count at 16, 0x4E at 40,
//           column counts at 41/43/45, no indexes, map pointers at 55 and 59; 25-byte column
//           records; UCS-2 names with a 16-bit byte count) and its data pages.
//
// A row is the column count (16 bits), the fixed columns at their offsets, the variable ones
// in order, the end of the variable data, their offsets last to first, their count, and the
// null mask (one bit per column, 1 = present; a Yes/No column keeps its value there). Text is
// UCS-2 without compression; a memo is kept inline (its 12-byte head with flag 0x80). There are
// no indexes, long-value pages or deleted rows: it writes what the tests need and no more.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::test {

// Jet's column type codes.
enum class JetType : std::uint8_t {
    Bool = 0x01, Byte = 0x02, Int = 0x03, Long = 0x04, Money = 0x05, Single = 0x06, Double = 0x07,
    DateTime = 0x08, Text = 0x0A, Memo = 0x0C,
};

struct JetColumn {
    std::string name;
    JetType type = JetType::Text;
    int size = 50; // characters of a Text column
};

// A cell in its column's type: "1"/"0" for Yes/No, decimal numbers (a money value in units of
// 1/10000), an OLE date number for a date, UTF-8 text; nullopt is null.
using JetCell = std::optional<std::string>;

struct JetTable {
    std::string name;
    std::vector<JetColumn> columns;
    std::vector<std::vector<JetCell>> rows;
};

namespace jet_detail {

constexpr std::size_t kPage = 4096;

inline void Put16(std::string& b, std::size_t at, unsigned v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

inline void Put32(std::string& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

inline std::string Le(std::uint64_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
    return s;
}

// UTF-8 to UCS-2 little-endian (characters past the BMP become two units, as UTF-16 has them).
inline std::string Ucs2(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = c;
        std::size_t n = 1;
        if (c >= 0xF0) { cp = c & 0x07; n = 4; }
        else if (c >= 0xE0) { cp = c & 0x0F; n = 3; }
        else if (c >= 0xC0) { cp = c & 0x1F; n = 2; }
        for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += Le(0xD800 + (cp >> 10), 2);
            out += Le(0xDC00 + (cp & 0x3FF), 2);
        } else {
            out += Le(cp, 2);
        }
    }
    return out;
}

inline bool IsFixed(JetType t) { return t != JetType::Text && t != JetType::Memo; }

inline int FixedSize(JetType t)
{
    switch (t) {
    case JetType::Bool: return 0;
    case JetType::Byte: return 1;
    case JetType::Int: return 2;
    case JetType::Long: case JetType::Single: return 4;
    default: return 8;
    }
}

inline std::string FixedBytes(JetType t, const std::string& v)
{
    switch (t) {
    case JetType::Bool: return {};
    case JetType::Byte: return Le(std::uint64_t(std::stoul(v)), 1);
    case JetType::Int: return Le(std::uint64_t(std::uint16_t(std::stoi(v))), 2);
    case JetType::Long: return Le(std::uint64_t(std::uint32_t(std::stol(v))), 4);
    case JetType::Money: return Le(std::uint64_t(std::stoll(v)), 8);
    case JetType::Single: {
        float f = std::stof(v);
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return Le(u, 4);
    }
    default: {
        double d = std::stod(v);
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        return Le(u, 8);
    }
    }
}

// One row in Jet 4's layout.
inline std::string Row(const std::vector<JetColumn>& cols, const std::vector<JetCell>& cells)
{
    const std::size_t n = cols.size();
    std::string row = Le(n, 2);
    std::size_t fixedEnd = 0;
    for (const auto& c : cols)
        if (IsFixed(c.type))
            fixedEnd += std::size_t(FixedSize(c.type));
    std::string fixed(fixedEnd, '\0');
    std::size_t at = 0;
    std::string mask((n + 7) / 8, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        const JetCell cell = i < cells.size() ? cells[i] : std::nullopt;
        const bool present = cols[i].type == JetType::Bool ? (cell && *cell == "1") : cell.has_value();
        if (present)
            mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
        if (IsFixed(cols[i].type)) {
            if (cell && cols[i].type != JetType::Bool)
                fixed.replace(at, std::size_t(FixedSize(cols[i].type)), FixedBytes(cols[i].type, *cell));
            at += std::size_t(FixedSize(cols[i].type));
        }
    }
    row += fixed;
    std::vector<std::size_t> offsets;
    bool anyVar = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (IsFixed(cols[i].type))
            continue;
        anyVar = true;
        offsets.push_back(row.size());
        const JetCell cell = i < cells.size() ? cells[i] : std::nullopt;
        if (!cell)
            continue;
        std::string text = Ucs2(*cell);
        if (cols[i].type == JetType::Memo)
            row += Le(0x80000000u | std::uint32_t(text.size()), 4) + std::string(8, '\0') + text;
        else
            row += text;
    }
    if (anyVar) {
        row += Le(row.size(), 2); // the end of the variable data
        for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
            row += Le(*it, 2);
        row += Le(offsets.size(), 2);
    }
    return row + mask;
}

// A data page of rows (row 0 at the page's end) owned by the table defined on tdefPage.
inline std::string DataPage(std::uint32_t tdefPage, const std::vector<std::string>& rows)
{
    std::string p(kPage, '\0');
    p[0] = 0x01;
    p[1] = 0x01;
    Put32(p, 4, tdefPage);
    Put16(p, 12, unsigned(rows.size()));
    std::size_t end = kPage;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        end -= rows[i].size();
        p.replace(end, rows[i].size(), rows[i]);
        Put16(p, 14 + 2 * i, unsigned(end));
    }
    Put16(p, 2, unsigned(end - (14 + 2 * rows.size())));
    return p;
}

inline std::string DefinitionPage(const JetTable& t, bool system, std::uint32_t usageRow, std::uint32_t freeRow)
{
    std::string p(kPage, '\0');
    p[0] = 0x02;
    p[1] = 0x01;
    const std::size_t n = t.columns.size();
    std::size_t vars = 0;
    for (auto& c : t.columns)
        vars += IsFixed(c.type) ? 0 : 1;
    Put32(p, 16, std::uint32_t(t.rows.size()));
    p[40] = system ? 0x53 : 0x4E;
    Put16(p, 41, unsigned(n));
    Put16(p, 43, unsigned(vars));
    Put16(p, 45, unsigned(n));
    Put32(p, 55, usageRow);
    Put32(p, 59, freeRow);
    std::size_t at = 63, fixedAt = 0, varNum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const JetColumn& c = t.columns[i];
        std::string e(25, '\0');
        e[0] = char(c.type);
        Put16(e, 5, unsigned(i));
        Put16(e, 7, IsFixed(c.type) ? 0 : unsigned(varNum++));
        Put16(e, 9, unsigned(i));
        if (c.type == JetType::Text || c.type == JetType::Memo)
            Put16(e, 11, 0x409); // the general sort order
        e[15] = char(IsFixed(c.type) ? 0x03 : 0x02);
        Put16(e, 21, IsFixed(c.type) ? unsigned(fixedAt) : 0);
        Put16(e, 23, c.type == JetType::Text ? unsigned(2 * c.size) : IsFixed(c.type) ? unsigned(FixedSize(c.type)) : 0);
        if (IsFixed(c.type))
            fixedAt += std::size_t(FixedSize(c.type));
        p.replace(at, 25, e);
        at += 25;
    }
    for (auto& c : t.columns) {
        std::string name = Ucs2(c.name);
        std::string rec = Le(name.size(), 2) + name;
        p.replace(at, rec.size(), rec);
        at += rec.size();
    }
    if (at + 4 > kPage)
        throw std::length_error("a table definition past one page");
    Put32(p, 8, std::uint32_t(at - 8));
    Put16(p, 2, unsigned(kPage - at - 8));
    return p;
}

// Splits rows over as many data pages as they need.
inline std::vector<std::vector<std::string>> PagesOf(const std::vector<std::string>& rows)
{
    std::vector<std::vector<std::string>> pages(1);
    std::size_t used = 14;
    for (auto& r : rows) {
        if (r.size() + 2 + 14 > kPage)
            throw std::length_error("a row past one page");
        if (used + r.size() + 2 > kPage) {
            pages.emplace_back();
            used = 14;
        }
        pages.back().push_back(r);
        used += r.size() + 2;
    }
    return pages;
}

} // namespace jet_detail

// The whole file's bytes.
inline std::string MakeJetDatabase(const std::vector<JetTable>& tables)
{
    using namespace jet_detail;
    JetTable catalog{"MSysObjects",
                     {{"Id", JetType::Long}, {"ParentId", JetType::Long}, {"Name", JetType::Text, 128},
                      {"Type", JetType::Int}, {"Flags", JetType::Long}, {"LvProp", JetType::Memo}},
                     {}};
    // Pages: 0 header, 1 maps, 2 catalog definition, 3 catalog rows, then each table's.
    std::vector<std::vector<std::vector<std::string>>> dataPages;
    std::vector<std::uint32_t> tdefPage;
    std::uint32_t next = 4;
    for (auto& t : tables) {
        std::vector<std::string> rows;
        for (auto& r : t.rows)
            rows.push_back(Row(t.columns, r));
        tdefPage.push_back(next);
        dataPages.push_back(PagesOf(rows));
        next += 1 + std::uint32_t(dataPages.back().size());
    }
    catalog.rows.push_back({"2", "0", "MSysObjects", "1", std::to_string(std::int32_t(0x80000002u)), std::nullopt});
    for (std::size_t i = 0; i < tables.size(); ++i)
        catalog.rows.push_back({std::to_string(tdefPage[i]), "0", tables[i].name, "1", "0", std::nullopt});

    std::string header(kPage, '\0');
    header[1] = 0x01;
    header.replace(4, 16, std::string("Standard Jet DB\0", 16));
    Put32(header, 0x14, 1);
    Put32(header, 0x3E, 0x4EBC8AFBu);

    // Maps: row 2k the usage map of table k (k = 0 the catalog), row 2k+1 its free-space map.
    std::vector<std::string> maps;
    auto usage = [](std::uint32_t first, std::size_t count) {
        std::string m = std::string(1, '\0') + Le(first, 4) + std::string((count + 7) / 8, '\0');
        for (std::size_t i = 0; i < count; ++i)
            m[5 + i / 8] = char(m[5 + i / 8] | (1 << (i % 8)));
        return m;
    };
    maps.push_back(usage(3, 1));
    maps.push_back(usage(0, 0));
    for (std::size_t i = 0; i < tables.size(); ++i) {
        maps.push_back(usage(tdefPage[i] + 1, dataPages[i].size()));
        maps.push_back(usage(0, 0));
    }
    auto pointer = [](std::size_t row) { return std::uint32_t((1u << 8) | row); };

    std::vector<std::string> catalogRows;
    for (auto& r : catalog.rows)
        catalogRows.push_back(Row(catalog.columns, r));
    std::string out = header + DataPage(0, maps) + DefinitionPage(catalog, true, pointer(0), pointer(1)) +
                      DataPage(2, catalogRows);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        out += DefinitionPage(tables[i], false, pointer(2 + 2 * i), pointer(3 + 2 * i));
        for (auto& page : dataPages[i])
            out += DataPage(tdefPage[i], page);
    }
    return out;
}


// A damaged file as a fuzzer found one: the catalog's long-value column (LvProp, here of type
// OLE and first of the variable columns, as in Access's own files) is present in the row of the
// table's entry, and its offset points far past the row while the next one is small. A reader
// that checks only where a value ends takes that for a negative length and copies the value's
// head from outside the page.
inline std::string MakeJetCatalogRowOutsideItsPage(const std::vector<JetTable>& tables)
{
    using namespace jet_detail;
    if (tables.empty())
        throw std::invalid_argument("the damage is made in the first table's entry");
    std::string s = MakeJetDatabase(tables);
    auto get16 = [&](std::size_t at) { return unsigned(std::uint8_t(s[at])) | unsigned(std::uint8_t(s[at + 1])) << 8; };
    const std::size_t def = 2 * kPage, name = def + 63 + 2 * 25, lvProp = def + 63 + 5 * 25;
    s[lvProp] = 0x0B;
    Put16(s, name + 7, 1);
    Put16(s, lvProp + 7, 0);
    // Row 1 of page 3 (the first table's entry) ends where row 0 starts: its one-byte null
    // mask last, the variable columns' count before it, then their offsets, first one first.
    const std::size_t end = 3 * kPage + (get16(3 * kPage + 14) & 0x1FFF);
    const std::size_t mask = end - 1, count = mask - 2;
    s[mask] = char(s[mask] | 0x20);
    Put16(s, count - 2, 0xFFF0);
    return s;
}

} // namespace vx::test
