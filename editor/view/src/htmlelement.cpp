// The element tree of the HTML import.
#include "vx/view/htmlelement.h"
#include "htmltext.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace htmltext;

// Spans and grids beyond these come only from hostile data.
constexpr int kMaxSpan = 1000;
constexpr long kMaxGridCells = 100000;

bool IsListTag(int plain)
{
    return plain == VX_TAG_UL || plain == VX_TAG_OL || plain == VX_TAG_DL || plain == VX_TAG_SELECT;
}

// The gathered text between the run start and the current tag.
str Gathered(const CHtmlImport& imp, size_t runStart)
{
    const sv t = imp.Text();
    const size_t end = std::min(imp.TagStart(), t.size());
    if (runStart >= end)
        return {};
    return str(t.substr(runStart, end - runStart));
}

bool OnlyBlanks(const str& s)
{
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c == u' '; });
}

} // namespace

CHtmlElement::~CHtmlElement() = default;

std::u16string CHtmlText::PlainText() const
{
    const size_t mark = m_text.rfind(kHtmlEndMark);
    return mark == str::npos ? m_text : m_text.substr(0, mark);
}

int CHtmlElement::Open(int, CHtmlImport&) { return 1; }
// The verdict steers Parse: 1 goes on, 0 ends the element behind the tag, 2 ends it in front of
// the tag, which is left to the parent, and a negative value fails the parse.
int CHtmlElement::CheckTag(int, CHtmlImport&) { return 1; }
int CHtmlElement::AddText(CHtmlImport&) { return 1; }

// Takes ownership of the child and gives it a bare pointer back. The state copied is the reader's
// at the time of the call, which is the style of the text in front of the current tag.
void CHtmlElement::AppendText(std::unique_ptr<CHtmlElement> child, const CHtmlImport& imp)
{
    child->m_state = imp.m_state;
    child->m_sheet = m_sheet;
    child->m_parent = this;
    m_children.push_back(std::move(child));
}

bool CHtmlElement::AddChild(std::unique_ptr<CHtmlElement> child, std::u16string_view text, CHtmlImport& imp,
                            const std::u16string& sourceUrl, size_t& end, bool& leftTag)
{
    GetSpan(child->m_colSpan, child->m_rowSpan);
    GetCell(child->m_column, child->m_row);
    CHtmlAttribute state(static_cast<const HtmlStyle&>(imp.m_state));
    if (child->m_kind == VX_HTML_TABLE)
        state.width = GetWidth();
    const size_t pos = child->Parse(text, imp.TagStart(), state, m_sheet, sourceUrl);
    if (!pos)
        return false;
    end = pos;
    leftTag = child->m_leftTag;
    // An empty list is dropped, yet end is already set, so the parent still skips its source.
    if (child->m_kind == VX_HTML_LIST && child->m_children.empty())
        return true;
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return true;
}

