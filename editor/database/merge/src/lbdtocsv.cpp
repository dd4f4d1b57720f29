// The embedded label database of older database files, read and written as CSV.
#include "vx/merge/lbdtocsv.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CDBLbdToCsv, CObject)

namespace {

constexpr UINT kFixedBytes = 12;
// The column block is 20 entries of 24 bytes. A template's 92 bytes are 4 leading bytes and 44
// items of 2 bytes each.
constexpr UINT kColumnBytes = 480;
constexpr UINT kTemplateBytes = 92;

// Low byte first, whatever the machine's byte order: 0x34, 0x12 gives 0x1234.
WORD Word(const BYTE* p) { return WORD(p[0] | p[1] << 8); }

// Accepts an optional sign, digits and at most one point, with at least one digit: "-1.5" and ".5"
// pass, while "-", "." and "1e3" do not.
bool ReadsAsNumber(const std::string& v)
{
    if (v.empty())
        return false;
    std::size_t i = v[0] == '-' || v[0] == '+' ? 1 : 0;
    bool digit = false, dot = false;
    for (; i < v.size(); ++i) {
        if (v[i] >= '0' && v[i] <= '9')
            digit = true;
        else if (v[i] == '.' && !dot)
            dot = true;
        else
            return false;
    }
    return digit;
}

// A CSV field as the record export writes one: in double quotes with inner quotes doubled
// when it holds a comma, a quote or a line break, else as it is.
std::string CsvField(const std::string& v)
{
    if (v.find_first_of(",\"\r\n") == std::string::npos)
        return v;
    std::string out = "\"";
    for (char c : v) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

} // namespace

void CLdbRecordInfo::Parse(const BYTE* bytes, WORD length)
{
    // The bytes must be stored before the loop, because GetValue reads them from m_bytes.
    m_bytes.assign(reinterpret_cast<const char*>(bytes), length);
    for (int i = 0; i < 20; ++i)
        m_numeric[i] = ReadsAsNumber(GetValue(i));
}

// Values lie one after another, separated by NUL. For the bytes "A", NUL, NUL, "C", column 0 is
// "A", column 1 is empty, column 2 is "C", and later columns are empty because the record has
// ended.
std::string CLdbRecordInfo::GetValue(int column) const
{
    std::size_t p = 0;
    for (int n = 0; n < column && p < m_bytes.size(); ++n) {
        const std::size_t nul = m_bytes.find('\0', p);
        p = nul == std::string::npos ? m_bytes.size() : nul + 1;
    }
    if (p >= m_bytes.size())
        return {};
    const std::size_t end = m_bytes.find('\0', p);
    return m_bytes.substr(p, end == std::string::npos ? std::string::npos : end - p);
}

CString CLdbRecordInfo::GetField(int index) const { return CString(vx::FromAnsi(GetValue(index))); }

bool CDBLbdToCsv::InUse(int column) const
{
    // The top bit of the entry's first word marks a column as unused: 0xFFFF reads as -1 and fails
    // the test.
    return short(Word(m_columns + column * 24)) >= 0;
}

BOOL CDBLbdToCsv::Convert(CFile* sourceFile, const CString& csvPath)
{
    m_pFile = sourceFile;
    m_strSourcePath = sourceFile ? CString(sourceFile->GetFilePath()) : CString();
    if (m_strSourcePath.Find(u'.') >= 0)
        m_strCsvPath = csvPath;
    // Reading comes first because WriteCsv works on the columns, templates and rows that
    // ReadHeader leaves in the members. Either failure shows the same message.
    if (!ReadHeader() || !WriteCsv()) {
        CString text = vx::LoadStringOrEmpty(IDS_DB_CANNOT_READ);
        text.Replace(u"%s", m_strSourcePath);
        RtlAwareMessageBox(text);
        return FALSE;
    }
    return TRUE;
}

// Reads the fixed part, the column block, 8 more bytes from version 2 on, the templates and then
// the rows, each row preceded by its 2-byte length.
BOOL CDBLbdToCsv::ReadHeader()
{
    if (!m_pFile || !m_pFile->IsOpen())
        return FALSE;
    try {
        BYTE fixed[kFixedBytes];
        if (m_pFile->Read(fixed, kFixedBytes) != kFixedBytes)
            return FALSE;
        const WORD version = Word(fixed + 6);
        m_nRows = Word(fixed + 8);
        m_nTemplates = Word(fixed + 10);
        if (m_pFile->Read(m_columns, kColumnBytes) != kColumnBytes)
            return FALSE;
        if (version >= 2) {
            BYTE skipped[8];
            if (m_pFile->Read(skipped, 8) != 8)
                return FALSE;
        }
        // The counts are checked against what the file still holds before anything is made.
        const ULONGLONG length = m_pFile->GetLength(), position = m_pFile->GetPosition();
        const ULONGLONG left = length > position ? length - position : 0;
        const ULONGLONG templateBytes = ULONGLONG(m_nTemplates) * kTemplateBytes;
        // A row takes at least the 2 bytes of its length. With 3 templates and 10 rows, 276 + 20 =
        // 296 bytes must be left, or the counts are rejected.
        if (templateBytes + ULONGLONG(m_nRows) * 2 > left)
            return FALSE;
        m_templateBytes.assign(std::size_t(templateBytes), 0);
        if (templateBytes && m_pFile->Read(m_templateBytes.data(), UINT(templateBytes)) != templateBytes)
            return FALSE;
        m_rows.clear();
        m_rows.reserve(m_nRows);
        // One buffer serves all rows and grows only for a row longer than 4096 bytes; Parse keeps
        // its own copy.
        std::vector<BYTE> row(4096);
        for (WORD r = 0; r < m_nRows; ++r) {
            BYTE size[2];
            if (m_pFile->Read(size, 2) != 2)
                return FALSE;
            const WORD n = Word(size);
            if (n > row.size())
                row.resize(n);
            if (n && m_pFile->Read(row.data(), n) != n)
                return FALSE;
            m_rows.emplace_back();
            m_rows.back().Parse(row.data(), n);
        }
        return TRUE;
    } catch (const CFileException&) {
        return FALSE;
    }
}

// Gathers the whole text in memory and commits the file only after the write has succeeded.
BOOL CDBLbdToCsv::WriteCsv()
{
    if (m_strCsvPath.IsEmpty())
        return FALSE;
    vx::AtomicFile out;
    if (!out.Open(vx::ToUtf8(m_strCsvPath.View())))
        return FALSE;
    std::string text;
    for (int c = 0; c < 20; ++c) {
        // Cleared for unused columns too, so no name from an earlier conversion remains for
        // BuildTemplates.
        m_columnNames[c].clear();
        if (!InUse(c))
            continue;
        const char* name = reinterpret_cast<const char*>(m_columns + c * 24 + 2);
        // The name follows the 2-byte word and may fill all 22 bytes without a closing NUL, so the
        // length is bounded.
        m_columnNames[c].assign(name, strnlen(name, 22));
        if (c != 0)
            text += ',';
        text += CsvField(m_columnNames[c]);
        if (m_pOwner)
            m_pOwner->m_columns.Add(CString(vx::FromAnsi(m_columnNames[c])));
    }
    // Must follow the loop above, which sets the column names that the templates refer to. It also
    // places the templates after the columns in the owner's list.
    BuildTemplates();
    text += "\r\n";
    for (const CLdbRecordInfo& row : m_rows) {
        for (int c = 0; c < 20; ++c) {
            if (!InUse(c))
                continue;
            if (c != 0)
                text += ',';
            text += CsvField(row.GetValue(c));
        }
        text += "\r\n";
    }
    return out.Write(text) && out.Commit();
}

// Turns each template into text with column names in brackets. The items 0x7141, 0x0002, 0xFFFF
// give "A[City]" when column 2 is named City.
void CDBLbdToCsv::BuildTemplates()
{
    m_templates.RemoveAll();
    for (WORD t = 0; t < m_nTemplates; ++t) {
        const BYTE* items = m_templateBytes.data() + std::size_t(t) * kTemplateBytes + 4;
        std::u16string result;
        std::string literal;
        for (int i = 0; i < 44; ++i) {
            const WORD item = Word(items + i * 2);
            if (item == 0xFFFF)
                break;
            // A high byte of 0x71 marks a literal character, held in the low byte; otherwise the
            // low byte is a column number.
            if ((item >> 8) == 0x71) {
                literal += char(item & 0xFF);
                continue;
            }
            const int column = item & 0xFF;
            if (column >= 20)
                continue;
            // Literal bytes are converted only as a whole run, so a double-byte character spread
            // over two items stays together.
            result += vx::FromAnsi(literal);
            literal.clear();
            result += u"[" + vx::FromAnsi(SanitizeColumnName(m_columnNames[column])) + u"]";
        }
        result += vx::FromAnsi(literal);
        m_templates.Add(CString(result));
        if (m_pOwner)
            m_pOwner->m_columns.Add(CString(result));
    }
}

// Makes a name fit for use inside brackets: " a.b[1]" becomes "a_b(1)".
std::string CDBLbdToCsv::SanitizeColumnName(const std::string& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const BYTE b = BYTE(name[i]);
        if (b == '!' || b == '.' || b == '`' || b < 32)
            out += '_';
        else if (b == '[')
            out += '(';
        else if (b == ']')
            out += ')';
        else if (IsDBCSLeadByte(b)) {
            // The second byte is copied untested, since it may have the value of a bracket or
            // another replaced character. A lead byte at the very end is dropped.
            if (i + 1 < name.size()) {
                out += char(b);
                out += name[++i];
            }
        } else
            out += char(b);
    }
    const std::size_t first = out.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first);
}

BOOL CDBLbdToCsv::ReadAt(CFile* file, ULONGLONG position, BYTE* buffer, UINT count)
{
    try {
        file->Seek(LONGLONG(position), CFile::begin);
        // The number of bytes read is not reported, so a short read also returns TRUE.
        file->Read(buffer, count);
        return TRUE;
    } catch (const CFileException&) {
        return FALSE;
    }
}

// The buffer must hold 122 bytes whatever the version. It is cleared first, so the part a shorter
// block does not fill reads as zero: version 31 reads 82 bytes, 48 reads 94 and 49 reads 122.
BOOL CDBLbdToCsv::ReadLinkBlock(CFile* file, ULONGLONG position, int version, BYTE* buffer)
{
    std::memset(buffer, 0, 122);
    const UINT count = version < 32 ? 82 : version < 49 ? 94 : 122;
    return ReadAt(file, position, buffer, count);
}
