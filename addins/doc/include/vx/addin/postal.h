// Postal-code finders: the code in a selected address, by the shape of the country's codes
// (groups of characters from sets of the icon library, joined by a hyphen or a blank) and the
// direction the text is searched in. The finder follows the language id (string 70).
#pragma once
#include "vx/addin/strings.h"
#include "vx/base/cstring.h"

#include <functional>
#include <memory>
#include <vector>

namespace vx::addin {

// The icon library's character sets.
constexpr UINT kDigitSet = 52;
constexpr UINT kHyphenSet = 53;
constexpr UINT kBlankSet = 55;
constexpr UINT kLanguageId = 70;
constexpr unsigned kDefaultLanguage = 1033;

using GroupValidator = std::function<bool(const CString& group)>;

struct PostalPattern {
    bool fromStart = false;
    int firstLength = 0;
    int secondLength = 0;  // 0: a one-part code
    UINT firstSet = 0;     // 0: the group takes other characters (neither blank nor line feed)
    UINT secondSet = 0;
    UINT joinerSet = 0;    // 0 for a one-part code
    GroupValidator firstValid;
    GroupValidator secondValid;
};

class CPostalCodeFinderBase {
public:
    // The sets are read from strings on every search.
    CPostalCodeFinderBase(const StringSource& strings, PostalPattern own);
    virtual ~CPostalCodeFinderBase() = default;
    // The finder's code in the text; false and empty when none.
    virtual bool Find(const CString& text, CString& code);
    void SetPattern(const PostalPattern& pattern) { pattern_ = pattern; }
    // The first match in the pattern's direction and its position (index of its first
    // character, -1 when none).
    bool Search(const CString& text, CString& code, int& position);

protected:
    const StringSource& strings_;
    PostalPattern pattern_;
};

// A finder with several patterns: the match nearest the start (or the end, by direction)
// wins; on equal positions the earlier pattern.
class CompositePostalFinder : public CPostalCodeFinderBase {
public:
    CompositePostalFinder(const StringSource& strings, std::vector<PostalPattern> patterns);
    bool Find(const CString& text, CString& code) override;

private:
    std::vector<PostalPattern> patterns_;
};

// The finder of a language id (the US one for every id not listed).
std::unique_ptr<CPostalCodeFinderBase> MakePostalFinder(unsigned languageId, const StringSource& strings);

// FindPostalCode: string 70 of the strings read as a hexadecimal language id (1033 when it is
// missing or no number), that language's finder over the text.
bool FindPostalCode(const CString& text, CString& code, const StringSource& strings);

} // namespace vx::addin
