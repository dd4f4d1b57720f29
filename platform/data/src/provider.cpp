// Connection strings, the provider defaults and the choice of provider.
#include "engine.h"
#include "providers.h"

#include "vx/base/codepage.h"
#include "vx/base/crt.h"
#include "vx/base/fsutil.h"
#include "vx/data/error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace vx::data {

namespace {

// Narrows the view from both ends and copies only at the end, so text that is all white space
// gives an empty string.
std::u16string Trimmed(std::u16string_view s)
{
    while (!s.empty() && IsWhiteSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsWhiteSpace(s.back()))
        s.remove_suffix(1);
    return std::u16string(s);
}

// Made on the first call rather than at load time, so a factory registered while other static
// objects are still being built finds the mutex ready. Factories() below works the same way.
std::mutex& FactoryMutex()
{
    static std::mutex m;
    return m;
}

std::vector<ProviderFactory>& Factories()
{
    static std::vector<ProviderFactory> f;
    return f;
}

// The length test comes first because a shorter name can't hold the prefix. Matching only the
// front lets versioned names through: "Microsoft.Jet.OLEDB.4.0" matches "Microsoft.Jet.OLEDB".
bool StartsNoCase(std::u16string_view s, std::u16string_view prefix)
{
    return s.size() >= prefix.size() && vx::CompareNoCase(s.substr(0, prefix.size()), prefix) == 0;
}

} // namespace

// Splits "key=value" pairs at semicolons, keeping their order and any duplicates. A part without
// '=' is kept as a key with an empty value, so "Excel 8.0;HDR=Yes" gives ("Excel 8.0", "") and
// ("HDR", "Yes"). MakeProviderRequest relies on that to find the kind of file.
ConnectionProperties ConnectionProperties::Parse(std::u16string_view text)
{
    ConnectionProperties out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Key up to '=' or ';'.
        std::size_t k = i;
        while (k < text.size() && text[k] != u'=' && text[k] != u';')
            ++k;
        std::u16string key = Trimmed(text.substr(i, k - i));
        std::u16string value;
        bool hasValue = k < text.size() && text[k] == u'=';
        // Steps over the '=' or ';'. When the key ran to the end of the text, this passes the size
        // and the outer loop ends.
        i = k + 1;
        if (hasValue) {
            while (i < text.size() && IsWhiteSpace(text[i]) && text[i] != u';')
                ++i;
            if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
                char16_t q = text[i++];
                while (i < text.size()) {
                    if (text[i] == q) {
                        // Inside quotes a doubled quote stands for one, so "a""b" is read as a"b.
                        // A semicolon is plain text here, and a quote that is not closed takes the
                        // rest of the text.
                        if (i + 1 < text.size() && text[i + 1] == q) {
                            value.push_back(q);
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    value.push_back(text[i++]);
                }
                // Anything between the closing quote and the next semicolon is dropped.
                while (i < text.size() && text[i] != u';')
                    ++i;
                ++i;
            } else {
                std::size_t e = i;
                while (e < text.size() && text[e] != u';')
                    ++e;
                value = Trimmed(text.substr(i, e - i));
                i = e + 1;
            }
        }
        // Parts with an empty key are left out, so a doubled or trailing semicolon adds no item.
        if (!key.empty())
            out.items_.emplace_back(std::move(key), std::move(value));
    }
    return out;
}

// An absent key and a key with an empty value both give an empty string; Has tells them apart.
// With duplicates the first one counts.
std::u16string ConnectionProperties::Get(std::u16string_view key) const
{
    for (auto& [k, v] : items_)
        if (vx::CompareNoCase(k, key) == 0)
            return v;
    return {};
}

bool ConnectionProperties::Has(std::u16string_view key) const
{
    for (auto& kv : items_)
        if (vx::CompareNoCase(kv.first, key) == 0)
            return true;
    return false;
}

// Replaces the value of the first match, the one Get reads, and keeps the key as it was first
// spelled. A new key goes to the end.
void ConnectionProperties::Set(std::u16string key, std::u16string value)
{
    for (auto& kv : items_)
        if (vx::CompareNoCase(kv.first, key) == 0) {
            kv.second = std::move(value);
            return;
        }
    items_.emplace_back(std::move(key), std::move(value));
}

// RecordsetImpl::Load also tries Query after a clause the engine could not read. When this refusal
// answers, Load reports the earlier error instead.
RowSet Provider::Query(std::u16string_view sql, const std::vector<Variant>&)
{
    ThrowComError(DB_E_ERRORSINCOMMAND, u"The source cannot run the statement: " + std::u16string(sql));
}

long Provider::Execute(std::u16string_view sql, const std::vector<Variant>&)
{
    ThrowComError(DB_E_ERRORSINCOMMAND, u"The source cannot run the statement: " + std::u16string(sql));
}

