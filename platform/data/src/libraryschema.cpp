/*
 * Defines the tables of a library file and creates them, either inside an open connection or as a
 * new SQLite file. The column lists feed LibraryTables, and LibraryTableStatements turns each
 * schema into SQL: the table, a trigger that numbers INDEX, and, for tables with binary columns, a
 * read index. CreateLibraryTable and CreateLibraryFile run those statements in one transaction, so
 * a failure leaves no half-made set of tables. A new file is built under a temporary name and gets
 * its real name only when complete.
 */
#include "vx/data/libraryschema.h"

#include "vx/base/codepage.h"
#include "vx/base/crt.h"
#include "vx/data/catalog.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/sqltext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::data {

namespace {

std::u16string Quote(std::u16string_view name) { return QuoteIdentifier(name); }

// NOCASE also governs keys over these columns: with the key FOLDERID and VFILENAME, "A.txt" and
// "a.txt" clash within one folder. Types not listed fall to the 255-character text.
const char16_t* DeclOf(DataTypeEnum type)
{
    switch (type) {
    case adInteger: return u"INTEGER";
    case adBoolean: return u"BOOLEAN NOT NULL DEFAULT 0";
    case adDate: return u"DATETIME";
    case adLongVarBinary: return u"BLOB";
    case adLongVarWChar: return u"MEMO COLLATE NOCASE";
    default: return u"VARCHAR(255) COLLATE NOCASE";
    }
}

std::vector<LibraryColumn> ContentsColumns()
{
    return {{u"FOLDERID", adInteger},   {u"FILEPATH", adVarWChar},        {u"VFILENAME", adVarWChar},
            {u"TITLE", adVarWChar},     {u"URL", adVarWChar},             {u"KEYWORD", adVarWChar},
            {u"TIME", adDate},          {u"PRINTED", adBoolean},          {u"RESERVED", adVarWChar},
            {u"BITMAP", adLongVarBinary}, {u"THUMBNAILTIME", adDate},     {u"TRANSATR", adInteger},
            {u"FILEDATA", adLongVarBinary}, {u"INDEX", adInteger}};
}

std::vector<LibraryColumn> FolderColumns()
{
    return {{u"LOCATION", adLongVarWChar}, {u"FOLDERATR", adInteger}, {u"PRTID", adInteger},
            {u"FOLDERID", adInteger},      {u"INDEX", adInteger}};
}

} // namespace

const std::vector<LibraryTableSchema>& LibraryTables()
{
    // Built once and kept until the program ends, so the pointers FindLibraryTable hands out stay
    // valid. Key names must be spelled exactly as in the column list, since the code below
    // compares them case for case.
    static const std::vector<LibraryTableSchema> tables = {
        {kContentsLibraryTable, ContentsColumns(), {u"FOLDERID", u"VFILENAME"}},
        {kContentsTransferTable, ContentsColumns(), {u"FOLDERID", u"VFILENAME"}},
        {kFolderLibraryTable, FolderColumns(), {u"FOLDERID"}},
        {kFolderTransferTable, FolderColumns(), {u"FOLDERID"}},
    };
    return tables;
}

const LibraryTableSchema* FindLibraryTable(std::u16string_view name)
{
    for (const auto& t : LibraryTables())
        if (vx::CompareNoCase(t.name, name) == 0)
            return &t;
    return nullptr;
}

std::vector<std::u16string> LibraryTableStatements(const LibraryTableSchema& table)
{
    std::u16string sql = u"CREATE TABLE " + Quote(table.name) + u" (";
    for (std::size_t i = 0; i < table.columns.size(); ++i)
    {
        // A lone integer key is declared "INT": SQLite would make an INTEGER key the row id,
        // numbered by itself, while Jet's key is a plain long that the program sets.
        const bool loneKey = table.primaryKey.size() == 1 && table.primaryKey[0] == table.columns[i].name &&
                             table.columns[i].type == adInteger;
        // FOLDERID alone is the key of the folder tables and becomes INT; in the contents tables
        // it shares the key with VFILENAME and stays INTEGER.
        sql += (i ? u", " : u"") + Quote(table.columns[i].name) + u" " + (loneKey ? u"INT" : DeclOf(table.columns[i].type));
    }
    sql += u", CONSTRAINT \"PrimaryKey\" PRIMARY KEY (";
    for (std::size_t i = 0; i < table.primaryKey.size(); ++i)
        sql += (i ? u", " : u"") + Quote(table.primaryKey[i]);
    sql += u")";
    // SQLite's UNIQUE admits several nulls, so a row can go in without an INDEX and be numbered by
    // the trigger afterwards.
    if (table.uniqueIndex)
        sql += u", CONSTRAINT \"UniqueKey\" UNIQUE (\"INDEX\")";
    sql += u")";
    // SQLite numbers only a lone integer primary key by itself: INDEX is numbered on insert.
    std::u16string trigger = u"CREATE TRIGGER " + Quote(table.name + u"_INDEX") + u" AFTER INSERT ON " +
                             Quote(table.name) + u" WHEN NEW.\"INDEX\" IS NULL BEGIN UPDATE " + Quote(table.name) +
                             u" SET \"INDEX\" = (SELECT IFNULL(MAX(\"INDEX\"), 0) + 1 FROM " + Quote(table.name) +
                             u") WHERE rowid = NEW.rowid; END";
    // The table comes first because the other statements refer to it. MAX skips nulls, so the new
    // row does not count itself: the first row gets 0 + 1 = 1, and after a highest INDEX of 7 the
    // next gets 8.
    std::vector<std::u16string> statements = {sql, trigger};
    const std::u16string index = LibraryReadIndexStatement(table);
    if (!index.empty())
        statements.push_back(index);
    return statements;
}

