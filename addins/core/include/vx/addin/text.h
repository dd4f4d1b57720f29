// Text rules every add-in shares: line ends, the characters a field may not hold, lines.
#pragma once
#include "vx/base/cstring.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace vx::addin {

constexpr char16_t kRecordMark = 0x0002;
constexpr char16_t kFieldSeparator = 0x0001;

// LF, CR, CR LF and U+2029 (paragraph separator) each become one CR LF.
CString NormalizeLineEnds(const CString& text);
// Drops U+0000, U+0001 and U+0002: they would cut the text short or add fields and records.
CString StripControls(const CString& text);
// SplitLines: at every CR LF; the text after the last CR LF is a line only when it is not
// empty; an empty text gives no line.
std::vector<CString> SplitLines(const CString& text);
// The text before its first CR LF (all of it when it has none).
CString FirstLine(const CString& text);
// A copy trimmed of white space at both ends.
CString Trimmed(const CString& text);

// Appends a record: U+0002, then the fields separated by U+0001.
void AppendRecord(std::u16string& out, std::initializer_list<CString> fields);

// The tag scan of a layout line: text outside tags is copied; "[" opens a tag (a "[" right
// after another stays as text, one inside a named tag is dropped); "]" closes it and onTag
// appends what the tag gives for its name (empty for "[]"); a "]" outside a tag is copied; a
// tag still open at the end is copied as "[" and its name when it has one.
CString ScanTags(const CString& line, const std::function<void(CString& out, const CString& name)>& onTag);

// Holds an add-in's busy flag for one click: set while the scope lasts, cleared at its end;
// Entered() is false when the flag was already set (a click during another one).
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
    ~BusyScope()
    {
        if (entered_)
            flag_ = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    bool Entered() const { return entered_; }

private:
    bool& flag_;
    bool entered_;
};

// A layout expanded line by line: a line hasTags accepts becomes what expand gives for it, any
// other stays as it is; with dropBlank a line that expands to nothing but blanks is left out with
// its line end. Lines are joined with CR LF.
CString ExpandLines(const CString& layout, bool dropBlank, const std::function<bool(const CString&)>& hasTags,
                    const std::function<CString(const CString&)>& expand);

} // namespace vx::addin
