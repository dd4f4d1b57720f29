// The recordset engine: cursor, bookmarks, clones, filter, sort, find, edits and events over
// rows that a provider read.
#include "engine.h"

#include "vx/base/crt.h"
#include "vx/base/locale.h"
#include "vx/data/error.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>

namespace vx::data {

namespace {

constexpr char16_t kNoCurrent[] =
    u"Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.";
constexpr char16_t kDeletedRow[] = u"Row handle referred to a deleted row or a row marked for deletion.";
constexpr char16_t kNotUpdatable[] =
    u"Current Recordset does not support updating. This may be a limitation of the provider, or of the selected locktype.";
constexpr char16_t kClosed[] = u"Operation is not allowed when the object is closed.";
constexpr char16_t kCancelled[] = u"Operation has been cancelled by the user.";

// These are bit positions, not masks: Fire shifts 1 by them to test and set a sink's unwanted
// bits. Changing the order is harmless only while no mask outlives the run.
enum EventBit {
    evWillChangeField, evFieldChangeComplete, evWillChangeRecord, evRecordChangeComplete, evWillChangeRecordset,
    evRecordsetChangeComplete, evWillMove, evMoveComplete,
};

// Columns of these types are sorted by collation keys; the others go through
// engine::CompareValues.
bool IsTextType(DataTypeEnum t)
{
    switch (t) {
    case adBSTR: case adChar: case adWChar: case adVarChar: case adLongVarChar: case adVarWChar: case adLongVarWChar:
    case adGUID:
        return true;
    default:
        return false;
    }
}

// Gives the type SetValue converts to before a value is stored. VT_VARIANT means the value is kept
// as it comes, and a type not listed is held as text.
VARTYPE VarTypeOf(DataTypeEnum t)
{
    switch (t) {
    case adSmallInt: return VT_I2;
    case adInteger: return VT_I4;
    case adSingle: return VT_R4;
    case adDouble: return VT_R8;
    case adCurrency: return VT_CY;
    case adDate: case adDBDate: case adDBTime: case adDBTimeStamp: return VT_DATE;
    case adBoolean: return VT_BOOL;
    case adDecimal: case adNumeric: case adVarNumeric: return VT_DECIMAL;
    case adTinyInt: return VT_I1;
    case adUnsignedTinyInt: return VT_UI1;
    case adUnsignedSmallInt: return VT_UI2;
    case adUnsignedInt: return VT_UI4;
    case adBigInt: return VT_I8;
    case adUnsignedBigInt: return VT_UI8;
    case adBinary: case adVarBinary: case adLongVarBinary: return VT_ARRAY | VT_UI1;
    case adVariant: return VT_VARIANT;
    default: return VT_BSTR;
    }
}

// Case-insensitive sort keys of the user locale (accents still count).
std::string CollationKey(const Variant& v)
{
    // Building a collator is costly, so each thread keeps one and replaces it only when the user's
    // locale changes. Being thread_local, it needs no lock.
    thread_local std::unique_ptr<icu::Collator> collator;
    thread_local std::string collatorLocale;
    std::string id = UserLocaleId();
    if (!collator || collatorLocale != id) {
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale(id.c_str()), status));
        // On failure the pointer stays null: this call uses the lower-case fallback, and the next
        // call tries to create the collator again.
        if (U_FAILURE(status))
            collator.reset();
        else
            collator->setStrength(icu::Collator::SECONDARY);
        collatorLocale = id;
    }
    // Declared at this level because s may point into it until the key is made.
    Variant text;
    const std::u16string* s = &v.AsString();
    if (v.vt() != VT_BSTR) {
        if (FAILED(ChangeType(v, VT_BSTR, &text)))
            return {};
        s = &text.AsString();
    }
    if (!collator) {
        // Without a collator the key is the raw bytes of the lower-cased text, so strings that
        // differ only in case still get equal keys.
        std::u16string f = *s;
        vx::MakeLower(f);
        return std::string(reinterpret_cast<const char*>(f.data()), f.size() * 2);
    }
    icu::UnicodeString u(s->data(), int32_t(s->size()));
    uint8_t buf[256];
    // ICU returns the full length needed, with the closing zero byte, even when the buffer is too
    // small. A key of 300 bytes therefore takes the second call below, and both paths drop the
    // zero.
    int32_t n = collator->getSortKey(u, buf, sizeof buf);
    if (n <= int32_t(sizeof buf))
        return std::string(reinterpret_cast<char*>(buf), std::size_t(n > 0 ? n - 1 : 0));
    std::string big(std::size_t(n), '\0');
    collator->getSortKey(u, reinterpret_cast<uint8_t*>(big.data()), n);
    big.pop_back();
    return big;
}

// Sorts row numbers, not rows. Text keys are worked out once per row beforehand, because making
// them inside the comparison would repeat the collation many times.
void SortRows(std::vector<std::uint32_t>& idx, const std::vector<engine::SortKey>& keys, const std::vector<Row>& rows,
              const std::vector<ColumnInfo>& columns)
{
    if (keys.empty() || idx.size() < 2)
        return;
    std::vector<std::vector<std::string>> text(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (!IsTextType(columns[std::size_t(keys[k].column)].type))
            continue;
        // Indexed by row number, as the comparison looks rows up, so it is sized for the whole
        // table even when idx holds fewer rows.
        text[k].resize(rows.size());
        for (auto r : idx) {
            const Variant& v = rows[r].values[std::size_t(keys[k].column)];
            if (!v.IsEmptyOrNull())
                text[k][r] = CollationKey(v);
        }
    }
    std::stable_sort(idx.begin(), idx.end(), [&](std::uint32_t x, std::uint32_t y) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const Variant& a = rows[x].values[std::size_t(keys[k].column)];
            const Variant& b = rows[y].values[std::size_t(keys[k].column)];
            bool na = a.IsEmptyOrNull(), nb = b.IsEmptyOrNull();
            int c;
            if (na || nb) {
                // A descending key turns this round, so nulls then come last. Two nulls tie and
                // leave the decision to the next key.
                c = na == nb ? 0 : na ? -1 : 1; // nulls first
            } else if (!text[k].empty()) {
                int r = text[k][x].compare(text[k][y]);
                c = r < 0 ? -1 : r > 0 ? 1 : 0;
            } else {
                // Values that can't be compared count as equal and fall to the next key.
                c = engine::CompareValues(a, b).value_or(0);
            }
            if (c != 0)
                return keys[k].descending ? c > 0 : c < 0;
        }
        // When all keys tie, the stable sort keeps the order idx came in; from RebuildAll and
        // SortTableRows that is row order.
        return false;
    });
}

// Tells the sinks of one event and returns adStatusCancel if any of them cancelled. The remaining
// sinks are still called after a cancel. A cancel counts only when the event started as
// adStatusOK, so a report of a failure can't be cancelled.
template <class F>
EventStatusEnum Fire(RecordsetImpl& rs, int bit, EventStatusEnum initial, F call)
{
    EventStatusEnum result = initial;
    if (rs.sinks.empty())
        return result;
    // The unwanted marks must therefore go to the live list below, found by cookie; a mark on the
    // copy would be lost after this event.
    auto sinks = rs.sinks; // a handler may unadvise
    for (auto& s : sinks) {
        if (s.unwanted & (1u << bit))
            continue;
        EventStatusEnum st = initial;
        call(*s.sink, &st);
        if (st == adStatusUnwantedEvent) {
            for (auto& live : rs.sinks)
                if (live.cookie == s.cookie)
                    live.unwanted |= 1u << bit;
        } else if (st == adStatusCancel && initial == adStatusOK) {
            result = adStatusCancel;
        }
    }
    return result;
}

// Lets PutPairs take a single field and value in the same way as arrays of them.
std::vector<Variant> ListOf(const Variant& v)
{
    if (v.IsArray())
        return v.AsArray();
    return {v};
}

} // namespace

