// The SQLite provider: real files, writable unless opened for reading, with Jet's column
// types read from the declared types.
#include "providers.h"

#include "expr.h"

#include "vx/base/codepage.h"
#include "vx/base/crt.h"
#include "vx/base/fsutil.h"
#include "vx/data/error.h"
#include "vx/data/sqltext.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>

namespace vx::data {

namespace {

// SQLite hands back null for a missing name, default or message, so null becomes an empty string
// here and callers need no check of their own.
std::u16string Wide(const char* utf8) { return utf8 ? vx::FromUtf8(utf8) : std::u16string(); }

// Only a to z are changed, whatever the locale, which is enough for matching the type keywords
// below; other bytes pass through untouched.
std::string Upper(std::string s)
{
    for (auto& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return s;
}

// The column type Jet would report for a declared SQLite type.
DataTypeEnum TypeOfDecl(const std::string& declared, long* size, unsigned char* precision, unsigned char* scale)
{
    std::string d = Upper(declared);
    // The base name is what stands before the parenthesis, with trailing blanks cut, so "VARCHAR
    // (50)" is matched as "VARCHAR". Without a parenthesis find gives npos and the whole text is
    // taken.
    std::string base = d.substr(0, d.find('('));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    // -1 stands for a number that is absent or unreadable. "DECIMAL(10, 2)" gives n1 = 10 and n2 =
    // 2, "VARCHAR(50)" gives n1 = 50 and leaves n2 at -1.
    long n1 = -1, n2 = -1;
    auto open = d.find('(');
    if (open != std::string::npos) {
        const char* p = d.c_str() + open + 1;
        const char* end = d.c_str() + d.size();
        while (p < end && *p == ' ')
            ++p;
        // from_chars takes no leading blanks, which is why they are skipped by hand before each
        // number.
        auto r = std::from_chars(p, end, n1);
        if (r.ec != std::errc())
            n1 = -1;
        else if (r.ptr < end && *r.ptr == ',') {
            const char* q = r.ptr + 1;
            while (q < end && *q == ' ')
                ++q;
            if (std::from_chars(q, end, n2).ec != std::errc())
                n2 = -1;
        }
    }
    // This compares the whole base name, so the order of the tests below matters only where a name
    // appears in more than one list, as TEXT and VARBINARY do.
    auto is = [&](std::initializer_list<const char*> names) {
        for (auto* n : names)
            if (base == n)
                return true;
        return false;
    };
    *size = 0;
    *precision = 0;
    *scale = 0;
    // An expression in a query has no declared type and comes in as an empty string. As adVariant
    // its values are then given by their storage class, through Natural.
    if (base.empty()) { *size = 0; return adVariant; }
    if (is({"INTEGER", "INT", "LONG", "INT4", "MEDIUMINT", "COUNTER", "AUTOINCREMENT"})) { *size = 4; *precision = 10; return adInteger; }
    if (is({"SMALLINT", "SHORT", "INT2"})) { *size = 2; *precision = 5; return adSmallInt; }
    if (is({"TINYINT", "BYTE", "UINT1"})) { *size = 1; *precision = 3; return adUnsignedTinyInt; }
    if (is({"BIGINT", "INT8", "LONGLONG", "UNSIGNED BIG INT"})) { *size = 8; *precision = 19; return adBigInt; }
    if (is({"BIT", "BOOLEAN", "BOOL", "YESNO", "LOGICAL", "LOGICAL1"})) { *size = 2; return adBoolean; }
    if (is({"REAL", "DOUBLE", "DOUBLE PRECISION", "FLOAT", "FLOAT8", "NUMBER", "IEEEDOUBLE"})) { *size = 8; *precision = 15; return adDouble; }
    if (is({"SINGLE", "FLOAT4", "IEEESINGLE"})) { *size = 4; *precision = 7; return adSingle; }
    if (is({"CURRENCY", "MONEY"})) { *size = 8; *precision = 19; return adCurrency; }
    if (is({"DATETIME", "DATE", "TIME", "TIMESTAMP"})) { *size = 8; return adDate; }
    // A precision outside 1 to 28 falls back to 18 and a scale outside 0 to 28 to 0.
    // "DECIMAL(10,2)" reports 10 and 2, a plain "DECIMAL" 18 and 0, and "DECIMAL(40,2)" 18 and 2.
    if (is({"DECIMAL", "NUMERIC", "DEC"})) {
        *size = 19;
        *precision = (unsigned char)(n1 > 0 && n1 <= 28 ? n1 : 18);
        *scale = (unsigned char)(n2 >= 0 && n2 <= 28 ? n2 : 0);
        return adNumeric;
    }
    // Text with a stated length. TEXT and NTEXT are capped at 255 while the others keep their
    // length: TEXT(300) gives 255, VARCHAR(300) gives 300. CHAR(10) is adWChar, but CHAR(300)
    // becomes adVarWChar.
    if (is({"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "CHARACTER", "STRING", "ALPHANUMERIC", "VARYING CHARACTER",
            "NATIONAL CHARACTER", "NATIVE CHARACTER", "TEXT", "NTEXT"}) && n1 > 0) {
        *size = n1 > 255 && !is({"TEXT", "NTEXT"}) ? n1 : std::min<long>(n1, 255);
        return (base == "CHAR" || base == "NCHAR") && n1 <= 255 ? adWChar : adVarWChar;
    }
    // The same names without a usable length get 255. TEXT and NTEXT are left out here, so that
    // without a length they reach the long text test below.
    if (is({"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "CHARACTER", "STRING", "ALPHANUMERIC", "VARYING CHARACTER"})) {
        *size = 255;
        return adVarWChar;
    }
    if (is({"TEXT", "NTEXT", "MEMO", "LONGTEXT", "CLOB", "LONGCHAR", "NOTE", "MEDIUMTEXT"})) { *size = 536870910; return adLongVarWChar; }
    if (is({"GUID", "UNIQUEIDENTIFIER"})) { *size = 16; return adGUID; }
    // Up to 510 bytes this is an ordinary binary column; VARBINARY(600), or VARBINARY with no
    // length, falls through to the long binary test that follows. The difference matters to
    // ReadTableRows, which defers long binary columns.
    if (is({"BINARY", "VARBINARY"}) && n1 > 0 && n1 <= 510) { *size = n1; return adVarBinary; }
    if (is({"BLOB", "LONGBINARY", "IMAGE", "OLEOBJECT", "GENERAL", "BINARY", "VARBINARY"})) { *size = 1073741823; return adLongVarBinary; }
    // SQLite's affinity rules for anything else.
    if (d.find("INT") != std::string::npos) { *size = 8; return adBigInt; }
    if (d.find("CHAR") != std::string::npos || d.find("CLOB") != std::string::npos || d.find("TEXT") != std::string::npos) {
        *size = 536870910;
        return adLongVarWChar;
    }
    if (d.find("BLOB") != std::string::npos) { *size = 1073741823; return adLongVarBinary; }
    *size = 8;
    return adDouble;
}

// Roughly the reverse of TypeOfDecl, for CreateTable. Several types share one declaration, so a
// type need not come back as it went in: adUnsignedInt is declared INTEGER and is read again as
// adInteger. CreateTable adds the length to VARCHAR and VARBINARY.
const char* DeclOfType(DataTypeEnum t, long size)
{
    switch (t) {
    case adSmallInt: return "SMALLINT";
    case adInteger: return "INTEGER";
    case adTinyInt: case adUnsignedTinyInt: return "TINYINT";
    case adUnsignedSmallInt: case adUnsignedInt: return "INTEGER";
    case adBigInt: case adUnsignedBigInt: return "BIGINT";
    case adBoolean: return "BOOLEAN";
    case adSingle: return "SINGLE";
    case adDouble: return "DOUBLE";
    case adCurrency: return "CURRENCY";
    case adDate: case adDBDate: case adDBTime: case adDBTimeStamp: return "DATETIME";
    case adDecimal: case adNumeric: case adVarNumeric: return "DECIMAL";
    case adGUID: return "GUID";
    case adLongVarWChar: case adLongVarChar: return "MEMO";
    // The 510 limit mirrors the one in TypeOfDecl, so a short binary column is read back as
    // adVarBinary and one of unknown or greater size as long binary.
    case adBinary: case adVarBinary: return size > 0 && size <= 510 ? "VARBINARY" : "BLOB";
    case adLongVarBinary: return "BLOB";
    default: return "VARCHAR";
    }
}

// adGUID counts as text here, so CreateTable gives such a column the NOCASE collation and
// ReadTableRows declines it as a key.
bool IsTextType(DataTypeEnum t)
{
    return t == adVarWChar || t == adWChar || t == adLongVarWChar || t == adVarChar || t == adChar || t == adLongVarChar ||
           t == adBSTR || t == adGUID;
}

// Fixed means every type but text, the two variable binaries and variant. The result feeds the
// adFldFixed attribute and the choice of key columns in ReadTableRows.
bool IsFixed(DataTypeEnum t) { return !IsTextType(t) && t != adLongVarBinary && t != adVarBinary && t != adVariant; }

// Civil date of a day count from 1970-01-01.
void CivilFromDays(std::int64_t z, int* y, unsigned* m, unsigned* d)
{
    // The shift moves day 0 to 0000-03-01. With years starting in March the leap day is the last
    // day of the year, and no later month has to be corrected for it.
    z += 719468;
    // An era is 400 years, or 146097 days. Division truncates toward zero, so negative counts are
    // moved down first: z = -1 gives era -1, not 0, and doe stays within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // The terms take out the leap days so that dividing by 365 gives the year of the era. For
    // 1970-01-01 z is 719468, era 4, doe 135080 and yoe 369, hence March year 1969.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month 0 is March. Continuing the example, doy is 306, mp 10 and the day 1; mp 10 maps to
    // January, and the last line adds one to the year for January and February, giving 1970.
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int(yy + (*m <= 2));
}

// The first and last moments a date can name: 0100-01-01 00:00:00 and 9999-12-31 23:59:59.
constexpr double kFirstDate = -657434.0;
// The fraction is one second short of a full day. Clamping to it keeps the year at four digits in
// IsoOfDate.
constexpr double kLastDate = 2958465.0 + 86399.0 / 86400.0;

// Bind writes dates in this form, and ValueOf reads them back in year, month, day order. Its fixed
// width makes text order the same as time order within SQLite.
std::string IsoOfDate(double ole)
{
    // A date from outside may be any number: past the calendar's ends it is held at them.
    ole = std::isnan(ole) ? 0.0 : std::clamp(ole, kFirstDate, kLastDate);
    // Below zero an OLE date has a signed day part, but its fraction still counts forward from
    // midnight. So -1.25 is day -1 at 06:00, which is -0.75 on a straight time line.
    double linear = ole >= 0 ? ole : std::ceil(ole) - (ole - std::ceil(ole));
    // Rounding to whole seconds happens before the split into day and time, so a value just under
    // midnight carries into the next day instead of printing 24:00:00. Fractions of a second are
    // lost.
    std::int64_t seconds = std::llround(linear * 86400.0);
    // This is division rounded down, which keeps sod within 0 to 86399. For -0.75 seconds is
    // -64800, days is -1 and sod is 21600, that is 06:00.
    std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    std::int64_t sod = seconds - days * 86400;
    int y;
    unsigned m, d;
    // 25569 is the number of days from 1899-12-30, day 0 of an OLE date, to 1970-01-01, where
    // CivilFromDays starts counting.
    CivilFromDays(days - 25569, &y, &m, &d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, int(sod / 3600), int(sod / 60 % 60), int(sod % 60));
    return buf;
}

// Callers rely on this not returning: both Step methods end in it without a return value. The
// message is taken from the connection, so Fail has to run before another SQLite call replaces it.
[[noreturn]] void Fail(sqlite3* db, int rc, std::u16string_view what = {})
{
    std::u16string msg = db ? Wide(sqlite3_errmsg(db)) : Wide(sqlite3_errstr(rc));
    if (!what.empty())
        msg = std::u16string(what) + u": " + msg;
    // The low byte is the primary result code. An extended code such as 2067 for a unique
    // constraint is 8 * 256 + 19, and 19 is SQLITE_CONSTRAINT.
    switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
        ThrowComError(DB_E_INTEGRITYVIOLATION, msg);
    case SQLITE_READONLY:
        ThrowComError(E_FAIL, u"Cannot update. Database or object is read-only.");
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        ThrowComError(E_FAIL, u"Unrecognized database format (" + msg + u").");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        ThrowComError(E_FAIL, u"Could not use the database; the file is already in use.");
    case SQLITE_ERROR:
        ThrowComError(DB_E_ERRORSINCOMMAND, msg);
    default:
        ThrowComError(E_FAIL, msg);
    }
}

// Owns one prepared statement and finalizes it on destruction, also when an exception passes
// through. The connection is only borrowed. Values read through get() belong to the current row
// and are gone after the next Step.
class Statement {
public:
    // Rest returns a view into the text given here, so a caller that uses it must keep that text
    // alive. Lengths go to SQLite in bytes, two for each UTF-16 unit.
    Statement(sqlite3* db, std::u16string_view sql) : db_(db)
    {
        const void* tail = nullptr;
        int rc = sqlite3_prepare16_v2(db, sql.data(), int(sql.size() * 2), &stmt_, &tail);
        // The destructor does not run when a constructor throws, but nothing leaks: a failed
        // prepare leaves the statement pointer null.
        if (rc != SQLITE_OK)
            Fail(db, rc);
        // The tail points just past the first statement, so the difference is a count of
        // characters and rest_ starts with the next statement.
        if (tail)
            rest_ = sql.substr(std::size_t(static_cast<const char16_t*>(tail) - sql.data()));
    }
    // This form drops the tail: if the text held several statements, only the first would be
    // compiled.
    Statement(sqlite3* db, const std::string& sql) : db_(db)
    {
        int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt_, nullptr);
        if (rc != SQLITE_OK)
            Fail(db, rc);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    // True for a row, false at the end.
    bool Step()
    {
        // A statement takes effect by being stepped, so InsertRow, UpdateRow and DeleteRow call
        // Step once and ignore its answer.
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        Fail(db_, rc);
    }
    // Indexes start at 1, as SQLite counts parameters. A parameter that is not bound reads as
    // NULL.
    void Bind(int index, const Variant& v)
    {
        int rc = SQLITE_OK;
        switch (v.vt()) {
        case VT_EMPTY: case VT_NULL: rc = sqlite3_bind_null(stmt_, index); break;
        // True is stored as 1, not as the -1 a VARIANT_BOOL uses; ValueOf takes any number other
        // than zero for true.
        case VT_BOOL: rc = sqlite3_bind_int64(stmt_, index, v.AsBool() ? 1 : 0); break;
        // SQLite has no decimal storage, so a decimal goes in as a double and keeps about 15
        // significant digits.
        case VT_R4: case VT_R8: case VT_DECIMAL: rc = sqlite3_bind_double(stmt_, index, v.AsDouble()); break;
        case VT_CY: rc = sqlite3_bind_double(stmt_, index, v.AsDouble()); break;
        case VT_DATE: {
            std::string iso = IsoOfDate(v.AsDouble());
            // SQLITE_TRANSIENT makes SQLite take its own copy. It is needed here because iso ends
            // with this block, before the statement is stepped.
            rc = sqlite3_bind_text(stmt_, index, iso.c_str(), int(iso.size()), SQLITE_TRANSIENT);
            break;
        }
        case VT_BSTR: {
            const auto& s = v.AsString();
            rc = sqlite3_bind_text16(stmt_, index, s.data(), int(s.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        case VT_ARRAY | VT_UI1: {
            const auto& b = v.AsBytes();
            rc = sqlite3_bind_blob64(stmt_, index, b.data(), b.size(), SQLITE_TRANSIENT);
            break;
        }
        default:
            // Byte arrays were handled above; an array of any other element type has no SQLite
            // form and is refused.
            if (v.IsArray())
                ThrowComError(DISP_E_TYPEMISMATCH, u"Type mismatch.");
            // SQLite integers are signed 64-bit, so an unsigned 64-bit value is bound as a double,
            // which is exact only up to 2^53. The other integer types fit as they are.
            rc = v.vt() == VT_UI8 ? sqlite3_bind_double(stmt_, index, double(v.AsUInt64()))
                                  : sqlite3_bind_int64(stmt_, index, v.AsInt64());
            break;
        }
        if (rc != SQLITE_OK)
            Fail(db_, rc);
    }
    // Execute uses this to walk through a text of several statements; it is empty after the last
    // one.
    std::u16string_view Rest() const { return rest_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::u16string_view rest_;
};

// A value larger than this is refused by SQLite itself (SQLITE_TOOBIG), before it is made.
constexpr int kMaxValueBytes = 64 << 20;
// A read that runs longer is stopped through the progress handler (a view over a cross join).
constexpr int kMaxReadSeconds = 15;

// One bounded read of rows: the shared caps on rows, values and bytes, a time limit and the
// length limit, each refused with a message naming the table.
class BoundedRead {
public:
    // The time limit runs from here, not from the first Step. A connection has a single progress
    // handler, so two of these must not be alive on one connection at the same time: the later
    // would take the place of the earlier.
    BoundedRead(sqlite3* db, std::u16string table)
        : db_(db), budget_(table),
          deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(kMaxReadSeconds))
    {
        sqlite3_progress_handler(db_, 4096, &BoundedRead::Progress, this);
    }
    // The handler holds a pointer to this object, so it has to be removed before the object goes;
    // otherwise a later statement on the connection would call into freed memory. Deleting the
    // copy operations keeps that pointer unique.
    ~BoundedRead() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
    BoundedRead(const BoundedRead&) = delete;
    BoundedRead& operator=(const BoundedRead&) = delete;

    // True for a row, false at the end.
    bool Step(sqlite3_stmt* stmt)
    {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // SQLite reports any interruption with the same code. The flag set in Progress tells the
        // time limit apart from the other causes, which go on to Fail.
        if (rc == SQLITE_INTERRUPT && expired_)
            budget_.Refuse(u"reading it took more than " + vx::FromUtf8(std::to_string(kMaxReadSeconds)) + u" seconds");
        // The limit itself is set in OpenDatabase. Shifting right by 20 turns the bytes into the
        // MiB of the message: 64 << 20 becomes 64 again.
        if ((rc & 0xFF) == SQLITE_TOOBIG)
            budget_.Refuse(u"a value is larger than " + vx::FromUtf8(std::to_string(kMaxValueBytes >> 20)) + u" MiB");
        if ((rc & 0xFF) == SQLITE_NOMEM)
            budget_.Refuse(u"it needs more memory than there is");
        Fail(db_, rc);
    }
    // ReadTable and Query call this before they append the row, so a row that breaks a cap is
    // refused before it joins the result.
    void Add(const RowData& row)
    {
        budget_.AddRow(row.values.size());
        std::uint64_t bytes = 0;
        for (const Variant& v : row.values)
            bytes += ReadBudget::BytesOf(v);
        budget_.AddBytes(bytes);
    }

private:
    // SQLite calls this about every 4096 steps of its virtual machine. Returning 1 makes the
    // running sqlite3_step end with SQLITE_INTERRUPT, which Step then turns into the refusal;
    // throwing from here would have to pass through C code.
    static int Progress(void* self)
    {
        auto* read = static_cast<BoundedRead*>(self);
        if (std::chrono::steady_clock::now() < read->deadline_)
            return 0;
        read->expired_ = true;
        return 1;
    }

    sqlite3* db_;
    ReadBudget budget_;
    std::chrono::steady_clock::time_point deadline_;
    bool expired_ = false;
};

std::u16string ColumnText(sqlite3_stmt* s, int i)
{
    // The text must be asked for before its length: this call may convert the value to UTF-16, and
    // the byte count then belongs to that form.
    const void* p = sqlite3_column_text16(s, i);
    int n = sqlite3_column_bytes16(s, i);
    if (!p)
        return {};
    // The text is copied because SQLite's buffer lasts only until the next step or conversion. The
    // count is in bytes, hence the half.
    return std::u16string(static_cast<const char16_t*>(p), std::size_t(n / 2));
}

// Gives a value by the way it is stored, ignoring the column's declared type. ValueOf falls back
// on it when a value does not suit the column.
Variant Natural(sqlite3_stmt* s, int i)
{
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_NULL: return Variant::Null();
    case SQLITE_INTEGER: {
        std::int64_t v = sqlite3_column_int64(s, i);
        // Integers come back as 32-bit where they fit: 2147483647 is an I4, 2147483648 an I8.
        return v >= INT32_MIN && v <= INT32_MAX ? Variant::I4(std::int32_t(v)) : Variant::I8(v);
    }
    case SQLITE_FLOAT: return Variant::R8(sqlite3_column_double(s, i));
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, i));
        int n = sqlite3_column_bytes(s, i);
        // SQLite returns a null pointer for an empty blob, which has to become an empty byte array
        // and not a null value.
        return Variant::Bytes(p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>());
    }
    default: return Variant::Bstr(ColumnText(s, i));
    }
}

// A stored value as the column's type gives it; a value that does not fit stays as stored.
Variant ValueOf(sqlite3_stmt* s, int i, DataTypeEnum type)
{
    // The storage class is read first and kept, since after a conversion such as the one in
    // ColumnText SQLite no longer defines what sqlite3_column_type answers.
    const int st = sqlite3_column_type(s, i);
    if (st == SQLITE_NULL)
        return Variant::Null();
    // Succeeds for integers, floats and text that parses as a number in the neutral locale. For a
    // blob or other text it fails, and the caller returns the value as stored.
    auto asNumber = [&](double* d) {
        if (st == SQLITE_INTEGER || st == SQLITE_FLOAT) {
            *d = sqlite3_column_double(s, i);
            return true;
        }
        return st == SQLITE_TEXT && DoubleFromText(ColumnText(s, i), d, LOCALE_NEUTRAL);
    };
    switch (type) {
    case adSmallInt: case adInteger: case adTinyInt: case adUnsignedTinyInt: case adUnsignedSmallInt:
    case adUnsignedInt: case adBigInt: case adUnsignedBigInt: {
        // SQLite lets any value into an integer column, so 2.5 stored there comes back as a double
        // instead of being cut to 2.
        if (st != SQLITE_INTEGER)
            return Natural(s, i);
        std::int64_t v = sqlite3_column_int64(s, i);
        Variant out;
        VARTYPE vt = type == adSmallInt ? VT_I2 : type == adInteger ? VT_I4 : type == adTinyInt ? VT_I1
                   : type == adUnsignedTinyInt ? VT_UI1 : type == adUnsignedSmallInt ? VT_UI2
                   : type == adUnsignedInt ? VT_UI4 : type == adBigInt ? VT_I8 : VT_UI8;
        // ChangeType fails when the value is out of range for the target: 70000 in a SMALLINT
        // column does not fit VT_I2 and is returned as an I8.
        if (SUCCEEDED(ChangeType(Variant::I8(v), vt, &out)))
            return out;
        return Variant::I8(v);
    }
    case adBoolean: {
        // Text is converted by the Variant rules for booleans, and text they reject stays text;
        // reading it as a number would make every word false.
        if (st == SQLITE_TEXT) {
            Variant b;
            if (SUCCEEDED(ChangeType(Variant::Bstr(ColumnText(s, i)), VT_BOOL, &b)))
                return b;
            return Natural(s, i);
        }
        return Variant::Bool(sqlite3_column_double(s, i) != 0);
    }
    case adSingle: { double d; return asNumber(&d) ? Variant::R4(float(d)) : Natural(s, i); }
    case adDouble: { double d; return asNumber(&d) ? Variant::R8(d) : Natural(s, i); }
    case adDecimal: case adNumeric: case adVarNumeric: { double d; return asNumber(&d) ? Variant::Decimal(d) : Natural(s, i); }
    case adCurrency: {
        // A CY counts ten-thousandths. Integers are scaled without going through a double, so they
        // keep all their digits: 12 becomes 120000.
        if (st == SQLITE_INTEGER)
            return Variant::Currency(CY{sqlite3_column_int64(s, i) * 10000});
        double d;
        // Rounding, not truncation, picks the nearest ten-thousandth, since 0.29 * 10000 need not
        // be exact in a double.
        return asNumber(&d) ? Variant::Currency(CY{std::llround(d * 10000.0)}) : Natural(s, i);
    }
    case adDate: case adDBDate: case adDBTime: case adDBTimeStamp: {
        // A number in a date column is taken as an OLE date as it stands, counted in days from
        // 1899-12-30.
        if (st == SQLITE_INTEGER || st == SQLITE_FLOAT)
            return Variant::Date(sqlite3_column_double(s, i));
        double d = 0;
        // The order is fixed to year, month, day to match what IsoOfDate writes, so no regional
        // setting affects it. Text that is no date is returned as text.
        if (st == SQLITE_TEXT && DateFromTextInOrder(ColumnText(s, i), &d, "ymd"))
            return Variant::Date(d);
        return Natural(s, i);
    }
    case adBinary: case adVarBinary: case adLongVarBinary: {
        if (st == SQLITE_BLOB)
            return Natural(s, i);
        // Anything but a blob is given as the UTF-8 bytes of its text: the integer 12 becomes the
        // two bytes 0x31 and 0x32. As in ColumnText, the length is asked for after the text.
        const auto* p = sqlite3_column_text(s, i);
        int n = sqlite3_column_bytes(s, i);
        return Variant::Bytes(p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>());
    }
    case adVariant: return Natural(s, i);
    default:
        // A blob in a text column keeps its bytes. Numbers, by contrast, are converted to text by
        // SQLite, so 5 comes back as "5".
        if (st == SQLITE_BLOB)
            return Natural(s, i);
        return Variant::Bstr(ColumnText(s, i));
    }
}

// Turns the SQL text of a default into a value. No default gives an empty Variant, which
// CreateTable tests for before it writes a DEFAULT clause.
Variant DefaultOf(const char* sql)
{
    if (!sql)
        return Variant();
    std::u16string t = Wide(sql);
    if (t.size() >= 2 && (t.front() == u'\'' || t.front() == u'"') && t.back() == t.front()) {
        std::u16string v;
        // The loop runs between the outer quotes and folds a doubled quote into one: 'it''s'
        // becomes it's. The bound i + 2 keeps the closing quote from being taken for the second of
        // a pair.
        for (std::size_t i = 1; i + 1 < t.size(); ++i) {
            v.push_back(t[i]);
            if (t[i] == t.front() && i + 2 < t.size() && t[i + 1] == t.front())
                ++i;
        }
        return Variant::Bstr(v);
    }
    // Anything unquoted is returned as its source text without being evaluated, so a default of 0
    // is the string "0" and CURRENT_TIMESTAMP is that word.
    return Variant::Bstr(t);
}

// One open database. Rows are addressed by SQLite's row id, which ReadTable and ReadTableRows put
// in RowData::key and which ReadCell, UpdateRow and DeleteRow take back. Table descriptions are
// cached in schemas_ until Execute or a rollback clears them.
class SqliteProvider : public Provider {
public:
    // The provider takes over the connection and closes it in its destructor.
    SqliteProvider(sqlite3* db, bool writable) : db_(db), writable_(writable) {}
    ~SqliteProvider() override { sqlite3_close_v2(db_); }

    bool IsWritable() const override { return writable_; }

    std::vector<TableInfo> ListTables() override
    {
        std::vector<TableInfo> out;
        Statement st(db_, std::string("SELECT name, type FROM sqlite_master WHERE type IN ('table','view') ORDER BY name COLLATE NOCASE"));
        while (st.Step()) {
            TableInfo t;
            t.name = ColumnText(st.get(), 0);
            std::u16string type = ColumnText(st.get(), 1);
            // SQLite reserves the prefix sqlite_ for its own tables, such as sqlite_sequence,
            // which appears with the first AUTOINCREMENT column.
            t.type = type == u"view" ? u"VIEW" : (t.name.size() >= 7 && vx::CompareNoCase(t.name.substr(0, 7), u"sqlite_") == 0) ? u"SYSTEM TABLE" : u"TABLE";
            out.push_back(std::move(t));
        }
        return out;
    }

    TableSchema DescribeTable(std::u16string_view name) override
    {
        // Names are looked up in lower case, so "Orders" and "ORDERS" share an entry. The caller
        // gets a copy and may change it freely.
        auto it = schemas_.find(Key(name));
        if (it != schemas_.end())
            return it->second;
        TableSchema s = Describe(name);
        schemas_[Key(name)] = s;
        return s;
    }

    RowSet ReadTable(std::u16string_view name) override
    {
        // Described afresh: another connection may have changed the table since.
        TableSchema schema = Describe(name);
        schemas_[Key(name)] = schema;
        // Describe must have run first, since it fills withoutRowid_. Views and WITHOUT ROWID
        // tables have no row id to select.
        const bool rowid = schema.type == u"TABLE" && !withoutRowid_.count(Key(schema.name));
        std::u16string sql = u"SELECT ";
        if (rowid)
            sql += u"_rowid_, ";
        sql += u"* FROM " + QuoteIdentifier(schema.name);
        Statement st(db_, sql);
        RowSet rs;
        rs.columns = schema.columns;
        // The row id, when selected, is result column 0 and moves the table's columns up by one.
        const int offset = rowid ? 1 : 0;
        const int n = sqlite3_column_count(st.get()) - offset;
        // The columns were described by one statement and are read by another. Were a column added
        // in between, types and values would be paired wrongly, so the count is checked. A table
        // of 3 columns with a row id gives 4 - 1 = 3.
        if (n != int(rs.columns.size()))
            ThrowComError(E_FAIL, u"The table '" + schema.name + u"' changed while it was read.");
        // Rows of a read-only file still name their table: writes then fail as Jet's do.
        if (rowid)
            rs.baseTable = schema.name;
        std::int64_t key = 0;
        // Declared after the statement, so it is destroyed first and takes its progress handler
        // away before the statement is finalized.
        BoundedRead read(db_, schema.name);
        while (read.Step(st.get())) {
            RowData row;
            row.values.reserve(std::size_t(n));
            for (int i = 0; i < n; ++i)
                row.values.push_back(ValueOf(st.get(), i + offset, rs.columns[std::size_t(i)].type));
            // Without a row id the rows are numbered 1, 2, 3 as they are read. Such a number is no
            // address in the table, which is why baseTable stays empty in that case.
            row.key = rowid ? sqlite3_column_int64(st.get(), 0) : ++key;
            read.Add(row);
            rs.rows.push_back(std::move(row));
        }
        if (!rs.baseTable.empty() && writable_)
            for (auto& c : rs.columns)
                if (!c.autoIncrement)
                    c.attributes |= adFldUpdatable;
        return rs;
    }

    // Rows on demand: a keyed request is answered only through an index that leads with its
    // integer column. Long byte columns are left for ReadCell. An index that holds every other
    // column answers alone (the rows of a folder then lie together, whatever their pictures
    // weigh); without one the byte columns' nulls are told at once.
    bool ReadTableRows(std::u16string_view name, const RowRequest& request, RowSet* out) override
    {
        TableSchema schema = DescribeTable(name);
        // False means the request is declined, with *out left untouched. Here that is because the
        // keys and ReadCell both depend on a row id.
        if (schema.type != u"TABLE" || withoutRowid_.count(Key(schema.name)))
            return false;
        std::vector<bool> deferred;
        for (auto& c : schema.columns)
            deferred.push_back(c.type == adLongVarBinary);
        auto holds = [](const IndexInfo& ix, const std::u16string& column) {
            for (auto& c : ix.columns)
                if (vx::CompareNoCase(c, column) == 0)
                    return true;
            return false;
        };
        // Both pointers point into the local schema, so its vectors must not be changed while they
        // are in use.
        const IndexInfo* covering = nullptr;
        const ColumnInfo* col = nullptr;
        if (request.keyed && !request.column.empty()) {
            for (auto& c : schema.columns)
                if (vx::CompareNoCase(c.name, request.column) == 0)
                    col = &c;
            // Text and dates are declined because their stored form may compare differently from
            // the key; booleans, binaries and variants are declined too, as is an empty list of
            // values.
            if (!col || IsTextType(col->type) || !IsFixed(col->type) || col->type == adBoolean || col->type == adDate ||
                request.values.empty())
                return false;
        }
        // A request without a key column needs no leading index and starts out as satisfied.
        bool leading = !col;
        for (auto& ix : schema.indexes) {
            if (ix.columns.empty() || (col && vx::CompareNoCase(ix.columns[0], col->name) != 0))
                continue;
            // The PrimaryKey entry Describe makes up for a row id column counts too, as SQLite
            // finds rows by that column directly.
            leading = true;
            bool all = true;
            // Deferred columns do not have to be in the index, because the query asks nothing of
            // them when an index covers the rest.
            for (std::size_t i = 0; i < schema.columns.size() && all; ++i)
                all = deferred[i] || holds(ix, schema.columns[i].name);
            // A primary key entry may be the one Describe makes up, which has no index behind it
            // that INDEXED BY could name. Of several candidates the first is used.
            if (all && !ix.primaryKey && !covering)
                covering = &ix;
        }
        if (!leading)
            return false;
        RowSet rs;
        rs.columns = schema.columns;
        rs.baseTable = schema.name;
        if (writable_)
            for (auto& c : rs.columns)
                if (!c.autoIncrement)
                    c.attributes |= adFldUpdatable;
        // A keyed request that names no column asks for the layout: the columns are returned with
        // no rows.
        if (request.keyed && !col) {
            *out = std::move(rs); // the columns alone
            return true;
        }
        std::vector<Variant> keys;
        std::u16string where;
        if (col) {
            for (auto& v : request.values) {
                // Only values the engine and SQLite compare alike: whole numbers.
                Variant d;
                // The bound lies just under 2^53, about 9.007e15, up to which a double holds each
                // whole number exactly. A single value that fails the test, such as null or 1.5,
                // declines the whole request.
                if (v.IsEmptyOrNull() || FAILED(ChangeType(v, VT_R8, &d)) || d.AsDouble() != std::floor(d.AsDouble()) ||
                    std::fabs(d.AsDouble()) > 9.0e15)
                    return false;
                keys.push_back(Variant::I8(std::int64_t(d.AsDouble())));
            }
            where = u" WHERE " + QuoteIdentifier(col->name) + u" IN (";
            // One placeholder for each key: three keys give IN (?, ?, ?). A value given twice
            // still yields its rows once, as IN only tests membership.
            for (std::size_t i = 0; i < keys.size(); ++i)
                where += i ? u", ?" : u"?";
            where += u")";
        }
        std::u16string sql = u"SELECT _rowid_";
        for (std::size_t i = 0; i < schema.columns.size(); ++i) {
            const std::u16string q = QuoteIdentifier(schema.columns[i].name);
            // With a covering index a literal NULL stands in for the byte column, so the table
            // itself is not touched. Otherwise typeof tells whether there is a value without the
            // value being returned.
            sql += u", " + (!deferred[i] ? q : covering ? std::u16string(u"NULL") : u"typeof(" + q + u")");
        }
        sql += u" FROM " + QuoteIdentifier(schema.name);
        // INDEXED BY obliges SQLite to use this index; the statement fails to prepare if it
        // cannot.
        if (covering)
            sql += u" INDEXED BY " + QuoteIdentifier(covering->name);
        sql += where;
        Statement st(db_, sql);
        for (std::size_t i = 0; i < keys.size(); ++i)
            st.Bind(int(i) + 1, keys[i]);
        const std::size_t n = rs.columns.size();
        while (st.Step()) {
            RowData row;
            row.values.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                // The select list starts with the row id, so table column i is result column i +
                // 1.
                if (!deferred[i]) {
                    row.values.push_back(ValueOf(st.get(), int(i) + 1, rs.columns[i].type));
                    continue;
                }
                // typeof answers with the word null for a NULL value. With a covering index
                // nothing is known about the column, so it is taken as present and ReadCell finds
                // out later.
                const bool null = !covering && (sqlite3_column_type(st.get(), int(i) + 1) == SQLITE_NULL ||
                                                ColumnText(st.get(), int(i) + 1) == u"null");
                row.values.push_back(Variant::Null());
                // Bit i of unread marks column i as having a value that was not read: column 3
                // sets 8. The mask has 64 bits and a wider shift is undefined, hence the bound.
                if (!null && i < 64)
                    row.unread |= std::uint64_t(1) << i;
            }
            row.key = sqlite3_column_int64(st.get(), 0);
            rs.rows.push_back(std::move(row));
        }
        *out = std::move(rs);
        return true;
    }

    // Fetches one value by row id, such as a long byte column that ReadTableRows left unread.
    Variant ReadCell(std::u16string_view table, std::int64_t key, std::u16string_view column) override
    {
        TableSchema schema = DescribeTable(table);
        DataTypeEnum type = adVariant;
        std::u16string name;
        for (auto& c : schema.columns)
            if (vx::CompareNoCase(c.name, column) == 0) {
                type = c.type;
                name = c.name;
            }
        // An empty name means the loop found no match. The column's own spelling is used in the
        // query from here on.
        if (name.empty())
            ThrowComError(adErrItemNotFound, u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
        Statement st(db_, u"SELECT " + QuoteIdentifier(name) + u" FROM " + QuoteIdentifier(schema.name) + u" WHERE _rowid_ = ?");
        st.Bind(1, Variant::I8(key));
        // A row that has gone since its key was read gives Null and not an error.
        return st.Step() ? ValueOf(st.get(), 0, type) : Variant::Null();
    }

    RowSet Query(std::u16string_view sql, const std::vector<Variant>& params) override
    {
        Statement st(db_, sql);
        // Surplus values are ignored, and placeholders beyond the list stay NULL.
        for (std::size_t i = 0; i < params.size() && int(i) < sqlite3_bind_parameter_count(st.get()); ++i)
            st.Bind(int(i) + 1, params[i]);
        RowSet rs;
        const int n = sqlite3_column_count(st.get());
        std::vector<DataTypeEnum> types;
        for (int i = 0; i < n; ++i) {
            ColumnInfo c;
            c.name = Wide(sqlite3_column_name(st.get(), i));
            // SQLite gives a declared type only for a result that comes straight from a table
            // column; for an expression such as count(*) it is null, and the column becomes
            // adVariant.
            const char* decl = sqlite3_column_decltype(st.get(), i);
            c.type = TypeOfDecl(decl ? decl : "", &c.definedSize, &c.precision, &c.scale);
            c.attributes = adFldIsNullable | adFldMayBeNull | (IsFixed(c.type) ? adFldFixed : 0);
            rs.columns.push_back(std::move(c));
        }
        std::int64_t key = 0;
        // There is no single table to name here, so a refusal quotes the first 60 characters of
        // the statement.
        BoundedRead read(db_, std::u16string(sql.substr(0, 60)));
        while (read.Step(st.get())) {
            RowData row;
            for (int i = 0; i < n; ++i)
                row.values.push_back(ValueOf(st.get(), i, rs.columns[std::size_t(i)].type));
            // The keys are a running number and baseTable stays empty, since a query's rows need
            // not belong to one table.
            row.key = ++key;
            read.Add(row);
            rs.rows.push_back(std::move(row));
        }
        return rs;
    }

    long Execute(std::u16string_view sql, const std::vector<Variant>& params) override
    {
        RequireWritableFor(sql);
        // The text may create, alter or drop tables, so cached descriptions are discarded before
        // it runs.
        schemas_.clear();
        long changes = 0;
        // The loop works on views into this copy, which has to outlive them; each Statement's Rest
        // points into it.
        std::u16string text(sql);
        std::u16string_view rest = text;
        // Counts the values used so far across all statements. In "UPDATE t SET a = ?; DELETE FROM
        // t WHERE b = ?" the first statement takes value 0 and the second value 1.
        std::size_t used = 0;
        // Stops when only blanks and semicolons are left, so a trailing semicolon does not lead to
        // another statement.
        while (rest.find_first_not_of(u" \t\r\n;") != std::u16string_view::npos) {
            Statement st(db_, rest);
            // A remainder that holds just a comment compiles to no statement at all, and there is
            // nothing more to run.
            if (!st.get())
                break;
            int count = sqlite3_bind_parameter_count(st.get());
            for (int i = 0; i < count && used < params.size(); ++i)
                st.Bind(i + 1, params[used++]);
            // Each statement is run to its end; rows it may return are dropped.
            while (st.Step()) {
            }
            changes += sqlite3_changes(db_);
            rest = st.Rest();
        }
        return changes;
    }

    std::int64_t InsertRow(std::u16string_view table, const std::vector<std::u16string>& columns,
                           const std::vector<Variant>& values, const std::vector<std::u16string>& wanted,
                           RowData* stored) override
    {
        RequireWritable();
        std::u16string sql = u"INSERT INTO " + QuoteIdentifier(table);
        // SQL has no empty column list, so a row made wholly of defaults needs its own form.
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
            // The inner block finalizes the insert before the row is read back.
            Statement st(db_, sql);
            for (std::size_t i = 0; i < values.size(); ++i)
                st.Bind(int(i) + 1, values[i]);
            st.Step();
        }
        // This has to be asked for at once, since a later insert on this connection would replace
        // it.
        const std::int64_t key = sqlite3_last_insert_rowid(db_);
        // The row is read back because SQLite may have filled in values the caller did not give,
        // such as defaults and the row id.
        if (stored) {
            TableSchema schema = DescribeTable(table);
            std::u16string q = u"SELECT ";
            std::vector<DataTypeEnum> types;
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                q += (i ? u", " : u"") + QuoteIdentifier(wanted[i]);
                // A wanted name that is not in the schema keeps adVariant, and its value is then
                // returned as stored.
                DataTypeEnum t = adVariant;
                for (auto& c : schema.columns)
                    if (vx::CompareNoCase(c.name, wanted[i]) == 0)
                        t = c.type;
                types.push_back(t);
            }
            // Selecting a constant keeps the statement valid when no column is wanted; the row
            // then has a key and no values.
            if (wanted.empty())
                q += u"1";
            q += u" FROM " + QuoteIdentifier(table) + u" WHERE _rowid_ = ?";
            Statement st(db_, q);
            st.Bind(1, Variant::I8(key));
            stored->values.clear();
            if (st.Step())
                for (std::size_t i = 0; i < wanted.size(); ++i)
                    stored->values.push_back(ValueOf(st.get(), int(i), types[i]));
            stored->key = key;
        }
        return key;
    }

