// CSV databases: reading, splitting and the indexed database body of the main code line.
#include "lcx/csv.h"
#include "lcx/oldcodes.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/error.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace lcx {
namespace {

constexpr size_t kMaxRecords = 65000;
constexpr size_t kMaxFields = 100;
constexpr size_t kMaxCsvBytes = size_t(1) << 30;

// Fields are short: the byte loops below beat a library call per field, and find_first_of,
// which looks each byte up in its set.

// Strings in the body end at their first zero byte.
std::string_view UpToNul(std::string_view s)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\0')
            return s.substr(0, i);
    return s;
}

std::string_view CutAtBreak(std::string_view s)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\r' || s[i] == '\n')
            return s.substr(0, i);
    return s;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;

std::uint64_t Word(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The top bit of each byte of w that equals c; exact, so the first hit is the lowest set bit.
std::uint64_t BytesEqual(std::uint64_t w, unsigned char c)
{
    const std::uint64_t x = w ^ (kOnes * c);
    return ~(((x & kLow) + kLow) | x | kLow);
}

// The hits at and after byte k of a word (bytes in memory order).
std::uint64_t FromByte(std::uint64_t hits, size_t k)
{
    if constexpr (std::endian::native == std::endian::little)
        return hits & (~0ull << (8 * k));
    else
        return hits & (~0ull >> (8 * k));
}

size_t FirstHit(std::uint64_t hits)
{
    if constexpr (std::endian::native == std::endian::little)
        return size_t(std::countr_zero(hits)) / 8;
    else
        return size_t(std::countl_zero(hits)) / 8;
}

// The first a or b in s from from, eight bytes at a time; the last word overlaps the one before
// it rather than going byte by byte.
[[gnu::always_inline]] inline size_t FindEither(std::string_view s, size_t from, unsigned char a, unsigned char b)
{
    const char* p = s.data();
    const size_t n = s.size();
    size_t i = from;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t w = Word(p + i);
        if (const std::uint64_t hits = BytesEqual(w, a) | BytesEqual(w, b))
            return i + FirstHit(hits);
    }
    if (i >= n)
        return std::string_view::npos;
    if (n - from >= 8) {
        const size_t at = n - 8;
        const std::uint64_t w = Word(p + at);
        const std::uint64_t hits = FromByte(BytesEqual(w, a) | BytesEqual(w, b), i - at);
        return hits ? at + FirstHit(hits) : std::string_view::npos;
    }
    for (; i < n; ++i)
        if (p[i] == char(a) || p[i] == char(b))
            return i;
    return std::string_view::npos;
}

[[gnu::always_inline]] inline size_t FindCommaOrQuote(std::string_view s, size_t from)
{
    return FindEither(s, from, ',', '"');
}
[[gnu::always_inline]] inline size_t FindByte(std::string_view s, size_t from, unsigned char c)
{
    return FindEither(s, from, c, c);
}

// The number of bytes with their top bit set in hits.
size_t HitCount(std::uint64_t hits) { return size_t(((hits >> 7) * kOnes) >> 56); }

// The double quotes of s, eight bytes at a time.
size_t QuotesIn(std::string_view s)
{
    const char* p = s.data();
    const size_t n = s.size();
    size_t count = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        count += HitCount(BytesEqual(Word(p + i), '"'));
    if (i < n && n >= 8)
        return count + HitCount(FromByte(BytesEqual(Word(p + n - 8), '"'), i - (n - 8)));
    for (; i < n; ++i)
        count += p[i] == '"';
    return count;
}

// The length of the physical line at from (through its line feed) and its double quotes.
size_t PhysicalLine(std::string_view s, size_t from, size_t& quotes)
{
    const size_t nl = s.find('\n', from);
    const size_t end = nl == std::string_view::npos ? s.size() : nl + 1;
    quotes += QuotesIn(s.substr(from, end - from));
    return end - from;
}

bool HasHighByte(std::string_view s)
{
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (w & 0x8080808080808080ull)
            return true;
    }
    for (; i < s.size(); ++i)
        if ((unsigned char)s[i] >= 0x80)
            return true;
    return false;
}

// Appends s with each doubled quote read as one.
void AppendUnquoted(std::string& out, std::string_view s)
{
    size_t from = 0;
    for (size_t q = FindByte(s, 0, '"'); q != std::string_view::npos; q = FindByte(s, from, '"')) {
        out.append(s, from, q + 1 - from);
        from = q + 1;
        if (from < s.size() && s[from] == '"')
            ++from;
    }
    out.append(s, from);
}

} // namespace

size_t CsvTable::FieldsOf(size_t record) const
{
    if (record >= recordFirst.size())
        return 0;
    const size_t next = record + 1 < recordFirst.size() ? recordFirst[record + 1] : cellEnds.size();
    return next - recordFirst[record];
}

