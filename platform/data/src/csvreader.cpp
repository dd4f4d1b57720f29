// The delimited-text reader.
#include "vx/data/csvreader.h"

#include "vx/base/codepage.h"
#include "vx/base/crt.h"
#include "vx/base/registry.h"

#include <charconv>
#include <cmath>

namespace vx::data {

namespace {

// Reads delimited text into typed columns and rows. The bytes are decoded to UTF-16 first, then
// split into records twice: one pass collects names, the column count and the kinds of value seen,
// and the next converts each field to the type chosen for its column. Two passes are needed
// because a column's type depends on all its scanned rows. Both passes use the same splitter and
// delimiter, so they see the same records. Two small helpers work out the delimiter from a format
// string and read that format from the registry.
constexpr std::size_t kMaxColumns = 255;
// A scanned field longer than this turns its column, if it is text, into long text.
constexpr std::size_t kTextLength = 255;

// Walks the records of decoded text.
class Splitter {
public:
    // Only a view of the text is kept, so the decoded string must outlive the splitter.
    Splitter(std::u16string_view text, char16_t delimiter) : s_(text), d_(delimiter) {}

    // The next record's fields; false at the end. Blank lines are skipped.
    bool Next(std::vector<std::u16string>& fields)
    {
        while (pos_ < s_.size()) {
            fields.clear();
            bool blank = ReadRecord(fields);
            if (!blank)
                return true;
        }
        return false;
    }

private:
    bool AtLineEnd() const { return pos_ < s_.size() && (s_[pos_] == u'\n' || s_[pos_] == u'\r'); }

    void EatLineEnd()
    {
        if (pos_ < s_.size() && s_[pos_] == u'\r')
            ++pos_;
        if (pos_ < s_.size() && s_[pos_] == u'\n')
            ++pos_;
    }

