// The label list: its path, the file and table made when missing, the older list offered and
// imported, and the notice to the other running editors.
#include "dbwindow_env.h"

#include "vx/base/file.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/labellist.h"

namespace dbwtest {
namespace {

// Kinds handed to Record, in order of arrival. It is a global because the broadcast hook is a
// plain function that carries no fixture pointer; SetUp empties it so that one test's kinds don't
// count in the next.
std::vector<int> g_broadcast;
void Record(int kind) { g_broadcast.push_back(kind); }

class LabelListTest : public DBWindowTest {
protected:
    // The language id ends up in the list's file name in decimal: 0x040E is 1038, hence
    // VxLabel1038.idx. The hook goes in after the base set-up, and TearDown takes it out before
    // the base tear-down.
    void SetUp() override
    {
        DBWindowTest::SetUp();
        vx::dbwindow::SetResourceLanguageId(0x040E);
        g_broadcast.clear();
        vx::dbwindow::SetLabelListBroadcast(&Record);
    }
    void TearDown() override
    {
        vx::dbwindow::SetLabelListBroadcast(nullptr);
        DBWindowTest::TearDown();
    }
    // The older version's list: the ten fields and [INDEX], one column fewer than today's.
    std::string OldList(int extraColumns = 0)
    {
        const std::string folder = dir_ / "data/vellix/Vellix Editor/4.1";
        vx::CreateFolderTree(std::string_view(folder));
        const std::string path = folder + "/VxLabel.idx";
        std::string columns = "[Dátum] DATETIME, [Cím] TEXT, [Szövegtest] TEXT, [Kód] TEXT, [Memo1] TEXT, [Memo2] TEXT, "
                              "[Memo3] TEXT, [Memo4] TEXT, [Memo5] TEXT, [Memo6] TEXT, [INDEX] INTEGER PRIMARY KEY";
        // Extra columns spoil the shape on purpose: without them the table has 11 columns, and
        // OldList(2) makes 13.
        for (int i = 0; i < extraColumns; ++i)
            columns += ", [X" + std::to_string(i) + "] TEXT";
        // The row leaves [INDEX] out, so SQLite numbers it itself; the code and memo fields stay
        // NULL.
        Sql(path, "CREATE TABLE LabelList (" + columns + ");"
                  "INSERT INTO LabelList ([Dátum], [Cím], [Szövegtest]) VALUES ('2020-01-02 00:00:00', 'Old', 'Body');");
        return path;
    }
};

TEST_F(LabelListTest, AMissingListIsMadeWithFolderFileAndTable)
{
    const CString path = vx::dbwindow::GetLabelListPath();
    EXPECT_EQ(N(path), dir_ / "data/vellix/Vellix Editor/4.2/VxLabel1038.idx");
    CDBDocEx doc;
    ASSERT_TRUE(doc.OpenDatabaseFile(path, TRUE));
    ASSERT_TRUE(doc.OpenMergeTable(TRUE));
    EXPECT_TRUE(doc.IsLabelListMode());
    EXPECT_FALSE(doc.CanEdit());
    CString name;
    EXPECT_TRUE(doc.GetDataFileName(name));
    EXPECT_EQ(N(name), "Címkelista");
    EXPECT_EQ(N(doc.m_strTableName), "LabelList");
    // The ten fields and the two working columns.
    CDBCtl* ctl = doc.GetDBCtl();
    // Positions count from 0: the ten fields are 0 to 9, [INDEX] is 10 and [Temporary] is 11.
    ASSERT_EQ(ctl->GetFieldCount(), 12);
    EXPECT_EQ(N(ctl->GetFieldName(0)), "Dátum");
    EXPECT_EQ(ctl->GetFieldType(0), 7);
    EXPECT_EQ(N(ctl->GetFieldName(9)), "Memo6");
    EXPECT_EQ(ctl->GetFieldType(9), 203);
    EXPECT_EQ(N(ctl->GetFieldName(10)), "INDEX");
    EXPECT_EQ(N(ctl->GetFieldName(11)), "Temporary");
    // Other language builds name their own list.
    vx::dbwindow::SetResourceLanguageId(0x0409);
    // 0x0409 is 1033 in decimal.
    EXPECT_EQ(N(vx::dbwindow::FileNamePart(vx::dbwindow::GetLabelListPath())), "VxLabel1033.idx");
}

TEST_F(LabelListTest, ADatabaseWithoutTheTableGetsIt)
{
    const std::string db = People("list.idx");
    CDBDocEx doc;
    ASSERT_TRUE(doc.OpenDatabaseFile(U(db), TRUE));
    ASSERT_TRUE(doc.OpenMergeTable(TRUE));
    EXPECT_EQ(doc.GetRecordCount(), 0);
    doc.GetDBCtl()->CloseConnection();
    // The three people are still there: the list's table was added beside theirs, not in place of
    // it.
    EXPECT_EQ(SqlText(db, "SELECT COUNT(*) FROM People"), "3");
}

TEST_F(LabelListTest, TheOlderListIsAskedForUntilAnswered)
{
    // The older list has to be on disk before the first open, since opening the file is what
    // brings up the question.
    OldList();
    const CString path = vx::dbwindow::GetLabelListPath();
    {
        // Cancel: nothing imported, asked again next time.
        ScriptBoxes({IDCANCEL});
        CDBDocEx doc;
        ASSERT_TRUE(doc.OpenDatabaseFile(path, TRUE));
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Importálja a címkelistát a Vellix Editor 4.1. verziójából?"});
        ASSERT_TRUE(doc.OpenMergeTable(TRUE));
        EXPECT_EQ(doc.GetRecordCount(), 0);
    }
    {
        ScriptBoxes({IDYES});
        CDBDocEx doc;
        ASSERT_TRUE(doc.OpenDatabaseFile(path, TRUE));
        EXPECT_EQ(Boxes().size(), 1u);
        // After Yes the table is already open when OpenDatabaseFile returns, so this block needs
        // no OpenMergeTable, unlike the cancelled one.
        ASSERT_TRUE(doc.IsTableOpen());
        EXPECT_EQ(doc.GetRecordCount(), 1);
        // Exactly one notice of kind 1 in the whole test so far, so the cancelled open sent none.
        EXPECT_EQ(g_broadcast, std::vector<int>{1});
        doc.GetDBCtl()->CloseConnection();
        // The title goes before the body; the row is temporary.
        EXPECT_EQ(SqlText(N(path), "SELECT [Cím], [Szövegtest], [Temporary] FROM LabelList"), "Old|Old\r\nBody|1");
    }
    {
        // Answered: never asked again.
        ScriptBoxes({});
        CDBDocEx doc;
        ASSERT_TRUE(doc.OpenDatabaseFile(path, TRUE));
        EXPECT_TRUE(Boxes().empty());
    }
}

TEST_F(LabelListTest, AnOlderListOfTheWrongShapeIsRefused)
{
    const std::string old = OldList(2);
    const CString path = vx::dbwindow::GetLabelListPath();
    CDBDocEx doc;
    // No gets past the question at opening without importing, so that the import can be called
    // directly below.
    ScriptBoxes({IDNO});
    ASSERT_TRUE(doc.OpenDatabaseFile(path, TRUE));
    ASSERT_TRUE(doc.OpenMergeTable(TRUE));
    // One record of the list's own: the count of 1 after the refusal shows that nothing was added
    // and nothing was wiped.
    ASSERT_TRUE(doc.GetDBCtl()->AddEmptyRecord());
    doc.GetDBCtl()->Requery();
    ScriptBoxes({});
    EXPECT_FALSE(doc.ImportOldLabelList(U(old)));
    EXPECT_EQ(Boxes(), std::vector<std::string>{old + " formátuma hibás."});
    EXPECT_EQ(doc.GetRecordCount(), 1);
    EXPECT_TRUE(g_broadcast.empty());
    // Outside label-list mode nothing is imported.
    CDBDocEx other;
    EXPECT_FALSE(other.ImportOldLabelList(U(old)));
}

TEST_F(LabelListTest, OnlySomeChangesReachTheOtherEditors)
{
    CDBDocEx doc;
    // The document is never opened, so the choice rests on the kind alone: 0, 3, 4 and 7 are
    // dropped, the others pass in the order they were sent.
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7})
        doc.NotifyLabelListChanged(kind);
    EXPECT_EQ(g_broadcast, (std::vector<int>{1, 2, 5, 6}));
}

} // namespace
} // namespace dbwtest