// The write methods refuse with adErrFeatureNotAvailable, the code RecordsetImpl::RequireWritable
// also uses for a recordset that can't be updated.
std::int64_t Provider::InsertRow(std::u16string_view, const std::vector<std::u16string>&, const std::vector<Variant>&,
                                 const std::vector<std::u16string>&, RowData*)
{
    ThrowComError(adErrFeatureNotAvailable, u"The source cannot be written.");
}

void Provider::UpdateRow(std::u16string_view, std::int64_t, const std::vector<std::u16string>&, const std::vector<Variant>&)
{
    ThrowComError(adErrFeatureNotAvailable, u"The source cannot be written.");
}

void Provider::DeleteRow(std::u16string_view, std::int64_t)
{
    ThrowComError(adErrFeatureNotAvailable, u"The source cannot be written.");
}

void Provider::CreateTable(const TableSchema&)
{
    ThrowComError(adErrFeatureNotAvailable, u"The source cannot create tables.");
}

// The order of registration matters: OpenProvider asks the newest factory first, so a later one
// can take over a request from an earlier one or from the built-in choice.
void RegisterProviderFactory(ProviderFactory factory)
{
    std::lock_guard<std::mutex> lock(FactoryMutex());
    Factories().push_back(std::move(factory));
}

// Parses twice, because the Extended Properties value is itself a list of the same form. The first
// bytes of the file are read here so that OpenProvider can choose by content. A file that can't be
// opened or read leaves the header empty and throws nothing here.
ProviderRequest MakeProviderRequest(std::u16string_view connectionString, long mode)
{
    ProviderRequest req;
    req.properties = ConnectionProperties::Parse(connectionString);
    req.provider = Trimmed(req.properties.Get(u"Provider"));
    std::u16string ext = req.properties.Get(u"Extended Properties");
    req.extended = ConnectionProperties::Parse(ext);
    // The kind is the first extended item written without '='. The search of the raw text tells a
    // bare word from an empty setting: in "HDR=;Excel 8.0" the HDR item is passed over and "Excel
    // 8.0" is the kind.
    for (auto& [k, v] : req.extended.Items())
        if (!k.empty() && v.empty() && ext.find(k + u"=") == std::u16string::npos) {
            req.extendedKind = k;
            break;
        }
    req.dataSource = vx::NativePath(Trimmed(req.properties.Get(u"Data Source")));
    req.mode = mode;
    if (!req.dataSource.empty()) {
        // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG
        // test then leaves such a source without a header.
        int fd = ::open(req.dataSource.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            struct stat st {};
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
                // 32 bytes cover the checks below, which need 16 for SQLite and 19 for Jet or ACE.
                char buf[32];
                ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0)
                    req.header.assign(buf, std::size_t(n));
            }
            ::close(fd);
        }
    }
    return req;
}

// Registered factories come first, then the provider name, then for the Jet family the extended
// kind, and last the file's header. The order counts, since each later test assumes that the
// earlier ones did not match.
std::unique_ptr<Provider> OpenProvider(std::u16string_view connectionString, long mode)
{
    ProviderRequest req = MakeProviderRequest(connectionString, mode);
    std::vector<ProviderFactory> factories;
    {
        // The list is copied so that the factories run without the lock. A factory may then
        // register another or open a provider without a deadlock.
        std::lock_guard<std::mutex> lock(FactoryMutex());
        factories = Factories();
    }
    // A factory declines a request by returning null.
    for (auto it = factories.rbegin(); it != factories.rend(); ++it)
        if (auto p = (*it)(req))
            return p;

    const bool jetFamily = StartsNoCase(req.provider, u"Microsoft.Jet.OLEDB") || StartsNoCase(req.provider, u"Microsoft.ACE.OLEDB");
    if (vx::CompareNoCase(req.provider, u"SQLite") == 0)
        return OpenSqliteProvider(req);
    if (StartsNoCase(req.provider, u"SQLOLEDB") || StartsNoCase(req.provider, u"MSDASQL"))
        return OpenOdbcProvider(req);
    if (StartsNoCase(req.provider, u"MSPersist"))
        return OpenPersistProvider(req);
    if (!jetFamily)
        ThrowComError(adErrProviderNotFound, u"Provider cannot be found. It may not be properly installed.");
    if (StartsNoCase(req.extendedKind, u"Text"))
        return OpenTextProvider(req);
    if (StartsNoCase(req.extendedKind, u"Excel")) {
        // The file's header decides: a zip is a workbook of XML parts, a compound file the older form.
        if (IsZipHeader(req.header))
            return OpenXlsxProvider(req);
        if (IsCompoundFileHeader(req.header))
            return OpenXlsProvider(req);
        // An empty header means that no bytes could be had from a regular file, which is reported
        // as a file not found; other bytes are a format error.
        if (req.dataSource.empty() || req.header.empty())
            ThrowComError(E_FAIL, u"Could not find file '" + vx::WidePath(req.dataSource) + u"'.");
        ThrowComError(E_FAIL, u"External table is not in the expected format: '" + vx::WidePath(req.dataSource) + u"'.");
    }
    if (StartsNoCase(req.extendedKind, u"HTML Import"))
        return OpenHtmlProvider(req);
    // From here on only a request without a kind is left, and that means a database file.
    if (!req.extendedKind.empty())
        ThrowComError(adErrProviderNotFound, u"Files of the kind '" + req.extendedKind + u"' cannot be opened yet.");
    if (req.dataSource.empty())
        ThrowComError(E_FAIL, u"No Data Source was given.");
    // Separates a path that does not exist from a file whose header is unknown, since both can
    // arrive here with an empty header.
    struct stat st {};
    if (::stat(req.dataSource.c_str(), &st) != 0)
        ThrowComError(E_FAIL, u"Could not find file '" + vx::WidePath(req.dataSource) + u"'.");
    if (IsSqliteHeader(req.header))
        return OpenSqliteProvider(req);
    if (IsJetHeader(req.header))
        return OpenAccessProvider(req);
    ThrowComError(E_FAIL, u"Unrecognized database format '" + vx::WidePath(req.dataSource) + u"'.");
}

