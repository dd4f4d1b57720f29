// The embedded label database of older database files, read from bytes written by the test.
#include "fixture.h"

#include "vx/merge/lbdtocsv.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace mergetest;

namespace {

class LbdToCsvTest : public MergeTest {};

// Writes the low byte first and drops anything above 16 bits: 0x7120 becomes 20 71.
void Put16(std::string& s, unsigned v)
{
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}

// Builds the bytes of a label database: a 12-byte head, twenty column entries of 24 bytes, 8 more
// bytes from version 2 on, templates of 92 bytes, then rows that each follow their 16-bit length.
// The rows thus start at byte 492 in version 1 and 500 in version 2 when there are no templates.
struct Db {
    int version = 2;
    std::vector<std::pair<int, std::string>> columns; // column number, name (unused: -1)
    std::vector<std::vector<unsigned>> templates;
    std::vector<std::string> rows; // raw row bytes

    std::string Bytes(int lieRows = -1) const
    {
        std::string s(6, 'h');
        Put16(s, unsigned(version));
        // lieRows replaces the row count in the head while the real rows are still written, which
        // makes a file that promises more than it holds.
        Put16(s, unsigned(lieRows >= 0 ? lieRows : int(rows.size())));
        Put16(s, unsigned(templates.size()));
        for (int c = 0; c < 20; ++c) {
            std::string entry(24, '\0');
            entry[0] = entry[1] = char(0xFF); // not in use
            for (const auto& [n, name] : columns)
                if (n == c) {
                    entry[0] = entry[1] = 0;
                    // A name gets at most the 22 bytes left in its entry; a shorter one is
                    // followed by zeros, one of 22 has no ending zero.
                    std::memcpy(&entry[2], name.data(), std::min<std::size_t>(name.size(), 22));
                }
            s += entry;
        }
        if (version >= 2)
            s += std::string(8, 'x');
        for (const auto& t : templates) {
            std::string entry(4, '\0');
            for (unsigned item : t)
                Put16(entry, item);
            // Four bytes and 44 items of two bytes make exactly 92. A shorter template is filled
            // with 0xFF, which reads as the end mark 0xFFFF; a full one has no mark.
            entry.resize(92, '\xFF');
            s += entry;
        }
        for (const auto& r : rows) {
            Put16(s, unsigned(r.size()));
            s += r;
        }
        return s;
    }
};

std::string Row(std::initializer_list<std::string> values)
{
    std::string r;
    for (const auto& v : values)
        r += v + std::string(1, '\0');
    return r;
}

TEST_F(LbdToCsvTest, WritesTheColumnsInUseWithTheirCommas)
{
    Db db;
    db.version = 1;
    // Slots 0 and 3 are not in use. The "x" in slot 3 of the first row is dropped and leaves no
    // comma either, so Town is followed directly by the column of slot 4.
    db.columns = {{1, "Name"}, {2, "Town"}, {4, "a.b[1]"}};
    db.rows = {Row({"skip", "Anna", "", "x", "Eger, North"}), Row({"s", "Say \"hi\"", "two\r\nlines"}),
               std::string("z\0Short", 7)};
    // An item is a column number, or a literal character added to 0x7100. Item 3 names an unused
    // slot and 25 lies beyond the twenty slots; together they leave a single "[]" before [Town].
    db.templates = {{1, 0x7100 + ' ', 4, 0xFFFF}, std::vector<unsigned>(44, 0x7100 + 'H'), {3, 25, 2}};
    const std::string src = dir_ / "old.lbd", csv = dir_ / "out.csv";
    vx::test::WriteAll(src, "PREFIX" + db.Bytes());
    CFile file;
    ASSERT_TRUE(file.Open(CString(U(src)), CFile::modeRead));
    // Convert starts at the file's current position, so the six bytes of "PREFIX" are skipped
    // first.
    file.Seek(6, CFile::begin);
    CDBLbdToCsv reader;
    ASSERT_TRUE(reader.Convert(&file, CString(U(csv))));
    // Column 0 is not in use, so every line starts with a comma; values holding a comma, a
    // quote or a line break are quoted.
    EXPECT_EQ(vx::test::ReadAll(csv), ",Name,Town,a.b[1]\r\n"
                                      ",Anna,,\"Eger, North\"\r\n"
                                      ",\"Say \"\"hi\"\"\",\"two\r\nlines\",\r\n"
                                      ",Short,,\r\n");
    ASSERT_EQ(reader.m_templates.GetSize(), 3);
    // In a template the name a.b[1] becomes a_b(1), since brackets enclose field names there; the
    // CSV heading keeps it as it was.
    EXPECT_EQ(N(reader.m_templates[0]), "[Name] [a_b(1)]");
    // 44 items without an end mark: all literals, no brackets.
    EXPECT_EQ(N(reader.m_templates[1]), std::string(44, 'H'));
    EXPECT_EQ(N(reader.m_templates[2]), "[][Town]");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(LbdToCsvTest, TruncatedOrLyingInputFailsWithTheMessage)
{
    // The whole file is 508 bytes. The cuts fall before the template count (10), inside the column
    // table (300) and one byte short of the last row's stated length; the last case claims 60000
    // rows and has two.
    Db db;
    db.columns = {{0, "A"}};
    db.rows = {Row({"1"}), Row({"2"})};
    const std::string whole = db.Bytes();
    struct Case {
        std::string bytes;
    } cases[] = {{whole.substr(0, 10)}, {whole.substr(0, 300)}, {whole.substr(0, whole.size() - 1)},
                 {db.Bytes(60000)}};
    for (const Case& c : cases) {
        const std::string src = dir_ / "bad.lbd", csv = dir_ / "bad.csv";
        vx::test::WriteAll(src, c.bytes);
        CFile file;
        ASSERT_TRUE(file.Open(CString(U(src)), CFile::modeRead));
        CDBLbdToCsv reader;
        // The record of boxes grows from case to case, so each failure is checked as one more box
        // than before.
        const std::size_t before = Boxes().size();
        EXPECT_FALSE(reader.Convert(&file, CString(U(csv))));
        EXPECT_EQ(Boxes().size(), before + 1);
        EXPECT_FALSE(std::ifstream(csv).good());
    }
    // Version 2 has the 8 bytes after the column table; the whole file converts.
    const std::string src = dir_ / "good.lbd", csv = dir_ / "good.csv";
    vx::test::WriteAll(src, whole);
    CFile file;
    ASSERT_TRUE(file.Open(CString(U(src)), CFile::modeRead));
    CDBLbdToCsv reader;
    EXPECT_TRUE(reader.Convert(&file, CString(U(csv))));
    EXPECT_EQ(vx::test::ReadAll(csv), "A\r\n1\r\n2\r\n");
}

TEST_F(LbdToCsvTest, RecordFieldsByPosition)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> fields; // positions 0, 1, ...
    } cases[] = {
        {"an empty field between two", std::string("A\0\0C\0", 5), {"A", "", "C", ""}},
        {"the last field without its zero", std::string("ab\0cd", 5), {"ab", "cd", ""}},
        {"a record of no bytes", std::string(), {"", "", ""}},
        // 0xE1 is "á" in the ANSI code page 1250.
        {"ANSI text", std::string("\xE1g\0", 3), {"\xC3\xA1g", ""}},
    };
    for (const Case& c : cases) {
        // The added 0x10000 must be ignored: the record of no bytes still has length 0 and gives
        // empty fields. Positions past the last field read as empty text.
        CLdbRecordInfo record;
        // The length keeps its low 16 bits only.
        record.SetRecord(reinterpret_cast<const BYTE*>(c.bytes.data()), DWORD(c.bytes.size()) | 0x10000);
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(N(record.GetField(int(i))), c.fields[i]) << c.what << " " << i;
    }
}

