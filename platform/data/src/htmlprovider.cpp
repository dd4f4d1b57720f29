// HTML tables ("Extended Properties=HTML Import"), read-only: each <table> of the file is a
// table named by its caption, or "Table" and its number in the document when it has none (or
// shares its caption with an earlier one). Rows are its <tr>s, cells its <td>s and <th>s as
// text with the white space collapsed; a nested table is a table of its own and not part of
// its cell's text. The rows then follow the text driver's rules: HDR (default YES) takes the
// names from the first row, MaxScanRows (default 25, 0 all) the rows the types are guessed over.
#include "providers.h"

#include "vx/base/codepage.h"
#include "vx/base/crt.h"
#include "vx/base/fsutil.h"
#include "vx/data/csvreader.h"
#include "vx/data/error.h"
#include "vx/data/htmltables.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <sys/stat.h>

namespace vx::data {

namespace {

constexpr std::uint64_t kMaxHtmlBytes = std::uint64_t(128) << 20;
constexpr std::size_t kMaxColumnsPerRow = 255;
constexpr unsigned kMaxSpan = 255;

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

bool Named(const xmlNode* n, const char* name)
{
    return n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The text below a node, nested tables left out, white space runs made one blank.
void CollectText(const xmlNode* n, std::string* out)
{
    for (const xmlNode* c = n->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            if (c->content)
                out->append(reinterpret_cast<const char*>(c->content));
        } else if (c->type == XML_ELEMENT_NODE && !Named(c, "table") && !Named(c, "script") && !Named(c, "style")) {
            if (Named(c, "br"))
                out->push_back(' ');
            CollectText(c, out);
        }
    }
}

std::string Collapsed(const std::string& s)
{
    std::string out;
    bool blank = false;
    for (unsigned char ch : s) {
        const bool space = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == 0xA0;
        if (space) {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out.push_back(' ');
        blank = false;
        out.push_back(char(ch));
    }
    return out;
}

std::string TextOf(const xmlNode* n)
{
    std::string raw;
    CollectText(n, &raw);
    // The no-break space arrives as UTF-8 C2 A0.
    std::string plain;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (static_cast<unsigned char>(raw[i]) == 0xC2 && i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) == 0xA0) {
            plain.push_back(' ');
            ++i;
        } else {
            plain.push_back(raw[i]);
        }
    }
    return Collapsed(plain);
}

unsigned SpanOf(const xmlNode* cell)
{
    xmlChar* v = xmlGetProp(cell, reinterpret_cast<const xmlChar*>("colspan"));
    unsigned span = 1;
    if (v) {
        const char* s = reinterpret_cast<const char*>(v);
        unsigned n = 0;
        auto r = std::from_chars(s, s + xmlStrlen(v), n);
        if (r.ec == std::errc() && n >= 1)
            span = std::min(n, kMaxSpan);
        xmlFree(v);
    }
    return span;
}

// The rows of one table: its own <tr>s, directly or in a head, body or foot, not a nested
// table's.
void CollectRows(const xmlNode* n, HtmlTable* t)
{
    for (const xmlNode* c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || Named(c, "table"))
            continue;
        if (Named(c, "tr")) {
            std::vector<std::string> row;
            for (const xmlNode* cell = c->children; cell; cell = cell->next) {
                if (!Named(cell, "td") && !Named(cell, "th"))
                    continue;
                const unsigned span = SpanOf(cell);
                row.push_back(TextOf(cell));
                for (unsigned k = 1; k < span; ++k)
                    row.emplace_back();
                if (row.size() >= kMaxColumnsPerRow)
                    break;
            }
            row.resize(std::min(row.size(), kMaxColumnsPerRow));
            t->rows.push_back(std::move(row));
        } else {
            CollectRows(c, t);
        }
    }
}

std::u16string CaptionOf(const xmlNode* table)
{
    for (const xmlNode* c = table->children; c; c = c->next)
        if (Named(c, "caption"))
            return vx::FromUtf8(TextOf(c));
    return {};
}

