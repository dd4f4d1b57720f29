// The lbx file object's XML side: namespaces, elements and the value forms of attributes.
#include "vx/document/lbxcodec.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// LbxNamespaceUri accepts just the prefixes in this table. dc and dcterms are absent because they
// have fixed URIs of their own, which PropUri and SetLabelSelectionNamespaces supply.
const char16_t* const kLbxPrefixes[] = {u"vx",    u"meta",    u"style",    u"text", u"draw",
                                        u"image", u"barcode", u"database", u"table"};

// Gives the last part of a namespace URI: "style" stays "style", but "vx" turns into "main".
CString Word(const CString& prefix)
{
    return prefix == u"vx" ? CString(u"main") : prefix;
}

// The view borrows the string's characters, so the string must outlive it unchanged. A temporary
// passed straight into a call, as in View(Qualify(name)), lasts until that call is done.
std::u16string_view View(const CString& s)
{
    return std::u16string_view(s.GetString(), std::size_t(s.GetLength()));
}

// "vx:" in front of a plain name, as the lookups qualify it.
CString Qualify(const CString& name)
{
    // "style:sheet" has its colon past position 0 and passes unchanged, while "body" and ":body"
    // both become "vx:body".
    int colon = name.Find(u':');
    if (colon > 0)
        return name;
    if (colon == 0)
        return CString(u"vx") + name;
    return CString(u"vx:") + name;
}

CString Trim(const CString& s)
{
    int b = 0, e = s.GetLength();
    while (b < e && (s[b] == u' ' || s[b] == u'\t' || s[b] == u'\r' || s[b] == u'\n'))
        ++b;
    // Stopping at b keeps an all-blank string from running past its start; the result is then
    // empty.
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\r' || s[e - 1] == u'\n'))
        --e;
    return s.Mid(b, e - b);
}

struct EnumEntry {
    CString keyword;
    int value;
};

// Turns a keyword list into name and number pairs, numbered the way a C enum is: "A,B=5,C" gives A
// 0, B 5 and C 6. Both enum lookups parse the list again on each call.
std::vector<EnumEntry> SplitKeywords(const CString& list)
{
    std::vector<EnumEntry> out;
    int next = 0;
    int start = 0;
    const int n = list.GetLength();
    // With start equal to n there is one more, empty, entry to take, so an empty list yields a
    // single empty keyword with value 0.
    while (start <= n) {
        int comma = list.Find(u',', start);
        if (comma < 0)
            comma = n;
        CString entry = list.Mid(start, comma - start);
        int eq = entry.Find(u'=');
        int value = next;
        if (eq >= 0) {
            // The number has to be read before the entry is cut back to the part in front of the
            // equals sign.
            value = int(LbxParseLong(entry.Mid(eq + 1)));
            entry = entry.Left(eq);
        }
        // Trimming lets a list be written with blanks around its commas and equals signs and still
        // match exact keywords.
        out.push_back({Trim(entry), value});
        next = value + 1;
        start = comma + 1;
    }
    return out;
}

// The result is 0 to 15, or -1 for a character that is no hex digit, which HexPair tests for.
int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads two hex digits as one byte, so "80" gives 128. One bad digit, or a string that ends too
// early, makes the whole byte 0 rather than an error.
int HexPair(const CString& s, int at)
{
    if (at + 1 >= s.GetLength())
        return 0;
    int hi = HexDigit(s[at]), lo = HexDigit(s[at + 1]);
    if (hi < 0 || lo < 0)
        return 0;
    return hi * 16 + lo;
}

// The position in this string is the control code it stands for: a tab (9) is written as '9', a
// line feed (10) as 'A', a carriage return (13) as 'D'. Escaping and unescaping share the table,
// so its order is part of the file format.
constexpr char16_t kEscapeTable[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUV";

} // namespace