// Moves the rows themselves and so changes their row numbers. Positions and bookmarks made earlier
// would then name other rows, which is why Load sorts before it attaches the table.
void SortTableRows(TableData& d, const std::vector<engine::SortKey>& keys)
{
    std::vector<std::uint32_t> idx(d.rows.size());
    for (std::uint32_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    SortRows(idx, keys, d.rows, d.columns);
    std::vector<Row> sortedRows;
    sortedRows.reserve(d.rows.size());
    // idx holds each row number once, so no row is moved from twice.
    for (auto i : idx)
        sortedRows.push_back(std::move(d.rows[i]));
    d.rows = std::move(sortedRows);
}

// Properties ------------------------------------------------------------------------------

Property& Properties::Item(long index)
{
    if (index < 0 || index >= GetCount())
        ThrowComError(adErrItemNotFound, u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return items_[std::size_t(index)];
}

Property& Properties::Item(std::u16string_view name)
{
    for (auto& p : items_)
        if (vx::CompareNoCase(p.name, name) == 0)
            return p;
    ThrowComError(adErrItemNotFound, u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
}

// The cast only shares the search: the other overload changes nothing in the collection.
const Property& Properties::Item(std::u16string_view name) const { return const_cast<Properties*>(this)->Item(name); }

bool Properties::Has(std::u16string_view name) const
{
    for (auto& p : items_)
        if (vx::CompareNoCase(p.name, name) == 0)
            return true;
    return false;
}

// Replaces the value when the name is known in any case, and appends otherwise, so names stay
// unique and keep their first spelling.
void Properties::Set(std::u16string_view name, Variant value)
{
    for (auto& p : items_)
        if (vx::CompareNoCase(p.name, name) == 0) {
            p.value = std::move(value);
            return;
        }
    items_.push_back(Property{std::u16string(name), std::move(value)});
}

// Events --------------------------------------------------------------------------------------

HRESULT RecordsetEvents::WillChangeField(long, const std::vector<Field*>&, EventStatusEnum*, Recordset*) { return S_OK; }
// The default handlers leave the status as Fire set it, so a sink overrides only the events it
// cares about and the others go ahead. Fire looks at the status alone and ignores the HRESULT.
HRESULT RecordsetEvents::FieldChangeComplete(long, const std::vector<Field*>&, HRESULT, EventStatusEnum*, Recordset*) { return S_OK; }
HRESULT RecordsetEvents::WillChangeRecord(EventReasonEnum, long, EventStatusEnum*, Recordset*) { return S_OK; }
HRESULT RecordsetEvents::RecordChangeComplete(EventReasonEnum, long, HRESULT, EventStatusEnum*, Recordset*) { return S_OK; }
HRESULT RecordsetEvents::WillChangeRecordset(EventReasonEnum, EventStatusEnum*, Recordset*) { return S_OK; }
HRESULT RecordsetEvents::RecordsetChangeComplete(EventReasonEnum, HRESULT, EventStatusEnum*, Recordset*) { return S_OK; }
HRESULT RecordsetEvents::WillMove(EventReasonEnum, EventStatusEnum*, Recordset*) { return S_OK; }
HRESULT RecordsetEvents::MoveComplete(EventReasonEnum, HRESULT, EventStatusEnum*, Recordset*) { return S_OK; }
HRESULT RecordsetEvents::EndOfRecordset(VARIANT_BOOL*, EventStatusEnum*, Recordset*) { return S_OK; }
HRESULT RecordsetEvents::FetchProgress(long, long, EventStatusEnum*, Recordset*) { return S_OK; }
HRESULT RecordsetEvents::FetchComplete(HRESULT, EventStatusEnum*, Recordset*) { return S_OK; }

// TableData -----------------------------------------------------------------------------------

int TableData::Column(std::u16string_view name) const
{
    // With columns of the same name the first one is found. Callers must test for -1 before they
    // use the result as an index.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (vx::CompareNoCase(columns[i].name, name) == 0)
            return int(i);
    return -1;
}

// Fields --------------------------------------------------------------------------------------

Field& Fields::Item(long index) const
{
    if (index < 0 || index >= GetCount())
        ThrowComError(adErrItemNotFound, u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return *fields_[std::size_t(index)];
}

Field& Fields::Item(std::u16string_view name) const
{
    long i = Find(name);
    if (i < 0)
        ThrowComError(adErrItemNotFound, u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return *fields_[std::size_t(i)];
}

// Each name is read through the owner's table, so on a closed recordset that still has fields this
// throws adErrObjectClosed rather than returning -1.
long Fields::Find(std::u16string_view name) const
{
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (vx::CompareNoCase(fields_[i]->GetName(), name) == 0)
            return long(i);
    return -1;
}

namespace {

// Where a Move or Find starts: a bookmark, or the first, last or current record.
long StartPosition(RecordsetImpl& rs, const Variant& start)
{
    // The type tells the constants from real bookmarks: the constants come as VT_I4, while
    // GetBookmark hands out VT_R8. An R8 value of 1 is thus the bookmark of row 0, not
    // adBookmarkFirst.
    if (start.vt() == VT_I4 && start.AsInt64() == adBookmarkFirst)
        return 0;
    if (start.vt() == VT_I4 && start.AsInt64() == adBookmarkLast)
        return rs.Count() - 1;
    if (start.vt() == VT_I4 && start.AsInt64() == adBookmarkCurrent)
        return rs.cur;
    // A bookmark is the row number plus one. The range test is written with a negation so that NaN
    // fails too, and it comes before the lookup to keep the index within posOf. A position of -1
    // is a row that is deleted or filtered out.
    const double d = start.AsDouble();
    if (!(d >= 1 && d <= double(rs.data->rows.size())) || rs.posOf[std::size_t(d) - 1] < 0)
        ThrowComError(adErrInvalidArgument, u"The bookmark is not valid.");
    return rs.posOf[std::size_t(d) - 1];
}

// A field outlives neither its recordset's close nor a requery that drops its column.
const ColumnInfo& ColumnOf(Recordset* owner, long index)
{
    auto& rs = owner->Impl();
    rs.RequireOpen();
    if (!rs.data || index < 0 || std::size_t(index) >= rs.data->columns.size())
        ThrowComError(adErrItemNotFound, u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return rs.data->columns[std::size_t(index)];
}

} // namespace

// A field holds just its owner and column index, and each getter looks the column up again. The
// data therefore always comes from the table the recordset has now.
std::u16string Field::GetName() const { return ColumnOf(owner_, index_).name; }
DataTypeEnum Field::GetType() const { return ColumnOf(owner_, index_).type; }
long Field::GetDefinedSize() const { return ColumnOf(owner_, index_).definedSize; }
long Field::GetAttributes() const { return ColumnOf(owner_, index_).attributes; }
unsigned char Field::GetPrecision() const { return ColumnOf(owner_, index_).precision; }
unsigned char Field::GetNumericScale() const { return ColumnOf(owner_, index_).scale; }

Variant Field::GetValue() const
{
    auto& rs = owner_->Impl();
    rs.RequireOpen();
    // A clone may have added or deleted rows in the shared table since the last call; without this
    // the cursor could point at the wrong row.
    rs.Sync();
    return rs.Value(index_);
}

// Text counts in bytes, so "abc" gives 6, and null gives 0. Types of fixed size report the
// column's defined size.
long Field::GetActualSize() const
{
    Variant v = GetValue();
    if (v.IsEmptyOrNull())
        return 0;
    if (v.vt() == VT_BSTR)
        return long(v.AsString().size() * 2);
    if (v.IsArray())
        return long(v.AsBytes().size());
    return GetDefinedSize();
}

void Field::PutValue(const Variant& value)
{
    auto& rs = owner_->Impl();
    rs.RequireOpen();
    rs.Sync();
    rs.SetValue(index_, value);
}

// Reads the stored row and passes by editValues, so during an edit it gives the value from before
// the change, where GetValue gives the pending one. A record being added has no stored row, hence
// the null.
Variant Field::GetOriginalValue() const
{
    auto& rs = owner_->Impl();
    rs.RequireOpen();
    rs.Sync();
    if (rs.editMode == adEditAdd)
        return Variant::Null();
    rs.RequireCurrent();
    Row& row = rs.data->rows[rs.CurrentRow()];
    // The row may not have all its values in memory yet; Fetch is asked for the column before it
    // is read.
    if (row.unread)
        rs.data->Fetch(row, int(index_));
    return row.values[std::size_t(index_)];
}

Properties& Field::GetProperties() { return properties_; }

// RecordsetImpl -------------------------------------------------------------------------------

void RecordsetImpl::RequireOpen() const
{
    if (!open)
        ThrowComError(adErrObjectClosed, kClosed);
}

// The cursor runs from -1, before the first row, to Count(), after the last. After a delete, cur
// is the place where the row stood, so it can be in range although there is no current record.
bool RecordsetImpl::HasCurrent() const { return !onDeleted && cur >= 0 && cur < Count(); }

// The deleted state is tested first because callers get a different error code for it.
void RecordsetImpl::RequireCurrent() const
{
    if (onDeleted)
        ThrowComError(DB_E_DELETEDROW, kDeletedRow);
    if (!HasCurrent())
        ThrowComError(adErrNoCurrentRecord, kNoCurrent);
}

// Turns the cursor's position into a row number of the table. It does not check, so HasCurrent
// must hold.
std::uint32_t RecordsetImpl::CurrentRow() const { return order[std::size_t(cur)]; }

const Variant& RecordsetImpl::Value(long index) const
{
    if (index < 0 || std::size_t(index) >= data->columns.size())
        ThrowComError(adErrItemNotFound, u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
    // Comes before RequireCurrent, since a record being added has values but no current row.
    if (editMode != adEditNone)
        return editValues[std::size_t(index)];
    RequireCurrent();
    Row& row = data->rows[CurrentRow()];
    if (row.unread)
        data->Fetch(row, int(index));
    return row.values[std::size_t(index)];
}

// The new table starts with no rows seen. order and posOf still describe the old table until
// RebuildAll runs, as Open and Requery have it do right after Load.
void RecordsetImpl::Attach(std::shared_ptr<TableData> d)
{
    data = std::move(d);
    seenRows = 0;
    seenDelete = data->deleteGeneration;
    seenRebuild = data->rebuildGeneration;
}

// Makes the two row lists again: sorted holds every row that is not deleted, in sort order, and
// order holds those of them that pass the filter. The cursor is not touched, so callers have to
// place it afterwards.
void RecordsetImpl::RebuildAll()
{
    sorted.clear();
    sorted.reserve(data->rows.size());
    for (std::uint32_t r = 0; r < data->rows.size(); ++r)
        if (!data->rows[r].deleted)
            sorted.push_back(r);
    SortRows(sorted, sort, data->rows, data->columns);
    seenRows = data->rows.size();
    seenDelete = data->deleteGeneration;
    seenRebuild = data->rebuildGeneration;
    RebuildVisible();
}

// Starts from the sorted list, so a change of filter needs no new sort. posOf is the inverse of
// order: with 5 rows and order {4, 1} it is {-1, 1, -1, -1, 0}.
void RecordsetImpl::RebuildVisible()
{
    if (!filter) {
        order = sorted;
    } else {
        order.clear();
        // Only a result above zero keeps a row; anything else drops it.
        for (auto r : sorted)
            if (engine::Evaluate(*filter, data->rows[r].values) > 0)
                order.push_back(r);
    }
    posOf.assign(data->rows.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i)
        posOf[order[i]] = std::int32_t(i);
}

// Brings this recordset's lists and cursor up to date with a table that clones may share and
// change. A rebuild replaces everything; otherwise deletions are handled first, then added rows.
// Nearly every public call runs it before using cur, order or posOf.
void RecordsetImpl::Sync()
{
    if (!data)
        return;
    if (data->extent == TableData::Extent::None)
        LoadWhole();
    if (data->rebuildGeneration != seenRebuild) {
        // These are taken before RebuildAll, which overwrites the list that gives them their
        // meaning.
        bool had = HasCurrent();
        std::uint32_t row = had ? CurrentRow() : 0;
        bool atEnd = cur >= Count();
        RebuildAll();
        onDeleted = false;
        // The cursor follows its row to the new position. If the row is no longer visible, the old
        // position is kept as far as it fits, and a cursor at the end stays at the end.
        if (had && posOf[row] >= 0)
            cur = posOf[row];
        else
            cur = atEnd ? Count() : std::min<long>(std::max<long>(cur, -1), Count());
        // RebuildAll has already taken in the deleted and the added rows, so the steps below have
        // nothing left to do.
        return;
    }
    if (data->deleteGeneration != seenDelete) {
        seenDelete = data->deleteGeneration;
        const bool had = HasCurrent();
        const std::uint32_t curRow = had ? CurrentRow() : 0;
        const long oldCur = cur;
        const bool atEnd = oldCur >= Count();
        std::vector<std::uint32_t> keep;
        keep.reserve(order.size());
        long newCur = -1;
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Counts the rows kept before the cursor. With order {0, 1, 2, 3}, the cursor at 1 and
            // row 1 deleted, this is 1, and in the new list {0, 2, 3} that is the place of row 2,
            // the one that followed.
            if (long(i) == oldCur)
                newCur = long(keep.size());
            if (!data->rows[order[i]].deleted)
                keep.push_back(order[i]);
        }
        // Taking rows out does not disturb the order of the rest, so no new sort is needed.
        std::erase_if(sorted, [&](std::uint32_t r) { return data->rows[r].deleted; });
        order = std::move(keep);
        posOf.assign(data->rows.size(), -1);
        for (std::size_t i = 0; i < order.size(); ++i)
            posOf[order[i]] = std::int32_t(i);
        // The current row itself went. The cursor stays in its place without a current record
        // until a move; MoveNext then lands on the row that followed.
        if (had && data->rows[curRow].deleted) {
            onDeleted = true;
            deletedRow = curRow;
            cur = newCur;
        } else if (had) {
            // Another row went, and the current one may have moved up. It was visible and is not
            // deleted, so it has a position.
            cur = posOf[curRow];
        } else if (onDeleted) {
            // The cursor already stood on a deleted place. If that was past the last row, the loop
            // did not meet it, and it goes to the new end.
            cur = newCur < 0 ? Count() : newCur;
        } else if (atEnd) {
            cur = Count();
        }
    }
    if (data->rows.size() > seenRows) {
        // Remembered so that a cursor at EOF stays there. With 3 rows and cur 3, one added row
        // would otherwise become the current record.
        const bool atEnd = !onDeleted && cur >= Count();
        posOf.resize(data->rows.size(), -1);
        for (std::size_t r = seenRows; r < data->rows.size(); ++r) {
            if (data->rows[r].deleted)
                continue;
            // Added rows go to the end even when a sort is set, and find their sorted place at the
            // next RebuildAll. Existing positions thus stay valid.
            sorted.push_back(std::uint32_t(r));
            if (!filter || engine::Evaluate(*filter, data->rows[r].values) > 0) {
                posOf[r] = std::int32_t(order.size());
                order.push_back(std::uint32_t(r));
            }
        }
        seenRows = data->rows.size();
        if (atEnd)
            cur = Count();
    }
}

// The old Field objects are destroyed here, so a reference to one must not be kept across Requery.
void RecordsetImpl::BuildFields()
{
    fields.fields_.clear();
    for (std::size_t i = 0; i < data->columns.size(); ++i) {
        const ColumnInfo& c = data->columns[i];
        auto f = std::unique_ptr<Field>(new Field(self, long(i)));
        f->properties_.Set(u"BASETABLENAME", Variant::Bstr(c.baseTable));
        // A column without a base name is taken to have the same name in the source, as Update
        // also assumes when it writes.
        f->properties_.Set(u"BASECOLUMNNAME", Variant::Bstr(c.baseColumn.empty() ? c.name : c.baseColumn));
        f->properties_.Set(u"ISAUTOINCREMENT", Variant::Bool(c.autoIncrement));
        fields.fields_.push_back(std::move(f));
    }
}

// A result for which the provider named no base table can't be updated, because Update and Delete
// need that table to address the row.
bool RecordsetImpl::Writable() const
{
    if (!data || data->baseTable.empty() || lockType == adLockReadOnly || !connection)
        return false;
    auto& st = connection->State();
    return st.provider && st.provider->IsWritable() && !st.readOnly;
}

// Picks the error: a database opened read-only has its own message, given only when the lock type
// and the base table would have allowed a change.
void RecordsetImpl::RequireWritable() const
{
    if (Writable())
        return;
    if (connection && connection->GetState() == adStateOpen && connection->State().readOnly && lockType != adLockReadOnly &&
        data && !data->baseTable.empty())
        ThrowComError(E_FAIL, u"Cannot update. Database or object is read-only.");
    ThrowComError(adErrFeatureNotAvailable, kNotUpdatable);
}

// All checks and the conversion come before the event and before edit mode begins. A value that is
// refused leaves the recordset as it was.
void RecordsetImpl::SetValue(long index, const Variant& value)
{
    if (index < 0 || std::size_t(index) >= data->columns.size())
        ThrowComError(adErrItemNotFound, u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
    RequireWritable();
    // A record being added has no current row, so the test applies only when this put would start
    // an edit.
    if (editMode == adEditNone)
        RequireCurrent();
    const ColumnInfo& col = data->columns[std::size_t(index)];
    if (col.autoIncrement)
        ThrowComError(DB_E_ERRORSOCCURRED, u"Field '" + col.name + u"' cannot be updated.");
    Variant converted;
    // Empty and null are both stored as null and skip the conversion.
    if (value.IsEmptyOrNull()) {
        converted = Variant::Null();
    } else if (VarTypeOf(col.type) == (VT_ARRAY | VT_UI1)) {
        // Binary columns take byte arrays only; no conversion from text or numbers is tried.
        if (value.vt() != (VT_ARRAY | VT_UI1))
            ThrowComError(DISP_E_TYPEMISMATCH, u"Type mismatch.");
        converted = value;
    } else if (VarTypeOf(col.type) == VT_VARIANT) {
        converted = value;
    } else {
        // The value is held in the column's own type: the text "12" put in an adInteger column
        // becomes the number 12.
        HRESULT hr = ChangeType(value, VarTypeOf(col.type), &converted);
        if (FAILED(hr))
            ThrowComError(DISP_E_TYPEMISMATCH, u"Type mismatch.");
    }
    std::vector<Field*> changed{&fields.Item(index)};
    if (Fire(*this, evWillChangeField, adStatusOK, [&](RecordsetEvents& s, EventStatusEnum* st) {
            s.WillChangeField(1, changed, st, self);
        }) == adStatusCancel) {
        // The completion event follows a cancel as well, with the error code, so a sink sees an
        // end to each change it was told of.
        Fire(*this, evFieldChangeComplete, adStatusErrorsOccurred, [&](RecordsetEvents& s, EventStatusEnum* st) {
            s.FieldChangeComplete(1, changed, adErrOperationCancelled, st, self);
        });
        ThrowComError(adErrOperationCancelled, kCancelled);
    }
    if (editMode == adEditNone) {
        editMode = adEditInProgress;
        // The whole row is loaded before it is copied. Update later replaces the stored values
        // with this copy, and columns not yet read would otherwise be lost.
        data->FetchRow(data->rows[CurrentRow()]);
        editValues = data->rows[CurrentRow()].values;
        editChanged.assign(editValues.size(), false);
    }
    editValues[std::size_t(index)] = std::move(converted);
    // Marks the column for Update, which sends only the marked ones to the provider.
    editChanged[std::size_t(index)] = true;
    Fire(*this, evFieldChangeComplete, adStatusOK, [&](RecordsetEvents& s, EventStatusEnum* st) {
        s.FieldChangeComplete(1, changed, S_OK, st, self);
    });
}

// Goes through the public Update, with its events and its errors. When saving throws, the caller's
// move or other action does not take place.
void RecordsetImpl::FlushEdit()
{
    if (editMode != adEditNone)
        self->Update();
}

// The navigation methods, Find, the filter and the sort end here, so saving the pending edit and
// the move events happen in one place. The cursor changes only after the sinks have agreed.
void RecordsetImpl::MoveTo(long newCur, EventReasonEnum reason)
{
    FlushEdit();
    if (Fire(*this, evWillMove, adStatusOK, [&](RecordsetEvents& s, EventStatusEnum* st) { s.WillMove(reason, st, self); }) ==
        adStatusCancel) {
        Fire(*this, evMoveComplete, adStatusErrorsOccurred, [&](RecordsetEvents& s, EventStatusEnum* st) {
            s.MoveComplete(reason, adErrOperationCancelled, st, self);
        });
        ThrowComError(adErrOperationCancelled, kCancelled);
    }
    // Targets out of range stop at the ends: with 10 rows, a target of 25 becomes 10, which is
    // EOF, and -7 becomes -1, which is BOF.
    cur = std::clamp<long>(newCur, -1, Count());
    onDeleted = false;
    Fire(*this, evMoveComplete, adStatusOK, [&](RecordsetEvents& s, EventStatusEnum* st) {
        s.MoveComplete(reason, S_OK, st, self);
    });
}

// Unless LoadOnDemand has done the work, reads the source as a table, as a simple SELECT over a
// table, or as the provider's own SQL. For a simple SELECT, the condition, order and column list
// are applied here to the whole table.
void RecordsetImpl::Load()
{
    if (!connection || connection->GetState() != adStateOpen)
        ThrowComError(adErrInvalidConnection,
                      u"The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
    if (OnDemand() && LoadOnDemand(!open, filterText))
        return;
    Provider& p = connection->GetProvider();
    RowSet rows;
    std::u16string where, orderBy;
    std::vector<std::u16string> select;
    bool loaded = false;
    // Keeps only the bits for the command type; other options in the same value do not affect the
    // choice.
    const long kind = openOptions & (adCmdText | adCmdTable | adCmdStoredProc | adCmdTableDirect);
    if (kind == adCmdTable || kind == adCmdTableDirect || kind == adCmdStoredProc) {
        auto name = engine::ParseTableName(source);
        rows = p.ReadTable(name ? *name : source);
        loaded = true;
    } else if (auto simple = engine::ParseSimpleSelect(source)) {
        // The table is read with all its columns, since the condition and the order may use some
        // that the column list leaves out.
        rows = p.ReadTable(simple->table);
        where = simple->where;
        orderBy = simple->orderBy;
        select = simple->columns;
        loaded = true;
    } else if (kind != adCmdText) {
        // A source of no stated type that is just a name is read as a table. Anything still not
        // loaded is given to Query.
        if (auto name = engine::ParseTableName(source)) {
            rows = p.ReadTable(*name);
            loaded = true;
        }
    }
    if (!loaded)
        rows = p.Query(source, parameters);

    auto d = std::make_shared<TableData>();
    d->columns = std::move(rows.columns);
    d->baseTable = rows.baseTable;
    d->connection = connection;
    d->rows.reserve(rows.rows.size());
    for (auto& r : rows.rows)
        d->rows.push_back(Row{std::move(r.values), r.key, false});
    auto resolver = [&](std::u16string_view name) { return d->Column(name); };
    try {
        // Filter and sort come before the columns are cut down, while every name can still be
        // found. A SELECT of one column ordered by another depends on this.
        if (!where.empty()) {
            auto cond = engine::ParseCondition(where, resolver);
            std::erase_if(d->rows, [&](const Row& r) { return engine::Evaluate(*cond, r.values) <= 0; });
        }
        if (!orderBy.empty())
            SortTableRows(*d, engine::ParseSortKeys(orderBy, resolver));
        if (!select.empty()) {
            std::vector<int> map;
            for (auto& name : select) {
                int c = d->Column(name);
                if (c < 0)
                    ThrowComError(DB_E_PARAMNOTOPTIONAL, u"No value given for one or more required parameters.");
                map.push_back(c);
            }
            std::vector<ColumnInfo> cols;
            for (int c : map)
                cols.push_back(d->columns[std::size_t(c)]);
            for (auto& r : d->rows) {
                std::vector<Variant> v;
                v.reserve(map.size());
                for (int c : map)
                    v.push_back(std::move(r.values[std::size_t(c)]));
                r.values = std::move(v);
            }
            d->columns = std::move(cols);
        }
    } catch (const ComError& e) {
        // A condition the engine cannot read may still be the provider's own SQL. A name that
        // is no column is, to Jet, a parameter without a value.
        if (e.Error() != DB_E_ERRORSINCOMMAND && e.Error() != adErrItemNotFound)
            throw;
        RowSet native;
        try {
            native = p.Query(source, parameters);
        } catch (const ComError&) {
            // When the provider fails too, the first error is the one reported, as it names what
            // was wrong with the source as the engine read it.
            if (e.Error() == adErrItemNotFound)
                ThrowComError(DB_E_PARAMNOTOPTIONAL, u"No value given for one or more required parameters.");
            throw e;
        }
        // Starts with a fresh table, because the first may already have lost rows or changed their
        // order before the error.
        d = std::make_shared<TableData>();
        d->columns = std::move(native.columns);
        d->baseTable = native.baseTable;
        d->connection = connection;
        for (auto& r : native.rows)
            d->rows.push_back(Row{std::move(r.values), r.key, false});
    }
    // Comes after everything on this path that can throw, so a failed load leaves the previous
    // table in place.
    Attach(std::move(d));
}

// Recordset -----------------------------------------------------------------------------------

Recordset::Recordset() : impl_(std::make_unique<RecordsetImpl>())
{
    // The implementation needs the way back to pass the recordset to event sinks and to call
    // Update from FlushEdit.
    impl_->self = this;
    impl_->properties.Set(u"IRowsetIdentity", Variant::Bool(false));
    impl_->properties.Set(u"Update Criteria", Variant::I4(2));
}

Recordset::~Recordset() = default;

// A recordset has to be owned by a shared pointer, because Open calls shared_from_this.
RecordsetPtr Recordset::Create() { return RecordsetPtr(new Recordset()); }

void Recordset::PutActiveConnection(ConnectionPtr connection)
{
    if (impl_->open)
        ThrowComError(adErrObjectOpen, u"Operation is not allowed when the object is open.");
    impl_->connection = std::move(connection);
}

ConnectionPtr Recordset::GetActiveConnection() const { return impl_->connection; }

void Recordset::PutSource(std::u16string_view source)
{
    if (impl_->open)
        ThrowComError(adErrObjectOpen, u"Operation is not allowed when the object is open.");
    impl_->source = std::u16string(source);
}

std::u16string Recordset::GetSource() const { return impl_->source; }
void Recordset::PutCursorLocation(CursorLocationEnum location) { impl_->cursorLocation = location; }
CursorLocationEnum Recordset::GetCursorLocation() const { return impl_->cursorLocation; }

void Recordset::PutCursorType(CursorTypeEnum type)
{
    if (impl_->open)
        ThrowComError(adErrObjectOpen, u"Operation is not allowed when the object is open.");
    impl_->cursorType = type;
}

CursorTypeEnum Recordset::GetCursorType() const { return impl_->cursorType; }

void Recordset::PutLockType(LockTypeEnum type)
{
    if (impl_->open)
        ThrowComError(adErrObjectOpen, u"Operation is not allowed when the object is open.");
    impl_->lockType = type;
}

LockTypeEnum Recordset::GetLockType() const { return impl_->lockType; }
Properties& Recordset::GetProperties() { return impl_->properties; }

void Recordset::Open(std::u16string_view source, ConnectionPtr connection, CursorTypeEnum cursor, LockTypeEnum lock,
                     long options)
{
    auto& rs = *impl_;
    if (rs.open)
        ThrowComError(adErrObjectOpen, u"Operation is not allowed when the object is open.");
    // The arguments override only when given, so a connection, source, cursor or lock set as a
    // property beforehand is used otherwise.
    if (connection)
        rs.connection = std::move(connection);
    if (!source.empty())
        rs.source = std::u16string(source);
    if (cursor != adOpenUnspecified)
        rs.cursorType = cursor;
    // Every cursor is static over rows read at open; a keyset keeps its name.
    if (rs.cursorType != adOpenKeyset)
        rs.cursorType = adOpenStatic;
    if (lock != adLockUnspecified)
        rs.lockType = lock;
    // A negative value means unspecified and becomes adCmdUnknown, which leaves it to Load to work
    // out what the source is.
    rs.openOptions = options < 0 ? long(adCmdUnknown) : options;
    if (rs.source.empty())
        ThrowComError(adErrInvalidArgument, u"The Source property has not been set.");
    // Cleared before Load, which passes the filter text to LoadOnDemand; a filter from an earlier
    // use would otherwise restrict the new rows.
    rs.filter.reset();
    rs.filterText.clear();
    rs.sort.clear();
    rs.sortText.clear();
    rs.Load();
    rs.RebuildAll();
    rs.BuildFields();
    rs.editMode = adEditNone;
    rs.onDeleted = false;
    // An empty recordset stands at -1, and GetBOF and GetEOF are then both true.
    rs.cur = rs.Count() > 0 ? 0 : -1;
    // Set only after all steps have succeeded, so a failed Open leaves the object closed and it
    // can be opened again.
    rs.open = true;
    RegisterRecordset(rs.connection->State(), shared_from_this());
}

void Recordset::Open(CommandPtr command, CursorTypeEnum cursor, LockTypeEnum lock, long options)
{
    if (!command)
        ThrowComError(adErrInvalidArgument, u"No command.");
    // The values are copied now and used by Load, also for a later Requery; changing the command's
    // parameters afterwards has no effect on this recordset.
    impl_->parameters.clear();
    for (auto& p : command->Parameters())
        impl_->parameters.push_back(p.value);
    long o = options;
    // Options that name no type give way to the type set on the command.
    if (o == adCmdUnknown || o < 0)
        o = command->GetCommandType();
    Open(command->GetCommandText(), command->GetActiveConnection(), cursor, lock, o);
}

// Drops this recordset's hold on the shared table, while clones keep theirs. A pending edit is
// discarded, not saved. The connection and the source stay, so Open can be called again without
// them.
void Recordset::Close()
{
    auto& rs = *impl_;
    if (!rs.open)
        ThrowComError(adErrObjectClosed, kClosed);
    rs.editMode = adEditNone;
    rs.editValues.clear();
    rs.open = false;
    rs.data.reset();
    rs.order.clear();
    rs.sorted.clear();
    rs.posOf.clear();
    rs.filter.reset();
    rs.cur = -1;
    rs.onDeleted = false;
}

long Recordset::GetState() const { return impl_->open ? adStateOpen : adStateClosed; }

bool Recordset::GetBOF() const
{
    impl_->RequireOpen();
    impl_->Sync();
    // During an add, or on a deleted record, neither BOF nor EOF is true, although there is no
    // ordinary current row.
    if (impl_->editMode == adEditAdd || impl_->onDeleted)
        return false;
    return impl_->Count() == 0 || impl_->cur < 0;
}

bool Recordset::GetEOF() const
{
    impl_->RequireOpen();
    impl_->Sync();
    if (impl_->editMode == adEditAdd || impl_->onDeleted)
        return false;
    return impl_->Count() == 0 || impl_->cur >= impl_->Count();
}

long Recordset::GetRecordCount() const
{
    impl_->RequireOpen();
    impl_->Sync();
    // Counts the rows that pass the filter, not those of the table.
    return impl_->Count();
}

long Recordset::GetAbsolutePosition() const
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    if (rs.Count() == 0 || rs.editMode == adEditAdd)
        return adPosUnknown;
    // On a deleted record this is the position of the row that moved into its place, or EOF when
    // the last row was deleted.
    if (rs.onDeleted)
        return rs.cur < rs.Count() ? rs.cur + 1 : long(adPosEOF);
    if (rs.cur < 0)
        return adPosBOF;
    if (rs.cur >= rs.Count())
        return adPosEOF;
    return rs.cur + 1;
}

void Recordset::PutAbsolutePosition(long position)
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    if (position < 1 || position > rs.Count())
        ThrowComError(adErrInvalidArgument,
                      u"Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
    rs.MoveTo(position - 1, adRsnMove);
}

// The bookmark is the row number plus one. Deleted rows are only marked and never taken out of the
// table, so it survives deletes, sorting and filtering, and it is valid in clones that share the
// table.
Variant Recordset::GetBookmark() const
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    rs.RequireCurrent();
    return Variant::R8(double(rs.CurrentRow()) + 1);
}

void Recordset::PutBookmark(const Variant& bookmark)
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    Variant n;
    // Text is refused even when it reads as a number, although the conversion would accept it.
    if (bookmark.IsEmptyOrNull() || bookmark.IsArray() || FAILED(ChangeType(bookmark, VT_R8, &n)) ||
        bookmark.vt() == VT_BSTR)
        ThrowComError(adErrInvalidArgument, u"The bookmark is not valid.");
    double v = n.AsDouble();
    // The range is tested first, since converting a double that does not fit in an integer is
    // undefined. The second test refuses fractions such as 2.5.
    if (!(v >= 1 && v <= double(rs.data->rows.size())) || v != double(std::int64_t(v)))
        ThrowComError(adErrInvalidArgument, u"The bookmark is not valid.");
    auto row = std::size_t(v) - 1;
    if (rs.posOf[row] < 0)
        ThrowComError(adErrInvalidArgument, u"The bookmark is not valid.");
    rs.MoveTo(rs.posOf[row], adRsnMove);
}

// Compares the places the rows have now, so the answer can change with the sort. A row that is
// deleted or filtered out gives adCompareNotComparable rather than an error.
CompareEnum Recordset::CompareBookmarks(const Variant& a, const Variant& b) const
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    auto pos = [&](const Variant& v) {
        double d = v.AsDouble();
        if (!(d >= 1 && d <= double(rs.data->rows.size())))
            ThrowComError(adErrInvalidArgument, u"The bookmark is not valid.");
        return rs.posOf[std::size_t(d) - 1];
    };
    auto x = pos(a), y = pos(b);
    if (x < 0 || y < 0)
        return adCompareNotComparable;
    return x < y ? adCompareLessThan : x > y ? adCompareGreaterThan : adCompareEqual;
}

void Recordset::MoveFirst()
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    if (rs.Count() == 0)
        ThrowComError(adErrNoCurrentRecord, kNoCurrent);
    rs.MoveTo(0, adRsnMoveFirst);
}

void Recordset::MoveLast()
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    if (rs.Count() == 0)
        ThrowComError(adErrNoCurrentRecord, kNoCurrent);
    rs.MoveTo(rs.Count() - 1, adRsnMoveLast);
}

void Recordset::MoveNext()
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    // Saved here rather than left to MoveTo: Update puts the cursor on the new record, and the
    // target below has to be counted from there.
    if (rs.editMode == adEditAdd)
        Update();
    if (rs.onDeleted) {
        // The row that followed the deleted one already has the position cur, so moving next means
        // going to cur itself.
        rs.MoveTo(rs.cur, adRsnMoveNext);
        return;
    }
    // Moving from the last row to EOF is allowed; only a further move from EOF is an error.
    if (rs.Count() == 0 || rs.cur >= rs.Count())
        ThrowComError(adErrNoCurrentRecord, kNoCurrent);
    rs.MoveTo(rs.cur + 1, adRsnMoveNext);
}

void Recordset::MovePrevious()
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    if (rs.editMode == adEditAdd)
        Update();
    if (rs.onDeleted) {
        // The rows before the deleted one kept their positions, so the previous row is at cur - 1.
        rs.MoveTo(rs.cur - 1, adRsnMovePrevious);
        return;
    }
    if (rs.Count() == 0 || rs.cur < 0)
        ThrowComError(adErrNoCurrentRecord, kNoCurrent);
    rs.MoveTo(rs.cur - 1, adRsnMovePrevious);
}

