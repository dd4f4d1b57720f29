// The stored database binding: the lbl record (both string forms), the lbx element, the
// "Vellix4 Database" stream, and the defaults and limits of reading.
#include "vx/merge/dbbinding.h"
#include "vx/document/lblfile.h"
#include "vx/document/lbxcodec.h"
#include "vx/object/memfile.h"
#include "vx/merge/dbmerge.h"
#include "vx/storage/compound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A binding of two tables, a joined field and a joint table.
void Fill(CDBMerge& m)
{
    VxDbBindingRecord& s = m.m_store;
    s.m_strDatabasePath = u"/data/Árlista.xlsx";
    s.m_strMergeTable = u"'Sheet1$'";
    s.m_strCurrentTable = u"'Sheet1$'";
    s.m_nMergeTableType = VX_DB_TABLE_TABLE;
    s.m_nCurrentRecord = 7;
    s.m_bContainsFieldName = FALSE;
    // Both lists share the database path but differ in table. The current table comes second,
    // since objects bind to the fields of the last list, and 'Old$' shows whether a stored form
    // keeps one table per list.
    for (const char16_t* table : {u"'Old$'", u"'Sheet1$'"}) {
        auto list = std::make_unique<CDBMergeList>();
        list->m_path = s.m_strDatabasePath;
        list->m_table = table;
        CDBMergeField name(u"Név", 202);
        name.m_name = u"Név";
        name.m_fieldAttributes = 0x60;
        name.m_fieldPosition = 1;
        list->AddField(name);
        CDBMergeField joined(u"[Név] [Ár]", 202);
        joined.m_joined = TRUE;
        joined.m_name = u"[Név] [Ár]";
        list->AddField(joined);
        s.m_lists.push_back(std::move(list));
    }
    CDBJointCtl t;
    t.m_strPath = s.m_strDatabasePath;
    t.m_strTable = u"'Sheet1$'";
    t.m_fields.push_back({u"Név", 0, TRUE});
    t.m_fields.push_back({u"[Név] [Ár]", 1, FALSE});
    s.m_joint.m_tables.push_back(t);
    // Set by hand, because pushing a table onto the vector does not change this flag, and the flag
    // is stored with the record.
    s.m_joint.m_bEmpty = FALSE;
}

// Serializes the binding into memory and returns the bytes. The version is not an argument of the
// archive but is set through SetArchiveVersion before the archive is made, so Load must be given
// the same number to read the bytes back.
Bytes Store(CDBMerge& m, DWORD version)
{
    CArchiveVersionScope keep;
    SetArchiveVersion(version);
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    m.Serialize(ar);
    // Closing flushes what the archive still buffers into the file; a length taken before this
    // could be too short.
    ar.Close();
    const auto n = size_t(file.GetLength());
    // Detach hands the buffer over to the caller, which is why it is freed below, and the file no
    // longer knows its size afterwards, so the length is taken first.
    BYTE* p = file.Detach();
    Bytes out(p, p + n);
    free(p);
    return out;
}

// Reads a record into a binding that may already hold values; several tests rely on that to see
// what a load resets. The bytes come by value because CMemFile works directly on the buffer it is
// given, which must be writable and outlive the archive. Archive exceptions pass through to the
// caller.
void Load(CDBMerge& m, Bytes bytes, DWORD version)
{
    CArchiveVersionScope keep;
    SetArchiveVersion(version);
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load);
    m.Serialize(ar);
}

// Compares the lists of two bindings field by field. The gain is how many more users each field of
// b must have than its counterpart in a: 1 after a load, as a field stored with count 1 comes back
// with 2. Pass false for tables when the stored form does not keep a table per list. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void ExpectSameLists(const CDBMerge& a, const CDBMerge& b, int useCountGain, bool tables = true)
{
    ASSERT_EQ(a.m_store.m_lists.size(), b.m_store.m_lists.size());
    for (size_t i = 0; i < a.m_store.m_lists.size(); ++i) {
        const CDBMergeList& x = *a.m_store.m_lists[i];
        const CDBMergeList& y = *b.m_store.m_lists[i];
        EXPECT_EQ(x.m_path, y.m_path);
        if (tables) {
            EXPECT_EQ(x.m_table, y.m_table);
        }
        ASSERT_EQ(x.m_fields.size(), y.m_fields.size());
        for (size_t j = 0; j < x.m_fields.size(); ++j) {
            EXPECT_EQ(x.m_fields[j]->m_fieldName, y.m_fields[j]->m_fieldName);
            EXPECT_EQ(x.m_fields[j]->m_joined, y.m_fields[j]->m_joined);
            EXPECT_EQ(x.m_fields[j]->m_useCount + useCountGain, y.m_fields[j]->m_useCount);
        }
    }
}