// An index holding every column but the binary ones lets SQLite answer a listing from the index
// alone, without going through rows swollen by their bytes. The result is empty for a table with
// no binary column or no key, and callers must then skip it.
std::u16string LibraryReadIndexStatement(const LibraryTableSchema& table)
{
    bool bytes = false;
    for (const auto& c : table.columns)
        bytes = bytes || c.type == adLongVarBinary;
    if (!bytes || table.primaryKey.empty())
        return {};
    // The key's first column, INDEX, then every other column but the bytes.
    std::u16string list = Quote(table.primaryKey[0]) + u", " + Quote(u"INDEX");
    for (const auto& c : table.columns) {
        const std::u16string_view name = c.name;
        if (c.type != adLongVarBinary && name != table.primaryKey[0] && name != u"INDEX")
            list += u", " + Quote(name);
    }
    return u"CREATE INDEX IF NOT EXISTS " + Quote(table.name + u"_Rows") + u" ON " + Quote(table.name) + u" (" + list + u")";
}

// Values are bound in the order of the columns given: two columns end in "VALUES (?, ?)". The list
// must not be empty, as SQLite rejects empty parentheses here.
std::u16string LibraryInsertStatement(std::u16string_view table, const std::vector<std::u16string>& columns)
{
    std::u16string sql = u"INSERT INTO " + Quote(table) + u" (";
    std::u16string marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? u", " : u"") + Quote(columns[i]);
        marks += i ? u", ?" : u"?";
    }
    return sql + u") VALUES (" + marks + u")";
}

bool IsSqliteFile(const std::u16string& path)
{
    FILE* f = std::fopen(vx::ToUtf8(path).c_str(), "rb");
    if (!f)
        return false;
    // The signature is 15 characters and a closing null, 16 bytes in all. A shorter file, even an
    // empty one, is therefore not SQLite.
    char header[16] = {};
    const bool ok = std::fread(header, 1, sizeof header, f) == sizeof header &&
                    std::memcmp(header, "SQLite format 3", 16) == 0;
    std::fclose(f);
    return ok;
}

bool CreateLibraryIndex(const std::u16string& path) { return CreateLibraryFile(path, LibraryTables()); }

void CreateLibraryTable(const std::shared_ptr<Connection>& connection, const LibraryTableSchema& table)
{
    // Begun outside the try: if this fails there is nothing to roll back.
    connection->BeginTrans();
    try {
        for (const auto& statement : LibraryTableStatements(table))
            connection->Execute(statement);
        connection->CommitTrans();
    } catch (const ComError&) {
        // An error from the rollback is swallowed so that the caller receives the one that stopped
        // the creation.
        try {
            connection->RollbackTrans();
        } catch (const ComError&) {
        }
        throw;
    }
}

bool CreateLibraryFile(const std::u16string& path, const std::vector<LibraryTableSchema>& tables)
{
    const std::string target = vx::ToUtf8(path);
    struct stat st {};
    // An existing target is refused, never overwritten.
    if (target.empty() || tables.empty() || ::stat(target.c_str(), &st) == 0)
        return false;
    // A private name in the target's folder; the catalog wants to make the file itself.
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(temp.c_str());
    bool ok = false;
    try {
        Catalog catalog;
        ConnectionPtr connection =
            catalog.Create(JetConnectionString(vx::FromUtf8(temp)));
        connection->BeginTrans();
        for (const auto& table : tables)
            for (const auto& statement : LibraryTableStatements(table))
                connection->Execute(statement);
        connection->CommitTrans();
        // Closed before the link, so the file is finished when its real name appears. Unlinking
        // the temporary name afterwards leaves the data reachable through the target; after a
        // failure it removes the partial file.
        connection->Close();
        ok = ::link(temp.c_str(), target.c_str()) == 0; // never over a file made meanwhile
    } catch (const ComError&) {
        ok = false;
    }
    ::unlink(temp.c_str());
    return ok;
}

} // namespace vx::data
