// The merge binding on real CSV files: field texts and joined texts, shared descriptors,
// print ranges on the working copy, the record export, the CSV name of an older database and
// the packed merge-target number.
#include "fixture.h"

#include "vx/document/lbxcodec.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/dbsource.h"
#include "vx/merge/mergeclip.h"
#include "vx/storage/xml.h"

#include <filesystem>

namespace mergetest {
namespace {

class BindingTest : public MergeTest {
protected:
    // A bound binding over one CSV file of the test folder: its own source opened on the table,
    // no window's document anywhere.
    CDBSource* Open(CDBMerge& merge, const std::string& name, const std::string& text)
    {
        vx::test::WriteAll(dir_ / name, text);
        auto list = std::make_unique<CDBMergeList>();
        list->m_path = U(dir_ / name);
        list->m_table = U(name.substr(0, name.find('.')) + "#csv");
        merge.m_store.m_lists.push_back(std::move(list));
        merge.m_store.m_strDatabasePath = U(dir_ / name);
        merge.m_store.m_strMergeTable = U(name.substr(0, name.find('.')) + "#csv");
        merge.m_store.m_nMergeTableType = VX_DB_TABLE_TABLE;
        CDBSource* source = &merge.AttachRecordSource();
        EXPECT_TRUE(merge.ReopenDatabase(nullptr, TRUE));
        EXPECT_EQ(merge.GetDBDoc(), nullptr);
        return source;
    }
    static CDBCtl* Ctl(CDBSource* source) { return source->GetDBCtl(); }
    static std::string Text(CDBMerge& merge, const CDBMergeField& field)
    {
        CString out;
        merge.GetFieldText(out, &field, 1, 1);
        return N(out);
    }
    static CDBMergeField Joined(const char16_t* definition)
    {
        CDBMergeField f(definition, 202);
        f.m_joined = TRUE;
        f.m_jointName = definition;
        return f;
    }
};

// A label object that takes text fields.
class TextTaker : public CVxObj {
public:
    TextTaker() : CVxObj(RECT{0, 0, 10, 10}) {}
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override
    {
        return code == VxQuery::FieldTypes ? 0x402FF : CVxObj::QueryState(code, arg, out);
    }
};

const char* kPeople = "First,Last,Code\nAnn,Lee,1\nBob,Ray,2\nCy,Doe,3\n";

// A memo of megabytes reaches a text object cut to what a label can show (a pair of surrogates
// kept whole), so that laying it out and drawing it stay bounded; a short one comes whole.
TEST_F(BindingTest, AHugeFieldValueIsCutToWhatALabelShows)
{
    std::string memo;
    for (int i = 0; memo.size() < (1u << 20); ++i)
        memo += "word" + std::to_string(i % 10) + " ";
    // A surrogate pair (U+1F600) straddles the cut.
    const std::string straddling = std::string(64 * 1024 - 1, 'a') + "\xF0\x9F\x98\x80" + "tail";
    CDBMerge merge(nullptr);
    // UTF-8 by its byte-order mark.
    Open(merge, "memo.csv", "\xEF\xBB\xBFLong,Edge,Short\n\"" + memo + "\",\"" + straddling + "\",ok\n");
    ASSERT_TRUE(merge.IsTableOpen());
    CString out;
    const CDBMergeField field(u"Long", 202);
    merge.GetFieldText(out, &field, 1, 1);
    EXPECT_EQ(out.GetLength(), 64 * 1024);
    EXPECT_EQ(N(out), memo.substr(0, 64 * 1024));
    const CDBMergeField edge(u"Edge", 202);
    merge.GetFieldText(out, &edge, 1, 1);
    EXPECT_EQ(out.GetLength(), 64 * 1024 - 1);
    EXPECT_EQ(Text(merge, CDBMergeField(u"Short", 202)), "ok");
    merge.SetDBDoc(nullptr);
}

TEST_F(BindingTest, FieldAndJoinedTextsFollowTheTable)
{
    CDBMerge merge(nullptr);
    CDBSource* doc = Open(merge, "people.csv", kPeople);
    ASSERT_TRUE(merge.IsTableOpen());
    EXPECT_EQ(merge.GetRecordCount(), 3);
    EXPECT_EQ(Text(merge, CDBMergeField(u"Last", 202)), "Lee");
    // A joined field is expanded from its definition in the table's joined fields.
    EXPECT_EQ(Text(merge, Joined(u"[First] [Last]")), "");
    CDBJointCtl table;
    table.m_strPath = merge.m_store.m_strDatabasePath;
    table.m_strTable = merge.m_store.m_strMergeTable;
    table.m_fields.push_back({u"First", 0, TRUE});
    table.m_fields.push_back({u"[First] [Last]", 1, TRUE});
    table.m_fields.push_back({u"  [First]  ", 1, TRUE});
    table.m_fields.push_back({u"[First]\\n[Nope]\\n[Last]", 1, TRUE});
    table.m_fields.push_back({u"[First]\\n[Nope]\\nplain [\\n[Last]", 1, FALSE});
    table.m_fields.push_back({u"[Nope]  tail, [[x] [Code]", 1, TRUE});
    table.m_fields.push_back({u"[Nope]  tail, [[x] [Code]", 0, TRUE});
    merge.m_store.m_joint.m_tables.push_back(table);
    EXPECT_EQ(Text(merge, Joined(u"[First] [Last]")), "Ann Lee");
    // A line that comes out blank goes when the definition says so; one without references stays.
    EXPECT_EQ(Text(merge, Joined(u"[First]\\n[Nope]\\n[Last]")), "Ann\r\nLee");
    EXPECT_EQ(Text(merge, Joined(u"[First]\\n[Nope]\\nplain [\\n[Last]")), "Ann\r\n\r\nplain [\r\nLee");
    // After an empty value the literal loses its leading blanks; "[[" is one "[".
    EXPECT_EQ(Text(merge, Joined(u"[Nope]  tail, [[x] [Code]")), "tail, [x] 1");
    EXPECT_EQ(Text(merge, Joined(u"First")), "");
    EXPECT_EQ(N(merge.GetJoinedValueFromText(u"[First]\\n[Code]!", 1)), "Ann\r\n1!");
    // A "[" without its "]" ends the text there.
    EXPECT_EQ(N(merge.GetJoinedValueFromText(u"[Last] and [First", 1)), "Lee and ");
    // Trimming takes the blanks around a joined text, never a plain field's.
    EXPECT_EQ(Text(merge, Joined(u"  [First]  ")), "Ann");
    CString untrimmed;
    const CDBMergeField padded = Joined(u"  [First]  ");
    merge.GetFieldText(untrimmed, &padded, 1, 0);
    EXPECT_EQ(N(untrimmed), "  Ann  ");
    ASSERT_TRUE(Ctl(doc)->MoveTo(2));
    EXPECT_EQ(Text(merge, Joined(u"[First] [Last]")), "Bob Ray");
    // Past the last record there is no text and the position counter shows 0.
    Ctl(doc)->MoveLast();
    Ctl(doc)->MoveNext();
    EXPECT_EQ(Text(merge, CDBMergeField(u"First", 202)), "");
    EXPECT_EQ(N(merge.FormatRecordPosition()), "0/3");
    merge.SetDBDoc(nullptr);
}

TEST_F(BindingTest, PositionTextOfTwelveRecords)
{
    std::string text = "N\n";
    for (int i = 1; i <= 12; ++i)
        text += std::to_string(i) + "\n";
    CDBMerge merge(nullptr);
    CDBSource* doc = Open(merge, "twelve.csv", text);
    EXPECT_EQ(N(merge.FormatRecordPosition()), "1/12");
    Ctl(doc)->MoveTo(12);
    EXPECT_EQ(N(merge.FormatRecordPosition()), "12/12");
    Ctl(doc)->MoveNext();
    EXPECT_EQ(merge.GetCurrentPosition(), -1);
    EXPECT_EQ(N(merge.FormatRecordPosition()), "0/12");
    merge.SetDBDoc(nullptr);
}

TEST_F(BindingTest, RangesWalkTheWorkingCopyAndLeaveTheTableWhereItWas)
{
    struct Case {
        const char* what;
        int kind, from, to;
        std::vector<int> checked;
        int count;
        std::string visited;
    };
    const Case cases[] = {
        {"all", 3, 0, 0, {}, 3, "Ann|Bob|Cy"},
        {"span", 1, 1, 100, {}, 2, "Bob|Cy"},
        {"span past the table", 1, 3, 5, {}, 0, ""},
        {"span from before the first", 1, -1, 2, {}, 0, ""},
        {"current", 2, 0, 0, {}, 1, "Bob"},
        {"ticked", 0, 0, 0, {2, 0}, 2, "Ann|Cy"},
        {"nothing ticked", 0, 0, 0, {}, 0, ""},
        {"unknown kind", 7, 0, 0, {}, 0, ""},
    };
    for (const Case& c : cases) {
        CDBMerge merge(nullptr);
        CDBSource* doc = Open(merge, "people.csv", kPeople);
        CDBCtl* ctl = Ctl(doc);
        ASSERT_TRUE(ctl->MoveTo(2)) << c.what;
        merge.m_checked = c.checked;
        EXPECT_EQ(merge.GetRangeCount(c.kind, c.from, c.to), c.count) << c.what;
        std::string visited;
        const BOOL begun = merge.BeginPrintRange(c.kind, c.from, c.to);
        // A range without records answers 0 and opens nothing.
        EXPECT_EQ(begun != FALSE, c.count > 0) << c.what;
        if (begun && merge.MoveToRangeStart()) {
            do {
                visited += (visited.empty() ? "" : "|") + Text(merge, CDBMergeField(u"First", 202));
                EXPECT_EQ(ctl->GetAbsolutePosition(), 2) << c.what;
            } while (merge.MoveNextInRange());
            merge.EndPrintRange();
        }
        EXPECT_EQ(visited, c.visited) << c.what;
        EXPECT_FALSE(ctl->HasWorkRecordset()) << c.what;
        EXPECT_EQ(ctl->GetAbsolutePosition(), 2) << c.what;
        EXPECT_EQ(Text(merge, CDBMergeField(u"First", 202)), "Bob") << c.what;
        merge.SetDBDoc(nullptr);
    }
}

TEST_F(BindingTest, ExportIsByteExact)
{
    CDBMerge merge(nullptr);
    CDBSource* doc = Open(merge, "ab.csv", "a,b\n\"x\"\"y\",1\nz,2\n");
    const std::string out = dir_ / "out.csv";
    ASSERT_TRUE(merge.ExportAllRecords(U(out).c_str(), FALSE));
    EXPECT_EQ(vx::test::ReadAll(out), "\"a\",\"b\"\r\n\"x\"\"y\",\"1\"\r\n\"z\",\"2\"");
    // The table recordset is where it was and no working copy is left open.
    EXPECT_EQ(Ctl(doc)->GetAbsolutePosition(), 1);
    EXPECT_FALSE(Ctl(doc)->HasWorkRecordset());

    // The UTF-16 form starts with its byte-order mark; joined definitions add their columns.
    CDBJointCtl table;
    table.m_strPath = merge.m_store.m_strDatabasePath;
    table.m_strTable = merge.m_store.m_strMergeTable;
    table.m_fields.push_back({u"a", 0, TRUE});
    table.m_fields.push_back({u"[a]-[b]", 1, TRUE});
    merge.m_store.m_joint.m_tables.push_back(table);
    ASSERT_TRUE(merge.ExportAllRecords(U(out).c_str(), TRUE));
    const std::string wide = vx::test::ReadAll(out);
    ASSERT_GE(wide.size(), 2u);
    EXPECT_EQ(wide.substr(0, 2), "\xFF\xFE");
    std::u16string text;
    for (size_t i = 2; i + 1 < wide.size(); i += 2)
        text += char16_t(BYTE(wide[i]) | (BYTE(wide[i + 1]) << 8));
    EXPECT_EQ(N(CString(text)), "\"a\",\"b\",\"[a]-[b]\"\r\n\"x\"\"y\",\"1\",\"x\"\"y-1\"\r\n\"z\",\"2\",\"z-2\"");

    // An empty table gives its header line alone, with its line end.
    CDBMerge empty(nullptr);
    Open(empty, "none.csv", "a,b\n");
    ASSERT_TRUE(empty.ExportAllRecords(U(out).c_str(), FALSE));
    EXPECT_EQ(vx::test::ReadAll(out), "\"a\",\"b\"\r\n");
    EXPECT_TRUE(vx::MessageBoxRecord().empty());
    merge.SetDBDoc(nullptr);
    empty.SetDBDoc(nullptr);
}

TEST_F(BindingTest, DescriptorsAreSharedWithUseCounts)
{
    CDBMerge merge(nullptr);
    CDBSource* doc = Open(merge, "people.csv", kPeople);
    CDBMergeField first(u"First", 202);
    CDBMergeField* a = merge.AddMergeField(&first);
    CDBMergeField* b = merge.AddMergeField(&first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_useCount, 2);
    CDBMergeField joined = Joined(u"[First] [Last]");
    CDBMergeField* j = merge.AddMergeField(&joined);
    EXPECT_NE(j, a);
    EXPECT_EQ(merge.FindCurrentMergeList()->m_fields.size(), 2u);
    // Letting go never takes a count below 1: the descriptor stays in its list, and a later
    // user gets the same one back.
    for (int expected : {1, 1, 1}) {
        EXPECT_TRUE(merge.ReleaseMergeField(a));
        EXPECT_EQ(a->m_useCount, expected);
        ASSERT_EQ(merge.FindCurrentMergeList()->m_fields.size(), 2u);
    }
    EXPECT_EQ(merge.FindCurrentMergeList()->m_fields[0], a);
    EXPECT_EQ(merge.FindCurrentMergeList()->m_fields[1], j);
    EXPECT_EQ(merge.AddMergeField(&first), a);
    EXPECT_EQ(a->m_useCount, 2);
    EXPECT_FALSE(merge.ReleaseMergeField(nullptr));
    // A joined field is text; a plain one has its column's type.
    EXPECT_EQ(merge.GetMergeFieldType(j), 202);
    EXPECT_EQ(merge.GetMergeFieldType(&first), Ctl(doc)->GetFieldTypeByName(u"First"));
    merge.SetDBDoc(nullptr);
    // Without a database document nothing is added.
    EXPECT_EQ(merge.AddMergeField(&first), nullptr);
}

TEST_F(BindingTest, ObjectsShareADescriptorAndClearUnbindsThemFirst)
{
    CVxDoc label;
    CDBMerge& merge = *label.CreateMergeBinding();
    Open(merge, "people.csv", kPeople);
    auto* one = new TextTaker;
    auto* two = new TextTaker;
    auto* none = new CVxObj(RECT{0, 0, 10, 10});
    label.AddObject(one, FALSE, -1);
    label.AddObject(two, FALSE, -1);
    label.AddObject(none, FALSE, -1);
    CDBMergeField last(u"Last", 202);
    // An object that takes no text keeps its binding as it was.
    EXPECT_FALSE(merge.BindObjectToField(none, &last));
    EXPECT_EQ(none->m_mergeField, nullptr);
    EXPECT_TRUE(merge.FindCurrentMergeList()->m_fields.empty());
    ASSERT_TRUE(merge.BindObjectToField(one, &last));
    ASSERT_TRUE(merge.BindObjectToField(two, &last));
    ASSERT_NE(one->m_mergeField, nullptr);
    EXPECT_EQ(one->m_mergeField, two->m_mergeField);
    EXPECT_EQ(one->m_mergeField->m_useCount, 2);
    // Binding the same field again keeps the one descriptor and its count.
    ASSERT_TRUE(merge.BindObjectToField(one, &last));
    EXPECT_EQ(two->m_mergeField->m_useCount, 2);
    ASSERT_TRUE(merge.BindObjectToField(two, nullptr));
    EXPECT_EQ(two->m_mergeField, nullptr);
    EXPECT_EQ(one->m_mergeField->m_useCount, 1);
    // The last user letting go keeps the descriptor in the list at 1.
    CDBMergeField* kept = one->m_mergeField;
    ASSERT_TRUE(merge.BindObjectToField(one, nullptr));
    ASSERT_EQ(merge.FindCurrentMergeList()->m_fields.size(), 1u);
    EXPECT_EQ(merge.FindCurrentMergeList()->m_fields[0], kept);
    EXPECT_EQ(kept->m_useCount, 1);
    ASSERT_TRUE(merge.BindObjectToField(one, &last));
    EXPECT_EQ(one->m_mergeField, kept);
    // Clear drops the descriptors: no object may still point to one.
    merge.Clear();
    EXPECT_EQ(one->m_mergeField, nullptr);
    EXPECT_TRUE(merge.IsFieldListEmpty());
    merge.SetDBDoc(nullptr);
}

TEST_F(BindingTest, AVanishedDatabaseLeavesTheBindingUnopened)
{
    CDBMerge merge(nullptr);
    CDBSource* doc = Open(merge, "people.csv", kPeople);
    // The source attached afresh, as for a label read from a file.
    merge.AttachRecordSource().Close();
    const std::string gone = dir_ / "gone.csv";
    EXPECT_FALSE(merge.ReopenDatabase(U(gone).c_str(), TRUE));
    EXPECT_FALSE(merge.IsFieldListEmpty());
    EXPECT_EQ(merge.GetSource(), doc);
    EXPECT_FALSE(merge.IsTableOpen());
    EXPECT_EQ(merge.GetRecordCount(), 0);
    EXPECT_FALSE(merge.BeginPrintRange(3, 0, 0));
    CString out;
    merge.GetFieldText(out, merge.GetFieldAt(0), 1, 1);
    EXPECT_TRUE(out.IsEmpty());
    merge.SetDBDoc(nullptr);
}

TEST_F(BindingTest, TableNoLongerThereDropsTheDocumentAndTheBinding)
{
    CDBMerge merge(nullptr);
    vx::test::WriteAll(dir_ / "p.csv", kPeople);
    auto list = std::make_unique<CDBMergeList>();
    merge.m_store.m_lists.push_back(std::move(list));
    merge.m_store.m_strDatabasePath = U(dir_ / "p.csv");
    merge.m_store.m_strMergeTable = u"missing#csv";
    merge.AttachRecordSource();
    EXPECT_FALSE(merge.ReopenDatabase(nullptr, TRUE));
    EXPECT_EQ(merge.GetSource(), nullptr);
    EXPECT_TRUE(merge.IsFieldListEmpty());
}

TEST_F(BindingTest, UniqueCsvNameSitsInTheOldFilesFolder)
{
    vx::test::WriteAll(dir_ / "data1.csv", "");
    EXPECT_EQ(N(MakeUniqueCsvName(U(dir_ / "data.lbd").c_str())), dir_ / "data2.csv");
    // The folder is the path's own folder, even when the file name also names a folder above.
    const std::string nested = dir_ / "data.lbd";
    ASSERT_TRUE(std::filesystem::create_directories(nested));
    EXPECT_EQ(N(MakeUniqueCsvName(U(nested + "/data.lbd").c_str())), nested + "/data1.csv");
    EXPECT_EQ(N(MakeUniqueCsvName(u"plain")), "plain1.csv");
}

TEST(MergeTargets, SettersChangeOnlyTheirPart)
{
    EXPECT_EQ(PutByte3(0x00030005, 2), 0x02030005u);
    EXPECT_EQ(PutByte2(0x02030005, 1), 0x02010005u);
    EXPECT_EQ(SetMergeTargetField(0x02010005, 7), 0x02010007u);
    EXPECT_EQ(GetMergeTargetType(0x02010007), 2u);
    EXPECT_EQ(GetMergeTargetSource(0x02010007), 1u);
    EXPECT_EQ(GetMergeTargetField(0x02010007), 7u);
    EXPECT_EQ(PutByte3(0xFFFFFFFF, 0), 0x00FFFFFFu);
}

TEST(MergeTargets, FieldTypesByUseMask)
{
    struct Case {
        DWORD mask;
        long type;
        BOOL allowed;
    };
    const Case cases[] = {
        {0x402FF, 202, TRUE},  {0x402FF, 3, TRUE},   {0x402FF, 203, FALSE}, {0x402FF, 205, FALSE},
        {0x40AFF, 203, TRUE},  {0x400, 205, TRUE},   {0x400, 128, TRUE},    {0x400, 202, FALSE},
        {0x4006E, 5, TRUE},    {0x4006E, 7, FALSE},  {0x6E, 3, FALSE},      {0, 0, TRUE},
        {0, 72, TRUE},         {0, 204, TRUE},       {0x400, 7, FALSE},     {0x402FF, 135, TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFieldTypeAllowed(c.mask, c.type), c.allowed) << std::hex << c.mask << " " << std::dec << c.type;
}

TEST(MergeFieldStyle, ElementIsByteExact)
{
    CLbxFile file(nullptr);
    ASSERT_TRUE(file.CreateDomDocument(false));
    vx::XmlElement root = file.CreateLabelDocument(u"document");
    CDBMergeList list;
    CDBMergeField f(u"Cím", 202);
    f.m_name = u"Cím";
    list.AddField(f);
    list.XmlExchange(&file, root, TRUE, vx::XmlElement());
    const auto bytes = file.GetXmlDocument()->SaveToBytes();
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("<database:dbMergeFieldStyle name=\"C\xC3\xADm\" fieldName=\"C\xC3\xADm\" "
                          "joinedField=\"false\"/>"),
              std::string::npos)
        << *bytes;
}

TEST(MergeClipboard, PayloadIsAWideListRecordAndShortOnesAreRefused)
{
    const UINT format = GetMergeClipboardFormat();
    EXPECT_NE(format, 0u);
    EXPECT_EQ(GetMergeClipboardFormat(), format);
    CDBMergeList list;
    list.m_path = u"/d/Ár.csv";
    list.m_table = u"Ár#csv";
    CDBMergeField name(u"Név", 202);
    list.AddField(name);
    CDBMergeField joined(u"[Név] [Cím]", 202);
    joined.m_joined = TRUE;
    list.AddField(joined);
    const std::string payload = WriteMergePayload(list);
    // Wide strings whatever the label's format: 0xFF, 0xFFFE, the length, UTF-16LE.
    ASSERT_GE(payload.size(), 6u);
    EXPECT_EQ(payload.substr(0, 4), std::string("\xFF\xFE\xFF\x09", 4));
    EXPECT_EQ(payload.substr(4, 2), std::string("/\0", 2));
    CDBMergeList back;
    ASSERT_TRUE(ReadMergePayload(payload.data(), payload.size(), back));
    EXPECT_EQ(back.m_path, list.m_path);
    EXPECT_EQ(back.m_table, list.m_table);
    ASSERT_EQ(back.m_fields.size(), 2u);
    EXPECT_EQ(back.m_fields[0]->m_fieldName, CString(u"Név"));
    EXPECT_TRUE(back.m_fields[1]->m_joined);
    // Every cut of the record is refused and leaves an empty list.
    for (size_t n = 0; n < payload.size(); ++n) {
        EXPECT_FALSE(ReadMergePayload(payload.data(), n, back)) << n;
        EXPECT_TRUE(back.m_fields.empty()) << n;
    }
}

} // namespace
} // namespace mergetest
