// The binding's own record source with no database window anywhere: merges from a CSV file,
// a SQLite table and handed-over records, the connect-mode question and the editable copy
// through the prompts, and what a window showing the source hears of it.
#include "fixture.h"

#include "vx/merge/dbmerge.h"
#include "vx/merge/dbsource.h"

#include <functional>

namespace mergetest {
namespace {

// The questions as a user answers them, with what was asked.
class Answers : public IVxDBPrompts {
public:
    // Registers itself for as long as it lives. The destructor sets the prompts to null instead of
    // restoring earlier ones, so two of these must not overlap.
    Answers() { vx::SetDBPrompts(this); }
    ~Answers() override { vx::SetDBPrompts(nullptr); }
    BOOL AskPassword(CString&) override { return FALSE; }
    BOOL AskQueryParameter(const CString&, CString&) override { return FALSE; }
    // Logs the question as path, space, mode number, then gives the prepared answer. The tests use
    // 0 for the file itself, 1 for read-only, 2 for an editable copy and -1 for cancel.
    int ChooseConnectMode(const CString& path, BYTE openMode) override
    {
        // to_string promotes the BYTE to an integer, so mode 0 is logged as the digit 0 and not as
        // a zero character.
        asked.push_back(N(path) + " " + std::to_string(openMode));
        return mode;
    }
    // An empty copy plays the user who backs out: the target is set to empty text and the answer
    // is FALSE.
    BOOL AskCopyTarget(const CString&, CString& target) override
    {
        target = U(copy);
        return !copy.empty();
    }
    int mode = 1;
    std::string copy;
    std::vector<std::string> asked;
};

// A window's view of the source: what it heard.
class Watcher : public IVxDBSourceObserver {
public:
    // Registers here and unregisters in the destructor, so the source must outlive the watcher.
    explicit Watcher(CDBSource& s) : source(s) { source.AddObserver(this); }
    ~Watcher() override { source.RemoveObserver(this); }
    CDBSource* GetRecordSource() const override { return &source; }
    void OnSourceWillOpenTable() override { heard += "will-open "; }
    // Asks the source for its table name during the call, so the name must already be set when
    // observers are told. Each entry ends in a space, which the expected strings include.
    void OnSourceTableOpened() override { heard += "opened:" + N(source.GetTableName()) + " "; }
    CDBSource& source;
    std::string heard;
};

class RecordSourceTest : public MergeTest {
protected:
    // Binds the merge to a table of the file, as a label read from a file holds it.
    void Bind(CDBMerge& merge, const std::string& path, const char16_t* table)
    {
        // Path and table go both into a list entry, which the store takes over by move, and into
        // the store's own fields. OpenDatabase must be called afterwards, as nothing is opened
        // here.
        auto list = std::make_unique<CDBMergeList>();
        list->m_path = U(path);
        list->m_table = table;
        merge.m_store.m_lists.push_back(std::move(list));
        merge.m_store.m_strDatabasePath = U(path);
        merge.m_store.m_strMergeTable = table;
        merge.m_store.m_nMergeTableType = VX_DB_TABLE_TABLE;
    }
    // The text of the named field in every record of the whole range, "|" between them.
    static std::string Merged(CDBMerge& merge, const char16_t* name)
    {
        // Walks the range the way printing does: begin, go to the start, read and step, end. Every
        // test compares its result as one string, so order and number of records are checked
        // together.
        CDBMergeField field(name, 202);
        field.m_name = name;
        std::string out;
        // A range that cannot start gives a text no record holds, which keeps it apart from a
        // range with empty values.
        if (!merge.BeginPrintRange(3, 0, 0) || !merge.MoveToRangeStart())
            return "(no range)";
        // The loop tests at the bottom because MoveToRangeStart already stands on the first
        // record; testing first would skip it.
        do {
            CString text;
            merge.GetFieldText(text, &field, 0, 1);
            // The bar is added only once out holds text, so empty values at the start leave no
            // mark.
            out += (out.empty() ? "" : "|") + N(text);
        } while (merge.MoveNextInRange());
        merge.EndPrintRange();
        return out;
    }
};

TEST_F(RecordSourceTest, EverySourceMergesItsRecordsWithoutADatabaseWindow)
{
    struct Case {
        const char* what;
        // Fills and opens the merge that the loop hands in, and returns whether it is ready to be
        // read.
        std::function<bool(CDBMergeEx&)> open;
        const char16_t* field;
        const char* merged;
        int kind;
    } cases[] = {
        {"a UTF-8 CSV file without byte-order mark",
         [this](CDBMergeEx& m) {
             const std::string csv = dir_ / "people.csv";
             // With no mark at the front, Győr comes out right only if the bytes are recognized as
             // UTF-8.
             vx::test::WriteAll(csv, "Name,City\nÁrpád,Győr\nBéla,Pécs\nCili,Eger\n");
             Bind(m, csv, u"people#csv");
             // The null first argument stands for the absent database window; GetDBDoc must still
             // be null after opening.
             return m.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE) != FALSE;
         },
         u"City", "Győr|Pécs|Eger", 0},
        {"a SQLite table",
         [this](CDBMergeEx& m) {
             Bind(m, People(), u"People");
             return m.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE) != FALSE;
         },
         u"Name", "Anna|Béla|it's me|Dóra", 0},
        {"handed-over records",
         [](CDBMergeEx& m) {
             for (const char16_t* title : {u"Első", u"Második"}) {
                 CStringArray memos;
                 // The title passed here is what the merge returns under the field name Cím.
                 // Nothing is bound or opened for these records.
                 m.AddAddinRecord(45000.0, title, u"body", u"code", memos);
             }
             m.SetSourceKind(2);
             return true;
         },
         u"Cím", "Első|Második", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new merge for each row, so no records or source kind carry over from the row before.
        CDBMergeEx merge;
        ASSERT_TRUE(c.open(merge));
        EXPECT_EQ(merge.GetDBDoc(), nullptr);
        EXPECT_EQ(merge.GetSourceKind(), c.kind);
        EXPECT_EQ(Merged(merge, c.field), c.merged);
        // The range leaves the first record current, and merges again the same.
        EXPECT_EQ(merge.GetCurrentPosition(), 1);
        EXPECT_EQ(Merged(merge, c.field), c.merged);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecordSourceTest, TheConnectModeQuestionGoesThroughThePrompts)
{
    struct Case {
        const char* what;
        bool prompts;
        int answer;
        BOOL opened;
        // Not looked at in the cancelled row, where there is no source to ask.
        BOOL readOnly;
    } cases[] = {
        {"no prompts: read-only", false, 0, TRUE, TRUE},
        {"the file itself", true, 0, TRUE, FALSE},
        {"read-only", true, 1, TRUE, TRUE},
        {"cancelled", true, -1, FALSE, TRUE},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the merge, so the prompts go away after it. In the first row the pointer
        // is null and no prompts are registered at all.
        std::unique_ptr<Answers> answers(c.prompts ? new Answers : nullptr);
        if (answers)
            answers->mode = c.answer;
        // Each row gets its own file, p1.mdb to p4.mdb, so an earlier row's connection cannot
        // affect it.
        const std::string db = People("p" + std::to_string(++n) + ".mdb");
        CDBMergeEx merge;
        Bind(merge, db, u"People");
        // Mode 0 is the one that makes the binding ask, and it is passed on to the question: the
        // log reads the path followed by 0.
        merge.m_store.m_byOpenMode = 0;
        EXPECT_EQ(merge.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE), c.opened);
        if (answers) {
            // Comparing the whole list also proves that the question came just once.
            EXPECT_EQ(answers->asked, std::vector<std::string>{db + " 0"});
        }
        // A cancelled question leaves the binding unopened and cleared.
        EXPECT_EQ(merge.IsFieldListEmpty(), !c.opened);
        if (c.opened) {
            ASSERT_NE(merge.GetSource(), nullptr);
            EXPECT_EQ(merge.GetSource()->GetDBCtl()->IsReadOnly(), c.readOnly);
            EXPECT_EQ(merge.GetRecordCount(), 4);
        } else {
            EXPECT_EQ(merge.GetSource(), nullptr);
        }
    }
}

TEST_F(RecordSourceTest, AnEditableCopyIsMadeWhereThePromptsSayAndTheBindingWorksOnIt)
{
    Answers answers;
    answers.mode = 2;
    const std::string db = People();
    answers.copy = dir_ / "copy.mdb";
    CDBMergeEx merge;
    Bind(merge, db, u"People");
    ASSERT_TRUE(merge.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE));
    // The copy is the same byte for byte, and it is compared before anything is edited.
    EXPECT_EQ(vx::test::ReadAll(answers.copy), vx::test::ReadAll(db));
    CString path;
    merge.GetDatabasePath(path);
    // The binding now points at the copy, so later edits go there and leave the first file as it
    // was.
    EXPECT_EQ(N(path), answers.copy);
    EXPECT_FALSE(merge.GetSource()->GetDBCtl()->IsReadOnly());
    // No target named: nothing is connected, nothing written.
    answers.copy.clear();
    // A second binding, because the first one already has its source open.
    CDBMergeEx other;
    Bind(other, db, u"People");
    EXPECT_FALSE(other.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE));
    EXPECT_EQ(other.GetSource(), nullptr);
}