    void UpdateRow(std::u16string_view table, std::int64_t key, const std::vector<std::u16string>& columns,
                   const std::vector<Variant>& values) override
    {
        RequireWritable();
        std::u16string sql = u"UPDATE " + QuoteIdentifier(table) + u" SET ";
        for (std::size_t i = 0; i < columns.size(); ++i)
            sql += (i ? u", " : u"") + QuoteIdentifier(columns[i]) + u" = ?";
        sql += u" WHERE _rowid_ = ?";
        Statement st(db_, sql);
        for (std::size_t i = 0; i < values.size(); ++i)
            st.Bind(int(i) + 1, values[i]);
        // The key follows the column values: with two columns it is parameter 3. This holds only
        // if values has as many entries as columns.
        st.Bind(int(values.size()) + 1, Variant::I8(key));
        st.Step();
        // SQLite counts the rows the WHERE clause matched, even if the new values equal the old
        // ones, so zero means that the row is gone.
        if (sqlite3_changes(db_) == 0)
            ThrowComError(E_FAIL, u"Row cannot be located for updating. Some values may have been changed since it was last read.");
    }

    void DeleteRow(std::u16string_view table, std::int64_t key) override
    {
        RequireWritable();
        Statement st(db_, u"DELETE FROM " + QuoteIdentifier(table) + u" WHERE _rowid_ = ?");
        st.Bind(1, Variant::I8(key));
        st.Step();
        // Zero rows deleted means no row has this key any more, and it is reported in the same
        // words as a failed update.
        if (sqlite3_changes(db_) == 0)
            ThrowComError(E_FAIL, u"Row cannot be located for updating. Some values may have been changed since it was last read.");
    }