// Reads one element from its start tag with a reader of its own; nested elements go through
// AddChild, which calls Parse again. Returns the position where the parent goes on, or 0 for
// failure, and a failing child makes its parents fail as well.
size_t CHtmlElement::Parse(std::u16string_view text, size_t start, const CHtmlAttribute& startState,
                           const CCssStyleSheet* sheet, const std::u16string& sourceUrl)
{
    CHtmlImport imp(text, start, sheet);
    imp.SetSourceUrl(sourceUrl);
    imp.m_state = CHtmlAttribute(static_cast<const HtmlStyle&>(startState));
    if (m_kind == VX_HTML_TABLE)
        imp.m_state.align = 0;
    m_sheet = sheet;
    if (imp.Next() <= 0)
        return 0;
    int code = imp.GetTagCode();
    // Next leaves a tag's style to be applied at the following step. The element needs its own
    // style at once, so it is applied here and the pending flag is cleared to keep it from taking
    // effect twice.
    ApplyTag(imp.m_state, code, imp.TagText(), sheet);
    imp.m_pendingReapply = 0;
    m_state = imp.m_state;
    // Set after m_state was taken: the contents see the width passed down, while the element keeps
    // its own.
    if (startState.width.value != 0)
        imp.m_state.width = startState.width;
    if (Open(code, imp) < 0)
        return 0;
    m_inner = imp.m_state;
    m_runStart = imp.Position();
    bool childEnded = false;
    for (;;) {
        // After a child that left its closing tag, that tag is already the current one and must be
        // judged before reading on.
        if (!childEnded && imp.Next() <= 0)
            break;
        code = imp.GetTagCode();
        const int verdict = CheckTag(code, imp);
        const bool startTag = !(code & VX_TAG_END);
        const bool opensChild = startTag && (code == VX_TAG_UL || code == VX_TAG_OL || code == VX_TAG_DL ||
                                             code == VX_TAG_TABLE || code == VX_TAG_DIV || IsHtmlBoxTag(code));
        if (!childEnded && code != (VX_TAG_TABLE | VX_TAG_END) && (verdict == 0 || verdict == 2 || opensChild))
            if (AddText(imp) < 0)
                return 0;
        childEnded = false;
        if (verdict == 0)
            return imp.Position();
        if (verdict == 2) {
            m_leftTag = true;
            return imp.TagStart();
        }
        if (verdict < 0)
            return 0;
        std::unique_ptr<CHtmlElement> child;
        if (startTag && IsListTag(code))
            child = std::make_unique<CHtmlList>();
        else if (code == VX_TAG_TABLE)
            child = std::make_unique<CHtmlTable>();
        else if (startTag && IsHtmlBoxTag(code))
            child = std::make_unique<CHtmlBox>();
        if (!child)
            continue;
        size_t end = 0;
        bool left = false;
        if (!AddChild(std::move(child), text, imp, sourceUrl, end, left))
            return 0;
        if (end >= text.size())
            return text.size();
        // Moves over the child's source without applying its styles. If the tag left by the child
        // directly follows the previous one, SkipTo stops in front of it and ReadRun has to fetch
        // it; with text between them, SkipTo has read it already.
        imp.SkipTo(end);
        // A paragraph leaves the tag that ended it to be judged here.
        if (left && imp.TagStart() != end && imp.ReadRun() < 0)
            return text.size();
        m_runStart = imp.Position();
        childEnded = left;
    }
    // The text ran out before an end tag. The lower bound keeps the result above 0, which would
    // mean failure.
    return std::max(imp.Position(), start + 1);
}

// ---- boxes --------------------------------------------------------------------------------

int CHtmlBox::Open(int code, CHtmlImport&)
{
    if (!IsHtmlBoxTag(code) || (code & VX_TAG_END))
        return -1;
    m_openCode = code;
    return 1;
}

int CHtmlBox::CheckTag(int code, CHtmlImport&)
{
    if (code == (m_openCode | VX_TAG_END))
        return 0;
    // A paragraph may lack its end tag, so a tag that IsParagraphClosingTag accepts ends it and is
    // left for the parent to judge.
    if (m_openCode == VX_TAG_P && IsParagraphClosingTag(code))
        return 2;
    return 1;
}

int CHtmlBox::AddText(CHtmlImport& imp)
{
    str t = Gathered(imp, m_runStart);
    if (!imp.m_state.pre && OnlyBlanks(t))
        t.clear();
    t = Trim(t);
    if (t.empty())
        return 0;
    auto child = std::make_unique<CHtmlText>();
    child->m_text = t + kHtmlEndMark;
    AppendText(std::move(child), imp);
    return 1;
}

// ---- lists --------------------------------------------------------------------------------

int CHtmlList::Open(int code, CHtmlImport&) { return IsListTag(code) ? 1 : -1; }