TEST_F(RecordSourceTest, AWindowShowingTheSourceHearsItsSortsAndReopens)
{
    const std::string csv = dir_ / "names.csv";
    vx::test::WriteAll(csv, "Name\nBéla\nAnna\nCili\n");
    CDBMergeEx merge;
    Bind(merge, csv, u"names#csv");
    ASSERT_TRUE(merge.OpenDatabase(nullptr, 1, 0, u"", u"", u"", TRUE));
    CDBSource& source = *merge.GetSource();
    // Declared after the merge that owns the source, so it is destroyed and unregistered first.
    Watcher window(source);
    ASSERT_TRUE(source.SortByField(0, TRUE));
    EXPECT_EQ(window.heard, "will-open opened:names#csv ");
    // TRUE sorts downwards: the file order Béla, Anna, Cili becomes Cili, Béla, Anna. The merge
    // reads the same source, so it follows the sort.
    EXPECT_EQ(Merged(merge, u"Name"), "Cili|Béla|Anna");
    window.heard.clear();
    ASSERT_TRUE(merge.ReopenDatabase(nullptr, TRUE));
    EXPECT_EQ(window.heard, "will-open opened:names#csv ");
    // Reopening drops the sort and returns to the order of the file.
    EXPECT_EQ(Merged(merge, u"Name"), "Béla|Anna|Cili");
    // A window that went hears nothing more.
    source.RemoveObserver(&window);
    window.heard.clear();
    ASSERT_TRUE(source.ReapplySort());
    EXPECT_EQ(window.heard, "");
    // Registers again so that the destructor's RemoveObserver has an entry to remove.
    source.AddObserver(&window);
}

} // namespace
} // namespace mergetest
