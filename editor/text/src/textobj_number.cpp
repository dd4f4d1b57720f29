// Numbering areas of a text object, and its lbx element with the string items of its runs.
#include "vx/document/lbxcodec.h"
#include "vx/document/vxdoc.h"
#include "vx/textobj/textobj.h"

#include <algorithm>

namespace {

// Steps one character up (direction > 0) or down; the carry as StepNumberChar answers it.
int StepChar(WCHAR& c, int direction, bool leadingBlank)
{
    // StepChar hands the carry back through its return value and changes c in place: 0 means the
    // step is done, while 1 or -1 asks the caller to go on with the character to the left. ASCII
    // digits and letters and their full-width forms each wrap within their own kind.
    auto inRange = [&](WCHAR lo, WCHAR hi) { return c >= lo && c <= hi; };
    if (direction > 0) {
        // A wrap reports a carry, so "19" stepped up turns its 9 into 0 and the caller then turns
        // the 1 into 2.
        if (c == u'9') return c = u'0', 1;
        // A blank taking a carry becomes a leading 1 and ends it, so " 9" becomes "10". The
        // full-width blank does the same with the full-width 1.
        if (c == 0x20) return c = u'1', 0;
        if (c == u'z') return c = u'a', 1;
        if (c == u'Z') return c = u'A', 1;
        if (c == 0xFF19) return c = 0xFF10, 1;
        if (c == 0x3000) return c = 0xFF11, 0;
        if (c == 0xFF5A) return c = 0xFF41, 1;
        if (c == 0xFF3A) return c = 0xFF21, 1;
        if (inRange(u'0', u'8') || inRange(u'A', u'Y') || inRange(u'a', u'y') || inRange(0xFF10, 0xFF18) ||
            inRange(0xFF21, 0xFF39) || inRange(0xFF41, 0xFF59))
            return ++c, 0;
        // Any other character stays as it is and passes the carry on: "1-9" steps up to "2-0".
        return 1;
    }
    // Downwards a blank counts like a zero: it becomes 9 and borrows from its left neighbour.
    if (c == u'0' || c == 0x20) return c = u'9', -1;
    if (c == u'A') return c = u'Z', -1;
    if (c == u'a') return c = u'z', -1;
    if (c == 0xFF10 || c == 0x3000) return c = 0xFF19, -1;
    if (c == 0xFF41) return c = 0xFF5A, -1;
    if (c == 0xFF21) return c = 0xFF3A, -1;
    // Has to stand before the general decrement, which would turn this 1 into 0. With a blank in
    // front, " 10" steps down to a blank, a blank and 9, not to " 09".
    if (c == u'1' && leadingBlank) return c = 0x20, 0;
    if (c == 0xFF11 && leadingBlank) return c = 0x3000, 0;
    if (inRange(u'1', u'9') || inRange(u'B', u'Z') || inRange(u'b', u'z') || inRange(0xFF11, 0xFF19) ||
        inRange(0xFF22, 0xFF3A) || inRange(0xFF42, 0xFF5A))
        return --c, 0;
    return -1;
}

} // namespace

