// Style state, cascade, presentational tags and the CSS of the HTML import.
#include "vx/base/types.h"
#include "vx/view/htmlimport.h"
#include "htmltext.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

using namespace htmltext;

str UpTrim(sv s) { return Upper(Trim(s)); }

// Both sides are upper-cased, so either may come in any case. The size test comes first and spares
// the two copies when the lengths differ.
bool EqualNoCase(sv a, sv b) { return a.size() == b.size() && Upper(a) == Upper(b); }

struct Keyword {
    const char16_t* name;
    int value;
};

// A keyword property: the value of the word named, the field left alone for any other word.
void SetKeyword(int& field, sv v, std::initializer_list<Keyword> words)
{
    // The comparison is exact and the words in the lists are upper case, so callers upper-case the
    // value first. An absent attribute arrives as an empty string, matches no word and leaves the
    // field as it was.
    for (const Keyword& w : words)
        if (v == w.name) {
            field = w.value;
            return;
        }
}

std::vector<str> SplitBlanks(sv s)
{
    std::vector<str> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        size_t j = i;
        while (j < s.size() && !IsBlank(s[j]))
            ++j;
        // Trailing blanks leave j equal to i at the end of the text; the test keeps that empty
        // piece out of the result. Input that is empty or all blanks gives an empty vector.
        if (j > i)
            out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Red sits in the low byte and blue in the third, so pure blue, Rgb(0, 0, 255), is 0xFF0000.
constexpr COLORREF Rgb(int r, int g, int b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }

// Unit suffixes shared by every context, then the context's keywords.
const std::vector<str>& LengthEntries(int context)
{
    // The position in the list plus one is the unit code that ParseCssLength returns: MM is 1 and
    // % is 9. The order therefore has to agree with the VX_UNIT constants, and keywords start at
    // 10 in every context.
    static const std::vector<str> units = {u"MM", u"CM", u"IN", u"PT", u"PC", u"EM", u"EX", u"PX", u"%"};
    // One row per context, as the callers here number them: 0 font size, 1 background position, 2
    // line height, 3 margin, 4 padding, 5 width and height, 6 border width, 7 the size attributes
    // of a table tag. Reordering the first row would break the kXXSmall to kLarger codes.
    static const std::vector<std::vector<str>> keywords = {
        {u"XX-SMALL", u"X-SMALL", u"SMALL", u"MEDIUM", u"XX-LARGE", u"X-LARGE", u"LARGE", u"SMALLER", u"LARGER"},
        {u"TOP", u"CENTER", u"BOTTOM", u"LEFT", u"RIGHT"},
        {u"NORMAL"},
        {u"AUTO"},
        {u"AUTO"},
        {u"AUTO"},
        {u"THIN", u"MEDIUM", u"THICK"},
        {u"NORMAL"},
    };
    // Filled completely by the first call and not grown afterwards, so the references handed out
    // stay valid.
    static std::vector<std::vector<str>> all;
    if (all.empty())
        for (const auto& k : keywords) {
            std::vector<str> e = units;
            e.insert(e.end(), k.begin(), k.end());
            all.push_back(std::move(e));
        }
    return all[size_t(std::clamp(context, 0, 7))];
}

// Keyword unit codes of the font-size context.
constexpr int kXXSmall = 10, kXSmall = 11, kSmall = 12, kMedium = 13, kXXLarge = 14, kXLarge = 15, kLarge = 16,
              kSmaller = 17, kLarger = 18;

// Turns a CSS size into the state's font size. Absolute keywords scale from the base size index,
// while em, ex, % and the words SMALLER and LARGER scale from the size in force, so the result
// depends on what was applied before. A value that does not parse changes nothing.
void SetFontSize(CHtmlAttribute& s, sv value)
{
    const HtmlLength l = ParseCssLength(value, 0);
    if (l.unit == VX_UNIT_NONE)
        return;
    const double cur = s.fontSize.value;
    // The size that MEDIUM stands for. With a base index of 3 it is 5.1, which makes LARGE 6.12
    // and X-LARGE 7.344; the keyword factors are powers of 1.2, from 1.2 to the minus third for
    // XX-SMALL up to 1.2 cubed for XX-LARGE.
    const double base = s.baseSizeIndex * 1.7;
    double pt = 0;
    switch (l.unit) {
    case VX_UNIT_MM: pt = l.value * 2.83; break;
    case VX_UNIT_CM: pt = l.value * 28.3; break;
    case VX_UNIT_IN: pt = l.value * 72; break;
    case VX_UNIT_PT: pt = l.value * 0.5; break;
    case VX_UNIT_PC: pt = l.value * 12; break;
    case VX_UNIT_PX: pt = l.value * 0.5; break;
    case VX_UNIT_EM: pt = l.value * cur; break;
    case VX_UNIT_EX: pt = l.value * cur / 2; break;
    case VX_UNIT_PERCENT: pt = l.value * cur / 100; break;
    case kXXSmall: pt = base * 0.5787037; break;
    case kXSmall: pt = base * 0.6944444; break;
    case kSmall: pt = base * 0.8333333; break;
    case kMedium: pt = base; break;
    case kLarge: pt = base * 1.2; break;
    case kXLarge: pt = base * 1.44; break;
    case kXXLarge: pt = base * 1.728; break;
    // One step down or up is a factor of 1.44, and 0.6944444 is its inverse, so SMALLER followed
    // by LARGER comes back to the starting size apart from rounding.
    case kSmaller: pt = cur * 0.6944444; break;
    case kLarger: pt = cur * 1.44; break;
    default: return;
    }
    // A size given in px keeps the px unit; the other units and the keywords are stored as points,
    // because they have been converted above.
    s.fontSize = {pt, l.unit == VX_UNIT_PX ? VX_UNIT_PX : VX_UNIT_PT};
}

void SetBold(CHtmlAttribute& s, sv value)
{
    const str v = UpTrim(value);
    // atoi yields 0 for a word, so NORMAL and LIGHTER fail the numeric test and reach the second
    // branch. A weight of 700 is over 400 and turns bold on.
    if (v == u"BOLD" || v == u"BOLDER" || (!v.empty() && std::atoi(Narrow(v).c_str()) > 400))
        s.bold = 1;
    else if (v == u"NORMAL" || v == u"LIGHTER")
        s.bold = 0;
}

void SetItalic(CHtmlAttribute& s, sv value)
{
    const str v = UpTrim(value);
    if (v == u"ITALIC" || v == u"OBLIQUE")
        s.italic = 1;
    else if (v == u"NORMAL")
        s.italic = 0;
}

int BorderStyleOf(const str& v)
{
    // The code is the position plus one, SOLID being 1 and OUTSET 6, which leaves 0 free to mean
    // that no style of this list was named.
    static const char16_t* names[] = {u"SOLID", u"DOUBLE", u"GROOVE", u"RIDGE", u"INSET", u"OUTSET"};
    for (int i = 0; i < 6; ++i)
        if (v == names[i])
            return i + 1;
    return 0;
}

bool IsBorderStyleWord(const str& v)
{
    // The last four words have the code 0 in BorderStyleOf, so they need naming here. Without them
    // BorderSide would not see NONE as a style, and the word could not switch off a border set
    // earlier.
    return BorderStyleOf(v) || v == u"NONE" || v == u"DOTTED" || v == u"DASHED" || v == u"HIDDEN";
}

bool IsColorWord(const str& v)
{
    static const char16_t* names[] = {u"AQUA", u"BLACK", u"BLUE", u"FUCHSIA", u"GRAY", u"GREEN", u"LIME", u"MAROON",
                                      u"NAVY", u"OLIVE", u"PURPLE", u"RED", u"SILVER", u"TEAL", u"WHITE", u"YELLOW"};
    if (!v.empty() && v[0] == u'#')
        return true;
    // Comparing from position 0 is valid for strings shorter than three characters too; they
    // simply come out unequal.
    if (v.compare(0, 3, u"RGB") == 0)
        return true;
    return std::find(std::begin(names), std::end(names), v) != std::end(names);
}

// One to four values onto the four sides, as CSS 1 has it.
template <typename F>
void FourSides(sv value, F set)
{
    // Side numbers run 0 top, 1 right, 2 bottom, 3 left, the same order as the property codes.
    // "1px 2px 3px" gives top 1, right and left 2, bottom 3. With no value or more than four, set
    // is not called and the sides keep what they had.
    const std::vector<str> w = SplitBlanks(value);
    switch (w.size()) {
    case 1: for (int i = 0; i < 4; ++i) set(i, w[0]); break;
    case 2: set(0, w[0]), set(2, w[0]), set(1, w[1]), set(3, w[1]); break;
    case 3: set(0, w[0]), set(1, w[1]), set(3, w[1]), set(2, w[2]); break;
    case 4: for (int i = 0; i < 4; ++i) set(i, w[size_t(i)]); break;
    default: break;
    }
}

void BorderSide(CHtmlAttribute& s, int side, sv value)
{
    // The words may come in any order, since each is recognised by its form: style, then colour,
    // then length. A part that is not named keeps its earlier value. The style and width belong to
    // the given side, but the state has one border colour, so a colour on one side changes it for
    // the whole box.
    for (const str& w : SplitBlanks(Upper(value))) {
        if (IsBorderStyleWord(w))
            s.borderStyle[side] = BorderStyleOf(w);
        else if (IsColorWord(w))
            s.borderColor = ParseHtmlColor(w);
        else if (const HtmlLength l = ParseCssLength(w, 6); l.unit != VX_UNIT_NONE)
            s.borderWidth[side] = l;
    }
}

// The result is the position in the list, and 1 for an unknown word. The optional flag lets a
// caller tell a real DISK from that fallback, which the LIST-STYLE shorthand needs in order to
// pass over words that are not styles.
int ListStyleOf(const str& v, bool* known = nullptr)
{
    static const char16_t* names[] = {u"NONE", u"DISK", u"CIRCLE", u"SQUARE", u"DECIMAL",
                                      u"LOWER-ROMAN", u"UPPER-ROMAN", u"LOWER-ALPHA", u"UPPER-ALPHA"};
    for (int i = 0; i < 9; ++i)
        if (v == names[i]) {
            if (known)
                *known = true;
            return i;
        }
    if (known)
        *known = false;
    return 1;
}

// "1" decimal, "i" lower-roman, "I" upper-roman, "a" lower-alpha, "A" upper-alpha.
int ListTypeOf(const str& v)
{
    // The codes are the positions in the list of ListStyleOf, where LOWER-ROMAN is 5 and
    // UPPER-ALPHA is 8. Case carries the meaning here, so the value must not be upper-cased on the
    // way in.
    if (v == u"i")
        return 5;
    if (v == u"I")
        return 6;
    if (v == u"a")
        return 7;
    if (v == u"A")
        return 8;
    return 4;
}

// A FONT or BASEFONT SIZE: the new index, or 0 when the value does not count.
int FontSizeIndexOf(const str& v, int base)
{
    // Takes one or two characters ending in a digit from 1 to 7, which is enough for a plain index
    // or a signed step.
    if (v.empty() || v.size() >= 3 || v.back() < u'1' || v.back() > u'7')
        return 0;
    const int n = v.back() - u'0';
    int index = n;
    if (v[0] == u'-')
        index = base - n;
    else if (v[0] == u'+')
        index = base + n;
    // Signed values are steps from the base. With a base of 3, "+2" gives 5 and "-1" gives 2,
    // while "+7" reaches 10 and is held at 7. The lower bound of 1 keeps the result apart from the
    // 0 that means no usable value.
    return std::clamp(index, 1, 7);
}

} // namespace