// An empty result means the prefix is unknown, and LbxSerializeObjectList leaves out an object
// whose URI is empty.
CString LbxNamespaceUri(const CString& prefix)
{
    for (const char16_t* p : kLbxPrefixes)
        if (prefix == p)
            return CString(kLbxNamespaceBase) + Word(prefix);
    return CString();
}

// ---------------------------------------------------------------- values

long LbxParseLong(const CString& text)
{
    // Works like atol: blanks, one optional sign, then digits up to the first other character.
    // "12pt" gives 12 and "abc" gives 0; there is no error result. XmlParseDateTime relies on this
    // stop at the first non-digit.
    int i = 0;
    const int n = text.GetLength();
    while (i < n && (text[i] == u' ' || (text[i] >= 9 && text[i] <= 13)))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long v = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = v * 10 + (text[i] - u'0');
        // Clamping inside the loop also keeps v from overflowing on a long run of digits. The
        // limit is one above the largest positive value so that "-2147483648" survives.
        if (v > 0x80000000LL) // clamp like the C library does for a 32-bit long
            v = 0x80000000LL;
    }
    if (negative)
        v = -v;
    // Only a positive number can still be one too large here: "99999999999" leaves the loop as
    // 2147483648 and ends as 2147483647.
    if (v > 0x7FFFFFFFLL)
        v = 0x7FFFFFFFLL;
    return long(v);
}

// Lengths are held in tenths of a point, so 5 becomes "0.5pt" and 720 becomes "72pt". to_chars
// ignores the locale, which keeps the decimal sign a point on every system.
CString XmlFormatLength(int tenthsOfPoint)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, double(tenthsOfPoint) / 10.0, std::chars_format::general, 6);
    std::string s(buf, r.ptr);
    s += "pt";
    return CString(s.c_str());
}

// The last two characters choose the factor that turns the number into tenths of a point: "0.5pt"
// gives 5, "1in" gives 720, and "10mm" gives 283 after the fraction is cut off.
int XmlParseLength(const CString& text)
{
    const int n = text.GetLength();
    double factor = 0;
    if (n >= 2) {
        CString unit = text.Right(2);
        if (unit == u"pt")
            factor = 10.0;
        else if (unit == u"in")
            factor = 720.0;
        else if (unit == u"cm")
            factor = 720.0 / 2.54;
        else if (unit == u"mm")
            factor = 720.0 / 25.4;
    }
    // Text without a known unit is taken as a whole number of tenths already, so "100" gives 100,
    // the same as "10pt".
    if (factor == 0)
        return int(LbxParseLong(text));
    // The number before the unit, read as the C locale reads it.
    std::string ascii;
    int i = 0;
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by hand.
    while (i < n - 2 && (text[i] == u' ' || (text[i] >= 9 && text[i] <= 13)))
        ++i;
    if (i < n - 2 && text[i] == u'+')
        ++i;
    for (; i < n - 2; ++i) {
        char16_t c = text[i];
        // A character outside ASCII ends the number; casting it to char could turn it into
        // something that looks like a digit.
        if (c > 127)
            break;
        ascii += char(c);
    }
    double v = 0;
    auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    // Text with no number in front of the unit, such as "pt" alone, counts as 0.
    if (r.ec != std::errc())
        v = 0;
    double t = std::trunc(v * factor);
    // Written as a negated range test so that NaN fails it too. from_chars can return NaN or
    // infinity, and converting either to int is undefined.
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return 0;
    return int(t);
}

// Control characters become a backslash and one letter or digit from kEscapeTable, and a backslash
// is doubled so that the reverse step can tell it from an escape. A line feed between a and b
// comes out as a\Ab.
CString EscapeControlChars(const CString& text)
{
    std::u16string out;
    out.reserve(std::size_t(text.GetLength()));
    for (char16_t c : View(text)) {
        if (c < 32) {
            out += u'\\';
            out += kEscapeTable[c];
        } else if (c == u'\\') {
            out += u"\\\\";
        } else {
            out += c;
        }
    }
    return CString(std::move(out));
}

