// Basic value types shared by every module: integer widths, characters, colours and the
// rectangle, point and size structures with the classic integer semantics.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPWORD = WORD*;
using LPLONG = LONG*;

// Text is UTF-16 throughout the editor; the 8-bit form is text in the ANSI code page.
using WCHAR = char16_t;
using TCHAR = WCHAR;
using CHAR = char;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPTSTR = TCHAR*;
using LPCTSTR = const TCHAR*;
using LPSTR = char*;
using LPCSTR = const char*;

#ifndef _T
// Pastes the u prefix onto the literal, giving char16_t text that matches TCHAR. Because ## works
// on the token as written, the argument must be a literal itself; a macro name would get the u
// glued to its name.
#define _T(x) u##x
#endif

#ifndef TRUE
// BOOL is a plain int, so any nonzero value counts as true. Test against 0, as the CRect wrappers
// below do, rather than against TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Counts the terminating NUL, which leaves 259 characters for the path itself.
constexpr int MAX_PATH = 260;

// These take a pointer-sized value so that a WPARAM or LPARAM can be passed directly; bits above
// the low 32 are ignored. HIWORD(0x12345678) is 0x1234 and LOWORD gives 0x5678.
constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// The high word is widened to the unsigned DWORD before the shift. As a promoted int, a word of
// 0x8000 or more would be shifted into the sign bit.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return DWORD(lo) | (DWORD(hi) << 16); }
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return WORD(lo | (WORD(hi) << 8)); }
// Going through LONG sign-extends the result where LPARAM has 64 bits: lo 0xFFFE and hi 0xFFFF
// give -2, not 4294967294. LOWORD and HIWORD still recover both halves.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(static_cast<LONG>(MAKELONG(lo, hi))); }

// Colours: 0x00BBGGRR.
using COLORREF = DWORD;
// Each channel is cut to its low 8 bits, not clamped: 256 becomes 0 and -1 becomes 255. RGB(255,
// 128, 0) gives 0x000080FF.
constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(BYTE(r)) | (COLORREF(BYTE(g)) << 8) | (COLORREF(BYTE(b)) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE(c >> 16); }
// Its top byte is set, so it can't equal a colour built by RGB, which leaves that byte zero.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// (a * b) / c with a 64-bit product, rounded half away from zero; -1 when c is 0 or the
// quotient does not fit in 32 bits.
int MulDiv(int a, int b, int c);

struct POINT {
    LONG x = 0;
    LONG y = 0;
};
struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

constexpr bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator==(const SIZE& a, const SIZE& b) { return a.cx == b.cx && a.cy == b.cy; }
// Compares edges, not areas: two empty rectangles at different positions are unequal.
constexpr bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The rectangle functions keep the classic rules: a rectangle is empty when it has no area,
// the right and bottom edges are outside it, and an empty result is all zeros.
BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);
BOOL CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* r);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* r, POINT p);
BOOL OffsetRect(RECT* r, int dx, int dy);
BOOL InflateRect(RECT* r, int dx, int dy);
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b);

// Adds no data to POINT, so a CPoint can be passed wherever a POINT pointer or reference is
// expected. The arithmetic is plain 32-bit signed, so results must stay within LONG's range.
class CPoint : public POINT {
public:
    constexpr CPoint() = default;
    constexpr CPoint(int x0, int y0) : POINT{x0, y0} {}
    constexpr CPoint(const POINT& p) : POINT(p) {}
    void Offset(int dx, int dy) { x += dx; y += dy; }
    void Offset(const POINT& p) { Offset(p.x, p.y); }
    CPoint operator+(const POINT& p) const { return {x + p.x, y + p.y}; }
    CPoint operator-(const POINT& p) const { return {x - p.x, y - p.y}; }
    CPoint operator-() const { return {-x, -y}; }
    // Offset receives the coordinates by value, so p += p doubles both x and y even though the
    // argument is the object being changed.
    CPoint& operator+=(const POINT& p) { Offset(p); return *this; }
    CPoint& operator-=(const POINT& p) { Offset(-p.x, -p.y); return *this; }
};

class CSize : public SIZE {
public:
    constexpr CSize() = default;
    constexpr CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
    constexpr CSize(const SIZE& s) : SIZE(s) {}
    CSize operator+(const SIZE& s) const { return {cx + s.cx, cy + s.cy}; }
    CSize operator-(const SIZE& s) const { return {cx - s.cx, cy - s.cy}; }
};

// A RECT with methods and no extra data. Members that share a name with a global function hide it,
// so the calls to the globals need the leading "::".
class CRect : public RECT {
public:
    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& r) : RECT(r) {}
    // The far edges are the corner plus the size: corner (10, 20) with size (5, 6) gives right 15
    // and bottom 26.
    CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative when the right edge lies left of the left edge; nothing here reorders the edges.
    // Height behaves likewise.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return {Width(), Height()}; }
    CPoint TopLeft() const { return {left, top}; }
    CPoint BottomRight() const { return {right, bottom}; }
    // Division truncates toward zero, so edges 0 and 3 give 1 while -3 and 0 give -1. Each sum of
    // two edges must fit in 32 bits.
    CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    bool IsRectEmpty() const { return ::IsRectEmpty(this) != 0; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool PtInRect(POINT p) const { return ::PtInRect(this, p) != 0; }
    bool EqualRect(const RECT& r) const { return *this == r; }

    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void NormalizeRect();
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    // Moves each edge outward by its own amount, without the global function that the two-argument
    // form uses. Negative amounts pull an edge inward, which is how the four-argument DeflateRect
    // works: (0, 0, 10, 10) deflated by 1, 2, 3, 4 becomes (1, 2, 7, 6).
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    // Turns the target corner into a distance from the current one: moving (10, 20, 30, 50) to (0,
    // 0) offsets it by -10 and -20.
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }

    CRect operator+(POINT p) const { CRect r(*this); r.OffsetRect(p); return r; }
    CRect operator-(POINT p) const { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
    CRect& operator+=(POINT p) { OffsetRect(p); return *this; }
    CRect& operator-=(POINT p) { OffsetRect(-p.x, -p.y); return *this; }
    // The function's BOOL result is dropped here, so a caller that cares whether the rectangles
    // overlap checks the returned one with IsRectEmpty.
    CRect operator&(const RECT& r) const { CRect o; ::IntersectRect(&o, this, &r); return o; }
    CRect operator|(const RECT& r) const { CRect o; ::UnionRect(&o, this, &r); return o; }
    // The left operand is copied first because this object is also the destination; the source
    // then keeps its values while the result is written.
    CRect& operator&=(const RECT& r) { RECT a = *this; ::IntersectRect(this, &a, &r); return *this; }
    CRect& operator|=(const RECT& r) { RECT a = *this; ::UnionRect(this, &a, &r); return *this; }
};
