/*
 * Edits the string held in m_s in place, or cuts pieces out of it, for both UTF-16 and char text.
 * The editing methods return *this so that calls can be chained; Tokenize leaves the string alone
 * and keeps its place in the caller's start.
 */
#include "vx/base/cstring.h"

template <class Ch>
CStringT<Ch>& CStringT<Ch>::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    if constexpr (std::is_same_v<Ch, char16_t>) {
        // A reversed pair reads low-high; put it back.
        for (std::size_t i = 0; i + 1 < m_s.size(); ++i) {
            if (m_s[i] >= 0xDC00 && m_s[i] <= 0xDFFF && m_s[i + 1] >= 0xD800 && m_s[i + 1] <= 0xDBFF) {
                std::swap(m_s[i], m_s[i + 1]);
                ++i;
            }
        }
    }
    return *this;
}

template <class Ch>
CStringT<Ch>& CStringT<Ch>::TrimLeft()
{
    std::size_t i = 0;
    while (i < m_s.size() && vx::IsWhiteSpace(m_s[i]))
        ++i;
    m_s.erase(0, i);
    return *this;
}

template <class Ch>
CStringT<Ch>& CStringT<Ch>::TrimRight()
{
    std::size_t n = m_s.size();
    while (n > 0 && vx::IsWhiteSpace(m_s[n - 1]))
        --n;
    m_s.erase(n);
    return *this;
}

// Runs of delimiters are skipped, so no empty token comes back, and start == -1 marks the end. On
// "a,,b" with ",": "a" leaves start at 2, "b" leaves 5, past the length 4, and the third call sets
// -1. Calling once more throws.
template <class Ch>
CStringT<Ch> CStringT<Ch>::Tokenize(const Ch* tokens, int& start) const
{
    if (start < 0)
        throw CInvalidArgException();
    const std::size_t len = m_s.size();
    const ViewType set = ViewOf(tokens);
    if (std::size_t(start) < len) {
        if (set.empty()) {
            // Handing out the rest once keeps the caller's loop finite.
            CStringT rest(m_s.substr(std::size_t(start)));
            start = int(len) + 1;
            return rest;
        }
        const std::size_t from = m_s.find_first_not_of(set, std::size_t(start));
        if (from != StringType::npos) {
            std::size_t to = m_s.find_first_of(set, from);
            if (to == StringType::npos)
                to = len;
            start = int(to) + 1;
            return CStringT(m_s.substr(from, to - from));
        }
    }
    start = -1;
    return CStringT();
}

template class CStringT<char16_t>;
template class CStringT<char>;