void Recordset::Move(long records, const Variant& start)
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    if (rs.editMode == adEditAdd)
        Update();
    long base;
    if (!start.IsEmptyOrNull()) {
        base = StartPosition(rs, start);
        // On an empty recordset the constants for first and last still give a position, so
        // emptiness is tested separately.
        if (rs.Count() == 0)
            ThrowComError(adErrNoCurrentRecord, kNoCurrent);
    } else if (rs.onDeleted) {
        if (records == 0)
            ThrowComError(DB_E_DELETEDROW, kDeletedRow);
        // cur belongs to the row after the deleted one, so a forward move counts from one before
        // it. With cur 1, a move of 1 lands on 1 and a move of -1 lands on 0, the two neighbours
        // of the deleted row.
        base = records > 0 ? rs.cur - 1 : rs.cur;
    } else {
        // From EOF one can only move back and from BOF only forward, and a move of 0 needs a
        // current record.
        if (rs.Count() == 0 || (rs.cur >= rs.Count() && records > 0) || (rs.cur < 0 && records < 0) ||
            (!rs.HasCurrent() && records == 0))
            ThrowComError(adErrNoCurrentRecord, kNoCurrent);
        base = rs.cur;
    }
    long target = base + records;
    rs.MoveTo(target, adRsnMove);
}

