// Recordsets that read on demand behave as those that read the table whole, and read only the
// rows of a keyed filter and the byte values asked for.
#include "fixture.h"

namespace vx::data::test {
namespace {

// Five rows under the key (k, name), so one value of k can cover several rows: 'a' and 'e' share
// 1, 'b' and 'c' share 2. The tests read through c_ and change the file behind it with Sql on
// path_.
class OnDemandTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        path_ = dir_ / "t.db";
        Sql(path_, "CREATE TABLE t (k INTEGER, name VARCHAR(20) COLLATE NOCASE, pic BLOB, n INTEGER, "
                   "PRIMARY KEY (k, name));"
                   "INSERT INTO t VALUES (2, 'b', x'0102', 30), (1, 'a', NULL, 20), (2, 'c', x'03', 10), "
                   "(3, 'd', x'04', 40), (1, 'e', x'05', 50);");
        c_ = OpenFile(path_, 19);
    }
    RecordsetPtr Open(bool onDemand, std::u16string_view sql = u"SELECT * FROM [t] ORDER BY [n]")
    {
        auto rs = Recordset::Create();
        // Set while the recordset is still closed, so that Open already finds it.
        if (onDemand)
            rs->GetProperties().Set(Recordset::kReadOnDemand, Variant::Bool(true));
        rs->Open(sql, c_, adOpenKeyset, adLockOptimistic, adCmdText);
        return rs;
    }
    std::string path_;
    ConnectionPtr c_;
};

// The same steps on both kinds of recordset give the same records.
TEST_F(OnDemandTest, FiltersSortsFindsAndClonesAsAWholeRead)
{
    using Step = std::function<std::string(Recordset&)>;
    // The steps build on one another: filter and sort stay as the step before left them, so the
    // order matters. "pictures" reads under [k] = '2', and "clone" follows the sort.
    const std::vector<std::pair<const char*, Step>> steps = {
        {"open", [](Recordset& r) { return Values(r, u"name"); }},
        {"count", [](Recordset& r) { return std::to_string(r.GetRecordCount()); }},
        {"keyed", [](Recordset& r) { r.PutFilter(u"[k] = '2'"); return Values(r, u"name"); }},
        {"pictures", [](Recordset& r) { return Values(r, u"pic"); }},
        {"two keys", [](Recordset& r) { r.PutFilter(u"[k]=1 OR [k]=3"); return Values(r, u"name"); }},
        {"not keyed", [](Recordset& r) { r.PutFilter(u"[n] > 25"); return Values(r, u"name"); }},
        {"keyed again", [](Recordset& r) { r.PutFilter(u"[k] = 1"); return Values(r, u"name"); }},
        {"sort", [](Recordset& r) { r.PutSort(u"[name] DESC"); return Values(r, u"name"); }},
        {"clone", [](Recordset& r) { return Values(*r.Clone(), u"name"); }},
        {"cleared", [](Recordset& r) { r.PutFilter(u""); return Values(r, u"name"); }},
        {"find", [](Recordset& r) {
             r.MoveFirst();
             // This search may stop at 'a', the one row without a picture and the last under
             // [name] DESC, or run off the end. Either way 'c' then lies behind the cursor, hence
             // the second MoveFirst.
             r.Find(u"pic = NULL");
             r.MoveFirst();
             r.Find(u"name = 'C'");
             return Values(r, u"n") + "@" + vx::ToUtf8(r.GetFields().Item(u"name").GetValue().AsString());
         }},
        {"blob filter", [](Recordset& r) { r.PutFilter(u"[pic] IS NULL"); return Values(r, u"name"); }},
    };
    // Through the key's index, then through an index that holds every column but the bytes.
    for (const char* index : {"", "CREATE INDEX cover ON t (k, n, name);"}) {
        if (*index) {
            // The index is made between two connections, so the second pass starts on one opened
            // with the index in place.
            c_->Close();
            Sql(path_, index);
            c_ = OpenFile(path_, 19);
        }
        auto whole = Open(false);
        auto demand = Open(true);
        for (const auto& [name, step] : steps) {
            // Fresh strings for each step: one that fails on both recordsets leaves both empty,
            // and the error codes decide.
            std::string a, b;
            HRESULT ea = ErrorOf([&] { a = step(*whole); });
            HRESULT eb = ErrorOf([&] { b = step(*demand); });
            EXPECT_EQ(ea, eb) << name << " " << index;
            EXPECT_EQ(a, b) << name << " " << index;
        }
    }
}