// Picks the n-th name of the comma-separated list, counting from 1, without double quotes and
// outer blanks. For the list Arial, "Times New Roman" a call with 2 gives Times New Roman. Past
// the end of the list, or for n below 1, the result is empty.
std::u16string HtmlStyle::Family(int n) const
{
    size_t start = 0;
    for (int i = 1;; ++i) {
        const size_t comma = families.find(u',', start);
        if (i == n) {
            str f = families.substr(start, comma == str::npos ? str::npos : comma - start);
            f.erase(std::remove(f.begin(), f.end(), u'"'), f.end());
            return Trim(f);
        }
        if (comma == str::npos)
            return {};
        start = comma + 1;
    }
}

// Indexes outside 1 to 7 are pulled to the nearest end, so any int may be passed; index 3 gives
// 5.5.
double FontSizeOfIndex(int index)
{
    // Index 7 is 9.5 points, one step above 6, like the others.
    static const double sizes[] = {3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5};
    return sizes[std::clamp(index, 1, 7) - 1];
}

// ---- CSS ----------------------------------------------------------------------------------

int CssPropertyCode(std::u16string_view name)
{
    // ApplyProperty takes these codes apart by arithmetic. In the groups starting at 31, 41, 51,
    // 55, 60 and 65 four consecutive codes stand for top, right, bottom and left, so they must
    // stay consecutive and in that order. A name that is not in the table gives 0, and
    // AddDeclarations drops such a declaration.
    static const struct {
        const char16_t* name;
        int code;
    } table[] = {
        {u"FONT-WEIGHT", 11}, {u"FONT-SIZE", 12}, {u"FONT-STYLE", 13}, {u"FONT-FAMILY", 14}, {u"FONT-VARIANT", 15},
        {u"FONT", 16}, {u"BACKGROUND-COLOR", 21}, {u"BACKGROUND-IMAGE", 22}, {u"BACKGROUND-POSITION", 23},
        {u"BACKGROUND-REPEAT", 24}, {u"BACKGROUND-ATTACHMENT", 25}, {u"BACKGROUND", 26}, {u"MARGIN-TOP", 31},
        {u"MARGIN-RIGHT", 32}, {u"MARGIN-BOTTOM", 33}, {u"MARGIN-LEFT", 34}, {u"MARGIN", 35},
        {u"PADDING-TOP", 41}, {u"PADDING-RIGHT", 42}, {u"PADDING-BOTTOM", 43}, {u"PADDING-LEFT", 44},
        {u"PADDING", 45}, {u"BORDER-TOP", 51}, {u"BORDER-RIGHT", 52}, {u"BORDER-BOTTOM", 53},
        {u"BORDER-LEFT", 54}, {u"BORDER-TOP-COLOR", 55}, {u"BORDER-RIGHT-COLOR", 56},
        {u"BORDER-BOTTOM-COLOR", 57}, {u"BORDER-LEFT-COLOR", 58}, {u"BORDER-COLOR", 59},
        {u"BORDER-TOP-STYLE", 60}, {u"BORDER-RIGHT-STYLE", 61}, {u"BORDER-BOTTOM-STYLE", 62},
        {u"BORDER-LEFT-STYLE", 63}, {u"BORDER-STYLE", 64}, {u"BORDER-TOP-WIDTH", 65},
        {u"BORDER-RIGHT-WIDTH", 66}, {u"BORDER-BOTTOM-WIDTH", 67}, {u"BORDER-LEFT-WIDTH", 68},
        {u"BORDER-WIDTH", 69}, {u"BORDER", 70}, {u"LIST-STYLE-TYPE", 81}, {u"LIST-STYLE-IMAGE", 82},
        {u"LIST-STYLE-POSITION", 83}, {u"LIST-STYLE", 84}, {u"TEXT-DECORATION", 91}, {u"TEXT-ALIGN", 92},
        {u"TEXT-TRANSFORM", 93}, {u"TEXT-INDENT", 94}, {u"LINE-HEIGHT", 101}, {u"COLOR", 102},
        {u"WIDTH", 103}, {u"HEIGHT", 104}, {u"FLOAT", 105}, {u"CLEAR", 106}, {u"VERTICAL-ALIGN", 107},
        {u"LETTER-SPACING", 108}, {u"WORD-SPACING", 109}, {u"WHITE-SPACE", 110}, {u"DISPLAY", 111},
    };
    const str up = UpTrim(name);
    for (const auto& e : table)
        if (up == e.name)
            return e.code;
    return 0;
}

