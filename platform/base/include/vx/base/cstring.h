// CString: a value type over std::basic_string with the classic member set. CStringW holds
// UTF-16 text (the editor's form); CStringA holds text in the ANSI code page (converters,
// transfer code). Converting between the two goes through the ANSI code page.
//
// A string may hold NUL characters when built with an explicit length; the const pointer then
// ends at the first of them, while GetLength, comparison and hashing see the whole content.
// Indexes out of range throw CInvalidArgException; counts and positions are otherwise clamped
// as the classic class clamps them.
#pragma once

#include "vx/base/codepage.h"
#include "vx/base/crt.h"
#include "vx/base/exceptions.h"
#include "vx/base/format.h"
#include "vx/base/types.h"

#include <algorithm>
#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

template <class Ch>
class CStringT {
    static_assert(std::is_same_v<Ch, char16_t> || std::is_same_v<Ch, char>, "CStringT holds char16_t or char");

public:
    using XCHAR = Ch;
    using PXSTR = Ch*;
    using PCXSTR = const Ch*;
    // The character type of the other width.
    using YCHAR = std::conditional_t<std::is_same_v<Ch, char16_t>, char, char16_t>;
    using StringType = std::basic_string<Ch>;
    using ViewType = std::basic_string_view<Ch>;

    CStringT() = default;
    CStringT(const CStringT&) = default;
    CStringT(CStringT&&) noexcept = default;
    CStringT(std::nullptr_t) {}
    CStringT(const Ch* s) : m_s(ViewOf(s)) {}
    CStringT(const YCHAR* s) : m_s(Convert(s ? std::basic_string_view<YCHAR>(s) : std::basic_string_view<YCHAR>())) {}
    CStringT(const CStringT<YCHAR>& s) : m_s(Convert(s.View())) {}
    explicit CStringT(Ch ch, int count = 1) : m_s(count > 0 ? std::size_t(count) : 0, ch) {}
    // Exactly length characters, NULs included.
    CStringT(const Ch* s, int length) : m_s(CheckedRange(s, length), length > 0 ? std::size_t(length) : 0) {}
    CStringT(const StringType& s) : m_s(s) {}
    CStringT(StringType&& s) noexcept : m_s(std::move(s)) {}
    CStringT(ViewType s) : m_s(s) {}

    CStringT& operator=(const CStringT&) = default;
    CStringT& operator=(CStringT&&) noexcept = default;
    CStringT& operator=(std::nullptr_t) { m_s.clear(); return *this; }
    CStringT& operator=(const Ch* s) { m_s.assign(ViewOf(s)); return *this; }
    CStringT& operator=(const YCHAR* s) { return *this = CStringT(s); }
    CStringT& operator=(const CStringT<YCHAR>& s) { m_s = Convert(s.View()); return *this; }
    CStringT& operator=(Ch ch) { m_s.assign(1, ch); return *this; }
    CStringT& operator=(const StringType& s) { m_s = s; return *this; }
    CStringT& operator=(StringType&& s) noexcept { m_s = std::move(s); return *this; }
    CStringT& operator=(ViewType s) { m_s.assign(s); return *this; }

    // Callers pass CStrings where a C string is expected.
    operator const Ch*() const noexcept { return m_s.c_str(); }
    const Ch* GetString() const noexcept { return m_s.c_str(); }
    ViewType View() const noexcept { return m_s; }
    const StringType& Str() const noexcept { return m_s; }

    int GetLength() const noexcept { return int(m_s.size()); }
    bool IsEmpty() const noexcept { return m_s.empty(); }
    void Empty() noexcept { m_s.clear(); }

    // Index GetLength() reads the terminating NUL, like the classic class.
    Ch GetAt(int i) const
    {
        if (i < 0 || i > GetLength())
            throw CInvalidArgException();
        return i == GetLength() ? Ch(0) : m_s[std::size_t(i)];
    }
    void SetAt(int i, Ch ch)
    {
        if (i < 0 || i >= GetLength())
            throw CInvalidArgException();
        m_s[std::size_t(i)] = ch;
    }
    // A template so that every integer type matches exactly and does not compete with the
    // built-in subscript of the pointer conversion.
    template <std::integral I>
    Ch operator[](I i) const
    {
        if (std::cmp_less(i, 0) || std::cmp_greater(i, m_s.size()))
            throw CInvalidArgException();
        return GetAt(int(i));
    }

