// Real files for the data tests: SQLite databases made with SQLite itself and text files
// written byte for byte.
#pragma once

#include "vx/base/codepage.h"
#include "vx/base/locale.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/recordset.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

namespace vx::data::test {

inline void Sql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

inline std::string SqlText(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::string out;
    sqlite3_exec(
        db, sql.c_str(),
        [](void* p, int n, char** v, char**) {
            auto* s = static_cast<std::string*>(p);
            for (int i = 0; i < n; ++i)
                *s += std::string(i ? "|" : (s->empty() ? "" : ";")) + (v[i] ? v[i] : "NULL");
            return 0;
        },
        &out, nullptr);
    sqlite3_close(db);
    return out;
}

inline std::u16string U(std::string_view utf8) { return vx::FromUtf8(utf8); }

inline ConnectionPtr OpenFile(const std::string& path, long mode = adModeUnknown)
{
    auto c = Connection::Create();
    c->PutMode(mode);
    c->Open(u" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + U(path));
    return c;
}

inline ConnectionPtr OpenFolder(const std::string& folder, std::u16string_view options = u"HDR=YES;MaxScanRows=0;IMEX=1")
{
    auto c = Connection::Create();
    c->PutMode(adModeRead | adModeShareDenyNone);
    c->Open(u" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + U(folder) + u"/;Extended Properties=\"Text;" +
            std::u16string(options) + u"\"");
    return c;
}

inline RecordsetPtr OpenRs(const ConnectionPtr& c, std::u16string_view sql, LockTypeEnum lock = adLockOptimistic)
{
    auto rs = Recordset::Create();
    rs->Open(sql, c, adOpenStatic, lock, adCmdText);
    return rs;
}

// The HRESULT a call throws, S_OK when it throws nothing.
inline HRESULT ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ComError& e) {
        return e.Error();
    }
    return S_OK;
}

// One column of every visible record, as text, "|" between them; "null" for nulls.
inline std::string Values(Recordset& rs, std::u16string_view field)
{
    std::string out;
    Variant bookmark;
    if (!rs.GetEOF() && !rs.GetBOF() && rs.GetEditMode() != adEditDelete)
        bookmark = rs.GetBookmark();
    if (rs.GetRecordCount() == 0)
        return out;
    rs.MoveFirst();
    while (!rs.GetEOF()) {
        Variant v = rs.GetFields().Item(field).GetValue();
        Variant t;
        if (v.IsNull())
            out += "null";
        else if (SUCCEEDED(ChangeType(v, VT_BSTR, &t)))
            out += vx::ToUtf8(t.AsString());
        rs.MoveNext();
        if (!rs.GetEOF())
            out += "|";
    }
    if (!bookmark.IsEmpty())
        rs.PutBookmark(bookmark);
    return out;
}

// en_US while a test runs.
class DataTest : public ::testing::Test {
protected:
    void SetUp() override { vx::SetUserLocale("en_US"); }
    void TearDown() override { vx::ResetUserLocale(); }
    vx::test::TempDir dir_;
};

} // namespace vx::data::test
