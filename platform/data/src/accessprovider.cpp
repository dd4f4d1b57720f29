// Jet and ACE files (.mdb, .accdb, an older .idx) through mdbtools' library, read-only. The
// user tables in name order, their columns with Jet's types, and every row read whole. A
// password is not asked for: mdbtools reads a protected file as it reads any other.
#include "providers.h"

#include "vx/base/codepage.h"
#include "vx/base/crt.h"
#include "vx/base/fsutil.h"
#include "vx/data/error.h"

#include <mdbtools.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vx::data {

namespace {

constexpr std::uint64_t kMaxFileBytes = std::uint64_t(2) << 30; // Jet's own limit
constexpr std::size_t kMaxCells = std::size_t(32) << 20;
// The text one value may bind to: a memo longer than this is cut here.
constexpr std::size_t kBindBytes = std::size_t(64) << 10;
constexpr std::size_t kMaxLongValue = std::size_t(256) << 20;

[[noreturn]] void Unrecognized(const std::string& path)
{
    ThrowComError(E_FAIL, u"Unrecognized database format '" + vx::WidePath(path) + u"'.");
}

[[noreturn]] void NoTable(std::u16string_view name)
{
    ThrowComError(DB_E_NOTABLE, u"The Microsoft Jet database engine cannot find the input table or query '" +
                                    std::u16string(name) + u"'. Make sure it exists and that its name is spelled correctly.");
}

struct MdbFile {
    MdbHandle* h = nullptr;
    ~MdbFile()
    {
        if (h)
            mdb_close(h);
    }
};

struct MdbTable {
    MdbTableDef* t = nullptr;
    ~MdbTable()
    {
        if (t)
            mdb_free_tabledef(t);
    }
};

// The library trusts a table's usage map: a missing one, or one that names pages past the file,
// ends the process inside it. So the map is checked here first, from the file's own pages.
class PageReader {
public:
    explicit PageReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st {};
        if (fd_ >= 0 && fstat(fd_, &st) == 0)
            size_ = std::uint64_t(st.st_size);
        std::string head;
        if (Read(0, 4096, &head) && head[0] == 0) {
            const std::uint32_t version = Get32(head, 0x14);
            if (version == 0)
                page_ = 2048;
            else if (version >= 1 && version <= 6)
                page_ = 4096;
        }
    }
    ~PageReader()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Known() const { return page_ != 0; }
    std::uint64_t Pages() const { return page_ ? size_ / page_ : 0; }

    // Whether the definition on that page leads to a usage map the library can walk.
    bool TableIsSound(std::uint32_t tdefPage)
    {
        std::string def;
        if (!Known() || tdefPage == 0 || tdefPage >= Pages() || !Read(std::uint64_t(tdefPage) * page_, page_, &def) ||
            def[0] != 0x02)
            return false;
        const std::size_t mapAt = page_ == 2048 ? 35 : 55;
        const std::uint32_t pointer = Get32(def, mapAt);
        std::string row;
        if (!Row(pointer, &row) || row.empty())
            return false;
        if (row[0] == 0)
            return row.size() >= 5;
        if (row[0] != 1)
            return false;
        for (std::size_t i = 1; i + 4 <= row.size(); i += 4) {
            const std::uint32_t map = Get32(row, i);
            std::string mapPage;
            if (map != 0 && (map >= Pages() || !Read(std::uint64_t(map) * page_, page_, &mapPage)))
                return false;
        }
        return true;
    }

