/*
 * Reads vCard text into a Contact's numbered fields. ParseVCards cuts a longer text into cards;
 * ParseVCard joins a card's folded lines, splits them into properties and maps those between BEGIN
 * and END to fields by name and type. Values stay escaped until they have been split into
 * components, because an escaped separator must not split. A field filled through SetOnce keeps
 * its first value that is not empty, while the mailing address and the e-mail addresses are
 * settled after all properties have been seen.
 */
#include "vx/addin/contacts.h"

#include "vx/addin/text.h"
#include "vx/base/codepage.h"

#include <string>

namespace vx::addin {
namespace {

struct Property {
    CString name;                 // upper case, without its group
    std::vector<CString> types;   // lower case
    // Set by a bare PREF, by TYPE=pref or by a PREF parameter with any value.
    bool pref = false;
    bool quotedPrintable = false;
    CString label;
    CString value;                // still escaped
};

CString Lower(const CString& s)
{
    CString t = s;
    t.MakeLower();
    return t;
}

CString Upper(const CString& s)
{
    CString t = s;
    t.MakeUpper();
    return t;
}

// Splits at a separator that is not escaped with a backslash (nor, with quotes, inside them).
std::vector<CString> SplitUnescaped(const CString& s, char16_t sep, bool quotes)
{
    std::vector<CString> parts;
    CString part;
    bool quoted = false;
    for (int i = 0; i < s.GetLength(); ++i) {
        const char16_t c = s[i];
        // The backslash is copied with its character, so Unescape still sees the pair: "Acme\,
        // Ltd.;Sales" splits into "Acme\, Ltd." and "Sales".
        if (!quotes && c == u'\\' && i + 1 < s.GetLength()) {
            part += c;
            part += s[++i];
        } else if (quotes && c == u'"') {
            quoted = !quoted;
            part += c;
        } else if (c == sep && !quoted) {
            parts.push_back(part);
            part.Empty();
        } else {
            part += c;
        }
    }
    // The last part is added even when empty, so the result holds at least one part; ParseLine
    // relies on that when it reads head[0].
    parts.push_back(part);
    return parts;
}

CString Unescape(const CString& s)
{
    CString out;
    for (int i = 0; i < s.GetLength(); ++i) {
        const char16_t c = s[i];
        if (c == u'\\' && i + 1 < s.GetLength()) {
            const char16_t n = s[++i];
            out += (n == u'n' || n == u'N') ? CString(u"\r\n") : CString(n);
        } else {
            out += c;
        }
    }
    // Controls go after the escapes are resolved: the records use characters 1 and 2 as
    // separators, so none may come in from a card.
    return StripControls(NormalizeLineEnds(out));
}

CString DecodeQuotedPrintable(const CString& s)
{
    // Bytes are gathered first and read as UTF-8 at the end, because one character may span
    // several escapes: "=C3=A9" becomes é.
    std::string bytes;
    auto hex = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        return -1;
    };
    for (int i = 0; i < s.GetLength(); ++i) {
        const char16_t c = s[i];
        if (c == u'=' && i + 2 < s.GetLength() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            bytes.push_back(char(hex(s[i + 1]) * 16 + hex(s[i + 2])));
            i += 2;
        } else if (c < 0x80) {
            bytes.push_back(char(c));
        } else {
            bytes += vx::ToUtf8(std::u16string(1, c));
        }
    }
    return CString(vx::FromUtf8(bytes));
}

CString Unquote(const CString& s)
{
    const int n = s.GetLength();
    return n >= 2 && s[0] == u'"' && s[n - 1] == u'"' ? s.Mid(1, n - 2) : s;
}

bool ParseLine(const CString& line, Property& p)
{
    // The name and its parameters end at the first colon outside quotes.
    int colon = -1;
    bool quoted = false;
    for (int i = 0; i < line.GetLength(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (line[i] == u':' && !quoted) {
            colon = i;
            break;
        }
    }
    // No colon, or nothing before it, makes the line no property. In FN;X="a:b":A the quoted colon
    // is passed over and the value is "A".
    if (colon <= 0)
        return false;
    const std::vector<CString> head = SplitUnescaped(line.Left(colon), u';', true);
    CString name = head[0];
    // A group prefix is cut off: "item1.EMAIL" is read as "EMAIL".
    const int dot = name.ReverseFind(u'.');
    if (dot >= 0)
        name = name.Mid(dot + 1);
    p.name = Upper(name);
    for (std::size_t i = 1; i < head.size(); ++i) {
        const CString& param = head[i];
        const int eq = param.Find(u'=');
        const CString key = Upper(eq < 0 ? param : param.Left(eq));
        const CString value = eq < 0 ? CString() : Unquote(param.Mid(eq + 1));
        if (eq < 0) {
            // vCard 2.1: a bare type.
            if (key == u"PREF")
                p.pref = true;
            else if (key == u"QUOTED-PRINTABLE")
                p.quotedPrintable = true;
            else
                p.types.push_back(Lower(key));
        } else if (key == u"TYPE") {
            // The outer quotes are already off, so TYPE="work,fax" and TYPE=work,fax both give two
            // types.
            for (const CString& t : SplitUnescaped(value, u',', true)) {
                const CString lt = Lower(Unquote(t));
                if (lt == u"pref")
                    p.pref = true;
                else
                    p.types.push_back(lt);
            }
        } else if (key == u"PREF") {
            p.pref = true;
        } else if (key == u"ENCODING") {
            p.quotedPrintable = Upper(value) == u"QUOTED-PRINTABLE";
        } else if (key == u"LABEL") {
            p.label = value;
        }
    }
    p.value = line.Mid(colon + 1);
    // This must come before the value is split or unescaped, since the encoding wraps the whole
    // value.
    if (p.quotedPrintable)
        p.value = DecodeQuotedPrintable(p.value);
    return true;
}

bool Has(const Property& p, const char16_t* type)
{
    // The types are stored in lower case, so the caller must pass lower case too.
    for (const CString& t : p.types)
        if (t == type)
            return true;
    return false;
}

void SetOnce(Contact& c, int field, const CString& value)
{
    // An empty value leaves the field open for a later property.
    if (c.fields[std::size_t(field)].IsEmpty())
        c.fields[std::size_t(field)] = value;
}

CString Component(const std::vector<CString>& parts, std::size_t i)
{
    return i < parts.size() ? Unescape(parts[i]) : CString();
}

CString WithoutScheme(const CString& value, const char16_t* scheme)
{
    const int n = int(std::char_traits<char16_t>::length(scheme));
    // The scheme must be given in lower case; "TEL:333" then gives "333" just as "tel:333" does.
    return Lower(value.Left(n)) == scheme ? value.Mid(n) : value;
}

// An address's fields from its components: the whole address, street, city, state, code,
// country (the field numbers follow each other in that order).
void PutAddress(Contact& c, int firstField, const Property& p)
{
    // A slot that already has a whole address or a street is kept, so of two home addresses the
    // first stays.
    if (!c.fields[std::size_t(firstField)].IsEmpty() || !c.fields[std::size_t(firstField + 1)].IsEmpty())
        return;
    const std::vector<CString> parts = SplitUnescaped(p.value, u';', false);
    CString street;
    // The first three components each get a line of their own: ";Suite 5;2 Work
    // Ave;Chicago;IL;60601;USA" gives the street "Suite 5" above "2 Work Ave".
    for (std::size_t i : {std::size_t(0), std::size_t(1), std::size_t(2)}) {
        const CString s = Component(parts, i);
        if (s.IsEmpty())
            continue;
        if (!street.IsEmpty())
            street += u"\r\n";
        street += s;
    }
    const CString city = Component(parts, 3), state = Component(parts, 4), code = Component(parts, 5),
                  country = Component(parts, 6);
    CString whole;
    if (!p.label.IsEmpty()) {
        whole = Unescape(p.label);
    } else {
        CString place;
        // Code, city and state make one line in this order, such as "60601 Chicago IL"; an empty
        // one leaves no double blank.
        for (const CString* s : {&code, &city, &state}) {
            if (s->IsEmpty())
                continue;
            if (!place.IsEmpty())
                place += u' ';
            place += *s;
        }
        for (const CString* s : std::initializer_list<const CString*>{&street, &place, &country}) {
            if (s->IsEmpty())
                continue;
            if (!whole.IsEmpty())
                whole += u"\r\n";
            whole += *s;
        }
    }
    c.fields[std::size_t(firstField)] = whole;
    c.fields[std::size_t(firstField + 1)] = street;
    c.fields[std::size_t(firstField + 2)] = city;
    c.fields[std::size_t(firstField + 3)] = state;
    c.fields[std::size_t(firstField + 4)] = code;
    c.fields[std::size_t(firstField + 5)] = country;
}

// Whether s holds "QUOTED-PRINTABLE" (case ignored) in a match that ends at or after from: a
// logical line that grows is searched only where the new part could complete a match.
bool HoldsQuotedPrintableFrom(const CString& s, int from)
{
    constexpr int kLength = 16;
    // A match of 16 characters that ends in the new part starts at most 15 before it: with from at
    // 40, the search begins at 25.
    const int start = from > kLength - 1 ? from - (kLength - 1) : 0;
    return Upper(s.Mid(start)).Find(u"QUOTED-PRINTABLE") >= 0;
}

// The logical lines of a card: folded lines joined, quoted-printable soft breaks joined. Each
// physical line is looked at once, so a card of many folded lines reads in linear time.
std::vector<CString> Unfold(const CString& text)
{
    std::vector<CString> lines;
    bool softBreak = false;
    bool quotedPrintable = false;
    const int n = text.GetLength();
    // i runs up to n itself, so that the end of the text closes the last line as a break would.
    for (int start = 0, i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\n' && text[i] != u'\r')
            continue;
        const std::u16string_view l = text.View().substr(std::size_t(start), std::size_t(i - start));
        if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
        const bool folded = !l.empty() && (l[0] == u' ' || l[0] == u'\t');
        // A folded line loses its one leading blank, but after a soft break the line is taken
        // whole, blank included: "la=" followed by " Kov" gives "la Kov". A blank at the start of
        // the very first line joins nothing.
        if (!lines.empty() && (softBreak || folded)) {
            CString& last = lines.back();
            const int before = last.GetLength();
            last += CString(softBreak ? l : l.substr(1));
            quotedPrintable = quotedPrintable || HoldsQuotedPrintableFrom(last, before);
        } else {
            lines.emplace_back(l);
            quotedPrintable = HoldsQuotedPrintableFrom(lines.back(), 0);
        }
        CString& last = lines.back();
        // Only a line marked quoted-printable has soft breaks; elsewhere a final "=" belongs to
        // the value, as in base64 text.
        softBreak = quotedPrintable && last.GetLength() > 0 && last[last.GetLength() - 1] == u'=';
        if (softBreak)
            last.Delete(last.GetLength() - 1);
    }
    return lines;
}

} // namespace

std::optional<Contact> ParseVCard(const CString& card)
{
    std::vector<Property> props;
    bool begun = false, ended = false;
    for (const CString& line : Unfold(card)) {
        Property p;
        if (!ParseLine(line, p))
            continue;
        if (p.name == u"BEGIN" && Upper(p.value).Trim() == u"VCARD") {
            begun = true;
            continue;
        }
        if (p.name == u"END" && Upper(p.value).Trim() == u"VCARD") {
            // An END ahead of any BEGIN gives no contact, since the loop stops here with ended
            // still false.
            ended = begun;
            break;
        }
        if (begun)
            props.push_back(std::move(p));
    }
    if (!begun || !ended)
        return std::nullopt;
    Contact c;
    // These point into props, which must not change from here on.
    const Property* mailing = nullptr;
    const Property* firstAdr = nullptr;
    std::vector<CString> mails, prefMails;
    for (const Property& p : props) {
        if (p.name == u"FN") {
            SetOnce(c, kFieldFullName, Unescape(p.value));
        } else if (p.name == u"N") {
            // vCard order: family name, given name, middle names, prefixes, suffixes.
            const auto parts = SplitUnescaped(p.value, u';', false);
            SetOnce(c, 5, Component(parts, 0));
            SetOnce(c, 2, Component(parts, 1));
            SetOnce(c, 4, Component(parts, 2));
            SetOnce(c, kFieldTitle, Component(parts, 3));
            SetOnce(c, 7, Component(parts, 4));
        } else if (p.name == u"ORG") {
            const auto parts = SplitUnescaped(p.value, u';', false);
            SetOnce(c, kFieldCompanyName, Component(parts, 0));
            SetOnce(c, 11, Component(parts, 1));
        } else if (p.name == u"TITLE") {
            SetOnce(c, 8, Unescape(p.value));
        } else if (p.name == u"ADR") {
            // With both types home wins; an address with neither goes to the slot that starts at
            // 35.
            PutAddress(c, Has(p, u"home") ? 19 : Has(p, u"work") ? 27 : 35, p);
            if (!firstAdr)
                firstAdr = &p;
            if (p.pref && !mailing)
                mailing = &p;
        } else if (p.name == u"TEL") {
            const CString value = WithoutScheme(Unescape(p.value), u"tel:");
            const bool fax = Has(p, u"fax");
            // 41 takes a number with none of the types tested below. The cell test comes first, so
            // a cell number also marked work goes to 47.
            int field = 41;
            if (Has(p, u"cell"))
                field = 47;
            else if (Has(p, u"home"))
                field = fax ? 26 : 25;
            else if (Has(p, u"work"))
                field = fax ? 34 : 33;
            else if (fax)
                field = 42;
            SetOnce(c, field, value);
        } else if (p.name == u"EMAIL") {
            (p.pref ? prefMails : mails).push_back(WithoutScheme(Unescape(p.value), u"mailto:"));
        } else if (p.name == u"URL") {
            SetOnce(c, 46, Unescape(p.value));
        }
    }
    // The preferred address is the mailing address; without one the first address is.
    if (const Property* m = mailing ? mailing : firstAdr)
        PutAddress(c, 13, *m);
    // Preferred addresses go ahead of the others, each group in card order, and three are kept:
    // first, pref (preferred), third, fourth becomes pref, first, third.
    prefMails.insert(prefMails.end(), mails.begin(), mails.end());
    for (std::size_t i = 0; i < prefMails.size() && i < 3; ++i)
        c.fields[43 + i] = prefMails[i];
    return c;
}

std::vector<Contact> ParseVCards(const CString& text, std::size_t maxUnits)
{
    std::vector<Contact> out;
    if (std::size_t(text.GetLength()) > maxUnits)
        return out;
    // Used for finding only; the card is cut from text, which keeps its case. The positions fit
    // both as long as upper-casing keeps the length.
    const CString upper = Upper(text);
    int from = 0;
    for (;;) {
        const int begin = upper.Find(u"BEGIN:VCARD", from);
        if (begin < 0)
            break;
        const int end = upper.Find(u"END:VCARD", begin);
        if (end < 0)
            break;
        // 9 is the length of "END:VCARD". A card that does not parse is left out and the search
        // goes on behind it.
        if (auto c = ParseVCard(text.Mid(begin, end + 9 - begin)))
            out.push_back(std::move(*c));
        from = end + 9;
    }
    return out;
}

} // namespace vx::addin