Fields& Recordset::GetFields()
{
    impl_->RequireOpen();
    return impl_->fields;
}

const Fields& Recordset::GetFields() const
{
    impl_->RequireOpen();
    return impl_->fields;
}

void Recordset::PutFilter(std::u16string_view criteria)
{
    auto& rs = *impl_;
    rs.RequireOpen();
    // Runs before Sync, which loads the whole table when nothing has been loaded yet.
    rs.PrepareFilter(criteria);
    rs.Sync();
    rs.FlushEdit();
    std::unique_ptr<engine::Expr> expr;
    bool blank = criteria.find_first_not_of(u" \t\r\n") == std::u16string_view::npos;
    if (!blank) {
        // Parsed into a local first, so a bad criterion leaves the old filter working. The
        // parser's description is kept, but the code becomes adErrInvalidArgument.
        try {
            expr = engine::ParseCondition(criteria, [&](std::u16string_view n) { return rs.ColumnForUse(n); });
        } catch (const ComError& e) {
            ThrowComError(adErrInvalidArgument, e.Description());
        }
    }
    rs.filter = std::move(expr);
    rs.filterText = blank ? std::u16string() : std::u16string(criteria);
    // The sort order is still valid, so only the visible list is made again.
    rs.RebuildVisible();
    // The old position means nothing in the new list. If a sink cancels the move below, the cursor
    // stays before the first row while the filter remains set.
    rs.cur = -1;
    rs.onDeleted = false;
    rs.MoveTo(rs.Count() > 0 ? 0 : -1, adRsnMove);
}