// Reverses EscapeControlChars. Use it only on text that was written with escaping, since it
// changes a plain backslash that was never doubled.
CString UnescapeControlChars(const CString& text)
{
    const int n = text.GetLength();
    // An escape takes two characters, so anything shorter holds none.
    if (n <= 1)
        return text;
    std::u16string out;
    for (int i = 0; i < n; ++i) {
        char16_t c = text[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (i + 1 >= n) {
            out += c; // a final lone backslash stays
            break;
        }
        char16_t d = text[++i];
        if (d == u'\\') {
            out += u'\\';
            continue;
        }
        // Finds the control code by the character's position in the table. The bound of 32 leaves
        // out the closing null. A character that is not in the table, a lower case letter for
        // instance, adds nothing, so it disappears together with its backslash.
        for (int k = 0; k < 32; ++k)
            if (kEscapeTable[k] == d) {
                out += char16_t(k);
                break;
            }
    }
    return CString(std::move(out));
}

// The keyword must match exactly. If a list names it twice the first entry wins, and value is left
// untouched when there is no match.
bool LbxEnumValue(const CString& keywords, const CString& keyword, int& value)
{
    for (const EnumEntry& e : SplitKeywords(keywords))
        if (e.keyword == keyword) {
            value = e.value;
            return true;
        }
    return false;
}

// When two keywords share a number the first one is written, though LbxEnumValue reads both.
bool LbxEnumKeyword(const CString& keywords, int value, CString& keyword)
{
    for (const EnumEntry& e : SplitKeywords(keywords))
        if (e.value == value) {
            keyword = e.keyword;
            return true;
        }
    return false;
}

// Reads forms such as "2024-03-05T10:20:30Z" by hopping from separator to separator. Parts that
// are missing take their defaults, so "2024-03" becomes the first of March at midnight. Ranges are
// not checked here but left to SetDateTime.
COleDateTime XmlParseDateTime(const CString& text)
{
    int pos = 0;
    // Each search starts where the last one ended, because pos is shared. The calls below must
    // therefore stay in the order month, day, hour, minute, second. A separator that is not found
    // leaves pos where it was.
    auto numberAfter = [&](char16_t sep, int def) {
        int at = text.Find(sep, pos);
        if (at < 0)
            return def;
        pos = at + 1;
        return int(LbxParseLong(text.Mid(pos)));
    };
    int year = int(LbxParseLong(text));
    int month = numberAfter(u'-', 1);
    int day = numberAfter(u'-', 1);
    int hour = numberAfter(u'T', 0);
    int minute = numberAfter(u':', 0);
    int second = numberAfter(u':', 0);
    COleDateTime t;
    t.SetDateTime(year, month, day, hour, minute, second);
    return t;
}

CString XmlFormatDateTime(const COleDateTime& time)
{
    // A time that is not valid is written as an empty string rather than as made-up digits.
    if (time.GetStatus() != COleDateTime::valid)
        return CString();
    char buf[64];
    // Padding with zeros gives each part after the year two digits, and the separators are the
    // ones XmlParseDateTime looks for.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", time.GetYear(), time.GetMonth(), time.GetDay(),
                  time.GetHour(), time.GetMinute(), time.GetSecond());
    return CString(buf);
}

// ---------------------------------------------------------------- attributes

bool XmlSetAttrString(const CString& name, const CString& value, vx::XmlElement element)
{
    // The other setters end up here, so an empty element simply yields false, and callers may pass
    // on a failed CreateChildElement without testing it first.
    if (!element)
        return false;
    return element.SetAttribute(View(name), View(value));
}

bool XmlSetAttrInt(const CString& name, int value, vx::XmlElement element)
{
    CString s;
    s.Format(u"%d", value);
    return XmlSetAttrString(name, s, element);
}

