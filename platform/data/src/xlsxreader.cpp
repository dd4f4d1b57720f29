// The .xlsx reader: the zip through libzip, each part checked against the caps before it is
// read, the XML through libxml2 without network or entity expansion.
#include "vx/data/xlsxreader.h"

#include "vx/base/codepage.h"
#include "vx/base/crt.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <zip.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace vx::data {

namespace {

// Three letters can spell up to ZZZ, 18278, so ParseRef still has to test against this bound. XFD
// is 24 * 676 + 6 * 26 + 4 = 16384.
constexpr std::size_t kMaxColumns = 16384;  // column XFD
constexpr std::size_t kMaxRows = 1048576;

// Discarding closes the archive without writing anything back, which suits one opened read-only.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct DocFreer {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using DocPtr = std::unique_ptr<xmlDoc, DocFreer>;

// Always returns false, so a caller can set the message and leave in one statement. A null error
// is allowed and drops the text.
bool Fail(std::u16string* error, std::u16string text)
{
    if (error)
        *error = std::move(text);
    return false;
}

ZipPtr OpenZip(std::string_view bytes)
{
    zip_error_t err;
    zip_error_init(&err);
    // The 0 means libzip neither copies nor frees the buffer. The bytes must therefore outlive the
    // returned archive, since parts are decompressed from them later.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    zip_error_fini(&err);
    if (!src)
        return nullptr;
    zip_error_init(&err);
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &err);
    zip_error_fini(&err);
    if (!z) {
        // The archive takes over the source only when opening succeeds; on failure it is still
        // ours to free.
        zip_source_free(src);
        return nullptr;
    }
    return ZipPtr(z);
}

