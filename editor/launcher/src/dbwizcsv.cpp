/*
 * Turns a delimited text file into a copy with quoted fields and a chosen delimiter between them.
 * LoadTextSource reads the bytes and settles the encoding; PreviewRecords and WriteConvertedFile
 * then cut the text into records with GatherRecords, so a quoted line break stays inside its
 * record. SplitPreviewRecord cuts one record into cells for display, while ConvertRecord rewrites
 * one for output. CreateConvertedFile picks an unused file name and claims it by writing an empty
 * file. The output keeps the source's encoding.
 */
#include "vx/launcher/dbwizcsv.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/data/csvreader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vx::launcher {

namespace {

// Text files the wizard converts are read whole; the data layer refuses more as well.
constexpr size_t kMaxTextBytes = size_t(512) << 20;

// Edits the record in place in one pass, looking at a character and its successor. inQuotes means
// the source's own quotes are open; open means a quote was added here and still has to be closed.
// With d ';' and t ',', a;b grows to "a;b, then "a";b, then "a","b and ends as "a","b".
template <class S>
S ConvertRecordT(S r, typename S::value_type d, typename S::value_type t)
{
    using C = typename S::value_type;
    const C q = C('"');
    if (r.size() < 2)
        return S(1, q) + r + S(1, q);
    bool inQuotes = false, open = false;
    size_t i = 0;
    while (i + 1 < r.size()) {
        const C c = r[i], n = r[i + 1];
        if (c == d && !inQuotes)
            r[i] = t;
        // A doubled quote inside quotes is one quote of the value: kept as it is.
        if (c == q && n == q && inQuotes) {
            i += 2;
            continue;
        }
        // A quote within a field, other than the one before a delimiter, would end the value early
        // for a reader, so it is dropped: a"b becomes "ab".
        if (c == q && n != d && (open || inQuotes)) {
            r.erase(i, 1);
            continue;
        }
        if (i == 0 && c != d && c != q) {
            r.insert(r.begin(), q);
            i = 1;
            open = true;
        }
        // An empty field gets both quotes in this one round: the delimiter opens it here and the
        // test on n below closes it, so a;;b gives "a","","b".
        if (c == d && n != q && !inQuotes) {
            ++i;
            r.insert(r.begin() + std::ptrdiff_t(i), q);
            open = true;
        }
        if (c == q) {
            inQuotes = !inQuotes;
        } else if (n == d && !inQuotes) {
            ++i;
            r.insert(r.begin() + std::ptrdiff_t(i), q);
            open = false;
        }
        ++i;
    }
    if (i < r.size() && r[i] == d)
        r[i] = t;
    if (r.empty() || r.back() != q)
        r.push_back(q);
    // A trailing delimiter leaves a lone opening quote. For a; the text is "a"," at this point,
    // with three quotes, and the fourth completes the empty last field.
    if (std::count(r.begin(), r.end(), q) % 2)
        r.push_back(q);
    return r;
}

// Joins physical lines while the running quote count is odd, so the lines "x and y";1 make one
// record with a line feed between them. Doubled quotes add two and do not disturb the parity. A
// quote that is never closed takes in the rest of the text.
template <class S, class V>
std::vector<S> GatherRecordsT(V text, size_t maxRecords)
{
    using C = typename S::value_type;
    std::vector<S> out;
    size_t at = 0;
    auto nextLine = [&](S& line) {
        if (at >= text.size())
            return false;
        size_t end = text.find(C('\n'), at);
        const size_t stop = end == V::npos ? text.size() : end;
        line.assign(text.substr(at, stop - at));
        if (!line.empty() && line.back() == C('\r'))
            line.pop_back();
        at = end == V::npos ? text.size() : end + 1;
        return true;
    };
    S line;
    while (out.size() < maxRecords && nextLine(line)) {
        S record = line;
        size_t quotes = size_t(std::count(line.begin(), line.end(), C('"')));
        while (quotes % 2 && nextLine(line)) {
            record.push_back(C('\n'));
            record += line;
            quotes += size_t(std::count(line.begin(), line.end(), C('"')));
        }
        out.push_back(std::move(record));
    }
    return out;
}

// Little-endian pairs; an odd last byte is dropped. The BYTE casts keep bytes of 0x80 and above
// from being sign-extended into the high half.
std::u16string DecodeUtf16(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(char16_t(BYTE(bytes[i]) | (BYTE(bytes[i + 1]) << 8)));
    return out;
}

std::filesystem::path Native(const CString& path) { return std::filesystem::path(vx::NativePath(path.View())); }

} // namespace