bool XmlSetAttrBool(const CString& name, bool value, vx::XmlElement element)
{
    return XmlSetAttrString(name, value ? CString(u"true") : CString(u"false"), element);
}

// A number that has no keyword in the list writes no attribute at all and returns false; the
// reader then falls back on its own default.
bool XmlSetAttrEnum(const CString& name, int value, const CString& keywords, vx::XmlElement element)
{
    CString keyword;
    if (!element || !LbxEnumKeyword(keywords, value, keyword))
        return false;
    return XmlSetAttrString(name, keyword, element);
}

bool XmlSetAttrIntList(const CString& name, const int* values, int count, vx::XmlElement element)
{
    CString s;
    // The first number goes in bare and the later ones with a blank in front, so 1, 2, 3 becomes
    // "1 2 3". A null array or a count of 0 still writes the attribute, with an empty value.
    for (int i = 0; i < count && values; ++i) {
        CString one;
        one.Format(i ? u" %d" : u"%d", values[i]);
        s += one;
    }
    return XmlSetAttrString(name, s, element);
}

bool XmlSetAttrColor(const CString& name, COLORREF colour, vx::XmlElement element)
{
    CString s;
    // A COLORREF keeps red in its lowest byte, while the text puts red first: 0x0080FF is written
    // as "#FF8000".
    s.Format(u"#%02X%02X%02X", unsigned(colour & 0xFF), unsigned((colour >> 8) & 0xFF), unsigned((colour >> 16) & 0xFF));
    return XmlSetAttrString(name, s, element);
}

// The default covers a missing element or attribute. An attribute that is present but empty
// returns the empty string.
CString XmlGetAttrString(const CString& name, vx::XmlElement element, const CString& def)
{
    if (!element)
        return def;
    std::optional<std::u16string> v = element.GetAttribute(View(name));
    return v ? CString(std::move(*v)) : def;
}

long XmlGetAttrInt(const CString& name, vx::XmlElement element, long def)
{
    if (!element)
        return def;
    std::optional<std::u16string> v = element.GetAttribute(View(name));
    // The default applies only when the attribute is absent; a value that is not a number reads as
    // 0.
    return v ? LbxParseLong(CString(std::move(*v))) : def;
}

bool XmlGetAttrBool(const CString& name, vx::XmlElement element, bool def)
{
    if (!element)
        return def;
    std::optional<std::u16string> v = element.GetAttribute(View(name));
    // Exactly "true" counts as true. Other text, "1" and "TRUE" included, is false and does not
    // fall back on the default.
    return v ? *v == u"true" : def;
}

int XmlGetAttrEnum(const CString& name, vx::XmlElement element, const CString& keywords, int def)
{
    if (!element)
        return def;
    std::optional<std::u16string> v = element.GetAttribute(View(name));
    int value = def;
    // An absent attribute and an unknown keyword both end in the default, so the caller cannot
    // tell them apart.
    if (v && LbxEnumValue(keywords, CString(std::move(*v)), value))
        return value;
    return def;
}

// Splits the value at single blanks and fills exactly count numbers; values must have room for
// them. "4 5" with a count of 3 gives 4, 5 and the default, and returns 2. Numbers beyond count
// are ignored.
int XmlGetAttrIntList(const CString& name, vx::XmlElement element, int* values, int count, int def)
{
    CString text = element ? XmlGetAttrString(name, element, CString()) : CString();
    std::vector<CString> fields;
    int start = 0;
    for (;;) {
        int sp = text.Find(u' ', start);
        if (sp < 0) {
            fields.push_back(text.Mid(start));
            break;
        }
        fields.push_back(text.Mid(start, sp - start));
        start = sp + 1;
    }
    int read = 0;
    for (int i = 0; i < count; ++i) {
        if (std::size_t(i) < fields.size()) {
            values[i] = int(LbxParseLong(fields[std::size_t(i)]));
            ++read;
        } else {
            values[i] = def;
        }
    }
    return read;
}

