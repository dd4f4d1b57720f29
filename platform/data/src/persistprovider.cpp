// Persisted recordsets ("Provider=MSPersist"): the connection names no file; each command text
// is the path of an XML file in the rowset schema form, read whole and read-only.
#include "providers.h"

#include "vx/base/codepage.h"
#include "vx/base/crt.h"
#include "vx/base/fsutil.h"
#include "vx/data/error.h"
#include "vx/data/persistxml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace vx::data {

namespace {

constexpr const char* kSchemaNs = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00805FC79235";
constexpr const char* kTypesNs = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
constexpr const char* kRowsetNs = "urn:schemas-microsoft-com:rowset";
constexpr const char* kRowNs = "#RowsetSchema";

// Lets a unique_ptr own the parsed document, so it is freed on each way out of the reader.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

bool Is(const xmlNode* n, const char* ns, const char* local)
{
    // Namespace names are compared without regard to case, so a uuid written in other letter case
    // still matches. Element names must match exactly.
    return n && n->type == XML_ELEMENT_NODE && n->ns && n->ns->href &&
           xmlStrcasecmp(n->ns->href, reinterpret_cast<const xmlChar*>(ns)) == 0 &&
           xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(local)) == 0;
}

// An attribute of the namespace (nullptr: none), present or not.
bool Attr(const xmlNode* n, const char* ns, const char* name, std::string* out)
{
    // When nothing matches, out is left untouched, so callers rely on its earlier value or read it
    // only after a true result.
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        if (xmlStrcmp(a->name, reinterpret_cast<const xmlChar*>(name)) != 0)
            continue;
        // In libxml2 an attribute without a prefix has no namespace, even if its element has one.
        // Asking with nullptr therefore finds "name" but not "rs:name".
        const bool nsMatch = ns ? (a->ns && a->ns->href && xmlStrcasecmp(a->ns->href, reinterpret_cast<const xmlChar*>(ns)) == 0)
                                : a->ns == nullptr;
        if (!nsMatch)
            continue;
        // The string is a copy that must be given back with xmlFree. A null result is taken as
        // empty text, and the attribute still counts as present.
        xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
        out->assign(v ? reinterpret_cast<const char*>(v) : "");
        xmlFree(v);
        return true;
    }
    return false;
}

// Only these exact spellings are true; any other text, including an empty one, is false.
bool IsTrue(const std::string& v) { return v == "true" || v == "True" || v == "1" || v == "-1" || v == "TRUE"; }

// Reads leading digits and ignores what follows, so "12x" gives 12. Text with no number at its
// start, or one too big for long, gives the fallback.
long Number(const std::string& s, long fallback)
{
    long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() ? v : fallback;
}

// The rows name their values by xmlName, while info.name is the name shown to callers; the two
// differ when the schema gives a display name.
struct Column {
    std::string xmlName;
    ColumnInfo info;
};

// The dbtype is looked at first because it is narrower than dt: "number" with dbtype "currency"
// becomes adCurrency, and without it adNumeric. For text and binary, long wins over fixed. A dt
// not listed here is read as variable-length wide text.
DataTypeEnum TypeOf(const std::string& dt, const std::string& dbtype, bool isLong, bool fixed)
{
    if (dbtype == "currency")
        return adCurrency;
    if (dbtype == "variantdate")
        return adDate;
    if (dbtype == "numeric" || dbtype == "decimal")
        return adNumeric;
    if (dt == "string" || dt.empty())
        return dbtype == "str" ? (isLong ? adLongVarChar : fixed ? adChar : adVarChar)
                               : (isLong ? adLongVarWChar : fixed ? adWChar : adVarWChar);
    if (dt == "boolean") return adBoolean;
    if (dt == "i1") return adTinyInt;
    if (dt == "ui1") return adUnsignedTinyInt;
    if (dt == "i2") return adSmallInt;
    if (dt == "ui2") return adUnsignedSmallInt;
    if (dt == "int" || dt == "i4") return adInteger;
    if (dt == "ui4") return adUnsignedInt;
    if (dt == "i8") return adBigInt;
    if (dt == "ui8") return adUnsignedBigInt;
    if (dt == "r4") return adSingle;
    if (dt == "r8" || dt == "float") return adDouble;
    if (dt == "number") return adNumeric;
    if (dt == "dateTime" || dt == "dateTime.tz") return adDBTimeStamp;
    if (dt == "date") return adDBDate;
    if (dt == "time" || dt == "time.tz") return adDBTime;
    if (dt == "uuid") return adGUID;
    if (dt == "bin.hex" || dt == "bin.base64")
        return isLong ? adLongVarBinary : fixed ? adBinary : adVarBinary;
    return adVarWChar;
}

