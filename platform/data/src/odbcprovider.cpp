// Sources reached through unixODBC. "Provider=SQLOLEDB" strings name a server: a data source
// of that name in odbc.ini when there is one, else FreeTDS's driver at that host; a
// "Provider=MSDASQL" string carries the ODBC keys themselves (DSN=, Driver=, ...). Tables,
// columns and rows come from the driver's catalog and result metadata; rows can be written back
// when the table has a one-column integer primary key and the connection and source allow it.
#include "providers.h"

#include "vx/base/codepage.h"
#include "vx/base/crt.h"
#include "vx/data/error.h"
#include "vx/data/sqltext.h"

// The platform layer has its own Windows types; the driver manager's headers keep theirs out.
#define ALREADY_HAVE_WINDOWS_TYPE 1
#define SQL_API
#define FAR
#define CALLBACK
// Opens a database through the ODBC driver manager and serves its tables, queries and row edits
// through the Provider interface. OpenOdbcProvider builds the connection text, connects an
// OdbcProvider and wraps it in an OdbcSource, which forwards calls and frees the shared
// environment last. OdbcProvider allocates a new statement for each operation; Run binds
// parameters and executes, Columns turns the result metadata into ADO types, and ValueOf uses
// those types to choose how a cell is read. Reading a table also remembers its key column, which
// later inserts, updates and deletes use to address rows.
typedef signed char SQLSCHAR;
// ALREADY_HAVE_WINDOWS_TYPE makes unixODBC's headers leave out their Windows-style types, but
// their declarations still need a few names. These typedefs supply them, so they must stay ahead
// of sql.h.
typedef void* SQLHWND;
typedef signed short RETCODE;
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace vx::data {

namespace {

// W casts between the two character types, and the lengths passed to ODBC are counted in char16_t.
// A build with a four-byte SQLWCHAR would misread every string, so it must stop here.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's wide characters are UTF-16 units");

// 256 shifted left by 20 is 268,435,456 bytes. Pieces compares it in bytes, so wide text reaches
// the limit at 134,217,728 UTF-16 units.
constexpr std::size_t kMaxValueBytes = std::size_t(256) << 20;

// Gives ODBC's non-const parameters a view of the string's own buffer. The pointer lasts only
// until the string changes or dies, and the buffer ends in a zero unit, so SQL_NTS may be passed
// as the length.
SQLWCHAR* W(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }

// Success with info still delivers a result, such as a truncated piece or a login notice, so it
// must not be taken for a failure.
bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The driver's first diagnostic, as the ADO error it stands for. Never the connection string:
// it may hold a password.
[[noreturn]] void Fail(SQLSMALLINT type, SQLHANDLE handle, std::u16string_view what)
{
    // A SQLSTATE has five characters; the sixth element holds the terminator.
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR text[1024] = {};
    SQLSMALLINT len = 0;
    std::u16string st, message;
    if (handle && Ok(SQLGetDiagRecW(type, handle, 1, state, &native, text, SQLSMALLINT(std::size(text)), &len))) {
        st.assign(reinterpret_cast<const char16_t*>(state), 5);
        // The length reported is that of the whole message even when the buffer cut it short. A
        // 3000-character message therefore gives 1023 characters here, and a negative length gives
        // none.
        message.assign(reinterpret_cast<const char16_t*>(text), std::min<std::size_t>(std::size_t(std::max<SQLSMALLINT>(len, 0)), std::size(text) - 1));
    }
    // The exact missing-table states come before the general "42" prefix, which would otherwise
    // claim them: 42S02 becomes DB_E_NOTABLE, while 42000 becomes DB_E_ERRORSINCOMMAND. The
    // message text is also searched because SQLite reports a missing table in words. Whatever
    // matches nothing stays E_FAIL.
    HRESULT hr = E_FAIL;
    if (st == u"28000")
        hr = DB_SEC_E_AUTH_FAILED;
    else if (st == u"42S02" || st == u"S0002" || message.find(u"no such table") != std::u16string::npos)
        hr = DB_E_NOTABLE;
    else if (st.size() == 5 && (st.starts_with(u"42") || st.starts_with(u"37")))
        hr = DB_E_ERRORSINCOMMAND;
    std::u16string description(what);
    if (!message.empty())
        description += u": " + message;
    ThrowComError(hr, description);
}

// Sole owner of one ODBC handle, freed when it leaves scope. Copying is deleted because two owners
// would free the same handle twice.
class Handle {
public:
    Handle(SQLSMALLINT type, SQLHANDLE parent) : type_(type)
    {
        // A failed allocation leaves a null handle instead of throwing. Connect and Run test for
        // it before they use the handle.
        if (!Ok(SQLAllocHandle(type, parent, &h_)))
            h_ = SQL_NULL_HANDLE;
    }
    ~Handle()
    {
        if (h_)
            SQLFreeHandle(type_, h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SQLHANDLE get() const { return h_; }
    SQLSMALLINT type() const { return type_; }
    // SQL_NO_DATA passes as no error, so a caller that must tell the end of the data apart has to
    // look at the code itself, as Fetch does.
    void Check(SQLRETURN rc, std::u16string_view what) const
    {
        if (!Ok(rc) && rc != SQL_NO_DATA)
            Fail(type_, h_, what);
    }

private:
    SQLSMALLINT type_;
    SQLHANDLE h_ = SQL_NULL_HANDLE;
};

// An ODBC value: braces around text that would end early or lose its blanks.
std::u16string OdbcValue(std::u16string_view v)
{
    // Semicolons and braces have a meaning in a connection string, and blanks at either end would
    // be trimmed. An empty value needs no braces.
    const bool brace = v.find_first_of(u";{}=") != std::u16string_view::npos ||
                       (!v.empty() && (IsWhiteSpace(v.front()) || IsWhiteSpace(v.back())));
    if (!brace)
        return std::u16string(v);
    std::u16string out = u"{";
    for (char16_t c : v) {
        out.push_back(c);
        // A closing brace inside the braces is doubled so that it does not end the value: a;b}
        // becomes {a;b}}}.
        if (c == u'}')
            out.push_back(c);
    }
    return out + u"}";
}

// SSPI is the value OLE DB strings use for integrated security; the other two are the plain ways
// to say yes. Any other text, the empty one included, means no.
bool IsYes(std::u16string_view v)
{
    return vx::CompareNoCase(v, u"SSPI") == 0 || vx::CompareNoCase(v, u"YES") == 0 || vx::CompareNoCase(v, u"TRUE") == 0;
}

// The caller owns the returned handle and must free it after every connection made from it.
SQLHENV NewEnvironment()
{
    SQLHENV env = SQL_NULL_HANDLE;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        ThrowComError(adErrProviderNotFound, u"The ODBC driver manager cannot be started.");
    // The ODBC version has to be declared before a connection handle is allocated, since the
    // driver manager refuses one until then. It also settles that version 3 states and type codes
    // are used.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return env;
}

// Whether odbc.ini (the user's or the system's) has a data source of that name.
bool HasDataSource(SQLHENV env, std::u16string_view name)
{
    SQLWCHAR dsn[SQL_MAX_DSN_LENGTH + 1];
    SQLWCHAR description[256];
    SQLSMALLINT dsnLen = 0, descLen = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The first call asks for the first entry and later ones for the next. The loop ends at the
    // end of the list or on an error, so a list that cannot be read counts as having no such name.
    while (Ok(SQLDataSourcesW(env, direction, dsn, SQLSMALLINT(std::size(dsn)), &dsnLen, description,
                              SQLSMALLINT(std::size(description)), &descLen))) {
        direction = SQL_FETCH_NEXT;
        // The reported length may be longer than what fitted in the buffer, so it is held to the
        // buffer's capacity without the terminator.
        std::u16string_view found(reinterpret_cast<const char16_t*>(dsn),
                                  std::min<std::size_t>(std::size_t(std::max<SQLSMALLINT>(dsnLen, 0)), SQL_MAX_DSN_LENGTH));
        if (vx::CompareNoCase(found, name) == 0)
            return true;
    }
    return false;
}

// Translates OLE DB property names into ODBC keys. "Data Source" wins over "Server"; with neither,
// the result is empty, which OpenOdbcProvider reports as an error.
std::u16string SqlServerString(SQLHENV env, const ConnectionProperties& p)
{
    std::u16string server = p.Get(u"Data Source");
    if (server.empty())
        server = p.Get(u"Server");
    if (server.empty())
        return {};
    std::u16string out;
    if (HasDataSource(env, server)) {
        out = u"DSN=" + OdbcValue(server);
    } else {
        // "host,port" as the server's own client writes it; "host\instance" FreeTDS resolves.
        std::u16string host = server, port;
        // Only the first comma splits the name: "db1,1433" gives SERVER=db1;PORT=1433. Without a
        // comma no PORT key is written.
        if (auto comma = server.find(u','); comma != std::u16string::npos) {
            host = server.substr(0, comma);
            port = server.substr(comma + 1);
        }
        out = u"DRIVER={FreeTDS};SERVER=" + OdbcValue(host);
        if (!port.empty())
            out += u";PORT=" + OdbcValue(port);
    }
    // Integrated login and a named user exclude each other: when the first is asked for, any user
    // name and password in the properties are left out.
    if (IsYes(p.Get(u"Integrated Security")) || IsYes(p.Get(u"Trusted_Connection")))
        out += u";Trusted_Connection=Yes";
    else {
        if (p.Has(u"User ID"))
            out += u";UID=" + OdbcValue(p.Get(u"User ID"));
        if (p.Has(u"Password"))
            out += u";PWD=" + OdbcValue(p.Get(u"Password"));
    }
    // Without a catalog the key is omitted, which leaves the choice of database to the data source
    // or the login's default.
    std::u16string catalog = p.Get(u"Initial Catalog");
    if (!catalog.empty())
        out += u";DATABASE=" + OdbcValue(catalog);
    return out;
}

// The ODBC keys of an MSDASQL string: every pair but the OLE DB ones, in their order.
std::u16string PassThroughString(const ConnectionProperties& p)
{
    // For example, Provider=MSDASQL;Data Source=Sales;User ID=app comes out as DSN=Sales;UID=app.
    // If only skipped keys were given the result is empty, and OpenOdbcProvider refuses it.
    std::u16string out;
    for (auto& [k, v] : p.Items()) {
        if (vx::CompareNoCase(k, u"Provider") == 0 || vx::CompareNoCase(k, u"Extended Properties") == 0 ||
            vx::CompareNoCase(k, u"Persist Security Info") == 0)
            continue;
        std::u16string key = k;
        if (vx::CompareNoCase(k, u"Data Source") == 0)
            key = u"DSN";
        else if (vx::CompareNoCase(k, u"User ID") == 0)
            key = u"UID";
        else if (vx::CompareNoCase(k, u"Password") == 0)
            key = u"PWD";
        // The separator depends on what has been written so far, not on the position in the list,
        // so a skipped first pair leaves no leading semicolon.
        if (!out.empty())
            out += u";";
        // A driver name keeps its braces: "Driver={SQLite3}".
        out += key + u"=" + (!v.empty() && v.front() == u'{' ? v : OdbcValue(v));
    }
    return out;
}

// The ADO type the server's provider reports for an ODBC column.
DataTypeEnum AdoTypeOf(SQLSMALLINT sqlType, bool isUnsigned, std::u16string_view typeName)
{
    // Tested by name before the switch because ODBC has no money type of its own: such columns
    // arrive under a decimal code and would otherwise become adNumeric.
    if (vx::CompareNoCase(typeName, u"money") == 0 || vx::CompareNoCase(typeName, u"smallmoney") == 0 ||
        vx::CompareNoCase(typeName, u"currency") == 0)
        return adCurrency;
    switch (sqlType) {
    case SQL_CHAR: return adChar;
    case SQL_VARCHAR: return adVarChar;
    case SQL_LONGVARCHAR: return adLongVarChar;
    case SQL_WCHAR: return adWChar;
    case SQL_WVARCHAR: return adVarWChar;
    case SQL_WLONGVARCHAR: return adLongVarWChar;
    case SQL_BIT: return adBoolean;
    // ODBC has one code for both kinds of one-byte integer. SQL Server's tinyint runs from 0 to
    // 255 and needs the unsigned type, or 200 would read as -56.
    case SQL_TINYINT: return isUnsigned ? adUnsignedTinyInt : adTinyInt;
    case SQL_SMALLINT: return adSmallInt;
    case SQL_INTEGER: return adInteger;
    case SQL_BIGINT: return adBigInt;
    case SQL_REAL: return adSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE: return adDouble;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return adNumeric;
    // Dates, times and timestamps each have a version 2 and a version 3 code; both are accepted
    // because a driver may report either.
    case SQL_TYPE_DATE:
    case SQL_DATE: return adDBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME: return adDBTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return adDBTimeStamp;
    case SQL_GUID: return adGUID;
    case SQL_BINARY: return adBinary;
    case SQL_VARBINARY: return adVarBinary;
    case SQL_LONGVARBINARY: return adLongVarBinary;
    // A type without an entry is treated as wide text, so ValueOf lets the driver convert it to
    // characters.
    default: return adVarWChar;
    }
}

// GUIDs count as text here: ValueOf then fetches them as characters, and Columns gives them a
// defined size and does not mark them adFldFixed.
bool IsTextAdo(DataTypeEnum t)
{
    return t == adChar || t == adVarChar || t == adLongVarChar || t == adWChar || t == adVarWChar || t == adLongVarWChar ||
           t == adGUID;
}

struct ResultColumn {
    ColumnInfo info;
    SQLSMALLINT sqlType = 0;
};

// Binds positional parameters; the storage lives as long as the binder.
class Parameters {
public:
    // Parameter i+1 is bound to item i, so the values must stand in the order of the question
    // marks. ODBC keeps the addresses and reads them only when the statement executes, so this
    // object must outlive that call.
    void Bind(const Handle& st, const std::vector<Variant>& values)
    {
        // All items exist before the first address is taken; growing the vector inside the loop
        // would move them and leave earlier bindings pointing at freed memory.
        items_.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            Item& it = items_[i];
            const Variant& v = values[i];
            SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR;
            // Drivers may reject a column size of zero, so one is the least ever passed, even for
            // an empty string or byte array.
            SQLULEN size = 1;
            SQLPOINTER ptr = nullptr;
            SQLLEN bufLen = 0;
            it.ind = 0;
            switch (v.vt()) {
            case VT_EMPTY:
            case VT_NULL:
                // The null indicator is what allows the data pointer to stay null. The character
                // type is only a placeholder, because no value is read.
                it.ind = SQL_NULL_DATA;
                cType = SQL_C_CHAR;
                sqlType = SQL_VARCHAR;
                break;
            case VT_BOOL:
            case VT_I1: case VT_I2: case VT_I4: case VT_I8:
            case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
                it.i = v.AsInt64();
                // A true VARIANT_BOOL is stored as -1, while bit columns and SQL comparisons
                // expect 1.
                if (v.vt() == VT_BOOL)
                    it.i = it.i ? 1 : 0;
                cType = SQL_C_SBIGINT;
                sqlType = SQL_BIGINT;
                ptr = &it.i;
                // 19 is the number of decimal digits in the largest signed 64-bit integer,
                // 9223372036854775807.
                size = 19;
                break;
            case VT_R4: case VT_R8: case VT_DECIMAL: case VT_CY:
                it.d = v.AsDouble();
                cType = SQL_C_DOUBLE;
                sqlType = SQL_DOUBLE;
                ptr = &it.d;
                size = 15;
                break;
            case VT_DATE: {
                const DateParts p = PartsFromOleDate(v.AsDouble());
                it.ts = SQL_TIMESTAMP_STRUCT{SQLSMALLINT(p.year), SQLUSMALLINT(p.month), SQLUSMALLINT(p.day),
                                             SQLUSMALLINT(p.hour), SQLUSMALLINT(p.minute), SQLUSMALLINT(p.second), 0};
                cType = SQL_C_TYPE_TIMESTAMP;
                sqlType = SQL_TYPE_TIMESTAMP;
                ptr = &it.ts;
                // The column size of a timestamp is its length as text: "yyyy-mm-dd hh:mm:ss" has
                // 19 characters.
                size = 19;
                break;
            }
            default:
                if (v.vt() == (VT_ARRAY | VT_UI1)) {
                    // The bytes are held in the item, not in a temporary, because the driver reads
                    // them after Bind has returned.
                    it.bytes = v.AsBytes();
                    cType = SQL_C_BINARY;
                    sqlType = SQL_LONGVARBINARY;
                    ptr = it.bytes.data();
                    bufLen = SQLLEN(it.bytes.size());
                    it.ind = bufLen;
                    size = std::max<SQLULEN>(1, it.bytes.size());
                } else {
                    Variant text;
                    if (v.vt() == VT_BSTR)
                        it.text = v.AsString();
                    else if (SUCCEEDED(ChangeType(v, VT_BSTR, &text)))
                        it.text = text.AsString();
                    ptr = W(it.text);
                    // Three different counts go to the driver. For "abc" the buffer is 8 bytes
                    // with its terminator, the indicator 6 bytes without it, and the column size 3
                    // characters.
                    bufLen = SQLLEN((it.text.size() + 1) * sizeof(char16_t));
                    it.ind = SQLLEN(it.text.size() * sizeof(char16_t));
                    size = std::max<SQLULEN>(1, it.text.size());
                    // SQL Server's nvarchar(n) ends at 4000 characters; longer text has to be
                    // declared as a long type.
                    sqlType = it.text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
                }
                break;
            }
            st.Check(SQLBindParameter(st.get(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType, sqlType, size, 0, ptr, bufLen,
                                      &it.ind),
                     u"A parameter cannot be given");
        }
    }

private:
    struct Item {
        std::int64_t i = 0;
        double d = 0;
        SQL_TIMESTAMP_STRUCT ts{};
        std::u16string text;
        std::vector<std::uint8_t> bytes;
        SQLLEN ind = 0;
    };
    std::vector<Item> items_; // sized once: the bound addresses stay put
};

// Holds one connection and borrows the environment, which its creator must keep alive until this
// object is gone. The constructor only allocates the connection handle; Connect must succeed
// before any other operation is used.
class OdbcProvider : public Provider {
public:
    OdbcProvider(SQLHENV env, bool wantWrite) : env_(env), dbc_(SQL_HANDLE_DBC, env), wantWrite_(wantWrite) {}

    ~OdbcProvider() override
    {
        // This runs before the dbc_ member frees its handle, and a connection must be disconnected
        // before that. An open transaction is rolled back first because SQLDisconnect refuses
        // while one is pending.
        if (connected_) {
            if (inTransaction_)
                SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), SQL_ROLLBACK);
            SQLDisconnect(dbc_.get());
        }
    }

    void Connect(std::u16string text)
    {
        if (!dbc_.get())
            ThrowComError(E_FAIL, u"The ODBC connection cannot be made.");
        // The login timeout, in seconds, only counts if it is set before connecting. The read-only
        // mode below is a hint to the driver; RequireWritable is what stops the row-writing
        // methods and Execute.
        SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
        if (!wantWrite_)
            SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
        SQLWCHAR out[1024];
        SQLSMALLINT outLen = 0;
        // NOPROMPT makes an incomplete string fail instead of opening a dialog. The completed
        // string comes back in out and may repeat the password, which is why that buffer is
        // cleared as well.
        SQLRETURN rc = SQLDriverConnectW(dbc_.get(), nullptr, W(text), SQL_NTS, out, SQLSMALLINT(std::size(out)), &outLen,
                                         SQL_DRIVER_NOPROMPT);
        // The text held the password: it goes before anything else can see it.
        std::fill(text.begin(), text.end(), u'\0');
        std::memset(out, 0, sizeof out);
        // The result is examined only after both buffers are wiped, so the exception cannot skip
        // the wiping.
        if (!Ok(rc))
            Fail(SQL_HANDLE_DBC, dbc_.get(), u"The connection to the database server failed");
        // Set only after success: the destructor must not disconnect a connection that was never
        // made.
        connected_ = true;
        SQLWCHAR flag[4] = {};
        SQLSMALLINT len = 0;
        // The driver answers "Y" or "N". If the question itself fails, the source counts as
        // writable and the server decides on each write.
        sourceReadOnly_ = Ok(SQLGetInfoW(dbc_.get(), SQL_DATA_SOURCE_READ_ONLY, flag, sizeof flag, &len)) && flag[0] == u'Y';
        SQLWCHAR name[128] = {};
        // InsertRow chooses its identity query by this name. If it cannot be read, dbms_ stays
        // empty and the SQL Server form is used.
        if (Ok(SQLGetInfoW(dbc_.get(), SQL_DBMS_NAME, name, sizeof name, &len)))
            dbms_ = std::u16string(reinterpret_cast<const char16_t*>(name));
    }

    // Both sides must agree: the caller opened for writing and the source did not declare itself
    // read-only.
    bool IsWritable() const override { return wantWrite_ && !sourceReadOnly_; }

    std::vector<TableInfo> ListTables() override
    {
        Handle st(SQL_HANDLE_STMT, dbc_.get());
        std::u16string types = u"TABLE,VIEW,SYSTEM TABLE";
        st.Check(SQLTablesW(st.get(), nullptr, 0, nullptr, 0, nullptr, 0, W(types), SQL_NTS), u"The tables cannot be listed");
        std::vector<TableInfo> out;
        while (Fetch(st)) {
            TableInfo t;
            // In the SQLTables result, column 3 is the table's name and column 4 its type. They
            // are read in rising order because many drivers do not let SQLGetData go back to an
            // earlier column.
            Variant name = TextOf(st, 3), type = TextOf(st, 4);
            if (name.vt() != VT_BSTR || name.AsString().empty())
                continue;
            t.name = name.AsString();
            // A missing type counts as TABLE, and so does any type other than the two named below,
            // so callers see just three spellings.
            const std::u16string ty = type.vt() == VT_BSTR ? type.AsString() : u"TABLE";
            t.type = vx::CompareNoCase(ty, u"VIEW") == 0 ? u"VIEW" : vx::CompareNoCase(ty, u"SYSTEM TABLE") == 0 ? u"SYSTEM TABLE" : u"TABLE";
            out.push_back(std::move(t));
        }
        return SortedByName(std::move(out));
    }

    TableSchema DescribeTable(std::u16string_view name) override
    {
        Handle st(SQL_HANDLE_STMT, dbc_.get());
        // The condition is false for every row, so the statement yields column metadata without
        // fetching data.
        Run(st, u"SELECT * FROM " + QuoteIdentifier(name) + u" WHERE 1 = 0", {});
        TableSchema s;
        s.name = std::u16string(name);
        for (auto& c : Columns(st, name))
            s.columns.push_back(std::move(c.info));
        // The cursor is closed before PrimaryKey and ListTables run their own statements, because
        // some drivers allow only one open result per connection.
        st.Check(SQLCloseCursor(st.get()), u"The table cannot be read");
        std::u16string key = PrimaryKey(name);
        // PrimaryKey returns an empty name for a key of several columns, so such a table is
        // described with neither a key nor an index.
        if (!key.empty()) {
            s.keys.push_back(KeyInfo{u"PrimaryKey", adKeyPrimary, {key}, {}, {}});
            s.indexes.push_back(IndexInfo{u"PrimaryKey", true, true, {key}});
        }
        // The column metadata does not tell a view from a table, so the type is looked up in the
        // full list. If no name matches, s.type keeps its initial value.
        for (auto& t : ListTables())
            if (vx::CompareNoCase(t.name, name) == 0)
                s.type = t.type;
        return s;
    }

    RowSet ReadTable(std::u16string_view name) override
    {
        // Asked before the main SELECT is opened; PrimaryKey frees its own statement on return, so
        // the two results never overlap.
        const std::u16string key = PrimaryKey(name);
        Handle st(SQL_HANDLE_STMT, dbc_.get());
        Run(st, u"SELECT * FROM " + QuoteIdentifier(name), {});
        RowSet rs = Rows(st, name);
        // Rows are written back by a one-column integer key; without one they stay read-only.
        int keyColumn = -1;
        for (std::size_t i = 0; i < rs.columns.size(); ++i)
            if (!key.empty() && vx::CompareNoCase(rs.columns[i].name, key) == 0) {
                // Row keys are 64-bit integers, so a text, decimal or GUID key does not qualify
                // and the rows keep the running numbers that Rows gave them.
                const DataTypeEnum t = rs.columns[i].type;
                if (t == adInteger || t == adBigInt || t == adSmallInt || t == adTinyInt || t == adUnsignedTinyInt)
                    keyColumn = int(i);
            }
        if (keyColumn >= 0) {
            rs.baseTable = std::u16string(name);
            // Later writes find the key column here through KeyColumn without asking the catalog
            // again. The name is stored as the result spelled it.
            keyColumns_[Lower(name)] = rs.columns[std::size_t(keyColumn)].name;
            // The running numbers from Rows are replaced by the real key values, which UpdateRow
            // and DeleteRow put into their WHERE clause. A null key becomes 0.
            for (auto& row : rs.rows)
                row.key = row.values[std::size_t(keyColumn)].IsEmptyOrNull() ? 0 : row.values[std::size_t(keyColumn)].AsInt64();
            // Fields are marked updatable only when the connection may write. Columns numbered by
            // the source are left out, since it assigns their values itself.
            if (IsWritable())
                for (auto& c : rs.columns)
                    if (!c.autoIncrement)
                        c.attributes |= adFldUpdatable;
        }
        return rs;
    }

    RowSet Query(std::u16string_view sql, const std::vector<Variant>& params) override
    {
        Handle st(SQL_HANDLE_STMT, dbc_.get());
        Run(st, std::u16string(sql), params);
        SQLSMALLINT n = 0;
        SQLNumResultCols(st.get(), &n);
        // A SELECT that matches nothing still has columns and passes; a result with no columns
        // comes from a statement that does not return rows.
        if (n <= 0)
            ThrowComError(DB_E_ERRORSINCOMMAND, u"The statement gives no rows.");
        return Rows(st, {});
    }

    long Execute(std::u16string_view sql, const std::vector<Variant>& params) override
    {
        RequireWritable();
        Handle st(SQL_HANDLE_STMT, dbc_.get());
        Run(st, std::u16string(sql), params);
        SQLLEN count = 0;
        SQLRowCount(st.get(), &count);
        // Drivers report -1 when the number of affected rows is unknown; the caller gets 0 then.
        return long(std::max<SQLLEN>(count, 0));
    }

    // Inserts one row, finds its key and, if stored is given, reads the row back so the caller
    // sees defaults and converted values as the source saved them. Entries of columns and values
    // pair up by position.
    std::int64_t InsertRow(std::u16string_view table, const std::vector<std::u16string>& columns,
                           const std::vector<Variant>& values, const std::vector<std::u16string>& wanted,
                           RowData* stored) override
    {
        RequireWritable();
        // Looked up first, so that a table without a usable key fails before anything has been
        // inserted.
        const std::u16string keyName = KeyColumn(table);
        std::u16string sql = u"INSERT INTO " + QuoteIdentifier(table);
        // An empty column list with an empty VALUES list is not valid in SQL Server or SQLite;
        // DEFAULT VALUES is the form both accept.
        if (columns.empty()) {
            sql += u" DEFAULT VALUES";
        } else {
            sql += u" (";
            for (std::size_t i = 0; i < columns.size(); ++i)
                sql += (i ? u", " : u"") + QuoteIdentifier(columns[i]);
            sql += u") VALUES (";
            for (std::size_t i = 0; i < columns.size(); ++i)
                sql += i ? u", ?" : u"?";
            sql += u")";
        }
        {
            // The inner scope frees the insert's statement before the next query starts on the
            // same connection.
            Handle st(SQL_HANDLE_STMT, dbc_.get());
            Run(st, sql, values);
        }
        // The key given, else the one the source made.
        std::int64_t key = 0;
        bool known = false;
        // A key supplied by the caller is taken as it is. A null one does not count, because the
        // source will then make its own.
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (vx::CompareNoCase(columns[i], keyName) == 0 && !values[i].IsEmptyOrNull()) {
                key = values[i].AsInt64();
                known = true;
            }
        if (!known) {
            // Both functions answer for the current connection, so they have to run on this one,
            // with no other insert in between.
            const char16_t* last = vx::CompareNoCase(dbms_, u"SQLite") == 0 ? u"SELECT last_insert_rowid()"
                                                                           : u"SELECT @@IDENTITY";
            Handle st(SQL_HANDLE_STMT, dbc_.get());
            Run(st, last, {});
            if (Fetch(st)) {
                // @@IDENTITY has a decimal type, so the driver is asked to convert it to a 64-bit
                // integer. If it is null, the key stays 0.
                Variant v = IntegerOf(st, 1);
                if (!v.IsEmptyOrNull())
                    key = v.AsInt64();
            }
        }
        if (stored) {
            stored->values.clear();
            stored->key = key;
            std::u16string q = u"SELECT ";
            for (std::size_t i = 0; i < wanted.size(); ++i)
                q += (i ? u", " : u"") + QuoteIdentifier(wanted[i]);
            // With no columns wanted, the constant keeps the SELECT valid. Nothing is copied from
            // it, because the loop below runs over wanted.
            if (wanted.empty())
                q += u"1";
            q += u" FROM " + QuoteIdentifier(table) + u" WHERE " + QuoteIdentifier(keyName) + u" = ?";
            Handle st(SQL_HANDLE_STMT, dbc_.get());
            Run(st, q, {Variant::I8(key)});
            std::vector<ResultColumn> cols = Columns(st, table);
            // If the row is not found under this key, stored keeps its key and an empty list of
            // values.
            if (Fetch(st))
                for (std::size_t i = 0; i < wanted.size(); ++i)
                    stored->values.push_back(ValueOf(st, SQLUSMALLINT(i + 1), cols[i]));
        }
        return key;
    }

    // Needs at least one column and as many values as columns. Two columns a and b with key column
    // id give, apart from the quoting, UPDATE t SET a = ?, b = ? WHERE id = ?.
    void UpdateRow(std::u16string_view table, std::int64_t key, const std::vector<std::u16string>& columns,
                   const std::vector<Variant>& values) override
    {
        RequireWritable();
        std::u16string sql = u"UPDATE " + QuoteIdentifier(table) + u" SET ";
        for (std::size_t i = 0; i < columns.size(); ++i)
            sql += (i ? u", " : u"") + QuoteIdentifier(columns[i]) + u" = ?";
        sql += u" WHERE " + QuoteIdentifier(KeyColumn(table)) + u" = ?";
        std::vector<Variant> params = values;
        // The key's question mark is the last in the text, so its value must be the last
        // parameter.
        params.push_back(Variant::I8(key));
        Changed(sql, params);
    }

    void DeleteRow(std::u16string_view table, std::int64_t key) override
    {
        RequireWritable();
        Changed(u"DELETE FROM " + QuoteIdentifier(table) + u" WHERE " + QuoteIdentifier(KeyColumn(table)) + u" = ?",
                {Variant::I8(key)});
    }

    // One level: ODBC has no portable savepoints.
    void BeginTransaction(int level) override
    {
        if (level > 1)
            ThrowComError(adErrFeatureNotAvailable, u"The source does not nest transactions.");
        // Turning autocommit off is how ODBC begins a transaction: the next statement opens it,
        // and it lasts until SQLEndTran.
        dbc_.Check(SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
                   u"The transaction cannot begin");
        inTransaction_ = true;
    }
    // The level is ignored in both calls because BeginTransaction never lets more than one exist.
    void CommitTransaction(int) override { EndTransaction(SQL_COMMIT); }
    void RollbackTransaction(int) override { EndTransaction(SQL_ROLLBACK); }

private:
    // Folds only A to Z, where the lower-case letter is 32 higher: "Orders" and "ORDERS" both
    // become "orders". Other letters stay as they are, so names that differ in the case of an
    // accented letter get separate entries.
    static std::u16string Lower(std::u16string_view s)
    {
        std::u16string out(s);
        for (auto& c : out)
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
        return out;
    }

    void EndTransaction(SQLSMALLINT how)
    {
        // Ending without an open transaction does nothing, so a second commit or rollback is
        // harmless.
        if (!inTransaction_)
            return;
        inTransaction_ = false;
        SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), how);
        SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        // Checked last, after the connection has been asked to return to autocommit, so that step
        // also happens when this throws.
        dbc_.Check(rc, u"The transaction cannot end");
    }

    void RequireWritable() const
    {
        if (!IsWritable())
            ThrowComError(E_FAIL, u"Cannot update. Database or object is read-only.");
    }

    // For statements that address one row by its key. No affected rows means the row has gone or
    // its key has changed; a count of -1, which means unknown, is accepted.
    void Changed(const std::u16string& sql, const std::vector<Variant>& params)
    {
        Handle st(SQL_HANDLE_STMT, dbc_.get());
        Run(st, sql, params);
        SQLLEN count = 0;
        SQLRowCount(st.get(), &count);
        if (count == 0)
            ThrowComError(E_FAIL, u"Row cannot be located for updating. Some values may have been changed since it was last read.");
    }

    // The SQL is taken by value because the ODBC call wants a writable buffer. Results are left
    // open on the statement for the caller to fetch.
    void Run(const Handle& st, std::u16string sql, const std::vector<Variant>& params)
    {
        if (!st.get())
            ThrowComError(E_FAIL, u"The statement cannot be made.");
        // Lives until the execution below has finished reading it. The statement keeps the old
        // addresses afterwards, so it must not be executed a second time.
        Parameters bound;
        bound.Bind(st, params);
        SQLRETURN rc = SQLExecDirectW(st.get(), W(sql), SQL_NTS);
        // An ODBC 3 driver returns SQL_NO_DATA for an UPDATE or DELETE that matched no row. That
        // is not an error here; Changed decides by the count.
        if (!Ok(rc) && rc != SQL_NO_DATA)
            Fail(SQL_HANDLE_STMT, st.get(), u"The statement failed");
    }

    // Returns false only at the end of the rows; a failure in the middle throws, so a broken read
    // cannot pass for a short result.
    bool Fetch(const Handle& st)
    {
        SQLRETURN rc = SQLFetch(st.get());
        if (rc == SQL_NO_DATA)
            return false;
        st.Check(rc, u"A row cannot be read");
        return true;
    }

    std::u16string PrimaryKey(std::u16string_view table)
    {
        Handle st(SQL_HANDLE_STMT, dbc_.get());
        std::u16string t(table);
        // Not every driver offers this catalog call. A failure is treated as having no key, which
        // leaves the table readable but without row keys.
        if (!Ok(SQLPrimaryKeysW(st.get(), nullptr, 0, nullptr, 0, W(t), SQL_NTS)))
            return {};
        std::u16string name;
        int count = 0;
        while (Ok(SQLFetch(st.get()))) {
            // Column 4 of the SQLPrimaryKeys result is the column name; there is one row for each
            // column of the key.
            Variant v = TextOf(st, 4);
            if (v.vt() == VT_BSTR)
                name = v.AsString();
            ++count;
        }
        // A key over two columns gives count 2 and an empty result, because one integer could not
        // identify its rows.
        return count == 1 ? name : std::u16string();
    }

    // Prefers the column that ReadTable recorded. For a table not read on this connection it asks
    // the catalog, and it does so on each call because the answer is not stored here.
    std::u16string KeyColumn(std::u16string_view table)
    {
        auto it = keyColumns_.find(Lower(table));
        if (it != keyColumns_.end())
            return it->second;
        std::u16string key = PrimaryKey(table);
        if (key.empty())
            ThrowComError(adErrFeatureNotAvailable, u"The table has no key to write its rows by.");
        return key;
    }

    // Describes the open result in column order; out[0] belongs to ODBC column 1. The table name
    // is only copied into the column information, and Query passes an empty one.
    std::vector<ResultColumn> Columns(const Handle& st, std::u16string_view table)
    {
        SQLSMALLINT n = 0;
        st.Check(SQLNumResultCols(st.get(), &n), u"The columns cannot be read");
        std::vector<ResultColumn> out;
        for (SQLSMALLINT i = 1; i <= n; ++i) {
            SQLWCHAR name[512] = {};
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
            SQLULEN size = 0;
            st.Check(SQLDescribeColW(st.get(), SQLUSMALLINT(i), name, SQLSMALLINT(std::size(name)), &nameLen, &type, &size,
                                     &digits, &nullable),
                     u"A column cannot be read");
            // These attribute calls are not checked, because a driver may not support them. The
            // starting values then stand: not auto-numbered, signed, and no type name.
            SQLLEN autoUnique = SQL_FALSE, isUnsigned = SQL_FALSE;
            SQLColAttributeW(st.get(), SQLUSMALLINT(i), SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoUnique);
            SQLColAttributeW(st.get(), SQLUSMALLINT(i), SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
            SQLWCHAR typeName[128] = {};
            SQLSMALLINT typeNameLen = 0;
            // SQLColAttributeW takes the buffer size in bytes, hence sizeof, whereas
            // SQLDescribeColW above counts characters.
            SQLColAttributeW(st.get(), SQLUSMALLINT(i), SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &typeNameLen, nullptr);
            ResultColumn c;
            c.sqlType = type;
            c.info.name.assign(reinterpret_cast<const char16_t*>(name),
                               std::min<std::size_t>(std::size_t(std::max<SQLSMALLINT>(nameLen, 0)), std::size(name) - 1));
            c.info.type = AdoTypeOf(type, isUnsigned == SQL_TRUE, reinterpret_cast<const char16_t*>(typeName));
            const bool text = IsTextAdo(c.info.type);
            const bool binary = c.info.type == adBinary || c.info.type == adVarBinary || c.info.type == adLongVarBinary;
            // The driver's size is unsigned and can be huge for unlimited columns, so it is held
            // to 2147483647, the largest 32-bit signed value. Types that are neither text nor
            // binary report 0.
            c.info.definedSize = text || binary ? long(std::min<SQLULEN>(size, 0x7FFFFFFF)) : 0;
            if (c.info.type == adNumeric) {
                // 38 digits is the greatest precision of SQL Server's numeric type. Larger figures
                // are cut to it before they are narrowed to a byte, where 300 would turn into 44.
                c.info.precision = static_cast<unsigned char>(std::min<SQLULEN>(size, 38));
                c.info.scale = static_cast<unsigned char>(std::clamp<SQLSMALLINT>(digits, 0, 38));
            }
            c.info.autoIncrement = autoUnique == SQL_TRUE;
            // A driver that does not know counts as nullable, so callers stay prepared for nulls.
            c.info.nullable = nullable != SQL_NO_NULLS;
            c.info.baseTable = std::u16string(table);
            c.info.baseColumn = c.info.name;
            const bool isLong = c.info.type == adLongVarChar || c.info.type == adLongVarWChar || c.info.type == adLongVarBinary;
            // For example, a nullable long text column gets both null flags and adFldLong, while a
            // NOT NULL integer gets only adFldFixed.
            c.info.attributes = (c.info.nullable ? adFldIsNullable | adFldMayBeNull : 0) | (isLong ? adFldLong : 0) |
                                (!text && !binary ? adFldFixed : 0);
            out.push_back(std::move(c));
        }
        return out;
    }

    // Reads the whole result into memory. The columns must be described first, because their types
    // decide how each cell is fetched.
    RowSet Rows(const Handle& st, std::u16string_view table)
    {
        std::vector<ResultColumn> cols = Columns(st, table);
        RowSet rs;
        for (auto& c : cols)
            rs.columns.push_back(c.info);
        std::int64_t key = 0;
        while (Fetch(st)) {
            RowData row;
            row.values.reserve(cols.size());
            // Cells are read strictly from left to right, once each, because many drivers support
            // SQLGetData only in that order.
            for (std::size_t i = 0; i < cols.size(); ++i)
                row.values.push_back(ValueOf(st, SQLUSMALLINT(i + 1), cols[i]));
            // Running numbers 1, 2, 3 serve as keys until ReadTable replaces them with real ones;
            // for a query they remain.
            row.key = ++key;
            rs.rows.push_back(std::move(row));
        }
        return rs;
    }

    // Long values come in pieces; the total is capped, never taken from the driver on trust.
    template <typename Unit>
    bool Pieces(const Handle& st, SQLUSMALLINT col, SQLSMALLINT cType, std::basic_string<Unit>* out)
    {
        out->clear();
        Unit buf[4096];
        for (;;) {
            SQLLEN ind = 0;
            SQLRETURN rc = SQLGetData(st.get(), col, cType, buf, sizeof buf, &ind);
            // No data means that an earlier call already delivered the last piece, so what has
            // been gathered is complete.
            if (rc == SQL_NO_DATA)
                return true;
            st.Check(rc, u"A value cannot be read");
            // False tells the caller the value is null, which differs from an empty value: that
            // returns true with out left empty.
            if (ind == SQL_NULL_DATA)
                return false;
            // For text the driver ends every piece with a terminator, so one unit of the buffer
            // carries no data: 8190 of 8192 bytes for wide text. Binary data fills the buffer
            // completely.
            const std::size_t room = cType == SQL_C_BINARY ? sizeof buf : sizeof buf - sizeof(Unit);
            // The indicator gives the bytes still left, not the bytes delivered. Text of 5000
            // units reports 10000 first and yields 8190 bytes, or 4095 units; the second call
            // reports 1810 and yields the other 905. SQL_NO_TOTAL means the driver does not know,
            // and the buffer is full.
            std::size_t got = ind == SQL_NO_TOTAL || std::size_t(ind) > room ? room : std::size_t(ind);
            got /= sizeof(Unit);
            // Tested before the piece is appended, so the string never grows beyond the limit.
            if ((out->size() + got) * sizeof(Unit) > kMaxValueBytes)
                ThrowComError(E_FAIL, u"A value is too large to be read.");
            out->append(buf, got);
            // Plain success marks the last piece. Success with info usually means the value was
            // cut, so the loop asks again; if nothing was left, that call returns SQL_NO_DATA.
            if (rc == SQL_SUCCESS)
                return true;
        }
    }

    Variant TextOf(const Handle& st, SQLUSMALLINT col)
    {
        std::u16string s;
        if (!Pieces(st, col, SQL_C_WCHAR, &s))
            return Variant::Null();
        return Variant::Bstr(std::move(s));
    }

    // The driver converts whatever numeric type the column has to 64 bits. A value it cannot
    // convert raises an error.
    Variant IntegerOf(const Handle& st, SQLUSMALLINT col)
    {
        SQLBIGINT v = 0;
        SQLLEN ind = 0;
        st.Check(SQLGetData(st.get(), col, SQL_C_SBIGINT, &v, sizeof v, &ind), u"A value cannot be read");
        return ind == SQL_NULL_DATA ? Variant::Null() : Variant::I8(v);
    }

    // Reads one cell of the current row as the Variant kind that matches its ADO type. SQLGetData
    // uses up the value, so each cell may be read only once.
    Variant ValueOf(const Handle& st, SQLUSMALLINT col, const ResultColumn& c)
    {
        const DataTypeEnum t = c.info.type;
        if (IsTextAdo(t)) {
            Variant v = TextOf(st, col);
            // Drivers write a GUID as 36 bare characters, while OLE automation's form has braces
            // and 38. Text that already starts with a brace is left alone.
            if (t == adGUID && v.vt() == VT_BSTR && !v.AsString().empty() && v.AsString().front() != u'{')
                return Variant::Bstr(u"{" + v.AsString() + u"}");
            return v;
        }
        if (t == adBinary || t == adVarBinary || t == adLongVarBinary) {
            std::basic_string<unsigned char> b;
            if (!Pieces(st, col, SQL_C_BINARY, &b))
                return Variant::Null();
            return Variant::Bytes(std::vector<std::uint8_t>(b.begin(), b.end()));
        }
        if (t == adDBDate || t == adDBTime || t == adDBTimeStamp) {
            // One structure serves all three kinds, since ODBC converts dates and times to
            // timestamps: a date gets midnight as its time.
            SQL_TIMESTAMP_STRUCT ts{};
            SQLLEN ind = 0;
            st.Check(SQLGetData(st.get(), col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind), u"A value cannot be read");
            if (ind == SQL_NULL_DATA)
                return Variant::Null();
            DateParts p;
            // When a time is converted, ODBC fills in the current date. It is dropped here, or the
            // same stored time would read differently each day.
            if (t != adDBTime) {
                p.year = ts.year;
                p.month = std::clamp<int>(ts.month, 1, 12);
                p.day = std::clamp<int>(ts.day, 1, 31);
            }
            p.hour = std::min<int>(ts.hour, 23);
            p.minute = std::min<int>(ts.minute, 59);
            // The fraction is in billionths of a second, so 500000000 adds 0.5. Seconds are held
            // to 59 because a timestamp may carry a leap second.
            p.second = std::min<int>(ts.second, 59) + ts.fraction / 1e9;
            return Variant::Date(OleDateFromParts(p));
        }
        if (t == adSingle || t == adDouble || t == adNumeric || t == adCurrency) {
            double d = 0;
            SQLLEN ind = 0;
            st.Check(SQLGetData(st.get(), col, SQL_C_DOUBLE, &d, sizeof d, &ind), u"A value cannot be read");
            if (ind == SQL_NULL_DATA)
                return Variant::Null();
            if (t == adSingle)
                return Variant::R4(float(d));
            if (t == adNumeric)
                return Variant::Decimal(d);
            // CY counts ten-thousandths: 12.34 becomes 123400. The cast cuts toward zero, so half
            // a unit is added away from zero first to round to the nearest; -1.5 gives -15000.5
            // and then -15000.
            if (t == adCurrency)
                return Variant::Currency(CY{std::int64_t(d * 10000.0 + (d < 0 ? -0.5 : 0.5))});
            return Variant::R8(d);
        }
        // What remains is boolean and integer types, all fetched as 64 bits and then narrowed, so
        // the Variant's type agrees with the column's. adBigInt takes the default branch and keeps
        // the full width.
        Variant v = IntegerOf(st, col);
        if (v.IsNull())
            return v;
        const std::int64_t i = v.AsInt64();
        switch (t) {
        case adBoolean: return Variant::Bool(i != 0);
        case adTinyInt: return Variant::I1(std::int8_t(i));
        case adUnsignedTinyInt: return Variant::UI1(std::uint8_t(i));
        case adSmallInt: return Variant::I2(std::int16_t(i));
        case adInteger: return Variant::I4(std::int32_t(i));
        default: return v;
        }
    }

    // Borrowed, not freed here: OdbcSource frees it, or OpenOdbcProvider when connecting fails.
    SQLHENV env_;
    Handle dbc_;
    bool wantWrite_;
    bool connected_ = false;
    bool sourceReadOnly_ = false;
    bool inTransaction_ = false;
    std::u16string dbms_;
    // From a table's name folded by Lower to its integer key column, filled by ReadTable.
    std::map<std::u16string, std::u16string> keyColumns_;
};

// Owns the environment after the connection, so that it is freed last.
class OdbcSource : public Provider {
public:
    // Takes over both the environment and the provider that was connected through it.
    OdbcSource(SQLHENV env, std::unique_ptr<OdbcProvider> p) : env_(env), p_(std::move(p)) {}
    ~OdbcSource() override
    {
        // Members are destroyed only after this body has run, so the provider must be released by
        // hand. Otherwise the environment would be freed while its connection still exists, which
        // the driver manager refuses.
        p_.reset();
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    // This and the methods below only forward; the checks and the state are in OdbcProvider.
    bool IsWritable() const override { return p_->IsWritable(); }
    std::vector<TableInfo> ListTables() override { return p_->ListTables(); }
    TableSchema DescribeTable(std::u16string_view name) override { return p_->DescribeTable(name); }
    RowSet ReadTable(std::u16string_view name) override { return p_->ReadTable(name); }
    RowSet Query(std::u16string_view sql, const std::vector<Variant>& params) override { return p_->Query(sql, params); }
    long Execute(std::u16string_view sql, const std::vector<Variant>& params) override { return p_->Execute(sql, params); }
    std::int64_t InsertRow(std::u16string_view table, const std::vector<std::u16string>& columns,
                           const std::vector<Variant>& values, const std::vector<std::u16string>& wanted,
                           RowData* stored) override
    {
        return p_->InsertRow(table, columns, values, wanted, stored);
    }
    void UpdateRow(std::u16string_view table, std::int64_t key, const std::vector<std::u16string>& columns,
                   const std::vector<Variant>& values) override
    {
        p_->UpdateRow(table, key, columns, values);
    }
    void DeleteRow(std::u16string_view table, std::int64_t key) override { p_->DeleteRow(table, key); }
    void BeginTransaction(int level) override { p_->BeginTransaction(level); }
    void CommitTransaction(int level) override { p_->CommitTransaction(level); }
    void RollbackTransaction(int level) override { p_->RollbackTransaction(level); }

private:
    SQLHENV env_;
    std::unique_ptr<OdbcProvider> p_;
};

// Accepts the bare name and versioned ones such as SQLOLEDB.1. The dot is part of the nine
// characters compared, so a longer name that merely begins with SQLOLEDB does not match.
bool IsSqlServerProvider(std::u16string_view provider)
{
    return vx::CompareNoCase(provider, u"SQLOLEDB") == 0 || vx::CompareNoCase(provider.substr(0, 9), u"SQLOLEDB.") == 0;
}

// Any provider name other than SQL Server's is taken to carry ODBC keys.
std::u16string ConnectionText(SQLHENV env, const ProviderRequest& req)
{
    if (IsSqlServerProvider(req.provider))
        return SqlServerString(env, req.properties);
    return PassThroughString(req.properties);
}

} // namespace

// Until the OdbcSource exists, the environment is a bare handle, so the error paths below free it
// themselves.
std::unique_ptr<Provider> OpenOdbcProvider(const ProviderRequest& req)
{
    SQLHENV env = NewEnvironment();
    // The environment must exist before the text is built, because SqlServerString searches the
    // list of data sources through it.
    std::u16string text = ConnectionText(env, req);
    if (text.empty()) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        ThrowComError(E_FAIL, u"No Data Source was given.");
    }
    // An unset mode asks for write access. Otherwise the write bit decides: adModeRead is 1 and
    // lacks it, while adModeReadWrite is 3 and contains adModeWrite, which is 2.
    const bool write = req.mode == adModeUnknown || (req.mode & adModeWrite) != 0;
    auto p = std::make_unique<OdbcProvider>(env, write);
    try {
        p->Connect(std::move(text));
    } catch (...) {
        // The connection handle goes before its environment, in the same order as in OdbcSource's
        // destructor.
        p.reset();
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw;
    }
    return std::make_unique<OdbcSource>(env, std::move(p));
}

} // namespace vx::data