int CHtmlList::CheckTag(int code, CHtmlImport& imp)
{
    const int plain = code & ~VX_TAG_END;
    // A list end tag of whatever kind closes this list. An inner list has used up its own end tag
    // in its own Parse.
    if (IsListTag(plain))
        return (code & VX_TAG_END) ? 0 : 1;
    if (plain == VX_TAG_LI || plain == VX_TAG_DT || plain == VX_TAG_DD) {
        // The text so far belongs to the previous item, so it is stored before m_itemTag changes.
        // With LI one LI two, the second LI stores "one", and "two" waits for the next item or end
        // tag.
        if (AddText(imp) < 0)
            return -1;
        m_itemTag = (code & VX_TAG_END) ? 0 : plain;
        m_runStart = imp.Position();
        return 1;
    }
    if (plain == VX_TAG_OPTION)
        m_runStart = imp.Position();
    return 1;
}

int CHtmlList::AddText(CHtmlImport& imp)
{
    str t = Gathered(imp, m_runStart);
    if (OnlyBlanks(t))
        t.clear();
    t = Trim(t);
    if (t.empty())
        return 0;
    auto item = std::make_unique<CHtmlListContents>();
    item->m_text = t + kHtmlEndMark;
    item->m_itemKind = m_itemTag == VX_TAG_LI ? 1 : m_itemTag == VX_TAG_DT ? 2 : m_itemTag == VX_TAG_DD ? 3 : -1;
    item->m_listStyle = imp.m_state.listStyle;
    item->m_number = imp.m_state.listCounter;
    AppendText(std::move(item), imp);
    return 1;
}

// ---- tables -------------------------------------------------------------------------------

int CHtmlTable::GridState(int column, int row) const
{
    // Column and row count from 1. In the grid 0 is free, 1 the start of a cell and 2 a place
    // covered by a span; places outside count as covered.
    if (column < 1 || row < 1 || column > m_columns || row > m_rows)
        return 2;
    return m_grid[size_t((row - 1) * m_columns + (column - 1))];
}

int CHtmlTable::Open(int code, CHtmlImport& imp)
{
    if (code != VX_TAG_TABLE)
        return -1;
    // Measure the grid first, on a reader of its own.
    CHtmlImport m(imp.Text(), imp.TagStart(), nullptr);
    // Passes the opening TABLE tag, which would otherwise be taken for a nested table below.
    if (m.ReadRun() < 0)
        return -1;
    std::vector<std::pair<int, int>> pending;
    long rows = 0, cols = 0;
    // A pending cell holds its width and the rows it still fills. At the end of a row the widths
    // are added up, then finished cells drop out. A first row with one ROWSPAN 2 cell and one
    // COLSPAN 2 cell is 1 + 2 = 3 wide; a next row with one plain cell is 1 + 1 = 2, and cols
    // stays 3.
    auto sumRow = [&] {
        long w = 0;
        for (auto& p : pending)
            w += p.first;
        for (auto& p : pending)
            --p.second;
        pending.erase(std::remove_if(pending.begin(), pending.end(), [](const auto& p) { return p.second <= 0; }),
                      pending.end());
        cols = std::max(cols, w);
    };
    auto span = [](const str& v) { return std::clamp(ToInt(v), 1, kMaxSpan); };
    for (;;) {
        if (m.ReadRun() < 0)
            return -1;
        const int c = m.GetTagCode();
        if (c == VX_TAG_TD || c == VX_TAG_TH) {
            pending.emplace_back(span(m.Attribute(u"COLSPAN")), span(m.Attribute(u"ROWSPAN")));
        } else if (c == VX_TAG_TR) {
            ++rows;
            sumRow();
        } else if (c == VX_TAG_TABLE) {
            // Cells of a nested table must not count here, so everything up to its own end tag is
            // passed over.
            for (int depth = 1; depth > 0;) {
                if (m.ReadRun() < 0)
                    return -1;
                if (m.GetTagCode() == VX_TAG_TABLE)
                    ++depth;
                else if (m.GetTagCode() == (VX_TAG_TABLE | VX_TAG_END))
                    --depth;
            }
        } else if (c == (VX_TAG_TABLE | VX_TAG_END)) {
            sumRow();
            break;
        }
        if (rows * std::max(cols, 1L) > kMaxGridCells || cols > kMaxGridCells)
            return -1;
    }
    // At least one row and column, because AddText clamps to these bounds and then writes to the
    // grid.
    m_columns = int(std::max(cols, 1L));
    m_rows = int(std::max(rows, 1L));
    m_grid.assign(size_t(m_columns) * size_t(m_rows), 0);
    const str border = imp.Attribute(u"BORDER");
    if (!border.empty())
        m_border = ToInt(border);
    else {
        str up = imp.TagText();
        for (char16_t& ch : up)
            if (ch >= u'a' && ch <= u'z')
                ch = char16_t(ch - 32);
        const size_t at = up.find(u"BORDER");
        // A bare BORDER has no value and means width 1. The blanks around it are required so that
        // BORDERCOLOR does not match.
        if (at != str::npos && at > 0 && IsBlank(up[at - 1]) && (at + 6 == up.size() || IsBlank(up[at + 6])))
            m_border = 1;
    }
    m_cellX = m_cellY = 0;
    m_spanX = m_spanY = 1;
    return 1;
}