COLORREF XmlGetAttrColor(const CString& name, vx::XmlElement element, COLORREF def)
{
    if (!element)
        return def;
    std::optional<std::u16string> v = element.GetAttribute(View(name));
    if (!v)
        return def;
    CString s(std::move(*v));
    // Takes the pairs at positions 1, 3 and 5 without looking at the first character, so "#FF8000"
    // gives 0x0080FF. A pair that is missing or malformed counts as 0 rather than bringing in the
    // default.
    return COLORREF(HexPair(s, 1)) | (COLORREF(HexPair(s, 3)) << 8) | (COLORREF(HexPair(s, 5)) << 16);
}

// ---------------------------------------------------------------- lookups

std::vector<vx::XmlElement> XmlGetChildElements(vx::XmlNode parent, const CString& name)
{
    return parent.ChildElementsByName(View(Qualify(name)));
}

int XmlCountChildElements(const CString& name, vx::XmlNode parent)
{
    return int(XmlGetChildElements(parent, name).size());
}

// An index outside the list gives an empty element, not an error. Each call collects the children
// anew, so a loop over many of them should take the vector from XmlGetChildElements once, as the
// reading of sheets does.
vx::XmlElement XmlGetChildElement(vx::XmlNode parent, const CString& name, int index)
{
    if (index < 0)
        return vx::XmlElement();
    const std::vector<vx::XmlElement> children = XmlGetChildElements(parent, name);
    return std::size_t(index) < children.size() ? children[std::size_t(index)] : vx::XmlElement();
}

// True says that the element exists, even if it has no text. out is cleared first, so a missing
// element also leaves it empty, which ReadProperties depends on to reset its fields.
bool XmlGetChildText(const CString& name, vx::XmlNode parent, CString& out, int index, bool unescape)
{
    out.Empty();
    vx::XmlElement e = XmlGetChildElement(parent, name, index);
    if (!e)
        return false;
    vx::XmlNode first = e.FirstChild();
    // Only the first child is looked at; text that follows a nested element is not picked up.
    if (first && (first.NodeType() == vx::XmlNodeType::Text || first.NodeType() == vx::XmlNodeType::CData))
        out = CString(first.NodeValue());
    if (unescape)
        out = UnescapeControlChars(out);
    return true;
}

// ---------------------------------------------------------------- file object: XML side

CString CLbxFile::NextObjectName()
{
    CString s;
    // The counter goes up with each call, so one file object never hands out the same number twice
    // in a row of calls.
    s.Format(u"Object%d", m_objectCounter++);
    return s;
}

bool CLbxFile::AddFilePath(const CString& path)
{
    // Just records the path; the file is neither opened nor checked for being listed already.
    m_memberFiles.push_back(path);
    return true;
}

double CLbxFile::GetFormatVersion() const
{
    std::string a;
    // A character outside ASCII becomes a question mark, which ends the number. "1.1" gives 1.1
    // whatever the locale, and text that does not start with a number gives 0.
    for (char16_t c : View(m_formatVersion))
        a += c < 128 ? char(c) : '?';
    double v = 0;
    std::from_chars(a.data(), a.data() + a.size(), v);
    return v;
}

void CLbxFile::PrepareEmptyDocument()
{
    if (m_xml)
        m_xml->Clear(); // the declaration is written by the saver
}

void CLbxFile::SetLabelSelectionNamespaces()
{
    if (!m_xml)
        return;
    // Hands the prefixes to the document so that qualified names such as "style:sheet" can be
    // looked up. dc and dcterms are set last and so replace entries of the same name in
    // m_namespaces.
    std::map<std::u16string, std::u16string> ns;
    for (const auto& [p, u] : m_namespaces)
        ns[p.Str()] = u.Str();
    ns[u"dc"] = kLbxDcNamespace;
    ns[u"dcterms"] = kLbxDcTermsNamespace;
    m_xml->SetSelectionNamespaces(ns);
}