// Applies one step to one character of an area and answers 0 when the caller can stop, otherwise
// the carry for the next character to the left. StepNumbering drives it from the right end of each
// area, and it calls itself for the characters of a combined-characters cell.
int CTextObj::StepNumberChar(int index, int direction, const VXNUMAREA& area)
{
    WCHAR c = GetCharAtChecked(index);
    if (c == VX_INNER_OBJECT_CHAR) {
        // A combined-characters cell counts by itself; the carry stops there.
        CVxString* run = GetRunAt(index);
        auto* inner = run ? dynamic_cast<CTextObj*>(run->m_pInner) : nullptr;
        if (inner && inner->m_combinedChars) {
            // Without an area of its own the cell counts over its whole text; with several, the
            // first one only sets the bounds for leading blanks, as the loop still runs over all
            // characters.
            VXNUMAREA innerArea = inner->m_numAreas.IsEmpty() ? VXNUMAREA{0, inner->m_textLength} : inner->m_numAreas[0];
            for (int i = inner->m_textLength - 1; i >= 0; --i)
                if (inner->StepNumberChar(i, direction, innerArea) == 0)
                    break;
            // The inner text lays itself out again here, because StepNumbering recalculates only
            // the outer one; the dirty flag marks the run that holds it.
            inner->RecalcLayout(1, 1, 0);
            if (run)
                run->m_bInnerDirty = TRUE;
        }
        // A placeholder answers 0 whatever it holds, so characters to its left are not reached in
        // this step.
        return 0;
    }
    const WCHAR before = index > 0 ? GetCharAtChecked(index - 1) : 0;
    // A 1 may turn blank only behind another blank of the same area and never in the last place,
    // so " 1" steps down to " 0" and the number keeps at least one digit.
    const bool leadingBlank = index > area.bgn && index != area.end - 1 && (before == 0x20 || before == 0x3000);
    const int result = StepChar(c, direction, leadingBlank);
    if (c != GetCharAtChecked(index))
        SetCharAt(index, c);
    return result;
}

// Performs n single steps instead of adding n, since digits, letters and separators can be mixed
// in one area. An area never grows: "99" stepped up becomes "00", because the carry out of its
// first character is dropped.
void CTextObj::StepNumbering(int n)
{
    if (n == 0)
        return;
    const int direction = n > 0 ? 1 : -1;
    for (int step = 0; step < (n > 0 ? n : -n); ++step)
        for (INT_PTR a = 0; a < m_numAreas.GetSize(); ++a) {
            const VXNUMAREA area = m_numAreas[a];
            const int end = std::min(area.end, m_textLength);
            // Runs from the last character to the first and stops at the first 0. The bounds are
            // limited to the text, so an area reaching past its end does no harm to the indices.
            for (int i = end - 1; i >= std::max(area.bgn, 0); --i)
                if (StepNumberChar(i, direction, area) == 0)
                    break;
        }
    // One layout after all the steps is enough, and it comes before the text is passed on to those
    // linked to it.
    RecalcLayout(1, 1, 0);
    if ((m_linkStatus & VX_LINK_PARENT) && m_document)
        m_document->PropagateLinkedText(this);
}

void CTextObj::IncrementNumbering(int step) { StepNumbering(step); }

// Replaces all areas by a single one over the whole text. An empty text ends up with none, so an
// area never has zero length here.
void CTextObj::SetWholeTextNumbering(BOOL on)
{
    m_numAreas.RemoveAll();
    if (on && m_textLength > 0)
        m_numAreas.Add(VXNUMAREA{0, m_textLength});
}

// Passes the switch on to the text inside the run at index, and does nothing if the character
// there is not of inner kind 1.
void CTextObj::SetInnerNumbering(int index, BOOL on)
{
    if (GetInnerKind(index) != 1)
        return;
    CVxString* run = GetRunAt(index);
    if (auto* inner = run ? dynamic_cast<CTextObj*>(run->m_pInner) : nullptr)
        inner->SetWholeTextNumbering(on);
}

// Takes the range in either order and limits it to the text. Areas wholly inside it are removed
// first, then the range becomes one new area if numbering is turned on. Areas that only partly
// overlap stay, so callers should ask CanSetNumbering first, which refuses such a selection.
void CTextObj::SetNumbering(BOOL on, int from, int to)
{
    const int s = std::clamp(std::min(from, to), 0, m_textLength);
    const int e = std::clamp(std::max(from, to), 0, m_textLength);
    // Goes backwards because RemoveAt moves the later areas down by one.
    for (INT_PTR i = m_numAreas.GetSize() - 1; i >= 0; --i)
        if (m_numAreas[i].bgn >= s && m_numAreas[i].end <= e) {
            // A group the area started at loses its own numbering with it.
            SetInnerNumbering(m_numAreas[i].bgn, on);
            m_numAreas.RemoveAt(i);
        }
    if (on && s < e) {
        m_numAreas.Add(VXNUMAREA{s, e});
        SetInnerNumbering(s, on);
    }
}

