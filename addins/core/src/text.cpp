/*
 * Prepares text for the hand-over records: it cleans and splits text, expands lines that hold
 * bracketed tags, and joins fields into a record. The line functions know only CR LF, so text with
 * other line ends has to pass NormalizeLineEnds first. What a tag means is left to the callbacks
 * given to ExpandLines and ScanTags.
 */
#include "vx/addin/text.h"

namespace vx::addin {

CString NormalizeLineEnds(const CString& text)
{
    std::u16string out;
    const int n = text.GetLength();
    out.reserve(std::size_t(n) + 16);
    for (int i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c == u'\r') {
            // Skips the LF of a pair so that it counts once: CR CR LF gives two line ends, and so
            // does LF CR.
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
            out += u"\r\n";
        } else if (c == u'\n' || c == 0x2029) {
            out += u"\r\n";
        } else {
            out.push_back(c);
        }
    }
    return CString(out);
}

CString StripControls(const CString& text)
{
    std::u16string out;
    out.reserve(std::size_t(text.GetLength()));
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        // Left in a field, these characters would start a new record, split the field or end the
        // text early.
        if (c != 0 && c != kFieldSeparator && c != kRecordMark)
            out.push_back(c);
    }
    return CString(out);
}

std::vector<CString> SplitLines(const CString& text)
{
    std::vector<CString> lines;
    int start = 0;
    for (;;) {
        const int end = text.Find(u"\r\n", start);
        if (end < 0) {
            // Text that ends in CR LF leaves start at the length, so no empty last line is added;
            // empty lines in between are kept.
            if (start < text.GetLength())
                lines.push_back(text.Mid(start));
            break;
        }
        lines.push_back(text.Mid(start, end - start));
        start = end + 2;
    }
    return lines;
}

CString ExpandLines(const CString& layout, bool dropBlank, const std::function<bool(const CString&)>& hasTags,
                    const std::function<CString(const CString&)>& expand)
{
    CString out;
    bool first = true;
    bool lastDropped = false;
    for (const CString& line : SplitLines(layout)) {
        // The break is written before a line, not after it. With "A", a dropped line and "B", the
        // break before the dropped line is already out, so B adds none and the result is "A", CR
        // LF, "B".
        if (!first && !lastDropped)
            out += u"\r\n";
        first = false;
        lastDropped = false;
        if (!hasTags(line)) {
            out += line;
            continue;
        }
        const CString expanded = expand(line);
        // Only lines with tags can be dropped; blank lines of the layout itself stay.
        if (dropBlank && Trimmed(expanded).IsEmpty()) {
            lastDropped = true;
            continue;
        }
        out += expanded;
    }
    return out;
}

CString FirstLine(const CString& text)
{
    const int end = text.Find(u"\r\n");
    return end < 0 ? text : text.Left(end);
}

CString Trimmed(const CString& text)
{
    CString t = text;
    t.Trim();
    return t;
}

// Separators go between fields only, so a record that must end in one needs an empty last field.
// Fields are copied as they are; marks inside them have to be removed beforehand.
void AppendRecord(std::u16string& out, std::initializer_list<CString> fields)
{
    out += kRecordMark;
    bool first = true;
    for (const CString& f : fields) {
        if (!first)
            out += kFieldSeparator;
        out += f.View();
        first = false;
    }
}

CString ScanTags(const CString& line, const std::function<void(CString& out, const CString& name)>& onTag)
{
    CString out;
    CString name;
    bool inTag = false;
    for (int i = 0; i < line.GetLength(); ++i) {
        const char16_t c = line[i];
        if (c == u'[') {
            // In "[[n]" the second bracket is written out while the tag stays open, so the result
            // is "[" followed by what onTag adds for n.
            if (inTag && name.IsEmpty())
                out += u'[';
            else
                inTag = true;
        } else if (c == u']') {
            if (inTag) {
                inTag = false;
                // The callback gets the output itself, so it can also look at or change what
                // stands before the tag.
                onTag(out, name);
                name.Empty();
            } else {
                out += u']';
            }
        } else if (inTag) {
            name += c;
        } else {
            out += c;
        }
    }
    // A tag that is not closed by the end of the line is put back as plain text: "[ab" stays
    // "[ab".
    if (inTag && !name.IsEmpty())
        out += u'[' + name;
    return out;
}

} // namespace vx::addin