TEST_F(LbdToCsvTest, RowRecordsAndLinkBlocks)
{
    CLdbRecordInfo row;
    const std::string bytes = Row({"12", "x", "3.5"}) + "tail";
    row.Parse(reinterpret_cast<const BYTE*>(bytes.data()), WORD(bytes.size()));
    EXPECT_EQ(row.GetValue(1), "x");
    // "tail" has no ending zero, so its end comes from the length passed to Parse.
    EXPECT_EQ(row.GetValue(3), "tail");
    EXPECT_EQ(row.GetValue(7), "");
    EXPECT_TRUE(row.IsNumber(0));
    EXPECT_FALSE(row.IsNumber(1));
    EXPECT_TRUE(row.IsNumber(2));

    const std::string src = dir_ / "link.bin";
    vx::test::WriteAll(src, std::string(10, 'p') + std::string(200, 'L'));
    CFile file;
    ASSERT_TRUE(file.Open(CString(U(src)), CFile::modeRead));
    struct Case {
        int version;
        int read;
    } cases[] = {{31, 82}, {48, 94}, {49, 122}};
    for (const Case& c : cases) {
        BYTE buffer[122];
        // The fill of 0xAA shows that the zero found after the bytes read was written by
        // ReadLinkBlock, as for version 31, where 82 bytes are read and byte 82 is checked.
        std::memset(buffer, 0xAA, sizeof buffer);
        ASSERT_TRUE(CDBLbdToCsv::ReadLinkBlock(&file, 10, c.version, buffer));
        EXPECT_EQ(buffer[c.read - 1], 'L') << c.version;
        // With 122 bytes read the buffer is full and there is no next byte to look at.
        if (c.read < 122) {
            EXPECT_EQ(buffer[c.read], 0) << c.version;
        }
    }
    // Leading blanks are dropped, while "!", the backquote and the control character each become
    // an underscore.
    EXPECT_EQ(CDBLbdToCsv::SanitizeColumnName("  a!b`c\x01"), "a_b_c_");
}

} // namespace