// Kinds 1 and 2 are fixed names. Kind 3 takes its delimiter from the eleventh character, which is
// why at least twelve are asked for: "Delimited(;)" yields ';'. Other text leaves f as
// constructed.
TextDriverFormat ClassifyTextDriverFormat(std::u16string_view format)
{
    TextDriverFormat f;
    if (format == u"CSVDelimited") {
        f.kind = 1;
    } else if (format == u"TabDelimited") {
        f.kind = 2;
        f.delimiter = u'\t';
    } else if (format.size() >= 12 && format.substr(0, 10) == u"Delimited(") {
        f.kind = 3;
        f.delimiter = format[10];
    }
    return f;
}

TextDriverFormat MachineTextDriverFormat() { return ClassifyTextDriverFormat(vx::data::TextDriverFormat()); }

char16_t DelimiterOfListPosition(int position)
{
    switch (position) {
    case 1: return u'\t';
    case 2: return u' ';
    case 3: return u';';
    default: return u',';
    }
}

std::u16string ConvertRecord(std::u16string record, char16_t d, char16_t t)
{
    return ConvertRecordT(std::move(record), d, t);
}

std::string ConvertRecord(std::string record, char d, char t) { return ConvertRecordT(std::move(record), d, t); }

// Returns at least one cell, and a trailing delimiter adds an empty one. With a comma, a,"b,""c"""
// gives the cells a and b,"c". Tabs inside a cell are shown as spaces.
std::vector<std::u16string> SplitPreviewRecord(std::u16string_view record, char16_t d)
{
    std::vector<std::u16string> cells(1);
    bool inQuotes = false;
    for (size_t i = 0; i < record.size(); ++i) {
        const char16_t c = record[i];
        if (c == u'"') {
            if (inQuotes && i + 1 < record.size() && record[i + 1] == u'"') {
                cells.back().push_back(u'"');
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (c == d && !inQuotes) {
            cells.emplace_back();
        } else {
            cells.back().push_back(c == u'\t' ? u' ' : c);
        }
    }
    return cells;
}

std::vector<std::u16string> GatherRecords(std::u16string_view text, size_t maxRecords)
{
    return GatherRecordsT<std::u16string>(text, maxRecords);
}

std::vector<std::string> GatherRecords(std::string_view bytes, size_t maxRecords)
{
    return GatherRecordsT<std::string>(bytes, maxRecords);
}

// The new name stands beside the source: my.list.csv becomes mylist1.csv, or mylist2.csv if that
// exists. Only the name is chosen here; nothing is created.
CString MakeConvertedFileName(const CString& sourcePath)
{
    std::u16string path(sourcePath.View());
    const size_t slash = path.find_last_of(u"/\\");
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    if (name.size() > 260)
        name.resize(260);
    const size_t dot = name.rfind(u'.');
    std::u16string base = dot == std::u16string::npos ? name : name.substr(0, dot);
    std::erase_if(base, [](char16_t c) { return c == u'!' || c == u'\'' || c == u'.' || c == u'[' || c == u']'; });
    if (base.size() > 50)
        base.resize(50);
    std::u16string stem = base + u"1";
    auto exists = [&](const std::u16string& s) {
        std::error_code ec;
        return std::filesystem::exists(Native(CString(folder + s + u".csv")), ec);
    };
    while (exists(stem)) {
        size_t digits = stem.size();
        while (digits > 0 && stem[digits - 1] >= u'0' && stem[digits - 1] <= u'9')
            --digits;
        // The run counts on as a whole; a run too long for a number starts a new one.
        const std::string run = vx::ToUtf8(stem.substr(digits));
        unsigned long long n = 0;
        // Eighteen digits stay well inside 64 bits, also after adding one. For a longer run n may
        // wrap, but it is then not used.
        bool fits = run.size() <= 18;
        for (char c : run)
            n = n * 10 + unsigned(c - '0');
        stem = fits ? stem.substr(0, digits) + vx::FromUtf8(std::to_string(n + 1)) : stem + u"1";
    }
    return CString(folder + stem + u".csv");
}

// Tests a folder by really writing: a default TextSource has no records, so d and t play no part
// and the file comes out empty. Tries beside the source first, then the fallback folder, and
// returns an empty string when neither can be written.
CString CreateConvertedFile(const CString& sourcePath, const CString& fallbackFolder, char16_t d, char16_t t)
{
    CString path = MakeConvertedFileName(sourcePath);
    if (WriteConvertedFile(TextSource{}, d, t, path))
        return path;
    if (fallbackFolder.IsEmpty())
        return CString();
    std::u16string source(sourcePath.View());
    const size_t slash = source.find_last_of(u"/\\");
    std::u16string folder(fallbackFolder.View());
    // MakeConvertedFileName splits at the last slash, so without this one the folder's last part
    // would become part of the file name.
    if (folder.back() != u'/')
        folder += u'/';
    path = MakeConvertedFileName(CString(folder + (slash == std::u16string::npos ? source : source.substr(slash + 1))));
    return WriteConvertedFile(TextSource{}, d, t, path) ? path : CString();
}

namespace {

// The text of a source that is not UTF-16, without its UTF-8 mark.
std::string_view ByteText(const TextSource& source)
{
    return std::string_view(source.bytes).substr(source.utf8Mark ? 3 : 0);
}

} // namespace

// Returns 0, or 602 when the file is missing, empty, too large or unreadable. out is reset first,
// so nothing of an earlier load survives.
UINT LoadTextSource(const CString& path, TextSource& out)
{
    out = TextSource();
    out.path = path;
    std::error_code ec;
    const auto size = std::filesystem::file_size(Native(path), ec);
    if (ec || size == 0)
        return 602;
    if (!vx::ReadWholeFile(path.View(), out.bytes, kMaxTextBytes) || out.bytes.empty())
        return 602;
    out.utf16 = out.bytes.size() >= 2 && BYTE(out.bytes[0]) == 0xFF && BYTE(out.bytes[1]) == 0xFE;
    if (!out.utf16) {
        out.utf8Mark = out.bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
        out.codePage = out.utf8Mark ? CP_UTF8 : vx::OutsideTextCodePage(out.bytes);
    }
    return 0;
}

// Byte text is cut into records first and decoded afterwards, so the conversion runs on at most
// maxRecords records; UTF-16 text is decoded whole.
std::vector<std::u16string> PreviewRecords(const TextSource& source, size_t maxRecords)
{
    if (source.utf16)
        return GatherRecords(DecodeUtf16(std::string_view(source.bytes).substr(2)), maxRecords);
    std::vector<std::u16string> out;
    for (const std::string& r : GatherRecords(ByteText(source), maxRecords))
        out.push_back(vx::MultiByteToWide(source.codePage, r));
    return out;
}

bool WriteConvertedFile(const TextSource& source, char16_t d, char16_t t, const CString& path)
{
    std::string out;
    if (source.utf16) {
        out = "\xFF\xFE";
        for (const std::u16string& r : GatherRecords(DecodeUtf16(std::string_view(source.bytes).substr(2)))) {
            // A line break kept inside quotes is written as the text stream writes one.
            for (char16_t c : ConvertRecord(r, d, t) + u"\n") {
                if (c == u'\n') {
                    // The length is given because the second byte of this UTF-16 carriage return
                    // is zero, where a plain C string would end.
                    out.append("\r\0", 2);
                }
                out.push_back(char(c & 0xFF));
                out.push_back(char(c >> 8));
            }
        }
    } else {
        if (source.utf8Mark)
            out = "\xEF\xBB\xBF";
        // The delimiters and quotes are ASCII: UTF-8 converts byte by byte as well.
        for (const std::string& r : GatherRecords(ByteText(source)))
            for (char c : ConvertRecord(r, char(d & 0xFF), char(t & 0xFF)) + "\n") {
                if (c == '\n')
                    out.push_back('\r');
                out.push_back(c);
            }
    }
    return vx::WriteFileAtomically(vx::NativePath(path.View()), out);
}

} // namespace vx::launcher
