/*
 * Pins down what callers may rely on in the list, array and map templates, and which misuse throws
 * CInvalidArgException or CMemoryException. The list tests read contents back through Forward and
 * Backward, so next and previous links are both checked. The array tests compare raw data with a
 * vector after inserts, removals and resizes, each step starting from the state the previous one
 * left. The map tests cover lookup, adding through operator[] and iteration with removal. Counted
 * keeps a static tally, so its containers must be gone before that tally is compared with zero.
 */
#include "vx/base/collections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

[[maybe_unused]] static void PrintTo(const CStringW& s, std::ostream* os) { *os << "u\"" << vx::ToUtf8(s.View()) << '"'; }

namespace {

// Counts live instances so that leaks and double frees show.
struct Counted {
    static inline int live = 0;
    int v = 0;
    Counted(int x = 0) : v(x) { ++live; }
    // Declaring the copy constructor suppresses the implicit move, so a container that moves
    // elements also passes through here and the tally stays right.
    Counted(const Counted& o) : v(o.v) { ++live; }
    // Assignment replaces a value in an object already counted, so live must not change.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
    bool operator==(const Counted& o) const { return v == o.v; }
};

template <class L>
std::vector<int> Forward(const L& list)
{
    std::vector<int> out;
    // GetNext returns the element at pos and then moves pos on; it becomes null after the tail,
    // which ends the loop. An empty list starts null and yields an empty vector.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos));
    return out;
}

template <class L>
std::vector<int> Backward(const L& list)
{
    std::vector<int> out;
    for (POSITION pos = list.GetTailPosition(); pos;)
        out.push_back(list.GetPrev(pos));
    return out;
}

using V = std::vector<int>;

CList<int, int> ListOf(std::initializer_list<int> values)
{
    CList<int, int> l;
    for (int v : values)
        l.AddTail(v);
    return l;
}

TEST(CollList, AddInsertAndWalkBothWays)
{
    CList<int, int> l;
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(l.GetHeadPosition(), nullptr);
    l.AddTail(2);
    l.AddHead(1);
    const POSITION three = l.AddTail(3);
    l.InsertBefore(three, 25);
    l.InsertAfter(three, 4);
    // A null position stands for the matching end: before null goes to the head, after null goes
    // to the tail.
    l.InsertBefore(nullptr, 0);
    l.InsertAfter(nullptr, 5);
    EXPECT_EQ(Forward(l), (V{0, 1, 2, 25, 3, 4, 5}));
    EXPECT_EQ(Backward(l), (V{5, 4, 3, 25, 2, 1, 0}));
    EXPECT_EQ(l.GetCount(), 7);
    EXPECT_EQ(l.GetSize(), 7);
    EXPECT_EQ(l.GetHead(), 0);
    EXPECT_EQ(l.GetTail(), 5);
    l.SetAt(three, 30);
    EXPECT_EQ(l.GetAt(three), 30);
    l.GetAt(three) = 33;
    // three still names the same node after the inserts around it. Counting from zero, index 4 is
    // that node in 0, 1, 2, 25, 33, 4, 5.
    EXPECT_EQ(l.GetAt(l.FindIndex(4)), 33);
}

TEST(CollList, FindAndFindIndex)
{
    CList<int, int> l = ListOf({7, 8, 7, 9});
    const POSITION first = l.Find(7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, l.GetHeadPosition());
    // The search starts after the given position, not at it. In 7, 8, 7, 9 it moves from index 0
    // to 2, then finds nothing.
    const POSITION second = l.Find(7, first);
    EXPECT_EQ(second, l.FindIndex(2));
    EXPECT_EQ(l.Find(7, second), nullptr);
    EXPECT_EQ(l.Find(42), nullptr);
    EXPECT_EQ(l.FindIndex(-1), nullptr);
    EXPECT_EQ(l.FindIndex(4), nullptr);
    EXPECT_EQ(l.GetAt(l.FindIndex(3)), 9);

    CStringList names;
    names.AddTail(u"Alfa");
    names.AddTail(CString(u"Béta"));
    EXPECT_EQ(names.GetAt(names.Find(u"Béta")), u"Béta");
    EXPECT_EQ(names.Find(u"béta"), nullptr);
}

TEST(CollList, RemovalDuringIterationKeepsOtherPositions)
{
    CList<int, int> l = ListOf({1, 2, 3, 4, 5, 6});
    const POSITION five = l.FindIndex(4);
    for (POSITION pos = l.GetHeadPosition(); pos;) {
        const POSITION cur = pos;
        // GetNext has moved pos past cur before the removal, so pos does not point at the removed
        // node.
        if (l.GetNext(pos) % 2 == 0)
            l.RemoveAt(cur);
    }
    EXPECT_EQ(Forward(l), (V{1, 3, 5}));
    EXPECT_EQ(Backward(l), (V{5, 3, 1}));
    // Both neighbours, 4 and 6, are gone by now, yet the position taken before the loop must still
    // lead to 5.
    EXPECT_EQ(l.GetAt(five), 5);

    // Removing the head and the tail through their positions relinks the ends.
    l.RemoveAt(l.GetHeadPosition());
    l.RemoveAt(l.GetTailPosition());
    EXPECT_EQ(Forward(l), (V{3}));
    EXPECT_EQ(l.RemoveHead(), 3);
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(l.GetTailPosition(), nullptr);
}

TEST(CollList, MisuseThrows)
{
    CList<int, int> l;
    EXPECT_THROW(l.GetHead(), CInvalidArgException);
    EXPECT_THROW(l.GetTail(), CInvalidArgException);
    EXPECT_THROW(l.RemoveHead(), CInvalidArgException);
    EXPECT_THROW(l.RemoveTail(), CInvalidArgException);
    POSITION none = nullptr;
    EXPECT_THROW(l.GetNext(none), CInvalidArgException);
    EXPECT_THROW(l.RemoveAt(nullptr), CInvalidArgException);
    EXPECT_THROW(l.SetAt(nullptr, 1), CInvalidArgException);
    EXPECT_THROW(l.AddTail(static_cast<CList<int, int>*>(nullptr)), CInvalidArgException);
}

TEST(CollList, ListsAddCopyAndMove)
{
    CList<int, int> a = ListOf({1, 2});
    CList<int, int> b = ListOf({8, 9});
    a.AddTail(&b);
    // The block keeps its own order at the head: 8, 9 in front, not 9, 8 as adding one by one
    // would give.
    a.AddHead(&b);
    EXPECT_EQ(Forward(a), (V{8, 9, 1, 2, 8, 9}));
    // Adding a list to itself must take just the elements present at the start; following the
    // growing tail would never end.
    b.AddTail(&b);
    EXPECT_EQ(Forward(b), (V{8, 9, 8, 9}));

    CList<int, int> c(a);
    c.GetHead() = 100;
    c.RemoveTail();
    EXPECT_EQ(Forward(a), (V{8, 9, 1, 2, 8, 9}));
    EXPECT_EQ(Forward(c), (V{100, 9, 1, 2, 8}));
    // Walking back shows that the copy got its own previous links and that RemoveTail moved the
    // tail to 8.
    EXPECT_EQ(Backward(c), (V{8, 2, 1, 9, 100}));
    c = a;
    EXPECT_EQ(Forward(c), Forward(a));
    CList<int, int> d(std::move(c));
    EXPECT_EQ(d.GetCount(), 6);
    EXPECT_TRUE(c.IsEmpty());

    // The pointer overload wins over the element overload for a list of pointers.
    CPtrList p, q;
    int x = 0;
    q.AddTail(&x);
    p.AddTail(&q);
    ASSERT_EQ(p.GetCount(), 1);
    EXPECT_EQ(p.GetHead(), &x);
}

TEST(CollList, ElementsAreDestroyed)
{
    {
        CList<Counted> l;
        for (int i = 0; i < 5; ++i)
            l.AddTail(Counted(i));
        EXPECT_EQ(Counted::live, 5);
        // The returned copy dies at the end of this statement, so the tally falls from 5 to 4, and
        // the next removal brings it to 3.
        EXPECT_EQ(l.RemoveHead().v, 0);
        l.RemoveAt(l.GetHeadPosition());
        EXPECT_EQ(Counted::live, 3);
        CList<Counted> copy(l);
        EXPECT_EQ(Counted::live, 6);
        copy.RemoveAll();
        EXPECT_EQ(Counted::live, 3);
        EXPECT_NE(l.Find(Counted(4)), nullptr);
    }
    // The block above has closed, so both list destructors have run; 2, 3 and 4 were still in l
    // and must be gone.
    EXPECT_EQ(Counted::live, 0);
}

TEST(CollArray, GrowInsertRemove)
{
    CArray<int, int> a;
    EXPECT_EQ(a.GetUpperBound(), -1);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.Add(10), 0);
    EXPECT_EQ(a.Add(20), 1);
    a.InsertAt(1, 15);
    a.InsertAt(0, 5, 2);
    EXPECT_EQ(std::vector<int>(a.GetData(), a.GetData() + a.GetSize()), (V{5, 5, 10, 15, 20}));