bool ReadDate(std::string_view s, DataTypeEnum type, double* ole)
{
    DateParts p;
    // These defaults are OLE day 0, so a time alone gives just the fraction: "06:00:00" becomes
    // 0.25.
    int n[6] = {1899, 12, 30, 0, 0, 0};
    double fraction = 0;
    std::size_t i = 0;
    // Takes exactly the given count of digits and moves on only if all of them are there, so
    // "1900-1-01" is refused for its one-digit month.
    auto number = [&](int* out, std::size_t digits) {
        if (i + digits > s.size())
            return false;
        int v = 0;
        for (std::size_t k = 0; k < digits; ++k) {
            const char c = s[i + k];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        *out = v;
        i += digits;
        return true;
    };
    auto expect = [&](char c) { return i < s.size() && s[i++] == c; };
    if (type != adDBTime) {
        if (!number(&n[0], 4) || !expect('-') || !number(&n[1], 2) || !expect('-') || !number(&n[2], 2))
            return false;
        if (i < s.size() && s[i] == 'T')
            ++i;
        else if (i == s.size())
            goto done;
        else
            return false;
    }
    if (!number(&n[3], 2) || !expect(':') || !number(&n[4], 2))
        return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!number(&n[5], 2))
            return false;
        if (i < s.size() && s[i] == '.') {
            ++i;
            double scale = 0.1;
            // Digits beyond about the ninth place no longer add to the value; the next loop just
            // steps over them.
            while (i < s.size() && s[i] >= '0' && s[i] <= '9' && scale > 1e-9) {
                fraction += (s[i++] - '0') * scale;
                scale /= 10;
            }
            while (i < s.size() && s[i] >= '0' && s[i] <= '9')
                ++i;
        }
    }
done:
    // Each path comes through this range check before the parts are turned into a day count.
    if (n[1] < 1 || n[1] > 12 || n[2] < 1 || n[2] > 31 || n[3] > 23 || n[4] > 59 || n[5] > 59)
        return false;
    p.year = n[0];
    p.month = n[1];
    p.day = n[2];
    p.hour = n[3];
    p.minute = n[4];
    p.second = n[5] + fraction;
    *ole = OleDateFromParts(p);
    return true;
}

bool ReadHex(std::string_view s, std::vector<std::uint8_t>* out)
{
    // Two digits make one byte, so an odd length cannot be right. Empty text passes and gives an
    // empty value, not a failure.
    if (s.size() % 2)
        return false;
    out->reserve(s.size() / 2);
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = nibble(s[i]), lo = nibble(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // For example "4a" gives 4 * 16 + 10 = 74.
        out->push_back(std::uint8_t(hi * 16 + lo));
    }
    return true;
}

