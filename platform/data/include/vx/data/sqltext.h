// The one way outside text enters SQL: names through BracketName, values through QuoteText,
// search patterns through QuoteLikePattern. Nothing else concatenates user text into a statement.
#pragma once

#include <string>
#include <string_view>

namespace vx::data {

// "[" name "]" after every '[' and ']' (and every character of alsoRemove) is taken out and
// the rest cut to its first maxChars characters (64, Jet's longest name). Sort fields pass
// u".!", a server table u".".
std::u16string BracketName(std::u16string_view name, std::u16string_view alsoRemove = {}, std::size_t maxChars = 64);

// "'" text "'" with each single quote doubled: a literal of Jet's SQL and of the filter syntax.
std::u16string QuoteText(std::u16string_view text);

// The text as a literal for LIKE: quotes doubled and each wildcard character ('%', '_', '*' and
// '[') wrapped in brackets so it matches itself; prefix and suffix are added unescaped inside
// the quotes (u"%" for a partial match).
std::u16string QuoteLikePattern(std::u16string_view text, std::u16string_view prefix = {},
                                std::u16string_view suffix = {});

// A name for a statement the provider's own engine runs (SQLite): in double quotes, inner
// double quotes doubled. Only providers use it.
std::u16string QuoteIdentifier(std::u16string_view name);

} // namespace vx::data
