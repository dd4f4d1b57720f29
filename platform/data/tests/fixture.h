// Real files for the data tests: SQLite databases made with SQLite itself and text files
// written byte for byte.
#pragma once

#include "vx/base/codepage.h"
#include "vx/base/locale.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/recordset.h"
#include "vx/testing/sqlfile.h"
#include "vx/testing/testsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vx::data::test {

using vx::test::Sql;
using vx::test::SqlText;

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
