/*
 * Provides rounded integer scaling and helpers for rectangles whose right and bottom edges lie
 * outside them. The helpers that write a rectangle return FALSE on a null pointer and leave the
 * output alone. Intersection, union and subtraction finish computing before they store, so the
 * output may be one of the inputs; an empty outcome is stored as all zeros and also returns FALSE.
 */
#include "vx/base/types.h"

#include <algorithm>
#include <limits>

// Computes a * b / c through a 64-bit product. MulDiv(7, 3, 2) takes 21, adds 1 and divides by 2,
// giving 11; with -7 it gives -11. A zero divisor or a result outside int returns -1, which
// callers can't tell from a genuine -1.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const std::int64_t p = std::int64_t(a) * b;
    const std::int64_t d = c;
    // Round half away from zero: add half the divisor in the direction of the result.
    const std::uint64_t ap = p < 0 ? std::uint64_t(-(p + 1)) + 1 : std::uint64_t(p);
    const std::uint64_t ad = d < 0 ? std::uint64_t(-d) : std::uint64_t(d);
    const std::uint64_t n = ap + ad / 2;
    // Coordinates mostly fit 32 bits (the divisor, an int, always does), where the division is
    // several times quicker; a page of text maps each glyph's place through here.
    const std::uint64_t q = (n >> 32) == 0 ? std::uint64_t(std::uint32_t(n) / std::uint32_t(ad)) : n / ad;
    const bool negative = (p < 0) != (d < 0);
    // A negative result may reach 2147483648, one more than a positive one, because int's minimum
    // has that magnitude.
    if (q > (negative ? std::uint64_t(std::numeric_limits<int>::max()) + 1
                      : std::uint64_t(std::numeric_limits<int>::max())))
        return -1;
    return negative ? int(-std::int64_t(q)) : int(q);
}

BOOL SetRect(RECT* r, int left, int top, int right, int bottom)
{
    if (!r)
        return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }

BOOL CopyRect(RECT* dst, const RECT* src)
{
    if (!dst || !src)
        return FALSE;
    *dst = *src;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* r)
{
    // Null, zero-sized and inverted rectangles all count as empty.
    return !r || r->right <= r->left || r->bottom <= r->top;
}

BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b; }

BOOL PtInRect(const RECT* r, POINT p)
{
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL OffsetRect(RECT* r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

BOOL InflateRect(RECT* r, int dx, int dy)
{
    if (!r)
        return FALSE;
    // Negative amounts shrink and may invert: edges 0 and 4 with dx -3 become 3 and 1, which
    // IsRectEmpty reports as empty.
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Touching edges don't intersect: 0..10 and 10..20 give 10..10.
    if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    const bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *dst = RECT{};
        return FALSE;
    }
    // An empty rectangle is left out, or its position would still stretch the union.
    if (ea) {
        *dst = *b;
        return TRUE;
    }
    if (eb) {
        *dst = *a;
        return TRUE;
    }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // Starts from the whole of a, which stays when b misses it or cuts only a corner or the
    // middle. With a spanning 0..10 and b covering 0..4 at full height, left moves to 4; if b
    // covers a entirely, left meets right and the result is empty.
    RECT r = *a;
    RECT inter;
    if (IntersectRect(&inter, a, b)) {
        // Only a cut that removes a whole side leaves a rectangle.
        if (inter.top == a->top && inter.bottom == a->bottom) {
            if (inter.left == a->left)
                r.left = inter.right;
            else if (inter.right == a->right)
                r.right = inter.left;
        } else if (inter.left == a->left && inter.right == a->right) {
            if (inter.top == a->top)
                r.top = inter.bottom;
            else if (inter.bottom == a->bottom)
                r.bottom = inter.top;
        }
    }
    if (IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

void CRect::NormalizeRect()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}
