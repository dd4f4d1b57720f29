// Folders, finds and the names no record of a folder or of the library uses yet.
#include "fixture.h"

#include "vx/data/recordset.h"

namespace vx::test {
namespace {

using vx::data::Variant;

TEST_F(ContentsTest, FolderShowsItsOwnRecordsAndOpensAgainOnlyToTheFirst)
{
    OpenLibrary();
    Add(u"ContentsLibrary", 5, u"a1");
    Add(u"ContentsLibrary", 6, u"b1");
    Add(u"ContentsLibrary", 5, u"a2");
    Add(u"ContentsTransfer", 20, u"p1");
    ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
    EXPECT_EQ(ctl.GetFilter(), u"[FOLDERID] = '5'");
    EXPECT_EQ(ctl.GetRecordCount(), 2);
    EXPECT_EQ(ctl.GetFieldText(2), u"a1");
    ctl.MoveNext();
    EXPECT_EQ(ctl.GetFieldText(2), u"a2");
    ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1); // the same folder: back to its first
    EXPECT_EQ(ctl.GetFieldText(2), u"a1");
    ASSERT_EQ(ctl.OpenFolder(u"prt", false), 1);
    EXPECT_EQ(ctl.GetRecordCount(), 1);
    EXPECT_EQ(ctl.GetFieldText(2), u"p1");
    // No such folder, and a folder kind that holds no records.
    EXPECT_EQ(ctl.OpenFolder(u"nowhere", false), 0);
    EXPECT_EQ(ctl.OpenFolder(u"other", false), 0);
    EXPECT_FALSE(ctl.IsRecordsetOpen());