// Turns a row attribute's text into a value of the column's type. Text that does not fit a number,
// date or binary type becomes Null instead of failing the whole read, so one bad cell costs only
// itself.
Variant ValueOf(const std::string& text, const ColumnInfo& c)
{
    auto integer = [&](std::int64_t* v) {
        auto r = std::from_chars(text.data(), text.data() + text.size(), *v);
        // The whole text must be used up: "12", but not "12x" or an empty string.
        return r.ec == std::errc() && r.ptr == text.data() + text.size();
    };
    auto real = [&](double* v) {
        auto r = std::from_chars(text.data(), text.data() + text.size(), *v);
        return r.ec == std::errc() && r.ptr == text.data() + text.size();
    };
    std::int64_t i = 0;
    double d = 0;
    switch (c.type) {
    case adBoolean: return Variant::Bool(IsTrue(text));
    // The range is checked before the cast, so 200 in an adTinyInt column gives Null and does not
    // wrap to -56.
    case adTinyInt: return integer(&i) && i >= -128 && i <= 127 ? Variant::I1(std::int8_t(i)) : Variant::Null();
    case adUnsignedTinyInt: return integer(&i) && i >= 0 && i <= 255 ? Variant::UI1(std::uint8_t(i)) : Variant::Null();
    case adSmallInt: return integer(&i) && i >= -32768 && i <= 32767 ? Variant::I2(std::int16_t(i)) : Variant::Null();
    case adUnsignedSmallInt: return integer(&i) && i >= 0 && i <= 65535 ? Variant::UI2(std::uint16_t(i)) : Variant::Null();
    case adInteger:
        return integer(&i) && i >= INT32_MIN && i <= INT32_MAX ? Variant::I4(std::int32_t(i)) : Variant::Null();
    case adUnsignedInt: return integer(&i) && i >= 0 && i <= UINT32_MAX ? Variant::UI4(std::uint32_t(i)) : Variant::Null();
    case adBigInt: return integer(&i) ? Variant::I8(i) : Variant::Null();
    // Parsed on its own because the upper half of the unsigned range does not fit the signed
    // 64-bit value used above.
    case adUnsignedBigInt: {
        std::uint64_t u = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), u);
        return r.ec == std::errc() && r.ptr == text.data() + text.size() ? Variant::UI8(u) : Variant::Null();
    }
    case adSingle: return real(&d) ? Variant::R4(float(d)) : Variant::Null();
    case adDouble: return real(&d) ? Variant::R8(d) : Variant::Null();
    case adNumeric: return real(&d) ? Variant::Decimal(d) : Variant::Null();
    case adCurrency:
        // Currency is a 64-bit count of ten-thousandths. 1.23456 becomes 12345.6, plus 0.5 is
        // 12346.1, cut to 12346, or 1.2346; negative amounts round the same way, away from zero.
        // The bounds keep the scaled number within 64 bits and also turn away infinity and NaN.
        return real(&d) && d > -9.2e14 && d < 9.2e14 ? Variant::Currency(CY{std::int64_t(d * 10000.0 + (d < 0 ? -0.5 : 0.5))})
                                                    : Variant::Null();
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
        return ReadDate(text, c.type, &d) ? Variant::Date(d) : Variant::Null();
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: {
        std::vector<std::uint8_t> bytes;
        return ReadHex(text, &bytes) ? Variant::Bytes(std::move(bytes)) : Variant::Null();
    }
    default:
        // Text columns end up here, and so does adGUID, whose value stays a string.
        return Variant::Bstr(vx::FromUtf8(text));
    }
}

// Always returns false, so a caller can set the message and leave in one statement. A null error
// pointer means the message is not wanted.
bool Fail(std::u16string* error, std::u16string why)
{
    if (error)
        *error = std::move(why);
    return false;
}

// Looks at direct children only and takes the first match. A null parent gives null, so lookups
// can be chained without a check between them.
const xmlNode* Child(const xmlNode* n, const char* ns, const char* local)
{
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (Is(c, ns, local))
            return c;
    return nullptr;
}

} // namespace

