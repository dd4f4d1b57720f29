// Arbitrary text as a filter, a sort, a Find criterion and a statement over a small table of
// every kind of value, with nulls. Bad text must fail with a COM error, never more.
#include "vx/base/codepage.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/provider.h"
#include "vx/data/recordset.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vx::data;

namespace {

// A provider held in memory, with one table, t, whose rows are built afresh at each read, so no
// input can leave changed data for the next.
class FixedProvider : public Provider {
public:
    bool IsWritable() const override { return false; }
    std::vector<TableInfo> ListTables() override { return {TableInfo{u"t", u"TABLE"}}; }
    TableSchema DescribeTable(std::u16string_view) override { return {}; }
    RowSet ReadTable(std::u16string_view name) override
    {
        if (name != u"t")
            ThrowComError(DB_E_NOTABLE, u"no such table");
        RowSet r;
        const std::pair<const char16_t*, DataTypeEnum> columns[] = {
            {u"Name", adVarWChar}, {u"n", adInteger}, {u"x", adDouble}, {u"d", adDate}, {u"b", adBoolean}, {u"c", adCurrency}};
        for (auto& [n, t] : columns) {
            ColumnInfo c;
            c.name = n;
            c.type = t;
            r.columns.push_back(c);
        }
        const Variant null = Variant::Null();
        // Each column has at least one null and one value. The values sit at the edges: a quote
        // and LIKE's special characters in text, the largest 32-bit integer, negative zero, 1e300,
        // and dates before day 0. CY counts ten-thousandths, so CY{10000} is 1 and CY{-1} is
        // -0.0001.
        r.rows = {
            {{Variant::Bstr(u"Anna"), Variant::I4(1), Variant::R8(1.5), Variant::Date(45356), Variant::Bool(true), Variant::Currency(CY{10000})}, 1},
            {{Variant::Bstr(u"it's"), Variant::I4(-7), null, Variant::Date(0.5), Variant::Bool(false), null}, 2},
            {{null, null, Variant::R8(-0.0), null, null, Variant::Currency(CY{-1})}, 3},
            {{Variant::Bstr(u"[%_*]"), Variant::I4(2147483647), Variant::R8(1e300), Variant::Date(-1.25), Variant::Bool(true), null}, 4},
        };
        return r;
    }
};

ConnectionPtr Conn()
{
    // Runs once per process, and all inputs share the connection. The factory must be registered
    // before Open asks for its provider; for other provider names it answers null.
    static ConnectionPtr c = [] {
        RegisterProviderFactory([](const ProviderRequest& req) -> std::unique_ptr<Provider> {
            return req.provider == u"Vellix.Fuzz" ? std::make_unique<FixedProvider>() : nullptr;
        });
        auto conn = Connection::Create();
        conn->Open(u"Provider=Vellix.Fuzz");
        return conn;
    }();
    return c;
}

// Swallows ComError alone, the accepted way for bad text to fail. Any other exception escapes to
// the fuzzer and counts as a crash.
template <class F>
void Try(F f)
{
    try {
        f();
    } catch (const ComError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string text = vx::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    auto rs = Recordset::Create();
    // Outside Try, because this statement is fixed and valid: an error here is itself a finding.
    rs->Open(u"SELECT * FROM [t]", Conn(), adOpenStatic, adLockReadOnly, adCmdText);
    Try([&] { rs->PutFilter(std::u16string_view(text)); });
    // A filter can only narrow the table's four rows, never add to them.
    if (rs->GetRecordCount() > 4)
        abort();
    // The calls from here on work on whatever rows the filter left, possibly none.
    Try([&] { rs->PutSort(text); });
    Try([&] { rs->MoveFirst(); });
    Try([&] { rs->Find(text); });
    // Starts at the last row and skips one, so the backward search begins at the row before it.
    Try([&] { rs->Find(text, 1, adSearchBackward, Variant::I4(adBookmarkLast)); });
    Try([&] {
        // A recordset of its own, since here the text is the whole statement. It too may return no
        // more than the four rows.
        auto q = Recordset::Create();
        q->Open(text, Conn(), adOpenStatic, adLockReadOnly, adCmdText);
        if (q->GetRecordCount() > 4)
            abort();
    });
    return 0;
}
