// Older database link files read from bytes the test writes: the head and its records, the
// label database after them written as the CSV file, and the joined fields that came with it.
#include "dbwindow_env.h"

#include "vx/base/file.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbmerge.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace dbwtest {
namespace {

// Appends the low 16 bits with the low byte first and drops anything above them: 0x524F becomes
// the bytes 4F 52.
void Put16(std::string& s, unsigned v)
{
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}

// Writes the low half before the high half, so all four bytes run from low to high: 98 becomes 62
// 00 00 00.
void Put32(std::string& s, unsigned v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// An older link file: the 98-byte head, records of the version's header size (plus extra
// bytes each), then the embedded label database when dataFollow is set.
struct Link {
    unsigned mark = 0x524F;
    unsigned version = 49;
    // One entry per record, giving the bytes it has beyond its header. For version 49 the default
    // makes records of 122 and 152 bytes, so a reader that steps by a fixed size lands in the
    // wrong place.
    std::vector<unsigned> recordExtras = {0, 30};
    bool dataFollow = true;

    std::string Bytes() const
    {
        std::string s;
        Put32(s, 98);
        Put16(s, mark);
        Put16(s, version);
        // The padding fixes the offsets: the record count lands at byte 58, the 1 at byte 60 and
        // the data flag at byte 62. Another field written before this line must still fit within
        // the 58 bytes.
        s.resize(58, '\0');
        Put16(s, unsigned(recordExtras.size()));
        Put16(s, 1);
        Put16(s, dataFollow ? 1 : 0);
        s.resize(98, '\0');
        const unsigned header = version < 32 ? 82 : version < 49 ? 94 : 122;
        for (unsigned extra : recordExtras) {
            std::string record;
            // Each record starts with its own full length, header and extra together. The filler
            // is 'r' and not zero, so that reading a few bytes off gives visible rubbish.
            Put32(record, header + extra);
            Put16(record, 1);
            record.resize(header + extra, 'r');
            s += record;
        }
        if (dataFollow)
            s += Database();
        return s;
    }

    // Columns 0 "Name" and 2 "Town" in use; one template "[Name], [Town]"; two rows.
    static std::string Database()
    {
        std::string s(6, 'h');
        Put16(s, 2);
        Put16(s, 2);
        Put16(s, 1);
        // The table always has 20 entries of 24 bytes. A used one holds its name from byte 2, and
        // an unused one starts with FF FF. Column 1 is left unused between two used ones to show
        // that the rows' values are matched by column number.
        for (int c = 0; c < 20; ++c) {
            std::string entry(24, '\0');
            const char* name = c == 0 ? "Name" : c == 2 ? "Town" : nullptr;
            if (name)
                std::memcpy(&entry[2], name, std::strlen(name));
            else
                entry[0] = entry[1] = char(0xFF);
            s += entry;
        }
        s += std::string(8, 'x');
        std::string tmpl(4, '\0');
        // Column numbers stand as they are and literal characters are added to 0x7100, so the
        // comma is 0x712C. The rest of the 92 bytes is FF.
        Put16(tmpl, 0);
        Put16(tmpl, 0x7100 + ',');
        Put16(tmpl, 0x7100 + ' ');
        Put16(tmpl, 2);
        tmpl.resize(92, '\xFF');
        s += tmpl;
        // The explicit lengths keep the zero bytes inside the text, where a plain literal would
        // end at the first. They count bytes: 4+1+1+1+4+1 is 12, and the two accented letters add
        // one each for 14.
        for (std::string row : {std::string("Anna\0x\0Eger\0", 12), std::string("Béla\0y\0Győr\0", 14)}) {
            Put16(s, unsigned(row.size()));
            s += row;
        }
        return s;
    }
};

class LegacyLinkTest : public DBWindowTest {
protected:
    // Puts the bytes on disk and passes the opened file to the document, with the target name
    // placed in the test folder. The tests expect 1 for a link taken over, 0 for a file that is
    // not such a link and -1 for a failed conversion.
    int Read(const std::string& bytes, const std::string& csvName)
    {
        const std::string path = Path("old.vxd");
        vx::test::WriteAll(path, bytes);
        CFile file;
        EXPECT_TRUE(file.Open(CString(U(path)), CFile::modeRead));
        return doc.ReadLegacyCsvLink(&file, &binding, CString(U(Path(csvName))));
    }
    CDBMergeEx binding;
    CDBDocEx doc;
};

TEST_F(LegacyLinkTest, TheEmbeddedDatabaseBecomesTheCSVTableWithItsJoinedFields)
{
    ScriptBoxes();
    // One version for each of the three header sizes: 82, 94 and 122 bytes.
    for (unsigned version : {20u, 40u, 49u}) {
        SCOPED_TRACE(version);
        Link link;
        link.version = version;
        ASSERT_EQ(Read(link.Bytes(), "list.csv"), 1);
        EXPECT_TRUE(Boxes().empty());
        // The converter read from after the last record: the rows came out whole.
        EXPECT_EQ(vx::test::ReadAll(Path("list.csv")), "Name,Town\r\nAnna,Eger\r\nBéla,Győr\r\n");
        EXPECT_EQ(N(doc.m_strPath), Path("list.csv"));
        EXPECT_EQ(N(doc.GetTableName()), "list.csv");
        EXPECT_EQ(N(doc.m_strKind), "csv");
        EXPECT_EQ(doc.GetMergeBinding(), &binding);
        EXPECT_EQ(binding.GetDBDoc(), &doc);
        ASSERT_FALSE(binding.m_store.m_joint.m_tables.empty());
        const CDBJointCtl& joints = binding.m_store.m_joint.m_tables.back();
        EXPECT_EQ(N(joints.m_strPath), Path("list.csv"));
        EXPECT_EQ(N(joints.m_strTable), "list.csv");
        ASSERT_EQ(joints.m_fields.size(), 3u);
        EXPECT_EQ(N(joints.m_fields[0].m_strFieldName), "Name");
        EXPECT_EQ(joints.m_fields[0].m_nJoined, 0);
        EXPECT_EQ(N(joints.m_fields[1].m_strFieldName), "Town");
        EXPECT_EQ(joints.m_fields[1].m_nJoined, 0);
        // The template becomes a third field, named by its own text and marked as joined, after
        // the two plain columns.
        EXPECT_EQ(N(joints.m_fields[2].m_strFieldName), "[Name], [Town]");
        EXPECT_EQ(joints.m_fields[2].m_nJoined, 1);
        EXPECT_FALSE(binding.m_store.m_joint.m_bEmpty);
        // Without this the next version could pass the check for a table on the strength of the
        // one left by this pass.
        binding.m_store.m_joint.Clear();
    }
}

TEST_F(LegacyLinkTest, ALinkWithoutDataBringsTheTableAndNoFields)
{
    Link link;
    link.dataFollow = false;
    ASSERT_EQ(Read(link.Bytes(), "LIST.CSV"), 1);
    // A failing stat shows that no CSV file was written, though the document still takes the
    // table's name.
    struct stat st {};
    EXPECT_NE(::stat(Path("LIST.CSV").c_str(), &st), 0);
    EXPECT_EQ(N(doc.GetTableName()), "LIST.CSV");
    ASSERT_EQ(binding.m_store.m_joint.m_tables.size(), 1u);
    EXPECT_TRUE(binding.m_store.m_joint.m_tables[0].m_fields.empty());
}

TEST_F(LegacyLinkTest, OtherFilesAndTargetsLeaveTheDocumentAndBinding)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* csv;
        int result;
    };
    Link otherMark, newer, bare;
    // The same two bytes in swapped order.
    otherMark.mark = 0x4F52;
    newer.version = 50;
    const std::string good = Link().Bytes();
    const Case cases[] = {
        {"short head", good.substr(0, 97), "list.csv", 0},
        {"other mark", otherMark.Bytes(), "list.csv", 0},
        {"newer version", newer.Bytes(), "list.csv", 0},
        {"not a CSV target", good, "list.txt", -1},
        {"truncated database", good.substr(0, good.size() - 10), "list.csv", -1},
        {"folder missing", good, "none/list.csv", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptBoxes();
        // Recognisable values set before each read, so that any change made by a refused link
        // shows.
        doc.m_strTableName = u"People";
        doc.m_strPath = u"/keep.mdb";
        EXPECT_EQ(Read(c.bytes, c.csv), c.result);
        EXPECT_EQ(N(doc.GetTableName()), "People");
        EXPECT_EQ(N(doc.m_strPath), "/keep.mdb");
        EXPECT_EQ(doc.GetMergeBinding(), nullptr);
        EXPECT_EQ(binding.GetDBDoc(), nullptr);
        EXPECT_TRUE(binding.m_store.m_joint.m_tables.empty());
    }
}

} // namespace
} // namespace dbwtest