TEST(DbBinding, RecordRoundTripsInBothStringForms)
{
    // 66 selects the byte string form of the record and 80 the wide one.
    for (DWORD version : {66u, 80u}) {
        CDBMerge a(nullptr), b(nullptr);
        Fill(a);
        Load(b, Store(a, version), version);
        const VxDbBindingRecord& s = b.m_store;
        EXPECT_EQ(s.m_strDatabasePath, a.m_store.m_strDatabasePath) << version;
        EXPECT_EQ(s.m_strMergeTable, CString(u"'Sheet1$'"));
        EXPECT_EQ(s.m_strCurrentTable, CString(u"'Sheet1$'"));
        // The table type exists only in the wide form.
        EXPECT_EQ(s.m_nMergeTableType, version >= 80 ? VX_DB_TABLE_TABLE : VX_DB_TABLE_NONE);
        EXPECT_EQ(s.m_nCurrentRecord, 7);
        EXPECT_FALSE(s.m_bContainsFieldName);
        // Reading adds one user to every stored field.
        ExpectSameLists(a, b, 1);
        ASSERT_EQ(s.m_joint.m_tables.size(), 1u);
        const CDBJointCtl& t = s.m_joint.m_tables[0];
        EXPECT_EQ(t.m_strTable, CString(u"'Sheet1$'"));
        ASSERT_EQ(t.m_fields.size(), 2u);
        EXPECT_EQ(t.m_fields[1].m_strFieldName, CString(u"[Név] [Ár]"));
        EXPECT_EQ(t.m_fields[1].m_nJoined, 1);
        // Below 80 the remove-empty-line choice is not stored.
        EXPECT_EQ(t.m_fields[0].m_bRemoveEmptyLine, version >= 80 ? TRUE : FALSE);
        // The last table's fields are the ones objects bind to, by their own name.
        EXPECT_EQ(b.FindListFieldByName(u"Név"), b.GetFieldAt(0));
        EXPECT_EQ(b.GetFieldIndex(b.GetFieldAt(1)), 1);
        // The list has two fields, so index 2 is the first past the end and gives null instead of
        // throwing.
        EXPECT_EQ(b.GetFieldAt(2), nullptr);
    }
}

TEST(DbBinding, UnboundRecordIsByteExact)
{
    CDBMerge m(nullptr);
    // The record starts with its own version, 3, as two bytes, low byte first. The four-byte 1
    // after it marks a binding without lists, and the strings, current record and lists are then
    // left out. A bound record has 0 in that place.
    const Bytes expected = {3, 0, 1, 0, 0, 0, /*joint empty*/ 1, 0, 0, 0, /*contains*/ 1, 0, 0, 0,
                            /*widths*/ 0, 0, 0, 0};
    // No strings are written, so both string forms give the same bytes.
    EXPECT_EQ(Store(m, 66), expected);
    EXPECT_EQ(Store(m, 80), expected);
}

