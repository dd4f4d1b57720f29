// The primitive text changes of in-place editing: one character into the runs at the caret,
// the Thai typing rule and deleting the selection or the characters beside the caret.
#include "vx/textobj/textobj.h"

#include <algorithm>

namespace {

CVxString* RunOf(const CObList& list, POSITION pos) { return static_cast<CVxString*>(list.GetAt(pos)); }

bool IsThai(WCHAR c) { return c >= 0x0E00 && c <= 0x0E7F; }
bool IsTone(WCHAR c) { return c >= 0x0E48 && c <= 0x0E4C; }
bool IsLowerVowel(WCHAR c) { return c >= 0x0E38 && c <= 0x0E3A; }
bool IsLeadingVowel(WCHAR c) { return c >= 0x0E40 && c <= 0x0E44; }
// What cannot open a line or follow a vowel: tone marks, upper signs (with U+0E33), U+0E47,
// U+0E4D and the lower vowels.
bool IsDependent(WCHAR c)
{
    return IsTone(c) || c == 0x0E31 || (c >= 0x0E33 && c <= 0x0E37) || c == 0x0E47 || c == 0x0E4D || IsLowerVowel(c);
}
bool IsAboveOrBelow(WCHAR c) { return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || c == 0x0E47 || c == 0x0E4D; }

// A new run of the object for ch, or around the inner object.
CVxString* MakeRun(CTextObj* owner, WCHAR ch, CVxObj* inner)
{
    CVxString* run;
    if (inner && ch == VX_INNER_OBJECT_CHAR) {
        run = new CVxString(inner);
        CVxString attributes(owner);
        run->m_font = attributes.m_font;
        run->m_nAngle = attributes.m_nAngle;
        run->m_bVertical = attributes.m_bVertical;
        run->m_nCharSpacing = attributes.m_nCharSpacing;
        run->TakeBackColor(owner);
        inner->SetDocument(owner->m_document);
    } else {
        run = new CVxString(owner);
        run->Insert(0, &ch, 1);
    }
    return run;
}

} // namespace

BOOL CTextObj::InsertCharAtRunStart(WCHAR ch, CVxObj* inner)
{
    const bool placeholder = inner && ch == VX_INNER_OBJECT_CHAR;
    const int caret = std::clamp(m_caretPos, 0, m_textLength);
    if (caret < m_textLength && !FontDiffersAt(caret) && ch != 0x0D && !placeholder) {
        CVxString* run = nullptr;
        const int k = FindRun(caret, &run, TRUE);
        // The run that starts at the caret (the caret may stand after a CR inside it).
        if (run && k >= 0) {
            run->Insert(k, &ch, 1);
            return TRUE;
        }
    }
    CVxString* run = MakeRun(this, ch, inner);
    if (caret >= m_textLength) {
        m_runs.AddTail(run);
        return TRUE;
    }
    // A caret inside a run: its front part stays before the new run.
    const int start = SplitRunAt(caret, -1);
    (void)start;
    const POSITION pos = GetRunNodeAt(caret, TRUE);
    if (pos)
        m_runs.InsertBefore(pos, run);
    else
        m_runs.AddTail(run);
    return TRUE;
}

BOOL CTextObj::InsertCharAfter(WCHAR ch, CVxObj* inner)
{
    const bool placeholder = inner && ch == VX_INNER_OBJECT_CHAR;
    const int caret = std::clamp(m_caretPos, 0, m_textLength);
    if (caret <= 0)
        return InsertCharAtRunStart(ch, inner);
    const POSITION pos = GetRunNodeAt(caret - 1, TRUE);
    if (!pos)
        return InsertCharAtRunStart(ch, inner);
    CVxString* run = RunOf(m_runs, pos);
    const int start = GetRunOffset(pos);
    const int offset = caret - start;
    if (!FontDiffersAt(caret - 1) && !placeholder) {
        run->Insert(offset, &ch, 1);
        // A paragraph end closes its run: what follows becomes a run of its own.
        if (ch == 0x0D && offset + 1 < run->GetSize()) {
            CVxString* tail = run->CopyPiece(offset + 1, int(run->GetSize()) - offset - 1);
            run->Delete(offset + 1, int(run->GetSize()) - offset - 1);
            m_runs.InsertAfter(pos, tail);
        }
        return TRUE;
    }
    if (offset < run->GetSize() && !run->m_pInner) {
        CVxString* tail = run->CopyPiece(offset, int(run->GetSize()) - offset);
        run->Delete(offset, int(run->GetSize()) - offset);
        m_runs.InsertAfter(pos, tail);
    }
    m_runs.InsertAfter(pos, MakeRun(this, ch, inner));
    return TRUE;
}

BOOL CTextObj::CanTypeThai(int index, WCHAR ch) const
{
    if (!IsThai(ch))
        return TRUE;
    CVxString* run = nullptr;
    const int k = index < m_textLength ? FindRun(index, &run, TRUE)
                                       : (index > 0 ? FindRun(index - 1, &run, TRUE) + 1 : -1);
    if ((IsLineStart(index) || !run) && IsDependent(ch))
        return FALSE;
    const WCHAR p = index > 0 ? GetCharAtChecked(index - 1) : 0;
    if (index > 1) {
        if ((IsTone(p) || p == 0x0E47) && (IsTone(ch) || ch == 0x0E47))
            return FALSE;
        if (IsAboveOrBelow(p) && IsAboveOrBelow(ch))
            return FALSE;
    }
    if (index > 0 && (p == 0x0E30 || p == 0x0E32 || IsLeadingVowel(p)) && IsDependent(ch))
        return FALSE;
    return run ? run->CanInsertThai(k, ch) : TRUE;
}

BOOL CTextObj::DeleteChars(int count, BOOL testOnly)
{
    if (m_lock & VX_LOCK_TEXT)
        return FALSE;
    LoadSelection();
    int from, to;
    if (m_selStart != m_selEnd) {
        from = std::clamp(std::min(m_selStart, m_selEnd), 0, m_textLength);
        to = std::clamp(std::max(m_selStart, m_selEnd), 0, m_textLength);
    } else {
        if (count == 0)
            return FALSE;
        from = count < 0 ? m_caretPos + count : m_caretPos;
        to = count < 0 ? m_caretPos : m_caretPos + count;
        if (from < 0 || to > m_textLength)
            return FALSE;
        // Marks that belong to the last deleted character go with it.
        if (count > 0)
            while (to < m_textLength && IsInsideClusterAt(to))
                ++to;
    }
    if (from >= to)
        return FALSE;
    if (testOnly)
        return TRUE;
    // From the last affected run backward, so the offsets of the earlier ones stay.
    int start = 0;
    std::vector<std::pair<POSITION, int>> starts;
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        starts.emplace_back(pos, start);
        start += int(RunOf(m_runs, pos)->GetSize());
        m_runs.GetNext(pos);
    }
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        CVxString* run = RunOf(m_runs, it->first);
        const int s = it->second, n = int(run->GetSize());
        const int a = std::max(from, s), b = std::min(to, s + n);
        if (a >= b)
            continue;
        run->Delete(a - s, b - a);
        if (run->GetSize() == 0) {
            m_runs.RemoveAt(it->first);
            delete run;
        }
    }
    m_plainText.Delete(from, to - from);
    BuildDisplayRuns(m_runs, m_displayRuns, TRUE);
    ShiftAreasForDelete(from, to);
    m_caretPos = m_selStart = m_selEnd = from;
    m_textLength -= to - from;
    StoreSelection();
    return TRUE;
}