std::vector<TableInfo> SortedByName(std::vector<TableInfo> tables)
{
    std::stable_sort(tables.begin(), tables.end(),
                     [](const TableInfo& a, const TableInfo& b) { return vx::CompareNoCase(a.name, b.name) < 0; });
    return tables;
}

// The whole table is read and its rows thrown away, so this costs as much as a full read.
TableSchema DescribeByReading(Provider& provider, std::u16string_view name)
{
    RowSet rs = provider.ReadTable(name);
    TableSchema s;
    s.name = std::u16string(name);
    s.columns = std::move(rs.columns);
    return s;
}

// With table "T" and file "a.xls" the text starts "The table 'T' of 'a.xls'"; without a table name
// it starts "A sheet of 'a.xls'".
void ReadBudget::Refuse(const std::u16string& why) const
{
    const std::u16string what = table_.empty() ? u"A sheet of '" + file_ + u"'"
                                : u"The table '" + table_ + (file_.empty() ? u"'" : u"' of '" + file_ + u"'");
    ThrowComError(E_FAIL, what + u" is too large to read: " + why + u".");
}

// Counts first and compares after, so exactly 1048576 rows pass and the next one throws.
void ReadBudget::AddRow(std::size_t values)
{
    if (++rows_ > kMaxTableRows)
        Refuse(u"more than " + vx::FromUtf8(std::to_string(kMaxTableRows)) + u" rows");
    cells_ += values;
    if (cells_ > kMaxTableCells)
        Refuse(u"more than " + vx::FromUtf8(std::to_string(kMaxTableCells)) + u" values");
}

void ReadBudget::CheckGrid(std::size_t rows, std::size_t columns)
{
    if (rows > kMaxTableRows)
        Refuse(u"more than " + vx::FromUtf8(std::to_string(kMaxTableRows)) + u" rows");
    // Dividing avoids the overflow that rows * columns could have. With 5 columns the limit is
    // 4194304 / 5 = 838860 rows. Zero columns are tested first because of the division.
    if (columns != 0 && rows > kMaxTableCells / columns)
        Refuse(u"more than " + vx::FromUtf8(std::to_string(kMaxTableCells)) + u" values");
}

void ReadBudget::AddBytes(std::uint64_t bytes)
{
    bytes_ += bytes;
    if (bytes_ > kMaxTableBytes)
        Refuse(u"more than " + vx::FromUtf8(std::to_string(kMaxTableBytes >> 20)) + u" MiB of values");
}

// Counts two bytes for each UTF-16 unit, so "abc" is 6. Other types count as 0 here; AddRow limits
// their number.
std::uint64_t ReadBudget::BytesOf(const Variant& value)
{
    if (value.vt() == VT_BSTR)
        return value.AsString().size() * sizeof(char16_t);
    if (value.vt() == (VT_ARRAY | VT_UI1))
        return value.AsBytes().size();
    return 0;
}

SourceRead ReadSourceFile(const std::string& path, std::uint64_t maxBytes, std::string& bytes)
{
    bytes.clear();
    // Not blocking in the open itself: a FIFO given as the source must not hang the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return SourceRead::Missing;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return SourceRead::Missing;
    }
    // Checked before the buffer is made, so a huge file costs no memory.
    if (std::uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        return SourceRead::TooLarge;
    }
    bytes.assign(std::size_t(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // A signal can interrupt the read before any data came; the same read is then tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    bytes.resize(got); // a file that shrank while read gives what was there
    return SourceRead::Ok;
}

bool IsSqliteHeader(std::string_view header)
{
    // The length is given because the signature ends in a zero byte, at which a plain C string
    // would stop.
    return header.size() >= 16 && header.substr(0, 16) == std::string_view("SQLite format 3\0", 16);
}

bool IsJetHeader(std::string_view header)
{
    // The text starts at offset 4 and is 15 long, hence the 19 bytes.
    return header.size() >= 19 && (header.substr(4, 15) == "Standard Jet DB" || header.substr(4, 15) == "Standard ACE DB");
}

} // namespace vx::data