std::string_view CsvTable::Field(size_t record, size_t field) const
{
    if (field >= FieldsOf(record))
        return {};
    const size_t k = recordFirst[record] + field;
    const size_t start = k ? cellEnds[k - 1] + 1 : 0;
    return std::string_view(cells).substr(start, cellEnds[k] - start);
}

std::vector<std::string> CsvTable::Record(size_t record) const
{
    std::vector<std::string> fields;
    for (size_t j = 0; j < FieldsOf(record); ++j)
        fields.emplace_back(Field(record, j));
    return fields;
}

CsvDialect DialectOf(const ModelInfo& model) { return {model.csvKeepsBreaks, model.csvEndMark}; }

void SplitCsvLine(std::string_view line, const CsvDialect& dialect, CsvTable& table)
{
    // Past the kept records a line only counts, once the field count is known.
    if (table.recordFirst.size() >= kMaxKeptRecords && table.fieldCount != 0) {
        ++table.lineCount;
        return;
    }
    // The record goes in at the end; a line past the kept ones still sets the field count, then
    // is taken back out.
    const size_t cellsBefore = table.cells.size();
    const size_t first = table.cellEnds.size();
    auto room = [&] { return table.cellEnds.size() - first < kMaxKeptFields; };
    auto close = [&](size_t start) {
        if (!dialect.keepBreaks)
            table.cells.resize(start + CutAtBreak(std::string_view(table.cells).substr(start)).size());
        table.cellEnds.push_back(std::uint32_t(table.cells.size()));
        // A TAB after each field: a record's fields then lie in the cells as the record block
        // holds them.
        table.cells += '\x09';
    };
    // The line is read as if a closing "," followed it, at index n; pos walks it.
    const size_t n = line.size();
    size_t pos = 0;
    while (pos <= n) {
        size_t at = FindCommaOrQuote(line, pos);
        if (at == std::string_view::npos)
            at = n;
        if (at == n || line[at] == ',') {
            std::string_view field = line.substr(pos, at - pos);
            if (dialect.keepBreaks && at == n && !field.empty() && field.back() == '\n')
                field.remove_suffix(1);
            if (room()) {
                const size_t start = table.cells.size();
                table.cells += field;
                close(start);
            }
            pos = at + 1;
            continue;
        }
        pos = at + 1;
        size_t q = FindByte(line, pos, '"');
        while (q != std::string_view::npos && q + 1 < n && line[q + 1] == '"')
            q = FindByte(line, q + 2, '"');
        if (q == std::string_view::npos)
            break;  // no closing quote: the line ends here
        if (room()) {
            const size_t start = table.cells.size();
            AppendUnquoted(table.cells, line.substr(pos, q - pos));
            close(start);
        }
        const size_t comma = FindByte(line, q + 1, ',');
        pos = (comma == std::string_view::npos ? n : comma) + 1;
    }
    if (table.fieldCount == 0)
        table.fieldCount = table.cellEnds.size() - first;
    if (table.recordFirst.size() < kMaxKeptRecords) {
        table.recordFirst.push_back(std::uint32_t(first));
    } else {
        table.cells.resize(cellsBefore);
        table.cellEnds.resize(first);
    }
    ++table.lineCount;
}

namespace {

// The text rules applied to the file's bytes in their own buffer, then the records read.
void ReadCsvBuffer(std::string& buffer, const CsvDialect& dialect, CsvTable& table)
{
    // The records go to the printer in the ANSI code page: UTF-8 as Linux programs write it
    // (with or without its mark) is taken to that page first.
    if (HasHighByte(buffer) && vx::OutsideTextCodePage(buffer) == CP_UTF8) {
        std::string_view bytes = buffer;
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        std::string ansi = vx::ToAnsi(vx::FromUtf8(bytes));
        buffer = std::move(ansi);
    }
    // Text mode: a byte 0x1A ends the file, CR LF reads as LF.
    const size_t eof = buffer.find('\x1A');
    if (eof != std::string::npos)
        buffer.resize(eof);
    if (size_t cr = buffer.find('\r'); cr != std::string::npos) {
        char* p = buffer.data();
        const size_t n = buffer.size();
        size_t to = 0, from = 0;
        for (; cr != std::string::npos; cr = buffer.find('\r', from)) {
            const size_t keep = cr + (cr + 1 < n && p[cr + 1] == '\n' ? 0 : 1) - from;
            std::memmove(p + to, p + from, keep);
            to += keep;
            from = cr + 1;
        }
        std::memmove(p + to, p + from, n - from);
        buffer.resize(to + n - from);
    }
    // The kept fields never hold more bytes than the text; their TABs take about a field's comma.
    // The bounds are reserved for fields of eight bytes: growing them copies and faults in more.
    table.cells.reserve(table.cells.size() + buffer.size() + buffer.size() / 4);
    table.cellEnds.reserve(table.cellEnds.size() + buffer.size() / 8);
    table.recordFirst.reserve(std::min(kMaxKeptRecords, table.recordFirst.size() + buffer.size() / 16 + 1));
    // Whole physical lines are joined until the double quotes pair up, so that a quoted field
    // may hold line feeds; a long line is never split into two records.
    std::string_view rest = buffer;
    while (!rest.empty()) {
        size_t length = 0;
        size_t quotes = 0;
        do
            length += PhysicalLine(rest, length, quotes);
        while (quotes % 2 != 0 && length < rest.size());
        const std::string_view logical = rest.substr(0, length);
        rest.remove_prefix(length);
        if (dialect.endMark && logical.find(',') == std::string_view::npos &&
            logical.find("[Template]") != std::string_view::npos)
            break;
        SplitCsvLine(logical, dialect, table);
    }
}

} // namespace