// Tests a character: area 2..5 holds the characters 2, 3 and 4, as end is exclusive.
BOOL CTextObj::IsInNumberArea(int index) const
{
    for (INT_PTR i = 0; i < m_numAreas.GetSize(); ++i)
        if (m_numAreas[i].bgn <= index && index < m_numAreas[i].end)
            return TRUE;
    return FALSE;
}

// Tests a position between characters: for area 2..5 only 3 and 4 are inside, so a selection may
// begin or end exactly on a border.
BOOL CTextObj::IsInsideNumberArea(int index) const
{
    for (INT_PTR i = 0; i < m_numAreas.GetSize(); ++i)
        if (m_numAreas[i].bgn < index && index < m_numAreas[i].end)
            return TRUE;
    return FALSE;
}

// Keeps the areas on their characters when one character is inserted at index. Area 2..5 becomes
// 3..6 for an insert at 2, grows to 2..6 for one at 4, and is unchanged for one at 5.
void CTextObj::ShiftAreasForInsert(int index)
{
    for (INT_PTR i = 0; i < m_numAreas.GetSize(); ++i) {
        VXNUMAREA& a = m_numAreas[i];
        if (a.bgn >= index)
            ++a.bgn, ++a.end;
        else if (index < a.end)
            ++a.end;
    }
}

// Adjusts the areas for the removal of the characters from s up to, but not including, e. Bounds
// behind the gap move back by its length and bounds within it fall on s: with 2..6 deleted, area
// 4..8 becomes 2..4.
void CTextObj::ShiftAreasForDelete(int s, int e)
{
    const int n = e - s;
    if (n <= 0)
        return;
    for (INT_PTR i = m_numAreas.GetSize() - 1; i >= 0; --i) {
        VXNUMAREA& a = m_numAreas[i];
        for (int* bound : {&a.bgn, &a.end}) {
            if (*bound >= e)
                *bound -= n;
            else if (*bound > s)
                *bound = s;
        }
        // Both bounds have met, so none of the area's characters are left.
        if (a.bgn == a.end)
            m_numAreas.RemoveAt(i);
    }
}

// Turns a number into its highest or lowest pattern, character by character and keeping each one's
// kind: "Ab-7" gives "Zz-9" when high is set and "Aa-0" otherwise.
CString CTextObj::MakeNumberPattern(const CString& number, BOOL high)
{
    CString out;
    for (int i = 0; i < number.GetLength(); ++i) {
        WCHAR c = number[i];
        if (c >= u'0' && c <= u'9') c = high ? u'9' : u'0';
        else if (c >= u'A' && c <= u'Z') c = high ? u'Z' : u'A';
        else if (c >= u'a' && c <= u'z') c = high ? u'z' : u'a';
        else if (c >= 0xFF10 && c <= 0xFF19) c = high ? 0xFF19 : 0xFF10;
        else if (c >= 0xFF21 && c <= 0xFF3A) c = high ? 0xFF3A : 0xFF21;
        else if (c >= 0xFF41 && c <= 0xFF5A) c = high ? 0xFF5A : 0xFF41;
        out += c;
    }
    // Escaping follows the replacement, so nothing it adds is taken for a digit or letter of the
    // number.
    EscapeTdxText(out);
    return out;
}