    // The outer level of a writable file takes the write lock at its start, waiting for another
    // writer up to the busy timeout: one that only asked for it at its first write, holding a
    // read lock, would be refused at once whenever another program wrote at the same time.
    void BeginTransaction(int level) override
    {
        // SQLite refuses BEGIN inside an open transaction. When one is already under way, for
        // instance through a BEGIN run by Execute, level 1 becomes a savepoint like the deeper
        // levels.
        if (level == 1 && writable_ && sqlite3_get_autocommit(db_)) {
            Exec("BEGIN IMMEDIATE");
            immediate_ = true;
            return;
        }
        // The level makes the name, so level 2 is vx_2, and commit and rollback must be called
        // with the same number.
        Exec("SAVEPOINT vx_" + std::to_string(level));
    }
    void CommitTransaction(int level) override
    {
        if (level == 1 && immediate_) {
            // A refused commit leaves the transaction open, for the caller to roll back.
            Exec("COMMIT");
            immediate_ = false;
            return;
        }
        // Releasing a savepoint keeps its changes as part of the enclosing level.
        Exec("RELEASE vx_" + std::to_string(level));
    }
    void RollbackTransaction(int level) override
    {
        // A rollback can undo the creation or alteration of a table, so what was cached since may
        // no longer be true.
        schemas_.clear();
        if (level == 1 && immediate_) {
            immediate_ = false;
            // SQLite ends the transaction by itself after some errors, a full disk among them. A
            // ROLLBACK would then fail because none is active.
            if (!sqlite3_get_autocommit(db_))
                Exec("ROLLBACK");
            return;
        }
        // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it
        // removes it.
        Exec("ROLLBACK TO vx_" + std::to_string(level));
        Exec("RELEASE vx_" + std::to_string(level));
    }