// The names taken so far, folded as CompareNoCase compares them: each caption is one look-up,
// so a document of many tables is named in one pass.
void FindTables(const xmlNode* n, std::vector<HtmlTable>* out, std::unordered_set<std::u16string>* taken)
{
    for (const xmlNode* c = n; c; c = c->next) {
        if (Named(c, "table")) {
            HtmlTable t;
            std::u16string caption = CaptionOf(c);
            const std::u16string numbered = u"Table" + vx::FromUtf8(std::to_string(out->size() + 1));
            const bool free = !caption.empty() && !taken->count(vx::FoldCase(caption));
            t.name = free ? caption : numbered;
            taken->insert(vx::FoldCase(t.name));
            CollectRows(c, &t);
            out->push_back(std::move(t));
        }
        if (c->children)
            FindTables(c->children, out, taken);
    }
}

bool HasCharsetDeclaration(std::string_view bytes)
{
    std::string head(bytes.substr(0, 4096));
    for (auto& ch : head)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch + 32);
    return head.find("charset") != std::string::npos;
}

} // namespace

bool ReadHtmlTables(std::string_view bytes, std::vector<HtmlTable>* tables)
{
    const bool utf16 = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE'));
    const bool bomUtf8 = bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF";
    // Binary data is not taken for markup.
    if (!utf16 && bytes.substr(0, 4096).find('\0') != std::string_view::npos)
        return false;
    std::string text;
    const char* encoding = "UTF-8";
    if (utf16 || bomUtf8)
        text = vx::ToUtf8(DecodeText(bytes));
    else if (HasCharsetDeclaration(bytes)) {
        text.assign(bytes);
        encoding = nullptr; // the document's own declaration decides
    } else if (vx::IsValidUtf8(bytes))
        text.assign(bytes);
    else
        text = vx::ToUtf8(vx::FromAnsi(bytes));
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return true; // nothing at all: no tables
    DocPtr doc(htmlReadMemory(text.data(), int(text.size()), nullptr, encoding,
                              HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER |
                                  HTML_PARSE_NOBLANKS));
    if (!doc)
        return false;
    std::unordered_set<std::u16string> taken;
    for (const HtmlTable& t : *tables)
        taken.insert(vx::FoldCase(t.name));
    FindTables(xmlDocGetRootElement(doc.get()), tables, &taken);
    return true;
}

namespace {

// A table's cells as comma-separated UTF-8, so that the text driver's rules apply unchanged.
std::string AsCsv(const HtmlTable& t)
{
    std::string out = "\xEF\xBB\xBF";
    for (auto& row : t.rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i)
                out.push_back(',');
            if (row[i].empty())
                continue;
            out.push_back('"');
            for (char ch : row[i]) {
                out.push_back(ch);
                if (ch == '"')
                    out.push_back('"');
            }
            out.push_back('"');
        }
        out += "\r\n";
    }
    return out;
}

} // namespace

bool HtmlTableToRows(const HtmlTable& table, const CsvOptions& options, CsvTable* out, std::u16string* error)
{
    return ReadCsv(AsCsv(table), options, out, error);
}

namespace {

[[noreturn]] void NoTable(std::u16string_view name)
{
    ThrowComError(DB_E_NOTABLE, u"The database engine could not find the object '" + std::u16string(name) +
                                    u"'. Make sure the object exists and that you spell its name and the path name correctly.");
}

bool IsYes(std::u16string_view v) { return vx::CompareNoCase(v, u"YES") == 0 || v == u"1" || vx::CompareNoCase(v, u"TRUE") == 0; }

class HtmlProvider : public Provider {
public:
    HtmlProvider(std::string path, CsvOptions options) : path_(std::move(path)), options_(options) {}

    bool IsWritable() const override { return false; }

    std::vector<TableInfo> ListTables() override
    {
        std::vector<TableInfo> out;
        for (auto& t : Read())
            out.push_back(TableInfo{t.name, u"TABLE"});
        return SortedByName(std::move(out));
    }