    a.InsertAt(7, 99, 2); // past the end: the gap is zero
    EXPECT_EQ(std::vector<int>(a.GetData(), a.GetData() + a.GetSize()), (V{5, 5, 10, 15, 20, 0, 0, 99, 99}));
    a.InsertAt(a.GetSize(), 1);
    EXPECT_EQ(a[a.GetUpperBound()], 1);
    a.InsertAt(2, 7, 0);
    EXPECT_EQ(a.GetSize(), 10);

    // Drops indexes 1 to 4 (5, 10, 15, 20) and closes the gap, leaving six of the ten.
    a.RemoveAt(1, 4);
    EXPECT_EQ(std::vector<int>(a.GetData(), a.GetData() + a.GetSize()), (V{5, 0, 0, 99, 99, 1}));
    a.RemoveAt(5);
    a.RemoveAt(0, 0);
    EXPECT_EQ(a.GetSize(), 5);

    a.SetSize(2);
    EXPECT_EQ(std::vector<int>(a.GetData(), a.GetData() + a.GetSize()), (V{5, 0}));
    a.SetSize(4, 16);
    EXPECT_EQ(a[3], 0);
    // Writing index 6 of a four-element array grows it to seven, and the skipped slots must not
    // hold leftovers.
    a.SetAtGrow(6, 66);
    EXPECT_EQ(a.GetSize(), 7);
    EXPECT_EQ(a[5], 0);
    EXPECT_EQ(a[6], 66);
    a.SetAtGrow(0, 1);
    EXPECT_EQ(a.GetAt(0), 1);
    a.ElementAt(1) = 2;
    a[2] = 3;
    a.SetAt(3, 4);
    EXPECT_EQ(std::vector<int>(a.GetData(), a.GetData() + 4), (V{1, 2, 3, 4}));
    a.FreeExtra();
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
}

