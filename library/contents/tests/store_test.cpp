// The database file, its tables and keys, the one recordset and its fields.
#include "fixture.h"

#include "vx/data/connection.h"
#include "vx/data/recordset.h"
#include "vx/testing/jetwriter.h"

#include <filesystem>

namespace vx::test {
namespace {

using vx::contents::ContentRecord;
using vx::data::Variant;

// Creating a library and opening it are separate steps. CreateDatabase leaves the controller
// unconnected, which is why OpenDatabase follows, and the new file holds ContentsLibrary alone.
TEST_F(ContentsTest, NewDatabaseHasOneTableWhoseColumnsArePlacedAsBothProgramsAddressThem)
{
    ASSERT_EQ(ctl.CreateDatabase(Wide(Index())), 1);
    EXPECT_FALSE(ctl.IsConnected());
    EXPECT_EQ(SqlText(Index(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), "ContentsLibrary");
    // Never over an existing file.
    EXPECT_EQ(ctl.CreateDatabase(Wide(Index())), 0);

    ASSERT_EQ(ctl.OpenDatabase(Wide(Index()), false), 1);
    EXPECT_EQ(ctl.TableExists(u"ContentsTransfer"), 0);
    ASSERT_EQ(ctl.OpenTable(u"ContentsLibrary", false), 1);
    // Other tests address columns by number, as in GetFieldText(7) or r[9], so a column's position
    // is part of the contract. With 14 fields counted from 0, INDEX at 13 is the last one, and
    // moving a column would break those numbers.
    auto& fields = ctl.GetRecordset()->GetFields();
    ASSERT_EQ(fields.GetCount(), 14);
    EXPECT_EQ(fields.Item(12L).GetName(), u"FILEDATA");
    EXPECT_EQ(fields.Item(13L).GetName(), u"INDEX");
    ctl.CloseRecordset();
    for (const char16_t* table : {u"ContentsTransfer", u"FolderLibrary", u"FolderTransfer"})
        EXPECT_EQ(ctl.TableExists(table), 0);
    // The other three tables are made on request. A create call returns 1 when it makes the table
    // and 0 when the table exists, so 0 here does not mean that the table is absent.
    EXPECT_EQ(ctl.CreateContentsTransferTable(), 1);
    EXPECT_EQ(ctl.CreateFolderLibraryTable(), 1);
    EXPECT_EQ(ctl.CreateFolderTransferTable(), 1);
    EXPECT_EQ(ctl.CreateFolderTransferTable(), 0); // there already
    for (const char16_t* table : {u"ContentsTransfer", u"FolderLibrary", u"FolderTransfer"})
        EXPECT_EQ(ctl.TableExists(table), 1);
}

TEST_F(ContentsTest, KeyIsOneNamePerFolderIgnoringCase)
{
    OpenLibrary();
    struct Case {
        int folder;
        const char16_t* name;
        bool added;
    } cases[] = {{5, u"a.lbx", true}, {5, u"A.LBX", false}, {6, u"a.lbx", true}, {5, u"b.lbx", true}};
    ASSERT_EQ(ctl.OpenTable(u"ContentsLibrary", false), 1);
    for (const Case& c : cases) {
        ContentRecord r;
        // Record slots follow the table's column positions: 0 is FOLDERID, 2 is VFILENAME and 7 is
        // PRINTED.
        r[0] = Variant::I4(c.folder);
        r[2] = Variant::Bstr(c.name);
        r[7] = Variant::Bool(false);
        // The same recordset takes the next record after a refusal, so a refused key must not
        // leave it stuck. The refused second case also uses up no INDEX: the third case gets 2.
        EXPECT_EQ(ctl.AddRecord(r, true), c.added ? 1 : 0) << c.folder << " " << vx::ToUtf8(c.name);
    }
    ctl.CloseRecordset();
    // Numbered by the engine, in the order they came.
    EXPECT_EQ(SqlText(Index(), "SELECT \"INDEX\", FOLDERID, VFILENAME FROM ContentsLibrary ORDER BY \"INDEX\""),
              "1|5|a.lbx;2|6|a.lbx;3|5|b.lbx");
}

TEST_F(ContentsTest, MovesAndFieldsOnAnEmptyAndAFilledRecordset)
{
    OpenLibrary();
    EXPECT_EQ(ctl.GetRecordCount(), -1); // nothing open
    ASSERT_EQ(ctl.OpenTable(u"ContentsLibrary", false), 1);
    EXPECT_EQ(ctl.MoveFirst(), 1);
    EXPECT_EQ(ctl.MoveLast(), 1);
    EXPECT_TRUE(ctl.IsBOF() && ctl.IsEOF());
    // The variant starts as 3 to show that a failed read clears it. A caller cannot keep a default
    // in the variant and expect it to survive a 0.
    Variant v = Variant::I4(3);
    EXPECT_EQ(ctl.GetFieldValue(1, v), 0);
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(ctl.GetFieldText(1), u"");
    ctl.CloseRecordset();

    Add(u"ContentsLibrary", 5, u"one", u"/labels/one.lbx");
    ASSERT_EQ(ctl.OpenTable(u"ContentsLibrary", false), 1);
    EXPECT_EQ(ctl.GetFieldText(1), u"/labels/one.lbx");
    // The boolean column reads as a word, Nem for false and Igen for true, so code that needs the
    // value itself should use GetFieldValue.
    EXPECT_EQ(ctl.GetFieldText(7), u"Nem");
    Variant printed = Variant::Bool(true);
    ASSERT_EQ(ctl.SetFieldValue(7, printed), 1);
    EXPECT_TRUE(printed.IsEmpty()); // taken over
    ASSERT_EQ(ctl.Update(), 1);
    EXPECT_EQ(ctl.GetFieldText(7), u"Igen");
    // The half in 45000.5 is noon, as the fraction of a date value is the time of day. The check
    // asks for some text and leaves the format open.
    Variant date = Variant::Date(45000.5);
    ASSERT_EQ(ctl.SetFieldValue(6, date), 1);
    EXPECT_FALSE(ctl.GetFieldText(6).IsEmpty());
    // A value the column cannot take leaves no half-edited record.
    Variant bad = Variant::Bstr(u"not a number");
    // FOLDERID is numeric, so this text is refused. The date set above had no Update, and the edit
    // mode is still adEditNone afterwards: the refusal ends the whole edit, not just this field.
    EXPECT_EQ(ctl.SetFieldValue(0, bad), 0);
    EXPECT_EQ(ctl.GetRecordset()->GetEditMode(), adEditNone);
    // Moving off the single row still returns 1, and so does moving again at the end. A loop over
    // records must therefore test IsEOF, since the result of MoveNext would not stop it.
    EXPECT_EQ(ctl.MoveNext(), 1);
    EXPECT_TRUE(ctl.IsEOF());
    EXPECT_EQ(ctl.MoveNext(), 1); // stays at the end
    ctl.CloseRecordset();
    // True is stored as 1, not as the -1 that a COM boolean holds, which matters to SQL that
    // compares PRINTED with a number.
    EXPECT_EQ(SqlText(Index(), "SELECT PRINTED FROM ContentsLibrary"), "1");
}

// Disconnect counts as a success when there is nothing to close, so callers need not ask
// IsConnected first.
TEST_F(ContentsTest, DisconnectWhenNotConnectedAndReadOnlyOpenings)
{
    EXPECT_EQ(ctl.Disconnect(), 1);
    ASSERT_EQ(ctl.CreateAndOpen(Wide(Index())), 1);
    Add(u"ContentsLibrary", 5, u"one");
    // The test calls no Disconnect between the two openings: OpenReadOnly is expected to work
    // straight after CreateAndOpen. The table is then asked for read-only too, which shows in the
    // lock type.
    ASSERT_EQ(ctl.OpenReadOnly(Wide(Index())), 1);
    ASSERT_EQ(ctl.OpenTable(u"ContentsLibrary", true), 1);
    EXPECT_EQ(ctl.GetRecordset()->GetLockType(), adLockReadOnly);
    ctl.CloseRecordset();
}

// A library whose folder name holds the connection string's separator and quote opens that file
// for writing: the name cannot add keys of its own (a mode, another source).
TEST_F(ContentsTest, AFolderNameCannotAddKeysToTheConnection)
{
    // Pasted in raw, this name would end the path at x and add Mode=Read and a second Data Source.
    const std::string folder = dir / "x;Mode=Read;Data Source=elsewhere\"";
    std::filesystem::create_directories(folder);
    const std::string index = folder + "/library.idx";
    ASSERT_EQ(ctl.CreateAndOpen(Wide(index)), 1);
    // Adding a row needs write access, so it would fail if Mode=Read had taken effect. Reading the
    // row back through the full path shows that the name reached the engine whole.
    Add(u"ContentsLibrary", 5, u"one");
    EXPECT_EQ(SqlText(index, "SELECT VFILENAME FROM ContentsLibrary"), "one");
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

// A library file that a Jet engine made elsewhere is shown and never written.
TEST_F(ContentsTest, JetFileAtTheLibrarysPathIsReadOnly)
{
    // This table has five columns, with INDEX at position 4 instead of 13. VFILENAME is at 2 in
    // both layouts, so the checks below can use that number.
    JetTable table{"ContentsLibrary",
                   {{"FOLDERID", JetType::Long}, {"FILEPATH", JetType::Text}, {"VFILENAME", JetType::Text},
                    {"PRINTED", JetType::Bool}, {"INDEX", JetType::Long}},
                   {{"1", "/labels/a.lbx", "a.lbx", "0", "1"}}};
    const std::string bytes = MakeJetDatabase({table});
    WriteAll(Index(), bytes);
    ASSERT_EQ(ctl.OpenContentsDatabase(Wide(dir.path())), 1);
    ctl.WaitForBackup();
    EXPECT_TRUE(ctl.IsReadOnly());
    ASSERT_EQ(ctl.OpenFolder(u"lib", false), 1);
    EXPECT_EQ(ctl.GetRecordCount(), 1);
    EXPECT_EQ(ctl.GetFieldText(2), u"a.lbx");
    Variant v = Variant::Bstr(u"b.lbx");
    EXPECT_EQ(ctl.SetFieldValue(2, v), 0);
    ctl.CloseRecordset();
    // Compacting would rewrite the file, so it is refused like the field edit. Comparing the whole
    // file with the original bytes then catches even a change outside the rows.
    EXPECT_EQ(ctl.CompactDatabase(), 0);
    EXPECT_EQ(ReadAll(Index()), bytes);
}

TEST_F(ContentsTest, ForeignAndTruncatedFilesAreRefusedAndLeftAsTheyAre)
{
    ASSERT_EQ(ctl.CreateDatabase(Wide(Index())), 1);
    const std::string whole = ReadAll(Index());
    // The 100 bytes are exactly SQLite's file header, so that case starts with a valid signature
    // but has no complete first page. The other two lack the signature altogether.
    const std::string cases[] = {"not a database at all", whole.substr(0, 100), std::string(4096, '\0')};
    for (const std::string& bytes : cases) {
        WriteAll(Index(), bytes);
        EXPECT_EQ(ctl.OpenContentsDatabase(Wide(dir.path())), 0);
        // A refused file must not be replaced by a new library or repaired, as it may be the
        // user's data.
        EXPECT_EQ(ReadAll(Index()), bytes);
    }
}

// The row the editor writes when it files a label (its own statement, through the schema).
TEST_F(ContentsTest, RecordWrittenTheEditorsWayOpensAsARecord)
{
    ASSERT_TRUE(vx::data::CreateLibraryIndex(vx::FromUtf8(Index())));
    {
        auto connection = vx::data::Connection::Create();
        connection->PutMode(19);
        connection->Open(u" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + vx::FromUtf8(Index()));
        const std::vector<std::u16string> columns = {u"FOLDERID", u"FILEPATH", u"VFILENAME", u"TITLE",
                                                     u"URL",      u"KEYWORD",  u"TIME",      u"PRINTED",
                                                     u"BITMAP",   u"THUMBNAILTIME"};
        auto command = vx::data::Command::Create();
        command->PutActiveConnection(connection);
        command->PutCommandText(vx::data::LibraryInsertStatement(vx::data::kContentsLibraryTable, columns));
        // Parameters carry a value and no name, so they bind by order and must line up with the
        // ten columns above. The two empty variants fall on URL and KEYWORD.
        for (Variant v : {Variant::I4(5), Variant::Bstr(u"/labels/price.lbx"), Variant::Bstr(u"price"),
                          Variant::Bstr(u"Price"), Variant(), Variant(), Variant::Date(45000.25), Variant::Bool(true),
                          Variant::Bytes({'B', 'M', 1, 2}), Variant::Date(45000.25)}) {
            vx::data::Parameter p;
            p.value = v;
            command->Parameters().push_back(p);
        }
        command->Execute();
        // The writer closes its connection before the controller opens the same file, so the
        // record is read from what was stored.
        connection->Close();
    }
    ASSERT_EQ(ctl.OpenContentsDatabase(Wide(dir.path())), 1);
    ctl.WaitForBackup();
    ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
    ASSERT_EQ(ctl.GetRecordCount(), 1);
    // The record is indexed by table position, not by the order of the insert: BITMAP is item 8 in
    // the column list above but slot 9 here.
    ContentRecord r;
    ctl.GetRecordValues(r);
    EXPECT_EQ(r[1].AsString(), u"/labels/price.lbx");
    EXPECT_EQ(r[2].AsString(), u"price");
    EXPECT_EQ(r[6].AsDouble(), 45000.25);
    EXPECT_TRUE(r[7].AsBool());
    EXPECT_EQ(r[9].AsBytes(), (std::vector<std::uint8_t>{'B', 'M', 1, 2}));
    EXPECT_EQ(ctl.GetFieldText(13), u""); // INDEX is a number
    // Empty text from GetFieldText does not prove that a field is empty. INDEX gives no text, yet
    // its value is 1.
    Variant index;
    ASSERT_EQ(ctl.GetFieldValue(13, index), 1);
    EXPECT_EQ(index.AsInt64(), 1);
}

} // namespace
} // namespace vx::test