    void CreateTable(const TableSchema& schema) override
    {
        RequireWritable();
        std::u16string sql = u"CREATE TABLE " + QuoteIdentifier(schema.name) + u" (";
        const KeyInfo* primary = nullptr;
        for (auto& k : schema.keys)
            if (k.type == adKeyPrimary)
                primary = &k;
        std::u16string inlinePrimary;
        // SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY column, so the key must be
        // that column alone or not be given at all. An autoincrement column within a wider key is
        // declared like any other.
        for (auto& c : schema.columns)
            if (c.autoIncrement && (!primary || (primary->columns.size() == 1 && vx::CompareNoCase(primary->columns[0], c.name) == 0)))
                inlinePrimary = c.name;
        bool first = true;
        for (auto& c : schema.columns) {
            sql += first ? u"" : u", ";
            first = false;
            sql += QuoteIdentifier(c.name) + u" ";
            if (!inlinePrimary.empty() && c.name == inlinePrimary) {
                sql += u"INTEGER PRIMARY KEY AUTOINCREMENT";
                // The inline declaration is complete: collation, NOT NULL and default are not
                // added to it.
                continue;
            }
            std::string decl = DeclOfType(c.type, c.definedSize);
            // A length that is missing becomes 255, so VARCHAR with size 0 is declared
            // VARCHAR(255).
            if (decl == "VARCHAR" || decl == "VARBINARY")
                decl += "(" + std::to_string(c.definedSize > 0 ? c.definedSize : 255) + ")";
            sql += vx::FromUtf8(decl);
            // With NOCASE, comparisons and indexes on the column ignore the case of the letters A
            // to Z.
            if (IsTextType(c.type))
                sql += u" COLLATE NOCASE";
            if (!c.nullable)
                sql += u" NOT NULL";
            if (!c.defaultValue.IsEmpty()) {
                Variant t;
                // Text is quoted, a boolean is written as 1 or 0 and other values as numbers. A
                // value that does not convert to a number gets no DEFAULT clause.
                if (c.defaultValue.vt() == VT_BSTR)
                    sql += u" DEFAULT " + QuoteText(c.defaultValue.AsString());
                else if (SUCCEEDED(ChangeType(c.defaultValue, VT_R8, &t)))
                    sql += u" DEFAULT " + vx::FromUtf8(std::to_string(c.defaultValue.vt() == VT_BOOL ? (c.defaultValue.AsBool() ? 1 : 0) : t.AsDouble()));
            } else if (c.type == adBoolean && !c.nullable) {
                // Lets an insert that leaves the column out succeed with false, where NOT NULL
                // alone would refuse it.
                sql += u" DEFAULT 0";
            }
        }
        auto list = [](const std::vector<std::u16string>& cols) {
            std::u16string s = u"(";
            for (std::size_t i = 0; i < cols.size(); ++i)
                s += (i ? u", " : u"") + QuoteIdentifier(cols[i]);
            return s + u")";
        };
        for (auto& k : schema.keys) {
            if (k.columns.empty())
                continue;
            if (k.type == adKeyPrimary) {
                // An inline primary key is already part of its column, and SQLite rejects a second
                // one.
                if (inlinePrimary.empty())
                    sql += u", PRIMARY KEY " + list(k.columns);
            } else if (k.type == adKeyUnique) {
                sql += u", UNIQUE " + list(k.columns);
            } else if (k.type == adKeyForeign) {
                sql += u", FOREIGN KEY " + list(k.columns) + u" REFERENCES " + QuoteIdentifier(k.relatedTable);
                // Without parent columns the reference goes to the parent's primary key, and
                // Describe fills in the names on the way back.
                if (!k.relatedColumns.empty())
                    sql += u" " + list(k.relatedColumns);
            }
        }
        sql += u")";
        Execute(sql, {});
        // Ordinary indexes need statements of their own, run once the table exists. The primary
        // key is skipped because the table declaration has made it.
        for (auto& ix : schema.indexes) {
            if (ix.primaryKey || ix.columns.empty())
                continue;
            Execute(std::u16string(ix.unique ? u"CREATE UNIQUE INDEX " : u"CREATE INDEX ") + QuoteIdentifier(ix.name) +
                        u" ON " + QuoteIdentifier(schema.name) + u" " + list(ix.columns),
                    {});
        }
        schemas_.clear();
    }

private:
    // The lower-case form under which both maps file a table, as SQLite matches names without
    // regard to case.
    static std::u16string Key(std::u16string_view name)
    {
        std::u16string k(name);
        vx::MakeLower(k);
        return k;
    }

