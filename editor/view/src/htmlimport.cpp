// The import object and its reader: runs, tags, the tag log and the style of each run.
#include "vx/view/htmlimport.h"
#include "vx/net/fetch.h"
#include "vx/view/htmlelement.h"
#include "vx/view/urlloader.h"
#include "htmltext.h"

#include <algorithm>
#include <chrono>

namespace {

using namespace htmltext;

// Case-insensitive search from a position.
size_t FindNoCase(sv text, sv what, size_t from = 0)
{
    if (what.empty() || text.size() < what.size())
        return sv::npos;
    const str w = Upper(what);
    for (size_t i = from; i + w.size() <= text.size(); ++i) {
        size_t k = 0;
        for (; k < w.size(); ++k) {
            char16_t c = text[i + k];
            if (c >= u'a' && c <= u'z')
                c = char16_t(c - 32);
            if (c != w[k])
                break;
        }
        if (k == w.size())
            return i;
    }
    return sv::npos;
}

str FirstWord(sv tag)
{
    size_t i = 0;
    while (i < tag.size() && tag[i] == u' ')
        ++i;
    size_t j = i;
    while (j < tag.size() && tag[j] != u' ')
        ++j;
    return str(tag.substr(i, j - i));
}

// One fetcher for all imports, empty until SetHtmlFetcher fills it. PrepareStyleSheet uses
// DefaultFetch while it is empty.
HtmlFetcher& Fetcher()
{
    static HtmlFetcher f;
    return f;
}

// A paste waits this long in all for its linked sheets, and fetches this many at most: a page
// of links to a silent host must not hold the editor.
constexpr int kSheetBudgetMs = 10000;
constexpr int kMaxSheetFetches = 8;

// A linked sheet: its length from the cache, else from the network; then its data, all within
// timeLimitMs. A sheet whose length could not be had is not asked for again.
bool DefaultFetch(const str& url, size_t cap, int timeLimitMs, std::string& out)
{
    auto fetcher = std::make_unique<CUrlFetcher>(0, cap);
    size_t length = fetcher->GetContentLength(url);
    if (length == 0) {
        fetcher = std::make_unique<CUrlFetcher>(1, cap);
        fetcher->SetTimeLimit(timeLimitMs);
        length = fetcher->GetContentLength(url);
    }
    if (length == 0)
        return false;
    const std::vector<BYTE> data = fetcher->Fetch(url);
    if (data.empty())
        return false;
    out.assign(data.begin(), data.end());
    return true;
}

const char16_t kBuiltInSheet[] = u"H1 {font-size:20pt;font-weight:bold;}\n"
                                 u"H2 {font-size:16pt;font-weight:bold;}\n"
                                 u"H3 {font-size:14pt;font-weight:bold;}\n"
                                 u"H4 {font-size:12pt;font-weight:bold;}\n"
                                 u"H5 {font-size:10pt;font-weight:bold;}\n"
                                 u"H6 {font-size:8pt;font-weight:bold;}\n";

} // namespace

void SetHtmlFetcher(HtmlFetcher fetcher) { Fetcher() = std::move(fetcher); }

// m_text is a view into m_received, or into m_own once something was stripped, so neither string
// may change while the object reads.
CHtmlImport::CHtmlImport(std::u16string text) : m_received(std::move(text))
{
    m_text = m_received;
    StripScriptsAndComments();
    Reset();
    GetSourceUrl(true);
}

// Borrows text and sheet, which must outlive the reader, and strips nothing. CHtmlElement::Parse
// makes such a reader for each element.
CHtmlImport::CHtmlImport(std::u16string_view text, size_t start, const CCssStyleSheet* sheet)
    : m_text(text), m_start(std::min(start, text.size())), m_sheet(sheet)
{
    Reset();
    m_sourceRead = true;
}

CHtmlImport::~CHtmlImport() = default;

void CHtmlImport::StripScriptsAndComments()
{
    const sv in = m_received;
    str out;
    bool removed = false;
    size_t i = 0;
    while (i < in.size()) {
        if (in[i] == u'<' && in.compare(i, 3, u"<!-") == 0) {
            size_t a = in.find(u"->", i + 3);
            size_t b = in.find(u"!>", i + 3);
            // The nearer end counts. npos is the largest value, so it comes out only if both are
            // missing, and then the rest of the text is dropped.
            size_t end = std::min(a, b);
            removed = true;
            if (end == sv::npos)
                break;
            i = end + 2;
            continue;
        }
        if (in[i] == u'<' && i + 3 < in.size() && FindNoCase(in.substr(i + 1, 3), u"SCR") == 0) {
            const size_t end = FindNoCase(in, u"/SCRIPT>", i + 1);
            removed = true;
            if (end == sv::npos)
                break;
            i = end + 8;
            continue;
        }
        out.push_back(in[i++]);
    }
    if (!removed)
        return;
    if (out.empty())
        return;
    m_own = std::move(out);
    m_text = m_own;
}