TEST(CollArray, OutOfRangeThrows)
{
    CArray<int, int> a;
    a.Add(1);
    a.Add(2);
    const CArray<int, int>& ca = a;
    EXPECT_THROW(a[2], CInvalidArgException);
    EXPECT_THROW(ca[-1], CInvalidArgException);
    EXPECT_THROW(a.GetAt(2), CInvalidArgException);
    EXPECT_THROW(ca.GetAt(5), CInvalidArgException);
    EXPECT_THROW(a.ElementAt(-1), CInvalidArgException);
    EXPECT_THROW(a.SetAt(2, 0), CInvalidArgException);
    // The start is valid but 1 + 2 runs past the size of 2; a partial removal is not accepted.
    EXPECT_THROW(a.RemoveAt(1, 2), CInvalidArgException);
    EXPECT_THROW(a.RemoveAt(-1), CInvalidArgException);
    EXPECT_THROW(a.RemoveAt(0, -1), CInvalidArgException);
    EXPECT_THROW(a.InsertAt(-1, 0), CInvalidArgException);
    EXPECT_THROW(a.InsertAt(0, 0, -1), CInvalidArgException);
    EXPECT_THROW(a.SetAtGrow(-1, 0), CInvalidArgException);
    EXPECT_THROW(a.SetSize(-1), CInvalidArgException);
    EXPECT_THROW(a.InsertAt(0, static_cast<const CArray<int, int>*>(nullptr)), CInvalidArgException);
    EXPECT_THROW(a.SetSize(std::numeric_limits<INT_PTR>::max()), CMemoryException);
    EXPECT_THROW(a.SetAtGrow(std::numeric_limits<INT_PTR>::max(), 0), CMemoryException);
    // Index plus count exceeds the INT_PTR maximum here, so the size must be checked without
    // letting the signed sum overflow.
    EXPECT_THROW(a.InsertAt(std::numeric_limits<INT_PTR>::max() - 1, 0, 5), CMemoryException);
    EXPECT_EQ(a.GetSize(), 2); // nothing changed
    EXPECT_EQ(a[1], 2);
}