// Writes or reads the areas as child elements. Reading checks them against m_textLength, so the
// text and its runs must have been loaded before.
void CTextObj::NumberingXmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (storing) {
        if (m_numAreas.IsEmpty())
            return;
        vx::XmlElement numbering = file->CreateChildElement(u"vx:numbering", element);
        if (!numbering)
            return;
        for (INT_PTR i = 0; i < m_numAreas.GetSize(); ++i)
            if (vx::XmlElement area = file->CreateChildElement(u"vx:numArea", numbering)) {
                XmlSetAttrInt(u"bgn", m_numAreas[i].bgn, area);
                XmlSetAttrInt(u"end", m_numAreas[i].end, area);
            }
        return;
    }
    // Cleared before the element is looked up, so a file without one leaves the text with no
    // areas.
    m_numAreas.RemoveAll();
    vx::XmlElement numbering = XmlGetChildElement(element, u"vx:numbering", 0);
    if (!numbering)
        return;
    for (const vx::XmlElement& area : XmlGetChildElements(numbering, u"vx:numArea")) {
        // Areas hold characters of the text and never overlap.
        const long bgn = XmlGetAttrInt(u"bgn", area, 0), end = XmlGetAttrInt(u"end", area, 0);
        // Drops an area that is empty, reversed or reaches beyond the text, and goes on with the
        // next.
        if (bgn < 0 || end > m_textLength || bgn >= end)
            continue;
        bool overlaps = false;
        // Bounds that only touch do not overlap: 0..3 and 3..5 are both kept, while 2..5 after
        // 0..3 is dropped, the earlier one winning.
        for (INT_PTR i = 0; i < m_numAreas.GetSize(); ++i)
            overlaps = overlaps || (bgn < m_numAreas[i].end && m_numAreas[i].bgn < end);
        if (!overlaps)
            m_numAreas.Add(VXNUMAREA{int(bgn), int(end)});
    }
}

// Stores one item per run, or rebuilds the runs from the items. When loading, m_plainText and
// m_textLength must already hold the text of vx:data: the characters come from there, and an item
// gives its run the attributes and a length.
void CTextObj::StringItemsXmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (storing) {
        for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
            auto* run = static_cast<CVxString*>(m_runs.GetNext(pos));
            if (vx::XmlElement item = file->CreateChildElement(u"text:stringItem", element))
                run->XmlExchange(file, item, TRUE);
        }
        return;
    }
    DeleteRuns();
    const std::vector<vx::XmlElement> items = XmlGetChildElements(element, u"text:stringItem");
    int t = 0;
    // t counts the characters already covered. Items left over once the text is covered are never
    // read.
    for (std::size_t k = 0; t < m_textLength; ++k) {
        if (k >= items.size()) {
            // Characters no item covers are dropped.
            m_textLength = t;
            m_plainText = m_plainText.Left(t);
            break;
        }
        auto* run = new CVxString(this);
        run->XmlExchange(file, items[k], FALSE);
        // A run never reaches past the characters of vx:data.
        const int n = int(std::min<INT_PTR>(run->GetSize(), m_textLength - t));
        run->SetSize(n);
        for (int i = 0; i < n; ++i) {
            const WCHAR c = m_plainText[t + i];
            // Only an inner object stands for the placeholder; a stray one would have no box.
            run->SetAt(i, c == VX_INNER_OBJECT_CHAR && !run->m_pInner ? WCHAR(0x20) : c);
        }
        // An inner object is kept only by a run that consists of exactly its one placeholder;
        // otherwise it is deleted here, before an empty run is dropped below.
        if (run->m_pInner && (n != 1 || run->GetAt(0) != VX_INNER_OBJECT_CHAR)) {
            delete run->m_pInner;
            run->m_pInner = nullptr;
        }
        if (n == 0) {
            delete run;
            continue;
        }
        run->m_bUnshaped = TRUE;
        AppendRun(run);
        t += n;
    }
    // Stray placeholders were replaced by spaces in the runs only, so up to here m_plainText can
    // differ from them.
    SyncPlainText();
    DissolveInnerTexts();
}