std::u16string CHtmlImport::GetSourceUrl(bool recompute)
{
    // The kept value may come from a BASE tag, which GetBodyElements writes over the one from the
    // header; recompute drops it.
    if (m_sourceRead && !recompute && !m_sourceUrl.empty())
        return m_sourceUrl;
    m_sourceRead = true;
    m_sourceUrl.clear();
    const sv t = m_text;
    // The clipboard header stands in front of the page, so a limited search finds the entry and
    // does not pick up the same word further down.
    const size_t limit = std::min<size_t>(t.size(), 300);
    for (size_t i = 0; i + 11 <= limit; ++i) {
        if (FindNoCase(t.substr(i, 10), u"SourceURL:") != 0)
            continue;
        const size_t end = t.find(u"\r\n", i + 10);
        if (end == sv::npos)
            return {};
        m_sourceUrl = MakeBaseUrl(Trim(t.substr(i + 10, end - i - 10)));
        return m_sourceUrl;
    }
    return {};
}

// Collects the rules in a fixed order, whatever their order in the page: built-in headings, linked
// sheets, then STYLE blocks. The reader is reset at the end for the caller's own search.
void CHtmlImport::PrepareStyleSheet()
{
    m_ownSheet = std::make_unique<CCssStyleSheet>();
    m_sheet = m_ownSheet.get();
    ParseStyleSheet(*m_ownSheet, kBuiltInSheet);
    Reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSheetBudgetMs);
    int fetches = 0;
    while (FindTag(u"LINK") > 0) {
        if (Upper(Attribute(u"REL")) != u"STYLESHEET" || Upper(Attribute(u"TYPE")) != u"TEXT/CSS")
            continue;
        const str href = Attribute(u"HREF");
        if (href.empty())
            continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (fetches >= kMaxSheetFetches || left <= 0)
            break;
        // Counted before the fetch, so failed ones use up the allowance too.
        ++fetches;
        const str url = ResolveRelativeUrl(href, GetSourceUrl());
        std::string bytes;
        // DefaultFetch gets the time still left, not the full budget. A fetcher that was set gets
        // no limit; the deadline is looked at again before the next sheet.
        const bool got = Fetcher() ? Fetcher()(url, vx::net::kStyleSheetCap, bytes)
                                   : DefaultFetch(url, vx::net::kStyleSheetCap, int(left), bytes);
        if (got && !bytes.empty())
            ParseStyleSheet(*m_ownSheet,
                            DecodeUtf8(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
    }
    // STYLE blocks are read from the data as received: sheets wrapped in comment markers survive.
    if (FindNoCase(m_text, u"<STYLE") != sv::npos) {
        const sv raw = m_received;
        size_t at = 0;
        while ((at = FindNoCase(raw, u"<STYLE", at)) != sv::npos) {
            const size_t gt = raw.find(u'>', at);
            if (gt == sv::npos)
                break;
            const size_t end = FindNoCase(raw, u"/STYLE", gt);
            // end points at the slash of the end tag, so the body stops at the bracket in front of
            // it. Without an end tag the body runs to the end of the data.
            size_t stop = end == sv::npos ? raw.size() : raw.rfind(u'<', end);
            if (stop == sv::npos || stop < gt)
                stop = end;
            str body(raw.substr(gt + 1, stop - gt - 1));
            for (const char16_t* marker : {u"<!--", u"-->"})
                for (size_t p; (p = body.find(marker)) != str::npos;)
                    body.erase(p, std::char_traits<char16_t>::length(marker));
            ParseStyleSheet(*m_ownSheet, body);
            if (end == sv::npos)
                break;
            at = end;
        }
    }
    Reset();
}

void CHtmlImport::GetBodyElements()
{
    PrepareStyleSheet();
    // Uses ReadRun because Step would skip the contents of HEAD, and with them BASE.
    while (ReadRun() > 0) {
        const int code = GetTagCode();
        if (code == (VX_TAG_HEAD | VX_TAG_END) || code == VX_TAG_BODY)
            break;
        if (code == VX_TAG_BASE)
            if (const str href = Attribute(u"HREF"); !href.empty())
                m_sourceUrl = MakeBaseUrl(href);
    }
    Reset();
    if (FindTag(u"BODY") <= 0)
        return;
    auto box = std::make_unique<CHtmlBox>();
    // The box reads BODY again with its own reader, so the search above only supplies the start.
    // If parsing fails, the box is discarded and m_elements gets nothing.
    if (box->Parse(m_text, m_tagStart, CHtmlAttribute(), m_sheet, m_sourceUrl))
        m_elements.push_back(std::move(box));
}

bool CHtmlImport::GetSingleImageUrl(std::u16string& url)
{
    url.clear();
    PrepareStyleSheet();
    Reset();
    bool found = FindTag(u"IMG") > 0;
    if (!found) {
        Reset();
        while (FindTag(u"INPUT") > 0)
            if (Upper(Attribute(u"TYPE")) == u"IMAGE") {
                found = true;
                break;
            }
    }
    if (!found)
        return false;
    // Taken before the next search, which moves on to another tag. A second IMG makes the result
    // false although url is filled. With no IMG at all, the first INPUT of type IMAGE is used.
    url = FixPictureUrl(Attribute(u"SRC"), GetSourceUrl());
    return FindTag(u"IMG") <= 0;
}

int CHtmlImport::FindNextTag()
{
    const size_t lt = m_text.find(u'<', m_pos);
    if (lt == sv::npos)
        return -1;
    // Counts nested brackets, so a tag ends at the bracket that matches its first one. Without a
    // match m_tagStart and m_tagEnd stay as they were.
    int depth = 0;
    for (size_t i = lt; i < m_text.size(); ++i) {
        if (m_text[i] == u'<')
            ++depth;
        else if (m_text[i] == u'>' && --depth == 0) {
            m_tagStart = lt;
            m_tagEnd = i;
            return 1;
        }
    }
    return -1;
}

int CHtmlImport::ReadRun()
{
    const size_t runStart = m_pos;
    if (FindNextTag() < 0) {
        m_run.clear();
        m_tagText.clear();
        m_tagCode = VX_TAG_NONE;
        m_pos = m_text.size();
        return -1;
    }
    m_first = false;
    // Entities are decoded in this copy only, so positions into m_text stay valid.
    m_run = DecodeHtmlEntities(str(m_text.substr(runStart, m_tagStart - runStart)));
    m_tagText = Trim(m_text.substr(m_tagStart + 1, m_tagEnd - m_tagStart - 1));
    m_tagCode = VX_TAG_NONE;
    m_pos = m_tagEnd + 1;
    return 1;
}

int CHtmlImport::GetTagCode()
{
    if (m_tagCode == VX_TAG_NONE)
        m_tagCode = HtmlTagCode(m_tagText);
    return m_tagCode;
}

// Leaves the reader on the tag found, ready for Attribute. On -1 it stands at the end of the text,
// so another search from the top needs a Reset first.
int CHtmlImport::FindTag(std::u16string_view name)
{
    const str want = Upper(name);
    while (ReadRun() > 0)
        if (Upper(FirstWord(m_tagText)) == want)
            return 1;
    return -1;
}

void CHtmlImport::SkipTo(size_t position)
{
    // The reader only runs forward, so an earlier position means starting again. The loop reads
    // whole tags and may stop past the position asked for.
    if (m_pos >= position && m_pos != position)
        Reset();
    while (m_pos < position)
        if (ReadRun() < 0)
            return;
}

const CTagLog* CHtmlImport::GetOpenTag(int n) const
{
    // n is 0 for the innermost open tag and -1 for the one around it: with three entries, 0 gives
    // index 2 and -2 gives index 0. The pointer holds only until the log changes.
    const long index = long(m_log.size()) + n - 1;
    if (index < 0 || index >= long(m_log.size()))
        return nullptr;
    return &m_log[size_t(index)];
}

int CHtmlImport::PushOrPop(int code, const std::u16string& text, int reapply, size_t* closedAt)
{
    if (!(code & VX_TAG_END)) {
        m_log.push_back(CTagLog{code, text, reapply});
        return 0;
    }
    if (m_log.empty())
        return -1;
    const int plain = code & ~VX_TAG_END;
    if (m_log.back().code == plain) {
        const int r = m_log.back().reapply ? 1 : 0;
        m_log.pop_back();
        if (closedAt)
            *closedAt = m_log.size();
        return r;
    }
    int count = 0;
    for (size_t i = m_log.size(); i-- > 0;) {
        if (m_log[i].reapply)
            ++count;
        if (m_log[i].code == plain) {
            m_log.erase(m_log.begin() + long(i));
            if (closedAt)
                *closedAt = i;
            return count;
        }
    }
    return -1;
}

// The result becomes the reapply flag of the log entry. Step calls ApplyTag by it and PushOrPop
// counts it for the pops, so both sides must rest on the same answer.
bool CHtmlImport::ChangesStyle(int code)
{
    if (code & VX_TAG_END)
        return false;
    if (!Attribute(u"STYLE").empty())
        return true;
    if (code == VX_TAG_A)
        return !Attribute(u"HREF").empty();
    if (code >= 0x4000 || code == 0) {
        if (m_sheet && FindSelector(*m_sheet, FirstWord(m_tagText)))
            return true;
        switch (code) {
        case VX_TAG_BR: return !Attribute(u"CLEAR").empty();
        case VX_TAG_IMG: return !Attribute(u"ALIGN").empty();
        case VX_TAG_TABLE:
            return !Attribute(u"WIDTH").empty() || !Attribute(u"HEIGHT").empty() || !Attribute(u"BORDERCOLOR").empty();
        default: return code != 0 && (!Attribute(u"ALIGN").empty() || !Attribute(u"VALIGN").empty());
        }
    }
    return true;
}

// A tag takes effect one step late: the run in front of it still has the old style, so the tag is
// noted in the m_pending members and carried out at the next call. 0 means the HTML end tag, -1
// the end of the data or a skipped part without its end tag.
int CHtmlImport::Step()
{
    if (ReadRun() < 0)
        return -1;
    // Skipped content: the reader continues behind the matching end tag.
    const str word = Upper(FirstWord(m_tagText));
    if (word == u"TITLE" || word == u"SCRIPT" || word == u"HEAD" || word == u"OBJECT") {
        // FindTag overwrites m_run, but the text in front of the skipped part must be kept.
        const str run = m_run;
        if (FindTag(u"/" + word) < 0)
            return -1;
        m_run = run;
    }
    if (GetTagCode() == (VX_TAG_HTML | VX_TAG_END))
        return 0;
    if (m_pendingPops > 0) {
        const int n = m_pendingPops;
        m_pendingPops = 0;
        PopStates(m_state, n);
        if (n > 1)
            for (size_t i = m_closedAt; i < m_log.size(); ++i)
                if (m_log[i].reapply)
                    ApplyTag(m_state, m_log[i].code, m_log[i].text, m_sheet);
    }
    if (m_pendingReapply)
        ApplyTag(m_state, m_pendingCode, m_pendingText, m_sheet);
    if (!m_state.pre) {
        // Line ends and tabs are markup, not text; data made here has bare line feeds too.
        str run;
        for (char16_t c : m_run)
            if (c != u'\r' && c != u'\n' && c != u'\t')
                run.push_back(c);
        m_run = std::move(run);
    }
    if (m_pendingCode && IsParagraphClosingTag(m_pendingCode) && m_log.size() >= 2) {
        int count = 0;
        // The newest entry is left out, so that a P which closes an earlier P is not removed in
        // its place.
        for (size_t i = m_log.size() - 1; i-- > 0;) {
            if (m_log[i].reapply)
                ++count;
            if (m_log[i].code == VX_TAG_P) {
                m_log.erase(m_log.begin() + long(i));
                PopStates(m_state, count);
                break;
            }
        }
    }
    const int code = GetTagCode();
    m_pendingCode = code;
    m_pendingText = m_tagText;
    m_pendingReapply = ChangesStyle(code) ? 1 : 0;
    // An end tag that matches nothing gives -1, which is turned into no pops.
    m_pendingPops = std::max(0, PushOrPop(code, m_tagText, m_pendingReapply, &m_closedAt));
    return 1;
}

int CHtmlImport::Next()
{
    const int r = Step();
    if (r <= 0)
        return r;
    const int code = GetTagCode();
    if (code == VX_TAG_BR) {
        m_run += u"\r\n";
    } else if (code == VX_TAG_INPUT) {
        const str type = Upper(Attribute(u"TYPE"));
        const str value = Attribute(u"VALUE");
        if ((type.empty() || type == u"TEXT" || type == u"RESET" || type == u"SUBMIT" || type == u"FILE") && !value.empty())
            m_run += u"\r\n" + value;
    }
    // These tags open child elements, which read and log them on their own, so here they leave the
    // log and have no style pending. The size test spares the first entry, the tag of the element
    // being read.
    if ((code == VX_TAG_TABLE || code == VX_TAG_UL || code == VX_TAG_OL || IsHtmlBoxTag(code)) &&
        !(code & VX_TAG_END) && m_log.size() > 1) {
        m_log.pop_back();
        m_pendingReapply = 0;
    }
    return 1;
}
