// Delimited text files: the reader that turns them into TAB-separated records, and the
// document's import that appends one record per line to the open table.
#include "vx/dbwindow/textimport.h"

#include "vx/base/codepage.h"
#include "vx/base/datetime.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/data/adodefs.h"
#include "vx/dbwindow/dbdoc.h"

#include <cstdio>
#include <sys/stat.h>
#include <vector>

using vx::data::Variant;

namespace vx::dbwindow {

// Turns one record into TAB-separated fields in a single pass: separators outside quotes become
// TABs, and at the end the remaining quotes are dropped. With a comma as separator, a,"b,c",d
// becomes a TAB b,c TAB d, because the second comma is met while inQuotes is set.
std::string ConvertDelimitedRecord(std::string r, char sep)
{
    bool inQuotes = false;
    bool inUnquoted = false;
    // From the first character to the second-last; a deleted quote is looked at again.
    size_t i = 0;
    while (i + 1 < r.size()) {
        // c is a copy, so the tests below still see the separator after r[i] has become a TAB.
        const char c = r[i];
        const char n = r[i + 1];
        // A TAB inside the data would look like a field boundary to SplitTabs, so it becomes a
        // space unless TAB is the separator itself.
        if (c == sep && !inQuotes)
            r[i] = '\t';
        else if (sep != '\t' && c == '\t')
            r[i] = ' ';
        // A quote that does not end its field is removed without switching inQuotes. In a"b,c the
        // comma therefore still splits, and the result is ab TAB c.
        if (c == '"' && n != sep && (inQuotes || inUnquoted)) {
            r.erase(i, 1);
            continue;
        }
        if (i == 0 && c != sep && c != '"')
            inUnquoted = true;
        if (c == sep && n != '"' && !inQuotes)
            inUnquoted = true;
        if (c == '"')
            inQuotes = !inQuotes;
        else if (n == sep && !inQuotes)
            inUnquoted = false;
        ++i;
    }
    // The loop stops before the last character, so a closing separator is handled here: "a," keeps
    // an empty second field.
    if (!r.empty() && r.back() == sep)
        r.back() = '\t';
    std::string out;
    out.reserve(r.size());
    for (char c : r)
        if (c != '"')
            out += c;
    return out;
}

} // namespace vx::dbwindow

// Fills out with one TAB-separated text per record. FALSE means that the file is missing, is not a
// regular file, is too large or could not be read, and the list is then left as it was. TRUE may
// still come with an empty list.
BOOL ReadDelimitedTextFile(const CString& path, CStringList* out, char16_t separator)
{
    if (!out)
        return FALSE;
    const std::string native = vx::NativePath(path.View());
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxImportFileBytes)
        return FALSE;
    std::string bytes;
    if (!vx::ReadWholeFile(std::string_view(native), bytes, size_t(kMaxImportFileBytes)))
        return FALSE;
    out->RemoveAll();
    std::string_view text(bytes);
    // Left in place, the byte order mark would become part of the first column's name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // UTF-8 as other programs write it, else the ANSI code page; the separator is one
    // character of that encoding.
    const UINT page = vx::OutsideTextCodePage(text);
    const std::string sepBytes = vx::WideToMultiByte(page, std::u16string_view(&separator, 1));
    // The conversion compares single bytes, so a separator that takes several in this encoding,
    // such as § in UTF-8, gives way to the comma.
    const char sep = sepBytes.size() == 1 ? sepBytes[0] : ',';

    // Whole physical lines, however long, without their line end.
    auto readLine = [&text](std::string& line) {
        if (text.empty())
            return false;
        const size_t lf = text.find('\n');
        line.assign(text.substr(0, lf));
        // A last line without a line feed takes all that is left, which empties text and ends the
        // reading at the next call.
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };
    auto quotes = [](const std::string& s) {
        size_t n = 0;
        for (char c : s)
            n += c == '"';
        return n;
    };
    std::string line;
    while (readLine(line)) {
        std::string record = line;
        size_t count = quotes(record);
        // A quoted field goes on over the next lines until its quotes are even.
        while (count % 2 == 1) {
            // The lines "a and b",c have one quote each: the first count is odd, the sum is 2, and
            // the two become one record. If the file ends first, the record stays as gathered so
            // far.
            std::string next;
            if (!readLine(next))
                break;
            record += '\n';
            record += next;
            count += quotes(next);
        }
        if (record.empty())
            continue;
        const std::string fields = vx::dbwindow::ConvertDelimitedRecord(std::move(record), sep);
        // A line of nothing but quotes is skipped like a blank one.
        if (fields.empty())
            continue;
        out->AddTail(CString(vx::MultiByteToWide(page, fields)));
    }
    return TRUE;
}

namespace {

std::vector<CString> SplitTabs(const CString& record)
{
    std::vector<CString> parts;
    int start = 0;
    // The loop runs one step past the end to close the last field, so "a", TAB, TAB, "b" gives
    // three parts and an empty record gives one empty part.
    for (int i = 0; i <= record.GetLength(); ++i) {
        if (i < record.GetLength() && record[i] != u'\t')
            continue;
        parts.push_back(record.Mid(start, i - start));
        start = i + 1;
    }
    return parts;
}

bool IsTextType(long type)
{
    return type == adBSTR || type == adChar || type == adWChar || type == adVarChar || type == adVarWChar ||
           type == adLongVarChar || type == adLongVarWChar;
}

Variant TodayAtMidnight()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    now.wHour = now.wMinute = now.wSecond = now.wMilliseconds = 0;
    DATE date = 0;
    SystemTimeToVariantTime(&now, &date);
    return Variant::Date(date);
}

} // namespace