    // True for a blank line.
    bool ReadRecord(std::vector<std::u16string>& fields)
    {
        // Only a line with no characters at all is blank; one made of spaces gives a record with a
        // single field.
        if (AtLineEnd()) {
            EatLineEnd();
            return true;
        }
        while (true) {
            std::u16string f;
            // A quote is special only at the start of a field. Inside quotes, delimiters and line
            // breaks are ordinary text and a doubled quote stands for one, so "a""b" gives a"b. A
            // quote left open runs to the end of the text.
            if (pos_ < s_.size() && s_[pos_] == u'"') {
                ++pos_;
                while (pos_ < s_.size()) {
                    char16_t c = s_[pos_];
                    if (c == u'"') {
                        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == u'"') {
                            f.push_back(u'"');
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    f.push_back(c);
                    ++pos_;
                }
            }
            // Unquoted text, or what follows a closing quote, runs to the delimiter.
            while (pos_ < s_.size() && s_[pos_] != d_ && s_[pos_] != u'\n' && s_[pos_] != u'\r')
                f.push_back(s_[pos_++]);
            fields.push_back(std::move(f));
            if (pos_ < s_.size() && s_[pos_] == d_) {
                // A delimiter promises another field, even at the end of the text: "a," gives a
                // and an empty field.
                ++pos_;
                continue;
            }
            EatLineEnd();
            return false;
        }
    }

    std::u16string_view s_;
    char16_t d_;
    std::size_t pos_ = 0;
};

std::u16string_view TrimBlanks(std::u16string_view s)
{
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.remove_suffix(1);
    return s;
}

// The values are separate bits, so a column can gather the kinds of all its fields with OR. Blank
// is 0 and leaves the others unchanged.
enum Kind : unsigned { kBlank = 0, kInteger = 1, kDouble = 2, kDate = 4, kText = 8 };

bool IsInteger(std::u16string_view s, std::int64_t* value)
{
    if (s.empty())
        return false;
    std::size_t i = (s[0] == u'-' || s[0] == u'+') ? 1 : 0;
    // A lone sign is refused, and so are more than 18 digits: the largest 18-digit number is below
    // the 64-bit limit of about 9.22e18, so the sum cannot overflow.
    if (i == s.size() || s.size() - i > 18)
        return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return false;
        v = v * 10 + (s[i] - u'0');
    }
    *value = s[0] == u'-' ? -v : v;
    return true;
}

unsigned Classify(std::u16string_view raw)
{
    std::u16string_view s = TrimBlanks(raw);
    if (s.empty())
        return kBlank;
    std::int64_t n = 0;
    // Whole numbers outside the 32-bit range count as double: 2147483647 is an integer, 2147483648
    // is not. Numbers are tried before dates, so text that both would accept is a number.
    if (IsInteger(s, &n))
        return (n >= INT32_MIN && n <= INT32_MAX) ? kInteger : kDouble;
    double d = 0;
    if (DoubleFromText(s, &d))
        return kDouble;
    if (DateFromText(s, &d))
        return kDate;
    return kText;
}

// Blank fields become Null for every type, and so do fields that do not fit a numeric or date
// column. That can happen in rows beyond the scan limit, which had no say in the type.
Variant Convert(std::u16string_view raw, DataTypeEnum type)
{
    std::u16string_view s = TrimBlanks(raw);
    if (s.empty())
        return Variant::Null();
    switch (type) {
    case adInteger: {
        std::int64_t n = 0;
        if (IsInteger(s, &n) && n >= INT32_MIN && n <= INT32_MAX)
            return Variant::I4(std::int32_t(n));
        return Variant::Null();
    }
    case adDouble: {
        double d = 0;
        std::int64_t n = 0;
        if (IsInteger(s, &n))
            return Variant::R8(double(n));
        if (DoubleFromText(s, &d))
            return Variant::R8(d);
        return Variant::Null();
    }
    case adDate: {
        double d = 0;
        if (DateFromText(s, &d))
            return Variant::Date(d);
        return Variant::Null();
    }
    default:
        // Text keeps its surrounding blanks; trimming serves only the tests above.
        return Variant::Bstr(std::u16string(raw));
    }
}

} // namespace

// A byte order mark decides first, then the code page check, and the ANSI code page is the
// fallback. The mark itself is not part of the result, and encoding may be null.
std::u16string DecodeText(std::string_view bytes, TextEncoding* encoding)
{
    TextEncoding enc = TextEncoding::Ansi;
    std::u16string out;
    if (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE) {
        enc = TextEncoding::Utf16;
        // Rounds down, so an odd last byte is dropped: 7 bytes give 2 characters after the mark.
        std::size_t n = (bytes.size() - 2) / 2;
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = char16_t(std::uint8_t(bytes[2 + 2 * i]) | (std::uint8_t(bytes[3 + 2 * i]) << 8));
    } else if (bytes.size() >= 3 && std::uint8_t(bytes[0]) == 0xEF && std::uint8_t(bytes[1]) == 0xBB &&
               std::uint8_t(bytes[2]) == 0xBF) {
        enc = TextEncoding::Utf8;
        out = vx::FromUtf8(bytes.substr(3));
    } else if (vx::OutsideTextCodePage(bytes) == CP_UTF8) {
        enc = TextEncoding::Utf8;
        out = vx::FromUtf8(bytes);
    } else {
        out = vx::FromAnsi(bytes);
    }
    if (encoding)
        *encoding = enc;
    return out;
}

// On failure the result is false, the table has no columns or rows, and error is filled if it was
// given. The table pointer must not be null.
bool ReadCsv(std::string_view bytes, const CsvOptions& options, CsvTable* table, std::u16string* error)
{
    *table = CsvTable();
    if (bytes.size() > options.maxBytes) {
        if (error)
            *error = u"The file is too large to be read as a table.";
        return false;
    }
    const char16_t delimiter = options.delimiter ? options.delimiter : u',';
    std::u16string text = DecodeText(bytes, &table->encoding);

    // First pass: the names, the number of columns and the types of the scanned rows.
    std::vector<std::u16string> fields;
    std::vector<std::u16string> names;
    std::vector<unsigned> kinds;
    std::vector<bool> longText;
    std::size_t columnCount = 0;
    std::size_t records = 0;
    {
        Splitter split(text, delimiter);
        bool first = true;
        std::size_t scanned = 0;
        while (split.Next(fields)) {
            const std::size_t n = std::min(fields.size(), kMaxColumns);
            if (first && options.header) {
                names.assign(fields.begin(), fields.begin() + std::ptrdiff_t(n));
                columnCount = n;
                first = false;
                continue;
            }
            first = false;
            // Records beyond the scan limit are still counted, for the size check and the
            // reservation below. They do not widen the table, so their extra fields are dropped in
            // the second pass.
            ++records;
            if (options.maxScanRows > 0 && scanned >= std::size_t(options.maxScanRows))
                continue;
            ++scanned;
            columnCount = std::max(columnCount, n);
            if (kinds.size() < columnCount) {
                kinds.resize(columnCount, kBlank);
                longText.resize(columnCount, false);
            }
            for (std::size_t i = 0; i < n; ++i) {
                kinds[i] |= Classify(fields[i]);
                if (fields[i].size() > kTextLength)
                    longText[i] = true;
            }
        }
    }
    // Dividing avoids the overflow a product could have. With maxCells 1000 and 300 records the
    // quotient is 3, so 3 columns pass and 4 are refused.
    if (records > 0 && columnCount > options.maxCells / records) {
        if (error)
            *error = u"The file holds too many fields to be read as a table.";
        return false;
    }
    // A header wider than the scanned rows, or one with no rows below it, leaves these lists short
    // of the column count.
    kinds.resize(columnCount, kBlank);
    longText.resize(columnCount, false);

    std::vector<std::u16string> used;
    for (std::size_t i = 0; i < columnCount; ++i) {
        CsvColumn c;
        std::u16string name = i < names.size() ? std::u16string(TrimBlanks(names[i])) : std::u16string();
        for (auto& ch : name)
            if (ch == u'.')
                ch = u'#';
        bool taken = false;
        for (auto& u : used)
            if (vx::CompareNoCase(u, name) == 0)
                taken = true;
        // Empty names and repeats, compared without regard to case, are replaced by the position
        // counted from 1: a second "id" in the third column becomes F3.
        if (name.empty() || taken) {
            std::string number = std::to_string(i + 1);
            name = u"F" + std::u16string(number.begin(), number.end());
        }
        used.push_back(name);
        c.name = std::move(name);
        unsigned k = kinds[i];
        // Integers 5 and 2.5 combine to 1|2 and give a double column; 5 and a date combine to 1|4
        // and fall back to text. A column with only blanks is text too.
        if (k & kText || ((k & kDate) && (k & (kInteger | kDouble))) || k == kBlank) {
            c.type = longText[i] ? adLongVarWChar : adVarWChar;
            c.definedSize = longText[i] ? 536870910 : long(kTextLength);
        } else if (k & kDate) {
            c.type = adDate;
            c.definedSize = 8;
        } else if (k & kDouble) {
            c.type = adDouble;
            c.definedSize = 8;
        } else {
            c.type = adInteger;
            c.definedSize = 4;
        }
        table->columns.push_back(std::move(c));
    }

    // Second pass: the values.
    table->rows.reserve(records);
    Splitter split(text, delimiter);
    bool first = true;
    while (split.Next(fields)) {
        if (first && options.header) {
            first = false;
            continue;
        }
        first = false;
        std::vector<Variant> row;
        row.reserve(columnCount);
        // Short records are padded with Null, so each row has exactly columnCount values.
        for (std::size_t i = 0; i < columnCount; ++i)
            row.push_back(i < fields.size() ? Convert(fields[i], table->columns[i].type) : Variant::Null());
        table->rows.push_back(std::move(row));
    }
    return true;
}

char16_t DelimiterOfFormat(std::u16string_view format)
{
    if (format == u"CSVDelimited")
        return u',';
    if (format == u"TabDelimited")
        return u'\t';
    // "Delimited(" takes 10 characters, so index 10 is the delimiter: "Delimited(;)" gives a
    // semicolon. The result 0 means the format names none, and ReadCsv reads a 0 delimiter as a
    // comma.
    if (format.size() >= 12 && format.substr(0, 10) == u"Delimited(")
        return format[10];
    return 0;
}

// The first key that can be opened decides. If its Format value is absent, is not a plain string
// or does not fit, the result is empty and later keys are not tried.
std::u16string TextDriverFormat()
{
    static const char16_t* const keys[] = {
        u"SOFTWARE\\Microsoft\\Jet\\4.0\\Engines\\Text",
        u"SOFTWARE\\Microsoft\\Office\\14.0\\Access Connectivity Engine\\Engines\\Text",
        u"SOFTWARE\\Microsoft\\Office\\12.0\\Access Connectivity Engine\\Engines\\Text",
    };
    for (const char16_t* k : keys) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, k, 0, KEY_READ, &key) != 0)
            continue;
        char16_t buf[64] = {};
        // One character less than the zeroed buffer is offered, so the text is terminated even
        // when the stored value is not.
        DWORD type = 0, size = sizeof buf - sizeof(char16_t);
        LONG r = RegQueryValueExW(key, u"Format", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(key);
        if (r == 0 && type == REG_SZ)
            return std::u16string(buf);
        return {};
    }
    return {};
}

} // namespace vx::data