    // Whether every row the library will read of the table defined on that page keeps its
    // variable columns inside itself. The library checks a value's end against the row's but
    // not its start: an offset past the row followed by a smaller one passes as a negative
    // length, and a long value's head is then copied from far outside the page.
    bool RowsAreSound(std::uint32_t tdefPage)
    {
        // Jet 3's offsets are bytes with a jump table; only Jet 4's are read here.
        if (page_ != 4096)
            return true;
        std::string def;
        if (!Read(std::uint64_t(tdefPage) * page_, page_, &def))
            return false;
        if (Get16(def, 43) == 0)
            return true; // no variable columns: the library reads no offsets
        std::string row;
        if (!Row(Get32(def, 55), &row) || row.empty())
            return false;
        std::string p;
        for (const std::uint32_t pg : MapPages(row)) {
            if (!Read(std::uint64_t(pg) * page_, page_, &p) || p[0] != 0x01 || Get32(p, 4) != tdefPage)
                continue; // the library skips a page that is not the table's
            const unsigned rows = std::min(Get16(p, 12), 1001u);
            for (unsigned r = 0; r < rows && 14 + 2 * r + 2 <= page_; ++r)
                if (!RowIsSound(p, r))
                    return false;
        }
        return true;
    }

private:
    static std::uint32_t Get32(const std::string& b, std::size_t at)
    {
        return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
    }
    static unsigned Get16(const std::string& b, std::size_t at)
    {
        return unsigned(std::uint8_t(b[at])) | unsigned(std::uint8_t(b[at + 1])) << 8;
    }
    // The pages a usage map names, each at most once and all inside the file.
    std::vector<std::uint32_t> MapPages(const std::string& map)
    {
        std::vector<std::uint32_t> out;
        auto bits = [&](const std::string& b, std::size_t from, std::uint64_t first) {
            for (std::size_t i = from; i < b.size(); ++i)
                for (int k = 0; k < 8; ++k)
                    if ((std::uint8_t(b[i]) >> k) & 1) {
                        const std::uint64_t pg = first + (i - from) * 8 + std::size_t(k);
                        if (pg < Pages())
                            out.push_back(std::uint32_t(pg));
                    }
        };
        if (map[0] == 0 && map.size() >= 5) {
            bits(map, 5, Get32(map, 1));
        } else if (map[0] == 1) {
            const std::uint64_t perPage = std::uint64_t(page_ - 4) * 8;
            std::string mapPage;
            for (std::size_t i = 1; i + 4 <= map.size(); i += 4) {
                const std::uint32_t at = Get32(map, i);
                if (at != 0 && at < Pages() && Read(std::uint64_t(at) * page_, page_, &mapPage))
                    bits(mapPage, 4, std::uint64_t((i - 1) / 4) * perPage);
            }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    // One row of a Jet 4 data page as the library cracks it: rows it skips (deleted, or out of
    // the page) pass; a row read must hold its offset table, and its offsets must rise
    // within it.
    bool RowIsSound(const std::string& p, unsigned r)
    {
        const unsigned raw = Get16(p, 14 + 2 * r);
        if (raw & 0x4000)
            return true;
        const unsigned start = raw & 0x1FFF;
        const unsigned next = r == 0 ? unsigned(page_) : Get16(p, 12 + 2 * r) & 0x1FFF;
        if (start >= page_ || start >= next || next > page_)
            return true;
        const unsigned size = next - start, end = next - 1;
        if (size < 2)
            return true;
        const unsigned mask = (Get16(p, start) + 7) / 8;
        // The column count, the variable columns' count and the null mask at least.
        if (2 + 2 + mask > size)
            return false;
        const unsigned countAt = end - mask - 1;
        const unsigned vars = Get16(p, countAt);
        // vars + 1 offsets below the count, the last one the end of the variable data.
        if (std::uint64_t(vars + 1) * 2 + 2 + 2 + mask > size)
            return false;
        unsigned previous = 0;
        for (unsigned i = 0; i <= vars; ++i) {
            const unsigned offset = Get16(p, countAt - 2 - 2 * i);
            if (offset < previous || offset > size)
                return false;
            previous = offset;
        }
        return true;
    }

    bool Read(std::uint64_t offset, std::size_t n, std::string* out)
    {
        if (fd_ < 0 || offset + n > size_)
            return false;
        out->assign(n, '\0');
        return ::pread(fd_, out->data(), n, off_t(offset)) == ssize_t(n);
    }
    // A row as the library finds it: the page in the upper three bytes, the row in the lowest.
    bool Row(std::uint32_t pointer, std::string* out)
    {
        const std::uint32_t pg = pointer >> 8, row = pointer & 0xFF;
        std::string p;
        if (pg >= Pages() || !Read(std::uint64_t(pg) * page_, page_, &p))
            return false;
        const std::size_t rco = page_ == 2048 ? 8 : 12;
        if (rco + 2 + row * 2 + 2 > page_)
            return false;
        const unsigned start = Get16(p, rco + 2 + row * 2) & 0x1FFF;
        const unsigned end = row == 0 ? unsigned(page_) : Get16(p, rco + row * 2) & 0x1FFF;
        if (start >= page_ || start > end || end > page_)
            return false;
        out->assign(p, start, end - start);
        return true;
    }

    int fd_;
    std::uint64_t size_ = 0;
    std::size_t page_ = 0;
};

void Open(const std::string& path, MdbFile* f)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        ThrowComError(E_FAIL, u"Could not find file '" + vx::WidePath(path) + u"'.");
    if (std::uint64_t(st.st_size) > kMaxFileBytes)
        ThrowComError(E_FAIL, u"The file '" + vx::WidePath(path) + u"' is too large to be read.");
    // A file shorter than its first page is no database, whatever its header says.
    if (st.st_size < 4096 || st.st_size % 2048 != 0)
        Unrecognized(path);
    // The catalog is the table defined on page 2.
    PageReader pages(path);
    if (!pages.TableIsSound(2) || !pages.RowsAreSound(2))
        Unrecognized(path);
    f->h = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!f->h)
        Unrecognized(path);
    mdb_set_bind_size(f->h, kBindBytes);
    if (!mdb_read_catalog(f->h, MDB_TABLE))
        Unrecognized(path);
}