// Appends the file's records to the open table, field by field through m_importFieldMap, which
// must be filled beforehand with table field name -> column name. The first line supplies the
// column names in either case; firstRowHoldsNames only decides whether that line is also added as
// a record.
int CDBDocEx::ImportTextFile(const CString& path, wchar_t separator, BOOL firstRowHoldsNames)
{
    if (!IsTableOpen())
        return 0;
    CStringList records;
    if (!ReadDelimitedTextFile(path, &records, char16_t(separator)) || records.IsEmpty())
        return 0;
    std::vector<CString> rows;
    for (POSITION pos = records.GetHeadPosition(); pos;)
        rows.push_back(records.GetNext(pos));

    // Column name of the header line -> column number.
    std::vector<CString> header = SplitTabs(rows.front());
    auto columnOf = [&](const CString& name) {
        // Of two columns with the same name the first is used, and a nameless column is never
        // matched.
        for (size_t i = 0; i < header.size(); ++i)
            if (!header[i].IsEmpty() && header[i] == name)
                return int(i);
        return -1;
    };

    struct Target {
        long index;
        CString name;
        long type;
        long size;
    };
    std::vector<Target> fields;
    const long count = m_pCtl->GetFieldCount();
    for (long i = 0; i < count; ++i) {
        const CString name = m_pCtl->GetFieldName(i);
        // A counter takes no value of its own.
        if (name.IsEmpty() || m_pCtl->IsAutoIncrementField(name))
            continue;
        fields.push_back({i, name, m_pCtl->GetFieldType(i), m_pCtl->GetFieldDefinedSize(i)});
    }
    if (fields.empty())
        return 0;
    // The names are built once, in the order of fields; each record's values follow the same
    // order, which is what pairs them in AddRecord.
    vx::data::VariantArray names;
    for (const Target& t : fields)
        names.push_back(Variant::Bstr(t.name.Str()));

    // A size of 0 or less sets no limit; with size 3 "Budapest" is stored as "Bud".
    auto cut = [](const CString& text, long size) { return size > 0 && text.GetLength() > size ? text.Left(int(size)) : text; };
    for (size_t r = firstRowHoldsNames ? 1 : 0; r < rows.size(); ++r) {
        const std::vector<CString> parts = SplitTabs(rows[r]);
        vx::data::VariantArray values;
        for (const Target& t : fields) {
            bool has = false;
            Variant value;
            CString column;
            if (m_importFieldMap.Lookup(t.name, column)) {
                const int at = columnOf(column);
                // A line shorter than the header has no text for its last columns; has stays false
                // and the field is treated as unmapped.
                if (at >= 0 && size_t(at) < parts.size()) {
                    const CString& text = parts[size_t(at)];
                    has = true;
                    switch (t.type) {
                    case adLongVarWChar:
                    case adVarWChar:
                        // Empty text becomes null in the wide types but stays a text of no
                        // characters in the two below.
                        value = text.IsEmpty() ? Variant() : Variant::Bstr(cut(text, t.size).Str());
                        break;
                    case adLongVarChar:
                    case adVarChar:
                        value = Variant::Bstr(cut(text, t.size).Str());
                        break;
                    case adDate: {
                        double date = 0;
                        if (vx::data::DateFromText(text.View(), &date))
                            value = Variant::Date(date);
                        else
                            has = false;
                        break;
                    }
                    default:
                        value = Variant::Bstr(text.Str());
                        break;
                    }
                }
            }
            // Picks a value for a field the line did not supply. Null comes first, where the
            // column allows it and is not part of the primary key, with today's date instead for
            // dates of the label list. Required fields go on to the type's own filler, and last to
            // the column's default.
            if (!has) {
                const long attributes = m_pCtl->GetColumnAttributesOfField(t.name);
                if ((attributes & adColNullable) && !m_pCtl->IsPrimaryKeyField(m_strTableName, t.name)) {
                    value = m_bLabelListMode && t.type == adDate ? TodayAtMidnight() : Variant();
                } else if (t.type == adLongVarBinary) {
                    value = Variant::Bytes({0});
                } else if (IsTextType(t.type) && m_pCtl->AllowsZeroLength(t.name)) {
                    // A required text takes the text of no characters; a null would be refused.
                    value = Variant::Bstr(u"");
                } else {
                    value = m_pCtl->GetColumnDefault(m_strTableName, t.name);
                    // A required yes/no field whose default is not a boolean starts as false.
                    if (t.type == adBoolean && value.vt() != VT_BOOL)
                        value = Variant::Bool(false);
                }
            }
            values.push_back(std::move(value));
        }
        // The first refused record ends the import; nothing here takes back the records added
        // before it.
        if (!AddRecord(Variant::Array(names), Variant::Array(std::move(values))))
            break;
    }
    // The set is read again before the marking, so that the new records are in it.
    m_pCtl->Requery();
    if (m_bLabelListMode)
        m_pCtl->MarkAllTemporary();
    m_pCtl->MoveFirst();
    ForgetFieldEdit();
    NotifyLabelListChanged(1);
    return int(rows.size());
}
