// The ADOX-shaped catalog over a connection's provider.
#include "vx/data/catalog.h"

#include "engine.h"
#include "providers.h"

#include "vx/base/fsutil.h"

namespace vx::data {

namespace {

// Turns the schema a provider reports into catalog objects, and turns a table held in memory back
// into a schema the provider can create. A connection has to be set first, through
// PutActiveConnection or Create, because the listing and appending calls throw without one. Tables
// hands out entries that hold just a name and a type; their columns, keys and indexes are fetched
// together the first time one of those collections is asked for. Each listing call discards the
// stored collection and asks the provider again.
Column ColumnOf(const ColumnInfo& c)
{
    Column col(c.name, c.type, c.definedSize);
    // Types other than the two wide variable-length text types are marked as fixed length.
    col.Attributes = (c.nullable ? adColNullable : 0) | (c.type == adVarWChar || c.type == adLongVarWChar ? 0 : adColFixed);
    col.GetProperties().Set(u"Autoincrement", Variant::Bool(c.autoIncrement));
    col.GetProperties().Set(u"Default", c.defaultValue);
    col.GetProperties().Set(u"Nullable", Variant::Bool(c.nullable));
    col.GetProperties().Set(u"Jet OLEDB:Allow Zero Length", Variant::Bool(c.allowZeroLength));
    return col;
}

} // namespace

Column::Column(std::u16string name, DataTypeEnum type, long definedSize)
    : Name(std::move(name)), Type(type), DefinedSize(definedSize)
{
    properties_.Set(u"Autoincrement", Variant::Bool(false));
    properties_.Set(u"Default", Variant());
    properties_.Set(u"Nullable", Variant::Bool(true));
    properties_.Set(u"Jet OLEDB:Allow Zero Length", Variant::Bool(true));
}

Collection<Column>& Table::Columns() { Load(); return columns_; }
Collection<Key>& Table::Keys() { Load(); return keys_; }
Collection<Index>& Table::Indexes() { Load(); return indexes_; }

void Table::Load()
{
    // A table with no catalog is left as it is, so one built by hand does not reach for a
    // provider.
    if (loaded_ || !ParentCatalog)
        return;
    TableSchema s = ParentCatalog->GetProvider().DescribeTable(Name);
    // Set only once DescribeTable has returned: if that call throws, the table stays unloaded and
    // the next access tries again.
    loaded_ = true;
    for (auto& c : s.columns)
        columns_.Append(ColumnOf(c));
    for (auto& k : s.keys) {
        Key key;
        key.Name = k.name;
        key.Type = k.type;
        key.RelatedTable = k.relatedTable;
        for (std::size_t i = 0; i < k.columns.size(); ++i) {
            // SchemaOf reads back only the name and the related column of a key column, so the
            // type given here does not reach the provider.
            Column c(k.columns[i], adVarWChar);
            if (i < k.relatedColumns.size())
                c.RelatedColumn = k.relatedColumns[i];
            key.Columns().Append(std::move(c));
        }
        keys_.Append(std::move(key));
    }
    for (auto& ix : s.indexes) {
        Index index;
        index.Name = ix.name;
        index.PrimaryKey = ix.primaryKey;
        index.Unique = ix.unique;
        for (auto& c : ix.columns)
            index.Columns().Append(Column(c, adVarWChar));
        indexes_.Append(std::move(index));
    }
}

void Catalog::PutActiveConnection(ConnectionPtr connection)
{
    // Lists gathered through the previous connection are dropped along with it.
    connection_ = std::move(connection);
    tables_ = {};
    procedures_ = {};
    views_ = {};
}

Provider& Catalog::GetProvider() const
{
    if (!connection_)
        ThrowComError(adErrInvalidConnection,
                      u"The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
    return connection_->GetProvider();
}

ConnectionPtr Catalog::Create(std::u16string_view connectionString)
{
    ProviderRequest req = MakeProviderRequest(connectionString, adModeReadWrite);
    // Checked before the database is created, so a string that names no data source fails without
    // touching the disk here.
    if (req.dataSource.empty())
        ThrowComError(E_FAIL, u"No Data Source was given.");
    CreateSqliteDatabase(req.dataSource);
    auto c = Connection::Create();
    c->Open(connectionString);
    PutActiveConnection(c);
    return c;
}

Collection<Table>& Catalog::Tables()
{
    // Fetched before the old list is cleared: with no usable connection this throws and the
    // previous collection stays intact.
    Provider& p = GetProvider();
    tables_ = {};
    for (auto& t : p.ListTables()) {
        Table table(t.name);
        table.Type = t.type;
        // Load reaches the provider through this pointer, so the catalog must still exist when the
        // table's columns are first asked for.
        table.ParentCatalog = this;
        table.loaded_ = false;
        tables_.Append(std::move(table));
    }
    return tables_;
}

Collection<Procedure>& Catalog::Procedures()
{
    Provider& p = GetProvider();
    procedures_ = {};
    for (auto& t : p.ListProcedures())
        procedures_.Append(Procedure{t.name, {}});
    return procedures_;
}

Collection<View>& Catalog::Views()
{
    Provider& p = GetProvider();
    views_ = {};
    // Views are the entries of the table list whose type is VIEW, and each one costs a further
    // DescribeTable call for its command text.
    for (auto& t : p.ListTables())
        if (t.type == u"VIEW")
            views_.Append(View{t.name, p.DescribeTable(t.name).viewCommand});
    return views_;
}

// The reverse of Table::Load. It goes through Columns(), Keys() and Indexes(), so a table that
// came from a catalog is loaded on demand before it is copied.
TableSchema SchemaOf(Table& table)
{
    TableSchema s;
    s.name = table.Name;
    s.type = table.Type;
    for (auto& c : table.Columns().Items()) {
        ColumnInfo info;
        info.name = c->Name;
        info.type = c->Type;
        info.definedSize = c->DefinedSize;
        // Nullability is taken from the attribute bit, not from the Nullable property.
        info.nullable = (c->Attributes & adColNullable) != 0;
        const auto& props = c->GetProperties();
        info.autoIncrement = props.Has(u"Autoincrement") && props.Item(u"Autoincrement").value.AsBool();
        if (props.Has(u"Default"))
            info.defaultValue = props.Item(u"Default").value;
        if (props.Has(u"Jet OLEDB:Allow Zero Length"))
            info.allowZeroLength = props.Item(u"Jet OLEDB:Allow Zero Length").value.AsBool();
        s.columns.push_back(std::move(info));
    }
    for (auto& k : table.Keys().Items()) {
        KeyInfo key;
        key.name = k->Name;
        key.type = k->Type;
        key.relatedTable = k->RelatedTable;
        for (auto& c : k->Columns().Items()) {
            key.columns.push_back(c->Name);
            if (!c->RelatedColumn.empty())
                key.relatedColumns.push_back(c->RelatedColumn);
        }
        s.keys.push_back(std::move(key));
    }
    for (auto& ix : table.Indexes().Items()) {
        IndexInfo index;
        index.name = ix->Name;
        index.primaryKey = ix->PrimaryKey;
        index.unique = ix->Unique;
        for (auto& c : ix->Columns().Items())
            index.columns.push_back(c->Name);
        s.indexes.push_back(std::move(index));
    }
    return s;
}

void Catalog::AppendTable(Table table)
{
    Provider& p = GetProvider();
    // These two settings keep SchemaOf from asking the provider to describe a table that is still
    // to be created. Only what the object already holds is written.
    table.loaded_ = true;
    table.ParentCatalog = nullptr;
    p.CreateTable(SchemaOf(table));
}

} // namespace vx::data