// Reads the schema into columns first, then the rows against them. On false, error holds the
// reason and out may already hold columns and some rows, so it should be used only after a true
// result.
bool ReadPersistedRecordset(std::string_view bytes, const PersistLimits& limits, RowSet* out, std::u16string* error)
{
    *out = RowSet{};
    // Checked before parsing, so an oversized text never builds a tree.
    if (bytes.size() > limits.maxBytes)
        return Fail(error, u"The file is too large to be read.");
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr,
                                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc)
        return Fail(error, u"The file is not well-formed XML.");
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    const xmlNode* schema = Child(root, kSchemaNs, "Schema");
    const xmlNode* data = Child(root, kRowsetNs, "data");
    const xmlNode* rowType = nullptr;
    // The element type named "row" describes the columns; the first one found is used.
    for (const xmlNode* c = schema ? schema->children : nullptr; c && !rowType; c = c->next) {
        std::string name;
        if (Is(c, kSchemaNs, "ElementType") && Attr(c, nullptr, "name", &name) && name == "row")
            rowType = c;
    }
    if (!rowType || !data)
        return Fail(error, u"The file holds no persisted recordset.");

    std::vector<Column> cols;
    // Maps the attribute name used in the rows to the column's position, which is also the
    // position in RowData's values.
    std::unordered_map<std::string, std::size_t> byName;
    for (const xmlNode* a = rowType->children; a; a = a->next) {
        if (!Is(a, kSchemaNs, "AttributeType"))
            continue;
        if (cols.size() >= limits.maxColumns)
            return Fail(error, u"The recordset has too many columns.");
        Column c;
        // Names must be present and unique, because a row's values find their column by name
        // alone.
        if (!Attr(a, nullptr, "name", &c.xmlName) || c.xmlName.empty() || byName.count(c.xmlName))
            return Fail(error, u"A column of the recordset has no name of its own.");
        std::string display, dt, dbtype, maxLength, precision, scale, flag;
        c.info.name = vx::FromUtf8(Attr(a, kRowsetNs, "name", &display) ? display : c.xmlName);
        // The type sits on s:datatype, or on the attribute type itself.
        const xmlNode* t = Child(a, kSchemaNs, "datatype");
        // From here on the type details are read from whichever element carries them, while names,
        // base table, base column and autoincrement stay on the attribute type.
        const xmlNode* typed = t ? t : a;
        Attr(typed, kTypesNs, "type", &dt);
        Attr(typed, kRowsetNs, "dbtype", &dbtype);
        // The flag string is shared by several lookups; each one reads it only if Attr has just
        // filled it, so no old value leaks in.
        const bool isLong = Attr(typed, kRowsetNs, "long", &flag) && IsTrue(flag);
        const bool fixed = Attr(typed, kRowsetNs, "fixedlength", &flag) && IsTrue(flag);
        c.info.type = TypeOf(dt, dbtype, isLong, fixed);
        if (Attr(typed, kTypesNs, "maxLength", &maxLength))
            c.info.definedSize = std::max(0L, Number(maxLength, 0));
        // Clamped before narrowing to a byte: 300 is kept as 255 and does not wrap to 44.
        if (Attr(typed, kRowsetNs, "precision", &precision))
            c.info.precision = static_cast<unsigned char>(std::clamp(Number(precision, 0), 0L, 255L));
        if (Attr(typed, kRowsetNs, "scale", &scale))
            c.info.scale = static_cast<unsigned char>(std::clamp(Number(scale, 0), 0L, 255L));
        // A column can be null unless maybenull is given and is not true; leaving it out means
        // nullable.
        c.info.nullable = !(Attr(typed, kRowsetNs, "maybenull", &flag) && !IsTrue(flag));
        c.info.autoIncrement = Attr(a, kRowsetNs, "autoincrement", &flag) && IsTrue(flag);
        std::string base;
        if (Attr(a, kRowsetNs, "basetable", &base))
            c.info.baseTable = vx::FromUtf8(base);
        if (Attr(a, kRowsetNs, "basecolumn", &base))
            c.info.baseColumn = vx::FromUtf8(base);
        const bool text = c.info.type == adVarWChar || c.info.type == adWChar || c.info.type == adLongVarWChar ||
                          c.info.type == adVarChar || c.info.type == adChar || c.info.type == adLongVarChar;
        const bool binary = c.info.type == adVarBinary || c.info.type == adBinary || c.info.type == adLongVarBinary;
        // Types other than text and binary have a fixed size whatever the flag says. A nullable
        // adInteger gets the two null flags and adFldFixed, a long text column adFldLong.
        c.info.attributes = (c.info.nullable ? adFldIsNullable | adFldMayBeNull : 0) | (isLong ? adFldLong : 0) |
                            ((!text && !binary) || fixed ? adFldFixed : 0);
        byName.emplace(c.xmlName, cols.size());
        cols.push_back(std::move(c));
    }
    for (auto& c : cols)
        out->columns.push_back(c.info);

    std::int64_t key = 0;
    auto addRow = [&](const xmlNode* row) {
        // Dividing the limit avoids an overflow that multiplying rows by columns could bring. With
        // 1000 cells and 3 columns, 333 rows fit and the next one fails. The test for no columns
        // prevents a division by zero.
        if (!cols.empty() && out->rows.size() + 1 > limits.maxCells / cols.size())
            return false;
        RowData r;
        // A row leaves out its null columns, so each cell starts as Null and only the attributes
        // present replace it. An empty attribute in a text column is thus an empty string, not
        // Null.
        r.values.assign(cols.size(), Variant::Null());
        for (const xmlAttr* a = row->properties; a; a = a->next) {
            if (a->ns)
                continue;
            auto it = byName.find(reinterpret_cast<const char*>(a->name));
            if (it == byName.end())
                continue;
            xmlChar* v = xmlNodeListGetString(row->doc, a->children, 1);
            r.values[it->second] = ValueOf(v ? reinterpret_cast<const char*>(v) : "", cols[it->second].info);
            xmlFree(v);
        }
        // Keys count from 1 in document order, running on through plain, inserted and updated
        // rows.
        r.key = ++key;
        out->rows.push_back(std::move(r));
        return true;
    };
    for (const xmlNode* n = data->children; n; n = n->next) {
        bool ok = true;
        if (Is(n, kRowNs, "row")) {
            ok = addRow(n);
        } else if (Is(n, kRowsetNs, "insert") || Is(n, kRowsetNs, "update")) {
            // Only rows directly under the element count; a row nested deeper, as in an
            // rs:original block, is not added.
            for (const xmlNode* r = n->children; r && ok; r = r->next)
                if (Is(r, kRowNs, "row"))
                    ok = addRow(r);
        }
        if (!ok)
            return Fail(error, u"The recordset has too many cells to be read.");
    }
    return true;
}