void Recordset::PutFilter(long group)
{
    if (group != adFilterNone)
        ThrowComError(adErrFeatureNotAvailable, u"This filter kind is not supported.");
    PutFilter(std::u16string_view());
}

void Recordset::PutFilter(const Variant& filter)
{
    // Tested before the conversion to a number, so text is always taken as a criterion, even if it
    // holds only digits.
    if (filter.vt() == VT_BSTR) {
        PutFilter(std::u16string_view(filter.AsString()));
        return;
    }
    if (filter.IsEmptyOrNull()) {
        PutFilter(long(adFilterNone));
        return;
    }
    Variant n;
    if (FAILED(ChangeType(filter, VT_I4, &n)))
        ThrowComError(adErrInvalidArgument, u"A filter is a criterion or a filter group.");
    PutFilter(long(n.AsInt64()));
}

// No filter is reported as the number adFilterNone, so callers have to expect either a number or
// text.
Variant Recordset::GetFilter() const
{
    if (impl_->filterText.empty())
        return Variant::I4(adFilterNone);
    return Variant::Bstr(impl_->filterText);
}

void Recordset::PutSort(std::u16string_view keys)
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    rs.FlushEdit();
    std::vector<engine::SortKey> parsed;
    try {
        parsed = engine::ParseSortKeys(keys, [&](std::u16string_view n) { return rs.ColumnForUse(n); });
    } catch (const ComError& e) {
        // An unknown column keeps its own code here, unlike in PutFilter; other errors in the keys
        // become adErrInvalidArgument.
        if (e.Error() == adErrItemNotFound)
            throw;
        ThrowComError(adErrInvalidArgument, e.Description());
    }
    rs.sort = std::move(parsed);
    rs.sortText = std::u16string(keys);
    // Begins again from row order, so the previous sort does not decide between rows with equal
    // keys.
    rs.RebuildAll();
    rs.cur = -1;
    rs.onDeleted = false;
    rs.MoveTo(rs.Count() > 0 ? 0 : -1, adRsnMove);
}