    void RequireWritable() const
    {
        if (!writable_)
            ThrowComError(E_FAIL, u"Cannot update. Database or object is read-only.");
    }

    // A read-only connection still runs statements that change nothing.
    void RequireWritableFor(std::u16string_view sql) const
    {
        if (writable_)
            return;
        std::size_t i = 0;
        while (i < sql.size() && IsWhiteSpace(sql[i]))
            ++i;
        // Only the first word is looked at, after leading blanks. "  select 1" passes, while a
        // statement that starts with WITH or a comment needs a writable file.
        if (sql.size() - i >= 6 && vx::CompareNoCase(sql.substr(i, 6), u"SELECT") == 0)
            return;
        RequireWritable();
    }

    void Exec(const std::string& sql)
    {
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        // Fail reads the message from the connection, so this copy is freed right away, before a
        // throw could leak it.
        sqlite3_free(err);
        if (rc != SQLITE_OK)
            Fail(db_, rc);
    }

    // Reads the description from the file without using the cache, and records in withoutRowid_
    // what ReadTable and ReadTableRows look up afterwards.
    TableSchema Describe(std::u16string_view name)
    {
        TableSchema s;
        {
            Statement st(db_, std::string("SELECT name, type, sql FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE"));
            st.Bind(1, Variant::Bstr(std::u16string(name)));
            if (!st.Step())
                ThrowComError(DB_E_NOTABLE, u"The database engine could not find the object '" + std::u16string(name) +
                                                u"'. Make sure the object exists and that you spell its name and the path name correctly.");
            // The stored spelling replaces the caller's, so later statements and messages use the
            // name as it was created.
            s.name = ColumnText(st.get(), 0);
            s.type = ColumnText(st.get(), 1) == u"view" ? u"VIEW" : u"TABLE";
            std::u16string sql = ColumnText(st.get(), 2);
            std::u16string upper = sql;
            vx::MakeUpper(upper);
            if (s.type == u"VIEW") {
                // The view's query starts 4 characters further on, the length of " AS ": "CREATE
                // VIEW v AS SELECT 1" gives "SELECT 1". If no such word is found between blanks,
                // the whole statement is kept.
                auto as = upper.find(u" AS ");
                s.viewCommand = as == std::u16string::npos ? sql : sql.substr(as + 4);
            }
            if (upper.find(u"WITHOUT ROWID") != std::u16string::npos)
                withoutRowid_.insert(std::pair(Key(s.name), true));
        }
        const std::u16string q = QuoteIdentifier(s.name);
        std::vector<std::pair<int, std::u16string>> pk;
        bool rowidDecl = false;
        {
            Statement st(db_, u"PRAGMA table_info(" + q + u")");
            while (st.Step()) {
                ColumnInfo c;
                c.name = ColumnText(st.get(), 1);
                const unsigned char* decl = sqlite3_column_text(st.get(), 2);
                c.type = TypeOfDecl(decl ? reinterpret_cast<const char*>(decl) : "", &c.definedSize, &c.precision, &c.scale);
                c.nullable = sqlite3_column_int(st.get(), 3) == 0;
                c.defaultValue = DefaultOf(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 4)));
                // 0 means the column is not in the primary key; otherwise this is its place in the
                // key, from 1.
                int pkIndex = sqlite3_column_int(st.get(), 5);
                // Only a key declared exactly INTEGER is the row id, which SQLite numbers; an
                // "INT" key is a plain column the program sets (the folder tables' FOLDERID).
                if (pkIndex > 0) {
                    pk.emplace_back(pkIndex, c.name);
                    rowidDecl = decl && vx::CompareNoCase(vx::FromUtf8(reinterpret_cast<const char*>(decl)), u"INTEGER") == 0;
                }
                c.baseTable = s.type == u"TABLE" ? s.name : std::u16string();
                c.baseColumn = c.name;
                s.columns.push_back(std::move(c));
            }
        }
        // Columns arrive in table order, and sorting by place restores key order: PRIMARY KEY (b,
        // a) gives b first, whichever was declared first.
        std::sort(pk.begin(), pk.end());
        if (s.type == u"TABLE" && pk.size() == 1 && rowidDecl) {
            for (auto& c : s.columns)
                if (c.name == pk[0].second && c.type == adInteger && !withoutRowid_.count(Key(s.name)))
                    c.autoIncrement = true;
        }
        for (auto& c : s.columns) {
            c.attributes = (c.nullable ? adFldIsNullable | adFldMayBeNull : 0) | (IsFixed(c.type) ? adFldFixed : 0) |
                           (c.type == adLongVarWChar || c.type == adLongVarBinary ? adFldLong : 0);
            // SQLite reports such a column as nullable unless NOT NULL was written, though a row
            // id is never null.
            if (c.autoIncrement)
                c.nullable = false;
        }
        if (s.type != u"TABLE")
            return s;
        if (!pk.empty()) {
            KeyInfo k;
            k.name = u"PrimaryKey";
            k.type = adKeyPrimary;
            for (auto& p : pk)
                k.columns.push_back(p.second);
            s.keys.push_back(k);
        }
        // Stays false when SQLite lists no index for the primary key, as with a row id column.
        bool pkIndexed = false;
        {
            Statement st(db_, u"PRAGMA index_list(" + q + u")");
            std::vector<IndexInfo> list;
            std::vector<std::u16string> origins;
            while (st.Step()) {
                IndexInfo ix;
                ix.name = ColumnText(st.get(), 1);
                ix.unique = sqlite3_column_int(st.get(), 2) != 0;
                std::u16string origin = ColumnText(st.get(), 3);
                ix.primaryKey = origin == u"pk";
                origins.push_back(origin);
                list.push_back(std::move(ix));
            }
            // The index list is read in full first, then each index is asked for its columns.
            for (std::size_t i = 0; i < list.size(); ++i) {
                Statement info(db_, u"PRAGMA index_info(" + QuoteIdentifier(list[i].name) + u")");
                while (info.Step())
                    list[i].columns.push_back(ColumnText(info.get(), 2));
                if (list[i].primaryKey)
                    pkIndexed = true;
                // Origin u is a UNIQUE constraint of the table and is reported as a key as well as
                // an index. One made with CREATE UNIQUE INDEX has origin c and is reported as an
                // index alone.
                if (origins[i] == u"u")
                    s.keys.push_back(KeyInfo{list[i].name, adKeyUnique, list[i].columns, {}, {}});
                s.indexes.push_back(std::move(list[i]));
            }
        }
        // A row id key has no index of its own in SQLite, so an entry is added to show it.
        // ReadTableRows counts it as a leading index but does not name it in a query.
        if (!pk.empty() && !pkIndexed) {
            IndexInfo ix;
            ix.name = u"PrimaryKey";
            ix.primaryKey = true;
            ix.unique = true;
            for (auto& p : pk)
                ix.columns.push_back(p.second);
            s.indexes.insert(s.indexes.begin(), ix);
        }
        {
            Statement st(db_, u"PRAGMA foreign_key_list(" + q + u")");
            std::map<int, KeyInfo> fks;
            while (st.Step()) {
                int id = sqlite3_column_int(st.get(), 0);
                // SQLite returns one row for each column of a foreign key, and rows with the same
                // id belong together: a two-column key gives two rows that build one KeyInfo.
                KeyInfo& k = fks[id];
                k.type = adKeyForeign;
                k.relatedTable = ColumnText(st.get(), 2);
                k.name = u"FK_" + s.name + u"_" + k.relatedTable + u"_" + vx::FromUtf8(std::to_string(id));
                k.columns.push_back(ColumnText(st.get(), 3));
                k.relatedColumns.push_back(ColumnText(st.get(), 4));
            }
            for (auto& [id, k] : fks) {
                // An omitted parent column means the parent's primary key.
                for (std::size_t i = 0; i < k.relatedColumns.size(); ++i)
                    if (k.relatedColumns[i].empty()) {
                        try {
                            TableSchema parent = Describe(k.relatedTable);
                            for (auto& pkey : parent.keys)
                                if (pkey.type == adKeyPrimary && i < pkey.columns.size())
                                    k.relatedColumns[i] = pkey.columns[i];
                        } catch (const ComError&) {
                        }
                    }
                s.keys.push_back(std::move(k));
            }
        }
        return s;
    }

    sqlite3* db_;
    bool writable_;
    // True from BEGIN IMMEDIATE until level 1 is committed or rolled back. It tells those two
    // calls whether to end a transaction or a savepoint.
    bool immediate_ = false;
    std::map<std::u16string, TableSchema> schemas_;
    // Being in the map is what counts; the stored value is not read.
    std::map<std::u16string, bool> withoutRowid_;
};

