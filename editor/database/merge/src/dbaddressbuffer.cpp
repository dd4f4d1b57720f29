// The label-list record buffer and the folded text tests.
#include "vx/merge/dbaddressbuffer.h"

#include "vx/data/textmap.h"

namespace {
// The buffers grow ten entries at a time.
constexpr std::size_t kBlock = 10;

template <class T>
void Append(std::vector<T>& v, T value)
{
    // Asking for ten more entries when the vector is full sets the growth step: with 10 entries in
    // room for 10, the next one reserves 20.
    if (v.size() == v.capacity())
        v.reserve(v.size() + kBlock);
    v.push_back(std::move(value));
}

// Both texts go through the same mapping before the search, so the only differences ignored are
// those the flags fold away. An empty pattern is found at position 0 and gives TRUE.
BOOL FoldedContains(const CString& text, const CString& pattern, DWORD flags)
{
    // The mapped text may be longer than its source (a voiced half-width kana takes two).
    const std::u16string t = vx::data::MapText(text.View(), flags, LOCALE_USER_DEFAULT);
    const std::u16string p = vx::data::MapText(pattern.View(), flags, LOCALE_USER_DEFAULT);
    return t.find(p) != std::u16string::npos;
}
} // namespace

CDBAddressBufferW::CDBAddressBufferW() { RemoveAll(); }

void CDBAddressBufferW::AddRecord(double date, const CString& text1, const CString& text2, const CString& text3,
                                  const CStringArray& moreTexts)
{
    Append(m_dates, date);
    Append(m_texts[0], text1);
    Append(m_texts[1], text2);
    Append(m_texts[2], text3);
    // Each column gets one entry per record, so a single index serves m_dates and all nine text
    // columns. Missing extra texts become empty ones; those past the sixth are dropped.
    for (int i = 0; i < 6; ++i)
        Append(m_texts[3 + i], i < moreTexts.GetSize() ? moreTexts[i] : CString());
}

void CDBAddressBufferW::ReadRecord(double& date, CString& text1, CString& text2, CString& text3,
                                   CStringArray& moreTexts)
{
    moreTexts.RemoveAll();
    // Without a current record the date and the three texts keep the caller's values; only
    // moreTexts is emptied.
    if (HasCurrent()) {
        const std::size_t i = std::size_t(m_cursor);
        date = m_dates[i];
        text1 = m_texts[0][i];
        text2 = m_texts[1][i];
        text3 = m_texts[2][i];
        for (int c = 3; c < 9; ++c)
            moreTexts.Add(m_texts[c][i]);
    }
    ++m_cursor;
}

CString CDBAddressBufferW::GetText(int column) const
{
    // Columns count from 1: 1 to 3 are the fixed texts, 4 to 9 the extra ones, so column 4 reads
    // m_texts[3].
    if (column < 1 || column > 9 || !HasCurrent())
        return CString();
    return m_texts[column - 1][std::size_t(m_cursor)];
}

BOOL CDBAddressBufferW::MoveFirst()
{
    m_index = 0;
    m_cursor = 0;
    return HasCurrent();
}

BOOL CDBAddressBufferW::MoveNext()
{
    // With three records, cursor 1 moves on to 2; at 2 the test is 3 >= 3, so the position stays
    // on the last record.
    if (m_cursor + 1 >= GetCount()) {
        MoveLast();
        return FALSE;
    }
    ++m_cursor;
    ++m_index;
    return TRUE;
}

BOOL CDBAddressBufferW::MovePrev()
{
    if (m_cursor - 1 < 0) {
        MoveFirst();
        return FALSE;
    }
    --m_cursor;
    --m_index;
    return TRUE;
}

BOOL CDBAddressBufferW::MoveLast()
{
    // An empty buffer leaves both positions as they are.
    if (GetCount() > 0) {
        m_index = GetCount() - 1;
        m_cursor = m_index;
    }
    return HasCurrent();
}

BOOL CDBAddressBufferW::MoveTo(int index)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    m_index = index;
    m_cursor = index;
    return HasCurrent();
}

void CDBAddressBufferW::RemoveAll()
{
    m_dates.clear();
    for (auto& column : m_texts)
        column.clear();
    MoveFirst();
}

BOOL ContainsIgnoringWidth(const CString& text, const CString& pattern)
{
    // Hiragana also matches katakana here, while letter case still counts.
    return FoldedContains(text, pattern, LCMAP_KATAKANA | LCMAP_HALFWIDTH);
}

BOOL ContainsIgnoringCase(const CString& text, const CString& pattern)
{
    return FoldedContains(text, pattern, LCMAP_KATAKANA | LCMAP_LOWERCASE);
}

BOOL IsSingleCharString(const CString& text, TCHAR ch) { return text.GetLength() == 1 && text[0] == ch; }