void ReadCsvText(std::string_view bytes, const CsvDialect& dialect, CsvTable& table)
{
    std::string buffer(bytes);
    ReadCsvBuffer(buffer, dialect, table);
}

bool ReadCsvTable(Library& lib, const std::string& path, CsvTable& table)
{
    table = CsvTable{};
    std::string bytes;
    if (path.empty() || !vx::ReadWholeFile(std::string_view(path), bytes, kMaxCsvBytes)) {
        lib.lastError = !path.empty() && GetLastError() == 223 ? kErrMemory : kErrCsvOpen;
        return false;
    }
    ReadCsvBuffer(bytes, DialectOf(lib.Model()), table);
    return true;
}

void WriteIndexedBody(const Library& lib, const CsvTable& table, Tq3File& file, bool withTime)
{
    const size_t records = std::min(table.lineCount, kMaxRecords);
    const size_t fields = std::min(table.fieldCount, kMaxFields);
    // The cells are the kept fields, each followed by a TAB: when none holds a zero byte or a
    // CR, no record needs the check of its own below.
    const bool plainCells = !std::memchr(table.cells.data(), '\0', table.cells.size()) &&
                            !std::memchr(table.cells.data(), '\r', table.cells.size());
    file.WriteHeaderPlaceholder();
    file.Put16(std::uint16_t(lib.AnsiCodePage()));
    file.Put16(std::uint16_t(records));
    file.Put32(std::uint32_t(fields));
    if (withTime) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        FILETIME ft{};
        SystemTimeToFileTime(&now, &ft);
        file.Put32(ft.dwLowDateTime);
        file.Put32(ft.dwHighDateTime);
    }

    // The index (each record's key, TAB, its offset, 0E F0) comes first, then the records one
    // after another: a field stops at its first zero byte so that the record keeps its
    // terminator, and its first CR reads as LF. The records are written straight into the file
    // behind the room the index takes, which is filled once their offsets are known.
    // The index is made first with room for each offset, which the record pass fills in.
    const size_t lengthAt = file.Pos();
    std::string index;
    std::vector<std::uint32_t> offsetAt(records);
    for (size_t i = 0; i < records; ++i) {
        index += UpToNul(CutAtBreak(table.Field(i, 0)));
        index += '\x09';
        offsetAt[i] = std::uint32_t(index.size());
        index.append("\0\0\0\0\x0E\xF0", 6);
    }
    const size_t indexLength = index.size();
    const bool bigEndian = file.BigEndian();
    const size_t blockAt = lengthAt + 4 + indexLength;
    char* const block = file.Room(blockAt, table.cells.size() + records * (fields + 2));
    char* out = block;
    const char* cells = table.cells.data();
    for (size_t i = 0; i < records; ++i) {
        const std::uint32_t v = std::uint32_t(out - block);
        const char le[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        const char be[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        std::memcpy(index.data() + offsetAt[i], bigEndian ? be : le, 4);
        const size_t first = table.recordFirst[i];
        const size_t kept = std::min(fields, table.FieldsOf(i));
        if (kept) {
            // The kept fields with their TABs as they stand in the cells, when none holds a
            // zero byte or a CR.
            const size_t from = first ? table.cellEnds[first - 1] + 1 : 0;
            const size_t length = table.cellEnds[first + kept - 1] - from;
            if (plainCells ||
                (!std::memchr(cells + from, '\0', length) && !std::memchr(cells + from, '\r', length))) {
                std::memcpy(out, cells + from, length);
                out += length;
                for (size_t j = kept; j < fields; ++j)
                    *out++ = '\x09';
                *out++ = '\x0E';
                *out++ = '\xF0';
                continue;
            }
        }
        for (size_t j = 0; j < fields; ++j) {
            if (j)
                *out++ = '\x09';
            if (j >= kept)
                continue;
            const size_t k = first + j;
            bool crSeen = false;
            for (size_t q = k ? table.cellEnds[k - 1] + 1 : 0; q < table.cellEnds[k]; ++q) {
                char c = cells[q];
                if (c == '\0')
                    break;
                if (c == '\r' && !crSeen) {
                    c = '\n';
                    crSeen = true;
                }
                *out++ = c;
            }
        }
        *out++ = '\x0E';
        *out++ = '\xF0';
    }
    file.Truncate(blockAt + size_t(out - block));

    file.Seek(lengthAt);
    file.Put32(std::uint32_t(indexLength));
    file.PutBytes(index);
    file.Seek(file.Length());
}

namespace {

void PutCell(const OlderText& st, std::string_view field, bool leadPairs, Tq3File& file)
{
    // A copy ends in the zero byte that a lead byte at the end pairs with.
    const std::string cell(UpToNul(field));
    const auto* p = reinterpret_cast<const unsigned char*>(cell.c_str());
    for (size_t i = 0; i < cell.size();) {
        const PrintCode c = OlderCode(st, p + i, leadPairs);
        file.Put16(c.code);
        i += size_t(c.used);
    }
}

} // namespace

void WriteCodedBody(const Library& lib, const CsvTable& table, Tq3File& file)
{
    const OlderText st = OlderTextOf(lib);
    const size_t records = std::min<size_t>(table.lineCount, 1000);
    const size_t fields = std::min(table.fieldCount, kMaxFields);
    // The cells of LcxVX620 and LcxVX205 take every byte alone but in the Chinese mode.
    const bool leadPairs = (st.form != OlderForm::VX620 && st.form != OlderForm::VX205) || st.chinese;
    file.WriteHeaderPlaceholder();
    file.Put16(std::uint16_t(fields));
    file.Put16(std::uint16_t(records));
    for (size_t i = 0; i < records; ++i) {
        for (size_t j = 0; j < fields; ++j) {
            if (j)
                file.Put16(0x1820);
            PutCell(st, table.Field(i, j), leadPairs, file);
        }
        file.Put16(0x1821);
    }
}

void WriteVx730DatabaseBody(const Library& lib, const CsvTable& table, Tq3File& file)
{
    const OlderText st = OlderTextOf(lib);
    const size_t records = std::min<size_t>(table.lineCount, 10000);
    const size_t fields = std::min(table.fieldCount, kMaxFields);
    file.WriteHeaderPlaceholder();
    file.Put16(std::uint16_t(fields));
    file.Put16(std::uint16_t(records));
    for (size_t i = 0; i < records; ++i) {
        for (std::uint16_t w : {1, 0, 0, 0, 2})
            file.Put16(w);
        for (size_t j = 0; j < fields; ++j) {
            for (std::uint16_t w : {3, 0, 0, 4})
                file.Put16(w);
            PutCell(st, table.Field(i, j), false, file);
            if (j + 1 < fields)
                file.Put16(0x000D);
        }
        if (i + 1 < records)
            file.Put16(0x000E);
    }
}

int ConvertCsv(Library& lib, const char* source, const char* destination)
{
    lib.lastError = kErrNone;
    const ModelInfo& m = lib.Model();
    switch (m.csvForm) {
    case CsvForm::NothingDone:
        return 1;
    case CsvForm::NothingFailed:
        return 0;
    case CsvForm::Unsupported:
        lib.lastError = kErrCannotPrint;
        return 0;
    case CsvForm::Coded:
    case CsvForm::Indexed:
    case CsvForm::IndexedNoTime:
        break;
    }
    const std::string src = source ? source : "";
    const std::string dst = destination ? destination : "";
    if (!vx::MayReplaceFile(dst)) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    CsvTable table;
    if (!ReadCsvTable(lib, src, table))
        return 0;
    if (dst.empty()) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    Tq3File file(m);
    if (m.csvForm == CsvForm::Coded && m.name == "LcxVX730")
        WriteVx730DatabaseBody(lib, table, file);
    else if (m.csvForm == CsvForm::Coded)
        WriteCodedBody(lib, table, file);
    else
        WriteIndexedBody(lib, table, file, m.csvForm == CsvForm::Indexed);
    const size_t length = file.Length();
    if (length % 2)
        file.AppendZeros(1);
    if (length % 256 == 0)
        file.AppendZeros(2);
    file.Seek(file.Length());
    if (!WriteTq3Header(lib, file, kKindDatabase, src, false))
        return 0;
    if (lib.lastError != kErrNone)
        return 0;
    if (!CommitFile(dst, file.Data())) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    return 1;
}

} // namespace lcx