namespace {

// The pieces between separators, an empty one after a trailing separator included.
std::vector<sv> SplitAt(sv text, char16_t separator)
{
    // The pieces are views into the text, so the caller has to keep that text alive while it uses
    // them.
    std::vector<sv> out;
    size_t i = 0;
    // The test includes i equal to the size, which is how the empty piece after a trailing
    // separator comes about. It also makes an empty text give one empty piece, so a rule without a
    // selector is filed under the empty name.
    while (i <= text.size()) {
        size_t end = text.find(separator, i);
        if (end == sv::npos)
            end = text.size();
        out.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

// Declarations of one rule body into a selector.
void AddDeclarations(CCssSelector& sel, sv body, const str& cls, const str& id)
{
    for (const sv part : SplitAt(body, u';')) {
        const str decl = Trim(part);
        // The first colon divides name from value, so further colons inside the value, as in an
        // address, stay part of it. A piece without a colon, such as the empty one after a final
        // semicolon, is passed over.
        const size_t colon = decl.find(u':');
        if (colon == str::npos)
            continue;
        const int code = CssPropertyCode(sv(decl).substr(0, colon));
        if (!code)
            continue;
        // The value keeps its case because family names and image paths are used as written;
        // ApplyProperty makes its own upper-case copy for keywords.
        CCssProperty p{code, Trim(sv(decl).substr(colon + 1)), cls, id};
        auto& props = sel.properties;
        if (cls.empty() && id.empty()) {
            // Unqualified declarations stay before qualified ones.
            auto first = std::find_if(props.begin(), props.end(),
                                      [](const CCssProperty& q) { return q.cls.empty() && q.id.empty(); });
            props.insert(first == props.end() ? props.begin() : first + 1, std::move(p));
        } else {
            // ApplySelector walks the list from the front, so a value tied to a class or id lands
            // after the unqualified ones and overrides them.
            props.push_back(std::move(p));
        }
    }
}

str CollapseBlanks(str s)
{
    // Line breaks and tabs become blanks before trimming and squeezing, so a selector spread over
    // two lines gets the same name as one written with a single blank.
    for (char16_t& c : s)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    s = Trim(s);
    str out;
    for (char16_t c : s)
        if (!(c == u' ' && !out.empty() && out.back() == u' '))
            out.push_back(c);
    return out;
}

} // namespace

// Reads blocks of the form selectors { declarations } and adds them to the sheet, which may
// already hold rules. Parsing ends at the first block that is not closed or has another block
// inside; what was read before it stays in the sheet.
void ParseStyleSheet(CCssStyleSheet& sheet, std::u16string_view text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find(u'{', pos);
        if (open == sv::npos)
            return;
        const size_t close = text.find(u'}', open + 1);
        const size_t nested = text.find(u'{', open + 1);
        // A second opening brace before the closing one means nested rules, as in an @media block.
        // The scan stops there rather than take the inner selector for a declaration.
        if (close == sv::npos || (nested != sv::npos && nested < close))
            return;
        // This copy has to be a named variable, because the pieces in the loop below are views
        // into it.
        const str selectors = Trim(text.substr(pos, open - pos));
        const sv body = text.substr(open + 1, close - open - 1);
        pos = close + 1;
        for (const sv part : SplitAt(selectors, u',')) {
            const str piece = CollapseBlanks(str(part));
            // "P.note" becomes name P with class note, "#top" an empty name with id top, and "P" a
            // name alone. The empty name is what ApplyTag looks up for rules that are not tied to
            // a tag.
            str name = piece, cls, id;
            if (const size_t dot = piece.find(u'.'); dot != str::npos) {
                name = piece.substr(0, dot);
                cls = piece.substr(dot + 1);
            } else if (const size_t hash = piece.find(u'#'); hash != str::npos) {
                name = piece.substr(0, hash);
                id = piece.substr(hash + 1);
            }
            auto it = std::find_if(sheet.selectors.begin(), sheet.selectors.end(),
                                   [&](const CCssSelector& x) { return EqualNoCase(x.name, name); });
            // Rules for the same name gather in one selector, whatever the case of the name, so
            // FindSelector can stop at its first hit.
            if (it == sheet.selectors.end()) {
                sheet.selectors.push_back(CCssSelector{name, {}});
                // push_back may move the vector's storage and invalidate the old iterator, so it
                // is taken again from the end.
                it = sheet.selectors.end() - 1;
            }
            AddDeclarations(*it, body, cls, id);
        }
    }
}

// The pointer leads into the sheet's vector and holds until selectors are added; null means there
// is no such name. An empty name is a valid request and finds the rules without a tag.
const CCssSelector* FindSelector(const CCssStyleSheet& sheet, std::u16string_view name)
{
    for (const CCssSelector& s : sheet.selectors)
        if (EqualNoCase(s.name, name))
            return &s;
    return nullptr;
}

// Applies the properties whose class and id both fit and returns how many there were. An empty
// class or id on a property sets no condition, so unqualified properties apply to any element of
// that name.
int ApplySelector(CHtmlAttribute& state, const CCssSelector& selector, std::u16string_view cls, std::u16string_view id)
{
    int n = 0;
    for (const CCssProperty& p : selector.properties) {
        if (!p.cls.empty() && !EqualNoCase(p.cls, cls))
            continue;
        if (!p.id.empty() && !EqualNoCase(p.id, id))
            continue;
        ApplyProperty(state, p.code, p.value);
        ++n;
    }
    return n;
}

// Returns the number with its unit code, or a keyword code with the number 0. VX_UNIT_NONE with -1
// reports text that is no length in this context; callers test the unit before they store
// anything.
HtmlLength ParseCssLength(std::u16string_view text, int context)
{
    const str t = UpTrim(text);
    // A bare zero needs no unit and is accepted in any context.
    if (t == u"0")
        return {0, VX_UNIT_PT};
    const std::vector<str>& entries = LengthEntries(context);
    // Matches the end of the text, going through the list backwards so that keywords are tried
    // before units. "12PX" matches the PX entry, and what stands before it is read as 12.
    for (size_t k = entries.size(); k-- > 0;) {
        const str& e = entries[k];
        if (t.size() < e.size() || t.compare(t.size() - e.size(), e.size(), e) != 0)
            continue;
        // X-LARGE also ends in LARGE, which is tried earlier. For text that starts with X a
        // partial match is refused, so the search goes on until the whole word fits.
        if (!t.empty() && t[0] == u'X' && t != e)
            continue;
        const int unit = int(k) + 1;
        // From 10 upward the code is a keyword of the context and there is no number to read.
        if (unit >= 10)
            return {0, unit};
        const std::string number = Narrow(Trim(sv(t).substr(0, t.size() - e.size())));
        return {std::strtod(number.c_str(), nullptr), unit};
    }
    // Table size attributes are written as plain numbers, so "200" means 200 px here. In the other
    // contexts a bare number other than 0 is not a length.
    if (context == 7)
        return {std::strtod(Narrow(t).c_str(), nullptr), VX_UNIT_PX};
    return {-1, VX_UNIT_NONE};
}

// Takes #RRGGBB, #RGB, RGB(...) and sixteen colour names in any case. Anything else gives 0, which
// is also black, so a caller that must tell the two apart has to check first, as BorderSide does
// with IsColorWord.
COLORREF ParseHtmlColor(std::u16string_view text)
{
    const str t = UpTrim(text);
    auto hex = [](char16_t c) {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    // Reads t without a bounds check, so the size has to be tested before the call, as both uses
    // do.
    auto allHex = [&](size_t from, size_t n) {
        for (size_t i = from; i < from + n; ++i)
            if (hex(t[i]) < 0)
                return false;
        return true;
    };
    if (!t.empty() && t[0] == u'#') {
        if (t.size() == 7 && allHex(1, 6))
            return Rgb(hex(t[1]) * 16 + hex(t[2]), hex(t[3]) * 16 + hex(t[4]), hex(t[5]) * 16 + hex(t[6]));
        // A single digit is doubled by the factor 17: in #F80 the F is 15 and gives 255, the 8
        // gives 136, the same colour as #FF8800.
        if (t.size() == 4 && allHex(1, 3))
            return Rgb(hex(t[1]) * 17, hex(t[2]) * 17, hex(t[3]) * 17);
        return 0;
    }
    if (t.compare(0, 3, u"RGB") == 0) {
        const size_t open = t.find(u'(');
        const size_t close = t.find(u')', open == str::npos ? 0 : open);
        if (open == str::npos)
            return 0;
        // A missing closing parenthesis is tolerated; the rest of the text then counts as the
        // list.
        str inner = t.substr(open + 1, close == str::npos ? str::npos : close - open - 1);
        long parts[3] = {0, 0, 0};
        // From the right: blue, green, red.
        for (int k = 2; k >= 0; --k) {
            const size_t comma = inner.rfind(u',');
            const str part = Trim(comma == str::npos ? sv(inner) : sv(inner).substr(comma + 1));
            if (part.find(u'%') != str::npos) {
                // Percentages are capped at 100 before scaling to 255, so 20% gives 51 and 150%
                // gives 255.
                const long pc = std::min<long>(100, std::strtol(Narrow(part).c_str(), nullptr, 10));
                parts[k] = MulDiv(int(pc), 255, 100);
            } else {
                parts[k] = std::strtol(Narrow(part).c_str(), nullptr, 0);
            }
            if (comma == str::npos)
                break;
            // Cuts off the part just read together with its comma, so the next rfind meets the
            // part to its left. If the commas run out early, the parts not reached stay 0.
            inner.resize(comma);
        }
        const unsigned long v = (unsigned long)parts[0] + ((unsigned long)parts[1] << 8) + ((unsigned long)parts[2] << 16);
        return COLORREF(v & 0xFFFFFF);
    }
    static const struct {
        const char16_t* name;
        COLORREF value;
    } names[] = {
        {u"AQUA", Rgb(0, 255, 255)}, {u"BLACK", Rgb(0, 0, 0)},      {u"BLUE", Rgb(0, 0, 255)},
        {u"FUCHSIA", Rgb(255, 0, 255)}, {u"GRAY", Rgb(128, 128, 128)}, {u"GREEN", Rgb(0, 128, 0)},
        {u"LIME", Rgb(0, 255, 0)},   {u"MAROON", Rgb(128, 0, 0)},  {u"NAVY", Rgb(0, 0, 128)},
        {u"OLIVE", Rgb(128, 128, 0)}, {u"PURPLE", Rgb(128, 0, 128)}, {u"RED", Rgb(255, 0, 0)},
        {u"SILVER", Rgb(192, 192, 192)}, {u"TEAL", Rgb(0, 128, 128)}, {u"WHITE", Rgb(255, 255, 255)},
        {u"YELLOW", Rgb(255, 255, 0)},
    };
    for (const auto& n : names)
        if (t == n.name)
            return n.value;
    return 0;
}

// Writes one property into the state. Shorthands reset their group or call back in with the codes
// of their single properties, so those rules stay in one place. The upper-case v serves keywords
// and lengths, the original value serves names and paths. Codes without a case are ignored.
void ApplyProperty(CHtmlAttribute& s, int code, std::u16string_view value)
{
    const str v = UpTrim(value);
    switch (code) {
    case 11: SetBold(s, v); break;
    case 12: SetFontSize(s, v); break;
    case 13: SetItalic(s, v); break;
    case 14: s.families = Trim(value); break;
    case 15: break;
    case 16: {
        const HtmlStyle initial;
        // The FONT shorthand replaces the whole group, so the parts it does not name go back to
        // their defaults instead of keeping what was inherited.
        s.italic = 0, s.bold = 0, s.fontSize = initial.fontSize, s.families.clear(), s.lineHeight = initial.lineHeight;
        for (const str& w : SplitBlanks(Trim(value))) {
            // Each word is sorted by its form, with weights tried before sizes. The digits-only
            // test keeps a size such as 120PX out of the weight branch, even though its number
            // lies between 100 and 900.
            const str u = Upper(w);
            if (u == u"ITALIC" || u == u"OBLIQUE")
                s.italic = 1;
            else if (u == u"SMALL-CAPS")
                ;
            else if (u == u"BOLD" || u == u"BOLDER" || u == u"LIGHTER" ||
                     (ToInt(u) >= 100 && ToInt(u) <= 900 && u.find_first_not_of(u"0123456789") == str::npos))
                SetBold(s, u);
            else if (const size_t slash = u.find(u'/');
                     ParseCssLength(slash == str::npos ? sv(u) : sv(u).substr(0, slash), 0).unit != VX_UNIT_NONE) {
                // In "12PT/14PT" the part before the slash is the font size and the part after it
                // the line height, which is parsed in the line-height context.
                SetFontSize(s, slash == str::npos ? sv(u) : sv(u).substr(0, slash));
                if (slash != str::npos)
                    s.lineHeight = ParseCssLength(sv(u).substr(slash + 1), 2);
            } else
                s.families = w;
        }
        break;
    }
    // TRANSPARENT is stored as 0xFFFFFFFF, which no colour can equal because ParseHtmlColor stays
    // within the low 24 bits.
    case 21: s.background = v == u"TRANSPARENT" ? COLORREF(0xFFFFFFFF) : ParseHtmlColor(v); break;
    case 22: {
        const str raw = Trim(value);
        // The search runs on an upper-case copy and the cut is made in the original, so url(a.png)
        // gives a.png with its case kept.
        const size_t at = Upper(raw).find(u"URL(");
        if (at != str::npos) {
            str img = raw.substr(at + 4);
            if (!img.empty() && img.back() == u')')
                img.pop_back();
            s.backgroundImage = img;
        }
        break;
    }
    case 24:
        SetKeyword(s.backgroundRepeat, v, {{u"REPEAT", 1}, {u"REPEAT-X", 2}, {u"REPEAT-Y", 3}, {u"NO-REPEAT", 0}});
        break;
    case 25: SetKeyword(s.backgroundAttachment, v, {{u"SCROLL", 0}, {u"FIXED", 1}}); break;
    case 23: {
        // The first word goes to slot 0 and the second to slot 1. A word that does not parse, or a
        // negative length, leaves its slot alone, and words after the second are not looked at.
        const std::vector<str> w = SplitBlanks(v);
        for (size_t i = 0; i < w.size() && i < 2; ++i)
            if (const HtmlLength l = ParseCssLength(w[i], 1); l.unit != VX_UNIT_NONE && l.value >= 0)
                s.backgroundPos[i] = l;
        break;
    }
    case 26: {
        const HtmlStyle initial;
        // As with FONT, the shorthand first puts the group back to its defaults, then the words
        // set what they name.
        s.background = initial.background, s.backgroundImage.clear(), s.backgroundRepeat = 1,
        s.backgroundAttachment = 0, s.backgroundPos[0] = s.backgroundPos[1] = HtmlLength{};
        const std::vector<str> raw = SplitBlanks(Trim(value));
        for (size_t i = 0; i < raw.size(); ++i) {
            const str u = Upper(raw[i]);
            if (u.find(u"URL") != str::npos)
                ApplyProperty(s, 22, raw[i]);
            else if (u == u"REPEAT" || u == u"REPEAT-X" || u == u"REPEAT-Y" || u == u"NO-REPEAT")
                ApplyProperty(s, 24, u);
            else if (u == u"SCROLL" || u == u"FIXED")
                ApplyProperty(s, 25, u);
            else if (IsColorWord(u) || u == u"TRANSPARENT")
                ApplyProperty(s, 21, u);
            else if (ParseCssLength(u, 1).unit != VX_UNIT_NONE) {
                str pos = u;
                // A neighbouring length is taken along, so that code 23 receives both at once. Two
                // separate calls would each write slot 0, and the second value would overwrite the
                // first: "10PX 20PX" has to arrive as a pair.
                if (i + 1 < raw.size() && ParseCssLength(raw[i + 1], 1).unit != VX_UNIT_NONE)
                    pos += u" " + Upper(raw[++i]);
                ApplyProperty(s, 23, pos);
            }
        }
        break;
    }
    case 31: case 32: case 33: case 34:
        // The code minus 31 is the side, so MARGIN-LEFT, 34, writes margin[3]. A value that does
        // not parse leaves the side alone.
        if (const HtmlLength l = ParseCssLength(v, 3); l.unit != VX_UNIT_NONE)
            s.margin[code - 31] = l;
        break;
    // Each side goes through its own code, so a word that is no length leaves just that side
    // unchanged.
    case 35: FourSides(v, [&](int i, const str& w) { ApplyProperty(s, 31 + i, w); }); break;
    case 41: case 42: case 43: case 44:
        if (const HtmlLength l = ParseCssLength(v, 4); l.unit != VX_UNIT_NONE)
            s.padding[code - 41] = l;
        break;
    case 45: FourSides(v, [&](int i, const str& w) { ApplyProperty(s, 41 + i, w); }); break;
    case 51: case 52: case 53: case 54: BorderSide(s, code - 51, v); break;
    case 55: case 56: case 57: case 58: case 59: {
        // The five colour properties share one field, so the first word decides the colour for all
        // four sides.
        const std::vector<str> w = SplitBlanks(v);
        if (!w.empty())
            s.borderColor = ParseHtmlColor(w[0]);
        break;
    }
    case 60: case 61: case 62: case 63: s.borderStyle[code - 60] = BorderStyleOf(v); break;
    case 64: FourSides(v, [&](int i, const str& w) { s.borderStyle[i] = BorderStyleOf(w); }); break;
    case 65: case 66: case 67: case 68:
        if (const HtmlLength l = ParseCssLength(v, 6); l.unit != VX_UNIT_NONE)
            s.borderWidth[code - 65] = l;
        break;
    case 69: FourSides(v, [&](int i, const str& w) { ApplyProperty(s, 65 + i, w); }); break;
    case 70: for (int i = 0; i < 4; ++i) BorderSide(s, i, v); break;
    case 81: s.listStyle = ListStyleOf(v); break;
    case 84:
        for (const str& w : SplitBlanks(v)) {
            bool known = false;
            // LIST-STYLE may also hold an image or a position. Those words are not known styles,
            // and without the flag they would reset the style to the fallback value 1.
            const int style = ListStyleOf(w, &known);
            if (known)
                s.listStyle = style;
        }
        break;
    case 91:
        SetKeyword(s.decoration, v,
                   {{u"UNDERLINE", 1}, {u"LINE-THROUGH", 2}, {u"OVERLINE", 3}, {u"BLINK", 4}, {u"NONE", 0}});
        break;
    case 92: SetKeyword(s.align, v, {{u"LEFT", 0}, {u"CENTER", 2}, {u"RIGHT", 1}, {u"JUSTIFY", 3}}); break;
    case 93:
        SetKeyword(s.transform, v, {{u"CAPITALIZE", 1}, {u"UPPERCASE", 2}, {u"LOWERCASE", 3}, {u"NONE", 0}});
        break;
    case 101:
        if (const HtmlLength l = ParseCssLength(v, 2); l.unit != VX_UNIT_NONE)
            s.lineHeight = l;
        break;
    case 102: s.color = ParseHtmlColor(v); break;
    case 103: case 104:
        if (const HtmlLength l = ParseCssLength(v, 5); l.unit != VX_UNIT_NONE)
            (code == 103 ? s.width : s.height) = l;
        break;
    case 105: SetKeyword(s.floatSide, v, {{u"LEFT", 1}, {u"RIGHT", 2}, {u"NONE", 0}}); break;
    case 106:
        // CLEAR cancels the float if it is on the side named or if BOTH is given; a float on the
        // other side stays.
        if ((v == u"LEFT" && s.floatSide == 1) || (v == u"RIGHT" && s.floatSide == 2) || v == u"BOTH")
            s.floatSide = 0;
        break;
    case 107:
        // ApplyTag uses the same numbers for the SUP and SUB tags and for VALIGN, so a change here
        // has to be made there as well.
        SetKeyword(s.valign, v,
                   {{u"BASELINE", 0}, {u"SUPER", 1}, {u"SUB", 2}, {u"TOP", 3}, {u"BOTTOM", 4}, {u"MIDDLE", 5}});
        break;
    case 110: SetKeyword(s.pre, v, {{u"PRE", 1}, {u"NORMAL", 0}}); break;
    default: break;
    }
}

// ---- tags ---------------------------------------------------------------------------------

int HtmlTagCode(std::u16string_view tagText)
{
    // The codes must agree with the VX_TAG constants that the switches below test. ApplyTag also
    // relies on their range: its default branch reads ALIGN and VALIGN for codes from 0x4000
    // upward.
    static const struct {
        const char16_t* name;
        int code;
    } table[] = {
        {u"A", 1}, {u"B", 2}, {u"I", 3}, {u"S", 4}, {u"U", 5}, {u"TT", 6}, {u"H1", 7}, {u"H2", 8}, {u"H3", 9},
        {u"H4", 10}, {u"H5", 11}, {u"H6", 12}, {u"EM", 13}, {u"TH", 14}, {u"SUB", 15}, {u"SUP", 16},
        {u"DFN", 17}, {u"BIG", 18}, {u"VAR", 19}, {u"KBD", 20}, {u"CODE", 21}, {u"FONT", 22}, {u"CITE", 23},
        {u"SMALL", 24}, {u"BLINK", 25}, {u"CENTER", 26}, {u"STRONG", 27}, {u"ADDRESS", 28},
        {u"BASEFONT", 29}, {u"PRE", 30}, {u"BODY", 31}, {u"LI", 32}, {u"OL", 33}, {u"UL", 34}, {u"SAMP", 35},
        {u"TEXTAREA", 36}, {u"BR", 0x4001}, {u"META", 0x4002}, {u"HEAD", 0x4003}, {u"HTML", 0x4004},
        {u"SCRIPT", 0x4005}, {u"TITLE", 0x4006}, {u"P", 0x4008}, {u"DD", 0x4009}, {u"DL", 0x400A},
        {u"DT", 0x400B}, {u"HR", 0x400C}, {u"TD", 0x400D}, {u"TR", 0x400E}, {u"DIV", 0x400F}, {u"IMG", 0x4010},
        {u"DIR", 0x4011}, {u"SPAN", 0x4012}, {u"FORM", 0x4013}, {u"LINK", 0x4014}, {u"MENU", 0x4015},
        {u"INPUT", 0x4016}, {u"TABLE", 0x4017}, {u"STYLE", 0x4018}, {u"CAPTION", 0x4019},
        {u"MARQUEE", 0x401A}, {u"BLOCKQUOTE", 0x401C}, {u"BASE", 0x401D}, {u"SELECT", 0x401E},
        {u"OPTION", 0x401F},
    };
    // The tag name is the first word of the text, ended by a blank; the attributes after it play
    // no part.
    size_t i = 0;
    while (i < tagText.size() && tagText[i] == u' ')
        ++i;
    size_t j = i;
    while (j < tagText.size() && tagText[j] != u' ')
        ++j;
    sv word = tagText.substr(i, j - i);
    int end = 0;
    // A leading slash marks a closing tag. Its code is that of the opening tag with VX_TAG_END
    // added, so "/P" is 0x4008 with that bit set. An unknown name gives 0 with or without the
    // slash.
    if (!word.empty() && word[0] == u'/') {
        end = VX_TAG_END;
        word.remove_prefix(1);
    }
    const str up = Upper(word);
    for (const auto& e : table)
        if (up == e.name)
            return e.code | end;
    return 0;
}

bool IsHtmlBoxTag(int code)
{
    // The end bit is masked out, so an opening tag and its closing tag get the same answer.
    switch (code & ~VX_TAG_END) {
    case VX_TAG_P: case VX_TAG_DIV: case VX_TAG_H1: case VX_TAG_H2: case VX_TAG_H3: case VX_TAG_H4:
    case VX_TAG_H5: case VX_TAG_H6: case VX_TAG_BLOCKQUOTE: case VX_TAG_PRE: case VX_TAG_MARQUEE:
    case VX_TAG_CENTER: case VX_TAG_BODY: case VX_TAG_FORM:
        return true;
    default: return false;
    }
}

bool IsParagraphClosingTag(int code)
{
    switch (code & ~VX_TAG_END) {
    case VX_TAG_P: case VX_TAG_TABLE: case VX_TAG_DIV: case VX_TAG_H1: case VX_TAG_H2: case VX_TAG_H3:
    case VX_TAG_UL: case VX_TAG_OL: case VX_TAG_H4: case VX_TAG_H5: case VX_TAG_H6: case VX_TAG_HR:
    case VX_TAG_DL: case VX_TAG_TR: case VX_TAG_TD: case VX_TAG_BLOCKQUOTE: case VX_TAG_MENU:
    case VX_TAG_DIR: case VX_TAG_BODY: case VX_TAG_DT: case VX_TAG_DD: case VX_TAG_HTML: case VX_TAG_CENTER:
        return true;
    default: return false;
    }
}

// Finds the value of an attribute in the text of a tag, whatever the case of the name. The search
// runs on an upper-case copy and the value is cut from the original at the same positions, so its
// case survives. The result is empty both for a missing attribute and for an empty one.
std::u16string GetHtmlAttribute(std::u16string_view tagText, std::u16string_view name)
{
    str text(tagText);
    // An unquoted value ends at a blank, so a line break between attributes has to become one.
    for (size_t p; (p = text.find(u"\r\n")) != str::npos;)
        text.replace(p, 2, u" ");
    const str up = Upper(text);
    const str key = Upper(name);
    if (key.empty())
        return {};
    size_t from = 0;
    while (from < up.size()) {
        const size_t hit = up.find(key, from);
        if (hit == str::npos)
            return {};
        // An odd number of quotes before the hit means it lies inside a quoted value. In A
        // TITLE="HREF" HREF="x" the first HREF has one quote before it, so the search resumes
        // after the closing quote and finds the real attribute, which has two.
        const size_t quotes = size_t(std::count(up.begin(), up.begin() + long(hit), u'"'));
        if (quotes % 2) {
            const size_t close = up.find(u'"', hit);
            if (close == str::npos)
                return {};
            from = close + 1;
            continue;
        }
        size_t before = hit;
        while (before > 0 && (up[before - 1] == u' ' || up[before - 1] == u'\t'))
            --before;
        // A hit right after an equals sign is an unquoted value that happens to be the name, as
        // the first TYPE in NAME=TYPE TYPE=TEXT, so the search moves on.
        if (before > 0 && up[before - 1] == u'=') {
            from = hit + key.size();
            continue;
        }
        size_t after = hit + key.size();
        while (after < up.size() && (up[after] == u' ' || up[after] == u'\t'))
            ++after;
        if (after >= up.size() || up[after] != u'=')
            return {};
        ++after;
        while (after < up.size() && (up[after] == u' ' || up[after] == u'\t'))
            ++after;
        size_t end;
        // A quoted value runs to the next quote and may hold blanks, an unquoted one stops at the
        // first blank. If the end mark is missing, the value takes the rest of the tag.
        if (after < up.size() && up[after] == u'"') {
            ++after;
            end = up.find(u'"', after);
        } else {
            end = up.find(u' ', after);
        }
        if (end == str::npos)
            end = up.size();
        return Trim(sv(text).substr(after, end - after));
    }
    return {};
}

std::u16string DecodeHtmlEntities(std::u16string run)
{
    static const struct {
        const char16_t* name;
        const char16_t* text;
    } entities[] = {{u"&lt;", u"<"}, {u"&gt;", u">"}, {u"&amp;", u"&"}, {u"&quot;", u"\""}, {u"&nbsp;", u" "}};
    for (const auto& e : entities) {
        const str name(e.name);
        for (size_t p = 0; (p = run.find(name, p)) != str::npos;) {
            run.replace(p, name.size(), e.text);
            // Steps over the one character just written, so a new ampersand does not start another
            // match in the same pass: "&amp;amp;" comes out as "&amp;".
            p += 1;
        }
    }
    return run;
}

// Undoes the last n calls of ApplyTag, each of which saves one style. If n is larger than the
// number saved, the loop ends with the outermost style in force, so surplus closing tags do no
// harm.
void PopStates(CHtmlAttribute& state, int n)
{
    for (; n > 0 && !state.saved.empty(); --n) {
        // The list is held in a local while the style is overwritten, then put back one entry
        // shorter.
        std::vector<HtmlStyle> saved = std::move(state.saved);
        static_cast<HtmlStyle&>(state) = saved.back();
        saved.pop_back();
        state.saved = std::move(saved);
    }
}

// Saves the current style, then layers the tag's effect on it: sheet rules for the tag name, sheet
// rules without a name, the tag's own attributes, and last its STYLE text. Later layers overwrite
// earlier ones, so the order is the cascade. A style is saved for unknown tags too, which keeps
// one PopStates step per call.
void ApplyTag(CHtmlAttribute& s, int code, std::u16string_view tagText, const CCssStyleSheet* sheet)
{
    s.listStyle = 1;
    {
        std::vector<HtmlStyle> saved = std::move(s.saved);
        saved.push_back(static_cast<const HtmlStyle&>(s));
        s.saved = std::move(saved);
    }
    const str cls = GetHtmlAttribute(tagText, u"CLASS");
    const str id = GetHtmlAttribute(tagText, u"ID");
    if (sheet) {
        size_t i = 0;
        while (i < tagText.size() && tagText[i] == u' ')
            ++i;
        size_t j = i;
        while (j < tagText.size() && tagText[j] != u' ')
            ++j;
        if (const CCssSelector* sel = FindSelector(*sheet, tagText.substr(i, j - i)))
            ApplySelector(s, *sel, cls, id);
        // Rules without a tag name come after those for the name, so a class rule such as .note
        // overrides a plain P rule.
        if (!cls.empty() || !id.empty())
            if (const CCssSelector* any = FindSelector(*sheet, u""))
                ApplySelector(s, *any, cls, id);
    }
    auto attr = [&](const char16_t* name) { return GetHtmlAttribute(tagText, name); };
    switch (code) {
    case VX_TAG_A:
        // An A without HREF is a mere anchor and keeps the look of the text around it.
        if (!attr(u"HREF").empty())
            s.link = 1, s.color = Rgb(0, 0, 255);
        break;
    case VX_TAG_B: case VX_TAG_BLINK: s.bold = 1; break;
    case VX_TAG_I: s.italic = 1; break;
    case VX_TAG_S: s.strike = 1; break;
    case VX_TAG_U: s.underline = 1; break;
    case VX_TAG_TT: s.tt = 1; break;
    case VX_TAG_CODE: s.code = 1; break;
    case VX_TAG_SAMP: s.samp = 1; break;
    case VX_TAG_VAR: s.var = 1; break;
    case VX_TAG_KBD: s.kbd = 1; break;
    case VX_TAG_CITE: s.cite = 1; break;
    case VX_TAG_DFN: s.dfn = 1; break;
    case VX_TAG_ADDRESS: s.address = 1; break;
    case VX_TAG_EM: s.em = 1; break;
    case VX_TAG_STRONG: s.strong = 1; break;
    case VX_TAG_TH: s.th = 1; break;
    case VX_TAG_SUB: s.valign = 2; break;
    case VX_TAG_SUP: s.valign = 1; break;
    case VX_TAG_BIG:
    case VX_TAG_SMALL:
        // Moves one step along the seven sizes and stays at the ends: from index 3 BIG goes to 4,
        // which is 6.5 points, and at 7 it changes nothing.
        s.sizeIndex = std::clamp(s.sizeIndex + (code == VX_TAG_BIG ? 1 : -1), 1, 7);
        s.fontSize = {FontSizeOfIndex(s.sizeIndex), VX_UNIT_PT};
        break;
    case VX_TAG_FONT:
    case VX_TAG_BASEFONT: {
        // Takes the style part alone, so the same code can serve the current style and the saved
        // ones.
        auto apply = [&](HtmlStyle& t) {
            if (const str face = attr(u"FACE"); !face.empty())
                t.families = face;
            // A signed SIZE counts from the base index and not from the current size, so a "+1"
            // inside another "+1" does not grow further.
            if (const int index = FontSizeIndexOf(attr(u"SIZE"), t.baseSizeIndex)) {
                t.sizeIndex = index;
                if (code == VX_TAG_BASEFONT)
                    t.baseSizeIndex = index;
                t.fontSize = {FontSizeOfIndex(index), VX_UNIT_PT};
            }
            if (const str color = attr(u"COLOR"); !color.empty())
                t.color = ParseHtmlColor(color);
        };
        apply(s);
        // BASEFONT holds for the text that follows and not for an enclosed range, so it is written
        // into the saved styles as well; otherwise the next PopStates would bring the old base
        // back.
        if (code == VX_TAG_BASEFONT)
            for (HtmlStyle& t : s.saved)
                apply(t);
        break;
    }
    case VX_TAG_CENTER: s.align = 2; break;
    case VX_TAG_PRE: case VX_TAG_TEXTAREA: s.pre = 1; break;
    case VX_TAG_BODY:
        if (const str v = attr(u"BGCOLOR"); !v.empty())
            s.background = ParseHtmlColor(v);
        if (const str v = attr(u"TEXT"); !v.empty())
            s.color = ParseHtmlColor(v);
        if (const str v = attr(u"BACKGROUND"); !v.empty())
            s.backgroundImage = v;
        if (const str v = attr(u"LEFTMARGIN"); !v.empty())
            s.margin[3] = {double(ToInt(v)), VX_UNIT_PX};
        if (const str v = attr(u"TOPMARGIN"); !v.empty())
            s.margin[0] = {double(ToInt(v)), VX_UNIT_PX};
        break;
    case VX_TAG_LI:
        if (const str v = attr(u"TYPE"); !v.empty())
            s.listStyle = ListTypeOf(v);
        // VALUE sets the number of this item; without it the count goes up by one, so the first
        // item of a list that starts from 0 is number 1.
        if (const str v = attr(u"VALUE"); !v.empty())
            s.listCounter = ToInt(v);
        else
            ++s.listCounter;
        break;
    case VX_TAG_OL:
        if (const str v = attr(u"TYPE"); !v.empty())
            s.listStyle = ListTypeOf(v);
        s.listCounter = attr(u"START").empty() ? 0 : ToInt(attr(u"START"));
        break;
    case VX_TAG_IMG: {
        // Values of ALIGN other than LEFT and RIGHT match nothing and leave the float as it was.
        SetKeyword(s.floatSide, Upper(attr(u"ALIGN")), {{u"LEFT", 1}, {u"RIGHT", 2}});
        break;
    }
    case VX_TAG_TABLE: {
        // Context 7 accepts plain numbers: "200" is 200 px and "50%" is 50 percent.
        if (const str v = attr(u"WIDTH"); !v.empty())
            s.width = ParseCssLength(v, 7);
        if (const str v = attr(u"HEIGHT"); !v.empty())
            s.height = ParseCssLength(v, 7);
        if (const str v = attr(u"BORDERCOLOR"); !v.empty())
            s.borderColor = ParseHtmlColor(v);
        SetKeyword(s.floatSide, Upper(attr(u"ALIGN")), {{u"LEFT", 1}, {u"RIGHT", 2}});
        break;
    }
    default:
        // Closing tags are shut out, and so are tags with codes below 0x4000, among them the
        // unknown tags with code 0.
        if (code >= 0x4000 && !(code & VX_TAG_END)) {
            SetKeyword(s.align, Upper(attr(u"ALIGN")), {{u"LEFT", 0}, {u"CENTER", 2}, {u"RIGHT", 1}});
            SetKeyword(s.valign, Upper(attr(u"VALIGN")),
                       {{u"TOP", 3}, {u"MIDDLE", 5}, {u"BOTTOM", 4}, {u"BASELINE", 0}});
        }
        break;
    }
    // The declarations pass through a temporary selector without class or id, so they are split
    // and checked like those of a sheet. Coming last, they override both the sheet and the
    // attributes.
    if (const str style = attr(u"STYLE"); !style.empty()) {
        CCssSelector temp;
        AddDeclarations(temp, style, {}, {});
        for (const CCssProperty& p : temp.properties)
            ApplyProperty(s, p.code, p.value);
    }
}