TEST(DbBinding, AnsiRecordIsByteExact)
{
    CDBMerge m(nullptr);
    auto list = std::make_unique<CDBMergeList>();
    list->m_path = u"a.csv";
    list->m_table = u"a";
    CDBMergeField f(u"N", 202);
    list->AddField(f);
    m.m_store.m_lists.push_back(std::move(list));
    m.m_store.m_strDatabasePath = u"a.csv";
    m.m_store.m_strMergeTable = u"a";
    m.m_store.m_strCurrentTable = u"a";
    // Version 3, then 0 for a bound record, then the path and the two table names, each behind a
    // length byte. Current record 1 takes four bytes and the list count 1 takes two, which makes
    // 22 bytes in all.
    Bytes expected = {3, 0, 0, 0, 0, 0, 5, 'a', '.', 'c', 's', 'v', 1, 'a', 1, 'a', 1, 0, 0, 0, 1, 0};
    // The list: path, table, one field.
    for (int c : std::initializer_list<int>{5, 'a', '.', 'c', 's', 'v', 1, 'a', 1, 0})
        expected.push_back(BYTE(c));
    for (int c : std::initializer_list<int>{1, 'N', 202, 0, 0, 0, 0, 0, 0, 0})
        expected.push_back(BYTE(c));
    expected.insert(expected.end(), 12, 0); // three reserved numbers
    expected.insert(expected.end(), 6, 0);  // six empty strings
    for (int c : std::initializer_list<int>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        expected.push_back(BYTE(c)); // joined, use count 1, reserved, two words
    for (int c : std::initializer_list<int>{'0', '0', '0', '0', '0', '0', '0', 0})
        expected.push_back(BYTE(c));
    for (int c : std::initializer_list<int>{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0})
        expected.push_back(BYTE(c)); // no joints, contains field names, no widths
    EXPECT_EQ(Store(m, 66), expected);
}

// The reserved values of a stored field are carried: what a label file holds is read, and a
// field written again keeps the second and third reserved numbers and the six strings; the
// others start again from their made values (0, and the attribute block "0000000").
TEST(DbBinding, AFieldsReservedValuesAreCarriedThroughTheRecord)
{
    CDBMerge m(nullptr);
    auto list = std::make_unique<CDBMergeList>();
    list->m_path = u"a.csv";
    list->m_table = u"a";
    CDBMergeField f(u"N", 202);
    list->AddField(f);
    m.m_store.m_lists.push_back(std::move(list));
    m.m_store.m_strDatabasePath = u"a.csv";
    m.m_store.m_strMergeTable = u"a";
    m.m_store.m_strCurrentTable = u"a";
    // The binding's head and the list's path and table, as written above.
    const Bytes plain = Store(m, 66);
    // The head is 22 bytes: 2 for the version, 4 for the flag, 6 for "a.csv" with its length, 2
    // for each table name, 4 for the current record and 2 for the list count. The list adds 10
    // before its first field: 6 for the path, 2 for the table and 2 for the field count.
    const size_t fieldAt = 22 + 10;
    ASSERT_GT(plain.size(), fieldAt);
    const Bytes head(plain.begin(), plain.begin() + long(fieldAt));
    // The three four-byte numbers that follow the lists: joint empty, contains field names and
    // widths.
    const Bytes tail(plain.end() - 12, plain.end());
    // Builds the bytes of one stored field named N, with the reserved values open to choice.
    // Numbers go low byte first, so 0x2233 becomes 33 22 00 00. The use count is fixed at 1, and a
    // caller that expects another must patch it.
    auto field = [](std::initializer_list<DWORD> numbers, const char* strings, DWORD reserved, WORD w1, WORD w2,
                    const char* block) {
        Bytes b = {1, 'N', 202, 0, 0, 0, 0, 0, 0, 0};
        for (DWORD n : numbers)
            for (int i = 0; i < 4; ++i)
                b.push_back(BYTE(n >> (8 * i)));
        // Each string one character long, or empty for a blank.
        for (int i = 0; i < 6; ++i) {
            if (strings[i] == ' ') {
                b.push_back(0);
                continue;
            }
            b.push_back(1);
            b.push_back(BYTE(strings[i]));
        }
        for (DWORD n : {DWORD(0), DWORD(1), reserved})
            for (int i = 0; i < 4; ++i)
                b.push_back(BYTE(n >> (8 * i)));
        for (WORD w : {w1, w2}) {
            b.push_back(BYTE(w));
            b.push_back(BYTE(w >> 8));
        }
        // Eight bytes: the seven characters of the block and its terminating zero.
        b.insert(b.end(), block, block + 8);
        return b;
    };
    auto join = [&](const Bytes& middle) {
        Bytes all = head;
        all.insert(all.end(), middle.begin(), middle.end());
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // Proves the helper against real output first; otherwise a wrong layout in the helper could
    // pass for a wrong read below.
    ASSERT_EQ(plain, join(field({0, 0, 0}, "      ", 0, 0, 0, "0000000")));

    CDBMerge read(nullptr);
    ASSERT_NO_THROW(Load(read, join(field({0x11, 0x2233, 0x44}, "abcdef", 0x55, 0x66, 0x77, "1234567")), 66));
    ASSERT_EQ(read.m_store.m_lists.size(), 1u);
    ASSERT_EQ(read.m_store.m_lists[0]->m_fields.size(), 1u);
    const CDBMergeField& got = *read.m_store.m_lists[0]->m_fields[0];
    EXPECT_EQ(got.m_reservedNumbers[0], 0x11u);
    EXPECT_EQ(got.m_reservedNumbers[1], 0x2233u);
    EXPECT_EQ(got.m_reservedStrings[5], CString(u"f"));
    // Reading added one user: the field is written with use count 2.
    Bytes again = field({0x11, 0x2233, 0}, "abcdef", 0, 0, 0, "0000000");
    // The low byte of the use count, at offset 38: 10 bytes of name and type data, 12 of reserved
    // numbers, 12 for six strings of one character with their length bytes, and 4 for the joined
    // flag.
    again[10 + 12 + 12 + 4] = 2;
    // 0x11, 0x2233 and the strings a to f survive the rewrite, while 0x44, 0x55, 0x66, 0x77 and
    // "1234567" have gone back to zeros.
    EXPECT_EQ(Store(read, 66), join(again));
}

TEST(DbBinding, AListRemovesOnlyItsOwnFieldAndKeepsItselfWithoutADatabaseDocument)
{
    CDBMergeList list;
    list.m_path = u"a.csv";
    list.m_table = u"a";
    // The argument is a temporary, so the list keeps a field of its own and returns a pointer to
    // that one.
    CDBMergeField* a = list.AddField(CDBMergeField(u"A", 202));
    CDBMergeField* b = list.AddField(CDBMergeField(u"B", 202));
    // Same name and type as the first field, so its removal would succeed if fields were matched
    // by value. The list goes by address and stays as it is.
    CDBMergeField stranger(u"A", 202);
    list.RemoveField(&stranger);
    EXPECT_EQ(list.m_fields, (std::vector<CDBMergeField*>{a, b}));
    list.RemoveField(a);
    EXPECT_EQ(list.m_fields, (std::vector<CDBMergeField*>{b}));
    // No database document: nothing changes.
    EXPECT_FALSE(list.InitFromDBDoc(nullptr));
    EXPECT_EQ(list.m_path, CString(u"a.csv"));
    EXPECT_EQ(list.m_fields.size(), 1u);
}

TEST(DbBinding, OlderRecordsAndBadVersions)
{
    // Version 1: the current record counts from 0, no joint record, no widths.
    Bytes v1 = {1, 0, 0, 0, 0, 0, 1, 'p', 1, 't', 1, 't', 0, 0, 0, 0, 0, 0};
    CDBMerge m(nullptr);
    // A leftover joint table, to show that loading a record without a joint part clears it instead
    // of keeping the old one.
    m.m_store.m_joint.m_tables.resize(1);
    Load(m, v1, 66);
    // The stored 0 becomes 1, as the current record counts from 1 in memory.
    EXPECT_EQ(m.m_store.m_nCurrentRecord, 1);
    EXPECT_EQ(m.m_store.m_strDatabasePath, CString(u"p"));
    EXPECT_TRUE(m.m_store.m_joint.m_tables.empty());
    // The version 1 bytes end after the list count, so this value is a default and not something
    // read.
    EXPECT_TRUE(m.m_store.m_bContainsFieldName);

    // 0 and 4 lie just outside the versions 1 and 3 that these tests load, and 0xFFFF fills both
    // version bytes.
    for (int version : {0, 4, 0xFFFF}) {
        Bytes bad = {BYTE(version), BYTE(version >> 8), 1, 0, 0, 0};
        try {
            Load(m, bad, 66);
            // Reached only when Load returns without throwing; the message names the version that
            // was accepted.
            ADD_FAILURE() << version;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
        }
    }
    // A width count past any real grid is a damaged file, not an allocation.
    Bytes widths = {3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    try {
        Load(m, widths, 66);
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
        EXPECT_EQ(m.m_store.m_byOpenMode, 2);
    }
}

// Makes the parent element for the exchange tests. The DOM document has to exist before its root
// element can be created. The check is an EXPECT because a gtest ASSERT cannot be used in a
// function that returns a value.
vx::XmlElement Root(CLbxFile& file)
{
    EXPECT_TRUE(file.CreateDomDocument(false));
    return file.CreateLabelDocument(u"document");
}

TEST(DbBinding, ElementRoundTripsAndKeepsItsAttributes)
{
    CLbxFile file(nullptr);
    vx::XmlElement root = Root(file);
    CDBMerge a(nullptr);
    Fill(a);
    a.m_store.m_bSqlServer = TRUE;
    a.m_store.m_bServerNameSet = TRUE;
    a.m_store.m_strServerName = u"srv";
    // Windows sign-in is on when the attribute is absent, so only FALSE shows that the value was
    // really written and read.
    a.m_store.m_bUseSSPI = FALSE;
    // The last argument gives the direction: TRUE writes the binding below the parent element,
    // FALSE reads it from there.
    a.XmlExchange(&file, root, TRUE);
    vx::XmlElement db = XmlGetChildElement(root, u"database:database", 0);
    ASSERT_TRUE(db);
    EXPECT_EQ(CString(db.NamespaceUri()), LbxNamespaceUri(u"database"));
    EXPECT_EQ(XmlGetAttrString(u"type", db, u""), CString(u"SQLSERVER"));
    EXPECT_EQ(XmlGetAttrString(u"serverName", db, u""), CString(u"srv"));
    EXPECT_EQ(XmlGetAttrString(u"SSPI", db, u""), CString(u"false"));
    EXPECT_EQ(XmlGetAttrString(u"mergeTableType", db, u""), CString(u"TABLE"));
    EXPECT_EQ(XmlGetAttrString(u"currentRecord", db, u""), CString(u"7"));
    EXPECT_EQ(XmlGetAttrString(u"containsFieldName", db, u""), CString(u"false"));
    // One child for each list, and Fill makes two.
    EXPECT_EQ(XmlCountChildElements(u"database:dbMergeFieldStyles", db), 2);

    CDBMerge b(nullptr);
    // Planted before the read, which must drop columns left from an earlier database.
    b.m_columns.Add(u"stale");
    b.XmlExchange(&file, root, FALSE);
    EXPECT_TRUE(b.m_columns.IsEmpty());
    EXPECT_TRUE(b.m_store.m_bSqlServer);
    EXPECT_TRUE(b.m_store.m_bServerNameSet);
    EXPECT_FALSE(b.m_store.m_bUseSSPI);
    EXPECT_EQ(b.m_store.m_strDatabasePath, a.m_store.m_strDatabasePath);
    EXPECT_EQ(b.m_store.m_nCurrentRecord, 7);
    EXPECT_EQ(b.m_store.m_byOpenMode, 1);
    // A field read from the element has one user, and the list adds its own.
    for (auto& list : b.m_store.m_lists)
        for (CDBMergeField* f : list->m_fields)
            EXPECT_EQ(f->m_useCount, 2);
    // Every list read from the element takes the element's table.
    ExpectSameLists(a, b, 1, false);
    // The first list was 'Old$' in the source binding, so its table is lost on the way through the
    // element.
    for (auto& list : b.m_store.m_lists)
        EXPECT_EQ(list->m_table, CString(u"'Sheet1$'"));
    EXPECT_EQ(b.GetFieldAt(1)->m_fieldName, CString(u"[Név] [Ár]"));
    EXPECT_TRUE(b.GetFieldAt(1)->m_joined);
    // Without an attached database (a re-open that failed) every joint table is kept.
    ASSERT_EQ(b.m_store.m_joint.m_tables.size(), 1u);
    EXPECT_FALSE(b.m_store.m_joint.m_bEmpty);
    const CDBJointCtl& t = b.m_store.m_joint.m_tables[0];
    EXPECT_EQ(t.m_strTable, CString(u"'Sheet1$'"));
    ASSERT_EQ(t.m_fields.size(), 2u);
    EXPECT_EQ(t.m_fields[0].m_strFieldName, CString(u"Név"));
    EXPECT_EQ(t.m_fields[0].m_nJoined, 0);
    EXPECT_EQ(t.m_fields[1].m_strFieldName, CString(u"[Név] [Ár]"));
    EXPECT_EQ(t.m_fields[1].m_nJoined, 1);
    EXPECT_FALSE(t.m_fields[1].m_bRemoveEmptyLine);
}

TEST(DbBinding, ElementDefaultsAndIgnoredForms)
{
    CLbxFile file(nullptr);
    vx::XmlElement root = Root(file);
    CDBMerge m(nullptr);
    // No lists: no element.
    m.XmlExchange(&file, root, TRUE);
    EXPECT_FALSE(XmlGetChildElement(root, u"database:database", 0));

    vx::XmlElement db = file.CreateChildElement(u"database:database", root);
    db.SetAttribute(u"type", u"SQLSERVER");
    // An empty server name counts as not set, even though the attribute is there.
    db.SetAttribute(u"serverName", u"");
    // No current table is given, so it takes the merge table's name.
    db.SetAttribute(u"mergeTable", u"T");
    db.SetAttribute(u"readonly", u"false");
    // The two spaces are deliberate. The text is split at each one, and the empty piece between
    // them reads as width 0, giving 10, 0, 20.
    db.SetAttribute(u"cellWidths", u"10  20");
    m.XmlExchange(&file, root, FALSE);
    EXPECT_TRUE(m.m_store.m_bSqlServer);
    EXPECT_FALSE(m.m_store.m_bServerNameSet);
    EXPECT_TRUE(m.m_store.m_bUseSSPI);
    EXPECT_TRUE(m.m_store.m_bContainsFieldName);
    EXPECT_EQ(m.m_store.m_nCurrentRecord, 1);
    EXPECT_EQ(m.m_store.m_strCurrentTable, CString(u"T"));
    // The type decides here: with readonly "false" SQLSERVER still gives mode 1, while FILE below
    // gives 2.
    EXPECT_EQ(m.m_store.m_byOpenMode, 1);
    EXPECT_EQ(m.m_store.m_widths.m_widths, (std::vector<int>{10, 0, 20}));

    db.SetAttribute(u"type", u"FILE");
    db.RemoveAttribute(u"cellWidths");
    m.XmlExchange(&file, root, FALSE);
    EXPECT_EQ(m.m_store.m_byOpenMode, 2);
    // A missing attribute gives a single width of 0, not an empty list, and the three widths of
    // the previous read are gone.
    EXPECT_EQ(m.m_store.m_widths.m_widths, (std::vector<int>{0}));

    // An address-book element leaves the label unbound.
    db.SetAttribute(u"type", u"ADDRESSBOOK");
    // With a field style child present, an empty list afterwards is due to the type and not to a
    // lack of children.
    file.CreateChildElement(u"database:dbMergeFieldStyles", db);
    m.XmlExchange(&file, root, FALSE);
    EXPECT_TRUE(m.m_store.m_lists.empty());
    // The same binding held the table T from the reads above, so the address-book read has to
    // clear it.
    EXPECT_TRUE(m.m_store.m_strMergeTable.IsEmpty());
}

TEST(DbBinding, StreamRoundTripAndEmptyStream)
{
    vx::CompoundStorage root;
    CDBMerge a(nullptr), b(nullptr);
    // The storage has no database stream yet, and that is reported as failure, unlike the empty
    // stream further down.
    EXPECT_FALSE(b.ReadLegacyStream(&root));
    Fill(a);
    ASSERT_TRUE(a.WriteLegacyStream(&root));
    ASSERT_TRUE(b.ReadLegacyStream(&root));
    ExpectSameLists(a, b, 1);
    // An empty stream reads as success and changes nothing.
    root.CreateStream(kLblDatabaseStream);
    ASSERT_TRUE(b.ReadLegacyStream(&root));
    // The two lists are those of the earlier read; a reader that cleared the binding before
    // looking at the length would leave none.
    EXPECT_EQ(b.m_store.m_lists.size(), 2u);
}

TEST(DbBinding, RetargetMovesEveryList)
{
    CDBMerge m(nullptr);
    Fill(m);
    // Replaces the database path and also the path and table of each list, so the differing names
    // 'Old$' and 'Sheet1$' both end as x.csv.
    m.RetargetSource(u"/t/x.csv", u"x.csv");
    CString path;
    m.GetDatabasePath(path);
    EXPECT_EQ(path, CString(u"/t/x.csv"));
    for (auto& list : m.m_store.m_lists) {
        EXPECT_EQ(list->m_path, CString(u"/t/x.csv"));
        EXPECT_EQ(list->m_table, CString(u"x.csv"));
    }
}

} // namespace