    TableSchema DescribeTable(std::u16string_view name) override { return DescribeByReading(*this, name); }

    RowSet ReadTable(std::u16string_view name) override
    {
        const std::vector<HtmlTable>& tables = Read();
        const auto found = byName_.find(vx::FoldCase(name));
        if (found != byName_.end()) {
            const HtmlTable& t = tables[found->second];
            CsvTable table;
            std::u16string why;
            if (!HtmlTableToRows(t, options_, &table, &why))
                ThrowComError(E_FAIL, u"The table '" + t.name + u"' is too large to be read. " + why);
            RowSet rs;
            for (auto& c : table.columns) {
                ColumnInfo info;
                info.name = c.name;
                info.type = c.type;
                info.definedSize = c.definedSize;
                info.baseTable = t.name;
                info.baseColumn = c.name;
                info.attributes = adFldIsNullable | adFldMayBeNull | (c.type == adLongVarWChar ? adFldLong : 0) |
                                  (c.type == adVarWChar || c.type == adLongVarWChar ? 0 : adFldFixed);
                rs.columns.push_back(std::move(info));
            }
            std::int64_t key = 0;
            for (auto& r : table.rows)
                rs.rows.push_back(RowData{std::move(r), ++key});
            return rs;
        }
        NoTable(name);
    }

private:
    // The file is parsed once for as long as it stays as it was (size and write time): listing
    // the tables and reading one of many would otherwise parse the whole document each time.
    const std::vector<HtmlTable>& Read()
    {
        struct stat st {};
        const bool known = ::stat(path_.c_str(), &st) == 0;
        if (parsed_ && known && st.st_size == size_ && st.st_mtim.tv_sec == mtime_.tv_sec &&
            st.st_mtim.tv_nsec == mtime_.tv_nsec)
            return tables_;
        parsed_ = false;
        tables_ = Parse();
        byName_.clear();
        // Names are unique as made; the first of a name answers, as a walk would.
        for (std::size_t i = 0; i < tables_.size(); ++i)
            byName_.emplace(vx::FoldCase(tables_[i].name), i);
        if (known) {
            size_ = st.st_size;
            mtime_ = st.st_mtim;
            parsed_ = true;
        }
        return tables_;
    }

    std::vector<HtmlTable> Parse()
    {
        std::string bytes;
        switch (ReadSourceFile(path_, kMaxHtmlBytes, bytes)) {
        case SourceRead::Missing:
            ThrowComError(E_FAIL, u"Could not find file '" + vx::WidePath(path_) + u"'.");
        case SourceRead::TooLarge:
            ThrowComError(E_FAIL, u"The file '" + vx::WidePath(path_) + u"' is too large to be read.");
        case SourceRead::Ok:
            break;
        }
        std::vector<HtmlTable> tables;
        if (!ReadHtmlTables(bytes, &tables))
            ThrowComError(E_FAIL, u"External table is not in the expected format: '" + vx::WidePath(path_) + u"'.");
        return tables;
    }

    std::string path_;
    CsvOptions options_;
    bool parsed_ = false;
    off_t size_ = 0;
    struct timespec mtime_ {};
    std::vector<HtmlTable> tables_;
    std::unordered_map<std::u16string, std::size_t> byName_;
};

} // namespace

std::unique_ptr<Provider> OpenHtmlProvider(const ProviderRequest& req)
{
    CsvOptions options;
    if (req.extended.Has(u"HDR"))
        options.header = IsYes(req.extended.Get(u"HDR"));
    if (req.extended.Has(u"MaxScanRows")) {
        std::string n = vx::ToUtf8(req.extended.Get(u"MaxScanRows"));
        int rows = 0;
        auto r = std::from_chars(n.data(), n.data() + n.size(), rows);
        if (r.ec == std::errc() && rows >= 0)
            options.maxScanRows = rows;
    }
    auto p = std::make_unique<HtmlProvider>(req.dataSource, options);
    p->ListTables(); // a missing or unreadable file fails at Open
    return p;
}

} // namespace vx::data
