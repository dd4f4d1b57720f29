// The heading and body of a pasted HTML fragment, for labels that hold a heading text.
#include "vx/view/htmlelement.h"
#include "vx/view/htmlimport.h"

#include <algorithm>

namespace {

struct HeadingAndBody {
    std::u16string heading, body;
    int headingSize = 0;
    bool headingBold = false;

    // Long first runs are body text; a first run of nothing above the digit zero (blanks,
    // punctuation) is dropped; a plain heading no larger than the text after it is body too.
    void Add(const std::u16string& t, int size, bool bold)
    {
        if (t.empty())
            return;
        if (heading.empty() && body.empty()) {
            if (t.size() > 80) {
                body += t;
            } else if (std::any_of(t.begin(), t.end(), [](char16_t c) { return c > u'0'; })) {
                heading = t;
                headingSize = size;
                headingBold = bold;
            }
        } else if (body.empty()) {
            if (!headingBold && headingSize <= size) {
                body = heading;
                heading.clear();
            }
            body += t;
        } else {
            body += t;
        }
    }

    void Walk(const CHtmlElement* e)
    {
        if (!e)
            return;
        switch (e->m_kind) {
        case VX_HTML_TABLE:
            if (const auto* table = dynamic_cast<const CHtmlTable*>(e); table && table->m_caption)
                Walk(table->m_caption.get());
            [[fallthrough]];
        case VX_HTML_LIST:
        case VX_HTML_BOX:
            for (const auto& child : e->m_children)
                Walk(child.get());
            break;
        case VX_HTML_TEXT:
        case VX_HTML_ITEM: {
            const auto* element = static_cast<const CHtmlText*>(e);
            if (element->PlainText().empty())
                break;
            CHtmlImport imp(element->m_text, 0, element->m_sheet);
            imp.m_state = CHtmlAttribute(element->m_state);
            for (int guard = 0; imp.Next() > 0 && guard < 1000000; ++guard) {
                Add(imp.Run(), imp.m_state.SizeTenths(), imp.m_state.IsBold());
                if (imp.TagText() == u"Dummy")
                    break;
            }
            break;
        }
        default: break;
        }
    }
};

} // namespace

bool SplitHtmlHeadingAndBody(const std::u16string& decoded, std::u16string& heading, std::u16string& body)
{
    heading.clear();
    body.clear();
    CHtmlImport imp(decoded);
    imp.GetBodyElements();
    if (imp.Elements().empty())
        return false;
    HeadingAndBody split;
    split.Walk(imp.Elements().front().get());
    heading = split.heading;
    body = split.body;
    return !heading.empty() && !body.empty();
}