std::u16string NameOf(const char* utf8) { return vx::FromUtf8(std::string_view(utf8, strnlen(utf8, MDB_MAX_OBJ_NAME))); }

DataTypeEnum TypeOf(const MdbColumn& c)
{
    switch (c.col_type) {
    case MDB_BOOL: return adBoolean;
    case MDB_BYTE: return adUnsignedTinyInt;
    case MDB_INT: return adSmallInt;
    case MDB_LONGINT: return adInteger;
    case MDB_MONEY: return adCurrency;
    case MDB_FLOAT: return adSingle;
    case MDB_DOUBLE: return adDouble;
    case MDB_DATETIME: return adDate;
    case MDB_BINARY: return adVarBinary;
    case MDB_TEXT: return adVarWChar;
    case MDB_OLE: return adLongVarBinary;
    case MDB_MEMO: return adLongVarWChar;
    case MDB_REPID: return adGUID;
    case MDB_NUMERIC: return adNumeric;
    default: return adVarWChar;
    }
}

ColumnInfo InfoOf(const MdbColumn& c, std::u16string_view table)
{
    ColumnInfo info;
    info.name = NameOf(c.name);
    info.type = TypeOf(c);
    // Jet counts text in characters; the file keeps bytes of UCS-2.
    info.definedSize = info.type == adVarWChar ? std::max(1, c.col_size / 2)
                       : info.type == adLongVarWChar || info.type == adLongVarBinary ? 536870910
                       : info.type == adVarBinary ? c.col_size
                                                  : 0;
    info.autoIncrement = c.is_long_auto != 0;
    if (info.type == adNumeric) {
        info.precision = static_cast<unsigned char>(std::clamp(c.col_prec, 0, 28));
        info.scale = static_cast<unsigned char>(std::clamp(c.col_scale, 0, 28));
    }
    info.baseTable = std::u16string(table);
    info.baseColumn = info.name;
    const bool isLong = info.type == adLongVarWChar || info.type == adLongVarBinary;
    const bool variable = info.type == adVarWChar || info.type == adVarBinary || isLong;
    info.attributes = adFldIsNullable | adFldMayBeNull | (isLong ? adFldLong : 0) | (variable ? 0 : adFldFixed);
    return info;
}