// Creates an element and appends it as the parent's last child, so the order of calls is the order
// in the file. An empty result means nothing was attached; since an empty parent is refused, a
// failure carries down through nested calls.
vx::XmlElement CLbxFile::CreateChildElement(const CString& name, vx::XmlNode parent, const CString& uri)
{
    if (!m_xml || !parent)
        return vx::XmlElement();
    CString qname, ns;
    int colon = name.Find(u':');
    if (colon > 0) {
        qname = name;
        ns = uri;
        // A URI from the caller wins; without one the prefix must be known in m_namespaces.
        if (ns.IsEmpty()) {
            auto it = m_namespaces.find(name.Left(colon));
            if (it == m_namespaces.end())
                return vx::XmlElement();
            ns = it->second;
        }
    } else {
        // A plain name belongs to the vx namespace, so a URI given along with it is a
        // contradiction and is refused.
        if (!uri.IsEmpty())
            return vx::XmlElement();
        qname = CString(u"vx:") + (colon == 0 ? name.Mid(1) : name);
        ns = m_namespaces[CString(u"vx")];
    }
    vx::XmlElement e = m_xml->CreateElement(View(qname), View(ns));
    if (!e || !parent.AppendChild(e))
        return vx::XmlElement();
    return e;
}

vx::XmlElement CLbxFile::CreateTextElement(const CString& name, const CString& text, vx::XmlNode parent,
                                           const CString& uri, bool escape)
{
    vx::XmlElement e = CreateChildElement(name, parent, uri);
    if (!e)
        return e;
    CString t = escape ? EscapeControlChars(text) : text;
    // Empty text leaves the element without a text node, which XmlGetChildText reads back as an
    // empty string. The escape flag must match the unescape flag used when reading.
    if (!t.IsEmpty())
        e.AppendChild(m_xml->CreateTextNode(View(t)));
    return e;
}

vx::XmlElement CLbxFile::CreateTextElement(const CString& name, const char16_t* text, vx::XmlNode parent,
                                           const CString& uri, bool escape)
{
    // A null pointer creates no element, unlike an empty string, which creates an empty one.
    if (!text)
        return vx::XmlElement();
    return CreateTextElement(name, CString(text), parent, uri, escape);
}

// Does for a given node what XmlGetChildText does for a named child: true means that the node
// exists, not that it has text.
bool CLbxFile::GetNodeText(vx::XmlNode node, CString& out, bool unescape)
{
    out.Empty();
    if (!node)
        return false;
    vx::XmlNode first = node.FirstChild();
    if (first && (first.NodeType() == vx::XmlNodeType::Text || first.NodeType() == vx::XmlNodeType::CData))
        out = CString(first.NodeValue());
    if (unescape)
        out = UnescapeControlChars(out);
    return true;
}

bool CLbxFile::GetChildElementText(const CString& name, CString& out, vx::XmlNode parent, int index, bool unescape)
{
    return XmlGetChildText(name, parent, out, index, unescape);
}

vx::XmlElement CLbxFile::GetDocumentElement()
{
    return m_xml ? m_xml->DocumentElement() : vx::XmlElement();
}

vx::XmlElement CLbxFile::CreateLabelDocument(const CString& localName)
{
    if (!m_xml)
        return vx::XmlElement();
    // m_xml holds one tree at a time, and WriteProperties clears it in the same way, so the label
    // and the properties cannot be built side by side.
    PrepareEmptyDocument();
    vx::XmlElement root = m_xml->CreateElement(View(CString(u"vx:") + localName), View(m_namespaces[CString(u"vx")]));
    if (!root || !m_xml->SetDocumentElement(root))
        return vx::XmlElement();
    // Fetched again so that the attributes below go on the element the document now holds.
    root = m_xml->DocumentElement();
    // Declares on the root the prefixes that the elements below it use; vx comes with the root's
    // own name.
    for (const char16_t* p : {u"style", u"text", u"draw", u"image", u"barcode", u"database", u"table"})
        root.SetAttribute(View(CString(u"xmlns:") + p), View(m_namespaces[CString(p)]));
    root.SetAttribute(u"version", u"1.1");
    root.SetAttribute(u"generator", u"Vellix Editor Linux");
    SetLabelSelectionNamespaces();
    return root;
}

