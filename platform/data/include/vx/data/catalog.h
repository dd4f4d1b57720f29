// The ADOX-shaped catalog of a connection: tables with their columns, keys and indexes,
// procedures and views; appending a table creates it (SQLite), Create makes a new database.
#pragma once

#include "vx/base/crt.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/provider.h"
#include "vx/data/recordset.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx::data {

class Catalog;

class Column {
public:
    Column() = default;
    Column(std::u16string name, DataTypeEnum type, long definedSize = 0);
    std::u16string Name;
    DataTypeEnum Type = adVarWChar;
    long DefinedSize = 0;
    long Attributes = 0;          // adColNullable, adColFixed
    std::u16string RelatedColumn; // for a key's column
    // "Autoincrement", "Default", "Nullable", "Jet OLEDB:Allow Zero Length".
    Properties& GetProperties() { return properties_; }
    const Properties& GetProperties() const { return properties_; }

private:
    Properties properties_;
};

// An ordered collection; Item by ordinal or by name (exact case first, then ignoring case),
// adErrItemNotFound otherwise.
template <class T>
class Collection {
public:
    long GetCount() const { return long(items_.size()); }
    T& Item(long index)
    {
        if (index < 0 || index >= GetCount())
            ThrowItemNotFound();
        return *items_[std::size_t(index)];
    }
    T& Item(std::u16string_view name)
    {
        for (auto& i : items_)
            if (i->Name == name)
                return *i;
        for (auto& i : items_)
            if (NamesMatch(i->Name, name))
                return *i;
        ThrowItemNotFound();
    }
    void Append(T item) { items_.push_back(std::make_shared<T>(std::move(item))); }
    std::vector<std::shared_ptr<T>>& Items() { return items_; }

private:
    [[noreturn]] static void ThrowItemNotFound()
    {
        ThrowComError(adErrItemNotFound, u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
    }
    static bool NamesMatch(std::u16string_view a, std::u16string_view b) { return vx::CompareNoCase(a, b) == 0; }
    std::vector<std::shared_ptr<T>> items_;
};

class Key {
public:
    std::u16string Name;
    KeyTypeEnum Type = adKeyPrimary;
    std::u16string RelatedTable;
    Collection<Column>& Columns() { return columns_; }

private:
    Collection<Column> columns_;
};

class Index {
public:
    std::u16string Name;
    bool PrimaryKey = false;
    bool Unique = false;
    Collection<Column>& Columns() { return columns_; }

private:
    Collection<Column> columns_;
};

class Table {
public:
    Table() = default;
    explicit Table(std::u16string name) : Name(std::move(name)) {}
    std::u16string Name;
    std::u16string Type = u"TABLE";
    // Read from the source when first asked for a table of a catalog.
    Collection<Column>& Columns();
    Collection<Key>& Keys();
    Collection<Index>& Indexes();
    Catalog* ParentCatalog = nullptr;

private:
    friend class Catalog;
    void Load();
    bool loaded_ = true;
    Collection<Column> columns_;
    Collection<Key> keys_;
    Collection<Index> indexes_;
};

class Procedure {
public:
    std::u16string Name;
    std::u16string CommandText;
};
using View = Procedure;

class Catalog {
public:
    Catalog() = default;
    void PutActiveConnection(ConnectionPtr connection);
    ConnectionPtr GetActiveConnection() const { return connection_; }
    // Makes a new SQLite database at the Data Source of the connection string (Jet's and
    // ACE's provider names are accepted) and connects to it; DB_E_DUPLICATEDATASOURCE when a
    // file is already there.
    ConnectionPtr Create(std::u16string_view connectionString);

    // Each call reads the lists again from the source (ADOX's Refresh); the tables, procedures
    // and views of an earlier call of the same list end with it. Tables belong to the catalog
    // and read their columns through it, so they must not outlive it.
    Collection<Table>& Tables();
    Collection<Procedure>& Procedures();
    Collection<View>& Views();
    // Creates the table in the source from its columns, keys and indexes, then refreshes.
    void AppendTable(Table table);

    Provider& GetProvider() const;

private:
    ConnectionPtr connection_;
    Collection<Table> tables_;
    Collection<Procedure> procedures_;
    Collection<View> views_;
};

// The schema a provider sees for an ADOX table to be created.
TableSchema SchemaOf(Table& table);

} // namespace vx::data