// The value mdbtools found for a column of the current row: fixed numbers straight from the
// page (exact), text as the library decodes it.
Variant ValueOf(MdbHandle* mdb, MdbColumn& c, const char* bound, DataTypeEnum type, std::size_t maxPages)
{
    if (c.col_type == MDB_BOOL)
        return Variant::Bool(bound[0] == '1');
    const int start = c.cur_value_start, len = c.cur_value_len;
    // The library binds a null at offset 0; a present value lies past the page's head.
    if (start == 0 && len == 0)
        return Variant::Null();
    (void)type;
    // A fixed value must lie inside the page it was read from.
    auto fixed = [&](int size) { return start >= 0 && len >= size && start + size <= int(sizeof mdb->pg_buf); };
    const unsigned char* p = mdb->pg_buf + (start >= 0 && start < int(sizeof mdb->pg_buf) ? start : 0);
    switch (c.col_type) {
    case MDB_BYTE:
        return fixed(1) ? Variant::UI1(p[0]) : Variant::Null();
    case MDB_INT: {
        if (!fixed(2))
            return Variant::Null();
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return Variant::I2(v);
    }
    case MDB_LONGINT: {
        if (!fixed(4))
            return Variant::Null();
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return Variant::I4(v);
    }
    case MDB_MONEY: {
        if (!fixed(8))
            return Variant::Null();
        std::int64_t v;
        std::memcpy(&v, p, 8);
        return Variant::Currency(CY{v});
    }
    case MDB_FLOAT: {
        if (!fixed(4))
            return Variant::Null();
        float v;
        std::memcpy(&v, p, 4);
        return Variant::R4(v);
    }
    case MDB_DOUBLE:
    case MDB_DATETIME: {
        if (!fixed(8))
            return Variant::Null();
        double v;
        std::memcpy(&v, p, 8);
        return c.col_type == MDB_DOUBLE ? Variant::R8(v) : Variant::Date(v);
    }
    case MDB_BINARY:
        if (start < 0 || len < 0 || start + len > int(sizeof mdb->pg_buf))
            return Variant::Null();
        return Variant::Bytes(std::vector<std::uint8_t>(p, p + len));
    case MDB_OLE: {
        // The bound value is the long value's 12-byte head; its pages are followed one by one,
        // at most as many as the file has, so that a chain that loops ends.
        char head[MDB_MEMO_OVERHEAD];
        std::memcpy(head, bound, sizeof head);
        std::vector<char> chunk(kBindBytes);
        void* const keep = c.bind_ptr;
        c.bind_ptr = chunk.data();
        std::vector<std::uint8_t> bytes;
        std::size_t n = mdb_ole_read(mdb, &c, head, chunk.size());
        bytes.insert(bytes.end(), chunk.data(), chunk.data() + std::min(n, chunk.size()));
        for (std::size_t pages = 0; pages < maxPages && bytes.size() < kMaxLongValue; ++pages) {
            n = mdb_ole_read_next(mdb, &c, head);
            if (n == 0)
                break;
            bytes.insert(bytes.end(), chunk.data(), chunk.data() + std::min(n, chunk.size()));
        }
        c.bind_ptr = keep;
        return Variant::Bytes(std::move(bytes));
    }
    case MDB_NUMERIC: {
        double d = 0;
        if (!DoubleFromText(vx::FromUtf8(std::string_view(bound, strnlen(bound, kBindBytes))), &d, 0x409))
            return Variant::Null();
        return Variant::Decimal(d);
    }
    default:
        return Variant::Bstr(vx::FromUtf8(std::string_view(bound, strnlen(bound, kBindBytes))));
    }
}

class AccessProvider : public Provider {
public:
    AccessProvider(std::string path, std::size_t pages) : path_(std::move(path)), pages_(pages) {}

    bool IsWritable() const override { return false; }

    std::vector<TableInfo> ListTables() override
    {
        MdbFile f;
        Open(path_, &f);
        std::vector<TableInfo> out;
        for (guint i = 0; i < f.h->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(f.h->catalog, i));
            if (e->object_type != MDB_TABLE)
                continue;
            out.push_back(TableInfo{NameOf(e->object_name), mdb_is_system_table(e) ? u"SYSTEM TABLE" : u"TABLE"});
        }
        return SortedByName(std::move(out));
    }

    TableSchema DescribeTable(std::u16string_view name) override
    {
        MdbFile f;
        Open(path_, &f);
        MdbTable t;
        const std::u16string found = Find(f, name, &t);
        TableSchema s;
        s.name = found;
        for (guint i = 0; i < t.t->num_cols; ++i)
            s.columns.push_back(InfoOf(*static_cast<MdbColumn*>(g_ptr_array_index(t.t->columns, i)), found));
        return s;
    }

    RowSet ReadTable(std::u16string_view name) override
    {
        MdbFile f;
        Open(path_, &f);
        MdbTable t;
        const std::u16string found = Find(f, name, &t);
        RowSet rs;
        const guint ncols = t.t->num_cols;
        std::vector<MdbColumn*> cols(ncols);
        std::vector<std::vector<char>> bound(ncols, std::vector<char>(kBindBytes + 1, '\0'));
        std::vector<int> lengths(ncols, 0);
        mdb_set_boolean_fmt_numbers(f.h);
        for (guint i = 0; i < ncols; ++i) {
            cols[i] = static_cast<MdbColumn*>(g_ptr_array_index(t.t->columns, i));
            rs.columns.push_back(InfoOf(*cols[i], found));
            mdb_bind_column(t.t, int(i + 1), bound[i].data(), &lengths[i]);
        }
        mdb_rewind_table(t.t);
        std::int64_t key = 0;
        while (mdb_fetch_row(t.t)) {
            if (ncols != 0 && (rs.rows.size() + 1) > kMaxCells / ncols)
                ThrowComError(E_FAIL, u"The table '" + found + u"' has too many cells to be read.");
            RowData row;
            row.values.reserve(ncols);
            for (guint i = 0; i < ncols; ++i) {
                bound[i][kBindBytes] = '\0';
                row.values.push_back(ValueOf(f.h, *cols[i], bound[i].data(), rs.columns[i].type, pages_));
            }
            row.key = ++key;
            rs.rows.push_back(std::move(row));
        }
        return rs;
    }

