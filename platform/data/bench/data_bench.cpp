// Prints, for a table of 100,000 rows read as CSV and from SQLite, the time per row to open
// and walk it, and the time to sort, filter and find in it. The goals: under 10 us per row,
// under 0.5 s for each of the others.
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/locale.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/recordset.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace vx::data;

namespace {

constexpr int kRows = 100000;

// Wall time from the steady clock, which setting the system clock can't move. Everything f does
// counts, so a caller keeps any set-up it doesn't want timed outside the lambda.
double Seconds(const std::function<void()>& f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// 7919 shares no factor with 100,000, so each i below kRows gets a name of its own, in scattered
// order: 1 gives "Name 7919", 13 gives "Name 2947". The sort therefore has real work to do. The
// largest product, 99,999 * 7919, is about 792 million and still fits an int; a much larger kRows
// would overflow it.
std::string Name(int i) { return "Name " + std::to_string((i * 7919) % kRows); }

void MakeCsv(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "Id,Name,City,Qty,Price\r\n";
    for (int i = 0; i < kRows; ++i)
        out << i << "," << Name(i) << ",City " << (i % 97) << "," << (i % 1000) << "," << (i % 500) * 0.25 << "\r\n";
}

// Writes the same values as MakeCsv, so the two runs differ only in where the rows come from. The
// BEGIN here and the COMMIT at the end put all the inserts in one transaction instead of one for
// each row.
void MakeSqlite(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t (Id INTEGER PRIMARY KEY, Name VARCHAR(50), City VARCHAR(50), Qty INTEGER, Price DOUBLE);"
                     "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
    for (int i = 0; i < kRows; ++i) {
        std::string name = Name(i), city = "City " + std::to_string(i % 97);
        sqlite3_bind_int(st, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy the text, as name and city die at the end of each
        // pass.
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, city.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 4, i % 1000);
        sqlite3_bind_double(st, 5, (i % 500) * 0.25);
        sqlite3_step(st);
        // A statement that has been stepped must be reset before it takes new bindings.
        sqlite3_reset(st);
    }
    // Finalized before the close, since sqlite3_close refuses a connection that still has
    // statements.
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Both seconds and goal are totals for the table, even with perRow, which only changes how they
// print: 0.5 s against a goal of 1 s shows as 5 us against 10 us.
bool Report(const char* what, double seconds, double goal, bool perRow)
{
    bool ok = seconds <= goal;
    if (perRow)
        std::printf("  %-22s %8.2f us/row  (goal %.0f us)  %s\n", what, seconds * 1e6 / kRows, goal * 1e6 / kRows, ok ? "ok" : "SLOW");
    else
        std::printf("  %-22s %8.3f s       (goal %.1f s)   %s\n", what, seconds, goal, ok ? "ok" : "SLOW");
    return ok;
}

bool Run(const char* label, const std::u16string& connectionString, const std::u16string& table)
{
    std::printf("%s, %d rows\n", label, kRows);
    auto conn = Connection::Create();
    conn->Open(connectionString);
    RecordsetPtr rs;
    long walked = 0;
    double open = Seconds([&] {
        // Assigned to the outer rs, because the walk, sort, filter and find below all use this one
        // recordset.
        rs = Recordset::Create();
        rs->Open(u"SELECT * FROM [" + table + u"]", conn, adOpenStatic, adLockReadOnly, adCmdText);
    });
    double walk = Seconds([&] {
        Fields& f = rs->GetFields();
        while (!rs->GetEOF()) {
            // Items count from 0, so these are Name and Qty.
            Variant a = f.Item(1).GetValue();
            Variant b = f.Item(3).GetValue();
            walked += a.IsNull() ? 0 : 1;
            (void)b;
            rs->MoveNext();
        }
    });
    // No name is null, so a full walk counts exactly kRows; a short one fails the run however fast
    // it was. The &= below doesn't short-circuit, so a slow step doesn't keep the later ones from
    // running.
    bool ok = walked == kRows;
    ok &= Report("open", open, 10e-6 * kRows, true);
    ok &= Report("walk", walk, 10e-6 * kRows, true);
    ok &= Report("sort (2 keys)", Seconds([&] { rs->PutSort(u"[Name] DESC, [Qty] ASC"); }), 0.5, false);
    ok &= Report("filter (LIKE)", Seconds([&] { rs->PutFilter(u"[City] LIKE '*7*' AND [Qty] > 100"); }), 0.5, false);
    // The filter goes first, so that the search isn't limited to the rows it let through.
    rs->PutFilter(long(adFilterNone));
    ok &= Report("find (no match)", Seconds([&] { rs->Find(u"[Name] = 'nobody'"); }), 0.5, false);
    // No row is named "nobody", so the search must end at EOF.
    if (!rs->GetEOF())
        ok = false;
    return ok;
}

} // namespace

int main()
{
    vx::SetUserLocale("en_US");
    std::string dir = vx::UserTempFolder() + "/data-bench-XXXXXX";
    // mkdtemp writes the folder's real name over the X's in dir, so the paths below must be built
    // after it.
    if (!mkdtemp(dir.data()))
        return 2;
    MakeCsv(dir + "/big.csv");
    MakeSqlite(dir + "/big.idx");
    bool ok = true;
    // A ComError skips whatever runs are left but still reaches the removal of the folder. The
    // exit code is 1 for an error, a wrong result or a missed goal, and 2 if there was no folder
    // to work in.
    try {
        ok &= Run("CSV", u" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + vx::FromUtf8(dir) +
                             u"/;Extended Properties=\"Text;HDR=YES;MaxScanRows=0;IMEX=1\"",
                  u"big#csv");
        ok &= Run("SQLite", u" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + vx::FromUtf8(dir) + u"/big.idx", u"t");
    } catch (const ComError& e) {
        std::printf("failed: %s\n", e.what());
        ok = false;
    }
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