TEST_F(OnDemandTest, EditsAndRollbackKeepTheValuesLeftInTheFile)
{
    auto rs = Open(true);
    rs->PutFilter(u"[k] = 2");
    // By [n] the two are 'c' (10) and 'b' (30); the edits below count on 'c' being current.
    ASSERT_EQ(rs->GetRecordCount(), 2);
    c_->BeginTrans();
    rs->GetFields().Item(u"n").PutValue(Variant::I4(99));
    rs->Update();
    // Only [n] was written, so the picture x'03' must still come through after the update.
    EXPECT_EQ(rs->GetFields().Item(u"pic").GetValue().AsBytes(), (std::vector<std::uint8_t>{3}));
    rs->MoveNext();
    rs->Delete();
    rs->AddNew(Variant::Bstr(u"k"), Variant::I4(2));
    // Takes back the changed number, the deleted 'b' and the row added with nothing but [k].
    c_->RollbackTrans();
    rs->Requery();
    EXPECT_EQ(Values(*rs, u"n"), "10|30");
    rs->MoveFirst();
    EXPECT_EQ(rs->GetFields().Item(u"pic").GetValue().AsBytes(), (std::vector<std::uint8_t>{3}));
    // 20 + 30 + 10 + 40 + 50 = 150 over the five first rows, so nothing of the transaction is
    // left.
    EXPECT_EQ(SqlText(path_, "SELECT count(*), sum(n) FROM t"), "5|150");
}

TEST_F(OnDemandTest, OnlyTheKeyedRowsAndTheAskedBytesAreRead)
{
    auto rs = Open(true);
    rs->PutFilter(u"[k] = '1'");
    ASSERT_EQ(Values(*rs, u"name"), "a|e");
    // Rows of other keys written meanwhile were never read; the pictures are read when asked.
    Sql(path_, "UPDATE t SET name = 'changed' WHERE k = 3; UPDATE t SET pic = x'FF' WHERE name = 'e';");
    rs->MoveLast();
    // 'e' has the greater [n] of the two, so MoveLast stands on it; 0xFF instead of 5 shows that
    // the bytes were fetched after the UPDATE.
    EXPECT_EQ(rs->GetFields().Item(u"pic").GetValue().AsBytes(), (std::vector<std::uint8_t>{0xFF}));
    rs->PutFilter(u"[k] = 3");
    EXPECT_EQ(Values(*rs, u"name"), "changed");
    // A whole read is still the table at the moment it was read.
    auto whole = Open(false);
    Sql(path_, "UPDATE t SET pic = x'EE' WHERE name = 'e';");
    whole->PutFilter(u"[name] = 'e'");
    EXPECT_EQ(whole->GetFields().Item(u"pic").GetValue().AsBytes(), (std::vector<std::uint8_t>{0xFF}));
}

TEST_F(OnDemandTest, ErrorsOfTheOpenStayAtTheOpen)
{
    EXPECT_EQ(ErrorOf([&] { Open(true, u"SELECT * FROM [missing]"); }), DB_E_NOTABLE);
    // Compared with the whole read and not with a fixed code: reading on demand must not change
    // which error a bad sort column gives.
    EXPECT_EQ(ErrorOf([&] { Open(true, u"SELECT * FROM [t] ORDER BY [nothere]"); }),
              ErrorOf([&] { Open(false, u"SELECT * FROM [t] ORDER BY [nothere]"); }));
    auto rs = Open(true);
    EXPECT_EQ(ErrorOf([&] { rs->PutFilter(u"[k] = = 1"); }), adErrInvalidArgument);
    // The refused criteria hide nothing.
    EXPECT_EQ(rs->GetRecordCount(), 5);
}

} // namespace
} // namespace vx::data::test