private:
    // The table of that name, matched ignoring case, with its columns read.
    std::u16string Find(MdbFile& f, std::u16string_view name, MdbTable* t)
    {
        for (guint i = 0; i < f.h->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(f.h->catalog, i));
            if (e->object_type != MDB_TABLE || vx::CompareNoCase(NameOf(e->object_name), name) != 0)
                continue;
            PageReader pages(path_);
            if (e->table_pg > 0xFFFFFFu || !pages.TableIsSound(std::uint32_t(e->table_pg)) ||
                !pages.RowsAreSound(std::uint32_t(e->table_pg)))
                Unrecognized(path_);
            t->t = mdb_read_table(e);
            if (!t->t || !mdb_read_columns(t->t))
                Unrecognized(path_);
            return NameOf(e->object_name);
        }
        NoTable(name);
    }

    std::string path_;
    std::size_t pages_;
};

} // namespace

namespace {

// The library reads past its buffers on some damaged files (rows whose offsets the checks above
// do not see). So the file is first walked whole, as the reads will walk it, in a child process
// that may die: a file that kills it, or keeps it busy too long, is not handed to the library
// in this process.
void ProbeInChild(const std::string& path)
{
    constexpr int kProbeSeconds = 30;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return; // no child to be had: the checks above are all there is
    if (pid == 0) {
        // 0 when walked, or when refused with an error the reads will give again; anything else
        // (a signal, a sanitizer's exit) is a file the library cannot take.
        int status = 0;
        try {
            MdbFile f;
            Open(path, &f);
            for (guint i = 0; i < f.h->num_catalog; ++i) {
                auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(f.h->catalog, i));
                if (e->object_type != MDB_TABLE || e->table_pg > 0xFFFFFFu)
                    continue;
                PageReader pages(path);
                if (!pages.TableIsSound(std::uint32_t(e->table_pg)) || !pages.RowsAreSound(std::uint32_t(e->table_pg)))
                    continue;
                MdbTable t;
                t.t = mdb_read_table(e);
                if (!t.t || !mdb_read_columns(t.t))
                    continue;
                const guint ncols = t.t->num_cols;
                std::vector<std::vector<char>> bound(ncols, std::vector<char>(kBindBytes + 1, '\0'));
                std::vector<int> lengths(ncols, 0);
                for (guint c = 0; c < ncols; ++c)
                    mdb_bind_column(t.t, int(c + 1), bound[c].data(), &lengths[c]);
                mdb_rewind_table(t.t);
                std::size_t rows = 0;
                while (mdb_fetch_row(t.t) && (ncols == 0 || ++rows <= kMaxCells / ncols)) {
                }
            }
        } catch (const ComError&) {
        } catch (...) {
            status = 2;
        }
        ::_exit(status);
    }
    int status = 0;
    for (int waited = 0;; ++waited) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return;
        if (waited >= kProbeSeconds * 100) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ThrowComError(E_FAIL, u"The database '" + vx::WidePath(path) + u"' takes too long to read.");
        }
        ::usleep(10000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Unrecognized(path);
}

} // namespace

std::unique_ptr<Provider> OpenAccessProvider(const ProviderRequest& req)
{
    ProbeInChild(req.dataSource);
    // Opened once now, so that a damaged file fails at Open as Jet's does.
    MdbFile f;
    Open(req.dataSource, &f);
    struct stat st {};
    const std::size_t pages = ::stat(req.dataSource.c_str(), &st) == 0 ? std::size_t(st.st_size) / 2048 : 0;
    return std::make_unique<AccessProvider>(req.dataSource, pages);
}

} // namespace vx::data