    ASSERT_EQ(ctl.OpenFolders({5, 6}, false), 1);
    EXPECT_EQ(ctl.GetFilter(), u"[FOLDERID]=5 OR [FOLDERID]=6");
    EXPECT_EQ(ctl.GetRecordCount(), 3);
    ASSERT_EQ(ctl.OpenFolders({}, false), 1);
    EXPECT_EQ(ctl.GetRecordCount(), 3); // every record of the library side
    EXPECT_EQ(ctl.GetOpenFolderPath(), u"");
}

TEST_F(ContentsTest, RefreshShowsRowsAnotherProgramWrote)
{
    OpenLibrary();
    Add(u"ContentsLibrary", 5, u"a1");
    ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
    EXPECT_EQ(ctl.GetRecordCount(), 1);
    Sql(Index(), "INSERT INTO ContentsLibrary (FOLDERID, VFILENAME, PRINTED) VALUES (5, 'fromEditor', 0)");
    EXPECT_EQ(ctl.RefreshCache(), 1);
    ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
    EXPECT_EQ(ctl.GetRecordCount(), 2);
}

TEST_F(ContentsTest, FindsTextsWithQuotesIgnoringCaseOneAfterTheOther)
{
    OpenLibrary();
    Add(u"ContentsLibrary", 5, u"x", u"/l/it's.lbx");
    Add(u"ContentsLibrary", 5, u"y", u"/l/other.lbx");
    Add(u"ContentsLibrary", 5, u"z", u"/l/IT'S.lbx");
    ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
    ASSERT_EQ(ctl.FindText(u"FILEPATH", u"/L/it's.LBX"), 1);
    EXPECT_EQ(ctl.GetFieldText(2), u"x");
    ctl.MoveNext();
    ASSERT_EQ(ctl.FindText(u"FILEPATH", u"/l/it's.lbx"), 1);
    EXPECT_EQ(ctl.GetFieldText(2), u"z");
    ctl.MoveNext();
    EXPECT_EQ(ctl.FindText(u"FILEPATH", u"/l/it's.lbx"), 0);
    EXPECT_TRUE(ctl.IsEOF());

    ctl.MoveFirst();
    std::vector<int> indexes{42};
    EXPECT_EQ(ctl.CollectIndexes(u"FILEPATH", u"/l/IT'S.lbx", indexes), 2);
    EXPECT_EQ(indexes, (std::vector<int>{1, 3}));
    ASSERT_EQ(ctl.FindByVFileName(u"Y"), 1);
    EXPECT_EQ(ctl.GetFieldText(1), u"/l/other.lbx");

    CString path, name, title;
    EXPECT_EQ(ctl.GetFileInfo(u"z", u"lib\\a", path, name, title), 1);
    EXPECT_EQ(path, u"/l/IT'S.lbx");
    EXPECT_EQ(name, u"z");
    EXPECT_EQ(title, u"");
}

TEST_F(ContentsTest, FolderQuestionsFollowTheNameRule)
{
    OpenLibrary();
    Add(u"ContentsLibrary", 5, u"Ｐｒｉｃｅ.lbx", u"/l/price.lbx");
    struct Case {
        int (*ask)(vx::contents::CContentCtl&);
        int expected;
    } cases[] = {
        {[](auto& c) { return c.HasVFileName(u"price.LBX", u"lib\\a"); }, 1},
        {[](auto& c) { return c.HasVFileName(u"price.lbx", u"lib\\b"); }, 0},
        {[](auto& c) { return c.HasFilePath(u"/L/PRICE.lbx", u"lib\\a"); }, 1},
        {[](auto& c) { return c.HasVFileNameElsewhere(u"price.lbx", u"/l/price.lbx", u"lib\\a"); }, 0},
        {[](auto& c) { return c.HasVFileNameElsewhere(u"price.lbx", u"/l/other.lbx", u"lib\\a"); }, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ask(ctl), c.expected);
        EXPECT_FALSE(ctl.IsRecordsetOpen());
    }
}

TEST_F(ContentsTest, UniqueFileNamesNumberTheTitle)
{
    OpenLibrary();
    for (const char16_t* name : {u"name.ext", u"name[1].ext", u"name", u"name[1]", u"[1].x", u".x", u"Kép.jpeg"})
        Add(u"ContentsLibrary", 5, name);
    struct Case {
        const char16_t* title;
        const char16_t* extension;
        bool strip;
        const char16_t* expected;
    } cases[] = {
        {u"name.ext", u"ext", false, u"name[2].ext"},
        {u"NAME.EXT", u"ext", false, u"NAME[2].EXT"},
        {u"name.ext", u"ext", true, u"name[2]"},
        {u".x", u"x", true, u"[2].x"},
        {u"", u"jpeg", false, u"Kép"},
        {u"", u"JPEG", false, u"Kép"},
        {u"", u"txt", false, u"Szöveg"},
        {u"", u"zzz", false, u"Fájl"},
        {u"a\\b.lbx", u"lbx", false, u"ab.lbx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ctl.GetUniqueFileName(u"lib\\a", c.title, c.extension, c.strip), c.expected) << vx::ToUtf8(c.title);
    // Another folder has none of them.
    EXPECT_EQ(ctl.GetUniqueFileName(u"lib\\b", u"name.ext", u"ext", false), u"name.ext");
    // A title that is only an extension takes its number in front.
    Add(u"ContentsLibrary", 6, u".x");
    EXPECT_EQ(ctl.GetUniqueFileName(u"lib\\b", u".x", u"x", true), u"[1].x");
    // No folder: the cleaned title as it is.
    EXPECT_EQ(ctl.GetUniqueFileName(u"nowhere", u"name.ext", u"ext", false), u"name.ext");
}

TEST_F(ContentsTest, UniqueTitlesCompareTheWholeLibrary)
{
    OpenLibrary();
    const DATE when = 45000.5;
    ASSERT_EQ(ctl.OpenTable(u"ContentsLibrary", false), 1);
    struct Row {
        int folder;
        const char16_t* name;
        double time;
    } rows[] = {{5, u"ｔａｇ.lbx", when}, {6, u"same.lbx", when}, {6, u"other.lbx", when + 1}, {9, u"gone.lbx", 1}};
    for (const Row& row : rows) {
        vx::contents::ContentRecord r;
        r[0] = Variant::I4(row.folder);
        r[2] = Variant::Bstr(row.name);
        r[6] = Variant::Date(row.time);
        r[7] = Variant::Bool(false);
        ASSERT_EQ(ctl.AddRecord(r, true), 1);
    }
    ctl.CloseRecordset();
    struct Case {
        const char16_t* name;
        int folder;
        const char16_t* expected;
    } cases[] = {
        {u"tag.lbx", 5, u"tag[1].lbx"},     // full width is half width, in its own folder
        {u"same.lbx", 5, u"same.lbx"},      // same file elsewhere: the same time
        {u"other.lbx", 5, u"other[1].lbx"}, // another file of that name elsewhere
        {u"gone.lbx", 5, u"gone.lbx"},      // only in the deleted contents
        {u"new", 5, u"new"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ctl.GetUniqueTitle(c.name, c.folder, when), c.expected) << vx::ToUtf8(c.name);
    // The table stays open for the record to be added.
    EXPECT_TRUE(ctl.IsRecordsetOpen());
    EXPECT_EQ(ctl.GetFilter(), u"");
}

// The name, path and record questions are answered from what the table held when first asked,
// kept in step with this object's writes: each answer must still be the file's own after a write
// of ours, another program's, a write past the store's own calls, and a rolled-back change.
TEST_F(ContentsTest, NameAndPathAnswersFollowEveryWriteOfTheFile)
{
    OpenLibrary();
    Add(u"ContentsLibrary", 5, u"a.lbx", u"/l/a.lbx");
    auto unique = [&] { return ctl.GetUniqueFileName(u"lib\\a", u"a.lbx", u"lbx", false); };
    EXPECT_EQ(unique(), u"a[1].lbx");
    EXPECT_EQ(ctl.HasFilePath(u"/L/B.lbx", u"lib\\a"), 0);

    // Ours, through the store.
    Add(u"ContentsLibrary", 5, u"A[1].LBX", u"/l/b.lbx");
    EXPECT_EQ(unique(), u"a[2].lbx");
    EXPECT_EQ(ctl.HasFilePath(u"/L/B.lbx", u"lib\\a"), 1);
    EXPECT_EQ(ctl.FindFilePathIndexes(u"ContentsLibrary", u"/L/B.LBX").size(), 1u);

    // Another program's, committed on a connection of its own.
    Sql(Index(), "INSERT INTO ContentsLibrary (FOLDERID, FILEPATH, VFILENAME) VALUES (5, '/l/c.lbx', 'a[2].lbx')");
    EXPECT_EQ(unique(), u"a[3].lbx");
    const int other = ctl.FindRecordIndex(u"lib\\a", u"A[2].lbx");
    EXPECT_GT(other, 0);

    // A record renamed and one moved through the recordset.
    ASSERT_EQ(ctl.OpenTableAt(u"ContentsLibrary", other), 1);
    Variant renamed = Variant::Bstr(u"z.lbx");
    ASSERT_EQ(ctl.SetFieldValue(vx::data::kContentsVFileName, renamed), 1);
    ASSERT_EQ(ctl.Update(), 1);
    ctl.CloseRecordset();
    EXPECT_EQ(unique(), u"a[2].lbx");
    EXPECT_EQ(ctl.FindRecordIndex(u"lib\\a", u"Z.LBX"), other);
    ASSERT_EQ(ctl.OpenTableAt(u"ContentsLibrary", other), 1);
    Variant moved = Variant::I4(6);
    ASSERT_EQ(ctl.SetFieldValue(vx::data::kContentsFolderId, moved), 1);
    ASSERT_EQ(ctl.Update(), 1);
    ctl.CloseRecordset();
    EXPECT_EQ(ctl.FindRecordIndex(u"lib\\a", u"z.lbx"), -1);
    EXPECT_EQ(ctl.FindRecordIndex(u"lib\\b", u"z.lbx"), other);

    // A write past the store's calls, on its own connection.
    ASSERT_EQ(ctl.OpenFolder(u"lib\\a", false), 1);
    ASSERT_EQ(ctl.FindByVFileName(u"a[1].lbx"), 1);
    ctl.GetRecordset()->Delete();
    ctl.CloseRecordset();
    EXPECT_EQ(unique(), u"a[1].lbx");
    EXPECT_EQ(ctl.HasFilePath(u"/l/b.lbx", u"lib\\a"), 0);

    // A change rolled back leaves the name free.
    ASSERT_EQ(ctl.BeginTrans(), 1);
    Add(u"ContentsLibrary", 5, u"a[1].lbx", u"/l/d.lbx");
    EXPECT_EQ(unique(), u"a[2].lbx");
    ASSERT_EQ(ctl.RollbackTrans(), 1);
    EXPECT_EQ(unique(), u"a[1].lbx");
    EXPECT_TRUE(ctl.FindFilePathIndexes(u"ContentsLibrary", u"/l/d.lbx").empty());

    // A folder table rewritten keeps the answers; another program's record after it is seen.
    ASSERT_TRUE(ctl.TableExists(u"FolderLibrary") || ctl.CreateFolderLibraryTable());
    ASSERT_EQ(ctl.ReplaceFolderRows(u"FolderLibrary", {{u"lib", 0, 0, 1}, {u"lib\\a", 0, 0, 5}}), 1);
    EXPECT_EQ(unique(), u"a[1].lbx");
    Sql(Index(), "INSERT INTO ContentsLibrary (FOLDERID, FILEPATH, VFILENAME) VALUES (5, '/l/e.lbx', 'A[1].lbx')");
    EXPECT_EQ(unique(), u"a[2].lbx");

    // Every answer is the folder's own when read again from the file.
    vx::contents::CContentCtl fresh;
    fresh.SetFolders(&folders);
    ASSERT_EQ(fresh.OpenContentsDatabase(Wide(dir.path())), 1);
    fresh.WaitForBackup();
    EXPECT_EQ(fresh.GetUniqueFileName(u"lib\\a", u"a.lbx", u"lbx", false), unique());
    EXPECT_EQ(fresh.FindRecordIndex(u"lib\\b", u"z.lbx"), other);
}

} // namespace
} // namespace vx::test