TEST(CollArray, ArraysAndAliasing)
{
    CStringArray s;
    s.Add(u"first");
    for (int i = 0; i < 50; ++i)
        s.Add(s[0]); // the argument lives in the array that grows
    EXPECT_EQ(s.GetSize(), 51);
    EXPECT_EQ(s[50], u"first");
    s.SetAtGrow(200, s[0]);
    EXPECT_EQ(s[200], u"first");
    EXPECT_TRUE(s[199].IsEmpty());
    s.InsertAt(300, s[0], 2);
    EXPECT_EQ(s[301], u"first");

    CDWordArray a, b;
    a.Add(1);
    a.Add(2);
    b.Add(9);
    EXPECT_EQ(a.Append(b), 2);
    // Append returns the index of the first added element, which is the old size. Appending a to
    // itself doubles 1, 2, 9 to six elements.
    EXPECT_EQ(a.Append(a), 3);
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[5], 9u);
    a.InsertAt(1, &b);
    EXPECT_EQ(a[1], 9u);
    a.InsertAt(0, &a);
    EXPECT_EQ(a.GetSize(), 14);
    b.InsertAt(3, &b); // past the end: zeros, then the copy
    EXPECT_EQ(b.GetSize(), 4);
    EXPECT_EQ(b[2], 0u);
    EXPECT_EQ(b[3], 9u);

    CDWordArray c;
    c.Copy(b);
    c[0] = 5;
    EXPECT_EQ(b[0], 9u);
    c.Copy(c);
    EXPECT_EQ(c.GetSize(), 4);

    CByteArray bytes;
    bytes.SetSize(3);
    EXPECT_EQ(bytes[2], 0);
    CObArray obs;
    obs.Add(nullptr);
    EXPECT_EQ(obs.GetSize(), 1);
}

TEST(CollMap, LookupSetRemove)
{
    CMapStringToString m;
    EXPECT_TRUE(m.IsEmpty());
    m.SetAt(u"Név", u"Anna");
    m[u"név"] = u"kisbetűs";
    CString v;
    ASSERT_TRUE(m.Lookup(u"Név", v));
    EXPECT_EQ(v, u"Anna");
    ASSERT_TRUE(m.Lookup(CString(u"név"), v));
    EXPECT_EQ(v, u"kisbetűs");
    EXPECT_FALSE(m.Lookup(u"NÉV", v));
    EXPECT_EQ(v, u"kisbetűs"); // untouched on a miss
    m.SetAt(u"Név", u"Béla");
    EXPECT_EQ(m.GetCount(), 2);
    EXPECT_EQ(m[u"Név"], u"Béla");
    EXPECT_TRUE(m[u"új"].IsEmpty()); // operator[] adds
    EXPECT_EQ(m.GetCount(), 3);
    EXPECT_TRUE(m.RemoveKey(u"új"));
    EXPECT_FALSE(m.RemoveKey(u"új"));
    m.InitHashTable(17);
    m.RemoveAll();
    EXPECT_EQ(m.GetStartPosition(), nullptr);

    CMapWordToPtr wp;
    int x = 0;
    wp.SetAt(WORD(7), &x);
    void* p = nullptr;
    EXPECT_TRUE(wp.Lookup(7, p));
    EXPECT_EQ(p, &x);
    CMapPtrToWord pw;
    pw[&x] = 65535;
    WORD w = 0;
    EXPECT_TRUE(pw.Lookup(&x, w));
    EXPECT_EQ(w, 65535);
    CMapStringToOb so;
    // The pointer serves as a value to store and compare; the test does not dereference it.
    CObject* o = reinterpret_cast<CObject*>(&x);
    so.SetAt(u"o", o);
    CObject* got = nullptr;
    EXPECT_TRUE(so.Lookup(u"o", got));
    EXPECT_EQ(got, o);
}

TEST(CollMap, IterationVisitsEachOnceAndSurvivesRemovingTheCurrentKey)
{
    CMap<int, int, int, int> m;
    for (int i = 0; i < 100; ++i)
        m[i] = i * i;
    std::map<int, int> seen;
    POSITION pos = m.GetStartPosition();
    while (pos) {
        int k = -1, v = -1;
        m.GetNextAssoc(pos, k, v);
        ++seen[k];
        EXPECT_EQ(v, k * k);
        // GetNextAssoc has already advanced pos, so the entry just returned can go without
        // breaking the walk.
        m.RemoveKey(k);
    }
    EXPECT_EQ(seen.size(), 100u);
    // A key visited twice would count 2; the size check above catches keys that were missed.
    for (const auto& [k, n] : seen)
        EXPECT_EQ(n, 1) << k;
    EXPECT_TRUE(m.IsEmpty());

    POSITION none = nullptr;
    int k = 0, v = 0;
    EXPECT_THROW(m.GetNextAssoc(none, k, v), CInvalidArgException);

    CMapPtrToPtr pp;
    pp[nullptr] = &k;
    CMapPtrToPtr copy(pp);
    pp.RemoveAll();
    void* out = nullptr;
    EXPECT_TRUE(copy.Lookup(nullptr, out));
    EXPECT_EQ(out, &k);
}

} // namespace