int CHtmlTable::CheckTag(int code, CHtmlImport& imp)
{
    const int plain = code & ~VX_TAG_END;
    const bool end = code & VX_TAG_END;
    if (plain == VX_TAG_TR) {
        if (m_inCell && AddText(imp) < 0)
            return -1;
        m_inCell = false;
        if (!end) {
            ++m_cellY;
            m_cellX = 0;
        }
        m_runStart = imp.Position();
        return 1;
    }
    if (plain == VX_TAG_TD || plain == VX_TAG_TH) {
        // The old cell is stored first, since AddText still uses its column, spans, width and
        // header flag, which the lines below overwrite.
        if (m_inCell && AddText(imp) < 0)
            return -1;
        m_inCell = !end;
        m_runStart = imp.Position();
        if (end)
            return 1;
        m_header = plain == VX_TAG_TH;
        ++m_cellX;
        const str rs = imp.Attribute(u"ROWSPAN"), cs = imp.Attribute(u"COLSPAN");
        m_spanY = rs.empty() ? 1 : std::clamp(ToInt(rs), 1, kMaxSpan);
        m_spanX = cs.empty() ? 1 : std::clamp(ToInt(cs), 1, kMaxSpan);
        const str w = imp.Attribute(u"WIDTH");
        m_cellWidth = w.empty() ? HtmlLength{} : ParseCssLength(w, 7);
        return 1;
    }
    if (code == VX_TAG_CAPTION) {
        // FindTag runs over the caption without touching the reader's style. If the end tag is
        // missing, the reader stands at the end of the text and the table ends there.
        const size_t from = imp.Position();
        if (imp.FindTag(u"/CAPTION") < 0)
            return 1;
        if (!m_caption) {
            m_caption = std::make_unique<CHtmlText>();
            m_caption->m_text = Trim(imp.Text().substr(from, imp.TagStart() - from)) + kHtmlEndMark;
            m_caption->m_state = imp.m_state;
            m_caption->m_sheet = m_sheet;
            m_caption->m_parent = this;
        }
        m_runStart = imp.Position();
        return 1;
    }
    if (code == VX_TAG_FORM) {
        if (m_cellX == 0)
            m_cellX = 1;
        return 1;
    }
    if (code == (VX_TAG_TABLE | VX_TAG_END))
        return 0;
    return 1;
}