sqlite3* OpenDatabase(const std::string& path, bool writable, bool create)
{
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use one
    // connection at the same time.
    int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | (create ? SQLITE_OPEN_CREATE : 0) |
                SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::u16string msg = db ? Wide(sqlite3_errmsg(db)) : Wide(sqlite3_errstr(rc));
        // A failed open usually still returns a handle, which has to be closed. The message is
        // copied first because it lives in that handle.
        sqlite3_close_v2(db);
        ThrowComError(E_FAIL, u"The database '" + vx::WidePath(path) + u"' cannot be opened: " + msg);
    }
    // Files come from anywhere: no trust in their schema, checks on every page.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Goes with the SQLITE_TOOBIG case in BoundedRead, which states the same limit in its message.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    // The wait is in milliseconds: a locked file is retried for up to two seconds before
    // SQLITE_BUSY reaches Fail.
    sqlite3_busy_timeout(db, 2000);
    char* err = nullptr;
    // Foreign keys are off by default and are switched on per connection. The SELECT makes SQLite
    // read the file, which opening alone does not do, so a damaged or foreign file is found here.
    rc = sqlite3_exec(db, "PRAGMA cell_size_check = ON; PRAGMA foreign_keys = ON; SELECT count(*) FROM sqlite_master;",
                      nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) {
        std::u16string msg = Wide(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        ThrowComError(E_FAIL, u"Unrecognized database format '" + vx::WidePath(path) + u"' (" + msg + u").");
    }
    return db;
}

} // namespace