std::u16string Recordset::GetSort() const { return impl_->sortText; }

void Recordset::Find(std::u16string_view criteria, long skipRecords, SearchDirectionEnum direction, const Variant& start)
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    rs.FlushEdit();
    std::unique_ptr<engine::Expr> expr;
    try {
        expr = engine::ParseCondition(criteria, [&](std::u16string_view n) { return rs.ColumnForUse(n); });
    } catch (const ComError& e) {
        ThrowComError(adErrInvalidArgument, e.Description());
    }
    // Only a single comparison, Like or null test is accepted; criteria joined with AND or OR are
    // refused and belong in a filter.
    if (expr->kind != engine::Expr::Compare && expr->kind != engine::Expr::Like && expr->kind != engine::Expr::IsNull)
        ThrowComError(adErrInvalidArgument,
                      u"Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
    const long step = direction == adSearchBackward ? -1 : 1;
    long i;
    if (!start.IsEmptyOrNull()) {
        i = StartPosition(rs, start);
    } else if (rs.onDeleted) {
        // After a delete, a forward search starts with the row that took the place, and a backward
        // one with the row before it.
        i = step > 0 ? rs.cur : rs.cur - 1;
    } else {
        if (!rs.HasCurrent())
            ThrowComError(adErrNoCurrentRecord, kNoCurrent);
        i = rs.cur;
    }
    // With 0 to skip, the starting row is tested too, so repeating a Find from a match finds the
    // same row again; 1 goes on to the next. The count runs in the direction of the search.
    i += step * skipRecords;
    for (; i >= 0 && i < rs.Count(); i += step) {
        if (engine::Evaluate(*expr, rs.data->rows[rs.order[std::size_t(i)]].values) > 0) {
            rs.MoveTo(i, adRsnMove);
            return;
        }
    }
    // Without a match the cursor ends at EOF after a forward search and at BOF after a backward
    // one, which is how callers tell.
    rs.MoveTo(step > 0 ? rs.Count() : -1, adRsnMove);
}

