// CSV databases: reading, splitting and the indexed database body of the main code line.
#include "lcx/csv.h"
#include "lcx/oldcodes.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/error.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"

#include <algorithm>
#include <cstring>

namespace lcx {
namespace {

constexpr size_t kMaxRecords = 65000;
constexpr size_t kMaxFields = 100;
constexpr size_t kMaxCsvBytes = size_t(1) << 30;

// Strings in the body end at their first zero byte.
std::string_view UpToNul(std::string_view s)
{
    const size_t z = s.find('\0');
    return z == std::string_view::npos ? s : s.substr(0, z);
}

std::string_view CutAtBreak(std::string_view s)
{
    const size_t b = s.find_first_of("\r\n");
    return b == std::string_view::npos ? s : s.substr(0, b);
}

std::string Unquote(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"')
            ++i;
    }
    return out;
}

} // namespace

std::string_view CsvTable::Field(size_t record, size_t field) const
{
    if (record >= records.size() || field >= records[record].size())
        return {};
    return records[record][field];
}

CsvDialect DialectOf(const ModelInfo& model) { return {model.csvKeepsBreaks, model.csvEndMark}; }

void SplitCsvLine(std::string_view line, const CsvDialect& dialect, CsvTable& table)
{
    std::vector<std::string> fields;
    auto add = [&](std::string field) {
        if (fields.size() >= kMaxKeptFields)
            return;
        if (!dialect.keepBreaks)
            field.resize(CutAtBreak(field).size());
        fields.push_back(std::move(field));
    };
    // The line with a closing "," appended; w walks it.
    std::string wline(line);
    wline += ',';
    std::string_view w = wline;
    while (!w.empty()) {
        const size_t at = w.find_first_of(",\"");
        if (at == std::string_view::npos)
            break;
        if (w[at] == ',') {
            std::string_view field = w.substr(0, at);
            if (dialect.keepBreaks && at + 1 == w.size() && !field.empty() && field.back() == '\n')
                field.remove_suffix(1);
            add(std::string(field));
            w = w.substr(at + 1);
            continue;
        }
        w = w.substr(at + 1);
        size_t q = w.find('"');
        while (q != std::string_view::npos && q + 1 < w.size() && w[q + 1] == '"')
            q = w.find('"', q + 2);
        if (q == std::string_view::npos)
            break;  // no closing quote: the line ends here
        add(Unquote(w.substr(0, q)));
        w = w.substr(q + 1);
        const size_t comma = w.find(',');
        if (comma == std::string_view::npos)
            break;
        w = w.substr(comma + 1);
    }
    if (table.fieldCount == 0)
        table.fieldCount = fields.size();
    if (table.records.size() < kMaxKeptRecords)
        table.records.push_back(std::move(fields));
    ++table.lineCount;
}

void ReadCsvText(std::string_view bytes, const CsvDialect& dialect, CsvTable& table)
{
    // The records go to the printer in the ANSI code page: UTF-8 as Linux programs write it
    // (with or without its mark) is taken to that page first.
    std::string ansi;
    if (vx::OutsideTextCodePage(bytes) == CP_UTF8 &&
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c >= 0x80; })) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        ansi = vx::ToAnsi(vx::FromUtf8(bytes));
        bytes = ansi;
    }
    // Text mode: a byte 0x1A ends the file, CR LF reads as LF.
    const size_t eof = bytes.find('\x1A');
    if (eof != std::string_view::npos)
        bytes = bytes.substr(0, eof);
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            text += bytes[i];

    // Whole physical lines are joined until the double quotes pair up, so that a quoted field
    // may hold line feeds; a long line is never split into two records.
    std::string_view rest = text;
    std::string logical;
    while (!rest.empty()) {
        logical.clear();
        size_t quotes = 0;
        do {
            const size_t nl = rest.find('\n');
            const size_t take = nl == std::string_view::npos ? rest.size() : nl + 1;
            const std::string_view physical = rest.substr(0, take);
            quotes += size_t(std::count(physical.begin(), physical.end(), '"'));
            logical += physical;
            rest = rest.substr(take);
        } while (quotes % 2 != 0 && !rest.empty());
        if (dialect.endMark && logical.find("[Template]") != std::string::npos && logical.find(',') == std::string::npos)
            break;
        SplitCsvLine(logical, dialect, table);
    }
}

bool ReadCsvTable(Library& lib, const std::string& path, CsvTable& table)
{
    table = CsvTable{};
    std::string bytes;
    if (path.empty() || !vx::ReadWholeFile(std::string_view(path), bytes, kMaxCsvBytes)) {
        lib.lastError = !path.empty() && GetLastError() == 223 ? kErrMemory : kErrCsvOpen;
        return false;
    }
    ReadCsvText(bytes, DialectOf(lib.Model()), table);
    return true;
}

void WriteIndexedBody(const Library& lib, const CsvTable& table, Tq3File& file, bool withTime)
{
    const size_t records = std::min(table.lineCount, kMaxRecords);
    const size_t fields = std::min(table.fieldCount, kMaxFields);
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

    // Each record as it goes into the record block; a field stops at its first zero byte so
    // that the record keeps its terminator.
    std::vector<std::string> built(records);
    for (size_t i = 0; i < records; ++i) {
        std::string& r = built[i];
        for (size_t j = 0; j < fields; ++j) {
            if (j)
                r += '\x09';
            const size_t start = r.size();
            r += UpToNul(table.Field(i, j));
            const size_t cr = r.find('\r', start);
            if (cr != std::string::npos)
                r[cr] = '\n';
        }
        r += "\x0E\xF0";
    }

    const size_t lengthAt = file.Pos();
    file.Put32(0);
    std::uint32_t offset = 0;
    for (size_t i = 0; i < records; ++i) {
        file.PutBytes(UpToNul(CutAtBreak(table.Field(i, 0))));
        file.Put8(0x09);
        file.Put32(offset);
        file.Put8(0x0E);
        file.Put8(0xF0);
        offset += std::uint32_t(built[i].size());
    }
    const size_t end = file.Pos();
    file.Seek(lengthAt);
    file.Put32(std::uint32_t(end - lengthAt - 4));
    file.Seek(end);
    for (const std::string& r : built)
        file.PutBytes(r);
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
