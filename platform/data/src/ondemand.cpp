// Reads on demand: a recordset over a whole table that reads no row until one is needed, the
// rows of a keyed filter only, and long byte columns when their value is asked for. A label
// library shows one folder of a large table at a time, and its thumbnails one screen at a time.
#include "engine.h"

#include "vx/data/error.h"

namespace vx::data {

namespace {

// The rows of "[c] = v" or "[c] = v OR [c] = w ...", all on one column.
bool KeyedTerms(const engine::Expr& e, int& column, std::vector<Variant>& values)
{
    // Both sides must use one column, which is carried in from the first term on. "[F] = 3 OR [F]
    // = 7" yields the values 3 and 7; a second column makes the result false. The list may be
    // partly filled by then, so it counts only when the result is true.
    if (e.kind == engine::Expr::Or)
        return e.left && e.right && KeyedTerms(*e.left, column, values) && KeyedTerms(*e.right, column, values);
    if (e.kind != engine::Expr::Compare || e.op != engine::Expr::Eq)
        return false;
    // The column may stand on either side, so "3 = [F]" is taken like "[F] = 3".
    const bool left = e.a.column >= 0;
    const engine::Operand& col = left ? e.a : e.b;
    const engine::Operand& lit = left ? e.b : e.a;
    if (col.column < 0 || lit.column >= 0 || lit.dateLiteral || (column >= 0 && column != col.column))
        return false;
    column = col.column;
    values.push_back(lit.literal);
    return true;
}

} // namespace

Variant Provider::ReadCell(std::u16string_view, std::int64_t, std::u16string_view)
{
    ThrowComError(adErrFeatureNotAvailable, u"The provider keeps no value back.");
}

void TableData::Fetch(Row& row, int column)
{
    // One bit per column, so only columns 0 to 63 can be put off. Any other index gives 0, which
    // avoids an out-of-range shift and counts as already read.
    const std::uint64_t bit = column >= 0 && column < 64 ? std::uint64_t(1) << column : 0;
    if (!(row.unread & bit))
        return;
    auto c = connection.lock();
    if (!c || c->GetState() != adStateOpen)
        ThrowComError(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
    const ColumnInfo& info = columns[std::size_t(column)];
    row.values[std::size_t(column)] =
        c->GetProvider().ReadCell(baseTable, row.key, info.baseColumn.empty() ? info.name : info.baseColumn);
    // Cleared only once the value is stored: if ReadCell throws, the bit stays set and the next
    // use tries again.
    row.unread &= ~bit;
}

void TableData::FetchRow(Row& row)
{
    for (int c = 0; row.unread && c < int(columns.size()) && c < 64; ++c)
        Fetch(row, c);
}

void TableData::FetchColumn(int column)
{
    if (column < 0 || column >= 64)
        return;
    for (Row& row : rows)
        if (!row.deleted)
            Fetch(row, column);
}

bool RecordsetImpl::OnDemand() const
{
    if (!properties.Has(Recordset::kReadOnDemand))
        return false;
    const Variant& v = properties.Item(Recordset::kReadOnDemand).GetValue();
    Variant b;
    return SUCCEEDED(ChangeType(v, VT_BOOL, &b)) && b.AsBool();
}

// Like a plain name lookup, but it also reads the column's put-off values in every row not
// deleted, for callers about to compare or sort by them. An unknown name passes through as a
// negative index.
int RecordsetImpl::ColumnForUse(std::u16string_view name)
{
    const int c = data->Column(name);
    if (c >= 0)
        data->FetchColumn(c);
    return c;
}

bool RecordsetImpl::LoadOnDemand(bool noRows, std::u16string_view criteria)
{
    const long kind = openOptions & (adCmdText | adCmdTable | adCmdStoredProc | adCmdTableDirect);
    if (kind == adCmdTable || kind == adCmdTableDirect || kind == adCmdStoredProc)
        return false;
    auto simple = engine::ParseSimpleSelect(source);
    if (!simple || !simple->where.empty() || !simple->columns.empty())
        return false;
    // A default request asks for the whole table. Keyed with no values asks for no rows, and keyed
    // with a column and values asks for the matching rows only.
    RowRequest request;
    if (noRows) {
        request.keyed = true;
    } else if (data && criteria.find_first_not_of(u" \t\r\n") != std::u16string_view::npos) {
        try {
            // Only the column's position is needed to build the request, so this lookup fetches no
            // values.
            auto expr = engine::ParseCondition(criteria, [&](std::u16string_view n) { return data->Column(n); });
            int column = -1;
            std::vector<Variant> values;
            if (KeyedTerms(*expr, column, values)) {
                const ColumnInfo& info = data->columns[std::size_t(column)];
                request.keyed = true;
                request.column = info.baseColumn.empty() ? info.name : info.baseColumn;
                request.values = std::move(values);
            }
        } catch (const ComError&) {
            // Not a filter the source can answer; the rows are read whole.
        }
    }
    Provider& p = connection->GetProvider();
    RowSet rows;
    if (!p.ReadTableRows(simple->table, request, &rows)) {
        // A source that cannot answer by key is asked again for everything. With noRows there is
        // no second try, and the caller gets false.
        if (!request.keyed || noRows)
            return false;
        request = RowRequest{};
        if (!p.ReadTableRows(simple->table, request, &rows))
            return false;
    }
    auto d = std::make_shared<TableData>();
    d->columns = std::move(rows.columns);
    d->baseTable = rows.baseTable;
    d->connection = connection;
    d->extent = noRows ? TableData::Extent::None : request.keyed ? TableData::Extent::Part : TableData::Extent::Whole;
    d->rows.reserve(rows.rows.size());
    for (auto& r : rows.rows)
        d->rows.push_back(Row{std::move(r.values), r.key, false, r.unread});
    // Sorting needs real values, so put-off ones in the sort columns are fetched first. Fetch uses
    // the new table's connection, base table and columns, so those must be set before this point.
    if (!simple->orderBy.empty()) {
        auto resolver = [&](std::u16string_view n) {
            const int c = d->Column(n);
            if (c >= 0)
                d->FetchColumn(c);
            return c;
        };
        std::vector<engine::SortKey> keys;
        try {
            keys = engine::ParseSortKeys(simple->orderBy, resolver);
        } catch (const ComError&) {
            return false; // the whole read reports it as it always has
        }
        SortTableRows(*d, keys);
    }
    // Attached last, so a return of false above leaves the recordset with the data it had.
    Attach(std::move(d));
    return true;
}

void RecordsetImpl::Reload(std::u16string_view criteria, bool keepFilter)
{
    const bool had = HasCurrent();
    // The key is saved before the load replaces the rows, as positions do not carry over to the
    // new set.
    const std::int64_t key = had ? data->rows[CurrentRow()].key : 0;
    const bool wasNone = data->extent == TableData::Extent::None;
    if (!LoadOnDemand(false, criteria))
        ThrowComError(E_FAIL, u"The rows of the table cannot be read.");
    // Filter and sort are parsed again because they refer to columns of the data just replaced.
    auto resolver = [&](std::u16string_view n) { return ColumnForUse(n); };
    filter = keepFilter && !filterText.empty() ? engine::ParseCondition(filterText, resolver) : nullptr;
    if (!sortText.empty())
        sort = engine::ParseSortKeys(sortText, resolver);
    RebuildAll();
    onDeleted = false;
    // Starts on the first row if nothing was loaded before or there was no current row. Otherwise
    // the old row is looked up by key, and the position stays -1 if it is not among the new rows.
    cur = Count() > 0 && (wasNone || !had) ? 0 : -1;
    if (had)
        for (std::size_t i = 0; i < order.size(); ++i)
            if (data->rows[order[i]].key == key)
                cur = long(i);
}

void RecordsetImpl::PrepareFilter(std::u16string_view criteria)
{
    // A whole table already holds each row a filter could want; a partial or empty one may lack
    // them and is read again.
    if (!data || data->extent == TableData::Extent::Whole)
        return;
    FlushEdit();
    Reload(criteria, false);
}

void RecordsetImpl::LoadWhole()
{
    if (!data || data->extent == TableData::Extent::Whole)
        return;
    FlushEdit();
    Reload({}, true);
}

} // namespace vx::data