vx::XmlElement CLbxFile::CreateBodyElement()
{
    // No root means an empty parent, which CreateChildElement refuses, so no test is needed here.
    return CreateChildElement(u"body", GetDocumentElement());
}

vx::XmlElement CLbxFile::GetBodyElement()
{
    return XmlGetChildElement(GetDocumentElement(), u"body", 0);
}

// ---------------------------------------------------------------- prop.xml

namespace {

// Ties an element name to a member of LbxProperties, so that writing and reading share one table
// and cannot drift apart.
struct PropRow {
    const char16_t* name;
    CString LbxProperties::*field;
};

// Rows are written in this order but read by name, so the order in a file does not matter. The
// prefix of a name also decides its namespace through PropUri.
const PropRow kPropRows[] = {
    {u"meta:appName", &LbxProperties::appName},        {u"dc:title", &LbxProperties::title},
    {u"dc:subject", &LbxProperties::subject},          {u"dc:creator", &LbxProperties::creator},
    {u"meta:keyword", &LbxProperties::keyword},        {u"dc:description", &LbxProperties::description},
    {u"meta:template", &LbxProperties::templateName},  {u"dcterms:created", &LbxProperties::created},
    {u"dcterms:modified", &LbxProperties::modified},   {u"meta:lastPrinted", &LbxProperties::lastPrinted},
    {u"meta:modifiedBy", &LbxProperties::modifiedBy},  {u"meta:revision", &LbxProperties::revision},
    {u"meta:editTime", &LbxProperties::editTime},      {u"meta:numPages", &LbxProperties::numPages},
    {u"meta:numWords", &LbxProperties::numWords},      {u"meta:numChars", &LbxProperties::numChars},
    {u"meta:security", &LbxProperties::security},
};

CString PropUri(const CString& qname)
{
    // The colon is part of the comparison; without it "dcterms:created" would match dc as well.
    if (qname.Left(3) == u"dc:")
        return kLbxDcNamespace;
    if (qname.Left(8) == u"dcterms:")
        return kLbxDcTermsNamespace;
    return LbxNamespaceUri(u"meta");
}

} // namespace

void CLbxFile::WriteProperties()
{
    if (!m_xml)
        return;
    PrepareEmptyDocument();
    vx::XmlElement root = m_xml->CreateElement(u"meta:properties", View(m_namespaces[CString(u"meta")]));
    if (!root || !m_xml->SetDocumentElement(root))
        return;
    root = m_xml->DocumentElement();
    root.SetAttribute(u"xmlns:dc", kLbxDcNamespace);
    root.SetAttribute(u"xmlns:dcterms", kLbxDcTermsNamespace);
    // Empty properties are written too, as empty elements. Text goes in without escaping, and
    // ReadProperties reads it without unescaping.
    for (const PropRow& row : kPropRows)
        CreateTextElement(row.name, m_properties.*row.field, root, PropUri(row.name), false);
}

void CLbxFile::ReadProperties()
{
    // Has to come before the lookups, whose names carry the dc and dcterms prefixes.
    SetLabelSelectionNamespaces();
    vx::XmlElement root = GetDocumentElement();
    // Any other kind of document leaves m_properties as it was.
    if (!root || root.BaseName() != u"properties" || CString(root.NamespaceUri()) != m_namespaces[CString(u"meta")])
        return;
    for (const PropRow& row : kPropRows)
        XmlGetChildText(row.name, root, m_properties.*row.field, 0, false);
}