int CHtmlTable::AddText(CHtmlImport& imp)
{
    if (!m_inCell)
        return 0;
    str t = Trim(Gathered(imp, m_runStart));
    const int row = std::clamp(m_cellY, 1, m_rows);
    int col = std::max(m_cellX, 1);
    // Steps over places filled by spans from above: with a ROWSPAN 2 cell in column 1, the first
    // cell of the next row moves to column 2. The result goes back to m_cellX, so the next cell
    // counts on from there.
    while (col <= m_columns && GridState(col, row) == 2)
        ++col;
    col = std::min(col, m_columns);
    m_cellX = col;
    // Spans are cut at the edge of the grid, which keeps the writes below inside m_grid.
    const int spanX = std::min(m_spanX, m_columns - col + 1);
    const int spanY = std::min(m_spanY, m_rows - row + 1);
    if (m_header)
        t = u"<B>" + t + u"</B>";
    m_header = false;
    auto cell = std::make_unique<CHtmlText>();
    // Unlike boxes and lists, a table stores empty text too, as an empty cell still takes its
    // place in the grid.
    cell->m_text = t + kHtmlEndMark;
    cell->m_column = col;
    cell->m_row = row;
    cell->m_colSpan = spanX;
    cell->m_rowSpan = spanY;
    AppendText(std::move(cell), imp);
    m_children.back()->m_state.width = m_cellWidth;
    for (int y = row; y < row + spanY; ++y)
        for (int x = col; x < col + spanX; ++x) {
            int& g = m_grid[size_t((y - 1) * m_columns + (x - 1))];
            // The start of a cell is marked 1 and not 2, so further text of the same cell, such as
            // that behind a nested table, is not pushed to the next column.
            if (x == col && y == row)
                g = g == 2 ? 2 : 1;
            else
                g = 2;
        }
    m_runStart = imp.Position();
    return 1;
}

// ---- clean-up -----------------------------------------------------------------------------

bool MergeTextElements(CHtmlText* a, CHtmlText* b)
{
    // Texts join only within the same cell and with equal style. The end mark of a is dropped and
    // that of b closes the result; the caller then discards b.
    if (!a || !b || a->m_column != b->m_column || a->m_row != b->m_row)
        return false;
    const HtmlStyle& x = a->m_state;
    const HtmlStyle& y = b->m_state;
    if (x.align != y.align || x.pre != y.pre || !(x.fontSize == y.fontSize) || x.color != y.color ||
        x.Family() != y.Family() || x.IsBold() != y.IsBold() || x.IsItalic() != y.IsItalic() ||
        x.IsUnderline() != y.IsUnderline() || x.IsStrike() != y.IsStrike())
        return false;
    a->m_text = a->PlainText() + u"\n\r" + b->m_text;
    a->m_lines += b->m_lines;
    return true;
}

void NormalizeTree(CHtmlElement* e)
{
    if (!e)
        return;
    std::vector<std::unique_ptr<CHtmlElement>> out;
    for (auto& c : e->m_children) {
        if (c->m_kind == VX_HTML_BOX) {
            NormalizeTree(c.get());
            if (c->m_children.empty())
                continue;
            if (c->m_children.size() == 1) {
                // The only child takes the box's place and inherits its alignment, width and cell,
                // or the content would lose its position in a table. It is moved out before the
                // assignment to c destroys the box.
                std::unique_ptr<CHtmlElement> only = std::move(c->m_children.front());
                c->m_children.clear();
                only->m_state.align = c->m_state.align;
                only->m_state.width = c->m_state.width;
                only->m_column = c->m_column;
                only->m_row = c->m_row;
                only->m_colSpan = c->m_colSpan;
                only->m_rowSpan = c->m_rowSpan;
                only->m_parent = e;
                c = std::move(only);
            }
        } else if (!c->m_children.empty()) {
            NormalizeTree(c.get());
        }
        // Compares with the last element kept, so a row of equal texts becomes one, including a
        // text just lifted out of a box.
        if (c->m_kind == VX_HTML_TEXT && !out.empty() && out.back()->m_kind == VX_HTML_TEXT &&
            MergeTextElements(static_cast<CHtmlText*>(out.back().get()), static_cast<CHtmlText*>(c.get())))
            continue;
        out.push_back(std::move(c));
    }
    e->m_children = std::move(out);
}
