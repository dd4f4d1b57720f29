// The ADO-shaped recordset over the one engine: a static cursor over rows that the provider
// read, with bookmarks, clones, filter, sort, find, edits and events. All methods throw
// ComError on failure, with ADO's codes (adErrNoCurrentRecord at BOF/EOF, ...).
#pragma once

#include "vx/data/adodefs.h"
#include "vx/data/connection.h"
#include "vx/data/variant.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx::data {

class Recordset;
struct RecordsetImpl;
struct TableData;

class Property {
public:
    std::u16string name;
    Variant value;
    const Variant& GetValue() const { return value; }
};

// Named values of a field, a column or a recordset. Item is case-insensitive and throws
// adErrItemNotFound for a name it does not hold.
class Properties {
public:
    long GetCount() const { return long(items_.size()); }
    Property& Item(long index);
    Property& Item(std::u16string_view name);
    const Property& Item(std::u16string_view name) const;
    bool Has(std::u16string_view name) const;
    // Sets or adds.
    void Set(std::u16string_view name, Variant value);

private:
    std::vector<Property> items_;
};

class Field {
public:
    std::u16string GetName() const;
    DataTypeEnum GetType() const;
    long GetDefinedSize() const;
    long GetAttributes() const;
    long GetActualSize() const;
    unsigned char GetPrecision() const;
    unsigned char GetNumericScale() const;
    // The value of the current record (of the edit buffer while editing). DB_E_DELETEDROW on a
    // deleted record, adErrNoCurrentRecord at BOF or EOF.
    Variant GetValue() const;
    // Converts to the field's type (DISP_E_TYPEMISMATCH when it cannot), raises
    // WillChangeField and FieldChangeComplete, and leaves the record in edit mode.
    void PutValue(const Variant& value);
    Variant GetOriginalValue() const;
    // BASETABLENAME, BASECOLUMNNAME, ISAUTOINCREMENT.
    Properties& GetProperties();

private:
    friend class Recordset;
    friend struct RecordsetImpl;
    Field(Recordset* owner, long index) : owner_(owner), index_(index) {}
    Recordset* owner_;
    long index_;
    Properties properties_;
};

class Fields {
public:
    long GetCount() const { return long(fields_.size()); }
    // By ordinal, or by name ignoring case; adErrItemNotFound otherwise.
    Field& Item(long index) const;
    Field& Item(std::u16string_view name) const;
    // -1 when no field has the name (ignoring case).
    long Find(std::u16string_view name) const;

private:
    friend struct RecordsetImpl;
    std::vector<std::unique_ptr<Field>> fields_;
};

// The recordset event interface in its slot order. Every handler returns S_OK; setting
// *status to adStatusUnwantedEvent stops that event for this connection of the sink, and a
// Will... handler may set adStatusCancel to refuse the change (the operation then fails with
// adErrOperationCancelled). recordset identifies the recordset that raised the event.
class RecordsetEvents {
public:
    virtual ~RecordsetEvents() = default;
    virtual HRESULT WillChangeField(long count, const std::vector<Field*>& fields, EventStatusEnum* status,
                                    Recordset* recordset);
    virtual HRESULT FieldChangeComplete(long count, const std::vector<Field*>& fields, HRESULT error,
                                        EventStatusEnum* status, Recordset* recordset);
    virtual HRESULT WillChangeRecord(EventReasonEnum reason, long records, EventStatusEnum* status,
                                     Recordset* recordset);
    virtual HRESULT RecordChangeComplete(EventReasonEnum reason, long records, HRESULT error,
                                         EventStatusEnum* status, Recordset* recordset);
    virtual HRESULT WillChangeRecordset(EventReasonEnum reason, EventStatusEnum* status, Recordset* recordset);
    virtual HRESULT RecordsetChangeComplete(EventReasonEnum reason, HRESULT error, EventStatusEnum* status,
                                            Recordset* recordset);
    virtual HRESULT WillMove(EventReasonEnum reason, EventStatusEnum* status, Recordset* recordset);
    virtual HRESULT MoveComplete(EventReasonEnum reason, HRESULT error, EventStatusEnum* status,
                                 Recordset* recordset);
    virtual HRESULT EndOfRecordset(VARIANT_BOOL* moreData, EventStatusEnum* status, Recordset* recordset);
    virtual HRESULT FetchProgress(long progress, long maxProgress, EventStatusEnum* status, Recordset* recordset);
    virtual HRESULT FetchComplete(HRESULT error, EventStatusEnum* status, Recordset* recordset);
};