// The part's bytes; false when it is missing (found = false), over the cap or damaged.
bool ReadPart(zip_t* z, const std::string& name, std::size_t cap, std::string* out, bool* found)
{
    *found = false;
    // Part names are matched ignoring case, so "xl/SharedStrings.xml" is found as well.
    zip_int64_t index = zip_name_locate(z, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return false;
    *found = true;
    zip_stat_t st;
    zip_stat_init(&st);
    // An entry without a stated size is refused too, because the read loop below needs that size
    // as its bound.
    if (zip_stat_index(z, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > cap)
        return false;
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(index), 0);
    if (!f)
        return false;
    // The stated size is a cap, not trusted: the text grows as it is read and must match it.
    out->clear();
    // At most 1 MiB is reserved up front, so a large stated size costs memory only as real data
    // arrives.
    out->reserve(std::size_t(std::min<zip_uint64_t>(st.size, zip_uint64_t(1) << 20)));
    char chunk[65536];
    bool ok = true;
    while (true) {
        zip_int64_t n = zip_fread(f, chunk, sizeof chunk);
        // The test for a negative n has to come first: converted to size_t, -1 would turn into a
        // huge count.
        if (n < 0 || out->size() + std::size_t(n) > st.size) { // a bad checksum, or more than stated
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out->append(chunk, std::size_t(n));
    }
    // Catches the opposite case, a part that ends before its stated size.
    ok = ok && out->size() == st.size;
    zip_fclose(f);
    return ok;
}

DocPtr ParseXml(const std::string& text)
{
    // libxml2 takes the length as an int, so a longer text would be cut or turn negative in the
    // conversion below.
    if (text.size() > std::size_t(INT_MAX))
        return nullptr;
    // Malformed XML gives a null pointer. Nodes belong to the document, so pointers into it are
    // good only while the DocPtr lives; the text itself may be reused once this returns.
    return DocPtr(xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

struct ReaderFreer {
    void operator()(xmlTextReader* r) const { xmlFreeTextReader(r); }
};

bool IsName(const xmlChar* name, const char* local) { return name && xmlStrcmp(name, BAD_CAST local) == 0; }

// Streams a part instead of building its whole tree (a tree takes far more memory than its
// text): each element named item under the root, or under the root's first child named
// container when one is given, is expanded alone, handed to each and freed once passed.
// 1 when the part was read whole, 0 when it is not readable XML or has another root, -1 when
// each stopped it.
int StreamItems(const std::string& text, const char* root, const char* container, const char* item,
                const std::function<bool(const xmlNode*)>& each)
{
    if (text.size() > std::size_t(INT_MAX))
        return 0;
    std::unique_ptr<xmlTextReader, ReaderFreer> reader(xmlReaderForMemory(
        text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlTextReader* r = reader.get();
    if (!r)
        return 0;
    // Depth counts from the root at 0: si under sst is at 1, row under worksheet and sheetData is
    // at 2.
    const int itemDepth = container ? 2 : 1;
    bool rootSeen = false, entered = false;
    int rc = xmlTextReaderRead(r);
    while (rc == 1) {
        if (xmlTextReaderNodeType(r) == XML_READER_TYPE_ELEMENT) {
            const int depth = xmlTextReaderDepth(r);
            const xmlChar* local = xmlTextReaderConstLocalName(r);
            if (depth == 0) {
                if (!IsName(local, root))
                    return 0;
                rootSeen = true;
            } else if (container && depth == 1) {
                // Only the first container is entered. Its siblings, such as cols or mergeCells in
                // a worksheet, and a second container are stepped over whole, so an element at
                // depth 2 is always inside the chosen container.
                if (!entered && IsName(local, container)) {
                    entered = true;
                } else {
                    rc = xmlTextReaderNext(r);
                    continue;
                }
            } else if (depth == itemDepth) {
                if (IsName(local, item)) {
                    // The expanded subtree belongs to the reader and is gone after the next step,
                    // so each must copy what it wants to keep.
                    const xmlNode* n = xmlTextReaderExpand(r);
                    if (!n)
                        return 0;
                    if (!each(n))
                        return -1;
                }
                // Next jumps over the subtree, where Read would walk down into it. Elements with
                // another name at this depth are passed the same way.
                rc = xmlTextReaderNext(r);
                continue;
            }
        }
        // Reached for the root, the entered container, and nodes that are not elements, such as
        // text and end tags.
        rc = xmlTextReaderRead(r);
    }
    // The reader ends with 0 at the end of the document and a negative value on a parse error. An
    // error may come after many items were already handed over, so on a result of 0 the caller has
    // to drop what it collected.
    return rc == 0 && rootSeen ? 1 : 0;
}

// Compares the local name only, so a namespace prefix makes no difference. Null is accepted and
// gives false, which lets callers test the root of a document that failed to parse.
bool Is(const xmlNode* n, const char* local)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST local) == 0;
}

// A null parent gives null, so lookups can be chained, as in Child(Child(root, "sheets"),
// "sheet"), without a test at each level.
const xmlNode* Child(const xmlNode* n, const char* local)
{
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (Is(c, local))
            return c;
    return nullptr;
}

// An attribute by local name, whatever its namespace.
std::string Attr(const xmlNode* n, const char* local)
{
    for (const xmlAttr* a = n->properties; a; a = a->next)
        if (xmlStrcmp(a->name, BAD_CAST local) == 0) {
            // libxml2 returns an allocated string, copied and freed here. It may be null for an
            // empty attribute, so a missing attribute and an empty one both come back as "".
            xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
            std::string s = v ? reinterpret_cast<const char*>(v) : "";
            xmlFree(v);
            return s;
        }
    return {};
}

std::string Text(const xmlNode* n)
{
    xmlChar* v = xmlNodeGetContent(n);
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

// The text of a shared or inline string: its <t>, or its runs' <t>s; phonetic runs left out.
std::string StringItem(const xmlNode* si)
{
    std::string out;
    // Looks at direct children only. Runs holding "Ab" and "c" give "Abc", while the t inside a
    // phonetic rPh is never reached.
    for (const xmlNode* c = si->children; c; c = c->next) {
        if (Is(c, "t"))
            out += Text(c);
        else if (Is(c, "r"))
            if (const xmlNode* t = Child(c, "t"))
                out += Text(t);
    }
    return out;
}

bool ParseNumber(const std::string& s, double* out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // The whole string must be used up, so "12x" fails, and "inf", "nan" or an overflowing "1e999"
    // is rejected as not finite. On failure *out keeps its value.
    if (end == s.c_str() || *end != '\0' || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

bool ParseCount(const std::string& s, std::size_t limit, std::size_t* out)
{
    // Ten digits at most keep v from overflowing a 64-bit size_t before it is compared with the
    // limit. Signs and spaces fail the digit test, and the limit itself is still allowed.
    if (s.empty() || s.size() > 10)
        return false;
    std::size_t v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + std::size_t(ch - '0');
    }
    if (v > limit)
        return false;
    *out = v;
    return true;
}

// "B3" as column 1, row 2 (from zero).
bool ParseRef(const std::string& r, std::size_t* col, std::size_t* row)
{
    std::size_t i = 0, c = 0;
    // Letters are base 26 digits running from 1 to 26. For "AA10", c goes 1, then 1 * 26 + 1 = 27,
    // giving column 26 and row 9 from zero. A fourth letter is left for ParseCount, which refuses
    // it.
    while (i < r.size() && i < 3 && ((r[i] >= 'A' && r[i] <= 'Z') || (r[i] >= 'a' && r[i] <= 'z'))) {
        c = c * 26 + std::size_t((r[i] | 0x20) - 'a' + 1);
        ++i;
    }
    std::size_t n = 0;
    // Needs at least one letter and a row of 1 or more, so neither subtraction below can wrap. The
    // outputs are written only on success.
    if (i == 0 || c > kMaxColumns || !ParseCount(r.substr(i), kMaxRows, &n) || n == 0)
        return false;
    *col = c - 1;
    *row = n - 1;
    return true;
}

// Whether a number format shows a date or time: the built-in date formats, or a code with
// day, month, year, hour or second letters outside quotes, brackets and escapes.
bool IsDateFormatCode(const std::string& code)
{
    // Only the first section counts, the one used for positive numbers when there are several:
    // "yyyy-mm-dd;@" is judged by "yyyy-mm-dd".
    std::string first = code.substr(0, code.find(';'));
    bool inQuote = false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        char ch = first[i];
        // Quoted text is literal, so the d, y and s in 0" days" do not make the format a date.
        if (inQuote) {
            inQuote = ch != '"';
            continue;
        }
        if (ch == '"')
            inQuote = true;
        else if (ch == '\\' || ch == '_' || ch == '*')
            ++i;
        else if (ch == '[') {
            // Without a closing bracket, inside runs to the end of the code and the scan stops
            // after testing it.
            std::size_t e = first.find(']', i);
            std::string inside = first.substr(i + 1, e == std::string::npos ? std::string::npos : e - i - 1);
            // [h], [mm] and [ss] are elapsed times; colours and conditions are not.
            if (!inside.empty() && (inside[0] == 'h' || inside[0] == 'H' || inside[0] == 'm' || inside[0] == 'M' ||
                                    inside[0] == 's' || inside[0] == 'S'))
                return true;
            if (e == std::string::npos)
                break;
            i = e;
        } else {
            // Setting bit 0x20 lowercases a letter. "General" and "0.00E+00" contain none of the
            // five letters, so they stay numbers.
            char l = char(ch | 0x20);
            if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's')
                return true;
        }
    }
    return false;
}

bool IsBuiltInDateFormat(long id)
{
    // These ids can be used by a style without a numFmt entry of their own, so there may be no
    // code to examine. 14 to 22 are the common dates and times, 45 to 47 the elapsed ones, and the
    // other two ranges belong to East Asian locales.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// What OpenWorkbook finds out before any sheet is read. The zip reads from the caller's bytes, so
// a Workbook must not outlive them.
struct Workbook {
    ZipPtr zip;
    std::vector<std::u16string> names;
    // Whether a part really exists is found out only when the sheet is read.
    std::vector<std::string> parts; // the sheets' part names, parallel to names
    bool date1904 = false;
};

// "worksheets/sheet1.xml" from "xl/" or "/xl/worksheets/sheet1.xml" as a part name.
std::string ResolveTarget(const std::string& target)
{
    if (!target.empty() && target[0] == '/')
        return target.substr(1);
    std::string out = "xl/" + target;
    // "../" steps out of xl/.
    while (true) {
        auto p = out.find("/../");
        if (p == std::string::npos)
            break;
        // Drops the folder before each "/../": "xl/worksheets/../a.xml" has p = 13 and start = 3,
        // and becomes "xl/a.xml". With no earlier slash, start is 0, so "xl/../a.xml" becomes
        // "a.xml". Each pass shortens the string, so the loop ends.
        auto start = out.rfind('/', p == 0 ? 0 : p - 1);
        start = start == std::string::npos ? 0 : start + 1;
        out.erase(start, p + 4 - start);
    }
    return out;
}

bool OpenWorkbook(std::string_view bytes, const XlsxLimits& limits, Workbook* wb, std::u16string* error)
{
    wb->zip = OpenZip(bytes);
    if (!wb->zip)
        return Fail(error, u"The file is not a workbook (not a zip archive).");
    std::string text;
    bool found = false;
    // found tells apart a zip that is no workbook and a workbook whose main part cannot be read.
    if (!ReadPart(wb->zip.get(), "xl/workbook.xml", limits.maxPartBytes, &text, &found))
        return Fail(error, found ? u"The workbook part is damaged or too large." : u"The file is not a workbook.");
    DocPtr doc = ParseXml(text);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!Is(root, "workbook"))
        return Fail(error, u"The workbook part is not readable XML.");
    if (const xmlNode* pr = Child(root, "workbookPr")) {
        std::string v = Attr(pr, "date1904");
        wb->date1904 = v == "1" || v == "true";
    }

    // The relationships name each sheet's part; without them the conventional names are used.
    std::vector<std::pair<std::string, std::string>> rels;
    DocPtr relDoc;
    // text is reused here; doc stays valid because the tree holds its own copies. A relationships
    // part that is missing, damaged or unreadable is no error and leaves rels empty.
    if (ReadPart(wb->zip.get(), "xl/_rels/workbook.xml.rels", limits.maxPartBytes, &text, &found) &&
        (relDoc = ParseXml(text))) {
        const xmlNode* r = xmlDocGetRootElement(relDoc.get());
        for (const xmlNode* c = r ? r->children : nullptr; c; c = c->next)
            if (Is(c, "Relationship"))
                rels.emplace_back(Attr(c, "Id"), Attr(c, "Target"));
    }
    int position = 0;
    for (const xmlNode* s = Child(Child(root, "sheets"), "sheet"); s; s = s->next) {
        if (!Is(s, "sheet"))
            continue;
        // Counts from 1, so the second sheet falls back to "xl/worksheets/sheet2.xml" unless a
        // relationship with its id names another part.
        ++position;
        std::string id = Attr(s, "id"); // r:id
        std::string part = "xl/worksheets/sheet" + std::to_string(position) + ".xml";
        for (auto& [rid, target] : rels)
            if (rid == id && !target.empty())
                part = ResolveTarget(target);
        // Both vectors grow together, so an index found in names is valid in parts.
        wb->names.push_back(vx::FromUtf8(Attr(s, "name")));
        wb->parts.push_back(part);
    }
    return true;
}

} // namespace

bool ReadXlsxSheetNames(std::string_view bytes, std::vector<std::u16string>* names, std::u16string* error)
{
    Workbook wb;
    // Reads only the workbook part and its relationships, so listing names stays cheap however
    // large the sheets are. *names is left alone on failure.
    if (!OpenWorkbook(bytes, XlsxLimits{}, &wb, error))
        return false;
    *names = std::move(wb.names);
    return true;
}

bool ReadXlsxSheet(std::string_view bytes, std::u16string_view sheet, const XlsxLimits& limits, SheetGrid* grid,
                   std::u16string* error)
{
    // Cleared first, so every failure below leaves the caller an empty grid. Shared strings and
    // styles are loaded before the rows because cells refer to both by index.
    grid->clear();
    Workbook wb;
    if (!OpenWorkbook(bytes, limits, &wb, error))
        return false;
    std::size_t which = wb.names.size();
    // The match is exact, and the first of two equal names wins.
    for (std::size_t i = 0; i < wb.names.size(); ++i)
        if (wb.names[i] == sheet) {
            which = i;
            break;
        }
    if (which == wb.names.size())
        return Fail(error, u"The workbook has no sheet '" + std::u16string(sheet) + u"'.");

    std::string text;
    bool found = false;
    std::vector<std::u16string> strings;
    // A workbook without shared strings is valid, as its text may be inline, so only a part that
    // exists but cannot be read is an error.
    if (ReadPart(wb.zip.get(), "xl/sharedStrings.xml", limits.maxPartBytes, &text, &found)) {
        const int read = StreamItems(text, "sst", nullptr, "si", [&](const xmlNode* si) {
            if (strings.size() >= limits.maxStrings)
                return false;
            // Empty strings are kept as well: a cell names its string by position, and leaving one
            // out would shift all that follow.
            strings.push_back(vx::FromUtf8(StringItem(si)));
            return true;
        });
        if (read < 0)
            return Fail(error, u"The workbook has too many strings (more than " +
                                   vx::FromUtf8(std::to_string(limits.maxStrings)) + u").");
        if (read == 0)
            return Fail(error, u"The shared strings are not readable XML.");
    } else if (found) {
        return Fail(error, u"The shared strings are damaged or too large.");
    }

    // Which cell styles show dates.
    std::vector<bool> dateStyles;
    if (ReadPart(wb.zip.get(), "xl/styles.xml", limits.maxPartBytes, &text, &found)) {
        DocPtr doc = ParseXml(text);
        const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        if (!Is(root, "styleSheet"))
            return Fail(error, u"The styles are not readable XML.");
        // Format ids with the verdict on their codes. Ids repeat rarely, but if they do, the last
        // entry decides.
        std::vector<std::pair<long, bool>> custom;
        for (const xmlNode* f = Child(Child(root, "numFmts"), "numFmt"); f; f = f->next)
            if (Is(f, "numFmt"))
                custom.emplace_back(std::strtol(Attr(f, "numFmtId").c_str(), nullptr, 10), IsDateFormatCode(Attr(f, "formatCode")));
        for (const xmlNode* x = Child(Child(root, "cellXfs"), "xf"); x; x = x->next) {
            if (!Is(x, "xf"))
                continue;
            long id = std::strtol(Attr(x, "numFmtId").c_str(), nullptr, 10);
            // The built-in verdict is only a start: a numFmt with the same id overrides it. If the
            // third xf uses id 164 with code "dd/mm/yyyy", dateStyles[2] becomes true and cells
            // with s="2" are dates. A missing id reads as 0, which is no date.
            bool date = IsBuiltInDateFormat(id);
            for (auto& [cid, isDate] : custom)
                if (cid == id)
                    date = isDate;
            dateStyles.push_back(date);
        }
    } else if (found) {
        return Fail(error, u"The styles are damaged or too large.");
    }

    // Unlike strings and styles, the sheet's own part has to be there.
    if (!ReadPart(wb.zip.get(), wb.parts[which], limits.maxPartBytes, &text, &found))
        return Fail(error, found ? u"The sheet is damaged or too large." : u"The sheet's part is missing.");

    struct Cell {
        std::size_t row, col;
        Variant value;
    };
    // The cells as found; the grid's size comes from them, never from the <dimension> the file states.
    std::vector<Cell> cells;
    // rows and cols are the extent of the cells that hold a value, nextRow the place of a row that
    // states no number.
    std::size_t rows = 0, cols = 0;
    std::size_t nextRow = 0;
    std::u16string problem;
    // Keeps the reason in problem and returns false, which stops StreamItems with -1. Each refusal
    // in the row callback goes through it, so problem is set whenever read is negative.
    auto refuse = [&](std::u16string why) {
        problem = std::move(why);
        return false;
    };
    auto tooLarge = [&] {
        return refuse(u"The sheet has too many cells (more than " + vx::FromUtf8(std::to_string(limits.maxCells)) +
                      u").");
    };
    const int read = StreamItems(text, "worksheet", "sheetData", "row", [&](const xmlNode* r) {
        // A row without an r attribute follows the one before it; a stated number moves the count,
        // so after r="5" an unnumbered row is the sixth.
        std::size_t rowIndex = nextRow;
        std::size_t n = 0;
        std::string rattr = Attr(r, "r");
        if (!rattr.empty()) {
            if (!ParseCount(rattr, kMaxRows, &n) || n == 0)
                return refuse(u"The sheet has a row out of range.");
            rowIndex = n - 1;
        }
        // Needed for the implied case: an unnumbered row after row 1048576 would otherwise pass
        // the limit that ParseCount sets for stated ones.
        if (rowIndex >= kMaxRows)
            return refuse(u"The sheet has a row out of range.");
        nextRow = rowIndex + 1;
        std::size_t nextCol = 0;
        for (const xmlNode* c = r->children; c; c = c->next) {
            if (!Is(c, "c"))
                continue;
            // Without a reference a cell sits right of the previous one. With one, both column and
            // row come from the reference, even if it differs from the row's own number.
            std::size_t col = nextCol, row = rowIndex;
            std::string ref = Attr(c, "r");
            if (!ref.empty() && !ParseRef(ref, &col, &row))
                return refuse(u"The sheet has a cell reference out of range.");
            // ParseRef has already bounded a stated column, so this is for a cell whose position
            // is implied.
            if (col >= kMaxColumns)
                return refuse(u"The sheet has a cell reference out of range.");
            // Moved on before blank cells are skipped, so an empty cell still takes up its column.
            nextCol = col + 1;
            std::string t = Attr(c, "t");
            const xmlNode* v = Child(c, "v");
            Variant value;
            if (t == "s") {
                std::size_t index = 0;
                // A shared string cell must carry a valid index; a missing v or an index past the
                // table refuses the whole sheet rather than giving a blank.
                if (!v || !ParseCount(Text(v), SIZE_MAX, &index) || index >= strings.size())
                    return refuse(u"The sheet names a shared string that is not there.");
                // Copied, not moved, because many cells may name the same string.
                value = Variant::Bstr(strings[index]);
            } else if (t == "inlineStr") {
                if (const xmlNode* is = Child(c, "is"))
                    value = Variant::Bstr(vx::FromUtf8(StringItem(is)));
            } else if (t == "str") {
                if (v)
                    value = Variant::Bstr(vx::FromUtf8(Text(v)));
            } else if (t == "b") {
                if (v)
                    value = Variant::Bool(Text(v) == "1" || Text(v) == "true");
            } else if (t == "e") {
                // an error value reads as blank
            } else if (t.empty() || t == "n") {
                double d = 0;
                // A number that is missing or does not parse leaves value empty, so the cell reads
                // as blank.
                if (v && ParseNumber(Text(v), &d)) {
                    std::size_t style = 0;
                    std::string s = Attr(c, "s");
                    // A style that is absent, malformed or beyond the table means a plain number,
                    // so a workbook without a styles part has no numeric date cells.
                    bool date = !s.empty() && ParseCount(s, SIZE_MAX, &style) && style < dateStyles.size() && dateStyles[style];
                    if (date) {
                        // OLE dates count from 1899-12-30. In the 1900 system serial 1 is
                        // 1900-01-01 and a 29 February 1900 that never was sits at 60.
                        if (wb.date1904)
                            d += 1462;
                        else if (d < 60)
                            d += 1;
                        // Serial 59, 28 February 1900, becomes 60, while from 61, 1 March 1900,
                        // both counts agree and nothing is added. In the 1904 system serial 0 is
                        // 1904-01-01, which is OLE day 1462.
                        value = Variant::Date(d);
                    } else {
                        value = Variant::R8(d);
                    }
                }
            } else if (v) {
                value = Variant::Bstr(vx::FromUtf8(Text(v))); // "d" (ISO text) and the like
            }
            // Blank cells, even styled ones, do not widen the used range.
            if (value.IsEmpty())
                continue;
            // Two lone values in A1 and XFD1048576 make a grid of 2^34 slots, so the extent is
            // weighed as well as the count. Dividing by rows, at least 1 here, avoids a product
            // that could overflow. Testing at each cell stops the read early.
            rows = std::max(rows, row + 1);
            cols = std::max(cols, col + 1);
            // The used range, not only the cells found, is what the table is made of.
            if (cells.size() >= limits.maxCells || (cols > limits.maxCells / rows))
                return tooLarge();
            cells.push_back(Cell{row, col, std::move(value)});
        }
        return true;
    });
    // The XML is no longer needed, so its memory is given up before the grid is allocated.
    text.clear();
    text.shrink_to_fit();
    if (read < 0)
        return Fail(error, problem);
    if (read == 0)
        return Fail(error, u"The sheet is not readable XML.");
    if (rows != 0 && cols > limits.maxCells / rows)
        return Fail(error, u"The sheet has too many cells (more than " + vx::FromUtf8(std::to_string(limits.maxCells)) +
                               u").");
    // Slots no cell fills stay empty variants. A sheet without values has rows at 0 and succeeds
    // with an empty grid.
    grid->assign(rows, std::vector<Variant>(cols));
    // Cells are placed in file order, so if two share a reference the later one stays.
    for (auto& c : cells)
        (*grid)[c.row][c.col] = std::move(c.value);
    return true;
}

} // namespace vx::data
