// The ADO-shaped connection and command. A connection opens one provider chosen by its
// connection string (see README.md), runs statements and nests transactions.
#pragma once

#include "vx/data/adodefs.h"
#include "vx/data/variant.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx::data {

class Provider;
class Recordset;
class Connection;
class Command;
struct ConnectionState;
using RecordsetPtr = std::shared_ptr<Recordset>;
using ConnectionPtr = std::shared_ptr<Connection>;
using CommandPtr = std::shared_ptr<Command>;

// A value for a connection string: one that would end early or lose its blanks (a path with a
// ";" or a quote, say) goes in double quotes, inner ones doubled.
std::u16string ConnectionValue(std::u16string_view value);
// The connection string of a library or Access file at path.
std::u16string JetConnectionString(std::u16string_view path);

class Connection : public std::enable_shared_from_this<Connection> {
public:
    static ConnectionPtr Create();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Settable while closed (adErrObjectOpen otherwise).
    void PutConnectionString(std::u16string_view text);
    std::u16string GetConnectionString() const;
    void PutMode(long mode);
    long GetMode() const;
    void PutCursorLocation(CursorLocationEnum location);
    CursorLocationEnum GetCursorLocation() const;
    long GetState() const;

    // Opens the provider. An empty text keeps the connection string set before. User and
    // password are accepted and not kept.
    void Open(std::u16string_view connectionString = {}, std::u16string_view user = {},
              std::u16string_view password = {}, long options = adOptionUnspecified);
    // Closes every recordset opened on it first. Closing a closed connection is adErrObjectClosed.
    void Close();

    // A row-returning text gives an open static, read-only recordset; any other gives a closed one.
    RecordsetPtr Execute(std::u16string_view commandText, long* recordsAffected = nullptr,
                         long options = adOptionUnspecified);

    // Returns the new nesting level. Changes made through recordsets of this connection are
    // undone in them on RollbackTrans. Commit or roll back without a transaction:
    // adErrNoCurrentTransaction.
    long BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // adSchemaTables (TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE) and adSchemaColumns
    // (TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, IS_NULLABLE,
    // DATA_TYPE, CHARACTER_MAXIMUM_LENGTH), as static read-only recordsets.
    RecordsetPtr OpenSchema(SchemaEnum schema);

    // The engine's side.
    Provider& GetProvider() const; // adErrObjectClosed while closed
    ConnectionState& State() const { return *state_; }

private:
    Connection();
    std::unique_ptr<ConnectionState> state_;
};

class Parameter {
public:
    std::u16string name;
    DataTypeEnum type = adVarWChar;
    ParameterDirectionEnum direction = adParamInput;
    long size = 0;
    Variant value;
};

// A statement with positional parameters ("?" marks, in order), run through the provider's own
// SQL or, for a plain SELECT, through the engine.
class Command : public std::enable_shared_from_this<Command> {
public:
    static CommandPtr Create();
    void PutActiveConnection(ConnectionPtr connection) { connection_ = std::move(connection); }
    ConnectionPtr GetActiveConnection() const { return connection_; }
    void PutCommandText(std::u16string text) { text_ = std::move(text); }
    const std::u16string& GetCommandText() const { return text_; }
    void PutCommandType(CommandTypeEnum type) { type_ = type; }
    CommandTypeEnum GetCommandType() const { return type_; }
    std::vector<Parameter>& Parameters() { return parameters_; }
    RecordsetPtr Execute(long* recordsAffected = nullptr, long options = adOptionUnspecified);
    void Cancel() {}

private:
    ConnectionPtr connection_;
    std::u16string text_;
    CommandTypeEnum type_ = adCmdText;
    std::vector<Parameter> parameters_;
};

} // namespace vx::data