namespace {

// Holds no state between calls, so each command reads its file afresh.
class PersistProvider : public Provider {
public:
    bool IsWritable() const override { return false; }
    bool CommandReturnsRows(std::u16string_view) override { return true; }
    std::vector<TableInfo> ListTables() override { return {}; }

    TableSchema DescribeTable(std::u16string_view name) override { return DescribeByReading(*this, name); }

    // A table is a file: the command text is its path.
    RowSet ReadTable(std::u16string_view path) override
    {
        const std::string native = vx::NativePath(std::u16string(path));
        std::string bytes;
        // The same default limit is used here and in the reader. The first two cases need no break
        // because they leave by throwing.
        switch (ReadSourceFile(native, PersistLimits{}.maxBytes, bytes)) {
        case SourceRead::Missing:
            ThrowComError(E_FAIL, u"Could not find file '" + std::u16string(path) + u"'.");
        case SourceRead::TooLarge:
            ThrowComError(E_FAIL, u"The file '" + std::u16string(path) + u"' is too large to be read.");
        case SourceRead::Ok:
            break;
        }
        RowSet rs;
        std::u16string why;
        if (!ReadPersistedRecordset(bytes, PersistLimits{}, &rs, &why))
            ThrowComError(E_FAIL, u"Recordset cannot be created from the file '" + std::u16string(path) + u"'. " + why);
        return rs;
    }

    // Blanks and line ends around the path are removed, those inside it are kept. The parameters
    // are not used, as a path has no place for them.
    RowSet Query(std::u16string_view text, const std::vector<Variant>&) override
    {
        std::u16string_view s = text;
        while (!s.empty() && IsWhiteSpace(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && IsWhiteSpace(s.back()))
            s.remove_suffix(1);
        return ReadTable(s);
    }
};

} // namespace

std::unique_ptr<Provider> OpenPersistProvider(const ProviderRequest&) { return std::make_unique<PersistProvider>(); }

} // namespace vx::data