// The clone shares the table, so edits, additions and deletions on either side show in the other
// at its next Sync. It has its own cursor, and it takes over the sort but not the filter, the
// event sinks or a pending edit.
RecordsetPtr Recordset::Clone(LockTypeEnum lock)
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.LoadWhole(); // a clone has no filter: it needs every row
    rs.Sync();
    auto clone = Recordset::Create();
    auto& c = *clone->impl_;
    c.connection = rs.connection;
    c.source = rs.source;
    c.cursorLocation = rs.cursorLocation;
    c.cursorType = rs.cursorType;
    c.lockType = lock == adLockUnspecified ? rs.lockType : lock;
    c.openOptions = rs.openOptions;
    c.parameters = rs.parameters;
    c.data = rs.data;
    c.sort = rs.sort;
    c.sortText = rs.sortText;
    c.sorted = rs.sorted;
    // The counters go together with the copied lists. If they did not match, the clone's next Sync
    // would miss changes or add rows twice.
    c.seenRows = rs.seenRows;
    c.seenDelete = rs.seenDelete;
    c.seenRebuild = rs.seenRebuild;
    if (!rs.filter) {
        c.order = rs.order;
        c.posOf = rs.posOf;
    } else {
        // The clone has no filter set, so this shows every row of the sorted list.
        c.RebuildVisible();
    }
    c.BuildFields();
    c.open = true;
    c.cur = c.Count() > 0 ? 0 : -1;
    if (c.connection)
        RegisterRecordset(c.connection->State(), clone);
    return clone;
}

EditModeEnum Recordset::GetEditMode() const
{
    impl_->RequireOpen();
    // There is no stored mode for a delete; it follows from the cursor standing on a deleted
    // record.
    if (impl_->onDeleted)
        return adEditDelete;
    return impl_->editMode;
}

// Only prepares a buffer of nulls: neither the table nor the provider gets a row until Update.
void Recordset::AddNew()
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    rs.RequireWritable();
    rs.FlushEdit();
    // Taken after FlushEdit, which may have moved the cursor to a record just added. CancelUpdate
    // returns to this place.
    rs.curBeforeAdd = rs.cur;
    rs.editMode = adEditAdd;
    rs.editValues.assign(rs.data->columns.size(), Variant::Null());
    // Columns that are never put stay unmarked and are not sent to the provider, which leaves
    // their values to the source.
    rs.editChanged.assign(rs.data->columns.size(), false);
}

