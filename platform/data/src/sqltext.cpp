/*
 * Builds quoted SQL fragments from names and text, dropping, doubling or bracketing the characters
 * that would end the fragment early or act as wildcards. The functions keep no state and do not
 * call each other.
 */
#include "vx/data/sqltext.h"

namespace vx::data {

// Brackets are dropped rather than doubled. The cut to maxChars counts the kept characters only,
// so the result can be two longer than maxChars.
std::u16string BracketName(std::u16string_view name, std::u16string_view alsoRemove, std::size_t maxChars)
{
    std::u16string kept;
    kept.reserve(name.size());
    for (char16_t c : name) {
        if (c == u'[' || c == u']' || alsoRemove.find(c) != std::u16string_view::npos)
            continue;
        kept.push_back(c);
    }
    if (kept.size() > maxChars)
        kept.resize(maxChars);
    return u"[" + kept + u"]";
}

std::u16string QuoteText(std::u16string_view text)
{
    std::u16string out = u"'";
    for (char16_t c : text) {
        out.push_back(c);
        if (c == u'\'')
            out.push_back(u'\'');
    }
    out.push_back(u'\'');
    return out;
}

std::u16string QuoteLikePattern(std::u16string_view text, std::u16string_view prefix, std::u16string_view suffix)
{
    std::u16string out = u"'";
    // The prefix and suffix go in unescaped, so they must be ready pattern text: "5%" between two
    // "%" gives '%5[%]%'.
    out += prefix;
    for (char16_t c : text) {
        switch (c) {
        case u'\'': out += u"''"; break;
        case u'%': case u'_': case u'*': case u'[':
            out.push_back(u'[');
            out.push_back(c);
            out.push_back(u']');
            break;
        default: out.push_back(c); break;
        }
    }
    out += suffix;
    out.push_back(u'\'');
    return out;
}

std::u16string QuoteIdentifier(std::u16string_view name)
{
    std::u16string out = u"\"";
    for (char16_t c : name) {
        out.push_back(c);
        if (c == u'"')
            out.push_back(u'"');
    }
    out.push_back(u'"');
    return out;
}

} // namespace vx::data