std::unique_ptr<Provider> OpenSqliteProvider(const ProviderRequest& req)
{
    if (req.dataSource.empty())
        ThrowComError(E_FAIL, u"No Data Source was given.");
    struct stat st {};
    // Checking first gives a missing file a message of its own, apart from a file with the wrong
    // format.
    if (::stat(req.dataSource.c_str(), &st) != 0)
        ThrowComError(E_FAIL, u"Could not find file '" + vx::WidePath(req.dataSource) + u"'.");
    if (!S_ISREG(st.st_mode) || !IsSqliteHeader(req.header))
        ThrowComError(E_FAIL, u"Unrecognized database format '" + vx::WidePath(req.dataSource) + u"'.");
    // No stated mode counts as a wish to write; the next lines settle for less if the file does
    // not allow it.
    const bool wantWrite = req.mode == adModeUnknown || (req.mode & adModeWrite) != 0;
    sqlite3* db = OpenDatabase(req.dataSource, wantWrite, false);
    // SQLite opens a file read-only when it may not write to it, even if writing was asked for, so
    // the connection is asked what it got.
    const bool writable = wantWrite && sqlite3_db_readonly(db, "main") == 0;
    return std::make_unique<SqliteProvider>(db, writable);
}

// Builds the database under a temporary name and links it to the real one once complete, so other
// programs do not see a half-made file. The temporary name is removed on success and on failure.
void CreateSqliteDatabase(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a symbolic link whose target is missing also counts as
    // existing.
    if (::lstat(path.c_str(), &st) == 0)
        ThrowComError(DB_E_DUPLICATEDATASOURCE, u"Database already exists.");
    // The temporary file is in the same directory because a hard link cannot cross file systems.
    // mkstemp replaces the six X characters in place.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        ThrowComError(E_FAIL, u"The database '" + vx::WidePath(path) + u"' cannot be created.");
    // The mask can be read only by setting it, so it is set to 0 and put back at once.
    mode_t mask = umask(0);
    umask(mask);
    // mkstemp makes the file readable by its owner alone. This gives it the rights of an ordinary
    // new file: with a mask of 022 it becomes 0644.
    fchmod(fd, 0666 & ~mask);
    ::close(fd);
    try {
        sqlite3* db = OpenDatabase(temp, true, true);
        char* err = nullptr;
        // SQLite leaves a new database at zero bytes until something is written. Creating and
        // dropping a table forces out the header that OpenSqliteProvider looks for.
        int rc = sqlite3_exec(db, "CREATE TABLE vx_init(a); DROP TABLE vx_init;", nullptr, nullptr, &err);
        sqlite3_free(err);
        // Closed before rc is tested, so the throw does not leak the connection.
        sqlite3_close_v2(db);
        if (rc != SQLITE_OK)
            ThrowComError(E_FAIL, u"The database '" + vx::WidePath(path) + u"' cannot be created.");
        int f = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (f >= 0) {
            // Flushes the contents to disk before the real name exists. If the file cannot be
            // opened for this, the flush is skipped and the creation goes on.
            fsync(f);
            ::close(f);
        }
        // link refuses an existing name, so a file that appeared meanwhile is never replaced.
        if (::link(temp.c_str(), path.c_str()) != 0) {
            // errno is saved first, because later calls may change it before it has been compared.
            int e = errno;
            ThrowComError(e == EEXIST ? DB_E_DUPLICATEDATASOURCE : E_FAIL,
                          e == EEXIST ? u"Database already exists." : u"The database cannot be created.");
        }
    } catch (...) {
        ::unlink(temp.c_str());
        // The exception goes on to the caller unchanged once the temporary file is gone.
        throw;
    }
    ::unlink(temp.c_str());
}

} // namespace vx::data