BOOL CTextObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    static const CString kControls = u"FIXEDFRAME,LONGTEXT,AUTOLEN,FREE,LONGTEXTFIXED";
    static const CString kHorizontal = u"LEFT,CENTER,RIGHT,JUSTIFY,EQUALLEN";
    static const CString kVertical = u"TOP,CENTER,BOTTOM";
    static const CString kInLine = u"BASELINE,TOP,CENTER,BOTTOM";
    // The base class exchanges its part before the arguments are checked here. The font size it
    // leaves in m_font is needed below as the lower limit of m_orgPoint.
    CFontObj::XmlExchange(file, element, storing);
    if (!file || !element)
        return FALSE;
    if (storing) {
        if (vx::XmlElement e = file->CreateChildElement(u"text:textControl", element)) {
            XmlSetAttrEnum(u"control", m_control, kControls, e);
            XmlSetAttrBool(u"clipFrame", m_clipFrame, e);
            XmlSetAttrBool(u"aspectNormal", m_aspectNormal, e);
            XmlSetAttrBool(u"shrink", m_shrink, e);
            XmlSetAttrBool(u"autoLF", m_autoLF, e);
            XmlSetAttrBool(u"avoidImage", m_avoidImage, e);
        }
        if (vx::XmlElement e = file->CreateChildElement(u"text:textAlign", element)) {
            XmlSetAttrEnum(u"horizontalAlignment", m_horizontalAlignment, kHorizontal, e);
            XmlSetAttrEnum(u"verticalAlignment", m_verticalAlignment, kVertical, e);
            XmlSetAttrEnum(u"inLineAlignment", m_inLineAlignment, kInLine, e);
        }
        if (vx::XmlElement e = file->CreateChildElement(u"text:textStyle", element)) {
            XmlSetAttrBool(u"vertical", m_vertical, e);
            XmlSetAttrBool(u"nullBlock", m_nullBlock, e);
            XmlSetAttrInt(u"charSpace", m_charSpace, e);
            XmlSetAttrInt(u"lineSpace", m_lineSpace, e);
            XmlSetAttrString(u"orgPoint", XmlFormatLength(m_orgPoint), e);
            XmlSetAttrBool(u"combinedChars", m_combinedChars, e);
        }
        // Works on a copy, as the text itself keeps CR as its line end. One character replaces
        // one, so the indices of areas and runs stay valid in the file.
        CString data = m_plainText;
        data.Replace(u"\r", u"\n");
        file->CreateTextElement(u"vx:data", data, element, CString(), false);
        NumberingXmlExchange(file, element, TRUE);
        StringItemsXmlExchange(file, element, TRUE);
        return TRUE;
    }
    // Falls back to the default for a value outside 0..last, where last is the index of the final
    // word of the list, such as 4 for the five controls.
    auto keyword = [](const CString& name, vx::XmlElement e, const CString& list, int def, int last) {
        const int v = XmlGetAttrEnum(name, e, list, def);
        return v < 0 || v > last ? def : v;
    };
    vx::XmlElement control = XmlGetChildElement(element, u"text:textControl", 0);
    m_control = keyword(u"control", control, kControls, VX_FREE, 4);
    m_clipFrame = XmlGetAttrBool(u"clipFrame", control, false);
    m_aspectNormal = XmlGetAttrBool(u"aspectNormal", control, true);
    m_shrink = XmlGetAttrBool(u"shrink", control, false);
    m_autoLF = XmlGetAttrBool(u"autoLF", control, false);
    m_avoidImage = XmlGetAttrBool(u"avoidImage", control, false);
    vx::XmlElement align = XmlGetChildElement(element, u"text:textAlign", 0);
    m_horizontalAlignment = keyword(u"horizontalAlignment", align, kHorizontal, 0, 4);
    m_verticalAlignment = keyword(u"verticalAlignment", align, kVertical, 0, 2);
    m_inLineAlignment = keyword(u"inLineAlignment", align, kInLine, 0, 3);
    vx::XmlElement style = XmlGetChildElement(element, u"text:textStyle", 0);
    m_vertical = XmlGetAttrBool(u"vertical", style, false);
    m_nullBlock = XmlGetAttrBool(u"nullBlock", style, false);
    // Limited while still a long, so that narrowing to int cannot change a huge value from the
    // file.
    m_charSpace = ClampCharSpace(int(std::clamp<long>(XmlGetAttrInt(u"charSpace", style, 0), -100000, 100000)));
    m_lineSpace = ClampLineSpace(int(std::clamp<long>(XmlGetAttrInt(u"lineSpace", style, 0), -100000, 100000)));
    m_orgPoint = XmlParseLength(XmlGetAttrString(u"orgPoint", style, u"11pt"));
    // A reference size of 0 is left alone; any other is raised to at least the font size.
    if (m_orgPoint != 0 && m_orgPoint < m_font.m_size)
        m_orgPoint = m_font.m_size;
    m_combinedChars = XmlGetAttrBool(u"combinedChars", style, false);
    CString data;
    XmlGetChildText(u"vx:data", element, data, 0, false);
    data.Replace(u"\n", u"\r");
    m_plainText = data;
    m_textLength = data.GetLength();
    // Old caret and selection positions could lie beyond the newly loaded text.
    m_caretPos = m_selStart = m_selEnd = 0;
    // The runs come before the numbering, because loading them may shorten m_textLength, against
    // which the areas are then checked.
    StringItemsXmlExchange(file, element, FALSE);
    NumberingXmlExchange(file, element, FALSE);
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        auto* run = static_cast<CVxString*>(m_runs.GetNext(pos));
        run->SetVertical(m_vertical);
        run->SetLayoutOption(m_charSpace);
        // The run takes the angle in tenths of a degree within one turn: 90 gives 900, and 360
        // gives 0.
        run->m_nAngle = (m_angle * 10) % 3600;
    }
    // Kept across the layout and put back after it, so the loaded control and shrink setting hold
    // whatever RecalcLayout does to them.
    const int control0 = m_control;
    const BOOL shrink0 = m_shrink;
    m_frameFollowsText = FALSE;
    RecalcLayout(1, 1, 0);
    m_control = control0;
    m_shrink = shrink0;
    return TRUE;
}

