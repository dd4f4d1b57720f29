/*
 * Finds a postal code in address text by sliding a fixed-length pattern over it, from the start or
 * from the end. FindPostalCode reads the language id from the strings, MakePostalFinder turns it
 * into a finder with one or several patterns, and Find runs Search for them. Search tests
 * characters against sets loaded from the strings, then the neighbours of the match, then the
 * optional validators. A finder with several patterns puts each in turn into the base's pattern_,
 * so its Find changes the object it is called on.
 */
#include "vx/addin/postal.h"

namespace vx::addin {
namespace {

bool In(const CString& set, char16_t c)
{
    return set.Find(c) >= 0;
}

// Shapes of the validators: 'L' a capital letter, 'D' a digit.
GroupValidator Shape(const char* shape)
{
    // The lambda keeps its own copy of the shape, because the validator lives on inside a pattern
    // after this call.
    return [shape = std::string(shape)](const CString& group) {
        if (group.GetLength() != int(shape.size()))
            return false;
        for (int i = 0; i < group.GetLength(); ++i) {
            const char16_t c = group[i];
            const bool ok = shape[std::size_t(i)] == 'L' ? (c >= u'A' && c <= u'Z') : (c >= u'0' && c <= u'9');
            if (!ok)
                return false;
        }
        return true;
    };
}

// Without a second length the code has one part, and a joiner passed in is dropped.
PostalPattern Digits(bool fromStart, int first, int second = 0, UINT joiner = 0)
{
    PostalPattern p;
    p.fromStart = fromStart;
    p.firstLength = first;
    p.secondLength = second;
    p.firstSet = kDigitSet;
    p.secondSet = second ? kDigitSet : 0;
    p.joinerSet = second ? joiner : 0;
    return p;
}

} // namespace

CPostalCodeFinderBase::CPostalCodeFinderBase(const StringSource& strings, PostalPattern own)
    : strings_(strings), pattern_(std::move(own))
{
}

bool CPostalCodeFinderBase::Find(const CString& text, CString& code)
{
    int position = -1;
    return Search(text, code, position);
}

bool CPostalCodeFinderBase::Search(const CString& text, CString& code, int& position)
{
    code.Empty();
    position = -1;
    const PostalPattern& p = pattern_;
    if (text.IsEmpty() || p.firstLength <= 0 || p.secondLength < 0)
        return false;
    const CString first = p.firstSet ? strings_.Load(p.firstSet) : CString();
    const CString second = p.secondSet ? strings_.Load(p.secondSet) : CString();
    // Any character of the set can join the groups, so a hyphen such as U+2010 matches where the
    // library's set holds it.
    const CString joiner = p.joinerSet ? strings_.Load(p.joinerSet) : CString();
    const CString blank = strings_.Load(kBlankSet);
    const CString hyphen = strings_.Load(kHyphenSet);
    CString t = text;
    // A line break counts as one character from here on, also in the reported position: in "Utca
    // 1\r\n1051" the code begins at 7, not 8.
    t.Replace(u"\r\n", u"\n");
    const int n = t.GetLength();
    const bool twoPart = p.secondLength > 0;
    const int length = p.firstLength + (twoPart ? 1 + p.secondLength : 0);
    if (length > n)
        return false;
    // A group without a set takes anything but a blank or a line feed; letters and digits are then
    // told apart by the validator, if there is one.
    auto member = [&](char16_t c, const CString& set) {
        return set.IsEmpty() ? !In(blank, c) && c != u'\n' : In(set, c);
    };
    // Keeps a match from being cut out of a longer run. Beside a group with a set there may be
    // neither a member of that set nor a hyphen, so five digits are not found in "123456" or in
    // "62704-1234". A group without a set needs a blank, a line feed or the end of the text.
    auto boundary = [&](int at, const CString& set) {
        if (at < 0 || at >= n)
            return true;
        const char16_t c = t[at];
        return set.IsEmpty() ? In(blank, c) || c == u'\n' : !In(set, c) && !In(hyphen, c);
    };
    auto matchAt = [&](int s) {
        for (int i = 0; i < p.firstLength; ++i)
            if (!member(t[s + i], first))
                return false;
        if (twoPart) {
            if (!In(joiner, t[s + p.firstLength]))
                return false;
            for (int i = 0; i < p.secondLength; ++i)
                if (!member(t[s + p.firstLength + 1 + i], second))
                    return false;
        }
        if (!boundary(s - 1, first) || !boundary(s + length, twoPart ? second : first))
            return false;
        if (p.firstValid && !p.firstValid(t.Mid(s, p.firstLength)))
            return false;
        if (twoPart && p.secondValid && !p.secondValid(t.Mid(s + p.firstLength + 1, p.secondLength)))
            return false;
        return true;
    };
    // From the end the match that ends last; every match of a pattern has the same length.
    for (int k = 0; k <= n - length; ++k) {
        // With 25 characters and a length of 5, a search from the end tries 20 first and then
        // steps down to 0.
        const int s = p.fromStart ? k : n - length - k;
        if (matchAt(s)) {
            code = t.Mid(s, length);
            position = s;
            return true;
        }
    }
    return false;
}

// The base copies the first pattern before the vector is moved, as bases are initialised before
// members. The vector must not be empty.
CompositePostalFinder::CompositePostalFinder(const StringSource& strings, std::vector<PostalPattern> patterns)
    : CPostalCodeFinderBase(strings, patterns.front()), patterns_(std::move(patterns))
{
}

bool CompositePostalFinder::Find(const CString& text, CString& code)
{
    code.Empty();
    int best = -1;
    // The first pattern's direction decides which position is nearer, so the patterns of one
    // finder have to share a direction.
    bool fromStart = patterns_.front().fromStart;
    for (const PostalPattern& p : patterns_) {
        SetPattern(p);
        CString found;
        int position = -1;
        if (!Search(text, found, position))
            continue;
        if (best < 0 || (fromStart ? position < best : position > best)) {
            best = position;
            code = found;
        }
    }
    return best >= 0;
}

std::unique_ptr<CPostalCodeFinderBase> MakePostalFinder(unsigned languageId, const StringSource& strings)
{
    auto one = [&](PostalPattern p) { return std::make_unique<CPostalCodeFinderBase>(strings, std::move(p)); };
    auto many = [&](std::vector<PostalPattern> ps) {
        return std::make_unique<CompositePostalFinder>(strings, std::move(ps));
    };
    switch (languageId) {
    case 1025: // Arabic
    case 1037: // Hebrew
    case 1054: // Thai
    case 1031: case 1034: case 1035: case 1036: case 1040: // German, Spanish, Finnish, French, Italian
        return one(Digits(false, 5));
    case 2052: // Chinese, PRC
    case 1049: // Russian
        return one(Digits(languageId == 2052 || languageId == 1049, 6));
    case 1028: // Chinese, Taiwan
        // The two lengths cannot compete for one run of digits: the boundary test refuses three
        // digits inside five.
        return many({Digits(true, 3), Digits(true, 5)});
    case 1029: // Czech
        return many({Digits(false, 3, 2, kBlankSet), Digits(false, 5)});
    case 1030: case 1044: // Danish, Norwegian
        return one(Digits(false, 4));
    case 1043: { // Dutch: 4 digits, a blank, 2 other characters
        // The second group gets no set and no validator, so its two characters need not be
        // letters. The blank is required: "1234AB" does not match.
        PostalPattern p = Digits(false, 4);
        p.secondLength = 2;
        p.secondSet = 0;
        p.joinerSet = kBlankSet;
        return one(p);
    }
    case 1038: // Hungarian
        return one(Digits(true, 4));
    case 1041: // Japanese
        return many({Digits(true, 3, 4, kHyphenSet), Digits(true, 7)});
    case 1042: // Korean
        return many({Digits(true, 3, 3, kHyphenSet), Digits(true, 6)});
    case 1045: // Polish
        return one(Digits(false, 2, 3, kHyphenSet));
    case 2070: // Portuguese
        return one(Digits(false, 4, 3, kHyphenSet));
    case 1046: // Portuguese, Brazil
        return one(Digits(false, 5, 3, kHyphenSet));
    case 1053: // Swedish
        return one(Digits(false, 3, 2, kBlankSet));
    case 1055: // Turkish
        return one(Digits(true, 5));
    case 1066: // Vietnamese
        return one(Digits(false, 6));
    case 2057: { // United Kingdom: outward code, a blank, an inward code digit-letter-letter
        std::vector<PostalPattern> ps;
        // A pattern has one fixed length, so each outward shape needs its own. The sets stay 0 and
        // the validators do the checking: "SW1A 2AA" passes as LLDL and DLL, while lower case
        // fails.
        for (const char* shape : {"LD", "LDD", "LLD", "LDL", "LLDD", "LLDL", "LLL"}) {
            PostalPattern p;
            p.fromStart = false;
            p.firstLength = int(std::char_traits<char>::length(shape));
            p.secondLength = 3;
            p.joinerSet = kBlankSet;
            p.firstValid = Shape(shape);
            p.secondValid = Shape("DLL");
            ps.push_back(std::move(p));
        }
        return many(std::move(ps));
    }
    default: // United States and every other language
        return many({Digits(false, 5, 4, kHyphenSet), Digits(false, 9), Digits(false, 5)});
    }
}

bool FindPostalCode(const CString& text, CString& code, const StringSource& strings)
{
    // "409" read as hexadecimal is 1033, the decimal form the cases above use.
    const unsigned language = ReadHexString(strings.Load(kLanguageId), kDefaultLanguage);
    auto finder = MakePostalFinder(language, strings);
    return finder->Find(text, code);
}

} // namespace vx::addin