    CStringT& operator+=(const CStringT& s) { m_s += s.m_s; return *this; }
    CStringT& operator+=(const Ch* s) { m_s.append(ViewOf(s)); return *this; }
    CStringT& operator+=(Ch ch) { m_s.push_back(ch); return *this; }

    friend CStringT operator+(const CStringT& a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, const Ch* b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const Ch* a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, Ch b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(Ch a, const CStringT& b) { CStringT r(a); r += b; return r; }

    friend bool operator==(const CStringT& a, const CStringT& b) noexcept { return a.m_s == b.m_s; }
    friend bool operator==(const CStringT& a, const Ch* b) noexcept { return a.View() == ViewOf(b); }
    friend std::strong_ordering operator<=>(const CStringT& a, const CStringT& b) noexcept
    {
        return a.View().compare(b.View()) <=> 0;
    }
    friend std::strong_ordering operator<=>(const CStringT& a, const Ch* b) noexcept
    {
        return a.View().compare(ViewOf(b)) <=> 0;
    }

    // Ordinal by code unit; -1, 0 or 1.
    int Compare(const Ch* s) const { return vx::CompareOrdinal(View(), ViewOf(s)); }
    // After simple case folding (ASCII only for CStringA); -1, 0 or 1.
    int CompareNoCase(const Ch* s) const { return vx::CompareNoCase(View(), ViewOf(s)); }

    CStringT Mid(int first) const { return Mid(first, GetLength() - (first < 0 ? 0 : first)); }
    CStringT Mid(int first, int count) const
    {
        const int len = GetLength();
        if (first < 0)
            first = 0;
        if (count <= 0 || first >= len)
            return CStringT();
        if (count > len - first)
            count = len - first;
        return CStringT(m_s.substr(std::size_t(first), std::size_t(count)));
    }
    CStringT Left(int count) const
    {
        count = count < 0 ? 0 : count;
        return count >= GetLength() ? *this : CStringT(m_s.substr(0, std::size_t(count)));
    }
    CStringT Right(int count) const
    {
        count = count < 0 ? 0 : count;
        return count >= GetLength() ? *this : CStringT(m_s.substr(m_s.size() - std::size_t(count)));
    }

    // -1 when not found or when start is outside the string.
    int Find(Ch ch, int start = 0) const
    {
        if (start < 0 || start >= GetLength())
            return -1;
        return Index(m_s.find(ch, std::size_t(start)));
    }
    // An empty sub is found at start.
    int Find(const Ch* sub, int start = 0) const
    {
        if (!sub || start < 0 || start > GetLength())
            return -1;
        return Index(m_s.find(ViewType(sub), std::size_t(start)));
    }
    int ReverseFind(Ch ch) const { return Index(m_s.rfind(ch)); }
    int FindOneOf(const Ch* set) const { return Index(m_s.find_first_of(ViewOf(set))); }

    // Return the number of replacements.
    int Replace(Ch from, Ch to)
    {
        if (from == to)
            return 0;
        int n = 0;
        for (Ch& c : m_s) {
            if (c == from) {
                c = to;
                ++n;
            }
        }
        return n;
    }
    int Replace(const Ch* from, const Ch* to)
    {
        const ViewType f = ViewOf(from);
        if (f.empty())
            return 0;
        const StringType t(ViewOf(to));
        int n = 0;
        for (std::size_t pos = m_s.find(f); pos != StringType::npos; pos = m_s.find(f, pos + t.size())) {
            m_s.replace(pos, f.size(), t);
            ++n;
        }
        return n;
    }
    // Returns the number of characters removed.
    int Remove(Ch ch)
    {
        const std::size_t before = m_s.size();
        std::erase(m_s, ch);
        return int(before - m_s.size());
    }
    // The position is clamped to the string; return the new length.
    int Insert(int i, Ch ch) { m_s.insert(ClampPos(i), 1, ch); return GetLength(); }
    int Insert(int i, const Ch* s) { m_s.insert(ClampPos(i), ViewOf(s)); return GetLength(); }
    int Delete(int i, int count = 1)
    {
        if (i < 0)
            i = 0;
        if (count > 0 && i < GetLength())
            m_s.erase(std::size_t(i), std::size_t(count));
        return GetLength();
    }

    CStringT& MakeUpper() { vx::MakeUpper(m_s); return *this; }
    CStringT& MakeLower() { vx::MakeLower(m_s); return *this; }
    // Surrogate pairs stay in order.
    CStringT& MakeReverse();

    // Without an argument: white space (Unicode White_Space for CStringW, the C set for CStringA).
    CStringT& Trim() { return TrimRight().TrimLeft(); }
    CStringT& Trim(Ch ch) { return TrimRight(ch).TrimLeft(ch); }
    CStringT& Trim(const Ch* set) { return TrimRight(set).TrimLeft(set); }
    CStringT& TrimLeft();
    CStringT& TrimLeft(Ch ch) { m_s.erase(0, Index0(m_s.find_first_not_of(ch))); return *this; }
    CStringT& TrimLeft(const Ch* set) { m_s.erase(0, Index0(m_s.find_first_not_of(ViewOf(set)))); return *this; }
    CStringT& TrimRight();
    CStringT& TrimRight(Ch ch) { m_s.erase(EndOfKept(m_s.find_last_not_of(ch))); return *this; }
    CStringT& TrimRight(const Ch* set) { m_s.erase(EndOfKept(m_s.find_last_not_of(ViewOf(set)))); return *this; }

    // The leading run of characters in (SpanIncluding) or not in (SpanExcluding) the set.
    CStringT SpanIncluding(const Ch* set) const { return Left(Index0(m_s.find_first_not_of(ViewOf(set)))); }
    CStringT SpanExcluding(const Ch* set) const { return Left(Index0(m_s.find_first_of(ViewOf(set)))); }

    // The next token at or after start, skipping leading delimiters; start moves past the
    // token's delimiter and becomes -1 when no token is left (an empty token then comes back).
    // With no delimiters the rest of the string is one token. A negative start throws.
    CStringT Tokenize(const Ch* tokens, int& start) const;

    // The buffer holds at least minLen characters plus the NUL; the length is settled by
    // ReleaseBuffer (newLen < 0: up to the first NUL).
    Ch* GetBuffer(int minLen = 0)
    {
        if (minLen > GetLength())
            m_s.resize(std::size_t(minLen));
        return m_s.data();
    }
    Ch* GetBufferSetLength(int length)
    {
        m_s.resize(length > 0 ? std::size_t(length) : 0);
        return m_s.data();
    }
    void ReleaseBuffer(int newLen = -1)
    {
        std::size_t len = m_s.size();
        if (newLen < 0)
            len = std::min(len, std::char_traits<Ch>::length(m_s.c_str()));
        else
            len = std::min(len, std::size_t(newLen));
        m_s.resize(len);
    }
    Ch* LockBuffer() { return m_s.data(); }
    void UnlockBuffer() noexcept {}

    // printf-style; see vx/format.h for the conversions and how mismatches print.
    template <class... Args>
    void Format(const Ch* format, const Args&... args)
    {
        m_s = vx::FormatText<Ch>(format, args...);
    }
    template <class... Args>
    void AppendFormat(const Ch* format, const Args&... args)
    {
        m_s += vx::FormatText<Ch>(format, args...);
    }

private:
    static ViewType ViewOf(const Ch* s) noexcept { return s ? ViewType(s) : ViewType(); }
    static StringType Convert(std::basic_string_view<YCHAR> s)
    {
        if constexpr (std::is_same_v<Ch, char16_t>)
            return vx::FromAnsi(s);
        else
            return vx::ToAnsi(s);
    }
    static const Ch* CheckedRange(const Ch* s, int length)
    {
        if (length < 0 || (!s && length > 0))
            throw CInvalidArgException();
        static constexpr Ch kEmpty[1] = {};
        return s ? s : kEmpty;
    }
    static int Index(std::size_t pos) noexcept { return pos == StringType::npos ? -1 : int(pos); }
    // The position as a count: npos means the whole string.
    int Index0(std::size_t pos) const noexcept { return pos == StringType::npos ? GetLength() : int(pos); }
    static std::size_t EndOfKept(std::size_t lastKept) noexcept
    {
        return lastKept == StringType::npos ? 0 : lastKept + 1;
    }
    std::size_t ClampPos(int i) const noexcept
    {
        return i < 0 ? 0 : (i > GetLength() ? m_s.size() : std::size_t(i));
    }

    StringType m_s;
};

using CStringW = CStringT<char16_t>;
using CStringA = CStringT<char>;
using CString = CStringW;

extern template class CStringT<char16_t>;
extern template class CStringT<char>;

template <class Ch>
struct std::hash<CStringT<Ch>> {
    std::size_t operator()(const CStringT<Ch>& s) const noexcept { return std::hash<std::basic_string_view<Ch>>{}(s.View()); }
};