// Answers 2 if the selection wholly contains an area, 1 if it can become a new one and 0 if
// neither. The test for contained areas comes before those for placeholders, so a selection with
// an area can answer 2 even if it holds an inner object.
int CTextObj::CanSetNumbering() const
{
    const int s = std::clamp(std::min(m_selStart, m_selEnd), 0, m_textLength);
    const int e = std::clamp(std::max(m_selStart, m_selEnd), 0, m_textLength);
    if (s == e || m_mergeField || IsInsideNumberArea(s) || IsInsideNumberArea(e))
        return 0;
    for (INT_PTR i = 0; i < m_numAreas.GetSize(); ++i)
        if (m_numAreas[i].bgn >= s && m_numAreas[i].end <= e)
            return 2;
    // A single object of inner kind 1 may be numbered, but only alone; together with other
    // characters its placeholder makes the loop below refuse.
    if (e - s == 1 && GetInnerKind(s) == 1)
        return 1;
    for (int i = s; i < e; ++i)
        if (GetCharAtChecked(i) == VX_INNER_OBJECT_CHAR)
            return 0;
    return 1;
}

// Answers 1 for plain characters, 2 for a single object of inner kind 1 and 0 for a mixed or empty
// selection. An exact area and a stretch outside all areas can both give 1.
int CTextObj::GetNumberingState() const
{
    const int s = std::clamp(std::min(m_selStart, m_selEnd), 0, m_textLength);
    const int e = std::clamp(std::max(m_selStart, m_selEnd), 0, m_textLength);
    if (s == e)
        return 0;
    for (INT_PTR i = 0; i < m_numAreas.GetSize(); ++i)
        if (m_numAreas[i].bgn == s && m_numAreas[i].end == e) {
            const int kind = GetInnerKind(s);
            return kind == 0 ? 1 : (kind == 1 && e - s == 1 ? 2 : 0);
        }
    for (int i = s; i < e; ++i) {
        if (IsInNumberArea(i))
            return 0;
        const int kind = GetInnerKind(i);
        if (kind == 1)
            return e - s == 1 ? 2 : 0;
        if (kind == 2)
            return 0;
    }
    return 1;
}