namespace {

// Text is always taken as a name, even "1". An ordinal is not checked for range here; SetValue
// does that.
long FieldIndexOf(const RecordsetImpl& rs, const Variant& f)
{
    if (f.vt() == VT_BSTR) {
        long i = rs.fields.Find(f.AsString());
        if (i < 0)
            ThrowComError(adErrItemNotFound, u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
        return i;
    }
    Variant n;
    if (FAILED(ChangeType(f, VT_I4, &n)))
        ThrowComError(adErrInvalidArgument, u"A field must be given by name or ordinal.");
    return long(n.AsInt64());
}

void PutPairs(Recordset& r, const Variant& fields, const Variant& values)
{
    auto names = ListOf(fields);
    auto vals = ListOf(values);
    // Checked before the first value is put, so lists that do not match change nothing.
    if (names.size() != vals.size())
        ThrowComError(adErrInvalidArgument, u"The field and value lists differ in length.");
    for (std::size_t i = 0; i < names.size(); ++i)
        r.Impl().SetValue(FieldIndexOf(r.Impl(), names[i]), vals[i]);
}

} // namespace

void Recordset::AddNew(const Variant& fields, const Variant& values)
{
    // Stands outside the try block: if saving an earlier edit fails here, that edit is not
    // cancelled by the handler below.
    AddNew();
    try {
        PutPairs(*this, fields, values);
        Update();
    } catch (...) {
        // The failed record is not left pending.
        if (impl_->editMode == adEditAdd)
            CancelUpdate();
        throw;
    }
}

void Recordset::Update(const Variant& fields, const Variant& values)
{
    impl_->RequireOpen();
    impl_->Sync();
    PutPairs(*this, fields, values);
    Update();
}

// Writes the pending edit: it asks the sinks, calls the provider, and only then changes the shared
// table. When the provider throws a ComError, the stored rows and the edit buffer are unchanged
// and edit mode goes on, so the caller can correct the values or call CancelUpdate.
void Recordset::Update()
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    if (rs.editMode == adEditNone)
        return;
    rs.RequireWritable();
    const EventReasonEnum reason = rs.editMode == adEditAdd ? adRsnAddNew : adRsnUpdate;
    if (Fire(rs, evWillChangeRecord, adStatusOK, [&](RecordsetEvents& s, EventStatusEnum* st) {
            s.WillChangeRecord(reason, 1, st, this);
        }) == adStatusCancel)
        ThrowComError(adErrOperationCancelled, kCancelled);
    auto& conn = rs.connection->State();
    Provider& p = *conn.provider;
    std::vector<std::u16string> names;
    std::vector<Variant> values;
    for (std::size_t i = 0; i < rs.editValues.size(); ++i) {
        if (!rs.editChanged[i])
            continue;
        const ColumnInfo& c = rs.data->columns[i];
        // The provider is given the names used in the base table, which may differ from those the
        // recordset shows.
        names.push_back(c.baseColumn.empty() ? c.name : c.baseColumn);
        values.push_back(rs.editValues[i]);
    }
    HRESULT error = S_OK;
    try {
        if (rs.editMode == adEditInProgress) {
            const std::uint32_t row = rs.CurrentRow();
            // Without a marked column there is nothing to send, so the provider is not called.
            if (!names.empty())
                p.UpdateRow(rs.data->baseTable, rs.data->rows[row].key, names, values);
            // Has to come before the next step, because it keeps the old values. Outside a
            // transaction nothing is recorded.
            if (conn.transactionLevel > 0)
                conn.journal.push_back(JournalEntry{JournalEntry::Update, rs.data, row, rs.data->rows[row].values});
            rs.data->rows[row].values = std::move(rs.editValues);
        } else {
            // Every column is asked back, not only those sent, so values that the source set
            // itself can reach the new row.
            std::vector<std::u16string> wanted;
            for (auto& c : rs.data->columns)
                wanted.push_back(c.baseColumn.empty() ? c.name : c.baseColumn);
            RowData stored;
            std::int64_t key = p.InsertRow(rs.data->baseTable, names, values, wanted, &stored);
            // If the provider did not return a full row, the values as entered are used, so the
            // row always has one value for each column.
            if (stored.values.size() != rs.data->columns.size())
                stored.values = rs.editValues;
            rs.data->rows.push_back(Row{std::move(stored.values), key, false});
            const std::size_t row = rs.data->rows.size() - 1;
            if (conn.transactionLevel > 0)
                conn.journal.push_back(JournalEntry{JournalEntry::Insert, rs.data, row, {}});
            rs.Sync();
            // Sync leaves the new row out when the filter rejects it. It is made visible all the
            // same, so that the cursor can stand on it; the next rebuild of the list applies the
            // filter again.
            if (rs.posOf[row] < 0) {
                rs.posOf[row] = std::int32_t(rs.order.size());
                rs.order.push_back(std::uint32_t(row));
            }
            rs.cur = rs.posOf[row];
            rs.onDeleted = false;
        }
    } catch (const ComError& e) {
        error = e.Error();
        // Sinks hear of the failure before the caller gets the exception.
        Fire(rs, evRecordChangeComplete, adStatusErrorsOccurred, [&](RecordsetEvents& s, EventStatusEnum* st) {
            s.RecordChangeComplete(reason, 1, error, st, this);
        });
        throw;
    }
    // The edit ends before the completion event. A handler that moves or calls Update would
    // otherwise write the record a second time.
    rs.editMode = adEditNone;
    rs.editValues.clear();
    rs.editChanged.clear();
    Fire(rs, evRecordChangeComplete, adStatusOK, [&](RecordsetEvents& s, EventStatusEnum* st) {
        s.RecordChangeComplete(reason, 1, S_OK, st, this);
    });
}

void Recordset::CancelUpdate()
{
    auto& rs = *impl_;
    rs.RequireOpen();
    if (rs.editMode == adEditAdd)
        rs.cur = std::clamp<long>(rs.curBeforeAdd, -1, rs.Count());
    rs.editMode = adEditNone;
    rs.editValues.clear();
    rs.editChanged.clear();
}

void Recordset::Delete(AffectEnum affect)
{
    auto& rs = *impl_;
    rs.RequireOpen();
    rs.Sync();
    if (affect != adAffectCurrent)
        ThrowComError(adErrFeatureNotAvailable, u"Only the current record can be deleted.");
    rs.RequireWritable();
    if (rs.editMode == adEditAdd)
        CancelUpdate();
    rs.editMode = adEditNone;
    rs.RequireCurrent();
    if (Fire(rs, evWillChangeRecord, adStatusOK, [&](RecordsetEvents& s, EventStatusEnum* st) {
            s.WillChangeRecord(adRsnDelete, 1, st, this);
        }) == adStatusCancel)
        ThrowComError(adErrOperationCancelled, kCancelled);
    const std::uint32_t row = rs.CurrentRow();
    auto& conn = rs.connection->State();
    // The provider goes first: if it throws, the row is neither marked nor recorded, and it stays
    // visible.
    conn.provider->DeleteRow(rs.data->baseTable, rs.data->rows[row].key);
    // The row is marked, not removed, so the numbers of the other rows, and with them all
    // bookmarks, stay the same. The raised generation makes each recordset that shares the table
    // drop the row at its next Sync.
    rs.data->rows[row].deleted = true;
    ++rs.data->deleteGeneration;
    if (conn.transactionLevel > 0)
        conn.journal.push_back(JournalEntry{JournalEntry::Delete, rs.data, row, {}});
    // Takes the row out of this recordset's lists and leaves the cursor on the deleted place,
    // before the sinks are told.
    rs.Sync();
    Fire(rs, evRecordChangeComplete, adStatusOK, [&](RecordsetEvents& s, EventStatusEnum* st) {
        s.RecordChangeComplete(adRsnDelete, 1, S_OK, st, this);
    });
}

// Changes are not collected in batches: each Update writes at once, so at most the one pending
// edit is left to save.
void Recordset::UpdateBatch(AffectEnum)
{
    impl_->RequireOpen();
    if (impl_->editMode != adEditNone)
        Update();
}

void Recordset::CancelBatch(AffectEnum)
{
    impl_->RequireOpen();
    CancelUpdate();
}

void Recordset::Requery(long)
{
    auto& rs = *impl_;
    rs.RequireOpen();
    // A pending edit is saved before the read, so the new rows can include it.
    rs.FlushEdit();
    if (Fire(rs, evWillMove, adStatusOK, [&](RecordsetEvents& s, EventStatusEnum* st) { s.WillMove(adRsnRequery, st, this); }) ==
        adStatusCancel)
        ThrowComError(adErrOperationCancelled, kCancelled);
    rs.Load();
    // The filter and sort stay when the columns are still there.
    auto resolver = [&](std::u16string_view n) { return rs.ColumnForUse(n); };
    try {
        // Both are parsed again from their text, because a sort key holds a column index and the
        // columns may have changed.
        rs.filter = rs.filterText.empty() ? nullptr : engine::ParseCondition(rs.filterText, resolver);
        rs.sort = rs.sortText.empty() ? std::vector<engine::SortKey>{} : engine::ParseSortKeys(rs.sortText, resolver);
    } catch (const ComError&) {
        // If either no longer fits the columns, both are dropped and the recordset shows all rows
        // unsorted instead of failing.
        rs.filter.reset();
        rs.filterText.clear();
        rs.sort.clear();
        rs.sortText.clear();
    }
    rs.RebuildAll();
    rs.BuildFields();
    rs.onDeleted = false;
    rs.editMode = adEditNone;
    // The old position is not kept: the cursor goes to the first row, if there is one.
    rs.cur = rs.Count() > 0 ? 0 : -1;
    Fire(rs, evMoveComplete, adStatusOK, [&](RecordsetEvents& s, EventStatusEnum* st) {
        s.MoveComplete(adRsnRequery, S_OK, st, this);
    });
}

DWORD Recordset::Advise(std::shared_ptr<RecordsetEvents> sink)
{
    if (!sink)
        ThrowComError(E_INVALIDARG, u"No event sink.");
    // The cookie, not the sink, identifies the entry, so the same sink can be added twice and each
    // entry removed on its own.
    DWORD cookie = impl_->nextCookie++;
    impl_->sinks.push_back(EventSinkEntry{cookie, std::move(sink), 0});
    return cookie;
}

bool Recordset::Unadvise(DWORD cookie)
{
    auto& s = impl_->sinks;
    auto it = std::find_if(s.begin(), s.end(), [&](const EventSinkEntry& e) { return e.cookie == cookie; });
    // An unknown cookie, or one removed before, is no error and gives false.
    if (it == s.end())
        return false;
    s.erase(it);
    return true;
}

} // namespace vx::data