class Recordset : public std::enable_shared_from_this<Recordset> {
public:
    static RecordsetPtr Create();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Settable while closed.
    void PutActiveConnection(ConnectionPtr connection);
    ConnectionPtr GetActiveConnection() const;
    void PutSource(std::u16string_view source);
    std::u16string GetSource() const;
    void PutCursorLocation(CursorLocationEnum location);
    CursorLocationEnum GetCursorLocation() const;
    void PutCursorType(CursorTypeEnum type);
    CursorTypeEnum GetCursorType() const;
    void PutLockType(LockTypeEnum type);
    LockTypeEnum GetLockType() const;
    Properties& GetProperties();
    // The property kReadOnDemand set true before Open: a "SELECT * FROM [t] [ORDER BY ...]"
    // of a source that can (SQLite) reads no row at open; a filter of the form "[c] = v" or
    // "[c]=v OR [c]=v" on a keyed column reads only its rows, anything else every row, and the
    // long byte columns are read from the source when a value is asked for.
    static constexpr char16_t kReadOnDemand[] = u"Read On Demand";

    // source: a SELECT (the engine evaluates "SELECT * | [a], [b] FROM [t] [WHERE ...]
    // [ORDER BY ...]" itself; other statements go to the provider's SQL), a table or view name
    // (adCmdTable), or a stored query (adCmdStoredProc). Empty source and null connection take
    // the ones set before. A forward-only or dynamic cursor is given as static; the cursor
    // location is kept and changes nothing.
    void Open(std::u16string_view source, ConnectionPtr connection, CursorTypeEnum cursor = adOpenUnspecified,
              LockTypeEnum lock = adLockUnspecified, long options = adCmdUnknown);
    void Open(CommandPtr command, CursorTypeEnum cursor = adOpenUnspecified, LockTypeEnum lock = adLockUnspecified,
              long options = adCmdUnknown);
    void Close();
    long GetState() const;

    bool GetBOF() const;
    bool GetEOF() const;
    // The visible records (after the filter, without deleted ones).
    long GetRecordCount() const;
    // 1-based; adPosBOF, adPosEOF, adPosUnknown (no records).
    long GetAbsolutePosition() const;
    // Moves there; adErrInvalidArgument outside 1..RecordCount.
    void PutAbsolutePosition(long position);
    // A VT_R8 that every clone of this recordset understands; adErrNoCurrentRecord at BOF/EOF.
    Variant GetBookmark() const;
    // adErrInvalidArgument for a bookmark of another recordset family, of a deleted record or of
    // a record the filter hides.
    void PutBookmark(const Variant& bookmark);
    // adCompareLessThan, adCompareEqual or adCompareGreaterThan by the records' order here.
    CompareEnum CompareBookmarks(const Variant& a, const Variant& b) const;

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // From the current record, or from start (a bookmark or adBookmarkFirst/Last as VT_I4).
    void Move(long records, const Variant& start = Variant());

    Fields& GetFields();
    const Fields& GetFields() const;

    // A criterion ("[City] = 'x' AND [n] > 3", LIKE with '%', '*', '_' and [set], #dates#,
    // booleans as -1/0/True/False) or empty; moves to the first visible record.
    void PutFilter(std::u16string_view criteria);
    void PutFilter(long group); // adFilterNone clears the filter
    // A text criterion or a filter group, as GetFilter gives them (to copy a filter).
    void PutFilter(const Variant& filter);
    void PutFilter(const char16_t* criteria) { PutFilter(std::u16string_view(criteria ? criteria : u"")); }
    void PutFilter(const std::u16string& criteria) { PutFilter(std::u16string_view(criteria)); }
    Variant GetFilter() const;
    // "[a] ASC, [b] DESC" or empty for the natural order; moves to the first record.
    void PutSort(std::u16string_view keys);
    std::u16string GetSort() const;
    // One comparison ("[n] = 5", "[Name] LIKE 'A*'") from the current record (or start), after
    // skipping records; not found leaves the cursor at EOF (forward) or BOF (backward).
    void Find(std::u16string_view criteria, long skipRecords = 0, SearchDirectionEnum direction = adSearchForward,
              const Variant& start = Variant());

    // A new cursor over the same records, on the first record, without filter or events of its
    // own; the sort is kept. adLockReadOnly makes it read-only, adLockUnspecified keeps the lock.
    RecordsetPtr Clone(LockTypeEnum lock = adLockUnspecified);

    EditModeEnum GetEditMode() const;
    void AddNew();
    // Adds and writes one record at once; fields is a name, an ordinal or an array of them.
    void AddNew(const Variant& fields, const Variant& values);
    void Update();
    void Update(const Variant& fields, const Variant& values);
    void CancelUpdate();
    // Deletes the current record (adAffectCurrent only); it stays current until the next move.
    void Delete(AffectEnum affect = adAffectCurrent);
    void UpdateBatch(AffectEnum affect = adAffectAll);
    void CancelBatch(AffectEnum affect = adAffectAll);
    // Reads the source again; the filter and sort stay.
    void Requery(long options = adOptionUnspecified);

    // The connection point of RecordsetEvents. Clones have their own.
    DWORD Advise(std::shared_ptr<RecordsetEvents> sink);
    // False for a cookie it does not know.
    bool Unadvise(DWORD cookie);

    RecordsetImpl& Impl() const { return *impl_; }

private:
    Recordset();
    friend class Field;
    friend class Connection;
    friend class Command;
    std::unique_ptr<RecordsetImpl> impl_;
};

} // namespace vx::data
